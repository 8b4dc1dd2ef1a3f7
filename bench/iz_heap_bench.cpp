// Allocation and release over one heap area against the system allocator,
// both driven by the same recorded pattern of slot replacements.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "system/iz_heap.h"

namespace {

struct Step {
    unsigned slot;
    unsigned size;
};

// Each step frees whatever a slot holds and puts a new block of 16 to 1024
// bytes there (mostly small), so the live set stays at the slot count.
std::vector<Step> makePattern(unsigned slots) {
    std::mt19937 rng(2024);
    std::vector<Step> steps(8192);
    for (Step& step : steps) {
        step.slot = rng() % slots;
        step.size = rng() % 4 == 0 ? 16 + rng() % 1009 : 16 + rng() % 113;
    }
    return steps;
}

template <typename Alloc, typename Free>
void runPattern(benchmark::State& state, Alloc alloc, Free release) {
    const unsigned slots = unsigned(state.range(0));
    const std::vector<Step> steps = makePattern(slots);
    std::vector<void*> live(slots, nullptr);
    size_t at = 0;
    for (auto _ : state) {
        const Step& step = steps[at];
        at = (at + 1) % steps.size();
        if (live[step.slot]) {
            release(live[step.slot]);
        }
        live[step.slot] = alloc(step.size);
        benchmark::DoNotOptimize(live[step.slot]);
    }
    for (void* p : live) {
        if (p) {
            release(p);
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_HeapArea(benchmark::State& state) {
    static std::vector<uint8_t> memory(4 << 20);
    void* area = memory.data();
    if (!_izHeapInit(area, unsigned(memory.size()), 16, 0)) {
        state.SkipWithError("area set-up failed");
        return;
    }
    runPattern(
        state, [area](unsigned size) { return _izHeapAlloc(area, size, 0); },
        [](void* p) { _izHeapFree(p, 0); });
}

void BM_SystemAllocator(benchmark::State& state) {
    runPattern(
        state, [](unsigned size) { return std::malloc(size); }, [](void* p) { std::free(p); });
}

void BM_GlobalInterfaceSystemBlocks(benchmark::State& state) {
    runPattern(
        state, [](unsigned size) { return IzHeapAlloc(size, 0); }, [](void* p) { IzHeapFree(p, 0); });
}

}  // namespace

BENCHMARK(BM_HeapArea)->Arg(64)->Arg(512);
BENCHMARK(BM_SystemAllocator)->Arg(64)->Arg(512);
BENCHMARK(BM_GlobalInterfaceSystemBlocks)->Arg(64)->Arg(512);
