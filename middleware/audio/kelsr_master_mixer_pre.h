// The renderer's first mixing stage: one slot per voice, each voice's block
// mixed into 8 dry lines and 8 wet (effect send) lines with its own send
// levels, fading over one block whenever a level has changed.
#pragma once
#include <cstdint>

#include "middleware/audio/kelsr_block.h"

namespace KelSr {
// Set (before a renderer is created) to give every voice an 8 x 8 dry send
// matrix from its channels to the dry lines.
extern int32_t use_dry_send_level_each_ch;
int32_t IsSetupDrySendLevelEachCh();
constexpr float MIX_GAIN_EPSILON = 3.0518509e-5f;
}
void KelSoundRenderer_SetupDrySendLevelEachCh();

// Output record: channels 0 to 7 are the dry lines, 8 + i is wet send i.
class KelSrMasterMixerPre : public KelSrBlock {
public:
    enum { NUM_DRY_LINES = 8, NUM_WET_LINES = 8, NUM_OUTPUT_CHANNELS = 16 };

    // Null ("E06083011" with -3, or an array failure) when memory runs out.
    static KelSrMasterMixerPre* Create(_kelheap_struct* heap, const char* name, uint32_t voiceSlots,
                                       uint32_t submixCount);
    void Destroy();
    void Execute(KelSrBusData* out) override;

    // The first free slot's index, or -1 when every slot is taken.
    int32_t AttachVoiceBlock(KelSrBlock* block);
    // 1 when the slot was in range (and is now free), else 0.
    int32_t DetachVoiceBlock(int32_t slot);
    // The freed slot's index, or -1 when no slot holds the block.
    int32_t DetachVoiceBlock(KelSrBlock* block);

    // The plain setters fade from the previous call's level over the next block
    // in which the voice has signal; the Immediate ones apply at once. Wet
    // levels below 0 are stored as 0.
    void SetDrySendLevel(uint32_t slot, uint32_t line, float level);
    void SetDrySendLevelImmediate(uint32_t slot, uint32_t line, float level);
    void SetWetSendLevel(uint32_t slot, uint32_t line, float level);
    void SetWetSendLevelImmediate(uint32_t slot, uint32_t line, float level);
    // Writes the matrix entry (voice channel to dry line); does nothing when
    // this mixer was built without the matrix.
    void SetDrySendLevelEachChannel(uint32_t slot, uint32_t channel, uint32_t line, float level);

    float GetDrySendLevel(uint32_t slot, uint32_t line) const { return dry_[slot][line]; }
    float GetWetSendLevel(uint32_t slot, uint32_t line) const { return wet_[slot][line]; }
    int32_t HasDrySendMatrix() const { return dryEachCh_ != nullptr; }
    uint32_t GetNumVoiceSlots() const { return voiceSlots_; }
    KelSrBlock* GetVoiceBlock(uint32_t slot) const { return slot < voiceSlots_ ? blocks_[slot] : nullptr; }

    // Which channel of a voice of `channels` channels feeds each line (8 = none).
    static void CalcLineExchangeTableDry(uint32_t channels, uint32_t table[NUM_DRY_LINES]);
    static void CalcLineExchangeTableWet(uint32_t channels, uint32_t table[NUM_WET_LINES]);
    // dst += level * src over n samples (n a multiple of 8).
    static void Mix(float* dst, const float* src, uint32_t n, float level);
    // dst[k] += (start + step * k) * src[k] over n samples (n a multiple of 8).
    static void MixWithLinearFade(float* dst, const float* src, uint32_t n, float step, float start);

private:
    KelSrMasterMixerPre(_kelheap_struct* heap, const char* name, uint32_t voiceSlots, uint32_t submixCount)
        : KelSrBlock(heap, name), voiceSlots_(voiceSlots), submixCount_(submixCount)
    {
    }
    int32_t Initialize();
    void Finalize();
    void _mixLines(uint32_t slot, const KelSrBusData* src, KelSrBusData* out, float volume, int32_t wet);

    uint32_t voiceSlots_;
    int32_t initialized_ = 0;
    uint32_t submixCount_;
    float* submixVolume_ = nullptr;
    KelSrBlock** blocks_ = nullptr;
    uint8_t* submixNo_ = nullptr;
    float (*dry_)[NUM_DRY_LINES] = nullptr;
    float (*wet_)[NUM_WET_LINES] = nullptr;
    float (*dryOld_)[NUM_DRY_LINES] = nullptr;
    float (*wetOld_)[NUM_WET_LINES] = nullptr;
    float (*dryEachCh_)[KelSr::NUM_LINES][NUM_DRY_LINES] = nullptr;
};
