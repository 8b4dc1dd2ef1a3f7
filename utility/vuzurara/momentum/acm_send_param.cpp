/*
 * Computes one float by a simple law and passes it to another module of the chain as an external
 * control parameter. The base class finds the receiver, reads the parameter record by byte offset
 * and sends a value to each index in the send list. Each law searches for its receiver in the
 * start hook and calls AcmStartApply only when there is one. The law leaves its number in
 * sendValue, and Exec sends it while _sending allows. Limits and step factors are applied in Exec,
 * so sendValue keeps the raw result.
 */
#include "utility/vuzurara/momentum/acm_send_param.h"

#include <cstring>

#include "spangle/nn/hy_spk_util.h"
#include "utility/vuzurara/ack_mom_lib.h"

namespace {

// Parameter offsets shared by the plain laws.
constexpr unsigned kSendList = 0;
// The list pointer read by _list sits at offset 0 and ends where this field begins, so the layout
// counts on four-byte pointers. The groups below reuse the same offsets because each module reads
// its own kind of record.
constexpr unsigned kNormalValue = 4;
constexpr unsigned kRateValue = 4;
constexpr unsigned kRateCounter = 8;
constexpr unsigned kRateClamp = 12;
constexpr unsigned kRateLow = 16;
constexpr unsigned kRateHigh = 20;
constexpr unsigned kSinPeriod = 4;
constexpr unsigned kSinBound1 = 8;
constexpr unsigned kSinBound2 = 12;
constexpr unsigned kSinPhase = 16;
constexpr unsigned kSinCounter = 20;
constexpr unsigned kSpaceFirst = 4;
constexpr unsigned kSpaceLast = 8;

}  // namespace

_acmSendParamBase::_acmSendParamBase(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l,
                                     unsigned paramBytes)
    : _ackMomBase(t, b, l), receiver(nullptr), sendValue(0.0f)
{
    // Done before the record is tested, so earlier senders skip this module in their search even
    // if its record is rejected.
    SetSendParam();
    // The list pointer lies in the record, so it may be read only after the record has been
    // accepted.
    if (AcmParamRecord(this, paramBytes))
        AcmNeedList(this, _list(kSendList), sizeof(uint32_t), 1);
}

void _acmSendParamBase::ExecCallingAfter(SpMatrix*, float) { AcmAfterWindow(this); }

bool _acmSendParamBase::_findReceiver()
{
    if (IsOff())
        return false;
    // The search starts behind this module, so modules earlier in the chain are not considered.
    // With two senders followed by a rotation module, both senders end at the rotation.
    receiver = next;
    while (receiver && receiver->IsSendParam())
        receiver = receiver->next;
    // Turning the module off makes the update hooks below return early through IsOff.
    if (!receiver) {
        flags |= ACK_MOM_FLAG_OFF;
        return false;
    }
    return true;
}

void _acmSendParamBase::_send(float v)
{
    const AcmParamList* list = _list(kSendList);
    // Each listed index gets the same v. The receiver is used without a test, so a successful
    // search has to come first.
    for (uint32_t i = 0; i < list->count; ++i) {
        uint32_t index;
        std::memcpy(&index, list->Data(i), sizeof(index));
        receiver->SetExternControlParam(index, v);
    }
}

float _acmSendParamBase::_f32(unsigned offset) const
{
    float v;
    // Copied as bytes because a field at a free offset need not be aligned for a float, and a
    // pointer cast would also break the aliasing rules.
    std::memcpy(&v, _param() + offset, sizeof(v));
    return v;
}

uint32_t _acmSendParamBase::_u32(unsigned offset) const
{
    uint32_t v;
    std::memcpy(&v, _param() + offset, sizeof(v));
    return v;
}

const AcmParamList* _acmSendParamBase::_list(unsigned offset) const
{
    const AcmParamList* list;
    std::memcpy(&list, _param() + offset, sizeof(list));
    return list;
}

float _acmSendParamBase::_counter(unsigned offset) const
{
    // The field at offset says which counter to use; it is not the count itself.
    return AcmCounter(this, _u32(offset));
}

_acmSendParamNormal::_acmSendParamNormal(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
    : _acmSendParamBase(t, b, l, 8)
{
    SetTag("SPNR");
}

_acmSendParamNormal::~_acmSendParamNormal() = default;

_ackMomBase* _acmSendParamNormal::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmSendParamNormal(t, b, l);
}

unsigned _acmSendParamNormal::GetId() { return 700; }

void _acmSendParamNormal::ExecCalling1st(SpMatrix*, float)
{
    if (!_findReceiver())
        return;
    // Read once, as the value is constant; this module has no update hook of its own.
    sendValue = _f32(kNormalValue);
    AcmStartApply(this);
}

void _acmSendParamNormal::Exec(SpMatrix*, float)
{
    if (_sending())
        _send(sendValue);
}

_acmSendParamAdd::_acmSendParamAdd(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
    : _acmSendParamBase(t, b, l, 24)
{
    SetTag("SPAD");
}

_acmSendParamAdd::~_acmSendParamAdd() = default;

_ackMomBase* _acmSendParamAdd::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmSendParamAdd(t, b, l);
}

unsigned _acmSendParamAdd::GetId() { return 701; }

void _acmSendParamAdd::ExecCalling1st(SpMatrix*, float)
{
    if (_findReceiver())
        AcmStartApply(this);
}

void _acmSendParamAdd::ExecCallingNow(SpMatrix*, float)
{
    if (IsOff())
        return;
    // Computed from the counter each time, not summed, so uneven steps leave no error: rate 0.5 at
    // counter 6 gives 3.
    sendValue = _f32(kRateValue) * _counter(kRateCounter);
}

void _acmSendParamAdd::Exec(SpMatrix*, float)
{
    // Only the sent copy is clamped. With a mode that applies the upper limit, 3 against a high of
    // 2 goes out as 2 while sendValue stays 3.
    if (_sending())
        _send(_ackClampF32(sendValue, _f32(kRateLow), _f32(kRateHigh), static_cast<_ACK_CLAMP>(_u32(kRateClamp))));
}

_acmSendParamAccel::_acmSendParamAccel(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
    : _acmSendParamBase(t, b, l, 24)
{
    SetTag("SPAC");
}

_acmSendParamAccel::~_acmSendParamAccel() = default;

_ackMomBase* _acmSendParamAccel::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmSendParamAccel(t, b, l);
}

unsigned _acmSendParamAccel::GetId() { return 702; }

void _acmSendParamAccel::ExecCalling1st(SpMatrix*, float)
{
    if (_findReceiver())
        AcmStartApply(this);
}

void _acmSendParamAccel::ExecCallingNow(SpMatrix*, float)
{
    if (IsOff())
        return;
    const float g = _counter(kRateCounter);
    // Counter 4 with an acceleration of 0.5 gives 16 x 0.5 x 0.5 = 4.
    sendValue = (g * g) * 0.5f * _f32(kRateValue);
}

void _acmSendParamAccel::Exec(SpMatrix*, float)
{
    if (_sending())
        _send(_ackClampF32(sendValue, _f32(kRateLow), _f32(kRateHigh), static_cast<_ACK_CLAMP>(_u32(kRateClamp))));
}

_acmSendParamSin::_acmSendParamSin(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
    : _acmSendParamBase(t, b, l, 24), speed(0.0f), center(0.0f), amplitude(0.0f)
{
    SetTag("SPAD");
}

_acmSendParamSin::~_acmSendParamSin() = default;

_ackMomBase* _acmSendParamSin::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmSendParamSin(t, b, l);
}

unsigned _acmSendParamSin::GetId() { return 703; }

void _acmSendParamSin::ExecCalling1st(SpMatrix*, float)
{
    if (!_findReceiver())
        return;
    const float b1 = _f32(kSinBound1), b2 = _f32(kSinBound2);
    // The period is a divisor and must not be 0. Bounds 2 and 6 with period 90 give speed 4,
    // amplitude 2 and centre 4; the absolute value makes the order of the bounds irrelevant.
    speed = 360.0f / _f32(kSinPeriod);
    amplitude = SpkAbs(b1 - b2) * 0.5f;
    center = (b1 + b2) * 0.5f;
    AcmStartApply(this);
}

void _acmSendParamSin::ExecCallingNow(SpMatrix*, float)
{
    if (IsOff())
        return;
    sendValue = AcmOscillation(speed, _f32(kSinPhase), _counter(kSinCounter), amplitude, center);
}

void _acmSendParamSin::Exec(SpMatrix*, float)
{
    if (_sending())
        _send(sendValue);
}

_acmSendParamEqualSpace::_acmSendParamEqualSpace(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
    : _acmSendParamBase(t, b, l, 12)
{
    SetTag("SPES");
}

_acmSendParamEqualSpace::~_acmSendParamEqualSpace() = default;

_ackMomBase* _acmSendParamEqualSpace::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmSendParamEqualSpace(t, b, l);
}

unsigned _acmSendParamEqualSpace::GetId() { return 712; }

void _acmSendParamEqualSpace::ExecCalling1st(SpMatrix*, float)
{
    if (!_findReceiver())
        return;
    const float first = _f32(kSpaceFirst), last = _f32(kSpaceLast);
    // Without a leaf status both numbers become 0, which leads to the midpoint below.
    const unsigned n = leafStatus ? leafStatus->makeCount : 0u;
    const unsigned i = leafStatus ? leafStatus->makeIndex : 0u;
    // A single member has no spacing: n - 1 would be 0 as a divisor, or wrap around for n = 0, so
    // the middle is used. Five members from 0 to 8 get 0, 2, 4, 6 and 8.
    if (n <= 1)
        sendValue = first + (last - first) * 0.5f;
    else
        sendValue = first + (static_cast<float>(i) * (last - first)) / static_cast<float>(n - 1);
    AcmStartApply(this);
}

void _acmSendParamEqualSpace::Exec(SpMatrix*, float step)
{
    // Multiplied by the step, unlike the constant sender: a stored 6 goes out as 3 at step 0.5.
    if (_sending())
        _send(sendValue * step);
}
