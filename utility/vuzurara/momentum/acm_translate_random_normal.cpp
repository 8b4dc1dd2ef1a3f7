/*
 * Moves the leaf by a random vector times the frame step. ExecCalling1st draws the vector, and
 * ExecCallingNow replaces it when the random kind asks, then derives the offset from it.
 */
#include "utility/vuzurara/momentum/acm_translate.h"

#include "utility/vuzurara/momentum/acm_motion_law.h"

_acmTranslateRandomNormal::_acmTranslateRandomNormal(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
    : _acmTranslateRandomBase(t, b, l, sizeof(_acmTranslateRandomNormalParam)), vector(0, 0, 0, 0)
{
    SetTag("TRNO");
    if (const auto* p = static_cast<const _acmTranslateRandomNormalParam*>(block_)) {
        randomKind_ = p->randomKind;
        _setKind(p->transKind, p->drawArg);
    }
}

_acmTranslateRandomNormal::~_acmTranslateRandomNormal() = default;

_ackMomBase* _acmTranslateRandomNormal::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmTranslateRandomNormal(t, b, l);
}

unsigned _acmTranslateRandomNormal::GetId() { return 3; }

void _acmTranslateRandomNormal::_SetValueRandomVector()
{
    const auto* p = static_cast<const _acmTranslateRandomNormalParam*>(block_);
    _acmTranslateRandomBase::_SetValueRandomVector(&vector, p->min, p->max);
}

void _acmTranslateRandomNormal::ExecCalling1st(SpMatrix*, float)
{
    _SetValueRandomVector();
    AcmStartApply(this);
}

void _acmTranslateRandomNormal::ExecCallingNow(SpMatrix*, float step)
{
    if (AcmRedraws(this, randomKind_, step))
        _SetValueRandomVector();
    // Set rather than added, so nothing builds up here: a vector of (4, 0, 0) with step 0.5 gives
    // (2, 0, 0) on this call and, without a redraw, again on the next.
    offset.Set(vector.x * step, vector.y * step, vector.z * step);
    _setNotFirst();
}
