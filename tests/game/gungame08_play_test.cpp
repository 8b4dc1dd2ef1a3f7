// The heart hunt's lances, ground shots through the simulated cabinet's
// guns, hearts, contacts and hits, and whole plays to SUCCESS and FAILED.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

#include "game/players/camera/camera_ctrl.h"
#include "graphics/hy_model.h"
#include "tests/game/gungame08_fixture.h"

namespace {

using g08test::Dist;
using g08test::HeartGameTest;

// ---------------------------------------------------------------------------
// Lances

class HeartLanceTest : public HeartGameTest {
protected:
    // Borrows the object in slot 0 while the game's slot keeps hold of it. An empty slot gives
    // null, so the first test asserts the pointer before using it.
    CLance* lance()
    {
        CLance* l = g()->lances[0].Get();
        return l;
    }
};

// A lance reborn at hole 1 is first put on cell 35 and then warps within that same Main_Warp call.
// The table entry for cell 35 is checked, but the lance itself must already be elsewhere.
TEST_F(HeartLanceTest, RebornAtHoleOneWarpsFromCell35OnItsFirstFrame)
{
    ASSERT_NO_FATAL_FAILURE(play());
    CLance* l = lance();
    ASSERT_NE(l, nullptr);
    l->rebornHole = 1;
    // Zero marks that no warp has been made since the state was entered, which makes Main_Warp
    // warp at once whatever the timer says.
    l->warpStarted = 0;
    l->lanceState = 6;
    calls.clear();
    l->Main_Warp();
    EXPECT_FLOAT_EQ(l->warpCells[35].x, -8.15f);
    EXPECT_FLOAT_EQ(l->warpCells[35].z, 33.4f);
    EXPECT_EQ(calls.count(GUN08_SE_WARP), 1) << "the first warp on entry";
    // A lance still on 35 would mean the call placed it at the hole without making its entry warp.
    EXPECT_NE(l->warpCell, 35);
    EXPECT_NE(l->warpOutTrunk, nullptr);
    EXPECT_NE(l->warpInTrunk, nullptr);
}

// The timer runs 719, 720, 0, 1 over the three calls. Both 720 and 0 are warping values, so the
// wrap gives two warps in a row, and the third call at 1 adds none.
TEST_F(HeartLanceTest, TimerWrapsAfter720SoTwoWarpsFollowOneFrameApart)
{
    ASSERT_NO_FATAL_FAILURE(play());
    CLance* l = lance();
    l->lanceState = 6;
    // With the entry warp marked as done, every warp sound counted below comes from the timer.
    l->warpStarted = 1;
    l->warpCell = 20;
    l->lanceTimer = 719;
    calls.clear();
    l->MotionMgr();
    EXPECT_EQ(l->lanceTimer, 720);
    EXPECT_EQ(calls.count(GUN08_SE_WARP), 1);
    l->MotionMgr();
    EXPECT_EQ(l->lanceTimer, 0);
    EXPECT_EQ(calls.count(GUN08_SE_WARP), 2);
    l->MotionMgr();
    EXPECT_EQ(calls.count(GUN08_SE_WARP), 2);
}

TEST_F(HeartLanceTest, WarpsReachOnlyNeighboursAndNeverAHole)
{
    ASSERT_NO_FATAL_FAILURE(play());
    CLance* l = lance();
    l->warpStarted = 1;
    // A fixed seed makes the rand sequence the same on each run, so a failure can be repeated.
    std::srand(4242);
    struct Row {
        int from;
        std::set<int> allowed;
    };
    // Both rows start at an end of a grid row. Cell 7 may reach 6 and 15 but not 8, and 32 may
    // reach 24, 25 and 33 but not 31, so a step by index must not run over into the next or
    // previous row.
    for (const Row& r : {Row{7, {6, 15}}, Row{32, {24, 25, 33}}}) {
        std::set<int> reached;
        // The sets are compared for equality, so the draws must turn up each allowed cell as well
        // as no other. With two or three choices, 300 draws make it practically certain that none
        // is left out.
        for (int i = 0; i < 300; i++) {
            // The warp overwrites the cell, so it is put back for each draw. Timer 0 is a value at
            // which a warp is due.
            l->warpCell = r.from;
            l->lanceTimer = 0;
            l->Main_Warp();
            reached.insert(l->warpCell);
        }
        EXPECT_EQ(reached, r.allowed) << r.from;
    }
    // Here the cell is not put back: each warp starts where the last one ended, which makes a
    // random walk across the grid instead of repeated draws from one cell.
    for (int i = 0; i < 2000; i++) {
        l->lanceTimer = 0;
        l->Main_Warp();
        ASSERT_FALSE(CLance::HoleCell(l->warpCell)) << l->warpCell;
        // The position must move to the new cell in the same call, not a frame later.
        EXPECT_FLOAT_EQ(l->position.x, l->warpCells[l->warpCell].x);
    }
}

TEST_F(HeartLanceTest, DaggerLaunchesOncePerThrowAndFollowsTheHeading)
{
    ASSERT_NO_FATAL_FAILURE(play());
    CLance* l = lance();
    // Lance at the origin and target on +x give a heading of 0, so the flight can be measured on x
    // alone.
    l->position = KfVectorPoint(0, 0, 0);
    l->daggerTarget = KfVectorPoint(10, 0, 0);
    l->lanceState = 7;
    // State 7 with subStep 0 is the throw before its first frame; the next MotionMgr starts the
    // motion and moves subStep to 1.
    l->subStep = 0;
    l->warpStarted = 1;
    calls.clear();
    l->MotionMgr();  // enters the throw: motion 77
    EXPECT_EQ(l->subStep, 1);
    // The launch window 63 < frame < 65 spans two frames.
    l->motionFrame = 62.5f;
    // Steps of one from 62.5 give 63.5 and 64.5, both inside the open window, while whole frames
    // would hit it only at 64. The single launch sound below therefore shows that a dagger already
    // launched is not launched again by the second frame.
    l->MotionMgr();
    l->MotionMgr();
    EXPECT_EQ(l->daggerFlying, 1);
    EXPECT_EQ(calls.count(GUN08_SE_LAUNCH), 1);
    EXPECT_EQ(l->direction, 0);
    // Read after the launch, so that the difference covers exactly one frame of flight.
    const float x0 = l->daggerPosition.x;
    l->MotionMgr();
    EXPECT_NEAR(l->daggerPosition.x - x0, 2.0f, 1e-3f) << "along the heading at 2 a frame";
    // A new heading (as the enemy update re-aims the lance) turns the
    // flying dagger.
    l->UpdateDirection(KfVectorPoint(l->position.x + 1e-3f, 0, l->position.z - 10));
    // The new target lies 10 towards -z with only 0.001 of x, so the whole step of 2 shows as a
    // fall in z. A dagger that kept the heading of its launch would go on along x and leave z
    // alone.
    const float z0 = l->daggerPosition.z;
    l->MotionMgr();
    EXPECT_NEAR(l->daggerPosition.z - z0, -2.0f, 1e-3f);
    // At 2 a frame this is time for about 400 units of flight, enough for a limit on distance or
    // time to show itself.
    for (int i = 0; i < 200; i++)
        l->MotionMgr();
    EXPECT_EQ(l->daggerFlying, 1) << "only DaggerReborn or a hit stops it";
    l->DaggerReborn();
    EXPECT_EQ(l->daggerFlying, 0);
}

TEST_F(HeartLanceTest, CaughtLanceExplodesAtItsCellAndIsRebornAtAHole)
{
    ASSERT_NO_FATAL_FAILURE(play());
    CLance* l = lance();
    l->warpCell = 20;
    l->lanceState = 2;
    l->exploding = 1;
    // The exploding flag takes the lance from state 2 to 4 in this call. The hiding and the
    // explosion trunk are looked for only after the next one.
    l->MotionMgr();
    EXPECT_EQ(l->lanceState, 4);
    l->MotionMgr();
    EXPECT_EQ(l->visible, 0);
    ASSERT_NE(l->explodeTrunk, nullptr);
    int n = 0;
    // The counter caps the wait at 100 frames, so a lance stuck in state 4 fails the checks below
    // instead of hanging the test.
    while (l->lanceState == 4 && n++ < 100)
        l->MotionMgr();
    EXPECT_EQ(l->lanceState, 1);
    EXPECT_EQ(l->visible, 1);
    // The hole is picked by the game, so only its range, 0 to 4, can be checked; it also indexes
    // HolePosition two lines down.
    EXPECT_GE(l->rebornHole, 0);
    EXPECT_LT(l->rebornHole, 5);
    EXPECT_FLOAT_EQ(l->position.x, CGunGame08::HolePosition[l->rebornHole][0]);
}

// ---------------------------------------------------------------------------
// Ground points

class HeartShotTest : public HeartGameTest {
protected:
    // The effects of a shot can already be read when shoot returns, and several tests below do so.
    // The extra frame here sets one pull apart from the next.
    void shootAt(int p, float x, float z)
    {
        aimGround(p, x, z);
        shoot(p);
        frame();
    }
};

// Figure at the origin, shot at (10, 5): the distance is the root of 125, about 11.2, which is
// near enough to kick. A shot is either a kick or a miss, so the miss sound, effect and count must
// all stay at zero.
TEST_F(HeartShotTest, ANearShotKicksShowsTheSignAndMakesNoMiss)
{
    ASSERT_NO_FATAL_FAILURE(play());
    CGunGame08* game = g();
    park(0, 0, 0);
    calls.clear();
    fx.clear();
    aimGround(0, 10, 5);
    shoot(0);
    EXPECT_NEAR(game->kickPoint[0].x, 10.0f, 1e-3f);
    EXPECT_NEAR(game->kickPoint[0].z, 5.0f, 1e-3f);
    EXPECT_NEAR(game->kickPoint[0].y, 0.0f, 1e-3f);
    EXPECT_EQ(game->signSprite[0].signShown, 1);
    EXPECT_EQ(calls.count(GUN08_SE_KICK_P1), 1);
    EXPECT_EQ(calls.count(GUN08_SE_MISS), 0);
    EXPECT_EQ(fx.made.size(), 0u);
    EXPECT_EQ(game->missCount[0], 0);
    EXPECT_EQ(game->kickPending[0], 0) << "the same frame's figure update took it";
    // The kick point is on the +x side and the figure started at x 0, so a negative x shows that
    // it was driven away from the shot.
    EXPECT_LT(game->rulePlayers[0]->position.x, 0.0f);
}

TEST_F(HeartShotTest, FarShotsMakeMissEffectsThatCycleTheirIds)
{
    ASSERT_NO_FATAL_FAILURE(play());
    CGunGame08* game = g();
    // From (-50, -30) to the shots at (20, 20) is about 86 units, far outside the reach of a kick.
    park(0, -50, -30);
    calls.clear();
    fx.clear();
    // Ten effect ids serve player 1 in turn. Shots 1 and 11 share the first id, and shot 10 alone
    // has the last, which is the base plus 9.
    for (int i = 0; i < 11; i++) {
        aimGround(0, 20.0f, 20.0f);
        shoot(0);
        frame();
    }
    EXPECT_EQ(game->missCount[0], 11);
    EXPECT_EQ(calls.count(GUN08_SE_MISS), 11);
    EXPECT_EQ(fx.count(GUN08_FX_MISS_P1), 2) << "the 11th reuses the 1st id";
    // The id is still held by the first shot's effect when the 11th comes round, so that effect
    // has to be killed before the id is used again.
    EXPECT_GE(fx.killCount(GUN08_FX_MISS_P1), 1);
    EXPECT_EQ(fx.count(GUN08_FX_MISS_P1 + 9), 1);
    const ggtest::Fx* last = fx.last(GUN08_FX_MISS_P1);
    EXPECT_EQ(last->a, 13);
    EXPECT_EQ(last->b, 32);
    EXPECT_NEAR(last->pos.x, 20.0f, 1e-3f);
}

TEST_F(HeartShotTest, StageThreeMissesInsideHolesAreSilent)
{
    ASSERT_NO_FATAL_FAILURE(play());
    CGunGame08* game = g();
    // The stages go up one a frame, from 0 to 2 to 4, so reaching the last threshold takes two
    // frames even though the count is met at once.
    game->heartCount = game->stage3Hearts;
    frames(2);
    ASSERT_EQ(game->subPhase, 4);
    park(0, -50, -30);
    calls.clear();
    // Each row holds the two x bounds followed by the two z bounds, so the mean of each pair is
    // the middle of the hole.
    const float* hole = CGunGame08::HoleHitPositionArray[1];
    shootAt(0, (hole[0] + hole[1]) / 2, (hole[2] + hole[3]) / 2);
    EXPECT_EQ(calls.count(GUN08_SE_MISS), 0);
    // Same z, with x a thousandth beyond the upper bound: the sound returns as soon as the point
    // leaves the box.
    shootAt(0, hole[1] + 0.001f, (hole[2] + hole[3]) / 2);
    EXPECT_EQ(calls.count(GUN08_SE_MISS), 1) << "just outside";
}

TEST_F(HeartShotTest, APullWithoutARayOrAboveTheHorizonDoesNothing)
{
    ASSERT_NO_FATAL_FAILURE(play());
    CGunGame08* game = g();
    park(0, 0, 0);
    calls.clear();
    aimOff(0);
    shoot(0);
    // From height 10 at z 50 to height 20 at z 0 the ray climbs away from the ground. Followed
    // backwards it would meet height 0 at z 100, and such a solution behind the gun must not be
    // taken as a ground point.
    aimAt(0, KfVectorPoint(0, 10, 50), KfVectorPoint(0, 20, 0));  // rising
    frame();
    shoot(0);
    EXPECT_EQ(calls.count(GUN08_SE_MISS) + calls.count(GUN08_SE_KICK_P1), 0);
    // The z of 35 is the value kickPoint holds before any shot, so neither pull wrote to it.
    EXPECT_FLOAT_EQ(game->kickPoint[0].z, 35.0f) << "untouched";
}

TEST_F(HeartShotTest, ShotKnocksBackEnemiesNearerThanTen)
{
    ASSERT_NO_FATAL_FAILURE(play());
    // The figure is parked well away from the enemy and the shot, so the shot is not also a kick.
    park(0, -50, 30);
    struct Row {
        float distance;
        bool pushed;
    };
    // The limit itself is excluded: at exactly 10 nothing happens, at 9.9 the enemy is pushed.
    for (const Row r : {Row{10.0f, false}, Row{9.9f, true}}) {
        SCOPED_TRACE(r.distance);
        CEnemy* e = place(0, 20, -20, 2);
        // The other two enemies are moved far off, so the push sound can come from slot 0 alone.
        place(1, -60, -40, 0);
        place(2, 60, -40, 0);
        // Starting from -0.5 lets the -0.3 expected after a push be told from a value that was
        // never written.
        e->speedBoost = -0.5f;
        calls.clear();
        aimGround(0, 20.0f + r.distance, -20);
        shoot(0);
        EXPECT_EQ(e->state == 4, r.pushed);
        EXPECT_EQ(calls.count(GUN08_SE_PUSH), r.pushed ? 1 : 0);
        if (r.pushed) {
            EXPECT_NEAR(e->speedBoost, -0.3f, 1e-4f);
            EXPECT_EQ(e->frozen, 0);
        }
        frame();
    }
}

TEST_F(HeartShotTest, ShotDestroysADaggerNearerThanSeventeen)
{
    ASSERT_NO_FATAL_FAILURE(play());
    CGunGame08* game = g();
    game->heartCount = game->stage3Hearts;
    frames(2);
    park(0, -50, -30);
    for (float d : {17.0f, 16.9f}) {
        SCOPED_TRACE(d);
        CLance* l = game->lances[0].Get();
        // Thrown but not flying: the dagger can be shot all the same, and it hangs at its place so
        // the measured distance holds.
        l->daggerThrown = 1;
        l->daggerFlying = 0;
        // Ground point at horizontal distance h from a dagger at height 4.
        const float h = std::sqrt(d * d - 16.0f);
        // For 17 the horizontal part is about 16.52 and for 16.9 about 16.42. Both are under 17,
        // so a test on the ground distance alone would destroy both daggers; the height of 4 has
        // to count.
        l->daggerPosition = KfVectorPoint(0, 4, 20);
        calls.clear();
        aimGround(0, h, 20);
        shoot(0);
        EXPECT_EQ(calls.count(GUN08_SE_DAGGER_HIT), d < 17.0f ? 1 : 0);
        EXPECT_EQ(l->daggerThrown, d < 17.0f ? 0 : 1);
        frame();
    }
}

// ---------------------------------------------------------------------------
// Hearts

TEST_F(HeartGameTest, FieldHeartsFlyInLandAndArePickedUp)
{
    ASSERT_NO_FATAL_FAILURE(play());
    CGunGame08* game = g();
    // Start over from the set-up's state.
    game->flyInTimer = 0;
    game->heartTaken = 1;
    for (int i = 0; i < GUN08_FIELD_HEART_NUM; i++) {
        CHeart* h = game->fieldHearts[i].Get();
        h->respawnTimer = 120;
    }
    game->HeartFlyIn();  // puts every heart back to its start
    // These are calls 2 to 12 since the restart, and the hearts must not have set off in any of
    // them.
    for (int i = 0; i < 11; i++) {
        game->HeartFlyIn();
        EXPECT_EQ(game->fieldHearts[0]->flying, 0) << i;
    }
    game->HeartFlyIn();  // the 13th frame aims them
    for (auto& h : game->fieldHearts) {
        EXPECT_EQ(h->flying, 1);
        EXPECT_EQ(h->active, 1);
    }
    int n = 0;
    // Heart 3 is the one waited for, and the checks after the loop require all the others to have
    // landed by then too. The cap of 200 calls ends the wait if it never lands.
    while (game->fieldHearts[3]->bouncePhase != 4 && n++ < 200)
        game->HeartFlyIn();
    for (int i = 0; i < GUN08_FIELD_HEART_NUM; i++) {
        const CHeart* h = game->fieldHearts[i].Get();
        EXPECT_EQ(h->bouncePhase, 4) << i;
        EXPECT_NEAR(h->position.x, CGunGame08::HeartPositionArray[i].x, 1e-3f);
        EXPECT_NEAR(h->position.z, CGunGame08::HeartPositionArray[i].z, 1e-3f);
        EXPECT_FLOAT_EQ(h->position.y, 4.0f);
    }
    // Pick-up: both figures on heart 2, figure 1 takes it.
    ASSERT_TRUE(game->rulePlayers[0]);
    const KfVectorNNGL at = CGunGame08::HeartPositionArray[2];
    park(0, at.x + 6.0f, at.z);  // 3-D distance 7.2 from the place at height 4
    // Count, gauge and combo are read beforehand because the pick-up is checked by what it adds,
    // not by absolute values.
    const int count = game->heartCount;
    const float gauge = game->gauge[0];
    const int combo = game->combo[0];
    game->UpdateSuccessGauge();
    EXPECT_EQ(game->fieldHearts[2]->active, 0);
    EXPECT_EQ(game->heartCount, count + 1);
    // A player's hearts fill half the gauge, so one heart is worth 0.5 over the target; with a
    // target of 20 that is 0.025.
    EXPECT_NEAR(game->gauge[0] - gauge, 0.5f / game->targetOne, 1e-5f);
    // The pick-up trunks form a ring of 50, indexed by the heart count before this pick-up was
    // added.
    EXPECT_NE(game->pickupTrunks[count % 50], nullptr);
    EXPECT_EQ(game->combo[0], combo + 1);
}

TEST_F(HeartGameTest, DroppedHeartIsActiveAfterSixteenFramesAndCountsThree)
{
    ASSERT_NO_FATAL_FAILURE(play());
    CGunGame08* game = g();
    // The figure stands on the drop point from the start, so only the heart's own delay can hold
    // back the pick-up.
    park(0, -50, -30);
    game->DropHeart(-50, -30);
    CHeart* h = game->droppedHearts[0].Get();
    calls.clear();
    const int count = game->heartCount;
    for (int i = 0; i < 15; i++) {
        frame();
        // Parked again after each frame, in case the frame moved the figure off the heart.
        park(0, -50, -30);
        ASSERT_EQ(h->active, 0) << i;
    }
    EXPECT_EQ(game->heartCount, count);
    const float gauge = game->gauge[0];
    // This is the 16th frame. Whether it or the explicit check after it takes the heart, the count
    // may rise by 3 only, so a heart paid twice would show as 6.
    frame();
    game->CheckGetGoldenHeart();
    EXPECT_EQ(h->active, 0) << "taken at once";
    EXPECT_EQ(game->heartCount, count + 3);
    EXPECT_EQ(calls.count(GUN08_SE_GOLDEN), 1);
    // Three hearts' worth of gauge: 1.5 over the target, or 0.075 for a target of 20.
    EXPECT_NEAR(game->gauge[0] - gauge, 1.5f / game->targetOne, 1e-5f);
}

TEST_F(HeartGameTest, DroppedHeartSlotsNeverLeaveTheArray)
{
    ASSERT_NO_FATAL_FAILURE(play());
    CGunGame08* game = g();
    for (int i = 0; i < 400; i++) {
        game->DropHeart(0, 0);
        // Checked after every drop, because an index equal to the array size would do its harm
        // only on the following drop.
        ASSERT_GE(game->droppedHeartNext, 0);
        ASSERT_LT(game->droppedHeartNext, GUN08_DROP_HEART_NUM);
    }
}

// ---------------------------------------------------------------------------
// Contacts

TEST_F(HeartGameTest, SlowFigureTouchingAnEnemyKnocksItBack)
{
    ASSERT_NO_FATAL_FAILURE(play());
    CGunGame08* game = g();
    // The last argument is the figure's speed; 0.5 is slow enough for the touch to count as a
    // push.
    park(0, 0, 0, 0.5f);
    game->rulePlayers[0]->state = 1;
    CEnemy* e = place(0, 5, 0, 14);
    // Both values are set to non-zero so that the push can be seen to clear them along with the
    // change of state.
    e->blinkTimer = 20;
    e->undeadLoops = 1;
    place(1, -60, -40, 0);
    place(2, 60, -40, 0);
    calls.clear();
    // Called directly, without a frame, so nobody moves between the placing and the contact test.
    game->UpdateCaught();
    EXPECT_EQ(e->state, 4);
    EXPECT_EQ(e->blinkTimer, 0);
    EXPECT_EQ(e->undeadLoops, 0);
    EXPECT_EQ(calls.count(GUN08_SE_PUSH), 1);
    EXPECT_EQ(game->rulePlayers[0]->stopped, 0);
}

TEST_F(HeartGameTest, LanceCatchesOnlyASlowFigureAndDaggersHurt)
{
    ASSERT_NO_FATAL_FAILURE(play());
    CGunGame08* game = g();
    game->subPhase = 4;
    CRuleplayer* f = game->rulePlayers[0].Get();
    CLance* l = game->lances[0].Get();
    // State 0 keeps the second lance out of the contact test, leaving only the one placed at the
    // origin.
    game->lances[1]->lanceState = 0;
    l->lanceState = 6;
    l->position = KfVectorPoint(0, 0, 0);
    struct Row {
        float speed;
        int state;
    };
    // Speed 1.0 is the first that escapes: at 0.99 the figure is caught and loses its combo, at
    // 1.0 both stay as they were.
    for (const Row r : {Row{0.99f, 5}, Row{1.0f, 1}}) {
        SCOPED_TRACE(r.speed);
        park(0, 5, 0, r.speed);
        f->state = 1;
        game->combo[0] = 4;
        l->daggerThrown = 1;
        l->daggerFlying = 1;
        // The dagger is right above the figure at distance 4, close enough to hurt, which makes it
        // clear that the lance within reach is what rules it out.
        l->daggerPosition = KfVectorPoint(5, 4, 0);
        game->UpdateCaught();
        EXPECT_EQ(f->state, r.state);
        EXPECT_EQ(game->combo[0], r.state == 5 ? 0 : 4);
        EXPECT_EQ(l->daggerFlying, 1) << "the dagger test is skipped for a lance within reach";
    }
    // Now the lance is 30 away and the dagger sqrt(16 + 25), about 6.4, from the figure, so the
    // dagger test runs and hits inside its limit of 7.
    park(0, 30, 0, 0.5f);
    f->state = 1;
    l->daggerPosition = KfVectorPoint(30, 4, 5);
    game->lanceChaseTimers[0] = 50;
    game->UpdateCaught();
    EXPECT_EQ(f->state, 10);
    EXPECT_EQ(l->daggerFlying, 0);
    EXPECT_EQ(game->lanceChaseTimers[0], 0);
    // The figure is still in state 10 from the first hit; the relaunched dagger must stop on it
    // just the same.
    l->daggerFlying = 1;
    l->daggerPosition = KfVectorPoint(30, 4, 5.0f);
    game->UpdateCaught();
    EXPECT_EQ(l->daggerFlying, 0) << "a hurt figure stops every dagger within 7";
}

// ---------------------------------------------------------------------------
// Whole plays

TEST_F(HeartGameTest, ALonePlayerWithTwentyHeartsWinsAndStagesChangeAtSevenAndFifteen)
{
    ASSERT_NO_FATAL_FAILURE(play());
    CGunGame08* game = g();
    // The count stays at -1 until a stage has been seen, so a stage that never comes fails the
    // lower bounds below.
    int stage2At = -1, stage3At = -1;
    for (int n = 0; n < 3000 && game->phase == MG_LOOP; n++) {
        for (int i = 0; i < GUN08_FIELD_HEART_NUM && game->heartCount < 20; i++) {
            CHeart* h = game->fieldHearts[i].Get();
            // A heart still on its way in has no final place, so only landed ones, in bounce phase
            // 4, are walked to.
            if (h->active && h->bouncePhase == 4) {
                park(0, h->position.x, h->position.z);
                break;
            }
        }
        // Dropping the heart at a count of 4 makes the jump of three land on 7, the threshold of
        // stage 2. The two flags keep a second heart from being dropped while this one is under
        // way.
        if (game->heartCount == 4 && game->droppedHearts[0]->active == 0 && game->droppedHearts[0]->dropping == 0) {
            game->DropHeart(-30, 0);  // a dropped heart counts three
        }
        // Comes after the field hearts so that this place wins: the later park overrides the
        // earlier one.
        if (game->droppedHearts[0]->active)
            park(0, -30, 0);
        frame();
        if (stage2At < 0 && game->subPhase >= 2)
            stage2At = game->heartCount;
        if (stage3At < 0 && game->subPhase >= 4)
            stage3At = game->heartCount;
    }
    EXPECT_GE(stage2At, 7);
    // The count is sampled once a frame, after the hearts of that frame were added, so a dropped
    // heart may carry it past the threshold.
    EXPECT_LE(stage2At, 7 + 3);
    EXPECT_GE(stage3At, 15);
    for (int n = 0; n < 300 && game->phase == MG_LOOP; n++)
        frame();
    EXPECT_EQ(game->phase, MG_SUCCESS);
    EXPECT_EQ(game->succeeded, 1);
}

TEST_F(HeartGameTest, APlayerWithoutHeartsFails)
{
    ASSERT_NO_FATAL_FAILURE(play());
    CGunGame08* game = g();
    for (int n = 0; n < 2200 && game->phase == MG_LOOP; n++) {
        // Repeated every frame so that the figure cannot drift to a heart. If the play has not
        // ended after 2200 frames, the loop gives up and the phase check fails.
        park(0, 0, 40);
        frame();
    }
    EXPECT_EQ(game->phase, MG_FAILED);
    EXPECT_EQ(game->failedShown, 1);
}

}  // namespace
