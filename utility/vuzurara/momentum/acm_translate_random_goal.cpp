/*
 * Feeds the shared goal walk with keys whose goal, duration and power are drawn from ranges. The
 * constructor loads the first key; later loads come from the walk moving on, a control jump, or
 * _beforeWalk when the random kind asks for new values within the current key.
 */
#include "utility/vuzurara/momentum/acm_translate_goal.h"

_acmTranslateRandomGoal::_acmTranslateRandomGoal(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
    : _acmTranslateGoalBase(t, b, l, sizeof(_acmTranslateRandomGoalParam)), key(nullptr), randomKind_(0)
{
    if (IsOff())
        return;
    const auto* p = AcmParam<_acmTranslateRandomGoalParam>(this);
    // Needed before _setUpWalk, which already draws the first key's values with this kind.
    randomKind_ = p->randomKind;
    counterKind_ = p->counterKind;
    _setUpWalk(p->keys, sizeof(_acmTranslateRandomGoalKey));
}

_acmTranslateRandomGoal::~_acmTranslateRandomGoal() = default;

_ackMomBase* _acmTranslateRandomGoal::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmTranslateRandomGoal(t, b, l);
}

unsigned _acmTranslateRandomGoal::GetId() { return 11; }

float _acmTranslateRandomGoal::_GetValueRandom(float min, float max, unsigned index) const
{
    return AcmRandomValue(this, randomKind_, min, max, index);
}

// Draws the duration (when asked) at offset 0, the goal at 1 to 3 and the power at 4.
bool _acmTranslateRandomGoal::_SetParam(bool drawDuration)
{
    key = static_cast<const _acmTranslateRandomGoalKey*>(keys_->entries[keyIndex]->record);
    place = &key->place;
    interpolation = key->interpolation;
    easeIn = key->easeIn;
    if (drawDuration) {
        duration = _GetValueRandom(key->duration[0], key->duration[1], 0);
        remainingTime = duration;
    }
    const float x = _GetValueRandom(key->goal[0][0], key->goal[0][1], 1);
    const float y = _GetValueRandom(key->goal[1][0], key->goal[1][1], 2);
    const float z = _GetValueRandom(key->goal[2][0], key->goal[2][1], 3);
    goalPoint.Set(x, y, z, 0.0f);
    power = _GetValueRandom(key->power[0], key->power[1], 4);
    // The upper bound decides, not the drawn value: a range of 0 to 10 counts as timed even when
    // the draw gives 0.
    if (key->duration[1] == 0.0f)
        result = goalPoint;
    return key->duration[1] != 0.0f;
}

void _acmTranslateRandomGoal::_beforeWalk(float step)
{
    // The clock of the current key runs on: duration and remainingTime stay, while the old goal
    // becomes the start and a new goal is drawn.
    if (AcmRedraws(this, randomKind_, step))
        _loadKey(false);
    AcmSetUpdatedOnce(this);
}
