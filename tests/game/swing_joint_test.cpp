// Swing joints: the integration step against its formulas, the bone
// geometry's limits, twist and aiming on hand-made node matrices, and the
// pendulum's body push, limits and degenerate inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "game/enemies/swing_joint.h"
#include "game/stage/article_components.h"
#include "graphics/hy_shot.h"
#include "graphics/kf_varn/kf_math.h"
#include "tests/game/swing_joint_fixture.h"

namespace {

using swingtest::matNear;
using swingtest::placed;
using swingtest::referenceVelocity;
using swingtest::unit;
using swingtest::v3;
using swingtest::vecNear;

// ---------------- integration step ----------------

struct StepCase {
    const char* name;
    // Initialised in the order mass, spring, damping, gravity, then old velocity, predicted
    // position and force.
    swingtest::SwingState s;
    // current is where the bone ended up after its constraints, rest is the point the spring pulls
    // to.
    KfVectorNNGL current, rest;
};

TEST(SwingBaseTest, StepFollowsTheFormulasInOrder) {
    // In the second case predicted, current and rest agree, so gravity is left: -0.0272222 x 2 x
    // 0.97 = -0.0528111. The mass of 60 has no part in it, as gravity is not divided by mass. With
    // full damping, x is (0.5 + 0.1 / 5) x 0.97 = 0.5044.
    const StepCase cases[] = {
        {"at rest, no force",
         {1.0f, 0.003f, 0.7f, 1.0f, v3(0, 0, 0), v3(1, 2, 3), v3(0, 0, 0)},
         v3(1, 2, 3),
         v3(1, 2, 3)},
        {"double gravity, heavy",
         {60.0f, 0.003f, 0.7f, 2.0f, v3(0, 0, 0), v3(-4, 0.5f, 9), v3(0, 0, 0)},
         v3(-4, 0.5f, 9),
         v3(-4, 0.5f, 9)},
        {"constrained away from prediction, pulled to rest",
         {2.5f, 0.003f, 0.8f, 1.0f, v3(0.1f, -0.2f, 0.05f), v3(1, 1, 1), v3(0.03f, 0, -0.03f)},
         v3(1.2f, 0.7f, 0.9f),
         v3(3, -1, 0.5f)},
        {"light bone with a push",
         {0.46f, 0.003f, 0.7f, 1.0f, v3(-0.3f, 0.4f, 0.2f), v3(0, 5, 0), v3(0.02f, 0, -0.01f)},
         v3(0.5f, 4.5f, -0.25f),
         v3(0, 3, 0)},
        {"full damping",
         {5.0f, 0.003f, 1.0f, 1.0f, v3(0.5f, 0.25f, -1), v3(7, 7, 7), v3(0.1f, 0.2f, 0.3f)},
         v3(-2, 3, 11),
         v3(40, -40, 0)},
    };
    for (const StepCase& c : cases) {
        CSwingBase b(c.s.mass, c.s.spring, c.s.damping, c.s.gravity);
        // The state is set directly and PreCalc is left out, so that the predicted position can
        // differ from the current one as it does after a constraint.
        b.m_Velocity = c.s.velocity;
        b.m_Force = c.s.force;
        b.m_PrePos = c.s.predicted;
        b.Calc(&c.current, &c.rest);
        EXPECT_TRUE(vecNear(b.m_Velocity, referenceVelocity(c.s, c.current, c.rest), 1e-6f)) << c.name;
        // Calc has to store the given position unchanged, hence the tolerance of 0.
        EXPECT_TRUE(vecNear(b.m_Pos, c.current, 0.0f)) << c.name;
    }

    // At rest the first step is gravity alone, scaled once by 0.97.
    CSwingBase rest(1.0f, 0.003f, 0.7f, 1.0f);
    const KfVectorNNGL p = v3(1, 2, 3);
    // Needed before Calc, which measures the correction from the predicted position. With no
    // velocity the prediction is p itself, so the correction is exactly 0.
    rest.PreCalc(&p);
    rest.Calc(&p, &p);
    EXPECT_EQ(rest.m_Velocity.x, 0.0f);
    EXPECT_FLOAT_EQ(rest.m_Velocity.y, -0.027222222f * 1.0f * 0.97f);
    EXPECT_EQ(rest.m_Velocity.z, 0.0f);
}

TEST(SwingBaseTest, FullDampingIgnoresCorrectionAndPullButNotForceOrGravity) {
    auto run = [](const KfVectorNNGL& predicted, const KfVectorNNGL& current, const KfVectorNNGL& rest,
                  const KfVectorNNGL& force, float gravity) {
        // A damping of 1 makes the factor 1 - damping zero, and a mass of 4 makes the force count
        // for a quarter.
        CSwingBase b(4.0f, 0.003f, 1.0f, gravity);
        b.m_Velocity = v3(1, -1, 0.5f);
        b.m_Force = force;
        b.m_PrePos = predicted;
        b.Calc(&current, &rest);
        return b.m_Velocity;
    };
    const KfVectorNNGL a = run(v3(0, 0, 0), v3(0, 0, 0), v3(0, 0, 0), v3(0, 0, 0), 1.0f);
    // Every position differs from the first run, yet the two velocities must agree exactly,
    // because correction and pull are multiplied by 0.
    const KfVectorNNGL b = run(v3(9, -9, 3), v3(-5, 2, 8), v3(100, 50, -70), v3(0, 0, 0), 1.0f);
    EXPECT_TRUE(vecNear(a, b, 0.0f)) << "correction and pull do nothing";
    // Old velocity x 0.97 plus the gravity increment x 0.97.
    EXPECT_TRUE(vecNear(a, v3(0.97f, -0.97f - 0.027222222f * 0.97f, 0.485f), 1e-6f));
    const KfVectorNNGL pushed = run(v3(0, 0, 0), v3(0, 0, 0), v3(0, 0, 0), v3(0.4f, 0, 0), 1.0f);
    EXPECT_FLOAT_EQ(pushed.x - a.x, 0.4f * 0.25f * 0.97f) << "force / mass, scaled by 0.97";
    // Gravity 3 against 1 adds two more increments: -2 x 0.0272222 x 0.97 = -0.0528111.
    const KfVectorNNGL heavy = run(v3(0, 0, 0), v3(0, 0, 0), v3(0, 0, 0), v3(0, 0, 0), 3.0f);
    EXPECT_NEAR(heavy.y - a.y, -2.0f * 0.027222222f * 0.97f, 1e-7f);
}

// ---------------- bone geometry ----------------

// A matrix shot of hand-made node matrices.
struct TestShot {
    // head points into this object's own vector, so a TestShot must outlive the joints that read
    // it, and a copy would still point at the matrices of the first.
    explicit TestShot(const std::vector<KfMatrixNNGL>& m) : nodes(m) {
        std::memset(&head, 0, sizeof(head));
        head.nodeCount = int32_t(nodes.size());
        head.nodeMatrices = nodes.data();
    }
    HyNnMatrixShot head;
    std::vector<KfMatrixNNGL> nodes;
};

// Angles count 65536 to a full turn: 16384 is 90 degrees, and the limit of 8192 used by most
// joints here is 45.
KfVectorNNGL rotated(int x, int y, int z, const KfVectorNNGL& v) {
    KfVectorNNGL out;
    SwingRotateVector(&out, x, y, z, &v);
    return out;
}

TEST(JointTest, TwistIsLinearInTheCosineOfTheRoll) {
    struct Case {
        int roll;
        int twist;
    };
    // The size is 16384 x (1 - cos roll) with the sign of the roll. At 45 degrees that is 16384 x
    // 0.29289 = 4799 and not 8192; at 90 degrees it is 16384, and at 180 it is 32768.
    const Case cases[] = {{0, 0}, {8192, 4799}, {-8192, -4799}, {16384, 16384}, {-16384, -16384}, {32768, 32768}};
    for (const Case& c : cases) {
        // Node 1 two along x from node 0, rolled about its own X axis.
        TestShot shot({unit(), placed(2, 0, 0, c.roll, 0, 0)});
        // The length given here is 1.5 while the nodes are 2 apart. The direction checked below
        // must have the given length, not the distance between the nodes.
        CJoint j(&shot.head, 1, 0, 1.5f, -8192, 8192, -8192, 8192);
        j.InitDefPos();
        EXPECT_EQ(j.m_Twist, c.twist) << c.roll;
        // A roll about the bone's own X axis does not move that axis, so the rest angles stay 0
        // for all rolls.
        EXPECT_EQ(j.m_RestY, 0) << c.roll;
        EXPECT_EQ(j.m_RestZ, 0) << c.roll;
        EXPECT_TRUE(vecNear(j.m_Direction, v3(1.5f, 0, 0), 1e-5f)) << c.roll;
    }
}

TEST(JointTest, RestAnglesAreTheBoneInItsParentsFrame) {
    // Parent turned 20 degrees about z, the node a further 35 degrees about z
    // and 10 about y: the rest angles are the node's X axis in the parent's frame.
    const int parentZ = 3641, nodeZ = 6372, nodeY = 1820;
    const KfMatrixNNGL parent = placed(1, 2, 3, 0, 0, parentZ);
    // Starts from a copy of the parent, so the step and the turn that follow are made in the
    // parent's frame. That is what makes nodeY and nodeZ the expected rest angles.
    KfMatrixNNGL node = parent;
    const KfVectorNNGL step = v3(2, 0, 0);
    KfTranslateMatrix(&node, &node, &step);
    KfRotateMatrixXYZ(&node, &node, 0, nodeY, nodeZ);
    TestShot shot({parent, node});
    CJoint j(&shot.head, 1, 0, 3.0f, -8192, 8192, -8192, 8192);
    j.InitDefPos();
    // Reading an angle back from a matrix rounds it to a whole unit; 2 units are about 0.01
    // degrees.
    EXPECT_NEAR(j.m_RestZ, nodeZ, 2);
    EXPECT_NEAR(j.m_RestY, nodeY, 2);
    EXPECT_GE(j.m_RestY, 0);
    EXPECT_TRUE(vecNear(j.m_Direction, rotated(0, j.m_RestY, j.m_RestZ, v3(3, 0, 0)), 1e-6f));
    EXPECT_TRUE(vecNear(j.m_Direction, rotated(0, nodeY, nodeZ, v3(3, 0, 0)), 2e-3f));

    // A negative angle is kept as its unsigned 16-bit value.
    KfMatrixNNGL down = unit();
    KfRotateMatrixXYZ(&down, &down, 0, 0, -4096);
    TestShot shot2({unit(), down});
    CJoint k(&shot2.head, 1, 0, 1.0f, -8192, 8192, -8192, 8192);
    k.InitDefPos();
    // -4096 is stored as 61440, so code comparing rest angles has to work modulo 65536.
    EXPECT_NEAR(k.m_RestZ, 65536 - 4096, 2);

    // The world positions: the tip at rest, and after aiming at a target.
    const KfMatrixNNGL world = placed(5, -1, 2, 0, 4000, 0);
    KfMatrixNNGL wa, wb;
    nnMultiplyMatrix(&wa, &world, &shot.nodes[1]);
    nnMultiplyMatrix(&wb, &world, &shot.nodes[0]);
    // The bone turns about its own node's origin, not the parent's. Elements 12 to 14 hold that
    // origin in the world.
    const KfVectorNNGL pivot = v3(wa.m[12], wa.m[13], wa.m[14]);
    KfVectorNNGL restTip, d, got;
    const KfVectorNNGL bone = v3(3, 0, 0);
    // Turns the bone by the matrix without adding its translation, so the tip is pivot + d.
    KfCalcVector(&d, &wa, &bone);
    j.GetDefPos(&restTip, &world);
    EXPECT_TRUE(vecNear(restTip, pivot + d, 2e-3f));
    // InitDefPos also sets the current direction to the rest one, so both positions agree until
    // the joint is aimed.
    j.GetPos(&got, &world);
    EXPECT_TRUE(vecNear(got, restTip, 1e-5f));

    const KfVectorNNGL target = pivot + v3(0, 10, -5);
    j.SetPos(&target, &world);
    j.GetPos(&got, &world);
    // The target is sqrt(125) = 11.18 away but the bone stays 3 long, so the tip lies at (0,
    // 2.683, -1.342) from the pivot. SetPos takes only the direction from the target.
    const KfVectorNNGL towards = v3(0, 10, -5) * (3.0f / std::sqrt(125.0f));
    EXPECT_TRUE(vecNear(got, pivot + towards, 1e-4f));
    EXPECT_NEAR(KfGetVectorScalar(&j.m_Direction), 3.0f, 1e-5f);
    // The rest position does not follow the aim.
    KfVectorNNGL again;
    j.GetDefPos(&again, &world);
    EXPECT_TRUE(vecNear(again, restTip, 0.0f));
}

TEST(JointTest, TargetAtThePivotOrASingularFrameKeepsTheDirection) {
    TestShot shot({unit(), placed(2, 0, 0)});
    CJoint j(&shot.head, 1, 0, 1.0f, -8192, 8192, -8192, 8192);
    j.InitDefPos();
    // Differs from the rest direction, so a fallback to rest would be noticed as well as a changed
    // or non-finite result.
    j.m_Direction = v3(0.6f, 0.8f, 0);
    const KfMatrixNNGL world = placed(1, 1, 1, 0, 0, 3000);
    KfVectorNNGL pivot;
    KfMatrixNNGL wa;
    nnMultiplyMatrix(&wa, &world, &shot.nodes[1]);
    KfGetMatrixTranslation(&pivot, &wa);
    // The target minus the pivot has no length here and so gives no direction; the earlier one
    // must stay bit for bit.
    j.SetPos(&pivot, &world);
    EXPECT_TRUE(vecNear(j.m_Direction, v3(0.6f, 0.8f, 0), 0.0f));

    KfMatrixNNGL flat = world;
    // Clears the three axes and leaves the translation. Such a matrix has no inverse, so the
    // target cannot be brought into the bone's frame.
    for (int i = 0; i < 12; i++) {
        flat.m[i] = 0.0f;
    }
    const KfVectorNNGL target = v3(10, 0, 0);
    j.SetPos(&target, &flat);
    EXPECT_TRUE(vecNear(j.m_Direction, v3(0.6f, 0.8f, 0), 0.0f));
    EXPECT_TRUE(std::isfinite(j.m_Direction.x) && std::isfinite(j.m_Direction.y));
}

// The rotation Calc builds for an unclamped direction: the bone's model-space
// direction as (twist, Y, Z).
KfMatrixNNGL boneRotation(const KfMatrixNNGL& parent, const KfVectorNNGL& dir, int twist) {
    KfVectorNNGL v;
    // The joint keeps its direction in the parent's frame. It is turned into model space before
    // the angles are read.
    KfCalcVector(&v, &parent, &dir);
    int y = 0, z = 0;
    GetAngleZY(v.x, v.y, v.z, &y, &z);
    KfMatrixNNGL r = unit();
    KfRotateMatrixXYZ(&r, &r, twist, y & 0xFFFF, z & 0xFFFF);
    return r;
}

TEST(JointTest, CalcClampsToTheLimitsAroundTheRestAngles) {
    struct Case {
        const char* name;
        int y, z;      // direction as angles from the rest
        int result;
        int wantY, wantZ;  // after clamping (relative to rest), when clamped
    };
    const int L = 2;
    // Differences wrap at 65536. 24600 is past the maximum of 8192, but 24600 + 8192 = 32792 is
    // over half a turn, so it also counts as below the minimum. In the last three cases both
    // limits are broken this way, and the minimum is expected to win.
    const Case cases[] = {
        {"inside", 2000, -3000, 1, 0, 0},
        {"past max Y", 10000, 1000, 0, 8192, 1000},
        {"past min Z", 0, -12000, 0, 0, -8192},
        {"Z 135 degrees from rest", 0, 24600, 0, 0, -8192},
        {"Z 180 degrees from rest", 0, 32768, 0, 0, -8192},
        {"Z 224 degrees from rest", 0, 40900, 0, 0, -8192},
    };
    const int restZ = 5000;
    // The parent has a turn of its own, so mixing up its frame with model space would change the
    // result.
    KfMatrixNNGL parent = placed(0, 4, 0, 0, 0, 1200);
    KfMatrixNNGL node = parent;
    KfRotateMatrixXYZ(&node, &node, 0, 0, restZ);
    for (const Case& c : cases) {
        TestShot shot({parent, node});
        CJoint j(&shot.head, 1, 0, float(L), -8192, 8192, -8192, 8192);
        j.InitDefPos();
        ASSERT_NEAR(j.m_RestZ, restZ, 2);
        ASSERT_EQ(j.m_RestY, 0);
        // The rest angle about Y is 0, as asserted above, so the case's Z alone needs the rest
        // angle added.
        const KfVectorNNGL start = rotated(0, c.y, j.m_RestZ + c.z, v3(float(L), 0, 0));
        j.m_Direction = start;
        // Returns 1 when the direction was within the limits and 0 when it had to be clamped. The
        // null pointer means no up vector and so no roll.
        EXPECT_EQ(j.Calc(1, nullptr), c.result) << c.name;
        if (c.result) {
            EXPECT_TRUE(vecNear(j.m_Direction, start, 0.0f)) << c.name;
        } else {
            int y = 0, z = 0;
            // The angles are read back from the vector because the way through floats may shift
            // them by a unit, and Calc sees the vector, not the case's numbers.
            GetAngleZY(start.x, start.y, start.z, &y, &z);
            // The unclamped angle stays as it was read.
            const int wantY = c.wantY ? c.wantY : (y & 0xFFFF);
            const int wantZ = j.m_RestZ + c.wantZ;
            // Equal wantZ and z mark an unclamped Z, as in the case past max Y, where both are
            // 1000. In the clamped cases the target is for example 5000 - 8192 = -3192.
            const int useZ = (c.wantZ == c.z) ? (z & 0xFFFF) : wantZ;
            EXPECT_TRUE(vecNear(j.m_Direction, rotated(0, wantY, useZ, v3(float(L), 0, 0)), 1e-6f)) << c.name;
            EXPECT_NEAR(KfGetVectorScalar(&j.m_Direction), float(L), 1e-4f) << c.name;
        }
        // Holds for clamped and unclamped directions alike: the rotation is built after the clamp,
        // from the direction that is finally kept.
        EXPECT_TRUE(matNear(j.m_Rotation, boneRotation(parent, j.m_Direction, j.m_Twist), 1e-6f)) << c.name;
    }
}

TEST(JointTest, ADifferenceOfExactlyHalfATurnIsNoViolation) {
    TestShot shot({unit(), placed(1, 0, 0)});
    const KfVectorNNGL dir = rotated(0, 0, 20000, v3(1, 0, 0));
    int a = 0, b = 0;
    GetAngleZY(dir.x, dir.y, dir.z, &a, &b);
    for (int extra : {0, 1}) {
        // With all limits at 0 the rest angles themselves are the only direction allowed, so any
        // difference that counts shows in the result.
        CJoint j(&shot.head, 1, 0, 1.0f, 0, 0, 0, 0);
        j.InitDefPos();
        j.m_RestY = a & 0xFFFF;
        // Puts the rest Z exactly 32768 behind the direction, or 32769 with extra. Half a turn is
        // neither above nor below and passes with 1; one unit more is a violation and gives 0.
        j.m_RestZ = ((b & 0xFFFF) - 32768 - extra) & 0xFFFF;
        j.m_Direction = dir;
        EXPECT_EQ(j.Calc(1, nullptr), extra ? 0 : 1) << extra;
    }
}

TEST(JointTest, UpVectorRollsTheBoneByItsAngleAboutX) {
    TestShot shot({unit(), placed(1, 0, 0)});
    CJoint plain(&shot.head, 1, 0, 1.0f, -8192, 8192, -8192, 8192);
    plain.InitDefPos();
    // Copied after InitDefPos so that both joints start from the same rest angles and twist, and
    // differ only in the up vector passed to Calc.
    CJoint rolled = plain;
    const KfVectorNNGL up = v3(0.2f, 0.5f, 1.0f);
    plain.m_Direction = rolled.m_Direction = rotated(0, 1000, 2000, v3(1, 0, 0));
    ASSERT_EQ(plain.Calc(1, nullptr), 1);
    ASSERT_EQ(rolled.Calc(1, &up), 1);
    int x = 0, y = 0;
    GetAngleXY(up.x, up.y, up.z, &x, &y);
    // Without a roll the comparison below would hold even if the up vector were ignored.
    ASSERT_NE(x, 0);
    KfMatrixNNGL want;
    KfRotateMatrixX(&want, &plain.m_Rotation, -x);
    EXPECT_TRUE(matNear(rolled.m_Rotation, want, 1e-6f));
}

TEST(SwingJointTest, UpVectorIsNeighbourAMinusBInModelSpace) {
    TestShot shot({unit(), placed(1, 0, 0)});
    CSwingJoint a(1, 0.003f, 0.7f, 1, new CJoint(&shot.head, 1, 0, 1.0f, -8192, 8192, -8192, 8192));
    CSwingJoint b(1, 0.003f, 0.7f, 1, new CJoint(&shot.head, 1, 0, 1.0f, -8192, 8192, -8192, 8192));
    // The argument after the joint switches the up vector on. Both joints get the same neighbours,
    // so the flag is their only difference.
    CSwingJoint off(1, 0.003f, 0.7f, 1, new CJoint(&shot.head, 1, 0, 1.0f, -8192, 8192, -8192, 8192), 0, &a, &b);
    CSwingJoint on(1, 0.003f, 0.7f, 1, new CJoint(&shot.head, 1, 0, 1.0f, -8192, 8192, -8192, 8192), 1, &a, &b);
    a.m_PrePos = v3(3, 4, 5);
    b.m_PrePos = v3(3, 2, 5);
    const KfMatrixNNGL world = placed(10, 0, 0, 0, 0, 16384);  // model +X is world +Y
    on.MakeUpVector(&world);
    off.MakeUpVector(&world);
    // In the world a - b is (0, 2, 0), which the quarter turn makes (2, 0, 0) in model space. The
    // shift of 10 has no effect on a difference.
    EXPECT_TRUE(vecNear(on.m_UpVector, v3(2, 0, 0), 1e-5f));
    // With the flag off, MakeUpVector leaves the vector at zero.
    EXPECT_TRUE(vecNear(off.m_UpVector, v3(0, 0, 0), 0.0f));
}

// ---------------- pendulum ----------------

class PendulumTest : public testing::Test {
protected:
    // The objects are held by pointer, so the address returned stays good when the vector grows
    // and lasts to the end of the test.
    CSwingObject* make() {
        const KfVectorNNGL tip = v3(0, -3, 0);
        objects_.push_back(std::make_unique<CSwingObject>(5.0f, 0.003f, 0.5f, 1.0f, nullptr, 3.0f, &tip, -8192, 8192,
                                                          -8192, 8192));
        return objects_.back().get();
    }
    std::vector<std::unique_ptr<CSwingObject>> objects_;
    // With the tip 3 below the pivot, the rest point in the world is (0, 7, 0), which the tests
    // use as the spring's target.
    const KfMatrixNNGL pivot_ = placed(0, 10, 0);
};

TEST_F(PendulumTest, HangingAtRestFallsByGravityOnly) {
    CSwingObject* p = make();
    p->PreCalc(&pivot_);
    EXPECT_TRUE(vecNear(p->m_PrePos, v3(0, 7, 0), 0.0f));
    p->Calc(&pivot_);
    EXPECT_EQ(p->m_AngleX, 0);
    EXPECT_EQ(p->m_AngleZ, 0);
    EXPECT_TRUE(vecNear(p->m_Tip, v3(0, -3, 0), 1e-6f));
    EXPECT_TRUE(vecNear(p->m_Velocity, v3(0, -0.027222222f * 0.97f, 0), 1e-7f));
}

TEST_F(PendulumTest, BodyShapeKeepsThirtyPercentOfTheVelocity) {
    swingtest::JointShapes shapes;
    // A body capsule across the hanging tip, along z.
    const KfVectorNNGL centre = v3(0.05f, 7.0f, 0.0f);
    shapes.addCapsule(centre + v3(0, 0, -1), centre + v3(0, 0, 1), 0.5f);
    // Must follow addCapsule, since the shape has no place until a scan has run.
    shapes.mgr()->ScanVsJoint();

    for (bool withShape : {true, false}) {
        if (!withShape) {
            // The run with the shape has to come first, because emptying the list is not undone.
            shapes.mgr()->m_DMSVsJointList.clear();
        }
        CSwingObject* p = make();
        p->m_Velocity = v3(0.1f, 0.0f, 0.0f);
        p->PreCalc(&pivot_);
        // Captured between the two calls, while the old velocity and the prediction are still
        // there: Calc replaces the velocity.
        swingtest::SwingState s = {5.0f, 0.003f, 0.5f, 1.0f, p->m_Velocity, p->m_PrePos, v3(0, 0, 0)};
        if (withShape) {
            // The cut applies to the old velocity before the step. Correction, pull and gravity
            // are then added in full.
            s.velocity = s.velocity * 0.3f;
        }
        p->Calc(&pivot_);
        const KfVectorNNGL rest = v3(0, 7, 0);
        EXPECT_TRUE(vecNear(p->m_Velocity, referenceVelocity(s, p->m_Pos, rest), 1e-6f)) << withShape;
        // The push changes the angle of the pendulum, not its length.
        EXPECT_NEAR(KfGetVectorScalar(&p->m_Tip), 3.0f, 1e-5f);
        const KfVectorNNGL off = p->m_Pos - centre;
        if (withShape) {
            EXPECT_GT(KfGetVectorScalar(&off), 0.5f) << "pushed out of the shape";
            EXPECT_GT(p->m_Pos.x, 0.5f) << "to the side away from the centre";
        } else {
            EXPECT_LT(KfGetVectorScalar(&off), 0.5f);
        }
    }
}

TEST_F(PendulumTest, AtALimitItStopsAndItsTipIsRebuilt) {
    struct Case {
        const char* name;
        KfVectorNNGL predicted;  // relative to the pivot
        int angleX, angleZ;
    };
    const Case cases[] = {
        {"swung out along +x", v3(3, 0, 0), 0, 8192},
        {"swung out along -x", v3(-3, -0.5f, 0), 0, -8192},
        {"above the pivot: the upper limit stays", v3(0.1f, 3, 0), 0, 8192},
        {"swung toward -z", v3(0, -1, -3), 8192, 0},
    };
    for (const Case& c : cases) {
        CSwingObject* p = make();
        // PreCalc adds the velocity to the hanging tip, so this difference puts the prediction
        // exactly at pivot + predicted.
        p->m_Velocity = c.predicted - v3(0, -3, 0);
        p->PreCalc(&pivot_);
        const KfVectorNNGL pre = p->m_PrePos;
        p->Calc(&pivot_);
        // The pendulum keeps signed angles, -8192 here, unlike the joint's rest angles. Above the
        // pivot the upper limit is the one expected, where CJoint falls to its lower one.
        EXPECT_EQ(p->m_AngleZ, c.angleZ) << c.name;
        // An angleX of 0 means the case makes no statement about X.
        if (c.angleX) {
            EXPECT_EQ(p->m_AngleX, c.angleX) << c.name;
        }
        // Rebuilt from the clamped angles, not from the prediction: at 8192 about Z the tip is
        // (2.121, -2.121, 0), again 3 long.
        const KfVectorNNGL tip = rotated(p->m_AngleX, 0, p->m_AngleZ, v3(0, -3, 0));
        EXPECT_TRUE(vecNear(p->m_Tip, tip, 1e-6f)) << c.name;
        // The old velocity is 0 here since a limit stops the swing. What remains is the correction
        // from the prediction to the clamped position, the pull to rest and gravity.
        swingtest::SwingState s = {5.0f, 0.003f, 0.5f, 1.0f, v3(0, 0, 0), pre, v3(0, 0, 0)};
        EXPECT_TRUE(vecNear(p->m_Velocity, referenceVelocity(s, p->m_Pos, v3(0, 7, 0)), 1e-6f)) << c.name;
        EXPECT_TRUE(vecNear(p->m_Pos, v3(0, 10, 0) + tip, 1e-5f)) << c.name;
    }
}

TEST_F(PendulumTest, PredictionAtThePivotOrASingularPivotKeepsTheTip) {
    CSwingObject* p = make();
    // Again a length of 3, as 1.8² + 2.4² = 9, but away from the starting tip, so a reset to
    // hanging would be seen.
    p->m_Tip = v3(1.8f, -2.4f, 0);
    p->m_Velocity = v3(-1.8f, 2.4f, 0);  // predicted exactly at the pivot
    p->PreCalc(&pivot_);
    // The case means something only if the prediction hits the pivot exactly, leaving no direction
    // to take angles from.
    ASSERT_TRUE(vecNear(p->m_PrePos, v3(0, 10, 0), 0.0f));
    p->Calc(&pivot_);
    EXPECT_TRUE(vecNear(p->m_Tip, v3(1.8f, -2.4f, 0), 0.0f));
    EXPECT_TRUE(std::isfinite(p->m_Velocity.x) && std::isfinite(p->m_Velocity.y));

    CSwingObject* q = make();
    KfMatrixNNGL flat = pivot_;
    // As in the joint test, the axes are cleared and the position stays, so the pivot has no
    // inverse. The tip must remain as constructed and the velocity finite.
    for (int i = 0; i < 12; i++) {
        flat.m[i] = 0.0f;
    }
    q->PreCalc(&flat);
    q->Calc(&flat);
    EXPECT_TRUE(vecNear(q->m_Tip, v3(0, -3, 0), 0.0f));
    EXPECT_TRUE(std::isfinite(q->m_Velocity.x) && std::isfinite(q->m_Velocity.y) && std::isfinite(q->m_Velocity.z));
}

TEST(FollowBoneTest, StartsAtTheIdentityAndItsSevenValues) {
    CFollowBone f;
    EXPECT_EQ(f.m_Quat.x, 0.0f);
    EXPECT_EQ(f.m_Quat.y, 0.0f);
    EXPECT_EQ(f.m_Quat.z, 0.0f);
    EXPECT_EQ(f.m_Quat.w, 1.0f);
    // Fixes the constructor's values exactly. No step is run, so a changed default shows here and
    // nowhere else in these tests.
    const float want[7] = {1.0f, 0.0f, 0.0f, 1.0f, 0.1f, 0.0f, 0.0f};
    for (int i = 0; i < 7; i++) {
        EXPECT_EQ(f.m_Value[i], want[i]) << i;
    }
}

}  // namespace
