// The glare manager's parameters without a display: the Gaussian weights,
// the spread clamp, the fades by the frame-time scale, switching off at
// strength 0, and the plain functions without a manager.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "game/render/glare_mgr.h"
#include "tests/game/screen_effect_fixture.h"

namespace {

// Drives the glare manager by its parameters and reads the outcome from its fields and from the
// shader settings it fills. The fixture builds a manager under its root for every test, and the
// constructor publishes it in pGlareMgr, so the pointer must be null before set-up and null again
// after tear-down. Values come in at once through GlareMgr_On and GlareMgr_SetParam, or over
// several frames through SmoothChangeParam, after which calls of Main carry the fade on. The last
// test stays outside the fixture because it needs that pointer to be null.
class GlareMgrTest : public screeneffect::ScreenEffectTest {
protected:
    void SetUp() override {
        // A fatal failure inside a called function ends just that function, so it is checked here;
        // otherwise the manager would be built on a root that may not exist.
        ASSERT_NO_FATAL_FAILURE(ScreenEffectTest::SetUp());
        ASSERT_EQ(pGlareMgr, nullptr);
        glare_ = new_GlareMgr(root_);
        ASSERT_NE(glare_, nullptr);
        ASSERT_EQ(pGlareMgr, glare_);
    }
    // The manager is a child of the root, deleted with it.
    void TearDown() override {
        // The base goes first because deleting its root is what deletes the manager; glare_
        // dangles from here on and must not be read.
        ScreenEffectTest::TearDown();
        EXPECT_EQ(pGlareMgr, nullptr);
    }
    // The weights as both blur settings hold them; they must agree.
    std::vector<float> settingWeights() {
        std::vector<float> h(glare_->shader[GLARE_PASS_GAUSS_H].floatValue + GLARE_GAUSS_FACTOR,
                             glare_->shader[GLARE_PASS_GAUSS_H].floatValue + GLARE_GAUSS_FACTOR + 8);
        std::vector<float> v(glare_->shader[GLARE_PASS_GAUSS_V].floatValue + GLARE_GAUSS_FACTOR,
                             glare_->shader[GLARE_PASS_GAUSS_V].floatValue + GLARE_GAUSS_FACTOR + 8);
        EXPECT_EQ(h, v);
        // Compared without a tolerance, so a setting that kept the weights of an earlier parameter
        // change fails even if they differ in the last bits.
        EXPECT_EQ(h, std::vector<float>(glare_->weight, glare_->weight + 8));
        return h;
    }
    float settingThreshold() { return glare_->shader[GLARE_PASS_BRIGHT].floatValue[GLARE_BRIGHT_THRESHOLD]; }

    CGlareMgr* glare_ = nullptr;
};

TEST_F(GlareMgrTest, StartsOffAtSpreadFiveWithDecreasingWeightsSummingToHalf) {
    EXPECT_EQ(glare_->on, 0);
    EXPECT_EQ(glare_->fading, 0);
    EXPECT_EQ(glare_->spread, 5.0f);
    EXPECT_EQ(glare_->strength, 1.0f);
    EXPECT_EQ(glare_->threshold, 0.5f);
    EXPECT_EQ(settingThreshold(), 0.5f);
    const std::vector<float> w = settingWeights();
    for (size_t k = 1; k < w.size(); k++) {
        EXPECT_LT(w[k], w[k - 1]) << k;
    }
    // The eight weights add up to half the strength, here 1.0 * 0.5.
    EXPECT_NEAR(std::accumulate(w.begin(), w.end(), 0.0f), 0.5f, 1e-6f);
    // exp(-(k + 0.5)^2 / 50) in proportion.
    EXPECT_NEAR(w[7] / w[0], std::exp(-(7.5f * 7.5f - 0.25f) / 50.0f), 1e-5f);
    for (const HyPrimitiveShaderSetting& s : glare_->shader) {
        EXPECT_EQ(s.program, 0) << "no shader device: every program is 0";
    }
}

TEST_F(GlareMgrTest, WeightsFollowSpreadAndStrengthAndVanishForATinySpread) {
    struct Case {
        float spread, strength, sum;
    };
    // The sum depends on the strength alone: 3.0 gives 1.5 although the spread is 2, and strength
    // 0 gives eight zeros.
    for (const Case& c : {Case{5.0f, 1.0f, 0.5f}, Case{2.0f, 3.0f, 1.5f}, Case{0.05f, 1.0f, 0.5f},
                          Case{1.0f, 0.0f, 0.0f}}) {
        SCOPED_TRACE(c.spread);
        GlareParam p{c.spread, c.strength, 0.25f};
        GlareMgr_SetParam(&p);
        const std::vector<float> w = settingWeights();
        EXPECT_NEAR(std::accumulate(w.begin(), w.end(), 0.0f), c.sum, 1e-5f);
        EXPECT_EQ(settingThreshold(), 0.25f);
    }
    // At the smallest spread almost everything sits in the first tap pair.
    GlareParam narrow{0.05f, 1.0f, 0.25f};
    // With 2 * 0.05^2 = 0.005 the unscaled values are exp(-0.25 / 0.005) = exp(-50) for the first
    // weight and exp(-450) for the second, so after scaling the first holds practically the whole
    // 0.5.
    GlareMgr_SetParam(&narrow);
    EXPECT_NEAR(glare_->weight[0], 0.5f, 1e-6f);
    // A spread of 0.0001 or less (only reachable directly) zeroes every weight.
    float w[8];
    // Called directly because the manager's functions would raise such a spread first. The -3
    // shows that the sign counts: squared it would pass for a usable spread. The array starts
    // uninitialised, so the zeros must really be written.
    for (float s : {0.0001f, 0.0f, -3.0f}) {
        ScreenPassGaussWeights(s, 1.0f, w);
        for (float x : w) {
            EXPECT_EQ(x, 0.0f) << s;
        }
    }
}

TEST_F(GlareMgrTest, OnClampsTheSpreadIntoTheCallersRecordAndSetParamLeavesOnAlone) {
    GlareParam p{0.01f, 2.0f, 0.75f};
    GlareMgr_On(&p);
    EXPECT_EQ(p.spread, GLARE_MIN_SPREAD) << "written back";
    EXPECT_EQ(glare_->spread, GLARE_MIN_SPREAD);
    EXPECT_EQ(glare_->strength, 2.0f);
    EXPECT_EQ(glare_->threshold, 0.75f);
    EXPECT_EQ(glare_->on, 1);

    // Cleared by hand, so that a SetParam which switched glare on would be noticed.
    glare_->on = 0;
    GlareParam q{3.0f, 1.0f, 0.5f};
    GlareMgr_SetParam(&q);
    EXPECT_EQ(glare_->on, 0) << "SetParam does not switch";
    EXPECT_EQ(glare_->spread, 3.0f);
    GlareMgr_On(nullptr);
    EXPECT_EQ(glare_->on, 1) << "null: on with the current values";
    EXPECT_EQ(glare_->spread, 3.0f);
    EXPECT_EQ(glare_->strength, 1.0f);
}

// A 30-frame fade ends on the 30th Main at scale 1 and on the 15th at scale
// 2, the values reaching the target only then.
TEST_F(GlareMgrTest, FadeReachesTheTargetOnItsLastScaledFrame) {
    struct Case {
        float scale;
        int frames;
    };
    for (const Case& c : {Case{1.0f, 30}, Case{2.0f, 15}}) {
        SCOPED_TRACE(c.scale);
        setScale(c.scale);
        GlareParam start{5.0f, 1.0f, 0.5f};
        // Both cases share one manager, so this puts the start values back after the first fade
        // has left it at the target.
        GlareMgr_On(&start);
        GlareParam target{2.0f, 0.4f, 0.8f};
        glare_->SmoothChangeParam(&target, 30.0f);
        EXPECT_EQ(glare_->fading, 1);
        EXPECT_EQ(glare_->strength, 1.0f) << "nothing moves before Main";
        // Runs all frames but the last, 29 at scale 1 and 14 at scale 2, since a fade that arrives
        // early must fail as well as one that arrives late.
        for (int f = 1; f < c.frames; f++) {
            glare_->Main();
            ASSERT_EQ(glare_->fading, 1) << "frame " << f;
            ASSERT_GT(glare_->strength, 0.4f + 1e-4f) << "frame " << f;
        }
        glare_->Main();
        EXPECT_EQ(glare_->fading, 0);
        EXPECT_NEAR(glare_->spread, 2.0f, 1e-5f);
        EXPECT_NEAR(glare_->strength, 0.4f, 1e-5f);
        EXPECT_NEAR(glare_->threshold, 0.8f, 1e-5f);
        EXPECT_NEAR(settingThreshold(), 0.8f, 1e-5f);
        const std::vector<float> w = settingWeights();
        EXPECT_NEAR(std::accumulate(w.begin(), w.end(), 0.0f), 0.2f, 1e-5f) << "weights follow the strength";
        EXPECT_EQ(glare_->on, 1);
        // A further Main must not step beyond the target once the fade has ended.
        glare_->Main();
        EXPECT_NEAR(glare_->strength, 0.4f, 1e-5f) << "steady after the fade";
    }
}

TEST_F(GlareMgrTest, FadingTheStrengthToZeroSwitchesOffOnTheFrameItArrives) {
    GlareParam start{5.0f, 1.0f, 0.5f};
    GlareMgr_On(&start);
    GlareParam target{5.0f, 0.0f, 0.5f};
    glare_->SmoothChangeParam(&target, 10.0f);
    for (int f = 1; f < 10; f++) {
        glare_->Main();
        ASSERT_EQ(glare_->on, 1) << "frame " << f;
    }
    glare_->Main();
    EXPECT_EQ(glare_->on, 0);
    EXPECT_EQ(glare_->fading, 0);
    // Repeated float steps may end slightly below 0 instead of on it, so the test asks just that
    // nothing positive is left.
    EXPECT_LE(glare_->strength, 0.0f);
}

TEST_F(GlareMgrTest, SpreadIsClampedOnEveryFadedFrameButTheTargetIsNot) {
    GlareParam start{1.0f, 1.0f, 0.5f};
    GlareMgr_On(&start);
    GlareParam target{-1.0f, 1.0f, 0.5f};
    glare_->SmoothChangeParam(&target, 4.0f);
    EXPECT_EQ(target.spread, -1.0f) << "the fade's target is not clamped";
    float previous = glare_->spread;
    for (int f = 1; f <= 4; f++) {
        glare_->Main();
        EXPECT_GE(glare_->spread, GLARE_MIN_SPREAD) << f;
        // Equality is allowed because a spread that has reached the minimum stays there while the
        // fade keeps running towards -1.
        EXPECT_LE(glare_->spread, previous) << f;
        previous = glare_->spread;
    }
    // Exact, because the clamp stores the constant itself and no computed value.
    EXPECT_EQ(glare_->spread, GLARE_MIN_SPREAD);
}

TEST_F(GlareMgrTest, SmoothChangeDoesNothingWhileOffAndAppliesAtOnceBelowOneFrame) {
    GlareParam target{2.0f, 3.0f, 0.1f};
    glare_->SmoothChangeParam(&target, 30.0f);
    EXPECT_EQ(glare_->fading, 0);
    EXPECT_EQ(glare_->spread, 5.0f);
    EXPECT_EQ(glare_->strength, 1.0f);
    EXPECT_EQ(glare_->threshold, 0.5f);
    // Less than one frame would be applied at once if glare were on, so this covers the second
    // path through SmoothChangeParam while off.
    glare_->SmoothChangeParam(&target, 0.5f);
    EXPECT_EQ(glare_->strength, 1.0f) << "still off";

    GlareMgr_On(nullptr);
    // One Main puts a 30-frame fade under way, so that the next change has something to interrupt.
    glare_->SmoothChangeParam(&target, 30.0f);
    glare_->Main();
    ASSERT_EQ(glare_->fading, 1);
    GlareParam now{0.02f, 0.7f, 0.3f};
    glare_->SmoothChangeParam(&now, 0.5f);
    EXPECT_EQ(glare_->fading, 0) << "the running fade ends";
    EXPECT_EQ(now.spread, GLARE_MIN_SPREAD) << "applied as GlareMgr_SetParam";
    EXPECT_EQ(glare_->spread, GLARE_MIN_SPREAD);
    EXPECT_EQ(glare_->strength, 0.7f);
    EXPECT_EQ(glare_->threshold, 0.3f);
    // If the old fade were still alive, this frame would pull the strength from 0.7 towards 3.0.
    glare_->Main();
    EXPECT_EQ(glare_->strength, 0.7f);
}

// Clearing on from outside stops the drawing but not a running fade.
TEST_F(GlareMgrTest, AFadeGoesOnAfterGlareIsSwitchedOffFromOutside) {
    GlareMgr_On(nullptr);
    GlareParam target{5.0f, 0.5f, 0.5f};
    glare_->SmoothChangeParam(&target, 2.0f);
    glare_->on = 0;
    glare_->Main();
    glare_->Main();
    EXPECT_EQ(glare_->fading, 0);
    EXPECT_NEAR(glare_->strength, 0.5f, 1e-6f);
    // The fade ends at a strength above 0 and still leaves the switch alone: fading can turn glare
    // off but does not turn it on.
    EXPECT_EQ(glare_->on, 0);
}

TEST(GlareMgrAbsentTest, PlainFunctionsDoNothingWithoutAManager) {
    ASSERT_EQ(pGlareMgr, nullptr);
    GlareParam p{0.01f, 1.0f, 0.5f};
    GlareMgr_On(&p);
    GlareMgr_SetParam(&p);
    GlareMgr_On(nullptr);
    // The spread of 0.01 lies below the minimum, so a clamp done before the check for a manager
    // would change it.
    EXPECT_EQ(p.spread, 0.01f) << "not even clamped";
    EXPECT_EQ(pGlareMgr, nullptr);
}

}  // namespace
