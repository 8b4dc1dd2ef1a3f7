// Mini game 17, the step game: its tables, the judgement of a press frame by
// frame on the simulated pedal at the game's frame-time scale of 2.0, the
// phrase flow and its scoring, the leader's landings and reveals, the
// dancers' state table, the end phases, teardown and a second player
// joining during the play.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/app/data_mgr.h"
#include "game/pedalgames/step05/pedal_game05.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_objmanager.h"
#include "tests/game/pedalgame17_bank.h"
#include "tests/game/pedalgame_fixture.h"
#include "tests/game/test_frame_rate.h"

namespace {

// Runs the game in two ways: through whole frames of the fixture, with pedals, coins and buttons,
// and through direct calls after a test has set the game's fields by hand. playing brings a game
// to the edge of its first play frame on a chosen step set; toPlayersTurn, cursorTo and press then
// carry it through the leader's turn, along the track and into a judged press. Results are read
// from the game's public state and from the sound numbers collected in rec. The frame counts in
// the tests hold for the time scale installed in SetUp, so another scale would change nearly all
// of the timing numbers.
enum : int {
    SE_HIT_1P = 872065,
    SE_HIT_2P = 872026,
    SE_MISS_1P = 872071,
    SE_DONE_1P = 872072,
    SE_DONE_2P = 872033,
    SE_DONE = 1133117,
    SE_LANDING = 1133113,
    SE_CUE = 1133119,
};

// Turns a motion table entry into the number of steps that dance reveals: 1 to 3 stand for
// themselves, 4 means five steps and 5 means seven. Anything else, including 0 and the end mark
// -1, counts as none.
int stepsOfEntry(int m) { return m >= 1 && m <= 3 ? m : m == 4 ? 5 : m == 5 ? 7 : 0; }

// Collects the slots of a phrase that hold a step, in ascending order, so the result can be
// compared directly with a written list such as {0, 8} for phrase 0 of set 0.
std::vector<int> slotsOf(int set, int phrase)
{
    std::vector<int> v;
    for (int c = 0; c < PEDALGAME05_SLOTS; c++)
        if (FootStep_All[set][phrase][c])
            v.push_back(c);
    return v;
}

class StepGameTest : public pgtest::PedalGameTest {
protected:
    void SetUp() override
    {
        PedalGameTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // asked for here before anything builds on it.
        if (HasFatalFailure())
            return;
        PedalGame05_InstallHooks();
        writeBanks(pg17bank::bank128(), pg17bank::bank319(false));
        // At 2.0 each game frame counts as two frames of 1/60 s, so a countdown of 40 is over
        // after 20 ticks.
        rate_.Install(2.0f);
    }
    void TearDown() override
    {
        rate_.Restore();
        PedalGameTest::TearDown();
        // Takes the factory for this game number out again, so that a later test in the same
        // process does not find it registered.
        MiniGame_SetFactory(PEDALGAME05_GAME_NO, nullptr);
    }
    // Stores each bank under the file name its table entry gives. A test may call it again before
    // playing() to replace the banks SetUp wrote, as the test with the nearly empty bank does.
    void writeBanks(const bankbuild::BankBuilder& b128, const bankbuild::BankBuilder& b319)
    {
        for (const auto& [bank, bytes] :
             {std::pair{PEDALGAME05_BANK, b128.build()}, std::pair{PEDALGAME05_UI_BANK, b319.build()}})
            dir_.write(std::string(DataBankTypeTable[bank].name) + ".bnk", bytes.data(), bytes.size());
    }
    // Gives null when there is no current game or it is of another class, which the join test uses
    // to notice that its game was replaced.
    CPedalGame05* g17() const { return dynamic_cast<CPedalGame05*>(mg()); }

    // The game in its play phase before its first play frame, on set `set`.
    CPedalGame05* playing(bool p0 = true, bool p1 = false, int set = 0)
    {
        toPlay(PEDALGAME05_GAME_NO, p0, p1);
        if (HasFatalFailure())
            return nullptr;
        CPedalGame05* g = g17();
        // ASSERT macros need a void function, so this reports with EXPECT and returns null;
        // callers must check the pointer before using it.
        EXPECT_NE(g, nullptr);
        if (!g)
            return nullptr;
        // Replaces the randomly drawn set by the requested one. Init comes after it so that play
        // starts from fresh state on that set.
        g->UseSet(set);
        g->Init();
        g->leaderStart = 1;  // the next frame is the first play frame
        // Drops the sounds of the way to the play phase, so the counts in the tests start from
        // zero.
        rec.se.clear();
        return g;
    }
    // Runs frames until the players' turn begins; the frames it took.
    int toPlayersTurn(CPedalGame05* g, int limit = 400)
    {
        int n = 0;
        // An even turnCount is the leader's turn and an odd one the players'. The limit keeps a
        // phrase that never ends its leader turn from hanging the test; the check after the loop
        // then fails.
        while (g->turnCount % 2 == 0 && n < limit) {
            tick();
            n++;
        }
        EXPECT_EQ(g->turnCount % 2, 1);
        return n;
    }
    // A press seen in the next frame; the release in the frame after.
    void press(int player)
    {
        pedal(player, true);
        tick();
        pedal(player, false);
    }
    // Frames until the cursor of player 1 lies within `d` of x.
    void cursorTo(CPedalGame05* g, float x)
    {
        // Stops one step of 10.28 short of x, so that the tick inside a following press lands at x
        // or just beyond it. For x = 190 the cursor stops at 187.8 and the press is judged at
        // 198.08, within reach of slot 0 at 200. A cursor already past x is left where it is.
        for (int i = 0; i < 200 && g->cursor[0].x + 10.28f < x; i++)
            tick();
    }

    pgtest::TestFrameRate rate_;
};

TEST_F(StepGameTest, EveryPhraseOfTheStepTableIsDancedByItsMotionRowAndTargetsFollowTheLevel)
{
    for (int s = 0; s < PEDALGAME05_SETS; s++) {
        for (int r = 0; r < PEDALGAME05_PHRASES; r++) {
            int danced = 0;
            // The row is read up to its -1 or its full width. The step counts of its dances must
            // add up to the steps of the phrase: with one too few some step would never be
            // revealed, and the leader's turn would not end.
            for (int k = 0; k < PEDALGAME05_MOTION_COLS && FootMotion[s][r][k] != -1; k++)
                danced += stepsOfEntry(FootMotion[s][r][k]);
            EXPECT_EQ(danced, int(slotsOf(s, r).size())) << "set " << s << " phrase " << r;
        }
        for (int r = 10; r < PEDALGAME05_MOTION_ROWS; r++)
            for (int k = 0; k < PEDALGAME05_MOTION_COLS; k++)
                EXPECT_EQ(FootMotion[s][r][k], 0);
        for (int k = 0; k < PEDALGAME05_MOTION_COLS; k++)
            EXPECT_EQ(FootMotion[s][9][k], 0) << "phrase 9 idles";
    }
    EXPECT_EQ(slotsOf(2, 4), (std::vector<int>{0, 2, 8, 10, 12, 18, 26}));
    EXPECT_EQ(slotsOf(1, 8), (std::vector<int>{0, 2, 4, 8, 10, 12, 16, 18, 20, 22, 24, 26, 28}));
    EXPECT_EQ(slotsOf(0, 7), (std::vector<int>{0, 8, 10, 12, 16, 18, 20, 22, 24}));
    EXPECT_TRUE(slotsOf(1, 9).empty());

    // Target step counts by level. From level 1 on, the two-player target equals the one-player
    // target of the level below, for example 35 against 40 at level 7.
    const int one[16] = {25, 30, 30, 30, 35, 35, 35, 40, 45, 50, 53, 56, 59, 62, 65, 70};
    const int two[16] = {25, 25, 30, 30, 30, 35, 35, 35, 40, 45, 50, 53, 56, 59, 62, 65};
    for (int lv = 0; lv < 16; lv++) {
        EXPECT_EQ(PedalTargetCount(CPedalGame05::m_ndiff[lv]), one[lv]) << lv;
        EXPECT_EQ(PedalTargetCount(CPedalGame05::m_ndiff_2P[lv]), two[lv]) << lv;
    }
}

TEST_F(StepGameTest, PhaseThreeDrawsTheSetFromTheSharedGeneratorAndSetsTheTarget)
{
    for (int mode : {0, 2}) {
        auto* g = dynamic_cast<CPedalGame05*>(MiniGame_New(root, PEDALGAME05_GAME_NO, int8_t(mode), 7));
        ASSERT_NE(g, nullptr) << "registered for game 17";
        // The game is built before the seeding, so nothing its constructor might draw can shift
        // the sequence. The expected sets are drawn first, then the same seed is set again and the
        // game has to draw the same twelve numbers, one for each init phase.
        KfRandomSeedI(20261213);
        std::vector<int> want;
        for (int i = 0; i < 12; i++)
            want.push_back(int(KfRandomI(3)));
        KfRandomSeedI(20261213);
        for (int i = 0; i < 12; i++) {
            g->phase = MG_INIT;
            g->PhaseMain();
            const int s = want[size_t(i)];
            ASSERT_EQ(g->setNo, s) << i;
            for (int r = 0; r < PEDALGAME05_PHRASES; r++)
                for (int c = 0; c < PEDALGAME05_SLOTS; c++) {
                    ASSERT_EQ(g->pattern[r][c], FootStep_All[s][r][c]);
                    ASSERT_EQ(g->stepMap[0][r][c], FootStep_All[s][r][c]);
                    ASSERT_EQ(g->stepMap[1][r][c], FootStep_All[s][r][c]);
                    // Slots without a step are marked pending too; whether there is a step to
                    // judge comes from the step map.
                    ASSERT_EQ(g->pending[1][r][c], 1);
                }
            for (int k = 0; k < PEDALGAME05_MOTION_COLS; k++) {
                EXPECT_EQ(g->motionList[4][k], FootMotion[s][4][k]);
                // Row 10 of the game's own list holds 1 although the same row of FootMotion is all
                // zero, so the list is not a plain copy of the table.
                EXPECT_EQ(g->motionList[10][k], 1);
            }
        }
        std::sort(want.begin(), want.end());
        // Guards the test itself: if the seed gave the same set twelve times, a game that ignored
        // the generator could pass. Sorting is harmless here because want has already been used.
        EXPECT_GT(std::unique(want.begin(), want.end()) - want.begin(), 1) << "more than one set drawn";
        EXPECT_EQ(g->gaugeSteps, mode == 2 ? 35 : 40);
        EXPECT_EQ(g->viewState, P05_VIEW_SETUP);
        EXPECT_EQ(g->leaderStart, 1);
        EXPECT_EQ(g->markerPos[1][3][5].y, mode == 2 ? 624.0f : 590.0f);
        EXPECT_EQ(g->markerPos[0][3][5].x, 400.0f);
        delete g;
    }
}

TEST_F(StepGameTest, APressIsJudgedByItsDistanceFromTheMarker)
{
    // Slot 8 of phrase 0 (marker x 520), player 1's cursor at an offset.
    struct Case {
        float offset;
        const char* want;  // "hit", "miss" or "none"
    };
    // The windows are closed at both ends: up to 30 from the marker is a hit, beyond that up to 40
    // is a near miss, and farther out the press is not taken at all. The half-unit cases pin the
    // edges on both sides.
    const Case cases[] = {{-45.0f, "none"}, {-40.0f, "miss"}, {-30.5f, "miss"}, {-30.0f, "hit"}, {0.0f, "hit"},
                          {30.0f, "hit"},   {30.5f, "miss"},  {40.0f, "miss"},  {40.5f, "none"}, {60.0f, "none"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        CPedalGame05* g = playing();
        ASSERT_NE(g, nullptr);
        // Starting values that no outcome leaves looking alike: a hit makes the combo 5, a miss 0,
        // and an untaken press keeps 4. In the same way frame 7 shows whether a hit or miss sprite
        // was restarted.
        g->combo[0] = 4;
        g->sprites[CPedalGame05::SPR_HIT1].SetFrame(7.0f);
        g->sprites[CPedalGame05::SPR_MISS1].SetFrame(7.0f);
        g->cursor[0].x = 520.0f + c.offset;
        g->CheckFoot(0, 8, 0);
        const std::string want = c.want;
        EXPECT_EQ(g->combo[0], want == "hit" ? 5 : want == "miss" ? 0 : 4);
        EXPECT_EQ(g->hitCount[0][0], want == "hit" ? 1 : 0);
        EXPECT_EQ(rec.played(SE_HIT_1P), want == "hit" ? 1 : 0);
        EXPECT_EQ(rec.played(SE_MISS_1P), want == "miss" ? 1 : 0);
        EXPECT_EQ(g->sprites[CPedalGame05::SPR_HIT1].GetFrame(), want == "hit" ? 0.0f : 7.0f);
        EXPECT_EQ(g->sprites[CPedalGame05::SPR_MISS1].GetFrame(), want == "miss" ? 0.0f : 7.0f);
        EXPECT_EQ(g->pending[0][0][8], want == "hit" ? 0 : 1);
        EXPECT_EQ(g->missed[0][0][8], want == "miss" ? 1 : 0);
        EXPECT_EQ(g->pressed[0], want == "none" ? 0 : 1);
        if (want == "miss") {
            // The step is locked for good: a centred press no longer hits.
            g->pressed[0] = 0;
            g->cursor[0].x = 520.0f;
            g->CheckFoot(0, 8, 0);
            EXPECT_EQ(g->hitCount[0][0], 0);
            EXPECT_EQ(rec.played(SE_MISS_1P), 1);
            EXPECT_EQ(g->pending[0][0][8], 1);
        }
        // Slots without a step never judge.
        g->pressed[0] = 0;
        // 240 is the exact centre of slot 1, so the distance would allow a hit; the press is
        // refused because phrase 0 has no step there.
        g->cursor[0].x = 240.0f;
        g->CheckFoot(0, 1, 0);
        EXPECT_EQ(g->pressed[0], 0);
        EXPECT_EQ(g->dancerSub[0], SUB_FIRST) << "every press moves the dancer";
        again();
    }
}

TEST_F(StepGameTest, OnePressJudgesOnlyTheFirstSlotThatTakesIt)
{
    // Phrase 1 has steps at slots 8 and 10 (x 520 and 600): at x 560 both
    // lie 40 away, and the press is a near miss of slot 8 alone.
    CPedalGame05* g = playing();
    ASSERT_NE(g, nullptr);
    toPlayersTurn(g);
    g->phraseIndex = 1;
    // The cursor moves before the press is judged, so it starts one step of 10.28 short in order
    // to stand at 560 in the frame of the press.
    g->cursor[0].x = 560.0f - 10.28f;
    g->combo[0] = 2;
    press(0);
    EXPECT_NEAR(g->cursor[0].x, 560.0f, 1e-3f);
    EXPECT_EQ(g->missed[0][1][8], 1);
    // Slot 10 is just as near, but the first slot to take the press sets the pressed flag and ends
    // the search. Without that a single press could spoil two steps.
    EXPECT_EQ(g->missed[0][1][10], 0);
    EXPECT_EQ(rec.played(SE_MISS_1P), 1);
    EXPECT_EQ(g->combo[0], 0);
    EXPECT_EQ(g->lock[0], 1);
}

TEST_F(StepGameTest, PhraseZeroPlayedFrameByFrame)
{
    CPedalGame05* g = playing();
    ASSERT_NE(g, nullptr);
    const float d = g->GetDifficultyNum();
    // The leader's turn: two landings reveal slots 0 and 8 in that order,
    // the last reveal starts the countdown of 40.
    std::vector<int> revealFrames;
    int frame = 0, countdownFrame = -1;
    while (g->turnCount == 0 && frame < 300) {
        const int before = g->revealed[0][0][0] + g->revealed[0][0][8];
        tick();
        // At most two steps exist in this phrase, so a change of the sum marks the frame of a
        // landing, and a sum of 1 tells which slot came first.
        frame++;
        const int after = g->revealed[0][0][0] + g->revealed[0][0][8];
        if (after != before)
            revealFrames.push_back(frame);
        if (countdownFrame < 0 && g->countdown > 0.0f)
            countdownFrame = frame;
        if (after == 1) {
            EXPECT_EQ(g->revealed[0][0][0], 1) << "slot 0 first";
        }
    }
    ASSERT_EQ(revealFrames.size(), 2u);
    EXPECT_EQ(rec.played(SE_LANDING), 2);
    // Dance 1 lasts 30 frames at 3.6 a game frame: landings in the 4th and
    // the 14th frame (the dance restarts after its 10th frame).
    EXPECT_EQ(revealFrames[0], 4);
    EXPECT_EQ(revealFrames[1], 14);
    EXPECT_EQ(countdownFrame, revealFrames[1] + 1) << "the next draw pass sees the last step revealed";
    EXPECT_EQ(frame, countdownFrame + 20) << "40 frames of 1/60 s at the scale of 2.0";
    EXPECT_EQ(g->leaderMode, 2) << "the dance is over; the leader idles";
    for (int c = 0; c < PEDALGAME05_SLOTS; c++)
        EXPECT_EQ(g->revealed[0][0][c], c == 0 || c == 8) << c;
    EXPECT_EQ(rec.played(SE_CUE), 1) << "one cue after the last reveal";
    EXPECT_EQ(g->sprites[CPedalGame05::SPR_TURN1].GetAnimBankNo(), 0) << "the players' turn sign";

    // The players' turn: the cursor starts at 85 and runs 10.28 a frame.
    auto frames = [&] { return int(std::lround((g->cursor[0].x - 85.0f) / 10.28f)); };
    tick();
    EXPECT_EQ(g->viewState, P05_VIEW_PLAY_1P);
    EXPECT_NEAR(g->cursor[0].x, 95.28f, 1e-3f);
    tick();
    EXPECT_NEAR(g->cursor[0].x, 105.56f, 1e-3f);
    // A press with the cursor within 30 of slot 0 hits it.
    cursorTo(g, 190.0f);
    press(0);
    EXPECT_EQ(g->combo[0], 1);
    EXPECT_EQ(g->hitCount[0][0], 1);
    EXPECT_EQ(rec.played(SE_HIT_1P), 1);
    EXPECT_EQ(g->pending[0][0][0], 0);
    // Presses in the next 5 frames are not read (the one 2 frames later is
    // still inside slot 0's window); the sixth frame takes the pedal again.
    tick();
    press(0);
    EXPECT_EQ(g->hitCount[0][0], 1);
    // The debounce grows by 2 a frame: 4 two frames after the accepted press, 8 after four, 10
    // after five. The press in the sixth frame is read again and sets it back to 0.
    EXPECT_EQ(g->debounce[0], 4);
    tick();
    press(0);
    EXPECT_EQ(g->debounce[0], 8);
    tick();
    EXPECT_EQ(g->lock[0], 1);
    press(0);
    EXPECT_EQ(g->lock[0], 1);
    EXPECT_EQ(g->debounce[0], 0) << "taken: a new rest begins";
    // By then the cursor is at 259.76, almost 60 past slot 0 and far from slot 8, so the accepted
    // press has nothing to judge and no second hit sounds.
    EXPECT_EQ(rec.played(SE_HIT_1P), 1);
    // On to slot 8: every step hit gives 3d at once.
    for (int i = 0; i < 10; i++)
        tick();
    cursorTo(g, 515.0f);
    const float before = g->gauge[0];
    press(0);
    EXPECT_EQ(g->combo[0], 2);
    EXPECT_EQ(g->doneFlag[0][0], 1);
    EXPECT_EQ(rec.played(SE_DONE_1P), 1);
    EXPECT_EQ(rec.played(SE_DONE), 1);
    // The bonus arrives with the hit that leaves no step pending. The phrase end adds a further 2d
    // for the two hits, so a complete phrase of two steps is worth 5d.
    EXPECT_NEAR(g->gauge[0], before + 3.0f * d, 1e-6f);
    // The cursor passes end x 580 in its 49th frame; the wipe then runs.
    EXPECT_EQ(g->EndX(), 580.0f);
    // 48 steps give 578.44, still short of the end, and the 49th gives 588.72. That is the frame
    // in which the wipe has to start.
    cursorTo(g, 580.0f);
    EXPECT_EQ(frames(), 48);
    EXPECT_EQ(g->wipeActive[0], 0);
    tick();
    EXPECT_EQ(frames(), 49);
    EXPECT_GT(g->cursor[0].x, 580.0f);
    EXPECT_EQ(g->wipeActive[0], 1);
    const float atWipe = g->gauge[0];
    int wipeFrames = 0;
    while (g->phraseIndex == 0 && wipeFrames < 100) {
        tick();
        wipeFrames++;
    }
    // The wipe gains 19.33 a frame and has to reach 580 - 125 = 455. From 85 that is 370 units, or
    // 19.1 frames, so the twentieth one ends the phrase.
    EXPECT_EQ(wipeFrames, 20) << "from 85 by 580 / 60 x 2 until 125 ahead of 580";
    EXPECT_NEAR(g->gauge[0], atWipe + 2.0f * d, 1e-6f) << "h x d at the phrase end";
    EXPECT_EQ(g->phraseIndex, 1);
    EXPECT_EQ(g->turnCount, 2);
    EXPECT_EQ(g->viewState, P05_VIEW_LEAD_1P);
    EXPECT_EQ(g->revealPending, 1);
    EXPECT_EQ(g->leaderMode, 0);
    EXPECT_EQ(g->leader.motion, g->leaderMotions[LEAD_DANCE1]) << "phrase 1 begins with a dance of 1";
    tick();
    EXPECT_EQ(g->cursor[0].x, 85.0f) << "the leader's turn puts the cursor back";
    EXPECT_EQ(g->wipe[0].x, 85.0f);
}

TEST_F(StepGameTest, APendingStepBreaksTheComboWhileTheCursorIsFortyToSixtyPastIt)
{
    CPedalGame05* g = playing();
    ASSERT_NE(g, nullptr);
    toPlayersTurn(g);
    // From x 231: 241.28, 251.56, 261.84 after the next three frames.
    g->cursor[0].x = 231.0f;
    // The three positions are 41.28, 51.56 and 61.84 past slot 0. The first two lie within the
    // range from 40 to 60 that breaks the combo, the third is beyond it.
    const bool broken[3] = {true, true, false};
    for (bool b : broken) {
        // Set again before each tick, so every frame is tested on its own; a combo broken once
        // would otherwise stay 0 and hide the third result.
        g->combo[0] = 3;
        tick();
        EXPECT_EQ(g->combo[0], b ? 0 : 3) << g->cursor[0].x;
        EXPECT_EQ(g->pending[0][0][0], 1) << "stays pending";
    }
    // The phrase can no longer be done: slot 8 alone leaves slot 0 pending.
    cursorTo(g, 515.0f);
    press(0);
    EXPECT_EQ(g->hitCount[0][0], 1);
    EXPECT_EQ(g->doneFlag[0][0], 0);
    EXPECT_EQ(rec.played(SE_DONE_1P), 0);
}

TEST_F(StepGameTest, PlayerTwoAlonePlaysTheLowTrackAgainstPlayerOnesCursor)
{
    CPedalGame05* g = playing(false, true);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->playerMode, 1);
    // A lone second player has the screen to himself, so his track lies at 590; 624 applies when
    // both play.
    EXPECT_EQ(g->markerPos[1][0][0].y, 590.0f);
    toPlayersTurn(g);
    for (int c = 0; c < PEDALGAME05_SLOTS; c++)
        EXPECT_EQ(g->revealed[1][0][c], c == 0 || c == 8) << c;
    // Moved far off the track: if player 2's presses were measured from this cursor, none of them
    // could hit.
    g->cursor[1].x = -1000.0f;  // only player 1's cursor judges
    cursorTo(g, 195.0f);
    EXPECT_EQ(g->viewState, P05_VIEW_PLAY_2P);
    press(1);
    EXPECT_EQ(g->combo[1], 1);
    EXPECT_EQ(g->combo[0], 0);
    EXPECT_EQ(g->hitCount[1][0], 1);
    EXPECT_EQ(rec.played(SE_HIT_2P), 1);
    cursorTo(g, 515.0f);
    const float before = g->gauge[1];
    press(1);
    EXPECT_EQ(g->doneFlag[1][0], 1);
    EXPECT_EQ(rec.played(SE_DONE_2P), 1);
    EXPECT_NEAR(g->gauge[1], before + 3.0f * g->GetDifficultyNum(), 1e-6f);
    EXPECT_EQ(g->dancerSub[1], SUB_FIRST) << "player 2's dancer steps";
    // The wipe of player 2's track ends the phrase.
    for (int i = 0; i < 80 && g->phraseIndex == 0; i++)
        tick();
    EXPECT_EQ(g->phraseIndex, 1);
}

TEST_F(StepGameTest, BothPlayersScoreOnTheirOwnTracksAndTheWipesRunTogether)
{
    CPedalGame05* g = playing(true, true);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->playerMode, 2);
    toPlayersTurn(g);
    EXPECT_EQ(g->revealed[1][0][8], 1) << "revealed on both tracks at once";
    EXPECT_EQ(g->cursor[1].y, 624.0f);
    cursorTo(g, 195.0f);
    // press() handles one player and runs a frame of its own, so the pedals are set by hand here
    // to have both presses read in the same frame.
    pedal(0, true);
    pedal(1, true);
    tick();
    pedal(0, false);
    pedal(1, false);
    EXPECT_EQ(g->hitCount[0][0], 1);
    EXPECT_EQ(g->hitCount[1][0], 1);
    EXPECT_EQ(g->combo[1], 1);
    const float g0 = g->gauge[0], g1 = g->gauge[1];
    int frames = 0;
    while (g->phraseIndex == 0 && frames < 100) {
        tick();
        frames++;
        EXPECT_EQ(g->wipeActive[0], g->wipeActive[1]);
        EXPECT_EQ(g->wipe[0].x, g->wipe[1].x);
    }
    const float d = g->GetDifficultyNum();
    EXPECT_EQ(d, CPedalGame05::m_ndiff_2P[g->level]);
    // One hit each and slot 8 left alone: the phrase ends with 1 x d and without the 3d for a
    // complete phrase. The gauges were read after the hit, so that hit itself adds nothing at
    // once.
    EXPECT_NEAR(g->gauge[0], g0 + d, 1e-6f);
    EXPECT_NEAR(g->gauge[1], g1 + d, 1e-6f);
}

TEST_F(StepGameTest, TheTrackEndsAfterTheLastStepAndSubPhasesAdvanceAtPhrasesThreeAndSeven)
{
    CPedalGame05* g = playing(true, false, 2);
    ASSERT_NE(g, nullptr);
    struct Case {
        int phrase;
        float endX;
    };
    // The end lies 60 past the last step. In set 2, phrase 4 ends with slot 26: 200 + 40 x 26 + 60
    // = 1300; phrase 7 ends with slot 12: 740. Phrase 9 has no steps and gets 1380, the value a
    // last step at slot 28 would give.
    for (const Case& c : {Case{0, 580.0f}, Case{4, 1300.0f}, Case{7, 740.0f}, Case{9, 1380.0f}}) {
        g->phraseIndex = c.phrase;
        EXPECT_EQ(g->EndX(), c.endX) << c.phrase;
    }
    g->phraseIndex = 0;
    ASSERT_EQ(g->subPhase, 0);
    struct Step {
        int from;
        int sub;
    };
    for (const Step& s : {Step{1, 0}, Step{2, 2}, Step{5, 2}, Step{6, 4}}) {
        g->phraseIndex = s.from;
        // An odd turn, phraseEnd set and the cursor at the left make the next tick end the phrase
        // at once, with no wipe to wait for. turnCount is set back in each round, which is why it
        // reads 2 every time.
        g->turnCount = 1;
        g->phraseEnd = 1;
        g->cursor[0].x = 0.0f;
        tick();
        EXPECT_EQ(g->phraseIndex, s.from + 1);
        EXPECT_EQ(g->subPhase, s.sub) << "in the frame phrase " << s.from + 1 << " begins";
        EXPECT_EQ(g->turnCount, 2);
    }
    EXPECT_EQ(g->subPhaseDone[0], 1);
    EXPECT_EQ(g->subPhaseDone[1], 1);
    EXPECT_EQ(g->stageAnim[0].motion, g->stageMotions[1]) << "object 12 plays motion 27";
    EXPECT_EQ(g->stageAnim[1].motion, g->stageMotions[3]) << "object 6 plays motion 25";
    // Without this the two comparisons above could pass on null pointers alone, as they would with
    // a bank that holds no motions.
    ASSERT_NE(g->stageMotions[1], nullptr);
}

TEST_F(StepGameTest, PhraseNineNeverEndsItsLeaderTurn)
{
    CPedalGame05* g = playing(true, false, 1);
    ASSERT_NE(g, nullptr);
    g->phraseIndex = 8;
    g->turnCount = 1;
    g->phraseEnd = 1;
    g->cursor[0].x = 0.0f;
    tick();
    ASSERT_EQ(g->phraseIndex, 9);
    // Taken after phrase 8 has been ended by hand, so it is the leader's turn of phrase 9. That
    // phrase has neither steps nor dances: nothing lands, nothing is revealed, and no countdown
    // can start to hand over the turn.
    const int turn = g->turnCount;
    for (int i = 0; i < 400 && g->phase == MG_LOOP; i++) {
        tick();
        // The index may equal the column count once the row is used up, but must not grow past it
        // while the leader idles for hundreds of frames.
        EXPECT_LE(g->motionIndex, PEDALGAME05_MOTION_COLS);
    }
    EXPECT_EQ(g->turnCount, turn);
    EXPECT_EQ(g->leaderMode, 2) << "idles after the five entries";
    EXPECT_EQ(g->leader.motion, g->leaderMotions[LEAD_IDLE]);
    EXPECT_EQ(g->countdown, 0.0f);
    EXPECT_EQ(rec.played(SE_LANDING), 0);
}

TEST_F(StepGameTest, ASevenStepDanceLandsOnItsKeyFramesAndRevealsInSlotOrder)
{
    CPedalGame05* g = playing(true, false, 2);
    ASSERT_NE(g, nullptr);
    // Jumping to a phrase by hand needs all three fields: StartPhraseDance picks its dance from
    // the phrase and the motion index, and leaderMode 0 means that the leader is dancing.
    g->phraseIndex = 7;  // set 2: one dance of 7, slots 0 to 12 by twos
    g->motionIndex = 0;
    g->leaderMode = 0;
    g->StartPhraseDance();
    ASSERT_EQ(g->leader.motion, g->leaderMotions[LEAD_DANCE7]);
    const float start = g->leader.motion->GetStartMotionFrame();
    std::vector<float> landings;
    std::vector<int> order;
    for (int i = 0; i < 80 && g->leaderMode == 0; i++) {
        // The frame is read before the call, since LeadMotionControl advances it and decides on a
        // landing from the stretch it passes over.
        const float f = g->leader.frame;
        const int landed = rec.played(SE_LANDING);
        g->LeadMotionControl();
        if (rec.played(SE_LANDING) == landed)
            continue;
        ASSERT_EQ(rec.played(SE_LANDING), landed + 1) << "one landing a frame";
        landings.push_back(f);
        // Appends just the slots that were not seen before, so order records the sequence of the
        // reveals and not merely which slots are on at the end.
        for (int c = 0; c < PEDALGAME05_SLOTS; c++)
            if (g->revealed[0][7][c] && std::find(order.begin(), order.end(), c) == order.end())
                order.push_back(c);
    }
    ASSERT_EQ(landings.size(), 7u);
    for (int k = 0; k < 7; k++) {
        const float key = start + SEKeyFrame[k];
        // The key must lie beyond the frame before the call and no farther than 3.6 on, the
        // advance of one game frame. Because the range is open at one end, neighbouring frames
        // cannot both claim a key. The keys count from the start frame of the motion, hence the
        // added start.
        EXPECT_LT(landings[size_t(k)], key) << k;
        EXPECT_GE(landings[size_t(k)] + 3.6f, key) << k;
    }
    EXPECT_EQ(order, (std::vector<int>{0, 2, 4, 6, 8, 10, 12}));
    EXPECT_EQ(g->leaderMode, 2);
}

TEST_F(StepGameTest, DancersFollowTheirStateTable)
{
    CPedalGame05* g = playing();
    ASSERT_NE(g, nullptr);
    struct Case {
        int state, sub;
        bool done;
        int wantState, wantSub, wantSlot;
    };
    const Case cases[] = {
        {DANCER_STANDING, SUB_IDLE, false, DANCER_STANDING, SUB_IDLE, DANCE_STANDING},
        {DANCER_STANDING, SUB_FIRST, true, DANCER_A, SUB_FINISH, DANCE_FINISH_A},
        {DANCER_STANDING, SUB_FIRST, false, DANCER_B, SUB_RETURN, DANCE_RETURN_B},
        {DANCER_A, SUB_FINISH, false, DANCER_STANDING, SUB_IDLE, DANCE_STANDING},
        {DANCER_A, SUB_STEP, false, DANCER_B, SUB_RETURN, DANCE_RETURN_B},
        {DANCER_A, SUB_RETURN, false, DANCER_STANDING, SUB_IDLE, DANCE_STANDING},
        {DANCER_B, SUB_FINISH, true, DANCER_STANDING, SUB_IDLE, DANCE_STANDING},
        {DANCER_B, SUB_STEP, false, DANCER_A, SUB_RETURN, DANCE_RETURN_A},
        {DANCER_B, SUB_RETURN, false, DANCER_STANDING, SUB_IDLE, DANCE_STANDING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << "/" << c.sub);
        g->dancerState[0] = c.state;
        g->dancerSub[0] = c.sub;
        g->doneFlag[0][0] = c.done ? 1 : 0;
        // Gives each state the same motion of known length, so the number of calls depends on the
        // playing speed alone: 10 / 2 = 5 calls, or two for a finish, which moves 6 a call.
        g->RestartDancer(0, DANCE_STEP_A);  // 10 frames long
        int calls = 0;
        while (g->dancerState[0] == c.state && g->dancerSub[0] == c.sub && calls < 20) {
            // Standing is the one state that leads back to itself, so the loop condition would not
            // notice the change; the restarted standing motion is what shows that the step motion
            // ran out.
            if (g->dancer[0].motion == g->dancerMotions[0][DANCE_STANDING])
                break;  // standing loops restart the same slot
            g->Player1MotionContrl();
            calls++;
        }
        EXPECT_EQ(calls, c.sub == SUB_FINISH ? 2 : 5) << "10 frames at 2.0, a finish at 3 x speed";
        EXPECT_EQ(g->dancerState[0], c.wantState);
        EXPECT_EQ(g->dancerSub[0], c.wantSub);
        EXPECT_EQ(g->dancer[0].motion, g->dancerMotions[0][c.wantSlot]);
        EXPECT_EQ(g->dancer[0].frame, 0.0f);
    }
    // A press steps from each state: the step of the state, or its finish
    // once the phrase is done.
    struct Press {
        int state;
        bool done;
        int slot, sub;
    };
    for (const Press& p : {Press{DANCER_STANDING, false, DANCE_FIRST_STEP, SUB_FIRST},
                           Press{DANCER_STANDING, true, DANCE_FIRST_STEP, SUB_FIRST},
                           Press{DANCER_A, false, DANCE_STEP_A, SUB_STEP}, Press{DANCER_A, true, DANCE_FINISH_A, SUB_FINISH},
                           Press{DANCER_B, false, DANCE_STEP_B, SUB_STEP}, Press{DANCER_B, true, DANCE_FINISH_B, SUB_FINISH}}) {
        g->dancerState[0] = p.state;
        // SUB_RETURN is not the result of any press, so the sub state checked below must have been
        // written by DancerStep. The state itself stays until the motion has run out.
        g->dancerSub[0] = SUB_RETURN;
        g->doneFlag[0][0] = p.done ? 1 : 0;
        g->DancerStep(0);
        EXPECT_EQ(g->dancer[0].motion, g->dancerMotions[0][p.slot]) << p.state << p.done;
        EXPECT_EQ(g->dancerSub[0], p.sub);
        EXPECT_EQ(g->dancerState[0], p.state);
    }
}

TEST_F(StepGameTest, EndPhasesRepeatTheirSoundEveryHundredEightyFramesAndSetTheEndShowFlag)
{
    for (bool success : {true, false}) {
        SCOPED_TRACE(success);
        // A bare game without loaded banks is enough here, since PhaseMain is called directly and
        // the end phases are judged by their sounds and flags.
        auto* g = dynamic_cast<CPedalGame05*>(MiniGame_New(root, PEDALGAME05_GAME_NO, 0, 0));
        ASSERT_NE(g, nullptr);
        rec.se.clear();
        g->phase = success ? MG_SUCCESS : MG_FAILED;
        ASSERT_EQ(g->endWorkDone, 0);
        g->PhaseMain();
        EXPECT_EQ(g->endWorkDone, 1);
        EXPECT_EQ(g->viewState, success ? P05_VIEW_SUCCESS : P05_VIEW_FAILED);
        EXPECT_EQ(rec.played(872082), success ? 0 : 1);
        EXPECT_EQ(rec.played(872043), success ? 0 : 1);
        const int sound = success ? 1133116 : 1133115;
        EXPECT_EQ(rec.played(sound), 1);
        // 2 a frame: again after 90 frames, and after 90 more.
        for (int i = 1; i <= 180; i++) {
            g->PhaseMain();
            // The first call plays the sound and each further call adds 2 to the wait, so 180 is
            // reached after 90 calls: i = 89 still expects one sound, i = 90 two and i = 180
            // three.
            EXPECT_EQ(rec.played(sound), 1 + i / 90) << i;
        }
        EXPECT_EQ(rec.played(872082), success ? 0 : 1) << "the first frame only";
        delete g;
    }
}

TEST_F(StepGameTest, ClearFreesOnceAndTheDestructorRestoresThePacing)
{
    ASSERT_NE(playing(), nullptr);  // the banks are loaded
    auto* g = dynamic_cast<CPedalGame05*>(MiniGame_New(root, PEDALGAME05_GAME_NO, 0, 0));
    ASSERT_NE(g, nullptr);
    rate_.changeRequest = 0;
    // Zeroed so that the pacing found after Init, 10 and 10, must come from Init. The destructor
    // has to leave 5 and 10 behind and request the change once more.
    cfg_backup.minTicks = cfg_backup.maxTicks = 0;
    g->Init();
    EXPECT_EQ(cfg_backup.minTicks, 10);
    EXPECT_EQ(cfg_backup.maxTicks, 10);
    EXPECT_EQ(rate_.changeRequest, 1);
    g->Load();
    ASSERT_NE(g->objects[15], nullptr);
    ASSERT_NE(g->crops, nullptr);
    for (CellSprite::CScene* s : g->scenes)
        ASSERT_NE(s, nullptr);
    EXPECT_NE(g->objects[15]->GetDrawState().duplicate, 0u) << "the highlight is a copy";
    EXPECT_EQ(g->objects[14], DataMgr_GetObject3D(PEDALGAME05_BANK, 14)) << "the leader is the bank's own";
    const unsigned destroyed = HyObjectManagerGetDestroyedContainerCount();
    g->Clear();
    // Exactly one container may go: the highlight copy, which the game owns. The leader belongs to
    // the bank, and freeing it here would pull it from under the other game that uses the same
    // bank.
    EXPECT_EQ(HyObjectManagerGetDestroyedContainerCount(), destroyed + 1);
    EXPECT_EQ(g->crops, nullptr);
    for (int i = 0; i < CPedalGame05::SPR_NUM; i++) {
        EXPECT_EQ(g->scenes[i], nullptr);
        EXPECT_EQ(g->sprites[i].scene, nullptr) << "no sprite keeps a freed scene";
    }
    rate_.changeRequest = 0;
    delete g;  // runs Clear again
    EXPECT_EQ(HyObjectManagerGetDestroyedContainerCount(), destroyed + 1) << "nothing twice";
    EXPECT_EQ(cfg_backup.minTicks, 5);
    EXPECT_EQ(cfg_backup.maxTicks, 10);
    EXPECT_EQ(rate_.pending.minTicks, 5);
    EXPECT_EQ(rate_.changeRequest, 1);
}

TEST_F(StepGameTest, ABankWithoutObjectsOrMotionsPlaysOnWithoutACall)
{
    bankbuild::BankBuilder one;
    one.scene(0, pg17bank::square());
    // Has to come before playing(), which loads the files; both banks then hold a single scene and
    // nothing else.
    writeBanks(one, one);
    CPedalGame05* g = playing();
    ASSERT_NE(g, nullptr);
    for (HyObject3D* o : g->objects)
        EXPECT_EQ(o, nullptr);
    EXPECT_EQ(g->leaderMotions[LEAD_DANCE1], nullptr);
    ASSERT_NE(g->scenes[CPedalGame05::SPR_MARKER1], nullptr);
    EXPECT_EQ(g->scenes[CPedalGame05::SPR_MARKER1]->GetFamilyCount(), 0) << "entry 11 is missing: an empty scene";
    for (int i = 0; i < 120; i++) {
        // A press every seventh frame sends the missing objects and motions through the pedal path
        // as well as through the idle frames.
        pedal(0, i % 7 == 0);
        tick();
    }
    EXPECT_EQ(g->phase, MG_LOOP);
    EXPECT_EQ(g->turnCount, 0) << "without a dance no step is revealed";
}

TEST_F(StepGameTest, ASecondPlayerJoiningStartsANewSetWithNothingOfTheFirstLeft)
{
    CPedalGame05* g = playing();
    ASSERT_NE(g, nullptr);
    toPlayersTurn(g);
    cursorTo(g, 195.0f);
    press(0);
    ASSERT_EQ(g->hitCount[0][0], 1);
    HyObject3D* firstCopy = g->objects[15];
    CellSprite::CScene* firstScene = g->scenes[CPedalGame05::SPR_MARKER1];
    ASSERT_NE(firstCopy, nullptr);
    // Counted before the join, so the single container that goes later can be tied to the first
    // round's highlight copy.
    const unsigned destroyed = HyObjectManagerGetDestroyedContainerCount();
    coin();
    button(1, gmtest::SW_START, true);
    tick();
    button(1, gmtest::SW_START, false);
    tick();
    // The join is just noted at this point; the running game comes to its clear phase some frames
    // later, which the loop below waits for.
    ASSERT_EQ(g->joined, 1);
    std::vector<int> road;
    // Notes each phase once as it changes and stops when the new round is set up or the game
    // object is replaced. The limit ends the test if neither happens.
    for (int i = 0; i < 400 && g17() == g && g->phase != MG_RULE && g->phase != MG_READY; i++) {
        tick();
        if (road.empty() || road.back() != g->phase)
            road.push_back(g->phase);
    }
    ASSERT_EQ(g17(), g);
    // Both phases have to be passed: the clear releases what the first round loaded, and the init
    // resets the counters and draws the set for two players.
    EXPECT_NE(std::find(road.begin(), road.end(), int(MG_CLEAR)), road.end());
    EXPECT_NE(std::find(road.begin(), road.end(), int(MG_INIT)), road.end());
    EXPECT_EQ(HyObjectManagerGetDestroyedContainerCount(), destroyed + 1) << "the first highlight copy went";
    EXPECT_NE(g->objects[15], nullptr) << "loaded again";
    EXPECT_NE(g->scenes[CPedalGame05::SPR_MARKER1], nullptr);
    (void)firstScene;
    EXPECT_EQ(g->playerMode, 2);
    EXPECT_EQ(g->phraseIndex, 0);
    EXPECT_EQ(g->turnCount, 0);
    EXPECT_EQ(g->hitCount[0][0], 0);
    EXPECT_EQ(g->combo[0], 0);
    // The target is taken from the two-player table now, so it follows the player count after the
    // join and not the one the game began with.
    EXPECT_EQ(g->gaugeSteps, PedalTargetCount(CPedalGame05::m_ndiff_2P[g->level]));
    for (int t = 0; t < 2; t++)
        for (int c = 0; c < PEDALGAME05_SLOTS; c++) {
            EXPECT_EQ(g->revealed[t][0][c], 0);
            EXPECT_EQ(g->pending[t][0][c], 1);
        }
    EXPECT_EQ(g->markerPos[1][0][0].y, 624.0f);
    EXPECT_EQ(g->viewState, P05_VIEW_SETUP);
}

}  // namespace
