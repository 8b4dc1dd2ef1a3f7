/*
 * Scales a matrix by factors that swing around a centre. The start hook turns the record into
 * speed, centre and amplitude, the update hook evaluates the swing at the current counter, and
 * _Apply scales with the result. Since each result comes from the counter and not from the
 * previous factors, the step does not enter the value and rounding errors do not build up. The
 * second module draws its parameters, phase included, and can draw them again during updates.
 */
#include "utility/vuzurara/momentum/acm_scale_sin.h"

_acmScaleSin::_acmScaleSin(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
    : _acmApplyModule(trunk, branch, leaf), speed(0.0f)
{
    SetTag("MSSI");
    scale.Set(1.0f, 1.0f, 1.0f, 0.0f);
    center.Set(0.0f, 0.0f, 0.0f, 0.0f);
    amplitude.Set(0.0f, 0.0f, 0.0f, 0.0f);
    AcmParamRecord(this, sizeof(_acmSinParam));
}

_acmScaleSin::~_acmScaleSin() = default;

_ackMomBase* _acmScaleSin::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmScaleSin(trunk, branch, leaf);
}

unsigned _acmScaleSin::GetId() { return 46; }

void _acmScaleSin::ExecCalling1st(SpMatrix*, float)
{
    const _acmSinParam* p = AcmParam<_acmSinParam>(this);
    // The record stores a pair per axis, but the helper takes one vector per bound, so the table
    // is read by column: bounds 1 and 3 on x put 1 in b1.x and 3 in b2.x.
    const SpVector b1(p->bounds[0][0], p->bounds[1][0], p->bounds[2][0]);
    const SpVector b2(p->bounds[0][1], p->bounds[1][1], p->bounds[2][1]);
    AcmOscillationStart(p->period, &b1, &b2, &speed, &center, &amplitude);
    AcmStartApply(this);
}

void _acmScaleSin::ExecCallingNow(SpMatrix*, float)
{
    const _acmSinParam* p = AcmParam<_acmSinParam>(this);
    // The start hook of this module computes no factors, so the first update has to do it and
    // there is no updated-once test.
    AcmOscillationValue(&scale, speed, p->phase, &center, &amplitude, AcmCounter(this, p->counterKind));
}

void _acmScaleSin::_Apply(SpMatrix* m) { SpkMatrixScale(m, &scale, nullptr); }

_acmScaleRandomSin::_acmScaleRandomSin(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
    : _acmApplyModule(trunk, branch, leaf), speed(0.0f), phase(0.0f)
{
    SetTag("SRSI");
    scale.Set(1.0f, 1.0f, 1.0f, 0.0f);
    center.Set(0.0f, 0.0f, 0.0f, 0.0f);
    amplitude.Set(0.0f, 0.0f, 0.0f, 0.0f);
    AcmParamRecord(this, sizeof(_acmRandomSinParam));
}

_acmScaleRandomSin::~_acmScaleRandomSin() = default;

_ackMomBase* _acmScaleRandomSin::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmScaleRandomSin(trunk, branch, leaf);
}

unsigned _acmScaleRandomSin::GetId() { return 47; }

void _acmScaleRandomSin::_SetValueRandomParam()
{
    // Speed, centre, amplitude and phase are replaced together, so the four in use belong to one
    // draw.
    const _acmRandomSinParam* p = AcmParam<_acmRandomSinParam>(this);
    AcmRandomOscillation(this, p, p->uniform != 0, &speed, &center, &amplitude, &phase);
}

void _acmScaleRandomSin::_SetResult()
{
    const float t = AcmCounter(this, AcmParam<_acmRandomSinParam>(this)->counterKind);
    AcmOscillationValue(&scale, speed, phase, &center, &amplitude, t);
}

void _acmScaleRandomSin::ExecCalling1st(SpMatrix*, float)
{
    _SetValueRandomParam();
    _SetResult();
    AcmStartApply(this);
}

void _acmScaleRandomSin::ExecCallingNow(SpMatrix*, float step)
{
    // The start hook has already put a result in scale, so the first update neither redraws nor
    // recomputes.
    if (AcmUpdatedOnce(this)) {
        if (AcmRedraws(this, AcmParam<_acmRandomSinParam>(this)->randomKind, step))
            _SetValueRandomParam();
        _SetResult();
    }
    AcmSetUpdatedOnce(this);
}

void _acmScaleRandomSin::_Apply(SpMatrix* m) { SpkMatrixScale(m, &scale, nullptr); }
