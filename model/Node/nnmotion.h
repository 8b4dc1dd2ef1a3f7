// Motion records of motion files, frame mapping by play mode and the
// evaluation of a node motion for one node.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/Math/Math/nnmath.h"
#include "model/Node/nnnode.h"

// Motion type word (NNS_MOTION::type) and the play-mode bits that submotion
// interpolation words share with it.
inline constexpr uint32_t NNE_MOTIONTYPE_NODE = 0x1;
inline constexpr uint32_t NNE_MOTIONTYPE_CAMERA = 0x2;
inline constexpr uint32_t NNE_MOTIONTYPE_LIGHT = 0x4;
inline constexpr uint32_t NNE_MOTIONTYPE_MORPH = 0x8;
inline constexpr uint32_t NNE_MOTIONTYPE_MATERIAL = 0x10;
inline constexpr uint32_t NNE_MOTIONTYPE_KIND_MASK = 0x1F;
inline constexpr uint32_t NNE_MOTIONTYPE_TRIGGER = 0x40;
inline constexpr uint32_t NNE_MOTIONTYPE_NOREPEAT = 0x10000;
inline constexpr uint32_t NNE_MOTIONTYPE_CONSTREPEAT = 0x20000;
inline constexpr uint32_t NNE_MOTIONTYPE_REPEAT = 0x40000;
inline constexpr uint32_t NNE_MOTIONTYPE_MIRROR = 0x80000;
inline constexpr uint32_t NNE_MOTIONTYPE_PLAYMODE_MASK = 0x1F0000;

// Submotion channel (NNS_SUBMOTION::type) of node motions.
inline constexpr uint32_t NNE_SMOTTYPE_ROTATION_MASK = 0x7800;
inline constexpr uint32_t NNE_SMOTTYPE_ROTATION_X = 0x800;
inline constexpr uint32_t NNE_SMOTTYPE_ROTATION_Y = 0x1000;
inline constexpr uint32_t NNE_SMOTTYPE_ROTATION_Z = 0x2000;
inline constexpr uint32_t NNE_SMOTTYPE_ROTATION_XYZ = 0x3800;
inline constexpr uint32_t NNE_SMOTTYPE_QUATERNION = 0x4000;
inline constexpr uint32_t NNE_SMOTTYPE_TRANSLATION_MASK = 0x700;
inline constexpr uint32_t NNE_SMOTTYPE_TRANSLATION_X = 0x100;
inline constexpr uint32_t NNE_SMOTTYPE_TRANSLATION_Y = 0x200;
inline constexpr uint32_t NNE_SMOTTYPE_TRANSLATION_Z = 0x400;
inline constexpr uint32_t NNE_SMOTTYPE_TRANSLATION_XYZ = 0x700;
inline constexpr uint32_t NNE_SMOTTYPE_SCALE_MASK = 0x38000;
inline constexpr uint32_t NNE_SMOTTYPE_SCALE_X = 0x8000;
inline constexpr uint32_t NNE_SMOTTYPE_SCALE_Y = 0x10000;
inline constexpr uint32_t NNE_SMOTTYPE_SCALE_Z = 0x20000;
inline constexpr uint32_t NNE_SMOTTYPE_SCALE_XYZ = 0x38000;
inline constexpr uint32_t NNE_SMOTTYPE_USER_MASK = 0xC0000;
inline constexpr uint32_t NNE_SMOTTYPE_USER_UINT32 = 0x40000;
inline constexpr uint32_t NNE_SMOTTYPE_USER_FLOAT = 0x80000;
inline constexpr uint32_t NNE_SMOTTYPE_NODEHIDE = 0x100000;
inline constexpr uint32_t NNE_SMOTTYPE_ANGLE_FORMAT_MASK = 0x1C;
inline constexpr uint32_t NNE_SMOTTYPE_ANGLE_16 = 0x10;

struct NNS_SUBMOTION {
    uint32_t type;     // channel and key value format; 0 disables it
    uint32_t ip_type;  // interpolation kind, trigger bit and play mode
    int32_t id;        // target: the node index of node motions
    float start_frame;
    float end_frame;
    float key_start_frame;
    float key_end_frame;
    int32_t key_count;
    uint32_t key_size;  // not read
    const void* keys;
};

struct NNS_MOTION {
    uint32_t type;
    float start_frame;
    float end_frame;
    int32_t submotion_count;
    NNS_SUBMOTION* submotions;  // sorted by ascending target
};

static_assert(sizeof(NNS_SUBMOTION) == 40);
static_assert(offsetof(NNS_SUBMOTION, key_count) == 28);
static_assert(offsetof(NNS_SUBMOTION, keys) == 36);
static_assert(sizeof(NNS_MOTION) == 20);
static_assert(offsetof(NNS_MOTION, submotions) == 16);

// Submotion index carried between calls of evaluators outside the node walks.
extern int nngSubMotIdx;
// Object of the most recent matrix-palette motion evaluation, reported to the
// user motion callback; null before the first.
extern const NNS_OBJECT* nngCurrentMotionObject;

// Maps the frame by the play mode of a type or interpolation word over
// [start, end]; 1 when the word plays at that frame. Always writes *out.
int nnCalcMotionFrame(float* out, uint32_t word, float start, float end, float frame);

// Composes the node's local transform at the (already mapped) motion frame
// onto dst; returns the submotion index at which the next node's scan starts.
int nnCalcNodeMotionCore(NNS_MTX44* dst, int* hide, const NNS_MTX44* base, const NNS_NODE* node,
                         int node_index, const NNS_MOTION* motion, int submotion_index, float frame);

// 1 when a kernel ran; only the components the channel names are written.
int nnCalcMotionTranslate(const NNS_SUBMOTION* sub, float frame, float* xyz);
int nnCalcMotionScale(const NNS_SUBMOTION* sub, float frame, float* xyz);
// 0 nothing written, 1 Euler angles written, 2 the quaternion written.
int nnCalcMotionRotate(const NNS_SUBMOTION* sub, float frame, NNS_ANGLE3* angles, NNS_QUAT* quat,
                       int order);
// Runs the user-datum kernel into val->value; 0 without a callback installed
// or when a trigger kernel reports no trigger. Does not call the callback.
int nnCalcMotionUserData(NNS_USERMOTIONCALLBACK_VAL* val, const NNS_SUBMOTION* sub, float frame);
int nnCalcMotionNodeHide(const NNS_SUBMOTION* sub, float frame);
// Shared with the TRS, camera and light evaluators: the four single-float
// kernels by the submotion's kind (false when it has none), and the delivery
// of a user-data submotion to the callback with the object to report.
bool _nnInterpolateF1(const NNS_SUBMOTION* sub, float frame, float* out);
void _nnCallUserMotion(const NNS_SUBMOTION* sub, int sub_index, int node_index,
                       const NNS_MOTION* motion, float motion_frame, float key_frame,
                       const NNS_OBJECT* object);
// Sets status bit 0 of the nodes the motion's hide channels hide at the frame.
void nnCalcNodeHideMotion(uint32_t* status, const NNS_MOTION* motion, float frame);
