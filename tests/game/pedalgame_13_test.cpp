// Mini game 13, the roses kept in the air with the pedal: its rules frame by
// frame over the simulated cabinet, its progress, its effects on the
// recording double, and a second player joining during the play.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/app/data_mgr.h"
#include "game/app/sound_mgr.h"
#include "graphics/hy_objmanager.h"
#include "tests/game/pedalgame13_bank.h"
#include "tests/game/pedalgame_fixture.h"

namespace {

using pgtest::PedalGameTest;

// Drives CPedalGame01 in two ways: rule methods are called directly on a game built by
// MiniGame_New, or whole frames run with tick() on a game that playing() has brought through the
// game manager. place() then sets one rose into a known state, and the results are read from the
// game's own fields and from the recorder rec, which holds sounds, effect starts and kills.
// playing() empties the recorder last, so a test counts only what it causes itself. Loops that
// bring up a game per case call again() before the next one, while directly built games are
// deleted by their test.
class PedalGame13Test : public PedalGameTest {
protected:
    // Rules on a game in its play phase, past the 60 frames of waiting.
    CPedalGame01* playing(bool p0 = true, bool p1 = false)
    {
        toPlay(PEDALGAME01_GAME_NO, p0, p1);
        if (HasFatalFailure())
            return nullptr;
        CPedalGame01* g = g13();
        // The waiting takes 60 play frames; the bound of 80 ticks leaves some spare and turns a
        // stalled game into a failed expectation instead of an endless loop.
        for (int i = 0; g && i < 80 && g->playFrame < 60; i++)
            tick();
        EXPECT_GE(g->playFrame, 60);
        rec.se.clear();
        rec.created.clear();
        rec.kills.clear();
        return g;
    }
    // Rose i standing at (x, y) with no speed, in play and kickable.
    static void place(CPedalGame01* g, int i, float x, float y)
    {
        SROSES& r = g->roses[i];
        // The drawn position is set along with the rule position because the play frame reads the
        // drawn height when it decides whether a kicked rose may be kicked again. An old height
        // above 0 left there would upset the tests that need the rose to stay unkickable.
        r.pos.x = g->drawState[i].position.x = x;
        r.pos.y = g->drawState[i].position.y = y;
        r.vel.x = r.vel.y = r.acc.x = r.acc.y = 0.0f;
        r.state = 1;
        r.kickable = 1;
        g->waitTimer[i] = 30.0f;
    }
};

TEST_F(PedalGame13Test, InstallAndInitFollowModeAndLevel)
{
    struct Case {
        int mode, level, roses;
        float kick;
    };
    // Only mode 2 starts with two roses; the kick factor depends on the level alone. The levels
    // sit around its steps: 3 still gives 1.01 and 4 gives 1.015, 13 gives 1.025 and 14 gives
    // 1.03.
    const Case cases[] = {{0, 0, 1, 1.01f},  {1, 3, 1, 1.01f},  {0, 4, 1, 1.015f}, {2, 8, 2, 1.02f},
                          {2, 13, 2, 1.025f}, {0, 14, 1, 1.03f}, {2, 15, 2, 1.03f}};
    for (const Case& c : cases) {
        CMiniGame* m = MiniGame_New(root, 13, static_cast<signed char>(c.mode), static_cast<signed char>(c.level));
        auto* g = dynamic_cast<CPedalGame01*>(m);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->roseNum, c.roses) << c.mode;
        EXPECT_FLOAT_EQ(g->kickFactor, c.kick) << c.level;
        EXPECT_EQ(g->extraSlotNum, 1);
        EXPECT_GE(g->extraSlot[0], 1);
        EXPECT_EQ(pSoundMgr->seSlotInUse[g->extraSlot[0]], 1);
        EXPECT_FLOAT_EQ(g->GetDifficultyNum(),
                        c.mode == 2 ? CPedalGame01::m_ndiff_2P[c.level] : CPedalGame01::m_ndiff[c.level]);
        for (int j = 0; j < 6; j++) {
            // Tubes 4 and 5, the front pair, are shown and ready from the start. Tubes 0 to 3 stay
            // hidden until the gauge sum reaches their thresholds, yet all six begin at height
            // -92.
            EXPECT_EQ(g->tubes[j].shown, j >= 4);
            EXPECT_EQ(g->tubes[j].ready, j >= 4);
            EXPECT_EQ(g->tubes[j].pos[1], -92.0f);
        }
        // The slot number is copied first because the game is gone after the delete, and the check
        // is that its destructor gives the sound slot back.
        const int slot = g->extraSlot[0];
        delete g;
        EXPECT_EQ(pSoundMgr->seSlotInUse[slot], 0);
    }
}

TEST_F(PedalGame13Test, BandTestOnATableOfHeights)
{
    auto* g = dynamic_cast<CPedalGame01*>(MiniGame_New(root, 13, 0, 0));
    ASSERT_NE(g, nullptr);
    struct Case {
        float y;
        int in;
    };
    // Both ends of the band are open: -5.9 and -1.6 themselves are outside, while -5.89 and -1.61
    // are inside.
    const Case cases[] = {{-5.9f, 0}, {-5.89f, 1}, {-4.0f, 1}, {-1.61f, 1}, {-1.6f, 0},
                          {0.0f, 0},  {-7.0f, 0},  {-3.0f, 1}, {-5.95f, 0}};
    int counted = 0;
    for (const Case& c : cases) {
        g->roses[0].pos.y = c.y;
        // IsLineTouch does more than answer: it stores the result in inBand and raises bandCounter
        // by one for each hit. A caller that runs it an extra time therefore changes the speed of
        // later kicks, which depends on that counter.
        const int before = g->bandCounter;
        EXPECT_EQ(g->IsLineTouch(0), c.in) << c.y;
        EXPECT_EQ(g->inBand[0], c.in) << c.y;
        EXPECT_EQ(g->bandCounter, before + c.in) << c.y;
        counted += c.in;
    }
    EXPECT_EQ(g->bandCounter, counted);
    delete g;
}

TEST_F(PedalGame13Test, WallsAndCeilingBounceAndMakeTheRoseKickable)
{
    auto* g = dynamic_cast<CPedalGame01*>(MiniGame_New(root, 13, 0, 0));
    ASSERT_NE(g, nullptr);
    struct Case {
        float x, y, vx, vy;
        float wantX, wantY, wantVx;
        bool vyFlips;  // the ceiling always turns the rose down
    };
    // A rose that hits a limit is put back with 1.4 between its centre and that limit: x = -9.5 or
    // 9.5 at the walls at 10.9, and y = 6.65 under the ceiling at 8.05. A wall turns only the
    // sideways speed.
    const Case cases[] = {
        {-10.0f, 0.0f, -0.3f, 0.1f, 1.4f - 10.9f, 0.0f, 0.3f, false},
        {10.0f, 0.0f, 0.3f, 0.1f, 10.9f - 1.4f, 0.0f, -0.3f, false},
        {0.0f, 8.0f, 0.2f, 0.3f, 0.0f, 1.4f + 5.25f, 0.2f, true},
        {0.0f, 7.0f, 0.2f, 0.3f, 0.0f, 7.0f, 0.2f, false},  // top 8 is not above 8.05
    };
    for (const Case& c : cases) {
        SROSES& r = g->roses[0];
        r.pos.x = c.x;
        r.pos.y = c.y;
        r.vel.x = c.vx;
        r.vel.y = c.vy;
        // Cleared before the call, so that a 1 afterwards can come only from the bounce.
        r.kickable = 0;
        rec.se.clear();
        g->OutCheck(0);
        EXPECT_FLOAT_EQ(r.pos.x, c.wantX) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(r.pos.y, c.wantY) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(r.vel.x, c.wantVx) << c.x << "," << c.y;
        // A bounce is recognised by the corrected position, which works because no bouncing case
        // starts exactly where it would be put back.
        const bool bounced = c.wantX != c.x || c.wantY != c.y;
        EXPECT_EQ(r.kickable, bounced ? 1 : 0) << c.x << "," << c.y;
        EXPECT_EQ(rec.played(947506), bounced ? 1 : 0);
        if (c.vyFlips) {
            EXPECT_FLOAT_EQ(r.vel.y, -c.vy);
        }
        EXPECT_EQ(r.state, 1) << "no miss";
    }
    delete g;
}

TEST_F(PedalGame13Test, NothingMovesAndTheClockStandsInTheFirstSixtyPlayFrames)
{
    ASSERT_NO_FATAL_FAILURE(toPlay(PEDALGAME01_GAME_NO));
    CPedalGame01* g = g13();
    while (g->playFrame < 1)
        tick();
    // Taken after the first play frame, when the rose has spawned, so that the comparison below is
    // with its standing place.
    const float x = g->roses[0].pos.x, y = g->roses[0].pos.y;
    const float time = g->timeLeft;
    EXPECT_EQ(g->roses[0].shown, 1);
    EXPECT_EQ(rec.createdCount(14008), 1) << "the spawn effect";
    int frames = 0;
    while (g->playFrame < 59) {
        tick();
        frames++;
        EXPECT_EQ(g->roses[0].pos.x, x);
        EXPECT_EQ(g->roses[0].pos.y, y);
        EXPECT_EQ(g->timeLeft, time) << "play frame " << g->playFrame;
    }
    // From play frame 1 to 59 is 58 ticks, so each tick advances the play by exactly one frame.
    // The three ticks that follow carry it past the 60 frames of waiting.
    EXPECT_EQ(frames, 58);
    ticks(3);
    EXPECT_LT(g->roses[0].pos.y, y) << "the rose falls";
    EXPECT_LT(g->timeLeft, time);
}

TEST_F(PedalGame13Test, AKickTakesARoseOnlyInTheBandKickableAndOnThePressingSide)
{
    struct Case {
        bool two;
        float x, y;
        int side;
        int kickable;
        bool taken;
    };
    // With one player either side reaches a rose at x = 0, but side 0 misses one at 5 and side 1
    // misses one at -5. With two players side 0 also misses at 3. The case at y = -1 fails by
    // height alone, and the one with kickable 0 by that flag alone.
    const Case cases[] = {
        {false, 0.0f, -3.0f, 0, 1, true},   {false, 0.0f, -3.0f, 1, 1, true},  {false, 5.0f, -3.0f, 0, 1, false},
        {false, 5.0f, -3.0f, 1, 1, true},   {false, -5.0f, -3.0f, 1, 1, false}, {false, -5.0f, -3.0f, 0, 0, false},
        {false, -5.0f, -1.0f, 0, 1, false}, {true, 3.0f, -3.0f, 0, 1, false},  {true, 3.0f, -3.0f, 1, 1, true},
        {true, 0.0f, -3.0f, 0, 1, true},    {true, -11.0f, -3.0f, 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.two ? "two" : "one") << " x " << c.x << " y " << c.y << " side "
                                        << c.side);
        CPedalGame01* g = playing(true, c.two);
        ASSERT_NE(g, nullptr);
        place(g, 0, c.x, c.y);
        g->roses[0].kickable = c.kickable;
        // With one player both sides score into gauge and combo 0; with two, each side has its
        // own.
        const int q = c.two ? c.side : 0;
        const float gauge = g->gauge[q];
        g->PadTouch(c.side);
        EXPECT_EQ(g->roses[0].kickable, c.taken ? 0 : c.kickable);
        if (c.taken) {
            // One kick is worth exactly the difficulty number of the mode and level, and counts
            // one in the combo.
            EXPECT_FLOAT_EQ(g->gauge[q], gauge + g->GetDifficultyNum());
            EXPECT_EQ(g->combo[q], 1);
        } else {
            EXPECT_EQ(g->gauge[q], gauge);
        }
        again();
    }
}

TEST_F(PedalGame13Test, KickSpeedsFollowTheSideTheBandCounterAndTheLevel)
{
    struct Case {
        int before;  // band counter before the kick's own band test
        float acc;
    };
    // PadTouch runs the band test first, so the kick sees the counter one higher than set here.
    // Starting at 2, 5 and 8 gives 3, 6 and 9 with their own accelerations; 1 and 4 give the
    // ordinary -0.0008.
    const Case cases[] = {{0, -0.0008f}, {2, -0.0005f}, {5, -0.0006f}, {8, -0.0007f}, {3, -0.0008f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        // Level 7: k = 20, kick factor 1.015.
        auto* g = dynamic_cast<CPedalGame01*>(MiniGame_New(root, 13, 0, 7));
        ASSERT_NE(g, nullptr);
        for (int side = 0; side < 2; side++) {
            const float x = side ? 2.0f : -2.0f;
            place(g, 0, x, -3.0f);
            // The rose is falling, and the kick must turn this speed upwards as well as scale it.
            g->roses[0].vel.y = -0.3f;
            g->bandCounter = c.before;
            g->PadTouch(side);
            // Stops the case if the kick did not land, since the speeds below would then be those
            // set by hand.
            ASSERT_EQ(g->roses[0].kickable, 0);
            const float n = float(c.before + 1);
            const float kf = 1.015f;
            // With a counter of 2 before the kick, n is 3 and the upward speed is 0.3 * 1.015 * (1
            // + 3/230), about 0.3085.
            EXPECT_NEAR(g->roses[0].vel.y, 0.3f * kf * (n / 230.0f + 1.0f), 1e-6f);
            // The rose's distance from the middle of its half, at -5.5 or 5.5, as a share of 5.5.
            // For x = -2 or 2 it is 3.5 / 5.5, about 0.636, so a rose near the middle of a half
            // gets little sideways speed.
            const float t = side ? std::fabs((x - 5.5f) / 5.5f) : std::fabs((x + 5.5f) / 5.5f);
            const float lo = 0.275f * t * 0.5f * kf * (n / 80.0f + 1.0f);
            // The sideways speed is held to a range, not to one value, and the range is wider on
            // side 0. For n = 3 it runs from about 0.092 to 0.215 on side 0, and to about 0.154 on
            // side 1.
            const float hi = (0.275f + (side ? 0.18333334f : 0.36666667f)) * t * 0.5f * kf * (n / 80.0f + 1.0f);
            EXPECT_GE(std::fabs(g->roses[0].vel.x), lo - 1e-6f);
            EXPECT_LE(std::fabs(g->roses[0].vel.x), hi + 1e-6f);
            EXPECT_FLOAT_EQ(g->roses[0].acc.y, c.acc);
        }
        delete g;
        again();
    }
}

TEST_F(PedalGame13Test, AKickedRoseWaitsForTheTopHalfOrABounce)
{
    CPedalGame01* g = playing();
    ASSERT_NE(g, nullptr);
    place(g, 0, -2.0f, -3.0f);
    g->PadTouch(0);
    const float gauge = g->gauge[0];
    ASSERT_EQ(g->roses[0].kickable, 0);
    g->PadTouch(0);
    g->PadTouch(1);
    EXPECT_EQ(g->gauge[0], gauge) << "not twice";
    // A bounce off the wall makes it kickable.
    g->roses[0].pos.x = -10.5f;
    g->OutCheck(0);
    EXPECT_EQ(g->roses[0].kickable, 1);
    // Rising above y = 0 makes it kickable in the next play frame.
    place(g, 0, -2.0f, -3.0f);
    g->PadTouch(0);
    ASSERT_EQ(g->roses[0].kickable, 0);
    // Only the rule position is moved here, not the drawn one, which is why two ticks are needed:
    // one to draw the rose at its new height and one to read it.
    g->roses[0].pos.y = 0.5f;
    g->roses[0].vel.y = 0.0f;
    tick();  // drawn above 0
    tick();  // the play frame reads the drawn height
    EXPECT_EQ(g->roses[0].kickable, 1);
}

TEST_F(PedalGame13Test, AMissCostsTheComboZeroesTheBandAndRespawnsSixtyFramesLater)
{
    struct Case {
        bool two;
        float x;
        int hold;  // hold state of the side's player
        int loser;
        bool kept;
    };
    const Case cases[] = {
        {false, -3.0f, 0, 0, false},
        {false, -3.0f, 1, 0, true},  // the one player's left-half miss while holding
        {false, 3.0f, 1, 0, false},
        {true, 3.0f, 0, 1, false},
        {true, -3.0f, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.two ? "two" : "one") << " x " << c.x << " hold " << c.hold);
        CPedalGame01* g = playing(true, c.two);
        ASSERT_NE(g, nullptr);
        g->combo[0] = g->combo[1] = 5;
        g->bandCounter = 7;
        // The hold state is written directly, with no pedal input, and only for the player who is
        // expected to lose the combo.
        g->holdState[c.loser] = c.hold;
        place(g, 0, c.x, -7.5f);
        g->OutCheck(0);
        EXPECT_EQ(g->roses[0].state, 2);
        EXPECT_EQ(g->bandCounter, 0);
        EXPECT_EQ(g->combo[c.loser], c.kept ? 5 : 0);
        // The other player's combo must survive, so a miss is charged to one side only.
        EXPECT_EQ(g->combo[1 - c.loser], 5);
        for (int id : {947507, 947508, 947511})
            EXPECT_EQ(rec.played(id), 1) << id;
        EXPECT_EQ(rec.createdCount(14001), 1);
        // Respawn: 60 play frames in state 2, then state 0 and a new spawn.
        g->holdState[0] = g->holdState[1] = 0;
        // Far away from the spawn height, so that the 2.45 read at the end shows that the new
        // spawn sets the height itself.
        g->roses[0].pos.y = -20.0f;
        int frames = 0;
        while (g->roses[0].state == 2 && frames < 100) {
            tick();
            frames++;
        }
        EXPECT_EQ(frames, 60);
        EXPECT_EQ(g->roses[0].state, 0);
        tick();
        EXPECT_EQ(g->roses[0].state, 1);
        EXPECT_FLOAT_EQ(g->roses[0].pos.y, 2.45f);
        again();
    }
}

TEST_F(PedalGame13Test, SubPhasesAddRosesAtTheirGaugeSums)
{
    struct Case {
        bool two;
        float first, second;  // gauge of player 1 that passes each trigger
        int roses0, roses2, roses4;
    };
    // One player: player 2's half stands at 0.5.
    const Case cases[] = {{false, 0.06f, 0.26f, 1, 2, 3}, {true, 0.11f, 0.51f, 2, 4, 4}};
    for (const Case& c : cases) {
        CPedalGame01* g = playing(true, c.two);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->roseNum, c.roses0);
        // The trigger looks at the sum of both gauges. With one player this is 0.04 + 0.5 = 0.54,
        // just short, and the next value makes 0.56, which passes.
        g->gauge[0] = c.first - 0.02f;
        g->Pedal01ChangePhase();
        EXPECT_EQ(g->subPhase, 0) << "below the first sum";
        g->gauge[0] = c.first;
        g->Pedal01ChangePhase();
        EXPECT_EQ(g->subPhase, 2);
        EXPECT_EQ(g->roseNum, c.roses2);
        // The gauge is unchanged, so a second call must not move the sub-phase on or add roses
        // again.
        g->Pedal01ChangePhase();
        EXPECT_EQ(g->subPhase, 2) << "each trigger once";
        g->gauge[0] = c.second;
        g->Pedal01ChangePhase();
        EXPECT_EQ(g->subPhase, 4);
        // One player gains a rose at each trigger, going 1, 2, 3. With two players the first
        // trigger brings 2 to 4 and the second adds none.
        EXPECT_EQ(g->roseNum, c.roses4);
        // Counted after both triggers, so the sound on the extra slot belongs to just one of them.
        EXPECT_TRUE(std::count(rec.se.begin(), rec.se.end(), std::make_pair(g->extraSlot[0], 947513)) == 1);
        EXPECT_EQ(g->chara.position.y, -4.0f);
        again();
    }
    // Never more than six.
    auto* g = dynamic_cast<CPedalGame01*>(MiniGame_New(root, 13, 2, 0));
    // In mode 2 this step adds two roses at once. From 5 it would reach 7, so it is refused whole
    // and not cut down to 6; from 4 it reaches 6 and is allowed.
    g->roseNum = 5;
    g->subPhase = 2;
    g->ChangePhaseInit();
    EXPECT_EQ(g->roseNum, 5);
    g->roseNum = 4;
    g->ChangePhaseInit();
    EXPECT_EQ(g->roseNum, 6);
    delete g;
}

TEST_F(PedalGame13Test, TubesRiseAtTheirThresholdsAndTheFirstKickLightsTheFrontPair)
{
    CPedalGame01* g = playing();
    ASSERT_NE(g, nullptr);
    g->gauge[0] = 0.12f;  // sum 0.62: tube 0
    std::vector<float> heights;
    for (int i = 0; i < 10; i++) {
        g->TubeRise();
        heights.push_back(g->tubes[0].pos[1]);
    }
    // Each call lifts the tube by 8 from -92. The ninth would reach -20 and is held at -21, where
    // the tube stays.
    const std::vector<float> want = {-84, -76, -68, -60, -52, -44, -36, -28, -21, -21};
    EXPECT_EQ(heights, want);
    EXPECT_EQ(g->tubes[0].ready, 1);
    EXPECT_EQ(g->tubes[0].lit, 1);
    EXPECT_EQ(rec.played(947509), 1) << "once";
    for (int j = 1; j < 4; j++)
        EXPECT_EQ(g->tubes[j].shown, 0) << j;
    g->gauge[0] = 0.42f;  // 0.92: the highest passed is tube 3
    // The sum jumps from 0.62 to 0.92 in one go. Only the highest tube passed starts to rise, and
    // it takes its first step in the same call, while tube 1 is skipped.
    g->TubeRise();
    EXPECT_EQ(g->tubes[3].rising, 1);
    EXPECT_EQ(g->tubes[1].rising, 0);
    EXPECT_EQ(g->tubes[3].pos[1], -84.0f);

    EXPECT_EQ(g->tubes[4].lit, 0);
    EXPECT_EQ(g->tubes[5].lit, 0);
    place(g, 0, -2.0f, -3.0f);
    g->PadTouch(0);
    EXPECT_EQ(g->tubes[4].lit, 1);
    EXPECT_EQ(g->tubes[5].lit, 1);
    EXPECT_EQ(rec.createdCount(14006), 1) << "tube 4's effect";
    EXPECT_EQ(rec.createdCount(14074), 1);
}

TEST_F(PedalGame13Test, TheCharacterComesOnlyFromSubPhaseTwoPlacedByRoseZero)
{
    CPedalGame01* g = playing();
    ASSERT_NE(g, nullptr);
    // Sub-phase 0: crossing 600 brings nothing.
    g->charaPrevTime = 601.0f;
    g->timeLeft = 599.0f;
    g->EnyAppear();
    EXPECT_EQ(rec.played(947504), 0);
    EXPECT_EQ(g->charaCount, 0);

    struct Case {
        float x, y;
        bool placed;
        float px, py;
        int rz;
        float vx, vy;
    };
    // Rose 0 decides the entry. Near the middle the character comes vertically, from -10 if the
    // rose is low and from 6 if it is high; at x = 4.5 or 8 it comes from 24.6, and at -4.5 from
    // -12.6. At (1, 0) no place is chosen.
    const Case cases[] = {
        {0.0f, -2.0f, true, 0.0f, -10.0f, 0, 0.0f, 0.16f},     {2.0f, 3.0f, true, 0.0f, 6.0f, 0, 0.0f, -0.1925f},
        {4.5f, -2.0f, true, 24.6f, 0.0f, 0x4000, -0.1925f, 0.0f}, {-4.5f, 3.0f, true, -12.6f, 0.0f, 0xC000, 0.065f, 0.0f},
        {8.0f, 0.0f, true, 24.6f, 0.0f, 0x4000, -0.1925f, 0.0f}, {1.0f, 0.0f, false, 0, 0, 0, 0, 0},
    };
    g->subPhase = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        g->roses[0].pos.x = c.x;
        g->roses[0].pos.y = c.y;
        // 100 is no entry position, so a character that was not placed can be told from one that
        // was.
        g->chara.position.Set(100.0f, 100.0f, 5.0f);
        g->charaCount = 0;
        rec.se.clear();
        // No multiple of 300 is passed: nothing.
        g->charaPrevTime = 550.0f;
        g->timeLeft = 549.0f;
        g->EnyAppear();
        EXPECT_EQ(rec.played(947504), 0);
        g->charaPrevTime = 300.5f;
        g->timeLeft = 299.5f;
        g->EnyAppear();
        EXPECT_EQ(rec.played(947504), 1);
        if (!c.placed) {
            // The sound plays on the crossing even when the character is not placed and keeps its
            // old position.
            EXPECT_EQ(g->chara.position.x, 100.0f);
            continue;
        }
        EXPECT_FLOAT_EQ(g->chara.position.x, c.px);
        EXPECT_FLOAT_EQ(g->chara.position.y, c.py);
        EXPECT_EQ(g->chara.rotation.z, c.rz);
        EXPECT_FLOAT_EQ(g->charaSpeed.x, c.vx);
        EXPECT_FLOAT_EQ(g->charaSpeed.y, c.vy);
        EXPECT_EQ(g->charaCount, 119) << "120, lowered at the frame's end";
    }
    // The count-down: moves from 80 up, waits down to 40, turns back doubled.
    g->chara.position.Set(0.0f, -10.0f, 5.0f);
    g->charaSpeed.Set(0.0f, 0.16f, 0.0f);
    g->charaCount = 81;
    // Equal times cross no multiple of 300, so the calls below run the count-down without a new
    // appearance. The first moves the character by its speed: -10 + 0.16 = -9.84.
    g->charaPrevTime = g->timeLeft = 500.0f;
    g->EnyAppear();
    EXPECT_FLOAT_EQ(g->chara.position.y, -9.84f);
    g->charaCount = 40;
    g->EnyAppear();
    EXPECT_FLOAT_EQ(g->charaSpeed.y, -0.32f);
    g->charaCount = 0;
    g->EnyAppear();
    EXPECT_EQ(g->charaSpeed.y, 0.0f);
}

TEST_F(PedalGame13Test, TwoPlayerPressKillsThenStartsThePressEffect)
{
    CPedalGame01* g = playing(true, true);
    ASSERT_NE(g, nullptr);
    // Both roses stand above the band, whose top is -1.6, so the press kicks nothing and the
    // recorded kills and starts are not mixed with those of a kick.
    place(g, 0, -3.0f, 1.0f);
    place(g, 1, 3.0f, 1.0f);
    // The three effects are marked as standing so that there is something to kill. The order
    // matters for 14024: a start is refused while its id is alive, so it must be killed before it
    // is started again.
    rec.live = {14022, 14028, 14024};
    rec.kills.clear();
    rec.created.clear();
    pedal(0, true);
    tick();
    pedal(0, false);
    // The copy stops at the number of kills recorded, so fewer than three fail the comparison and
    // do not read past the end.
    const std::vector<int> firstKills(rec.kills.begin(), rec.kills.begin() + std::min<size_t>(3, rec.kills.size()));
    EXPECT_EQ(firstKills, (std::vector<int>{14022, 14028, 14024}));
    const SAcrPlayCreateParam* p = rec.lastCreated(14024);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->kind, 0);
    EXPECT_EQ(p->bank, 125);
    EXPECT_EQ(p->packageEntry, 16);
    EXPECT_EQ(p->resourceEntry, 55);
    EXPECT_EQ(p->layer, 5);
    EXPECT_EQ(p->rot[0], 0);
    EXPECT_EQ(p->rot[1], 0x8000);
    EXPECT_EQ(p->rot[2], 0);
    EXPECT_EQ(p->pos[1], -1.0f);
    EXPECT_EQ(rec.createdCount(14025), 0) << "player 2 did not press";
}

TEST_F(PedalGame13Test, OneEffectPerIdAndStandingEffectsReturn)
{
    CPedalGame01* g = playing();
    ASSERT_NE(g, nullptr);
    rec.created.clear();
    rec.builds = 0;
    EXPECT_EQ(PedalStartEffect(14050, 125, 1, 40, 5, 0, 0, 0), 1);
    // The same id again while the first is alive: the start returns 0 and adds neither an effect
    // nor a shader build.
    EXPECT_EQ(PedalStartEffect(14050, 125, 1, 40, 5, 0, 0, 0), 0);
    EXPECT_EQ(rec.createdCount(14050), 1);
    EXPECT_EQ(rec.builds, 1) << "shaders built after the start, not for a refused one";

    // Standing effect of the one player (mode 0): back in the next frame.
    ASSERT_TRUE(rec.alive(14020));
    PedalKillEffect(14020);
    tick();
    EXPECT_TRUE(rec.alive(14020));
    // Not while the pedal is held.
    pedal(0, true);
    tick();
    // The hold must have registered, otherwise the missing standing effect below would prove
    // nothing.
    ASSERT_EQ(g->holdState[0], 1);
    PedalKillEffect(14020);
    PedalKillEffect(14026);
    tick();
    EXPECT_FALSE(rec.alive(14020));
    pedal(0, false);
    tick();
    tick();
    EXPECT_TRUE(rec.alive(14040)) << "the release effect";
    EXPECT_TRUE(rec.alive(14020));
}

TEST_F(PedalGame13Test, WithTheEffectTableFullTheGamePlaysOn)
{
    CPedalGame01* g = playing();
    ASSERT_NE(g, nullptr);
    // From here every effect start fails, and with no effect alive the game cannot lean on earlier
    // ones.
    rec.full = true;
    rec.live.clear();
    place(g, 0, -2.0f, -3.0f);
    g->PadTouch(0);
    EXPECT_GT(g->gauge[0], 0.0f) << "the kick scores without its effects";
    const float time = g->timeLeft;
    for (int i = 0; i < 120; i++) {
        // The pedal goes down for one frame in ten, which gives 12 separate presses over the 120
        // frames.
        pedal(0, i % 10 == 0);
        tick();
    }
    EXPECT_EQ(g->phase, MG_LOOP);
    EXPECT_LT(g->timeLeft, time);
    EXPECT_TRUE(rec.created.empty());
}

TEST_F(PedalGame13Test, ASecondPlayerJoiningRestartsTheGameAndLeavesNothingBehind)
{
    // Banks with every object, so that the first start holds its copies.
    for (const auto& [bank, bytes] : {std::pair{PEDALGAME01_BANK, pg13bank::bank125()},
                                      std::pair{PEDALGAME01_SHADOW_BANK, pg13bank::bank58()}})
        dir_.write(std::string(DataBankTypeTable[bank].name) + ".bnk", bytes.data(), bytes.size());
    CPedalGame01* g = playing();
    ASSERT_NE(g, nullptr);
    // The slot flags as before the game began: those of the game manager,
    // without the base's slot and the game's extra slot.
    std::vector<int32_t> flagsBefore(std::begin(pSoundMgr->seSlotInUse), std::end(pSoundMgr->seSlotInUse));
    // Both slots must be in use now. Their flags are cleared in the copy because the game has to
    // return both by the time it ends.
    for (int slot : {int(g->seSlot), g->extraSlot[0]}) {
        ASSERT_GE(slot, 1);
        EXPECT_EQ(flagsBefore[size_t(slot)], 1);
        flagsBefore[size_t(slot)] = 0;
    }
    // The copies Load made: both shadows, three stages, five roses, the
    // character, the main figure and six figures.
    std::vector<HyObject3D*> first = {g->shadowA, g->shadowB, g->charaModel, g->mainFigure};
    first.insert(first.end(), std::begin(g->stage), std::end(g->stage));
    first.insert(first.end(), std::begin(g->roseModel), std::end(g->roseModel));
    first.insert(first.end(), std::begin(g->figures), std::end(g->figures));
    for (HyObject3D* o : first)
        ASSERT_NE(o, nullptr);
    // The count only grows, so the difference taken later is the number of copies handed over: 2 +
    // 3 + 5 + 1 + 1 + 6 = 18.
    const unsigned destroyedBefore = HyObjectManagerGetDestroyedContainerCount();
    ticks(30);
    // Some effect has to be alive before the restart, or finding none afterwards would show
    // nothing.
    ASSERT_TRUE(rec.anyAliveIn(14001, 14083));
    coin();
    button(1, gmtest::SW_START, true);
    tick();
    button(1, gmtest::SW_START, false);
    tick();
    ASSERT_EQ(g->joined, 1);
    // Read while the game still exists; its fields can no longer be used when the stop is checked
    // at the end.
    const int extra = g->extraSlot[0];
    ASSERT_GE(extra, 1);
    std::vector<int> road;
    bool clearedClean = false;
    for (int i = 0; i < 400 && g13() == g && g->phase != MG_RULE && g->phase != MG_READY; i++) {
        tick();
        if (road.empty() || road.back() != g->phase)
            road.push_back(g->phase);
        // Set afresh on each frame seen in MG_INIT, so the last such frame counts; if that phase
        // is never seen it stays false and the test fails.
        if (g->phase == MG_INIT)
            clearedClean = !rec.anyAliveIn(14001, 14083);
    }
    ASSERT_EQ(g13(), g) << "the same task";
    EXPECT_EQ(HyObjectManagerGetDestroyedContainerCount(), destroyedBefore + unsigned(first.size()))
        << "each copy of the first start handed to the deferred destruction once";
    // The old pointers are compared and not followed, since the objects behind them have been
    // given up for destruction.
    for (HyObject3D* o : first) {
        EXPECT_NE(o, g->mainFigure);
        EXPECT_NE(o, g->stage[0]);
    }
    EXPECT_NE(g->mainFigure, nullptr) << "loaded again";
    EXPECT_NE(std::find(road.begin(), road.end(), int(MG_CLEAR)), road.end());
    EXPECT_NE(std::find(road.begin(), road.end(), int(MG_INIT)), road.end());
    EXPECT_TRUE(clearedClean) << "no effect of the first start";
    EXPECT_EQ(g->playerMode, 2);
    EXPECT_EQ(g->roseNum, 2);
    EXPECT_EQ(g->playFrame, 0);
    // The number of gauge steps must be worked out again from the two-player table, not kept from
    // the one-player start.
    EXPECT_EQ(g->gaugeSteps, PedalTargetCount(CPedalGame01::m_ndiff_2P[g->level]));
    // Run to the end without input.
    for (int i = 0; i < 4000 && mg(); i++) {
        // The rule phase is passed with a START press, which is no play input; the 4000 rounds
        // only bound the wait for the game to end.
        if (mg()->phase == MG_RULE) {
            button(0, gmtest::SW_START, true);
            tick();
            button(0, gmtest::SW_START, false);
        }
        tick();
    }
    ASSERT_EQ(mg(), nullptr);
    ticks(2);
    // The game's own slot was stopped as it went, and no effect of its
    // block is left.
    EXPECT_NE(std::find(rec.seStops.begin(), rec.seStops.end(), extra), rec.seStops.end());
    EXPECT_FALSE(rec.anyAliveIn(14001, 14083));
    EXPECT_EQ(std::vector<int32_t>(std::begin(pSoundMgr->seSlotInUse), std::end(pSoundMgr->seSlotInUse)), flagsBefore)
        << "the slot flags as before the game began";
}

}  // namespace
