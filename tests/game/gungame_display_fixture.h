// Gun games on the headless display without the game manager: the render
// layers of the layer display fixture, a file server over a temporary
// directory, the data and job managers with the game's banks written by the
// bank builder and loaded, the mini games' sounds and the gun games' effect
// players recorded, and a root task for the game under test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/app/data_mgr.h"
#include "game/app/job_que.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_env.h"
#include "system/iz_fileserver.h"
#include "tests/common/test_env.h"
#include "tests/game/gungame_fixture.h"
#include "tests/game/layer_display_fixture.h"

namespace ggtest {

class GunGameDisplayTest : public layerdisplay::LayerDisplayTest {
protected:
    // Brings up the managers; banks are then loaded with load().
    void start()
    {
        ASSERT_NO_FATAL_FAILURE(LayerDisplayTest::SetUp());
        IzFileServerInitLibrary();
        ASSERT_EQ(IzFileServerInit(), 1);
        ASSERT_EQ(IzFileServerAssign("data+", IZFS_DEVICE_HOST, (dir_.path() + "/").c_str(), 0), 1);
        JobMgr_Init();
        DataMgr_Init();
        DataMgr_SetLanguage(0);
        started_ = true;
        calls_.clear();
        mgtest::Calls::current() = &calls_;
        const MiniGameCalls recording = mgtest::recordingCalls();
        MiniGame_SetCalls(&recording);
        FxRecord::current() = &fx_;
        const GunFxCalls c = recordingFxCalls();
        GunFx_SetCalls(&c);
        root_ = new MlTask(&tasks_);
    }
    // The game (owned by the test) goes before the root task and the
    // managers.
    void finish(CMiniGame* game)
    {
        delete game;
        delete root_;
        root_ = nullptr;
        GunFx_SetCalls(nullptr);
        FxRecord::current() = nullptr;
        MiniGame_SetCalls(nullptr);
        mgtest::Calls::current() = nullptr;
        if (started_) {
            g_pJobMgr->ReqFreeAllDataBank();
            g_pJobMgr->Flush();
            DataMgr_Finish();
            JobMgr_Finish();
            IzFileServerFinish();
        }
        _hy_env_current = nullptr;
        LayerDisplayTest::TearDown();
    }
    void write(int bank, const bankbuild::BankBuilder& b)
    {
        const std::vector<uint8_t> bytes = b.build();
        dir_.write(std::string(DataBankTypeTable[bank].name) + ".bnk", bytes.data(), bytes.size());
    }
    // Writes the bank and loads it in place of a loaded one.
    void load(int bank, const bankbuild::BankBuilder& b)
    {
        if (DataMgr_IsLoadDataBank(bank)) {
            g_pJobMgr->ReqFreeDataBank(bank, 0);
            g_pJobMgr->Flush();
        }
        write(bank, b);
        g_pJobMgr->ReqEntryDataBank(bank, 0, 0);
        g_pJobMgr->Flush();
        ASSERT_EQ(DataMgr_IsLoadDataBank(bank), 1) << bank;
    }
    void render()
    {
        g_EnvMgr->SetSpkCamera(-1);
        g_EnvMgr->RenderEnv(-1);
    }

    testenv::TempDir dir_;
    bool started_ = false;
    mgtest::Calls calls_;
    FxRecord fx_;
    MlTask* root_ = nullptr;
};

}  // namespace ggtest
