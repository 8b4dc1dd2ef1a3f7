/*
 * Times three basic operations of the spangle math: a matrix product, a matrix applied to a batch
 * of points, and a spline evaluated at a moving time. The inputs are built before each timed loop,
 * and the results are kept visible so that the compiler cannot drop the work.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "spangle/nn/hy_spk_interpolation.h"
#include "spangle/nn/hy_spk_math.h"

namespace {

SpMatrix turned(int a)
{
    SpMatrix m;
    SpkMatrixUnit(&m);
    SpkMatrixRotateXYZ(&m, a, 2 * a, -a, nullptr);
    SpkMatrixTranslateXYZ(&m, 1.0f, 2.0f, 3.0f, nullptr);
    return m;
}

void BM_SpkMatrixMul(benchmark::State& state)
{
    SpMatrix a = turned(1000), b = turned(-3000), d;
    for (auto _ : state) {
        SpkMatrixMul(&d, &a, &b);
        benchmark::DoNotOptimize(d);
        // Memory counts as changed here, which keeps the product from being worked out once and
        // reused.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SpkMatrixMul);

void BM_SpkMatrixCalcPoint(benchmark::State& state)
{
    SpMatrix m = turned(777);
    std::vector<SpVector> pts(1024);
    for (size_t i = 0; i < pts.size(); i++)
        pts[i] = SpVector(static_cast<float>(i), 1.0f, -2.0f, 1.0f);
    std::vector<SpVector> out(pts.size());
    for (auto _ : state) {
        for (size_t i = 0; i < pts.size(); i++)
            SpkMatrixCalcPoint(&out[i], &m, &pts[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Counts points, not batches: 1024 for each iteration.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pts.size()));
}
BENCHMARK(BM_SpkMatrixCalcPoint);

void BM_SpkSplineGetPosition(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<SpkInterpolationKBSpline::Key> keys(n);
    for (int i = 0; i < n; i++)
        SpkInterpolationKBSpline::SetKey(keys[i], 10.0f * i, static_cast<float>(i % 5), static_cast<float>(i), 0.0f,
                                         0.1f, 0.0f, 0.2f, 0.0f, 0.0f);
    SpkInterpolationKBSpline s(keys.data(), n);
    // The keys are 10 apart, so 4 keys end at 30 and 32 keys at 310.
    const float end = 10.0f * (n - 1);
    float t = 0.0f;
    SpVector v;
    for (auto _ : state) {
        s.GetPosition(v, t);
        benchmark::DoNotOptimize(v);
        // The small uneven step visits many places within each segment. Going back to 0 past the
        // last key keeps the time within the keys; with 4 keys that takes 82 calls.
        t += 0.37f;
        if (t > end)
            t = 0.0f;
    }
}
BENCHMARK(BM_SpkSplineGetPosition)->Arg(4)->Arg(32);

}  // namespace
