/*
 * Keeps the camera's fields and derives the view matrix from them on demand. Setters raise two
 * independent flags: UpdateMatrix consumes matrixDirty and IsUpdateCamera consumes cameraChanged,
 * so fetching the matrix does not hide a change from the code that polls for it. Writing a public
 * field directly raises neither.
 */
#include "spangle/kernel/hy_spk_camera.h"

#include "model/Camera/nncamera.h"

// The field of view of 8190 is 8190 / 65536 of a turn, just under 45 degrees. The matrix starts
// dirty, so the first GetMatrix builds it.
SpkCamera::SpkCamera()
    : position(0.0f, 0.0f, 200.0f, 1.0f), target(0.0f, 0.0f, 0.0f, 1.0f), upVector(0.0f, 1.0f, 0.0f, 0.0f), roll(0),
      fieldOfView(8190), nearClip(1.0f), farClip(10000.0f), aspect(1024.0f / 768.0f), word(0), matrixDirty(1),
      cameraChanged(0)
{
    SetTag("SPCM");
    SpkMatrixUnit(&viewMatrix);
}

SpkCamera::~SpkCamera() = default;

void SpkCamera::_changed()
{
    matrixDirty = 1;
    cameraChanged = 1;
}

int SpkCamera::SetPosition(const SpVector* v) { return SetPosition(v->x, v->y, v->z); }

int SpkCamera::SetPosition(float x, float y, float z)
{
    position.Set(x, y, z);
    _changed();
    return 1;
}

int SpkCamera::SetTarget(const SpVector* v) { return SetTarget(v->x, v->y, v->z); }

int SpkCamera::SetTarget(float x, float y, float z)
{
    target.Set(x, y, z);
    _changed();
    return 1;
}

int SpkCamera::SetUpVector(const SpVector* v) { return SetUpVector(v->x, v->y, v->z); }

int SpkCamera::SetUpVector(float x, float y, float z)
{
    upVector.Set(x, y, z);
    _changed();
    return 1;
}

void SpkCamera::GetPosition(SpVector* out) const { *out = position; }
void SpkCamera::GetTarget(SpVector* out) const { *out = target; }
void SpkCamera::GetUpVector(SpVector* out) const { *out = upVector; }

// The up vector is computed from the position and target of this moment, so set those first; the
// previous up vector is not an input.
int SpkCamera::SetRoll(int r)
{
    NNS_CAMERA_TARGET_ROLL rollCamera;
    rollCamera.user = 0;
    rollCamera.fovy = fieldOfView;
    rollCamera.aspect = aspect;
    rollCamera.znear = nearClip;
    rollCamera.zfar = farClip;
    rollCamera.position = {position.x, position.y, position.z};
    rollCamera.target = {target.x, target.y, target.z};
    rollCamera.roll = r;
    const NNS_CAMERAPTR pointer = {NNE_CAMERATYPE_TARGET_ROLL, &rollCamera};
    NNS_CAMERA_TARGET_UPVECTOR converted;
    nnConvertCameraPointerUpVectorCamera(&converted, &pointer);
    upVector.Set(converted.up_vector.x, converted.up_vector.y, converted.up_vector.z);
    // The roll now lives in the up vector; kept here as well, it would make _GetCameraMatrix turn
    // the view twice.
    roll = 0;
    _changed();
    return 1;
}

int SpkCamera::AddRoll(int delta) { return SetRoll(delta + roll); }

// The look-at part is the model library's up-vector camera: z from the target
// to the position, y the up vector made perpendicular to z, x = y x z, and the
// eye moved to the origin. A stored roll then turns the view about its z axis.
void SpkCamera::_GetCameraMatrix(SpMatrix* out) const
{
    NNS_CAMERA_TARGET_UPVECTOR lookAt = {};
    lookAt.position = {position.x, position.y, position.z};
    lookAt.target = {target.x, target.y, target.z};
    lookAt.up_vector = {upVector.x, upVector.y, upVector.z};
    nnMakeTargetUpVectorCameraViewMatrix(out, &lookAt);

    // The constant is 1 / 65536, turning 16-bit turns into radians: a roll of 16384 gives about
    // -1.5708, a quarter turn backwards.
    const float angle = float(0 - roll) * 0.0000152587890625f * 3.1415927f * 2.0f;
    SpMatrix r;
    SpkMatrixUnit(&r);
    SpkMatrixRotateXYZRadian(&r, 0.0f, 0.0f, angle, nullptr);
    SpkMatrixMul(out, &r, out);
}

void SpkCamera::UpdateMatrix()
{
    if (!matrixDirty)
        return;
    _GetCameraMatrix(&viewMatrix);
    matrixDirty = 0;
}

SpMatrix* SpkCamera::GetMatrix()
{
    UpdateMatrix();
    return &viewMatrix;
}

SpMatrix* SpkCamera::GetMatrix(SpMatrix* out)
{
    UpdateMatrix();
    SpkMatrixCopy(out, &viewMatrix);
    // Returns the camera's own matrix, not out, so later updates show through it.
    return &viewMatrix;
}

int SpkCamera::IsUpdateCamera()
{
    const int changed = cameraChanged;
    // Reading clears the flag, so a second poller would miss the change.
    cameraChanged = 0;
    return changed;
}
