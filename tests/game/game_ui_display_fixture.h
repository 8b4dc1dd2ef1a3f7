// The in-game interface task on the headless display's render layers, over
// the test banks of game_ui_fixture.h: what one Draw records, layer by
// layer, as the pictures of the sprites it drew.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "game/app/data_mgr.h"
#include "game/app/game_mgr.h"
#include "game/app/job_que.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_env.h"
#include "graphics/hy_prim_low.h"
#include "system/iz_fileserver.h"
#include "tests/common/test_env.h"
#include "tests/game/game_ui_fixture.h"
#include "tests/game/layer_display_fixture.h"

namespace uitest {

using LayerPictures = std::array<std::vector<int>, ENV_LAYER_NUM>;

// Joins the layer display with the test banks: SetUp writes and loads banks 112 and 68 and then
// creates the interface task, so tests find the element entries ready. Tests step `ui_` by calling
// Main themselves and read the result with draw(), which counts entries before and after, so it
// can be called several times in one frame.
class GameUIDisplayTest : public layerdisplay::LayerDisplayTest {
protected:
    void SetUp() override
    {
        LayerDisplayTest::SetUp();
        // A fatal assertion in the base's SetUp only leaves that function, so it has to be asked
        // for here.
        if (HasFatalFailure())
            return;
        IzFileServerInitLibrary();
        ASSERT_EQ(IzFileServerInit(), 1);
        ASSERT_EQ(IzFileServerAssign("data+", IZFS_DEVICE_HOST, (dir_.path() + "/").c_str(), 0), 1);
        JobMgr_Init();
        DataMgr_Init();
        DataMgr_SetLanguage(0);
        // Set once the managers are up. TearDown also runs after a SetUp that stopped early, and
        // then must not touch managers that were never started.
        banksStarted_ = true;
        bankbuild::BankBuilder ui;
        addInterfaceEntries(ui);
        writeAndLoad(GAMEUI_BANK, ui);
        bankbuild::BankBuilder over;
        addGameOverEntries(over);
        writeAndLoad(GAMEUI_BANK_GAMEOVER, over);
        GameUI_SetSePlayer(&recordSe);
        uiRoot_ = new MlTask(&uiTasks_);
        ui_ = new_GameUI(uiRoot_);
    }
    void TearDown() override
    {
        // The pointer is checked after the clean-up, once the killed tasks are gone.
        uiTasks_.KillAllTask();
        uiTasks_.ExecCleanUp();
        EXPECT_EQ(g_pGameUI, nullptr);
        idleTasks_.KillAllTask();
        idleTasks_.ExecCleanUp();
        pGameMgr = nullptr;
        GameUI_SetSePlayer(nullptr);
        if (banksStarted_) {
            // The request to free the banks is flushed while the managers still exist; they are
            // then finished in the reverse order of their start.
            g_pJobMgr->ReqFreeAllDataBank();
            g_pJobMgr->Flush();
            DataMgr_Finish();
            JobMgr_Finish();
            IzFileServerFinish();
        }
        LayerDisplayTest::TearDown();
    }

    // Flushes the job queue after the request, so the entry count is compared once the load has
    // run.
    void writeAndLoad(int bank, const bankbuild::BankBuilder& b)
    {
        const std::vector<uint8_t> bytes = b.build();
        dir_.write(std::string(DataBankTypeTable[bank].name) + ".bnk", bytes.data(), bytes.size());
        g_pJobMgr->ReqEntryDataBank(bank, 0, 0);
        g_pJobMgr->Flush();
        ASSERT_EQ(CDataManager::GetDataNum(bank), b.count());
    }

    // A game manager the continue prompt reads; in a task system that never runs.
    CGameMgr* gameMgr()
    {
        // The result of `new` is not stored because the constructor itself sets pGameMgr, which
        // the return below relies on.
        if (pGameMgr == nullptr)
            new CGameMgr(new MlTask(&idleTasks_));
        return pGameMgr;
    }

    // Runs Draw once; per layer, the picture of each sprite batch it
    // recorded, in order.
    LayerPictures draw()
    {
        std::array<int, ENV_LAYER_NUM> before{};
        for (int n = 0; n < ENV_LAYER_NUM; n++) {
            HyEnv* env = g_EnvMgr->GetEnv(n);
            before[size_t(n)] = env ? env->GetEntryCount() : 0;
        }
        ui_->Draw();
        LayerPictures out;
        for (int n = 0; n < ENV_LAYER_NUM; n++) {
            HyEnv* env = g_EnvMgr->GetEnv(n);
            if (env == nullptr)
                continue;
            // Starts at the count noted before Draw, so entries from earlier draws are left out.
            for (int i = before[size_t(n)]; i < env->GetEntryCount(); i++) {
                HySpkEnvEntry* e = env->GetEntry(i);
                // Only entries drawn by this function carry a HyPrimitiveEntryWork; the cast below
                // would misread the data of others.
                if (e->drawFunc != &_hyDrawPrimitive || e->data == nullptr)
                    continue;
                const auto* work = static_cast<const HyPrimitiveEntryWork*>(e->data);
                if (work->first == nullptr || work->first->vertices == nullptr)
                    continue;
                // The first vertex's u is the crop's left edge: PIC_DARK is 105, its edge is 105 /
                // 200 = 0.525, and pictureOf rounds 0.525 * 200 back to 105.
                out[size_t(n)].push_back(pictureOf(static_cast<const NNS_PRIM3D_PCT*>(work->first->vertices)->u));
            }
        }
        return out;
    }

    MlTaskSystem uiTasks_;
    MlTaskSystem idleTasks_;
    MlTask* uiRoot_ = nullptr;
    CGameUI* ui_ = nullptr;

private:
    testenv::TempDir dir_;
    bool banksStarted_ = false;
};

}  // namespace uitest
