// Banks 70 and 310 of the stage show written for its tests: models (the
// two zombies with 25 nodes whose node 4 the walk motions carry forward,
// flat quads for everything else), node motions of known lengths, three
// camera motions, and the cheer and spark sprites.
#pragma once

#include <vector>

#include "tests/game/cam_fixture.h"
#include "tests/game/game_ui_bank.h"
#include "tests/game/motion_bank_writer.h"

namespace g02test {

// Bank 70: entries 0 to 61 are objects 0 to 61, 62 to 64 the camera motions,
// 65 to 115 objects 62 to 112; the motions stand at their own entries.
inline int objectEntry(int object) { return object < 62 ? object : object + 3; }

// The zombies' bones: node 4 is the body's root (at the model's origin at
// rest); node n (5..24) stands boneHeight(n) above it, so that every bone is
// 10 or more away from nodes 0 to 4; nodes 1 to 3 stand far to the left and
// node 25 far to the right. Walks carry node 4 by kWalk over frames 0 to 20
// and hold it to frame 30.
const float kWalkX = 10.0f;
const float kWalkZ = 4.0f;
const float kWalkEnd = 30.0f;
const float kDanceEnd = 20.0f;
const float kPrepEnd = 10.0f;
const float kAirEnd = 16.0f;
const float kLandEnd = 8.0f;
const float kSuccessEnd = 60.0f;
const float kFailEnd = 400.0f;
const float kLightEnd = 100.0f;
const float kItemEnd = 50.0f;
const float kSetEnd = 40.0f;
const float kCamEnd = 300.0f;
const int32_t kCheerEnd = 30;
const int32_t kSparkEnd = 12;
const int kZombieNodes = 26;
const float kFarNode = 30.0f;

inline float boneHeight(int node) { return float(10 + node - 5); }
// Where node n of a zombie at rest stands relative to its position.
inline KfVectorNNGL restNode(int node)
{
    if (node >= 1 && node <= 3)
        return KfVectorPoint(-kFarNode * float(node), 0.0f, 0.0f);
    if (node >= 5 && node <= 24)
        return KfVectorPoint(0.0f, boneHeight(node), 0.0f);
    if (node == 25)
        return KfVectorPoint(kFarNode, 0.0f, 0.0f);
    return KfVectorPoint(0.0f, 0.0f, 0.0f);
}
// The zombies are small red (1) and green (2) quads drawn by node 0; the
// shadow (object 112) a blue quad.
const float kZombieHalf = 0.3f;
const float kShadowHalf = 1.5f;
// Object type of the models: opaque, drawn in the opaque pass.
const uint32_t kOpaque = 1;

inline std::vector<uint8_t> zombieChunk(NNS_RGBA colour)
{
    const NNS_VEC3 one = {1, 1, 1};
    std::vector<hytest::NodeSpec> nodes;
    for (int n = 0; n < kZombieNodes; n++) {
        const KfVectorNNGL r = restNode(n);
        const int parent = n == 0 ? -1 : (n <= 4 ? 0 : 4);
        nodes.push_back({parent, {r.x, r.y, r.z}, {0, 0, 0}, one});
    }
    hytest::ModelFile f;
    const uint32_t chunk = f.beginChunk("NLOB");
    f.setRecord(chunk, hytest::addObject(f, nodes, kOpaque, true, kZombieHalf, colour));
    return banktest::izChunk("HMDL", f.build());
}

// A flat one-node quad of half side `half` in the colour.
inline std::vector<uint8_t> quadChunk(float half, NNS_RGBA colour)
{
    const NNS_VEC3 one = {1, 1, 1};
    hytest::ModelFile f;
    const uint32_t chunk = f.beginChunk("NLOB");
    f.setRecord(chunk, hytest::addObject(f, {{-1, {0, 0, 0}, {0, 0, 0}, one}}, kOpaque, true, half, colour));
    return banktest::izChunk("HMDL", f.build());
}

// A motion holding node 1 still over [0, end].
inline std::vector<uint8_t> plainMotion(float end)
{
    return motiontest::motionChunk({{NNE_SMOTTYPE_TRANSLATION_Y, 1, {{0.0f, 0.0f}, {end, 0.0f}}}}, 0.0f, end);
}

inline std::vector<uint8_t> walkMotion()
{
    return motiontest::motionChunk(
        {{NNE_SMOTTYPE_TRANSLATION_X, 4, {{0.0f, 0.0f}, {20.0f, kWalkX}, {kWalkEnd, kWalkX}}},
         {NNE_SMOTTYPE_TRANSLATION_Z, 4, {{0.0f, 0.0f}, {20.0f, kWalkZ}, {kWalkEnd, kWalkZ}}}},
        0.0f, kWalkEnd);
}

inline std::vector<uint8_t> showBank()
{
    bankbuild::BankBuilder b;
    for (int o = 0; o <= 112; o++) {
        if (o == 110)
            b.raw(objectEntry(o), zombieChunk({1, 0, 0, 1}));
        else if (o == 24)
            b.raw(objectEntry(o), zombieChunk({0, 1, 0, 1}));
        else if (o == 112)
            b.raw(objectEntry(o), quadChunk(kShadowHalf, {0, 0, 1, 1}));
        else
            b.raw(objectEntry(o), motiontest::modelChunk(0.5f));
    }
    for (int e = 62; e <= 64; e++)
        b.raw(e, camtest::motionImage({kCamEnd, float(e), float(e) + 10.0f, 30.0f, 200.0f, 0.0f, 15.0f, 100.0f}));
    b.raw(178, plainMotion(kItemEnd));
    b.raw(179, plainMotion(kItemEnd));
    b.raw(181, plainMotion(kLightEnd));
    b.raw(182, plainMotion(kSetEnd));
    b.raw(183, plainMotion(kSetEnd));
    // Zombie 2's dances 188..195 and walks 205..208, zombie 1's 213..220 and 224..227.
    for (int base : {188, 213})
        for (int k = 0; k < 8; k++)
            b.raw(base + k, plainMotion(kDanceEnd));
    for (int base : {205, 224})
        for (int k = 0; k < 4; k++)
            b.raw(base + k, walkMotion());
    b.raw(196, plainMotion(kPrepEnd));
    b.raw(221, plainMotion(kPrepEnd));
    b.raw(200, plainMotion(kAirEnd));
    b.raw(223, plainMotion(kAirEnd));
    b.raw(199, plainMotion(kLandEnd));
    b.raw(222, plainMotion(kLandEnd));
    b.raw(228, plainMotion(kSuccessEnd));
    b.raw(209, plainMotion(kSuccessEnd));
    b.raw(212, plainMotion(kFailEnd));
    b.raw(187, plainMotion(kFailEnd));
    return b.build();
}

// Textures only where a GL context can take them.
inline std::vector<uint8_t> spriteBank(bool textures)
{
    bankbuild::BankBuilder b;
    b.scene(0, uitest::spriteScene(1, {kCheerEnd}));
    b.scene(2, uitest::spriteScene(2, {kSparkEnd}));
    b.scene(3, uitest::spriteScene(3, {kSparkEnd}));
    b.crops(4, {uitest::pictureCrops()});
    b.crops(5, {uitest::pictureCrops()});
    if (textures) {
        b.texture(6, 4, 4, std::vector<uint32_t>(16, 0xffffffffu));
        b.texture(7, 4, 4, std::vector<uint32_t>(16, 0xffffffffu));
    }
    return b.build();
}

}  // namespace g02test
