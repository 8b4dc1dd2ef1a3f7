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
    // The shadow first, then the model.
    ~P10Heart() override;
    // Queues the model through the world matrix.
    void ObjectDraw() override;
    // Also rebuilds the world matrix.
    void SetPosition(const KfVectorNNGL& p) override;

    HyObject3D* shadow;  // owned
    float hoverHeight;
    KfMatrixNNGL world;
};

class CCorpseFrog : public P10_Object {
public:
    CCorpseFrog();
    // Drawn 3 units behind its swim direction along z.
    void ObjectDraw() override;

    int8_t swimDirection;  // 2 towards -z, 3 towards +z
    float motionSpeed;
    float swimSpeed;
    float fieldWidth;
};

class COilcan : public P10_Object {
public:
    COilcan();

    float restHeight;
    float wobblePhase;
    float wobbleClock;
    int32_t diveTimer;
};

class CWoodbox : public P10_Object {
public:
    CWoodbox();

    float bobPhase;
    float load[2];
    float lastLoad;
    float bobClock;
};

class P10_Duck : public P10_Object {
public:
    P10_Duck();
};

class CBackGround : public P10_Object {
public:
    CBackGround();

    float frontEdge;
    float rearEdge;
    float nearZ;
    float farZ;
    float bankHeight;
};

// A player's character.
class CPlayerRole : public P10_Object {
public:
    explicit CPlayerRole(int player);
    // Clears its own contact and, in its partner, the record of this player.
    void ResetCollisionInfo() override;
    virtual void __jump_shout() {}
    virtual void __drown_shout() {}

    int32_t playerNo;  // 0 or 1
};

// Player 1's character: shadow first, then the model.
class CTovin : public CPlayerRole {
public:
    CTovin();
    ~CTovin() override;

    HyObject3D* shadow;  // owned
};

// Player 2's character: shadow first, then the model.
class CTovina : public CPlayerRole {
public:
    CTovina();
    ~CTovina() override;

    HyObject3D* shadow;  // owned
};
