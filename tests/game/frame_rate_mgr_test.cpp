/*
 * Drives the frame pacing and the pause toggle through their public calls and fields, without real
 * time. The pacing tests replace the clock with a counter they set by hand, run one frame through
 * Exec, and compare the ticks, the scale and the time it records. Each test starts from a fresh
 * Init with the clock already replaced. The pause tests feed toggle requests to Main and look at
 * the resulting flag, depth and level.
 */
#include <gtest/gtest.h>

#include "game/app/app_clock.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/pause_mgr.h"

namespace {

// The system timer of these tests: time moves only by what the test sets and
// by 10 microseconds per reading while the pacing spins.
IzTimerCount s_now = 0;
// The step of 10 microseconds per reading is what lets a waiting loop end, since nothing else
// moves the time during Exec.
IzTimerCount _testClock() {
    s_now += IzTimerSystemMicroToCount(10);
    return s_now;
}

IzTimerCount us(IzTimerCount microseconds) { return IzTimerSystemMicroToCount(microseconds); }

class FrameRateTest : public testing::Test {
protected:
    void SetUp() override {
        IzTimerSystemInitialize(nullptr);
        s_now = us(1000000);
        // The source has to be in place before Init, so that lastTime and the readings in Exec
        // come from one clock.
        AppClockSetSource(nullptr, _testClock);
        const tagFRAMERATE_CONFIG standard = {0, 1, 5, 20, 5};
        FrameRateMgr_Init(&standard);
        start_ = pFrameRateMgr->lastTime;
    }
    void TearDown() override {
        FrameRateMgr_Finish();
        AppClockSetSource(nullptr, nullptr);
    }
    // The frame's work took `work` microseconds since the last counted tick.
    void frame(IzTimerCount work) {
        // The work counts from lastTime, not from the present time, so a leftover of the previous
        // frame does not add to it.
        s_now = pFrameRateMgr->lastTime + us(work);
        pFrameRateMgr->Exec();
    }

    IzTimerCount start_ = 0;
};

TEST_F(FrameRateTest, FramesAreCountedInWholeTicksBetweenTheMinimumAndTheCap) {
    struct Case {
        IzTimerCount work;
        int ticks;
        float scale;
        IzTimerCount lastTime;  // after the frame, from the previous last time
    };
    // With ticks of 3333 microseconds, 10000 holds 3 and is raised to 5; 25000 holds 7.5 and
    // counts 7, so the scale is 7 / 5 = 1.4; 100000 holds 30 and is cut to 20, while lastTime
    // still moves by the full 100000.
    const Case cases[] = {
        {10000, 5, 1.0f, 5 * 3333},    // waits until 5 ticks have passed
        {25000, 7, 1.4f, 7 * 3333},    // the part of the eighth tick carries over
        {100000, 20, 4.0f, 100000},    // capped; the excess is dropped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.work);
        const IzTimerCount before = pFrameRateMgr->lastTime;
        frame(c.work);
        EXPECT_EQ(pFrameRateMgr->frameTicks, c.ticks);
        EXPECT_FLOAT_EQ(pFrameRateMgr->frameScale, c.scale);
        EXPECT_EQ(pFrameRateMgr->wholeScale, int(c.scale));
        EXPECT_FLOAT_EQ(pFrameRateMgr->frameTicksF, float(c.ticks));
        EXPECT_GE(pFrameRateMgr->lastTime - before, us(c.lastTime));
        // The slack of 20 allows for two clock readings.
        EXPECT_LT(pFrameRateMgr->lastTime - before, us(c.lastTime) + us(20));
        EXPECT_GE(s_now - before, us(c.ticks * 3333)) << "the frame ended no earlier than its ticks";
    }
}

TEST_F(FrameRateTest, TheLeftoverOfAPartialTickShortensTheNextFrame) {
    frame(25000);
    const IzTimerCount counted = pFrameRateMgr->lastTime;
    const IzTimerCount ended = s_now;
    // 25000 - 7 * 3333 leaves 1669, plus the clock's own steps.
    ASSERT_GT(ended - counted, us(1600)) << "half a tick is left over";
    pFrameRateMgr->Exec();  // no work at all in the next frame
    EXPECT_EQ(pFrameRateMgr->frameTicks, 5);
    EXPECT_LT(s_now - ended, us(5 * 3333 - 1600)) << "measured from the counted ticks, not from the frame's end";
    EXPECT_GE(s_now - counted, us(5 * 3333));
}

TEST_F(FrameRateTest, ARateChangeTakesEffectAtTheEndOfItsFrameAndRestartsTheMeasure) {
    FrameRateMgr_ChangeRate(10, 20);
    EXPECT_EQ(pFrameRateMgr->changeRequest, 1);
    EXPECT_EQ(cfg_backup.minTicks, 10);
    EXPECT_EQ(cfg_backup.ticksPerFrame, 5) << "only the tick limits change";
    frame(10000);
    EXPECT_EQ(pFrameRateMgr->frameTicks, 5) << "the frame of the request still runs at the old rate";
    EXPECT_EQ(pFrameRateMgr->changeRequest, 0);
    EXPECT_EQ(pFrameRateMgr->minTicks, 10);
    const IzTimerCount changed = pFrameRateMgr->lastTime;
    EXPECT_GE(changed, s_now - us(10)) << "measured again from the moment of the change";
    pFrameRateMgr->Exec();
    EXPECT_GE(s_now - changed, us(33330));
    EXPECT_GE(pFrameRateMgr->frameScale, 2.0f);

    FrameRateMgr_ChangeRate(5, 20);
    // The first of these frames still runs with 10 ticks and applies the change at its end; only
    // the second one shows the scale 5 / 5.
    frame(0);
    frame(0);
    EXPECT_FLOAT_EQ(pFrameRateMgr->frameScale, 1.0f);
}

TEST_F(FrameRateTest, ATickMultipleSkipsCountsThatAreNotMultiplesOfIt) {
    const tagFRAMERATE_CONFIG even = {0, 2, 5, 20, 5};
    pFrameRateMgr->Init(&even);
    // The work holds 3 ticks and the minimum is 5, but 5 is not a multiple of 2, so the frame
    // waits for 6, and 6 / 5 gives 1.2.
    frame(10000);
    EXPECT_EQ(pFrameRateMgr->frameTicks, 6);
    EXPECT_FLOAT_EQ(pFrameRateMgr->frameScale, 1.2f);
}

class PauseTest : public testing::Test {
protected:
    void SetUp() override { pause_.Init(); }
    CPauseMgr pause_;
};

TEST_F(PauseTest, OneToggleHoldsTheGameAndTheNextReleasesIt) {
    pause_.Main();
    EXPECT_EQ(pause_.paused, 0) << "nothing without a request";
    pause_.RequestToggle();
    pause_.Main();
    EXPECT_EQ(pause_.paused, 1);
    EXPECT_EQ(pause_.depth, 1);
    EXPECT_EQ(pause_.GetLevel(), 3);
    EXPECT_EQ(pause_.toggleRequest, 0);
    pause_.RequestToggle();
    pause_.Main();
    EXPECT_EQ(pause_.paused, 0);
    EXPECT_EQ(pause_.depth, 0);
    EXPECT_EQ(pause_.GetLevel(), 0);
}

TEST_F(PauseTest, RequestsWithinOneFrameFlipOnceAndTheDepthNeverPassesOne) {
    // The request is a flag and not a count: two in one frame still flip once, so frames 0, 2, 4
    // and 6 end paused.
    for (int frame = 0; frame < 7; frame++) {
        pause_.RequestToggle();
        pause_.RequestToggle();
        pause_.Main();
        EXPECT_EQ(pause_.paused, frame % 2 == 0 ? 1 : 0) << frame;
        EXPECT_LE(pause_.depth, 1);
    }
    // Init also drops a request that Main has not yet taken.
    g_CPauseMgr.RequestToggle();
    EXPECT_EQ(g_CPauseMgr.Init(), 0);
    EXPECT_EQ(g_CPauseMgr.toggleRequest, 0);
    EXPECT_EQ(g_CPauseMgr.paused, 0);
}

}  // namespace
