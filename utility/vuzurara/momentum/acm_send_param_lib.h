// What the send-parameter modules share with the other keyed scalar modules:
// the parameter lists and key records of the effect data, their bounds checks
// against the effect chunk, the random draws and the scalar key walk.
#pragma once

#include <cstddef>
#include <cstdint>

#include "utility/vuzurara/ack_mom_base.h"
#include "utility/vuzurara/momentum/acm_motion_law.h"

// A parameter list of the effect data: count, then that many entry pointers.
struct AcmParamEntry {
    uint32_t word;  // not read
    void* data;
};

struct AcmParamList {
    uint32_t count;
    AcmParamEntry** entries;

    void* Data(unsigned i) const { return entries[i]->data; }
};

struct AcmScalarKey {
    float target;
    uint32_t interpolation;
    float time;
    float power;
    uint32_t easeIn;
    uint32_t proceed;
    int32_t jumpKey;
};

struct AcmScalarRandomKey {
    float target[2];
    uint32_t interpolation;
    float time[2];
    float power[2];
    uint32_t easeIn;
    uint32_t proceed;
    int32_t jumpKey;
};

static_assert(sizeof(AcmParamEntry) == 8 && sizeof(AcmParamList) == 8, "parameter list");
static_assert(sizeof(AcmScalarKey) == 28 && offsetof(AcmScalarKey, time) == 8 && offsetof(AcmScalarKey, jumpKey) == 24,
              "goal key");
static_assert(sizeof(AcmScalarRandomKey) == 40 && offsetof(AcmScalarRandomKey, interpolation) == 8 &&
                  offsetof(AcmScalarRandomKey, time) == 12 && offsetof(AcmScalarRandomKey, power) == 20 &&
                  offsetof(AcmScalarRandomKey, easeIn) == 28 && offsetof(AcmScalarRandomKey, jumpKey) == 36,
              "random goal key");

// True when bytes at p lie, 4-byte aligned, inside the effect chunk of the
// module's data instance. Modules check their records once, when they are made.
bool AcmRecordFits(const _ackMomBase* mom, const void* p, size_t bytes);
// The list header, its entry table, every entry and dataBytes of each
// entry's data lie in the chunk. A null list does not fit.
bool AcmListFits(const _ackMomBase* mom, const AcmParamList* list, size_t dataBytes);
// True when the list fits and holds at least minCount entries; otherwise the
// module is switched off.
bool AcmNeedList(_ackMomBase* mom, const AcmParamList* list, size_t dataBytes, unsigned minCount);

// The oscillation value: sine of (speed x t + phase) degrees, scaled and
// offset. An angle beyond the int range wraps by whole turns; an infinite or
// undefined one (a period of 0) reads as 0.
float AcmOscillation(float speed, float phase, float t, float amplitude, float center);

// A walk through a list of goal keys, one scalar value.
struct AcmScalarWalk {
    const void* key;  // the present key record; null = stopped
    float value;
    float from;
    float to;
    uint32_t keyIndex;
    float duration;  // the present key's time (drawn for random keys)
    float remaining;
    float advance;
    float power;
};

// Where a walk's random keys draw from; null for plain goal keys.
struct AcmScalarDraw {
    const _ackMomBase* mom;
    int kind;
    unsigned seedOffset;  // added to every draw offset
};

enum AcmScalarWalkResult { ACM_SCALAR_GOING, ACM_SCALAR_HELD, ACM_SCALAR_STOPPED };

// Loads key i: from = to, then the key's time and target (drawn when draw is
// given). A time of 0 puts the target into value at once.
void AcmScalarLoad(AcmScalarWalk* w, const AcmParamList* keys, unsigned i, const AcmScalarDraw* draw);
// The second half of an update: remaining -= advance, advance = step, and
// value from the present key's curve (its target at once for a time of 0).
void AcmScalarAdvance(AcmScalarWalk* w, float step, bool random);
// One update of a goal walk: consume advance through the keys, then step.
// HELD: a key that does not proceed was reached (value = its target).
// STOPPED: the walk came back to its starting key without any key of
// non-zero time, or after a lap that did not lessen the advance; nothing
// after the last load is computed.
AcmScalarWalkResult AcmScalarStep(AcmScalarWalk* w, const AcmParamList* keys, float step, const AcmScalarDraw* draw);
// The index a control message selects (kind 0: the present key's jump key,
// kind 1: index), or -1 when it names no key of the list.
int AcmScalarControlIndex(const AcmScalarWalk* w, const AcmParamList* keys, int kind, int index, bool random);
// Draws a new target and power for the present random key, keeping its
// time: from = to; the new target applies at once when no time remains.
void AcmScalarRedraw(AcmScalarWalk* w, const AcmScalarDraw* draw);
// Jumps to key i from value: from = to = start, then the key is loaded.
void AcmScalarJump(AcmScalarWalk* w, const AcmParamList* keys, unsigned i, float start, const AcmScalarDraw* draw);
// The first update's advance: g, or for a list whose every key proceeds and
// whose total time is below g, the total plus g modulo the total.
float AcmScalarFirstAdvance(const AcmParamList* keys, float g, bool random);
