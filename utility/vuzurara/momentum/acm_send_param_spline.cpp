/*
 * Sends a value read from a spline through the keys of the effect data. The constructor demands at
 * least two keys, ExecCalling1st builds the spline with the key values on its x axis, and each
 * update reads x at the counter for Exec to send. If the key array or the spline cannot be made,
 * the module is switched off.
 */
#include "utility/vuzurara/momentum/acm_send_param.h"

#include <new>

namespace {

constexpr unsigned kKeys = 4;
constexpr unsigned kCounter = 8;

// One key of the effect data: time to the next key, value, shape values.
struct _SplineKey {
    // An interval, not a position in time; ExecCalling1st adds the intervals up.
    float time;
    float value;
    float tension;
    float continuity;
    float bias;
    float ease1;
    float ease2;
};

static_assert(sizeof(_SplineKey) == 28, "spline key record");

}  // namespace

_acmSendParamSpline::_acmSendParamSpline(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
    : _acmSendParamBase(t, b, l, 12)
{
    SetTag("SPSP");
    AcmNeedList(this, _list(kKeys), sizeof(_SplineKey), 2);
}

_acmSendParamSpline::~_acmSendParamSpline() = default;

_ackMomBase* _acmSendParamSpline::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmSendParamSpline(t, b, l);
}

unsigned _acmSendParamSpline::GetId() { return 710; }

void _acmSendParamSpline::ExecCalling1st(SpMatrix*, float)
{
    if (!_findReceiver())
        return;
    const AcmParamList* list = _list(kKeys);
    auto* keys = new (std::nothrow) SpkInterpolationKBSpline::Key[list->count];
    if (!keys) {
        flags |= ACK_MOM_FLAG_OFF;
        return;
    }
    float t = 0.0f;
    for (uint32_t i = 0; i < list->count; ++i) {
        const auto* k = static_cast<const _SplineKey*>(list->Data(i));
        SpkInterpolationKBSpline::SetKey(keys[i], t, k->value, 0.0f, 0.0f, k->tension, k->continuity, k->bias,
                                         k->ease1, k->ease2);
        // Times of 10, 20 and 5 place the keys at 0, 10 and 30; the last key's time has no effect.
        t += k->time;
    }
    const int made = spline.Create(keys, list->count);
    // Freed before the result is tested, so that the failure path does not leak it.
    delete[] keys;
    if (!made) {
        flags |= ACK_MOM_FLAG_OFF;
        return;
    }
    AcmStartApply(this);
}

void _acmSendParamSpline::ExecCallingNow(SpMatrix*, float)
{
    if (IsOff())
        return;
    float x, y, z;
    // Read at the absolute counter, so the step is not needed; y and z are 0 in every key and are
    // dropped.
    spline.GetPosition(x, y, z, _counter(kCounter));
    sendValue = x;
}

void _acmSendParamSpline::Exec(SpMatrix*, float)
{
    if (_sending())
        _send(sendValue);
}
