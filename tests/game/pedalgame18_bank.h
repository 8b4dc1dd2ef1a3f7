// Bank 129 of the flying course game as the tests write it: flat quads of
// half side 1 in known colours at 3-D objects 0 to 43 (the small item 0
// green, the big item 1 blue, the bodies 39 and 40 red, the second models 42
// and 43 yellow, the rest grey) and node motions at data items 85 to 129:
// every body motion (101 to 115) runs over frames 2 to 22, every second-model
// motion over frames 2 to 32. The entries between are placeholders.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/common/bank_builder.h"
#include "tests/game/bank_fixture.h"
#include "tests/game/motion_bank_writer.h"
#include "tests/graphics/nn_model_file.h"

namespace pg18bank {

constexpr float kHalf = 1.0f;
constexpr int kObjects = 44;
constexpr float kMotionStart = 2.0f;
constexpr float kBodyEnd = 22.0f;
constexpr float kSubEnd = 32.0f;

inline NNS_RGBA colourOf(int object)
{
    if (object == 0)
        return {0, 1, 0, 1};
    if (object == 1)
        return {0, 0, 1, 1};
    if (object == 39 || object == 40)
        return {1, 0, 0, 1};
    if (object == 42 || object == 43)
        return {1, 1, 0, 1};
    return {0.5f, 0.5f, 0.5f, 1};
}

// A quad turned a quarter back about y, so that the game's quarter turn of
// the figures shows it to the camera.
inline std::vector<uint8_t> figureQuad(NNS_RGBA colour)
{
    const NNS_VEC3 one = {1, 1, 1};
    hytest::ModelFile f;
    const uint32_t chunk = f.beginChunk("NLOB");
    f.setRecord(chunk, hytest::addObject(f, {{-1, {0, 0, 0}, {0, -0x4000, 0}, one}}, 1, true, kHalf, colour));
    return banktest::izChunk("HMDL", f.build());
}

inline bool isBodyMotion(int item)
{
    return item >= 101 && item <= 115;
}

// A motion of node 0 that holds it at the origin, turned as the figures'
// quads are, over [start, end].
inline std::vector<uint8_t> stillMotion(float end)
{
    return motiontest::motionChunk({{NNE_SMOTTYPE_TRANSLATION_X, 0, {{kMotionStart, 0.0f}, {end, 0.0f}}},
                                    {NNE_SMOTTYPE_ROTATION_Y, 0, {{kMotionStart, -16384.0f}, {end, -16384.0f}}}},
                                   kMotionStart, end);
}

// `objects` 3-D objects (0 to 44) and, when `motions`, the motions.
inline std::vector<uint8_t> bank129(int objects = kObjects, bool motions = true)
{
    bankbuild::BankBuilder b;
    for (int o = 0; o < objects; o++) {
        if (o >= 39 && o <= 43)
            b.raw(o, figureQuad(colourOf(o)));
        else
            b.raw(o, motiontest::flatQuadChunk(kHalf, colourOf(o)));
    }
    if (motions)
        for (int item = 85; item <= 129; item++)
            b.raw(item, stillMotion(isBodyMotion(item) ? kBodyEnd : kSubEnd));
    return b.build();
}

}  // namespace pg18bank
