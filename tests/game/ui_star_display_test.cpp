// The layout-to-space conversion on the headless display's render layers:
// against the formula computed here for the layout centre and corners with
// layer 5's screen and camera 5 set by the test, and stars launched at the
// left and the right of the layout drawn at the left and the right of the
// screen when layer 18 is rendered.
#include <cmath>
#include <string>
#include <vector>

#include "game/players/camera/cam_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_screen.h"
#include "graphics/kf_varn/kf_math.h"
#include "model/System/nnsystem.h"
#include "tests/game/colour_effect_display.h"
#include "tests/game/game_ui_display_fixture.h"
#include "tests/game/effect_bank_fixture.h"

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

// Bank 112 holds the stars of the two sides as squares of one colour each:
// side 0's package (entries 2 and 18) red, side 1's (9 and 25) blue.
class StarDrawDisplayTest : public uitest::GameUIDisplayTest {
protected:
    void SetUp() override
    {
        GameUIDisplayTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(servers_.start());
        g_pJobMgr->ReqFreeDataBank(GAMEUI_BANK, 0);
        g_pJobMgr->Flush();
        bankbuild::BankBuilder ui;
        uitest::addInterfaceEntries(ui);
        ackw::Effect effect;
        effect.trunks = {effbank::branchTrunk({fxcolour::square(6.0f, 0)})};
        const ackw::Image square = ackw::WriteABDA(effect);
        const struct {
            int effect, resources;
            uint32_t texel;
        } stars[] = {{2, 18, 0xFFFF0000u}, {9, 25, 0xFF0000FFu}, {1, 17, 0xFFFFFFFFu}, {7, 23, 0xFFFFFFFFu}};
        for (const auto& st : stars) {
            ui.raw(st.effect, effbank::itemBytes(square));
            ui.raw(st.resources, effbank::itemBytes(ackw::WriteABRS(fxcolour::colourPackage({st.texel}))));
        }
        ASSERT_NO_FATAL_FAILURE(writeAndLoad(GAMEUI_BANK, ui));
        // The game camera's field of view is the one layer 18's camera has.
        g_CamMgr->GetCamera(5)->SetNNFovy(0x1FFF);
        g_CamMgr->GetScreen(5)->SetCenter(320.0f, 240.0f);
    }
    void TearDown() override
    {
        uiTasks_.KillAllTask();
        uiTasks_.ExecCleanUp();
        servers_.finish();
        GameUIDisplayTest::TearDown();
    }
    // One star of side `side` launched at layout point (lx, ly).
    void launchAt(int side, float lx, float ly)
    {
        const int slot = ui_->starNext[side];
        ui_->UpdateGameStarA(static_cast<signed char>(side), 1, nullptr, 100, 0, 6, 0);
        ASSERT_NE(ui_->starTrunk[side][slot], nullptr);
        // Where the hit's projection would have put the launch.
        ui_->starRecord[side][slot].screenPos.x = lx;
        ui_->starRecord[side][slot].screenPos.y = ly;
    }
    std::vector<uint8_t> render()
    {
        clearScreen();
        ui_->Draw();
        g_EnvMgr->SetSpkCamera(18);
        g_EnvMgr->RenderEnv(18);
        HySystemEndFrame();
        HySetPBufferDeactive();
        return frame_->rgba();
    }

    fxcolour::EffectServers servers_;
};

TEST_F(StarDrawDisplayTest, StarsLaunchedLeftAndRightAreDrawnLeftAndRight)
{
    ui_->CreateGameStar();
    ASSERT_NE(ui_->starPackage[0], nullptr);
    ASSERT_NE(ui_->starPackage[1], nullptr);
    ASSERT_NO_FATAL_FAILURE(launchAt(0, 200.0f, 384.0f));
    ASSERT_NO_FATAL_FAILURE(launchAt(1, 1160.0f, 384.0f));
    ui_->Main();
    const float lx0 = ui_->starRecord[0][0].screenPos.x, ly0 = ui_->starRecord[0][0].screenPos.y;
    const float lx1 = ui_->starRecord[1][0].screenPos.x, ly1 = ui_->starRecord[1][0].screenPos.y;
    const std::vector<uint8_t> shown = render();
    const fxcolour::Spot red = fxcolour::find(shown, layerdisplay::kLayerWidth, layerdisplay::kLayerHeight, 255, 0, 0);
    const fxcolour::Spot blue = fxcolour::find(shown, layerdisplay::kLayerWidth, layerdisplay::kLayerHeight, 0, 0, 255);
    ASSERT_GT(red.count, 20);
    ASSERT_GT(blue.count, 20);
    // Each star where its layout point lies on the 640 x 480 screen.
    EXPECT_NEAR(red.x, lx0 / 1360.0 * 640.0, 4.0);
    EXPECT_NEAR(red.y, ly0 / 768.0 * 480.0, 4.0);
    EXPECT_NEAR(blue.x, lx1 / 1360.0 * 640.0, 4.0);
    EXPECT_NEAR(blue.y, ly1 / 768.0 * 480.0, 4.0);
    EXPECT_LT(red.x, 200.0);
    EXPECT_GT(blue.x, 440.0);

    // Once the stars have flown home and gone, nothing of them is drawn.
    for (int i = 0; i < 60; i++) {
        ui_->Main();
        ui_->Post();
    }
    ASSERT_EQ(ui_->starTrunk[0][0], nullptr);
    const std::vector<uint8_t> after = render();
    EXPECT_EQ(fxcolour::find(after, layerdisplay::kLayerWidth, layerdisplay::kLayerHeight, 255, 0, 0).count, 0);
    EXPECT_EQ(fxcolour::find(after, layerdisplay::kLayerWidth, layerdisplay::kLayerHeight, 0, 0, 255).count, 0);
}

}  // namespace
