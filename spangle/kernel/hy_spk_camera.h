// The camera of a scene environment: position, target, up vector and roll with
// the projection values the graphics framework copies. The view matrix is
// rebuilt lazily; a second flag tells the framework that the camera changed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "spangle/kernel/hy_spk_base.h"
#include "spangle/nn/hy_spk_math.h"

class SpkCamera : public SpkBase {
public:
    SpkCamera();
    ~SpkCamera() override;
    SpkCamera(const SpkCamera&) = delete;
    SpkCamera& operator=(const SpkCamera&) = delete;

    // Setters write x, y and z (w keeps its value), mark the matrix dirty and
    // the camera changed, and return 1.
    int SetPosition(const SpVector* v);
    int SetPosition(float x, float y, float z);
    int SetTarget(const SpVector* v);
    int SetTarget(float x, float y, float z);
    int SetUpVector(const SpVector* v);
    int SetUpVector(float x, float y, float z);
    void GetPosition(SpVector* out) const;
    void GetTarget(SpVector* out) const;
    void GetUpVector(SpVector* out) const;

    // Turn the roll into a new up vector through the model library's
    // target-roll camera; the roll field is left 0. Both return 1.
    int SetRoll(int roll);
    int AddRoll(int delta);
    int GetRoll() const { return roll; }
    void GetRoll(int* out) const { *out = roll; }

    // The view matrix, rebuilt first when dirty.
    SpMatrix* GetMatrix();
    SpMatrix* GetMatrix(SpMatrix* out);
    void UpdateMatrix();
    // Builds the view matrix from the current fields into out; no flag changes.
    void _GetCameraMatrix(SpMatrix* out) const;

    // The camera-changed flag, cleared by the call.
    int IsUpdateCamera();

    SpMatrix viewMatrix;
    SpVector position;
    SpVector target;
    SpVector upVector;
    int32_t roll;         // 16-bit turns
    int32_t fieldOfView;  // 16-bit turns, full vertical angle
    float nearClip;
    float farClip;
    float aspect;
    uint32_t word;
    int32_t matrixDirty;
    int32_t cameraChanged;

private:
    void _changed();
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(SpkCamera, viewMatrix) == 16 && offsetof(SpkCamera, position) == 80 &&
              offsetof(SpkCamera, upVector) == 112 && offsetof(SpkCamera, roll) == 128 &&
              offsetof(SpkCamera, aspect) == 144 && offsetof(SpkCamera, cameraChanged) == 156 &&
              sizeof(SpkCamera) == 160);
#pragma GCC diagnostic pop
