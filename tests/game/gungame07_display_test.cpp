// The bowling game on the headless display: the ball in its colour at its
// projected centre and its reflection upside down below the lane at height
// 1.5 - 2y; the board and side objects left out once SUCCESS has begun; the
// STRIKE sign recorded into layer 16 only while it plays; the set-up's fog
// on layer 5 and the teardown switching it off.
#include <gtest/gtest.h>

#include <cmath>

#include "game/app/data_mgr.h"
#include "game/app/job_que.h"
#include "game/gungames/bowling06/gun_game07.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_env.h"
#include "graphics/varn/hy_system_varn.h"
#include "system/iz_fileserver.h"
#include "tests/common/test_env.h"
#include "tests/game/gungame07_fixture.h"
#include "tests/game/gungame_display_fixture.h"

namespace {

using namespace g07test;

// Builds a bowling game by hand on the headless display, without the game manager. SetUp loads
// both banks first and then runs Main once in the INIT phase, which makes the ball. The tests then
// set phases, call Draw and read back pixels or layer entries.
class Gun07DisplayTest : public ggtest::GunGameDisplayTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_NO_FATAL_FAILURE(load(GUN07_BANK, bowlingBank()));
        ASSERT_NO_FATAL_FAILURE(load(GUN07_SIGN_BANK, signBank(true)));
        game_ = new CGunGame07(root_, GUN07_GAME_NO, 0, 0);
        // Both phase fields are set, so that Main runs the set-up at once and has no other phase
        // to change to.
        game_->phase = game_->nextPhase = MG_INIT;
        game_->Main();
        ASSERT_NE(game_->ball, nullptr);
    }
    // The fog test deletes the game itself and leaves a null pointer here.
    void TearDown() override { finish(game_); }
    bool ballColour(int x, int y)
    {
        const auto c = pixel(x, y);
        // The ball is magenta, and the other objects are a grey of 0.1, about 26 of 255. The wide
        // limits tell the two apart in spite of small changes in shading.
        return c[0] > 200 && c[1] < 40 && c[2] > 200;
    }
    int entries(int layer) { return g_EnvMgr->GetEnv(layer)->GetEntryCount(); }

    CGunGame07* game_ = nullptr;
};

TEST_F(Gun07DisplayTest, TheBallAndItsReflectionBelowTheLane)
{
    game_->phase = MG_LOOP;
    game_->cameraPosition[0] = 0.0f;
    game_->cameraPosition[1] = 11.0f;
    game_->cameraPosition[2] = -250.0f;
    game_->cameraOffset = 0.0f;
    Cball& ball = *game_->ball;
    ball.position = KfVectorPoint(0.0f, 6.0f, -300.0f);
    // Draw is called without Main, so the ball's matrix is written by hand to match its position;
    // elements 13 and 14 are the y and z of the move.
    KfUnitMatrix(&ball.world);
    ball.world.m[13] = 6.0f;
    ball.world.m[14] = -300.0f;
    game_->Draw();
    render();
    const auto centre = layerdisplay::projectOnCamera(5, 0.0f, 6.0f, -300.0f);
    // For a ball at y = 6 the reflection is at 1.5 - 12 = -10.5. The point checked between them,
    // -2.3, is close to the middle of 6 and -10.5.
    const auto image = layerdisplay::projectOnCamera(5, 0.0f, 1.5f - 12.0f, -300.0f);
    const auto between = layerdisplay::projectOnCamera(5, 0.0f, -2.3f, -300.0f);
    EXPECT_TRUE(ballColour(centre.first, centre.second));
    EXPECT_TRUE(ballColour(image.first, image.second)) << "the reflection at 1.5 - 2y";
    EXPECT_FALSE(ballColour(between.first, between.second)) << "nothing between them";
    HySystemEndFrame();
}

TEST_F(Gun07DisplayTest, BoardAndSideObjectsLeaveFromTheFirstEndFrame)
{
    game_->phase = MG_LOOP;
    game_->Draw();
    // Entries are counted between Draw and the end of the frame, so each count holds one drawing
    // only.
    const int playing = entries(5);
    HySystemEndFrame();
    game_->phase = game_->nextPhase = MG_SUCCESS;
    // This Main call starts the result, and from then on Draw leaves out the nine objects.
    game_->Main();
    EXPECT_EQ(game_->resultStarted, 1);
    game_->Draw();
    const int ended = entries(5);
    HySystemEndFrame();
    EXPECT_EQ(playing - ended, 9) << "two side objects and seven board models";
    game_->phase = MG_CLEAR;
    game_->Draw();
    EXPECT_EQ(entries(5), 0) << "nothing outside phases 6 to 12";
    HySystemEndFrame();
}

TEST_F(Gun07DisplayTest, TheStrikeSignIsRecordedIntoLayerSixteenOnlyWhilePlaying)
{
    game_->draw_cse();
    EXPECT_EQ(entries(16), 0) << "a sign starts finished";
    HySystemEndFrame();
    // With all pins down, the next check_strike takes the sign from its finished state back to
    // frame 0.
    for (Ctarget* p : game_->pins)
        p->Knock();
    game_->check_strike();
    ASSERT_FLOAT_EQ(game_->strikeFrame, 0.0f);
    game_->draw_cse();
    EXPECT_GT(entries(16), 0);
    HySystemEndFrame();
    // Two steps more than the sign's thirty frames carry it past its end. The pins are still down
    // all this time, so this also shows that the same strike does not start it again.
    for (int i = 0; i < int(kSignEnd) + 2; i++)
        game_->check_strike();
    game_->draw_cse();
    EXPECT_EQ(entries(16), 0) << "played once";
    HySystemEndFrame();
}

TEST_F(Gun07DisplayTest, FogOnAfterTheSetUpAndOffAfterTheTeardown)
{
    HyAttribute* a = g_EnvMgr->GetEnv(5)->GetCurrentAttribute();
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a->m_control & HY_ATTR_FOG, 0u);
    EXPECT_FLOAT_EQ(a->m_fogFar, 600.0f) << "rack 1";
    EXPECT_EQ(a->m_fogColor, 0xFFFFCCu);
    delete game_;
    // Cleared so that TearDown does not free the game a second time.
    game_ = nullptr;
    HyAttribute* after = g_EnvMgr->GetEnv(5)->GetCurrentAttribute();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->m_control & HY_ATTR_FOG, 0u);
}

TEST_F(Gun07DisplayTest, TheTwoParallelLightsWhenALightManagerExists)
{
    game_->phase = MG_LOOP;
    game_->Draw();  // without a light manager: nothing to set
    HySystemEndFrame();
    // Making the manager also sets pLightMgr, which the checks below read.
    ASSERT_NE(new_LightMgr(root_), nullptr);
    game_->Draw();
    HySystemEndFrame();
    struct Light {
        int idx;
        float x, y, z;
    };
    for (const Light& l : {Light{0, 10, 10, 10}, Light{1, -10, 10, -10}}) {
        float r = 0, g = 0, b = 0;
        KfVectorNNGL v;
        ASSERT_EQ(pLightMgr->GetParallelLight(0, l.idx, &r, &g, &b, &v), 1) << l.idx;
        // The direction is compared at unit length, so the stored vector's scale does not matter:
        // 10 / sqrt(300) is about 0.577.
        const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        ASSERT_GT(len, 0.0f);
        EXPECT_NEAR(v.x / len, l.x / std::sqrt(300.0f), 1e-3f) << l.idx;
        EXPECT_NEAR(v.z / len, l.z / std::sqrt(300.0f), 1e-3f) << l.idx;
    }
}

}  // namespace
