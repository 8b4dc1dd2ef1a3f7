// The renderer's last block: folds the eight output lines (0 L, 1 R, 2 LS,
// 3 RS, 4 C, 5 LFE, 6 and 7 extra surround) into one or two channels when a
// downmix mode is set; mode 0 passes them unchanged.
#pragma once
#include <cstdint>

#include "middleware/audio/kelsr_block.h"
#include "middleware/audio/kelsr_reverb.h"

class KelSrDownmixer : public KelSrBlock {
public:
    static constexpr float MIX_RATIO_3DB_DOWN = 0.70794576f;
    static constexpr float FILTER_SAMPLING_RATE = 48000.0f;
    static constexpr float LPF_COF_LOW = 1.0f;
    static constexpr float LPF_COF_HIGH = 100.0f;
    enum { NUM_MODES = 7 };

    // Where each source line goes, and with which ratio.
    class MixInformation {
    public:
        enum SurroundMode { MONO = 0, STEREO = 1, EX_TO_SURROUND = 2, CENTER_LFE_TO_FRONT = 3 };
        MixInformation();

        // Each stores its ratio; Setup must run afterwards.
        void SetMixRatioMono(float r) { mono_ = r; }
        void SetMixRatioSurround(float r) { surround_ = r; }
        void SetMixRatioEx(float r) { ex_ = r; }
        void SetMixRatioCenter(float r) { center_ = r; }
        void SetMixRatioLfe(float r) { lfe_ = r; }
        void Setup(SurroundMode mode);

        // Checked getters: a line above 7 or an index above 1 is reported.
        int32_t IsMixed(uint32_t line) const;
        float GetMixRatio(uint32_t line) const;
        int32_t GetDestinationLineNo(uint32_t line, uint32_t index) const;

    private:
        void _set(uint32_t line, int32_t dest0, int32_t dest1, float ratio);

        int32_t dest_[KelSr::NUM_LINES][2];
        float ratio_[KelSr::NUM_LINES];
        float mono_;
        float surround_;
        float ex_;
        float center_;
        float lfe_;
    };

    // Null (reported as "E06100400" with -3) when the heap is exhausted.
    static KelSrDownmixer* Create(_kelheap_struct* heap, const char* name);
    void Destroy() { delete this; }
    void Execute(KelSrBusData* out) override;

    // 0 no downmix; 1 to 6 as the renderer's downmix modes; other values are
    // reported and leave mode 0.
    void SetDownmixMode(uint32_t mode);
    uint32_t GetDownmixMode() const { return mode_; }
    uint32_t GetNumOutputChannels() const { return numOutputChannels_; }
    const MixInformation& GetMixInformation() const { return mix_; }
    const KelSrDfIir& GetFilter(int line) const { return filters_[line]; }

private:
    KelSrDownmixer(_kelheap_struct* heap, const char* name);

    uint32_t mode_ = 0;
    uint32_t numOutputChannels_ = KelSr::NUM_LINES;
    KelSrDfIir filters_[KelSr::NUM_LINES];
    MixInformation mix_;
};
