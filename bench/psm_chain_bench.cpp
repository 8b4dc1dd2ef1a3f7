// One output period of the sound output chain: 16 channels at mixed rates
// converted to 48000 Hz and mixed into six outputs, then 800 samples of each
// output pulled as the platform library pulls them every 16.7 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "middleware/kdx/psm.h"
#include "middleware/kdx/sj_rbf.h"

namespace {

const int kChannels = 16;
const int32_t kRates[kChannels] = {44100, 22050, 32000, 48000, 24000, 11025, 16000, 44100,
                                   22050, 32000, 44100, 12000, 48000, 22050, 44100, 32000};

// The ring is the memory behind sj. The tone is the looped input, and pos keeps its place in it
// from one refill to the next.
struct Source {
    SJ_HANDLE sj;
    std::vector<char> ring = std::vector<char>(16384);
    std::vector<int16_t> tone;
    size_t pos = 0;
};

// Fills free chunks until none is left, as the free space may come in more than one piece.
void Refill(Source& s)
{
    for (;;) {
        SJ_CHUNK ck;
        SJRBF_GetChunk(s.sj, SJ_LIN_FREE, 16384, &ck);
        int32_t n = ck.len / 2;
        // Less than one whole sample is free: the chunk goes back unused and the refill ends.
        if (n == 0) {
            SJRBF_UngetChunk(s.sj, SJ_LIN_FREE, &ck);
            return;
        }
        int16_t* d = reinterpret_cast<int16_t*>(ck.data);
        for (int32_t i = 0; i < n; i++) {
            d[i] = s.tone[s.pos];
            s.pos = (s.pos + 1) % s.tone.size();
        }
        // Only whole 16-bit samples are handed on, so the length is set again from n.
        ck.len = n * 2;
        SJRBF_PutChunk(s.sj, SJ_LIN_DATA, &ck);
    }
}

void BM_ChainPeriod(benchmark::State& state)
{
    PSMOUT_SetManualDrive(1);  // the benchmark runs the periods itself
    PSM_Init();
    std::vector<char> work(131072);
    PSM_ReinitSj(32, work.data(), 131072);
    // Sized once and never grown, so the handle and ring addresses given out below stay valid.
    std::vector<Source> src(kChannels);
    std::vector<PSM_HANDLE> chans;
    for (int c = 0; c < kChannels; c++) {
        Source& s = src[(size_t)c];
        s.sj = SJRBF_Create(s.ring.data(), 16384, 0);
        // One second of tone at a whole number of hertz loops without a jump: channel 1 holds 350
        // cycles in 22050 samples.
        s.tone.resize((size_t)kRates[c]);
        for (size_t i = 0; i < s.tone.size(); i++)
            s.tone[i] = (int16_t)(4000 * std::sin(2 * M_PI * (300 + 50 * c) * (double)i / kRates[c]));
        PSM_HANDLE psm = PSM_Create(0, 1, &s.sj);
        PSM_SetSfreq(psm, kRates[c]);
        PSM_SetPan(psm, 0, c - 8);
        PSM_SetSendLevel(psm, 0, -1, 0.5f);
        PSM_Start(psm);
        chans.push_back(psm);
    }
    std::vector<int16_t> out[6];
    int16_t* bp[6];
    for (int i = 0; i < 6; i++) {
        out[i].resize(800);
        bp[i] = out[i].data();
    }
    int64_t delivered = 0;
    for (auto _ : state) {
        // Refilling is left out of the time. A ring holds up to 8192 samples, while a period of
        // 800 output samples uses about 735 at 44100 Hz.
        state.PauseTiming();
        for (Source& s : src)
            Refill(s);
        state.ResumeTiming();
        // The server call runs the period that the next line then pulls from the output.
        PSMOUT_ExecServer();
        delivered += psmout_GetData(PSM_GetOut(), nullptr, bp, 800);
        benchmark::DoNotOptimize(out[0].data());
    }
    state.counters["samples_out"] = benchmark::Counter((double)delivered, benchmark::Counter::kAvgIterations);
    // Channels go before the joints they were created on, and the library is finished before the
    // work buffer leaves scope.
    for (PSM_HANDLE psm : chans)
        PSM_Destroy(psm);
    for (Source& s : src)
        SJRBF_Destroy(s.sj);
    PSM_Finish();
    PSMOUT_SetManualDrive(0);
}
BENCHMARK(BM_ChainPeriod)->Unit(benchmark::kMicrosecond);

}  // namespace
