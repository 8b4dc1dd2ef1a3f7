/*
 * Two effects built on delay lines: a reverb of predelay, all-passes in series and filtered combs
 * in parallel, and a one-line feedback echo. Reverb setters store values that shape the lines and
 * filters at the next Update, while echo setters rebuild at once. A rebuild allocates fresh zeroed
 * lines, so sound still ringing is lost. Execute pulls the input into the output bus and works on
 * it in place; after a failed rebuild the effect is disabled and the input passes through
 * unchanged.
 */
#include "middleware/audio/kelsr_reverb.h"

#include <cmath>
#include <cstring>

#include "middleware/base/kel_error.h"

void KelSrDfIir::SetDesign(const KelSrDfDfltPara& design)
{
    gain = (float)design.gain;
    numDenominator = design.numDenominator;
    numNumerator = design.numNumerator;
    // Both orders are tested before either copy, so the two coefficient sets are replaced together
    // or not at all.
    if (numDenominator <= KELSR_DF_MAX_ORDER && numNumerator <= KELSR_DF_MAX_ORDER) {
        for (uint32_t i = 0; i < numDenominator; i++)
            a[i] = (float)design.a[i];
        for (uint32_t i = 0; i < numNumerator; i++)
            b[i] = (float)design.b[i];
        zero = 0;
    }
}

// Lines longer than this are refused as out of memory.
static const uint32_t kMaxLineSize = 1u << 26;

// Rounds the line up to a power of two that holds length + 1 samples, so an index can wrap with a
// bit mask: 1000 gives size 1024 and mask 1023, while 1024 gives 2048. The old line is released
// first, so a failure leaves the object empty. feedback is not touched and may be set beforehand.
int32_t KelSrDfDelay::Allocate(_kelheap_struct* lineHeap, uint32_t length)
{
    Release();
    uint32_t s = 1;
    int doublings = 0;
    while (s < length + 1 && length + 1 != 0 && doublings < 32) {
        s <<= 1;
        doublings++;
    }
    // The first test catches a length whose + 1 wraps to 0, the second a size that overflowed
    // while doubling. The size limit also keeps the byte count, at most 2^28, within int32_t.
    if (length + 1 == 0 || s < length + 1 || s > kMaxLineSize)
        return 0;
    float* p = static_cast<float*>(kelHeap_AllocFix(lineHeap, (int32_t)(s * sizeof(float)), "SrDfDelay", 16));
    if (p == nullptr)
        return 0;
    memset(p, 0, s * sizeof(float));
    buffer = p;
    heap = lineHeap;
    size = s;
    mask = s - 1;
    delay = length;
    writeIndex = 0;
    return 1;
}

// Can be called repeatedly: the null buffer left behind makes the next call skip the free.
void KelSrDfDelay::Release()
{
    if (buffer != nullptr)
        kelHeap_Free(heap, buffer);
    buffer = nullptr;
    size = 0;
    mask = 0;
    delay = 0;
    writeIndex = 0;
}

// Moves a length on when a tried odd number divides it. 15 is divisible by 3 and becomes 16; u is
// reset to 3 and then raised, so the scan goes on with 5 and 7 and returns 16. Lengths up to 5
// come back unchanged.
uint32_t kelSrDf_AdjustDelayLength(uint32_t length)
{
    uint32_t u = 3;
    uint32_t lim = (length >> 1) + 1;
    if (lim > 3) {
        do {
            if (length % u == 0) {
                length++;
                u = 3;
                lim = (length >> 1) + 1;
            }
            u += 2;
        } while (u < lim);
    }
    return length;
}

// Samples for a time: truncated toward zero; negative or unrepresentable
// times give a length no line can hold.
static uint32_t _samples(float value)
{
    // Written as a negated comparison so that NaN is caught too; it gives 0, just as negative
    // times do.
    if (!(value >= 0.0f))
        return 0;
    // This is the largest float below 2^32. Converting anything larger to uint32_t would be
    // undefined, so the result is the maximum, which Allocate refuses because length + 1 wraps to
    // 0.
    if (value >= 4294967040.0f)
        return 0xFFFFFFFFu;
    return (uint32_t)value;
}

static const float kHighCutoffDefaults[KelSrReverb::NUM_COMBS] = {2200.0f, 3000.0f, 2500.0f, 4000.0f, 2900.0f,
                                                                   3300.0f, 2700.0f, 2300.0f, 3400.0f};
static const float kCombDelayDefaults[KelSrReverb::NUM_COMBS] = {91.1f, 57.3f, 62.3f, 69.7f, 81.3f,
                                                                 103.7f, 124.3f, 113.7f, 97.2f};
static const float kAllPassDelayDefaults[KelSrReverb::NUM_ALLPASSES] = {7.8f, 1.31f, 6.53f, 9.52f, 3.75f};
// Relative offsets per comb, scaled by the spread argument; a spread of 0 gives all combs the same
// delay.
static const float kSpaceSizeSpread[KelSrReverb::NUM_COMBS] = {0.024106920f, -0.35585812f, -0.29965025f,
                                                               -0.21646266f, -0.086060457f, 0.16575068f,
                                                               0.39732701f, 0.27816638f, 0.092680492f};
static const float kCutoffSpread[KelSrReverb::NUM_COMBS] = {-0.24714829f, 0.026615970f, -0.14448670f,
                                                            0.36882129f, -0.0076045631f, 0.12927757f,
                                                            -0.076045625f, -0.21292776f, 0.16349810f};

KelSrReverb* KelSrReverb::Create(_kelheap_struct* heap, const char* name)
{
    KelSrReverb* r = new (heap, KEL_HEAP_TYPE_FIX, "SrRvb", 16) KelSrReverb(heap, name);
    if (r == nullptr) {
        kelErr_NotifyGeneric(0, "E06083021", KEL_ERR_NO_MEMORY);
        return nullptr;
    }
    r->SetDefaultParameters();
    // The result is not tested: a reverb whose lines could not be allocated is still returned, but
    // disabled.
    r->Update();
    return r;
}

// A comb's feedback gain: its echo falls by a factor of 1000 over the decay time.
static float _combGain(float delay, float decay)
{
    // Both times are in milliseconds. A delay of 91.1 with a decay of 2300 gives 0.001^0.0396,
    // about 0.76 per trip round the comb.
    return powf(0.001f, delay / decay);
}

void KelSrReverb::SetDefaultParameters()
{
    directGain_ = 0.0f;
    inputGain_ = 1.0f;
    predelayTime_ = 30.0f;
    decayTime_ = 2300.0f;
    // The comb gains of the defaults table, 0.001^(delay/decay): the
    // generator reads them at once, so the reverb keeps ringing until the
    // next Update (which computes the same values).
    for (int i = 0; i < NUM_COMBS; i++) {
        lowCutoff_[i] = 0.0f;
        highCutoff_[i] = kHighCutoffDefaults[i];
        combDelay_[i] = kCombDelayDefaults[i];
        combGain_[i] = _combGain(combDelay_[i], decayTime_);
    }
    for (int j = 0; j < NUM_ALLPASSES; j++) {
        allPassGain_[j] = 0.61f;
        allPassDelay_[j] = kAllPassDelayDefaults[j];
    }
}

// Sets delays in milliseconds: roomSize 33.4 with spread 0 gives 100 for each comb, and with
// spread 1 the second comb drops to about 64.4. Line lengths and comb gains follow at the next
// Update.
void KelSrReverb::SetSpaceSize(float roomSize, float spread)
{
    for (int i = 0; i < NUM_COMBS; i++)
        combDelay_[i] = (spread * kSpaceSizeSpread[i] + 1.0f) * (roomSize / 334.0f) * 1000.0f;
}

void KelSrReverb::SetReflectedSoundFilterCutoffFrequency(float low, float high, float lowSpread, float highSpread)
{
    for (int i = 0; i < NUM_COMBS; i++) {
        lowCutoff_[i] = (lowSpread * kCutoffSpread[i] + 1.0f) * low;
        highCutoff_[i] = (highSpread * kCutoffSpread[i] + 1.0f) * high;
    }
}

int32_t KelSrReverb::_build()
{
    for (int i = 0; i < NUM_COMBS; i++)
        combGain_[i] = _combGain(combDelay_[i], decayTime_);
    if (!predelay_.Allocate(heap_, _samples(samplingRate_ * (predelayTime_ / 1000.0f))))
        return 0;
    for (int i = 0; i < NUM_COMBS; i++) {
        float low = lowCutoff_[i];
        // The default low cutoff of 0 becomes 1 Hz here, and a high cutoff above half the sampling
        // rate is pulled just below it: at 48000 Hz, 30000 becomes 23999.
        if (low < 1.0f)
            low = 1.0f;
        float high = highCutoff_[i];
        if (high > samplingRate_ * 0.5f)
            high = samplingRate_ * 0.5f - 1.0f;
        KelSrDfDfltPara design;
        design.CreateBPF2(samplingRate_, low, high);
        combs_[i].filter.SetDesign(design);
        // At 48000 Hz a delay of 91.1 ms is 4372 samples; that is 4 * 1093, so the adjustment
        // makes it 4373.
        uint32_t length = kelSrDf_AdjustDelayLength(_samples(samplingRate_ * combDelay_[i] / 1000.0f));
        combs_[i].feedback = combGain_[i];
        if (!combs_[i].Allocate(heap_, length))
            return 0;
    }
    for (int j = 0; j < NUM_ALLPASSES; j++) {
        uint32_t length = kelSrDf_AdjustDelayLength(_samples(samplingRate_ * allPassDelay_[j] / 1000.0f));
        float g = allPassGain_[j];
        allPasses_[j].feedback = g;
        // With g = 0.61 this is 0.6279. The generator can then form the all-pass output from the
        // delayed sample and the input without using the value it has just written.
        allPasses_[j].coefficient2 = 1.0f - g * g;
        if (!allPasses_[j].Allocate(heap_, length))
            return 0;
    }
    return 1;
}

// An effect's rebuild result: its enabled flag, with the failure reported.
static int32_t _builtOrReported(int32_t built, const char* failure)
{
    if (!built) {
        kelErr_NotifyGeneric(0, "E06083059", KEL_ERR_NO_MEMORY);
        kelErr_Notify(0, failure);
    }
    return built;
}

int32_t KelSrReverb::Update()
{
    enabled_ = _builtOrReported(_build(), "E07072001:Failed to update reverb parameters");
    return enabled_;
}

// Makes one sample for four outputs. The delayed input runs through the all-passes one after
// another, and the result feeds all combs side by side. Lines are read before they are written, so
// the sample leaving a line can be fed back into it.
void KelSrReverb::gen_drop_rvb(KelSrReverb* r, float x, float* out0, float* out1, float* out2, float* out3)
{
    float p = r->predelay_.Read();
    r->predelay_.Write(r->inputGain_ * x * 0.11111111f);
    float a = p;
    for (int j = 0; j < NUM_ALLPASSES; j++) {
        KelSrDfApf& ap = r->allPasses_[j];
        float d = ap.Read();
        ap.Write(a + ap.feedback * d);
        a = ap.coefficient2 * d - ap.feedback * a;
    }
    float c[NUM_COMBS];
    for (int i = 0; i < NUM_COMBS; i++) {
        KelSrDfRsf& comb = r->combs_[i];
        c[i] = comb.Read();
        float y = comb.filter.Step(c[i]);
        // The loop gain comes from combGain_ and not from the comb's own feedback field, so a
        // change to combGain_ is heard at once.
        comb.Write(a + y * comb.filter.gain * r->combGain_[i]);
    }
    float o0 = 1.6f * c[0] - 1.3f * c[1] + c[2] - 0.7692308f * c[3] + 0.625f * c[4] + 1.4f * c[5] +
               0.71428573f * c[6] + 1.8f * c[7] + 0.5555556f * c[8];
    // Outputs 2 and 3 are outputs 1 and 0 with the sign turned, so the four channels add up to
    // zero.
    float o1 = 0.625f * c[0] + 0.7692308f * c[1] + c[2] + 1.3f * c[3] + 1.6f * c[4] + 0.71428573f * c[5] +
               1.4f * c[6] + 0.5555556f * c[7] + 1.8f * c[8];
    *out0 = o0;
    *out1 = o1;
    *out2 = -o1;
    *out3 = -o0;
}

void KelSrReverb::Execute(KelSrBusData* out)
{
    _executeInput(out);
    if (!enabled_ || out->numChannels < 4)
        return;
    float* ch[4];
    for (uint32_t c = 0; c < 4; c++)
        ch[c] = out->channels[c];
    if (ch[0] == nullptr || ch[1] == nullptr || ch[2] == nullptr || ch[3] == nullptr)
        return;
    // Only channel 0 is used as input. Without signal the generator is still fed zeros, so the
    // tail rings on and the outputs stay marked active.
    bool input = out->active[0] != 0;
    for (uint32_t k = 0; k < out->numSamples; k++) {
        // The input sample is copied first, because the generator overwrites the same place in
        // channel 0.
        float x = input ? ch[0][k] : 0.0f;
        gen_drop_rvb(this, x, &ch[0][k], &ch[1][k], &ch[2][k], &ch[3][k]);
    }
    for (uint32_t c = 0; c < 4; c++)
        out->active[c] = 1;
    out->usedChannels = 4;
}

KelSrEcho* KelSrEcho::Create(_kelheap_struct* heap, const char* name)
{
    KelSrEcho* e = new (heap, KEL_HEAP_TYPE_FIX, "SrEcho", 16) KelSrEcho(heap, name);
    if (e == nullptr) {
        kelErr_NotifyGeneric(0, "E06083005", KEL_ERR_NO_MEMORY);
        return nullptr;
    }
    // Unlike the reverb, an echo whose line cannot be allocated is not returned at all.
    if (!e->_build()) {
        e->Destroy();
        return nullptr;
    }
    return e;
}

int32_t KelSrEcho::_build()
{
    // A delay of 500 ms at 48000 Hz asks for 24000 samples and gets a line of 32768.
    enabled_ = _builtOrReported(line_.Allocate(heap_, _samples((delayTime_ / 1000.0f) * samplingRate_)),
                                "E07072000:Failed to update echo parameters");
    return enabled_;
}

int32_t KelSrEcho::SetDelayTime(float ms)
{
    delayTime_ = ms;
    line_.feedback = gain_;
    return _build();
}

int32_t KelSrEcho::SetGain(float gain)
{
    gain_ = gain;
    line_.feedback = gain;
    // The rebuild replaces the line although its length is unchanged, so a gain change also drops
    // the echoes stored in it.
    return _build();
}

void KelSrEcho::Execute(KelSrBusData* out)
{
    _executeInput(out);
    if (!enabled_ || out->numChannels == 0)
        return;
    float* ch = out->channels[0];
    if (ch != nullptr) {
        bool input = out->usedChannels > 0 && out->active[0] != 0;
        float g = line_.feedback;
        for (uint32_t k = 0; k < out->numSamples; k++) {
            float d = line_.Read();
            float x = input ? ch[k] : 0.0f;
            // The line takes the input plus the fed-back echo, while the output gets the delayed
            // sample alone. With gain 0.5 an impulse of 1 comes out as 1 after one delay, 0.5
            // after two and 0.25 after three.
            line_.Write(g * d + x);
            ch[k] = d;
        }
    }
    out->active[0] = 1;
    out->usedChannels = 1;
}
