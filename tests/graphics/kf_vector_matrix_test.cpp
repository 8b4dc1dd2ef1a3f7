/*
 * Fixes the exact behaviour of the vector, rotation and matrix functions: storage order, operand
 * order, treatment of w, null arguments and aliasing. Matrices keep the translation in elements 12
 * to 14, and in a product the first operand acts on a point first. Many checks demand equality to
 * the last bit, so even a change in the order of additions can break them. The closing test feeds
 * the same input to the Kf functions and their nn counterparts and expects matching numbers.
 */
#include <gtest/gtest.h>

#include "graphics/hy_nn_class_wrapper.h"
#include "graphics/kf_varn/kf_math.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "tests/common/value_init.h"

#include <cstring>

namespace {

// A clear colour or a model centre otherwise comes from whatever the storage
// held.
using KfValueTypes = ::testing::Types<KfVectorNNGL, KfColorNNGL, KfQuaternionNNGL, KfMatrixNNGL, HyNnMotion>;
// Runs the shared ValueInit suite once for each type in the list; a new value type is covered by
// adding it there.
INSTANTIATE_TYPED_TEST_SUITE_P(KfTypes, ValueInit, KfValueTypes);

KfVectorNNGL V(float x, float y, float z, float w = 0)
{
    KfVectorNNGL v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.w = w;
    return v;
}

// With the default tolerance of 0, EXPECT_NEAR passes only for equal values, so calls without a
// tolerance are exact comparisons.
void ExpectVec(const KfVectorNNGL& v, float x, float y, float z, float w, float tol = 0)
{
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
    EXPECT_NEAR(v.w, w, tol);
}

// Three different angles, a scaled first column and a translation leave the matrix without a
// symmetry that could hide swapped indices or a transposed result.
KfMatrixNNGL Sample()
{
    KfMatrixNNGL m;
    KfUnitMatrix(&m);
    KfRotateMatrixXYZ(&m, &m, 0x1234, -0x0777, 0x2222);
    m.m[0] *= 1.5f;
    m.m[1] *= 1.5f;
    m.m[2] *= 1.5f;
    m.m[12] = 3;
    m.m[13] = -2;
    m.m[14] = 0.5f;
    return m;
}

}  // namespace

TEST(KfVector, NullSecondSourceMeansTheDestination)
{
    const KfVectorNNGL a = V(1, 2, 3, 9);
    struct Case {
        const char* name;
        // Lambdas without a capture convert to this one pointer type, so functions with different
        // parameters fit in the same table; the mul entry simply ignores its source.
        void (*op)(KfVectorNNGL*, const KfVectorNNGL*);
        float x, y, z;
    } cases[] = {
        {"add", [](KfVectorNNGL* d, const KfVectorNNGL* s) { KfAddVector(d, s, nullptr); }, 11, 22, 33},
        {"sub", [](KfVectorNNGL* d, const KfVectorNNGL* s) { KfSubVector(d, s, nullptr); }, 9, 18, 27},
        {"mul", [](KfVectorNNGL* d, const KfVectorNNGL*) { KfMulVector(d, 2, nullptr); }, 20, 40, 60},
        {"cross", [](KfVectorNNGL* d, const KfVectorNNGL* s) { KfOuterProduct(d, s, nullptr); }, 0, 0, 0},
    };
    for (const Case& k : cases) {
        KfVectorNNGL d = V(10, 20, 30, 5);
        k.op(&d, &a);
        ExpectVec(d, k.x, k.y, k.z, 5);
    }
    // The parallel vectors in the table give a zero cross product and say nothing about operand
    // order. Here y cross x gives -z, which shows that the destination is again the left operand.
    KfVectorNNGL d = V(0, 1, 0, 5);
    const KfVectorNNGL x = V(1, 0, 0);
    KfOuterProduct(&d, &x, nullptr);
    ExpectVec(d, 0, 0, -1, 5);
}

TEST(KfVector, ArgumentOrderAndAliasing)
{
    const KfVectorNNGL a = V(1, 2, 3, 7), b = V(4, 5, 6, 8);
    KfVectorNNGL d = V(0, 0, 0, 5);
    KfSubVector(&d, &a, &b);
    ExpectVec(d, -3, -3, -3, 5);
    KfMulVector(&d, 2, &a);
    ExpectVec(d, 2, 4, 6, 5);
    KfInterpolateVector(&d, &a, &b, 0.25f);
    ExpectVec(d, 1.75f, 2.75f, 3.75f, 5);
    // Unlike the arithmetic functions, the copy also carries w over, so the 5 kept so far becomes
    // 7.
    KfCopyVector(&d, &a);
    ExpectVec(d, 1, 2, 3, 7);

    KfVectorNNGL expected = V(0, 0, 0, 1);
    KfOuterProduct(&expected, &a, &b);
    ExpectVec(expected, -3, 6, -3, 1);
    KfVectorNNGL alias = a;
    // The cross product reads every component more than once, so writing x directly into an
    // aliased destination would spoil y and z. Both source positions are tried.
    KfOuterProduct(&alias, &alias, &b);
    ExpectVec(alias, -3, 6, -3, 7);
    alias = b;
    KfOuterProduct(&alias, &a, &alias);
    ExpectVec(alias, -3, 6, -3, 8);
    EXPECT_EQ(KfInnerProduct(&a, &b), 32.0f);
    EXPECT_EQ(KfGetVectorScalar(&b), KfSqrt(77));
    EXPECT_EQ(KfDistancePoint(&b), KfSqrt(77));
}

TEST(KfVector, NormaliseCopiesZeroAndUnitVectorsWhole)
{
    // Zero and unit vectors are copied together with w, so the destination's 2 becomes 5 or 6. The
    // vector (3, 4, 0) is divided by its length 5, and the destination then keeps its own w of 2.
    struct Case {
        KfVectorNNGL src;
        float x, y, z, w;
    } cases[] = {
        {V(0, 0, 0, 5), 0, 0, 0, 5},
        {V(0, 1, 0, 6), 0, 1, 0, 6},
        {V(3, 4, 0, 9), 0.6f, 0.8f, 0, 2},
    };
    for (const Case& k : cases) {
        KfVectorNNGL d = V(7, 7, 7, 2);
        KfNormalizeVector(&d, &k.src);
        ExpectVec(d, k.x, k.y, k.z, k.w, 1e-7f);
    }
    KfVectorNNGL in = V(0, 0, 2, 3);
    // A null source normalises the destination in place.
    KfNormalizeVector(&in, nullptr);
    ExpectVec(in, 0, 0, 1, 3);
    in = V(0, 0, 0, 4);
    KfNormalizeVector(&in, &in);
    ExpectVec(in, 0, 0, 0, 4);
}

TEST(KfVector, MembersWorkOnXyzAndKeepW)
{
    KfVectorNNGL v;
    v.Init();
    ExpectVec(v, 0, 0, 0, 0);
    v.w = 4;
    v.Set(1, 2, 3);
    // The 100 in w must not be added; the compound operators work on x, y and z only.
    v += V(1, 1, 1, 100);
    ExpectVec(v, 2, 3, 4, 4);
    v -= V(1, 0, 0);
    v *= 2;
    ExpectVec(v, 2, 6, 8, 4);
    v.Mul(1, 0.5f, 0.25f);
    ExpectVec(v, 2, 3, 2, 4);
    v.Div(2);
    ExpectVec(v, 1, 1.5f, 1, 4);
    v.Div(1, 3, 4);
    ExpectVec(v, 1, 0.5f, 0.25f, 4);
    v.SetXY(9, 8);
    ExpectVec(v, 9, 8, 0.25f, 4);
    const KfVectorNNGL a = V(1, 2, 3, 7), b = V(2, 4, 8, 9);
    // The binary operators and negation return new vectors whose w is 0, whatever the operands
    // hold there.
    const KfVectorNNGL sum = a + b, diff = a - b, neg = -a, prod = a * b, quot = b / a;
    ExpectVec(sum, 3, 6, 11, 0);
    ExpectVec(diff, -1, -2, -5, 0);
    ExpectVec(neg, -1, -2, -3, 0);
    ExpectVec(prod, 2, 8, 24, 0);
    ExpectVec(quot, 2, 2, 8 / 3.0f, 0);
    ExpectVec(a * 2, 2, 4, 6, 0);
    // Scalar division multiplies by one reciprocal.
    const float r = 1.0f / 3.0f;
    const KfVectorNNGL third = V(1, 10, 100) / 3;
    EXPECT_EQ(third.y, 10 * r);
    EXPECT_EQ(a.Dot(&b), 34.0f);
    EXPECT_EQ(a.LengthSquare(), 14.0f);
    KfVectorNNGL u = V(0, 3, 4, 1);
    u.Unit();
    ExpectVec(u, 0, 0.6f, 0.8f, 1, 1e-7f);
}

TEST(KfRotation, ArithmeticWrapsAtThirtyTwoBits)
{
    KfRotationNNGL r;
    // The values sit at the ends of the 32-bit range. Adding 1 to 0x7FFFFFFF wraps to the smallest
    // integer, while y passes 0x10000 unchanged, so angles are not reduced to a single turn.
    r.Set(0x7FFFFFFF, 5, -0x80000000);
    KfRotationNNGL one;
    one.Set(1, 0x10000, 1);
    r += one;
    EXPECT_EQ(r.x, INT32_MIN);
    EXPECT_EQ(r.y, 0x10005);
    EXPECT_EQ(r.z, INT32_MIN + 1);
    // Subtraction wraps the other way: the smallest integer minus 1, and the smallest plus 1 minus
    // 2, both end at the largest one.
    r.Sub(1, 0, 2);
    EXPECT_EQ(r.x, INT32_MAX);
    EXPECT_EQ(r.z, INT32_MAX);
    const KfRotationNNGL n = -r;
    EXPECT_EQ(n.x, -INT32_MAX);
    const KfRotationNNGL s = r + one;
    EXPECT_EQ(s.x, INT32_MIN);
}

TEST(KfMatrix, StorageOrderAndTranslationElements)
{
    KfMatrixNNGL m;
    KfUnitMatrix(&m);
    const KfVectorNNGL tr = V(1, 2, 3, 8);
    KfSetMatrixTranslation(&m, &tr);
    // Elements 12 to 14 hold the translation, so each group of four consecutive elements is one
    // column.
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    EXPECT_EQ(0, std::memcmp(m.m, expected, sizeof(expected)));
    KfVectorNNGL t = V(0, 0, 0, 9);
    KfGetMatrixTranslation(&t, &m);
    ExpectVec(t, 1, 2, 3, 9);

    KfMatrixNNGL s = Sample();
    KfGetMatrixRotationRow(&t, &s, 1);
    // A row is gathered with a stride of four, a column from neighbouring elements, and both
    // getters set w to 0.
    ExpectVec(t, s.m[1], s.m[5], s.m[9], 0);
    KfGetMatrixRotationColumn(&t, &s, 2);
    ExpectVec(t, s.m[8], s.m[9], s.m[10], 0);
    const KfVectorNNGL v = V(7, 8, 9);
    // Row 2 covers elements 2, 6 and 10, and column 1 covers 4, 5 and 6. They meet at element 6,
    // which is first 8 from the row and then 9 from the column.
    KfSetMatrixRotationRow(&s, 2, &v);
    EXPECT_EQ(s.m[6], 8.0f);
    KfSetMatrixRotationColumn(&s, 1, &v);
    EXPECT_EQ(s.m[6], 9.0f);

    KfFillMatrix(&s, 5);
    // The rotation part is elements 0 to 11 and the translation part 12 to 15. Filling with 5
    // beforehand shows where one ends: 11 is reset to 0, while 12 and 15 keep the 5.
    KfUnitMatrixRotation(&s);
    EXPECT_EQ(s.m[0], 1.0f);
    EXPECT_EQ(s.m[11], 0.0f);
    EXPECT_EQ(s.m[12], 5.0f);
    EXPECT_EQ(s.m[15], 5.0f);
    KfUnitMatrixTranslation(&s);
    EXPECT_EQ(s.m[12], 0.0f);
    EXPECT_EQ(s.m[15], 1.0f);
    KfMatrixNNGL f;
    KfFillMatrix(&f, 2);
    KfCopyMatrixTranslation(&s, &f);
    // The translation copy includes element 15 as well, so a source with another value than 1
    // there changes the corner of the destination.
    EXPECT_EQ(s.m[15], 2.0f);
    KfCopyMatrixRotation(&s, &f);
    EXPECT_EQ(s.m[11], 2.0f);
    KfAddMatrix(&s, &s, &f);
    EXPECT_EQ(s.m[0], 4.0f);
    KfSubMatrix(&s, &s, &f);
    EXPECT_EQ(s.m[0], 2.0f);
}

TEST(KfMatrix, TranslateSumsInItsOwnOrderAndMayAlias)
{
    const KfMatrixNNGL s = Sample();
    const KfVectorNNGL v = V(1.5f, -2.5f, 4.0f);
    KfMatrixNNGL d;
    KfTranslateMatrix(&d, &s, &v);
    // The old translation is added right after the x term and before the y and z terms. Floating
    // point sums depend on their order, so regrouping this expression could change the last bits
    // and fail the exact comparison.
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(d.m[12 + i], ((v.x * s.m[i] + s.m[12 + i]) + v.y * s.m[4 + i]) + v.z * s.m[8 + i]);
    EXPECT_EQ(0, std::memcmp(d.m, s.m, 12 * sizeof(float)));
    KfMatrixNNGL in = s;
    KfTranslateTargetMatrix(&in, &v);
    EXPECT_EQ(0, std::memcmp(&in, &d, sizeof(d)));
    in = s;
    // Source and destination are the same matrix here, and the result must match the version with
    // separate ones byte for byte.
    KfTranslateMatrix(&in, &in, &v);
    EXPECT_EQ(0, std::memcmp(&in, &d, sizeof(d)));
}

TEST(KfMatrix, RotationSenseAndCompositionOrder)
{
    KfMatrixNNGL i, m;
    KfUnitMatrix(&i);
    KfRotateMatrixXYZ(&m, &i, 0, 0x4000, 0);
    // The third column is the image of the z axis, so a positive quarter turn about y takes z to
    // x.
    EXPECT_EQ(m.m[8], 1.0f);
    EXPECT_EQ(m.m[9], 0.0f);
    EXPECT_EQ(m.m[10], 0.0f);

    KfMatrixNNGL t, rz;
    KfUnitMatrix(&t);
    KfVectorNNGL one = V(1, 0, 0);
    KfTranslateMatrix(&t, &t, &one);
    KfRotateMatrixZ(&rz, &i, 0x4000);
    // The translation acts first: the origin moves to (1, 0, 0), and the quarter turn about z then
    // takes it to (0, 1, 0). In the opposite order it would end at (1, 0, 0).
    KfMulMatrix4x3(&m, &t, &rz);
    KfVectorNNGL p = V(0, 0, 0, 7);
    KfCalcPoint(&p, &m, &p);
    ExpectVec(p, 0, 1, 0, 1);

    const float rx = 0.3f, ry = -1.1f, rz2 = 2.0f;
    KfMatrixNNGL a = Sample(), b = Sample();
    KfRotateTargetMatrixXYZRadian(&a, rx, ry, rz2);
    // The target form with XYZ in its name applies the angles in the order of KfRotateMatrixZXY.
    // It is therefore not the in-place twin of KfRotateMatrixXYZRadian, and exchanging the two
    // changes the result.
    KfRotateMatrixZXY(&b, &b, _kfRadianToAngle(rx), _kfRadianToAngle(ry), _kfRadianToAngle(rz2));
    EXPECT_EQ(0, std::memcmp(&a, &b, sizeof(a)));
    KfMatrixNNGL c = Sample();
    KfRotateMatrixXYZRadian(&c, &c, rx, ry, rz2);
    EXPECT_NE(0, std::memcmp(&a, &c, sizeof(a)));
    // The factor is 65536 / (2 * pi), and the cast cuts towards zero: -1.1 gives about -11473.4
    // and becomes -11473.
    EXPECT_EQ(_kfRadianToAngle(-1.1f), int(-1.1f * 10430.378f));
}

TEST(KfMatrix, PointAndVectorTransformsSetW)
{
    const KfMatrixNNGL s = Sample();
    // The source w values 5 and 6 must have no influence; points count as having w = 1, and the
    // results get w = 1.
    KfVectorNNGL src[2] = {V(1, 2, 3, 5), V(-1, 0, 4, 6)};
    KfVectorNNGL dst[2];
    KfCalcPoints(dst, &s, src, 2);
    for (int n = 0; n < 2; n++) {
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR((&dst[n].x)[i],
                        s.m[i] * src[n].x + s.m[4 + i] * src[n].y + s.m[8 + i] * src[n].z + s.m[12 + i], 1e-5);
        EXPECT_EQ(dst[n].w, 1.0f);
    }
    KfCalcVectors(dst, &s, src, 2);
    // Directions leave the translation out of the sum, yet their w is still set to 1 and not to 0.
    EXPECT_NEAR(dst[0].x, s.m[0] + 2 * s.m[4] + 3 * s.m[8], 1e-5);
    EXPECT_EQ(dst[1].w, 1.0f);
}

TEST(KfMatrix, PerspectivePointScalesByWRule)
{
    struct Case {
        float w, factor;
    } cases[] = {{0.5f, 1.5f}, {4.0f, 0.25f}, {1.0f, 1.0f}, {-1.0f, 3.0f}};
    for (const Case& k : cases) {
        KfMatrixNNGL m;
        KfFillMatrix(&m, 0);
        m.m[0] = m.m[5] = m.m[10] = 1;
        m.m[15] = k.w;
        KfVectorNNGL p = V(2, 4, 6, 123);
        KfVectorNNGL d;
        KfCalcPointPerspective(&d, &m, &p);
        // With a separate destination the source w takes part, so the result is 123 * w. The
        // in-place call below ends with w alone, as if the source w had been 1, and scales x and y
        // but leaves z at 6.
        EXPECT_EQ(d.w, 123 * k.w);
        KfCalcPointPerspective(&p, &m, &p);
        ExpectVec(p, 2 * k.factor, 4 * k.factor, 6, k.w);
    }
}

TEST(KfAndModelMath, BothLayersComputeTheSameNumbers)
{
    const KfMatrixNNGL s = Sample();
    // The angles include zeros, an exact quarter turn, negative values and 0x10001, one unit more
    // than a full turn.
    const int angles[][3] = {{0x1234, 0x0456, -0x3000}, {0, 0x4000, 0}, {-0x7FFF, 0, 0x10001}};
    for (const auto& a : angles) {
        KfMatrixNNGL k;
        NNS_MTX44 n;
        KfRotateMatrixXYZ(&k, &s, a[0], a[1], a[2]);
        nnRotateXYZMatrix(&n, &s, a[0], a[1], a[2]);
        EXPECT_EQ(0, std::memcmp(k.m, n.m, sizeof(n)));
        KfRotateMatrixZXY(&k, &s, a[0], a[1], a[2]);
        nnRotateZXYMatrix(&n, &s, a[0], a[1], a[2]);
        EXPECT_EQ(0, std::memcmp(k.m, n.m, sizeof(n)));
        KfMatrixNNGL kx = s;
        KfRotateTargetMatrixX(&kx, a[0]);
        nnRotateXMatrix(&n, &s, a[0]);
        EXPECT_EQ(0, std::memcmp(kx.m, n.m, sizeof(n)));
    }
    KfMatrixNNGL other = Sample(), k;
    KfRotateTargetMatrixY(&other, 0x2345);
    NNS_MTX44 n;
    KfMulMatrix4x3(&k, &s, &other);
    // The nn product takes its operands in reverse order, so the matrix that acts first is passed
    // last.
    nnMultiplyMatrix(&n, &other, &s);
    EXPECT_EQ(0, std::memcmp(k.m, n.m, sizeof(n)));

    const KfVectorNNGL v = V(1.25f, -3, 0.5f, 2);
    KfVectorNNGL kp;
    NNS_VEC3 np, v3 = {v.x, v.y, v.z};
    KfCalcPoint(&kp, &s, &v);
    nnTransformVector(&np, &s, &v3);
    EXPECT_EQ(kp.x, np.x);
    EXPECT_EQ(kp.y, np.y);
    EXPECT_EQ(kp.z, np.z);
    KfCalcVector(&kp, &s, &v);
    nnTransformNormalVector(&np, &s, &v3);
    EXPECT_EQ(kp.z, np.z);

    NNS_MTX44 nt;
    KfTranslateMatrix(&k, &s, &v);
    nnTranslateMatrix(&nt, &s, v.x, v.y, v.z);
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(k.m[i], nt.m[i], 1e-5) << i;

    KfVectorNNGL kn;
    NNS_VEC3 nn;
    KfNormalizeVector(&kn, &v);
    nnNormalizeVector(&nn, &v3);
    EXPECT_NEAR(kn.x, nn.x, 1e-6);
    EXPECT_NEAR(kn.y, nn.y, 1e-6);
    const KfVectorNNGL b = V(0, 1, 2);
    KfOuterProduct(&kn, &v, &b);
    const NNS_VEC3 b3 = {0, 1, 2};
    nnCrossProductVector(&nn, &v3, &b3);
    EXPECT_EQ(kn.x, nn.x);
    EXPECT_EQ(kn.z, nn.z);
    EXPECT_EQ(KfInnerProduct(&v, &v), nnLengthSqVector(&v3));
}
