// Test bank 71 of the sumo game, written with the chunk-archive writer:
// effect packages (entries 2 to 18, their resources 21 to 37), a camera
// motion (39), 106 models of the wrestler's node tree (entries 40 to 145
// are 3-D objects 0 to 105) and the motions the game names (152 to 235),
// each moving the hip (node 2) by a known amount per cycle.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "tests/common/bank_builder.h"
#include "tests/game/acr_play_fixture.h"
#include "tests/game/cam_fixture.h"
#include "tests/game/motion_bank_writer.h"
#include "tests/graphics/nn_model_file.h"

namespace sumotest {

constexpr int kModelEntry = 40;  // entry of 3-D object 0
constexpr int kObjects = 106;
constexpr float kHipHeight = 5.0f;

// Node n's place relative to the hip (node 2); every node from 3 on hangs
// from the hip, so the whole body follows it.
inline NNS_VEC3 nodeOffset(int n)
{
    static const float k[23][3] = {
        {0, 0, 0},   {0, 0, 0},   {0, 0, 0},   {-2, 2, 0},  {-4, 2, 0}, {-6, 2, 0},  {-8, 2, 0},  {2, 2, 0},
        {4, 2, 0},   {6, 2, 0},   {8, 2, 0},   {0, 3, 0},   {0, 5, 0},  {0, 6, 0},   {-1, -2, 0}, {-1, -4, 0},
        {-1, -5, 0}, {0, 7, 0},   {0, 9, 0},   {0, 0, 0},   {1, -2, 0}, {1, -4, 0},  {1, -5, 0},
    };
    return {k[n][0], k[n][1], k[n][2]};
}

// A model of nodes 0 to 22: node 1 the root at the origin, node 2 the hip
// 5 above it; node 0 draws a square of half side `half` in `colour`.
inline std::vector<uint8_t> modelChunk(float half, NNS_RGBA colour)
{
    const NNS_VEC3 one = {1, 1, 1};
    std::vector<hytest::NodeSpec> nodeList = {{-1, {0, 0, 0}, {0, 0, 0}, one}, {0, {0, 0, 0}, {0, 0, 0}, one},
                                           {1, {0, kHipHeight, 0}, {0, 0, 0}, one}};
    for (int n = 3; n <= 22; n++)
        nodeList.push_back({2, nodeOffset(n), {0, 0, 0}, one});
    hytest::ModelFile f;
    const uint32_t chunk = f.beginChunk("NLOB");
    f.setRecord(chunk, hytest::addObject(f, nodeList, 0, true, half, colour));
    return banktest::izChunk("HMDL", f.build());
}

// A motion over frames 0 to `end` moving the hip by (dx, dz) up to frame
// end - 2 (the last frame shown before a looping motion starts again) and
// holding there.
struct MotionShape {
    float end;
    float dx, dz;
};
inline std::vector<uint8_t> motionChunk(const MotionShape& m)
{
    const float at = m.end - 2.0f;
    return motiontest::motionChunk({{NNE_SMOTTYPE_TRANSLATION_X, 2, {{0.0f, 0.0f}, {at, m.dx}, {m.end, m.dx}}},
                                    {NNE_SMOTTYPE_TRANSLATION_Z, 2, {{0.0f, 0.0f}, {at, m.dz}, {m.end, m.dz}}}},
                                   0.0f, m.end);
}

// The motions of the bank by entry.
inline const std::map<int, MotionShape>& motions()
{
    static const std::map<int, MotionShape> m = [] {
        std::map<int, MotionShape> t;
        t[235] = {40, 0, 1.0f};   // rush
        t[213] = {20, 0, 0};      // after the rush
        t[222] = {160, 0, 0};     // attack: a cycle of 159 frames
        t[217] = {307, 0, 5.0f};  // forward: a cycle of 306 frames, 5 forward
        for (int b : {155, 156, 157, 161, 164, 166, 168, 170, 172})
            t[b] = {20, 0, -1.5f};  // back
        for (int h : {158, 159, 160, 162, 165, 167, 169, 171, 173})
            t[h] = {20, 0, 0};  // hit
        for (int e : {152, 218})
            t[e] = {20, 0, 0};
        for (int e : {198, 199, 203, 205, 192, 193, 202, 206, 207, 187, 188, 189})
            t[e] = {10, 0, 0};
        t[204] = {12, 0, 0};
        t[196] = {15, 0, 0};
        t[197] = {15, 0, 0};
        t[215] = {20, -3.0f, 0};  // sidestep towards -x
        t[216] = {20, 3.0f, 0};   // sidestep towards +x
        return t;
    }();
    return m;
}

// Effect lives in frames by package entry (the knock-down's 12300 is
// short), and leaves: the afterimage packages 5 to 8 have 2 to 5 leaves, so
// each package's size tells which item it came from.
inline float effectLife(int entry) { return entry == 2 ? 90.0f : 600.0f; }
inline int effectLeaves(int entry) { return entry >= 5 && entry <= 8 ? entry - 3 : 1; }

// Models by object: the wrestler's bodies, overlay and shadow in their own
// colours, everything else grey.
inline NNS_RGBA modelColour(int object)
{
    switch (object) {
    case 104: return {1, 0, 0, 1};
    case 102: return {0, 0, 1, 1};
    case 103: return {1, 0, 1, 1};
    case 99: return {0, 1, 0, 1};
    case 105: return {0, 0, 0, 1};
    default: return {0.5f, 0.5f, 0.5f, 1};
    }
}

inline std::vector<uint8_t> bankBytes()
{
    bankbuild::BankBuilder b;
    for (int e = 2; e <= 18; e++) {
        b.raw(e, acrtest::Bytes(ackw::WriteABDA(acrtest::Effect(effectLife(e), {}, effectLeaves(e)))));
        b.raw(e + 19, acrtest::Bytes(ackw::WriteABRS(acrtest::Resources())));
    }
    b.raw(39, camtest::motionImage({50.0f, 0.0f, 4.0f, 10.0f, 30.0f, 0.0f, 10.0f, 0.0f}));
    for (int o = 0; o < kObjects; o++)
        b.raw(kModelEntry + o, modelChunk(o == 105 ? 2.0f : 1.0f, modelColour(o)));
    for (const auto& [entry, motion] : motions())
        b.raw(entry, motionChunk(motion));
    return b.build();
}

}  // namespace sumotest
