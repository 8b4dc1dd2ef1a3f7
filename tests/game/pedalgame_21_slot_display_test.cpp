// The slot machine's drawing on the headless display over a bank 133 whose
// objects are small quads of their own colours, the pieces placed by the
// test on a grid in front of the camera: nothing outside
// phases 6 to 12 or when layer 5 cannot render, the chase lamp while no
// result is shown, the blinking result lamps with the lit payout display,
// and display 9 alone while paused. Checked by reading back the pixel at the
// centre of each lamp's quad.
#include <gtest/gtest.h>

#include "game/app/data_mgr.h"
#include "game/app/pause_mgr.h"
#include "game/minigame/mini_game.h"
#include "game/pedalgames/slot09/pedal_game09.h"
#include "game/players/camera/camera_ctrl.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_env.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/hy_nn_shader_manager.h"
// Before the display fixture, whose X headers define names the game code uses.
#include "tests/game/article_fixture.h"
#include "tests/game/layer_display_fixture.h"
#include "tests/game/pedalgame21_bank.h"

namespace {

using layerdisplay::projectOnCamera;

// Chase lamps (items) in chase order; the pieces the tests look at.
const int kChase[9] = {20, 19, 26, 27, 21, 22, 23, 24, 25};
constexpr int kIdleDisplay = 9;
constexpr int kDisplay30 = 5;
constexpr int kLamp30 = 23;
constexpr int kResultLamps[3] = {3, 5, 7};  // and player 1's lamp in mode 0
constexpr int kPlayer2Lamp = 9;
// Grid places: item k at place k, display d at place 28 + d, the machine
// at place 38.
constexpr int kDisplayPlace = 28;
constexpr int kMachinePlace = 38;

class PedalGame21Display : public layerdisplay::LayerDisplayTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LayerDisplayTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(banks_.start());
        root_ = new MlTask(&tasks_);
        banks_.writeBytes(SLOT09_BANK, pg21bank::bank133(true).build());
        arttest::Banks::load(SLOT09_BANK);
        ASSERT_EQ(DataMgr_IsLoadDataBank(SLOT09_BANK), 1);
        HyNnBuildStandardShader();
        g_CPauseMgr.Init();
        game_ = new CPedalGame09(root_, PEDALGAME09_GAME_NO, 0, 0);
        game_->phase = MG_INIT;
        game_->PhaseMain();
        ASSERT_TRUE(game_->camera);
        // Every item, display and the machine on a grid in front of the
        // camera; the other pieces out of sight.
        auto put = [](CItem* piece, int place) {
            const NNS_VEC3 p = pg21bank::quadPlace(place);
            piece->position = KfVectorPoint(p.x, p.y, p.z);
        };
        for (int k = 0; k < PEDALGAME09_ITEM_NUM; k++)
            put(game_->items[k].Get(), k);
        for (int d = 0; d < PEDALGAME09_DISPLAY_NUM; d++)
            put(game_->displays[d].Get(), kDisplayPlace + d);
        put(game_->machine.Get(), kMachinePlace);
        for (CItem* away : {static_cast<CItem*>(game_->lever.Get()), static_cast<CItem*>(game_->reels[0].Get()),
                            static_cast<CItem*>(game_->reels[1].Get())})
            away->position = KfVectorPoint(100.0f, 0.0f, 0.0f);
        for (auto& b : game_->buttons)
            b->position = KfVectorPoint(100.0f, 0.0f, 0.0f);
        game_->camera->restPos = KfVectorPoint(0.0f, 9.75f, 12.0f);
        game_->camera->target = KfVectorPoint(0.0f, 9.75f, 0.0f);
    }
    void TearDown() override
    {
        delete game_;
        delete root_;
        banks_.finish();
        g_CPauseMgr.Init();
        _hy_env_current = nullptr;
        LayerDisplayTest::TearDown();
    }
    void drawAndRender(int phase = MG_LOOP)
    {
        game_->phase = static_cast<int8_t>(phase);
        game_->Draw();
        g_EnvMgr->SetSpkCamera(-1);
        g_EnvMgr->RenderEnv(-1);
    }
    // Whether the piece's quad shows in its model's colour at its place.
    bool shows(CItem* piece, int place)
    {
        const NNS_VEC3 p = pg21bank::quadPlace(place);
        int m = 0;
        while (DataMgr_GetObject3D(SLOT09_BANK, m) != piece->model)
            m++;
        const NNS_RGBA want = pg21bank::quadColour(m);
        const auto at = projectOnCamera(5, p.x, p.y, p.z);
        const layerdisplay::Rgb c = pixel(at.first, at.second);
        auto near = [](int v, float w) { return w > 0.0f ? v > 60 : v < 40; };
        return near(c[0], want.r) && near(c[1], want.g) && near(c[2], want.b) && (c[0] + c[1] + c[2]) > 60;
    }
    bool lit(int item) { return shows(game_->items[item].Get(), item); }
    bool display(int d) { return shows(game_->displays[d].Get(), kDisplayPlace + d); }
    bool machine() { return shows(game_->machine.Get(), kMachinePlace); }
    // The chase lamps lit now, as a mask of chase positions.
    int chaseMask()
    {
        int mask = 0;
        for (int c = 0; c < 9; c++)
            mask |= lit(kChase[c]) ? 1 << c : 0;
        return mask;
    }
    void endFrame() { HySystemEndFrame(); }

    arttest::Banks banks_;
    MlTaskSystem tasks_;
    MlTask* root_ = nullptr;
    CPedalGame09* game_ = nullptr;
};

TEST_F(PedalGame21Display, NothingOutsidePhasesSixToTwelveNorWhenLayerFiveCannotRender)
{
    for (int phase : {MG_LOADINIT, MG_LOADWAIT, MG_LASTBOSSLOAD, MG_INIT, MG_RULE, MG_DEMO, MG_CLEAR}) {
        drawAndRender(phase);
        EXPECT_EQ(g_EnvMgr->GetEnv(5)->GetEntryCount(), 0) << phase;
        EXPECT_FALSE(display(kIdleDisplay)) << phase;
        EXPECT_FALSE(machine()) << "phase " << phase;
        endFrame();
    }
    for (int phase : {MG_RETRYBONUS, MG_READY, MG_LOOP, MG_SUCCESS, MG_FAILED, MG_RESULT, MG_CLOSE}) {
        drawAndRender(phase);
        EXPECT_TRUE(display(kIdleDisplay)) << phase;
        EXPECT_TRUE(machine()) << "phase " << phase;
        endFrame();
    }
    HyEnv* env = g_EnvMgr->GetEnv(5);
    auto* camera = env->m_camera;
    env->m_camera = nullptr;
    const int blink = game_->panelBlink;
    game_->phase = MG_LOOP;
    game_->Draw();
    EXPECT_EQ(env->GetEntryCount(), 0);
    EXPECT_EQ(game_->panelBlink, blink) << "not even the panel's counter moves";
    env->m_camera = camera;
}

TEST_F(PedalGame21Display, WithNoResultTheChaseLampMovesEveryFiveFramesAndRepeatsEvery45)
{
    std::vector<int> masks;
    for (int f = 0; f < 50; f++) {
        drawAndRender();
        masks.push_back(chaseMask());
        EXPECT_TRUE(display(kIdleDisplay)) << f;
        EXPECT_FALSE(display(kDisplay30)) << f;
        endFrame();
    }
    // The counter is 1 on the first drawn frame: lamp (N / 5) mod 9.
    for (int f = 0; f < 50; f++) {
        const int n = f + 1;
        EXPECT_EQ(masks[f], 1 << ((n / 5) % 9)) << "frame " << f;
    }
}

TEST_F(PedalGame21Display, AShownThirtyBlinksItsLampsFourOnFourOffWhileDisplayFiveStaysLit)
{
    game_->lastResult = 30;
    for (int f = 0; f < 24; f++) {
        drawAndRender();
        const int n = f + 1;
        const bool on = (n / 4) % 2 == 0;
        for (int item : kResultLamps)
            EXPECT_EQ(lit(item), on) << "item " << item << " frame " << f;
        EXPECT_EQ(lit(kLamp30), on) << "frame " << f;
        EXPECT_FALSE(lit(kPlayer2Lamp)) << "player 2's lamp in mode 0";
        EXPECT_TRUE(display(kDisplay30)) << f;
        EXPECT_FALSE(display(kIdleDisplay)) << f;
        EXPECT_EQ(chaseMask() & ~(1 << 6), 0) << "no chase; only item 23 (chase 6) may show";
        endFrame();
    }
}

TEST_F(PedalGame21Display, PausedWithNoResultOnlyDisplayNineShows)
{
    g_CPauseMgr.paused = 1;
    for (int f = 0; f < 12; f++) {
        drawAndRender();
        EXPECT_TRUE(display(kIdleDisplay)) << f;
        EXPECT_EQ(chaseMask(), 0) << f;
        endFrame();
    }
}

}  // namespace
