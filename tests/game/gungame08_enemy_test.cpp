// The heart hunt's enemies and figures frame by frame: knock-back, walls,
// the explosion and rebirth cycle, hunting and catching, the enemy update's
// decisions, kicks, slides, falls and the end scenes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "game/players/camera/camera_ctrl.h"
#include "tests/game/gungame08_fixture.h"

namespace {

using g08test::Dist;
using g08test::HeartGameTest;

// The boost falls by 0.005 a frame while the speed, 0.5 plus boost, is above zero. State 4 ends on
// the frame the speed turns negative, and that speed is then set to 0.
TEST_F(HeartGameTest, KnockBackDecaysAndReturnsToWalkingWhenTheSpeedTurnsNegative)
{
    ASSERT_NO_FATAL_FAILURE(play());
    CEnemy* e = place(0, 0, 0, 4);
    e->frozen = 0;
    e->direction = 0;
    e->speedBoost = -0.47f;
    float boost = e->speedBoost;
    int expectedFrame = -1;
    for (int f = 0; f < 20 && expectedFrame < 0; f++) {
        // Replays the enemy's arithmetic in float. The speed starts at 0.03 and six steps bring it
        // to about zero, so rounding decides whether frame 6 or 7 is the first negative one; a
        // fixed number here would be fragile.
        const float v = 0.5f + boost;
        if (v > 0.0f)
            boost -= 0.005f;
        if (v < 0.0f)
            expectedFrame = f;
    }
    // Also catches the case where the loop found no negative speed and left -1.
    ASSERT_GT(expectedFrame, 0);
    for (int f = 0; f < expectedFrame; f++) {
        e->MotionMgr();
        ASSERT_EQ(e->state, 4) << f;
        EXPECT_GE(e->moveSpeed, 0.0f);
    }
    e->MotionMgr();
    EXPECT_EQ(e->state, 2);
    EXPECT_EQ(e->moveSpeed, 0.0f);

    // The border case: 0.5 - 0.5 is exactly 0 in float, which is neither above nor below zero. The
    // boost no longer decays and the state does not change, so the enemy stays in state 4.
    CEnemy* still = place(1, 0, 0, 4);
    still->frozen = 0;
    still->speedBoost = -0.5f;  // speed + boost exactly 0
    still->MotionMgr();
    EXPECT_EQ(still->state, 4);
    EXPECT_EQ(still->moveSpeed, 0.0f);
    EXPECT_FLOAT_EQ(still->speedBoost, -0.5f);
}

// Items of other kinds read as missing motions: a camera motion, an effect
// and a model leave the enemy without a motion instead of being played as one.
TEST_F(HeartGameTest, AnItemOfAnotherKindGivesNoMotion)
{
    ASSERT_NO_FATAL_FAILURE(play());
    CEnemy* e = place(0, 0, 0, 4);
    ASSERT_NE(e, nullptr);
    e->frozen = 0;
    for (int item : {38, 0, g08test::kFirstModelEntry}) {
        SCOPED_TRACE(item);
        // A real motion is given first in each round, so the null pointer afterwards is the result
        // of the wrong item and not left over from the round before.
        e->GiveMotion(94);
        ASSERT_NE(e->motion, nullptr);
        e->GiveMotion(item);
        EXPECT_EQ(e->motion, nullptr);
        EXPECT_EQ(e->motionFrame, 0.0f);
        e->MotionMgr();  // a frame without a motion
    }
}

// The walk carries node 1 along the enemy's facing: the root follows the
// motion frame by frame, and at each loop the body is put back on its root,
// so the enemy walks 11.6 units (12 over 30 frames, less the last frame)
// per loop in the direction it faces.
TEST_F(HeartGameTest, TheWalkMovesTheRootAndTheBodyCatchesUpAtEachLoop)
{
    // Replaces item 94 with a motion that carries node 1 from 0 to 12 along x in 30 frames. The
    // bank has to be written before play(), which enters the game that reads it.
    bankbuild::BankBuilder bank = g08test::heartBank();
    bank.raw(94, motiontest::motionChunk({{NNE_SMOTTYPE_TRANSLATION_X, 1, {{0.0f, 0.0f}, {30.0f, 12.0f}}}}, 0.0f, 30.0f));
    writeBuilt(GUN08_BANK, bank);
    ASSERT_NO_FATAL_FAILURE(play());
    struct Case {
        int turn;
        float dx, dz;  // the walk's direction
    };
    // With no turn the walk's x axis stays +x; a quarter turn (0x4000) about y takes it to -z.
    const Case cases[] = {{0, 1, 0}, {0x4000, 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turn);
        CEnemy* e = place(0, 5, -3, 2);
        ASSERT_NE(e, nullptr);
        e->frozen = 0;
        e->rotation.Set(0, c.turn, 0);
        e->loopMotion = 1;
        e->snapToRoot = 1;
        e->GiveMotion(94);
        float walked = 0.0f;
        for (int f = 1; f <= 70; f++) {
            e->MotionMgr();
            ASSERT_EQ(e->state, 2);
            const float frame = float(f % 30);  // frames 30 and 60 start a loop
            if (f % 30 == 0)
                walked += 12.0f * 29.0f / 30.0f;
            EXPECT_NEAR(e->position.x, 5.0f + c.dx * walked, 1e-3f) << f;
            EXPECT_NEAR(e->position.z, -3.0f + c.dz * walked, 1e-3f) << f;
            // Example for the first case at f = 45: one loop has passed, so the body stands at 5 +
            // 11.6 = 16.6, and motion frame 15 puts the root 6 units ahead, at 22.6.
            const float ahead = 12.0f * frame / 30.0f;
            EXPECT_NEAR(e->rootPosition.x, e->position.x + c.dx * ahead, 1e-3f) << f;
            EXPECT_NEAR(e->rootPosition.z, e->position.z + c.dz * ahead, 1e-3f) << f;
        }
    }
}

TEST_F(HeartGameTest, EnemyWallsReflectOnlyBeyondTheEdge)
{
    ASSERT_NO_FATAL_FAILURE(play());
    struct Row {
        float x;
        bool reflected;
    };
    // The two positions bracket the edge of the field: 65.2 still counts as inside and 65.3 as
    // beyond it.
    for (const Row r : {Row{65.2f, false}, Row{65.3f, true}}) {
        SCOPED_TRACE(r.x);
        CEnemy* e = place(0, r.x, 0, 4);
        e->frozen = 0;
        e->speedBoost = 0.5f;
        e->direction = 0x1000;
        e->Move();
        // 0x8000 minus the direction mirrors x and keeps z: 0x1000 becomes 0x7000. The facing is
        // the new direction plus 0xC000, that is 0x13000, and it is compared without being wrapped
        // to one turn.
        EXPECT_EQ(e->direction, r.reflected ? 0x8000 - 0x1000 : 0x1000);
        if (r.reflected) {
            EXPECT_EQ(e->rotation.y, 0x14000 - 0x1000);
        }
    }
}

// Follows one enemy through the whole cycle by calling MotionMgr alone: state 8 to 11 (explosion),
// 13 (reborn), 14 (blinking) and back to 2. Presence stays 3 throughout, which is why the rebirth
// is expected below ground.
TEST_F(HeartGameTest, KnockedOverEnemyExplodesIsRebornAtTheBorderBlinksAndWalks)
{
    ASSERT_NO_FATAL_FAILURE(play());
    CGunGame08* game = g();
    CEnemy* e = place(0, 0, 0, 8);
    e->exploding = 1;
    e->presence = 3;
    calls.clear();
    e->MotionMgr();
    EXPECT_EQ(e->state, 11);
    e->MotionMgr();
    EXPECT_EQ(e->visible, 0);
    EXPECT_EQ(calls.count(GUN08_SE_EXPLODE), 1);
    ASSERT_NE(e->explodeTrunk, nullptr);
    int n = 0;
    // State 11 lasts until the explosion's trunk has ended, which the bank sets to 5 frames. The
    // counter bounds the wait, so a state that never changes fails the next check and does not
    // hang the test.
    while (e->state == 11 && n++ < 100)
        e->MotionMgr();
    ASSERT_EQ(e->state, 13) << "reborn once the explosion ended";
    EXPECT_EQ(calls.count(GUN08_SE_EXPLODE), 1);
    EXPECT_GE(e->rebornRow, 6);
    EXPECT_LE(e->rebornRow, 31);
    EXPECT_FLOAT_EQ(e->position.x, CGunGame08::EnemyRebornArray[e->rebornRow][0]);
    EXPECT_FLOAT_EQ(e->position.y, -50.0f) << "under the ground with presence 3";
    EXPECT_EQ(e->visible, 1);
    n = 0;
    while (e->state == 13 && n++ < 100)
        e->MotionMgr();
    EXPECT_EQ(e->state, 14);
    int blinked = 0;
    n = 0;
    while (e->state == 14 && n++ < 200) {
        e->MotionMgr();
        // The timer is back at 0 once state 14 is over, so its peak has to be recorded on the way.
        // Motion 95 is 40 frames long, so two loops must bring it to at least 78.
        blinked = std::max(blinked, e->blinkTimer);
    }
    EXPECT_EQ(e->state, 2);
    EXPECT_GE(blinked, int(2 * g08test::EndOf(95)) - 2) << "two motion loops";
    EXPECT_EQ(e->blinkTimer, 0);
    (void)game;
}

TEST_F(HeartGameTest, RebirthUsesOnlyTheBorderRows)
{
    ASSERT_NO_FATAL_FAILURE(play());
    CEnemy* e = g()->enemies[0].Get();
    std::srand(77);
    bool seen[32] = {};
    // There are 26 allowed rows, 6 to 31. With 400 draws from a fixed seed both end rows turn up,
    // which shows that the range is not narrower than intended; the checks inside the loop show
    // that it is not wider.
    for (int i = 0; i < 400; i++) {
        e->Reborn();
        ASSERT_GE(e->rebornRow, 6);
        ASSERT_LE(e->rebornRow, 31);
        seen[e->rebornRow] = true;
        EXPECT_FLOAT_EQ(e->position.y, 0.0f) << "above ground while present";
    }
    EXPECT_TRUE(seen[6] && seen[31]);
}

TEST_F(HeartGameTest, CatchSoundsOnlyWhilePresentAndHuntSoundOncePerHunt)
{
    ASSERT_NO_FATAL_FAILURE(play());
    for (int presence : {1, 3}) {
        CEnemy* e = place(0, 0, 0, 6);
        e->presence = static_cast<int8_t>(presence);
        // Both rounds use the same enemy, so the flag from the first catch has to be cleared
        // before the second can start one. The state moves to 7 either way; presence 3 only
        // silences the sound.
        e->caughtStarted = 0;
        calls.clear();
        e->MotionMgr();
        EXPECT_EQ(e->state, 7);
        EXPECT_EQ(calls.count(GUN08_SE_CATCH), presence == 3 ? 0 : 1) << presence;
    }
    CEnemy* h = place(1, 0, 0, 3);
    h->huntStarted = 0;
    calls.clear();
    // Five frames in the hunting state with huntStarted cleared once beforehand: the sound belongs
    // to the start of the hunt, not to each frame of it.
    for (int i = 0; i < 5; i++)
        h->MotionMgr();
    EXPECT_EQ(calls.count(GUN08_SE_HUNT), 1);
}

// ---------------------------------------------------------------------------
// The enemy update

struct ChaseRow {
    const char* name;
    float distance;
    float speed;
    float hunt;
    int state;  // after the frame (the state step runs in the same frame)
    bool dropped;
};

// Puts a figure at a given distance from an enemy at the origin and runs one update. The limits
// are strict: 35.0 and 7.5 do nothing, while 34.9 starts a hunt and 7.4 a catch. Within catching
// distance the figure's speed decides: up to 1.0 it is caught, above that it knocks the enemy over
// and a heart drops.
TEST_F(HeartGameTest, EnemyUpdateOnDistancesAndSpeeds)
{
    ASSERT_NO_FATAL_FAILURE(play());
    CGunGame08* game = g();
    const ChaseRow rows[] = {
        {"exactly the hunting radius", 35.0f, 0.5f, 35.0f, 2, false},
        {"inside the hunting radius", 34.9f, 0.5f, 35.0f, 3, false},
        {"exactly the catch distance", 7.5f, 0.5f, 0.0f, 2, false},
        {"caught at speed 1.0", 7.4f, 1.0f, 0.0f, 7, false},
        {"knocked over by a fast figure", 7.4f, 1.01f, 0.0f, 11, true},
        {"exactly the catch distance, fast", 7.5f, 2.0f, 0.0f, 2, false},
    };
    for (const ChaseRow& r : rows) {
        SCOPED_TRACE(r.name);
        // The other two enemies stand far away in state 0, so that they neither touch enemy 0 nor
        // come near the figure.
        place(1, -60, -40, 0);
        place(2, 60, -40, 0);
        CEnemy* e = place(0, 0, 0, 2);
        e->huntRadius = r.hunt;
        // Enemy 0 is reused for each row, so what an earlier explosion or hunt left behind must be
        // cleared.
        e->exploding = 0;
        e->huntStarted = 0;
        e->motionFrame = 0;
        park(0, r.distance, 0, r.speed);
        // park() leaves the boost at -0.5, which would mean speed 0. Setting it to the speed less
        // 0.5 keeps both fields in agreement, for example 1.01 with a boost of 0.51.
        g()->rulePlayers[0]->speedBoost = r.speed - 0.5f;
        const int next = game->droppedHeartNext;
        game->UpdateEnemy();
        EXPECT_EQ(e->state, r.state);
        // droppedHeartNext is the index of the heart to be used next, so the value saved before
        // the update names the heart that was dropped.
        EXPECT_EQ(game->droppedHeartNext, r.dropped ? next + 1 : next);
        if (r.dropped) {
            const CHeart* h = game->droppedHearts[next].Get();
            EXPECT_EQ(h->dropping, 1);
            EXPECT_FLOAT_EQ(h->position.y, 4.0f);
        }
    }
}

// Two roots 5.9 apart are in contact, and exactly 6 apart are not. Both enemies are knocked over,
// although one is in state 2 and the other in state 3.
TEST_F(HeartGameTest, ContactKnocksBothOverAndStageOneComparesOnlyItsSlots)
{
    ASSERT_NO_FATAL_FAILURE(play());
    CGunGame08* game = g();
    park(0, 0, 40);
    CEnemy* a = place(0, 0, 0, 2);
    CEnemy* b = place(1, 5.9f, 0, 3);
    place(2, 40, 0, 2);
    game->UpdateEnemy();
    EXPECT_EQ(a->state, 11) << "8, then the bump step";
    EXPECT_EQ(b->state, 11);

    CEnemy* c = place(2, -40, 0, 2);
    // This root lies 1 unit from enemy 2, well within contact, so the enemy keeps state 2 only
    // because slot 3 is left out of the comparison.
    game->enemyRoots[3] = KfVectorPoint(-40, 0, 1);  // not an enemy of stage 1
    game->UpdateEnemy();
    EXPECT_EQ(c->state, 2);
    EXPECT_EQ(game->CheckCollision(game->enemyRoots, 2), 0);
    game->enemyRoots[1] = KfVectorPoint(-40, 0, 6.0f);
    EXPECT_EQ(game->CheckCollision(game->enemyRoots, 2), 0) << "exactly 6 apart";
}

TEST_F(HeartGameTest, TwoPlayersChaseByTheHuntingRule)
{
    ASSERT_NO_FATAL_FAILURE(play(true, true));
    CGunGame08* game = g();
    struct Row {
        const char* name;
        float ax, bx;
        int chosen;
    };
    // The radius is 20. A figure inside it wins over one outside, and of two inside the nearer
    // wins. A tie goes to the first figure, and so does the last row, although the second figure
    // is nearer there (25 against 30).
    const Row rows[] = {
        {"only B inside", 30.0f, -10.0f, 1},
        {"both inside, B nearer", 8.0f, -5.0f, 1},
        {"both inside, a tie", 8.0f, -8.0f, 0},
        {"neither inside", 30.0f, -25.0f, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        place(0, -60, -40, 0);
        place(1, 60, -40, 0);
        CEnemy* e = place(2, 0, 0, 0);
        e->huntRadius = 20.0f;
        park(0, r.ax, 0, 0.5f);
        park(1, r.bx, 0, 0.5f);
        game->UpdateEnemy();
        // chaseTarget belongs to the game and not to an enemy, so it holds a single choice; the x
        // coordinate is enough to tell the two figures apart.
        EXPECT_FLOAT_EQ(game->chaseTarget.x, r.chosen == 0 ? r.ax : r.bx);
    }
}

// ---------------------------------------------------------------------------
// Figures

TEST_F(HeartGameTest, KickTurnsBoostsSpinsAndRestartsTheMarker)
{
    ASSERT_NO_FATAL_FAILURE(play());
    CGunGame08* game = g();
    CRuleplayer* f = game->rulePlayers[0].Get();
    park(0, 0, 0);
    f->state = 1;
    f->spinRate = 0x100;
    f->speedBoost = 0.0f;
    game->kickPoint[0] = KfVectorPoint(5, 0, 0);
    game->kickPending[0] = 1;
    game->UpdatePlayer();
    EXPECT_EQ(game->kickPending[0], 0);
    // The direction points at the kicked point on +x, hence 0, and the figure slides the opposite
    // way. The heading is the direction plus a quarter turn.
    EXPECT_EQ(f->direction, 0);
    EXPECT_EQ(f->heading.y, 0x4000);
    EXPECT_FLOAT_EQ(f->moveSpeed, 1.5f) << "0.5 + the kick's 1.0";
    // The speed is computed before the boost decays, so it shows the full 1.0 while the stored
    // boost has already lost 0.01. The spin likewise gains 0x400 and then loses 16.
    EXPECT_FLOAT_EQ(f->speedBoost, 1.0f - 0.01f);
    EXPECT_EQ(f->spinRate, 0x500 - 16);
    EXPECT_LT(f->position.x, 0.0f) << "slides away from the point";
    EXPECT_NE(game->markerEffect[0].trunk, nullptr);
    AckTrunk* first = game->markerEffect[0].trunk;
    game->kickPending[0] = 1;
    game->UpdatePlayer();
    EXPECT_NE(game->markerEffect[0].trunk, nullptr);
    (void)first;
}

TEST_F(HeartGameTest, BoostAndSpinAreCappedAndTheFigureComesToRest)
{
    ASSERT_NO_FATAL_FAILURE(play());
    CRuleplayer* f = g()->rulePlayers[0].Get();
    park(0, 0, 0);
    f->stopped = 0;
    f->speedBoost = 4.0f;
    f->spinRate = 0x2000;
    f->Move();
    // 0.5 + 4.0 would be 4.5 but is held at 3.0. The spin is cut to 0x1300 before the frame's loss
    // of 16.
    EXPECT_FLOAT_EQ(f->moveSpeed, 3.0f);
    EXPECT_EQ(f->spinRate, 0x1300 - 16);
    // Leaves a speed of 0.05, which at 0.01 a frame is used up after about five moves; twenty are
    // ample before the resting place is recorded.
    f->speedBoost = -0.45f;
    for (int i = 0; i < 20; i++)
        f->Move();
    const KfVectorNNGL rest = f->position;
    f->Move();
    EXPECT_FLOAT_EQ(f->position.x, rest.x);
    EXPECT_FLOAT_EQ(f->position.z, rest.z);
    EXPECT_LE(f->moveSpeed, 0.0f + 1e-6f);
}

TEST_F(HeartGameTest, FigureWallBouncePlaysItsSound)
{
    ASSERT_NO_FATAL_FAILURE(play());
    CRuleplayer* f = g()->rulePlayers[0].Get();
    park(0, 65.3f, 0);
    // park() marks the figure as stopped, so the flag has to be cleared for Move to be tested on a
    // moving figure.
    f->stopped = 0;
    f->direction = 0x1000;
    calls.clear();
    f->Move();
    EXPECT_EQ(calls.count(GUN08_SE_WALL), 1);
    EXPECT_EQ(f->direction, 0x7000);
    // The same mirroring as for enemies gives 0x7000, but a figure's heading is the direction plus
    // 0x4000, that is 0xB000.
    EXPECT_EQ(f->heading.y, 0xC000 - 0x1000);
    park(0, 65.2f, 0);
    f->stopped = 0;
    calls.clear();
    f->Move();
    EXPECT_EQ(calls.count(GUN08_SE_WALL), 0);
}

TEST_F(HeartGameTest, KickDuringABusyStateWaitsForStateOneOrTwelve)
{
    ASSERT_NO_FATAL_FAILURE(play());
    CGunGame08* game = g();
    CRuleplayer* f = game->rulePlayers[0].Get();
    for (int busy : {5, 8, 9, 10, 13}) {
        SCOPED_TRACE(busy);
        park(0, 0, 20);
        f->state = busy;
        // State 13 is the fall, which ends in state 12, where kicks are accepted. Starting 5 units
        // up keeps the figure falling through this update, so the kick is still waiting when it is
        // checked.
        f->position.y = busy == 13 ? 5.0f : 0.0f;
        game->kickPoint[0] = KfVectorPoint(3, 0, 20);
        game->kickPending[0] = 1;
        game->UpdatePlayer();
        EXPECT_EQ(game->kickPending[0], 1);
        f->state = 12;
        game->UpdatePlayer();
        EXPECT_EQ(game->kickPending[0], 0);
    }
}

TEST_F(HeartGameTest, FiguresNearerThanTenSlideApart)
{
    ASSERT_NO_FATAL_FAILURE(play(true, true));
    CGunGame08* game = g();
    for (float gap : {9.99f, 10.0f}) {
        SCOPED_TRACE(gap);
        park(0, 0, 0);
        park(1, gap, 0);
        // 0x4000 is neither of the directions a collision sets, so an unchanged value proves that
        // nothing happened at a gap of exactly 10.
        game->rulePlayers[0]->direction = 0x4000;
        game->rulePlayers[1]->direction = 0x4000;
        game->UpdatePlayer();
        if (gap < 10.0f) {
            EXPECT_EQ(game->rulePlayers[0]->direction, 0) << "figure 1 faces figure 2";
            EXPECT_EQ(game->rulePlayers[1]->direction, 0x8000);
            EXPECT_EQ(game->rulePlayers[0]->stopped, 0);
        } else {
            EXPECT_EQ(game->rulePlayers[0]->direction, 0x4000);
            EXPECT_EQ(game->rulePlayers[0]->stopped, 1);
        }
    }
}

TEST_F(HeartGameTest, FallLastsOneFramePerUnitWhateverTheScale)
{
    ASSERT_NO_FATAL_FAILURE(play());
    CRuleplayer* f = g()->rulePlayers[0].Get();
    f->state = 13;
    f->position.y = 60.0f;
    // If the fall followed the scale, a factor of 2 would change the count. It stays at 61: 60
    // units at one a frame, and the frame that ends the fall. The boost of -0.5 then leaves the
    // figure at rest.
    setScale(2.0f);
    int n = 0;
    while (f->state == 13 && n < 200) {
        f->MotionMgr();
        n++;
    }
    EXPECT_EQ(n, 61);
    EXPECT_EQ(f->state, 12);
    EXPECT_FLOAT_EQ(f->position.y, 0.0f);
    EXPECT_FLOAT_EQ(f->speedBoost, -0.5f);
}

TEST_F(HeartGameTest, HurtShowsItsEffectThenDropsFromThirty)
{
    ASSERT_NO_FATAL_FAILURE(play());
    CRuleplayer* f = g()->rulePlayers[0].Get();
    f->state = 10;
    f->hurtStarted = 0;
    calls.clear();
    int n = 0;
    while (f->state == 10 && n < 200) {
        f->MotionMgr();
        if (n == 0) {
            EXPECT_NE(f->hurtTrunk, nullptr);
        }
        n++;
    }
    // The effect's trunk ends after 5 frames in this bank, so the roughly 60 frames of state 10
    // are not set by the effect's length.
    EXPECT_GE(n, 60);
    EXPECT_LE(n, 62);
    EXPECT_EQ(calls.count(GUN08_SE_HURT_P1), 1);
    EXPECT_EQ(f->state, 13);
    // The next state is the fall, so the figure is set down in the air at x = -10, with the
    // effect's pointer already cleared.
    EXPECT_FLOAT_EQ(f->position.y, 30.0f);
    EXPECT_FLOAT_EQ(f->position.x, -10.0f);
    EXPECT_EQ(f->hurtTrunk, nullptr);
}

TEST_F(HeartGameTest, UndeadBlinksThroughThreeLoops)
{
    ASSERT_NO_FATAL_FAILURE(play());
    CRuleplayer* f = g()->rulePlayers[0].Get();
    f->state = 12;
    f->undeadLoops = 0;
    // Starts motion 75 afresh, so that the three loops are counted whole. motionEnded is added up
    // frame by frame, which counts the loop ends; the third one returns the figure to state 1.
    f->GiveMotion(75);
    int ends = 0, n = 0;
    while (f->state == 12 && n++ < 500) {
        f->MotionMgr();
        ends += f->motionEnded;
    }
    EXPECT_EQ(f->state, 1);
    EXPECT_EQ(ends, 3);
}

// ---------------------------------------------------------------------------
// End scenes

TEST_F(HeartGameTest, SuccessScenePosesAndExplodesTheShowEnemiesInTurn)
{
    ASSERT_NO_FATAL_FAILURE(play(true, true));
    CGunGame08* game = g();
    game->SuccessInit();
    EXPECT_EQ(game->camera->mode, 4);
    for (int p = 0; p < 2; p++) {
        const CRuleplayer* f = game->rulePlayers[p].Get();
        EXPECT_EQ(f->state, 14);
        EXPECT_FLOAT_EQ(f->position.z, 7.0f);
    }
    int startedAt[GUN08_ENEMY_NUM];
    for (int i = 0; i < GUN08_ENEMY_NUM; i++) {
        startedAt[i] = -1;
        EXPECT_EQ(game->showEnemies[i]->state, 15);
        EXPECT_EQ(game->showEnemies[i]->winDelay, 10 * i);
    }
    // The frames have to reach past the last enemy's start, or its entry would stay at -1 and fail
    // below.
    for (int frame = 0; frame < 80; frame++) {
        game->EndScene();
        for (int i = 0; i < GUN08_ENEMY_NUM; i++)
            if (startedAt[i] < 0 && game->showEnemies[i]->explodeStarted)
                startedAt[i] = game->showEnemies[i]->winTimer;
    }
    for (int i = 0; i < GUN08_ENEMY_NUM; i++)
        EXPECT_EQ(startedAt[i], 10 * i + 1) << i;
    EXPECT_EQ(game->showEnemies[0]->winDone, 1);
}

TEST_F(HeartGameTest, FailedScenePosesFiguresAndShowEnemies)
{
    ASSERT_NO_FATAL_FAILURE(play());
    CGunGame08* game = g();
    game->FailedInit();
    EXPECT_EQ(game->failedShown, 1);
    EXPECT_EQ(game->rulePlayers[0]->state, 15);
    EXPECT_FLOAT_EQ(game->rulePlayers[0]->position.z, 15.0f);
    for (int i = 0; i < GUN08_ENEMY_NUM; i++) {
        // State 16 is the enemies' pose for a lost game, as 15 is for a won one; here they stand
        // behind the figure, at z = -30 against 15, and their motion runs at 0.3 of the rate.
        EXPECT_EQ(game->showEnemies[i]->state, 16);
        EXPECT_FLOAT_EQ(game->showEnemies[i]->animRate, 0.3f);
        EXPECT_FLOAT_EQ(game->showEnemies[i]->position.z, -30.0f);
    }
    game->EndScene();
    EXPECT_EQ(game->rulePlayers[0]->loopMotion, 0);
}

}  // namespace
