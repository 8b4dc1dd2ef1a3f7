// Keyframe interpolation: the key layouts of motion files and one kernel per
// key layout and interpolation kind.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/Math/Math/nnmath.h"

struct NNS_KEY_F1 {
    // Key times are floats here, so a key can sit between whole frames; the A16 layouts store
    // whole frames only.
    float frame;
    float value;
};
struct NNS_KEY_F2 {
    float frame;
    float value[2];
};
struct NNS_KEY_F3 {
    float frame;
    float x, y, z;
};
struct NNS_KEY_U1 {
    float frame;
    uint32_t value;
};
struct NNS_KEY_S32 {
    float frame;
    int32_t value;
};
struct NNS_KEY_A32_1 {
    float frame;
    // 32 bits leave room for more than one turn: with 0x10000 as a full turn, 0x28000 is two and a
    // half turns, which a 16-bit angle cannot hold.
    int32_t angle;
};
struct NNS_KEY_A32_3 {
    float frame;
    int32_t x, y, z;
};
// Half the size of NNS_KEY_A32_1. The frame is a whole number up to 32767, and the angle covers
// one turn as -0x8000 to 0x7FFF, so 0xC000 (three quarters) is stored as -0x4000.
struct NNS_KEY_A16_1 {
    int16_t frame;
    int16_t angle;
};
struct NNS_KEY_A16_3 {
    int16_t frame;
    // Four 16-bit fields with no padding give a stride of 8 bytes, half that of NNS_KEY_A32_3.
    int16_t x, y, z;
};
struct NNS_KEY_QUAT {
    float frame;
    // The quaternion follows the frame directly at offset 4, so the key needs 4-byte alignment
    // only and the stride is 20 bytes.
    NNS_QUAT value;
};
struct NNS_KEY_SISPLINE_F1 {
    float frame;
    float value;
    float in_slope;
    float out_slope;
};
struct NNS_KEY_SISPLINE_A32 {
    float frame;
    int32_t angle;
    float in_slope;
    float out_slope;
};
struct NNS_KEY_SISPLINE_A16 {
    int16_t frame;
    int16_t angle;
    // The slopes stay full floats in the 16-bit layout, so only the frame and angle shrink against
    // NNS_KEY_SISPLINE_A32.
    float in_slope;
    float out_slope;
};
// Handles are offsets from their own key: in towards the previous key, out
// towards the next.
struct NNS_KEY_BEZIER_F1 {
    float frame;
    float value;
    // Added to this key's own frame and value, a handle gives a control point: a key at frame 20
    // with in_dx -3 has its incoming control point at frame 17.
    float in_dx, in_dy;
    float out_dx, out_dy;
};
struct NNS_KEY_BEZIER_A32 {
    float frame;
    int32_t angle;
    float in_dx, in_dy;
    float out_dx, out_dy;
};

// The kernels take plain arrays of keys, so these sizes are the strides of the motion data. A
// field added or widened must fail here and not shift each key after the first.
static_assert(sizeof(NNS_KEY_F1) == 8);
static_assert(sizeof(NNS_KEY_F2) == 12);
static_assert(sizeof(NNS_KEY_F3) == 16);
static_assert(sizeof(NNS_KEY_U1) == 8);
static_assert(sizeof(NNS_KEY_S32) == 8);
static_assert(sizeof(NNS_KEY_A32_1) == 8);
static_assert(sizeof(NNS_KEY_A32_3) == 16);
static_assert(sizeof(NNS_KEY_A16_1) == 4);
static_assert(sizeof(NNS_KEY_A16_3) == 8);
static_assert(sizeof(NNS_KEY_QUAT) == 20);
static_assert(sizeof(NNS_KEY_SISPLINE_F1) == 16);
static_assert(sizeof(NNS_KEY_SISPLINE_A32) == 16);
static_assert(sizeof(NNS_KEY_SISPLINE_A16) == 12);
// The two 16-bit fields fill exactly 4 bytes, so the floats start aligned without padding.
static_assert(offsetof(NNS_KEY_SISPLINE_A16, in_slope) == 4);
static_assert(sizeof(NNS_KEY_BEZIER_F1) == 24);
static_assert(sizeof(NNS_KEY_BEZIER_A32) == 24);

// Interpolation kinds: the submotion's interpolation word masked with
// NNE_MOTIONIP_MASK.
inline constexpr uint32_t NNE_MOTIONIP_MASK = 0xE77;
// Each kind is a single bit, and the nine kinds together make up exactly NNE_MOTIONIP_MASK. A new
// kind needs its bit in the mask too, or masking would drop it. Bits outside the mask vanish: 0x82
// masked gives 0x2, linear.
inline constexpr uint32_t NNE_MOTIONIP_NONE = 0x1;
inline constexpr uint32_t NNE_MOTIONIP_LINEAR = 0x2;
inline constexpr uint32_t NNE_MOTIONIP_CONSTANT = 0x4;
inline constexpr uint32_t NNE_MOTIONIP_BEZIER = 0x10;
inline constexpr uint32_t NNE_MOTIONIP_SISPLINE = 0x20;
inline constexpr uint32_t NNE_MOTIONIP_TRIGGER = 0x40;
// The three quaternion kinds have bits of their own, apart from NNE_MOTIONIP_LINEAR, because a
// rotation may be blended as angles or as a quaternion.
inline constexpr uint32_t NNE_MOTIONIP_QUAT_LERP = 0x200;
inline constexpr uint32_t NNE_MOTIONIP_QUAT_SLERP = 0x400;
inline constexpr uint32_t NNE_MOTIONIP_QUAT_SQUAD = 0x800;

// Rotation order codes of the angle-triple quaternion kernels.
enum : int {
    // The letters give the order in which the rotations act on a point, as in the nnMakeRotate
    // makers: for XYZ, X acts first and Z last.
    NNE_ROTATION_XYZ = 0x000,
    NNE_ROTATION_XZY = 0x100,
    NNE_ROTATION_ZXY = 0x400,
};

// Length in frames of a trigger key's active window (1 at start).
extern float nngNodeUserMotionTriggerTime;

// Every kernel takes keys sorted by frame and a key count of at least 1.
void nnInterpolateConstantF1(const NNS_KEY_F1* keys, int n, float frame, float* out);
void nnInterpolateLinearF1(const NNS_KEY_F1* keys, int n, float frame, float* out);
void nnInterpolateSISplineF1(const NNS_KEY_SISPLINE_F1* keys, int n, float frame, float* out);
// The frame is not the curve parameter: frames follow a curve of their own, so nnSolveBezier has
// to turn the frame into t before the value curve can be read. With x0 0, out_dx 3, x1 9 and in_dx
// -3 the control frames are 0, 3, 6 and 9, evenly spaced, so frame 3 gives t = 1/3.
void nnInterpolateBezierF1(const NNS_KEY_BEZIER_F1* keys, int n, float frame, float* out);
// The bare float pointer does not show the length: an F2 result is two floats, an F3 result three.
void nnInterpolateConstantF2(const NNS_KEY_F2* keys, int n, float frame, float* out);
void nnInterpolateLinearF2(const NNS_KEY_F2* keys, int n, float frame, float* out);
void nnInterpolateConstantF3(const NNS_KEY_F3* keys, int n, float frame, float* out);
void nnInterpolateLinearF3(const NNS_KEY_F3* keys, int n, float frame, float* out);

void nnInterpolateConstantA32_1(const NNS_KEY_A32_1* keys, int n, float frame, int32_t* out);
void nnInterpolateLinearA32_1(const NNS_KEY_A32_1* keys, int n, float frame, int32_t* out);
void nnInterpolateSISplineA32_1(const NNS_KEY_SISPLINE_A32* keys, int n, float frame, int32_t* out);
void nnInterpolateBezierA32_1(const NNS_KEY_BEZIER_A32* keys, int n, float frame, int32_t* out);
void nnInterpolateConstantA32_3(const NNS_KEY_A32_3* keys, int n, float frame, NNS_ANGLE3* out);
void nnInterpolateLinearA32_3(const NNS_KEY_A32_3* keys, int n, float frame, NNS_ANGLE3* out);
// The keys hold three angles but no rotation order, so the caller passes one of the NNE_ROTATION
// codes. The result is a quaternion, unlike the Constant and Linear forms above, which give
// angles.
void nnInterpolateLerpA32_3(const NNS_KEY_A32_3* keys, int n, float frame, NNS_QUAT* out, int order);
void nnInterpolateSlerpA32_3(const NNS_KEY_A32_3* keys, int n, float frame, NNS_QUAT* out, int order);
void nnInterpolateSquadA32_3(const NNS_KEY_A32_3* keys, int n, float frame, NNS_QUAT* out, int order);

void nnInterpolateConstantA16_1(const NNS_KEY_A16_1* keys, int n, float frame, int16_t* out);
void nnInterpolateLinearA16_1(const NNS_KEY_A16_1* keys, int n, float frame, int16_t* out);
void nnInterpolateSISplineA16_1(const NNS_KEY_SISPLINE_A16* keys, int n, float frame, int16_t* out);
// The result is three 16-bit angles behind a bare pointer, not an NNS_ANGLE3, whose fields are 32
// bits wide.
void nnInterpolateConstantA16_3(const NNS_KEY_A16_3* keys, int n, float frame, int16_t* out);
void nnInterpolateLinearA16_3(const NNS_KEY_A16_3* keys, int n, float frame, int16_t* out);
void nnInterpolateLerpA16_3(const NNS_KEY_A16_3* keys, int n, float frame, NNS_QUAT* out, int order);
void nnInterpolateSlerpA16_3(const NNS_KEY_A16_3* keys, int n, float frame, NNS_QUAT* out, int order);
void nnInterpolateSquadA16_3(const NNS_KEY_A16_3* keys, int n, float frame, NNS_QUAT* out, int order);

// These keys already hold quaternions, so no rotation order is needed.
void nnInterpolateConstantQuat_4(const NNS_KEY_QUAT* keys, int n, float frame, NNS_QUAT* out);
void nnInterpolateLerpQuat_4(const NNS_KEY_QUAT* keys, int n, float frame, NNS_QUAT* out);
void nnInterpolateSlerpQuat_4(const NNS_KEY_QUAT* keys, int n, float frame, NNS_QUAT* out);
void nnInterpolateSquadQuat_4(const NNS_KEY_QUAT* keys, int n, float frame, NNS_QUAT* out);

void nnInterpolateConstantU1(const NNS_KEY_U1* keys, int n, float frame, uint32_t* out);
void nnInterpolateLinearU1(const NNS_KEY_U1* keys, int n, float frame, uint32_t* out);
// 1 while the key found is active (its frame through the trigger window), else 0.
int nnInterpolateTriggerU1(const NNS_KEY_U1* keys, int n, float frame, uint32_t* out);
void nnInterpolateConstantS32_1(const NNS_KEY_S32* keys, int n, float frame, int32_t* out);

// Parameter t at which the Bezier segment from x0 (out-handle dx out_dx) to
// x1 (in-handle dx in_dx) reaches the frame.
float nnSolveBezier(float x0, float out_dx, float x1, float in_dx, float frame);
