// The odd-one-out game's objects, camera circuit, level table, waves and
// set-up, each checked on its own over the game's banks.
#include <cmath>
#include <set>

#include "game/players/camera/camera_ctrl.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_env.h"
#include "tests/game/gungame09_fixture.h"

namespace g09test {
namespace {

HyMotion* Item(int e) { return static_cast<HyMotion*>(DataMgr_GetData(GUN09_BANK, e)); }

// ---------------------------------------------------------------------------
// Objects

TEST_F(Game09Test, MotionsHoldThreeFramesBeforeTheirEndAndLoopsRestartAfterTheStart)
{
    ASSERT_NO_FATAL_FAILURE(play());
    const int e = 171;
    const float M = MotionEnd(e);
    ASSERT_EQ(Item(e)->GetMaxMotionFrame(), M);
    struct Case {
        const char* what;
        float startFrame;
        float step;
        float scale;
        float frame;
        int ended;
    };
    const Case cases[] = {
        {"inside", 10.0f, 1.0f, 1.0f, 11.0f, 0},
        {"doubled by the scale", 10.0f, 1.0f, 2.0f, 12.0f, 0},
        {"lands exactly on M - 3", M - 4.0f, 1.0f, 1.0f, M - 3.0f, 0},
        {"passes M - 3", M - 3.5f, 1.0f, 1.0f, M - 3.0f, 1},
        {"starts above M - 3", M - 1.0f, 1.0f, 1.0f, M - 3.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setScale(c.scale);
        G09_Object o;
        o.motion = Item(e);
        o.frame = c.startFrame;
        o.ExecMotion(c.step);
        EXPECT_FLOAT_EQ(o.frame, c.frame);
        EXPECT_EQ(o.motionEnded, c.ended);
    }
    setScale(1.0f);
    // Held above M - 3: every step lands there again with the flag set.
    G09_Object held;
    held.motion = Item(e);
    held.frame = M;
    for (int i = 0; i < 3; i++) {
        held.ExecMotion(1.0f);
        EXPECT_FLOAT_EQ(held.frame, M - 3.0f);
        EXPECT_EQ(held.motionEnded, 1);
    }
    // A looped motion: ended -> start + 1, never the start frame.
    G09BackGround bg;
    bg.GiveMotion(Item(e));
    EXPECT_EQ(bg.frame, MotionStart(e));
    std::set<float> seen;
    for (int i = 0; i < 100; i++) {
        bg.FrameStep();
        seen.insert(bg.frame);
        EXPECT_GE(bg.frame, MotionStart(e) + 1.0f);
        EXPECT_LE(bg.frame, M - 3.0f);
    }
    EXPECT_EQ(seen.count(MotionStart(e)), 0u);
    EXPECT_EQ(seen.count(MotionStart(e) + 2.0f), 1u);  // restarted at start + 1, then one step
    // The first step of a fresh object restarts at start + 2 (start + 1, then one step).
    G09BackGround fresh;
    fresh.GiveMotion(Item(e));
    fresh.FrameStep();
    EXPECT_FLOAT_EQ(fresh.frame, MotionStart(e) + 2.0f);
    // Without a motion a background piece does not step.
    G09BackGround still;
    still.frame = 5.0f;
    still.FrameStep();
    EXPECT_EQ(still.frame, 5.0f);
}

TEST_F(Game09Test, EnemiesLoopAtOneAndAHalfTheRateAndHeroesHoldTheirEnd)
{
    ASSERT_NO_FATAL_FAILURE(play());
    G09Enemy en;
    en.GiveMotion(Item(224));
    en.FrameStep();  // restart at start + 1, then 1.5
    EXPECT_FLOAT_EQ(en.frame, MotionStart(224) + 2.5f);
    en.FrameStep();
    EXPECT_FLOAT_EQ(en.frame, MotionStart(224) + 4.0f);
    G09NPC npc;
    npc.GiveMotion(Item(141));
    npc.FrameStep();  // a plain motion: no restart
    EXPECT_FLOAT_EQ(npc.frame, MotionStart(141) + 1.0f);
    for (int i = 0; i < 100; i++)
        npc.FrameStep();
    EXPECT_FLOAT_EQ(npc.frame, MotionEnd(141) - 3.0f);
    EXPECT_EQ(npc.motionEnded, 1);
    // The frame step keeps the previous place and the rotation as floats.
    npc.position = KfVectorPoint(1, 2, 3);
    npc.rotation.Set(10, -20, 30);
    npc.FrameStep();
    EXPECT_EQ(npc.prevPosition.z, 3.0f);
    EXPECT_EQ(npc.prevRotation[1], -20.0f);
    // Resetting the input flags clears all three and the word.
    npc.inputInfo.shot = npc.inputInfo.aimedBy1 = npc.inputInfo.aimedBy2 = 1;
    npc.inputInfo.word = 7;
    npc.ResetInputInfo();
    EXPECT_EQ(npc.inputInfo.shot + npc.inputInfo.aimedBy1 + npc.inputInfo.aimedBy2 + npc.inputInfo.word, 0);
}

// ---------------------------------------------------------------------------
// Camera circuit

TEST(Game09Camera, QuarterTurnsTakeThirtyTwoFramesAtScaleOneAndSixteenAtTwo)
{
    CFrameRateMgr rate;
    CFrameRateMgr* saved = pFrameRateMgr;
    pFrameRateMgr = &rate;
    for (float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        rate.frameScale = scale;
        G09CAM cam;
        cam.initiate();
        ASSERT_NE(cam.cameraCtrl.Get(), nullptr);
        std::vector<int> orientations = {cam.orientation};
        for (int turn = 0; turn < 4; turn++) {
            cam.StartTurn();
            int total = 0, frames = 0;
            while (cam.turning && frames < 100) {
                const int a = cam.__StepAngleCal();
                cam.__CameraCircuit_Step(a);
                total += a;
                frames++;
            }
            EXPECT_EQ(frames, scale == 1.0f ? 32 : 16);
            EXPECT_EQ(total, -0x4000);
            orientations.push_back(cam.orientation);
        }
        EXPECT_EQ(orientations, (std::vector<int>{0, 3, 1, 2, 0}));
        // After a full circle the eye is back where it started and the
        // control follows the circuit.
        EXPECT_NEAR(cam.eye.x, 0.0f, 1e-3f);
        EXPECT_NEAR(cam.eye.z, 20.0f, 1e-3f);
        EXPECT_EQ(cam.cameraCtrl->restPos.z, cam.eye.z);
        EXPECT_EQ(cam.cameraCtrl->target.x, cam.lookAt.x);
    }
    pFrameRateMgr = saved;
}

TEST(Game09Camera, TurningAPointAboutTheVerticalAxis)
{
    const KfVectorNNGL p = KfVectorPoint(0, 15, -300);
    KfVectorNNGL out;
    Co_rot_Pos_cal(&out, &p, -0x4000);
    EXPECT_NEAR(out.x, -300.0f, 1e-3f);
    EXPECT_EQ(out.y, 15.0f);
    EXPECT_NEAR(out.z, 0.0f, 1e-3f);
    EXPECT_EQ(out.w, 1.0f);
    Co_rot_Pos_cal(&out, &p, 0x8000);
    EXPECT_NEAR(out.z, 300.0f, 1e-3f);
    // In place.
    KfVectorNNGL q = KfVectorPoint(10, 0, 0);
    Co_rot_Pos_cal(&q, &q, 0x4000);
    EXPECT_NEAR(q.x, 0.0f, 1e-4f);
    EXPECT_NEAR(q.z, 10.0f, 1e-4f);
}

// ---------------------------------------------------------------------------
// Level table

TEST(Game09Target, ByLevelAndPlayerMode)
{
    struct Case {
        int mode, level, expected;
    };
    const Case cases[] = {
        {0, 0, 10},  {1, 0, 10},  {0, 1, 11},  {0, 3, 11},  {0, 4, 12},  {0, 6, 12},  {0, 7, 13}, {0, 8, 13},
        {0, 9, 14},  {0, 10, 15}, {0, 11, 16}, {0, 12, 17}, {0, 13, 18}, {0, 14, 19}, {1, 15, 20}, {0, 16, 12},
        {0, -1, 12}, {2, 0, 5},   {2, 3, 5},   {2, 4, 6},   {2, 6, 6},   {2, 7, 7},   {2, 9, 7},  {2, 10, 8},
        {2, 11, 8},  {2, 12, 9},  {2, 13, 9},  {2, 14, 10}, {2, 15, 10}, {2, 16, 6},  {2, 100, 6}, {3, 5, 77},
        {-1, 5, 77},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CGunGame09::TargetFor(c.mode, c.level, 77), c.expected) << c.mode << " " << c.level;
}

// ---------------------------------------------------------------------------
// Set-up

TEST_F(Game09Test, SetUpPlacesHeroesGroupsAndTheLayerCameras)
{
    ASSERT_NO_FATAL_FAILURE(play());
    CGunGame09* game = g();
    // Heroes 35 in front of the camera's start (z 20 - 35... at z -35), 10 apart.
    ASSERT_TRUE(game->heroes[0] && game->heroes[1]);
    EXPECT_EQ(game->heroes[0]->position.z, -35.0f);
    EXPECT_EQ(game->heroes[1]->position.z, -35.0f);
    EXPECT_EQ(game->heroes[1]->position.x - game->heroes[0]->position.x, 10.0f);
    EXPECT_NE(game->heroes[0]->secondModel, nullptr);
    // Groups 50 from the centre a quarter turn apart; group 1 behind the start view.
    const float anchors[4][2] = {{0, -50}, {0, 50}, {50, 0}, {-50, 0}};
    for (int i = 0; i < 4; i++) {
        ASSERT_NE(game->groups[i], nullptr);
        EXPECT_NEAR(game->groups[i]->anchor.x, anchors[i][0], 1e-3f) << i;
        EXPECT_NEAR(game->groups[i]->anchor.z, anchors[i][1], 1e-3f) << i;
        KfRotationNNGL r;
        game->groups[i]->GetCenterRot(&r);
        EXPECT_EQ(r.y, -game->groups[i]->angle);
    }
    // The crowd: 95 copies, each row a flip-book of its members' textures.
    for (int i = 0; i < GUN09_CROWD_NUM; i++)
        ASSERT_NE(game->crowdModels[i], nullptr) << i;
    game->clear();
    EXPECT_EQ(game->groups[0], nullptr);
    EXPECT_EQ(game->crowdModels[0], nullptr);
    EXPECT_EQ(game->arenaFx, nullptr);
    EXPECT_EQ(game->camera, nullptr);
    game->ParamReset();
    EXPECT_NE(game->camera, nullptr);
}

TEST_F(Game09Test, ABankWithTooFewEntriesGivesEmptySpritesAndPackages)
{
    bankbuild::BankBuilder few;
    few.raw(0, ggtest::stillMotion(0, 10));
    writeBuilt(GUN09_UI_BANK, few);
    writeBuilt(GUN09_BANK, GameBank(false));
    ASSERT_NO_FATAL_FAILURE(play(true, true));
    CGunGame09* gm = g();
    // Packages over placeholder entries still start their (empty) trunks.
    ASSERT_NE(gm->arenaFx, nullptr);
    // Scenes stand empty: no animation bank to end.
    ASSERT_NE(gm->frameScenes[0], nullptr);
    ASSERT_NO_FATAL_FAILURE(toTurn());
    // A shot and a judged leader go through without effects.
    const int leader = group()->leaderIndex;
    aimEnemy(0, leader);
    step();
    pull(0);
    aimOff(0);
    steps(40);
    EXPECT_EQ(gm->leaderHits, 1);
    EXPECT_EQ(gm->enemyFx.size(), size_t(3));
    EXPECT_EQ(gm->phase, MG_LOOP);
}

// ---------------------------------------------------------------------------
// Aim frames

float Tx(const KfMatrixNNGL& m) { return m.m[12]; }
float Ty(const KfMatrixNNGL& m) { return m.m[13]; }

TEST_F(Game09Test, AimFramesSettleTrailAndLock)
{
    ASSERT_NO_FATAL_FAILURE(play());
    CGunGame09* gm = g();
    G09_Frame_Mgr& f = gm->frameMgr[0];
    CCsPlayer* aim = &gm->aimLoop[0];
    CCsPlayer* lock = &gm->aimLock[0];
    CCsPlayer* trail = &gm->aimTrail[0];
    ASSERT_EQ(CsGetEndFrame(lock), kFrameEnds[3]);
    f.init();
    // Settling: the first steady placement clears it, no trail.
    f.Place(300.0f, 400.0f, trail);
    EXPECT_EQ(f.settling, 1);
    EXPECT_EQ(f.aiming, 1);
    EXPECT_FLOAT_EQ(Tx(f.aimMatrix), 300.0f);
    EXPECT_FLOAT_EQ(Ty(f.aimMatrix), 245.0f);
    f.FrameDraw(aim, lock, trail);
    EXPECT_EQ(f.wasAiming, 1);
    EXPECT_EQ(f.aiming, 0);
    f.Place(300.0f, 400.0f, trail);
    EXPECT_EQ(f.settling, 0);
    EXPECT_EQ(f.trailOn, 0);
    // The aim advances only from the second consecutive aimed frame.
    const float a0 = aim->GetFrame();
    f.FrameUpdate(aim, lock, trail);
    EXPECT_EQ(aim->GetFrame(), a0 + 1.0f);
    f.FrameDraw(aim, lock, trail);
    // Moving to another enemy: the trail starts at the old placement.
    trail->SetFrame(5.0f);
    f.Place(500.0f, 400.0f, trail);
    EXPECT_EQ(f.trailOn, 1);
    EXPECT_FLOAT_EQ(Tx(f.trailMatrix), 300.0f);
    EXPECT_EQ(trail->GetFrame(), 0.0f);
    // Trail runs to its end frame and stops.
    int n = 0;
    while (f.trailOn && n < 100) {
        f.FrameUpdate(aim, lock, trail);
        n++;
    }
    EXPECT_EQ(n, kFrameEnds[2]);
    f.FrameDraw(aim, lock, trail);
    // Leaving: the trail starts where the aim was.
    EXPECT_EQ(f.wasAiming, 1);
    f.FrameUpdate(aim, lock, trail);
    EXPECT_EQ(f.trailOn, 1);
    EXPECT_FLOAT_EQ(Tx(f.trailMatrix), 500.0f);
    f.FrameDraw(aim, lock, trail);
    // A single aimed frame is never drawn but leaving still trails.
    G09_Frame_Mgr once;
    once.Place(100.0f, 300.0f, trail);
    EXPECT_EQ(once.wasAiming, 0);  // the draw needs aiming and wasAiming
    once.FrameDraw(aim, lock, trail);
    once.FrameUpdate(aim, lock, trail);
    EXPECT_EQ(once.trailOn, 1);
    EXPECT_FLOAT_EQ(Tx(once.trailMatrix), 100.0f);
    // A hit locks the placement and plays the lock once.
    f.Place(700.0f, 300.0f, trail);
    f.FrameHit();
    EXPECT_EQ(f.lockOn, 1);
    EXPECT_FLOAT_EQ(Tx(f.lockMatrix), 700.0f);
    f.Place(800.0f, 300.0f, trail);
    EXPECT_FLOAT_EQ(Tx(f.lockMatrix), 700.0f);
    lock->SetFrame(0.0f);
    n = 0;
    while (f.lockOn && n < 100) {
        f.FrameUpdate(aim, lock, trail);
        n++;
    }
    EXPECT_EQ(n, kFrameEnds[3]);
    EXPECT_EQ(lock->GetFrame(), 0.0f);
    // FrameHit without aiming does nothing.
    G09_Frame_Mgr idle;
    idle.FrameHit();
    EXPECT_EQ(idle.lockOn, 0);
}

TEST_F(Game09Test, AShotLocksTheShootersFrameAndResetsTheOtherPlayers)
{
    ASSERT_NO_FATAL_FAILURE(play(true, true));
    ASSERT_NO_FATAL_FAILURE(toTurn());
    CGunGame09* gm = g();
    aimEnemy(0, 0);
    aimEnemy(1, 1);
    steps(2);
    ASSERT_EQ(gm->frameMgr[1].settling, 0);
    aimOff(1);
    pull(0);
    EXPECT_EQ(gm->frameMgr[0].lockOn, 1);
    EXPECT_EQ(gm->frameMgr[1].settling, 1);
}

TEST_F(Game09Test, ATriggerPullShowsTheShotCursorForFortyFrames)
{
    ASSERT_NO_FATAL_FAILURE(play());
    ASSERT_NO_FATAL_FAILURE(toTurn());
    CGunGame09* gm = g();
    ASSERT_NE(gm->cursorFx[0], nullptr);
    aimOff(0);
    // The cursor pass of the aim layer, run in the frame of the pull.
    button(0, gmtest::SW_TRIGGER, true);
    step();
    gm->DrawACROfinger(0);
    button(0, gmtest::SW_TRIGGER, false);
    EXPECT_EQ(gm->shotFxTimer[0], 39);
    EXPECT_EQ(gm->shotFxTimer[1], 0) << "player 2 did not pull";
    step();
    for (int i = 0; i < 38; i++)
        gm->DrawACROfinger(0);
    EXPECT_EQ(gm->shotFxTimer[0], 1);
    gm->DrawACROfinger(0);
    EXPECT_EQ(gm->shotFxTimer[0], 0);
    gm->DrawACROfinger(0);
    EXPECT_EQ(gm->shotFxTimer[0], 0) << "the idle cursor again";
}

// Two-player results: each player's hits paid as the game pays one, over a
// saved retry bonus; the target value counts the bonus's whole steps plus
// the hits, and the score weighs it and the best combo with the game's
// two-player weights (100, 100).
struct ResultRow {
    int level;
    float retry;
    int hits[2], combo[2];
    int score[2];
};

class Game09ResultTest : public Game09Test, public ::testing::WithParamInterface<ResultRow> {};

TEST_P(Game09ResultTest, TwoPlayerScoresCountLeaderHitsFromTheBonusSteps)
{
    const ResultRow r = GetParam();
    gameLevel = r.level;
    retryBonus = r.retry;
    ASSERT_NO_FATAL_FAILURE(play(true, true));
    CGunGame09* game = g();
    EXPECT_EQ(game->gaugeSteps, game->targetCount);
    scoreHits(r.hits, r.combo, float(0.5 / double(game->targetCount) + 0.0001));
    EXPECT_EQ(game->score[0], r.score[0]);
    EXPECT_EQ(game->score[1], r.score[1]);
}

// Two players need 5 leaders at level 0 and 10 at level 14; a bonus of 0.25
// over 5 steps is 1 step, shown as 2 hits.
INSTANTIATE_TEST_SUITE_P(Hits, Game09ResultTest,
                         ::testing::Values(ResultRow{0, 0.0f, {0, 0}, {0, 0}, {0, 0}},
                                           ResultRow{0, 0.0f, {4, 1}, {4, 1}, {800, 200}},
                                           ResultRow{14, 0.0f, {2, 9}, {1, 9}, {300, 1800}},
                                           ResultRow{0, 0.25f, {1, 0}, {1, 0}, {400, 200}}));

}  // namespace
}  // namespace g09test
