// The balloon pump game's plain records: the pumping character at each
// stand with its chain of body motions and its prop, the balloon, and the
// group of up to 30 flying zombies that drift off into the sky as balloons
// are scored. The game task owns them and drives them once a frame.
#pragma once

#include <cstdint>

#include "graphics/kf_varn/kf_vector.h"

class HyObject3D;
class HyMotion;

inline constexpr int P20_FLY_ZOMBIE_NUM = 30;
inline constexpr int P20_CREATOR_MOTIONS = 11;
inline constexpr int P20_CARRIER_MOTIONS = 5;

// The pumping character. Body motions: 0 cooldown (then 9), 1 start of a
// hold (then 2), 2 pumping loop, 3 release (then 8), 4 success (then 5),
// 6 failure (then 7), 10 burst (holds its last frame); 5, 7, 8, 9 loop.
struct CP20_Creator {
    CP20_Creator();

    // Motion 0, frames 0, no blending state.
    void init();
    // Switches the body to motion n, keeping the old motion and frame for
    // the cross-fade; nothing when n is the current motion.
    void SetMotionCreator(unsigned char n);
    // One frame: advances, follows the chain at a motion's end, moves the
    // prop with the body in motions 1, 3 and 10, cross-fades and poses.
    void update();

    HyObject3D* body;  // owned by the game
    HyMotion* motions[P20_CREATOR_MOTIONS];
    int32_t noBlend;  // a looping motion has wrapped: no cross-fade
    float motionFrame;
    float blendFrame;
    uint8_t curMotion;
    uint8_t prevMotion;
    KfVectorNNGL position;
    HyObject3D* prop;  // owned by the game
    HyMotion* propMotionA;
    HyMotion* propMotionB;
};

// A balloon and the carrier it hangs from. The game sets every field.
struct CP20_Balloon {
    HyObject3D* body;     // owned by the game
    HyObject3D* carrier;  // owned by the game
    HyMotion* carrierMotions[P20_CARRIER_MOTIONS];
    float colourOffset[4];  // red, green, blue, fourth
    KfVectorNNGL position;
    uint8_t released;  // flying off; its animation runs
    KfRotationNNGL rotation;
    KfVectorNNGL scale;
    float size;  // 16, 23 or 34 by the kind of zombie it is for
    float frame;
    int32_t active;
};

struct CP20_FlyZombie {
    HyObject3D* model;  // owned by the group
    HyMotion* motion;
    float frame;
    KfVectorNNGL position;
    KfVectorNNGL spare;
    KfVectorNNGL velocity;  // units per call
};

// The flying zombies of one player; members 0 to count - 1 are active.
class CP20_FlyZombieGrup {
public:
    // Every member's object null.
    CP20_FlyZombieGrup();
    // Releases every member's object.
    ~CP20_FlyZombieGrup();
    CP20_FlyZombieGrup(const CP20_FlyZombieGrup&) = delete;
    CP20_FlyZombieGrup& operator=(const CP20_FlyZombieGrup&) = delete;

    // All 30 members for the side (+1 right, -1 left): object, motion at a
    // random frame, a random start and a velocity towards a random target.
    // The count is left alone.
    void init(signed char side);
    // One call: the active members animate and drift, the velocity
    // decaying by 0.998 a call whatever the frame time.
    void update();
    // The failure: every active member bursts (an effect) and takes its
    // burst object.
    void initFaild();
    // Every active member falls by 1.0 a call.
    void updateFaild();

    CP20_FlyZombie members[P20_FLY_ZOMBIE_NUM];
    uint8_t count;
    uint8_t marked[P20_FLY_ZOMBIE_NUM];  // added for a kind-2 balloon
};
