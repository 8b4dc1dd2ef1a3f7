// Processor skinning of one 5000-vertex list with four influences a vertex.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "model/DrawObj/nnpliable.h"

namespace {

constexpr int kVertices = 5000;
constexpr int kMatrices = 16;

// The pointers run from object to entry, list, arrays and then the vertex vectors, all inside this
// struct. A copy would still point into the original, so build it in place and leave it there.
struct SkinnedList {
    explicit SkinnedList(bool tangents)
    {
        for (int v = 0; v < kVertices; ++v) {
            const float t = v * 0.001f;
            const float p[3] = {std::sin(t), std::cos(t * 3), t};
            const float n[3] = {0.0f, 0.6f, 0.8f};
            pos.insert(pos.end(), p, p + 3);
            nrm.insert(nrm.end(), n, n + 3);
            tan.insert(tan.end(), {1, 0, 0});
            bin.insert(bin.end(), {0, 0.8f, -0.6f});
            // Steps of 5 give a vertex four different matrices: vertex 14 takes 14, 3, 8 and 13.
            for (int k = 0; k < 4; ++k)
                idx.push_back(static_cast<uint8_t>((v + 5 * k) % kMatrices));
            // Three weights are stored for the four indices; they add up to 230 of a byte's 255.
            wts.insert(wts.end(), {100, 80, 50});
        }
        // The descriptors hold raw pointers, so they are made after the loop has filled the
        // vectors; a later push_back could move the storage. The 12 is the stride of three packed
        // floats.
        arrays.push_back({NNE_VTXTYPE_POSITION, 3, 0x1406, 12, pos.data()});
        arrays.push_back({NNE_VTXTYPE_NORMAL, 3, 0x1406, 12, nrm.data()});
        if (tangents) {
            arrays.push_back({NNE_VTXTYPE_TANGENT, 3, 0x1406, 12, tan.data()});
            arrays.push_back({NNE_VTXTYPE_BINORMAL, 3, 0x1406, 12, bin.data()});
        }
        arrays.push_back({NNE_VTXTYPE_MTXIDX, 4, 0x1401, 4, idx.data()});
        arrays.push_back({NNE_VTXTYPE_WEIGHT, 3, 0x1401, 3, wts.data()});
        for (int m = 0; m < kMatrices; ++m)
            matrices.push_back(static_cast<uint16_t>(m));
        list = {};
        // The type is gathered from the arrays present, so the tangent and binormal bits follow
        // the constructor's argument.
        for (const NNS_VTXARRAY_GL_DESC& a : arrays)
            list.type |= a.type;
        list.vertex_count = kVertices;
        list.array_count = static_cast<int32_t>(arrays.size());
        list.arrays = arrays.data();
        list.matrix_count = kMatrices;
        list.matrices = matrices.data();
        entry = {0x1, &list};
        object = {};
        object.vtxlist_count = 1;
        object.vtxlists = &entry;
        // The byte size becomes a count of 32-bit words. The block must be initialised before
        // pliable, a view of the same memory, is used.
        block.resize(nnCalcPliableObjectBufferSize(&object, 0) / 4);
        nnInitPliableObject(block.data(), &object, 0);
        pliable = reinterpret_cast<NNS_PLIABLEOBJ*>(block.data());
        // Matrix m turns x and y by 0.1 * m radians, stretches z and shifts x: matrix 10 has 1
        // radian, a z scale of 1.1 and a shift of 1.0.
        for (int m = 0; m < kMatrices; ++m) {
            NNS_MTX44& x = palette[m];
            x = {};
            const float a = 0.1f * m;
            x.m[0] = x.m[5] = std::cos(a);
            x.m[1] = std::sin(a);
            x.m[4] = -x.m[1];
            x.m[10] = 1.0f + 0.01f * m;
            x.m[12] = 0.1f * m;
            x.m[15] = 1.0f;
        }
    }

    std::vector<float> pos, nrm, tan, bin;
    std::vector<uint8_t> idx, wts;
    std::vector<uint16_t> matrices;
    std::vector<NNS_VTXARRAY_GL_DESC> arrays;
    NNS_VTXLIST_GL_DESC list;
    NNS_VTXLISTPTR entry;
    NNS_OBJECT object;
    std::vector<uint32_t> block;
    NNS_PLIABLEOBJ* pliable;
    NNS_MTX44 palette[kMatrices];
};

void BM_SkinPositionNormalTangentBinormal(benchmark::State& state)
{
    SkinnedList s(true);
    for (auto _ : state) {
        nnCalcPliableObject(s.pliable, s.palette);
        benchmark::ClobberMemory();
    }
    // Counting vertices makes the reported rate vertices per second.
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_SkinPositionNormalTangentBinormal);

// Leaves out the two tangent-space arrays, so the gap to the run above is their cost.
void BM_SkinPositionNormal(benchmark::State& state)
{
    SkinnedList s(false);
    for (auto _ : state) {
        nnCalcPliableObject(s.pliable, s.palette);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_SkinPositionNormal);

}  // namespace
