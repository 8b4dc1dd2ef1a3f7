/*
 * Swings the angles of a matrix between bounds given in degrees. ExecCalling1st turns the period
 * and bounds into speed, center and amplitude, ExecCallingNow evaluates the swing at the counter,
 * and _Apply rotates by the result. Angles come from the counter each time instead of being
 * accumulated, so no rounding error builds up.
 */
#include "utility/vuzurara/momentum/acm_rotate_sin.h"

namespace {

// Evaluates the swing in float degrees first and converts to a rotation last. The axes share one
// speed and phase but have their own center and amplitude.
void _acmOscillationAngles(SpRotation* r, float speed, float phase, const SpVector* center,
                           const SpVector* amplitude, float t)
{
    SpVector v;
    AcmOscillationValue(&v, speed, phase, center, amplitude, t);
    AcmDegreesToRotation(r, v.x, v.y, v.z);
}

}  // namespace

_acmRotateSin::_acmRotateSin(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
    : _acmApplyModule(trunk, branch, leaf), speed(0.0f)
{
    SetTag("MRSI");
    rotation.Set(0, 0, 0);
    center.Set(0.0f, 0.0f, 0.0f, 0.0f);
    amplitude.Set(0.0f, 0.0f, 0.0f, 0.0f);
    AcmParamRecord(this, sizeof(_acmSinParam));
}

_acmRotateSin::~_acmRotateSin() = default;

_ackMomBase* _acmRotateSin::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmRotateSin(trunk, branch, leaf);
}

unsigned _acmRotateSin::GetId() { return 26; }

void _acmRotateSin::ExecCalling1st(SpMatrix*, float)
{
    const _acmSinParam* p = AcmParam<_acmSinParam>(this);
    // bounds is indexed by axis, then by end, while the start function wants one vector per end.
    // Bounds {-10, 10}, {0, 90}, {5, 5} become (-10, 0, 5) and (10, 90, 5).
    const SpVector b1(p->bounds[0][0], p->bounds[1][0], p->bounds[2][0]);
    const SpVector b2(p->bounds[0][1], p->bounds[1][1], p->bounds[2][1]);
    // Done once per start, since these values depend on the record alone; updates before this
    // would see the zeros from the constructor.
    AcmOscillationStart(p->period, &b1, &b2, &speed, &center, &amplitude);
    AcmStartApply(this);
}

void _acmRotateSin::ExecCallingNow(SpMatrix*, float)
{
    const _acmSinParam* p = AcmParam<_acmSinParam>(this);
    // The phase is read from the record at each update, and the step is not needed because the
    // counter fixes the position.
    _acmOscillationAngles(&rotation, speed, p->phase, &center, &amplitude, AcmCounter(this, p->counterKind));
}

void _acmRotateSin::_Apply(SpMatrix* m) { SpkMatrixRotate(m, &rotation, nullptr); }

_acmRotateRandomSin::_acmRotateRandomSin(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
    : _acmApplyModule(trunk, branch, leaf), speed(0.0f), phase(0.0f)
{
    SetTag("RRSI");
    rotation.Set(0, 0, 0);
    center.Set(0.0f, 0.0f, 0.0f, 0.0f);
    amplitude.Set(0.0f, 0.0f, 0.0f, 0.0f);
    AcmParamRecord(this, offsetof(_acmRandomSinParam, uniform));
}

_acmRotateRandomSin::~_acmRotateRandomSin() = default;

_ackMomBase* _acmRotateRandomSin::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmRotateRandomSin(trunk, branch, leaf);
}

unsigned _acmRotateRandomSin::GetId() { return 27; }

void _acmRotateRandomSin::_SetValueRandomParam()
{
    // Draws the phase together with the speed and bounds, so one call replaces the whole swing.
    AcmRandomOscillation(this, AcmParam<_acmRandomSinParam>(this), false, &speed, &center, &amplitude, &phase);
}

void _acmRotateRandomSin::_SetResult()
{
    const float t = AcmCounter(this, AcmParam<_acmRandomSinParam>(this)->counterKind);
    _acmOscillationAngles(&rotation, speed, phase, &center, &amplitude, t);
}

void _acmRotateRandomSin::ExecCalling1st(SpMatrix*, float)
{
    _SetValueRandomParam();
    // The angle is computed here because the first update leaves it alone.
    _SetResult();
    AcmStartApply(this);
}

void _acmRotateRandomSin::ExecCallingNow(SpMatrix*, float step)
{
    if (AcmUpdatedOnce(this)) {
        // The redraw precedes _SetResult so that the new swing applies in this update. The angle
        // may jump, as it is evaluated afresh at the counter.
        if (AcmRedraws(this, AcmParam<_acmRandomSinParam>(this)->randomKind, step))
            _SetValueRandomParam();
        _SetResult();
    }
    AcmSetUpdatedOnce(this);
}

void _acmRotateRandomSin::_Apply(SpMatrix* m) { SpkMatrixRotate(m, &rotation, nullptr); }
