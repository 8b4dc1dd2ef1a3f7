/*
 * Mixes the attached voice blocks into one record of dry lines followed by wet lines. Initialize
 * allocates the tables, which are indexed by voice slot, and AttachVoiceBlock hands out the slot
 * number that the level setters take. Execute pulls each occupied slot once per block and adds its
 * channels to the lines through _mixLines. Each send level is kept as a current and a previous
 * value; where the two differ, the next block with signal fades between them and then makes them
 * equal.
 */
#include "middleware/audio/kelsr_master_mixer_pre.h"

#include <cstring>

#include "middleware/base/kel_error.h"

int32_t KelSr::use_dry_send_level_each_ch = 0;

int32_t KelSr::IsSetupDrySendLevelEachCh() { return use_dry_send_level_each_ch == 1 ? 1 : 0; }

// Call this before Create: Initialize reads the flag once to decide whether to allocate the
// per-channel table, so an existing mixer is not changed.
void KelSoundRenderer_SetupDrySendLevelEachCh() { KelSr::use_dry_send_level_each_ch = 1; }

namespace {
// Tests both signs because a dry level may be negative.
bool negligible(float g) { return g > -KelSr::MIX_GAIN_EPSILON && g < KelSr::MIX_GAIN_EPSILON; }

void* allocArray(_kelheap_struct* heap, uint32_t bytes, const char* name, const char* code)
{
    void* p = kelHeap_AllocFix(heap, (int32_t)bytes, name, 16);
    if (p == nullptr)
        kelErr_NotifyGeneric(0, code, KEL_ERR_NO_MEMORY);
    return p;
}
}

KelSrMasterMixerPre* KelSrMasterMixerPre::Create(_kelheap_struct* heap, const char* name, uint32_t voiceSlots,
                                                 uint32_t submixCount)
{
    KelSrMasterMixerPre* m =
        new (heap, KEL_HEAP_TYPE_FIX, "SrMix", 16) KelSrMasterMixerPre(heap, name, voiceSlots, submixCount);
    if (m == nullptr) {
        kelErr_NotifyGeneric(0, "E06083011", KEL_ERR_NO_MEMORY);
        return nullptr;
    }
    if (!m->Initialize()) {
        // Initialize has already released its arrays on failure, so just the object is left to
        // delete.
        delete m;
        return nullptr;
    }
    return m;
}

void KelSrMasterMixerPre::Destroy()
{
    Finalize();
    delete this;
}

// Each allocation is tried only if the one before it succeeded, so a non-null wetOld_ proves the
// whole chain. This depends on the pointers being null on entry. The wet tables are sized and
// filled by NUM_DRY_LINES, which requires NUM_WET_LINES to be the same number.
int32_t KelSrMasterMixerPre::Initialize()
{
    const uint32_t n = voiceSlots_;
    const uint32_t row = NUM_DRY_LINES * sizeof(float);
    submixVolume_ = (float*)allocArray(heap_, submixCount_ * sizeof(float), "Mix::submix_volume", "E07040500A");
    if (submixVolume_ != nullptr)
        blocks_ = (KelSrBlock**)allocArray(heap_, n * sizeof(KelSrBlock*), "Mix::srblk", "E07040501A");
    if (blocks_ != nullptr)
        submixNo_ = (uint8_t*)allocArray(heap_, n, "Mix::submix_no", "E07040502A");
    if (submixNo_ != nullptr)
        dry_ = (float(*)[NUM_DRY_LINES])allocArray(heap_, n * row, "Mix::dry_send_level", "E07040503A");
    if (dry_ != nullptr)
        wet_ = (float(*)[NUM_WET_LINES])allocArray(heap_, n * row, "Mix::wet_send_level", "E07040504A");
    if (wet_ != nullptr)
        dryOld_ = (float(*)[NUM_DRY_LINES])allocArray(heap_, n * row, "Mix::dry_send_level_old", "E07071700A");
    if (dryOld_ != nullptr)
        wetOld_ = (float(*)[NUM_WET_LINES])allocArray(heap_, n * row, "Mix::wet_send_level_old", "E07071701A");
    int32_t ok = wetOld_ != nullptr;
    if (ok && KelSr::IsSetupDrySendLevelEachCh()) {
        dryEachCh_ = (float(*)[KelSr::NUM_LINES][NUM_DRY_LINES])allocArray(
            heap_, n * KelSr::NUM_LINES * row, "Mix::dry_send_level_each_ch", "E08012100A");
        ok = dryEachCh_ != nullptr;
    }
    if (!ok) {
        Finalize();
        return 0;
    }
    for (uint32_t i = 0; i < submixCount_; i++)
        submixVolume_[i] = 1.0f;
    for (uint32_t s = 0; s < n; s++) {
        blocks_[s] = nullptr;
        submixNo_[s] = 0;
        for (uint32_t i = 0; i < NUM_DRY_LINES; i++) {
            // A fresh slot sends at full level to the first two lines and nowhere else. Equal
            // current and previous values mean no fade is pending.
            dry_[s][i] = dryOld_[s][i] = i < 2 ? 1.0f : 0.0f;
            wet_[s][i] = wetOld_[s][i] = 0.0f;
        }
    }
    // All zero, so the per-channel pass adds nothing until a level is set.
    if (dryEachCh_ != nullptr)
        memset(dryEachCh_, 0, n * KelSr::NUM_LINES * row);
    initialized_ = 1;
    return 1;
}

void KelSrMasterMixerPre::Finalize()
{
    // Listed in reverse order of allocation. Null entries are skipped and freed ones set to null,
    // so this serves a partly built mixer as well as a repeated call.
    void** arrays[] = {(void**)&dryEachCh_, (void**)&wetOld_, (void**)&dryOld_, (void**)&wet_,
                       (void**)&dry_,       (void**)&submixNo_, (void**)&blocks_, (void**)&submixVolume_};
    for (void** a : arrays) {
        if (*a != nullptr)
            kelHeap_Free(heap_, *a);
        *a = nullptr;
    }
    initialized_ = 0;
}

// Takes the lowest free slot, or returns -1 when all are taken. The slot keeps the send levels and
// submix number of its last user, so the caller has to set them for the new voice.
int32_t KelSrMasterMixerPre::AttachVoiceBlock(KelSrBlock* block)
{
    for (uint32_t s = 0; s < voiceSlots_; s++) {
        if (blocks_[s] == nullptr) {
            blocks_[s] = block;
            return (int32_t)s;
        }
    }
    return -1;
}

int32_t KelSrMasterMixerPre::DetachVoiceBlock(int32_t slot)
{
    if (slot < 0 || (uint32_t)slot >= voiceSlots_)
        return 0;
    blocks_[slot] = nullptr;
    return 1;
}

// Returns the slot that was freed, or -1 if the block is not attached. Slot 0 is a valid result
// here, whereas in the overload taking a slot number 0 means failure.
int32_t KelSrMasterMixerPre::DetachVoiceBlock(KelSrBlock* block)
{
    for (uint32_t s = 0; s < voiceSlots_; s++) {
        if (blocks_[s] == block) {
            blocks_[s] = nullptr;
            return (int32_t)s;
        }
    }
    return -1;
}

// The level set before becomes the start of the fade and the new one its end. Neither slot nor
// line is checked, so both must be in range.
void KelSrMasterMixerPre::SetDrySendLevel(uint32_t slot, uint32_t line, float level)
{
    dryOld_[slot][line] = dry_[slot][line];
    dry_[slot][line] = level;
}

void KelSrMasterMixerPre::SetDrySendLevelImmediate(uint32_t slot, uint32_t line, float level)
{
    // Making both values equal suppresses the fade, which suits a voice that has not sounded yet.
    dry_[slot][line] = dryOld_[slot][line] = level;
}

void KelSrMasterMixerPre::SetWetSendLevel(uint32_t slot, uint32_t line, float level)
{
    wetOld_[slot][line] = wet_[slot][line];
    // Wet levels are kept at zero or above, which is why _mixLines tests them against the positive
    // threshold alone.
    wet_[slot][line] = level < 0.0f ? 0.0f : level;
}

void KelSrMasterMixerPre::SetWetSendLevelImmediate(uint32_t slot, uint32_t line, float level)
{
    wet_[slot][line] = wetOld_[slot][line] = level < 0.0f ? 0.0f : level;
}

void KelSrMasterMixerPre::SetDrySendLevelEachChannel(uint32_t slot, uint32_t channel, uint32_t line, float level)
{
    // Without the optional table, or with an index out of range, the call does nothing. There is
    // no previous value here, so a new level applies in full from the next block.
    if (dryEachCh_ != nullptr && slot < voiceSlots_ && channel < KelSr::NUM_LINES && line < NUM_DRY_LINES)
        dryEachCh_[slot][channel][line] = level;
}

void KelSrMasterMixerPre::CalcLineExchangeTableDry(uint32_t channels, uint32_t table[NUM_DRY_LINES])
{
    KelSr::GetLineMapByChannels(channels, table);
}

void KelSrMasterMixerPre::CalcLineExchangeTableWet(uint32_t, uint32_t table[NUM_WET_LINES])
{
    // Every wet line is fed from source channel 0, whatever the channel count.
    for (uint32_t i = 0; i < NUM_WET_LINES; i++)
        table[i] = 0;
}

// Works in groups of eight, so n should be a multiple of 8: with n = 12 it would read and write 16
// samples. Level 1 gets its own loop to save the multiplication.
void KelSrMasterMixerPre::Mix(float* dst, const float* src, uint32_t n, float level)
{
    if (level == 1.0f) {
        for (uint32_t k = 0; k < n; k += 8)
            for (uint32_t j = 0; j < 8; j++)
                dst[k + j] += src[k + j];
        return;
    }
    for (uint32_t k = 0; k < n; k += 8)
        for (uint32_t j = 0; j < 8; j++)
            dst[k + j] += level * src[k + j];
}

void KelSrMasterMixerPre::MixWithLinearFade(float* dst, const float* src, uint32_t n, float step, float start)
{
    for (uint32_t k = 0; k < n; k += 8)
        for (uint32_t j = 0; j < 8; j++)
            dst[k + j] += (start + step * (float)(k + j)) * src[k + j];
}

// Dry (wet = 0) or wet lines of one voice slot into out, fading changed levels.
void KelSrMasterMixerPre::_mixLines(uint32_t slot, const KelSrBusData* src, KelSrBusData* out, float v, int32_t wet)
{
    uint32_t table[NUM_DRY_LINES];
    // Lines the map does not fill keep NO_CHANNEL and so get no source.
    for (uint32_t i = 0; i < NUM_DRY_LINES; i++)
        table[i] = KelSr::NO_CHANNEL;
    if (wet)
        CalcLineExchangeTableWet(src->usedChannels, table);
    else
        CalcLineExchangeTableDry(src->usedChannels, table);
    float* level = wet ? wet_[slot] : dry_[slot];
    float* previous = wet ? wetOld_[slot] : dryOld_[slot];
    // Wet lines sit behind the dry ones in out, so wet line i is written to NUM_DRY_LINES + i.
    const uint32_t base = wet ? NUM_DRY_LINES : 0;
    const uint32_t n = out->numSamples;
    for (uint32_t i = 0; i < NUM_DRY_LINES; i++) {
        const uint32_t c = table[i];
        const uint32_t line = base + i;
        const bool flagged = c < KelSr::NO_CHANNEL && src->IsActive(c);
        const float* s = flagged ? src->GetChannel(c) : nullptr;
        float* d = out->GetChannel(line);
        if (level[i] == previous[i]) {
            float g = v * level[i];
            // Skipping a negligible gain also leaves the line's flag alone, so a line nobody feeds
            // stays marked silent.
            if (wet ? g < KelSr::MIX_GAIN_EPSILON : negligible(g))
                continue;
            if (s != nullptr && d != nullptr) {
                Mix(d, s, n, g);
                out->active[line] = 1;
            }
        } else if (flagged) {
            if (s != nullptr && d != nullptr) {
                // The submix volume scales both ends of the fade. Going from 0.2 to 1.0 with v =
                // 0.5, the gain starts at 0.1 and climbs by 0.4 / NUM_SAMPLES per sample towards
                // 0.5.
                MixWithLinearFade(d, s, n, (level[i] - previous[i]) * v / (float)KelSr::NUM_SAMPLES,
                                  previous[i] * v);
                out->active[line] = 1;
            }
            previous[i] = level[i];
        }
    }
}

void KelSrMasterMixerPre::Execute(KelSrBusData* out)
{
    // Voices are added to the lines, so the record has to start out silent.
    out->ClearWithOffset();
    KelSrLocalBusData<KelSr::NUM_LINES> local;
    for (uint32_t s = 0; s < voiceSlots_; s++) {
        if (blocks_[s] == nullptr)
            continue;
        KelSrBusData& src = local.data;
        // One scratch record is shared by all slots, so it is reset before each voice; otherwise a
        // voice could pick up the flags of the one before.
        src.usedChannels = 0;
        src.numSamples = KelSr::NUM_SAMPLES;
        src.samplingRate = KelSr::SAMPLING_RATE;
        memset(src.active, 0, sizeof(src.active));
        blocks_[s]->Execute(&src);
        if (src.usedChannels == 0)
            continue;
        // A submix number out of range falls back to entry 0, so there must be at least one
        // submix.
        const float v = submixVolume_[submixNo_[s] < submixCount_ ? submixNo_[s] : 0];
        _mixLines(s, &src, out, v, 0);
        // The per-channel levels come on top of the regular dry sends: any source channel can feed
        // any dry line, and lines fed by both get the sum.
        if (dryEachCh_ != nullptr) {
            for (uint32_t c = 0; c < src.usedChannels && c < KelSr::NUM_LINES; c++) {
                const float* sc = src.IsActive(c) ? src.GetChannel(c) : nullptr;
                if (sc == nullptr)
                    continue;
                for (uint32_t j = 0; j < NUM_DRY_LINES; j++) {
                    float g = v * dryEachCh_[s][c][j];
                    float* d = out->GetChannel(j);
                    if (d == nullptr || negligible(g))
                        continue;
                    Mix(d, sc, out->numSamples, g);
                    out->active[j] = 1;
                }
            }
        }
        _mixLines(s, &src, out, v, 1);
    }
    // Reports every line as used; the active flags tell which of them carry sound.
    out->usedChannels = out->numChannels;
}
