// Bank 112 with the success gauge, target-value counter and combo entries
// added to the interface task's test entries: bar scenes ending at frame 200
// (frame 100 is the middle), digit scenes whose bank b animates cell b alone
// with picture f + 1 at frame f, a stand-in for the current mini game and a
// frame-rate manager whose scale the tests set.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/app/frame_rate_mgr.h"
#include "game/app/pause_mgr.h"
#include "game/hud/ui_gauge.h"
#include "tests/game/game_ui_fixture.h"
#include "tests/game/ui_gauge_bank.h"

namespace gaugetest {

// The current mini game as the gauge reads it.
inline GameUIMiniGameView& miniGame()
{
    static GameUIMiniGameView view;
    return view;
}

inline int readMiniGame(GameUIMiniGameView* out)
{
    *out = miniGame();
    return 1;
}

// The streams the elements start: the interface fixtures' shared recorder.
using uitest::recordStream;
using uitest::streams;

class GaugeTest : public uitest::GameUITest {
protected:
    void SetUp() override
    {
        GameUITest::SetUp();
        if (HasFatalFailure())
            return;
        // Bank 112 again, with the entries of these elements added.
        freeBank(GAMEUI_BANK);
        bankbuild::BankBuilder ui;
        uitest::addInterfaceEntries(ui);
        addGaugeEntries(ui);
        const std::vector<uint8_t> bytes = ui.build();
        dir_.write(std::string(DataBankTypeTable[GAMEUI_BANK].name) + ".bnk", bytes.data(), bytes.size());
        load(GAMEUI_BANK);
        ASSERT_EQ(CDataManager::GetDataNum(GAMEUI_BANK), ui.count());
        miniGame() = GameUIMiniGameView{2, {0.0f, 0.0f}, {0, 0}};
        GameUI_SetMiniGameSource(&readMiniGame);
        streams().clear();
        GameUI_SetStreamPlayer(&recordStream);
        rate_.frameScale = 1.0f;
        savedRate_ = pFrameRateMgr;
        pFrameRateMgr = &rate_;
        g_CPauseMgr.paused = 0;
    }
    void TearDown() override
    {
        g_CPauseMgr.paused = 0;
        pFrameRateMgr = savedRate_;
        GameUI_SetStreamPlayer(nullptr);
        GameUI_SetMiniGameSource(nullptr);
        GameUITest::TearDown();
    }

    // The gauge built and reset for a start of play in the player mode.
    void startGauge(int8_t mode)
    {
        miniGame().playerMode = mode;
        ui_->CreateSuccessGauge(mode);
        ui_->InitSuccessGauge(mode);
    }

    CFrameRateMgr rate_;
    CFrameRateMgr* savedRate_ = nullptr;
};

}  // namespace gaugetest
