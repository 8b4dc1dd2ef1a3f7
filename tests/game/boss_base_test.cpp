// The stage boss: its gauges frame by frame by the screen-aspect class, the
// eased hit points, the cancel and weak-point gauges, hit points by the
// difficulty, the boss state rule, the scored damage, the owner slot, and
// the boss in the enemy manager's boss slot.
#include <gtest/gtest.h>

#include "game/app/game_mgr.h"
#include "game/app/mode_ctrl.h"
#include "game/enemies/enemy_query.h"
#include "tests/game/boss_fixture.h"

namespace {

using bosstest::BossTest;
using bosstest::kEnd;
using bosstest::TestBoss;

// Runs a boss by hand, one Main call for each frame, and compares the bank and frame of its gauge
// sprites with the boss's fields. A gauge plays an appear bank, then a looping one, and when
// hidden a last bank whose end clears its display flag; the tests therefore count kEnd(bank) calls
// and look on both sides of the change. Kill followed by cleanUp deletes a boss and empties the
// manager's slot, so its pointer is dead from then on. Pausing writes the current level of the
// global pause manager and has to be undone by the test.
void pause(bool on) {
    g_CPauseMgr.levels[g_CPauseMgr.depth] = on ? PAUSE_LEVEL_HOLD : PAUSE_LEVEL_RUNNING;
}

TEST_F(BossTest, HitPointGaugeAppearsAndHoldsInTheBanksOfTheAspectClass) {
    struct Case {
        int aspect, appear, hold;
    };
    for (const Case& c : {Case{4, 1, 0}, Case{2, 1, 0}, Case{3, 4, 3}, Case{1, 4, 3}}) {
        SCOPED_TRACE(c.aspect);
        // The aspect class is set before the boss is made, because the appear bank is already
        // chosen at creation.
        aspect(c.aspect);
        TestBoss* b = makeBoss();
        CCsPlayer& frame = b->sprite(BOSS_HUD_HP_FRAME);
        EXPECT_EQ(frame.GetAnimBankNo(), c.appear);
        EXPECT_EQ(b->sprite(BOSS_HUD_HP_BAR).GetAnimBankNo(), c.appear);
        EXPECT_EQ(b->sprite(BOSS_HUD_CANCEL_BAR).GetAnimBankNo(), c.appear);
        // kEnd(bank) calls bring the sprite to its end frame but leave it in the bank; the change
        // comes with the call after that.
        for (int i = 0; i < kEnd(c.appear); i++) {
            b->Main();
        }
        EXPECT_EQ(frame.GetAnimBankNo(), c.appear) << "still in the appear bank at its end frame";
        EXPECT_FLOAT_EQ(frame.GetFrame(), float(kEnd(c.appear)));
        b->Main();
        EXPECT_EQ(frame.GetAnimBankNo(), c.hold);
        EXPECT_TRUE(frame.IsLoop());
        for (int i = 0; i < 3 * kEnd(c.hold); i++) {
            b->Main();
        }
        EXPECT_EQ(frame.GetAnimBankNo(), c.hold) << "the hold bank loops";
        EXPECT_LE(frame.GetFrame(), float(kEnd(c.hold)));
        // The bar holds too, its frame set from the shown hit points.
        CCsPlayer& bar = b->sprite(BOSS_HUD_HP_BAR);
        EXPECT_EQ(bar.GetAnimBankNo(), c.hold);
        // The shown and the real hit points are set together, so no easing mixes into the result.
        // The bar runs from full at frame 0 to empty at the end, so a quarter of the hit points
        // stands at 0.75 of the bank.
        b->m_fHpDispValue = b->m_fHp = b->m_fHpMax * 0.25f;
        b->Main();
        EXPECT_FLOAT_EQ(bar.GetFrame(), 0.75f * float(kEnd(c.hold)));
        b->Kill();
        cleanUp();
        EXPECT_EQ(mgr_->m_pBoss, nullptr);
    }
}

TEST_F(BossTest, ShownHitPointsRiseAtOnceAndFallByAFixedShareEachFrame) {
    TestBoss* b = makeBoss();
    ASSERT_FLOAT_EQ(b->m_fHpMax, 250.0f);
    const float step = 250.0f * BOSS_HP_DISP_FALL;
    rate_.frameScale = 2.0f;  // the fall does not follow the frame time
    b->m_fHp = 240.0f;
    b->Main();
    EXPECT_FLOAT_EQ(b->m_fHpDispValue, 250.0f - step);
    b->Main();
    EXPECT_FLOAT_EQ(b->m_fHpDispValue, 250.0f - 2 * step);
    for (int i = 0; i < 40; i++) {
        b->Main();
    }
    EXPECT_FLOAT_EQ(b->m_fHpDispValue, 240.0f) << "stops at the hit points";

    b->m_fHp = 200.0f;
    // The floor lies between the shown 240 and the real 200, so it is the floor and not the hit
    // points that ends this fall.
    b->m_fHpDispFloor = 239.2f;
    for (int i = 0; i < 5; i++) {
        b->Main();
    }
    EXPECT_FLOAT_EQ(b->m_fHpDispValue, 239.2f) << "never below the floor";

    b->m_fHp = 245.0f;
    b->Main();
    EXPECT_FLOAT_EQ(b->m_fHpDispValue, 245.0f) << "a rise is shown at once";

    b->m_bHpDispEase = 0;
    b->m_fHp = 100.0f;
    b->Main();
    EXPECT_FLOAT_EQ(b->m_fHpDispValue, 100.0f) << "without easing the value follows at once";
}

TEST_F(BossTest, GaugesAnimateAndEaseWhilePaused) {
    TestBoss* b = makeBoss();
    b->m_fHp = 200.0f;
    pause(true);
    const float before = b->sprite(BOSS_HUD_HP_FRAME).GetFrame();
    b->Main();
    b->Main();
    EXPECT_FLOAT_EQ(b->sprite(BOSS_HUD_HP_FRAME).GetFrame(), before + 2.0f);
    EXPECT_FLOAT_EQ(b->sprite(BOSS_HUD_CANCEL_FRAME).GetFrame(), 2.0f);
    EXPECT_LT(b->m_fHpDispValue, 250.0f);
    // The pause manager is global, so its level is put back for the tests that follow.
    pause(false);
}

TEST_F(BossTest, CancelBarStopsShortOfItsEndWhileAreaHitPointsRemain) {
    TestBoss* b = makeBoss();
    b->SetCancelDisp(1, 1);
    CCsPlayer& bar = b->sprite(BOSS_HUD_CANCEL_BAR);
    EXPECT_EQ(b->m_bCancelDisp, 1);
    EXPECT_EQ(bar.GetAnimBankNo(), 0) << "held at once, no appear animation";
    EXPECT_EQ(b->sprite(BOSS_HUD_CANCEL_FRAME).GetAnimBankNo(), 0);
    struct Case {
        float hp, t;
    };
    b->m_fBossHpMax = 100.0f;
    // The bar's place is 1 - hp / max, held to 0.99 while any hit points remain: 0.5 of 100 would
    // give 0.995 and shows 0.99, and 0 gives the full 1.0.
    for (const Case& c : {Case{0.5f, 0.99f}, Case{0.0f, 1.0f}, Case{50.0f, 0.5f}, Case{100.0f, 0.0f}}) {
        b->m_fBossHp = c.hp;
        b->Main();
        EXPECT_FLOAT_EQ(bar.GetFrame(), c.t * float(kEnd(0))) << c.hp;
    }
    // A maximum of 0 stops the cancel gauge.
    const float frame3 = b->sprite(BOSS_HUD_CANCEL_FRAME).GetFrame();
    b->m_fBossHpMax = 0.0f;
    b->m_fBossHp = 0.0f;
    b->Main();
    // The last case left the bar at frame 0 and it stays there. With a maximum of 0 there is no
    // ratio to take, and the frame sprite is not advanced either.
    EXPECT_FLOAT_EQ(bar.GetFrame(), 0.0f);
    EXPECT_FLOAT_EQ(b->sprite(BOSS_HUD_CANCEL_FRAME).GetFrame(), frame3);
}

TEST_F(BossTest, HiddenCancelGaugeStaysOnUntilItsHideAnimationEnds) {
    TestBoss* b = makeBoss();
    b->SetCancelDisp(1, 1);
    // With a second argument of 0 the change is animated, so the flag stays set while the hide
    // bank plays.
    b->SetCancelDisp(0, 0);
    CCsPlayer& frame = b->sprite(BOSS_HUD_CANCEL_FRAME);
    EXPECT_EQ(frame.GetAnimBankNo(), 2);
    EXPECT_EQ(b->sprite(BOSS_HUD_CANCEL_BAR).GetAnimBankNo(), 2);
    for (int i = 0; i < kEnd(2); i++) {
        b->Main();
        EXPECT_EQ(b->m_bCancelDisp, 1) << i;
    }
    b->Main();
    EXPECT_EQ(b->m_bCancelDisp, 0);
    const float stopped = frame.GetFrame();
    b->Main();
    EXPECT_FLOAT_EQ(frame.GetFrame(), stopped) << "an off gauge is not advanced";

    // Shown again with its appear animation.
    b->SetCancelDisp(1, 0);
    EXPECT_EQ(b->m_bCancelDisp, 1);
    EXPECT_EQ(frame.GetAnimBankNo(), 1);
    EXPECT_FALSE(frame.IsLoop());
    EXPECT_EQ(b->sprite(BOSS_HUD_CANCEL_BAR).GetAnimBankNo(), 1);
}

TEST_F(BossTest, WeakPointMarkerAppearsLoopsAndHides) {
    TestBoss* b = makeBoss();
    // The marker goes to its hide bank, but since it was not on, the flag stays 0 and there is no
    // hide animation to wait for.
    b->SetWeakPointDisp(1, 33, -1, nullptr, 0, 0);
    EXPECT_EQ(b->m_bWeakPointDisp, 0) << "node -1 hides";
    CCsPlayer& marker = b->sprite(BOSS_HUD_WEAK_POINT);
    EXPECT_EQ(marker.GetAnimBankNo(), 2);
    EXPECT_EQ(b->m_pWeakPointPlayer, &marker);

    b->SetWeakPointDisp(1, 0, 5, nullptr, 0, 0);
    EXPECT_EQ(b->m_bWeakPointDisp, 1);
    EXPECT_EQ(marker.GetAnimBankNo(), 0);
    // The marker changes one call earlier than the hit-point gauge: the call that reaches the end
    // frame already puts it at frame 0 of the loop bank. The hide below follows the same count,
    // with the flag cleared on call number kEnd(2).
    for (int i = 0; i < kEnd(0); i++) {
        b->Main();
    }
    EXPECT_EQ(marker.GetAnimBankNo(), 1);
    EXPECT_TRUE(marker.IsLoop());
    EXPECT_FLOAT_EQ(marker.GetFrame(), 0.0f);

    b->SetWeakPointDisp(0, 0, 5, nullptr, 0, 0);
    EXPECT_EQ(marker.GetAnimBankNo(), 2);
    EXPECT_EQ(b->m_bWeakPointDisp, 1) << "on until the hide animation has played";
    for (int i = 0; i < kEnd(2) - 1; i++) {
        b->Main();
    }
    EXPECT_EQ(b->m_bWeakPointDisp, 1);
    b->Main();
    EXPECT_EQ(b->m_bWeakPointDisp, 0);
}

TEST_F(BossTest, CancelLineMovesWithoutChangingTheMarkersBankOrFrame) {
    TestBoss* b = makeBoss();
    CCsPlayer& line = b->sprite(BOSS_HUD_CANCEL_LINE);
    EXPECT_EQ(line.GetAnimBankNo(), 2) << "the marker starts in its appear bank";
    for (int i = 0; i < 5; i++) {
        b->Main();
    }
    const int bank = line.GetAnimBankNo();
    const float frame = line.GetFrame();
    // Moving the line must not restart the marker's animation, so the bank and frame noted just
    // before are compared again after the call.
    b->SetHpCancelLine(0.5f);
    EXPECT_FLOAT_EQ(b->m_fCancelLine, 0.5f);
    EXPECT_EQ(line.GetAnimBankNo(), bank);
    EXPECT_FLOAT_EQ(line.GetFrame(), frame);
    // At the end of its appear bank the marker goes to its looping run bank.
    for (int i = 5; i <= kEnd(2); i++) {
        // The count goes on from the five calls above, so the total is kEnd(2) + 1: up to the end
        // frame and one more for the change of bank.
        b->Main();
    }
    EXPECT_EQ(line.GetAnimBankNo(), 1);
    EXPECT_TRUE(line.IsLoop());
}

TEST_F(BossTest, HidingTheHitPointGaugeEndsItAfterTheFramesHideAnimation) {
    aspect(3);
    TestBoss* b = makeBoss();
    b->SetBossHpDisp(0, 0);
    // For this aspect class the gauge appears in bank 4, holds in 3 and hides in 5. The line
    // marker has a hide bank of its own, but the gauge's flag waits for the frame sprite.
    EXPECT_EQ(b->sprite(BOSS_HUD_HP_FRAME).GetAnimBankNo(), 5);
    EXPECT_EQ(b->sprite(BOSS_HUD_CANCEL_LINE).GetAnimBankNo(), 7);
    EXPECT_EQ(b->sprite(BOSS_HUD_HP_BAR).GetAnimBankNo(), 5);
    for (int i = 0; i < kEnd(5); i++) {
        b->Main();
    }
    EXPECT_EQ(b->m_bHpDisp, 1);
    b->Main();
    EXPECT_EQ(b->m_bHpDisp, 0);
}

TEST_F(BossTest, HitPointsFollowTheDifficultyAndTheTutorialKeepsThem) {
    // The base of 250 is multiplied by 0.8, 0.9, 1.0, 1.1 and 1.2 for difficulties 0 to 4.
    const float want[5] = {200.0f, 225.0f, 250.0f, 275.0f, 300.0f};
    for (int d = 0; d < 5; d++) {
        difficulty(d);
        TestBoss* b = makeBoss();
        EXPECT_FLOAT_EQ(b->m_fHpMax, want[d]) << d;
        EXPECT_FLOAT_EQ(b->m_fHp, want[d]);
        EXPECT_FLOAT_EQ(b->m_fHpDispValue, want[d]);
        EXPECT_FLOAT_EQ(b->PlusHP(250.0f), want[d]);
        b->Kill();
        cleanUp();
    }
    difficulty(4);
    // The mode is set before the boss is made. Difficulty 4 would otherwise give 300, so 250 shows
    // that the tutorial leaves the base value alone.
    modeCtrl_->m_CurrentMode = MODE_TUTORIAL;
    TestBoss* b = makeBoss();
    EXPECT_FLOAT_EQ(b->m_fHpMax, 250.0f);
    EXPECT_FLOAT_EQ(b->PlusHP(250.0f), 250.0f);
}

TEST_F(BossTest, StateRuleLooksAtThePreviousModeAndTheLevelOnly) {
    struct Case {
        int prevMode, mode, pending, level, accepted;
    };
    // A previous mode of END refuses even level 7. While the mode is unchanged, a request needs at
    // least the pending level, and a dead boss needs 6. Once the mode differs from the previous
    // one the pending level no longer counts, so level 1 is taken over a pending 7.
    const Case cases[] = {
        {ENEMY_MODE_END, ENEMY_MODE_WAIT, 0, 7, 0},
        {ENEMY_MODE_DEAD, ENEMY_MODE_DEAD, 0, 5, 0},
        {ENEMY_MODE_DEAD, ENEMY_MODE_DEAD, 0, 6, 1},
        {ENEMY_MODE_DEAD, ENEMY_MODE_END, 7, 1, 1},
        {ENEMY_MODE_WAIT, ENEMY_MODE_WAIT, 4, 3, 0},
        {ENEMY_MODE_WAIT, ENEMY_MODE_WAIT, 4, 4, 1},
        {ENEMY_MODE_NONE, ENEMY_MODE_WAIT, 0, 1, 1},
    };
    TestBoss* b = makeBoss();
    b->m_fHp = 0.0f;  // never looked at
    for (const Case& c : cases) {
        b->m_iPrevMode = c.prevMode;
        b->m_iMode = c.mode;
        b->m_iStateLevel = c.pending;
        // The next state starts at -1, so a refused request can be seen to leave both it and the
        // pending level untouched.
        b->m_iNextState = -1;
        EXPECT_EQ(b->SetState(ST1BOSS_AREA03, c.level), c.accepted) << c.prevMode << " " << c.level;
        EXPECT_EQ(b->m_iNextState, c.accepted ? ST1BOSS_AREA03 : -1);
        EXPECT_EQ(b->m_iStateLevel, c.accepted ? c.level : c.pending);
    }
}

TEST_F(BossTest, SpecialDamageScoresTheHitTheCallAndTheKillOfTheStage) {
    MlTaskSystem gameTasks;
    // The game manager gets a task tree of its own, so that deleting its root at the end also
    // clears pGameMgr for later tests.
    MlTask* gameRoot = new MlTask(&gameTasks);
    CGameMgr* gm = new CGameMgr(gameRoot);
    ASSERT_EQ(pGameMgr, gm);
    struct Case {
        int stage, part;
        float hp, damage;
        int points, hits, score, dead;
    };
    // The score is the points of the call plus, on the hit that brings the hit points to 0, an
    // amount for the stage: 5 + 1500 = 1505 at stage 0 and 2500 at stage 5. Damage equal to the
    // remaining hit points is enough to kill.
    const Case cases[] = {
        {0, 3, 250.0f, 10.0f, 7, 1, 7, 0},      // a named part: the hit message
        {0, -1, 250.0f, 10.0f, 7, 0, 7, 0},     // no part: no hit message
        {0, -2, 10.0f, 20.0f, 5, 0, 1505, 1},   // the kill at stage 0
        {5, 3, 10.0f, 10.0f, 0, 1, 2500, 1},    // stage 5 kills for more
        {6, 3, 10.0f, 10.0f, 0, 1, 0, 1},       // no points outside the table
        {0, 3, 0.0f, 10.0f, 3, 1, 3, 0},        // already at 0: no second kill
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stage << " " << c.part << " " << c.hp);
        gm->stage = c.stage;
        TestBoss* b = makeBoss();
        b->m_bDamageEnable = 1;
        b->m_fHp = c.hp;
        CPlayer* p = players_->players[0];
        const int slot = p->ScoreSlot();
        // The player outlives the boss of each case, so its counters are cleared to keep one case
        // out of the next.
        p->score[slot] = 0;
        p->hits[slot] = 0;
        HitMsgParam hit = {};
        hit.player = 0;
        hit.part = c.part;
        b->SetSpecialDamage(&hit, c.damage, c.points);
        EXPECT_EQ(p->hits[slot], c.hits);
        EXPECT_EQ(p->score[slot], c.score);
        EXPECT_EQ(b->deadEntries, c.dead);
        EXPECT_FLOAT_EQ(b->m_fHp, c.hp > c.damage ? c.hp - c.damage : 0.0f) << "the damage comes off";
        b->Kill();
        cleanUp();
    }
    TestBoss* b = makeBoss();
    b->m_bDamageEnable = 0;
    HitMsgParam hit = {};
    hit.part = 3;
    CPlayer* p = players_->players[0];
    p->score[p->ScoreSlot()] = 0;
    // The damage is four times the hit points, so if the flag were ignored, the hit points, the
    // score and the death count would all change.
    b->SetSpecialDamage(&hit, 1000.0f, 50);
    EXPECT_FLOAT_EQ(b->m_fHp, 250.0f) << "nothing with damage disabled";
    EXPECT_EQ(p->score[p->ScoreSlot()], 0);
    EXPECT_EQ(b->deadEntries, 0);
    delete gameRoot;
    EXPECT_EQ(pGameMgr, nullptr);
}

TEST_F(BossTest, DestructorEmptiesTheOwnersSlotOnlyWhenItNamesTheBoss) {
    TestBoss* b = makeBoss();
    ASSERT_NE(b->m_Hud[BOSS_HUD_HP_FRAME].scene, nullptr);
    for (int i = 0; i < BOSS_HUD_NUM; i++) {
        EXPECT_EQ(b->sprite(i).scene, b->m_Hud[i].scene) << i;
        // Sprites 1 to 4 step down by 2 from 5000, to 4998, 4996, 4994 and 4992; sprite 0 and
        // those from 5 on stay at 5000.
        EXPECT_EQ(b->sprite(i).priority, i == 0 || i >= 5 ? 5000 : 5000 - 2 * i);
    }
    b->Kill();
    cleanUp();
    EXPECT_EQ(mgr_->m_pBoss, nullptr);

    SEnemyCreateParam p = enemymgrtest::enemyRecord(9, enemymgrtest::pt(0, 0, 0), ENEMY_MGR_BOSS_TYPE);
    CEnemyBase* slot = nullptr;
    TestBoss* kept = new TestBoss(root_, &p, &slot);
    // Both bosses are given the same slot address. The destructor has to compare the slot with
    // itself, or deleting this one would wipe out the pointer to the other.
    TestBoss* loose = new TestBoss(root_, &p, &slot);
    slot = kept;  // the slot names the other boss
    delete loose;
    EXPECT_EQ(slot, kept);
    delete kept;
    EXPECT_EQ(slot, nullptr);
}

TEST_F(BossTest, BossInTheEnemyManagersSlot) {
    // The factory makes the manager build a TestBoss, which is what makes the static_cast of
    // m_pBoss below valid.
    EnemyMgr_SetBossFactory([](MlTask* parent, SEnemyCreateParam* param, CEnemyBase** slot) -> CEnemyBase* {
        return new TestBoss(parent, param, slot);
    });
    SEnemyCreateParam p = enemymgrtest::enemyRecord(9, enemymgrtest::pt(0, 0, -40), ENEMY_MGR_BOSS_TYPE);
    ASSERT_EQ(EnemyMgr_CreateBoss(&p), 1);
    TestBoss* b = static_cast<TestBoss*>(mgr_->m_pBoss);
    ASSERT_NE(b, nullptr);

    // The catch flag asks the players for one grab.
    b->m_bCatch = 1;
    mgr_->Main();
    EXPECT_EQ(players_->catching, 1);
    // The players' request is cleared by hand while the boss's flag stays up, so a second request
    // from the next Main would be seen.
    players_->catching = 0;
    mgr_->Main();
    EXPECT_EQ(players_->catching, 0) << "once per rise";
    b->m_bCatch = 0;
    // One Main with the flag down lets the manager see it fall before the test goes on.
    mgr_->Main();

    // The manager's state requests come at level 6, which a dead boss takes.
    b->m_iPrevMode = ENEMY_MODE_DEAD;
    // With the mode and the previous mode both DEAD the boss refuses levels below 6, so the
    // request passes by its level and not because the mode changed.
    b->m_iMode = ENEMY_MODE_DEAD;
    EXPECT_EQ(EnemyMgr_ChangeStateAll(9, ST1BOSS_EPILOGUE), 1);
    EXPECT_EQ(b->m_iNextState, ST1BOSS_EPILOGUE);
    EXPECT_EQ(b->m_iStateLevel, STATE_LEVEL_MGR_BOSS);

    // A boss at 0 hit points with its push-down flag counts.
    b->m_fHp = 0.0f;
    b->m_bPushDown = 1;
    EXPECT_EQ(EnemyMgr_GetNumPushDown(), 1);
    b->m_bPushDown = 0;

    // The cross-fade kills a boss made before its start and the slot empties.
    EnemyMgr_StartCrossFade();
    EnemyMgr_FinishCrossFade();
    // Finishing the fade only marks the boss as killed, so b can still be read here. The clean-up
    // that follows deletes it and empties the slot.
    EXPECT_TRUE(b->IsKilled());
    cleanUp();
    EXPECT_EQ(mgr_->m_pBoss, nullptr);
}

}  // namespace
