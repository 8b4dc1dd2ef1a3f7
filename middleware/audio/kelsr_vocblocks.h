// Small blocks of a voice core's chain: the band filter, the predelay that
// keeps a voice silent after its start, the pause block and the switch that
// the pre mixer pulls as the voice's block.
#pragma once
#include <cstdint>

#include "middleware/audio/kelsr_block.h"
#include "middleware/audio/kelsr_reverb.h"

class KelSrVoiceRegManagerSlave;

class KelSrFilter : public KelSrBlock {
public:
    explicit KelSrFilter(_kelheap_struct* heap, const char* name = "VOICE_FILTTER") : KelSrBlock(heap, name) {}
    void Execute(KelSrBusData* out) override;
    // The band in Hz; (0, 0) switches the filter off.
    void SetCof(float low, float high);
    float GetLowCutOff() const { return low_; }
    float GetHighCutOff() const { return high_; }
    const KelSrDfIir& GetSection(uint32_t c) const { return sections_[c]; }
    // Designs made so far (a repeated band is not designed again).
    uint32_t GetNumDesigns() const { return designs_; }

private:
    KelSrDfIir sections_[KelSr::NUM_LINES];
    float samplingRate_ = 48000.0f;
    float low_ = 0.0f;
    float high_ = 0.0f;
    uint32_t designs_ = 0;
};

class KelSrPredelay : public KelSrBlock {
public:
    explicit KelSrPredelay(_kelheap_struct* heap, const char* name = "VOICE_PDLY") : KelSrBlock(heap, name) {}
    void Execute(KelSrBusData* out) override;
    void SetPredelayTime(float milliseconds) { time_ = milliseconds; }
    float GetPredelayTime() const { return time_; }
    // Active from now when the time is above 0.
    void Start()
    {
        elapsed_ = 0;
        active_ = time_ > 0.0f ? 1 : 0;
    }
    void Release() { active_ = 0; }
    void Stop() { active_ = 0; }
    int32_t IsActive() const { return active_; }

private:
    float time_ = 0.0f;
    uint32_t elapsed_ = 0;
    int32_t active_ = 0;
};

class KelSrVccPause : public KelSrBlock {
public:
    explicit KelSrVccPause(_kelheap_struct* heap, const char* name = "VOICE_PS") : KelSrBlock(heap, name) {}
    void Execute(KelSrBusData* out) override;
    void Pause(int32_t paused) { paused_ = paused; }
    int32_t IsPaused() const { return paused_; }

private:
    int32_t paused_ = 0;
};

class KelSrVccSwitch : public KelSrBlock {
public:
    KelSrVccSwitch(_kelheap_struct* heap, KelSrVoiceRegManagerSlave* manager, uint32_t index,
                   const char* name = "VOICE_SWITCHER")
        : KelSrBlock(heap, name), manager_(manager), index_(index)
    {
    }
    void Execute(KelSrBusData* out) override { _executeInput(out); }
    KelSrVoiceRegManagerSlave* GetManager() const { return manager_; }
    uint32_t GetIndex() const { return index_; }

private:
    KelSrVoiceRegManagerSlave* manager_;
    uint32_t index_;
};
