// Stage objects on the headless display: the render layers as the game sets
// them up, the main camera at (0, 0, 30) looking at the origin, the data
// banks of the article fixture, frame-time scale 1 and no pause. The test
// writes its banks, then makes the world. Include the stage headers a test
// needs before this one: the X headers' macros clash with their names.
#pragma once

#include <memory>

#include "game/app/frame_rate_mgr.h"
#include "game/app/pause_mgr.h"
#include "tests/game/article_fixture.h"
// clang-format off
#include "tests/game/layer_display_fixture.h"
// clang-format on

namespace stagedisplay {

constexpr int kMainCamera = 5;
constexpr int kWidth = layerdisplay::kLayerWidth, kHeight = layerdisplay::kLayerHeight;

class StageDisplayTest : public layerdisplay::LayerDisplayTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LayerDisplayTest::SetUp());
        HyCamera* main = g_CamMgr->GetCamera(kMainCamera);
        main->SetPosition(0, 0, 30);
        main->SetTarget(0, 0, 0);
        main->SetUpVector(0, 1, 0);
        ASSERT_NO_FATAL_FAILURE(banks_.start());
        rate_.frameScale = 1.0f;
        savedRate_ = pFrameRateMgr;
        pFrameRateMgr = &rate_;
        g_CPauseMgr.Init();
    }
    void TearDown() override
    {
        world_.reset();
        pFrameRateMgr = savedRate_;
        banks_.finish();
        _hy_env_current = nullptr;
        LayerDisplayTest::TearDown();
    }
    // Creates the article in the first free slot of the world.
    template <class T>
    T* create(const SArticleCreateParam& p)
    {
        const int slot = world_->mgr->FindFreeSlot();
        EXPECT_EQ(world_->create(p), 1);
        return world_->at<T>(slot);
    }
    // Every layer rendered to the screen cleared to black.
    void render()
    {
        HySetPBufferDeactive();
        glViewport(0, 0, kWidth, kHeight);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        g_EnvMgr->SetSpkCamera(-1);
        g_EnvMgr->RenderEnv(-1);
    }
    static int entries(int layer) { return g_EnvMgr->GetEnv(layer)->GetEntryCount(); }

    arttest::Banks banks_;
    std::unique_ptr<arttest::World> world_;
    CFrameRateMgr rate_;
    CFrameRateMgr* savedRate_ = nullptr;
};

}  // namespace stagedisplay
