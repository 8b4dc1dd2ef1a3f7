/*
 * Scales a matrix by three factors that are walked along a key list held in the module's parameter
 * record. A constructor sets up the walk only if AcmParamRecord accepts the record. The start hook
 * then seeds the walk's advance from a counter, the update hook moves the walk on by the step, and
 * _Apply scales with what the walk holds. All of them share the walk state, and control messages
 * can change it between updates. The three modules differ in the helpers they call and, for the
 * accumulating one, in the field that is applied.
 */
#include "utility/vuzurara/momentum/acm_scale_goal.h"

namespace {

// A factor of 1 on each axis leaves a size unchanged; this is the neutral value that the set-up
// helpers receive.
const SpVector kUnitScale(1.0f, 1.0f, 1.0f);

}  // namespace

_acmScaleGoal::_acmScaleGoal(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
    : _acmApplyModule(trunk, branch, leaf)
{
    SetTag("MSGO");
    // Cleared before the record test, because a rejected record skips the set-up and
    // ControlCallback relies on this pointer being null in that case.
    walk.key = nullptr;
    if (AcmParamRecord(this, sizeof(_acmGoalParam)))
        AcmGoalSetUp(this, &walk, AcmParam<_acmGoalParam>(this)->keys, kUnitScale);
}

_acmScaleGoal::~_acmScaleGoal() = default;

_ackMomBase* _acmScaleGoal::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmScaleGoal(trunk, branch, leaf);
}

unsigned _acmScaleGoal::GetId() { return 48; }

void _acmScaleGoal::ExecCalling1st(SpMatrix*, float)
{
    // Assigned, not added: the selected counter replaces any earlier advance, so a second start
    // does not pile up on the first.
    walk.advance = AcmCounter(this, AcmParam<_acmGoalParam>(this)->counterKind);
    AcmStartApply(this);
}

void _acmScaleGoal::ExecCallingNow(SpMatrix*, float step)
{
    AcmGoalUpdate(this, &walk, AcmParam<_acmGoalParam>(this)->keys, step);
}

void _acmScaleGoal::ControlCallback(int kind, int value)
{
    // Without a walk there is no key to leave or reach, so the message is ignored.
    if (walk.key)
        AcmGoalControl(&walk, AcmParam<_acmGoalParam>(this)->keys, kind, value);
}

void _acmScaleGoal::_Apply(SpMatrix* m) { SpkMatrixScale(m, &walk.current, nullptr); }

_acmScaleRandomGoal::_acmScaleRandomGoal(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
    : _acmApplyModule(trunk, branch, leaf)
{
    SetTag("MSGO");
    walk.key = nullptr;
    // _draw reads the record, so it may be called only inside this branch, after the record has
    // been accepted.
    if (AcmParamRecord(this, sizeof(_acmRandomGoalParam)))
        AcmRandomGoalSetUp(this, &walk, AcmParam<_acmRandomGoalParam>(this)->keys, kUnitScale, _draw());
}

_acmScaleRandomGoal::~_acmScaleRandomGoal() = default;

_ackMomBase* _acmScaleRandomGoal::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmScaleRandomGoal(trunk, branch, leaf);
}

unsigned _acmScaleRandomGoal::GetId() { return 49; }

AcmGoalDraw _acmScaleRandomGoal::_draw() const
{
    // Built afresh from the record for set-up, update and control alike, so the three cannot
    // disagree on how keys are drawn. A nonzero uniform counts as true.
    const _acmRandomGoalParam* p = AcmParam<_acmRandomGoalParam>(this);
    return AcmGoalDraw{p->randomKind, p->uniform != 0};
}

void _acmScaleRandomGoal::ExecCalling1st(SpMatrix*, float)
{
    walk.advance = AcmCounter(this, AcmParam<_acmRandomGoalParam>(this)->counterKind);
    AcmStartApply(this);
}

void _acmScaleRandomGoal::ExecCallingNow(SpMatrix*, float step)
{
    AcmRandomGoalUpdate(this, &walk, AcmParam<_acmRandomGoalParam>(this)->keys, step, _draw());
}

void _acmScaleRandomGoal::ControlCallback(int kind, int value)
{
    if (walk.key)
        AcmRandomGoalControl(this, &walk, AcmParam<_acmRandomGoalParam>(this)->keys, kind, value, _draw());
}

void _acmScaleRandomGoal::_Apply(SpMatrix* m) { SpkMatrixScale(m, &walk.current, nullptr); }

_acmScaleAddGoal::_acmScaleAddGoal(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
    : _acmApplyModule(trunk, branch, leaf)
{
    SetTag("MSAG");
    walk.key = nullptr;
    // Gives the applied field a defined content even when a rejected record skips the set-up
    // below.
    walk.value.Set(0.0f, 0.0f, 0.0f, 0.0f);
    if (AcmParamRecord(this, sizeof(_acmGoalParam)))
        AcmAddGoalSetUp(this, &walk, AcmParam<_acmGoalParam>(this)->keys, kUnitScale);
}

_acmScaleAddGoal::~_acmScaleAddGoal() = default;

_ackMomBase* _acmScaleAddGoal::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmScaleAddGoal(trunk, branch, leaf);
}

unsigned _acmScaleAddGoal::GetId() { return 50; }

void _acmScaleAddGoal::ExecCalling1st(SpMatrix*, float)
{
    walk.advance = AcmCounter(this, AcmParam<_acmGoalParam>(this)->counterKind);
    AcmStartApply(this);
}

void _acmScaleAddGoal::ExecCallingNow(SpMatrix*, float step)
{
    AcmAddGoalUpdate(this, &walk, AcmParam<_acmGoalParam>(this)->keys, step);
}

void _acmScaleAddGoal::ControlCallback(int kind, int value)
{
    if (walk.key)
        AcmAddGoalControl(&walk, AcmParam<_acmGoalParam>(this)->keys, kind, value);
}

// Applies value, not current as the other two modules do: the walked quantity is a rate here, and
// the size is its running sum.
void _acmScaleAddGoal::_Apply(SpMatrix* m) { SpkMatrixScale(m, &walk.value, nullptr); }
