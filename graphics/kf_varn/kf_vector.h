// Value types of the render-state layer's 3-D arithmetic (vector, Euler
// rotation, quaternion, colour) and the vector functions. Laid out like the model
// library's records, so pointers pass to it unchanged.
#pragma once

#include "model/Math/Math/nnmath.h"

#include <cstdint>

// x, y, z, w; arithmetic works on x, y, z and leaves w unless said otherwise.
struct KfVectorNNGL : NNS_VEC4 {
    KfVectorNNGL() = default;
    KfVectorNNGL(const KfVectorNNGL&) = default;
    KfVectorNNGL& operator=(const KfVectorNNGL&) = default;

    void Init();
    void Set(const KfVectorNNGL* v);
    void Set(float x, float y, float z);
    void SetXY(const KfVectorNNGL* v);
    void SetXY(float x, float y);
    void Add(const KfVectorNNGL* v);
    void Add(float x, float y, float z);
    KfVectorNNGL& operator+=(const KfVectorNNGL& v);
    void Sub(const KfVectorNNGL* v);
    void Sub(float x, float y, float z);
    KfVectorNNGL& operator-=(const KfVectorNNGL& v);
    void Mul(float s);
    KfVectorNNGL& operator*=(float s);
    void Mul(const KfVectorNNGL* v);
    void Mul(float x, float y, float z);
    KfVectorNNGL& operator*=(const KfVectorNNGL& v);
    // Scalar division is one reciprocal and three multiplications.
    void Div(float s);
    KfVectorNNGL& operator/=(float s);
    void Div(const KfVectorNNGL* v);
    void Div(float x, float y, float z);
    KfVectorNNGL& operator/=(const KfVectorNNGL& v);

    // Value-returning operators leave w at 0.
    KfVectorNNGL operator-() const;
    KfVectorNNGL operator+(const KfVectorNNGL& v) const;
    KfVectorNNGL operator-(const KfVectorNNGL& v) const;
    KfVectorNNGL operator*(float s) const;
    KfVectorNNGL operator/(float s) const;
    KfVectorNNGL operator*(const KfVectorNNGL& v) const;
    KfVectorNNGL operator/(const KfVectorNNGL& v) const;

    void Interpolate(const KfVectorNNGL* a, const KfVectorNNGL* b, float t);
    float Length() const;
    float LengthSquare() const;
    float Dot(const KfVectorNNGL* v) const;
    void Unit();
};

// A point (w = 1) and a direction (w = 0) from their coordinates.
inline KfVectorNNGL KfVectorPoint(float x, float y, float z) {
    KfVectorNNGL v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.w = 1.0f;
    return v;
}
inline KfVectorNNGL KfVectorDirection(float x, float y, float z) {
    KfVectorNNGL v = KfVectorPoint(x, y, z);
    v.w = 0.0f;
    return v;
}

// Three Euler angles in 16-bit turns and a fourth word; 32-bit arithmetic
// with wrap-around, never reduced to one turn.
struct KfRotationNNGL {
    int32_t x, y, z;
    int32_t reserved;

    void Init();
    void Set(const KfRotationNNGL* r);
    void Set(int x, int y, int z);
    void Add(const KfRotationNNGL* r);
    void Add(int x, int y, int z);
    KfRotationNNGL& operator+=(const KfRotationNNGL& r);
    void Sub(const KfRotationNNGL* r);
    void Sub(int x, int y, int z);
    KfRotationNNGL& operator-=(const KfRotationNNGL& r);
    // Value-returning operators leave the fourth word at 0.
    KfRotationNNGL operator-() const;
    KfRotationNNGL operator+(const KfRotationNNGL& r) const;
    KfRotationNNGL operator-(const KfRotationNNGL& r) const;
};

// x, y, z, w with w the scalar part; (a sin(t/2), cos(t/2)) turns by t
// counter-clockwise about the unit axis a.
struct KfQuaternionNNGL : NNS_QUAT {
    KfQuaternionNNGL() = default;
};

struct KfColorNNGL : NNS_RGBA {
    KfColorNNGL() = default;
};

static_assert(sizeof(KfVectorNNGL) == 16);
static_assert(sizeof(KfRotationNNGL) == 16);
static_assert(sizeof(KfQuaternionNNGL) == 16);
static_assert(sizeof(KfColorNNGL) == 16);

// dst.xyzw = src.
void KfCopyVector(KfVectorNNGL* dst, const KfVectorNNGL* src);
// dst.xyz = a + b; b null: a + dst.
void KfAddVector(KfVectorNNGL* dst, const KfVectorNNGL* a, const KfVectorNNGL* b);
// dst.xyz = a - b; b null: dst - a.
void KfSubVector(KfVectorNNGL* dst, const KfVectorNNGL* a, const KfVectorNNGL* b);
// dst.xyz = src x s; src null: dst x s.
void KfMulVector(KfVectorNNGL* dst, float s, const KfVectorNNGL* src);
// dst.xyz = b t + a (1 - t).
void KfInterpolateVector(KfVectorNNGL* dst, const KfVectorNNGL* a, const KfVectorNNGL* b, float t);
float KfInnerProduct(const KfVectorNNGL* a, const KfVectorNNGL* b);
// dst.xyz = a x b; b null: old dst x a. dst may be a or b.
KfVectorNNGL* KfOuterProduct(KfVectorNNGL* dst, const KfVectorNNGL* a, const KfVectorNNGL* b);
float KfGetVectorScalar(const KfVectorNNGL* v);
float KfDistancePoint(const KfVectorNNGL* v);
// Unit vector of src (src null: of dst). A source of squared length exactly 0
// or 1 is copied whole (all four components) instead.
void KfNormalizeVector(KfVectorNNGL* dst, const KfVectorNNGL* src);
