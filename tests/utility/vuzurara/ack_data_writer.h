// Test-side writer of effect data: lays out "ABDA" effect data and "ABRS"
// resource packages byte by byte as the engine stores them, offsets from the
// chunk's first byte, with the POF0 list made by the kit's list builder.
// Needs a kit heap (the list builder allocates from it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "spangle/kernel/hy_spk_chunk.h"

namespace ackw {

struct Mom {
    uint32_t flags = 0;
    uint32_t momentumId = 0;
    int32_t controlId = 0;
    float start = 0;
    float end = -1;
    std::vector<uint32_t> param;  // empty: no parameter block
    // Byte offsets of param words that hold byte offsets from the block's
    // start; they are written as references (relocated to addresses).
    std::vector<uint32_t> paramRefs;
};

struct MomList {
    int32_t id = 0;
    uint32_t coordMode = 0;
    uint32_t keepRotation = 0;
    uint32_t nodeIndex = 0;
    std::vector<Mom> moms;
};

struct Leaf {
    uint32_t flags = 0;
    int32_t leafId = 0;
    uint32_t keepRotation = 0;
    float lifeMin = -1;
    float lifeMax = -1;
    float startTime = 0;
    float interval = 0;
    float duration = -1;
    float nearRate = 100;
    float nearMin = 1;
    float nearMax = -1;
    float blendNear = -1;
    float blendFar = -1;
    float farRate = 100;
    float farMin = 1;
    float farMax = -1;
    int32_t messageValue1 = 0;
    int32_t messageValue2 = 0;
    float screenRadius = 0;
    float nearDistance = 0;
    float farDistance = 0;
    uint32_t drawType = 0;
    uint32_t childCoordMode = 0;
    uint32_t followNodeRotation = 0;
    int32_t nodeIndex = 0;
    uint32_t coordControl = 0;
    float halfWidth = 0;
    float halfHeight = 0;
    uint32_t resourceKind = 0;
    std::vector<int32_t> lists[4];  // A, B, C, D: resource slot numbers
    uint32_t translucency = 0;
    std::vector<MomList> momLists;
};

struct Chain {
    uint32_t flags = 0;
    uint32_t keepRotation = 0;
    uint32_t target = 0;
};

struct Branch {
    uint32_t flags = 0;
    int32_t branchId = 0;
    float screenRadius = 0;
    float farDistance = 0;
    float startDelay = 0;
    float life = -1;
    uint32_t coordMode = 0;
    uint32_t refBranch = 0;
    int32_t nodeIndex = -1;
    std::string nodeName;  // empty: none
    uint32_t keepRotation = 0;
    int32_t messageValue1 = 0;
    int32_t messageValue2 = 0;
    std::vector<Chain> chains;
    uint32_t spangleGroup = 0;
    int32_t repeatCount = 0;
    std::vector<Leaf> leaves;
};

struct Message {
    float time = 0;
    int32_t value1 = 0;
    int32_t value2 = 0;
};

struct Trunk {
    bool present = true;  // false: an empty slot of the trunk table
    int32_t optionParam = 0;
    uint32_t flags = 0;
    float screenRadius = 0;
    float farDistance = 0;
    float startDelay = 0;
    float life = -1;
    std::vector<Message> messages;
    std::vector<Branch> branches;
};

struct Effect {
    uint16_t flags = 0;
    uint32_t version = 2005080902;
    std::vector<Trunk> trunks;
};

struct Resource {
    std::string magic = "TEST";  // four characters
    uint16_t flags = 0;
    std::vector<uint32_t> payload;
    bool virtualOnly = false;  // true: the entry carries no chunk
    int32_t virtualId = -1;
};

struct Package {
    uint16_t flags = 0;
    uint32_t version = 2005080902;
    std::vector<Resource> resources;
};

// A written chunk in word-aligned storage, with the offsets of what it holds.
struct Image {
    std::vector<uint32_t> words;
    uint32_t bytes = 0;
    uint32_t pof0 = 0;
    std::vector<uint32_t> trunks, branches, leaves, momLists, moms, params, resources;

    SpChunk* chunk() { return reinterpret_cast<SpChunk*>(words.data()); }
    uint8_t* at(uint32_t offset) { return reinterpret_cast<uint8_t*>(words.data()) + offset; }
    uint32_t word(uint32_t offset) const { return words[offset / 4]; }
    void setWord(uint32_t offset, uint32_t v) { words[offset / 4] = v; }
    uint8_t* list() { return at(pof0 + 16); }
};

Image WriteABDA(const Effect& effect);
Image WriteABRS(const Package& package);

// A small effect with every kind of record: trunk 0 with two messages and two
// branches (the first with a node name, a chain and two leaves, the first leaf
// with two momentum lists of ids 3 and 7), an empty trunk slot 1, and trunk 2
// with one bare branch. Its flags word carries bits besides 0x100.
Effect SampleEffect();

// A copy of an image ending exactly where a page that cannot be read or
// written begins, so any access beyond the chunk faults.
class GuardedCopy {
public:
    explicit GuardedCopy(const Image& image);
    ~GuardedCopy();
    GuardedCopy(const GuardedCopy&) = delete;
    GuardedCopy& operator=(const GuardedCopy&) = delete;

    SpChunk* chunk() { return reinterpret_cast<SpChunk*>(data_); }
    uint8_t* at(uint32_t offset) { return data_ + offset; }
    uint32_t word(uint32_t offset) const;
    void setWord(uint32_t offset, uint32_t v);
    std::vector<uint8_t> bytes() const { return std::vector<uint8_t>(data_, data_ + size_); }

private:
    uint8_t* map_ = nullptr;
    size_t mapSize_ = 0;
    uint8_t* data_ = nullptr;
    uint32_t size_ = 0;
};

}  // namespace ackw
