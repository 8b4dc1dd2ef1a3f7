// The heart hunt's frame, set-up, play stages, enemies and figures, played
// through the game manager over banks 76 and 313 as the tests write them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "game/app/pause_mgr.h"
#include "game/players/camera/camera_ctrl.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_env.h"
#include "graphics/hy_model.h"
#include "graphics/kf_varn/kf_math.h"
#include "tests/game/gungame08_fixture.h"

namespace {

using g08test::Dist;
using g08test::HeartGameTest;

// ---------------------------------------------------------------------------
// Set-up by level and player mode

struct SetupRow {
    // One row is a level and a choice of players, followed by the values Init must give for them.
    int level;
    bool p0, p1;
    // The first two are the heart targets, targetOne and targetTwo; the other two are the heart
    // counts that open stages 2 and 3.
    int one, two, stage2, stage3;
    float hunt, catchDist;
};

// Every row of the table below runs as a test of its own with a fresh fixture, so no row sees what
// another left behind.
class HeartSetupTest : public HeartGameTest, public ::testing::WithParamInterface<SetupRow> {};

TEST_P(HeartSetupTest, InitGivesTheLevelsValuesAndMakesTheObjects)
{
    const SetupRow r = GetParam();
    // Set before entering, because Init picks its values by the level.
    gameLevel = r.level;
    ASSERT_TRUE(enterTo(GUN08_GAME_NO, MG_RULE, r.p0, r.p1));
    CGunGame08* game = g();
    // 0 is player 1 alone, 1 is player 2 alone and 2 is both. The lance count and the gauge's
    // steps depend on this.
    const int mode = r.p0 && r.p1 ? 2 : r.p1 ? 1 : 0;
    EXPECT_EQ(game->playerSet, mode);
    EXPECT_EQ(game->targetOne, r.one);
    EXPECT_EQ(game->targetTwo, r.two);
    EXPECT_EQ(game->stage2Hearts, r.stage2);
    EXPECT_EQ(game->stage3Hearts, r.stage3);
    EXPECT_FLOAT_EQ(game->enemyHuntRadius, r.hunt);
    EXPECT_FLOAT_EQ(game->catchDistance, r.catchDist);
    EXPECT_FLOAT_EQ(game->enemyAnimRate, 1.0f);
    EXPECT_EQ(game->lanceCount, mode == 2 ? 3 : 2);
    EXPECT_EQ(game->gaugeSteps, mode == 2 ? r.two : r.one) << "the hearts make the gauge's steps";
    EXPECT_EQ(game->targetValue[0], 0) << "no heart counted before play";
    EXPECT_EQ(bool(game->rulePlayers[0]), r.p0);
    EXPECT_EQ(bool(game->rulePlayers[1]), r.p1);
    EXPECT_EQ(game->arrowSprite[0].scene != nullptr, r.p0) << "player 1's sprites only when player 1 plays";
    EXPECT_EQ(game->signSprite[1].scene != nullptr, r.p1);
    for (int i = 0; i < GUN08_ENEMY_NUM; i++) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(game->showEnemies[i]);
        if (i >= 3) {
            EXPECT_FALSE(game->enemies[i]) << "stage 2 makes slots 3 to 5";
            continue;
        }
        const CEnemy* e = game->enemies[i].Get();
        ASSERT_NE(e, nullptr);
        EXPECT_FLOAT_EQ(e->position.x, CGunGame08::EnemyStartArray[i][0]);
        EXPECT_FLOAT_EQ(e->position.z, CGunGame08::EnemyStartArray[i][2]);
        EXPECT_FLOAT_EQ(e->huntRadius, r.hunt);
        // Facing the origin: the heading's cos and sin point there.
        const float len = std::hypot(e->position.x, e->position.z);
        // Headings grow from +x towards -z, hence the minus before the sine: at 0x4000 the sine is
        // 1 and the enemy faces -z. Dividing the negated position by its length gives the unit
        // vector to the origin that both parts must match.
        EXPECT_NEAR(KfCos(e->direction), -e->position.x / len, 2e-3f);
        EXPECT_NEAR(-KfSin(e->direction), -e->position.z / len, 2e-3f);
        // Angles count 0x10000 to a full circle, so the model is drawn a quarter turn on from the
        // heading it moves along.
        EXPECT_EQ(e->rotation.y, e->direction + 0x4000);
    }
    // Slots from lanceCount upwards must stay empty: with one player that is every slot from 2 on.
    for (int i = 0; i < GUN08_LANCE_NUM; i++)
        EXPECT_EQ(bool(game->lances[i]), i < game->lanceCount) << i;
}

INSTANTIATE_TEST_SUITE_P(Levels, HeartSetupTest,
                         ::testing::Values(SetupRow{0, true, false, 20, 18, 7, 15, 0, 7.5f},
                                           SetupRow{5, true, false, 30, 24, 10, 20, 0, 7.5f},
                                           SetupRow{6, true, true, 30, 24, 10, 20, 35, 10},
                                           SetupRow{7, false, true, 35, 28, 10, 20, 0, 7.5f},
                                           SetupRow{15, true, true, 90, 72, 10, 30, 0, 7.5f}));

TEST_F(HeartGameTest, PlayerTwoAloneHasNoFirstFigureAndNoStepOfIt)
{
    ASSERT_NO_FATAL_FAILURE(play(false, true));
    CGunGame08* game = g();
    EXPECT_FALSE(game->rulePlayers[0]);
    // The kick is written by hand, since a figure taking it would clear the flag in its update;
    // with no first figure it has to survive the three frames.
    game->kickPending[0] = 1;
    game->kickPoint[0] = KfVectorPoint(0, 0, 0);
    frames(3);
    EXPECT_EQ(game->kickPending[0], 1) << "nobody consumes player 1's kick";
    EXPECT_EQ(game->signSprite[0].signShown, 0);
    EXPECT_FLOAT_EQ(game->gauge[0], 0.5f) << "an absent player's half stands from the start";
}

TEST_F(HeartGameTest, ASecondInitLeavesTheSameValues)
{
    ASSERT_NO_FATAL_FAILURE(play(true, true));
    CGunGame08* game = g();
    game->Clear();
    // The values are read after an Init that follows a Clear, then compared with an Init run
    // straight on top of it. A value that adds to its old content instead of being set would
    // differ here.
    game->Init();
    const int8_t one = game->targetOne, lances = game->lanceCount;
    const float eye = game->cameraEye[1];
    game->Init();
    EXPECT_EQ(game->targetOne, one);
    EXPECT_EQ(game->lanceCount, lances);
    EXPECT_FLOAT_EQ(game->cameraEye[1], eye);
    EXPECT_EQ(game->heartTaken, 1);
    EXPECT_EQ(game->kickPoint[1].x, 10.0f);
}

TEST_F(HeartGameTest, ClearTwiceFreesOnceKillsTheRangeAndSetsTheDrawOrderValue)
{
    ASSERT_NO_FATAL_FAILURE(play());
    CGunGame08* game = g();
    fx.clear();
    // The ids cover both ends of the range that Clear kills: 23000 and 23079 are the first and
    // last inside, 23080 the first beyond.
    fx.live = {23000, 23059, 23079, 23080};
    game->Clear();
    for (int id : {23000, 23059, 23079})
        EXPECT_FALSE(fx.alive(id)) << id;
    EXPECT_TRUE(fx.alive(23080)) << "outside the game's kill range";
    EXPECT_FALSE(game->rulePlayers[0]);
    // Slot 299 here and slot 49 below lie far along their arrays, so a release that stopped early
    // would be noticed.
    EXPECT_FALSE(game->droppedHearts[299]);
    EXPECT_EQ(game->pickupEffects[49], nullptr);
    EXPECT_EQ(game->fieldModels[0], nullptr);
    EXPECT_EQ(game->spriteCrops, nullptr);
    // The draw order value is checked only where the environment manager and its layer 5 exist.
    if (g_EnvMgr && g_EnvMgr->GetEnv(5)) {
        EXPECT_EQ(g_EnvMgr->GetEnv(5)->GetCurrentAttribute()->m_sortPriority, 1);
    }
    game->Clear();  // the destructor's second run finds nothing left
    EXPECT_FALSE(game->camera);
}

// ---------------------------------------------------------------------------
// The frame

TEST_F(HeartGameTest, CameraWaits45FramesThenRisesIn120)
{
    ASSERT_NO_FATAL_FAILURE(play());
    CGunGame08* game = g();
    game->cameraTimer = 0;
    // Start values are given by hand because the ready phases have already moved the camera by the
    // time play returns.
    game->cameraEye[0] = 0, game->cameraEye[1] = 20, game->cameraEye[2] = 50;
    game->cameraTarget[0] = 0, game->cameraTarget[1] = 10, game->cameraTarget[2] = -10;
    // The timer has to count through all 45 waiting calls without any change to the eye.
    for (int i = 0; i < 45; i++)
        game->CameraRise();
    EXPECT_FLOAT_EQ(game->cameraEye[1], 20.0f);
    // One call short of the full rise: the eye must still be below its end height, so the next
    // call is shown to be the one that arrives.
    for (int i = 0; i < 119; i++)
        game->CameraRise();
    EXPECT_LT(game->cameraEye[1], 168.58f);
    game->CameraRise();
    const float eye[3] = {1.246f, 168.58f, 58.489f}, target[3] = {1.243f, 34.367f, 7.316f};
    for (int k = 0; k < 3; k++) {
        EXPECT_NEAR(game->cameraEye[k], eye[k], 2e-3f) << k;
        EXPECT_NEAR(game->cameraTarget[k], target[k], 2e-3f) << k;
    }
    // One call after the arrival: a rise without an end test would overshoot here.
    game->CameraRise();
    EXPECT_FLOAT_EQ(game->cameraEye[1], 168.58f) << "held at the end";
    // The camera object must receive the values too, not just the game's own arrays.
    EXPECT_FLOAT_EQ(game->camera->restPos.y, 168.58f);
    EXPECT_FLOAT_EQ(game->camera->target.z, 7.316f);
}

TEST_F(HeartGameTest, LoopLeavesTheCameraWhereReadyLeftIt)
{
    ASSERT_NO_FATAL_FAILURE(play());
    CGunGame08* game = g();
    const float y = game->cameraEye[1];
    EXPECT_GT(y, 20.0f) << "the ready phases moved it";
    // A height the ready phases did not leave, so a loop that wrote its own camera value would be
    // seen.
    game->cameraEye[1] = 100.0f;
    frames(5);
    EXPECT_FLOAT_EQ(game->cameraEye[1], 100.0f);
}

TEST_F(HeartGameTest, APausedFrameRunsOnlyTheBase)
{
    ASSERT_NO_FATAL_FAILURE(play());
    CGunGame08* game = g();
    const int fly = game->flyInTimer;
    const KfVectorNNGL before = game->rulePlayers[0]->position;
    // The pause flag is global and outlives the game, so it has to be put back; only non-fatal
    // checks stand in between, so the reset is always reached.
    g_CPauseMgr.paused = 1;
    game->Main();
    EXPECT_EQ(game->flyInTimer, fly);
    EXPECT_FLOAT_EQ(game->rulePlayers[0]->position.x, before.x);
    EXPECT_FLOAT_EQ(game->rulePlayers[0]->position.z, before.z);
    g_CPauseMgr.paused = 0;
    // The same call without the pause must move the timer, which proves that the unchanged values
    // above came from the pause.
    game->Main();
    EXPECT_NE(game->flyInTimer, fly);
}

// ---------------------------------------------------------------------------
// Play stages

TEST_F(HeartGameTest, HeartsMoveOneStageAFrame)
{
    ASSERT_NO_FATAL_FAILURE(play());
    CGunGame08* game = g();
    game->heartCount = game->stage3Hearts;  // both thresholds at once
    // Although the count meets both thresholds, a call takes one step only: the first goes to 2
    // and makes enemies 3 to 5, the next goes to 4. Skipping straight to 4 would leave those slots
    // empty.
    game->UpdatePhase();
    EXPECT_EQ(game->subPhase, 2);
    for (int i = 3; i < GUN08_ENEMY_NUM; i++) {
        const CEnemy* e = game->enemies[i].Get();
        ASSERT_NE(e, nullptr) << i;
        EXPECT_FLOAT_EQ(e->position.z, 50.0f);
        EXPECT_EQ(e->index, i);
        // As in the set-up test, the z part of the heading must point from the enemy to the
        // origin.
        EXPECT_NEAR(-KfSin(e->direction), -1.0f * (e->position.z / std::hypot(e->position.x, e->position.z)), 2e-3f);
    }
    // Enemies in states 8 and 11 are busy when stage 3 starts and must keep their state, without
    // being set to explode.
    game->enemies[1]->state = 8;
    game->enemies[2]->state = 11;
    calls.clear();
    game->UpdatePhase();
    EXPECT_EQ(game->subPhase, 4);
    EXPECT_TRUE(calls.played(GUN08_SE_STAGE3));
    for (int i = 0; i < GUN08_ENEMY_NUM; i++) {
        const CEnemy* e = game->enemies[i].Get();
        // The presence changes for all six, including the two that are not armed.
        EXPECT_EQ(e->presence, 3) << i;
        if (i == 1 || i == 2) {
            EXPECT_EQ(e->state, i == 1 ? 8 : 11) << "not armed";
            EXPECT_EQ(e->exploding, 0);
        } else {
            EXPECT_EQ(e->state, 6) << i;
            EXPECT_EQ(e->exploding, 1);
        }
    }
}

// ---------------------------------------------------------------------------
// Directions

TEST(HeartDirectionTest, EnemyTurnPerQuadrantAndOnTheAxes)
{
    struct Row {
        float dx, dz;
        int32_t expected;
    };
    // The slope of 1 in 2 is about 26.6 degrees, or 4836 in units of 65536 to the circle. The
    // expected angles are built from it: offset (2, 1) gives 0x10000 - 4836 = 60700.
    const int32_t a = KfArcTan(0.5f);
    // Offsets of 5e-7 count as zero and take the axis values. Straight to +z an enemy gets
    // -0x4000, while the slanted rows give positive angles. With no offset at all the old heading,
    // 1234, stays.
    const Row rows[] = {
        {2, -1, a < 0 ? -a : a},  {-2, -1, 0x8000 - a}, {-2, 1, (a < 0 ? -a : a) + 0x8000},
        {2, 1, 0x10000 - a},      {5e-7f, 3, -0x4000},  {-5e-7f, -3, 0x4000},
        {3, 5e-7f, 0},            {-3, -5e-7f, 0x8000}, {0, 0, 1234},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.dx << ", " << r.dz);
        // A new enemy for each row stands at the origin, so the target point is also the offset to
        // it.
        CZombie z;
        z.direction = 1234;
        z.UpdateDirection(KfVectorPoint(r.dx, 0, r.dz));
        EXPECT_EQ(z.direction, r.expected);
        EXPECT_FLOAT_EQ(z.toTargetX, r.dx);
    }
}

TEST(HeartDirectionTest, FigureTurnIsQuantised)
{
    // A point at angle t of (dx, -dz).
    auto at = [](double t) {
        // Turns game angle units into radians; the minus on the sine below puts growing angles
        // towards -z, as the headings have it.
        const double rad = t / 65536.0 * 2.0 * 3.14159265358979;
        return KfVectorPoint(float(10.0 * std::cos(rad)), 0, float(-10.0 * std::sin(rad)));
    };
    struct Row {
        double t;
        int32_t expected;
    };
    // Results are multiples of 0x1000, but an axis draws in angles from farther off: plain
    // rounding would send 0x7340 to 0x7000 and 0xB400 to 0xB000, yet they go to 0x8000 and 0xC000.
    // 0xF400 wraps to 0, not to 0x10000.
    const Row rows[] = {{0x6700, 0x7000}, {0x7300, 0x7000}, {0x7340, 0x8000}, {0x7F00, 0x8000},
                        {0x0400, 0},      {0x2000, 0x2000}, {0xB400, 0xC000}, {0xF400, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.t);
        CRuleplayer f;
        f.UpdateDirection(at(r.t));
        EXPECT_EQ(f.direction, r.expected);
    }
    CRuleplayer f;
    f.UpdateDirection(KfVectorPoint(5, 0, 0));
    EXPECT_EQ(f.direction, 0) << "+x";
    // The figure's heading for +z is the positive 0xC000, where an enemy's is -0x4000: the same
    // direction, but the two numbers are not equal.
    f.UpdateDirection(KfVectorPoint(0, 0, 5));
    EXPECT_EQ(f.direction, 0xC000) << "+z";
    f.direction = 0x3000;
    f.UpdateDirection(KfVectorPoint(0, 0, 0));
    EXPECT_EQ(f.direction, 0x3000) << "no offset keeps it";
}

// Two-player results: each player's hits paid as the game pays one, over a
// saved retry bonus; the target value counts the bonus's whole steps plus
// the hits, and the score weighs it and the best combo with the game's
// two-player weights (40, 40).
struct ResultRow {
    int level;
    float retry;
    // These arrays and the scores are indexed by player, so one row checks two independent
    // results.
    int hits[2], combo[2];
    int score[2];
};

class HeartResultTest : public HeartGameTest, public ::testing::WithParamInterface<ResultRow> {};

TEST_P(HeartResultTest, TwoPlayerScoresCountHeartsFromTheBonusSteps)
{
    const ResultRow r = GetParam();
    gameLevel = r.level;
    // The bonus has to be in place before play starts, because the gauge is set up from it.
    retryBonus = r.retry;
    ASSERT_NO_FATAL_FAILURE(play(true, true));
    CGunGame08* game = g();
    EXPECT_EQ(game->gaugeSteps, game->targetTwo);
    // Each player owns half of the gauge, so a hit is worth 1 / (2 * targetTwo), about 0.0278 for
    // a target of 18.
    scoreHits(r.hits, r.combo, float(1.0 / (2.0 * double(game->targetTwo))));
    // Hearts and best combo weigh 40 each: 5 hits with a combo of 3 make (5 + 3) * 40 = 320. With
    // the bonus, 0.25 * 18 = 4.5 is cut to 4 steps or 8 hearts, so 2 hits with a combo of 1 make
    // (8 + 2 + 1) * 40 = 440.
    EXPECT_EQ(game->score[0], r.score[0]);
    EXPECT_EQ(game->score[1], r.score[1]);
}

// Level 0 pays 18 hearts a side, level 15 72; a bonus of 0.25 over 18 steps
// is 4 steps, shown as 8 hearts.
INSTANTIATE_TEST_SUITE_P(Hits, HeartResultTest,
                         ::testing::Values(ResultRow{0, 0.0f, {0, 0}, {0, 0}, {0, 0}},
                                           ResultRow{0, 0.0f, {5, 12}, {3, 7}, {320, 760}},
                                           ResultRow{15, 0.0f, {40, 1}, {20, 1}, {2400, 80}},
                                           ResultRow{0, 0.25f, {0, 2}, {0, 1}, {320, 440}}));

}  // namespace
