// Bank 112 entries of the success gauge, target-value counters and combo
// counters: bar scenes ending at frame 200 (frame 100 is the middle), digit
// scenes whose bank b animates cell b alone with picture f + 1 at frame f.
// Free of the test framework, so that benchmarks write the same bank.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/common/bank_builder.h"
#include "tests/game/game_ui_bank.h"

namespace gaugetest {

using uitest::spriteScene;

constexpr int32_t kBarEnd = 200;
constexpr int32_t kPopEnd = 150;
constexpr int32_t kRetryMarkEnd = 200;
constexpr int32_t kRetryPanelEnd = 100;
constexpr int32_t kLoopEnd = 30;
constexpr int32_t kComboLabelEnd = 30;
constexpr int32_t kComboOneEnd = 12;  // the right side's third slot ends first

// Target-value banks of a two-digit game (game 0) and a three-digit one.
constexpr int32_t kIntroEnd = 20;
constexpr int32_t kEntryEnd = 10;
constexpr int32_t kIconLoopEnd = 15;
constexpr int32_t kIconHitEnd = 12;
constexpr int32_t kCountHitEnd = 8;
constexpr int32_t kIntroCountEnd = 25;

enum : int {
    PIC_PLATE_PLAYING = 1,
    PIC_PLATE_ABSENT,
    PIC_HINT_INSERT,
    PIC_HINT_ENOUGH,
};

// A scene of `cells` cells where bank b animates cell b alone, showing
// picture f + 1 at frame f; ends[b] is bank b's end frame.
inline cstest::Scene digitBanks(int cells, const std::vector<int32_t>& ends)
{
    cstest::Scene s = uitest::digitScene(cells, 0, 1, kLoopEnd);
    for (size_t b = 0; b < ends.size() && b < s.banks.size(); b++)
        s.banks[b].end = ends[b];
    return s;
}

// The end frames of the counter banks by the tables' numbering.
inline std::vector<int32_t> targetEnds(bool three)
{
    std::vector<int32_t> ends(15, 31);
    ends[0] = kEntryEnd;                      // in_game_in
    ends[three ? 8 : 6] = kCountHitEnd;       // in_game_count_L_hit
    ends[three ? 9 : 7] = kIconLoopEnd;       // in_game_icon_loop
    ends[three ? 10 : 8] = kIconHitEnd;       // in_game_icon_hit
    ends[three ? 11 : 9] = kIntroEnd;         // intoroduction
    ends[three ? 12 : 10] = kIntroCountEnd;   // intoroduction_count_1
    return ends;
}

inline void addGaugeEntries(bankbuild::BankBuilder& b)
{
    const std::vector<cstest::CropList> crops = {uitest::pictureCrops()};
    for (int entry : {206, 221, 208, 203, 210, 207, 198})
        b.crops(entry, crops);
    int picture = 10;
    auto scene = [&](int entry, int32_t end) { b.scene(entry, spriteScene(picture++, {end})); };
    // Plates and hints show the pictures the coin tests look for.
    for (int entry : {56, 36})
        b.scene(entry, spriteScene(PIC_PLATE_PLAYING, {kLoopEnd}));
    for (int entry : {54, 34})
        b.scene(entry, spriteScene(PIC_PLATE_ABSENT, {kLoopEnd}));
    for (int entry : {55, 35})
        b.scene(entry, spriteScene(PIC_HINT_INSERT, {kLoopEnd}));
    for (int entry : {58, 38})
        b.scene(entry, spriteScene(PIC_HINT_ENOUGH, {kLoopEnd}));
    for (int entry : {57, 37, 152, 139, 145, 32, 151, 138, 147, 148, 149, 150, 134, 135, 136, 137})
        scene(entry, kBarEnd);
    for (int entry : {46, 181, 141, 59, 60, 90, 89, 154, 140, 146, 33})
        scene(entry, kLoopEnd);
    for (int entry : {68, 67})
        scene(entry, kPopEnd);
    for (int entry : {162, 163})
        scene(entry, kRetryMarkEnd);
    scene(164, kRetryPanelEnd);
    // Combo: label and three slots per side, ten banks (one per digit).
    const std::vector<int32_t> digitEnds(10, kComboLabelEnd);
    for (int entry : {79, 83})
        b.scene(entry, spriteScene(picture++, {kComboLabelEnd}));
    for (int entry : {82, 80, 81, 86, 84})
        b.scene(entry, spriteScene(picture++, digitEnds));
    b.scene(85, spriteScene(picture++, std::vector<int32_t>(10, kComboOneEnd)));
    // Target values: game 0 (two digits, entries 112 and 91), game 1 (three
    // digits, 113 and 92), game 27 (three-digit tables, 122 and 101).
    for (int entry : {112, 91})
        b.scene(entry, digitBanks(15, targetEnds(false)));
    for (int entry : {113, 92, 122, 101})
        b.scene(entry, digitBanks(15, targetEnds(true)));
}

}  // namespace gaugetest
