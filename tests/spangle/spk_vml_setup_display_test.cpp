// The kit set-up on the model library: default servers, the registered
// essence and spangle kinds, the effect engine's pre-branch callback, and the
// primitive-state reset that callback performs.
#include <gtest/gtest.h>

// This must stand before the GL header, which declares extension functions only when it is
// defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include "spangle/kernel/hy_spk_essence.h"
#include "spangle/kernel/hy_spk_primitive.h"
#include "spangle/kernel/hy_spk_spangle_primitive.h"
#include "spangle/kernel/hy_spk_spangle_server.h"
#include "spangle/nn/hy_spk_essence_model.h"
#include "spangle/nn/hy_spk_essence_texture.h"
#include "spangle/nn/hy_spk_spangle_camera.h"
#include "spangle/nn/hy_spk_spangle_object.h"
#include "spangle/nn/varenholt/vml_setup_divedarud_varenholt.h"
#include "tests/common/gl_context.h"
#include "tests/spangle/kit_heap_fixture.h"
#include "utility/vuzurara/ack_trunk.h"

namespace {

// Counts the nodes of the global callback list, so a function registered twice counts twice.
int PreBranchCount()
{
    int n = 0;
    for (const _ackPreBranchNode* p = AckTrunk::_preBranchExec; p; p = p->next) {
        ++n;
    }
    return n;
}

class VmlSetupTest : public KitHeapTest {
protected:
    void SetUp() override
    {
        KitHeapTest::SetUp();
        // The callback list and the default servers are global and outlive a case. They are
        // cleared here so that each case starts without leftovers and can compare exact counts.
        AckReleasePreBranchDrawCallback(nullptr);
        SpkEraseDefaultEssenceServer();
        SpkEraseDefaultSpangleServer();
        essences_ = new SpkEssenceServer();
        spangles_ = new SpkSpangleServer(16);
        ASSERT_NE(essences_, nullptr);
        ASSERT_NE(spangles_, nullptr);
    }
    void TearDown() override
    {
        delete spangles_;
        delete essences_;
        // Runs even when the case has already called the exit itself, so a second exit must be
        // harmless. The servers are deleted by the fixture because the exit only lets go of them.
        SpkExitDivedarudVMLSystem();
        KitHeapTest::TearDown();
    }

    SpkEssenceServer* essences_ = nullptr;
    SpkSpangleServer* spangles_ = nullptr;
};

TEST_F(VmlSetupTest, RegistersTheModelLibraryKinds)
{
    EXPECT_EQ(SpkSetupDivedarudVMLSystem(essences_, spangles_), 1);
    EXPECT_EQ(_spkGetDefaultEssenceServer(), essences_);
    EXPECT_EQ(_spkGetDefaultSpangleServer(), spangles_);
    // The model code reports the same ID under which its set-up function is looked up on the next
    // line.
    EXPECT_EQ(essenceModel_GetMatchingID(), 0x4E4C4946u);
    EXPECT_EQ(essences_->_GetEssenceSetup(0x4E4C4946), &SetUpNNDataInstance);
    EXPECT_EQ(essences_->_GetEssenceSetup(0x44444D20), &SetUpNNTextureDDMInstance);
    EXPECT_EQ(essences_->_GetEssenceSetup(0x44445320), &SetUpNNTextureDDSInstance);
    EXPECT_EQ(essences_->_GetEssenceSetup(SpkMakeId('D', 'B', 'L', 'K')), nullptr);
    EXPECT_EQ(spangles_->_GetSpangleSetup(0), &SpkNNSpangleObject::SetUp);
    EXPECT_EQ(spangles_->_GetSpangleSetup(5), &SpkSpangleCamera::SetUp);
    EXPECT_EQ(spangles_->_GetSpangleSetup(7), &SpkSpangleLight::SetUp);
    EXPECT_EQ(spangles_->_GetSpangleSetup(8), &SpkNNSpanglePrimitive::SetUp);
    // A kind that was not registered must give null rather than some fallback set-up.
    for (unsigned kind : {1u, 2u, 3u, 4u, 6u, 9u, 10u}) {
        EXPECT_EQ(spangles_->_GetSpangleSetup(kind), nullptr) << kind;
    }
    // The next line reads the head of the list, so an empty list has to stop the case here.
    ASSERT_EQ(PreBranchCount(), 1);
    EXPECT_EQ(AckTrunk::_preBranchExec->func, &SpkPrimitiveCleanup2);
}

TEST_F(VmlSetupTest, ASecondSetUpKeepsTheFirstServersAndFactories)
{
    ASSERT_EQ(SpkSetupDivedarudVMLSystem(essences_, spangles_), 1);
    SpkEssenceServer* otherEssences = new SpkEssenceServer();
    SpkSpangleServer* otherSpangles = new SpkSpangleServer(4);
    // Repeating the call with the same servers, and then with others, still reports 1; only the
    // lookups below show that the first defaults were kept.
    EXPECT_EQ(SpkSetupDivedarudVMLSystem(essences_, spangles_), 1);
    EXPECT_EQ(SpkSetupDivedarudVMLSystem(otherEssences, otherSpangles), 1);
    EXPECT_EQ(_spkGetDefaultEssenceServer(), essences_);
    EXPECT_EQ(_spkGetDefaultSpangleServer(), spangles_);
    EXPECT_EQ(essences_->_GetEssenceSetup(0x4E4C4946), &SetUpNNDataInstance);
    // Unlike the servers, the callback is added again by each call, so three set-ups leave three
    // nodes.
    EXPECT_EQ(PreBranchCount(), 3);
    delete otherSpangles;
    delete otherEssences;
}

TEST_F(VmlSetupTest, ExitErasesTheDefaultsAndTheCallbacks)
{
    ASSERT_EQ(SpkSetupDivedarudVMLSystem(essences_, spangles_), 1);
    // One exit call must clear both defaults and the callback, while the servers' own tables stay
    // filled.
    EXPECT_EQ(SpkExitDivedarudVMLSystem(), 1);
    EXPECT_EQ(_spkGetDefaultEssenceServer(), nullptr);
    EXPECT_EQ(_spkGetDefaultSpangleServer(), nullptr);
    EXPECT_EQ(PreBranchCount(), 0);
    // The servers themselves are the application's.
    EXPECT_EQ(spangles_->_GetSpangleSetup(0), &SpkNNSpangleObject::SetUp);
}

TEST_F(VmlSetupTest, PreBranchCallbackForgetsThePrimitiveState)
{
    testenv::GLContext gl(16, 16);
    ASSERT_TRUE(gl.ok()) << gl.error();
    SpkEssenceTextureDDS texture;
    // The texture, blend mode and attributes are moved off their reset values first.
    SpkPrimitiveSetUpTexture(&texture, 0, 0, 0);
    SpkPrimitiveSetUpBlendMode(4);
    SpkPrimitiveBegin(0x21);
    SpkPrimitiveEnd();
    const _spkPrimitiveState* s = _SpkPrimitiveGetState();
    // These checks stop the case if the state was not really changed; otherwise the reset could
    // pass without doing anything. The attributes given to SpkPrimitiveBegin must outlast
    // SpkPrimitiveEnd.
    ASSERT_EQ(s->blendType, 4u);
    ASSERT_EQ(s->attributes, 0x21u);
    // The callback is called directly, so the case needs no draw by the effect engine. The pointer
    // s is read again afterwards, which relies on the reset working in place on the same state
    // object.
    SpkPrimitiveCleanup2(12345);
    EXPECT_EQ(s->texture, nullptr);
    // No texture is marked by -1, since 0 could be taken for a real index.
    EXPECT_EQ(s->textureNo, -1);
    EXPECT_EQ(s->blendType, 0u);
    EXPECT_EQ(s->attributes, 0u);
    EXPECT_EQ(s->changed, 0);
}

}  // namespace
