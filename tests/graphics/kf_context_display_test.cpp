// The render-state context sending to the model library and to GL, read back
// from a GL context on the test display.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <limits>

#include "graphics/hy_nn_class_wrapper.h"
#include "graphics/kf_varn/kf_context.h"
#include "model/DrawObj/nndrawstate.h"
#include "model/Fog/nnfog.h"
#include "model/Light/nnlight.h"
#include "model/Material/nnmaterial.h"
#include "tests/common/gl_context.h"

namespace {

// The draw-flag bit that a send sets when a texture layer is scrolled and clears when all are at
// the origin.
const uint64_t BIT28 = 1ULL << 28;

// Only its address matters: a test hands it over and compares the pointer that the model library
// holds.
NNE_BOOL someMaterialCallback(NNS_DRAWCALLBACK_VAL*) { return 1; }

// The render-state context, the draw flag, the material callback and the texture offset slots are
// global, so the fixture resets them around each test. Tests change state through the setters,
// call KfSendContext, then read the result from GL or from the model library.
class KfContextTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl_.ok()) << gl_.error();
        KfInitContext();
        savedFlag_ = HyNnObjectGetDrawFlag();
        // A mode of 0 lets a test tell a slot that was not sent from one that was.
        for (NNS_MATCTRL_TEXOFFSET& slot : nngMatCtrlTexOffsetGL) {
            slot.mode = 0;
        }
    }
    void TearDown() override {
        // The zero first argument drops the bits a test left behind, and the second brings the
        // saved ones back.
        HyNnObjectSetDrawFlag(0, savedFlag_);
        nnSetMaterialCallback(nullptr);
        KfInitContext();
    }
    // A failed query leaves value untouched, so -1 remains and matches none of the expected
    // results.
    static GLint getInteger(GLenum name) {
        GLint value = -1;
        glGetIntegerv(name, &value);
        return value;
    }

    // As a member it is built before SetUp and destroyed after TearDown, so both run while the GL
    // context exists.
    testenv::GLContext gl_;
    uint64_t savedFlag_ = 0;
};

}  // namespace

TEST_F(KfContextTest, SecondSendWithoutChangesSendsNothing) {
    KfSetStencilTestType(KF_STENCIL_TEST_GREATER);
    KfSendContext();
    EXPECT_EQ(KfCheckContextValid(KF_CONTEXT_SYSTEM), 1);
    EXPECT_EQ(KfCheckContextValid(KF_CONTEXT_LIGHT), 1);
    EXPECT_EQ(getInteger(GL_STENCIL_FUNC), GL_GREATER);

    // Changes GL and the fog switch behind the context's back. If the next send is skipped as
    // valid, both changes survive; a real send would overwrite them.
    glStencilFunc(GL_NEVER, 0, 0xFF);
    nnSetFogSwitch(1);
    KfSendContext();
    EXPECT_EQ(getInteger(GL_STENCIL_FUNC), GL_NEVER) << "nothing was resent";
    EXPECT_EQ(nnGetFogSwitch(), 1);

    // Invalidating the system part forces the next send to restore the stored values, GL_GREATER
    // and fog off.
    KfInvalidateContext(KF_CONTEXT_SYSTEM);
    KfSendContext();
    EXPECT_EQ(getInteger(GL_STENCIL_FUNC), GL_GREATER);
    EXPECT_EQ(nnGetFogSwitch(), 0);
}

TEST_F(KfContextTest, UnchangedScrollKeepsTheSystemPartValidAndNaNAlwaysInvalidates) {
    KfSetTextureLayerScroll(4, 0.25f, 0.5f);
    KfSendContext();
    // Repeating layer 4's values changes nothing. The call after it sets all layers to (0, 0), and
    // layer 4 moving back is enough to invalidate the part.
    KfSetTextureLayerScroll(4, 0.25f, 0.5f);
    KfSetTextureScroll(0.0f, 0.0f);
    EXPECT_EQ(KfCheckContextValid(KF_CONTEXT_SYSTEM), 0) << "the other layers were (0, 0), layer 4 changed";
    KfSendContext();
    // All layers are now stored as (0, 0), so both setters repeat what is there and the part stays
    // valid.
    KfSetTextureScroll(0.0f, 0.0f);
    KfSetTextureLayerScroll(7, 0.0f, 0.0f);
    EXPECT_EQ(KfCheckContextValid(KF_CONTEXT_SYSTEM), 1);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    KfSetTextureLayerScroll(7, nan, 0.0f);
    EXPECT_EQ(KfCheckContextValid(KF_CONTEXT_SYSTEM), 0);
    KfSendContext();
    // The NaN from above has been stored and sent, yet setting it again still counts as a change,
    // so such a scroll causes a resend each time it is set.
    KfSetTextureLayerScroll(7, nan, 0.0f);
    EXPECT_EQ(KfCheckContextValid(KF_CONTEXT_SYSTEM), 0) << "a NaN never equals the stored NaN";
}

TEST_F(KfContextTest, ScrollSendsAllTwentyLayersOnlyWhenOneIsNotAtOrigin) {
    // Sets the bit beforehand, so the check proves that the send clears it and not just that it
    // was never set.
    HyNnObjectSetDrawFlag(~0ULL, BIT28);
    KfSendContext();
    EXPECT_EQ(HyNnObjectGetDrawFlag() & BIT28, 0u);
    for (int i = 0; i < KF_TEXTURE_LAYER_COUNT; i++) {
        EXPECT_EQ(nngMatCtrlTexOffsetGL[i].mode, 0) << "layer " << i << " not sent";
    }

    // One moved layer makes the send cover all of them: layer 3 carries 0.5, and the others go out
    // with their zero offsets.
    KfSetTextureLayerScroll(3, 0.0f, 0.5f);
    KfSendContext();
    EXPECT_EQ(HyNnObjectGetDrawFlag() & BIT28, BIT28);
    for (int i = 0; i < KF_TEXTURE_LAYER_COUNT; i++) {
        EXPECT_EQ(nngMatCtrlTexOffsetGL[i].mode, 2) << "layer " << i;
    }
    EXPECT_EQ(nngMatCtrlTexOffsetGL[3].v, 0.5f);
    EXPECT_EQ(nngMatCtrlTexOffsetGL[2].v, 0.0f);
}

TEST_F(KfContextTest, StencilTypesMapToGLComparisonsAndOperations) {
    struct Case {
        int test;
        GLenum func;
        int op;
        GLenum pass;
    };
    // The two halves of each row are independent. Operations 0 to 3 have their own GL
    // counterparts, while 4, 7 and -1 fall back to GL_KEEP. Test type 9 yields GL_ALWAYS.
    const Case cases[] = {
        {0, GL_NEVER, 0, GL_KEEP},   {1, GL_LESS, 1, GL_INCR},     {2, GL_LEQUAL, 2, GL_DECR},
        {3, GL_GREATER, 3, GL_REPLACE}, {4, GL_GEQUAL, 4, GL_KEEP}, {5, GL_EQUAL, 7, GL_KEEP},
        {6, GL_NOTEQUAL, -1, GL_KEEP}, {9, GL_ALWAYS, 7, GL_KEEP},
    };
    for (const Case& c : cases) {
        KfSetStencilTestType(KfStencilTestType(c.test));
        KfSetStencilOpType(KfStencilOpType(c.op));
        KfSetStencilVal(5);
        KfSetStencilMask(0x3C);
        KfSendContext();
        EXPECT_EQ(getInteger(GL_STENCIL_FUNC), GLint(c.func)) << c.test;
        EXPECT_EQ(getInteger(GL_STENCIL_PASS_DEPTH_PASS), GLint(c.pass)) << c.op;
        // The chosen operation applies only where both stencil and depth pass; the two failure
        // cases keep the stored value.
        EXPECT_EQ(getInteger(GL_STENCIL_FAIL), GL_KEEP);
        EXPECT_EQ(getInteger(GL_STENCIL_PASS_DEPTH_FAIL), GL_KEEP);
        if (getInteger(GL_STENCIL_BITS) >= 8) {  // GL clamps both to the stencil depth
            EXPECT_EQ(getInteger(GL_STENCIL_REF), 5);
            EXPECT_EQ(getInteger(GL_STENCIL_VALUE_MASK), 0x3C);
        }
    }
}

TEST_F(KfContextTest, TextureDisableAndUserProfileKeepOnlyTheirBits) {
    // With all bits requested only bit 11 stays in the low word and bits 10 to 25 in the high
    // word. The high ones are bits 42 to 57 of the 64-bit draw flag, as 32 + 10 = 42.
    KfSetTextureDisable(~0ULL);
    EXPECT_EQ(KfGetSystemParam()->textureDisableLow, 0x800u);
    EXPECT_EQ(KfGetSystemParam()->textureDisableHigh, 0x3FFFC00u);
    // Nine bits go in and the low eight are kept; a send places them at bits 34 to 41 of the draw
    // flag.
    KfSetShaderUserProfile(0x1FF);
    EXPECT_EQ(KfGetSystemParam()->userProfile, 0xFFu);
    // Starts from an empty flag so that the last mask check catches a bit set outside the three
    // expected ranges.
    HyNnObjectSetDrawFlag(0, 0);
    KfSendContext();
    uint64_t flag = HyNnObjectGetDrawFlag();
    EXPECT_EQ(flag & (1ULL << 11), 1ULL << 11);
    EXPECT_EQ((flag >> 42) & 0xFFFF, 0xFFFFu);
    EXPECT_EQ((flag >> 34) & 0xFF, 0xFFu);
    EXPECT_EQ(flag & ~((1ULL << 11) | (0xFFFFULL << 42) | (0xFFULL << 34)), 0u);

    KfSetTextureDisable(0);
    KfSetShaderUserProfile(0);
    KfSendContext();
    EXPECT_EQ(HyNnObjectGetDrawFlag(), 0u) << "cleared again by the next send";
}

TEST_F(KfContextTest, LodBiasAndMaterialCallbackReachTheModelLibrary) {
    KfSetTextureLODBias(-0.5f);
    KfSetMaterialCallBack(someMaterialCallback);
    KfSendContext();
    EXPECT_EQ(nnGetMaterialCallback(), &someMaterialCallback);
    EXPECT_EQ(HyNnObjectGetDrawFlag() & (1ULL << 26), 1ULL << 26);
    // Index 19 is the last of the twenty layers, so the bias has been passed on to the end of the
    // table.
    EXPECT_EQ(nngMatCtrlTexLodBiasGL[19].bias, -0.5f);
    KfSetTextureLODBias(0.0f);
    KfSendContext();
    EXPECT_EQ(HyNnObjectGetDrawFlag() & (1ULL << 26), 0u);
}

TEST_F(KfContextTest, FogParamFromSignedDistancesAndSentFogReadBackFromGL) {
    // Negative distances are stored without their sign, and the density is 1 / (110 - 10) = 0.01.
    KfSetFogParam(-10.0f, -110.0f, 0.0f, 1.0f);
    const KfSystemParam* p = KfGetSystemParam();
    EXPECT_FLOAT_EQ(p->fogStart, 10.0f);
    EXPECT_FLOAT_EQ(p->fogEnd, 110.0f);
    EXPECT_FLOAT_EQ(p->fogDensity, 0.01f);
    // Here the end lies nearer than the start, so the span would be -30; the density is then 1.
    // The pointer p is live and shows the new values without being fetched again.
    KfSetFogParam(50.0f, 20.0f, 0.0f, 1.0f);
    EXPECT_EQ(p->fogStart, 50.0f);
    EXPECT_EQ(p->fogEnd, 20.0f);
    EXPECT_EQ(p->fogDensity, 1.0f);

    KfSetFogParam(-10.0f, -110.0f, 0.0f, 1.0f);
    // The blue channel 51 becomes 51 / 255 = 0.2 in GL.
    KfSetFogColorRGB(255, 0, 51);
    KfSetFogEnable();
    KfSendContext();
    // The send puts the switch into the model library; this call passes it on to GL, where
    // glIsEnabled reads it.
    nnPutFogSwitchGL(nnGetFogSwitch());
    GLfloat color[4] = {};
    glGetFloatv(GL_FOG_COLOR, color);
    EXPECT_FLOAT_EQ(color[0], 1.0f);
    EXPECT_FLOAT_EQ(color[1], 0.0f);
    EXPECT_FLOAT_EQ(color[2], 0.2f);
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    GLfloat start = 0, end = 0;
    glGetFloatv(GL_FOG_START, &start);
    glGetFloatv(GL_FOG_END, &end);
    EXPECT_FLOAT_EQ(start, 10.0f);
    EXPECT_FLOAT_EQ(end, 110.0f);

    // The part must be valid first, or the unchanged switch below could not be told from a changed
    // one.
    KfSendContext();
    KfSetFogEnable();
    EXPECT_EQ(KfCheckContextValid(KF_CONTEXT_SYSTEM), 1) << "an unchanged switch does not invalidate";
    KfSetFogDisable();
    EXPECT_EQ(KfCheckContextValid(KF_CONTEXT_SYSTEM), 0);
}

TEST_F(KfContextTest, FogColourFromFloatsTakesTheLowByteOfEachChannel) {
    KfColorNNGL c;
    c.r = 1.0f;
    c.g = 0.5f;
    c.b = 0.0f;
    c.a = 1.0f;
    // Each channel is scaled by 255 and truncated: 0.5 gives 127.5, hence 0x7F. Red takes the high
    // byte, and alpha does not appear in the result.
    KfSetFogColor(&c);
    EXPECT_EQ(KfGetSystemParam()->fogColor, 0xFF7F00u);
}

TEST_F(KfContextTest, LightSlotsAreSentOnlyWithSwitchExactlyOne) {
    KfLightHandle parallel;
    KflCreateLightHandle(&parallel, nullptr);
    KflSetLightType(&parallel, KF_LIGHT_TYPE_PARALLEL);
    KfVectorNNGL dir;
    dir.x = 0;
    dir.y = -2;
    dir.z = 0;
    dir.w = 0;
    KflSetLightVector(&parallel, &dir);
    KfColorNNGL white;
    white.r = white.g = white.b = white.a = 1.0f;
    KflSetLightDiffuseColor(&parallel, &white);
    KflSetLightIntensity(&parallel, 1.0f);
    KfColorNNGL specularColor;
    specularColor.r = 0.25f;
    specularColor.g = 0.5f;
    specularColor.b = 0.75f;
    specularColor.a = 1.0f;
    KflSetLightSpecularColor(&parallel, &specularColor);
    KfLightHandle ambient;
    KflCreateLightHandle(&ambient, nullptr);
    // The ambient colour is written straight into the handle. It comes back as GL's light model
    // ambient and takes up no GL light.
    ambient.color.r = 0.2f;
    ambient.color.g = 0.3f;
    ambient.color.b = 0.4f;

    KfSetLight(KF_LIGHT_SLOT_AMBIENT, &ambient);
    KfSetLightSwitch(KF_LIGHT_SLOT_AMBIENT, 1);
    KfSetLight(KF_LIGHT_SLOT_LIGHT0, &parallel);
    KfSetLightSwitch(KF_LIGHT_SLOT_LIGHT0, 2);
    KfSendContext();
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0)) << "switch value 2 counts as off";
    EXPECT_EQ(nngNumParallelLight, 0);
    GLfloat model[4] = {};
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, model);
    EXPECT_FLOAT_EQ(model[0], 0.2f);
    EXPECT_FLOAT_EQ(model[2], 0.4f);

    // Going from 2 to 1 invalidates the light part, and the next send then gives the parallel
    // light GL_LIGHT0.
    KfSetLightSwitch(KF_LIGHT_SLOT_LIGHT0, 1);
    EXPECT_EQ(KfCheckContextValid(KF_CONTEXT_LIGHT), 0);
    KfSendContext();
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_EQ(nngNumParallelLight, 1);
    GLfloat specular[4] = {};
    glGetLightfv(GL_LIGHT0, GL_SPECULAR, specular);
    EXPECT_FLOAT_EQ(specular[0], 0.25f);
    EXPECT_FLOAT_EQ(specular[2], 0.75f);
    GLfloat diffuse[4] = {};
    glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    // Only the sign is checked, so the test does not depend on how colour and intensity are
    // scaled.
    EXPECT_GT(diffuse[0], 0.0f);
    EXPECT_EQ(KfGetLightSwitch(KF_LIGHT_SLOT_LIGHT0), 1u);
}

TEST_F(KfContextTest, OutOfRangeSlotsAndLayersAreRefused) {
    // Makes both parts valid, so a refused call that still invalidated something would be noticed.
    // Slots 11 and -1 are out of range, and layer 20 is one past the last.
    KfSendContext();
    KfSetLightSwitch(11, 1);
    KfSetLightSwitch(-1, 1);
    KfSetTextureLayerScroll(20, 1.0f, 1.0f);
    EXPECT_EQ(KfCheckContextValid(KF_CONTEXT_SYSTEM | KF_CONTEXT_LIGHT), 1);
    EXPECT_EQ(*KfGetSystemContext(), uint32_t(KF_CONTEXT_SYSTEM | KF_CONTEXT_LIGHT));
    EXPECT_EQ(KfGetLightSwitch(11), 0u);
}

TEST_F(KfContextTest, InitialValuesOfTheSystemPart) {
    // The values come from KfInitContext in SetUp, so nothing may be set before these checks.
    const KfSystemParam* p = KfGetSystemParam();
    EXPECT_EQ(p->fogColor, 0xFFFFFFu);
    EXPECT_EQ(p->depthWrite[0], 1u);
    EXPECT_EQ(p->depthWrite[2], 0u);
    EXPECT_EQ(p->depthTest[1], 1u);
    EXPECT_FLOAT_EQ(p->fogDensity, 0.0005f);
    EXPECT_EQ(p->stencilTest, 7);
    EXPECT_EQ(p->stencilMask, 255u);
    EXPECT_EQ(KfGetFragmentPhong(), 0);
    EXPECT_EQ(KfGetViewClipping(), 1);
    // The mask has the opposite sense to the stored field: a mask of 0 turns depth writes on for
    // this store type.
    KfSetZBufferMask(KF_STORE_TYPE_2, 0);
    EXPECT_EQ(p->depthWrite[2], 1u);
}
