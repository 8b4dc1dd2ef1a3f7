/*
 * Builds a lightning bolt as camera-facing ribbons along a spline. The constructor checks the
 * records and derives the layout of points and strips, and ExecCalling1st allocates the arrays and
 * fills what stays constant. Each ExecCallingNow then works in a fixed order: _RefreshCenterPos
 * puts the points on the spline, _RefreshPolyLine draws their jitter, width and colour, and
 * _Refresh turns both into vertices. DrawCallingNow submits these strip by strip. Positions are
 * kept in leaf space, so inverseLeaf must be current before any of the three runs, and
 * ACK_MOM_FLAG_OFF ends the work after a failed check or allocation.
 */
#include "utility/vuzurara/momentum/acm_thunder.h"

#include <cmath>
#include <cstring>

#include "spangle/kernel/hy_spk_camera.h"
#include "spangle/kernel/hy_spk_env.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "spangle/nn/hy_spk_util.h"
#include "utility/vuzurara/ack_data_inst.h"
#include "utility/vuzurara/ack_mom_lib.h"
#include "utility/vuzurara/momentum/acm_particle.h"

namespace {

// A ramp of 0 points moves the colour by the whole difference / this.
constexpr float kNoRamp = 0.001f;

float _clamp01(float c) { return c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c); }

SpColorReal _rgba(float r, float g, float b, float a)
{
    SpColorReal c;
    c.r = r;
    c.g = g;
    c.b = b;
    c.a = a;
    return c;
}

SpColorReal _styleColor(const _acmThunderStyle* s) { return _rgba(s->red, s->green, s->blue, s->alpha); }

SpColorReal _styleTolerance(const _acmThunderStyle* s)
{
    return _rgba(s->redTolerance, s->greenTolerance, s->blueTolerance, s->alphaTolerance);
}

bool _zero(const SpColorReal& c) { return c.r == 0.0f && c.g == 0.0f && c.b == 0.0f && c.a == 0.0f; }

// (r - 1) x amplitude per axis with r = SpkRandom(2); no draws when all are 0.
SpVector _jitter(float ax, float ay, float az)
{
    if (ax == 0.0f && ay == 0.0f && az == 0.0f)
        return SpVector(0.0f, 0.0f, 0.0f);
    const float x = (SpkRandom(2.0f) - 1.0f) * ax;
    const float y = (SpkRandom(2.0f) - 1.0f) * ay;
    const float z = (SpkRandom(2.0f) - 1.0f) * az;
    return SpVector(x, y, z);
}

// Colour change per point when the difference is spread over ramp points: from 0.2 to 0.8 over 3
// points it is 0.2. A ramp of 0 must be replaced before the call.
SpColorReal _step(const SpColorReal& to, const SpColorReal& from, float ramp)
{
    return _rgba((to.r - from.r) / ramp, (to.g - from.g) / ramp, (to.b - from.b) / ramp, (to.a - from.a) / ramp);
}

void _moveClamped(SpColorReal* c, const SpColorReal& d)
{
    c->r = _clamp01(c->r + d.r);
    c->g = _clamp01(c->g + d.g);
    c->b = _clamp01(c->b + d.b);
    c->a = _clamp01(c->a + d.a);
}

SpVector _cross(const SpVector& a, const SpVector& b)
{
    return SpVector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// A vector of length 0 stays as it is, which avoids a division by zero.
void _unit(SpVector* v)
{
    const float l = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
    if (l > 0.0f) {
        v->x /= l;
        v->y /= l;
        v->z /= l;
    }
}

// The fourth component of 1 makes the matrix's translation count.
SpVector _transformPoint(const SpMatrix& m, const SpVector& p)
{
    SpVector in(p.x, p.y, p.z, 1.0f);
    SpVector out;
    SpkMatrixCalcPoint(&out, &m, &in);
    return out;
}

}  // namespace

_acmThunder::_acmThunder(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
    : _ackMomBase(trunk, branch, leaf),
      groupEntries(nullptr),
      blendMode(0),
      splineKeys(nullptr),
      keyCount(0),
      keyPositions(nullptr),
      stripVertices(nullptr),
      points(nullptr),
      pointCount(0),
      pointCountF(0.0f),
      width(0.0f),
      widthTolerance(0.0f),
      groupCount(0),
      segmentsPerGroup(0),
      pathTimer(0.0f),
      lineTimer(0.0f),
      startRamp(0.0f),
      endRamp(0.0f),
      repeat(0.0f),
      p_(nullptr)
{
    SetTag("MTHU");
    state |= ACK_MOM_DRAWS;
    SpkMatrixUnit(&inverseLeaf);
    p_ = static_cast<const _acmThunderParam*>(AcmParamRecord(this, sizeof(_acmThunderParam)));
    if (!p_)
        return;
    // Every record and the path keys must lie in the effect data.
    const SpChunk* chunk = reinterpret_cast<const SpChunk*>(dataInst->header);
    _ackChunkBounds bounds(chunk, _ackChunkExtent(chunk));
    const struct {
        const _acmGoalKeyEntry* entry;
        unsigned size;
    } records[] = {{p_->width, sizeof(_acmThunderWidth)},          {p_->startStyle, sizeof(_acmThunderStyle)},
                   {p_->middleStyle, sizeof(_acmThunderStyle)},    {p_->endStyle, sizeof(_acmThunderStyle)},
                   {p_->refresh, sizeof(_acmThunderRefresh)},      {p_->ramp, sizeof(_acmThunderRamp)}};
    // Each entry is checked before its record pointer is read, and the record is then checked for
    // the size of its own type. Later code reads these records without further tests.
    for (const auto& r : records) {
        if (!r.entry || !bounds.Record(r.entry, sizeof(_acmGoalKeyEntry)) || !r.entry->record ||
            !bounds.Record(r.entry->record, r.size)) {
            SpkLogPrint("[Doz][Err]Momentum 600: record outside the data.\n");
            flags |= ACK_MOM_FLAG_OFF;
            return;
        }
    }
    if (!p_->path || !AcmGoalKeysValid(this, p_->path, sizeof(_acmThunderKey))) {
        flags |= ACK_MOM_FLAG_OFF;
        return;
    }
    // A bolt of n segments has n + 1 points. At least two points are needed because the spline
    // parameter is divided by pointCount - 1.
    pointCount = p_->segments + 1;
    keyCount = p_->path->count;
    // A group count of 0 would divide by zero: such a bolt is stopped.
    if (pointCount < 2 || keyCount < 2 || p_->groups == 0) {
        flags |= ACK_MOM_FLAG_OFF;
        return;
    }
    pointCountF = float(pointCount);
    blendMode = p_->blend;
    groupCount = p_->groups;
    segmentsPerGroup = p_->segments / groupCount;
    // With more groups than segments the division gives 0, so each strip gets one segment instead.
    // For 3 segments and 5 groups this makes 4 strips, the last of which holds only the final
    // point.
    if (segmentsPerGroup == 0) {
        segmentsPerGroup = 1;
        groupCount = pointCount;
    }
    const auto* w = _record<_acmThunderWidth>(p_->width);
    width = w->width;
    widthTolerance = w->tolerance;
    // The tolerance flags let later refreshes skip the random draws for values that do not vary.
    if (widthTolerance != 0.0f)
        workFlags |= ACM_THUNDER_WIDTH_TOLERANCE;
    const _acmGoalKeyEntry* styles[3] = {p_->startStyle, p_->middleStyle, p_->endStyle};
    for (int i = 0; i < 3; i++) {
        const auto* s = _record<_acmThunderStyle>(styles[i]);
        colors[i].base = _styleColor(s);
        colors[i].tolerance = _styleTolerance(s);
        _ClipColorTolerance(&colors[i].tolerance, &colors[i].base);
        colors[i].current = colors[i].base;
        // The shift relies on the start, middle and end tolerance flags being neighbouring bits in
        // the order of styles; _RefreshPolyLine tests them the same way.
        if (!_zero(colors[i].tolerance))
            workFlags |= uint16_t(ACM_THUNDER_START_TOLERANCE << i);
    }
}

_acmThunder::~_acmThunder() { _release(); }

_ackMomBase* _acmThunder::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmThunder(trunk, branch, leaf);
}

unsigned _acmThunder::GetId() { return 600; }

// Follows the entry pointers unchecked, relying on AcmGoalKeysValid in the constructor; i must be
// below keyCount.
const _acmThunderKey* _acmThunder::_key(unsigned i) const
{
    return static_cast<const _acmThunderKey*>(p_->path->entries[i]->record);
}

// Narrows each tolerance so that base plus or minus tolerance stays within 0 to 1 for a base in
// that range. A base of 0.9 with tolerance 0.3 gets 0.1, and a base of 0.2 with tolerance 0.5 gets
// 0.2.
void _acmThunder::_ClipColorTolerance(SpColorReal* tolerance, const SpColorReal* value)
{
    float* t[4] = {&tolerance->r, &tolerance->g, &tolerance->b, &tolerance->a};
    const float v[4] = {value->r, value->g, value->b, value->a};
    for (int i = 0; i < 4; i++) {
        if (*t[i] > v[i])
            *t[i] = v[i];
        if (v[i] + *t[i] > 1.0f)
            *t[i] = 1.0f - v[i];
    }
}

// Shifts each channel by its own draw: with base 0.5 and tolerance 0.2, a draw of 0.5 gives 0.5 -
// 0.5 x 0.2 = 0.4.
void _acmThunder::_SetRandomColor(SpColorReal* out, const SpColorReal* base, const SpColorReal* tolerance)
{
    out->r = base->r + (SpkRandom(2.0f) - 1.0f) * tolerance->r;
    out->g = base->g + (SpkRandom(2.0f) - 1.0f) * tolerance->g;
    out->b = base->b + (SpkRandom(2.0f) - 1.0f) * tolerance->b;
    out->a = base->a + (SpkRandom(2.0f) - 1.0f) * tolerance->a;
}

unsigned _acmThunder::GroupFirst(unsigned g) const { return g * segmentsPerGroup; }

// Neighbouring strips share their border point, and the last strip takes the segments left over by
// the division. With 10 segments in 3 groups the strips cover points 0 to 3, 3 to 6 and 6 to 10,
// that is 4, 4 and 5 points.
unsigned _acmThunder::GroupPoints(unsigned g) const
{
    const unsigned first = GroupFirst(g);
    const unsigned last = g + 1 == groupCount ? pointCount - 1 : first + segmentsPerGroup;
    return last - first + 1;
}

// Vertex pairs over all strips, with shared points counted once per strip: 4 + 4 + 5 = 13 for 10
// segments in 3 groups. The 64-bit product cannot wrap for large counts.
uint64_t _acmThunder::_vertexPairs() const
{
    // Every strip but the last holds segmentsPerGroup + 1 points.
    return uint64_t(groupCount - 1) * (uint64_t(segmentsPerGroup) + 1) + GroupPoints(groupCount - 1);
}

// Runs from the destructor, from ExecCallingFinished and after a failed allocation, so it has to
// stand being called more than once on the same module.
void _acmThunder::_release()
{
    AcmKitFree(stripVertices);
    AcmKitFree(points);
    AcmKitFree(keyPositions);
    AcmKitFree(splineKeys);
    AcmKitFree(groupEntries);
}

void _acmThunder::ExecCalling1st(SpMatrix* m, float)
{
    if (IsOff() || !m)
        return;
    SpkMatrixInvert(&inverseLeaf, m);
    splineKeys = AcmKitArray<_ackInterpolationKBSpline::Key>(keyCount);
    keyPositions = AcmKitArray<SpVector>(keyCount);
    points = AcmKitArray<_acmThunderPoint>(pointCount);
    stripVertices = AcmKitArray<_spkPrimitivePolygon>(2 * _vertexPairs());
    groupEntries = AcmKitArray<_acmThunderStrip>(groupCount);
    // One failed allocation gives up the others too, so the later calls find either all arrays or
    // none.
    if (!splineKeys || !keyPositions || !points || !stripVertices || !groupEntries) {
        _release();
        flags |= ACK_MOM_FLAG_OFF;
        return;
    }
    std::memset(static_cast<void*>(points), 0, sizeof(_acmThunderPoint) * pointCount);
    const auto* ramp = _record<_acmThunderRamp>(p_->ramp);
    startRamp = float(ramp->start);
    endRamp = float(ramp->end);
    repeat = float(p_->repeat);
    const uint32_t endBound = pointCount - ramp->end - 1;
    for (uint32_t i = 0; i < pointCount; i++) {
        _acmThunderPoint& pt = points[i];
        const _acmGoalKeyEntry* style = i == 0 ? p_->startStyle : (i + 1 == pointCount ? p_->endStyle : p_->middleStyle);
        pt.style = _record<_acmThunderStyle>(style);
        // With 11 points, a start ramp of 3 and an end ramp of 2, points 0 to 2 get -1, 3 to 7 get
        // 0 and 8 to 10 get 1. A point's step reaches only the points after it, so point 3 is the
        // first with the middle colour and point 10 lands on the end colour.
        pt.rampMark = i < ramp->start ? -1 : (i >= endBound ? 1 : 0);
        if (!(workFlags & ACM_THUNDER_WIDTH_TOLERANCE))
            pt.width = width;
    }
    _spkPrimitivePolygon* v = stripVertices;
    for (unsigned g = 0; g < groupCount; g++) {
        const unsigned n = GroupPoints(g);
        // The texture runs from 0 to repeat along every strip anew. The last strip may have
        // another length, and the n > 1 test covers one that holds a single point.
        const float dv = g + 1 == groupCount ? (n > 1 ? repeat / float(n - 1) : 0.0f) : repeat / float(segmentsPerGroup);
        for (unsigned j = 0; j < n; j++, v += 2) {
            const float vv = dv * float(j);
            // Only the texture coordinates set here are final; _Refresh overwrites position and
            // colour and leaves them alone.
            v[0] = _spkPrimitivePolygon{0, 0, 0, 0, 0.0f, vv};
            v[1] = _spkPrimitivePolygon{0, 0, 0, 0, 1.0f, vv};
        }
    }
    for (uint32_t i = 0; i < keyCount; i++) {
        const _acmThunderKey* k = _key(i);
        keyPositions[i] = SpVector(k->x, k->y, k->z);
    }
    // An interval of 0 or less means one random draw, made here. Otherwise the timers still stand
    // at 0 from the constructor, so the first ExecCallingNow makes the first draw.
    const auto* refresh = _record<_acmThunderRefresh>(p_->refresh);
    if (refresh->pathInterval <= 0.0f)
        _RefreshCenterPos(m, 1);
    else
        workFlags |= ACM_THUNDER_PATH_INTERVAL;
    if (refresh->lineInterval <= 0.0f)
        _RefreshPolyLine();
    else
        workFlags |= ACM_THUNDER_LINE_INTERVAL;
}

void _acmThunder::ExecCallingNow(SpMatrix* m, float step)
{
    if (IsOff() || !m || !points)
        return;
    // The leaf may have moved since the last call, and the key conversion and the view direction
    // both use this inverse.
    SpkMatrixInvert(&inverseLeaf, m);
    const auto* refresh = _record<_acmThunderRefresh>(p_->refresh);
    if (workFlags & ACM_THUNDER_PATH_INTERVAL) {
        if (pathTimer <= 0.0f) {
            _RefreshCenterPos(m, 1);
            // The current step is charged at once, so an interval of 3 with steps of 1 leaves 2,
            // 1, 0 and draws again on every third call.
            pathTimer = refresh->pathInterval - step;
        } else {
            _RefreshCenterPos(m, 0);
            pathTimer -= step;
        }
    } else {
        // Even without new jitter the spline is rebuilt, because keys that are not in leaf space
        // shift against a moving leaf.
        _RefreshCenterPos(m, 0);
    }
    if (workFlags & ACM_THUNDER_LINE_INTERVAL) {
        if (lineTimer <= 0.0f) {
            _RefreshPolyLine();
            lineTimer = refresh->lineInterval - step;
        } else {
            lineTimer -= step;
        }
    }
    // A step of 0 keeps the vertices as they are, except on the first call, when none have been
    // computed yet.
    if (!(workFlags & ACM_THUNDER_REFRESHED) || step != 0.0f) {
        workFlags |= ACM_THUNDER_REFRESHED;
        _Refresh(m);
    }
}

void _acmThunder::ExecCallingFinished(SpMatrix*, float) { _release(); }

// Converts the path keys to leaf space, feeds them to the spline and samples it at pointCount even
// parameters. With jitter 0 the keys keep the offsets of the last draw, so the path follows its
// spaces without changing shape at random.
void _acmThunder::_RefreshCenterPos(const SpMatrix* leaf, unsigned jitter)
{
    SpkSpangleBase* coord = branchStatus ? branchStatus->coordinateObject : nullptr;
    for (uint32_t i = 0; i < keyCount; i++) {
        const _acmThunderKey* k = _key(i);
        if (jitter) {
            const SpVector j = _jitter(k->jitterX, k->jitterY, k->jitterZ);
            keyPositions[i] = SpVector(k->x + j.x, k->y + j.y, k->z + j.z);
        }
        const SpVector& p = keyPositions[i];
        SpVector local = p;
        switch (k->mode) {
        case 1:
            local = _transformPoint(inverseLeaf, p);
            break;
        case 2:
            // The key is an offset from the leaf's translation only, unaffected by its rotation.
            // With the leaf at (10, 0, 0), a key of (1, 2, 0) means (11, 2, 0) before the inverse
            // is applied.
            local = _transformPoint(inverseLeaf, SpVector(leaf->m[12] + p.x, leaf->m[13] + p.y, leaf->m[14] + p.z));
            break;
        case -1:
            // Without a coordinate object the key is taken as leaf space, the value local already
            // has.
            if (coord) {
                SpMatrix node;
                SpkMatrixUnit(&node);
                coord->GetNodeConverted(&node, leaf, k->node);
                local = _transformPoint(inverseLeaf, _transformPoint(node, p));
            }
            break;
        default:
            // Leaf space, and so is a key of an unknown mode.
            break;
        }
        _ackInterpolationKBSpline::SetKey(splineKeys[i], k->time, local.x, local.y, local.z, k->tension, k->continuity,
                                          k->bias, k->easeIn, k->easeOut);
    }
    // The spline's own key copy is made once; later frames refill it in place.
    if (spline.GetState() == 1 && spline.keyCount == keyCount) {
        std::memcpy(static_cast<void*>(spline.keys), splineKeys, sizeof(*splineKeys) * keyCount);
        // The copied keys replace the old ones under the spline, so its derivatives must be
        // computed again before GetPosition.
        spline.calcPositionDerivs();
    } else {
        spline.Create(splineKeys, keyCount);
    }
    float t = 0.0f;
    const float dt = 1.0f / float(pointCount - 1);
    for (uint32_t j = 0; j < pointCount; j++) {
        spline.GetPosition(points[j].spline, t);
        // Summing dt collects rounding error; the limit keeps the last points from passing the end
        // of the path.
        t = t + dt < 1.0f ? t + dt : 1.0f;
    }
}

// Makes one pass from the first point to the last, carrying a running colour that moves by
// startStep or endStep according to each point's rampMark. It reads neither the matrices nor the
// spline, so it can run at its own interval.
void _acmThunder::_RefreshPolyLine()
{
    for (int i = 0; i < 3; i++)
        if (workFlags & uint16_t(ACM_THUNDER_START_TOLERANCE << i))
            _SetRandomColor(&colors[i].current, &colors[i].base, &colors[i].tolerance);
    // Only the divisor is replaced; the ramp marks were set from the record and do not change.
    if (startRamp == 0.0f)
        startRamp = kNoRamp;
    if (endRamp == 0.0f)
        endRamp = kNoRamp;
    const SpColorReal startStep = _step(colors[1].current, colors[0].current, startRamp);
    const SpColorReal endStep = _step(colors[2].current, colors[1].current, endRamp);
    SpColorReal running = colors[0].current;
    for (uint32_t i = 0; i < pointCount; i++) {
        _acmThunderPoint& pt = points[i];
        if (workFlags & ACM_THUNDER_WIDTH_TOLERANCE)
            pt.width = width + (SpkRandom(2.0f) - 1.0f) * widthTolerance;
        pt.jitter = _jitter(pt.style->jitter[0], pt.style->jitter[1], pt.style->jitter[2]);
        // Stored before the step is added, so point 0 shows the start colour itself.
        pt.color = running;
        if (pt.rampMark < 0)
            _moveClamped(&running, startStep);
        else if (pt.rampMark > 0)
            _moveClamped(&running, endStep);
    }
}

// Adds jitter to the spline points and widens the line into vertex pairs that face the camera. It
// runs after the path and line refreshes, whose results it combines.
void _acmThunder::_Refresh(const SpMatrix*)
{
    SpkCamera* cam = _gpCurrentEnv ? _gpCurrentEnv->camera : nullptr;
    // Without a camera the bolt is turned towards the leaf's own z axis.
    SpVector view(0.0f, 0.0f, -1.0f);
    if (cam) {
        const SpVector d(cam->target.x - cam->position.x, cam->target.y - cam->position.y,
                         cam->target.z - cam->position.z);
        SpkMatrixCalcVector(&view, &inverseLeaf, &d);
        _unit(&view);
    }
    SpkSpangleBase* sp = leafStatus ? leafStatus->spangle : nullptr;
    const bool colorSet = sp && leafStatus && (leafStatus->leafFlags & ACK_LEAF_COLOR_SET);
    for (uint32_t i = 0; i < pointCount; i++) {
        _acmThunderPoint& pt = points[i];
        pt.position = SpVector(pt.spline.x + pt.jitter.x, pt.spline.y + pt.jitter.y, pt.spline.z + pt.jitter.z);
    }
    // Each point's vertex pair, written to every strip that holds the point.
    _spkPrimitivePolygon* v = stripVertices;
    for (unsigned g = 0; g < groupCount; g++) {
        const unsigned first = GroupFirst(g);
        const unsigned n = GroupPoints(g);
        for (unsigned j = 0; j < n; j++, v += 2) {
            const unsigned i = first + j;
            const _acmThunderPoint& pt = points[i];
            SpVector dir;
            // Point 0 has no predecessor, so its direction looks ahead to the spline position of
            // point 1; every other point looks back.
            if (i == 0)
                dir = SpVector(points[1].spline.x - pt.position.x, points[1].spline.y - pt.position.y,
                               points[1].spline.z - pt.position.z);
            else
                dir = SpVector(pt.position.x - points[i - 1].position.x, pt.position.y - points[i - 1].position.y,
                               pt.position.z - points[i - 1].position.z);
            // The cross product is perpendicular to both the view and the line. A view of (0, 0,
            // -1) and a direction of (0, 1, 0) give (1, 0, 0), so a width of 0.5 puts the pair at
            // x + 0.5 and x - 0.5: width is half the ribbon. If view and direction are parallel,
            // both vertices fall on the point.
            SpVector side = _cross(view, dir);
            _unit(&side);
            side = SpVector(side.x * pt.width, side.y * pt.width, side.z * pt.width);
            SpColorReal c = pt.color;
            // Blends from pt.color into a local copy, so the stored colour does not drift when the
            // vertices are rebuilt before the next line refresh.
            if (colorSet) {
                _ackMomBase::SetColor(&c, _COLOR_BLEND_MODE(p_->colorBlendMode), &pt.color, &sp->materialColor);
                _ackColorRealClipUnderZero(&c);
            }
            const uint32_t packed = AcmPackColor(c.r, c.g, c.b, c.a);
            v[0].x = pt.position.x + side.x;
            v[0].y = pt.position.y + side.y;
            v[0].z = pt.position.z + side.z;
            v[0].color = packed;
            v[1].x = pt.position.x - side.x;
            v[1].y = pt.position.y - side.y;
            v[1].z = pt.position.z - side.z;
            v[1].color = packed;
        }
    }
}

void _acmThunder::DrawCallingNow(SpMatrix*, float)
{
    if (IsOff() || !groupEntries || !stripVertices)
        return;
    // A spangle that is not a primitive draws nothing.
    auto* prim = dynamic_cast<SpkSpanglePrimitive*>(leafStatus ? leafStatus->spangle : nullptr);
    if (!prim)
        return;
    prim->blendMode = blendMode;
    // Walks the vertices in the same strip order as _Refresh, two per point, so both must advance
    // v by the same GroupPoints.
    _spkPrimitivePolygon* v = stripVertices;
    for (unsigned g = 0; g < groupCount; g++) {
        const unsigned n = GroupPoints(g);
        groupEntries[g].entry = _spkPrimEntryTex3D{v, 2 * n, 0};
        groupEntries[g].spare = 0;
        prim->DrawPrimitiveEntry(SPK_PRIM_ENTRY_TEX_3D, &groupEntries[g].entry);
        v += 2 * n;
    }
}
