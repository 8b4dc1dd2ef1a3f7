// KDX decoding speed: the block decoders alone and the basic decoder's jobs
// over a ring buffer, on five seconds of 48000 Hz sound. The counter
// "realtime_x_per_ch" is decoded channel-seconds per second: how many 48000 Hz
// channels one core decodes in real time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "middleware/kdx/kdx_bsc.h"
#include "middleware/kdx/kdx_xpnd.h"
#include "tests/middleware/kdx_writer.h"

namespace {

// Measures decoding at two levels over synthetic streams that are built once per channel count and
// shared between runs. The block decoder benchmarks skip the stream header and convert the blocks
// in one call per iteration. The job benchmark goes through a decoder handle instead, which asks
// BenchRing for its write window, and repeats entry, start, execute and reset until a job yields
// no samples.
const int32_t kRate = 48000;
const size_t kSamples = 5 * kRate;

const kdxtest::Stream& TestStream(int nch)
{
    // Filled on first use, so building the sound costs later calls nothing. nch must be 1 or 2, as
    // it indexes this array.
    static kdxtest::Stream streams[2];
    kdxtest::Stream& s = streams[nch - 1];
    if (s.bytes.empty()) {
        kdxtest::Header h;
        h.nch = (uint8_t)nch;
        h.rate = kRate;
        std::vector<int16_t> ch[2] = {kdxtest::Chirp(kSamples, 60.0, 9000.0, kRate, 12000.0),
                                      kdxtest::Sine(kSamples, 330.0, kRate, 14000.0)};
        s = kdxtest::MakeStream(h, ch);
    }
    return s;
}

void SetRealtime(benchmark::State& state, int nch)
{
    // One stereo iteration counts 240000 * 2 / 48000 = 10 channel-seconds, and kIsRate divides the
    // sum by the elapsed time.
    state.counters["realtime_x_per_ch"] =
        benchmark::Counter((double)kSamples * nch / kRate * (double)state.iterations(), benchmark::Counter::kIsRate);
}

void BM_DecodeMono4(benchmark::State& state)
{
    const kdxtest::Stream& s = TestStream(1);
    const int32_t nblk = (int32_t)((s.bytes.size() - s.hdrlen) / KDX_BLK_LEN) - 1;
    std::vector<int16_t> out((size_t)nblk * KDX_BLK_SMPL);
    for (auto _ : state) {
        // Cleared inside the loop so that each iteration decodes from the same starting state.
        int16_t hist[2] = {0, 0};
        benchmark::DoNotOptimize(KDX_DecodeMono4(&s.bytes[s.hdrlen], nblk, out.data(), hist, 7400, -3342));
        benchmark::ClobberMemory();
    }
    SetRealtime(state, 1);
}
BENCHMARK(BM_DecodeMono4)->Unit(benchmark::kMillisecond);

void BM_DecodeSte4(benchmark::State& state)
{
    const kdxtest::Stream& s = TestStream(2);
    const int32_t nblk = (int32_t)((s.bytes.size() - s.hdrlen) / KDX_BLK_LEN) - 1;
    // nblk counts the blocks of both channels together, so each output needs only half the
    // samples.
    std::vector<int16_t> o0((size_t)nblk * KDX_BLK_SMPL / 2), o1(o0.size());
    for (auto _ : state) {
        int16_t h0[2] = {0, 0}, h1[2] = {0, 0};
        benchmark::DoNotOptimize(
            KDX_DecodeSte4(&s.bytes[s.hdrlen], nblk, o0.data(), h0, o1.data(), h1, 7400, -3342));
        benchmark::ClobberMemory();
    }
    SetRealtime(state, 2);
}
BENCHMARK(BM_DecodeSte4)->Unit(benchmark::kMillisecond);

// A stream owner's window over a 4096-sample ring with its extra area, taken
// out as soon as it is written.
struct BenchRing {
    int32_t wr = 0, total = 0, decoded = 0;
    static constexpr int32_t kSize = 4096, kExtra = 32;
    // Reports the write position, the room in one piece from there, and the samples still wanted.
    // At position 4000 the room is 4096 - 4000 + 32 = 128; at 0 it is capped at 4096.
    static int16_t* GetWr(void* obj, int32_t* d, int32_t* a, int32_t* g)
    {
        BenchRing* r = static_cast<BenchRing*>(obj);
        *d = r->wr;
        *a = std::min(kSize, kSize - r->wr + kExtra);
        *g = r->total - r->decoded;
        return nullptr;
    }
};

void BM_BasicDecoderJobs(benchmark::State& state)
{
    const int nch = (int)state.range(0);
    const kdxtest::Stream& s = TestStream(nch);
    KDXB_Init();
    std::vector<int16_t> pcm(2 * (BenchRing::kSize + BenchRing::kExtra));
    KDXB_HANDLE h = KDXB_Create(2, pcm.data(), BenchRing::kSize, BenchRing::kSize + BenchRing::kExtra);
    BenchRing ring;
    KDXB_EntryGetWrFunc(h, BenchRing::GetWr, &ring);
    const uint8_t* data = &s.bytes[s.hdrlen];
    const int32_t len = (int32_t)(s.bytes.size() - s.hdrlen);
    for (auto _ : state) {
        KDXB_DecodeHeader(h, s.bytes.data(), (int32_t)s.hdrlen);
        // Assigned in place, because the decoder was given the address of this object.
        ring = BenchRing{0, (int32_t)kSamples, 0};
        int32_t used = 0;
        for (;;) {
            KDXB_EntryData(h, data + used, len - used);
            KDXB_Start(h);
            KDXB_ExecHndl(h);
            // The sample and byte counts are taken before KDXB_Reset, and the byte count moves the
            // next job's input forward.
            const int32_t n = KDXB_GetDecNumSmpl(h);
            used += KDXB_GetDecDtLen(h);
            // A job of 128 samples from 4000 ends at 4128, which wraps to 32.
            ring.wr = (ring.wr + n) % BenchRing::kSize;
            ring.decoded += n;
            KDXB_Reset(h);
            if (n == 0)
                break;
        }
        // A stream that stopped early would otherwise pass for a fast one.
        if (ring.decoded != (int32_t)kSamples)
            state.SkipWithError("stream not decoded to its end");
    }
    SetRealtime(state, nch);
    KDXB_Destroy(h);
    KDXB_Finish();
}
BENCHMARK(BM_BasicDecoderJobs)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
