// The glare manager on the headless display: its layers and programs, the
// four passes recorded into layers 10 to 13, the glow read back around a
// white square, a missing program, and what the destructor frees.
#include <gtest/gtest.h>

#include "game/render/glare_mgr.h"
#include "graphics/hy_screen.h"
#include "tests/game/screen_effect_display_fixture.h"

namespace {

using layerdisplay::Rgb;

// Each test makes its own manager through make(), so that a test can first change the shaders the
// constructor will find.
class GlareMgrDisplayTest : public screeneffect::ScreenEffectDisplayTest {
protected:
    // Calculates the common parameters straight away, since the tests call Draw by hand. A failed
    // creation is reported here but still returns null, so callers assert the result before using
    // it.
    CGlareMgr* make() {
        CGlareMgr* glare = new_GlareMgr(root_);
        EXPECT_NE(glare, nullptr);
        if (glare) {
            glare->CalcCommonParam();
        }
        return glare;
    }
};

TEST_F(GlareMgrDisplayTest, ConstructionGivesThePassLayersTheirTexturesAndLocatesEveryUniform) {
    CGlareMgr* glare = make();
    ASSERT_NE(glare, nullptr);
    // Layers 10 to 12 are square off-screen targets with colour only; the passes have no depth
    // texture to test against.
    for (int n = 10; n <= 12; n++) {
        ASSERT_NE(g_EnvMgr->m_pColorTex[n], nullptr) << n;
        EXPECT_EQ(width(g_EnvMgr->m_pColorTex[n]), 512u) << n;
        EXPECT_EQ(height(g_EnvMgr->m_pColorTex[n]), 512u) << n;
        EXPECT_EQ(g_EnvMgr->m_pDepthTex[n], nullptr) << n;
        EXPECT_EQ(layer(n)->m_screen->GetWidth(), 512.0f) << n;
        EXPECT_EQ(layer(n)->m_screen->GetHeight(), 512.0f) << n;
    }
    EXPECT_EQ(g_EnvMgr->m_pColorTex[13], nullptr) << "the composite draws onto the screen";
    EXPECT_EQ(layer(13)->m_screen->GetWidth(), 640.0f);
    EXPECT_EQ(layer(13)->m_screen->GetHeight(), 480.0f);

    const HyPrimitiveShaderSetting* s = glare->shader;
    // Both blur programs are checked against the same names, although each blurs in one direction
    // and needs only its own size.
    const std::vector<const char*> gauss = {"WIDTH",          "HEIGHT",         "WIDTH8",         "HEIGHT8",
                                            "GaussFactor[0]", "GaussFactor[1]", "GaussFactor[2]", "GaussFactor[3]",
                                            "GaussFactor[4]", "GaussFactor[5]", "GaussFactor[6]", "GaussFactor[7]"};
    expectLocations(s[GLARE_PASS_BRIGHT], "OrigPic", {}, {"SpecThreshold", "adjustS", "adjustT"});
    expectLocations(s[GLARE_PASS_GAUSS_H], "Texture0", {}, gauss);
    expectLocations(s[GLARE_PASS_GAUSS_V], "Texture0", {}, gauss);
    expectLocations(s[GLARE_PASS_COMPOSE], "Glare", {"OrigPic"}, {"Width", "Height"});
    // What the arithmetic reads is there; the blur's other direction and
    // the composite's unbound "OrigPic" are declared only.
    for (int i : {0, 1, 2}) {
        EXPECT_GE(s[GLARE_PASS_BRIGHT].floatLocation[i], 0) << i;
    }
    // OpenGL gives location -1 for a uniform the linked program does not use, so only the size
    // along the pass's own direction is required to be found: width for the horizontal blur,
    // height for the vertical one.
    EXPECT_GE(s[GLARE_PASS_GAUSS_H].floatLocation[GLARE_GAUSS_WIDTH], 0);
    EXPECT_GE(s[GLARE_PASS_GAUSS_V].floatLocation[GLARE_GAUSS_HEIGHT], 0);
    for (int k = 0; k < 8; k++) {
        EXPECT_GE(s[GLARE_PASS_GAUSS_H].floatLocation[GLARE_GAUSS_FACTOR + k], 0) << k;
        EXPECT_GE(s[GLARE_PASS_GAUSS_V].floatLocation[GLARE_GAUSS_FACTOR + k], 0) << k;
    }
    EXPECT_GE(s[GLARE_PASS_COMPOSE].floatLocation[0], 0);
    EXPECT_GE(s[GLARE_PASS_COMPOSE].floatLocation[1], 0);
    EXPECT_EQ(s[GLARE_PASS_COMPOSE].intValue[0], 1);
    EXPECT_EQ(capture_.text().find("--Error"), std::string::npos) << capture_.text();
}

// One entry in each of layers 10 to 13 while on, none while off; each pass
// reads the texture of the layer before it.
TEST_F(GlareMgrDisplayTest, PassesAreRecordedIntoLayersTenToThirteenOnlyWhileOn) {
    CGlareMgr* glare = make();
    ASSERT_NE(glare, nullptr);
    // The off round has to come first: nothing empties the layers between the rounds, so entries
    // recorded while on would still be counted when off.
    for (int on : {0, 1}) {
        SCOPED_TRACE(on);
        glare->on = on;
        // Starts from a layer outside the passes, so finding 13 current at the end shows that Draw
        // moved it there.
        g_EnvMgr->SetEnv(16);
        glare->Draw();
        if (!on) {
            for (int n = 7; n <= 13; n++) {
                EXPECT_EQ(layer(n)->GetEntryCount(), 0) << n;
            }
            continue;
        }
        for (int n = 7; n <= 9; n++) {
            EXPECT_EQ(layer(n)->GetEntryCount(), 0) << n;
        }
        // Gives the texture each pass should read: the first takes the scene from layer 5, and
        // each later one the output of the layer before it. Pass 2, for example, records into
        // layer 12 and reads the texture of layer 11.
        HyTextureSurface* const inputs[4] = {g_EnvMgr->m_pColorTex[5], g_EnvMgr->m_pColorTex[10],
                                             g_EnvMgr->m_pColorTex[11], g_EnvMgr->m_pColorTex[12]};
        for (int pass = 0; pass < 4; pass++) {
            const int n = 10 + pass;
            const HyPrimitiveEntryUnit* unit = onlyBatch(n);
            ASSERT_NE(unit, nullptr) << n;
            ASSERT_NE(inputs[pass], nullptr);
            EXPECT_EQ(unit->state.texture, inputs[pass]->GetUnit()) << n;
            EXPECT_EQ(unit->shader.program, glare->shader[pass].program) << n;
            EXPECT_EQ(unit->shader.floatCount, glare->shader[pass].floatCount) << n;
            EXPECT_LE(unit->state.stageCount, 0) << "no extra stages; " << n;
            if (pass == GLARE_PASS_COMPOSE) {
                // The composite adds its light to what is on the screen, so the scene stays
                // visible beneath it; the passes before it must not blend this way, and they fill
                // their 512 by 512 target.
                EXPECT_EQ(unit->state.blendMode, 4) << "additive";
                expectQuad(unit, 640.0f, 480.0f);
            } else {
                EXPECT_NE(unit->state.blendMode, 4) << n;
                expectQuad(unit, 512.0f, 512.0f);
            }
        }
        EXPECT_EQ(g_EnvMgr->m_nCurrentEnv, 13) << "the last pass's layer stays current";
    }
    HySystemEndFrame();
}

// A white square on black with threshold 0.5: the light spills a few pixels
// past the square's edge and leaves the far screen black; off, nothing spills.
TEST_F(GlareMgrDisplayTest, BrightSquareGlowsPastItsEdgeOnlyWhileOn) {
    CGlareMgr* glare = make();
    ASSERT_NE(glare, nullptr);
    GlareParam p{5.0f, 1.0f, 0.5f};
    // The corners run from -1 to 1 across the screen: the left edge is (1 - 0.1) / 2 * 640 = 288
    // and the right edge (1 + 0.1) / 2 * 640 = 352, which is the first column outside.
    const std::vector<screeneffect::Rect> scene = {{-0.1f, -0.1f, 0.1f, 0.1f, 1.0f, 1.0f, 1.0f}};
    // Square: pixels 288..351 by 216..263.
    for (int on : {1, 0}) {
        SCOPED_TRACE(on);
        if (on) {
            GlareMgr_On(&p);
        } else {
            glare->on = 0;
        }
        // Draw only records, so the scene is recorded first and the pixels can be read only after
        // renderFrame has run the layers.
        recordScene(&scene);
        glare->Draw();
        renderFrame();
        EXPECT_EQ(pixel(320, 240), (Rgb{255, 255, 255})) << "the square itself";
        EXPECT_EQ(pixel(60, 60), (Rgb{0, 0, 0})) << "far away stays black";
        EXPECT_EQ(pixel(600, 400), (Rgb{0, 0, 0}));
        // The near samples lie 3 pixels past the square: column 354 against the last one at 351,
        // and row 266 against 263. The far sample is 29 columns out.
        const Rgb right = pixel(354, 240), above = pixel(320, 266), far = pixel(380, 240);
        if (on) {
            EXPECT_GT(brightness(right), 30) << right[0];
            EXPECT_GT(brightness(above), 30) << above[0];
            EXPECT_GT(brightness(right), brightness(far)) << "the glow fades with distance";
            EXPECT_EQ(right[0], right[2]) << "white light stays grey";
        } else {
            EXPECT_EQ(right, (Rgb{0, 0, 0}));
            EXPECT_EQ(above, (Rgb{0, 0, 0}));
        }
        HySystemEndFrame();
    }
}

// Below the threshold nothing glows: a grey of 0.4 under threshold 0.5.
TEST_F(GlareMgrDisplayTest, AreasBelowTheThresholdDoNotGlow) {
    CGlareMgr* glare = make();
    ASSERT_NE(glare, nullptr);
    GlareParam p{5.0f, 1.0f, 0.5f};
    GlareMgr_On(&p);
    const std::vector<screeneffect::Rect> scene = {{-0.1f, -0.1f, 0.1f, 0.1f, 0.4f, 0.4f, 0.4f}};
    recordScene(&scene);
    glare->Draw();
    renderFrame();
    // The same pixel, 3 columns past the edge, that must glow for the white square.
    EXPECT_EQ(pixel(354, 240), (Rgb{0, 0, 0}));
    // 0.4 * 255 = 102, with one step of room for rounding. A higher value would mean that the
    // composite had added light.
    EXPECT_NEAR(pixel(320, 240)[0], 102, 1) << "the square is not brightened";
    HySystemEndFrame();
}

// One absent fragment shader must not stop the manager: the other programs are still built, all
// four layers still get their entry, and the scene is still shown.
TEST_F(GlareMgrDisplayTest, AMissingProgramBuildsAsZeroAndItsPassStillRecordsAndRenders) {
    // Has to come before make(), because the programs are built when the manager is created.
    ASSERT_NO_FATAL_FAILURE(useShaders({"GaussH.frag"}));
    CGlareMgr* glare = make();
    ASSERT_NE(glare, nullptr);
    EXPECT_EQ(glare->shader[GLARE_PASS_GAUSS_H].program, 0);
    EXPECT_EQ(glare->shader[GLARE_PASS_GAUSS_H].samplerLocation, -1);
    EXPECT_TRUE(isProgram(glare->shader[GLARE_PASS_BRIGHT].program));
    EXPECT_TRUE(isProgram(glare->shader[GLARE_PASS_GAUSS_V].program));
    // Null turns the effect on without a parameter block.
    GlareMgr_On(nullptr);
    const std::vector<screeneffect::Rect> scene = {{-0.1f, -0.1f, 0.1f, 0.1f, 1.0f, 1.0f, 1.0f}};
    recordScene(&scene);
    glare->Draw();
    for (int n = 10; n <= 13; n++) {
        EXPECT_EQ(layer(n)->GetEntryCount(), 1) << n;
    }
    renderFrame();
    // The composite only adds light, so the white square stays at 255 whatever the broken blur
    // chain delivers.
    EXPECT_EQ(pixel(320, 240), (Rgb{255, 255, 255}));
    // Drawing with program 0 may raise OpenGL errors. Each glGetError call returns and clears one,
    // so the loop empties them before anything later asks for errors.
    while (glGetError() != GL_NO_ERROR) {
    }
    HySystemEndFrame();
}

// Nothing is drawn before the delete, so no context is holding the programs and they can go at
// once.
TEST_F(GlareMgrDisplayTest, DestructorFreesTheTexturesAndDeletesThePrograms) {
    CGlareMgr* glare = make();
    ASSERT_NE(glare, nullptr);
    // The ids are copied because the manager that holds them is gone when they are checked.
    int32_t programs[4];
    for (int i = 0; i < 4; i++) {
        programs[i] = glare->shader[i].program;
        ASSERT_TRUE(isProgram(programs[i])) << i;
    }
    delete glare;
    EXPECT_EQ(pGlareMgr, nullptr);
    for (int n = 10; n <= 12; n++) {
        EXPECT_EQ(g_EnvMgr->m_pColorTex[n], nullptr) << n;
        EXPECT_EQ(g_EnvMgr->m_pDepthTex[n], nullptr) << n;
    }
    for (int i = 0; i < 4; i++) {
        EXPECT_FALSE(isProgram(programs[i])) << i;
    }
    // OpenGL keeps a deleted program alive while it is current, so the destructor must also leave
    // no program in use.
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
    // The global pointer was cleared, and creation works a second time in the same process.
    EXPECT_NE(new_GlareMgr(root_), nullptr) << "a new one can be made again";
}

// Once its passes have drawn through the off-screen buffer's context, which
// may still hold the programs, the destructor leaves them alive; the
// textures go as before.
TEST_F(GlareMgrDisplayTest, ProgramsThatDrewOffScreenOutliveTheDestructor) {
    CGlareMgr* glare = make();
    ASSERT_NE(glare, nullptr);
    GlareMgr_On(nullptr);
    const std::vector<screeneffect::Rect> scene = {{-0.1f, -0.1f, 0.1f, 0.1f, 1.0f, 1.0f, 1.0f}};
    recordScene(&scene);
    glare->Draw();
    renderFrame();
    // The frame is rendered and closed before the delete, so the programs have really been used
    // and not merely recorded.
    HySystemEndFrame();
    int32_t programs[4];
    for (int i = 0; i < 4; i++) {
        programs[i] = glare->shader[i].program;
    }
    delete glare;
    for (int n = 10; n <= 12; n++) {
        EXPECT_EQ(g_EnvMgr->m_pColorTex[n], nullptr) << n;
    }
    for (int i = 0; i < 4; i++) {
        // The opposite of the test above: here the ids must still name programs after the manager
        // is gone, while the textures of layers 10 to 12 are freed in both cases.
        EXPECT_TRUE(isProgram(programs[i])) << i;
    }
}

}  // namespace
