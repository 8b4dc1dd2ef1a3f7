/*
 * Pins down how the motion code maps frames and turns a node's pose and its animation channels
 * into a matrix. _node and _sub build the records, nnCalcNodeMotionCore turns the parent's matrix
 * into the node's in place, and _expectMatrix compares the result with one put together from
 * single matrix calls. The core also returns the submotion index at which the next node's scan
 * starts, so walking a tree means feeding one call's result into the next. The user callback is
 * installed globally, so a test that sets one must also remove it. The last tests build a
 * relocatable motion image, pose two nodes from it, and check that damaged images are refused.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "model/DrawObj/nnimage.h"
#include "model/Math/Interpolate/nninterpolate.h"
#include "model/Matrix/nnmatrixfast.h"
#include "model/Node/nnmotion.h"
#include "tests/model/nnimage_writer.h"

namespace {

// The range is 0 to 30. Repeat wraps 45 to 15 and the end frame 30 to 0, but a negative frame
// counts back from the end: -10 gives 20, and -30 gives 30 rather than 0. Mirror runs back after
// the end, so 40 gives 20 and 70, one full 60-frame cycle later, gives 10. A mode of 0, or two
// play modes at once, does not play.
TEST(NnMotionFrame, PlayModesMapFramesAsSpecified)
{
    // frame goes in; plays is the expected return value and mapped the expected output frame.
    struct Case {
        uint32_t mode;
        float frame;
        int plays;
        float mapped;
    } cases[] = {
        {NNE_MOTIONTYPE_REPEAT, 30, 1, 0},    {NNE_MOTIONTYPE_REPEAT, 45, 1, 15},
        {NNE_MOTIONTYPE_REPEAT, -10, 1, 20},  {NNE_MOTIONTYPE_REPEAT, -30, 1, 30},
        {NNE_MOTIONTYPE_REPEAT, 12, 1, 12},   {NNE_MOTIONTYPE_MIRROR, 40, 1, 20},
        {NNE_MOTIONTYPE_MIRROR, 70, 1, 10},   {NNE_MOTIONTYPE_MIRROR, 12, 1, 12},
        {NNE_MOTIONTYPE_MIRROR, -10, 1, 10},  {NNE_MOTIONTYPE_CONSTREPEAT, -5, 1, 0},
        {NNE_MOTIONTYPE_CONSTREPEAT, 31, 1, 30}, {NNE_MOTIONTYPE_CONSTREPEAT, 7, 1, 7},
        {NNE_MOTIONTYPE_NOREPEAT, 29.5f, 1, 29.5f}, {NNE_MOTIONTYPE_NOREPEAT, 30, 0, 30},
        {NNE_MOTIONTYPE_NOREPEAT, -1, 0, -1}, {0, 5, 0, 5},
        {NNE_MOTIONTYPE_REPEAT | NNE_MOTIONTYPE_MIRROR, 5, 0, 5},
    };
    for (const Case& c : cases) {
        // No case maps to -999, so a call that returned without writing the output would fail the
        // comparison. That matters for the non-playing cases, which must still hand back the input
        // frame.
        float out = -999.0f;
        EXPECT_EQ(nnCalcMotionFrame(&out, c.mode, 0.0f, 30.0f, c.frame), c.plays)
            << std::hex << c.mode << " frame " << c.frame;
        EXPECT_FLOAT_EQ(out, c.mapped) << std::hex << c.mode << " frame " << c.frame;
    }
}

// The window is 10 to 20 plus one more frame, with its upper edge excluded: 20.99 still plays and
// 21 does not. The repeat bit in the mode must not wrap the frame.
TEST(NnMotionFrame, TriggerPlaysThroughTheTriggerWindowWithTheFrameUnchanged)
{
    const uint32_t mode = NNE_MOTIONTYPE_TRIGGER | NNE_MOTIONTYPE_REPEAT;
    const struct {
        float frame;
        int plays;
    } cases[] = {{10, 1}, {20, 1}, {20.99f, 1}, {21, 0}, {9.5f, 0}};
    for (const auto& c : cases) {
        // Left unset because the function has to write it even for 21 and 9.5, where it returns 0.
        float out;
        EXPECT_EQ(nnCalcMotionFrame(&out, mode, 10.0f, 20.0f, c.frame), c.plays) << c.frame;
        EXPECT_FLOAT_EQ(out, c.frame);
    }
}

// With start and end both 5 the length is 0, so there is nothing to wrap by. Frame 9 must come out
// as 5 and still count as playing, for both repeat and mirror.
TEST(NnMotionFrame, ZeroLengthRangeHoldsItsStart)
{
    float out;
    EXPECT_EQ(nnCalcMotionFrame(&out, NNE_MOTIONTYPE_REPEAT, 5.0f, 5.0f, 9.0f), 1);
    EXPECT_FLOAT_EQ(out, 5.0f);
    EXPECT_EQ(nnCalcMotionFrame(&out, NNE_MOTIONTYPE_MIRROR, 5.0f, 5.0f, 9.0f), 1);
    EXPECT_FLOAT_EQ(out, 5.0f);
}

// Builds a node without parent, child or sibling (-1 means none). flags becomes the type word,
// which carries the switch-off bits as well as the rotation order and the base-matrix bits used
// below.
NNS_NODE _node(uint32_t flags, NNS_VEC3 t, NNS_ANGLE3 r, NNS_VEC3 s)
{
    NNS_NODE n = {};
    n.type = flags;
    n.matrix_id = 0;
    n.parent = n.child = n.sibling = -1;
    n.translation = t;
    n.rotation = r;
    n.scale = s;
    n.inv_init_mtx = nngUnitMatrix;
    return n;
}

// The same range is used for both start and end pairs, and the repeat bit is added to the
// interpolation kind, so a frame at the end of the range wraps unless the motion itself clamps.
// Just the keys pointer is stored: the key array has to outlive the submotion.
NNS_SUBMOTION _sub(uint32_t type, uint32_t ip, int target, float start, float end, int n,
                   const void* keys)
{
    return {type, ip | NNE_MOTIONTYPE_REPEAT, target, start, end, start, end, n, 0, keys};
}

// The tolerance is absolute, 1e-4 per element, which leaves room for rounding in interpolated
// angles and in products formed in another order.
void _expectMatrix(const NNS_MTX44& a, const NNS_MTX44& b, const char* what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], 1e-4f) << what << " element " << i;
}

// The composition T x R x S onto the parent's matrix, built the slow way.
NNS_MTX44 _compose(const NNS_MTX44& parent, NNS_VEC3 t, const NNS_MTX44& r, NNS_VEC3 s)
{
    NNS_MTX44 m;
    // Each step multiplies on the right, so the scale applied last here is the first to act on a
    // point. The next two calls read and write m, which relies on these functions accepting an
    // output that is also an input.
    nnTranslateMatrix(&m, &parent, t.x, t.y, t.z);
    nnMultiplyMatrix(&m, &m, &r);
    nnScaleMatrix(&m, &m, s.x, s.y, s.z);
    return m;
}

// With no channels the node's own translation, rotation and scale are used. Bit 0x1 drops the
// translation, 0x2 the rotation and 0x4 the scale; 0x7 drops all three, so the parent's matrix
// comes back unchanged.
TEST(NnNodeMotionCore, NodeWithoutChannelsComposesItsInitialPoseMinusSwitchedOffParts)
{
    // Zero submotions with a null array: the core must not read the pointer when the count is 0.
    const NNS_MOTION motion = {NNE_MOTIONTYPE_NODE | NNE_MOTIONTYPE_REPEAT, 0, 10, 0, nullptr};
    NNS_MTX44 parent;
    nnMakeTranslateMatrix(&parent, 5, 0, 0);
    const NNS_VEC3 t = {1, 2, 3}, s = {2, 3, 4}, one = {1, 1, 1}, zero = {0, 0, 0};
    const NNS_ANGLE3 a = {0x1000, 0x2000, 0x3000};
    NNS_MTX44 rot;
    nnMakeRotateXYZMatrix(&rot, a.x, a.y, a.z);
    struct Case {
        uint32_t flags;
        NNS_VEC3 t;
        bool rotated;
        NNS_VEC3 s;
    } cases[] = {{0, t, true, s}, {0x1, zero, true, s}, {0x2, t, false, s}, {0x4, t, true, one},
                 {0x7, zero, false, one}};
    for (const Case& c : cases) {
        const NNS_NODE node = _node(c.flags, t, a, s);
        // The matrix argument is both input and output, so it is reloaded with the parent's matrix
        // for each case.
        NNS_MTX44 m = parent;
        // Starts at a value the core would not give, so reading 0 afterwards shows that the hide
        // result is written even without a hide channel.
        int hide = 5;
        EXPECT_EQ(nnCalcNodeMotionCore(&m, &hide, nullptr, &node, 0, &motion, 0, 3.0f), 0);
        EXPECT_EQ(hide, 0);
        _expectMatrix(m, _compose(parent, c.t, c.rotated ? rot : nngUnitMatrix, c.s), "flags");
    }
}

TEST(NnNodeMotionCore, ChannelsReplaceTheInitialValuesTheyName)
{
    // Frame 5 lies halfway between the keys, so x becomes 5, the y angle 0x2000, and the scale (2,
    // 3, 4), the midpoints of 1 to 3, 1 to 5 and 1 to 7. Angles are integers in which 0x4000 is a
    // quarter turn.
    const NNS_KEY_F1 tx[] = {{0, 0}, {10, 10}};
    const NNS_KEY_A32_1 ry[] = {{0, 0}, {10, 0x4000}};
    const NNS_KEY_F3 sxyz[] = {{0, 1, 1, 1}, {10, 3, 5, 7}};
    NNS_SUBMOTION subs[] = {
        _sub(NNE_SMOTTYPE_TRANSLATION_X, NNE_MOTIONIP_LINEAR, 0, 0, 10, 2, tx),
        _sub(NNE_SMOTTYPE_ROTATION_Y, NNE_MOTIONIP_LINEAR, 0, 0, 10, 2, ry),
        _sub(NNE_SMOTTYPE_SCALE_XYZ, NNE_MOTIONIP_LINEAR, 0, 0, 10, 2, sxyz),
    };
    const NNS_MOTION motion = {NNE_MOTIONTYPE_NODE | NNE_MOTIONTYPE_REPEAT, 0, 10, 3, subs};
    // Flag 0x1 switches off the initial translation, but the channel still
    // applies the animated x (with the node's y and z).
    const NNS_NODE node = _node(NNE_NODETYPE_NO_TRANSLATION, {1, 2, 3}, {0x100, 0, 0}, {1, 1, 1});
    NNS_MTX44 m = nngUnitMatrix;
    EXPECT_EQ(nnCalcNodeMotionCore(&m, nullptr, nullptr, &node, 0, &motion, 0, 5.0f), 0);
    NNS_MTX44 rot;
    // The y angle alone is keyed, so the x angle 0x100 still comes from the node. Channels replace
    // single components, not the whole rotation.
    nnMakeRotateXYZMatrix(&rot, 0x100, 0x2000, 0);
    _expectMatrix(m, _compose(nngUnitMatrix, {5, 2, 3}, rot, {2, 3, 4}), "animated");
}

// Slerp halfway between no turn and a quarter turn about z must equal an eighth turn, 0x2000. The
// node's own angles are non-zero on purpose: if they were still applied, the result would no
// longer be a plain z rotation.
TEST(NnNodeMotionCore, QuaternionChannelReplacesTheEulerRotation)
{
    NNS_QUAT q0, q1;
    nnMakeRotateAxisQuaternion(&q0, 0, 0, 1, 0);
    nnMakeRotateAxisQuaternion(&q1, 0, 0, 1, 0x4000);
    const NNS_KEY_QUAT keys[] = {{0, q0}, {10, q1}};
    NNS_SUBMOTION subs[] = {_sub(NNE_SMOTTYPE_QUATERNION, NNE_MOTIONIP_QUAT_SLERP, 0, 0, 10, 2, keys)};
    const NNS_MOTION motion = {NNE_MOTIONTYPE_NODE | NNE_MOTIONTYPE_REPEAT, 0, 10, 1, subs};
    const NNS_NODE node = _node(0, {0, 0, 0}, {0x1234, 0x2345, 0}, {1, 1, 1});
    NNS_MTX44 m = nngUnitMatrix;
    nnCalcNodeMotionCore(&m, nullptr, nullptr, &node, 0, &motion, 0, 5.0f);
    NNS_MTX44 ref;
    nnMakeRotateZMatrix(&ref, 0x2000);
    _expectMatrix(m, ref, "quaternion");
}

// The order is read from the node's type bits: 0x100 selects XZY and 0x400 selects ZXY. The value
// 0x200 names neither and has to fall back to XYZ, as 0 does.
TEST(NnNodeMotionCore, EulerAnglesTurnInTheNodesRotationOrder)
{
    const NNS_MOTION motion = {NNE_MOTIONTYPE_NODE | NNE_MOTIONTYPE_REPEAT, 0, 10, 0, nullptr};
    const NNS_ANGLE3 a = {0x1000, 0x2000, 0x3000};
    struct Case {
        uint32_t order;
        // The library function that builds the reference matrix for this order from the same three
        // angles.
        void (*make)(NNS_MTX44*, int, int, int);
    } cases[] = {{0x000, nnMakeRotateXYZMatrix}, {0x100, nnMakeRotateXZYMatrix},
                 {0x400, nnMakeRotateZXYMatrix}, {0x200, nnMakeRotateXYZMatrix}};
    for (const Case& c : cases) {
        const NNS_NODE node = _node(c.order, {0, 0, 0}, a, {1, 1, 1});
        NNS_MTX44 m = nngUnitMatrix, ref;
        nnCalcNodeMotionCore(&m, nullptr, nullptr, &node, 0, &motion, 0, 0.0f);
        c.make(&ref, a.x, a.y, a.z);
        _expectMatrix(m, ref, "order");
    }
    // Order XYZ turns a point about X first: Rz x Ry x Rx.
    NNS_MTX44 rx, ry, rz, chain;
    // The loop above would not notice an error shared by the core and nnMakeRotateXYZMatrix, so
    // this reference is multiplied from single-axis matrices.
    nnMakeRotateXMatrix(&rx, a.x);
    nnMakeRotateYMatrix(&ry, a.y);
    nnMakeRotateZMatrix(&rz, a.z);
    nnMultiplyMatrix(&chain, &rz, &ry);
    nnMultiplyMatrix(&chain, &chain, &rx);
    const NNS_NODE node = _node(0, {0, 0, 0}, a, {1, 1, 1});
    NNS_MTX44 m = nngUnitMatrix;
    nnCalcNodeMotionCore(&m, nullptr, nullptr, &node, 0, &motion, 0, 0.0f);
    _expectMatrix(m, chain, "XYZ chain");
}

// The parent scales by 2 and moves y by 7, while the base turns about y and moves x by 100. With
// both base flags set the result must be built on the base alone, so neither the 2 nor the 7 may
// show up.
TEST(NnNodeMotionCore, BaseFlagsTakePositionAndOrientationFromTheBaseMatrix)
{
    const NNS_MOTION motion = {NNE_MOTIONTYPE_NODE | NNE_MOTIONTYPE_REPEAT, 0, 10, 0, nullptr};
    NNS_MTX44 base, parent;
    nnMakeRotateYMatrix(&base, 0x4000);
    // Elements 12 to 14 of the column-major matrix hold the translation.
    base.m[12] = 100.0f;
    nnMakeScaleMatrix(&parent, 2, 2, 2);
    parent.m[13] = 7.0f;
    const NNS_NODE node = _node(NNE_NODETYPE_BASE_POSITION | NNE_NODETYPE_BASE_ORIENTATION |
                                    NNE_NODETYPE_NO_ROTATION | NNE_NODETYPE_NO_SCALE,
                                {1, 0, 0}, {0, 0, 0}, {1, 1, 1});
    NNS_MTX44 m = parent;
    nnCalcNodeMotionCore(&m, nullptr, &base, &node, 0, &motion, 0, 0.0f);
    NNS_MTX44 expect = base;
    // The node's own translation (1, 0, 0) is applied in the base's axes: it adds one times the
    // base's first column to the base's position. The other twelve elements stay as they are in
    // the base.
    expect.m[12] = base.m[0] + base.m[12];
    expect.m[13] = base.m[1] + base.m[13];
    expect.m[14] = base.m[2] + base.m[14];
    _expectMatrix(m, expect, "base");

    // Normalising a column drops the inherited scale along that axis.
    const NNS_NODE norm = _node(NNE_NODETYPE_NORMALIZE_Y | NNE_NODETYPE_NO_TRANSLATION, {0, 0, 0},
                                {0, 0, 0}, {1, 1, 1});
    // The call above overwrote m, so the parent is loaded again. Its columns have length 2; only
    // the y column is brought back to length 1, and x keeps its 2. The base matrix may be null
    // here because no base flag is set.
    m = parent;
    nnCalcNodeMotionCore(&m, nullptr, nullptr, &norm, 0, &motion, 0, 0.0f);
    EXPECT_FLOAT_EQ(m.m[0], 2.0f);
    EXPECT_FLOAT_EQ(m.m[5], 1.0f);
}

// Submotions are stored in ascending order of target node, and the scan relies on that. The result
// is the index of the first entry for a later node, which is where that node's scan can begin. If
// no later entry exists, the start index comes back unchanged.
TEST(NnNodeMotionCore, ScanReturnsTheFirstSubmotionOfALaterNode)
{
    const NNS_KEY_F1 k[] = {{0, 1}};
    // Targets are 0, 0, 2 and 3; node 1 has no entry.
    NNS_SUBMOTION subs[] = {
        _sub(NNE_SMOTTYPE_TRANSLATION_X, NNE_MOTIONIP_LINEAR, 0, 0, 10, 1, k),
        _sub(NNE_SMOTTYPE_TRANSLATION_Y, NNE_MOTIONIP_LINEAR, 0, 0, 10, 1, k),
        _sub(NNE_SMOTTYPE_TRANSLATION_X, NNE_MOTIONIP_LINEAR, 2, 0, 10, 1, k),
        _sub(NNE_SMOTTYPE_TRANSLATION_X, NNE_MOTIONIP_LINEAR, 3, 0, 10, 1, k),
    };
    const NNS_MOTION motion = {NNE_MOTIONTYPE_NODE | NNE_MOTIONTYPE_REPEAT, 0, 10, 4, subs};
    const NNS_NODE node = _node(0, {0, 0, 0}, {0, 0, 0}, {1, 1, 1});
    NNS_MTX44 m = nngUnitMatrix;
    // Node 0 uses entries 0 and 1 and stops at 2. Node 1 finds node 2's entry at once and passes 2
    // on without using it. Node 2 uses entry 2 and stops at 3.
    EXPECT_EQ(nnCalcNodeMotionCore(&m, nullptr, nullptr, &node, 0, &motion, 0, 1.0f), 2);
    EXPECT_EQ(nnCalcNodeMotionCore(&m, nullptr, nullptr, &node, 1, &motion, 2, 1.0f), 2);
    EXPECT_EQ(nnCalcNodeMotionCore(&m, nullptr, nullptr, &node, 2, &motion, 2, 1.0f), 3);
    // Node 3 owns the last entry, so nothing later follows and the start index 3 is returned, not
    // 4. A start of 9, past the four entries, is likewise returned as given and must not be used
    // to read the array.
    EXPECT_EQ(nnCalcNodeMotionCore(&m, nullptr, nullptr, &node, 3, &motion, 3, 1.0f), 3);
    EXPECT_EQ(nnCalcNodeMotionCore(&m, nullptr, nullptr, &node, 4, &motion, 9, 1.0f), 9);
}

// The submotion repeats over 0 to 10, so frame 10 alone would wrap to key 0 and the pose would
// jump back to its start. When the motion is of the clamping type, the last key has to hold and x
// stays 10; when the motion repeats, x is 0.
TEST(NnNodeMotionCore, ClampedMotionHoldsARepeatingSubmotionAtItsKeyEnd)
{
    const NNS_KEY_F1 k[] = {{0, 0}, {10, 10}};
    NNS_SUBMOTION sub = _sub(NNE_SMOTTYPE_TRANSLATION_X, NNE_MOTIONIP_LINEAR, 0, 0, 10, 2, k);
    NNS_MOTION motion = {NNE_MOTIONTYPE_NODE | NNE_MOTIONTYPE_CONSTREPEAT, 0, 10, 1, &sub};
    const NNS_NODE node = _node(0, {0, 0, 0}, {0, 0, 0}, {1, 1, 1});
    NNS_MTX44 m = nngUnitMatrix;
    nnCalcNodeMotionCore(&m, nullptr, nullptr, &node, 0, &motion, 0, 10.0f);
    EXPECT_FLOAT_EQ(m.m[12], 10.0f);
    motion.type = NNE_MOTIONTYPE_NODE | NNE_MOTIONTYPE_REPEAT;
    // Without this reset the second translation would be added to the first one's 10.
    m = nngUnitMatrix;
    nnCalcNodeMotionCore(&m, nullptr, nullptr, &node, 0, &motion, 0, 10.0f);
    EXPECT_FLOAT_EQ(m.m[12], 0.0f);
}

// A hide channel steps from 0 to 1 at frame 5. The core reports it for one node through the hide
// pointer, while nnCalcNodeHideMotion goes through the whole motion and sets bit 0 in the status
// word of each target node.
TEST(NnNodeMotion, HideChannelsSetTheHideResultAndStatusBits)
{
    const NNS_KEY_S32 on[] = {{0, 0}, {5, 1}};
    // The second channel differs from the first in target and in interpolation kind, and a hide
    // channel counts only if it is constant.
    NNS_SUBMOTION subs[] = {
        _sub(NNE_SMOTTYPE_NODEHIDE, NNE_MOTIONIP_CONSTANT, 1, 0, 10, 2, on),
        _sub(NNE_SMOTTYPE_NODEHIDE, NNE_MOTIONIP_LINEAR, 2, 0, 10, 2, on),
    };
    const NNS_MOTION motion = {NNE_MOTIONTYPE_NODE | NNE_MOTIONTYPE_REPEAT, 0, 10, 2, subs};
    const NNS_NODE node = _node(0, {0, 0, 0}, {0, 0, 0}, {1, 1, 1});
    NNS_MTX44 m = nngUnitMatrix;
    int hide = -1;
    nnCalcNodeMotionCore(&m, &hide, nullptr, &node, 1, &motion, 0, 6.0f);
    EXPECT_EQ(hide, 1);
    nnCalcNodeMotionCore(&m, &hide, nullptr, &node, 1, &motion, 0, 2.0f);
    EXPECT_EQ(hide, 0);

    // Bit 0x100 stands for state set by others: hiding must add bit 0 and keep the rest. Word 0
    // stays as it was because no channel targets node 0.
    uint32_t status[3] = {0x100, 0x100, 0x100};
    nnCalcNodeHideMotion(status, &motion, 6.0f);
    EXPECT_EQ(status[0], 0x100u);
    EXPECT_EQ(status[1], 0x101u);
    EXPECT_EQ(status[2], 0x100u);  // not a constant channel
    nnCalcNodeHideMotion(status, &motion, 16.0f);  // repeats to 6
    EXPECT_EQ(status[1], 0x101u);
    // The same submotions under a camera motion must leave the status words alone, since their
    // targets are not to be read as nodes.
    const NNS_MOTION camera = {NNE_MOTIONTYPE_CAMERA | NNE_MOTIONTYPE_REPEAT, 0, 10, 2, subs};
    uint32_t other[3] = {};
    nnCalcNodeHideMotion(other, &camera, 6.0f);
    EXPECT_EQ(other[1], 0u);
}

// The callback is a plain function pointer and can't capture a local, so the calls are collected
// here. Tests clear the list before counting.
std::vector<NNS_USERMOTIONCALLBACK_VAL> g_calls;
void _recordCall(NNS_USERMOTIONCALLBACK_VAL* val)
{
    // Stores a copy of the record, so the test can check it after the core has returned.
    g_calls.push_back(*val);
}

TEST(NnNodeMotion, UserDataReachesTheCallbackOnlyWhenInstalledAndTriggered)
{
    // The trigger key sits at frame 2 with value 42. Frame 2.5 is within one frame after it and
    // fires; 3.5 is not.
    const NNS_KEY_U1 trig[] = {{2, 42}};
    const NNS_KEY_F1 fl[] = {{0, 0}, {10, 5}};
    NNS_SUBMOTION subs[] = {
        _sub(NNE_SMOTTYPE_USER_UINT32, NNE_MOTIONIP_TRIGGER, 0, 0, 10, 1, trig),
        _sub(NNE_SMOTTYPE_USER_FLOAT, NNE_MOTIONIP_LINEAR, 0, 0, 10, 2, fl),
    };
    const NNS_MOTION motion = {NNE_MOTIONTYPE_NODE | NNE_MOTIONTYPE_REPEAT, 0, 10, 2, subs};
    const NNS_NODE node = _node(0, {0, 0, 0}, {0, 0, 0}, {1, 1, 1});
    NNS_MTX44 m = nngUnitMatrix;
    g_calls.clear();
    nnSetNodeUserMotionCallback(nullptr);
    nnCalcNodeMotionCore(&m, nullptr, nullptr, &node, 0, &motion, 0, 2.5f);
    EXPECT_TRUE(g_calls.empty());
    NNS_USERMOTIONCALLBACK_VAL val = {};
    // Even a direct call gives 0 while no callback is installed.
    EXPECT_EQ(nnCalcMotionUserData(&val, &subs[1], 2.0f), 0);

    nnSetNodeUserMotionCallback(_recordCall);
    EXPECT_EQ(nnGetNodeUserMotionCallback(), &_recordCall);
    nnCalcNodeMotionCore(&m, nullptr, nullptr, &node, 0, &motion, 0, 2.5f);
    // An assertion rather than an expectation, because the lines below index both entries.
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].value.u, 42u);
    EXPECT_EQ(g_calls[0].submotion_index, 0);
    EXPECT_EQ(g_calls[0].motion, &motion);
    EXPECT_FLOAT_EQ(g_calls[0].frame, 2.5f);
    // The float channel runs from 0 to 5 over ten frames, so frame 2.5 gives 1.25.
    EXPECT_FLOAT_EQ(g_calls[1].value.f, 1.25f);
    EXPECT_EQ(g_calls[1].submotion_type, NNE_SMOTTYPE_USER_FLOAT);

    g_calls.clear();
    // The matrix is not reset between calls because these channels carry user data and the checks
    // look at the recorded calls alone.
    nnCalcNodeMotionCore(&m, nullptr, nullptr, &node, 0, &motion, 0, 3.5f);  // trigger window over
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].submotion_index, 1);
    // The installed callback outlives this test; left in place, it would go on recording for later
    // motions with user channels.
    nnSetNodeUserMotionCallback(nullptr);
}

// A two-node motion laid out as a motion file stores it, relocated, then
// evaluated against known key answers.
struct MotionImage {
    nntest::ImageWriter w;
    // Offsets into the image, not pointers. The refusal test uses them to find the fields it
    // damages.
    uint32_t motion = 0, subs = 0;
    MotionImage()
    {
        // Space for the motion record is reserved first and filled last, because the offset of the
        // submotion array is not known yet.
        motion = w.reserve(sizeof(NNS_MOTION));
        const NNS_KEY_A16_1 rz[] = {{0, 0}, {20, 0x4000}};
        const NNS_KEY_F3 t[] = {{0, 0, 0, 0}, {20, 10, 20, 30}};
        const uint32_t rz_off = w.addArray(rz, 2);
        const uint32_t t_off = w.addArray(t, 2);
        // The key pointers start as null and are linked to the key arrays' offsets once the
        // records are in the image.
        NNS_SUBMOTION s[2] = {
            _sub(NNE_SMOTTYPE_ROTATION_Z | NNE_SMOTTYPE_ANGLE_16, NNE_MOTIONIP_LINEAR, 0, 0, 20, 2, nullptr),
            _sub(NNE_SMOTTYPE_TRANSLATION_XYZ, NNE_MOTIONIP_LINEAR, 1, 0, 20, 2, nullptr),
        };
        subs = w.addArray(s, 2);
        w.link(subs + offsetof(NNS_SUBMOTION, keys), rz_off);
        w.link(subs + sizeof(NNS_SUBMOTION) + offsetof(NNS_SUBMOTION, keys), t_off);
        // Has to come before the link below: it writes the whole record, including a null
        // submotions pointer, and would wipe out a link made earlier.
        w.set(motion, NNS_MOTION{NNE_MOTIONTYPE_NODE | NNE_MOTIONTYPE_REPEAT, 0, 20, 2, nullptr});
        w.link(motion + offsetof(NNS_MOTION, submotions), subs);
    }
};

TEST(NnMotionImage, RelocatedMotionPosesNodesWithTheKeyAnswers)
{
    MotionImage mi;
    std::vector<uint32_t> image = mi.w.image();
    // The size is passed in bytes while the image is held as 32-bit words, hence the factor of 4.
    // The offsets tell the function which fields to relocate.
    const NNS_MOTION* motion = nnSetUpMotionImage(image.data(), image.size() * 4, mi.w.offsets().data(),
                                                  static_cast<int>(mi.w.offsets().size()), mi.motion);
    ASSERT_NE(motion, nullptr);
    const NNS_NODE root = _node(0, {0, 0, 0}, {0, 0, 0}, {1, 1, 1});
    const NNS_NODE child = _node(0, {1, 1, 1}, {0, 0, 0}, {1, 1, 1});
    float frame;
    // Frame 30 in a repeating range of 0 to 20 maps to 10, the midpoint of both key pairs.
    ASSERT_EQ(nnCalcMotionFrame(&frame, motion->type, motion->start_frame, motion->end_frame, 30.0f), 1);
    EXPECT_FLOAT_EQ(frame, 10.0f);
    NNS_MTX44 m0 = nngUnitMatrix;
    const int next = nnCalcNodeMotionCore(&m0, nullptr, nullptr, &root, 0, motion, 0, frame);
    EXPECT_EQ(next, 1);
    NNS_MTX44 ref;
    nnMakeRotateZMatrix(&ref, 0x2000);  // half of the quarter turn
    _expectMatrix(m0, ref, "root");
    // The child starts from its parent's finished matrix, and its scan starts at next, where the
    // root's scan stopped.
    NNS_MTX44 m1 = m0;
    nnCalcNodeMotionCore(&m1, nullptr, nullptr, &child, 1, motion, next, frame);
    NNS_VEC3 origin = {0, 0, 0}, p;
    nnTransformVector(&p, &m1, &origin);
    // The channel's midpoint replaces the child's own (1, 1, 1). Turning about z leaves the depth
    // alone, so z stays 15.
    NNS_VEC3 local = {5, 10, 15};
    NNS_VEC3 expect;
    nnTransformVector(&expect, &m0, &local);
    EXPECT_NEAR(p.x, expect.x, 1e-4f);
    EXPECT_NEAR(p.y, expect.y, 1e-4f);
    EXPECT_NEAR(p.z, 15.0f, 1e-4f);
}

TEST(NnMotionImage, KeyArraysRunningPastTheImageAreRefused)
{
    // Each case damages one field of an otherwise valid image and names the text that must appear
    // on stderr, so an image refused for some other reason doesn't pass.
    struct Case {
        const char* name;
        void (*apply)(MotionImage&);
        const char* message;
    } cases[] = {
        {"key count too large",
         [](MotionImage& m) { m.w.set<int32_t>(m.subs + offsetof(NNS_SUBMOTION, key_count), 5000); },
         "submotion keys"},
        {"submotion count too large",
         [](MotionImage& m) { m.w.set<int32_t>(m.motion + offsetof(NNS_MOTION, submotion_count), 99); },
         "submotion array"},
        {"no keys", [](MotionImage& m) { m.w.set<int32_t>(m.subs + offsetof(NNS_SUBMOTION, key_count), 0); },
         "submotion without keys"},
        {"negative target", [](MotionImage& m) { m.w.set<int32_t>(m.subs + offsetof(NNS_SUBMOTION, id), -1); },
         "submotion target below 0"},
    };
    for (const Case& c : cases) {
        MotionImage mi;
        c.apply(mi);
        std::vector<uint32_t> image = mi.w.image();
        // Kept to check that a refused image is left word for word as it was, with no pointer
        // already relocated.
        const std::vector<uint32_t> stored = image;
        // The capture has to be ended by GetCapturedStderr before the next pass can start a new
        // one.
        testing::internal::CaptureStderr();
        EXPECT_EQ(nnSetUpMotionImage(image.data(), image.size() * 4, mi.w.offsets().data(),
                                     static_cast<int>(mi.w.offsets().size()), mi.motion),
                  nullptr)
            << c.name;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.message), std::string::npos) << c.name << ": " << err;
        EXPECT_TRUE(image == stored) << c.name;
    }
}

// A size of 0 means that the channel and interpolation kind have no key format together, such as
// Bezier keys with 16-bit angles or a linear hide channel. A quaternion key takes 20 bytes: a
// frame and four floats.
TEST(NnMotionImage, KeySizesFollowTheChannelAndKind)
{
    struct Case {
        uint32_t type, ip;
        size_t size;
    } cases[] = {
        {NNE_SMOTTYPE_ROTATION_X, NNE_MOTIONIP_BEZIER, 24},
        {NNE_SMOTTYPE_ROTATION_X | NNE_SMOTTYPE_ANGLE_16, NNE_MOTIONIP_SISPLINE, 12},
        {NNE_SMOTTYPE_ROTATION_X | NNE_SMOTTYPE_ANGLE_16, NNE_MOTIONIP_BEZIER, 0},
        {NNE_SMOTTYPE_ROTATION_XYZ, NNE_MOTIONIP_QUAT_SQUAD, 16},
        {NNE_SMOTTYPE_ROTATION_XYZ | NNE_SMOTTYPE_ANGLE_16, NNE_MOTIONIP_LINEAR, 8},
        {NNE_SMOTTYPE_QUATERNION, NNE_MOTIONIP_QUAT_LERP, 20},
        {NNE_SMOTTYPE_TRANSLATION_XYZ, NNE_MOTIONIP_BEZIER, 0},
        {NNE_SMOTTYPE_SCALE_Y, NNE_MOTIONIP_SISPLINE, 16},
        {NNE_SMOTTYPE_USER_UINT32, NNE_MOTIONIP_TRIGGER, 8},
        {NNE_SMOTTYPE_NODEHIDE, NNE_MOTIONIP_CONSTANT, 8},
        {NNE_SMOTTYPE_NODEHIDE, NNE_MOTIONIP_LINEAR, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nnGetNodeSubMotionKeySize(c.type, c.ip), c.size) << std::hex << c.type << " " << c.ip;
}

}  // namespace
