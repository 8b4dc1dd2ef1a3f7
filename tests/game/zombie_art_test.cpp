// The install of the figure, motion, player-figure and cut-scene boss
// articles: their type codes gain creators, every other code keeps its own.
#include <gtest/gtest.h>

#include <set>

#include "game/stage/article_mgr.h"
#include "game/stage/cboss00.h"
#include "game/stage/mot_art.h"
#include "game/stage/player_fig.h"
#include "game/stage/zombie_art.h"

namespace {

// Fills the global creator table with a marker function, runs the install and tells by comparing
// pointers which codes it took over. The marker is never called here, only compared by address.
// The old table is saved first and put back last, so other tests in the process keep their
// creators.
CArticleBase* otherCreator(MlTask*, const SArticleCreateParam*, CArticleBase**) { return nullptr; }

TEST(ArticleCharaInstallTest, FillsItsTypeCodesAndKeepsTheOthers)
{
    ArticleCreateFunc saved[ARTICLE_TYPE_NUM];
    // Registering returns the creator it replaces, so one call both saves and overwrites. Code 2
    // starts empty to show that the install fills a free slot too.
    for (int t = 0; t < ARTICLE_TYPE_NUM; t++)
        saved[t] = ArticleMgr_RegisterType(t, t == 2 ? nullptr : otherCreator);
    ArticleChara_InstallHooks();
    const std::set<int> mine = {2, 3, 4, 5, 6, 7, 12, 13, 14, 19};
    for (int t = 0; t < ARTICLE_TYPE_NUM; t++) {
        if (mine.count(t) != 0) {
            EXPECT_NE(ArticleMgr_GetTypeCreator(t), nullptr) << t;
            EXPECT_NE(ArticleMgr_GetTypeCreator(t), &otherCreator) << t;
        } else {
            EXPECT_EQ(ArticleMgr_GetTypeCreator(t), &otherCreator) << t;
        }
    }
    EXPECT_EQ(ArticleMgr_GetTypeCreator(ARTICLE_TYPE_ZOMBIE00), &ArticleCreateOf<CZOMBIE00>);
    EXPECT_EQ(ArticleMgr_GetTypeCreator(ARTICLE_TYPE_ZOMBIE01_M), &ArticleCreateOf<CZOMBIE01_M>);
    EXPECT_EQ(ArticleMgr_GetTypeCreator(ARTICLE_TYPE_MOTBG0001), &ArticleCreateOf<CMOTBG0001>);
    EXPECT_EQ(ArticleMgr_GetTypeCreator(ARTICLE_TYPE_PLAYER00), &ArticleCreateOf<CPLAYER00>);
    EXPECT_EQ(ArticleMgr_GetTypeCreator(ARTICLE_TYPE_CPLAYER00), &ArticleCreateOf<CCPLAYER00>);
    EXPECT_EQ(ArticleMgr_GetTypeCreator(ARTICLE_TYPE_CBOSS00), &ArticleCreateOf<CCBOSS00>);
    // Reached even after failed checks, because EXPECT does not leave the test; an ASSERT above
    // would skip the restore.
    for (int t = 0; t < ARTICLE_TYPE_NUM; t++)
        ArticleMgr_RegisterType(t, saved[t]);
}

}  // namespace
