// Mini game 16: construction, the phase work, the play frame, the scrolling
// course and the legs.
#include "game/pedalgames/carrace04/pedal_game04.h"
#include "game/pedalgames/carrace04/pedal_game04_local.h"

#include <cmath>

#include "game/app/frame_rate_mgr.h"
#include "game/hud/game_ui.h"
#include "game/players/camera/camera_ctrl.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_math.h"

namespace {

using p04::Scale;

KfVectorNNGL vec(float x, float y, float z)
{
    return KfVectorPoint(x, y, z);
}



// The offsets are added along the world axes, so two effects can share one car position and sit
// apart, such as the twin exhausts at z - 0.1 and z + 0.1.
int start(int id, int effect, int resource, const KfVectorNNGL& at, float dx = 0, float dy = 0, float dz = 0)
{
    return PedalStartEffect(id, PEDALGAME04_BANK, effect, resource, 5, at.x + dx, at.y + dy, at.z + dz);
}

// Skips ids with no live effect, so callers can sweep a whole id range whoever is playing, and
// _endFrame can repeat the call every frame.
void killIfAlive(int id)
{
    if (PedalEffectAlive(id))
        PedalKillEffect(id);
}

}  // namespace

// Every entry is the float nearest to 1/n.
const float CPedalGame04::m_ndiff[16] = {
    1.0f / 70,  1.0f / 80,  1.0f / 80,  1.0f / 80,  1.0f / 90,  1.0f / 90,  1.0f / 90,  1.0f / 100,
    1.0f / 110, 1.0f / 120, 1.0f / 130, 1.0f / 140, 1.0f / 150, 1.0f / 160, 1.0f / 170, 1.0f / 172,
};
// Every step is larger than the one for the same level in m_ndiff: level 0 gives 1/60 here against
// 1/70 there.
const float CPedalGame04::m_ndiff_2P[16] = {
    1.0f / 60,  1.0f / 70,  1.0f / 70,  1.0f / 70,  1.0f / 80,  1.0f / 80,  1.0f / 80,  1.0f / 90,
    1.0f / 100, 1.0f / 110, 1.0f / 110, 1.0f / 120, 1.0f / 130, 1.0f / 140, 1.0f / 150, 1.0f / 160,
};

// The flags set to 1 mark one-time work still to be done. Init sets them again for each start,
// since the same object can be started more than once.
CPedalGame04::CPedalGame04(MlTask* parent, int gameNo, signed char playerMode, signed char level)
    : CPedalGameFrame(parent, gameNo, playerMode, level, PEDALGAME04_SE_SLOTS), carSecond{}, comSecond(nullptr),
      enemySecond(nullptr), road1b(nullptr), comFigure{}, road1(nullptr), road2(nullptr), road3(nullptr),
      roadWin(nullptr), heartModel(nullptr), driver{}, backdrop(nullptr), heartGlow(nullptr), comDrive(nullptr),
      carDrive{}, carPress{}, carCrash{}, driverPress{}, driverCrash{}, driverDrive{}, driverReady{},
      figureMotion(nullptr), hearts(nullptr), skulls(nullptr), cars(nullptr), enemy{}, comCar(nullptr),
      readySetup(1), firstPlayFrame(1), successScene(1), failureScene(1), leg2Flag(1), leg3Flag(1),
      courseSpeed(0.0f), roadCounter(2), heartSpeedY{}, savedNear(0.0f), savedFar(0.0f), leg2Time(0), leg3Time(0),
      enemyStep{}, endTime(0.0f), comPattern(0), enemyPattern(0), playTime(0.0f), cameraSave(1), enemyWarning{},
      skullInUse{}, boostTimer(0.0f), screenEffect1(1), screenEffect2(1), warningScene(nullptr),
      warningCrops(nullptr)
{
    roadPos[0] = vec(0.0f, 0.0f, 0.0f);
    roadPos[1] = vec(PEDALGAME04_ROAD_LENGTH, 0.0f, 0.0f);
    for (KfRotationNNGL& r : roadRot) {
        r.Set(0, 0x4000, 0);
        r.reserved = 0;
    }
    cameraUp = vec(0.0f, 0.0f, -1.0f);
    cameraEye = vec(0.0f, 10.3f, 6.9f);
    cameraTarget = vec(0.0f, 3.4f, 1.1f);
}

CPedalGame04::~CPedalGame04()
{
    // Slot 5 (the engine) first, then 1 to 4 and 6 to 9.
    static const int kOrder[PEDALGAME04_SE_SLOTS] = {5, 1, 2, 3, 4, 6, 7, 8, 9};
    // The kOrder numbers count from 1, hence n - 1 for the array index. Each entry is set to -1
    // and the count to 0 before ReleaseExtraSlots runs, so no released slot stays on record.
    if (extraSlotNum == PEDALGAME04_SE_SLOTS) {
        for (int n : kOrder) {
            PedalReleaseSeSlot(extraSlot[n - 1]);
            extraSlot[n - 1] = -1;
        }
        extraSlotNum = 0;
    }
    ReleaseExtraSlots();
    PedalRestoreFrameRate();
    Clear();
}

// A level outside 0 to 15 falls back to entry 0 rather than reading past the table. At level 7 the
// step is 1/90 in mode 2 and 1/100 in the other modes.
float CPedalGame04::Rate() const
{
    const int lv = level < 0 || level > 15 ? 0 : level;
    return playerMode == 2 ? m_ndiff_2P[lv] : m_ndiff[lv];
}

// Mode 0 is player 0 alone, mode 1 is player 1 alone and mode 2 is both. Any p other than 0 is
// treated as player 1.
bool CPedalGame04::PlayerIn(int p) const
{
    return p == 0 ? (playerMode == 0 || playerMode == 2) : (playerMode == 1 || playerMode == 2);
}

// Both end hooks are empty because the end work is done frame by frame in _endFrame.
void CPedalGame04::SuccessInit() {}

void CPedalGame04::FailedInit() {}

void CPedalGame04::Init()
{
    PedalRequest30Fps();
    comPattern = static_cast<int>(KfRandomI(3));
    enemyPattern = static_cast<int>(KfRandomI(3));

    leg2Time = leg3Time = 0;
    endTime = 0.0f;
    playTime = 0.0f;
    for (int i = 0; i < PEDALGAME04_ENEMY_NUM; i++)
        enemyStep[i] = enemyWarning[i] = 0;
    for (int32_t& s : skullInUse)
        s = 0;
    boostTimer = 0.0f;
    // A heart array left by an earlier start is dropped here; the first
    // play frame makes the hearts anew.
    delete[] hearts;
    // The pointer must be cleared because nothing replaces the array here, unlike the skulls and
    // cars, which are allocated again further down.
    hearts = nullptr;
    readySetup = firstPlayFrame = successScene = failureScene = leg2Flag = leg3Flag = 1;
    cameraSave = 1;
    screenEffect1 = screenEffect2 = 1;

    // Must come before the enemy cars are placed: CourseX reads cameraEye.x, and their positions
    // are offsets from it.
    cameraEye = vec(0.0f, 12.1f, 3.5f);
    cameraTarget = vec(0.0f, -5.3f, -3.1f);
    cameraUp = vec(0.0f, 0.0f, -1.0f);
    roadPos[0] = vec(0.0f, 0.0f, 0.0f);
    roadPos[1] = vec(PEDALGAME04_ROAD_LENGTH, 0.0f, 0.0f);
    for (KfRotationNNGL& r : roadRot) {
        r.Set(0, 0x4000, 0);
        r.reserved = 0;
    }
    // The number of the next road section to lay. Sections 0 and 1 were placed just above, so the
    // next is 2.
    roadCounter = 2;
    courseSpeed = 0.0f;

    delete[] skulls;
    skulls = new SKULLSTATE[PEDALGAME04_SKULL_NUM];
    for (int i = 0; i < PEDALGAME04_SKULL_NUM; i++)
        skulls[i].position = vec(-50.0f, 2.0f, 0.0f);

    cameraCtrl = new CCameraCtrl();

    // Cars of an earlier start (a join restarts without the destructor).
    for (CCarBase*& e : enemy) {
        delete e;
        e = nullptr;
    }
    // On a first start these pointers are null from the constructor, and deleting null does
    // nothing.
    delete[] cars;
    delete comCar;
    const float x = CourseX();
    static const float kEnemy[PEDALGAME04_ENEMY_NUM][3] = {
        {-6.0f, 1.6f, -1.8f}, {-5.5f, 1.65f, 2.1f}, {6.0f, 1.6f, -1.8f}, {5.5f, 1.65f, 2.1f}};
    for (int i = 0; i < PEDALGAME04_ENEMY_NUM; i++) {
        enemy[i] = new CCarBase();
        enemy[i]->position = vec(x + kEnemy[i][0], kEnemy[i][1], kEnemy[i][2]);
    }
    cars = new CPlayerCar[2];
    cars[0].position = vec(-4.0f, 1.6f, -0.8f);
    cars[0].scale = vec(0.06f, 0.06f, 0.06f);
    cars[1].position = vec(-4.0f, 1.65f, 0.8f);
    for (int p = 0; p < 2; p++) {
        cars[p].speed = vec(0.0f, 0.0f, 0.0f);
        cars[p].state = 0;
        cars[p].boost = 0;
        cars[p].present = PlayerIn(p) ? 1 : 0;
    }
    comCar = new CComCar();
    comCar->position = vec(-9.0f, 1.95f, 0.0f);
    comCar->scale = vec(0.03f, 0.03f, 0.03f);
    comCar->speed = vec(0.0f, 0.0f, 0.0f);
    comCar->visible = 0;
    comCar->speedMode = 0;
}

bool CPedalGame04::PhaseMain()
{
    const float s = Scale();
    switch (phase) {
    case MG_INIT:
        Init();
        Load();
        gaugeSteps = PedalTargetCount(Rate());
        break;
    case MG_RETRYBONUS:
    case MG_READY:
        // _setUpPlay clears the flag itself, so the set-up runs once per Init even if both of
        // these phases occur.
        if (readySetup)
            _setUpPlay();
        ReadyShow();
        for (HyObject3D* d : driver)
            p04::AdvanceWrap(d, s);
        break;
    case MG_LOOP:
        if (firstPlayFrame)
            _firstPlayFrame();
        playTime += s;
        // playTime grows by the frame scale and may step over the mark, so the test is >= with a
        // flag to stop repeats. With a scale of 2 it goes from 584 to 586, and the effect starts
        // on play frame 293.
        if (playTime >= 585.0f && screenEffect1) {
            PedalStartEffectPre(P04FX_SCREEN1, PEDALGAME04_BANK, 0, 11, 0.0f, 0.0f, 0.0f);
            screenEffect1 = 0;
        }
        if (playTime >= 1785.0f && screenEffect2) {
            PedalStartEffectPre(P04FX_SCREEN2, PEDALGAME04_BANK, 0, 11, 0.0f, 0.0f, 0.0f);
            screenEffect2 = 0;
        }
        warning.NextFrameSkip(1.0f);
        warning.CalcScene(false);
        // The order matters: Update moves the cars and hearts before isGetHeart looks at them, and
        // Pedal04ChangePhase runs before subPhase is read, so a change made there already counts
        // for the leg timers below.
        Update();
        isGetHeart();
        Pedal04ChangePhase();
        if (subPhase == 2) {
            leg2Time = PedalAdvance(leg2Time, s);
        } else if (subPhase == 4) {
            leg3Time = PedalAdvance(leg3Time, s);
            // Taken lane by lane: cars 0 and 2 are placed at z = -1.8, cars 1 and 3 at z = 2.1.
            for (int i : {0, 2, 1, 3})
                EnyCarMove(i);
        }
        if (comCar)
            p04::AdvanceWrap(comCar->model, 10.0f * s);
        break;
    case MG_SUCCESS:
    case MG_RESULT:
        _endFrame(false);
        break;
    case MG_FAILED:
        _endFrame(true);
        break;
    case MG_CLOSE:
        // The range runs from 29002 to 29006, so it also takes in the computer car's two exhausts,
        // 29003 and 29004.
        for (int id = P04FX_EXHAUST_P1; id <= P04FX_EXHAUST_P2 + 1; id++)
            killIfAlive(id);
        break;
    case MG_CLEAR:
        Clear();
        break;
    default:
        break;
    }
    return true;
}

// The one-time set-up of the ready phase: lights, target counters, the
// standing effects, the drivers' ready motions and the ready sound.
void CPedalGame04::_setUpPlay()
{
    PedalSetParallelLight(0, 0, 1.0f, 1.0f, 0.9f, -5.0f, 10.0f, -8.2f);
    PedalSetParallelLight(0, 1, 0.48f, 0.56f, 0.8f, 5.0f, 3.4f, -9.3f);
    init_target_value(PedalTargetCountD(Rate()));
    const KfVectorNNGL small = vec(0.2f, 0.2f, 0.2f);
    if (cars) {
        if (PlayerIn(0)) {
            start(P04FX_GROUND_P1, 4, 15, cars[0].position);
            PedalSetEffectScl(P04FX_GROUND_P1, small);
        }
        if (PlayerIn(1)) {
            start(P04FX_GROUND_P2, 4, 15, cars[1].position);
            PedalSetEffectScl(P04FX_GROUND_P2, small);
        }
    }
    for (int i = 0; skulls && i < PEDALGAME04_SKULL_NUM; i++) {
        start(P04FX_SKULL + i, 10, 21, skulls[i].position);
        PedalSetEffectScl(P04FX_SKULL + i, small);
    }
    start(P04FX_COURSE, 8, 19, vec(0.0f, 0.0f, 0.0f));
    p04::Play(driver[0], driverReady[0], 0.0f);
    p04::Play(driver[1], driverReady[1], 0.0f);
    PedalSeStart(-1, P04SE_READY);
    readySetup = 0;
}

// Runs once per start, ahead of the first Update. Load must have filled the models and motions by
// then.
void CPedalGame04::_firstPlayFrame()
{
    if (comCar) {
        start(P04FX_GROUND_COM, 4, 15, comCar->position);
        PedalSetEffectScl(P04FX_GROUND_COM, vec(0.4f, 0.4f, 0.4f));
    }
    p04::Play(driver[0], driverDrive[0], 0.0f);
    p04::Play(driver[1], driverDrive[1], 0.0f);
    // Done before the exhausts are started below, because they take their place from this
    // position.
    if (comCar)
        comCar->position.x = CourseX();
    for (int p = 0; cars && p < 2; p++) {
        if (!cars[p].present)
            continue;
        // Update skips a car in state 0, so this is what sets a present car going. An absent car
        // keeps state 0.
        cars[p].state = 1;
        p04::Play(cars[p].model, carDrive[p], 2.0f);
    }
    InitHeart(PEDALGAME04_HEART_NUM);
    if (comCar)
        p04::Play(comCar->model, comDrive, 2.0f);
    PedalSeStart(SeSlot(5), P04SE_ENGINE);
    if (cars && PlayerIn(0))
        start(P04FX_EXHAUST_P1, 3, 14, cars[0].position, 0.7f, 0.0f, 0.0f);
    if (cars && PlayerIn(1)) {
        start(P04FX_EXHAUST_P2, 3, 14, cars[1].position, 1.05f, 0.0f, -0.1f);
        start(P04FX_EXHAUST_P2 + 1, 3, 14, cars[1].position, 1.05f, 0.0f, 0.1f);
    }
    if (comCar) {
        start(P04FX_EXHAUST_COM, 3, 14, comCar->position, 3.6f, 0.0f, -0.1f);
        start(P04FX_EXHAUST_COM + 1, 3, 14, comCar->position, 3.6f, 0.0f, 0.1f);
    }
    firstPlayFrame = 0;
}

// Phases 9 to 11: the standing effects and sounds end, the end time runs
// and its sounds play as it passes 20 (and 220 and 260 after a failure).
void CPedalGame04::_endFrame(bool failedPlay)
{
    killIfAlive(P04FX_COURSE);
    for (int i = 0; i < PEDALGAME04_SKULL_NUM; i++)
        killIfAlive(P04FX_SKULL + i);
    PedalKillEffect(P04FX_GROUND_P1);
    PedalKillEffect(P04FX_GROUND_P2);
    PedalKillEffect(P04FX_GROUND_COM);
    // Repeated on every end frame. The end sounds below are started with -1 instead of one of
    // these slots, so these stops are not aimed at them.
    for (int n : {5, 1, 2, 3, 4, 6, 7, 8, 9})
        PedalSeStop(SeSlot(n));
    const float s = Scale();
    endTime += s;
    // Looks one step ahead of the time already advanced, so each mark is hit on exactly one frame.
    // With s = 2, the mark 20 passes when endTime is 18 (18 < 20 <= 20) and no longer at 20. A
    // mark no greater than the first step would be missed.
    auto passes = [&](float at) { return endTime < at && at <= endTime + s; };
    if (passes(20.0f))
        PedalSeStart(-1, P04SE_END);
    if (failedPlay && (passes(220.0f) || passes(260.0f)))
        PedalSeStart(-1, P04SE_FAILED);
    if (endWorkDone == 0)
        endWorkDone = 1;
}

void CPedalGame04::Update()
{
    const float s = Scale();
    // Goes first so that everything after it in the frame, such as the computer car's CarUpdate,
    // works from the new camera position.
    Cam_Move();
    if (cars && cars[0].present && cars[0].state != 0)
        PlayerCarStep(0);
    for (HyObject3D* d : driver)
        p04::AdvanceWrap(d, s);
    if (cars && cars[1].present && cars[1].state != 0)
        PlayerCarStep(1);
    for (HyObject3D* d : driver)
        p04::AdvanceWrap(d, s);
    if (comCar) {
        // The orders come first, then the control, and CarUpdate last, because it applies the
        // speed and then limits x around the camera.
        ComOrders();
        Car_Com_Control();
        comCar->CarUpdate(cameraEye);
    }
    HeartControl();
    for (HyObject3D* f : comFigure)
        p04::AdvanceWrap(f, s);
    if (subPhase == 2 || subPhase == 4) {
        SkullLaunch();
        SkullMove();
    }
}

// Two road sections leapfrog to make the endless road. With an even roadCounter, section 0 is the
// rear one and moves once x passes section 1; with an odd one the roles swap. From 0 and 78.8 with
// counter 2, passing 78.8 sends section 0 to 157.6, then passing 157.6 sends section 1 to 236.4.
// Only one section moves per call, so a frame's step must stay below one section length.
void CPedalGame04::Cam_Move()
{
    const float d = courseSpeed * Scale();
    // Eye and target shift by the same amount, which keeps the viewing direction unchanged.
    cameraEye.x += d;
    cameraTarget.x += d;
    const float x = CourseX();
    if (roadCounter % 2 == 0) {
        if (x > roadPos[1].x) {
            roadPos[0].x = static_cast<float>(roadCounter) * PEDALGAME04_ROAD_LENGTH;
            roadCounter++;
        }
    } else if (x > roadPos[0].x) {
        roadPos[1].x = static_cast<float>(roadCounter) * PEDALGAME04_ROAD_LENGTH;
        roadCounter++;
    }
}

// Starts leg 2 when timeLeft drops below 1200 and leg 3 below 600. The flags let each change
// happen once per start; if timeLeft were already under 600 on the first call, both would run in
// order.
void CPedalGame04::Pedal04ChangePhase()
{
    if (timeLeft < 1200.0f && leg2Flag) {
        ChangePhase();
        PedalSetParallelLight(0, 0, 1.0f, 0.5f, 0.0f, -5.0f, 10.0f, -8.2f);
        PedalSetParallelLight(0, 1, 0.48f, 0.56f, 0.8f, 5.0f, 3.4f, -9.3f);
        PedalSeStart(-1, P04SE_LEG);
        leg2Flag = 0;
    }
    if (timeLeft < 600.0f && leg3Flag) {
        ChangePhase();
        // Returns light 0 to the colour of the ready phase after the orange of leg 2. Light 1
        // keeps the same values throughout.
        PedalSetParallelLight(0, 0, 1.0f, 1.0f, 0.9f, -5.0f, 10.0f, -8.2f);
        PedalSetParallelLight(0, 1, 0.48f, 0.56f, 0.8f, 5.0f, 3.4f, -9.3f);
        const float x = CourseX();
        static const float kAt[PEDALGAME04_ENEMY_NUM][3] = {
            {-8.5f, 1.6f, -1.8f}, {-8.5f, 1.65f, 2.1f}, {8.5f, 1.6f, -1.8f}, {8.5f, 1.65f, 2.1f}};
        // The course has moved on since Init placed these cars, so they are set afresh around the
        // current x, 8.5 to either side, before EnyCarMove takes over.
        for (int i = 0; i < PEDALGAME04_ENEMY_NUM; i++)
            if (enemy[i])
                enemy[i]->position = vec(x + kAt[i][0], kAt[i][1], kAt[i][2]);
        PedalSeStart(-1, P04SE_LEG);
        leg3Flag = 0;
        for (int id = P04FX_EXHAUST_P1; id <= P04FX_EXHAUST_P2 + 1; id++)
            killIfAlive(id);
    }
}

namespace {

// A constructor has no address to pass on, so this plain function stands in as the factory.
CMiniGame* newPedalGame04(MlTask* parent, int gameNo, signed char playerMode, signed char level)
{
    return new CPedalGame04(parent, gameNo, playerMode, level);
}

}  // namespace

void PedalGame04_InstallHooks()
{
    MiniGame_SetFactory(PEDALGAME04_GAME_NO, newPedalGame04);
}
