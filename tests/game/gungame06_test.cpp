// Mini game 5, the nailed door, made by the game manager and run frame by
// frame over the simulated cabinet: nail targets and gauge amounts by level,
// the three waves, the door, nails, figure and hands, the phases' set-ups,
// the shared pointers' ownership and the nails' effects while drawing. The
// tests hammer nails in through their extension fields; banks 74 and 311
// are written here from node models of known node positions and motions of
// known lengths.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

#include "game/app/data_mgr.h"
#include "game/gungames/door05/gun_game06.h"
#include "graphics/kf_varn/kf_math.h"
#include "tests/game/gungame06_fixture.h"

namespace {

using ggtest::FxRecord;
using namespace g06test;

using Gun06Test = DoorGameTest;

// ---------------------------------------------------------------------------
// Tables

TEST_F(Gun06Test, NailTargetAndGaugeAmountFollowTheLevelTable)
{
    struct Row {
        int mode, level;
        float target;
    };
    // Mode 2 reads the higher targets, while modes 0 and 1 share the lower ones. Levels 20 and -1
    // lie outside the sixteen rows and must give level 0's values, 20 and 36.
    const Row rows[] = {{0, 0, 20}, {1, 0, 20}, {2, 0, 36}, {0, 15, 52}, {2, 15, 76},
                        {0, 7, 26}, {2, 12, 58}, {0, 20, 20}, {2, -1, 36}};
    for (const Row& r : rows) {
        std::unique_ptr<CGunGame06> made(new CGunGame06(root, GUN06_GAME_NO, int8_t(r.mode), int8_t(r.level)));
        CGunGame06& game = *made;
        EXPECT_FLOAT_EQ(game.NailTarget(), r.target) << r.mode << "/" << r.level;
        // The phase is set by hand, so phase_manage runs without the game being in play. It then
        // fills in the target, but the gauge amount stays at 0.1 instead of being worked out from
        // it.
        game.phase = MG_READY;
        game.phase_manage();
        EXPECT_FLOAT_EQ(game.subPhaseTargets, r.target) << "outside play only the target is set";
        EXPECT_FLOAT_EQ(game.gaugeStep, 0.1f);
        const int32_t* row1 = game.NailRow(1);
        EXPECT_EQ(row1[0], 4);
        // Rows end with a 0. One player's row 1 has four nails, so index 4 is already the end. Two
        // players' row goes on, and its fifth entry is 17 although 17 is its highest nail, so rows
        // need not be in ascending order.
        EXPECT_EQ(row1[4], r.mode == 2 ? 17 : 0);
        EXPECT_EQ(game.NailRow(3)[r.mode == 2 ? 28 : 20], 0) << "the row ends";
    }
    // The same rows at every level.
    for (int l = 1; l < 16; l++)
        for (int k = 0; k < 90; k++) {
            // One counter walks the three rows of thirty entries: k = 47 is row 47 / 30 = 1,
            // column 47 % 30 = 17.
            EXPECT_EQ(CGunGame06::nail_list_one_player[l][k / 30][k % 30],
                      CGunGame06::nail_list_one_player[0][k / 30][k % 30]);
            EXPECT_EQ(CGunGame06::nail_list_two_player[l][k / 30][k % 30],
                      CGunGame06::nail_list_two_player[0][k / 30][k % 30]);
        }
}

TEST_F(Gun06Test, TargetDisplayAndGaugeAmountForOneAndTwoPlayers)
{
    play(true, false);
    EXPECT_EQ(g()->targetCount[0], 20);
    // Twenty steps of 0.5 / 20 make 0.5, and the added 0.00001 lifts the sum to 0.5002, so
    // rounding cannot leave a full count just short of the half.
    EXPECT_FLOAT_EQ(g()->gaugeStep, 0.5f / 20.0f + 0.00001f);
    again();
    play(true, true);
    // The two-player target of 36 is split into 18 for each player.
    EXPECT_EQ(g()->targetCount[0], 18);
    EXPECT_EQ(g()->targetCount[1], 18);
    EXPECT_EQ(g()->gaugeSteps, 18);
    // Each player's 18 steps of 1/36 also come to 0.5 plus the small margin, the same sum that one
    // player reaches with twenty.
    EXPECT_FLOAT_EQ(g()->gaugeStep, 1.0f / 36.0f + 0.00001f);
}

// ---------------------------------------------------------------------------
// Set-up

TEST_F(Gun06Test, SetUpSpeedTargetCameraDoorAndNails)
{
    ASSERT_TRUE(enterTo(GUN06_GAME_NO, MG_RULE));
    CGunGame06* game = g();
    EXPECT_FLOAT_EQ(G06_mot_speed, 1.0f);
    EXPECT_EQ(calls.count(GUN06_SE_DOOR_A), 1);
    EXPECT_EQ(calls.count(GUN06_SE_DOOR_B), 1);
    ASSERT_TRUE(game->camera);
    EXPECT_EQ(game->camera->fovy, 8191);
    EXPECT_FLOAT_EQ(game->camera->restPos.x, -5.0f);
    EXPECT_FLOAT_EQ(game->camera->restPos.y, 12.0f);
    EXPECT_FLOAT_EQ(game->camera->restPos.z, 38.0f);
    EXPECT_FLOAT_EQ(game->camera->target.z, -84.0f);
    EXPECT_FLOAT_EQ(game->camera->up.y, 1.0f);
    ASSERT_TRUE(game->door);
    // Raw addresses are compared here and below, so an equal but separate object would fail. The
    // figure and both hands must hold the very door the game holds.
    EXPECT_EQ(game->door->camera.Get(), game->camera.Get()) << "the door shares the game's camera";
    EXPECT_EQ(game->jesus->door.Get(), game->door.Get());
    EXPECT_EQ(game->hand1->door.Get(), game->door.Get());
    EXPECT_EQ(game->hand2->door.Get(), game->door.Get());
    for (int i = 0; i < GUN06_NAIL_NUM; i++) {
        ASSERT_TRUE(game->door->nails[i]);
        // Nail ids start at 150 and the index is zero-based, while the wave tables number nails
        // from 1. Nail 4 of a table is nail(3) with id 153.
        EXPECT_EQ(nail(i).id, 150 + i);
        EXPECT_FLOAT_EQ(nail(i).extension, 0.0f);
        EXPECT_FLOAT_EQ(nail(i).maxExtension, 100.0f);
        EXPECT_FLOAT_EQ(nail(i).collision.radius, 1.0f);
        EXPECT_NE(nail(i).gaugeScene, nullptr);
        EXPECT_NE(nail(i).crops, nullptr);
    }
    // The countdown starts anywhere from 30 to 90, so only the range can be checked.
    EXPECT_GE(game->door->idleTimer, 30);
    EXPECT_LE(game->door->idleTimer, 90);
    EXPECT_EQ(game->hand1->motion, ItemOf(71)) << "a hand starts with its appear motion";
    EXPECT_EQ(game->hand2->motionA, ItemOf(95));
    EXPECT_EQ(game->hand2->failMotion, ItemOf(93));
    EXPECT_EQ(game->frontModel, DataMgr_GetObject3D(GUN06_BANK, 14));
    // With this time the life box's window stays shut. The tests that need the box write a time of
    // their own.
    EXPECT_EQ(game->lifeBoxTime, -100);
    EXPECT_GE(game->lifeBoxWindow, 60);
    EXPECT_LE(game->lifeBoxWindow, 90);
    EXPECT_FLOAT_EQ(game->lifeBoxScale.x, 0.5f);
    EXPECT_EQ(game->coolDownP1, 1);
    EXPECT_EQ(game->gaugeSteps, 20);

    // Motion speeds by level; two players halve the target count.
    struct Row {
        int mode, level;
        float speed;
    };
    // The same game is set up again for each row, so Init must replace what it made before. The
    // last row returns to level 0: the speed has to come down from 2.4 to 1.0, and the global is
    // left at its normal value.
    for (const Row& r : {Row{0, 15, 5.0f}, Row{2, 7, 2.4f}, Row{0, 0, 1.0f}}) {
        game->level = int8_t(r.level);
        game->playerMode = int8_t(r.mode);
        game->Init();
        EXPECT_FLOAT_EQ(G06_mot_speed, r.speed) << r.level;
    }
    game->playerMode = 2;
    // An odd target shows the rounding: 37 / 2 is 18.5, and the step count keeps 18.
    game->subPhaseTargets = 37.0f;
    game->ApplyTargetValue();
    EXPECT_EQ(game->gaugeSteps, 18);
}

// ---------------------------------------------------------------------------
// Waves

TEST_F(Gun06Test, WavesPushTheirRowsAndEndOnTheFrameTheLastNailIsIn)
{
    play();
    CGunGame06* game = g();
    // Wave 1 came out on the first play frame, straight to 100.
    EXPECT_EQ(outNails(), (std::vector<int>{4, 8, 12, 13}));
    for (int n : {4, 8, 12, 13})
        EXPECT_FLOAT_EQ(nail(n - 1).extension, 100.0f);
    // A nail that reaches its maximum plays the full sound, one for each of the four nails. The
    // part sound belongs to a push that stops short of the maximum.
    EXPECT_EQ(calls.count(GUN06_SE_PUSH_FULL), 4);
    EXPECT_EQ(calls.count(GUN06_SE_PUSH_PART), 0);
    ASSERT_EQ(fx.count(GUN06_FX_PUSHED), 4);
    const ggtest::Fx* f = fx.last(GUN06_FX_PUSHED);
    EXPECT_EQ(f->a, 15);
    EXPECT_EQ(f->b, 33);
    EXPECT_EQ(f->bank, GUN06_BANK);
    // NailPos counts from zero, so 12 is the place of nail 13, the last entry of the row to be
    // pushed.
    expectAt(f->pos, NailPos(12), "at the last nail's place on the rig");
    EXPECT_EQ(game->subPhase, 0);

    // A nail out of no row blocks the end of the wave.
    hammerAll();
    nail(19).extension = 50.0f;
    frame();
    // Each nail of row 1 is in, yet the wave goes on, because the end check looks at all thirty
    // nails and not just at those the wave pushed.
    EXPECT_EQ(game->subPhase, 0);
    nail(19).extension = 0.0f;
    frame();
    // The sub-phase moves in steps of two: 0, 2 and 4 for the three waves. The next row is not
    // pushed on this frame, so there is one frame with no nail out.
    EXPECT_EQ(game->subPhase, 2) << "the wave ends on the frame its last nail is in";
    EXPECT_TRUE(outNails().empty());
    EXPECT_FALSE(game->jesus->visible);
    frame();
    EXPECT_EQ(outNails(), (std::vector<int>{1, 2, 3, 7, 11, 15, 16, 18}));
    EXPECT_TRUE(game->jesus->visible);
    EXPECT_EQ(game->jesus->state, G06_COMING_OUT);
    EXPECT_EQ(game->jesus->motion, ItemOf(67));
    // The door's parts open by wave: part 0 starts moving with the second, parts 1 and 2 with the
    // third.
    EXPECT_FLOAT_EQ(game->door->parts[0].partSpeed, 1.0f);
    EXPECT_FLOAT_EQ(game->door->parts[1].partSpeed, 0.0f);
    EXPECT_EQ(game->camera->mode, 1) << "the second wave shakes the camera";
    // The figure's coming out ends in its idle motion.
    for (int i = 0; i < 30 && game->jesus->state == G06_COMING_OUT; i++)
        frame();
    EXPECT_EQ(game->jesus->state, G06_IDLE);
    EXPECT_EQ(game->jesus->motion, ItemOf(66));

    hammerAll();
    frame();
    EXPECT_EQ(game->subPhase, 4);
    EXPECT_EQ(game->drawExtra, 1);
    // Taken on the frame wave 2 ends, so that the single step of the side motion on the first
    // frame of wave 3 can be measured.
    const float sideBefore = game->side.frame;
    frame();
    EXPECT_EQ(outNails(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}));
    EXPECT_EQ(game->drawExtra, 0) << "the still picture is hidden in wave 3";
    EXPECT_FLOAT_EQ(game->side.frame, sideBefore + 1.0f);
    EXPECT_TRUE(game->hand1->visible);
    EXPECT_TRUE(game->hand2->visible);
    EXPECT_EQ(game->hand1->state, G06_COMING_OUT);
    EXPECT_FLOAT_EQ(game->door->parts[1].partSpeed, 1.0f);
    EXPECT_FLOAT_EQ(game->door->parts[2].partSpeed, 1.0f);

    // Every time all thirty are in, row 3 comes out again with a shake; the
    // hands are not restarted and the amount is not recomputed.
    frames(25);
    // The hands must have finished coming out first. Otherwise the later check for idle could not
    // tell a restarted hand from one still on its way out.
    ASSERT_EQ(game->hand1->state, G06_IDLE);
    const int pushed = calls.count(GUN06_SE_PUSH_FULL);
    hammerAll();
    // Both values are planted as markers. The mode has to change back to 1, which shows a new
    // shake, while 0.25 has to survive, which shows that the amount was left alone.
    game->camera->mode = 0;
    game->gaugeStep = 0.25f;
    frame();
    // Unlike the change from one wave to the next, the refill comes on the same frame that finds
    // the nails in, without an empty frame between.
    EXPECT_EQ(outNails().size(), 20u);
    EXPECT_EQ(calls.count(GUN06_SE_PUSH_FULL), pushed + 20);
    EXPECT_EQ(game->camera->mode, 1);
    EXPECT_EQ(game->hand1->state, G06_IDLE);
    EXPECT_EQ(game->subPhase, 4);
    EXPECT_FLOAT_EQ(game->gaugeStep, 0.25f);
}

TEST_F(Gun06Test, TwoPlayersPushTheLongerRows)
{
    play(true, true);
    EXPECT_EQ(outNails(), (std::vector<int>{4, 8, 10, 12, 13, 17}));
    hammerAll();
    // Two frames are needed: the first ends wave 1 with the nails in, the second pushes row 2.
    frames(2);
    EXPECT_EQ(outNails(), (std::vector<int>{1, 2, 3, 7, 8, 11, 15, 16, 18, 22, 25, 26, 27, 28}));
}

TEST_F(Gun06Test, PushingANailPartWayAndNotBelowZero)
{
    play();
    CGunGame06* game = g();
    // A nail with a negative extension and a maximum above 200 take the two
    // other branches of the push.
    hammerAll();
    nail(0).maxExtension = 500.0f;
    nail(1).extension = -300.0f;
    // Clearing the started flag with the sub-phase at 2 makes the next phase_manage push row 2 at
    // once, without playing through wave 1.
    game->subPhaseStarted = 0;
    game->subPhase = 2;
    // Drops the sounds of wave 1, so the counts below belong to this push alone.
    calls.clear();
    game->phase_manage();
    // The push adds 200 and then applies the limits. Nail 1 goes from 0 to 200, below its maximum
    // of 500, and plays the part sound.
    EXPECT_FLOAT_EQ(nail(0).extension, 200.0f);
    // Here -300 + 200 is -100, which is raised to 0.
    EXPECT_FLOAT_EQ(nail(1).extension, 0.0f);
    EXPECT_EQ(calls.count(GUN06_SE_PUSH_PART), 1);
    // Row 2 has eight nails for one player. Six reach their maximum of 100; nail 1 stops part way
    // and nail 2 ends at 0 without either sound.
    EXPECT_EQ(calls.count(GUN06_SE_PUSH_FULL), 6);
}

// ---------------------------------------------------------------------------
// Objects

TEST_F(Gun06Test, FlinchLastsSixtyFramesAndPullsTheMotionBackEveryFifth)
{
    play();
    CJesus& j = *g()->jesus;
    j.Go_out();
    for (int i = 0; i < 40 && j.state != G06_IDLE; i++)
        j.Main();
    ASSERT_EQ(j.state, G06_IDLE);
    // Some idle frames move the motion on from its start, so the frame saved by the hit can be
    // told from a motion that was simply reset.
    for (int i = 0; i < 7; i++)
        j.Main();
    const float saved = j.frame;
    j.motion = ItemOf(66);
    j.Hit();
    EXPECT_FLOAT_EQ(j.hitTimer, 60.0f);
    EXPECT_EQ(j.state, G06_FLINCH);
    std::vector<float> framesSeen;
    int flinching = 0;
    // Main is called directly, one call per step of the timer. The limit of 100 ends the loop even
    // if the flinch does not.
    for (int i = 0; i < 100 && j.state == G06_FLINCH; i++) {
        j.Main();
        flinching++;
        framesSeen.push_back(j.frame);
        // Twenty calls have brought the timer to 40, a multiple of five, so the frame has just
        // been pulled back to the saved one. Without the added 3.0 the current and the saved frame
        // would be equal, and a hit that saved again would go unnoticed.
        if (i == 19) {
            // A second hit restarts the 60 frames and keeps the saved frame.
            j.frame += 3.0f;
            j.Hit();
            EXPECT_FLOAT_EQ(j.savedFrame, saved);
            EXPECT_FLOAT_EQ(j.hitTimer, 60.0f);
        }
    }
    // Twenty calls come before the second hit. After it, sixty calls run the timer down to 0 and
    // the next one leaves the flinch, which makes 61.
    EXPECT_EQ(flinching, 20 + 61);
    // Timer 59, 58 ...: frames at timer 55, 50 ... are pulled back.
    EXPECT_FLOAT_EQ(framesSeen[4], saved) << "timer 55";
    // Entry 3 follows four calls, so the motion has run four frames past the saved one. The next
    // call reaches timer 55 and takes it back.
    EXPECT_FLOAT_EQ(framesSeen[3], saved + 4.0f) << "timer 56 runs on";
    EXPECT_EQ(j.state, G06_IDLE);
    EXPECT_FLOAT_EQ(j.hitTimer, 0.0f);
}

TEST_F(Gun06Test, HandSpheresHoldWhileComingOutAndLeaveMotionsHideTheObjects)
{
    play();
    CHand& h = *g()->hand1;
    EXPECT_FALSE(h.visible);
    // The hand has not come out yet, so Main must leave its frame at 0.
    h.Main();
    EXPECT_EQ(h.frame, 0.0f) << "an inactive hand is not updated";
    h.ComeOut();
    for (int i = 0; i < 5; i++) {
        h.Main();
        expectAt(h.spheres[0].center, KfVectorPoint(0, 0, 0), "spheres hold while coming out");
    }
    for (int i = 0; i < 30 && h.state == G06_COMING_OUT; i++)
        h.Main();
    ASSERT_EQ(h.state, G06_IDLE);
    EXPECT_EQ(h.motion, ItemOf(70));
    // Once the hand is idle its spheres are placed from the model's nodes, with sphere 0 on node 2
    // and sphere 2 on node 4.
    expectAt(h.spheres[0].center, HandNode(0, 2), "node 2");
    expectAt(h.spheres[2].center, HandNode(0, 4), "node 4");
    h.faild();
    EXPECT_EQ(h.motion, ItemOf(72));
    int n = 0;
    // The count of 40 keeps the test from hanging if the hand is never hidden.
    while (h.visible && n < 40) {
        h.Main();
        n++;
    }
    EXPECT_FALSE(h.visible);
    EXPECT_EQ(n, int(kLeaveEnd)) << "the leave motion ends after its length";
    // A hidden hand is no longer updated, so one more Main must leave the frame where the leave
    // motion stopped.
    const float f = h.frame;
    h.Main();
    EXPECT_EQ(h.frame, f);

    // The figure's spheres come from its nodes once out.
    CJesus& j = *g()->jesus;
    j.Go_out();
    for (int i = 0; i < 30 && j.state == G06_COMING_OUT; i++)
        j.Main();
    for (int i = 0; i < 8; i++)
        expectAt(j.spheres[i].center, FigureNode(CJesus::kSphereNodes[i]), "figure node");
}

TEST_F(Gun06Test, DoorPartsStopBeforeTheirEndsAndNailsFollowTheirExtension)
{
    play();
    CDoor& d = *g()->door;
    d.parts[0].partSpeed = 1.0f;
    // Eighty calls run part 0 beyond its length, and it has to be held 0.1 before the end. Part 1
    // has speed 0 and stays on its first frame.
    for (int i = 0; i < 80; i++)
        d.Main();
    EXPECT_NEAR(d.parts[0].partFrame, kPartEnd - 0.1f, 1e-4f);
    EXPECT_FLOAT_EQ(d.parts[1].partFrame, 0.0f);
    struct Row {
        float extension, frame, gauge;
    };
    // The nail's motion frame equals its extension, and its gauge runs the other way as 100 minus
    // the extension: at 25 the nail shows frame 25 and the gauge frame 75.
    for (const Row& r : {Row{100, 100, 0}, Row{0, 0, 100}, Row{50, 50, 50}, Row{25, 25, 75}}) {
        nail(5).extension = r.extension;
        d.Main();
        EXPECT_FLOAT_EQ(nail(5).frame, r.frame) << r.extension;
        EXPECT_NEAR(nail(5).gauge.GetFrame(), r.gauge, 1e-3f) << r.extension;
    }
    for (int i = 0; i < GUN06_NAIL_NUM; i++)
        expectAt(nail(i).position, NailPos(i), "nails ride on the rig's nodes");
    // The idle countdown reloads with 30 to 90.
    d.idleTimer = 1;
    d.Main();
    EXPECT_GE(d.idleTimer, 30);
    EXPECT_LE(d.idleTimer, 90);
}

// ---------------------------------------------------------------------------
// Phases

TEST_F(Gun06Test, ReadySetUpRunsOnceWhileTheSceneMotionAdvances)
{
    ASSERT_TRUE(enterTo(GUN06_GAME_NO, MG_READY));
    CGunGame06* game = g();
    EXPECT_EQ(game->readySetUp, 1);
    EXPECT_EQ(calls.count(GUN06_SE_READY), 1);
    EXPECT_EQ(fx.count(GUN06_FX_READY), 1);
    EXPECT_EQ(fx.last(GUN06_FX_READY)->a, 16);
    // The ready phase has its own camera height. It must be back at 12 when play begins, as the
    // end of this test checks.
    EXPECT_FLOAT_EQ(game->camera->restPos.y, 62.427f);
    const float before = game->frontFrame;
    frames(3);
    EXPECT_FLOAT_EQ(game->frontFrame, before + 3.0f);
    for (int i = 0; i < 400 && game->phase != MG_LOOP; i++)
        frame();
    ASSERT_EQ(game->phase, MG_LOOP);
    // Counted again after the whole ready phase, so a set-up repeated on a later frame would show
    // as a second sound or effect.
    EXPECT_EQ(calls.count(GUN06_SE_READY), 1);
    EXPECT_EQ(fx.count(GUN06_FX_READY), 1);
    EXPECT_FALSE(fx.alive(GUN06_FX_READY)) << "play kills the ready effect";
    EXPECT_FLOAT_EQ(game->camera->restPos.y, 12.0f);
}

TEST_F(Gun06Test, NothingMovesWhileThePauseManagerHoldsTheGame)
{
    play();
    CGunGame06* game = g();
    // Three things are left waiting before the pause: a hand on its way out, a wave whose nails
    // are all in and a player aiming. Any of them would show on a running frame.
    game->hand1->ComeOut();
    const float handFrame = game->hand1->frame;
    hammerAll();
    aimAt(0, kEye, NailPos(3));
    g_CPauseMgr.paused = 1;
    frames(5);
    EXPECT_EQ(game->hand1->frame, handFrame);
    EXPECT_EQ(game->subPhase, 0) << "no wave logic";
    EXPECT_EQ(game->coolDownP1, 1) << "no shot handling";
    EXPECT_EQ(fx.count(GUN06_FX_P1), 0);
    g_CPauseMgr.paused = 0;
    // A single frame after the pause has to do all the waiting work, which proves that the pause
    // held it back and did not lose it.
    frame();
    EXPECT_EQ(game->subPhase, 2);
    EXPECT_NE(game->hand1->frame, handFrame);
    EXPECT_EQ(game->coolDownP1, 0);
    EXPECT_EQ(fx.count(GUN06_FX_P1), 1) << "the ready marker once the wait is over";
}

TEST_F(Gun06Test, SuccessPutsEveryNailInAndSendsEveryoneAway)
{
    play();
    CGunGame06* game = g();
    // The marker effects are put on the live list by hand, so that the end of the game has
    // something to kill.
    fx.live.push_back(GUN06_FX_P1);
    fx.live.push_back(GUN06_FX_P2);
    // At time-out a gauge of 0.5 leads to success. The failure test lets the time run out without
    // filling it.
    game->gauge[0] = 0.5f;
    game->timeLeft = 1.0f;
    for (int i = 0; i < 5 && game->phase != MG_SUCCESS; i++)
        frame();
    ASSERT_EQ(game->phase, MG_SUCCESS);
    // The phase has only just changed, so one more frame lets the success work run.
    frame();
    EXPECT_TRUE(outNails().empty());
    EXPECT_EQ(game->jesus->state, G06_LEAVE_SUCCESS);
    EXPECT_EQ(game->jesus->motion, ItemOf(69));
    EXPECT_EQ(game->hand1->state, G06_LEAVE_SUCCESS);
    EXPECT_EQ(game->hand1->motion, ItemOf(73));
    EXPECT_EQ(game->hand2->motion, ItemOf(94));
    // The leave motion is set on hands and figure even here in wave 1, but setting it must not
    // make a hidden object appear.
    EXPECT_FALSE(game->hand1->visible) << "a hand that never came out stays unseen";
    EXPECT_FALSE(game->jesus->visible);
    EXPECT_EQ(game->door->doorState, 3);
    EXPECT_EQ(game->door->doorMotion, ItemOf(62));
    EXPECT_EQ(game->door->nailRigMotion, ItemOf(77));
    EXPECT_FALSE(fx.alive(GUN06_FX_P1));
    EXPECT_FALSE(fx.alive(GUN06_FX_P2));
    EXPECT_EQ(game->endWorkDone, 1);
    // The door plays its success motion once and holds a frame before its end.
    for (int i = 0; i < 60; i++)
        game->door->Main();
    EXPECT_FLOAT_EQ(game->door->doorFrame, kDoorEnd - 1.0f);
    EXPECT_EQ(game->door->doorState, 3);
}

TEST_F(Gun06Test, FailurePosesOnceAndPlaysTheCameraMotion)
{
    // The second pass starts with the camera already in mode 4, where the failure set-up must not
    // restart the motion.
    for (int alreadyMotion = 0; alreadyMotion < 2; alreadyMotion++) {
        if (alreadyMotion)
            again();
        play();
        CGunGame06* game = g();
        fx.live.push_back(21012);
        fx.live.push_back(21050);
        HyCameraMotion* motion = static_cast<HyCameraMotion*>(DataMgr_GetData(GUN06_BANK, 36));
        ASSERT_NE(motion, nullptr);
        // A frame other than 0 shows the difference: a rewound motion reads 0 and an untouched one
        // still reads 5.
        motion->SetFrame(5.0f);
        if (alreadyMotion)
            game->camera->mode = 4;
        game->timeLeft = 1.0f;
        for (int i = 0; i < 5 && game->phase != MG_FAILED; i++)
            frame();
        ASSERT_EQ(game->phase, MG_FAILED);
        frame();
        EXPECT_EQ(game->failSetUp, 1);
        EXPECT_EQ(fx.killCount(21012), 1);
        EXPECT_FALSE(fx.alive(21012));
        EXPECT_FALSE(fx.alive(21050));
        EXPECT_EQ(game->hand1->state, G06_LEAVE_FAILED);
        EXPECT_EQ(game->hand1->motion, ItemOf(72));
        EXPECT_EQ(game->hand2->motion, ItemOf(93));
        EXPECT_EQ(game->jesus->motion, ItemOf(68));
        EXPECT_EQ(game->door->doorState, 4);
        EXPECT_EQ(game->door->doorMotion, ItemOf(61));
        EXPECT_EQ(game->door->nailRigMotion, ItemOf(76));
        EXPECT_TRUE(outNails().empty());
        EXPECT_EQ(game->frontModel, DataMgr_GetObject3D(GUN06_BANK, 2));
        EXPECT_EQ(game->frontMotion, ItemOf(63));
        EXPECT_EQ(game->camera->motion, motion);
        EXPECT_EQ(game->camera->mode, 4);
        // The same value as the 8191 of the set-up, so the failure leaves the field of view
        // unchanged.
        EXPECT_EQ(game->camera->fovy, 0x1fff);
        if (alreadyMotion)
            EXPECT_FLOAT_EQ(motion->GetFrame(), 5.0f) << "a camera already in mode 4 is not rewound";
        else
            EXPECT_FLOAT_EQ(motion->GetFrame(), 0.0f);
        // Once: a later frame poses nothing again.
        game->hand1->motion = nullptr;
        frame();
        EXPECT_EQ(game->hand1->motion, nullptr);
        EXPECT_EQ(fx.killCount(21012), 1);
    }
}

// ---------------------------------------------------------------------------
// Shared pointers

TEST_F(Gun06Test, SharedPointersFreeWhatTheyOwnAndCountBack)
{
    // Pointers to cameras, doors, nails and figures all go into this one counter, whatever type
    // they point to. The inner block makes the test's own pointers end before the last comparison.
    const int32_t before = Countable<SharedPointer<int>>::s_cnt;
    {
        ASSERT_TRUE(enterTo(GUN06_GAME_NO, MG_RULE));
        CGunGame06* game = g();
        // 5 of the game, 31 of the door, 1 each for the figure and the hands.
        EXPECT_EQ(Countable<SharedPointer<int>>::s_cnt, before + 5 + 31 + 3);
        // Self-assignment changes nothing.
        game->door = game->door;
        // The door's four holders are the game, the figure and both hands; a self-assignment that
        // released first could lose one.
        EXPECT_EQ(game->door.GetCount(), 4);
        EXPECT_EQ(game->camera.GetCount(), 2);
        // A nail kept by the test outlives the door; the door's other nails go.
        SharedPointer<CNail> kept = game->door->nails[7];
        SharedPointer<CDoor> oldDoor = game->door;
        EXPECT_EQ(kept.GetCount(), 2);
        game->Init();
        EXPECT_NE(game->door.Get(), oldDoor.Get());
        EXPECT_EQ(oldDoor.GetCount(), 1) << "the old figure and hands let go of the old door";
        // The old door is still alive and still holds its camera. A count of 2 therefore means
        // that Init made a new camera, held by the game and the new door.
        EXPECT_EQ(game->camera.GetCount(), 2);
        // This was the last pointer to the old door, so the door goes and gives up its nails. The
        // kept nail drops from two holders to one and can still be read.
        oldDoor = SharedPointer<CDoor>();
        EXPECT_EQ(kept.GetCount(), 1);
        EXPECT_EQ(kept->id, 157);
        kept = SharedPointer<CNail>();
        pGameMgr->miniGame->Kill();
        // The manager's pointer is cleared before the clean-ups, so it does not point at a game
        // that they have freed.
        pGameMgr->miniGame = nullptr;
        modeTasks.ExecCleanUp();
        tasks.ExecCleanUp();
    }
    EXPECT_EQ(Countable<SharedPointer<int>>::s_cnt, before);
}

// ---------------------------------------------------------------------------
// Drawing

TEST_F(Gun06Test, NailEffectsFollowTheExtensionFromFrameToFrame)
{
    play();
    CGunGame06* game = g();
    // Nails 4, 8, 12 and 13 stick out: each started its effect once.
    for (int n : {4, 8, 12, 13}) {
        // Each nail has an effect number of its own, built from its id: nail 4 uses GUN06_NAIL_FX
        // + 153.
        const int id = GUN06_NAIL_FX + 150 + n - 1;
        EXPECT_EQ(fx.count(id), 1) << n;
        EXPECT_EQ(fx.last(id)->a, 14);
        EXPECT_EQ(fx.last(id)->b, 32);
        EXPECT_EQ(nail(n - 1).effectOn, 1);
    }
    frames(3);
    EXPECT_EQ(fx.count(GUN06_NAIL_FX + 153), 1) << "started once while out";
    nail(3).extension = 0.0f;
    // Changing the extension does not touch the effect by itself; drawing compares the two and
    // kills it.
    EXPECT_TRUE(fx.alive(GUN06_NAIL_FX + 153));
    frame();
    EXPECT_FALSE(fx.alive(GUN06_NAIL_FX + 153)) << "killed on the next drawn frame";
    EXPECT_EQ(nail(3).effectOn, 0);
    // Collision centres follow node 2 of the out model.
    for (int i = 0; i < GUN06_NAIL_NUM; i++) {
        const KfVectorNNGL p = NailPos(i);
        // The centre lies at the nail's tip, kNailTipZ in front of its place on the rig.
        expectAt(nail(i).collision.center, KfVectorPoint(p.x, p.y, p.z + kNailTipZ), "node 2");
    }
    // Outside phases 6 to 12 nothing is drawn or started.
    nail(3).extension = 100.0f;
    // Draw is called directly, so only the phase differs between the two calls: with the same nail
    // out, the first starts nothing and the second starts the effect again.
    game->phase = MG_CLEAR;
    game->Draw();
    EXPECT_FALSE(fx.alive(GUN06_NAIL_FX + 153));
    game->phase = MG_LOOP;
    game->Draw();
    EXPECT_TRUE(fx.alive(GUN06_NAIL_FX + 153));
    EXPECT_EQ(fx.count(GUNFX_LIFEBOX_ID), 0) << "the life box's window never opens";
}

TEST_F(Gun06Test, TheLifeBoxEffectFollowsItsWindow)
{
    play();
    CGunGame06* game = g();
    // The box is due two units of time after now and stays for a window of 3. After one frame
    // there is no effect, after three it has started once, after four it is still alive and has
    // moved, and after seven it is gone.
    game->lifeBoxTime = int32_t(game->timeLeft) - 2;
    game->lifeBoxWindow = 3;
    frame();
    EXPECT_EQ(fx.count(GUNFX_LIFEBOX_ID), 0);
    frames(2);
    EXPECT_EQ(fx.count(GUNFX_LIFEBOX_ID), 1);
    EXPECT_EQ(fx.last(GUNFX_LIFEBOX_ID)->bank, 112);
    EXPECT_EQ(fx.last(GUNFX_LIFEBOX_ID)->a, 4);
    EXPECT_EQ(fx.last(GUNFX_LIFEBOX_ID)->b, 20);
    game->lifeBoxPos = KfVectorPoint(1, 2, 3);
    frame();
    EXPECT_EQ(fx.count(GUNFX_LIFEBOX_ID), 1);
    expectAt(*fx.lastMove(GUNFX_LIFEBOX_ID), KfVectorPoint(1, 2, 3), "follows the box");
    EXPECT_TRUE(fx.alive(GUNFX_LIFEBOX_ID));
    frames(3);
    EXPECT_FALSE(fx.alive(GUNFX_LIFEBOX_ID));
    EXPECT_EQ(fx.count(GUNFX_LIFEBOX_ID), 1);
}

TEST_F(Gun06Test, RegisteredAsGameFive)
{
    // The factory is removed first, so that the game made below can only come from the
    // registration by GunGame06_InstallHooks.
    MiniGame_SetFactory(GUN06_GAME_NO, nullptr);
    EXPECT_EQ(MiniGame_New(root, GUN06_GAME_NO, 0, 0), nullptr);
    GunGame06_InstallHooks();
    CMiniGame* game = MiniGame_New(root, GUN06_GAME_NO, 0, 0);
    ASSERT_NE(dynamic_cast<CGunGame06*>(game), nullptr);
    EXPECT_EQ(game->gameNo, GUN06_GAME_NO);
    // This game was made without the manager, so the test has to delete it.
    delete game;
}

}  // namespace
