/*
 * Tests the timer's two channels, the default one (0) and the system one (1), together with the
 * unit conversions and the count difference. The fixture installs a clock that moves when a test
 * adds to g_now, so elapsed counts can be compared exactly, while one test measures against
 * gettimeofday instead. At the frequency of 1000000 seen here a count is a microsecond.
 */
#include <gtest/gtest.h>

#include <sys/time.h>
#include <unistd.h>

#include "system/varn/iz_timer.h"
#include "tests/system/iz_print_capture.h"

namespace {

// The timers read a clock the test moves by hand.
int64_t g_now = 1000000000;
int64_t testClock() { return g_now; }

class Timers : public testing::Test {
protected:
    void SetUp() override {
        // The clock has to be in place before the channels are initialised, because they start
        // counting from its current value. g_now carries over between tests, so they rely on
        // differences.
        IzTimerSetClock(testClock);
        ASSERT_EQ(IzTimerInitialize(nullptr), 1);
        ASSERT_EQ(IzTimerSystemInitialize(nullptr), 1);
    }
    void TearDown() override { IzTimerSetClock(nullptr); }
};

}  // namespace

TEST_F(Timers, InitialisedChannelsCountMicroseconds) {
    EXPECT_EQ(IzTimerGetFrequency(), 1000000u);
    EXPECT_EQ(IzTimerSystemGetFrequency(), 1000000u);
    EXPECT_EQ(IzTimerGetFrequency(0), 1000000u);
    EXPECT_EQ(IzTimerGetFrequency(1), 1000000u);
    EXPECT_EQ(IzTimerSystemMicroToCount(8000), 8000u);
}

TEST_F(Timers, CountsFollowTheClockFromTheLastClear) {
    g_now += 20000;
    EXPECT_EQ(IzTimerGetCount(), 20000u);
    EXPECT_EQ(IzTimerSystemGetCount(), 20000u);

    g_now += 700;
    // Channel 0 restarts 20700 after the set-up, so 300 later it reads 300 while channel 1 reads
    // 21000.
    IzTimerClear();
    g_now += 300;
    EXPECT_EQ(IzTimerGetCount(), 300u);
    // Clearing one channel leaves the other running.
    EXPECT_EQ(IzTimerSystemGetCount(), 21000u);

    IzTimerSystemClear();
    EXPECT_EQ(IzTimerGetCount(1), 0u);
    g_now += 5000;
    EXPECT_EQ(IzTimerGetCount(0), 5300u);
    IzTimerReset(0);
    g_now += 40;
    EXPECT_EQ(IzTimerGetCount(0), 40u);
    EXPECT_EQ(IzTimerGetCount(1), 5040u);
}

TEST_F(Timers, ChannelArgumentsReachTheSameChannels) {
    g_now += 3000;
    IzTimerSystemClear();
    // Channel 1 was just cleared, channel 0 was not.
    EXPECT_EQ(IzTimerGetCount(1), 0u);
    EXPECT_EQ(IzTimerGetCount(0), 3000u);
    IzTimerClear(0);
    EXPECT_EQ(IzTimerGetCount(0), 0u);
}

TEST(IzTimerClock, WallClockCountsRealTime) {
    // Without a clock of its own the timer follows the system's: two reads
    // around a wall-clock span differ by at least that span.
    ASSERT_EQ(IzTimerInitialize(nullptr), 1);
    // The timer is read outside both wall-clock readings, so its span contains theirs. No upper
    // limit is checked, since the test may be interrupted.
    IzTimerCount first = IzTimerGetCount();
    timeval a, b;
    gettimeofday(&a, nullptr);
    do {
        gettimeofday(&b, nullptr);
    } while ((b.tv_sec - a.tv_sec) * 1000000 + (b.tv_usec - a.tv_usec) < 2000);
    EXPECT_GE(IzTimerGetCount() - first, 2000u);
}

TEST_F(Timers, BadChannelsAnswerNeutrallyAndClearReportsThem) {
    IzPrintCapture capture;
    EXPECT_EQ(IzTimerInitialize(2, nullptr), 0);
    EXPECT_EQ(IzTimerGetCount(2), 0u);
    // A bad channel answers 1 and not 0, so a caller can still divide by the frequency.
    EXPECT_EQ(IzTimerGetFrequency(2), 1u);
    EXPECT_EQ(IzTimerGetFrequency(255), 1u);
    IzTimerReset(2);
    EXPECT_TRUE(capture.pieces().empty());
    IzTimerClear(2);
    EXPECT_EQ(capture.text(), "00000000/invalid ch\n");
}

TEST_F(Timers, ConversionsTruncate) {
    struct Case {
        IzTimerCount (*convert)(IzTimerCount);
        IzTimerCount in, out;
    };
    const Case cases[] = {
        {IzTimerCountToMilli, 1999, 1},
        {IzTimerCountToMilli, 2000, 2},
        {IzTimerCountToMicro, 1999, 1999},
        {IzTimerMilliToCount, 7, 7000},
        {IzTimerMicroToCount, 123456789, 123456789},
        {IzTimerSystemCountToMilli, 999, 0},
        {IzTimerSystemCountToMicro, 42, 42},
        {IzTimerSystemMilliToCount, 16, 16000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.convert(c.in), c.out) << "in " << c.in;
    }
    EXPECT_EQ(IzTimerCountToMilli(1, 1999), 1u);
    EXPECT_EQ(IzTimerMilliToCount(0, 3), 3000u);
    EXPECT_EQ(IzTimerCountToMicro(1, 5), 5u);
    EXPECT_EQ(IzTimerMicroToCount(0, 5), 5u);
}

TEST_F(Timers, ConversionProductsWrapInSixtyFourBits) {
    // 2^64 / 10^6 microseconds is the first product that wraps.
    const IzTimerCount big = 18446744073709ull + 1000;
    // The multiplication comes first and wraps: 18446744074709 * 10^6 leaves 999448384 after 2^64
    // is taken off, and dividing by 10^6 gives 999.
    IzTimerCount wrapped = big * 1000000ull / 1000000ull;
    EXPECT_NE(wrapped, big);
    EXPECT_EQ(IzTimerMicroToCount(big), wrapped);
}

TEST(IzTimerDiff, DifferenceWrapsAsUnsigned) {
    EXPECT_EQ(IzTimerDiffCount(3, 5), 2u);
    // The result is the second count minus the first, modulo 2^64, so 3 - 5 is 2^64 - 2. For the
    // same reason a count that wraps from 2^64 - 1 to 1 still differs by 2.
    EXPECT_EQ(IzTimerDiffCount(5, 3), ~IzTimerCount(0) - 1);
    EXPECT_EQ(IzTimerDiffCount(5, 3), IzTimerCount(-2));
}
