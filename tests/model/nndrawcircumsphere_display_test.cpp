#include <gtest/gtest.h>

#include <vector>

#include "model/DrawPrim/nndrawprimitive.h"
#include "model/Matrix/nntrs.h"
#include "model/Node/nnclip.h"
#include "model/Node/nndrawcircumsphere.h"
#include "model/Node/nnnode.h"
#include "model/System/nnsystem.h"
#include "tests/model/nndrawgl_fixture.h"

namespace {

using nntest::Rgba;


enum class Hue { None, White, Green, Yellow, Magenta, Red, Other };

Hue hueOf(Rgba p)
{
    const bool r = p.r > 40, g = p.g > 40, b = p.b > 40;
    if (!r && !g && !b)
        return p.r + p.g + p.b < 12 ? Hue::None : Hue::Other;
    if (r && g && b)
        return Hue::White;
    if (g && p.r < 10 && p.b < 10)
        return Hue::Green;
    if (r && g && p.b < 10)
        return Hue::Yellow;
    if (r && b && p.g < 10)
        return Hue::Magenta;
    if (r && p.g < 10 && p.b < 10)
        return Hue::Red;
    return Hue::Other;
}

NNS_NODE makeNode(int16_t child, int16_t sibling, float x, float y, float z, float radius, uint32_t type = 0)
{
    NNS_NODE n = {};
    n.type = type;
    n.matrix_id = -1;
    n.parent = -1;
    n.child = child;
    n.sibling = sibling;
    n.translation = {x, y, z};
    n.scale = {1, 1, 1};
    nnMakeUnitMatrix(&n.inv_init_mtx);
    n.radius = radius;
    return n;
}

// GL draws to 1000 but the clip volume ends at 50, so bounds beyond the
// clip volume still show.
class BoundsGL : public nntest::ViewGL {
protected:
    void SetUp() override
    {
        setUpView(1000.0f, 1.0f, 50.0f);
        nnSetPrimitiveBlend(NNE_PRIM_BLEND_ALPHA);
        nnSetUpMatrixStack(&stack_, stack_block_, 16);

        // 0: root at depth 10, wholly inside.
        // 1: its child up left, a box, inside.
        // 2: down right across the right side.
        // 3: beyond the clip volume's far end, down left.
        // 4: up right, hiding its tree; 5: its child.
        nodes_[0] = makeNode(1, -1, 0, 0, -10, 2);
        nodes_[1] = makeNode(-1, 2, -5, 5, 0, 1, NNE_NODETYPE_CLIP_BOX);
        nodes_[1].box = {1.5f, 1.5f, 1.5f};
        nodes_[2] = makeNode(-1, 3, 9, -5, 0, 2);
        nodes_[3] = makeNode(-1, 4, -30, -30, -50, 8);
        nodes_[4] = makeNode(5, -1, 5, 5, 0, 1.5f, NNE_NODETYPE_HIDE_TREE);
        nodes_[5] = makeNode(-1, -1, 0, -3, 0, 1);
        object_ = {};
        object_.center = {0, 0, 0};
        object_.radius = 4;
        object_.node_count = 6;
        object_.nodes = nodes_;
    }
    // Colours found in the square of half size h around screen pixel (x, y).
    std::vector<Hue> huesAround(int x, int y, int h) const
    {
        std::vector<Hue> found;
        for (int py = y - h; py <= y + h; ++py)
            for (int px = x - h; px <= x + h; ++px)
                if (px >= 0 && py >= 0 && px < kSize && py < kSize)
                    found.push_back(hueOf(frame_->screenPixel(px, py)));
        return found;
    }
    // At least min pixels of the hue around (x, y) and no pixel of another colour.
    ::testing::AssertionResult only(Hue hue, int x, int y, int h, int min = 6) const
    {
        int count = 0, others = 0;
        for (Hue k : huesAround(x, y, h)) {
            count += k == hue;
            others += k != hue && k != Hue::None;
        }
        if (count >= min && others == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << count << " pixels of the colour and " << others << " of others";
    }
    ::testing::AssertionResult empty(int x, int y, int h) const
    {
        int lit = 0;
        for (Hue k : huesAround(x, y, h))
            lit += k != Hue::None;
        if (lit == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << lit << " pixels lit";
    }
    int stackDepth() const { return static_cast<int>(stack_.depth); }

    NNS_MTX44 stack_block_[16];
    NNS_MATRIX_STACK stack_;
    NNS_NODE nodes_[6];
    NNS_OBJECT object_;
};

TEST_F(BoundsGL, NodeBoundsAreColouredByClipStateAndHiddenOrOutsideOnesSkipped)
{
    const int depth = stackDepth();
    nnDrawCircumsphere(&object_, nullptr, &stack_, NNE_CIRCUM_NODE);
    EXPECT_EQ(depth, stackDepth());
    EXPECT_TRUE(only(Hue::White, 32, 32, 8));   // inside
    EXPECT_TRUE(only(Hue::White, 16, 16, 7));   // inside, as a box
    EXPECT_TRUE(only(Hue::Green, 59, 48, 5));   // across a side
    EXPECT_TRUE(empty(16, 48, 6));              // outside
    EXPECT_TRUE(empty(48, 20, 8));              // hidden tree

    clear();
    nnDrawCircumsphere(&object_, nullptr, &stack_, NNE_CIRCUM_NODE | NNE_CIRCUM_DRAW_ALL);
    EXPECT_TRUE(only(Hue::White, 32, 32, 8));
    EXPECT_TRUE(only(Hue::Yellow, 16, 48, 6));
    EXPECT_TRUE(only(Hue::Magenta, 48, 16, 5));
    EXPECT_TRUE(only(Hue::Magenta, 48, 26, 4));  // the hidden node's child
    EXPECT_EQ(depth, stackDepth());
    EXPECT_TRUE(frame_->savePng("nndrawcircumsphere_nodes.png"));  // in the test working folder of the build tree
}

TEST_F(BoundsGL, BoxesFollowTheirFlagsUnlessNodesAreForcedToSpheres)
{
    nnDrawCircumsphere(&object_, nullptr, &stack_, NNE_CIRCUM_NODE);
    // The box's corner region is lit; a circle of the node's radius 1 would not reach it.
    int corner = 0;
    for (Hue k : huesAround(11, 11, 2))
        corner += k == Hue::White;
    EXPECT_GT(corner, 0);

    clear();
    nnDrawCircumsphere(&object_, nullptr, &stack_, NNE_CIRCUM_NODE | NNE_CIRCUM_NODE_SPHERE_ONLY);
    EXPECT_TRUE(empty(11, 11, 2));
    EXPECT_TRUE(only(Hue::White, 16, 16, 4, 4));
}

TEST_F(BoundsGL, ObjectSphereAloneLeavesTheStackUntouched)
{
    NNS_MTX44 marker;
    nnMakeTranslateMatrix(&marker, 1, 2, 3);
    nnSetCurrentMatrix(&stack_, &marker);
    nnDrawCircumsphere(&object_, nullptr, &stack_, 0);
    EXPECT_TRUE(empty(32, 32, 31));

    nnDrawCircumsphere(&object_, nullptr, &stack_, NNE_CIRCUM_OBJECT);
    EXPECT_EQ(0, stackDepth());
    EXPECT_FLOAT_EQ(2.0f, nnGetCurrentMatrix(&stack_)->m[13]);
    // Radius 4 at depth 10: a circle 12.8 pixels from the centre, nothing of the nodes.
    int ring = 0;
    for (Hue k : huesAround(32 + 13, 32, 1))
        ring += k == Hue::White;
    EXPECT_GT(ring, 0);
    EXPECT_TRUE(empty(59, 48, 3));

    // With the walk the object sphere is drawn at node 0 beside the node bounds.
    clear();
    nnDrawCircumsphere(&object_, nullptr, &stack_, NNE_CIRCUM_OBJECT | NNE_CIRCUM_NODE);
    EXPECT_TRUE(only(Hue::Green, 59, 48, 5));
    ring = 0;
    for (Hue k : huesAround(32 + 13, 32, 1))
        ring += k == Hue::White;
    EXPECT_GT(ring, 0);
}

TEST_F(BoundsGL, MeshsetSpheresAreDrawnUnderTheirNodesBindMatrix)
{
    NNS_MESHSET meshsets[2] = {};
    meshsets[0].center = {0, -5, 0};
    meshsets[0].radius = 1.5f;
    meshsets[0].node_index = 0;
    meshsets[1].center = {0, 0, 0};
    meshsets[1].radius = 1.0f;
    meshsets[1].node_index = 2;  // its node has no palette slot: not drawn
    NNS_SUBOBJ sub = {0x101, 2, meshsets, 0, nullptr};
    object_.subobj_count = 1;
    object_.subobjs = &sub;
    nodes_[0].matrix_id = 0;
    nnMakeTranslateMatrix(&nodes_[0].inv_init_mtx, -5, 0, 0);
    nnSetCircumsphereColor(NNE_CIRCUM_MESHSET, 3, 1, 0, 0, 1);
    nnDrawCircumsphere(&object_, nullptr, &stack_, NNE_CIRCUM_MESHSET);
    nnSetCircumsphereColor(NNE_CIRCUM_MESHSET, 3, 1, 1, 1, 0.3f);
    // (0, -5) moved by the bind matrix to (-5, -5) at depth 10.
    EXPECT_TRUE(only(Hue::Red, 16, 48, 6));
    EXPECT_TRUE(empty(59, 48, 5));
    EXPECT_TRUE(empty(32, 32, 8));
}

TEST_F(BoundsGL, TRSListAndMotionPosesMatchTheInitialPose)
{
    nnDrawCircumsphere(&object_, nullptr, &stack_, NNE_CIRCUM_NODE | NNE_CIRCUM_DRAW_ALL);
    const std::vector<uint8_t> initial = frame_->rgba();

    std::vector<NNS_TRS> trs(6);
    nnCalcTRSList(trs.data(), &object_);
    clear();
    nnDrawCircumsphereTRSList(&object_, trs.data(), nullptr, &stack_, NNE_CIRCUM_NODE | NNE_CIRCUM_DRAW_ALL);
    EXPECT_EQ(initial, frame_->rgba());

    // A node motion without channels keeps every node at its initial values.
    const NNS_MOTION motion = {NNE_MOTIONTYPE_NODE, 0.0f, 10.0f, 0, nullptr};
    const int depth = stackDepth();
    clear();
    nnDrawCircumsphereMotion(&object_, &motion, 5.0f, nullptr, &stack_, NNE_CIRCUM_NODE | NNE_CIRCUM_DRAW_ALL);
    EXPECT_EQ(initial, frame_->rgba());
    EXPECT_EQ(depth, stackDepth());

    // Moving node 2 inside the view through its TRS entry turns it white.
    trs[2].translation = {6, -5, 0};
    clear();
    nnDrawCircumsphereTRSList(&object_, trs.data(), nullptr, &stack_, NNE_CIRCUM_NODE);
    EXPECT_TRUE(only(Hue::White, 51, 48, 6));

    // A motion of another kind draws nothing.
    const NNS_MOTION camera = {0x2, 0.0f, 10.0f, 0, nullptr};
    clear();
    nnDrawCircumsphereMotion(&object_, &camera, 5.0f, nullptr, &stack_, NNE_CIRCUM_NODE | NNE_CIRCUM_DRAW_ALL);
    EXPECT_TRUE(empty(32, 32, 31));
}

TEST_F(BoundsGL, SingleSpheresAndBoxesTakeTheColourOfTheirClipState)
{
    const NNS_VEC3 centre = {0, 0, -10};
    nnDrawClipSphere(&centre, 2, nullptr);
    EXPECT_TRUE(only(Hue::White, 32, 32, 8));

    // Across the near limit: red.
    clear();
    const NNS_VEC3 close = {0, 0, -1.5f};
    nnDrawClipSphere(&close, 1, nullptr);
    int red = 0;
    for (Hue k : huesAround(32, 32, 31))
        red += k == Hue::Red;
    EXPECT_GT(red, 10);

    // A box placed by a matrix, across the right side: green.
    clear();
    NNS_MTX44 m;
    nnMakeTranslateMatrix(&m, 9, 0, -10);
    const NNS_VEC3 origin = {0, 0, 0};
    nnDrawClipBox(&origin, 2, 2, 2, &m);
    EXPECT_TRUE(only(Hue::Green, 58, 32, 5));
}

}  // namespace
