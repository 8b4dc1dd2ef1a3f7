// The balloon pump game played through the game manager with the simulated
// cabinet's pedals: the set-up, the pumping and its judgement at the edges
// of the windows, the Great streak's effects, sounds and gauge amounts, the
// cabinet player of each slot, the queue refill and serial numbers, the
// kind of the next balloon, the flying zombies and the end phases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/pedalgames/balloon20/pedal_game20.h"
#include "graphics/hy_model.h"
#include "tests/game/pedalgame23_objects_fixture.h"

namespace {

// The game number fills the upper 16 bits and the cue the lower 16, so SE(4) is 23 * 65536 + 4 =
// 1507332.
constexpr int SE(int cue) { return 23 * 65536 + cue; }

// Fixture for driving the real game frame by frame. The tests reach into its public fields to set
// a level, a gauge or a queue, tick once or twice, then read the fields and the recording back.
// Most of them start with playing(), which leaves the game in its play phase.
class BalloonPlayTest : public pg23test::BalloonTest {
protected:
    // The cast gives null when there is no mini game or when it is of another type, so callers
    // test the result before using it.
    CPedalGame20* g23() const { return dynamic_cast<CPedalGame20*>(mg()); }

    // The game in its play phase at `level`, the recording cleared.
    CPedalGame20* playing(bool p0 = true, bool p1 = false, int level = 3)
    {
        // A fatal assertion inside startPlay only leaves startPlay itself, so the failure flag has
        // to be checked here before the game manager is used.
        startPlay(p0, p1);
        if (HasFatalFailure())
            return nullptr;
        gm()->gameNo = PEDALGAME20_GAME_NO;
        gm()->level = static_cast<signed char>(level);
        gm()->EnterMiniGame();
        // The loop ends at the play phase, or early if the mini game goes away. The cap of 3000
        // ticks turns a game that never gets there into a failure instead of a hang.
        for (int i = 0; i < 3000 && mg() && mg()->phase != MG_LOOP; i++)
            tick();
        CPedalGame20* g = g23();
        EXPECT_NE(g, nullptr);
        // ASSERT macros need a void function and this one returns a pointer, so the failure is
        // added by hand and null is returned. Callers must assert on the result, or they would go
        // on with a null game.
        if (!g || g->phase != MG_LOOP) {
            ADD_FAILURE() << "not in the play phase";
            return nullptr;
        }
        // The recording is emptied last, so that sound and effect counts in the tests start from
        // zero at the play phase and leave out whatever set-up made.
        rec = pgtest::Rec();
        return g;
    }
    // Frames until slot j pumps again (its cooldown over).
    void toPumping(CPedalGame20* g, int j = 0)
    {
        // Two hundred ticks leave ample room for the 60-frame cooldown after a burst. The
        // assertion below only leaves this helper, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        for (int i = 0; i < 200 && g->players[j].state != P20_PUMP; i++)
            tick();
        ASSERT_EQ(g->players[j].state, P20_PUMP);
    }
    // A release at `level` after a held frame: the release frame, then the
    // judgement frame.
    void releaseAt(CPedalGame20* g, float level, int j = 0)
    {
        // The held flag is set by hand while the pedal is up, so the next tick sees a release and
        // judges exactly this level, with no pumping added. That tick changes only the state and
        // the combo as far as the tests read them; the gauge, sound and effect are checked after
        // one more tick by the caller.
        g->players[j].level = level;
        g->players[j].held = 1;
        tick();
    }
    int seCount(int id) const { return rec.played(id); }
};

// Checks one slot in player mode 0 at level 3, before any pedal input. The unused second slot must
// stay without a stand, and only the first of the slot's balloons is active.
TEST_F(BalloonPlayTest, SetUpFillsTheQueuesBalloonsAndCameraOfEachSlot)
{
    CPedalGame20* g = playing(true, false, 3);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->playerNum, 1);
    EXPECT_EQ(g->zombiesPerPlayer, 7);
    EXPECT_FLOAT_EQ(g->fade, 1.0f);
    EXPECT_FLOAT_EQ(g->speedFactor, 1.0f);
    EXPECT_FLOAT_EQ(g->camPos.x, 18.0f);
    EXPECT_FLOAT_EQ(g->camPos.y, 21.0f);
    EXPECT_FLOAT_EQ(g->camPos.z, 57.0f);
    EXPECT_EQ(modelOf(g->creators[0].body), bankModel(17)) << "player mode 0's creator";
    EXPECT_EQ(g->creators[0].motions[1], motion135(80));
    EXPECT_EQ(g->modeProp, nullptr);
    EXPECT_EQ(modelOf(g->stand[0]), bankModel(15));
    EXPECT_EQ(modelOf(g->standShadow[0][1]), bankModel(14));
    EXPECT_EQ(modelOf(g->zombieShadow[0][6]), bankModel(14));
    EXPECT_EQ(g->stand[1], nullptr) << "one slot";
    EXPECT_NE(g->background[0], nullptr);
    EXPECT_EQ(g->balloons[0].carrierMotions[4], motion135(70));
    EXPECT_EQ(g->balloons[0].active, 1);
    EXPECT_EQ(g->balloons[1].active, 0);
    // Level 3: kinds 0 0 0 0 2 2 0 by serial; position 3 - k, the last at 4.
    const int kinds[7] = {0, 0, 0, 0, 2, 2, 0};
    // Positions fall with the index: zombie 0 stands at 3 and zombie 5 at -2. Zombie 6 has no
    // place in the queue yet and waits as P20_QUEUE_GONE until a refill takes it.
    for (int k = 0; k < 7; k++) {
        EXPECT_EQ(g->zombies[0][k].kind, kinds[k]) << k;
        EXPECT_EQ(g->zombies[0][k].rowLength, 7);
    }
    EXPECT_EQ(g->zombies[0][6].queuePos, P20_QUEUE_GONE);
    EXPECT_EQ(g->flyGroups[0].count, 0);
    EXPECT_EQ(rec.created.size(), 0u);
}

// Follows a hold, a release that is too early and the deflation, then tries a level on each side
// of the window edges.
TEST_F(BalloonPlayTest, ThePedalPumpsByTheKindsRateAndTheReleaseIsJudgedAtTheWindowsEdges)
{
    CPedalGame20* g = playing();
    ASSERT_NE(g, nullptr);
    S_P20_Player& p = g->players[0];
    // Both values belong to the balloon's kind, here kind 0 at level 3. A frame adds rise - coef *
    // level, and since coef is negative the balloon fills faster as it grows: 0.026 in the first
    // frame, then 0.026 + 0.005 * 0.026 = 0.02613 in the second.
    const float rise = p.riseRate, coef = p.levelCoef;
    EXPECT_FLOAT_EQ(rise, 0.026f);
    EXPECT_FLOAT_EQ(coef, -0.005f);

    // Holding: the level integrates; the first frame starts the pump sound.
    pedal(0, true);
    // A second copy of the level is integrated beside the game's, in the same float arithmetic, so
    // that each frame can be compared and not just the total. After ten frames it stands near
    // 0.266.
    float level = 0.0f;
    for (int i = 0; i < 10; i++) {
        tick();
        level += (rise - coef * level);
        EXPECT_FLOAT_EQ(p.level, level) << "frame " << i;
    }
    // Ten held frames give one pump sound, so the cue belongs to the start of the hold and not to
    // each frame.
    EXPECT_EQ(seCount(SE(1)), 1);
    EXPECT_EQ(g->creators[0].curMotion, 2) << "the hold started motion 1, which led to the loop";
    const CP20_Balloon& b = g->CurrentBalloon(0);
    // With the level near 0.266 the scale is about 1 + 0.266 * 16 = 5.25 and the fourth colour
    // offset about 1 - 0.2 * 0.266 = 0.947.
    EXPECT_FLOAT_EQ(b.scale.x, 1.0f + level * 16.0f);
    EXPECT_FLOAT_EQ(b.colourOffset[3], 1.0f - 0.2f * level);

    // Released below 0.75: deflates at twice the step, combo and streak reset, cue 0.
    g->combo[0] = 4;
    p.greatStreak = 3;
    pedal(0, false);
    tick();
    EXPECT_EQ(p.state, P20_PUMP);
    // From about 0.266 the step is 2 * (0.026 + 0.005 * 0.266) = 0.0547, which leaves about 0.211.
    // The max mirrors the floor at zero, so the level does not go negative.
    EXPECT_FLOAT_EQ(p.level, std::max(0.0f, level - 2.0f * (rise - coef * level)));
    EXPECT_EQ(g->combo[0], 0);
    EXPECT_EQ(p.greatStreak, 0);
    EXPECT_EQ(seCount(SE(0)), 1);
    EXPECT_EQ(g->creators[0].curMotion, 3);

    // Not held and empty: nothing plays.
    for (int i = 0; i < 30; i++)
        tick();
    EXPECT_FLOAT_EQ(p.level, 0.0f);
    const size_t played = rec.se.size();
    tick();
    EXPECT_EQ(rec.se.size(), played);
    EXPECT_EQ(p.state, P20_PUMP);

    // Both lower edges belong to their window: 0.9 is already Great and 0.8999 still Good, 0.75 is
    // already Good and 0.7499 scores nothing.
    struct Row {
        float level;
        uint8_t state;
    } rows[] = {{0.9f, P20_GREAT}, {0.95f, P20_GREAT}, {0.75f, P20_GOOD}, {0.8999f, P20_GOOD}, {0.7499f, P20_PUMP}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "level " << r.level);
        // A scoring row leaves the pumping state, so the next one must wait for a new balloon
        // before its level can be judged.
        ASSERT_NO_FATAL_FAILURE(toPumping(g));
        releaseAt(g, r.level);
        EXPECT_EQ(p.state, r.state);
        // A release that is too early keeps the slot pumping, and the level starts to fall in the
        // same frame.
        if (r.state == P20_PUMP) {
            EXPECT_LT(p.level, r.level);
        }
    }
}

// Pins the burst condition as strictly greater than 1.0, then follows the burst into its cooldown.
TEST_F(BalloonPlayTest, ALevelOfExactlyOneWhileHeldDoesNotBurstAndPassingItDoes)
{
    CPedalGame20* g = playing();
    ASSERT_NE(g, nullptr);
    S_P20_Player& p = g->players[0];
    pedal(0, true);
    tick();
    // A rate that holds the level at exactly 1.0, then one that passes it.
    p.level = 1.0f;
    p.riseRate = 0.5f;
    p.levelCoef = 0.5f;
    g->combo[0] = 3;
    tick();
    EXPECT_EQ(p.level, 1.0f);
    EXPECT_EQ(p.state, P20_PUMP);
    p.levelCoef = 0.4f;
    tick();
    EXPECT_GT(p.level, 1.0f);
    // The burst comes while the pedal is still held, with no release needed, and the combo is lost
    // in that same frame.
    EXPECT_EQ(p.state, P20_BURST);
    EXPECT_EQ(p.held, 1);
    EXPECT_EQ(g->combo[0], 0);
    // The burst state lasts one frame. The tick that handles it plays the sounds, creates the
    // effect, hides the balloon and starts the cooldown.
    tick();
    EXPECT_EQ(p.state, P20_COOLDOWN);
    EXPECT_FLOAT_EQ(p.timer, 60.0f) << "the cooldown runs from the next frame";
    EXPECT_EQ(p.burstPending, 1);
    EXPECT_EQ(g->balloonHidden[0], 1);
    EXPECT_EQ(g->creators[0].curMotion, 10);
    EXPECT_EQ(seCount(SE(2)), 1);
    EXPECT_EQ(seCount(SE(4)), 1);
    const SAcrPlayCreateParam* fx = rec.lastCreated(0);
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->packageEntry, 0);
    EXPECT_EQ(fx->resourceEntry, 9);
    // A burst is passed on to the whole row: each of the seven zombies gets judgement 3, not just
    // the one at the front.
    for (int k = 0; k < 7; k++)
        EXPECT_EQ(g->zombies[0][k].judgement, 3);
    EXPECT_EQ(g->flyGroups[0].count, 0) << "a burst adds no flying zombie";
    pedal(0, false);
}

// Seven Greats are needed to see both limits: effects, sounds and the streak stop at the fifth,
// and the gauge bonus stops growing at the sixth.
TEST_F(BalloonPlayTest, FiveGreatsInARowPlayTheirEffectsAndSoundsAndTheGaugeAmountKeepsRising)
{
    CPedalGame20* g = playing();
    ASSERT_NE(g, nullptr);
    for (int i = 0; i < 7; i++) {
        SCOPED_TRACE(testing::Message() << "Great " << i + 1);
        ASSERT_NO_FATAL_FAILURE(toPumping(g));
        // Setting the gauge back to 0.1 in each round isolates the amount of a single Great and
        // keeps the gauge from filling during the test.
        g->gauge[0] = 0.1f;
        // The kind is read before the release, while the balloon being judged is still the current
        // one. It decides the base amount, 0.04 for kind 2 and 0.03 for the others.
        const int kind = g->KindOfSize(g->CurrentBalloon(0).size);
        const size_t effects = rec.created.size();
        releaseAt(g, 0.95f);
        ASSERT_EQ(g->players[0].state, P20_GREAT);
        tick();
        // The bonus uses the streak before this Great is counted. The first Great of a kind 0
        // balloon gives 0.1 + 0.03 = 0.13; the sixth gives 0.1 + 0.03 + 5 * 0.0075 = 0.1675, and
        // the seventh adds no larger bonus.
        const int step = std::min(i, 5);
        const float base = kind == 2 ? 0.04f : 0.03f;
        EXPECT_NEAR(g->gauge[0], 0.1f + base + 0.0075f * float(step), 1e-6f);
        if (i < 5) {
            EXPECT_EQ(seCount(SE(9 + i)), 1);
            ASSERT_EQ(rec.created.size(), effects + 1);
            EXPECT_EQ(rec.created.back().id, 0);
            // The entries move with the streak: the first Great uses entries 3 and 12, the fifth 7
            // and 16, alongside cues 9 to 13.
            EXPECT_EQ(rec.created.back().packageEntry, 3 + i);
            EXPECT_EQ(rec.created.back().resourceEntry, 12 + i);
            EXPECT_FLOAT_EQ(rec.created.back().pos[1], 13.5f + 3.8f);
            EXPECT_EQ(g->players[0].greatStreak, i + 1);
        } else {
            EXPECT_EQ(rec.created.size(), effects) << "no effect from the sixth on";
            // The streak stays at 5 while the combo goes on counting to 7, so the two must not be
            // taken for the same counter.
            EXPECT_EQ(g->players[0].greatStreak, 5);
        }
        EXPECT_EQ(g->combo[0], i + 1);
    }
    // Checked again after the loop, because a sixth or seventh Great that replayed the last cue
    // would make its count 2.
    for (int cue = 9; cue <= 13; cue++)
        EXPECT_EQ(seCount(SE(cue)), 1) << cue;
    EXPECT_EQ(g->flyGroups[0].count, 7);
}

// Uses 0.8, inside the Good window. The combo is already cleared in the judgement frame, while the
// streak, gauge, sound and effect are checked one frame later.
TEST_F(BalloonPlayTest, GoodResetsTheStreakAddsItsAmountAndAdvancesTheGaugeFrame)
{
    CPedalGame20* g = playing();
    ASSERT_NE(g, nullptr);
    g->players[0].greatStreak = 2;
    g->combo[0] = 5;
    g->gauge[0] = 0.2f;
    releaseAt(g, 0.8f);
    ASSERT_EQ(g->players[0].state, P20_GOOD);
    EXPECT_EQ(g->combo[0], 0);
    tick();
    // Good gives 0.015, half of what a first Great gives for the same kind, and the streak of 2
    // adds no bonus.
    EXPECT_NEAR(g->gauge[0], 0.2f + 0.015f, 1e-6f);
    EXPECT_EQ(g->players[0].greatStreak, 0);
    EXPECT_EQ(seCount(SE(3)), 1);
    ASSERT_NE(rec.lastCreated(0), nullptr);
    EXPECT_EQ(rec.lastCreated(0)->packageEntry, 2);
    EXPECT_EQ(rec.lastCreated(0)->resourceEntry, 11);
    EXPECT_EQ(motionOf(g->CurrentBalloon(0).carrier), motion135(42)) << "kind 0's Good: carrier motion 3";
    EXPECT_FLOAT_EQ(g->CurrentBalloon(0).frame, -1.0f);
    EXPECT_FLOAT_EQ(g->gaugeFrame[0], 30.0f);
}

// With two players the slots and the cabinet players are swapped. The second half sets queue
// layouts by hand and calls CreateZombieGrup directly, with no tick between, so that only the
// refill changes the row.
TEST_F(BalloonPlayTest, PlayerModeTwoCrossesThePedalsAndRefillsRowsOfFiveAtPositionZero)
{
    CPedalGame20* g = playing(true, true);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->playerNum, 2);
    EXPECT_EQ(g->zombiesPerPlayer, 5);
    EXPECT_EQ(g->CabinetPlayer(0), 1);
    EXPECT_EQ(g->CabinetPlayer(1), 0);
    EXPECT_EQ(modelOf(g->creators[1].body), bankModel(17));
    EXPECT_EQ(g->creators[1].motions[10], motion135(68));
    EXPECT_EQ(modelOf(g->creators[0].body), bankModel(16));
    EXPECT_NE(g->modeProp, nullptr);

    pedal(1, true);
    for (int i = 0; i < 5; i++)
        tick();
    pedal(1, false);
    EXPECT_GT(g->players[0].level, 0.0f) << "cabinet player 1 pumps slot 0";
    EXPECT_FLOAT_EQ(g->players[1].level, 0.0f);
    pedal(0, true);
    tick();
    pedal(0, false);
    EXPECT_GT(g->players[1].level, 0.0f) << "cabinet player 0 pumps slot 1";

    // Serial numbers 0 to 4 from set-up; the first recycled zombie is 6.
    EXPECT_EQ(g->serialCounter[0], 5);
    CP20_Zombie* row = g->zombies[0];
    // Two zombies are out of sight, at index 0 and 4, and one call brings back only the later one.
    // The nearest zombie stands at 1, right ahead of the entry at 0, so the newcomer has no step
    // to make up.
    const int16_t layout[5] = {P20_QUEUE_GONE, 3, 2, 1, P20_QUEUE_GONE};
    for (int k = 0; k < 5; k++)
        row[k].queuePos = layout[k];
    g->CreateZombieGrup(0);
    EXPECT_EQ(row[4].queuePos, 0) << "the last zombie out of sight comes back at 0";
    EXPECT_EQ(row[4].serial, 6);
    EXPECT_EQ(row[4].advance, 0);
    EXPECT_EQ(row[0].queuePos, P20_QUEUE_GONE);
    // The name is read from the pending state, as the refill only requests Wait and no tick has
    // run since to enter it.
    EXPECT_STREQ(row[4].Machine().pending.name, "CP20_Zombie::Wait");

    // Here the lowest plain position is 2, which leaves a gap of one place ahead of the entry. The
    // newcomer enters at 0 with advance 1 to close it.
    const int16_t moving[5] = {P20_QUEUE_GONE, 3, 2, P20_QUEUE_LEAVING, 3};
    for (int k = 0; k < 5; k++)
        row[k].queuePos = moving[k];
    // Leftovers from the zombie's earlier turn are planted, to show that recycling clears the
    // delay and stops it running.
    row[0].delay = 5.0f;
    row[0].delayRunning = 1;
    g->CreateZombieGrup(0);
    EXPECT_EQ(row[0].queuePos, 0);
    EXPECT_EQ(row[0].serial, 7);
    EXPECT_EQ(row[0].advance, 1);
    EXPECT_EQ(row[0].delayRunning, 0);
    EXPECT_FLOAT_EQ(row[0].delay, 0.0f);

    // Position 0 is taken, so the zombie out of sight stays there and the serial counter is not
    // used up.
    const int16_t full[5] = {P20_QUEUE_GONE, 3, 2, 1, 0};
    for (int k = 0; k < 5; k++)
        row[k].queuePos = full[k];
    g->CreateZombieGrup(0);
    EXPECT_EQ(row[0].queuePos, P20_QUEUE_GONE) << "the queue is full from 0";
    EXPECT_EQ(g->serialCounter[0], 7);
}

// Rows of seven enter at -2 instead of 0. Being played by cabinet player 1 alone gives player mode
// 1, where slot 0 listens to that player.
TEST_F(BalloonPlayTest, RowsOfSevenRefillAtMinusTwo)
{
    CPedalGame20* g = playing(false, true);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->playerMode, 1);
    EXPECT_EQ(g->CabinetPlayer(0), 1);
    CP20_Zombie* row = g->zombies[0];
    // The outcome depends on the lowest position in the row. At -1 the newcomer fits right behind,
    // at 0 it has one step to make up, at -2 the entry is taken, and at 1 the gap is too wide and
    // nothing is recycled.
    struct Case {
        int16_t smallest;
        bool recycled;
        int advance;
    } cases[] = {{-1, true, 0}, {0, true, 1}, {-2, false, 0}, {1, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "smallest " << c.smallest);
        for (int k = 0; k < 7; k++)
            row[k].queuePos = 3;
        row[1].queuePos = c.smallest;
        row[5].queuePos = P20_QUEUE_GONE;
        // The counter is read afresh in each case, because the recycled cases before it have
        // raised it.
        const int16_t serial = g->serialCounter[0];
        g->CreateZombieGrup(0);
        EXPECT_EQ(row[5].queuePos, c.recycled ? -2 : P20_QUEUE_GONE);
        EXPECT_EQ(g->serialCounter[0], serial + (c.recycled ? 1 : 0));
        if (c.recycled) {
            EXPECT_EQ(row[5].advance, c.advance);
            EXPECT_EQ(row[5].serial, serial + 1);
            // The kind of a recycled zombie comes from the pattern of level 3 and its new serial
            // number, not from what it was before.
            EXPECT_EQ(row[5].kind, CP20_Zombie::JudgeZombie(CP20_Zombie::PatternOf(3), row[5].serial));
        }
    }
}

// Which zombie a balloon is made for shows in its size, colour and rates, so the test changes
// zombie kinds by hand and reads those values back. The arrays are indexed by kind.
TEST_F(BalloonPlayTest, TheNextBalloonIsForTheFrontZombieAfterABurstAndForTheNextOneAfterAScore)
{
    CPedalGame20* g = playing();
    ASSERT_NE(g, nullptr);
    const float sizes[3] = {16.0f, 23.0f, 34.0f};
    const float colours[3][3] = {{-1, 0, -1}, {0, -1, -1}, {-1, -1, 0}};

    // A score: the balloon leaves, the queue advances and the next balloon is
    // for the zombie then at position 2.
    for (int k = 0; k < 7; k++)
        g->zombies[0][k].kind = g->zombies[0][k].queuePos == 2 ? 1 : 0;
    releaseAt(g, 0.95f);
    tick();
    // The index is kept before the cooldown, because the slot moves on to another balloon during
    // it. The old one is then marked released.
    const int scored = g->curBalloon[0];
    ASSERT_NO_FATAL_FAILURE(toPumping(g));
    EXPECT_NE(g->curBalloon[0], scored);
    EXPECT_EQ(g->balloons[scored].released, 1);
    EXPECT_FLOAT_EQ(g->CurrentBalloon(0).size, sizes[1]);
    for (int c = 0; c < 3; c++)
        EXPECT_FLOAT_EQ(g->CurrentBalloon(0).colourOffset[c], colours[1][c]);
    EXPECT_FLOAT_EQ(g->players[0].riseRate, 0.017f);
    EXPECT_FLOAT_EQ(g->players[0].levelCoef, -0.007f);
    EXPECT_EQ(g->flyGroups[0].marked[0], 0);

    // A burst: 60 frames later the balloon is for the zombie then at the front.
    for (int f = 0; f < 40; f++)
        tick();
    // Changing one zombie to kind 2 makes the next choice visible, as the balloon after the burst
    // must then have size 34.
    for (int k = 0; k < 7; k++)
        if (g->zombies[0][k].queuePos == 2)
            g->zombies[0][k].kind = 2;
    // The balloon is kind 1, so one held frame adds about 0.017 + 0.007 * 0.999 = 0.024 and takes
    // the level past 1. The loop allows three ticks and stops at the burst.
    g->players[0].level = 0.999f;
    pedal(0, true);
    for (int i = 0; i < 3 && g->players[0].state == P20_PUMP; i++)
        tick();
    pedal(0, false);
    ASSERT_EQ(g->players[0].state, P20_BURST);
    const int burst = g->curBalloon[0];
    ASSERT_NO_FATAL_FAILURE(toPumping(g));
    // A burst balloon is switched off at once and never marked released, unlike the scored one,
    // which leaves with that mark.
    EXPECT_EQ(g->balloons[burst].active, 0) << "the burst balloon is put away";
    EXPECT_EQ(g->balloons[burst].released, 0);
    EXPECT_EQ(g->balloonHidden[0], 0);
    EXPECT_FLOAT_EQ(g->CurrentBalloon(0).size, sizes[2]);
    for (int c = 0; c < 3; c++)
        EXPECT_FLOAT_EQ(g->CurrentBalloon(0).colourOffset[c], colours[2][c]);
    EXPECT_FLOAT_EQ(g->players[0].riseRate, 0.008f);

    // A scored kind-2 balloon adds a marked flying zombie with its own object.
    releaseAt(g, 0.8f);
    tick();
    // The count is 2 although three balloons were used: the Great and this Good added one flying
    // zombie each, the burst none.
    EXPECT_EQ(g->flyGroups[0].count, 2);
    EXPECT_EQ(g->flyGroups[0].marked[1], 1);
    EXPECT_EQ(modelOf(g->flyGroups[0].members[1].model), bankModel(10));
    EXPECT_EQ(motionOf(g->flyGroups[0].members[1].model), motion135(22));
    EXPECT_EQ(motionOf(g->CurrentBalloon(0).carrier), motion135(29)) << "kind 2's Good: carrier motion 1";

    // The group takes no more than 30.
    ASSERT_NO_FATAL_FAILURE(toPumping(g));
    // The count is forced to the limit, so one more Great shows that a full group is left as it
    // is.
    g->flyGroups[0].count = 30;
    releaseAt(g, 0.95f);
    tick();
    EXPECT_EQ(g->flyGroups[0].count, 30);
}

// Fills the gauge, lets the time run out and follows the success phase for 100 frames.
TEST_F(BalloonPlayTest, InSuccessTheCameraRisesForSeventyFramesAndEveryZombieEndsInSuccessLoop)
{
    CPedalGame20* g = playing();
    ASSERT_NE(g, nullptr);
    // The gauge is full when both halves together reach 1.
    g->gauge[0] = 0.99f - g->gauge[1];
    releaseAt(g, 0.95f);
    tick();
    // With the gauge full the play runs to the end of its time.
    g->timeLeft = 2.0f;
    for (int i = 0; i < 10 && g->phase != MG_SUCCESS; i++)
        tick();
    ASSERT_EQ(g->phase, MG_SUCCESS);
    const float y0 = g->camPos.y;
    // The end timer may already have moved when the phase is first seen, so its value is kept and
    // taken off the expected camera rise.
    const float t0 = g->endTimer;
    int frames = 0;
    float fade = g->fade;
    while (g->phase == MG_SUCCESS && frames < 100) {
        tick();
        frames++;
        // The fade is compared frame by frame only for the first three frames. At 0.02 a frame, a
        // full fade of 1.0 takes 50 frames, so it must be zero when the 100 are over.
        if (frames <= 3) {
            EXPECT_NEAR(g->fade, std::max(0.0f, fade - 0.02f), 1e-6f);
            fade = g->fade;
        }
    }
    ASSERT_GE(frames, 100) << "the success phase lasts";
    EXPECT_EQ(g->creators[0].curMotion == 4 || g->creators[0].curMotion == 5, true);
    // The camera rose in every frame whose end timer was below 70.
    EXPECT_NEAR(g->camPos.y, y0 + 0.14f * (69.0f - t0), 1e-3f);
    EXPECT_FLOAT_EQ(g->fade, 0.0f);
    for (int k = 0; k < 7; k++)
        EXPECT_STREQ(g->zombies[0][k].Machine().current.name, "CP20_Zombie::SuccessLoop") << k;
}

// The flying group is filled by hand instead of by scoring, and running out of time with the gauge
// not full leads to the failure phase.
TEST_F(BalloonPlayTest, InFailureTheFlyGroupsBurstAt140FramesAndThenFall)
{
    CPedalGame20* g = playing();
    ASSERT_NE(g, nullptr);
    g->flyGroups[0].count = 3;
    // One member is marked and two are not, because the burst gives them different models: 11 for
    // the marked one, 4 for the others.
    g->flyGroups[0].marked[2] = 1;
    g->timeLeft = 1.0f;
    for (int i = 0; i < 5 && g->phase != MG_FAILED; i++)
        tick();
    ASSERT_EQ(g->phase, MG_FAILED);
    // Earlier effects are dropped, so the checks below count only those of the end phase.
    rec.created.clear();
    int frames = 0;
    // Stops just short of 140, so that the single tick after the loop is the one that bursts the
    // group. The frame cap guards against a timer that stands still.
    while (g->endTimer < 138.5f && frames < 200) {
        tick();
        frames++;
    }
    EXPECT_TRUE(rec.created.empty()) << "no burst before 140 frames";
    EXPECT_EQ(g->endSub, 1);
    tick();
    ASSERT_EQ(g->endSub, 2);
    // One effect is created per member in the group, with ids that follow the member index: 2 for
    // member 0 up to 4 for member 2.
    ASSERT_EQ(rec.created.size(), 3u);
    EXPECT_EQ(rec.created[0].id, 2);
    EXPECT_EQ(rec.created[2].id, 4);
    EXPECT_EQ(modelOf(g->flyGroups[0].members[2].model), bankModel(11));
    EXPECT_EQ(modelOf(g->flyGroups[0].members[0].model), bankModel(4));
    // Each frame the member drifts by its decayed velocity and falls by 1.
    const CP20_FlyZombie before = g->flyGroups[0].members[0];
    tick();
    EXPECT_FLOAT_EQ(g->flyGroups[0].members[0].position.y, before.position.y + before.velocity.y * 0.998f - 1.0f);
    EXPECT_EQ(g->creators[0].curMotion == 6 || g->creators[0].curMotion == 7, true);
}

}  // namespace
