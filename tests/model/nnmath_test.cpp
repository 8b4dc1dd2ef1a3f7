/*
 * Checks the math library's angles, matrices, quaternions and vectors against hand-worked values,
 * libm and a plain reference product. Angles are integers with 0x10000 to the full turn, and
 * matrices hold their columns one after another, so a product applies its right-hand factor first.
 * The helpers at the top build inputs and compare results, and the tests share no state except the
 * global focus scale, which the projection test changes and sets back. Tolerances follow the
 * library's polynomial sine, whose error is far larger than float rounding. A tolerance of 0 means
 * the result must match exactly.
 */
#include <gtest/gtest.h>

#include "model/Math/Math/nnmath.h"

#include <cmath>
#include <cstring>

namespace {

// Reference for the library's products, kept independent of them. Element (row, col) sits at m[4 *
// col + row], and each sum is built in double and rounded once, so the reference adds little error
// of its own.
NNS_MTX44 Product(const NNS_MTX44& a, const NNS_MTX44& b)
{
    NNS_MTX44 r;
    for (int col = 0; col < 4; col++)
        for (int row = 0; row < 4; row++) {
            double s = 0;
            for (int k = 0; k < 4; k++)
                s += double(a.m[4 * k + row]) * b.m[4 * col + k];
            r.m[4 * col + row] = float(s);
        }
    return r;
}

NNS_VEC3 Apply(const NNS_MTX44& m, NNS_VEC3 p)
{
    NNS_VEC3 r;
    nnTransformVector(&r, &m, &p);
    return r;
}

void ExpectNearMatrix(const NNS_MTX44& a, const NNS_MTX44& b, float tol)
{
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
}

void ExpectNearVec(NNS_VEC3 v, float x, float y, float z, float tol)
{
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

// Builds a general test matrix: rotation, then uneven scale on the source axes, then a translation
// written straight into its elements. The scale factors multiply to 1.5, so the matrix can be
// inverted but its transpose is not its inverse. A seed of -0.5 gives the translation (-1.5, 1,
// -0.125).
NNS_MTX44 Affine(float seed)
{
    NNS_MTX44 m;
    nnMakeRotateXYZMatrix(&m, int(0x1234 * seed), int(0x0777 * seed), int(-0x2222 * seed));
    nnScaleMatrix(&m, &m, 1.5f, 0.5f, 2.0f);
    m.m[12] = 3 * seed;
    m.m[13] = -2 * seed;
    m.m[14] = 0.25f * seed;
    return m;
}

}  // namespace

TEST(NnSinCos, QuarterTurnsAreExactAndLowBitsOnlyCount)
{
    struct Case {
        int angle;
        float s, c;
    } cases[] = {{0, 0, 1},       {0x4000, 1, 0},   {0x8000, 0, -1}, {0xC000, -1, 0},
                 {-0x4000, -1, 0}, {0x10000, 0, 1}, {-0x8000, 0, -1}};
    for (const Case& k : cases) {
        float s, c;
        nnSinCos(k.angle, &s, &c);
        EXPECT_EQ(std::fabs(s), std::fabs(k.s)) << k.angle;
        // Accepts either sign of zero, as quarter turns may yield -0.
        EXPECT_EQ(s == 0 ? 0.0f : s, k.s) << k.angle;
        EXPECT_EQ(c == 0 ? 0.0f : c, k.c) << k.angle;
    }
    float s1, c1, s2, c2;
    // 0x12345 and 0x2345 share their low 16 bits, so they must give identical results, not just
    // close ones.
    nnSinCos(0x12345, &s1, &c1);
    nnSinCos(0x2345, &s2, &c2);
    EXPECT_EQ(s1, s2);
    EXPECT_EQ(c1, c2);
}

TEST(NnSinCos, EighthTurnGivesThePolynomialValues)
{
    float s, c;
    nnSinCos(0x2000, &s, &c);
    // The true value of both is 0.707107. The sine and cosine differ here, so these numbers pin
    // the library's own approximation, and a switch to libm would fail the cosine check.
    EXPECT_NEAR(s, 0.707103f, 1e-6);
    EXPECT_NEAR(c, 0.707143f, 1e-6);
}

// Walks the full circle in single steps. The bound sits just above the cosine error at an eighth
// turn, about 3.6e-5, so a coarser approximation fails.
TEST(NnSinCos, WithinBoundOfTrueValuesOnEveryAngle)
{
    double worst = 0;
    for (int a = 0; a < 0x10000; a++) {
        float s, c;
        nnSinCos(a, &s, &c);
        const double r = a * 2 * M_PI / 65536;
        worst = std::fmax(worst, std::fabs(s - std::sin(r)));
        worst = std::fmax(worst, std::fabs(c - std::cos(r)));
        ASSERT_EQ(nnSin(a), s);
        ASSERT_EQ(nnCos(a), c);
        // Exact equality shows that the cosine is the sine a quarter turn on. From a = 0xC000
        // upwards the sum passes 0x10000, which also exercises the wrap.
        ASSERT_EQ(nnCos(a), nnSin(a + 0x4000));
    }
    EXPECT_LT(worst, 3.7e-5);
}

TEST(NnScalar, SqrtKeepsTheSignAndInvertSqrtOfZeroIsInfinite)
{
    // A negative input gives the negated root of its magnitude rather than NaN.
    EXPECT_EQ(nnSqrt(-4.0f), -2.0f);
    EXPECT_EQ(nnSqrt(9.0f), 3.0f);
    EXPECT_EQ(nnInvertSqrt(4.0f), 0.5f);
    EXPECT_TRUE(std::isinf(nnInvertSqrt(0.0f)));
}

TEST(NnMatrix, ColumnOrderWithTranslationInElements12To14)
{
    NNS_MTX44 t;
    nnMakeTranslateMatrix(&t, 1, 2, 3);
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    EXPECT_EQ(0, std::memcmp(t.m, expected, sizeof(expected)));
    ExpectNearVec(Apply(t, {10, 20, 30}), 11, 22, 33, 0);
    NNS_VEC3 tr = {0, 0, 0};
    nnCopyMatrixTranslationVector(&tr, &t);
    ExpectNearVec(tr, 1, 2, 3, 0);
    // The starting w of 9 must survive, since the fast form writes just x, y and z.
    NNS_VEC4 v4 = {0, 0, 0, 9};
    nnCopyMatrixTranslationVectorFast(&v4, &t);
    EXPECT_EQ(v4.w, 9.0f);
}

// A quarter turn takes Y to Z about the X axis, Z to X about Y, and X to Y about Z. Exact
// comparison works because the sines of quarter turns are exact.
TEST(NnMatrix, RotationSenseOfTheThreeAxes)
{
    struct Case {
        void (*make)(NNS_MTX44*, int);
        NNS_VEC3 from, to;
    } cases[] = {
        {nnMakeRotateXMatrix, {0, 1, 0}, {0, 0, 1}},  {nnMakeRotateXMatrix, {0, 0, 1}, {0, -1, 0}},
        {nnMakeRotateYMatrix, {0, 0, 1}, {1, 0, 0}},  {nnMakeRotateYMatrix, {1, 0, 0}, {0, 0, -1}},
        {nnMakeRotateZMatrix, {1, 0, 0}, {0, 1, 0}},  {nnMakeRotateZMatrix, {0, 1, 0}, {-1, 0, 0}},
    };
    for (const Case& k : cases) {
        NNS_MTX44 m;
        k.make(&m, 0x4000);
        const NNS_VEC3 r = Apply(m, k.from);
        EXPECT_EQ(r.x, k.to.x);
        EXPECT_EQ(r.y, k.to.y);
        EXPECT_EQ(r.z, k.to.z);
    }
}

TEST(NnMatrix, TransformsActFirstInTheSourceSpace)
{
    NNS_MTX44 rz, m;
    nnMakeRotateZMatrix(&rz, 0x4000);
    // The new step goes on the right, so it acts before what the matrix already holds: the origin
    // moves to (1, 0, 0) and is then turned to (0, 1, 0).
    nnTranslateMatrix(&m, &rz, 1, 0, 0);
    ExpectNearVec(Apply(m, {0, 0, 0}), 0, 1, 0, 0);

    NNS_MTX44 t;
    nnMakeTranslateMatrix(&t, 1, 0, 0);
    // With the order swapped, (1, 0, 0) turns to (0, 1, 0) first and then moves to (1, 1, 0).
    nnRotateZMatrix(&m, &t, 0x4000);
    ExpectNearVec(Apply(m, {1, 0, 0}), 1, 1, 0, 0);

    nnMultiplyMatrix(&m, &t, &rz);
    ExpectNearVec(Apply(m, {1, 0, 0}), 1, 1, 0, 0);
    // Here the translation acts first: (1, 0, 0) moves to (2, 0, 0) and turns to (0, 2, 0).
    nnMultiplyMatrix(&m, &rz, &t);
    ExpectNearVec(Apply(m, {1, 0, 0}), 0, 2, 0, 0);

    // The scale acts before the translation, so (1, 1, 1) becomes (2, 3, 4) and then (3, 3, 4).
    // The offset of 1 is not scaled.
    nnScaleMatrix(&m, &t, 2, 3, 4);
    ExpectNearVec(Apply(m, {1, 1, 1}), 3, 3, 4, 0);
}

// The letters name the order in which the axes act on a point. XYZ turns about X first, so its
// product is Z * Y * X with X on the right. The table lists the factors from left to right.
TEST(NnMatrix, EulerOrdersComposeAsNamed)
{
    const int ax = 0x1000, ay = 0x0800, az = -0x0C00;
    NNS_MTX44 rx, ry, rz, m, expected;
    nnMakeRotateXMatrix(&rx, ax);
    nnMakeRotateYMatrix(&ry, ay);
    nnMakeRotateZMatrix(&rz, az);
    struct Case {
        void (*make)(NNS_MTX44*, int, int, int);
        void (*rotate)(NNS_MTX44*, const NNS_MTX44*, int, int, int);
        const NNS_MTX44 *first, *second, *third;
    } cases[] = {
        {nnMakeRotateXYZMatrix, nnRotateXYZMatrix, &rz, &ry, &rx},
        {nnMakeRotateXZYMatrix, nnRotateXZYMatrix, &ry, &rz, &rx},
        {nnMakeRotateZXYMatrix, nnRotateZXYMatrix, &ry, &rx, &rz},
    };
    const NNS_MTX44 base = Affine(1);
    for (const Case& k : cases) {
        expected = Product(Product(*k.first, *k.second), *k.third);
        k.make(&m, ax, ay, az);
        ExpectNearMatrix(m, expected, 1e-6f);
        k.rotate(&m, &base, ax, ay, az);
        ExpectNearMatrix(m, Product(base, expected), 1e-5f);
    }
}

TEST(NnMatrix, ZeroAngleRotationCopiesOrLeavesAlone)
{
    NNS_MTX44 src;
    // The values 1 to 16 give a bottom row that is not 0, 0, 0, 1, which makes a full copy
    // distinguishable from a rebuilt affine matrix.
    for (int i = 0; i < 16; i++)
        src.m[i] = float(i + 1);
    NNS_MTX44 dst;
    std::memset(&dst, 0, sizeof(dst));
    nnRotateXMatrix(&dst, &src, 0);
    EXPECT_EQ(0, std::memcmp(&dst, &src, sizeof(dst)));
    NNS_MTX44 same = src;
    nnRotateXMatrix(&same, &same, 0);
    EXPECT_EQ(0, std::memcmp(&same, &src, sizeof(src)));
    // A non-zero angle takes the other path, which writes a fresh bottom row: m[3] goes from 4 to
    // 0 and m[15] from 16 to 1.
    nnRotateXMatrix(&dst, &src, 0x100);
    EXPECT_EQ(dst.m[3], 0.0f);
    EXPECT_EQ(dst.m[15], 1.0f);
    EXPECT_EQ(dst.m[0], src.m[0]);
    EXPECT_EQ(dst.m[12], src.m[12]);
}

// Runs each call once into a separate destination and once in place. The tolerance of 0 requires
// the same result, which fails if an element is overwritten before its last use.
TEST(NnMatrix, DestinationMayBeAnySource)
{
    const NNS_MTX44 a = Affine(1), b = Affine(-0.5f);
    NNS_MTX44 expected, m;
    nnMultiplyMatrix(&expected, &a, &b);
    m = a;
    nnMultiplyMatrix(&m, &m, &b);
    ExpectNearMatrix(m, expected, 0);
    m = b;
    nnMultiplyMatrix(&m, &a, &m);
    ExpectNearMatrix(m, expected, 0);

    nnInvertMatrix(&expected, &a);
    m = a;
    nnInvertMatrix(&m, &m);
    ExpectNearMatrix(m, expected, 0);

    nnRotateXYZMatrix(&expected, &a, 0x300, 0x400, 0x500);
    m = a;
    nnRotateXYZMatrix(&m, &m, 0x300, 0x400, 0x500);
    ExpectNearMatrix(m, expected, 0);

    nnTranslateMatrix(&expected, &a, 1, 2, 3);
    m = a;
    nnTranslateMatrix(&m, &m, 1, 2, 3);
    ExpectNearMatrix(m, expected, 0);
}

TEST(NnMatrix, InverseUndoesAndSingularGivesZero)
{
    const NNS_MTX44 a = Affine(0.75f);
    NNS_MTX44 inv, p;
    ASSERT_EQ(nnInvertMatrix(&inv, &a), 1);
    nnMultiplyMatrix(&p, &a, &inv);
    ExpectNearMatrix(p, nngUnitMatrix, 1e-5f);

    NNS_MTX44 rt;
    nnMakeRotateXYZMatrix(&rt, 0x1111, 0x2222, 0x3333);
    rt.m[12] = 5;
    rt.m[13] = -7;
    // This inverse is tried on a matrix of rotation and translation alone, with no scale in it.
    nnInvertOrthoMatrix(&inv, &rt);
    nnMultiplyMatrix(&p, &inv, &rt);
    // The polynomial sine keeps rotations orthonormal only to about 4e-5.
    ExpectNearMatrix(p, nngUnitMatrix, 1e-4f);

    NNS_MTX44 s;
    nnMakeScaleMatrix(&s, 1, 0, 1);
    s.m[12] = 4;
    // Fills the destination with non-zero bytes first, so the zeros below must have been written
    // by the failing call. The Y scale of 0 is what makes the matrix singular.
    std::memset(&inv, 0x7F, sizeof(inv));
    EXPECT_EQ(nnInvertMatrix(&inv, &s), 0);
    for (float e : inv.m)
        EXPECT_EQ(e, 0.0f);
}

// The 3x3 part is transposed while the translation is dropped, so transposing twice does not give
// the source back.
TEST(NnMatrix, TransposeClearsTranslation)
{
    const NNS_MTX44 a = Affine(1);
    NNS_MTX44 t;
    nnTransposeMatrix(&t, &a);
    EXPECT_EQ(t.m[1], a.m[4]);
    EXPECT_EQ(t.m[8], a.m[2]);
    EXPECT_EQ(t.m[12], 0.0f);
    EXPECT_EQ(t.m[15], 1.0f);
}

// The shortcuts multiply on the left of the source, as if the scale, translation or projection
// acted last. Each is compared with the reference product of the full matrix.
TEST(NnMatrix, LeftProductsMatchTheFullProduct)
{
    NNS_MTX44 src = Affine(1), l, r;
    nnMakeScaleMatrix(&l, 2, 3, 4);
    nnMultiplyScalingMatrix44(&r, 2, 3, 4, &src);
    ExpectNearMatrix(r, Product(l, src), 1e-5f);

    nnMakeTranslateMatrix(&l, 1, -2, 3);
    nnMultiplyTranslationMatrix44(&r, 1, -2, 3, &src);
    ExpectNearMatrix(r, Product(l, src), 1e-5f);

    nnMakePerspectiveMatrix(&l, 0x2000, 4.0f / 3, 1, 100);
    nnMultiplyProjectionMatrix(&r, &l, &src);
    ExpectNearMatrix(r, Product(l, src), 1e-4f);
    // The projection shortcut must handle both kinds: a perspective matrix takes w from z, while
    // an orthographic one carries translation terms.
    nnMakeOrthoMatrix(&l, -2, 6, -3, 5, 1, 50);
    nnMultiplyProjectionMatrix(&r, &l, &src);
    ExpectNearMatrix(r, Product(l, src), 1e-5f);
}

TEST(NnMatrix, ProjectionsMapNearToMinusOneAndFarToZero)
{
    NNS_MTX44 p;
    // 0x4000 is a 90 degree field of view, so the Y factor is 1 / tan(45°) = 1, and the aspect of
    // 2 halves it for X.
    nnMakePerspectiveMatrix(&p, 0x4000, 2.0f, 1.0f, 11.0f);
    EXPECT_NEAR(p.m[5], 1.0f, 1e-6);
    EXPECT_NEAR(p.m[0], 0.5f, 1e-6);
    EXPECT_EQ(p.m[11], -1.0f);
    EXPECT_EQ(p.m[15], 0.0f);
    // Points lie on the negative Z axis, so clipW equals the distance. With near 1 and far 11 the
    // two conditions give m[10] = -0.1 and m[14] = -1.1: (0.1 - 1.1) / 1 = -1 at the near plane
    // and (1.1 - 1.1) / 11 = 0 at the far one.
    for (float z : {1.0f, 11.0f}) {
        const float clipZ = p.m[10] * -z + p.m[14];
        const float clipW = p.m[11] * -z;
        EXPECT_NEAR(clipZ / clipW, z == 1.0f ? -1.0f : 0.0f, 1e-6);
    }
    nngScreenFocusScale = 2.0f;
    nnMakePerspectiveMatrix(&p, 0x4000, 2.0f, 1.0f, 11.0f);
    // The scale is a global read by the projection maker, so it goes back to 1 before later
    // projections are built.
    nngScreenFocusScale = 1.0f;
    EXPECT_NEAR(p.m[5], 0.5f, 1e-6);

    NNS_MTX44 o;
    // The arguments run left, right, bottom, top, near, far. Bottom 480 and top 0 put the origin
    // at the top left, which is why the Y offset is +1.
    nnMakeOrthoMatrix(&o, 0, 640, 480, 0, 1, 101);
    EXPECT_FLOAT_EQ(o.m[0], 2.0f / 640);
    EXPECT_FLOAT_EQ(o.m[12], -1.0f);
    EXPECT_FLOAT_EQ(o.m[13], 1.0f);
    EXPECT_FLOAT_EQ(o.m[10] * -1 + o.m[14], -1.0f);
    EXPECT_FLOAT_EQ(o.m[10] * -101 + o.m[14], 0.0f);
}

TEST(NnMatrix, AxisRotationMatchesTheSingleAxisMakers)
{
    NNS_MTX44 a, b;
    // An axis of length 5 must act like a unit axis.
    nnMakeRotateAxisMatrix(&a, 0, 0, 5, 0x1234);
    nnMakeRotateZMatrix(&b, 0x1234);
    ExpectNearMatrix(a, b, 1e-6f);
    // 0x5555 is almost exactly a third of a turn, and about the diagonal that carries X onto Y.
    // The small shortfall in the angle is covered by the wider tolerance.
    nnMakeRotateAxisMatrix(&a, 1, 1, 1, 0x5555);
    ExpectNearVec(Apply(a, {1, 0, 0}), 0, 1, 0, 1e-3f);
}

TEST(NnMatrixStack, PushStopsAtCapacityAndPopAtBottom)
{
    // A capacity of 2 uses three matrices, the bottom one and two pushes. The fourth is a guard
    // that has to stay zero.
    NNS_MTX44 block[4];
    std::memset(block, 0, sizeof(block));
    NNS_MATRIX_STACK stack;
    nnSetUpMatrixStack(&stack, block, 2);
    ExpectNearMatrix(*nnGetCurrentMatrix(&stack), nngUnitMatrix, 0);
    NNS_MTX44 t1, t2, t3;
    nnMakeTranslateMatrix(&t1, 1, 0, 0);
    nnMakeTranslateMatrix(&t2, 2, 0, 0);
    nnMakeTranslateMatrix(&t3, 3, 0, 0);
    nnPushMatrix(&stack, &t1);
    // Pushing null duplicates the current matrix, so the translation of 1 appears again in
    // block[2].
    nnPushMatrix(&stack, nullptr);
    EXPECT_EQ(stack.depth, 2u);
    EXPECT_EQ(nnGetCurrentMatrix(&stack), &block[2]);
    EXPECT_EQ(block[2].m[12], 1.0f);
    nnSetCurrentMatrix(&stack, &t2);
    // The stack is full, so this push is dropped: the depth, the current matrix and the guard stay
    // as they were.
    nnPushMatrix(&stack, &t3);
    EXPECT_EQ(stack.depth, 2u);
    EXPECT_EQ(block[2].m[12], 2.0f);
    EXPECT_EQ(block[3].m[12], 0.0f);
    // Pop returns the new depth, and at the bottom it keeps returning 0 without moving further.
    EXPECT_EQ(nnPopMatrix(&stack), 1u);
    EXPECT_EQ(nnPopMatrix(&stack), 0u);
    EXPECT_EQ(nnPopMatrix(&stack), 0u);
    EXPECT_EQ(nnGetCurrentMatrix(&stack), &block[0]);
    nnPushMatrix(&stack, &t3);
    nnClearMatrixStack(&stack);
    EXPECT_EQ(stack.depth, 0u);
    EXPECT_EQ(nnGetCurrentMatrix(&stack), &block[0]);
}

TEST(NnQuaternion, EulerQuaternionsMatchTheirMatrices)
{
    struct Case {
        void (*quat)(NNS_QUAT*, int, int, int);
        void (*mat)(NNS_MTX44*, int, int, int);
    } cases[] = {{nnMakeRotateXYZQuaternion, nnMakeRotateXYZMatrix},
                 {nnMakeRotateXZYQuaternion, nnMakeRotateXZYMatrix},
                 {nnMakeRotateZXYQuaternion, nnMakeRotateZXYMatrix}};
    for (const Case& k : cases) {
        NNS_QUAT q;
        NNS_MTX44 a, b;
        k.quat(&q, 0x1000, -0x0800, 0x2400);
        nnMakeQuaternionMatrix(&a, &q);
        k.mat(&b, 0x1000, -0x0800, 0x2400);
        ExpectNearMatrix(a, b, 2e-4f);
    }
    NNS_QUAT q;
    nnMakeRotateAxisQuaternion(&q, 0, 0, 3, 0x4000);
    NNS_MTX44 m;
    nnMakeQuaternionMatrix(&m, &q);
    ExpectNearVec(Apply(m, {1, 0, 0}), 0, 1, 0, 1e-4f);
}

TEST(NnQuaternion, MatrixToQuaternionBranches)
{
    NNS_MTX44 m;
    NNS_QUAT q;
    // At a half turn w is 0, so x, y and z cannot be found by dividing by w. This forces the
    // branch that starts from the diagonal.
    nnMakeRotateXMatrix(&m, 0x8000);
    nnMakeRotateMatrixQuaternion(&q, &m);
    EXPECT_EQ(q.x, 1.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
    EXPECT_EQ(q.w, 0.0f);
    for (int a : {0x0100, 0x3000, 0x7000}) {
        NNS_QUAT expected, got;
        nnMakeRotateXYZQuaternion(&expected, a, a / 2, -a);
        nnMakeQuaternionMatrix(&m, &expected);
        nnMakeRotateMatrixQuaternion(&got, &m);
        // q and -q are the same rotation and the conversion may return either, so the signs are
        // aligned before comparing.
        const float sign = got.w * expected.w < 0 ? -1.0f : 1.0f;
        EXPECT_NEAR(got.x, sign * expected.x, 1e-5);
        EXPECT_NEAR(got.y, sign * expected.y, 1e-5);
        EXPECT_NEAR(got.z, sign * expected.z, 1e-5);
        EXPECT_NEAR(got.w, sign * expected.w, 1e-5);
    }
}

TEST(NnQuaternion, ProductNormaliseAndInverse)
{
    NNS_QUAT qx, qz, p, inv, r;
    nnMakeRotateXYZQuaternion(&qx, 0x1000, 0, 0);
    nnMakeRotateXYZQuaternion(&qz, 0, 0, 0x2000);
    // The right-hand factor acts first here too, so qz * qx equals the XYZ rotation with a zero Y
    // angle.
    nnMultiplyQuaternion(&p, &qz, &qx);
    NNS_QUAT expected;
    nnMakeRotateXYZQuaternion(&expected, 0x1000, 0, 0x2000);
    EXPECT_NEAR(p.x, expected.x, 1e-6);
    EXPECT_NEAR(p.w, expected.w, 1e-6);
    ASSERT_EQ(nnInvertQuaternion(&inv, &p), 1);
    nnMultiplyQuaternion(&r, &p, &inv);
    EXPECT_NEAR(r.w, 1.0f, 1e-6);
    EXPECT_NEAR(r.x, 0.0f, 1e-6);
    const NNS_QUAT zero = {0, 0, 0, 0};
    const NNS_QUAT two = {0, 0, 0, 2};
    EXPECT_EQ(nnNormalizeQuaternion(&r, &two), 1);
    EXPECT_EQ(r.w, 1.0f);
    // Loads a non-zero w so that the check proves the failing call cleared the result. The same is
    // done before the failed inverse below.
    r = two;
    EXPECT_EQ(nnNormalizeQuaternion(&r, &zero), 0);
    EXPECT_EQ(r.w, 0.0f);
    r = two;
    EXPECT_EQ(nnInvertQuaternion(&r, &zero), 0);
    EXPECT_EQ(r.w, 0.0f);
}

TEST(NnQuaternion, SlerpEndsMidpointAndShorterArc)
{
    NNS_QUAT p, q, r;
    nnMakeRotateXYZQuaternion(&p, 0, 0, 0);
    nnMakeRotateXYZQuaternion(&q, 0, 0, 0x4000);
    nnSlerpQuaternion(&r, &p, &q, 0);
    EXPECT_NEAR(r.w, 1.0f, 1e-6);
    nnSlerpQuaternion(&r, &p, &q, 1);
    EXPECT_NEAR(r.z, q.z, 1e-6);
    nnSlerpQuaternion(&r, &p, &q, 0.5f);
    // Half of a quarter turn is 45 degrees, and a quaternion holds half its angle: sin(22.5°) =
    // sin(pi / 8).
    EXPECT_NEAR(r.z, std::sin(M_PI / 8), 1e-5);
    EXPECT_NEAR(r.w, std::cos(M_PI / 8), 1e-5);
    // Between the ends the weights follow the approximation, which stays
    // within 0.005 of the true slerp.
    nnSlerpQuaternion(&r, &p, &q, 0.25f);
    const double dot = q.w, t = 0.25;
    // With dot = 0.7071 and t = 0.25, e is about -0.0412, giving weights of about 0.7809 and
    // 0.2809 before normalising. The resulting z is about 0.1987 against a true 0.1951, inside the
    // bound of 0.005.
    const double e = t * (2 - 2.828427 / std::sqrt(1 + dot));
    double wp = (1 - e) * (1 - t), wq = t - e * (1 - t);
    const double norm = 1 / std::sqrt(wp * wp + wq * wq + 2 * wp * wq * dot);
    wp *= norm;
    wq *= norm;
    EXPECT_NEAR(r.w, wp + wq * q.w, 1e-6);
    EXPECT_NEAR(r.z, wq * q.z, 1e-6);
    EXPECT_NEAR(r.z, std::sin(M_PI / 16), 5e-3);

    // The same rotation with opposite sign has a dot product of -1. The shorter arc flips it, so
    // the blend stays on p.
    const NNS_QUAT neg = {-p.x, -p.y, -p.z, -p.w};
    nnSlerpQuaternion(&r, &p, &neg, 0.5f);
    EXPECT_EQ(r.w, p.w);
    EXPECT_EQ(r.z, p.z);

    const NNS_QUAT a = {0, 0, 0, 1}, b = {0, 0, 0, 1};
    nnSlerpQuaternion(&r, &a, &b, 0.3f);
    EXPECT_FLOAT_EQ(r.w, 1.0f);

    // Equal inputs that are not the identity make the angle between them zero, which must not lead
    // to a division by zero.
    const NNS_QUAT c = {0.6f, 0, 0, 0.8f}, d = {0.6f, 0, 0, 0.8f};
    nnSlerpQuaternion(&r, &c, &d, 0.5f);
    EXPECT_FLOAT_EQ(r.x, 0.6f);

    nnLerpQuaternion(&r, &p, &neg, 0.5f);
    EXPECT_NEAR(r.w, 1.0f, 1e-6);
    nnSlerpNoInvQuaternion(&r, &p, &q, 0.5f);
    EXPECT_NEAR(r.z, std::sin(M_PI / 8), 1e-3);
    // Without the sign flip, the midpoint of p and -p cancels to zero, in contrast to the Lerp
    // result above.
    nnSlerpNoInvQuaternion(&r, &p, &neg, 0.5f);
    EXPECT_EQ(r.w, 0.0f);
}

TEST(NnQuaternion, SquadPassesThroughItsEnds)
{
    NNS_QUAT q0, q1, q2, q3, a, b, r;
    nnMakeRotateXYZQuaternion(&q0, 0, 0, 0);
    nnMakeRotateXYZQuaternion(&q1, 0x1000, 0, 0);
    nnMakeRotateXYZQuaternion(&q2, 0x2000, 0x0400, 0);
    nnMakeRotateXYZQuaternion(&q3, 0x3000, 0x0800, 0);
    // Each control point is built from a key and its two neighbours, so a segment from q1 to q2
    // needs q0 and q3 as well.
    nnSplineQuaternion(&a, &q0, &q1, &q2);
    nnSplineQuaternion(&b, &q1, &q2, &q3);
    nnSquadQuaternion(&r, &q1, &a, &b, &q2, 0);
    EXPECT_NEAR(r.x, q1.x, 1e-4);
    EXPECT_NEAR(r.w, q1.w, 1e-4);
    nnSquadQuaternion(&r, &q1, &a, &b, &q2, 1);
    EXPECT_NEAR(r.x, q2.x, 1e-4);
    EXPECT_NEAR(r.w, q2.w, 1e-4);
    // Evenly spaced keys on one axis have their control points on the keys.
    NNS_QUAT e0, e1, e2;
    nnMakeRotateXYZQuaternion(&e0, 0x1000, 0, 0);
    nnMakeRotateXYZQuaternion(&e1, 0x2000, 0, 0);
    nnMakeRotateXYZQuaternion(&e2, 0x3000, 0, 0);
    // The steps to the two neighbours are equal and opposite, so their contributions cancel and
    // leave the key itself.
    nnSplineQuaternion(&a, &e0, &e1, &e2);
    EXPECT_NEAR(a.x, e1.x, 1e-3);
    EXPECT_NEAR(a.w, e1.w, 1e-3);
}

TEST(NnQuaternion, ExpUndoesLog)
{
    NNS_QUAT q, l, e;
    nnMakeRotateAxisQuaternion(&q, 1, 2, 3, 0x3000);
    nnLogQuaternion(&l, &q);
    EXPECT_EQ(l.w, 0.0f);
    nnExpQuaternion(&e, &l);
    EXPECT_NEAR(e.x, q.x, 2e-4);
    EXPECT_NEAR(e.y, q.y, 2e-4);
    EXPECT_NEAR(e.z, q.z, 2e-4);
    EXPECT_NEAR(e.w, q.w, 2e-4);
    const NNS_QUAT unit = {0, 0, 0, 1};
    nnLogQuaternion(&l, &unit);
    EXPECT_EQ(l.x, 0.0f);
    // The w of 7 must be ignored: a zero vector part gives the identity whatever w holds.
    const NNS_QUAT zero = {0, 0, 0, 7};
    nnExpQuaternion(&e, &zero);
    EXPECT_EQ(e.w, 1.0f);
    EXPECT_EQ(e.x, 0.0f);
}

// The fast forms take four-component vectors but work on x, y and z. The sources carry 7 and 8 in
// w so that any use of it would change the dot product or distance.
TEST(NnVector, FastFormsAgreeAndLeaveW)
{
    const NNS_VEC3 a3 = {1, -2, 3}, b3 = {4, 5, -6};
    const NNS_VEC4 a4 = {1, -2, 3, 7}, b4 = {4, 5, -6, 8};
    NNS_VEC3 r3;
    NNS_VEC4 r4 = {0, 0, 0, 42};
    nnCrossProductVector(&r3, &a3, &b3);
    nnCrossProductVectorFast(&r4, &a4, &b4);
    ExpectNearVec(r3, -3, 18, 13, 0);
    EXPECT_EQ(r4.x, r3.x);
    EXPECT_EQ(r4.z, r3.z);
    EXPECT_EQ(r4.w, 42.0f);
    // The factor applies to the second vector: 1 + 2 * 4 = 9.
    nnScaleAddVectorFast(&r4, &a4, &b4, 2);
    EXPECT_EQ(r4.x, 9.0f);
    EXPECT_EQ(r4.w, 42.0f);
    EXPECT_EQ(nnDotProductVector(&a3, &b3), nnDotProductVectorFast(&a4, &b4));
    EXPECT_EQ(nnDistanceVector(&a3, &b3), nnDistanceVectorFast(&a4, &b4));
    r4 = a4;
    nnCrossProductVectorFast(&r4, &r4, &b4);
    EXPECT_EQ(r4.y, 18.0f);
    // The plain copy is the exception among these fast calls: it brings w across as well.
    nnCopyVectorFast(&r4, &b4);
    EXPECT_EQ(r4.w, 8.0f);
    NNS_VEC3 n = {3, 0, 4};
    EXPECT_EQ(nnNormalizeVector(&n, &n), 1);
    ExpectNearVec(n, 0.6f, 0, 0.8f, 1e-7f);
    const NNS_VEC3 zero = {0, 0, 0};
    n = {1, 1, 1};
    EXPECT_EQ(nnNormalizeVector(&n, &zero), 0);
    ExpectNearVec(n, 0, 0, 0, 0);
}

TEST(NnVector, TransformsReadTheSourceBeforeWriting)
{
    NNS_MTX44 m;
    nnMakeRotateZMatrix(&m, 0x4000);
    m.m[12] = 10;
    NNS_VEC3 v = {1, 2, 3};
    // The turn gives (-2, 1, 3) and the translation adds 10 to x. If x were stored before y was
    // computed, y would come out as 8 instead of 1.
    nnTransformVector(&v, &m, &v);
    ExpectNearVec(v, 8, 1, 3, 0);
    v = {1, 2, 3};
    // A normal ignores the translation, so x stays at -2.
    nnTransformNormalVector(&v, &m, &v);
    ExpectNearVec(v, -2, 1, 3, 0);
}

TEST(NnVector, PackedVertexConversions)
{
    const int8_t b[6] = {127, -128, 0, 1, -1, 64};
    NNS_VEC3 out[2];
    nnConvertNormal3bTo3f(out, b, 2);
    EXPECT_FLOAT_EQ(out[0].x, 1.0f);
    EXPECT_FLOAT_EQ(out[0].y, -1.0f);
    // Each byte b maps to (2b + 1) / 255, so 127 and -128 reach exactly 1 and -1, while 0 becomes
    // 1/255 rather than 0.
    EXPECT_FLOAT_EQ(out[0].z, 0.5f * 2 / 255);
    const int16_t s[3] = {32767, -32768, 0};
    nnConvertNormal3sTo3f(out, s, 1);
    EXPECT_FLOAT_EQ(out[0].x, 1.0f);
    EXPECT_FLOAT_EQ(out[0].y, -1.0f);
    // The fourth short divides the other three: (10, 20, -30) / 10 and (4, 8, 12) / 4.
    const int16_t p[8] = {10, 20, -30, 10, 4, 8, 12, 4};
    nnConvertPosition4sTo3f(out, p, 2);
    ExpectNearVec(out[0], 1, 2, -3, 0);
    ExpectNearVec(out[1], 1, 2, 3, 0);
    out[0] = {9, 9, 9};
    // Counts of zero and below must leave the output untouched.
    nnConvertPosition4sTo3f(out, p, 0);
    nnConvertNormal3sTo3f(out, s, -1);
    EXPECT_EQ(out[0].x, 9.0f);
}
