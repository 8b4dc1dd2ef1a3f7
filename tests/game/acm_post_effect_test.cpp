// The post-effect modules played in small effects without a display: the
// overlay object attached on the leaf with the leaf's colour, and the switch
// module driving real post-effect and glare managers (built without shader
// files, so their programs are 0) from the values sent to it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "game/app/frame_rate_mgr.h"
#include "game/render/acm_post_effect.h"
#include "game/render/glare_mgr.h"
#include "game/render/peffect_mgr.h"
#include "system/iz_fileserver.h"
#include "tests/game/acm_game_fixture.h"
#include "tests/system/iz_print_capture.h"
#include "toolkit/task/ml_task.h"

namespace {

using acmtx::Module;

// Runs the switch and overlay modules inside small effects and checks the state they leave in the
// managers, the module objects and the sort manager's frame list. For the switch, a first frame
// creates the leaf, values are then sent to the module, and the next frame passes them on to the
// global post-effect or glare manager. Sending must follow leaf creation, as the module is looked
// up on the leaf. The managers are shared by all effects played within a test, so the tests preset
// their flags and uniforms to values that the module has to change or leave alone.
Module Switch(int32_t kind, float end = -1)
{
    Module m{5001, {}};
    m.block.I(kind);
    m.end = end;
    return m;
}
// Ten words, with the texture at word 0, the program at 3, the grab flag at 4 and the extra values
// at 6 to 9. The other words get distinct values, so a field read from the wrong place shows up.
Module Overlay(int32_t texture, int32_t program, int32_t grab)
{
    Module m{810008, {}};
    m.block.I(texture).W(0xA1).W(0xA2).I(program).I(grab).W(0xA5).W(6).W(7).W(8).W(9);
    return m;
}

class AcmPostEffectTest : public acmgame::AcmGameTest {
protected:
    // A fatal assertion in a called function only returns from that function, so HasFatalFailure
    // is checked after each step that may assert. The file server and the frame rate manager are
    // in place before the two managers are made.
    void SetUp() override
    {
        AcmGameTest::SetUp();
        if (HasFatalFailure())
            return;
        AttachSortManager(16);
        if (HasFatalFailure())
            return;
        IzFileServerInitLibrary();
        ASSERT_EQ(IzFileServerInit(), 1);
        savedRate_ = pFrameRateMgr;
        rate_.frameScale = 1.0f;
        pFrameRateMgr = &rate_;
        root_ = new MlTask(&tasks_);
        ASSERT_NE(new_PEffectMgr(root_), nullptr);
        ASSERT_NE(new_GlareMgr(root_), nullptr);
    }
    // Undoes SetUp in reverse after the effect is stopped: managers, frame rate pointer, file
    // server, then the base fixture. Deleting root_ is also fine when a test has set it to null.
    void TearDown() override
    {
        Stop();
        delete root_;
        pFrameRateMgr = savedRate_;
        IzFileServerFinish();
        AcmGameTest::TearDown();
    }
    void Frame() { SortedFrame(); }
    // Sends the values to the leaf's switch module, as the send modules do
    // before it runs.
    void Send(std::initializer_list<float> values)
    {
        // Values go to indices 0, 1, 2 and so on. The module adds them to what it already holds,
        // so one call per frame is meant.
        auto* m = ModuleOf<_zelkacmPostEffect2>();
        ASSERT_NE(m, nullptr);
        unsigned i = 0;
        for (float v : values)
            m->SetExternControlParam(i++, v);
    }
    // The first frame makes the leaf; then each frame gets the values sent.
    void PlayWithValues(int32_t kind, std::initializer_list<float> values, float end = -1)
    {
        Module m = Switch(kind, end);
        // Starting at 1 keeps the module out of the frame that makes the leaf; it first runs in
        // the second frame, after the values have arrived.
        m.start = 1;
        PlayModules({m});
        Frame();
        Send(values);
        Frame();
    }

    IzPrintCapture capture_;
    CFrameRateMgr rate_;
    CFrameRateMgr* savedRate_ = nullptr;
    MlTaskSystem tasks_;
    // Parent of both managers; deleting it also makes pPEffectMgr and pGlareMgr null.
    MlTask* root_ = nullptr;
};

// ---- the switch ----

TEST_F(AcmPostEffectTest, PosterizationDivsFollowTheSentValueInEveryFrameOfTheWindow)
{
    // Preset to 1 so that the later check for 0 proves the switch cleared it.
    pPEffectMgr->fading = 1;
    // With start 1 and end 3, the module runs in the second frame here and in the two frames of
    // the loop below.
    PlayWithValues(PEFFECT_POSTERIZATION, {4.0f}, 3);
    // A reference into the manager's uniforms: zeroing divs erases the last written value, and
    // reading it shows what the module wrote since.
    float& divs = pPEffectMgr->shader[PEFFECT_SHADER_POSTERIZATION].floatValue[0];
    EXPECT_EQ(divs, 4.0f);
    EXPECT_EQ(pPEffectMgr->on, 1);
    EXPECT_EQ(pPEffectMgr->effect, PEFFECT_POSTERIZATION);
    EXPECT_EQ(pPEffectMgr->fading, 0);
    for (int f = 0; f < 2; f++) {
        divs = 0.0f;
        // Expecting 4 rather than 8 or 12 also shows that values sent in earlier frames do not
        // pile up.
        Send({4.0f});
        Frame();
        EXPECT_EQ(divs, 4.0f) << "frame " << f;
    }
    // After the window the value is left alone.
    Frame();
    divs = 0.0f;
    Send({4.0f});
    Frame();
    EXPECT_EQ(divs, 0.0f);
    EXPECT_EQ(pPEffectMgr->on, 1) << "left as the last frame set it";
}

TEST_F(AcmPostEffectTest, EachKindSwitchesItsEffectOnAndTakesItsValues)
{
    // All different, so swapped or shifted values cannot pass.
    const float c[5] = {0.3f, 0.6f, 0.9f, 40.0f, 80.0f};
    struct Case {
        int32_t kind;
        int setting;
        int first;  // first float uniform written
        int count;
    };
    const Case cases[] = {{PEFFECT_MONOCHROME, PEFFECT_SHADER_MONOCHROME, 0, 1},
                          {PEFFECT_SEPIA, PEFFECT_SHADER_SEPIA, 0, 1},
                          {PEFFECT_SOLARIZATION, PEFFECT_SHADER_SOLARIZATION, 0, 3},
                          {PEFFECT_POSTERIZATION, PEFFECT_SHADER_POSTERIZATION, 0, 1},
                          {PEFFECT_LAPLACIAN, PEFFECT_SHADER_LAPLACIAN, 0, 0}};
    for (const Case& k : cases) {
        // Fills every float uniform with a marker that no sent value equals, so untouched entries
        // can be told from written ones.
        for (HyPrimitiveShaderSetting& s : pPEffectMgr->shader)
            for (float& v : s.floatValue)
                v = -5.0f;
        pPEffectMgr->on = 0;
        PlayWithValues(k.kind, {c[0], c[1], c[2], c[3], c[4]});
        EXPECT_EQ(pPEffectMgr->on, 1) << k.kind;
        EXPECT_EQ(pPEffectMgr->effect, k.kind);
        const float* v = pPEffectMgr->shader[k.setting].floatValue;
        for (int i = 0; i < k.count; i++)
            EXPECT_EQ(v[k.first + i], c[i]) << k.kind << " uniform " << i;
        // For solarization this is entry 3, after its three values; for the Laplacian, which takes
        // none, it is entry 0.
        EXPECT_EQ(v[k.first + k.count], -5.0f) << k.kind << ": nothing past its values";
        Stop();
    }

    // Kind 4: Gaussian weights of spread c0 summing to half of c1 in both blur passes.
    PlayWithValues(PEFFECT_GAUSS, {2.0f, 3.0f});
    float expected[SCREEN_PASS_GAUSS_TAPS];
    float sum = 0.0f;
    for (int k = 0; k < SCREEN_PASS_GAUSS_TAPS; k++) {
        // Sampled at half steps 0.5, 1.5, 2.5 and so on; with spread 2 the first weight before
        // scaling is exp(-0.25 / 8), about 0.97.
        expected[k] = std::exp(-((k + 0.5f) * (k + 0.5f)) / (2.0f * 2.0f * 2.0f));
        sum += expected[k];
    }
    for (int s : {PEFFECT_SHADER_GAUSS_H, PEFFECT_SHADER_GAUSS_V}) {
        float total = 0.0f;
        for (int k = 0; k < SCREEN_PASS_GAUSS_TAPS; k++) {
            const float w = pPEffectMgr->shader[s].floatValue[PEFFECT_GAUSS_FACTOR + k];
            EXPECT_NEAR(w, expected[k] * 3.0f / sum * 0.5f, 1e-6f) << s << " " << k;
            total += w;
        }
        // The sent strength 3 halved, whatever the number of taps, because the weights are divided
        // by their sum first.
        EXPECT_NEAR(total, 1.5f, 1e-5f);
    }
    EXPECT_EQ(pPEffectMgr->effect, PEFFECT_GAUSS);
    Stop();

    // Kind 5: the five values are the depth-of-field parameters.
    PlayWithValues(PEFFECT_DOF, {2.0f, 10.0f, 20.0f, 30.0f, 40.0f});
    EXPECT_EQ(pPEffectMgr->effect, PEFFECT_DOF);
    const float* dof = pPEffectMgr->shader[PEFFECT_SHADER_DOF].floatValue;
    // The third and fourth values, 20 and 30, bound the focus range and are stored as depth values
    // rather than as the distances sent.
    EXPECT_NEAR(dof[PEFFECT_DOF_FOCUS_MIN], PEffectDepthValue(20.0f, 1.0f, 10000.0f), 1e-6f);
    EXPECT_NEAR(dof[PEFFECT_DOF_FOCUS_MAX], PEffectDepthValue(30.0f, 1.0f, 10000.0f), 1e-6f);
}

TEST_F(AcmPostEffectTest, GlareKindSwitchesGlareOnWithThresholdSpreadAndStrength)
{
    pGlareMgr->on = 0;
    pPEffectMgr->on = 1;
    // The spread 0.01 lies below the minimum on purpose, to exercise the clamp; threshold and
    // strength go through unchanged.
    PlayWithValues(ZELK_POST_EFFECT_GLARE, {0.7f, 0.01f, 2.0f});
    EXPECT_EQ(pGlareMgr->on, 1);
    EXPECT_EQ(pPEffectMgr->on, 1) << "the post effect is not touched";
    EXPECT_EQ(pGlareMgr->threshold, 0.7f);
    EXPECT_EQ(pGlareMgr->spread, GLARE_MIN_SPREAD) << "at least 0.05";
    EXPECT_EQ(pGlareMgr->strength, 2.0f);
    EXPECT_EQ(pGlareMgr->shader[GLARE_PASS_BRIGHT].floatValue[GLARE_BRIGHT_THRESHOLD], 0.7f);
    float expected[SCREEN_PASS_GAUSS_TAPS];
    // Built from the clamped spread, not the sent 0.01. The same function with the same inputs
    // allows exact comparison.
    ScreenPassGaussWeights(GLARE_MIN_SPREAD, 2.0f, expected);
    for (int k = 0; k < SCREEN_PASS_GAUSS_TAPS; k++) {
        EXPECT_EQ(pGlareMgr->weight[k], expected[k]) << k;
        EXPECT_EQ(pGlareMgr->shader[GLARE_PASS_GAUSS_V].floatValue[GLARE_GAUSS_FACTOR + k], expected[k]) << k;
    }
    // A second set while the module is still running: spread 4 is above the minimum and is kept,
    // and threshold 0.2 replaces 0.7 instead of adding to it.
    Send({0.2f, 4.0f, 1.0f});
    Frame();
    EXPECT_EQ(pGlareMgr->spread, 4.0f);
    EXPECT_EQ(pGlareMgr->threshold, 0.2f);
}

TEST_F(AcmPostEffectTest, KindMinusOneAndUnknownKindsSwitchBothManagersOff)
{
    for (int32_t kind : {-1, 9, -7}) {
        // Everything is switched on first, so each zero below has to come from the module.
        pPEffectMgr->on = 1;
        pPEffectMgr->fading = 1;
        pGlareMgr->on = 1;
        PlayWithValues(kind, {1.0f});
        EXPECT_EQ(pPEffectMgr->on, 0) << kind;
        EXPECT_EQ(pPEffectMgr->fading, 0) << kind;
        EXPECT_EQ(pGlareMgr->on, 0) << kind;
        Stop();
    }
}

TEST_F(AcmPostEffectTest, SentValuesAddUpAndAreClearedAndIndexFiveIsIgnored)
{
    PlayModules({Switch(6)});
    Frame();
    auto* m = ModuleOf<_zelkacmPostEffect2>();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(std::memcmp(m->GetTag(), "MALD", 4), 0);
    for (float v : m->control)
        EXPECT_EQ(v, 0.0f);
    m->SetExternControlParam(0, 1.0f);
    m->SetExternControlParam(0, 1.0f);
    EXPECT_EQ(m->control[0], 2.0f);
    // One past the last index, 4; the checks that follow show that it spilled into none of entries
    // 1 to 4.
    m->SetExternControlParam(5, 1.0f);
    m->SetExternControlParam(4, 3.0f);
    EXPECT_EQ(m->control[4], 3.0f);
    for (unsigned i = 1; i < 4; i++)
        EXPECT_EQ(m->control[i], 0.0f) << i;
    m->ClearExternControlParam();
    for (float v : m->control)
        EXPECT_EQ(v, 0.0f);
}

TEST_F(AcmPostEffectTest, WithoutTheManagersEveryKindIsSkipped)
{
    delete root_;
    // Keeps TearDown from deleting the task a second time if an assertion ends the test early.
    root_ = nullptr;
    ASSERT_EQ(pPEffectMgr, nullptr);
    ASSERT_EQ(pGlareMgr, nullptr);
    for (int32_t kind = -1; kind <= 8; kind++) {
        PlayWithValues(kind, {1.0f, 2.0f, 3.0f, 4.0f, 5.0f});
        Frame();
        EXPECT_FALSE(player_->InError()) << kind;
        EXPECT_NE(ModuleOf<_zelkacmPostEffect2>(), nullptr) << kind;
        Stop();
    }
    // Only the glare manager: a post-effect kind leaves it alone.
    root_ = new MlTask(&tasks_);
    ASSERT_NE(new_GlareMgr(root_), nullptr);
    pGlareMgr->on = 0;
    PlayWithValues(PEFFECT_SEPIA, {0.5f});
    EXPECT_EQ(pGlareMgr->on, 0);
}

// ---- the overlay ----

TEST_F(AcmPostEffectTest, OverlayTakesItsParametersAndTheLeafColourAndIsAttachedEveryFrame)
{
    // The colour module comes first, so the leaf already has its colour when the overlay reads it.
    // Only three components are given, and alpha is expected to be 1.
    PlayModules({acmsc::MaterialColour(0.2f, 0.4f, 0.6f), Overlay(11, 12, 1)});
    for (int f = 0; f < 2; f++) {
        Frame();
        SpkSpangleSortManager* sort = spangles_->m_pSortManager;
        // Exactly one entry in both frames: the overlay is attached anew each time and the earlier
        // entry does not linger.
        ASSERT_EQ(sort->GetFrameCount(), 1);
        auto* overlay = dynamic_cast<SpkSpanglePostEffect*>(sort->GetFrameEntry(0)->spangle);
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(overlay->module, ModuleOf<_acmPostEffect>());
    }
    auto* m = ModuleOf<_acmPostEffect>();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(std::memcmp(m->GetTag(), "TRSR", 4), 0);
    EXPECT_EQ(m->textureBuffer, 11);
    EXPECT_EQ(m->programBuffer, 12);
    EXPECT_EQ(m->grab, 1);
    EXPECT_EQ(m->extra[0], 6u);
    EXPECT_EQ(m->extra[3], 9u);
    EXPECT_FLOAT_EQ(m->color.r, 0.2f);
    EXPECT_FLOAT_EQ(m->color.b, 0.6f);
    EXPECT_FLOAT_EQ(m->color.a, 1.0f);
    EXPECT_EQ(m->overlay->AttachResource(nullptr), 0);
    // The camera sits at (0, 0, 10), the leaf at the origin.
    EXPECT_FLOAT_EQ(m->overlay->GetDistanceToCamera(env_->camera), 10.0f);
}

}  // namespace
