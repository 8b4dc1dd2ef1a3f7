// The sample game on the headless display: its INIT poses render layer 5's
// camera, and its target (a flat blue quad, object 3 of bank 61) is drawn
// where its position projects in READY, LOOP, SUCCESS, FAILED and CLOSE
// only, and never while layer 5 cannot render.
#include <gtest/gtest.h>

#include "game/minigame/mini_game.h"
#include "game/minigame/sample.h"
#include "game/players/camera/cam_mgr.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/varn/hy_system_varn.h"
#include "tests/game/article_fixture.h"
#include "tests/game/layer_display_fixture.h"
#include "tests/game/minigame_fixture.h"

namespace {

class SampleDisplayTest : public layerdisplay::LayerDisplayTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LayerDisplayTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(banks_.start());
        const auto quad = arttest::quadModelChunk();
        banks_.write(SAMPLE_BANK, {{quad, quad, quad, quad}});
        arttest::Banks::load(SAMPLE_BANK);
        ASSERT_NE(DataMgr_GetObject3D(SAMPLE_BANK, SAMPLE_TARGET_OBJECT), nullptr);
        mgtest::Calls::current() = &calls_;
        const MiniGameCalls recording = mgtest::recordingCalls();
        MiniGame_SetCalls(&recording);
        root_ = new MlTask(&tasks_);
    }
    void TearDown() override
    {
        delete root_;
        MiniGame_SetCalls(nullptr);
        mgtest::Calls::current() = nullptr;
        banks_.finish();
        _hy_env_current = nullptr;
        LayerDisplayTest::TearDown();
    }
    void render()
    {
        g_EnvMgr->SetSpkCamera(-1);
        g_EnvMgr->RenderEnv(-1);
    }

    arttest::Banks banks_;
    mgtest::Calls calls_;
    MlTask* root_ = nullptr;
};

TEST_F(SampleDisplayTest, TargetIsDrawnAtItsProjectionInTheShootingAndClosingPhasesOnly)
{
    CSample game(root_, MINIGAME_SAMPLE_NO, 0, 1, CSample::HitsNeeded(1));
    game.phase = game.nextPhase = MG_INIT;
    game.Main();
    ASSERT_EQ(game.target, DataMgr_GetObject3D(SAMPLE_BANK, SAMPLE_TARGET_OBJECT));
    HyCamera* cam = g_EnvMgr->GetEnv(5)->m_camera;
    ASSERT_NE(cam, nullptr);
    ASSERT_EQ(cam, g_CamMgr->GetCamera(5));
    KfVectorNNGL eye, at;
    cam->GetPosition(&eye);
    cam->GetTarget(&at);
    EXPECT_FLOAT_EQ(eye.y, 10.0f);
    EXPECT_FLOAT_EQ(eye.z, 25.7f);
    EXPECT_FLOAT_EQ(at.y, 10.0f);
    EXPECT_FLOAT_EQ(at.z, 0.0f);
    EXPECT_EQ(game.targetPos.z, -30.0f);
    // A target off the centre, so that a draw anywhere else is not taken for it.
    game.targetPos.x = -6.0f;
    game.targetPos.y = 2.0f;
    const auto centre = layerdisplay::projectOnCamera(5, -6.0f, 2.0f, -30.0f);
    const auto edge = layerdisplay::projectOnCamera(5, -6.0f + arttest::kQuadHalf, 2.0f, -30.0f);
    const int half = edge.first - centre.first;
    ASSERT_GT(half, 2);
    for (int p = MG_INIT; p <= MG_FINISH; p++) {
        SCOPED_TRACE(p);
        const bool shown = (p >= MG_READY && p <= MG_FAILED) || p == MG_CLOSE;
        game.phase = static_cast<int8_t>(p);
        game.Draw();
        // Out of those phases nothing is recorded into layer 5.
        EXPECT_EQ(g_EnvMgr->GetEnv(5)->GetEntryCount() > 0, shown);
        if (shown) {
            render();
            EXPECT_TRUE(blue(centre.first, centre.second));
            EXPECT_FALSE(blue(centre.first + half + 2, centre.second)) << "nothing just beside it";
            EXPECT_FALSE(blue(layerdisplay::kLayerWidth - centre.first, centre.second)) << "nothing elsewhere";
        }
        HySystemEndFrame();
    }
    // Layer 5 without its camera cannot render: nothing is recorded.
    HyEnv* layer5 = g_EnvMgr->GetEnv(5);
    layer5->m_camera = nullptr;
    game.phase = MG_LOOP;
    game.Draw();
    EXPECT_EQ(layer5->GetEntryCount(), 0);
    layer5->m_camera = cam;
}

}  // namespace
