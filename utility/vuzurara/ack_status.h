// The status records of a playing effect: the trunk's, each branch's and each
// leaf's, the context every momentum module is made with and reads each frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "spangle/nn/hy_spk_math.h"
#include "utility/vuzurara/ack_data_format.h"

class AckDataInst;
class AckMomServer;
class SpkSpangleBase;

typedef void (*AckMessageCallBack)(unsigned kind, float time, int value1, int value2);

// Embedded in the trunk; the trunk fills it when it is made.
struct _ackTrunkStatus {
    SpMatrix matrix;  // the trunk's world matrix; branches start from it
    SpMatrix matrix2;
    AckDataInst* dataInst;
    void* lightServer;  // always null
    AckMomServer* momServer;
    SpkSpangleBase* coordinateObject;  // the scene object the branches follow, or null
    AckMessageCallBack messageCallBack;
    float fixedStep;     // the trunk's constructor step
    float step;          // this frame's step
    float deferredStep;  // step of a second exec in one frame
    SpColorReal color;   // each leaf starts its frame from it
    uint32_t debug;
    uint32_t sortedDraw;  // leaves hand their spangles to the depth-sort manager
    uint32_t execDone;
};

// The branch's running state from its matrix on, as modules see it.
struct _ackBranchStatus {
    SpMatrix matrix;
    float branchTime;  // frames since the branch started
    int32_t repeatCount;
    uint32_t flagBit2;
    uint32_t flagBit9;
    uint32_t spangleGroup;
    SpkSpangleBase* coordinateObject;  // the object whose nodes modules follow, or null
};

// Leaf flags.
inline constexpr uint16_t ACK_LEAF_COLOR_SET = 0x2;
inline constexpr uint16_t ACK_LEAF_DETACHED = 0x4;
inline constexpr uint16_t ACK_LEAF_TIME_RATE = 0x10;

// The leaf's state from its scene object on, as modules see it.
struct _ackLeafStatus {
    SpkSpangleBase* spangle;
    uint32_t resourceKind;  // 0 model, 8 primitive with a texture list
    _acdLeafResource* resourceList;
    float localTimeRate;
    uint16_t makeCount;  // leaves made in the same batch
    uint16_t makeIndex;  // this leaf's index in it
    uint16_t leafFlags;
    _acdLeafControl* leafData;
};

static_assert(sizeof(void*) != 4 || (sizeof(_ackTrunkStatus) == 188 && offsetof(_ackTrunkStatus, dataInst) == 128 &&
                                     offsetof(_ackTrunkStatus, fixedStep) == 148 &&
                                     offsetof(_ackTrunkStatus, color) == 160 && offsetof(_ackTrunkStatus, debug) == 176),
              "trunk status");
static_assert(sizeof(void*) != 4 || (sizeof(_ackBranchStatus) == 88 && offsetof(_ackBranchStatus, branchTime) == 64 &&
                                     offsetof(_ackBranchStatus, coordinateObject) == 84),
              "branch status");
static_assert(sizeof(void*) != 4 || (sizeof(_ackLeafStatus) == 28 && offsetof(_ackLeafStatus, localTimeRate) == 12 &&
                                     offsetof(_ackLeafStatus, leafFlags) == 20 && offsetof(_ackLeafStatus, leafData) == 24),
              "leaf status");
