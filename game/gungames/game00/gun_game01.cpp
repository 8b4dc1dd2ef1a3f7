// Mini game 0: set-up, play, the boss's end and the clean-up.
#include "game/gungames/game00/gun_game01.h"

#include <cstdlib>
#include <ctime>

#include "game/app/data_mgr.h"
#include "game/app/evt_mgr.h"
#include "game/enemies/boss_mgr.h"
#include "game/enemies/enemy_mgr.h"
#include "game/enemies/st1boss_ai.h"
#include "game/gungames/gun01_flag.h"
#include "game/hud/game_ui.h"
#include "game/io/game_input.h"
#include "game/minigame/mini_game_local.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/render/acr_play_mgr.h"
#include "game/render/avp_vizovezo.h"
#include "game/render/blur_mgr.h"
#include "game/render/env_mgr.h"
#include "game/render/fog_mgr.h"
#include "game/render/light_mgr.h"
#include "game/render/reflect_mgr.h"
#include "game/stage/article_mgr.h"
#include "game/stage/bg_mgr.h"
#include "game/stage/trunk.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_nn_shader_manager.h"
#include "graphics/hy_object3d.h"
#include "system/iz_collision.h"
#include "utility/vuzurara/ack_trunk.h"

// Deals marked teeth at random, tests the players' aim rays against them and turns hits into
// gauge, combo and stage changes. InitScene releases the old effects, resets the fields and loads
// the packages; PlayStep then handles the shots, while InitTooth marks the teeth for the current
// sub-phase. hitCount drives the game: it is compared with running sums of the level's four
// counts. Trunks are started here but advance only in the draw code, so an effect cannot end
// unless it is drawn. BossSuccess and BossFailed start the end effect, and CleanupStep then resets
// the shared managers.
int32_t g_SuccessOverFlag_Gun01 = 0;

// The first five rows follow the head matrix, the last five the chin. Row i belongs to teeth[i],
// toothKinds[i] and toothTrunks[i]; the index is the only link between them.
const SToothRow s_ToothTbl[GUNGAME01_TEETH] = {
    {0, 0, {0, 0}, 5.0798f, -2.1906f, 2.4578f},  {0, 0, {0, 0}, 7.1802f, -2.6271f, 1.7226f},
    {0, 0, {0, 0}, 7.7907f, -2.7079f, 0.6032f},  {0, 0, {0, 0}, 7.6477f, -2.6358f, -0.9577f},
    {0, 0, {0, 0}, 7.1802f, -2.6271f, -1.6896f}, {0, 1, {0, 0}, 3.8503f, 0.5609f, 2.1901f},
    {0, 1, {0, 0}, 5.3323f, 0.7732f, 1.7718f},   {0, 1, {0, 0}, 6.3204f, 0.8552f, 0.6373f},
    {0, 1, {0, 0}, 6.3204f, 0.8552f, -0.6786f},  {0, 1, {0, 0}, 4.4230f, 0.5956f, -2.0099f},
};

namespace {

enum : int32_t {
    SE_HIT_A = 247623,
    SE_HIT_B = 247626,
    SE_READY = 247633,
    SE_STAGE2 = 247639,
    SE_STAGE3 = 247640,
    SE_SUCCESS = 247643,
    ROT_HALF = 0x8000,
    ROT_QUARTER = 0x4000,
};

// Tooth counts a, b, c, d by level 0 to 15.
const int8_t kCounts[16][4] = {
    {2, 4, 4, 0},  {2, 4, 6, 2},  {2, 4, 6, 2},  {2, 4, 6, 4},  {2, 6, 6, 4},  {2, 6, 6, 6},
    {2, 6, 6, 6},  {2, 6, 8, 6},  {2, 6, 8, 6},  {2, 6, 10, 6}, {2, 6, 10, 6}, {2, 6, 10, 8},
    {2, 6, 10, 8}, {2, 6, 10, 10}, {2, 6, 10, 10}, {2, 6, 10, 10},
};

CST1BOSSAI* boss() { return CST1BOSSAI::ms_pCST1BOSSAI; }

CAvpVizovezo* loadPackage(int packageEntry, int resourceEntry)
{
    return AvpVizovezo_LoadFromBank(GUNGAME01_BANK, packageEntry, resourceEntry, 0);
}

void deletePackage(CAvpVizovezo** p)
{
    delete *p;
    *p = nullptr;
}

void deleteTrunk(AckTrunk** t)
{
    delete *t;
    *t = nullptr;
}

// Replaces *t by a new trunk started on trunk 0 of the package (none when
// the package is missing or not loaded).
void restartTrunk(AckTrunk** t, CAvpVizovezo* package)
{
    deleteTrunk(t);
    if (!package || !package->IsLoaded())
        return;
    CTrunk* n = new CTrunk(1.0f);
    // The trunk runs on data and servers handed out by the package, so the package must outlive
    // it.
    n->Start(package->GetDataInst(), 0, nullptr, package->GetMomServer(), package->GetLightServer());
    *t = n;
}

void startEffect(int id, int packageEntry, int resourceEntry, int layer, const KfVectorNNGL& pos)
{
    SAcrPlayCreateParam p = {};
    p.id = id;
    p.kind = ACR_KIND_PACKAGE;
    p.bank = GUNGAME01_BANK;
    p.packageEntry = packageEntry;
    p.resourceEntry = resourceEntry;
    p.layer = layer;
    p.pos[0] = pos.x;
    p.pos[1] = pos.y;
    p.pos[2] = pos.z;
    p.rot[1] = ROT_HALF;
    AcrPlyMgr_CreateAcrPlay(&p);
}

void killLive(int id)
{
    if (AcrPlyMgr_IsAliveTheID(id))
        AcrPlyMgr_KillAcrPlayFromID(id);
}

}  // namespace

// ---- the tooth

CTooth::~CTooth()
{
    if (model)
        model->Destroy();
}

// An extra tooth shares its object with the stage 3 kind of the same code: 3 and 4 use object 4, 6
// and 7 use 6, 8 and 9 use 7. Kinds 0, 10 and -1 fall to object 1.
int CTooth::ObjectOfKind(int kind)
{
    switch (kind) {
    case 1: return 2;
    case 2: return 3;
    case 3:
    case 4: return 4;
    case 5: return 5;
    case 6:
    case 7: return 6;
    case 8:
    case 9: return 7;
    default: return 1;
    }
}

// Reads kind, so callers store the new kind first; changing kind alone leaves the old model in
// place.
void CTooth::BindModel()
{
    if (model) {
        model->Destroy();
        model = nullptr;
    }
    model = CDataManager::DuplicateObject3D(GUNGAME01_BANK, ObjectOfKind(kind));
}

// ---- construction and set-up

CGunGame01::CGunGame01(MlTask* parent, int gameNo, signed char playerMode, signed char level)
    : CMiniGame(parent, gameNo, playerMode, level), mouthModel(nullptr), package(nullptr), trunk(nullptr),
      toothPackages{}, toothTrunks{}, milestonePackage(nullptr), milestoneTrunk(nullptr)
{
    Init();
}

CMiniGame* CGunGame01::Make(MlTask* parent, int gameNo, signed char playerMode, signed char level)
{
    return new CGunGame01(parent, gameNo, playerMode, level);
}

void CGunGame01::CountsOfLevel(int lv, int8_t counts[4])
{
    for (int i = 0; i < 4; i++)
        counts[i] = lv >= 0 && lv < 16 ? kCounts[lv][i] : 0;
}

// The pointers are cleared without releasing them: the first Init runs on
// an empty game, and INIT releases what it replaces before calling Init.
void CGunGame01::Init()
{
    if (pBlurMgr) {
        pBlurMgr->level = 0.0f;
        pBlurMgr->targetLevel = 0.0f;
    }
    mouthModel = nullptr;
    package = nullptr;
    trunk = nullptr;
    for (int i = 0; i < GUNGAME01_TEETH; i++) {
        toothPackages[i] = nullptr;
        toothTrunks[i] = nullptr;
        toothKinds[i] = 3;
    }
    milestonePackage = nullptr;
    milestoneTrunk = nullptr;
    hitCount = 0;
    hitRadius = 0.8f;
    targetValueSet = 0;
    teethPhaseFlag = 0;
    extraTeethOn = 0;
    onePlayerHits = 0;
    twoPlayerHits = 0;
    lightPending = 1;
    for (int i = 0; i < GUNGAME01_SHOT_EFFECTS; i++)
        shotEffectIds[i] = GUNGAME01_SHOT_EFFECT_FIRST + i;
    shotCount = 0;
    milestoneOn = 0;
    kindCounter = 0;
    sceneTimer = 0;
    readySound = 0;
    successSoundPending = 0;
    cleanupTimer = 0.0f;
    cleanupStep = 0;
    endWorkSet = 0;
    g_SuccessFlag_Gun01 = 0;
    g_SuccessOverFlag_Gun01 = 0;
    if (level >= 0 && level < 16)
        CountsOfLevel(level, stageCounts);
    else
        for (int8_t& c : stageCounts)
            c = 0;
}

// Each pass draws at least once before it tests its count, so a pass of
// number 0 still deals the tooth of its single draw when it is undealt.
void CGunGame01::InitToothType()
{
    // The counts are totals of teeth marked per stage, so their differences give the new teeth of
    // each code. Level 7 has 2, 6 and 8: two teeth get code 0, four get code 1 and two get code 2.
    const int numbers[3] = {stageCounts[0], stageCounts[1] - stageCounts[0], stageCounts[2] - stageCounts[1]};
    for (int pass = 0; pass < 3; pass++) {
        if (pass > 0)
            kindCounter = 0;
        do {
            const int t = std::rand() % GUNGAME01_TEETH;
            // A tooth already dealt is passed over without counting. The loop still ends, because
            // the third count is at most 10, the number of teeth.
            if (toothKinds[t] == 3) {
                toothKinds[t] = pass;
                kindCounter++;
            }
        } while (kindCounter < numbers[pass]);
    }
}

// Turns the dealt codes into kinds. A tooth dealt early returns in each later stage: code 0
// becomes kind 1, then 2, then 3; code 1 starts plain, then becomes 5 and 6; code 2 is marked only
// in stage 3, as 8.
void CGunGame01::InitTooth()
{
    static const int8_t kStage2[4] = {2, 5, 0, 0};
    static const int8_t kStage3[3] = {3, 6, 8};
    switch (subPhase) {
    case 0:
        for (int i = 0; i < GUNGAME01_TEETH; i++) {
            teeth[i].kind = toothKinds[i] == 0 ? 1 : 0;
            teeth[i].BindModel();
        }
        return;
    case 2:
        for (int i = 0; i < GUNGAME01_TEETH; i++) {
            const int code = toothKinds[i];
            if (code < 0 || code > 3)
                continue;
            teeth[i].kind = kStage2[code];
            teeth[i].BindModel();
            if (code <= 1)
                restartTrunk(&toothTrunks[i], toothPackages[i]);
        }
        break;
    case 4:
        // DrawTooth sets this at the first finished tooth effect; clearing it lets the end sounds
        // play once more for the trunks started below.
        teethPhaseFlag = 0;
        for (int i = 0; i < GUNGAME01_TEETH; i++) {
            const int code = toothKinds[i];
            if (code < 0 || code > 2)
                continue;
            teeth[i].kind = kStage3[code];
            teeth[i].BindModel();
            restartTrunk(&toothTrunks[i], toothPackages[i]);
        }
        break;
    default:
        return;
    }
    if (CST1BOSSAI* b = boss()) {
        b->m_bSlowMotion = 1;
        b->m_fSlowTimer = 0.0f;
    }
}

void CGunGame01::InitScene()
{
    std::srand(unsigned(std::time(nullptr)));
    // The pointers Init forgets are released here first.
    _releaseEffects();
    if (mouthModel) {
        mouthModel->Destroy();
        mouthModel = nullptr;
    }
    Init();
    InitToothType();
    InitCombo();
    mouthModel = CDataManager::DuplicateObject3D(GUNGAME01_BANK, 13);
    // Stage totals are added because the same tooth can be scored again in a later stage. Level 7
    // gives 2 + 6 + 8 = 16, and 16 + 6 = 22 for two players.
    onePlayerHits = int8_t(stageCounts[0] + stageCounts[1] + stageCounts[2]);
    twoPlayerHits = int8_t(onePlayerHits + stageCounts[3]);
    for (int i = 0; i < GUNGAME01_TEETH; i++)
        toothPackages[i] = loadPackage(7, 15);
    milestonePackage = loadPackage(6, 14);
    package = loadPackage(2, 10);
    restartTrunk(&trunk, package);
    gaugeSteps = playerMode == 2 ? twoPlayerHits / 2 : onePlayerHits;
}

// Deletes each trunk before the package it runs on. The pointers are nulled and deleting null does
// nothing, so InitScene, _clear and the destructor can all call this on one game.
void CGunGame01::_releaseEffects()
{
    deleteTrunk(&trunk);
    deletePackage(&package);
    deleteTrunk(&milestoneTrunk);
    deletePackage(&milestonePackage);
    for (int i = 0; i < GUNGAME01_TEETH; i++) {
        deleteTrunk(&toothTrunks[i]);
        deletePackage(&toothPackages[i]);
    }
}

CGunGame01::~CGunGame01()
{
    _releaseEffects();
    killLive(GUNGAME01_EFFECT_FAILED);
    killLive(GUNGAME01_EFFECT_SUCCESS);
    AcrPlyMgr_KillAcrPlayAll();
    if (mouthModel)
        mouthModel->Destroy();
}

// ---- the frame

void CGunGame01::Main()
{
    if (mg::Paused()) {
        CMiniGame::Main();
        return;
    }
    switch (phase) {
    case MG_INIT: InitScene(); break;
    case MG_RETRYBONUS:
    case MG_READY: _ready(); break;
    case MG_LOOP: PlayStep(); break;
    case MG_SUCCESS:
        if (successSoundPending) {
            sceneTimer += int32_t(mg::Scale());
            if (sceneTimer > 70) {
                mg::seStart(-1, SE_SUCCESS);
                // The pending flag stays set, so the timer is thrown far back instead: it would
                // need more than 100,070 further counts to pass 70 and repeat the sound.
                sceneTimer = -100000;
            }
        }
        CleanupStep();
        break;
    case MG_FAILED:
    case MG_RESULT: CleanupStep(); break;
    case MG_CLEAR: _clear(); break;
    default: break;
    }
    CMiniGame::Main();
}

void CGunGame01::_ready()
{
    if (g_EnvMgr) {
        if (HyEnv* env = g_EnvMgr->GetEnv(15); env && env->m_camera) {
            env->m_camera->SetPosition(0.0f, 0.0f, 200.0f);
            env->m_camera->SetTarget(0.0f, 0.0f, 0.0f);
            env->m_camera->SetUpVector(0.0f, 1.0f, 0.0f);
            env->m_camera->SetRoll(0);
            env->m_camera->SetNNFovy(0x1FFF);
            env->m_camera->SetNNAspect(1.7708334f);
            env->m_camera->SetNNZNear(1.0f);
            env->m_camera->SetNNZFar(10000.0f);
        }
    }
    if (!targetValueSet) {
        targetValueSet = 1;
        init_target_value(playerMode == 2 ? twoPlayerHits / 2 : onePlayerHits);
    }
    sceneTimer += int32_t(mg::Scale());
    if (sceneTimer > 85 && !readySound) {
        readySound = 1;
        mg::seStart(-1, SE_READY);
    }
}

void CGunGame01::PlayStep()
{
    CheckHitTooth();
    // The mouth effect loops by being rebuilt at its end. DrawTooth advances it only in sub-phases
    // 2 and 4, so it stands at its start during stage 1.
    if (trunk && trunk->IsEnd())
        restartTrunk(&trunk, package);
    const int a = stageCounts[0], b = stageCounts[1];
    // True when one more hit completes a stage or a player total: for level 7 at 1, 7, 15 and 21
    // hits.
    const bool oneShort = hitCount == a - 1 || hitCount == a + b - 1 || hitCount == onePlayerHits - 1 ||
                          hitCount == twoPlayerHits - 1;
    if (oneShort && !milestoneOn) {
        restartTrunk(&milestoneTrunk, milestonePackage);
        milestoneOn = 1;
    }
    if (hitCount >= onePlayerHits && !extraTeethOn && stageCounts[3] > 0 && playerMode == 2)
        _markExtraTeeth();
}

// Marks teeth by index, not by dealt code: a count of 6 takes teeth 0 to 5, and one that was never
// dealt gets kind 9 like code 2. extraTeethOn keeps PlayStep from marking them again once they are
// knocked out.
void CGunGame01::_markExtraTeeth()
{
    teethPhaseFlag = 0;
    for (int i = 0; i < stageCounts[3] && i < GUNGAME01_TEETH; i++) {
        const int code = toothKinds[i];
        teeth[i].kind = code == 0 ? 4 : code == 1 ? 7 : 9;
        teeth[i].BindModel();
        restartTrunk(&toothTrunks[i], toothPackages[i]);
    }
    extraTeethOn = 1;
}

KfMatrixNNGL CGunGame01::ToothMatrix(int i)
{
    KfMatrixNNGL m;
    const KfVectorNNGL off = KfVectorPoint(s_ToothTbl[i].x, s_ToothTbl[i].y, s_ToothTbl[i].z);
    // The offset is applied in the head's or chin's own space, so the tooth follows the boss's
    // pose. ShotRay and DrawTooth both come here, which keeps the hit area on the drawn tooth.
    KfTranslateMatrix(&m, s_ToothTbl[i].chin ? &g_BossChinMtx : &g_BossHeadMtx, &off);
    return m;
}

// Sub-phases 0, 2 and 4 are the three stages; at other values no tooth can score. The extra kinds
// 4, 7 and 9 count in sub-phase 4 because they are added without a change of sub-phase.
int CGunGame01::MarkedIn(int kind, int sub)
{
    switch (sub) {
    case 0: return kind == 1;
    case 2: return kind == 2 || kind == 5;
    case 4: return kind == 3 || kind == 4 || (kind >= 6 && kind <= 9);
    default: return 0;
    }
}

void CGunGame01::CheckHitTooth()
{
    for (int side = 0; side < 2; side++) {
        const signed char player = static_cast<signed char>(side);
        if (!mg::InputEnabled() || !mg::Playing(side) || !Input_GunPressSub(player))
            continue;
        IzCollisionLine ray = {};
        const int aimed = Input_GetTarget(player, 5, 0, &ray.pos, &ray.vec, nullptr, nullptr, nullptr);
        // A side whose aim gives no ray still fires its shot effect but
        // scores nothing and keeps its combo.
        const KfVectorNNGL aim = KfVectorPoint(ray.vec.x * 200.0f, ray.vec.y * 200.0f, ray.vec.z * 200.0f + 200.0f);
        // The point lies 200 times the direction away from (0, 0, 200), where _ready puts the
        // camera of environment 15; a direction of (0, 0, -1) gives the origin.
        FireShotEffect(side, aim);
        if (aimed)
            ShotRay(side, ray);
    }
}

int CGunGame01::FireShotEffect(int side, const KfVectorNNGL& aim)
{
    const int id = shotEffectIds[shotCount % GUNGAME01_SHOT_EFFECTS];
    killLive(id);
    startEffect(id, side == 0 ? 4 : 5, side == 0 ? 12 : 13, 17, aim);
    if (pAcrPlayMgr)
        pAcrPlayMgr->SetScl(id, KfVectorPoint(2.0f, 2.0f, 1.0f));
    shotCount++;
    return id;
}

// Treats each tooth as a sphere of hitRadius and scores every marked one the ray passes, so one
// shot can score several. A shot near an unmarked tooth scores nothing but keeps the combo; only a
// shot near no tooth ends it.
int CGunGame01::ShotRay(int side, const IzCollisionLine& ray)
{
    // A ray starting at the origin tests no tooth and counts as a miss.
    const float len2 = ray.pos.x * ray.pos.x + ray.pos.y * ray.pos.y + ray.pos.z * ray.pos.z;
    const int tested = len2 > 0.001f * 0.001f ? GUNGAME01_TEETH : 0;
    const signed char player = static_cast<signed char>(side);
    bool nearAny = false;
    int scored = 0;
    for (int i = 0; i < tested; i++) {
        const KfMatrixNNGL m = ToothMatrix(i);
        KfVectorNNGL centre = KfVectorPoint(m.m[12], m.m[13], m.m[14]);
        if (IzCollisionDistanceP2L(&centre, &ray, nullptr) >= hitRadius)
            continue;
        nearAny = true;
        if (!MarkedIn(teeth[i].kind, subPhase))
            continue;
        mg::seStart(-1, SE_HIT_A);
        mg::seStart(-1, SE_HIT_B);
        Combo(player);
        // A full set of hits adds up to just over 1 for two players and just over 0.5 for one.
        // Level 7 with one player: 0.5 / 16 + 0.0001 = 0.03135, and 16 hits make 0.5016, so
        // rounding cannot leave the sum short.
        const float amount = playerMode == 2 ? 1.0f / float(twoPlayerHits) + 0.0001f
                                             : 0.5f / float(onePlayerHits) + 0.0001f;
        IncSuccessGauge(player, amount, &centre, 0, 5, 0);
        killLive(GUNGAME01_EFFECT_HIT);
        startEffect(GUNGAME01_EFFECT_HIT, 3, 11, 5, centre);
        HyNnBuildStandardShader();
        switch (teeth[i].kind) {
        // A stage target falls back to plain so that a later stage can mark it again; an extra
        // tooth becomes 10 and is no longer drawn. MarkedIn rejects both, so a tooth scores once
        // per marking.
        case 1: case 2: case 5: case 3: case 6: case 8: teeth[i].kind = 0; break;
        case 4: case 7: case 9: teeth[i].kind = 10; break;
        default: teeth[i].kind = -1; break;
        }
        teeth[i].BindModel();
        hitRadius = 0.8f;
        hitCount++;
        scored++;
        const int a = stageCounts[0], b = stageCounts[1];
        // Testing for equality is enough because hitCount grows by one per tooth inside this loop,
        // even when one ray scores two. Level 7 changes stage at 2 and at 8 hits.
        if (subPhase == 0 && hitCount == a) {
            mg::seStart(-1, SE_STAGE2);
            ChangePhase();
        } else if (subPhase == 2 && hitCount == a + b) {
            mg::seStart(-1, SE_STAGE3);
            ChangePhase();
        }
        if (hitCount == a || hitCount == a + b || (playerMode == 2 && hitCount == onePlayerHits)) {
            deleteTrunk(&milestoneTrunk);
            milestoneOn = 0;
        }
    }
    if (!nearAny) {
        combo[side] = 0;
        if (g_pGameUI)
            g_pGameUI->DestroyCombo(player);
    }
    return scored;
}

// ---- the end

void CGunGame01::_endEffect(int id, int packageEntry, int resourceEntry)
{
    killLive(id);
    startEffect(id, packageEntry, resourceEntry, 5, KfVectorPoint(0.0f, 0.0f, 0.0f));
    HyNnBuildStandardShader();
}

// Tells the boss through its own flag and the global one, and arms the sound that Main plays after
// a delay. sceneTimer must restart at 0 because _ready has already counted it up.
void CGunGame01::BossSuccess()
{
    if (CST1BOSSAI* b = boss())
        b->m_bGameEnd = 1;
    g_SuccessFlag_Gun01 = 1;
    _endEffect(GUNGAME01_EFFECT_SUCCESS, 1, 9);
    sceneTimer = 0;
    successSoundPending = 1;
    deleteTrunk(&trunk);
    deletePackage(&package);
    cleanupStep = 0;
    cleanupTimer = 0.0f;
}

void CGunGame01::BossFailed()
{
    if (CST1BOSSAI* b = boss()) {
        b->m_bGameEnd = 1;
        b->m_bGameCueDone = 1;
    }
    _endEffect(GUNGAME01_EFFECT_FAILED, 0, 8);
    deleteTrunk(&trunk);
    deletePackage(&package);
    cleanupStep = 0;
    cleanupTimer = 0.0f;
}

// Called on each unpaused frame of the end phases: step 0 waits until the timer passes 70, step 1
// resets the shared managers once, step 2 leaves them alone. endWorkDone is set outside the steps,
// so it is raised on the first call, without the wait.
void CGunGame01::CleanupStep()
{
    if (cleanupStep == 0) {
        cleanupTimer += mg::Scale();
        if (cleanupTimer > 70.0f) {
            cleanupTimer = 0.0f;
            cleanupStep = 1;
        }
    } else if (cleanupStep == 1) {
        if (CST1BOSSAI* b = boss())
            b->m_bSuspended = 1;
        if (pBlurMgr) {
            pBlurMgr->level = 0.0f;
            pBlurMgr->targetLevel = 0.0f;
        }
        if (pCamCtrlMgr)
            pCamCtrlMgr->SetCamCtrlMode(0, 0, 10.0f);
        if (pBgMgr)
            pBgMgr->SetBgClear();
        // The reflection stops following the camera.
        if (pReflectMgr && pReflectMgr->work[0].active)
            pReflectMgr->work[0].follow = 0;
        if (pFogMgr)
            pFogMgr->FogSet(0.0f, 0.0f, 0.0f, -20.0f, -20.0f, 0, 10.0f);
        ArticleMgr_KillArticleAll();
        cleanupStep = 2;
    }
    deleteTrunk(&milestoneTrunk);
    if (!endWorkSet) {
        endWorkSet = 1;
        endWorkDone = 1;
    }
}

// The game's own effects go whether or not joined is set; the boss, event and stage clean-up needs
// it. Repeated calls find null pointers and release nothing twice.
void CGunGame01::_clear()
{
    _releaseEffects();
    if (joined) {
        if (pEvtMgr)
            pEvtMgr->ClearEventTable();
        AcrPlyMgr_KillAcrPlayAll();
        if (pEnemyMgr && pEnemyMgr->m_pBoss)
            pEnemyMgr->m_pBoss->Vanish();
        if (pBossMgr)
            pBossMgr->KillStage();
        if (pCamCtrlMgr)
            pCamCtrlMgr->SetCamCtrlMode(0, 0, 10.0f);
        if (pBgMgr)
            pBgMgr->SetBgClear();
        EnvMgr_ClearRenderTex(5);
        LightMgr_ResetEnvLight(5);
        cleanupStep = 0;
    }
    if (mouthModel) {
        mouthModel->Destroy();
        mouthModel = nullptr;
    }
}

void GunGame01_InstallHooks() { MiniGame_SetFactory(GUNGAME01_NO, CGunGame01::Make); }
