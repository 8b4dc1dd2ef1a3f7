// Test helpers of the sound renderer: a source block that plays given
// signals into the graph, amplitude measurement of a sine, and the text of
// an allocation failure.
#pragma once
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "middleware/audio/kelsr_block.h"
#include "middleware/base/kel_error.h"

// Plays per-channel signals, 128 samples per Execute; channels without a
// signal (or past its end) give zeros. Counts its Execute calls.
class TestSourceBlock : public KelSrBlock {
public:
    static TestSourceBlock* Create(_kelheap_struct* heap, uint32_t usedChannels)
    {
        TestSourceBlock* s = new (heap, KEL_HEAP_TYPE_FIX, "TestSource", 16) TestSourceBlock(heap, usedChannels);
        return s;
    }
    void Destroy() { delete this; }

    void Execute(KelSrBusData* out) override
    {
        executions++;
        for (uint32_t c = 0; c < out->numChannels; c++) {
            float* p = out->channels[c];
            bool on = c < kMax && active[c];
            for (uint32_t k = 0; k < out->numSamples && p != nullptr; k++) {
                uint64_t at = position + k;
                p[k] = on && at < signals[c].size() ? signals[c][at] : 0.0f;
            }
            out->active[c] = on ? 1 : 0;
        }
        out->usedChannels = usedChannels;
        position += out->numSamples;
    }

    // Signal of a channel, flagged active.
    void SetSignal(uint32_t c, std::vector<float> s)
    {
        signals[c] = std::move(s);
        active[c] = true;
    }

    static const uint32_t kMax = 16;
    std::vector<float> signals[kMax];
    bool active[kMax] = {};
    uint32_t usedChannels;
    uint64_t position = 0;
    int executions = 0;

private:
    TestSourceBlock(_kelheap_struct* heap, uint32_t used) : KelSrBlock(heap, "TEST_SOURCE"), usedChannels(used) {}
};

// A source block destroyed, signals and all, when its owner goes: declared
// after the blocks it feeds, it goes before them.
struct DestroySource {
    void operator()(TestSourceBlock* s) const { s->Destroy(); }
};
using TestSource = std::unique_ptr<TestSourceBlock, DestroySource>;
inline TestSource makeSource(_kelheap_struct* heap, uint32_t usedChannels)
{
    return TestSource(TestSourceBlock::Create(heap, usedChannels));
}

inline std::vector<float> makeSine(double freq, double amplitude, size_t n, double fs = 48000.0)
{
    std::vector<float> v(n);
    for (size_t k = 0; k < n; k++)
        v[k] = (float)(amplitude * std::sin(2.0 * M_PI * freq * (double)k / fs));
    return v;
}

inline std::vector<float> makeImpulse(size_t at, float value, size_t n)
{
    std::vector<float> v(n, 0.0f);
    v[at] = value;
    return v;
}

// Amplitude of the sine of frequency f in x[from, from + n): least-squares
// fit of a*sin + b*cos (exact for any window length, no leakage).
inline double sineAmplitude(const std::vector<float>& x, size_t from, size_t n, double f, double fs = 48000.0)
{
    double ss = 0, cc = 0, sc = 0, xs = 0, xc = 0;
    for (size_t k = 0; k < n; k++) {
        double w = 2.0 * M_PI * f * (double)(from + k) / fs;
        double s = std::sin(w), c = std::cos(w), v = x[from + k];
        ss += s * s;
        cc += c * c;
        sc += s * c;
        xs += v * s;
        xc += v * c;
    }
    double det = ss * cc - sc * sc;
    double a = (xs * cc - xc * sc) / det;
    double b = (xc * ss - xs * sc) / det;
    return std::sqrt(a * a + b * b);
}

// Runs a block n times into a fresh 8-channel record and gathers channel c.
inline std::vector<float> renderChannel(KelSrBlock* block, uint32_t c, int blocks, KelSrBusData* last = nullptr)
{
    std::vector<float> out;
    KelSrLocalBusData<KelSr::NUM_LINES> rec;
    for (int b = 0; b < blocks; b++) {
        block->Execute(&rec.data);
        out.insert(out.end(), rec.data.channels[c], rec.data.channels[c] + KelSr::NUM_SAMPLES);
    }
    if (last != nullptr)
        *last = rec.data;
    return out;
}

inline std::string noMemory(const char* code)
{
    return std::string(code) + ":" + kelErr_GetGenericText(KEL_ERR_NO_MEMORY);
}
