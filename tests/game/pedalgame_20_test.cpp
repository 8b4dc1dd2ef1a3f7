// Mini game 20, the stage-2 boss fight: its set-up by level and mode, the
// bat id pool, the triangle test, the star's routes and screen states, the
// windmills' damage and fall, and the bat waves and splashes.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/app/data_mgr.h"
#include "game/players/camera/camera_ctrl.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "tests/game/pedalgame20_fixture.h"

namespace {

using pg20test::PedalGame20Test;

// A copy of the pool as a plain vector, so that its tail can be compared with a list of expected
// ids.
std::vector<int32_t> ids() { return {g_batAcrIDList.begin(), g_batAcrIDList.end()}; }

// The expected amounts depend on level and mode together. Modes 0 and 1 share the one-player
// values, while mode 2 has larger hit amounts and asks for 4 free bat ids instead of 2.
TEST_F(PedalGame20Test, InitTakesTheLevelRowAndTheModeAndLaysOutWindmillsAndGrid)
{
    struct Case {
        int mode, level;
        float hurt, star, devilon;
        int most;
    };
    // Levels 16 and -1 lie outside the table and give the amounts of level 0: compare 0.03, 0.006,
    // 0.003 in the first case with the same numbers for level 16.
    const Case cases[] = {
        {0, 0, 0.03f, 0.006f, 0.003f, 2},   {2, 0, 0.05f, 0.01f, 0.003f, 4},   {1, 8, 0.02f, 0.003f, 0.001f, 2},
        {2, 8, 0.036f, 0.006f, 0.001f, 4}, {0, 15, 0.02f, 0.0f, 0.0f, 2},     {2, 15, 0.028f, 0.002f, 0.0f, 4},
        {1, 16, 0.03f, 0.006f, 0.003f, 2},  {2, -1, 0.05f, 0.01f, 0.003f, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " level " << c.level);
        auto* g = dynamic_cast<CPedalGame08*>(
            MiniGame_New(root, PEDALGAME08_GAME_NO, static_cast<signed char>(c.mode), static_cast<signed char>(c.level)));
        ASSERT_NE(g, nullptr);
        // This also holds from the second case on, so the 20 that Init sets is gone again before
        // the next game is initialised.
        EXPECT_EQ(g_hitMaxCunt, 0) << "Init is not run by the constructor";
        g->Init();
        EXPECT_FLOAT_EQ(g->gaugeHurt, c.hurt);
        EXPECT_FLOAT_EQ(g->gaugeStar, c.star);
        EXPECT_FLOAT_EQ(g->gaugeDevilon, c.devilon);
        EXPECT_EQ(g->gaugeBat, 0.0f);
        EXPECT_EQ(g->minFreeBats, c.most);
        EXPECT_EQ(g_hitMaxCunt, 20);
        EXPECT_FLOAT_EQ(g->waveInterval, 1.5f);
        const float x[3] = {71.2f, -145.0f, -31.0f}, y[3] = {14, -12, -35}, z[3] = {-236, -316, -419};
        const float s[3] = {1.0f, 0.7f, 0.565f};
        for (int w = 0; w < 3; w++) {
            EXPECT_FLOAT_EQ(g->mill[w].pos.x, x[w]);
            EXPECT_FLOAT_EQ(g->mill[w].pos.y, y[w]);
            EXPECT_FLOAT_EQ(g->mill[w].pos.z, z[w]);
            EXPECT_FLOAT_EQ(g->mill[w].scale.y, s[w]);
            EXPECT_TRUE(g->mill[w].visible);
            EXPECT_EQ(g->mill[w].hits, 0);
        }
        // The grid has 5 by 5 points, 20 units apart and centred on point 12: x is (i % 5 - 2) *
        // 20 and z is (i / 5 - 2) * 20. Point 1 gives -20 and -40, point 24 gives 40 and 40.
        EXPECT_FLOAT_EQ(g->batGrid[12].x, 0.0f);
        EXPECT_FLOAT_EQ(g->batGrid[12].z, 0.0f);
        EXPECT_FLOAT_EQ(g->batGrid[24].x, 40.0f);
        EXPECT_FLOAT_EQ(g->batGrid[24].y, 0.0f);
        EXPECT_FLOAT_EQ(g->batGrid[24].z, 40.0f);
        EXPECT_FLOAT_EQ(g->batGrid[1].x, -20.0f);
        EXPECT_FLOAT_EQ(g->batGrid[1].z, -40.0f);
        EXPECT_EQ(g->followState, 1);
        delete g;
        EXPECT_TRUE(g_batAcrIDList.empty()) << "the game's end empties the pool";
    }
}

// The pool is a global queue of effect ids, taken from the front. An id belongs to one bat until
// it is put back, except for the fallback, which repeats an id already handed out.
TEST_F(PedalGame20Test, TheBatIdPoolHandsOutItsIdsInOrderAndFallsBackWhenEmpty)
{
    auto* g = dynamic_cast<CPedalGame08*>(MiniGame_New(root, PEDALGAME08_GAME_NO, 0, 0));
    ASSERT_NE(g, nullptr);
    g->Init();
    for (int id = 17016; id <= 17034; id++)
        EXPECT_EQ(CBat::GetFreeAcrChannal(), id);
    EXPECT_TRUE(g_batAcrIDList.empty());
    // With nothing left the call still answers, with the first id, so callers that need distinct
    // ids must check the pool's size beforehand.
    EXPECT_EQ(CBat::GetFreeAcrChannal(), 17016);
    g->Init();
    EXPECT_EQ(ids().size(), 19u) << "Init refills the pool whole";
    delete g;
}

TEST_F(PedalGame20Test, InitBatPicksTheSideTheDiveAndTheEffectAndClearBatsReturnsIdsInListOrder)
{
    CPedalGame08* g = playing(true, true);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->playerMode, 2);
    struct Case {
        float tx;
        int side;
    };
    // In mode 2 the side follows the target's x: above 0 is player 1, while 0 itself and negative
    // values are player 0.
    const Case cases[] = {{0.0f, 0}, {0.5f, 1}, {-3.0f, 0}};
    std::vector<int> taken;
    std::vector<int> frames;
    for (const Case& c : cases) {
        // The front id is read before InitBat removes it from the pool.
        const int next = g_batAcrIDList.front();
        auto* bat = new CBat();
        const KfVectorNNGL start = KfVectorPoint(10, 50, -300);
        const KfVectorNNGL target = KfVectorPoint(c.tx, -113, -275.5f);
        bat->InitBat(start, target, 2);
        g->bats.push_back(bat);
        EXPECT_EQ(bat->side, c.side) << c.tx;
        EXPECT_EQ(bat->fxId, next);
        taken.push_back(bat->fxId);
        // The dive time is recovered from the height: 163 units down at v a frame. The result must
        // be whole, as the velocity is the distance divided by a frame count; for 110 frames it is
        // about -1.48.
        const float n = (target.y - start.y) / bat->velocity.y;
        EXPECT_NEAR(n, std::round(n), 1e-3f);
        frames.push_back(int(std::lround(n)));
        // The same number of frames has to bring x onto the target, so the bat arrives in both
        // axes at once.
        EXPECT_NEAR(bat->position.x + bat->velocity.x * n, c.tx, 1e-3f);
        const SAcrPlayCreateParam* fx = rec.lastCreated(bat->fxId);
        ASSERT_NE(fx, nullptr);
        EXPECT_EQ(fx->packageEntry, 0);
        EXPECT_EQ(fx->resourceEntry, 17);
        EXPECT_EQ(fx->layer, 5);
        EXPECT_NE(std::find(rec.scales.begin(), rec.scales.end(), std::make_pair(bat->fxId, 4.0f)), rec.scales.end());
        EXPECT_NE(bat->crops, nullptr);
        EXPECT_NE(bat->scene, nullptr);
    }
    // The dive length is one of three values, so the test accepts each of them and does not depend
    // on which was picked.
    for (int f : frames)
        EXPECT_TRUE(f == 110 || f == 120 || f == 130) << f;
    EXPECT_EQ(rec.played(P08SE_BAT_BORN), 3);
    // Modes 0 and 1 give the bat to their own player.
    for (int mode : {0, 1}) {
        // The target's x is 5, which mode 2 would give to player 1. That mode 0 still gives side 0
        // shows that the position is ignored there.
        CBat b;
        b.InitBat(KfVectorPoint(0, 0, 0), KfVectorPoint(5, -113, -275.5f), static_cast<signed char>(mode));
        EXPECT_EQ(b.side, mode);
        // This bat is not in the game's list, so ClearBats would not give its id back; the test
        // does it by hand.
        g_batAcrIDList.push_back(b.fxId);
    }
    g->ClearBats();
    EXPECT_TRUE(g->bats.empty());
    const std::vector<int32_t> after = ids();
    ASSERT_GE(after.size(), 3u);
    // The two ids returned by hand went in earlier, so the last three entries are the cleared
    // bats' ids, in the order in which they were listed.
    EXPECT_EQ(std::vector<int32_t>(after.end() - 3, after.end()), std::vector<int32_t>(taken.begin(), taken.end()));
    for (int id : taken)
        EXPECT_FALSE(rec.alive(id));
}

// A route row picks the flight state, and the state decides where the motions come from: the
// Through rows take them by motion type, the Fly8 row has a pair of its own.
TEST_F(PedalGame20Test, InitNewRouteTakesTheRowAndItsTypesMotions)
{
    CPedalGame08* g = playing();
    ASSERT_NE(g, nullptr);
    CStar& s = *g->star;
    auto item = [](int n) { return static_cast<HyMotion*>(DataMgr_GetData(PEDALGAME08_BANK, n)); };
    s.InitNewRoute(1);  // type 10: Through, motion type 4
    EXPECT_EQ(s.state, STAR_THROUGH);
    EXPECT_EQ(s.motionType, 4);
    EXPECT_EQ(s.reverse, 1);
    EXPECT_EQ(s.pathMotion, item(73)) << "ChangeFlyMotion's motions";
    EXPECT_EQ(s.bodyMotion, item(91));
    EXPECT_EQ(s.speedIndex, 2);
    EXPECT_EQ(s.loopCounter, 1);
    s.InitNewRoute(4);  // type 0: Fly8
    EXPECT_EQ(s.state, STAR_FLY8);
    EXPECT_EQ(s.bodyMotion, item(79));
    EXPECT_EQ(s.pathMotion, item(80));
    // The fields alone would not move anything, so the objects' draw states are checked to carry
    // the same motions.
    EXPECT_EQ(s.body->GetDrawState().motion, item(79));
    EXPECT_EQ(s.pathObject->GetDrawState().motion, item(80));
    EXPECT_EQ(s.speedIndex, 2);
    EXPECT_EQ(s.batFlag, 0);
    // Both motions restart at frame 0, so path and body begin a new row together, whatever the
    // previous row had reached.
    EXPECT_EQ(s.pathFrame, 0.0f);
    EXPECT_EQ(s.bodyFrame, 0.0f);
    s.InitNewRoute(12);
    EXPECT_EQ(s.batFlag, 1) << "column 5";
    EXPECT_EQ(s.motionType, 7);
    EXPECT_EQ(s.pathMotion, item(63));
    EXPECT_EQ(s.bodyMotion, item(64));
}

TEST(PedalGame20Triangle, ALineThroughTheInteriorHitsAndOneOutsideOrParallelMisses)
{
    const KfVectorNNGL a = KfVectorPoint(137.5f, 134.0f, -193.0f), b = KfVectorPoint(400.0f, 134.0f, -193.0f),
                       c = KfVectorPoint(218.0f, -28.5f, -193.0f);
    const KfVectorNNGL centroid = (a + b + c) / 3.0f;
    // Builds a ray through two points. The direction is a vector and not a point, so its w is
    // cleared before it is brought to unit length.
    auto line = [](KfVectorNNGL from, KfVectorNNGL to) {
        IzCollisionLine l;
        l.pos = from;
        l.vec = to - from;
        l.vec.w = 0.0f;
        l.vec.Unit();
        return l;
    };
    const KfVectorNNGL eye = KfVectorPoint(0, 20, 304);
    // Just past the edge a-c: the centroid pushed out across it.
    const KfVectorNNGL mid = (a + c) / 2.0f;
    // The two test points lie 5 percent of the way from the edge's middle, away from and towards
    // the centroid. The middle is (177.75, 52.75), which gives about (174.05, 51.4) outside and
    // (181.45, 54.1) inside.
    const KfVectorNNGL outside = mid + (mid - centroid) * 0.05f;
    const KfVectorNNGL inside = mid + (centroid - mid) * 0.05f;
    struct Case {
        IzCollisionLine l;
        bool hit;
        const char* what;
    };
    // The first parallel line lies in the triangle's own plane at z -193, the second 13 units in
    // front of it. Neither has a single crossing point, so both must miss without a usable result.
    const Case cases[] = {
        {line(eye, centroid), true, "through the centroid"},
        {line(eye, inside), true, "just inside an edge"},
        {line(eye, outside), false, "just outside an edge"},
        {line(KfVectorPoint(0, 20, -193), KfVectorPoint(1, 20, -193)), false, "parallel in front"},
        {line(KfVectorPoint(0, 20, -180), KfVectorPoint(1, 21, -180)), false, "parallel to the plane"},
        {line(centroid + KfVectorPoint(0, 0, 5), centroid), true, "straight on"},
    };
    for (const Case& k : cases) {
        // The crossing starts with values off the plane, so a hit that failed to write it would be
        // caught by the z check.
        KfVectorNNGL cross = KfVectorPoint(-1, -1, -1);
        EXPECT_EQ(P08LineThroughTriangle(k.l, a, b, c, &cross), k.hit) << k.what;
        if (k.hit) {
            EXPECT_NEAR(cross.z, -193.0f, 1e-3f) << k.what;
        }
    }
    // A triangle without area has no inside.
    EXPECT_FALSE(P08LineThroughTriangle(line(eye, a), a, a, b, nullptr));
    // A right triangle with legs 4 and 3 has the area 4 * 3 / 2 = 6.
    EXPECT_FLOAT_EQ(AcreageOfTriangle(KfVectorPoint(0, 0, 0), KfVectorPoint(4, 0, 0), KfVectorPoint(0, 3, 0)), 6.0f);
    // The normal is the plain cross product of two edges, here 2 * 3 = 6 along z. Its length grows
    // with the triangle, so it must not be used as a unit vector.
    const P08Plane p = GetPlaneFromPoints(KfVectorPoint(0, 0, 0), KfVectorPoint(2, 0, 0), KfVectorPoint(0, 3, 0));
    EXPECT_FLOAT_EQ(p.normal.z, 6.0f) << "not normalised";
}

// A star made by the factory over the loaded banks, for the route cases.
class PedalGame20StarTest : public PedalGame20Test {
protected:
    // Also keeps the game in `g`. The result is null when no game could be started, so each test
    // asserts it before use.
    CStar* star()
    {
        g = playing();
        return g ? g->star.Get() : nullptr;
    }
    // Runs the star alone, Main then Update, until `done` or `limit` frames.
    template <typename F>
    int run(CStar& s, F done, int limit = 3000)
    {
        // The condition is tested after a whole frame, so a success returns at least 1 and callers
        // assert a result above 0; -1 means the limit ran out. The rest of the game does not run,
        // so nothing else changes `hold` or the phase.
        for (int i = 0; i < limit; i++) {
            s.Main();
            s.Update();
            if (done())
                return i + 1;
        }
        return -1;
    }
    CPedalGame08* g = nullptr;
};

TEST_F(PedalGame20StarTest, AFly8RowFollowedByAFly8RowMovesOnAtEveryPathEnd)
{
    CStar* sp = star();
    ASSERT_NE(sp, nullptr);
    CStar& s = *sp;
    // The star goes on reading this table after the test body, until the fixture takes it down, so
    // the table is static. Its four filled rows are all of type 0.
    static int32_t table[30][9] = {};
    for (int r = 0; r < 4; r++) {
        table[r][0] = 0;  // Fly8
        table[r][1] = 3;
        table[r][2] = 1;
    }
    s.routes = table;
    s.hold = false;
    s.InitNewRoute(0);
    s.routeRow = 0;
    s.pathLoops = true;
    std::vector<int> rows;
    for (int i = 0; i < 2000 && rows.size() < 5; i++) {
        s.Main();
        // Main finds the end of the path and Update moves on to the next row, so the flag is read
        // between the two and the row after both.
        const bool ended = s.pathEnded;
        s.Update();
        if (ended)
            rows.push_back(s.routeRow);
        ASSERT_EQ(s.state, STAR_FLY8);
        ASSERT_FALSE(s.leavePending);
    }
    // Starting in row 0, five path ends lead through rows 1, 2 and 3, then back to 0 and on to 1:
    // the route of this phase wraps after its fourth row.
    EXPECT_EQ(rows, (std::vector<int>{1, 2, 3, 0, 1}));
}

// Follows one whole excursion: Fly8 may leave its loop near frame 60 alone, Out leads to a Through
// row, and In joins the next Fly8 loop at frame 420, in the middle of the path rather than at its
// start.
TEST_F(PedalGame20StarTest, Fly8LeavesAtFrame60IntoOutThroughFollowsAndInTakesTheLoopAt420)
{
    CStar* sp = star();
    ASSERT_NE(sp, nullptr);
    CStar& s = *sp;
    s.hold = false;
    s.SetPhase(1);
    ASSERT_EQ(s.routeRow, 4);
    ASSERT_EQ(s.state, STAR_FLY8);
    ASSERT_TRUE(s.pathLoops);
    ASSERT_EQ(s.loopCounter, 1);
    // One loop spends the counter, the next asks to leave.
    float before = 0;
    const int n = run(s, [&] {
        if (s.state == STAR_OUT)
            return true;
        // Holds the path frame after the last step that was still in Fly8. Once the state is Out,
        // the frame belongs to another motion and would be useless for the check.
        before = s.pathFrame;
        return false;
    });
    ASSERT_GT(n, 0);
    EXPECT_EQ(s.loopCounter, 0);
    // The leaving frame's path frame p = before + 2.5 has p <= 60 < p + 2.5.
    EXPECT_LE(before + 2.5f, 60.0f);
    // With steps of 2.5, a last frame of 57.5 passes both checks, as 60 is not above 60 and 62.5
    // is. A last frame of 55 would fail here, since 55 + 5 is not above 60.
    EXPECT_GT(before + 5.0f, 60.0f) << "left in the frame whose step passes frame 60";
    EXPECT_EQ(s.pathMotion, DataMgr_GetData(PEDALGAME08_BANK, 74));
    EXPECT_EQ(s.bodyMotion, DataMgr_GetData(PEDALGAME08_BANK, 88));
    // Out has to reach an end to hand over to the next row, so its path must not loop as the Fly8
    // path did.
    EXPECT_FALSE(s.pathLoops);
    // Out ends into the next Through row (5), forwards.
    ASSERT_GT(run(s, [&] { return s.state == STAR_THROUGH; }), 0);
    EXPECT_EQ(s.routeRow, 5);
    EXPECT_EQ(s.reverse, 0);
    // Row 6 is a Fly8 row: the Through pass ends into In.
    ASSERT_GT(run(s, [&] { return s.state == STAR_IN; }), 0);
    EXPECT_EQ(s.pathMotion, DataMgr_GetData(PEDALGAME08_BANK, 71));
    ASSERT_GT(run(s, [&] { return s.state == STAR_FLY8; }), 0);
    // The loop is entered at frame 420 and not at 0, the value a plain InitNewRoute leaves.
    EXPECT_FLOAT_EQ(s.pathFrame, 420.0f);
    EXPECT_EQ(s.routeRow, 6);
    EXPECT_TRUE(s.pathLoops);
}

TEST_F(PedalGame20StarTest, ThroughRowsFollowEachOtherWithTheReverseToggling)
{
    CStar* sp = star();
    ASSERT_NE(sp, nullptr);
    CStar& s = *sp;
    s.hold = false;
    s.InitNewRoute(0);
    // The row is given to InitNewRoute as an argument, and the test sets the star's own counter
    // too, so that the next path end leads to row 1.
    s.routeRow = 0;
    ASSERT_EQ(s.reverse, 1);
    std::vector<int> rows, reverses;
    for (int i = 0; i < 3000 && rows.size() < 5; i++) {
        s.Main();
        const bool ended = s.pathEnded;
        s.Update();
        if (ended) {
            rows.push_back(s.routeRow);
            reverses.push_back(s.reverse);
        }
        ASSERT_EQ(s.state, STAR_THROUGH);
    }
    EXPECT_EQ(rows, (std::vector<int>{1, 2, 3, 0, 1}));
    // The flag starts at 1 and flips at each path end, so odd ends give 0 and even ends give 1. It
    // follows the number of passes and not the row: row 1 is flown with 0 at the first end and
    // again at the fifth.
    EXPECT_EQ(reverses, (std::vector<int>{0, 1, 0, 1, 0}));
    // Row 2 turns the star half round.
    s.ChangeFlyParam(2);
    // A whole turn is 65536 angle units, so 32768 is half of it.
    EXPECT_EQ(s.rotation.y, 32768);
}

TEST_F(PedalGame20StarTest, HoldInTheLastPhaseFreezesPathRouteAndState)
{
    CStar* sp = star();
    ASSERT_NE(sp, nullptr);
    CStar& s = *sp;
    s.hold = false;
    s.SetPhase(2);
    ASSERT_EQ(s.routeRow, 10);
    ASSERT_GT(run(s, [&] { return s.pathEnded; }), 0);
    // The star runs alone here, so the test sets the hold itself, at a path end, where the star
    // would otherwise go on to the next row.
    s.hold = true;
    const float frame = s.pathFrame;
    const int row = s.routeRow, state = s.state, reverse = s.reverse;
    const KfVectorNNGL pos = s.position;
    for (int i = 0; i < 200; i++) {
        s.Main();
        s.Update();
    }
    // Float equality is right here: a frozen frame is not recomputed by even the smallest step.
    EXPECT_EQ(s.pathFrame, frame);
    EXPECT_EQ(s.routeRow, row);
    EXPECT_EQ(s.state, state);
    EXPECT_EQ(s.reverse, reverse);
    EXPECT_EQ(s.position.x, pos.x);
    s.hold = false;
    // The release alone must be enough to move on, which shows that the hold kept the star's route
    // waiting without breaking it.
    ASSERT_GT(run(s, [&] { return s.routeRow != row; }, 200), 0) << "moves on once released";
}

TEST_F(PedalGame20StarTest, ScreenStatesRiseAbove100AndLandBelow15AndAHurtBlocksHurtsFor15Frames)
{
    CStar* sp = star();
    ASSERT_NE(sp, nullptr);
    CStar& s = *sp;
    s.hold = false;
    s.position = KfVectorPoint(30, 20, -200);
    s.screenState = STAR_RISING;
    std::vector<int> seen;
    for (int i = 0; i < 400 && (seen.empty() || seen.back() != STAR_ON_PATH); i++) {
        // The height is taken before Main because the switch to coming down also moves the star.
        // One frame covers 1 unit at scale 1, so the height that triggers the switch is y + 1 on
        // the way up and y - 1 on the way down.
        const float y = s.position.y;
        s.Main();
        // States are noted on change only, so the list is the order of the states whatever time
        // each one takes.
        if (seen.empty() || seen.back() != s.screenState) {
            seen.push_back(s.screenState);
            if (s.screenState == STAR_COMING_DOWN) {
                EXPECT_GT(y + 1.0f, 100.0f);
                EXPECT_EQ(s.position.x, 0.0f);
                EXPECT_FLOAT_EQ(s.position.z, -120.39f);
            }
            if (s.screenState == STAR_ON_PATH) {
                EXPECT_LT(y - 1.0f, 15.5f);
            }
        }
    }
    EXPECT_EQ(seen, (std::vector<int>{STAR_RISING, STAR_COMING_DOWN, STAR_ON_PATH}));

    rec = pgtest::Rec();
    s.Hurt();
    EXPECT_EQ(s.hurtTimer, 15);
    EXPECT_EQ(rec.createdCount(P08FX_STAR_HURT), 1);
    EXPECT_EQ(rec.played(P08SE_HURT_A), 1);
    int frames = 0;
    // Hurt is called again on each frame while the timer runs. A refused hurt must not restart the
    // timer, or the loop would run to its 100 frame guard instead of ending after 15.
    while (s.hurtTimer > 0 && frames < 100) {
        s.Hurt();
        s.Main();
        frames++;
    }
    EXPECT_EQ(frames, 15);
    EXPECT_EQ(rec.played(P08SE_HURT_A), 1) << "no hurt while the timer runs";
    setScale(2.0f);
    s.Hurt();
    frames = 0;
    while (s.hurtTimer > 0 && frames < 100) {
        s.Main();
        frames++;
    }
    // The timer loses 2 a frame: 15 goes to 13, 11 and so on down to 1 after seven frames, and the
    // eighth ends it.
    EXPECT_EQ(frames, 8) << "15 frames of 1/60 s at scale 2";
    EXPECT_EQ(rec.played(P08SE_HURT_A), 2);
}

// ---------------------------------------------------------------------------
// Windmills.

TEST_F(PedalGame20Test, WindmillsTakeDamageSwapModelsBreakAndFall)
{
    CPedalGame08* g = playing();
    ASSERT_NE(g, nullptr);
    // Compares models rather than objects, because each windmill draws with a copy of the bank's
    // object and the object pointers would differ. A missing object gives null.
    auto modelOf = [](HyObject3D* o) { return o ? o->GetDrawState().model : nullptr; };
    HyModel* whole = modelOf(DataMgr_GetObject3D(PEDALGAME08_BANK, 9));
    HyModel* damaged = modelOf(DataMgr_GetObject3D(PEDALGAME08_BANK, 11));
    HyModel* worse = modelOf(DataMgr_GetObject3D(PEDALGAME08_BANK, 12));
    ASSERT_EQ(modelOf(g->windmillModel[0]), whole);
    CPedalGame08::Windmill& m = g->mill[0];
    // With no rotation blade A lies level to the left of the hub, so its place can be computed
    // from the windmill's position.
    m.rot.Set(0, 0, 0);
    // Through the middle of blade A (x from -20 to -2 from the hub).
    IzCollisionLine l;
    l.pos = KfVectorPoint(m.pos.x - 11.0f, m.pos.y + 0.5f, 0.0f);
    l.vec = KfVectorPoint(0, 0, -1);
    l.vec.w = 0.0f;
    // The damage steps are at 8 and 15 hits, and the fall begins above 20: BreakWindmills leaves
    // the windmill standing at 20 hits and starts the fall at 21.
    for (int hit = 1; hit <= 25; hit++) {
        // A hit raises the spin, so it is cleared each time to keep the hits alike.
        m.spin = 0.0f;
        // A falling windmill still stops shots: the line follows it down.
        m.rot.x = 0;
        l.pos.y = m.pos.y + 0.5f;
        ASSERT_TRUE(g->GunLineCollisionWithWindmill(l)) << hit;
        EXPECT_EQ(m.hits, hit);
        HyModel* want = hit >= 15 ? worse : hit >= 8 ? damaged : whole;
        EXPECT_EQ(modelOf(g->windmillModel[0]), want) << hit;
        if (hit == 20 || hit == 21) {
            g->BreakWindmills();
            EXPECT_EQ(m.falling, hit == 21) << hit;
        }
    }
    EXPECT_GE(rec.createdCount(P08FX_BLADE), 1);
    EXPECT_EQ(rec.played(P08SE_BLADE), 25);
    // A line between the blades and off the tower hits nothing.
    l.pos.x = m.pos.x;
    // The ray now passes 60 units above the hub, in line with it, where neither a blade lies at
    // this rotation nor the tower stands.
    l.pos.y = m.pos.y + 60.0f;
    EXPECT_FALSE(g->GunLineCollisionWithWindmill(l));
}

TEST_F(PedalGame20Test, ABladeHitRaisesTheSpinWhichRunsDownBy80AtAnyScale)
{
    CPedalGame08* g = playing();
    ASSERT_NE(g, nullptr);
    // This windmill has the scale 0.7, so the middle of its blade is 7.7 units right of the hub
    // and 0.35 above it. An unscaled 11 and 0.5 would test another spot.
    CPedalGame08::Windmill& m = g->mill[1];
    IzCollisionLine l;
    l.vec = KfVectorPoint(0, 0, -1);
    l.vec.w = 0.0f;
    struct Case {
        int phase;
        float spinBefore, spinAfter;
    };
    // A slow windmill is set to 240 in phase 0 and to 2400 in later phases; the value replaces the
    // old spin and is not added to it. At 160 the hit changes nothing, while 0.1 and -80 still
    // count as slow.
    const Case cases[] = {{0, 0.0f, 240.0f}, {0, 0.1f, 240.0f}, {0, 160.0f, 160.0f}, {1, 0.0f, 2400.0f},
                          {2, -80.0f, 2400.0f}};
    for (const Case& c : cases) {
        g->bossPhase = c.phase;
        m.rot.Set(0, 0, 0);
        m.spin = c.spinBefore;
        // Blade B, 11 units right of the hub at the windmill's scale.
        l.pos = KfVectorPoint(m.pos.x + 11.0f * m.scale.x, m.pos.y + 0.5f * m.scale.y, 0.0f);
        ASSERT_TRUE(g->GunLineCollisionWithWindmill(l));
        EXPECT_FLOAT_EQ(m.spin, c.spinAfter) << c.phase << " " << c.spinBefore;
    }
    for (float scale : {1.0f, 2.0f}) {
        setScale(scale);
        g->bossPhase = 0;
        m.spin = 240.0f;
        m.rot.z = 0;
        g->PlayWindmill();
        // The turn is the spin plus a base of 200, times the frame scale: -440 at scale 1 and -880
        // at scale 2. Only the turn is scaled; the spin itself falls by 80 a call either way.
        EXPECT_EQ(m.rot.z, int(-scale * (240.0f + 200.0f)));
        g->SpinDown();
        EXPECT_FLOAT_EQ(m.spin, 160.0f);
        // An idle windmill swings between 0 and -80: at 0 the call takes 80 off, and from -80 it
        // returns to 0. Code that reads the spin must therefore expect small negative values.
        m.spin = 0.0f;
        g->SpinDown();
        EXPECT_FLOAT_EQ(m.spin, -80.0f);
        g->SpinDown();
        EXPECT_FLOAT_EQ(m.spin, 0.0f);
    }
    // Boss phases 1 and 2 turn faster.
    setScale(1.0f);
    g->bossPhase = 2;
    m.spin = 0.0f;
    m.rot.z = 0;
    g->PlayWindmill();
    // With no spin left the base alone remains, 400 in phase 2 against 200 in phase 0.
    EXPECT_EQ(m.rot.z, -400);
}

TEST_F(PedalGame20Test, AFallingWindmillTipsAndSinksByTheFrameScaleUntilBelowItsFloor)
{
    CPedalGame08* g = playing();
    ASSERT_NE(g, nullptr);
    for (float scale : {1.0f, 2.0f}) {
        // Init puts the windmills back in place, since the first pass left this one hidden below
        // its floor.
        g->Init();
        setScale(scale);
        CPedalGame08::Windmill& m = g->mill[2];
        m.hits = 21;
        const float y0 = m.pos.y;
        int frames = 0;
        while (m.visible && frames < 100) {
            g->BreakWindmills();
            frames++;
            EXPECT_EQ(m.rot.x, int(910.0f * scale) * frames);
            EXPECT_FLOAT_EQ(m.pos.y, y0 - 2.0f * scale * frames);
        }
        // The hub starts at -35. At scale 1 it stands at -69 after 17 frames and at -71 after 18;
        // at scale 2 it stands at -67 after 8 and at -71 after 9. The windmill is hidden in that
        // last frame.
        EXPECT_LT(m.pos.y, -70.0f);
        EXPECT_GE(m.pos.y + 2.0f * scale, -70.0f) << "hidden the frame it passes its floor";
        EXPECT_EQ(m.fallCount, frames);
        EXPECT_FALSE(g->mill[0].falling);
    }
}

// ---------------------------------------------------------------------------
// Bats.

TEST_F(PedalGame20Test, AWaveNeedsFreeIdsTheBatFlagItsIntervalAndTheStarNearTheCentre)
{
    CPedalGame08* g = playing();
    ASSERT_NE(g, nullptr);
    CStar& s = *g->star;
    struct Case {
        int freeIds, batFlag;
        uint64_t since;
        float x;
        bool wave;
    };
    // The limits are strict. One player needs at least 2 free ids, so 2 pass and 1 does not;
    // exactly 1500 ms is too early and 1501 is enough; the star's x must lie between -10 and 10,
    // both excluded.
    const Case cases[] = {
        {19, 1, 1501, 0.0f, true}, {2, 1, 1501, 9.9f, true},  {1, 1, 1501, 0.0f, false}, {19, 0, 1501, 0.0f, false},
        {19, 1, 1500, 0.0f, false}, {19, 1, 5000, 10.0f, false}, {19, 1, 5000, -10.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.freeIds << " " << c.batFlag << " " << c.since << " " << c.x);
        // ClearBats first returns the ids of the last wave and Init then fills the pool whole, so
        // the trimming below starts from a full pool in each case.
        g->ClearBats();
        g->Init();
        while (int(g_batAcrIDList.size()) > c.freeIds)
            g_batAcrIDList.pop_back();
        s.batFlag = c.batFlag;
        s.position.x = c.x;
        g->lastWave = 10000;
        g->now = 10000 + c.since;
        g->CreatBatHitCamera();
        EXPECT_EQ(!g->bats.empty(), c.wave);
        // The wave clock moves only when a wave is made. A refused wave keeps its waiting time and
        // can start as soon as the missing condition is met.
        EXPECT_EQ(g->lastWave, c.wave ? g->now : 10000u);
    }
    // The rows in order 0 to 5 and again from 0.
    rec = pgtest::Rec();
    g->ClearBats();
    g->Init();
    s.batFlag = 1;
    s.position = KfVectorPoint(0, 100, -300);
    std::vector<size_t> sizes;
    for (int w = 0; w < 7; w++) {
        // 2000 ms is more than the 1500 ms interval, so each pass of the loop is due for a wave.
        g->now += 2000;
        g->CreatBatHitCamera();
        sizes.push_back(g->bats.size());
        if (w == 0) {
            const CBat* first = g->bats.front();
            EXPECT_FLOAT_EQ(first->position.x, -20.0f) << "grid point 1";
            // The bat starts at the star's z plus the grid's, moved back by 0, 10 or 20 units.
            // With the star at -300 and the grid at -40 that is -340, -350 or -360.
            const float dz = -40.0f - 300.0f - first->position.z;
            EXPECT_TRUE(dz == 0.0f || dz == 10.0f || dz == 20.0f) << dz;
            EXPECT_EQ(first->target.y, -113.0f);
            EXPECT_LE(std::abs(first->target.x), 10.0f);
        }
        // Without this the sizes would add up, and the first five waves together would need 2 + 3
        // + 4 + 5 + 6 = 20 ids from a pool of 19.
        g->ClearBats();
    }
    EXPECT_EQ(sizes, (std::vector<size_t>{2, 3, 4, 5, 6, 6, 2}));
    // Seven waves alternate between two sounds, beginning with the odd one: waves 1, 3, 5 and 7
    // play it, and 2, 4 and 6 play the other.
    EXPECT_EQ(rec.played(P08SE_WAVE_ODD), 4);
    EXPECT_EQ(rec.played(P08SE_WAVE_EVEN), 3);
}

TEST_F(PedalGame20Test, ABatAtACameraJoltsItClearsTheComboAndCostsTimeOncePerSplash)
{
    CPedalGame08* g = playing(true, true);
    ASSERT_NE(g, nullptr);
    // Makes a bat just above height -100 that is about to reach the camera. It has 13.01 units to
    // go in at most 130 frames, so even the slowest dive, 0.1 a frame, takes it below -100 in one
    // pass.
    auto diver = [&](float x) {
        auto* b = new CBat();
        b->InitBat(KfVectorPoint(x, -99.99f, -270), KfVectorPoint(x, -113, -275.5f), 2);
        b->state = BAT_FLYING;
        g->bats.push_back(b);
        return b;
    };
    g->combo[1] = 7;
    g->combo[0] = 4;
    // In mode 2 a target with x above 0 belongs to player 1, so his combo of 7 is the one at risk.
    CBat* first = diver(5.0f);
    const int id = first->fxId;
    g->timePenalty = 0;
    g->PassBats();
    EXPECT_EQ(first->state, BAT_AT_CAMERA);
    EXPECT_EQ(g->combo[1], 0);
    EXPECT_EQ(g->combo[0], 4) << "the other player keeps his";
    EXPECT_FLOAT_EQ(g->timePenalty, 120.0f);
    // A splash that is not done is still playing, and this flag is what keeps a further bat from
    // costing time again.
    EXPECT_FALSE(g->splashDone[1]);
    EXPECT_TRUE(g->splashDone[0]);
    EXPECT_EQ(g->camera->mode, 1);
    EXPECT_FLOAT_EQ(g->camera->pushSpeed, 15.0f);
    EXPECT_EQ(rec.played(P08SE_BAT_AT_CAMERA), 1);
    EXPECT_EQ(rec.played(P08SE_BODY_HIT_B), 1);
    // The next pass ends it and its id goes to the back of the pool.
    g->PassBats();
    EXPECT_TRUE(g->bats.empty());
    EXPECT_EQ(g_batAcrIDList.back(), id);
    // A second bat during the splash clears the combo again, costs nothing more.
    g->timePenalty = 0;
    g->combo[1] = 2;
    diver(8.0f);
    g->PassBats();
    EXPECT_EQ(g->combo[1], 0);
    EXPECT_EQ(g->timePenalty, 0.0f);
    // The splash plays to its end, then the next bat costs time again.
    int frames = 0;
    while (!g->splashDone[1] && frames < 200) {
        g->PlaySplashes();
        frames++;
    }
    // Each call plays one frame of the splash at this scale, so the number of calls equals its
    // length.
    EXPECT_EQ(frames, pg20bank::kSplashEnd);
    EXPECT_EQ(g->splash[2].GetFrame(), 0.0f);
    // This pass removes the second bat, which is still at the camera, before a new one is added,
    // so the penalty below belongs to the new bat.
    g->PassBats();
    diver(8.0f);
    g->PassBats();
    EXPECT_FLOAT_EQ(g->timePenalty, 120.0f);
}

TEST_F(PedalGame20Test, AShotDownDevilonHoldsTheLastFrameOfItsFall)
{
    CPedalGame08* g = playing();
    ASSERT_NE(g, nullptr);
    CDevilon& d = *g->devilon;
    for (int i = 0; i < DEVILON_NUM; i++) {
        EXPECT_GE(d.frame[i], 0.0f);
        // The flying motions start at different frames within the loop, so the test checks a range
        // and no exact value.
        EXPECT_LT(d.frame[i], pg20bank::kFlyEnd - 1.0f);
        EXPECT_EQ(d.fxId[i], 17037 + i);
    }
    // The devilon is brought down by hand: a dead one plays the fall motion, which has to begin at
    // frame 0.
    d.alive[3] = false;
    d.frame[3] = 0.0f;
    for (int i = 0; i < 300; i++) {
        d.Main();
        ASSERT_LE(d.frame[3], pg20bank::kFallEnd);
        // Devilons 0 and 4 are still alive and keep looping in the flying motion, so one fall must
        // not disturb the frames of the neighbours.
        for (int k : {0, 4})
            ASSERT_LE(d.frame[k], pg20bank::kFlyEnd + 1.0f);
    }
    // The fall stops one frame before the motion's end and stays there. 300 calls run long past
    // it, so a wrap back to the start would show.
    EXPECT_EQ(d.frame[3], pg20bank::kFallEnd - 1.0f);
    EXPECT_FALSE(d.alive[3]);
}

}  // namespace
