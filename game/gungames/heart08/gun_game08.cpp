// The heart hunt: tables, construction, set-up, the per-frame work by
// phase, the play stages and their lights, the end scenes and the clean-up.
#include "game/gungames/heart08/gun_game08.h"

#include <cstdlib>
#include <ctime>

#include "game/app/data_mgr.h"
#include "game/gungames/gun_fx.h"
#include "game/minigame/mini_game_local.h"
#include "game/players/camera/camera_ctrl.h"
#include "game/render/avp_vizovezo.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "game/stage/trunk.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_math.h"
#include "utility/vuzurara/ack_trunk.h"

// ---------------------------------------------------------------------------
// Tables

const KfVectorNNGL CGunGame08::HeartPositionArray[GUN08_FIELD_HEART_NUM] = {
    KfVectorPoint(-60, 4, 30),         KfVectorPoint(60, 4, 30),         KfVectorPoint(-16.5f, 4, 15.7f),
    KfVectorPoint(16.5f, 4, 15.7f),    KfVectorPoint(-42.1f, 4, -1.55f), KfVectorPoint(42.1f, 4, -1.55f),
    KfVectorPoint(-17, 4, -19.1f),     KfVectorPoint(17, 4, -19.1f),     KfVectorPoint(-56.65f, 4, -40),
    KfVectorPoint(56.65f, 4, -40),
};
// InitObj puts the field hearts here when it creates them, at y 24 instead of the 4 used in
// HeartPositionArray. The two tables share one order, so heart i has row i in both.
const KfVectorNNGL CGunGame08::HeartPositionArrayInPhase2[GUN08_FIELD_HEART_NUM] = {
    KfVectorPoint(-90, 24, 60),        KfVectorPoint(90, 24, 60),        KfVectorPoint(-66.5f, 24, 65.7f),
    KfVectorPoint(66.5f, 24, 65.7f),   KfVectorPoint(-92.1f, 24, 8.45f), KfVectorPoint(92.1f, 24, 8.45f),
    KfVectorPoint(-67, 24, -69.1f),    KfVectorPoint(67, 24, -69.1f),    KfVectorPoint(-86.65f, 24, -70),
    KfVectorPoint(86.65f, 24, -70),
};
// The first three columns are x, y and z. InitObj takes x and z of row i for lance i, and x, y and
// z for glass i with an offset of 5 in x and 10 in z, so moving a hole also moves what stands on
// it.
const float CGunGame08::HolePosition[GUN08_HOLE_NUM][6] = {
    {-54.8f, 0, 1.9f, 0, 0, 0}, {-8.5f, 0, 13.8f, 0, 0, 0}, {11.08f, 0, -35.55f, 0, 0, 0},
    {21.7f, 0, 34.2f, 0, 0, 0}, {41.0f, 0, -12.4f, 0, 0, 0},
};
// The columns are lowest x, highest x, lowest z and highest z of a square 10.48 wide about the
// hole. Row 0 runs from -60.465 to -49.985 in x and from -3.417 to 7.063 in z, around the hole at
// (-54.8, 1.9). These are absolute positions, so a change in HolePosition has to be repeated here.
const float CGunGame08::HoleHitPositionArray[GUN08_HOLE_NUM][4] = {
    {-60.465f, -49.985f, -3.417f, 7.063f}, {-13.754f, -3.274f, 8.844f, 19.324f},
    {5.543f, 16.023f, -41.07f, -30.59f},   {16.584f, 27.064f, 29.384f, 39.864f},
    {35.846f, 46.326f, -17.726f, -7.246f},
};
// The row is the enemy's slot. Rows 0 to 2 are used at set-up, and rows 3 to 5 when the second
// play stage begins.
const float CGunGame08::EnemyStartArray[GUN08_ENEMY_NUM][3] = {
    {-40, 0, -50}, {0, 0, -30}, {40, 0, -50}, {-40, 0, 50}, {0, 0, 50}, {40, 0, 50},
};
const float CGunGame08::EnemySuccessArray[GUN08_ENEMY_NUM][3] = {
    {-25, 0, -25}, {-15, 0, -25}, {-5, 0, -25}, {5, 0, -25}, {15, 0, -25}, {25, 0, -10},
};
const float CGunGame08::EnemyFailArray[GUN08_ENEMY_NUM][3] = {
    {-25, 0, -30}, {-15, 0, -30}, {-5, 0, -30}, {5, 0, -30}, {15, 0, -30}, {25, 0, -30},
};
// Rows 0 to 5 lie on the field and are the ones with non-zero values in the last two columns. The
// other 26 run once round a rectangle: 8 along z -60.1, 5 along x 105.95, 8 along z 66.8 and 5
// along x -105.95, spaced 16.3 in x and 16.7 in z.
const float CGunGame08::EnemyRebornArray[GUN08_REBORN_ROWS][5] = {
    {-50, 0, -30, 0.05f, 10}, {0, 0, -30, 0.05f, 2}, {50, 0, -30, 0.05f, 3},
    {-50, 0, 30, 0.1f, 4},    {0, 0, 30, 0.1f, 5},   {50, 0, 30, 0.1f, 5},
    {-57.05f, 0, -60.1f, 0, 0}, {-40.75f, 0, -60.1f, 0, 0}, {-24.45f, 0, -60.1f, 0, 0},
    {-8.15f, 0, -60.1f, 0, 0},  {8.15f, 0, -60.1f, 0, 0},   {24.45f, 0, -60.1f, 0, 0},
    {40.75f, 0, -60.1f, 0, 0},  {57.05f, 0, -60.1f, 0, 0},
    {105.95f, 0, -33.4f, 0, 0}, {105.95f, 0, -16.7f, 0, 0}, {105.95f, 0, 0, 0, 0},
    {105.95f, 0, 16.7f, 0, 0},  {105.95f, 0, 33.4f, 0, 0},
    {57.05f, 0, 66.8f, 0, 0},   {40.75f, 0, 66.8f, 0, 0},   {24.45f, 0, 66.8f, 0, 0},
    {8.15f, 0, 66.8f, 0, 0},    {-8.15f, 0, 66.8f, 0, 0},   {-24.45f, 0, 66.8f, 0, 0},
    {-40.75f, 0, 66.8f, 0, 0},  {-57.05f, 0, 66.8f, 0, 0},
    {-105.95f, 0, 33.4f, 0, 0}, {-105.95f, 0, 16.7f, 0, 0}, {-105.95f, 0, 0, 0, 0},
    {-105.95f, 0, -16.7f, 0, 0}, {-105.95f, 0, -33.4f, 0, 0},
};
// In a grid stored row by row, eight cells wide, these are the index steps to a cell's eight
// neighbours: 1 either way stays in the row, while 7, 8 and 9 reach the row before or after. From
// cell 18 they give 17, 9, 10, 11, 19, 27, 26 and 25.
const int8_t CGunGame08::Phase3EnemyMovePosionNo[8] = {-1, -9, -8, -7, 1, 9, 8, 7};

namespace {

// The first two fields are the heart targets for one player and for two. The next two are the
// heartCount values that start the second and third play stages. Init copies the first four into
// int8_t members, so a value must stay at or below 127.
struct LevelRow {
    int8_t one, two, stage2, stage3;
    float hunt, catchDist;
};
// The row is the level. Level 6 is the one row with a hunt radius other than 0, and it also has
// the wider catch distance of 10. From level 1 on, the two-player target is four fifths of the
// one-player target, for example 20 against 25.
const LevelRow kLevels[16] = {
    {20, 18, 7, 15, 0, 7.5f},  {25, 20, 7, 15, 0, 7.5f},  {25, 20, 7, 15, 0, 7.5f},  {25, 20, 7, 15, 0, 7.5f},
    {30, 24, 10, 20, 0, 7.5f}, {30, 24, 10, 20, 0, 7.5f}, {30, 24, 10, 20, 35, 10},  {35, 28, 10, 20, 0, 7.5f},
    {40, 32, 10, 25, 0, 7.5f}, {45, 36, 10, 25, 0, 7.5f}, {50, 40, 10, 30, 0, 7.5f}, {55, 44, 10, 30, 0, 7.5f},
    {60, 48, 10, 30, 0, 7.5f}, {70, 56, 10, 30, 0, 7.5f}, {80, 64, 10, 30, 0, 7.5f}, {90, 72, 10, 30, 0, 7.5f},
};

// The camera's end points and its movement per frame unit. From the start values in Init, each
// axis arrives after about 120 units: eye y rises from 20 to 168.58, which is 148.58 / 1.238167. A
// change to a start or an end point needs a new step, or the axes stop arriving together.
const float kEyeEnd[3] = {1.246f, 168.58f, 58.489f};
const float kEyeStep[3] = {0.0103833f, 1.238167f, 0.0707417f};
const float kTargetEnd[3] = {1.243f, 34.367f, 7.316f};
const float kTargetStep[3] = {0.0103583f, 0.203058f, 0.1443f};

// The stage's light colour by sub-phase.
void StageColour(int subPhase, float* c)
{
    // UpdatePhase works on sub-phases 0, 2 and 4, and these have their own colours. Any other
    // value takes the default.
    switch (subPhase) {
    case 0: c[0] = 1.0f, c[1] = 1.0f, c[2] = 0.5f; break;
    case 2: c[0] = 0.5f, c[1] = 1.0f, c[2] = 0.5f; break;
    case 4: c[0] = 1.0f, c[1] = 0.5f, c[2] = 1.0f; break;
    default: c[0] = 2.0f, c[1] = 1.6f, c[2] = 1.0f; break;
    }
}

// Switches the camera to a motion from the game's bank. The rewind to frame 0 and the reset of the
// counters happen on entry to mode 4; a camera already in that mode gets the new motion without
// them.
void CameraMotion(CCameraCtrl* cam, int index)
{
    if (!cam)
        return;
    cam->motion = DataMgr_GetCameraMotion(GUN08_BANK, index);
    if (cam->mode != 4) {
        if (cam->motion)
            cam->motion->SetFrame(0.0f);
        cam->mode = 4;
        cam->counter = 0;
        cam->finished = 0;
    }
}

// Emptying the pointer after Destroy lets InitObj and Clear call this again on the same slot
// without releasing a model twice.
void FreeModel(HyObject3D** m)
{
    if (*m)
        (*m)->Destroy();
    *m = nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared helpers

void Gun08_DeleteTrunk(AckTrunk** t)
{
    delete *t;
    *t = nullptr;
}

void Gun08_RestartTrunk(AckTrunk** t, CAvpVizovezo* package)
{
    // The old trunk goes before the package is checked, so a missing or unloaded package leaves
    // the caller with a null pointer and not with the previous effect still running.
    Gun08_DeleteTrunk(t);
    if (!package || !package->IsLoaded())
        return;
    CTrunk* n = new CTrunk(1.0f);
    if (!n)
        return;
    n->Start(package->GetDataInst(), 0, nullptr, package->GetMomServer(), package->GetLightServer());
    *t = n;
}

void Gun08_StartTrunkAt(AckTrunk** t, CAvpVizovezo* package, const KfMatrixNNGL& m)
{
    Gun08_DeleteTrunk(t);
    if (!package || !package->IsLoaded())
        return;
    CTrunk* n = new CTrunk(1.0f);
    if (!n)
        return;
    // The matrix has to be in the trunk before Start, so that the effect begins at its place and
    // not at the default one.
    Gun08_PlaceTrunk(n, m);
    n->Start(package->GetDataInst(), 0, nullptr, package->GetMomServer(), package->GetLightServer());
    *t = n;
}

void Gun08_FreeEffect(AckTrunk** t, CAvpVizovezo** package)
{
    // The trunk plays data that belongs to the package, so it must be deleted first.
    Gun08_DeleteTrunk(t);
    delete *package;
    *package = nullptr;
}

CAvpVizovezo* Gun08_LoadPackage(int packageEntry, int resourceEntry)
{
    return AvpVizovezo_LoadFromBank(GUN08_BANK, packageEntry, resourceEntry, 0);
}

void Gun08_Se(int id) { mg::seStart(-1, id); }

// Angles count 0x10000 to a full turn, with 0 along +x and 0x4000 along -z. The result is not
// brought into one range: straight along +z gives -0x4000, while a heading just beside it gives a
// value near 0xC000. Compare two headings modulo 0x10000.
int32_t Gun08_Direction(float dx, float dz, int32_t d)
{
    // The axis cases are settled by sign alone. When both offsets lie inside the band, the test on
    // dx below runs last and overrides this one, unless dx is exactly zero.
    if (dx > -1e-6f && dx < 1e-6f) {
        if (dz > 0.0f)
            d = -0x4000;
        else if (dz < 0.0f)
            d = 0x4000;
    }
    if (dz > -1e-6f && dz < 1e-6f) {
        if (dx > 0.0f)
            d = 0;
        else if (dx < 0.0f)
            d = 0x8000;
    }
    // An offset inside the band counts as zero: only a turn off both axes
    // takes the arc tangent.
    const bool offAxes = !(dx > -1e-6f && dx < 1e-6f) && !(dz > -1e-6f && dz < 1e-6f);
    if (offAxes) {
        // Here dx lies outside the band around zero, so the division has a usable divisor. The arc
        // tangent cannot tell opposite quadrants apart, so the signs choose: (1, -1) gives 0x2000,
        // (-1, -1) gives 0x6000, (-1, 1) gives 0xA000 and (1, 1) gives 0xE000.
        const int a = KfArcTan(dz / dx);
        if (dx > 0.0f && dz < 0.0f)
            d = a < 0 ? -a : a;
        else if (dx < 0.0f && dz < 0.0f)
            d = 0x8000 - a;
        else if (dx < 0.0f && dz > 0.0f)
            d = (a < 0 ? -a : a) + 0x8000;
        else
            d = 0x10000 - a;
    }
    return d;
}

// ---------------------------------------------------------------------------
// Construction

CGunGame08::CGunGame08(MlTask* parent, int gameNo_, signed char playerMode_, signed char level_)
    : CMiniGame(parent, gameNo_, playerMode_, level_), playerSet(playerMode_), failedShown(0), targetOne(0),
      targetTwo(0), stage2Hearts(0), stage3Hearts(0), lanceCount(0), enemyAnimRate(1.0f), enemyHuntRadius(0.0f),
      catchDistance(0.0f), targetShown(0), missCount{0, 0}, lanceChaseTimers{}, lanceRestTimers{},
      kickPending{0, 0}, chaseTargetSpeed(0.0f), figureSpeeds{0, 0}, fieldModels{}, heartLaunched{},
      heartTaken(0), flyInTimer(0), heartCount(0), contactCount(0), droppedHeartNext(0), pickupEffects{},
      pickupTrunks{}, cameraEye{0, 0, 0}, cameraTarget{0, 0, 0}, cameraTimer(0), spriteCrops(nullptr)
{
    for (CCsPlayer* s : {&arrowSprite[0].player, &signSprite[0].player, &arrowSprite[1].player, &signSprite[1].player})
        s->priority = CS_DEFAULT_PRIORITY;
    // Init reads playerMode and level, which the base constructor has set by now. Main runs it
    // again in MG_INIT before the objects are loaded.
    Init();
}

// Clear may already have run in the MG_CLEAR phase. It empties each pointer it frees, so this
// second pass finds nothing to release.
CGunGame08::~CGunGame08() { Clear(); }

// Frees the scenes before the crops, which the sprite players of both sides share. A side that
// does not play is skipped because InitCSE never gave it a scene.
void CGunGame08::_freeSprites()
{
    for (int p = 0; p < 2; p++) {
        if (!PlayerIn(p))
            continue;
        delete arrowSprite[p].scene;
        arrowSprite[p].scene = nullptr;
        delete signSprite[p].scene;
        signSprite[p].scene = nullptr;
    }
    delete spriteCrops;
    spriteCrops = nullptr;
}

void CGunGame08::Clear()
{
    for (HyObject3D*& m : fieldModels)
        FreeModel(&m);
    camera = nullptr;
    rulePlayers[0] = nullptr;
    rulePlayers[1] = nullptr;
    for (int i = 0; i < GUN08_ENEMY_NUM; i++) {
        enemies[i] = nullptr;
        showEnemies[i] = nullptr;
    }
    // InitObj fills just the first lanceCount slots, so the rest are empty already.
    for (int i = 0; i < lanceCount && i < GUN08_LANCE_NUM; i++)
        lances[i] = nullptr;
    for (auto& g : holeGlasses)
        g = nullptr;
    for (auto& h : fieldHearts)
        h = nullptr;
    for (auto& h : droppedHearts)
        h = nullptr;
    _freeSprites();
    // Covers the whole id range from 23000 to 23079, in which the lance, enemy and miss effects
    // lie. GunFx_Kill does nothing for an id without a living player, so no record of what was
    // started is needed.
    for (int id = GUN08_FX_FIRST; id <= GUN08_FX_KILL_LAST; id++)
        GunFx_Kill(id);
    for (int i = 0; i < GUN08_PICKUP_NUM; i++)
        Gun08_FreeEffect(&pickupTrunks[i], &pickupEffects[i]);
    for (Marker& m : markerEffect)
        Gun08_FreeEffect(&m.trunk, &m.package);
    if (g_EnvMgr) {
        if (HyEnv* env = g_EnvMgr->SetEnv(5)) {
            env->_stackAttribute();
            if (HyAttribute* a = env->GetCurrentAttribute())
                a->m_sortPriority = 1;
        }
    }
}

// ---------------------------------------------------------------------------
// Set-up

void CGunGame08::Init()
{
    // Init overwrites the model, effect and sprite pointers without freeing them. It must
    // therefore run before anything is loaded or after Clear, or those objects would be lost.
    playerSet = playerMode;
    lanceCount = playerSet == 2 ? 3 : 2;
    failedShown = 0;
    targetShown = 0;
    missCount[0] = missCount[1] = 0;
    for (int i = 0; i < GUN08_ENEMY_NUM; i++) {
        enemyRoots[i] = KfVectorPoint(0, 0, 0);
        enemies[i] = nullptr;
        showEnemies[i] = nullptr;
    }
    kickPoint[0] = KfVectorPoint(-10, 0, 35);
    kickPoint[1] = KfVectorPoint(10, 0, 35);
    kickPending[0] = kickPending[1] = 0;
    chaseTarget = figurePositions[0] = figurePositions[1] = KfVectorPoint(0, 0, 0);
    chaseTargetSpeed = figureSpeeds[0] = figureSpeeds[1] = 0.0f;
    for (HyObject3D*& m : fieldModels)
        m = nullptr;
    camera = nullptr;
    rulePlayers[0] = nullptr;
    rulePlayers[1] = nullptr;
    for (int i = 0; i < GUN08_PICKUP_NUM; i++) {
        pickupEffects[i] = nullptr;
        pickupTrunks[i] = nullptr;
    }
    markerEffect[0] = markerEffect[1] = Marker();
    for (int i = 0; i < lanceCount; i++) {
        lances[i] = nullptr;
        lanceChaseTimers[i] = 0;
        lanceRestTimers[i] = 0;
    }
    for (auto& g : holeGlasses)
        g = nullptr;
    for (int i = 0; i < GUN08_FIELD_HEART_NUM; i++) {
        fieldHearts[i] = nullptr;
        heartLaunched[i] = 0;
    }
    for (auto& h : droppedHearts)
        h = nullptr;
    heartTaken = 1;
    heartCount = 0;
    flyInTimer = 0;
    contactCount = 0;
    droppedHeartNext = 0;
    // The rise in CameraRise starts from these points. Its steps are worked out for them, and its
    // clamp works upwards only, so a start value must not lie above its end value.
    cameraEye[0] = 0, cameraEye[1] = 20, cameraEye[2] = 50;
    cameraTarget[0] = 0, cameraTarget[1] = 10, cameraTarget[2] = -10;
    cameraTimer = 0;
    spriteCrops = nullptr;
    for (int p = 0; p < 2; p++) {
        arrowSprite[p].scene = nullptr;
        signSprite[p].scene = nullptr;
        signSprite[p].signShown = 0;
        signSprite[p].signPosition = KfVectorPoint(0, 0, 0);
    }
    // A level outside 0 to 15 falls back to row 0, which keeps the index inside the table.
    const LevelRow& r = kLevels[level >= 0 && level < 16 ? level : 0];
    targetOne = r.one;
    targetTwo = r.two;
    stage2Hearts = r.stage2;
    stage3Hearts = r.stage3;
    enemyHuntRadius = r.hunt;
    catchDistance = r.catchDist;
    enemyAnimRate = 1.0f;
}

// Fills one enemy slot, for InitObj at the start and for UpdatePhase at the second stage. If the
// factory returns nothing the slot stays empty, and the loops over the enemies have to test for
// that.
void CGunGame08::_newFieldEnemy(int slot)
{
    SharedPointer<CEnemy> e = ObjectFactory::GetObject<CEnemy>();
    enemies[slot] = e;
    if (!e)
        return;
    e->LoadObject(GUN08_BANK, 20);
    e->index = static_cast<int8_t>(slot);
    e->InitMotion(GUN08_BANK, 95, 0.0f);
    e->position = KfVectorPoint(EnemyStartArray[slot][0], EnemyStartArray[slot][1], EnemyStartArray[slot][2]);
    // Turns the enemy towards the field's centre. Slot 1 stands at (0, -30), so the offset is (0,
    // 30), the direction is -0x4000 and the model's turn about y on the next line comes to 0.
    e->direction = Gun08_Direction(0.0f - e->position.x, 0.0f - e->position.z, e->direction);
    e->rotation.y = e->direction + 0x4000;
    e->animRate = enemyAnimRate;
    e->huntRadius = enemyHuntRadius;
}

void CGunGame08::InitObj()
{
    // Maps the slot in fieldModels to the entry in the bank; the two orders differ, so slot 1
    // holds entry 5.
    static const int kFieldModels[GUN08_FIELD_MODEL_NUM] = {0, 5, 6, 3, 4, 1, 2};
    for (int i = 0; i < GUN08_FIELD_MODEL_NUM; i++) {
        FreeModel(&fieldModels[i]);
        fieldModels[i] = CDataManager::DuplicateObject3D(GUN08_BANK, kFieldModels[i]);
    }
    camera = ObjectFactory::GetObject<CCameraCtrl>();
    if (camera) {
        camera->restPos = KfVectorPoint(cameraEye[0], cameraEye[1], cameraEye[2]);
        camera->target = KfVectorPoint(cameraTarget[0], cameraTarget[1], cameraTarget[2]);
        camera->up = KfVectorPoint(0, 1, 0);
    }
    for (Marker& m : markerEffect) {
        Gun08_DeleteTrunk(&m.trunk);
        delete m.package;
        m.package = Gun08_LoadPackage(12, 31);
    }
    for (int p = 0; p < 2; p++) {
        if (!PlayerIn(p))
            continue;
        SharedPointer<CRuleplayer> f = ObjectFactory::GetObject<CRuleplayer>();
        rulePlayers[p] = f;
        if (!f)
            continue;
        // The figures start on the kick points that Init has set, (-10, 35) and (10, 35), so
        // neither has a way to go before the first shot.
        f->position = KfVectorPoint(p == 0 ? -10.0f : 10.0f, 0, 35);
        f->LoadCar(GUN08_BANK, p == 0 ? 8 : 9);
        f->LoadBlurVizovezo(static_cast<signed char>(p));
        f->LoadBallShieldVizovezo(static_cast<signed char>(p));
        f->LoadObject(GUN08_BANK, p == 0 ? 15 : 14);
        f->InitMotion(GUN08_BANK, p == 0 ? 75 : 74, 0.0f);
        f->side = static_cast<int8_t>(p);
        f->speedBoost = 2.5f;
        f->state = 1;
        f->UpdateDirection(KfVectorPoint(5, 0, -30));
        f->heading.y = f->direction + 0x4000;
        f->stopped = 0;
    }
    for (int slot = 0; slot < 3; slot++)
        _newFieldEnemy(slot);
    // A separate set of six, used in the end scenes. They get their places, motions and states
    // from SuccessInit or FailedInit, so the field enemies need not be moved there.
    for (auto& s : showEnemies) {
        s = ObjectFactory::GetObject<CEnemy>();
        if (s)
            s->LoadObject(GUN08_BANK, 20);
    }
    // Lance i starts on hole i, so lanceCount must not exceed the number of holes. It is 2 for one
    // player and 3 for two.
    for (int i = 0; i < lanceCount; i++) {
        SharedPointer<CLance> l = ObjectFactory::GetObject<CLance>();
        lances[i] = l;
        if (!l)
            continue;
        l->LoadObject(GUN08_BANK, 16);
        l->InitMotion(GUN08_BANK, 76, 0.0f);
        l->position = KfVectorPoint(HolePosition[i][0], 0, HolePosition[i][2]);
        l->lanceIndex = static_cast<int8_t>(i);
    }
    for (int i = 0; i < GUN08_FIELD_HEART_NUM; i++) {
        SharedPointer<CHeart> h = ObjectFactory::GetObject<CHeart>();
        fieldHearts[i] = h;
        if (!h)
            continue;
        h->kind = 1;
        h->Init();
        h->position = HeartPositionArrayInPhase2[i];
        h->scale = KfVectorPoint(4, 4, 4);
    }
    // Each pickup slot gets its own package, so that its effect can be started and freed
    // independently of the others. Any earlier trunk goes first because it uses the old package.
    for (int i = 0; i < GUN08_PICKUP_NUM; i++) {
        Gun08_DeleteTrunk(&pickupTrunks[i]);
        delete pickupEffects[i];
        pickupEffects[i] = Gun08_LoadPackage(11, 30);
    }
    // The dropped hearts are created once as a pool and reused, so no heart has to be built during
    // play.
    for (auto& slot : droppedHearts) {
        SharedPointer<CHeart> h = ObjectFactory::GetObject<CHeart>();
        slot = h;
        if (!h)
            continue;
        h->kind = 2;
        h->Init();
        h->scale = KfVectorPoint(3, 3, 3);
    }
    for (int i = 0; i < GUN08_HOLE_NUM; i++) {
        SharedPointer<CHoleglass> g = ObjectFactory::GetObject<CHoleglass>();
        holeGlasses[i] = g;
        if (g)
            g->Init(KfVectorPoint(HolePosition[i][0] + 5.0f, HolePosition[i][1], HolePosition[i][2] + 10.0f));
    }
}

void CGunGame08::InitCSE()
{
    // Releases the previous sprites first, so the set-up can be repeated without losing scenes or
    // crops.
    _freeSprites();
    spriteCrops = CsNewCrops(GUN08_UI_BANK, 5, 6);
    for (int p = 0; p < 2; p++) {
        if (!PlayerIn(p))
            continue;
        arrowSprite[p].scene = CsNewScene(GUN08_UI_BANK, p == 0 ? 0 : 1);
        signSprite[p].scene = CsNewScene(GUN08_UI_BANK, p == 0 ? 2 : 3);
        if (arrowSprite[p].scene)
            CsSetup(&arrowSprite[p].player, spriteCrops, arrowSprite[p].scene, 0, 1);
        if (signSprite[p].scene)
            CsSetup(&signSprite[p].player, spriteCrops, signSprite[p].scene, 0, 1);
    }
}

// ---------------------------------------------------------------------------
// The frame

void CGunGame08::Main()
{
    // A pause stops the game's own work, but the base class still runs its frame below.
    if (!mg::Paused()) {
        switch (phase) {
        case MG_INIT:
            std::srand(unsigned(std::time(nullptr)));
            // The order matters: Init empties the pointers and picks the level's row, InitObj then
            // builds objects from those values, and gaugeSteps reads the targets last.
            Init();
            InitObj();
            InitCombo();
            InitCSE();
            SetLight();
            gaugeSteps = playerSet == 2 ? targetTwo : targetOne;
            break;
        case MG_RETRYBONUS:
        case MG_READY:
            // The ready phases last many frames, and the flag makes sure the target is set up
            // once. It is cleared again by Init.
            if (!targetShown) {
                init_target_value(playerSet == 2 ? targetTwo : targetOne);
                targetShown = 1;
            }
            CameraRise();
            PlayStep();
            break;
        case MG_LOOP: PlayStep(); break;
        case MG_SUCCESS:
        case MG_FAILED:
        case MG_RESULT:
        case MG_CLOSE:
            // The end-scene objects are stepped once the round has been decided, since SuccessInit
            // and FailedInit are what pose them.
            if (succeeded || failed)
                EndScene();
            break;
        case MG_CLEAR: Clear(); break;
        default: break;
        }
    }
    CMiniGame::Main();
}

void CGunGame08::CameraRise()
{
    const float scale = mg::Scale();
    // The camera holds still first. At a scale of 1 the first 45 calls return here and the 46th
    // begins the rise. The timer stops counting at 48, after which this block is skipped.
    if (cameraTimer < 48) {
        cameraTimer = int32_t(float(cameraTimer) + scale);
        if (cameraTimer <= 45)
            return;
    }
    for (int k = 0; k < 3; k++) {
        const float e = cameraEye[k] + kEyeStep[k] * scale;
        cameraEye[k] = e < kEyeEnd[k] ? e : kEyeEnd[k];
        const float t = cameraTarget[k] + kTargetStep[k] * scale;
        cameraTarget[k] = t < kTargetEnd[k] ? t : kTargetEnd[k];
    }
    if (camera) {
        camera->restPos = KfVectorPoint(cameraEye[0], cameraEye[1], cameraEye[2]);
        camera->target = KfVectorPoint(cameraTarget[0], cameraTarget[1], cameraTarget[2]);
        camera->up = KfVectorPoint(0, 1, 0);
    }
}

void CGunGame08::PlayStep()
{
    // The stage is checked first, so the updates that follow in the same frame already see the new
    // sub-phase and any enemies it added.
    UpdatePhase();
    UpdateSignAndArrow();
    UpdateSuccessGauge();
    UpdatePlayer();
    UpdateEnemy();
    UpdateCaught();
    CheckHitEnemy();
    HeartFlyIn();
    CheckGetGoldenHeart();
    const float scale = mg::Scale();
    for (auto& sp : droppedHearts) {
        CHeart* h = sp.Get();
        if (!h || !h->dropping || h->active)
            continue;
        // A dropped heart becomes active once its timer passes 15, which at a scale of 1 is the
        // 16th frame. It becomes active even if its glow package is missing or not loaded; then it
        // just has no glow.
        h->dropTimer = int32_t(float(h->dropTimer) + scale);
        if (h->dropTimer > 15) {
            h->active = 1;
            h->dropping = 0;
            if (h->kind == 2 && h->glowStarted == 0 && h->glowTrunk && h->glowPackage &&
                h->glowPackage->IsLoaded())
                h->glowTrunk->Start(h->glowPackage->GetDataInst(), 0, nullptr, h->glowPackage->GetMomServer(),
                                    h->glowPackage->GetLightServer());
        }
    }
}

void CGunGame08::EndScene()
{
    const float scale = mg::Scale();
    for (auto& sp : showEnemies) {
        CEnemy* e = sp.Get();
        // Objects in state 0 are left alone, which lets empty and idle slots share one test.
        if (!e || e->state == 0)
            continue;
        e->Execute();
        e->RunState();
    }
    for (int p = 0; p < 2; p++) {
        CRuleplayer* f = PlayerIn(p) ? rulePlayers[p].Get() : nullptr;
        if (!f || f->state == 0)
            continue;
        f->Execute();
        f->RunState();
    }
    (void)scale;
}

// ---------------------------------------------------------------------------
// Play stages and lights

void CGunGame08::UpdatePhase()
{
    switch (subPhase) {
    case 0:
        if (heartCount >= stage2Hearts) {
            // ChangePhase has to come before SetLight, which picks the colour from the current
            // sub-phase. At level 0 this happens at 7 hearts, and the third stage follows at 15.
            ChangePhase();
            SetLight();
            for (int slot = 3; slot < GUN08_ENEMY_NUM; slot++)
                _newFieldEnemy(slot);
        }
        break;
    case 2:
        if (heartCount >= stage3Hearts) {
            ChangePhase();
            SetLight();
            for (auto& sp : enemies) {
                CEnemy* e = sp.Get();
                if (!e)
                    continue;
                // Enemies in state 8 or 11 keep their state; the others are sent to state 6 with
                // the explosion flag set. The presence value below is set for both groups.
                if (e->state != 8 && e->state != 11) {
                    e->exploding = 1;
                    e->state = 6;
                }
                e->presence = 3;
            }
            Gun08_Se(GUN08_SE_STAGE3);
        }
        break;
    case 4: {
        const float scale = mg::Scale();
        for (auto& sp : holeGlasses) {
            CHoleglass* g = sp.Get();
            if (!g)
                continue;
            // The pose is applied before the frame advances, so the motion's first frame is shown
            // too.
            if (g->model)
                g->model->SetFrameMotion(g->motionFrame);
            g->motionFrame += scale;
            if (g->motion) {
                // Frames count from 0, so a motion of 60 frames ends on 59. Holding it there keeps
                // the glass in its final pose.
                const float last = g->motion->GetMaxMotionFrame() - 1.0f;
                if (g->motionFrame > last)
                    g->motionFrame = last;
            }
        }
        break;
    }
    default: break;
    }
}

void CGunGame08::SetLight()
{
    if (!pLightMgr)
        return;
    KfVectorNNGL dir = KfVectorPoint(0, 100, 0);
    // This light keeps a fixed colour. The one set below takes its colour from the sub-phase,
    // which is why SetLight must be called again after each stage change.
    pLightMgr->SetParallelLight(2, 1, 1.1f, 1.4f, 1.1f, &dir, 1, 60.0f, -1, -1);
    float c[3];
    StageColour(subPhase, c);
    pLightMgr->SetParallelLight(0, 0, c[0], c[1], c[2], &dir, 1, 60.0f, -1, -1);
}

// ---------------------------------------------------------------------------
// End scenes

void CGunGame08::_poseFigure(int p, float x, float z, float kx, float kz, int motionNo, int state)
{
    CRuleplayer* f = PlayerIn(p) ? rulePlayers[p].Get() : nullptr;
    if (!f)
        return;
    f->position = KfVectorPoint(x, 0, z);
    // The kick point lies a little off the figure's position and sets which way it faces. In the
    // success scene figure 0 stands at (-10, 7) and looks towards (-9.9, 6.9).
    kickPoint[p] = KfVectorPoint(kx, 0, kz);
    f->UpdateDirection(kickPoint[p]);
    f->rotation.y = f->direction + 0xC000;
    f->InitMotion(GUN08_BANK, motionNo, 0.0f);
    f->state = state;
}

CEnemy* CGunGame08::_poseShowEnemy(int i, const float* row, int state, int motionNo)
{
    CEnemy* e = showEnemies[i].Get();
    if (!e)
        return nullptr;
    e->position = KfVectorPoint(row[0], row[1], row[2]);
    // This direction and the offset (0, 10) below describe the same heading, straight along +z,
    // and must be changed together. Gun08_Direction gives -0x4000 for that offset.
    e->direction = -0x4000;
    e->toTargetX = 0.0f;
    e->toTargetZ = 10.0f;
    e->state = state;
    e->InitMotion(GUN08_BANK, motionNo, 0.0f);
    return e;
}

void CGunGame08::SuccessInit()
{
    static const int kMotions[GUN08_ENEMY_NUM] = {85, 86, 92, 63, 87, 94};
    CameraMotion(camera.Get(), 39);
    _poseFigure(0, -10, 7, -9.9f, 6.9f, 72, 14);
    _poseFigure(1, 10, 7, 9.9f, 6.9f, 68, 14);
    for (int i = 0; i < GUN08_ENEMY_NUM; i++) {
        if (CEnemy* e = _poseShowEnemy(i, EnemySuccessArray[i], 15, kMotions[i])) {
            e->explodeStarted = 0;
            e->Win_Init();
            // Staggers the six enemies by 0, 10, 20, 30, 40 and 50. It is set after Win_Init so
            // that the value given here is the one that stands.
            e->winDelay = 10 * i;
        }
    }
}

void CGunGame08::FailedInit()
{
    static const int kMotions[GUN08_ENEMY_NUM] = {90, 93, 93, 95, 93, 89};
    failedShown = 1;
    CameraMotion(camera.Get(), 38);
    _poseFigure(0, -10, 15, -10.1f, 9.9f, 71, 15);
    _poseFigure(1, 10, 15, 10.1f, 9.9f, 67, 15);
    for (int i = 0; i < GUN08_ENEMY_NUM; i++) {
        if (CEnemy* e = _poseShowEnemy(i, EnemyFailArray[i], 16, kMotions[i])) {
            // The failure motions run at three tenths of the normal rate of 1.0.
            e->animRate = 0.3f;
            e->index = static_cast<int8_t>(i);
        }
    }
}

// ---------------------------------------------------------------------------
// Registration

namespace {
CMiniGame* MakeGunGame08(MlTask* parent, int gameNo, signed char playerMode, signed char level)
{
    return new CGunGame08(parent, gameNo, playerMode, level);
}
}  // namespace

// Must run before the first request for this game number, because the factory registered here is
// what builds the game object.
void GunGame08_InstallHooks() { MiniGame_SetFactory(GUN08_GAME_NO, MakeGunGame08); }
