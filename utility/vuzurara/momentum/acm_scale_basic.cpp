/*
 * Scales a matrix by factors computed from a parameter record. The constructor starts at unit
 * scale and attaches the record, ExecCalling1st only starts the apply stage, ExecCallingNow
 * computes the factors, and _Apply hands them to SpkMatrixScale. No factor is accumulated, so each
 * update stands on its own.
 */
#include "utility/vuzurara/momentum/acm_scale_basic.h"

_acmScaleNormal::_acmScaleNormal(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
    : _acmApplyModule(trunk, branch, leaf)
{
    SetTag("MSNO");
    scale.Set(1.0f, 1.0f, 1.0f, 0.0f);
    // This law uses the step alone, so its record stops before counterKind.
    AcmParamRecord(this, offsetof(_acmVectorParam, counterKind));
}

_acmScaleNormal::~_acmScaleNormal() = default;

_ackMomBase* _acmScaleNormal::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmScaleNormal(trunk, branch, leaf);
}

unsigned _acmScaleNormal::GetId() { return 40; }

void _acmScaleNormal::ExecCalling1st(SpMatrix*, float) { AcmStartApply(this); }

void _acmScaleNormal::ExecCallingNow(SpMatrix*, float step)
{
    const _acmVectorParam* p = AcmParam<_acmVectorParam>(this);
    // The values are the factors themselves, multiplied by the step: 2 stays 2 at step 1, becomes
    // 1 at step 0.5, and collapses to 0 at step 0.
    scale.Set(p->value[0] * step, p->value[1] * step, p->value[2] * step, 0.0f);
}

void _acmScaleNormal::_Apply(SpMatrix* m) { SpkMatrixScale(m, &scale, nullptr); }

_acmScaleAdd::_acmScaleAdd(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
    : _acmApplyModule(trunk, branch, leaf)
{
    SetTag("MSAD");
    scale.Set(1.0f, 1.0f, 1.0f, 0.0f);
    AcmParamRecord(this, sizeof(_acmVectorParam));
}

_acmScaleAdd::~_acmScaleAdd() = default;

_ackMomBase* _acmScaleAdd::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmScaleAdd(trunk, branch, leaf);
}

unsigned _acmScaleAdd::GetId() { return 41; }

// No starting scale is needed, as the update derives it from the counter, however late the start.
void _acmScaleAdd::ExecCalling1st(SpMatrix*, float) { AcmStartApply(this); }

void _acmScaleAdd::ExecCallingNow(SpMatrix*, float)
{
    const _acmVectorParam* p = AcmParam<_acmVectorParam>(this);
    const float g = AcmCounter(this, p->counterKind);
    // Growth is measured from unit size, so a value of 0 leaves its axis unchanged. A rate of 0.1
    // at counter 10 gives 2; a rate of -0.1 reaches 0 there and turns negative beyond it,
    // mirroring the axis.
    scale.Set(p->value[0] * g + 1.0f, p->value[1] * g + 1.0f, p->value[2] * g + 1.0f, 0.0f);
}

void _acmScaleAdd::_Apply(SpMatrix* m) { SpkMatrixScale(m, &scale, nullptr); }

_acmScaleAccel::_acmScaleAccel(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
    : _acmApplyModule(trunk, branch, leaf)
{
    SetTag("MSAX");
    scale.Set(1.0f, 1.0f, 1.0f, 0.0f);
    AcmParamRecord(this, sizeof(_acmVectorParam));
}

_acmScaleAccel::~_acmScaleAccel() = default;

_ackMomBase* _acmScaleAccel::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmScaleAccel(trunk, branch, leaf);
}

unsigned _acmScaleAccel::GetId() { return 42; }

void _acmScaleAccel::ExecCalling1st(SpMatrix*, float) { AcmStartApply(this); }

void _acmScaleAccel::ExecCallingNow(SpMatrix*, float)
{
    const _acmVectorParam* p = AcmParam<_acmVectorParam>(this);
    const float g = AcmCounter(this, p->counterKind);
    // Half the counter squared, the distance covered under constant acceleration: counter 10 gives
    // 50, so a value of 0.02 adds 1 to the unit scale and doubles the size.
    const float half = (g * g) * 0.5f;
    scale.Set(p->value[0] * half + 1.0f, p->value[1] * half + 1.0f, p->value[2] * half + 1.0f, 0.0f);
}

void _acmScaleAccel::_Apply(SpMatrix* m) { SpkMatrixScale(m, &scale, nullptr); }
