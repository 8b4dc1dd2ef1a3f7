// Bank 112 "minigameui" and bank 68 "gameover" of the interface task's
// tests, written with the bank builder: every element entry a one-cell
// scene whose animation banks have known end frames and whose cell shows a
// picture of its own (crop `picture` of picture 0, told apart by the crop's
// left edge). Free of the test framework, so that benchmarks write the same
// banks.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/common/bank_builder.h"

namespace uitest {

// Crop ids 1 to kPictureNum; crop k's left edge is k / kPictureNum.
constexpr int kPictureNum = 200;

inline cstest::CropList pictureCrops()
{
    cstest::CropList list{0, "ui", {}};
    for (int k = 1; k <= kPictureNum; k++)
        list.crops.push_back({k, float(k) / kPictureNum, 0.0f, float(k) / kPictureNum, 1.0f});
    return list;
}

// The picture a drawn cell shows, from its crop's left edge.
inline int pictureOf(float left) { return int(std::lround(left * kPictureNum)); }

// A one-cell sprite scene showing `picture`, with `banks` banks ending at ends[b].
inline cstest::Scene spriteScene(int picture, const std::vector<int32_t>& ends)
{
    return bankbuild::cellScene({{20.0f, 20.0f, 16, 16, uint16_t(picture)}}, ends, int(ends.size()));
}

// A scene of `cells` cells whose first `shared` banks animate cells 0 to
// shared - 1 (showing `picture`), while bank c of the others animates cell c
// alone, whose picture at frame f is f + 1 (so a digit d shows d + 1). The
// result panel (29 banks, 5 shared) and its banner (5 banks, 3 shared) are
// made so.
inline cstest::Scene digitScene(int cells, int shared, int picture, int32_t sharedEnd)
{
    constexpr int kFrames = 31;
    std::vector<bankbuild::Cell> list;
    for (int c = 0; c < cells; c++)
        list.push_back({float(10 * c), 40.0f, 8, 8, uint16_t(c < shared ? picture : 1)});
    cstest::Scene s = bankbuild::cellScene(list, {sharedEnd}, cells);
    cstest::Family& f = s.families[0];
    for (int c = shared; c < cells; c++) {
        f.faces[size_t(c)].patterns.clear();
        for (int k = 1; k <= kFrames; k++)
            f.faces[size_t(c)].patterns.push_back({0, uint16_t(k)});
    }
    for (int b = 0; b < cells; b++) {
        cstest::Bank& bank = s.banks[size_t(b)];
        std::vector<cstest::Motion> kept;
        for (int c = 0; c < cells; c++) {
            if (b < shared ? c >= shared : c != b)
                continue;
            cstest::Motion m = bank.motions[size_t(c)];
            if (b >= shared) {
                m.tracks[cstest::T_PATTERN].keys.clear();
                for (int frame = 0; frame < kFrames; frame++)
                    m.tracks[cstest::T_PATTERN].keys.push_back(cstest::ikey(2, frame, frame));
            }
            kept.push_back(m);
        }
        bank.motions = kept;
        if (b >= shared)
            bank.end = kFrames;
    }
    return s;
}

// Pictures and end frames of the element entries.
enum : int {
    PIC_BLACK_FIRST = 101,
    PIC_BLACK_SECOND_1,
    PIC_BLACK_SECOND_2,
    PIC_BLACK_THIRD,
    PIC_DARK,
    PIC_CONTINUE_BANNER,
    PIC_CONTINUE_DIALOG,
    PIC_CONTINUE_P1,
    PIC_CONTINUE_P2,
    PIC_CONTINUE_SHARED,
    PIC_GAMEOVER_FIRST,
    PIC_GAMEOVER_MAIN,
    PIC_RESULT_PANEL,
    PIC_RESULT_BANNER,
    PIC_RESULT_TOP,
};

constexpr int32_t kBlackFirstLoopEnd = 30;    // bank 0
constexpr int32_t kBlackFirstEnd = 200;       // bank 1, past the cue at 135
constexpr int32_t kDarkEnd = 20;
constexpr int32_t kCountDownEnd = 300;        // banks 0 and 1
constexpr int32_t kCountDownLoopEnd = 40;     // bank 2
constexpr int32_t kBannerEnd = 2400;
constexpr int32_t kGameOverMainEnd = 90;
constexpr int32_t kGameOverFirstEnd = 50;
constexpr int32_t kPanelEnd = 60;

// Bank 112 with the entries of the black, dark, continue and result-panel
// elements; later elements add theirs to the same builder.
inline void addInterfaceEntries(bankbuild::BankBuilder& b)
{
    const std::vector<cstest::CropList> crops = {pictureCrops()};
    for (int entry : {214, 216, 200, 218, 209})
        b.crops(entry, crops);
    b.scene(193, spriteScene(PIC_BLACK_FIRST, {kBlackFirstLoopEnd, kBlackFirstEnd}));
    b.scene(63, spriteScene(PIC_BLACK_SECOND_1, {60}));
    b.scene(64, spriteScene(PIC_BLACK_SECOND_2, {60}));
    b.scene(196, spriteScene(PIC_BLACK_THIRD, {60}));
    b.scene(87, spriteScene(PIC_DARK, {kDarkEnd}));
    b.scene(71, spriteScene(PIC_CONTINUE_BANNER, {kBannerEnd}));
    b.scene(142, spriteScene(PIC_CONTINUE_DIALOG, {30}));
    b.scene(183, spriteScene(PIC_CONTINUE_P1, {kCountDownEnd, kCountDownEnd, kCountDownLoopEnd}));
    b.scene(184, spriteScene(PIC_CONTINUE_P2, {kCountDownEnd, kCountDownEnd, kCountDownLoopEnd}));
    b.scene(182, spriteScene(PIC_CONTINUE_SHARED, {kCountDownEnd, kCountDownEnd, kCountDownLoopEnd}));
    b.scene(48, digitScene(29, 5, PIC_RESULT_PANEL, kPanelEnd));
    b.scene(49, digitScene(5, 3, PIC_RESULT_BANNER, kPanelEnd));
    b.scene(51, spriteScene(PIC_RESULT_TOP, {60, 60, 60}));
    // The texture entries stay placeholders: their crops get no texture.
    b.scene(243, bankbuild::placeholderScene());
}

inline void addGameOverEntries(bankbuild::BankBuilder& b)
{
    b.crops(2, {pictureCrops()});
    b.scene(0, spriteScene(PIC_GAMEOVER_MAIN, {kGameOverMainEnd}));
    b.scene(1, spriteScene(PIC_GAMEOVER_FIRST, {kGameOverFirstEnd}));
    b.scene(3, bankbuild::placeholderScene());
}

}  // namespace uitest
