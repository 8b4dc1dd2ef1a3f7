/*
 * Scales a matrix by factors that come from drawn numbers. In each module the start hook draws
 * value, the update hook may redraw it and works out scale, and _Apply scales the matrix with the
 * result. The first module forms scale from value and the step alone on each update, while the
 * other two add to it, so past draws stay in the size. Those two also use the updated-once mark to
 * let the first update pass without growth, which keeps the starting size for that update. The
 * start hook must come first, as no constructor assigns value.
 */
#include "utility/vuzurara/momentum/acm_scale_random.h"

_acmScaleRandomNormal::_acmScaleRandomNormal(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
    : _acmApplyModule(trunk, branch, leaf)
{
    SetTag("SRNO");
    // The size stays unchanged until the first update, even though value is already drawn at
    // start.
    scale.Set(1.0f, 1.0f, 1.0f, 0.0f);
    AcmParamRecord(this, sizeof(_acmRandomNormalParam));
}

_acmScaleRandomNormal::~_acmScaleRandomNormal() = default;

_ackMomBase* _acmScaleRandomNormal::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmScaleRandomNormal(trunk, branch, leaf);
}

unsigned _acmScaleRandomNormal::GetId() { return 43; }

void _acmScaleRandomNormal::_SetValueRandom()
{
    const _acmRandomNormalParam* p = AcmParam<_acmRandomNormalParam>(this);
    _SetValueRandomVector(&value, p->randomKind, p->first, p->second, p->uniform != 0);
}

void _acmScaleRandomNormal::ExecCalling1st(SpMatrix*, float)
{
    _SetValueRandom();
    AcmStartApply(this);
}

void _acmScaleRandomNormal::ExecCallingNow(SpMatrix*, float step)
{
    // Tested before the factors are formed, so a new draw already counts in this update.
    if (AcmRedraws(this, AcmParam<_acmRandomNormalParam>(this)->randomKind, step))
        _SetValueRandom();
    // A drawn 2.0 with a step of 0.5 gives a factor of 1.0; nothing carries over from the previous
    // update.
    scale.Set(value.x * step, value.y * step, value.z * step, 0.0f);
    AcmSetUpdatedOnce(this);
}

void _acmScaleRandomNormal::_Apply(SpMatrix* m) { SpkMatrixScale(m, &scale, nullptr); }

_acmScaleRandomAdd::_acmScaleRandomAdd(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
    : _acmApplyModule(trunk, branch, leaf)
{
    SetTag("SRAD");
    scale.Set(1.0f, 1.0f, 1.0f, 0.0f);
    AcmParamRecord(this, sizeof(_acmRandomRateParam));
}

_acmScaleRandomAdd::~_acmScaleRandomAdd() = default;

_ackMomBase* _acmScaleRandomAdd::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmScaleRandomAdd(trunk, branch, leaf);
}

unsigned _acmScaleRandomAdd::GetId() { return 44; }

void _acmScaleRandomAdd::_SetValueRandom()
{
    const _acmRandomRateParam* p = AcmParam<_acmRandomRateParam>(this);
    _SetValueRandomVector(&value, p->randomKind, p->first, p->second, p->uniform != 0);
}

void _acmScaleRandomAdd::ExecCalling1st(SpMatrix*, float)
{
    _SetValueRandom();
    const float g = AcmCounter(this, AcmParam<_acmRandomRateParam>(this)->counterKind);
    // A nonzero counter starts the size part-way: a rate of 0.1 at counter 2 gives 1.2.
    scale.Set(value.x * g + 1.0f, value.y * g + 1.0f, value.z * g + 1.0f, 0.0f);
    AcmStartApply(this);
}

void _acmScaleRandomAdd::ExecCallingNow(SpMatrix*, float step)
{
    // The first update only sets the mark, so a start of 1.2 is kept for one update; with rate 0.1
    // and step 1 the next one gives 1.3. Without the test the first step would be added before the
    // starting size had its turn.
    if (AcmUpdatedOnce(this)) {
        if (AcmRedraws(this, AcmParam<_acmRandomRateParam>(this)->randomKind, step))
            _SetValueRandom();
        // Adding to the old size, instead of recomputing 1 + rate x counter, lets a redrawn rate
        // change the slope without a jump.
        scale.Set(scale.x + value.x * step, scale.y + value.y * step, scale.z + value.z * step, 0.0f);
    }
    AcmSetUpdatedOnce(this);
}

void _acmScaleRandomAdd::_Apply(SpMatrix* m) { SpkMatrixScale(m, &scale, nullptr); }

_acmScaleRandomAccel::_acmScaleRandomAccel(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
    : _acmApplyModule(trunk, branch, leaf)
{
    SetTag("SRAX");
    scale.Set(1.0f, 1.0f, 1.0f, 0.0f);
    // No growth is pending until the first update has prepared some.
    increment.Set(0.0f, 0.0f, 0.0f, 0.0f);
    AcmParamRecord(this, sizeof(_acmRandomRateParam));
}

_acmScaleRandomAccel::~_acmScaleRandomAccel() = default;

_ackMomBase* _acmScaleRandomAccel::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmScaleRandomAccel(trunk, branch, leaf);
}

unsigned _acmScaleRandomAccel::GetId() { return 45; }

void _acmScaleRandomAccel::_SetValueRandom()
{
    const _acmRandomRateParam* p = AcmParam<_acmRandomRateParam>(this);
    _SetValueRandomVector(&value, p->randomKind, p->first, p->second, p->uniform != 0);
}

void _acmScaleRandomAccel::ExecCalling1st(SpMatrix*, float)
{
    _SetValueRandom();
    const _acmRandomRateParam* p = AcmParam<_acmRandomRateParam>(this);
    // With kind 0 the size stays at the 1 set in the constructor, and growth begins from there.
    if (p->counterKind != 0) {
        const float g = AcmCounter(this, p->counterKind);
        const float half = 0.5f * g * g;
        scale.Set(value.x * half + 1.0f, value.y * half + 1.0f, value.z * half + 1.0f, 0.0f);
    }
    AcmStartApply(this);
}

void _acmScaleRandomAccel::ExecCallingNow(SpMatrix*, float step)
{
    const _acmRandomRateParam* p = AcmParam<_acmRandomRateParam>(this);
    if (AcmUpdatedOnce(this)) {
        if (AcmRedraws(this, p->randomKind, step))
            _SetValueRandom();
        // This adds the growth prepared by the previous update, so a redraw just above does not
        // affect it and shows one update later.
        scale.Set(scale.x + increment.x, scale.y + increment.y, scale.z + increment.z, 0.0f);
    }
    const float g = AcmCounter(this, p->counterKind);
    // The difference of two half squares is the growth over exactly one step. With counter 2 and
    // step 1 it is (9 - 4) / 2 = 2.5, so an acceleration of 0.2 takes 1.4 to 1.9, the same as 1 +
    // 0.2 x 9 / 2.
    const float s = ((step + g) * (step + g) - g * g) * 0.5f;
    increment.Set(value.x * s, value.y * s, value.z * s, 0.0f);
    AcmSetUpdatedOnce(this);
}

void _acmScaleRandomAccel::_Apply(SpMatrix* m) { SpkMatrixScale(m, &scale, nullptr); }
