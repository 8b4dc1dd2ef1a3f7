/*
 * Pins down the conventions of the quaternion functions: the order of rotation, the integer angle
 * unit, rounding, aliasing and the results for degenerate input. Most tests build the same
 * rotation in two ways, through a quaternion and through a matrix or a second function, and
 * compare the results. A byte comparison is used where both ways must do the same arithmetic, and
 * a tolerance where they may round differently. Angles are integers with 65536 units to a full
 * turn, so 0x4000 is a quarter turn.
 */
#include <gtest/gtest.h>

#include "graphics/kf_varn/kf_math.h"
#include "graphics/kf_varn/kf_notify.h"
#include "graphics/kf_varn/kf_quaternion.h"

#include <cmath>
#include <cstring>

namespace {

KfVectorNNGL V(float x, float y, float z, float w = 0)
{
    KfVectorNNGL v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.w = w;
    return v;
}

KfQuaternionNNGL Q(float x, float y, float z, float w)
{
    KfQuaternionNNGL q;
    KfSetQuaternion(&q, x, y, z, w);
    return q;
}

void ExpectNearMatrix(const KfMatrixNNGL& a, const KfMatrixNNGL& b, float tol)
{
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
}

KfMatrixNNGL Identity()
{
    KfMatrixNNGL m;
    KfUnitMatrix(&m);
    return m;
}

}  // namespace

TEST(KfQuaternion, EulerQuaternionsMatchTheMatrixRotations)
{
    KfMatrixNNGL base = Identity();
    KfRotateTargetMatrixY(&base, 0x0321);
    // A base that already has a rotation and a translation makes the order of multiplication
    // visible; with an identity base, both orders would give the same matrix.
    base.m[12] = 4;
    const int angles[][3] = {{0x1000, 0x0800, 0x0400}, {-0x2222, 0x3000, 0x1110}, {0, 0x4000, 0}};
    for (const auto& a : angles) {
        KfQuaternionNNGL q;
        KfMatrixNNGL qm, expected, got;
        KfAngleToQuaternionXYZ(&q, a[0], a[1], a[2]);
        KfQuaternionToMatrix(&qm, &q);
        KfRotateMatrixXYZ(&expected, &base, a[0], a[1], a[2]);
        // The quaternion's matrix goes first because the Euler functions apply the new rotation
        // before the base matrix.
        KfMulMatrix4x3(&got, &qm, &base);
        ExpectNearMatrix(got, expected, 3e-4f);

        KfAngleToQuaternionZXY(&q, a[0], a[1], a[2]);
        KfQuaternionToMatrix(&qm, &q);
        KfRotateMatrixZXY(&expected, &base, a[0], a[1], a[2]);
        KfMulMatrix4x3(&got, &qm, &base);
        ExpectNearMatrix(got, expected, 3e-4f);

        KfRotationNNGL r;
        r.Set(a[0], a[1], a[2]);
        KfQuaternionNNGL viaRotation;
        KfRotationToQuaternionZXY(&viaRotation, &r);
        // A byte comparison demands that the rotation form gives exactly the result of the form
        // with three angles, not just a close one.
        EXPECT_EQ(0, std::memcmp(&viaRotation, &q, sizeof(q)));
    }
}

TEST(KfQuaternion, IntegerHalfAnglesDropTheLowestBit)
{
    KfQuaternionNNGL a, b;
    // The functions work with half the angle as an integer: 15 / 2 and 14 / 2 both give 7, so the
    // two quaternions are identical. Odd angles are therefore lost.
    KfAngleToQuaternionXYZ(&a, 15, 0, 0);
    KfAngleToQuaternionXYZ(&b, 14, 0, 0);
    EXPECT_EQ(0, std::memcmp(&a, &b, sizeof(a)));
    const KfVectorNNGL axis = V(0, 0, 2);
    KfCreateQuaternion(&a, &axis, 15);
    KfCreateQuaternion(&b, &axis, 14);
    EXPECT_EQ(0, std::memcmp(&a, &b, sizeof(a)));
    KfAngleToQuaternionXYZ(&b, 16, 0, 0);
    EXPECT_NE(0, std::memcmp(&a, &b, sizeof(a)));
}

TEST(KfQuaternion, RadianFormsConvertHalfAnglesByTruncation)
{
    const KfVectorNNGL r = V(0.3f, -0.7f, 1.9f);
    KfQuaternionNNGL a, b;
    KfRadianToQuaternionXYZ(&a, &r);
    // The radian form halves first and then truncates to an integer: 0.15 * 10430.378 is about
    // 1564.55 and becomes 1564. Doubling it to 3128 lets the integer form halve it back to exactly
    // 1564, so both sides use the same half angle and can be compared byte for byte.
    KfAngleToQuaternionXYZ(&b, 2 * _kfRadianToAngle(0.15f), 2 * _kfRadianToAngle(-0.35f),
                           2 * _kfRadianToAngle(0.95f));
    EXPECT_EQ(0, std::memcmp(&a, &b, sizeof(a)));
    KfRadianToQuaternionZXY(&a, &r);
    KfAngleToQuaternionZXY(&b, 2 * _kfRadianToAngle(0.15f), 2 * _kfRadianToAngle(-0.35f),
                           2 * _kfRadianToAngle(0.95f));
    EXPECT_EQ(0, std::memcmp(&a, &b, sizeof(a)));

    // This function takes radians despite its name and writes only x, y and z of a vector. The 6
    // in w shows that the fourth component is left alone, so a caller does not get a complete
    // quaternion from it.
    KfVectorNNGL v = V(0, 0, 0, 6);
    KfAngleToQuaternion(&v, &r);
    KfAngleToQuaternionXYZ(&b, _kfRadianToAngle(0.3f), _kfRadianToAngle(-0.7f), _kfRadianToAngle(1.9f));
    EXPECT_NEAR(v.x, b.x, 2e-4);
    EXPECT_NEAR(v.y, b.y, 2e-4);
    EXPECT_NEAR(v.z, b.z, 2e-4);
    EXPECT_EQ(v.w, 6.0f);
}

TEST(KfQuaternion, ProductActsFirstArgumentFirst)
{
    KfQuaternionNNGL a, b, p;
    KfAngleToQuaternionXYZ(&a, 0x1000, 0, 0);
    KfAngleToQuaternionXYZ(&b, 0, 0, 0x2000);
    // The rotation a is applied first and b second, the same order as in KfMulMatrix4x3. The two
    // rotations have different axes, so swapping them would change the result.
    KfMulQuaternion(&p, &a, &b);
    KfMatrixNNGL ma, mb, mp, expected;
    KfQuaternionToMatrix(&ma, &a);
    KfQuaternionToMatrix(&mb, &b);
    KfQuaternionToMatrix(&mp, &p);
    KfMulMatrix4x3(&expected, &ma, &mb);
    ExpectNearMatrix(mp, expected, 1e-6f);
    NNS_QUAT n;
    // The nn function takes its operands the other way round; passing b and then a gives the same
    // bytes as the Kf product of a and b.
    nnMultiplyQuaternion(&n, &b, &a);
    EXPECT_EQ(0, std::memcmp(&n, &p, sizeof(n)));
    KfQuaternionNNGL alias = a;
    // The destination may also be the first source, so the product must not overwrite a component
    // that it still has to read.
    KfMulQuaternion(&alias, &alias, &b);
    EXPECT_EQ(0, std::memcmp(&alias, &p, sizeof(p)));
}

TEST(KfQuaternion, RotationSenseOfAnAxisQuaternion)
{
    // The axis has length 5, yet the rotated vector below still has length 1, so callers need not
    // normalise the axis.
    const KfVectorNNGL z = V(0, 0, 5);
    KfQuaternionNNGL q;
    KfCreateQuaternion(&q, &z, 0x4000);
    const KfVectorNNGL x = V(1, 0, 0, 3);
    KfVectorNNGL r;
    KfQuaternionRotateVector(&r, &q, &x);
    // The eighth-turn sine and cosine of the polynomial differ by 4e-5.
    EXPECT_NEAR(r.x, 0, 1e-4);
    EXPECT_NEAR(r.y, 1, 1e-4);
    // The source w of 3 is ignored, and the result gets 1.
    EXPECT_EQ(r.w, 1.0f);

    const KfVectorNNGL a = V(1, 0, 0), b = V(0, 0, 1);
    KfQuaternionRotationArc(&q, &a, &b);
    KfQuaternionRotateVector(&r, &q, &a);
    EXPECT_NEAR(r.x, 0, 1e-6);
    EXPECT_NEAR(r.z, 1, 1e-6);
    // Opposite directions have a zero cross product and so define no rotation axis. The result is
    // then not finite, and a caller has to handle this case before asking for the arc.
    const KfVectorNNGL opposite = V(-1, 0, 0);
    KfQuaternionRotationArc(&q, &a, &opposite);
    EXPECT_FALSE(std::isfinite(q.y));
}

TEST(KfQuaternion, LengthNormaliseInverseAndLerp)
{
    KfQuaternionNNGL q = Q(1, 2, 2, 4), r;
    // 1 + 4 + 4 + 16 = 25, so the length is exactly 5 and the later quotients are easy to follow:
    // 4 / 5 for normalising and 1 / 25 for the inverse.
    EXPECT_EQ(KfGetQuaternionLength(&q), 5.0f);
    EXPECT_EQ(KfNormalizeQuaternion(&r, &q), 1);
    EXPECT_FLOAT_EQ(r.w, 0.8f);
    const KfQuaternionNNGL zero = Q(0, 0, 0, 0);
    // The destination is filled with non-zero values first, so the zeros expected below prove that
    // a zero source is written out as zero and not skipped.
    r = q;
    EXPECT_EQ(KfNormalizeQuaternion(&r, &zero), 0);
    EXPECT_EQ(r.w, 0.0f);
    r = q;
    KfInverseQuaternion(&r, &zero);
    EXPECT_EQ(r.x, 0.0f);
    KfInverseQuaternion(&r, &q);
    // The inverse is the conjugate divided by the squared length, 25 here and not 5, so it also
    // holds for quaternions that are not normalised.
    EXPECT_FLOAT_EQ(r.x, -1.0f / 25);
    EXPECT_FLOAT_EQ(r.w, 4.0f / 25);
    KfConjugateQuaternion(&r, &q);
    EXPECT_EQ(r.y, -2.0f);
    EXPECT_EQ(KfInnerProductQuaternion(&q, &q), 25.0f);
    KfScaleQuaternion(&r, &q, 2);
    KfSubQuaternion(&r, &r, &q);
    EXPECT_EQ(0, std::memcmp(&r, &q, sizeof(q)));
    KfAddQuaternion(&r, &q, &q);
    EXPECT_EQ(r.z, 4.0f);

    KfNormalizeQuaternion(&q, &q);
    // A quaternion and its negation describe the same rotation. The plain interpolation does not
    // flip the sign, so the midpoint collapses to zero, whereas the spherical one returns q
    // unchanged.
    const KfQuaternionNNGL neg = Q(-q.x, -q.y, -q.z, -q.w);
    KfGetQuaternionLerp(&r, &q, &neg, 0.5f);
    EXPECT_EQ(r.x, 0.0f);
    EXPECT_EQ(r.w, 0.0f);
    KfGetQuaternionSlerp(&r, &q, &neg, 0.5f);
    EXPECT_EQ(0, std::memcmp(&r, &q, sizeof(q)));
}

TEST(KfQuaternion, MatrixToEulerRecoversTheAngles)
{
    const KfMatrixNNGL id = Identity();
    KfMatrixNNGL m;
    KfRotateMatrixXYZ(&m, &id, 0x1000, 0x0800, 0x0400);
    KfVectorNNGL v = V(0, 0, 0, 9);
    KfMatrix2XYZEuler(&v, &m);
    // One integer angle unit in radians, 2 * pi / 65536. The tolerances of about one unit allow
    // for an angle that is truncated to an integer on its way.
    const float unit = 9.58738e-5f;
    EXPECT_NEAR(v.x, 0x1000 * unit, 1.01f * unit);
    EXPECT_NEAR(v.y, 0x0800 * unit, 1.01f * unit);
    EXPECT_NEAR(v.z, 0x0400 * unit, 1.01f * unit);
    EXPECT_EQ(v.w, 9.0f);
    // The three indices name the axis order, and 0, 1, 2 must give exactly the result of the
    // dedicated XYZ function.
    const KfMatrix2EulerFlg xyz = {0, 1, 2};
    KfVectorNNGL g = V(0, 0, 0);
    KfMatrix2Euler(&g, &m, &xyz);
    EXPECT_EQ(g.x, v.x);
    EXPECT_EQ(g.y, v.y);
    EXPECT_EQ(g.z, v.z);

    KfRotateMatrixZXY(&m, &id, -0x0900, 0x1500, 0x0300);
    KfMatrix2ZXYEuler(&v, &m);
    EXPECT_NEAR(v.x, -0x0900 * unit, 1.01f * unit);
    EXPECT_NEAR(v.y, 0x1500 * unit, 1.01f * unit);
    EXPECT_NEAR(v.z, 0x0300 * unit, 1.01f * unit);

    KfMatrixNNGL lock = Identity();
    KfRotateMatrixXYZ(&lock, &lock, 0x0200, 0x4000, 0);
    // With y at a quarter turn, x and z turn about the same line and only their combination is
    // defined. Clearing these two elements makes the case exact, without rounding residue, and the
    // function then settles on z = 0.
    lock.m[0] = lock.m[1] = 0;
    v = V(1, 1, 1);
    KfMatrix2XYZEuler(&v, &lock);
    EXPECT_EQ(v.z, 0.0f);
    EXPECT_NEAR(v.y, 0x4000 * unit, unit);
}

TEST(KfQuaternion, QuaternionToRotationRoundTripsThroughRadians)
{
    struct Case {
        double turns;
        int expected;
    } cases[] = {{15.5, 14}, {0x4000, 0x4000}, {-0x4000, -0x4000}, {100.5, 100}};
    // Each expected value is the angle halved, cut to an integer and doubled again: 15.5 gives
    // 7.75, then 7, then 14, and 100.5 gives 50.25, then 50, then 100.
    for (const Case& k : cases) {
        // A quaternion holds half the rotation angle, hence pi / 65536 for each unit and not 2 *
        // pi / 65536.
        const double h = k.turns * M_PI / 65536;
        const KfQuaternionNNGL q = Q(float(std::sin(h)), 0, 0, float(std::cos(h)));
        KfRotationNNGL r;
        // Non-zero values beforehand show that the conversion writes all three angles and also
        // clears the reserved word.
        r.Set(9, 9, 9);
        r.reserved = 77;
        KfQuaternionToRotationXYZ(&r, &q);
        EXPECT_EQ(r.x, k.expected) << k.turns;
        EXPECT_EQ(r.y, 0);
        EXPECT_EQ(r.z, 0);
        EXPECT_EQ(r.reserved, 0);
    }
    const float s = std::sqrt(0.5f);
    const KfQuaternionNNGL half = Q(0, 0, s, s);
    KfRotationNNGL r;
    KfQuaternionToRotationZXY(&r, &half);
    EXPECT_EQ(r.z, 0x4000);
    // A half turn about y comes back as half turns about x and z, which is the same rotation.
    // Callers cannot expect the angles they started from, and a half turn is reported as positive
    // 0x8000.
    const KfQuaternionNNGL flip = Q(0, 1, 0, 0);
    KfQuaternionToRotationXYZ(&r, &flip);
    EXPECT_EQ(r.x, 0x8000);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.z, 0x8000);

    KfQuaternionNNGL q;
    KfMatrixNNGL m;
    const KfMatrixNNGL id = Identity();
    KfRotateMatrixXYZ(&m, &id, 0x0A00, -0x0600, 0x1200);
    KfMatrixToQuaternion(&q, &m);
    KfQuaternionToRotationXYZ(&r, &q);
    EXPECT_NEAR(r.x, 0x0A00, 2);
    EXPECT_NEAR(r.y, -0x0600, 2);
    EXPECT_NEAR(r.z, 0x1200, 2);
}

TEST(KfQuaternion, RotateMatrixByQuaternionNormalisesFirst)
{
    KfQuaternionNNGL q;
    KfAngleToQuaternionXYZ(&q, 0, 0, 0x4000);
    KfQuaternionNNGL big;
    // Three times the unit quaternion must still rotate without scaling, which holds only if the
    // function normalises its input before building the matrix.
    KfScaleQuaternion(&big, &q, 3);
    KfMatrixNNGL base = Identity();
    base.m[12] = 2;
    KfMatrixNNGL a, b;
    KfRotateMatrixByQuaternion(&a, &base, &big);
    KfRotateMatrixZ(&b, &base, 0x4000);
    ExpectNearMatrix(a, b, 1e-4f);
}

TEST(KfQuaternionToRadianTest, BothFormsReportNotImplementedAndWriteNothing) {
    _hyInitNotify();
    KfQuaternionNNGL q;
    KfSetQuaternion(&q, 0.0f, 0.0f, 0.0f, 1.0f);
    // Both functions have the same signature, so the list holds plain function pointers and one
    // body covers the two.
    for (auto convert : {KfQuaternionToRadianXYZ, KfQuaternionToRadianZXY}) {
        KfVectorNNGL dst;
        // The 7 is a marker: if it is still there afterwards, the function has reported the error
        // without touching the destination.
        dst.x = dst.y = dst.z = dst.w = 7.0f;
        int before = _hyNotifyGetLast(nullptr, nullptr);
        convert(&dst, &q);
        int level = 0, code = 0;
        EXPECT_EQ(_hyNotifyGetLast(&level, &code), before + 1);
        EXPECT_EQ(level, 3);
        EXPECT_EQ(code, 119);
        EXPECT_EQ(dst.x, 7.0f);
        EXPECT_EQ(dst.w, 7.0f);
    }
}
