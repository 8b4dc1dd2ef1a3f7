// Banks 138 and 323 of the pie-dodging game as its tests write them.
// Bank 138: the enemy's puff packages (effects 8 and 9 with resources 27
// and 28, one trunk that ends after kPuffLife frames), the other entries
// below 38 placeholders (the effect plays go to the recording double), motions at the entries the game reads with known lengths, then
// 3-D objects 0 to 25 as flat depth-tested quads of distinct colours: the players
// (objects 25 and 24, their quads 10 units up and facing away from their
// root) with node 1 two units to their right, the enemy
// (object 1) with its hand, node 46, at (3, 15, 2) and node 9 one unit in
// front, the pie (object 4), the stage (13, a wall 150 units behind its
// place), the second stage (14) and the shadow (23). Bank 323: the two sprites' crops (2, 3) and scenes (0, 1),
// the texture lists (4, 5) on request.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/common/bank_builder.h"
#include "tests/game/acr_play_fixture.h"
#include "tests/game/effect_bank_fixture.h"
#include "tests/game/bank_fixture.h"
#include "tests/game/game_ui_bank.h"
#include "tests/game/motion_bank_writer.h"
#include "tests/graphics/nn_model_file.h"

namespace pg25bank {

constexpr int kFirstObject = 90;
constexpr int kObjects = 26;
constexpr NNS_VEC3 kHand = {3.0f, 15.0f, 2.0f};
constexpr float kPuffLife = 20.0f;
constexpr float kPlayerLift = 10.0f;

// Last frame of each motion entry the game reads; 0 for other entries.
inline float motionEnd(int entry)
{
    switch (entry) {
    case 71:  // player 1 stands
    case 74:  // player 2 stands
    case 68:  // enemy stands
        return 60.0f;
    case 72:  // dodges
    case 75:
        return 90.0f;
    case 70:  // hits
    case 73:
        return 50.0f;
    case 67:  // throw
        return 100.0f;
    case 65:  // long throw
        return 160.0f;
    case 81:  // jump
        return 30.0f;
    case 82:  // throw from the air
        return 40.0f;
    case 83:  // landing
        return 60.0f;
    case 84:  // side enemies' throw
        return 100.0f;
    default:
        return 0.0f;
    }
}

// Players, enemy, pie, stage and shadow each in a colour of its own.
inline NNS_RGBA colourOf(int object)
{
    switch (object) {
    case 25:
        return {1, 0, 0, 1};  // player 1 red
    case 24:
        return {0, 1, 0, 1};  // player 2 green
    case 1:
        return {0, 0, 1, 1};  // enemy blue
    case 4:
        return {1, 1, 0, 1};  // pie yellow
    case 13:
        return {1, 1, 1, 1};  // stage white
    case 14:
        return {1, 0, 1, 1};  // second stage magenta
    default:
        return {0, 0, 0, 1};
    }
}

inline float halfOf(int object)
{
    switch (object) {
    case 25:
    case 24:
    case 1:
        return 2.0f;
    case 13:
        return 200.0f;
    case 4:
        return 1.0f;
    default:
        return 0.001f;
    }
}

inline std::vector<uint8_t> model(int object)
{
    const NNS_VEC3 one = {1, 1, 1};
    // The players stand 10 units up, where the home camera sees them: their
    // motions pose the root. The stage has no motion and is drawn in its
    // initial pose, so its wall 150 units behind its place is in its
    // vertices.
    NNS_VEC3 root = {0, 0, 0};
    if (object == 24 || object == 25)
        root = {0, kPlayerLift, 0};
    const float quadZ = object == 13 ? -150.0f : 0.0f;
    // The players' quads face away from their root, so that the game's half
    // turn shows them to the camera.
    const NNS_ANGLE3 turn = object == 24 || object == 25 ? NNS_ANGLE3{0, 0x8000, 0} : NNS_ANGLE3{0, 0, 0};
    std::vector<hytest::NodeSpec> nodes = {{-1, root, turn, one}};
    if (object == 1) {
        for (int n = 1; n <= 46; n++)
            nodes.push_back({0, n == 46 ? kHand : n == 9 ? NNS_VEC3{0, 0, 1} : NNS_VEC3{0, 0, 0}, {0, 0, 0}, one});
    } else if (object == 24 || object == 25) {
        nodes.push_back({0, {2, 0, 0}, {0, 0, 0}, one});
    }
    hytest::ModelFile f;
    const uint32_t chunk = f.beginChunk("NLOB");
    // Depth-tested like the game's opaque materials: the opaque pass draws
    // near to far, and the stage's entry sorts with the players (its wall is
    // offset inside the model), so without the test it would paint over
    // whoever it follows.
    f.setRecord(chunk,
                hytest::addObject(f, nodes, 1, true, halfOf(object), colourOf(object), -1, false, -1, true, quadZ));
    return banktest::izChunk("HMDL", f.build());
}

// The rest pose held over [0, end] by a channel of `node` (the players'
// motions keep off their root, which lifts and turns the quad).
inline std::vector<uint8_t> stillMotion(float end, int node = 0)
{
    return motiontest::motionChunk({{NNE_SMOTTYPE_TRANSLATION_Y, node, {{0.0f, 0.0f}, {end, 0.0f}}}}, 0.0f, end);
}

inline std::vector<uint8_t> bank138()
{
    bankbuild::BankBuilder b;
    for (int e : {8, 9})
        b.raw(e, acrtest::Bytes(ackw::WriteABDA(effbank::trunksEffect(1, kPuffLife))));
    for (int e : {27, 28})
        b.raw(e, acrtest::Bytes(ackw::WriteABRS(acrtest::Resources())));
    for (int e = 60; e < kFirstObject; e++)
        if (motionEnd(e) > 0.0f)
            b.raw(e, stillMotion(motionEnd(e), e >= 70 && e <= 75 ? 1 : 0));
    for (int o = 0; o < kObjects; o++)
        b.raw(kFirstObject + o, model(o));
    return b.build();
}

// Textures load only with a GL context: the display tests ask for them.
inline std::vector<uint8_t> bank323(bool textures = false)
{
    bankbuild::BankBuilder b;
    const bankbuild::Cell cell = {0.0f, 0.0f, 16, 16};
    b.scene(0, bankbuild::cellScene({cell}, {20}, 1));
    b.scene(1, bankbuild::cellScene({cell}, {20}, 1));
    b.crops(2, {uitest::pictureCrops()});
    b.crops(3, {uitest::pictureCrops()});
    if (textures) {
        const std::vector<uint32_t> white(16, 0xffffffffu);
        b.texture(4, 4, 4, white);
        b.texture(5, 4, 4, white);
    }
    return b.build();
}

}  // namespace pg25bank
