/*
 * Checks the key-framed spline, the Bezier steppers and the free curve evaluators against values
 * worked out by hand. The spline tests build keys with key(), hand them to
 * SpkInterpolationKBSpline, which derives tangents from the neighbouring keys, and read positions
 * back through xAt(). Because key() derives y and z from x, a one-number expectation covers three
 * axes. Settings such as SetCyclic and SetClosed are changed after construction, and the
 * closed-path test recomputes the tangents before reading them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "spangle/nn/hy_spk_interpolation.h"

namespace {

using Key = SpkInterpolationKBSpline::Key;

// The position is (x, 2x, -x), so key(10, 10) sits at (10, 20, -10). That fixed ratio is what
// xAt() relies on.
Key key(float time, float x, float tension = 0.0f, float easeTo = 0.0f, float easeFrom = 0.0f)
{
    Key k;
    std::memset(static_cast<void*>(&k), 0x7F, sizeof(k));  // SetKey leaves the unused words alone
    SpkInterpolationKBSpline::SetKey(k, time, x, 2.0f * x, -x, tension, 0.0f, 0.0f, easeTo, easeFrom);
    return k;
}

// Returns x after checking that y and z kept the ratio set by key(). The start values of -1 break
// that ratio (y would have to be -2), so a GetPosition that writes nothing fails here.
float xAt(SpkInterpolationKBSpline& s, float t)
{
    float x = -1, y = -1, z = -1;
    s.GetPosition(x, y, z, t);
    EXPECT_FLOAT_EQ(y, 2.0f * x);
    EXPECT_FLOAT_EQ(z, -x);
    return x;
}

TEST(SpkKBSpline, SetKeyFillsTheNamedFieldsOnly)
{
    Key k = key(3.0f, 1.0f, 0.5f, 0.25f, 0.75f);
    EXPECT_EQ(k.time, 3.0f);
    EXPECT_EQ(k.reserved, 0.0f);
    EXPECT_EQ(k.pos.y, 2.0f);
    EXPECT_EQ(k.inTangent.x, 0.0f);
    EXPECT_EQ(k.outTangent.z, 0.0f);
    EXPECT_EQ(k.tension, 0.5f);
    EXPECT_EQ(k.easeTo, 0.25f);
    EXPECT_EQ(k.easeFrom, 0.75f);
    // The word is compared as bits through memcpy, which shows the fill pattern from key()
    // survived SetKey exactly.
    uint32_t untouched;
    std::memcpy(&untouched, &k.unused[1], 4);
    EXPECT_EQ(untouched, 0x7F7F7F7Fu);
}

TEST(SpkKBSpline, TwoKeysClampAtBothEnds)
{
    const Key keys[2] = {key(0, 0), key(10, 10)};
    SpkInterpolationKBSpline s(keys, 2);
    ASSERT_EQ(s.GetState(), 1);
    EXPECT_STREQ(std::string(s.Tag(), 4).c_str(), "IZIK");
    EXPECT_FLOAT_EQ(xAt(s, 5.0f), 5.0f);
    EXPECT_FLOAT_EQ(xAt(s, -3.0f), 0.0f);
    // The last key is approached but not reached: the result at time 10 is a little under 10, and
    // any later time gives exactly that same value.
    const float end = xAt(s, 10.0f);
    EXPECT_LT(end, 10.0f);
    EXPECT_NEAR(end, 10.0f, 1e-3f);
    EXPECT_EQ(xAt(s, 12.0f), end);
    // The vector overload writes x, y and z only; the 8 in w has to survive.
    SpVector v(0, 0, 0, 8);
    s.GetPosition(v, 2.5f);
    EXPECT_FLOAT_EQ(v.x, 2.5f);
    EXPECT_EQ(v.w, 8.0f);
}

TEST(SpkKBSpline, CyclicTimesWrapOverTheKeyRange)
{
    const Key keys[2] = {key(10, 0), key(20, 10)};
    SpkInterpolationKBSpline s(keys, 2);
    EXPECT_FLOAT_EQ(xAt(s, 3.0f), 0.0f);  // before the first key: P0
    const float at15 = xAt(s, 15.0f);
    // The range is 20 - 10 = 10, so with cycling on, time 5 becomes 15. The check at time 3 has to
    // come before this call, since cycling would turn 3 into 13.
    s.SetCyclic(true);
    EXPECT_FLOAT_EQ(xAt(s, 5.0f), at15);
    EXPECT_FLOAT_EQ(at15, 5.0f);
}

TEST(SpkKBSpline, EaseRule)
{
    SpkInterpolationKBSpline s;
    // With both weights at 1 the curve is 2u² in the first half, 2 * 0.0625 = 0.125, and its
    // mirror image in the second, 1 - 0.125 = 0.875.
    EXPECT_FLOAT_EQ(s.Ease(0.25f, 1.0f, 1.0f), 0.125f);
    EXPECT_FLOAT_EQ(s.Ease(0.75f, 1.0f, 1.0f), 0.875f);
    EXPECT_FLOAT_EQ(s.Ease(0.4f, 0.0f, 0.0f), 0.4f);
    // Ease only at the start: the end of the segment is still reached.
    EXPECT_FLOAT_EQ(s.Ease(1.0f, 0.5f, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(s.Ease(0.0f, 0.0f, 0.5f), 0.0f);

    // A segment takes easeFrom of its first key and easeTo of its second, so these two keys give
    // it the weights (1, 1) used above.
    const Key keys[2] = {key(0, 0, 0, 0, 1.0f), key(10, 10, 0, 1.0f, 0)};
    SpkInterpolationKBSpline eased(keys, 2);
    // Time 2.5 is a quarter of the segment, and Ease(0.25, 1, 1) turns it into 0.125.
    const float u = 0.125f;
    const float h = 3 * u * u - 2 * u * u * u;  // blend of the eased parameter
    // Both tangents are 10 here, which makes the curve a straight line in u: 0.4296875 + 0.8203125
    // = 1.25.
    const float tangent = (u - 2 * u * u + u * u * u) * 10 + (u * u * u - u * u) * 10;
    EXPECT_NEAR(xAt(eased, 2.5f), 10 * h + tangent, 1e-5f);
}

TEST(SpkKBSpline, FullTensionGivesTheCubicEaseOfEachSegment)
{
    const Key keys[4] = {key(0, 0, 1), key(10, 10, 1), key(20, 30, 1), key(40, -10, 1)};
    SpkInterpolationKBSpline s(keys, 4);
    for (unsigned i = 0; i < 4; i++) {
        // No segment arrives at the first key of an open path, so its inTangent is left out of the
        // check.
        if (i > 0) {
            EXPECT_EQ(s.GetKeys()[i].inTangent.x, 0.0f);
        }
        EXPECT_EQ(s.GetKeys()[i].outTangent.x, 0.0f);
    }
    // Both sample times lie a quarter into their segments: 2.5 of 10 and 5 of 20. The blend is
    // 0.15625, giving 13.125 and 23.75.
    const float g = 0.25f;
    const float e = 3 * g * g - 2 * g * g * g;
    EXPECT_NEAR(xAt(s, 12.5f), 10 + 20 * e, 1e-4f);
    EXPECT_NEAR(xAt(s, 25.0f), 30 - 40 * e, 1e-4f);
}

TEST(SpkKBSpline, MiddleTangentsFollowTheGeneralRule)
{
    const Key keys[3] = {key(0, 0), key(10, 10), key(30, 50)};
    SpkInterpolationKBSpline s(keys, 3);
    const Key& k1 = s.GetKeys()[1];
    // dp = 10, dn = 40, no shape: in = 50 * 10/30, out = 50 * 20/30.
    EXPECT_FLOAT_EQ(k1.inTangent.x, 50.0f / 3.0f);
    EXPECT_FLOAT_EQ(k1.outTangent.x, 100.0f / 3.0f);
    // Open ends: c = 0.25 - 10 / 60; out0 = 50 c + 25 + (10 - 25) 1.5.
    const float c = 0.25f - 10.0f / 60.0f;
    // In numbers, 4.1667 + 25 - 22.5 = 6.6667. The 25 is half of dp + dn.
    EXPECT_FLOAT_EQ(s.GetKeys()[0].outTangent.x, 50 * c + 25 + (10 - 25) * 1.5f);
    const float g = 0.25f - 20.0f / 60.0f;
    EXPECT_FLOAT_EQ(s.GetKeys()[2].inTangent.x, 50 * g + 25 + (40 - 25) * 1.5f);
    // The spline passes through its keys.
    EXPECT_FLOAT_EQ(xAt(s, 10.0f), 10.0f);
}

TEST(SpkKBSpline, WrappedPredecessorTimeIsShiftedByTheLastTime)
{
    Key keys[3] = {key(0, 0), key(10, 10), key(30, 50)};
    SpkInterpolationKBSpline s(keys, 3);
    // These three keys stand apart from the spline; CompDeriv takes from it only the last key
    // time, 30, and writes the tangents into the middle key.
    Key prev = key(25, 0), cur = key(5, 10), next = key(15, 40);
    s.CompDeriv(&prev, &cur, &next);
    // tc = 35, tn = 45: (dp 10 + dn 30) times 10/20 both ways; unshifted
    // times would give the ratio -20/-10.
    EXPECT_FLOAT_EQ(cur.inTangent.x, 20.0f);
    EXPECT_FLOAT_EQ(cur.outTangent.x, 20.0f);
    // Now the next key is the one that wraps: 10 is less than 20, so 30 is added to it alone.
    Key p2 = key(0, 0), c2 = key(20, 10), n2 = key(10, 40);
    s.CompDeriv(&p2, &c2, &n2);
    // tn = 40: in ratio 20/40, out ratio 20/40.
    EXPECT_FLOAT_EQ(c2.inTangent.x, 20.0f);
}

TEST(SpkKBSpline, ClosedPathUsesTheGeneralRuleAtBothEnds)
{
    const Key keys[4] = {key(0, 0), key(10, 10), key(20, 30), key(30, 0)};
    SpkInterpolationKBSpline s(keys, 4);
    s.SetClosed(true);
    // The constructor worked on an open path, so the tangents are computed again once the path is
    // closed.
    s.calcPositionDerivs();
    const Key* k = s.GetKeys();
    // Key 0: prev key 2 (t 20 > 0, so tc = 30, tn = 40); dp = 0 - 30, dn = 10.
    EXPECT_FLOAT_EQ(k[0].inTangent.x, (-30.0f + 10.0f) * 10.0f / 20.0f);
    // Key 3 repeats the position of key 0 and gets the same tangent, -10, so the path has no kink
    // where it joins.
    EXPECT_FLOAT_EQ(k[3].outTangent.x, (-30.0f + 10.0f) * 10.0f / 20.0f);
    EXPECT_FLOAT_EQ(xAt(s, 45.0f), xAt(s, 29.9999f));  // at or past the end: no wrap
}

TEST(SpkKBSpline, FewerThanTwoKeysAreRefused)
{
    const Key keys[2] = {key(0, 3), key(10, 4)};
    testing::internal::CaptureStderr();
    SpkInterpolationKBSpline one(keys, 1);
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
    EXPECT_EQ(one.GetState(), 0);
    float x = 42, y = 42, z = 42;
    // A spline in state 0 leaves the output arguments as the caller set them.
    one.GetPosition(x, y, z, 1.0f);
    EXPECT_EQ(x, 42.0f);

    SpkInterpolationKBSpline s(keys, 2);
    ASSERT_EQ(s.GetState(), 1);
    testing::internal::CaptureStderr();
    // A refused Create also drops the keys held so far, yet the object can be filled again
    // afterwards.
    EXPECT_EQ(s.Create(keys, 0), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.GetState(), 0);
    EXPECT_EQ(s.GetKeyCount(), 0u);
    EXPECT_EQ(s.Create(keys, 2), 1);
    EXPECT_FLOAT_EQ(xAt(s, 5.0f), 3.5f);
}

TEST(SpkBezierStepper, StepsAlongTheQuadratic)
{
    const float p[3] = {0, 1, 0};
    SpkInterpolationBezierAD3 b(p, 0.0f, 0.5f);
    // The first Next gives the value at the start parameter; the step is added for the following
    // call.
    EXPECT_FLOAT_EQ(b.Next(), 0.0f);
    EXPECT_FLOAT_EQ(b.Next(), 0.5f);
    EXPECT_FLOAT_EQ(b.Next(), 0.0f);

    const float q[3] = {2, -1, 5};
    auto bez = [&](float s) { return (1 - s) * (1 - s) * q[0] + 2 * s * (1 - s) * q[1] + s * s * q[2]; };
    SpkInterpolationBezierAD3 c;
    c.Create(q, 0.2f, 0.1f);
    for (int i = 0; i < 12; i++)  // beyond 1: the parameter is not bounded
        EXPECT_NEAR(c.Next(), bez(0.2f + 0.1f * i), 1e-5f) << i;

    const SpVector pts[3] = {SpVector(0, 0, 0), SpVector(1, 2, 3), SpVector(0, 4, -2)};
    SpkInterpolationBezierAD3Point pp(pts, 0.0f, 0.5f);
    const SpVector* r = pp.Next();
    EXPECT_EQ(r->y, 0.0f);
    r = pp.Next();
    EXPECT_FLOAT_EQ(r->x, 0.5f);
    EXPECT_FLOAT_EQ(r->y, 2.0f);
    EXPECT_FLOAT_EQ(r->z, 1.0f);
    r = pp.Next();
    EXPECT_FLOAT_EQ(r->y, 4.0f);
    EXPECT_FLOAT_EQ(r->z, -2.0f);
}

TEST(SpkEvaluators, KnownValues)
{
    const float n[3] = {0, 1, 4};
    // The samples 0, 1, 4 are the squares at 0, 1, 2, so the parabola through them extends to 9 at
    // 3.
    EXPECT_FLOAT_EQ(SpkInterpolationNeville3(n, 3.0f), 9.0f);
    EXPECT_FLOAT_EQ(SpkInterpolationNeville3(n, 1.0f), 1.0f);
    const float b4[4] = {0, 1, 2, 3};
    EXPECT_FLOAT_EQ(SpkInterpolationBezier4(b4, 0.5f), 1.5f);
    const float b4b[4] = {1, 0, 0, 0};
    EXPECT_FLOAT_EQ(SpkInterpolationBezier4(b4b, 0.5f), 0.125f);
    const float h[4] = {0, 1, 0, 0};
    EXPECT_FLOAT_EQ(SpkInterpolationHermite(h, 0.5f), 0.5f);
    const float hs[4] = {0, 0, 1, 0};  // start slope only
    EXPECT_FLOAT_EQ(SpkInterpolationHermite(hs, 0.5f), 0.125f);
    const float he[4] = {0, 0, 0, 1};  // end slope only
    EXPECT_FLOAT_EQ(SpkInterpolationHermite(he, 0.5f), -0.125f);
    const float b3[3] = {0, 1, 0};
    EXPECT_FLOAT_EQ(SpkInterpolationBezier3(b3, 0.5f), 0.5f);
    const float b3b[3] = {2, 2, 6};
    EXPECT_FLOAT_EQ(SpkInterpolationBezier3(b3b, 0.5f), 3.0f);
}

}  // namespace
