/*
 * Evaluates curves through keys and control points. For the spline, Create copies the keys and
 * calcPositionDerivs stores an incoming and an outgoing tangent in each; GetPosition then clamps
 * the time, finds the segment, eases its parameter and blends two positions with two tangents. The
 * tangents are not refreshed by a change of key or closed flag, so they must be recomputed before
 * the next evaluation. The Bezier steppers trade a full evaluation per point for running sums, and
 * the remaining functions keep no state.
 */
#include "spangle/nn/hy_spk_interpolation.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "spangle/nn/hy_spk_util.h"

namespace {

using Key = SpkInterpolationKBSpline::Key;

// dst.xyz = a a' + b b' (the tangent rules are sums of two weighted differences).
void _weighted(SpVector* dst, const SpVector& a, float wa, const SpVector& b, float wb)
{
    dst->Set(a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb);
}

// The end tangent rule shared by the first and the last key of an open path.
void _endTangent(SpVector* dst, const SpVector& whole, const SpVector& near, float c, float tension)
{
    // The rule is linear in both differences, and tension 1 reduces it to zero. With even key
    // times c is 0, so x values 0, 1, 4 give whole = 4, near = 1 and a tangent of 2 + (1 - 2) *
    // 1.5 = 0.5.
    const float k = 1.0f - tension;
    auto one = [&](float d, float n) { return (d * c + 0.5f * d + (n - 0.5f * d) * 1.5f) * k; };
    dst->Set(one(whole.x, near.x), one(whole.y, near.y), one(whole.z, near.z));
}

}  // namespace

SpkInterpolationKBSpline::SpkInterpolationKBSpline()
{
    SetTag("IZIK");
    Initialize();
}

// Delegating sets keys to null before Create runs, which Create needs because it begins by
// deleting the old array.
SpkInterpolationKBSpline::SpkInterpolationKBSpline(const Key* k, unsigned n) : SpkInterpolationKBSpline()
{
    Create(k, n);
}

SpkInterpolationKBSpline::~SpkInterpolationKBSpline() { delete[] keys; }

void SpkInterpolationKBSpline::Initialize()
{
    // Overwrites the only pointer to the key array, so a spline that still owns one must delete it
    // before this is called.
    keys = nullptr;
    keyCount = 0;
    lastIndex = 0;
    closed = 0;
    cyclic = 0;
    state = 0;
}

int SpkInterpolationKBSpline::GetState() const { return state; }

int SpkInterpolationKBSpline::Create(const Key* k, unsigned n)
{
    // The old array goes before the new one is copied, so k must not point into this spline's own
    // keys. The closed and cyclic flags survive, and the closed flag already shapes the tangents
    // computed below.
    delete[] keys;
    keys = nullptr;
    keyCount = 0;
    lastIndex = 0;
    state = 0;
    if (!k || n < 2) {
        SpkLogPrint("KBSpline: %u keys, at least 2 needed\n", n);
        return 0;
    }
    keys = CopyKeys(k, n);
    if (!keys) {
        SpkLogPrint("KBSpline: no memory for %u keys\n", n);
        return 0;
    }
    keyCount = n;
    lastIndex = static_cast<int>(n) - 1;
    state = 1;
    calcPositionDerivs();
    return 1;
}

SpkInterpolationKBSpline::Key* SpkInterpolationKBSpline::CopyKeys(const Key* k, unsigned n)
{
    // A count whose bytes do not fit the address space would make new[] throw.
    if (!k || n == 0 || n > SIZE_MAX / sizeof(Key))
        return nullptr;
    Key* copy = new (std::nothrow) Key[n];
    if (copy)
        std::memcpy(static_cast<void*>(copy), k, sizeof(Key) * n);
    return copy;
}

void SpkInterpolationKBSpline::SetKey(Key& k, float time, float x, float y, float z, float tension,
                                      float continuity, float bias, float easeTo, float easeFrom)
{
    // Tangents start at zero because CalcDerivs fills them in later. Ease values of 0 and 0 leave
    // the segment parameter unchanged.
    k.time = time;
    k.reserved = 0.0f;
    k.pos.Set(x, y, z);
    k.inTangent.Set(0.0f, 0.0f, 0.0f);
    k.outTangent.Set(0.0f, 0.0f, 0.0f);
    k.tension = tension;
    k.continuity = continuity;
    k.bias = bias;
    k.easeTo = easeTo;
    k.easeFrom = easeFrom;
}

void SpkInterpolationKBSpline::CompDeriv(Key* prev, Key* cur, Key* next)
{
    CompDerivPeriod(prev, cur, next, keys[lastIndex].time);
}

void SpkInterpolationKBSpline::CompDerivPeriod(Key* prev, Key* cur, Key* next, float last)
{
    const float tp = prev->time;
    float tc = cur->time;
    float tn = next->time;
    // On a closed path a neighbour may lie across the seam, so times are moved one period on until
    // they ascend. With keys at 0, 10, 20, 30, key 0 has the previous time 20 and becomes 20, 30,
    // 40. The last key, whose next is key 1, gets the same three times.
    if (tp > tc) {
        tc += last;
        tn += last;
    } else if (tc > tn) {
        tn += last;
    }
    SpVector dp, dn;
    SpkVectorSub(&dp, &cur->pos, &prev->pos);
    SpkVectorSub(&dn, &next->pos, &cur->pos);
    const float tau = cur->tension, gam = cur->continuity, bet = cur->bias;
    const float span = tn - tp;
    // Tangents are per segment, not per unit of time, so each is scaled by its own segment's share
    // of the span. Times 0, 1, 4 give 0.25 and 0.75; with differences 2 and 6 and all shape values
    // 0, the tangents are 2 and 6.
    const float inScale = (tc - tp) / span;
    const float outScale = (tn - tc) / span;
    _weighted(&cur->inTangent, dp, (1.0f + bet) * (1.0f - gam) * (1.0f - tau) * inScale, dn,
              (1.0f - bet) * (1.0f + gam) * (1.0f - tau) * inScale);
    _weighted(&cur->outTangent, dp, (1.0f - tau) * (1.0f + gam) * (1.0f + bet) * outScale, dn,
              (1.0f - gam) * (1.0f - tau) * (1.0f - bet) * outScale);
}

void SpkInterpolationKBSpline::CompDerivFirst(Key* k0, Key* k1, Key* k2)
{
    SpVector d, near;
    SpkVectorSub(&d, &k2->pos, &k0->pos);
    SpkVectorSub(&near, &k1->pos, &k0->pos);
    const float c = 0.25f - (k1->time - k0->time) / ((k2->time - k0->time) * 2.0f);
    _endTangent(&k0->outTangent, d, near, c, k0->tension);
}

void SpkInterpolationKBSpline::CompDerivLast(Key* a, Key* b, Key* last)
{
    SpVector h, near;
    SpkVectorSub(&h, &last->pos, &a->pos);
    SpkVectorSub(&near, &last->pos, &b->pos);
    const float g = 0.25f - (last->time - b->time) / ((last->time - a->time) * 2.0f);
    _endTangent(&last->inTangent, h, near, g, last->tension);
}

void SpkInterpolationKBSpline::CompDerivFirst2(Key* k0, Key* k1)
{
    SpVector d;
    SpkVectorSub(&d, &k1->pos, &k0->pos);
    SpkVectorMul(&k0->outTangent, 1.0f - k0->tension, &d);
}

void SpkInterpolationKBSpline::CompDerivLast2(Key* k0, Key* k1)
{
    SpVector d;
    SpkVectorSub(&d, &k1->pos, &k0->pos);
    SpkVectorMul(&k1->inTangent, 1.0f - k1->tension, &d);
}

void SpkInterpolationKBSpline::calcPositionDerivs()
{
    if (!keys || keyCount < 2)
        return;
    CalcDerivs(keys, keyCount, closed);
}

void SpkInterpolationKBSpline::CalcDerivs(Key* keys, unsigned n, int closed)
{
    if (!keys || n < 2)
        return;
    // Two keys have no inner key to take a slope from, so the closed flag is ignored. With tension
    // 0 both tangents equal the whole difference and the path is a straight line.
    if (n < 3) {
        CompDerivFirst2(&keys[0], &keys[1]);
        CompDerivLast2(&keys[0], &keys[1]);
        return;
    }
    const int last = static_cast<int>(n) - 1;
    const float lastTime = keys[last].time;
    for (int k = 1; k < last; k++)
        CompDerivPeriod(&keys[k - 1], &keys[k], &keys[k + 1], lastTime);
    // An open path leaves the first key's incoming and the last key's outgoing tangent untouched;
    // Evaluate reads neither.
    if (!closed) {
        CompDerivFirst(&keys[0], &keys[1], &keys[2]);
        CompDerivLast(&keys[last - 2], &keys[last - 1], &keys[last]);
    } else {
        // The last key is taken as a repeat of the first, so each end skips the other as a
        // neighbour. When their positions and shape values match, both get the same tangents and
        // the seam is smooth.
        CompDerivPeriod(&keys[last - 1], &keys[0], &keys[1], lastTime);
        CompDerivPeriod(&keys[last - 1], &keys[last], &keys[1], lastTime);
    }
}

float SpkInterpolationKBSpline::Ease(float t, float easeA, float easeB)
{
    float sum = easeA + easeB;
    if (sum == 0.0f)
        return t;
    // Eases that overlap are scaled to meet: 1 and 1 become 0.5 and 0.5, leaving no linear part.
    if (sum > 1.0f) {
        easeA /= sum;
        easeB /= sum;
    }
    // This peak factor makes the three parts join and end at 1. For eases 0.25 and 0.25 it is 2/3,
    // and at t = 0.25 both the quadratic and the linear part give 1/6. An easeA of 0 is never
    // divided by, since t is not negative here.
    const float m = 1.0f / (2.0f - easeA - easeB);
    if (t < easeA)
        return (m / easeA) * t * t;
    // With no ease at the end the linear part runs to t = 1 (the closing
    // branch would divide by zero there).
    if (t < 1.0f - easeB || easeB == 0.0f)
        return m * (2.0f * t - easeA);
    const float r = 1.0f - t;
    return 1.0f - (m / easeB) * r * r;
}

void SpkInterpolationKBSpline::GetPosition(SpVector& v, float t)
{
    GetPosition(v.x, v.y, v.z, t);
}

void SpkInterpolationKBSpline::GetPosition(float& x, float& y, float& z, float t)
{
    if (state != 1 || !keys || keyCount < 2)
        return;
    Evaluate(keys, keyCount, closed || cyclic, t, x, y, z);
}

void SpkInterpolationKBSpline::Evaluate(const Key* keys, unsigned n, int periodic, float t, float& x, float& y,
                                        float& z)
{
    if (!keys || n < 2)
        return;
    const int lastIndex = static_cast<int>(n) - 1;
    const Key& first = keys[0];
    const Key& end = keys[lastIndex];
    // Stopping just short of the end keeps a periodic path whose first key is at 0 from folding
    // its end back to the start: for an end of 20, t = 20 becomes 19.9999.
    if (t < 0.0f)
        t = 0.0f;
    else if (t >= end.time)
        t = end.time - 0.0001f;
    if (periodic) {
        const long double r = std::fmod(static_cast<long double>(t), static_cast<long double>(end.time - first.time));
        t = static_cast<float>(static_cast<double>(r)) + first.time;
    }
    const SpVector* p;
    if (t < first.time) {
        p = &first.pos;
    } else if (t > end.time) {
        p = &end.pos;
    } else {
        // The bound keeps keys[k + 1] inside the array. A time equal to a key's belongs to the
        // segment ending there: with keys at 0, 10, 20, t = 10 gives k = 0 and u = 1 before
        // easing.
        int k = 0;
        while (k < lastIndex - 1 && !(t <= keys[k + 1].time))
            k++;
        const Key& a = keys[k];
        const Key& b = keys[k + 1];
        const float u = Ease((t - a.time) / (b.time - a.time), a.easeFrom, b.easeTo);
        const float u2 = u * u, u3 = u2 * u;
        // Hermite weights: u = 0 gives a's position and u = 1 gives b's. At u = 0.5 they are 0.5
        // and 0.5 for the positions, 0.125 and -0.125 for the tangents.
        const float h00 = 1.0f - 3.0f * u2 + 2.0f * u3;
        const float h01 = 3.0f * u2 - 2.0f * u3;
        const float h10 = u - 2.0f * u2 + u3;
        const float h11 = u3 - u2;
        x = a.pos.x * h00 + b.pos.x * h01 + a.outTangent.x * h10 + b.inTangent.x * h11;
        y = a.pos.y * h00 + b.pos.y * h01 + a.outTangent.y * h10 + b.inTangent.y * h11;
        z = a.pos.z * h00 + b.pos.z * h01 + a.outTangent.z * h10 + b.inTangent.z * h11;
        return;
    }
    x = p->x;
    y = p->y;
    z = p->z;
}

SpkInterpolationBezierAD3::SpkInterpolationBezierAD3(const float* p, float start, float step)
{
    Create(p, start, step);
}

void SpkInterpolationBezierAD3::Create(const float* p, float a, float b)
{
    // v is the curve at a, d1 the change over the first step and d2 the constant change of d1.
    // Points 0, 1, 4 with start 0 and step 0.5 give 0, 1.5 and 1, so Next returns 0, 1.5, 4.
    v = (1.0f - 2.0f * a + a * a) * p[0];
    v += (2.0f * a - 2.0f * a * a) * p[1];
    v += a * a * p[2];
    d1 = (b * b + 2.0f * a * b - 2.0f * b) * p[0];
    d1 += (2.0f * b - 4.0f * a * b - 2.0f * b * b) * p[1];
    d1 += (2.0f * a * b + b * b) * p[2];
    const float bb = b * b;
    d2 = 2.0f * bb * p[0];
    d2 -= 4.0f * bb * p[1];
    d2 += 2.0f * bb * p[2];
}

float SpkInterpolationBezierAD3::Next()
{
    const float r = v;
    // v must take the old d1 before d1 grows, or the step just prepared would be skipped. Rounding
    // errors add up over long runs.
    v += d1;
    d1 += d2;
    return r;
}

SpkInterpolationBezierAD3Point::SpkInterpolationBezierAD3Point(const SpVector* p, float start, float step)
{
    Create(p, start, step);
}

void SpkInterpolationBezierAD3Point::Create(const SpVector* p, float start, float step)
{
    for (int c = 0; c < 3; c++) {
        // Indexing from x relies on y and z following it directly in SpVector.
        const float q[3] = {(&p[0].x)[c], (&p[1].x)[c], (&p[2].x)[c]};
        axis[c].Create(q, start, step);
    }
}

SpVector* SpkInterpolationBezierAD3Point::Next()
{
    // The point lives in this object and the next call overwrites it, so copy it to keep it.
    result.Set(axis[0].Next(), axis[1].Next(), axis[2].Next());
    return &result;
}

float SpkInterpolationNeville3(const float* p, float t)
{
    // Two lines, through samples 0 and 1 and through 1 and 2, are blended into the quadratic.
    // Samples 0, 1, 4 at t = 1.5 give 1.5 and 2.5, then 2.25.
    const float l1 = p[1] + (p[1] - p[0]) * (t - 1.0f);
    const float l2 = p[2] + (p[2] - p[1]) * (t - 2.0f);
    return l2 + (l2 - l1) * (t - 2.0f) * 0.5f;
}

float SpkInterpolationHermite(const float* p, float t)
{
    const float a = 1.0f - t;
    const float b = t - 1.0f;
    return (((3.0f - 2.0f * t) * p[1] + p[3] * b) * t + a * a * p[2]) * t + b * b * (1.0f + 2.0f * t) * p[0];
}

float SpkInterpolationBezier3(const float* p, float t)
{
    const float a = 1.0f - t;
    return (p[0] * a + 2.0f * t * p[1]) * a + p[2] * t * t;
}

float SpkInterpolationBezier4(const float* p, float t)
{
    // At t = 0.5 the four points weigh 1/8, 3/8, 3/8 and 1/8; the curve meets only the outer two
    // in general.
    const float a = 1.0f - t;
    return ((p[3] * t + 3.0f * a * p[2]) * t + 3.0f * a * a * p[1]) * t + a * a * a * p[0];
}
