// The post-effect manager on the headless display: its layers and programs,
// the passes recorded per effect into layers 7 to 9, pictures read back
// (monochrome, blur, Laplacian, depth of field), the depth values from layer
// 5's camera, a missing program, and what the destructor frees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "game/render/peffect_mgr.h"
#include "graphics/hy_screen.h"
#include "tests/game/screen_effect_display_fixture.h"

namespace {

using layerdisplay::Rgb;

// Fixture for drawing real frames with the post-effect manager. A test builds the manager with
// make(), records a scene of plain rectangles into the frame, lets Draw() add the effect's passes
// and reads the rendered pixels back. The helpers below leave the frame open, so the test reads
// its pixels first and then calls HySystemEndFrame() itself.
class PEffectMgrDisplayTest : public screeneffect::ScreenEffectDisplayTest {
protected:
    // The check for null is non-fatal because a function that returns a value cannot use ASSERT;
    // callers repeat it with ASSERT_NE before they use the pointer. The common parameters are
    // filled here so that the passes have their texel sizes and texture units before the first
    // Draw().
    CPEffectMgr* make() {
        CPEffectMgr* fx = new_PEffectMgr(root_);
        EXPECT_NE(fx, nullptr);
        if (fx) {
            fx->CalcCommonParam();
        }
        return fx;
    }
    // Renders one frame of the scene with the effect on.
    void renderWith(CPEffectMgr* fx, int effect, const std::vector<screeneffect::Rect>* scene) {
        // Writing the effect and the switch directly leaves the parameters alone, so a rate or
        // blur set beforehand is the one that gets drawn.
        fx->effect = effect;
        fx->on = 1;
        // The scene and the passes are both recorded before renderFrame() draws them. A null scene
        // pointer or other rectangles do not change this order.
        recordScene(scene);
        fx->Draw();
        renderFrame();
    }
    // Red channel along row y from x0 to x1.
    std::vector<int> row(int y, int x0, int x1) {
        std::vector<int> r;
        // Both ends are included: 300 to 340 gives 41 values, with index 0 at x = 300.
        for (int x = x0; x <= x1; x++) {
            r.push_back(pixel(x, y)[0]);
        }
        return r;
    }
    // Counts the values strictly inside the limits. With 10 and 245, near-black and near-white
    // pixels do not count, so a hard edge gives 0 and a soft one gives the number of its grey
    // steps.
    static int between(const std::vector<int>& values, int low, int high) {
        int n = 0;
        for (int v : values) {
            n += v > low && v < high;
        }
        return n;
    }
};

TEST_F(PEffectMgrDisplayTest, ConstructionGivesThePassLayersTheirTexturesAndLocatesEveryUniform) {
    CPEffectMgr* fx = make();
    ASSERT_NE(fx, nullptr);
    // Layers 7 and 8 are intermediate targets of 512 by 512 with colour only. Layer 9, checked
    // after the loop, has no texture of its own and keeps the 640 by 480 screen size.
    for (int n : {7, 8}) {
        ASSERT_NE(g_EnvMgr->m_pColorTex[n], nullptr) << n;
        EXPECT_EQ(width(g_EnvMgr->m_pColorTex[n]), 512u) << n;
        EXPECT_EQ(height(g_EnvMgr->m_pColorTex[n]), 512u) << n;
        EXPECT_EQ(g_EnvMgr->m_pDepthTex[n], nullptr) << n;
        EXPECT_EQ(layer(n)->m_screen->GetWidth(), 512.0f) << n;
    }
    EXPECT_EQ(g_EnvMgr->m_pColorTex[9], nullptr);
    EXPECT_EQ(layer(9)->m_screen->GetWidth(), 640.0f);
    EXPECT_EQ(layer(9)->m_screen->GetHeight(), 480.0f);
    EXPECT_EQ(fx->on, 0);
    EXPECT_EQ(fx->fading, 0);

    const HyPrimitiveShaderSetting* s = fx->shader;
    // The order of the names is the order of the value slots: four texel sizes, then eight
    // weights, 12 floats in all.
    const std::vector<const char*> gauss = {"WIDTH",          "HEIGHT",         "WIDTH8",         "HEIGHT8",
                                            "GaussFactor[0]", "GaussFactor[1]", "GaussFactor[2]", "GaussFactor[3]",
                                            "GaussFactor[4]", "GaussFactor[5]", "GaussFactor[6]", "GaussFactor[7]"};
    expectLocations(s[PEFFECT_SHADER_MONOCHROME], "OrigPic", {}, {"Rate"});
    expectLocations(s[PEFFECT_SHADER_SEPIA], "OrigPic", {}, {"Rate"});
    expectLocations(s[PEFFECT_SHADER_SOLARIZATION], "OrigPic", {}, {"ThresholdR", "ThresholdG", "ThresholdB"});
    expectLocations(s[PEFFECT_SHADER_POSTERIZATION], "OrigPic", {}, {"Divs"});
    expectLocations(s[PEFFECT_SHADER_GAUSS_H], "Texture0", {}, gauss);
    expectLocations(s[PEFFECT_SHADER_GAUSS_V], "Texture0", {}, gauss);
    expectLocations(s[PEFFECT_SHADER_DOF], "OrigPic", {"OrigDepth", "BlurPic"},
                    {"FocusDepthMin", "FocusDepthMax", "BlurRateNear", "BlurRateFar"});
    expectLocations(s[PEFFECT_SHADER_LAPLACIAN], "OrigPic", {}, {"Width", "Height"});
    // Every effect parameter is read by its program.
    for (int i : {PEFFECT_SHADER_MONOCHROME, PEFFECT_SHADER_SEPIA, PEFFECT_SHADER_SOLARIZATION,
                  PEFFECT_SHADER_POSTERIZATION, PEFFECT_SHADER_DOF, PEFFECT_SHADER_LAPLACIAN}) {
        // OpenGL reports location -1 for a uniform that the linked program does not use, so a
        // location of 0 or more shows that the value reaches the shader. The two blur settings are
        // not part of this loop.
        for (int k = 0; k < s[i].intCount; k++) {
            EXPECT_GE(s[i].intLocation[k], 0) << i << " int " << k;
        }
        for (int k = 0; k < s[i].floatCount; k++) {
            EXPECT_GE(s[i].floatLocation[k], 0) << i << " float " << k;
        }
    }
    EXPECT_EQ(capture_.text().find("--Error"), std::string::npos) << capture_.text();
}

// Which layers each effect records into, with the setting and the texture
// of each pass; the depth-of-field composite binds layer 5's depth texture
// and layer 8's picture as its extra stages.
TEST_F(PEffectMgrDisplayTest, EachEffectRecordsItsPassesIntoLayersSevenToNine) {
    CPEffectMgr* fx = make();
    ASSERT_NE(fx, nullptr);
    // Taken after make(), because the pictures of layers 7 and 8 are created by the manager. Layer
    // 5's picture is the input scene.
    HyTextureSurface* const main = g_EnvMgr->m_pColorTex[5];
    HyTextureSurface* const pass1 = g_EnvMgr->m_pColorTex[7];
    HyTextureSurface* const pass2 = g_EnvMgr->m_pColorTex[8];
    struct Pass {
        int layer, setting;
        HyTextureSurface* input;
    };
    struct Case {
        int effect;
        int on;
        std::vector<Pass> passes;
    };
    // The plain blur needs one intermediate picture: across into layer 8, then down into layer 9.
    // Depth of field needs the finished blur as a picture for its composite, so both blur passes
    // go off screen, through 7 and 8, and layer 9 mixes the result with the sharp scene. The last
    // three cases, an effect number past either end and a manager switched off, must record
    // nothing.
    const std::vector<Case> cases = {
        {0, 1, {{9, PEFFECT_SHADER_MONOCHROME, main}}},
        {1, 1, {{9, PEFFECT_SHADER_SEPIA, main}}},
        {2, 1, {{9, PEFFECT_SHADER_SOLARIZATION, main}}},
        {3, 1, {{9, PEFFECT_SHADER_POSTERIZATION, main}}},
        {4, 1, {{8, PEFFECT_SHADER_GAUSS_H, main}, {9, PEFFECT_SHADER_GAUSS_V, pass2}}},
        {5,
         1,
         {{7, PEFFECT_SHADER_GAUSS_H, main}, {8, PEFFECT_SHADER_GAUSS_V, pass1}, {9, PEFFECT_SHADER_DOF, main}}},
        {6, 1, {{9, PEFFECT_SHADER_LAPLACIAN, main}}},
        {7, 1, {}},
        {-1, 1, {}},
        {4, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "effect " << c.effect << " on " << c.on);
        fx->effect = c.effect;
        fx->on = c.on;
        fx->Draw();
        // Looks past layer 9 up to 13, so a pass recorded into a wrong later layer is noticed too.
        for (int n = 7; n <= 13; n++) {
            bool used = false;
            for (const Pass& p : c.passes) {
                used = used || p.layer == n;
            }
            if (!used) {
                EXPECT_EQ(layer(n)->GetEntryCount(), 0) << n;
            }
        }
        for (const Pass& p : c.passes) {
            const HyPrimitiveEntryUnit* unit = onlyBatch(p.layer);
            ASSERT_NE(unit, nullptr) << p.layer;
            EXPECT_EQ(unit->state.texture, p.input->GetUnit()) << p.layer;
            EXPECT_EQ(unit->shader.program, fx->shader[p.setting].program) << p.layer;
            EXPECT_NE(unit->state.blendMode, 4) << p.layer;
            // The quad has to cover its target exactly, and the target's size depends on the
            // layer: the screen for 9, the 512 texture for 7 and 8.
            if (p.layer == 9) {
                expectQuad(unit, 640.0f, 480.0f);
            } else {
                expectQuad(unit, 512.0f, 512.0f);
            }
            if (p.setting == PEFFECT_SHADER_DOF) {
                ASSERT_EQ(unit->state.stageCount, 2);
                EXPECT_EQ(unit->state.stage[0], g_EnvMgr->m_pDepthTex[5]->GetUnit());
                EXPECT_EQ(unit->state.stage[1], pass2->GetUnit());
                // The two integers are the texture units that the extra samplers read: 4 for the
                // depth texture in stage 0 and 5 for the blurred picture in stage 1.
                EXPECT_EQ(unit->shader.intValue[0], 4);
                EXPECT_EQ(unit->shader.intValue[1], 5);
            } else {
                // Zero or a negative count both mean that no extra stage is bound.
                EXPECT_LE(unit->state.stageCount, 0) << p.layer;
            }
        }
        // Ending the frame must also drop the recorded entries: the Laplacian case follows depth
        // of field and expects layers 7 and 8 to be empty again.
        HySystemEndFrame();
    }
}

TEST_F(PEffectMgrDisplayTest, MonochromeAtRateOneTurnsRedGreyAndAtZeroLeavesItRed) {
    CPEffectMgr* fx = make();
    ASSERT_NE(fx, nullptr);
    const std::vector<screeneffect::Rect> scene = {{-0.5f, -0.5f, 0.5f, 0.5f, 1.0f, 0.0f, 0.0f}};
    // With 0 frames the rate takes the second value at once, so no call of Main() is needed before
    // drawing.
    fx->Set_MonoParamFade(0.0f, 1.0f, 0);
    renderWith(fx, PEFFECT_MONOCHROME, &scene);
    const Rgb grey = pixel(320, 240);
    EXPECT_NEAR(grey[0], grey[1], 2);
    EXPECT_NEAR(grey[1], grey[2], 2);
    // Red carries 0.299 of the usual luma weights, and 0.299 * 255 is about 76.
    EXPECT_NEAR(grey[0], 76, 3) << "the luminance of red";
    // The square spans x 160 to 480 and y 120 to 360, so this point lies on the black background.
    EXPECT_EQ(pixel(40, 40), (Rgb{0, 0, 0}));
    HySystemEndFrame();

    fx->Set_MonoParamFade(0.0f, 0.0f, 0);
    renderWith(fx, PEFFECT_MONOCHROME, &scene);
    // Compared exactly: at rate 0 the pass must hand the scene's colour through unchanged.
    EXPECT_EQ(pixel(320, 240), (Rgb{255, 0, 0}));
    HySystemEndFrame();
}

// A hard black-to-white edge at x = 320 spreads over several pixels.
TEST_F(PEffectMgrDisplayTest, GaussianBlurSoftensAHardEdgeOverSeveralPixels) {
    CPEffectMgr* fx = make();
    ASSERT_NE(fx, nullptr);
    // The first value, 3, is the spread from which the weights of both blur settings are computed.
    // The plain blur uses the same settings as depth of field, so this call serves it as well; the
    // four distances play no part here.
    DoFParam p{3.0f, 1.0f, 2.0f, 3.0f, 4.0f};
    fx->Set_DoFParam(&p);  // the blur weights
    const std::vector<screeneffect::Rect> scene = {{0.0f, -1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}};
    // A control frame without Draw(): it proves that any grey found later comes from the blur and
    // not from how the rectangle is drawn.
    recordScene(&scene);
    renderFrame();
    EXPECT_EQ(between(row(240, 300, 340), 10, 245), 0) << "without the effect the edge is hard";
    HySystemEndFrame();

    renderWith(fx, PEFFECT_GAUSS, &scene);
    const std::vector<int> r = row(240, 300, 340);
    EXPECT_GE(between(r, 10, 245), 4) << "grey steps across the edge";
    for (size_t i = 1; i < r.size(); i++) {
        // A drop of up to 2 levels between neighbours is allowed for rounding; anything more would
        // be a ripple in the blur.
        EXPECT_GE(r[i] + 2, r[i - 1]) << "rising from black to white at " << 300 + i;
    }
    EXPECT_LT(pixel(60, 240)[0], 3) << "far from the edge stays black";
    EXPECT_GT(pixel(600, 240)[0], 250) << "and white";
    const std::vector<int> column = [&] {
        std::vector<int> c;
        // Fifteen samples at x = 330, ten pixels to the white side of the edge and well away from
        // the top and bottom of the screen.
        for (int y = 100; y <= 380; y += 20) {
            c.push_back(pixel(330, y)[0]);
        }
        return c;
    }();
    for (int v : column) {
        EXPECT_NEAR(v, column[0], 3) << "a vertical edge blurs the same all the way down";
    }
    HySystemEndFrame();
}

TEST_F(PEffectMgrDisplayTest, LaplacianLeavesFlatAreasDarkAndEdgesBright) {
    CPEffectMgr* fx = make();
    ASSERT_NE(fx, nullptr);
    const std::vector<screeneffect::Rect> scene = {{-0.5f, -0.5f, 0.5f, 0.5f, 0.8f, 0.8f, 0.8f}};
    renderWith(fx, PEFFECT_LAPLACIAN, &scene);
    EXPECT_LT(brightness(pixel(320, 240)), 10) << "inside the flat square";
    EXPECT_LT(brightness(pixel(40, 40)), 10) << "the flat background";
    // The square's left edge lies at x = 160; one of the two pixels beside it lights.
    const int edge = std::max(brightness(pixel(159, 240)), brightness(pixel(160, 240)));
    // The limit is above 255, so it asks for more than one full colour channel can give.
    EXPECT_GT(edge, 300);
    HySystemEndFrame();
}

// The scene's depth is all 1 (drawn without depth writes): beyond a far blur
// distance below the far plane it takes the blurred picture, and inside a
// focus range reaching the far plane it stays sharp.
TEST_F(PEffectMgrDisplayTest, DepthOfFieldMixesInTheBlurByTheDepth) {
    CPEffectMgr* fx = make();
    ASSERT_NE(fx, nullptr);
    HyCamera* camera = layer(5)->m_camera;
    ASSERT_NE(camera, nullptr);
    // The far plane at 10000 has depth value 1, the same as the scene's depth, which is what the
    // two cases below rely on.
    camera->SetNNZNear(1.0f);
    camera->SetNNZFar(10000.0f);
    const std::vector<screeneffect::Rect> scene = {{0.0f, -1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}};
    struct Case {
        DoFParam param;
        bool blurred;
    };
    // In the first case full blur starts at distance 100, far short of the scene at the far plane.
    // In the second the focus range reaches 10000, the far plane itself, so the scene is still in
    // focus.
    for (const Case& c : {Case{{3.0f, 1.0f, 2.0f, 10.0f, 100.0f}, true}, Case{{3.0f, 1.0f, 2.0f, 10000.0f, 10001.0f}, false}}) {
        SCOPED_TRACE(c.blurred);
        // Set_DoFParam() writes corrected distances back into its argument, so it gets a copy of
        // the constant case.
        DoFParam p = c.param;
        fx->Set_DoFParam(&p);
        renderWith(fx, PEFFECT_DOF, &scene);
        const int soft = between(row(240, 300, 340), 10, 245);
        if (c.blurred) {
            EXPECT_GE(soft, 4);
        } else {
            EXPECT_EQ(soft, 0);
            EXPECT_EQ(pixel(330, 240), (Rgb{255, 255, 255}));
        }
        EXPECT_LT(pixel(60, 240)[0], 3);
        HySystemEndFrame();
    }
}

TEST_F(PEffectMgrDisplayTest, DepthValuesComeFromLayerFivesCamera) {
    CPEffectMgr* fx = make();
    ASSERT_NE(fx, nullptr);
    HyCamera* camera = layer(5)->m_camera;
    ASSERT_NE(camera, nullptr);
    camera->SetNNZNear(2.0f);
    camera->SetNNZFar(200.0f);
    DoFParam p{3.0f, 1.0f, 2.0f, 200.0f, 300.0f};
    fx->Set_DoFParam(&p);
    // Points into the manager's own table, so the same pointer shows the new values after the
    // second Set_DoFParam() below.
    const float* v = fx->shader[PEFFECT_SHADER_DOF].floatValue;
    EXPECT_FLOAT_EQ(v[PEFFECT_DOF_FOCUS_MIN], 0.0f) << "the near plane";
    EXPECT_FLOAT_EQ(v[PEFFECT_DOF_FOCUS_MAX], 1.0f) << "the far plane";
    // The rate is one over the gap in depth value between the near blur distance, 1, and the start
    // of focus, which is 0 here.
    EXPECT_FLOAT_EQ(v[PEFFECT_DOF_RATE_NEAR], 1.0f / (0.0f - PEffectDepthValue(1.0f, 2.0f, 200.0f)));

    // Equal clip distances are pulled apart: finite values, no division by 0.
    camera->SetNNZNear(5.0f);
    camera->SetNNZFar(5.0f);
    DoFParam q{3.0f, 1.0f, 2.0f, 3.0f, 4.0f};
    fx->Set_DoFParam(&q);
    for (int i = 0; i < 4; i++) {
        EXPECT_TRUE(std::isfinite(v[i])) << i;
    }
    // Distances 2 and 3 both lie in front of the clip planes at 5, and their order must still
    // survive the conversion.
    EXPECT_LT(v[PEFFECT_DOF_FOCUS_MIN], v[PEFFECT_DOF_FOCUS_MAX]);
}

TEST_F(PEffectMgrDisplayTest, AMissingProgramBuildsAsZeroAndItsPassStillRecordsAndRenders) {
    // Has to come before make(), since the programs are built while the manager is constructed.
    // The file named is the one that will be lacking.
    ASSERT_NO_FATAL_FAILURE(useShaders({"DoF.vert"}));
    CPEffectMgr* fx = make();
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->shader[PEFFECT_SHADER_DOF].program, 0);
    EXPECT_TRUE(isProgram(fx->shader[PEFFECT_SHADER_GAUSS_H].program));
    const std::vector<screeneffect::Rect> scene = {{-0.5f, -0.5f, 0.5f, 0.5f, 1.0f, 0.0f, 0.0f}};
    fx->effect = PEFFECT_DOF;
    fx->on = 1;
    recordScene(&scene);
    fx->Draw();
    // A program of 0 does not cancel its pass: the two blur passes and the composite each still
    // record one entry.
    for (int n = 7; n <= 9; n++) {
        EXPECT_EQ(layer(n)->GetEntryCount(), 1) << n;
    }
    renderFrame();
    // Without its program the composite draws through the fixed pipeline:
    // whatever it shows, the frame completes and the rest of the screen stays.
    EXPECT_EQ(pixel(40, 40), (Rgb{0, 0, 0}));
    // glGetError() hands out one recorded error per call, so the loop runs until none is left and
    // no error from this frame reaches a later check.
    while (glGetError() != GL_NO_ERROR) {
    }
    HySystemEndFrame();
}

TEST_F(PEffectMgrDisplayTest, DestructorFreesTheTexturesAndDeletesThePrograms) {
    CPEffectMgr* fx = make();
    ASSERT_NE(fx, nullptr);
    // The ids are copied out first, because the settings go away with the manager. Each is also
    // checked to be a real program now; otherwise finding it gone afterwards would prove nothing.
    std::vector<int32_t> programs;
    for (const HyPrimitiveShaderSetting& s : fx->shader) {
        ASSERT_TRUE(isProgram(s.program));
        programs.push_back(s.program);
    }
    delete fx;
    // The global pointer has to be cleared by the destructor, since new_PEffectMgr() returns an
    // existing manager instead of building one.
    EXPECT_EQ(pPEffectMgr, nullptr);
    for (int n : {7, 8}) {
        EXPECT_EQ(g_EnvMgr->m_pColorTex[n], nullptr) << n;
        EXPECT_EQ(g_EnvMgr->m_pDepthTex[n], nullptr) << n;
    }
    for (int32_t p : programs) {
        EXPECT_FALSE(isProgram(p)) << p;
    }
}

}  // namespace
