/*
 * Builds a jittered textured ribbon that follows a moving node and draws it through the leaf's
 * primitive object. ExecCalling1st sizes the vertex buffer, ExecCallingNow writes one pair of edge
 * vertices per call while the counter is within the block's times, and DrawCallingNow hands over
 * the pairs written so far. The write index ties them together: it stays even, wraps at the vertex
 * count and also gives the number of vertices drawn.
 */
#include "game/render/acm_scratch.h"

#include <cmath>

#include "graphics/kf_varn/kf_math.h"
#include "spangle/kernel/hy_spk_spangle.h"
#include "spangle/nn/hy_spk_util.h"
#include "utility/vuzurara/momentum/acm_billboard_tail.h"
#include "utility/vuzurara/momentum/acm_motion_law.h"
#include "utility/vuzurara/momentum/acm_particle.h"

namespace {

// Strips longer than this are refused as bad data rather than sized.
constexpr int32_t kMaxVertices = 1 << 20;

uint32_t _materialColor(const _ackMomBase* m)
{
    const SpkSpangleBase* s = m->leafStatus ? m->leafStatus->spangle : nullptr;
    if (!s)
        return 0xffffffffu;
    const SpColorReal& c = s->materialColor;
    return AcmPackColor(c.r, c.g, c.b, c.a);
}

}  // namespace

_acmScratch::_acmScratch(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
    : _ackMomBase(trunk, branch, leaf),
      vertices(nullptr),
      drawEntry{{nullptr, 0, 0}, -1},
      vertexCount(0),
      writeIndex(0),
      seed(0),
      length(0.0f),
      block_(nullptr)
{
    SetTag("SCRT");
    state |= ACK_MOM_DRAWS;
    block_ = static_cast<const _acmScratchParam*>(AcmParamRecord(this, sizeof(_acmScratchParam)));
}

_acmScratch::~_acmScratch() { _release(); }

_ackMomBase* _acmScratch::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmScratch(trunk, branch, leaf);
}

unsigned _acmScratch::GetId() { return 5032; }

void _acmScratch::_release() { AcmKitFree(vertices); }

void _acmScratch::ExecCalling1st(SpMatrix*, float)
{
    if (IsOff() || !block_)
        return;
    // Restarting from the block's seed makes the jitter sequence the same at each opening.
    seed = block_->seed;
    const int32_t n = block_->vertexCount;
    // Pairs are written two at a time up to the count: an odd count would
    // write the last pair past the buffer, so such data is refused.
    if (n < 2 || (n & 1) != 0 || n > kMaxVertices) {
        flags |= ACK_MOM_FLAG_OFF;
        return;
    }
    _release();
    vertices = AcmKitArray<_spkPrimitivePolygon>(n);
    if (!vertices) {
        flags |= ACK_MOM_FLAG_OFF;
        return;
    }
    vertexCount = n;
    if (writeIndex >= n)
        writeIndex = 0;
    for (int32_t i = 0; i < n; i++) {
        _spkPrimitivePolygon& v = vertices[i];
        v.x = 30.0f * float(i % 2);
        v.y = 0.0f;
        v.z = float(i);
        v.color = 0xffffffffu;
        v.u = float(i);
        v.v = float(i % 2);
    }
}

float _acmScratch::_draw()
{
    // Borrows the shared generator: it is seeded for one draw and then put back, so other users'
    // sequences are not disturbed. The result lies from 0 to just below 1 and depends only on the
    // seed, which steps by one and goes from 9999 back to 0.
    const uint64_t saved = KfRandomSeed(uint64_t(uint32_t(seed)));
    float r = KfRandom(1.0f);
    KfRandomSeed(saved);
    // The generator's top value maps to 1.0 in float: keep the draw below 1.
    if (!(r < 1.0f))
        r = std::nextafter(1.0f, 0.0f);
    if (!(r >= 0.0f))
        r = 0.0f;
    seed = (seed + 1) % 10000;
    return r;
}

void _acmScratch::_point(SpVector* out, const SpMatrix* base, const float offset[3]) const
{
    SpMatrix n, m;
    SpkMatrixUnit(&n);
    branchStatus->coordinateObject->GetNodeMatrix(&n, 0u);
    SpkMatrixUnit(&m);
    SpkMatrixMul(&m, base, &n);
    SpkMatrixTranslateXYZ(&m, offset[0], offset[1], offset[2], nullptr);
    SpkMatrixGetTranslate(out, &m);
    out->w = 0.0f;
}

void _acmScratch::ExecCallingNow(SpMatrix* m, float)
{
    // The coordinate object is tested here because _point uses it unchecked.
    if (IsOff() || !block_ || !vertices || !branchStatus || !branchStatus->coordinateObject)
        return;
    const float t = GetMyCounter();
    if (t < block_->startTime || t > block_->endTime)
        return;
    SpMatrix base;
    AcmRibbonCoordinateBase(this, m, &base);
    SpVector p1, p2;
    _point(&p1, &base, block_->offset1);
    _point(&p2, &base, block_->offset2);
    // One draw serves both length and width, and the seed advances only when a pair is written.
    const float r = _draw();
    const int32_t w = writeIndex;
    if (w > 0) {
        const _spkPrimitivePolygon& prev = vertices[w - 2];
        const float dx = p1.x - prev.x, dy = p1.y - prev.y, dz = p1.z - prev.z;
        // Measured from the previous pair's first edge, which already holds its width jitter. A
        // step of 10 with jitter 0.5 and a draw of 0.4 adds 10 * 1.2 = 12, so the texture advances
        // unevenly.
        length += std::sqrt(dx * dx + dy * dy + dz * dz) * (block_->lengthJitter * r + 1.0f);
    } else {
        length = 0.0f;
    }
    // Both edges move outward by k times the width, so the width grows by 1 + 2k: a draw of 0.5
    // and a jitter of 0.2 give k = 0.1 and 1.2 times the width.
    const float k = r * block_->widthJitter;
    const SpVector d(p1.x - p2.x, p1.y - p2.y, p1.z - p2.z, 0.0f);
    const uint32_t color = _materialColor(this);
    const float u = length * block_->textureScale;
    _spkPrimitivePolygon& a = vertices[w];
    _spkPrimitivePolygon& b = vertices[w + 1];
    a.x = p1.x + d.x * k, a.y = p1.y + d.y * k, a.z = p1.z + d.z * k;
    b.x = p2.x - d.x * k, b.y = p2.y - d.y * k, b.z = p2.z - d.z * k;
    a.u = b.u = u;
    a.v = 0.0f;
    b.v = 1.0f;
    a.color = b.color = color;
    // With 8 vertices the index runs 0, 2, 4, 6, 0; the even count keeps w + 1 inside the buffer.
    writeIndex = (w + 2) % vertexCount;
}

void _acmScratch::ExecCallingFinished(SpMatrix*, float) { _release(); }

void _acmScratch::DrawCallingNow(SpMatrix*, float)
{
    if (IsOff() || !vertices || !leafStatus)
        return;
    auto* prim = dynamic_cast<SpkSpanglePrimitive*>(leafStatus->spangle);
    if (!prim)
        return;
    drawEntry.entry.vertices = vertices;
    // Vertices from the write index on are left out, so pairs of an earlier lap are not joined to
    // the newest one.
    drawEntry.entry.count = unsigned(writeIndex < vertexCount ? writeIndex : vertexCount);
    drawEntry.entry.stripLength = 0;
    drawEntry.word = -1;
    // The points already include the node and base matrices, so the leaf's world matrix is not to
    // be applied on top.
    leafStatus->spangle->primitiveFlags |= SPK_PRIM_NO_WORLD_MATRIX;
    prim->DrawPrimitiveEntry(SPK_PRIM_ENTRY_TEX_3D, &drawEntry.entry);
}
