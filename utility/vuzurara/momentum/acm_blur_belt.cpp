/*
 * Draws a belt between two edges that follow nodes of the coordinate object. ExecCalling1st checks
 * the record, allocates through _Allocate and fills the starting colours in _SetInit. On each
 * frame ExecCallingNow advances the clock, then _UpdateVertex stores where both edges are and
 * samples two splines back through time, one vertex pair per moment. _FadeOut lowers the alpha
 * after the fade start, and DrawCallingNow submits the vertices. Samples, keys and times share one
 * slot index, and sampleFlags tells which slots are taken.
 */
#include "utility/vuzurara/momentum/acm_blur_belt.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "spangle/nn/hy_spk_util.h"
#include "utility/vuzurara/momentum/acm_billboard_tail.h"
#include "utility/vuzurara/momentum/acm_motion_law.h"
#include "utility/vuzurara/momentum/acm_particle.h"

namespace {

constexpr float kEpsilon = 0.0001f;
// Belts longer than this are refused as bad data rather than sized.
constexpr uint32_t kMaxPoints = 1u << 20;

float _clamp01(float c) { return c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c); }

}  // namespace

// The smallest whole c from trunc(alpha x 255 / fadeTime) up with
// c x fadeTime >= 255, kept within int.
int32_t AcmBlurBeltAlphaStep(float alpha, float fadeTime)
{
    const float first = alpha * 255.0f / fadeTime;
    double c = first >= float(INT_MAX) ? double(INT_MAX) : (first <= float(INT_MIN) ? double(INT_MIN) : std::trunc(first));
    const double need = std::ceil(255.0 / double(fadeTime));
    // Jumps close to the answer so that the loop below stays short, but stops 2 early because the
    // float product in the loop has the last word. With alpha 0.5 and fadeTime 10, c starts at 12,
    // jumps to 24 and ends at 26, as 25 x 10 is still below 255.
    if (c < need - 2.0)
        c = need - 2.0 < double(INT_MAX) ? need - 2.0 : double(INT_MAX);
    while (float(c) * fadeTime < 255.0f && c < double(INT_MAX))
        c += 1.0;
    return int32_t(c);
}

_acmBlurBelt::_acmBlurBelt(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
    : _ackMomBase(trunk, branch, leaf),
      vertices(nullptr),
      texture(nullptr),
      baseAlphas(nullptr),
      splines{nullptr, nullptr},
      keys{nullptr, nullptr},
      samples{nullptr, nullptr},
      sampleTimes(nullptr),
      sampleFlags(nullptr),
      drawEntry{{nullptr, 0, 0}, -1},
      vertexCount(0),
      pointCount(0),
      newestSample(0),
      sampleCount(0),
      alphaStep(0),
      clock(0.0f),
      previousWhole(0.0f),
      p_(nullptr)
{
    SetTag("MBBT");
    state |= ACK_MOM_DRAWS;
    p_ = static_cast<const _acmBlurBeltParam*>(AcmParamRecord(this, sizeof(_acmBlurBeltParam)));
}

_acmBlurBelt::~_acmBlurBelt() { _Release(); }

_ackMomBase* _acmBlurBelt::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmBlurBelt(trunk, branch, leaf);
}

unsigned _acmBlurBelt::GetId() { return 120; }

void _acmBlurBelt::ExecCalling1st(SpMatrix*, float)
{
    if (IsOff())
        return;
    const _acmBlurBeltParam& r = *p_;
    // The alpha step divides by the fade time, texture mode 0 by the
    // segments, and a belt needs two sample slots: such data is refused.
    if (!(r.fadeTime > 0.0f) || r.history < 1 || r.segments < 1 || r.history >= kMaxPoints ||
        r.segments >= kMaxPoints) {
        _off();
        return;
    }
    // Both edges fade by one common step, so it is taken from the larger of their alphas.
    const float alpha = r.edge[0].color[3] > r.edge[1].color[3] ? r.edge[0].color[3] : r.edge[1].color[3];
    alphaStep = AcmBlurBeltAlphaStep(alpha, r.fadeTime);
    SpkSpangleBase* sp = leafStatus ? leafStatus->spangle : nullptr;
    // The blend mode is set once here; DrawCallingNow does not set it again.
    if (sp)
        sp->blendMode = r.blendMode;
    texture = AcmRibbonLeafTexture(this);
    // The record's counts are intervals, so one more point and one more slot are needed to close
    // them. If anything is missing, _Release frees what _Allocate did make.
    if (!_Allocate(r.segments + 1, r.history + 1) || !texture || !sp) {
        _Release();
        _off();
        return;
    }
    _SetInit();
}

// Goes on after a failed allocation and reports it at the end; the caller must then call _Release.
// The counts fit in int32_t because ExecCalling1st has limited them.
bool _acmBlurBelt::_Allocate(uint32_t points, uint32_t history)
{
    pointCount = int32_t(points);
    vertexCount = 2 * pointCount;
    sampleCount = int32_t(history);
    vertices = AcmKitArray<_spkPrimitivePolygon>(vertexCount);
    baseAlphas = AcmKitArray<int32_t>(vertexCount);
    sampleTimes = AcmKitArray<float>(sampleCount);
    sampleFlags = AcmKitArray<int32_t>(sampleCount);
    bool made = vertices && baseAlphas && sampleTimes && sampleFlags;
    for (int e = 0; e < 2; e++) {
        keys[e] = AcmKitArray<SpkInterpolationKBSpline::Key>(sampleCount);
        samples[e] = AcmKitArray<SpVector>(sampleCount);
        splines[e] = new SpkInterpolationKBSpline;
        made = made && keys[e] && samples[e] && splines[e];
    }
    return made;
}

// Mode 1 takes the alpha from the material too and ignores baseAlpha; modes 2 and 3 combine both.
// Unlisted modes act like mode 0.
uint32_t _acmBlurBelt::_GetUseColor(int edge, int32_t baseAlpha) const
{
    const float* c = p_->edge[edge].color;
    const float a = float(baseAlpha) / 255.0f;
    const SpkSpangleBase* sp = leafStatus ? leafStatus->spangle : nullptr;
    if (p_->colorMode == 0 || !sp)
        return AcmPackColor(c[0], c[1], c[2], a);
    const SpColorReal& m = sp->materialColor;
    switch (p_->colorMode) {
    case 1:
        return AcmPackColor(m.r, m.g, m.b, m.a);
    case 2:
        // Sums and products are kept to 0..1 so that they never wrap to dark.
        return AcmPackColor(_clamp01(c[0] + m.r), _clamp01(c[1] + m.g), _clamp01(c[2] + m.b), _clamp01(a + m.a));
    case 3:
        return AcmPackColor(_clamp01(c[0] * m.r), _clamp01(c[1] * m.g), _clamp01(c[2] * m.b), _clamp01(a * m.a));
    default:
        return AcmPackColor(c[0], c[1], c[2], a);
    }
}

// Called at setup and whenever the time source is at the start, so a repeated motion begins a new
// belt. Clearing sampleFlags makes the next _UpdateVertex record slot 0 afresh.
void _acmBlurBelt::_SetInit()
{
    const _acmBlurBeltParam& r = *p_;
    newestSample = 0;
    clock = r.start;
    for (int32_t j = 0; j < pointCount; j++) {
        for (int e = 0; e < 2; e++) {
            // Alpha falls by alphaFall per pair and stops at 0. From an edge alpha of 1 with a
            // fall of 0.25, pair 2 has 0.5, about 127 of 255. These whole numbers stay unfaded as
            // the base for _FadeOut.
            const int32_t a = AcmTruncate((r.edge[e].color[3] - r.alphaFall * float(j)) * 255.0f);
            _spkPrimitivePolygon& v = vertices[2 * j + e];
            baseAlphas[2 * j + e] = a > 0 ? a : 0;
            v.x = v.y = v.z = 0.0f;
            v.color = _GetUseColor(e, baseAlphas[2 * j + e]);
            v.u = r.uvMode == 0 ? (j == pointCount - 1 ? 1.0f : float(j) / float(r.segments)) : 0.0f;
            v.v = float(e);
        }
    }
    std::memset(sampleFlags, 0, sizeof(int32_t) * size_t(sampleCount));
}

void _acmBlurBelt::_GetUseMatrix(SpMatrix* out, const SpMatrix* leafMatrix) const
{
    AcmRibbonCoordinateBase(this, leafMatrix, out);
}

// Needs branchStatus and its coordinate object, which ExecCallingNow has checked before any
// update.
void _acmBlurBelt::_GetNodeWorldPos2(SpVector* a, SpVector* b, const SpMatrix* leafMatrix) const
{
    SpkSpangleBase* object = branchStatus->coordinateObject;
    SpMatrix base;
    _GetUseMatrix(&base, leafMatrix);
    SpVector* out[2] = {a, b};
    for (int e = 0; e < 2; e++) {
        const _acmBlurBeltEdge& edge = p_->edge[e];
        // A second edge without a node of its own shares the first edge's node, so the two offsets
        // alone set the belt's width.
        const int32_t node = e == 1 && edge.node < 0 ? p_->edge[0].node : edge.node;
        SpMatrix n, m;
        SpkMatrixUnit(&n);
        object->GetNodeMatrix(&n, static_cast<unsigned>(node));
        SpkMatrixUnit(&m);
        SpkMatrixMul(&m, &base, &n);
        SpkMatrixTranslateXYZ(&m, edge.offset[0], edge.offset[1], edge.offset[2], nullptr);
        SpkMatrixGetTranslate(out[e], &m);
        out[e]->w = 0.0f;
    }
}

// Shifts both edges along d, the unit vector from edge 0 to edge 1, so a positive width moves edge
// 0 toward edge 1 and edge 1 outward. With width 5 and 10 points, pair 4 moves by 2 in mode 1,
// which grows toward the tail, and by 4 in mode 2, which peaks at pair 5 and returns to 0 at pair
// 9.
void _acmBlurBelt::_RevisionVertex(SpVector* a, SpVector* b, const SpVector& d, int32_t j) const
{
    const int32_t n = pointCount - 1;
    SpVector* p[2] = {a, b};
    for (int e = 0; e < 2; e++) {
        const _acmBlurBeltEdge& edge = p_->edge[e];
        float k = 0.0f;
        if (edge.widthMode == 1)
            k = edge.width * float(j) / float(n + 1);
        else if (edge.widthMode == 2)
            k = 2.0f * edge.width * float(j <= (n + 1) / 2 ? j : n - j) / float(n + 1);
        p[e]->x += d.x * k;
        p[e]->y += d.y * k;
        p[e]->z += d.z * k;
    }
}

void _acmBlurBelt::_ApproachToPoint(SpVector* p, const SpVector& camera) const
{
    AcmRibbonApproach(p, camera, p_->approach);
}

// Writes time, positions and keys together so that a slot never mixes two moments. It leaves
// sampleFlags to the caller.
void _acmBlurBelt::_storeSample(int32_t k, const SpVector* pos, float time)
{
    sampleTimes[k] = time;
    for (int e = 0; e < 2; e++) {
        samples[e][k] = pos[e];
        SpkInterpolationKBSpline::SetKey(keys[e][k], time, pos[e].x, pos[e].y, pos[e].z, 0.0f, 0.0f, 0.0f, 0.0f,
                                         0.0f);
    }
}

void _acmBlurBelt::_UpdateVertex(float step, SpMatrix* leafMatrix)
{
    const _acmBlurBeltParam& r = *p_;
    const int32_t h = sampleCount - 1;
    const int32_t n = pointCount - 1;
    SpVector pos[2];
    _GetNodeWorldPos2(&pos[0], &pos[1], leafMatrix);
    // The first update only records the starting position, at time 0; a belt needs a second sample
    // before it can be built.
    if (!sampleFlags[0]) {
        _storeSample(0, pos, 0.0f);
        sampleFlags[0] = 1;
        return;
    }
    float T = clock - r.start;
    // A frame that stands still stores its position one unit ahead, and its slot is not marked as
    // taken further down.
    if (step < kEpsilon)
        T += 1.0f;
    // T rounded up; the slot index stays within 1 .. h + 1 whatever T holds.
    int32_t k;
    if (!(T < float(h + 1)))
        k = h + 1;
    else if (!(T > 1.0f))
        k = 1;
    else
        k = int32_t(T) + (SpkFraction(T) != 0.0f ? 1 : 0);
    // Takes the first empty slot below k, so the history fills without gaps. With steps of 1 the
    // second update has T = 2, but slot 1 is still empty and is used. With steps of 0.5, T = 1.5
    // and T = 2 both land in slot 2, and the later one overwrites it.
    if (k > 1) {
        const int32_t last = k - 1 < h ? k - 1 : h;
        for (int32_t i = 1; i <= last; i++) {
            if (!sampleFlags[i]) {
                k = i;
                break;
            }
        }
    }
    float delta;
    if (k < h + 1) {
        // While the history fills, the belt spans all the time since the start: T = 4 with 7
        // segments puts the pairs 0.5 apart. Once it is full, the span stays at h units.
        delta = T / float(n + 1);
    } else {
        // The samples move down when the clock enters a new whole unit, not on each frame. Going
        // from 7.5 to 8.0 gives 8.0 - 7 = 1 and shifts; going on to 8.5 gives 0.5 and just
        // overwrites the newest slot.
        if (clock - previousWhole >= 1.0f && h >= 1) {
            for (int32_t i = 0; i < h; i++) {
                const SpVector next[2] = {samples[0][i + 1], samples[1][i + 1]};
                _storeSample(i, next, sampleTimes[i + 1]);
            }
        }
        k = h;
        delta = float(h) / float(n + 1);
    }
    newestSample = k;
    _storeSample(k, pos, T);
    if (step > kEpsilon)
        sampleFlags[k] = 1;
    if (!sampleFlags[1])
        return;
    const bool splined = splines[0]->Create(keys[0], unsigned(k + 1)) && splines[1]->Create(keys[1], unsigned(k + 1));

    SpVector cp;
    const bool camera = AcmRibbonCameraPosition(&cp) != 0;
    float s = T;
    for (int32_t j = 0; j <= n; j++) {
        // If either spline could not be built, both edges stay at the newest sample. Otherwise
        // both are read at the same time s, so a pair shows the two edges at one moment.
        SpVector a = samples[0][k], b = samples[1][k];
        if (splined) {
            splines[0]->GetPosition(a, s);
            splines[1]->GetPosition(b, s);
        }
        s = s - delta > 0.0f ? s - delta : 0.0f;
        SpVector d(b.x - a.x, b.y - a.y, b.z - a.z);
        SpkVectorNormalize(&d, &d);
        _RevisionVertex(&a, &b, d, j);
        _spkPrimitivePolygon* pair = &vertices[2 * j];
        // Mode 0 does not depend on the material, so its colours from _SetInit stay valid.
        if (r.colorMode != 0) {
            pair[0].color = _GetUseColor(0, baseAlphas[2 * j]);
            pair[1].color = _GetUseColor(1, baseAlphas[2 * j + 1]);
        }
        if (r.uvMode == 1)
            continue;
        if (camera) {
            _ApproachToPoint(&a, cp);
            _ApproachToPoint(&b, cp);
        }
        pair[0].x = a.x, pair[0].y = a.y, pair[0].z = a.z;
        pair[1].x = b.x, pair[1].y = b.y, pair[1].z = b.z;
    }
    if (r.uvMode == 2) {
        // Both edges walk from (0, 0) along the direction between them, so
        // every coordinate of this mode stays 0.
        float ua = 0.0f, va = 0.0f, ub = 0.0f, vb = 0.0f;
        for (int32_t j = 0; j <= n; j++) {
            float eu = ub - ua, ev = vb - va;
            const float l = std::sqrt(eu * eu + ev * ev);
            if (l > 0.0f)
                eu /= l, ev /= l;
            else
                eu = ev = 0.0f;
            ua += eu * r.edge[0].uvStep, va += ev * r.edge[0].uvStep;
            ub += eu * r.edge[1].uvStep, vb += ev * r.edge[1].uvStep;
            vertices[2 * j].u = ua, vertices[2 * j].v = va;
            vertices[2 * j + 1].u = ub, vertices[2 * j + 1].v = vb;
        }
    }
}

// Runs after _UpdateVertex, which may have rewritten the colours. Subtracting from baseAlphas
// rather than from the current alpha keeps repeated calls from adding up.
void _acmBlurBelt::_FadeOut()
{
    // The alpha falls once per whole unit of time. With alphaStep 26 and the clock 3.4 past the
    // fade start, the fall is 78, so a base of 200 becomes 122. The 64-bit product cannot overflow
    // even with a very large step.
    const int64_t units = int64_t(SpkFloor(clock - p_->fadeStart));
    const int64_t fall = units * int64_t(alphaStep);
    for (int32_t i = 0; i < vertexCount; i++) {
        const int64_t a = int64_t(baseAlphas[i]) - fall;
        vertices[i].color = (vertices[i].color & 0xffffff00u) | (uint32_t(a > 0 ? a : 0) & 0xffu);
    }
}

void _acmBlurBelt::ExecCallingNow(SpMatrix* m, float step)
{
    if (IsOff() || !vertices || !branchStatus || !branchStatus->coordinateObject)
        return;
    const _acmBlurBeltParam& r = *p_;
    // The start can follow the module's own counter or the motion frame of the object. This value
    // decides when the belt starts or restarts; the sampling and the fade run on clock.
    const float t = r.timeSource == 0 ? GetMyCounter() : branchStatus->coordinateObject->GetMotionFrame(0);
    if (t < r.start)
        return;
    if (t <= r.start + kEpsilon)
        _SetInit();
    // Must be taken before the step is added, because _UpdateVertex compares the two to see
    // whether a whole unit has been passed.
    previousWhole = SpkFloor(clock);
    clock += step;
    // A negative fadeStart means no fade. After the fade time the vertices are no longer updated.
    if (clock <= r.fadeStart || r.fadeStart < 0.0f) {
        _UpdateVertex(step, m);
    } else if (clock <= r.fadeStart + r.fadeTime) {
        _UpdateVertex(step, m);
        _FadeOut();
    }
}

void _acmBlurBelt::ExecCallingFinished(SpMatrix*, float) { _Release(); }

void _acmBlurBelt::ExecCallingAfter(SpMatrix*, float) {}

void _acmBlurBelt::DrawCallingNow(SpMatrix*, float)
{
    // Slot 1 is first marked in an update that goes on to build the belt, so nothing is drawn from
    // the starting vertices. Passing the vertices test also means setup found a leaf status, which
    // the next line uses.
    if (IsOff() || !vertices || !sampleFlags[1])
        return;
    SpkSpangleBase* sp = leafStatus->spangle;
    auto* prim = dynamic_cast<SpkSpanglePrimitive*>(sp);
    if (!prim)
        return;
    drawEntry.entry.vertices = vertices;
    drawEntry.entry.count = unsigned(vertexCount);
    drawEntry.entry.stripLength = 0;
    drawEntry.word = -1;
    // The positions come from the node matrices already joined with the base matrix, so drawing
    // must not apply a world matrix again.
    sp->primitiveFlags |= SPK_PRIM_NO_WORLD_MATRIX;
    prim->DrawPrimitiveEntry(SPK_PRIM_ENTRY_TEX_3D, &drawEntry.entry);
}

void _acmBlurBelt::_CalculateFBUV(SpVector*, float*, float*) {}

// Serves a failed setup, the finish and the destructor. The splines are set to null so that a
// repeated call does not delete them twice.
void _acmBlurBelt::_Release()
{
    for (int e = 0; e < 2; e++) {
        delete splines[e];
        splines[e] = nullptr;
        AcmKitFree(keys[e]);
        AcmKitFree(samples[e]);
    }
    AcmKitFree(vertices);
    AcmKitFree(baseAlphas);
    AcmKitFree(sampleTimes);
    AcmKitFree(sampleFlags);
}
