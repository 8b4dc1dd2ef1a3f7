#include "spangle/kernel/hy_spk_camera.h"

#include "model/Camera/nncamera.h"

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
    roll = 0;
    _changed();
    return 1;
}

int SpkCamera::AddRoll(int delta) { return SetRoll(delta + roll); }

void SpkCamera::_GetCameraMatrix(SpMatrix* out) const
{
    SpVector z, y, x;
    z.Init();
    SpkVectorSub(&z, &position, &target);
    SpkVectorNormalize(&z, &z);
    const float d = SpkVectorInnerProduct(&z, &upVector);
    y.Init();
    y.Set(upVector.x - d * z.x, upVector.y - d * z.y, upVector.z - d * z.z);
    SpkVectorNormalize(&y, &y);
    x.Init();
    SpkVectorOuterProduct(&x, &y, &z);

    SpMatrix& m = *out;
    m.m[0] = x.x, m.m[1] = x.y, m.m[2] = x.z, m.m[3] = 0.0f;
    m.m[4] = y.x, m.m[5] = y.y, m.m[6] = y.z, m.m[7] = 0.0f;
    m.m[8] = z.x, m.m[9] = z.y, m.m[10] = z.z, m.m[11] = 0.0f;
    m.m[12] = 0.0f, m.m[13] = 0.0f, m.m[14] = 0.0f, m.m[15] = 1.0f;
    SpkMatrixTranspose(&m, &m);
    m.m[12] = -SpkVectorInnerProduct(&x, &position);
    m.m[13] = -SpkVectorInnerProduct(&y, &position);
    m.m[14] = -SpkVectorInnerProduct(&z, &position);
    m.m[15] = 1.0f;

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
    return &viewMatrix;
}

int SpkCamera::IsUpdateCamera()
{
    const int changed = cameraChanged;
    cameraChanged = 0;
    return changed;
}
