/*
 * Checks parameter lists against the effect chunk and walks a scalar through goal keys. Plain and
 * random keys share the walk code: a draw pointer or the random flag selects the record layout.
 * AcmScalarLoad sets up a key, AcmScalarStep uses up the pending advance key by key, and
 * AcmScalarAdvance reads the curve and stores the next advance. The walk functions index the list
 * unchecked, so AcmNeedList has to accept it first.
 */
#include "utility/vuzurara/momentum/acm_send_param_lib.h"

#include "spangle/nn/hy_spk_util.h"
#include "utility/vuzurara/ack_data_inst.h"
#include "utility/vuzurara/ack_mom_lib.h"

bool AcmRecordFits(const _ackMomBase* mom, const void* p, size_t bytes)
{
    if (!mom || !mom->dataInst || !mom->dataInst->header || !p)
        return false;
    const SpChunk* chunk = reinterpret_cast<const SpChunk*>(mom->dataInst->header);
    _ackChunkBounds bounds(chunk, _ackChunkExtent(chunk));
    return bounds.Record(p, bytes) != 0;
}

bool AcmListFits(const _ackMomBase* mom, const AcmParamList* list, size_t dataBytes)
{
    // The order matters: the header is checked before count is read, the table before its entries,
    // and an entry before its data pointer.
    if (!AcmRecordFits(mom, list, sizeof(AcmParamList)))
        return false;
    // An empty list fits without a look at entries; callers that need a key rely on minCount to
    // refuse it.
    if (list->count == 0)
        return true;
    if (!AcmRecordFits(mom, list->entries, static_cast<size_t>(list->count) * sizeof(AcmParamEntry*)))
        return false;
    for (uint32_t i = 0; i < list->count; ++i) {
        const AcmParamEntry* e = list->entries[i];
        if (!AcmRecordFits(mom, e, sizeof(AcmParamEntry)) || !AcmRecordFits(mom, e->data, dataBytes))
            return false;
    }
    return true;
}

bool AcmNeedList(_ackMomBase* mom, const AcmParamList* list, size_t dataBytes, unsigned minCount)
{
    if (mom->IsOff())
        return false;
    // The fit test must come first, since list may be null.
    if (AcmListFits(mom, list, dataBytes) && list->count >= minCount)
        return true;
    mom->flags |= ACK_MOM_FLAG_OFF;
    return false;
}

float AcmOscillation(float speed, float phase, float t, float amplitude, float center)
{
    // The factor is 65536 / 360, so a full turn is 65536 units and 90 degrees become 16384. With
    // amplitude 2 and center 5, that angle gives 7.
    return SpkSin(AcmTruncate((speed * t + phase) * 182.04445f)) * amplitude + center;
}

namespace {

// The fields both key layouts share, so that the walk need not know which one it reads. Target and
// power are left out because random keys hold ranges for them; the drawn results live in the walk.
struct _KeyView {
    float time;  // the second bound of a random key's time range
    uint32_t proceed;
    int32_t jumpKey;
    uint32_t interpolation;
    uint32_t easeIn;
};

_KeyView _view(const void* key, bool random)
{
    if (random) {
        const auto* k = static_cast<const AcmScalarRandomKey*>(key);
        return {k->time[1], k->proceed, k->jumpKey, k->interpolation, k->easeIn};
    }
    const auto* k = static_cast<const AcmScalarKey*>(key);
    return {k->time, k->proceed, k->jumpKey, k->interpolation, k->easeIn};
}

}  // namespace

void AcmScalarLoad(AcmScalarWalk* w, const AcmParamList* keys, unsigned i, const AcmScalarDraw* draw)
{
    // Must run before to is overwritten: the new key starts at the previous key's target, not at
    // the last computed value.
    w->from = w->to;
    w->key = keys->Data(i);
    if (draw) {
        const auto* k = static_cast<const AcmScalarRandomKey*>(w->key);
        const unsigned o = draw->seedOffset;
        w->duration = AcmRandomValue(draw->mom, draw->kind, k->time[0], k->time[1], o + 0);
        w->to = AcmRandomValue(draw->mom, draw->kind, k->target[0], k->target[1], o + 1);
        w->power = AcmRandomValue(draw->mom, draw->kind, k->power[0], k->power[1], o + 2);
    } else {
        const auto* k = static_cast<const AcmScalarKey*>(w->key);
        w->duration = k->time;
        w->to = k->target;
        w->power = k->power;
    }
    w->remaining = w->duration;
    // The walk may pass through such a key without calling AcmScalarAdvance, so its target has to
    // be applied here.
    if (w->duration == 0.0f)
        w->value = w->to;
}

void AcmScalarRedraw(AcmScalarWalk* w, const AcmScalarDraw* draw)
{
    const auto* k = static_cast<const AcmScalarRandomKey*>(w->key);
    if (!k)
        return;
    // The curve now starts at the old target even if that was not reached; duration and remaining
    // stay, so the position in time does not move.
    w->from = w->to;
    w->to = AcmRandomValue(draw->mom, draw->kind, k->target[0], k->target[1], draw->seedOffset + 1);
    w->power = AcmRandomValue(draw->mom, draw->kind, k->power[0], k->power[1], draw->seedOffset + 2);
    if (w->remaining == 0.0f)
        w->value = w->to;
}

void AcmScalarAdvance(AcmScalarWalk* w, float step, bool random)
{
    // The advance of the previous update is consumed first and the new step waits for the next
    // one. With duration 10, remaining 10 and advance 4, remaining becomes 6 and the curve is read
    // at 4 of 10; a rate of 0.4 from 0 to 100 gives 40.
    w->remaining -= w->advance;
    w->advance = step;
    if (w->duration == 0.0f) {
        w->value = w->to;
        return;
    }
    const _KeyView k = _view(w->key, random);
    const float r = _ackMomBase::CalcGoalInterpolationRate(static_cast<_GOAL_INTERPOLATION>(k.interpolation),
                                                          w->duration - w->remaining, w->duration, k.easeIn, w->power);
    w->value = w->from + (w->to - w->from) * r;
}

AcmScalarWalkResult AcmScalarStep(AcmScalarWalk* w, const AcmParamList* keys, float step, const AcmScalarDraw* draw)
{
    const bool random = draw != nullptr;
    const uint32_t start = w->keyIndex;
    bool timed = false;
    float lapAdvance = w->advance;
    // With advance 7, remaining 3 and a next key of time 5, the loop leaves advance 4 on that next
    // key, and AcmScalarAdvance then leaves 1 remaining.
    while (w->advance >= w->remaining) {
        // Advance and remaining stay as they are, so the next update holds here again.
        if (_view(w->key, random).proceed == 0) {
            w->value = w->to;
            return ACM_SCALAR_HELD;
        }
        w->advance -= w->remaining;
        w->keyIndex = (w->keyIndex + 1 >= keys->count) ? 0 : w->keyIndex + 1;
        AcmScalarLoad(w, keys, w->keyIndex, draw);
        if (w->duration != 0.0f)
            timed = true;
        if (w->keyIndex == start) {
            // A lap that consumed no time (no timed key, or times too small
            // or negative to lessen the advance) would never end.
            if (!timed || !(w->advance < lapAdvance))
                return ACM_SCALAR_STOPPED;
            // Several laps in one update are fine while each lessens the advance: a total of 10
            // turns 25 into 15, then 5.
            lapAdvance = w->advance;
        }
    }
    AcmScalarAdvance(w, step, random);
    return ACM_SCALAR_GOING;
}

int AcmScalarControlIndex(const AcmScalarWalk* w, const AcmParamList* keys, int kind, int index, bool random)
{
    int i;
    if (kind == 0) {
        if (!w->key)
            return -1;
        i = _view(w->key, random).jumpKey;
    } else if (kind == 1) {
        i = index;
    } else {
        return -1;
    }
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (i < 0 || static_cast<uint32_t>(i) >= keys->count)
        return -1;
    return i;
}

void AcmScalarJump(AcmScalarWalk* w, const AcmParamList* keys, unsigned i, float start, const AcmScalarDraw* draw)
{
    w->keyIndex = i;
    // Set before the load, which copies to into from; otherwise the curve would start at the old
    // target. The pending advance is kept and is consumed in the new key.
    w->to = start;
    w->from = start;
    AcmScalarLoad(w, keys, i, draw);
}

float AcmScalarFirstAdvance(const AcmParamList* keys, float g, bool random)
{
    float total = 0.0f;
    for (uint32_t i = 0; i < keys->count; ++i) {
        const _KeyView k = _view(keys->Data(i), random);
        // The walk ends at a key that does not proceed, so there is no lap to take out.
        if (k.proceed == 0)
            return g;
        total += k.time;
    }
    // A total of 10 and g of 37 give 17. Keeping one whole lap makes key 0 start from the last
    // key's target, as it would after many laps, instead of from the initial 0.
    if (total > 0.0f && g > total)
        return total + SpkMod(g, total);
    return g;
}
