// Mini game 25 drawn on the headless display over banks 138 and 323 written
// by the tests' writer (flat quads of distinct colours): from the home
// camera with its field of view of 60 degrees the stage, both players at
// the scale 0.9 and the enemy appear at their projected places; a
// one-player game leaves the other player out, the ready phase draws only
// the stage and the failed phase no player; the set-up lends layer 15 the scene camera and
// the clear phase gives it back.
#include <gtest/gtest.h>

#include "game/pedalgames/piedodge22/pedal_game22.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_object3d.h"
#include "graphics/varn/hy_system_varn.h"
#include "tests/game/gungame_display_fixture.h"
#include "tests/game/pedalgame25_bank.h"
#include "tests/game/pedalgame_fixture.h"

namespace {

// The players' quads are drawn 10 units up at the scale 0.9.
constexpr float kPlayerY = pg25bank::kPlayerLift * 0.9f;

class PieGameDisplay : public ggtest::GunGameDisplayTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(start());
        pgtest::Rec::cur() = &rec_;
        const PedalGameCalls c = pgtest::recording();
        PedalGame_SetCalls(&c);
    }
    void TearDown() override
    {
        PedalGame_SetCalls(nullptr);
        pgtest::Rec::cur() = nullptr;
        finish(game_);
    }
    void make(int mode)
    {
        if (!DataMgr_IsLoadDataBank(PEDALGAME22_BANK)) {
            ASSERT_NO_FATAL_FAILURE(loadBytes(PEDALGAME22_BANK, pg25bank::bank138()));
            ASSERT_NO_FATAL_FAILURE(loadBytes(PEDALGAME22_UI_BANK, pg25bank::bank323(true)));
        }
        game_ = new CPedalGame22(root_, PEDALGAME22_GAME_NO, int8_t(mode), 0);
        game_->phase = MG_INIT;
        game_->SetupScene();
    }
    void loadBytes(int bank, const std::vector<uint8_t>& bytes)
    {
        dir_.write(std::string(DataBankTypeTable[bank].name) + ".bnk", bytes.data(), bytes.size());
        g_pJobMgr->ReqEntryDataBank(bank, 0, 0);
        g_pJobMgr->Flush();
        ASSERT_EQ(DataMgr_IsLoadDataBank(bank), 1) << bank;
    }
    void drawIn(int phase)
    {
        game_->phase = int8_t(phase);
        game_->Draw();
        render();
    }
    // The colour at a world point seen through layer 5's camera.
    bool is(float x, float y, float z, int r, int g, int b)
    {
        const auto at = layerdisplay::projectOnCamera(5, x, y, z);
        const layerdisplay::Rgb c = pixel(at.first, at.second);
        auto near = [](int v, int want) { return want ? v > 120 : v < 60; };
        return near(c[0], r) && near(c[1], g) && near(c[2], b);
    }

    pgtest::Rec rec_;
    CPedalGame22* game_ = nullptr;
};

TEST_F(PieGameDisplay, ThePlayShowsTheStageThePlayersAndTheEnemyFromTheHomeCamera)
{
    ASSERT_NO_FATAL_FAILURE(make(2));
    drawIn(MG_LOOP);
    HyCamera* cam = g_EnvMgr->GetEnv(ENV_LAYER_MAIN)->m_camera;
    EXPECT_EQ(cam->GetNNFovy(), int(60.0f * 182.04445f));
    EXPECT_TRUE(is(-8.0f, kPlayerY, 0.0f, 1, 0, 0)) << "player 1";
    EXPECT_TRUE(is(8.0f, kPlayerY, 0.0f, 0, 1, 0)) << "player 2";
    EXPECT_TRUE(is(0.0f, 0.5f, -91.0f, 0, 0, 1)) << "the enemy";
    EXPECT_TRUE(is(-20.0f, 10.0f, -150.0f, 1, 1, 1)) << "the stage";
    // Scale 0.9: a player's quad of half side 2 reaches 1.8 from its centre.
    for (const float side : {-1.0f, 1.0f}) {
        const float x = 8.0f * side;
        const int r = side < 0.0f, g = side > 0.0f;
        EXPECT_TRUE(is(x - 1.6f, kPlayerY, 0.0f, r, g, 0)) << x;
        EXPECT_TRUE(is(x + 1.6f, kPlayerY, 0.0f, r, g, 0)) << x;
        EXPECT_FALSE(is(x - 2.0f, kPlayerY, 0.0f, r, g, 0)) << x;
        EXPECT_FALSE(is(x + 2.0f, kPlayerY, 0.0f, r, g, 0)) << x;
    }
    HySystemEndFrame();

    drawIn(MG_READY);
    EXPECT_FALSE(is(-8.0f, kPlayerY, 0.0f, 1, 0, 0)) << "only the stage";
    EXPECT_FALSE(is(8.0f, kPlayerY, 0.0f, 0, 1, 0));
    EXPECT_FALSE(is(0.0f, 0.5f, -91.0f, 0, 0, 1));
    EXPECT_TRUE(is(-8.0f, kPlayerY, -150.0f, 1, 1, 1));
    EXPECT_TRUE(is(8.0f, kPlayerY, -150.0f, 1, 1, 1));
    HySystemEndFrame();

    drawIn(MG_FAILED);
    EXPECT_FALSE(is(-8.0f, kPlayerY, 0.0f, 1, 0, 0)) << "no player";
    EXPECT_FALSE(is(8.0f, kPlayerY, 0.0f, 0, 1, 0)) << "no player";
    EXPECT_TRUE(is(0.0f, 0.5f, -91.0f, 0, 0, 1)) << "the enemy stays";
    HySystemEndFrame();
}

// Mode 0 draws player 1 alone, mode 1 player 2 alone.
TEST_F(PieGameDisplay, AOnePlayerGameShowsOnlyItsPlayer)
{
    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        ASSERT_NO_FATAL_FAILURE(make(mode));
        drawIn(MG_LOOP);
        EXPECT_EQ(is(-8.0f, kPlayerY, 0.0f, 1, 0, 0), mode == 0) << "player 1";
        EXPECT_EQ(is(8.0f, kPlayerY, 0.0f, 0, 1, 0), mode == 1) << "player 2";
        EXPECT_TRUE(is(mode == 0 ? 8.0f : -8.0f, kPlayerY, 0.0f, 1, 1, 1)) << "the stage where the other stands";
        HySystemEndFrame();
        delete game_;
        game_ = nullptr;
    }
}

TEST_F(PieGameDisplay, TheSetUpLendsLayerFifteenTheSceneCameraAndTheClearPhaseGivesItBack)
{
    HyEnv* front = g_EnvMgr->GetEnv(15);
    ASSERT_NE(front, nullptr);
    HyCamera* own = front->m_camera;
    ASSERT_NO_FATAL_FAILURE(make(0));
    HyCamera* main = g_EnvMgr->GetEnv(ENV_LAYER_MAIN)->m_camera;
    EXPECT_EQ(front->m_camera, main);
    EXPECT_EQ(game_->savedLayerCamera, own);
    EXPECT_NE(g_EnvMgr->GetEnv(ENV_LAYER_MAIN)->GetCurrentAttribute()->m_control & HY_ATTR_FOG, 0u);
    game_->phase = MG_CLEAR;
    game_->PhaseMain();
    EXPECT_EQ(front->m_camera, own);
    EXPECT_EQ(main->GetNNFovy(), P22_CLEAR_FOVY);
    EXPECT_EQ(game_->objs[0].model, nullptr);
}

}  // namespace
