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
#include "utility/vuzurara/ack_trunk.h"

namespace startest {

enum : int {
    PIC_LIFE_L = 170,
    PIC_LIFE_R,
    PIC_TIME_SECONDS,
    PIC_TIME_HUNDREDTHS,
    PIC_TIME_CLOCK,
    PIC_TIME_WARNING,
    PIC_TIME_WARNING_2,
    PIC_BONUS_NUMBER,
    PIC_BONUS_LABEL,
    PIC_COUNT_DOWN,
};

constexpr int32_t kLifeEnd = 12;       // every life bank
constexpr int32_t kDigitEnd = 100;     // seconds and hundredths frames
constexpr int32_t kWarningEnd = 1000;
constexpr int32_t kBonusEnd = 45;      // the bonus animation (bank 0)
constexpr int32_t kCountDownEnd = 80;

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
        // Effects: stars 2/18, 9/25, 1/17, the success star 7/23, add-life 5/21, 6/22.
        for (int e : {1, 2, 5, 6, 7, 9})
            b.raw(e, acrtest::Bytes(ackw::WriteABDA(acrtest::Effect(1000))));
        for (int e : {17, 18, 21, 22, 23, 25})
            b.raw(e, acrtest::Bytes(ackw::WriteABRS(acrtest::Resources())));
        const std::vector<cstest::CropList> crops = {uitest::pictureCrops()};
        for (int e : {217, 201, 202, 212, 215})
            b.crops(e, crops);
        const std::vector<int32_t> lifeBanks(28, kLifeEnd);
        b.scene(144, uitest::spriteScene(PIC_LIFE_L, lifeBanks));
        b.scene(165, uitest::spriteScene(PIC_LIFE_R, lifeBanks));
        for (int e : {190, 191})
            b.scene(e, uitest::spriteScene(PIC_TIME_SECONDS, {kDigitEnd}));
        for (int e : {188, 189})
            b.scene(e, uitest::spriteScene(PIC_TIME_HUNDREDTHS, {kDigitEnd}));
        const std::vector<int32_t> clockBanks = {50, 51, 52, 53, 54, 55, 56};
        for (int e : {65, 66})
            b.scene(e, uitest::spriteScene(PIC_TIME_CLOCK, clockBanks));
        for (int e : {187, 192})
            b.scene(e, uitest::spriteScene(PIC_TIME_WARNING, {kWarningEnd}));
        for (int e : {69, 70})
            b.scene(e, uitest::spriteScene(PIC_TIME_WARNING_2, {kWarningEnd}));
        b.scene(52, uitest::digitScene(3, 1, PIC_BONUS_NUMBER, kBonusEnd));
        b.scene(53, uitest::spriteScene(PIC_BONUS_LABEL, {kBonusEnd, kBonusEnd, kBonusEnd}));
        b.scene(50, uitest::spriteScene(PIC_COUNT_DOWN, {kCountDownEnd}));
        for (int e : {226, 227, 237, 240, 242})
            b.scene(e, bankbuild::placeholderScene());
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
