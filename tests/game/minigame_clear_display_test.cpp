// The game manager's scene clean-up on the render layers as the game sets
// them up: after a boss game no shadow map, glare or post effect stays on and
// the stage-1 fight's camera work and scene camera are put back; the
// selection and the other screens of the game manager clear to black
// whatever fog colour the mini game left.
#include <gtest/gtest.h>

#include "game/app/game_mgr.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/players/camera/cam_mgr.h"
#include "game/render/env_mgr.h"
#include "game/render/glare_mgr.h"
#include "game/render/peffect_mgr.h"
#include "game/render/shadow_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/varn/hy_system_varn.h"
#include "tests/game/screen_effect_display_fixture.h"

namespace {

class MiniGameClearDisplayTest : public screeneffect::ScreenEffectDisplayTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ScreenEffectDisplayTest::SetUp());
        game_ = new CGameMgr(root_);
        shadow_ = new_ShadowMgr(root_);
        ASSERT_NE(shadow_, nullptr);
        glare_ = new_GlareMgr(root_);
        fx_ = new_PEffectMgr(root_);
        cam_ = new_CamCtrlMgr(root_);
        ASSERT_NE(glare_, nullptr);
        ASSERT_NE(fx_, nullptr);
        ASSERT_NE(cam_, nullptr);
    }
    // What a boss game leaves on: both shadow maps, glare, a post effect,
    // camera work and a tilted scene camera.
    void leaveTheFightOn()
    {
        ASSERT_EQ(shadow_->Enable(0), 1);
        ASSERT_EQ(shadow_->Enable(1), 1);
        glare_->on = 1;
        fx_->on = 1;
        fx_->effect = 1;
        cam_->SetCamCtrlMode(1, 0, 0.0f);
        mainCamera()->SetUpVector(1.0f, 0.0f, 0.0f);
    }
    static HyCamera* mainCamera() { return g_EnvMgr->GetEnv(ENV_LAYER_MAIN)->m_camera; }
    static bool upright()
    {
        const KfVectorNNGL* up = mainCamera()->GetUpVector();
        return up->x == 0.0f && up->y == 1.0f && up->z == 0.0f;
    }

    CGameMgr* game_ = nullptr;
    CShadowMgr* shadow_ = nullptr;
    CGlareMgr* glare_ = nullptr;
    CPEffectMgr* fx_ = nullptr;
    CCamCtrlMgr* cam_ = nullptr;
};

TEST_F(MiniGameClearDisplayTest, AfterTheStageOneBossEveryPassAndTheCameraAreReset)
{
    ASSERT_NO_FATAL_FAILURE(leaveTheFightOn());
    game_->stage = 0;
    game_->MiniGameClear();
    EXPECT_EQ(shadow_->work[0].enabled, 0);
    EXPECT_EQ(shadow_->work[1].enabled, 0);
    EXPECT_EQ(glare_->on, 0);
    EXPECT_EQ(fx_->on, 0);
    EXPECT_EQ(fx_->effect, 0);
    EXPECT_EQ(cam_->currentWork->mode, 0);
    EXPECT_TRUE(upright());
}

TEST_F(MiniGameClearDisplayTest, AfterALaterStagesBossOnlyThePassesAreReset)
{
    ASSERT_NO_FATAL_FAILURE(leaveTheFightOn());
    game_->stage = 1;
    game_->MiniGameClear();
    EXPECT_EQ(shadow_->work[0].enabled, 0);
    EXPECT_EQ(shadow_->work[1].enabled, 0);
    EXPECT_EQ(glare_->on, 0);
    EXPECT_EQ(fx_->on, 0);
    EXPECT_EQ(cam_->currentWork->mode, 1) << "the camera work is the stage's own";
    EXPECT_FALSE(upright());
}

TEST_F(MiniGameClearDisplayTest, TheSelectionAfterAFoggyGameClearsTheScreenToBlack)
{
    // The mini game's fog made the clear colour its own.
    setBackColour(0.6f, 0.7f, 0.8f);
    g_EnvMgr->SetEnv(0);
    game_->step = 0;
    game_->GM_SELECTINIT_func();
    const KfColorNNGL* back = HySystemGetBackColor();
    EXPECT_EQ(back->r, 0.0f);
    EXPECT_EQ(back->g, 0.0f);
    EXPECT_EQ(back->b, 0.0f);
    renderFrame();
    for (const auto& corner : {std::pair{0, 0}, std::pair{layerdisplay::kLayerWidth - 1, 0},
                               std::pair{0, layerdisplay::kLayerHeight - 1},
                               std::pair{layerdisplay::kLayerWidth - 1, layerdisplay::kLayerHeight - 1}}) {
        EXPECT_EQ(pixel(corner.first, corner.second), (layerdisplay::Rgb{0, 0, 0}))
            << corner.first << ", " << corner.second;
    }
}

TEST_F(MiniGameClearDisplayTest, TheGamesFirstStateClearsToBlackWithTheMainLayerCurrent)
{
    setBackColour(0.6f, 0.7f, 0.8f);
    g_EnvMgr->SetEnv(0);
    game_->GM_INIT_func();
    const KfColorNNGL* back = HySystemGetBackColor();
    EXPECT_EQ(back->r + back->g + back->b, 0.0f);
    EXPECT_EQ(g_EnvMgr->m_nCurrentEnv, ENV_LAYER_MAIN);
}

}  // namespace
