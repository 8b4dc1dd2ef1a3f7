/*
 * Supplies fixed keys to the goal walk inherited from _acmTranslateGoalBase: the constructor
 * starts the walk on the record's key list, and _SetParam copies one key into the fields the walk
 * reads.
 */
#include "utility/vuzurara/momentum/acm_translate_goal.h"

_acmTranslateGoal::_acmTranslateGoal(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
    : _acmTranslateGoalBase(t, b, l, sizeof(_acmGoalParam)), key(nullptr)
{
    if (IsOff())
        return;
    const auto* p = AcmParam<_acmGoalParam>(this);
    counterKind_ = p->counterKind;
    _setUpWalk(p->keys, sizeof(_acmTranslateGoalKey));
}

_acmTranslateGoal::~_acmTranslateGoal() = default;

_ackMomBase* _acmTranslateGoal::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmTranslateGoal(t, b, l);
}

unsigned _acmTranslateGoal::GetId() { return 8; }

bool _acmTranslateGoal::_SetParam(bool)
{
    key = static_cast<const _acmTranslateGoalKey*>(keys_->entries[keyIndex]->record);
    place = &key->place;
    interpolation = key->interpolation;
    easeIn = key->easeIn;
    power = key->power;
    duration = key->duration;
    remainingTime = key->duration;
    goalPoint.Set(key->goal[0], key->goal[1], key->goal[2], 0.0f);
    // With no duration there is no travel, so the goal becomes the result at once; the false
    // return lets the walk notice a lap made up of such keys.
    if (duration == 0.0f)
        result = goalPoint;
    return duration != 0.0f;
}
