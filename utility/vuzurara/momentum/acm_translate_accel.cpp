/*
 * Turns a fixed acceleration and a time counter into an offset that the base class applies. Each
 * frame computes the offset afresh from the counter instead of adding to the last one, so no error
 * builds up. The first-frame call has to load the acceleration before the per-frame call uses it.
 */
#include "utility/vuzurara/momentum/acm_translate.h"

#include "utility/vuzurara/momentum/acm_motion_law.h"

_acmTranslateAccel::_acmTranslateAccel(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
    : _acmTranslateBase(t, b, l, sizeof(_acmTranslateRateParam), 0x1), acceleration(0, 0, 0, 0)
{
    SetTag("MTAX");
    if (const auto* p = static_cast<const _acmTranslateRateParam*>(block_))
        _setKind(p->transKind, p->drawArg);
}

_acmTranslateAccel::~_acmTranslateAccel() = default;

_ackMomBase* _acmTranslateAccel::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmTranslateAccel(t, b, l);
}

unsigned _acmTranslateAccel::GetId() { return 2; }

void _acmTranslateAccel::ExecCalling1st(SpMatrix*, float)
{
    const auto* p = static_cast<const _acmTranslateRateParam*>(block_);
    acceleration.Set(p->value[0], p->value[1], p->value[2], 0.0f);
    AcmStartApply(this);
}

void _acmTranslateAccel::ExecCallingNow(SpMatrix*, float)
{
    const auto* p = static_cast<const _acmTranslateRateParam*>(block_);
    const float t = AcmCounter(this, p->counterKind);
    // With a counter of 4 this is 8, so an acceleration of 0.5 on an axis gives an offset of 4.
    const float half = t * t * 0.5f;
    offset.Set(acceleration.x * half, acceleration.y * half, acceleration.z * half);
}
