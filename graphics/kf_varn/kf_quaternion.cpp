// Quaternion functions and Euler conversions of the render-state layer.
#include "graphics/kf_varn/kf_quaternion.h"

#include "graphics/kf_varn/kf_math.h"
#include "graphics/kf_varn/kf_notify.h"

#include <bit>
#include <cmath>

// 2^-19: below it the Euler extraction takes its gimbal-lock formula.
static constexpr float kEulerLimit = std::bit_cast<float>(0x36000000u);

// The components arrive by value, so callers such as KfConjugateQuaternion have read all their
// sources before the first store, and dst may be the same object as a source.
void KfSetQuaternion(KfQuaternionNNGL* q, float x, float y, float z, float w)
{
    q->x = x;
    q->y = y;
    q->z = z;
    q->w = w;
}

void KfCopyQuaternion(KfQuaternionNNGL* dst, const KfQuaternionNNGL* src) { *dst = *src; }

void KfAddQuaternion(KfQuaternionNNGL* dst, const KfQuaternionNNGL* a, const KfQuaternionNNGL* b)
{
    KfSetQuaternion(dst, a->x + b->x, a->y + b->y, a->z + b->z, a->w + b->w);
}

void KfSubQuaternion(KfQuaternionNNGL* dst, const KfQuaternionNNGL* a, const KfQuaternionNNGL* b)
{
    KfSetQuaternion(dst, a->x - b->x, a->y - b->y, a->z - b->z, a->w - b->w);
}

void KfScaleQuaternion(KfQuaternionNNGL* dst, const KfQuaternionNNGL* src, float s)
{
    KfSetQuaternion(dst, src->x * s, src->y * s, src->z * s, src->w * s);
}

// The operands go to nnMultiplyQuaternion swapped, b before a. A quaternion product depends on its
// order, so restoring a before b would change the resulting rotation.
void KfMulQuaternion(KfQuaternionNNGL* dst, const KfQuaternionNNGL* a, const KfQuaternionNNGL* b)
{
    nnMultiplyQuaternion(dst, b, a);
}

void KfConjugateQuaternion(KfQuaternionNNGL* dst, const KfQuaternionNNGL* src)
{
    KfSetQuaternion(dst, -src->x, -src->y, -src->z, src->w);
}

// Divides the conjugate by the squared length, so the input need not be a unit quaternion: (0, 0,
// 0, 2) has n = 4 and gives w = 0.5. A zero quaternion gives zeros instead of a division by zero.
void KfInverseQuaternion(KfQuaternionNNGL* dst, const KfQuaternionNNGL* src)
{
    const float n = src->x * src->x + src->y * src->y + src->z * src->z + src->w * src->w;
    if (n == 0.0f) {
        KfSetQuaternion(dst, 0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    KfSetQuaternion(dst, -src->x / n, -src->y / n, -src->z / n, src->w / n);
}

float KfInnerProductQuaternion(const KfQuaternionNNGL* a, const KfQuaternionNNGL* b)
{
    return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}

float KfGetQuaternionLength(const KfQuaternionNNGL* q)
{
    return KfSqrt(q->w * q->w + q->x * q->x + q->y * q->y + q->z * q->z);
}

// Returns 1 on success. A zero-length input writes four zeros and returns 0, so the caller can
// tell that dst holds no rotation.
int KfNormalizeQuaternion(KfQuaternionNNGL* dst, const KfQuaternionNNGL* src)
{
    const float l = KfGetQuaternionLength(src);
    if (l == 0.0f) {
        KfSetQuaternion(dst, 0.0f, 0.0f, 0.0f, 0.0f);
        return 0;
    }
    KfSetQuaternion(dst, src->x / l, src->y / l, src->z / l, src->w / l);
    return 1;
}

void KfCreateQuaternion(KfQuaternionNNGL* dst, const KfVectorNNGL* axis, int angle)
{
    float s, c;
    // A quaternion holds half the rotation angle. The shift drops the lowest bit, so angles 4 and
    // 5 give the same result.
    KfSinCos(&s, &c, angle >> 1);
    const float l = KfSqrt(axis->x * axis->x + axis->y * axis->y + axis->z * axis->z);
    // Folds the normalizing of the axis into the sine factor, so the axis may have any nonzero
    // length: (0, 0, 2) has l = 2, and z becomes 2 x s / 2 = s.
    const float f = s / l;
    KfSetQuaternion(dst, axis->x * f, axis->y * f, axis->z * f, c);
}

// Gives the rotation that takes a to b without computing an angle. For unit vectors s is twice the
// cosine of half the angle between them, so dividing the cross product by s leaves the axis times
// the half-angle sine. Perpendicular vectors have d = 0 and s of about 1.414, hence w of about
// 0.707. Both inputs must have unit length, and d must lie above -1 because s is a divisor.
void KfQuaternionRotationArc(KfQuaternionNNGL* dst, const KfVectorNNGL* a, const KfVectorNNGL* b)
{
    KfVectorNNGL c;
    KfOuterProduct(&c, a, b);
    const float d = KfInnerProduct(a, b);
    const float s = KfSqrt((d + 1.0f) * 2.0f);
    KfSetQuaternion(dst, c.x / s, c.y / s, c.z / s, s * 0.5f);
}

struct _KfHalfSinCos {
    float sx, cx, sy, cy, sz, cz;
};

// Expects angles that are already halved; passing full angles would double the rotation.
static _KfHalfSinCos _kfHalfAngles(int hx, int hy, int hz)
{
    _KfHalfSinCos h;
    KfSinCos(&h.sx, &h.cx, hx);
    KfSinCos(&h.sy, &h.cy, hy);
    KfSinCos(&h.sz, &h.cz, hz);
    return h;
}

// Expanded product of the three single-axis quaternions z x y x x, so x acts first, matching the
// order of KfRotateMatrixXYZ.
static void _kfHalfToQuaternionXYZ(KfQuaternionNNGL* dst, const _KfHalfSinCos& h)
{
    dst->w = h.cx * h.cy * h.cz + h.sx * h.sy * h.sz;
    dst->x = h.sx * h.cy * h.cz - h.cx * h.sy * h.sz;
    dst->y = h.cx * h.sy * h.cz + h.sx * h.cy * h.sz;
    dst->z = h.cx * h.cy * h.sz - h.sx * h.sy * h.cz;
}

// Expanded product y x x x z, so z acts first. It differs from the XYZ form only in the sign of
// the second term of x and of y.
static void _kfHalfToQuaternionZXY(KfQuaternionNNGL* dst, const _KfHalfSinCos& h)
{
    dst->w = h.cx * h.cy * h.cz + h.sx * h.sy * h.sz;
    dst->x = h.sx * h.cy * h.cz + h.cx * h.sy * h.sz;
    dst->y = h.cx * h.sy * h.cz - h.sx * h.cy * h.sz;
    dst->z = h.cx * h.cy * h.sz - h.sx * h.sy * h.cz;
}

// Halves before converting to integer units, so the half angle is rounded once and loses no
// further bit to a shift.
static int _kfHalfRadian(float r)
{
    return _kfRadianToAngle(r * 0.5f);
}

void KfAngleToQuaternionXYZ(KfQuaternionNNGL* dst, int x, int y, int z)
{
    _kfHalfToQuaternionXYZ(dst, _kfHalfAngles(x >> 1, y >> 1, z >> 1));
}

void KfAngleToQuaternionZXY(KfQuaternionNNGL* dst, int x, int y, int z)
{
    _kfHalfToQuaternionZXY(dst, _kfHalfAngles(x >> 1, y >> 1, z >> 1));
}

void KfRotationToQuaternionXYZ(KfQuaternionNNGL* dst, const KfRotationNNGL* r)
{
    KfAngleToQuaternionXYZ(dst, r->x, r->y, r->z);
}

void KfRotationToQuaternionZXY(KfQuaternionNNGL* dst, const KfRotationNNGL* r)
{
    KfAngleToQuaternionZXY(dst, r->x, r->y, r->z);
}

void KfRadianToQuaternionXYZ(KfQuaternionNNGL* dst, const KfVectorNNGL* radians)
{
    _kfHalfToQuaternionXYZ(
        dst, _kfHalfAngles(_kfHalfRadian(radians->x), _kfHalfRadian(radians->y), _kfHalfRadian(radians->z)));
}

void KfRadianToQuaternionZXY(KfQuaternionNNGL* dst, const KfVectorNNGL* radians)
{
    _kfHalfToQuaternionZXY(
        dst, _kfHalfAngles(_kfHalfRadian(radians->x), _kfHalfRadian(radians->y), _kfHalfRadian(radians->z)));
}

// Uses the x, y and z formulas of _kfHalfToQuaternionXYZ, but in floating point throughout, so the
// half angles are not rounded to integer units.
void KfAngleToQuaternion(KfVectorNNGL* dst, const KfVectorNNGL* radians)
{
    const float hx = radians->x * 0.5f, hy = radians->y * 0.5f, hz = radians->z * 0.5f;
    const float sx = std::sin(hx), cx = std::cos(hx);
    const float sy = std::sin(hy), cy = std::cos(hy);
    const float sz = std::sin(hz), cz = std::cos(hz);
    dst->x = sx * cy * cz - cx * sy * sz;
    dst->y = cx * sy * cz + sx * cy * sz;
    dst->z = cx * cy * sz - sx * sy * cz;
}

void KfQuaternionToMatrix(KfMatrixNNGL* m, const KfQuaternionNNGL* q)
{
    nnMakeQuaternionMatrix(m, q);
}

void KfMatrixToQuaternion(KfQuaternionNNGL* q, const KfMatrixNNGL* m)
{
    nnMakeRotateMatrixQuaternion(q, m);
}

// Goes through a matrix, and KfCalcVector applies only its 3x3 part, so v is turned as a
// direction.
void KfQuaternionRotateVector(KfVectorNNGL* dst, const KfQuaternionNNGL* q, const KfVectorNNGL* v)
{
    KfMatrixNNGL m;
    KfQuaternionToMatrix(&m, q);
    KfCalcVector(dst, &m, v);
}

void KfGetQuaternionSlerp(KfQuaternionNNGL* dst, const KfQuaternionNNGL* a, const KfQuaternionNNGL* b,
                          float t)
{
    nnSlerpQuaternion(dst, a, b, t);
}

void KfGetQuaternionLerp(KfQuaternionNNGL* dst, const KfQuaternionNNGL* a, const KfQuaternionNNGL* b,
                         float t)
{
    // Blending in a straight line shortens the result, hence the normalizing. Halfway from (0, 0,
    // 0, 1) to (0, 0, 1, 0) the blend is (0, 0, 0.5, 0.5), which becomes about (0, 0, 0.707,
    // 0.707). If the blend cancels to zero, dst receives zeros.
    KfQuaternionNNGL r;
    KfSetQuaternion(&r, a->x + (b->x - a->x) * t, a->y + (b->y - a->y) * t, a->z + (b->z - a->z) * t,
                    a->w + (b->w - a->w) * t);
    KfNormalizeQuaternion(dst, &r);
}

// Integer Euler angles of the two orders: the arc tangents as 16-bit turns.
static void _kfMatrixToAnglesXYZ(const float* m, int out[3])
{
    // For a pure rotation c is the size of the cosine of the y angle. Being never negative, it
    // keeps the y angle within a quarter turn of zero.
    const float c = KfSqrt(m[0] * m[0] + m[1] * m[1]);
    if (c > kEulerLimit) {
        out[0] = KfArcTan2(m[6], m[10]);
        out[1] = KfArcTan2(-m[2], c);
        out[2] = KfArcTan2(m[1], m[0]);
    } else {
        // With c near zero, x and z turn about the same line and only their combination can be
        // recovered. z is fixed at 0 and x takes the whole turn, read from elements that do not
        // vanish here.
        out[0] = KfArcTan2(-m[9], m[5]);
        out[1] = KfArcTan2(-m[2], c);
        out[2] = 0;
    }
}

static void _kfMatrixToAnglesZXY(const float* m, int out[3])
{
    // Here c is the size of the cosine of the x angle, the middle rotation of this order. When it
    // vanishes, y is fixed at 0 and z takes the combined turn.
    const float c = KfSqrt(m[10] * m[10] + m[8] * m[8]);
    out[0] = KfArcTan2(-m[9], c);
    if (c > kEulerLimit) {
        out[1] = KfArcTan2(m[8], m[10]);
        out[2] = KfArcTan2(m[1], m[5]);
    } else {
        out[1] = 0;
        out[2] = KfArcTan2(-m[4], m[0]);
    }
}

static void _kfAnglesToRadians(KfVectorNNGL* v, const int a[3])
{
    v->x = _kfAngleToRadian(a[0]);
    v->y = _kfAngleToRadian(a[1]);
    v->z = _kfAngleToRadian(a[2]);
}

// The angles pass through integers, so the radians come out in steps of the integer angle unit.
void KfMatrix2XYZEuler(KfVectorNNGL* v, const KfMatrixNNGL* m)
{
    int a[3];
    _kfMatrixToAnglesXYZ(m->m, a);
    _kfAnglesToRadians(v, a);
}

void KfMatrix2ZXYEuler(KfVectorNNGL* v, const KfMatrixNNGL* m)
{
    int a[3];
    _kfMatrixToAnglesZXY(m->m, a);
    _kfAnglesToRadians(v, a);
}

void KfMatrix2Euler(KfVectorNNGL* v, const KfMatrixNNGL* m, const KfMatrix2EulerFlg* flg)
{
    const float* e = m->m;
    const int i = flg->i, j = flg->j, k = flg->k;
    // The axis indices address the matrix directly: 5 x i is the diagonal element of axis i, and 4
    // x i + j is column i, row j. With i, j, k = 0, 1, 2 every element matches
    // _kfMatrixToAnglesXYZ.
    const float c = KfSqrt(e[5 * i] * e[5 * i] + e[4 * i + j] * e[4 * i + j]);
    int a[3];
    if (c > kEulerLimit) {
        a[0] = KfArcTan2(e[4 * j + k], e[5 * k]);
        a[1] = KfArcTan2(-e[4 * i + k], c);
        a[2] = KfArcTan2(e[4 * i + j], e[5 * i]);
    } else {
        a[0] = KfArcTan2(-e[4 * k + j], e[5 * j]);
        a[1] = KfArcTan2(-e[4 * i + k], c);
        a[2] = 0;
    }
    // Angles are stored by position, so the one about axis i goes to x even when i is not 0.
    _kfAnglesToRadians(v, a);
}

// Each angle goes to radians and back in single precision, which moves about
// a third of them one unit toward zero; callers have always seen that.
static void _kfStoreRotation(KfRotationNNGL* dst, const int a[3])
{
    dst->x = _kfRadianToAngle(_kfAngleToRadian(a[0]));
    dst->y = _kfRadianToAngle(_kfAngleToRadian(a[1]));
    dst->z = _kfRadianToAngle(_kfAngleToRadian(a[2]));
    dst->reserved = 0;
}

// The angles are read back from a matrix, so they may differ from those that built the quaternion
// while describing the same rotation; near a quarter turn of y, z comes back as 0.
void KfQuaternionToRotationXYZ(KfRotationNNGL* dst, const KfQuaternionNNGL* q)
{
    KfMatrixNNGL m;
    KfQuaternionToMatrix(&m, q);
    int a[3];
    _kfMatrixToAnglesXYZ(m.m, a);
    _kfStoreRotation(dst, a);
}

// In this order the special case lies near a quarter turn of x, where y comes back as 0.
void KfQuaternionToRotationZXY(KfRotationNNGL* dst, const KfQuaternionNNGL* q)
{
    KfMatrixNNGL m;
    KfQuaternionToMatrix(&m, q);
    int a[3];
    _kfMatrixToAnglesZXY(m.m, a);
    _kfStoreRotation(dst, a);
}

void KfQuaternionToRadianXYZ(KfVectorNNGL*, const KfQuaternionNNGL*) { HyNotify(3, 119); }

void KfQuaternionToRadianZXY(KfVectorNNGL*, const KfQuaternionNNGL*) { HyNotify(3, 119); }
