// 4x4 matrices of the model library: makers, transforms in the source's own
// space, inverses and the matrix stack kept in caller storage.
#include "model/Math/Math/nnmath.h"

#include <cmath>
#include <cstring>

// The makers that start from this matrix overwrite only the entries that differ, so their bottom
// row is 0 0 0 1 without a further step.
const NNS_MTX44 nngUnitMatrix = {{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                                  0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}};

// Divides the focal factor, so a larger value widens the view: 2 halves the size of everything on
// screen.
float nngScreenFocusScale = 1.0f;

// Sets the bottom row to 0 0 0 1. Functions that compute only the upper three rows call this so
// that dst never keeps old values there.
static void _nnSetAffineBottom(NNS_MTX44* m)
{
    m->m[3] = 0.0f;
    m->m[7] = 0.0f;
    m->m[11] = 0.0f;
    m->m[15] = 1.0f;
}

void nnMakeUnitMatrix(NNS_MTX44* m)
{
    *m = nngUnitMatrix;
}

void nnMakeTranslateMatrix(NNS_MTX44* m, float x, float y, float z)
{
    *m = nngUnitMatrix;
    m->m[12] = x;
    m->m[13] = y;
    m->m[14] = z;
}

void nnMakeScaleMatrix(NNS_MTX44* m, float x, float y, float z)
{
    *m = nngUnitMatrix;
    m->m[0] = x;
    m->m[5] = y;
    m->m[10] = z;
}

// The columns are the turned axes. For a quarter turn (s = 1, c = 0) column 1 becomes (0, 0, 1),
// so +y turns to +z.
void nnMakeRotateXMatrixSinCos(NNS_MTX44* m, float s, float c)
{
    *m = nngUnitMatrix;
    m->m[5] = c;
    m->m[6] = s;
    m->m[9] = -s;
    m->m[10] = c;
}

void nnMakeRotateYMatrixSinCos(NNS_MTX44* m, float s, float c)
{
    *m = nngUnitMatrix;
    m->m[0] = c;
    // The minus sits below the diagonal here, unlike in the X and Z makers, because a positive
    // turn about Y takes z towards x: a quarter turn sends +z to +x and +x to -z.
    m->m[2] = -s;
    m->m[8] = s;
    m->m[10] = c;
}

void nnMakeRotateZMatrixSinCos(NNS_MTX44* m, float s, float c)
{
    *m = nngUnitMatrix;
    m->m[0] = c;
    m->m[1] = s;
    m->m[4] = -s;
    m->m[5] = c;
}

void nnMakeRotateXMatrix(NNS_MTX44* m, int angle)
{
    float s, c;
    nnSinCos(angle, &s, &c);
    nnMakeRotateXMatrixSinCos(m, s, c);
}

void nnMakeRotateYMatrix(NNS_MTX44* m, int angle)
{
    float s, c;
    nnSinCos(angle, &s, &c);
    nnMakeRotateYMatrixSinCos(m, s, c);
}

void nnMakeRotateZMatrix(NNS_MTX44* m, int angle)
{
    float s, c;
    nnSinCos(angle, &s, &c);
    nnMakeRotateZMatrixSinCos(m, s, c);
}

void nnMakeRotateXYZMatrix(NNS_MTX44* m, int ax, int ay, int az)
{
    // Each later call multiplies on the right, so the product is Z x Y x X and a point meets X
    // first. The calls therefore run opposite to the name.
    nnMakeRotateZMatrix(m, az);
    nnRotateYMatrix(m, m, ay);
    nnRotateXMatrix(m, m, ax);
}

void nnMakeRotateXZYMatrix(NNS_MTX44* m, int ax, int ay, int az)
{
    // The product is Y x Z x X: a point is turned about X, then Z, then Y.
    nnMakeRotateYMatrix(m, ay);
    nnRotateZMatrix(m, m, az);
    nnRotateXMatrix(m, m, ax);
}

void nnMakeRotateZXYMatrix(NNS_MTX44* m, int ax, int ay, int az)
{
    // The product is Y x X x Z: a point is turned about Z, then X, then Y.
    nnMakeRotateYMatrix(m, ay);
    nnRotateXMatrix(m, m, ax);
    nnRotateZMatrix(m, m, az);
}

void nnMakeRotateAxisMatrix(NNS_MTX44* m, float x, float y, float z, int angle)
{
    NNS_VEC3 n = {x, y, z};
    // The terms below hold only for an axis of length 1.
    nnNormalizeVector(&n, &n);
    float s, c;
    nnSinCos(angle, &s, &c);
    const float k = 1.0f - c;
    float* e = m->m;
    // Each entry is the axis product times 1 - c, plus c on the diagonal or plus or minus s times
    // the remaining axis component off it. For axis (0, 0, 1) this gives e[0] = c, e[1] = s and
    // e[10] = (1 - c) + c = 1, the same as the Z maker.
    e[0] = n.x * n.x * k + c;
    e[5] = n.y * n.y * k + c;
    e[10] = n.z * n.z * k + c;
    e[4] = n.x * n.y * k - s * n.z;
    e[1] = n.x * n.y * k + s * n.z;
    e[8] = n.x * n.z * k + s * n.y;
    e[2] = n.x * n.z * k - s * n.y;
    e[9] = n.y * n.z * k - s * n.x;
    e[6] = n.y * n.z * k + s * n.x;
    e[12] = e[13] = e[14] = 0.0f;
    _nnSetAffineBottom(m);
}

void nnMakeQuaternionMatrix(NNS_MTX44* m, const NNS_QUAT* q)
{
    const float x = q->x, y = q->y, z = q->z, w = q->w;
    const float xx = x * x, yy = y * y, zz = z * z, ww = w * w;
    float* e = m->m;
    // The diagonal uses all four squares and not 1 - 2(yy + zz), so nothing here normalizes: (0,
    // 0, 0, 2) gives 4 on each of the three diagonal entries.
    e[0] = xx - yy - zz + ww;
    e[5] = (ww - xx) + (yy - zz);
    e[10] = (ww - xx) - (yy - zz);
    e[1] = 2.0f * (x * y + z * w);
    e[4] = 2.0f * (x * y - z * w);
    e[2] = 2.0f * (x * z - y * w);
    e[8] = 2.0f * (x * z + y * w);
    e[6] = 2.0f * (y * z + x * w);
    e[9] = 2.0f * (y * z - x * w);
    e[12] = e[13] = e[14] = 0.0f;
    _nnSetAffineBottom(m);
}

void nnMakePerspectiveMatrix(NNS_MTX44* m, int fovy, float aspect, float znear, float zfar)
{
    // The shift halves the angle while it is still an integer, so an odd fovy loses its last unit.
    const float half = static_cast<float>(fovy >> 1) * NN_ANGLE_TO_RADIAN;
    const float t = static_cast<float>(std::tan(static_cast<double>(half)));
    // The factor is the cotangent of the half angle over the focus scale. For fovy 0x4000 the half
    // angle is an eighth turn, its tangent 1, and f is 1 at scale 1.
    const double f = 1.0 / (static_cast<double>(t) * static_cast<double>(nngScreenFocusScale));
    const double n = znear, fa = zfar;
    std::memset(m, 0, sizeof(*m));
    // Only the horizontal factor is divided by aspect, so fovy sets the vertical extent whatever
    // the screen shape.
    m->m[0] = static_cast<float>(f / static_cast<double>(aspect));
    m->m[5] = static_cast<float>(f);
    // With w = -z, these two entries put depth at -1 on the near plane and 0 on the far plane. For
    // n = 1 and fa = 3, m[10] is -0.5 and m[14] is -1.5: z = -1 gives -1 / 1 = -1, and z = -3
    // gives 0 / 3 = 0.
    m->m[10] = static_cast<float>(-n / (fa - n));
    m->m[14] = static_cast<float>(-(fa * n) / (fa - n));
    // Copies -z into w for the divide. m[15] stays 0 from the memset, so this matrix is not
    // affine.
    m->m[11] = -1.0f;
}

void nnMakeOrthoMatrix(NNS_MTX44* m, float left, float right, float bottom, float top, float znear,
                       float zfar)
{
    std::memset(m, 0, sizeof(*m));
    m->m[0] = 2.0f / (right - left);
    // Moves the middle of the range to 0: left 0 and right 4 give scale 0.5 and offset -1, so x =
    // 0 lands on -1 and x = 4 on 1.
    m->m[12] = -(left + right) / (right - left);
    m->m[5] = 2.0f / (top - bottom);
    m->m[13] = -(bottom + top) / (top - bottom);
    // Depth runs from -1 at z = -znear to 0 at z = -zfar, as in the perspective maker, but evenly
    // along z.
    m->m[10] = -1.0f / (zfar - znear);
    m->m[14] = -zfar / (zfar - znear);
    m->m[15] = 1.0f;
}

void nnTranslateMatrix(NNS_MTX44* dst, const NNS_MTX44* src, float x, float y, float z)
{
    const float* s = src->m;
    float t[3];
    // The offset runs along src's own axes: with an x axis scaled by 2 and a translation of 5,
    // moving by 3 gives 2 x 3 + 5 = 11. The sums go to t first so that nothing in src is
    // overwritten before it is read.
    for (int i = 0; i < 3; i++)
        t[i] = s[i] * x + s[4 + i] * y + s[8 + i] * z + s[12 + i];
    // In place the axes are already right, and only the translation changes.
    if (dst != src) {
        for (int i = 0; i < 3; i++) {
            dst->m[i] = s[i];
            dst->m[4 + i] = s[4 + i];
            dst->m[8 + i] = s[8 + i];
        }
    }
    dst->m[12] = t[0];
    dst->m[13] = t[1];
    dst->m[14] = t[2];
    _nnSetAffineBottom(dst);
}

void nnScaleMatrix(NNS_MTX44* dst, const NNS_MTX44* src, float x, float y, float z)
{
    const float* s = src->m;
    float* d = dst->m;
    const float k[3] = {x, y, z};
    // One factor per column scales src's own axes. Each entry depends only on itself, so this
    // works in place without a temporary.
    for (int col = 0; col < 3; col++)
        for (int row = 0; row < 3; row++)
            d[4 * col + row] = s[4 * col + row] * k[col];
    if (dst != src) {
        d[12] = s[12];
        d[13] = s[13];
        d[14] = s[14];
    }
    _nnSetAffineBottom(dst);
}

// dst = src x R, where R mixes axis columns a and b: col_a' = c col_a + s col_b
// and col_b' = -s col_a + c col_b. Only those two columns are computed.
static void _nnRotateColumns(NNS_MTX44* dst, const NNS_MTX44* src, int a, int b, float s, float c)
{
    const float* sm = src->m;
    // Both new columns need both old ones, so they are finished here before dst, which may be src,
    // is written.
    float na[3], nb[3];
    for (int i = 0; i < 3; i++) {
        const float va = sm[4 * a + i], vb = sm[4 * b + i];
        na[i] = c * va + s * vb;
        nb[i] = -s * va + c * vb;
    }
    if (dst != src) {
        // The indices 0, 1 and 2 add up to 3, so this is the column the rotation leaves alone: a =
        // 2 and b = 0 give 1.
        const int other = 3 - a - b;
        for (int i = 0; i < 3; i++)
            dst->m[4 * other + i] = sm[4 * other + i];
        dst->m[12] = sm[12];
        dst->m[13] = sm[13];
        dst->m[14] = sm[14];
        _nnSetAffineBottom(dst);
    }
    // In place these two columns are the only thing written; the third axis, translation and
    // bottom row stay untouched.
    for (int i = 0; i < 3; i++) {
        dst->m[4 * a + i] = na[i];
        dst->m[4 * b + i] = nb[i];
    }
}

void nnRotateXMatrixSinCos(NNS_MTX44* dst, const NNS_MTX44* src, float s, float c)
{
    _nnRotateColumns(dst, src, 1, 2, s, c);
}

void nnRotateYMatrixSinCos(NNS_MTX44* dst, const NNS_MTX44* src, float s, float c)
{
    // About Y the z column turns toward x: col2' = s col0 + c col2.
    _nnRotateColumns(dst, src, 2, 0, s, c);
}

void nnRotateZMatrixSinCos(NNS_MTX44* dst, const NNS_MTX44* src, float s, float c)
{
    _nnRotateColumns(dst, src, 0, 1, s, c);
}

// Shared front of the three angle forms: looks up the sine and cosine once and passes them to the
// SinCos form for the axis.
static void _nnRotateAxis(NNS_MTX44* dst, const NNS_MTX44* src, int angle,
                          void (*rotate)(NNS_MTX44*, const NNS_MTX44*, float, float))
{
    // A zero angle skips the trigonometry and copies src whole, bottom row included. In place
    // nothing is left to do.
    if (angle == 0) {
        if (dst != src)
            *dst = *src;
        return;
    }
    float s, c;
    nnSinCos(angle, &s, &c);
    rotate(dst, src, s, c);
}

void nnRotateXMatrix(NNS_MTX44* dst, const NNS_MTX44* src, int angle)
{
    _nnRotateAxis(dst, src, angle, nnRotateXMatrixSinCos);
}

void nnRotateYMatrix(NNS_MTX44* dst, const NNS_MTX44* src, int angle)
{
    _nnRotateAxis(dst, src, angle, nnRotateYMatrixSinCos);
}

void nnRotateZMatrix(NNS_MTX44* dst, const NNS_MTX44* src, int angle)
{
    _nnRotateAxis(dst, src, angle, nnRotateZMatrixSinCos);
}

void nnRotateXYZMatrix(NNS_MTX44* dst, const NNS_MTX44* src, int ax, int ay, int az)
{
    // Only the first call reads src; the others go on from dst, so dst may be src. The order
    // matches nnMakeRotateXYZMatrix, with src on the left of the product.
    nnRotateZMatrix(dst, src, az);
    nnRotateYMatrix(dst, dst, ay);
    nnRotateXMatrix(dst, dst, ax);
}

void nnRotateXZYMatrix(NNS_MTX44* dst, const NNS_MTX44* src, int ax, int ay, int az)
{
    nnRotateYMatrix(dst, src, ay);
    nnRotateZMatrix(dst, dst, az);
    nnRotateXMatrix(dst, dst, ax);
}

void nnRotateZXYMatrix(NNS_MTX44* dst, const NNS_MTX44* src, int ax, int ay, int az)
{
    nnRotateYMatrix(dst, src, ay);
    nnRotateXMatrix(dst, dst, ax);
    nnRotateZMatrix(dst, dst, az);
}

void nnRotateAxisMatrix(NNS_MTX44* dst, const NNS_MTX44* src, float x, float y, float z, int angle)
{
    NNS_MTX44 r;
    nnMakeRotateAxisMatrix(&r, x, y, z, angle);
    // The rotation is built in a local matrix and multiplied on the right, so it acts in src's own
    // space before src does.
    nnMultiplyMatrix(dst, src, &r);
}

void nnQuaternionMatrix(NNS_MTX44* dst, const NNS_MTX44* src, const NNS_QUAT* q)
{
    NNS_MTX44 r;
    nnMakeQuaternionMatrix(&r, q);
    nnMultiplyMatrix(dst, src, &r);
}

void nnMultiplyMatrix(NNS_MTX44* dst, const NNS_MTX44* a, const NNS_MTX44* b)
{
    const float* x = a->m;
    const float* y = b->m;
    // The product is built in a local and copied at the end, because dst may be either operand and
    // each column needs the whole 3x3 part of a.
    NNS_MTX44 r;
    for (int col = 0; col < 4; col++) {
        for (int row = 0; row < 3; row++) {
            float v = x[row] * y[4 * col] + x[4 + row] * y[4 * col + 1] + x[8 + row] * y[4 * col + 2];
            // The bottom row of b is taken as 0 0 0 1, so only its last column picks up a's
            // translation.
            if (col == 3)
                v += x[12 + row];
            r.m[4 * col + row] = v;
        }
    }
    _nnSetAffineBottom(&r);
    *dst = r;
}

void nnMultiplyScalingMatrix44(NNS_MTX44* dst, float x, float y, float z, const NNS_MTX44* src)
{
    const float k[3] = {x, y, z};
    for (int col = 0; col < 4; col++) {
        // One factor per row scales along the outer axes, so column 3 is scaled too: with x = 2 a
        // translation of 5 becomes 10, where nnScaleMatrix would keep 5.
        for (int row = 0; row < 3; row++)
            dst->m[4 * col + row] = src->m[4 * col + row] * k[row];
        // The bottom row is not scaled, and is copied rather than set to 0 0 0 1 so that a
        // projection keeps its w terms.
        if (dst != src)
            dst->m[4 * col + 3] = src->m[4 * col + 3];
    }
}

void nnMultiplyTranslationMatrix44(NNS_MTX44* dst, float x, float y, float z, const NNS_MTX44* src)
{
    const float k[3] = {x, y, z};
    for (int col = 0; col < 4; col++) {
        // Each column gets the offset times its own bottom entry. In an affine matrix only column
        // 3 has a 1 there. In a perspective matrix m[11] = -1 puts -x into m[8], which the later
        // divide by w = -z turns into a constant shift of x.
        const float w = src->m[4 * col + 3];
        for (int row = 0; row < 3; row++)
            dst->m[4 * col + row] = src->m[4 * col + row] + k[row] * w;
        dst->m[4 * col + 3] = w;
    }
}

// Short product for a projection that holds only the entries the two projection makers fill: p[0],
// p[5], p[10], p[11] and the last column. Other entries of proj are not read, and src must be
// affine because its bottom row is taken as 0 0 0 1.
void nnMultiplyProjectionMatrix(NNS_MTX44* dst, const NNS_MTX44* proj, const NNS_MTX44* src)
{
    const float* p = proj->m;
    const float* s = src->m;
    NNS_MTX44 r;
    for (int col = 0; col < 4; col++) {
        r.m[4 * col + 0] = p[0] * s[4 * col + 0];
        r.m[4 * col + 1] = p[5] * s[4 * col + 1];
        r.m[4 * col + 2] = p[10] * s[4 * col + 2];
        // The w row comes from src's z row. A perspective p[11] of -1 yields w = -z; an
        // orthographic one of 0 leaves w to p[15].
        r.m[4 * col + 3] = p[11] * s[4 * col + 2];
    }
    // The 1 at the bottom of src's last column brings in the last column of proj, so only column 3
    // gets these terms.
    r.m[12] += p[12];
    r.m[13] += p[13];
    r.m[14] += p[14];
    r.m[15] += p[15];
    *dst = r;
}

int nnInvertMatrix(NNS_MTX44* dst, const NNS_MTX44* src)
{
    const float* s = src->m;
    // Cofactors of the rotation part, R(r, c) = s[4c + r].
    const float c00 = s[5] * s[10] - s[9] * s[6];
    const float c01 = s[9] * s[2] - s[1] * s[10];
    const float c02 = s[1] * s[6] - s[5] * s[2];
    // Expands along the first row, reusing the three cofactors that also form the first column of
    // the inverse.
    const float det = s[0] * c00 + s[4] * c01 + s[8] * c02;
    // Only an exact zero counts as singular. A tiny determinant still goes on and gives very large
    // entries.
    if (det == 0.0f) {
        std::memset(dst, 0, sizeof(*dst));
        return 0;
    }
    // For a uniform scale of 2 the determinant is 8 and c00 is 4, so the diagonal of the inverse
    // comes out as 4 / 8 = 0.5.
    const float inv = 1.0f / det;
    NNS_MTX44 r;
    r.m[0] = c00 * inv;
    r.m[1] = c01 * inv;
    r.m[2] = c02 * inv;
    r.m[4] = (s[8] * s[6] - s[4] * s[10]) * inv;
    r.m[5] = (s[0] * s[10] - s[8] * s[2]) * inv;
    r.m[6] = (s[4] * s[2] - s[0] * s[6]) * inv;
    r.m[8] = (s[4] * s[9] - s[8] * s[5]) * inv;
    r.m[9] = (s[8] * s[1] - s[0] * s[9]) * inv;
    r.m[10] = (s[0] * s[5] - s[4] * s[1]) * inv;
    // The inverse must undo the translation after undoing the axes, so the new translation is
    // minus the inverted 3x3 times the old one. With scale 2 and translation 6 it is -(0.5 x 6) =
    // -3. It reads r's 3x3 part, which therefore has to be complete by now.
    for (int row = 0; row < 3; row++)
        r.m[12 + row] = -(r.m[row] * s[12] + r.m[4 + row] * s[13] + r.m[8 + row] * s[14]);
    _nnSetAffineBottom(&r);
    *dst = r;
    return 1;
}

void nnInvertOrthoMatrix(NNS_MTX44* dst, const NNS_MTX44* src)
{
    const float* s = src->m;
    NNS_MTX44 r;
    // For axes of length 1 at right angles the transpose is the inverse, so no determinant is
    // needed and the call cannot fail. Any scale in src would be applied again instead of undone.
    for (int col = 0; col < 3; col++)
        for (int row = 0; row < 3; row++)
            r.m[4 * col + row] = s[4 * row + col];
    // Same step as in nnInvertMatrix: the old translation passes through the new 3x3 part and
    // changes sign.
    for (int row = 0; row < 3; row++)
        r.m[12 + row] = -(r.m[row] * s[12] + r.m[4 + row] * s[13] + r.m[8 + row] * s[14]);
    _nnSetAffineBottom(&r);
    *dst = r;
}

void nnTransposeMatrix(NNS_MTX44* dst, const NNS_MTX44* src)
{
    NNS_MTX44 r;
    for (int col = 0; col < 3; col++)
        for (int row = 0; row < 3; row++)
            r.m[4 * col + row] = src->m[4 * row + col];
    // A full transpose would move the translation into the bottom row. It is dropped instead, so
    // the result stays affine.
    r.m[12] = r.m[13] = r.m[14] = 0.0f;
    _nnSetAffineBottom(&r);
    *dst = r;
}

void nnCopyMatrix(NNS_MTX44* dst, const NNS_MTX44* src)
{
    // memmove allows dst and src to be the same matrix or to overlap.
    std::memmove(dst, src, sizeof(*dst));
}

void nnCopyVectorMatrixTranslation(NNS_MTX44* m, const NNS_VEC3* v)
{
    m->m[12] = v->x;
    m->m[13] = v->y;
    m->m[14] = v->z;
}

void nnCopyVectorFastMatrixTranslation(NNS_MTX44* m, const NNS_VEC4* v)
{
    m->m[12] = v->x;
    m->m[13] = v->y;
    m->m[14] = v->z;
}

void nnCopyMatrixTranslationVector(NNS_VEC3* v, const NNS_MTX44* m)
{
    v->x = m->m[12];
    v->y = m->m[13];
    v->z = m->m[14];
}

void nnCopyMatrixTranslationVectorFast(NNS_VEC4* v, const NNS_MTX44* m)
{
    v->x = m->m[12];
    v->y = m->m[13];
    v->z = m->m[14];
}

void nnSetUpMatrixStack(NNS_MATRIX_STACK* stack, NNS_MTX44* block, uint32_t capacity)
{
    stack->capacity = capacity;
    stack->bottom = block;
    // Must come last, since clearing writes the unit matrix through bottom. The block therefore
    // needs room for one matrix even at capacity 0.
    nnClearMatrixStack(stack);
}

void nnClearMatrixStack(NNS_MATRIX_STACK* stack)
{
    // Slots above the base keep their old contents; a push overwrites its slot before it becomes
    // current.
    stack->depth = 0;
    stack->current = stack->bottom;
    *stack->bottom = nngUnitMatrix;
}

void nnPushMatrix(NNS_MATRIX_STACK* stack, const NNS_MTX44* m)
{
    // Slot number capacity is the last one in the block, so a push at that depth would write past
    // its end. With capacity 2, slots 0 to 2 exist and a push at depth 2 is ignored.
    if (stack->depth >= stack->capacity)
        return;
    NNS_MTX44* next = stack->current + 1;
    *next = m ? *m : *stack->current;
    // current moves only after the copy, because a null m reads the old top and m may itself point
    // at it.
    stack->current = next;
    stack->depth++;
}

uint32_t nnPopMatrix(NNS_MATRIX_STACK* stack)
{
    // Keeps current from moving below bottom. The popped matrix is not erased, only left behind.
    if (stack->depth > 0) {
        stack->current--;
        stack->depth--;
    }
    return stack->depth;
}

void nnSetCurrentMatrix(NNS_MATRIX_STACK* stack, const NNS_MTX44* m)
{
    *stack->current = *m;
}

NNS_MTX44* nnGetCurrentMatrix(NNS_MATRIX_STACK* stack)
{
    return stack->current;
}
