// The glare and post-effect managers without a display: a task root to
// create them under, a file server without the shader device (so their
// programs build as 0) and a frame-rate manager whose scale the test sets.
#pragma once

#include <gtest/gtest.h>

#include "game/app/frame_rate_mgr.h"
#include "game/render/env_mgr.h"
#include "system/iz_fileserver.h"
#include "tests/system/iz_print_capture.h"
#include "toolkit/task/ml_task.h"

namespace screeneffect {

class ScreenEffectTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(g_EnvMgr, nullptr) << "no render layers in these tests";
        IzFileServerInitLibrary();
        ASSERT_EQ(IzFileServerInit(), 1);
        savedRate_ = pFrameRateMgr;
        rate_.frameScale = 1.0f;
        pFrameRateMgr = &rate_;
        root_ = new MlTask(&tasks_);
    }
    void TearDown() override {
        delete root_;
        pFrameRateMgr = savedRate_;
        IzFileServerFinish();
    }
    void setScale(float scale) { rate_.frameScale = scale; }

    IzPrintCapture capture_;
    CFrameRateMgr rate_;
    CFrameRateMgr* savedRate_ = nullptr;
    MlTaskSystem tasks_;
    MlTask* root_ = nullptr;
};

}  // namespace screeneffect
