/*
 * Checks how an object turns a model, motions, links, blends and per-node overrides into node
 * matrices, and which setters mark that result as out of date. Most tests change the object,
 * evaluate it with _calculateNodeMatrix or Calc, and compare translations in the matrix shot with
 * values worked out from two simple motions. The recalculation flag ties the steps together:
 * setters raise it and an evaluation clears it. Other tests cover index limits, the notices raised
 * for bad calls, and that releasing memory never frees a block the object does not hold.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_notify.h"
#include "graphics/kf_varn/kf_vector.h"
#include "system/iz_heapcore.h"
#include "tests/graphics/hy_object_manager_fixture.h"
#include "tests/graphics/nn_model_file.h"
#include "tests/system/iz_print_capture.h"

namespace {

using hytest::NodeSpec;

const NNS_VEC3 ONE = {1, 1, 1};
// Node 0 is the root at the origin and node 1 is its child, shifted by 1 along x. Without a motion
// node 1 therefore lies at x = 1, and the valid node numbers are 0 and 1.
const std::vector<NodeSpec> TWO_NODES = {{-1, {0, 0, 0}, {0, 0, 0}, ONE}, {0, {1, 0, 0}, {0, 0, 0}, ONE}};

KfMatrixNNGL identity() {
    KfMatrixNNGL m;
    KfUnitMatrix(&m);
    return m;
}

// Elements 12, 13 and 14 hold the x, y and z translation; the tests read positions from the same
// places.
KfMatrixNNGL translation(float x, float y, float z) {
    KfMatrixNNGL m = identity();
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

class Object3DTest : public hytest::ObjectManagerTest {
protected:
    void SetUp() override {
        hytest::ObjectManagerTest::SetUp();
        modelFile_ = hytest::modelFile(TWO_NODES);
        otherFile_ = hytest::modelFile(TWO_NODES);
        // Node 1 moves along x: frame f puts it at x = f (motion A) or x = 2f (motion B).
        motionA_ = hytest::motionFile({{1, {{0, 0}, {10, 10}}}});
        motionB_ = hytest::motionFile({{1, {{0, 0}, {10, 20}}}});
        model_ = keep(new HyModel(modelFile_.data(), 0));
        other_ = keep(new HyModel(otherFile_.data(), 0));
        a_ = keep(new HyMotion(motionA_.data()));
        b_ = keep(new HyMotion(motionB_.data()));
        ASSERT_EQ(model_->GetNodeCount(), 2);
    }
    HyObject3D* object(HyModel* model, HyMotion* motion = nullptr) {
        return keep(new HyObject3D(model, motion));
    }
    // Evaluates first and reads afterwards, so the value reflects the latest setters. The result
    // comes from the node memory, not from the matrix shot of the draw state.
    float nodeX(HyObject3D* o, int node) {
        EXPECT_EQ(o->_calculateNodeMatrix(), 1);
        return o->GetNodeMemory()->nodeMatrices[node].m[12];
    }

    std::vector<uint32_t> modelFile_, otherFile_, motionA_, motionB_;
    HyModel* model_ = nullptr;
    HyModel* other_ = nullptr;
    HyMotion* a_ = nullptr;
    HyMotion* b_ = nullptr;
};

TEST_F(Object3DTest, ConstructionGivesTheInitialDrawState) {
    HyObject3D* o = object(model_, a_);
    const HyObject3DDrawState& s = o->GetDrawState();
    EXPECT_EQ(o->GetTypeTag(), HY_OBJECT3D_TAG);
    EXPECT_EQ(s.reserved, 1023u);
    EXPECT_EQ(s.model, model_);
    EXPECT_EQ(s.motion, a_);
    EXPECT_EQ(s.textureNumber, -1);
    EXPECT_NE(s.matrixShot, nullptr);
    EXPECT_NE(s.nodeList, nullptr);
    EXPECT_EQ(o->GetDestroyDelay(), 0);
    EXPECT_TRUE(o->TestStatus(IZ_STATUS_READY));
    // A copy shares the model but gets a matrix shot of its own, so posing one object cannot
    // disturb the other.
    HyObject3D* copy = keep(new HyObject3D(o));
    EXPECT_EQ(copy->GetDrawState().duplicate, 1u);
    EXPECT_EQ(copy->GetDrawState().model, model_);
    EXPECT_NE(copy->GetDrawState().matrixShot, s.matrixShot);
}

TEST_F(Object3DTest, SetLinkClampsTheRate) {
    struct Case {
        float rate, stored;
    } cases[] = {{-0.5f, 0.0f}, {1.7f, 1.0f}, {0.25f, 0.25f}, {0.0f, 0.0f}, {1.0f, 1.0f}};
    for (const Case& c : cases) {
        HyObject3D* o = object(model_, a_);
        o->SetLink(b_, 3.0f, c.rate);
        EXPECT_EQ(o->GetDrawState().linkRate, c.stored) << c.rate;
        EXPECT_EQ(o->GetDrawState().linkMotion, b_);
        EXPECT_EQ(o->GetDrawState().linkFrame, 3.0f);
    }
}

TEST_F(Object3DTest, SetLinkRateWithALinkSetChangesNothing) {
    HyObject3D* o = object(model_, a_);
    o->SetLink(b_, 4.0f, 0.5f);
    ASSERT_EQ(o->_calculateNodeMatrix(), 1);
    // With a link already set, the form that takes only a rate is ignored: the rate stays 0.5 and
    // no recalculation is marked.
    o->SetLink(0.9f);
    EXPECT_EQ(o->GetDrawState().linkMotion, b_);
    EXPECT_EQ(o->GetDrawState().linkFrame, 4.0f);
    EXPECT_EQ(o->GetDrawState().linkRate, 0.5f);
    EXPECT_EQ(o->GetRecalculationFlag(), 0u);
    o->ResetLink();
    EXPECT_EQ(o->GetRecalculationFlag(), 1u);
    o->SetFrameMotion(6.0f);
    o->SetMotion(b_);
    // With no link set, the same form makes one. It takes b_, the motion the object has at this
    // moment, and the frame 6 set before.
    o->SetLink(0.3f);
    EXPECT_EQ(o->GetDrawState().linkMotion, b_);
    EXPECT_EQ(o->GetDrawState().linkFrame, 6.0f);
}

TEST_F(Object3DTest, SetMotionTwiceWithTheSameMotionDoesNotMarkRecalculation) {
    HyObject3D* o = object(model_);
    o->SetMotion(a_);
    o->SetFrameMotion(2.0f);
    ASSERT_EQ(o->_calculateNodeMatrix(), 1);
    ASSERT_EQ(o->GetRecalculationFlag(), 0u);
    // Setting the same motion again leaves the pose valid, so the flag stays 0, but the motion and
    // its frame 2 are still recorded as the previous ones.
    o->SetMotion(a_);
    EXPECT_EQ(o->GetRecalculationFlag(), 0u);
    EXPECT_EQ(o->GetPreviousMotion(), a_);
    EXPECT_EQ(o->GetPreviousFrame(), 2.0f);
    o->SetMotion(b_);
    EXPECT_EQ(o->GetRecalculationFlag(), 1u);
}

TEST_F(Object3DTest, BadNodesLeaveGetNodeConvertedOutputAndGetNodeMatrixWritesIdentity) {
    HyObject3D* o = object(model_, a_);
    KfMatrixNNGL base = translation(1, 2, 3);
    // These are the numbers just outside the valid range 0 to 1. GetNodeConverted leaves the
    // caller's matrix at 7, while GetNodeMatrix overwrites it with the identity; both return 0.
    for (int node : {-1, 2}) {
        KfMatrixNNGL out = translation(7, 7, 7);
        EXPECT_EQ(o->GetNodeConverted(&out, &base, node), 0);
        EXPECT_EQ(out.m[12], 7.0f);
        EXPECT_EQ(o->GetNodeMatrix(&out, node), 0);
        for (int i = 0; i < 16; i++) {
            EXPECT_EQ(out.m[i], identity().m[i]) << node << " " << i;
        }
    }
    KfMatrixNNGL out;
    o->SetFrameMotion(4.0f);
    // Motion A at frame 4 puts node 1 at x = 4. The base adds (1, 2, 3), which gives x = 5 and y =
    // 2.
    ASSERT_EQ(o->GetNodeConverted(&out, &base, 1), 1);
    EXPECT_NEAR(out.m[12], 5.0f, 1e-5);
    EXPECT_NEAR(out.m[13], 2.0f, 1e-5);
}

TEST_F(Object3DTest, UvOffsetsUseTheirTwoIndexConventions) {
    HyObject3D* o = object(model_);
    const HyObject3DDrawState& s = o->GetDrawState();
    // AddUvOffset counts layers from 1, and 0 means the first two elements together. So 0 changes
    // elements 0 and 1 but not 2, and the later call with 1 changes element 0 alone, from 1 to
    // 1.5.
    o->AddUvOffset(0, 1.0f, 2.0f);
    EXPECT_EQ(s.uOffset[0], 1.0f);
    EXPECT_EQ(s.uOffset[1], 1.0f);
    EXPECT_EQ(s.vOffset[1], 2.0f);
    EXPECT_EQ(s.uOffset[2], 0.0f);
    o->AddUvOffset(1, 0.5f, 0.5f);
    EXPECT_EQ(s.uOffset[0], 1.5f);
    EXPECT_EQ(s.uOffset[1], 1.0f);
    // SetUvOffset counts from 0, so 1 is element 1 here. GetUvOffset counts from 1 and reads that
    // same element as layer 2; its form without an index reads element 0.
    o->SetUvOffset(1, 9.0f, 8.0f);
    EXPECT_EQ(s.uOffset[1], 9.0f);
    EXPECT_EQ(s.uOffset[0], 1.5f);
    float u = 0, v = 0;
    o->GetUvOffset(2, &u, &v);
    EXPECT_EQ(u, 9.0f);
    EXPECT_EQ(v, 8.0f);
    o->GetUvOffset(&u, &v);
    EXPECT_EQ(u, 1.5f);
    // For SetUvOffset, -1 means all layers.
    o->SetUvOffset(-1, 3.0f, 4.0f);
    for (int i = 0; i < HY_OBJECT3D_UV_LAYERS; i++) {
        EXPECT_EQ(s.uOffset[i], 3.0f);
        EXPECT_EQ(s.vOffset[i], 4.0f);
    }
    // Both numbers are one past the end in their own convention, so both calls must be ignored and
    // the last layer stays at 3.
    o->SetUvOffset(HY_OBJECT3D_UV_LAYERS, 5.0f, 5.0f);
    o->AddUvOffset(HY_OBJECT3D_UV_LAYERS + 1, 5.0f, 5.0f);
    EXPECT_EQ(s.uOffset[HY_OBJECT3D_UV_LAYERS - 1], 3.0f);
}

TEST_F(Object3DTest, CopiedNodeMatricesAreReadOnlyWithoutAMotion) {
    HyObject3D* o = object(model_, a_);
    o->SetFrameMotion(4.0f);
    KfMatrixNNGL copied[3] = {translation(0, 9, 0), translation(0, 8, 0), translation(0, 7, 0)};
    // A count beyond the node count copies only the model's nodes.
    EXPECT_EQ(o->CopyNodeMatrix(copied, 3), 1);
    EXPECT_EQ(o->GetRecalculationFlag(), 0u);
    KfMatrixNNGL out;
    // While a motion is set the node is evaluated from it, giving x = 4 and y = 0, not the copied
    // y = 8. The copies are not overwritten: once the motion is removed, y = 8 is read back.
    ASSERT_EQ(o->GetNodeMatrix(&out, 1), 1);
    EXPECT_NEAR(out.m[12], 4.0f, 1e-5);
    EXPECT_EQ(out.m[13], 0.0f);
    o->SetMotion(nullptr);
    ASSERT_EQ(o->GetNodeMatrix(&out, 1), 1);
    EXPECT_EQ(out.m[13], 8.0f);
}

TEST_F(Object3DTest, SetModelOtherDropsNodeDataAndSameKeepsIt) {
    HyObject3D* o = object(model_, a_);
    ASSERT_EQ(o->SetNodeHide(1, 1), 1);
    o->SetNodeCalculateMatrixType(0, HY_NODE_CALC_ZERO_X);
    ASSERT_EQ(o->CopyNodeMatrix(nullptr, 0), 0);
    ASSERT_EQ(o->_calculateNodeMatrix(), 1);
    // Setting the same model keeps all node data but still asks for a new evaluation.
    o->SetModel(model_);
    EXPECT_TRUE(o->_checkNodeFlagWork());
    EXPECT_TRUE(o->_checkNodeCalculateMemory());
    EXPECT_TRUE(o->_checkNodeMemory());
    EXPECT_EQ(o->GetRecalculationFlag(), 1u);
    // This model has the same node layout, so the data is dropped because the model differs, not
    // because the node count does. The matrix shot still exists afterwards; only a null model
    // leaves the object without one.
    o->SetModel(other_);
    EXPECT_FALSE(o->_checkNodeFlagWork());
    EXPECT_FALSE(o->_checkNodeCalculateMemory());
    EXPECT_FALSE(o->_checkNodeMemory());
    EXPECT_FALSE(o->_checkLinkMemory());
    EXPECT_NE(o->GetDrawState().matrixShot, nullptr);
    o->SetModel(nullptr);
    EXPECT_EQ(o->GetDrawState().matrixShot, nullptr);
    EXPECT_EQ(o->GetNodeCount(), 0);
}

TEST_F(Object3DTest, SetNodeHideOnABadNodeReportsCode108) {
    HyObject3D* o = object(model_);
    int level = 0, code = 0;
    for (int node : {-1, 2}) {
        // The return value is a running count of notices, so before + 1 proves that the call
        // raised exactly one. Null is accepted for outputs that are not wanted.
        int before = _hyNotifyGetLast(nullptr, nullptr);
        EXPECT_EQ(o->SetNodeHide(node, 1), 0);
        EXPECT_EQ(_hyNotifyGetLast(&level, &code), before + 1);
        EXPECT_EQ(level, 3);
        EXPECT_EQ(code, 108);
    }
    HyObject3D* empty = keep(new HyObject3D());
    EXPECT_EQ(empty->SetNodeHide(0, 1), 0);
    ASSERT_EQ(o->SetNodeHide(1, 1), 1);
    // The hide setting reaches the flags in the node memory through an evaluation, so one is run
    // after each change before the flags are read.
    ASSERT_EQ(o->_calculateNodeMatrix(), 1);
    EXPECT_EQ(o->GetNodeMemory()->nodeFlags[1] & HY_OBJECT3D_NODE_HIDE, HY_OBJECT3D_NODE_HIDE);
    EXPECT_EQ(o->SetNodeHide(1, 0), 1);
    ASSERT_EQ(o->_calculateNodeMatrix(), 1);
    EXPECT_EQ(o->GetNodeMemory()->nodeFlags[1] & HY_OBJECT3D_NODE_HIDE, 0);
}

// Messages of the block heap while a test listens.
std::vector<std::string>& heapMessages() {
    // The channel takes a plain function pointer, so the listening lambda can capture nothing and
    // needs storage it can reach without a local.
    static std::vector<std::string> said;
    return said;
}

TEST_F(Object3DTest, DestroyingFreesOnlyTheBlocksTheObjectHolds) {
    // Without a model, with a model never drawn, and with node data made.
    HyObject3D* bare = new HyObject3D();
    // These objects are not passed to keep, because the test destroys them itself and the teardown
    // would destroy them a second time.
    HyObject3D* undrawn = new HyObject3D(model_);
    HyObject3D* drawn = new HyObject3D(model_, a_);
    ASSERT_EQ(drawn->SetNodeHide(1, 1), 1);
    ASSERT_EQ(drawn->_calculateNodeMatrix(), 1);
    heapMessages().clear();
    const IzHeapMessageFunc before =
        _izHeapSetMessageChannel([](const char* fmt, uint32_t) { heapMessages().push_back(fmt); });
    for (HyObject3D* o : {bare, undrawn, drawn}) {
        o->Destroy();
    }
    // The manager's server runs while the channel is still listening, so that frees done there are
    // heard as well.
    _hyObjectManagerServer();
    _izHeapSetMessageChannel(before);
    // A free of null is an illegal free to the system's heap and a notice to
    // a heap area: neither may be said.
    EXPECT_TRUE(heapMessages().empty()) << heapMessages().size() << " messages, the first: " << heapMessages().front();
}

TEST(Object3DNodeCalculate, EachTypeGivesItsMatrix) {
    // The two operands turn a quarter (0x4000) about different axes and have different
    // translations, so a result that takes the wrong part from either one is noticed.
    KfMatrixNNGL m = identity();
    KfRotateMatrixXYZ(&m, &m, 0x4000, 0, 0);
    m.m[12] = 1;
    m.m[13] = 2;
    m.m[14] = 3;
    KfMatrixNNGL op = identity();
    KfRotateMatrixXYZ(&op, &op, 0, 0x4000, 0);
    op.m[12] = 10;
    op.m[13] = 20;
    op.m[14] = 30;
    KfMatrixNNGL product;
    nnMultiplyMatrix(&product, &m, &op);
    KfMatrixNNGL rotOnly = m;
    KfCopyMatrixRotation(&rotOnly, &op);
    KfMatrixNNGL unitRot = m;
    KfUnitMatrixRotation(&unitRot);
    struct Case {
        int type;
        KfMatrixNNGL expect;
    };
    auto withT = [&](float x, float y, float z) {
        KfMatrixNNGL r = m;
        r.m[12] = x;
        r.m[13] = y;
        r.m[14] = z;
        return r;
    };
    // Types 0 to 3 use the operand: full product, replacement, its translation only, its rotation
    // only. Types 4 and 5 clear the translation or the rotation. Types 6, 7 and 8 keep only z, x
    // or y of the translation, and 9, 10 and 11 clear only x, y or z. Numbers outside 0 to 11,
    // such as 12 and -1, leave the matrix as it was.
    Case cases[] = {{0, product},         {1, op},           {2, withT(10, 20, 30)}, {3, rotOnly},
                    {4, withT(0, 0, 0)},  {5, unitRot},      {6, withT(0, 0, 3)},    {7, withT(1, 0, 0)},
                    {8, withT(0, 2, 0)},  {9, withT(0, 2, 3)}, {10, withT(1, 0, 3)}, {11, withT(1, 2, 0)},
                    {12, m},              {-1, m}};
    for (const Case& c : cases) {
        // The function works in place, so every case starts from a fresh copy of m.
        KfMatrixNNGL r = m;
        HyObject3DApplyNodeCalculate(&r, c.type, &op);
        for (int i = 0; i < 16; i++) {
            EXPECT_NEAR(r.m[i], c.expect.m[i], 1e-5) << "type " << c.type << " element " << i;
        }
    }
    // Makes sure the two rotations really differ here; otherwise the case for type 3 could pass
    // without copying anything.
    EXPECT_NE(rotOnly.m[0], m.m[0]);
    // The operand is applied first and m after it. The turn about x leaves x alone, so the sum is
    // 1 + 10 = 11.
    EXPECT_NEAR(product.m[12], 1 + 10 * m.m[0] + 20 * m.m[4] + 30 * m.m[8], 1e-4);
}

TEST_F(Object3DTest, NodeOverrideChangesTheMatrixTheChildrenAreEvaluatedFrom) {
    HyObject3D* o = object(model_);
    // Returns the object's own operand matrix, so writing through the pointer changes the next
    // evaluation. Node 2 does not exist and gives null.
    KfMatrixNNGL* operand = o->GetNodeCalculateMatrix(0, 1, HY_NODE_CALC_TRANSLATION);
    ASSERT_NE(operand, nullptr);
    operand->m[13] = 5.0f;
    EXPECT_EQ(o->GetNodeCalculateMatrix(2, 1, 0), nullptr);
    ASSERT_EQ(o->_calculateNodeMatrix(), 1);
    const HyNnMatrixShot* shot = o->GetNodeMemory();
    EXPECT_NEAR(shot->nodeMatrices[0].m[13], 5.0f, 1e-5);
    // The child keeps its own x = 1 and inherits y = 5 from the overridden parent, which shows
    // that the override acts before the children are evaluated.
    EXPECT_NEAR(shot->nodeMatrices[1].m[12], 1.0f, 1e-5);
    EXPECT_NEAR(shot->nodeMatrices[1].m[13], 5.0f, 1e-5);
    // The callback marks are cleared after the evaluation.
    EXPECT_EQ(o->GetDrawState().nodeList[0].flag & HY_OBJECT3D_NODE_CALLBACK, 0u);
    // Once the override is gone the next evaluation puts the child back at y = 0, in the same node
    // memory that shot already points to.
    o->ResetNodeCalculateMatrixTypeAll();
    EXPECT_EQ(o->GetRecalculationFlag(), 1u);
    ASSERT_EQ(o->_calculateNodeMatrix(), 1);
    EXPECT_NEAR(shot->nodeMatrices[1].m[13], 0.0f, 1e-5);
}

TEST_F(Object3DTest, LinkRateIsTheWeightOfTheCurrentMotion) {
    HyObject3D* o = object(model_, b_);
    o->SetFrameMotion(4.0f);  // motion B: node 1 at x = 8
    struct Case {
        float rate, x;
    } cases[] = {{0.0f, 2.0f}, {1.0f, 8.0f}, {0.5f, 5.0f}};
    for (const Case& c : cases) {
        // The three-argument form replaces a link that is already set, so the loop needs no reset.
        // The result is rate * 8 + (1 - rate) * 2, so a rate of 0.5 gives 5.
        o->SetLink(a_, 2.0f, c.rate);  // motion A at frame 2: x = 2
        EXPECT_NEAR(nodeX(o, 1), c.x, 1e-4) << c.rate;
    }
    o->ResetLink();
    EXPECT_NEAR(nodeX(o, 1), 8.0f, 1e-4);
}

TEST_F(Object3DTest, LinkRateWeighsTheCurrentMotionThroughPostureShotsToo) {
    HyObject3D* o = object(model_, b_);
    // Allocates the link memory, and evaluation then goes through posture shots. The weights must
    // come out the same as in the direct path tested above.
    o->SetHigherRankMotionLink(1);
    ASSERT_TRUE(o->_checkLinkMemory());
    EXPECT_EQ(o->GetHigherRankMotionLink(), 1u);
    o->SetFrameMotion(4.0f);
    struct Case {
        float rate, x;
    } cases[] = {{0.0f, 2.0f}, {1.0f, 8.0f}, {0.5f, 5.0f}};
    for (const Case& c : cases) {
        o->SetLink(a_, 2.0f, c.rate);
        EXPECT_NEAR(nodeX(o, 1), c.x, 1e-4) << c.rate;
    }
    int before = _hyNotifyGetLast(nullptr, nullptr);
    // Called while the link memory is already held, this raises one notice with code 119.
    o->MakeHigherRankMotionLinkShot();
    int level = 0, code = 0;
    EXPECT_EQ(_hyNotifyGetLast(&level, &code), before + 1);
    EXPECT_EQ(code, 119);
    o->SetHigherRankMotionLink(0);
    EXPECT_FALSE(o->_checkLinkMemory());
}

TEST_F(Object3DTest, MotionBlendEvaluatesThroughPostureShotsUntilReset) {
    HyObject3D* o = object(model_, a_);
    o->SetFrameMotion(4.0f);
    o->SetHigherRankMotionLink(1);
    EXPECT_NEAR(nodeX(o, 1), 4.0f, 1e-4);
    // Motion B blended over motion A's pose at frame 4: the blend rate
    // changes the pose.
    o->SetMotionBlend(b_, 0.0f);
    float atZero = nodeX(o, 1);
    // The form with only a rate keeps the blended motion and marks a recalculation, without which
    // the next evaluation could reuse the old pose.
    o->SetMotionBlend(1.0f);
    EXPECT_EQ(o->GetRecalculationFlag(), 1u);
    float atOne = nodeX(o, 1);
    EXPECT_NE(atZero, atOne);
    // Ends more than the blend: it also frees the link memory and turns the higher rank link off,
    // although that was switched on separately. The pose is then motion A alone again, x = 4 at
    // frame 4.
    o->ResetMotionBlend();
    EXPECT_FALSE(o->_checkLinkMemory());
    EXPECT_EQ(o->GetHigherRankMotionLink(), 0u);
    EXPECT_NEAR(nodeX(o, 1), 4.0f, 1e-4);
}

// Turning the blend or the link off frees only the link memory the object
// holds: a game that resets its figures' blend every frame (the apple
// catchers at a mini game's end) freed two null postures a frame, each an
// illegal free for the heap.
TEST_F(Object3DTest, TurningBlendAndLinkOffFreesNoMemoryTheObjectDoesNotHold) {
    HyObject3D* o = object(model_, a_);
    // Catches what is printed from here on, so an illegal free reported by the heap would show up
    // as text.
    IzPrintCapture capture;
    o->ResetMotionBlend();
    o->SetHigherRankMotionLink(0);
    EXPECT_FALSE(o->_checkLinkMemory());
    // The blend allocates the link memory by itself. The first reset below frees it, and the
    // second finds nothing held and must free nothing.
    o->SetMotionBlend(b_, 0.5f);
    ASSERT_TRUE(o->_checkLinkMemory());
    o->ResetMotionBlend();
    o->ResetMotionBlend();
    EXPECT_FALSE(o->_checkLinkMemory());
    EXPECT_EQ(capture.text(), "");
}

TEST_F(Object3DTest, GetNodeConvertedAppliesPositionRotationAndScaleInOrder) {
    HyObject3D* o = object(model_);
    KfVectorNNGL position;
    position.x = 10;
    position.y = 0;
    position.z = 0;
    position.w = 1;
    KfVectorNNGL scale;
    scale.x = 2;
    scale.y = 3;
    scale.z = 4;
    scale.w = 1;
    KfRotationNNGL rotation = {0, 0, 0x4000, 0};  // quarter turn about z
    KfMatrixNNGL out;
    // Scale acts before position: node 1 at x = 1 is scaled by 2 and then moved by 10, giving 12.
    // A part passed as null is left out.
    ASSERT_EQ(o->GetNodeConverted(&out, &position, nullptr, &scale, 1), 1);
    EXPECT_NEAR(out.m[12], 12.0f, 1e-5);
    ASSERT_EQ(o->GetNodeConverted(&out, nullptr, &rotation, nullptr, 1), 1);
    // The quarter turn carries (1, 0, 0) onto the y axis. The absolute value leaves the direction
    // of the turn open.
    EXPECT_NEAR(std::fabs(out.m[13]), 1.0f, 1e-4);
    EXPECT_NEAR(out.m[12], 0.0f, 1e-4);
    KfMatrixNNGL kept = translation(5, 5, 5);
    EXPECT_EQ(o->GetNodeConverted(&kept, &position, &rotation, &scale, 2), 0);
    EXPECT_EQ(kept.m[12], 5.0f);
}

TEST_F(Object3DTest, StageTexturesAndTexturesKeepTheirUnits) {
    HyObject3D* o = object(model_);
    // The test only compares this pointer, so any address that is not null will do.
    auto* unit = reinterpret_cast<HyTextureUnit*>(&modelFile_[0]);
    EXPECT_EQ(o->SetStageTextureUnit(5, unit), 1);
    EXPECT_EQ(o->GetStageTextureUnit(5), unit);
    EXPECT_EQ(o->SetStageTextureUnit(6, unit), 1);
    EXPECT_EQ(o->SetStageTexture(5, nullptr, 0), 1);
    EXPECT_EQ(o->GetStageTextureUnit(5), nullptr);
    o->SetTextureSurfaceNumber(3);
    // Removing the texture also resets the surface number from 3 to -1.
    o->SetTexture(nullptr);
    EXPECT_EQ(o->GetTextureSurfaceNumber(), -1);
}

TEST_F(Object3DTest, CalcPosesTheDrawnMatrixShotAndLeavesLinksToTheEntryDraw) {
    HyObject3D* o = object(model_);
    ASSERT_EQ(o->Calc(), 1);
    EXPECT_NEAR(o->GetDrawState().matrixShot->nodeMatrices[1].m[12], 1.0f, 1e-5);
    o->SetMotion(a_);
    o->SetFrameMotion(4.0f);
    ASSERT_EQ(o->Calc(), 1);
    EXPECT_NEAR(o->GetDrawState().matrixShot->nodeMatrices[1].m[12], 4.0f, 1e-5);
    o->SetLink(b_, 1.0f, 0.5f);
    // Calc refuses an object with a link and leaves the matrices alone. The linked pose would lie
    // at x = 3, halfway between 4 and 2, but the shot still says 4.
    EXPECT_EQ(o->Calc(), 0);
    EXPECT_NEAR(o->GetDrawState().matrixShot->nodeMatrices[1].m[12], 4.0f, 1e-5);
    // With node memory the node memory is what gets calculated.
    o->ResetLink();
    // Copying matrices in creates the node memory, and from then on Calc writes there and not to
    // the draw state's matrix shot.
    ASSERT_EQ(o->CopyNodeMatrix(o->GetDrawState().matrixShot->nodeMatrices, 2), 1);
    o->SetFrameMotion(6.0f);
    ASSERT_EQ(o->Calc(), 1);
    EXPECT_NEAR(o->GetNodeMemory()->nodeMatrices[1].m[12], 6.0f, 1e-5);
    HyObject3D* empty = keep(new HyObject3D());
    EXPECT_EQ(empty->Calc(), 0);
    EXPECT_EQ(empty->DrawDirectInitialPose(nullptr, 0), 0);
}

}  // namespace
