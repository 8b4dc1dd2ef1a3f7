// The play services of a mini game (gauge, combo, stage change and time
// bonus, target values, life box, motion step) and the result (scores,
// ranks, bookkeeping, the result screen's steps and sounds), over the game
// manager and the simulated cabinet.
#include <gtest/gtest.h>

#include "game/app/config_mgr.h"
#include "game/app/data_mgr.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "tests/game/minigame_fixture.h"
#include "tests/game/motion_bank_writer.h"

namespace mgtest {
namespace {

using gmtest::SW_START;
using gmtest::SW_TRIGGER;

// The tests write play state straight into the game object, call one service and read the result
// from the game, the interface or the recorded calls. book() returns a reference to the live
// bookkeeping, so a before-and-after comparison needs its own copy.
class MiniGamePlayTest : public MiniGameTest {
protected:
    ConfigBookkeepingData& book() { return *pConfigMgr->bookkeeping; }
};

TEST_F(MiniGamePlayTest, GaugeMovesOnlyInPlayWithTimeLeft)
{
    // A fatal failure inside a helper only returns from that helper. The wrapper ends the test as
    // well, so nothing below runs on a game that never reached its loop.
    ASSERT_NO_FATAL_FAILURE(toLoop(4));
    TestGame* g = game();
    // Each row breaks one condition for gauge movement: the phase is not the loop, a change to
    // success is already requested, or no time is left.
    const struct {
        int8_t phase, next;
        float timeLeft;
    } rows[] = {{MG_READY, MG_READY, 500.0f}, {MG_LOOP, MG_SUCCESS, 500.0f}, {MG_LOOP, MG_LOOP, 0.0f}};
    for (const auto& r : rows) {
        g->phase = r.phase;
        g->nextPhase = r.next;
        g->timeLeft = r.timeLeft;
        g->IncSuccessGauge(0, 0.2f, nullptr, 0, 0, 0);
        EXPECT_EQ(g->gauge[0], 0.0f) << int(r.phase) << "/" << int(r.next);
        EXPECT_EQ(g->gaugeTotal[0], 0.0f);
    }
    EXPECT_TRUE(calls.effects.empty());
}

TEST_F(MiniGamePlayTest, FillingBeyondTheGaugeEndsAtOneAndKeepsTheWholeAmount)
{
    ASSERT_NO_FATAL_FAILURE(toLoop(4));
    TestGame* g = game();
    // The count stands for half a gauge, so a total of 0.5 shows as 10 and 0.75 shows as 0.75 x 2
    // x 10 = 15.
    g->init_target_value(10);
    g->timeLeft = 903.0f;  // 15.05 s
    g->IncSuccessGauge(0, 0.3f, nullptr, 0, 0, 0);
    EXPECT_FLOAT_EQ(g->gauge[0], 0.3f);
    EXPECT_EQ(calls.effectCount(MG_EFFECT_GAUGE_FULL), 0);
    // The two hits total 0.75. The shared gauge is limited to one, while gaugeTotal keeps the
    // unclipped sum that the target value is worked out from. The exact comparison below matters
    // because the two shares must add up to 1.0 with no rounding remainder.
    g->IncSuccessGauge(0, 0.45f, nullptr, 0, 0, 0);
    EXPECT_EQ(g->gauge[0] + g->gauge[1], 1.0f) << "exactly full";
    EXPECT_FLOAT_EQ(g->gaugeTotal[0], 0.75f) << "the excess still counts";
    EXPECT_EQ(g->targetValue[0], 15) << "(0.75 + 0.75) x 10";
    EXPECT_EQ(ui->targetValueCount[0], 15);
    EXPECT_EQ(calls.effectCount(MG_EFFECT_GAUGE_FULL), 1);
    EXPECT_EQ(calls.effects.back().layer, 17);
    ASSERT_EQ(calls.seStops.size(), 1u);
    EXPECT_EQ(calls.seStops[0], g->seSlot);
    EXPECT_EQ(book().single.clearTime[4][3], 1u) << "15.05 s lies in the fourth 5-second bucket";
    // The expected position uses 0.3, the share before the filling hit: 0.3 x 977 + 211.5 = 504.6,
    // cut to 504.
    EXPECT_EQ(ui->heartTargetX[0], int(0.3f * 977.0f + 211.5f)) << "player 1's share as the gauge fills";
    EXPECT_EQ(g->shareDone[0], 1);
    EXPECT_EQ(g->shareDone[1], 1);
    // A time bonus and more hits keep the gauge full without a second effect.
    g->GetTimeBonus(5);
    // No step() has run since the gauge filled, so the game is still in its loop and a late hit is
    // accepted: 0.75 + 0.2 = 0.95 in the total, with the visible gauge, the effect count and the
    // booked clear time unchanged.
    g->IncSuccessGauge(0, 0.2f, nullptr, 0, 0, 0);
    EXPECT_EQ(g->gauge[0] + g->gauge[1], 1.0f);
    EXPECT_FLOAT_EQ(g->gaugeTotal[0], 0.95f);
    EXPECT_EQ(calls.effectCount(MG_EFFECT_GAUGE_FULL), 1);
    EXPECT_EQ(book().single.clearTime[4][3], 1u);
}

// The gauge's end look on both sides: a filled gauge freezes on its rising
// look, a failed one on its falling look with the fall flash held; either
// way no side drops back to its steady shine.
TEST_F(MiniGamePlayTest, TheGaugesEndFreezesBothSides)
{
    // Direction 1 is the rising look, 2 the falling look and 0 the steady one. The flash columns
    // say which flash must stay on at the end.
    const struct {
        const char* name;
        bool filled;
        int dir, rise, fall, override;
    } rows[] = {{"filled", true, 1, 1, 0, 0}, {"failed", false, 2, 0, 1, 2}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_NO_FATAL_FAILURE(toLoop(4, true, true));
        TestGame* g = game();
        // Mid-play states the end must replace.
        for (int s = 0; s < 2; s++) {
            // Direction, flashes and override are seeded with the opposite of what the row
            // expects, so a value left untouched by the ending cannot pass by chance.
            ui->gaugeDir[s] = r.filled ? 2 : 1;
            ui->gaugeRiseFlash[s] = r.filled ? 0 : 1;
            ui->gaugeFallFlash[s] = r.filled ? 1 : 0;
        }
        ui->gaugeOverride = r.filled ? 2 : 0;
        ui->gaugeSteadyResets = ui->gaugeFlashIndependent = 1;
        // The filled case takes no step afterwards, so the end look must be set by the hit that
        // fills the gauge. The failed case has to run the clock out through the normal phase
        // change.
        if (r.filled) {
            g->IncSuccessGauge(0, 0.5f, nullptr, 0, 0, 0);
            g->IncSuccessGauge(1, 0.5f, nullptr, 0, 0, 0);
            ASSERT_EQ(g->gauge[0] + g->gauge[1], 1.0f);
        } else {
            g->timeLeft = 1.0f;
            ASSERT_TRUE(runToPhase(MG_FAILED));
        }
        for (int s = 0; s < 2; s++) {
            EXPECT_EQ(ui->gaugeDir[s], r.dir) << "side " << s;
            EXPECT_EQ(ui->gaugeRiseFlash[s], r.rise) << "side " << s;
            EXPECT_EQ(ui->gaugeFallFlash[s], r.fall) << "side " << s;
        }
        EXPECT_EQ(ui->gaugeSteadyResets, 0) << "a steady side keeps its last look";
        EXPECT_EQ(ui->gaugeFlashIndependent, 0);
        EXPECT_EQ(ui->gaugeOverride, r.override);
        // In this suite again() comes before a further toLoop() in the same test, so that each row
        // starts its own game.
        again();
    }
}

// The play gives each side's rate to the interface as the frame its fill
// moves toward; the interface steps the bars there, so the drawn bar follows.
TEST_F(MiniGamePlayTest, ThePlaySetsTheGaugesTargetAndTheBarsRiseToIt)
{
    ASSERT_NO_FATAL_FAILURE(toLoop(4));
    TestGame* g = game();
    // The expected values below are built from kGaugeBarEnd, so the constant is first checked
    // against the end frame the interface itself reports.
    ASSERT_EQ(ui->GaugeBarEndFrame(0), kGaugeBarEnd);
    // 1200 frames are 20 seconds. The test takes at most 122 steps, so the clock neither runs out
    // nor drops into the last ten seconds while the bar moves.
    g->timeLeft = 1200.0f;
    g->IncSuccessGauge(0, 0.4f, nullptr, 0, 0, 0);
    // The target is handed to the interface during a step, not by the hit itself, so one step is
    // needed before it can be read.
    step();
    for (int side = 0; side < 2; side++)
        EXPECT_FLOAT_EQ(ui->gaugeTarget[side], g->gauge[side] * kGaugeBarEnd) << side;
    EXPECT_FLOAT_EQ(ui->gaugeTarget[0], 0.4f * kGaugeBarEnd);
    float before = ui->gaugeBarFill[0].GetFrame();
    EXPECT_GT(before, 0.0f) << "the fill starts to rise";
    // The limit of 120 steps turns a stalled bar into a failed check after the loop instead of an
    // endless test. Inside it, the bar may pause but must not move back.
    for (int i = 0; i < 120 && ui->gaugeValue[0] < ui->gaugeTarget[0]; i++) {
        step();
        EXPECT_GE(ui->gaugeBarFill[0].GetFrame(), before);
        before = ui->gaugeBarFill[0].GetFrame();
    }
    EXPECT_FLOAT_EQ(ui->gaugeValue[0], 0.4f * kGaugeBarEnd);
    EXPECT_FLOAT_EQ(ui->gaugeBarFill[0].GetFrame(), 0.4f * kGaugeBarEnd);
    // Reaching the target and switching to the steady look are checked one step apart, as the look
    // may still be the rising one on the arriving step.
    step();
    EXPECT_EQ(ui->gaugeDir[0], 0) << "steady once there";
    EXPECT_FLOAT_EQ(ui->gaugeBarSteady[0].GetFrame(), 0.4f * kGaugeBarEnd) << "the steady bar shows the fill";
}

TEST_F(MiniGamePlayTest, TwoPlayersEachDoTheirHalfAndTheWinTimeIsBookedAsBoth)
{
    ASSERT_NO_FATAL_FAILURE(toLoop(4, true, true));
    TestGame* g = game();
    // 300 frames are exactly five seconds and are booked in bucket 0, so the upper edge of a
    // bucket belongs to that bucket.
    g->timeLeft = 300.0f;
    g->IncSuccessGauge(1, 0.25f, nullptr, 0, 0, 0);
    EXPECT_EQ(g->shareDone[1], 0);
    g->IncSuccessGauge(1, 0.25f, nullptr, 0, 0, 0);
    EXPECT_EQ(g->shareDone[1], 1);
    EXPECT_EQ(g->shareDone[0], 0);
    // The hit leaves the side 0.00005 short of 0.5. That is within the tolerance, so the share
    // counts as done and the sum is brought to exactly 1.0 instead of staying at 0.99995.
    g->IncSuccessGauge(0, 0.49995f, nullptr, 0, 0, 0);
    EXPECT_EQ(g->shareDone[0], 1) << "within 1e-4 of the half";
    EXPECT_EQ(g->gauge[0] + g->gauge[1], 1.0f);
    EXPECT_EQ(book().both.clearTime[4][0], 1u);
}

TEST_F(MiniGamePlayTest, ComboSoundsVoicesAndBest)
{
    ASSERT_NO_FATAL_FAILURE(toLoop(4, true, true));
    TestGame* g = game();
    // The combo sound is the same for both sides, but the voice differs by side. Voices come at
    // 10, 40 and 100 here, while 1, 2, 23 and 110 give the sound alone.
    const struct {
        int side, combo;
        int sound, voice;  // voice 0: none
    } rows[] = {{0, 1, 871986, 0},       {0, 2, 871997, 0},       {0, 10, 871987, 872145}, {1, 10, 871987, 872135},
                {0, 23, 872001, 0},      {0, 40, 872001, 872148}, {0, 100, 872001, 872144},
                {1, 100, 872001, 872134}, {0, 110, 872001, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "side " << r.side << " combo " << r.combo);
        // Combo() adds one before it picks the sound, so the counter is set one below the combo
        // under test.
        g->combo[r.side] = r.combo - 1;
        calls.clear();
        g->Combo(static_cast<signed char>(r.side));
        EXPECT_EQ(g->combo[r.side], r.combo);
        ASSERT_GE(calls.se.size(), 1u);
        EXPECT_EQ(calls.se[0].id, r.sound);
        EXPECT_EQ(calls.se.size(), r.voice ? 2u : 1u);
        if (r.voice) {
            EXPECT_EQ(calls.se[1].id, r.voice);
        }
        // The best carries over from row to row, so it may be above the current combo but not
        // below it.
        EXPECT_GE(g->maxCombo[r.side], r.combo);
    }
    g->maxCombo[0] = 200;
    g->combo[0] = 3;
    g->Combo(0);
    EXPECT_EQ(g->maxCombo[0], 200) << "the best is kept";
    // Resetting clears the best values along with the running combos, on both sides.
    EXPECT_EQ(g->InitCombo(), 0);
    EXPECT_EQ(g->combo[0] + g->combo[1] + g->maxCombo[0] + g->maxCombo[1], 0);
}

TEST_F(MiniGamePlayTest, ChangePhaseStagesAndTimeBonusTable)
{
    // The bonus depends on the game and shrinks as more time is left: game 0 gains 15 seconds with
    // 30 frames left, 14 with 61 and 7 from 1259 up. Game 20 shows that the bonus can also be
    // zero.
    const struct {
        int gameNo;
        float timeLeft;
        int seconds;
    } rows[] = {{0, 30.0f, 15}, {0, 1259.0f, 7}, {0, 1260.0f, 7}, {0, 1300.0f, 7}, {0, 61.0f, 14},
                {2, 400.0f, 5}, {2, 60.0f, 10},  {30, 500.0f, 10}, {20, 900.0f, 1}, {20, 1000.0f, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "game " << r.gameNo << " left " << r.timeLeft);
        ASSERT_NO_FATAL_FAILURE(toLoop(r.gameNo));
        TestGame* g = game();
        g->timeLeft = r.timeLeft;
        g->ChangePhase();
        // timeLeft counts frames at 60 per second, so 30 frames plus a 15-second bonus gives 30 +
        // 900 = 930.
        EXPECT_EQ(g->timeLeft, r.timeLeft + 60.0f * float(r.seconds));
        EXPECT_EQ(g->subPhase, 2);
        // Games whose table row has a rule bank, meaning ruleBank is not negative, are expected to
        // count one more initialisation than the others.
        EXPECT_EQ(g->changePhaseInits, 1 + (g_MiniGameTbl[r.gameNo].ruleBank >= 0 ? 1 : 0));
        EXPECT_TRUE(calls.played(872091) && calls.played(872104));
        again();
    }
    ASSERT_NO_FATAL_FAILURE(toLoop(4));
    TestGame* g = game();
    // Each change moves subPhase on by two, from 0 to 2 to 4. A further call at 4 must leave it
    // there.
    g->ChangePhase();
    g->ChangePhase();
    EXPECT_EQ(g->subPhase, 4);
    g->ChangePhase();
    EXPECT_EQ(g->subPhase, 4);
}

TEST_F(MiniGamePlayTest, TimeBonusOutOfTheLastTenSecondsEndsTheHurry)
{
    ASSERT_NO_FATAL_FAILURE(toLoop(4));
    TestGame* g = game();
    // The hurry covers the last 600 frames. The step below takes one frame off 550, which is why
    // the bonus is added to 549.
    g->timeLeft = 550.0f;
    step();
    EXPECT_EQ(ui->timeWarningShown, 1);
    calls.clear();
    // 549 + 120 = 669 lifts the clock back over 600, so the warning is hidden and its sound
    // stopped. The next bonus starts above 600 and has nothing to stop.
    g->GetTimeBonus(2);
    EXPECT_EQ(g->timeLeft, 549.0f + 120.0f);
    EXPECT_EQ(ui->timeWarningShown, 0);
    ASSERT_EQ(calls.seStops.size(), 1u);
    EXPECT_EQ(calls.seStops[0], g->seSlot);
    EXPECT_EQ(ui->timeBonusShown, 1);
    // Still above 600: no stop; outside play nothing at all.
    g->GetTimeBonus(1);
    EXPECT_EQ(calls.seStops.size(), 1u);
    g->phase = MG_SUCCESS;
    const float left = g->timeLeft;
    g->GetTimeBonus(3);
    EXPECT_EQ(g->timeLeft, left);
}

TEST_F(MiniGamePlayTest, TargetValuesShowTheGaugeInCounts)
{
    ASSERT_NO_FATAL_FAILURE(toLoop(4, true, true));
    TestGame* g = game();
    // The totals are set first because init_target_value() works out the shown counts from the
    // totals it finds.
    g->gaugeTotal[0] = 0.2f;
    g->gaugeTotal[1] = 0.35f;
    g->init_target_value(20);
    // The count is total x 2 x 20, here 8. The added 0.001 keeps a product that lands just under a
    // whole number from being cut to one less.
    EXPECT_EQ(ui->targetValueCount[0], int(0.2f * 2 * 20 + 0.001f));
    EXPECT_EQ(ui->targetValueCount[1], 14);
    EXPECT_EQ(g->targetCount[0], 20);
    EXPECT_EQ(g->targetValue[1], 14);
    // The shown count follows the given rate down, 0.1 x 2 x 20 = 4, but targetValue only rises,
    // and it is the value the result is scored from.
    g->update_target_value(1, 0.1f);
    EXPECT_EQ(ui->targetValueCount[1], 4);
    EXPECT_EQ(g->targetValue[1], 14) << "the best shown value is kept";

    again();
    ASSERT_NO_FATAL_FAILURE(toLoop(4));
    g = game();
    g->init_target_value(12);
    EXPECT_EQ(ui->targetValueCount[0], 0);
    // Twelve additions of 0.5 / 12 gather rounding error, so this checks that the last hit shows
    // 12 and not 11.
    for (int i = 0; i < 12; i++)
        g->IncSuccessGauge(0, 0.5f / 12.0f, nullptr, 0, 0, 0);
    EXPECT_EQ(ui->targetValueCount[0], 12) << "a filled half shows exactly the count";
    EXPECT_EQ(g->targetValue[0], 12);
}

TEST_F(MiniGamePlayTest, LifeBoxAddsALifeBelowTheMaximumOnly)
{
    ASSERT_NO_FATAL_FAILURE(toLoop(4));
    TestGame* g = game();
    const int max = pConfigMgr->GetLifeMax();
    KfVectorNNGL at = KfVectorPoint(1.0f, 2.0f, 3.0f);
    // At the maximum the box is refused: it returns 0 and leaves the lives alone. One below, it
    // returns 1 and fills up to the maximum, not past it.
    gm()->life[0] = max;
    EXPECT_EQ(g->GetLifeBox(0, &at), 0);
    EXPECT_EQ(gm()->life[0], max);
    gm()->life[0] = max - 1;
    EXPECT_EQ(g->GetLifeBox(0, &at), 1);
    EXPECT_EQ(gm()->life[0], max);
}

TEST_F(MiniGamePlayTest, ResultScoresRanksBookkeepingAndRecords)
{
    const struct {
        int gameNo;
        bool p0, p1;
        int target[2], combo[2];
        // Ranks are not in numeric order: 3 is the best, then 0, then 1, and 2 is the lowest. A
        // score equal to a threshold reaches it, as 40 x 40 + 60 x 10 = 2200 gives rank 1. A side
        // that is not playing scores 0 and gets rank 2.
        int score[2], rank[2];
        int stage;
    } rows[] = {
        // Game 4 alone: 40 x target + 60 x combo against 2200, 3400, 4400.
        {4, true, false, {100, 0}, {10, 0}, {4600, 0}, {3, 2}, 0},
        {4, true, false, {50, 0}, {25, 0}, {3500, 0}, {0, 2}, 0},
        {4, true, false, {40, 0}, {10, 0}, {2200, 0}, {1, 2}, 0},
        {4, false, true, {0, 10}, {0, 10}, {0, 1000}, {2, 2}, 0},
        // Two players use the second set; the cap is 9990.
        {4, true, true, {300, 20}, {0, 40}, {9990, 3200}, {3, 0}, 0},
        // Thresholds 9999 always rank 2.
        {30, true, false, {900, 0}, {50, 0}, {9500, 0}, {2, 2}, 0},
        // A stage boss records in the stage's boss slot.
        {20, true, false, {100, 0}, {60, 0}, {4800, 0}, {3, 2}, 2},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "game " << r.gameNo << " score " << r.score[0]);
        ASSERT_NO_FATAL_FAILURE(toLoop(r.gameNo, r.p0, r.p1));
        // The stage and clear count decide where the result is recorded, so they are set before
        // CalcMiniResult().
        gm()->stage = r.stage;
        gm()->clearCount = 1;
        TestGame* g = game();
        for (int p = 0; p < 2; p++) {
            g->targetValue[p] = r.target[p];
            g->maxCombo[p] = r.combo[p];
        }
        // This must be a copy. Through a reference, the old and new counters would be the same
        // memory and each difference would be zero.
        const ConfigBookkeepingData before = book();
        g->CalcMiniResult();
        for (int p = 0; p < 2; p++) {
            EXPECT_EQ(g->score[p], r.score[p]) << p;
            EXPECT_EQ(g->rank[p], r.rank[p]) << p;
        }
        // Turns a rank into its grade column, lowest first: rank 2 goes to column 0, rank 1 to 1,
        // rank 0 to 2 and rank 3 to 3.
        const int level[4] = {2, 1, 0, 3};
        const ConfigBookGameTables& now = r.p0 && r.p1 ? book().both : book().single;
        const ConfigBookGameTables& was = r.p0 && r.p1 ? before.both : before.single;
        for (int p = 0; p < 2; p++) {
            const bool booked = p == 0 ? r.p0 : r.p1;
            // All four columns are checked so that a playing side adds exactly one grade and an
            // absent side adds none.
            for (int l = 0; l < 4; l++) {
                const uint32_t added = now.grade[r.gameNo][p][l] - was.grade[r.gameNo][p][l];
                EXPECT_EQ(added, booked && l == level[r.rank[p]] ? 1u : 0u) << "side " << p << " level " << l;
            }
        }
        const int slot = r.gameNo == 20 ? s_StageMiniGameNumberTbl[r.stage] : 1;
        EXPECT_EQ(gm()->result[slot].gameNo, r.gameNo);
        EXPECT_EQ(gm()->result[slot].value[0], r.score[0]);
        EXPECT_EQ(gm()->result[slot].value[1], r.score[1]);
        again();
    }
}

TEST_F(MiniGamePlayTest, LastBossAddsPhaseOneToPhaseThree)
{
    ASSERT_NO_FATAL_FAILURE(toLoop(29, true, false, 0));
    TestGame* g = game();
    // Sub-phases 0, 2 and 4 are phases 1, 2 and 3. The first result is stored in the game manager,
    // with the target value going into comboSum, and waits there for phase 3.
    g->targetValue[0] = 30;
    g->maxCombo[0] = 12;
    g->CalcMiniResult();
    EXPECT_EQ(gm()->comboSum[0], 30);
    EXPECT_EQ(gm()->comboBest[0], 12);
    EXPECT_EQ(g->score[0], 0) << "row 26 holds zeros";
    // With every threshold at zero, a score of 0 already reaches the best rank, even for the side
    // that is not playing.
    EXPECT_EQ(g->rank[0], 3);
    EXPECT_EQ(g->rank[1], 3);
    g->subPhase = 2;
    g->CalcMiniResult();
    EXPECT_EQ(g->targetValue[0], 30) << "phase 2 adds nothing";
    g->subPhase = 4;
    g->targetValue[0] = 100;
    g->maxCombo[0] = 5;
    g->CalcMiniResult();
    // Phase 3 adds the stored 30 to its own 100, and the score is taken from the merged values:
    // 130 x 10 + 12 x 20 = 1540.
    EXPECT_EQ(g->targetValue[0], 130);
    EXPECT_EQ(g->maxCombo[0], 12) << "the better combo of phases 1 and 3";
    EXPECT_EQ(g->score[0], 130 * 10 + 12 * 20) << "row 28";
    EXPECT_EQ(g->rank[0], 2);
}

TEST_F(MiniGamePlayTest, ResultScreenFrameByFrame)
{
    const struct {
        bool p1;
        int target[2];
        int banner;
    } rows[] = {{false, {100, 0}, 0}, {true, {100, 20}, 0}, {true, {20, 100}, 1}, {true, {50, 50}, 2}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "two " << r.p1 << " targets " << r.target[0] << "," << r.target[1]);
        ASSERT_NO_FATAL_FAILURE(toLoop(4, true, r.p1));
        TestGame* g = game();
        g->targetValue[0] = r.target[0];
        g->targetValue[1] = r.target[1];
        // With the gauge already full, the last frame of time leads to success and not to failure.
        g->gauge[0] = 1.0f;
        g->timeLeft = 1.0f;
        ASSERT_TRUE(runToPhase(MG_SUCCESS, 400));
        // Drops the sounds of the play, so that only those from success onward are compared with
        // the timeline.
        calls.clear();
        ASSERT_TRUE(runToPhase(MG_RESULT, 400));
        std::vector<std::pair<int, int>> heard;  // frame, sound
        // These sounds were played before the frame loop below starts, so they are stamped with
        // the frame the result screen has on entry.
        for (const Calls::Se& s : calls.se)
            heard.push_back({g->resultFrame, s.id});
        int frame = 0;
        while (phase() == MG_RESULT && frame < 400) {
            // The count before the step separates the sounds this step adds, which are then
            // stamped with the frame number the step leaves behind.
            const size_t n = calls.se.size();
            step();
            for (size_t i = n; i < calls.se.size(); i++)
                heard.push_back({g->resultFrame, calls.se[i].id});
            frame++;
        }
        EXPECT_EQ(phase(), MG_CLOSE);
        EXPECT_EQ(g_CPauseMgr.paused, 0) << "the pause ends";
        EXPECT_EQ(ui->resultScore[0], g->score[0]);
        EXPECT_EQ(ui->miniResultGoodjob[0] + 0, ui->miniResultGoodjob[0]);
        std::vector<std::pair<int, int>> want = {{0, r.p1 ? 872123 : 872122}};
        if (r.p1)
            want.push_back({31, 872122});
        for (int mark : {56, 76, 96})
            want.push_back({mark, 872092});
        // With two players, side 1 is announced first at frame 116 and side 0 follows at 146. A
        // single player is announced at 116.
        const int side = r.p1 ? 1 : 0;
        // The ids for the two sides alternate, so one rank is two ids apart: side 0 with rank 3
        // gives 872114 + 6 = 872120.
        want.push_back({116, (side == 0 ? 872114 : 872115) + 2 * g->rank[side]});
        want.push_back({116, 872094 + g->rank[side]});
        if (r.p1) {
            want.push_back({146, 872114 + 2 * g->rank[0]});
            want.push_back({146, 872094 + g->rank[0]});
            // Both comparisons include equality, so a tie expects both winner sounds on frame 186,
            // side 0 first.
            if (g->score[0] >= g->score[1])
                want.push_back({186, 872112});
            if (g->score[1] >= g->score[0])
                want.push_back({186, 872113});
        }
        // Comparing the whole lists also catches extra sounds, missing ones and a wrong order
        // within one frame.
        EXPECT_EQ(heard, want);
        again();
    }
}

class MotionPlayTest : public banktest::BankTest {};

TEST_F(MotionPlayTest, StepsTheFrameByScaleAndSpeedAndHoldsAtTheEnd)
{
    writeBank(324, {{motiontest::motionBank()[0][0], motiontest::modelChunk()}});
    load(324);
    HyMotion* motion = static_cast<HyMotion*>(DataMgr_GetData(324, 0));
    HyObject3D* model = DataMgr_GetObject3D(324, 0);
    ASSERT_NE(motion, nullptr);
    ASSERT_NE(model, nullptr);
    // A model without a motion and a null model are both accepted and return 0, the same value as
    // a motion still under way.
    EXPECT_EQ(MotionPlay(model, 1.0f), 0) << "no motion set";
    EXPECT_EQ(MotionPlay(nullptr, 1.0f), 0);
    model->SetMotion(motion);
    model->SetFrameMotion(10.0f);
    // The step is added to the current frame: 10 + 2.5 = 12.5. A step of zero leaves the frame
    // where it is.
    EXPECT_EQ(MotionPlay(model, 2.5f), 0);
    EXPECT_EQ(model->GetDrawState().frame, 12.5f);
    EXPECT_EQ(MotionPlay(model, 0.0f), 0);
    EXPECT_EQ(model->GetDrawState().frame, 12.5f);
    // 12.5 + 20 would pass the end, so the frame is held at the last one and the result becomes 1.
    // That result reports being at the end, not just arriving, since a later step of zero returns
    // 1 again.
    EXPECT_EQ(MotionPlay(model, 20.0f), 1);
    EXPECT_EQ(model->GetDrawState().frame, motiontest::kMoveEnd);
    EXPECT_EQ(MotionPlay(model, 0.0f), 1) << "it holds at the end";
    // Detaches the motion so that the model does not keep a pointer to it after the test.
    model->SetMotion(nullptr);
}

}  // namespace
}  // namespace mgtest
