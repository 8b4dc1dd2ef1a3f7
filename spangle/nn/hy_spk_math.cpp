/*
 * Implements the vector, matrix, rotation and quaternion arithmetic on plain values, with no state
 * kept between calls. SpVector and SpRotation methods are mostly thin wrappers that funnel into
 * one component-wise overload, while the matrix functions resolve their source and hand the
 * heavier work to the nn math library. Radian entry points convert to integer turn units first and
 * then call the integer versions. Quaternions reach Euler angles by way of a matrix, through
 * SpkQuaternionQuaternionToMatrix and then SpkMatrix2Euler. Many functions may write over their
 * own input, but only where values are computed or saved before the first store, so keep that
 * order when editing.
 */
#include "spangle/nn/hy_spk_math.h"

#include <cmath>

#include "spangle/nn/hy_spk_util.h"

namespace {

// The identity that the unit, scale and rotation-reset functions copy from;
// constant-initialised, so it is ready before any static constructor runs.
constexpr NNS_MTX44 unit_matrix = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

// Turns a null source into dst, which lets a caller chain operations on one matrix. The nn
// function then gets the same matrix as input and output.
inline const SpMatrix* _src(const SpMatrix* dst, const SpMatrix* src) { return src ? src : dst; }

}  // namespace

// Clears w as well, unlike the three-float Set, and returns the vector itself for chaining.
SpVector& SpVector::Init()
{
    x = y = z = w = 0.0f;
    return *this;
}
// Leaves w alone; the functions that store through this overload therefore keep the destination's
// w.
void SpVector::Set(float ax, float ay, float az)
{
    x = ax;
    y = ay;
    z = az;
}
void SpVector::Set(float ax, float ay, float az, float aw)
{
    Set(ax, ay, az);
    w = aw;
}
void SpVector::Set(const SpVector* v) { Set(v->x, v->y, v->z); }
void SpVector::SetXY(float ax, float ay)
{
    x = ax;
    y = ay;
}
void SpVector::SetXY(const SpVector* v) { SetXY(v->x, v->y); }
SpVector& SpVector::Add(float ax, float ay, float az)
{
    x += ax;
    y += ay;
    z += az;
    return *this;
}
SpVector& SpVector::Sub(float ax, float ay, float az)
{
    x -= ax;
    y -= ay;
    z -= az;
    return *this;
}
SpVector& SpVector::Mul(float ax, float ay, float az)
{
    x *= ax;
    y *= ay;
    z *= az;
    return *this;
}
SpVector& SpVector::Div(float ax, float ay, float az)
{
    x /= ax;
    y /= ay;
    z /= az;
    return *this;
}
SpVector& SpVector::Add(const SpVector* v) { return Add(v->x, v->y, v->z); }
SpVector& SpVector::Sub(const SpVector* v) { return Sub(v->x, v->y, v->z); }
SpVector& SpVector::Mul(const SpVector* v) { return Mul(v->x, v->y, v->z); }
SpVector& SpVector::Div(const SpVector* v) { return Div(v->x, v->y, v->z); }
SpVector& SpVector::Mul(float s) { return Mul(s, s, s); }
SpVector& SpVector::Div(float s)
{
    // One division and three multiplications, so the last bit can differ from dividing each
    // component. With s zero, r is infinite and a zero component becomes NaN.
    const float r = 1.0f / s;
    return Mul(r, r, r);
}
SpVector& SpVector::operator+=(const SpVector& v) { return Add(&v); }
SpVector& SpVector::operator-=(const SpVector& v) { return Sub(&v); }
SpVector& SpVector::operator*=(const SpVector& v) { return Mul(&v); }
SpVector& SpVector::operator/=(const SpVector& v) { return Div(&v); }
SpVector& SpVector::operator*=(float s) { return Mul(s); }
SpVector& SpVector::operator/=(float s) { return Div(s); }
SpVector SpVector::operator*(float s) const
{
    SpVector r = *this;
    return r.Mul(s);
}
SpVector SpVector::operator/(float s) const
{
    SpVector r = *this;
    return r.Div(s);
}
SpVector SpVector::operator*(const SpVector& v) const
{
    SpVector r = *this;
    return r.Mul(&v);
}
SpVector SpVector::operator/(const SpVector& v) const
{
    SpVector r = *this;
    return r.Div(&v);
}
SpVector SpVector::operator+(const SpVector& v) const
{
    // The copy gives r a defined w, since SpkVectorAdd writes only x, y and z.
    SpVector r = *this;
    SpkVectorAdd(&r, this, &v);
    return r;
}
SpVector SpVector::operator-(const SpVector& v) const
{
    SpVector r = *this;
    SpkVectorSub(&r, this, &v);
    return r;
}
SpVector SpVector::operator-() const
{
    SpVector r;
    r.Set(-x, -y, -z);
    return r;
}
void SpVector::Unit() { SpkVectorNormalize(this, this); }

// Leaves reserved untouched, as do Set, Add and Sub.
void SpRotation::Init() { x = y = z = 0; }
void SpRotation::Set(int ax, int ay, int az)
{
    x = ax;
    y = ay;
    z = az;
}
void SpRotation::Set(const SpRotation* r) { Set(r->x, r->y, r->z); }
// Wrapping 32-bit arithmetic, done unsigned so that overflow is defined.
void SpRotation::Add(int ax, int ay, int az)
{
    x = static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(ax));
    y = static_cast<int32_t>(static_cast<uint32_t>(y) + static_cast<uint32_t>(ay));
    z = static_cast<int32_t>(static_cast<uint32_t>(z) + static_cast<uint32_t>(az));
}
// Wrapping does not change the direction an angle stands for, because 2^32 is a whole number of
// 65536-unit turns.
void SpRotation::Sub(int ax, int ay, int az)
{
    x = static_cast<int32_t>(static_cast<uint32_t>(x) - static_cast<uint32_t>(ax));
    y = static_cast<int32_t>(static_cast<uint32_t>(y) - static_cast<uint32_t>(ay));
    z = static_cast<int32_t>(static_cast<uint32_t>(z) - static_cast<uint32_t>(az));
}
void SpRotation::Add(const SpRotation* r) { Add(r->x, r->y, r->z); }
void SpRotation::Sub(const SpRotation* r) { Sub(r->x, r->y, r->z); }
SpRotation& SpRotation::operator+=(const SpRotation& r)
{
    Add(&r);
    return *this;
}
SpRotation& SpRotation::operator-=(const SpRotation& r)
{
    Sub(&r);
    return *this;
}
SpRotation SpRotation::operator+(const SpRotation& r) const
{
    SpRotation v = *this;
    v.Add(&r);
    return v;
}
SpRotation SpRotation::operator-(const SpRotation& r) const
{
    SpRotation v = *this;
    v.Sub(&r);
    return v;
}
SpRotation SpRotation::operator-() const
{
    SpRotation v = *this;
    // Negates as zero minus the value, so the most negative integer wraps to itself instead of
    // overflowing. The copy above is there to carry reserved along.
    v.Init();
    v.Sub(this);
    return v;
}

void SpkVectorCopy(SpVector* dst, const SpVector* src) { *dst = *src; }

// A null b means dst += a. The three sums are passed to Set by value and so are finished before
// the first store, which lets dst be a or b.
void SpkVectorAdd(SpVector* dst, const SpVector* a, const SpVector* b)
{
    if (!b)
        b = dst;
    dst->Set(a->x + b->x, a->y + b->y, a->z + b->z);
}

// With b null the order is old dst minus a, not the reverse: dst.x of 5 and a.x of 2 give 3.
void SpkVectorSub(SpVector* dst, const SpVector* a, const SpVector* b)
{
    if (!b)
        dst->Set(dst->x - a->x, dst->y - a->y, dst->z - a->z);
    else
        dst->Set(a->x - b->x, a->y - b->y, a->z - b->z);
}

void SpkVectorMul(SpVector* dst, float s, const SpVector* src)
{
    if (!src)
        src = dst;
    dst->Set(src->x * s, src->y * s, src->z * s);
}

// Weights b by t and a by 1 - t: from 10 to 20 at t = 0.25 gives 5 + 7.5 = 12.5. t is not clamped,
// so values outside 0 to 1 extrapolate.
void SpkVectorInterpolate(SpVector* dst, const SpVector* a, const SpVector* b, float t)
{
    const float u = 1.0f - t;
    dst->Set(b->x * t + a->x * u, b->y * t + a->y * u, b->z * t + a->z * u);
}

float SpkVectorInnerProduct(const SpVector* a, const SpVector* b)
{
    return a->x * b->x + a->y * b->y + a->z * b->z;
}

float SpkVectorGetScalar(const SpVector* v) { return std::sqrt(SpkVectorInnerProduct(v, v)); }

void SpkVectorOuterProduct(SpVector* dst, const SpVector* a, const SpVector* b)
{
    if (!b) {
        // The components are stored one by one while the operands are still being read, so the old
        // dst has to be saved before it can serve as the left operand.
        const SpVector d = *dst;
        SpkVectorOuterProduct(dst, &d, a);
        return;
    }
    dst->x = a->y * b->z - a->z * b->y;
    dst->y = a->z * b->x - a->x * b->z;
    dst->z = a->x * b->y - a->y * b->x;
}

void SpkVectorNormalize(SpVector* dst, const SpVector* src)
{
    if (!src)
        src = dst;
    const float q = SpkVectorInnerProduct(src, src);
    // A zero vector would otherwise be divided by zero and become NaN. Both tests are exact: a
    // length that is merely close to 1 is still divided out, and a vector so small that its
    // squares underflow to 0 counts as zero.
    if (q == 0.0f || q == 1.0f) {
        if (dst != src)
            *dst = *src;
        return;
    }
    const float len = std::sqrt(q);
    // For example (3, 0, 4) has q = 25 and len = 5, giving (0.6, 0, 0.8).
    dst->Set(src->x / len, src->y / len, src->z / len);
}

void SpkVectorUnit(SpVector* dst, const SpVector* src) { SpkVectorNormalize(dst, src); }

void SpkMatrixUnit(SpMatrix* m) { static_cast<NNS_MTX44&>(*m) = unit_matrix; }

void SpkMatrixCopy(SpMatrix* dst, const SpMatrix* src) { SpkMemCopy(dst, src, sizeof(SpMatrix)); }
// Copies all sixteen elements, so dst's translation is replaced along with its rotation. Call
// SpkMatrixSetTranslate afterwards if another translation is wanted.
void SpkMatrixSetRotate(SpMatrix* dst, const SpMatrix* src) { SpkMatrixCopy(dst, src); }
void SpkMatrixGetRotate(SpMatrix* dst, const SpMatrix* src) { SpkMatrixCopy(dst, src); }

// i is the row and j the column: i = 1, j = 3 reads m[13], the y translation. Neither index is
// checked, so both must be below 4.
float SpkMatrixGetElement(const SpMatrix* m, unsigned i, unsigned j) { return m->m[i + 4 * j]; }
void SpkMatrixSetElement(SpMatrix* m, unsigned i, unsigned j, float v) { m->m[i + 4 * j] = v; }

void SpkMatrixSetRotateColumn(SpMatrix* m, unsigned i, const SpVector* v)
{
    // Only the three rotation columns can be set here; index 3 would overwrite the translation.
    // The fourth element of the chosen column is left as it was.
    if (i >= 3)
        return;
    m->m[4 * i] = v->x;
    m->m[4 * i + 1] = v->y;
    m->m[4 * i + 2] = v->z;
}

// An index of 3 or more gives a zero vector, so v never keeps stale values. w is cleared
// separately because Set does not touch it.
void SpkMatrixGetRotateColumn(SpVector* v, const SpMatrix* m, unsigned i)
{
    if (i < 3)
        v->Set(m->m[4 * i], m->m[4 * i + 1], m->m[4 * i + 2]);
    else
        v->Set(0.0f, 0.0f, 0.0f);
    v->w = 0.0f;
}

void SpkMatrixUnitRotate(SpMatrix* dst, const SpMatrix* src)
{
    if (src)
        SpkMatrixCopy(dst, src);
    // Elements 0 to 11 are the first three columns; 12 to 15, the translation column, survive from
    // src or from dst itself.
    for (int i = 0; i < 12; i++)
        dst->m[i] = unit_matrix.m[i];
}

// The counterpart of SpkMatrixUnitRotate: it resets the last column and keeps the first three, so
// any rotation and scale remain.
void SpkMatrixUnitTranslate(SpMatrix* dst, const SpMatrix* src)
{
    if (src)
        SpkMatrixCopy(dst, src);
    dst->m[12] = dst->m[13] = dst->m[14] = 0.0f;
    dst->m[15] = 1.0f;
}

// Takes m[15] from src too, whereas the vector overload forces it to 1 and ignores v->w.
void SpkMatrixSetTranslate(SpMatrix* dst, const SpMatrix* src)
{
    for (int i = 12; i < 16; i++)
        dst->m[i] = src->m[i];
}

void SpkMatrixSetTranslate(SpMatrix* dst, const SpVector* v)
{
    dst->m[12] = v->x;
    dst->m[13] = v->y;
    dst->m[14] = v->z;
    dst->m[15] = 1.0f;
}

void SpkMatrixGetTranslate(SpVector* v, const SpMatrix* m) { v->Set(m->m[12], m->m[13], m->m[14]); }

void SpkMatrixTranspose(SpMatrix* dst, const SpMatrix* src)
{
    const SpMatrix* s = _src(dst, src);
    // Saved before nnTransposeMatrix writes dst, because dst and s are the same matrix when src is
    // null.
    const float tx = s->m[12], ty = s->m[13], tz = s->m[14];
    nnTransposeMatrix(dst, s);
    dst->m[12] = tx;
    dst->m[13] = ty;
    dst->m[14] = tz;
}

// Adds every element, m[15] included, so the sum of two affine matrices has 2 there and needs
// rescaling before use as a transform.
void SpkMatrixAdd(SpMatrix* dst, const SpMatrix* a, const SpMatrix* b)
{
    if (!b)
        b = dst;
    for (int i = 0; i < 16; i++)
        dst->m[i] = a->m[i] + b->m[i];
}

// With b null this is dst - a, matching SpkVectorSub. Two affine matrices leave 0 in m[15].
void SpkMatrixSub(SpMatrix* dst, const SpMatrix* a, const SpMatrix* b)
{
    if (!b) {
        for (int i = 0; i < 16; i++)
            dst->m[i] -= a->m[i];
        return;
    }
    for (int i = 0; i < 16; i++)
        dst->m[i] = a->m[i] - b->m[i];
}

// The null form appends a on the right, so a acts on a point before whatever dst already held.
void SpkMatrixMul(SpMatrix* dst, const SpMatrix* a, const SpMatrix* b)
{
    if (!b)
        nnMultiplyMatrix(dst, dst, a);
    else
        nnMultiplyMatrix(dst, a, b);
}

void SpkMatrixInvert(SpMatrix* dst, const SpMatrix* src) { nnInvertMatrix(dst, src); }

void SpkMatrixRotateX(SpMatrix* dst, int a, const SpMatrix* src) { nnRotateXMatrix(dst, _src(dst, src), a); }
void SpkMatrixRotateY(SpMatrix* dst, int a, const SpMatrix* src) { nnRotateYMatrix(dst, _src(dst, src), a); }
void SpkMatrixRotateZ(SpMatrix* dst, int a, const SpMatrix* src) { nnRotateZMatrix(dst, _src(dst, src), a); }

// The angle is cut to a whole turn unit before use. One unit is about 0.0000959 radians, so a step
// of 0.00005 becomes 0 and repeated tiny steps never add up; accumulate in radians and convert
// once.
void SpkMatrixRotateXRadian(SpMatrix* dst, float r, const SpMatrix* src)
{
    SpkMatrixRotateX(dst, _SpkRadianToAngle(r), src);
}
void SpkMatrixRotateYRadian(SpMatrix* dst, float r, const SpMatrix* src)
{
    SpkMatrixRotateY(dst, _SpkRadianToAngle(r), src);
}
void SpkMatrixRotateZRadian(SpMatrix* dst, float r, const SpMatrix* src)
{
    SpkMatrixRotateZ(dst, _SpkRadianToAngle(r), src);
}

void SpkMatrixRotateXYZ(SpMatrix* dst, int x, int y, int z, const SpMatrix* src)
{
    nnRotateXYZMatrix(dst, _src(dst, src), x, y, z);
}
void SpkMatrixRotate(SpMatrix* dst, const SpRotation* r, const SpMatrix* src)
{
    SpkMatrixRotateXYZ(dst, r->x, r->y, r->z, src);
}
void SpkMatrixRotateXYZRadian(SpMatrix* dst, float x, float y, float z, const SpMatrix* src)
{
    SpkMatrixRotateXYZ(dst, _SpkRadianToAngle(x), _SpkRadianToAngle(y), _SpkRadianToAngle(z), src);
}
// The arguments stay in x, y, z order although Z is applied first.
void SpkMatrixRotateZXY(SpMatrix* dst, int x, int y, int z, const SpMatrix* src)
{
    nnRotateZXYMatrix(dst, _src(dst, src), x, y, z);
}

void SpkMatrixTranslateXYZ(SpMatrix* dst, float x, float y, float z, const SpMatrix* src)
{
    nnTranslateMatrix(dst, _src(dst, src), x, y, z);
}
void SpkMatrixTranslateX(SpMatrix* dst, float d, const SpMatrix* src) { SpkMatrixTranslateXYZ(dst, d, 0.0f, 0.0f, src); }
void SpkMatrixTranslateY(SpMatrix* dst, float d, const SpMatrix* src) { SpkMatrixTranslateXYZ(dst, 0.0f, d, 0.0f, src); }
void SpkMatrixTranslateZ(SpMatrix* dst, float d, const SpMatrix* src) { SpkMatrixTranslateXYZ(dst, 0.0f, 0.0f, d, src); }
void SpkMatrixTranslate(SpMatrix* dst, const SpVector* v, const SpMatrix* src)
{
    SpkMatrixTranslateXYZ(dst, v->x, v->y, v->z, src);
}

void SpkMatrixScaleXYZ(SpMatrix* dst, float sx, float sy, float sz, const SpMatrix* src)
{
    // The scale is built in a local matrix and multiplied on the right, so it acts before src: sx
    // = 2 doubles the first column, and the translation column stays as it was.
    SpMatrix s;
    static_cast<NNS_MTX44&>(s) = unit_matrix;
    s.m[0] = sx;
    s.m[5] = sy;
    s.m[10] = sz;
    nnMultiplyMatrix(dst, _src(dst, src), &s);
}
void SpkMatrixScaleX(SpMatrix* dst, float s, const SpMatrix* src) { SpkMatrixScaleXYZ(dst, s, 1.0f, 1.0f, src); }
void SpkMatrixScaleY(SpMatrix* dst, float s, const SpMatrix* src) { SpkMatrixScaleXYZ(dst, 1.0f, s, 1.0f, src); }
void SpkMatrixScaleZ(SpMatrix* dst, float s, const SpMatrix* src) { SpkMatrixScaleXYZ(dst, 1.0f, 1.0f, s, src); }
void SpkMatrixScale(SpMatrix* dst, const SpVector* s, const SpMatrix* src)
{
    SpkMatrixScaleXYZ(dst, s->x, s->y, s->z, src);
}

// A null src transforms dst in place, with the same vector passed as input and output.
void SpkMatrixCalcPoint(SpVector* dst, const SpMatrix* m, const SpVector* src)
{
    nnTransformVectorFast(dst, m, src ? src : dst);
}

void SpkMatrixCalcVector(SpVector* dst, const SpMatrix* m, const SpVector* src)
{
    nnTransformNormalVectorFast(dst, m, src ? src : dst);
}

// Multiplies out the half-angle quaternions of Z, Y and X in that order, which agrees with the
// X-first meaning of SpRotation. For (0, 16384, 0) the half angle is 8192, an eighth of a turn, so
// y and w are both about 0.7071. The shift drops the lowest bit of an odd angle. A full turn,
// 65536, gives w = -1: the same rotation with the quaternion negated.
void SpkRotationToQuaternionXYZ(SpQuaternion* q, const SpRotation* r)
{
    float sx, cx, sy, cy, sz, cz;
    nnSinCos(r->x >> 1, &sx, &cx);
    nnSinCos(r->y >> 1, &sy, &cy);
    nnSinCos(r->z >> 1, &sz, &cz);
    q->w = cx * cy * cz + sx * sy * sz;
    q->x = sx * cy * cz - cx * sy * sz;
    q->y = cx * sy * cz + sx * cy * sz;
    q->z = cx * cy * sz - sx * sy * cz;
}

// The negated z shows in the signs: a quarter turn about Z, (0, 0, 0.7071, 0.7071), puts about -1
// in m[1], so +X goes to -Y, while a quarter turn about X puts +1 in m[6] and takes +Y to +Z. The
// formulas assume a unit quaternion; any other length distorts the result.
void SpkQuaternionQuaternionToMatrix(SpMatrix* m, const SpQuaternion* q)
{
    const float x = q->x, y = q->y, z = q->z, w = q->w;
    SpMatrix r;
    r.m[0] = 1.0f - 2.0f * (y * y + z * z);
    r.m[1] = 2.0f * (x * y - w * z);
    r.m[2] = -2.0f * (x * z + w * y);
    r.m[4] = 2.0f * (x * y + w * z);
    r.m[5] = 1.0f - 2.0f * (x * x + z * z);
    r.m[6] = 2.0f * (w * x - y * z);
    r.m[8] = 2.0f * (w * y - x * z);
    r.m[9] = -2.0f * (y * z + w * x);
    r.m[10] = 1.0f - 2.0f * (x * x + y * y);
    r.m[3] = r.m[7] = r.m[11] = r.m[12] = r.m[13] = r.m[14] = 0.0f;
    r.m[15] = 1.0f;
    SpkMatrixCopy(m, &r);
}

// Since the matrix is built with z negated, this does not undo SpkRotationToQuaternionXYZ: a turn
// about Z alone comes back with the opposite sign.
void SpkQuaternionQuaternionToAngleXYZ(SpRotation* r, const SpQuaternion* q)
{
    SpMatrix m;
    SpkQuaternionQuaternionToMatrix(&m, q);
    SpVector v;
    SpkMatrix2XYZEular(&v, &m);
    r->x = _SpkRadianToAngle(v.x);
    r->y = _SpkRadianToAngle(v.y);
    r->z = _SpkRadianToAngle(v.z);
    r->reserved = 0;
}

namespace {

// SpkArcTan2 answers in turn units, so scaling back to radians leaves steps of one unit.
inline float _quantisedArcTan2(float y, float x) { return static_cast<float>(SpkArcTan2(y, x)) * SPK_ANGLE_TO_RADIAN; }

}  // namespace

SpVector* SpkMatrix2XYZEular(SpVector* v, SpMatrix* m)
{
    static const SpkMatrix2EulerFlg xyz = {0, 1, 2};
    return SpkMatrix2Euler(v, m, &xyz);
}

// Reads the angles out of column i and the two diagonal elements beside it. v->x, v->y and v->z
// receive the angles about axes i, j and k, in that order, not always about x, y and z. The three
// indices must differ, and the signs suit cyclic orders such as 0, 1, 2 or 1, 2, 0. The middle
// angle stays within a quarter turn either way because s is never negative.
SpVector* SpkMatrix2Euler(SpVector* v, const SpMatrix* m, const SpkMatrix2EulerFlg* f)
{
    const float* e = m->m;
    const int i = f->i, j = f->j, k = f->k;
    const float q = e[4 * i + j];
    const float r = e[5 * i];
    const float s = std::sqrt(r * r + q * q);
    // For unit columns s is the cosine of the middle angle. Near zero, within about 17 turn units
    // of a quarter turn, the outer two rotations share an axis and q and r are too small to give a
    // direction. The other branch then puts the whole turn in v->x and sets v->z to 0.
    if (s > 0.0016f) {
        v->x = _quantisedArcTan2(e[4 * j + k], e[5 * k]);
        v->y = _quantisedArcTan2(-e[4 * i + k], s);
        v->z = _quantisedArcTan2(q, r);
    } else {
        v->x = _quantisedArcTan2(-e[4 * k + j], e[5 * j]);
        v->y = _quantisedArcTan2(-e[4 * i + k], s);
        v->z = 0.0f;
    }
    return v;
}

// The type of the last argument selects the overload: an int is an angle in turn units, a float is
// a raw w. Axis (0, 2, 0) with a = 16384 gives h of about 0.785 and k of about 0.354, so y and w
// are both about 0.7071.
void SpkQuaternionCreate(SpQuaternion* q, float x, float y, float z, int a)
{
    const float h = static_cast<float>(a) * SPK_ANGLE_TO_RADIAN * 0.5f;
    const float k = std::sin(h) / std::sqrt(x * x + y * y + z * z);
    q->x = x * k;
    q->y = y * k;
    q->z = z * k;
    q->w = std::cos(h);
}

void SpkQuaternionCreate(SpQuaternion* q, const SpVector* axis, int a)
{
    SpkQuaternionCreate(q, axis->x, axis->y, axis->z, a);
}

void SpkQuaternionCreate(SpQuaternion* q, float x, float y, float z, float w)
{
    q->x = x;
    q->y = y;
    q->z = z;
    q->w = w;
}

void SpkQuaternionMul(SpQuaternion* dst, const SpQuaternion* a, const SpQuaternion* b)
{
    dst->x = a->w * b->x + a->x * b->w + a->y * b->z - a->z * b->y;
    dst->y = a->w * b->y + a->y * b->w + a->z * b->x - a->x * b->z;
    dst->z = a->w * b->z + a->z * b->w + a->x * b->y - a->y * b->x;
    dst->w = a->w * b->w - a->x * b->x - a->y * b->y - a->z * b->z;
}

void SpkQuaternionMul(SpQuaternion* q, const SpQuaternion* a)
{
    // Both operands are copied because the three-operand product stores each component while still
    // reading them. This also makes squaring work, when a is q.
    const SpQuaternion p = *q;
    const SpQuaternion b = *a;
    SpkQuaternionMul(q, &p, &b);
}

// Scales w as well, so the result is no longer of unit length unless s is 1 or -1. The products
// are passed by value, so dst may be src.
void SpkQuaternionMul(SpQuaternion* dst, const SpQuaternion* src, float s)
{
    SpkQuaternionCreate(dst, src->x * s, src->y * s, src->z * s, src->w * s);
}

void SpkQuaternionMul(SpQuaternion* q, float s) { SpkQuaternionMul(q, q, s); }

// The sum is not renormalised; a caller blending rotations has to do that.
void SpkQuaternionAdd(SpQuaternion* dst, const SpQuaternion* a, const SpQuaternion* b)
{
    SpkQuaternionCreate(dst, a->x + b->x, a->y + b->y, a->z + b->z, a->w + b->w);
}

void SpkQuaternionSub(SpQuaternion* dst, const SpQuaternion* a, const SpQuaternion* b)
{
    SpkQuaternionCreate(dst, a->x - b->x, a->y - b->y, a->z - b->z, a->w - b->w);
}

void SpkQuaternionAdd(SpQuaternion* q, const SpQuaternion* a) { SpkQuaternionAdd(q, q, a); }
void SpkQuaternionSub(SpQuaternion* q, const SpQuaternion* a) { SpkQuaternionSub(q, q, a); }

// Equals the inverse only for a unit quaternion, since nothing is divided by the squared length.
void SpkQuaternionConjugate(SpQuaternion* dst, const SpQuaternion* src)
{
    SpkQuaternionCreate(dst, -src->x, -src->y, -src->z, src->w);
}

void SpkQuaternionConjugate(SpQuaternion* q) { SpkQuaternionConjugate(q, q); }

// Angles are blended as plain numbers and cut toward zero. Halfway between 61440 and 4096 is
// 32768, the long way round, although the two are only 8192 apart across the wrap. Beyond 2^24 the
// float conversion also starts to lose low bits.
void SpkRotationInterpolate(SpRotation* d, const SpRotation* a, const SpRotation* b, float t)
{
    const float u = 1.0f - t;
    d->x = static_cast<int>(static_cast<float>(b->x) * t + static_cast<float>(a->x) * u);
    d->y = static_cast<int>(static_cast<float>(b->y) * t + static_cast<float>(a->y) * u);
    d->z = static_cast<int>(static_cast<float>(b->z) * t + static_cast<float>(a->z) * u);
}

// Yaw is measured from +Z toward +X and pitch from the horizontal length. The pitch is negated
// because a positive turn about X takes +Z toward -Y: (1, 1, 0) gives y of about 16384 and x of
// about -8192. A (0, 0, 0) input gives zero angles.
void SpkVectorToRotation(SpRotation* r, float x, float y, float z)
{
    const float yaw = static_cast<float>(std::atan2(static_cast<double>(x), static_cast<double>(z)));
    const float flat = std::sqrt(x * x + z * z);
    const float pitch = static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(flat)));
    r->y = _SpkRadianToAngle(yaw);
    r->x = -_SpkRadianToAngle(pitch);
    r->z = 0;
}

void SpkVectorToRotation(SpRotation* r, const SpVector* from, const SpVector* to)
{
    SpkVectorToRotation(r, to->x - from->x, to->y - from->y, to->z - from->z);
}
