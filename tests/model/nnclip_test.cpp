/*
 * Checks the clip tests for spheres, boxes, node trees and whole objects by comparing their codes
 * and depths with cases worked out by hand. The clip functions read the global projection matrix,
 * projection type and clip limits, so the base fixture saves these, sets up a known volume and
 * restores them afterwards; nnSetClipPlane must follow a change of projection. A derived fixture
 * adds a four-node tree whose per-node status words collect the results as bits. View space looks
 * down -Z, so the near and far limits lie at z = -1 and z = -10000.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "model/Math/Interpolate/nninterpolate.h"
#include "model/Node/nnclip.h"
#include "model/System/nnsystem.h"

namespace {

// A perspective volume with P0 = P5 = 1 (90 degrees both ways), near 1 and
// far 10000, or an orthographic one of -100..100 both ways.
class NnClip : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_clip_ = nngClip3d;
        saved_type_ = nngProjectionType;
        saved_matrix_ = nngProjectionMatrix;
        usePerspective();
        nnSetClipZ(1.0f, 10000.0f);
    }
    void TearDown() override
    {
        nngClip3d = saved_clip_;
        nngProjectionType = saved_type_;
        nngProjectionMatrix = saved_matrix_;
        // The planes are derived from the projection, so they are rebuilt after the saved matrix
        // and type are back.
        nnSetClipPlane();
    }
    void usePerspective()
    {
        // With both scale terms at 1 the side planes are |x| = -z and |y| = -z, so at z = -50 the
        // volume reaches 50 to either side.
        nngProjectionMatrix = nngUnitMatrix;
        nngProjectionType = NNE_PROJECTION_PERSPECTIVE;
        nnSetClipPlane();
    }
    void useOrtho()
    {
        nnMakeOrthoMatrix(&nngProjectionMatrix, -100, 100, -100, 100, 1, 10000);
        nngProjectionType = NNE_PROJECTION_ORTHOGRAPHIC;
        nnSetClipPlane();
    }
    NNS_CLIP saved_clip_;
    int saved_type_;
    NNS_MTX44 saved_matrix_;
};

struct SphereCase {
    NNS_VEC3 c;
    float r;
    int code;
};

TEST_F(NnClip, PerspectiveSpheresAreOutsideInsideOrAcrossNearFarAndSides)
{
    // Distances to a side plane are measured at right angles. A centre at x = 80, z = -50 is 30 /
    // sqrt(2), about 21.2, beyond it, so radius 5 is outside, while y = -49 is about 0.7 within,
    // so radius 3 crosses. The last sphere also crosses the sides, yet its expected code adds just
    // the near and far parts.
    const SphereCase cases[] = {
        {{0, 0, -50}, 10, NNE_CLIP_INSIDE},        {{0, 0, -5}, 10, NNE_CLIP_CROSS_NEAR},
        {{0, 0, 5}, 1, NNE_CLIP_OUTSIDE},          {{0, 0, -9995}, 10, NNE_CLIP_CROSS_FAR},
        {{0, 0, -10020}, 10, NNE_CLIP_OUTSIDE},    {{50, 0, -50}, 5, NNE_CLIP_CROSS},
        {{80, 0, -50}, 5, NNE_CLIP_OUTSIDE},       {{-50, 0, -50}, 5, NNE_CLIP_CROSS},
        {{0, 70, -50}, 10, NNE_CLIP_OUTSIDE},      {{0, -49, -50}, 3, NNE_CLIP_CROSS},
        {{0, 0, -5000}, 6000, NNE_CLIP_CROSS_NEAR + NNE_CLIP_CROSS_FAR},
    };
    for (const SphereCase& c : cases)
        EXPECT_EQ(nnCalcClipCore(&c.c, c.r, &nngUnitMatrix), c.code)
            << c.c.x << "," << c.c.y << "," << c.c.z << " r " << c.r;
}

TEST_F(NnClip, OrthographicSpheresUseTheViewBoundaries)
{
    useOrtho();
    // The sides are now fixed at 100: 95 with radius 10 spans 85 to 105 and crosses, and 115
    // starts at 105, outside. The last sphere spans z 1.5 to -2.5, across the near limit.
    const SphereCase cases[] = {
        {{0, 0, -50}, 10, NNE_CLIP_INSIDE},   {{95, 0, -50}, 10, NNE_CLIP_CROSS},
        {{0, 115, -50}, 10, NNE_CLIP_OUTSIDE}, {{-111, 0, -50}, 10, NNE_CLIP_OUTSIDE},
        {{0, -95, -0.5f}, 2, NNE_CLIP_CROSS_NEAR},
    };
    for (const SphereCase& c : cases)
        EXPECT_EQ(nnCalcClipCore(&c.c, c.r, &nngUnitMatrix), c.code) << c.c.x << "," << c.c.y;
}

TEST_F(NnClip, ZeroRadiusRuleAndMatrixScaleApplyOnlyWhereNamed)
{
    const NNS_VEC3 c = {0, 0, -50};
    float depth = 123.0f;
    // A zero radius makes the plain and scaled calls return 0 without writing the depth; the core
    // call tests the centre as a point.
    EXPECT_EQ(nnCalcClip2(&c, 0.0f, &nngUnitMatrix, &depth), 0);
    EXPECT_EQ(depth, 123.0f);
    EXPECT_EQ(nnCalcClipUniformScale2(&c, 0.0f, &nngUnitMatrix, 3.0f, &depth), 0);
    EXPECT_EQ(nnCalcClipCore2(&c, 0.0f, &nngUnitMatrix, &depth), NNE_CLIP_INSIDE);
    EXPECT_FLOAT_EQ(depth, -50.0f);

    // Placed at z -3 by a scale of 2, a sphere of radius 1.5 reaches the near
    // limit only when its radius is scaled too.
    NNS_MTX44 twice;
    nnMakeScaleMatrix(&twice, 2, 2, 2);
    const NNS_VEC3 c2 = {0, 0, -1.5f};
    EXPECT_EQ(nnCalcClip(&c2, 1.5f, &twice), NNE_CLIP_CROSS_NEAR);
    EXPECT_EQ(nnCalcClipCore(&c2, 1.5f, &twice), NNE_CLIP_INSIDE);
    EXPECT_EQ(nnCalcClipUniformScale(&c2, 1.5f, &twice, 2.0f), NNE_CLIP_CROSS_NEAR);
    EXPECT_EQ(nnCalcClip2(&c2, 1.5f, &twice, &depth), NNE_CLIP_CROSS_NEAR);
    // A sphere's depth is its centre's z less the scaled radius, -3 - 3, whereas boxes report z
    // plus their extent.
    EXPECT_FLOAT_EQ(depth, -6.0f);
}

TEST_F(NnClip, MatrixScalingEstimateBoundsTheLargestStretch)
{
    NNS_MTX44 m;
    nnMakeScaleMatrix(&m, 2, 3, 1);
    EXPECT_FLOAT_EQ(nnEstimateMatrixScaling(&m), 3.0f);
    nnMakeRotateYMatrix(&m, 0x1234);
    EXPECT_NEAR(nnEstimateMatrixScaling(&m), 1.0f, 1e-5f);
    // A shear: columns (1,0,0) and (1,1,0): sqrt(2 + 2 * 1).
    m = nngUnitMatrix;
    // The true largest stretch of this shear is about 1.618. The longest column, about 1.414,
    // would fall short of it, so the estimate adds the dot product of the columns to stay above.
    m.m[4] = 1.0f;
    EXPECT_FLOAT_EQ(nnEstimateMatrixScaling(&m), 2.0f);
}

TEST_F(NnClip, BoxesUseProjectedExtentsAndReportTheirNearestDepth)
{
    const NNS_VEC3 c = {0, 0, -50};
    float depth = 0;
    EXPECT_EQ(nnCalcClipBox2(&c, 10, 10, 10, &nngUnitMatrix, &depth), NNE_CLIP_INSIDE);
    EXPECT_FLOAT_EQ(depth, -40.0f);
    EXPECT_EQ(nnCalcClipBox(&c, 10, 10, 49.5f, &nngUnitMatrix), NNE_CLIP_CROSS_NEAR);
    EXPECT_EQ(nnCalcClipBox(&c, 45, 1, 1, &nngUnitMatrix), NNE_CLIP_INSIDE);
    EXPECT_EQ(nnCalcClipBox(&c, 55, 1, 1, &nngUnitMatrix), NNE_CLIP_CROSS);
    const NNS_VEC3 off = {80, 0, -50};
    EXPECT_EQ(nnCalcClipBox(&off, 5, 5, 5, &nngUnitMatrix), NNE_CLIP_OUTSIDE);
    // Turned 45 degrees about Y the box's corner reaches further along z.
    NNS_MTX44 turn;
    // The turned half extent along z is (8 + 8) * 0.7071, about 11.3, so from z = -12 the corner
    // comes to about -0.7, past the near limit. Unturned it stops at -4 and just crosses the
    // sides.
    nnMakeRotateYMatrix(&turn, 0x2000);
    turn.m[14] = -12.0f;
    const NNS_VEC3 origin = {0, 0, 0}, ahead = {0, 0, -12};
    EXPECT_EQ(nnCalcClipBox(&ahead, 8, 1, 8, &nngUnitMatrix), NNE_CLIP_CROSS);
    EXPECT_EQ(nnCalcClipBox(&origin, 8, 1, 8, &turn), NNE_CLIP_CROSS_NEAR);

    useOrtho();
    EXPECT_EQ(nnCalcClipBox(&c, 10, 10, 10, &nngUnitMatrix), NNE_CLIP_INSIDE);
    EXPECT_EQ(nnCalcClipBox(&c, 100, 10, 10, &nngUnitMatrix), NNE_CLIP_INSIDE);
    EXPECT_EQ(nnCalcClipBox(&c, 101, 10, 10, &nngUnitMatrix), NNE_CLIP_CROSS);
    const NNS_VEC3 far_right = {150, 0, -50};
    EXPECT_EQ(nnCalcClipBox(&far_right, 10, 10, 10, &nngUnitMatrix), NNE_CLIP_OUTSIDE);
}

// A chain root -> a -> b, with b2 a sibling of b.
class NnClipStatus : public NnClip {
protected:
    void SetUp() override
    {
        NnClip::SetUp();
        for (int i = 0; i < 4; ++i) {
            nodes_[i] = {};
            nodes_[i].matrix_id = static_cast<int16_t>(i);
            // -1 ends a child or sibling chain; a node links to its first child, and that child's
            // siblings follow.
            nodes_[i].child = nodes_[i].sibling = -1;
            nodes_[i].radius = 1.0f;
        }
        nodes_[0].parent = -1;
        nodes_[0].child = 1;
        nodes_[1].parent = 0;
        nodes_[1].child = 2;
        nodes_[2].parent = 1;
        nodes_[2].sibling = 3;
        nodes_[3].parent = 1;
        nnMakeTranslateMatrix(&inside_, 0, 0, -50);
        nnMakeTranslateMatrix(&outside_, 0, 0, 50);
    }
    NNS_NODE nodes_[4];
    uint32_t status_[4] = {};
    NNS_MTX44 inside_, outside_;
};

TEST_F(NnClipStatus, ClipCodesAndOutsideBitsAccumulateInStatusWords)
{
    float depth[4] = {};
    nnCalcClipSetNodeStatus2(status_, depth, nodes_, 0, &inside_, 1.0f, 1);
    EXPECT_EQ(status_[0], 0x2u);
    EXPECT_FLOAT_EQ(depth[0], -51.0f);
    // 0x10 records that the node is outside and 0x1 hides it; the drawn mode sets 0x400 in place
    // of 0x1. Without the all-nodes mode the child's word stays 0.
    nnCalcClipSetNodeStatus(status_, nodes_, 1, &outside_, 1.0f, 1);
    EXPECT_EQ(status_[1], 0x11u);
    EXPECT_EQ(status_[2], 0u);
    nnCalcClipSetNodeStatus(status_, nodes_, 2, &outside_, 1.0f, NNE_CLIPMODE_OUTSIDE_DRAWN);
    EXPECT_EQ(status_[2], 0x410u);
    // Already hidden or left drawable: untouched.
    status_[3] = 0x1;
    nnCalcClipSetNodeStatus(status_, nodes_, 3, &inside_, 1.0f, 1);
    EXPECT_EQ(status_[3], 0x1u);
}

TEST_F(NnClipStatus, AllNodesModeMarksTheOutsideNodesSubtree)
{
    nnCalcClipSetNodeStatus(status_, nodes_, 1, &outside_, 1.0f, NNE_CLIPMODE_ALL_NODES);
    EXPECT_EQ(status_[0], 0u);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(status_[i], 0x11u) << i;
    uint32_t drawn[4] = {};
    nnCalcClipSetNodeStatus(drawn, nodes_, 1, &outside_, 1.0f,
                            NNE_CLIPMODE_ALL_NODES | NNE_CLIPMODE_OUTSIDE_DRAWN);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(drawn[i], 0x410u) << i;
}

TEST_F(NnClipStatus, HiddenFlagsAndMissingPaletteSlots)
{
    // The hide-tree flag wins over clipping and passes to the descendants: 0x1 is set without the
    // outside bit 0x10.
    nodes_[1].type = NNE_NODETYPE_HIDE_TREE;
    nnCalcClipSetNodeStatus(status_, nodes_, 1, &outside_, 1.0f, 1);
    EXPECT_EQ(status_[1], 0x1u);  // not clipped
    EXPECT_EQ(status_[2], 0x1u);
    EXPECT_EQ(status_[3], 0x1u);

    uint32_t s[4] = {};
    nodes_[0].type = NNE_NODETYPE_HIDE;
    nnCalcClipSetNodeStatus(s, nodes_, 0, &inside_, 1.0f, 0);
    EXPECT_EQ(s[0], 0x1u);  // mode 0 applies the flag only

    uint32_t t[4] = {};
    // A node without a matrix slot is skipped in the plain mode, but the all-nodes mode tests it.
    nodes_[2].matrix_id = -1;
    nnCalcClipSetNodeStatus(t, nodes_, 2, &inside_, 1.0f, 1);
    EXPECT_EQ(t[2], 0u);
    nnCalcClipSetNodeStatus(t, nodes_, 2, &inside_, 1.0f, NNE_CLIPMODE_ALL_NODES);
    EXPECT_EQ(t[2], 0x2u);
}

TEST_F(NnClipStatus, BoxFlagAndScaleModesChooseTheTest)
{
    nodes_[0].type = NNE_NODETYPE_CLIP_BOX;
    // From z = -50 the box reaches z = 10, which is also the depth reported, while the node's
    // sphere of radius 1 stays inside. The later calls get the same crossing from a radius of 60,
    // scaled first by the argument, then by the matrix.
    nodes_[0].box = {1, 1, 60};  // reaches past the near limit as a box
    nodes_[0].radius = 1.0f;
    float depth[4] = {};
    nnCalcClipSetNodeStatus2(status_, depth, nodes_, 0, &inside_, 1.0f, 1);
    EXPECT_EQ(status_[0], 0x4u);
    EXPECT_FLOAT_EQ(depth[0], 10.0f);  // z + lz
    uint32_t s[4] = {};
    nnCalcClipSetNodeStatus(s, nodes_, 0, &inside_, 1.0f, NNE_CLIPMODE_SPHERE_ONLY);
    EXPECT_EQ(s[0], 0x2u);
    nodes_[0].type |= NNE_NODETYPE_CLIP_BOX_OFF;
    // Status bits accumulate, so the word is cleared before the next mode.
    s[0] = 0;
    nnCalcClipSetNodeStatus(s, nodes_, 0, &inside_, 60.0f, 1);  // radius times the scale
    EXPECT_EQ(s[0], 0x4u);
    NNS_MTX44 big = inside_;
    nnScaleMatrix(&big, &big, 60, 60, 60);
    s[0] = 0;
    nnCalcClipSetNodeStatus(s, nodes_, 0, &big, 1.0f, NNE_CLIPMODE_MATRIX_SCALE);
    EXPECT_EQ(s[0], 0x4u);
    nodes_[0].radius = 0.0f;
    s[0] = 0;
    depth[0] = 7.0f;
    nnCalcClipSetNodeStatus2(s, depth, nodes_, 0, &outside_, 1.0f, 1);
    EXPECT_EQ(s[0], 0u);
    EXPECT_EQ(depth[0], 7.0f);
}

TEST_F(NnClipStatus, StatusFlagWalkCoversSiblingsAndDescendants)
{
    // The flag walk takes no arrays, so it relies on this call having made them current. Mode 0
    // does that without testing, which leaves the words at 0.
    nnCalcClipSetNodeStatus(status_, nodes_, 0, &inside_, 1.0f, 0);
    nnSetUpNodeStatusListFlag(2, 0x100);
    EXPECT_EQ(status_[1], 0u);
    EXPECT_EQ(status_[2], 0x100u);
    EXPECT_EQ(status_[3], 0x100u);
    nnSetUpNodeStatusListFlag(0, 0x200);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(status_[i] & 0x200) << i;
}

TEST_F(NnClip, ObjectClipPlacesTheBoundingSphereByTheRootNode)
{
    NNS_NODE root = {};
    root.parent = root.child = root.sibling = -1;
    root.translation = {0, 0, -50};
    root.scale = {1, 1, 1};
    root.inv_init_mtx = nngUnitMatrix;
    NNS_OBJECT object = {};
    object.radius = 5.0f;
    object.node_count = 1;
    object.nodes = &root;
    EXPECT_EQ(nnCheckObjectClip(&object, nullptr), 2);
    root.translation = {0, 0, 50};
    EXPECT_EQ(nnCheckObjectClip(&object, nullptr), 1);
    root.type = NNE_NODETYPE_NO_TRANSLATION;
    EXPECT_EQ(nnCheckObjectClip(&object, nullptr), 0);  // at the eye: across near
    object.radius = 0.0f;
    EXPECT_EQ(nnCheckObjectClip(&object, nullptr), 0);
    object.radius = 5.0f;
    root.type = NNE_NODETYPE_WORLD_PALETTE;
    // Without the flag this offset adds to the translation: -50 + 1000 puts the sphere at z = 950,
    // outside.
    root.inv_init_mtx.m[14] = 1000.0f;  // ignored with flag 0x8
    root.translation = {0, 0, -50};
    EXPECT_EQ(nnCheckObjectClip(&object, nullptr), 2);
    root.type = 0;
    EXPECT_EQ(nnCheckObjectClip(&object, nullptr), 1);

    // A motion moves the root to z = -50 at frame 5.
    root.inv_init_mtx = nngUnitMatrix;
    root.type = 0;
    root.translation = {0, 0, 0};
    // With repetition over 10 frames, frame 15 is frame 5, halfway from 0 to -100. The rest pose
    // at z = 0 crosses the near limit, so a result of 0 shows that the motion was not applied.
    const NNS_KEY_F1 keys[] = {{0, 0}, {10, -100}};
    NNS_SUBMOTION sub = {NNE_SMOTTYPE_TRANSLATION_Z, NNE_MOTIONIP_LINEAR | NNE_MOTIONTYPE_REPEAT, 0, 0, 10, 0, 10, 2, 0, keys};
    NNS_MOTION motion = {NNE_MOTIONTYPE_NODE | NNE_MOTIONTYPE_REPEAT, 0, 10, 1, &sub};
    EXPECT_EQ(nnCheckObjectClipMotion(&object, &motion, 15.0f, nullptr), 2);
    EXPECT_EQ(nngSubMotIdx, 0);
    EXPECT_EQ(nnCheckObjectClipMotion(&object, nullptr, 5.0f, nullptr), 0);
    motion.type = NNE_MOTIONTYPE_NODE | NNE_MOTIONTYPE_NOREPEAT;
    EXPECT_EQ(nnCheckObjectClipMotion(&object, &motion, 15.0f, nullptr), 0);  // initial pose
    motion.type = NNE_MOTIONTYPE_CAMERA | NNE_MOTIONTYPE_REPEAT;
    // A camera motion is refused with -1 instead of falling back to the rest pose.
    EXPECT_EQ(nnCheckObjectClipMotion(&object, &motion, 5.0f, nullptr), -1);
    motion.type = NNE_MOTIONTYPE_NODE;
    nngSubMotIdx = 0;
    EXPECT_EQ(nnCheckObjectClipMotionCore(&object, &motion, 5.0f, nullptr), 2);
}

}  // namespace
