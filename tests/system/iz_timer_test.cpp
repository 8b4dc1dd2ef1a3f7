#include <gtest/gtest.h>

#include <sys/time.h>
#include <unistd.h>

#include "system/varn/iz_timer.h"
#include "tests/system/iz_print_capture.h"

namespace {

class Timers : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(IzTimerInitialize(nullptr), 1);
        ASSERT_EQ(IzTimerSystemInitialize(nullptr), 1);
    }
};

}  // namespace

TEST_F(Timers, InitialisedChannelsCountMicroseconds) {
    EXPECT_EQ(IzTimerGetFrequency(), 1000000u);
    EXPECT_EQ(IzTimerSystemGetFrequency(), 1000000u);
    EXPECT_EQ(IzTimerGetFrequency(0), 1000000u);
    EXPECT_EQ(IzTimerGetFrequency(1), 1000000u);
    EXPECT_EQ(IzTimerSystemMicroToCount(8000), 8000u);
}

TEST_F(Timers, CountsFollowTheWallClockFromTheLastClear) {
    usleep(20000);
    IzTimerCount normal = IzTimerGetCount();
    IzTimerCount system = IzTimerSystemGetCount();
    EXPECT_GE(normal, 20000u);
    EXPECT_GE(system, 20000u);
    EXPECT_LT(normal, 5000000u);

    IzTimerClear();
    IzTimerCount afterClear = IzTimerGetCount();
    EXPECT_LT(afterClear, normal);
    // Clearing one channel leaves the other running.
    EXPECT_GE(IzTimerSystemGetCount(), system);

    IzTimerSystemClear();
    EXPECT_LT(IzTimerGetCount(1), system);
    usleep(5000);
    IzTimerReset(0);
    EXPECT_LT(IzTimerGetCount(0), 5000u + afterClear);
}

TEST_F(Timers, ChannelArgumentsReachTheSameChannels) {
    usleep(3000);
    IzTimerSystemClear();
    // Channel 1 was just cleared, channel 0 was not.
    EXPECT_LT(IzTimerGetCount(1), IzTimerGetCount(0));
    IzTimerCount before = IzTimerGetCount(0);
    IzTimerClear(0);
    EXPECT_LT(IzTimerGetCount(0), before);
}

TEST_F(Timers, BadChannelsAnswerNeutrallyAndClearReportsThem) {
    IzPrintCapture capture;
    EXPECT_EQ(IzTimerInitialize(2, nullptr), 0);
    EXPECT_EQ(IzTimerGetCount(2), 0u);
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
    IzTimerCount wrapped = big * 1000000ull / 1000000ull;
    EXPECT_NE(wrapped, big);
    EXPECT_EQ(IzTimerMicroToCount(big), wrapped);
}

TEST(IzTimerDiff, DifferenceWrapsAsUnsigned) {
    EXPECT_EQ(IzTimerDiffCount(3, 5), 2u);
    EXPECT_EQ(IzTimerDiffCount(5, 3), ~IzTimerCount(0) - 1);
    EXPECT_EQ(IzTimerDiffCount(5, 3), IzTimerCount(-2));
}
