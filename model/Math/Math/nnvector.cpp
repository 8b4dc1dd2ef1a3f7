// Three- and four-float vectors of the model library and the conversions of
// packed vertex data. The Fast forms compute x, y and z exactly as the plain
// ones and never write w (except the four-float copy).
#include "model/Math/Math/nnmath.h"

// These templates serve the three-float and the Fast functions alike: V needs only x, y and z, and
// a w is neither read nor written.
template <class V>
static void _nnAdd(V* dst, const V* a, const V* b)
{
    dst->x = a->x + b->x;
    dst->y = a->y + b->y;
    dst->z = a->z + b->z;
}

template <class V>
static void _nnSubtract(V* dst, const V* a, const V* b)
{
    dst->x = a->x - b->x;
    dst->y = a->y - b->y;
    dst->z = a->z - b->z;
}

template <class V>
static void _nnScale(V* dst, const V* v, float s)
{
    dst->x = v->x * s;
    dst->y = v->y * s;
    dst->z = v->z * s;
}

// dst = a + b x s, component by component, so dst may be a or b.
template <class V>
static void _nnScaleAdd(V* dst, const V* a, const V* b, float s)
{
    dst->x = a->x + b->x * s;
    dst->y = a->y + b->y * s;
    dst->z = a->z + b->z * s;
}

// Also gives the squared length when both arguments are the same vector; a w does not count
// towards it.
template <class V>
static float _nnDot(const V* a, const V* b)
{
    return a->x * b->x + a->y * b->y + a->z * b->z;
}

// Right-handed: (1, 0, 0) x (0, 1, 0) = (0, 0, 1). Each component needs the other two of both
// inputs, so the locals are what lets dst be a or b.
template <class V>
static void _nnCross(V* dst, const V* a, const V* b)
{
    const float x = a->y * b->z - a->z * b->y;
    const float y = a->z * b->x - a->x * b->z;
    const float z = a->x * b->y - a->y * b->x;
    dst->x = x;
    dst->y = y;
    dst->z = z;
}

template <class V>
static float _nnDistanceSq(const V* a, const V* b)
{
    const float x = a->x - b->x, y = a->y - b->y, z = a->z - b->z;
    return x * x + y * y + z * z;
}

template <class V>
static int _nnNormalize(V* dst, const V* src)
{
    const float len2 = _nnDot(src, src);
    // Avoids dividing by zero and reports it with 0. Very short vectors land here too: components
    // of 1e-23 square to 1e-46, which rounds to zero in single precision.
    if (len2 == 0.0f) {
        dst->x = dst->y = dst->z = 0.0f;
        return 0;
    }
    _nnScale(dst, src, nnInvertSqrt(len2));
    return 1;
}

// The matrix is stored by columns: row i reads elements i, 4 + i and 8 + i, with the translation
// at 12 + i. The bottom row is not read and there is no division by w.
template <class V>
static void _nnTransform(V* dst, const NNS_MTX44* m, const V* v, bool translate)
{
    const float* e = m->m;
    // Copied first so that dst may be v.
    const float x = v->x, y = v->y, z = v->z;
    float r[3];
    for (int i = 0; i < 3; i++) {
        r[i] = e[i] * x + e[4 + i] * y + e[8 + i] * z;
        // Points take the translation, directions do not.
        if (translate)
            r[i] += e[12 + i];
    }
    dst->x = r[0];
    dst->y = r[1];
    dst->z = r[2];
}

void nnAddVector(NNS_VEC3* dst, const NNS_VEC3* a, const NNS_VEC3* b) { _nnAdd(dst, a, b); }
void nnSubtractVector(NNS_VEC3* dst, const NNS_VEC3* a, const NNS_VEC3* b) { _nnSubtract(dst, a, b); }
void nnScaleVector(NNS_VEC3* dst, const NNS_VEC3* v, float s) { _nnScale(dst, v, s); }
void nnScaleAddVector(NNS_VEC3* dst, const NNS_VEC3* a, const NNS_VEC3* b, float s)
{
    _nnScaleAdd(dst, a, b, s);
}
float nnDotProductVector(const NNS_VEC3* a, const NNS_VEC3* b) { return _nnDot(a, b); }
void nnCrossProductVector(NNS_VEC3* dst, const NNS_VEC3* a, const NNS_VEC3* b) { _nnCross(dst, a, b); }
float nnLengthSqVector(const NNS_VEC3* v) { return _nnDot(v, v); }
// Costs a square root; for comparing lengths nnLengthSqVector gives the same order without it.
float nnLengthVector(const NNS_VEC3* v) { return nnSqrt(_nnDot(v, v)); }
float nnDistanceSqVector(const NNS_VEC3* a, const NNS_VEC3* b) { return _nnDistanceSq(a, b); }
float nnDistanceVector(const NNS_VEC3* a, const NNS_VEC3* b) { return nnSqrt(_nnDistanceSq(a, b)); }
// Returns 1, or 0 with a zero dst when src has no length; dst may be src.
int nnNormalizeVector(NNS_VEC3* dst, const NNS_VEC3* src) { return _nnNormalize(dst, src); }
void nnTransformVector(NNS_VEC3* dst, const NNS_MTX44* m, const NNS_VEC3* v)
{
    _nnTransform(dst, m, v, true);
}
// Uses the 3x3 part as it stands, not its inverse transpose, and does not renormalise: a matrix
// scaling by 2 returns normals of length 2, and an uneven scale tilts them.
void nnTransformNormalVector(NNS_VEC3* dst, const NNS_MTX44* m, const NNS_VEC3* v)
{
    _nnTransform(dst, m, v, false);
}
void nnCopyVector(NNS_VEC3* dst, const NNS_VEC3* src)
{
    dst->x = src->x;
    dst->y = src->y;
    dst->z = src->z;
}

void nnAddVectorFast(NNS_VEC4* dst, const NNS_VEC4* a, const NNS_VEC4* b) { _nnAdd(dst, a, b); }
void nnSubtractVectorFast(NNS_VEC4* dst, const NNS_VEC4* a, const NNS_VEC4* b) { _nnSubtract(dst, a, b); }
void nnScaleVectorFast(NNS_VEC4* dst, const NNS_VEC4* v, float s) { _nnScale(dst, v, s); }
void nnScaleAddVectorFast(NNS_VEC4* dst, const NNS_VEC4* a, const NNS_VEC4* b, float s)
{
    _nnScaleAdd(dst, a, b, s);
}
float nnDotProductVectorFast(const NNS_VEC4* a, const NNS_VEC4* b) { return _nnDot(a, b); }
void nnCrossProductVectorFast(NNS_VEC4* dst, const NNS_VEC4* a, const NNS_VEC4* b) { _nnCross(dst, a, b); }
float nnLengthSqVectorFast(const NNS_VEC4* v) { return _nnDot(v, v); }
float nnLengthVectorFast(const NNS_VEC4* v) { return nnSqrt(_nnDot(v, v)); }
float nnDistanceSqVectorFast(const NNS_VEC4* a, const NNS_VEC4* b) { return _nnDistanceSq(a, b); }
float nnDistanceVectorFast(const NNS_VEC4* a, const NNS_VEC4* b) { return nnSqrt(_nnDistanceSq(a, b)); }
// As nnNormalizeVector: w has no part in the length and keeps its value in dst.
int nnNormalizeVectorFast(NNS_VEC4* dst, const NNS_VEC4* src) { return _nnNormalize(dst, src); }
void nnTransformVectorFast(NNS_VEC4* dst, const NNS_MTX44* m, const NNS_VEC4* v)
{
    _nnTransform(dst, m, v, true);
}
void nnTransformNormalVectorFast(NNS_VEC4* dst, const NNS_MTX44* m, const NNS_VEC4* v)
{
    _nnTransform(dst, m, v, false);
}
void nnCopyVectorFast(NNS_VEC4* dst, const NNS_VEC4* src) { *dst = *src; }
void nnSetUpVectorFast(NNS_VEC4* v, float x, float y, float z)
{
    v->x = x;
    v->y = y;
    v->z = z;
}

// Reads three shorts and writes one vector per normal; a count of zero or less writes nothing.
void nnConvertNormal3sTo3f(NNS_VEC3* dst, const int16_t* src, int count)
{
    // Very nearly 2 / 65535. With the half step added, the range maps evenly: 32767 gives 32767.5
    // x k, about 1, and -32768 gives about -1. No input gives exactly 0; a stored 0 becomes about
    // 0.000015.
    const float k = 65537.0f / 2147483648.0f;
    for (int i = 0; i < count; i++, src += 3, dst++) {
        dst->x = (static_cast<float>(src[0]) + 0.5f) * k;
        dst->y = (static_cast<float>(src[1]) + 0.5f) * k;
        dst->z = (static_cast<float>(src[2]) + 0.5f) * k;
    }
}

void nnConvertNormal3bTo3f(NNS_VEC3* dst, const int8_t* src, int count)
{
    // Same mapping for bytes: 127 gives 127.5 x 2 / 255 = 1, -128 gives -1, and 0 gives about
    // 0.0039.
    const float k = 2.0f / 255.0f;
    for (int i = 0; i < count; i++, src += 3, dst++) {
        dst->x = (static_cast<float>(src[0]) + 0.5f) * k;
        dst->y = (static_cast<float>(src[1]) + 0.5f) * k;
        dst->z = (static_cast<float>(src[2]) + 0.5f) * k;
    }
}

// Each position is four shorts, the last a common divisor: (200, 100, 50, 100) becomes (2, 1,
// 0.5).
void nnConvertPosition4sTo3f(NNS_VEC3* dst, const int16_t* src, int count)
{
    for (int i = 0; i < count; i++, src += 4, dst++) {
        // Must be non-zero for a finite position. It is read per vertex, so each can have its own
        // scale.
        const float d = static_cast<float>(src[3]);
        dst->x = static_cast<float>(src[0]) / d;
        dst->y = static_cast<float>(src[1]) / d;
        dst->z = static_cast<float>(src[2]) / d;
    }
}
