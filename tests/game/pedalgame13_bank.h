// Banks 125 and 58 of the rose game as the tests write them: flat quads of
// half side 2 in known colours at object numbers 0 to `objects` - 1 of bank
// 125 (the main figure 1 yellow, the stages 4 to 6 green, the roses 7 to 11
// blue, the character 47 cyan, shadow B 48 red, the rest grey) and shadow A,
// object 0 of bank 58, magenta. No motions: the game runs without them.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/common/bank_builder.h"
#include "tests/game/bank_fixture.h"
#include "tests/game/motion_bank_writer.h"

namespace pg13bank {

constexpr float kHalf = 2.0f;
constexpr int kAllObjects = 49;

inline NNS_RGBA colourOf(int object)
{
    if (object == 1)
        return {1, 1, 0, 1};
    if (object >= 4 && object <= 6)
        return {0, 1, 0, 1};
    if (object >= 7 && object <= 11)
        return {0, 0, 1, 1};
    if (object == 47)
        return {0, 1, 1, 1};
    if (object == 48)
        return {1, 0, 0, 1};
    return {0.5f, 0.5f, 0.5f, 1};
}

inline std::vector<uint8_t> bank125(int objects = kAllObjects)
{
    bankbuild::BankBuilder b;
    for (int o = 0; o < objects; o++)
        b.raw(o, motiontest::flatQuadChunk(kHalf, colourOf(o)));
    return b.build();
}

inline std::vector<uint8_t> bank58()
{
    bankbuild::BankBuilder b;
    b.raw(0, motiontest::flatQuadChunk(kHalf, {1, 0, 1, 1}));
    return b.build();
}

}  // namespace pg13bank
