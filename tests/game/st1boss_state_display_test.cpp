// The stage-1 boss's states with its model over the fight's scene: the start,
// the phase table, the one-handed, held and two-handed grabs through the
// player manager, the end, the drop kick and eating thrown sub-weapons. The
// state steps are driven with the camera motion frame and the boss stage's
// step set by the test (`run`), and the opening of the fight frame by frame
// with the real stage script.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cabinet/platform/am_credit.h"
#include "game/app/data_bank_table.h"
#include "game/app/mode_ctrl.h"
#include "game/enemies/st1boss_acr.h"
#include "game/io/credit_mgr.h"
#include "game/io/game_input.h"
#include "game/io/gun_mgr.h"
#include "game/io/jvs_game_host.h"
#include "game/players/player.h"
#include "game/players/player_mgr.h"
#include "game/players/sub_weapon.h"
#include "tests/game/io/gun_fixture.h"
#include "tests/game/st1boss_model_fixture.h"

namespace st1aitest {
namespace {

::testing::AssertionResult near3(const KfVectorNNGL& v, float x, float y, float z, float eps = 1e-3f) {
    // The tolerance applies to each axis by itself and includes its limit, so a point may be off
    // by eps on x, y and z together and still pass. A NaN coordinate fails, because its comparison
    // is false.
    if (std::fabs(v.x - x) <= eps && std::fabs(v.y - y) <= eps && std::fabs(v.z - z) <= eps) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got (" << v.x << ", " << v.y << ", " << v.z << ")";
}

// Counts how often one cue id stands in a sound log. Tests clear the log first and then expect 0
// or 1, so a cue played twice fails just as a missing one does.
int times(const std::vector<int>& v, int id) {
    int n = 0;
    for (int x : v) {
        n += x == id ? 1 : 0;
    }
    return n;
}

// Drives the boss in two ways. Most tests call `run` with a camera frame and stage step of their
// own choosing and so jump straight to the frame of interest, while the frame-by-frame tests call
// `frame()` and let the stage script set both.
class St1FightTest : public St1BossModelTest {
protected:
    void SetUp() override {
        St1BossModelTest::SetUp();
        // An ASSERT that fails in the base SetUp returns from that function alone. Without this
        // check the lines below would go on with a half-built scene.
        if (HasFatalFailure()) {
            return;
        }
        // The installed links are read, one hook is replaced and the set is put back, so the other
        // hooks keep working. Started sounds land in `starts` with slot and value, apart from the
        // plain ids in `plays`.
        EnemyMgrIoLinks io = EnemyMgrIoLinksGet();
        io.seStart = [](int slot, int id, float v) { enemymgrtest::SoundLog::self()->starts.push_back({slot, id, v}); };
        EnemyMgrIoLinks_Install(&io);
        // The players read the game mode through the mode controller's host.
        savedHost_ = JvsGameHost_Get();
        // The host in place before this call has just been saved. In the other order the saved one
        // would be the mode controller's own, and TearDown would leave it installed for later
        // tests.
        ModeCtrl_InstallHost();
        ASSERT_NE(startByCommand(), nullptr);
        ASSERT_NO_FATAL_FAILURE(cam(0.0f));
        ASSERT_EQ(createByCommand(), 1);
        b_ = boss();
        ASSERT_NE(b_, nullptr);
        ASSERT_NE(b_->m_pMatShot, nullptr);
        ASSERT_NE(pPlayerMgr, nullptr);
        for (CPlayer* p : pPlayerMgr->players) {
            ASSERT_NE(p, nullptr);
        }
        rested();
    }
    // One step of the boss's state machine at camera frame f in boss stage
    // step s: the Exec of the state and, on a request, its Exit, the next
    // Init and the change, as the enemy's frame makes them.
    void run(float f, int s) {
        // The camera and the boss's own copy of the camera frame are set to the same f. Both
        // matter: `IsEatSubweapon`, for one, follows the camera even when a test leaves the boss's
        // copy alone.
        camFrame(f);
        b_->m_fCamFrame = f;
        stage()->m_iStep = s;
        b_->RunState();
        // A level above NONE means a change was asked for during or before this step. The previous
        // state is kept when a state repeats itself, and the level goes back to NONE because a
        // request left pending would be carried out again on the next step.
        if (b_->m_iStateLevel > STATE_LEVEL_NONE) {
            if (b_->m_iState != b_->m_iNextState) {
                b_->m_iPrevState = b_->m_iState;
            }
            b_->m_iState = b_->m_iNextState;
            b_->m_iStateLevel = STATE_LEVEL_NONE;
        }
        // A motion's end is seen in one frame only.
        b_->m_bEnd = 0;
    }
    // Enters a state in a phase as the phase table does.
    void enter(int state, int phase, float f, int s) {
        // The phase goes in before the request because the state's Init reads it, for example to
        // choose the cancel line. When this returns, the new state has had its Init but not yet
        // its Exec, so set-up work done in Exec needs one more `run`.
        b_->m_iPhase = phase;
        b_->SetState(state, STATE_LEVEL_BOSS_AI);
        run(f, s);
        ASSERT_EQ(b_->m_iState, state);
    }
    // The current motion ends (with n loops played).
    void motionEnds(int loops = 1) {
        // Plants the flags without stepping anything; the next `run` reads them and then clears
        // the end flag. The call is therefore needed again before each step that must see a motion
        // end, while the loop count stays until it is set anew.
        b_->m_bEnd = 1;
        b_->m_iLoopCount = loops;
    }
    int lives(int i) const { return pPlayerMgr->players[i]->life; }
    // Player i's count of player messages 10 or 11.
    int held(int i, int message) const {
        // Message 10 is counted in countB; any other number given here reads countC. Both are
        // arrays indexed by the player's score slot, so tests compare with a count taken
        // beforehand rather than with a fixed number.
        CPlayer* p = pPlayerMgr->players[i];
        return message == 10 ? p->countB[p->ScoreSlot()] : p->countC[p->ScoreSlot()];
    }
    int kickEffects() {
        int n = 0;
        // Looks at the boss's direct children and counts both effect types together. Effects of an
        // earlier round may still be attached, so callers compare the count before and after the
        // kick.
        for (MlTask* t = b_->GetFirstChild(); t; t = t->GetNextSibling()) {
            n += dynamic_cast<CST1BOSSACR_DROPKICK*>(t) || dynamic_cast<CST1BOSSACR_FOOTSTAMP*>(t) ? 1 : 0;
        }
        return n;
    }
    void rested() {
        // Gives a test or a loop round a known start: both players in play with 5 lives and no
        // damage cooldown carried over from an earlier hit.
        for (CPlayer* p : pPlayerMgr->players) {
            p->state = PLSTATE_PLAY;
            p->life = 5;
            p->damageCooldown = 0.0f;
        }
    }
    // The camera control's position at camera frame f.
    KfVectorNNGL camPos(float f) {
        // Asking for the position also moves the camera to f and leaves it there. Tests read the
        // expected position this way just before `run` at the same frame, so both use the same
        // camera.
        camFrame(f);
        KfVectorNNGL c;
        pCamCtrlMgr->GetCamPosition(&c);
        return c;
    }
    // The newest living sub-weapon.
    CSubWeapon* weapon() {
        // Walks the slots to the end and keeps the last living one, skipping empty slots and
        // killed weapons. The result is null when nothing is alive.
        CSubWeapon* w = nullptr;
        for (CSubWeapon* s : pSubWeaponMgr->slots) {
            if (s && !s->IsKilled()) {
                w = s;
            }
        }
        return w;
    }

    void TearDown() override {
        // The scene is torn down while the mode controller's host is still installed, since the
        // players read the game mode through it. The earlier host comes back afterwards.
        St1BossModelTest::TearDown();
        JvsGameHost_Set(savedHost_);
    }

    CST1BOSSAI* b_ = nullptr;
    IJvsGameHost* savedHost_ = nullptr;
};

// ---------------------------------------------------------------------------
// Start and end

TEST_F(St1FightTest, OpeningFrameByFrameWithTheStageScript) {
    frame();
    EXPECT_EQ(b_->m_iState, ST1BOSS_STATE_PRESTART) << "WAIT passes on at once";
    EXPECT_TRUE(near3(b_->m_Pos, 5.3582f, 0.0f, -217.7553f));
    EXPECT_EQ(b_->m_iMotionNo, 42);
    int frames = 0;
    // The limit of 400 frames turns a stage script that never reaches step 5 into a failed
    // assertion instead of an endless loop. Until then the boss must stay in PRESTART on every
    // frame.
    while (stage()->m_iStep != 5 && frames < 400) {
        EXPECT_EQ(b_->m_iState, ST1BOSS_STATE_PRESTART);
        if (stage()->m_iStep == 3) {
            stageCommand(288);  // the event script's go
        }
        frame();
        frames++;
    }
    ASSERT_EQ(stage()->m_iStep, 5);
    // The loop ends on the frame in which the stage reaches step 5. The boss answers one frame
    // later by entering AREA01, and it takes another frame before that state's Exec runs for the
    // first time and sets the local state.
    frame();
    EXPECT_EQ(b_->m_iState, ST1BOSS_STATE_AREA01);
    EXPECT_EQ(b_->m_iPhase, 0);
    EXPECT_EQ(b_->m_bHpDisp, 1);
    frame();
    EXPECT_EQ(b_->m_iLocalState, 2) << "phase 0 waits on motion 42 at once";
    EXPECT_EQ(b_->m_iMotionNo, 42);
    EXPECT_EQ(b_->m_bWeakHidden, 0) << "the marker shows at frame 0";
}

TEST_F(St1FightTest, PrestartWaitsForStepFive) {
    run(0, 3);
    ASSERT_EQ(b_->m_iState, ST1BOSS_STATE_PRESTART);
    // A count other than zero is planted so that the 0 at the end proves that leaving PRESTART
    // cleared it.
    CST1BOSSAI::s_iGachatimes = 3;
    // Steps on both sides of 5 are tried. Step 6 shows that the boss waits for exactly 5 and not
    // for 5 or later.
    for (int s : {1, 3, 4, 6}) {
        run(10, s);
        EXPECT_EQ(b_->m_iState, ST1BOSS_STATE_PRESTART) << s;
    }
    run(10, 5);
    EXPECT_EQ(b_->m_iState, ST1BOSS_STATE_AREA01);
    EXPECT_EQ(b_->m_iPhase, 0);
    EXPECT_EQ(CST1BOSSAI::s_iGachatimes, 0) << "PRESTART's exit";
}

TEST_F(St1FightTest, EpilogueAtLevelSixStandsPlaysMotionThirtyOnceAndCues) {
    for (int won : {0, 1}) {
        SCOPED_TRACE(won);
        g_SuccessFlag_Gun01 = won;
        sounds_.plays.clear();
        // The epilogue is requested from the middle of a kick phase, so the test also shows that
        // it can interrupt an area and that it puts the boss at its own fixed place whatever the
        // area had set.
        enter(ST1BOSS_STATE_AREA06, 2, 300, 12);
        b_->m_bHpDisp = 1;
        ASSERT_EQ(EnemyMgr_ChangeStateAll(kBossId, ST1BOSS_STATE_EPILOGUE), 1);
        run(0, 34);  // the area's own request at level 1 cannot replace it
        ASSERT_EQ(b_->m_iState, ST1BOSS_STATE_EPILOGUE);
        EXPECT_TRUE(near3(b_->m_Pos, -2.3575f, 0.0f, 159.5872f));
        EXPECT_EQ(b_->m_Rot.y, 0);
        EXPECT_EQ(b_->m_iMotionNo, 30);
        EXPECT_EQ(b_->m_MainLink.m_iLoops, 1) << "plays once and holds";
        EXPECT_EQ(b_->m_Hud[BOSS_HUD_HP_FRAME].player.GetAnimBankNo(), CBossBase::Bank(2, 5))
            << "the hit-point gauge hides";
        // The success flag decides the cues: at 0 this one plays on entry, at 1 it stays silent.
        // The second cue below follows the same rule.
        EXPECT_EQ(times(sounds_.plays, 247614), won ? 0 : 1);
        run(269, 34);
        EXPECT_EQ(times(sounds_.plays, 247620), 0);
        // Frame 269 is one short of the second cue. Frames 270 and 300 both lie at or past it, so
        // a count of 1 shows that it plays at 270 and is not repeated later.
        run(270, 34);
        run(300, 34);
        EXPECT_EQ(times(sounds_.plays, 247620), won ? 0 : 1);
    }
}

// ---------------------------------------------------------------------------
// The phase table

TEST_F(St1FightTest, PhaseTableMoves) {
    struct Case {
        int state, phase, areaStep, stageStep;
        int toState, toPhase;
        int retry01, retry04, retry06;  // -1: not looked at
        float retryFrame;               // < 0: not looked at
    };
    // A row gives the state before, the stage step and the result. The same finished area can lead
    // to different places: phase 2 with area step 5 goes to AREA04 phase 3 at stage step 15, to
    // AREA06 phase 6 at step 26, and keeps waiting at step 19.
    const Case cases[] = {
        // phase 0: failed (10000) or escaped (101) repeats at 5; broken (22) to phase 1 at 9
        {ST1BOSS_STATE_AREA01, 0, 10000, 5, ST1BOSS_STATE_AREA01, 0, 1, -1, -1, -1},
        {ST1BOSS_STATE_AREA01, 0, 101, 5, ST1BOSS_STATE_AREA01, 0, 1, -1, -1, -1},
        {ST1BOSS_STATE_AREA01, 0, 22, 9, ST1BOSS_STATE_AREA03, 1, -1, -1, -1, -1},
        {ST1BOSS_STATE_AREA03, 1, 2, 12, ST1BOSS_STATE_AREA06, 2, -1, -1, 0, 190},
        {ST1BOSS_STATE_AREA06, 2, 1, 12, ST1BOSS_STATE_AREA06, 2, -1, -1, 1, -1},
        {ST1BOSS_STATE_AREA06, 2, 5, 15, ST1BOSS_STATE_AREA04, 3, -1, 0, -1, -1},
        {ST1BOSS_STATE_AREA06, 2, 5, 26, ST1BOSS_STATE_AREA06, 6, -1, -1, 0, 190},
        {ST1BOSS_STATE_AREA04, 3, 1, 15, ST1BOSS_STATE_AREA04, 3, -1, 1, -1, -1},
        {ST1BOSS_STATE_AREA04, 3, 101, 15, ST1BOSS_STATE_AREA04, 3, -1, 1, -1, -1},
        {ST1BOSS_STATE_AREA04, 3, 5, 19, ST1BOSS_STATE_AREA01, 4, 0, -1, -1, -1},
        {ST1BOSS_STATE_AREA01, 4, 10000, 19, ST1BOSS_STATE_AREA01, 4, 1, -1, -1, -1},
        {ST1BOSS_STATE_AREA01, 4, 101, 19, ST1BOSS_STATE_AREA01, 4, 1, -1, -1, -1},
        {ST1BOSS_STATE_AREA01, 4, 3, 23, ST1BOSS_STATE_AREA06, 5, -1, -1, 0, 180},
        {ST1BOSS_STATE_AREA01, 4, 33, 23, ST1BOSS_STATE_AREA06, 5, -1, -1, 0, 180},
        {ST1BOSS_STATE_AREA06, 5, 1, 23, ST1BOSS_STATE_AREA06, 5, -1, -1, 1, -1},
        {ST1BOSS_STATE_AREA06, 6, 1, 26, ST1BOSS_STATE_AREA06, 6, -1, -1, 1, -1},
        {ST1BOSS_STATE_AREA06, 6, 5, 27, ST1BOSS_STATE_AREA04, 7, -1, 0, -1, -1},
        {ST1BOSS_STATE_AREA04, 7, 1, 29, ST1BOSS_STATE_AREA04, 7, -1, 1, -1, -1},
        {ST1BOSS_STATE_AREA04, 7, 5, 33, ST1BOSS_STATE_AREA06, 8, -1, -1, 0, 190},
        {ST1BOSS_STATE_AREA06, 8, 1, 33, ST1BOSS_STATE_AREA06, 8, -1, -1, 1, -1},
        // waiting in the wrong step
        {ST1BOSS_STATE_AREA01, 0, 10000, 6, ST1BOSS_STATE_AREA01, 0, 0, -1, -1, -1},
        {ST1BOSS_STATE_AREA04, 3, 1, 29, ST1BOSS_STATE_AREA04, 3, -1, 0, -1, -1},
        {ST1BOSS_STATE_AREA04, 7, 1, 15, ST1BOSS_STATE_AREA04, 7, -1, 0, -1, -1},
        {ST1BOSS_STATE_AREA06, 2, 5, 19, ST1BOSS_STATE_AREA06, 2, -1, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " phase " << c.phase << " area step "
                                        << c.areaStep << " stage step " << c.stageStep);
        b_->m_iState = b_->m_iNextState = c.state;
        b_->m_iStateLevel = STATE_LEVEL_NONE;
        b_->m_iPhase = c.phase;
        b_->m_iAreaStep = c.areaStep;
        b_->m_bAreaBroken = 0;
        // The retry flags start at 0 and the retry frame at -5, a value no row expects, so a 1 or
        // a new frame found afterwards was written by this Exec.
        b_->m_bArea01Retry = b_->m_bArea04Retry = b_->m_bArea06Retry = 0;
        b_->m_fRetryFrame = -5.0f;
        b_->m_bEnd = 0;
        b_->m_bFromSubweapon = 0;
        stage()->m_iStep = c.stageStep;
        // Exec is called directly instead of through `run`. That leaves the request standing, so
        // its level and target state can be read before an Init could change the flags under test.
        switch (c.state) {
            case ST1BOSS_STATE_AREA01: b_->ST1BOSS_AREA01_Exec(); break;
            case ST1BOSS_STATE_AREA03: b_->ST1BOSS_AREA03_Exec(); break;
            case ST1BOSS_STATE_AREA04: b_->ST1BOSS_AREA04_Exec(); break;
            default: b_->ST1BOSS_AREA06_Exec(); break;
        }
        // A repeat keeps both state and phase, so the first two comparisons miss it and the
        // expected retry flag must tell. Area step 10000 in phase 0 at stage step 5 expects flag 1
        // and counts as moved; the same row at step 6 expects 0 and no request at all.
        const bool moved = c.toState != c.state || c.toPhase != c.phase || c.retry01 == 1 || c.retry04 == 1 ||
                           c.retry06 == 1 || c.retryFrame > 0.0f;
        EXPECT_EQ(b_->m_iStateLevel, moved ? STATE_LEVEL_BOSS_AI : STATE_LEVEL_NONE);
        if (moved) {
            EXPECT_EQ(b_->m_iNextState, c.toState);
        }
        EXPECT_EQ(b_->m_iPhase, c.toPhase);
        if (c.retry01 >= 0) {
            EXPECT_EQ(b_->m_bArea01Retry, c.retry01);
        }
        if (c.retry04 >= 0) {
            EXPECT_EQ(b_->m_bArea04Retry, c.retry04);
        }
        if (c.retry06 >= 0) {
            EXPECT_EQ(b_->m_bArea06Retry, c.retry06);
        }
        if (c.retryFrame > 0.0f) {
            EXPECT_FLOAT_EQ(b_->m_fRetryFrame, c.retryFrame);
        }
    }
}

// A broken area: the area step it goes to and the stage's block-cleared flag.
TEST_F(St1FightTest, BrokenAreaStepsAndBlockCleared) {
    struct Case {
        int state, phase, stageStep, areaStep;
    };
    // In AREA01 phase 4 the stage step decides where a broken area goes: area step 3 when it
    // breaks at stage step 19, but 33 at step 21. Phase 0 goes to 2, and the AREA04 and AREA06
    // rows go to 5.
    const Case cases[] = {
        {ST1BOSS_STATE_AREA01, 0, 5, 2},  {ST1BOSS_STATE_AREA01, 4, 19, 3}, {ST1BOSS_STATE_AREA01, 4, 21, 33},
        {ST1BOSS_STATE_AREA04, 3, 15, 5}, {ST1BOSS_STATE_AREA06, 2, 12, 5}, {ST1BOSS_STATE_AREA06, 8, 33, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " " << c.phase << " " << c.stageStep);
        stage()->m_bBlockClear = 0;
        b_->m_iState = c.state;
        b_->m_iPhase = c.phase;
        b_->m_iAreaStep = 0;
        b_->m_bAreaBroken = 1;
        // The marker is shown first, so finding it hidden afterwards proves that the broken area
        // hid it.
        b_->ShowWeakPoint();
        stage()->m_iStep = c.stageStep;
        if (c.state == ST1BOSS_STATE_AREA01) {
            b_->ST1BOSS_AREA01_Exec();
        } else if (c.state == ST1BOSS_STATE_AREA04) {
            b_->ST1BOSS_AREA04_Exec();
        } else {
            b_->ST1BOSS_AREA06_Exec();
        }
        EXPECT_EQ(b_->m_iAreaStep, c.areaStep);
        EXPECT_EQ(stage()->m_bBlockClear, 1);
        EXPECT_EQ(b_->m_bWeakHidden, 1);
    }
    // Step 33 waits for step 23 as step 3 does.
    b_->m_iState = ST1BOSS_STATE_AREA01;
    b_->m_iPhase = 4;
    b_->m_iAreaStep = 33;
    b_->m_iStateLevel = STATE_LEVEL_NONE;
    // One step short of the 23 that releases the boss to phase 5, so no request may appear. The
    // phase table test covers the same area step 33 at stage step 23.
    stage()->m_iStep = 22;
    b_->ST1BOSS_AREA01_Exec();
    EXPECT_EQ(b_->m_iStateLevel, STATE_LEVEL_NONE);
}

// ---------------------------------------------------------------------------
// The one-handed grab

TEST_F(St1FightTest, OneHandedGrabInPhaseZeroByTime) {
    KfVectorNNGL home;
    b_->GetBasePos(home);
    enter(ST1BOSS_STATE_AREA01, 0, 0, 5);
    run(0, 5);  // the set-up
    EXPECT_TRUE(near3(b_->m_Pos, home.x, home.y, home.z));
    // m_vHome holds the place for the next try, one stage segment of 355.5356 ahead. That is why
    // the repeat at the end of the test stands at home plus one segment and by then has its own
    // next place at plus two.
    EXPECT_FLOAT_EQ(b_->m_vHome.z, home.z + 355.5356f);
    EXPECT_EQ(b_->m_bSlowDeep, 1);
    ASSERT_EQ(b_->m_iLocalState, 2);
    // An ended motion alone is not enough to leave the wait: with 2 loops the boss stays in local
    // state 2, and with 3 it goes on to the attack in local state 3.
    motionEnds(2);
    run(300, 5);
    EXPECT_EQ(b_->m_iLocalState, 2) << "two loops of three";
    motionEnds(3);
    run(360, 5);
    ASSERT_EQ(b_->m_iLocalState, 3);
    EXPECT_EQ(b_->m_iMotionNo, 16);
    EXPECT_EQ(b_->m_bWeakHidden, 1) << "hidden from 356";
    // The grab frame is tested from both sides: nothing at 419, caught at 420. The catch time of
    // 190 then puts its end at 420 + 190 = 610, which is the frame checked below.
    run(419, 6);
    EXPECT_EQ(pPlayerMgr->catching, 0);
    run(420, 6);
    EXPECT_EQ(pPlayerMgr->catching, 1);
    EXPECT_EQ(pPlayerMgr->catchKind, 8);
    EXPECT_FLOAT_EQ(pPlayerMgr->catchTimeTotal, 190.0f);
    EXPECT_EQ(b_->m_bCatch, 1);
    EXPECT_EQ(b_->m_iDispHold[1], 170);
    ASSERT_EQ(sounds_.starts.size(), 1u);
    EXPECT_EQ(sounds_.starts[0].id, 247634);
    run(500, 6);
    EXPECT_EQ(b_->m_iDispHold[1], -1) << "held words while catching";
    run(610, 6);
    EXPECT_EQ(b_->m_bCatch, 0) << "the grab ends by time";
    EXPECT_EQ(b_->m_iAttackStep, 3);
    // The blow lands at 667, well after the grab has ended, and takes one life from each player.
    // One frame earlier nobody has lost anything.
    run(666, 7);
    EXPECT_EQ(lives(0), 5);
    run(667, 7);
    EXPECT_EQ(lives(0), 4);
    EXPECT_EQ(lives(1), 4);
    EXPECT_EQ(b_->m_bSlowDeep, 0);
    // The attack is over by frame 700, but the stage is still in step 7. The boss stays in the
    // area without a retry, because a repeat is started in stage step 5.
    run(700, 7);
    EXPECT_EQ(b_->m_iState, ST1BOSS_STATE_AREA01);
    EXPECT_EQ(b_->m_bArea01Retry, 0);
    // The repeat waits for step 5 and stands one segment further on.
    run(0, 5);
    EXPECT_EQ(b_->m_bArea01Retry, 1);
    run(0, 5);
    EXPECT_TRUE(near3(b_->m_Pos, home.x, home.y, home.z + 355.5356f));
    EXPECT_FLOAT_EQ(b_->m_vHome.z, home.z + 2 * 355.5356f);
}

TEST_F(St1FightTest, PhaseFourSetUpFromTheCameraAndItsFrames) {
    enter(ST1BOSS_STATE_AREA01, 4, 100, 19);
    run(189, 19);
    EXPECT_EQ(b_->m_iLocalState, 0) << "waits for 190";
    // The set-up places the boss relative to the camera at frame 190, so the expected position is
    // read at that same frame. The two offsets in x add up: -78.01691 + 83.3746 puts the stand
    // coordinate and the next home 5.35769 beyond the camera.
    const KfVectorNNGL c = camPos(190);
    run(190, 19);
    EXPECT_EQ(b_->m_iLocalState, 1);
    EXPECT_EQ(b_->m_iMotionNo, 14);
    EXPECT_TRUE(near3(b_->m_Pos, c.x - 78.01691f, -35.0f, c.z - 68.52545f));
    EXPECT_FLOAT_EQ(b_->m_fDownCoord, c.x - 78.01691f + 83.3746f);
    EXPECT_TRUE(near3(b_->m_vHome, c.x - 78.01691f + 83.3746f, -35.0f, c.z - 68.52545f + 447.7669f));
    EXPECT_EQ(b_->m_bWeakHidden, 1);
    run(360, 19);
    EXPECT_EQ(b_->m_bWeakHidden, 0) << "shown at 360";
    motionEnds(1);
    run(400, 19);
    EXPECT_EQ(b_->m_iLocalState, 2);
    EXPECT_EQ(b_->m_iMotionNo, 42);
    motionEnds(3);
    run(500, 19);
    ASSERT_EQ(b_->m_iLocalState, 3);
    run(716, 19);
    EXPECT_EQ(b_->m_bWeakHidden, 1) << "hidden at 716";
    run(727, 20);
    EXPECT_EQ(pPlayerMgr->catching, 1);
    // Caught at 727 with a time of 243, so the grab must be over at 727 + 243 = 970. The damage
    // follows at 1037.
    EXPECT_FLOAT_EQ(pPlayerMgr->catchTimeTotal, 243.0f);
    run(970, 20);
    EXPECT_EQ(b_->m_bCatch, 0);
    run(1037, 21);
    EXPECT_EQ(lives(0), 4);
}

TEST_F(St1FightTest, EscapeFromTheOneHandedGrabRepeatsWithoutBreaking) {
    enter(ST1BOSS_STATE_AREA01, 0, 0, 5);
    run(0, 5);
    motionEnds(3);
    run(360, 5);
    run(420, 6);
    ASSERT_EQ(pPlayerMgr->catching, 1);
    sounds_.plays.clear();
    // The players escape: the player manager lets the boss go.
    pPlayerMgr->ReleasePlayer(1);
    // Releasing the players reaches the boss at once, before any further step. The broken flag
    // stays 0, which is what later sends the boss to a repeat of the same area instead of the next
    // phase.
    EXPECT_EQ(b_->m_bCatch, 0);
    EXPECT_EQ(b_->m_bReleased, 1);
    EXPECT_EQ(b_->m_iAttackStep, 2);
    EXPECT_EQ(b_->m_bAreaBroken, 0);
    EXPECT_EQ(times(sounds_.plays, 247613), 1);
    EXPECT_EQ(times(sounds_.plays, 247636), 1);
    EXPECT_EQ(stage()->m_bCatchCancelReq, 1);
    // A second escape within 30 frames plays no second release cue.
    b_->ReleaseCatchMsg();
    // The second release happened without any frame between, well inside the 30-frame gap, so the
    // count must still be 1.
    EXPECT_EQ(times(sounds_.plays, 247613), 1);
    run(500, 6);
    EXPECT_EQ(b_->m_iAttackStep, 2) << "the release waits for step 7";
    // The camera frame starts over with stage step 7, hence the small number after 500. The
    // release motion begins at 20, the boss is put at its next home by 35, and by 40 it idles in
    // area step 101, ready for the repeat.
    run(20, 7);
    EXPECT_EQ(b_->m_iMotionNo, 19);
    EXPECT_EQ(b_->m_iAttackStep, 20);
    run(35, 7);
    EXPECT_EQ(b_->m_iAreaStep, 100);
    EXPECT_TRUE(near3(b_->m_Pos, b_->m_vHome.x, b_->m_vHome.y, b_->m_vHome.z));
    run(40, 7);
    EXPECT_EQ(b_->m_iAreaStep, 101);
    EXPECT_EQ(b_->m_iMotionNo, 40) << "idles on motion 40";
    // The idle motion is entered 40 frames into the step. With 180 as the base, 180 - 40 - 75 = 65
    // is where its chain starts.
    EXPECT_FLOAT_EQ(b_->m_fChainStart, 65.0f) << "180 - 40 less 75";
    EXPECT_EQ(lives(0), 5) << "no damage after an escape";
    run(0, 5);
    EXPECT_EQ(b_->m_bArea01Retry, 1);
    EXPECT_EQ(b_->m_iState, ST1BOSS_STATE_AREA01);
    EXPECT_EQ(b_->m_iLocalState, 0);
}

// Five grabs in a row (all but the held grab count) and the player
// manager's escape goal.
TEST_F(St1FightTest, FifthGrabInARowAsksForTheFixedEscapeGoal) {
    CST1BOSSAI::s_iGachatimes = 0;
    struct Case {
        int players;
        float goal;
    };
    for (const Case& c : {Case{2, 1000.0f}, Case{1, 500.0f}}) {
        SCOPED_TRACE(c.players);
        // The fixed goal is 500 for each player in play, so it is 1000 with two and 500 when the
        // second player is taken out.
        pPlayerMgr->players[1]->state = c.players == 2 ? PLSTATE_PLAY : 0;
        for (int grab = 1; grab <= 5; grab++) {
            enter(ST1BOSS_STATE_AREA04, 3, 100, 15);
            // Without the retry flag an AREA04 grab counts as a first one and starts a new count,
            // as the last loop of this test shows, and five in a row would never be reached.
            b_->m_bArea04Retry = 1;  // a repeat keeps the count
            // Jumps past set-up and waiting to the attack's first step, so that a single `run` at
            // 837, the grab frame, makes the grab. Clearing `catching` beforehand makes sure the
            // assertion sees this grab and not the last one.
            b_->SetLocalState(9);
            b_->m_iAttackStep = 0;
            pPlayerMgr->catching = 0;
            run(837, 16);
            ASSERT_EQ(pPlayerMgr->catching, 1);
            // The count climbs 1, 2, 3, 4. The fifth grab brings it back to 0 and is the one that
            // sets the fixed goal, so the round with one player starts again from 0.
            if (grab < 5) {
                EXPECT_EQ(CST1BOSSAI::s_iGachatimes, grab);
                EXPECT_NE(pPlayerMgr->gaugeMax, c.goal);
            } else {
                EXPECT_EQ(CST1BOSSAI::s_iGachatimes, 0);
                EXPECT_FLOAT_EQ(pPlayerMgr->gaugeMax, c.goal);
            }
        }
    }
    // The held grab leaves the count alone.
    pPlayerMgr->players[1]->state = PLSTATE_PLAY;
    CST1BOSSAI::s_iGachatimes = 2;
    enter(ST1BOSS_STATE_AREA03, 1, 0, 9);
    // The held grab is walked through its own steps: the boss moves at 630, sends its stage
    // message at 650 and grabs at 660. The planted count of 2 must come through unchanged.
    run(630, 9);
    run(650, 10);
    pPlayerMgr->catching = 0;
    run(660, 10);
    EXPECT_EQ(pPlayerMgr->catching, 1);
    EXPECT_EQ(CST1BOSSAI::s_iGachatimes, 2);
    // A first two-handed grab starts a new count; a repeated one keeps it.
    for (int retry : {0, 1}) {
        CST1BOSSAI::s_iGachatimes = 3;
        // Set before the area is entered, since it is the entry that has to tell a first grab from
        // a repeat. The planted 3 then either survives or drops to 0.
        b_->m_bArea04Retry = retry;
        enter(ST1BOSS_STATE_AREA04, 3, 200, 15);
        run(200, 15);
        EXPECT_EQ(CST1BOSSAI::s_iGachatimes, retry ? 3 : 0) << retry;
    }
}

// ---------------------------------------------------------------------------
// The held grab

TEST_F(St1FightTest, HeldGrabMessagesGrabsAndDamagesUnlessEscaped) {
    // The log must later hold exactly one entry for each object of id A. With objects of id B in
    // the scene as well, a message that also reached and was logged by them would make the list
    // too long.
    article(ST1BOSS_ID_A);
    article(ST1BOSS_ID_B);
    for (int escape : {0, 1}) {
        SCOPED_TRACE(escape);
        rested();
        arts_.clear();
        const int life = lives(0);
        // A made-up home replaces the one left by the area before, so the stand position can be
        // checked by sum: x is 10 + 220.4885 = 230.4885 and z is 20 + 564.2159 = 584.2159.
        b_->m_vHome = KfVectorPoint(10.0f, 0.0f, 20.0f);
        b_->m_fBossHp = 3.0f;
        enter(ST1BOSS_STATE_AREA03, 1, 0, 9);
        EXPECT_FLOAT_EQ(b_->m_fBossHp, b_->m_fAreaHP) << "hit points reset on every entry";
        EXPECT_FLOAT_EQ(b_->m_fCancelLine, 0.6f);
        EXPECT_EQ(b_->m_iMotionNo, 38);
        EXPECT_EQ(b_->m_iLocalState, 4);
        run(630, 9);
        EXPECT_EQ(b_->m_iLocalState, 5);
        EXPECT_TRUE(near3(b_->m_Pos, 10.0f + 220.4885f, -35.0f, 20.0f + 564.2159f));
        EXPECT_EQ(b_->m_Rot.y, 0x8000);
        run(649, 10);
        EXPECT_TRUE(arts_.empty());
        // Frame 650 sends the message and 655 runs past it again. One entry per object shows that
        // the second pass sends nothing.
        run(650, 10);
        run(655, 10);
        // Once, to every stage object of id A (the stage's segments carry it too).
        EXPECT_EQ(arts_, std::vector<std::string>(size_t(articles(ST1BOSS_ID_A)), "msg 320 23"));
        // Clears the catch left by the round before and notes the message counts, so that what is
        // seen at 660 belongs to this grab alone.
        pPlayerMgr->catching = 0;
        const int heldB = held(0, 10), heldB1 = held(1, 10), escC = held(0, 11), escC1 = held(1, 11);
        run(660, 10);
        EXPECT_EQ(pPlayerMgr->catching, 1);
        EXPECT_FLOAT_EQ(pPlayerMgr->catchTimeTotal, 174.0f);
        EXPECT_EQ(held(0, 10), heldB + 1) << "message 10 to both players";
        EXPECT_EQ(held(1, 10), heldB1 + 1);
        // An escape ends the attack at once: area step 1 and the release motion without any
        // further frame. Otherwise the grab runs out, the blow costs a life, and the attack's
        // motion rows have to be played to their end before area step 1 is reached.
        if (escape) {
            pPlayerMgr->ReleasePlayer(1);
            EXPECT_EQ(held(0, 11), escC + 1) << "message 11 to both players";
            EXPECT_EQ(held(1, 11), escC1 + 1);
            EXPECT_EQ(b_->m_iAreaStep, 1);
            EXPECT_EQ(b_->m_iMotionNo, 29) << "the release motion";
        } else {
            run(825, 10);
            EXPECT_EQ(b_->m_bCatch, 0);
        }
        run(850, 10);
        run(900, 10);
        EXPECT_EQ(lives(0), escape ? life : life - 1) << "damage kind 17 unless escaped";
        if (!escape) {
            // The table runs to its end.
            for (int i = 0; i < 5 && b_->m_iAreaStep == 0; i++) {
                // Each turn ends one motion of the attack table. The loop stops as soon as the
                // area step leaves 0; its limit of five keeps a table that never ends from hanging
                // the test.
                motionEnds();
                run(960, 10);
            }
        }
        EXPECT_EQ(b_->m_iAreaStep, 1);
        motionEnds();
        run(970, 11);
        EXPECT_EQ(b_->m_iAreaStep, 2);
        // Area step 2 is reached in stage step 11, yet the boss stays. It takes step 12 to move on
        // to AREA06 in phase 2.
        run(0, 11);
        EXPECT_EQ(b_->m_iState, ST1BOSS_STATE_AREA03);
        run(0, 12);
        EXPECT_EQ(b_->m_iState, ST1BOSS_STATE_AREA06);
        EXPECT_EQ(b_->m_iPhase, 2);
    }
}

// ---------------------------------------------------------------------------
// The two-handed grab

TEST_F(St1FightTest, TwoHandedGrabSetUpTimesAndMarker) {
    // A broken area and a hit-point value of 1 are planted, because entry refills the points and
    // lowers the cancel line just when the area before was broken.
    b_->m_bAreaBroken = 1;
    b_->m_fBossHp = 1.0f;
    enter(ST1BOSS_STATE_AREA04, 3, 100, 15);
    EXPECT_FLOAT_EQ(b_->m_fBossHp, b_->m_fAreaHP) << "reset after a broken area";
    EXPECT_FLOAT_EQ(b_->m_fCancelLine, 0.4f);
    EXPECT_EQ(b_->m_iLocalState, 6);
    run(169, 15);
    EXPECT_EQ(b_->m_iLocalState, 6);
    // As in the one-handed set-up, the position is taken from the camera at the very frame of the
    // set-up. Here the stand coordinate runs along z: 78.015564 - 83.3746 puts it 5.359036 behind
    // the camera's z.
    const KfVectorNNGL c = camPos(170);
    run(170, 15);
    EXPECT_EQ(b_->m_iLocalState, 7);
    EXPECT_TRUE(near3(b_->m_Pos, c.x - 62.27411f, -35.0f, c.z + 78.015564f));
    EXPECT_FLOAT_EQ(b_->m_fDownCoord, c.z + 78.015564f - 83.3746f);
    EXPECT_EQ(b_->m_Rot.y, 0x4000);
    EXPECT_TRUE(near3(b_->m_vHome, c.x - 62.27411f + 446.5806f, -35.0f, c.z + 78.015564f - 83.3746f));
    run(339, 15);
    EXPECT_EQ(b_->m_bWeakHidden, 1);
    run(340, 15);
    EXPECT_EQ(b_->m_bWeakHidden, 0);
    motionEnds();
    run(400, 15);
    EXPECT_EQ(b_->m_iLocalState, 8);
    motionEnds(3);
    run(500, 15);
    ASSERT_EQ(b_->m_iLocalState, 9);
    EXPECT_EQ(b_->m_iMotionNo, 20);
    run(796, 16);
    EXPECT_EQ(b_->m_bWeakHidden, 1);
    run(837, 16);
    EXPECT_EQ(pPlayerMgr->catching, 1);
    // Caught at 837 with a time of 113, so the grab ends at 950. The blow is checked ten frames
    // later, at 960.
    EXPECT_FLOAT_EQ(pPlayerMgr->catchTimeTotal, 113.0f);
    run(950, 16);
    EXPECT_EQ(b_->m_bCatch, 0);
    run(960, 17);
    EXPECT_EQ(lives(0), 4);
    run(1100, 17);
    EXPECT_EQ(b_->m_iAreaStep, 1);
    run(0, 15);
    EXPECT_EQ(b_->m_bArea04Retry, 1);
    // The repeat stands at once and shows the marker.
    const KfVectorNNGL c2 = camPos(0);
    run(0, 15);
    // A repeat skips local states 6 and 7: there is no wait for frame 170 and no entrance motion,
    // and the boss is in the waiting state on the first frame.
    EXPECT_EQ(b_->m_iLocalState, 8);
    EXPECT_TRUE(near3(b_->m_Pos, c2.x - 103.8987f, -35.0f, c2.z - 6.0f));
    EXPECT_EQ(b_->m_bWeakHidden, 0);
}

// ---------------------------------------------------------------------------
// Cancel lines by phase

TEST_F(St1FightTest, CancelLineAfterABrokenAreaByPhase) {
    struct Case {
        int state, phase;
        float line;
    };
    const Case cases[] = {
        {ST1BOSS_STATE_AREA01, 4, 0.2f}, {ST1BOSS_STATE_AREA04, 3, 0.4f}, {ST1BOSS_STATE_AREA04, 7, 0.2f},
        {ST1BOSS_STATE_AREA06, 2, 0.6f}, {ST1BOSS_STATE_AREA06, 5, 0.0f}, {ST1BOSS_STATE_AREA06, 6, 0.4f},
        {ST1BOSS_STATE_AREA06, 8, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " " << c.phase);
        for (int broken : {1, 0}) {
            // 0.9 and 7.0 appear in no row, so it is plain whether entry wrote its own values or
            // kept the old ones. An area left unbroken must carry both over.
            b_->SetHpCancelLine(0.9f);
            b_->m_fBossHp = 7.0f;
            b_->m_bAreaBroken = broken;
            enter(c.state, c.phase, 0, 1);
            EXPECT_FLOAT_EQ(b_->m_fCancelLine, broken ? c.line : 0.9f);
            EXPECT_FLOAT_EQ(b_->m_fBossHp, broken ? b_->m_fAreaHP : 7.0f);
        }
    }
}

// ---------------------------------------------------------------------------
// The drop kick

TEST_F(St1FightTest, DropKickSetUpByPhaseAndCase) {
    struct Case {
        int phase, retry;
        float from, dx, dz;
        int motion;
        const ST1BOSS_MOTION_ROW* table;
        int loops, local;
    };
    // Phase 8 is the odd one: its first kick enters with motion 13 through local state 11. The
    // other rows, its repeat included, start straight in the wait on motion 44 in local state 12.
    const Case cases[] = {
        {2, 0, 104, 47.734547f, 244.01727f, 44, m_AREA06tbl03a, 4, 12},
        {2, 1, 190, 5.38f, 120.2379f, 44, m_AREA06tbl03b, 3, 12},
        {5, 0, 94, -5.2242f, -150.78162f, 44, m_AREA06tbl03a, 4, 12},
        {5, 1, 180, -4.8f, -119.29895f, 44, m_AREA06tbl03b, 3, 12},
        {6, 0, 104, 5.2242f, 149.63712f, 44, m_AREA06tbl03a, 4, 12},
        {6, 1, 190, 5.694824f, 117.105255f, 44, m_AREA06tbl03b, 3, 12},
        {8, 0, 190, -78.64789f, -68.55839f, 13, m_AREA06tbl03c, 1, 11},
        {8, 1, 190, -4.625366f, -117.70029f, 44, m_AREA06tbl03d, 3, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "phase " << c.phase << " retry " << c.retry);
        b_->m_bArea06Retry = c.retry;
        b_->m_fRetryFrame = c.from;
        // Marker values for the stand coordinate and the yaw. A row that expects -999 or 0x1234
        // afterwards says that this phase or repeat leaves the field alone.
        b_->m_fDownCoord = -999.0f;
        b_->m_Rot.y = 0x1234;
        b_->HideWeakPoint();
        enter(ST1BOSS_STATE_AREA06, c.phase, 0, 1);
        EXPECT_EQ(b_->m_iLocalState, 10);
        EXPECT_EQ(b_->m_bCancelDisp, 1) << "the cancel gauge shows at once";
        // A first kick waits for its set-up frame, which is checked one frame before it. A repeat
        // has no such check.
        if (!c.retry) {
            run(c.from - 1, 1);
            EXPECT_EQ(b_->m_iLocalState, 10) << "waits for its frame";
        }
        // The set-up is run 20 frames late on purpose. The boss must then stand by the camera of
        // that later frame, start its chain there, and join its motion already 20 frames in.
        const float f = c.from + 20.0f;
        const KfVectorNNGL cam = camPos(f);
        run(f, 1);
        EXPECT_EQ(b_->m_iLocalState, c.local);
        EXPECT_TRUE(near3(b_->m_Pos, cam.x + c.dx, -35.0f, cam.z + c.dz));
        EXPECT_EQ(b_->m_iMotionNo, c.motion);
        EXPECT_EQ(b_->m_pAttackTbl, c.table);
        EXPECT_EQ(b_->m_iChainLoops, c.loops);
        EXPECT_FLOAT_EQ(b_->m_fChainStart, f);
        // The lateness is turned into a share of the motion's length. For a length of 100 that
        // gives 0.2 and frame 20. Motion 13 starts 120 frames in, so it would join at frame 140,
        // and a share above 1 falls back to the start.
        float phase = 20.0f / kLen(c.motion);
        if (c.motion == 13) {
            phase += 120.0f / kLen(13);
        }
        if (phase > 1.0f) {
            phase = 0.0f;  // past the end: from the start
        }
        EXPECT_NEAR(b_->m_MainLink.m_fFrame, phase * kLen(c.motion), 0.01f);
        // First kicks in phases 2, 5 and 8 store a stand coordinate, with their own offset from
        // the new x. Phase 6 and the repeats leave the planted -999.
        const float down = c.retry ? -999.0f
                           : c.phase == 2 ? cam.x + c.dx - 3.0f
                           : c.phase == 5 ? cam.x + c.dx + 1.5f
                           : c.phase == 8 ? cam.x + c.dx + 80.0f
                                          : -999.0f;
        EXPECT_NEAR(b_->m_fDownCoord, down, 1e-3f);
        // The yaw is written by the first kick of phase 6 and of phase 8. In the remaining rows
        // the boss keeps facing as it did.
        const int yaw = c.retry ? 0x1234 : c.phase == 6 ? 0x8000 : c.phase == 8 ? 0 : 0x1234;
        EXPECT_EQ(b_->m_Rot.y, yaw);
        EXPECT_EQ(b_->m_bWeakHidden, c.retry ? 0 : 1) << "a repeat shows the marker";
    }
}

TEST_F(St1FightTest, KickTimelineDamagesOnceAndRepeats) {
    struct Case {
        int phase;
        float e, d;
        int again;
    };
    // e is the frame of the warning cue and d the frame of the blow, 37 frames later in all three
    // phases: 483 and 520, 473 and 510, 653 and 690. The last number is the stage step in which
    // that phase repeats its kick.
    for (const Case& c : {Case{2, 483, 520, 12}, Case{5, 473, 510, 23}, Case{8, 653, 690, 33}}) {
        for (int won : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "phase " << c.phase << " won " << won);
            g_SuccessFlag_Gun01 = won;
            rested();
            const int life = lives(0);
            sounds_.plays.clear();
            // Entering as a repeat gets to the wait by frame 200 without the longer first set-up.
            // Three loops are then enough to end the wait and start the kick.
            b_->m_bArea06Retry = 1;
            b_->m_fRetryFrame = 190;
            enter(ST1BOSS_STATE_AREA06, c.phase, 0, c.again);
            run(200, c.again);
            ASSERT_EQ(b_->m_iLocalState, 12);
            motionEnds(3);
            const int effects = kickEffects();
            run(300, c.again);
            ASSERT_EQ(b_->m_iLocalState, 13);
            EXPECT_EQ(b_->m_iMotionNo, 25) << "the kick row";
            EXPECT_EQ(kickEffects(), effects + 2) << "the drop kick and the foot stamp";
            run(c.e - 1, c.again);
            EXPECT_EQ(times(sounds_.plays, 247612), 0);
            run(c.e, c.again);
            run(c.e + 1, c.again);
            EXPECT_EQ(times(sounds_.plays, 247612), won ? 0 : 1);
            run(c.d - 30, c.again);
            EXPECT_EQ(b_->m_iAttackStep, 1);
            run(c.d - 1, c.again);
            EXPECT_EQ(lives(0), life);
            // The blow's frame is passed twice, at d and five frames after, and must cost one life
            // in total. The life is lost whether the success flag is set or not; the flag silences
            // the cues.
            run(c.d, c.again);
            run(c.d + 5, c.again);
            EXPECT_EQ(lives(0), life - 1) << "once";
            EXPECT_EQ(lives(1), life - 1);
            EXPECT_EQ(times(sounds_.plays, 247620), won ? 0 : 1);
            EXPECT_EQ(b_->m_iAreaStep, 0);
            // Ten frames after the blow the area counts as finished. Because the stage already
            // stands in the repeating step, the very next step re-enters the same kick with the
            // retry flag set.
            run(c.d + 10, c.again);
            EXPECT_EQ(b_->m_iAreaStep, 1);
            run(0, c.again);
            EXPECT_EQ(b_->m_bArea06Retry, 1);
            EXPECT_EQ(b_->m_iLocalState, 10) << "repeated";
        }
    }
}

TEST_F(St1FightTest, BrokenKickInPhaseFiveStaggersForTheRestOfTheFight) {
    b_->m_bArea06Retry = 1;
    b_->m_fRetryFrame = 180;
    enter(ST1BOSS_STATE_AREA06, 5, 0, 23);
    run(200, 23);
    ASSERT_EQ(b_->m_iMotionNo, 44);
    b_->m_fBossHp = 10.0f;
    // Damage is switched on, the draw delay is zero and the success flag is set, so that
    // `CheckSuccess` accepts the break in this call. The stagger motion is in place as soon as it
    // returns.
    b_->m_bDamageEnable = 1;
    b_->m_fDrawDelay = 0.0f;
    g_SuccessFlag_Gun01 = 1;
    ASSERT_EQ(b_->CheckSuccess(), 1);
    EXPECT_EQ(b_->m_iMotionNo, 32) << "the down stagger";
    EXPECT_EQ(b_->m_pMotionRow, &m_02Down[1]);
    run(210, 23);
    EXPECT_EQ(b_->m_iAreaStep, 5);
    motionEnds();
    run(220, 23);
    EXPECT_EQ(b_->m_iAreaStep, 6);
    EXPECT_EQ(b_->m_iMotionNo, 44) << "the down table plays on";
    // Step 23 would repeat an unbroken phase 5, and the others belong to later parts of the fight
    // or lie between. From area step 6 none of them moves the boss on.
    for (int s : {23, 24, 26, 33}) {
        run(300, s);
        EXPECT_EQ(b_->m_iState, ST1BOSS_STATE_AREA06);
        EXPECT_EQ(b_->m_iAreaStep, 6);
    }
}

// ---------------------------------------------------------------------------
// Eating sub-weapons

TEST_F(St1FightTest, EatWindowsByStatePhaseStepAndFrame) {
    struct Case {
        int state, phase, step;
        float frame;
        int eats;
        bool records;  // m_fEatFrame takes the frame
    };
    // The rows probe the edges of the eating windows. In AREA01 phase 4 frame 360 is refused, 361
    // eaten and 637 refused again. Where the stage step does not fit the phase, even the frame is
    // not recorded; in the remaining rows it is, eaten or not.
    const Case cases[] = {
        {ST1BOSS_STATE_AREA01, 0, 5, 100, 1, true},    {ST1BOSS_STATE_AREA01, 0, 5, 277, 0, true},
        {ST1BOSS_STATE_AREA01, 0, 6, 100, 0, false},   {ST1BOSS_STATE_AREA01, 4, 19, 360, 0, true},
        {ST1BOSS_STATE_AREA01, 4, 19, 361, 1, true},   {ST1BOSS_STATE_AREA01, 4, 19, 637, 0, true},
        {ST1BOSS_STATE_AREA04, 3, 15, 500, 1, true},   {ST1BOSS_STATE_AREA04, 7, 29, 716, 1, true},
        {ST1BOSS_STATE_AREA04, 7, 15, 500, 0, false},  {ST1BOSS_STATE_AREA06, 2, 12, 191, 1, true},
        {ST1BOSS_STATE_AREA06, 2, 12, 359, 0, true},   {ST1BOSS_STATE_AREA06, 5, 23, 181, 1, true},
        {ST1BOSS_STATE_AREA06, 6, 26, 300, 1, true},   {ST1BOSS_STATE_AREA06, 8, 33, 528, 1, true},
        {ST1BOSS_STATE_AREA06, 8, 33, 360, 0, true},   {ST1BOSS_STATE_AREA03, 1, 9, 300, 0, true},
        {ST1BOSS_STATE_WAIT, 0, 5, 100, 0, true},      {ST1BOSS_STATE_PRESTART, 0, 5, 100, 0, true},
        {ST1BOSS_STATE_EPILOGUE, 8, 33, 400, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " " << c.phase << " " << c.step << " " << c.frame);
        b_->m_iState = c.state;
        b_->m_iStateLevel = STATE_LEVEL_NONE;
        b_->m_iPhase = c.phase;
        b_->m_bEating = 0;
        b_->m_bAreaBroken = 0;
        b_->m_fEatFrame = -1.0f;
        b_->m_iMotionNo = 77;
        stage()->m_iStep = c.step;
        camFrame(c.frame);
        EXPECT_EQ(b_->IsEatSubweapon(0.5f, 0, 0), c.eats);
        EXPECT_FLOAT_EQ(b_->m_fEatFrame, c.records ? c.frame : -1.0f);
        // State and level are tested together. The target state may still be left from the row
        // before, but the level was reset for this row, so only a fresh request makes both true.
        EXPECT_EQ(b_->m_iNextState == ST1BOSS_STATE_SUBWEAPON && b_->m_iStateLevel == STATE_LEVEL_BOSS_AI,
                  c.eats == 1);
        if (!c.eats) {
            EXPECT_EQ(b_->m_iMotionNo, 77) << "nothing changes";
        }
    }
    // Eating or broken: never.
    b_->m_iState = ST1BOSS_STATE_AREA06;
    b_->m_iPhase = 2;
    stage()->m_iStep = 12;
    camFrame(300);
    b_->m_bEating = 1;
    // Frame 300 lies inside phase 2's window, between the accepted 191 and the refused 359, so the
    // two refusals here come from the flags and not from the frame.
    EXPECT_EQ(b_->IsEatSubweapon(0.5f, 0, 0), 0);
    b_->m_bEating = 0;
    b_->m_bAreaBroken = 1;
    EXPECT_EQ(b_->IsEatSubweapon(0.5f, 0, 0), 0);
    // The thrower's position picks the table.
    b_->m_bAreaBroken = 0;
    // The value is split in thirds: 0.1 gives motion 36, 0.9 gives 35, and 0.3333 and 0.6666 still
    // fall in the middle with 34. The eating flag is cleared before each try because a meal blocks
    // the next.
    const std::pair<float, int> sides[] = {{0.1f, 36}, {0.3333f, 34}, {0.5f, 34}, {0.6666f, 34}, {0.9f, 35}};
    for (const auto& side : sides) {
        b_->m_bEating = 0;
        ASSERT_EQ(b_->IsEatSubweapon(side.first, 1, 0), 1);
        EXPECT_EQ(b_->m_iMotionNo, side.second) << side.first;
    }
}

TEST_F(St1FightTest, EatingInTheKickWaitReturnsToTheAreaAsItWas) {
    enter(ST1BOSS_STATE_AREA06, 2, 0, 12);
    run(150, 12);
    ASSERT_EQ(b_->m_iLocalState, 12);
    run(200, 12);
    ASSERT_EQ(b_->m_bWeakHidden, 0) << "shown at 190";
    const ST1BOSS_MOTION_ROW* table = b_->m_pAttackTbl;
    // The stand coordinate is set apart from the position so the move can be seen: x jumps from 7
    // to -5 while y and z stay.
    b_->m_fDownCoord = -5.0f;
    b_->m_Pos = KfVectorPoint(7.0f, -35.0f, 9.0f);
    camFrame(250);
    ASSERT_EQ(b_->IsEatSubweapon(0.2f, 0, 0), 1);
    EXPECT_EQ(b_->m_iMotionNo, 36);
    EXPECT_TRUE(near3(b_->m_Pos, -5.0f, -35.0f, 9.0f)) << "in place, on its stand coordinate";
    EXPECT_EQ(b_->m_bWeakHidden, 1);
    EXPECT_EQ(b_->m_bCancelDisp, 1) << "the gauge stays for now";
    run(251, 12);
    ASSERT_EQ(b_->m_iState, ST1BOSS_STATE_SUBWEAPON);
    EXPECT_EQ(b_->IsEatSubweapon(0.5f, 0, 0), 0) << "one per area";
    // Counts the gauge's delay in calls to `CalcCancel`, not in camera frames. After 119 calls the
    // frame still shows, and the 120th hides it.
    for (int i = 0; i < 119; i++) {
        b_->CalcCancel();
    }
    EXPECT_NE(b_->m_Hud[BOSS_HUD_CANCEL_FRAME].player.GetAnimBankNo(), CBossBase::Bank(2, 5));
    b_->CalcCancel();
    EXPECT_EQ(b_->m_Hud[BOSS_HUD_CANCEL_FRAME].player.GetAnimBankNo(), CBossBase::Bank(2, 5))
        << "the gauge goes after 120 frames";
    // Eaten at 250 and back at 325, so the meal lasts 75 camera frames. At 324 the boss is still
    // in the sub-weapon state.
    run(324, 12);
    EXPECT_EQ(b_->m_iState, ST1BOSS_STATE_SUBWEAPON);
    run(325, 12);
    ASSERT_EQ(b_->m_iState, ST1BOSS_STATE_AREA06);
    EXPECT_EQ(b_->m_iLocalState, 12) << "the area kept";
    EXPECT_EQ(b_->m_pAttackTbl, table);
    EXPECT_EQ(b_->m_iAttackStep, 0);
    EXPECT_EQ(b_->m_bWeakHidden, 0) << "the marker back";
    EXPECT_EQ(b_->m_bEating, 1);
    // The attack resumes where the camera frame is.
    run(438, 12);
    // The kick's own timeline goes on by the camera frame and not by the time spent eating, so by
    // 438 it has hidden the marker again.
    EXPECT_EQ(b_->m_bWeakHidden, 1);
}

// A sub-weapon thrown by player 0 asks the boss through the sub-weapon's link.
TEST_F(St1FightTest, ThrownSubWeaponIsEatenOnlyInsideTheWindow) {
    ASSERT_NE(SubWeaponGame, nullptr);
    ASSERT_NE(SubWeaponGame->bossEatsSubweapon, nullptr);
    enter(ST1BOSS_STATE_AREA06, 2, 0, 12);
    run(150, 12);
    ASSERT_EQ(b_->m_iLocalState, 12);
    new_SubWeaponMgr(root_);
    ASSERT_NE(pSubWeaponMgr, nullptr);
    pSubWeaponMgr->disabled = 0;
    // `camPos(100)` also leaves the camera at frame 100, ahead of phase 2's window. The first
    // throw is therefore refused but still has its frame recorded; the second is made at 250,
    // inside the window.
    KfVectorNNGL p = camPos(100), v = KfVectorDirection(0.0f, 0.0f, -1.0f);
    ASSERT_EQ(SWMgr_CreateSubWeapon(0, &p, &v, 1), 1);
    ASSERT_NE(weapon(), nullptr);
    EXPECT_EQ(weapon()->phase, 0) << "outside the window";
    EXPECT_EQ(b_->m_bEating, 0);
    EXPECT_FLOAT_EQ(b_->m_fEatFrame, 100.0f);
    SWMgr_Init();
    camFrame(250);
    ASSERT_EQ(SWMgr_CreateSubWeapon(0, &p, &v, 1), 1);
    CSubWeapon* w = weapon();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->phase, 2) << "its eaten course";
    EXPECT_EQ(b_->m_bEating, 1);
    EXPECT_EQ(b_->m_iNextState, ST1BOSS_STATE_SUBWEAPON);
    KfVectorNNGL mouth;
    // The link must give the weapon the same point as the boss's own node 116, because that is
    // where its course ends.
    ASSERT_EQ(SubWeaponGame->bossNodePos(116, &mouth), 1);
    KfVectorNNGL want;
    b_->GetNodePos(want, 116);
    EXPECT_TRUE(near3(mouth, want.x, want.y, want.z));
    // It flies into the mouth and explodes there.
    int steps = 0;
    // The weapon is stepped by itself, with the rest of the scene standing still, so the mouth
    // stays where it was measured. The limit of 200 steps keeps a weapon that never arrives from
    // hanging the test.
    while (w->phase == 2 && steps < 200) {
        w->Main();
        steps++;
    }
    EXPECT_EQ(w->phase, 1) << "exploded";
    EXPECT_TRUE(near3(w->pos, mouth.x, mouth.y, mouth.z));
}

// The opening and a one-handed grab frame by frame with the stage script:
// the players escape by swinging their guns through the player manager's
// escape gauge, the boss lets them go without breaking the area, idles and
// grabs again when block 01 repeats.
TEST_F(St1FightTest, EscapeBySwingingFrameByFrame) {
    // Plays frames until the condition holds or the limit is used up, and gives the stage its go
    // whenever it waits in step 3. The condition is tested once more on return, so false means
    // that the limit ran out.
    auto until = [this](auto done, int limit) {
        for (int i = 0; i < limit && !done(); i++) {
            if (stage()->m_iStep == 3) {
                stageCommand(288);  // the event script's go
            }
            frame();
        }
        return done();
    };
    ASSERT_TRUE(until([this] { return b_->m_iState == ST1BOSS_STATE_AREA01; }, 600));
    ASSERT_TRUE(until([this] { return pPlayerMgr->catching == 1; }, 1500));
    EXPECT_EQ(pPlayerMgr->players[0]->state, PLSTATE_PLAY);
    EXPECT_GE(CamCtrlMgr_GetCamMotionFrame(), 420.0f);
    EXPECT_EQ(stage()->m_iStep, 6);
    EXPECT_EQ(b_->m_bCatch, 1);
    sounds_.plays.clear();
    int swings = 0;
    // The swings go straight into the player manager, one for each player per frame, until the
    // escape gauge lets them go. The limit of 400 ends the loop if they never get free.
    while (b_->m_bCatch && swings < 400) {
        pPlayerMgr->InputSwing(0, 3.0f);
        pPlayerMgr->InputSwing(1, 3.0f);
        frame();
        swings++;
    }
    ASSERT_EQ(b_->m_bCatch, 0) << "escaped by swinging";
    EXPECT_EQ(b_->m_bReleased, 1);
    EXPECT_EQ(b_->m_bAreaBroken, 0);
    EXPECT_EQ(times(sounds_.plays, 247613), 1);
    EXPECT_EQ(lives(0), 5);
    // The release motion does not follow the escape at once: the boss waits for the stage to reach
    // step 7, so the script may need many frames before motion 19 starts.
    ASSERT_TRUE(until([this] { return b_->m_iMotionNo == 19; }, 1500)) << "the release motion";
    EXPECT_EQ(stage()->m_iStep, 7);
    ASSERT_TRUE(until([this] { return b_->m_iAreaStep == 101; }, 600));
    EXPECT_EQ(b_->m_iMotionNo, 40);
    ASSERT_TRUE(until([this] { return b_->m_bArea01Retry == 1; }, 2500)) << "block 01 repeats";
    EXPECT_EQ(stage()->m_iStep, 5);
    EXPECT_EQ(b_->m_iState, ST1BOSS_STATE_AREA01);
    EXPECT_EQ(lives(0), 5) << "no damage after the escape";
}

// The fight with the players brought in through the simulated cabinet: the
// JVS board (coins, START, the guns' swing axes), the game input, the gun
// manager and the credit manager; the player manager made after the players
// joined, as the game's scene set-up makes it.
class St1CabinetFightTest : public St1FightTest {
protected:
    void SetUp() override {
        St1FightTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_NO_FATAL_FAILURE(cabinet_.Start());
        // The pointer leads into the shared context, so the defaults are written in place and the
        // fields below override them there. One coin buys one credit and free play is off, so the
        // players can join only by paying.
        uint8_t* c = IzArcadeServerGetSharedContext()->sysCredit.config;
        std::memcpy(c, ConfigDefaultCreditConfig, 32);
        c[AM_CREDIT_CFG_COST] = 1;
        c[AM_CREDIT_CFG_COST + 1] = 1;
        c[AM_CREDIT_CFG_CHUTE_TYPE] = 0;
        c[AM_CREDIT_CFG_FREE_PLAY] = 0;
        c[AM_CREDIT_CFG_COINS_PER_CREDIT] = 1;
        ASSERT_EQ(amCreditInit(c, nullptr, nullptr), 0);
        amCreditSetDistribution(0x20, 0);
        for (auto& d : amCreditInfo.data) {
            d.coinToCredit = 1;
        }
        cabinet_.node().SetCoin(1, 0x10);
        cabinet_.exchange();
        cabinet_.exchange();
        // The credit display's bank, marked loaded.
        savedDisplayBank_ = DataBankEntryInfo[CREDIT_BANK];
        // The bank entry points at this vector's storage. The vector is a member so that it
        // outlives the set-up, and TearDown puts the old entry back before it is freed.
        displayData_.resize(256);
        DataBankEntryInfo[CREDIT_BANK] = {};
        DataBankEntryInfo[CREDIT_BANK].dataNum = 256;
        DataBankEntryInfo[CREDIT_BANK].data = displayData_.data();
        DataBankEntryInfo[CREDIT_BANK].state = DATA_BANK_STATE_LOADED;
        new_GunMgr(root_);
        input_ = new_GameInput(root_);
        credit_ = new_CreditMgr(root_);
        // The credit manager needs some frames before it is ready; three are given here and the
        // result is checked, since coins and START below depend on it.
        for (int i = 0; i < 3; i++) {
            cabFrame();
        }
        ASSERT_EQ(credit_->ready, 1);
        // Coins and START at the title, then the game.
        modeCtrl_->m_CurrentMode = MODE_TITLE;
        // Two coins, one credit for each of the two players. In the loop below each START is held
        // for one frame and released for the next, so it arrives as a press of its own.
        cabinet_.node().InsertCoins(1, 2);
        cabinet_.exchange();
        for (int p : {0, 1}) {
            cabinet_.node().SetButton(p, 0, 0x80, true);
            cabFrame();
            cabinet_.node().SetButton(p, 0, 0x80, false);
            cabFrame();
        }
        ASSERT_EQ(credit_->inPlay[0], 1);
        ASSERT_EQ(credit_->inPlay[1], 1);
        modeCtrl_->m_CurrentMode = MODE_GAME;
        // The player manager from the base set-up was made before anyone had joined. A new one is
        // made now, so its players come from the real join and their lives are not the 5 that
        // `rested` gives.
        delete pPlayerMgr;
        ASSERT_NE(new_PlayerMgr(root_), nullptr);
        cabFrame();
    }
    void TearDown() override {
        // The boss pointer is cleared before the task tree is deleted, so nothing can follow it to
        // a boss already gone. Setting root_ to null then tells the base TearDown that the tree no
        // longer exists.
        if (pEnemyMgr) {
            pEnemyMgr->m_pBoss = nullptr;
        }
        delete root_;
        root_ = nullptr;
        if (savedSet_) {
            DataBankEntryInfo[CREDIT_BANK] = savedDisplayBank_;
        }
        cabinet_.Stop();
        St1FightTest::TearDown();
    }
    // A frame of the scene with the board's exchange before it.
    void cabFrame() {
        cabinet_.exchange();
        // The stage is asked for first because this also runs during set-up and must not read the
        // step of a stage that is not there.
        if (BossMgr_GetStage() && stage()->m_iStep == 3) {
            stageCommand(288);  // the event script's go
        }
        frame();
        CreditMgr_ExecServer();
    }
    template <class Fn>
    bool until(Fn done, int limit) {
        for (int i = 0; i < limit && !done(); i++) {
            cabFrame();
        }
        return done();
    }

    guntest::CabinetGuns cabinet_;
    CGameInput* input_ = nullptr;
    CCreditMgr* credit_ = nullptr;
    DATABANKENTRYINFO savedDisplayBank_{};
    bool savedSet_ = true;
    std::vector<DATABANKDATA> displayData_;
};

TEST_F(St1CabinetFightTest, GrabbedAndHurtThenEscapingBySwingingTheGuns) {
    for (CPlayer* p : pPlayerMgr->players) {
        ASSERT_EQ(p->state, PLSTATE_PLAY) << "joined through coins and START";
    }
    // The starting number of lives is read rather than assumed. It must be above 1, or the first
    // grab would take the last life and there would be no second grab to escape from.
    const int life = lives(0);
    ASSERT_GT(life, 1);
    EXPECT_EQ(lives(1), life);
    ASSERT_TRUE(until([this] { return b_->m_iState == ST1BOSS_STATE_AREA01; }, 600));
    // The first grab runs to its end: damage kind 14 costs each player a life.
    ASSERT_TRUE(until([this] { return pPlayerMgr->catching == 1; }, 1500));
    EXPECT_GE(CamCtrlMgr_GetCamMotionFrame(), 420.0f);
    ASSERT_TRUE(until([this, life] { return lives(0) < life; }, 600));
    // The life is lost no earlier than camera frame 667, the same blow that the stepped test finds
    // there. The check is a lower bound because the scene runs by whole frames of the script.
    EXPECT_GE(CamCtrlMgr_GetCamMotionFrame(), 667.0f);
    EXPECT_EQ(lives(0), life - 1);
    EXPECT_EQ(lives(1), life - 1);
    // Block 01 repeats; in the second grab both players swing their guns.
    ASSERT_TRUE(until([this] { return b_->m_bArea01Retry == 1; }, 2500));
    ASSERT_TRUE(until([this] { return pPlayerMgr->catching == 1; }, 1500));
    sounds_.plays.clear();
    int frames = 0;
    while (b_->m_bCatch && frames < 400) {
        // The gun's axis jumps between its far end and its centre on alternate frames, so that
        // every frame brings a large change.
        const bool swing = frames % 2 == 0;
        for (int p : {0, 1}) {
            cabinet_.node().SetGunAccel(p, swing ? 65535 : 32768, 32768);
        }
        cabFrame();
        frames++;
    }
    for (int p : {0, 1}) {
        // Both guns go back to the centre, so no swing carries on into the rest of the fight.
        cabinet_.node().SetGunAccel(p, 32768, 32768);
    }
    ASSERT_EQ(b_->m_bCatch, 0) << "escaped by swinging";
    EXPECT_EQ(b_->m_bReleased, 1);
    EXPECT_EQ(b_->m_bAreaBroken, 0);
    EXPECT_EQ(times(sounds_.plays, 247613), 1);
    ASSERT_TRUE(until([this] { return b_->m_iAreaStep == 101; }, 2000));
    // The one life missing is from the first grab. The second ended in an escape, so its blow is
    // left out and the boss goes on to idle in area step 101.
    EXPECT_EQ(lives(0), life - 1) << "no damage after the escape";
    EXPECT_EQ(lives(1), life - 1);
}

}  // namespace
}  // namespace st1aitest
