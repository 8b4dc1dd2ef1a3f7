// The wrestler of mini game 2: a plain object held through
// SharedPointer<CSumo>. He plays motions of bank 71 on his body model, walks
// by taking over the displacement his motions give his hip, runs a state
// machine (rush, attack, back and hit, forward, guard, sidestep, protect,
// knocked down, closing), is hit-tested with fifteen spheres that follow his
// body's nodes, and leaves afterimages when he sidesteps.
#pragma once

#include <cstdint>

#include "game/pedalgames/shared_pointer.h"
#include "graphics/kf_varn/kf_vector.h"
#include "system/iz_collision.h"

class AckTrunk;
class CAvpVizovezo;
class CCameraCtrl;
class HyMotion;
class HyObject3D;

enum : int32_t {
    SUMO_BANK = 71,  // "gungame03"
    SUMO_SPHERE_NUM = 15,
    SUMO_GHOST_NUM = 4,
    SUMO_HIP_NODE = 2,
};

// Wrestler states.
enum : int32_t {
    SUMO_IDLE = 0,
    SUMO_RUSH = 1,
    SUMO_ATTACK = 2,
    SUMO_FORWARD = 4,
    SUMO_BACK = 5,
    SUMO_HIT = 6,
    SUMO_BALANCE = 7,
    SUMO_DAMAGE_TO_GUARD = 8,
    SUMO_GUARD = 9,
    SUMO_GUARD_TO_ATTACK = 10,
    SUMO_DAMAGE_TO_PROTECT = 11,
    SUMO_PROTECT = 12,
    SUMO_PROTECT_HIT = 14,
    SUMO_MOVE = 15,
    SUMO_FAIL = 16,
    SUMO_WIN = 17,
};

// One afterimage: its effect data and the running effect.
struct SumoGhost {
    CAvpVizovezo* package;
    AckTrunk* effect;
};

class CSumo : public Countable<CSumo> {
public:
    // Spheres constructed, afterimage entries empty, then Init.
    CSumo();
    // Frees what Clear frees, in case the owner never called it.
    ~CSumo() override;
    CSumo(const CSumo&) = delete;
    CSumo& operator=(const CSumo&) = delete;

    // Set-up.
    void Init();
    void InitSumo();
    void InitSumo2();
    void InitGuardTime(int a, int b, int c, int d);
    void InitGuardBreakShoot(int low, int high);
    void SetFail();
    void SetCameraCtrl(SharedPointer<CCameraCtrl>& cameraCtrl);
    // Releases the models, the camera reference, the afterimages and the
    // footstep effects.
    void Clear();

    // Per frame.
    void Main();
    void ExecMotion();
    void UpdateNewDirection();
    void ChangeSumoModel();

    // State functions.
    void Main_Rush();
    void Main_Attack();
    void Main_Forward();
    void Main_Back();
    void Main_Hit();
    void Main_Guard();
    void Main_GuardToAttack();
    void Main_DamageToProtect();
    void Main_Protect();
    void Main_Move();
    void Move_Left();
    void Move_Right();
    void Main_Win();
    void Main_Fail();

    // Hit spheres, hits and afterimages.
    void UpdateCollision();
    int GetHurtJoint(IzCollisionLine& line);
    KfVectorNNGL GetSumoHipPosition();
    void PlayGhostLeft();
    void PlayGhostRight();
    void ExecGhostSumo();

    // Sets motion m of bank 71 on the body from its start (taking over the
    // hip's depth first while keepHomeDepth is set), and the overlay's.
    void SetMotion(int m);
    void SetOverlayMotion(int m);
    // The sphere a line passes through with the smallest key (-1: none).
    int PickSphere(const IzCollisionLine& line) const;
    // The translation of a body node at the wrestler's placement.
    KfVectorNNGL NodePosition(int node) const;

    static const float radius_Info[SUMO_SPHERE_NUM];

    int32_t state;
    int32_t moveDir;  // -1 none; 0 and 3 one side (216), 1 and 2 the other (215)
    SharedPointer<CCameraCtrl> camera;
    HyObject3D* bodyModel;
    HyObject3D* partModel1;  // the overlay drawn while protecting
    HyObject3D* partModel2;  // the shadow
    KfVectorNNGL offset;        // where the shadow is drawn
    KfVectorNNGL position;      // where the body is posed and drawn
    KfVectorNNGL homePosition;  // the hip (body node 2) after this frame's pose
    KfRotationNNGL rotation;
    KfVectorNNGL scale;
    int32_t protecting;  // draw the overlay
    HyMotion* motion;
    HyMotion* blendMotion;  // the overlay's motion
    float blendFrame;       // frame and end of a flinch blended over the body
    float blendEnd;
    int32_t blending;
    float frame;
    float overlayFrame;
    float prevFrame;
    int32_t motionEnded;
    int32_t motionSwitch;   // 1: an ended motion loops; 0: it holds its last frame
    int32_t entered;        // the state's second step has begun
    int32_t keepHomeDepth;  // the hip's displacement is taken over into position
    int32_t fresh;
    int32_t guardTime[4];   // hitCount values that start a guard
    int32_t hitCount;
    int32_t guardHitCount;
    int32_t guardBreakShots;  // guardHitCount that breaks the guard
    int32_t guardBreakHigh;
    int32_t guardBreakLow;
    int32_t guardLoops;
    IzCollisionSphere spheres[SUMO_SPHERE_NUM];
    int32_t rushStarted;   // shots can hit him
    int32_t lastHitJoint;  // sphere of the last shot test, -1 a miss
    int32_t frameCount;
    // Frame counter of the knock-down, and the second step of the closing.
    int32_t failStepTwo;
    int32_t failBegin;
    int32_t failStepOne;
    int32_t winLock;  // knocked down: the closing is refused
    float hitFactor;
    SumoGhost ghost[SUMO_GHOST_NUM];
    int32_t ghostAnchored;

private:
    void _initModels(int body);
    void _move(int sideMotion);
    void _drawGuardBreak();
    void _deleteGhosts();
    void _playGhost(int follow, int anchored);
    void _stepOverlay();
};

// Where the wrestler and the game send their effect players and sounds:
// the effect-player manager and the sound manager by default (through the
// mini-game outlets for sounds). Tests watch them; a null set or null
// members restore the defaults.
struct SAcrPlayCreateParam;
struct Gun3Calls {
    int (*create)(const SAcrPlayCreateParam* param);
    int (*kill)(int id);
    int (*alive)(int id);
    void (*setScl)(int id, KfVectorNNGL scale);
    // The player's aim ray through render layer 5; false without one.
    bool (*aimRay)(int player, KfVectorNNGL* point, KfVectorNNGL* direction);
    // The effect-player manager exists.
    bool (*effectsReady)();
};
void Gun3_SetCalls(const Gun3Calls* calls);
