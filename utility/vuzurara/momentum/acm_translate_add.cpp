/*
 * Turns a fixed velocity and a time counter into an offset that the base class applies. The
 * first-frame call loads the velocity and starts the application; after that the offset follows
 * the counter alone, whatever the step.
 */
#include "utility/vuzurara/momentum/acm_translate.h"

#include "utility/vuzurara/momentum/acm_motion_law.h"

_acmTranslateAdd::_acmTranslateAdd(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
    : _acmTranslateBase(t, b, l, sizeof(_acmTranslateRateParam), 0x1), velocity(0, 0, 0, 0)
{
    SetTag("MTAD");
    // Without a usable record the kind stays 0 and no draw phase is requested.
    if (const auto* p = static_cast<const _acmTranslateRateParam*>(block_))
        _setKind(p->transKind, p->drawArg);
}

_acmTranslateAdd::~_acmTranslateAdd() = default;

_ackMomBase* _acmTranslateAdd::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmTranslateAdd(t, b, l);
}

unsigned _acmTranslateAdd::GetId() { return 1; }

void _acmTranslateAdd::ExecCalling1st(SpMatrix*, float)
{
    const auto* p = static_cast<const _acmTranslateRateParam*>(block_);
    velocity.Set(p->value[0], p->value[1], p->value[2], 0.0f);
    AcmStartApply(this);
}

void _acmTranslateAdd::ExecCallingNow(SpMatrix*, float)
{
    const auto* p = static_cast<const _acmTranslateRateParam*>(block_);
    const float t = AcmCounter(this, p->counterKind);
    // Overwrites the previous offset: velocity 2 at counter 10 gives 20, not 20 more.
    offset.Set(velocity.x * t, velocity.y * t, velocity.z * t);
}
