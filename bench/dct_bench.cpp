// Inverse DCT per 8x8 block: the full transform and the DC-only path.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "middleware/mpeg/dct.h"

namespace {

// Times the inverse DCT on a fixed, 16-byte aligned block, with the last argument, 64 or 0,
// choosing the path.
struct alignas(16) Block {
    short v[64];
};

void BM_DctFull(benchmark::State& state) {
    Block in{}, out{};
    uint32_t seed = 1;
    for (int i = 0; i < 64; i++) {
        seed = seed * 1103515245u + 12345u;
        // The modulus gives 0 to 600, shifted to -300 to 300. The seed is fixed, so each run gets
        // the same block, starting with 16838 % 601 - 300 = -290.
        in.v[i] = (short)((int)((seed >> 16) % 601) - 300);
    }
    for (auto _ : state) {
        DCT_IsseTrans(in.v, out.v, 64);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DctFull);

void BM_DctDcOnly(benchmark::State& state) {
    Block in{}, out{};
    in.v[0] = 1000;
    for (auto _ : state) {
        DCT_IsseTrans(in.v, out.v, 0);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DctDcOnly);

}  // namespace
