// The mini-game task on the headless display: the render layer 5 draw
// attribute its reset leaves, and the hurry post effect of the last ten
// seconds (strength by the time left, ended by a time bonus and a full
// gauge).
#include <gtest/gtest.h>

#include "game/minigame/mini_game.h"
#include "game/render/env_mgr.h"
#include "game/render/peffect_mgr.h"
#include "graphics/hy_env.h"
#include "tests/game/minigame_fixture.h"
#include "tests/game/screen_effect_display_fixture.h"

namespace {

class MiniGameDisplayTest : public screeneffect::ScreenEffectDisplayTest {
protected:
    void SetUp() override
    {
        ScreenEffectDisplayTest::SetUp();
        // A fatal assertion in the base set-up only leaves that function, so the failure has to be
        // asked for here before going on.
        if (HasFatalFailure())
            return;
        // The recorder is set before the calls are installed, because the recording functions use
        // the current recorder without checking it for null. The tear-down goes the other way
        // round for the same reason.
        mgtest::Calls::current() = &calls_;
        const MiniGameCalls recording = mgtest::recordingCalls();
        MiniGame_SetCalls(&recording);
    }
    void TearDown() override
    {
        MiniGame_SetCalls(nullptr);
        mgtest::Calls::current() = nullptr;
        ScreenEffectDisplayTest::TearDown();
    }
    mgtest::Calls calls_;
};

TEST_F(MiniGameDisplayTest, InitLeavesLayer5WithoutDepthMasksAtLevel127AndWithoutFog)
{
    HyEnv* env = g_EnvMgr->GetEnv(5);
    ASSERT_NE(env, nullptr);
    env->_stackAttribute();
    HyAttribute* a = env->GetCurrentAttribute();
    // The attribute is first given the opposite of every value expected below, so a reset that did
    // nothing would fail.
    a->m_depthWriteOff[0] = a->m_depthWriteOff[1] = a->m_depthWriteOff[2] = 1;
    a->m_sortPriority = 3;
    a->_setControl(~0u, HY_ATTR_FOG | HY_ATTR_ALPHA);
    mgtest::TestGame game(root_, 4, 0, 0);
    // The attribute is fetched again, since building the game may have changed which one is
    // current. No Main has run, so the reset belongs to construction.
    a = env->GetCurrentAttribute();
    EXPECT_EQ(a->m_depthWriteOff[0], 0);
    EXPECT_EQ(a->m_depthWriteOff[1], 0);
    EXPECT_EQ(a->m_depthWriteOff[2], 0);
    EXPECT_EQ(a->m_sortPriority, 127);
    EXPECT_EQ(a->m_control & HY_ATTR_FOG, 0u);
    EXPECT_EQ(a->m_control & HY_ATTR_ALPHA, uint32_t(HY_ATTR_ALPHA)) << "only the fog bit is cleared";
}

TEST_F(MiniGameDisplayTest, HurryEffectFollowsTheLastTenSeconds)
{
    CPEffectMgr* fx = new_PEffectMgr(root_);
    ASSERT_NE(fx, nullptr);
    mgtest::TestGame game(root_, 4, 0, 0);
    game.phase = game.nextPhase = MG_LOOP;
    game.gauge[0] = game.gauge[1] = 0.0f;
    // One unit above the 600 that make up the last ten seconds: the first Main must leave the
    // effect off and the second must start it.
    game.timeLeft = 601.0f;
    game.Main();
    EXPECT_EQ(fx->on, 0);
    game.Main();
    EXPECT_EQ(fx->on, 1);
    EXPECT_EQ(fx->fading, 0);
    EXPECT_EQ(fx->effect, PEFFECT_SOLARIZATION);
    for (int i = 0; i < 3; i++) {
        const float* v = fx->shader[PEFFECT_SHADER_SOLARIZATION].floatValue;
        // The strength grows from 0 at 600 left towards 0.6 at none; with 300 left it would be 300
        // * 0.6 / 600 = 0.3.
        EXPECT_FLOAT_EQ(v[0], (600.0f - game.timeLeft) * 0.6f / 600.0f);
        EXPECT_EQ(v[1], 0.8f);
        EXPECT_EQ(v[2], 1.0f);
        game.Main();
    }
    game.GetTimeBonus(1);
    EXPECT_EQ(fx->on, 0) << "a bonus out of the last ten seconds ends it";
    // The time goes back inside the last ten seconds, so the effect's end below is due to the
    // filled gauge and not to the time left.
    game.timeLeft = 300.0f;
    game.Main();
    game.IncSuccessGauge(0, 1.0f, nullptr, 0, 0, 0);
    EXPECT_EQ(fx->on, 0);
}

}  // namespace
