/*
 * Tests the vector, rotation, matrix and quaternion functions of the Spk layer, and their
 * agreement with the Kf layer that works on the same matrix record. Matrices hold their columns
 * one after another, with the translation in elements 12 to 14, and each rotate, scale or
 * translate call multiplies on the right, so the last call acts first on a point. Integer angles
 * count 65536 to a full turn. Many functions take a null source to mean the destination itself,
 * and the tests use that to chain calls on one matrix.
 */
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <type_traits>

#include "graphics/kf_varn/kf_quaternion.h"
#include "spangle/nn/hy_spk_interpolation.h"
#include "spangle/nn/hy_spk_math.h"
#include "spangle/nn/hy_spk_spangle_object.h"
#include "spangle/nn/hy_spk_util.h"
#include "tests/common/value_init.h"

// The sizes are part of the contract with the model library, whose vector, quaternion and matrix
// pointers refer to the same memory. An added member or a virtual function would break that
// layout.
static_assert(sizeof(SpVector) == 16);
static_assert(sizeof(SpQuaternion) == 16);
static_assert(sizeof(SpColorReal) == 16);
static_assert(sizeof(SpMatrix) == 64);
static_assert(sizeof(SpRotation) == 16);
// Kit and render-state matrices are the model library's record: their
// pointers convert to NNS_MTX44* without any cast or copy.
static_assert(std::is_convertible_v<SpMatrix*, NNS_MTX44*>);
// The Kf matrix converts the same way, which lets the comparison helper below accept matrices of
// both layers.
static_assert(std::is_convertible_v<KfMatrixNNGL*, NNS_MTX44*>);
static_assert(std::is_convertible_v<SpVector*, NNS_VEC4*>);
static_assert(std::is_convertible_v<SpQuaternion*, NNS_QUAT*>);

namespace {

constexpr float kEps = 1e-5f;

using SpValueTypes = ::testing::Types<SpVector, SpMatrix, SpQuaternion, SpColorReal, SpkInterpolationBezierAD3Point,
                                     ObjectUserUniformElement>;
INSTANTIATE_TYPED_TEST_SUITE_P(SpTypes, ValueInit, SpValueTypes);

SpVector vec(float x, float y, float z, float w = 0.0f) { return SpVector(x, y, z, w); }

// Gives the identity that a null-source call needs to start from, since such a call reads its
// destination first.
SpMatrix unit()
{
    SpMatrix m;
    SpkMatrixUnit(&m);
    return m;
}

// Compares all sixteen elements, the bottom row included. An eps of 0 demands equal values and is
// used where two routes should do the same arithmetic.
void expectMatrixNear(const NNS_MTX44& a, const NNS_MTX44& b, float eps = kEps)
{
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(a.m[i], b.m[i], eps) << "element " << i;
}

SpVector transform(const SpMatrix& m, SpVector p)
{
    SpVector r;
    SpkMatrixCalcPoint(&r, &m, &p);
    return r;
}

// Leaves w out; tests that care about w check it themselves.
void expectVecNear(const SpVector& v, float x, float y, float z, float eps = kEps)
{
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

TEST(SpkVector, NullSourceMeansTheDestination)
{
    SpVector a = vec(1, 2, 3);
    SpVector d = vec(10, 20, 30);
    // The operand roles change with the null: this computes d - a, while the three-operand call
    // further down computes its first source minus its second, b - a. Swapping the arguments would
    // flip the sign.
    SpkVectorSub(&d, &a, nullptr);
    expectVecNear(d, 9, 18, 27);
    d = vec(10, 20, 30);
    SpkVectorAdd(&d, &a, nullptr);
    expectVecNear(d, 11, 22, 33);
    d = vec(1, 2, 3);
    SpkVectorMul(&d, 2.0f, nullptr);
    expectVecNear(d, 2, 4, 6);
    SpVector b = vec(4, 6, 8);
    SpkVectorSub(&d, &b, &a);
    expectVecNear(d, 3, 4, 5);
}

TEST(SpkVector, OuterProductNullFormIsSafeInPlace)
{
    SpVector d = vec(1, 0, 0);
    SpVector y = vec(0, 1, 0);
    // The same change of roles as in subtraction: the null form is d cross y, the full form y
    // cross x, hence +Z here and -Z below. The components of d feed more than one output
    // component, so none may be overwritten too early.
    SpkVectorOuterProduct(&d, &y, nullptr);  // x cross y
    expectVecNear(d, 0, 0, 1);
    SpVector e;
    SpVector x = vec(1, 0, 0);
    SpkVectorOuterProduct(&e, &y, &x);
    expectVecNear(e, 0, 0, -1);
}

TEST(SpkVector, NormalizeCopiesZeroAndUnitVectorsWhole)
{
    // Each source carries its own w. The destination starts with w = -1, so the result tells
    // whether the whole vector was copied or only x, y and z written.
    struct Case {
        SpVector src;
        SpVector want;
    };
    const Case cases[] = {
        {vec(0, 0, 0, 7), vec(0, 0, 0, 7)},
        {vec(0.6f, 0.8f, 0, 9), vec(0.6f, 0.8f, 0, 9)},
        {vec(0, 2, 0, 5), vec(0, 1, 0, -1)},  // w of the destination kept
    };
    for (const Case& c : cases) {
        SpVector d = vec(-1, -1, -1, -1);
        SpkVectorNormalize(&d, &c.src);
        expectVecNear(d, c.want.x, c.want.y, c.want.z);
        EXPECT_EQ(d.w, c.want.w);
    }
    SpVector v = vec(0, 0, 4, 3);
    // A vector of length 4 takes the scaling path, so its own w of 3 stays.
    v.Unit();
    expectVecNear(v, 0, 0, 1);
    EXPECT_EQ(v.w, 3.0f);
}

TEST(SpkVector, MemberOperators)
{
    SpVector a = vec(1, 2, 3);
    SpVector b = vec(2, 4, 8);
    expectVecNear(a + b, 3, 6, 11);
    expectVecNear(b - a, 1, 2, 5);
    expectVecNear(a * b, 2, 8, 24);
    expectVecNear(b / a, 2, 2, 8.0f / 3.0f);
    expectVecNear(-a, -1, -2, -3);
    expectVecNear(b / 2.0f, 1, 2, 4);
    SpVector c = a;
    c.SetXY(7, 8);
    expectVecNear(c, 7, 8, 3);
    EXPECT_FLOAT_EQ(SpkVectorInnerProduct(&a, &b), 34.0f);
    SpVector l = vec(3, 4, 12);
    EXPECT_FLOAT_EQ(SpkVectorGetScalar(&l), 13.0f);
    SpVector i;
    // The weight counts from the first vector to the second: 3 + (8 - 3) * 0.25 = 4.25 for z.
    SpkVectorInterpolate(&i, &a, &b, 0.25f);
    expectVecNear(i, 1.25f, 2.5f, 4.25f);
}

TEST(SpkRotation, ArithmeticWrapsAt32Bits)
{
    SpRotation r;
    r.Set(INT_MAX, 1, 0);
    // INT_MAX + 1 must come out as INT_MIN. Overflow of a plain int is undefined in C++, so the
    // sum has to be done in a way that wraps.
    r.Add(1, 2, 0x20000);
    EXPECT_EQ(r.x, INT_MIN);
    EXPECT_EQ(r.y, 3);
    EXPECT_EQ(r.z, 0x20000);  // never reduced to one turn
    SpRotation n = -r;
    // The negative of INT_MIN does not fit in 32 bits and wraps back to INT_MIN.
    EXPECT_EQ(n.x, INT_MIN);
    EXPECT_EQ(n.y, -3);
    SpRotation s = r - n;
    EXPECT_EQ(s.y, 6);
}

TEST(SpkMatrix, ProductWithNullSourceIsDestinationTimesSource)
{
    SpMatrix d = unit();
    SpkMatrixTranslateX(&d, 1.0f, nullptr);
    SpMatrix a = unit();
    SpkMatrixRotateZ(&a, 0x4000, nullptr);
    SpMatrix da;
    // The product goes to a separate matrix first, because the next call overwrites d, one of its
    // two factors.
    SpkMatrixMul(&da, &d, &a);
    SpkMatrixMul(&d, &a, nullptr);
    expectMatrixNear(d, da, 0.0f);
    // a acts first on points: (1,0,0) turns to (0,1,0), then moves by (1,0,0).
    expectVecNear(transform(d, vec(1, 0, 0)), 1, 1, 0);
}

TEST(SpkMatrix, RotationOrders)
{
    SpMatrix m;
    SpMatrix id = unit();
    // XYZ: X acts first. (0,1,0) -X-> (0,0,1) -Y-> (1,0,0).
    SpkMatrixRotateXYZ(&m, 0x4000, 0x4000, 0, &id);
    expectVecNear(transform(m, vec(0, 1, 0)), 1, 0, 0);
    SpRotation r;
    r.Set(0x4000, 0x4000, 0);
    SpMatrix m2;
    SpkMatrixRotate(&m2, &r, &id);
    // The SpRotation form has to match the three-angle form to the last bit, which fixes its order
    // as XYZ too.
    expectMatrixNear(m, m2, 0.0f);
    // ZXY: Z acts first. (1,0,0) -Z-> (0,1,0) -X-> (0,0,1).
    SpkMatrixRotateZXY(&m, 0x4000, 0, 0x4000, &id);
    expectVecNear(transform(m, vec(1, 0, 0)), 0, 0, 1);
}

TEST(SpkMatrix, RadianFormsTruncateTheAngle)
{
    SpMatrix id = unit();
    // The two bit patterns are neighbouring floats on either side of a quarter turn. The lower one
    // falls just short of 16384 units and is cut to 16383; rounding to nearest would give 16384
    // for both.
    const struct {
        uint32_t bits;
        int units;
    } cases[] = {{0x3FC90FDAu, 16383}, {0x3FC90FDBu, 16384}};
    for (const auto& c : cases) {
        SpMatrix byRadian, byUnits;
        SpkMatrixRotateZRadian(&byRadian, std::bit_cast<float>(c.bits), &id);
        SpkMatrixRotateZ(&byUnits, c.units, &id);
        expectMatrixNear(byRadian, byUnits, 0.0f);
    }
    SpMatrix a, b;
    SpkMatrixRotateZ(&a, 16383, &id);
    SpkMatrixRotateZ(&b, 16384, &id);
    // If the two angles gave the same matrix, the exact comparisons above could not tell
    // truncation from rounding.
    EXPECT_NE(a.m[0], b.m[0]);
}

TEST(SpkMatrix, TransposeKeepsTheTranslation)
{
    SpMatrix m = unit();
    SpkMatrixRotateXYZ(&m, 1000, 2000, 3000, nullptr);
    // Three distinct values make a translation that was moved, swapped or cleared show up.
    m.m[12] = 1;
    m.m[13] = 2;
    m.m[14] = 3;
    SpMatrix t;
    // Only the 3x3 part is mirrored. For a rotation that is its inverse, but the translation is
    // carried over as it stands, so the result is not the inverse of the whole matrix.
    SpkMatrixTranspose(&t, &m);
    for (int c = 0; c < 3; c++)
        for (int r = 0; r < 3; r++)
            EXPECT_EQ(t.m[4 * c + r], m.m[4 * r + c]);
    EXPECT_EQ(t.m[3], 0.0f);
    EXPECT_EQ(t.m[7], 0.0f);
    EXPECT_EQ(t.m[11], 0.0f);
    EXPECT_EQ(t.m[12], 1.0f);
    EXPECT_EQ(t.m[13], 2.0f);
    EXPECT_EQ(t.m[14], 3.0f);
    SpkMatrixTranspose(&m, nullptr);
    expectMatrixNear(m, t, 0.0f);
}

TEST(SpkMatrix, InvertOfSingularGivesZerosAndOfRegularUndoes)
{
    SpMatrix m = unit();
    // A zero scale on Y makes the determinant 0.
    SpkMatrixScaleXYZ(&m, 1.0f, 0.0f, 2.0f, nullptr);
    m.m[12] = 4;
    SpMatrix inv;
    // The fill of 7 proves that the zeros are written; element 15 becomes 0 as well, so the result
    // is not an identity.
    for (float& e : inv.m)
        e = 7.0f;
    SpkMatrixInvert(&inv, &m);
    for (float e : inv.m)
        EXPECT_EQ(e, 0.0f);

    SpMatrix r = unit();
    SpkMatrixRotateXYZ(&r, 1234, -5000, 777, nullptr);
    SpkMatrixTranslateXYZ(&r, 3, 4, 5, nullptr);
    SpkMatrixInvert(&inv, &r);
    SpMatrix p;
    SpkMatrixMul(&p, &r, &inv);
    expectMatrixNear(p, unit());
}

TEST(SpkMatrix, ElementColumnsAndTranslationAccess)
{
    SpMatrix m = unit();
    SpkMatrixSetElement(&m, 1, 2, 5.0f);
    // Row 1, column 2 lies at 4 * 2 + 1 = 9.
    EXPECT_EQ(m.m[9], 5.0f);
    EXPECT_EQ(SpkMatrixGetElement(&m, 1, 2), 5.0f);
    SpVector v = vec(7, 8, 9, 1);
    // Columns run from 0 to 2. Reading column 3 gives zeros, w included, and not the translation;
    // writing column 3 changes nothing.
    SpkMatrixGetRotateColumn(&v, &m, 3);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.z, 0.0f);
    EXPECT_EQ(v.w, 0.0f);
    SpMatrix before = m;
    SpVector c = vec(1, 2, 3);
    SpkMatrixSetRotateColumn(&m, 3, &c);
    expectMatrixNear(m, before, 0.0f);
    SpkMatrixSetRotateColumn(&m, 1, &c);
    SpkMatrixGetRotateColumn(&v, &m, 1);
    expectVecNear(v, 1, 2, 3);

    SpMatrix src = unit();
    SpkMatrixRotateX(&src, 3000, nullptr);
    SpVector t = vec(5, 6, 7);
    SpkMatrixSetTranslate(&src, &t);
    SpMatrix copy;
    // The comparison covers the whole matrix, so SpkMatrixSetRotate brings the translation (5, 6,
    // 7) along and not just the 3x3 part.
    SpkMatrixSetRotate(&copy, &src);
    expectMatrixNear(copy, src, 0.0f);
    // Resets the 3x3 part in place and keeps the translation.
    SpkMatrixUnitRotate(&copy, nullptr);
    SpMatrix want = unit();
    SpkMatrixSetTranslate(&want, &t);
    expectMatrixNear(copy, want, 0.0f);
    // The counterpart: the rotation comes from src and the translation becomes zero.
    SpkMatrixUnitTranslate(&copy, &src);
    SpVector got;
    SpkMatrixGetTranslate(&got, &copy);
    expectVecNear(got, 0, 0, 0);
    EXPECT_EQ(copy.m[5], src.m[5]);
}

TEST(SpkMatrix, ScaleTranslateAndVectorTransform)
{
    SpMatrix m = unit();
    SpkMatrixTranslateXYZ(&m, 10, 0, 0, nullptr);
    SpkMatrixRotateZ(&m, 0x4000, nullptr);
    SpkMatrixScaleX(&m, 3.0f, nullptr);
    // Scale acts first, then the turn, then the move.
    expectVecNear(transform(m, vec(1, 0, 0)), 10, 3, 0);
    SpVector d;
    SpVector p = vec(1, 0, 0);
    // A direction is scaled and turned but not moved, so the 10 on X is missing from the result.
    SpkMatrixCalcVector(&d, &m, &p);
    expectVecNear(d, 0, 3, 0);
    SpVector inPlace = vec(1, 0, 0);
    SpkMatrixCalcPoint(&inPlace, &m, nullptr);
    expectVecNear(inPlace, 10, 3, 0);
    // Translation after a turn is in the turned axes.
    SpkMatrixTranslateY(&m, 2.0f, nullptr);
    // After the quarter turn the local +Y axis points along -X, so moving by 2 takes the
    // translation from 10 to 8.
    EXPECT_NEAR(m.m[12], 8.0f, kEps);
}

TEST(SpkMatrix, AgreesWithTheRenderStateLayer)
{
    // The list includes negative angles and one beyond half a turn, 54321, so both layers have to
    // treat such values alike.
    const int angles[][3] = {{0, 0, 0}, {1000, -2000, 30000}, {0x4000, 0x2000, -0x6000}, {12345, 54321, -999}};
    for (const auto& a : angles) {
        SpMatrix s = unit();
        KfMatrixNNGL k;
        KfUnitMatrix(&k);
        SpkMatrixRotateXYZ(&s, a[0], a[1], a[2], nullptr);
        KfRotateMatrixXYZ(&k, &k, a[0], a[1], a[2]);
        expectMatrixNear(s, k, 1e-6f);

        // Continues from the XYZ result instead of a fresh identity, in both layers.
        SpkMatrixRotateZXY(&s, a[2], a[0], a[1], nullptr);
        KfRotateMatrixZXY(&k, &k, a[2], a[0], a[1]);
        expectMatrixNear(s, k, 1e-6f);

        SpMatrix b = unit();
        SpkMatrixTranslateXYZ(&b, 1, -2, 3, nullptr);
        SpkMatrixRotateY(&b, a[1], nullptr);
        KfMatrixNNGL kb;
        // Assigning through the shared base record copies the elements between the two layers'
        // types.
        static_cast<NNS_MTX44&>(kb) = b;
        SpMatrix prod;
        KfMatrixNNGL kprod;
        SpkMatrixMul(&prod, &s, &b);
        // The operand order is the reverse of SpkMatrixMul: both lines compute s times b, but here
        // the matrix that acts first is named first.
        KfMulMatrix4x3(&kprod, &kb, &k);  // b acts first
        expectMatrixNear(prod, kprod, 1e-5f);

        SpRotation r;
        r.Set(a[0], a[1], a[2]);
        KfRotationNNGL kr = {a[0], a[1], a[2], 0};
        SpQuaternion q;
        KfQuaternionNNGL kq;
        SpkRotationToQuaternionXYZ(&q, &r);
        KfRotationToQuaternionXYZ(&kq, &kr);
        EXPECT_NEAR(q.x, kq.x, 1e-6f);
        EXPECT_NEAR(q.y, kq.y, 1e-6f);
        EXPECT_NEAR(q.z, kq.z, 1e-6f);
        EXPECT_NEAR(q.w, kq.w, 1e-6f);
    }
}

TEST(SpkQuaternion, MatrixHasTheReversedZSign)
{
    SpQuaternion qz;
    SpkQuaternionCreate(&qz, 0.0f, 0.0f, 0.7071068f, 0.7071068f);
    SpMatrix m;
    SpkQuaternionQuaternionToMatrix(&m, &qz);
    // SpkMatrixRotateZ would put +1 here for the same quarter turn. Only Z is reversed; the X
    // quaternion below gives the same signs as SpkMatrixRotateX.
    EXPECT_NEAR(m.m[1], -1.0f, kEps);
    EXPECT_NEAR(m.m[4], 1.0f, kEps);
    EXPECT_NEAR(m.m[0], 0.0f, kEps);
    EXPECT_EQ(m.m[12], 0.0f);
    EXPECT_EQ(m.m[15], 1.0f);
    SpQuaternion qx;
    SpkQuaternionCreate(&qx, 0.7071068f, 0.0f, 0.0f, 0.7071068f);
    SpkQuaternionQuaternionToMatrix(&m, &qx);
    EXPECT_NEAR(m.m[6], 1.0f, kEps);
    EXPECT_NEAR(m.m[9], -1.0f, kEps);
}

TEST(SpkQuaternion, CreateIgnoresAxisLengthAndProductsFollowHamilton)
{
    SpQuaternion q;
    // The type of the last argument picks the overload: an int means axis and angle, a float means
    // the four raw components. A quarter turn halves to 45 degrees, whose sine and cosine are both
    // 0.7071068.
    SpkQuaternionCreate(&q, 0.0f, 0.0f, 2.0f, 0x4000);
    EXPECT_NEAR(q.x, 0.0f, kEps);
    EXPECT_NEAR(q.z, 0.7071068f, kEps);
    EXPECT_NEAR(q.w, 0.7071068f, kEps);
    SpVector axis = vec(0, 0, 5);
    SpQuaternion q2;
    SpkQuaternionCreate(&q2, &axis, 0x4000);
    EXPECT_NEAR(q2.z, q.z, kEps);

    SpQuaternion i, j, k;
    SpkQuaternionCreate(&i, 1.0f, 0.0f, 0.0f, 0.0f);
    SpkQuaternionCreate(&j, 0.0f, 1.0f, 0.0f, 0.0f);
    SpkQuaternionMul(&k, &i, &j);  // i j = k
    EXPECT_EQ(k.z, 1.0f);
    EXPECT_EQ(k.w, 0.0f);
    // The two-operand form multiplies on the right, j = j * i. From there z runs -1, conjugated to
    // 1, doubled to 2, plus k to 3.
    SpkQuaternionMul(&j, &i);  // j i = -k, in place
    EXPECT_EQ(j.z, -1.0f);
    SpkQuaternionConjugate(&j);
    EXPECT_EQ(j.z, 1.0f);
    SpkQuaternionMul(&j, 2.0f);
    SpkQuaternionAdd(&j, &k);
    EXPECT_EQ(j.z, 3.0f);
}

TEST(SpkQuaternion, AnglesRoundTripThroughRadians)
{
    const int cases[][3] = {{1000, 2000, -3000}, {0, 0, 16384}, {-16384, 0, 0}, {5000, -7000, 12000}};
    for (const auto& c : cases) {
        SpRotation r, back;
        r.Set(c[0], c[1], c[2]);
        // The odd value shows that the conversion clears the reserved word.
        back.reserved = 99;
        SpQuaternion q;
        SpkRotationToQuaternionXYZ(&q, &r);
        // The matrix reverses the z sign of the quaternion; undo it to compare.
        q.z = -q.z;
        SpkQuaternionQuaternionToAngleXYZ(&back, &q);
        SpMatrix want = unit();
        SpkMatrixRotateXYZ(&want, c[0], c[1], c[2], nullptr);
        SpMatrix got = unit();
        SpkMatrixRotate(&got, &back, nullptr);
        // Matrices are compared because different angle triples can describe one rotation. One
        // angle unit is about 0.0000959 radians, so the tolerance allows roughly three units.
        expectMatrixNear(got, want, 3e-4f);
        EXPECT_EQ(back.reserved, 0);
    }
}

TEST(SpkQuaternion, QuarterTurnsComeBackWhole)
{
    // The arc tangent's 16384 survives the trip through radians and back.
    const struct {
        float x, y, w;
        int rx, ry;
    } cases[] = {{0.7071068f, 0, 0.7071068f, 16384, 0}, {-0.7071068f, 0, 0.7071068f, -16384, 0}};
    for (const auto& c : cases) {
        SpQuaternion q;
        SpkQuaternionCreate(&q, c.x, c.y, 0.0f, c.w);
        SpRotation r;
        SpkQuaternionQuaternionToAngleXYZ(&r, &q);
        EXPECT_EQ(r.x, c.rx) << c.x << " " << c.y;
        EXPECT_EQ(r.y, c.ry) << c.x << " " << c.y;
    }
    SpQuaternion q;
    // An int angle again, so this is 2000 units about Y and not a raw w component.
    SpkQuaternionCreate(&q, 0.0f, 1.0f, 0.0f, 2000);
    SpRotation r;
    SpkQuaternionQuaternionToAngleXYZ(&r, &q);
    EXPECT_NEAR(r.y, 2000, 1);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.z, 0);
}

TEST(SpkEuler, XYZAnglesAndTheGimbalBranch)
{
    SpMatrix m = unit();
    SpkMatrixRotateXYZ(&m, 3000, -2000, 1000, nullptr);
    SpVector v = vec(0, 0, 0, 42);
    SpkMatrix2XYZEular(&v, &m);
    EXPECT_NEAR(v.x, 3000 * SPK_ANGLE_TO_RADIAN, 2 * SPK_ANGLE_TO_RADIAN);
    EXPECT_NEAR(v.y, -2000 * SPK_ANGLE_TO_RADIAN, 2 * SPK_ANGLE_TO_RADIAN);
    EXPECT_NEAR(v.z, 1000 * SPK_ANGLE_TO_RADIAN, 2 * SPK_ANGLE_TO_RADIAN);
    EXPECT_EQ(v.w, 42.0f);
    // Whole turn units.
    const float units = v.x / SPK_ANGLE_TO_RADIAN;
    // The radians are a whole number of angle units times the constant, so dividing gives an
    // integer up to float error.
    EXPECT_NEAR(units, std::round(units), 1e-2f);

    KfVectorNNGL kv;
    KfMatrixNNGL km;
    static_cast<NNS_MTX44&>(km) = m;
    KfMatrix2XYZEuler(&kv, &km);
    EXPECT_FLOAT_EQ(v.x, kv.x);
    EXPECT_FLOAT_EQ(v.y, kv.y);
    EXPECT_FLOAT_EQ(v.z, kv.z);

    // A quarter turn about Y puts e0 = e1 = 0: gimbal branch, z = 0 and the
    // whole X turn read from e9 and e5.
    SpkMatrixUnit(&m);
    SpkMatrixRotateXYZ(&m, 0x1000, 0x4000, 0, nullptr);
    SpkMatrix2XYZEular(&v, &m);
    EXPECT_EQ(v.z, 0.0f);
    EXPECT_NEAR(v.x, 0x1000 * SPK_ANGLE_TO_RADIAN, 2 * SPK_ANGLE_TO_RADIAN);
    EXPECT_NEAR(v.y, 0x4000 * SPK_ANGLE_TO_RADIAN, 2 * SPK_ANGLE_TO_RADIAN);

    // The axis order 0, 1, 2 must give the XYZ result exactly, checked here on the gimbal matrix.
    const SpkMatrix2EulerFlg xyz = {0, 1, 2};
    SpVector g;
    SpkMatrix2Euler(&g, &m, &xyz);
    EXPECT_EQ(g.x, v.x);
    EXPECT_EQ(g.y, v.y);
    EXPECT_EQ(g.z, v.z);
}

TEST(SpkVectorToRotation, TurnsPlusZTowardTheAxes)
{
    // Pitch about X is negative for +Y, because a positive X turn takes +Z toward -Y. Straight
    // back gives +32768, not -32768.
    const struct {
        float x, y, z;
        int rx, ry;
    } cases[] = {{0, 0, 1, 0, 0}, {1, 0, 0, 0, 16384}, {0, 1, 0, -16384, 0}, {0, 0, -1, 0, 32768}};
    for (const auto& c : cases) {
        SpRotation r;
        // A stale z angle has to be cleared, since two angles are enough to aim an axis.
        r.z = 5;
        SpkVectorToRotation(&r, c.x, c.y, c.z);
        EXPECT_EQ(r.x, c.rx) << c.x << " " << c.y << " " << c.z;
        EXPECT_EQ(r.y, c.ry) << c.x << " " << c.y << " " << c.z;
        EXPECT_EQ(r.z, 0);
    }
    SpVector from = vec(1, 1, 1), to = vec(2, 1, 1);
    SpRotation r;
    // The direction is to - from, here (1, 0, 0); the opposite order would give -16384.
    SpkVectorToRotation(&r, &from, &to);
    EXPECT_EQ(r.y, 16384);
    // The rotation really turns +Z toward the direction.
    SpVector dir = vec(1, 2, 3);
    SpkVectorToRotation(&r, dir.x, dir.y, dir.z);
    SpMatrix m = unit();
    SpkMatrixRotate(&m, &r, nullptr);
    SpVector z = transform(m, vec(0, 0, 1));
    SpVector n;
    SpkVectorNormalize(&n, &dir);
    expectVecNear(z, n.x, n.y, n.z, 1e-3f);
}

TEST(SpkRotation, InterpolateTruncatesPerAngle)
{
    SpRotation a, b, d;
    a.Set(0, 100, -100);
    b.Set(10, 0, 0x20000);
    SpkRotationInterpolate(&d, &a, &b, 0.25f);
    // 2.5 is cut to 2. The z angle blends toward two full turns as a plain number.
    EXPECT_EQ(d.x, 2);
    EXPECT_EQ(d.y, 75);
    EXPECT_EQ(d.z, 32693);  // -75 + 32768, no shortest path
}

}  // namespace
