// Banks 132 and 320 of the stage-2 boss game as the tests write them.
// Bank 132: entries 0 to 33 placeholders (the effects go to the recording
// double), 3-D objects 0 to 28 at entries 34 to 62, motions at 63 to 91.
// The models have the nodes the game reads: the star's body (object 18, and
// 23 from boss phase 1) with its weak point, node 42, 3 units in front of
// its root, nodes 43 to 46 10 units to its right, node 47 10 units to its
// left and every other node 6 units below; the windmill node model (object
// 10) with its eight blade corners making two 18 x 4 blades along x; the
// carrier (object 6) with devilon i at (6 i - 63, 30, 0); the windmill models
// 9, 11 and 12 are red, green and blue quads, the rest grey. Path motions move
// the path object's node 0 along x from -20 to 20; body motions hold the
// rest pose. Bank 320: crops at 20 and 23 (textures at 25 and 28 on request), the bat and
// star sprite at 9, the splash scenes at 4 and 7 with ten banks.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/common/bank_builder.h"
#include "tests/game/bank_fixture.h"
#include "tests/game/game_ui_bank.h"
#include "tests/game/motion_bank_writer.h"
#include "tests/graphics/nn_model_file.h"

namespace pg20bank {

constexpr int kFirstObject = 34;
constexpr int kObjects = 29;
constexpr float kPathEnd = 200.0f;
constexpr float kFly8End = 600.0f;
constexpr float kOutEnd = 100.0f;
constexpr float kBodyEnd = 100.0f;
constexpr float kHurtEnd = 20.0f;
constexpr float kBlendEnd = 100.0f;
constexpr float kFlyEnd = 30.0f;
constexpr float kFallEnd = 20.0f;
constexpr float kCarrierEnd = 60.0f;
constexpr int32_t kSplashEnd = 30;
constexpr int32_t kSpriteEnd = 20;

// Local node offsets of the star's body.
inline NNS_VEC3 bodyNode(int n)
{
    if (n == 0)
        return {0, 0, 0};
    if (n == 42)
        return {0, 0, 3};
    if (n >= 43 && n <= 46)
        return {10, 0, 0};
    if (n == 47)
        return {-10, 0, 0};
    return {0, -6, 0};
}

// Blade corners of the windmill node model (nodes 1 to 8 are corners 0 to 7).
inline NNS_VEC3 bladeCorner(int k)
{
    static const NNS_VEC3 c[8] = {{-2, 2, 0},  {-20, 2, 0}, {2, 2, 0},  {20, 2, 0},
                                  {-2, -2, 0}, {-20, -2, 0}, {20, -2, 0}, {2, -2, 0}};
    return c[k];
}

inline NNS_VEC3 devilonNode(int i) { return {6.0f * float(i) - 63.0f, 30.0f, 0.0f}; }

// The windmill's whole, damaged and more damaged models red, green and
// blue; every other model a dim grey.
inline NNS_RGBA colourOf(int object)
{
    switch (object) {
    case 9:
        return {1, 0, 0, 1};
    case 11:
        return {0, 1, 0, 1};
    case 12:
        return {0, 0, 1, 1};
    default:
        return {0.3f, 0.3f, 0.3f, 1};
    }
}

inline std::vector<uint8_t> model(int object)
{
    const NNS_VEC3 one = {1, 1, 1};
    std::vector<hytest::NodeSpec> nodes = {{-1, {0, 0, 0}, {0, 0, 0}, one}};
    if (object == 18 || object == 23) {
        for (int n = 1; n <= 68; n++)
            nodes.push_back({0, bodyNode(n), {0, 0, 0}, one});
    } else if (object == 10) {
        for (int k = 0; k < 8; k++)
            nodes.push_back({0, bladeCorner(k), {0, 0, 0}, one});
    } else if (object == 6) {
        for (int i = 1; i <= 20; i++)
            nodes.push_back({0, devilonNode(i), {0, 0, 0}, one});
    }
    hytest::ModelFile f;
    const uint32_t chunk = f.beginChunk("NLOB");
    f.setRecord(chunk, hytest::addObject(f, nodes, 1, true, 2.0f, colourOf(object)));
    return banktest::izChunk("HMDL", f.build());
}

// Node 0 along x from -20 to 20 over [0, end].
inline std::vector<uint8_t> pathMotion(float end)
{
    return motiontest::motionChunk({{NNE_SMOTTYPE_TRANSLATION_X, 0, {{0.0f, -20.0f}, {end, 20.0f}}}}, 0.0f, end);
}

// The rest pose held over [0, end].
inline std::vector<uint8_t> stillMotion(float end)
{
    return motiontest::motionChunk({{NNE_SMOTTYPE_TRANSLATION_Y, 0, {{0.0f, 0.0f}, {end, 0.0f}}}}, 0.0f, end);
}

inline float motionEnd(int item)
{
    switch (item) {
    case 80:
        return kFly8End;
    case 74:
        return kOutEnd;
    case 63:
    case 70:
    case 71:
    case 72:
    case 73:
    case 75:
    case 76:
        return kPathEnd;
    case 90:
        return kHurtEnd;
    case 89:
        return kBlendEnd;
    case 68:
        return kFlyEnd;
    case 66:
        return kFallEnd;
    case 65:
        return kCarrierEnd;
    default:
        return kBodyEnd;
    }
}

inline bool isPath(int item)
{
    switch (item) {
    case 63:
    case 70:
    case 71:
    case 72:
    case 73:
    case 74:
    case 75:
    case 76:
    case 80:
        return true;
    default:
        return false;
    }
}

inline std::vector<uint8_t> bank132()
{
    bankbuild::BankBuilder b;
    for (int o = 0; o < kObjects; o++)
        b.raw(kFirstObject + o, model(o));
    for (int item = 63; item <= 91; item++)
        b.raw(item, isPath(item) ? pathMotion(motionEnd(item)) : stillMotion(motionEnd(item)));
    return b.build();
}

// Textures load only with a GL context: the display tests ask for them.
inline std::vector<uint8_t> bank320(bool textures = false)
{
    bankbuild::BankBuilder b;
    const std::vector<uint32_t> white(16, 0xffffffffu);
    b.crops(20, {uitest::pictureCrops()});
    b.crops(23, {uitest::pictureCrops()});
    if (textures) {
        b.texture(25, 4, 4, white);
        b.texture(28, 4, 4, white);
    }
    const bankbuild::Cell cell = {0.0f, 0.0f, 16, 16};
    b.scene(9, bankbuild::cellScene({cell}, {kSpriteEnd}, 1));
    b.scene(4, bankbuild::cellScene({cell}, {kSplashEnd}, 10));
    b.scene(7, bankbuild::cellScene({cell}, {kSplashEnd}, 10));
    return b.build();
}

}  // namespace pg20bank
