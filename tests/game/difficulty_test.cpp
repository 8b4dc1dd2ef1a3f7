// Difficulty: the starting level by the operator's setting, the level's
// bounds, the three lookups on their cases (tutorial, one or two players,
// without a game or player manager), and the check-point manager with its
// three commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "game/app/check_point.h"
#include "game/app/difficulty.h"
#include "game/players/player_mgr.h"
#include "tests/game/game_mgr_fixture.h"

namespace {

using gmtest::GameMgrTest;

class DifficultyTest : public GameMgrTest {
protected:
    void setting(int d) { config->settings->difficulty = uint8_t(d); }
};

TEST_F(DifficultyTest, SettingFixesTheStartingLevelAndTheLevelStaysWithinItsBounds)
{
    ASSERT_NO_FATAL_FAILURE(startPlay());
    const int start[5] = {2, 4, 6, 8, 10};
    for (int d = 0; d < 5; d++) {
        setting(d);
        gm()->ResetDifficulty();
        EXPECT_EQ(gm()->level, start[d]) << d;
    }
    // A setting the store cannot give (no store at all) starts in the middle.
    CConfigMgr* saved = pConfigMgr;
    pConfigMgr = nullptr;
    gm()->ResetDifficulty();
    EXPECT_EQ(gm()->level, 6);
    pConfigMgr = saved;

    gm()->gameNo = 2;
    gm()->level = 14;
    gm()->JudgeSuccess();
    EXPECT_EQ(gm()->level, 15);
    gm()->JudgeSuccess();
    EXPECT_EQ(gm()->level, 15);
    gm()->level = 2;
    gm()->JudgeFailure(false);
    EXPECT_EQ(gm()->level, 0);
    gm()->JudgeFailure(false);
    EXPECT_EQ(gm()->level, 0);
}

TEST_F(DifficultyTest, LookupsFollowLevelSettingAndPlayers)
{
    mode->m_CurrentMode = MODE_GAME;
    // Without a game manager the level index is 8; without a player manager
    // the one-player tables serve.
    setting(2);
    EXPECT_FLOAT_EQ(Difficulty_GetGachaInputRate(), 1.2f);
    EXPECT_FLOAT_EQ(Difficulty_GetGachaGaugeRate(8), 0.85f);
    for (int d = 0; d < 5; d++) {
        setting(d);
        EXPECT_FLOAT_EQ(Difficulty_GetBossHPRate(), 0.8f + 0.1f * float(d)) << d;
    }

    mode->m_CurrentMode = MODE_TITLE;
    ASSERT_NO_FATAL_FAILURE(startPlay(true, true));
    struct Case {
        int level, setting, adjust;
        float gauge1, gauge2, swing1, swing2;
    };
    const Case cases[] = {
        {8, 2, 8, 0.85f, 1.05f, 1.2f, 0.8f},   {8, 2, -30, 0.45f, 0.65f, 1.2f, 0.8f},
        {8, 2, 40, 1.7f, 3.0f, 1.2f, 0.8f},    {0, 2, 8, 0.45f, 0.65f, 1.3f, 0.9f},
        {15, 2, 0, 0.8f, 1.0f, 1.1f, 0.7f},    {8, 4, 8, 0.95f, 1.4f, 1.2f, 0.8f},
        {8, 0, 8, 0.65f, 0.85f, 1.2f, 0.8f},
    };
    MlTask* scene = new MlTask(root);
    for (int players = 1; players <= 2; players++) {
        if (players == 2) {
            new_PlayerMgr(scene);
            ASSERT_EQ(pPlayerMgr->GetNowPlayer(0), 2);
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << players << "p level " << c.level << " setting " << c.setting
                                            << " adjust " << c.adjust);
            gm()->level = c.level;
            setting(c.setting);
            EXPECT_FLOAT_EQ(Difficulty_GetGachaGaugeRate(c.adjust), players == 1 ? c.gauge1 : c.gauge2);
            EXPECT_FLOAT_EQ(Difficulty_GetGachaInputRate(), players == 1 ? c.swing1 : c.swing2);
        }
    }
    // The tutorial: 1.0 whatever the level, the setting and the players.
    mode->m_CurrentMode = MODE_TUTORIAL;
    gm()->level = 15;
    setting(4);
    EXPECT_EQ(Difficulty_GetBossHPRate(), 1.0f);
    EXPECT_EQ(Difficulty_GetGachaGaugeRate(40), 1.0f);
    EXPECT_EQ(Difficulty_GetGachaInputRate(), 1.0f);
    delete scene;
}

TEST(CheckPointMgr, CommandsWriteTheCurrentManagerOnly)
{
    MlTaskSystem tasks;
    MlTask* root = new MlTask(&tasks);
    // Without a manager the commands do nothing.
    EXPECT_EQ(CheckPoint_Pass(3), 0);
    CheckPoint_SetSubCount(2);
    CheckPoint_PassSub();

    CCheckPointMgr* m = new_CheckPointMgr(root);
    ASSERT_EQ(pCheckPointMgr, m);
    EXPECT_TRUE(std::all_of(std::begin(m->passed), std::end(m->passed), [](int v) { return v == 0; }));
    EXPECT_EQ(m->subTarget, 0);
    EXPECT_EQ(m->subPassed, 0);
    EXPECT_EQ(CheckPoint_Pass(0), 1);
    EXPECT_EQ(CheckPoint_Pass(39), 1);
    // A number outside the 40 entries is refused without writing.
    int before[CHECK_POINT_NUM + 2];
    std::copy(std::begin(m->passed), std::end(m->passed), before);
    before[CHECK_POINT_NUM] = m->subTarget;
    before[CHECK_POINT_NUM + 1] = m->subPassed;
    for (int bad : {-1, 40, 1000})
        EXPECT_EQ(CheckPoint_Pass(bad), 0) << bad;
    EXPECT_TRUE(std::equal(std::begin(m->passed), std::end(m->passed), before));
    EXPECT_EQ(m->subTarget, before[CHECK_POINT_NUM]);
    EXPECT_EQ(m->passed[0] + m->passed[39], 2);

    // The count restarts before the new target is set.
    CheckPoint_PassSub();
    CheckPoint_PassSub();
    CheckPoint_SetSubCount(4);
    EXPECT_EQ(m->subPassed, 0);
    EXPECT_EQ(m->subTarget, 4);
    CheckPoint_PassSub();
    EXPECT_EQ(m->subPassed, 1);

    // A second manager becomes the current one; the first going does not
    // clear it; its own end does.
    CCheckPointMgr* second = new_CheckPointMgr(root);
    EXPECT_EQ(second->subPassed, 0);
    delete m;
    EXPECT_EQ(pCheckPointMgr, second);
    delete second;
    EXPECT_EQ(pCheckPointMgr, nullptr);
    EXPECT_EQ(CheckPoint_Pass(1), 0);
    delete root;
}

}  // namespace
