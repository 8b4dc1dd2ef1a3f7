// The boss manager and the stage-script framework: starting and replacing
// scripts, the packages, the manager's end, the step dispatcher and the
// script's phases, the event script's boss-stage commands and waits, the
// installed links and the stage-1 scene managers in their tree order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/app/check_point.h"
#include "game/app/evt_mgr.h"
#include "game/app/game_links.h"
#include "game/hud/telop_mgr.h"
#include "game/players/bg_colli_mgr.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/players/collision/attack_colli_mgr.h"
#include "game/render/blur_mgr.h"
#include "game/render/fog_mgr.h"
#include "game/render/light_mgr.h"
#include "game/render/reflect_mgr.h"
#include "game/render/shadow_mgr.h"
#include "game/stage/article_mgr.h"
#include "tests/game/boss_fixture.h"

namespace {

using bosstest::BossTest;
using bosstest::TestStage;
using Lines = std::vector<std::string>;

// These values index g_EvtCommandTable: run() takes the first word of a command as the table slot
// and passes the whole command to the handler found there.
enum : int { OP_BOSSSTAGE = 55, OP_BOSSSTAGEMESSAGE = 56, OP_WAIT = 60 };

int s_loads = 0;
// Takes the place of the package loader and reports success without touching its arguments, so
// SetVizovezo can fill its slots although bank 64 holds only sprite scenes. The count shows
// whether a call got as far as loading.
int countLoad(CAvpVizovezo*, IzChunk*, IzChunk*) {
    s_loads++;
    return 1;
}

class BossMgrTest : public BossTest {
protected:
    // The base set-up comes first because the manager is created under its root_. A fatal
    // assertion in the base only returns from the base, hence the explicit check before going on.
    void SetUp() override {
        BossTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // Copying the installed links and changing one member keeps the other I/O links as the
        // base set-up left them.
        EnemyMgrIoLinks io = EnemyMgrIoLinksGet();
        io.loadPackage = countLoad;
        EnemyMgrIoLinks_Install(&io);
        s_loads = 0;
        boss_ = new_BossMgr(root_);
        ASSERT_EQ(pBossMgr, boss_);
        BossMgr_SetStageFactory(bosstest::makeTestStage);
    }
    // The cast is unchecked; it holds because makeTestStage is the only factory these tests
    // install. With no script running it yields null.
    TestStage* stage() { return static_cast<TestStage*>(boss_->m_pStage); }
    int packages() const {
        int n = 0;
        for (CAvpVizovezo* p : boss_->m_pVizovezo) {
            n += p ? 1 : 0;
        }
        return n;
    }
    // One event command through the interpreter's table.
    int run(CEvtMgr* evt, std::vector<int32_t> cmd) { return g_EvtCommandTable[cmd[0]](evt, &evt->main, cmd.data()); }

    // Owned by the task tree under root_, which TearDown deletes; a test that deletes the manager
    // itself must also clear this pointer.
    CBossMgr* boss_ = nullptr;
};

TEST_F(BossMgrTest, StartingStageZeroKillsTheRunningScriptBeforeMakingTheNext) {
    EXPECT_EQ(boss_->m_iStage, -1);
    EXPECT_EQ(boss_->m_pStage, nullptr);
    BossMgr_StartBossStage(0);
    TestStage* first = stage();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetParent(), boss_);
    EXPECT_EQ(first->m_iReqStep, BOSS_STEP_NONE);
    log_.clear();
    BossMgr_StartBossStage(0);
    // No "delete" appears between the two: a killed script stays allocated until the tree's
    // clean-up, which is also why `first` can still be read below.
    EXPECT_EQ(log_, (Lines{"kill", "create"}));
    EXPECT_NE(stage(), first);
    EXPECT_TRUE(first->IsKilled());
    EXPECT_EQ(boss_->m_iStage, 0);

    log_.clear();
    TestStage* second = stage();
    BossMgr_StartBossStage(1);
    // The old script is killed even though nothing replaces it, and the stage index still moves on
    // to 1.
    EXPECT_EQ(log_, (Lines{"kill"}));
    EXPECT_TRUE(second->IsKilled());
    EXPECT_EQ(boss_->m_pStage, nullptr) << "no script for stage 1";
    EXPECT_EQ(boss_->m_iStage, 1);

    BossMgr_SetStageFactory(nullptr);
    BossMgr_StartBossStage(0);
    EXPECT_EQ(boss_->m_pStage, nullptr) << "no script until one is installed";
    EXPECT_EQ(boss_->m_iStage, 0);
}

TEST_F(BossMgrTest, PackagesTakeIndicesZeroToFourAndDieWithTheirScript) {
    for (int bad : {-1, 5}) {
        EXPECT_EQ(boss_->SetVizovezo(bad, 64, 0, 1), 0) << bad;
    }
    // Indices outside 0 to 4 are turned away before the loader is reached.
    EXPECT_EQ(s_loads, 0);
    for (int i = 0; i < BOSS_MGR_PACKAGE_NUM; i++) {
        EXPECT_EQ(boss_->SetVizovezo(i, 64, 0, 1), 1) << i;
    }
    EXPECT_EQ(s_loads, 5);
    EXPECT_EQ(packages(), 5);
    const BgMgrLinks& bg = BgMgrLinksGet();
    ASSERT_NE(bg.bossVizovezo, nullptr);
    EXPECT_EQ(bg.bossVizovezo(3), boss_->m_pVizovezo[3]);
    EXPECT_EQ(bg.bossVizovezo(5), nullptr);

    // A replaced script leaves the packages of the one that replaced it.
    BossMgr_StartBossStage(0);
    // The second start kills the first script while its successor is already in place, so when
    // cleanUp() removes the killed one the five packages must survive.
    BossMgr_StartBossStage(0);
    cleanUp();
    EXPECT_EQ(packages(), 5);
    // A script killed by the event script takes them with it.
    boss_->KillStage();
    // The packages are checked after the clean-up, where the killed script is actually removed.
    cleanUp();
    EXPECT_EQ(packages(), 0);

    boss_->SetVizovezo(0, 64, 0, 1);
    // Empties the slots at once, with no script and no clean-up involved.
    BossMgr_InitVizovezo();
    EXPECT_EQ(packages(), 0);
}

TEST_F(BossMgrTest, ManagersEndClearsThePointerAndKillsTheScript) {
    BossMgr_StartBossStage(0);
    boss_->SetVizovezo(2, 64, 0, 1);
    log_.clear();
    delete boss_;
    boss_ = nullptr;
    EXPECT_EQ(pBossMgr, nullptr);
    // Deleting the manager destroys its child script directly, so "delete" follows "kill" without
    // a clean-up pass.
    EXPECT_EQ(log_, (Lines{"kill", "delete"}));
    // Without a manager every function does nothing.
    BossMgr_StartBossStage(0);
    BossMgr_InitVizovezo();
    EXPECT_EQ(BossMgr_GetStage(), nullptr);
    EXPECT_EQ(log_.size(), 2u);
}

TEST_F(BossMgrTest, DispatcherEntersRequestedStepsAndChainsStepsInOneFrame) {
    BossMgr_StartBossStage(0);
    TestStage* s = stage();
    s->m_iStep = 1;
    rate_.frameScale = 0.5f;
    log_.clear();
    s->Main();
    s->Main();
    // The step time advances by the frame scale before the step runs: 0 + 0.5 gives 0.5 on the
    // first Main, then 1.0 on the second.
    EXPECT_EQ(log_, (Lines{"step 1 0.500000", "MainProc", "step 1 1.000000", "MainProc"}));

    // A request is entered at the next Main with time 0.
    s->plan[1].request = 2;
    log_.clear();
    s->Main();
    s->Main();
    // Step 1 still runs at 1.5 in the frame that makes the request; the next Main enters step 2 at
    // 0, not 0.5, so entering a step skips that frame's advance.
    EXPECT_EQ(log_, (Lines{"step 1 1.500000", "MainProc", "step 2 0.000000", "MainProc"}));
    EXPECT_EQ(s->m_iStep, 2);

    // A step that sets the current step and returns 1 runs the next at once.
    s->plan[2].jumpTo = 3;
    s->plan[3].jumpTo = 36;
    log_.clear();
    s->Main();
    // Step 2 runs at 0 + 0.5, then each jump resets the time to 0 and the next step runs within
    // the same Main. MainProc follows once, after the chain stops at step 36, which returns 0.
    EXPECT_EQ(log_, (Lines{"step 2 0.500000", "step 3 0.000000", "step 36 0.000000", "MainProc"}));
    EXPECT_EQ(s->m_iStep, 36);
    EXPECT_EQ(s->m_fStepTime, 0.0f);

    // Nothing runs while the game is paused.
    g_CPauseMgr.levels[g_CPauseMgr.depth] = PAUSE_LEVEL_HOLD;
    log_.clear();
    s->Main();
    EXPECT_TRUE(log_.empty());
    // The pause manager is global, so the running level is put back for whatever runs next.
    g_CPauseMgr.levels[g_CPauseMgr.depth] = PAUSE_LEVEL_RUNNING;
}

TEST_F(BossMgrTest, PhasesRunTheirHooksAndAnEndRequestFinishesAfterPost) {
    BossMgr_StartBossStage(0);
    TestStage* s = stage();
    s->m_iStep = 36;
    s->plan[36].endRequest = 1;
    log_.clear();
    frame();
    // The PostProc hook still sees the finished flag at 0; Post turns the end request into that
    // flag only afterwards and clears the request.
    EXPECT_EQ(log_, (Lines{"PreProc", "step 36 1.000000", "MainProc", "DrawProc", "PostProc finished 0"}));
    EXPECT_EQ(s->m_bFinished, 1);
    EXPECT_EQ(s->m_bEndRequest, 0);
    const AcrTaskLinks& acr = AcrTaskLinksGet();
    ASSERT_NE(acr.bossEndAllEffects, nullptr);
    EXPECT_EQ(acr.bossEndAllEffects(), 1) << "the effect tasks see the finished flag";
}

TEST_F(BossMgrTest, EventScriptStartsKillsAndWaitsOnTheBossStage) {
    CEvtMgr* evt = new_EvtMgr(root_);
    EXPECT_EQ(run(evt, {OP_WAIT, 1, 271}), EVT_WAIT) << "no script";
    EXPECT_EQ(run(evt, {OP_BOSSSTAGE, 1, 287}), EVT_NEXT);
    TestStage* s = stage();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(boss_->m_iStage, 0) << "the stage index of no game manager";
    // Wait 271 holds until the script has a current step, while wait 272 below holds until its
    // finished flag is set.
    EXPECT_EQ(run(evt, {OP_WAIT, 1, 271}), EVT_WAIT) << "before its first step";
    s->m_iStep = 1;
    EXPECT_EQ(run(evt, {OP_WAIT, 1, 271}), EVT_NEXT);
    EXPECT_EQ(run(evt, {OP_WAIT, 1, 272}), EVT_WAIT);
    s->m_bFinished = 1;
    EXPECT_EQ(run(evt, {OP_WAIT, 1, 272}), EVT_NEXT);

    EXPECT_EQ(run(evt, {OP_BOSSSTAGE, 1, 288}), EVT_NEXT);
    EXPECT_EQ(s->blockClear, 1);

    // The players' catch cancel asks the running script.
    ASSERT_NE(PlayerMgrGame, nullptr);
    ASSERT_NE(PlayerMgrGame->bossCanCatchCancel, nullptr);
    EXPECT_EQ(PlayerMgrGame->bossCanCatchCancel(), 0);
    s->canCatchCancel = 1;
    EXPECT_EQ(PlayerMgrGame->bossCanCatchCancel(), 1);

    log_.clear();
    EXPECT_EQ(run(evt, {OP_BOSSSTAGE, 1, 289}), EVT_NEXT);
    EXPECT_EQ(log_, (Lines{"kill"}));
    EXPECT_EQ(boss_->m_pStage, nullptr);
    // With the script gone, wait 272 holds again, although the killed script had finished: the
    // wait looks at the running script, not at a remembered result.
    EXPECT_EQ(run(evt, {OP_WAIT, 1, 272}), EVT_WAIT);
    EXPECT_EQ(PlayerMgrGame->bossCanCatchCancel(), 0);
}

}  // namespace

namespace {

// The stage-1 scene managers on a bare task tree with the camera set.
class St1BossCreateMgrTest : public camtest::CamTest {};

TEST_F(St1BossCreateMgrTest, CreatesTheScenesManagersInTreeOrder) {
    // The managers publish themselves through global pointers, so one left over from an earlier
    // test would spoil the comparison.
    ASSERT_EQ(pEnemyMgr, nullptr);
    MlTask* parent = root_;
    St1BossCreateMgr(parent);
    // Built after the call, since the list copies the pointers' values at this moment.
    const std::vector<const MlTask*> want = {
        pEvtMgr,     pBossMgr,       pCamCtrlMgr,       pFogMgr,   pLightMgr,     pPlayerMgr,
        pBgMgr,      pEnemyMgr,      pEnemyEffectMgr,   pArticleMgr, pTelopMgr,  pReflectMgr,
        pBlurMgr,    pCheckPointMgr, pShadowMgr,        g_pCAttackColliMgr, g_pCBodyColliMgr, CBgColliMgr::ms_pCBgColliMgr,
    };
    std::vector<const MlTask*> got;
    for (MlTask* t = parent->GetFirstChild(); t; t = t->GetNextSibling()) {
        got.push_back(t);
    }
    for (size_t i = 0; i < want.size(); i++) {
        EXPECT_NE(want[i], nullptr) << i;
    }
    // Comparing whole lists also catches an extra or missing child, not just a wrong order.
    EXPECT_EQ(got, want);
    // Deleting the root must destroy the managers and reset their global pointers; root_ is
    // cleared so that the deleted tree isn't used again.
    delete root_;
    root_ = nullptr;
    EXPECT_EQ(pBossMgr, nullptr);
    EXPECT_EQ(pEnemyMgr, nullptr);
}

}  // namespace
