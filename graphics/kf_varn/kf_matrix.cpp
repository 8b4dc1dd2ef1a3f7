// Matrix functions of the render-state layer; rotations and products forward
// to the model library so that both layers produce the same numbers.
#include "graphics/kf_varn/kf_matrix.h"

#include "graphics/kf_varn/kf_math.h"
#include "graphics/kf_varn/kf_quaternion.h"
#include "system/iz_const.h"

#include <cstring>

// Builds, edits and combines 4x4 matrices and transforms vectors with them. Matrices are stored by
// columns: elements 0 to 11 hold the three axes, 12 to 14 the translation, and 3, 7, 11 and 15 the
// bottom row. Simple edits work on the elements directly, while rotations and products go to the
// model library with angles in 16-bit turns. Radian forms first convert through _kfRadianToAngle,
// and the array transforms repeat the single-vector ones.
static const KfMatrixNNGL& _kfIdentity()
{
    // Built once, on the first call, and then copied by KfUnitMatrix and KfInitMatrix.
    static const KfMatrixNNGL identity = [] {
        KfMatrixNNGL m;
        nnMakeUnitMatrix(&m);
        return m;
    }();
    return identity;
}

void KfUnitMatrix(KfMatrixNNGL* m) { *m = _kfIdentity(); }
void KfInitMatrix(KfMatrixNNGL* m) { *m = _kfIdentity(); }

void KfFillMatrix(KfMatrixNNGL* m, float value)
{
    for (float& e : m->m)
        e = value;
}

void KfSetMatrix(KfMatrixNNGL* m, const float* values)
{
    // Reads sixteen floats; memmove allows values to point into m itself.
    std::memmove(m->m, values, sizeof(m->m));
}

// Replaces elements 0 to 11, which include bottom-row elements 3, 7 and 11, and keeps the
// translation column.
void KfUnitMatrixRotation(KfMatrixNNGL* m)
{
    std::memcpy(m->m, IZ_UNIT_MATRIX, 12 * sizeof(float));
}

void KfUnitMatrixTranslation(KfMatrixNNGL* m)
{
    std::memcpy(m->m + 12, IZ_UNIT_MATRIX + 12, 4 * sizeof(float));
}

void KfCopyMatrixRotation(KfMatrixNNGL* dst, const KfMatrixNNGL* src)
{
    std::memmove(dst->m, src->m, 12 * sizeof(float));
}

void KfCopyMatrixTranslation(KfMatrixNNGL* dst, const KfMatrixNNGL* src)
{
    std::memmove(dst->m + 12, src->m + 12, 4 * sizeof(float));
}

// The w of v is ignored; element 15 becomes 1 so that the column stays a point.
void KfSetMatrixTranslation(KfMatrixNNGL* m, const KfVectorNNGL* v)
{
    m->m[12] = v->x;
    m->m[13] = v->y;
    m->m[14] = v->z;
    m->m[15] = 1.0f;
}

// Leaves v->w as it was, unlike the row and column getters, which set it to 0.
void KfGetMatrixTranslation(KfVectorNNGL* v, const KfMatrixNNGL* m)
{
    v->x = m->m[12];
    v->y = m->m[13];
    v->z = m->m[14];
}

// Moves along the matrix's own axes, not the world's. With an x axis of (0, 1, 0) and a
// translation of (5, 0, 0), v = (2, 0, 0) gives (5, 2, 0).
void KfTranslateTargetMatrix(KfMatrixNNGL* m, const KfVectorNNGL* v)
{
    float* e = m->m;
    const float x = v->x, y = v->y, z = v->z;
    for (int i = 0; i < 3; i++)
        e[12 + i] = ((x * e[i] + e[12 + i]) + y * e[4 + i]) + z * e[8 + i];
    e[15] = 1.0f;
}

void KfTranslateMatrix(KfMatrixNNGL* dst, const KfMatrixNNGL* src, const KfVectorNNGL* v)
{
    // Copied first because v may lie inside dst, which the copies below overwrite.
    const KfVectorNNGL t = *v;
    // memcpy must not be given overlapping ranges, so the in-place case skips it. Element 15 is
    // not copied because KfTranslateTargetMatrix sets it to 1.
    if (dst != src) {
        std::memcpy(dst->m, src->m, 12 * sizeof(float));
        std::memcpy(dst->m + 12, src->m + 12, 3 * sizeof(float));
    }
    KfTranslateTargetMatrix(dst, &t);
}

// Row i is spread over the three axis columns, hence the stride of 4; i runs from 0 to 2 for the
// rotation part.
void KfSetMatrixRotationRow(KfMatrixNNGL* m, int i, const KfVectorNNGL* v)
{
    m->m[i] = v->x;
    m->m[i + 4] = v->y;
    m->m[i + 8] = v->z;
}

void KfGetMatrixRotationRow(KfVectorNNGL* v, const KfMatrixNNGL* m, int i)
{
    v->x = m->m[i];
    v->y = m->m[i + 4];
    v->z = m->m[i + 8];
    v->w = 0.0f;
}

// Column i is contiguous from element 4 * i, so i = 1 writes elements 4 to 6. Its fourth element
// is left alone.
void KfSetMatrixRotationColumn(KfMatrixNNGL* m, int i, const KfVectorNNGL* v)
{
    m->m[4 * i] = v->x;
    m->m[4 * i + 1] = v->y;
    m->m[4 * i + 2] = v->z;
}

void KfGetMatrixRotationColumn(KfVectorNNGL* v, const KfMatrixNNGL* m, int i)
{
    v->x = m->m[4 * i];
    v->y = m->m[4 * i + 1];
    v->z = m->m[4 * i + 2];
    v->w = 0.0f;
}

// Adds the bottom row as well, so two matrices with 1 in element 15 give 2 there.
void KfAddMatrix(KfMatrixNNGL* dst, const KfMatrixNNGL* a, const KfMatrixNNGL* b)
{
    for (int i = 0; i < 16; i++)
        dst->m[i] = a->m[i] + b->m[i];
}

void KfSubMatrix(KfMatrixNNGL* dst, const KfMatrixNNGL* a, const KfMatrixNNGL* b)
{
    for (int i = 0; i < 16; i++)
        dst->m[i] = a->m[i] - b->m[i];
}

void KfMulMatrix4x3(KfMatrixNNGL* dst, const KfMatrixNNGL* a, const KfMatrixNNGL* b)
{
    // Working on copies lets the bottom rows be forced to (0, 0, 0, 1) without changing the
    // inputs, and lets dst be a or b.
    KfMatrixNNGL a2 = *a, b2 = *b;
    a2.m[3] = a2.m[7] = a2.m[11] = 0.0f;
    a2.m[15] = 1.0f;
    b2.m[3] = b2.m[7] = b2.m[11] = 0.0f;
    b2.m[15] = 1.0f;
    // The library receives b first and a second, the reverse of this function's parameters.
    nnMultiplyMatrix(dst, &b2, &a2);
}

void KfRotateMatrixX(KfMatrixNNGL* dst, const KfMatrixNNGL* src, int angle) { nnRotateXMatrix(dst, src, angle); }
void KfRotateMatrixY(KfMatrixNNGL* dst, const KfMatrixNNGL* src, int angle) { nnRotateYMatrix(dst, src, angle); }
void KfRotateMatrixZ(KfMatrixNNGL* dst, const KfMatrixNNGL* src, int angle) { nnRotateZMatrix(dst, src, angle); }
// The in-place forms pass m as both source and destination, so they rely on the library call
// accepting that.
void KfRotateTargetMatrixX(KfMatrixNNGL* m, int angle) { nnRotateXMatrix(m, m, angle); }
void KfRotateTargetMatrixY(KfMatrixNNGL* m, int angle) { nnRotateYMatrix(m, m, angle); }
void KfRotateTargetMatrixZ(KfMatrixNNGL* m, int angle) { nnRotateZMatrix(m, m, angle); }

void KfRotateMatrixXYZ(KfMatrixNNGL* dst, const KfMatrixNNGL* src, int x, int y, int z)
{
    nnRotateXYZMatrix(dst, src, x, y, z);
}

void KfRotateMatrixZXY(KfMatrixNNGL* dst, const KfMatrixNNGL* src, int x, int y, int z)
{
    nnRotateZXYMatrix(dst, src, x, y, z);
}

void KfRotateTargetMatrixXYZ(KfMatrixNNGL* m, int x, int y, int z) { nnRotateXYZMatrix(m, m, x, y, z); }
void KfRotateTargetMatrixZXY(KfMatrixNNGL* m, int x, int y, int z) { nnRotateZXYMatrix(m, m, x, y, z); }

// The angle is cut to whole steps of 1/65536 turn, so a rotation below about 0.0000959 radians
// becomes 0, and repeating it does not add up.
void KfRotateMatrixXRadian(KfMatrixNNGL* dst, const KfMatrixNNGL* src, float r)
{
    nnRotateXMatrix(dst, src, _kfRadianToAngle(r));
}

void KfRotateMatrixYRadian(KfMatrixNNGL* dst, const KfMatrixNNGL* src, float r)
{
    nnRotateYMatrix(dst, src, _kfRadianToAngle(r));
}

void KfRotateMatrixZRadian(KfMatrixNNGL* dst, const KfMatrixNNGL* src, float r)
{
    nnRotateZMatrix(dst, src, _kfRadianToAngle(r));
}

void KfRotateMatrixXYZRadian(KfMatrixNNGL* dst, const KfMatrixNNGL* src, float x, float y, float z)
{
    nnRotateXYZMatrix(dst, src, _kfRadianToAngle(x), _kfRadianToAngle(y), _kfRadianToAngle(z));
}

void KfRotateTargetMatrixXYZRadian(KfMatrixNNGL* m, float x, float y, float z)
{
    nnRotateZXYMatrix(m, m, _kfRadianToAngle(x), _kfRadianToAngle(y), _kfRadianToAngle(z));
}

void KfRotateMatrixByQuaternion(KfMatrixNNGL* dst, const KfMatrixNNGL* src, const KfQuaternionNNGL* q)
{
    // Normalizes into a local so that the caller's quaternion keeps its length.
    KfQuaternionNNGL n;
    KfNormalizeQuaternion(&n, q);
    nnQuaternionMatrix(dst, src, &n);
}

void KfCalcVector(KfVectorNNGL* dst, const KfMatrixNNGL* m, const KfVectorNNGL* v)
{
    nnTransformNormalVectorFast(dst, m, v);
    // Directions also leave with w = 1, so passing the result to KfCalcPointPerspective adds that
    // matrix's translation.
    dst->w = 1.0f;
}

void KfCalcPoint(KfVectorNNGL* dst, const KfMatrixNNGL* m, const KfVectorNNGL* v)
{
    nnTransformVectorFast(dst, m, v);
    dst->w = 1.0f;
}

// Runs forward one element at a time, so dst must not start part-way into src, or later inputs
// would be overwritten before they are read. A count of 0 writes nothing.
void KfCalcVectors(KfVectorNNGL* dst, const KfMatrixNNGL* m, const KfVectorNNGL* src, unsigned count)
{
    for (unsigned i = 0; i < count; i++)
        KfCalcVector(&dst[i], m, &src[i]);
}

void KfCalcPoints(KfVectorNNGL* dst, const KfMatrixNNGL* m, const KfVectorNNGL* src, unsigned count)
{
    for (unsigned i = 0; i < count; i++)
        KfCalcPoint(&dst[i], m, &src[i]);
}

void KfCalcPointPerspective(KfVectorNNGL* dst, const KfMatrixNNGL* m, const KfVectorNNGL* v)
{
    dst->x = v->x;
    dst->y = v->y;
    dst->z = v->z;
    dst->w = 1.0f;
    // Taken after the writes above: with a separate dst it holds the w of v, but when dst is v it
    // holds w = 1.
    const KfVectorNNGL p = *v;
    const float* e = m->m;
    dst->x = e[0] * p.x + e[4] * p.y + e[8] * p.z + e[12] * p.w;
    dst->y = e[1] * p.x + e[5] * p.y + e[9] * p.z + e[13] * p.w;
    dst->z = e[2] * p.x + e[6] * p.y + e[10] * p.z + e[14] * p.w;
    dst->w = e[3] * p.x + e[7] * p.y + e[11] * p.z + e[15] * p.w;
    const float f = dst->w >= 1.0f ? 1.0f / dst->w : 2.0f - dst->w;
    // Only x and y are scaled; z and w keep their values from before the divide.
    dst->x *= f;
    dst->y *= f;
}

void KfCalcPointsPerspective(KfVectorNNGL* dst, const KfMatrixNNGL* m, const KfVectorNNGL* src,
                             unsigned count)
{
    for (unsigned i = 0; i < count; i++)
        KfCalcPointPerspective(&dst[i], m, &src[i]);
}
