/*
 * Swings the leaf along a fixed sine motion. ExecCalling1st turns the record's period and its two
 * bounds for each axis into angular speed, centre and amplitude, and has to run before
 * ExecCallingNow, which only evaluates these at the current counter.
 */
#include "utility/vuzurara/momentum/acm_translate.h"

#include "utility/vuzurara/momentum/acm_motion_law.h"

_acmTranslateSin::_acmTranslateSin(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
    : _acmTranslateBase(t, b, l, sizeof(_acmTranslateSinParam), 0x1), angularSpeed(0),
      centre(0, 0, 0, 0), amplitude(0, 0, 0, 0)
{
    SetTag("MTSI");
    if (const auto* p = static_cast<const _acmTranslateSinParam*>(block_))
        _setKind(p->transKind, p->drawArg);
}

_acmTranslateSin::~_acmTranslateSin() = default;

_ackMomBase* _acmTranslateSin::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmTranslateSin(t, b, l);
}

unsigned _acmTranslateSin::GetId() { return 6; }

void _acmTranslateSin::ExecCalling1st(SpMatrix*, float)
{
    const auto* p = static_cast<const _acmTranslateSinParam*>(block_);
    const SpVector first(p->bounds[0][0], p->bounds[1][0], p->bounds[2][0]);
    const SpVector second(p->bounds[0][1], p->bounds[1][1], p->bounds[2][1]);
    AcmOscillationStart(p->period, &first, &second, &angularSpeed, &centre, &amplitude);
    AcmStartApply(this);
}

void _acmTranslateSin::ExecCallingNow(SpMatrix*, float)
{
    const auto* p = static_cast<const _acmTranslateSinParam*>(block_);
    // The offset is replaced, not added to, and the step is ignored, so uneven frame steps build
    // up no error in this method.
    AcmTranslateSinValue(&offset, angularSpeed, p->phase, &centre, &amplitude, AcmCounter(this, p->counterKind));
}
