// The pieces of the bonus slot machine (game 21): plain items with a model of
// the game's bank, the two reels, buttons that play a motion and machine
// parts whose texture scrolls. None is a task: the game makes them with
// ObjectFactory::GetObject, holds them in shared pointers and drives them.
// Models and motions belong to the data bank; a piece only forgets them.
#pragma once

#include <cstdint>

#include "graphics/kf_varn/kf_vector.h"

class HyMotion;
class HyObject3D;

inline constexpr int SLOT09_BANK = 133;
inline constexpr int SLOT09_STRIP_NUM = 36;

class CItem {
public:
    CItem();
    // Forgets the model; the data bank keeps it.
    virtual ~CItem();

    // Takes 3-D object `model` of the game's bank (null when the bank has no
    // such entry) and returns it; the first argument is not used.
    HyObject3D* LoadObject(int unused, int model);

    KfVectorNNGL position;
    KfRotationNNGL rotation;
    KfVectorNNGL scale;
    HyObject3D* model;  // bank-owned
};

// One entry of a reel strip.
struct SLOTSTRIP {
    int32_t symbol;
    int32_t angle;
};

class CSlot : public CItem {
public:
    // A new reel is turning from angle 0 with no symbols.
    CSlot();
    ~CSlot() override;

    void Init();

    int32_t angle;
    int32_t boost;
    int32_t stopAngle;
    int32_t turning;
    int32_t stopping;
    int32_t resultSymbol;
    int32_t symbolAfter;
    int32_t symbolBefore;
    int32_t symbolAtStop;
    SLOTSTRIP strip[SLOT09_STRIP_NUM];
};

class CButton : public CItem {
public:
    CButton();
    // Forgets the motion and the model; the data bank keeps both.
    ~CButton() override;

    // Takes motion `motion` of the game's bank (the first argument is not
    // used); the frame and the start frame are the motion's start plus
    // `offset`, and the model takes the motion at that frame.
    void InitMotion(int unusedBank, int motion, float offset);

    HyMotion* motion;  // bank-owned
    int32_t shockState;
    float frame;
    float startFrame;
    int32_t finished;
    int32_t shockCount;
    int32_t shockDone;
    int32_t looping;
};

class CMachine : public CItem {
public:
    CMachine();
    ~CMachine() override;

    float uOffset;
    float vOffset;
};
