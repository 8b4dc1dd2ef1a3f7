#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_display.h"
#include "bench/pc_sampler.h"
#include "graphics/hy_env.h"
#include "graphics/hy_font.h"
#include "graphics/varn/hy_system_varn.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "spangle/kernel/hy_spk_spangle_server.h"

namespace {

constexpr int kChars = 2000;
constexpr int kGlyphs = 96;  // distinct double-byte glyphs of the text
constexpr unsigned kW = 24, kH = 22;

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// ASCII block of 12 x 22 one-bit glyphs, every other pixel set.
std::vector<uint8_t> asciiBlock() {
    const unsigned w = 12, h = 22;
    std::vector<uint8_t> b(32 + 96 * w * h / 8, 0x55);
    std::memset(b.data(), 0, 32);
    const uint16_t hh = h, ww = w;
    std::memcpy(b.data() + 16, &hh, 2);
    std::memcpy(b.data() + 18, &ww, 2);
    put32(b, 28, 2);
    return b;
}

// Unicode pair of kGlyphs 24 x 22 two-bit glyphs, codes 0x4E00 on, in 31 buckets.
void unicodePair(std::vector<uint8_t>& glyphs, std::vector<uint8_t>& table) {
    const unsigned g = kW * kH * 2 / 8;
    glyphs.assign(32 + kGlyphs * g, 0);
    for (size_t i = 32; i < glyphs.size(); ++i) {
        glyphs[i] = uint8_t(i * 37);
    }
    const uint16_t hh = kH, ww = kW;
    std::memcpy(glyphs.data() + 16, &hh, 2);
    std::memcpy(glyphs.data() + 18, &ww, 2);
    put32(glyphs, 28, 4);
    const unsigned buckets = 31;
    std::vector<uint32_t> starts, entries;
    for (unsigned b = 0; b < buckets; ++b) {
        starts.push_back(uint32_t(entries.size() / 2));
        for (int i = 0; i < kGlyphs; ++i) {
            if ((0x4E00u + i) % buckets == b) {
                entries.push_back(0x4E00u + i);
                entries.push_back(16 + i * g);
            }
        }
        entries.push_back(0);
        entries.push_back(0);
    }
    table.assign(24 + 4 * starts.size() + 4 * entries.size(), 0);
    put32(table, 8, 24);
    put32(table, 16, buckets);
    put32(table, 20, uint32_t(entries.size() * 4));
    std::memcpy(table.data() + 24, starts.data(), 4 * starts.size());
    std::memcpy(table.data() + 24 + 4 * starts.size(), entries.data(), 4 * entries.size());
}

// One frame of text: 2,000 characters, runs of `run` ASCII characters
// alternating with runs from 96 cached glyphs, registered, recorded into batches, the cache
// re-sent, the environment rendered and the frame ended. Without a GL context
// the GL calls are no-ops and the figure is the engine's own cost; with one
// (a pixel buffer of the display), the GL calls and the driver's drawing,
// finished each frame, are included.
void fontFrames(benchmark::State& state, bool withGl, int run) {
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
    c.entryWorkSize = 4u << 20;
    c.graphicsHeapSize = 8u << 20;
    c.vertexPoolSize = 1u << 20;
    const size_t size = size_t(HySystemCalcBufferSize(&c)) + 64;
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
    SpkSpangleServer* server = new SpkSpangleServer(4096);
    SpkSetDefaultSpangleServer(server);
    benchdisplay::FrameSplit split;
    std::vector<uint8_t> ascii = asciiBlock(), glyphs, table;
    unicodePair(glyphs, table);
    long quads = 0;
    {
        HyEnv env(4096);
        _hy_env_current = &env;
        HyFont* font = HyStartFontService(ascii.data(), nullptr, nullptr, nullptr, nullptr);
        HyFontServiceLoadUnicode(glyphs.data(), table.data(), unsigned(glyphs.size()), unsigned(table.size()));
        auto frame = [&]() {
            for (int i = 1; i < kChars; i += 2) {
                font->RegUChar(uint16_t(0x4E00 + (i / 2) % kGlyphs));
            }
            font->StartDraw();
            for (int i = 0; i < kChars; ++i) {
                const float x = float((i % 50) * 12), y = float((i / 50) * 11);
                if ((i / run) % 2 == 0) {
                    font->AsciiSetTextureVertexS(uint8_t(33 + i % 90), x, y, -1.0f, 0xFFFFFFFFu, 1.0f, 0.5f);
                } else {
                    font->UcodeSetTextureVertexS(uint16_t(0x4E00 + (i / 2) % kGlyphs), 0, kW, x, y, -1.0f,
                                                 0xFFFFFFFFu, 0.5f, 0.5f);
                }
            }
            HyFont::EndDraw();
            quads = long(HySystemGetVtxPoolTotalSize() - HySystemGetVtxPoolFreeSize()) / 128;
            HyFontServiceReloadTexture();
            HyFontServiceRefreshFont();
            env.Render(1, 1, 0);
            HySystemEndFrame();
        };
        // The first frame pays the GL driver's one-time set-up (shader
        // compilation, first texture upload).
        frame();
        if (withGl) {
            glFinish();
        }
        // ARCADE_BENCH_PROFILE=<file>: a sampling profile of the timed frames
        // into <file>.mixed or <file>.words, with ".gl" added when
        // drawing (bench/profile.py names its functions).
        const char* profile = std::getenv("ARCADE_BENCH_PROFILE");
        const bool profiling = profile != nullptr && *profile != '\0';
        if (profiling) {
            pcsampler::start();
        }
        for (auto _ : state) {
            split.start();
            frame();
            split.engineDone();
            if (withGl) {
                glFinish();
            }
            split.rendererDone();
        }
        if (profiling) {
            pcsampler::stop();
            pcsampler::write(std::string(profile) + (run == 1 ? ".mixed" : ".words") + (withGl ? ".gl" : ""));
        }
        HyStopFontService();
        _hy_env_current = nullptr;
    }
    state.counters["quads/frame"] = double(quads);
    if (withGl) {
        split.report(state);
    }
    SpkEraseDefaultSpangleServer();
    delete server;
    HySystemFinish();
    _spkHeapSystemFinish();
    std::free(buffer);
}
// Every other character from the other texture: each character is a batch
// of its own.
void BM_FontFrame2000(benchmark::State& state) { fontFrames(state, false, 1); }
void BM_FontFrame2000GL(benchmark::State& state) { fontFrames(state, true, 1); }
// Words of 8 characters from one texture, as text mostly is.
void BM_FontFrame2000Words(benchmark::State& state) { fontFrames(state, false, 8); }
void BM_FontFrame2000WordsGL(benchmark::State& state) { fontFrames(state, true, 8); }
BENCHMARK(BM_FontFrame2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FontFrame2000GL)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FontFrame2000Words)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FontFrame2000WordsGL)->Unit(benchmark::kMicrosecond);

}  // namespace
