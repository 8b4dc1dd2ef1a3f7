/*
 * Checks random draws, trigonometry, rounding, memory helpers and the system calls against
 * independent references: a generator written out by hand, the C library and the model library's
 * nnSinCos. The random seeds, the callback table and the render-state context are global. Each
 * random test therefore sets the seed it needs before it draws, and the system tests first put the
 * state they check into a known condition. Many comparisons are exact, so the expected values must
 * be computed with the same order of float operations.
 */
#include <gtest/gtest.h>

#include "graphics/kf_varn/kf_math.h"
#include "graphics/kf_varn/kf_context.h"
#include "model/Math/Math/nnmath.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The game generator written out from its formula with 32-bit partial
// products: seed = seed x 6364136223846793005 + 1 (mod 2^64), draw = high
// word & 0x7FFFFFFF.
struct ReferenceGenerator {
    // Both words start at zero, matching the seed after KfInitMath, so the first step gives seed 1
    // and a draw of 0.
    uint32_t lo = 0, hi = 0;

    uint32_t Next()
    {
        const uint32_t mlo = 0x4C957F2Du, mhi = 0x5851F42Du;
        const uint64_t low = uint64_t(lo) * mlo;
        // Only the low halves of the cross products matter, since anything higher falls beyond
        // 2^64, as does hi * mhi. Wrapping in 32 bits is therefore correct.
        const uint32_t cross = uint32_t(uint64_t(lo) * mhi) + uint32_t(uint64_t(hi) * mlo);
        uint64_t next = (uint64_t(uint32_t(low >> 32) + cross) << 32) | uint32_t(low);
        // Added to the 64-bit value so that a carry out of the low word reaches the high word.
        next += 1;
        lo = uint32_t(next);
        hi = uint32_t(next >> 32);
        return hi & 0x7FFFFFFFu;
    }
};

}  // namespace

TEST(KfRandom, IntegerDrawsFollowTheGeneratorFormula)
{
    KfInitMath();
    EXPECT_EQ(KfRandomI(100), 0u);
    // The second seed is the multiplier plus 1. Its high word 0x5851F42D is 1481765933, which
    // leaves 33 modulo 100.
    EXPECT_EQ(KfRandomI(100), 33u);
    KfInitMath();
    ReferenceGenerator ref;
    for (int i = 0; i < 2000; i++) {
        // Each fifth bound is close to 2^31 and can pass it: i = 20 gives 0x7FFFFFF0 + 21 =
        // 0x80000005, which a signed remainder would take as negative.
        const uint32_t n = uint32_t(i % 37) + 1 + (i % 5 == 0 ? 0x7FFFFFF0u : 0u);
        ASSERT_EQ(KfRandomI(n), ref.Next() % n) << "draw " << i;
    }
}

TEST(KfRandom, FloatDrawsUseTheirOwnSeed)
{
    KfInitMath();
    ReferenceGenerator ref;
    // The reference is not advanced for these two integer draws. If both kinds shared a seed, the
    // first float draw would already differ.
    KfRandomI(10);
    KfRandomI(10);
    for (int i = 0; i < 500; i++) {
        // The factor is about 1 / 2^31. Scaling by the maximum comes first, and the exact
        // comparison depends on that order of rounding.
        const float expected = (float(ref.Next()) * 3.5f) * 4.656613e-10f;
        ASSERT_EQ(KfRandom(3.5f), expected) << "draw " << i;
    }
    KfInitMath();
    for (int i = 0; i < 2000; i++) {
        const float r = KfRandom(1.0f);
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
    }
}

TEST(KfRandom, SeedSettersReturnTheOldSeedSoADetourReplays)
{
    KfInitMath();
    // Moves the seed off its initial value, so the saved one cannot be mistaken for a plain reset.
    KfRandomI(1000);
    const uint64_t saved = KfRandomSeedI(12345);
    uint32_t expected[5];
    {
        // Setting a seed returns the one it replaces. No draw came in between, so that is still
        // 12345.
        const uint64_t back = KfRandomSeedI(saved);
        EXPECT_EQ(back, 12345u);
        for (uint32_t& e : expected)
            e = KfRandomI(1000);
        KfRandomSeedI(saved);
    }
    // Two draws from another seed move it away from 777. Putting the saved seed back must then
    // replay the same five values.
    KfRandomSeedI(777);
    KfRandomI(1000);
    KfRandomI(1000);
    const uint64_t detour = KfRandomSeedI(saved);
    EXPECT_NE(detour, 777u);
    for (uint32_t e : expected)
        EXPECT_EQ(KfRandomI(1000), e);

    const uint64_t before = KfRandomSeedI(5);
    // A bound of 1 can only give 0, but the draw still advances the seed.
    KfRandomI(1);
    EXPECT_NE(KfRandomSeedI(before), 5u);

    KfRandomSeed(0x123456789ABCDEFull);
    EXPECT_EQ(KfRandomSeed(1), 0x123456789ABCDEFull);
}

TEST(KfRandom, EasySeedMatchesTheFloatSeedAndEasyDrawsReachMax)
{
    KfRandomSeed(7);
    const float viaSeed = KfRandom(10.0f);
    // Also seeds the float generator, as the repeated draw below shows.
    EXPECT_EQ(KfEasyRandomSeed(7), 7u);
    EXPECT_EQ(KfRandom(10.0f), viaSeed);

    srand(3);
    float expected[50];
    for (float& e : expected)
        e = float(rand() % 30000) * 2.0f / 29999.0f;
    KfEasyRandomSeed(3);
    for (float e : expected)
        ASSERT_EQ(KfEasyRandom(2.0f), e);
}

TEST(KfTrig, InverseFunctionsInSixteenBitTurns)
{
    // Results count 65536 to a full turn, so a quarter is 16384. A half turn comes out as +32768,
    // and an arcsine of 2, outside its domain, as INT_MIN.
    struct Case {
        int got, expected;
    } cases[] = {
        {KfArcTan2(1, 0), 16384},   {KfArcTan2(0, -1), 32768},  {KfArcTan2(-1, 0), -16384},
        {KfArcTan2(0, 1), 0},       {KfArcTan2(1, 1), 8192},    {KfArcCos(-1.0f), 32768},
        {KfArcSin(1.0f), 16384},    {KfArcTan(1.0f), 8192},     {KfArcSin(2.0f), INT_MIN},
        {KfArcTanh(0.5f), INT_MIN}, {KfArcCot(1.0f), 8192},     {KfArcSec(1.0f), 0},
        {KfArcCosec(1.0f), 16384},  {KfArcSinh(0.0f), 0},       {KfArcCosh(1.0f), 0},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.got, k.expected);
    EXPECT_NEAR(KfArcTanhM(2.0f), 0.5 * std::log(3.0), 1e-6);
    EXPECT_NEAR(KfArcSinhM(1.0f), std::asinh(1.0), 1e-6);
    EXPECT_NEAR(KfArcTan2M(1, -1), 3 * M_PI / 4, 1e-6);
}

TEST(KfTrig, AngleFunctionsAndThePolynomialForms)
{
    EXPECT_NEAR(KfSin(0x4000), 1.0f, 1e-6);
    EXPECT_NEAR(KfCos(0x8000), -1.0f, 1e-6);
    EXPECT_NEAR(KfTan(0x2000), 1.0f, 1e-6);
    // 0x2AAB is nearly 60 degrees and 0x1555 nearly 30. Neither angle is a whole number of units,
    // hence the wider tolerance.
    EXPECT_NEAR(KfSec(0x2AAB), 2.0f, 1e-3);
    EXPECT_NEAR(KfCosec(0x1555), 2.0f, 1e-3);
    EXPECT_NEAR(KfSinh(0x4000), std::sinh(M_PI / 2), 1e-5);
    EXPECT_NEAR(KfCoth(0x4000), 1 / std::tanh(M_PI / 2), 1e-5);
    EXPECT_NEAR(KfSinM(float(M_PI / 6)), 0.5f, 1e-6);
    EXPECT_NEAR(KfCosechM(1.0f), 1 / std::sinh(1.0), 1e-6);
    float s, c;
    KfSinCos(&s, &c, 0x4000);
    EXPECT_EQ(s, 1.0f);
    EXPECT_EQ(c, 0.0f);
    // None of these angles has a zero sine, so the cotangent can be compared as nc / ns.
    for (int a : {0x0123, 0x2000, 0x5432, -0x1111}) {
        float ns, nc;
        nnSinCos(a, &ns, &nc);
        KfSinCos(&s, &c, a);
        EXPECT_EQ(s, ns);
        EXPECT_EQ(c, nc);
        EXPECT_EQ(KfCot(a), nc / ns);
    }
}

TEST(KfRounding, FloorAndCeilMatchTheLibraryAndRoundingDirections)
{
    // 8388607.5 is the last float with a fraction before 2^23; from there on all floats are whole.
    // 1e20 and -3e9 do not fit a 32-bit integer, so rounding through one would fail.
    const float values[] = {0.0f,  0.5f,  -0.5f,  1.0f,      -1.0f,      2.5f,     -2.5f,
                            1.25f, -1.25f, 1e-30f, 8388607.5f, -8388607.5f, 8388608.0f, 1e20f,
                            -3e9f, 0.99999994f, -0.99999994f};
    for (float v : values) {
        EXPECT_EQ(KfFloor(v), std::floor(v)) << v;
        EXPECT_EQ(KfCeil(v), std::ceil(v)) << v;
    }
    // The fraction is taken by truncating toward zero, so it keeps the sign; with floor it would
    // be 0.75. KfRoundUp goes away from zero and KfRoundOff toward it.
    EXPECT_EQ(KfFraction(-1.25f), -0.25f);
    EXPECT_EQ(KfFraction(3.75f), 0.75f);
    EXPECT_EQ(KfRoundUp(-1.2f), -2.0f);
    EXPECT_EQ(KfRoundUp(1.2f), 2.0f);
    EXPECT_EQ(KfRoundUp(2.0f), 2.0f);
    EXPECT_EQ(KfRoundOff(-1.7f), -1.0f);
    EXPECT_EQ(KfRoundOff(1.7f), 1.0f);
    // The remainder takes the sign of the dividend, whatever the sign of the divisor.
    EXPECT_EQ(KfMod(-7, 3), -1.0f);
    EXPECT_EQ(KfMod(7, -3), 1.0f);
}

TEST(KfScalar, PowersRootsAndSignBit)
{
    EXPECT_EQ(KfSqrt(16), 4.0f);
    EXPECT_EQ(KfInvertSqrt(16), 0.25f);
    EXPECT_EQ(KfHypot(3, 4), 5.0f);
    EXPECT_EQ(KfLog2(8), 3.0f);
    EXPECT_NEAR(KfLog10(1000), 3.0f, 1e-6);
    EXPECT_NEAR(KfExp(1), float(M_E), 1e-6);
    EXPECT_NEAR(KfLog(float(M_E)), 1.0f, 1e-6);
    EXPECT_EQ(KfPow(2, 10), 1024.0f);
    EXPECT_EQ(KfAbs(-3.5f), 3.5f);
    // -0.0f compares equal to 0.0f, so only the sign bit shows that it was cleared.
    EXPECT_FALSE(std::signbit(KfAbs(-0.0f)));
    EXPECT_TRUE(std::isnan(KfAbs(-NAN)));
}

TEST(KfMemory, ByteOrderAndBlockOperations)
{
    const uint8_t bytes[4] = {1, 2, 3, 4};
    uint32_t v, swapped;
    std::memcpy(&v, bytes, 4);
    KfSwapEndian32(&swapped, &v);
    uint8_t out[4];
    std::memcpy(out, &swapped, 4);
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(out[3], 1);
    uint16_t h = 0x1234;
    KfSwapEndian16(&h, &h);
    EXPECT_EQ(h, 0x3412);

    uint8_t buf[40];
    std::memset(buf, 0xAA, sizeof(buf));
    // The count is in 16-byte blocks: 2 clears bytes 0 to 31, and byte 32 keeps its fill.
    // KfMemCopy4 below counts in 4-byte units, so 2 copies 8 bytes.
    KfMemClear16(buf, 2);
    EXPECT_EQ(buf[31], 0);
    EXPECT_EQ(buf[32], 0xAA);
    // A negative size clears nothing, just as the zero size further down copies nothing and leaves
    // buf[0] at 1.
    KfMemClear(buf + 32, -5);
    EXPECT_EQ(buf[32], 0xAA);
    uint8_t src[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    KfMemCopy4(buf, src, 2);
    EXPECT_EQ(buf[7], 8);
    KfMemCopy(buf, src + 4, 0);
    EXPECT_EQ(buf[0], 1);
}

TEST(KfSystem, VsyncWaitCountStartsAtOne)
{
    EXPECT_EQ(KfGetVsyncWaitCount(), 1u);
    KfSetVsyncWaitCount(3);
    EXPECT_EQ(KfGetVsyncWaitCount(), 3u);
    // The count is global, so it goes back to the value that the first check expects.
    KfSetVsyncWaitCount(1);
    EXPECT_EQ(KfGetVSyncCount(), 0);
}

namespace {

// The handler is a plain function pointer and cannot capture locals, so it records its arguments
// here.
int g_waitReason = -1;
void* g_waitStatus = nullptr;
int g_waitCalls = 0;

void recordWait(int reason, void* status) {
    g_waitReason = reason;
    g_waitStatus = status;
    g_waitCalls++;
}

}  // namespace

TEST(KfSystemTest, VSyncWaitCallsTheWaitHandlerOnlyWhenSet) {
    KfSystemCallback* callback = _kfGetSystemCallback();
    callback->vsyncWait = nullptr;
    g_waitCalls = 0;
    KfVSyncWait();
    EXPECT_EQ(g_waitCalls, 0);
    callback->vsyncWait = recordWait;
    KfVSyncWait();
    // Unhooks the recorder before the checks, so that later waits in the same process do not call
    // it.
    callback->vsyncWait = nullptr;
    EXPECT_EQ(g_waitCalls, 1);
    EXPECT_EQ(g_waitReason, 1);
    EXPECT_EQ(g_waitStatus, _kfGetSystemStatus());
}

TEST(KfSystemTest, InitSystemStartsTheRenderStateContextInvalid) {
    // Marks both parts valid first, so the zero read after KfInitSystem proves that it cleared
    // them. The same is done again before KfFinishSystem.
    KfValidateContext(KF_CONTEXT_SYSTEM | KF_CONTEXT_LIGHT);
    EXPECT_EQ(KfInitSystem(), 1);
    EXPECT_EQ(*KfGetSystemContext(), 0u);
    EXPECT_FLOAT_EQ(KfGetSystemParam()->fogEnd, 1000.0f);
    KfValidateContext(KF_CONTEXT_SYSTEM | KF_CONTEXT_LIGHT);
    KfFinishSystem();
    EXPECT_EQ(KfCheckContextValid(KF_CONTEXT_SYSTEM | KF_CONTEXT_LIGHT), 0);
}
