// A started graphics system drawing into a 640 x 480 frame buffer object
// cleared to black, with the settings store of a 640 x 480 screen and the
// game's drawing back end initialised on it, for test pages read back from
// the frame.
#pragma once

#include <gtest/gtest.h>

// First: it asks GL for the frame-buffer object prototypes.
#include "tests/model/nnframe_fixture.h"

#include <memory>

#include "game/app/config_mgr.h"
#include "model/Math/Math/nnmath.h"
#include "model/System/nnsystem.h"
#include "testmode/pages/testmode_draw.h"
#include "tests/graphics/hy_system_fixture.h"

namespace tcltest {

using nntest::Rgba;

class TestmodeDrawDisplay : public hytest::SystemFixture {
protected:
    void SetUp() override
    {
        hytest::SystemFixture::SetUp();
        ASSERT_EQ(start(hytest::gameConfiguration()), 1);
        frame_ = std::make_unique<nntest::FrameTarget>(640, 480);
        ASSERT_TRUE(frame_->ok());
        // The screen as the game leaves it for the test task's Post phase: a
        // 640 x 480 screen under a camera's perspective projection.
        const NNS_SCREEN_CONFIG screen = {640, 480};
        nnConfigureSystemGL(&screen);
        NNS_MTX44 projection;
        nnMakePerspectiveMatrix(&projection, 0x2000, 640.0f / 480.0f, 1.0f, 10000.0f);
        nnSetProjection(&projection, NNE_PROJECTION_PERSPECTIVE);
        glClearColor(0, 0, 0, 1);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        config_.Init(640, 480);
        pConfigMgr = &config_;
        draw_ = std::make_unique<TESTMODE_DRAW>();
        draw_->Init(0);
    }
    void TearDown() override
    {
        draw_.reset();
        pConfigMgr = nullptr;
        frame_.reset();
        hytest::SystemFixture::TearDown();
    }
    static bool white(const Rgba& p) { return p.r > 240 && p.g > 240 && p.b > 240; }
    // White pixels inside the cell of the 8 x 16 grid.
    int whiteInCell(int column, int row) const
    {
        int n = 0;
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 8; x++)
                n += white(frame_->screenPixel(8 * column + x, 16 * row + y));
        return n;
    }

    CConfigMgr config_;
    std::unique_ptr<nntest::FrameTarget> frame_;
    std::unique_ptr<TESTMODE_DRAW> draw_;
};

}  // namespace tcltest
