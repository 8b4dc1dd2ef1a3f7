// The success gauge: the fill's rise, fall and steady rules at frame-time
// scales 1 and 2, the override, the heart, the met test, the plates and
// coin hints, the flash timers, the shine counter, the success pop-up with
// its sound and the counter it hides, and the retry bonus.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/game/ui_gauge_fixture.h"

using gaugetest::GaugeTest;
using uitest::playedIds;
using uitest::queuedPicture;

namespace {

// Returns a count and not just presence, because several tests below must tell a sound played once
// from one repeated each frame.
int timesPlayed(const std::vector<int>& ids, int id) { return int(std::count(ids.begin(), ids.end(), id)); }

}  // namespace

// The crops pointer tells whether a gauge exists: it stays the same over a second creation and is
// null after destruction.
TEST_F(GaugeTest, CreationBuildsTheBarsOnBank112AndDestructionTakesThemDownTwiceHarmlessly)
{
    startGauge(2);
    ASSERT_NE(ui_->gaugeCrops, nullptr);
    EXPECT_EQ(ui_->GaugeBarEndFrame(0), gaugetest::kBarEnd);
    EXPECT_EQ(ui_->GaugeBarEndFrame(1), gaugetest::kBarEnd);
    CCsTextureCrops* crops = ui_->gaugeCrops;
    // A fill of 50 set by hand makes the clearing visible; a fresh gauge already holds 0 here
    // because the fixture's rates are 0.
    ui_->gaugeValue[0] = 50.0f;
    ui_->CreateSuccessGauge(2);
    EXPECT_EQ(ui_->gaugeCrops, crops) << "a second creation keeps the running gauge";
    EXPECT_EQ(ui_->gaugeValue[0], 0.0f) << "but clears the fill values";

    // Both flags are moved off the values checked below, so that the 0 and the 1 after destruction
    // prove a reset and not a leftover.
    ui_->retryBonusMode = 1;
    ui_->gaugeMarksEnabled = 0;
    ui_->DestroySuccessGauge();
    EXPECT_EQ(ui_->gaugeCrops, nullptr);
    EXPECT_EQ(ui_->gaugeHeartCrops, nullptr);
    EXPECT_EQ(ui_->retryBonusCrops, nullptr);
    EXPECT_EQ(ui_->gaugeBarFillScene[0], nullptr);
    // 3 is none of the directions a running gauge takes in these tests, which are 0 for steady, 1
    // for rising and 2 for falling.
    EXPECT_EQ(ui_->gaugeDir[0], 3);
    EXPECT_EQ(ui_->gaugeDir[1], 3);
    EXPECT_EQ(ui_->retryBonusMode, 0);
    EXPECT_EQ(ui_->gaugeMarksEnabled, 1);
    EXPECT_EQ(ui_->GaugeBarEndFrame(0), -1);
    // From here on the calls meet a gauge whose crops and scenes are null. They only have to
    // return, and the end test has to answer 0.
    ui_->DestroySuccessGauge();
    ui_->SuccessGaugeMain(2);
    ui_->SuccessGaugeDraw();
    EXPECT_EQ(ui_->CheckSuccessGaugeEnd(), 0);
}

TEST_F(GaugeTest, WithoutBank112NothingIsBuilt)
{
    // The fixture has already loaded the bank, so it must be freed before startGauge for the
    // creation to find nothing.
    freeBank(GAMEUI_BANK);
    startGauge(2);
    EXPECT_EQ(ui_->gaugeCrops, nullptr);
    EXPECT_EQ(ui_->gaugeHeartCrops, nullptr);
    EXPECT_EQ(ui_->GaugeBarEndFrame(0), -1);
}

TEST_F(GaugeTest, InitStartsAHalfReachedSideAtItsRate)
{
    // A rate becomes a fill by the bar's 200 frames: 0.75 gives 150, past the middle at 100, and
    // is taken over at once. 0.3 would give 60, so that side starts at 0 instead.
    gaugetest::miniGame() = GameUIMiniGameView{2, {0.75f, 0.3f}, {1, 0}};
    startGauge(2);
    EXPECT_FLOAT_EQ(ui_->gaugeValue[0], 150.0f);
    EXPECT_FLOAT_EQ(ui_->gaugeTarget[0], 150.0f);
    EXPECT_FLOAT_EQ(ui_->gaugeBarFill[0].GetFrame(), 150.0f);
    EXPECT_EQ(ui_->gaugeValue[1], 0.0f) << "a side not half reached starts empty";
    // The heart's x is computed from the rate even for the side that starts empty, and is cut to
    // an integer: 944.25 becomes 944 on the left and about 866.65 becomes 866 on the right. The
    // left x grows with the rate, the right x shrinks.
    EXPECT_EQ(ui_->heartTargetX[0], int(211.5f + 0.75f * 488.5f * 2.0f));
    EXPECT_EQ(ui_->heartTargetX[1], int(1161.6279f - 0.3f * 491.62793f * 2.0f));
    EXPECT_EQ(ui_->gaugeDir[0], 0);
    EXPECT_EQ(ui_->gaugePendingFlash, 1);
}

// One frame of movement of side 0 from `start` toward `target`.
struct MoveCase {
    float start;
    float target;
    // Frame-time factor: at 2 one call moves the fill as far as two frames' worth, though the
    // distance is measured only once.
    float scale;
    float after;  // the fill one frame later
    // Direction expected after the call: 0 steady, 1 rising, 2 falling.
    int dir;
};

// A rise is max(1, distance / 10) times the scale, cut off at the target. From 0 to 150 at scale 2
// that is 15 * 2 = 30, and from 0 to 5 it is 1 * 2 = 2, since a tenth would only be 0.5. A fall is
// the scale alone, so 100 goes to 98 at scale 2.
TEST_F(GaugeTest, FillRisesByATenthButAtLeastOneFrameFallsByOneAndHoldsWithinOneFrame)
{
    const MoveCase cases[] = {
        {0.0f, 150.0f, 1.0f, 15.0f, 1},   // a tenth of the distance
        {0.0f, 5.0f, 1.0f, 1.0f, 1},      // at least one frame
        {0.0f, 0.5f, 1.0f, 0.5f, 1},      // never past the target
        {100.0f, 20.0f, 1.0f, 99.0f, 2},  // one frame whatever the distance
        {100.0f, 99.0f, 1.0f, 99.0f, 2},  // exactly one frame below
        {100.0f, 99.5f, 1.0f, 100.0f, 0}, // less than one frame below: steady
        {0.0f, 150.0f, 2.0f, 30.0f, 1},
        {0.0f, 5.0f, 2.0f, 2.0f, 1},
        {100.0f, 20.0f, 2.0f, 98.0f, 2},
    };
    startGauge(2);
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " -> " << c.target << " at scale " << c.scale);
        rate_.frameScale = c.scale;
        // Fill, target and direction are all written anew, so that no case depends on where the
        // one before it stopped, and a direction of 1 or 2 can only come from this call.
        ui_->gaugeValue[0] = c.start;
        ui_->gaugeTarget[0] = c.target;
        ui_->gaugeDir[0] = 0;
        ui_->SuccessGaugeMain(2);
        EXPECT_FLOAT_EQ(ui_->gaugeValue[0], c.after);
        EXPECT_EQ(ui_->gaugeDir[0], c.dir);
        // Rising and falling fills are shown by different bars, so only the bar belonging to the
        // expected direction is compared.
        if (c.dir == 1) {
            EXPECT_FLOAT_EQ(ui_->gaugeBarFill[0].GetFrame(), c.after) << "the fill bar shows a rising fill";
        }
        if (c.dir == 2) {
            EXPECT_FLOAT_EQ(ui_->gaugeBarDown[0].GetFrame(), c.after) << "the fall bar shows a falling fill";
        }
    }
}

TEST_F(GaugeTest, ARunOfFramesFollowsTheRulesUntilTheFillRestsAtItsTarget)
{
    startGauge(2);
    for (float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        rate_.frameScale = scale;
        // This run uses the right side; the single-step cases above cover the left.
        ui_->gaugeValue[1] = 10.0f;
        ui_->gaugeTarget[1] = 180.0f;
        float expect = 10.0f;
        int frames = 0;
        // The loop follows the expected value, not the gauge's own, and the limit of 500 keeps a
        // rule that never arrives from hanging the test.
        while (expect < 180.0f && frames < 500) {
            // Recomputes the rise independently of the gauge. From 10 toward 180 the first step is
            // 17 at scale 1, giving 27, and 34 at scale 2, giving 44.
            expect = std::min(180.0f, expect + std::max(1.0f, (180.0f - expect) * 10.0f / 100.0f) * scale);
            ui_->SuccessGaugeMain(2);
            // Stops at the first wrong frame, as every later value builds on it.
            ASSERT_FLOAT_EQ(ui_->gaugeValue[1], expect) << "frame " << frames;
            frames++;
        }
        // The call that reaches the target still counts as rising; steady shows only on the next
        // call, which finds no distance left.
        ui_->SuccessGaugeMain(2);
        EXPECT_EQ(ui_->gaugeDir[1], 0) << "steady once the target is reached";
        // Down by 74 frames: one frame per 1/60 s.
        ui_->gaugeTarget[1] = 106.0f;
        // 180 - 106 = 74 frames of fall take 74 calls at scale 1 and 37 at scale 2.
        const int falls = int(74.0f / scale);
        for (int i = 0; i < falls; i++)
            ui_->SuccessGaugeMain(2);
        EXPECT_FLOAT_EQ(ui_->gaugeValue[1], 106.0f);
        // The last step down still reports falling, so one more call is needed before the side is
        // steady.
        EXPECT_EQ(ui_->gaugeDir[1], 2);
        ui_->SuccessGaugeMain(2);
        EXPECT_EQ(ui_->gaugeDir[1], 0);
    }
}

TEST_F(GaugeTest, OverrideFreezesTheFillAndForcesTheDirection)
{
    startGauge(2);
    for (int override : {1, 2}) {
        ui_->gaugeOverride = override;
        // The left side would rise and the right side would fall if left alone, so each override
        // value contradicts one of them and cannot match both by chance.
        ui_->gaugeValue[0] = 40.0f;
        ui_->gaugeTarget[0] = 150.0f;
        ui_->gaugeValue[1] = 120.0f;
        ui_->gaugeTarget[1] = 10.0f;
        for (int i = 0; i < 5; i++)
            ui_->SuccessGaugeMain(2);
        EXPECT_EQ(ui_->gaugeValue[0], 40.0f);
        EXPECT_EQ(ui_->gaugeValue[1], 120.0f);
        EXPECT_EQ(ui_->gaugeDir[0], override);
        EXPECT_EQ(ui_->gaugeDir[1], override);
    }
}

TEST_F(GaugeTest, HeartMovesOnlyWhileARisingFillIsPastTheMiddle)
{
    // The comma expression makes the call first and then reads the x it stored. A rate of 0.5
    // gives 211.5 + 488.5 = 700 on the left; a rate of 0 gives 1161.6279 on the right, cut to
    // 1161.
    EXPECT_EQ((ui_->UpdateGaugeCoordinate(0, 0.5f), ui_->heartTargetX[0]), 700);
    EXPECT_EQ((ui_->UpdateGaugeCoordinate(1, 0.0f), ui_->heartTargetX[1]), 1161);
    const int32_t kept[2] = {ui_->heartTargetX[0], ui_->heartTargetX[1]};
    // Side 2 does not exist, and the call must leave both stored positions alone.
    ui_->UpdateGaugeCoordinate(2, 1.0f);
    EXPECT_EQ(ui_->heartTargetX[0], kept[0]);
    EXPECT_EQ(ui_->heartTargetX[1], kept[1]);

    startGauge(2);
    // Set after startGauge, since the reset computes both from the mini game's rates. 900 and 400
    // lie on opposite sides of the heart's 680, so the way it moves shows which side pulled it.
    ui_->heartTargetX[0] = 900;
    ui_->heartTargetX[1] = 400;
    // Below the middle: no move.
    ui_->gaugeTarget[0] = 60.0f;
    ui_->SuccessGaugeMain(2);
    EXPECT_EQ(ui_->heartPos[0], 680.0f);
    // Left side rising past the middle: a tenth of the way to 900.
    ui_->gaugeValue[0] = 140.0f;
    // The fill goes from 140 to 145, rising and past 100, so the heart moves 22 of the 220 to its
    // target and lands on 702.
    ui_->gaugeTarget[0] = 190.0f;
    ui_->SuccessGaugeMain(2);
    EXPECT_FLOAT_EQ(ui_->heartPos[0], 680.0f + (900.0f - 680.0f) * 0.1f);
    EXPECT_EQ(ui_->heartPos[1], 135.0f);
    // A falling side past the middle does not move it.
    const float x = ui_->heartPos[0];
    // The fill drops from 190 to 189: still past the middle, but falling, so the heart must stay
    // at 702.
    ui_->gaugeValue[0] = 190.0f;
    ui_->gaugeTarget[0] = 120.0f;
    ui_->SuccessGaugeMain(2);
    EXPECT_EQ(ui_->heartPos[0], x);
    // The right side rising past the middle pulls it toward its own x.
    ui_->gaugeTarget[0] = ui_->gaugeValue[0];
    // With the left side now at its target only the right one rises. The heart moves back by a
    // tenth of the 302 between 702 and 400.
    ui_->gaugeValue[1] = 150.0f;
    ui_->gaugeTarget[1] = 170.0f;
    ui_->SuccessGaugeMain(2);
    EXPECT_FLOAT_EQ(ui_->heartPos[0], x + (400.0f - x) * 0.1f);
}

// The test reads the frames of the two fill bars, so they are set directly and no movement step is
// run. A sum of 197.99995 still counts as 198, while 197.9 does not, which shows a small tolerance
// for float error.
TEST_F(GaugeTest, GaugeEndsWhenTheTwoFillFramesAddUpTo198)
{
    startGauge(2);
    struct {
        float left, right;
        int end;
    } cases[] = {{99.0f, 99.0f, 1}, {150.0f, 48.0f, 1}, {100.0f, 97.9f, 0}, {99.0f, 98.99995f, 1}, {0.0f, 0.0f, 0}};
    for (const auto& c : cases) {
        ui_->gaugeBarFill[0].SetFrame(c.left);
        ui_->gaugeBarFill[1].SetFrame(c.right);
        EXPECT_EQ(ui_->CheckSuccessGaugeEnd(), c.end) << c.left << " + " << c.right;
    }
}

TEST_F(GaugeTest, CoinHintsFollowThePlayerModeAndSwitchOnlyOnAChange)
{
    // Mode 0 means the left side plays, 1 the right and 2 both. In mode 1 the left side is
    // therefore the one with the absent plate and the hint.
    startGauge(1);
    EXPECT_EQ(ui_->insertCoinShown, 1);
    EXPECT_EQ(queuedPicture(&ui_->gaugePlate[0], 0), gaugetest::PIC_PLATE_ABSENT);
    EXPECT_EQ(queuedPicture(&ui_->coinHint[0], 0), gaugetest::PIC_HINT_INSERT);
    EXPECT_EQ(ui_->coinHintShown[0], 1);
    EXPECT_EQ(queuedPicture(&ui_->gaugePlate[1], 0), gaugetest::PIC_PLATE_PLAYING);
    EXPECT_EQ(ui_->coinHintShown[1], 0);

    // The scene pointer is kept to detect a rebuilt hint: the same pointer after the call means
    // nothing was switched.
    CellSprite::CScene* hint = ui_->coinHintScene[0];
    ui_->SuccessGauge_insert_coin(1);
    EXPECT_EQ(ui_->coinHintScene[0], hint) << "a second insert-coin call does nothing";
    ui_->SuccessGauge_enough_coin(1);
    EXPECT_EQ(ui_->insertCoinShown, 0);
    EXPECT_EQ(queuedPicture(&ui_->coinHint[0], 0), gaugetest::PIC_HINT_ENOUGH);
    hint = ui_->coinHintScene[0];
    // insertCoinShown is already 0 here. If the call were not ignored, mode 0 would move the hint
    // to the right side, whose scene must stay null.
    ui_->SuccessGauge_enough_coin(0);
    EXPECT_EQ(ui_->coinHintScene[0], hint) << "enough-coins without an insert-coin before does nothing";
    EXPECT_EQ(ui_->coinHintScene[1], nullptr);

    // Accepted again because the enough-coins call cleared insertCoinShown. The mode has changed
    // too, so plate and hint swap sides.
    ui_->SuccessGauge_insert_coin(0);
    EXPECT_EQ(ui_->coinHintScene[0], nullptr);
    EXPECT_EQ(queuedPicture(&ui_->gaugePlate[0], 0), gaugetest::PIC_PLATE_PLAYING);
    EXPECT_EQ(queuedPicture(&ui_->gaugePlate[1], 0), gaugetest::PIC_PLATE_ABSENT);
    EXPECT_EQ(queuedPicture(&ui_->coinHint[1], 0), gaugetest::PIC_HINT_INSERT);

    // With both sides playing nobody needs a hint, so both go away. It takes effect only because
    // the insert-coin call above set the flag again.
    ui_->SuccessGauge_enough_coin(2);
    EXPECT_EQ(ui_->coinHintScene[0], nullptr);
    EXPECT_EQ(ui_->coinHintScene[1], nullptr);
    EXPECT_EQ(ui_->coinHintShown[0], 0);
    EXPECT_EQ(ui_->coinHintShown[1], 0);
    EXPECT_EQ(queuedPicture(&ui_->gaugePlate[1], 0), gaugetest::PIC_PLATE_PLAYING);
}

TEST_F(GaugeTest, AfterFailureTheFallFlashNeverTimesOut)
{
    startGauge(2);
    // Both sides rest at 0 with a target of 0, so the falling direction checked below can only
    // come from this call.
    ui_->GaugeEndFailed();
    // 300 frames are five times the 60 after which an ordinary flash ends.
    for (int i = 0; i < 300; i++)
        ui_->SuccessGaugeMain(2);
    for (int s = 0; s < 2; s++) {
        EXPECT_EQ(ui_->gaugeFallFlash[s], 1);
        EXPECT_EQ(ui_->gaugeRiseFlash[s], 0);
        EXPECT_EQ(ui_->gaugeDir[s], 2);
    }
}

TEST_F(GaugeTest, IndependentRiseFlashStopsAfter60Frames)
{
    startGauge(2);
    // One frame away, so a single step reaches the target and the side is steady afterwards. The
    // flash must then run on its own timer and not on the movement.
    ui_->gaugeTarget[0] = 1.0f;
    ui_->SuccessGaugeMain(2);  // rises to 1 and starts the flash
    ASSERT_EQ(ui_->gaugeValue[0], 1.0f);
    // Starts at 1 because the call that started the flash is counted as its first frame.
    int frames = 1;
    while (ui_->gaugeRiseFlash[0] && frames < 200) {
        ui_->SuccessGaugeMain(2);
        frames++;
    }
    EXPECT_EQ(frames, 61) << "the flash runs 60 frames, the 61st stops it";
    EXPECT_EQ(ui_->gaugeRiseFlashTime[0], 0);
    EXPECT_EQ(ui_->gaugeDir[0], 0);
}

TEST_F(GaugeTest, ShineCountAdvancesOncePerFullSteadySideDrawn)
{
    startGauge(2);
    // Past the middle and steady is what makes a side count here; the right side at 40 does not.
    ui_->gaugeBarFill[0].SetFrame(150.0f);
    ui_->gaugeDir[0] = 0;
    ui_->gaugeDir[1] = 0;
    ui_->SuccessGaugeDraw();
    EXPECT_EQ(ui_->gaugeShineCount, 1);
    ui_->gaugeBarFill[1].SetFrame(40.0f);
    // 1 + 17 = 18 is the highest value the counter shows; the next step returns it to 0.
    for (int i = 0; i < 17; i++)
        ui_->SuccessGaugeDraw();
    EXPECT_EQ(ui_->gaugeShineCount, 18);
    ui_->SuccessGaugeDraw();
    EXPECT_EQ(ui_->gaugeShineCount, 0) << "nineteen steps wrap";
    ui_->gaugeBarFill[1].SetFrame(110.0f);
    ui_->SuccessGaugeDraw();
    EXPECT_EQ(ui_->gaugeShineCount, 2) << "both sides full: twice per frame";
    // The right side is handled before the left. Rising, it sets the counter to 0, and then the
    // steady left side adds 1. In the other order the result would be 0.
    ui_->gaugeDir[1] = 1;
    ui_->SuccessGaugeDraw();
    EXPECT_EQ(ui_->gaugeShineCount, 1) << "a rising side resets it before the steady side counts";
}

TEST_F(GaugeTest, SuccessPopUpPlaysItsSoundOnceAndHidesTheCounterFor100Frames)
{
    struct {
        int8_t mode;
        int side;
        // The id belongs to the side, not the mode: 872083 for the left and 872044 for the right.
        // A side that is not playing in the mode has no sound.
        int sound;  // 0: none
    } cases[] = {{0, 0, 872083}, {2, 0, 872083}, {1, 0, 0}, {1, 1, 872044}, {2, 1, 872044}, {0, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " side " << c.side);
        // Needed before each start, because creation keeps a gauge that is already running and
        // state from the last case would carry over.
        ui_->DestroySuccessGauge();
        startGauge(c.mode);
        uitest::played().clear();
        ui_->targetValueVisible[c.side] = 1;
        ui_->gaugeTarget[c.side] = 150.0f;
        // One frame short of the target, so the first of the five calls completes the rise and the
        // others show that the sound is not repeated.
        ui_->gaugeValue[c.side] = 149.0f;
        for (int i = 0; i < 5; i++)
            ui_->SuccessGaugeMain(c.mode);
        // Both ids are added up, so the other side's sound played by mistake also fails.
        EXPECT_EQ(timesPlayed(playedIds(), 872083) + timesPlayed(playedIds(), 872044), c.sound ? 1 : 0);
        if (c.sound) {
            EXPECT_EQ(timesPlayed(playedIds(), c.sound), 1);
        }
        const bool playing = c.mode == c.side || c.mode == 2;
        // The draw counts these frames, not the main step. The first draw already hides the
        // counter, the hundredth still does, and the next one brings it back.
        for (int i = 0; i < 100; i++) {
            ui_->SuccessGaugeDraw();
            ASSERT_EQ(ui_->targetValueVisible[c.side], playing ? 0 : 1) << "draw " << i;
        }
        ui_->SuccessGaugeDraw();
        EXPECT_EQ(ui_->targetValueVisible[c.side], 1);
    }
    // Marks disabled: no sound, the counter stays.
    ui_->DestroySuccessGauge();
    startGauge(0);
    uitest::played().clear();
    // Must follow the destruction above, which sets the flag back to 1. Mode 0 with side 0 played
    // a sound in the table, so the flag is the only difference.
    ui_->gaugeMarksEnabled = 0;
    ui_->gaugeTarget[0] = 150.0f;
    ui_->gaugeValue[0] = 149.0f;
    ui_->targetValueVisible[0] = 1;
    for (int i = 0; i < 5; i++) {
        ui_->SuccessGaugeMain(0);
        ui_->SuccessGaugeDraw();
    }
    EXPECT_TRUE(playedIds().empty());
    EXPECT_EQ(ui_->targetValueVisible[0], 1);
}

TEST_F(GaugeTest, RetryBonusRunsWhilePausedLoadsTheKeptRatesAndStartsTheVoices)
{
    struct {
        int8_t mode;
        bool left, right;
        // Channel and id of each voice, in the order they start; with both sides playing the right
        // voice moves to channel 2.
        std::vector<std::pair<int, int>> streams;
    } cases[] = {
        {0, true, false, {{1, 65618}}},
        {1, false, true, {{1, 65658}}},
        {2, true, true, {{1, 65618}, {2, 65658}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mode));
        ui_->DestroySuccessGauge();
        gaugetest::miniGame().rate[0] = 0.4f;
        gaugetest::miniGame().rate[1] = 0.6f;
        startGauge(c.mode);
        // The recorders are emptied after the start, so that only what the retry bonus plays is
        // counted.
        uitest::played().clear();
        gaugetest::streams().clear();
        // 33 matches neither kept rate, 80 or 120, so a side that was reloaded can be told from
        // one that was not.
        ui_->gaugeValue[0] = ui_->gaugeValue[1] = 33.0f;
        ui_->gaugeTarget[0] = ui_->gaugeTarget[1] = 33.0f;
        ui_->retryBonusMode = 1;
        // The pause is on for the whole run: every step checked here happens only because
        // retryBonusMode is set.
        g_CPauseMgr.paused = 1;
        ui_->SuccessGaugeMain(c.mode);
        EXPECT_EQ(timesPlayed(playedIds(), 871984), 0) << "frame 0 to 1 does not pass frame 1";
        // A sound tied to a frame plays when the animation moves beyond that frame, so frame 1
        // sounds on the step from 1 to 2.
        ui_->SuccessGaugeMain(c.mode);
        EXPECT_EQ(timesPlayed(playedIds(), 871984), 1) << "the panel passes frame 1";
        ASSERT_EQ(gaugetest::streams().size(), c.streams.size());
        for (size_t i = 0; i < c.streams.size(); i++) {
            EXPECT_EQ(gaugetest::streams()[i].channel, c.streams[i].first);
            EXPECT_EQ(gaugetest::streams()[i].id, c.streams[i].second);
        }
        // Brings the total to 120 calls. The mark then stands on frame 120 without having passed
        // it, so neither its sound nor the refill may have happened yet.
        for (int i = 2; i < 120; i++)
            ui_->SuccessGaugeMain(c.mode);
        EXPECT_EQ(timesPlayed(playedIds(), 871983), 0);
        EXPECT_EQ(ui_->gaugeValue[0], 33.0f);
        ui_->SuccessGaugeMain(c.mode);  // the mark crosses 120
        EXPECT_EQ(timesPlayed(playedIds(), 871983), 1);
        EXPECT_EQ(timesPlayed(playedIds(), 871984), 1);
        const float kept[2] = {0.4f * 200.0f, 0.6f * 200.0f};
        const bool loaded[2] = {c.left, c.right};
        for (int s = 0; s < 2; s++) {
            if (loaded[s]) {
                EXPECT_FLOAT_EQ(ui_->gaugeTarget[s], kept[s]);
                // The refill starts over from 0. A first step of a tenth gives at most 8 or 12,
                // well under the old 33.
                EXPECT_LT(ui_->gaugeValue[s], 33.0f) << "refilled from 0";
            } else {
                EXPECT_EQ(ui_->gaugeTarget[s], 33.0f);
            }
        }
    }
    // Paused without the retry bonus: nothing moves.
    ui_->retryBonusMode = 0;
    // The pause is still on from the last case, so clearing the retry mode is all that should stop
    // the gauge.
    ui_->gaugeValue[0] = 0.0f;
    ui_->gaugeTarget[0] = 100.0f;
    ui_->SuccessGaugeMain(2);
    EXPECT_EQ(ui_->gaugeValue[0], 0.0f);
}

TEST_F(GaugeTest, TaskMainRunsTheGaugeWhileShownWithTheMiniGamesPlayerMode)
{
    startGauge(0);
    ui_->gaugeTarget[0] = 150.0f;
    frame();
    EXPECT_EQ(ui_->gaugeValue[0], 0.0f) << "not shown: not run";
    ui_->gaugeShown = 1;
    frame();
    EXPECT_FLOAT_EQ(ui_->gaugeValue[0], 15.0f);
    EXPECT_EQ(ui_->gaugePlayMark[1].GetFrame(), 0.0f) << "mode 0: the right play mark rests";
    EXPECT_GT(ui_->gaugePlayMark[0].GetFrame(), 0.0f);
    // The end animation steps once the fills have met with the end flag.
    ui_->gaugeEnd = 1;
    // 100 + 98 gives the 198 at which the fills count as met.
    ui_->gaugeBarFill[0].SetFrame(100.0f);
    ui_->gaugeBarFill[1].SetFrame(98.0f);
    // Keeps the left side from rising in this frame. A rising fill writes its value into the fill
    // bar, which would replace the 100 just set and break the sum.
    ui_->gaugeTarget[0] = ui_->gaugeValue[0];
    const float endB = ui_->gaugeEndB.GetFrame();
    frame();
    EXPECT_GT(ui_->gaugeEndB.GetFrame(), endB);
}
