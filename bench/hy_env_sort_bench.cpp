#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "graphics/hy_env.h"
#include "graphics/varn/hy_system_varn.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "spangle/kernel/hy_spk_spangle_server.h"

namespace {

constexpr int kEntries = 4096;
unsigned g_drawn = 0;  // draw calls of the last frame

int countDraw(HySpkEnvEntry*, HyEnv*, unsigned char) {
    g_drawn++;
    return 1;
}

// One frame of one environment: 4096 entries queued at scattered depths,
// attached, sorted and walked by both passes, then the frame end. No GL
// context is current, so the GL calls of the render are no-ops.
void BM_EnvRender4096(benchmark::State& state) {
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
    void* buffer = std::aligned_alloc(64, (size + 63) & ~size_t(63));
    std::vector<uint32_t> kitBlock((8u << 20) / 4 + 16);
    _spkHeapSystemInit();
    SpkHeap kitHeap(kitBlock.data(), 8u << 20, 32);
    _spkHeapSetGlobal(&kitHeap);
    HySystemInit(nullptr, 0, nullptr, &c, buffer);
    SpkSpangleServer* server = new SpkSpangleServer(kEntries);
    SpkSetDefaultSpangleServer(server);
    {
        HyEnv env(kEntries);
        std::vector<float> depths(kEntries);
        srand(7);
        for (float& z : depths) {
            z = -float(rand() % 10000) / 10.0f;
        }
        KfMatrixNNGL m;
        KfUnitMatrix(&m);
        for (auto _ : state) {
            g_drawn = 0;
            for (int i = 0; i < kEntries; ++i) {
                m.m[14] = depths[i];
                env.SetCurrentMatrix(&m);
                HySpkEnvEntry* e = env._getHySpkEntryPrimitive();
                e->drawFunc = countDraw;
            }
            env.Render(1, 1, 0);
            HySystemEndFrame();
        }
    }
    state.counters["draws/frame"] = double(g_drawn);
    SpkEraseDefaultSpangleServer();
    delete server;
    HySystemFinish();
    _spkHeapSystemFinish();
    std::free(buffer);
}
BENCHMARK(BM_EnvRender4096)->Unit(benchmark::kMicrosecond);

}  // namespace
