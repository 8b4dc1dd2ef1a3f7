/*
 * Implements three links of a voice's pull chain. The filter pulls its input first and then works
 * on the samples in place, while an active predelay or a set pause answers with silence and pulls
 * nothing, which holds everything upstream where it is.
 */
#include "middleware/audio/kelsr_vocblocks.h"

#include "middleware/audio/kelsr_dfpara.h"

void KelSrFilter::SetCof(float low, float high)
{
    // (0, 0) skips the limits, which would turn it into a band of 1 to 3 Hz. At 48000 Hz a request
    // of (30000, 25000) becomes (23988, 23990).
    if (!(low == 0.0f && high == 0.0f)) {
        float top = samplingRate_ * 0.5f - 10.0f;
        if (high > top)
            high = top;
        if (high < 3.0f)
            high = 3.0f;
        if (low > high - 2.0f)
            low = high - 2.0f;
        if (low < 1.0f)
            low = 1.0f;
    }
    if (low == low_ && high == high_)
        return;
    double dLow = low < 1.0f ? 1.0 : (double)low;
    double half = samplingRate_ * 0.5;
    double dHigh = high > half ? half - 1.0 : (double)high;
    KelSrDfDfltPara design;
    design.CreateBPF2(samplingRate_, dLow, dHigh);
    designs_++;
    if (design.numDenominator <= KELSR_DF_MAX_ORDER && design.numNumerator <= KELSR_DF_MAX_ORDER) {
        sections_[0].SetDesign(design);
        sections_[0].zero = 0;
        for (uint32_t c = 1; c < KelSr::NUM_LINES; c++) {
            // Copies the coefficients but not the histories, so each channel's filter state
            // carries on through a band change.
            KelSrDfIir& s = sections_[c];
            s.gain = sections_[0].gain;
            s.numDenominator = sections_[0].numDenominator;
            s.numNumerator = sections_[0].numNumerator;
            for (uint32_t i = 0; i < KELSR_DF_MAX_ORDER; i++) {
                s.a[i] = sections_[0].a[i];
                s.b[i] = sections_[0].b[i];
            }
        }
    }
    low_ = low;
    high_ = high;
}

void KelSrFilter::Execute(KelSrBusData* out)
{
    _executeInput(out);
    if (low_ == 0.0f || high_ == 0.0f)
        return;
    for (uint32_t c = 0; c < out->usedChannels && c < out->numChannels && c < KelSr::NUM_LINES; c++) {
        float* p = out->channels[c];
        if (!out->active[c] || p == nullptr)
            continue;
        KelSrDfIir& s = sections_[c];
        for (uint32_t m = 0; m < out->numSamples; m++)
            p[m] = s.gain * s.Step(p[m]);
    }
}

void KelSrPredelay::Execute(KelSrBusData* out)
{
    if (!active_) {
        _executeInput(out);
        return;
    }
    if (out->numChannels > 0)
        out->active[0] = 0;
    out->usedChannels = 1;
    // Time runs in whole blocks: 10 ms at 48000 Hz with 256-sample blocks gives two silent ones,
    // as 5.3 ms falls short and 10.7 ms does not.
    elapsed_ += out->numSamples;
    if ((float)elapsed_ / out->samplingRate * 1000.0f >= time_)
        active_ = 0;
}

void KelSrVccPause::Execute(KelSrBusData* out)
{
    if (!paused_) {
        _executeInput(out);
        return;
    }
    for (uint32_t c = 0; c < out->numChannels; c++)
        out->active[c] = 0;
    out->usedChannels = 0;
}
