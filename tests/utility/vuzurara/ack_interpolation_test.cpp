/*
 * Checks the effect engine's interpolation code against formulas written out independently. For
 * the spline, a table of key sets is turned into engine keys by makeKeys and run through both the
 * engine's spline and the kit's, while Reference evaluates the same keys in double precision. The
 * two splines must agree exactly, and the engine's must match the reference within a tolerance.
 * Further tests cover the ends of the time range, easing, splines with fewer than two keys and the
 * reset. The last two compare the Bezier steppers and the single-call formulas with their
 * polynomials.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "spangle/nn/hy_spk_interpolation.h"
#include "utility/vuzurara/ack_interpolation.h"

namespace {

using Key = _ackInterpolationKBSpline::Key;

// The tables fill this by position, so the order matters: {4, 5, 2, -1, 0.3, -0.4, 0.6, 0, 0} is
// time 4, point (5, 2, -1), tension 0.3, continuity -0.4, bias 0.6 and no ease.
struct KeyIn {
    float time, x, y, z, tension, continuity, bias, easeIn, easeOut;
};

std::vector<Key> makeKeys(const std::vector<KeyIn>& in)
{
    std::vector<Key> keys(in.size());
    for (size_t i = 0; i < in.size(); i++) {
        const KeyIn& k = in[i];
        _ackInterpolationKBSpline::SetKey(keys[i], k.time, k.x, k.y, k.z, k.tension, k.continuity, k.bias, k.easeIn,
                                          k.easeOut);
    }
    return keys;
}

// The curve written out from its definition in double precision: tangents by
// the Kochanek-Bartels rules, then eased Hermite segments.
struct Reference {
    std::vector<KeyIn> k;
    bool closed, wraps;
    // Tangents per component and key: in[c][i] arrives at key i, out[c][i] leaves it. They are
    // already scaled to the segment they belong to, so at() uses them without a time factor.
    std::vector<double> in[3], out[3];

    Reference(const std::vector<KeyIn>& keys, bool closedCurve, bool repeat)
        : k(keys), closed(closedCurve), wraps(closedCurve || repeat)
    {
        // The index of the last key, not the number of keys; it is also the number of segments.
        const size_t n = k.size() - 1;
        for (int c = 0; c < 3; c++) {
            in[c].assign(k.size(), 0.0);
            out[c].assign(k.size(), 0.0);
        }
        // With two keys there is no neighbour to average with, so both tangents are the chord
        // scaled by 1 - tension. In the "two keys, tension" case the x chord is 10, giving 7.5 out
        // of key 0 and 5 into key 1.
        if (k.size() < 3) {
            for (int c = 0; c < 3; c++) {
                const double chord = p(1, c) - p(0, c);
                out[c][0] = chord * (1 - k[0].tension);
                in[c][1] = chord * (1 - k[1].tension);
            }
            return;
        }
        for (size_t i = 1; i < n; i++)
            interior(i - 1, i, i + 1, k[i - 1].time, k[i].time, k[i + 1].time);
        if (!closed) {
            for (int c = 0; c < 3; c++) {
                // An open end gets half of (three chords minus the plain tangent at the
                // neighbour), which makes the second derivative zero there when tensions,
                // continuity and bias are zero. For "first key after zero", x gives 1.5 * 2 - (-1
                // * 4 / 14), about 3.29.
                out[c][0] = (1 - k[0].tension) * (1.5 * (p(1, c) - p(0, c)) - (p(2, c) - p(0, c)) *
                                                      (k[1].time - k[0].time) / (2 * (k[2].time - k[0].time)));
                in[c][n] = (1 - k[n].tension) * (1.5 * (p(n, c) - p(n - 1, c)) - (p(n, c) - p(n - 2, c)) *
                                                     (k[n].time - k[n - 1].time) / (2 * (k[n].time - k[n - 2].time)));
            }
        } else {
            // On a closed curve the last key repeats the first, so the neighbours of both are keys
            // n - 1 and 1. Times are shifted by the last key's time until they ascend: the "closed
            // loop" case has 7, 0, 3 for key 0, which becomes 7, 10, 13.
            const double tn = k[n].time;
            double a = k[n - 1].time, b = k[0].time, c = k[1].time;
            if (b < a) {
                b += tn;
                c += tn;
            } else if (b > c) {
                c += tn;
            }
            interior(n - 1, 0, 1, a, b, c);
            // The last key gets the same neighbours, and in the table's closed case the same times
            // 7, 10, 13. As its position and parameters equal those of key 0, the tangents agree
            // and the loop closes smoothly.
            a = k[n - 1].time;
            b = tn;
            c = k[1].time + tn;
            if (a > b)
                b = 2 * tn;
            else if (k[1].time >= tn)
                c = k[1].time;
            interior(n - 1, n, 1, a, b, c);
        }
    }
    double p(size_t i, int c) const { return c == 0 ? k[i].x : c == 1 ? k[i].y : k[i].z; }
    // The times a, b, c of the previous, current and next key are passed separately from the
    // indices because the closed ends need shifted ones. Each tangent is weighted by its own
    // segment's share of c - a. For x at the middle of "three keys, tcb", back is 5 and fwd is -4:
    // in is (7.84 - 0.672) * 0.4 = 2.8672 and out is (3.36 - 1.568) * 0.6 = 1.0752.
    void interior(size_t pi, size_t i, size_t ni, double a, double b, double c)
    {
        const double ten = k[i].tension, cont = k[i].continuity, bias = k[i].bias;
        for (int d = 0; d < 3; d++) {
            const double back = p(i, d) - p(pi, d), fwd = p(ni, d) - p(i, d);
            in[d][i] = ((1 + bias) * (1 - cont) * (1 - ten) * back + (1 - bias) * (1 + cont) * (1 - ten) * fwd) *
                       (b - a) / (c - a);
            out[d][i] = ((1 + bias) * (1 + cont) * (1 - ten) * back + (1 - bias) * (1 - cont) * (1 - ten) * fwd) *
                        (c - b) / (c - a);
        }
    }
    // Maps the linear parameter h to an eased one: a parabola over the first e0, a straight line,
    // then a parabola over the last e1.
    static double ease(double h, double e0, double e1)
    {
        const double s = e0 + e1;
        if (s == 0)
            return h;
        // Eases that overlap are scaled to sum to 1, which leaves no straight part: 0.8 and 0.6
        // become about 0.571 and 0.429.
        if (s > 1) {
            e0 /= s;
            e1 /= s;
        }
        // Chosen so that the pieces meet and the end is 1. With eases 0.3 and 0.4, m is 1 / 1.3,
        // and h = 0.5 falls on the line: 0.7 / 1.3, about 0.538.
        const double m = 1 / (2 - e0 - e1);
        // With e0 zero this is false for h from 0 up, so the division by e0 is not reached.
        if (h < e0)
            return m / e0 * h * h;
        // Without arrival ease the linear part reaches h = 1 (its limit), where
        // the closing rule would give 0/0.
        if (h < 1 - e1 || e1 == 0)
            return m * (2 * h - e0);
        return 1 - m / e1 * (1 - h) * (1 - h);
    }
    double at(double t, int c) const
    {
        const size_t n = k.size() - 1;
        const double first = k[0].time, last = k[n].time;
        // The end is pulled back by 0.0001 in single precision, as the float code does it; for a
        // last key at 10, both 10 and 25 are evaluated at about 9.9999.
        if (t < 0)
            t = 0;
        else if (t >= last)
            t = static_cast<double>(static_cast<float>(last) - 0.0001f);
        // Comes after the clamp, so a time past the end does not start another cycle. The result
        // is offset by the first key: with keys from 2 to 10, time 0 becomes 2, 7 becomes 9, and 9
        // becomes 1 + 2 = 3.
        if (wraps)
            t = std::fmod(t, last - first) + first;
        if (t < first)
            return p(0, c);
        // A time exactly on a key belongs to the segment that ends there, so h can be 1: for keys
        // at 0, 5 and 10, time 5 gives segment 0. The bound n - 1 keeps i + 1 a valid key.
        size_t i = 0;
        while (i < n - 1 && !(t <= k[i + 1].time))
            i++;
        // A segment is eased by the departure of its first key and the arrival of its second.
        const double h = ease((t - k[i].time) / (k[i + 1].time - k[i].time), k[i].easeOut, k[i + 1].easeIn);
        const double h2 = h * h, h3 = h2 * h;
        return p(i, c) * (2 * h3 - 3 * h2 + 1) + p(i + 1, c) * (3 * h2 - 2 * h3) + out[c][i] * (h3 - 2 * h2 + h) +
               in[c][i + 1] * (h3 - h2);
    }
};

struct SplineCase {
    const char* name;
    std::vector<KeyIn> keys;
    bool closed, repeat;
    std::vector<float> times;
};

std::vector<SplineCase> splineCases()
{
    // Times before zero, on keys, between them and past the end; it suits the curves here whose
    // last key is at 10.
    const std::vector<float> wide = {-5, 0, 0.5f, 1, 2.5f, 3, 4.25f, 6, 7.5f, 9.99f, 10, 11, 25};
    return {
        {"two keys, tension", {{0, 0, 1, 2, 0.25f, 0, 0, 0, 0}, {10, 10, -3, 4, 0.5f, 0, 0, 0, 0}}, false, false, wide},
        {"three keys, tcb", {{0, 0, 0, 0, 0, 0, 0, 0, 0}, {4, 5, 2, -1, 0.3f, -0.4f, 0.6f, 0, 0}, {10, 1, 8, 3, 0, 0, 0, 0, 0}},
         false, false, wide},
        {"five keys, unequal spacing",
         {{0, 0, 0, 0, 0, 0, 0, 0, 0},
          {1, 3, 1, 0, 0.2f, 0.1f, -0.3f, 0, 0},
          {2.5f, -2, 4, 1, -0.5f, 0.5f, 0.2f, 0, 0},
          {6, 1, 0, 5, 0.1f, -0.2f, 0.4f, 0, 0},
          {10, 7, 2, 2, 0, 0, 0, 0, 0}},
         false, false, wide},
        {"ease on both sides",
         {{0, 0, 0, 0, 0, 0, 0, 0, 0.3f}, {5, 4, 2, 1, 0, 0, 0, 0.4f, 0.8f}, {10, 2, 6, 0, 0, 0, 0, 0.6f, 0}},
         false, false, wide},
        {"ease only at departure", {{0, 0, 0, 0, 0, 0, 0, 0, 0.5f}, {5, 5, 0, 0, 0, 0, 0, 0, 0}, {10, 0, 5, 0, 0, 0, 0, 0, 0}},
         false, false, {0, 1, 2.5f, 4.99f, 5, 7}},
        {"closed loop",
         {{0, 0, 0, 0, 0.1f, 0.2f, 0, 0, 0},
          {3, 4, 0, 1, 0, 0, 0.3f, 0, 0},
          {7, 0, 4, 2, 0.2f, -0.1f, 0, 0, 0},
          {10, 0, 0, 0, 0.1f, 0.2f, 0, 0, 0}},
         true, false, wide},
        {"repeating open curve",
         {{2, 1, 0, 0, 0, 0, 0, 0, 0}, {5, 4, 2, 0, 0, 0, 0, 0, 0}, {8, 0, 3, 1, 0, 0, 0, 0, 0}, {10, 2, 2, 2, 0, 0, 0, 0, 0}},
         false, true, {-1, 0, 1, 2, 3.5f, 7, 9, 9.99f, 10, 13.5f, 30}},
        {"first key after zero", {{2, 1, 1, 1, 0, 0, 0, 0, 0}, {6, 3, 0, 2, 0, 0, 0, 0, 0}, {9, 0, 5, 1, 0, 0, 0, 0, 0}},
         false, false, {-1, 0, 1.5f, 2, 4, 8.5f, 12}},
    };
}

TEST(AckKBSpline, AgreesWithTheCurveWrittenOutAndWithTheKitsSpline)
{
    for (const SplineCase& c : splineCases()) {
        SCOPED_TRACE(c.name);
        std::vector<Key> keys = makeKeys(c.keys);
        _ackInterpolationKBSpline s;
        ASSERT_EQ(s.Create(keys.data(), static_cast<unsigned>(keys.size())), 1);
        EXPECT_EQ(std::string(s.tag, 4), "ACIK");
        // The end tangents depend on whether the curve is closed, so the flags are set first and
        // the derivatives are computed again after them.
        s.closed = c.closed;
        s.repeat = c.repeat;
        s.calcPositionDerivs();
        // The kit's spline takes the same key array, so a difference in results cannot come from
        // the input.
        SpkInterpolationKBSpline kit(keys.data(), static_cast<unsigned>(keys.size()));
        kit.SetClosed(c.closed);
        kit.SetCyclic(c.repeat);
        kit.calcPositionDerivs();
        const Reference ref(c.keys, c.closed, c.repeat);
        for (float t : c.times) {
            SCOPED_TRACE(t);
            float x = 0, y = 0, z = 0, kx = 0, ky = 0, kz = 0;
            s.GetPosition(x, y, z, t);
            kit.GetPosition(kx, ky, kz, t);
            const float got[3] = {x, y, z};
            // The reference works in double, so it is compared with a tolerance that grows with
            // the value: 2e-4 near 0, 2.2e-3 at 10. The two float splines below must be equal to
            // the bit.
            for (int d = 0; d < 3; d++)
                EXPECT_NEAR(got[d], ref.at(t, d), 2e-4 * (1 + std::fabs(ref.at(t, d))));
            EXPECT_EQ(x, kx);
            EXPECT_EQ(y, ky);
            EXPECT_EQ(z, kz);
        }
    }
}

TEST(AckKBSpline, TimeAtOrPastTheLastKeyIsEvaluatedJustBeforeIt)
{
    std::vector<Key> keys = makeKeys({{0, 0, 0, 0, 0, 0, 0, 0, 0}, {10, 10, 0, 0, 0, 0, 0, 0, 0}});
    _ackInterpolationKBSpline s(keys.data(), 2);
    // The 7 in w is a marker: GetPosition must write x, y and z only.
    SpVector v(0, 0, 0, 7);
    s.GetPosition(v, 50.0f);
    EXPECT_LT(v.x, 10.0f);
    EXPECT_NEAR(v.x, 10.0f - 0.0001f, 2e-5f);
    EXPECT_EQ(v.w, 7.0f);
    // Two keys, no tension: tangents are the chord, the segment is a straight line.
    s.GetPosition(v, 2.5f);
    // When both tangents equal the chord, the Hermite segment reduces to p0 + h * chord, here 0 +
    // 0.25 * 10.
    EXPECT_FLOAT_EQ(v.x, 2.5f);
}

TEST(AckKBSpline, ZeroEaseOnBothSidesIsPlainLinearParameter)
{
    for (float h : {0.0f, 0.2f, 0.5f, 0.9f, 1.0f})
        EXPECT_EQ(_ackInterpolationKBSpline::Ease(h, 0, 0), h);
    // Full ease both sides: 2h^2 up to the middle.
    EXPECT_FLOAT_EQ(_ackInterpolationKBSpline::Ease(0.25f, 1, 1), 0.125f);
    // No arrival ease: the segment still ends at 1 rather than at 1 - k/0 * 0.
    EXPECT_FLOAT_EQ(_ackInterpolationKBSpline::Ease(1.0f, 0.5f, 0.0f), 1.0f);
}

TEST(AckKBSpline, WithoutTwoKeysItAnswersAFixedPosition)
{
    std::vector<Key> one = makeKeys({{3, 1, 2, 3, 0, 0, 0, 0, 0}});
    _ackInterpolationKBSpline s(one.data(), 1);
    EXPECT_EQ(s.GetState(), 1);
    for (float t : {-1.0f, 0.0f, 3.0f, 100.0f}) {
        // Start values that differ from the key, so a call that wrote nothing would show.
        float x = -1, y = -1, z = -1;
        s.GetPosition(x, y, z, t);
        EXPECT_EQ(x, 1.0f);
        EXPECT_EQ(y, 2.0f);
        EXPECT_EQ(z, 3.0f);
    }
    // One key spans no time, so wrapping would take a remainder by zero; the fixed position must
    // be answered before that.
    s.repeat = 1;
    float x = -1, y = -1, z = -1;
    s.GetPosition(x, y, z, 5.0f);
    EXPECT_EQ(x, 1.0f);

    _ackInterpolationKBSpline empty;
    EXPECT_EQ(empty.GetState(), 0);
    empty.GetPosition(x, y, z, 1.0f);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(z, 0.0f);
    // A failed Create on a spline that held a key must also drop the old key, not keep answering
    // with it.
    EXPECT_EQ(s.Create(one.data(), 0), 0);
    EXPECT_EQ(s.GetState(), 0);
    EXPECT_EQ(s.keys, nullptr);
    x = 5;
    s.GetPosition(x, y, z, 1.0f);
    EXPECT_EQ(x, 0.0f);

    // A key array too large to allocate leaves the spline empty; nothing is copied.
    std::vector<Key> two = makeKeys({{0, 1, 1, 1, 0, 0, 0, 0, 0}, {1, 2, 2, 2, 0, 0, 0, 0, 0}});
    // The vector holds just two keys, so copying the claimed number would read far past its end;
    // the call has to fail before the copy.
    EXPECT_EQ(s.Create(two.data(), 0x10000000u), 0);
    EXPECT_EQ(s.GetState(), 0);
    EXPECT_EQ(s.keys, nullptr);
    x = 5;
    s.GetPosition(x, y, z, 0.5f);
    EXPECT_EQ(x, 0.0f);
}

TEST(AckKBSpline, InitializeForgetsKeysAndFlags)
{
    std::vector<Key> keys = makeKeys({{0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0, 0, 0, 0}});
    _ackInterpolationKBSpline s(keys.data(), 2);
    s.closed = 1;
    // Initialize sets the pointer to null without freeing the array, so the test keeps it and
    // deletes it itself.
    Key* held = s.keys;
    EXPECT_EQ(s.Initialize(), 0);
    EXPECT_EQ(s.keys, nullptr);
    EXPECT_EQ(s.closed, 0u);
    EXPECT_EQ(s.GetState(), 0);
    delete[] held;
}

// With the control values 2, -6, 10 used below, t = 0.25 gives 1.125 - 2.25 + 0.625 = -0.5.
float quadBezier(const float p[3], float t) { return (1 - t) * (1 - t) * p[0] + 2 * t * (1 - t) * p[1] + t * t * p[2]; }

TEST(AckBezierStepper, StepsThroughTheCurveAtEachMultipleOfTheStep)
{
    const float p[3] = {2, -6, 10};
    _ackInterpolationBezierAD3 s(p, 0.0f, 0.25f);
    const SpVector pts[3] = {SpVector(0, 1, 2, 5), SpVector(4, -3, 0), SpVector(8, 8, -2)};
    _ackInterpolationBezierAD3Point sp(pts, 0.0f, 0.25f);
    // The first Next() answers the start itself and each later one is a step on, so five calls
    // cover 0 to 1. Both steppers are called exactly once per round to stay level with t.
    for (int i = 0; i <= 4; i++) {
        const float t = 0.25f * i;
        EXPECT_NEAR(s.Next(), quadBezier(p, t), 1e-5f) << t;
        const SpVector* r = sp.Next();
        // Regroups the points by component so the scalar formula can check x, y and z separately;
        // w is not checked.
        const float px[3] = {pts[0].x, pts[1].x, pts[2].x}, py[3] = {pts[0].y, pts[1].y, pts[2].y},
                    pz[3] = {pts[0].z, pts[1].z, pts[2].z};
        EXPECT_NEAR(r->x, quadBezier(px, t), 1e-5f) << t;
        EXPECT_NEAR(r->y, quadBezier(py, t), 1e-5f) << t;
        EXPECT_NEAR(r->z, quadBezier(pz, t), 1e-5f) << t;
    }
    // A start inside the curve.
    _ackInterpolationBezierAD3 mid(p, 0.5f, 0.1f);
    // Each call advances the stepper, so the order of these lines matters: they expect 0, 1.04 and
    // 2.56.
    EXPECT_NEAR(mid.Next(), quadBezier(p, 0.5f), 1e-5f);
    EXPECT_NEAR(mid.Next(), quadBezier(p, 0.6f), 1e-5f);
    EXPECT_NEAR(mid.Next(), quadBezier(p, 0.7f), 1e-5f);
}

TEST(AckFormulas, MatchTheirPolynomials)
{
    // The same four numbers are read differently by each formula: as samples at 0, 1 and 2, as two
    // end values followed by two tangents, or as three or four control values. Some x lie outside
    // 0 to 1, so a formula that clamped its parameter would fail.
    const float p[4] = {1.5f, -2.0f, 4.0f, 0.5f};
    for (float x : {-1.0f, 0.0f, 0.3f, 0.5f, 1.0f, 1.7f, 2.0f, 3.0f}) {
        SCOPED_TRACE(x);
        // Lagrange form of the parabola through (0, p0), (1, p1), (2, p2).
        const double nev = p[0] * (x - 1) * (x - 2) / 2 - p[1] * x * (x - 2) + p[2] * x * (x - 1) / 2;
        // At x = 0.5 the three terms are 0.5625, -1.5 and -0.5, which sum to -1.4375.
        EXPECT_NEAR(_ackInterpolationNeville3(p, x), nev, 1e-4);
        const double x2 = x * x, x3 = x2 * x;
        EXPECT_NEAR(_ackInterpolationHermite(p, x),
                    p[0] * (2 * x3 - 3 * x2 + 1) + p[1] * (3 * x2 - 2 * x3) + p[2] * (x3 - 2 * x2 + x) + p[3] * (x3 - x2),
                    1e-4);
        EXPECT_NEAR(_ackInterpolationBezier3(p, x), quadBezier(p, x), 1e-4);
        const double a = 1 - x;
        EXPECT_NEAR(_ackInterpolationBezier4(p, x),
                    p[0] * a * a * a + 3 * p[1] * x * a * a + 3 * p[2] * x2 * a + p[3] * x3, 1e-4);
    }
}

}  // namespace
