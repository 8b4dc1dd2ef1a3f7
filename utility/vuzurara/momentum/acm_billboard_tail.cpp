/*
 * Builds a ribbon that trails a moving point. Positions go into a history, strip points are
 * sampled back through it by spline or straight interpolation, and those points are widened
 * sideways into vertex pairs turned toward the camera. ExecCalling1st checks the record, allocates
 * the arrays and calls _SetInit; until it has succeeded, updating and drawing do nothing.
 * ExecCallingNow then runs _UpdateVertex and, past the end time, _FadeOut, and DrawCallingNow
 * hands over the finished vertices. The AcmRibbon functions at the top are shared with the blur
 * belt.
 */
#include "utility/vuzurara/momentum/acm_billboard_tail.h"

#include <cmath>
#include <cstring>

#include "spangle/kernel/hy_spk_camera.h"
#include "spangle/kernel/hy_spk_env.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "utility/vuzurara/ack_data_inst.h"
#include "utility/vuzurara/momentum/acm_motion_law.h"
#include "utility/vuzurara/momentum/acm_particle.h"

namespace {

// Steps up to this size count as standing still, and the counter counts as being at the start time
// within this margin.
constexpr float kEpsilon = 0.0001f;
// Larger tails than this are refused as bad data rather than sized.
constexpr int64_t kMaxPoints = 1 << 20;

float _length(const SpVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

SpVector _sub(const SpVector& a, const SpVector& b) { return SpVector(a.x - b.x, a.y - b.y, a.z - b.z); }

SpVector _cross(const SpVector& a, const SpVector& b)
{
    return SpVector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

float _distance2(const SpVector& a, float x, float y, float z)
{
    const float dx = a.x - x, dy = a.y - y, dz = a.z - z;
    return dx * dx + dy * dy + dz * dz;
}

float _clamp01(float c) { return c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c); }

void _setPosition(_spkPrimitivePolygon& v, const SpVector& p)
{
    v.x = p.x;
    v.y = p.y;
    v.z = p.z;
}

}  // namespace

int AcmRibbonCameraPosition(SpVector* out)
{
    out->Set(0.0f, 0.0f, 0.0f, 0.0f);
    if (!_gpCurrentEnv || !_gpCurrentEnv->camera)
        return 0;
    _gpCurrentEnv->camera->GetPosition(out);
    return 1;
}

// The distance is not limited by the gap: a point 2 units away moved by 3 ends 1 unit beyond the
// target. A negative distance moves it away.
void AcmRibbonApproach(SpVector* p, const SpVector& target, float distance)
{
    const SpVector d = _sub(target, *p);
    const float l = _length(d);
    // The negated test also returns on a NaN length, besides the zero that the divisions below
    // cannot take.
    if (!(l > 0.0f))
        return;
    p->x += d.x / l * distance;
    p->y += d.y / l * distance;
    p->z += d.z / l * distance;
}

// A missing leaf status gives null too, and both ribbon modules switch off on null, so they may
// use leafStatus once this has succeeded.
SpkEssenceBase* AcmRibbonLeafTexture(const _ackMomBase* m)
{
    if (!m->leafStatus || (m->leafStatus->resourceKind != 0 && m->leafStatus->resourceKind != 8))
        return nullptr;
    return m->GetLeafTexture(0);
}

// Mode 1 without a trunk status and mode 2 without a leaf matrix fall back to the unit matrix, so
// out is written on each path.
void AcmRibbonCoordinateBase(const _ackMomBase* m, const SpMatrix* leafMatrix, SpMatrix* out)
{
    const _acdBranchControl* branch = m->dataInst ? m->dataInst->curBranch : nullptr;
    const uint16_t mode = branch ? static_cast<uint16_t>(branch->coordMode) : 0;
    if (mode == 1 && m->trunkStatus)
        SpkMatrixCopy(out, &m->trunkStatus->matrix);
    else if (mode == 2 && leafMatrix)
        SpkMatrixCopy(out, leafMatrix);
    else
        SpkMatrixUnit(out);
}

// The pointers start null because the destructor runs _Release even when ExecCalling1st never
// allocated anything.
_acmBillboardTail::_acmBillboardTail(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
    : _ackMomBase(trunk, branch, leaf),
      blendMode(3),
      vertexCount(0),
      stripPoints(0),
      newestSlot(0),
      historyCount(0),
      sectionPoints(0),
      time(0.0f),
      alphaDecay(0.0f),
      headHalfWidth(0.0f),
      halfWidthStep(0.0f),
      useSpline(0),
      drawEntry{{nullptr, 0, 0}, -1},
      spangle(nullptr),
      texture(nullptr),
      vertices(nullptr),
      alphaTable(nullptr),
      keys(nullptr),
      filled(nullptr),
      history(nullptr),
      points(nullptr),
      keyTimes(nullptr),
      spline(nullptr),
      p_(nullptr)
{
    SetTag("MBBT");
    state |= ACK_MOM_DRAWS;
    p_ = static_cast<const _acmBillboardTailParam*>(AcmParamRecord(this, sizeof(_acmBillboardTailParam)));
}

_acmBillboardTail::~_acmBillboardTail() { _Release(); }

_ackMomBase* _acmBillboardTail::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmBillboardTail(trunk, branch, leaf);
}

unsigned _acmBillboardTail::GetId() { return 122; }

// The record is checked once here and the later methods rely on it: sections and segments of at
// least 1 keep sectionPoints at 1 or more, which _UpdateVertex uses as a divisor.
void _acmBillboardTail::ExecCalling1st(SpMatrix*, float)
{
    if (IsOff())
        return;
    const _acmBillboardTailParam& r = *p_;
    // A fade time of 0 or less would never let the decay reach a full fade,
    // and a tail without sections or segments has no strip.
    if (r.sections <= 0 || r.segments <= 0 || !(r.fadeTime > 0.0f) || r.historyPoints < 0) {
        _off();
        return;
    }
    // The decay is raised in steps of 1/255 until a whole fade time removes at least 1.0 of alpha.
    // With headAlpha 0.5 and fadeTime 10 it starts at 0.05 and takes 13 steps to about 0.101. The
    // step limit keeps a tiny fade time from looping for very long.
    alphaDecay = r.headAlpha / r.fadeTime;
    for (int i = 0; r.fadeTime * alphaDecay < 1.0f && i < 0x10000; i++)
        alphaDecay += 1.0f / 255.0f;
    if (r.fadeTime * alphaDecay < 1.0f) {
        // A fade far shorter than a frame: take the decay that reaches 0 at once.
        alphaDecay = 1.0f / r.fadeTime;
        // The division can round so that the product falls just short of 1; moving to the next
        // larger float closes that gap.
        while (r.fadeTime * alphaDecay < 1.0f)
            alphaDecay = std::nextafter(alphaDecay, INFINITY);
    }
    // The sizes are worked out in 64 bits, since adding 1 or rounding up could overflow 32 bits
    // before the limit test below sees the result.
    const int64_t sections = r.sections;
    const int64_t slots = int64_t(r.historyPoints) + 1;
    // The segments are rounded up to a multiple of the sections, plus one closing point. With 10
    // segments and 4 sections the strip has 13 points and sectionPoints is 3.
    const int64_t strip = (int64_t(r.segments) + sections - 1) / sections * sections + 1;
    if (slots > kMaxPoints || strip > kMaxPoints || sections > kMaxPoints) {
        _off();
        return;
    }
    historyCount = int32_t(slots);
    stripPoints = int32_t(strip);
    sectionPoints = int32_t((strip - 1) / sections);
    // Neighbouring sections each need their own pair at the shared point. In the example of 13
    // points and 4 sections that makes 12 + 4 = 16 pairs, so 32 vertices. _UpdateVertex must write
    // exactly this many.
    vertexCount = int32_t(2 * (strip - 1 + sections));
    blendMode = r.blendMode;
    useSpline = r.linear == 0 ? 1 : 0;
    vertices = AcmKitArray<_spkPrimitivePolygon>(vertexCount);
    alphaTable = AcmKitArray<float>(vertexCount / 2);
    history = AcmKitArray<SpVector>(historyCount);
    filled = AcmKitArray<int32_t>(historyCount);
    points = AcmKitArray<SpVector>(stripPoints);
    bool made = vertices && alphaTable && history && filled && points;
    if (made && useSpline) {
        keys = AcmKitArray<SpkInterpolationKBSpline::Key>(historyCount);
        keyTimes = AcmKitArray<float>(historyCount);
        spline = new SpkInterpolationKBSpline;
        made = keys && keyTimes && spline;
    }
    texture = AcmRibbonLeafTexture(this);
    // Some arrays may exist when another failed, so _Release frees the part that was made before
    // the tail is switched off.
    if (!made || !texture) {
        _Release();
        _off();
        return;
    }
    // Half widths are kept because points are moved to both sides of the centre line. A head of 4
    // and a tail of 2 over 10 segments give 2 and a step of 0.1.
    headHalfWidth = r.headWidth / 2.0f;
    halfWidthStep = (r.headWidth - r.tailWidth) / (2.0f * float(r.segments));
    spangle = leafStatus->spangle;
    _SetInit();
}

// The argument a is a pair's entry in alphaTable. Mode 0, or a missing spangle, uses the record's
// colour alone, mode 1 the material colour, mode 2 the sum of both and the remaining modes the
// product. Material changes show because _UpdateVertex asks again on each update in modes 1 to 3.
uint32_t _acmBillboardTail::_GetUseColor(float a) const
{
    const float* c = p_->color;
    if (p_->colorMode == 0 || !spangle)
        return AcmPackColor(c[0], c[1], c[2], a);
    const SpColorReal& m = spangle->materialColor;
    switch (p_->colorMode) {
    case 1:
        return AcmPackColor(m.r, m.g, m.b, m.a * a);
    case 2:
        // Sums and products are kept to 0..1 so that they never wrap to dark.
        return AcmPackColor(_clamp01(c[0] + m.r), _clamp01(c[1] + m.g), _clamp01(c[2] + m.b), _clamp01(a + m.a));
    default:
        return AcmPackColor(_clamp01(c[0] * m.r), _clamp01(c[1] * m.g), _clamp01(c[2] * m.b), _clamp01(m.a * a));
    }
}

// Runs at setup and again when the counter reaches the start time, so a restarted tail does not
// connect to its old path. Clearing filled is enough to drop that path, as a slot is written
// before it is read again.
void _acmBillboardTail::_SetInit()
{
    const _acmBillboardTailParam& r = *p_;
    newestSlot = 0;
    time = r.startTime;
    std::memset(filled, 0, sizeof(int32_t) * size_t(historyCount));
    const int32_t pairs = vertexCount / 2;
    int32_t k = 0;
    int32_t i = 0;
    for (int32_t j = 0; j < pairs; j++) {
        // k counts strip points, not pairs, so the two pairs at a section seam share one alpha.
        // With sectionPoints 3, pairs 3 and 4 both have k = 3.
        if (j > 0 && j % (sectionPoints + 1) != 0)
            k++;
        const float a = r.headAlpha - float(k) * r.alphaStep;
        alphaTable[j] = a > 0.0f ? a : 0.0f;
        // A colour mode outside 0 to 3 copies the colour of the pair before, starting from 0.
        uint32_t color = j > 0 ? vertices[2 * j - 2].color : 0;
        if (r.colorMode >= 0 && r.colorMode <= 3)
            color = _GetUseColor(alphaTable[j]);
        float u = 0.0f;
        if (r.uvMode == 0) {
            if (i == sectionPoints) {
                u = 1.0f;
                i = 0;
            } else {
                // This equals i / sectionPoints, so u runs from 0 to 1 within a section; the last
                // pair takes exactly 1 in the branch above and restarts the count.
                u = float(i) * float(r.sections) / float(stripPoints - 1);
                i++;
            }
        }
        _spkPrimitivePolygon* v = &vertices[2 * j];
        for (int e = 0; e < 2; e++) {
            v[e].x = v[e].y = v[e].z = 0.0f;
            v[e].color = color;
            v[e].u = u;
            v[e].v = float(e);
        }
    }
}

// The node is used when there is a coordinate object and its index is not negative. Otherwise the
// leaf matrix gives the position, or the origin stands in when there is no matrix.
void _acmBillboardTail::_GetNodeWorldPos(SpVector* out, const SpMatrix* leafMatrix) const
{
    SpkSpangleBase* object = branchStatus ? branchStatus->coordinateObject : nullptr;
    if (object && p_->node >= 0) {
        SpMatrix base, m;
        AcmRibbonCoordinateBase(this, leafMatrix, &base);
        SpkMatrixUnit(&m);
        object->GetNodeConverted(&m, &base, p_->node);
        const SpVector offset(p_->nodeOffset[0], p_->nodeOffset[1], p_->nodeOffset[2], 1.0f);
        SpkMatrixCalcPoint(out, &m, &offset);
        out->w = 0.0f;
        return;
    }
    if (leafMatrix)
        SpkMatrixGetTranslate(out, leafMatrix);
    else
        out->Set(0.0f, 0.0f, 0.0f, 0.0f);
    out->w = 0.0f;
}

// Maps a strip point to a fractional slot, counting back from the newest, and blends the two slots
// around it. With newestSlot 6 and 13 strip points, point 3 gives 6 - 18/13 = 4.62, so slots 4 and
// 5 are mixed with a weight of 0.62 on slot 5.
void _acmBillboardTail::_GetLinearPosition(SpVector* out, int point) const
{
    if (point == 0) {
        *out = history[newestSlot];
        return;
    }
    const float n = float(newestSlot);
    const float c = n - float(point) * n / float(stripPoints);
    if (c < 0.0f) {
        *out = history[0];
        return;
    }
    const float f = std::floor(c);
    int a = int(f);
    if (a > newestSlot)
        a = newestSlot;
    const int b = a + 1 > newestSlot ? newestSlot : a + 1;
    const float t = c - f;
    const SpVector& p = history[a];
    const SpVector& q = history[b];
    out->Set(p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.z + (q.z - p.z) * t, 0.0f);
}

void _acmBillboardTail::_ApproachToPoint(SpVector* p, const SpVector& camera) const
{
    AcmRibbonApproach(p, camera, p_->approach);
}

// history and keyTimes must already hold the slot's final values, because the key is built from
// both.
void _acmBillboardTail::_setKey(int slot)
{
    const SpVector& h = history[slot];
    SpkInterpolationKBSpline::SetKey(keys[slot], keyTimes[slot], h.x, h.y, h.z, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
}

// Records the current position first, then rebuilds the whole strip from the history. It returns
// before the rebuild while fewer than two slots are in use, because one position gives no
// direction.
void _acmBillboardTail::_UpdateVertex(float step, SpMatrix* leafMatrix)
{
    const _acmBillboardTailParam& r = *p_;
    SpVector head;
    _GetNodeWorldPos(&head, leafMatrix);
    if (!filled[0]) {
        history[0] = head;
        filled[0] = 1;
        if (useSpline) {
            keyTimes[0] = 0.0f;
            _setKey(0);
        }
        return;
    }
    const float tt = time - r.startTime;
    // A frame that stands still keeps the slot and overwrites its position, so a pause does not
    // fill the history with copies of one place.
    if (step > kEpsilon && filled[newestSlot])
        newestSlot++;
    if (newestSlot > 0 && !filled[newestSlot - 1])
        newestSlot--;
    if (newestSlot >= historyCount) {
        // The history is full, so the oldest position drops out and the rest move down one slot.
        // Times and keys move along with them, or the spline would pair positions with the wrong
        // moments.
        if (std::fabs(step) > kEpsilon && historyCount > 1) {
            for (int32_t i = 0; i + 1 < historyCount; i++) {
                history[i] = history[i + 1];
                if (useSpline) {
                    keyTimes[i] = keyTimes[i + 1];
                    keys[i] = keys[i + 1];
                }
            }
        }
        newestSlot = historyCount - 1;
    }
    // The time between strip points, taking one unit of time per slot. With newestSlot 6 and 13
    // points it is 0.46, so the spline is read from now back to about 5.5 units ago, stopping at
    // time 0.
    const float rate = float(newestSlot) / float(stripPoints);
    history[newestSlot] = head;
    filled[newestSlot] = 1;
    if (useSpline) {
        keyTimes[newestSlot] = tt;
        _setKey(newestSlot);
    }
    if (newestSlot < 1)
        return;
    const bool splined = useSpline && spline->Create(keys, unsigned(newestSlot + 1));
    // Without a camera the strip faces the origin and is pulled nowhere.
    SpVector cp;
    const bool camera = AcmRibbonCameraPosition(&cp) != 0;
    float t = tt;
    for (int32_t i = 0; i < stripPoints; i++) {
        if (splined) {
            spline->GetPosition(points[i], t);
            t = t - rate > 0.0f ? t - rate : 0.0f;
        } else {
            _GetLinearPosition(&points[i], i);
        }
        if (camera)
            _ApproachToPoint(&points[i], cp);
    }

    float ul = 0.0f, vt = 0.0f, ur = 1.0f, vb = 1.0f;
    if (auto* prim = dynamic_cast<SpkSpanglePrimitive*>(spangle)) {
        ul = prim->leafU0, vt = prim->leafV0, ur = prim->leafU1, vb = prim->leafV1;
    }
    const float span = (ur - ul) / float(r.sections > 1 ? sectionPoints : stripPoints);

    float hw = headHalfWidth;
    int32_t j = 0, w = 0;
    SpVector side(0.0f, 0.0f, 0.0f);
    for (int32_t v = 0; v < stripPoints; v++) {
        const SpVector& p = points[v];
        // The cross product of the strip's direction and the direction from the camera is the
        // sideways axis. Without faceEachPoint, the axis found at the head serves the whole strip.
        // The last point has no successor and takes its direction from the point before it.
        if (v == 0 || r.faceEachPoint == 1) {
            const SpVector d = v + 1 < stripPoints ? _sub(p, points[v + 1]) : _sub(points[v - 1], p);
            side = _cross(d, _sub(p, cp));
        }
        // The step is taken before use, so the head point is already one step narrower than
        // headHalfWidth.
        hw -= halfWidthStep;
        const float l = _length(side);
        // A zero axis, as when the strip points straight at the camera, collapses the pair onto
        // its centre point instead of dividing by zero.
        const float k = l > 0.0f ? hw / l : 0.0f;
        const SpVector s(side.x * k, side.y * k, side.z * k);
        SpVector a(p.x - s.x, p.y - s.y, p.z - s.z);
        SpVector b(p.x + s.x, p.y + s.y, p.z + s.z);
        // An axis worked out per point can flip sides where the path bends. Keeping the first
        // vertex nearest to the previous pair's first vertex stops the ribbon from crossing over
        // itself.
        if (r.faceEachPoint == 1 && v > 0) {
            const _spkPrimitivePolygon& prev = vertices[2 * (j - 1)];
            if (_distance2(b, prev.x, prev.y, prev.z) < _distance2(a, prev.x, prev.y, prev.z)) {
                const SpVector swap = a;
                a = b;
                b = swap;
            }
        }
        _spkPrimitivePolygon* pair = &vertices[2 * j];
        _setPosition(pair[0], a);
        _setPosition(pair[1], b);
        if (r.colorMode >= 1 && r.colorMode <= 3)
            pair[0].color = pair[1].color = _GetUseColor(alphaTable[j]);
        if (r.uvMode == 1) {
            const float u = w == sectionPoints ? ur : ul + float(w) * span;
            pair[0].u = pair[1].u = u;
            pair[0].v = vt;
            pair[1].v = vb;
        } else if (r.uvMode == 2) {
            pair[0].u = pair[0].v = pair[1].u = pair[1].v = 0.0f;
        }
        // At an inner section border the pair is written twice at the same place, so the next
        // section can begin with its own texture coordinate. With 13 points and sectionPoints 3
        // this happens at points 3, 6 and 9.
        if (v > 0 && v % sectionPoints == 0 && v < stripPoints - 1) {
            _spkPrimitivePolygon* next = pair + 2;
            _setPosition(next[0], a);
            _setPosition(next[1], b);
            if (r.uvMode == 1 || r.uvMode == 2)
                next[0].u = next[1].u = ul;
            j++;
            w = 0;
        }
        j++;
        w++;
    }
}

// Must run after _UpdateVertex, which writes unfaded colours in modes 1 to 3. The alpha is worked
// out from alphaTable on each call, so the fade does not build up: 0.75 with a decay of 0.125, 2
// units past the end, gives 0.5.
void _acmBillboardTail::_FadeOut()
{
    const float faded = (time - p_->endTime) * alphaDecay;
    for (int32_t j = 0; j < vertexCount / 2; j++) {
        const int32_t a = AcmTruncate((alphaTable[j] - faded) * 255.0f);
        const uint32_t byte = uint32_t(a > 0 ? a : 0) & 0xffu;
        for (int e = 0; e < 2; e++) {
            uint32_t& c = vertices[2 * j + e].color;
            c = (c & 0xffffff00u) | byte;
        }
    }
}

void _acmBillboardTail::ExecCallingNow(SpMatrix* m, float step)
{
    if (IsOff() || !vertices)
        return;
    const _acmBillboardTailParam& r = *p_;
    // An immediate tail skips the counter and relies on the _SetInit made during setup.
    const bool immediate = branchStatus && branchStatus->coordinateObject && r.immediate != 0;
    if (!immediate) {
        const float c = GetMyCounter();
        if (c < r.startTime)
            return;
        if (c <= r.startTime + kEpsilon)
            _SetInit();
    }
    // These limits use the tail's own time, which begins at startTime and grows only by the steps
    // of frames that get this far, not the counter tested above.
    if (time <= r.endTime || r.endTime < 0.0f) {
        _UpdateVertex(step, m);
    } else if (time <= r.endTime + r.fadeTime) {
        _UpdateVertex(step, m);
        _FadeOut();
    } else {
        flags |= ACM_TAIL_FINISHED;
    }
    time += step;
}

void _acmBillboardTail::ExecCallingFinished(SpMatrix*, float) { _Release(); }

void _acmBillboardTail::ExecCallingAfter(SpMatrix*, float) {}

void _acmBillboardTail::DrawCallingNow(SpMatrix*, float)
{
    // filled[1] is set in the same update that first builds the strip, so the zeroed vertices left
    // by _SetInit are not drawn.
    if (IsOff() || !vertices || historyCount < 2 || !filled[1])
        return;
    auto* prim = dynamic_cast<SpkSpanglePrimitive*>(spangle);
    if (!prim)
        return;
    drawEntry.entry.vertices = vertices;
    drawEntry.entry.count = unsigned(vertexCount);
    drawEntry.entry.stripLength = 0;
    drawEntry.word = -1;
    spangle->blendMode = blendMode;
    // The vertices already hold final positions, so the world matrix must not move them again.
    spangle->primitiveFlags |= SPK_PRIM_NO_WORLD_MATRIX;
    prim->DrawPrimitiveEntry(SPK_PRIM_ENTRY_TEX_3D, &drawEntry.entry);
}

void _acmBillboardTail::ControlCallback(int status, int b)
{
    if (status != 0 || b == 0 || !history || !filled)
        return;
    // The address arrives in an int. Going through uint32_t keeps a value with its top bit set
    // from being sign-extended into a different 64-bit address.
    const auto* d = reinterpret_cast<const float*>(static_cast<uintptr_t>(static_cast<uint32_t>(b)));
    for (int32_t i = 0; i < historyCount; i++) {
        if (!filled[i])
            continue;
        history[i].x += d[0];
        history[i].y += d[1];
        history[i].z += d[2];
        // The spline reads the keys, not history, so they are rebuilt after the move. The vertices
        // follow at the next _UpdateVertex.
        if (useSpline)
            _setKey(i);
    }
}

void _acmBillboardTail::_CalculateFBUV() {}

// Can run after a failed setup, at the finish and again from the destructor, so spline is set to
// null to make a second delete harmless.
void _acmBillboardTail::_Release()
{
    delete spline;
    spline = nullptr;
    AcmKitFree(vertices);
    AcmKitFree(alphaTable);
    AcmKitFree(keys);
    AcmKitFree(filled);
    AcmKitFree(history);
    AcmKitFree(points);
    AcmKitFree(keyTimes);
}
