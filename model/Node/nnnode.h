// Node records of model files, node status lists, node name lists and the
// process-wide user motion callback.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/Math/Math/nnmath.h"

struct NNS_MOTION;
struct NNS_OBJECT;

// Node flags (NNS_NODE::type).
enum : uint32_t {
    NNE_NODETYPE_NO_TRANSLATION = 0x1,
    NNE_NODETYPE_NO_ROTATION = 0x2,
    NNE_NODETYPE_NO_SCALE = 0x4,
    NNE_NODETYPE_WORLD_PALETTE = 0x8,
    NNE_NODETYPE_HIDE = 0x10,
    NNE_NODETYPE_HIDE_TREE = 0x20,
    NNE_NODETYPE_INVBIND_TRANSLATION = 0x40,
    NNE_NODETYPE_INVBIND_ORTHO = 0x80,
    NNE_NODETYPE_ROTATE_ORDER_MASK = 0xF00,
    NNE_NODETYPE_ROTATE_XZY = 0x100,
    NNE_NODETYPE_ROTATE_ZXY = 0x400,
    NNE_NODETYPE_BASE_ORIENTATION = 0x1000,
    NNE_NODETYPE_BASE_POSITION = 0x2000,
    NNE_NODETYPE_SIIK_ROOT1 = 0x4000,
    NNE_NODETYPE_SIIK_ROOT2 = 0x8000,
    NNE_NODETYPE_SIIK_JOINT2 = 0x10000,
    NNE_NODETYPE_SIIK_BEND_OTHER = 0x20000,
    NNE_NODETYPE_SIIK_MASK = 0x1C000,
    NNE_NODETYPE_NORMALIZE_X = 0x40000,
    NNE_NODETYPE_NORMALIZE_Y = 0x80000,
    NNE_NODETYPE_NORMALIZE_Z = 0x100000,
    NNE_NODETYPE_CLIP_BOX = 0x200000,
    NNE_NODETYPE_CLIP_BOX_OFF = 0x400000,
};

// Node status word bits.
enum : uint32_t {
    NNE_NODESTATUS_HIDE = 0x1,
    NNE_NODESTATUS_INSIDE = 0x2,
    NNE_NODESTATUS_CROSS_NEAR = 0x4,
    NNE_NODESTATUS_CROSS_FAR = 0x8,
    NNE_NODESTATUS_OUTSIDE = 0x10,
    NNE_NODESTATUS_OUTSIDE_DRAWN = 0x400,
};

struct NNS_NODE {
    uint32_t type;
    int16_t matrix_id;  // palette slot, -1 for none
    int16_t parent;     // -1 for the root
    int16_t child;      // first child, -1 for none
    int16_t sibling;    // next sibling, -1 for none
    NNS_VEC3 translation;
    NNS_ANGLE3 rotation;
    NNS_VEC3 scale;
    NNS_MTX44 inv_init_mtx;  // model space to the node's space at bind time
    NNS_VEC3 center;         // bounding sphere centre in the node's space
    float radius;            // 0: no bounds
    uint32_t reserved;
    NNS_VEC3 box;  // box extents about the centre; bone length on SI IK nodes
};

static_assert(sizeof(NNS_NODE) == 144);
static_assert(offsetof(NNS_NODE, matrix_id) == 4);
static_assert(offsetof(NNS_NODE, sibling) == 10);
static_assert(offsetof(NNS_NODE, translation) == 12);
static_assert(offsetof(NNS_NODE, rotation) == 24);
static_assert(offsetof(NNS_NODE, scale) == 36);
static_assert(offsetof(NNS_NODE, inv_init_mtx) == 48);
static_assert(offsetof(NNS_NODE, center) == 112);
static_assert(offsetof(NNS_NODE, radius) == 124);
static_assert(offsetof(NNS_NODE, reserved) == 128);
static_assert(offsetof(NNS_NODE, box) == 132);

struct NNS_NODENAME {
    int32_t index;
    const char* name;
};

enum : int32_t {
    NNE_NODENAME_SORT_INDEX = 0,
    NNE_NODENAME_SORT_NAME = 1,
};

struct NNS_NODENAMELIST {
    int32_t type;  // NNE_NODENAME_SORT_INDEX or NNE_NODENAME_SORT_NAME
    int32_t count;
    NNS_NODENAME* names;
};

static_assert(sizeof(NNS_NODENAME) == 8);
static_assert(sizeof(NNS_NODENAMELIST) == 12);
static_assert(offsetof(NNS_NODENAMELIST, names) == 8);

// Lives on the evaluator's stack for the duration of one callback.
struct NNS_USERMOTIONCALLBACK_VAL {
    int32_t node_index;
    float frame;
    union {
        uint32_t u;
        float f;
    } value;
    const NNS_MOTION* motion;
    int32_t submotion_index;
    uint32_t submotion_type;
    uint32_t submotion_ip_type;
    const NNS_OBJECT* object;
};

static_assert(sizeof(NNS_USERMOTIONCALLBACK_VAL) == 32);

typedef void (*NNS_NODEUSERMOTION_CALLBACK)(NNS_USERMOTIONCALLBACK_VAL* val);

// Null disables the user-data channels of node motions.
extern NNS_NODEUSERMOTION_CALLBACK nngNodeUserMotionCallbackFunc;

void nnSetUpNodeStatusList(uint32_t* status, int count, uint32_t value);
void nnSetUpNodeStatusList2(uint32_t* status, float* depth, int count, uint32_t value);
const char* nnGetNodeName(const NNS_NODENAMELIST* list, int index);
int nnGetNodeIndex(const NNS_NODENAMELIST* list, const char* name);
void nnSetNodeUserMotionCallback(NNS_NODEUSERMOTION_CALLBACK func);
NNS_NODEUSERMOTION_CALLBACK nnGetNodeUserMotionCallback();
void nnSetNodeUserMotionTriggerTime(float frames);
