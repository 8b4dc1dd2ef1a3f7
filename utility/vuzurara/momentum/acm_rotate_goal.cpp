/*
 * Turns a matrix by angles that follow a list of keys. Each constructor attaches the record and
 * sets up walk from its keys, ExecCalling1st sets the starting advance, ExecCallingNow moves the
 * walk by the step, and ControlCallback passes control messages to it. _Apply then reads the
 * walk's result. The key arithmetic lives in the shared goal functions; these classes supply the
 * record, the zero start and the draw settings.
 */
#include "utility/vuzurara/momentum/acm_rotate_goal.h"

namespace {

// The rotation record ends before the uniform flag, so nothing in this file may read that field.
constexpr unsigned kRandomGoalSize = offsetof(_acmRandomGoalParam, uniform);

// Zero starting angles with reserved cleared too, so the whole value is defined when it is copied
// into a walk.
SpRotation _acmNoRotation()
{
    SpRotation r;
    r.Set(0, 0, 0);
    r.reserved = 0;
    return r;
}

}  // namespace

_acmRotateGoal::_acmRotateGoal(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
    : _acmApplyModule(trunk, branch, leaf)
{
    SetTag("MRGO");
    // Cleared before the record is attached: if AcmParamRecord fails, the set-up is skipped and
    // key stays null, which ControlCallback relies on.
    walk.key = nullptr;
    if (AcmParamRecord(this, sizeof(_acmGoalParam)))
        AcmGoalSetUp(this, &walk, AcmParam<_acmGoalParam>(this)->keys, _acmNoRotation());
}

_acmRotateGoal::~_acmRotateGoal() = default;

_ackMomBase* _acmRotateGoal::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmRotateGoal(trunk, branch, leaf);
}

unsigned _acmRotateGoal::GetId() { return 28; }

void _acmRotateGoal::ExecCalling1st(SpMatrix*, float)
{
    // The walk starts from the counter's present value, so a late start does not begin at advance
    // zero. This must precede the first update.
    walk.advance = AcmCounter(this, AcmParam<_acmGoalParam>(this)->counterKind);
    AcmStartApply(this);
}

void _acmRotateGoal::ExecCallingNow(SpMatrix*, float step)
{
    AcmGoalUpdate(this, &walk, AcmParam<_acmGoalParam>(this)->keys, step);
}

void _acmRotateGoal::ControlCallback(int kind, int value)
{
    // Without a key there is no walk to move and perhaps no record to read, so the message is
    // dropped.
    if (walk.key)
        AcmGoalControl(&walk, AcmParam<_acmGoalParam>(this)->keys, kind, value);
}

void _acmRotateGoal::_Apply(SpMatrix* m) { SpkMatrixRotate(m, &walk.current, nullptr); }

_acmRotateRandomGoal::_acmRotateRandomGoal(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
    : _acmApplyModule(trunk, branch, leaf)
{
    // Module 28 carries the same tag; only the id tells the two apart.
    SetTag("MRGO");
    walk.key = nullptr;
    // _draw reads the record, so it may be called only once AcmParamRecord has succeeded.
    if (AcmParamRecord(this, kRandomGoalSize))
        AcmRandomGoalSetUp(this, &walk, AcmParam<_acmRandomGoalParam>(this)->keys, _acmNoRotation(), _draw());
}

_acmRotateRandomGoal::~_acmRotateRandomGoal() = default;

_ackMomBase* _acmRotateRandomGoal::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmRotateRandomGoal(trunk, branch, leaf);
}

unsigned _acmRotateRandomGoal::GetId() { return 29; }

AcmGoalDraw _acmRotateRandomGoal::_draw() const
{
    // The kind of draw comes from the record, while the second member is a constant because the
    // rotation record has no uniform flag.
    return AcmGoalDraw{AcmParam<_acmRandomGoalParam>(this)->randomKind, false};
}

void _acmRotateRandomGoal::ExecCalling1st(SpMatrix*, float)
{
    walk.advance = AcmCounter(this, AcmParam<_acmRandomGoalParam>(this)->counterKind);
    AcmStartApply(this);
}

void _acmRotateRandomGoal::ExecCallingNow(SpMatrix*, float step)
{
    AcmRandomGoalUpdate(this, &walk, AcmParam<_acmRandomGoalParam>(this)->keys, step, _draw());
}

void _acmRotateRandomGoal::ControlCallback(int kind, int value)
{
    if (walk.key)
        AcmRandomGoalControl(this, &walk, AcmParam<_acmRandomGoalParam>(this)->keys, kind, value, _draw());
}

void _acmRotateRandomGoal::_Apply(SpMatrix* m) { SpkMatrixRotate(m, &walk.current, nullptr); }

_acmRotateAddGoal::_acmRotateAddGoal(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
    : _acmApplyModule(trunk, branch, leaf)
{
    SetTag("MSAG");
    walk.key = nullptr;
    // Set outside the record test, so the accumulated rotation is defined even when no keys are
    // set up.
    walk.value = _acmNoRotation();
    // The starting rate is a float vector, unlike the integer rotation the other two modules start
    // from.
    if (AcmParamRecord(this, sizeof(_acmGoalParam)))
        AcmAddGoalSetUp(this, &walk, AcmParam<_acmGoalParam>(this)->keys, SpVector(0.0f, 0.0f, 0.0f));
}

_acmRotateAddGoal::~_acmRotateAddGoal() = default;

_ackMomBase* _acmRotateAddGoal::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmRotateAddGoal(trunk, branch, leaf);
}

unsigned _acmRotateAddGoal::GetId() { return 30; }

void _acmRotateAddGoal::ExecCalling1st(SpMatrix*, float)
{
    walk.advance = AcmCounter(this, AcmParam<_acmGoalParam>(this)->counterKind);
    AcmStartApply(this);
}

void _acmRotateAddGoal::ExecCallingNow(SpMatrix*, float step)
{
    AcmAddGoalUpdate(this, &walk, AcmParam<_acmGoalParam>(this)->keys, step);
}

void _acmRotateAddGoal::ControlCallback(int kind, int value)
{
    if (walk.key)
        AcmAddGoalControl(&walk, AcmParam<_acmGoalParam>(this)->keys, kind, value);
}

// Applies the accumulated value; the keys here describe a rate, which is not itself an angle to
// turn by.
void _acmRotateAddGoal::_Apply(SpMatrix* m) { SpkMatrixRotate(m, &walk.value, nullptr); }
