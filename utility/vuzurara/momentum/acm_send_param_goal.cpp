/*
 * Three modules that carry one float along a list of goal keys and send it to a receiver. The
 * first sends the curve's value, the second treats the curve as a rate and adds it up over time,
 * and the third follows the curve with drawn times, targets and powers. The constructor checks the
 * list and loads key 0, ExecCalling1st finds the receiver and primes walk.advance, ExecCallingNow
 * moves the walk and Exec sends sendValue. Updates and control messages do nothing once a module
 * is off.
 */
#include "utility/vuzurara/momentum/acm_send_param.h"

namespace {

// Byte offsets into the module's record. The random module has its draw kind at 8, which moves its
// counter to 12 and its record size from 12 to 16.
constexpr unsigned kKeys = 4;
constexpr unsigned kGoalCounter = 8;
constexpr unsigned kRandomKind = 8;
constexpr unsigned kRandomCounter = 12;

void _startWalk(AcmScalarWalk* w)
{
    w->key = nullptr;
    w->value = 0.0f;
    w->from = 0.0f;
    // AcmScalarLoad copies to into from, so this 0 is where the first key's curve starts.
    w->to = 0.0f;
    w->keyIndex = 0;
    w->duration = 0.0f;
    w->remaining = 0.0f;
    w->advance = 0.0f;
    w->power = 0.0f;
}

}  // namespace

_acmSendParamGoal::_acmSendParamGoal(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
    : _acmSendParamBase(t, b, l, 12)
{
    SetTag("SPGL");
    _startWalk(&walk);
    // The list is checked only here; later code indexes it without a test. The minimum of 1 is
    // what makes loading key 0 valid.
    if (AcmNeedList(this, _list(kKeys), sizeof(AcmScalarKey), 1))
        _SetParam(0);
}

_acmSendParamGoal::~_acmSendParamGoal() = default;

_ackMomBase* _acmSendParamGoal::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmSendParamGoal(t, b, l);
}

unsigned _acmSendParamGoal::GetId() { return 708; }

void _acmSendParamGoal::_SetParam(unsigned i)
{
    AcmScalarLoad(&walk, _list(kKeys), i, nullptr);
    // After a key with a non-zero time is loaded this is still the old value; only a time of 0
    // changes it at once.
    sendValue = walk.value;
}

void _acmSendParamGoal::ExecCalling1st(SpMatrix*, float)
{
    if (!_findReceiver())
        return;
    // The first update consumes this advance, and the step passed to that update is kept for the
    // one after it. The first value computed is therefore the one at the counter.
    walk.advance = AcmScalarFirstAdvance(_list(kKeys), _counter(kGoalCounter), false);
    AcmStartApply(this);
}

void _acmSendParamGoal::ExecCallingNow(SpMatrix*, float step)
{
    if (IsOff())
        return;
    // A held walk does not switch the module off: it goes on sending the last target.
    if (AcmScalarStep(&walk, _list(kKeys), step, nullptr) == ACM_SCALAR_STOPPED)
        flags |= ACK_MOM_FLAG_OFF;
    sendValue = walk.value;
}

void _acmSendParamGoal::Exec(SpMatrix*, float)
{
    if (_sending())
        _send(sendValue);
}

void _acmSendParamGoal::ControlCallback(int kind, int value)
{
    if (IsOff())
        return;
    const int i = AcmScalarControlIndex(&walk, _list(kKeys), kind, value, false);
    if (i < 0)
        return;
    walk.value = sendValue;
    // The new key starts from the value now being sent, so there is no jump unless its time is 0.
    // In that case the load has already put the target into walk.value, hence the copy back below.
    AcmScalarJump(&walk, _list(kKeys), static_cast<unsigned>(i), sendValue, nullptr);
    sendValue = walk.value;
}

_acmSendParamAddGoal::_acmSendParamAddGoal(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
    : _acmSendParamBase(t, b, l, 12)
{
    SetTag("SPAG");
    _startWalk(&walk);
    if (AcmNeedList(this, _list(kKeys), sizeof(AcmScalarKey), 1))
        _SetParam(0);
}

_acmSendParamAddGoal::~_acmSendParamAddGoal() = default;

_ackMomBase* _acmSendParamAddGoal::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmSendParamAddGoal(t, b, l);
}

unsigned _acmSendParamAddGoal::GetId() { return 709; }

// Leaves sendValue alone, unlike the other two modules: here the walk holds a rate, and sendValue
// holds the sum.
void _acmSendParamAddGoal::_SetParam(unsigned i) { AcmScalarLoad(&walk, _list(kKeys), i, nullptr); }

void _acmSendParamAddGoal::ExecCalling1st(SpMatrix*, float)
{
    if (!_findReceiver())
        return;
    walk.advance = AcmScalarFirstAdvance(_list(kKeys), _counter(kGoalCounter), false);
    AcmStartApply(this);
}

void _acmSendParamAddGoal::ExecCallingNow(SpMatrix*, float step)
{
    if (IsOff())
        return;
    const AcmParamList* keys = _list(kKeys);
    const uint32_t start = walk.keyIndex;
    bool held = false;
    while (walk.advance >= walk.remaining) {
        // The advance is not consumed on a key that does not proceed, so later updates end up here
        // again and keep adding its target rate.
        if (static_cast<const AcmScalarKey*>(walk.key)->proceed == 0) {
            walk.value = walk.to;
            held = true;
            break;
        }
        walk.advance -= walk.remaining;
        walk.keyIndex = (walk.keyIndex + 1 >= keys->count) ? 0 : walk.keyIndex + 1;
        // Coming back to the key this update began with switches the module off, whether or not
        // time was used up. This also limits the loop to one lap.
        if (walk.keyIndex == start) {
            flags |= ACK_MOM_FLAG_OFF;
            return;
        }
        _SetParam(walk.keyIndex);
    }
    // A held key must not be advanced, or remaining would run past the key's end.
    if (!held)
        AcmScalarAdvance(&walk, step, false);
    // A rate of 2 with a step of 0.5 adds 1.
    sendValue += walk.value * step;
}

void _acmSendParamAddGoal::Exec(SpMatrix*, float)
{
    if (_sending())
        _send(sendValue);
}

void _acmSendParamAddGoal::ControlCallback(int kind, int value)
{
    if (IsOff())
        return;
    const int i = AcmScalarControlIndex(&walk, _list(kKeys), kind, value, false);
    // Only the rate restarts, from its present value; the sum so far is kept.
    if (i >= 0)
        AcmScalarJump(&walk, _list(kKeys), static_cast<unsigned>(i), walk.value, nullptr);
}

_acmSendParamRandomGoal::_acmSendParamRandomGoal(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
    : _acmSendParamBase(t, b, l, 16)
{
    SetTag("SPRG");
    _startWalk(&walk);
    if (AcmNeedList(this, _list(kKeys), sizeof(AcmScalarRandomKey), 1))
        _SetParam(0);
}

_acmSendParamRandomGoal::~_acmSendParamRandomGoal() = default;

_ackMomBase* _acmSendParamRandomGoal::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmSendParamRandomGoal(t, b, l);
}

unsigned _acmSendParamRandomGoal::GetId() { return 711; }

AcmScalarDraw _acmSendParamRandomGoal::_draw() const
{
    // With a seed offset of 0, a key's time, target and power use draw offsets 0, 1 and 2.
    return AcmScalarDraw{this, static_cast<int>(_u32(kRandomKind)), 0};
}

void _acmSendParamRandomGoal::_SetParam(unsigned i)
{
    const AcmScalarDraw d = _draw();
    // Passing a draw makes the load read the record as AcmScalarRandomKey, the size the
    // constructor checked.
    AcmScalarLoad(&walk, _list(kKeys), i, &d);
    sendValue = walk.value;
}

void _acmSendParamRandomGoal::ExecCalling1st(SpMatrix*, float)
{
    if (!_findReceiver())
        return;
    walk.advance = AcmScalarFirstAdvance(_list(kKeys), _counter(kRandomCounter), true);
    AcmStartApply(this);
}

void _acmSendParamRandomGoal::ExecCallingNow(SpMatrix*, float step)
{
    if (IsOff())
        return;
    const AcmScalarDraw d = _draw();
    // Kind 3 takes a new target on each update with a non-zero step. The first update is left out
    // because its key has only just been drawn. The redraw comes before the walk step so that this
    // update's value already uses it.
    if (d.kind == 3 && step != 0.0f && (workFlags & ACM_WORK_UPDATED_ONCE))
        AcmScalarRedraw(&walk, &d);
    workFlags |= ACM_WORK_UPDATED_ONCE;
    if (AcmScalarStep(&walk, _list(kKeys), step, &d) == ACM_SCALAR_STOPPED)
        flags |= ACK_MOM_FLAG_OFF;
    sendValue = walk.value;
}

void _acmSendParamRandomGoal::Exec(SpMatrix*, float)
{
    if (_sending())
        _send(sendValue);
}

void _acmSendParamRandomGoal::ControlCallback(int kind, int value)
{
    if (IsOff())
        return;
    // The flag selects the random key layout, where jumpKey lies at 36 instead of 24.
    const int i = AcmScalarControlIndex(&walk, _list(kKeys), kind, value, true);
    if (i < 0)
        return;
    const AcmScalarDraw d = _draw();
    walk.value = sendValue;
    AcmScalarJump(&walk, _list(kKeys), static_cast<unsigned>(i), sendValue, &d);
    sendValue = walk.value;
}
