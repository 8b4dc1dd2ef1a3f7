// LLZ decompression speed: bytes of output per second for text-like data,
// long runs and data that barely compresses, beside LZ4's safe decoder on the
// same data compressed by LZ4 and a memcpy of the output size (the memory's
// limit), all in this process.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include <lz4.h>

#include "middleware/base/kel_lldecomp_layla.h"
#include "tests/middleware/llz_encoder.h"

static std::vector<uint8_t> sample(int kind, size_t n)
{
    static const char* words[] = {"player ", "stage ", "bonus ", "reload ", "enemy ", "score ", "\n", "the "};
    std::vector<uint8_t> d;
    uint32_t x = 12345;
    while (d.size() < n) {
        x = x * 1103515245u + 12345u;
        if (kind == 0) {
            const char* w = words[(x >> 16) % 8];
            d.insert(d.end(), w, w + strlen(w));
        } else if (kind == 1) {
            d.insert(d.end(), 1 + (x >> 16) % 300, (uint8_t)(x >> 8));
        } else {
            d.push_back((uint8_t)(x >> 16));
        }
    }
    d.resize(n);
    return d;
}

static void BM_LlzDecompress(benchmark::State& state)
{
    std::vector<uint8_t> data = sample((int)state.range(0), 1 << 20);
    std::vector<uint8_t> file = llzCompress(data);
    std::vector<uint8_t> out(data.size());
    alignas(16) static unsigned char work[4096];
    _kelheap_struct* heap = kelHeap_CreateNoSerialize(work, sizeof(work));
    KelLosslessDecompLlz* dec = KelLosslessDecompLlz::Create(heap);
    for (auto _ : state) {
        unsigned long long n = dec->Decompress(file.data(), file.size(), out.data(), out.size());
        benchmark::DoNotOptimize(n);
        if (n != data.size())
            state.SkipWithError("decode failed");
    }
    if (out != data)
        state.SkipWithError("output differs");
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)data.size());
    state.counters["ratio"] = (double)file.size() / (double)data.size();
    dec->Destroy();
    kelHeap_Destroy(heap);
}

static void BM_Lz4DecompressSafe(benchmark::State& state)
{
    std::vector<uint8_t> data = sample((int)state.range(0), 1 << 20);
    std::vector<char> packed(LZ4_compressBound((int)data.size()));
    const int psize = LZ4_compress_default((const char*)data.data(), packed.data(), (int)data.size(), (int)packed.size());
    if (psize <= 0) {
        state.SkipWithError("LZ4 did not compress");
        return;
    }
    std::vector<uint8_t> out(data.size());
    for (auto _ : state) {
        int n = LZ4_decompress_safe(packed.data(), (char*)out.data(), psize, (int)out.size());
        benchmark::DoNotOptimize(n);
        if (n != (int)data.size())
            state.SkipWithError("decode failed");
    }
    if (out != data)
        state.SkipWithError("output differs");
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)data.size());
    state.counters["ratio"] = (double)psize / (double)data.size();
}

static void BM_MemcpyOutputSize(benchmark::State& state)
{
    std::vector<uint8_t> data = sample(2, 1 << 20);
    std::vector<uint8_t> out(data.size());
    for (auto _ : state) {
        memcpy(out.data(), data.data(), data.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)data.size());
}

// Each data kind's rows run one after the other (ours, LZ4, and for the
// random data the memcpy), so that a change of the shared machine's load
// between them is as short as it can be.
BENCHMARK(BM_LlzDecompress)->Arg(0)->ArgName("text0_runs1_random2")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lz4DecompressSafe)->Arg(0)->ArgName("text0_runs1_random2")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LlzDecompress)->Arg(1)->ArgName("text0_runs1_random2")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lz4DecompressSafe)->Arg(1)->ArgName("text0_runs1_random2")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LlzDecompress)->Arg(2)->ArgName("text0_runs1_random2")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyOutputSize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lz4DecompressSafe)->Arg(2)->ArgName("text0_runs1_random2")->Unit(benchmark::kMillisecond);
