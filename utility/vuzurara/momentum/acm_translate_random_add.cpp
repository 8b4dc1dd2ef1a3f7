/*
 * Moves the leaf at a randomly drawn velocity. ExecCalling1st draws it and places the offset where
 * that velocity would have led by the current counter; ExecCallingNow then adds velocity times
 * step, keeping the offset through redraws so that the path bends without a jump.
 */
#include "utility/vuzurara/momentum/acm_translate.h"

#include "utility/vuzurara/momentum/acm_motion_law.h"

_acmTranslateRandomAdd::_acmTranslateRandomAdd(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
    : _acmTranslateRandomBase(t, b, l, sizeof(_acmTranslateRandomRateParam)), velocity(0, 0, 0, 0)
{
    SetTag("TRAD");
    if (const auto* p = static_cast<const _acmTranslateRandomRateParam*>(block_)) {
        randomKind_ = p->randomKind;
        _setKind(p->transKind, p->drawArg);
    }
}

_acmTranslateRandomAdd::~_acmTranslateRandomAdd() = default;

_ackMomBase* _acmTranslateRandomAdd::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmTranslateRandomAdd(t, b, l);
}

unsigned _acmTranslateRandomAdd::GetId() { return 4; }

void _acmTranslateRandomAdd::_SetValueRandomVector()
{
    const auto* p = static_cast<const _acmTranslateRandomRateParam*>(block_);
    _acmTranslateRandomBase::_SetValueRandomVector(&velocity, p->min, p->max);
}

void _acmTranslateRandomAdd::ExecCalling1st(SpMatrix*, float)
{
    const auto* p = static_cast<const _acmTranslateRandomRateParam*>(block_);
    _SetValueRandomVector();
    const float t = AcmCounter(this, p->counterKind);
    offset.Set(velocity.x * t, velocity.y * t, velocity.z * t);
    AcmStartApply(this);
}

void _acmTranslateRandomAdd::ExecCallingNow(SpMatrix*, float step)
{
    // The offset from ExecCalling1st already stands for this frame. With velocity 3 and counter 4
    // it is 12 here, and the next call with step 1 and no redraw makes it 15.
    if (_isFirst()) {
        _setNotFirst();
        return;
    }
    if (AcmRedraws(this, randomKind_, step))
        _SetValueRandomVector();
    offset.Add(velocity.x * step, velocity.y * step, velocity.z * step);
}
