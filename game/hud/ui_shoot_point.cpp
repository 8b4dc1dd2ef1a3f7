// The per-player elements of the play: the aim markers (shoot points) drawn
// over everything at each player's aim, the muzzle flash played along the
// aim ray when a player fires in a mini game, and the equipment sign that
// shows which device of the cabinet (gun, pedal or both) a player must use.
#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/game_mgr.h"
#include "game/hud/game_ui.h"
#include "game/io/game_input.h"
#include "game/render/acr_effect_task.h"
#include "game/render/acr_play_mgr.h"
#include "game/render/avp_vizovezo.h"
#include "game/stage/trunk.h"
#include "graphics/hy_vuzurara.h"
#include "graphics/kf_varn/kf_matrix.h"

namespace {

// Bank 112 entries of the markers and the sign.
enum : int {
    SHOOT_POINT_CROPS = 220,
    SHOOT_POINT_TEXTURE = 245,
    SIGN_PACKAGE = 15,
    SIGN_RESOURCES = 31,
};

// Scene entries of the markers: [side][0 disabled look, 1 enabled look].
const int kShootPointEntry[GAMEUI_SIDE_NUM][2] = {{159, 158}, {161, 160}};

constexpr float SHOOT_POINT_SCALE = 1.5f;
// The sign stands this far in front of the layer's camera.
constexpr float SIGN_Z = 67.5f;
// A sign shown for longer than this is a held one: every new request rebuilds it.
constexpr float SIGN_HELD_TIME = 10000.0f;
// The sign's branches that never show.
constexpr int SIGN_BRANCH_IDLE_1 = 10000;
constexpr int SIGN_BRANCH_IDLE_2 = 10001;

// The muzzle flash: its distance along the aim ray, the lift toward the
// camera, the layer it plays in and its camera and screen.
constexpr float MUZZLE_DISTANCE = 200.0f;
constexpr float MUZZLE_Z = 200.0f;
constexpr int MUZZLE_LAYER = 17;
constexpr int MUZZLE_AIM_LAYER = 16;
constexpr int MUZZLE_CAMERA = 15;

struct MuzzleFlashRow {
    int id;
    int bank;
    int packageEntry;
    int resourceEntry;
};
// [gun game 0 or another][side]
const MuzzleFlashRow kMuzzleFlash[2][GAMEUI_SIDE_NUM] = {
    {{11301, 69, 4, 12}, {11302, 69, 5, 13}},
    {{10006, GAMEUI_BANK, 10, 26}, {10007, GAMEUI_BANK, 11, 27}},
};

bool _validSide(int side) { return side == 0 || side == 1; }

}  // namespace

const int32_t s_EquipmentAcrIDTbl[GAMEUI_EQUIPMENT_BRANCH_NUM] = {
    10010, 10011, 10012, 10013, 10020, 10021, 10022, 10023,
    20010, 20011, 20012, 20013, 20020, 20021, 20022, 20023,
};

int GameUI_EquipmentBranchKey(int side, int device, int variant)
{
    const int a = side == 0 ? 1 : 2;
    const int b = (device == 0 || device == 2) ? 1 : 2;
    return (a * 1000 + b) * 10 + variant;
}

void CGameUI::_InitShootPoint()
{
    shootPointCrops = nullptr;
    for (int s = 0; s < GAMEUI_SIDE_NUM; s++) {
        shootPointPos[s].Set(0.0f, 0.0f, 0.0f);
        shootPointPos[s].w = 1.0f;
        shootPointScene[s] = nullptr;
        equipmentSignTime[s] = 0.0f;
        equipmentSignPackage[s] = nullptr;
        equipmentSignTrunk[s] = nullptr;
        shootPointEnabled[s] = 1;
    }
}

// ---------------------------------------------------------------------------
// Shoot points

void CGameUI::ClearShootPoint()
{
    shootPointShown = 0;
    for (int s = 0; s < GAMEUI_SIDE_NUM; s++) {
        shootPointPos[s].Set(0.0f, 0.0f, 0.0f);
        GameUI_FreeScene(&shootPoint[s], &shootPointScene[s]);
    }
    GameUI_Free(shootPointCrops);
}

// A side's marker on the look's scene; the crops stay the element's.
void CGameUI::_BuildShootPoint(int side, bool enabled)
{
    GameUI_FreeScene(&shootPoint[side], &shootPointScene[side]);
    shootPointScene[side] = CsNewScene(GAMEUI_BANK, kShootPointEntry[side][enabled ? 1 : 0]);
    if (shootPointScene[side] == nullptr)
        return;
    shootPoint[side].Initialize(shootPointCrops, shootPointScene[side], 1, 1.0f, CS_DEFAULT_PRIORITY);
    shootPoint[side].SetAnimBankNo(0);
}

void CGameUI::CreateShootPoint(unsigned enabled)
{
    ClearShootPoint();
    shootPointCrops = CsNewCrops(GAMEUI_BANK, SHOOT_POINT_CROPS, SHOOT_POINT_TEXTURE);
    for (int s = 0; s < GAMEUI_SIDE_NUM; s++)
        _BuildShootPoint(s, enabled != 0);
    shootPointShown = 1;
}

void CGameUI::enable_shoot_point(int side)
{
    if (!_validSide(side))
        return;
    shootPointEnabled[side] = 1;
    if (DataMgr_IsLoadDataBank(GAMEUI_BANK))
        _BuildShootPoint(side, true);
}

void CGameUI::disable_shoot_point(int side)
{
    if (!_validSide(side))
        return;
    shootPointEnabled[side] = 0;
    if (DataMgr_IsLoadDataBank(GAMEUI_BANK))
        _BuildShootPoint(side, false);
}

void CGameUI::UpdateShootPoint_Shot(signed char side)
{
    if (!_validSide(side) || shootPointScene[side] == nullptr)
        return;
    GameUI_SetBank(&shootPoint[side], 1, false);
}

void CGameUI::SetShootPointPos(int side, float x, float y, float z, float w)
{
    if (!_validSide(side))
        return;
    shootPointPos[side].x = x;
    shootPointPos[side].y = y;
    shootPointPos[side].z = z;
    shootPointPos[side].w = w;
}

void CGameUI::_MainShootPoints()
{
    if (shootPointShown)
        for (int s = 0; s < GAMEUI_SIDE_NUM; s++)
            if (GmMgr_InPlay(s))
                GameUI_Step(&shootPoint[s], shootPointScene[s]);
    if (shootPointP1Shown)
        GameUI_Step(&shootPoint[0], shootPointScene[0]);
    if (shootPointP2Shown)
        GameUI_Step(&shootPoint[1], shootPointScene[1]);
}

// The marker at its layout position, enlarged by half.
void CGameUI::_DrawShootPoint(int side)
{
    if (shootPointScene[side] == nullptr || shootPoint[side].texCrops == nullptr)
        return;
    KfMatrixNNGL m;
    CsTranslation(&m, shootPointPos[side].x, shootPointPos[side].y, shootPointPos[side].z);
    m.m[0] = SHOOT_POINT_SCALE;
    m.m[5] = SHOOT_POINT_SCALE;
    CsDraw(&shootPoint[side], &m);
}

void CGameUI::_DrawShootPoints()
{
    if (shootPointShown)
        for (int s = 0; s < GAMEUI_SIDE_NUM; s++)
            if (GmMgr_InPlay(s) && shootPointEnabled[s])
                _DrawShootPoint(s);
    if (shootPointP1Shown)
        _DrawShootPoint(0);
    if (shootPointP2Shown)
        _DrawShootPoint(1);
}

// ---------------------------------------------------------------------------
// Muzzle flash

void CGameUI::CreateMuzzleFlash(signed char side, int game)
{
    KfVectorNNGL dir;
    dir.Set(0.0f, 0.0f, 0.0f);
    dir.w = 1.0f;
    Input_GetTarget(side, MUZZLE_AIM_LAYER, MUZZLE_CAMERA, nullptr, nullptr, nullptr, nullptr, &dir);
    KfVectorNNGL pos;
    KfMulVector(&pos, MUZZLE_DISTANCE, &dir);
    pos.z += MUZZLE_Z;

    MuzzleFlashRow row{0, game == 0 ? 69 : GAMEUI_BANK, 0, 0};
    if (_validSide(side))
        row = kMuzzleFlash[game == 0 ? 0 : 1][side];

    // A new flash replaces the running one of the same id.
    if (AcrPlyMgr_IsAliveTheID(row.id))
        AcrPlyMgr_KillAcrPlayFromID(row.id);

    SAcrPlayCreateParam param{};
    param.id = row.id;
    param.kind = ACR_KIND_PACKAGE;
    param.bank = row.bank;
    param.packageEntry = row.packageEntry;
    param.resourceEntry = row.resourceEntry;
    param.package = nullptr;
    param.trunkNo = 0;
    param.layer = MUZZLE_LAYER;
    param.loop = 0;
    param.pos[0] = pos.x;
    param.pos[1] = pos.y;
    param.pos[2] = pos.z;
    param.halted = 0;
    AcrPlyMgr_CreateAcrPlay(&param);
    if (pAcrPlayMgr != nullptr) {
        KfVectorNNGL scale;
        scale.Set(2.0f, 2.0f, 1.0f);
        scale.w = 1.0f;
        pAcrPlayMgr->SetScl(row.id, scale);
    }
}

// ---------------------------------------------------------------------------
// Equipment signs

void CGameUI::DestroyGameSignEquipment(int side)
{
    if (!_validSide(side))
        return;
    // The trunk runs on the package's data: it goes first.
    delete equipmentSignTrunk[side];
    equipmentSignTrunk[side] = nullptr;
    delete equipmentSignPackage[side];
    equipmentSignPackage[side] = nullptr;
    equipmentSignTime[side] = 0.0f;
}

void CGameUI::CreateGameSignEquipment(signed char side, float time, signed char device, signed char variant)
{
    if (!_validSide(side))
        return;
    const float left = equipmentSignTime[side];
    if (!(left > 0.0f && left <= SIGN_HELD_TIME)) {
        DestroyGameSignEquipment(side);
        equipmentSignPackage[side] = AvpVizovezo_LoadFromBank(GAMEUI_BANK, SIGN_PACKAGE, SIGN_RESOURCES, 0);
        CAvpVizovezo* package = equipmentSignPackage[side];
        if (package != nullptr) {
            CTrunk* trunk = new CTrunk(1.0f);
            equipmentSignTrunk[side] = trunk;
            KfMatrixNNGL m;
            CsTranslation(&m, 0.0f, 0.0f, SIGN_Z);
            AcrSetTrunkMatrix(trunk, &m);
            trunk->Start(package->GetDataInst(), 0, nullptr, package->GetMomServer(), package->GetLightServer());
            trunk->SleepBranch(SIGN_BRANCH_IDLE_1);
            trunk->SleepBranch(SIGN_BRANCH_IDLE_2);
            const int key = GameUI_EquipmentBranchKey(side, device, variant);
            for (int id : s_EquipmentAcrIDTbl) {
                if (id == key)
                    trunk->StartBranch(id, 1);
                else
                    trunk->SleepBranch(id);
            }
            trunk->ServerExec(FrameRateMgr_GetScale());
        }
    }
    equipmentSignTime[side] = time;
}

void CGameUI::_MainEquipmentSigns()
{
    const float dt = FrameRateMgr_GetScale();
    for (int s = 0; s < GAMEUI_SIDE_NUM; s++) {
        if (!(equipmentSignTime[s] > 0.0f))
            continue;
        equipmentSignTime[s] -= dt;
        if (equipmentSignTrunk[s] != nullptr)
            equipmentSignTrunk[s]->ServerExec(dt);
    }
}

void CGameUI::_DrawEquipmentSigns()
{
    for (int s = 0; s < GAMEUI_SIDE_NUM; s++) {
        if (!(equipmentSignTime[s] > 0.0f) || equipmentSignTrunk[s] == nullptr)
            continue;
        AcrSelectEffectLight();
        HyVuzuraraDraw(equipmentSignTrunk[s]);
    }
}

void CGameUI::_PostEquipmentSigns()
{
    for (int s = 0; s < GAMEUI_SIDE_NUM; s++)
        if (equipmentSignTime[s] > 0.0f && equipmentSignTrunk[s] != nullptr)
            equipmentSignTrunk[s]->ServerPostExec();
}
