// The interface task of game_ui_fixture.h with bank 112 rebuilt to hold the
// game stars' and add-life effects (written with the ABDA writer), the life
// icons, the time display, the time bonus and the count-down, over a kit
// heap with the effect tests' servers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/hud/game_ui.h"
#include "game/hud/ui_star.h"
#include "tests/game/acr_play_fixture.h"
#include "tests/game/game_ui_fixture.h"
#include "tests/game/ui_star_bank.h"
#include "utility/vuzurara/ack_trunk.h"

namespace startest {

class StarTest : public uitest::GameUITest {
protected:
    void SetUp() override
    {
        GameUITest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(kit_.Start());
        freeBank(GAMEUI_BANK);
        bankbuild::BankBuilder ui;
        uitest::addInterfaceEntries(ui);
        addEntries(ui);
        const std::vector<uint8_t> bytes = ui.build();
        dir_.write(std::string(DataBankTypeTable[GAMEUI_BANK].name) + ".bnk", bytes.data(), bytes.size());
        load(GAMEUI_BANK);
        ASSERT_EQ(CDataManager::GetDataNum(GAMEUI_BANK), ui.count());
    }
    void TearDown() override
    {
        system_.KillAllTask();
        system_.ExecCleanUp();
        kit_.Finish();
        GameUITest::TearDown();
    }

    static void addEntries(bankbuild::BankBuilder& b)
    {
        // Effects: stars 2/18, 9/25, 1/17, the success star 7/23, add-life
        // 5/21, 6/22. The success star has a second trunk, so that its
        // package can be told from the others.
        for (int e : {1, 2, 5, 6, 9})
            b.raw(e, acrtest::Bytes(ackw::WriteABDA(acrtest::Effect(1000))));
        ackw::Effect success = acrtest::Effect(1000);
        success.trunks.push_back(success.trunks[0]);
        b.raw(7, acrtest::Bytes(ackw::WriteABDA(success)));
        for (int e : {17, 18, 21, 22, 23, 25})
            b.raw(e, acrtest::Bytes(ackw::WriteABRS(acrtest::Resources())));
        addLifeTimeEntries(b);
    }

    // The idle state of a star slot.
    static bool idle(const FLYHEARTA& r)
    {
        return r.burstTime == GAMEUI_STAR_IDLE && r.homeTime == float(GAMEUI_STAR_IDLE);
    }
    // Slots of a side that fly, in order.
    std::vector<int> flying(int side) const
    {
        std::vector<int> out;
        for (int s = 0; s < GAMEUI_STAR_NUM; s++)
            if (!idle(ui_->starRecord[side][s]))
                out.push_back(s);
        return out;
    }
    void launch(int side, int kind, unsigned lock = 0)
    {
        KfVectorNNGL p;
        p.x = p.y = p.z = 0.0f;
        p.w = 1.0f;
        ui_->UpdateGameStarA(static_cast<signed char>(side), 1, &p, 100, 0, kind, lock);
    }

    acrtest::EffectKit kit_;
};

}  // namespace startest
