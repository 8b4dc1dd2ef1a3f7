// Time of one 640 x 480 movie frame through the RGBA converter, the 16-bit
// RGB565 layout of the bit-layout converter and the frame converter, beside
// libyuv converting the same planes to ARGB and to RGB565 in this process.
#include <benchmark/benchmark.h>

#include <vector>

#include "middleware/movie/cft_various_argb.h"
#include "middleware/movie/sfx_cnv.h"

#include <libyuv/convert_argb.h>

namespace {

// A planar 4:2:0 picture with chroma halved in both directions. The samples are ramps that wrap at
// 256: y[40] is 280 - 256 = 24. At four bytes per pixel, out fits the 32-bit formats, and the
// 16-bit ones fill half of it.
struct Frame640 {
    std::vector<uint8_t> y, cb, cr, out;
    Frame640() : y(640 * 480), cb(320 * 240), cr(320 * 240), out(640 * 480 * 4) {
        for (size_t i = 0; i < y.size(); i++) y[i] = (uint8_t)(i * 7);
        for (size_t i = 0; i < cb.size(); i++) { cb[i] = (uint8_t)(i * 3); cr[i] = (uint8_t)(i * 5); }
    }
};

void BM_Rgba8888ByCombi(benchmark::State& state) {
    CFT_Init();
    Frame640 f;
    // Rows are stored without padding, so each plane's last number, its pitch, equals its width;
    // the output pitch below is in bytes.
    CftSrcBuf s{CFT_FMT_3PLANE, {f.y.data(), 640, 480, 640}, {f.cb.data(), 320, 240, 320}, {f.cr.data(), 320, 240, 320}};
    CftDstBuf d{1, f.out.data(), 640, 480, 640 * 4};
    for (auto _ : state) {
        CFT_Ycc420plnToRgba8888ByCombi(&s, &d, nullptr);
        benchmark::DoNotOptimize(f.out.data());
    }
}
BENCHMARK(BM_Rgba8888ByCombi)->Unit(benchmark::kMillisecond);

// Runs the same conversion as BM_Rgba8888ByCombi, but as a callback of the frame converter. The
// frame description and the output buffer are set up again in each pass, so the time includes that
// per-frame work.
void BM_FrameConverter(benchmark::State& state) {
    SFX_Init();
    // This storage is handed to SFX_Create, so it has to outlive hn; it is released only after
    // SFX_Destroy and SFX_Finish have run.
    std::vector<uint8_t> work(8223);
    SFX_HN hn = SFX_Create(work.data(), (int32_t)work.size());
    SFX_SetCnvFrmCbFunc(hn, CFT_Ycc420plnToRgba8888ByCombi);
    SFX_SetOutBufSize(hn, 640 * 4, 480);
    Frame640 f;
    for (auto _ : state) {
        SfxFrmInf inf{};
        inf.frmfmt = 3;
        inf.pln[0] = {f.y.data(), 640, 480, 0};
        inf.pln[1] = {f.cb.data(), 320, 240, 0};
        inf.pln[2] = {f.cr.data(), 320, 240, 0};
        inf.width = 640;
        inf.height = 480;
        CftDstBuf d;
        // Has to come before the conversion, because d is uninitialised until this call fills it.
        SFX_Make1PlaneCftDstBuf(hn, &inf, f.out.data(), &d, 0, 0, 640, 480);
        SFX_CnvFrmByCbFunc(hn, &inf, &d);
        benchmark::DoNotOptimize(f.out.data());
    }
    SFX_Destroy(hn);
    SFX_Finish();
}
BENCHMARK(BM_FrameConverter)->Unit(benchmark::kMillisecond);

void BM_Rgb565ByBitLayout(benchmark::State& state) {
    CFT_Init();
    // The second and third numbers of an entry are a field's width and shift: 5 at 11 covers bits
    // 11 to 15, 6 at 5 covers bits 5 to 10, and 5 at 0 covers bits 0 to 4. The entry of width 0
    // takes no bits.
    const CftArgbBitInf l565 = {{{8, 0, 16}, {8, 5, 11}, {8, 6, 5}, {8, 5, 0}}, 16};
    CFT_Ycc420plnToVariousArgbInit(&l565);
    Frame640 f;
    CftSrcBuf s{CFT_FMT_3PLANE, {f.y.data(), 640, 480, 640}, {f.cb.data(), 320, 240, 320}, {f.cr.data(), 320, 240, 320}};
    CftDstBuf d{1, f.out.data(), 640, 480, 640 * 2};
    for (auto _ : state) {
        CFT_Ycc420plnToVariousArgb(&s, &d, nullptr);
        benchmark::DoNotOptimize(f.out.data());
    }
    CFT_Ycc420plnToVariousArgbInit(nullptr);
}
BENCHMARK(BM_Rgb565ByBitLayout)->Unit(benchmark::kMillisecond);

void BM_LibyuvI420ToARGB(benchmark::State& state) {
    Frame640 f;
    for (auto _ : state) {
        // I420ToARGB returns 0 on success, so a refused frame is reported as an error and not as a
        // very short time.
        if (libyuv::I420ToARGB(f.y.data(), 640, f.cb.data(), 320, f.cr.data(), 320, f.out.data(), 640 * 4, 640, 480) != 0) {
            state.SkipWithError("libyuv refused the frame");
            break;
        }
        benchmark::DoNotOptimize(f.out.data());
    }
}
BENCHMARK(BM_LibyuvI420ToARGB)->Unit(benchmark::kMillisecond);

// Counterpart of BM_Rgb565ByBitLayout, with the same planes and the same output pitch of 1280
// bytes.
void BM_LibyuvI420ToRGB565(benchmark::State& state) {
    Frame640 f;
    for (auto _ : state) {
        if (libyuv::I420ToRGB565(f.y.data(), 640, f.cb.data(), 320, f.cr.data(), 320, f.out.data(), 640 * 2, 640, 480) != 0) {
            state.SkipWithError("libyuv refused the frame");
            break;
        }
        benchmark::DoNotOptimize(f.out.data());
    }
}
BENCHMARK(BM_LibyuvI420ToRGB565)->Unit(benchmark::kMillisecond);

} // namespace
