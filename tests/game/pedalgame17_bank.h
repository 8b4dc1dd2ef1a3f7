// Banks 128 and 319 of the step game as its tests write them. Bank 128:
// node motions of known lengths at the data entries the game reads (the
// dances long enough for their landings), then the 18 objects as flat quads:
// the blinking parts 7 (red) and 8 (green) of half side 0.3, every other
// object a speck. Bank 319: the markers' scenes (entries 11 and 12) a white
// 20 x 20 cell centred on the sprite's place, the end flag's (10) and the
// wipe's (8) the same, every other scene empty; the crops at 22 and a
// white texture at 23 (written only for the display).
#pragma once

#include <cstdint>
#include <vector>

#include "tests/common/bank_builder.h"
#include "tests/game/game_ui_bank.h"
#include "tests/game/gungame_fixture.h"
#include "tests/game/motion_bank_writer.h"

namespace pg17bank {

constexpr int kObjects = 18;
constexpr int kFirstModelEntry = 62;
constexpr int kBlinkOn = 7;
constexpr int kBlinkOff = 8;

// The last frame of each motion the game reads (all start at 0); 0: no motion.
inline float motionEnd(int entry)
{
    switch (entry) {
    case 37:  // leader idle
        return 60.0f;
    case 29:  // dance of 1 step
        return 30.0f;
    case 30:  // 2 steps
        return 60.0f;
    case 31:  // 3 steps
        return 90.0f;
    case 32:  // 5 steps
        return 140.0f;
    case 33:  // 7 steps
        return 200.0f;
    case 35:  // set-up pose
        return 40.0f;
    case 34:  // failure
    case 36:  // success
        return 50.0f;
    case 60:  // player 1 standing
    case 46:  // player 2 standing
        return 20.0f;
    default:
        break;
    }
    if (entry >= 38 && entry <= 61)
        return 10.0f;  // the dancers' steps, returns and ends
    if (entry >= 21 && entry <= 28)
        return 20.0f;  // stage motions
    return 0.0f;
}

inline NNS_RGBA colourOf(int object)
{
    if (object == kBlinkOn)
        return {1, 0, 0, 1};
    if (object == kBlinkOff)
        return {0, 1, 0, 1};
    return {0.5f, 0.5f, 0.5f, 1};
}

// `objects` models after the motions; `motions` false leaves the motion
// entries out (the objects then follow at once).
inline bankbuild::BankBuilder bank128(int objects = kObjects, bool motions = true)
{
    bankbuild::BankBuilder b;
    int next = 0;
    if (motions) {
        for (int e = 0; e < kFirstModelEntry; e++)
            if (motionEnd(e) > 0.0f)
                b.raw(e, ggtest::stillMotion(0.0f, motionEnd(e)));
        next = kFirstModelEntry;
    }
    for (int o = 0; o < objects; o++) {
        const bool shown = o == kBlinkOn || o == kBlinkOff;
        b.raw(next + o, motiontest::flatQuadChunk(shown ? 0.3f : 0.001f, colourOf(o)));
    }
    return b;
}

constexpr int kSpriteHalf = 10;

inline cstest::Scene square(int banks = 3)
{
    return bankbuild::cellScene({{-float(kSpriteHalf), -float(kSpriteHalf), 2 * kSpriteHalf, 2 * kSpriteHalf, 1}},
                                {60}, banks);
}

// `texture` false leaves the texture out (it needs the display to load).
inline bankbuild::BankBuilder bank319(bool texture = true)
{
    bankbuild::BankBuilder b;
    for (int e = 0; e <= 21; e++) {
        if (e == 11 || e == 12 || e == 10 || e == 8)
            b.scene(e, square());
        else
            b.scene(e, bankbuild::cellScene({}, {60}, 3));
    }
    b.crops(22, {uitest::pictureCrops()});
    if (texture)
        b.texture(23, 4, 4, std::vector<uint32_t>(16, 0xffffffffu));
    return b;
}

}  // namespace pg17bank
