// The post-effect manager's parameters without a display (the monochrome
// fade, the depth-of-field corrections and depth values, the common uniform
// values), and the links that bring both screen-effect managers to
// power-on, the event script and the stage set-up.
#include <gtest/gtest.h>

#include <cstring>
#include <cmath>
#include <numeric>
#include <vector>

#include "game/app/evt_cmd2.h"
#include "game/app/evt_mgr.h"
#include "game/app/game_links.h"
#include "game/app/my_app.h"
#include "game/render/glare_mgr.h"
#include "game/render/peffect_mgr.h"
#include "tests/game/screen_effect_fixture.h"

namespace {

// Fixture that makes one post-effect manager without a display, so no shader program exists and
// the tests read the numbers in the setting tables directly. The tests call the setters and Main()
// by hand, one call for each frame, and compare the results with values worked out from the
// inputs.
class PEffectMgrTest : public screeneffect::ScreenEffectTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ScreenEffectTest::SetUp());
        // A manager left over from an earlier test would be handed back by new_PEffectMgr() with
        // its old state, so the pointer must be null before the call.
        ASSERT_EQ(pPEffectMgr, nullptr);
        fx_ = new_PEffectMgr(root_);
        ASSERT_NE(fx_, nullptr);
        ASSERT_EQ(pPEffectMgr, fx_);
        EXPECT_EQ(new_PEffectMgr(root_), fx_) << "a second call makes none";
    }
    // The test never deletes fx_ itself. The base tear-down has to release it, and the null
    // pointer afterwards shows that it did; fx_ must not be used after that call.
    void TearDown() override {
        ScreenEffectTest::TearDown();
        EXPECT_EQ(pPEffectMgr, nullptr);
    }
    // The live values of the depth-of-field setting, not a copy: they change with the next
    // Set_DoFParam().
    const float* dof() { return fx_->shader[PEFFECT_SHADER_DOF].floatValue; }

    CPEffectMgr* fx_ = nullptr;
};

TEST_F(PEffectMgrTest, MonochromeFadeEndsOnItsLastScaledFrame) {
    struct Case {
        float scale;
        int frames;
    };
    // The length of 60 is counted in scaled frames. At scale 2 each call of Main() advances by 2,
    // so the fade ends after 30 calls.
    for (const Case& c : {Case{1.0f, 60}, Case{2.0f, 30}}) {
        SCOPED_TRACE(c.scale);
        setScale(c.scale);
        // Starts from another effect, so that the switch to monochrome made by the call is visible
        // in both rounds.
        fx_->effect = PEFFECT_LAPLACIAN;
        fx_->Set_MonoParamFade(0.0f, 1.0f, 60);
        EXPECT_EQ(fx_->effect, PEFFECT_MONOCHROME);
        EXPECT_EQ(fx_->on, 1);
        EXPECT_EQ(fx_->fading, 1);
        EXPECT_EQ(fx_->Rate(), 0.0f);
        for (int f = 1; f < c.frames; f++) {
            fx_->Main();
            ASSERT_EQ(fx_->fading, 1) << f;
            // The rate is linear in the scaled time: at scale 2, call 15 gives 15 * 2 / 60 = 0.5.
            ASSERT_NEAR(fx_->Rate(), float(f) * c.scale / 60.0f, 1e-5f) << f;
        }
        fx_->Main();
        EXPECT_EQ(fx_->fading, 0);
        // Compared exactly, unlike the steps before: the last frame must land on the target
        // itself, with no rounding error left over.
        EXPECT_EQ(fx_->Rate(), 1.0f);
        fx_->Main();
        EXPECT_EQ(fx_->Rate(), 1.0f);
    }
}

TEST_F(PEffectMgrTest, MonochromeWithoutFramesSetsTheRateAtOnceAndEndsAFade) {
    fx_->Set_MonoParamFade(1.0f, 0.0f, 30);
    fx_->Main();
    ASSERT_EQ(fx_->fading, 1);
    // With 0 frames the start value 0.3 is not used; the rate goes straight to 0.7.
    fx_->Set_MonoParamFade(0.3f, 0.7f, 0);
    EXPECT_EQ(fx_->Rate(), 0.7f);
    EXPECT_EQ(fx_->fading, 0);
    EXPECT_EQ(fx_->on, 1);
    // If the earlier fade were still running, this call would move the rate on towards 0.
    fx_->Main();
    EXPECT_EQ(fx_->Rate(), 0.7f);
}

TEST_F(PEffectMgrTest, DepthOfFieldPutsItsDistancesInOrderAndWritesThemBack) {
    struct Case {
        DoFParam in, out;
    };
    // The distances must rise from near blur through the focus range to far blur. A near blur
    // below the near clip distance is raised to it, 0.5 to 1. After that a distance that lies
    // below the one before it is moved up to 0.01 beyond it: focus 10 to 5 becomes 10 to 10.01, a
    // near blur of 20 pushes the focus start from 10 to 20.01, and a far blur of 6 behind a focus
    // end of 8 becomes 8.01. The last case is already in order and stays as it is.
    const Case cases[] = {
        {{3.0f, 0.5f, 10.0f, 5.0f, 50.0f}, {3.0f, 1.0f, 10.0f, 10.01f, 50.0f}},
        {{3.0f, 20.0f, 10.0f, 30.0f, 40.0f}, {3.0f, 20.0f, 20.01f, 30.0f, 40.0f}},
        {{3.0f, 2.0f, 5.0f, 8.0f, 6.0f}, {3.0f, 2.0f, 5.0f, 8.0f, 8.01f}},
        {{3.0f, 2.0f, 4.0f, 8.0f, 16.0f}, {3.0f, 2.0f, 4.0f, 8.0f, 16.0f}},
    };
    for (const Case& c : cases) {
        // The copy is both input and output; the corrected distances are read back from it.
        DoFParam p = c.in;
        fx_->Set_DoFParam(&p);
        SCOPED_TRACE(c.in.nearBlur);
        EXPECT_FLOAT_EQ(p.nearBlur, c.out.nearBlur);
        EXPECT_FLOAT_EQ(p.focusNear, c.out.focusNear);
        EXPECT_FLOAT_EQ(p.focusFar, c.out.focusFar);
        EXPECT_FLOAT_EQ(p.farBlur, c.out.farBlur);
    }
    EXPECT_EQ(fx_->on, 0) << "neither on nor the effect changes";
    EXPECT_EQ(fx_->effect, PEFFECT_MONOCHROME);
}

// No layer 5 here: the clip distances are 1 and 10000.
TEST_F(PEffectMgrTest, DepthValuesRunFromZeroAtTheNearPlaneToOneAtTheFar) {
    EXPECT_FLOAT_EQ(PEffectDepthValue(1.0f, 1.0f, 10000.0f), 0.0f);
    EXPECT_FLOAT_EQ(PEffectDepthValue(10000.0f, 1.0f, 10000.0f), 1.0f);
    EXPECT_LT(PEffectDepthValue(2.0f, 1.0f, 10000.0f), PEffectDepthValue(3.0f, 1.0f, 10000.0f));

    // Near blur and focus start are both 1, the near plane, and the far blur is the far plane.
    // This gives one end without a range and one whose depth value is exactly 1.
    DoFParam p{4.0f, 1.0f, 1.0f, 100.0f, 10000.0f};
    fx_->Set_DoFParam(&p);
    EXPECT_FLOAT_EQ(dof()[PEFFECT_DOF_FOCUS_MIN], 0.0f);
    EXPECT_FLOAT_EQ(dof()[PEFFECT_DOF_FOCUS_MAX], PEffectDepthValue(100.0f, 1.0f, 10000.0f));
    // A rate is one over a difference of depth values. With no difference that would divide by
    // zero, so a fixed rate stands in for it.
    EXPECT_EQ(dof()[PEFFECT_DOF_RATE_NEAR], PEFFECT_DOF_RATE_SHARP) << "near blur at the focus: no range";
    EXPECT_FLOAT_EQ(dof()[PEFFECT_DOF_RATE_FAR], 1.0f / (1.0f - PEffectDepthValue(100.0f, 1.0f, 10000.0f)));

    // Corrected onto each other: 0.5 rises to 1 = the focus near distance.
    DoFParam q{4.0f, 0.5f, 1.0f, 2.0f, 3.0f};
    fx_->Set_DoFParam(&q);
    EXPECT_EQ(dof()[PEFFECT_DOF_RATE_NEAR], PEFFECT_DOF_RATE_SHARP);
    // The far rate is stored right after the near one, in the same order as the uniforms
    // BlurRateNear and BlurRateFar.
    EXPECT_FLOAT_EQ(dof()[PEFFECT_DOF_RATE_NEAR + 1],
                    1.0f / (PEffectDepthValue(3.0f, 1.0f, 10000.0f) - PEffectDepthValue(2.0f, 1.0f, 10000.0f)));

    // The blur weights: spread 4, summing to 0.5, in both blur settings.
    for (int s : {PEFFECT_SHADER_GAUSS_H, PEFFECT_SHADER_GAUSS_V}) {
        const float* w = fx_->shader[s].floatValue + PEFFECT_GAUSS_FACTOR;
        EXPECT_NEAR(std::accumulate(w, w + 8, 0.0f), 0.5f, 1e-6f) << s;
        // The first two weights belong to offsets 0.5 and 1.5. With spread 4 the divisor is 2 * 4
        // * 4 = 32, so their ratio is exp(-(2.25 - 0.25) / 32), about 0.939.
        EXPECT_NEAR(w[1] / w[0], std::exp(-(1.5f * 1.5f - 0.25f) / 32.0f), 1e-5f) << s;
    }
}

TEST_F(PEffectMgrTest, CommonParametersFillTheTablesAndKeepTheEffectValues) {
    // Gives the effects values of their own first, so that the checks at the end can tell whether
    // CalcCommonParam() overwrote them.
    fx_->Rate() = 0.25f;
    fx_->shader[PEFFECT_SHADER_SOLARIZATION].floatValue[0] = 0.3f;
    fx_->shader[PEFFECT_SHADER_POSTERIZATION].floatValue[0] = 4.0f;
    DoFParam p{2.0f, 2.0f, 4.0f, 8.0f, 16.0f};
    fx_->Set_DoFParam(&p);
    // Copied before the call, because dof() and the weight slots point into the tables that the
    // call fills.
    const std::vector<float> dofBefore(dof(), dof() + 4);
    const std::vector<float> weights(fx_->shader[PEFFECT_SHADER_GAUSS_H].floatValue + PEFFECT_GAUSS_FACTOR,
                                     fx_->shader[PEFFECT_SHADER_GAUSS_H].floatValue + PEFFECT_GAUSS_FACTOR + 8);
    fx_->CalcCommonParam();

    struct Counts {
        int setting, ints, floats;
    };
    // The counts say how many values of each setting are in use. The blur's 12 are four texel
    // sizes and eight weights; only depth of field has integers, its two extra texture units.
    for (const Counts& c : {Counts{PEFFECT_SHADER_MONOCHROME, 0, 1}, Counts{PEFFECT_SHADER_SEPIA, 0, 1},
                            Counts{PEFFECT_SHADER_SOLARIZATION, 0, 3}, Counts{PEFFECT_SHADER_POSTERIZATION, 0, 1},
                            Counts{PEFFECT_SHADER_GAUSS_H, 0, 12}, Counts{PEFFECT_SHADER_GAUSS_V, 0, 12},
                            Counts{PEFFECT_SHADER_DOF, 2, 4}, Counts{PEFFECT_SHADER_LAPLACIAN, 0, 2}}) {
        EXPECT_EQ(fx_->shader[c.setting].intCount, c.ints) << c.setting;
        EXPECT_EQ(fx_->shader[c.setting].floatCount, c.floats) << c.setting;
        EXPECT_EQ(fx_->shader[c.setting].samplerLocation, -1) << "no program, no location; " << c.setting;
    }
    for (int s : {PEFFECT_SHADER_GAUSS_H, PEFFECT_SHADER_GAUSS_V}) {
        const float* v = fx_->shader[s].floatValue;
        // One texel of the 640 by 480 screen, although the off-screen passes draw into 512 by 512
        // textures. The values ending in 8 are steps of eight texels: 8 / 640 = 0.0125.
        EXPECT_FLOAT_EQ(v[PEFFECT_GAUSS_WIDTH], 1.0f / 640.0f);
        EXPECT_FLOAT_EQ(v[PEFFECT_GAUSS_HEIGHT], 1.0f / 480.0f);
        EXPECT_FLOAT_EQ(v[PEFFECT_GAUSS_WIDTH8], 8.0f / 640.0f);
        EXPECT_FLOAT_EQ(v[PEFFECT_GAUSS_HEIGHT8], 8.0f / 480.0f);
        EXPECT_EQ(std::vector<float>(v + PEFFECT_GAUSS_FACTOR, v + PEFFECT_GAUSS_FACTOR + 8), weights);
    }
    EXPECT_EQ(fx_->shader[PEFFECT_SHADER_DOF].intValue[0], 4);
    EXPECT_EQ(fx_->shader[PEFFECT_SHADER_DOF].intValue[1], 5);
    EXPECT_EQ(std::vector<float>(dof(), dof() + 4), dofBefore);
    EXPECT_FLOAT_EQ(fx_->shader[PEFFECT_SHADER_LAPLACIAN].floatValue[0], 1.0f / 640.0f);
    EXPECT_FLOAT_EQ(fx_->shader[PEFFECT_SHADER_LAPLACIAN].floatValue[1], 1.0f / 480.0f);
    EXPECT_EQ(fx_->Rate(), 0.25f);
    EXPECT_EQ(fx_->shader[PEFFECT_SHADER_SOLARIZATION].floatValue[0], 0.3f);
    EXPECT_EQ(fx_->shader[PEFFECT_SHADER_POSTERIZATION].floatValue[0], 4.0f);
}

TEST_F(PEffectMgrTest, GlareCommonParametersUseTheScreensAspect) {
    CGlareMgr* glare = new_GlareMgr(root_);
    ASSERT_NE(glare, nullptr);
    GlareParam p{3.0f, 1.0f, 0.7f};
    GlareMgr_SetParam(&p);
    // Kept for comparison: the weights come from the spread given to GlareMgr_SetParam() and must
    // pass through CalcCommonParam() unchanged.
    const std::vector<float> weights(glare->weight, glare->weight + 8);
    glare->CalcCommonParam();
    // The glare texture is square but is shown on a 4:3 screen, so the horizontal step is divided
    // by 4/3: 1/512 becomes 1/682.67. The vertical step stays 1/512.
    const float texel = (1.0f / 512.0f) / (640.0f / 480.0f);
    EXPECT_FLOAT_EQ(glare->texelWidth, texel);
    EXPECT_FLOAT_EQ(glare->texelWidth8, 8.0f * texel);
    EXPECT_FLOAT_EQ(glare->texelHeight, 1.0f / 512.0f);
    EXPECT_FLOAT_EQ(glare->texelHeight8, 8.0f / 512.0f);
    const HyPrimitiveShaderSetting* s = glare->shader;
    EXPECT_EQ(s[GLARE_PASS_BRIGHT].intCount, 0);
    EXPECT_EQ(s[GLARE_PASS_BRIGHT].floatCount, 3);
    EXPECT_EQ(s[GLARE_PASS_BRIGHT].floatValue[GLARE_BRIGHT_THRESHOLD], 0.7f) << "kept";
    EXPECT_EQ(s[GLARE_PASS_BRIGHT].floatValue[GLARE_BRIGHT_ADJUST_S], 1.0f);
    EXPECT_EQ(s[GLARE_PASS_BRIGHT].floatValue[GLARE_BRIGHT_ADJUST_T], 1.0f);
    for (int pass : {GLARE_PASS_GAUSS_H, GLARE_PASS_GAUSS_V}) {
        EXPECT_EQ(s[pass].intCount, 0);
        EXPECT_EQ(s[pass].floatCount, 12);
        EXPECT_FLOAT_EQ(s[pass].floatValue[GLARE_GAUSS_WIDTH], texel);
        EXPECT_FLOAT_EQ(s[pass].floatValue[GLARE_GAUSS_HEIGHT], 1.0f / 512.0f);
        EXPECT_FLOAT_EQ(s[pass].floatValue[GLARE_GAUSS_WIDTH8], 8.0f * texel);
        EXPECT_FLOAT_EQ(s[pass].floatValue[GLARE_GAUSS_HEIGHT8], 8.0f / 512.0f);
        // Slots 0 to 3 hold the texel sizes, so the eight weights fill slots 4 to 11.
        EXPECT_EQ(std::vector<float>(s[pass].floatValue + 4, s[pass].floatValue + 12), weights) << "kept";
    }
    EXPECT_EQ(s[GLARE_PASS_COMPOSE].intCount, 1);
    EXPECT_EQ(s[GLARE_PASS_COMPOSE].intValue[0], GLARE_UNIT_ORIG_PIC);
    EXPECT_EQ(s[GLARE_PASS_COMPOSE].floatCount, 2);
    EXPECT_FLOAT_EQ(s[GLARE_PASS_COMPOSE].floatValue[0], texel);
    EXPECT_FLOAT_EQ(s[GLARE_PASS_COMPOSE].floatValue[1], 1.0f / 512.0f);
}

// ---------------------------------------------------------------------------
// The links

// An event command: number, argument count, then the arguments (floats as their bits).
std::vector<int32_t> command(int number, std::initializer_list<float> floatArgs, int32_t first) {
    // The kind in `first` is an integer and counts as an argument: command(116, {0.4f},
    // EVT_SCREEN_MONO) gives 116, 2, the kind and the bits of 0.4.
    std::vector<int32_t> c = {number, int32_t(floatArgs.size() + 1), first};
    for (float f : floatArgs) {
        int32_t bits;
        // Copies the bit pattern. A plain conversion to an integer would turn 0.4 into 0.
        std::memcpy(&bits, &f, sizeof(bits));
        c.push_back(bits);
    }
    return c;
}

// Fixture for the paths by which other parts of the game reach the two managers. It makes no
// manager itself, so a test can also check what happens when there is none.
class ScreenEffectLinksTest : public screeneffect::ScreenEffectTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ScreenEffectTest::SetUp());
        // Whole copies of the three link tables, which are global and would otherwise carry a
        // change into later tests.
        savedCmd_ = EvtCmd2LinksGet();
        savedEvt_ = EvtLinksGet();
        savedGame_ = GameLinks();
    }
    void TearDown() override {
        // The tables go back before the base tear-down, which releases the managers that a test
        // has made.
        EvtCmd2Links_Install(&savedCmd_);
        EvtLinks_Install(&savedEvt_);
        GameLinks_Install(&savedGame_);
        ScreenEffectTest::TearDown();
        EXPECT_EQ(pGlareMgr, nullptr);
        EXPECT_EQ(pPEffectMgr, nullptr);
    }
    EvtCmd2Links savedCmd_{};
    EvtLinks savedEvt_{};
    GameMgrLinks savedGame_{};
};

TEST_F(ScreenEffectLinksTest, PowerOnMakesBothManagersAndThePlaySetUpRefreshesThem) {
    // Power-on makes both managers.
    EXPECT_NE(new_GlareMgr(root_), nullptr);
    EXPECT_NE(new_PEffectMgr(root_), nullptr);
    ASSERT_NE(pGlareMgr, nullptr);
    ASSERT_NE(pPEffectMgr, nullptr);

    // The scene set-up's pass refresh.
    pGlareMgr->on = 1;
    // Puts the manager into a state left over from play, effect on and fade running, so the
    // refresh has something to clear.
    pPEffectMgr->on = 1;
    pPEffectMgr->fading = 1;
    ScreenEffects_PrepareForPlay();
    EXPECT_EQ(pGlareMgr->on, 0);
    EXPECT_EQ(pPEffectMgr->on, 0);
    EXPECT_EQ(pPEffectMgr->fading, 0);
    EXPECT_EQ(pGlareMgr->shader[GLARE_PASS_GAUSS_H].floatCount, 12) << "common parameters filled";
    // The counts are filled by the common parameters, so a 2 here shows that the refresh also ran
    // that step for this manager.
    EXPECT_EQ(pPEffectMgr->shader[PEFFECT_SHADER_DOF].intCount, 2);
}

// Kinds 310 (glare) and 311 (monochrome) of the screen-effect commands.
TEST_F(ScreenEffectLinksTest, EventCommandsDriveBothManagers) {
    new_GlareMgr(root_);
    new_PEffectMgr(root_);
    ASSERT_NE(pGlareMgr, nullptr);
    ASSERT_NE(pPEffectMgr, nullptr);
    CGlareMgr& g = *pGlareMgr;
    CPEffectMgr& p = *pPEffectMgr;

    // On with {spread a1, strength a3, threshold a2}.
    auto on = command(116, {0.01f, 0.6f, 2.0f}, EVT_SCREEN_GLARE);
    EvtCmd_SCREENEFFECTON(nullptr, nullptr, on.data());
    EXPECT_EQ(g.on, 1);
    // The command asks for 0.01, which is below the smallest spread, and gets the minimum instead.
    EXPECT_EQ(g.spread, GLARE_MIN_SPREAD);
    EXPECT_EQ(g.threshold, 0.6f);
    EXPECT_EQ(g.strength, 2.0f);
    // A fade from the current values to {4, strength 1, threshold 0.2} over 10 frames.
    auto inter = command(118, {4.0f, 0.2f, 1.0f, 10.0f}, EVT_SCREEN_GLARE);
    EvtCmd_SCREENEFFECTONINTER(nullptr, nullptr, inter.data());
    EXPECT_EQ(g.fading, 1);
    // One call for each frame of the fade; the tenth must reach the new values.
    for (int f = 0; f < 10; f++) {
        g.Main();
    }
    EXPECT_NEAR(g.spread, 4.0f, 1e-5f);
    EXPECT_NEAR(g.threshold, 0.2f, 1e-5f);
    EXPECT_NEAR(g.strength, 1.0f, 1e-5f);
    // Fading out over 5 frames: spread and threshold kept, off on the 5th.
    auto outInter = command(119, {5.0f}, EVT_SCREEN_GLARE);
    EvtCmd_SCREENEFFECTOFFINTER(nullptr, nullptr, outInter.data());
    // The glare has to stay on through the fourth frame, because switching it off early would cut
    // the fade short on the screen.
    for (int f = 0; f < 4; f++) {
        g.Main();
        EXPECT_EQ(g.on, 1) << f;
    }
    g.Main();
    EXPECT_EQ(g.on, 0);
    EXPECT_NEAR(g.spread, 4.0f, 1e-5f);
    EXPECT_NEAR(g.threshold, 0.2f, 1e-5f);
    // Off: zero parameters at once, the spread clamped.
    EvtCmd_SCREENEFFECTON(nullptr, nullptr, on.data());
    // A command without float arguments still has a count of 1, for the kind.
    auto off = command(117, {}, EVT_SCREEN_GLARE);
    EvtCmd_SCREENEFFECTOFF(nullptr, nullptr, off.data());
    EXPECT_EQ(g.on, 0);
    EXPECT_EQ(g.spread, GLARE_MIN_SPREAD);
    EXPECT_EQ(g.strength, 0.0f);
    EXPECT_EQ(g.threshold, 0.0f);

    // Monochrome: on at once at a1, a fade a1 -> a2 over a3 frames, off.
    p.effect = PEFFECT_SEPIA;
    // Sets another effect and a running fade beforehand, so the command has to replace the one and
    // stop the other.
    p.fading = 1;
    auto mono = command(116, {0.4f}, EVT_SCREEN_MONO);
    EvtCmd_SCREENEFFECTON(nullptr, nullptr, mono.data());
    EXPECT_EQ(p.effect, PEFFECT_MONOCHROME);
    EXPECT_EQ(p.on, 1);
    EXPECT_EQ(p.fading, 0);
    EXPECT_EQ(p.Rate(), 0.4f);
    // Written out by hand because the frame count of a monochrome fade is a plain integer, while
    // command() would store it as the bits of a float, as the glare fade above expects.
    std::vector<int32_t> fade = {118, 4, EVT_SCREEN_MONO, 0, 0, 20};
    const float from = 0.2f, to = 0.9f;
    // The arguments start at index 2 with the kind, so the two rates go into indices 3 and 4 as
    // float bits.
    std::memcpy(&fade[3], &from, 4);
    std::memcpy(&fade[4], &to, 4);
    EvtCmd_SCREENEFFECTONINTER(nullptr, nullptr, fade.data());
    EXPECT_EQ(p.fading, 1);
    EXPECT_EQ(p.fadeLength, 20u);
    EXPECT_EQ(p.Rate(), 0.2f);
    // Fading out takes only a start rate and a length. There is no argument for the end, which is
    // why the target is checked to be 0 below.
    std::vector<int32_t> fadeOut = {119, 3, EVT_SCREEN_MONO, 0, 12};
    std::memcpy(&fadeOut[3], &to, 4);
    EvtCmd_SCREENEFFECTOFFINTER(nullptr, nullptr, fadeOut.data());
    EXPECT_EQ(p.targetRate, 0.0f);
    EXPECT_EQ(p.fadeLength, 12u);
    auto monoOff = command(117, {}, EVT_SCREEN_MONO);
    EvtCmd_SCREENEFFECTOFF(nullptr, nullptr, monoOff.data());
    EXPECT_EQ(p.on, 0);
    EXPECT_EQ(p.fading, 0);

    // EFFECTOFF and the event table's clearing switch both off.
    for (int round = 0; round < 2; round++) {
        // Both are switched on again in each round, so that the second path is tested on its own
        // and does not pass on the result of the first.
        g.on = 1;
        p.on = 1;
        p.fading = 1;
        if (round == 0) {
            std::vector<int32_t> effectOff = {138, 0};
            EvtCmd_EFFECTOFF(nullptr, nullptr, effectOff.data());
        } else {
            // Called through the installed table, as the event code would do it, so this also
            // covers the link itself.
            EvtLinksGet().screenEffectsOff();
        }
        EXPECT_EQ(g.on, 0) << round;
        EXPECT_EQ(p.on, 0) << round;
        EXPECT_EQ(p.fading, 0) << round;
    }
}

TEST_F(ScreenEffectLinksTest, LinksDoNothingWithoutTheManagers) {
    ASSERT_EQ(pGlareMgr, nullptr);
    ASSERT_EQ(pPEffectMgr, nullptr);
    auto on = command(116, {1.0f, 0.5f, 1.0f}, EVT_SCREEN_GLARE);
    auto inter = command(118, {1.0f, 0.5f, 1.0f, 10.0f}, EVT_SCREEN_GLARE);
    auto mono = command(116, {0.4f}, EVT_SCREEN_MONO);
    auto off = command(117, {}, EVT_SCREEN_GLARE);
    // Each call has to check the global pointer before it uses a manager. A call that did not
    // would crash here, so reaching the end is part of the test.
    EvtCmd_SCREENEFFECTON(nullptr, nullptr, on.data());
    EvtCmd_SCREENEFFECTONINTER(nullptr, nullptr, inter.data());
    EvtCmd_SCREENEFFECTON(nullptr, nullptr, mono.data());
    EvtCmd_SCREENEFFECTOFF(nullptr, nullptr, off.data());
    EvtLinksGet().screenEffectsOff();
    ScreenEffects_PrepareForPlay();
    // The commands must not create a manager on demand either.
    EXPECT_EQ(pGlareMgr, nullptr);
    EXPECT_EQ(pPEffectMgr, nullptr);
}

}  // namespace
