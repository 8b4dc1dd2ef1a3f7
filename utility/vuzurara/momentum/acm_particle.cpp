/*
 * Runs a leaf's particle emitters on a fixed pool of records that move between an idle list and a
 * live list. ExecCalling1st checks the cells, allocates the pool and the output array, prepares
 * the scale and colour keys and may run a warm-up, so it has to come before the per-frame calls.
 * The billboard emitter emits in ExecCallingNow but moves its particles and writes their quads in
 * DrawCallingNow, with the step kept in frameStep. The two point-sprite emitters move and write
 * sprites in ExecCallingNow, and their draw call only submits the array. They translate their own
 * records into own_, where p_ then points, so the shared cell, scale, colour and angle code reads
 * one layout.
 */
#include "utility/vuzurara/momentum/acm_particle.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "spangle/kernel/hy_spk_camera.h"
#include "spangle/kernel/hy_spk_env.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "spangle/nn/hy_spk_util.h"
#include "utility/vuzurara/ack_data_inst.h"
#include "utility/vuzurara/ack_mom_lib.h"

namespace {

// Cutoff below which an interval, a warm-up time, a colour length or a distance counts as zero. It
// keeps loops that advance by such a value from never ending, and divisions by it from blowing up.
constexpr float kEpsilon = 0.0001f;

// Null without a current environment, so callers test the result and keep their earlier or default
// axes.
SpkCamera* _camera() { return _gpCurrentEnv ? _gpCurrentEnv->camera : nullptr; }

float _length(const SpVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// A zero vector stays zero instead of being divided by its length, so the result is not always of
// length 1. The w member is left alone.
void _unit(SpVector* v)
{
    const float l = _length(*v);
    if (l > 0.0f) {
        v->x /= l;
        v->y /= l;
        v->z /= l;
    }
}

void _cross(SpVector* out, const SpVector& a, const SpVector& b)
{
    // Built in a local first, so out may be the same object as a or b.
    const SpVector r(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    *out = r;
}

// The mask wraps instead of saturating: 1.0 gives 255, but 2.0 gives 510, which is stored as 254.
// Sums that can pass 1 have to go through _clamp01 first, as _GetParticleColor does for its mixed
// modes.
uint32_t _channel(float c) { return static_cast<uint32_t>(AcmTruncate(c * 255.0f)) & 0xffu; }

float _clamp01(float c) { return c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c); }

// The camera's forward direction, target minus position.
SpVector _forward(SpkCamera* cam)
{
    // The length is the camera's distance to its target, so a caller that needs a unit vector
    // normalises it. The camera must not be null.
    return SpVector(cam->target.x - cam->position.x, cam->target.y - cam->position.y,
                    cam->target.z - cam->position.z);
}

// Plain integration over d: the velocity takes the acceleration, then the
// position the velocity.
template <class P>
void _integrate(P* p, float d)
{
    // The new velocity is used for the move in the same call: from rest, with an acceleration of 2
    // and d of 1, the position advances by 2, not by 0. Swapping the two groups would delay the
    // acceleration by one step.
    p->velocity.x += p->acceleration.x * d;
    p->velocity.y += p->acceleration.y * d;
    p->velocity.z += p->acceleration.z * d;
    p->position.x += p->velocity.x * d;
    p->position.y += p->velocity.y * d;
    p->position.z += p->velocity.z * d;
}

// Pool lists shared by the emitters' particle records.
template <class P>
P* _takeIdle(P*& idle)
{
    // Gives null once the pool is used up. The record still carries its old next pointer into the
    // idle list until _pushLive overwrites it.
    P* p = idle;
    if (p)
        idle = p->next;
    return p;
}

template <class P>
void _pushLive(P* p, P*& live)
{
    // New particles go to the head, so a walk over the live list meets the newest first. The prev
    // pointer has to be right here because _recycle unlinks from the middle of the list through
    // it.
    p->prev = nullptr;
    p->next = live;
    if (live)
        live->prev = p;
    live = p;
}

// Unlinks every dead particle and pushes it on the idle list.
template <class P, class Dead>
void _recycle(P*& live, P*& idle, Dead dead)
{
    P* p = live;
    while (p) {
        // Saved before the unlinking, because a dead record's next pointer is redirected into the
        // idle list below, and following it would continue the walk there.
        P* next = p->next;
        if (dead(p)) {
            if (p->prev)
                p->prev->next = p->next;
            else
                live = p->next;
            if (p->next)
                p->next->prev = p->prev;
            // The idle list is only followed through next. The record freed last is handed out
            // first.
            p->prev = nullptr;
            p->next = idle;
            idle = p;
        }
        p = next;
    }
}

}  // namespace

// Red takes the top byte and alpha the lowest: (1, 0, 0, 1) packs to 0xff0000ff. The fade in the
// node emitter relies on alpha being the low byte.
uint32_t AcmPackColor(float r, float g, float b, float a)
{
    return (_channel(r) << 24) | (_channel(g) << 16) | (_channel(b) << 8) | _channel(a);
}

// With pointSprites set, the constructor stops before reading a parameter record, since the
// derived emitters have other record layouts. They fill own_, point p_ at it and call _AcceptParam
// themselves.
_acmParticleBillboardEx::_acmParticleBillboardEx(_ackTrunkStatus* trunk, _ackBranchStatus* branch,
                                                 _ackLeafStatus* leaf, bool pointSprites)
    : _ackMomBase(trunk, branch, leaf),
      screenRight(1.0f, 0.0f, 0.0f),
      screenUp(0.0f, 1.0f, 0.0f),
      blendMode(3),
      patternCount(1),
      patternOrder(0),
      createdCount(0),
      columns(1),
      rows(1),
      vertexCount(0),
      frameStep(0.0f),
      emitTimer(0.0f),
      elapsed(0.0f),
      scaleLength(0.0f),
      colorLength(0.0f),
      scaleSlopeX(0.0f),
      scaleSlopeY(0.0f),
      cellWidth(1.0f),
      cellHeight(1.0f),
      firstColor(0),
      drawEntry{{nullptr, 0, 4}, -1},
      texture(nullptr),
      pool(nullptr),
      liveList(nullptr),
      idleList(nullptr),
      vertices(nullptr),
      orientations(nullptr),
      scaleSpline(nullptr),
      p_(nullptr),
      pointSprites_(pointSprites),
      coordMode_(0)
{
    SetTag("MPBE");
    state |= ACK_MOM_DRAWS;
    SpkMatrixUnit(&billboardMatrix);
    // Cleared first, so a field that a derived emitter does not copy into own_ reads as 0 in the
    // shared code.
    std::memset(static_cast<void*>(&own_), 0, sizeof(own_));
    if (pointSprites)
        return;  // the point-sprite emitter reads its own record
    p_ = static_cast<const _acmParticleParam*>(AcmParamRecord(this, sizeof(_acmParticleParam)));
    if (p_)
        _AcceptParam();
}

void _acmParticleBillboardEx::_AcceptParam()
{
    // The key tables are checked once here, and _scaleKey and _colorKey index them afterwards
    // without a check of their own. Either table failing turns the module off.
    if (!AcmGoalKeysValid(this, p_->scaleKeys, sizeof(_acmParticleScaleKey)) ||
        !AcmGoalKeysValid(this, p_->colorKeys, sizeof(_acmParticleColorKey))) {
        _off();
        return;
    }
    // Scale curve 1 needs at least two keys: two give the linear slopes and more give a spline,
    // while with fewer _Scale would have nothing to evaluate.
    if (p_->scaleCurve == 1 && (!p_->scaleKeys || p_->scaleKeys->count < 2))
        _off();
}

// A call from a destructor runs this class's own _Release, even for a derived emitter. Each
// derived destructor therefore calls _Release too, to free its own arrays before this one runs.
_acmParticleBillboardEx::~_acmParticleBillboardEx() { _Release(); }

_ackMomBase* _acmParticleBillboardEx::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmParticleBillboardEx(trunk, branch, leaf);
}

unsigned _acmParticleBillboardEx::GetId() { return 101; }

// The index must be below scaleKeys->count, and the table must not be null; callers take the count
// first.
const _acmParticleScaleKey* _acmParticleBillboardEx::_scaleKey(unsigned i) const
{
    return static_cast<const _acmParticleScaleKey*>(p_->scaleKeys->entries[i]->record);
}

const _acmParticleColorKey* _acmParticleBillboardEx::_colorKey(unsigned i) const
{
    return static_cast<const _acmParticleColorKey*>(p_->colorKeys->entries[i]->record);
}

// Null when the leaf has no spangle or one that is not a primitive spangle. The draw calls then
// skip the submission.
SpkSpanglePrimitive* _acmParticleBillboardEx::_primitive() const
{
    return leafStatus ? dynamic_cast<SpkSpanglePrimitive*>(leafStatus->spangle) : nullptr;
}

float _acmParticleBillboardEx::_getBetweenValue(const _acmParticleRange& r) const
{
    // A range with equal ends gives that value whatever the random fraction is, which is how a
    // record fixes a quantity.
    return r.min + _ackGetEasyRndFloatAuto() * (r.max - r.min);
}

void _acmParticleBillboardEx::_RandomDirection(SpVector* u) const
{
    // The point is picked in a cube and then normalised, so directions toward the cube's corners
    // come up more often than those along the axes.
    u->x = SpkRandom(2.0f) - 1.0f;
    u->y = SpkRandom(2.0f) - 1.0f;
    u->z = SpkRandom(2.0f) - 1.0f;
    u->w = 0.0f;
    _unit(u);
}

void _acmParticleBillboardEx::_InitParticleList()
{
    // Chains the whole pool in index order: with three records the idle list runs 0, 1, 2, null.
    // It may only run once the pool has been allocated, and it forgets particles that were live.
    std::memset(static_cast<void*>(pool), 0, sizeof(_stParticle) * static_cast<size_t>(p_->maxParticles));
    for (int32_t i = 0; i < p_->maxParticles; i++) {
        // The slot stays with the record through every reuse. It is the record's index into
        // orientations, so a particle finds its own matrix without a search.
        pool[i].slot = i;
        pool[i].dead = 0;
        pool[i].prev = nullptr;
        pool[i].next = i + 1 < p_->maxParticles ? &pool[i + 1] : nullptr;
    }
    liveList = nullptr;
    idleList = pool;
}

_stParticle* _acmParticleBillboardEx::_GetIdlingParticle() { return _takeIdle(idleList); }

void _acmParticleBillboardEx::_DeleteParticle()
{
    _recycle(liveList, idleList, [](const _stParticle* p) { return p->dead != 0; });
}

unsigned _acmParticleBillboardEx::LiveCount() const
{
    // Dead records are skipped because billboard particles die during the draw call and stay
    // linked until _DeleteParticle runs in the next ExecCallingNow.
    unsigned n = 0;
    for (const _stParticle* p = liveList; p; p = p->next)
        if (!p->dead)
            n++;
    return n;
}

// Prepares the scale curve by key count: two keys become a start value and a slope, more become a
// spline, and fewer count as success with nothing made. It returns 0 only when the key array or
// the spline can't be made. A null scaleSpline later tells _Scale to use the linear form.
int _acmParticleBillboardEx::_CreateSplineObject()
{
    const unsigned n = p_->scaleKeys ? p_->scaleKeys->count : 0;
    if (n == 2) {
        const _acmParticleScaleKey* k0 = _scaleKey(0);
        const _acmParticleScaleKey* k1 = _scaleKey(1);
        // Example for the slopes: a first key of 1 with duration 0 and a second of 3 with duration
        // 20 give a slope of 0.1, so _GetLinearScale returns 2 at time 10.
        scaleLength = k0->duration + k1->duration;
        // A second key without duration holds the first key's scale rather
        // than dividing by zero.
        scaleSlopeX = k1->duration > 0.0f ? (k1->x - k0->x) / k1->duration : 0.0f;
        scaleSlopeY = k1->duration > 0.0f ? (k1->y - k0->y) / k1->duration : 0.0f;
        return 1;
    }
    if (n < 2)
        return 1;  // only a scale curve that is read needs keys; that one was checked at set-up
    auto* keys = static_cast<SpkInterpolationKBSpline::Key*>(
        SpkHeapAlloc(static_cast<unsigned>(sizeof(SpkInterpolationKBSpline::Key) * n), 0));
    if (!keys)
        return 0;
    float time = 0.0f;
    for (unsigned i = 0; i < n; i++) {
        const _acmParticleScaleKey* k = _scaleKey(i);
        // Records hold durations while the spline wants absolute times, hence the running sum:
        // durations 0, 10 and 5 put the keys at 0, 10 and 15. The last sum is also the curve's
        // length.
        time += k->duration;
        SpkInterpolationKBSpline::SetKey(keys[i], time, k->x, k->y, 0.0f, k->tension, k->continuity, k->bias,
                                         k->easeTo, k->easeFrom);
    }
    scaleLength = time;
    scaleSpline = new SpkInterpolationKBSpline;
    const int made = scaleSpline ? scaleSpline->Create(keys, n) : 0;
    // The key array is scratch memory for Create and is freed whether or not Create succeeds.
    SpkHeapFree(keys, 0);
    return made;
}

// Works out the cell grid and the playing order, and returns 0 only after turning the module off.
// Without pattern animation the constructor's single cell stays, which covers the whole texture.
int _acmParticleBillboardEx::_StartCells()
{
    const _acmParticleParam& r = *p_;
    if (r.patternAnim != 1)
        return 1;
    columns = r.columns < 1 ? 1 : r.columns;
    // A missing row count means a square grid: 4 columns and 0 rows give 16 patterns, numbered 0
    // to 15. The check below keeps the start and end patterns inside that range.
    rows = r.rows > 0 ? r.rows : columns;
    patternCount = columns * rows;
    if (GetLeafTextureCount() == 0 || r.textureIndex < 0 ||
        static_cast<unsigned>(r.textureIndex) >= GetLeafTextureCount() || r.startPattern < 0 ||
        r.startPattern >= patternCount || r.endPattern < 0 || r.endPattern >= patternCount) {
        _off();
        return 0;
    }
    // Orders 0 and 1 count up, 2 and 3 count down. Orders 1 and 2 run past the edge of the grid
    // and wrap, because the end lies on the other side of the start from the direction of play.
    if (r.backward == 1)
        patternOrder = r.startPattern < r.endPattern ? 2 : 3;
    else
        patternOrder = r.startPattern < r.endPattern ? 0 : 1;
    return 1;
}

int _acmParticleBillboardEx::_StartTexture()
{
    const _acmParticleParam& r = *p_;
    const unsigned kind = leafStatus ? leafStatus->resourceKind : ~0u;
    // A missing leafStatus gives a kind that matches neither accepted value, so texture becomes
    // null and the function returns before leafStatus is used below.
    texture = (kind == 0 || kind == 8) && r.textureIndex >= 0 ? GetLeafTexture(unsigned(r.textureIndex)) : nullptr;
    if (!texture)
        return 0;
    // Point sprites skip this because _WriteSprite puts the surface number into each sprite
    // instead.
    if (!pointSprites_)
        leafStatus->spangle->SetTextureSurfaceNumber(r.textureSurface);
    // The quads and sprites already hold the leaf's translation, so they are
    // drawn with the view matrix alone rather than through the spangle's
    // world matrix.
    leafStatus->spangle->primitiveFlags |= SPK_PRIM_NO_WORLD_MATRIX;
    return 1;
}

// Runs after _StartCells, whose columns and rows set the cell size here, and before any warm-up,
// which reads scaleLength. At least one colour key is needed in every colour mode, since
// firstColor comes from it.
int _acmParticleBillboardEx::_StartKeys()
{
    const _acmParticleParam& r = *p_;
    blendMode = r.blendMode;
    if (r.scaleCurve && !_CreateSplineObject())
        return 0;
    const unsigned colors = r.colorKeys ? r.colorKeys->count : 0;
    if (colors == 0)
        return 0;
    colorLength = 0.0f;
    for (unsigned i = 0; i < colors; i++) {
        // A negative duration would make the running total go backwards, so the whole set is
        // refused and the caller turns the module off.
        if (_colorKey(i)->duration < 0.0f)
            return 0;
        colorLength += _colorKey(i)->duration;
    }
    const _acmParticleColorKey* k0 = _colorKey(0);
    firstColor = AcmPackColor(k0->r, k0->g, k0->b, k0->a);
    cellWidth = 1.0f / static_cast<float>(columns);
    cellHeight = 1.0f / static_cast<float>(rows);
    return 1;
}

// Sets the emitter up in dependency order: cells, pool and output, texture, orientations, lists,
// keys, then the warm-up that uses them all. After a failure the arrays already made stay until
// _Release frees them.
void _acmParticleBillboardEx::ExecCalling1st(SpMatrix*, float)
{
    if (IsOff() || !_StartCells())
        return;
    const _acmParticleParam& r = *p_;
    pool = AcmKitArray<_stParticle>(r.maxParticles);
    if (!pool || !_AllocOutput() || !_StartTexture()) {
        _off();
        return;
    }
    if (r.facing == 2) {
        // One matrix for each pool slot, needed only when quads keep the direction chosen at
        // birth.
        orientations = AcmKitArray<SpMatrix>(r.maxParticles);
        if (!orientations) {
            _off();
            return;
        }
    }
    _InitParticleList();
    if (!_StartKeys()) {
        _off();
        return;
    }
    // The timer starts full, so the first frame emits at once instead of after one interval.
    emitTimer = r.interval;
    // Both values must be above the cutoff; an interval of 0 would never move t forward. With an
    // interval of 5 and a warm-up of 12, bursts happen at 0, 5 and 10, and each is followed by one
    // step of 5 for the particles alive.
    if (r.interval > kEpsilon && r.warmUp > kEpsilon) {
        for (float t = 0.0f; t < r.warmUp; t += r.interval) {
            _Emit(nullptr, true);
            for (_stParticle* p = liveList; p; p = p->next)
                _ParticlePreExec(p, r.interval);
            _DeleteParticle();
        }
    }
}

int _acmParticleBillboardEx::_AllocOutput()
{
    // Each particle needs four vertices. The widening comes before the multiplication, so a large
    // particle count can't overflow 32 bits on the way to the allocator.
    vertices = AcmKitArray<_spkPrimitivePolygon>(int64_t(p_->maxParticles) * 4);
    return vertices != nullptr;
}

// Tests the limit before each particle, so a burst can end part way: with a limit of 25 and 20
// created, a burst of 10 yields 5. Limit mode 1 counts particles and mode 2 compares elapsed time,
// which does not advance in the warm-up and is not tested there.
void _acmParticleBillboardEx::_Emit(const SpMatrix* leafMatrix, bool warmUp)
{
    const _acmParticleParam& r = *p_;
    for (int32_t i = 0; i < r.emitCount; i++) {
        if (warmUp) {
            if (r.limitMode == 1 && static_cast<float>(createdCount) >= r.limit)
                return;
        } else {
            if (r.limitMode == 2 && elapsed >= r.limit)
                return;
            if (r.limitMode == 1 && createdCount >= AcmTruncate(r.limit))
                return;
        }
        // With no idle record left, _CreateParticle gets null and does nothing, so createdCount
        // counts only particles that really started.
        _CreateParticle(_GetIdlingParticle(), leafMatrix);
        // Reset only once an attempt gets past the limit, so a burst the limit blocks leaves the
        // timer full.
        if (!warmUp)
            emitTimer = 0.0f;
    }
}

// One coarse warm-up step: ageing, colour time, scale time and movement, but no cell animation and
// no output. The colour time may run past its length here; _CheckColorFrame brings it back in the
// first normal frame.
void _acmParticleBillboardEx::_ParticlePreExec(_stParticle* p, float d)
{
    if (p->dead || _CheckDelete(p, d))
        return;
    p->colorTime += d;
    p->scaleTime += d;
    // A looping curve keeps the excess: with a length of 10, a time of 8 and a step of 5, the time
    // becomes 3. Otherwise it stops at 10.
    if (p->scaleTime >= scaleLength)
        p->scaleTime = p_->scaleLoop == 1 ? p->scaleTime - scaleLength : scaleLength;
    _integrate(p, d);
}

void _acmParticleBillboardEx::ExecCallingNow(SpMatrix* m, float step)
{
    if (IsOff())
        return;
    // Kept for DrawCallingNow, which moves the particles by this step. Here only the clocks, the
    // emission and the camera data advance.
    frameStep = step;
    emitTimer += step;
    elapsed += step;
    if (emitTimer >= p_->interval)
        _Emit(m, false);
    SpkCamera* cam = _camera();
    if (cam && p_->facing == 0) {
        // Transposing a rotation inverts it, so this undoes the view's turn and makes quads face
        // the camera. The translation is reset because only the rotation may act on the quad; its
        // position is applied separately.
        SpkMatrixTranspose(&billboardMatrix, cam->GetMatrix());
        const SpVector zero(0.0f, 0.0f, 0.0f);
        SpkMatrixSetTranslate(&billboardMatrix, &zero);
    }
    // The velocity-aligned modes measure their angle against these axes in the draw call, so they
    // have to be current by then.
    if (p_->rotationMode >= 2)
        _ScreenAxes();
    // Returns the particles that died in the previous draw call to the idle list.
    _DeleteParticle();
}

void _acmParticleBillboardEx::ExecCallingFinished(SpMatrix*, float) { _Release(); }

// Builds the rotation that turns the z axis onto d, which is expected to have length 1. The axis
// is z cross d, whose length is the sine of the angle, and d.z is the cosine.
void _acmParticleBillboardEx::_createQuaternion(SpMatrix* out, const SpVector* d) const
{
    const SpVector z(0.0f, 0.0f, 1.0f);
    SpVector axis;
    _cross(&axis, z, *d);
    const float c = d->z;
    const float axisLength = _length(axis);
    if (c >= 1.0f || axisLength < 1e-12f) {
        // Already along z: there is no axis to turn about, and no turn is needed.
        if (c > 0.0f) {
            SpkMatrixUnit(out);
            return;
        }
    }
    // The angle comes from an arc tangent shifted by about a quarter turn, in units of 65536 to
    // the turn. For d at right angles to z the arc tangent is 0 and the angle 0x3fff, about 90
    // degrees. The half angle below is what a quaternion stores.
    const int angle = c < 1.0f ? SpkArcTan(-c / std::sqrt(1.0f - c * c)) + 0x3fff : 0;
    float s = 0.0f, co = 1.0f;
    SpkSinCos(&s, &co, angle / 2);
    SpQuaternion q;
    // A direction of exactly -z, or a zero vector, has no usable axis. It gets the zero rotation,
    // which avoids dividing by the axis length.
    if (co < kEpsilon || axisLength < 1e-12f) {
        SpRotation none;
        none.x = none.y = none.z = 0;
        SpkRotationToQuaternionXYZ(&q, &none);
    } else {
        q.x = axis.x * s / axisLength;
        q.y = axis.y * s / axisLength;
        q.z = axis.z * s / axisLength;
        q.w = co;
    }
    SpkQuaternionQuaternionToMatrix(out, &q);
}

// Picks from the same run of patterns that _SetPatternAnimation plays, including the wrap. With
// order 1, start 6, end 1 and 8 patterns, four values are possible: 6, 7, 8 and 9, of which the
// last two become 0 and 1.
int _acmParticleBillboardEx::_getRandomPattern() const
{
    const int s = p_->startPattern, e = p_->endPattern, n = patternCount;
    int r = 0;
    switch (patternOrder) {
    case 0:
        return e >= s ? s + int(SpkRandomI(unsigned(e - s + 1))) : s;
    case 1:
        r = s + int(SpkRandomI(unsigned(e + n - s + 1)));
        return r >= n ? r - n : r;
    case 2:
        r = e + int(SpkRandomI(unsigned(s + n - e + 1)));
        return r >= n ? r - n : r;
    default:
        return e + int(SpkRandomI(unsigned(s - e + 1)));
    }
}

// Starts a record taken from the idle list and links it as live; null returns 0 without counting.
// The position is settled before the velocity because the radial mode derives its direction from
// it. Records are reused, so the ageing and animation fields are set afresh.
int _acmParticleBillboardEx::_CreateParticle(_stParticle* p, const SpMatrix* leafMatrix)
{
    if (!p)
        return 0;
    const _acmParticleParam& r = *p_;
    if (r.facing == 2) {
        SpVector d(_getBetweenValue(r.directionX), _getBetweenValue(r.directionY), _getBetweenValue(r.directionZ));
        _unit(&d);
        _createQuaternion(&orientations[p->slot], &d);
    }
    SpVector q(r.origin[0], r.origin[1], r.origin[2]);
    SpkCamera* cam = r.cameraOrigin ? _camera() : nullptr;
    if (cam) {
        SpVector f = _forward(cam);
        _unit(&f);
        SpVector right;
        _cross(&right, f, SpVector(0.0f, 1.0f, 0.0f));
        _unit(&right);
        // The origin is read relative to the camera: x along its right, y straight up in the
        // world, z backwards. An origin of (0, 0, -50) therefore lies 50 units in front of the
        // camera.
        q.x = cam->position.x + right.x * r.origin[0] - f.x * r.origin[2];
        q.y = cam->position.y + right.y * r.origin[0] + r.origin[1] - f.y * r.origin[2];
        q.z = cam->position.z + right.z * r.origin[0] - f.z * r.origin[2];
    }
    SpVector pos = q;
    SpVector u;
    const float sx = r.boxSize[0], sy = r.boxSize[1], sz = r.boxSize[2];
    switch (r.emitShape) {
    case 0: {
        // The distance is drawn evenly between 0 and the radius, so particles are denser near the
        // centre than an even fill of the sphere would be.
        const float k = SpkRandom(r.radius);
        _RandomDirection(&u);
        pos.x += u.x * k, pos.y += u.y * k, pos.z += u.z * k;
        break;
    }
    case 1:
        _RandomDirection(&u);
        pos.x += u.x * r.radius, pos.y += u.y * r.radius, pos.z += u.z * r.radius;
        break;
    case 2:
        pos.x += SpkRandom(sx) - sx / 2.0f;
        pos.y += SpkRandom(sy) - sy / 2.0f;
        pos.z += SpkRandom(sz) - sz / 2.0f;
        break;
    case 3: {
        // The face number picks the pinned axis by face / 2 and the side by its lowest bit: face 3
        // fixes y at -sy / 2 and leaves x and z random. Faces are picked without regard to their
        // area.
        const unsigned face = SpkRandomI(6);
        const float x = face / 2 == 0 ? (face == 0 ? sx : -sx) / 2.0f : SpkRandom(sx) - sx / 2.0f;
        const float y = face / 2 == 1 ? (face == 2 ? sy : -sy) / 2.0f : SpkRandom(sy) - sy / 2.0f;
        const float z = face / 2 == 2 ? (face == 4 ? sz : -sz) / 2.0f : SpkRandom(sz) - sz / 2.0f;
        pos.x += x, pos.y += y, pos.z += z;
        break;
    }
    default:
        break;
    }
    // Added once at birth, the translation leaves the particle where it was born when the leaf
    // moves on. Without worldSpace, _ParticleMainExec adds the leaf's current translation every
    // frame instead.
    if (!pointSprites_ && r.worldSpace == 1 && leafMatrix) {
        pos.x += leafMatrix->m[12];
        pos.y += leafMatrix->m[13];
        pos.z += leafMatrix->m[14];
    }
    pos.w = 0.0f;
    p->position = pos;
    if (r.velocityMode == 0) {
        p->velocity = SpVector(_getBetweenValue(r.velocityX), _getBetweenValue(r.velocityY),
                               _getBetweenValue(r.velocityZ));
    } else if (r.velocityMode == 1) {
        SpVector dir(pos.x - q.x, pos.y - q.y, pos.z - q.z);
        const float k = r.speed.min + SpkRandom(r.speed.max - r.speed.min);
        // A particle born right at the origin has no outward direction, so a random one is used.
        if (_length(dir) < kEpsilon)
            _RandomDirection(&dir);
        else
            _unit(&dir);
        p->velocity = SpVector(dir.x * k, dir.y * k, dir.z * k);
    }
    // Point sprites get the leaf's translation only now, after the velocity, so it does not enter
    // the radial direction. Bit 1 of coordMode_ fixes the birth place in the world, and bit 2
    // turns the ranged velocity with the leaf.
    if (pointSprites_ && leafMatrix) {
        if (r.velocityMode == 0 && (coordMode_ & 2)) {
            SpMatrix rot;
            SpkMatrixGetRotate(&rot, leafMatrix);
            SpVector v;
            SpkMatrixCalcVector(&v, &rot, &p->velocity);
            p->velocity = v;
        }
        if (coordMode_ & 1) {
            p->position.x += leafMatrix->m[12];
            p->position.y += leafMatrix->m[13];
            p->position.z += leafMatrix->m[14];
        }
    }
    p->acceleration =
        SpVector(_getBetweenValue(r.accelX), _getBetweenValue(r.accelY), _getBetweenValue(r.accelZ));
    const float w = _getBetweenValue(r.width);
    // Keeps the ratio of the two minimum sizes: with minimums of 10 by 20, a drawn width of 15
    // gives a height of 30.
    const float h = r.keepAspect ? w / r.width.min * r.height.min : _getBetweenValue(r.height);
    // 182.04445 is 65536 / 360, which turns degrees into 16-bit angle units: 90 degrees becomes
    // 16384.
    p->angle = AcmTruncate(_getBetweenValue(r.angle) * 182.04445f);
    // A random remainder keeps particles of one burst from changing cells in the same frame.
    p->cellTimer = r.randomStart ? SpkRandom(r.frameTime) : r.frameTime;
    p->pattern = r.patternAnim != 1 ? 0 : (r.randomStart ? _getRandomPattern() : r.startPattern);
    // Half sizes in strip order: top left, bottom left, top right, bottom right. _ParticleMainExec
    // lays out its texture coordinates in the same order, and the point sprites read the third
    // corner to get their size.
    const float corners[4][2] = {{-w / 2, h / 2}, {-w / 2, -h / 2}, {w / 2, h / 2}, {w / 2, -h / 2}};
    float s = 0.0f, c = 1.0f;
    // Rotation mode 1 turns the corners once at birth, so the draw call adds no further turn for
    // it.
    if (r.rotationMode == 1 && !pointSprites_)
        SpkSinCos(&s, &c, p->angle);
    for (int i = 0; i < 4; i++) {
        const float x = corners[i][0], y = corners[i][1];
        p->corners[i][0] = r.rotationMode == 1 ? x * c - y * s : x;
        p->corners[i][1] = r.rotationMode == 1 ? x * s + y * c : y;
    }
    p->dead = 0;
    // The meaning depends on deathMode: remaining time in mode 0, but a speed threshold in modes 1
    // and 2.
    p->life = r.life;
    p->scaleTime = p->colorTime = 0.0f;
    _pushLive(p, liveList);
    createdCount++;
    return 1;
}

// Moves one cell on in the direction of patternOrder; at the end it jumps to the start pattern
// when looping and otherwise stays on the last cell.
void _acmParticleBillboardEx::_SetPatternAnimation(int32_t* pattern) const
{
    const int s = p_->startPattern, e = p_->endPattern, n = patternCount;
    const bool loop = p_->patternLoop != 0;
    const int now = *pattern;
    int next = now;
    switch (patternOrder) {
    case 0:
        next = now + 1;
        if (next > e || next >= n)
            next = loop ? s : now;
        break;
    case 1:
        // Wraps at the grid's edge before testing for the end: with start 6, end 1 and 8 patterns
        // the cells run 6, 7, 0, 1, then back to 6 when looping or 1 again when not.
        next = now + 1;
        if (next >= n)
            next = 0;
        if (next == e + 1)
            next = loop ? s : next - 1;
        break;
    case 2:
        // The mirror case: with start 1, end 6 and 8 patterns the cells run 1, 0, 7, 6.
        next = now - 1;
        if (next < 0)
            next = n - 1;
        if (next == e - 1)
            next = loop ? s : next + 1;
        break;
    default:
        next = now - 1;
        if (next < e)
            next = loop ? s : now;
        break;
    }
    *pattern = next;
}

// Fills uv with left, top, right and bottom. Pattern 5 on a grid of 4 by 2 is column 1, row 1, and
// gives 0.25, 0.5, 0.5 and 1.0.
void _acmParticleBillboardEx::_SetUVParam(int32_t pattern, float uv[4]) const
{
    const int col = pattern % columns;
    const int row = pattern / columns;
    uv[0] = static_cast<float>(col) * cellWidth;
    uv[1] = static_cast<float>(row) * cellHeight;
    uv[2] = static_cast<float>(col + 1) * cellWidth;
    uv[3] = static_cast<float>(row + 1) * cellHeight;
}

void _acmParticleBillboardEx::_GetLinearScale(float t, float* sx, float* sy) const
{
    *sx = scaleSlopeX * t + _scaleKey(0)->x;
    *sy = scaleSlopeY * t + _scaleKey(0)->y;
}

// Turns a velocity into a sprite angle by projecting it onto the screen axes and taking the cosine
// c of its angle from screen up. A velocity with no visible sideways or upward part gives c = 0, a
// quarter turn.
int _acmParticleBillboardEx::_Vector2Angle(const SpVector& v) const
{
    const float a = v.x * screenRight.x + v.y * screenRight.y + v.z * screenRight.z;
    const float b = v.x * screenUp.x + v.y * screenUp.y + v.z * screenUp.z;
    const float l = std::sqrt(a * a + b * b);
    float c = l > 0.0f ? b / l : 0.0f;
    // The arc cosine can't tell left from right. Negating c for rightward motion gives the half
    // turn minus the angle: 60 degrees right of up becomes 120, which lies on the same line as
    // -60.
    if (a > 0.0f)
        c = -c;
    if (p_->rotationMode == 2)
        return SpkArcCos(c);
    // The piecewise mode replaces the arc cosine by a line through c = 1 whose slope k depends on
    // the size of c and on whether both projections share a sign. Up (c = 1) gives 0, c = 0 gives
    // 16384 and down (c = -1) gives 32768, the quarter and half turn.
    const bool same = a * b > 0.0f;
    const float ac = std::fabs(c);
    float k = -16384.0f;
    if (ac > 0.9f)
        k = -16384.0f;
    else if (ac > 0.8f)
        k = same ? -15000.0f : -21500.0f;
    else if (ac > 0.6f)
        k = same ? -14200.0f : -27000.0f;
    else if (ac > 0.4f)
        k = same ? -15000.0f : -23500.0f;
    else if (ac > 0.2f)
        k = same ? -15600.0f : -20000.0f;
    return AcmTruncate((c - 1.0f) * k);
}

// Marks the particle dead but leaves it linked, since callers are walking the live list;
// _DeleteParticle unlinks it later. Any deathMode other than 0, 1 or 2 never ends a particle here.
bool _acmParticleBillboardEx::_CheckDelete(_stParticle* p, float step)
{
    switch (p_->deathMode) {
    case 0:
        p->life -= step;
        if (p->life <= 0.0f)
            p->dead = 1;
        break;
    case 1:
        if (_length(p->velocity) >= p->life)
            p->dead = 1;
        break;
    case 2:
        if (_length(p->velocity) <= p->life)
            p->dead = 1;
        break;
    default:
        break;
    }
    return p->dead != 0;
}

void _acmParticleBillboardEx::_CheckColorFrame(float* colorTime, float step) const
{
    *colorTime += step;
    // The length test comes first because subtracting a length of 0 would loop for ever. A loop is
    // used since the warm-up can leave the time several lengths ahead: 65 with a length of 30
    // comes back to 5.
    if (p_->colorLoop && colorLength > kEpsilon) {
        while (*colorTime >= colorLength)
            *colorTime -= colorLength;
    } else if (*colorTime > colorLength) {
        *colorTime = colorLength;
    }
}

// Mode 1 returns the spangle's material colour and mode 0 the key colour. Mode 2 adds the two,
// mode 3 multiplies them, and another mode or a missing spangle leaves the key colour, clamped.
uint32_t _acmParticleBillboardEx::_GetParticleColor(float t) const
{
    const SpkSpangleBase* sp = leafStatus ? leafStatus->spangle : nullptr;
    if (p_->colorMode == 1)
        return sp ? AcmPackColor(sp->materialColor.r, sp->materialColor.g, sp->materialColor.b,
                                 sp->materialColor.a)
                  : firstColor;
    float c[4];
    const unsigned n = p_->colorKeys->count;
    if (n == 1 || colorLength < kEpsilon) {
        for (int i = 0; i < 4; i++)
            c[i] = static_cast<float>((firstColor >> (24 - 8 * i)) & 0xffu) * (1.0f / 255.0f);
    } else {
        // Starts from the last key, which holds once t has passed all the blends. Each blend lasts
        // the duration of its second key: with durations 0, 10 and 20, t = 15 leaves 5 after the
        // first blend and lands a quarter of the way from key 1 to key 2. A key of duration 0 is
        // stepped over, so it never divides.
        const _acmParticleColorKey* last = _colorKey(n - 1);
        c[0] = last->r, c[1] = last->g, c[2] = last->b, c[3] = last->a;
        for (unsigned i = 0; i + 1 < n; i++) {
            const _acmParticleColorKey* a = _colorKey(i);
            const _acmParticleColorKey* b = _colorKey(i + 1);
            if (t < b->duration) {
                const float f = t / b->duration;
                c[0] = a->r + (b->r - a->r) * f;
                c[1] = a->g + (b->g - a->g) * f;
                c[2] = a->b + (b->b - a->b) * f;
                c[3] = a->a + (b->a - a->a) * f;
                break;
            }
            t -= b->duration;
        }
    }
    if (p_->colorMode == 0)
        return AcmPackColor(c[0], c[1], c[2], c[3]);
    if (sp && (p_->colorMode == 2 || p_->colorMode == 3)) {
        const SpColorReal& mc = sp->materialColor;
        const float m[4] = {float(_channel(mc.r)) / 255.0f, float(_channel(mc.g)) / 255.0f,
                            float(_channel(mc.b)) / 255.0f, float(_channel(mc.a)) / 255.0f};
        for (int i = 0; i < 4; i++)
            c[i] = p_->colorMode == 2 ? c[i] + m[i] : c[i] * m[i];
    }
    // Clamped because an added colour can pass 1: 0.8 + 0.5 has to end at 255, where the mask in
    // _channel would wrap it to a dark value.
    return AcmPackColor(_clamp01(c[0]), _clamp01(c[1]), _clamp01(c[2]), _clamp01(c[3]));
}

void _acmParticleBillboardEx::_NextCell(int32_t* pattern, float* cellTimer, float step, float uv[4])
{
    uv[0] = uv[1] = 0.0f;
    uv[2] = uv[3] = 1.0f;
    if (p_->patternAnim != 1)
        return;
    // Changes at most one cell per call and drops any excess time. With a frameTime of 4 and a
    // step of 1, the fourth call changes the cell.
    if (*cellTimer > step) {
        *cellTimer -= step;
    } else {
        *cellTimer = p_->frameTime;
        _SetPatternAnimation(pattern);
    }
    _SetUVParam(*pattern, uv);
}

void _acmParticleBillboardEx::_Scale(float* scaleTime, float step, float* sx, float* sy)
{
    *sx = *sy = 1.0f;
    if (p_->scaleCurve != 1)
        return;
    *scaleTime += step;
    // A looping curve restarts at exactly 0 and drops the excess, unlike the warm-up step, which
    // carries it over.
    if (*scaleTime > scaleLength)
        *scaleTime = p_->scaleLoop == 1 ? 0.0f : scaleLength;
    // No spline here means exactly two keys, whose slopes _CreateSplineObject has set.
    if (scaleSpline) {
        float z = 0.0f;
        scaleSpline->GetPosition(*sx, *sy, z, *scaleTime);
    } else {
        _GetLinearScale(*scaleTime, sx, sy);
    }
}

void _acmParticleBillboardEx::_Move(_stParticle* p, float step) { _integrate(p, step); }

void _acmParticleBillboardEx::_ScreenAxes()
{
    SpkCamera* cam = _camera();
    if (!cam)
        return;
    const SpVector forward = _forward(cam);
    const SpVector up(0.0f, 1.0f, 0.0f);
    // The forward vector needs no normalising because both products are brought to length 1
    // afterwards. When the camera looks straight up or down both stay zero, and _Vector2Angle then
    // falls back to c = 0. Without a camera the previous axes stay.
    _cross(&screenRight, forward, up);
    _cross(&screenUp, screenRight, forward);
    _unit(&screenRight);
    _unit(&screenUp);
}

// Advances one particle by a frame and appends its quad. The death test follows the move, so a
// speed threshold sees this frame's velocity, and a particle that dies adds no vertices.
void _acmParticleBillboardEx::_ParticleMainExec(_stParticle* p, float step, const SpMatrix* leafMatrix)
{
    if (p->dead)
        return;
    const _acmParticleParam& r = *p_;
    float uv[4];
    _NextCell(&p->pattern, &p->cellTimer, step, uv);
    float sx = 1.0f, sy = 1.0f;
    _Scale(&p->scaleTime, step, &sx, &sy);
    SpVector local[4];
    if (r.facing == 1) {
        SpkCamera* cam = _camera();
        SpVector right(1.0f, 0.0f, 0.0f);
        if (cam) {
            _cross(&right, _forward(cam), SpVector(0.0f, 1.0f, 0.0f));
            _unit(&right);
        }
        // The upright billboard turns only about the vertical. k is the left edge, so side 1 gives
        // the two left corners and side -1 the two right ones; the height keeps the world's y.
        const float k = p->corners[0][0] * sx;
        for (int i = 0; i < 4; i++) {
            const float side = i < 2 ? 1.0f : -1.0f;
            local[i] = SpVector(side * right.x * k, p->corners[i][1] * sy, side * right.z * k);
        }
    } else {
        for (int i = 0; i < 4; i++)
            local[i] = SpVector(p->corners[i][0] * sx, p->corners[i][1] * sy, 0.0f);
    }
    _Move(p, step);
    SpMatrix m;
    SpkMatrixUnit(&m);
    // Takes only the leaf's translation; its rotation and scale do not reach the quads.
    if (r.worldSpace != 1 && leafMatrix)
        SpkMatrixSetTranslate(&m, leafMatrix);
    SpkMatrixTranslate(&m, &p->position, &m);
    if (r.rotationMode == 0)
        SpkMatrixRotateZ(&m, p->angle, &m);
    if (r.facing == 0)
        SpkMatrixMul(&m, &m, &billboardMatrix);
    else if (r.facing == 2)
        SpkMatrixMul(&m, &m, &orientations[p->slot]);
    if (r.rotationMode >= 2) {
        // Replaces the birth angle each frame, after the move has updated the velocity.
        p->angle = _Vector2Angle(p->velocity);
        SpkMatrixRotateZ(&m, p->angle, &m);
    }
    if (_CheckDelete(p, step))
        return;
    _CheckColorFrame(&p->colorTime, step);
    const uint32_t color = _GetParticleColor(p->colorTime);
    const float us[4] = {uv[0], uv[0], uv[2], uv[2]};
    const float vs[4] = {uv[1], uv[3], uv[1], uv[3]};
    for (int i = 0; i < 4; i++) {
        SpVector out;
        SpkMatrixCalcPoint(&out, &m, &local[i]);
        _spkPrimitivePolygon& v = vertices[vertexCount + i];
        v.x = out.x, v.y = out.y, v.z = out.z;
        v.color = color;
        v.u = us[i], v.v = vs[i];
    }
    // Advances only for particles that were written, so the quads stay packed and the array's four
    // vertices per pool record are enough.
    vertexCount += 4;
}

// Moves and draws the billboard particles. The step is set to 0 at the end, so a second draw
// without an ExecCallingNow in between repeats the picture without advancing it.
void _acmParticleBillboardEx::DrawCallingNow(SpMatrix* m, float)
{
    if (IsOff() || !liveList)
        return;
    if (!texture) {
        _off();
        return;
    }
    SpkSpangleBase* sp = leafStatus->spangle;
    if (!_gpCurrentEnv || !sp || !sp->GetTexture()) {
        // While the spangle has no texture this frame's step is dropped, so the particles pause
        // instead of catching up later.
        frameStep = 0.0f;
        return;
    }
    vertexCount = 0;
    for (_stParticle* p = liveList; p; p = p->next)
        _ParticleMainExec(p, frameStep, m);
    SpkSpanglePrimitive* prim = _primitive();
    if (vertices && vertexCount >= 1 && prim) {
        drawEntry.entry.vertices = vertices;
        drawEntry.entry.count = static_cast<unsigned>(vertexCount);
        // Each run of four vertices is its own strip, which keeps neighbouring quads from being
        // joined.
        drawEntry.entry.stripLength = 4;
        drawEntry.word = -1;
        sp->blendMode = blendMode;
        prim->DrawPrimitiveEntry(SPK_PRIM_ENTRY_TEX_3D, &drawEntry.entry);
    }
    frameStep = 0.0f;
}

// Can run more than once, from ExecCallingFinished and again from the destructors, so the spline
// pointer is cleared after the delete. Clearing the lists also makes a later draw call return
// early.
void _acmParticleBillboardEx::_Release()
{
    AcmKitFree(vertices);
    AcmKitFree(pool);
    AcmKitFree(orientations);
    delete scaleSpline;
    scaleSpline = nullptr;
    liveList = nullptr;
    idleList = nullptr;
}

// The public constructor reads this emitter's record; the node emitter uses the other one with
// readRecord false and brings its own layout.
_acmParticleBillboardPV::_acmParticleBillboardPV(_ackTrunkStatus* trunk, _ackBranchStatus* branch,
                                                 _ackLeafStatus* leaf)
    : _acmParticleBillboardPV(trunk, branch, leaf, true)
{
}

_acmParticleBillboardPV::_acmParticleBillboardPV(_ackTrunkStatus* trunk, _ackBranchStatus* branch,
                                                 _ackLeafStatus* leaf, bool readRecord)
    : _acmParticleBillboardEx(trunk, branch, leaf, true),
      leafScale(1.0f, 1.0f, 1.0f),
      textureSurface(0),
      spriteCount(0),
      spriteEntry{nullptr, 0},
      sprites(nullptr)
{
    if (!readRecord)
        return;
    SetTag("MPBP");
    const auto* r = static_cast<const _acmParticleParamPV*>(AcmParamRecord(this, sizeof(_acmParticleParamPV)));
    if (!r)
        return;
    // The shared machinery reads the billboard record; the fields this
    // emitter lacks stay 0 (camera billboard, no drawn orientation).
    _acmParticleParam& o = own_;
    o.emitShape = r->emitShape;
    o.worldSpace = (r->coordMode & 1) ? 1 : 0;
    std::memcpy(o.origin, r->origin, sizeof(o.origin));
    o.cameraOrigin = r->cameraOrigin;
    o.radius = r->radius;
    std::memcpy(o.boxSize, r->boxSize, sizeof(o.boxSize));
    // Copies a run of fields in one piece, which holds only while both records have the same
    // fields in the same order from width up to rotationMode. rotationMode itself is left out
    // because its numbers mean something else here.
    std::memcpy(&o.width, &r->width, offsetof(_acmParticleParamPV, rotationMode) - offsetof(_acmParticleParamPV, width));
    // Birth angle only (-1), along the velocity (2), piecewise (3).
    o.rotationMode = r->rotationMode <= 0 ? -1 : (r->rotationMode == 1 ? 2 : 3);
    // The same condition applies from velocityMode to the end of the record: a field added to one
    // layout has to be added to the other.
    std::memcpy(&o.velocityMode, &r->velocityMode,
                sizeof(_acmParticleParamPV) - offsetof(_acmParticleParamPV, velocityMode));
    coordMode_ = r->coordMode;
    textureSurface = r->textureSurface;
    // p_ now points into this object, so the translated record lives exactly as long as the
    // emitter.
    p_ = &own_;
    _AcceptParam();
}

_acmParticleBillboardPV::~_acmParticleBillboardPV() { _Release(); }

_ackMomBase* _acmParticleBillboardPV::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmParticleBillboardPV(trunk, branch, leaf);
}

unsigned _acmParticleBillboardPV::GetId() { return 103; }

float _acmParticleBillboardPV::_getBetweenValue(const _acmParticleRange& r) const
{
    // Takes its fraction from SpkRandom, where the billboard version uses the kit's easy random
    // source.
    return r.min + SpkRandom(r.max - r.min);
}

int _acmParticleBillboardPV::_AllocOutput()
{
    sprites = AcmKitArray<_spkPrimitiveParticle>(p_->maxParticles);
    return sprites != nullptr;
}

void _acmParticleBillboardPV::_Release()
{
    AcmKitFree(sprites);
    _acmParticleBillboardEx::_Release();
}

// Does the whole frame: emission, movement and sprite output. Particles born in this call are
// moved and written in it too. Dead ones are unlinked only after the walk.
void _acmParticleBillboardPV::ExecCallingNow(SpMatrix* m, float step)
{
    if (IsOff())
        return;
    const _acmParticleParam& r = *p_;
    frameStep = step;
    emitTimer += step;
    elapsed += step;
    _TakeLeafScale(m);
    if (emitTimer >= r.interval) {
        // The limit is tested once for the whole burst: with a limit of 25 and 20 created, a burst
        // of 10 still starts all 10. The timer restarts only when a burst was allowed.
        const bool allowed = r.limitMode == 2   ? elapsed < r.limit
                             : r.limitMode == 1 ? createdCount < AcmTruncate(r.limit)
                                                : true;
        if (allowed) {
            for (int32_t i = 0; i < r.emitCount; i++)
                _CreateParticle(_GetIdlingParticle(), m);
            emitTimer = 0.0f;
        }
    }
    if (r.rotationMode >= 2)
        _ScreenAxes();
    spriteCount = 0;
    // With bit 1 of coordMode_ the translation was added at birth, so no matrix is passed;
    // otherwise each position goes through the leaf's current matrix.
    for (_stParticle* p = liveList; p; p = p->next)
        _ParticleMainExecPV(p, (coordMode_ & 1) ? nullptr : m, frameStep);
    _DeleteParticle();
}

// Takes the length of each matrix axis as its scale: an axis of (0, 2, 0) gives 2. Sprites carry a
// plain width and height, so the leaf's scale has to be multiplied in by hand. Without a matrix it
// is 1.
void _acmParticleBillboardPV::_TakeLeafScale(const SpMatrix* m)
{
    leafScale = SpVector(1.0f, 1.0f, 1.0f);
    if (!m)
        return;
    for (int axis = 0; axis < 3; axis++) {
        const float* c = &m->m[4 * axis];
        (&leafScale.x)[axis] = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    }
}

// The point-sprite counterpart of the quad step: the matrix moves only the centre, while size and
// angle go into the sprite as numbers. The angle is taken after the move and before the death
// test.
void _acmParticleBillboardPV::_ParticleMainExecPV(_stParticle* p, const SpMatrix* matrix, float step)
{
    if (p->dead)
        return;
    float uv[4];
    _NextCell(&p->pattern, &p->cellTimer, step, uv);
    float sx = 1.0f, sy = 1.0f;
    _Scale(&p->scaleTime, step, &sx, &sy);
    sx *= leafScale.x;
    sy *= leafScale.y;
    _Move(p, step);
    if (p_->rotationMode >= 2)
        p->angle = _Vector2Angle(p->velocity);
    if (_CheckDelete(p, step))
        return;
    _CheckColorFrame(&p->colorTime, step);
    SpVector at = p->position;
    if (matrix)
        SpkMatrixCalcPoint(&at, matrix, &p->position);
    // The corners hold half the drawn size: top right is (w / 2, h / 2).
    _WriteSprite(at, _GetParticleColor(p->colorTime), 2.0f * p->corners[2][0] * sx, 2.0f * p->corners[2][1] * sy,
                 uv, p->angle);
}

void _acmParticleBillboardPV::_WriteSprite(const SpVector& at, uint32_t color, float width, float height,
                                           const float uv[4], int32_t angle)
{
    // Needs no bounds test: spriteCount starts at 0 each frame, a live particle writes at most one
    // sprite, and the array has room for maxParticles.
    _spkPrimitiveParticle& s = sprites[spriteCount++];
    s.x = at.x, s.y = at.y, s.z = at.z;
    s.color = color;
    s.width = width;
    s.height = height;
    s.u0 = uv[0], s.v0 = uv[1], s.u1 = uv[2], s.v1 = uv[3];
    s.rotation = angle;
    s.word = textureSurface;
}

void _acmParticleBillboardPV::DrawCallingNow(SpMatrix*, float)
{
    if (IsOff() || !liveList)
        return;
    _DrawSprites();
}

// Submits what ExecCallingNow wrote and moves nothing, so drawing again shows the same sprites.
void _acmParticleBillboardPV::_DrawSprites()
{
    if (!texture) {
        _off();
        return;
    }
    SpkSpangleBase* sp = leafStatus->spangle;
    SpkSpanglePrimitive* prim = _primitive();
    if (sp && prim) {
        spriteEntry.particles = sprites;
        spriteEntry.count = static_cast<unsigned>(spriteCount);
        sp->blendMode = blendMode;
        sp->primitiveFlags |= SPK_PRIM_NO_WORLD_MATRIX;
        prim->DrawPrimitiveEntry(SPK_PRIM_ENTRY_PARTICLE, &spriteEntry);
    }
    frameStep = 0.0f;
}

// Declares its own pool and lists under the names of the billboard's members, with another
// particle type. Base code that walks pool or liveList sees the base members, which stay empty
// here, so this class brings its own counting and recycling.
_acmParticleBillboardND::_acmParticleBillboardND(_ackTrunkStatus* trunk, _ackBranchStatus* branch,
                                                 _ackLeafStatus* leaf)
    : _acmParticleBillboardPV(trunk, branch, leaf, false),
      havePrevious(0),
      nodeCount(0),
      pool(nullptr),
      liveList(nullptr),
      idleList(nullptr),
      previous(nullptr),
      delta(nullptr),
      pull(nullptr),
      nd_(nullptr)
{
    SetTag("MPBN");
    const auto* r = static_cast<const _acmParticleParamND*>(AcmParamRecord(this, sizeof(_acmParticleParamND)));
    if (!r)
        return;
    // Checked once, so _entry can index the node table without a test.
    if (!AcmGoalKeysValid(this, r->nodes, sizeof(_acmParticleNodeEntry))) {
        _off();
        return;
    }
    nd_ = r;
    // The shared colour, scale and cell code reads the billboard layout.
    _acmParticleParam& o = own_;
    o.width = r->width;
    o.height = r->height;
    o.keepAspect = r->keepAspect;
    o.scaleCurve = r->scaleCurve;
    o.scaleKeys = r->scaleKeys;
    o.scaleLoop = r->scaleLoop;
    o.colorMode = r->colorMode;
    o.blendMode = r->blendMode;
    o.maxParticles = r->maxParticles;
    o.interval = r->interval;
    o.limitMode = r->limitMode;
    o.limit = r->limit;
    o.angle = r->angle;
    // Along the velocity by arc cosine (2) or by the piecewise table (3).
    o.rotationMode = r->rotationMode <= 0 ? 0 : (r->rotationMode == 1 ? 2 : 3);
    o.velocityMode = r->velocityMode;
    o.warmUp = r->warmUp;
    o.colorKeys = r->colorKeys;
    // Copies from colorLoop onward and stops one 32-bit field short of nodes; backward and
    // randomStart are then set by name. The span relies on both records keeping the same field
    // order.
    std::memcpy(&o.colorLoop, &r->colorLoop,
                offsetof(_acmParticleParamND, nodes) - offsetof(_acmParticleParamND, colorLoop) - sizeof(int32_t));
    o.backward = 0;
    o.randomStart = r->randomStart;
    textureSurface = r->textureSurface;
    p_ = &own_;
    _AcceptParam();
}

_acmParticleBillboardND::~_acmParticleBillboardND() { _Release(); }

_ackMomBase* _acmParticleBillboardND::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmParticleBillboardND(trunk, branch, leaf);
}

unsigned _acmParticleBillboardND::GetId() { return 106; }

const _acmParticleNodeEntry& _acmParticleBillboardND::_entry(unsigned i) const
{
    return *static_cast<const _acmParticleNodeEntry*>(nd_->nodes->entries[i]->record);
}

unsigned _acmParticleBillboardND::LiveCount() const
{
    unsigned n = 0;
    for (const _stParticleND* p = liveList; p; p = p->next)
        if (!(p->flags & ACM_PARTICLE_DEAD))
            n++;
    return n;
}

void _acmParticleBillboardND::_Release()
{
    // Frees this class's arrays first and leaves the sprites, orientations and spline to the
    // inherited versions.
    AcmKitFree(previous);
    AcmKitFree(delta);
    AcmKitFree(pull);
    AcmKitFree(pool);
    liveList = nullptr;
    idleList = nullptr;
    _acmParticleBillboardPV::_Release();
}

// Chooses the space the nodes are placed in by the low 16 bits of the branch's coordMode: 1 takes
// the trunk's matrix, 2 the one passed in. Anything else, or a missing source, gives the unit
// matrix.
void _acmParticleBillboardND::_GetUseMatrix(SpMatrix* dst, const SpMatrix* src) const
{
    const _acdBranchControl* b = dataInst ? dataInst->curBranch : nullptr;
    const uint32_t mode = b ? (b->coordMode & 0xffffu) : 0;
    if (mode == 1 && trunkStatus)
        *dst = trunkStatus->matrix;
    else if (mode == 2 && src)
        *dst = *src;
    else
        SpkMatrixUnit(dst);
}

void _acmParticleBillboardND::_NodeWorld(unsigned i, const SpMatrix* leafMatrix, SpMatrix* local,
                                         SpMatrix* world) const
{
    // Returns the node's matrix twice: local as the object gives it, for turning velocities, and
    // world with the base applied, for positions. branchStatus and its coordinateObject must
    // exist; both callers test them first.
    SpkMatrixUnit(local);
    branchStatus->coordinateObject->GetNodeMatrix(local, _entry(i).node);
    SpMatrix base;
    _GetUseMatrix(&base, leafMatrix);
    SpkMatrixMul(world, &base, local);
}

void _acmParticleBillboardND::_EmitFromNode(unsigned i, const SpMatrix& local, const SpMatrix& world)
{
    const _acmParticleNodeEntry& e = _entry(i);
    const SpVector at(world.m[12], world.m[13], world.m[14]);
    const SpVector segment(e.direction[0], e.direction[1], e.direction[2], 1.0f);
    SpVector d;
    // The direction is a segment starting at the node, turned by its world matrix. Each particle
    // starts at a random point along it: with a turned segment of (0, 0, 10) and f = 0.3, it
    // starts 3 units along z.
    SpkMatrixCalcVector(&d, &world, &segment);
    // A used-up pool ends the burst: a corrupt count cannot stall the frame.
    for (int32_t k = 0; k < e.count && idleList; k++) {
        const float f = SpkRandom(1.0f);
        const SpVector q(at.x + d.x * f, at.y + d.y * f, at.z + d.z * f);
        _CreateParticleND(_takeIdle(idleList), q, e, int32_t(i), local);
    }
}

void _acmParticleBillboardND::ExecCalling1st(SpMatrix* m, float)
{
    if (IsOff() || !_StartCells())
        return;
    patternOrder = 0;  // cells only play in rising order
    const _acmParticleParamND& r = *nd_;
    nodeCount = r.nodes ? r.nodes->count : 0;
    pool = AcmKitArray<_stParticleND>(r.maxParticles);
    previous = AcmKitArray<SpVector>(int32_t(nodeCount));
    delta = AcmKitArray<SpVector>(int32_t(nodeCount));
    pull = AcmKitArray<SpVector>(int32_t(nodeCount));
    if (!pool || !previous || !delta || !pull || !_AllocOutput() || !_StartTexture()) {
        _off();
        return;
    }
    std::memset(static_cast<void*>(previous), 0, sizeof(SpVector) * nodeCount);
    std::memset(static_cast<void*>(delta), 0, sizeof(SpVector) * nodeCount);
    std::memset(static_cast<void*>(pull), 0, sizeof(SpVector) * nodeCount);
    std::memset(static_cast<void*>(pool), 0, sizeof(_stParticleND) * size_t(r.maxParticles));
    // The pool was zeroed just above, so the last record's next pointer is already null and ends
    // the idle list.
    for (int32_t i = 0; i + 1 < r.maxParticles; i++)
        pool[i].next = &pool[i + 1];
    liveList = nullptr;
    idleList = pool;
    if (!_StartKeys()) {
        _off();
        return;
    }
    emitTimer = r.interval;
    // Without an object there are no nodes to emit from, so the warm-up is skipped; ExecCallingNow
    // turns the module off if the object is still missing.
    if (!branchStatus || !branchStatus->coordinateObject || r.interval <= kEpsilon || r.warmUp <= kEpsilon)
        return;
    // A negative minimum life marks particles that never die of age.
    const bool ages = r.life.min >= 0.0f;
    for (float t = 0.0f; t < r.warmUp; t += r.interval) {
        for (unsigned i = 0; i < nodeCount; i++) {
            // Tested before each node, not each particle, so one node's burst may pass the limit.
            // Reaching it ends the warm-up.
            if (r.limitMode == 1 && static_cast<float>(createdCount) >= r.limit)
                return;
            SpMatrix local, world;
            _NodeWorld(i, m, &local, &world);
            _EmitFromNode(i, local, world);
        }
        const float d = r.interval;
        for (_stParticleND* p = liveList; p; p = p->next) {
            if (p->flags & ACM_PARTICLE_DEAD)
                continue;
            p->age += d;
            if (ages) {
                p->life -= d;
                if (p->life <= 0.0f) {
                    p->flags |= ACM_PARTICLE_DEAD;
                    continue;
                }
            }
            p->colorTime += d;
            p->scaleTime += d;
            if (p->scaleTime >= scaleLength)
                p->scaleTime = r.scaleLoop == 1 ? p->scaleTime - scaleLength : scaleLength;
            // Adds the acceleration to the stored velocity, whereas the per-frame step leaves the
            // velocity alone and works the acceleration out from the age.
            _integrate(p, d);
        }
        _Recycle();
    }
}

void _acmParticleBillboardND::ExecCallingNow(SpMatrix* m, float step)
{
    if (IsOff())
        return;
    const _acmParticleParamND& r = *nd_;
    frameStep = step;
    emitTimer += step;
    elapsed += step;
    _TakeLeafScale(m);
    SpkSpangleBase* object = branchStatus ? branchStatus->coordinateObject : nullptr;
    if (!object) {
        _off();
        return;
    }
    bool emit = false;
    // Decided once before the node loop, so either all nodes emit in this frame or none does.
    if (emitTimer >= r.interval) {
        emit = r.limitMode == 2   ? elapsed < r.limit
               : r.limitMode == 1 ? createdCount < AcmTruncate(r.limit)
                                  : true;
        if (emit)
            emitTimer = 0.0f;
    }
    SpkCamera* cam = _camera();
    for (unsigned i = 0; i < nodeCount; i++) {
        SpMatrix local, world;
        _NodeWorld(i, m, &local, &world);
        const SpVector at(world.m[12], world.m[13], world.m[14]);
        const float pullBy = _entry(i).cameraPull;
        if (std::fabs(pullBy) > kEpsilon && cam) {
            SpVector u(cam->position.x - at.x, cam->position.y - at.y, cam->position.z - at.z);
            _unit(&u);
            // An offset toward the camera that is added only to the drawn position: a cameraPull
            // of 5 draws the sprite 5 units nearer. A negative value pushes it away.
            pull[i] = SpVector(u.x * pullBy, u.y * pullBy, u.z * pullBy);
        }
        // In the first frame there is no earlier place, and measuring from the zeroed array would
        // give a false jump. delta has to be taken before previous is overwritten below.
        if (havePrevious)
            delta[i] = SpVector(at.x - previous[i].x, at.y - previous[i].y, at.z - previous[i].z);
        if (emit)
            _EmitFromNode(i, local, world);
        previous[i] = at;
    }
    havePrevious = 1;
    if (r.rotationMode > 0)
        _ScreenAxes();
    spriteCount = 0;
    // No matrix is passed because the positions already come from the nodes' world matrices.
    for (_stParticleND* p = liveList; p; p = p->next)
        _ParticleMainExec(p, nullptr, frameStep);
    _Recycle();
}

void _acmParticleBillboardND::_Recycle()
{
    _recycle(liveList, idleList, [](const _stParticleND* p) { return (p->flags & ACM_PARTICLE_DEAD) != 0; });
}

// Starts a particle around q, a point on the node's segment. Unlike the other emitters it keeps
// width and height directly instead of corners, and remembers its node so that it can follow it.
int _acmParticleBillboardND::_CreateParticleND(_stParticleND* p, const SpVector& q, const _acmParticleNodeEntry& e,
                                               int32_t i, const SpMatrix& local)
{
    if (!p)
        return 0;
    const _acmParticleParamND& r = *nd_;
    // Clears the dead mark of the record's last use and the following mark, so _AddNodeMove treats
    // it as newborn.
    p->flags = 0;
    SpVector u;
    _RandomDirection(&u);
    const float radius = r.onSurface ? e.radius : SpkRandom(e.radius);
    p->position = SpVector(q.x + u.x * radius, q.y + u.y * radius, q.z + u.z * radius);
    p->velocity = SpVector(0.0f, 0.0f, 0.0f);
    if (r.velocityMode == 1) {
        SpVector dir(p->position.x - q.x, p->position.y - q.y, p->position.z - q.z);
        // With a radius of 0 the particle sits on q and has no outward direction, so a random one
        // is drawn.
        if (_length(dir) < kEpsilon)
            _RandomDirection(&dir);
        else
            _unit(&dir);
        // The radial mode reads velocityX as a range of speeds, not as an x component.
        const float k = _getBetweenValue(r.velocityX);
        p->velocity = SpVector(dir.x * k, dir.y * k, dir.z * k);
    } else if (r.velocityMode == 0) {
        const SpVector v(_getBetweenValue(r.velocityX), _getBetweenValue(r.velocityY), _getBetweenValue(r.velocityZ));
        // Turned by the node's own matrix alone; the branch's base matrix has no effect on
        // velocities or accelerations.
        if (e.turnVelocity == 1)
            SpkMatrixCalcVector(&p->velocity, &local, &v);
        else
            p->velocity = v;
    }
    const SpVector a(_getBetweenValue(r.accelX), _getBetweenValue(r.accelY), _getBetweenValue(r.accelZ));
    if (e.turnAccel == 1)
        SpkMatrixCalcVector(&p->acceleration, &local, &a);
    else
        p->acceleration = a;
    p->velocity.w = p->acceleration.w = p->position.w = 0.0f;
    p->width = _getBetweenValue(r.width);
    p->height = r.keepAspect ? p->width / r.width.min * r.height.min : _getBetweenValue(r.height);
    p->angle = AcmTruncate(_getBetweenValue(r.angle) * 182.04445f);
    if (r.randomStart) {
        p->pattern = _getRandomPattern();
        p->cellTimer = SpkRandom(r.frameTime);
    } else {
        p->pattern = r.startPattern;
        p->cellTimer = r.frameTime;
    }
    // Begins with the node's full movement; followDecay then lowers the share each frame.
    p->follow = 1.0f;
    p->followDecay = _getBetweenValue(r.followDecay);
    p->age = p->scaleTime = p->colorTime = 0.0f;
    p->life = _getBetweenValue(r.life);
    p->node = i;
    _pushLive(p, liveList);
    createdCount++;
    return 1;
}

void _acmParticleBillboardND::_AddNodeMove(_stParticleND* p)
{
    // A newborn is placed at the node's current position, which already contains this frame's
    // movement, so adding delta at once would count it twice. Afterwards, with a decay of 0.25,
    // the particle takes 1, 0.75, 0.5 and 0.25 of the node's movement and then stops following.
    if (p->follow > kEpsilon && (p->flags & ACM_PARTICLE_FOLLOWING)) {
        const SpVector& d = delta[p->node];
        p->position.x += d.x * p->follow;
        p->position.y += d.y * p->follow;
        p->position.z += d.z * p->follow;
        // The decay is applied per call and is not scaled by the step; the lower bound keeps the
        // share from turning negative.
        p->follow = std::max(0.0f, p->follow - p->followDecay);
        return;
    }
    // The first frame only arms the following: no node movement is known yet.
    p->flags |= ACM_PARTICLE_FOLLOWING;
}

// Advances a node particle and writes its sprite. Death by age comes first, so an expired particle
// neither moves nor draws, and what follows can count on a positive life when particles age.
void _acmParticleBillboardND::_ParticleMainExec(_stParticleND* p, const SpMatrix* matrix, float step)
{
    if (p->flags & ACM_PARTICLE_DEAD)
        return;
    const _acmParticleParamND& r = *nd_;
    const bool ages = r.life.min >= 0.0f;
    p->age += step;
    if (ages) {
        p->life -= step;
        if (p->life <= 0.0f) {
            p->flags |= ACM_PARTICLE_DEAD;
            return;
        }
    }
    float uv[4];
    _NextCell(&p->pattern, &p->cellTimer, step, uv);
    float sx = 1.0f, sy = 1.0f;
    _Scale(&p->scaleTime, step, &sx, &sy);
    sx *= leafScale.x;
    sy *= leafScale.y;
    // Speed changes in proportion to age: with a growth of -0.1 the factor 1 + k reaches 0 at age
    // 10 and at age 15 would be -0.5, a reversal. The clamp holds the factor at 0 instead.
    float k = r.speedGrowth * p->age;
    if (r.growthClamp == 1 && k < -1.0f)
        k = -1.0f;
    p->position.x += (p->velocity.x * (1.0f + k) + p->acceleration.x * p->age) * step;
    p->position.y += (p->velocity.y * (1.0f + k) + p->acceleration.y * p->age) * step;
    p->position.z += (p->velocity.z * (1.0f + k) + p->acceleration.z * p->age) * step;
    _AddNodeMove(p);
    // The stored velocity does not change in these frames, so neither growth nor acceleration
    // turns the sprite; only a camera move changes the angle.
    if (r.rotationMode > 0)
        p->angle = _Vector2Angle(p->velocity);
    if (r.colorMode != 1)
        _CheckColorFrame(&p->colorTime, step);
    uint32_t color = _GetParticleColor(p->colorTime);
    // Particles that never age out are not faded.
    if (ages && r.fadeTime > p->life) {
        // Scales the alpha byte by the remaining life: alpha 200 with a fadeTime of 20 and a life
        // of 5 becomes 50. fadeTime is above a positive life here, so the division is never by
        // zero.
        const uint32_t alpha = uint32_t(AcmTruncate(float(color & 0xffu) * p->life / r.fadeTime)) & 0xffu;
        color = (color & ~0xffu) | alpha;
    }
    SpVector at = p->position;
    if (matrix)
        SpkMatrixCalcPoint(&at, matrix, &p->position);
    // Added to the output only; adding it to p->position would move the particle closer to the
    // camera every frame.
    const SpVector& by = pull[p->node];
    _WriteSprite(SpVector(at.x + by.x, at.y + by.y, at.z + by.z), color, p->width * sx, p->height * sy, uv, p->angle);
}

void _acmParticleBillboardND::DrawCallingNow(SpMatrix*, float)
{
    if (IsOff() || !liveList)
        return;
    _DrawSprites();
}
