/*
 * Checks the code that turns a node hierarchy, with or without a motion, into world matrices,
 * palette slots and node status words. A slow reference walks from each node up to the root and
 * composes the expected matrix step by step, and the list, palette and single-node evaluators are
 * compared with it. The fixtures build on each other: one supplies a hierarchy covering the node
 * flags, and another adds channels with poses worked out by hand. A third sets up the global clip
 * volume for the status tests and restores it afterwards.
 */
#include <gtest/gtest.h>

#include <vector>

#include "model/Matrix/nnmatrixpalette.h"
#include "model/Matrix/nntrs.h"
#include "model/Node/nnclip.h"
#include "model/System/nnsystem.h"
#include "tests/model/nnpose_fixture.h"

namespace {

using namespace nntest;

// Values a node is posed with, and whether each part applies.
struct Pose {
    NNS_VEC3 t;
    NNS_ANGLE3 r;
    NNS_VEC3 s;
    // Kept apart from the node's flags because a motion channel can switch on a part that the
    // node's type switches off.
    bool apply_t, apply_r, apply_s;
    // Replaces r by a ready-made matrix, for rotation that is interpolated as a quaternion and has
    // no matching Euler angles.
    bool use_quat_rotation;
    Mat quat_rotation;
};

// A set bit 0x1, 0x2 or 0x4 means that translation, rotation or scale is skipped.
Pose initialPose(const NNS_NODE& n)
{
    return {n.translation, n.rotation, n.scale, !(n.type & 0x1), !(n.type & 0x2), !(n.type & 0x4),
            false, identity()};
}

// World matrix composed step by step from the node's flags and pose.
Mat refWorld(const std::vector<NNS_NODE>& nodes, const std::vector<Pose>& poses, int i,
             const Mat& base)
{
    const NNS_NODE& n = nodes[i];
    const Pose& p = poses[i];
    // The base enters once, at the root. The steps below follow a fixed order, and moving one
    // changes the result for flagged nodes.
    Mat w = n.parent < 0 ? base : refWorld(nodes, poses, n.parent, base);
    if (p.apply_t) {
        // With 0x2000 the node is placed relative to the base instead of its parent. Just the
        // translation elements are replaced, so the parent's rotation and scale still carry
        // through.
        if (n.type & 0x2000) {
            const Mat placed = mul(base, translate(p.t.x, p.t.y, p.t.z));
            for (int k = 12; k < 15; ++k)
                w.m[k] = placed.m[k];
        } else {
            w = mul(w, translate(p.t.x, p.t.y, p.t.z));
        }
    }
    // 0x1000 swaps the inherited rotation and scale for the base's. It comes after the
    // translation, so the parent's axes still decide where the node sits.
    if (n.type & 0x1000) {
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                w.m[4 * c + r] = base.m[4 * c + r];
    }
    // Bits 0x40000, 0x80000 and 0x100000 stand for columns 0, 1 and 2. Normalising before the
    // node's own scale removes the inherited scale alone.
    for (int c = 0; c < 3; ++c)
        if (n.type & (0x40000u << c))
            normalizeColumn(&w, c);
    if (p.apply_r)
        w = mul(w, p.use_quat_rotation ? p.quat_rotation : rotOrder(p.r, n.type));
    if (p.apply_s)
        w = mul(w, scale(p.s.x, p.s.y, p.s.z));
    return w;
}

// A slot normally holds world times inverse bind matrix. With 0x8 it holds the world matrix
// unchanged.
Mat refSlot(const std::vector<NNS_NODE>& nodes, const std::vector<Pose>& poses, int i,
            const Mat& base)
{
    const Mat w = refWorld(nodes, poses, i, base);
    return (nodes[i].type & 0x8) ? w : mul(w, fromNN(nodes[i].inv_init_mtx));
}

// Seven nodes in depth-first order, as model files store them, covering the three rotation orders and the flags 0x1, 0x2,
// 0x4, 0x8, 0x1000, 0x2000 and 0x40000.
std::vector<NNS_NODE> flaggedHierarchy()
{
    // The last argument is the palette slot. The slots are out of node order, and node 3 has -1
    // and so no slot, which exposes code that mixes up node and slot indices.
    std::vector<NNS_NODE> nodes = {
        node(0x0, -1, {1, 2, 3}, {0x1000, 0x2000, 0x800}, {1, 2, 1}, 0),
        node(0x100, 0, {0.5f, 0, -1}, {0x300, 0x1800, 0x2400}, {1.5f, 1, 0.5f}, 1),
        node(0x400 | 0x4, 1, {0, 1, 0}, {0x2000, 0x400, 0x1000}, {3, 3, 3}, 2),
        node(0x2000, 1, {4, 5, 6}, {0, 0, 0x1000}, {1, 1, 1}, -1),
        node(0x1 | 0x8, 3, {9, 9, 9}, {0x100, 0x200, 0x300}, {1, 0.5f, 1}, 5),
        node(0x2 | 0x40000, 0, {2, 0, 0}, {0x4000, 0x500, 0}, {2, 1, 1}, 3),
        node(0x1000, 5, {0, 0, 1}, {0x800, 0, 0}, {1, 1, 1}, 4),
    };
    linkNodes(nodes);
    // Gives each node a different inverse bind matrix, so using a neighbour's would show. These
    // need not match the pose, since the reference uses them as they are.
    for (size_t i = 0; i < nodes.size(); ++i)
        nodes[i].inv_init_mtx =
            toNN(mul(translate(-double(i), 0.5, 0.25), rotX(static_cast<int>(i) * 0x300)));
    return nodes;
}

// Both moves and turns, so the base-relative flags give results that differ from those of a unit
// base.
Mat testBase()
{
    return mul(translate(0, -1, -20), rotY(0x1000));
}

class FlaggedHierarchy : public ::testing::Test {
protected:
    // Members are initialised in declaration order: obj is built from nodes and nnBase from base,
    // so keep them in this sequence.
    std::vector<NNS_NODE> nodes = flaggedHierarchy();
    NNS_OBJECT obj = object(nodes, 6);
    Mat base = testBase();
    NNS_MTX44 nnBase = toNN(base);
    std::vector<Pose> poses;
    Stack stack;

    void SetUp() override
    {
        for (const NNS_NODE& n : nodes)
            poses.push_back(initialPose(n));
    }
};

TEST_F(FlaggedHierarchy, InitialPoseMatchesIndependentComposition)
{
    std::vector<NNS_MTX44> list(nodes.size());
    nnCalcMatrixList(list.data(), &obj, &nnBase);
    std::vector<NNS_MTX44> palette(6);
    nnCalcMatrixPalette(palette.data(), nullptr, &obj, &nnBase, &stack.stack, 0);
    for (int i = 0; i < obj.node_count; ++i) {
        EXPECT_TRUE(matNear(list[i], refWorld(nodes, poses, i, base))) << "list node " << i;
        NNS_MTX44 single;
        nnCalcNodeMatrix(&single, &obj, i, &nnBase);
        EXPECT_TRUE(matNear(single, refWorld(nodes, poses, i, base))) << "node " << i;
        if (nodes[i].matrix_id >= 0) {
            EXPECT_TRUE(matNear(palette[nodes[i].matrix_id], refSlot(nodes, poses, i, base)))
                << "palette node " << i;
        }
    }
    // The walk must pop as often as it pushed, leaving the caller's stack at its bottom.
    EXPECT_EQ(stack.stack.depth, 0u);
}

TEST_F(FlaggedHierarchy, NullBaseIsTheUnitMatrix)
{
    std::vector<NNS_MTX44> list(nodes.size());
    nnCalcMatrixList(list.data(), &obj, nullptr);
    // Nodes 3 and 6 carry 0x2000 and 0x1000, the flags that read the base directly, so they are
    // the ones a missing base would upset.
    EXPECT_TRUE(matNear(list[3], refWorld(nodes, poses, 3, identity())));
    EXPECT_TRUE(matNear(list[6], refWorld(nodes, poses, 6, identity())));
}

TEST_F(FlaggedHierarchy, PaletteFromMatrixListMultipliesBaseAndInverseBind)
{
    std::vector<NNS_MTX44> list(nodes.size());
    nnCalcMatrixList(list.data(), &obj, nullptr);
    std::vector<NNS_MTX44> palette(6);
    nnCalcMatrixPaletteMatrixList(palette.data(), &obj, list.data(), &nnBase);
    // Base x world equals the based world except for the base-relative flags.
    for (int i : {0, 1, 2, 5})
        EXPECT_TRUE(matNear(palette[nodes[i].matrix_id], refSlot(nodes, poses, i, base))) << i;
    nnCalcMatrixPaletteMatrixList(palette.data(), &obj, list.data(), nullptr);
    // Slot 5 belongs to node 4, whose 0x8 flag means its list matrix is taken over without the
    // inverse bind.
    EXPECT_TRUE(matNear(palette[5], list[4]));
    EXPECT_TRUE(matNear(palette[1], mul(fromNN(list[1]), fromNN(nodes[1].inv_init_mtx))));
}

struct Recorded {
    int calls = 0;
    int node = -1;
    const NNS_OBJECT* object = nullptr;
    float value = 0;
};
// The callback is a plain function without a context argument, so its findings go through this
// global, which the test resets first.
Recorded recorded;

void recordUserMotion(NNS_USERMOTIONCALLBACK_VAL* val)
{
    ++recorded.calls;
    recorded.node = val->node_index;
    recorded.object = val->object;
    recorded.value = val->value.f;
}

class FlaggedMotion : public FlaggedHierarchy {
protected:
    // The keys run from frame 0 to frame 10, so linear channels are at half their span at frame 5.
    // The submotions are built from these arrays and the motion from the submotions, so the
    // declaration order matters here as well.
    NNS_KEY_A32_3 rot0[2] = {{0, 0, 0, 0}, {10, 0x2000, 0x1000, -0x800}};
    NNS_KEY_F3 trans1[2] = {{0, 0, 0, 0}, {10, 2, 4, -6}};
    NNS_KEY_F3 scale2[2] = {{0, 1, 1, 1}, {10, 3, 1, 2}};
    NNS_KEY_S32 hide2[1] = {{0, 1}};
    NNS_KEY_F1 user3[2] = {{0, 0}, {10, 8}};
    NNS_KEY_F1 transx4[2] = {{0, 0}, {10, 4}};
    NNS_KEY_A32_1 rotx5[2] = {{0, 0}, {10, 0x4000}};
    NNS_KEY_A32_3 slerp6[2] = {{0, 0, 0, 0}, {10, 0, 0x4000, 0}};
    std::vector<NNS_SUBMOTION> subs = {
        sub(NNE_SMOTTYPE_ROTATION_XYZ, NNE_MOTIONIP_LINEAR, 0, 2, rot0),
        sub(NNE_SMOTTYPE_TRANSLATION_XYZ, NNE_MOTIONIP_LINEAR, 1, 2, trans1),
        sub(NNE_SMOTTYPE_SCALE_XYZ, NNE_MOTIONIP_LINEAR, 2, 2, scale2),
        sub(NNE_SMOTTYPE_NODEHIDE, NNE_MOTIONIP_CONSTANT, 2, 1, hide2),
        sub(NNE_SMOTTYPE_USER_FLOAT, NNE_MOTIONIP_LINEAR, 3, 2, user3),
        sub(NNE_SMOTTYPE_TRANSLATION_X, NNE_MOTIONIP_LINEAR, 4, 2, transx4),
        sub(NNE_SMOTTYPE_ROTATION_X, NNE_MOTIONIP_LINEAR, 5, 2, rotx5),
        sub(NNE_SMOTTYPE_ROTATION_XYZ, NNE_MOTIONIP_QUAT_SLERP, 6, 2, slerp6),
    };
    NNS_MOTION mot = motion(subs);

    // The poses at frame 5, worked out by hand from the keys.
    void animatePoses()
    {
        // Half of (0x2000, 0x1000, -0x800).
        poses[0].r = {0x1000, 0x800, -0x400};
        poses[1].t = {1, 2, -3};
        poses[2].s = {2, 1, 1.5f};
        // Node 2 has 0x4 and skips its own scale, but a scale channel makes scale apply: halfway
        // from (1, 1, 1) to (3, 1, 2) is (2, 1, 1.5).
        poses[2].apply_s = true;
        // The channel drives x alone, to 4 / 2 = 2. Once translation applies, y and z come from
        // the node's stored 9, although 0x1 had hidden them.
        poses[4].t = {2, 9, 9};
        poses[4].apply_t = true;
        // The same holds for rotation: x is half of 0x4000, and y keeps the node's stored 0x500.
        poses[5].r = {0x2000, 0x500, 0};
        poses[5].apply_r = true;
        poses[6].use_quat_rotation = true;
        // Halfway along the arc from no turn to 0x4000 about Y is 0x2000 about Y.
        poses[6].quat_rotation = rotY(0x2000);
    }
    // The callback is global state, so it is cleared to keep it out of later tests.
    void TearDown() override { nnSetNodeUserMotionCallback(nullptr); }
};

TEST_F(FlaggedMotion, MotionPoseMatchesIndependentCompositionInEveryEvaluator)
{
    animatePoses();
    std::vector<NNS_MTX44> list(nodes.size()), palette(6);
    nnCalcMatrixListMotion(list.data(), &obj, &mot, 15.0f, &nnBase);  // repeat: frame 5
    nnCalcMatrixPaletteMotion(palette.data(), nullptr, &obj, &mot, 5.0f, &nnBase, &stack.stack, 0);
    for (int i = 0; i < obj.node_count; ++i) {
        const Mat want = refWorld(nodes, poses, i, base);
        EXPECT_TRUE(matNear(list[i], want)) << "list node " << i;
        NNS_MTX44 single;
        nnCalcNodeMatrixMotion(&single, &obj, i, &mot, 5.0f, &nnBase);
        EXPECT_TRUE(matNear(single, want)) << "node " << i;
        if (nodes[i].matrix_id >= 0) {
            EXPECT_TRUE(matNear(palette[nodes[i].matrix_id], refSlot(nodes, poses, i, base)))
                << "palette node " << i;
        }
    }
}

TEST_F(FlaggedMotion, MotionThatDoesNotPlayGivesTheInitialPose)
{
    mot.type = NNE_MOTIONTYPE_NODE | NNE_MOTIONTYPE_NOREPEAT;
    std::vector<NNS_MTX44> palette(6), initial(6);
    std::vector<uint32_t> status(nodes.size(), 0), initial_status(nodes.size(), 0);
    // Frame 10 holds the last keys, yet a once-only motion already counts as over there. The
    // result must equal the plain palette exactly, and the hide channel must not set its status
    // bit either.
    nnCalcMatrixPaletteMotion(palette.data(), status.data(), &obj, &mot, 10.0f, &nnBase,
                              &stack.stack, 0);
    nnCalcMatrixPalette(initial.data(), initial_status.data(), &obj, &nnBase, &stack.stack, 0);
    for (int k = 0; k < 6; ++k)
        EXPECT_TRUE(matNear(palette[k], initial[k], 0.0)) << k;
    EXPECT_EQ(status, initial_status);
}

TEST_F(FlaggedMotion, MotionWithoutTheNodeBitWritesNothing)
{
    mot.type = NNE_MOTIONTYPE_CAMERA | NNE_MOTIONTYPE_REPEAT;
    // A scale of 7 is unlike any result here, so a matrix still equal to it was not written.
    NNS_MTX44 marker = toNN(scale(7, 7, 7));
    std::vector<NNS_MTX44> palette(6, marker), list(nodes.size(), marker);
    nnCalcMatrixPaletteMotion(palette.data(), nullptr, &obj, &mot, 5.0f, &nnBase, &stack.stack, 0);
    nnCalcMatrixListMotion(list.data(), &obj, &mot, 5.0f, &nnBase);
    NNS_MTX44 single = marker;
    nnCalcNodeMatrixMotion(&single, &obj, 2, &mot, 5.0f, &nnBase);
    for (int k = 0; k < 6; ++k)
        EXPECT_TRUE(matNear(palette[k], marker, 0.0));
    EXPECT_TRUE(matNear(list[5], marker, 0.0));
    EXPECT_TRUE(matNear(single, marker, 0.0));
}

TEST_F(FlaggedMotion, HideChannelSetsStatusBitOfItsNodeOnly)
{
    std::vector<NNS_MTX44> palette(6);
    std::vector<uint32_t> status(nodes.size(), 0);
    nnCalcMatrixPaletteMotion(palette.data(), status.data(), &obj, &mot, 5.0f, &nnBase,
                              &stack.stack, 0);
    for (int i = 0; i < obj.node_count; ++i)
        EXPECT_EQ(status[i], i == 2 ? NNE_NODESTATUS_HIDE : 0u) << i;
}

TEST_F(FlaggedMotion, UserChannelReportsThePaletteWalksObject)
{
    recorded = {};
    nnSetNodeUserMotionCallback(recordUserMotion);
    std::vector<NNS_MTX44> palette(6);
    nnCalcMatrixPaletteMotion(palette.data(), nullptr, &obj, &mot, 5.0f, &nnBase, &stack.stack, 0);
    // Node 3 has no palette slot, but its user channel is still evaluated, once, with half of the
    // final key of 8.
    EXPECT_EQ(recorded.calls, 1);
    EXPECT_EQ(recorded.node, 3);
    EXPECT_EQ(recorded.object, &obj);
    EXPECT_EQ(nngCurrentMotionObject, &obj);
    EXPECT_FLOAT_EQ(recorded.value, 4.0f);
}

TEST(NnMatrixPalette, WalkStopsInsteadOfOverflowingAShallowStack)
{
    std::vector<NNS_NODE> nodes;
    // Builds a single chain, each node the child of the one before and one unit further along Z,
    // so depth grows with the index.
    for (int i = 0; i < 6; ++i)
        nodes.push_back(node(0, i - 1, {0, 0, 1}, {0, 0, 0}, {1, 1, 1}, i));
    linkNodes(nodes);
    NNS_OBJECT obj = object(nodes, 6);
    Stack shallow(3);
    const NNS_MTX44 marker = toNN(scale(7, 7, 7));
    std::vector<NNS_MTX44> palette(6, marker);
    nnCalcMatrixPalette(palette.data(), nullptr, &obj, nullptr, &shallow.stack, 0);
    EXPECT_TRUE(matNear(palette[2], translate(0, 0, 3)));
    // Three levels fit, so node 2 lands at z = 3 and the walk ends before node 3. Its slot keeps
    // the marker, and the stack is still unwound to 0.
    EXPECT_TRUE(matNear(palette[3], marker, 0.0));
    EXPECT_EQ(shallow.stack.depth, 0u);
}

TEST(NnMatrixPalette, MultiplyMatricesAppliesTheMatrixOnTheLeft)
{
    const NNS_MTX44 m = toNN(mul(translate(1, 2, 3), rotZ(0x1000)));
    NNS_MTX44 src[2] = {toNN(scale(2, 2, 2)), toNN(translate(0, 1, 0))};
    NNS_MTX44 dst[3];
    dst[2] = toNN(scale(5, 5, 5));
    // The count is 2, so the third entry of dst has to keep its scale of 5.
    nnCalcMultiplyMatrices(dst, &m, src, 2);
    EXPECT_TRUE(matNear(dst[0], mul(fromNN(m), scale(2, 2, 2))));
    EXPECT_TRUE(matNear(dst[1], mul(fromNN(m), translate(0, 1, 0))));
    EXPECT_TRUE(matNear(dst[2], scale(5, 5, 5), 0.0));
    nnCalcMatrixPaletteMultiplyMatrix(src, &m, src, 2);  // in place
    EXPECT_TRUE(matNear(src[0], dst[0], 0.0));
    // With no source list, the sources count as unit matrices and each destination becomes the
    // matrix itself.
    nnCalcMatrixListMultiplyMatrix(dst, &m, nullptr, 3);
    for (const NNS_MTX44& d : dst)
        EXPECT_TRUE(matNear(d, m, 0.0));
}

// Three nodes straight down -Z in view space: the second is inside the
// default view volume, the third far behind the far limit.
class StatusLists : public ::testing::Test {
protected:
    std::vector<NNS_NODE> nodes;
    NNS_OBJECT obj;
    Stack stack;
    NNS_CLIP saved_clip;
    int saved_type;
    NNS_MTX44 saved_projection;
    void SetUp() override
    {
        // A perspective volume of 90 degrees both ways, near 1 and far 10000.
        saved_clip = nngClip3d;
        saved_type = nngProjectionType;
        saved_projection = nngProjectionMatrix;
        // Projection matrix and type are set before the clip planes are computed, because the
        // planes are derived from them.
        nngProjectionMatrix = nngUnitMatrix;
        nngProjectionType = NNE_PROJECTION_PERSPECTIVE;
        nnSetClipPlane();
        nnSetClipZ(1.0f, 10000.0f);

        // Translations add up along the chain: node 1 is at z = -50 and node 2 at -40050, past the
        // far limit of 10000.
        nodes = {node(0, -1, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0),
                 node(0x40, 0, {0, 0, -50}, {0, 0, 0}, {1, 1, 1}, 1),
                 node(0x80, 1, {0, 0, -40000}, {0, 0x2000, 0}, {1, 1, 1}, 2)};
        linkNodes(nodes);
        for (NNS_NODE& n : nodes)
            n.radius = 1.0f;
        // Inverse bind matrices of the bind pose.
        nodes[1].inv_init_mtx = toNN(translate(0, 0, 50));
        // The inverse undoes the steps in reverse: the translation by 40050 acts first, then the
        // turn back by 0x2000.
        nodes[2].inv_init_mtx = toNN(mul(rotY(-0x2000), translate(0, 0, 40050)));
        obj = object(nodes, 3);
    }
    void TearDown() override
    {
        nngClip3d = saved_clip;
        nngProjectionType = saved_type;
        nngProjectionMatrix = saved_projection;
        // Runs after the projection is restored, so the planes match it again rather than the
        // test's volume.
        nnSetClipPlane();
    }
};

// Status comes by three routes: during the walk, from a finished palette, and from the inverse
// bind matrices alone. In the bind pose each slot is world times its own inverse, a unit matrix,
// so the palette route has to undo the inverse bind to find that node 2 is outside.
TEST_F(StatusLists, BindPosePaletteAndInitialPoseGiveTheSameClipResults)
{
    const int clip = NNE_CLIPMODE_ALL_NODES;
    std::vector<NNS_MTX44> palette(3);
    std::vector<uint32_t> walk(3, 0), from_palette(3, 0), bind(3, 0);
    nnCalcMatrixPalette(palette.data(), walk.data(), &obj, nullptr, &stack.stack, clip);
    nnCalcNodeStatusListMatrixPalette(from_palette.data(), palette.data(), &obj, clip);
    nnCalcNodeStatusListInitialPose(bind.data(), &obj, nullptr, clip);
    EXPECT_TRUE(walk[1] & NNE_NODESTATUS_INSIDE);
    EXPECT_TRUE(walk[2] & NNE_NODESTATUS_OUTSIDE);
    EXPECT_EQ(from_palette, walk);
    EXPECT_EQ(bind, walk);
}

TEST_F(StatusLists, ClipFlagsZeroRecordOnlyHiddenNodes)
{
    nodes[1].type |= NNE_NODETYPE_HIDE;
    std::vector<NNS_MTX44> palette(3);
    std::vector<uint32_t> status(3, 0);
    nnCalcMatrixPalette(palette.data(), status.data(), &obj, nullptr, &stack.stack, 0);
    // With no clip mode requested, the hide flag is recorded but no inside or outside bits appear.
    EXPECT_EQ(status, (std::vector<uint32_t>{0, NNE_NODESTATUS_HIDE, 0}));
}

TEST_F(StatusLists, WorldPaletteNodeStatusUsesItsSlotUnchanged)
{
    // Replaces the node's earlier flags. Its inverse bind matrix is still filled in but must now
    // be ignored, both in the slot and when the status is computed.
    nodes[2].type = 0x8;
    std::vector<NNS_MTX44> palette(3);
    nnCalcMatrixPalette(palette.data(), nullptr, &obj, nullptr, &stack.stack, 0);
    EXPECT_TRUE(matNear(palette[2], mul(translate(0, 0, -40050), rotY(0x2000))));
    // Move the slot inside the volume: the status follows the slot itself.
    palette[2] = toNN(translate(0, 0, -30));
    std::vector<uint32_t> status(3, 0);
    nnCalcNodeStatusListMatrixPalette(status.data(), palette.data(), &obj, NNE_CLIPMODE_ALL_NODES);
    EXPECT_TRUE(status[2] & NNE_NODESTATUS_INSIDE);
}

}  // namespace
