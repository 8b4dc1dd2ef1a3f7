// Mini game 24 on the headless display: its Draw only makes layer 5 current,
// so a whole application frame with the game in the task tree leaves layer 5
// with nothing but its cleared colour and pastes nothing over the screen.
#include <gtest/gtest.h>

#include "game/app/my_app.h"
#include "game/minigame/mini_game.h"
#include "game/pedalgames/pedalgame21/pedal_game21.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "tests/game/app_call_log.h"
#include "tests/game/layer_display_fixture.h"
#include "toolkit/task/ml_task.h"

namespace {

using layerdisplay::Rgb;
const Rgb kGreen = {0, 255, 0}, kBlue = {0, 0, 255};

// Builds the game under a root task in a task system of its own, so nothing runs it until a test
// calls Draw or puts that system in the frame.
class PedalGame24DisplayTest : public layerdisplay::LayerDisplayTest {
protected:
    void SetUp() override
    {
        LayerDisplayTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // checked here before the layers are used.
        if (HasFatalFailure())
            return;
        PedalGame21_InstallHooks();
        root_ = new MlTask(&system_);
        game_ = MiniGame_New(root_, PEDALGAME21_GAME_NO, 0, 0);
        // The cast gives null for a missing game as well as for one of another class, so this
        // catches both.
        ASSERT_NE(dynamic_cast<CPedalGame21*>(game_), nullptr);
    }
    void TearDown() override
    {
        // The game hangs under the root and goes with it; root_ is still null if SetUp stopped
        // early, and deleting null does nothing.
        delete root_;
        MiniGame_SetFactory(PEDALGAME21_GAME_NO, nullptr);
        LayerDisplayTest::TearDown();
    }
    // Sums over every layer, so an entry queued in the wrong one is counted too.
    int entriesInAllLayers() const
    {
        int n = 0;
        for (int i = 0; i < ENV_LAYER_NUM; i++)
            n += g_EnvMgr->m_pEnv[i]->GetEntryCount();
        return n;
    }

    MlTaskSystem system_;
    MlTask* root_ = nullptr;
    CMiniGame* game_ = nullptr;
};

TEST_F(PedalGame24DisplayTest, DrawMakesLayerFiveCurrentAndQueuesNothing)
{
    // Starts from another layer; with layer 5 already current, a Draw that did nothing would pass.
    ASSERT_NE(g_EnvMgr->SetEnv(16), nullptr);
    game_->Draw();
    EXPECT_EQ(g_EnvMgr->m_nCurrentEnv, ENV_LAYER_MAIN);
    EXPECT_EQ(_hy_env_current, g_EnvMgr->m_pEnv[ENV_LAYER_MAIN]);
    EXPECT_EQ(entriesInAllLayers(), 0);
}

TEST_F(PedalGame24DisplayTest, DrawLeavesTheCurrentLayerWhenLayerFiveCannotRender)
{
    // Layer 5 without its camera cannot render.
    HyEnv* main = g_EnvMgr->m_pEnv[ENV_LAYER_MAIN];
    HyCamera* camera = main->m_camera;
    main->m_camera = nullptr;
    ASSERT_EQ(g_EnvMgr->IsEnableRender(ENV_LAYER_MAIN), 0);
    ASSERT_NE(g_EnvMgr->SetEnv(16), nullptr);
    game_->Draw();
    EXPECT_EQ(g_EnvMgr->m_nCurrentEnv, 16);
    main->m_camera = camera;

    // Without the layers' owner at all.
    CEnvMgr* owner = g_EnvMgr;
    g_EnvMgr = nullptr;
    game_->Draw();
    // Put back before the checks, which read the layers through this pointer.
    g_EnvMgr = owner;
    EXPECT_EQ(g_EnvMgr->m_nCurrentEnv, 16);
    EXPECT_EQ(entriesInAllLayers(), 0);
}

TEST_F(PedalGame24DisplayTest, AFrameWithTheGameShowsOnlyTheClearedColourInLayerFive)
{
    setBackColour(0.0f, 0.0f, 1.0f);
    apptest::CallLog log;
    log.run = {"CEnvMgr::SetSpkCamera", "CEnvMgr::RenderEnv", "MlTaskSystem::ExecPre", "MlTaskSystem::ExecMain",
               "MlTaskSystem::ExecDraw", "MlTaskSystem::ExecPost", "MlTaskSystem::ExecCleanUp"};
    MlTaskSystem* saved = g_TaskSystem;
    // The frame runs the fixture's tasks through this global. It is restored before the checks
    // because a failing ASSERT leaves the test at once.
    g_TaskSystem = &system_;
    clearScreen();
    AppMain();
    g_TaskSystem = saved;
    EXPECT_EQ(log.Count("MlTaskSystem::ExecDraw"), 1);
    EXPECT_EQ(game_->nextPhase, MG_LOADWAIT) << "the game's Main ran in the frame";

    HyTextureSurface* layer = g_EnvMgr->m_pColorTex[ENV_LAYER_MAIN];
    ASSERT_NE(layer, nullptr);
    const unsigned w = width(layer), h = height(layer);
    // The centre and three points just inside the edges: a 640 by 480 texture would give
    // (320,240), (2,2), (637,2) and (160,477).
    for (const auto& [x, y] : {std::pair{w / 2, h / 2}, {2u, 2u}, {w - 3, 2u}, {w / 4, h - 3}}) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        EXPECT_EQ(texel(layer, int(x), int(y)), kBlue) << "layer 5 holds its cleared colour only";
    }
    // Blue here would mean the layer had been pasted, since only the layer is cleared to blue.
    EXPECT_EQ(pixel(320, 240), kGreen) << "an empty main scene is not pasted over the screen";
    EXPECT_EQ(pixel(20, 460), kGreen);
    HySystemEndFrame();
}

}  // namespace
