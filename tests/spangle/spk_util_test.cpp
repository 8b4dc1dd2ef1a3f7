/*
 * Checks small helpers for scalar math, angles, random numbers, memory, vectors and logging
 * against values worked out by hand or by the standard library. Integer angles count 65536 units
 * to a full turn, so 0x4000 is a quarter. The random cases depend on the global rand() state: they
 * record a seed's sequence, seed again and predict each result, so a helper that drew more or
 * fewer numbers than expected would put later draws out of step.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "spangle/nn/hy_spk_util.h"

namespace {

TEST(SpkScalar, RoundingToZeroFloorAndFraction)
{
    // SpkRoundOff cuts toward zero while SpkFloor goes down, so -2.7 gives -2 and -3, and the
    // fraction is what the cut leaves, -0.7. The last row lies above 2^24, where a float has no
    // fractional part, so it must come back unchanged.
    const struct {
        float x, roundOff, floor, fraction;
    } cases[] = {
        {2.7f, 2.0f, 2.0f, 0.7f},   {-2.7f, -2.0f, -3.0f, -0.7f}, {-2.5f, -2.0f, -3.0f, -0.5f},
        {-2.25f, -2.0f, -3.0f, -0.25f}, {3.0f, 3.0f, 3.0f, 0.0f},  {0.0f, 0.0f, 0.0f, 0.0f},
        {16777216.5e1f, 16777216.5e1f, 16777216.5e1f, 0.0f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SpkRoundOff(c.x), c.roundOff) << c.x;
        EXPECT_EQ(SpkFloor(c.x), c.floor) << c.x;
        EXPECT_NEAR(SpkFraction(c.x), c.fraction, 1e-6f) << c.x;
    }
}

TEST(SpkScalar, ModKeepsTheSignOfTheDividend)
{
    // The quotient is cut toward zero: -7 is -2 times 3 with -1 left over, and the sign of the
    // divisor has no effect.
    EXPECT_EQ(SpkMod(-7.0f, 3.0f), -1.0f);
    EXPECT_EQ(SpkMod(7.0f, -3.0f), 1.0f);
    EXPECT_EQ(SpkMod(7.5f, 2.0f), 1.5f);
    EXPECT_TRUE(std::isnan(SpkMod(1.0f, 0.0f)));
    EXPECT_EQ(SpkAbs(-0.0f), 0.0f);
    EXPECT_FALSE(std::signbit(SpkAbs(-3.0f)));
    EXPECT_FLOAT_EQ(SpkPow(2.0f, 10.0f), 1024.0f);
    EXPECT_FLOAT_EQ(SpkSqrt(2.25f), 1.5f);
}

TEST(SpkTrig, ArcTangentsOnTheFourAxes)
{
    // The negative x axis gives +32768, not -32768. The results are plain ints, not wrapped to 16
    // bits.
    const struct {
        float y, x;
        int angle;
    } cases[] = {{0, 1, 0}, {1, 0, 16384}, {0, -1, 32768}, {-1, 0, -16384}};
    for (const auto& c : cases)
        EXPECT_EQ(SpkArcTan2(c.y, c.x), c.angle) << c.y << ", " << c.x;
    // The M form answers in radians, here half of pi.
    EXPECT_FLOAT_EQ(SpkArcTan2M(1, 0), 1.5707964f);
    EXPECT_EQ(SpkArcCos(0.0f), 16384);
    EXPECT_EQ(SpkArcCos(1.0f), 0);
    EXPECT_EQ(SpkArcTan(1.0f), 8192);
    EXPECT_EQ(SpkArcTan(-1.0f), -8192);
}

TEST(SpkTrig, SineCosineAndTangentOfTurnUnits)
{
    EXPECT_NEAR(SpkSin(0x4000), 1.0f, 1e-6f);
    EXPECT_NEAR(SpkCos(0x8000), -1.0f, 1e-6f);
    // Only the low 16 bits count.
    EXPECT_EQ(SpkSin(0x12345), SpkSin(0x2345));
    float s = 0, c = 0;
    SpkSinCos(&s, &c, 0x2000);
    EXPECT_EQ(s, SpkSin(0x2000));
    EXPECT_EQ(c, SpkCos(0x2000));
    EXPECT_NEAR(s, 0.70710677f, 1e-5f);
    EXPECT_NEAR(SpkTan(0x2000), 1.0f, 1e-5f);
    // -0x1000 is -22.5 degrees, whose tangent is 1 minus the square root of 2.
    EXPECT_NEAR(SpkTan(-0x1000), -0.41421356f, 1e-5f);
}

TEST(SpkTrig, ClampPaiFoldsIntoHalfTurn)
{
    // An angle beyond a quarter turn is mirrored to the one within a quarter turn of zero that has
    // the same sine. 0x6000, 135 degrees, becomes pi/4; 0xE000, 315 degrees, becomes -pi/4;
    // 0x12000 first wraps to 0x2000.
    EXPECT_NEAR(_Ang2ClampPai(0x8000), 0.0f, 1e-6f);
    EXPECT_NEAR(_Ang2ClampPai(0x6000), 0.78539816f, 1e-6f);
    EXPECT_NEAR(_Ang2ClampPai(0x2000), 0.78539816f, 1e-6f);
    EXPECT_NEAR(_Ang2ClampPai(0xE000), -0.78539816f, 1e-6f);
    EXPECT_NEAR(_Ang2ClampPai(0x12000), 0.78539816f, 1e-6f);
    for (int a = 0; a < 0x10000; a += 0x0777)
        EXPECT_NEAR(std::sin(_Ang2ClampPai(a)), SpkSin(a), 5e-5f) << a;
}

// Replays the rand() sequence of a seed.
std::vector<int> randSequence(unsigned seed, int n)
{
    std::srand(seed);
    std::vector<int> v(n);
    for (int& r : v)
        r = std::rand();
    // Seeding again makes the helper's first draw equal v[0].
    std::srand(seed);
    return v;
}

TEST(SpkRandom, IntegerDrawsFollowTheirFormula)
{
    const std::vector<int> seq = randSequence(1234, 600);
    // With n = 1 the result can only be 0, but each call must still use up one draw, or the next
    // loop would start at the wrong place in seq.
    for (int i = 0; i < 200; i++)
        EXPECT_EQ(SpkRandomI(1), 0u);
    // The draw's remainder, 0 to 29999, is scaled by n / 29999. For n = 10, 15000 gives 5, while
    // 29999 gives 10, which the last modulo turns into 0 to keep the result below n.
    for (int i = 200; i < 400; i++) {
        const unsigned n = 1 + i % 97;
        // Exact in single precision for these small n.
        const unsigned want = static_cast<unsigned>(std::floor((seq[i] % 30000) * static_cast<double>(n) / 29999.0)) % n;
        const unsigned got = SpkRandomI(n);
        EXPECT_EQ(got, want) << "draw " << i;
        EXPECT_LT(got, n);
    }
    for (int i = 400; i < 600; i++) {
        // The width from -5 to -2 is 3, so the results are -5, -4 and -3; the upper end does not
        // occur.
        const unsigned want = static_cast<unsigned>(std::floor((seq[i] % 30000) * 3.0 / 29999.0)) % 3;
        EXPECT_EQ(SpkRandomRangeI(-5.0f, -2.0f), static_cast<int>(want) - 5) << "draw " << i;
    }
    // An empty range gives its start instead of dividing by zero, and still draws.
    const std::vector<int> tail = randSequence(7, 3);
    EXPECT_EQ(SpkRandomI(0), 0u);
    // The width of 0.5 counts as 0 whole steps, so this too is an empty range.
    EXPECT_EQ(SpkRandomRangeI(4.0f, 4.5f), 4);
    // The two calls above used tail[0] and tail[1].
    EXPECT_EQ(std::rand(), tail[2]);
}

TEST(SpkRandom, FloatDrawsAreHundredthsNeverTheEnds)
{
    const std::vector<int> seq = randSequence(99, 3000);
    std::set<int> seen;
    for (int i = 0; i < 2000; i++) {
        // k runs from 1 to 100, so 0 cannot occur. k = 25 gives 2.5, and k = 100, which would give
        // the end 10, is halved to 5.
        const int k = seq[i] % 100 + 1;
        const float v = SpkRandom(10.0f);
        const float want = k == 100 ? 5.0f : (k / 100.0f) * 10.0f;
        EXPECT_EQ(v, want) << "draw " << i;
        EXPECT_GT(v, 0.0f);
        EXPECT_LT(v, 10.0f);
        seen.insert(k);
    }
    // Without a k of 100 among the 2000 draws, the special case would go untested.
    EXPECT_TRUE(seen.count(100)) << "the halving case was not drawn";
    for (int i = 2000; i < 2500; i++) {
        const int k = seq[i] % 100 + 1;
        const float v = SpkRandom(-4.0f);
        EXPECT_EQ(v, k == 100 ? -2.0f : (k / 100.0f) * -4.0f);
        EXPECT_LT(v, 0.0f);
        EXPECT_GT(v, -4.0f);
    }
    for (int i = 2500; i < 3000; i++) {
        const int k = seq[i] % 100 + 1;
        const float v = SpkRandomRange(1.0f, 3.0f);
        // The draw covers the width 2 and the start is added afterwards: k = 100 gives 1 + 1 = 2,
        // the middle of the range.
        EXPECT_EQ(v, (k == 100 ? 1.0f : (k / 100.0f) * 2.0f) + 1.0f);
    }
    for (int i = 0; i < 50; i++)
        EXPECT_EQ(SpkRandomRange(2.0f, 2.0f), 2.0f);
    EXPECT_EQ(SpkRandom(0.0f), 0.0f);
}

TEST(SpkMemory, ByteOrder)
{
    EXPECT_EQ(SpkMemSwapOrder16(0x1234), 0x3412);
    EXPECT_EQ(SpkMemUnifyValue16(0xABCD), 0xCDAB);
    EXPECT_EQ(SpkMemSwapOrder32(0x12345678u), 0x78563412u);
    EXPECT_EQ(SpkMemUnifyValue32(0xA1B2C3D4u), 0xD4C3B2A1u);
}

TEST(SpkMemory, CopyHandlesOverlapBothWays)
{
    const std::string base = "0123456789";
    std::string up = base;
    // Copying from the low end would read bytes already overwritten and give "0000000009".
    SpkMemCopy(&up[1], &up[0], 8);  // destination above the source
    EXPECT_EQ(up, "0012345679");
    std::string down = base;
    // Here the low end must go first; starting from the high end would spread the 8 downwards.
    SpkMemCopy(&down[0], &down[1], 8);
    EXPECT_EQ(down, "1234567889");
    std::string same = base;
    SpkMemCopy(&same[0], &same[0], 10);
    EXPECT_EQ(same, base);
}

TEST(SpkMemory, SixteenBitFormsCountBytesToCopyAndElementsToSet)
{
    uint16_t src[4] = {1, 2, 3, 4};
    uint16_t dst[4] = {0, 0, 0, 0};
    // The count is in bytes: 5 bytes hold two whole elements, and the odd byte is not copied.
    SpkMemCopy16(dst, src, 5);
    EXPECT_EQ(dst[0], 1);
    EXPECT_EQ(dst[1], 2);
    EXPECT_EQ(dst[2], 0);
    uint16_t overlap[5] = {1, 2, 3, 4, 5};
    SpkMemCopy16(&overlap[1], &overlap[0], 8);
    EXPECT_EQ(overlap[4], 4);
    EXPECT_EQ(overlap[1], 1);

    uint16_t set[7] = {};
    // Here the count is in elements, so set[5] is the first one left alone.
    SpkMemSet16(set, 0xBEEF, 5);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(set[i], 0xBEEF);
    EXPECT_EQ(set[5], 0);
    uint32_t set32[4] = {};
    SpkMemSet32(set32, 0xDEADBEEFu, 3);
    EXPECT_EQ(set32[2], 0xDEADBEEFu);
    EXPECT_EQ(set32[3], 0u);
    unsigned char bytes[4] = {};
    SpkMemSet(bytes, 0x5A, 3);
    EXPECT_EQ(bytes[2], 0x5A);
    EXPECT_EQ(bytes[3], 0);
}

TEST(SpkGeometry, PlaneNormalDistanceAndPointVector)
{
    const SpVector a(1, 1, 1), b(2, 1, 1), c(1, 2, 1);
    // The w of 9 is a marker that the normal's calculation must leave as it is.
    SpVector n(0, 0, 0, 9);
    // The edges from a are (1,0,0) and (0,1,0), and their cross product is (0,0,1). Swapping b and
    // c would turn the normal round.
    SpkCollisionGetPlaneNormal2(&n, &a, &b, &c);
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.y, 0.0f);
    EXPECT_EQ(n.z, 1.0f);
    EXPECT_EQ(n.w, 9.0f);
    const SpVector p(4, 5, 13);
    // The differences are 3, 4 and 12, and 9 + 16 + 144 = 169, the square of 13.
    EXPECT_FLOAT_EQ(SpkCollisionDistanceP2P(&a, &p), 13.0f);
    SpVector d(10, 10, 10, 5);
    SpkPointToVector(&d, &p, &a);
    EXPECT_EQ(d.x, 3.0f);
    EXPECT_EQ(d.z, 12.0f);
    EXPECT_EQ(d.w, 0.0f);
    d.Set(10, 10, 10, 5);
    // Without a third point, the destination's own value is the one subtracted from: 10 - 1 = 9.
    // That is why d is set afresh first; w is cleared in both forms.
    SpkPointToVector(&d, &a, nullptr);
    EXPECT_EQ(d.x, 9.0f);
    EXPECT_EQ(d.w, 0.0f);
}

TEST(SpkLogPrint, WritesTheTextToStandardErrorCutAtTheBuffer)
{
    testing::internal::CaptureStderr();
    SpkLogPrint("essence %d missing", 7);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "essence 7 missing");

    // The formatted text has 101 characters. One place in the buffer goes to the terminator, so
    // the bar is cut off as long as SPK_PRINT_BUFFER_SIZE is at most 101.
    const std::string longText(100, 'x');
    testing::internal::CaptureStderr();
    SpkLogPrint("%s|", longText.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(SPK_PRINT_BUFFER_SIZE - 1, 'x'));
}

}  // namespace
