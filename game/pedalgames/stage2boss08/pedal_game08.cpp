/*
 * Runs the boss fight by the frame's phase: PhaseMain builds models, star, devilons and sprites on
 * MG_INIT, holds them waiting until play, runs PlayFrame on MG_LOOP and frees things on MG_CLEAR.
 * PlayFrame resolves the shots, moves star, devilons and windmills, and then lets the gauges raise
 * bossPhase. The star's route row decides how the camera behaves. Bats take their effect ids from
 * the global pool g_batAcrIDList, so old bats must be gone before it is refilled. The time read at
 * the top of PhaseMain serves the whole frame.
 */
#include "game/pedalgames/stage2boss08/pedal_game08.h"

#include "game/app/config_mgr.h"
#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/hud/game_ui.h"
#include "game/players/camera/camera_ctrl.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"

// ---------------------------------------------------------------------------
// Tables and globals.

const int32_t ROUTETABLE[30][9] = {
    {5, 1, 1, 0, 0, 0, 0, 0, 0},  {10, 2, 1, 0, 0, 0, 0, 0, 0}, {11, 3, 1, 0, 180, 0, 0, 0, 0},
    {5, 2, 1, 0, 0, 0, 0, 0, 0},  {0, 2, 1, 1, 0, 0, 1, 0, 0},  {10, 3, 1, 2, 0, 0, 1, 0, 0},
    {0, 1, 1, 2, 0, 0, 1, 0, 0},  {2, 2, 1, 2, 0, 0, 1, 0, 0},  {4, 3, 1, 2, 0, 0, 1, 0, 0},
    {1, 2, 1, 2, 0, 0, 1, 0, 0},  {3, 0, 1, 3, 0, 1, 0, 0, 0},  {3, 0, 1, 3, 0, 1, 0, 0, -20},
    {3, 0, 1, 3, 0, 1, 0, 0, -40}, {3, 0, 1, 3, 0, 1, 0, 0, 0},  {3, 0, 1, 3, 0, 1, 0, 0, -40},
    {3, 0, 1, 3, 0, 1, 0, 0, -20},
};

const int32_t ROUTETYPE[12][3] = {
    {0, 0, 1}, {4, 1, 1}, {4, 0, 0}, {4, 7, 0}, {4, 6, 0}, {4, 2, 1},
    {4, 0, 1}, {4, 7, 1}, {4, 3, 1}, {4, 3, 0}, {4, 4, 1}, {4, 4, 0},
};

// ChangeCameraTarget tests rows 4 to 9 and 10 to 15 as plain numbers, so a change to these ranges
// has to be made there too.
const int32_t PhaseRange[3][2] = {{0, 3}, {4, 9}, {10, 15}};
const float g_flySpeed[4] = {2.0f, 3.0f, 3.5f, 4.5f};
const float g_Fly8Speed[4] = {1.0f, 1.5f, 2.5f, 3.5f};

// BAT_STEP_END closes a row that has fewer than six steps. The last row uses all six and has no
// end mark, so a loop over a row must also stop at six.
const int32_t BatCreateStepTable[6][6] = {
    {1, 18, BAT_STEP_END, BAT_STEP_END, BAT_STEP_END, BAT_STEP_END},
    {8, 12, 16, BAT_STEP_END, BAT_STEP_END, BAT_STEP_END},
    {0, 24, 11, 13, BAT_STEP_END, BAT_STEP_END},
    {0, 4, 7, 16, 18, BAT_STEP_END},
    {4, 8, 16, 20, 0, 18},
    {1, 3, 5, 9, 21, 23},
};

const int32_t TriangeList[4][3] = {{0, 1, 5}, {1, 5, 4}, {2, 3, 6}, {2, 6, 7}};
const int32_t TriangeListForTower[3][3] = {{0, 1, 2}, {1, 2, 3}, {2, 3, 4}};
const int32_t TriangeListForScreen[2][3] = {{0, 1, 2}, {3, 4, 5}};

KfVectorNNGL POINTLIST[5] = {
    KfVectorPoint(74.01f, 51.115f, -248.46f),    KfVectorPoint(35.328f, -1.962f, -248.46f),
    KfVectorPoint(108.78f, -5.301f, -248.46f),   KfVectorPoint(35.328f, -110.962f, -248.46f),
    KfVectorPoint(108.78f, -110.962f, -248.46f),
};
KfVectorNNGL SCREENPOINTLIST[6] = {
    KfVectorPoint(137.5f, 134.0f, -193.0f),  KfVectorPoint(400.0f, 134.0f, -193.0f),
    KfVectorPoint(218.0f, -28.5f, -193.0f),  KfVectorPoint(-137.5f, 134.0f, -193.0f),
    KfVectorPoint(-400.0f, 134.0f, -193.0f), KfVectorPoint(-218.0f, -28.5f, -193.0f),
};
KfVectorNNGL _target = KfVectorPoint(0.0f, 25.81f, -285.649f);
KfVectorNNGL _positon = KfVectorPoint(0.0f, -114.0f, -276.0f);

KfRotationNNGL g_rot = {0, 0, 0, 0};
int32_t g_hitMaxCunt = 0;
std::list<int32_t> g_batAcrIDList;

namespace {

// Gauges per level: hurting hit, star hit, devilon; two players and one.
const float kHurt2P[16] = {0.05f,  0.05f,  0.045f, 0.045f, 0.045f, 0.045f, 0.04f,  0.04f,
                           0.036f, 0.036f, 0.032f, 0.032f, 0.028f, 0.028f, 0.028f, 0.028f};
const float kStar2P[16] = {0.01f,  0.01f,  0.009f, 0.009f, 0.009f, 0.009f, 0.008f, 0.008f,
                           0.006f, 0.005f, 0.005f, 0.004f, 0.004f, 0.003f, 0.003f, 0.002f};
const float kDevilon2P[16] = {0.003f, 0.002f, 0.002f, 0.002f, 0.001f, 0.001f, 0.001f, 0.001f,
                              0.001f, 0.001f, 0.001f, 0.001f, 0.001f, 0.0f,   0.0f,   0.0f};
const float kHurt1P[16] = {0.03f, 0.03f, 0.03f, 0.03f, 0.03f, 0.03f, 0.025f, 0.025f,
                           0.02f, 0.02f, 0.02f, 0.02f, 0.02f, 0.02f, 0.02f,  0.02f};
const float kStar1P[16] = {0.006f, 0.006f, 0.005f, 0.005f, 0.005f, 0.005f, 0.004f, 0.004f,
                           0.003f, 0.003f, 0.002f, 0.002f, 0.001f, 0.0f,   0.0f,   0.0f};
const float kDevilon1P[16] = {0.003f, 0.002f, 0.002f, 0.002f, 0.001f, 0.001f, 0.001f, 0.001f,
                              0.001f, 0.001f, 0.001f, 0.001f, 0.0f,   0.0f,   0.0f,   0.0f};

const KfVectorNNGL kMillPos[3] = {KfVectorPoint(71.2f, 14.0f, -236.0f), KfVectorPoint(-145.0f, -12.0f, -316.0f),
                                  KfVectorPoint(-31.0f, -35.0f, -419.0f)};
const float kMillScale[3] = {1.0f, 0.7f, 0.565f};

// Splash players: scene index and anim banks A, B; [two players][player].
struct SplashRow {
    int sceneA, bankA, sceneB, bankB;
};
const SplashRow kSplash2P[2] = {{0, 8, 0, 9}, {1, 5, 1, 6}};
const SplashRow kSplash1P[2] = {{0, 3, 0, 4}, {2, 3, 1, 1}};
const int kSceneItem[3] = {4, 7, 4};

uint64_t defaultClock() { return CConfigMgr::NowMilli(); }
uint64_t (*g_clock)() = defaultClock;

}  // namespace

void PedalGame08_SetClock(uint64_t (*now)()) { g_clock = now ? now : defaultClock; }

uint64_t PedalGame08_Now() { return g_clock(); }

// ---------------------------------------------------------------------------
// The game.

CPedalGame08::CPedalGame08(MlTask* parent, int gameNo, signed char playerMode, signed char level)
    : CPedalGameFrame(parent, gameNo, playerMode, level, 0), windmillModel{}, windmillNodes(nullptr), backdrop{},
      backdropMotion(nullptr), crops(nullptr), scenes{}, active{false, false}, bossPhase(0), setupPending(false),
      successBegun(false), failedBegun(false), joltPending(false), failStart(0), now(0), lastWave(0),
      waveInterval(1.5f), minFreeBats(2), gaugeHurt(0), gaugeStar(0), gaugeDevilon(0), gaugeBat(0), shot{},
      hit{}, splashDone{true, true}, followState(1), followTimer(0), posTimer(0), targetTimer(0),
      fxWord(0), waveIndex(0), backdropV(0)
{
    g_hitMaxCunt = 0;
    g_rot.Set(0, 0, 0);
    for (Windmill& m : mill) {
        m.rot.Set(0, 0, 0);
        m.rot.reserved = 0;
        m.spin = 0;
        m.pos.Init();
        m.scale.Init();
        m.hits = 0;
        m.visible = m.falling = false;
        m.fallCount = 0;
    }
    camPos.Init();
    camTarget.Init();
    camUp.Init();
    posStep.Init();
    targetStep.Init();
    stageOffset = KfVectorPoint(0, 0, 0);
    for (KfVectorNNGL& g : batGrid)
        g.Init();
}

CPedalGame08::~CPedalGame08()
{
    Clear();
    // Clear gives the ids of the remaining bats back to the pool, so the pool is emptied after it;
    // the other way round those ids would stay in the global list.
    g_batAcrIDList.clear();
    joltPending = false;
    failStart = 0;
    bats.clear();
    devilon = nullptr;
    star = nullptr;
    camera = nullptr;
}

void CPedalGame08::ChangePhaseInit() {}

void CPedalGame08::CheckPlayerFlag()
{
    active[0] = playerMode == 0 || playerMode == 2;
    active[1] = playerMode == 1 || playerMode == 2;
}

void CPedalGame08::Init()
{
    // A bat that outlived this refill would put its id into the pool a second time when ClearBats
    // gives it back, and two bats could then share one effect.
    g_batAcrIDList.clear();
    for (int id = P08FX_BAT_FIRST; id <= P08FX_BAT_LAST; id++)
        g_batAcrIDList.push_back(id);
    bossPhase = 0;
    shot[0] = shot[1] = hit[0] = hit[1] = false;
    joltPending = false;
    failStart = 0;
    posTimer = targetTimer = 0;
    backdropV = 0;
    InitCombo();
    // The gauge tables have 16 entries, so a level outside 0 to 15 falls back to entry 0 instead
    // of reading past them.
    const int lv = level < 0 || level > 15 ? 0 : level;
    waveInterval = 1.5f;
    g_hitMaxCunt = 20;
    splashDone[0] = splashDone[1] = true;
    successBegun = failedBegun = false;
    const bool two = playerMode == 2;
    minFreeBats = two ? 4 : 2;
    gaugeHurt = two ? kHurt2P[lv] : kHurt1P[lv];
    gaugeStar = two ? kStar2P[lv] : kStar1P[lv];
    gaugeDevilon = two ? kDevilon2P[lv] : kDevilon1P[lv];
    gaugeBat = 0.0f;
    fxWord = 17013;
    stageOffset = KfVectorPoint(0, 0, 0);
    for (int w = 0; w < 3; w++) {
        Windmill& m = mill[w];
        m.pos = kMillPos[w] + stageOffset;
        m.pos.w = 1.0f;
        m.scale = KfVectorPoint(kMillScale[w], kMillScale[w], kMillScale[w]);
        m.rot.Set(0, 0, 0);
        m.spin = 0;
        m.hits = 0;
        m.visible = true;
        m.falling = false;
        m.fallCount = 0;
    }
    // Five by five points, 20 units apart, from -40 to 40 in x and z. Index 7 is i 1, j 2 and lies
    // at (0, 0, -20).
    for (int i = 0; i < 5; i++)
        for (int j = 0; j < 5; j++)
            batGrid[5 * i + j] = KfVectorPoint(40.0f * (0.5f * j - 1.0f), 0.0f, 40.0f * (0.5f * i - 1.0f));
    g_rot.Set(0, 0, 0);
    waveIndex = 0;
    followState = 1;
    followTimer = 0;
}

bool CPedalGame08::PhaseMain()
{
    now = PedalGame08_Now();
    switch (phase) {
    case MG_INIT: {
        // Bats left from an interrupted play go first, so that Init's id
        // list is the whole pool.
        ClearBats();
        Init();
        setupPending = true;
        SetLight();
        CheckPlayerFlag();
        camera = ObjectFactory::GetObject<CCameraCtrl>();
        if (camera) {
            camera->mode = 0;
            camera->motion = nullptr;
            camera->fovy = 8191;
            camera->InitShake();
        }
        SetView(0, 20, 304, 0, 20, -100);
        if (HyCamera* cam = CameraCtrl_GetLayerCamera())
            cam->SetNNFovy(10012);
        for (int w = 0; w < 3; w++) {
            PedalDestroyObject(windmillModel[w]);
            windmillModel[w] = PedalDuplicateObject3D(PEDALGAME08_BANK, 9);
        }
        windmillNodes = PedalGetObject3D(PEDALGAME08_BANK, 10);
        const int backdropObjects[4] = {16, 17, 8, 15};
        for (int i = 0; i < 4; i++)
            backdrop[i] = PedalGetObject3D(PEDALGAME08_BANK, backdropObjects[i]);
        backdropMotion = DataMgr_GetMotion(PEDALGAME08_BANK, 77);
        if (backdrop[3] && backdropMotion) {
            backdrop[3]->SetMotion(backdropMotion);
            backdrop[3]->SetFrameMotion(1.0f);
        }
        delete crops;
        crops = CsNewCrops(PEDALGAME08_UI_BANK, 20, 25);
        for (int s = 0; s < 3; s++) {
            delete scenes[s];
            scenes[s] = CsNewScene(PEDALGAME08_UI_BANK, kSceneItem[s]);
        }
        const SplashRow* rows = playerMode == 2 ? kSplash2P : kSplash1P;
        for (int p = 0; p < 2; p++) {
            CsSetup(&splash[2 * p], crops, scenes[rows[p].sceneA], rows[p].bankA, 0);
            CsSetup(&splash[2 * p + 1], crops, scenes[rows[p].sceneB], rows[p].bankB, 0);
        }
        star = ObjectFactory::GetObject<CStar>();
        devilon = ObjectFactory::GetObject<CDevilon>();
        if (devilon)
            devilon->LinkToStar(star);
        if (star)
            star->Init();
        gaugeSteps = 100;
        break;
    }
    case MG_RETRYBONUS:
    case MG_READY:
        // setupPending makes this run once per MG_INIT, in whichever of the two phases comes
        // first. After MG_RETRYBONUS the flag is used up, so MG_READY then plays no ready sound.
        if (setupPending) {
            setupPending = false;
            init_target_value(100);
            if (phase == MG_READY)
                PedalSeStart(-1, P08SE_READY);
        }
        if (star) {
            // Put back to 500 before each update, so the star does not get further along its path
            // however long the wait lasts.
            star->pathFrame = 500.0f;
            star->Main();
            star->Update();
        }
        if (devilon)
            devilon->Main();
        PlayWindmill();
        CheckPlayerFlag();
        // Waiting time must not count towards the bat wave interval, so the wave clock is kept at
        // the present until play starts.
        lastWave = now;
        break;
    case MG_LOOP:
        PlayFrame();
        break;
    case MG_SUCCESS:
        SuccessShow();
        break;
    case MG_FAILED:
        FailedShow();
        break;
    case MG_RESULT:
    case MG_CLOSE:
        ClearBats();
        break;
    case MG_CLEAR:
        Clear();
        break;
    default:
        break;
    }
    return true;
}

// The order matters. Shots are tested before the star moves in this frame. The star is updated
// before the devilons that ride on it and the camera that follows it. UpPhase comes after the
// camera, because entering phase 2 takes the view just set as the start of a camera move.
void CPedalGame08::PlayFrame()
{
    if (bossPhase == 2)
        g_rot.Set(14560, 0, 0);
    else
        g_rot.Set(0, 0, 0);
    shot[0] = shot[1] = hit[0] = hit[1] = false;
    if (active[0])
        Shoot(0);
    if (active[1])
        Shoot(1);
    for (int p = 0; p < 2; p++)
        if (shot[p] && hit[p])
            Combo(static_cast<signed char>(p));
    PassBats();
    PlaySplashes();
    if (star)
        star->Main();
    if (bossPhase == 2) {
        // In the last phase the star waits at the end of its path while a bat is still flying.
        // Setting the flag here lets Update see this frame's answer.
        if (star)
            star->hold = star->pathEnded && HaveBatFly();
        ScrollBackdrop();
    }
    if (star)
        star->Update();
    if (devilon)
        devilon->Main();
    PlayWindmill();
    SpinDown();
    SetLight();
    ChangeCameraTarget();
    UpPhase();
    CreatBatHitCamera();
    BreakWindmills();
}

// With two players the gauges are added, 0.1 and 0.12 giving 0.22, which is why UpPhase uses
// higher thresholds then. With no active player the second gauge is returned.
float CPedalGame08::Measure() const
{
    if (active[0] && active[1])
        return gauge[0] + gauge[1];
    return active[0] ? gauge[0] : gauge[1];
}

// Raises the boss phase by at most one step a call. Phase 1 waits for the star: on its path it is
// first sent rising, and the phase changes on a later call that finds it coming down. A single
// player at 0.4 in phase 0 is past both thresholds, yet phase 1 still comes first and phase 2 on
// the next call.
void CPedalGame08::UpPhase()
{
    const bool two = active[0] && active[1];
    const float t1 = two ? 0.2f : 0.1f;
    const float t2 = two ? 0.85f : 0.375f;
    const float g = Measure();
    if (bossPhase == 0 && g >= t1 && star) {
        if (star->screenState == STAR_ON_PATH) {
            star->screenState = STAR_RISING;
            PedalSeStart(-1, P08SE_STAR_LEAVES);
            star->SetMotionFaceOn();
        } else if (star->screenState == STAR_COMING_DOWN) {
            bossPhase = 1;
            PedalSeStart(-1, P08SE_PHASE1_A);
            ChangePhase();
            star->SetPhase(1);
            PedalSeStart(-1, P08SE_PHASE1_B);
        }
    } else if (bossPhase == 1 && g >= t2) {
        bossPhase = 2;
        CalculetaCameraMoveSpeed();
        ChangePhase();
        if (star)
            star->SetPhase(2);
        lastWave = now;
        PedalSeStart(-1, P08SE_PHASE2);
    }
}

void CPedalGame08::SuccessShow()
{
    if (star)
        star->position = KfVectorPoint(0, 50, -250);
    SetView(0, 70, -50, 0, 60, -250);
    ClearBats();
    if (successBegun)
        return;
    successBegun = true;
    PedalSeStart(-1, P08SE_SUCCESS);
    splashDone[0] = splashDone[1] = true;
    if (star) {
        star->state = STAR_ENDED;
        star->CloseAcr();
    }
    PedalStartEffect(P08FX_STAR_SPARK, PEDALGAME08_BANK, 16, 33, 5, 0, 50, -200);
}

void CPedalGame08::FailedShow()
{
    SetView(0, 70, -50, 0, 50, -250);
    ClearBats();
    splashDone[0] = splashDone[1] = true;
    if (!failedBegun) {
        failedBegun = true;
        PedalSeStart(-1, P08SE_FAILED);
        if (star) {
            star->state = STAR_ENDED;
            star->CloseAcr();
        }
        PedalStartEffect(P08FX_STAR_SPARK, PEDALGAME08_BANK, 3, 20, 5, 0, 50, -200);
        joltPending = true;
        failStart = now;
        return;
    }
    // The jolt comes once, 2300 ms after the first failure frame: with failStart at 10000 it fires
    // on the first frame whose time is 12300 or later.
    if (joltPending && now >= failStart + 2300) {
        joltPending = false;
        Jolt(30.0f);
    }
}

// MG_CLEAR and the destructor both call this, so it must bear being run twice: crops and scenes
// are set to null after deletion, and the star is tested before use. The layer camera's field of
// view goes back to 8191, undoing the 10012 of MG_INIT.
void CPedalGame08::Clear()
{
    if (HyCamera* cam = CameraCtrl_GetLayerCamera())
        cam->SetNNFovy(8191);
    for (HyObject3D*& m : windmillModel)
        PedalDestroyObject(m);
    delete crops;
    crops = nullptr;
    for (CellSprite::CScene*& s : scenes) {
        delete s;
        s = nullptr;
    }
    // The splash players forget what was freed until the next set-up.
    for (CCsPlayer& s : splash) {
        s.scene = nullptr;
        s.texCrops = nullptr;
    }
    for (int id = P08FX_FIRST; id <= P08FX_CLEAR_LAST; id++)
        PedalKillEffect(id);
    if (star)
        star->Clear();
    ClearBats();
    camera = nullptr;
    devilon = nullptr;
    star = nullptr;
}

// The list holds owning plain pointers, so the bats are deleted before it is emptied. A bat's
// effect is stopped before its id returns to the pool, so the next bat given that id does not meet
// a running effect.
void CPedalGame08::ClearBats()
{
    for (CBat* bat : bats) {
        if (PedalEffectAlive(bat->fxId))
            PedalKillEffect(bat->fxId);
        g_batAcrIDList.push_back(bat->fxId);
        bat->FreeSprite();
        delete bat;
    }
    bats.clear();
}

// ---------------------------------------------------------------------------
// Camera, light and backdrop.

void CPedalGame08::WriteCamera()
{
    // Writes the rest view but leaves mode, counter and pushSpeed alone, so calling SetView on
    // each frame does not reset a running jolt.
    if (!camera)
        return;
    camera->restPos = camPos;
    camera->target = camTarget;
    camera->up = camUp;
}

void CPedalGame08::SetView(float px, float py, float pz, float tx, float ty, float tz)
{
    camPos = KfVectorPoint(px, py, pz);
    camTarget = KfVectorPoint(tx, ty, tz);
    camUp = KfVectorPoint(0, 1, 0);
    camUp.w = 0.0f;
    WriteCamera();
}

void CPedalGame08::Jolt(float speed)
{
    if (!camera)
        return;
    camera->InitShake();
    camera->mode = 1;
    camera->counter = 0;
    camera->pushSpeed = speed;
}

// Rows 4 to 9 step through followState: 1 closes in on the star, 2 stays with it while it comes
// down, 3 returns to the home view and 0 leaves the camera still. Init sets the state to 1, so the
// approach happens once per play. Rows 10 to 15 play out the move prepared by
// CalculetaCameraMoveSpeed; other rows leave the view as it is.
void CPedalGame08::ChangeCameraTarget()
{
    if (!star)
        return;
    const float s = FrameRateMgr_GetScale();
    const int row = star->routeRow;
    if (row >= 4 && row <= 9) {
        KfVectorNNGL h;
        if (!star->BodyNode(42, &h))
            h = star->position;
        const KfVectorNNGL near100 = h + KfVectorPoint(0, 0, 100);
        switch (followState) {
        case 1:
            followTimer += s;
            if (followTimer < 10.0f) {
                camTarget = h;
                // The share applies to the gap that is left, not to the first one. At scale 1 with
                // the star still, the gap shrinks to 0.9, 0.72, then 0.504 of its start, so the
                // final jump to near100 is tiny.
                camPos = camPos + (near100 - camPos) * (followTimer / 10.0f);
                star->screenState = STAR_STANDING;
            } else {
                camTarget = h;
                camPos = near100;
                followState = 2;
                star->screenState = STAR_COMING_DOWN;
            }
            break;
        case 2:
            if (star->screenState == STAR_COMING_DOWN) {
                camTarget = h;
                camPos = h + KfVectorPoint(0, 0, 70);
            } else {
                followState = 3;
                followTimer = 0;
            }
            break;
        case 3: {
            followTimer += s;
            const KfVectorNNGL home = KfVectorPoint(0, 20, 100);
            if (followTimer < 10.0f) {
                camPos = camPos + (home - camPos) * (followTimer / 10.0f);
                camTarget.z = camPos.z - 200.0f;
            } else {
                camPos = home;
                camTarget = KfVectorPoint(0, 20, -100);
                followState = 0;
            }
            break;
        }
        default:
            break;
        }
        camPos.w = camTarget.w = 1.0f;
        WriteCamera();
    } else if (row >= 10 && row <= 15) {
        posTimer = posTimer > 0.0f ? (posTimer - s > 0.0f ? posTimer - s : 0.0f) : posTimer;
        targetTimer = targetTimer > 0.0f ? (targetTimer - s > 0.0f ? targetTimer - s : 0.0f) : targetTimer;
        // The steps point from the fixed view back to the old one, so a timer of 120 gives the old
        // view, 60 the halfway point and 0 the fixed view.
        camTarget = _target + targetStep * targetTimer;
        camPos = _positon + posStep * posTimer;
        camPos.w = camTarget.w = 1.0f;
        WriteCamera();
    } else {
        followTimer = 0;
    }
}

// The timers start at the same 120 the distances are divided by; changing one without the other
// would make the camera jump when the move begins.
void CPedalGame08::CalculetaCameraMoveSpeed()
{
    posTimer = targetTimer = 120.0f;
    posStep = (camPos - _positon) / 120.0f;
    targetStep = (camTarget - _target) / 120.0f;
    posStep.w = targetStep.w = 0.0f;
}

void CPedalGame08::SetLight()
{
    PedalSetParallelLight(0, 0, 1.0f, 0.352f, 0.0f, 1, 1, -1);
    PedalSetParallelLight(0, 1, 1.0f, 1.0f, 1.0f, -1, -1, 1);
}

void CPedalGame08::ScrollBackdrop()
{
    if (backdrop[1])
        backdrop[1]->SetUvOffset(1.0f, backdropV);
    // The offset runs downwards, 0.005 a frame at scale 1, so a round takes about 200 frames: 0
    // goes to -0.005 and wraps to 0.995.
    backdropV -= 0.005f * FrameRateMgr_GetScale();
    if (backdropV < 0.0f)
        backdropV += 1.0f;
    // A tiny negative value plus 1 can round to exactly 1.0 in float; this puts it back to 0,
    // keeping the offset below 1.
    if (backdropV >= 1.0f)
        backdropV = 0.0f;
}

// ---------------------------------------------------------------------------
// Registration.

namespace {

CMiniGame* newPedalGame08(MlTask* parent, int gameNo, signed char playerMode, signed char level)
{
    return new CPedalGame08(parent, gameNo, playerMode, level);
}

}  // namespace

// newPedalGame08 is reached through this hook alone, so it has to be installed before game 20 is
// started.
void PedalGame08_InstallHooks() { MiniGame_SetFactory(PEDALGAME08_GAME_NO, newPedalGame08); }
