// The layout-to-space conversion on the headless display's render layers:
// against the formula computed here for the layout centre and corners with
// layer 5's screen and camera 5 set by the test, and stars launched at the
// left and the right of the layout placed at the left and the right.
#include <cmath>

#include "game/players/camera/cam_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_screen.h"
#include "graphics/kf_varn/kf_math.h"
#include "model/System/nnsystem.h"
#include "tests/game/game_ui_display_fixture.h"

namespace {

using StarDisplayTest = uitest::GameUIDisplayTest;

TEST_F(StarDisplayTest, LayoutToSpaceFollowsTheCameraAndScreen)
{
    HyScreen* layer = g_EnvMgr->GetEnv(5)->m_screen;
    ASSERT_NE(layer, nullptr);
    HyScreen* screen = g_CamMgr->GetScreen(5);
    HyCamera* camera = g_CamMgr->GetCamera(5);
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(camera, nullptr);
    camera->SetNNFovy(10922);  // 60 degrees
    screen->SetCenter(320.0f, 240.0f);
    const float W = layer->GetWidth(), H = layer->GetHeight();
    ASSERT_GT(W, 0.0f);
    const int h = 10922 / 2;
    const double th = std::tan(h / 65536.0 * 2.0 * M_PI);
    const double k = std::tan(4095 / 65536.0 * 2.0 * M_PI) / th * 200.0;
    const double f = nnGetScreenFocusScale();
    const float points[5][2] = {{680, 384}, {0, 0}, {1360, 0}, {0, 768}, {1360, 768}};
    for (const auto& p : points) {
        SCOPED_TRACE(p[0]);
        SCOPED_TRACE(p[1]);
        const double px = p[0] / 1360.0 * W, py = H * (p[1] / 768.0);
        double d[3] = {px - 320.0, 240.0 - py, -H / (th * f * 2.0)};
        const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        KfVectorNNGL out;
        GameUI_LayoutToSpace(p[0], p[1], &out);
        EXPECT_NEAR(out.x, d[0] / len * k, 1e-3 * k);
        EXPECT_NEAR(out.y, d[1] / len * k, 1e-3 * k);
        EXPECT_NEAR(out.z, d[2] / len * k + k, 1e-3 * k);
    }
    // Left of the layout is left in space, top is up.
    KfVectorNNGL left, right;
    GameUI_LayoutToSpace(100.0f, 100.0f, &left);
    GameUI_LayoutToSpace(1260.0f, 100.0f, &right);
    EXPECT_LT(left.x, 0.0f);
    EXPECT_GT(right.x, 0.0f);
    EXPECT_GT(left.y, 0.0f);
}

}  // namespace
