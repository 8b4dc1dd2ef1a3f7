// Banks 127 and 318 of the car race as the tests write them. Bank 127: the
// 27 objects as quads lying on the floor, in known colours and sizes (the
// car models large, their second models small and lifted above them, the
// rest small and dark), with the objects' entries around entries 22 to 24
// (left without camera motions) and a still motion at every motion item 54
// to 76. A quad lies on the floor by its node's turn, which the model takes
// once it is posed by a motion. Bank 318: the warning sign's scene (0), crops (1) and texture (2).
#pragma once

#include <cstdint>
#include <vector>

#include "game/pedalgames/carrace04/pedal_game04.h"
#include "tests/common/bank_builder.h"
#include "tests/game/bank_fixture.h"
#include "tests/game/game_ui_bank.h"
#include "tests/game/motion_bank_writer.h"

namespace pg16bank {

struct Look {
    NNS_RGBA colour;
    float half;  // in model units, before the object's scale
    float lift;  // model units above the floor
};

constexpr NNS_RGBA kDark = {0.05f, 0.05f, 0.05f, 1};
constexpr NNS_RGBA kRed = {1, 0, 0, 1};
constexpr NNS_RGBA kGreen = {0, 1, 0, 1};
constexpr NNS_RGBA kBlue = {0, 0, 1, 1};
constexpr NNS_RGBA kYellow = {1, 1, 0, 1};
constexpr NNS_RGBA kMagenta = {1, 0, 1, 1};
constexpr NNS_RGBA kWhite = {1, 1, 1, 1};
constexpr NNS_RGBA kCyan = {0, 1, 1, 1};

inline Look lookOf(int object)
{
    switch (object) {
    case 15:
        return {kRed, 20.0f, 0.0f};  // player car 0: half 1.2 at scale 0.06
    case 10:
        return {kBlue, 20.0f, 0.0f};  // player car 1: half 1.0 at 0.05
    case 16:
    case 11:
        return {kGreen, 5.0f, 10.0f};  // second models: small, above the car
    case 1:
        return {kYellow, 40.0f, 0.0f};  // the computer car
    case 17:
        return {kMagenta, 20.0f, 0.0f};  // enemy cars
    case 8:
        return {kWhite, 1.0f, 0.0f};  // road of the success scene
    case 6:
        return {kCyan, 1.0f, 0.0f};  // road of leg 3 and the failure scene
    case 7:
        return {kDark, 0.1f, -1.0f};  // backdrop, under the scene at scale 10
    default:
        return {kDark, 1.0f, 0.0f};
    }
}

// A quad lying on the floor (turned a quarter about x), lifted along y.
inline std::vector<uint8_t> floorQuad(const Look& l)
{
    const NNS_VEC3 one = {1, 1, 1};
    hytest::ModelFile f;
    const uint32_t chunk = f.beginChunk("NLOB");
    f.setRecord(chunk, hytest::addObject(f, {{-1, {0, l.lift, 0}, {0x4000, 0, 0}, one}}, 1, true, l.half, l.colour));
    return banktest::izChunk("HMDL", f.build());
}

// Object n's entry: entries 22 to 24 are the camera motions' items.
inline int entryOf(int object)
{
    return object < 22 ? object : object + 3;
}

inline std::vector<uint8_t> bank127(int objects = 27)
{
    bankbuild::BankBuilder b;
    for (int o = 0; o < objects; o++)
        b.raw(entryOf(o), floorQuad(lookOf(o)));
    const std::vector<uint8_t> still =
        motiontest::motionChunk({{NNE_SMOTTYPE_TRANSLATION_X, 0, {{0.0f, 0.0f}, {30.0f, 0.0f}}}}, 0.0f, 30.0f);
    for (int item = 54; item <= 76; item++)
        b.raw(item, still);
    return b.build();
}

// The warning sign: one 16 x 16 cell of a white picture (the texture only
// where a display takes it).
inline std::vector<uint8_t> bank318(bool texture = true)
{
    bankbuild::BankBuilder b;
    b.scene(0, uitest::spriteScene(1, {30}));
    b.crops(1, {uitest::pictureCrops()});
    if (texture)
        b.texture(2, 4, 4, std::vector<uint32_t>(16, 0xffffffffu));
    return b.build();
}

}  // namespace pg16bank
