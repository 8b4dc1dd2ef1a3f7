/*
 * Shared rules of the motion modules: parameter and key checks, random values, angle arithmetic,
 * oscillation and the walks along goal keys. The plain walk moves a value to each key's target,
 * the random walk draws target, time and power from ranges, and the add walk treats the targets as
 * rates and sums them into a value. For each, SetUp checks the list and loads key 0, Update passes
 * keys and interpolates, and Control jumps to another key. SetUp leaves key null for a list it
 * refuses, and Update and Control then do nothing.
 */
#include "utility/vuzurara/momentum/acm_motion_law.h"

#include <cmath>
#include <cstring>

#include "spangle/kernel/hy_spk_heap.h"
#include "spangle/nn/hy_spk_util.h"
#include "utility/vuzurara/ack_data_inst.h"
#include "utility/vuzurara/ack_mom_lib.h"

namespace {

// size bytes at p lie in the module's effect data chunk.
bool _acmInData(const _ackMomBase* m, const void* p, unsigned size)
{
    if (!m->dataInst || !m->dataInst->header)
        return false;
    const SpChunk* chunk = reinterpret_cast<const SpChunk*>(m->dataInst->header);
    _ackChunkBounds bounds(chunk, _ackChunkExtent(chunk));
    return bounds.Record(p, size) != 0;
}

unsigned _acmModuleId(const _ackMomBase* m) { return m->momData ? m->momData->momentumId : 0; }

void _acmStop(_ackMomBase* m) { m->flags |= ACM_FLAG_STOPPED; }

bool _acmStopped(const _ackMomBase* m) { return (m->flags & ACM_FLAG_STOPPED) != 0; }

int32_t _acmNextKey(int32_t index, const _acmGoalKeyList* list)
{
    // Wraps to the first key: with three keys the order is 0, 1, 2, 0.
    return static_cast<uint32_t>(index) + 1 >= list->count ? 0 : index + 1;
}

template <class K>
const K* _acmKeyRecord(const _acmGoalKeyList* list, int32_t index)
{
    // Nothing is checked here: the list must have passed AcmGoalKeysValid and index must be below
    // count.
    return static_cast<const K*>(list->entries[index]->record);
}

// An index a control message may jump to, or -1.
int32_t _acmControlIndex(const _acmGoalKeyList* list, int32_t jumpKey, int kind, int value)
{
    int32_t index;
    if (kind == 0)
        index = jumpKey;
    else if (kind == 1)
        index = value;
    else
        return -1;
    return (index < 0 || static_cast<uint32_t>(index) >= list->count) ? -1 : index;
}

float _acmRate(uint32_t interpolation, float t, float length, uint32_t easeIn, float power)
{
    return _ackMomBase::CalcGoalInterpolationRate(static_cast<_GOAL_INTERPOLATION>(static_cast<int>(interpolation)),
                                                  t, length, easeIn, power);
}

void _acmSetTarget(SpRotation* out, float x, float y, float z) { AcmDegreesToRotation(out, x, y, z); }
void _acmSetTarget(SpVector* out, float x, float y, float z) { out->Set(x, y, z, 0.0f); }

void _acmInterpolate(SpRotation* out, const SpRotation* from, const SpRotation* to, float r)
{
    SpkRotationInterpolate(out, from, to, r);
}
void _acmInterpolate(SpVector* out, const SpVector* from, const SpVector* to, float r)
{
    SpkVectorInterpolate(out, from, to, r);
}

void _acmAccumulate(SpRotation* value, const SpVector* rate, float step)
{
    // Each axis is truncated to whole angle units per update, so a turn of less than one unit per
    // step adds nothing.
    AcmAddAngles(value, AcmTruncate(rate->x * step * ACM_DEGREE_TO_ANGLE),
                 AcmTruncate(rate->y * step * ACM_DEGREE_TO_ANGLE), AcmTruncate(rate->z * step * ACM_DEGREE_TO_ANGLE));
}
void _acmAccumulate(SpVector* value, const SpVector* rate, float step)
{
    value->x += rate->x * step;
    value->y += rate->y * step;
    value->z += rate->z * step;
}

void _acmZero(SpRotation* v) { v->Set(0, 0, 0); }
void _acmZero(SpVector* v) { v->Set(0.0f, 0.0f, 0.0f, 0.0f); }

// A list the walk can run: the module stops on an empty or broken one.
bool _acmWalkable(_ackMomBase* m, const _acmGoalKeyList* list, unsigned recordSize)
{
    // AcmGoalKeysValid accepts a null list, so null is refused here.
    if (!AcmGoalKeysValid(m, list, recordSize) || !list || list->count == 0) {
        _acmStop(m);
        return false;
    }
    return true;
}

// One update moves through a full lap of the keys without using up any time
// only on broken data (negative times, or times too small to change advance);
// such a walk would never end.
bool _acmLapStalled(float advance, float* lapStart)
{
    // A lap that takes advance from 5 to 3 goes on with 3 as the new mark; one that leaves it at 5
    // is stalled. An infinite advance never gets smaller, so it is stalled as well.
    if (!(advance < *lapStart))
        return true;
    *lapStart = advance;
    return false;
}

// Passes the keys whose time advance covers, loading each next key with load
// (which returns 0 for a key that takes its target at once). False when the
// walk holds a key that does not proceed or has stopped; then this update is
// over.
template <class S, class Load>
bool _acmWalkKeys(_ackMomBase* m, S* s, const _acmGoalKeyList* list, const Load& load)
{
    // entry is the key this update began at; coming back to it means a full lap. timed records
    // whether a key with time of its own was loaded on the way, since a lap of instant keys would
    // use up nothing.
    const int32_t entry = s->keyIndex;
    bool timed = false;
    float lapStart = s->advance;
    // With advance 5, remaining 2 and a next key of time 4, one key is passed: 3 is left over,
    // which is below 4, and the walk ends inside the next key.
    while (s->advance >= s->remaining) {
        if (!s->key->proceed) {
            // advance is left as it is, so each later update ends here again until a control
            // message loads another key.
            s->current = s->to;
            return false;
        }
        s->advance -= s->remaining;
        if (load(_acmNextKey(s->keyIndex, list)))
            timed = true;
        if (s->keyIndex == entry && (!timed || _acmLapStalled(s->advance, &lapStart))) {
            _acmStop(m);
            return false;
        }
    }
    return true;
}

template <class V>
void _acmRandomGoalTarget(const _ackMomBase* m, AcmRandomGoalState<V>* s, const AcmGoalDraw& draw)
{
    const _acmRandomGoalKey* k = s->key;
    const int32_t kind = draw.randomKind;
    // Index 0 belongs to the duration, 1 to 3 to the axes and 4 to the power, so that the seeded
    // kinds get a separate number for each. The power keeps 4 even when uniform skips 2 and 3.
    const float x = AcmRandomValue(m, kind, k->target[0][0], k->target[0][1], 1);
    if (draw.uniform) {
        _acmSetTarget(&s->to, x, x, x);
    } else {
        const float y = AcmRandomValue(m, kind, k->target[1][0], k->target[1][1], 2);
        const float z = AcmRandomValue(m, kind, k->target[2][0], k->target[2][1], 3);
        _acmSetTarget(&s->to, x, y, z);
    }
    s->power = AcmRandomValue(m, kind, k->power[0], k->power[1], 4);
}

}  // namespace

int32_t AcmTruncate(float v)
{
    if (v > -2147483648.0f && v < 2147483648.0f)
        return static_cast<int32_t>(v);
    if (!std::isfinite(v))
        return 0;
    // Values out of range wrap modulo 2^32: 3000000000 becomes -1294967296. The cast goes through
    // int64_t because casting a negative double straight to an unsigned type is undefined.
    const double wrapped = std::fmod(static_cast<double>(v), 4294967296.0);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(wrapped)));
}

int32_t AcmDegreeToAngle(float degrees) { return AcmTruncate(degrees * ACM_DEGREE_TO_ANGLE); }

void AcmDegreesToRotation(SpRotation* r, float x, float y, float z)
{
    r->Set(AcmDegreeToAngle(x), AcmDegreeToAngle(y), AcmDegreeToAngle(z));
}

void AcmAddAngles(SpRotation* r, int32_t x, int32_t y, int32_t z)
{
    // The sums are done unsigned because signed overflow is undefined; past the full range they
    // simply wrap.
    r->x = static_cast<int32_t>(static_cast<uint32_t>(r->x) + static_cast<uint32_t>(x));
    r->y = static_cast<int32_t>(static_cast<uint32_t>(r->y) + static_cast<uint32_t>(y));
    r->z = static_cast<int32_t>(static_cast<uint32_t>(r->z) + static_cast<uint32_t>(z));
}

float AcmCounter(const _ackMomBase* m, uint32_t counterKind)
{
    return m->GetGTCounter(static_cast<_GT_COUNTER>(counterKind > 3 ? 3 : counterKind));
}

void AcmStartApply(_ackMomBase* m) { m->flags |= ACM_FLAG_APPLY; }

// Ends the application window opened by AcmStartApply, unless the module is to keep its effect;
// without the flag, AcmApplies keeps Exec from calling _Apply.
void AcmAfterWindow(_ackMomBase* m)
{
    if (!m->_isKeepAffection())
        m->flags &= static_cast<uint16_t>(~ACM_FLAG_APPLY);
}

bool AcmApplies(const _ackMomBase* m) { return (m->flags & ACM_FLAG_APPLY) && !_acmStopped(m); }

bool AcmUpdatedOnce(const _ackMomBase* m) { return (m->workFlags & ACM_WORK_UPDATED_ONCE) != 0; }

void AcmSetUpdatedOnce(_ackMomBase* m) { m->workFlags |= ACM_WORK_UPDATED_ONCE; }

bool AcmRedraws(const _ackMomBase* m, int32_t randomKind, float step)
{
    // Kind 3 draws anew at each update, except the first, whose values SetUp has already drawn,
    // and one of zero step.
    return randomKind == 3 && step != 0.0f && AcmUpdatedOnce(m);
}

// Returns the record only if all size bytes lie in the effect data; otherwise it logs the failure
// and switches the module off. Callers get null from a module that is already off as well, so they
// must test before reading.
const void* AcmParamRecord(_ackMomBase* m, unsigned size)
{
    if (m->IsOff())
        return nullptr;
    if (m->param && _acmInData(m, m->param, size))
        return m->param;
    SpkLogPrint("[Doz][Err]Momentum %u: no %u-byte parameter record.\n", _acmModuleId(m), size);
    m->flags |= ACK_MOM_FLAG_OFF;
    return nullptr;
}

uint32_t AcmRandomSeed(const _ackMomBase* m, int32_t randomKind)
{
    const uint32_t makeIndex = m->leafStatus ? m->leafStatus->makeIndex : 0u;
    // The time is truncated, so the seed changes once per whole time unit: makeIndex 7 at 3.8
    // gives 10.
    if (randomKind == 0)
        return makeIndex + static_cast<uint32_t>(AcmTruncate(m->GetMyCounter()));
    if (randomKind == 1) {
        const float branchTime = m->branchStatus ? m->branchStatus->branchTime : 0.0f;
        return makeIndex + static_cast<uint32_t>(AcmTruncate(branchTime));
    }
    return 0;
}

float AcmRandomValue(const _ackMomBase* m, int32_t randomKind, float a, float b, unsigned index)
{
    switch (randomKind) {
    case 0:
    case 1:
        // Seed plus index picks the number, and the result runs from a towards b: a fraction of
        // 0.25 between 2 and 6 gives 3.
        return a + _ackGetEasyRndFloat(AcmRandomSeed(m, randomKind) + index) * (b - a);
    case 2:
    case 3:
        // These kinds use the running generator and ignore index, so the order of the calls
        // decides the values.
        return a + SpkRandom(b - a);
    default:
        return 0.0f;
    }
}

void _acmApplyModule::ExecCallingAfter(SpMatrix*, float) { AcmAfterWindow(this); }

void _acmApplyModule::Exec(SpMatrix* m, float)
{
    if (AcmApplies(this))
        _Apply(m);
}

float _acmApplyModule::_GetValueRandom(int32_t randomKind, float a, float b, unsigned index) const
{
    return AcmRandomValue(this, randomKind, a, b, index);
}

void _acmApplyModule::_SetValueRandomVector(SpVector* out, int32_t randomKind, const float first[3],
                                            const float second[3], bool uniform) const
{
    const float x = _GetValueRandom(randomKind, first[0], second[0], 0);
    if (uniform) {
        out->Set(x, x, x, 0.0f);
        return;
    }
    const float y = _GetValueRandom(randomKind, first[1], second[1], 1);
    const float z = _GetValueRandom(randomKind, first[2], second[2], 2);
    out->Set(x, y, z, 0.0f);
}

// Turns a period and two bounds into a sine's terms. A period of 4 gives a speed of 90 degrees per
// time unit; bounds 2 and 6 give centre 4 and amplitude 2. The absolute value makes the order of
// the bounds irrelevant.
void AcmOscillationStart(float period, const SpVector* b1, const SpVector* b2, float* speed, SpVector* center,
                         SpVector* amplitude)
{
    *speed = 360.0f / period;
    center->Set((b1->x + b2->x) * 0.5f, (b1->y + b2->y) * 0.5f, (b1->z + b2->z) * 0.5f, 0.0f);
    amplitude->Set(SpkAbs(b1->x - b2->x) * 0.5f, SpkAbs(b1->y - b2->y) * 0.5f, SpkAbs(b1->z - b2->z) * 0.5f, 0.0f);
}

void AcmOscillationValue(SpVector* out, float speed, float phase, const SpVector* center, const SpVector* amplitude,
                         float t)
{
    // With speed 90, phase 0, centre 4 and amplitude 2, t = 1 is a quarter turn, sine 1, and the
    // value is 6.
    const float s = SpkSin(AcmTruncate((speed * t + phase) * ACM_DEGREE_TO_ANGLE));
    out->Set(center->x + amplitude->x * s, center->y + amplitude->y * s, center->z + amplitude->z * s, 0.0f);
}

void AcmRandomOscillation(const _ackMomBase* m, const _acmRandomSinParam* p, bool uniform, float* speed,
                          SpVector* center, SpVector* amplitude, float* phase)
{
    // The numbers of the draws and their order, second bounds before first, are fixed: kinds 0 and
    // 1 depend on the index, kinds 2 and 3 on the order. Uniform reads the x bounds only and uses
    // 0 to 3 in place of 0 to 7.
    const int32_t kind = p->randomKind;
    const float period = AcmRandomValue(m, kind, p->period[0], p->period[1], 0);
    SpVector b1, b2;
    if (uniform) {
        const float second = AcmRandomValue(m, kind, p->bounds[0][1][0], p->bounds[0][1][1], 1);
        const float first = AcmRandomValue(m, kind, p->bounds[0][0][0], p->bounds[0][0][1], 2);
        b2.Set(second, second, second, 0.0f);
        b1.Set(first, first, first, 0.0f);
        *phase = AcmRandomValue(m, kind, p->phase[0], p->phase[1], 3);
    } else {
        float second[3], first[3];
        for (unsigned i = 0; i < 3; i++)
            second[i] = AcmRandomValue(m, kind, p->bounds[i][1][0], p->bounds[i][1][1], 1 + i);
        for (unsigned i = 0; i < 3; i++)
            first[i] = AcmRandomValue(m, kind, p->bounds[i][0][0], p->bounds[i][0][1], 4 + i);
        b2.Set(second[0], second[1], second[2], 0.0f);
        b1.Set(first[0], first[1], first[2], 0.0f);
        *phase = AcmRandomValue(m, kind, p->phase[0], p->phase[1], 7);
    }
    AcmOscillationStart(period, &b1, &b2, speed, center, amplitude);
}

int AcmGoalKeysValid(const _ackMomBase* m, const _acmGoalKeyList* list, unsigned recordSize)
{
    if (!list)
        return 1;
    bool valid = _acmInData(m, list, sizeof(_acmGoalKeyList));
    if (valid && list->count > 0) {
        const SpChunk* chunk = reinterpret_cast<const SpChunk*>(m->dataInst->header);
        _ackChunkBounds bounds(chunk, _ackChunkExtent(chunk));
        valid = bounds.Table(list->entries, list->count, sizeof(_acmGoalKeyEntry)) != 0;
        for (uint32_t i = 0; valid && i < list->count; i++) {
            const void* record = list->entries[i]->record;
            valid = record != nullptr && bounds.Record(record, recordSize);
        }
    }
    if (!valid)
        SpkLogPrint("[Doz][Err]Momentum %u: goal keys outside the data.\n", _acmModuleId(m));
    return valid ? 1 : 0;
}

template <class V>
void AcmGoalSetUp(_ackMomBase* m, AcmGoalState<V>* s, const _acmGoalKeyList* list, const V& start)
{
    s->key = nullptr;
    if (!_acmWalkable(m, list, sizeof(_acmGoalKey)))
        return;
    // to holds the start because loading a key copies to into from.
    s->to = start;
    s->current = start;
    s->advance = 0.0f;
    s->keyIndex = 0;
    AcmGoalLoadKey(s, list);
}

template <class V>
int AcmGoalLoadKey(AcmGoalState<V>* s, const _acmGoalKeyList* list)
{
    // A segment starts at the last target rather than at current, so time left over from a key
    // doesn't shift the next one's start.
    s->from = s->to;
    s->key = _acmKeyRecord<_acmGoalKey>(list, s->keyIndex);
    s->remaining = s->key->time;
    _acmSetTarget(&s->to, s->key->target[0], s->key->target[1], s->key->target[2]);
    // A key without time takes its target at once; the 0 tells _acmWalkKeys that it used up no
    // time.
    if (s->key->time == 0.0f) {
        s->current = s->to;
        return 0;
    }
    return 1;
}

template <class V>
void AcmGoalUpdate(_ackMomBase* m, AcmGoalState<V>* s, const _acmGoalKeyList* list, float step)
{
    if (_acmStopped(m) || !s->key)
        return;
    const auto load = [s, list](int32_t index) {
        s->keyIndex = index;
        return AcmGoalLoadKey(s, list);
    };
    if (!_acmWalkKeys(m, s, list, load))
        return;
    // Time is used one update late: the walk spends the advance stored before, and this step is
    // stored for the next update. With a key of time 10 and advance 0 the first update shows the
    // start, and after a step of 1 the second is at 1 of 10.
    s->remaining -= s->advance;
    s->advance = step;
    const _acmGoalKey* k = s->key;
    if (k->time == 0.0f) {
        s->current = s->to;
        return;
    }
    const float r = _acmRate(k->interpolation, k->time - s->remaining, k->time, k->easeIn, k->power);
    _acmInterpolate(&s->current, &s->from, &s->to, r);
}

template <class V>
void AcmGoalControl(AcmGoalState<V>* s, const _acmGoalKeyList* list, int kind, int value)
{
    if (!list || !s->key)
        return;
    const int32_t index = _acmControlIndex(list, s->key->jumpKey, kind, value);
    if (index < 0)
        return;
    s->keyIndex = index;
    // The present value becomes the start of the new segment, so a jump to a timed key doesn't
    // make the value leap.
    s->to = s->current;
    AcmGoalLoadKey(s, list);
}

template <class V>
void AcmRandomGoalSetUp(_ackMomBase* m, AcmRandomGoalState<V>* s, const _acmGoalKeyList* list, const V& start,
                        const AcmGoalDraw& draw)
{
    s->key = nullptr;
    if (!_acmWalkable(m, list, sizeof(_acmRandomGoalKey)))
        return;
    s->to = start;
    s->current = start;
    s->advance = 0.0f;
    s->keyIndex = 0;
    AcmRandomGoalLoadKey(m, s, list, 0, draw);
}

template <class V>
int AcmRandomGoalLoadKey(const _ackMomBase* m, AcmRandomGoalState<V>* s, const _acmGoalKeyList* list,
                         unsigned newKey, const AcmGoalDraw& draw)
{
    s->keyIndex = static_cast<int32_t>(newKey);
    s->from = s->to;
    s->key = _acmKeyRecord<_acmRandomGoalKey>(list, s->keyIndex);
    s->duration = AcmRandomValue(m, draw.randomKind, s->key->time[0], s->key->time[1], 0);
    s->remaining = s->duration;
    _acmRandomGoalTarget(m, s, draw);
    // The test reads the second bound, not the drawn duration: a key with bounds 0 and 5 that
    // happens to draw 0 still counts as timed.
    if (s->key->time[1] == 0.0f) {
        s->current = s->to;
        return 0;
    }
    return 1;
}

template <class V>
void AcmRandomGoalUpdate(_ackMomBase* m, AcmRandomGoalState<V>* s, const _acmGoalKeyList* list, float step,
                         const AcmGoalDraw& draw)
{
    if (_acmStopped(m) || !s->key)
        return;
    if (AcmRedraws(m, draw.randomKind, step)) {
        // Each redraw replaces the target and starts from the previous one, while duration and
        // remaining go on unchanged.
        s->from = s->to;
        _acmRandomGoalTarget(m, s, draw);
    }
    // Set only after AcmRedraws has read it, or the first update would redraw. It comes before the
    // walk so that an early return marks the update too.
    AcmSetUpdatedOnce(m);
    const auto load = [m, s, list, &draw](int32_t index) {
        return AcmRandomGoalLoadKey(m, s, list, static_cast<unsigned>(index), draw);
    };
    if (!_acmWalkKeys(m, s, list, load))
        return;
    s->remaining -= s->advance;
    s->advance = step;
    if (s->duration == 0.0f) {
        s->current = s->to;
        return;
    }
    const _acmRandomGoalKey* k = s->key;
    const float r = _acmRate(k->interpolation, s->duration - s->remaining, s->duration, k->easeIn, s->power);
    _acmInterpolate(&s->current, &s->from, &s->to, r);
}

template <class V>
void AcmRandomGoalControl(const _ackMomBase* m, AcmRandomGoalState<V>* s, const _acmGoalKeyList* list, int kind,
                          int value, const AcmGoalDraw& draw)
{
    if (!list || !s->key)
        return;
    const int32_t index = _acmControlIndex(list, s->key->jumpKey, kind, value);
    if (index < 0)
        return;
    s->to = s->current;
    AcmRandomGoalLoadKey(m, s, list, static_cast<unsigned>(index), draw);
}

template <class V>
void AcmAddGoalSetUp(_ackMomBase* m, AcmAddGoalState<V>* s, const _acmGoalKeyList* list, const SpVector& startRate)
{
    s->key = nullptr;
    if (!_acmWalkable(m, list, sizeof(_acmGoalKey)))
        return;
    _acmZero(&s->value);
    s->to = startRate;
    s->rate = startRate;
    s->advance = 0.0f;
    s->keyIndex = 0;
    AcmAddGoalLoadKey(s, list);
}

template <class V>
void AcmAddGoalLoadKey(AcmAddGoalState<V>* s, const _acmGoalKeyList* list)
{
    s->from = s->to;
    s->key = _acmKeyRecord<_acmGoalKey>(list, s->keyIndex);
    s->remaining = s->key->time;
    _acmSetTarget(&s->to, s->key->target[0], s->key->target[1], s->key->target[2]);
    if (s->key->time == 0.0f)
        s->rate = s->to;
}

template <class V>
void AcmAddGoalUpdate(_ackMomBase* m, AcmAddGoalState<V>* s, const _acmGoalKeyList* list, float step)
{
    if (_acmStopped(m) || !s->key)
        return;
    const int32_t entry = s->keyIndex;
    bool held = false;
    while (s->advance >= s->remaining) {
        // A held key keeps its rate, so value goes on changing by it at each update.
        if (!s->key->proceed) {
            s->rate = s->to;
            held = true;
            break;
        }
        s->advance -= s->remaining;
        s->keyIndex = _acmNextKey(s->keyIndex, list);
        // Here a return to the key the update began at stops the module without looking at the
        // time used, and value gets nothing from this update.
        if (s->keyIndex == entry) {
            _acmStop(m);
            return;
        }
        AcmAddGoalLoadKey(s, list);
    }
    if (!held) {
        s->remaining -= s->advance;
        s->advance = 1.0f;
        const _acmGoalKey* k = s->key;
        if (k->time == 0.0f) {
            s->rate = s->to;
        } else {
            const float r = _acmRate(k->interpolation, k->time - s->remaining, k->time, k->easeIn, k->power);
            // Rates are plain vectors for both types, even for rotations, where they are degrees
            // per time unit.
            s->rate.Set(s->from.x + (s->to.x - s->from.x) * r, s->from.y + (s->to.y - s->from.y) * r,
                        s->from.z + (s->to.z - s->from.z) * r, 0.0f);
        }
    }
    _acmAccumulate(&s->value, &s->rate, step);
}

template <class V>
void AcmAddGoalControl(AcmAddGoalState<V>* s, const _acmGoalKeyList* list, int kind, int value)
{
    if (!list || !s->key)
        return;
    const int32_t index = _acmControlIndex(list, s->key->jumpKey, kind, value);
    if (index < 0)
        return;
    s->keyIndex = index;
    s->to = s->rate;
    AcmAddGoalLoadKey(s, list);
}

// The templates are defined in this source file, so each type that other files use must be
// instantiated here. A further type also needs its own _acmSetTarget, _acmInterpolate,
// _acmAccumulate and _acmZero.
#define ACM_INSTANTIATE_WALKS(V)                                                                                     \
    template void AcmGoalSetUp<V>(_ackMomBase*, AcmGoalState<V>*, const _acmGoalKeyList*, const V&);                \
    template int AcmGoalLoadKey<V>(AcmGoalState<V>*, const _acmGoalKeyList*);                                       \
    template void AcmGoalUpdate<V>(_ackMomBase*, AcmGoalState<V>*, const _acmGoalKeyList*, float);                  \
    template void AcmGoalControl<V>(AcmGoalState<V>*, const _acmGoalKeyList*, int, int);                            \
    template void AcmRandomGoalSetUp<V>(_ackMomBase*, AcmRandomGoalState<V>*, const _acmGoalKeyList*, const V&,     \
                                        const AcmGoalDraw&);                                                         \
    template int AcmRandomGoalLoadKey<V>(const _ackMomBase*, AcmRandomGoalState<V>*, const _acmGoalKeyList*,        \
                                         unsigned, const AcmGoalDraw&);                                              \
    template void AcmRandomGoalUpdate<V>(_ackMomBase*, AcmRandomGoalState<V>*, const _acmGoalKeyList*, float,       \
                                         const AcmGoalDraw&);                                                        \
    template void AcmRandomGoalControl<V>(const _ackMomBase*, AcmRandomGoalState<V>*, const _acmGoalKeyList*, int,  \
                                          int, const AcmGoalDraw&);                                                  \
    template void AcmAddGoalSetUp<V>(_ackMomBase*, AcmAddGoalState<V>*, const _acmGoalKeyList*, const SpVector&);   \
    template void AcmAddGoalLoadKey<V>(AcmAddGoalState<V>*, const _acmGoalKeyList*);                                \
    template void AcmAddGoalUpdate<V>(_ackMomBase*, AcmAddGoalState<V>*, const _acmGoalKeyList*, float);            \
    template void AcmAddGoalControl<V>(AcmAddGoalState<V>*, const _acmGoalKeyList*, int, int);

ACM_INSTANTIATE_WALKS(SpRotation)
ACM_INSTANTIATE_WALKS(SpVector)

void* AcmKitAlloc(int64_t count, unsigned size)
{
    // The division tests the product without overflowing: a size of 16 allows up to 134217727
    // items, which stays within 0x7fffffff bytes.
    if (count < 1 || size == 0 || count > int64_t(0x7fffffff) / int64_t(size))
        return nullptr;
    const unsigned bytes = static_cast<unsigned>(count * int64_t(size));
    void* p = SpkHeapAlloc(bytes, 0);
    if (p)
        std::memset(p, 0, bytes);
    return p;
}

void AcmKitFreeBlock(void* p)
{
    if (p)
        SpkHeapFree(p, 0);
}
