// Test data of the cloth pieces: bank 324's objects 0 to 5 as chains of
// nodes along x with the node counts the six pieces need, and object 6, the
// pendant, as a short chain. Node i > 0 is a child of node i - 1 placed
// boneLength(i) along x. Written with the test bank builder, so benchmark
// programs can use it too.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/common/bank_builder.h"
#include "tests/graphics/nn_model_file.h"

namespace clothtest {

// Nodes of objects 0 to 6: Chain00 (bones 3-13), L00 (4-34), L01 (4-28),
// Head00 and Head01 (3-11), S00 (4-10), the pendant.
const int kObjectNodes[7] = {14, 35, 29, 12, 12, 11, 2};

inline float boneLength(int node) { return 1.0f + 0.25f * float(node % 3); }

// x of a node in the rest pose.
inline float restX(int node) {
    float x = 0.0f;
    for (int i = 1; i <= node; i++) {
        x += boneLength(i);
    }
    return x;
}

// One object of `nodes` nodes along x, drawn as a quad by node 0.
inline std::vector<uint8_t> chainChunk(int nodes) {
    const NNS_VEC3 one = {1, 1, 1};
    std::vector<hytest::NodeSpec> specs;
    specs.push_back({-1, {0, 0, 0}, {0, 0, 0}, one});
    for (int i = 1; i < nodes; i++) {
        specs.push_back({i - 1, {boneLength(i), 0, 0}, {0, 0, 0}, one});
    }
    hytest::ModelFile f;
    const uint32_t chunk = f.beginChunk("NLOB");
    f.setRecord(chunk, hytest::addObject(f, specs, 0, true, 0.5f));
    const std::vector<uint32_t> words = f.build();
    std::vector<uint8_t> body(words.size() * 4);
    std::memcpy(body.data(), words.data(), body.size());
    return bankbuild::chunk("HMDL", body);
}

// The bank file of the first `objects` objects of the cloth bank; `nodes` >
// 0 gives every object that many nodes instead.
inline std::vector<uint8_t> clothBank(int objects = 7, int nodes = 0) {
    std::vector<std::vector<uint8_t>> list;
    for (int i = 0; i < objects; i++) {
        list.push_back(chainChunk(nodes > 0 ? nodes : kObjectNodes[i]));
    }
    return bankbuild::pack({list});
}

}  // namespace clothtest
