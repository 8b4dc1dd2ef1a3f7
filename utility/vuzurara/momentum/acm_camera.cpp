/*
 * Drives the current environment's camera from four modules, each of which looks the camera up
 * again on every run and does nothing while it is off or no camera exists. Position and target
 * come from the leaf matrix given to ExecCallingNow. Roll and field of view come from degrees
 * summed by SetExternControlParam, so these must be sent before ExecCallingNow and cleared before
 * the next frame's sum begins. Relative modes build on an earlier value, so their effect
 * accumulates run by run.
 */
#include "utility/vuzurara/momentum/acm_camera.h"

#include "spangle/kernel/hy_spk_camera.h"
#include "spangle/kernel/hy_spk_env.h"
#include "utility/vuzurara/momentum/acm_motion_law.h"

SpkCamera* AcmCurrentCamera()
{
    return _gpCurrentEnv ? _gpCurrentEnv->camera : nullptr;
}

namespace {

bool _relative(const _ackMomBase* m)
{
    return AcmParam<_acmCameraParam>(m)->relative != 0;
}

// The leaf's translation, or the point p carried by the leaf matrix.
void _place(SpVector* out, const SpMatrix* m, bool relative, const SpVector* p)
{
    // With a leaf matrix that only translates by (0, 0, 2), a relative camera at (0, 0, 10) goes
    // to 12, then to 14 on the next run if nothing else moves it; an absolute one stays at (0, 0,
    // 2).
    if (relative)
        SpkMatrixCalcPoint(out, m, p);
    else
        out->Set(m->m[12], m->m[13], m->m[14], 1.0f);
}

}  // namespace

_acmCameraPosition::_acmCameraPosition(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
    : _ackMomBase(t, b, l), work(0.0f, 0.0f, 0.0f, 1.0f), point(0.0f, 0.0f, 0.0f, 0.0f)
{
    SetTag("MCMP");
    AcmParamRecord(this, sizeof(_acmCameraParam));
}

_acmCameraPosition::~_acmCameraPosition() = default;

_ackMomBase* _acmCameraPosition::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmCameraPosition(t, b, l);
}

unsigned _acmCameraPosition::GetId() { return 450; }

void _acmCameraPosition::ExecCallingNow(SpMatrix* m, float)
{
    SpkCamera* camera = AcmCurrentCamera();
    if (IsOff() || !m || !camera)
        return;
    const bool relative = _relative(this);
    if (relative) {
        camera->GetPosition(&work);
        work.w = 1.0f;
    }
    _place(&point, m, relative, &work);
    camera->SetPosition(&point);
}

_acmCameraTarget::_acmCameraTarget(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
    : _ackMomBase(t, b, l), work(0.0f, 0.0f, 0.0f, 1.0f)
{
    SetTag("MCMT");
    AcmParamRecord(this, sizeof(_acmCameraParam));
}

_acmCameraTarget::~_acmCameraTarget() = default;

_ackMomBase* _acmCameraTarget::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmCameraTarget(t, b, l);
}

unsigned _acmCameraTarget::GetId() { return 451; }

void _acmCameraTarget::ExecCallingNow(SpMatrix* m, float)
{
    SpkCamera* camera = AcmCurrentCamera();
    if (IsOff() || !m || !camera)
        return;
    const bool relative = _relative(this);
    SpVector from(0.0f, 0.0f, 0.0f, 1.0f);
    if (relative) {
        camera->GetTarget(&from);
        from.w = 1.0f;
    }
    _place(&work, m, relative, &from);
    camera->SetTarget(&work);
}

_acmCameraRoll::_acmCameraRoll(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
    : _ackMomBase(t, b, l), rollAdd(0.0f), rollApplied(0)
{
    SetTag("MCRL");
    AcmParamRecord(this, sizeof(_acmCameraParam));
}

_acmCameraRoll::~_acmCameraRoll() = default;

_ackMomBase* _acmCameraRoll::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmCameraRoll(t, b, l);
}

unsigned _acmCameraRoll::GetId() { return 452; }

void _acmCameraRoll::ExecCallingNow(SpMatrix*, float)
{
    SpkCamera* camera = AcmCurrentCamera();
    if (IsOff() || !camera)
        return;
    // Fractions of a unit are dropped: 10 degrees is 1820.44 units and becomes 1820. An absolute
    // roll with nothing sent sets the camera to 0.
    int32_t roll = AcmTruncate(rollAdd * ACM_CAMERA_DEGREE_TO_ANGLE);
    if (_relative(this))
        roll += camera->GetRoll() + rollApplied;
    camera->SetRoll(roll);
    // Keeps the running total, not this frame's share: while the camera reports 0, a relative 10
    // degrees per frame gives 1820, then 3640.
    rollApplied = roll;
}

void _acmCameraRoll::SetExternControlParam(unsigned index, float value)
{
    if (index == 0)
        rollAdd += value;
}

// rollApplied stays as it is, so clearing the sent degrees does not undo a relative roll.
void _acmCameraRoll::ClearExternControlParam() { rollAdd = 0.0f; }

_acmScreenPerspective::_acmScreenPerspective(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
    : _ackMomBase(t, b, l), fovAdd(0.0f)
{
    SetTag("MSCP");
}

_acmScreenPerspective::~_acmScreenPerspective() = default;

_ackMomBase* _acmScreenPerspective::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmScreenPerspective(t, b, l);
}

unsigned _acmScreenPerspective::GetId() { return 550; }

void _acmScreenPerspective::ExecCallingNow(SpMatrix*, float)
{
    SpkCamera* camera = AcmCurrentCamera();
    if (IsOff() || !camera)
        return;
    camera->fieldOfView = AcmTruncate(fovAdd * ACM_CAMERA_DEGREE_TO_ANGLE);
    // The field of view is written straight into the member, not through a setter, so the change
    // mark has to be raised here.
    camera->cameraChanged = 1;
}

void _acmScreenPerspective::SetExternControlParam(unsigned index, float value)
{
    if (index == 0)
        fovAdd += value;
}

void _acmScreenPerspective::ClearExternControlParam() { fovAdd = 0.0f; }
