/*
 * Sums the values sent to index 0 until the next clear and passes the total on as the leaf's local
 * time rate, which destruction resets.
 */
#include "utility/vuzurara/momentum/acm_time_rate.h"

_acmTimeRate::_acmTimeRate(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
    : _ackMomBase(t, b, l), externRate(0.0f)
{
    SetTag("MTRN");
}

_acmTimeRate::~_acmTimeRate() { ResetLocalTimeRate(); }

_ackMomBase* _acmTimeRate::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmTimeRate(t, b, l);
}

unsigned _acmTimeRate::GetId() { return 650; }

void _acmTimeRate::ExecCallingNow(SpMatrix*, float)
{
    // A total of exactly 0 passes, so the leaf gets rate 0 when nothing was sent since the last
    // clear.
    if (externRate >= 0.0f)
        SetLocalTimeRate(externRate);
}

void _acmTimeRate::SetExternControlParam(unsigned index, float value)
{
    if (index == 0)
        externRate += value;
}

void _acmTimeRate::ClearExternControlParam() { externRate = 0.0f; }
