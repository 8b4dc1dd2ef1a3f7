// Mini game 2, the sumo wrestler: a wrestler stands in front of the players,
// and every shot that hits him counts towards the shooter's share of the
// gauge and pushes him back (or makes him flinch at the back of his ground).
// The play runs in three stages (sub-phases 0, 2, 4) that end at counted-hit
// goals; he guards at set hit counts, sidesteps in the last stage and covers
// up once the gauge is full.
#pragma once

#include <cstdint>

#include "game/gungames/sumo02/sumo.h"
#include "game/minigame/mini_game.h"
#include "game/pedalgames/shared_pointer.h"
#include "graphics/kf_varn/kf_vector.h"

class CCameraCtrl;
class HyObject3D;
class HyTexture;

enum : int32_t {
    GUN03_GAME_NO = 2,
    GUN03_CROWD_ROWS = 5,
    GUN03_CROWD_SLOTS = 16,
    GUN03_CROWD_MEMBERS = 95,
};

class CGunGame03 : public CMiniGame {
public:
    // The base, the shared pointers empty, then Init.
    CGunGame03(MlTask* parent, int gameNo, signed char playerMode, signed char level);
    ~CGunGame03() override;

    void Main() override;
    void Draw() override;
    void SuccessInit() override;
    void FailedInit() override;

    // Set-up of a play: the values by level, the wrestlers and camera of an
    // earlier start released.
    void Init();
    // The phase-13 clean-up; also run by the destructor.
    void Clear();
    void CtrlP1();
    void CtrlP2();
    int CheckSumoAvoid(signed char player);
    void Camera_Left_To_Right();
    void Camera_Right_To_Left();
    void SetLight();
    void PlaySE_HitFat(int sphere);

    // The wrestler of the set-up's player mode (may be empty).
    SharedPointer<CSumo>& Wrestler() { return startPlayerMode == 1 ? wrestlerB : wrestlerA; }
    // The goal of stage k (0 or 1) in gauge units.
    float StageGoal(int k) const;
    // Per-phase work of Main, callable alone.
    void _setUp();
    void _intro();
    void _play();
    void _end();

    int8_t startPlayerMode;
    int32_t signTimer;        // frames of the sign blinking after the full gauge
    int32_t arenaMotionDone;  // the arena's one-shot motion of stage 4 has ended
    float lookX;              // x of the camera's look-at point, -2..2
    float eyeZ;               // z of the camera's eye
    float nearLimit;          // goal of stage 0 in counted hits
    float farLimit;           // goal of stage 2 in counted hits
    float pushProgress;       // gauge amounts of all counted hits
    int8_t eventChance;       // percent a frame that an aimed-at wrestler sidesteps
    int32_t protectEffect[2];
    int32_t protectStarted;
    int32_t introFirst;
    int32_t introSe[2];
    int32_t introTimer;
    int32_t crowdTimer;     // frames since the last crowd sound
    int32_t crowdInterval;  // frames between crowd sounds
    int32_t failTimerRunning;
    int32_t failTimer;
    HyObject3D* arenaModel;
    HyTexture* crowdTexture[GUN03_CROWD_ROWS][GUN03_CROWD_SLOTS];
    HyObject3D* crowdModels[GUN03_CROWD_ROWS][GUN03_CROWD_SLOTS];
    SharedPointer<CSumo> wrestlerA;  // player modes 0 and 2
    SharedPointer<CSumo> wrestlerB;  // player mode 1
    SharedPointer<CSumo> wrestlerC;  // made with the others, never played
    SharedPointer<CCameraCtrl> camera;
    KfVectorNNGL shotOrigin;  // the point of the plane shots are projected onto
    KfVectorNNGL aimPlaneNormal;
    KfVectorNNGL hitPointP1;  // where the last shot met the plane
    KfVectorNNGL hitPointP2;
    float distanceScale;
    float distanceDivisor;
    int32_t shotSkipP1;  // -1 a shot may be taken, 0 the frame after a shot
    int32_t shotSkipP2;
    int32_t crowdTick;
    int32_t crowdPicks[GUN03_CROWD_MEMBERS];  // animation frame 0..15 of each member
    int32_t hitsPerStep;  // while he guards only every n-th hit of a player counts
    int32_t guardTime1, guardTime2, guardTime3, guardTime4;
    int32_t guardBreakMax;
    int32_t guardBreakMin;
    int32_t hitCountP1;  // hits taken while he guards, by player
    int32_t hitCountP2;
    float gaugeSteps;  // counted hits that fill the gauge (the base keeps its whole part)
    int32_t playFrames;
    int32_t sinceHit;  // frames since a hit while he guards or protects

    static const int32_t kCrowdBase[GUN03_CROWD_ROWS];

private:
    void _ctrl(int player);
    void _stage0();
    void _stage2();
    void _stage4();
    void _drawCrowd();
    void _drawArena();
};

// Registers the sumo game for mini-game number 2.
void GunGame03_InstallHooks();
