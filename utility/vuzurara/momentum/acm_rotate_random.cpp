/*
 * Turns a matrix by angles derived from randomly drawn degrees. ExecCalling1st draws value and,
 * for the rate and acceleration modules, works out a starting angle; ExecCallingNow may draw again
 * when AcmRedraws says so and then updates rotation for _Apply. The order of draw and use matters
 * in each method, because value is shared between them and the constructors leave it unset.
 */
#include "utility/vuzurara/momentum/acm_rotate_random.h"

namespace {

// The rotation records end before the uniform flag of the scale records.
constexpr unsigned kNormalSize = offsetof(_acmRandomNormalParam, uniform);
// Used by both the rate and the acceleration module, which read the same record layout.
constexpr unsigned kRateSize = offsetof(_acmRandomRateParam, uniform);

}  // namespace

_acmRotateRandomNormal::_acmRotateRandomNormal(_ackTrunkStatus* trunk, _ackBranchStatus* branch,
                                               _ackLeafStatus* leaf)
    : _acmApplyModule(trunk, branch, leaf)
{
    SetTag("RRNO");
    rotation.Set(0, 0, 0);
    AcmParamRecord(this, kNormalSize);
}

_acmRotateRandomNormal::~_acmRotateRandomNormal() = default;

_ackMomBase* _acmRotateRandomNormal::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmRotateRandomNormal(trunk, branch, leaf);
}

unsigned _acmRotateRandomNormal::GetId() { return 23; }

void _acmRotateRandomNormal::_SetValueRandom()
{
    const _acmRandomNormalParam* p = AcmParam<_acmRandomNormalParam>(this);
    // The last argument is a constant because the rotation record stops before the uniform flag.
    _SetValueRandomVector(&value, p->randomKind, p->first, p->second, false);
}

void _acmRotateRandomNormal::ExecCalling1st(SpMatrix*, float)
{
    // This first draw gives value its contents; an update without it would use undefined degrees
    // whenever no redraw took place.
    _SetValueRandom();
    AcmStartApply(this);
}

void _acmRotateRandomNormal::ExecCallingNow(SpMatrix*, float step)
{
    // The redraw comes before the conversion, so new degrees show in the same update. As rotation
    // is replaced each time, a redraw makes the angle jump.
    if (AcmRedraws(this, AcmParam<_acmRandomNormalParam>(this)->randomKind, step))
        _SetValueRandom();
    AcmDegreesToRotation(&rotation, value.x * step, value.y * step, value.z * step);
    AcmSetUpdatedOnce(this);
}

void _acmRotateRandomNormal::_Apply(SpMatrix* m) { SpkMatrixRotate(m, &rotation, nullptr); }

_acmRotateRandomAdd::_acmRotateRandomAdd(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
    : _acmApplyModule(trunk, branch, leaf)
{
    SetTag("RRAD");
    rotation.Set(0, 0, 0);
    AcmParamRecord(this, kRateSize);
}

_acmRotateRandomAdd::~_acmRotateRandomAdd() = default;

_ackMomBase* _acmRotateRandomAdd::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmRotateRandomAdd(trunk, branch, leaf);
}

unsigned _acmRotateRandomAdd::GetId() { return 24; }

void _acmRotateRandomAdd::_SetValueRandom()
{
    const _acmRandomRateParam* p = AcmParam<_acmRandomRateParam>(this);
    _SetValueRandomVector(&value, p->randomKind, p->first, p->second, false);
}

void _acmRotateRandomAdd::ExecCalling1st(SpMatrix*, float)
{
    // The draw must come first, as the starting angle uses it: a drawn rate of 6 at counter 5
    // starts at 30 degrees.
    _SetValueRandom();
    const float g = AcmCounter(this, AcmParam<_acmRandomRateParam>(this)->counterKind);
    AcmDegreesToRotation(&rotation, value.x * g, value.y * g, value.z * g);
    AcmStartApply(this);
}

void _acmRotateRandomAdd::ExecCallingNow(SpMatrix*, float step)
{
    // The first update skips both the redraw and the addition, leaving the starting angle and the
    // rate behind it in place for one update.
    if (AcmUpdatedOnce(this)) {
        // A redraw changes only the rate from here on; the angle reached is kept. At 30 degrees, a
        // new rate of -2 with step 1 leads to 28.
        if (AcmRedraws(this, AcmParam<_acmRandomRateParam>(this)->randomKind, step))
            _SetValueRandom();
        AcmAddAngles(&rotation, AcmDegreeToAngle(value.x * step), AcmDegreeToAngle(value.y * step),
                     AcmDegreeToAngle(value.z * step));
    }
    AcmSetUpdatedOnce(this);
}

void _acmRotateRandomAdd::_Apply(SpMatrix* m) { SpkMatrixRotate(m, &rotation, nullptr); }

_acmRotateRandomAccel::_acmRotateRandomAccel(_ackTrunkStatus* trunk, _ackBranchStatus* branch,
                                             _ackLeafStatus* leaf)
    : _acmApplyModule(trunk, branch, leaf)
{
    SetTag("RRAX");
    rotation.Set(0, 0, 0);
    // Kept in float degrees, unlike the integer increment of module 22, and converted only when it
    // is added.
    increment.Set(0.0f, 0.0f, 0.0f, 0.0f);
    AcmParamRecord(this, kRateSize);
}

_acmRotateRandomAccel::~_acmRotateRandomAccel() = default;

_ackMomBase* _acmRotateRandomAccel::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmRotateRandomAccel(trunk, branch, leaf);
}

unsigned _acmRotateRandomAccel::GetId() { return 25; }

void _acmRotateRandomAccel::_SetValueRandom()
{
    const _acmRandomRateParam* p = AcmParam<_acmRandomRateParam>(this);
    _SetValueRandomVector(&value, p->randomKind, p->first, p->second, false);
}

void _acmRotateRandomAccel::ExecCalling1st(SpMatrix*, float)
{
    _SetValueRandom();
    const _acmRandomRateParam* p = AcmParam<_acmRandomRateParam>(this);
    // With counterKind 0 the start stays at zero; otherwise it is the angle a constant
    // acceleration reaches by the present counter.
    if (p->counterKind != 0) {
        const float g = AcmCounter(this, p->counterKind);
        const float half = 0.5f * g * g;
        AcmDegreesToRotation(&rotation, value.x * half, value.y * half, value.z * half);
    }
    AcmStartApply(this);
}

void _acmRotateRandomAccel::ExecCallingNow(SpMatrix*, float step)
{
    const _acmRandomRateParam* p = AcmParam<_acmRandomRateParam>(this);
    // No increment has been computed at the first update, so there is nothing to add yet.
    if (AcmUpdatedOnce(this)) {
        // A redraw here does not touch the increment added just below, which was computed from the
        // earlier value. The new acceleration enters the next increment and reaches rotation one
        // update later.
        if (AcmRedraws(this, p->randomKind, step))
            _SetValueRandom();
        AcmAddAngles(&rotation, AcmDegreeToAngle(increment.x), AcmDegreeToAngle(increment.y),
                     AcmDegreeToAngle(increment.z));
    }
    const float g = AcmCounter(this, p->counterKind);
    // Gives the angle gained over the coming step: counter 3 and step 2 give (25 - 9) / 2 = 8, so
    // a drawn acceleration of 1.5 adds 12 degrees, from 6.75 to 18.75.
    const float s = ((step + g) * (step + g) - g * g) * 0.5f;
    increment.Set(value.x * s, value.y * s, value.z * s, 0.0f);
    AcmSetUpdatedOnce(this);
}

void _acmRotateRandomAccel::_Apply(SpMatrix* m) { SpkMatrixRotate(m, &rotation, nullptr); }
