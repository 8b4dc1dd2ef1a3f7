// Throughput of the math that runs per object per frame: matrix products,
// point transforms and quaternion interpolation, in both math layers.
#include <benchmark/benchmark.h>

#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/kf_varn/kf_quaternion.h"
#include "model/Math/Math/nnmath.h"

namespace {

// Builds a rotation from three angles scaled by seed, then applies the translation to that same
// matrix in place. Seed 3, for instance, gives angles 0x369C, 0x1665 and -0x6666 and the
// translation 3, -2, 0.5, so different seeds give different operands.
NNS_MTX44 SampleMatrix(int seed)
{
    NNS_MTX44 m;
    nnMakeRotateXYZMatrix(&m, 0x1234 * seed, 0x0777 * seed, -0x2222 * seed);
    nnTranslateMatrix(&m, &m, 1.0f * seed, -2.0f, 0.5f);
    return m;
}

void BM_nnMultiplyMatrix(benchmark::State& state)
{
    NNS_MTX44 a = SampleMatrix(1), b = SampleMatrix(2), d;
    for (auto _ : state) {
        // Letting the address of a escape makes the compiler assume a may have changed, so it
        // cannot compute the product once and reuse it in later passes.
        benchmark::DoNotOptimize(&a);
        nnMultiplyMatrix(&d, &a, &b);
        benchmark::DoNotOptimize(&d);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_nnMultiplyMatrix);

void BM_KfMulMatrix4x3(benchmark::State& state)
{
    KfMatrixNNGL a, b, d;
    // Seeds 1 and 2 match BM_nnMultiplyMatrix, so both layers multiply the same values.
    static_cast<NNS_MTX44&>(a) = SampleMatrix(1);
    static_cast<NNS_MTX44&>(b) = SampleMatrix(2);
    for (auto _ : state) {
        benchmark::DoNotOptimize(&a);
        KfMulMatrix4x3(&d, &a, &b);
        benchmark::DoNotOptimize(&d);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KfMulMatrix4x3);

void BM_nnRotateXYZMatrix(benchmark::State& state)
{
    NNS_MTX44 a = SampleMatrix(1), d;
    int angle = 0x100;
    for (auto _ : state) {
        nnRotateXYZMatrix(&d, &a, angle, angle * 2, angle * 3);
        benchmark::DoNotOptimize(&d);
        // Changing the input takes the place of a barrier on it. The mask keeps angle within 16
        // bits, and since the step 0x35 is odd, all 65536 values occur before one repeats.
        angle = (angle + 0x35) & 0xFFFF;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_nnRotateXYZMatrix);

void BM_nnTransformVector(benchmark::State& state)
{
    const NNS_MTX44 m = SampleMatrix(3);
    NNS_VEC3 v = {1.0f, 2.0f, 3.0f}, d;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&v);
        nnTransformVector(&d, &m, &v);
        benchmark::DoNotOptimize(&d);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_nnTransformVector);

// Arrays of points through the render-state layer, per point.
void BM_KfCalcPoints(benchmark::State& state)
{
    KfMatrixNNGL m;
    static_cast<NNS_MTX44&>(m) = SampleMatrix(3);
    const int count = int(state.range(0));
    // The arrays hold 256 points, so an Arg registered for this benchmark must not exceed that.
    KfVectorNNGL src[256], dst[256];
    for (int i = 0; i < count; i++) {
        src[i].x = float(i);
        src[i].y = float(i) * 0.5f;
        src[i].z = -float(i);
        src[i].w = 1.0f;
    }
    for (auto _ : state) {
        KfCalcPoints(dst, &m, src, unsigned(count));
        benchmark::DoNotOptimize(dst);
    }
    // One pass transforms count points, so the rate is points per second, comparable with
    // BM_nnTransformVector.
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_KfCalcPoints)->Arg(256);

void BM_nnSlerpQuaternion(benchmark::State& state)
{
    NNS_QUAT p, q, d;
    nnMakeRotateXYZQuaternion(&p, 0x1000, 0x0200, -0x0800);
    nnMakeRotateXYZQuaternion(&q, -0x2000, 0x3000, 0x0400);
    float t = 0.0f;
    for (auto _ : state) {
        nnSlerpQuaternion(&d, &p, &q, t);
        benchmark::DoNotOptimize(&d);
        // Sweeps t upwards in steps of 0.001, about a thousand passes per sweep. The test comes
        // before the addition, so the last value before the reset to 0 is at or just past 1.
        t = t < 1.0f ? t + 0.001f : 0.0f;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_nnSlerpQuaternion);

// Endpoints and the sweep of t are those of BM_nnSlerpQuaternion, so the two times can be compared
// directly.
void BM_nnSlerpNoInvQuaternion(benchmark::State& state)
{
    NNS_QUAT p, q, d;
    nnMakeRotateXYZQuaternion(&p, 0x1000, 0x0200, -0x0800);
    nnMakeRotateXYZQuaternion(&q, -0x2000, 0x3000, 0x0400);
    float t = 0.0f;
    for (auto _ : state) {
        nnSlerpNoInvQuaternion(&d, &p, &q, t);
        benchmark::DoNotOptimize(&d);
        t = t < 1.0f ? t + 0.001f : 0.0f;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_nnSlerpNoInvQuaternion);

}  // namespace
