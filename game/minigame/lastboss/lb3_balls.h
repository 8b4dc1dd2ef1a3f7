// The missiles of the last boss's third phase: the fire balls of the boss's
// volleys, which decelerate onto a point in front of the camera, and the
// one ice ball, thrown at the players, returned by the shield and kicked
// back by the boss.
#pragma once

#include <cstdint>

#include "game/hud/cs_player.h"
#include "game/minigame/lastboss/lb3_object.h"

class AckTrunk;
class CAvpVizovezo;
namespace CellSprite {
class CScene;
}

enum : int32_t {
    FB_FLY = 1,
    FB_ARRIVED = 2,
    FB_BROKEN = 4,
    FB_DONE = 5,
};

class CFireBall : public CObjectBoss3 {
public:
    // Flies from start and stops at target after 150 frames; the packages
    // are the boss's (fire, then break), not owned.
    CFireBall(KfVectorNNGL start, KfVectorNNGL target, CAvpVizovezo* firePackage, CAvpVizovezo* breakPackage);
    ~CFireBall() override;

    void Draw() override;
    // One frame of the flight, the trunk, the screen position and the sprite.
    virtual void Update();

    // The break effect replaces the fire; the caller sets FB_BROKEN.
    void MakeBallBreak();
    // Places the trunk at pos and serves it one frame (nothing without one).
    void SeverTrunk(const KfVectorNNGL& pos);
    void Clear();

    CCsTextureCrops* spriteCrops;
    CCsPlayer sprite;
    CellSprite::CScene* spriteScene;
    KfVectorNNGL screenPos;
    KfVectorNNGL startVelocity;
    KfVectorNNGL accel;
    KfVectorNNGL target;
    int32_t state;
    float elapsed;
    float breakTime;
    AckTrunk* trunk;
    CAvpVizovezo* firePackage;
    CAvpVizovezo* breakPackage;
};

enum : int32_t {
    IB_TO_PLAYERS = 0,
    IB_TO_BOSS = 1,
    IB_BREAK = 2,
    IB_IDLE = 3,
    LB3_ICE_EFFECT_ID = 30029,
};

class CIceBall {
public:
    // Idle, no effects, flight time 100 frames, speed row 0.
    CIceBall();
    ~CIceBall();
    CIceBall(const CIceBall&) = delete;
    CIceBall& operator=(const CIceBall&) = delete;

    // Loads the flight and break effects with a trunk each.
    void Init();
    // A flight from `from` to `to` entered by the next Update: 0 at the
    // players, 1 back at the boss.
    void InitIceBall(const KfVectorNNGL& from, const KfVectorNNGL& to, int nextState);
    void Update();
    void Move();
    void CloseTrunk();

    int32_t effectId;
    int32_t state;
    int32_t nextState;
    float flightTime;
    float elapsed;
    KfVectorNNGL position;
    int32_t rotation[3];
    KfVectorNNGL target;
    KfVectorNNGL start;
    uint8_t reached;
    float decelX, decelY;
    float speedX, speedY, speedZ;
    int32_t speedRow;
    uint8_t rushCalled;
    CAvpVizovezo* flightPackage;
    AckTrunk* flightTrunk;
    CAvpVizovezo* breakPackage;
    AckTrunk* breakTrunk;
};
