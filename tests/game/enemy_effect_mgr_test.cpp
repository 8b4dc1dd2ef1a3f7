/*
 * Checks the life of the global effect manager and the script link that clears its effects: the
 * manager is published when made and unpublished when destroyed, and the link kills its child
 * tasks but leaves the manager running.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "game/app/evt_mgr.h"
#include "game/app/game_links.h"
#include "game/enemies/enemy_base.h"
#include "toolkit/task/ml_task.h"

namespace {

struct Root : MlTask {
    explicit Root(MlTaskSystem* s) : MlTask(s) {}
};

TEST(EnemyEffectMgr, NewPublishesTheTaskAndItsDestructorClearsIt) {
    MlTaskSystem tasks;
    Root* root = new Root(&tasks);
    CEnemyEffectMgr* mgr = new_EnemyEffectMgr(root);
    ASSERT_NE(mgr, nullptr);
    EXPECT_EQ(pEnemyEffectMgr, mgr);
    EXPECT_EQ(mgr->GetParent(), root);
    delete root;
    EXPECT_EQ(pEnemyEffectMgr, nullptr);
}

class EnemyHooksTest : public testing::Test {
protected:
    void SetUp() override {
        // The link tables are global, so they are copied here and installed again in TearDown,
        // which keeps changes from reaching other tests.
        savedGame_ = GameLinks();
        savedEvt_ = EvtLinksGet();
    }
    void TearDown() override {
        GameLinks_Install(&savedGame_);
        EvtLinks_Install(&savedEvt_);
    }

    GameMgrLinks savedGame_{};
    EvtLinks savedEvt_{};
};

TEST_F(EnemyHooksTest, TheScriptsFullClearKillsTheEffectTasks) {
    MlTaskSystem tasks;
    Root* root = new Root(&tasks);
    ASSERT_NE(new_EnemyEffectMgr(root), nullptr);

    // The script's full clear kills the effect tasks, not the manager.
    struct Effect : MlTask {
        explicit Effect(MlTask* p) : MlTask(p) {}
    };
    MlTask* a = new Effect(pEnemyEffectMgr);
    MlTask* b = new Effect(pEnemyEffectMgr);
    EvtLinksGet().enemyKillEffectChildren();
    EXPECT_TRUE(a->IsKilled());
    EXPECT_TRUE(b->IsKilled());
    EXPECT_FALSE(pEnemyEffectMgr->IsKilled());
    // Killed tasks stay in the tree until clean-up, so the manager's child list is empty only
    // after this call.
    tasks.ExecCleanUp();
    EXPECT_EQ(pEnemyEffectMgr->GetFirstChild(), nullptr);
    delete root;
    EXPECT_EQ(pEnemyEffectMgr, nullptr);
    EvtLinksGet().enemyKillEffectChildren();  // without a manager: nothing
}

}  // namespace
