// The boss of the last boss's third phase: a state machine that rises into
// view, circles while throwing fire-ball volleys, charges with a fire tail,
// throws the ice ball and kicks it back, is knocked down when its weak
// point's hp is shot empty, and after the gauge threshold runs its final
// cycle of attacks. It also owns its effects, the weak point's mark and hp
// gauge, and draws itself.
#pragma once

#include <cstdint>
#include <list>

#include "game/hud/cs_player.h"
#include "game/minigame/lastboss/lb3_object.h"
#include "system/iz_collision.h"

class AckTrunk;
class CAvpVizovezo;
class CIceBall;
class HyMotion;
namespace CellSprite {
class CScene;
}

enum : int32_t {
    BS_RISE = 0,
    BS_CIRCLE = 1,
    BS_CHARGE_A = 2,
    BS_CHARGE_B = 3,
    BS_CHARGE_C = 4,
    BS_ICE_THROW = 7,
    BS_HOVER = 8,
    BS_KICK_R = 9,
    BS_KICK_B = 10,
    BS_FALL = 11,
    BS_FINAL_RISE = 12,
    BS_FINAL_REGEN = 13,
    BS_FINAL_ATK_A = 14,
    BS_FINAL_ATK_B = 15,
    BS_FINAL_SWING = 16,
    BS_DOWN = 17,
    BS_RETREAT = 18,
    BS_STATE_NUM = 20,
    BS_NONE = 65535,
};

// Radius of the circling flight and base height of the hover; they keep
// their values from one fight to the next.
extern float g_fR;
extern float g_fYpos;
// Counts the kicks; odd gives the back-foot kick. Kept across fights.
extern int32_t g_kickTime;

typedef std::list<CObjectBoss3*> Lb3BallList;

class CBOSS03 : public CObjectBoss3 {
public:
    CBOSS03();
    ~CBOSS03() override;

    // Model, motions, effects and sprites of bank 109 and 317; the first
    // attack chosen.
    void Init();
    // One frame of the state machine.
    void Update();
    void Draw() override;
    void DrawTarget();
    void DrawTrunk();

    void NextAttack();
    bool IsAttackAction();
    void ChangeMotion(int state);
    void InitializeNextState();

    void CraeteFireBall(int volley);
    void InitFireTail();
    void PlayFireTail();
    void InitIceEF();
    void PlayIceEF();
    // Orders the run to the returned ice ball (about `frames` before it
    // reaches ballPos) and the kick.
    void CallBossRushToBall(const KfVectorNNGL& ballPos, float frames);
    void UpdateTarget();
    bool CheckCollisonTarget(const IzCollisionLine& line, KfVectorNNGL& hitPos);
    bool CancleBlood();
    void UpdateTrunk();
    void Clear();

    HyMotion* motion;
    HyMotion* stateMotion[BS_STATE_NUM];
    int32_t state;
    int32_t nextState;
    float motionFrame;
    uint8_t motionEnded;
    float stateTime;
    Lb3BallList* fireBalls;
    CIceBall* iceBall;
    KfVectorNNGL node4Pos;
    KfVectorNNGL node6Pos;
    KfVectorNNGL weakPointPos;
    KfVectorNNGL cameraPos;
    KfVectorNNGL moveVel;
    KfVectorNNGL moveTarget;
    uint8_t alive;
    uint8_t iceThrown;
    float moveTime;
    float kicked;
    HyObject3D* subModel;
    HyMotion* subMotion;
    CAvpVizovezo* firePackage;
    AckTrunk* fireTrunks[9];
    CCsTextureCrops* markCrops;
    CCsPlayer mark;
    CellSprite::CScene* markScene;
    KfVectorNNGL markScreenPos;
    CCsTextureCrops* hpCrops;
    CCsPlayer hpGauge;
    CellSprite::CScene* hpScene;
    float hp;
    int32_t attackCount;
    uint8_t attackHit;
    uint8_t eventFlag;
    float hitRadius;
    uint8_t gaugeReached;
    int32_t breakCount;
    uint8_t rushPending;
    int32_t lastFinalState;
    float cancel[4];
    uint8_t markHidden;
    int32_t regenTime;
    CAvpVizovezo* tailPackage;
    AckTrunk* tailTrunk;
    CAvpVizovezo* icePackage;
    AckTrunk* iceTrunk;
    CAvpVizovezo* ballPackageA;
    CAvpVizovezo* ballPackageB;
    CAvpVizovezo* kickPackage;
    AckTrunk* kickTrunk;
    uint8_t kickOn;
    KfVectorNNGL kickPos;
    CAvpVizovezo* risePackage;
    AckTrunk* riseTrunk;
    uint8_t riseOn;
    CAvpVizovezo* hitPackage;
    AckTrunk* hitTrunk;
    uint8_t hitOn;
    KfVectorNNGL hitPos;
    uint8_t volleyDone[10];
    uint8_t attackDone;

private:
    void _work(float dt);
    void _circle(float dt);
    void _charge(float dt, float factor);
    void _kickRun(float dt);
    void _refill(float dt);
    // Knock-down checks: plain, breaking the flying fire balls, breaking an
    // ice ball flying at the players.
    void _down();
    void _downWithBalls();
    void _downWithIce();
    void _nodes();
    void _throwIce();
    float _start() const;
    float _last() const;
};
