// Test set-up of the mode screens without a display: the data banks of
// bank_fixture.h, a frame-rate manager the test sets, a mode controller in a
// task system that never runs (its requested mode is read from it), the
// screens under a task root run frame by frame, and a settings manager on
// request.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "game/app/config_mgr.h"
#include "game/app/data_bank_table.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/mode_ctrl.h"
#include "game/screens/screen_common.h"
#include "tests/common/bank_builder.h"
#include "tests/game/bank_fixture.h"
#include "toolkit/task/ml_task.h"

namespace screentest {

class ModeScreenTest : public banktest::BankTest {
protected:
    void SetUp() override
    {
        BankTest::SetUp();
        if (HasFatalFailure())
            return;
        rate_.frameScale = 1.0f;
        pFrameRateMgr = &rate_;
        ctrl_ = new CModeCtrl(&idle_);
        ModeCtrl = ctrl_;
        root_ = new MlTask(&system_);
    }
    void TearDown() override
    {
        system_.KillAllTask();
        system_.ExecCleanUp();
        idle_.KillAllTask();
        idle_.ExecCleanUp();
        ModeCtrl = nullptr;
        pFrameRateMgr = nullptr;
        pConfigMgr = nullptr;
        ScreenLinks_Reset();
        BankTest::TearDown();
    }

    void write(int bank, const bankbuild::BankBuilder& b)
    {
        const std::vector<uint8_t> bytes = b.build();
        dir_.write(std::string(DataBankTypeTable[bank].name) + ".bnk", bytes.data(), bytes.size());
    }
    // The mode controller in the given mode with no request pending.
    void inMode(int mode)
    {
        ctrl_->m_CurrentMode = mode;
        ctrl_->m_ChangeRequest = 0;
        ctrl_->m_NextMode = 0;
    }
    CConfigMgr* config(int language = 0, int titleLanguage = 0, int aspect = 1)
    {
        if (pConfigMgr == nullptr) {
            config_.Init(640, 480);
            config_.started = 1;
            pConfigMgr = &config_;
        }
        config_.settings->language = uint8_t(language);
        config_.settings->titleLanguage = uint8_t(titleLanguage);
        config_.aspectClass = aspect;
        return pConfigMgr;
    }
    void frame()
    {
        system_.ExecPre();
        system_.ExecMain();
        system_.ExecDraw();
        system_.ExecPost();
        system_.ExecCleanUp();
    }
    void frames(int n)
    {
        for (int i = 0; i < n; i++)
            frame();
    }
    // Frames until the controller has a request (at most limit); the count.
    int framesToRequest(int limit)
    {
        for (int i = 1; i <= limit; i++) {
            frame();
            if (ctrl_->m_ChangeRequest)
                return i;
        }
        return -1;
    }

    CFrameRateMgr rate_{};
    CConfigMgr config_;
    MlTaskSystem system_;
    MlTaskSystem idle_;
    MlTask* root_ = nullptr;
    CModeCtrl* ctrl_ = nullptr;
};

}  // namespace screentest
