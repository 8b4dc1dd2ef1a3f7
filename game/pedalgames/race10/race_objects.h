// The things on a segment of the scrolling race (game 22) and the two
// players' characters: one family rooted in P10_Object. Every object owns its
// model (a copy from the game's bank), hearts and characters also a shadow
// copy; teardown hands each copy to the object manager's deferred
// destruction and forgets it. A motion belongs to the bank.
#pragma once

#include <cstdint>

#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/kf_varn/kf_vector.h"

class HyMotion;
class HyObject3D;

inline constexpr int RACE10_BANK = 134;
inline constexpr int RACE10_SHADOW_MODEL = 17;
// 3-D objects and motions of the bank.
inline constexpr int P10_MODEL_GOLD_HEART = 0;
inline constexpr int P10_MODEL_HEART = 1;
inline constexpr int P10_MODEL_BG1 = 3;
inline constexpr int P10_MODEL_BG3_FIRST = 5;  // 5, 6 and 7 by segment number
inline constexpr int P10_MODEL_BG3_MIDDLE = 6;
inline constexpr int P10_MODEL_BG3_LATE = 7;
inline constexpr int P10_MODEL_BG2 = 9;
inline constexpr int P10_MODEL_CAN = 12;
inline constexpr int P10_MODEL_BOX = 13;
inline constexpr int P10_MODEL_DUCK = 14;
inline constexpr int P10_MODEL_FROG = 18;
inline constexpr int P10_MOTION_FROG = 61;
inline constexpr int P10_MOTION_FROG_RARE = 47;

// Object kinds.
enum : int32_t {
    P10_KIND_NONE = 0,
    P10_KIND_PLAYER = 2,
    P10_KIND_FROG = 3,
    P10_KIND_CAN = 5,
    P10_KIND_BOX = 6,
    P10_KIND_HEART = 7,
};

// What touches an object: for a player its own contact, for other objects
// record 0 the first player's and record 1 the second player's.
struct P10_CONTACT {
    KfVectorNNGL position;
    int32_t kind;
    uint8_t standing;
    uint8_t contact;
    class P10_Object* partner;  // not owned
};

class P10_Object {
public:
    // At the origin, unturned, unit scale, no model and no motion.
    P10_Object();
    // Position and previous position p, the rotation and scale given, and a
    // copy of 3-D object `modelIndex` of the bank (none when it lacks it).
    P10_Object(int modelIndex, const KfVectorNNGL& p, const KfRotationNNGL& r, const KfVectorNNGL& s);
    // Hands the model to the deferred destruction.
    virtual ~P10_Object();
    P10_Object(const P10_Object&) = delete;
    P10_Object& operator=(const P10_Object&) = delete;

    // Queues the model at the position, rotation and scale.
    virtual void ObjectDraw();
    // One motion step: the frame advances by speed x the frame-time scale
    // and holds at the motion's end - 3, setting the ended flag there.
    virtual void ExecMotion(float speed);
    // With loop set: an ended motion restarts first, then one step.
    virtual void ExecLoopMotion(bool loop, float speed);
    // Motion frame := the motion's start + 1, given to the model.
    virtual void ResetMotionFrame();
    // Clears record 0 and the partner's record-0 contact.
    virtual void ResetCollisionInfo();
    virtual void SetPosition(const KfVectorNNGL& p);
    virtual void GetPosition(KfVectorNNGL& p) const;
    virtual void SetRotation(const KfRotationNNGL& r);
    virtual void GetRotation(KfRotationNNGL& r) const;
    virtual void SetScale(const KfVectorNNGL& s);
    virtual void GetScale(KfVectorNNGL& s) const;

    // The status step: the request becomes the current status, the one
    // before it kept as previous (and as last other when it changed).
    void StatusStep();
    // Takes motion entry `index` of the game's bank (the bank argument is
    // kept for the callers' sake) and restarts it at start + 1.
    void ResetMotion(int bank, int index);

    KfVectorNNGL position;
    KfVectorNNGL prevPosition;
    KfRotationNNGL rotation;
    KfVectorNNGL scale;
    HyObject3D* model;  // owned
    HyMotion* motion;   // bank-owned
    float motionFrame;
    uint8_t ended;
    int32_t statusRequest;
    int32_t status;
    int32_t prevStatus;
    int32_t lastOtherStatus;
    int32_t kind;
    P10_CONTACT contact[2];
};

class P10Heart : public P10_Object {
public:
    P10Heart();
    // Model `modelIndex` (1 ordinary, 0 golden) with the shadow model, at p,
    // turned (-8192, 0, 0) and scaled 4, hovering at `hover` once fallen in.
    P10Heart(int modelIndex, const KfVectorNNGL& p, float hover);
    // The shadow first, then the model.
    ~P10Heart() override;
    // Queues the model through the world matrix.
    void ObjectDraw() override;
    // Also rebuilds the world matrix.
    void SetPosition(const KfVectorNNGL& p) override;
    // One frame: falls 5 per frame to its hover height, then spins about its
    // own vertical axis and pulses between 4 and 6 times its size by `clock`.
    void ExecAllMotion(float clock);

    HyObject3D* shadow;  // owned
    float hoverHeight;
    KfMatrixNNGL world;
};

class CCorpseFrog : public P10_Object {
public:
    CCorpseFrog();
    // Model 18, playing motion `motionIndex` of the bank from its start,
    // turned to face its swim direction (2 towards -z, 3 towards +z). The
    // flag and the number are not used.
    CCorpseFrog(int bank, int modelIndex, int motionIndex, const KfVectorNNGL& p, const KfRotationNNGL& r,
                const KfVectorNNGL& s, signed char direction, float motionSpeed, float swimSpeed, bool flag,
                int number);
    // Drawn 3 units behind its swim direction along z.
    void ObjectDraw() override;
    // Moves along z by the swim speed (plus `extra` towards +z, less towards
    // -z) times the frame-time scale.
    virtual void SwimMove(float speed, float extra);
    // Leaving the field (above width / 2.2 or below -width / 1.5) brings it
    // back in on the other side.
    virtual void SwimFieldCheck(float width);
    // One frame: rise to the surface, loop the motion, swim, wrap.
    virtual void ExecAllMotion(float extra);

    int8_t swimDirection;  // 2 towards -z, 3 towards +z
    float motionSpeed;
    float swimSpeed;
    float fieldWidth;
};

class COilcan : public P10_Object {
public:
    COilcan();
    // Model `modelIndex` of the bank, floating at -4 with a random wobble
    // clock and dive timer; the number is not used.
    COilcan(int bank, int modelIndex, const KfVectorNNGL& p, const KfRotationNNGL& r, const KfVectorNNGL& s,
            int number);
    // The floating wobble: y := rest height + amplitude x sin(clock / period
    // + phase), the clock advancing 4 per frame. The first value is unused.
    void Vibrate_Motion(float, float amplitude, float period);

    float restHeight;
    float wobblePhase;
    float wobbleClock;
    int32_t diveTimer;
};

class CWoodbox : public P10_Object {
public:
    CWoodbox();
    // Model 13 of the bank with a random bob clock.
    CWoodbox(const KfVectorNNGL& p, const KfRotationNNGL& r, const KfVectorNNGL& s);
    using P10_Object::ExecMotion;
    // One frame: emerge to the surface, bob, sink under a player's weight
    // (5 for the first, 3 for the second) and rise when one leaves.
    void ExecMotion();

    float bobPhase;
    float load[2];
    float lastLoad;
    float bobClock;
};

class P10_Duck : public P10_Object {
public:
    P10_Duck();
    // Model 14 of the bank swimming in direction `direction` (2 towards -z,
    // 3 towards +z).
    P10_Duck(const KfVectorNNGL& p, const KfRotationNNGL& r, const KfVectorNNGL& s, int direction);
};

class CBackGround : public P10_Object {
public:
    CBackGround();
    // Model `modelIndex` of the bank with the bank geometry.
    CBackGround(int modelIndex, const KfVectorNNGL& p, const KfRotationNNGL& r, const KfVectorNNGL& s);

    float frontEdge;
    float rearEdge;
    float nearZ;
    float farZ;
    float bankHeight;
};

// Hero constants: models, motions and sounds of the bank and the sound
// banks, and the effect ids of the splashes.
inline constexpr int P10_MODEL_TOVINA = 15;
inline constexpr int P10_MODEL_TOVIN = 16;
inline constexpr int P10_MOTION_TOVINA_DROWN = 51;
inline constexpr int P10_MOTION_TOVINA_JUMP = 52;
inline constexpr int P10_MOTION_TOVINA_FIRST = 53;
inline constexpr int P10_MOTION_TOVINA_WALK = 54;
inline constexpr int P10_MOTION_TOVINA_STAND = 55;
inline constexpr int P10_MOTION_TOVIN_DROWN = 56;
inline constexpr int P10_MOTION_TOVIN_JUMP = 57;
inline constexpr int P10_MOTION_TOVIN_FIRST = 58;
inline constexpr int P10_MOTION_TOVIN_WALK = 59;
inline constexpr int P10_MOTION_TOVIN_STAND = 60;
inline constexpr int P10_SE_DROWN_SPLASH = 1472793;
inline constexpr int P10_SE_LAND_BOX = 1472794;
inline constexpr int P10_SE_LAND_CAN = 1472795;
inline constexpr int P10_SE_LAND_FROG = 1472796;
inline constexpr int P10_SE_GOLD_HEART = 1472800;
inline constexpr int P10_SE_TOVINA_JUMP = 1472801;
inline constexpr int P10_SE_TOVIN_JUMP = 1472802;
inline constexpr int P10_SE_TOVINA_DROWN = 872030;
inline constexpr int P10_SE_TOVIN_DROWN = 872069;
// Effect ids of player number n (1 or 2): drowning splash 26004 + n, can
// splash 26006 + n.
inline constexpr int P10_FX_DROWN_SPLASH = 26004;
inline constexpr int P10_FX_CAN_SPLASH = 26006;
inline constexpr int P10_FX_DROWN_ENTRY = 2;
inline constexpr int P10_FX_DROWN_RESOURCE = 16;
inline constexpr int P10_FX_CAN_ENTRY = 12;
inline constexpr int P10_FX_CAN_RESOURCE = 26;

// Where a hero is (its status) and what it does (its action).
enum : int32_t {
    P10_ON_BANK = 0,
    P10_IN_AIR = 1,
    P10_ON_BOX = 2,
    P10_ON_CAN = 3,
    P10_ON_FROG = 4,
    P10_IN_WATER = 5,
};
enum : int32_t {
    P10_ACT_FIRST = 0,
    P10_ACT_STAND = 1,
    P10_ACT_JUMP = 2,
    P10_ACT_WALK = 3,
    P10_ACT_DROWN = 4,
};

// A player's hero: jumps on a pedal press, lands where the segment
// collision says, rides what it landed on, drowns in the water and is
// reborn on the rear bank.
class CPlayerRole : public P10_Object {
public:
    // Player number 1 or 2, no model.
    explicit CPlayerRole(int playerNumber);
    // A copy of 3-D object `modelIndex` playing motion `motionIndex` from its
    // start, at p; rebirth position, jump point and jump start p.
    CPlayerRole(int modelIndex, int motionIndex, const KfVectorNNGL& p, const KfRotationNNGL& r,
                const KfVectorNNGL& s);
    // Hands the under-foot model to the deferred destruction.
    ~CPlayerRole() override;

    void ParamReset();
    // One frame: take the status the collision or the jump asked for, follow
    // what the hero stands on, then run the action's motion (first motion,
    // stand, jump arc, walk, drown).
    void ExecAllMotion(int bank, int firstMotion, int jumpMotion, int standMotion, int drownMotion, int walkMotion,
                       float jumpSpeed, float jumpHeight);
    void StatusConfirm();
    // The status step for the actions.
    void SetActionStatus();
    // A jump with a shout from anywhere but the air and the water.
    void Get_Jump_Order();
    void StartJump();
    // One frame along the arc of `height` over `length`, `speed` forward a
    // frame while above the start height.
    void JumpMove(float speed, float length, float height);
    void Free_Down(float speed);
    // From a bank landing to the place of the next segment's rebirth.
    void GetWalkDistance();
    void ResetJumpMotionFrame();
    // Clears its own contact and sunk flag and, in its partner, the record
    // of this player.
    void ResetCollisionInfo() override;
    void SetRebornPos(const KfVectorNNGL& p);
    // Back at the rebirth position, standing and blinking for 90 frames.
    void Reborn();
    // The under-foot model while on solid ground, the hero unless blinking
    // it off; the blink timer runs down. Both heroes draw so.
    void ObjectDraw() override;
    virtual void __jump_shout() {}
    virtual void __drown_shout() {}

    int8_t playerNo;  // 1 or 2
    int32_t actionRequest;
    int32_t action;
    int32_t prevAction;
    int32_t lastOtherAction;
    KfVectorNNGL rebornPos;
    KfVectorNNGL jumpPoint;
    KfVectorNNGL jumpStart;
    float walkDistance;
    float bankOffset;  // how far past the front bank's edge it landed
    int32_t splashCount;
    int32_t blinkTimer;
    uint8_t sunk;
    HyObject3D* shadow;  // the under-foot model, owned
};

// Player 1's hero.
class CTovin : public CPlayerRole {
public:
    CTovin();
    CTovin(int modelIndex, int motionIndex, const KfVectorNNGL& p, const KfRotationNNGL& r, const KfVectorNNGL& s);
    void __jump_shout() override;
    void __drown_shout() override;
};

// Player 2's hero.
class CTovina : public CPlayerRole {
public:
    CTovina();
    CTovina(int modelIndex, int motionIndex, const KfVectorNNGL& p, const KfRotationNNGL& r, const KfVectorNNGL& s);
    void __jump_shout() override;
    void __drown_shout() override;
};
