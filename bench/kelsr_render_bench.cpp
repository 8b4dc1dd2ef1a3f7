// Cost of one 128-sample block of the sound renderer in a busy scene: 32
// looping stereo KDX voices at mixed data rates and pitches, each with a band
// filter, an envelope, dry sends and both wet sends, through reverb and echo.
// A block lasts 2.667 ms at 48000 Hz; the counter "realtime_x" is seconds of
// sound rendered per second of one core (the feeding of the voices excluded).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "middleware/audio/kelsr_basic.h"
#include "middleware/audio/kelsr_obj.h"
#include "tests/middleware/kdx_writer.h"
#include "tests/middleware/kelsr_test_voice.h"

namespace {

// Renders 128-sample blocks into eight separate buffers, once with all voices sounding and once
// with none. Scene builds the voices and starts them looping; its Feed has to run ahead of each
// GetData call so that the voices are serviced before the block is rendered. The busy benchmark
// warms up, counts the playing voices, then times rendering alone.
const int kVoices = 32;

struct Scene {
    kelsrtest::TestRenderer renderer{40, 2, 8 << 20};
    std::vector<std::vector<uint8_t>> data;
    // Declared last so that the voices are destroyed first, before the stream bytes and the
    // renderer they were built on.
    std::vector<std::unique_ptr<kelsrtest::TestVoice>> voices;

    Scene()
    {
        KelError e = 0;
        renderer.renderer->SetEchoDelayTime(150.0f, e);
        renderer.renderer->SetEchoGain(0.4f, e);
        const uint32_t rates[] = {22050, 24000, 32000, 44100, 48000};
        for (int i = 0; i < kVoices; i++) {
            kdxtest::Header h;
            h.nch = 2;
            h.rate = rates[i % 5];
            // Half a second of sound at the voice's own rate, 24000 samples at 48000 Hz, so a
            // voice sounds on only because it loops.
            std::vector<int16_t> ch[2] = {kdxtest::Sine(h.rate / 2, 200.0 + 37.0 * i, h.rate, 6000.0),
                                          kdxtest::Chirp(h.rate / 2, 100.0, 3000.0, h.rate, 6000.0)};
            data.push_back(kdxtest::MakeStream(h, ch).bytes);
            auto v = std::make_unique<kelsrtest::TestVoice>(renderer.master, renderer.heap.get(), 2, (float)h.rate, 0,
                                                             data.back());
            v->With([i](KelSrVoiceRegMaster* m) {
                // Pitches run from -600 to 600 in steps of 150. The cycle of nine against the five
                // rates repeats only after 45 voices, so no two of the 32 share both rate and
                // pitch.
                m->SetPitch((float)((i % 9) - 4) * 150.0f);
                m->SetEnvelope(0.0f, 20.0f, 50.0f, 300.0f, 200.0f, 0.7f);
                m->SetFilterCutOff(0.1f + 0.01f * (float)(i % 10), 0.6f + 0.02f * (float)(i % 10));
                m->SetVolume(0.5f);
                m->SetDrySendLevel(0, 0.4f);
                m->SetDrySendLevel(1, 0.4f);
                // Even voices use send 2 and odd ones send 3, which gives each of the two 16
                // voices.
                m->SetDrySendLevel(2 + i % 2, 0.2f);
                m->SetWetSendLevel(0, 0.3f);
                m->SetWetSendLevel(1, 0.2f);
            });
            v->SetLoop(true);
            v->Play();
            voices.push_back(std::move(v));
        }
    }
    void Feed()
    {
        for (auto& v : voices)
            v->Execute();
    }
};

void BM_RenderBusyScene(benchmark::State& state)
{
    Scene scene;
    float buffers[8][128];
    float* ptr[8];
    for (int c = 0; c < 8; c++)
        ptr[c] = buffers[c];
    KelError e = 0;
    // Eight untimed blocks, 1024 samples, let the voices get going before they are counted and
    // timed.
    for (int b = 0; b < 8; b++) {
        scene.Feed();
        scene.renderer.renderer->GetData(8, 128, ptr, e);
    }
    // Counted once, before timing; a figure below 32 means the measured load is lighter than
    // intended.
    int sounding = 0;
    for (auto& v : scene.voices)
        sounding += v->Status() == KelSrVoiceReg::STATUS_PLAYING;
    int64_t blocks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.Feed();
        state.ResumeTiming();
        scene.renderer.renderer->GetData(8, 128, ptr, e);
        benchmark::DoNotOptimize(buffers[0][5]);
        blocks++;
    }
    state.counters["voices_playing"] = sounding;
    // For example, 1000 blocks hold 2.667 s of sound; rendered in 0.1 s they give about 26.7.
    state.counters["realtime_x"] =
        benchmark::Counter((double)blocks * (128.0 / 48000.0), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderBusyScene)->Unit(benchmark::kMicrosecond);

// The renderer's cost with no voices created, a floor to set the busy scene against.
void BM_RenderSilence(benchmark::State& state)
{
    kelsrtest::TestRenderer renderer;
    float buffers[8][128];
    float* ptr[8];
    for (int c = 0; c < 8; c++)
        ptr[c] = buffers[c];
    KelError e = 0;
    for (auto _ : state) {
        renderer.renderer->GetData(8, 128, ptr, e);
        benchmark::DoNotOptimize(buffers[0][5]);
    }
}
BENCHMARK(BM_RenderSilence)->Unit(benchmark::kMicrosecond);

}  // namespace
