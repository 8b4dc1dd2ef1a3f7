/*
 * Places one leaf on a path through the listed vertices and works out which way it faces.
 * ExecCalling1st copies the vertices into a work array owned by the module, lets _chooseSegment
 * turn the leaf's index into a segment and a distance, and derives the position, side and up
 * vectors from them. The turn mode of the segment's first vertex then decides whether
 * _Establishment builds a rotation or it stays zero. ExecCallingNow only applies the stored
 * position and rotation, so ExecCalling1st must run before it to have an effect.
 */
#include <cmath>
#include <cstdint>

#include "spangle/kernel/hy_spk_heap.h"
#include "spangle/nn/hy_spk_util.h"
#include "utility/vuzurara/momentum/acm_place.h"

namespace {

// The path's constant vectors (w = 1 in all four).
const SpVector VectorOrigin(0.0f, 0.0f, 0.0f, 1.0f);
const SpVector VectorAxisX(1.0f, 0.0f, 0.0f, 1.0f);
const SpVector VectorAxisY(0.0f, 1.0f, 0.0f, 1.0f);
const SpVector VectorAxisZ(0.0f, 0.0f, 1.0f, 1.0f);

// How far the point that fixes the side vector lies along the up direction.
constexpr float kFarDistance = 10000.0f;
// Length of the side and up vectors.
constexpr float kFrameLength = 10.0f;
// Shorter distances count as 0 along a segment.
constexpr float kNear = 0.0001f;

SpVector _unit(const SpVector& v)
{
    SpVector u = v;
    SpkVectorUnit(&u, &v);
    return u;
}

SpVector _cross(const SpVector& a, const SpVector& b)
{
    SpVector c(0.0f, 0.0f, 0.0f, 0.0f);
    SpkVectorOuterProduct(&c, &a, &b);
    return c;
}

float _length(const SpVector& a, const SpVector& b)
{
    SpVector d = b - a;
    return SpkVectorGetScalar(&d);
}

SpVector _scaledUnit(const SpVector& v, float length)
{
    SpVector u = _unit(v);
    return SpVector(u.x * length, u.y * length, u.z * length, 0.0f);
}

}  // namespace

_acmPlacePolygonShaped::_acmPlacePolygonShaped(_ackTrunkStatus* trunk, _ackBranchStatus* branch,
                                               _ackLeafStatus* leaf)
    : _ackMomBase(trunk, branch, leaf),
      position(0.0f, 0.0f, 0.0f, 0.0f),
      rotation{0, 0, 0, 0},
      side(0.0f, 0.0f, 0.0f, 0.0f),
      up(0.0f, 0.0f, 0.0f, 0.0f),
      vertexCount(0),
      currentVertex(nullptr),
      work(nullptr),
      block_(nullptr)
{
    SetTag("MPPS");
    if (IsOff())
        return;
    block_ = static_cast<const _acmPlacePolygonParam*>(AcmParamRecord(this, sizeof(_acmPlacePolygonParam)));
    const _acmGoalKeyList* list = block_ ? block_->vertices : nullptr;
    // An empty list passes here; ExecCalling1st later refuses paths with too few vertices.
    if (!list || !AcmGoalKeysValid(this, list, sizeof(_acmPlaceVertex)) || list->count > INT32_MAX)
        flags |= ACK_MOM_FLAG_OFF;
    else
        vertexCount = static_cast<int32_t>(list->count);
}

_acmPlacePolygonShaped::~_acmPlacePolygonShaped()
{
    // currentVertex points into work, so both are cleared together and only work is freed.
    if (work)
        SpkHeapFree(work, 0);
    work = nullptr;
    currentVertex = nullptr;
}

_ackMomBase* _acmPlacePolygonShaped::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmPlacePolygonShaped(trunk, branch, leaf);
}

unsigned _acmPlacePolygonShaped::GetId() { return 63; }

void _acmPlacePolygonShaped::_ArbitraryRotation(SpVector* v, SpVector* axis, int a)
{
    const float c = SpkCos(a);
    const float s = SpkSin(a);
    // The axis is not brought to unit length. For an axis of length 10 and a quarter turn, a
    // vector across it comes out ten times as long, so callers may rely only on the direction.
    const float x = axis->x, y = axis->y, z = axis->z;
    const float e[16] = {x * x * (1.0f - c) + c,     x * y * (1.0f - c) - z * s, x * z * (1.0f - c) + y * s, 0.0f,
                         x * y * (1.0f - c) + z * s, y * y * (1.0f - c) + c,     y * z * (1.0f - c) - x * s, 0.0f,
                         x * z * (1.0f - c) - y * s, y * z * (1.0f - c) + x * s, z * z * (1.0f - c) + c,     0.0f,
                         0.0f,                       0.0f,                       0.0f,                       1.0f};
    SpMatrix m;
    for (int i = 0; i < 16; i++)
        m.m[i] = e[i];
    // The input is copied because v also receives the result.
    const SpVector in = *v;
    SpkMatrixCalcVector(v, &m, &in);
}

void _acmPlacePolygonShaped::_TwoVectors_to_Quaternion(SpQuaternion* q, const SpVector* from, const SpVector* to,
                                                       const SpVector* fallback)
{
    const SpVector f = _unit(*from);
    const SpVector t = _unit(*to);
    const float d = SpkVectorInnerProduct(&f, &t);
    // Near a half turn the divisor s below approaches 0 and the cross product no longer gives a
    // usable axis, so an axis is chosen instead. A fallback must lie across from, or the half turn
    // will not carry from onto to.
    if (d < -0.999f) {
        SpVector axis;
        if (fallback)
            axis = _unit(*fallback);
        else if (std::fabs(SpkVectorInnerProduct(&f, &VectorAxisX)) > 0.999f)
            axis = VectorAxisY;
        else
            axis = _unit(_cross(f, VectorAxisX));
        SpkQuaternionCreate(q, &axis, 0x8000);
        return;
    }
    // With t the angle between the vectors, s is 2 cos(t / 2), which gives w = cos(t / 2) and an
    // axis part of length sin(t / 2) without trigonometric calls. From X to Y, d is 0, s about
    // 1.414, and both z and w about 0.707.
    const float s = std::sqrt((d + 1.0f) * 2.0f);
    const SpVector c = _cross(f, t);
    q->x = c.x / s;
    q->y = c.y / s;
    q->z = c.z / s;
    q->w = s * 0.5f;
}

void _acmPlacePolygonShaped::_Establishment(const SpVector* upVector, const SpVector* dir)
{
    // This vector lies along Z, across Y, and serves as the half-turn axis when up points to -Y.
    const SpVector yx = _cross(VectorAxisY, VectorAxisX);
    SpQuaternion q1;
    _TwoVectors_to_Quaternion(&q1, &VectorAxisY, upVector, &yx);
    SpMatrix m1;
    SpkQuaternionQuaternionToMatrix(&m1, &q1);
    SpVector x1;
    // The second turn has to start from where the first one leaves X, not from X itself.
    SpkMatrixCalcVector(&x1, &m1, &VectorAxisX);
    const SpVector t = _cross(*upVector, *dir);
    // x1 and t both lie across up, so when they are opposite the half turn
    // about up takes one onto the other and keeps Y on up (a half turn about
    // dir would turn the leaf upside down).
    SpQuaternion q2;
    _TwoVectors_to_Quaternion(&q2, &x1, &t, upVector);
    SpQuaternion q;
    SpkQuaternionMul(&q, &q2, &q1);
    SpkQuaternionQuaternionToAngleXYZ(&rotation, &q);
}

// Needs a leaf status, at least one segment and two or more leaves, all of which ExecCalling1st
// checks first.
void _acmPlacePolygonShaped::_chooseSegment(int segments, unsigned* k, float* r) const
{
    const unsigned index = leafStatus->makeIndex;
    if (block_->spacingByCounts) {
        int64_t total = 0;
        for (int i = 0; i < segments; i++) {
            // Here total never exceeds index, so a segment that passes has a positive count and
            // the division is sound; segments with count 0 are skipped. With counts 3 and 2, index
            // 4 falls on segment 1, at half its length.
            if (total + work[i].count > int64_t(index)) {
                *k = unsigned(i);
                *r = _length(work[i].position, work[i + 1].position) * float(int64_t(index) - total) /
                     float(work[i].count);
                return;
            }
            total += work[i].count;
        }
        *k = 0;
        // A first segment without leaves has no spacing to continue with.
        *r = work[0].count == 0 ? 0.0f
                                : _length(work[0].position, work[1].position) * float(int64_t(index) - total) /
                                      float(work[0].count);
        return;
    }
    float length = 0.0f;
    for (int i = 0; i < segments; i++)
        length += _length(work[i].position, work[i + 1].position);
    // On a closed path the last leaf must stop one spacing short of the first, hence makeCount; on
    // an open path makeCount - 1 puts it on the end point.
    const unsigned divisor = block_->closed ? leafStatus->makeCount : leafStatus->makeCount - 1u;
    float remaining = float(index) * length / float(divisor);
    float before = remaining;
    for (int i = 0; i < segments; i++) {
        const float segment = _length(work[i].position, work[i + 1].position);
        // A leaf exactly on a corner stays on the earlier segment, and kNear absorbs rounding. On
        // an open path with lengths 10 and 20 and four leaves, index 1 gives segment 0 with r =
        // 10, and index 2 gives segment 1 with r = 10.
        if (remaining - segment <= kNear) {
            *k = unsigned(i);
            *r = remaining;
            return;
        }
        before = remaining;
        remaining -= segment;
    }
    *k = 0;
    *r = before;
}

void _acmPlacePolygonShaped::ExecCalling1st(SpMatrix*, float)
{
    // An existing work array means the leaf is already placed, so a repeated call neither
    // allocates again nor moves it.
    if (!leafStatus || leafStatus->makeCount < 2 || work)
        return;
    const int n = vertexCount;
    const bool closed = block_->closed != 0;
    if (closed ? n < 3 : n < 2)
        return;
    // A closed path gets its first vertex again at the end, through i % n, so the closing segment
    // needs no special case and work[k + 1] always exists. Four vertices give five points and four
    // segments.
    const int points = closed ? n + 1 : n;
    work = static_cast<_acmPlacePathPoint*>(SpkHeapAlloc(unsigned(points) * sizeof(_acmPlacePathPoint), 0));
    if (!work) {
        flags |= ACK_MOM_FLAG_OFF;
        return;
    }
    for (int i = 0; i < points; i++) {
        const auto* v = static_cast<const _acmPlaceVertex*>(block_->vertices->entries[i % n]->record);
        work[i].position.Set(v->position[0], v->position[1], v->position[2], 1.0f);
        work[i].count = v->count;
        work[i].turnMode = v->turnMode;
    }
    unsigned k = 0;
    float r = 0.0f;
    _chooseSegment(points - 1, &k, &r);
    currentVertex = &work[k];
    SpVector dir = _unit(work[k + 1].position - work[k].position);
    // A leaf that would stand on the vertex itself is moved 0.1 along the segment.
    if (r < kNear)
        r = 0.1f;
    position.Set(work[k].position.x + dir.x * r, work[k].position.y + dir.y * r, work[k].position.z + dir.z * r,
                 0.0f);

    static const float kUp[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    // Another code takes +Y, the usual up.
    const unsigned code = block_->upDirection < 6 ? block_->upDirection : 2;
    const SpVector far(position.x + kUp[code][0] * kFarDistance, position.y + kUp[code][1] * kFarDistance,
                       position.z + kUp[code][2] * kFarDistance, 0.0f);
    // far is used as a vector from the origin, so this is close to dir x up direction as long as
    // the coordinates are small beside kFarDistance. For dir +X, up +Y and position (5, 0, 0),
    // side becomes (0, 0, 10).
    side = _scaledUnit(_cross(dir, far), kFrameLength);
    SpVector normal(0.0f, 0.0f, 0.0f, 0.0f);
    // The plane through the origin, side and dir has a normal across both; the order of the points
    // decides which way it faces.
    SpkCollisionGetPlaneNormal2(&normal, &VectorOrigin, &side, &dir);
    up = _scaledUnit(normal, kFrameLength);

    // Mode 1 keeps the path direction, while 2 and 3 turn it a quarter about up in opposite
    // senses. The lengthened dir does no harm, as _TwoVectors_to_Quaternion takes unit vectors.
    // Other modes leave the leaf unrotated.
    switch (work[k].turnMode) {
    case 1:
        break;
    case 2:
        _ArbitraryRotation(&dir, &up, 0x4000);
        break;
    case 3:
        _ArbitraryRotation(&dir, &up, -0x4000);
        break;
    default:
        rotation.Set(0, 0, 0);
        return;
    }
    _Establishment(&up, &dir);
}

void _acmPlacePolygonShaped::ExecCallingNow(SpMatrix* m, float)
{
    // The translation comes first so that the leaf turns about its own place on the path; the
    // other order would swing that place around too.
    SpkMatrixTranslate(m, &position, nullptr);
    SpkMatrixRotate(m, &rotation, nullptr);
}
