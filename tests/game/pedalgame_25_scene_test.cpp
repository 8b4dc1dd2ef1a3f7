// Mini game 25, the pie-dodging game: its configuration record and level
// tables, its camera task run frame by frame, and the game task's phases
// through the game manager with the simulated cabinet (players by mode,
// the ready frames, the failure show, the success scene, the stage effect).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "game/app/sound_mgr.h"
#include "graphics/hy_object3d.h"
#include "tests/game/pedalgame25_play_fixture.h"

namespace {

using pg25test::PieGameTest;

// ---------------------------------------------------------------------------
// Configuration record and tables.

TEST(PieGameConfig, ConfigReadRestoresEveryWordWhateverChangedIt)
{
    // Rows hold twenty words, so a word's index is twenty times its row plus its column: the 18.9
    // is word 4, and the third row starts at word 40 with the block of eight that Init later
    // overwrites per level.
    const float expected[P22_CONFIG_WORDS] = {
        0,  24, 27,  0,  18.9f, 0,  60,  0,  0,  -8,  0,   0.5f, 0.9f, 0,  -91, -16, -91, 16, -91, -32,
        -91, 32, -91, 2, 100,   1,  32,  16, 1,  1,   65,  65,   65,   65, 100, 120, 65,  65, 0,   30,
        10, 30, 60,  50, 100,   60, 30,  30, 1,  10,  8,   8,    8,    75, 0,   30,  30,  80, 60,
    };
    // The second round spoils the record after it has been read once, so a reader that fills it on
    // the first call and skips later ones would fail here.
    for (int round = 0; round < 2; round++) {
        for (int w = 0; w < P22_CONFIG_WORDS; w++)
            g_configData[w] = -12345.0f - float(w);
        // The filler runs from -12345 downwards and matches no expected value, so a word the read
        // leaves out shows up with its own index.
        ConfigRead();
        for (int w = 0; w < P22_CONFIG_WORDS; w++)
            EXPECT_EQ(g_configData[w], expected[w]) << "word " << w;
    }
}

TEST(PieGameConfig, TheSequencesEndAtTheirFirstMinusOneAndNameKnownKindsAndDepths)
{
    // The third sequence fills five cells and the first two fill three; the cells behind a
    // sequence must be negative as well, not just the one right after it.
    const int lengths[P22_PLAY_PHASES] = {3, 3, 5};
    for (int p = 0; p < P22_PLAY_PHASES; p++)
        for (int n = 0; n < P22_SEQ_LEN; n++) {
            const bool used = n < lengths[p];
            EXPECT_EQ(s_ThrowSpeedTbl[p][n] >= 0, used) << p << "," << n;
            EXPECT_EQ(s_ThrowTypeDistTbl[p][n] >= 0, used) << p << "," << n;
            if (used) {
                // The used entries serve as indexes, so they need an upper bound too: a distance
                // entry picks a row of s_EnemyDistTbl, as the lookup below does with throw 4 of
                // play phase 2.
                EXPECT_LT(s_ThrowSpeedTbl[p][n], P22_THROW_KINDS);
                EXPECT_LT(s_ThrowTypeDistTbl[p][n], 4);
            }
        }
    // Play phase 2's far throw flies the camera out to the far enemy and
    // back home at the release.
    EXPECT_EQ(s_EnemyDistTbl[s_ThrowTypeDistTbl[2][4]], -480.0f);
    // The table's name counts phases from one while the play phase counts from zero, so this row 4
    // belongs to the fifth throw of play phase 2. View B's 27 and 18.9 are the home values, the
    // same as words 2 and 4 of the configuration.
    EXPECT_EQ(s_Phase3DirectCamTbl[4].viewAEye.z, -400.0f);
    EXPECT_EQ(s_Phase3DirectCamTbl[4].viewBEye.z, 27.0f);
    EXPECT_EQ(s_Phase3DirectCamTbl[4].viewBTarget.y, 18.9f);
    EXPECT_EQ(s_Phase2DirectCamTbl[0].viewADuration, 136.5f);
    // Play phase 1 has three throws, so rows 0 to 2 are filled and row 3 is the first unused one.
    // The w component tells them apart: 1 in a filled point, 0 in an empty row.
    EXPECT_EQ(s_Phase2DirectCamTbl[3].viewAEye.w, 0.0f) << "unused rows are all zero";
    EXPECT_EQ(s_Phase2DirectCamTbl[2].viewBEye.w, 1.0f);
}

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class PieGameInitTest : public PieGameTest {};

TEST_F(PieGameInitTest, InitTakesTheLevelsRowNormAndPhaseNeedsByMode)
{
    // One case: the mode and level handed to the constructor, then the values expected after Init.
    // The eight flight values belong to configuration words 40 to 47, in order.
    struct Row {
        int mode, level;
        float flight[8];
        float norm, spread;
        int need1, need2;
    };
    // Levels 0, 7 and 15 are tried in modes 0 and 2. Flight values and spread depend on the level
    // alone, while the norm also changes with the mode (12 against 10 at level 0) and the phase
    // needs follow the mode only.
    const Row rows[] = {
        {0, 0, {10, 60, 60, 55, 90, 55, 60, 60}, 12, 0, 3, 9},
        {0, 7, {10, 50, 60, 45, 60, 30, 50, 50}, 19, 14, 3, 9},
        {0, 15, {10, 22, 60, 30, 33, 20, 22, 22}, 34, 30, 3, 9},
        {2, 0, {10, 60, 60, 55, 90, 55, 60, 60}, 10, 0, 5, 12},
        {2, 7, {10, 50, 60, 45, 60, 30, 50, 50}, 16, 14, 5, 12},
        {2, 15, {10, 22, 60, 30, 33, 20, 22, 22}, 28, 30, 5, 12},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "mode " << r.mode << " level " << r.level);
        auto* g = new CPedalGame22(root, PEDALGAME22_GAME_NO, static_cast<signed char>(r.mode),
                                   static_cast<signed char>(r.level));
        // A previous game's leftovers.
        for (float& w : g_configData)
            w = 777.0f;
        // These two and the 777s in the record stand for state that Init must not carry over; a
        // word it failed to reload would still read 777 below.
        g->successCount = 5;
        g->playPhase = 2;
        g->Init();
        // The level's values must win over the ones from the configuration: at level 0 word 41
        // ends as 60, although the plain record holds 30 there. Init therefore has to read the
        // record first and put the level's values on top.
        for (int k = 0; k < 8; k++)
            EXPECT_EQ(g_configData[40 + k], r.flight[k]) << "kind " << k;
        // Words 39, 56 and 58 lie outside the level's block, so they must hold the record's own
        // values again.
        EXPECT_EQ(g_configData[39], 30.0f);
        EXPECT_EQ(g_configData[56], 30.0f);
        EXPECT_EQ(g_configData[58], 60.0f);
        EXPECT_EQ(g->norm, r.norm);
        EXPECT_EQ(g->spreadPercent, r.spread);
        // Construction leaves 4 and 10 in these two fields; Init replaces them with 3 and 9 or
        // with 5 and 12.
        EXPECT_EQ(g->phaseNeed1, r.need1);
        EXPECT_EQ(g->phaseNeed2, r.need2);
        EXPECT_EQ(g->successCount, 0);
        EXPECT_EQ(g->playPhase, 0);
        EXPECT_EQ(g->throwState, P22_THROW_WAIT);
        EXPECT_EQ(g->slowRate, 1.0f);
        // Player 1 at x -8, player 2 at 8, both at z 0; hit points at the
        // scaled heights.
        EXPECT_EQ(g->players[0].position.x, -8.0f);
        EXPECT_EQ(g->players[1].position.x, 8.0f);
        // The heights are products, 20.6 times 0.9 being 18.54, so they are compared with a
        // rounding tolerance, unlike the plain copies around them.
        EXPECT_FLOAT_EQ(g->players[0].hitPoint.y, 20.6f * 0.9f);
        EXPECT_FLOAT_EQ(g->players[0].hitPoint.z, -1.8f);
        EXPECT_FLOAT_EQ(g->players[1].hitPoint.y, 12.5f * 0.9f);
        EXPECT_EQ(g->players[1].hitPoint.z, 0.0f);
        EXPECT_EQ(g->objs[2].position.z, -91.0f);
        EXPECT_EQ(g->objs[3].position.x, -20.0f);
        EXPECT_EQ(g->objs[4].position.x, 20.0f);
        EXPECT_EQ(g->objs[3].visible + g->objs[4].visible, 0);
        EXPECT_EQ(g->objs[5].position.z, -91.0f) << "the pies wait at the enemy";
        // The first pie starts with the flight value of kind 1, which is 60 at level 0 and 22 at
        // level 15.
        EXPECT_EQ(g->pieSpeed[0], r.flight[1]);
        EXPECT_EQ(g->camEye.z, 27.0f);
        EXPECT_FLOAT_EQ(g->camTarget.y, 18.9f);
        // Each case deletes its game, so that the next one starts without it under the root task.
        delete g;
    }
}

// ---------------------------------------------------------------------------
// The camera task, a child of a test task, run frame by frame.

class PieCameraTest : public PieGameTest {
protected:
    void SetUp() override
    {
        PieGameTest::SetUp();
        // A fatal failure in the base's SetUp only leaves that function, so it must be asked for
        // here before root is used.
        if (HasFatalFailure())
            return;
        // A plain task takes the game's place as parent, which lets the camera run with nothing
        // but its own fields set.
        parent_ = new MlTask(root);
        cam_ = new CP22CamMgr(parent_);
        // Eye and home start equal. The x values, 3 and 1, are kept off zero so that a move which
        // ends at home can be told from one that ends at the origin.
        cam_->eye = cam_->homeEye = KfVectorPoint(3.0f, 24.0f, 27.0f);
        cam_->target = cam_->homeTarget = KfVectorPoint(1.0f, 18.9f, -2.0f);
    }
    void TearDown() override
    {
        // Runs before the base's tear-down. If SetUp stopped early the pointer is still null, and
        // deleting null does nothing.
        delete parent_;
        PieGameTest::TearDown();
    }

    MlTask* parent_ = nullptr;
    CP22CamMgr* cam_ = nullptr;
};

TEST_F(PieCameraTest, TheOrbitCirclesAtRadiusFortyAndHeightTenAndEndsBehindHome)
{
    ASSERT_EQ(cam_->GetParent(), parent_);
    // SetMoveType returns 1 when it takes the move. The orbit's target is prepared in this call,
    // before a single Main: home's x and z, with the height lowered to 10.
    EXPECT_EQ(cam_->SetMoveType(P22_CAM_ORBIT), 1);
    EXPECT_EQ(cam_->target.x, 1.0f);
    EXPECT_EQ(cam_->target.y, 10.0f);
    EXPECT_EQ(cam_->target.z, -2.0f);
    float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
    // The step is 65353 / 240 cut down to 272. After 240 steps the angle is 65280, still short of
    // 65353; the 241st step makes 65552 and ends the move.
    int n = 0;
    // The bound of 400 keeps an orbit that never ends from hanging the test; the count checked
    // after the loop then reports it.
    while (cam_->moveType == P22_CAM_ORBIT && n < 400) {
        cam_->Main();
        n++;
        // The ending frame has already put the eye at (3, 10, -40), about 40.11 from the axis, so
        // it has to leave before the radius check with its tolerance of 0.01.
        if (cam_->moveType != P22_CAM_ORBIT)
            break;
        EXPECT_NEAR(std::hypot(cam_->eye.x, cam_->eye.z), 40.0f, 0.01f) << n;
        EXPECT_NEAR(cam_->eye.y, 10.0f, 1e-3f);
        minX = std::min(minX, cam_->eye.x);
        maxX = std::max(maxX, cam_->eye.x);
        minZ = std::min(minZ, cam_->eye.z);
        maxZ = std::max(maxZ, cam_->eye.z);
    }
    // 240 frames of steps of 65353 / 240, truncated, end in frame 241.
    EXPECT_EQ(n, 241);
    EXPECT_EQ(cam_->moveType, P22_CAM_IDLE);
    // A step turns the eye by about 1.5 degrees, so a full circle passes within 0.01 of 40 on both
    // sides of both axes. An arc that stopped short would miss one of the four limits.
    EXPECT_GT(maxX, 39.9f);
    EXPECT_LT(minX, -39.9f);
    EXPECT_GT(maxZ, 39.9f);
    EXPECT_LT(minZ, -39.9f) << "a full circle";
    // The end position mixes sources: x comes from home, the height stays the orbit's 10, and z is
    // the radius on the negative side.
    EXPECT_EQ(cam_->eye.x, 3.0f);
    EXPECT_EQ(cam_->eye.y, 10.0f);
    EXPECT_EQ(cam_->eye.z, -40.0f);
    EXPECT_EQ(cam_->target.y, 10.0f) << "the target stays as prepared";
}

TEST_F(PieCameraTest, AnEasedMoveFollowsOneMinusTheSquareOfWhatIsLeftAndSnapsAtItsEnd)
{
    cam_->viewAEye = KfVectorPoint(30.0f, 40.0f, 50.0f);
    cam_->viewATarget = KfVectorPoint(-10.0f, 0.0f, 5.0f);
    cam_->viewADuration = 10.0f;
    ASSERT_EQ(cam_->SetMoveType(P22_CAM_VIEW_A), 1);
    // One coordinate of the eye and one of the target are followed alongside the task, which
    // covers both points.
    float eye = cam_->eye.x, target = cam_->target.z;
    // Every frame moves on from the current place, not from the start, so the shares build up.
    // Frame 0 has share 0 and moves nothing; frame 1 has 1 - 0.9 * 0.9 = 0.19 and takes the eye's
    // x from 3 to 8.13.
    for (int f = 0; f < 10; f++) {
        const float t = float(f) / 10.0f;
        const float s = 1.0f - (1.0f - t) * (1.0f - t);
        eye = eye + (30.0f - eye) * s;
        target = target + (5.0f - target) * s;
        cam_->Main();
        // The tenth frame is left out because it sets the end position outright; the exact
        // comparisons after the loop cover it.
        if (f < 9) {
            EXPECT_NEAR(cam_->eye.x, eye, 1e-3f) << f;
            EXPECT_NEAR(cam_->target.z, target, 1e-3f) << f;
            EXPECT_EQ(cam_->moveType, P22_CAM_VIEW_A);
        }
    }
    EXPECT_EQ(cam_->moveType, P22_CAM_IDLE);
    EXPECT_EQ(cam_->eye.x, 30.0f);
    EXPECT_EQ(cam_->eye.z, 50.0f);
    EXPECT_EQ(cam_->target.x, -10.0f);

    // The way home takes 30 frames.
    ASSERT_EQ(cam_->SetMoveType(P22_CAM_HOME), 1);
    // After 29 frames the move must still be running, and the thirtieth call ends it, which pins
    // the duration from both sides.
    for (int f = 0; f < 29; f++)
        cam_->Main();
    EXPECT_EQ(cam_->moveType, P22_CAM_HOME);
    cam_->Main();
    EXPECT_EQ(cam_->moveType, P22_CAM_IDLE);
    EXPECT_EQ(cam_->eye.x, 3.0f);
    EXPECT_EQ(cam_->target.z, -2.0f);
}

TEST_F(PieCameraTest, AMoveOfOneFrameArrivesAtOnceAndTheRunningMoveIsNotRestarted)
{
    cam_->viewBEye = KfVectorPoint(0.0f, 4.4f, 30.0f);
    cam_->viewBTarget = KfVectorPoint(0.0f, 34.3f, -19.3f);
    // With a duration of one, the first frame is also the last. Its eased share would be 0, so
    // only the snap at the end can bring the camera to its goal.
    cam_->viewBDuration = 1.0f;
    ASSERT_EQ(cam_->SetMoveType(P22_CAM_VIEW_B), 1);
    // Asking for the type that is already running returns 0 and changes nothing.
    EXPECT_EQ(cam_->SetMoveType(P22_CAM_VIEW_B), 0) << "already running";
    cam_->Main();
    EXPECT_EQ(cam_->moveType, P22_CAM_IDLE);
    EXPECT_EQ(cam_->eye.y, 4.4f);
    EXPECT_EQ(cam_->target.z, -19.3f);

    // A longer move asked for again in its middle goes on where it was.
    cam_->viewBEye = KfVectorPoint(100.0f, 4.4f, 30.0f);
    cam_->viewBDuration = 20.0f;
    ASSERT_EQ(cam_->SetMoveType(P22_CAM_VIEW_B), 1);
    for (int f = 0; f < 5; f++)
        cam_->Main();
    // Nothing runs between these readings and the checks, so exact equality is right: a repeated
    // request must leave both the clock and the position alone.
    const float elapsed = cam_->elapsed;
    const float x = cam_->eye.x;
    EXPECT_EQ(cam_->SetMoveType(P22_CAM_VIEW_B), 0);
    EXPECT_EQ(cam_->elapsed, elapsed);
    EXPECT_EQ(cam_->eye.x, x);
    // A different type is accepted in the middle of a move. Going idle stops the camera where it
    // is, without a jump to either end.
    EXPECT_EQ(cam_->SetMoveType(P22_CAM_IDLE), 1);
    cam_->Main();
    EXPECT_EQ(cam_->eye.x, x) << "idle moves nothing";
}

// ---------------------------------------------------------------------------
// The game task through the game manager.

class PieGamePhaseTest : public PieGameTest {
protected:
    // A one-player game won on time, in the first frame of its success
    // scene (the scene set, the orbit running).
    CPedalGame22* intoSuccessScene()
    {
        // Player 1 plays alone, yet the success scene shows both players, which the callers check.
        CPedalGame22* g = playing(true, false);
        if (!g)
            return nullptr;
        g->timeLeft = 6000.0f;
        KfVectorNNGL at = KfVectorPoint(0, 0, 0);
        g->IncSuccessGauge(0, 1.0f, &at, 0, 1, 0);
        // The full gauge wins when the play's time ends.
        g->timeLeft = 2.0f;
        // The loop watches successStep and not the phase, so the helper stops in the very frame
        // that sets the scene. The 600 frames are only a limit.
        for (int i = 0; i < 600 && g->successStep == 0; i++)
            frame();
        EXPECT_EQ(g->phase, MG_SUCCESS);
        EXPECT_EQ(g->successStep, 1) << "the scene is set in the phase's first frame";
        EXPECT_NE(g->camMgr, nullptr);
        // A function that returns a value cannot use the fatal assertions, so a scene that was not
        // reached is handed back as null for the caller's ASSERT_NE to stop on.
        return g->successStep == 1 && g->camMgr ? g : nullptr;
    }
};

// The pair says whether player 1 and player 2 take part.
class PieGameModeTest : public PieGameTest, public testing::WithParamInterface<std::pair<bool, bool>> {};

TEST_P(PieGameModeTest, EachModeShowsItsPlayersAndTheSetUpMakesTheCameraTask)
{
    const auto [p0, p1] = GetParam();
    CPedalGame22* g = playing(p0, p1);
    ASSERT_NE(g, nullptr);
    // Mode 0 is player 1 alone, 1 is player 2 alone and 2 is both.
    EXPECT_EQ(g->playerMode, p0 && p1 ? 2 : p1 ? 1 : 0);
    EXPECT_EQ(g->objs[0].visible, p0 ? 1 : 0);
    EXPECT_EQ(g->objs[1].visible, p1 ? 1 : 0);
    EXPECT_EQ(g->Plays(0), p0);
    EXPECT_EQ(g->Plays(1), p1);
    EXPECT_EQ(g->objs[2].visible, 1);
    EXPECT_EQ(g->objs[7].visible, 1);
    // A hidden player has a model too. The success scene relies on this when it shows both players
    // after a one-player game.
    for (int s = 0; s < P22_OBJ_NUM; s++)
        EXPECT_NE(g->objs[s].model, nullptr) << s;
    // The copy belongs to the game, which is why ClearData destroys model 1 while it leaves the
    // bank's models alive.
    EXPECT_NE(g->objs[1].model, DataMgr_GetObject3D(PEDALGAME22_BANK, 24)) << "player 2 is a copy";
    EXPECT_EQ(g->objs[0].model->GetDrawState().motion, g->motions[P22_P1_STAND]);
    EXPECT_EQ(g->objs[2].model->GetDrawState().motion, g->motions[P22_MOT_ENEMY_STAND]);
    ASSERT_NE(g->camMgr, nullptr);
    EXPECT_EQ(g->camMgr->GetParent(), g);
    EXPECT_EQ(g->camMgr->eye.z, 27.0f);
    EXPECT_EQ(g->camMgr->homeTarget.y, g->camTarget.y);
    EXPECT_EQ(g->gaugeSteps, int(g->norm));
    ASSERT_NE(g->spriteScenes[0], nullptr);
    EXPECT_EQ(g->spriteActive[0] + g->spriteActive[1], 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, PieGameModeTest,
                         testing::Values(std::pair{true, false}, std::pair{false, true}, std::pair{true, true}));

TEST_F(PieGamePhaseTest, TheReadyFramesResetTheThrowTimerButStartTheirEffectAndTargetsOnce)
{
    // The game is entered by hand here because the frames before the play are the ones to watch.
    ASSERT_NO_FATAL_FAILURE(startPlay(true, false));
    gm()->gameNo = PEDALGAME22_GAME_NO;
    gm()->EnterMiniGame();
    CPedalGame22* g = g25();
    ASSERT_NE(g, nullptr);
    int readyFrames = 0, firsts = 0;
    // The identity check comes before the phase is read, since g must not be touched once the
    // manager has let go of it.
    for (int i = 0; i < 3000 && g25() == g && g->phase != MG_LOOP; i++) {
        // Start is held for a single frame and released again, so a rule phase that lasts longer
        // sees a fresh press each time.
        if (g->phase == MG_RULE) {
            button(0, gmtest::SW_START, true);
            frame();
            button(0, gmtest::SW_START, false);
        }
        // Taken before the frame runs, to tell the frame that does the set-up from the ones after
        // it.
        const int wasDone = g->readyDone;
        if (wasDone) {
            // Both fields are spoiled before each later frame: the timer must come back to 0.5,
            // while the 77 must survive because the targets are not made again.
            g->throwTimer = 99.0f;
            g->targetCount[0] = 77;
        }
        frame();
        const bool ready = g->phase == MG_READY || g->phase == MG_RETRYBONUS;
        if (!wasDone && g->readyDone) {
            firsts++;
            EXPECT_EQ(g->targetCount[0], int(g->norm)) << "the targets of the level";
            EXPECT_EQ(g->throwTimer, 0.5f);
        } else if (wasDone && ready) {
            readyFrames++;
            EXPECT_EQ(g->throwTimer, 0.5f) << "reset every frame";
            EXPECT_EQ(g->targetCount[0], 77) << "the targets are made once";
        }
    }
    EXPECT_EQ(firsts, 1);
    ASSERT_EQ(g->phase, MG_LOOP);
    // Guards against an empty proof: without several frames after the set-up, the checks of the
    // repeated reset would hardly have run.
    ASSERT_GT(readyFrames, 2);
    EXPECT_EQ(rec.createdCount(P22_FX_READY), 1);
    const SAcrPlayCreateParam* p = rec.lastCreated(P22_FX_READY);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->bank, PEDALGAME22_BANK);
    EXPECT_EQ(p->packageEntry, 18);
    EXPECT_EQ(p->resourceEntry, 37);
    EXPECT_EQ(p->layer, 5);
    EXPECT_EQ(p->rot[1], 0x8000);

    // The play's first frame ends the ready effect; a new Init arms it again.
    frame();
    EXPECT_FALSE(rec.alive(P22_FX_READY));
    g->Init();
    EXPECT_EQ(g->readyDone, 0);
}

TEST_F(PieGamePhaseTest, TheStageEffectIsMadeAnewInEveryFrameOfPlaySuccessFailureAndClose)
{
    CPedalGame22* g = playing();
    ASSERT_NE(g, nullptr);
    // Leaves some frames of play to count before the time runs out and the game is lost.
    g->timeLeft = 30.0f;
    std::vector<int> seen;
    for (int i = 0; i < 3000 && g25() == g && g->phase < MG_CLEAR; i++) {
        // The recorder's lists only grow here, so what one frame did is the difference between the
        // counts before and after it.
        const int before = rec.createdCount(P22_FX_STAGE);
        const int kills = int(std::count(rec.kills.begin(), rec.kills.end(), int(P22_FX_STAGE)));
        // The phase is read before the frame, since that is the phase whose step is about to run;
        // the frame itself may change it.
        const int phase = g->phase;
        frame();
        const int made = rec.createdCount(P22_FX_STAGE) - before;
        const int killed = int(std::count(rec.kills.begin(), rec.kills.end(), int(P22_FX_STAGE))) - kills;
        const bool every = phase == MG_LOOP || phase == MG_FAILED || phase == MG_CLOSE || phase == MG_SUCCESS;
        if (g25() != g || g->phase == MG_CLEAR)
            break;
        // One end and one creation per frame keep a single stage effect at a time. In the other
        // phases neither may happen.
        EXPECT_EQ(made, every ? 1 : 0) << "phase " << phase;
        EXPECT_EQ(killed, every ? 1 : 0) << "phase " << phase;
        if (seen.empty() || seen.back() != phase)
            seen.push_back(phase);
    }
    // Shows that the loop really passed through failure and close. A lost game does not reach
    // success, so the success scene's test counts the effect there.
    EXPECT_NE(std::find(seen.begin(), seen.end(), int(MG_FAILED)), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), int(MG_CLOSE)), seen.end());
    const SAcrPlayCreateParam* p = rec.lastCreated(P22_FX_STAGE);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->packageEntry, 3);
    EXPECT_EQ(p->resourceEntry, 22);
}

TEST_F(PieGamePhaseTest, TheFailedPhaseHidesEveryoneAndPlaysItsSoundsAtTheirFrames)
{
    CPedalGame22* g = playing(true, true);
    ASSERT_NE(g, nullptr);
    g->timeLeft = 2.0f;
    for (int i = 0; i < 20 && g->phase != MG_FAILED; i++)
        frame();
    ASSERT_EQ(g->phase, MG_FAILED);
    EXPECT_EQ(rec.createdCount(P22_FX_FAILED), 1);
    EXPECT_EQ(rec.lastCreated(P22_FX_FAILED)->packageEntry, 13);
    for (int s = 0; s <= 6; s++)
        EXPECT_EQ(g->objs[s].visible, 0) << s;
    EXPECT_EQ(g->objs[7].visible, 1) << "the stage stays";
    const int ids[4] = {SoundMgrSeId(24, 34019), SoundMgrSeId(24, 34013), SoundMgrSeId(13, 20102),
                        SoundMgrSeId(13, 20063)};
    const float volumes[4] = {1.0f, 2.0f, 1.0f, 2.0f};
    std::vector<int> at(4, -1);
    // Both lists are emptied together, because sound k and volume k are matched by index below.
    rec.se.clear();
    rec.seVolume.clear();
    for (int f = 1; f <= 200 && g->phase == MG_FAILED; f++) {
        const size_t before = rec.se.size();
        frame();
        // Looks only at the sounds this frame added, so each one can be tied to the frame counter
        // of the failure phase.
        for (size_t k = before; k < rec.se.size(); k++)
            for (int s = 0; s < 4; s++)
                if (rec.se[k].second == ids[s]) {
                    EXPECT_EQ(at[size_t(s)], -1) << "once";
                    at[size_t(s)] = g->failedFrames;
                    EXPECT_EQ(rec.seVolume[k], volumes[s]);
                }
    }
    // The frames stand in the order of ids. An entry still at -1 would mean its sound was not
    // played at all.
    EXPECT_EQ(at, (std::vector<int>{35, 165, 170, 175}));
}

TEST_F(PieGamePhaseTest, TheSuccessSceneRunsTheOrbitAndEndsOnlyAfterIt)
{
    CPedalGame22* g = intoSuccessScene();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->camMgr->moveType, P22_CAM_ORBIT);
    EXPECT_EQ(g->slowRate, 0.05f);
    EXPECT_EQ(g->objs[5].visible, 1);
    EXPECT_EQ(g->objs[6].visible, 0);
    EXPECT_EQ(g->objs[1].visible, 1) << "both players pose";
    EXPECT_EQ(g->objs[0].model->GetDrawState().motion, g->motions[P22_P1_DODGE]);
    EXPECT_EQ(g->itemPos[3].z, -90.0f + 0.75f * 0.0f);
    // The helper already ran the scene's first frame, so counting starts at 1 and frame n has made
    // n - 1 steps. At frame 100 the item has moved 99 times 0.75, from -90 to -15.75.
    int n = 1;
    int orbitEnded = -1;
    while (g->successStep == 1 && n < 600 && g25() == g) {
        const int phase = g->phase;
        const int made = rec.createdCount(P22_FX_STAGE);
        frame();
        n++;
        if (phase == MG_SUCCESS) {
            EXPECT_EQ(rec.createdCount(P22_FX_STAGE), made + 1) << "made anew in the success phase";
        }
        if (orbitEnded < 0 && g->camMgr && g->camMgr->moveType == P22_CAM_IDLE)
            orbitEnded = n;
        if (n == 100) {
            EXPECT_NEAR(g->itemPos[3].z, -90.0f + 0.75f * 99.0f, 1e-3f);
        }
        // The two checks only fence in the return to normal speed: still slow at 150, back to full
        // by 200.
        if (n == 150) {
            EXPECT_EQ(g->slowRate, 0.05f);
        }
        if (n == 200) {
            EXPECT_EQ(g->slowRate, 1.0f);
        }
    }
    EXPECT_EQ(g->successStep, 2);
    EXPECT_GT(orbitEnded, 0);
    EXPECT_GE(n, 241) << "more than 240 frames";
    // Once over, the scene keeps answering 1 when it is asked again.
    EXPECT_EQ(g->SuccessLoop(), 1);
}

// The scene waits for both: 240 frames of its own and the orbit's end. An
// orbit put back to its start at frame 200 keeps it going past 240 frames;
// an orbit ended at frame 10 leaves the 240 frames to decide.
// (SuccessLoop returns 1 once the scene is over.)
struct SuccessEndCase {
    // The frame, counted as in the scene's loop, at which the orbit is changed: put back to angle
    // 0, or else ended at once.
    int at;
    bool restartOrbit;
};
class PieSuccessEndTest : public PieGamePhaseTest, public testing::WithParamInterface<SuccessEndCase> {};

TEST_P(PieSuccessEndTest, TheSuccessSceneEndsOnlyAfterBothItsTimeAndTheOrbit)
{
    const SuccessEndCase c = GetParam();
    CPedalGame22* g = intoSuccessScene();
    ASSERT_NE(g, nullptr);
    int n = 1, orbitEnded = -1;
    while (g->successStep == 1 && n < 1000) {
        // Restarted at frame 200, the orbit needs its 241 frames again and ends near 441, far past
        // the scene's own 240. Ended at frame 10, it leaves only the time to wait for.
        if (n == c.at) {
            if (c.restartOrbit)
                g->camMgr->orbitAngle = 0;
            else
                g->camMgr->SetMoveType(P22_CAM_IDLE);
        }
        // Kept to show which condition came last: when the orbit is long over, the time must pass
        // 240 in the very step that ends the scene.
        const float before = g->flightTime;
        // The scene's own step and the camera task's, as a frame runs them;
        // the base's phase timing is left out.
        g->SuccessLoop();
        // The order matters: the camera runs after the scene's step, so the scene learns of the
        // orbit's end in the next round, which is the + 1 checked below.
        g->camMgr->Main();
        n++;
        if (orbitEnded < 0 && g->camMgr->moveType == P22_CAM_IDLE)
            orbitEnded = n;
        if (g->successStep == 2) {
            EXPECT_GT(g->flightTime, 240.0f);
            // The game's step runs before its camera task's: it sees the
            // orbit's end a frame later.
            EXPECT_GT(n, orbitEnded);
            if (c.restartOrbit)
                EXPECT_EQ(n, orbitEnded + 1) << "ends with the orbit";
            else
                EXPECT_LE(before, 240.0f) << "ends with its time";
        }
    }
    EXPECT_EQ(g->successStep, 2);
    EXPECT_EQ(g->SuccessLoop(), 1);
    if (c.restartOrbit)
        EXPECT_GT(n, 400) << "the restarted orbit ran its full circle";
    else
        EXPECT_LT(n, 250);
}

INSTANTIATE_TEST_SUITE_P(OrbitLongerOrShorter, PieSuccessEndTest,
                         testing::Values(SuccessEndCase{200, true}, SuccessEndCase{10, false}));

TEST_F(PieGamePhaseTest, TheClearPhaseForgetsTheModelsAndAgentsAndTheSecondSetUpMakesOneCameraTask)
{
    CPedalGame22* g = playing();
    ASSERT_NE(g, nullptr);
    CP22CamMgr* first = g->camMgr;
    ASSERT_NE(first, nullptr);
    // The set-up run again: the first camera task goes.
    g->SetupScene();
    // The killed task is still in memory until the clean-up, so its mark has to be read before the
    // two ExecCleanUp calls.
    EXPECT_NE(g->camMgr, first);
    EXPECT_TRUE(first->IsKilled());
    tasks.ExecCleanUp();
    modeTasks.ExecCleanUp();
    // Only children not marked as killed are counted, so a second living camera task would show.
    int children = 0;
    for (MlTask* c = g->GetFirstChild(); c; c = c->GetNextSibling())
        children += c->IsKilled() ? 0 : 1;
    EXPECT_EQ(children, 1);

    g->timeLeft = 2.0f;
    for (int i = 0; i < 3000 && g25() == g && g->phase != MG_FINISH; i++)
        frame();
    // The game object must still exist in the finish phase, or the fields below could not be read.
    ASSERT_EQ(g25(), g);
    EXPECT_EQ(g->camMgr, nullptr);
    for (const S_P22_OBJ& o : g->objs)
        EXPECT_EQ(o.model, nullptr);
    EXPECT_EQ(g->spriteScenes[0], nullptr);
    EXPECT_EQ(g->vanishFx[0].package, nullptr);
}

}  // namespace
