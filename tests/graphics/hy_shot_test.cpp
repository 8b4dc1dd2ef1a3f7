/*
 * Builds matrix shots and posture shots for small node hierarchies and compares them with matrices
 * composed separately through nntest. A shot is a block of raw bytes, sized from the model and
 * laid out by an init call, which must happen before a maker fills it. Node matrices are made
 * straight from the model, from one motion, from two linked motions, or from a posture shot, and
 * the paths are checked against each other. The node callback is global state shared by the tests,
 * so the fixture puts a harmless one back after each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/hy_callback.h"
#include "graphics/hy_model.h"
#include "graphics/hy_shot.h"
#include "graphics/kf_varn/kf_notify.h"
#include "tests/graphics/hy_object_manager_fixture.h"
#include "tests/graphics/nn_model_file.h"
#include "tests/model/nnpose_fixture.h"

namespace {

using hytest::NodeSpec;
using nntest::Mat;

const NNS_VEC3 ONE = {1, 1, 1};

// A posed hierarchy: a root, a child, a grandchild that inherits no
// rotation or scale (0x1000) and one that drops the inherited x scale.
std::vector<NodeSpec> posedNodes() {
    // A row holds the parent's index (-1 for the root), translation, rotation, scale and,
    // optionally, the node flags. Parents come before their children.
    return {
        {-1, {1, 2, 3}, {0x1000, 0, 0}, {1, 2, 1}},
        {0, {0, 1, 0}, {0, 0x2000, 0}, {2, 1, 1}},
        {1, {1, 0, 0}, {0, 0, 0x800}, {1, 1, 3}, 0x1000},
        {1, {0, 0, 2}, {0x400, 0, 0}, {1, 1, 1}, 0x40000},
    };
}

// n nodes, each the child of the one before.
std::vector<NodeSpec> chain(int n) {
    std::vector<NodeSpec> nodes;
    for (int i = 0; i < n; i++) {
        // The parent is the previous index, so chain(3) has the parents -1, 0 and 1; the first
        // node becomes the root.
        nodes.push_back({i - 1, {0, 0, 0}, {0, 0, 0}, ONE});
    }
    return nodes;
}

Mat localTRS(const NodeSpec& n) {
    // Translation is left out on purpose of the product: callers apply it to the parent matrix
    // first, so they can alter the inherited rotation or scale between the two steps.
    return nntest::mul(nntest::rotOrder(n.r, n.flags), nntest::scale(n.s.x, n.s.y, n.s.z));
}

class ShotTest : public hytest::ObjectManagerTest {
protected:
    void TearDown() override {
        // recordNode may still be installed at this point and would go on writing to g_log and
        // shifting node 1 in later tests.
        HyCallbackSetModelFunction(&ignoreNode);
        hytest::ObjectManagerTest::TearDown();
    }

    HyModel* model(const std::vector<NodeSpec>& nodes, int palette = -1) {
        // The file image is a local of this function, so the model must not depend on it after
        // construction.
        std::vector<uint32_t> file = hytest::modelFile(nodes, 0, false, palette);
        HyModel* m = keep(new HyModel(file.data(), 0));
        EXPECT_EQ(m->GetReadyWord(), 3u);
        return m;
    }
    HyMotion* motion(const std::vector<std::pair<int, std::vector<hytest::KeyF>>>& channels) {
        std::vector<uint32_t> file = hytest::motionFile(channels);
        return keep(new HyMotion(file.data()));
    }
    HyNnMatrixShot* matrixShot(HyModel* m) {
        // The block is filled with 0xAB so that anything the init call has to clear shows up if it
        // doesn't. blocks_ keeps the memory alive for the test; when it grows, the inner vectors
        // are moved and their buffers stay put, so shot pointers handed out earlier remain valid.
        std::vector<uint8_t>& block = blocks_.emplace_back(HyMatrixShotGetSize(m) + 16, 0xAB);
        auto* shot = reinterpret_cast<HyNnMatrixShot*>(block.data());
        HyInitMatrixShot(shot, m);
        return shot;
    }
    HyPostureShot* postureShot(HyModel* m) {
        // Exactly the reported size with no slack, unlike the matrix shot's block, and zeroed.
        std::vector<uint8_t>& block = blocks_.emplace_back(HyPostureShotGetSize(m), 0);
        auto* shot = reinterpret_cast<HyPostureShot*>(block.data());
        HyInitPostureShot(shot, m);
        return shot;
    }
    static void ignoreNode(int, KfMatrixNNGL*, uint32_t) {}

    std::vector<std::vector<uint8_t>> blocks_;
};

struct CallbackLog {
    std::vector<int> nodes;
    std::vector<uint32_t> params;
};
// Global because the callback is a plain function pointer with no user data; a test clears it
// before recording.
CallbackLog g_log;

void recordNode(int node, KfMatrixNNGL* m, uint32_t param) {
    g_log.nodes.push_back(node);
    g_log.params.push_back(param);
    if (node == 1) {
        // Element 12 is the x translation of a column-major matrix. Shifting node 1 lets a test
        // see whether its children pick the change up.
        m->m[12] += 100.0f;
    }
}

TEST_F(ShotTest, SizesFollowTheNodeAndPaletteCounts) {
    HyModel* m = model(chain(10), 8);
    // For 10 nodes and 8 palette entries: a 28-byte header, 640 and 512 bytes of 64-byte matrices,
    // 20 of 16-bit flags, then two arrays of 40. The sum is 1280.
    EXPECT_EQ(HyMatrixShotGetSize(m), 1280u);
    EXPECT_EQ(HyPostureShotGetSize(m), 528u);
    HyNnMatrixShot* shot = matrixShot(m);
    EXPECT_EQ(HyMatrixShotGetSizeMatrixShot(shot), 1280u);
    EXPECT_EQ(HyMatrixShotGetSizeMatrixShot(nullptr), 0u);
}

TEST_F(ShotTest, InitLaysTheArraysOutBackToBackAndClearsTheNodeFlags) {
    HyModel* m = model(chain(10), 8);
    HyNnMatrixShot* shot = matrixShot(m);
    auto* base = reinterpret_cast<uint8_t*>(shot);
    EXPECT_EQ(shot->nodeCount, 10);
    EXPECT_EQ(shot->paletteCount, 8);
    // Offsets follow from the array sizes with no padding: 28, then 28 + 640 = 668, then 668 + 512
    // = 1180 for the flags, 1200 for the status words and 1240 for the last list, which ends at
    // 1280.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(shot->nodeMatrices), base + 28);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(shot->palette), base + 28 + 640);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(shot->nodeFlags), base + 28 + 640 + 512);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(shot->nodeStatus), base + 28 + 1152 + 20);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(shot->nodeList2), base + 28 + 1152 + 60);
    for (int i = 0; i < 10; i++) {
        // A real check, because matrixShot() filled the block with 0xAB before the init call.
        EXPECT_EQ(shot->nodeFlags[i], 0) << i;
    }
    HyPostureShot* posture = postureShot(m);
    EXPECT_EQ(posture->nodeCount, 10);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(posture->trs), reinterpret_cast<uint8_t*>(posture) + 16);
    // Each node's trs takes 48 bytes, so ten of them end at 16 + 480 = 496, leaving 32 of the 528
    // bytes from nodeWords on.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(posture->nodeWords), reinterpret_cast<uint8_t*>(posture) + 16 + 480);
}

TEST_F(ShotTest, GetMatrixNotifiesAndReturnsNullOutsideTheNodes) {
    HyModel* m = model(posedNodes());
    HyNnMatrixShot* shot = matrixShot(m);
    int before = _hyNotifyGetLast(nullptr, nullptr);
    int code = 0;
    EXPECT_EQ(HyMatrixShotGetMatrix(shot, 0), shot->nodeMatrices);
    // The getter notifies on a successful call too: index 0 returns its matrix and still raises
    // the count by one with code 119.
    EXPECT_EQ(_hyNotifyGetLast(nullptr, &code), before + 1);
    EXPECT_EQ(code, 119);
    // Four nodes make 0 to 3 the valid range, so 4 and -1 probe the first index beyond either end.
    EXPECT_EQ(HyMatrixShotGetMatrix(shot, 4), nullptr);
    EXPECT_EQ(HyMatrixShotGetMatrix(shot, -1), nullptr);
    EXPECT_EQ(HyMatrixShotSetMatrix(), 0);
}

TEST_F(ShotTest, NodeMatricesEqualIndependentlyComposedOnes) {
    std::vector<NodeSpec> nodes = posedNodes();
    HyModel* m = model(nodes);
    HyNnMatrixShot* shot = matrixShot(m);
    // This maker reports 0 here, while the posture-based calls below report 1; the results are not
    // interchangeable as success flags.
    EXPECT_EQ(HyMatrixShotMakeByModel(shot, m, nullptr), 0);

    Mat w0 = nntest::mul(nntest::translate(1, 2, 3), localTRS(nodes[0]));
    Mat w1 = nntest::mul(nntest::mul(w0, nntest::translate(0, 1, 0)), localTRS(nodes[1]));
    Mat m2 = nntest::mul(w1, nntest::translate(1, 0, 0));
    Mat unit = nntest::identity();
    // Flag 0x1000 on node 2: the upper 3x3 of the inherited matrix becomes the identity, but the
    // translation stays. The position must therefore be computed with the full parent matrix
    // before the reset.
    for (int c = 0; c < 3; c++) {
        for (int r = 0; r < 3; r++) {
            m2.m[4 * c + r] = unit.m[4 * c + r];
        }
    }
    Mat w2 = nntest::mul(m2, localTRS(nodes[2]));
    Mat m3 = nntest::mul(w1, nntest::translate(0, 0, 2));
    // Flag 0x40000 on node 3 brings the first column back to unit length. That removes the x scale
    // gathered from the parents while their rotation and the other two columns remain.
    nntest::normalizeColumn(&m3, 0);
    Mat w3 = nntest::mul(m3, localTRS(nodes[3]));
    EXPECT_TRUE(nntest::matNear(shot->nodeMatrices[0], w0));
    EXPECT_TRUE(nntest::matNear(shot->nodeMatrices[1], w1));
    EXPECT_TRUE(nntest::matNear(shot->nodeMatrices[2], w2));
    EXPECT_TRUE(nntest::matNear(shot->nodeMatrices[3], w3));

    // The posture path gives the same matrices.
    HyNnMatrixShot* again = matrixShot(m);
    HyPostureShot* posture = postureShot(m);
    EXPECT_EQ(HyPostureShotMakeByModel(posture, m), 1);
    EXPECT_EQ(HyMatrixShotMakeByPostureShot(again, m, posture, nullptr), 1);
    for (int i = 0; i < 4; i++) {
        EXPECT_TRUE(nntest::matNear(again->nodeMatrices[i], shot->nodeMatrices[i], 1e-6)) << i;
    }
}

TEST_F(ShotTest, MotionLinkRateOneGivesMotionAAndRateZeroMotionB) {
    std::vector<NodeSpec> nodes = posedNodes();
    HyModel* m = model(nodes);
    HyMotion* a = motion({{0, {{0, 0}, {10, 10}}}});
    HyMotion* b = motion({{1, {{0, -4}, {10, 6}}}});
    HyNnMatrixShot* shotA = matrixShot(m);
    HyNnMatrixShot* shotB = matrixShot(m);
    HyNnMatrixShot* link = matrixShot(m);
    HyMatrixShotMakeByMotion(shotA, m, a, 3.0f, nullptr);
    HyMatrixShotMakeByMotion(shotB, m, b, 7.0f, nullptr);
    // The curve runs from 0 at frame 0 to 10 at frame 10, so frame 3 gives 3 in place of the
    // model's own 1.
    EXPECT_NEAR(shotA->nodeMatrices[0].m[12], 3.0f, 1e-5);

    // The same shot is reused for the three rates, so each call has to overwrite the node matrices
    // fully.
    HyMatrixShotMakeByMotionLink(link, m, a, 3.0f, b, 7.0f, 1.0f, nullptr);
    for (int i = 0; i < 4; i++) {
        EXPECT_TRUE(nntest::matNear(link->nodeMatrices[i], shotA->nodeMatrices[i], 1e-5)) << i;
    }
    HyMatrixShotMakeByMotionLink(link, m, a, 3.0f, b, 7.0f, 0.0f, nullptr);
    for (int i = 0; i < 4; i++) {
        EXPECT_TRUE(nntest::matNear(link->nodeMatrices[i], shotB->nodeMatrices[i], 1e-5)) << i;
    }
    HyMatrixShotMakeByMotionLink(link, m, a, 3.0f, b, 7.0f, 0.5f, nullptr);
    // Halfway, the root must differ from both ends; this catches a link that merely picks one
    // motion.
    EXPECT_FALSE(nntest::matNear(link->nodeMatrices[0], shotA->nodeMatrices[0], 1e-3));
    EXPECT_FALSE(nntest::matNear(link->nodeMatrices[0], shotB->nodeMatrices[0], 1e-3));

    // The posture makers link the same way.
    HyPostureShot* posture = postureShot(m);
    HyPostureShotMakeByMotionLink(posture, m, a, 3.0f, b, 7.0f, 1.0f);
    HyMatrixShotMakeByPostureShot(link, m, posture, nullptr);
    EXPECT_TRUE(nntest::matNear(link->nodeMatrices[1], shotA->nodeMatrices[1], 1e-5));
    // The posture is both source and destination here. At rate 0 the motion's side wins
    // completely, so nothing of motion a may survive in the result.
    HyPostureShotMakeByPostureShotLink(posture, m, posture, b, 7.0f, 0.0f);
    HyMatrixShotMakeByPostureShot(link, m, posture, nullptr);
    EXPECT_TRUE(nntest::matNear(link->nodeMatrices[1], shotB->nodeMatrices[1], 1e-5));
}

TEST_F(ShotTest, CallbackReachesTreeBits18And19OnlyAndChildrenSeeItsChange) {
    std::vector<NodeSpec> nodes = posedNodes();
    // Node 4 carries model flag 0x4000, which keeps the callback away even though its tree entry
    // below has bit 18 set.
    nodes.push_back({0, {0, 0, 0}, {0, 0, 0}, ONE, 0x4000});
    HyModel* m = model(nodes);
    HyNnMatrixShot* plain = matrixShot(m);
    HyNnMatrixShot* shot = matrixShot(m);
    // Made without a tree and before the callback is installed, as the undisturbed reference.
    HyMatrixShotMakeByModel(plain, m, nullptr);

    g_log = {};
    HyCallbackSetModelFunction(&recordNode);
    // Nodes 1 and 2 have bits 19 and 18 set, so they are reported with their second fields, 11 and
    // 12. Node 3's 0x1000 is neither bit and node 0 has none.
    _tHyNnTree tree[5] = {{0, 10}, {0x80000, 11}, {0x40000, 12}, {0x1000, 13}, {0x40000, 14}};
    HyMatrixShotMakeByModel(shot, m, tree);
    EXPECT_EQ(g_log.nodes, (std::vector<int>{1, 2}));
    EXPECT_EQ(g_log.params, (std::vector<uint32_t>{11, 12}));
    EXPECT_NEAR(shot->nodeMatrices[1].m[12], plain->nodeMatrices[1].m[12] + 100.0f, 1e-4);
    // Node 2 moves by 100 as well although it carries 0x1000, since that flag drops the parent's
    // rotation and scale but not its position. So the callback has to run before the children are
    // computed.
    EXPECT_NEAR(shot->nodeMatrices[2].m[12], plain->nodeMatrices[2].m[12] + 100.0f, 1e-4);
    EXPECT_NEAR(shot->nodeMatrices[0].m[12], plain->nodeMatrices[0].m[12], 1e-6);
}

TEST_F(ShotTest, NodesWithFlag2000KeepTheirOldMatrix) {
    std::vector<NodeSpec> nodes = posedNodes();
    nodes[3].flags = 0x2000;
    HyModel* m = model(nodes);
    HyNnMatrixShot* shot = matrixShot(m);
    KfMatrixNNGL sentinel;
    KfFillMatrix(&sentinel, 7.5f);
    // A value no real node matrix would hold throughout; 7.5 in all 16 elements afterwards proves
    // that the node was skipped.
    shot->nodeMatrices[3] = sentinel;
    HyMatrixShotMakeByModel(shot, m, nullptr);
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(shot->nodeMatrices[3].m[i], 7.5f) << i;
    }
    EXPECT_NE(shot->nodeMatrices[2].m[15], 7.5f);
}

TEST_F(ShotTest, CopyReproducesEveryArrayInTheDestinationsLayout) {
    HyModel* m = model(chain(3), 2);
    HyNnMatrixShot* src = matrixShot(m);
    ASSERT_EQ(src->nodeCount, 3);
    for (int i = 0; i < 3; i++) {
        // Every array gets its own range of values (1 to 3, -1 and -2, 0x100, 0x2000, 0x3000), so
        // a copy landing in the wrong array can't match.
        KfFillMatrix(&src->nodeMatrices[i], float(i + 1));
        src->nodeFlags[i] = uint16_t(0x100 + i);
        src->nodeStatus[i] = 0x2000u + i;
        src->nodeList2[i] = 0x3000u + i;
    }
    for (int i = 0; i < 2; i++) {
        KfFillMatrix(&src->palette[i], float(-i - 1));
    }
    std::vector<uint8_t> block(HyMatrixShotGetSizeMatrixShot(src), 0);
    auto* dst = reinterpret_cast<HyNnMatrixShot*>(block.data());
    ASSERT_EQ(HyMatrixShotCopy(dst, src), 1);
    EXPECT_EQ(dst->nodeCount, 3);
    EXPECT_EQ(dst->paletteCount, 2);
    // The pointers must lead into the destination's own block. Copying the header as it is would
    // leave them aimed at the source.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(dst->nodeMatrices), block.data() + 28);
    EXPECT_EQ(std::memcmp(dst->nodeMatrices, src->nodeMatrices, 3 * 64), 0);
    EXPECT_EQ(std::memcmp(dst->palette, src->palette, 2 * 64), 0);
    EXPECT_EQ(std::memcmp(dst->nodeFlags, src->nodeFlags, 3 * 2), 0);
    EXPECT_EQ(std::memcmp(dst->nodeStatus, src->nodeStatus, 3 * 4), 0);
    EXPECT_EQ(std::memcmp(dst->nodeList2, src->nodeList2, 3 * 4), 0);
    EXPECT_EQ(HyMatrixShotCopy(nullptr, src), 0);
    EXPECT_EQ(HyMatrixShotCopy(dst, nullptr), 0);

    KfMatrixNNGL two[2];
    KfFillMatrix(&two[0], 9.0f);
    KfFillMatrix(&two[1], 10.0f);
    // Writes two matrices starting at node 1, so nodes 1 and 2 become 9 and 10 while node 0 keeps
    // its 1.
    EXPECT_EQ(HyCopyMatrixShotMatrix(dst, 1, two, 2), 1);
    EXPECT_EQ(dst->nodeMatrices[0].m[0], 1.0f);
    EXPECT_EQ(dst->nodeMatrices[1].m[5], 9.0f);
    EXPECT_EQ(dst->nodeMatrices[2].m[5], 10.0f);
}

TEST_F(ShotTest, MotionBlendReplacesTheAnimatedChannels) {
    HyModel* m = model(posedNodes());
    HyMotion* a = motion({{0, {{0, 5}, {10, 5}}}});
    HyPostureShot* posture = postureShot(m);
    HyPostureShotMakeByModel(posture, m);
    EXPECT_EQ(posture->trs[0].translation.x, 1.0f);
    // Blends in place. The motion animates only x of the root's translation, with both keys at 5,
    // so x goes from 1 to 5 whatever the frame and y keeps the model's 2.
    EXPECT_EQ(HyPostureShotMakeByMotionBlend(posture, m, posture, a, 4.0f), 1);
    EXPECT_NEAR(posture->trs[0].translation.x, 5.0f, 1e-5);
    EXPECT_EQ(posture->trs[0].translation.y, 2.0f);
}

}  // namespace
