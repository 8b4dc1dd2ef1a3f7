/*
 * Checks poses held as one translation, quaternion and scale record per node, mostly by setting
 * one route through the library against another. A motion evaluated at a frame gives a list of
 * such records; the list can be linked with a second list, blended onto a source pose, or turned
 * into matrices, and the result must agree with the route that goes straight from motion to
 * matrices. The fixtures link their nodes first and then build the object and motions from them,
 * so each case starts with a complete hierarchy.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "model/Matrix/nnmatrixpalette.h"
#include "model/Matrix/nntrs.h"
#include "tests/model/nnpose_fixture.h"

namespace {

using namespace nntest;

// Components are compared as they stand, so q and -q, which turn a vector alike, count as
// different. A tolerance of 0 asks for equal values.
void expectQuatNear(const NNS_QUAT& a, const NNS_QUAT& b, float tol = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
    EXPECT_NEAR(a.w, b.w, tol);
}

void expectVecNear(const NNS_VEC3& a, const NNS_VEC3& b, float tol = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Four nodes in the three rotation orders, with the base-orientation and
// column-normalising flags that TRS evaluations honour.
class TRSHierarchy : public ::testing::Test {
protected:
    std::vector<NNS_NODE> nodes = {
        node(0, -1, {1, 2, 3}, {0x1000, 0x2000, 0x800}, {1, 2, 1}, 0),
        node(0x100, 0, {0.5f, 0, -1}, {0x300, 0x1800, 0x2400}, {1.5f, 1, 0.5f}, 1),
        node(0x400 | 0x80000, 1, {0, 1, 0}, {0x2000, 0x400, 0x1000}, {2, 2, 2}, 2),
        node(0x1000, 0, {2, 0, 0}, {0x4000, 0x500, 0}, {2, 1, 1}, 3),
    };
    NNS_OBJECT obj;
    NNS_MTX44 base = toNN(mul(translate(0, -1, -20), rotY(0x1000)));
    // The keys lie at frames 0 and 10, so a linear channel has gone frame / 10 of its way: at
    // frame 2.5 these angles are 0x800, 0x400 and -0x200.
    NNS_KEY_A32_3 rot0[2] = {{0, 0, 0, 0}, {10, 0x2000, 0x1000, -0x800}};
    NNS_KEY_F3 trans1[2] = {{0, 0, 0, 0}, {10, 2, 4, -6}};
    NNS_KEY_F3 scale2[2] = {{0, 1, 1, 1}, {10, 3, 1, 2}};
    // From the identity to a quarter turn about z: 0.7071068 is both the sine and the cosine of
    // half that angle, 45 degrees.
    NNS_KEY_QUAT quat3[2] = {{0, {0, 0, 0, 1}}, {10, {0, 0, 0.7071068f, 0.7071068f}}};
    std::vector<NNS_SUBMOTION> subs = {
        sub(NNE_SMOTTYPE_ROTATION_XYZ, NNE_MOTIONIP_LINEAR, 0, 2, rot0),
        sub(NNE_SMOTTYPE_TRANSLATION_XYZ, NNE_MOTIONIP_LINEAR, 1, 2, trans1),
        sub(NNE_SMOTTYPE_SCALE_XYZ, NNE_MOTIONIP_LINEAR, 2, 2, scale2),
        sub(NNE_SMOTTYPE_QUATERNION, NNE_MOTIONIP_QUAT_SLERP, 3, 2, quat3),
    };
    NNS_KEY_F3 trans2b[2] = {{0, -1, 0, 0}, {10, -1, 0, 4}};
    NNS_KEY_A32_1 rot1b[2] = {{0, 0}, {10, 0x3000}};
    // Set against subs, nodes 0 and 3 move only in the first motion, while nodes 1 and 2 move in
    // both but in different channels. A cross-fade therefore meets channels that have keys on one
    // side only.
    std::vector<NNS_SUBMOTION> subs_b = {
        sub(NNE_SMOTTYPE_ROTATION_Z, NNE_MOTIONIP_LINEAR, 1, 2, rot1b),
        sub(NNE_SMOTTYPE_TRANSLATION_XYZ, NNE_MOTIONIP_LINEAR, 2, 2, trans2b),
    };
    NNS_MOTION mot, mot_b;
    Stack stack;

    void SetUp() override
    {
        linkNodes(nodes);
        for (size_t i = 0; i < nodes.size(); ++i)
            nodes[i].inv_init_mtx = toNN(translate(-double(i), 0.5, 0));
        obj = object(nodes, 4);
        mot = motion(subs);
        mot_b = motion(subs_b);
    }
};

TEST_F(TRSHierarchy, PoseThroughTRSListsAgreesWithThePoseThroughMatrices)
{
    for (float frame : {0.0f, 2.5f, 7.0f}) {
        std::vector<NNS_MTX44> palette(4), trs_palette(4), list(4), trs_list(4);
        std::vector<NNS_TRS> trs(4);
        nnCalcMatrixPaletteMotion(palette.data(), nullptr, &obj, &mot, frame, &base, &stack.stack,
                                  0);
        nnCalcMatrixListMotion(list.data(), &obj, &mot, frame, &base);
        nnCalcTRSListMotion(trs.data(), &obj, &mot, frame);
        nnCalcMatrixPaletteTRSList(trs_palette.data(), nullptr, &obj, trs.data(), &base,
                                   &stack.stack, 0);
        nnCalcMatrixListTRSList(trs_list.data(), &obj, trs.data(), &base);
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(matNear(trs_palette[i], palette[i])) << "frame " << frame << " node " << i;
            EXPECT_TRUE(matNear(trs_list[i], list[i])) << "frame " << frame << " node " << i;
            NNS_MTX44 single;
            // The whole list goes in, not just record i, because a node's matrix also depends on
            // the records of its parents.
            nnCalcNodeMatrixTRSList(&single, &obj, i, trs.data(), &base);
            EXPECT_TRUE(matNear(single, list[i])) << "frame " << frame << " node " << i;
            NNS_TRS one;
            nnCalcTRSMotion(&one, &obj, i, &mot, frame);
            expectVecNear(one.translation, trs[i].translation);
            expectQuatNear(one.rotation, trs[i].rotation);
        }
    }
}

TEST(NnTRS, InitialTRSFollowsTheFlagsAndLeavesUnusedWordsAlone)
{
    std::vector<NNS_NODE> nodes = {
        node(0x2 | 0x1 | 0x4, -1, {1, 2, 3}, {0x1000, 0x2000, 0x800}, {4, 5, 6}, 0),
        node(0x100, 0, {0, 0, 0}, {0x300, 0x1800, 0x2400}, {1, 1, 1}, 1),
        node(0x8000, 0, {0, 0, 0}, {0x300, 0x1800, 0x2400}, {1, 1, 1}, 2),
    };
    linkNodes(nodes);
    NNS_OBJECT obj = object(nodes, 3);
    std::vector<NNS_TRS> trs(3);
    // The pattern in the reserved words shows below that the evaluation writes around them and
    // does not clear the whole record.
    for (NNS_TRS& e : trs)
        e.reserved0 = e.reserved1 = 0xA5A5A5A5u;
    nnCalcTRSList(trs.data(), &obj);
    // The angles of this node are not zero; its flags turn the rotation into the identity, while
    // translation and scale still come from the node.
    expectQuatNear(trs[0].rotation, {0, 0, 0, 1}, 0);
    expectVecNear(trs[0].translation, {1, 2, 3}, 0);
    expectVecNear(trs[0].scale, {4, 5, 6}, 0);
    NNS_QUAT q;
    nnMakeRotateXZYQuaternion(&q, 0x300, 0x1800, 0x2400);
    expectQuatNear(trs[1].rotation, q);
    nnMakeRotateXYZQuaternion(&q, 0x300, 0, 0);  // IK nodes keep their roll only
    expectQuatNear(trs[2].rotation, q);
    for (const NNS_TRS& e : trs) {
        EXPECT_EQ(e.reserved0, 0xA5A5A5A5u);
        EXPECT_EQ(e.reserved1, 0xA5A5A5A5u);
    }
}

TEST(NnTRS, LinkInterpolatesTranslationAndScaleAndSlerpsRotation)
{
    NNS_TRS a = {}, b = {};
    a.translation = {0, 2, 4};
    a.scale = {1, 1, 1};
    nnMakeRotateXYZQuaternion(&a.rotation, 0, 0, 0);
    b.translation = {2, 2, 0};
    b.scale = {3, 1, 2};
    nnMakeRotateXYZQuaternion(&b.rotation, 0, 0, 0x4000);
    // The second pair runs backwards, so at ratio 1 out[1] must hold the values of a while out[0]
    // holds those of b.
    NNS_TRS first[2] = {a, b}, second[2] = {b, a}, out[2];
    nnLinkMotion(out, first, second, 2, 0.0f);
    expectVecNear(out[0].translation, a.translation, 0);
    expectQuatNear(out[0].rotation, a.rotation);
    nnLinkMotion(out, first, second, 2, 1.0f);
    expectVecNear(out[0].translation, b.translation, 0);
    expectQuatNear(out[0].rotation, b.rotation);
    expectVecNear(out[1].scale, a.scale, 0);
    nnLinkMotion(out, first, second, 2, 0.25f);
    expectVecNear(out[0].translation, {0.5f, 2, 3});
    expectVecNear(out[0].scale, {1.5f, 1, 1.25f});
    NNS_QUAT q;
    nnSlerpQuaternion(&q, &a.rotation, &b.rotation, 0.25f);
    // Zero tolerance ties the link to nnSlerpQuaternion itself, with the arguments in the same
    // order.
    expectQuatNear(out[0].rotation, q, 0);
    // The library's slerp is close to a quarter of the way round.
    nnMakeRotateXYZQuaternion(&q, 0, 0, 0x1000);
    expectQuatNear(out[0].rotation, q, 5e-3f);
}

// One node with a rotation-only motion and a second node with translation
// and scale channels.
class Blend : public ::testing::Test {
protected:
    std::vector<NNS_NODE> nodes = {
        node(0, -1, {1, 2, 3}, {0x1000, 0, 0}, {2, 2, 2}, 0),
        node(0, 0, {0, 1, 0}, {0, 0, 0}, {1, 2, 4}, 1),
    };
    NNS_OBJECT obj;
    // At frame 5 the turn is 0x2000, the translation (2, 1, 0) and the scale (2, 2, 6). The first
    // translation and scale keys equal node 1's initial values, so the change from the initial
    // pose can be read off the keys.
    NNS_KEY_A32_1 rot0[2] = {{0, 0}, {10, 0x4000}};
    NNS_KEY_F3 trans1[2] = {{0, 0, 1, 0}, {10, 4, 1, 0}};
    NNS_KEY_F3 scale1[2] = {{0, 1, 2, 4}, {10, 3, 2, 8}};
    std::vector<NNS_SUBMOTION> subs = {
        sub(NNE_SMOTTYPE_ROTATION_Y, NNE_MOTIONIP_LINEAR, 0, 2, rot0),
        sub(NNE_SMOTTYPE_TRANSLATION_XYZ, NNE_MOTIONIP_LINEAR, 1, 2, trans1),
        sub(NNE_SMOTTYPE_SCALE_XYZ, NNE_MOTIONIP_LINEAR, 1, 2, scale1),
    };
    NNS_MOTION mot;
    NNS_TRS src[2];

    void SetUp() override
    {
        linkNodes(nodes);
        obj = object(nodes, 2);
        mot = motion(subs);
        // Both nodes get the same source, with values unlike the animated ones, so a result shows
        // which inputs it was made from.
        for (NNS_TRS& e : src) {
            e.translation = {10, 20, 30};
            nnMakeRotateXYZQuaternion(&e.rotation, 0, 0, 0x2000);
            e.scale = {5, 6, 7};
        }
    }
};

TEST_F(Blend, ReplaceAndOffsetModes)
{
    NNS_TRS pose[2], dst[2];
    nnCalcTRSListMotion(pose, &obj, &mot, 5.0f);
    nnBlendMotion(dst, src, &obj, &mot, 5.0f, NNE_BLENDMOTION_REPLACE);
    for (int i = 0; i < 2; ++i) {
        expectVecNear(dst[i].translation, pose[i].translation);
        expectQuatNear(dst[i].rotation, pose[i].rotation);
        expectVecNear(dst[i].scale, pose[i].scale);
    }
    nnBlendMotion(dst, src, &obj, &mot, 5.0f, NNE_BLENDMOTION_OFFSET_TRANSLATION);
    // Rotation-only node: the source translation stays, the scale is the initial one.
    expectVecNear(dst[0].translation, {10, 20, 30});
    expectVecNear(dst[0].scale, {2, 2, 2});
    expectQuatNear(dst[0].rotation, pose[0].rotation);
    // Animated plus source less initial, which is (12, 20, 30). For node 0 the animated
    // translation is the initial one, so the two cancel and the source is left.
    expectVecNear(dst[1].translation, {2 + 10 - 0, 1 + 20 - 1, 0 + 30 - 0});
}

TEST_F(Blend, AddModeAddsTheChangeFromTheInitialPose)
{
    NNS_TRS initial[2], pose[2], dst[2];
    nnCalcTRSList(initial, &obj);
    nnCalcTRSListMotion(pose, &obj, &mot, 5.0f);
    nnBlendMotion(dst, initial, &obj, &mot, 5.0f, NNE_BLENDMOTION_ADD);
    for (int i = 0; i < 2; ++i) {
        expectVecNear(dst[i].translation, pose[i].translation);
        expectVecNear(dst[i].scale, pose[i].scale);
        expectQuatNear(dst[i].rotation, pose[i].rotation);
    }
    nnBlendMotion(dst, src, &obj, &mot, 5.0f, NNE_BLENDMOTION_ADD);
    expectVecNear(dst[1].translation, {12, 20, 30});
    // Scale changes by the ratio of animated to initial, not by the difference: 5 * 2 = 10, 6 * 1
    // = 6 and 7 * 1.5 = 10.5.
    expectVecNear(dst[1].scale, {5 * 2.0f / 1, 6 * 2.0f / 2, 7 * 6.0f / 4});
    // Rotation: source x inverse initial x animated.
    NNS_QUAT qi, q, want;
    // The initial rotation turns about x alone, so the negated angle gives its inverse. Quaternion
    // products do not commute, so the order of source, inverse and animated has to be kept.
    nnMakeRotateXYZQuaternion(&qi, -0x1000, 0, 0);
    nnMakeRotateXYZQuaternion(&q, 0x1000, 0x2000, 0);
    nnMultiplyQuaternion(&want, &src[0].rotation, &qi);
    nnMultiplyQuaternion(&want, &want, &q);
    expectQuatNear(dst[0].rotation, want, 1e-4f);
    expectVecNear(dst[0].translation, src[0].translation);
}

TEST_F(Blend, MotionThatDoesNotPlayCopiesTheSource)
{
    // Without repeat the motion no longer plays at frame 10, the frame of its last keys, so the
    // blend has nothing to apply.
    mot.type = NNE_MOTIONTYPE_NODE | NNE_MOTIONTYPE_NOREPEAT;
    NNS_TRS dst[2];
    std::memset(dst, 0, sizeof(dst));
    nnBlendMotion(dst, src, &obj, &mot, 10.0f, NNE_BLENDMOTION_ADD);
    EXPECT_EQ(std::memcmp(dst, src, sizeof(dst)), 0);
    // Source and destination may be the same array. dst still holds the copy from the call above
    // and serves as the reference.
    nnBlendMotion(src, src, &obj, &mot, 10.0f, NNE_BLENDMOTION_ADD);
    EXPECT_EQ(std::memcmp(dst, src, sizeof(dst)), 0);
    NNS_TRS one = {};
    nnBlendMotionNode(&one, &src[1], &obj, 1, &mot, 10.0f, NNE_BLENDMOTION_REPLACE);
    EXPECT_EQ(std::memcmp(&one, &src[1], sizeof(one)), 0);
}

TEST_F(TRSHierarchy, CrossFadeOfTwoMotionsMatchesTheLinkedTRSPose)
{
    std::vector<NNS_MTX44> fade(4), want(4);
    // Each motion is evaluated at its own frame, 4 and 6. Ratio 0 must give the first motion alone
    // and ratio 1 the second alone, also for nodes that only one of them moves.
    nnCalcMatrixPaletteLinkMotion(fade.data(), nullptr, &obj, &mot, 4.0f, &mot_b, 6.0f, 0.0f,
                                  &base, &stack.stack, 0);
    nnCalcMatrixPaletteMotion(want.data(), nullptr, &obj, &mot, 4.0f, &base, &stack.stack, 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(matNear(fade[i], want[i])) << "ratio 0 node " << i;
    nnCalcMatrixPaletteLinkMotion(fade.data(), nullptr, &obj, &mot, 4.0f, &mot_b, 6.0f, 1.0f,
                                  &base, &stack.stack, 0);
    nnCalcMatrixPaletteMotion(want.data(), nullptr, &obj, &mot_b, 6.0f, &base, &stack.stack, 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(matNear(fade[i], want[i])) << "ratio 1 node " << i;

    std::vector<NNS_TRS> a(4), b(4), linked(4);
    nnCalcTRSListMotion(a.data(), &obj, &mot, 4.0f);
    nnCalcTRSListMotion(b.data(), &obj, &mot_b, 6.0f);
    // Between the ends the reference links the two record lists and builds matrices afterwards, so
    // the fade has to interpolate each node's local parts, not the finished matrices.
    nnLinkMotion(linked.data(), a.data(), b.data(), 4, 0.3f);
    nnCalcMatrixPaletteLinkMotion(fade.data(), nullptr, &obj, &mot, 4.0f, &mot_b, 6.0f, 0.3f,
                                  &base, &stack.stack, 0);
    nnCalcMatrixPaletteTRSList(want.data(), nullptr, &obj, linked.data(), &base, &stack.stack, 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(matNear(fade[i], want[i])) << "ratio 0.3 node " << i;
}

TEST_F(TRSHierarchy, CrossFadeFallsBackToTheMotionThatPlays)
{
    NNS_MOTION once = mot;
    once.type = NNE_MOTIONTYPE_NODE | NNE_MOTIONTYPE_NOREPEAT;
    std::vector<NNS_MTX44> fade(4), want(4);
    nnCalcMatrixPaletteLinkMotion(fade.data(), nullptr, &obj, &once, 10.0f, &mot_b, 6.0f, 0.5f,
                                  &base, &stack.stack, 0);
    nnCalcMatrixPaletteMotion(want.data(), nullptr, &obj, &mot_b, 6.0f, &base, &stack.stack, 0);
    // Zero tolerance: the ratio of 0.5 must play no part once only one motion plays.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(matNear(fade[i], want[i], 0.0)) << i;
    NNS_MOTION camera = mot_b;
    // A camera motion gives no pose for nodes, so the first motion is used alone, although the
    // type says that the second repeats.
    camera.type = NNE_MOTIONTYPE_CAMERA | NNE_MOTIONTYPE_REPEAT;
    nnCalcMatrixPaletteLinkMotion(fade.data(), nullptr, &obj, &mot, 4.0f, &camera, 6.0f, 0.5f,
                                  &base, &stack.stack, 0);
    nnCalcMatrixPaletteMotion(want.data(), nullptr, &obj, &mot, 4.0f, &base, &stack.stack, 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(matNear(fade[i], want[i], 0.0)) << i;
}

}  // namespace
