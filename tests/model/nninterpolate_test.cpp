/*
 * Checks the key-frame interpolation functions by running them on small key arrays and comparing
 * the results with hand-worked values or an independent reference. The frames chosen lie inside
 * segments, exactly on keys and outside the key range, because each variant treats these cases
 * differently. Bezier results are compared with a bisection solver defined here, and quaternion
 * results with the library's own two-key functions given the expected segment parameter. The
 * trigger test changes a global window length and puts it back before it ends.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "model/Math/Interpolate/nninterpolate.h"

namespace {

struct FrameCase {
    float frame;
    double expect;
};

TEST(NnInterpolate, LinearAndConstantF1BlendStepAndExtendTheFirstSegment)
{
    const NNS_KEY_F1 keys[] = {{0.0f, 10.0f}, {10.0f, 20.0f}, {20.0f, 0.0f}};
    // Frame -5 lies half a segment before the first key, so the blend gives 10 + (-0.5) * 10 = 5.
    // Past the last key nothing is extended: 25 gives the last value, 0.
    const FrameCase linear[] = {{5, 15}, {10, 20}, {15, 10}, {20, 0}, {25, 0}, {-5, 5}};
    for (const FrameCase& c : linear) {
        float v;
        nnInterpolateLinearF1(keys, 3, c.frame, &v);
        EXPECT_FLOAT_EQ(v, c.expect) << "frame " << c.frame;
    }
    // A key takes over exactly at its own frame: 9.99 still gives 10, and 10 gives 20. Frames
    // before the first key give its value instead of extending the segment.
    const FrameCase step[] = {{-5, 10}, {0, 10}, {9.99f, 10}, {10, 20}, {30, 0}};
    for (const FrameCase& c : step) {
        float v;
        nnInterpolateConstantF1(keys, 3, c.frame, &v);
        EXPECT_FLOAT_EQ(v, c.expect) << "frame " << c.frame;
    }
}

TEST(NnInterpolate, LinearF2AndF3BlendEveryComponent)
{
    // Frame 1 of 4 is a quarter of the segment, so the components become 0.25 * 4 = 1 and 10 +
    // 0.25 * 20 = 15.
    const NNS_KEY_F2 k2[] = {{0.0f, {0.0f, 10.0f}}, {4.0f, {4.0f, 30.0f}}};
    float v2[2];
    nnInterpolateLinearF2(k2, 2, 1.0f, v2);
    EXPECT_FLOAT_EQ(v2[0], 1.0f);
    EXPECT_FLOAT_EQ(v2[1], 15.0f);
    nnInterpolateConstantF2(k2, 2, 3.0f, v2);
    EXPECT_FLOAT_EQ(v2[1], 10.0f);

    const NNS_KEY_F3 k3[] = {{0.0f, 0.0f, 10.0f, 100.0f}, {4.0f, 4.0f, 30.0f, -100.0f}};
    float v3[3];
    nnInterpolateLinearF3(k3, 2, 1.0f, v3);
    EXPECT_FLOAT_EQ(v3[0], 1.0f);
    EXPECT_FLOAT_EQ(v3[1], 15.0f);
    EXPECT_FLOAT_EQ(v3[2], 50.0f);
    nnInterpolateLinearF3(k3, 2, 9.0f, v3);
    EXPECT_FLOAT_EQ(v3[2], -100.0f);
    nnInterpolateConstantF3(k3, 2, 4.0f, v3);
    EXPECT_FLOAT_EQ(v3[1], 30.0f);
}

// Hermite with zero slopes from 0 to 10 over [0, 10] is 10 (3h^2 - 2h^3).
TEST(NnInterpolate, SISplineFollowsTheHermiteFormulaForEveryKeyLayout)
{
    const NNS_KEY_SISPLINE_F1 f1[] = {{0, 0, 0, 0}, {10, 10, 0, 0}};
    // With h = 0.25 the formula gives 10 * (0.1875 - 0.03125) = 1.5625. Frame -5 runs the cubic on
    // at h = -0.5, where the bracket is 0.75 + 0.25 = 1, hence 10; frame 12 holds the last value.
    const FrameCase cases[] = {{2.5f, 1.5625}, {5, 5}, {-5, 10}, {12, 10}};
    for (const FrameCase& c : cases) {
        float v;
        nnInterpolateSISplineF1(f1, 2, c.frame, &v);
        EXPECT_FLOAT_EQ(v, c.expect) << "frame " << c.frame;
    }
    // Slopes: 1 out of the first key, 3 into the second, over dv = 10, df = 10.
    const NNS_KEY_SISPLINE_F1 sloped[] = {{0, 0, 0, 1}, {10, 10, 3, 0}};
    float v;
    nnInterpolateSISplineF1(sloped, 2, 4.0f, &v);
    const double h = 0.4;
    // The cubic in nested form, with both slopes scaled by df = 10. It works out to 0.4 * (10 +
    // 0.4 * (-20 + 0.4 * 20)) = 2.08.
    const double ref = h * (10 + h * (30 - 10 * (2 + 3) + h * (-20 + 10 * (1 + 3))));
    EXPECT_NEAR(v, ref, 1e-5);

    const NNS_KEY_SISPLINE_A32 a32[] = {{0, 0, 0, 0}, {10, 10000, 0, 0}};
    int32_t a;
    nnInterpolateSISplineA32_1(a32, 2, 2.5f, &a);
    EXPECT_EQ(a, 1562);  // 1562.5 truncated

    // 16-bit: the difference is taken the short way, the result wraps.
    const NNS_KEY_SISPLINE_A16 a16[] = {{0, 0x7000, 0, 0}, {10, -0x7000, 0, 0}};
    // The plain difference is -0xE000, which in 16 bits is +0x2000. Half of that added to 0x7000
    // is 0x8000, held by an int16_t as -32768. Frame 11.5 is past the end and returns the last key
    // unchanged.
    int16_t s;
    nnInterpolateSISplineA16_1(a16, 2, 5.0f, &s);
    EXPECT_EQ(s, -32768);
    nnInterpolateSISplineA16_1(a16, 2, 11.5f, &s);
    EXPECT_EQ(s, -0x7000);
}

// Reference Bezier in double precision: solve X(t) = f by bisection.
double _referenceBezier(double f0, double y0, double odx, double ody, double f1, double y1,
                        double idx, double idy, double f)
{
    auto bez = [](double p0, double p1, double p2, double p3, double t) {
        const double u = 1 - t;
        return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
    };
    // Bisection needs X(t) to rise steadily, which holds here because the curves tested have their
    // frame control points in rising order. Each pass keeps the half containing f, and 60 halvings
    // bring lo and hi together to the limit of a double.
    double lo = 0, hi = 1;
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2;
        (bez(f0, f0 + odx, f1 + idx, f1, mid) < f ? lo : hi) = mid;
    }
    return bez(y0, y0 + ody, y1 + idy, y1, lo);
}

TEST(NnInterpolate, BezierAgreesWithTheCurveThroughItsHandles)
{
    // After frame and value come the incoming handle and then the outgoing one, each an offset
    // from its key, as the reference calls below show. The second array has unequal handles, so
    // swapping them would change the result.
    const NNS_KEY_BEZIER_F1 keys[] = {{0, 0, 0, 0, 5, 0}, {10, 10, -5, 0, 0, 0}};
    const NNS_KEY_BEZIER_F1 skew[] = {{0, 2, 0, 0, 2, 6}, {10, -4, -7, 3, 0, 0}};
    for (float f : {0.5f, 2.0f, 5.0f, 7.3f, 9.9f}) {
        float v;
        nnInterpolateBezierF1(keys, 2, f, &v);
        EXPECT_NEAR(v, _referenceBezier(0, 0, 5, 0, 10, 10, -5, 0, f), 2e-3) << "frame " << f;
        nnInterpolateBezierF1(skew, 2, f, &v);
        EXPECT_NEAR(v, _referenceBezier(0, 2, 2, 6, 10, -4, -7, 3, f), 2e-3) << "frame " << f;
    }
    float v;
    nnInterpolateBezierF1(keys, 2, 15.0f, &v);
    EXPECT_FLOAT_EQ(v, 10.0f);

    // Handles one third of the way along both axes make the curve a straight line, so frame 2.5
    // gives 250, with a tolerance of 1 for the conversion to an integer.
    const NNS_KEY_BEZIER_A32 angles[] = {{0, 0, 0, 0, 10.0f / 3, 1000.0f / 3},
                                         {10, 1000, -10.0f / 3, -1000.0f / 3, 0, 0}};
    int32_t a;
    nnInterpolateBezierA32_1(angles, 2, 2.5f, &a);
    EXPECT_NEAR(a, 250, 1);
}

TEST(NnInterpolate, SolveBezierWithStraightHandlesReturnsTheLinearParameter)
{
    // The frame control points are 1, 4, 7 and 10, evenly spaced, so X(t) = 1 + 9t and t = (f - 1)
    // / 9, for example 1/3 at frame 4.
    for (float f : {1.0f, 4.0f, 7.5f}) {
        EXPECT_FLOAT_EQ(nnSolveBezier(1.0f, 3.0f, 10.0f, -3.0f, f), (f - 1.0f) / 9.0f);
    }
    // A curve that stalls (both handles on the far key) still lands on the frame.
    const float t = nnSolveBezier(0.0f, 10.0f, 10.0f, 0.0f, 9.0f);
    // Control points 0, 10, 10, 10 give x = 10 * (1 - (1 - t)^3), whose slope falls to zero at t =
    // 1. The first point's term is left out because that point is 0.
    const double x = 3 * (1 - t) * (1 - t) * t * 10 + 3 * (1 - t) * t * t * 10 + t * t * t * 10;
    EXPECT_NEAR(x, 9.0, 1e-2);
}

TEST(NnInterpolate, ThirtyTwoBitAnglesBlendWithoutWrapping)
{
    const NNS_KEY_A32_1 one[] = {{0, 0}, {3, -10}};
    int32_t a;
    nnInterpolateLinearA32_1(one, 2, 1.0f, &a);
    EXPECT_EQ(a, -3);  // -3.33 toward zero
    nnInterpolateConstantA32_1(one, 2, 2.9f, &a);
    EXPECT_EQ(a, 0);

    // The end angles of the 16-bit tests, but here the midpoint of 0x7000 and -0x7000 is 0, since
    // the 32-bit difference is not wrapped.
    const NNS_KEY_A32_3 three[] = {{0, 0x7000, 0, 100}, {10, -0x7000, 1000, -100}};
    NNS_ANGLE3 r;
    nnInterpolateLinearA32_3(three, 2, 5.0f, &r);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 500);
    EXPECT_EQ(r.z, 0);
    nnInterpolateConstantA32_3(three, 2, 10.0f, &r);
    EXPECT_EQ(r.x, -0x7000);
}

TEST(NnInterpolate, SixteenBitAnglesTakeTheShortWayInFixedPoint)
{
    const NNS_KEY_A16_1 half[] = {{0, 0x7000}, {10, -0x7000}};
    int16_t a;
    nnInterpolateLinearA16_1(half, 2, 5.0f, &a);
    EXPECT_EQ(static_cast<uint16_t>(a), 0x8000);

    // Whole-number frame search, float-frame formula, floor by arithmetic shift.
    const NNS_KEY_A16_1 keys[] = {{0, 0}, {2, 200}};
    // A frame is worth 100 here, so -1 extends the first segment to -100. Frame 2.5 is past the
    // last key and holds 200 rather than going on to 250.
    const FrameCase cases[] = {{1.9f, 190}, {2.5f, 200}, {-1.0f, -100}, {1.0f, 100}};
    for (const FrameCase& c : cases) {
        nnInterpolateLinearA16_1(keys, 2, c.frame, &a);
        EXPECT_EQ(a, c.expect) << "frame " << c.frame;
    }
    nnInterpolateConstantA16_1(keys, 2, 1.99f, &a);
    EXPECT_EQ(a, 0);

    const NNS_KEY_A16_3 k3[] = {{0, 0x7000, 0, 10}, {10, -0x7000, 1000, 20}};
    int16_t v[3];
    nnInterpolateLinearA16_3(k3, 2, 5.0f, v);
    EXPECT_EQ(static_cast<uint16_t>(v[0]), 0x8000);
    EXPECT_EQ(v[1], 500);
    EXPECT_EQ(v[2], 15);
    nnInterpolateConstantA16_3(k3, 2, 10.0f, v);
    EXPECT_EQ(v[1], 1000);
}

// Compares component by component, so q and -q count as different although they describe the same
// rotation: results must match the reference in sign too.
void _expectQuat(const NNS_QUAT& a, const NNS_QUAT& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
    EXPECT_NEAR(a.w, b.w, 1e-5f) << what;
}

// Four rotations keyed at frames 0 to 3. With keys one frame apart, the whole part of a frame
// names the segment and the fraction is the parameter given to the two-key functions.
class NnQuaternionKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        const int angles[4][3] = {{0, 0, 0}, {0x1000, 0x800, 0}, {0x2000, 0x1800, 0x400}, {0x3000, 0, 0x1000}};
        for (int i = 0; i < 4; ++i) {
            nnMakeRotateXYZQuaternion(&q_[i], angles[i][0], angles[i][1], angles[i][2]);
            keys_[i] = {static_cast<float>(i), q_[i]};
        }
    }
    NNS_QUAT q_[4];
    NNS_KEY_QUAT keys_[4];
};

TEST_F(NnQuaternionKeys, LerpSlerpAndConstantUseTheSegmentParameter)
{
    NNS_QUAT out, ref;
    nnInterpolateLerpQuat_4(keys_, 4, 1.25f, &out);
    nnLerpQuaternion(&ref, &q_[1], &q_[2], 0.25f);
    _expectQuat(out, ref, "lerp");
    nnInterpolateSlerpQuat_4(keys_, 4, 1.25f, &out);
    nnSlerpQuaternion(&ref, &q_[1], &q_[2], 0.25f);
    _expectQuat(out, ref, "slerp");
    nnInterpolateConstantQuat_4(keys_, 4, 1.99f, &out);
    _expectQuat(out, q_[1], "constant");
    nnInterpolateSlerpQuat_4(keys_, 4, 7.0f, &out);
    _expectQuat(out, q_[3], "after the last key");
}

TEST_F(NnQuaternionKeys, SquadUsesSplineTangentsOnInnerSegmentsAndSlerpAtTheEnds)
{
    // Each squad tangent is built from a key and its two neighbours. Of the three segments only 1
    // to 2 has a key on both sides, so frames 0.5 and 2.5 must match slerp.
    NNS_QUAT out, a, b, ref;
    nnInterpolateSquadQuat_4(keys_, 4, 1.5f, &out);
    nnSplineQuaternion(&a, &q_[0], &q_[1], &q_[2]);
    nnSplineQuaternion(&b, &q_[1], &q_[2], &q_[3]);
    nnSquadQuaternion(&ref, &q_[1], &a, &b, &q_[2], 0.5f);
    _expectQuat(out, ref, "inner segment");

    NNS_QUAT slerp;
    for (float f : {0.5f, 2.5f}) {
        nnInterpolateSquadQuat_4(keys_, 4, f, &out);
        nnInterpolateSlerpQuat_4(keys_, 4, f, &slerp);
        _expectQuat(out, slerp, "end segment");
    }
}

TEST(NnInterpolate, AngleTripleQuaternionKernelsBuildKeysInTheGivenOrder)
{
    const NNS_KEY_A32_3 k32[] = {{0, 0x1000, 0x2000, 0x3000}, {10, -0x1000, 0x800, 0}};
    const NNS_KEY_A16_3 k16[] = {{0, 0x1000, 0x2000, 0x3000}, {10, -0x1000, 0x800, 0}};
    struct Order {
        int code;
        void (*make)(NNS_QUAT*, int, int, int);
    } orders[] = {{NNE_ROTATION_XYZ, nnMakeRotateXYZQuaternion},
                  {NNE_ROTATION_XZY, nnMakeRotateXZYQuaternion},
                  {NNE_ROTATION_ZXY, nnMakeRotateZXYQuaternion}};
    for (const Order& o : orders) {
        NNS_QUAT q0, q1, ref, out;
        o.make(&q0, 0x1000, 0x2000, 0x3000);
        o.make(&q1, -0x1000, 0x800, 0);
        nnSlerpQuaternion(&ref, &q0, &q1, 0.3f);
        nnInterpolateSlerpA32_3(k32, 2, 3.0f, &out, o.code);
        _expectQuat(out, ref, "slerp 32");
        nnInterpolateSlerpA16_3(k16, 2, 3.0f, &out, o.code);
        _expectQuat(out, ref, "slerp 16");
        nnLerpQuaternion(&ref, &q0, &q1, 0.3f);
        nnInterpolateLerpA32_3(k32, 2, 3.0f, &out, o.code);
        _expectQuat(out, ref, "lerp 32");
        nnInterpolateLerpA16_3(k16, 2, 3.0f, &out, o.code);
        _expectQuat(out, ref, "lerp 16");
        nnInterpolateSquadA16_3(k16, 2, 12.0f, &out, o.code);
        _expectQuat(out, q1, "last key");
        nnInterpolateSquadA32_3(k32, 2, 3.0f, &out, o.code);
        // ref holds the lerp result by now, so the slerp is computed again. Two keys have no inner
        // segment, hence squad gives slerp.
        nnSlerpQuaternion(&ref, &q0, &q1, 0.3f);
        _expectQuat(out, ref, "squad of two keys");
    }
}

TEST(NnInterpolate, UnsignedLinearBlendsInFloatAndKeepsTheLow32Bits)
{
    const NNS_KEY_U1 keys[] = {{0, 4000000000u}, {10, 0}};
    uint32_t v;
    nnInterpolateLinearU1(keys, 2, 5.0f, &v);
    EXPECT_EQ(v, 2000000000u);
    nnInterpolateLinearU1(keys, 2, -5.0f, &v);
    EXPECT_EQ(v, 1705032704u);  // 6000000000 mod 2^32
    nnInterpolateConstantU1(keys, 2, 9.0f, &v);
    EXPECT_EQ(v, 4000000000u);
}

TEST(NnInterpolate, TriggerIsActiveThroughTheWindowAfterItsKey)
{
    // The window is 1 frame and includes its end: 4.0 is active, 4.01 is not. Frame 2.0, before
    // the only key, is active as well. Starting v at 99 shows that the inactive case writes 0.
    const NNS_KEY_U1 key[] = {{3.0f, 7}};
    struct Case {
        float frame;
        uint32_t value;
        int result;
    } cases[] = {{3.5f, 7, 1}, {4.0f, 7, 1}, {4.01f, 0, 0}, {2.0f, 7, 1}};
    for (const Case& c : cases) {
        uint32_t v = 99;
        EXPECT_EQ(nnInterpolateTriggerU1(key, 1, c.frame, &v), c.result) << c.frame;
        EXPECT_EQ(v, c.value) << c.frame;
    }
    nngNodeUserMotionTriggerTime = 2.0f;
    uint32_t v;
    EXPECT_EQ(nnInterpolateTriggerU1(key, 1, 4.5f, &v), 1);
    // The window length is global, so it goes back to the 1 frame that the table above depends on.
    nngNodeUserMotionTriggerTime = 1.0f;
}

TEST(NnInterpolate, ConstantS32SearchesWithAWholeNumberFrame)
{
    // The frame is cut to a whole number before the search: 2.9 becomes 2, which is before the key
    // at 2.5, so 11 stays until frame 3.
    const NNS_KEY_S32 keys[] = {{0.0f, 11}, {2.5f, 22}};
    int32_t v;
    nnInterpolateConstantS32_1(keys, 2, 2.9f, &v);
    EXPECT_EQ(v, 11);
    nnInterpolateConstantS32_1(keys, 2, 3.0f, &v);
    EXPECT_EQ(v, 22);
}

TEST(NnInterpolate, OneKeyGivesItsValueAtEveryFrame)
{
    const NNS_KEY_F1 f1[] = {{5, 3.5f}};
    // Slopes and handles are nonzero, so any use of them without a second key would move the
    // result away from 3.5.
    const NNS_KEY_SISPLINE_F1 sf[] = {{5, 3.5f, 1, 1}};
    const NNS_KEY_BEZIER_F1 bf[] = {{5, 3.5f, 1, 1, 1, 1}};
    const NNS_KEY_A16_1 a16[] = {{5, -1234}};
    const NNS_KEY_A32_3 a3[] = {{5, 1, 2, 3}};
    for (float f : {-100.0f, 0.0f, 5.0f, 1e6f}) {
        float v;
        nnInterpolateLinearF1(f1, 1, f, &v);
        EXPECT_EQ(v, 3.5f);
        nnInterpolateSISplineF1(sf, 1, f, &v);
        EXPECT_EQ(v, 3.5f);
        nnInterpolateBezierF1(bf, 1, f, &v);
        EXPECT_EQ(v, 3.5f);
        int16_t s;
        nnInterpolateLinearA16_1(a16, 1, f, &s);
        EXPECT_EQ(s, -1234);
        NNS_ANGLE3 r;
        nnInterpolateLinearA32_3(a3, 1, f, &r);
        EXPECT_EQ(r.z, 3);
        NNS_QUAT q, ref;
        nnInterpolateSquadA32_3(a3, 1, f, &q, NNE_ROTATION_ZXY);
        nnMakeRotateZXYQuaternion(&ref, 1, 2, 3);
        _expectQuat(q, ref, "one angle key");
    }
}

}  // namespace
