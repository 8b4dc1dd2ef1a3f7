// What the send-parameter modules share with the other keyed scalar modules:
// the parameter lists and key records of the effect data, their bounds checks
// against the effect chunk, the random draws and the scalar key walk.
#pragma once

#include <cstddef>
#include <cstdint>

#include "utility/vuzurara/ack_mom_base.h"

// SpkBase flag of the modules that apply in Exec: set at the first exec of
// the window, cleared after it unless the record keeps its affection.
inline constexpr uint16_t ACM_SP_FLAG_APPLY = 0x8;
// workFlags bit: an update has run since the first exec.
inline constexpr uint16_t ACM_SP_WORK_UPDATED = 0x1;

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

struct AcmGoalKey {
    float target;
    uint32_t interpolation;
    float time;
    float power;
    uint32_t easeIn;
    uint32_t proceed;
    int32_t jumpKey;
};

struct AcmRandomGoalKey {
    float target[2];
    uint32_t interpolation;
    float time[2];
    float power[2];
    uint32_t easeIn;
    uint32_t proceed;
    int32_t jumpKey;
};

static_assert(sizeof(AcmParamEntry) == 8 && sizeof(AcmParamList) == 8, "parameter list");
static_assert(sizeof(AcmGoalKey) == 28 && offsetof(AcmGoalKey, time) == 8 && offsetof(AcmGoalKey, jumpKey) == 24,
              "goal key");
static_assert(sizeof(AcmRandomGoalKey) == 40 && offsetof(AcmRandomGoalKey, interpolation) == 8 &&
                  offsetof(AcmRandomGoalKey, time) == 12 && offsetof(AcmRandomGoalKey, power) == 20 &&
                  offsetof(AcmRandomGoalKey, easeIn) == 28 && offsetof(AcmRandomGoalKey, jumpKey) == 36,
              "random goal key");

// True when bytes at p lie, 4-byte aligned, inside the effect chunk of the
// module's data instance. Modules check their records once, when they are made.
bool AcmRecordFits(const _ackMomBase* mom, const void* p, size_t bytes);
// The list header, its entry table, every entry and dataBytes of each
// entry's data lie in the chunk. A null list does not fit.
bool AcmListFits(const _ackMomBase* mom, const AcmParamList* list, size_t dataBytes);

// After the window: the module stops applying unless its record keeps its
// affection.
void AcmClearApplyAfterWindow(_ackMomBase* mom);

// The seed of a draw under random kind 0 (makeIndex + own counter), 1
// (makeIndex + branch time) or any other (0); sums wrap in 32 bits.
unsigned AcmRandomSeed(const _ackMomBase* mom, int kind);
// One draw from (a, b) at table offset k: kinds 0 and 1 read the effect
// table at seed + k, kinds 2 and 3 use the kit's random source, others give 0.
float AcmRandomDraw(const _ackMomBase* mom, int kind, float a, float b, unsigned k);
// The oscillation value: sine of (speed x t + phase) degrees, scaled and offset.
float AcmOscillation(float speed, float phase, float t, float amplitude, float center);

// A walk through a list of goal keys, one scalar value.
struct AcmGoalWalk {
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
struct AcmGoalDraw {
    const _ackMomBase* mom;
    int kind;
    unsigned seedOffset;  // added to every draw offset
};

enum AcmWalkResult { ACM_WALK_GOING, ACM_WALK_HELD, ACM_WALK_STOPPED };

// Loads key i: from = to, then the key's time and target (drawn when draw is
// given). A time of 0 puts the target into value at once.
void AcmGoalLoad(AcmGoalWalk* w, const AcmParamList* keys, unsigned i, const AcmGoalDraw* draw);
// The second half of an update: remaining -= advance, advance = step, and
// value from the present key's curve (its target at once for a time of 0).
void AcmGoalAdvance(AcmGoalWalk* w, float step, bool random);
// One update of a goal walk: consume advance through the keys, then step.
// HELD: a key that does not proceed was reached (value = its target).
// STOPPED: the walk came back to its starting key without any key of
// non-zero time, or after a lap that did not lessen the advance; nothing
// after the last load is computed.
AcmWalkResult AcmGoalStep(AcmGoalWalk* w, const AcmParamList* keys, float step, const AcmGoalDraw* draw);
// The index a control message selects (kind 0: the present key's jump key,
// kind 1: index), or -1 when it names no key of the list.
int AcmGoalControlIndex(const AcmGoalWalk* w, const AcmParamList* keys, int kind, int index, bool random);
// Draws a new target and power for the present random key, keeping its
// time: from = to; the new target applies at once when no time remains.
void AcmGoalRedraw(AcmGoalWalk* w, const AcmGoalDraw* draw);
// Jumps to key i from value: from = to = start, then the key is loaded.
void AcmGoalJump(AcmGoalWalk* w, const AcmParamList* keys, unsigned i, float start, const AcmGoalDraw* draw);
// The first update's advance: g, or for a list whose every key proceeds and
// whose total time is below g, the total plus g modulo the total.
float AcmGoalFirstAdvance(const AcmParamList* keys, float g, bool random);
