// The slot machine's play through the mini-game base with the simulated
// cabinet: the judgement of a window, what each result gives to whose
// gauge, and whole spins stopped with the pedals, with the camera swing,
// the wait between spins, the penalty's shaking and the jackpot's reels.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/app/game_mgr.h"
#include "game/players/camera/camera_ctrl.h"
#include "game/render/avp_vizovezo.h"
#include "tests/game/pedalgame21_fixture.h"

namespace {

using namespace pg21test;

// A strip showing one symbol everywhere.
std::vector<int> uniform(int symbol)
{
    std::vector<int> t(2 * SLOT09_STRIP_NUM);
    for (int k = 0; k < SLOT09_STRIP_NUM; k++) {
        t[2 * k] = symbol;
        t[2 * k + 1] = SLOT09_STRIP_STEP * k;
    }
    return t;
}

class SlotPlayTest : public SlotGameTest {
protected:
    // Both reels on one symbol.
    void strips(CPedalGame09* g, int symbol)
    {
        const std::vector<int> t = uniform(symbol);
        g->reels[0]->InitSlotType(t.data());
        g->reels[1]->InitSlotType(t.data());
    }
    // A press edge of player p's pedal: down until a reel has stopped (or
    // for 6 frames), then up, the release read on the next two frames.
    void press(int p) { stop(p), ticks(2); }
    // The same without the frames after the release: the frame that stopped
    // the reel is the last one run.
    void stop(int p)
    {
        CPedalGame09* g = g21();
        auto turning = [g] { return g->reels[0]->turning + g->reels[1]->turning; };
        const int before = turning();
        pedal(p, true);
        for (int f = 0; f < 6 && turning() == before; f++)
            tick();
        pedal(p, false);
    }
    // Frames until `done` holds (at most `limit`); -1 when it never does.
    template <class F>
    int until(F done, int limit = 1000)
    {
        CMiniGame* game = mg();
        const int phase = game ? game->phase : -1;
        for (int f = 1; f <= limit; f++) {
            tick();
            if (mg() != game || mg()->phase != phase) {
                ADD_FAILURE() << "the game left phase " << phase << " at frame " << f << " for "
                              << (mg() == game ? int(mg()->phase) : -1);
                return -1;
            }
            if (done())
                return f;
        }
        return -1;
    }
    // Keeps the game playing: a long clock and gauges that cannot fill.
    void keepPlaying(CPedalGame09* g)
    {
        g->timeLeft = 100000.0f;
    }
};

// ---------------------------------------------------------------------------
// The judgement.

struct JudgeCase {
    const char* what;
    int l, r, la, ra, lb, rb;
    int key, last, se;
    int camera, jackpot;
    int comboAfter;  // 4: a combo was added to 3; 0: broken
};

class SlotJudgeTest : public SlotPlayTest, public testing::WithParamInterface<JudgeCase> {};

TEST_P(SlotJudgeTest, TheFirstMatchingLineDecides)
{
    const JudgeCase& c = GetParam();
    CPedalGame09* g = playing(0, 15);
    ASSERT_NE(g, nullptr);
    g->lastResult = 30;
    g->combo[0] = 3;
    g->HitJudgement(c.l, c.r, c.la, c.ra, c.lb, c.rb);
    EXPECT_EQ(g->gaugeKey, c.key);
    EXPECT_EQ(g->lastResult, c.last);
    EXPECT_EQ(g->judged, 1);
    EXPECT_EQ(g->winCameraOut, c.camera);
    EXPECT_EQ(g->jackpotPending, c.jackpot);
    EXPECT_EQ(g->resultShown, c.key != 0 ? 1 : 0);
    EXPECT_EQ(g->combo[0], c.comboAfter);
    if (c.se) {
        EXPECT_EQ(rec.played(c.se), 1);
    }
    ASSERT_FALSE(rec.seStops.empty());
    EXPECT_EQ(rec.seStops.front(), g->reelSeSlot) << "the reel sound stops first";
}

INSTANTIATE_TEST_SUITE_P(
    Windows, SlotJudgeTest,
    testing::Values(JudgeCase{"3-3: five, not two twos", 3, 3, 8, 8, 8, 8, 5, 5, 1405257, 1, 0, 4},
                    JudgeCase{"a left 3 beats 7-7 after", 3, 8, 7, 7, 8, 8, 2, 2, 1405257, 1, 0, 4},
                    JudgeCase{"a right 3 beats 7-7 before", 8, 3, 8, 8, 7, 7, 2, 2, 1405257, 1, 0, 4},
                    JudgeCase{"7-7 before, blank centres", 8, 8, 8, 8, 7, 7, 1111, 30, 1405267, 1, 1, 4},
                    JudgeCase{"7-7 centre", 7, 7, 8, 8, 8, 8, 1111, 30, 1405267, 1, 1, 4},
                    JudgeCase{"5-5 after beats 6-6", 6, 6, 5, 5, 8, 8, -10, -10, 1405262, 0, 0, 0},
                    JudgeCase{"0-0 paid before 5-5 after", 0, 0, 5, 5, 8, 8, 30, 30, 1405259, 1, 0, 4},
                    JudgeCase{"1-1 paid before 5-5 before", 1, 1, 8, 8, 5, 5, 50, 50, 1405259, 1, 0, 4},
                    JudgeCase{"2-2 paid before 5-5 after", 2, 2, 5, 5, 8, 8, 10, 10, 1405258, 1, 0, 4},
                    JudgeCase{"4-4 paid before 5-5 after", 4, 4, 5, 5, 8, 8, 20, 20, 1405258, 1, 0, 4},
                    JudgeCase{"6-6", 6, 6, 8, 8, 8, 8, 100, 100, 1405267, 1, 0, 4},
                    JudgeCase{"5-5 centre", 5, 5, 8, 8, 8, 8, -10, -10, 1405262, 0, 0, 0},
                    JudgeCase{"a miss", 2, 4, 7, 8, 5, 8, 0, 1000, 0, 0, 0, 0},
                    JudgeCase{"no symbols", -1, -1, -1, -1, -1, -1, 0, 1000, 0, 0, 0, 0}));

// ---------------------------------------------------------------------------
// Payouts.

struct GaugeCase {
    const char* what;
    int mode, level, key, lastStopper, leftResult, rightResult;
    float gauge0, gauge1;
};

class SlotGaugeTest : public SlotPlayTest, public testing::WithParamInterface<GaugeCase> {};

TEST_P(SlotGaugeTest, AmountsGoToTheirReceivers)
{
    const GaugeCase& c = GetParam();
    CPedalGame09* g = playing(c.mode, c.level);
    ASSERT_NE(g, nullptr);
    g->lastStopper = c.lastStopper;
    g->reels[0]->resultSymbol = c.leftResult;
    g->reels[1]->resultSymbol = c.rightResult;
    // The totals take the whole amount; the shown gauge stops at full.
    const float before0 = g->gaugeTotal[0], before1 = g->gaugeTotal[1];
    g->IncreaseSuccessGauge(c.key);
    EXPECT_FLOAT_EQ(g->gaugeTotal[0] - before0, c.gauge0);
    EXPECT_FLOAT_EQ(g->gaugeTotal[1] - before1, c.gauge1);
    EXPECT_TRUE(rec.created.empty()) << "no effect for a win";
}

const float k20 = std::nextafter(0.2f, 0.0f);

INSTANTIATE_TEST_SUITE_P(
    Keys, SlotGaugeTest,
    testing::Values(GaugeCase{"100 at level 15", 0, 15, 100, 0, 6, 6, 0.99f, 0.0f},
                    GaugeCase{"100 at level 0 goes to player 2 in mode 1", 1, 13, 100, 0, 6, 6, 0.0f, 99.0f / 60.0f},
                    GaugeCase{"20 at level 0", 0, 0, 20, 0, 4, 4, k20, 0.0f},
                    GaugeCase{"20 at level 15", 1, 15, 20, 0, 4, 4, 0.0f, k20},
                    GaugeCase{"2 at level 4", 0, 4, 2, 0, 3, 8, 2.0f / 22.0f, 0.0f},
                    GaugeCase{"10 at level 12", 0, 12, 10, 0, 2, 2, 0.25f, 0.0f},
                    GaugeCase{"jackpot to both", 2, 15, 1111, 1, 8, 8, 0.5f, 0.5f},
                    GaugeCase{"30 to the last stopper only", 2, 15, 30, 2, 0, 0, 0.0f, 0.3f},
                    GaugeCase{"50 with no last stopper", 2, 15, 50, 0, 1, 1, 0.0f, 0.0f},
                    GaugeCase{"a single 3 to the reel's owner", 2, 15, 2, 1, 8, 3, 0.0f, 0.02f},
                    GaugeCase{"3 on the left reel", 2, 15, 2, 2, 3, 8, 0.02f, 0.0f},
                    GaugeCase{"other keys give nothing", 0, 15, 7, 0, 8, 8, 0.0f, 0.0f}));

TEST_F(SlotPlayTest, ThePenaltyStartsItsEffectsAndSounds)
{
    CPedalGame09* g = playing(2, 0);
    ASSERT_NE(g, nullptr);
    rec.live = {19000, 19001};
    g->IncreaseSuccessGauge(-10);
    EXPECT_EQ(g->penaltyShown, 1);
    EXPECT_FLOAT_EQ(g->gauge[0], 0.0f);
    EXPECT_EQ(rec.kills, (std::vector<int>{19000, 19001}));
    ASSERT_EQ(rec.created.size(), 3u);
    EXPECT_EQ(rec.created[0].id, 19000);
    EXPECT_EQ(rec.created[0].packageEntry, 0);
    EXPECT_EQ(rec.created[0].resourceEntry, 9);
    EXPECT_FLOAT_EQ(rec.created[0].pos[1], 0.0f);
    for (int p = 0; p < 2; p++) {
        const SAcrPlayCreateParam& fx = rec.created[1 + p];
        EXPECT_EQ(fx.id, 19001);
        EXPECT_EQ(fx.bank, SLOT09_BANK);
        EXPECT_EQ(fx.packageEntry, 1);
        EXPECT_EQ(fx.resourceEntry, 10);
        EXPECT_EQ(fx.layer, 5);
        EXPECT_EQ(fx.rot[1], 0x8000);
        EXPECT_FLOAT_EQ(fx.pos[0], CPedalGame09::s_buttonPos[p][0]);
        EXPECT_FLOAT_EQ(fx.pos[1], CPedalGame09::s_buttonPos[p][1]);
    }
    EXPECT_EQ(rec.builds, 3);
    EXPECT_TRUE(std::find(rec.se.begin(), rec.se.end(), std::make_pair(g->penaltySeSlot, 1405263)) != rec.se.end());
    EXPECT_EQ(rec.played(1405272), 1);
    EXPECT_EQ(rec.played(1405271), 1);
}

// ---------------------------------------------------------------------------
// Whole spins.

TEST_F(SlotPlayTest, InModeZeroThePedalStopsLeftThenRightAndOthersDoNothing)
{
    CPedalGame09* g = playing(0, 0);
    ASSERT_NE(g, nullptr);
    keepPlaying(g);
    strips(g, 8);
    ticks(3);
    // Player 2's pedal, absent in mode 0.
    press(1);
    EXPECT_EQ(g->reels[0]->turning, 1);
    EXPECT_EQ(g->reels[1]->turning, 1);
    // The game input disabled.
    input->inputEnabled = 0;
    press(0);
    EXPECT_EQ(g->reels[0]->turning, 1);
    input->inputEnabled = 1;

    press(0);
    EXPECT_EQ(g->reels[0]->turning, 0);
    EXPECT_EQ(g->reels[1]->turning, 1);
    EXPECT_EQ(rec.played(PEDALGAME09_SE_REEL_STOP), 1);
    EXPECT_EQ(g->buttons[SLOT09_BUTTON_PEDAL1]->motion, DataMgr_GetMotion(SLOT09_BANK, 112));
    EXPECT_EQ(g->pressMotion[0], 1);
    EXPECT_EQ(g->judgePending, 0);

    press(0);
    EXPECT_EQ(g->reels[1]->turning, 0);
    EXPECT_EQ(g->lastStopper, 0) << "set only in mode 2";
    // The judgement waits until both reels rest; a blank window is a miss.
    if (g->judgePending) {
        EXPECT_TRUE(g->reels[0]->stopping || g->reels[1]->stopping);
        const int f = until([&] { return g->judgePending == 0; });
        ASSERT_GT(f, 0);
    }
    EXPECT_FALSE(g->reels[0]->stopping || g->reels[1]->stopping);
    EXPECT_EQ(g->judged, 1);
    EXPECT_EQ(g->lastResult, 1000);
    // A miss waits 30 frames (the judgement frame counted) and swings the
    // lever meanwhile.
    const int lever = g->lever->rotation.x;
    const int f = until([&] { return g->judged == 0; });
    EXPECT_GT(f, 0);
    EXPECT_LE(f, 30);
    EXPECT_NE(g->lever->rotation.x, lever);
    EXPECT_EQ(g->reels[0]->turning, 1);
    EXPECT_EQ(g->reels[1]->turning, 1);
    EXPECT_GE(rec.played(PEDALGAME09_SE_REELS_START), 1);
    EXPECT_EQ(rec.played(PEDALGAME09_SE_WAIT), 1);
}

TEST_F(SlotPlayTest, InModeTwoEachPedalStopsItsOwnReel)
{
    CPedalGame09* g = playing(2, 0);
    ASSERT_NE(g, nullptr);
    keepPlaying(g);
    strips(g, 8);
    press(1);
    EXPECT_EQ(g->reels[1]->turning, 0);
    EXPECT_EQ(g->reels[0]->turning, 1);
    press(1);
    EXPECT_EQ(g->reels[0]->turning, 1) << "player 2 never stops the left reel";
    press(0);
    EXPECT_EQ(g->reels[0]->turning, 0);
    EXPECT_EQ(g->lastStopper, 1);
}

// A win of 30 frame by frame from the judgement: the camera swings out for
// 31 frames, holds for 21 and comes back in 32; the wait for the next spin
// counts on the frames of the hold (the wait stands only while the camera
// swings out or back), so the spin starts 8 frames after the camera is
// back, with its sound and boosts.
TEST_F(SlotPlayTest, AWinSwingsTheCameraOutHoldsComesBackAndTheNextSpinStarts)
{
    CPedalGame09* g = playing(0, 15);
    ASSERT_NE(g, nullptr);
    keepPlaying(g);
    strips(g, 0);
    press(0);
    stop(0);
    const int judgeFrame = until([&] { return g->judged == 1; });
    ASSERT_GT(judgeFrame, 0);
    EXPECT_EQ(g->lastResult, 30);
    EXPECT_FLOAT_EQ(g->gauge[0], 0.3f);
    // The payout trunk made anew: branch 1030 restarted, the others asleep.
    ASSERT_NE(g->payoutTrunk, nullptr);
    for (int i = 0; i < 7; i++) {
        ASSERT_NE(g->payoutTrunk->branches[i], nullptr) << i;
        EXPECT_EQ(g->payoutTrunk->branches[i]->IsSleeping(), pg21bank::kPayoutBranches[i] != 1030) << i;
    }
    EXPECT_EQ(g->winCameraOut, 1);
    EXPECT_EQ(g->cameraCounter, 1);
    // Out: 31 frames counting the judgement frame.
    const int out = until([&] { return g->winCameraOut == 0; });
    EXPECT_EQ(out, 30);
    EXPECT_FLOAT_EQ(g->playCamera[0], 15.730604f);
    EXPECT_EQ(g->winHold, 1);
    const int hold = until([&] { return g->winHold == 0; });
    EXPECT_EQ(hold, 21);
    EXPECT_EQ(g->cameraBack, 1);
    EXPECT_EQ(g->spinWait, 21) << "the wait counted from the frame the swing ended, through the hold";
    const int back = until([&] { return g->cameraBack == 0; });
    EXPECT_EQ(back, 32);
    EXPECT_EQ(g->resultShown, 0);
    EXPECT_FLOAT_EQ(g->playCamera[3], -14.1175f);
    const int before = rec.played(PEDALGAME09_SE_REELS_START);
    // The frame the camera came back counted as 22; the spin starts at 30.
    EXPECT_EQ(g->spinWait, 22);
    const int wait = until([&] { return g->judged == 0; });
    EXPECT_EQ(wait, 8);
    EXPECT_EQ(rec.played(PEDALGAME09_SE_REELS_START), before + 1);
    EXPECT_EQ(g->lastResult, 1000);
    EXPECT_EQ(g->reels[0]->turning, 1);
    EXPECT_EQ(g->reels[0]->resultSymbol, -1);
    // The restart follows the frame's turn: the boosts are whole.
    EXPECT_EQ(g->reels[0]->boost, 544);
    EXPECT_EQ(g->reels[1]->boost, 512);
}

TEST_F(SlotPlayTest, APenaltyHoldsTheNextSpin180FramesShakingAndSwingsTheLeverOnlyAtTheEnd)
{
    CPedalGame09* g = playing(0, 0);
    ASSERT_NE(g, nullptr);
    keepPlaying(g);
    strips(g, 5);
    press(0);
    stop(0);
    const int judgeFrame = until([&] { return g->judged == 1; });
    ASSERT_GT(judgeFrame, 0);
    EXPECT_EQ(g->lastResult, -10);
    EXPECT_EQ(g->penaltyShown, 1);
    EXPECT_EQ(g->spinWait, 1) << "the judgement frame counts";
    std::vector<int> swings;  // wait values on frames the lever moved
    int lever = g->lever->rotation.x;
    bool shook = false;
    int frames = 1;
    while (g->judged == 1 && frames < 400) {
        tick();
        frames++;
        shook = shook || g->buttons[SLOT09_BUTTON_PEDAL1]->shockState != 6;
        if (g->lever->rotation.x != lever)
            swings.push_back(g->judged ? g->spinWait : 180);
        lever = g->lever->rotation.x;
    }
    EXPECT_EQ(frames, 180);
    EXPECT_TRUE(shook);
    ASSERT_EQ(swings.size(), 32u);
    EXPECT_EQ(swings.front(), 148);
    EXPECT_EQ(swings.back(), 179);
    // The next spin: idle motions, shaking reset, the penalty sound stopped.
    EXPECT_EQ(g->penaltyShown, 0);
    EXPECT_EQ(g->buttons[SLOT09_BUTTON_PEDAL1]->motion, DataMgr_GetMotion(SLOT09_BANK, 106));
    EXPECT_EQ(g->buttons[SLOT09_BUTTON_PEDAL2]->motion, DataMgr_GetMotion(SLOT09_BANK, 99));
    EXPECT_EQ(g->buttons[SLOT09_BUTTON_PEDAL1]->shockState, 6);
    EXPECT_EQ(g->buttons[SLOT09_BUTTON_PEDAL1]->shockCount, 0);
    EXPECT_NE(std::find(rec.seStops.begin(), rec.seStops.end(), g->penaltySeSlot), rec.seStops.end());
    EXPECT_EQ(g->reels[0]->boost, 544);
}

// A jackpot fills the gauge of a one-player game and of a two-player one
// alike, so the game is won there; the exchange of the reels at the next
// spin start is seen here with the pending flag set on a judged miss.
TEST_F(SlotPlayTest, AfterAJackpotTheReelsCarryTheAfterJackpotStrips)
{
    CPedalGame09* g = playing(0, 0);
    ASSERT_NE(g, nullptr);
    keepPlaying(g);
    strips(g, 8);
    press(0);
    press(0);
    ASSERT_GT(until([&] { return g->judged == 1; }), 0);
    g->jackpotPending = 1;
    CSlot* oldLeft = g->reels[0].Get();
    ASSERT_GT(until([&] { return g->judged == 0; }), 0);
    EXPECT_EQ(g->jackpotPending, 0);
    ASSERT_NE(g->reels[0].Get(), oldLeft);
    EXPECT_EQ(g->reels[0]->model, DataMgr_GetObject3D(SLOT09_BANK, 51));
    EXPECT_EQ(g->reels[1]->model, DataMgr_GetObject3D(SLOT09_BANK, 61));
    EXPECT_FLOAT_EQ(g->reels[1]->position.x, 0.742f);
    EXPECT_EQ(g->reels[0]->strip[7].symbol, 6);
    EXPECT_EQ(g->reels[0]->turning, 1) << "inverted by the restart";
    EXPECT_EQ(g->reels[0]->stopping, 1);
    tick();
    EXPECT_EQ(g->reels[0]->angle, 256) << "settled on its first frame";
    EXPECT_EQ(g->reels[0]->resultSymbol, -1);
    EXPECT_EQ(g->reels[0]->stopping, 0);
    // The next frames turn it on its new strip, which holds no 7.
    ticks(3);
    EXPECT_GT(g->reels[0]->angle, 256);
    for (const SLOTSTRIP& e : g->reels[1]->strip)
        EXPECT_NE(e.symbol, SLOT09_SYMBOL_JACKPOT);
}

}  // namespace
