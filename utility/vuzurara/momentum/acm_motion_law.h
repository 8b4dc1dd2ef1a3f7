// Rules shared by the effect modules that move, turn and scale a leaf: when a
// value reaches the leaf matrix, degrees to angles, clocks, random draws from
// ranges, keyed goal and add-goal walks with their control messages, oscillation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "spangle/nn/hy_spk_math.h"
#include "utility/vuzurara/ack_mom_base.h"

// SpkBase flags of a module. The stop bit is the momentum base's off bit, so a
// stopped module runs no operation at all.
inline constexpr uint16_t ACM_FLAG_STOPPED = ACK_MOM_FLAG_OFF;
inline constexpr uint16_t ACM_FLAG_APPLY = 0x8;
// workFlags bit: the module has had its first update in the window.
inline constexpr uint16_t ACM_WORK_UPDATED_ONCE = 0x1;
// Degrees to 16-bit angle units as the rotation and scale laws convert them: one
// f32 step below the nearest to 65536 / 360, so 90 degrees gives 16383.
inline constexpr float ACM_DEGREE_TO_ANGLE = 182.04444f;

// Truncated toward zero; beyond the int range the value wraps modulo 2^32
// (which keeps an angle right modulo a turn) and NaN gives 0.
int32_t AcmTruncate(float v);
// (degrees x 182.04444) truncated.
int32_t AcmDegreeToAngle(float degrees);
void AcmDegreesToRotation(SpRotation* r, float x, float y, float z);
// Adds int angles modulo 2^32.
void AcmAddAngles(SpRotation* r, int32_t x, int32_t y, int32_t z);

// The clock a record's counter kind names; kinds above 3 read kind 3.
float AcmCounter(const _ackMomBase* m, uint32_t counterKind);

// Apply protocol: the window's first frame sets the apply bit; after the
// window it is cleared unless the record keeps affection.
void AcmStartApply(_ackMomBase* m);
void AcmAfterWindow(_ackMomBase* m);
// Apply bit set and stop bit clear.
bool AcmApplies(const _ackMomBase* m);
bool AcmUpdatedOnce(const _ackMomBase* m);
void AcmSetUpdatedOnce(_ackMomBase* m);
// Random kind 3 redraws in every later update whose step is not 0.
bool AcmRedraws(const _ackMomBase* m, int32_t randomKind, float step);

// count elements of T from the kit heap, zeroed; null for a count below 1 or
// one whose size the heap cannot address.
void* AcmKitAlloc(int64_t count, unsigned size);
void AcmKitFreeBlock(void* p);
template <class T>
T* AcmKitArray(int64_t count)
{
    return static_cast<T*>(AcmKitAlloc(count, sizeof(T)));
}
// Gives p back to the kit heap (null is ignored) and clears the pointer.
template <class T>
void AcmKitFree(T*& p)
{
    void* q = p;
    p = nullptr;
    AcmKitFreeBlock(q);
}

// The module's parameter record when size bytes of it lie in its effect data;
// otherwise null, an error line and the module switched off.
const void* AcmParamRecord(_ackMomBase* m, unsigned size);

// Random draws. Kinds 0 and 1 read the fixed table from a seed of makeIndex
// plus the module's own counter (0) or the branch time (1); kinds 2 and 3 the
// kit's random source; any other kind draws 0.
uint32_t AcmRandomSeed(const _ackMomBase* m, int32_t randomKind);
float AcmRandomValue(const _ackMomBase* m, int32_t randomKind, float a, float b, unsigned index);

// Oscillation between b1 and b2 per axis with a period in time units.
void AcmOscillationStart(float period, const SpVector* b1, const SpVector* b2, float* speed, SpVector* center,
                         SpVector* amplitude);
// center + amplitude x SpkSin(((speed x t + phase) x 182.04444) truncated).
void AcmOscillationValue(SpVector* out, float speed, float phase, const SpVector* center, const SpVector* amplitude,
                         float t);

// A module that applies one value to the leaf matrix under the apply
// protocol: after the window it keeps it only under keep affection, and Exec
// applies it while the apply bit is set and the stop bit is clear.
class _acmApplyModule : public _ackMomBase {
public:
    using _ackMomBase::_ackMomBase;

    void ExecCallingAfter(SpMatrix* m, float step) override;
    void Exec(SpMatrix* m, float step) override;

protected:
    // Multiplies the module's value onto the leaf matrix.
    virtual void _Apply(SpMatrix* m) = 0;
    // One draw from the range (a, b) at the offset index (AcmRandomValue).
    float _GetValueRandom(int32_t randomKind, float a, float b, unsigned index) const;
    // x, y, z from the ranges (first[i], second[i]) at offsets 0, 1, 2;
    // uniform: one draw from the x range at offset 0 for all three.
    void _SetValueRandomVector(SpVector* out, int32_t randomKind, const float first[3], const float second[3],
                               bool uniform) const;
};

// The module's parameter record as R; only valid once AcmParamRecord has
// accepted it (a module it refuses is off and runs no operation).
template <class R>
const R* AcmParam(const _ackMomBase* m)
{
    return static_cast<const R*>(static_cast<const void*>(m->param));
}

// Parameter records shared by the families (effect data, little-endian). A
// family without a uniform flag reads the record up to that field.
struct _acmVectorParam {
    float value[3];
    uint32_t counterKind;
};
struct _acmRandomNormalParam {
    float first[3];
    float second[3];
    int32_t randomKind;
    uint32_t uniform;
};
struct _acmRandomRateParam {
    float first[3];
    float second[3];
    int32_t randomKind;
    uint32_t counterKind;
    uint32_t uniform;
};
struct _acmSinParam {
    float period;
    float bounds[3][2];  // per axis: bound 1, bound 2
    float phase;
    uint32_t counterKind;
};
struct _acmRandomSinParam {
    float period[2];
    float bounds[3][2][2];  // per axis: bound-1 range, bound-2 range
    float phase[2];
    int32_t randomKind;
    uint32_t counterKind;
    uint32_t uniform;
};

struct _acmGoalKeyList;
struct _acmGoalParam {
    const _acmGoalKeyList* keys;
    uint32_t counterKind;
};
struct _acmRandomGoalParam {
    const _acmGoalKeyList* keys;
    int32_t randomKind;
    uint32_t counterKind;
    uint32_t uniform;
};

// Draws an oscillation: period at offset 0; per axis bound 2 at 1, 2, 3 and
// bound 1 at 4, 5, 6, phase at 7; uniform: bound 2 and bound 1 from the x
// ranges at 1 and 2 for all axes, phase at 3.
void AcmRandomOscillation(const _ackMomBase* m, const _acmRandomSinParam* p, bool uniform, float* speed,
                          SpVector* center, SpVector* amplitude, float* phase);

// Goal key lists.
struct _acmGoalKey {
    float target[3];
    uint32_t interpolation;
    float time;
    float power;
    uint32_t easeIn;
    uint32_t proceed;
    int32_t jumpKey;
};
struct _acmRandomGoalKey {
    float target[3][2];
    uint32_t interpolation;
    float time[2];
    float power[2];
    uint32_t easeIn;
    uint32_t proceed;
    int32_t jumpKey;
};
struct _acmGoalKeyEntry {
    uint32_t unused;
    const void* record;
};
struct _acmGoalKeyList {
    uint32_t count;
    const _acmGoalKeyEntry* const* entries;
};

static_assert(sizeof(_acmVectorParam) == 16);
static_assert(sizeof(_acmRandomNormalParam) == 32 && offsetof(_acmRandomNormalParam, randomKind) == 24);
static_assert(sizeof(_acmRandomRateParam) == 36 && offsetof(_acmRandomRateParam, counterKind) == 28);
static_assert(sizeof(_acmSinParam) == 36 && offsetof(_acmSinParam, phase) == 28);
static_assert(sizeof(_acmRandomSinParam) == 76 && offsetof(_acmRandomSinParam, phase) == 56 &&
              offsetof(_acmRandomSinParam, randomKind) == 64 && offsetof(_acmRandomSinParam, uniform) == 72);
static_assert(sizeof(void*) != 4 || (sizeof(_acmGoalParam) == 8 && sizeof(_acmRandomGoalParam) == 16));
static_assert(sizeof(_acmGoalKey) == 36 && offsetof(_acmGoalKey, time) == 16 && offsetof(_acmGoalKey, jumpKey) == 32);
static_assert(sizeof(_acmRandomGoalKey) == 56 && offsetof(_acmRandomGoalKey, time) == 28 &&
              offsetof(_acmRandomGoalKey, easeIn) == 44 && offsetof(_acmRandomGoalKey, jumpKey) == 52);
static_assert(sizeof(void*) != 4 || (sizeof(_acmGoalKeyEntry) == 8 && sizeof(_acmGoalKeyList) == 8));

// 1 when the list, its entry table, every entry and every key record of
// recordSize bytes lie in the module's effect data; otherwise an error line
// and 0. A null list or one without keys is valid (the walk stops at once).
int AcmGoalKeysValid(const _ackMomBase* m, const _acmGoalKeyList* list, unsigned recordSize);

// Walk states, in the order the modules hold them. V is SpRotation (targets
// in degrees become int angles) or SpVector (targets used as they are).
template <class V>
struct AcmGoalState {
    V current, from, to;
    int32_t keyIndex;
    const _acmGoalKey* key;
    float remaining;
    float advance;
};
template <class V>
struct AcmRandomGoalState {
    V current, from, to;
    int32_t keyIndex;
    const _acmRandomGoalKey* key;
    float duration;
    float remaining;
    float advance;
    float power;
};
// value accumulates the interpolated rate (rates are SpVectors in degrees or
// factors per time unit).
template <class V>
struct AcmAddGoalState {
    V value;
    SpVector rate, from, to;
    int32_t keyIndex;
    const _acmGoalKey* key;
    float remaining;
    float advance;
};

// How a random goal draws its keys.
struct AcmGoalDraw {
    int32_t randomKind;
    bool uniform;
};

// Goal walk. SetUp stops the module on an empty list; otherwise current and
// to start at start and key 0 is loaded. Begin takes the counter as the first
// update's advance. Update walks the keys by advance and interpolates.
template <class V>
void AcmGoalSetUp(_ackMomBase* m, AcmGoalState<V>* s, const _acmGoalKeyList* list, const V& start);
template <class V>
int AcmGoalLoadKey(AcmGoalState<V>* s, const _acmGoalKeyList* list);
template <class V>
void AcmGoalUpdate(_ackMomBase* m, AcmGoalState<V>* s, const _acmGoalKeyList* list, float step);
// Kind 0 jumps to the present key's jumpKey, kind 1 to value; an index out of
// range or any other kind changes nothing.
template <class V>
void AcmGoalControl(AcmGoalState<V>* s, const _acmGoalKeyList* list, int kind, int value);

// Random goal walk: as the goal walk, each key's time, target and power drawn.
template <class V>
void AcmRandomGoalSetUp(_ackMomBase* m, AcmRandomGoalState<V>* s, const _acmGoalKeyList* list, const V& start,
                        const AcmGoalDraw& draw);
template <class V>
int AcmRandomGoalLoadKey(const _ackMomBase* m, AcmRandomGoalState<V>* s, const _acmGoalKeyList* list,
                         unsigned newKey, const AcmGoalDraw& draw);
template <class V>
void AcmRandomGoalUpdate(_ackMomBase* m, AcmRandomGoalState<V>* s, const _acmGoalKeyList* list, float step,
                         const AcmGoalDraw& draw);
template <class V>
void AcmRandomGoalControl(const _ackMomBase* m, AcmRandomGoalState<V>* s, const _acmGoalKeyList* list, int kind,
                          int value, const AcmGoalDraw& draw);

// Add-goal walk: the keys give rates; the key clock advances by 1 per update
// while value grows by rate x step. value starts at 0, to at startRate.
template <class V>
void AcmAddGoalSetUp(_ackMomBase* m, AcmAddGoalState<V>* s, const _acmGoalKeyList* list, const SpVector& startRate);
template <class V>
void AcmAddGoalLoadKey(AcmAddGoalState<V>* s, const _acmGoalKeyList* list);
template <class V>
void AcmAddGoalUpdate(_ackMomBase* m, AcmAddGoalState<V>* s, const _acmGoalKeyList* list, float step);
template <class V>
void AcmAddGoalControl(AcmAddGoalState<V>* s, const _acmGoalKeyList* list, int kind, int value);
