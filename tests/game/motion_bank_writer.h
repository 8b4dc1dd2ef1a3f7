// Test data of the motion union: a small skinned model whose node 1 is the
// root and node motions of known lengths (moving the root, turning a child,
// doing nothing), written as model-library files for data-bank chunks.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/game/bank_fixture.h"
#include "tests/graphics/nn_model_file.h"

namespace motiontest {

// The model: node 0 the top, node 1 the root at (1.5, 5, 0), node 2 three
// above the root, node 3 two along x from node 2.
const NNS_VEC3 kRootRest = {1.5f, 5.0f, 0.0f};
const NNS_VEC3 kSpine = {0.0f, 3.0f, 0.0f};
const NNS_VEC3 kArm = {2.0f, 0.0f, 0.0f};
const int kNodes = 4;

// One channel of a node motion: linear keys of frame and value; the value of
// a rotation channel is an integer angle (65536 to a turn).
struct Channel {
    uint32_t type;
    int node;
    std::vector<std::pair<float, float>> keys;
};

// A node motion over [start, end] that holds its ends outside the range, so
// the pose at the end frame is the last key's.
inline uint32_t addNodeMotion(hytest::ModelFile& f, const std::vector<Channel>& channels, float start, float end,
                              uint32_t motionType = NNE_MOTIONTYPE_NODE) {
    nntest::ImageWriter& w = f.w;
    std::vector<uint32_t> keysAt;
    for (const Channel& c : channels) {
        std::vector<uint32_t> words;
        for (const auto& k : c.keys) {
            uint32_t frame, value;
            std::memcpy(&frame, &k.first, 4);
            if (c.type & NNE_SMOTTYPE_ROTATION_MASK) {
                const int32_t angle = int32_t(k.second);
                std::memcpy(&value, &angle, 4);
            } else {
                std::memcpy(&value, &k.second, 4);
            }
            words.push_back(frame);
            words.push_back(value);
        }
        keysAt.push_back(w.addArray(words.data(), words.size()));
    }
    std::vector<NNS_SUBMOTION> subs;
    for (const Channel& c : channels) {
        NNS_SUBMOTION s = {};
        s.type = c.type;
        s.ip_type = NNE_MOTIONIP_LINEAR | NNE_MOTIONTYPE_CONSTREPEAT;
        s.id = c.node;
        s.start_frame = s.key_start_frame = start;
        s.end_frame = s.key_end_frame = end;
        s.key_count = int32_t(c.keys.size());
        s.key_size = 8;
        subs.push_back(s);
    }
    const uint32_t subsAt = w.addArray(subs.data(), subs.size());
    for (size_t i = 0; i < subs.size(); i++) {
        w.link(subsAt + uint32_t(i * sizeof(NNS_SUBMOTION)) + offsetof(NNS_SUBMOTION, keys), keysAt[i]);
    }
    NNS_MOTION m = {motionType | NNE_MOTIONTYPE_CONSTREPEAT, start, end, int32_t(subs.size()), nullptr};
    const uint32_t at = w.add(m);
    w.link(at + offsetof(NNS_MOTION, submotions), subsAt);
    return at;
}

inline std::vector<uint8_t> motionChunk(const std::vector<Channel>& channels, float start, float end) {
    hytest::ModelFile f;
    const uint32_t chunk = f.beginChunk("NLMO");
    f.setRecord(chunk, addNodeMotion(f, channels, start, end));
    return banktest::izChunk("HMOT", f.build());
}

// A morph motion over [start, end]: channels of type
// NNE_SMOTTYPE_MORPH_WEIGHT whose node is the morph target's index.
inline std::vector<uint8_t> morphMotionChunk(const std::vector<Channel>& channels, float start, float end) {
    hytest::ModelFile f;
    const uint32_t chunk = f.beginChunk("NLMO");
    f.setRecord(chunk, addNodeMotion(f, channels, start, end, NNE_MOTIONTYPE_MORPH));
    return banktest::izChunk("HMMT", f.build());
}

// The model with a quad of half side `half` drawn by node 0.
inline std::vector<uint8_t> modelChunk(float half = 0.5f) {
    const NNS_VEC3 one = {1, 1, 1};
    hytest::ModelFile f;
    const uint32_t chunk = f.beginChunk("NLOB");
    f.setRecord(chunk, hytest::addObject(f,
                                         {{-1, {0, 0, 0}, {0, 0, 0}, one},
                                          {0, kRootRest, {0, 0, 0}, one},
                                          {1, kSpine, {0, 0, 0}, one},
                                          {2, kArm, {0, 0, 0}, one}},
                                         0, true, half));
    return banktest::izChunk("HMDL", f.build());
}

// A model of one node drawing an emissive quad of half side `half` in one
// colour, facing +z.
inline std::vector<uint8_t> flatQuadChunk(float half, NNS_RGBA colour) {
    const NNS_VEC3 one = {1, 1, 1};
    hytest::ModelFile f;
    const uint32_t chunk = f.beginChunk("NLOB");
    f.setRecord(chunk, hytest::addObject(f, {{-1, {0, 0, 0}, {0, 0, 0}, one}}, 1, true, half, colour));
    return banktest::izChunk("HMDL", f.build());
}

// Motions of the motion bank, by entry index.
enum : int {
    MOTION_MOVE = 0,   // root z from 0 to 30 over frames 0 to 30: (0, 0, 1) a frame
    MOTION_TURN = 1,   // node 2 turns about y by a quarter turn over frames 0 to 32
    MOTION_IDLE = 2,   // frames 10 to 40, the rest pose
    MOTION_SLIDE = 3,  // root x from 1.5 to 16.5 and z from 0 to 30 over frames 0 to 30
    MOTION_COUNT = 4,
};

const float kMoveEnd = 30.0f;
const float kTurnEnd = 32.0f;
const float kIdleStart = 10.0f;
const float kIdleEnd = 40.0f;
const int kQuarterTurn = 16384;

inline banktest::BankLists motionBank() {
    return {{motionChunk({{NNE_SMOTTYPE_TRANSLATION_Z, 1, {{0.0f, 0.0f}, {kMoveEnd, kMoveEnd}}}}, 0.0f, kMoveEnd),
             motionChunk({{NNE_SMOTTYPE_ROTATION_Y, 2, {{0.0f, 0.0f}, {kTurnEnd, float(kQuarterTurn)}}}}, 0.0f,
                         kTurnEnd),
             motionChunk({{NNE_SMOTTYPE_TRANSLATION_Y, 1, {{kIdleStart, kRootRest.y}, {kIdleEnd, kRootRest.y}}}},
                         kIdleStart, kIdleEnd),
             motionChunk({{NNE_SMOTTYPE_TRANSLATION_X, 1, {{0.0f, kRootRest.x}, {kMoveEnd, kRootRest.x + 15.0f}}},
                          {NNE_SMOTTYPE_TRANSLATION_Z, 1, {{0.0f, 0.0f}, {kMoveEnd, kMoveEnd}}}},
                         0.0f, kMoveEnd)}};
}

// The model bank: four objects of the same node tree told apart by their
// quads' sizes.
inline banktest::BankLists modelBank() { return {{modelChunk(0.5f), modelChunk(0.6f), modelChunk(0.7f), modelChunk(0.8f)}}; }

}  // namespace motiontest
