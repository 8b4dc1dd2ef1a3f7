// Quaternions of the model library: products, Euler and matrix conversions,
// interpolation (approximate slerp, squad), exponential and logarithm.
#include "model/Math/Math/nnmath.h"

#include <bit>
#include <cmath>

// 0.99999 as stored in single precision.
static constexpr float kSlerpLinearLimit = std::bit_cast<float>(0x3F7FFF58u);
// Cancels the correction in nnSlerpQuaternion at d = 1, since 2 - 2.828427 / sqrt(1 + 1) = 0.
static constexpr float kTwoSqrtTwo = 2.828427f;

static float _nnDotQuaternion(const NNS_QUAT* p, const NNS_QUAT* q)
{
    return p->x * q->x + p->y * q->y + p->z * q->z + p->w * q->w;
}

static void _nnZeroQuaternion(NNS_QUAT* q)
{
    q->x = q->y = q->z = q->w = 0.0f;
}

// Works component by component, so dst may be p or q. The result is not normalised.
static void _nnWeightQuaternion(NNS_QUAT* dst, const NNS_QUAT* p, float wp, const NNS_QUAT* q,
                                float wq)
{
    dst->x = wp * p->x + wq * q->x;
    dst->y = wp * p->y + wq * q->y;
    dst->z = wp * p->z + wq * q->z;
    dst->w = wp * p->w + wq * q->w;
}

// Sine and cosine of half a 16-bit-turn angle; 0 skips the polynomial.
static void _nnHalfSinCos(int angle, float* s, float* c)
{
    if (angle == 0) {
        *s = 0.0f;
        *c = 1.0f;
        return;
    }
    // The angle is halved before nnSinCos wraps it to 16 bits, so a full turn of 0x10000 becomes
    // 0x8000 and gives w = -1, the negated quaternion of the same rotation.
    nnSinCos(angle >> 1, s, c);
}

void nnMakeUnitQuaternion(NNS_QUAT* q)
{
    q->x = q->y = q->z = 0.0f;
    q->w = 1.0f;
}

// The three axis quaternions qx, qy, qz of a set of Euler angles.
static void _nnAxisQuaternions(NNS_QUAT* qx, NNS_QUAT* qy, NNS_QUAT* qz, int ax, int ay, int az)
{
    float s, c;
    _nnHalfSinCos(ax, &s, &c);
    *qx = {s, 0.0f, 0.0f, c};
    _nnHalfSinCos(ay, &s, &c);
    *qy = {0.0f, s, 0.0f, c};
    _nnHalfSinCos(az, &s, &c);
    *qz = {0.0f, 0.0f, s, c};
}

// Builds qz x qy x qx. The right-hand factor acts on a vector first, so X turns first, then Y,
// then Z.
void nnMakeRotateXYZQuaternion(NNS_QUAT* q, int ax, int ay, int az)
{
    NNS_QUAT qx, qy, qz;
    _nnAxisQuaternions(&qx, &qy, &qz, ax, ay, az);
    nnMultiplyQuaternion(q, &qz, &qy);
    // q is both output and left factor here, which works because nnMultiplyQuaternion finishes its
    // reads before it writes.
    nnMultiplyQuaternion(q, q, &qx);
}

// Builds qy x qz x qx: X acts first, then Z, then Y.
void nnMakeRotateXZYQuaternion(NNS_QUAT* q, int ax, int ay, int az)
{
    NNS_QUAT qx, qy, qz;
    _nnAxisQuaternions(&qx, &qy, &qz, ax, ay, az);
    nnMultiplyQuaternion(q, &qy, &qz);
    nnMultiplyQuaternion(q, q, &qx);
}

// Builds qy x qx x qz: Z acts first, then X, then Y.
void nnMakeRotateZXYQuaternion(NNS_QUAT* q, int ax, int ay, int az)
{
    NNS_QUAT qx, qy, qz;
    _nnAxisQuaternions(&qx, &qy, &qz, ax, ay, az);
    nnMultiplyQuaternion(q, &qy, &qx);
    nnMultiplyQuaternion(q, q, &qz);
}

void nnMakeRotateAxisQuaternion(NNS_QUAT* q, float x, float y, float z, int angle)
{
    NNS_VEC3 n = {x, y, z};
    // The axis may have any non-zero length. A zero axis stays zero, which leaves (0, 0, 0, c).
    nnNormalizeVector(&n, &n);
    float s, c;
    _nnHalfSinCos(angle, &s, &c);
    q->x = n.x * s;
    q->y = n.y * s;
    q->z = n.z * s;
    q->w = c;
}

// Expects a pure rotation in the 3x3 part; scale would distort the trace and the differences
// below.
void nnMakeRotateMatrixQuaternion(NNS_QUAT* q, const NNS_MTX44* m)
{
    auto R = [m](int row, int col) { return m->m[4 * col + row]; };
    const float trace = R(0, 0) + R(1, 1) + R(2, 2);
    // For a rotation the trace is 4w^2 - 1, so s is 2w and the differences, such as 4xw, divide
    // down to x, y and z. Identity: trace 3, s = 2, w = 1.
    if (trace > 0.0f) {
        const float s = nnSqrt(trace + 1.0f);
        const float f = 0.5f / s;
        q->w = s * 0.5f;
        q->x = (R(2, 1) - R(1, 2)) * f;
        q->y = (R(0, 2) - R(2, 0)) * f;
        q->z = (R(1, 0) - R(0, 1)) * f;
        return;
    }
    // With w small, the largest diagonal element selects the largest of x, y and z, which keeps
    // the divisor s well away from zero. A half turn about X has diagonal (1, -1, -1), so i = 0, s
    // = 2 and x = 1.
    int i = R(1, 1) > R(0, 0) ? 1 : 0;
    if (R(2, 2) > R(i, i))
        i = 2;
    // j and k follow i cyclically, which keeps the sign of R(k, j) - R(j, k) right for w whichever
    // axis was chosen.
    const int j = (i + 1) % 3;
    const int k = (j + 1) % 3;
    const float s = nnSqrt(1.0f + R(i, i) - R(j, j) - R(k, k));
    const float f = s == 0.0f ? 0.0f : 0.5f / s;
    float v[3];
    v[i] = s * 0.5f;
    v[j] = (R(i, j) + R(j, i)) * f;
    v[k] = (R(i, k) + R(k, i)) * f;
    q->w = (R(k, j) - R(j, k)) * f;
    q->x = v[0];
    q->y = v[1];
    q->z = v[2];
}

// Hamilton product p x q. The locals let dst be p or q.
void nnMultiplyQuaternion(NNS_QUAT* dst, const NNS_QUAT* p, const NNS_QUAT* q)
{
    const float w = p->w * q->w - (p->x * q->x + p->y * q->y + p->z * q->z);
    const float x = p->w * q->x + q->w * p->x + (p->y * q->z - p->z * q->y);
    const float y = p->w * q->y + q->w * p->y + (p->z * q->x - p->x * q->z);
    const float z = p->w * q->z + q->w * p->z + (p->x * q->y - p->y * q->x);
    dst->x = x;
    dst->y = y;
    dst->z = z;
    dst->w = w;
}

// Returns 1, or 0 with dst set to zero when src has no length. dst may be src.
int nnNormalizeQuaternion(NNS_QUAT* dst, const NNS_QUAT* src)
{
    const float len2 = _nnDotQuaternion(src, src);
    if (len2 == 0.0f) {
        _nnZeroQuaternion(dst);
        return 0;
    }
    const float k = nnInvertSqrt(len2);
    dst->x = src->x * k;
    dst->y = src->y * k;
    dst->z = src->z * k;
    dst->w = src->w * k;
    return 1;
}

// Conjugate over squared length, so src need not be a unit quaternion: (0, 0, 0, 2) gives w = 2 /
// 4 = 0.5. A zero src gives zero and returns 0.
int nnInvertQuaternion(NNS_QUAT* dst, const NNS_QUAT* src)
{
    const float len2 = _nnDotQuaternion(src, src);
    if (len2 == 0.0f) {
        _nnZeroQuaternion(dst);
        return 0;
    }
    dst->x = -src->x / len2;
    dst->y = -src->y / len2;
    dst->z = -src->z / len2;
    dst->w = src->w / len2;
    return 1;
}

void nnCopyQuaternion(NNS_QUAT* dst, const NNS_QUAT* src)
{
    *dst = *src;
}

void nnLerpQuaternion(NNS_QUAT* dst, const NNS_QUAT* p, const NNS_QUAT* q, float t)
{
    // q and -q are the same rotation; flipping the weight takes the shorter arc.
    const float wq = _nnDotQuaternion(p, q) > 0.0f ? t : -t;
    NNS_QUAT r;
    _nnWeightQuaternion(&r, p, 1.0f - t, q, wq);
    nnNormalizeQuaternion(dst, &r);
}

void nnSlerpQuaternion(NNS_QUAT* dst, const NNS_QUAT* p, const NNS_QUAT* q, float t)
{
    float d = _nnDotQuaternion(p, q);
    float sign = 1.0f;
    if (d < 0.0f) {
        d = -d;
        sign = -1.0f;
    }
    float wp, wq;
    if (d < kSlerpLinearLimit) {
        // Trigonometry-free slerp: e bends the linear weights towards the arc. For d = 0 and t =
        // 0.5, e is about -0.414 and both weights come out near 0.707, as in an exact slerp. t = 0
        // and t = 1 give the weights (1, 0) and (0, 1).
        const float e = t * (2.0f - kTwoSqrtTwo * nnInvertSqrt(1.0f + d));
        wp = (1.0f - e) * (1.0f - t);
        wq = t - e * (1.0f - t);
        // The root covers the squared length of the weighted sum, which has this form only for
        // unit p and q.
        const float r = nnInvertSqrt(wp * wp + wq * wq + 2.0f * wp * wq * d);
        wp = wp * r;
        wq = wq * r * sign;
    } else {
        // Nearly parallel inputs: the chord is so close to the arc that plain weights do, without
        // normalising.
        wp = 1.0f - t;
        wq = sign * t;
    }
    _nnWeightQuaternion(dst, p, wp, q, wq);
}

// acos in double precision, as a 16-bit-turn angle truncated toward zero.
static int _nnAcosAngle(float x)
{
    return static_cast<int>(std::acos(static_cast<double>(x)) * static_cast<double>(NN_RADIAN_TO_ANGLE));
}

// Never flips q, so a negative d interpolates the long way round, where nnSlerpQuaternion would
// take the short one.
void nnSlerpNoInvQuaternion(NNS_QUAT* dst, const NNS_QUAT* p, const NNS_QUAT* q, float t)
{
    const float d = _nnDotQuaternion(p, q);
    float wp, wq;
    // Near d = 1 or -1 the divisor sin(a) approaches zero, so plain weights take over there.
    if (d >= -0.98f && d <= 0.98f) {
        const int a = _nnAcosAngle(d);
        const float sa = nnSin(a);
        const float fa = static_cast<float>(a);
        wp = nnSin(static_cast<int>((1.0f - t) * fa)) / sa;
        wq = nnSin(static_cast<int>(t * fa)) / sa;
    } else {
        wp = 1.0f - t;
        wq = t;
    }
    _nnWeightQuaternion(dst, p, wp, q, wq);
}

void nnSquadQuaternion(NNS_QUAT* dst, const NNS_QUAT* p, const NNS_QUAT* a, const NNS_QUAT* b,
                       const NNS_QUAT* q, float t)
{
    NNS_QUAT outer, inner;
    nnSlerpQuaternion(&outer, p, q, t);
    nnSlerpQuaternion(&inner, a, b, t);
    // The blend factor is 0 at both ends and 0.5 at t = 0.5, so the curve meets p and q and is
    // only drawn towards a and b in between.
    nnSlerpQuaternion(dst, &outer, &inner, 2.0f * t * (1.0f - t));
}

// Logarithm of r = inv x n for the squad control point; A from acos of r.w.
static void _nnSplineLog(NNS_VEC3* out, const NNS_QUAT* r, int a)
{
    const float s = nnSin(a);
    // The sine is zero at no turn and at half a turn, where no axis can be recovered; the
    // logarithm is then zero.
    if (s > 0.0f) {
        const float k = static_cast<float>(a) * NN_ANGLE_TO_RADIAN;
        out->x = r->x * k / s;
        out->y = r->y * k / s;
        out->z = r->z * k / s;
    } else {
        out->x = out->y = out->z = 0.0f;
    }
}

void nnSplineQuaternion(NNS_QUAT* dst, const NNS_QUAT* prev, const NNS_QUAT* cur,
                        const NNS_QUAT* next)
{
    NNS_QUAT inv, r;
    // Multiplying by the inverse expresses both neighbours relative to cur, so their logarithms
    // can be added.
    nnInvertQuaternion(&inv, cur);
    NNS_VEC3 lp, ln;
    nnMultiplyQuaternion(&r, &inv, prev);
    _nnSplineLog(&lp, &r, _nnAcosAngle(r.w));
    nnMultiplyQuaternion(&r, &inv, next);
    _nnSplineLog(&ln, &r, static_cast<int>(std::acos(r.w) * NN_RADIAN_TO_ANGLE));
    // Neighbours placed evenly around cur have opposite logarithms; the sum is zero, e is the
    // identity and dst equals cur.
    const NNS_QUAT v = {-(lp.x + ln.x) / 4.0f, -(lp.y + ln.y) / 4.0f, -(lp.z + ln.z) / 4.0f, 0.0f};
    NNS_QUAT e;
    nnExpQuaternion(&e, &v);
    const NNS_QUAT c = *cur;
    nnMultiplyQuaternion(dst, &c, &e);
}

// Turns axis x half angle into (axis x sin, cos). v->w is not read, and a zero vector gives the
// identity.
void nnExpQuaternion(NNS_QUAT* dst, const NNS_QUAT* v)
{
    const float vx = v->x, vy = v->y, vz = v->z;
    const float len = nnSqrt(vx * vx + vy * vy + vz * vz);
    float s, c;
    nnSinCos(static_cast<int>(len * NN_RADIAN_TO_ANGLE), &s, &c);
    if (len > 0.0f) {
        dst->x = vx * s / len;
        dst->y = vy * s / len;
        dst->z = vz * s / len;
    } else {
        dst->x = dst->y = dst->z = 0.0f;
    }
    dst->w = c;
}

// Inverse of nnExpQuaternion for a unit q, within the 16-bit angle steps. w = 1 and w = -1 both
// give zero.
void nnLogQuaternion(NNS_QUAT* dst, const NNS_QUAT* q)
{
    const int a = _nnAcosAngle(q->w);
    const float s = nnSin(a);
    if (s > 0.0f) {
        const float k = static_cast<float>(a) * NN_ANGLE_TO_RADIAN;
        const float x = q->x, y = q->y, z = q->z;
        dst->x = x * k / s;
        dst->y = y * k / s;
        dst->z = z * k / s;
        dst->w = 0.0f;
    } else {
        _nnZeroQuaternion(dst);
    }
}
