// The interface task's drawing into the render layers: nothing recorded
// with nothing shown, the layers and order of game over, the black first
// part, the dark overlay and the continue prompt, a layer that is off,
// a sprite hidden by its visible switch, and the result panel's banner.
#include <gtest/gtest.h>

#include <vector>

#include "tests/game/game_ui_display_fixture.h"

namespace {

using namespace uitest;

TEST_F(GameUIDisplayTest, NothingShownDrawsNothing)
{
    ui_->Main();
    const LayerPictures drawn = draw();
    for (int n = 0; n < ENV_LAYER_NUM; n++)
        EXPECT_TRUE(drawn[size_t(n)].empty()) << "layer " << n;
}

TEST_F(GameUIDisplayTest, ElementsLandInTheirLayersInTheFrameOrder)
{
    gameMgr()->continueMusic = 1;
    ui_->CreateContinue(-1, 1, 1);
    ui_->CreateContinue(0, 0, 0);
    ASSERT_EQ(ui_->CreateBlack(2), 1);
    ui_->CreateDark(1);
    ASSERT_EQ(ui_->CreateGameOver(0), 1);
    ui_->Main();
    const LayerPictures drawn = draw();
    EXPECT_EQ(drawn[16], (std::vector<int>{PIC_GAMEOVER_FIRST, PIC_GAMEOVER_MAIN}));
    EXPECT_EQ(drawn[18], (std::vector<int>{PIC_DARK, PIC_BLACK_FIRST, PIC_BLACK_THIRD}));
    EXPECT_EQ(drawn[21], (std::vector<int>{PIC_CONTINUE_BANNER, PIC_CONTINUE_P1, PIC_CONTINUE_DIALOG}))
        << "the prompt: banner and count-down";
    for (int n : {5, 17, 19, 20})
        EXPECT_TRUE(drawn[size_t(n)].empty()) << "layer " << n;

    gameMgr()->continueMusic = 0;
    EXPECT_EQ(draw()[21], (std::vector<int>{PIC_CONTINUE_P1, PIC_CONTINUE_DIALOG}))
        << "no prompt: the second sprite of the side, no banner";

    // Layer 18 without its camera is off: its group is skipped.
    HyEnv* layer18 = g_EnvMgr->GetEnv(18);
    HyCamera* camera = layer18->m_camera;
    layer18->m_camera = nullptr;
    const LayerPictures off = draw();
    layer18->m_camera = camera;
    EXPECT_TRUE(off[18].empty());
    EXPECT_EQ(off[16].size(), 2u);
    EXPECT_EQ(off[21].size(), 2u);
}

TEST_F(GameUIDisplayTest, AHiddenSpriteIsSteppedButNotDrawn)
{
    ui_->CreateDark(0);
    ui_->dark.visible = 0;
    ui_->Main();
    ui_->Main();
    EXPECT_FLOAT_EQ(ui_->dark.GetFrame(), 2.0f);
    EXPECT_TRUE(draw()[18].empty());
    ui_->dark.visible = 1;
    EXPECT_EQ(draw()[18], (std::vector<int>{PIC_DARK}));
}

TEST_F(GameUIDisplayTest, TheBannerIsDrawnOnlyWithTheTwoPlayerPanel)
{
    const struct {
        int mode, banner;
        std::vector<int> layer18;
    } cases[] = {
        {0, 0, {PIC_RESULT_PANEL}},
        {2, 2, {PIC_RESULT_PANEL, PIC_RESULT_BANNER}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ui_->resultRank[0] = ui_->resultRank[1] = 1;
        ui_->Create_mini_result(static_cast<signed char>(c.mode), 5);
        ui_->Create_mini_result_goodjob(static_cast<signed char>(c.banner));
        ui_->Main();
        EXPECT_EQ(draw()[18], c.layer18);
    }
    ui_->resultRank[1] = 3;
    ui_->Create_mini_result(1, 5);
    ui_->Create_mini_result_goodjob(1);
    ui_->Main();
    EXPECT_EQ(draw()[18], (std::vector<int>{PIC_RESULT_PANEL, PIC_RESULT_TOP})) << "player 2's top rank";
}

}  // namespace
