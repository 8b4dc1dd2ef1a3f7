// Bank 112 entries of the life icons, the time display, the time bonus and
// the count-down: one-cell scenes whose banks have known end frames, each
// showing a picture of its own. Free of the test framework, so that
// benchmarks write the same bank.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/common/bank_builder.h"
#include "tests/game/game_ui_bank.h"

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

inline void addLifeTimeEntries(bankbuild::BankBuilder& b)
{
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

}  // namespace startest
