/*
 * Simulates lines made of a moving head and a history of its earlier positions, and writes them
 * into one preallocated buffer. ExecCalling1st checks the parameters, sizes that buffer in slots
 * of pointCount points and does the pre-run. ExecCallingNow then spawns lines, removes dead ones
 * and hands the rest their slots, and DrawCallingNow submits the filled slots when they are
 * ribbons. The live lines form a doubly linked list of heap records built by placement new, so
 * removal calls the destructor before freeing. Failures go through SetErrorAndRelease, which drops
 * everything and turns the module off.
 */
#include "utility/vuzurara/momentum/acm_line_ex.h"

#include <cmath>
#include <cstring>
#include <new>

#include "spangle/kernel/hy_spk_camera.h"
#include "spangle/kernel/hy_spk_env.h"
#include "spangle/nn/hy_spk_util.h"

namespace {

constexpr float kEpsilon = 0.0001f;
// Larger buffers than this are refused as bad data rather than tried.
constexpr double kMaxBufferBytes = 64.0 * 1024.0 * 1024.0;

// Draws each component separately, then scales to unit length so that callers can multiply the
// result by a radius or a speed.
SpVector _randomDirection()
{
    SpVector d(SpkRandom(2.0f) - 1.0f, SpkRandom(2.0f) - 1.0f, SpkRandom(2.0f) - 1.0f);
    SpkVectorNormalize(&d, &d);
    return d;
}

SpVector _scaled(const SpVector& v, float s) { return SpVector(v.x * s, v.y * s, v.z * s); }

// Unit view direction in the leaf's space; -Z without a camera.
SpVector _leafView(const SpMatrix* leaf)
{
    SpkCamera* cam = _gpCurrentEnv ? _gpCurrentEnv->camera : nullptr;
    SpVector v(0.0f, 0.0f, -1.0f);
    if (cam)
        v = SpVector(cam->target.x - cam->position.x, cam->target.y - cam->position.y,
                     cam->target.z - cam->position.z);
    // The line points are handed to the drawing untransformed, so the view has to be brought into
    // their space. The -Z fallback goes through the same inverse.
    if (leaf) {
        SpMatrix inverse;
        SpkMatrixInvert(&inverse, leaf);
        SpVector turned;
        SpkMatrixCalcVector(&turned, &inverse, &v);
        v = turned;
    }
    // Normalised last, because the camera distance and a scale in the inverse both change the
    // length.
    SpkVectorNormalize(&v, &v);
    return v;
}

}  // namespace

// Leaves u, v and colour alone. The ribbon code depends on that, since texture coordinates are
// written once in ExecCalling1st and must survive each refresh.
void CopyVecVtx(_spkPrimitivePolygon* vertex, const SpVector* v)
{
    vertex->x = v->x;
    vertex->y = v->y;
    vertex->z = v->z;
}

_acmLineEx::_line::_line() : points(nullptr) {}

// Frees the point array the line owns, not the record itself; whoever destroys a line frees its
// record afterwards.
_acmLineEx::_line::~_line()
{
    if (points)
        SpkHeapFree(points, 0);
    points = nullptr;
}

// Needs points to be allocated already, with at least max(pointCount, 2) entries. It clears prev
// and next, so the line may be linked into the list only after this call.
void _acmLineEx::_line::_setInitParam(_acmLineEx* o, const SpVector* start, const SpVector* v, const SpVector* a)
{
    const _acmLineExParam& r = *o->p_;
    prev = next = nullptr;
    dead = 0;
    pointCount = r.pointCount;
    drawType = static_cast<int32_t>(r.drawType);
    heap = SpkBase::_pHeap;
    owner = o;
    acceleration = *a;
    velocity = *v;
    unused = 0;
    age = 0.0f;
    life = r.life;
    velocityGrowth = r.velocityGrowth;
    clampScale = r.clampScale;
    halfWidth = r.width * 0.5f;
    // The whole history starts on the spawn point, so a new line has no length and stretches out
    // as the head moves away.
    const int32_t n = pointCount < 2 ? 2 : pointCount;
    for (int32_t i = 0; i < n; i++)
        points[i] = *start;
}

// Moves the line even when nothing is written, so pre-run lines and lines without a slot age like
// the others.
void _acmLineEx::_line::_main(void* out, float step, SpMatrix* leaf, unsigned isStarted)
{
    age += step;
    const uint32_t color = owner->_getLineColor(age);
    // The start velocity is scaled linearly with age. With velocityGrowth -0.5 the factor is 0 at
    // age 2 and -0.5 at age 3, which turns the line back unless clampScale is 1 and holds it at 0.
    float s = velocityGrowth * age + 1.0f;
    if (s < 0.0f && clampScale == 1)
        s = 0.0f;
    // Acceleration times age is the speed gained so far. With step 1, velocity 2, acceleration 1
    // and no growth, the head moves 3 in the first frame and 4 in the second.
    const SpVector d((acceleration.x * age + velocity.x * s) * step, (acceleration.y * age + velocity.y * s) * step,
                     (acceleration.z * age + velocity.z * s) * step);
    // Runs from the tail to the head so each point is copied before it is overwritten; the other
    // direction would spread the head's position over the whole line.
    for (int32_t i = pointCount - 1; i >= 1; i--)
        points[i] = points[i - 1];
    points[0].x += d.x;
    points[0].y += d.y;
    points[0].z += d.z;
    // A line that runs out is only marked here. It is still written in this frame and is removed
    // by _deleteCheck in the next ExecCallingNow.
    life -= step;
    if (life <= 0.0f)
        dead = 1;
    if (!isStarted || !out)
        return;
    if (drawType == 0) {
        _refreshPrimitiveLine(static_cast<float*>(out));
    } else if (drawType == 1) {
        const SpVector view = _leafView(leaf);
        _refreshPolygonLine(static_cast<_spkPrimitivePolygon*>(out), &view, color);
    }
}

// Packs three floats per point without gaps, matching the 12 bytes per point that ExecCalling1st
// reserves.
void _acmLineEx::_line::_refreshPrimitiveLine(float* out) const
{
    for (int32_t i = 0; i < pointCount; i++) {
        out[3 * i] = points[i].x;
        out[3 * i + 1] = points[i].y;
        out[3 * i + 2] = points[i].z;
    }
}

// Turns each point into two vertices, one on either side of the line. Needs at least two points,
// because the last one looks back at its predecessor; ExecCalling1st refuses shorter ribbons.
void _acmLineEx::_line::_refreshPolygonLine(_spkPrimitivePolygon* out, const SpVector* view, uint32_t color) const
{
    for (int32_t i = 0; i < pointCount; i++) {
        // The last point has no successor and reuses the segment before it. With 4 points, points
        // 2 and 3 both take their direction from points[2] - points[3].
        const SpVector& a = i + 1 < pointCount ? points[i] : points[i - 1];
        const SpVector& b = i + 1 < pointCount ? points[i + 1] : points[i];
        const SpVector e(a.x - b.x, a.y - b.y, a.z - b.z);
        SpVector w;
        // The cross product is perpendicular to both the view and the segment, so the width
        // spreads across the screen and the ribbon faces the camera.
        SpkVectorOuterProduct(&w, view, &e);
        SpkVectorNormalize(&w, &w);
        w = _scaled(w, halfWidth);
        const SpVector up(points[i].x + w.x, points[i].y + w.y, points[i].z + w.z);
        const SpVector down(points[i].x - w.x, points[i].y - w.y, points[i].z - w.z);
        // The even vertex gets the positive side and the odd one the negative, the pairing for
        // which u was set to 0 and 1.
        CopyVecVtx(&out[2 * i], &up);
        CopyVecVtx(&out[2 * i + 1], &down);
        out[2 * i].color = out[2 * i + 1].color = color;
    }
}

_acmLineEx::_acmLineEx(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
    : _ackMomBase(trunk, branch, leaf),
      drawEntry{{nullptr, 0, 0}, -1},
      polygonVertices(nullptr),
      pointBuffer(nullptr),
      lines(nullptr),
      started(0),
      spawnTimer(0.0f),
      lineCount(0),
      blendMode(3),
      keyTotal(0.0f),
      slotCount(0),
      p_(nullptr)
{
    SetTag("MPBE");
    state |= ACK_MOM_DRAWS;
    p_ = static_cast<const _acmLineExParam*>(AcmParamRecord(this, sizeof(_acmLineExParam)));
    // The keys are checked before _key ever follows their pointers. A bad list turns the module
    // off, and the methods that run or draw it test IsOff before reading p_.
    if (p_ && !AcmGoalKeysValid(this, p_->colorKeys, sizeof(_acmParticleColorKey)))
        flags |= ACK_MOM_FLAG_OFF;
}

_acmLineEx::~_acmLineEx() { _release(); }

_ackMomBase* _acmLineEx::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmLineEx(trunk, branch, leaf);
}

unsigned _acmLineEx::GetId() { return 102; }

// Needs i below the key count. ExecCalling1st refuses an empty list, so index 0 and the last index
// exist once lines are running.
const _acmParticleColorKey* _acmLineEx::_key(unsigned i) const
{
    return static_cast<const _acmParticleColorKey*>(p_->colorKeys->entries[i]->record);
}

float _acmLineEx::_getBetweenValue(float a, float b) { return a + SpkRandom(b - a); }

// Can be called repeatedly: freed pointers become null and the counts zero. Restart, failure,
// finish and destruction all use it.
void _acmLineEx::_release()
{
    while (lines) {
        // The list moves on before the record is freed, since next lives inside that record.
        _line* l = lines;
        lines = l->next;
        l->~_line();
        SpkHeapFree(l, 0);
    }
    if (polygonVertices)
        SpkHeapFree(polygonVertices, 0);
    if (pointBuffer)
        SpkHeapFree(pointBuffer, 0);
    polygonVertices = nullptr;
    pointBuffer = nullptr;
    lineCount = 0;
    slotCount = 0;
}

void _acmLineEx::SetErrorAndRelease()
{
    _release();
    flags |= ACK_MOM_FLAG_OFF;
}

void _acmLineEx::ExecCalling1st(SpMatrix*, float)
{
    if (IsOff())
        return;
    // A restart must drop the lines and buffers of an earlier run before new ones are allocated.
    _release();
    const _acmLineExParam& r = *p_;
    blendMode = r.blend;
    // Data the buffers cannot be sized from: no points, a ribbon of one
    // point, no lines per spawn, or no positive interval.
    if (r.pointCount < 1 || (r.drawType == 1 && r.pointCount < 2) || r.perSpawn < 1 || !(r.interval > 0.0f) ||
        !std::isfinite(r.life)) {
        // The interval test is a negated comparison, so a NaN interval is refused along with zero
        // and negative ones.
        SetErrorAndRelease();
        return;
    }
    // Counts the spawns that can be alive together. Life 10 and interval 3 give trunc(3.33) + 1 =
    // 4; with 2 lines per spawn and 5 points that is 8 slots and 40 points. Doubles keep oversized
    // products comparable with the limit before they are converted to integers.
    double perLife = std::trunc(double(r.life) / double(r.interval)) + 1.0;
    if (perLife < 1.0)
        perLife = 1.0;  // lines that die in their first frame still fill one spawn's slots
    const double slots = double(r.perSpawn) * perLife;
    const double capacity = slots * double(r.pointCount);
    const double bytes = r.drawType == 0 ? capacity * 12.0 : capacity * 2.0 * sizeof(_spkPrimitivePolygon);
    if (bytes > kMaxBufferBytes) {
        SetErrorAndRelease();
        return;
    }
    slotCount = static_cast<uint32_t>(slots);
    const unsigned points = static_cast<unsigned>(capacity);
    if (r.drawType == 0) {
        pointBuffer = static_cast<float*>(SpkHeapAlloc(points * 12u, 0));
        if (!pointBuffer) {
            SetErrorAndRelease();
            return;
        }
        std::memset(pointBuffer, 0, points * 12u);
    } else {
        polygonVertices = static_cast<_spkPrimitivePolygon*>(SpkHeapAlloc(2u * points * sizeof(_spkPrimitivePolygon), 0));
        if (!polygonVertices) {
            SetErrorAndRelease();
            return;
        }
        std::memset(static_cast<void*>(polygonVertices), 0, 2u * points * sizeof(_spkPrimitivePolygon));
        // Spreads v from 0 at the head to 1 at the tail; 5 points give steps of 0.25.
        const float dv = 1.0f / static_cast<float>(r.pointCount - 1);
        for (uint32_t s = 0; s < slotCount; s++) {
            for (int32_t j = 0; j < r.pointCount; j++) {
                // Slots lie one after another with two vertices per point. With 5 points per line,
                // point 2 of slot 1 starts at vertex 2 * (5 + 2) = 14.
                _spkPrimitivePolygon* pair = &polygonVertices[2 * (s * unsigned(r.pointCount) + unsigned(j))];
                pair[0].u = 0.0f;
                pair[1].u = 1.0f;
                pair[0].v = pair[1].v = static_cast<float>(j) * dv;
            }
        }
    }
    // Must come before the pre-run, because moving a line asks _getLineColor for a colour and that
    // needs at least one key.
    const unsigned keys = r.colorKeys ? r.colorKeys->count : 0;
    if (keys == 0) {
        SetErrorAndRelease();
        return;
    }
    keyTotal = 0.0f;
    for (unsigned i = 0; i < keys; i++) {
        // Negative durations are refused so that the time left in _getLineColor's walk does not
        // fall below zero.
        if (_key(i)->duration < 0.0f) {
            SetErrorAndRelease();
            return;
        }
        keyTotal += _key(i)->duration;
    }
    started = 0;
    // Starts with a full interval, so the first call with a nonzero step can spawn at once.
    spawnTimer = r.interval;
    if (r.preRun > kEpsilon) {
        // Whole steps are run until t reaches preRun, so 2.5 takes three. The double counter keeps
        // advancing where a float would stick at 16777216. A failed spawn turns the module off and
        // ends the loop.
        for (double t = 0.0; t < double(r.preRun) && !IsOff(); t += 1.0)
            ExecCallingNow(nullptr, 1.0f);
    }
    started = 1;
}

// Returns the centre as well as the start, because radial velocity points from one to the other.
void _acmLineEx::_startPoint(SpVector* start, SpVector* centre) const
{
    const _acmLineExParam& r = *p_;
    *centre = SpVector(r.base[0], r.base[1], r.base[2]);
    SpkCamera* cam = r.cameraRelative && _gpCurrentEnv ? _gpCurrentEnv->camera : nullptr;
    if (cam) {
        const SpVector p = cam->position;
        SpVector d(cam->target.x - p.x, cam->target.y - p.y, cam->target.z - p.z);
        SpkVectorNormalize(&d, &d);
        const SpVector up(0.0f, 1.0f, 0.0f);
        SpVector s;
        // base[0] runs along this side vector, base[1] along world Y and base[2] against the view.
        // For a camera at the origin looking down -Z the centre comes out as base itself.
        SpkVectorOuterProduct(&s, &d, &up);
        SpkVectorNormalize(&s, &s);
        s = _scaled(s, r.base[0]);
        *centre = SpVector(p.x + s.x - d.x * r.base[2], p.y + s.y + r.base[1] - d.y * r.base[2],
                           p.z + s.z - d.z * r.base[2]);
    }
    const float sx = r.boxSize[0], sy = r.boxSize[1], sz = r.boxSize[2];
    switch (r.shape) {
    case 1: {
        const SpVector u = _randomDirection();
        *start = SpVector(centre->x + u.x * r.radius, centre->y + u.y * r.radius, centre->z + u.z * r.radius);
        break;
    }
    case 2: {
        const float x = _getBetweenValue(0.0f, sx);
        const float y = _getBetweenValue(0.0f, sy);
        const float z = _getBetweenValue(0.0f, sz);
        *start = SpVector(centre->x + x - sx / 2.0f, centre->y + y - sy / 2.0f, centre->z + z - sz / 2.0f);
        break;
    }
    case 3: {
        // face / 2 picks the fixed axis and the even or odd value its sign. Face 3 fixes y at -sy
        // / 2 and draws x and z across the box.
        const unsigned face = SpkRandomI(6);
        const float x = face / 2 == 0 ? (face == 0 ? sx : -sx) / 2.0f : _getBetweenValue(0.0f, sx) - sx / 2.0f;
        const float y = face / 2 == 1 ? (face == 2 ? sy : -sy) / 2.0f : _getBetweenValue(0.0f, sy) - sy / 2.0f;
        const float z = face / 2 == 2 ? (face == 4 ? sz : -sz) / 2.0f : _getBetweenValue(0.0f, sz) - sz / 2.0f;
        *start = SpVector(centre->x + x, centre->y + y, centre->z + z);
        break;
    }
    default: {
        // k is a distance up to the radius, so points lie inside the sphere, where shape 1 keeps
        // them on its surface.
        const float k = SpkRandom(r.radius);
        const SpVector u = _randomDirection();
        *start = SpVector(centre->x + u.x * k, centre->y + u.y * k, centre->z + u.z * k);
        break;
    }
    }
}

int _acmLineEx::_create()
{
    if (IsOff() || !p_)
        return 0;
    const _acmLineExParam& r = *p_;
    SpVector start, centre;
    _startPoint(&start, &centre);
    // A velocityMode other than 0 or 1 leaves this at zero, and the line then moves by
    // acceleration alone.
    SpVector velocity(0.0f, 0.0f, 0.0f);
    if (r.velocityMode == 0) {
        // Separate statements fix the order of the random draws, which C++ leaves open for
        // constructor arguments.
        const float x = _getBetweenValue(r.velocityX[0], r.velocityX[1]);
        const float y = _getBetweenValue(r.velocityY[0], r.velocityY[1]);
        const float z = _getBetweenValue(r.velocityZ[0], r.velocityZ[1]);
        velocity = SpVector(x, y, z);
    } else if (r.velocityMode == 1) {
        const float speed = _getBetweenValue(r.speed[0], r.speed[1]);
        SpVector d(start.x - centre.x, start.y - centre.y, start.z - centre.z);
        // A start on the centre, as with radius 0, gives no direction to normalise, so a random
        // one is taken.
        if (std::sqrt(SpkVectorInnerProduct(&d, &d)) < kEpsilon)
            d = _randomDirection();
        else
            SpkVectorNormalize(&d, &d);
        velocity = _scaled(d, speed);
    }
    const float ax = _getBetweenValue(r.accelerationX[0], r.accelerationX[1]);
    const float ay = _getBetweenValue(r.accelerationY[0], r.accelerationY[1]);
    const float az = _getBetweenValue(r.accelerationZ[0], r.accelerationZ[1]);
    const SpVector acceleration(ax, ay, az);
    const unsigned n = r.pointCount < 2 ? 2u : unsigned(r.pointCount);
    auto* points = static_cast<SpVector*>(SpkHeapAlloc(n * sizeof(SpVector), 0));
    // The record is tried only once the points exist, so the single test below covers both
    // failures.
    void* record = points ? SpkHeapAlloc(sizeof(_line), 0) : nullptr;
    if (!record) {
        if (points)
            SpkHeapFree(points, 0);
        SetErrorAndRelease();
        return 0;
    }
    _line* l = new (record) _line;
    l->points = points;
    l->_setInitParam(this, &start, &velocity, &acceleration);
    // New lines go to the front. Slots are handed out from the front too, so when lines outnumber
    // slots the oldest go unwritten.
    l->next = lines;
    if (lines)
        lines->prev = l;
    lines = l;
    return 1;
}

void _acmLineEx::_deleteCheck()
{
    _line* l = lines;
    while (l) {
        // Read before the record may be freed.
        _line* next = l->next;
        if (l->dead) {
            if (l->prev)
                l->prev->next = next;
            else
                lines = next;
            if (next)
                next->prev = l->prev;
            l->~_line();
            SpkHeapFree(l, 0);
        }
        l = next;
    }
}

// A step of 0 leaves spawning, ageing and the buffers untouched.
void _acmLineEx::ExecCallingNow(SpMatrix* m, float step)
{
    if (IsOff() || step == 0.0f)
        return;
    const _acmLineExParam& r = *p_;
    spawnTimer += step;
    if ((r.emitEnd >= GetMyCounter() || r.emitEnd == -1.0f) && spawnTimer >= r.interval) {
        for (int32_t i = 0; i < r.perSpawn; i++) {
            if (!_create())
                return;
        }
        // Time beyond the interval is dropped, not carried over. With interval 2.5 and step 1,
        // spawns come every 3 steps.
        spawnTimer = 0.0f;
    }
    // Runs before slots are assigned, so dead lines do not take up any.
    _deleteCheck();
    const unsigned pc = unsigned(r.pointCount);
    unsigned k = 0;
    for (_line* l = lines; l; l = l->next, k++) {
        void* out = nullptr;
        // A slot is only a position in the list and changes as lines come and go, so each line
        // rewrites its slot completely. With 5 points per line, slot 2 starts at float 30 or at
        // vertex 20.
        if (k < slotCount) {
            if (r.drawType == 0)
                out = pointBuffer + 3 * k * pc;
            else if (r.drawType == 1)
                out = polygonVertices + 2 * k * pc;
        }
        l->_main(out, step, m, started);
    }
    lineCount = k;
}

uint32_t _acmLineEx::_getLineColor(float age) const
{
    const unsigned n = p_->colorKeys->count;
    const _acmParticleColorKey* c = _key(n - 1);
    if (n == 1)
        return AcmPackColor(c->r, c->g, c->b, c->a);
    float t = age;
    // keyTotal includes the first key's duration, which the walk below does not use. Durations 2,
    // 3 and 5 loop after 10, with the last colour held from 8 to 10.
    if (p_->loopKeys && keyTotal > 0.0f && t >= keyTotal)
        t = std::fmod(t, keyTotal);
    for (unsigned i = 0; i + 1 < n; i++) {
        const _acmParticleColorKey* a = _key(i);
        const _acmParticleColorKey* b = _key(i + 1);
        // A key's duration is the time taken to reach it from the key before. With durations 0, 10
        // and 20, age 15 leaves t = 5 and blends a quarter of the way from key 1 to key 2. The
        // strict comparison skips zero durations, so the division is defined.
        if (b->duration > t) {
            const float f = t / b->duration;
            return AcmPackColor(a->r + (b->r - a->r) * f, a->g + (b->g - a->g) * f, a->b + (b->b - a->b) * f,
                                a->a + (b->a - a->a) * f);
        }
        t -= b->duration;
    }
    return AcmPackColor(c->r, c->g, c->b, c->a);
}

void _acmLineEx::DrawCallingNow(SpMatrix*, float)
{
    if (IsOff() || !lines || lineCount == 0 || p_->drawType != 1 || !polygonVertices)
        return;
    SpkSpangleBase* sp = leafStatus ? leafStatus->spangle : nullptr;
    auto* prim = dynamic_cast<SpkSpanglePrimitive*>(sp);
    if (!prim)
        return;
    // lineCount also counts lines without a slot, so it is cut to what the buffer holds. Three
    // lines of 5 points give strips of 10 vertices and a count of 30.
    const unsigned drawn = lineCount < slotCount ? lineCount : slotCount;
    const unsigned strip = unsigned(p_->pointCount) * 2u;
    drawEntry.entry.vertices = polygonVertices;
    drawEntry.entry.count = drawn * strip;
    drawEntry.entry.stripLength = strip;
    drawEntry.word = -1;
    sp->blendMode = blendMode;
    prim->DrawPrimitiveEntry(SPK_PRIM_ENTRY_TEX_3D, &drawEntry.entry);
}

void _acmLineEx::ExecCallingFinished(SpMatrix*, float) { _release(); }

// Walks the list, so it includes lines already marked dead but not yet removed.
unsigned _acmLineEx::LiveLines() const
{
    unsigned n = 0;
    for (const _line* l = lines; l; l = l->next)
        n++;
    return n;
}

void _acmLineEx::_createQuaternion(SpQuaternion* q, const SpVector* a, const SpVector* b)
{
    SpVector axis;
    SpkVectorOuterProduct(&axis, a, b);
    const float c = SpkVectorInnerProduct(a, b);
    const float axisLength = std::sqrt(SpkVectorInnerProduct(&axis, &axis));
    // At 1 or -1 the square root below would be zero and the vectors would define no axis; such
    // pairs get the identity rotation.
    if (c < 1.0f && c > -1.0f && axisLength > 0.0f) {
        const int angle = SpkArcTan(-c / std::sqrt(1.0f - c * c)) + 0x3fff;
        SpkQuaternionCreate(q, &axis, angle);
        if (q->w >= kEpsilon)
            return;
    }
    SpkQuaternionCreate(q, 0.0f, 0.0f, 0.0f, 1.0f);
}
