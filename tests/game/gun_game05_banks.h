// Banks 72, 73 and 58 of the apple-tree game as the tests write them.
// Bank 72: objects 0 to 68 (quad models of 18 nodes, node 0 the top, nodes 1
// and 2 the catchers' roots, the stun-and-swap models 66 and 68 with 19
// nodes so that a swap is seen), an effect package at every entry the game
// plays one from with its resources 34 entries on (so real effect players
// live in the manager's slots), the models in the entries left free below
// 138, and motions at entries 138 to 172 of the lengths below; the walks
// move both roots along their model's z.
// Bank 73: one effect package (entries 1 and 3); bank 58: object 0.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "tests/common/bank_builder.h"
#include "tests/game/acr_play_fixture.h"
#include "tests/game/motion_bank_writer.h"
#include "tests/graphics/nn_model_file.h"

namespace gun05test {

constexpr float kIdleEnd = 20.0f, kWalkEnd = 30.0f, kEarlyEnd = 30.0f, kStunEnd = 12.0f;
constexpr float kSuccessEnd = 40.0f, kFailureEnd = 50.0f, kOtherEnd = 20.0f;
constexpr float kWalkDistance = 6.0f, kEarlyDistance = 3.0f;

inline std::vector<uint8_t> catcherModel(int nodes)
{
    const NNS_VEC3 one = {1, 1, 1};
    std::vector<hytest::NodeSpec> nodeList = {{-1, {0, 0, 0}, {0, 0, 0}, one}};
    for (int n = 1; n < nodes; n++)
        nodeList.push_back({n <= 2 ? 0 : 1, {0, n <= 2 ? 0.0f : 0.5f, 0}, {0, 0, 0}, one});
    hytest::ModelFile f;
    const uint32_t chunk = f.beginChunk("NLOB");
    f.setRecord(chunk, hytest::addObject(f, nodeList, 1, true, 0.5f));
    return banktest::izChunk("HMDL", f.build());
}

// A model of `nodes` nodes, every one a child of node 0, at the places
// given and at the origin otherwise.
inline std::vector<uint8_t> placedModel(int nodes, const std::map<int, NNS_VEC3>& at)
{
    const NNS_VEC3 one = {1, 1, 1};
    std::vector<hytest::NodeSpec> list = {{-1, {0, 0, 0}, {0, 0, 0}, one}};
    for (int n = 1; n < nodes; n++) {
        const auto it = at.find(n);
        list.push_back({0, it != at.end() ? it->second : NNS_VEC3{0, 0, 0}, {0, 0, 0}, one});
    }
    hytest::ModelFile f;
    const uint32_t chunk = f.beginChunk("NLOB");
    f.setRecord(chunk, hytest::addObject(f, list, 1, true, 0.5f));
    return banktest::izChunk("HMDL", f.build());
}

// A motion of the roots over [0, end] moving them dz along z.
inline std::vector<uint8_t> rootMotion(float end, float dz)
{
    using motiontest::Channel;
    return motiontest::motionChunk({{NNE_SMOTTYPE_TRANSLATION_Z, 1, {{0.0f, 0.0f}, {end, dz}}},
                                    {NNE_SMOTTYPE_TRANSLATION_Z, 2, {{0.0f, 0.0f}, {end, dz}}}},
                                   0.0f, end);
}

// The package entries of bank 72 the game plays effects from; each one's
// resources are at entry + 34.
inline bool effectEntry(int entry)
{
    static const int packages[] = {1, 5, 6, 7, 8, 9, 15, 16, 17, 18, 19, 20, 21, 23, 25, 26, 27, 28, 29, 30, 33};
    for (int p : packages)
        if (entry == p || entry == p + 34)
            return true;
    return false;
}

// Objects of bank 72 by number may be replaced by other models; the walks
// may move the roots by other distances.
inline std::vector<uint8_t> bank72(const std::map<int, std::vector<uint8_t>>& objects = {},
                                   float walkDistance = kWalkDistance, float earlyDistance = kEarlyDistance)
{
    bankbuild::BankBuilder b;
    const std::vector<uint8_t> effect = acrtest::Bytes(ackw::WriteABDA(acrtest::Effect(1000.0f)));
    const std::vector<uint8_t> resources = acrtest::Bytes(ackw::WriteABRS(acrtest::Resources()));
    const std::vector<uint8_t> plain = catcherModel(18), swap = catcherModel(19);
    int object = 0;
    for (int entry = 0; entry < 138; entry++) {
        if (effectEntry(entry)) {
            b.raw(entry, entry < 34 ? effect : resources);
            continue;
        }
        if (object >= 69)
            continue;
        const auto own = objects.find(object);
        b.raw(entry, own != objects.end() ? own->second : object == 66 || object == 68 ? swap : plain);
        object++;
    }
    // Catcher motions: idle, walk, early walk, bonk, success, failure, stun.
    const std::map<int, std::pair<float, float>> motions = {
        {172, {kIdleEnd, 0}}, {170, {kWalkEnd, walkDistance}}, {164, {kEarlyEnd, earlyDistance}},
        {163, {10, 0}},       {143, {kSuccessEnd, 0}},          {138, {kFailureEnd, 0}},
        {162, {kStunEnd, 0}}, {171, {kIdleEnd, 0}},             {169, {kWalkEnd, walkDistance}},
        {161, {kEarlyEnd, earlyDistance}}, {160, {10, 0}},     {144, {kSuccessEnd, 0}},
        {145, {kFailureEnd, 0}}, {159, {kStunEnd, 0}}};
    for (int entry = 138; entry <= 172; entry++) {
        const auto it = motions.find(entry);
        b.raw(entry, it != motions.end() ? rootMotion(it->second.first, it->second.second) : rootMotion(kOtherEnd, 0));
    }
    return b.build();
}

inline std::vector<uint8_t> bank73()
{
    bankbuild::BankBuilder b;
    b.raw(1, acrtest::Bytes(ackw::WriteABDA(acrtest::Effect(30.0f))));
    b.raw(3, acrtest::Bytes(ackw::WriteABRS(acrtest::Resources())));
    return b.build();
}

inline std::vector<uint8_t> bank58()
{
    bankbuild::BankBuilder b;
    b.raw(0, catcherModel(4));
    return b.build();
}

}  // namespace gun05test
