/*
 * Swings the leaf along a sine motion whose speed, centre, amplitude and phase are drawn at
 * random. ExecCalling1st draws them and sets the first offset; later calls may draw again and then
 * evaluate the offset from the counter. Because no offset is accumulated, a redraw puts the leaf
 * straight onto the new curve.
 */
#include "utility/vuzurara/momentum/acm_translate.h"

#include "utility/vuzurara/momentum/acm_motion_law.h"

// _SetValueRandomParam reads block_ as an _acmRandomSinParam, so both records must keep these
// fields at the same offsets.
static_assert(offsetof(_acmRandomSinParam, phase) == offsetof(_acmTranslateRandomSinParam, phase) &&
                  offsetof(_acmRandomSinParam, randomKind) == offsetof(_acmTranslateRandomSinParam, randomKind),
              "the shared random sine draw reads the translation record");

_acmTranslateRandomSin::_acmTranslateRandomSin(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
    : _acmTranslateRandomBase(t, b, l, sizeof(_acmTranslateRandomSinParam)), angularSpeed(0),
      centre(0, 0, 0, 0), amplitude(0, 0, 0, 0), phase(0)
{
    SetTag("TRSI");
    if (const auto* p = static_cast<const _acmTranslateRandomSinParam*>(block_)) {
        randomKind_ = p->randomKind;
        _setKind(p->transKind, p->drawArg);
    }
}

_acmTranslateRandomSin::~_acmTranslateRandomSin() = default;

_ackMomBase* _acmTranslateRandomSin::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmTranslateRandomSin(t, b, l);
}

unsigned _acmTranslateRandomSin::GetId() { return 7; }

// One draw of the whole motion: the period, the second values, the first
// values and the phase, at offsets 0, 1 to 3, 4 to 6 and 7.
void _acmTranslateRandomSin::_SetValueRandomParam()
{
    // The record's leading fields are laid out as the shared random sine record's.
    const auto* p = static_cast<const _acmRandomSinParam*>(block_);
    AcmRandomOscillation(this, p, false, &angularSpeed, &centre, &amplitude, &phase);
}

void _acmTranslateRandomSin::_SetResult()
{
    const auto* p = static_cast<const _acmTranslateRandomSinParam*>(block_);
    AcmTranslateSinValue(&offset, angularSpeed, phase, &centre, &amplitude, AcmCounter(this, p->counterKind));
}

void _acmTranslateRandomSin::ExecCalling1st(SpMatrix*, float)
{
    _SetValueRandomParam();
    _SetResult();
    AcmStartApply(this);
}

void _acmTranslateRandomSin::ExecCallingNow(SpMatrix*, float step)
{
    // ExecCalling1st has already drawn and evaluated the motion; going on would allow a second
    // draw at once.
    if (_isFirst()) {
        _setNotFirst();
        return;
    }
    if (AcmRedraws(this, randomKind_, step))
        _SetValueRandomParam();
    // The counter alone moves the leaf along the curve; the frame step serves only the redraw
    // test.
    _SetResult();
}
