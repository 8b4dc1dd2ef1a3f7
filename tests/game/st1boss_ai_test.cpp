// The stage-1 boss without a model: creation, the ignored shots, the sphere
// attacks and capsule, the area break by the mini game's success, the slow
// motion, the cancel gauge and marker, and the local-state tables.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "game/app/difficulty.h"
#include "game/app/pause_mgr.h"
#include "game/enemies/st1boss_acr.h"
#include "tests/game/st1boss_fixture.h"

namespace st1aitest {
namespace {

::testing::AssertionResult near3(const KfVectorNNGL& v, float x, float y, float z) {
    // Each axis is compared on its own, so a point may be off by up to 1e-3 on x, y and z at once.
    // A NaN coordinate fails its comparison and so ends in the failure below.
    if (std::fabs(v.x - x) <= 1e-3f && std::fabs(v.y - y) <= 1e-3f && std::fabs(v.z - z) <= 1e-3f) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got (" << v.x << ", " << v.y << ", " << v.z << ")";
}

// The gauge's state is read from the animation bank its frame part was last given: Bank(1, 4) for
// appearing, Bank(2, 5) for hiding. Comparing the bank before and after a call also shows that a
// call left the gauge alone.
int cancelFrameBank(CST1BOSSAI* b) { return b->m_Hud[BOSS_HUD_CANCEL_FRAME].player.GetAnimBankNo(); }

TEST_F(St1BossTest, CreationThroughTheBossCommandKeepsTheFirstBoss) {
    ASSERT_EQ(createByCommand(), 1);
    CST1BOSSAI* first = boss();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CST1BOSSAI::ms_pCST1BOSSAI, first);
    // The refusal must leave the first boss in place, so the pointer is compared as well as the
    // return value.
    EXPECT_EQ(EnemyMgr_CreateBoss(record().get()), 0) << "a boss is already there";
    EXPECT_EQ(pEnemyMgr->m_pBoss, first);

    const float rate = Difficulty_GetBossHPRate();
    EXPECT_FLOAT_EQ(rate, 1.1f) << "difficulty 3";
    // With the rate 1.1 an area has 50 * 1.1 = 55 hit points and the whole fight 250 * 1.1 = 275.
    // The running count starts at one area's worth, not at the total.
    EXPECT_FLOAT_EQ(first->m_fAreaHP, 50.0f * rate);
    EXPECT_FLOAT_EQ(first->m_fTotalHP, 250.0f * rate);
    EXPECT_FLOAT_EQ(first->m_fBossHp, first->m_fAreaHP);
    EXPECT_FLOAT_EQ(first->m_fCancelLine, 0.8f);
    EXPECT_EQ(first->m_bHpDisp, 0) << "hit-point gauge off after construction";
    EXPECT_EQ(first->m_bWeakHidden, 1);
    EXPECT_EQ(first->m_iMotionNo, -1);
    EXPECT_EQ(first->m_bSuspended, 0);
    EXPECT_EQ(first->m_iChainSlot, 1);
    EXPECT_EQ(first->m_bChainOff, 1);

    // destroyBoss empties the manager's pointer and deletes the boss but does not touch the static
    // pointer, so it is the destructor that has to null it.
    destroyBoss();
    EXPECT_EQ(CST1BOSSAI::ms_pCST1BOSSAI, nullptr);
}

TEST_F(St1BossTest, OnlyTypeThirtyThreeIsBuilt) {
    // The factory is called directly, past EnemyMgr_CreateBoss, so the null answers are its own:
    // one for the type next to the boss's, one for a missing record.
    EXPECT_EQ(St1BossAI_Create(pEnemyMgr, record(34).get(), nullptr), nullptr);
    EXPECT_EQ(St1BossAI_Create(pEnemyMgr, nullptr, nullptr), nullptr);
}

TEST_F(St1BossTest, ShotsChangeNothing) {
    CST1BOSSAI* b = create();
    ASSERT_NE(b, nullptr);
    // Damage is on and the marker is shown, so unchanged hit points cannot be put down to a boss
    // that was closed to damage.
    armed(b);
    const float hp = b->m_fBossHp;
    const float enemyHp = b->m_fHp;
    sounds_.plays.clear();
    HitMsgParam hit = {};
    hit.kind = ATKTYPE_LINE;
    hit.player = 0;
    CColliHitMsg* receiver = b;
    // Two routes are tried: here the message goes straight to the boss through its CColliHitMsg
    // base, and below a line attack is queued and left to the frame to resolve.
    receiver->ColliHitMsg(&hit);
    KfVectorNNGL base;
    b->GetBasePos(base);
    // The line starts 50 in front of the base on z and runs back towards it at height 10. The
    // capsule has radius 30 and spans heights 0 to 25 above the base, so the line starts outside
    // it and is aimed through its axis.
    CAttackRequest shot = CAttackRequest::Line(ATKTYPE_LINE, 0, KfVectorPoint(base.x, base.y + 10, base.z + 50),
                                               KfVectorPoint(0, 0, -1));
    g_pCAttackColliMgr->ReqAttack(&shot);
    frame();
    EXPECT_FLOAT_EQ(b->m_fBossHp, hp);
    EXPECT_FLOAT_EQ(b->m_fHp, enemyHp);
    EXPECT_TRUE(sounds_.plays.empty());
    for (CBloodEffect* e : pEnemyMgr->m_pBloodEffect) {
        EXPECT_EQ(e, nullptr) << "no blood";
    }
}

TEST_F(St1BossTest, SphereAttacksQueuedOnFirstMainAndRemovedByDestructor) {
    CST1BOSSAI* b = create();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(bossSpheres(), 0) << "not by the constructor";
    EXPECT_EQ(b->m_bReqSent, 0);
    frame();
    ASSERT_EQ(bossSpheres(), 4);
    int k = 0;
    for (const CAttackRequest& r : g_pCAttackColliMgr->m_Requests) {
        if (r.type != ATKTYPE_BOSSSPHERE) {
            continue;
        }
        EXPECT_EQ(r.u.i[0], k) << "part order";
        // The request holds the address of the boss's own sphere centre, not a copy, so the sphere
        // moves with the boss. It also means that no request may outlive the boss, which is why
        // the count must be 0 after destroyBoss.
        EXPECT_EQ(r.LivePos(), &b->m_vSphere[k]) << "follows the boss's sphere centre";
        EXPECT_FLOAT_EQ(r.u.f[2], 8.0f);
        k++;
    }
    frame();
    EXPECT_EQ(bossSpheres(), 4) << "queued once";
    KfVectorNNGL base;
    b->GetBasePos(base);
    // m_CapsuleTop is the base point itself and m_CapsuleBottom lies 25 above it; rely on these
    // values rather than on the names.
    EXPECT_TRUE(near3(b->m_CapsuleTop, base.x, base.y, base.z));
    EXPECT_TRUE(near3(b->m_CapsuleBottom, base.x, base.y + 25.0f, base.z));
    EXPECT_FLOAT_EQ(b->m_fCapsuleRadius, 30.0f);
    destroyBoss();
    EXPECT_EQ(bossSpheres(), 0);
}

// Area break: marker, hit-point steps and the stage steps that allow it.
TEST_F(St1BossTest, AreaBreakNeedsTheFlagAndTheShownMarker) {
    CST1BOSSAI* b = create();
    ASSERT_NE(b, nullptr);
    ASSERT_NE(start(), nullptr);
    // The fields are set by hand because armed() would also show the marker, and the first case
    // needs it hidden.
    b->m_bDamageEnable = 1;
    b->m_fDrawDelay = 0.0f;
    stage()->m_iStep = 5;
    // A success takes 1000 points, so 2500 goes to 1500, then 500, then 0, where it stops instead
    // of reaching -500. That leaves two calls that only hurt the boss before the one that empties
    // the area.
    b->m_fBossHp = 2500.0f;
    g_SuccessFlag_Gun01 = 1;
    b->HideWeakPoint();
    EXPECT_EQ(b->CheckSuccess(), 0);
    EXPECT_FLOAT_EQ(b->m_fBossHp, 2500.0f) << "marker hidden";
    b->ShowWeakPoint();
    g_SuccessFlag_Gun01 = 0;
    EXPECT_EQ(b->CheckSuccess(), 0);
    EXPECT_FLOAT_EQ(b->m_fBossHp, 2500.0f) << "no success";
    g_SuccessFlag_Gun01 = 1;
    // A return of 0 means no break, not no damage. The flag is raised once and still counts in the
    // calls that follow, so CheckSuccess takes another 1000 on the next call without a new
    // success.
    EXPECT_EQ(b->CheckSuccess(), 0);
    EXPECT_FLOAT_EQ(b->m_fBossHp, 1500.0f);
    EXPECT_EQ(b->CheckSuccess(), 0);
    EXPECT_FLOAT_EQ(b->m_fBossHp, 500.0f);
    // Emptying the area and breaking it are separate. In step 6 the points reach 0 and
    // m_bBossHpZero is set, but the break waits until a call finds the stage in a step that allows
    // it.
    stage()->m_iStep = 6;
    EXPECT_EQ(b->CheckSuccess(), 0) << "step 6 does not allow the break";
    EXPECT_FLOAT_EQ(b->m_fBossHp, 0.0f);
    EXPECT_EQ(b->m_bBossHpZero, 1);
    EXPECT_EQ(b->m_bAreaBroken, 0);
    EXPECT_EQ(stage()->m_bAttackCancelReq, 0);
    stage()->m_iStep = 7;
    // Set to a non-zero value first, so that the 0 expected after the break proves a reset.
    CST1BOSSAI::s_iGachatimes = 3;
    EXPECT_EQ(b->CheckSuccess(), 1);
    EXPECT_EQ(b->m_bAreaBroken, 1);
    EXPECT_EQ(b->m_bWeakHidden, 1);
    EXPECT_EQ(cancelFrameBank(b), CBossBase::Bank(2, 5)) << "the cancel gauge hides";
    EXPECT_EQ(CST1BOSSAI::s_iGachatimes, 0);
    EXPECT_TRUE(stage()->m_bAttackCancelReq || stage()->m_bAttackCancel) << "the stage was told";
    EXPECT_EQ(b->CheckSuccess(), 0) << "broken once";
}

TEST_F(St1BossTest, EnableDamageStatesAreTheListedSteps) {
    CST1BOSSAI* b = create();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->IsEnableDamageState(), 0) << "no boss stage";
    ASSERT_NE(start(), nullptr);
    const std::set<int> listed = {5, 7, 12, 15, 17, 19, 21, 23, 26, 29, 31, 33};
    // The sweep covers every step from 0 to 36, so a step wrongly added between the listed ones
    // fails as surely as a missing one.
    for (int s = 0; s <= 36; s++) {
        stage()->m_iStep = s;
        EXPECT_EQ(b->IsEnableDamageState(), listed.count(s) ? 1 : 0) << "step " << s;
    }
}

TEST_F(St1BossTest, CheckSuccessRunsWhilePausedAndSuspended) {
    CST1BOSSAI* b = create();
    ASSERT_NE(b, nullptr);
    // No boss stage is started here: losing points does not need one, only the break depends on
    // the stage step.
    armed(b);
    b->m_fBossHp = 3000.0f;
    g_SuccessFlag_Gun01 = 1;
    g_CPauseMgr.levels[g_CPauseMgr.depth] = PAUSE_LEVEL_HOLD;
    // The live time standing still while the points fall from 3000 to 2000 shows that the pause
    // held the boss's normal frame but not the success check.
    const float live = b->m_fLiveTime;
    frame();
    EXPECT_FLOAT_EQ(b->m_fBossHp, 2000.0f);
    EXPECT_FLOAT_EQ(b->m_fLiveTime, live);
    g_CPauseMgr.Init();
    b->m_bSuspended = 1;
    // Cleared so that a normal frame would queue the spheres again and set it back to 1.
    b->m_bReqSent = 0;
    frame();
    EXPECT_FLOAT_EQ(b->m_fBossHp, 1000.0f);
    EXPECT_EQ(b->m_bReqSent, 0) << "nothing else of the boss runs";
}

TEST_F(St1BossTest, SlowMotionSetsTheSpeedsInItsFirstFrameOnly) {
    CST1BOSSAI* b = create();
    ASSERT_NE(b, nullptr);
    frame();
    for (int deep : {1, 0}) {
        const float factor = deep ? 0.1f : 0.2f;
        b->m_bSlowMotion = 1;
        // Each pass starts its own count from 0, so both factors are tested over the same length
        // of time.
        b->m_fSlowTimer = 0.0f;
        b->m_bSlowDeep = deep;
        frame();
        EXPECT_FLOAT_EQ(b->m_MainLink.m_fSpeed, factor);
        EXPECT_FLOAT_EQ(cw()->motionSpeed, factor);
        // A motion started during the slow motion runs at normal speed.
        b->m_MainLink.m_fSpeed = 1.0f;
        frame();
        EXPECT_FLOAT_EQ(b->m_MainLink.m_fSpeed, 1.0f);
        EXPECT_FLOAT_EQ(cw()->motionSpeed, factor);
        g_CPauseMgr.levels[g_CPauseMgr.depth] = PAUSE_LEVEL_HOLD;
        frame();
        // Two frames of one unit have been counted, and the paused third adds nothing.
        EXPECT_FLOAT_EQ(b->m_fSlowTimer, 2.0f) << "the timer stands while paused";
        g_CPauseMgr.Init();
        // At two units a frame, 28 frames bring the timer from 2 to 58 and the effect still runs.
        // The 29th brings it to 60, where it ends and both speeds return to 1.
        rate_.frameScale = 2.0f;
        for (int i = 0; i < 28; i++) {
            frame();
        }
        EXPECT_EQ(b->m_bSlowMotion, 1) << "58 frame-time units";
        frame();
        EXPECT_EQ(b->m_bSlowMotion, 0);
        EXPECT_FLOAT_EQ(b->m_MainLink.m_fSpeed, 1.0f);
        EXPECT_FLOAT_EQ(cw()->motionSpeed, 1.0f);
        // Without this the next pass would count 4 units, not 2, in its first two frames.
        rate_.frameScale = 1.0f;
    }
}

TEST_F(St1BossTest, CancelGaugeTimerAndMarker) {
    CST1BOSSAI* b = create();
    ASSERT_NE(b, nullptr);
    // The marker shows a hidden gauge and hides a shown one.
    EXPECT_EQ(b->m_bCancelDisp, 0);
    b->ShowWeakPoint();
    EXPECT_EQ(b->m_bWeakPointDisp, 1);
    EXPECT_EQ(b->m_bWeakHidden, 0);
    EXPECT_EQ(b->m_bCancelDisp, 1);
    EXPECT_EQ(cancelFrameBank(b), CBossBase::Bank(1, 4)) << "appearing";
    b->HideWeakPoint();
    EXPECT_EQ(b->m_bWeakHidden, 1);
    EXPECT_EQ(b->m_Hud[BOSS_HUD_WEAK_POINT].player.GetAnimBankNo(), CBossBase::Bank(2, 5));
    EXPECT_EQ(cancelFrameBank(b), CBossBase::Bank(2, 5)) << "hiding";

    // Pending show / hide with the gauge shown or not: the bank it ends in
    // (-1: left as it was).
    struct Case {
        int show, hide, dispBefore, bank;
    };
    // The first two cases change the gauge. The last two ask for the state it already has, and
    // must not restart its animation.
    for (const Case& c : {Case{1, 0, 0, CBossBase::Bank(1, 4)}, Case{0, 1, 1, CBossBase::Bank(2, 5)},
                          Case{1, 0, 1, -1}, Case{0, 1, 0, -1}}) {
        b->SetCancelDisp(unsigned(c.dispBefore), 1);
        // Read after SetCancelDisp, which may itself change the bank, so that only CalcCancel's
        // effect is compared.
        const int before = cancelFrameBank(b);
        b->m_bCancelShowPending = c.show;
        b->m_bCancelHidePending = c.hide;
        // A timer of 2 lasts through one call and runs out in the second. The pending flags are
        // then cleared even when the bank stays as it was.
        b->m_fCancelTimer = 2.0f;
        b->CalcCancel();
        EXPECT_EQ(cancelFrameBank(b), before) << "timer still running";
        b->CalcCancel();
        EXPECT_EQ(cancelFrameBank(b), c.bank < 0 ? before : c.bank) << c.show << c.hide << c.dispBefore;
        EXPECT_EQ(b->m_bCancelShowPending, 0);
        EXPECT_EQ(b->m_bCancelHidePending, 0);
    }
}

// Local state, phase and retry -> the first row started.
TEST_F(St1BossTest, LocalStatesStartTheirTablesAtTheirRows) {
    CST1BOSSAI* b = create();
    ASSERT_NE(b, nullptr);
    struct Case {
        int n, phase, retry;
        const ST1BOSS_MOTION_ROW* row;  // the row started; null none
    };
    // Phase and retry together choose both the table and the row: state 3 in phase 4 starts
    // m_AREA01tblb[2], but m_AREA01tblc[1] on a retry. A pair with no entry, such as state 3 in
    // phase 1, starts nothing, yet the state change is still recorded.
    const Case cases[] = {
        {3, 0, 0, &m_AREA01tbla[1]},   {3, 4, 0, &m_AREA01tblb[2]},   {3, 4, 1, &m_AREA01tblc[1]},
        {5, 1, 0, &m_AREA03tbl[0]},    {9, 3, 0, &m_AREA04tbl04a[2]}, {9, 3, 1, &m_AREA04tbl04b[1]},
        {13, 2, 0, &m_AREA06tbl03a[1]}, {13, 5, 1, &m_AREA06tbl03b[1]}, {13, 6, 0, &m_AREA06tbl03a[1]},
        {13, 8, 0, &m_AREA06tbl03c[2]}, {13, 8, 1, &m_AREA06tbl03d[1]}, {3, 1, 0, nullptr},
        {13, 3, 0, nullptr},           {0, 0, 0, nullptr},            {12, 2, 0, nullptr},
    };
    for (const Case& c : cases) {
        b->m_iPhase = c.phase;
        b->m_bArea01Retry = b->m_bArea04Retry = b->m_bArea06Retry = c.retry;
        b->m_pMotionRow = nullptr;
        b->m_iMotionNo = -1;
        // An unused state number, so finding it in m_iPrevLocalState proves that the old state was
        // saved.
        b->m_iLocalState = 77;
        b->SetLocalState(c.n);
        EXPECT_EQ(b->m_iPrevLocalState, 77);
        EXPECT_EQ(b->m_iLocalState, c.n);
        if (c.row) {
            // The pointer is already one past the started row, because starting a row moves it on
            // to the next.
            EXPECT_EQ(b->m_pMotionRow, c.row + 1) << "state " << c.n << " phase " << c.phase;
            EXPECT_EQ(b->m_iMotionNo, c.row->motion);
        } else {
            EXPECT_EQ(b->m_pMotionRow, nullptr) << "state " << c.n << " phase " << c.phase;
            EXPECT_EQ(b->m_iMotionNo, -1);
        }
    }
}

TEST_F(St1BossTest, EndRowKeepsReturningOne) {
    CST1BOSSAI* b = create();
    ASSERT_NE(b, nullptr);
    b->m_pMotionRow = &m_AREA03Release[0];
    EXPECT_EQ(b->SetMotionManage(), 0);
    EXPECT_EQ(b->m_iMotionNo, 29);
    // Row 0 started motion 29 and moved the pointer to the end row. From there each call returns 1
    // without moving on, so repeated calls cannot walk off the table.
    EXPECT_EQ(b->SetMotionManage(), 1);
    EXPECT_EQ(b->m_pMotionRow, &m_AREA03Release[1]);
    EXPECT_EQ(b->SetMotionManage(), 1);
    EXPECT_EQ(b->m_pMotionRow, &m_AREA03Release[1]);
}

TEST_F(St1BossTest, TablesEndInTheEndRow) {
    const std::vector<std::pair<const ST1BOSS_MOTION_ROW*, int>> tables = {
        {m_PRESTARTtbl, 2},   {m_AREA01tbla, 5},    {m_AREA01tblb, 6},    {m_AREA01tblc, 5},    {m_AREA01Release, 3},
        {m_AREA03tbl, 5},     {m_AREA03Release, 2}, {m_AREA04tbl04a, 6},  {m_AREA04tbl04b, 5},  {m_AREA04Release, 3},
        {m_AREA06tbl03a, 3},  {m_AREA06tbl03b, 3},  {m_AREA06tbl03c, 4},  {m_AREA06tbl03d, 3},  {m_02Down, 3},
        {m_SUBWEAPONtblC, 3}, {m_SUBWEAPONtblL, 3}, {m_SUBWEAPONtblR, 3},
    };
    for (const auto& t : tables) {
        // The number beside each table is its row count, written by hand. It must change with the
        // table: too small picks a row that is not the end row, too large reads past the array.
        const ST1BOSS_MOTION_ROW& end = t.first[t.second - 1];
        EXPECT_EQ(end.motion, -1);
        EXPECT_EQ(end.event, -1);
        EXPECT_EQ(end.start, 0);
        EXPECT_EQ(end.loops, -1);
        for (int i = 0; i + 1 < t.second; i++) {
            // No row before the last may look like the end row, or the sequence would stop early.
            EXPECT_GE(t.first[i].motion, 12);
        }
    }
    // Motions that keep the chain sound, and two that stop it.
    for (int m : {13, 16, 18, 19, 20, 23, 24, 25, 38, 40, 42, 44}) {
        EXPECT_EQ(St1Boss_KeepsChainSound(m), 1) << m;
    }
    // 12, 14 and 17 lie between motions that keep the sound, so the answer comes from single
    // motion numbers and not from a range.
    for (int m : {12, 14, 17, 26, 31, 32}) {
        EXPECT_EQ(St1Boss_KeepsChainSound(m), 0) << m;
    }
}

TEST(St1BossAcr, BloodTurnsToItsDirection) {
    struct Case {
        KfVectorNNGL d;
        int yaw, pitch;
    };
    // A full turn is 65536: +x is a quarter turn of yaw, 16384, and -z a half, 32768. Pitch is
    // positive downwards, so (0, -1, 1) gives 8192, or 45 degrees. The directions need not have
    // unit length.
    const Case cases[] = {
        {KfVectorPoint(0, 0, 1), 0, 0},
        {KfVectorPoint(1, 0, 0), 16384, 0},
        {KfVectorPoint(0, 0, -1), 32768, 0},
        {KfVectorPoint(0, -1, 1), 0, 8192},
        {KfVectorPoint(1, 1, 0), 16384, -8192},
    };
    for (const Case& c : cases) {
        int yaw = -1, pitch = -1;
        CST1BOSSACR_BLOOD::DirectionAngles(c.d, &yaw, &pitch);
        EXPECT_NEAR(yaw, c.yaw, 1) << c.d.x << " " << c.d.y << " " << c.d.z;
        EXPECT_NEAR(pitch, c.pitch, 1) << c.d.x << " " << c.d.y << " " << c.d.z;
    }
}

TEST_F(St1BossTest, InstallFillsTheBossFactoryAndTheSubWeaponsAskTheBoss) {
    // The fixture's setup has already installed the hooks, so the factory is removed first to show
    // that nothing is built without it.
    EnemyMgr_SetBossFactory(nullptr);
    EXPECT_EQ(createByCommand(), 0);
    St1BossAI_InstallHooks();
    ASSERT_EQ(SubWeaponGame, &SubWeaponGameReal);
    EXPECT_EQ(SubWeaponGame->bossEatsSubweapon, &St1BossAI_EatsSubweapon);
    EXPECT_EQ(SubWeaponGame->bossNodePos, &St1BossAI_NodePos);
    KfVectorNNGL node;
    EXPECT_EQ(SubWeaponGame->bossNodePos(116, &node), 0) << "no boss";
    EXPECT_EQ(SubWeaponGame->bossEatsSubweapon(0.5f, 0), 0);
    EXPECT_EQ(createByCommand(), 1);
    CST1BOSSAI* b = boss();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SubWeaponGame->bossNodePos(116, &node), 1);
    // The question reaches the boss only in boss stage steps 5 to 34: the
    // boss records the frame of a question it answers no to.
    ASSERT_NE(start(), nullptr);
    b->m_iState = ST1BOSS_STATE_AREA03;
    // Both edges are tested from either side. The answer is 0 in all four steps, so only the
    // recorded frame, preset to -1, tells whether the boss was asked.
    for (int step : {4, 5, 34, 35}) {
        b->m_fEatFrame = -1.0f;
        stage()->m_iStep = step;
        EXPECT_EQ(SubWeaponGame->bossEatsSubweapon(0.5f, 0), 0);
        EXPECT_EQ(b->m_fEatFrame != -1.0f, step >= 5 && step <= 34) << step;
    }
}

}  // namespace
}  // namespace st1aitest
