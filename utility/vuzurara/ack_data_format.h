// The effect data ("ABDA") as it lies in memory once relocated: the records of
// trunks, branches, leaf controls and momentum lists, the check and relocation
// of a chunk, and the accessors of its trunk table. Records are read in place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "spangle/kernel/hy_spk_chunk.h"

inline constexpr uint32_t ACK_ABDA_VERSION = 2005080902;
inline constexpr uint32_t ACK_MAGIC_ABDA = 0x41424441;  // "ABDA"

// A module's own parameter block; its layout belongs to the module.
struct _acdMomParam;

struct _acdTrunkEntry {
    SpChunk* trunk;  // trunk sub-chunk; null = no trunk in this slot
    int32_t optionParam;
};

struct _acdHeader {
    uint8_t magic[4];
    uint32_t size;
    uint32_t bodyOffset;
    uint16_t flags;
    uint16_t reserved;
    uint32_t version;
    uint32_t trunkCount;
    uint32_t pof0Offset;
    uint32_t reserved2;
    // trunkCount _acdTrunkEntry records follow.

    _acdTrunkEntry* Trunks() { return reinterpret_cast<_acdTrunkEntry*>(this + 1); }
};

struct _acdTrunkMessage {
    float time;
    int32_t messageValue1;
    int32_t messageValue2;
};

struct _acdBranchChain {
    uint32_t flags;
    uint32_t keepRotation;
    uint32_t target;
};

struct _acdMomControl {
    uint32_t flags;
    uint32_t momentumId;
    int32_t controlId;
    float start;
    float end;
    uint32_t reserved;
    _acdMomParam* param;
};

struct _acdMomList {
    uint32_t reserved;
    int32_t momListId;
    uint32_t coordMode;
    uint32_t keepRotation;
    uint32_t nodeIndex;
    uint32_t momentumCount;
    _acdMomControl** momentums;
};

// Four lists of resource slot numbers; what each holds depends on the leaf's
// resource kind.
struct _acdLeafResource {
    uint32_t countA;
    int32_t** listA;
    uint32_t countB;
    int32_t** listB;
    uint32_t countC;
    int32_t** listC;
    uint32_t countD;
    int32_t** listD;
};

struct _acdLeafControl {
    uint32_t flags;
    int32_t leafId;
    uint32_t keepRotation;
    float lifeMin;
    float lifeMax;
    float startTime;
    uint32_t reserved24;
    float interval;
    float duration;
    float nearRate;
    float nearMin;
    float nearMax;
    float blendNear;
    float blendFar;
    float farRate;
    float farMin;
    float farMax;
    int32_t messageValue1;
    int32_t messageValue2;
    float screenRadius;
    float nearDistance;
    float farDistance;
    uint32_t drawType;
    uint32_t childCoordMode;
    uint32_t followNodeRotation;
    int32_t nodeIndex;
    uint32_t coordControl;
    uint32_t reserved108[3];
    float halfWidth;
    float halfHeight;
    uint32_t resourceKind;
    _acdLeafResource resources;
    uint32_t translucency;
    uint32_t reserved168[3];
    uint32_t momListCount;
    _acdMomList** momLists;
};

struct _acdBranchControl {
    uint32_t flags;
    int32_t branchId;
    float screenRadius;
    float farDistance;
    float startDelay;
    float life;
    uint32_t coordMode;
    uint32_t refBranch;
    int32_t nodeIndex;
    char* nodeName;
    uint32_t keepRotation;
    int32_t messageValue1;
    int32_t messageValue2;
    uint32_t chainCount;
    _acdBranchChain** chains;
    uint32_t spangleGroup;
    int32_t repeatCount;
    uint32_t leafControlCount;
    _acdLeafControl** leafControls;
};

struct _acdTrunkControl {
    uint32_t reserved0;
    uint32_t flags;
    uint32_t reserved8;
    float screenRadius;
    float farDistance;
    float startDelay;
    float life;
    uint32_t messageCount;
    _acdTrunkMessage** messages;
    uint32_t branchCount;
    _acdBranchControl** branches;
};

static_assert(sizeof(_acdHeader) == 32 && offsetof(_acdHeader, flags) == 12 && offsetof(_acdHeader, version) == 16 &&
                  offsetof(_acdHeader, trunkCount) == 20 && offsetof(_acdHeader, pof0Offset) == 24,
              "ABDA header");
static_assert(sizeof(_acdTrunkEntry) == 8, "trunk table entry");
static_assert(sizeof(_acdTrunkMessage) == 12, "trunk message");
static_assert(sizeof(_acdBranchChain) == 12, "branch chain link");
static_assert(sizeof(_acdLeafResource) == 32 && offsetof(_acdLeafResource, listD) == 28, "leaf resources");
static_assert(offsetof(_acdTrunkControl, flags) == 4 && offsetof(_acdTrunkControl, screenRadius) == 12 &&
                  offsetof(_acdTrunkControl, farDistance) == 16 && offsetof(_acdTrunkControl, startDelay) == 20 &&
                  offsetof(_acdTrunkControl, life) == 24 && offsetof(_acdTrunkControl, messageCount) == 28 &&
                  offsetof(_acdTrunkControl, messages) == 32 && offsetof(_acdTrunkControl, branchCount) == 36 &&
                  offsetof(_acdTrunkControl, branches) == 40 && sizeof(_acdTrunkControl) == 44,
              "trunk control");
static_assert(offsetof(_acdBranchControl, branchId) == 4 && offsetof(_acdBranchControl, screenRadius) == 8 &&
                  offsetof(_acdBranchControl, farDistance) == 12 && offsetof(_acdBranchControl, startDelay) == 16 &&
                  offsetof(_acdBranchControl, life) == 20 && offsetof(_acdBranchControl, coordMode) == 24 &&
                  offsetof(_acdBranchControl, refBranch) == 28 && offsetof(_acdBranchControl, nodeIndex) == 32 &&
                  offsetof(_acdBranchControl, nodeName) == 36 && offsetof(_acdBranchControl, keepRotation) == 40 &&
                  offsetof(_acdBranchControl, messageValue1) == 44 &&
                  offsetof(_acdBranchControl, messageValue2) == 48 && offsetof(_acdBranchControl, chainCount) == 52 &&
                  offsetof(_acdBranchControl, chains) == 56 && offsetof(_acdBranchControl, spangleGroup) == 60 &&
                  offsetof(_acdBranchControl, repeatCount) == 64 &&
                  offsetof(_acdBranchControl, leafControlCount) == 68 &&
                  offsetof(_acdBranchControl, leafControls) == 72 && sizeof(_acdBranchControl) == 76,
              "branch control");
static_assert(offsetof(_acdLeafControl, leafId) == 4 && offsetof(_acdLeafControl, keepRotation) == 8 &&
                  offsetof(_acdLeafControl, lifeMin) == 12 && offsetof(_acdLeafControl, lifeMax) == 16 &&
                  offsetof(_acdLeafControl, startTime) == 20 && offsetof(_acdLeafControl, interval) == 28 &&
                  offsetof(_acdLeafControl, duration) == 32 && offsetof(_acdLeafControl, nearRate) == 36 &&
                  offsetof(_acdLeafControl, nearMin) == 40 && offsetof(_acdLeafControl, nearMax) == 44 &&
                  offsetof(_acdLeafControl, blendNear) == 48 && offsetof(_acdLeafControl, blendFar) == 52 &&
                  offsetof(_acdLeafControl, farRate) == 56 && offsetof(_acdLeafControl, farMin) == 60 &&
                  offsetof(_acdLeafControl, farMax) == 64 && offsetof(_acdLeafControl, messageValue1) == 68 &&
                  offsetof(_acdLeafControl, messageValue2) == 72 && offsetof(_acdLeafControl, screenRadius) == 76 &&
                  offsetof(_acdLeafControl, nearDistance) == 80 && offsetof(_acdLeafControl, farDistance) == 84 &&
                  offsetof(_acdLeafControl, drawType) == 88 && offsetof(_acdLeafControl, childCoordMode) == 92 &&
                  offsetof(_acdLeafControl, followNodeRotation) == 96 &&
                  offsetof(_acdLeafControl, nodeIndex) == 100 && offsetof(_acdLeafControl, coordControl) == 104 &&
                  offsetof(_acdLeafControl, halfWidth) == 120 && offsetof(_acdLeafControl, halfHeight) == 124 &&
                  offsetof(_acdLeafControl, resourceKind) == 128 && offsetof(_acdLeafControl, resources) == 132 &&
                  offsetof(_acdLeafControl, translucency) == 164 && offsetof(_acdLeafControl, momListCount) == 180 &&
                  offsetof(_acdLeafControl, momLists) == 184 && sizeof(_acdLeafControl) == 188,
              "leaf control");
static_assert(offsetof(_acdMomList, momListId) == 4 && offsetof(_acdMomList, coordMode) == 8 &&
                  offsetof(_acdMomList, keepRotation) == 12 && offsetof(_acdMomList, nodeIndex) == 16 &&
                  offsetof(_acdMomList, momentumCount) == 20 && offsetof(_acdMomList, momentums) == 24 &&
                  sizeof(_acdMomList) == 28,
              "momentum list");
static_assert(offsetof(_acdMomControl, momentumId) == 4 && offsetof(_acdMomControl, controlId) == 8 &&
                  offsetof(_acdMomControl, start) == 12 && offsetof(_acdMomControl, end) == 16 &&
                  offsetof(_acdMomControl, param) == 24 && sizeof(_acdMomControl) == 28,
              "momentum record");

// 1 for a non-null chunk with the magic "ABDA" and the version 2005080902,
// relocated or not; else 0. Like the accessors below, it reads no header
// field beyond the common header of a chunk whose size does not hold one.
int AckVersionCheckABDA(SpChunk* chunk);
// Checks and relocates an ABDA chunk once, in place, and returns it; null with
// "[Doz][Err]" lines when it is refused, the chunk then left as it was. Every
// record the trunk table leads to must lie in the chunk (header size plus data
// size), a relocated chunk included.
SpChunk* AckSolveChunkABDA(SpChunk* chunk);
// trunkCount; 0 for null or a foreign chunk. Relocation is not required.
unsigned AckGetTrunkNum(_acdHeader* header);
// The option word of trunk i; 0 unless the header is a relocated ABDA chunk
// and i < trunkCount.
int AckGetTrunkParam(_acdHeader* header, unsigned i);
// The trunk control record of trunk i under the same conditions; null for an
// empty trunk slot too.
_acdTrunkControl* AckGetTrunkData(_acdHeader* header, unsigned i);

// Where the records of a relocated chunk may lie: inside it, 4-byte aligned,
// with a budget of visits so that records shared many times over cannot make
// a check run for long.
class _ackChunkBounds {
public:
    _ackChunkBounds(const void* chunk, unsigned extent);
    // size bytes at p lie in the chunk and p is aligned.
    int Record(const void* p, uint64_t size);
    // count pointers at table, each non-null and leading to size bytes.
    int Table(const void* table, uint32_t count, uint64_t size);
    // A zero-terminated text inside the chunk.
    int Text(const char* s);

private:
    int _spend(uint64_t cost);

    uintptr_t base_;
    uintptr_t end_;
    uint64_t budget_;
};

// 1 when header size plus data size hold the format's header; otherwise 0
// with "[Doz][Err]<name> is shorter than its header.\n". Only the common
// 16-byte header is read before this test.
int _ackHasHeader(const SpChunk* chunk, const char* name, unsigned headerBytes);
// What every reader of a relocatable chunk does once its magic and header
// size have been checked: the POF0 chunk must lie in the chunk
// ("[Doz][Err]Not found POF0.\n" otherwise), relocation must succeed and check
// must accept the result, which is undone when it does not. A relocated chunk
// is only checked. 1 when usable.
int _ackRelocateChecked(SpChunk* chunk, const char* name, int (*check)(SpChunk* chunk, _ackChunkBounds& bounds));
// Header size plus data size, saturated to 32 bits.
unsigned _ackChunkExtent(const SpChunk* chunk);
