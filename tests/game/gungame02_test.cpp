// Mini game 1, the stage show, over the mini-game fixture with banks 70 and
// 310 written by the test: the set-up by player mode and level, the crowd's
// copies, the zombies' movement tables, walks, dances and jumps, the show
// phases, the READY work and the frame work's counters, the clean-up, and a
// whole play through the game manager.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "game/app/mini_game_tbl.h"
#include "game/players/camera/camera_ctrl.h"
#include "graphics/hy_container.h"
#include "tests/game/gungame02_fixture.h"

namespace {

using g02test::Gun02Test;

// ---------------------------------------------------------------------------
// Set-up

TEST_F(Gun02Test, SetUpFollowsPlayerModeAndLevelWithTheSeededGenerator)
{
    // One case of the set-up. Mode 0 activates side 0, mode 1 side 1 and mode 2 both; mark is the
    // success mark expected for the level, with the two-player rise already worked in.
    struct Row {
        int mode, level;
        uint8_t active[2];
        float mark;
    };
    // Levels outside 0 to 15 (16, -1 and 120 here) must fall back to the mark of level 0, 0.00033.
    // Two players divide the mark by 0.95, so level 0 in mode 2 expects about 0.000347, while
    // level 15 still has its own value.
    const Row rows[] = {
        {0, 0, {1, 0}, 0.00033f},        {1, 0, {0, 1}, 0.00033f},       {2, 0, {1, 1}, 0.00033f / 0.95f},
        {2, 9, {1, 1}, 0.00027f / 0.95f}, {0, 15, {1, 0}, 0.00022f},     {0, 16, {1, 0}, 0.00033f},
        {1, -1, {0, 1}, 0.00033f},       {0, 120, {1, 0}, 0.00033f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "mode " << r.mode << " level " << r.level);
        // The draws of Init, in its order, replayed from the same seed.
        KfRandomSeedI(777 + r.level);
        // The order of these draws is part of the check: both kinds, both cheer intervals, both
        // routes, the crowd's picks, then the life box. Declarators in one statement are
        // initialised from left to right, so kind0 takes the first number and kind1 the second.
        // Another draw added to Init, or a swapped pair, shifts every value after it and has to be
        // mirrored here.
        const int kind0 = int(KfRandomI(2)), kind1 = int(KfRandomI(2));
        const int cheer0 = 18 + 3 * int(KfRandomI(6)), cheer1 = 18 + 3 * int(KfRandomI(6));
        const int route0 = int(KfRandomI(3)), route1 = int(KfRandomI(3));
        int picks[GUN02_CROWD_NUM];
        for (int& p : picks)
            p = int(KfRandomI(8));
        const int box = int(KfRandomI(5));
        // The replay above has used up numbers, so the seed is set again; without it the game
        // would go on from the middle of the sequence and match none of the expected values.
        KfRandomSeedI(777 + r.level);
        CGunGame02* game = standalone(r.mode, r.level);
        EXPECT_EQ(game->playerActive[0], r.active[0]);
        EXPECT_EQ(game->playerActive[1], r.active[1]);
        EXPECT_EQ(game->playerShown[0], r.active[0]);
        EXPECT_EQ(game->playerShown[1], r.active[1]);
        EXPECT_FLOAT_EQ(game->successMark, r.mark);
        EXPECT_EQ(game->performerPeriod, 124) << "150 / 1.2 in single precision is just below 125";
        EXPECT_FLOAT_EQ(game->performerSpeed, 1.2f);
        EXPECT_EQ(game->showPhase, 0);
        EXPECT_EQ(game->performerKind[0], kind0);
        EXPECT_EQ(game->performerKind[1], kind1);
        // The starting x hangs on the kind drawn for that performer: kind 1 moves it to the
        // negative side, and the other kind keeps it near the middle or at 21.01.
        EXPECT_FLOAT_EQ(game->performerDraw[0].position.x, kind0 == 1 ? -66.1f : 0.16f);
        EXPECT_FLOAT_EQ(game->performerDraw[1].position.x, kind1 == 1 ? -45.1f : 21.01f);
        EXPECT_EQ(game->cheerInterval[0], cheer0);
        EXPECT_EQ(game->cheerInterval[1], cheer1);
        EXPECT_EQ(game->performerVariant[0], route0);
        EXPECT_EQ(game->performerVariant[1], route1);
        for (int m = 0; m < GUN02_CROWD_NUM; m++)
            ASSERT_EQ(game->audiencePicks[m], picks[m]) << m;
        EXPECT_EQ(game->lifeBoxPos.x, BOXAPPERPOS[box].x);
        EXPECT_EQ(game->lifeBoxPos.z, BOXAPPERPOS[box].z);
        EXPECT_FLOAT_EQ(game->lifeBoxRadius, 4.0f);
        EXPECT_EQ(game->lifeBoxEnable, 0) << "the life box is set up but never switched on";
        EXPECT_EQ(game->gaugeSteps, 100);
        EXPECT_EQ(game->cycleTimerA, 0);
        EXPECT_EQ(game->cycleTimerB, 15);
        EXPECT_FLOAT_EQ(game->curtainAlpha, 1.0f);
        EXPECT_FLOAT_EQ(game->stageMark.x, 670.0f);
        EXPECT_FLOAT_EQ(game->bgItemDraw.position.y, -9.3f);
        for (int z = 0; z < 2; z++) {
            EXPECT_EQ(game->performerState[z], 23);
            EXPECT_EQ(game->performerShown[z], 1);
            EXPECT_EQ(game->performerEffectIds[z], 18009 + z);
            EXPECT_EQ(game->propDraw[z].rotation.x, 0x4000);
        }
        const int ids[13] = {18000, 18021, 18022, 18005, 18006, 18011, 18012, 18007, 18008, 18009, 18010, 18001, 18002};
        for (int k = 0; k < 13; k++)
            EXPECT_EQ(game->effectIds[k], ids[k]);
        for (int i = 0; i < GUN02_FIREWORKS; i++) {
            EXPECT_EQ(game->fireworkEffectIds[i], 18013 + i);
            EXPECT_EQ(game->lightEnabled[i], 1);
            EXPECT_FLOAT_EQ(game->lightThresholds[i], 5.0f * float(i));
        }
        CCameraCtrl* cam = game->camera.Get();
        ASSERT_NE(cam, nullptr);
        EXPECT_EQ(cam->mode, 0);
        EXPECT_EQ(cam->fovy, 8191);
        camtest::expectVecNear(cam->restPos, 0, 30, 200);
        camtest::expectVecNear(cam->target, 0, 15, 100);
        camtest::expectVecNear(cam->up, 0, 1, 0);
        EXPECT_EQ(cam->up.w, 1.0f);
    }
}

// Init and InitLifeBox run 200 times without a new seed, so the generator moves on and the draws
// spread over their whole range. The sets then show two things: no value leaves its table, and
// each table value turns up at least once.
TEST_F(Gun02Test, CheerIntervalsAndLifeBoxRowsStayOnTheirTables)
{
    std::set<int> cheers, boxes;
    CGunGame02* game = standalone(0, 0);
    for (int i = 0; i < 200; i++) {
        game->Init();
        game->InitLifeBox();
        for (int v : game->cheerInterval) {
            EXPECT_TRUE(v >= 18 && v <= 33 && v % 3 == 0) << v;
            cheers.insert(v);
        }
        // The row stays -1 when no table row matches, which the assertion below catches. Matching
        // uses x and y alone and the last match wins, so the five rows must differ in one of these
        // for the count of five at the end to be reachable.
        int row = -1;
        for (int r = 0; r < 5; r++)
            if (game->lifeBoxPos.x == BOXAPPERPOS[r].x && game->lifeBoxPos.y == BOXAPPERPOS[r].y)
                row = r;
        ASSERT_GE(row, 0);
        boxes.insert(row);
        EXPECT_EQ(game->lifeBoxPos.w, 1.0f);
        EXPECT_EQ(game->lifeBoxScale.x, 1.0f);
    }
    // The six intervals are 18, 21, 24, 27, 30 and 33, that is 18 + 3 * n for n from 0 to 5.
    EXPECT_EQ(cheers.size(), 6u);
    EXPECT_EQ(boxes.size(), 5u);
}

TEST_F(Gun02Test, CrowdCopiesEveryMemberAndASecondStartReleasesTheFirstCopies)
{
    CGunGame02* game = standalone(0, 0);
    // Object number of the first member in each of the five groups. Member k of group g is copied
    // from object first[g] + k, so the third member of group 1 comes from object 42 + 2 = 44.
    const int first[5] = {26, 42, 58, 74, 92};
    std::vector<HyObject3D*> before;
    for (int g = 0; g < 5; g++) {
        for (int k = 0; k < GUN02_CROWD_GROUP_MAX; k++) {
            HyObject3D* m = game->audienceModels[g][k];
            // The groups differ in size while the array has the same width for each, so slots from
            // the group's own count upwards must be null. Code that walks the array has to test
            // for that, as the loop before the clean-up does.
            if (k >= AudienceMotionMax[g]) {
                EXPECT_EQ(m, nullptr);
                continue;
            }
            HyObject3D* source = DataMgr_GetObject3D(GUN02_BANK, first[g] + k);
            ASSERT_NE(m, nullptr);
            EXPECT_NE(m, source) << "a copy, not the bank's own";
            // The copy is an object of its own but draws the same model as its source, so
            // releasing a copy must not be taken as releasing the model data.
            EXPECT_EQ(m->GetDrawState().model, source->GetDrawState().model);
            EXPECT_EQ(game->audienceTextures[g][k], m->GetDrawState().texture);
            before.push_back(m);
        }
    }
    ASSERT_EQ(before.size(), 84u);
    // This second start comes without a FreeObject in between. It has to release the earlier
    // copies itself, as the slots are about to be overwritten and would be the last pointers to
    // them.
    game->InitAudienceTexture();
    for (HyObject3D* m : before)
        EXPECT_EQ(m->GetListState(), uint32_t(HY_CONTAINER_DESTROYED));
    EXPECT_NE(game->audienceModels[4][17], nullptr);
    // The clean-up hands every copy back too.
    std::vector<HyObject3D*> second;
    // The pointers are gathered before the clean-up because FreeObject sets the slots to null,
    // after which the released copies could no longer be found through the game.
    for (auto& g : game->audienceModels)
        for (HyObject3D* m : g)
            if (m)
                second.push_back(m);
    game->FreeObject();
    for (HyObject3D* m : second)
        EXPECT_EQ(m->GetListState(), uint32_t(HY_CONTAINER_DESTROYED));
    EXPECT_EQ(game->audienceModels[0][0], nullptr);
}

TEST_F(Gun02Test, BackgroundLightsResetToAMode)
{
    CGunGame02* game = standalone(0, 0);
    ASSERT_NE(game->bgLightMotion, nullptr);
    EXPECT_EQ(game->bgLightDone[0], 1) << "INIT lights light 0";
    // One value of each kind is made non-zero first, on different lights, so that a reset that
    // skips a field or stops at light 0 shows up. Light 0 needs no such change for its done flag,
    // which INIT has already set.
    game->bgLightFrames[1] = 40.0f;
    game->bgLightDone[2] = 1;
    game->lightClock = 150;
    game->InitBGLight(3);
    EXPECT_EQ(game->bgLightMode, 3);
    EXPECT_EQ(game->lightClock, 0u);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(game->bgLightFrames[i], 0.0f);
        EXPECT_EQ(game->bgLightDone[i], 0);
        EXPECT_EQ(game->bgLightModels[i]->GetDrawState().motion, game->bgLightMotion);
        EXPECT_EQ(game->bgLightModels[i]->GetDrawState().frame, 0.0f);
    }
}

// ---------------------------------------------------------------------------
// Zombies

TEST_F(Gun02Test, ZombiesStartWalkingFromTheirFirstPoints)
{
    // Two-player mode is needed here so that both zombies are set up; their states, start points
    // and motions come from separate tables.
    CGunGame02* game = standalone(2, 0);
    EXPECT_EQ(game->zombieState[0], 1);
    EXPECT_EQ(game->zombieState[1], 11);
    EXPECT_EQ(game->zombieDraw[0].position.x, POINTS_ONE[0].x);
    EXPECT_EQ(game->zombieDraw[0].position.z, POINTS_ONE[0].z);
    EXPECT_EQ(game->zombieDraw[1].position.x, POINTS_TWO[1].x);
    EXPECT_EQ(game->zombieDraw[1].position.z, POINTS_TWO[1].z);
    EXPECT_EQ(game->zombieObj[0]->GetDrawState().motion, data(225)) << "state 1 walks motion 11";
    EXPECT_EQ(game->zombieObj[1]->GetDrawState().motion, data(208)) << "state 11 walks motion 8";
    EXPECT_EQ(game->motionIndex[0], 11);
    // The motion index of the second zombie is shifted by 12 from its motion number, so motion 8
    // is held as 20. The first zombie's index is the plain motion number.
    EXPECT_EQ(game->motionIndex[1], 12 + 8);
    // moveStep names the entry to load next, not the one running: it is already 1 while entry 0 is
    // being walked. The later tests that set moveStep by hand before GotoNextState rely on this.
    EXPECT_EQ(game->moveStep[0], 1);
    EXPECT_EQ(game->moveStep[1], 1);
    // The tables' points and codes.
    EXPECT_EQ(MOVETABLEONE[0][2].state, 5);
    EXPECT_EQ(MOVETABLEONE[0][2].pos.y, 12.0f);
    EXPECT_EQ(MOVETABLEONE[2][9].state, 21);
    EXPECT_EQ(MOVETABLEONE[1][14].shamOffset.x, 20.0f);
    EXPECT_EQ(MOVETABLEONE[1][13].shamOffset.x, -20.0f);
    EXPECT_EQ(MOVETABLETWO[1][10].state, 17);
    EXPECT_EQ(MOVETABLETWO[2][3].shamOffset.x, 20.0f);
    EXPECT_EQ(MOVETABLETWO[0][21].state, 0) << "entries past 20 are empty";
    // The two tables are tied together by their repeat counts: at the same route and entry they
    // must add up to 2. A change to one side's repeat therefore needs the opposite change on the
    // other side. Entries after 20 are left out because they are empty.
    for (int r = 0; r < 3; r++)
        for (int e = 0; e <= 20; e++)
            EXPECT_EQ(MOVETABLEONE[r][e].repeat + MOVETABLETWO[r][e].repeat, 2);
}

TEST_F(Gun02Test, AWalkEndsWhereTheAnimationLeftTheBodyAndTheLoopFollowsTheShowPhase)
{
    setScale(1.0f);
    CGunGame02* game = standalone(0, 0);
    const KfVectorNNGL start = game->zombieDraw[0].position;
    int frames = 0;
    // moveStep changes when the next entry is loaded, so this loop ends on the frame the walk
    // finishes. The limit turns a walk that never ends into a failed assertion instead of a hang.
    while (game->moveStep[0] == 1 && frames < 100) {
        game->updateZombState();
        frames++;
    }
    ASSERT_EQ(game->zombieState[0], 0) << "entry 1 of the table";
    // One update moves the animation on by the performer speed of 1.2, hence the end frame divided
    // by 1.2 and rounded up. One frame of slack is left for the rounding that adds up over the
    // steps.
    EXPECT_NEAR(frames, int(std::ceil(g02test::kWalkEnd / 1.2f)), 1);
    EXPECT_NEAR(game->zombieDraw[0].position.x, start.x + g02test::kWalkX, 1e-4f) << "not the table's point 15.2";
    EXPECT_NEAR(game->zombieDraw[0].position.z, start.z + g02test::kWalkZ, 1e-4f);
    EXPECT_EQ(game->zombieDraw[0].position.y, -8.0f);
    EXPECT_EQ(game->moveStep[0], 0) << "show phase 0 loops over entries 0 and 1";
    // Entry 0 again, from the walked-to place.
    const KfVectorNNGL second = game->zombieDraw[0].position;
    // frames still holds the count of the first walk, so the limit of 200 covers both walks
    // together.
    while (game->moveStep[0] == 0 && frames < 200) {
        game->updateZombState();
        frames++;
    }
    EXPECT_EQ(game->zombieState[0], 1);
    EXPECT_NEAR(game->zombieDraw[0].position.x, second.x + g02test::kWalkX, 1e-4f);
    EXPECT_EQ(game->moveStep[0], 1);
    // The show phase rises inside the loop: entry 1, then 2, not 0.
    game->showPhase = 1;
    game->GotoNextState(0, nullptr);
    EXPECT_EQ(game->moveStep[0], 2);
    game->GotoNextState(0, nullptr);
    EXPECT_EQ(game->zombieState[0], 5);
    const int route = game->performerVariant[0];
    EXPECT_EQ(game->jumpTarget[0].x, MOVETABLEONE[route][2].pos.x) << "a jump entry only names the target";
    EXPECT_EQ(game->zombieObj[0]->GetDrawState().motion, data(221));
    // Entry 2 is running and moveStep is 3, so these five calls load entries 3 to 7. After entry 7
    // the next one is the start of the loop, 2, because the show phase is still 1.
    for (int e = 3; e <= 7; e++)
        game->GotoNextState(0, nullptr);
    EXPECT_EQ(game->moveStep[0], 2) << "show phase 1 loops over entries 2 to 7";
    game->showPhase = 2;
    // A rise of the show phase does not cut the current loop short: entries 2 to 7 are played
    // through once more, and only past entry 7 does the step go on to 8 instead of back to 2.
    for (int e = 2; e <= 7; e++)
        game->GotoNextState(0, nullptr);
    EXPECT_EQ(game->moveStep[0], 8);
    for (int e = 8; e <= 20; e++)
        game->GotoNextState(0, nullptr);
    EXPECT_EQ(game->moveStep[0], 8) << "show phase 2 loops over entries 8 to 20";
}

TEST_F(Gun02Test, ADanceWithRepeatOnePlaysTwiceAndTheNextEntryStandsOnTheTablesPoint)
{
    setScale(1.0f);
    CGunGame02* game = standalone(1, 0);
    game->performerVariant[1] = 0;
    game->showPhase = 2;
    // Entry 13 lies in the loop of entries 8 to 20, which is why the show phase is set to 2 first.
    // The GotoNextState call then loads this entry straight away.
    game->moveStep[1] = 13;  // Q0 19: dance 5
    game->GotoNextState(1, nullptr);
    ASSERT_EQ(game->zombieState[1], 19);
    EXPECT_EQ(game->zombieObj[1]->GetDrawState().motion, data(188 + 5));
    EXPECT_EQ(game->moveRepeat[1], 1);
    // At speed 1 an update is exactly one animation frame, so the two plays take twice the dance's
    // end frame with no rounding. It is set after the entry is loaded and before the first update.
    game->performerSpeed = 1.0f;
    // The body is moved away from any expected place, so the final position can only be right if
    // the next entry sets it from its table point. This is the opposite of a walk followed by a
    // walk, which goes on from where the body stands.
    game->zombieDraw[1].position = KfVectorPoint(3.0f, -8.0f, 3.0f);
    int frames = 0;
    while (game->zombieState[1] == 19 && frames < 100) {
        game->updateZombState();
        frames++;
    }
    EXPECT_EQ(frames, 2 * int(g02test::kDanceEnd));
    EXPECT_EQ(game->zombieState[1], 12);
    EXPECT_EQ(game->zombieDraw[1].position.x, POINTS_TWO[0].x);
    EXPECT_EQ(game->zombieDraw[1].position.z, POINTS_TWO[0].z);
    EXPECT_EQ(game->zombieObj[1]->GetDrawState().motion, data(205)) << "state 12 walks motion 10";
}

TEST_F(Gun02Test, JumpsFlyTheParabolaForTheShowPhasesFrameCount)
{
    setScale(1.0f);
    struct Row {
        int phase;
        int64_t frames;
    };
    // The flight time is 150 divided by the speed, cut to a whole number: speed 1.5 gives 100
    // frames and 2.3 gives 65 (from 65.2). Speed 1.2 gives 124, as the division falls just short
    // of 125.
    for (const Row r : {Row{0, 124}, Row{1, 100}, Row{2, 65}}) {
        SCOPED_TRACE(r.phase);
        CGunGame02* game = standalone(0, 0);
        game->performerVariant[0] = 0;
        game->moveStep[0] = 2;  // P3 5: up to the platform at 12
        game->showPhase = 1;
        game->GotoNextState(0, nullptr);
        // The speed is set directly while the show phase stays 1, so that entry 2 keeps its place
        // in the loop. The flight frame count checked below must then come from this speed, not
        // from the value left by the set-up.
        game->performerSpeed = ZOMBSPEED[0] * SPEED_PHASE[r.phase];
        const KfVectorNNGL s = game->zombieDraw[0].position;
        const KfVectorNNGL t = POINTS_ONE[3];
        int guard = 0;
        // State 5 is the take-off motion on the ground; the flight itself is state 4 and the
        // landing state 6. The start point s stays valid because the body does not leave it before
        // state 4.
        while (game->zombieState[0] == 5 && guard++ < 50)
            game->updateZombState();
        ASSERT_EQ(game->zombieState[0], 4);
        ASSERT_EQ(game->performerPeriod, r.frames);
        const float n = float(r.frames);
        // With h = N / 4, gravity g = |dy| / 4 / h² and speed vy = 3gh, the top comes at 3h and
        // the rise at N is 12gh² - 8gh² = |dy|. For N = 100 and a climb of 20: h = 25, g = 0.008,
        // vy = 0.6; the top at frame 75 is 22.5 up, and frame 100 is 20 up. The fixed lift of 5 is
        // added on top.
        const float h = float(double(r.frames) * 0.25);
        const float gravity = std::fabs(t.y - s.y) * 0.25f / (h * h);
        const float vy = gravity * h * 3.0f;
        EXPECT_NEAR(s.y + 5.0f, s.y + vy * 0.0f + 5.0f, 1e-6f);
        float peak = -1000.0f;
        // The loop stops one update short of N, because update N no longer shows a point of the
        // curve but lands. The height is computed afresh from the frame number, so the expected
        // error does not grow along the flight.
        for (int f = 1; f < r.frames; f++) {
            game->updateZombState();
            const double tt = f;
            const float y = float(double(s.y) + double(vy) * tt + 5.0 - 0.5 * double(gravity) * tt * tt);
            ASSERT_NEAR(game->zombieDraw[0].position.y, y, 1e-3f) << f;
            ASSERT_EQ(game->zombieState[0], 4);
            ASSERT_EQ(game->zombieObj[0]->GetDrawState().motion, data(223));
            peak = std::max(peak, game->zombieDraw[0].position.y);
        }
        EXPECT_NEAR(peak, s.y + 5.0f + 1.125f * std::fabs(t.y - s.y), 0.05f) << "the top at 0.75 N";
        const float beforeLanding = float(double(s.y) + double(vy) * n + 5.0 - 0.5 * double(gravity) * n * n);
        EXPECT_NEAR(beforeLanding, t.y + 5.0f, 1e-3f) << "the flight ends 5 above the target";
        // The landing update puts y exactly on the target, which drops the lift of 5 in one frame,
        // and switches to the landing motion.
        game->updateZombState();
        EXPECT_EQ(game->zombieState[0], 6);
        EXPECT_EQ(game->zombieDraw[0].position.y, t.y);
        // Dividing by n and multiplying again looks idle but repeats the rounding of a per-frame
        // step taken n times over.
        EXPECT_NEAR(game->zombieDraw[0].position.x, s.x + (t.x - s.x) / n * n, 1e-3f);
        EXPECT_NEAR(game->zombieDraw[0].position.z, s.z + (t.z - s.z) / n * n, 1e-3f);
        EXPECT_EQ(game->zombieObj[0]->GetDrawState().motion, data(222));
        const int step = game->moveStep[0];
        int land = 0;
        while (game->zombieState[0] == 6 && land++ < 50)
            game->updateZombState();
        EXPECT_GE(land, int(g02test::kLandEnd / game->performerSpeed));
        EXPECT_NE(game->moveStep[0], step) << "the next entry only after the landing motion";
    }
}

// ---------------------------------------------------------------------------
// Show phases

TEST_F(Gun02Test, ShowPhasesRiseByTheGaugesOneStepAFrame)
{
    struct Row {
        int mode;
        float g0, g1;
        int expect;
    };
    // A lone player needs 0.125 on their own gauge and the other side's gauge is ignored; two
    // players need a sum of 0.25. So 0.2 + 0.049 stays at phase 0 and 0.2 + 0.05 rises. The rows
    // at 0.3 pass the second limit too and show that one call still gives one step.
    const Row rows[] = {
        {0, 0.124f, 0.5f, 0}, {0, 0.125f, 0.5f, 1}, {1, 0.5f, 0.125f, 1}, {1, 0.124f, 0.124f, 0},
        {2, 0.2f, 0.049f, 0}, {2, 0.2f, 0.05f, 1},  {2, 0.3f, 0.3f, 1},   {0, 0.3f, 0.0f, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.mode << " " << r.g0 << " " << r.g1);
        CGunGame02* game = standalone(r.mode, 0);
        calls.clear();
        game->gauge[0] = r.g0;
        game->gauge[1] = r.g1;
        game->UpPhases();
        EXPECT_EQ(game->showPhase, r.expect) << "at most one step a frame";
        EXPECT_EQ(calls.streams.size(), size_t(r.expect));
        game->UpPhases();
        // The second limit is 0.3 for a lone player and 0.6 for the sum of two. It counts only if
        // the first call has already reached phase 1, since a step cannot be skipped.
        const bool second = (r.mode == 2 ? r.g0 + r.g1 >= 0.6f : (r.mode == 1 ? r.g1 : r.g0) >= 0.3f);
        EXPECT_EQ(game->showPhase, r.expect + (r.expect == 1 && second ? 1 : 0));
    }
}

TEST_F(Gun02Test, AStepChangesCameraSpeedSetMusicAndStage)
{
    CGunGame02* game = standalone(0, 0);
    CCameraCtrl* cam = game->camera.Get();
    HyCameraMotion* m63 = static_cast<HyCameraMotion*>(DataMgr_GetData(GUN02_BANK, 63));
    HyCameraMotion* m64 = static_cast<HyCameraMotion*>(DataMgr_GetData(GUN02_BANK, 64));
    // Both motions get a frame other than 0 beforehand, so that a rewind can be told from a motion
    // left alone.
    m63->SetFrame(7.0f);
    m64->SetFrame(9.0f);
    calls.clear();
    game->gauge[0] = 0.2f;
    const int8_t sub = game->subPhase;
    game->UpPhases();
    ASSERT_EQ(game->showPhase, 1);
    EXPECT_EQ(cam->motion, m63);
    EXPECT_EQ(cam->mode, 4);
    EXPECT_EQ(m63->GetFrame(), 0.0f) << "from frame 0";
    EXPECT_EQ(calls.count(279155), 1);
    EXPECT_NE(game->subPhase, sub) << "the base's stage change";
    EXPECT_FLOAT_EQ(game->performerSpeed, 1.5f);
    EXPECT_FLOAT_EQ(game->speedFactor, 1.5f);
    EXPECT_EQ(game->setObj1, DataMgr_GetObject3D(GUN02_BANK, 18));
    EXPECT_EQ(game->setObj2a, DataMgr_GetObject3D(GUN02_BANK, 19));
    EXPECT_EQ(game->setMotion, data(182));
    EXPECT_EQ(game->setObj2a->GetDrawState().motion, data(182));
    ASSERT_EQ(calls.streamStops.size(), 1u);
    EXPECT_EQ(calls.streamStops[0], 0);
    ASSERT_EQ(calls.streams.size(), 1u);
    EXPECT_EQ(calls.streams[0], std::make_pair(0, 35));
    // Already in mode 4: the new motion keeps its frame.
    game->gauge[0] = 0.3f;
    game->UpPhases();
    ASSERT_EQ(game->showPhase, 2);
    EXPECT_EQ(cam->motion, m64);
    EXPECT_EQ(m64->GetFrame(), 9.0f);
    EXPECT_FLOAT_EQ(game->performerSpeed, 2.3f);
    EXPECT_EQ(game->setObj1, DataMgr_GetObject3D(GUN02_BANK, 21));
    EXPECT_EQ(game->setObj2b, DataMgr_GetObject3D(GUN02_BANK, 20));
    EXPECT_EQ(game->setMotion, data(183));
    EXPECT_EQ(calls.streams.back(), std::make_pair(0, 58));
    // Nothing beyond show phase 2, and ChangeBgParam ignores other numbers.
    game->gauge[0] = 1.0f;
    game->UpPhases();
    EXPECT_EQ(game->showPhase, 2);
    HyObject3D* set1 = game->setObj1;
    game->ChangeBgParam(0);
    game->ChangeBgParam(3);
    EXPECT_EQ(game->setObj1, set1);
}

// ---------------------------------------------------------------------------
// Frame work

TEST_F(Gun02Test, FrameWorkSteppsCountersItemsAndStopsTheCheerSlotWhenNothingIsLit)
{
    setScale(1.0f);
    CGunGame02* game = standalone(0, 0);
    game->phase = MG_LOOP;
    game->cycleTimerA = 73;
    game->cycleTimerB = 20;
    // Item 1 moves on by 1 a frame and item 2 by 0.5. From half a frame before the end, item 1
    // reaches end + 0.5 and wraps, while item 2 goes from 10 to 10.5.
    game->bgItem1Frame = g02test::kItemEnd - 0.5f;
    game->bgItem2Frame = 10.0f;
    calls.clear();
    game->_frameWork(CGunGame02::Now());
    EXPECT_EQ(game->cycleTimerA, 74);
    EXPECT_EQ(game->cycleTimerB, 21);
    EXPECT_EQ(game->bgItem1Frame, 0.0f) << "back to 0 above the last frame";
    EXPECT_EQ(game->bgItem2Frame, 10.5f);
    EXPECT_EQ(game->bgItem2Model->GetDrawState().frame, 10.5f);
    EXPECT_EQ(game->lightCheck[0], 1);
    game->_frameWork(CGunGame02::Now());
    EXPECT_EQ(game->cycleTimerA, 0) << "75 wraps to 0";
    EXPECT_EQ(game->bgItem1Frame, 1.0f);
    ASSERT_EQ(calls.seStops.size(), 2u);
    EXPECT_EQ(calls.seStops[0], game->seSlotOwn);
    EXPECT_GE(game->seSlotOwn, 1);
    // The crowd's step flips each frame.
    const int32_t step = game->crowdStep;
    game->_frameWork(CGunGame02::Now());
    // The step must be 0 or 1 for this flip to hold; two frames bring it back to the same value.
    EXPECT_EQ(game->crowdStep, 1 - step);
}

TEST_F(Gun02Test, ReadyStartsTheShowOnceWhetherOrNotRetryBonusCameFirst)
{
    for (bool retry : {false, true}) {
        SCOPED_TRACE(retry);
        CGunGame02* game = standalone(0, 0);
        calls.clear();
        game->phase = retry ? MG_RETRYBONUS : MG_READY;
        const int64_t stamp = CGunGame02::Now();
        game->_readyWork(stamp);
        if (retry) {
            // RETRYBONUS calls it itself before the READY work.
            EXPECT_EQ(game->retryTargetDone, 1);
        }
        EXPECT_EQ(game->targetCount[0], 100);
        EXPECT_EQ(calls.count(279146), 2) << "two starts in the first frame";
        EXPECT_EQ(game->readyStamp, stamp);
        CCameraCtrl* cam = game->camera.Get();
        EXPECT_EQ(cam->motion, DataMgr_GetData(GUN02_BANK, 62));
        EXPECT_EQ(cam->mode, 4);
        EXPECT_EQ(cam->fovy, 12925);
        EXPECT_EQ(calls.count(279155), 0) << "show phase 0";
        // A value that the set-up would never leave serves as a marker: a second init_target_value
        // would put 100 back. The clock is moved on for the same reason, as a stamp taken again
        // would then differ.
        game->targetCount[0] = 7;
        game->phase = MG_READY;
        g02test::clockMs() += 500;
        game->_readyWork(CGunGame02::Now());
        EXPECT_EQ(game->targetCount[0], 7) << "init_target_value exactly once";
        EXPECT_EQ(calls.count(279146), 2);
        EXPECT_EQ(game->readyStamp, stamp);
    }
}

TEST_F(Gun02Test, ClearFreesTheShowKillsEffectsAndGivesBackTheCamera)
{
    CGunGame02* game = standalone(2, 0);
    ASSERT_NE(game->zombieObj[0], nullptr);
    // The pointer is kept because the clean-up sets the game's slot to null, and the object's own
    // list state is needed to prove the release.
    HyObject3D* zombie = game->zombieObj[0];
    ASSERT_NE(game->cheerA.scene, nullptr);
    // An effect is entered as live by hand so that the clean-up has one to kill; the count further
    // down wants exactly one kill, not one per clean-up path.
    rec.live.push_back(18001);
    calls.clear();
    game->phase = MG_CLEAR;
    game->Main();
    EXPECT_GE(calls.killAlls, 1);
    EXPECT_EQ(game->zombieObj[0], nullptr);
    EXPECT_EQ(game->shadowObj[1], nullptr);
    EXPECT_EQ(game->shamObj[1], nullptr);
    EXPECT_EQ(game->audienceModels[3][2], nullptr);
    EXPECT_EQ(game->cheerA.scene, nullptr);
    EXPECT_EQ(zombie->GetListState(), uint32_t(HY_CONTAINER_DESTROYED));
    EXPECT_EQ(game->crowdStep, 1);
    EXPECT_EQ(std::count(rec.kills.begin(), rec.kills.end(), 18001), 1);
    EXPECT_EQ(game->camera.Get()->fovy, 8191);
    calls.clear();
    game->Clear();
    EXPECT_EQ(calls.killAlls, 1) << "Clear itself kills every effect player";
    // A second clean-up (the destructor's) is harmless; the slot goes back.
    const int slot = game->seSlotOwn;
    ASSERT_GE(slot, 1);
    EXPECT_EQ(pSoundMgr->seSlotInUse[slot], 1);
    delete own_;
    own_ = nullptr;
    EXPECT_EQ(pSoundMgr->seSlotInUse[slot], 0);
}

// ---------------------------------------------------------------------------
// Through the game manager

TEST_F(Gun02Test, PlaysAsGameOneFromReadyIntoTheLoop)
{
    setScale(1.0f);
    ASSERT_NO_FATAL_FAILURE(enter(true, false));
    const bool ready = runTo(MG_READY);
    ASSERT_TRUE(ready) << "phase " << (g() ? int(g()->phase) : -1);
    CGunGame02* game = g();
    ASSERT_NE(game->zombieObj[0], nullptr);
    EXPECT_EQ(game->zombieState[0], 1);
    calls.clear();
    frame();
    EXPECT_EQ(calls.count(279146), 2);
    const int64_t stamp = game->readyStamp;
    EXPECT_EQ(game->camera.Get()->mode, 4);
    ASSERT_TRUE(runTo(MG_LOOP));
    EXPECT_EQ(game->lightCheck[0], 0) << "set by the frame work of the first LOOP frame";
    calls.clear();
    int plays = 0;
    for (int i = 0; i < 400 && (i == 0 || game->phase == MG_LOOP); i++) {
        // The time is judged before the frame runs, so a sound played in this frame passes only if
        // 4000 ms had already gone by since the READY stamp.
        const bool due = CGunGame02::Now() - stamp >= 4000;
        frame();
        if (calls.count(279155) > plays) {
            EXPECT_TRUE(due) << "not before 4000 ms";
            plays = calls.count(279155);
        }
    }
    EXPECT_EQ(plays, 1);
    EXPECT_EQ(game->lightCheck[0], 1);
    EXPECT_NE(game->moveStep[0], 1) << "the zombies walked on";
}

TEST_F(Gun02Test, ALonePlayersRetryBonusAlreadyRaisesTheShowBeforePlay)
{
    setScale(1.0f);
    // In RETRYBONUS itself, at a gauge of exactly 0.125.
    CGunGame02* alone = standalone(0, 0);
    alone->phase = alone->nextPhase = MG_RETRYBONUS;
    // 0.125 is exact in binary, so this tests the limit itself: reaching it is enough, passing it
    // is not needed.
    alone->gauge[0] = 0.125f;
    calls.clear();
    alone->Main();
    EXPECT_EQ(alone->showPhase, 1);
    EXPECT_EQ(alone->camera.Get()->motion, DataMgr_GetData(GUN02_BANK, 63));
    EXPECT_EQ(alone->camera.Get()->mode, 4);
    // A whole play after two lost tries (the base keeps the bonus to its
    // gauge steps: 0.125 would be given as 0.12).
    delete own_;
    own_ = nullptr;
    ASSERT_NO_FATAL_FAILURE(enter(true, false));
    // The bonus lies between the lone player's limits of 0.125 and 0.3, so it lifts the show to
    // phase 1 and no further, even after rounding to the gauge steps.
    g_MiniGameTbl[GUN02_GAME_NO].retryBonus = 0.2f;
    ASSERT_TRUE(runTo(MG_RETRYBONUS));
    CGunGame02* game = g();
    calls.clear();
    for (int i = 0; i < 400 && game->phase != MG_LOOP; i++)
        frame();
    EXPECT_EQ(game->showPhase, 1);
    ASSERT_FALSE(calls.streams.empty());
    EXPECT_EQ(calls.streams.back(), std::make_pair(0, 35));
    EXPECT_EQ(calls.count(279155), 1);
    // At show phase 0 the READY work selects motion 62. Here the phase is already 1 by then, so
    // motion 63 must still be in place when LOOP begins.
    EXPECT_EQ(game->camera.Get()->motion, DataMgr_GetData(GUN02_BANK, 63));
    EXPECT_EQ(game->targetCount[0], 100);
    EXPECT_NE(game->subPhase, 0) << "the base's stage change with its time bonus";
}

TEST_F(Gun02Test, ASideJoiningDuringPlayRestartsTheShowFromShowPhaseZero)
{
    setScale(1.0f);
    ASSERT_NO_FATAL_FAILURE(enter(true, false));
    ASSERT_TRUE(runTo(MG_LOOP));
    frame();
    CGunGame02* game = g();
    // The show is brought to phase 1 first; otherwise the return to phase 0 and to speed 1.2 after
    // the restart would prove nothing.
    game->gauge[0] = 0.2f;
    frame();
    ASSERT_EQ(game->showPhase, 1);
    HyObject3D* before = game->zombieObj[0];
    // Player 2 pays and presses START: the same task restarts for two.
    coin();
    press(1);
    EXPECT_EQ(game->playerMode, 2);
    ASSERT_TRUE(runTo(MG_INIT, 600));
    frame();
    // The restart reuses the same object, so INIT has to reset every field it depends on and
    // release the old models; no constructor or destructor runs to do it.
    ASSERT_EQ(g(), game);
    EXPECT_EQ(game->phase, MG_INIT);
    EXPECT_EQ(game->showPhase, 0);
    EXPECT_FLOAT_EQ(game->performerSpeed, 1.2f);
    EXPECT_EQ(game->playerActive[0], 1);
    EXPECT_EQ(game->playerActive[1], 1);
    EXPECT_FLOAT_EQ(game->successMark, SUCCESSMARK[game->level >= 0 && game->level < 16 ? game->level : 0] / 0.95f);
    ASSERT_NE(game->zombieObj[0], nullptr);
    EXPECT_EQ(before->GetListState(), uint32_t(HY_CONTAINER_DESTROYED)) << "the first start's zombie was released";
    EXPECT_EQ(game->zombieState[0], 1);
    EXPECT_EQ(game->zombieState[1], 11);
    EXPECT_EQ(game->moveStep[0], 1);
}

}  // namespace
