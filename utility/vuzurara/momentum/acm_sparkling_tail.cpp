/*
 * Emits sparkles along the path of a moving point. Each moving update pushes the emitter's
 * position into a short history and spawns particles on a line, Bezier curve or spline through it.
 * The constructor copies the record into own_, the form the shared particle rules read, and
 * ExecCalling1st allocates what the path mode needs. ExecCallingNow only emits and deletes;
 * DrawCallingNow ages, moves and draws the particles by the frameStep the update left behind, so a
 * draw belongs after its update.
 */
#include "utility/vuzurara/momentum/acm_sparkling_tail.h"

#include <cmath>
#include <cstring>
#include <new>

#include "spangle/kernel/hy_spk_env.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "spangle/nn/hy_spk_util.h"
#include "utility/vuzurara/momentum/acm_motion_law.h"

namespace {

// Steps below this count as standing still.
constexpr float kEpsilon = 0.0001f;
constexpr int32_t kPointKeys = 5;

}  // namespace

_acmSparklingTail::_acmSparklingTail(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
    : _acmParticleBillboardPV(trunk, branch, leaf, false),
      positions(nullptr),
      positionCount(0),
      validPositions(0),
      bezier(nullptr),
      pointSpline(nullptr),
      pointKeys(nullptr),
      pointTimes(nullptr),
      zeroStepLatch(0),
      q_(nullptr)
{
    SetTag("MPBT");
    q_ = static_cast<const _acmSparklingTailParam*>(AcmParamRecord(this, sizeof(_acmSparklingTailParam)));
    if (!q_)
        return;
    // The shared particle rules read the emitter's record; the fields this
    // module lacks stay 0.
    const _acmSparklingTailParam& r = *q_;
    _acmParticleParam& o = own_;
    o.width = r.width;
    o.height = r.height;
    o.keepAspect = int32_t(r.keepAspect);
    o.scaleCurve = r.scaleKeysOn ? 1 : 0;
    o.scaleKeys = r.scaleKeys;
    o.scaleLoop = int32_t(r.scaleLoop);
    o.colorMode = int32_t(r.colorMode);
    o.blendMode = r.blendMode;
    o.maxParticles = r.poolSize;
    o.limitMode = int32_t(r.stopRule);
    o.limit = r.stopValue;
    o.angle = r.rotation;
    // Birth rotation only (-1), exact arc cosine (2), piecewise (3).
    o.rotationMode = r.orientation <= 0 ? -1 : (r.orientation == 1 ? 2 : 3);
    o.velocityMode = int32_t(r.velocityMode);
    o.velocityX = r.velocityX;
    o.velocityY = r.velocityY;
    o.velocityZ = r.velocityZ;
    o.speed = r.speed;
    o.accelX = r.accelX;
    o.accelY = r.accelY;
    o.accelZ = r.accelZ;
    o.deathMode = int32_t(r.deathRule);
    o.life = r.deathValue;
    o.colorKeys = r.colorKeys;
    o.colorLoop = int32_t(r.colorLoop);
    o.patternAnim = int32_t(r.patternAnim);
    o.textureIndex = r.textureIndex;
    o.textureSurface = r.recordWord;
    o.frameTime = r.cellTime;
    o.patternLoop = int32_t(r.patternLoop);
    o.columns = r.columns;
    o.rows = r.rows;
    o.startPattern = r.firstCell;
    o.endPattern = r.lastCell;
    o.backward = r.patternOrder == 1 ? 1 : 0;  // any other order runs forward
    o.randomStart = int32_t(r.randomStart);
    textureSurface = r.recordWord;
    // Set once own_ is filled, so that _AcceptParam does not run on a half-copied record.
    p_ = &own_;
    _AcceptParam();
}

_acmSparklingTail::~_acmSparklingTail() { _Release(); }

_ackMomBase* _acmSparklingTail::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmSparklingTail(trunk, branch, leaf);
}

unsigned _acmSparklingTail::GetId() { return 105; }

void _acmSparklingTail::_Release()
{
    AcmKitFree(positions);
    AcmKitFree(pointKeys);
    AcmKitFree(pointTimes);
    delete bezier;
    // Cleared because _Release runs from ExecCallingFinished and again from the destructor; a
    // second delete then does nothing.
    bezier = nullptr;
    delete pointSpline;
    pointSpline = nullptr;
    // A count of 0 also keeps ControlCallback from touching the freed positions.
    positionCount = validPositions = 0;
    _acmParticleBillboardPV::_Release();
}

// Returns 0 when something could not be made. What was made stays in the members for _Release to
// free.
int _acmSparklingTail::_CreatePointSplineObject()
{
    pointKeys = AcmKitArray<SpkInterpolationKBSpline::Key>(kPointKeys);
    pointTimes = AcmKitArray<float>(kPointKeys);
    pointSpline = new SpkInterpolationKBSpline;
    if (!pointKeys || !pointTimes || !pointSpline)
        return 0;
    // Key times 0, 0.2, 0.4, 0.6 and 0.8. _Emit relies on this spacing when it samples the span
    // from 0 to 0.2.
    for (int32_t i = 0; i < kPointKeys; i++)
        pointTimes[i] = static_cast<float>(i) * 0.2f;
    return 1;
}

void _acmSparklingTail::ExecCalling1st(SpMatrix*, float)
{
    if (IsOff() || !_StartCells())
        return;
    const _acmSparklingTailParam& r = *q_;
    pool = AcmKitArray<_stParticle>(r.poolSize);
    if (!pool || !_AllocOutput() || !_StartTexture()) {
        _off();
        return;
    }
    _InitParticleList();
    // The path mode fixes the length of the history: 2 positions for a line, 3 for the Bezier
    // curve, 5 for the spline. Any other mode switches the module off.
    switch (r.pathMode) {
    case 0:
        positionCount = 2;
        break;
    case 1:
        positionCount = 3;
        bezier = new (std::nothrow) SpkInterpolationBezierAD3Point;
        break;
    case 2:
        positionCount = kPointKeys;
        break;
    default:
        _off();
        return;
    }
    positions = AcmKitArray<SpVector>(positionCount);
    if (!positions || (r.pathMode == 1 && !bezier) || (r.pathMode == 2 && !_CreatePointSplineObject()) ||
        !_StartKeys()) {
        _off();
        return;
    }
    for (int32_t i = 0; i < positionCount; i++)
        positions[i] = SpVector(0.0f, 0.0f, 0.0f);
    // Marks the zeroed positions as unused; otherwise the first sparkles would be strung from the
    // origin to the emitter.
    validPositions = 0;
}

// Needs two valid positions; t 0 gives the newest one and t 1 the one before it.
void _acmSparklingTail::_GetLinearPoint(SpVector* out, float t) const
{
    const SpVector& a = positions[0];
    const SpVector& b = positions[1];
    *out = SpVector(a.x * (1.0f - t) + b.x * t, a.y * (1.0f - t) + b.y * t, a.z * (1.0f - t) + b.z * t);
}

void _acmSparklingTail::_GetNodeWorldPos(SpVector*, SpMatrix*) {}

void _acmSparklingTail::ExecCallingNow(SpMatrix* m, float step)
{
    if (IsOff())
        return;
    const _acmSparklingTailParam& r = *q_;
    // Kept for DrawCallingNow, which ages the particles by it.
    frameStep = step;
    const bool moving = step >= kEpsilon;
    // While time stands still, only the first update does its work; the latch stops the rest until
    // a moving step clears it. Without it a pause would add a sparkle on every update.
    if (!moving && zeroStepLatch)
        return;
    if (moving)
        zeroStepLatch = 0;
    elapsed += step;
    // No position is recorded during the delay, so the trail starts where the emitter is when the
    // delay ends.
    if (elapsed < r.startDelay)
        return;
    if (moving) {
        // Runs from the oldest entry down so that nothing is overwritten before it is copied. When
        // time stands still the history is not shifted and only the newest entry is refreshed.
        for (int32_t i = positionCount - 1; i >= 1; i--)
            positions[i] = positions[i - 1];
    }
    if (!branchStatus || !branchStatus->coordinateObject || r.nodeIndex < 0) {
        SpVector at(r.offset[0], r.offset[1], r.offset[2]);
        if (m)
            at = SpVector(m->m[12] + at.x, m->m[13] + at.y, m->m[14] + at.z);
        // Only the matrix's translation is used: the offset is neither rotated nor scaled.
        positions[0] = at;
    } else {
        _GetNodeWorldPos(&positions[0], m);
    }
    if (validPositions < positionCount)
        validPositions++;
    // Rule 2 stops by elapsed time, rule 1 by the number created, and other values do not stop.
    // The count is tested once per update, so a batch may pass the limit: with a limit of 10, 8
    // created and a batch of 5, it reaches 13.
    const bool stopped = (r.stopRule == 2 && elapsed >= r.stopValue) ||
                         (r.stopRule == 1 && createdCount >= AcmTruncate(r.stopValue));
    if (!stopped) {
        int32_t n = 1;
        // The + 1 brings most within reach: fewest 2 and most 5 make four choices, 2 to 5. If the
        // range is reversed, fewest is used. A step that does not move emits a single sparkle.
        if (moving)
            n = r.most >= r.fewest ? int32_t(SpkRandomI(unsigned(r.most - r.fewest + 1))) + r.fewest : r.fewest;
        _Emit(n);
    }
    if (!moving)
        zeroStepLatch = 1;
    if (r.orientation > 0)
        _ScreenAxes();
    _DeleteParticle();
}

void _acmSparklingTail::_Emit(int32_t n)
{
    if (n <= 0)
        return;
    // One position gives no segment to spread over, so a single sparkle is made whatever n is.
    if (validPositions == 1) {
        _CreateSparkle(&positions[0]);
        return;
    }
    // With n 4, t takes 0, 0.25, 0.5 and 0.75. The end at 1 is left out because it is the previous
    // position, where the earlier batch began.
    const float dt = 1.0f / static_cast<float>(n);
    // Until the history is full, the curve modes also use the line between the two newest
    // positions; the unused entries are still zero.
    if (validPositions < positionCount || q_->pathMode == 0) {
        float t = 0.0f;
        for (int32_t i = 0; i < n; i++, t += dt) {
            SpVector at;
            _GetLinearPoint(&at, t);
            _CreateSparkle(&at);
        }
    } else if (q_->pathMode == 1) {
        // The n steps of 0.5 x dt add up to half the parameter range, the part next to the newest
        // position. The older half was covered by earlier updates.
        bezier->Create(positions, 0.0f, 0.5f * dt);
        for (int32_t i = 0; i < n; i++)
            _CreateSparkle(bezier->Next());
    } else {
        for (int32_t k = 0; k < kPointKeys; k++) {
            SpkInterpolationKBSpline::SetKey(pointKeys[k], pointTimes[k], positions[k].x, positions[k].y,
                                             positions[k].z, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        }
        // If the spline cannot be built, this update emits nothing and the module stays on.
        if (!pointSpline->Create(pointKeys, kPointKeys))
            return;
        for (int32_t i = 0; i < n; i++) {
            SpVector at(0.0f, 0.0f, 0.0f);
            // Covers only the span between the two newest keys, 0 to 0.2: with n 4 the times are
            // 0, 0.05, 0.1 and 0.15.
            pointSpline->GetPosition(at, static_cast<float>(i) * 0.2f * dt);
            _CreateSparkle(&at);
        }
    }
}

// Takes an idle particle, fills it from the record and links it at the head of the live list.
// Returns 0, with nothing counted, when the pool has none left.
int _acmSparklingTail::_CreateSparkle(const SpVector* at)
{
    _stParticlePV* p = _GetIdlingParticle();
    if (!p)
        return 0;
    const _acmSparklingTailParam& r = *q_;
    p->dead = 0;
    p->position = *at;
    p->position.w = 0.0f;
    if (r.velocityMode == 1) {
        SpVector d;
        _RandomDirection(&d);
        // A range of 2 to 5 adds a random part of up to 3 to the lower speed of 2.
        const float speed = r.speed.min + SpkRandom(r.speed.max - r.speed.min);
        p->velocity = SpVector(d.x * speed, d.y * speed, d.z * speed);
    } else if (r.velocityMode == 0) {
        // Drawn into separate locals to fix the order of the draws; C++ leaves the order of
        // evaluating call arguments open.
        const float x = _getBetweenValue(r.velocityX);
        const float y = _getBetweenValue(r.velocityY);
        const float z = _getBetweenValue(r.velocityZ);
        p->velocity = SpVector(x, y, z);
    } else {
        p->velocity = SpVector(0.0f, 0.0f, 0.0f);
    }
    const float ax = _getBetweenValue(r.accelX);
    const float ay = _getBetweenValue(r.accelY);
    const float az = _getBetweenValue(r.accelZ);
    p->acceleration = SpVector(ax, ay, az);
    // With the aspect kept, the height follows the drawn width by the ratio of the lower bounds:
    // width.min 2, height.min 4 and a drawn 3 give a height of 6.
    const float w = _getBetweenValue(r.width);
    // Keeping the aspect of a zero lower width would divide by zero.
    const float h = !r.keepAspect ? _getBetweenValue(r.height)
                    : r.width.min != 0.0f ? w / r.width.min * r.height.min
                                           : r.height.min;
    // Here corners[0] holds the unscaled width and height, which _AdvanceSparkle multiplies by the
    // current scale.
    p->corners[0][0] = w;
    p->corners[0][1] = h;
    // Degrees to units of 65536 per turn: 90 becomes 16384.
    p->angle = AcmTruncate(_getBetweenValue(r.rotation) * 182.04445f);
    if (r.patternAnim == 1 && r.randomStart) {
        p->pattern = _getRandomPattern();
        // A random start also gets a random time left in its cell, so sparkles born together do
        // not change cells together.
        p->cellTimer = SpkRandom(r.cellTime);
    } else {
        p->pattern = r.firstCell;
        p->cellTimer = r.cellTime;
    }
    p->scaleTime = p->colorTime = 0.0f;
    p->life = r.deathValue;
    p->prev = nullptr;
    p->next = liveList;
    if (liveList)
        liveList->prev = p;
    liveList = p;
    // Stop rule 1 compares this count with stopValue.
    createdCount++;
    return 1;
}

// One particle's update and sprite for this draw. It moves before the death test, so a particle
// that dies in this step is not drawn.
void _acmSparklingTail::_AdvanceSparkle(_stParticlePV* p, float step)
{
    if (p->dead)
        return;
    float uv[4];
    _NextCell(&p->pattern, &p->cellTimer, step, uv);
    float sx = 1.0f, sy = 1.0f;
    _Scale(&p->scaleTime, step, &sx, &sy);
    _Move(p, step);
    if (_CheckDelete(p, step))
        return;
    _CheckColorFrame(&p->colorTime, step);
    const uint32_t color = _GetParticleColor(p->colorTime);
    // Taken after the move, so the sprite points along the velocity of this step; it replaces the
    // angle given at birth.
    if (q_->orientation > 0)
        p->angle = _Vector2Angle(p->velocity);
    _WriteSprite(p->position, color, p->corners[0][0] * sx, p->corners[0][1] * sy, uv, p->angle);
}

void _acmSparklingTail::DrawCallingNow(SpMatrix* m, float)
{
    if (IsOff() || !liveList)
        return;
    // The sprites are in world space: nothing of the leaf's matrix applies.
    SpMatrix saved;
    if (m) {
        // The matrix belongs to the caller, so it is saved here and put back at the end.
        saved = *m;
        SpkMatrixUnit(m);
    }
    SpkSpangleBase* sp = leafStatus ? leafStatus->spangle : nullptr;
    const bool textured = sp && sp->GetTexture();
    if (sp)
        sp->GetTextureSurfaceNumber();
    // Aging happens only inside this branch: without an environment or a texture the particles
    // stay as they are, and the step is dropped below.
    if (_gpCurrentEnv && textured) {
        spriteCount = 0;
        for (_stParticlePV* p = liveList; p; p = p->next)
            _AdvanceSparkle(p, frameStep);
        _DrawSprites();
    }
    // A second draw before the next update then shows the particles again without aging them.
    frameStep = 0.0f;
    if (m)
        *m = saved;
}

void _acmSparklingTail::ExecCallingFinished(SpMatrix*, float) { _Release(); }

// Moves the whole trail by a vector. Message kind 0 carries that vector's address as a 32-bit
// value; a 0 is ignored, and any other value must point to a readable SpVector.
void _acmSparklingTail::ControlCallback(int kind, int value)
{
    if (IsOff() || kind != 0 || value == 0)
        return;
    const SpVector* d = reinterpret_cast<const SpVector*>(static_cast<uintptr_t>(static_cast<uint32_t>(value)));
    // The history moves along with the particles; otherwise the next batch would be strung from
    // the old place to the new one.
    for (int32_t i = 0; i < positionCount; i++)
        positions[i] = SpVector(positions[i].x + d->x, positions[i].y + d->y, positions[i].z + d->z);
    for (_stParticlePV* p = liveList; p; p = p->next)
        p->position = SpVector(p->position.x + d->x, p->position.y + d->y, p->position.z + d->z);
}
