// The odd-one-out game in play over the simulated cabinet: waves, aiming
// and trigger pulls, judging, time-outs, the special figure, the stages,
// the pause and the end scenes.
#include <cmath>
#include <set>

#include "game/players/camera/camera_ctrl.h"
#include "tests/game/gungame09_fixture.h"

namespace g09test {
namespace {

// Hands back the bank's own entry rather than a copy, so comparing a figure's motion with it tests
// that both are the same object.
HyMotion* Item(int e) { return static_cast<HyMotion*>(DataMgr_GetData(GUN09_BANK, e)); }
bool CopyOf(const HyObject3D* copy, int n)
{
    // The copy must be an object of its own and yet draw the same model as the bank's object n.
    // Getting the bank's object itself, or null on either side, counts as false.
    const HyObject3D* o = DataMgr_GetObject3D(GUN09_BANK, n);
    return copy && o && copy != o && copy->GetDrawState().model == o->GetDrawState().model;
}

// ---------------------------------------------------------------------------
// Waves

TEST_F(Game09Test, TheFirstTurnFacesGroupThreeWithStageOneRowOne)
{
    // A fatal failure inside a helper only leaves that helper, so the wrapper is what stops the
    // test before g() is used on a game that did not start.
    ASSERT_NO_FATAL_FAILURE(play());
    ASSERT_NO_FATAL_FAILURE(toTurn());
    EXPECT_EQ(g()->camera->orientation, 3);
    G09EnemyGroup* grp = group();
    ASSERT_EQ(grp, g()->groups[3]);
    ASSERT_EQ(grp->count, 3);
    ASSERT_EQ(grp->enemies.size(), 3u);
    // toTurn returns in the frame where the timer still equals the turn's full length, so the
    // exact value can be compared.
    EXPECT_EQ(g()->turnTimer, 160.0f);
    // x -21, 0, 21 across the view, 50 out, turned towards the centre.
    const float zs[3] = {21.0f, 0.0f, -21.0f};
    for (int i = 0; i < 3; i++) {
        const G09Enemy* e = grp->enemies[i];
        EXPECT_NEAR(e->position.x, -50.0f, 1e-3f) << i;
        EXPECT_NEAR(e->position.z, zs[i], 1e-3f) << i;
        // Angles count 65536 to the full circle, so 0x4000 is a quarter turn. For i = 0 the atan
        // of -21/50 gives -4147 after the cut to int, hence 16384 + 4147 = 20531; the middle enemy
        // has 16384 and the last 12237.
        const int yaw = 0x4000 - int(std::atan((-21.0 + 21.0 * i) / 50.0) * 0.5 / 3.141592653589793 * 65536.0);
        EXPECT_EQ(e->rotation.y, yaw) << i;
        // The leader's place in the row is not fixed, so the expected model and motion are chosen
        // by the index the group reports.
        const bool lead = i == grp->leaderIndex;
        EXPECT_TRUE(CopyOf(e->model, lead ? 102 : 113)) << i;
        EXPECT_EQ(e->motion, Item(lead ? 155 : 224)) << i;
        EXPECT_TRUE(CopyOf(e->marker, GUN09_MARKER_OBJECT));
    }
    EXPECT_EQ(grp->leaderPos.z, grp->enemies[grp->leaderIndex]->position.z);
    // The others stand empty.
    EXPECT_EQ(g()->groups[0]->count + g()->groups[1]->count + g()->groups[2]->count, 0);
}

TEST_F(Game09Test, WaveRowsStageSizesAndTheGroupTheCameraWillFace)
{
    // Waves are loaded by direct calls here, with no frames in between, so row, stage and
    // orientation stay as the test sets them.
    ASSERT_NO_FATAL_FAILURE(play());
    CGunGame09* gm = g();
    gm->waveRow = 0;
    gm->stage = 1;
    // Stage 1: rows 1 to 7, then 0.
    for (int k = 1; k <= 8; k++) {
        EXPECT_EQ(gm->EnemyGroupload(0, -1), 160);
        // The row moves on before it is used: starting from 0, the first load reads row 1 and the
        // eighth wraps round to row 0.
        const int row = k % 8;
        for (int c = 0; c < 4; c++)
            EXPECT_EQ(gm->waveEntry[c], G09_Phase1_enemy_group[row][c]) << k;
        EXPECT_EQ(gm->waveCount, 3);
    }
    // Next group by orientation (direction -1).
    const int next[4] = {3, 2, 0, 1};
    // The expected groups follow the order in which the camera turns, 0, 3, 1, 2 and back to 0.
    // From orientation 3, for example, the wave must go to group 1.
    for (int o = 0; o < 4; o++) {
        // Each group is emptied first, since a wave left by the previous pass would spoil the
        // check that just one group is filled.
        for (G09EnemyGroup* grp : gm->groups)
            grp->enemyclear(), grp->count = 0;
        gm->camera->orientation = o;
        gm->EnemyGroupload(0, -1);
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(gm->groups[k]->count, k == next[o] ? 3 : 0) << o;
    }
    // At orientation 0 the loads go to group 3, which is the group the checks below read.
    gm->camera->orientation = 0;
    // Stage 2: 3 or 4 at random, both seen; stage 3 always 4 over the full width.
    gm->stage = 2;
    // The size is random, so forty loads are collected and the whole set compared. A size that
    // never comes up fails the test just as an unexpected one does.
    std::set<int> sizes;
    for (int k = 0; k < 40; k++) {
        gm->EnemyGroupload(0, -1);
        sizes.insert(gm->waveCount);
        // Loading repeatedly into the same group must replace its enemies; if they piled up, the
        // list would outgrow waveCount on the second load.
        EXPECT_EQ(int(gm->groups[3]->enemies.size()), gm->waveCount);
    }
    EXPECT_EQ(sizes, (std::set<int>{3, 4}));
    gm->stage = 3;
    for (int k = 0; k < 12; k++) {
        gm->EnemyGroupload(0, -1);
        EXPECT_EQ(gm->waveCount, 4);
    }
    // Four enemies stand 20 apart over a width of 60. Group 3 lies on the -x side, where the row's
    // x becomes -z in the world.
    const float xs[4] = {-30, -10, 10, 30};
    for (int i = 0; i < 4; i++)
        EXPECT_NEAR(gm->groups[3]->enemies[i]->position.z, -xs[i], 1e-3f);
    // The special single figure after a stage change: 40-frame turn.
    for (int st : {1, 2, 3}) {
        gm->stage = st;
        // The flag works for one load: the load that sees it makes the single figure and clears
        // it, so it has to be set again for each stage.
        gm->stageChanged = 1;
        EXPECT_EQ(gm->EnemyGroupload(0, -1), 40);
        EXPECT_EQ(gm->stageChanged, 0);
        EXPECT_EQ(gm->waveCount, 1);
        const int m = st == 3 ? 105 : 104;
        EXPECT_EQ(gm->waveEntry[0], m);
        // Both model entries and both motion entries hold the same number, so the figure looks the
        // same whether it is built as leader or as one of the others.
        EXPECT_EQ(gm->waveEntry[1], m);
        EXPECT_EQ(gm->waveEntry[2], 173);
        EXPECT_EQ(gm->waveEntry[3], 173);
        const G09EnemyGroup* grp = gm->groups[3];
        ASSERT_EQ(grp->enemies.size(), 1u);
        // The only enemy has index 0, so a leader index of 1 matches nobody and the figure is not
        // taken for a leader.
        EXPECT_EQ(grp->leaderIndex, 1);
        EXPECT_NEAR(grp->enemies[0]->position.x, -50.0f, 1e-3f);
        EXPECT_TRUE(CopyOf(grp->enemies[0]->model, m));
    }
}

// ---------------------------------------------------------------------------
// Aiming and judging

TEST_F(Game09Test, AnEnemyIsAimedOnlyNearItsAxisBetweenItsHeights)
{
    ASSERT_NO_FATAL_FAILURE(play());
    ASSERT_NO_FATAL_FAILURE(toTurn());
    struct Case {
        float y, off;
        bool aimed;
    };
    // The cases sit just inside and just outside each limit: 8.4 and 8.6 to either side of the
    // axis, -5.9 and -6.1 at the bottom, 20.9 and 21.1 at the top.
    const Case cases[] = {
        {8, 0, true},       {8, 8.4f, true},    {8, -8.4f, true},  {8, 8.6f, false}, {8, -8.6f, false},
        {-5.9f, 0, true},   {-6.1f, 0, false},  {20.9f, 0, true},  {21.1f, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << " " << c.off);
        aimEnemy(0, 1, c.y, c.off);
        step();
        // lastAimed counts from one, leaving 0 for nothing aimed, so enemy 1 reads as 2.
        EXPECT_EQ(g()->lastAimed[0], c.aimed ? 2 : 0);
    }
    // No ray: nothing aimed.
    aimOff(0);
    step();
    EXPECT_EQ(g()->lastAimed[0], 0);
}

TEST_F(Game09Test, AimSoundsAndTriggerPullsUpToTheFirstShot)
{
    ASSERT_NO_FATAL_FAILURE(play());
    ASSERT_NO_FATAL_FAILURE(toTurn());
    // Sounds from the set-up and the camera turn are dropped, so the counts below begin at zero.
    calls.se.clear();
    // A pull with nothing aimed: the shot sound alone.
    aimOff(0);
    pull(0);
    EXPECT_EQ(seCount(GUN09_SE_SHOT), 1);
    EXPECT_FALSE(group()->shot);
    // Aiming at an enemy from nothing sounds in its first frame and, the
    // aimed number having changed, once more in the next; then it stays
    // quiet until the aim moves to another enemy.
    const int other = group()->leaderIndex == 0 ? 1 : 0;
    aimEnemy(0, other);
    step();
    EXPECT_EQ(seCount(GUN09_SE_SHOT), 2);
    steps(3);
    EXPECT_EQ(seCount(GUN09_SE_SHOT), 3);
    // The indices 0, 1 and 2 add up to 3, so taking away the two known ones leaves the last. With
    // leader 2 and other 0 it is 1, again not the leader, which is why leaderShot stays clear
    // below.
    const int third = 3 - other - group()->leaderIndex;
    aimEnemy(0, third);
    steps(3);
    EXPECT_EQ(seCount(GUN09_SE_SHOT), 4) << "moving re-arms it once";
    // The pull on the aimed enemy marks it shot.
    calls.se.clear();
    pull(0);
    EXPECT_EQ(seCount(GUN09_SE_SHOT), 1);
    EXPECT_EQ(seCount(GUN09_SE_LOCK_P1), 1);
    EXPECT_EQ(seCount(GUN09_SE_LOCK), 1);
    EXPECT_TRUE(group()->enemies[third]->inputInfo.shot);
    EXPECT_TRUE(group()->shot);
    EXPECT_FALSE(group()->leaderShot);
    EXPECT_EQ(group()->shooter, 0);
    // Further pulls make no sound.
    calls.se.clear();
    // A frame with the trigger released, so that the next pull is a fresh press and its silence
    // comes from the shot already made.
    step();
    pull(0);
    EXPECT_EQ(seCount(GUN09_SE_SHOT), 0);
}

TEST_F(Game09Test, PullsAfterTheTurnTimeMakeNoSound)
{
    ASSERT_NO_FATAL_FAILURE(play());
    ASSERT_NO_FATAL_FAILURE(toTurn());
    while (g()->turnTimer > 0.0f)
        step();
    calls.se.clear();
    // A pull normally sounds even with nothing aimed, so silence with an enemy under the aim shows
    // that the elapsed time alone blocks it.
    aimEnemy(0, 0);
    pull(0);
    EXPECT_EQ(seCount(GUN09_SE_SHOT), 0);
    EXPECT_FALSE(group()->shot);
}

TEST_F(Game09Test, ALeaderShotIsScoredThirtyOneFramesLaterWithTheClockStopped)
{
    ASSERT_NO_FATAL_FAILURE(play());
    ASSERT_NO_FATAL_FAILURE(toTurn());
    CGunGame09* gm = g();
    gm->combo[0] = 3;
    aimEnemy(0, group()->leaderIndex);
    // The aim frame still runs the clock. Gauge and clock are read after it, so the differences
    // below belong to the shot alone.
    step();
    const float gauge0 = gm->gauge[0];
    const float clock = gm->timeLeft;
    pull(0);
    ASSERT_TRUE(group()->leaderShot);
    calls.se.clear();
    // Counting starts at 1 for the frame of the pull, which is why one is taken off before the
    // comparison with 31.
    int frames = 1;
    while (gm->leaderHits == 0 && frames < 100) {
        EXPECT_EQ(gm->clockStop, 1) << frames;
        EXPECT_EQ(seCount(GUN09_SE_HIT_0), 0);
        step();
        frames++;
    }
    EXPECT_EQ(frames - 1, 31) << "frames after the shot";
    EXPECT_EQ(gm->timeLeft, clock - 1.0f) << "the clock runs again in the scoring frame only";
    EXPECT_EQ(gm->leaderHits, 1);
    // One hit fills half a target's share plus a small extra: with a target of 10 that is 0.05 +
    // 0.0001 = 0.0501.
    EXPECT_NEAR(gm->gauge[0] - gauge0, float(0.5 / gm->targetCount + 0.0001), 1e-6f);
    EXPECT_EQ(gm->combo[0], 4);
    EXPECT_EQ(seCount(GUN09_SE_HIT_0), 1);
    EXPECT_EQ(seCount(GUN09_SE_HIT_2), 1);
    EXPECT_EQ(seCount(GUN09_SE_HIT_1), 1);
    // Scoring replaces what is left of the turn with 20 frames, so a hit shortens a turn that had
    // longer to run.
    EXPECT_FLOAT_EQ(gm->turnTimer, 20.0f);
    EXPECT_EQ(gm->successSignOn, 1);
    EXPECT_EQ(gm->hitFxOn, 1);
    EXPECT_NE(gm->hitFx, nullptr);
    EXPECT_EQ(gm->clockStop, 0);
    EXPECT_EQ(gm->successDelay, -101);
    // Once only.
    steps(5);
    EXPECT_EQ(gm->leaderHits, 1);
    // The next quarter turn starts 50 frames after the scoring.
    int n = 0;
    while (!gm->camera->turning && n < 100) {
        step();
        n++;
    }
    // The five frames stepped above count as well. After 50 frames the timer stands at -30, which
    // is not yet below the limit; the 51st takes it to -31 and the camera turns.
    EXPECT_EQ(5 + n, 51) << "turnTimer 20 to below -30";
}

TEST_F(Game09Test, AnotherEnemyShotIsAMiss)
{
    ASSERT_NO_FATAL_FAILURE(play());
    ASSERT_NO_FATAL_FAILURE(toTurn());
    CGunGame09* gm = g();
    gm->combo[0] = 5;
    const int other = group()->leaderIndex == 2 ? 0 : 2;
    aimEnemy(0, other);
    step();
    pull(0);
    // With the aim taken away no aiming sounds mix in, and the judging has to rely on the shot
    // stored in the group.
    aimOff(0);
    calls.se.clear();
    // A miss waits the same 31 frames after the pull as a leader shot does.
    steps(31);
    EXPECT_EQ(gm->combo[0], 0);
    EXPECT_EQ(seCount(GUN09_SE_MISS_0), 1);
    EXPECT_EQ(seCount(GUN09_SE_MISS_1), 1);
    EXPECT_EQ(seCount(GUN09_SE_MISS_2), 1);
    EXPECT_EQ(gm->camera->cameraCtrl->mode, 1);
    // The turn goes on for 40 frames after a miss, against 20 after a hit.
    EXPECT_FLOAT_EQ(gm->turnTimer, 40.0f);
    EXPECT_EQ(gm->failSignOn, 1);
    EXPECT_EQ(gm->missFxOn, 1);
    EXPECT_EQ(gm->missDelay, -101);
    EXPECT_EQ(gm->leaderHits, 0);
    steps(5);
    EXPECT_EQ(seCount(GUN09_SE_MISS_0), 1);
}

TEST_F(Game09Test, ATurnRunningOutResetsBothCombosOnce)
{
    ASSERT_NO_FATAL_FAILURE(play());
    ASSERT_NO_FATAL_FAILURE(toTurn());
    CGunGame09* gm = g();
    gm->combo[0] = 4;
    gm->combo[1] = 2;  // also the side that does not play
    calls.se.clear();
    while (gm->turnTimer > 0.0f)
        step();
    // One more frame, since the time-out is checked after the frame in which the timer reached
    // zero.
    step();
    EXPECT_EQ(gm->combo[0], 0);
    EXPECT_EQ(gm->combo[1], 0);
    EXPECT_EQ(seCount(GUN09_SE_TIMEOUT_0), 1);
    // seVolume gives -1 for a sound that was not played, so this checks both that it sounded and
    // how loud.
    EXPECT_EQ(seVolume(GUN09_SE_TIMEOUT_1), 2.0f);
    EXPECT_EQ(gm->timeoutFxOn, 1);
    // A combo set after the time-out has to survive; a reset repeated in every frame below zero
    // would wipe it out.
    gm->combo[0] = 1;
    steps(10);
    EXPECT_EQ(gm->combo[0], 1);
    EXPECT_EQ(seCount(GUN09_SE_TIMEOUT_0), 1);
}

TEST_F(Game09Test, BothPlayersLandingInOneFrameLeaveTheSecondAsShooter)
{
    ASSERT_NO_FATAL_FAILURE(play(true, true));
    ASSERT_NO_FATAL_FAILURE(toTurn());
    const int lead = group()->leaderIndex;
    // Leader 0 is paired with enemy 1, and leader 1 or 2 with enemy 0, so the leader may come
    // first or last in the group's order.
    const int other = lead == 0 ? 1 : 0;
    aimEnemy(0, lead);
    aimEnemy(1, other);
    step();
    // Both triggers go down before the one step. Calling pull() for each player would run a frame
    // in between and let the first shot land alone.
    button(0, gmtest::SW_TRIGGER, true);
    button(1, gmtest::SW_TRIGGER, true);
    step();
    button(0, gmtest::SW_TRIGGER, false);
    button(1, gmtest::SW_TRIGGER, false);
    EXPECT_EQ(group()->shooter, 1);
    // The leader comes first or last in order: the last shot enemy decides.
    EXPECT_EQ(group()->leaderShot, lead > other ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Stages and the special figure

TEST_F(Game09Test, StagesAdvanceAtTwentyAndFiftyPercentOfTwiceTheTarget)
{
    // The level has to be set before the game is made, because the target is taken from it then.
    // Two players at level 0 need 5, twice that is 10, and so the stages change at 2 and 5 hits.
    gameLevel = 0;
    ASSERT_NO_FATAL_FAILURE(play(true, true));
    CGunGame09* gm = g();
    ASSERT_EQ(gm->targetCount, 5);
    ASSERT_EQ(gm->subPhase, 0);
    gm->leaderHits = 1;
    step();
    EXPECT_EQ(gm->stage, 1);
    gm->leaderHits = 2;
    step();
    EXPECT_EQ(gm->stage, 2);
    EXPECT_EQ(gm->subPhase, 2);
    EXPECT_EQ(gm->stageChanged, 1);
    // The stage call in the 80th frame from the advance.
    calls.se.clear();
    // The frame of the advance is counted as the first, so the call comes 79 frames after it.
    int n = 1;
    while (seCount(GUN09_SE_STAGE2) == 0 && n < 200) {
        step();
        n++;
    }
    EXPECT_EQ(n, 80);
    EXPECT_EQ(seVolume(GUN09_SE_STAGE2), 2.0f);
    EXPECT_EQ(seVolume(GUN09_SE_STAGE), 2.0f);
    gm->leaderHits = 4;
    step();
    EXPECT_EQ(gm->stage, 2);
    gm->leaderHits = 5;
    step();
    EXPECT_EQ(gm->stage, 3);
}

TEST_F(Game09Test, AFramePassingBothThresholdsAdvancesTwice)
{
    ASSERT_NO_FATAL_FAILURE(play(true, true));
    CGunGame09* gm = g();
    gm->leaderHits = 5;
    step();
    EXPECT_EQ(gm->stage, 3);
    // Each advance adds 2 to subPhase, so two in one frame lead from 0 to 4.
    EXPECT_EQ(gm->subPhase, 4);  // ChangePhase twice
    EXPECT_EQ(gm->stage2SoundTimer, 79);
    EXPECT_EQ(gm->stage3SoundTimer, 79);
    calls.se.clear();
    steps(80);
    // The common stage sound plays once for each advance, even when both fall due in the same
    // frame, while each stage's own call plays once.
    EXPECT_EQ(seCount(GUN09_SE_STAGE), 2);
    EXPECT_EQ(seCount(GUN09_SE_STAGE2), 1);
    EXPECT_EQ(seCount(GUN09_SE_STAGE3), 1);
}

TEST_F(Game09Test, TheSpecialFigureTalksAndScoresNothingWhileTheClockStands)
{
    ASSERT_NO_FATAL_FAILURE(play());
    ASSERT_NO_FATAL_FAILURE(toTurn());
    CGunGame09* gm = g();
    gm->leaderHits = 2;  // 20 % of 10
    step();
    ASSERT_EQ(gm->stage, 2);
    // The wave already standing is left as it is; the figure appears with the next one loaded, so
    // the test waits for a new turn.
    ASSERT_NO_FATAL_FAILURE(toTurn());
    ASSERT_EQ(group()->count, 1);
    EXPECT_EQ(gm->turnTimer, 40.0f);
    step();
    EXPECT_EQ(gm->clockStop, 1);
    const float clock = gm->timeLeft;
    aimEnemy(0, 0);
    step();
    calls.se.clear();
    pull(0);
    steps(3);
    // Which of the four voices answers the shot is left open; adding up the counts demands exactly
    // one of them.
    int voices = 0;
    for (int id : {GUN09_SE_SPECIAL_0, GUN09_SE_SPECIAL_1, GUN09_SE_SPECIAL_2, GUN09_SE_SPECIAL_3}) {
        voices += seCount(id);
        if (seCount(id)) {
            EXPECT_EQ(seVolume(id), 6.0f);
        }
    }
    EXPECT_EQ(voices, 1);
    EXPECT_EQ(seCount(GUN09_SE_LOCK), 0);
    EXPECT_EQ(gm->leaderHits, 2);
    EXPECT_EQ(gm->clockStop, 1);
    EXPECT_EQ(gm->timeLeft, clock);
    // A special turn running out resets no combo.
    gm->combo[0] = 3;
    while (gm->turnTimer > 0.0f)
        step();
    step();
    EXPECT_EQ(gm->combo[0], 3);
}

// ---------------------------------------------------------------------------
// Pause and the end scenes

TEST_F(Game09Test, PreCountsDownWhilePausedAndMainDoesNothingOfItsOwn)
{
    ASSERT_NO_FATAL_FAILURE(play());
    ASSERT_NO_FATAL_FAILURE(toTurn());
    CGunGame09* gm = g();
    g_CPauseMgr.paused = 1;
    const float t = gm->turnTimer;
    const int hits = gm->leaderHits;
    gm->leaderHits = 5;  // would advance the stage in LOOP
    // Pre and Main are called directly instead of through step(), so that nothing else of the
    // frame can change the values compared.
    gm->Pre();
    gm->Main();
    EXPECT_EQ(gm->turnTimer, t - 1.0f);
    EXPECT_EQ(gm->stage, 1);
    // The pause manager is global and would stay paused for the tests that follow.
    g_CPauseMgr.paused = 0;
    gm->leaderHits = hits;
}

class Game09EndTest : public Game09Test, public testing::WithParamInterface<bool> {};

TEST_P(Game09EndTest, EndScenesPutTheCameraBackPlayTheHeroesEndMotionsAndEmptyTheGroups)
{
    const bool success = GetParam();
    const int m0 = success ? 142 : 140, m1 = success ? 139 : 137;
    const int se = success ? GUN09_SE_SUCCESS : GUN09_SE_FAILED;
    ASSERT_NO_FATAL_FAILURE(play());
    ASSERT_NO_FATAL_FAILURE(toTurn());
    CGunGame09* gm = g();
    const int o = gm->camera->orientation;
    // The camera must have left its starting place, or finding eye.x at 0 afterwards would prove
    // nothing.
    ASSERT_NE(gm->camera->eye.x, 0.0f);
    calls.se.clear();
    if (success)
        gm->SuccessInit();
    else
        gm->FailedInit();
    EXPECT_EQ(gm->camera->eye.x, 0.0f);
    EXPECT_EQ(gm->camera->eye.z, 20.0f);
    EXPECT_EQ(gm->camera->lookAt.z, -300.0f);
    // The camera control keeps its own eye, target and up vectors, which must follow the reset as
    // well, or the view would stay on the old place.
    EXPECT_EQ(gm->camera->cameraCtrl->restPos.z, 20.0f);
    EXPECT_EQ(gm->camera->cameraCtrl->target.z, -300.0f);
    EXPECT_EQ(gm->camera->cameraCtrl->up.y, 1.0f);
    // Only the placement goes back; the orientation keeps the value it had in the turn.
    EXPECT_EQ(gm->camera->orientation, o);
    EXPECT_EQ(gm->heroes[0]->motion, Item(m0));
    EXPECT_EQ(gm->heroes[1]->motion, Item(m1));
    // The motion has already been stepped once when the call returns: it starts at frame 2 and
    // stands at 3.
    EXPECT_EQ(gm->heroes[0]->frame, MotionStart(m0) + 1.0f);
    for (G09EnemyGroup* grp : gm->groups) {
        // The groups themselves stay and only their enemies go, so group pointers remain usable in
        // the end scene.
        ASSERT_NE(grp, nullptr);
        EXPECT_TRUE(grp->enemies.empty());
    }
    EXPECT_EQ(seCount(se), 1);
}
INSTANTIATE_TEST_SUITE_P(Outcome, Game09EndTest, testing::Bool());

TEST_F(Game09Test, TheEndPhasesStepTheHeroesAndSetTheEndMarker)
{
    ASSERT_NO_FATAL_FAILURE(play());
    CGunGame09* gm = g();
    gm->endWorkDone = 0;
    gm->phase = MG_RESULT;
    // A hero whose motion has run out holds its last frame, so the motion is rewound to make a
    // step visible.
    gm->heroes[0]->ResetMotionFrame();
    gm->heroes[0]->motionEnded = 0;
    const float f = gm->heroes[0]->frame;
    gm->Main();
    EXPECT_EQ(gm->endWorkDone, 1);
    EXPECT_NE(gm->heroes[0]->frame, f);
    // CLOSE without an outcome keeps running the play.
    gm->phase = MG_CLOSE;
    // With neither outcome set, CLOSE still runs the play code. A hundred hits pass both
    // thresholds, so a single Main takes the game to stage 3.
    gm->succeeded = gm->failed = 0;
    gm->leaderHits = 100;
    gm->Main();
    EXPECT_EQ(gm->stage, 3);
}

}  // namespace
}  // namespace g09test
