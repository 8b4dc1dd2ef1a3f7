// The model spangle's state without drawing: texture offsets, fragment-light
// flags, motion linking, resources refused by tag, user uniforms, instancing
// set-up, node matrices of the coordinate object and camera distances.
#include <gtest/gtest.h>

#include <cstring>

#include "model/Node/nnmotion.h"
#include "model/Shader/nnshader.h"
#include "spangle/kernel/hy_spk_camera.h"
#include "spangle/nn/hy_spk_essence_model.h"
#include "spangle/nn/hy_spk_spangle_object.h"
#include "tests/spangle/kit_heap_fixture.h"

namespace {

// Each test changes plain object state and needs no display. The shader configuration and the
// fragment-light flags are global, so they are saved and put back to keep one test from altering
// the next.
class SpangleObjectTest : public KitHeapTest {
protected:
    SpangleObjectTest() : KitHeapTest(64 * 1024, true) {}
    void SetUp() override
    {
        KitHeapTest::SetUp();
        savedUniforms_ = nngShaderConfig.maxUserUniform;
        savedLight_ = SpkFragLightGet();
    }
    void TearDown() override
    {
        nngShaderConfig.maxUserUniform = savedUniforms_;
        SpkFragLightSet(savedLight_);
        KitHeapTest::TearDown();
    }

    // A node-motion essence over a motion record whose end frame is given.
    static void NodeMotion(SpkEssenceMotion* e, NNS_MOTION* m, float end)
    {
        *m = {};
        // The end frame matters because a first motion, having no predecessor, is linked from its
        // own end.
        m->end_frame = end;
        e->motion = m;
        e->SetTag("NXMO");
    }

    int savedUniforms_ = 0;
    uint64_t savedLight_ = 0;
};

TEST_F(SpangleObjectTest, FactoryMakesAnEmptyModelObject)
{
    SpkSpangleBase* s = SpkNNSpangleObject::SetUp();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SpkNNSpangleObject::GetId(), 0u);
    auto* o = static_cast<SpkNNSpangleObject*>(s);
    EXPECT_EQ(std::memcmp(o->tag, "SBOB", 4), 0);
    EXPECT_EQ(o->sortFlags, 2);
    EXPECT_EQ(o->drawObject, nullptr);
    EXPECT_EQ(o->drawMatrix.m[0], 1.0f);
    EXPECT_EQ(o->drawMatrix.m[12], 0.0f);
    SpMatrix m;
    // Without a model there are no nodes, so even node 0 is refused.
    EXPECT_EQ(o->GetNodeMatrix(&m, 0u), 0);
    delete s;
}

TEST_F(SpangleObjectTest, TextureOffsetsBySlot)
{
    SpkNNSpangleObject o;
    // Slot 0 addresses all eight offsets and slots 1 to 8 one each, so slot 3 is index 2. Slot 9
    // is out of range and must not even mark the offsets as in use.
    o.SetUV(9, 1.0f, 1.0f);
    EXPECT_EQ(o.texOffsetsInUse, 0u);
    // The result tells whether there was anything to clear: 0 for unused offsets, 1 when they are
    // reset.
    EXPECT_EQ(o.ClearUV(), 0);
    o.SetUV(0, 0.5f, 0.25f);
    for (unsigned i = 0; i < 8; ++i) {
        EXPECT_EQ(o.texOffsets[i][0], 0.5f);
        EXPECT_EQ(o.texOffsets[i][1], 0.25f);
    }
    o.SetUV(3, 0.75f, 0.125f);
    EXPECT_EQ(o.texOffsets[2][0], 0.75f);
    EXPECT_EQ(o.texOffsets[2][1], 0.125f);
    // Adds to the slot's present values: 0.75 + 0.25 = 1.0 and 0.125 + 0.125 = 0.25. The
    // neighbouring slot keeps its 0.5.
    o.AddUV(3, 0.25f, 0.125f);
    EXPECT_EQ(o.texOffsets[2][0], 1.0f);
    EXPECT_EQ(o.texOffsets[1][0], 0.5f);
    o.SetUV(9, 2.0f, 2.0f);
    EXPECT_EQ(o.texOffsets[7][0], 0.5f);
    EXPECT_EQ(o.ClearUV(), 1);
    EXPECT_EQ(o.texOffsets[2][0], 0.0f);
    EXPECT_EQ(o.ClearUV(), 0);
}

TEST_F(SpangleObjectTest, FragmentLightFlags)
{
    SpkFragLightInit();
    EXPECT_EQ(SpkFragLightGet(), 0x10000u);
    EXPECT_EQ(SpkFragParaLightGet(), 1);
    struct Case {
        int n;
        int expected;
    };
    // The count is stored as a run of set bits in two bits, so 1 reads back as 1 and 2 as 3.
    // Larger counts stay at 3 and negative ones give 0.
    for (const Case& k : {Case{0, 0}, Case{1, 1}, Case{2, 3}, Case{3, 3}, Case{-1, 0}}) {
        SCOPED_TRACE(k.n);
        // Both bits of the count start out set, so that a count of 0 has to clear them. Bits 3 and
        // 32 must survive, which also covers the upper half of the word.
        SpkFragLightSet(0x100000000ull | 0x30000 | 0x8);
        SpkFragParaLightSet(k.n);
        EXPECT_EQ(SpkFragParaLightGet(), k.expected);
        EXPECT_EQ(SpkFragLightGet() & ~0x30000ull, 0x100000008ull);
    }
    // Traced through: 0x40 with 0x3 added is 0x43, and taking away 0x41 leaves 0x2.
    SpkFragLightSet(0x40);
    SpkFragLightSetAdd(0x3);
    SpkFragLightSetSub(0x41);
    EXPECT_EQ(SpkFragLightGet(), 0x2u);
}

TEST_F(SpangleObjectTest, NodeMotionsLinkFromThePreviousOne)
{
    SpkNNSpangleObject o;
    NNS_MOTION m1;
    NNS_MOTION m2;
    SpkEssenceMotion e1(SPK_MOTION_KIND_NODE);
    SpkEssenceMotion e2(SPK_MOTION_KIND_NODE);
    NodeMotion(&e1, &m1, 30.0f);
    NodeMotion(&e2, &m2, 50.0f);
    EXPECT_EQ(o.AttachResource(&e1), 1);
    EXPECT_EQ(o.nodeMotion, &m1);
    // The first motion has no predecessor and becomes its own, at its end frame 30.
    EXPECT_EQ(o.previousMotion, &m1);
    EXPECT_EQ(o.previousMotionFrame, 30.0f);
    o.SetMotionFrame(12.0f);
    EXPECT_EQ(o.AttachResource(&e2), 1);
    EXPECT_EQ(o.nodeMotion, &m2);
    EXPECT_EQ(o.previousMotion, &m1);
    // The link starts where the first motion stood, at frame 12, and not at the end of either
    // motion.
    EXPECT_EQ(o.previousMotionFrame, 12.0f);
    // The same motion again changes nothing.
    o.SetMotionFrame(20.0f);
    EXPECT_EQ(o.AttachResource(&e2), 1);
    EXPECT_EQ(o.previousMotion, &m1);
    EXPECT_EQ(o.previousMotionFrame, 12.0f);
    EXPECT_EQ(o.lastMotionKind, 0u);
}

TEST_F(SpangleObjectTest, MorphAndMaterialMotionsTakeTheirOwnSlots)
{
    SpkNNSpangleObject o;
    NNS_MOTION morph = {};
    NNS_MOTION material = {};
    SpkEssenceMotion em(SPK_MOTION_KIND_MORPH);
    SpkEssenceMotion ea(SPK_MOTION_KIND_MATERIAL);
    em.motion = &morph;
    ea.motion = &material;
    em.SetTag("NXMO");
    ea.SetTag("NXMO");
    EXPECT_EQ(o.AttachResource(&em), 1);
    EXPECT_EQ(o.AttachResource(&ea), 1);
    EXPECT_EQ(o.morphMotion, &morph);
    EXPECT_EQ(o.materialMotion, &material);
    // The kind given to the essence picks the slot, so neither motion may spill into the node
    // slot.
    EXPECT_EQ(o.nodeMotion, nullptr);
    EXPECT_EQ(o.lastMotionKind, 2u);
    EXPECT_EQ(o.materialMotionObject, nullptr);  // no model to build it for
}

TEST_F(SpangleObjectTest, EssencesOfOtherTagsAreRefused)
{
    SpkNNSpangleObject o;
    // A proper essence whose tag is not among those a model object takes. The tag decides, not the
    // C++ type.
    SpkEssenceLightData light;
    light.SetTag("NXLD");
    EXPECT_EQ(o.AttachResource(&light), 0);
    EXPECT_EQ(o.AttachResource(nullptr), 0);
    SpkEssenceMorphTarget targets;
    targets.SetTag("NXMT");
    EXPECT_EQ(o.AttachResource(&targets), 1);  // accepted, but without a model it changes nothing
    EXPECT_EQ(o.morphTargets, nullptr);
}

TEST_F(SpangleObjectTest, UserUniformsUpToTheConfiguredCount)
{
    // Set before the object is made, because the constructor reads the count and sizes its uniform
    // array by it.
    nngShaderConfig.maxUserUniform = 3;
    SpkNNSpangleObject o;
    ASSERT_EQ(o.userUniformCount, 3u);
    EXPECT_EQ(o.userUniforms[2].enabled, 0u);
    o.SetUserUniform(2, 1, 2, 3, 4);
    EXPECT_EQ(o.userUniforms[2].enabled, 1u);
    EXPECT_EQ(o.userUniforms[2].value.w, 4.0f);
    SpVector v(5, 6, 7, 8);
    o.SetUserUniform(0, &v);
    EXPECT_EQ(o.userUniforms[0].value.x, 5.0f);
    // Index 3 is one past the last uniform and is ignored.
    o.SetUserUniform(3, 9, 9, 9, 9);
    EXPECT_EQ(o.userUniforms[1].enabled, 0u);
    o.SetUserSampler(NNE_USER_SAMPLER_3D2, 77);
    o.SetUserSampler(NNE_USER_SAMPLER(6), 88);
    EXPECT_EQ(o.userSamplers[3], 77u);
    nngShaderConfig.maxUserUniform = 0;
    SpkNNSpangleObject none;
    EXPECT_EQ(none.userUniforms, nullptr);
}

TEST_F(SpangleObjectTest, InstancingIsSetUpOnce)
{
    NNS_OBJECT object = {};
    object.node_count = 2;
    object.matrix_count = 3;
    SpMatrix matrices[4];
    SpkNNSpangleObject o;
    EXPECT_EQ(o.InitMultiDrawObject(4, matrices), 0);  // no model yet
    // Set by hand in place of attaching a model, since the set-up needs only an object to work
    // from.
    o.drawObject = &object;
    EXPECT_EQ(o.InitMultiDrawObject(0, matrices), 0);
    EXPECT_EQ(o.InitMultiDrawObject(4, matrices), 1);
    EXPECT_EQ(o.instanceCount, 4u);
    ASSERT_NE(o.instancePalettes, nullptr);
    EXPECT_TRUE(InArea(o.instancePalettes[3]));
    // The matrices are referred to and not copied, so the caller has to keep them alive and may
    // move instances by writing to them.
    EXPECT_EQ(o.instanceMatrices, matrices);
    // A repeated set-up is refused and leaves the first count of 4 in force.
    EXPECT_EQ(o.InitMultiDrawObject(2, matrices), 0);
    EXPECT_EQ(o.instanceCount, 4u);
}

TEST_F(SpangleObjectTest, CoordinateObjectTakesNodesFromItsTable)
{
    SpkCordinateObject o;
    SpMatrix table[4];
    for (int i = 0; i < 4; ++i) {
        SpkMatrixUnit(&table[i]);
        // Each matrix carries its own index as x translation, so the result shows which entry was
        // read.
        table[i].m[12] = float(i);
    }
    SpMatrix out;
    EXPECT_EQ(o.GetNodeMatrix(&out, 2u), 0);  // neither table nor model
    o.nodeMatrixTable = table;
    EXPECT_EQ(o.GetNodeMatrix(&out, 3u), 1);
    EXPECT_EQ(out.m[12], 3.0f);
    // The object has only a pointer and cannot know the length of the table. An index this large
    // is refused even so.
    EXPECT_EQ(o.GetNodeMatrix(&out, 5001u), 0);
    SpMatrix in;
    SpkMatrixUnit(&in);
    in.m[13] = 5.0f;
    // Combines the given matrix with that of node 2: x = 2 comes from the node and y = 5 from the
    // input.
    EXPECT_EQ(o.GetNodeConverted(&out, &in, 2), 1);
    EXPECT_EQ(out.m[12], 2.0f);
    EXPECT_EQ(out.m[13], 5.0f);
}

TEST_F(SpangleObjectTest, DistancesToTheCamera)
{
    SpkNNSpangleObject o;
    EXPECT_EQ(o.GetDistanceToCamera(static_cast<SpkCamera*>(nullptr)), 0.0f);
    EXPECT_EQ(o.GetZDistanceToCamera(nullptr), 0.0f);
    SpkCamera camera;
    camera.SetPosition(0, 0, 10);
    camera.SetTarget(0, 0, 0);
    camera.SetUpVector(0, 1, 0);
    // The camera stands at z = 10 and looks towards negative z, so the distance is 10 + 5. On the
    // view axis depth and straight distance agree.
    o.worldMatrix.m[14] = -5.0f;
    EXPECT_NEAR(o.GetDistanceToCamera(&camera), 15.0f, 1e-4f);
    EXPECT_NEAR(o.GetZDistanceToCamera(&camera), 15.0f, 1e-4f);
    o.worldMatrix.m[14] = 20.0f;  // behind the camera
    // The depth stops at 0 and does not become -10.
    EXPECT_EQ(o.GetZDistanceToCamera(&camera), 0.0f);
}

}  // namespace
