/*
 * Builds the reel strips at compile time and drives the reels, the motion buttons and the
 * scrolling machine parts. A reel gets its strip through InitSlotType, moves under NormalRotate
 * while turning is set, has its stop chosen by GetNewStatus and then creeps there under
 * SlowRotate. No method here clears turning or sets stopping, so the caller switches both between
 * those steps. Buttons and machine parts need LoadObject first, because a motion, a frame or a
 * texture offset reaches the model only if one is held at that moment.
 */
#include "game/pedalgames/slot09/slot_parts.h"

#include <array>

#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/pedalgames/draw_state.h"
#include "game/pedalgames/pedal_frame.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"

// ---------------------------------------------------------------------------
// Reel strips.

namespace {

using StripTable = std::array<int, 2 * SLOT09_STRIP_NUM>;

// A strip of 36 entries repeating `pattern` (12 or 4 symbols), entry k at
// angle 1820 k.
template <size_t N>
constexpr StripTable makeStrip(const int (&pattern)[N])
{
    // A length that does not divide 36 would break the pattern off where entry 35 meets entry 0.
    static_assert(SLOT09_STRIP_NUM % N == 0, "a pattern fills the strip whole");
    StripTable t{};
    for (int k = 0; k < SLOT09_STRIP_NUM; k++) {
        t[2 * k] = pattern[k % N];
        // Entry 35 lies at 63700 and a 37th would lie at 65520, 16 short of a full turn. The wrap
        // to entry 0 therefore uses SLOT09_FULL_TURN in GetNewStatus, not a multiple of the step.
        t[2 * k + 1] = SLOT09_STRIP_STEP * k;
    }
    return t;
}

constexpr int kSet1[4] = {7, 8, 8, 8};
constexpr int kSet2Left[12] = {5, 8, 8, 8, 7, 8, 8, 8, 7, 8, 8, 8};
constexpr int kSet2Right[12] = {7, 8, 8, 8, 5, 8, 8, 8, 7, 8, 8, 8};
constexpr int kSet3[12] = {5, 8, 8, 8, 5, 8, 8, 8, 7, 8, 8, 8};
constexpr int kSet4Left[12] = {8, 7, 5, 8, 8, 5, 8, 8, 5, 8, 8, 5};
constexpr int kSet4Right[12] = {5, 7, 8, 5, 8, 8, 5, 8, 8, 5, 8, 8};
constexpr int kJackpotLeft[12] = {0, 2, 4, 0, 5, 2, 3, 6, 4, 3, 1, 2};
constexpr int kJackpotRight[12] = {2, 4, 1, 2, 3, 0, 1, 6, 5, 2, 3, 4};

constexpr StripTable kStrip1 = makeStrip(kSet1);
constexpr StripTable kStrip2L = makeStrip(kSet2Left);
constexpr StripTable kStrip2R = makeStrip(kSet2Right);
constexpr StripTable kStrip3 = makeStrip(kSet3);
constexpr StripTable kStrip4L = makeStrip(kSet4Left);
constexpr StripTable kStrip4R = makeStrip(kSet4Right);
constexpr StripTable kStripJL = makeStrip(kJackpotLeft);
constexpr StripTable kStripJR = makeStrip(kJackpotRight);

}  // namespace

const SLOTSTRIPSET g_SlotStripSet[SLOT09_STRIP_SET_NUM] = {
    {55, 65, kStrip1.data(), kStrip1.data()},
    {49, 59, kStrip2L.data(), kStrip2R.data()},
    {53, 63, kStrip3.data(), kStrip3.data()},
    {51, 61, kStrip4L.data(), kStrip4R.data()},
};
const SLOTSTRIPSET g_SlotStripAfterJackpot = {51, 61, kStripJL.data(), kStripJR.data()};

const SLOTSTRIPSET& Slot09_StripSetOfLevel(int level)
{
    if (level < 0 || level > 15)
        level = 0;
    // Four levels share a set: 0 to 3 give index 0 and 15 / 4 gives 3, the last one. A level
    // outside 0 to 15 has become 0 above, so the index stays in the array.
    return g_SlotStripSet[level / 4];
}

// ---------------------------------------------------------------------------
// Items.

CItem::CItem() : model(nullptr)
{
    const SDRAWSTATE rest;
    position = rest.position;
    rotation = rest.rotation;
    scale = rest.scale;
}

CItem::~CItem()
{
    model = nullptr;
}

HyObject3D* CItem::LoadObject(int, int index)
{
    model = PedalGetObject3D(SLOT09_BANK, index);
    return model;
}

// ---------------------------------------------------------------------------
// Reels.

CSlot::CSlot() : boost(0)
{
    for (SLOTSTRIP& s : strip)
        s = {0, 0};
    Init();
}

CSlot::~CSlot() = default;

// Puts the reel back to turning from angle 0, with -1 for symbols not yet known. The strip and the
// boost are left alone, so a strip loaded earlier serves the next spin too.
void CSlot::Init()
{
    turning = 1;
    angle = 0;
    stopAngle = 0;
    stopping = 0;
    resultSymbol = -1;
    symbolAfter = -1;
    symbolBefore = -1;
    symbolAtStop = -1;
}

void CSlot::InitSlotType(const int* table)
{
    for (int k = 0; k < SLOT09_STRIP_NUM; k++)
        strip[k] = {table[2 * k], table[2 * k + 1]};
}

void CSlot::NormalRotate(int speed)
{
    if (!turning)
        return;
    const float s = FrameRateMgr_GetScale();
    // One subtraction is enough as long as a frame moves the reel by less than a full turn. It
    // comes before the step, so between calls the angle may stand above 65536, and GetNewStatus
    // has to cope with that.
    if (angle >= SLOT09_FULL_TURN)
        angle -= SLOT09_FULL_TURN;
    angle = static_cast<int32_t>(static_cast<float>(speed) * s + static_cast<float>(angle) + static_cast<float>(boost));
    rotation.x = angle;
    // At scale 1.0 a boost of 100 goes to 68, 36 and 4, and the test below then cuts -28 to 0.
    boost = static_cast<int32_t>(static_cast<float>(boost) - 32.0f * s);
    if (boost < 0)
        boost = 0;
}

void CSlot::SlowRotate(int)
{
    if (!stopping)
        return;
    if (angle >= stopAngle) {
        stopping = 0;
        resultSymbol = symbolAtStop;
        angle = stopAngle;
    }
    angle += 256;
    rotation.x = angle;
}

void CSlot::GetNewStatus()
{
    const int32_t a = angle;
    // On an entry (or before the strip) the previous stop stands.
    if (a < 0 || a % SLOT09_STRIP_STEP == 0)
        return;
    // Angle 4000 gives i = 2: the reel stops on entry 3 at 5460, with entry 2 before it and entry
    // 4 after it. With i = 34 the stop is entry 35 and the symbol after it wraps to entry 0.
    const int i = a / SLOT09_STRIP_STEP;
    if (i <= SLOT09_STRIP_NUM - 2) {
        stopAngle = strip[i + 1].angle;
        symbolAtStop = strip[i + 1].symbol;
        symbolAfter = strip[i + 2 < SLOT09_STRIP_NUM ? i + 2 : 0].symbol;
        symbolBefore = strip[i].symbol;
    } else {
        // Past entry 35 the next stop is entry 0 of the following turn. It is written as 65536 and
        // not 0, because SlowRotate tests with >= and would take 0 as already reached.
        stopAngle = SLOT09_FULL_TURN;
        symbolAtStop = strip[0].symbol;
        symbolAfter = strip[1].symbol;
        symbolBefore = strip[SLOT09_STRIP_NUM - 1].symbol;
    }
}

void CSlot::Destroy() {}

// ---------------------------------------------------------------------------
// Buttons.

CButton::CButton()
    : motion(nullptr), shockState(6), frame(0.0f), startFrame(0.0f), finished(0), shockCount(0), shockDone(0),
      looping(0)
{
}

CButton::~CButton()
{
    motion = nullptr;
    model = nullptr;
}

void CButton::InitMotion(int, int index, float offset)
{
    motion = DataMgr_GetMotion(SLOT09_BANK, index);
    const float start = motion ? motion->GetStartMotionFrame() : 0.0f;
    frame = start + offset;
    startFrame = frame;
    if (model) {
        model->SetMotion(motion);
        model->SetFrameMotion(frame);
    }
}

void CButton::InitMotionLastFrame(int, int index)
{
    motion = DataMgr_GetMotion(SLOT09_BANK, index);
    frame = _end() - 1.0f;
    startFrame = motion ? motion->GetStartMotionFrame() : 0.0f;
    if (model) {
        model->SetMotion(motion);
        model->SetFrameMotion(frame);
    }
}

float CButton::_end() const
{
    return motion ? motion->GetMaxMotionFrame() : 0.0f;
}

void CButton::_take(int index)
{
    // The model gets the motion here but not its frame; Shock sets the frame once, after its
    // switch.
    motion = DataMgr_GetMotion(SLOT09_BANK, index);
    frame = motion ? motion->GetStartMotionFrame() : 0.0f;
    startFrame = frame;
    if (model)
        model->SetMotion(motion);
}

void CButton::UpdateMotionFrame(float margin, int doubled, unsigned)
{
    const float s = FrameRateMgr_GetScale();
    frame += s;
    if (doubled == 1)
        frame += s;
    const float hold = _end() - margin;
    if (frame >= hold) {
        if (looping) {
            // A loop goes back to the motion's own start and not to startFrame, so an offset given
            // to InitMotion counts for the first pass only.
            frame = motion ? motion->GetStartMotionFrame() : 0.0f;
        } else {
            frame = hold;
            finished = 1;
        }
    }
    if (model)
        model->SetFrameMotion(frame);
}

// Runs through the states 6 (idle), 3 (first motion), 4 (middle), 5 (last) and back to 6, one step
// per call. Each motion counts as over one frame before its end.
void CButton::Shock(int first, int middle, int last, int n)
{
    frame += FrameRateMgr_GetScale();
    switch (shockState) {
    case 6:
        _take(first);
        shockState = 3;
        break;
    case 3:
        if (frame >= _end() - 1.0f) {
            _take(middle);
            shockState = 4;
        }
        break;
    case 4:
        if (frame >= _end() - 1.0f && !shockDone) {
            shockCount++;
            frame = startFrame;
            // With n = 1 the eighth finished pass sets shockDone, but the frame has just been
            // rewound, so a ninth pass runs before the last motion is taken. n must be at least 1:
            // the count is already 1 at the first test and would not match 0.
            if (shockCount == 8 * n)
                shockDone = 1;
        }
        if (frame >= _end() - 1.0f && shockDone) {
            _take(last);
            shockState = 5;
        }
        break;
    case 5:
        if (frame >= _end() - 1.0f)
            shockState = 6;
        break;
    default:
        break;
    }
    if (model)
        model->SetFrameMotion(frame);
}

// ---------------------------------------------------------------------------
// Machine parts.

CMachine::CMachine() : uOffset(1.0f), vOffset(1.0f) {}

CMachine::~CMachine() = default;

namespace {

void scrollOffset(float& offset, float step, float scale)
{
    if (step == 0.0f)
        return;
    // Keeps the offset above 0 and at most 1 for steps that are not negative: 0.001 less 0.002
    // becomes 0.999, and exactly 0 becomes 1. A negative step would raise the offset with no upper
    // wrap.
    offset -= step * scale;
    if (offset <= 0.0f)
        offset += 1.0f;
}

}  // namespace

void CMachine::RotateUV(float du, float dv)
{
    if (model)
        model->SetUvOffset(-1, uOffset, vOffset);
    const float s = FrameRateMgr_GetScale();
    scrollOffset(uOffset, du, s);
    scrollOffset(vOffset, dv, s);
}
