/*
 * Moves the leaf under a randomly drawn acceleration, following half a times t squared.
 * ExecCalling1st draws the acceleration and sets the starting offset; ExecCallingNow then works
 * one step ahead, adding the growth found by the previous call before computing the next.
 */
#include "utility/vuzurara/momentum/acm_translate.h"

#include "utility/vuzurara/momentum/acm_motion_law.h"

_acmTranslateRandomAccel::_acmTranslateRandomAccel(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
    : _acmTranslateRandomBase(t, b, l, sizeof(_acmTranslateRandomRateParam)), delta(0, 0, 0, 0),
      acceleration(0, 0, 0, 0)
{
    SetTag("TRAX");
    if (const auto* p = static_cast<const _acmTranslateRandomRateParam*>(block_)) {
        randomKind_ = p->randomKind;
        _setKind(p->transKind, p->drawArg);
    }
}

_acmTranslateRandomAccel::~_acmTranslateRandomAccel() = default;

_ackMomBase* _acmTranslateRandomAccel::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmTranslateRandomAccel(t, b, l);
}

unsigned _acmTranslateRandomAccel::GetId() { return 5; }

void _acmTranslateRandomAccel::_SetValueRandomVector()
{
    const auto* p = static_cast<const _acmTranslateRandomRateParam*>(block_);
    _acmTranslateRandomBase::_SetValueRandomVector(&acceleration, p->min, p->max);
}

void _acmTranslateRandomAccel::ExecCalling1st(SpMatrix*, float)
{
    const auto* p = static_cast<const _acmTranslateRandomRateParam*>(block_);
    _SetValueRandomVector();
    // Counter kind 0 leaves offset at the value it already has.
    if (p->counterKind != 0) {
        const float t = AcmCounter(this, p->counterKind);
        const float half = 0.5f * t * t;
        offset.Set(acceleration.x * half, acceleration.y * half, acceleration.z * half);
    }
    AcmStartApply(this);
}

void _acmTranslateRandomAccel::ExecCallingNow(SpMatrix*, float step)
{
    const auto* p = static_cast<const _acmTranslateRandomRateParam*>(block_);
    if (!_isFirst()) {
        // A redraw does not alter the delta still waiting to be added, which came from the old
        // acceleration; the new one first counts in the delta computed below.
        if (AcmRedraws(this, randomKind_, step))
            _SetValueRandomVector();
        offset.Add(&delta);
    }
    const float t = AcmCounter(this, p->counterKind);
    // Growth of t squared over 2 across the step: from t = 2 with step 1 it is (9 - 4) * 0.5 =
    // 2.5.
    const float grow = ((step + t) * (step + t) - t * t) * 0.5f;
    delta.Set(acceleration.x * grow, acceleration.y * grow, acceleration.z * grow);
    _setNotFirst();
}
