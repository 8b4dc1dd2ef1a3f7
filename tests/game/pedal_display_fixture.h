// A pedal game on the headless display: the layer fixture with the data
// banks and a task root, the game of type G made by the test and deleted
// before them, a drawn-and-rendered frame, and the colour at a world point
// seen through layer 5's camera.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/app/data_mgr.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_env.h"
// Before the display fixture, whose X headers define names the game code uses.
#include "tests/game/article_fixture.h"
#include "tests/game/layer_display_fixture.h"

namespace pedaldisplay {

template <class G>
class PedalDisplayTest : public layerdisplay::LayerDisplayTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LayerDisplayTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(banks_.start());
        root_ = new MlTask(&tasks_);
    }
    void TearDown() override
    {
        delete game_;
        game_ = nullptr;
        delete root_;
        banks_.finish();
        _hy_env_current = nullptr;
        LayerDisplayTest::TearDown();
    }
    // Writes the bank's bytes and loads it.
    void loadBank(int bank, const std::vector<uint8_t>& bytes)
    {
        banks_.writeBytes(bank, bytes);
        arttest::Banks::load(bank);
        ASSERT_EQ(DataMgr_IsLoadDataBank(bank), 1);
    }
    int entries(int layer = 5) const { return g_EnvMgr->GetEnv(layer)->GetEntryCount(); }
    // Draws the game and renders the layers; the entries layer 5 held.
    int drawAndRender()
    {
        game_->Draw();
        const int n = entries(5);
        g_EnvMgr->SetSpkCamera(-1);
        g_EnvMgr->RenderEnv(-1);
        return n;
    }
    // Whether the pixel of the world point is bright (1) or dark (0) in
    // each channel.
    bool is(float x, float y, int r, int g, int b, float z = 0.0f)
    {
        const auto at = layerdisplay::projectOnCamera(5, x, y, z);
        const layerdisplay::Rgb c = pixel(at.first, at.second);
        auto near = [](int v, int want) { return want ? v > 120 : v < 40; };
        return near(c[0], r) && near(c[1], g) && near(c[2], b);
    }

    arttest::Banks banks_;
    MlTaskSystem tasks_;
    MlTask* root_ = nullptr;
    G* game_ = nullptr;
};

}  // namespace pedaldisplay
