// Allocation and release over one heap area against the system allocator
// (glibc malloc/free), both driven by the same recorded patterns: slot
// replacements, and a game frame's many small blocks of mixed sizes released
// in another order than they were taken, some living on for a few frames.
#include <benchmark/benchmark.h>

#include <algorithm>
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

// One operation of a recorded frame: take a block of size bytes into a slot,
// or (size 0) release what the slot holds.
struct FrameOp {
    unsigned slot;
    unsigned size;
};

constexpr unsigned kFramePatternFrames = 64;
constexpr unsigned kBlocksPerFrame = 512;

// 64 frames of 512 blocks: mostly 16 to 256 bytes, some up to 4 KB; most die
// at the end of their frame, released in shuffled order, the rest after one
// to eight frames. The last frame releases everything, so the pattern repeats.
std::vector<std::vector<FrameOp>> makeFramePattern(unsigned* slotCount) {
    std::mt19937 rng(60);
    std::vector<std::vector<FrameOp>> frames(kFramePatternFrames);
    std::vector<std::vector<unsigned>> dueAt(kFramePatternFrames);
    std::vector<unsigned> freeSlots;
    unsigned slots = 0;
    for (unsigned f = 0; f < kFramePatternFrames; f++) {
        for (unsigned i = 0; i < kBlocksPerFrame; i++) {
            unsigned slot;
            if (freeSlots.empty()) {
                slot = slots++;
            } else {
                slot = freeSlots.back();
                freeSlots.pop_back();
            }
            const unsigned r = rng() % 100;
            const unsigned size = r < 70 ? 16 + rng() % 49 : r < 95 ? 64 + rng() % 193 : 256 + rng() % 3841;
            frames[f].push_back({slot, size});
            unsigned due = rng() % 100 < 85 ? f : f + 1 + rng() % 8;
            dueAt[std::min(due, kFramePatternFrames - 1)].push_back(slot);
        }
        std::shuffle(dueAt[f].begin(), dueAt[f].end(), rng);
        for (unsigned slot : dueAt[f]) {
            frames[f].push_back({slot, 0});
            freeSlots.push_back(slot);
        }
    }
    *slotCount = slots;
    return frames;
}

template <typename Alloc, typename Free>
void runFramePattern(benchmark::State& state, Alloc alloc, Free release) {
    unsigned slots = 0;
    const std::vector<std::vector<FrameOp>> frames = makeFramePattern(&slots);
    std::vector<void*> live(slots, nullptr);
    size_t at = 0;
    int64_t blocks = 0;
    for (auto _ : state) {
        for (const FrameOp& op : frames[at]) {
            if (op.size == 0) {
                release(live[op.slot]);
                live[op.slot] = nullptr;
            } else {
                live[op.slot] = alloc(op.size);
                if (live[op.slot] == nullptr) {
                    state.SkipWithError("allocation failed");
                    return;
                }
                blocks++;
            }
        }
        benchmark::ClobberMemory();
        at = (at + 1) % frames.size();
    }
    for (void* p : live) {
        if (p) {
            release(p);
        }
    }
    state.SetItemsProcessed(blocks);
    state.counters["blocks/frame"] = double(kBlocksPerFrame);
}

void BM_HeapAreaGameFrame(benchmark::State& state) {
    static std::vector<uint8_t> memory(4 << 20);
    void* area = memory.data();
    if (!_izHeapInit(area, unsigned(memory.size()), 16, 0)) {
        state.SkipWithError("area set-up failed");
        return;
    }
    runFramePattern(
        state, [area](unsigned size) { return _izHeapAlloc(area, size, 0); },
        [](void* p) { _izHeapFree(p, 0); });
}

void BM_SystemAllocatorGameFrame(benchmark::State& state) {
    runFramePattern(
        state, [](unsigned size) { return std::malloc(size); }, [](void* p) { std::free(p); });
}

}  // namespace

BENCHMARK(BM_HeapAreaGameFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SystemAllocatorGameFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HeapArea)->Arg(64)->Arg(512);
BENCHMARK(BM_SystemAllocator)->Arg(64)->Arg(512);
BENCHMARK(BM_GlobalInterfaceSystemBlocks)->Arg(64)->Arg(512);
