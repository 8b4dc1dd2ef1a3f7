// The pedal games' shared frame: target counts, sound slots, timed counters,
// the frame pacing request, pedal readings over the simulated cabinet and
// the pause.
#include <gtest/gtest.h>

#include "game/app/app_clock.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/pause_mgr.h"
#include "game/app/sound_mgr.h"
#include "tests/game/pedalgame_fixture.h"

namespace {

TEST(PedalFrameTargetCount, CeilOfHalfOverTheRateInBothPrecisions)
{
    struct Case {
        float rate;
        int count;
    };
    // The count is 0.5 / rate rounded up: 0.5 / 0.03 = 16.67 gives 17, while 0.5 / 0.05 gives
    // exactly 10.
    const Case cases[] = {{0.05f, 10}, {0.03f, 17}, {1.0f / 28.0f, 14}, {1.0f / 24.0f, 12}, {0.5f, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(PedalTargetCount(c.rate), c.count) << c.rate;
        EXPECT_EQ(PedalTargetCountD(c.rate), c.count) << c.rate;
    }
    // 1/28 as a float gives a quotient just under 14 in single precision.
    EXPECT_LT(0.5f / (1.0f / 28.0f), 14.0f);
}

TEST(PedalFrameTargetCount, RoseGameTablesGiveTheirCounts)
{
    const int one[16] = {12, 14, 14, 15, 15, 16, 16, 19, 22, 25, 28, 31, 34, 37, 40, 45};
    const int two[16] = {10, 11, 11, 11, 12, 12, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30};
    // The counters' double-precision quotient of 1/50 and 1/62 stored as
    // floats lies just above 25 and 31.
    const int oneCounters[16] = {12, 14, 14, 15, 15, 16, 16, 19, 22, 26, 28, 32, 34, 37, 40, 45};
    for (int l = 0; l < 16; l++) {
        EXPECT_EQ(PedalTargetCount(CPedalGame01::m_ndiff[l]), one[l]) << "level " << l;
        EXPECT_EQ(PedalTargetCount(CPedalGame01::m_ndiff_2P[l]), two[l]) << "level " << l;
        EXPECT_EQ(PedalTargetCountD(CPedalGame01::m_ndiff[l]), oneCounters[l]) << "level " << l;
        EXPECT_EQ(PedalTargetCountD(CPedalGame01::m_ndiff_2P[l]), two[l]) << "level " << l;
    }
}

TEST(PedalFrameTime, IntegerCountersTruncateAndTimedRowsFireOnce)
{
    // The sum is cut to an integer: 59 + 1.4 = 60.4 gives 60, and 3 + 0.9 = 3.9 stays at 3, so a
    // counter stepped by less than 1 does not move.
    EXPECT_EQ(PedalAdvance(59, 1.4f), 60);
    EXPECT_EQ(PedalAdvance(3, 0.9f), 3);
    EXPECT_EQ(PedalAdvance(0, 2.0f), 2);
    for (float scale : {1.0f, 2.0f, 1.4f, 0.7f}) {
        int fired = 0;
        // A row fires when its time lies from counter up to, but not including, counter + scale.
        // Successive windows touch without overlapping, so the row can be neither missed nor fired
        // twice. At scale 1.4 the counter reaches 19.6, and the window up to 21.0 holds 20.
        for (float counter = 0.0f; counter < 40.0f; counter += scale)
            fired += PedalRowFires(20.0f, counter, scale);
        EXPECT_EQ(fired, 1) << "scale " << scale;
    }
    EXPECT_EQ(PedalRowFires(20.0f, 18.0f, 2.0f), 0) << "the window's end is open";
    EXPECT_EQ(PedalRowFires(20.0f, 20.0f, 2.0f), 1);
}

// The system timer moves only when the pacing reads it.
IzTimerCount s_now = 0;
// Each read adds 10 microseconds, so a wait that polls the clock moves forward by its own reads
// and the result does not depend on the machine's speed.
IzTimerCount testClock()
{
    s_now += IzTimerSystemMicroToCount(10);
    return s_now;
}

TEST(PedalFramePacing, ThirtyFramesFromTheNextFrameAndBackToSixty)
{
    IzTimerSystemInitialize(nullptr);
    s_now = IzTimerSystemMicroToCount(1000000);
    AppClockSetSource(nullptr, testClock);
    // The third and fourth values are the 5 and 10 ticks expected again as minTicks and maxTicks
    // after the restore.
    const tagFRAMERATE_CONFIG standard = {0, 1, 5, 10, 5};
    FrameRateMgr_Init(&standard);
    pFrameRateMgr->Exec();
    EXPECT_FLOAT_EQ(FrameRateMgr_GetScale(), 1.0f);

    PedalRequest30Fps();
    // Equal bounds pin the frame length at 10 ticks, twice the standard minimum, hence the scale
    // of 2 once it takes effect.
    EXPECT_EQ(cfg_backup.minTicks, 10);
    EXPECT_EQ(cfg_backup.maxTicks, 10);
    pFrameRateMgr->Exec();  // the frame of the request
    EXPECT_FLOAT_EQ(FrameRateMgr_GetScale(), 1.0f);
    pFrameRateMgr->Exec();
    EXPECT_FLOAT_EQ(FrameRateMgr_GetScale(), 2.0f);
    pFrameRateMgr->Exec();
    EXPECT_FLOAT_EQ(FrameRateMgr_GetScale(), 2.0f);

    PedalRestoreFrameRate();
    EXPECT_EQ(cfg_backup.minTicks, 5);
    EXPECT_EQ(cfg_backup.maxTicks, 10);
    // The scale is checked after two frames, because a change shows one frame after the frame of
    // the request.
    pFrameRateMgr->Exec();
    pFrameRateMgr->Exec();
    EXPECT_FLOAT_EQ(FrameRateMgr_GetScale(), 1.0f);
    FrameRateMgr_Finish();
    // Drops the test clock so that later tests do not run on it.
    AppClockSetSource(nullptr, nullptr);
}

// A frame game with two extra slots and nothing else.
class TwoSlotGame : public CPedalGameFrame {
public:
    // The last argument asks for two extra sound slots.
    TwoSlotGame(MlTask* parent) : CPedalGameFrame(parent, 13, 0, 0, 2) {}
    bool PhaseMain() override
    {
        ownFrames++;
        return true;
    }
    int ownFrames = 0;
};

using PedalFrameTest = pgtest::PedalGameTest;

TEST_F(PedalFrameTest, ExtraSlotsTakeTheFreeFlagsAndTheDestructorClearsOnlyItsOwn)
{
    // Leaves only slots 14 and 15 free, one fewer than the base's slot and the two extra ones need
    // together.
    for (int s = 1; s <= 13; s++)
        pSoundMgr->seSlotInUse[s] = 1;
    auto* g = new TwoSlotGame(root);
    EXPECT_EQ(g->seSlot, 14) << "the base takes the 14th";
    ASSERT_EQ(g->extraSlotNum, 2);
    EXPECT_EQ(g->extraSlot[0], 15);
    EXPECT_EQ(g->extraSlot[1], -1) << "nothing left";
    for (int s = 1; s <= 15; s++)
        EXPECT_EQ(pSoundMgr->seSlotInUse[s], 1) << s;
    // Cleared so that only stops made by the destructor are compared below.
    rec.seStops.clear();
    delete g;
    EXPECT_EQ(pSoundMgr->seSlotInUse[15], 0);
    EXPECT_EQ(pSoundMgr->seSlotInUse[14], 0) << "the base releases its own";
    for (int s = 1; s <= 13; s++)
        EXPECT_EQ(pSoundMgr->seSlotInUse[s], 1) << "slot " << s << " was not the game's";
    // Slot 14 is missing from the list because the base's release does not stop it through the
    // recorded table.
    EXPECT_EQ(rec.seStops, std::vector<int>{15}) << "-1 is neither stopped nor released";
}

TEST_F(PedalFrameTest, PressIsAnEdgeAndNeedsInputAndEntry)
{
    ASSERT_NO_FATAL_FAILURE(startPlay(true, false));
    // Runs only the input part of a frame. Neither the credit manager's Main nor a mini game runs,
    // so the flags changed by hand below stay as set.
    auto readFrame = [&](bool down1, bool down2) {
        pedal(0, down1);
        pedal(1, down2);
        exchange();
        input->Main();
        return std::make_pair(PedalPress(0), PedalPress(1));
    };
    // A frame with both pedals up gives the next one a known state to differ from.
    EXPECT_EQ(readFrame(false, false).first, 0);
    auto f = readFrame(true, true);
    EXPECT_NE(f.first, 0) << "the frame the pedal goes down";
    EXPECT_EQ(f.second, 0) << "player 2 is not in play";
    EXPECT_EQ(readFrame(true, true).first, 0) << "held: no press";
    EXPECT_NE(PedalHeld(0), 0);
    EXPECT_EQ(PedalHeld(1), 0) << "player 2 takes no part";
    // The pedal has to come up before each refusal is tried; otherwise a 0 could just mean that it
    // was still held.
    readFrame(false, false);
    input->inputEnabled = 0;
    EXPECT_EQ(readFrame(true, false).first, 0) << "game input disabled";
    EXPECT_EQ(PedalHeld(0), 0);
    input->inputEnabled = 1;
    readFrame(false, false);
    credit->inPlay[0] = 0;
    EXPECT_EQ(readFrame(true, false).first, 0) << "entry flag clear";
    credit->inPlay[0] = 1;
    EXPECT_EQ(readFrame(false, false).first, 0);
    // The press two lines up was refused for the clear entry flag, yet its release counts: with
    // the flag set again, only the pedal's own change from down to up matters.
    EXPECT_NE(PedalRelease(0), 0) << "the frame the pedal comes up";
    readFrame(false, false);
    EXPECT_EQ(PedalRelease(0), 0);
}

// A source answering held, enabled or not.
class HeldSource : public CInputAutoPlay {
public:
    int IsEnable() override { return enabled; }
    // Answers held for either player, so the tests' results depend only on whether PedalHeld asks
    // this source at all.
    int PedalOn(signed char) override { return 1; }
    int enabled = 1;
};

TEST_F(PedalFrameTest, HeldFollowsOnlyAnEnabledOrAutoPlaySource)
{
    ASSERT_NO_FATAL_FAILURE(startPlay(true, false));
    HeldSource source;
    // The source is a local object, so both global pointers are put back before it goes out of
    // scope. The checks are EXPECTs because a failed ASSERT would return before that.
    CInputBase* savedCurrent = g_InputMgr.current;
    CInputAutoPlay* savedAuto = g_InputMgr.autoPlay;
    g_InputMgr.current = &source;
    EXPECT_EQ(PedalHeld(0), 1);
    source.enabled = 0;
    EXPECT_EQ(PedalHeld(0), 0) << "a disabled source";
    // The same object, still disabled, is now both the current and the auto-play source, so the
    // changed answer comes from the auto-play pointer alone.
    g_InputMgr.autoPlay = &source;
    EXPECT_EQ(PedalHeld(0), 1) << "the auto-play source counts as enabled";
    g_InputMgr.autoPlay = savedAuto;
    g_InputMgr.current = savedCurrent;
}

TEST_F(PedalFrameTest, PausedGameStandsStillWhileTheBaseRuns)
{
    ASSERT_NO_FATAL_FAILURE(toPlay(PEDALGAME01_GAME_NO));
    CPedalGame01* g = g13();
    ASSERT_NE(g, nullptr);
    ticks(80);
    // Makes sure that play is well under way, so that the standstill below is not just a game that
    // has yet to start.
    ASSERT_GE(g->playFrame, 60);
    const int frames = g->playFrame;
    const float y = g->roses[0].pos.y;
    const float time = g->timeLeft;
    // The request is taken up by the pause manager's Main, which tick() runs before the mini game.
    // The pausing tick therefore already leaves playFrame at the value saved above.
    g_CPauseMgr.RequestToggle();
    ticks(1);
    ASSERT_TRUE(g_CPauseMgr.paused);
    // Read after the pause has begun, so the later comparison shows the time falling during the
    // pause itself.
    const float pausedTime = g->timeLeft;
    ticks(10);
    EXPECT_EQ(g->playFrame, frames);
    EXPECT_EQ(g->roses[0].pos.y, y);
    EXPECT_NE(g->timeLeft, time) << "the base's phase machine counts on";
    EXPECT_LT(g->timeLeft, pausedTime);
    g_CPauseMgr.RequestToggle();
    ticks(2);
    EXPECT_GT(g->playFrame, frames);
}

}  // namespace
