// Movie utilities: multiply-divide, time comparison, the timer and its sums,
// and the word fills and copies.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "middleware/kdx/kel_cfg.h"
#include "middleware/movie/uty.h"
#include "middleware/movie/uty_tmr.h"

namespace {

// Truncation goes toward zero: 21 / 2 gives 10 and -21 / 2 gives -10. With a zero divisor the sign
// of the product picks the limit, so -5 * -1 gives INT32_MAX. Both functions must agree on the
// whole table.
TEST(MovieUty, MulDivTruncatesAndSaturatesOnZeroDivisor) {
    const struct { int a, b, c; int32_t want; } cases[] = {
        {7, 3, 2, 10},
        {-7, 3, 2, -10},
        {5, -1, 0, INT32_MIN},
        {5, 1, 0, INT32_MAX},
        {-5, -1, 0, INT32_MAX},
        {100000, 100000, 1000, 10000000},  // the product needs 64 bits
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UTY_MulDiv(c.a, c.b, c.c), c.want) << c.a << "*" << c.b << "/" << c.c;
        EXPECT_EQ(UTY_MulAbDivC(c.a, c.b, c.c), c.want);
    }
}

// The sign of the whole quotient decides the direction: 10.5 becomes 11 and -10.5 becomes -11,
// also when the divisor is negative. 5 / 3 goes up to 2 and 4 / 3 down to 1. The INT32_MIN row
// checks that rounding does not push the lowest value out of range.
TEST(MovieUty, MulDivRoundRoundsHalfAwayFromZero) {
    const struct { int a, b, c; int32_t want; } cases[] = {
        {7, 3, 2, 11}, {-7, 3, 2, -11}, {7, -3, -2, 11}, {7, 3, -2, -11},
        {5, 1, 3, 2}, {4, 1, 3, 1}, {5, -1, 0, INT32_MIN}, {5, 1, 0, INT32_MAX},
        {INT32_MIN, 1, 1, INT32_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UTY_MulDivRound(c.a, c.b, c.c), c.want) << c.a << "*" << c.b << "/" << c.c;
}

TEST(MovieUty, MulDivRound64RoundsAndSaturates) {
    EXPECT_EQ(UTY_MulDivRound64(7, 3, 2), 11);
    EXPECT_EQ(UTY_MulDivRound64(-7, 3, 2), -11);
    // The product 9 * 10^18 still fits a signed 64-bit integer, whose limit is about 9.22 * 10^18.
    EXPECT_EQ(UTY_MulDivRound64(3000000000LL, 3000000000LL, 1000000000LL), 9000000000LL);
    EXPECT_EQ(UTY_MulDivRound64(5, 2, 0), INT64_MAX);
    EXPECT_EQ(UTY_MulDivRound64(-5, 2, 0), INT64_MIN);
}

// The arguments are two fractions, and the answer is 1 when the first is not later than the
// second, so the equal times 1/30 and 2/60 give 1. In the large case the cross products are
// 4,000,000,000 and 6,000,000,000; cut to 32 unsigned bits the second would become 1,705,032,704
// and reverse the order.
TEST(MovieUty, CmpTimeComparesRationalTimes) {
    EXPECT_EQ(UTY_CmpTime(1, 30, 2, 60), 1);
    EXPECT_EQ(UTY_CmpTime(2, 30, 1, 30), 0);
    EXPECT_EQ(UTY_CmpTime(1, 30, 2, 30), 1);
    // Products beyond 32 bits still compare correctly.
    EXPECT_EQ(UTY_CmpTime(2000000000, 3, 2000000000, 2), 1);
    EXPECT_EQ(UTY_CmpTime(2000000000, 2, 2000000000, 3), 0);
}

TEST(MovieUty, VoidChannelGivesNoTimeAndRealChannelCountsMicroseconds) {
    UTY_InitTmr(-1);
    EXPECT_EQ(UTY_GetTmr(), 0);
    EXPECT_EQ(UTY_IsTmrVoid(), 1);
    EXPECT_EQ(UTY_GetTmrUnit(), 1);
    UTY_InitTmr(0);  // a different channel replaces the void one
    EXPECT_EQ(UTY_IsTmrVoid(), 0);
    EXPECT_EQ(UTY_GetTmrUnit(), 1000000);
    long long t0 = UTY_GetTmr();
    EXPECT_GT(t0, 1000000000LL * 1000000LL);  // after 2001 in microseconds
    EXPECT_GE(UTY_GetTmr(), t0);
    UTY_FinishTmr();
    UTY_FinishTmr();
    // This finish is one more than the two inits above.
    UTY_FinishTmr();  // clamps at zero
    EXPECT_EQ(UTY_GetTmr(), 0);
}

TEST(MovieUty, ConfiguredChannelReplacesTheCallersChannel) {
    KELCFG_Init();
    // The entry has to be written before UTY_InitTmr, which then takes -1 in place of the 0 passed
    // to it.
    ASSERT_EQ(KELCFG_Write("TMR_CH", -1), 0);
    UTY_InitTmr(0);
    EXPECT_EQ(UTY_IsTmrVoid(), 1);
    EXPECT_EQ(UTY_GetTmr(), 0);
    UTY_FinishTmr();
    KELCFG_Finish();
}

TEST(MovieUty, TimeConversionsUseTheUnit) {
    // The unit is ticks per second, given as low word and high word. At 1000 ticks per second, 3
    // ticks are 3000 microseconds, and 2500 ticks are cut to 2 whole seconds.
    UTY_SetTmrUnit(1000, 0);
    EXPECT_EQ(UTY_TmrToUsec(3), 3000);
    EXPECT_EQ(UTY_TmrToMsec(3), 3);
    EXPECT_EQ(UTY_TmrToSec(2500), 2);
    EXPECT_EQ(UTY_TmrToSec(-2500), -2);
    EXPECT_FLOAT_EQ(UTY_TmrToMsecF32(1500), 1500.0f);
    EXPECT_FLOAT_EQ(UTY_TmrToSecF32(500), 0.5f);
    UTY_SetTmrUnit(0, 1);
    EXPECT_EQ(UTY_GetTmrUnit(), 1LL << 32);
    UTY_SetTmrUnit(0, 0);  // no unit: conversions give 0 instead of dividing by zero
    EXPECT_EQ(UTY_TmrToUsec(5), 0);
    EXPECT_EQ(UTY_TmrToUsecF32(5), 0.0f);
    // The unit outlives the test, so it is left at the microsecond value a real channel uses.
    UTY_SetTmrUnit(1000000, 0);
}

TEST(MovieUty, TimerSumKeepsTotalMinimumMaximumAndCount) {
    UTY_TSUM sum;
    ASSERT_EQ(UTY_InitTsum(&sum), &sum);
    // The two words form the largest signed 64-bit value, so the first time added becomes the
    // minimum.
    EXPECT_EQ(sum.min_lo, 0xFFFFFFFFu);
    EXPECT_EQ(sum.min_hi, 0x7FFFFFFF);
    for (long long t : {5LL, -3LL, 9LL})
        UTY_AddTsum(&sum, t);
    EXPECT_EQ(sum.total_lo, 11u);
    EXPECT_EQ(sum.total_hi, 0);
    EXPECT_EQ((int)sum.min_lo, -3);
    EXPECT_EQ(sum.min_hi, -1);
    EXPECT_EQ(sum.max_lo, 9u);
    EXPECT_EQ(sum.max_hi, 0);
    EXPECT_EQ(sum.count, 3);
    // 11 + 4,294,967,295 is 2^32 + 10, hence 10 in the low word and 1 in the high word.
    UTY_AddTsum(&sum, 0xFFFFFFFFLL);  // carries into the high word
    EXPECT_EQ(sum.total_lo, 10u);
    EXPECT_EQ(sum.total_hi, 1);
}

TEST(MovieUty, MemsetDwordWritesExactlyNWords) {
    // The counts lie on and around multiples of 16, and the buffer has one marker word on each
    // side of the n words to expose a write outside them.
    for (int n : {0, 1, 15, 16, 17, 33}) {
        std::vector<uint32_t> buf(n + 2, 0xDEADBEEF);
        UTY_MemsetDword(buf.data() + 1, 0x12345678, n);
        EXPECT_EQ(buf.front(), 0xDEADBEEF) << n;
        EXPECT_EQ(buf.back(), 0xDEADBEEF) << n;
        for (int i = 1; i <= n; i++)
            ASSERT_EQ(buf[i], 0x12345678u) << n << " word " << i;
    }
}

TEST(MovieUty, MemcpyDwordAndByteCopiesCopyExactly) {
    std::vector<uint32_t> src(40);
    for (int i = 0; i < 40; i++)
        src[i] = 0x1000 + i;
    for (int n : {0, 17, 40}) {
        std::vector<uint32_t> dst(42, 0xDEADBEEF);
        UTY_MemcpyDword(dst.data() + 1, src.data(), n);
        EXPECT_EQ(dst.front(), 0xDEADBEEF);
        // The word right after the copied ones must keep its marker even when n is below the
        // buffer's room.
        EXPECT_EQ(dst[n + 1], 0xDEADBEEF);
        for (int i = 0; i < n; i++)
            ASSERT_EQ(dst[i + 1], src[i]);
    }
    using CopyFn = void* (*)(void*, const void*, size_t);
    // The eight functions share one signature and must return the destination. Five bytes is no
    // multiple of 4, 8 or 32, so a copy that rounded its count up or down would change the
    // expected text.
    for (CopyFn fn : {MEM_Copy, MEM_Copy4, MEM_Copy8, MEM_Copy32, MEM_CopySq, MEM_CopySq4, MEM_CopySq8,
                      MEM_CopySq32}) {
        char out[12] = "xxxxxxxxxxx";
        EXPECT_EQ(fn(out, "abcdefg", 5), out);
        EXPECT_STREQ(out, "abcdexxxxxx");
        EXPECT_EQ(fn(nullptr, nullptr, 0), nullptr);
    }
}

}  // namespace
