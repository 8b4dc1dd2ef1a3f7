/*
 * Times depth ordering at two levels: whole environment frames, and the sort step by itself. The
 * frame benchmarks share one function that builds the engine, its heaps and a spangle server, runs
 * one untimed frame, then queues and renders the same entries in each iteration. With a GL context
 * the time is also split between engine and renderer. The sort benchmarks build identical keys
 * from a fixed seed, so the sort manager and the standard library order the same data.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/bench_display.h"
#include "graphics/hy_env.h"
#include "graphics/varn/hy_system_varn.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "spangle/kernel/hy_spk_sortmanager.h"
#include "spangle/kernel/hy_spk_spangle_server.h"

namespace {

constexpr int kEntries = 4096;
unsigned g_drawn = 0;  // draw calls of the last frame

int countDraw(HySpkEnvEntry*, HyEnv*, unsigned char) {
    g_drawn++;
    return 1;
}

// One frame of one environment: 4096 entries queued at scattered depths,
// attached, sorted and walked by both passes, then the frame end. Without a
// GL context the render's GL calls are no-ops; with one (a pixel buffer of
// the display) they are included, the frame finished each time.
void envFrames(benchmark::State& state, bool withGl) {
    // Declared before everything else so that the context is destroyed last, after HySystemFinish.
    // The early return below comes before any allocation, so it has nothing to release.
    std::unique_ptr<benchdisplay::GlContext> gl;
    if (withGl) {
        gl = std::make_unique<benchdisplay::GlContext>(640, 480);
        if (!gl->ok()) {
            state.SkipWithError("no display");
            return;
        }
    }
    HySystemConfigure c = {};
    c.framePerSecond = 60.0f;
    c.displayWidth = 640;
    c.displayHeight = 480;
    c.userUniformNum = 4;
    c.textureSystemParam = 4096;
    c.entryWorkSize = 1u << 20;
    c.graphicsHeapSize = 4u << 20;
    c.vertexPoolSize = 65536;
    const size_t size = size_t(HySystemCalcBufferSize(&c)) + 64;
    // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up to
    // 64: 1000 becomes 1063 and then 1024.
    void* buffer = std::aligned_alloc(64, (size + 63) & ~size_t(63));
    std::vector<uint32_t> kitBlock((8u << 20) / 4 + 16);
    _spkHeapSystemInit();
    SpkHeap kitHeap(kitBlock.data(), 8u << 20, 32);
    _spkHeapSetGlobal(&kitHeap);
    if (withGl) {
        c.frameBufferWidth = 640;
        c.frameBufferHeight = 480;
        HySystemInit(reinterpret_cast<_XDisplay*>(gl->display), gl->drawable,
                     reinterpret_cast<__GLXcontextRec*>(gl->context), &c, buffer);
    } else {
        HySystemInit(nullptr, 0, nullptr, &c, buffer);
    }
    benchdisplay::FrameSplit split;
    SpkSpangleServer* server = new SpkSpangleServer(kEntries);
    SpkSetDefaultSpangleServer(server);
    {
        HyEnv env(kEntries);
        std::vector<float> depths(kEntries);
        // The fixed seed gives both variants the same depths, from 0 down to -999.9 in steps of
        // 0.1; a draw of 2505 becomes -250.5.
        srand(7);
        for (float& z : depths) {
            z = -float(rand() % 10000) / 10.0f;
        }
        KfMatrixNNGL m;
        KfUnitMatrix(&m);
        auto frame = [&]() {
            g_drawn = 0;
            for (int i = 0; i < kEntries; ++i) {
                // Element 14 is the z translation; the rest of the matrix stays identity, so
                // entries differ in depth alone.
                m.m[14] = depths[i];
                env.SetCurrentMatrix(&m);
                HySpkEnvEntry* e = env._getHySpkEntryPrimitive();
                e->drawFunc = countDraw;
            }
            env.Render(1, 1, 0);
            HySystemEndFrame();
        };
        // The first frame pays the GL driver's one-time set-up.
        frame();
        if (withGl) {
            // Waits for the warm-up frame's GL work, which would otherwise spill into the first
            // timed iteration.
            glFinish();
        }
        for (auto _ : state) {
            split.start();
            frame();
            split.engineDone();
            if (withGl) {
                // GL calls may return before their work is done, so the renderer's share is closed
                // only after this wait.
                glFinish();
            }
            split.rendererDone();
        }
    }
    state.counters["draws/frame"] = double(g_drawn);
    if (withGl) {
        split.report(state);
    }
    // The inner block has already destroyed the environment. The server is unregistered before it
    // is deleted, and the engine is shut down before the buffer it was given is freed.
    SpkEraseDefaultSpangleServer();
    delete server;
    HySystemFinish();
    _spkHeapSystemFinish();
    std::free(buffer);
}
void BM_EnvRender4096(benchmark::State& state) { envFrames(state, false); }
void BM_EnvRender4096GL(benchmark::State& state) { envFrames(state, true); }
BENCHMARK(BM_EnvRender4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnvRender4096GL)->Unit(benchmark::kMicrosecond);

// The sort manager's two orders of 4096 entries (scattered depths in four
// groups, many depths shared), beside std::stable_sort of the same keys: the
// entries by the opaque key, then pointers to them by the translucent key.
// Each side starts every iteration from the same unsorted copy.
std::vector<_t_spkSortManageBlock> sortInput() {
    std::vector<_t_spkSortManageBlock> blocks(kEntries);
    srand(7);
    for (_t_spkSortManageBlock& b : blocks) {
        b = {};
        b.bias = 125 + rand() % 4;
        const uint64_t v = SpkSpangleSortManager::_CalcDistanceCode(float(rand() % 10000) / 10.0f);
        // The group, 125 to 128, sits above bit 40 and so outranks distance while the distance
        // code fits in 40 bits.
        const uint64_t group = uint64_t(uint32_t(b.bias) & 0xFFFF) << 40;
        b.opaqueKey = group + v;
        // Subtracting reverses the distance order but keeps groups ascending: within one group,
        // codes 5 and 9 sort as 5, 9 by the opaque key and as 9, 5 by this one.
        b.translucentKey = group + (0xFFFFFFFFFFULL - v);
    }
    return blocks;
}

void BM_DepthSortOrders4096(benchmark::State& state) {
    const std::vector<_t_spkSortManageBlock> input = sortInput();
    std::vector<_t_spkSortManageBlock> frame(kEntries);
    std::vector<_t_spkSortManageBlock*> opaque(kEntries), translucent(kEntries);
    for (auto _ : state) {
        // The copy is timed here and in the peer alike, so it adds the same cost to both.
        std::memcpy(frame.data(), input.data(), kEntries * sizeof(_t_spkSortManageBlock));
        SpkSpangleSortManager::_SortOrders(frame.data(), kEntries, opaque.data(), translucent.data());
        benchmark::DoNotOptimize(translucent.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}

void BM_DepthSortStdStableSort4096(benchmark::State& state) {
    const std::vector<_t_spkSortManageBlock> input = sortInput();
    std::vector<_t_spkSortManageBlock> frame(kEntries);
    std::vector<_t_spkSortManageBlock*> opaque(kEntries), translucent(kEntries);
    for (auto _ : state) {
        std::memcpy(frame.data(), input.data(), kEntries * sizeof(_t_spkSortManageBlock));
        std::stable_sort(frame.begin(), frame.end(),
                         [](const _t_spkSortManageBlock& a, const _t_spkSortManageBlock& b) {
                             return a.opaqueKey < b.opaqueKey;
                         });
        // Pointers are taken only after the blocks have been sorted in place, since that sort
        // moves the blocks; address order is then the opaque order.
        for (int i = 0; i < kEntries; ++i) {
            opaque[size_t(i)] = translucent[size_t(i)] = &frame[size_t(i)];
        }
        // Equal translucent keys mean equal group and distance, so stability leaves such entries
        // in their input order.
        std::stable_sort(translucent.begin(), translucent.end(),
                         [](const _t_spkSortManageBlock* a, const _t_spkSortManageBlock* b) {
                             return a->translucentKey < b->translucentKey;
                         });
        benchmark::DoNotOptimize(translucent.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_DepthSortOrders4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DepthSortStdStableSort4096)->Unit(benchmark::kMicrosecond);

}  // namespace
