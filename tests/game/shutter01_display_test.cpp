// Shutters as the enemies see them: on stage index 3 an enemy with the
// shutter-line check reads its side from the shutters of script id 209 every
// frame, inverted for kind 34.
#include <gtest/gtest.h>

#include "game/app/game_mgr.h"
#include "game/stage/article_mgr.h"
#include "game/stage/shutter01.h"
#include "tests/game/enemy_fixture.h"

namespace {

using namespace enemytest;

class ShutterLineTest : public EnemyTestBase {
protected:
    void SetUp() override
    {
        EnemyTestBase::SetUp();
        if (HasFatalFailure())
            return;
        stage_ = new Root(&side_);
        mgr_ = new_ArticleMgr(stage_);
        ASSERT_EQ(pArticleMgr, mgr_);
        game_ = new CGameMgr(stage_);
        ASSERT_EQ(pGameMgr, game_);
        game_->stage = ENEMY_SHUTTER_STAGE;
    }
    void TearDown() override
    {
        delete root_;
        root_ = nullptr;
        delete stage_;
        stage_ = nullptr;
        EnemyTestBase::TearDown();
    }
    CSHUTTER01* shutter(int slot, int id, int kind, float z)
    {
        SArticleCreateParam p = {};
        p.id = id;
        p.type = ARTICLE_TYPE_SHUTTER01;
        p.param2 = kind;
        p.param3 = DOOR_STATE_OPEN;
        p.pos[2] = z;
        p.param13 = kBank;
        p.param14 = -1;
        for (float& s : p.scale)
            s = 1.0f;
        CSHUTTER01* s = new CSHUTTER01(mgr_, &p, &mgr_->m_Slot[slot]);
        mgr_->m_Slot[slot] = s;
        return s;
    }

    MlTaskSystem side_;
    Root* stage_ = nullptr;
    CArticleMgr* mgr_ = nullptr;
    CGameMgr* game_ = nullptr;
};

TEST_F(ShutterLineTest, EnemiesReadTheirSideFromTheShuttersOfId209EveryFrame)
{
    // The line of a shutter at (0, 0, z) with rotation 0 runs along x; a
    // point beyond it (larger z) is on side 0 of kind 33, side 1 of kind 34.
    CSHUTTER01* line = shutter(4, ENEMY_SHUTTER_ARTICLE, 33, -800.0f);
    shutter(5, 208, 34, -800.0f);  // another id: not asked
    TestEnemy* e = create(ENEMY_CREATE_SHUTTER_LINE, point(1, 0, -790));
    TestEnemy* unchecked = create(0, point(1, 0, -810));
    unchecked->m_bShutterSide = 5;
    frame();
    EXPECT_EQ(e->m_bShutterSide, 0);
    EXPECT_EQ(unchecked->m_bShutterSide, 5) << "without the check the side is not read";

    e->m_Pos.z = -810.0f;
    frame();
    EXPECT_EQ(e->m_bShutterSide, 1) << "read again the next frame";

    // The last shutter of id 209 in slot order decides: a kind-34 one inverts.
    shutter(9, ENEMY_SHUTTER_ARTICLE, 34, -800.0f);
    frame();
    EXPECT_EQ(e->m_bShutterSide, 0);
    int own = -1;
    line->GetParam(SHUTTER_PARAM_SIDE, &e->m_Pos, &own);
    EXPECT_EQ(own, 1);
}

}  // namespace
