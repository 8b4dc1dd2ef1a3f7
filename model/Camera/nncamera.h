// Camera records of the four kinds, their view and perspective matrices,
// camera motion and the editing operations of the up-vector camera.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/Math/Math/nnmath.h"
#include "model/Node/nnmotion.h"

enum : uint32_t {
    NNE_CAMERATYPE_TARGET_ROLL = 0xFF,
    NNE_CAMERATYPE_TARGET_UPVECTOR = 0x17F,
    NNE_CAMERATYPE_TARGET_UPTARGET = 0x27F,
    NNE_CAMERATYPE_ROTATION = 0xC3F,
};

// Rotation types of rotation cameras and rotation lights.
enum : int32_t {
    NNE_CAMERA_ROTATION_XYZ = 0,
    NNE_CAMERA_ROTATION_XZY = 1,
    NNE_CAMERA_ROTATION_ZXY = 4,
};

struct NNS_CAMERAPTR {
    uint32_t type;
    void* camera;
};

struct NNS_CAMERA_TARGET_ROLL {
    uint32_t user;
    int32_t fovy;  // full vertical angle, 16-bit turns
    float aspect;
    float znear;
    float zfar;
    NNS_VEC3 position;
    NNS_VEC3 target;
    int32_t roll;
};

struct NNS_CAMERA_TARGET_UPVECTOR {
    uint32_t user;
    int32_t fovy;
    float aspect;
    float znear;
    float zfar;
    NNS_VEC3 position;
    NNS_VEC3 target;
    NNS_VEC3 up_vector;
};

struct NNS_CAMERA_TARGET_UPTARGET {
    uint32_t user;
    int32_t fovy;
    float aspect;
    float znear;
    float zfar;
    NNS_VEC3 position;
    NNS_VEC3 target;
    NNS_VEC3 up_target;  // the up direction is up_target - position
};

struct NNS_CAMERA_ROTATION {
    uint32_t user;
    int32_t fovy;
    float aspect;
    float znear;
    float zfar;
    NNS_VEC3 position;
    int32_t rotation_type;
    NNS_ANGLE3 rotation;
};

// A camera copy: the pointer record followed by room for the largest record;
// nnCalcCameraMotion points ptr.camera at data.
struct NNS_CAMERA_COPY {
    NNS_CAMERAPTR ptr;
    uint32_t data[14];
};

static_assert(sizeof(NNS_CAMERAPTR) == 8);
static_assert(sizeof(NNS_CAMERA_TARGET_ROLL) == 48);
static_assert(offsetof(NNS_CAMERA_TARGET_ROLL, position) == 20);
static_assert(offsetof(NNS_CAMERA_TARGET_ROLL, target) == 32);
static_assert(offsetof(NNS_CAMERA_TARGET_ROLL, roll) == 44);
static_assert(sizeof(NNS_CAMERA_TARGET_UPVECTOR) == 56);
static_assert(offsetof(NNS_CAMERA_TARGET_UPVECTOR, up_vector) == 44);
static_assert(sizeof(NNS_CAMERA_TARGET_UPTARGET) == 56);
static_assert(offsetof(NNS_CAMERA_TARGET_UPTARGET, up_target) == 44);
static_assert(sizeof(NNS_CAMERA_ROTATION) == 48);
static_assert(offsetof(NNS_CAMERA_ROTATION, rotation_type) == 32);
static_assert(offsetof(NNS_CAMERA_ROTATION, rotation) == 36);
static_assert(sizeof(NNS_CAMERA_COPY) == 64);

// 48 for target-roll and rotation cameras, 56 for any other type.
size_t nnEstimateCameraBufferSize(uint32_t type);

void nnMakeTargetRollCameraViewMatrix(NNS_MTX44* view, const NNS_CAMERA_TARGET_ROLL* camera);
void nnMakeTargetUpVectorCameraViewMatrix(NNS_MTX44* view, const NNS_CAMERA_TARGET_UPVECTOR* camera);
void nnMakeTargetUpTargetCameraViewMatrix(NNS_MTX44* view, const NNS_CAMERA_TARGET_UPTARGET* camera);
void nnMakeRotationCameraViewMatrix(NNS_MTX44* view, const NNS_CAMERA_ROTATION* camera);
void nnMakeVectorCameraViewMatrix(NNS_MTX44* view, const NNS_VEC3* position, const NNS_VEC3* x,
                                  const NNS_VEC3* y, const NNS_VEC3* z);
// Unknown types leave the matrix untouched.
void nnMakeCameraPointerViewMatrix(NNS_MTX44* view, const NNS_CAMERAPTR* camera);
// Unknown types build from all-zero arguments.
void nnMakeCameraPointerPerspectiveMatrix(NNS_MTX44* projection, const NNS_CAMERAPTR* camera);
void nnConvertCameraPointerUpVectorCamera(NNS_CAMERA_TARGET_UPVECTOR* dst,
                                          const NNS_CAMERAPTR* camera);

// Rebuilds copy from source, then animates it when the motion is a camera
// motion that plays at the frame. copy must hold 64 bytes.
void nnCalcCameraMotion(NNS_CAMERAPTR* copy, const NNS_CAMERAPTR* source, const NNS_MOTION* motion,
                        float frame);
void nnCalcCameraMotionCore(NNS_CAMERAPTR* dst, const NNS_CAMERAPTR* source,
                            const NNS_MOTION* motion, float frame);
// One channel at a local frame; 1 when a kernel ran.
int nnCalcMotionCameraXYZ(const NNS_SUBMOTION* sub, float frame, float* xyz);
int nnCalcMotionCameraAngle(const NNS_SUBMOTION* sub, float frame, int32_t* angle);
int nnCalcMotionCameraScalar(const NNS_SUBMOTION* sub, float frame, float* value);

void nnTransformUpVectorCameraLocal(NNS_VEC3* out, const NNS_CAMERA_TARGET_UPVECTOR* camera,
                                    float x, float y, float z);
void nnMoveUpVectorCameraLocal(NNS_CAMERA_TARGET_UPVECTOR* camera, float x, float y, float z);
void nnRotateUpVectorCameraLevelAroundTarget(NNS_CAMERA_TARGET_UPVECTOR* camera, int angle);
void nnRotateUpVectorCameraAroundTargetH(NNS_CAMERA_TARGET_UPVECTOR* camera, int angle);
void nnRotateUpVectorCameraAroundTargetV(NNS_CAMERA_TARGET_UPVECTOR* camera, int angle);
void nnMoveTargetUpVectorCamera(NNS_CAMERA_TARGET_UPVECTOR* camera, float distance);
void nnApproachTargetUpVectorCamera(NNS_CAMERA_TARGET_UPVECTOR* camera, float distance);
void nnApproachTargetUpVectorCameraLevel(NNS_CAMERA_TARGET_UPVECTOR* camera, float distance);
void nnYawUpVectorCamera(NNS_CAMERA_TARGET_UPVECTOR* camera, int angle);
void nnPitchUpVectorCamera(NNS_CAMERA_TARGET_UPVECTOR* camera, int angle);
void nnRollUpVectorCamera(NNS_CAMERA_TARGET_UPVECTOR* camera, int angle);

// Shared with light motion: the submotion's local frame when the motion frame
// lies in its range and its own play mode plays.
int _nnCalcSubMotionLocalFrame(const NNS_SUBMOTION* sub, float frame, float* local);
// The four single-float kernels by the submotion's kind; 1 when one ran.
int _nnCalcMotionFloat1(const NNS_SUBMOTION* sub, float frame, float* out);
// A rotation channel that gives Euler angles; quaternion kinds change nothing.
int _nnCalcMotionEulerAngles(const NNS_SUBMOTION* sub, float frame, NNS_ANGLE3* angles);
// Linear or constant three-float keys; 1 when one ran.
int _nnCalcMotionFloat3(const NNS_SUBMOTION* sub, float frame, float* out);
