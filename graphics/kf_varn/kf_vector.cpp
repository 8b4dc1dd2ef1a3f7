// Vector functions and the members of the render-state layer's value types.
#include "graphics/kf_varn/kf_vector.h"

#include "graphics/kf_varn/kf_math.h"

void KfCopyVector(KfVectorNNGL* dst, const KfVectorNNGL* src)
{
    *dst = *src;
}

void KfAddVector(KfVectorNNGL* dst, const KfVectorNNGL* a, const KfVectorNNGL* b)
{
    // With b null, dst stands in as the second operand, so the call accumulates: dst (1, 2, 3) and
    // a (10, 0, 0) give (11, 2, 3). Each component reads only its own inputs before it is written,
    // so dst may also be a or b.
    if (!b)
        b = dst;
    dst->x = a->x + b->x;
    dst->y = a->y + b->y;
    dst->z = a->z + b->z;
}

void KfSubVector(KfVectorNNGL* dst, const KfVectorNNGL* a, const KfVectorNNGL* b)
{
    if (!b) {
        dst->x = dst->x - a->x;
        dst->y = dst->y - a->y;
        dst->z = dst->z - a->z;
        return;
    }
    dst->x = a->x - b->x;
    dst->y = a->y - b->y;
    dst->z = a->z - b->z;
}

void KfMulVector(KfVectorNNGL* dst, float s, const KfVectorNNGL* src)
{
    if (!src)
        src = dst;
    dst->x = src->x * s;
    dst->y = src->y * s;
    dst->z = src->z * s;
}

void KfInterpolateVector(KfVectorNNGL* dst, const KfVectorNNGL* a, const KfVectorNNGL* b, float t)
{
    // t is not clamped. For a.x 2 and b.x 10, t 0.25 gives 2.5 + 1.5 = 4, and t 1.5 extrapolates
    // to 15 - 1 = 14.
    const float u = 1.0f - t;
    dst->x = b->x * t + a->x * u;
    dst->y = b->y * t + a->y * u;
    dst->z = b->z * t + a->z * u;
}

float KfInnerProduct(const KfVectorNNGL* a, const KfVectorNNGL* b)
{
    return a->x * b->x + a->y * b->y + a->z * b->z;
}

KfVectorNNGL* KfOuterProduct(KfVectorNNGL* dst, const KfVectorNNGL* a, const KfVectorNNGL* b)
{
    KfVectorNNGL old;
    // With b null the old dst becomes the left operand and a the right one; b must take a before a
    // is redirected, or both would point at the copy.
    if (!b) {
        old = *dst;
        b = a;
        a = &old;
    }
    // Each component needs the other two of both inputs, so all three are computed before the
    // first write; otherwise a dst that is also a or b would be read half updated. (1, 0, 0) x (0,
    // 1, 0) gives (0, 0, 1).
    const float x = a->y * b->z - a->z * b->y;
    const float y = a->z * b->x - a->x * b->z;
    const float z = a->x * b->y - a->y * b->x;
    dst->x = x;
    dst->y = y;
    dst->z = z;
    return dst;
}

float KfGetVectorScalar(const KfVectorNNGL* v)
{
    return KfSqrt(v->x * v->x + v->y * v->y + v->z * v->z);
}

float KfDistancePoint(const KfVectorNNGL* v)
{
    return KfGetVectorScalar(v);
}

void KfNormalizeVector(KfVectorNNGL* dst, const KfVectorNNGL* src)
{
    const KfVectorNNGL* s = src ? src : dst;
    const float q = s->x * s->x + s->y * s->y + s->z * s->z;
    // Zero would divide by zero, and a squared length of exactly 1 needs no scaling. Both
    // comparisons are exact, so a nearly unit vector still takes the division below, which leaves
    // dst's w as it was.
    if (q == 0.0f || q == 1.0f) {
        if (dst != src)
            *dst = *s;
        return;
    }
    const float l = KfSqrt(q);
    const float x = s->x, y = s->y, z = s->z;
    // For (3, 0, 4), q is 25 and l is 5, giving (0.6, 0, 0.8).
    dst->x = x / l;
    dst->y = y / l;
    dst->z = z / l;
}

void KfVectorNNGL::Init()
{
    x = y = z = w = 0.0f;
}

void KfVectorNNGL::Set(const KfVectorNNGL* v)
{
    x = v->x;
    y = v->y;
    z = v->z;
}

void KfVectorNNGL::Set(float nx, float ny, float nz)
{
    x = nx;
    y = ny;
    z = nz;
}

void KfVectorNNGL::SetXY(const KfVectorNNGL* v)
{
    x = v->x;
    y = v->y;
}

void KfVectorNNGL::SetXY(float nx, float ny)
{
    x = nx;
    y = ny;
}

// The components go by value, so v may be this vector itself: the sum then doubles it.
void KfVectorNNGL::Add(const KfVectorNNGL* v) { Add(v->x, v->y, v->z); }
void KfVectorNNGL::Add(float ax, float ay, float az)
{
    x += ax;
    y += ay;
    z += az;
}
KfVectorNNGL& KfVectorNNGL::operator+=(const KfVectorNNGL& v)
{
    Add(&v);
    return *this;
}

void KfVectorNNGL::Sub(const KfVectorNNGL* v) { Sub(v->x, v->y, v->z); }
void KfVectorNNGL::Sub(float sx, float sy, float sz)
{
    x -= sx;
    y -= sy;
    z -= sz;
}
KfVectorNNGL& KfVectorNNGL::operator-=(const KfVectorNNGL& v)
{
    Sub(&v);
    return *this;
}

void KfVectorNNGL::Mul(float s) { Mul(s, s, s); }
KfVectorNNGL& KfVectorNNGL::operator*=(float s)
{
    Mul(s);
    return *this;
}
void KfVectorNNGL::Mul(const KfVectorNNGL* v) { Mul(v->x, v->y, v->z); }
void KfVectorNNGL::Mul(float mx, float my, float mz)
{
    x *= mx;
    y *= my;
    z *= mz;
}
KfVectorNNGL& KfVectorNNGL::operator*=(const KfVectorNNGL& v)
{
    Mul(&v);
    return *this;
}

// A zero s makes the reciprocal infinite, and a component that is 0 then becomes NaN.
void KfVectorNNGL::Div(float s) { Mul(1.0f / s); }
KfVectorNNGL& KfVectorNNGL::operator/=(float s)
{
    Div(s);
    return *this;
}
void KfVectorNNGL::Div(const KfVectorNNGL* v) { Div(v->x, v->y, v->z); }
void KfVectorNNGL::Div(float dx, float dy, float dz)
{
    x /= dx;
    y /= dy;
    z /= dz;
}
KfVectorNNGL& KfVectorNNGL::operator/=(const KfVectorNNGL& v)
{
    Div(&v);
    return *this;
}

// The defaulted constructor leaves the fields unset, so all four are written here.
static KfVectorNNGL _kfMakeVector(float x, float y, float z)
{
    KfVectorNNGL r;
    r.x = x;
    r.y = y;
    r.z = z;
    r.w = 0.0f;
    return r;
}

KfVectorNNGL KfVectorNNGL::operator-() const { return _kfMakeVector(-x, -y, -z); }

KfVectorNNGL KfVectorNNGL::operator+(const KfVectorNNGL& v) const
{
    // KfAddVector leaves w alone, so the 0 in the result's w comes from this initial value.
    KfVectorNNGL r = _kfMakeVector(0.0f, 0.0f, 0.0f);
    KfAddVector(&r, this, &v);
    return r;
}

KfVectorNNGL KfVectorNNGL::operator-(const KfVectorNNGL& v) const
{
    KfVectorNNGL r = _kfMakeVector(0.0f, 0.0f, 0.0f);
    KfSubVector(&r, this, &v);
    return r;
}

KfVectorNNGL KfVectorNNGL::operator*(float s) const { return _kfMakeVector(x * s, y * s, z * s); }

KfVectorNNGL KfVectorNNGL::operator/(float s) const
{
    const float k = 1.0f / s;
    return _kfMakeVector(x * k, y * k, z * k);
}

KfVectorNNGL KfVectorNNGL::operator*(const KfVectorNNGL& v) const
{
    return _kfMakeVector(x * v.x, y * v.y, z * v.z);
}

KfVectorNNGL KfVectorNNGL::operator/(const KfVectorNNGL& v) const
{
    return _kfMakeVector(x / v.x, y / v.y, z / v.z);
}

void KfVectorNNGL::Interpolate(const KfVectorNNGL* a, const KfVectorNNGL* b, float t)
{
    KfInterpolateVector(this, a, b, t);
}

float KfVectorNNGL::Length() const { return KfGetVectorScalar(this); }
float KfVectorNNGL::LengthSquare() const { return KfInnerProduct(this, this); }
float KfVectorNNGL::Dot(const KfVectorNNGL* v) const { return KfInnerProduct(this, v); }
void KfVectorNNGL::Unit() { KfNormalizeVector(this, this); }

// Angle sums wrap at 32 bits; done in unsigned arithmetic so the wrap is
// defined behaviour.
static int32_t _kfWrapAdd(int32_t a, int32_t b)
{
    // 0x7FFFFFFF + 1 becomes the lowest 32-bit value. A turn is 65536 units and divides 2^32, so
    // the wrap does not change the angle modulo a turn.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Also serves negation as 0 - x; the lowest 32-bit value negates to itself.
static int32_t _kfWrapSub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

void KfRotationNNGL::Init() { x = y = z = 0; }
void KfRotationNNGL::Set(const KfRotationNNGL* r) { Set(r->x, r->y, r->z); }
// The fourth word keeps its value here, as it does in Init, Add and Sub.
void KfRotationNNGL::Set(int nx, int ny, int nz)
{
    x = nx;
    y = ny;
    z = nz;
}
void KfRotationNNGL::Add(const KfRotationNNGL* r) { Add(r->x, r->y, r->z); }
void KfRotationNNGL::Add(int ax, int ay, int az)
{
    x = _kfWrapAdd(x, ax);
    y = _kfWrapAdd(y, ay);
    z = _kfWrapAdd(z, az);
}
KfRotationNNGL& KfRotationNNGL::operator+=(const KfRotationNNGL& r)
{
    Add(&r);
    return *this;
}
void KfRotationNNGL::Sub(const KfRotationNNGL* r) { Sub(r->x, r->y, r->z); }
void KfRotationNNGL::Sub(int sx, int sy, int sz)
{
    x = _kfWrapSub(x, sx);
    y = _kfWrapSub(y, sy);
    z = _kfWrapSub(z, sz);
}
KfRotationNNGL& KfRotationNNGL::operator-=(const KfRotationNNGL& r)
{
    Sub(&r);
    return *this;
}

KfRotationNNGL KfRotationNNGL::operator-() const
{
    return {_kfWrapSub(0, x), _kfWrapSub(0, y), _kfWrapSub(0, z), 0};
}

KfRotationNNGL KfRotationNNGL::operator+(const KfRotationNNGL& r) const
{
    return {_kfWrapAdd(x, r.x), _kfWrapAdd(y, r.y), _kfWrapAdd(z, r.z), 0};
}

KfRotationNNGL KfRotationNNGL::operator-(const KfRotationNNGL& r) const
{
    return {_kfWrapSub(x, r.x), _kfWrapSub(y, r.y), _kfWrapSub(z, r.z), 0};
}
