/*
 * Moves a leaf by a value that walks through a list of goal keys. The constructor prepares the
 * walk from a zero vector, the first frame seeds its advance from the chosen counter, and each
 * per-frame call updates it before Exec translates the matrix by the result. Control callbacks act
 * on the same walk.
 */
#include "utility/vuzurara/momentum/acm_translate_goal.h"

_acmTranslateAddGoal::_acmTranslateAddGoal(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
    : _ackMomBase(t, b, l), walk{}, keys_(nullptr)
{
    SetTag("MTAG");
    // Leaving here keeps the keys null and the walk zeroed.
    if (!AcmParamRecord(this, sizeof(_acmGoalParam)))
        return;
    keys_ = AcmParam<_acmGoalParam>(this)->keys;
    AcmAddGoalSetUp(this, &walk, keys_, SpVector(0, 0, 0, 0));
}

_acmTranslateAddGoal::~_acmTranslateAddGoal() = default;

_ackMomBase* _acmTranslateAddGoal::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmTranslateAddGoal(t, b, l);
}

unsigned _acmTranslateAddGoal::GetId() { return 10; }

void _acmTranslateAddGoal::ExecCalling1st(SpMatrix*, float)
{
    walk.advance = AcmCounter(this, AcmParam<_acmGoalParam>(this)->counterKind);
    AcmStartApply(this);
}

void _acmTranslateAddGoal::ExecCallingNow(SpMatrix*, float step) { AcmAddGoalUpdate(this, &walk, keys_, step); }

void _acmTranslateAddGoal::ExecCallingAfter(SpMatrix*, float) { AcmAfterWindow(this); }

void _acmTranslateAddGoal::Exec(SpMatrix* m, float)
{
    if (AcmApplies(this))
        SpkMatrixTranslate(m, &walk.value, nullptr);
}

void _acmTranslateAddGoal::ControlCallback(int kind, int value) { AcmAddGoalControl(&walk, keys_, kind, value); }
