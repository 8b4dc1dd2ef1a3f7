/*
 * Tests the one-bone and two-bone inverse kinematics solvers, first directly and then through the
 * evaluators that pose a whole node hierarchy. The direct tests pass a parent matrix, local
 * matrices and a target to a solver, which overwrites the parent and target matrices with the
 * solved pose; joint positions and bone directions are then measured on the result. The hierarchy
 * tests share a fixture holding a seven-node object and a short motion. They compare the matrix
 * list, palette, transform list and single-node routines with one another, and then the list with
 * poses worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/Matrix/nnmatrixpalette.h"
#include "model/Matrix/nnsiik.h"
#include "model/Matrix/nntrs.h"
#include "tests/model/nnpose_fixture.h"

namespace {

using namespace nntest;

// Measurements are done in double, so rounding in the checks stays small beside that of the float
// matrices under test.
struct V {
    double x, y, z;
};

// Elements 12 to 14 hold the translation, which makes this the world position of a solved node.
V pos(const NNS_MTX44& m)
{
    return {m.m[12], m.m[13], m.m[14]};
}
// Left at its own length, because the scale test reads the bone's accumulated X scale from it.
V axisX(const NNS_MTX44& m)
{
    return {m.m[0], m.m[1], m.m[2]};
}
V sub3(V a, V b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
double len(V a)
{
    return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}
// The vector must not be zero: the division would give NaN, which vecNear then reports as a
// failure.
V unit(V a)
{
    const double l = len(a);
    return {a.x / l, a.y / l, a.z / l};
}

::testing::AssertionResult vecNear(V got, V want, double tol = 2e-4)
{
    // A NaN distance compares false here, so a broken solve fails instead of slipping through.
    if (len(sub3(got, want)) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.x << ", " << got.y << ", " << got.z
                                         << "), want (" << want.x << ", " << want.y << ", "
                                         << want.z << ")";
}

bool finite(const NNS_MTX44& m)
{
    for (float f : m.m)
        if (!std::isfinite(f))
            return false;
    return true;
}

// The cosine of the angle between a and b is (a² + b² - c²) / 2ab. Sides 1, 1, 3 give -3.5, which
// no triangle can have, so the result has to be clamped to -1 with sine 0 rather than yield NaN
// from the square root.
TEST(NnSIIKTrig, CosineTheoremClampsOutsideTriangles)
{
    const struct {
        float a, b, c, cosine, sine;
    } cases[] = {
        {1, 1, 1, 0.5f, std::sqrt(0.75f)},
        {1, 1, 3, -1, 0},
        {1, 1, 0, 1, 0},
        {3, 4, 5, 0, 1},
    };
    for (const auto& k : cases) {
        float s, c;
        nnCalcCosineTheorem(&s, &c, k.a, k.b, k.c);
        EXPECT_NEAR(c, k.cosine, 1e-6) << k.a << " " << k.b << " " << k.c;
        EXPECT_NEAR(s, k.sine, 1e-6) << k.a << " " << k.b << " " << k.c;
    }
    float s1, c1, s2, c2;
    // The second pair is the angle between the first and third sides: (9 + 25 - 16) / 30 = 0.6,
    // with sine 0.8.
    nnCalcCosineTheorem2(&s1, &c1, &s2, &c2, 3, 4, 5);  // right angle between 3 and 4
    EXPECT_NEAR(c1, 0.0f, 1e-6);
    EXPECT_NEAR(c2, 0.6f, 1e-6);  // between 3 and 5
    EXPECT_NEAR(s2, 0.8f, 1e-6);
}

TEST(NnSIIKTrig, AdjustXaxisAimsTheMatrixXAxisAlongTheDirection)
{
    // A rotated and translated start shows that the direction is read in the matrix's own space,
    // not in world space.
    const Mat r = mul(translate(1, 2, 3), rotX(0x1234));
    for (V d : {V{1, 2, 3}, V{-1, 0.5, -2}, V{0.2, -3, 0}}) {
        NNS_MTX44 m = toNN(r);
        // The casts are needed because brace initialization rejects narrowing from double to
        // float.
        const NNS_VEC3 dir = {float(d.x), float(d.y), float(d.z)};
        nnAdjustMatrixXaxis(&m, &dir);
        // Moving by d inside r and subtracting the origin gives the expected world direction.
        const Mat want_dir = mul(r, translate(d.x, d.y, d.z));
        const V world_dir = unit(sub3({want_dir.m[12], want_dir.m[13], want_dir.m[14]}, pos(m)));
        EXPECT_TRUE(vecNear(axisX(m), world_dir));
        // Aiming may only turn the matrix; its translation has to survive.
        EXPECT_TRUE(vecNear(pos(m), {1, 2, 3}));
    }
}

// A two-bone solve with unit local matrices and the target given in world
// space under parent p.
struct TwoBone {
    // The root goes in as the parent matrix and comes out as the solved root, while the effector
    // goes in as the target and comes out as the end of the chain. The joint is output only.
    NNS_MTX44 root, joint, effector;
};

// Lengths la and lb belong to the root and joint bones, and bend picks the side the joint folds
// to. The local matrices are copied into temporaries, so a change the solver made to them would
// not reach the caller.
TwoBone solve2(const Mat& p, V target, float la, float lb, int bend, const Mat& root_local = identity(),
               const Mat& joint_local = identity())
{
    TwoBone r;
    r.root = toNN(p);
    NNS_MTX44 lr = toNN(root_local), lj = toNN(joint_local);
    r.effector = toNN(translate(target.x, target.y, target.z));
    nnCalc2BoneSIIK(&r.root, &lr, &r.joint, &lj, &r.effector, la, lb, bend);
    return r;
}

TEST(NnSIIK2Bone, StraightChainReachesTargetAtFullLength)
{
    const TwoBone c = solve2(identity(), {2, 0, 0}, 1, 1, 0);
    EXPECT_TRUE(vecNear(pos(c.joint), {1, 0, 0}));
    EXPECT_TRUE(vecNear(pos(c.effector), {2, 0, 0}));
    EXPECT_TRUE(vecNear(axisX(c.joint), {1, 0, 0}));
}

TEST(NnSIIK2Bone, UnreachableTargetStretchesTheChainTowardIt)
{
    // The target is 3 away but the bones total 2, so the effector stops at 2 on the aim line.
    const TwoBone c = solve2(identity(), {3, 0, 0}, 1, 1, 0);
    EXPECT_TRUE(vecNear(pos(c.effector), {2, 0, 0}));
    // The offset (3, 4, 0.5) is about 5.02 long, beyond the 3.5 the bones can span, and the
    // shifted parent shows that reach is measured from the root, not from the world origin.
    const TwoBone d = solve2(translate(1, 1, 1),
                             {1 + 3, 1 + 4, 1 + 0.5}, 2, 1.5f, 1);
    // At the full length 3.5 from the root, on the root-to-joint line.
    const V root = pos(d.root), joint = pos(d.joint), eff = pos(d.effector);
    EXPECT_NEAR(len(sub3(eff, root)), 3.5, 1e-4);
    EXPECT_TRUE(vecNear(unit(sub3(eff, root)), unit(sub3(joint, root))));
}

TEST(NnSIIK2Bone, ReachableTargetIsReachedWithBonesOfTheirLengths)
{
    const Mat p = mul(translate(1, 2, 3), mul(rotZ(0x1000), rotX(0x700)));
    // About 1.93 from the root, between the inner limit 1.2 - 0.9 = 0.3 and the outer limit 2.1,
    // so both bend settings must hit it exactly.
    const V target = {2, 3.5, 3.7};
    for (int bend : {0, 1}) {
        const TwoBone c = solve2(p, target, 1.2f, 0.9f, bend);
        const V root = pos(c.root), joint = pos(c.joint), eff = pos(c.effector);
        EXPECT_TRUE(vecNear(root, {1, 2, 3}));
        EXPECT_NEAR(len(sub3(joint, root)), 1.2, 1e-4);
        EXPECT_NEAR(len(sub3(eff, joint)), 0.9, 1e-4);
        EXPECT_TRUE(vecNear(eff, target));
        // Each bone's X axis runs along the bone.
        EXPECT_TRUE(vecNear(axisX(c.root), unit(sub3(joint, root))));
        EXPECT_TRUE(vecNear(axisX(c.joint), unit(sub3(eff, joint))));
    }
}

TEST(NnSIIK2Bone, BendFlagMirrorsTheJointAboutTheAimLine)
{
    const V target = {1, 1, 0.5};
    const TwoBone a = solve2(identity(), target, 1, 1, 0);
    const TwoBone b = solve2(identity(), target, 1, 1, 1);
    const V ja = pos(a.joint), jb = pos(b.joint);
    // The target is 1.5 away, so each joint sits sqrt(1 - 0.75²), about 0.66, off the aim line and
    // the two are about 1.32 apart. Without this check, two identical joints lying on the line
    // would pass the midpoint test below.
    EXPECT_GT(len(sub3(ja, jb)), 0.5);
    // The midpoint of the two joints lies on the line from the root to the target.
    const V mid = {(ja.x + jb.x) / 2, (ja.y + jb.y) / 2, (ja.z + jb.z) / 2};
    // The root is at the origin, so the target itself gives the aim direction, and projecting the
    // midpoint on it must return the same point.
    const V dir = unit(target);
    const double along = mid.x * dir.x + mid.y * dir.y + mid.z * dir.z;
    EXPECT_TRUE(vecNear(mid, {dir.x * along, dir.y * along, dir.z * along}));
}

TEST(NnSIIK2Bone, TargetInsideTheInnerRadiusFoldsTheSecondBoneBack)
{
    // The bones cannot come closer than 2 - 1 = 1 to the root. The first bone still aims at the
    // target, putting the joint at 2 × (0.6, 0.8), and the second points straight back.
    const TwoBone c = solve2(identity(), {0.3, 0.4, 0}, 2, 1, 0);  // distance 0.5
    EXPECT_TRUE(finite(c.root) && finite(c.joint) && finite(c.effector));
    EXPECT_TRUE(vecNear(axisX(c.root), {0.6, 0.8, 0}));
    EXPECT_TRUE(vecNear(pos(c.joint), {1.2, 1.6, 0}));
    EXPECT_TRUE(vecNear(axisX(c.joint), {-0.6, -0.8, 0}));
}

TEST(NnSIIK2Bone, XScaleOfTheLocalMatricesScalesTheBones)
{
    const TwoBone c = solve2(identity(), {5, 0, 0}, 1, 1, 0, scale(2, 1, 1), scale(1.5, 1, 1));
    // A = 2 x 1, B = 2 x 1.5 x 1: straight reach 5.
    EXPECT_TRUE(vecNear(pos(c.joint), {2, 0, 0}));
    EXPECT_TRUE(vecNear(pos(c.effector), {5, 0, 0}));
    // The joint's axis carries both scales, 2 × 1.5 = 3, because it inherits the root's.
    EXPECT_NEAR(len(axisX(c.root)), 2.0, 1e-5);
    EXPECT_NEAR(len(axisX(c.joint)), 3.0, 1e-5);
}

TEST(NnSIIK1Bone, EffectorStaysAtTheBoneLengthAlongTheAim)
{
    // The three targets lie in one direction at distances 0.5, 5 and 10, so a bone of length 2
    // must give the same effector position, 2 × (0.6, 0.8), for each.
    for (V target : {V{0.3, 0.4, 0}, V{3, 4, 0}, V{6, 8, 0}}) {
        NNS_MTX44 p = nngUnitMatrix;
        NNS_MTX44 lr = nngUnitMatrix;
        NNS_MTX44 e = toNN(mul(translate(target.x, target.y, target.z), rotX(0x1000)));
        nnCalc1BoneSIIK(&p, &lr, &e, 2.0f);
        EXPECT_TRUE(vecNear(pos(e), {1.2, 1.6, 0}));
        EXPECT_TRUE(vecNear(axisX(p), {0.6, 0.8, 0}));
        // The effector keeps its local rotation on top of the root's.
        NNS_MTX44 want = p;
        // The position was checked above, so it is copied over to leave only the rotation to
        // compare.
        want.m[12] = e.m[12];
        want.m[13] = e.m[13];
        want.m[14] = e.m[14];
        EXPECT_TRUE(matNear(e, mul(fromNN(want), rotX(0x1000))));
    }
}

// Node 1 to 3 form a two-bone chain under node 0; node 4 hangs from the
// effector, node 5 from the joint and node 6 from node 0. The effector's
// translation is its target in base space.
class ChainHierarchy : public ::testing::Test {
protected:
    std::vector<NNS_NODE> nodes = {
        node(0, -1, {0, 0, 0}, {0, 0x800, 0}, {1, 1, 1}, 0),
        node(0x8000, 0, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 1),
        node(0x10000, 1, {2, 0, 0}, {0, 0, 0}, {1, 1, 1}, 2),
        node(0x2000, 2, {2, 1, 0.5f}, {0, 0, 0}, {1, 1, 1}, 3),
        node(0, 3, {0, 0, 1}, {0, 0, 0}, {1, 1, 1}, 4),
        node(0, 2, {0, 1, 0}, {0x1000, 0, 0}, {1, 1, 1}, 5),
        node(0, 0, {0, -1, 0}, {0, 0, 0x1000}, {1, 1, 1}, 6),
    };
    NNS_OBJECT obj;
    // Neither rotation nor offset is zero, so an evaluator that dropped the base matrix or applied
    // it in the wrong order would miss the expected poses.
    Mat base = mul(translate(0, 0, -10), rotY(0x800));
    NNS_MTX44 nnBase = toNN(base);
    // The tests evaluate at frame 5, halfway between the keys. Linear interpolation there gives
    // node 0 the rotation {0, 0x800, 0x200}, the target {1.5, 1.5, 1.0} and node 4 a Z of 2.
    NNS_KEY_A32_3 rot0[2] = {{0, 0, 0, 0}, {10, 0, 0x1000, 0x400}};
    NNS_KEY_F3 target3[2] = {{0, 2, 1, 0.5f}, {10, 1, 2, 1.5f}};
    NNS_KEY_F1 trans4[2] = {{0, 1}, {10, 3}};
    std::vector<NNS_SUBMOTION> subs = {
        sub(NNE_SMOTTYPE_ROTATION_XYZ, NNE_MOTIONIP_LINEAR, 0, 2, rot0),
        sub(NNE_SMOTTYPE_TRANSLATION_XYZ, NNE_MOTIONIP_LINEAR, 3, 2, target3),
        sub(NNE_SMOTTYPE_TRANSLATION_Z, NNE_MOTIONIP_LINEAR, 4, 2, trans4),
    };
    NNS_MOTION mot;
    Stack stack;

    void SetUp() override
    {
        // For the chain nodes box.x is the bone length: 2 from root to joint and 1.5 from joint to
        // effector.
        nodes[1].box.x = 2.0f;
        nodes[2].box.x = 1.5f;
        // An inverse that is not the identity makes palette and list matrices differ for this
        // node, so leaving it out would show.
        nodes[2].inv_init_mtx = toNN(translate(-2, 0, 0));
        linkNodes(nodes);
        obj = object(nodes, 7);
        mot = motion(subs);
    }
};

TEST_F(ChainHierarchy, EveryEvaluatorSolvesTheChainAlike)
{
    const float frame = 5.0f;
    std::vector<NNS_MTX44> list(7), palette(7), trs_palette(7), trs_matrices(7);
    std::vector<NNS_TRS> trs(7);
    nnCalcMatrixListMotion(list.data(), &obj, &mot, frame, &nnBase);
    nnCalcMatrixPaletteMotion(palette.data(), nullptr, &obj, &mot, frame, &nnBase, &stack.stack, 0);
    // The transform list has to be filled before the two calls that build matrices from it.
    nnCalcTRSListMotion(trs.data(), &obj, &mot, frame);
    nnCalcMatrixPaletteTRSList(trs_palette.data(), nullptr, &obj, trs.data(), &nnBase,
                               &stack.stack, 0);
    nnCalcMatrixListTRSList(trs_matrices.data(), &obj, trs.data(), &nnBase);
    for (int i = 0; i < 7; ++i) {
        // A palette entry is the node's world matrix times its inverse initial matrix, so the list
        // serves as reference for both palettes.
        const Mat slot = mul(fromNN(list[i]), fromNN(nodes[i].inv_init_mtx));
        EXPECT_TRUE(matNear(palette[i], slot)) << "palette node " << i;
        EXPECT_TRUE(matNear(trs_palette[i], slot)) << "TRS palette node " << i;
        EXPECT_TRUE(matNear(trs_matrices[i], list[i])) << "TRS list node " << i;
        NNS_MTX44 single;
        nnCalcNodeMatrixMotion(&single, &obj, i, &mot, frame, &nnBase);
        EXPECT_TRUE(matNear(single, list[i])) << "node " << i;
        nnCalcNodeMatrixTRSList(&single, &obj, i, trs.data(), &nnBase);
        EXPECT_TRUE(matNear(single, list[i])) << "TRS node " << i;
    }
    // Both palette calls used this stack, so a depth other than zero means pushes and pops did not
    // balance.
    EXPECT_EQ(stack.stack.depth, 0u);
}

TEST_F(ChainHierarchy, ChainReachesTheAnimatedTargetAndCarriesItsChildren)
{
    std::vector<NNS_MTX44> list(7);
    nnCalcMatrixListMotion(list.data(), &obj, &mot, 5.0f, &nnBase);
    const Mat w0 = mul(base, rotOrder({0, 0x800, 0x200}, 0));
    EXPECT_TRUE(matNear(list[0], w0));
    // The target hangs from the base alone, without node 0's rotation. It is about 2.35 from the
    // root, inside the chain's range of 0.5 to 3.5, so it can be reached exactly.
    const Mat target = mul(base, translate(1.5, 1.5, 1.0));
    const V root = pos(list[1]), joint = pos(list[2]), eff = pos(list[3]);
    EXPECT_TRUE(vecNear(root, {w0.m[12], w0.m[13], w0.m[14]}));
    EXPECT_NEAR(len(sub3(joint, root)), 2.0, 1e-4);
    EXPECT_NEAR(len(sub3(eff, joint)), 1.5, 1e-4);
    EXPECT_TRUE(vecNear(eff, {target.m[12], target.m[13], target.m[14]}));
    EXPECT_TRUE(matNear(list[4], mul(fromNN(list[3]), translate(0, 0, 2))));
    EXPECT_TRUE(matNear(list[5], mul(mul(fromNN(list[2]), translate(0, 1, 0)), rotX(0x1000))));
    EXPECT_TRUE(matNear(list[6], mul(mul(w0, translate(0, -1, 0)), rotZ(0x1000))));
}

TEST_F(ChainHierarchy, BrokenChainLinksPoseTheRootAsAnOrdinaryNode)
{
    // Changed after SetUp built the object, so the test relies on obj reading this same node
    // array.
    nodes[2].type = 0;  // the root's child is no joint
    std::vector<NNS_MTX44> list(7), palette(7);
    nnCalcMatrixListMotion(list.data(), &obj, &mot, 5.0f, &nnBase);
    nnCalcMatrixPaletteMotion(palette.data(), nullptr, &obj, &mot, 5.0f, &nnBase, &stack.stack, 0);
    // A solved joint would also sit 2 along the root's X axis; it is the rotation, equal to the
    // root's here, that shows no bend was applied.
    EXPECT_TRUE(matNear(list[2], mul(fromNN(list[1]), translate(2, 0, 0))));
    for (const NNS_MTX44& m : list)
        EXPECT_TRUE(finite(m));
    EXPECT_TRUE(matNear(palette[2], mul(fromNN(list[2]), fromNN(nodes[2].inv_init_mtx))));
}

}  // namespace
