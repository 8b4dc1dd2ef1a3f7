/*
 * Four modules that send a scalar made from random draws: a plain value, a sum at a drawn rate, a
 * sum under a drawn acceleration, and a sine with drawn period, bounds and phase. ExecCalling1st
 * finds the receiver, draws, and computes the starting value, using the counter in all but the
 * plain module. ExecCallingNow brings sendValue up to date and Exec sends it. When the record's
 * kind is 3, a non-zero step draws again; with other kinds the first draw stays in use.
 */
#include "utility/vuzurara/momentum/acm_send_param.h"

#include "spangle/nn/hy_spk_util.h"
#include "utility/vuzurara/ack_mom_lib.h"

namespace {

// Byte offsets into the record. These three serve the plain, add and accel modules; the sin module
// has its own layout below.
constexpr unsigned kRangeA = 4;
constexpr unsigned kRangeB = 8;
constexpr unsigned kKind = 12;
// Random add and accel.
constexpr unsigned kRateCounter = 16;
constexpr unsigned kRateClamp = 20;
constexpr unsigned kRateLow = 24;
constexpr unsigned kRateHigh = 28;
// Random sin: ranges of period, bound 1, bound 2 and phase.
constexpr unsigned kSinPeriod = 4;
// A range is two floats, the second 4 bytes after the first: bound 1 lies at 12 and 16, bound 2 at
// 20 and 24.
constexpr unsigned kSinBound1 = 12;
constexpr unsigned kSinBound2 = 20;
constexpr unsigned kSinPhase = 28;
constexpr unsigned kSinKind = 36;
constexpr unsigned kSinCounter = 40;

}  // namespace

_acmSendParamRandomNormal::_acmSendParamRandomNormal(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
    : _acmSendParamBase(t, b, l, 16)
{
    SetTag("SRNR");
}

_acmSendParamRandomNormal::~_acmSendParamRandomNormal() = default;

_ackMomBase* _acmSendParamRandomNormal::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmSendParamRandomNormal(t, b, l);
}

unsigned _acmSendParamRandomNormal::GetId() { return 704; }

// The kind is read from the record on each call; k is the draw offset, which tells apart several
// draws made by one module.
float _acmSendParamRandomNormal::_GetValueRandom(float a, float b, unsigned k) const
{
    return AcmRandomValue(this, static_cast<int>(_u32(kKind)), a, b, k);
}

void _acmSendParamRandomNormal::ExecCalling1st(SpMatrix*, float)
{
    if (!_findReceiver())
        return;
    sendValue = _GetValueRandom(_f32(kRangeA), _f32(kRangeB), 0);
    AcmStartApply(this);
}

void _acmSendParamRandomNormal::ExecCallingNow(SpMatrix*, float step)
{
    if (IsOff())
        return;
    // The first update is left out so that the value drawn in ExecCalling1st is not replaced
    // before it has been used.
    if (static_cast<int>(_u32(kKind)) == 3 && step != 0.0f && (workFlags & ACM_WORK_UPDATED_ONCE))
        sendValue = _GetValueRandom(_f32(kRangeA), _f32(kRangeB), 0);
    workFlags |= ACM_WORK_UPDATED_ONCE;
}

void _acmSendParamRandomNormal::Exec(SpMatrix*, float)
{
    if (_sending())
        _send(sendValue);
}

_acmSendParamRandomAdd::_acmSendParamRandomAdd(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
    : _acmSendParamBase(t, b, l, 32), rate(0.0f)
{
    SetTag("SRAD");
}

_acmSendParamRandomAdd::~_acmSendParamRandomAdd() = default;

_ackMomBase* _acmSendParamRandomAdd::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmSendParamRandomAdd(t, b, l);
}

unsigned _acmSendParamRandomAdd::GetId() { return 705; }

float _acmSendParamRandomAdd::_GetValueRandom(float a, float b, unsigned k) const
{
    return AcmRandomValue(this, static_cast<int>(_u32(kKind)), a, b, k);
}

void _acmSendParamRandomAdd::ExecCalling1st(SpMatrix*, float)
{
    if (!_findReceiver())
        return;
    rate = _GetValueRandom(_f32(kRangeA), _f32(kRangeB), 0);
    // Starts the sum where it would stand at the counter: a rate of 2 at counter 5 gives 10.
    sendValue = rate * _counter(kRateCounter);
    AcmStartApply(this);
}

void _acmSendParamRandomAdd::ExecCallingNow(SpMatrix*, float step)
{
    if (IsOff())
        return;
    // The first update adds nothing, because sendValue already holds the value for the counter.
    // Adding here would put the sum one step ahead.
    if (workFlags & ACM_WORK_UPDATED_ONCE) {
        // Drawn before the addition, so the new rate covers this step; what was added at earlier
        // rates stays.
        if (static_cast<int>(_u32(kKind)) == 3 && step != 0.0f)
            rate = _GetValueRandom(_f32(kRangeA), _f32(kRangeB), 0);
        sendValue += rate * step;
    }
    workFlags |= ACM_WORK_UPDATED_ONCE;
}

void _acmSendParamRandomAdd::Exec(SpMatrix*, float)
{
    // The limits apply to what is sent. The sum is not set back to them here, so it can run on
    // beyond a limit.
    if (_sending())
        _send(_ackClampF32(sendValue, _f32(kRateLow), _f32(kRateHigh), static_cast<_ACK_CLAMP>(_u32(kRateClamp))));
}

// An increment of 0 makes the first update add nothing to the starting value.
_acmSendParamRandomAccel::_acmSendParamRandomAccel(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
    : _acmSendParamBase(t, b, l, 32), increment(0.0f), acceleration(0.0f)
{
    SetTag("SRAC");
}

_acmSendParamRandomAccel::~_acmSendParamRandomAccel() = default;

_ackMomBase* _acmSendParamRandomAccel::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmSendParamRandomAccel(t, b, l);
}

unsigned _acmSendParamRandomAccel::GetId() { return 706; }

float _acmSendParamRandomAccel::_GetValueRandom(float a, float b, unsigned k) const
{
    return AcmRandomValue(this, static_cast<int>(_u32(kKind)), a, b, k);
}

void _acmSendParamRandomAccel::ExecCalling1st(SpMatrix*, float)
{
    if (!_findReceiver())
        return;
    acceleration = _GetValueRandom(_f32(kRangeA), _f32(kRangeB), 0);
    if (_u32(kRateCounter) != 0) {
        const float g = _counter(kRateCounter);
        // Distance under constant acceleration: counter 4 and acceleration 3 give 0.5 x 16 x 3 =
        // 24. A counter of 0 leaves sendValue untouched.
        sendValue = 0.5f * g * g * acceleration;
    }
    AcmStartApply(this);
}

void _acmSendParamRandomAccel::ExecCallingNow(SpMatrix*, float step)
{
    if (IsOff())
        return;
    if (static_cast<int>(_u32(kKind)) == 3 && step != 0.0f)
        acceleration = _GetValueRandom(_f32(kRangeA), _f32(kRangeB), 0);
    const float g = _counter(kRateCounter);
    // Adds the increment worked out by the previous update, then prepares the one for the step
    // ahead. Swapping the two lines would put the value one step early.
    sendValue += increment;
    // The growth of half a x t squared from g to g + step. With g 4, step 1 and acceleration 3 it
    // is (25 - 16) x 0.5 x 3 = 13.5, which takes 24 to 37.5, the exact value at 5.
    increment = ((step + g) * (step + g) - g * g) * 0.5f * acceleration;
    workFlags |= ACM_WORK_UPDATED_ONCE;
}

void _acmSendParamRandomAccel::Exec(SpMatrix*, float)
{
    if (_sending())
        _send(_ackClampF32(sendValue, _f32(kRateLow), _f32(kRateHigh), static_cast<_ACK_CLAMP>(_u32(kRateClamp))));
}

_acmSendParamRandomSin::_acmSendParamRandomSin(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
    : _acmSendParamBase(t, b, l, 44), speed(0.0f), center(0.0f), amplitude(0.0f), phase(0.0f)
{
    SetTag("SRSI");
}

_acmSendParamRandomSin::~_acmSendParamRandomSin() = default;

_ackMomBase* _acmSendParamRandomSin::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmSendParamRandomSin(t, b, l);
}

unsigned _acmSendParamRandomSin::GetId() { return 707; }

float _acmSendParamRandomSin::_GetValueRandom(float a, float b, unsigned k) const
{
    return AcmRandomValue(this, static_cast<int>(_u32(kSinKind)), a, b, k);
}

// Draws the whole curve anew. The four quantities use draw offsets 0 to 3, with bound 2 on 1 and
// bound 1 on 2.
void _acmSendParamRandomSin::_SetValueRandom()
{
    const float period = _GetValueRandom(_f32(kSinPeriod), _f32(kSinPeriod + 4), 0);
    const float b2 = _GetValueRandom(_f32(kSinBound2), _f32(kSinBound2 + 4), 1);
    const float b1 = _GetValueRandom(_f32(kSinBound1), _f32(kSinBound1 + 4), 2);
    phase = _GetValueRandom(_f32(kSinPhase), _f32(kSinPhase + 4), 3);
    // Degrees per counter unit: a period of 60 gives 6. A period of 0 gives no finite speed;
    // AcmOscillation then reads the angle as 0 and the result is center.
    speed = 360.0f / period;
    // The bounds may come in either order: 2 and 8, or 8 and 2, give amplitude 3 and center 5.
    amplitude = SpkAbs(b1 - b2) * 0.5f;
    center = (b1 + b2) * 0.5f;
}

float _acmSendParamRandomSin::_SetResult(float g) const { return AcmOscillation(speed, phase, g, amplitude, center); }

void _acmSendParamRandomSin::ExecCalling1st(SpMatrix*, float)
{
    if (!_findReceiver())
        return;
    _SetValueRandom();
    sendValue = _SetResult(_counter(kSinCounter));
    AcmStartApply(this);
}

void _acmSendParamRandomSin::ExecCallingNow(SpMatrix*, float step)
{
    if (IsOff())
        return;
    // The first update keeps the value ExecCalling1st computed. Later ones compute it afresh from
    // the counter instead of adding steps, so no rounding error builds up.
    if (workFlags & ACM_WORK_UPDATED_ONCE) {
        if (static_cast<int>(_u32(kSinKind)) == 3 && step != 0.0f)
            _SetValueRandom();
        sendValue = _SetResult(_counter(kSinCounter));
    }
    workFlags |= ACM_WORK_UPDATED_ONCE;
}

void _acmSendParamRandomSin::Exec(SpMatrix*, float)
{
    if (_sending())
        _send(sendValue);
}
