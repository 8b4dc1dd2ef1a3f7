/*
 * Turns a matrix by angles computed from a parameter record in degrees. The constructor attaches
 * the record, ExecCalling1st sets any starting angle and starts the apply stage, ExecCallingNow
 * brings rotation up to date, and _Apply hands it to SpkMatrixRotate. The three modules differ
 * only in how rotation evolves: replaced, advanced at a constant rate, or advanced by a growing
 * increment.
 */
#include "utility/vuzurara/momentum/acm_rotate_basic.h"

_acmRotateNormal::_acmRotateNormal(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
    : _acmApplyModule(trunk, branch, leaf)
{
    SetTag("MRNO");
    rotation.Set(0, 0, 0);
    // The record ends before counterKind because this module never reads a counter; reading that
    // field here would go past the declared size.
    AcmParamRecord(this, offsetof(_acmVectorParam, counterKind));
}

_acmRotateNormal::~_acmRotateNormal() = default;

_ackMomBase* _acmRotateNormal::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmRotateNormal(trunk, branch, leaf);
}

unsigned _acmRotateNormal::GetId() { return 20; }

void _acmRotateNormal::ExecCalling1st(SpMatrix*, float) { AcmStartApply(this); }

void _acmRotateNormal::ExecCallingNow(SpMatrix*, float step)
{
    const _acmVectorParam* p = AcmParam<_acmVectorParam>(this);
    // The angles are replaced, not accumulated: 30 degrees with step 2 gives 60, and a following
    // step of 1 gives 30 again.
    AcmDegreesToRotation(&rotation, p->value[0] * step, p->value[1] * step, p->value[2] * step);
}

void _acmRotateNormal::_Apply(SpMatrix* m) { SpkMatrixRotate(m, &rotation, nullptr); }

_acmRotateAdd::_acmRotateAdd(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
    : _acmApplyModule(trunk, branch, leaf)
{
    SetTag("MRAD");
    rotation.Set(0, 0, 0);
    AcmParamRecord(this, sizeof(_acmVectorParam));
}

_acmRotateAdd::~_acmRotateAdd() = default;

_ackMomBase* _acmRotateAdd::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmRotateAdd(trunk, branch, leaf);
}

unsigned _acmRotateAdd::GetId() { return 21; }

void _acmRotateAdd::ExecCalling1st(SpMatrix*, float)
{
    const _acmVectorParam* p = AcmParam<_acmVectorParam>(this);
    const float g = AcmCounter(this, p->counterKind);
    // A start at a nonzero counter catches up at once: 3 degrees per unit at counter 10 starts at
    // 30.
    AcmDegreesToRotation(&rotation, p->value[0] * g, p->value[1] * g, p->value[2] * g);
    AcmStartApply(this);
}

void _acmRotateAdd::ExecCallingNow(SpMatrix*, float step)
{
    const _acmVectorParam* p = AcmParam<_acmVectorParam>(this);
    // The first update adds nothing, so the starting angle is shown before it moves: 30, 30, then
    // 33 for rate 3 and step 1.
    if (AcmUpdatedOnce(this)) {
        AcmAddAngles(&rotation, AcmDegreeToAngle(p->value[0] * step), AcmDegreeToAngle(p->value[1] * step),
                     AcmDegreeToAngle(p->value[2] * step));
    }
    AcmSetUpdatedOnce(this);
}

void _acmRotateAdd::_Apply(SpMatrix* m) { SpkMatrixRotate(m, &rotation, nullptr); }

_acmRotateAccel::_acmRotateAccel(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
    : _acmApplyModule(trunk, branch, leaf)
{
    SetTag("MRAX");
    rotation.Set(0, 0, 0);
    increment.Set(0, 0, 0);
    increment.reserved = 0;
    AcmParamRecord(this, sizeof(_acmVectorParam));
}

_acmRotateAccel::~_acmRotateAccel() = default;

_ackMomBase* _acmRotateAccel::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmRotateAccel(trunk, branch, leaf);
}

unsigned _acmRotateAccel::GetId() { return 22; }

void _acmRotateAccel::ExecCalling1st(SpMatrix*, float)
{
    const _acmVectorParam* p = AcmParam<_acmVectorParam>(this);
    // With counterKind 0 rotation keeps the zero from the constructor. Otherwise it starts at half
    // the acceleration times the counter squared: 2 degrees at counter 4 gives 16.
    if (p->counterKind != 0) {
        const float g = AcmCounter(this, p->counterKind);
        const float half = 0.5f * g * g;
        AcmDegreesToRotation(&rotation, p->value[0] * half, p->value[1] * half, p->value[2] * half);
    }
    AcmStartApply(this);
}

void _acmRotateAccel::ExecCallingNow(SpMatrix*, float step)
{
    const _acmVectorParam* p = AcmParam<_acmVectorParam>(this);
    // The increment from the previous update is added before a new one is computed. It is zero the
    // first time, so the starting angle holds for one update; swapping the steps would run one
    // update ahead.
    AcmAddAngles(&rotation, increment.x, increment.y, increment.z);
    const float g = AcmCounter(this, p->counterKind);
    // Difference of the half squares at both ends of the step: counter 4 and step 1 give (25 - 16)
    // / 2 = 4.5, so acceleration 2 adds 9 degrees and takes 16 to 25.
    const float s = ((step + g) * (step + g) - g * g) * 0.5f;
    AcmDegreesToRotation(&increment, p->value[0] * s, p->value[1] * s, p->value[2] * s);
}

void _acmRotateAccel::_Apply(SpMatrix* m) { SpkMatrixRotate(m, &rotation, nullptr); }
