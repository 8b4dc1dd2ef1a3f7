// Banks of the attract screens written with the bank builder: bank 111
// (the logo, rating advisory, warning and board-ID digit scenes), bank 308
// (the title's three scenes) and bank 206 (the title's sounds). Each scene
// is a one-cell sprite of game_ui_fixture.h showing a picture of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "game/screens/sprite_screen.h"
#include "game/screens/title.h"
#include "tests/common/bank_builder.h"
#include "tests/game/game_ui_fixture.h"

namespace screenbanks {

// Pictures: 1 the logo, 2 the rating advisory in language 0, 3 in the
// others, 4 the warning, 7 the board-ID digits; 10 + e title scene e.
inline bankbuild::BankBuilder logoBank(int32_t logoEnd, int32_t ratingEnd)
{
    const std::vector<cstest::CropList> crops = {uitest::pictureCrops()};
    bankbuild::BankBuilder b;
    for (int entry : {15, 16, 17, 18, 19})
        b.crops(entry, crops);
    b.scene(LOGO_ENTRY_SCENE, uitest::spriteScene(1, {logoEnd}));
    b.scene(9, uitest::spriteScene(2, {ratingEnd}));
    b.scene(2, uitest::spriteScene(3, {ratingEnd}));
    b.scene(WARN_ENTRY_SCENE, uitest::spriteScene(4, {50, 50}));
    // The digits: 74 banks, each ending at frame 10.
    b.scene(ID_ENTRY_SCENE, uitest::spriteScene(7, std::vector<int32_t>(74, 10)));
    b.scene(26, bankbuild::placeholderScene());
    return b;
}

inline bankbuild::BankBuilder titleBank()
{
    bankbuild::BankBuilder b;
    b.crops(TITLE_ENTRY_CROPS, {uitest::pictureCrops()});
    for (int e = 0; e < 3; e++)
        b.scene(e, uitest::spriteScene(10 + e, {700}));
    b.scene(TITLE_ENTRY_TEXTURE, bankbuild::placeholderScene());
    return b;
}

inline bankbuild::BankBuilder titleSoundBank()
{
    bankbuild::BankBuilder b;
    b.scene(0, bankbuild::placeholderScene());
    return b;
}

}  // namespace screenbanks
