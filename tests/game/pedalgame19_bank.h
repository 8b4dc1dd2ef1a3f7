// Bank 130 of the stage-3 boss game as the tests write them: quads facing
// +z at objects 0 to `objects` - 1 (the start scenery's 9 red left of x 0
// and 10 green right of it, runner 6 blue and 5 cyan, the rest grey), the
// empress (object 4) with the node tree of the motion bank, and node
// motions of known lengths at the data items the game reads.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/common/bank_builder.h"
#include "tests/game/bank_fixture.h"
#include "tests/game/motion_bank_writer.h"
#include "tests/graphics/nn_model_file.h"

namespace pg19bank {

constexpr int kAllObjects = 17;
// Motion lengths (start 0): runners, obstacles, the empress.
constexpr float kRunEnd = 30.0f;
constexpr float kJumpEnd = 60.0f;
constexpr float kCrashEnd = 30.0f;
constexpr float kObjectEnd = 30.0f;
constexpr float kIdleEnd = 60.0f;
constexpr float kAttackEnd[4] = {0.0f, 230.0f, 200.0f, 520.0f};
constexpr float kSceneryX = 30.0f;
constexpr float kSceneryHalf = 15.0f;

// A quad facing +z centred at (x, 0, 0): the writer's quad about the origin
// with its four vertex positions moved along x (the draw places the root
// node itself, so a node offset would not show).
inline std::vector<uint8_t> quad(float half, NNS_RGBA colour, float x = 0.0f)
{
    const NNS_VEC3 one = {1, 1, 1};
    hytest::ModelFile f;
    const uint32_t chunk = f.beginChunk("NLOB");
    f.setRecord(chunk, hytest::addObject(f, {{-1, {0, 0, 0}, {0, 0, 0}, one}}, 1, true, half, colour));
    std::vector<uint8_t> bytes = banktest::izChunk("HMDL", f.build());
    if (x == 0.0f)
        return bytes;
    const float h = half;
    const float at[12] = {-h, -h, 0, h, -h, 0, h, h, 0, -h, h, 0};
    for (size_t i = 0; i + sizeof(at) <= bytes.size(); i += 4) {
        if (std::memcmp(bytes.data() + i, at, sizeof(at)) != 0)
            continue;
        float moved[12];
        std::memcpy(moved, at, sizeof(at));
        for (int v = 0; v < 4; v++)
            moved[3 * v] += x;
        std::memcpy(bytes.data() + i, moved, sizeof(moved));
        break;
    }
    return bytes;
}

inline std::vector<uint8_t> motion(float end)
{
    return motiontest::motionChunk({{NNE_SMOTTYPE_TRANSLATION_Y, 0, {{0.0f, 0.0f}, {end, 0.0f}}}}, 0.0f, end);
}

inline std::vector<uint8_t> bank130(int objects = kAllObjects, bool motions = true)
{
    bankbuild::BankBuilder b;
    for (int o = 0; o < objects; o++) {
        if (o == 9)
            b.raw(o, quad(kSceneryHalf, {1, 0, 0, 1}, -kSceneryX));
        else if (o == 10)
            b.raw(o, quad(kSceneryHalf, {0, 1, 0, 1}, kSceneryX));
        else if (o == 6)
            b.raw(o, quad(3.0f, {0, 0, 1, 1}));
        else if (o == 5)
            b.raw(o, quad(3.0f, {0, 1, 1, 1}));
        else if (o == 4)
            b.raw(o, motiontest::modelChunk(1.0f));
        else
            b.raw(o, quad(1.0f, {0.5f, 0.5f, 0.5f, 1}));
    }
    if (!motions)
        return b.build();
    // Objects: the second standing obstacle, the catcher, the moving one.
    for (int item : {41, 42, 47})
        b.raw(item, motion(kObjectEnd));
    // The empress: attacks 1 to 3, idle.
    for (int a = 1; a <= 3; a++)
        b.raw(42 + a, motion(kAttackEnd[a]));
    b.raw(46, motion(kIdleEnd));
    // Runners, player 2 then player 1: crash, jump, run, caught.
    for (int base : {48, 52}) {
        b.raw(base, motion(kCrashEnd));
        b.raw(base + 1, motion(kJumpEnd));
        b.raw(base + 2, motion(kRunEnd));
        b.raw(base + 3, motion(kRunEnd));
    }
    return b.build();
}

}  // namespace pg19bank
