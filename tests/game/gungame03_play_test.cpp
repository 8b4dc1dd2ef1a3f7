// Mini game 2 played frame by frame over the simulated cabinet: the game
// manager enters it, its banks load (bank 71 written with known motions),
// the rule screen is passed with START, and in play the players pull their
// triggers on the cabinet while the aim rays come from the test. Checked by
// the stages, the push progress, the gauge and combos, the wrestler's
// state, the effect players and the sounds.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "game/gungames/sumo02/gun_game03.h"
#include "game/players/camera/camera_ctrl.h"
#include "game/render/acr_play_mgr.h"
#include "tests/game/gungame03_bank.h"
#include "tests/game/gungame03_fixture.h"
#include "tests/game/minigame_fixture.h"

namespace {

using sumotest::liveCount;
using sumotest::soundCount;
using sumotest::sounds;

// Plays whole frames through the managers, with button presses as input and recorded sounds,
// effect players and public fields as the result. The two rays in s_rays link test and game:
// aimAt() writes them and the game reads them through RayOf, which SetUp installs as its aim call.
// toPlay() must run before a test can shoot, since it enters the game and passes the rule screen
// and the wrestler's rush. After that shoot() spends two frames, one pressed and one released,
// each run by frame3(). Tests often rewrite the wrestler's state before a frame to hold him in the
// situation they check.
struct Ray {
    bool ok = false;
    KfVectorNNGL point, dir;
};
Ray s_rays[2];

// Returns false for a player outside 0 and 1 or one without a ray, and then leaves both outputs
// untouched.
bool RayOf(int player, KfVectorNNGL* point, KfVectorNNGL* dir)
{
    if (player < 0 || player > 1 || !s_rays[player].ok)
        return false;
    *point = s_rays[player].point;
    *dir = s_rays[player].dir;
    return true;
}

class Gun03PlayTest : public mgtest::MiniGameTest {
protected:
    void SetUp() override
    {
        MiniGameTest::SetUp();
        if (HasFatalFailure())
            return;
        const std::vector<uint8_t> bytes = sumotest::bankBytes();
        dir_.write(std::string(DataBankTypeTable[SUMO_BANK].name) + ".bnk", bytes.data(), bytes.size());
        fxRoot_ = new MlTask(&fx_);
        ASSERT_NE(new_AcrPlayMgr(fxRoot_), nullptr);
        sounds().clear();
        const MiniGameCalls c = sumotest::recordingCalls();
        MiniGame_SetCalls(&c);
        GunGame03_InstallHooks();
        // The rays are file-level and outlive a test, so they are cleared here and each test
        // starts without an aim.
        s_rays[0] = s_rays[1] = Ray();
        Gun3Calls g = {};
        g.aimRay = RayOf;
        Gun3_SetCalls(&g);
    }
    void TearDown() override
    {
        if (pGameMgr && pGameMgr->miniGame) {
            pGameMgr->miniGame->Kill();
            // Once the pointer is dropped g() and w() return null, so nothing reaches the killed
            // game through them while the clean-up runs.
            pGameMgr->miniGame = nullptr;
        }
        modeTasks.ExecCleanUp();
        fx_.KillAllTask();
        fx_.ExecCleanUp();
        Gun3_SetCalls(nullptr);
        MiniGameTest::TearDown();
    }

    // Looks the game up again on each call and gives null when there is none or it is of another
    // type, so tests need not keep a pointer across frames.
    CGunGame03* g() const
    {
        return pGameMgr && pGameMgr->miniGame ? dynamic_cast<CGunGame03*>(pGameMgr->miniGame) : nullptr;
    }
    CSumo* w() const { return g() ? g()->Wrestler().Get() : nullptr; }
    // One frame of the game: cabinet, input, credits, pause, game manager,
    // the mini game, the interface, the effect players, the clean-up and
    // the job queue.
    void frame3()
    {
        // The exchange comes before the input manager, so a button set before this call is seen in
        // this same frame.
        exchange();
        input->Main();
        credit->Main();
        g_CPauseMgr.Main();
        if (pGameMgr)
            pGameMgr->Main();
        // Fetched after the game manager has run, because that step may change the current game; a
        // killed game is not run.
        if (CGunGame03* game = g(); game && !game->IsKilled())
            game->Main();
        if (ui)
            ui->Main();
        // The effect tree runs after the game, so effects created in this frame also get their
        // first update in it.
        fx_.ExecPre();
        fx_.ExecMain();
        fx_.ExecPost();
        fx_.ExecCleanUp();
        modeTasks.ExecCleanUp();
        CreditMgr_ExecServer();
        frameJobs();
    }
    void frames3(int n)
    {
        for (int i = 0; i < n; i++)
            frame3();
    }
    // Enters game 2 at the level with the sides playing and runs it to the
    // play phase with the wrestler hittable; guards are moved far off unless
    // kept.
    void toPlay(int level, bool p0 = true, bool p1 = false, bool keepGuards = false)
    {
        ASSERT_NO_FATAL_FAILURE(startPlay(p0, p1));
        gm()->gameNo = GUN03_GAME_NO;
        gm()->EnterMiniGame();
        ASSERT_NE(g(), nullptr);
        // Written between entering the game and its first frame here, so the frames that follow
        // run at the wanted level.
        g()->level = int8_t(level);
        // Waits for the play phase and the end of the rush, because the phase alone does not show
        // that the wrestler can be hit. The limit of 3000 frames turns a stuck game into a failed
        // assertion below.
        for (int i = 0; i < 3000 && !(g()->phase == MG_LOOP && w() && w()->rushStarted); i++) {
            // START is held for one frame and released for the next, so every pass on the rule
            // screen makes a fresh press, by a side that is playing.
            if (g()->phase == MG_RULE) {
                button(p0 ? 0 : 1, gmtest::SW_START, true);
                frame3();
                button(p0 ? 0 : 1, gmtest::SW_START, false);
            }
            frame3();
        }
        ASSERT_EQ(g()->phase, MG_LOOP);
        ASSERT_NE(w(), nullptr);
        ASSERT_EQ(w()->rushStarted, 1);
        if (!keepGuards)
            w()->InitGuardTime(5000, 6000, 7000, 8000);
        // Plenty of time, so that play does not run out in the middle of a test.
        g()->timeLeft = 3000.0f;
        sounds().clear();
    }
    // Player p's ray along -z through sphere i (or far off for -1).
    void aimAt(int p, int sphere)
    {
        Ray& r = s_rays[p];
        r.ok = true;
        r.dir = KfVectorDirection(0.0f, 0.0f, -1.0f);
        const KfVectorNNGL c = sphere >= 0 ? w()->spheres[sphere].center : KfVectorPoint(300.0f, 300.0f, 0.0f);
        // The ray starts 60 in front of the centre: a sphere at z -19.6 gives a start at z 40.4.
        // The centre is read now, so a moving wrestler has to be aimed at again.
        r.point = KfVectorPoint(c.x, c.y, c.z + 60.0f);
    }
    // A trigger pull of player p at sphere i: the press frame and the
    // release frame.
    void shoot(int p, int sphere = 2)
    {
        // Aims afresh on each shot. As two frames pass, a per-frame counter that the hit sets to 0
        // already reads 1 on return.
        aimAt(p, sphere);
        button(p, gmtest::SW_TRIGGER, true);
        frame3();
        button(p, gmtest::SW_TRIGGER, false);
        frame3();
    }

    MlTaskSystem fx_;
    MlTask* fxRoot_ = nullptr;
};

// ---------------------------------------------------------------------------

TEST_F(Gun03PlayTest, StagesEndAtTheirGoalsInCountedHits)
{
    struct Row {
        bool p1;  // player 2 plays too
        float steps;
        // Both counts start at the beginning of play, so the second one includes the hits of the
        // first stage.
        int toStage2, toStage4;  // counted hits
    };
    // Level 0: one player 7 / 82 and 27 / 82 against 0.5 / 40 a hit; two
    // players 2 x 7 / 74 and 2 x 27 / 74 against 0.5 / 36.
    const Row rows[] = {{false, 40.0f, 7, 27}, {true, 36.0f, 14, 53}};
    // One player: 7 / 82 = 0.0854 at 0.0125 a hit is 6.8, so the 7th hit ends the stage, and 27 /
    // 82 = 0.3293 is 26.3, so the 27th. Two players: 14 / 74 = 0.1892 at 0.01389 is 13.6, giving
    // 14, and 54 / 74 = 0.7297 is 52.5, giving 53.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.p1 ? "two players" : "one player");
        if (r.p1)
            again();
        ASSERT_NO_FATAL_FAILURE(toPlay(0, true, r.p1));
        EXPECT_FLOAT_EQ(g()->gaugeSteps, r.steps);
        EXPECT_EQ(g()->CMiniGame::gaugeSteps, int(r.steps));
        const float amount = 0.5f / r.steps;
        // The divisor comes from distanceScale: 200 gives (200 / 5 + 1) * 2 = 82 and 180 gives 74.
        EXPECT_NEAR(g()->StageGoal(0), (r.p1 ? 2.0f : 1.0f) * 7.0f / ((g()->distanceScale / 5.0f + 1.0f) * 2.0f), 1e-6f);
        int hits = 0;
        // The bound keeps a goal that is never reached from hanging the test; the hit count below
        // then fails.
        while (g()->subPhase == 0 && hits < 40) {
            shoot(r.p1 ? hits % 2 : 0);
            hits++;
        }
        EXPECT_EQ(hits, r.toStage2);
        EXPECT_NEAR(g()->pushProgress, amount * float(hits), 1e-5f);
        EXPECT_EQ(g()->subPhase, 2);
        EXPECT_EQ(liveCount(12305), 1);
        EXPECT_EQ(liveCount(12306), 0);
        if (r.p1) {
            EXPECT_GT(g()->gauge[1], 0.0f) << "both shooters fill their own share";
            // The wide tolerance covers the extra 0.000001 that each hit of player index 0 adds: 7
            // of the 14 hits are his, 0.000007 in all.
            EXPECT_NEAR(g()->gauge[0] + g()->gauge[1], amount * float(hits), 1e-4f);
        } else {
            EXPECT_NEAR(g()->gauge[0], (amount + 0.000001f) * float(hits), 1e-4f);
        }
        while (g()->subPhase == 2 && hits < 80) {
            shoot(r.p1 ? hits % 2 : 0);
            hits++;
        }
        EXPECT_EQ(hits, r.toStage4);
        EXPECT_EQ(g()->subPhase, 4);
        EXPECT_EQ(liveCount(12305), 0) << "killed at the end of stage 2";
        EXPECT_EQ(liveCount(12306), 1);
    }
}

TEST_F(Gun03PlayTest, IntroPlaysItsThreeSoundsAndPlayItsCrowdAtRandomIntervals)
{
    ASSERT_NO_FATAL_FAILURE(startPlay(true, false));
    gm()->gameNo = GUN03_GAME_NO;
    gm()->EnterMiniGame();
    ASSERT_NE(g(), nullptr);
    sounds().clear();
    // The intro's own frame count when each sound first played.
    int introFrames = 0, first = -1, second = -1, third = -1;
    for (int i = 0; i < 3000 && g()->phase != MG_LOOP; i++) {
        if (g()->phase == MG_RULE) {
            button(0, gmtest::SW_START, true);
            frame3();
            button(0, gmtest::SW_START, false);
        }
        frame3();
        // introTimer is sampled in the two intro phases only, so after the loop introFrames holds
        // the last count of the intro.
        if (g()->phase != MG_RETRYBONUS && g()->phase != MG_READY)
            continue;
        introFrames = g()->introTimer;
        EXPECT_EQ(g()->sinceHit, 0);
        // Each frame number is latched once, at the first frame whose recorded sounds contain the
        // id.
        if (first < 0 && soundCount(349692))
            first = introFrames;
        if (second < 0 && soundCount(349698))
            second = introFrames;
        if (third < 0 && soundCount(349700))
            third = introFrames;
    }
    ASSERT_EQ(g()->phase, MG_LOOP);
    ASSERT_GT(introFrames, 90) << "an intro long enough for all three";
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 31);
    EXPECT_EQ(third, 86);
    EXPECT_EQ(soundCount(349692), 1);
    EXPECT_EQ(soundCount(349698), 1);
    EXPECT_EQ(soundCount(349700), 1);
    EXPECT_EQ(g()->introFirst, 0);
    EXPECT_TRUE(w()->rushStarted) << "the rush ran during the intro";
    // The crowd in play: a sound when the count passes the interval, then a
    // new interval of 120 to 239 frames.
    for (int round = 0; round < 3; round++) {
        // Refilled each round, because one interval can take up to 240 frames of play.
        g()->timeLeft = 3000.0f;
        g()->crowdTimer = 0;
        sounds().clear();
        // Read before the loop, since the game replaces it in the frame that plays the sound.
        const int interval = g()->crowdInterval;
        int n = 0;
        while (!soundCount(349699) && n < 400) {
            frame3();
            n++;
        }
        // The count has to pass the interval and not just reach it: an interval of 120 sounds on
        // frame 121.
        EXPECT_EQ(n, interval + 1) << round;
        EXPECT_EQ(g()->crowdTimer, 0);
        EXPECT_GE(g()->crowdInterval, 120);
        EXPECT_LE(g()->crowdInterval, 239);
    }
}

TEST_F(Gun03PlayTest, TheEyeMovesBackThreeTenthsAFrameInStageTwoAndStopsAt35_8)
{
    ASSERT_NO_FATAL_FAILURE(toPlay(0));
    g()->subPhase = 2;
    CCameraCtrl* cam = g()->camera.Get();
    ASSERT_NE(cam, nullptr);
    std::vector<float> eyes;
    for (int i = 0; i < 80; i++) {
        frame3();
        eyes.push_back(cam->restPos.z);
    }
    // The first frame still shows the starting 15.7, and the move is seen from the second. The
    // remaining 20.1 takes 20.1 / 0.3 = 67 steps, so index 66 holds 35.5 and index 67 the final
    // 35.8.
    EXPECT_FLOAT_EQ(eyes[0], 15.7f);
    EXPECT_NEAR(eyes[1], 16.0f, 1e-4f);
    EXPECT_NEAR(g()->eyeZ, 35.8f, 1e-3f);
    EXPECT_NEAR(eyes[67], 35.8f, 1e-3f);
    EXPECT_NEAR(eyes[79], 35.8f, 1e-3f);
    EXPECT_LT(eyes[66], 35.8f - 0.1f);
}

TEST_F(Gun03PlayTest, AHeldTriggerShootsOnceAndTheFrameAfterAShotIsLocked)
{
    ASSERT_NO_FATAL_FAILURE(toPlay(0));
    aimAt(0, 2);
    button(0, gmtest::SW_TRIGGER, true);
    // Ten held frames must give one sound and one combo step, which shows that the press fires and
    // not the held state.
    frames3(10);
    button(0, gmtest::SW_TRIGGER, false);
    frame3();
    EXPECT_EQ(soundCount(349695), 1);
    EXPECT_EQ(g()->combo[0], 1);
    // Within the shot's frame a second handling is locked out and unlocks.
    button(0, gmtest::SW_TRIGGER, true);
    frame3();
    EXPECT_EQ(g()->shotSkipP1, 0);
    // Called directly with the trigger still pressed, this is a second handling inside the shot's
    // frame. It uses up the lock, going from 0 to -1, and the sound count stays at 2: the held
    // shot above and this one.
    g()->CtrlP1();
    EXPECT_EQ(g()->shotSkipP1, -1);
    EXPECT_EQ(soundCount(349695), 2);
    button(0, gmtest::SW_TRIGGER, false);
    frame3();
}

TEST_F(Gun03PlayTest, EveryShotPlaysItsSoundAndRestartsTheImpactOnThePlane)
{
    ASSERT_NO_FATAL_FAILURE(toPlay(0, true, true));
    for (int p : {0, 1}) {
        // The miss is included because the sound and the impact must come whether or not the
        // wrestler is hit.
        for (int sphere : {2, -1}) {
            sounds().clear();
            shoot(p, sphere);
            EXPECT_EQ(soundCount(349695), 1);
            EXPECT_EQ(liveCount(12001), 1) << "restarted, not added";
            const CAcrPlayBase* fx = pAcrPlayMgr->Find(12001);
            ASSERT_NE(fx, nullptr);
            EXPECT_EQ(fx->param.packageEntry, p == 0 ? 11 : 12);
            EXPECT_EQ(fx->param.resourceEntry, p == 0 ? 30 : 31);
            // The ray runs straight along -z, so it meets the plane at its own x and y; only z
            // changes, to -20.
            EXPECT_FLOAT_EQ(fx->param.pos[0], s_rays[p].point.x);
            EXPECT_FLOAT_EQ(fx->param.pos[1], s_rays[p].point.y);
            EXPECT_FLOAT_EQ(fx->param.pos[2], -20.0f);
            EXPECT_FLOAT_EQ(fx->scale.x, 0.1f);
            const KfVectorNNGL& aim = p == 0 ? g()->hitPointP1 : g()->hitPointP2;
            EXPECT_FLOAT_EQ(aim.z, -20.0f);
            EXPECT_FLOAT_EQ(g()->shotOrigin.z, -20.0f);
        }
    }
    // Without an aim ray a shot keeps its sound and lock but tests nothing.
    s_rays[0].ok = false;
    sounds().clear();
    // Kept to show that a shot without a ray neither raises nor clears the combo, unlike a real
    // miss.
    const int combo = g()->combo[0];
    button(0, gmtest::SW_TRIGGER, true);
    frame3();
    EXPECT_EQ(soundCount(349695), 1);
    EXPECT_EQ(g()->shotSkipP1, 0);
    EXPECT_EQ(g()->combo[0], combo);
    EXPECT_EQ(w()->lastHitJoint, -1);
    button(0, gmtest::SW_TRIGGER, false);
    frame3();
}

TEST_F(Gun03PlayTest, HitsFillTheShootersShareAndAMissClearsTheCombo)
{
    ASSERT_NO_FATAL_FAILURE(toPlay(0, true, true));
    const float amount = 0.5f / 36.0f;
    struct Row {
        int player, sphere;
        // Where three ids are listed any one of them is accepted, and the size check below makes
        // sure that exactly one was played.
        std::set<int> sounds;
    };
    const Row rows[] = {{0, 0, {349687}}, {1, 2, {349684}}, {0, 5, {349681, 349682, 349683}},
                        {1, 8, {349681, 349682, 349683}}};
    // Expected shares are carried from row to row, so the small extra of player index 0 builds up
    // here as it does in the game.
    float share[2] = {g()->gauge[0], g()->gauge[1]};
    for (const Row& r : rows) {
        // State and direction are put back for each row, so that the reaction to the previous hit
        // cannot change how this one counts.
        w()->state = SUMO_ATTACK;
        w()->moveDir = -1;
        sounds().clear();
        const float before = g()->pushProgress;
        aimAt(r.player, r.sphere);
        button(r.player, gmtest::SW_TRIGGER, true);
        frame3();
        ASSERT_EQ(w()->lastHitJoint, r.sphere);
        std::set<int> hitSounds;
        // The filter keeps only the hit sounds, since the recorder also holds the shot's own
        // sound.
        for (const sumotest::Sound& s : sounds())
            if (s.id >= 349681 && s.id <= 349687)
                hitSounds.insert(s.id);
        EXPECT_EQ(hitSounds.size(), 1u) << r.sphere;
        EXPECT_TRUE(r.sounds.count(*hitSounds.begin())) << r.sphere;
        share[r.player] += amount + (r.player == 0 ? 0.000001f : 0.0f);
        EXPECT_NEAR(g()->gauge[r.player], share[r.player], 1e-6f);
        EXPECT_NEAR(g()->pushProgress, before + amount, 1e-6f);
        EXPECT_EQ(liveCount(12304), 1);
        const CAcrPlayBase* fx = pAcrPlayMgr->Find(12304);
        EXPECT_EQ(fx->param.packageEntry, r.player == 0 ? 9 : 10);
        EXPECT_FLOAT_EQ(fx->scale.x, 0.5f);
        button(r.player, gmtest::SW_TRIGGER, false);
        frame3();
    }
    EXPECT_EQ(g()->combo[0], 2);
    EXPECT_EQ(g()->combo[1], 2);
    // Each player has two hits by now, and this miss may clear the combo of the one who fired
    // only.
    shoot(0, -1);
    EXPECT_EQ(g()->combo[0], 0);
    EXPECT_EQ(g()->combo[1], 2);
    EXPECT_EQ(w()->lastHitJoint, -1);
}

TEST_F(Gun03PlayTest, GuardHitsCountEveryDivisorthHitButAlwaysSoundAndKeepTheCombo)
{
    ASSERT_NO_FATAL_FAILURE(toPlay(0));
    g()->hitsPerStep = 3;
    // Far above the seven hits fired here, so the guard cannot break during the loop.
    w()->guardBreakShots = 1000;
    const float amount = 0.5f / 40.0f;
    for (int n = 1; n <= 7; n++) {
        w()->state = SUMO_GUARD;
        w()->guardLoops = 0;
        sounds().clear();
        const float before = g()->gauge[0];
        // Any value other than 0 would do; it makes the 0 read after the frame proof of a reset.
        g()->sinceHit = 9;
        aimAt(0, 2);
        button(0, gmtest::SW_TRIGGER, true);
        frame3();
        EXPECT_EQ(g()->hitCountP1, n);
        EXPECT_EQ(g()->sinceHit, 0);
        EXPECT_EQ(g()->combo[0], n);
        ASSERT_EQ(soundCount(349696), 1) << n;
        for (const sumotest::Sound& s : sounds())
            if (s.id == 349696) {
                EXPECT_FLOAT_EQ(s.volume, 2.0f);
            }
        // With a divisor of 3, hits 3 and 6 of the seven add 0.5 / 40 = 0.0125 each and the other
        // five add nothing.
        EXPECT_NEAR(g()->gauge[0] - before, n % 3 == 0 ? amount : 0.0f, 1e-6f) << n;
        EXPECT_EQ(liveCount(12304), 0) << "no impact while guarding";
        button(0, gmtest::SW_TRIGGER, false);
        frame3();
    }
    EXPECT_EQ(w()->hitCount, 0) << "guard hits never reach the guard counts";
}

TEST_F(Gun03PlayTest, TheSidestepRollComesOnlyOnAnAimedAtUnguardedWrestlerBeforeTheGaugeIsFull)
{
    struct Row {
        bool aimed, guarding, full;
        bool steps;
    };
    // Only the first row allows a sidestep. Each other row changes one condition, so a failure
    // names the check that let it through.
    const Row rows[] = {{true, false, false, true},
                        {false, false, false, false},
                        {true, true, false, false},
                        {true, false, true, false}};
    bool first = true;
    for (const Row& r : rows) {
        if (!first)
            again();
        first = false;
        ASSERT_NO_FATAL_FAILURE(toPlay(0));
        g()->subPhase = 4;
        if (r.full) {
            g()->gauge[0] = 0.5f;
            g()->gauge[1] = 0.5f;
            g()->protectStarted = 1;  // the protect change is not part of this row
        }
        int sidesteps = 0;
        // The sidestep is a roll, so up to 300 frames are given for it to come; the rows that
        // forbid it must stay without one for all of them.
        for (int i = 0; i < 300 && !sidesteps; i++) {
            if (r.aimed)
                aimAt(0, 2);
            else
                s_rays[0].ok = false;
            // The state is forced on each frame to keep the row's condition, but a sidestep
            // already begun is left alone so that it gets counted.
            if (r.guarding)
                w()->state = SUMO_GUARD;
            else if (w()->state != SUMO_MOVE)
                w()->state = SUMO_ATTACK;
            frame3();
            sidesteps += w()->state == SUMO_MOVE || w()->moveDir != -1;
        }
        EXPECT_EQ(sidesteps > 0, r.steps) << r.aimed << r.guarding << r.full;
    }
}

TEST_F(Gun03PlayTest, TheCameraLookAtFollowsTheSidestepWithinTwo)
{
    ASSERT_NO_FATAL_FAILURE(toPlay(0));
    g()->subPhase = 4;
    CCameraCtrl* cam = g()->camera.Get();
    for (int dir : {1, 0}) {
        w()->moveDir = dir;
        std::vector<float> looks;
        // At 0.1 a frame the longest way, from -2 left by the first direction to 2, takes 40
        // frames, so 50 reach the edge and then test that it holds.
        for (int i = 0; i < 50; i++) {
            // Written again on each frame so that the sidestep does not end while the look-at is
            // still travelling.
            w()->state = SUMO_MOVE;
            w()->moveDir = dir;
            w()->entered = 1;
            const float before = g()->lookX;
            frame3();
            // The camera gets the value from before this frame's change, so it follows lookX one
            // frame late.
            EXPECT_FLOAT_EQ(cam->target.x, before);
            EXPECT_FLOAT_EQ(cam->target.y, 10.0f);
            looks.push_back(g()->lookX);
        }
        const float edge = dir == 1 ? -2.0f : 2.0f;
        EXPECT_FLOAT_EQ(looks.back(), edge);
        EXPECT_NEAR(looks[1] - looks[0], dir == 1 ? -0.1f : 0.1f, 1e-5f) << "0.1 x scale a frame";
        for (float l : looks) {
            EXPECT_GE(l, -2.0f);
            EXPECT_LE(l, 2.0f);
        }
    }
}

TEST_F(Gun03PlayTest, AFullGaugeCoversTheWrestlerUpShowsTheSignsAndPlayGoesOn)
{
    for (int mode : {0, 1}) {
        if (mode == 1)
            again();
        SCOPED_TRACE(mode);
        ASSERT_NO_FATAL_FAILURE(toPlay(0, mode == 0, mode == 1));
        ASSERT_EQ(g()->startPlayerMode, mode);
        g()->subPhase = 4;
        const int p = mode;
        // One hit short of full.
        g()->gauge[p] = 0.5f - 0.005f;
        // The sum is now 0.995. The missing 0.005 is less than the 0.5 / 40 = 0.0125 that one hit
        // adds, so a single shot fills the gauge.
        g()->gauge[1 - p] = 0.5f;
        w()->state = SUMO_ATTACK;
        w()->moveDir = -1;
        shoot(p, 2);
        ASSERT_GE(g()->gauge[0] + g()->gauge[1], 1.0f - 1e-4f);
        // The wrestler covers up: model 103, to protect, overlay on.
        EXPECT_EQ(g()->protectStarted, 1);
        EXPECT_TRUE(sumotest::CopyOf(w()->bodyModel, 103));
        EXPECT_EQ(w()->protecting, 1);
        // Two frames have passed in shoot(), so the change to protect may be running or already
        // over.
        EXPECT_TRUE(w()->state == SUMO_DAMAGE_TO_PROTECT || w()->state == SUMO_PROTECT);
        const int protectId = mode == 1 ? 12308 : 12307;
        EXPECT_EQ(liveCount(protectId), 1);
        EXPECT_EQ(liveCount(mode == 1 ? 12307 : 12308), 0);
        EXPECT_EQ(liveCount(12306), 1);
        const CAcrPlayBase* fx = pAcrPlayMgr->Find(protectId);
        EXPECT_EQ(fx->param.packageEntry, mode == 1 ? 15 : 16);
        EXPECT_FLOAT_EQ(fx->param.pos[1], sumotest::kHipHeight) << "at his hip";
        // The signs blink: re-shown at 12 in the even 6-frame halves, left to
        // run down in the odd ones, for 180 frames.
        std::vector<float> times;
        for (int i = 0; i < 200; i++) {
            // Read before the frame, because the frame decides by this value and then advances it.
            const int timer = g()->signTimer;
            frame3();
            if (timer < 180)
                times.push_back(ui->equipmentSignTime[p]);
            // Timer values 0 to 5 and 12 to 17 show the sign again, 6 to 11 let it run down. It
            // reads 11 and not 12 because the interface runs after the game within the frame and
            // takes one off.
            if (timer < 180 && (timer / 6) % 2 == 0) {
                EXPECT_FLOAT_EQ(ui->equipmentSignTime[p], 11.0f) << timer;
            }
            if (timer < 180 && (timer / 6) % 2 == 1) {
                EXPECT_LT(ui->equipmentSignTime[p], 11.0f) << timer;
            }
            EXPECT_EQ(ui->equipmentSignTime[1 - p] > 0.0f, false) << "only the wrestler's player";
        }
        EXPECT_EQ(g()->signTimer, 180);
        EXPECT_EQ(ui->equipmentSignTime[p], 0.0f) << "run down after 180 frames";
        // Play goes on: combos and impacts still come.
        w()->state = SUMO_PROTECT;
        const int combo = g()->combo[p];
        const float full = g()->gauge[0] + g()->gauge[1];
        shoot(p, 2);
        EXPECT_EQ(g()->combo[p], combo + 1);
        EXPECT_EQ(liveCount(12304), 1);
        EXPECT_FLOAT_EQ(g()->gauge[0] + g()->gauge[1], full);
        // The press frame sets the counter to 0 and the release frame adds 1.
        EXPECT_EQ(g()->sinceHit, 1);
        EXPECT_EQ(g()->phase, MG_LOOP);
    }
}

TEST_F(Gun03PlayTest, SuccessKnocksTheWrestlerDownAndFailureStartsHisClosing)
{
    for (bool success : {true, false}) {
        if (!success)
            again();
        ASSERT_NO_FATAL_FAILURE(toPlay(0));
        if (success) {
            // The two shares add up to a full gauge of 1, which is what makes the time-out a
            // success.
            g()->gauge[0] = 0.5f;
            g()->gauge[1] = 0.5f;
        }
        w()->lastHitJoint = 1;
        // Almost no time is left, so the phase change comes within the ten frames allowed below.
        g()->timeLeft = 2.0f;
        for (int i = 0; i < 10 && g()->phase == MG_LOOP; i++)
            frame3();
        ASSERT_EQ(g()->phase, success ? MG_SUCCESS : MG_FAILED);
        if (success) {
            EXPECT_EQ(w()->state, SUMO_WIN);
            EXPECT_EQ(w()->motion, sumotest::M(196));
            EXPECT_EQ(soundCount(349685), 1);
            EXPECT_EQ(g()->failTimerRunning, 0);
            continue;
        }
        EXPECT_EQ(w()->state, SUMO_FAIL);
        EXPECT_EQ(g()->failTimerRunning, 1);
        int n = 0;
        while (g()->failTimerRunning && n < 100) {
            // Checked before each frame while the timer runs, so the effect may appear only in the
            // frame that stops the timer, with the count at 41.
            EXPECT_EQ(liveCount(12303), 0);
            frame3();
            n++;
        }
        EXPECT_EQ(g()->failTimer, 41);
        EXPECT_EQ(liveCount(12303), 1);
        const CAcrPlayBase* fx = pAcrPlayMgr->Find(12303);
        EXPECT_FLOAT_EQ(fx->param.pos[2], w()->position.z);
        EXPECT_EQ(g()->endWorkDone, 1);
    }
}

TEST_F(Gun03PlayTest, ClearReleasesEverythingItHoldsAndKillsItsEffects)
{
    ASSERT_NO_FATAL_FAILURE(toPlay(0));
    // This reference keeps the camera alive through Clear, so its holders can still be counted
    // afterwards.
    SharedPointer<CCameraCtrl> camera = g()->camera;
    const int cameraHolders = camera.GetCount();
    const int objects = Countable<CSumo>::s_cnt;
    // One player is created for each id, because play at this point has not started all of them
    // and Clear has to kill every one.
    for (int id : {12001, 12300, 12301, 12302, 12303, 12304, 12305, 12306, 12307, 12308}) {
        SAcrPlayCreateParam p = {};
        p.id = id;
        p.kind = ACR_KIND_PACKAGE;
        p.bank = SUMO_BANK;
        p.packageEntry = 3;
        p.resourceEntry = 22;
        p.layer = 5;
        ASSERT_EQ(AcrPlyMgr_CreateAcrPlay(&p), 1);
    }
    g()->Clear();
    for (int id : {12001, 12300, 12301, 12302, 12303, 12304, 12305, 12306, 12307, 12308})
        EXPECT_EQ(AcrPlyMgr_IsAliveTheID(id), 0) << id;
    EXPECT_EQ(g()->arenaModel, nullptr);
    for (auto& row : g()->crowdModels)
        for (HyObject3D* m : row)
            EXPECT_EQ(m, nullptr);
    EXPECT_FALSE(g()->wrestlerA);
    // One object fewer means the wrestler was really destroyed, so no other holder kept a
    // reference to him.
    EXPECT_EQ(Countable<CSumo>::s_cnt, objects - 1);
    EXPECT_FALSE(g()->camera);
    EXPECT_EQ(camera.GetCount(), cameraHolders - 2) << "the game's and the wrestler's references";
}

}  // namespace
