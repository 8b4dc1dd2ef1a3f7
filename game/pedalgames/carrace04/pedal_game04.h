// Mini game 16, the car race: an endless straight road along x, one car per
// player driven by the pedal, a computer car in the middle that sheds hearts
// sideways across the lanes, skulls rolling back in leg 2 and leg 3, and
// four enemy cars closing each player in during leg 3. The game runs at a
// fixed 30 frames per second, so every per-frame amount is scaled by 2.
#pragma once

#include <cstdint>

#include "game/hud/cs_player.h"
#include "game/pedalgames/pedal_frame.h"
#include "game/pedalgames/shared_pointer.h"

class CCameraCtrl;
class HyMotion;
class HyObject3D;

inline constexpr int PEDALGAME04_GAME_NO = 16;
inline constexpr int PEDALGAME04_BANK = 127;
inline constexpr int PEDALGAME04_UI_BANK = 318;
inline constexpr int PEDALGAME04_HEART_NUM = 8;
inline constexpr int PEDALGAME04_SKULL_NUM = 3;
inline constexpr int PEDALGAME04_ENEMY_NUM = 4;
inline constexpr int PEDALGAME04_FIGURE_NUM = 7;
inline constexpr int PEDALGAME04_SE_SLOTS = 9;
inline constexpr float PEDALGAME04_ROAD_LENGTH = 78.8f;

// Effect ids of the game (one block, 29001 to 29036).
enum : int {
    P04FX_COURSE = 29001,
    P04FX_EXHAUST_P1 = 29002,
    P04FX_EXHAUST_COM = 29003,  // and 29004
    P04FX_EXHAUST_P2 = 29005,   // and 29006
    P04FX_GROUND_P1 = 29007,
    P04FX_GROUND_P2 = 29008,
    P04FX_GROUND_COM = 29009,
    P04FX_PRESS = 29010,  // + player
    P04FX_SKULL = 29012,  // + skull
    P04FX_CRASH = 29015,  // + player
    P04FX_SCREEN1 = 29017,
    P04FX_SCREEN2 = 29018,
    P04FX_CATCH_P1 = 29019,  // + heart
    P04FX_CATCH_P2 = 29027,  // + heart
    P04FX_SUCCESS = 29035,
    P04FX_FAILURE = 29036,
    P04FX_FIRST = 29001,
    P04FX_LAST = 29036,
};

// Sounds (package << 16 | cue).
enum : int {
    P04SE_PRESS_P1 = 1076590,
    P04SE_PRESS_P2 = 1076592,
    P04SE_RELEASE_P1 = 1076591,
    P04SE_RELEASE_P2 = 1076593,
    P04SE_ENGINE = 1076584,
    P04SE_WARNING = 1076594,
    P04SE_READY = 1076589,
    P04SE_LEG = 1076585,
    P04SE_CRASH = 1076588,
    P04SE_BACK_IN = 1076587,
    P04SE_END = 1076595,
    P04SE_FAILED = 1076586,
};

// A car: position (x along the road, z the lane), pose and speed along x.
class CCarBase {
public:
    CCarBase();
    // Hands the car's own model copy to the deferred destruction.
    virtual ~CCarBase();

    // x += speed x scale, then kept within [ref - 4, ref + 4.5] on the left
    // side of the road (z <= 0) and [ref - 3.5, ref + 3.6] on the right.
    void CarUpdate(KfVectorNNGL reference);

    KfVectorNNGL position;
    KfRotationNNGL rotation;
    KfVectorNNGL scale;
    KfVectorNNGL second;  // kept for the record; unused
    KfVectorNNGL speed;
    int32_t visible;
    HyObject3D* model;
};

class CPlayerCar : public CCarBase {
public:
    CPlayerCar();

    // 1 when the point lies within 1 of the car in x and 0.2 in z.
    int CarCollsion(KfVectorNNGL point);

    int32_t protection;  // frame units left; no crash, no catch while > 0
    int32_t present;
    int32_t boost;
    int32_t state;  // 0 waiting, 1 drive, 2 crashed, 3 driving back in
};

class CComCar : public CCarBase {
public:
    CComCar();

    int32_t speedMode;  // 0 slow down, 1 hold, 2 speed up
};

struct HEARTSTATE {
    HEARTSTATE();
    KfVectorNNGL position;
    KfRotationNNGL rotation;
    KfVectorNNGL scale;
    int32_t catchable;
};

struct SKULLSTATE {
    SKULLSTATE();
    KfVectorNNGL position;
    KfRotationNNGL rotation;
    KfVectorNNGL scale;
    KfVectorNNGL speed;
};

// Schedules: the computer car's speed orders (time, kind 1 fast / 0 slow),
// the enemy cars' offsets (start, end, from, to) and the skull launches
// (leg, time, code) by player mode.
extern const float (&ComControl)[3][200][2];
extern const int32_t (&EnyPos)[3][4][10][4];
extern const float (&SkullControl_Inst)[3][200][3];

class CPedalGame04 : public CPedalGameFrame {
public:
    CPedalGame04(MlTask* parent, int gameNo, signed char playerMode, signed char level);
    ~CPedalGame04() override;

    bool PhaseMain() override;
    void Draw() override;
    void SuccessInit() override;
    void FailedInit() override;

    void Init();
    void Load();
    void Clear();
    void Update();
    void Cam_Move();
    void Pedal04ChangePhase();

    // Cars.
    void ReadyShow();
    void Car_Control(signed char p);
    void CheckCarCollision(signed char p);
    void Car_Com_Control();
    void EnyCarMove(int car);
    // One player car's step of the play frame by its state.
    void PlayerCarStep(int p);
    // The computer car's speed orders for this frame.
    void ComOrders();

    // Hearts and skulls.
    void InitHeart(int count);
    void HeartControl();
    void isGetHeart();
    void SkullInit(int row);
    void SkullLaunch();
    void SkullMove();

    // The gauge step for the level and mode, and the target count.
    float Rate() const;
    bool PlayerIn(int p) const;
    float CourseX() const { return cameraEye.x; }
    int SeSlot(int n) const { return extraSlot[n - 1]; }  // n = 1..9

    static const float m_ndiff[16];
    static const float m_ndiff_2P[16];

    // Objects of bank 127 (copies, owned).
    HyObject3D* carSecond[2];
    HyObject3D* comSecond;
    HyObject3D* enemySecond;
    HyObject3D* road1b;  // object 3
    HyObject3D* comFigure[PEDALGAME04_FIGURE_NUM];
    HyObject3D* road1;  // object 4
    HyObject3D* road2;  // object 5
    HyObject3D* road3;  // object 6
    HyObject3D* roadWin;  // object 8
    HyObject3D* heartModel;
    HyObject3D* driver[2];  // driver figures 1 and 2
    HyObject3D* backdrop;
    HyObject3D* heartGlow;
    // Motions of bank 127 (the bank's).
    HyMotion* comDrive;
    HyMotion* carDrive[2];
    HyMotion* carPress[2];
    HyMotion* carCrash[2];
    HyMotion* driverPress[2];
    HyMotion* driverCrash[2];
    HyMotion* driverDrive[2];
    HyMotion* driverReady[2];
    HyMotion* figureMotion;

    HEARTSTATE* hearts;
    SKULLSTATE* skulls;
    CPlayerCar* cars;
    CCarBase* enemy[PEDALGAME04_ENEMY_NUM];
    CComCar* comCar;
    KfVectorNNGL roadPos[2];
    KfRotationNNGL roadRot[2];
    KfVectorNNGL cameraEye;
    KfVectorNNGL cameraTarget;
    KfVectorNNGL cameraUp;
    int32_t readySetup;
    int32_t firstPlayFrame;
    int32_t successScene;
    int32_t failureScene;
    int32_t leg2Flag;
    int32_t leg3Flag;
    float courseSpeed;
    int32_t roadCounter;
    float heartSpeedY[PEDALGAME04_HEART_NUM];
    float savedNear;
    float savedFar;
    int32_t leg2Time;
    int32_t leg3Time;
    int32_t enemyStep[PEDALGAME04_ENEMY_NUM];
    float endTime;
    int32_t comPattern;
    int32_t enemyPattern;
    float playTime;
    int32_t cameraSave;
    int32_t enemyWarning[PEDALGAME04_ENEMY_NUM];
    int32_t skullInUse[PEDALGAME04_SKULL_NUM];
    float boostTimer;
    int32_t screenEffect1;
    int32_t screenEffect2;
    SharedPointer<CCameraCtrl> cameraCtrl;
    CCsPlayer warning;
    CellSprite::CScene* warningScene;
    CCsTextureCrops* warningCrops;

private:
    void _endFrame(bool failed);
    void _drawCourse();
    void _drawHearts();
    void _drawLeg3();
    void _drawEndScene(bool success);
    void _followEffects();
    void _setUpPlay();
    void _firstPlayFrame();
};

// Registers CPedalGame04 as the task of mini game 16.
void PedalGame04_InstallHooks();
