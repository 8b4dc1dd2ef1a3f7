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
        savedGame_ = GameLinks();
        savedEvt_ = EvtLinksGet();
        parts().clear();
    }
    void TearDown() override {
        GameLinks_Install(&savedGame_);
        EvtLinks_Install(&savedEvt_);
    }
    static std::vector<std::pair<MlTask*, int>>& parts() {
        static std::vector<std::pair<MlTask*, int>> p;
        return p;
    }
    static void otherParts(MlTask* parent, int part) { parts().push_back({parent, part}); }
    static void bossVanish() {}

    GameMgrLinks savedGame_{};
    EvtLinks savedEvt_{};
};

TEST_F(EnemyHooksTest, InstallFillsItsEntriesAndKeepsTheOthers) {
    GameMgrLinks game = GameLinks();
    game.newGameInitPart = otherParts;
    GameLinks_Install(&game);
    EvtLinks evt = EvtLinksGet();
    evt.bossVanish = bossVanish;
    evt.enemyKillEffectChildren = nullptr;
    EvtLinks_Install(&evt);

    Enemy_InstallHooks();
    Enemy_InstallHooks();  // a second install does not chain to itself
    ASSERT_NE(GameLinks().newGameInitPart, nullptr);
    ASSERT_NE(EvtLinksGet().enemyKillEffectChildren, nullptr);
    EXPECT_EQ(EvtLinksGet().bossVanish, &bossVanish);

    MlTaskSystem tasks;
    Root* root = new Root(&tasks);
    GameLinks().newGameInitPart(root, GAME_INIT_BG_MGR);
    EXPECT_EQ(pEnemyEffectMgr, nullptr);
    ASSERT_EQ(parts().size(), 1u) << "other parts go to the entry installed before";
    EXPECT_EQ(parts()[0].first, root);
    EXPECT_EQ(parts()[0].second, GAME_INIT_BG_MGR);

    GameLinks().newGameInitPart(root, GAME_INIT_ENEMY_EFFECT_MGR);
    ASSERT_NE(pEnemyEffectMgr, nullptr);
    EXPECT_EQ(pEnemyEffectMgr->GetParent(), root);
    EXPECT_EQ(parts().size(), 1u);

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
    tasks.ExecCleanUp();
    EXPECT_EQ(pEnemyEffectMgr->GetFirstChild(), nullptr);
    delete root;
    EXPECT_EQ(pEnemyEffectMgr, nullptr);
    EvtLinksGet().enemyKillEffectChildren();  // without a manager: nothing
}

}  // namespace
