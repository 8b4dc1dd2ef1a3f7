/*
 * Walks a leaf through a list of goal keys, spending frame time on the current key and passing any
 * surplus on to the next. Derived constructors start it through _setUpWalk; ExecCalling1st must
 * then supply the first time budget before ExecCallingNow advances the walk and writes result,
 * which Exec puts into the matrix. Key data arrives through the virtual _SetParam, and a control
 * jump rewrites the same key state.
 */
#include "utility/vuzurara/momentum/acm_translate_goal.h"

#include "spangle/kernel/hy_spk_spangle.h"
#include "utility/vuzurara/ack_data_inst.h"

_acmTranslateGoalBase::_acmTranslateGoalBase(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l,
                                             unsigned paramBytes)
    : _ackMomBase(t, b, l), result(0, 0, 0, 0), startPoint(0, 0, 0, 0), goalPoint(0, 0, 0, 0), startIsLocal(1),
      keyIndex(0), place(nullptr), interpolation(0), easeIn(0), duration(0), remainingTime(0), timeToConsume(0),
      power(0), keys_(nullptr), counterKind_(0)
{
    SetTag("MTGO");
    AcmParamRecord(this, paramBytes);
}

// Must be called from the derived constructor's body: _loadKey reaches the pure virtual _SetParam,
// which has no override yet while the base constructor runs. On a rejected list keys_ stays null,
// and the walk and the control jump return early on that.
void _acmTranslateGoalBase::_setUpWalk(const _acmGoalKeyList* list, unsigned keyBytes)
{
    if (IsOff())
        return;
    if (!AcmGoalKeysValid(this, list, keyBytes) || !list || list->count == 0) {
        flags |= ACM_FLAG_STOPPED;
        return;
    }
    keys_ = list;
    _loadKey(true);
}

bool _acmTranslateGoalBase::_loadKey(bool drawDuration)
{
    // _SetParam overwrites goalPoint and place, so the old goal and its mode must be saved first.
    // On the first load place is null, so the start stays at the origin and counts as local.
    startPoint = goalPoint;
    if (place)
        startIsLocal = place->coordMode == ACM_GOAL_LOCAL ? 1 : 0;
    return _SetParam(drawDuration);
}

void _acmTranslateGoalBase::_beforeWalk(float) {}

void _acmTranslateGoalBase::_GetStartPos(SpVector* out, const SpMatrix* m, const SpVector* start) const
{
    // The start was stored under the previous key's mode, so it is converted only when exactly one
    // of the two keys is local.
    const bool localKey = place && place->coordMode == ACM_GOAL_LOCAL;
    if (startIsLocal && !localKey) {
        SpkMatrixCalcPoint(out, m, start);
    } else if (!startIsLocal && localKey) {
        SpMatrix inverse;
        SpkMatrixInvert(&inverse, m);
        SpkMatrixCalcPoint(out, &inverse, start);
    } else {
        *out = *start;
    }
}

bool _acmTranslateGoalBase::_GetEndPos(SpVector* out, const SpMatrix* m, const SpVector* goal) const
{
    if (!place)
        return false;
    switch (place->coordMode) {
    case ACM_GOAL_LOCAL:
    case ACM_GOAL_ABSOLUTE:
        *out = *goal;
        return true;
    case ACM_GOAL_RELATIVE: {
        SpVector pos;
        SpkMatrixGetTranslate(&pos, m);
        // A leaf at (5, 0, 0) with goal (1, 2, 0) ends at (6, 2, 0); the leaf's rotation does not
        // turn the offset.
        out->Set(pos.x + goal->x, pos.y + goal->y, pos.z + goal->z, 0.0f);
        return true;
    }
    case ACM_GOAL_NODE: {
        SpkSpangleBase* object = branchStatus ? branchStatus->coordinateObject : nullptr;
        if (!object)
            return false;
        const bool fromTrunk = dataInst && dataInst->curBranch && dataInst->curBranch->coordMode == 1 && trunkStatus;
        SpMatrix node;
        SpkMatrixUnit(&node);
        object->GetNodeConverted(&node, fromTrunk ? &trunkStatus->matrix : m, place->nodeIndex);
        SpkMatrixCalcPoint(out, &node, goal);
        return true;
    }
    default:
        return false;
    }
}

void _acmTranslateGoalBase::ExecCalling1st(SpMatrix*, float)
{
    timeToConsume = AcmCounter(this, counterKind_);
    AcmStartApply(this);
}

void _acmTranslateGoalBase::ExecCallingNow(SpMatrix* m, float step)
{
    if (!keys_ || !place)
        return;
    _beforeWalk(step);
    const int32_t startIndex = keyIndex;
    bool timed = false;
    float lapStart = timeToConsume;
    // With 10 left on this key and 12 to consume, the walk enters the next key with 2 left over;
    // if that key lasts 20, remainingTime becomes 18 and the rate is taken at 2 of 20.
    while (timeToConsume >= remainingTime) {
        // Neither time is changed here, so later calls come back to this branch and hold the goal,
        // following it when the matrix or node moves.
        if (!place->proceed) {
            SpVector held;
            if (_GetEndPos(&held, m, &goalPoint))
                result = held;
            return;
        }
        timeToConsume -= remainingTime;
        keyIndex = static_cast<uint32_t>(keyIndex) + 1 >= keys_->count ? 0 : keyIndex + 1;
        if (_loadKey(true))
            timed = true;
        if (keyIndex == startIndex) {
            // A lap that used up no time and must go round again (only broken
            // or vanishing times do that) would never end.
            const bool stalled = timeToConsume >= remainingTime && !(timeToConsume < lapStart);
            lapStart = timeToConsume;
            if (!timed || stalled) {
                flags |= ACM_FLAG_STOPPED;
                return;
            }
        }
    }
    remainingTime -= timeToConsume;
    timeToConsume = step;
    SpVector end;
    if (!_GetEndPos(&end, m, &goalPoint))
        return;
    if (duration == 0.0f) {
        result = end;
        return;
    }
    SpVector start;
    _GetStartPos(&start, m, &startPoint);
    const float r = CalcGoalInterpolationRate(static_cast<_GOAL_INTERPOLATION>(interpolation), duration - remainingTime,
                                              duration, easeIn, power);
    SpkVectorInterpolate(&result, &start, &end, r);
}

void _acmTranslateGoalBase::ExecCallingAfter(SpMatrix*, float) { AcmAfterWindow(this); }

bool _acmTranslateGoalBase::_hasGoal() const
{
    if (!place)
        return false;
    if (place->coordMode == ACM_GOAL_NODE)
        return branchStatus && branchStatus->coordinateObject;
    return place->coordMode >= ACM_GOAL_LOCAL && place->coordMode <= ACM_GOAL_RELATIVE;
}

void _acmTranslateGoalBase::Exec(SpMatrix* m, float)
{
    // A key without a goal point has no result to show: the leaf stays put.
    if (!AcmApplies(this) || !_hasGoal())
        return;
    if (place->coordMode == ACM_GOAL_LOCAL)
        SpkMatrixTranslate(m, &result, nullptr);
    else
        SpkMatrixSetTranslate(m, &result);
}

void _acmTranslateGoalBase::ControlCallback(int kind, int value)
{
    if (!keys_ || !place)
        return;
    int32_t target;
    if (kind == 0)
        target = place->jumpKey;
    else if (kind == 1)
        target = value;
    else
        return;
    if (target < 0 || static_cast<uint32_t>(target) >= keys_->count)
        return;
    keyIndex = target;
    // Makes the present position the start of the new key, because _loadKey copies goalPoint into
    // startPoint; a result of (3, 0, 0) in mid-travel is where the next move begins.
    goalPoint = result;
    _loadKey(true);
}
