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
// One 36th of a turn, rounded down: entry k of a strip lies at k times this.
inline constexpr int SLOT09_STRIP_STEP = 1820;
inline constexpr int SLOT09_FULL_TURN = 0x10000;

// Reel symbols: 0 to 7 pay or cost something, 8 is the blank.
enum : int32_t {
    SLOT09_SYMBOL_THREE = 3,
    SLOT09_SYMBOL_PENALTY = 5,
    SLOT09_SYMBOL_JACKPOT = 7,
    SLOT09_SYMBOL_BLANK = 8,
};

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
    // Copies 36 {symbol, angle} pairs (72 integers) into the strip.
    void InitSlotType(const int* table);
    // While turning: the angle (brought back below a full turn first) moves
    // by the speed and the boost, both per frame; the boost decays by 32 a
    // frame down to 0.
    void NormalRotate(int speed);
    // While stopping: once the angle has reached the stop angle the reel
    // takes it and shows the symbol there; every call then moves it 256 on,
    // so a stopped reel rests 256 past its stop. The argument is not used.
    void SlowRotate(int step);
    // Places the stop at the next strip entry ahead of the angle and reads
    // the symbols there and on both sides. An angle exactly on an entry keeps
    // the stop and the symbols of the previous press.
    void GetNewStatus();
    void Destroy();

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
    // The same, but the frame is the motion's end - 1 and the start frame
    // the motion's start.
    void InitMotionLastFrame(int unusedBank, int motion);
    // Advances the frame by the frame-time scale (twice with `doubled` 1).
    // Within `margin` of the motion's end a looping motion goes back to its
    // start; any other holds there and sets finished.
    void UpdateMotionFrame(float margin, int doubled, unsigned unused);
    // The shaking after a penalty: the first motion once, the middle one
    // 8 n + 1 times, the last one once, and again while it is called.
    void Shock(int first, int middle, int last, int n);

    HyMotion* motion;  // bank-owned
    int32_t shockState;
    float frame;
    float startFrame;
    int32_t finished;
    int32_t shockCount;
    int32_t shockDone;
    int32_t looping;

private:
    // Takes motion `index` of the bank from its start frame.
    void _take(int index);
    // The motion's last frame; 0 without a motion.
    float _end() const;
};

class CMachine : public CItem {
public:
    CMachine();
    ~CMachine() override;

    // The model takes the current offsets in all its layers; then each
    // offset whose step is not 0 falls by step times the frame-time scale,
    // and goes up by 1.0 when that leaves it at 0 or below.
    void RotateUV(float du, float dv);

    float uOffset;
    float vOffset;
};

// The reel strips: 36 {symbol, angle} pairs each. Sets 1 to 4 by level
// (levels 0-3, 4-7, 8-11, 12-15), and the strips after a jackpot.
struct SLOTSTRIPSET {
    int32_t leftModel;
    int32_t rightModel;
    const int* left;
    const int* right;
};
inline constexpr int SLOT09_STRIP_SET_NUM = 4;
extern const SLOTSTRIPSET g_SlotStripSet[SLOT09_STRIP_SET_NUM];
extern const SLOTSTRIPSET g_SlotStripAfterJackpot;
// The strip set of a level 0..15.
const SLOTSTRIPSET& Slot09_StripSetOfLevel(int level);
