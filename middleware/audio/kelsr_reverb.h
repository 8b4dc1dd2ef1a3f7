// The renderer's effects and their parts: power-of-two delay lines, comb,
// all-pass and filtered-comb records, the second-order filter section, the
// reverb (predelay, five all-passes, nine band-passed combs, four outputs)
// and the feedback echo.
#pragma once
#include <cstdint>

#include "middleware/audio/kelsr_block.h"
#include "middleware/audio/kelsr_dfpara.h"

// Second-order filter section: y = b0*x + b1*x1 + b2*x2 - a1*y1 - a2*y2; the
// caller applies the section's gain to y.
class KelSrDfIir {
public:
    virtual ~KelSrDfIir() {}
    // Takes the design's gain and counts and, when both counts are at most 8,
    // its coefficients; the histories are kept.
    void SetDesign(const KelSrDfDfltPara& design);
    float Step(float x)
    {
        float y = b[0] * x + b[1] * x1 + b[2] * x2 - a[1] * y1 - a[2] * y2;
        x2 = x1;
        x1 = b[0] * x;
        y2 = y1;
        y1 = y;
        return y;
    }

    int32_t zero = 0;
    float gain = 1.0f;
    uint32_t numDenominator = 0;
    float a[KELSR_DF_MAX_ORDER] = {};
    float y1 = 0.0f, y2 = 0.0f;
    float yHistory[KELSR_DF_MAX_ORDER - 2] = {};
    uint32_t numNumerator = 0;
    float b[KELSR_DF_MAX_ORDER] = {};
    float x1 = 0.0f, x2 = 0.0f;
    float xHistory[KELSR_DF_MAX_ORDER - 2] = {};
};

// A delay line of a power-of-two size.
class KelSrDfDelay {
public:
    virtual ~KelSrDfDelay() { Release(); }
    // A silent line that delays by `length` samples in the smallest power of
    // two above it; 0 when the memory cannot be had (the line is then empty).
    int32_t Allocate(_kelheap_struct* heap, uint32_t length);
    void Release();
    // Advances the write index and returns the value written `delay` samples
    // earlier (with delay 0: the one about to be overwritten).
    float Read()
    {
        writeIndex = (writeIndex + 1) & mask;
        return buffer[(writeIndex - delay) & mask];
    }
    void Write(float v) { buffer[writeIndex] = v; }

    float* buffer = nullptr;
    uint32_t size = 0;
    uint32_t delay = 0;
    uint32_t writeIndex = 0;
    uint32_t mask = 0;
    _kelheap_struct* heap = nullptr;
};

class KelSrDfCmf : public KelSrDfDelay {
public:
    float feedback = 0.0f;
};

class KelSrDfApf : public KelSrDfCmf {
public:
    float coefficient2 = 0.0f;  // 1 - g^2
};

class KelSrDfRsf : public KelSrDfCmf {
public:
    KelSrDfIir filter;
};

// Comb and all-pass lengths avoid small odd factors: bumped by one until no
// odd number from 3 up to half the length divides them.
uint32_t kelSrDf_AdjustDelayLength(uint32_t length);

class KelSrReverb : public KelSrBlock {
public:
    enum { NUM_COMBS = 9, NUM_ALLPASSES = 5 };
    // With the default parameters and built (switched off, and reported, when
    // its lines cannot be allocated). Null when the block itself cannot be.
    static KelSrReverb* Create(_kelheap_struct* heap, const char* name);
    void Destroy() { delete this; }
    void Execute(KelSrBusData* out) override;

    // Parameter setters; they take effect at the next Update.
    void SetDefaultParameters();
    void SetPredelayTime(float ms) { predelayTime_ = ms; }
    void SetDecayTime(float ms) { decayTime_ = ms; }
    void SetSamplingRate(float hz) { samplingRate_ = hz; }
    // Comb delays from a room size in metres, spread by a fixed table.
    void SetSpaceSize(float roomSize, float spread);
    // Comb band-pass edges, spread by a fixed table.
    void SetReflectedSoundFilterCutoffFrequency(float low, float high, float lowSpread, float highSpread);
    // Rebuilds filters and lines; 0 (reported, reverb switched off) on failure.
    int32_t Update();

    int32_t IsEnabled() const { return enabled_; }
    float GetCombGain(int i) const { return combGain_[i]; }
    float GetCombDelayTime(int i) const { return combDelay_[i]; }
    float GetLowCutoff(int i) const { return lowCutoff_[i]; }
    float GetHighCutoff(int i) const { return highCutoff_[i]; }
    const KelSrDfRsf& GetComb(int i) const { return combs_[i]; }
    const KelSrDfApf& GetAllPass(int j) const { return allPasses_[j]; }
    const KelSrDfDelay& GetPredelay() const { return predelay_; }

    // One input sample to four outputs; out2 = -out1 and out3 = -out0.
    static void gen_drop_rvb(KelSrReverb* reverb, float x, float* out0, float* out1, float* out2, float* out3);

private:
    KelSrReverb(_kelheap_struct* heap, const char* name) : KelSrBlock(heap, name) {}
    int32_t _build();

    KelSrDfRsf combs_[NUM_COMBS];
    KelSrDfApf allPasses_[NUM_ALLPASSES];
    KelSrDfDelay predelay_;
    float directGain_ = 0.0f;
    float inputGain_ = 1.0f;
    float samplingRate_ = 48000.0f;
    float predelayTime_ = 30.0f;
    float lowCutoff_[NUM_COMBS] = {};
    float highCutoff_[NUM_COMBS] = {};
    float combGain_[NUM_COMBS] = {};
    float combDelay_[NUM_COMBS] = {};
    float allPassGain_[NUM_ALLPASSES] = {};
    float allPassDelay_[NUM_ALLPASSES] = {};
    float decayTime_ = 2300.0f;
    int32_t enabled_ = 0;
};

// A single feedback delay that passes no direct sound.
class KelSrEcho : public KelSrBlock {
public:
    // Delay 0 ms, gain 0 (a one-sample line); null when the block or its
    // line cannot be allocated.
    static KelSrEcho* Create(_kelheap_struct* heap, const char* name);
    void Destroy() { delete this; }
    void Execute(KelSrBusData* out) override;

    // Each rebuilds the line (silent); 0 (reported, echo switched off) when
    // the line cannot be allocated.
    int32_t SetDelayTime(float ms);
    int32_t SetGain(float gain);

    int32_t IsEnabled() const { return enabled_; }
    float GetDelayTime() const { return delayTime_; }
    float GetGain() const { return gain_; }
    const KelSrDfCmf& GetLine() const { return line_; }

private:
    KelSrEcho(_kelheap_struct* heap, const char* name) : KelSrBlock(heap, name) {}
    int32_t _build();

    KelSrDfCmf line_;
    float samplingRate_ = 48000.0f;
    float delayTime_ = 0.0f;
    float gain_ = 0.0f;
    int32_t enabled_ = 0;
};
