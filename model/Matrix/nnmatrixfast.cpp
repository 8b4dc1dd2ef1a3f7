// In-place matrix steps of the pose evaluators.
#include "model/Matrix/nnmatrixfast.h"

// Moves along the matrix's own axes: with a scale of 2 on X, x = 3 shifts the translation by 6.
// Columns 0 to 2 are only read, so working in place is sound.
void nnTranslateMatrixFast(NNS_MTX44* m, float x, float y, float z)
{
    float* d = m->m;
    for (int i = 0; i < 3; ++i)
        d[12 + i] += d[i] * x + d[4 + i] * y + d[8 + i] * z;
}

// Right-multiplies by the scale, so it acts along the local axes and leaves the translation alone.
void nnScaleMatrixFast(NNS_MTX44* m, float x, float y, float z)
{
    float* d = m->m;
    for (int i = 0; i < 3; ++i) {
        d[i] *= x;
        d[4 + i] *= y;
        d[8 + i] *= z;
    }
}

void nnRotateXYZMatrixFast(NNS_MTX44* m, int ax, int ay, int az)
{
    nnRotateXYZMatrix(m, m, ax, ay, az);
}

void nnRotateXZYMatrixFast(NNS_MTX44* m, int ax, int ay, int az)
{
    nnRotateXZYMatrix(m, m, ax, ay, az);
}

void nnRotateZXYMatrixFast(NNS_MTX44* m, int ax, int ay, int az)
{
    nnRotateZXYMatrix(m, m, ax, ay, az);
}

void nnRotateXMatrixSinCosFast(NNS_MTX44* m, float s, float c)
{
    nnRotateXMatrixSinCos(m, m, s, c);
}

void nnRotateYMatrixSinCosFast(NNS_MTX44* m, float s, float c)
{
    nnRotateYMatrixSinCos(m, m, s, c);
}

void nnRotateZMatrixSinCosFast(NNS_MTX44* m, float s, float c)
{
    nnRotateZMatrixSinCos(m, m, s, c);
}

void nnNormalizeColumn(NNS_MTX44* m, int column)
{
    float* c = m->m + 4 * column;
    // The factor is 1 / length, so the column must not be zero.
    const float k = nnInvertSqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    c[0] *= k;
    c[1] *= k;
    c[2] *= k;
}

void nnCopyMatrix33(NNS_MTX44* dst, const NNS_MTX44* src)
{
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row)
            dst->m[4 * col + row] = src->m[4 * col + row];
}

void nnRotateMatrixFastByOrder(NNS_MTX44* m, const NNS_ANGLE3* a, unsigned order)
{
    // Other bits are masked off, so a node's whole type word can be passed. A combination such as
    // 0x500 matches neither case and rotates in XYZ order.
    switch (order & 0xF00) {
    case 0x100:
        nnRotateXZYMatrixFast(m, a->x, a->y, a->z);
        break;
    case 0x400:
        nnRotateZXYMatrixFast(m, a->x, a->y, a->z);
        break;
    default:
        nnRotateXYZMatrixFast(m, a->x, a->y, a->z);
        break;
    }
}
