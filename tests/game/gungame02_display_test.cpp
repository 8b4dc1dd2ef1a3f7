// The stage show's zombies on the headless display, with flat single-colour
// test models (small red and green zombie quads, a blue shadow quad): the
// shadow is drawn in LOOP only, under node 19 at the height of the floor or
// platform the zombie stands on (the floor while it flies), and at the
// scale of its zombie's height.
#include <gtest/gtest.h>

#include <cmath>

#include "game/gungames/stage01/gun_game02.h"
#include "game/minigame/mini_game.h"
#include "game/players/camera/cam_mgr.h"
#include "game/players/camera/camera_ctrl.h"
#include "game/render/env_mgr.h"
#include "game/render/fog_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_object3d.h"
#include "graphics/varn/hy_system_varn.h"
#include "tests/game/article_fixture.h"
#include "tests/game/gungame02_bank.h"
#include "tests/game/layer_display_fixture.h"
#include "tests/game/minigame_fixture.h"

namespace {

class Gun02DisplayTest : public layerdisplay::LayerDisplayTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LayerDisplayTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(banks_.start());
        banks_.writeBytes(GUN02_BANK, g02test::showBank());
        banks_.writeBytes(GUN02_SPRITE_BANK, g02test::spriteBank(true));
        arttest::Banks::load(GUN02_BANK);
        arttest::Banks::load(GUN02_SPRITE_BANK);
        ASSERT_EQ(DataMgr_IsLoadDataBank(GUN02_BANK), 1);
        mgtest::Calls::current() = &calls_;
        const MiniGameCalls recording = mgtest::recordingCalls();
        MiniGame_SetCalls(&recording);
        root_ = new MlTask(&tasks_);
    }
    void TearDown() override
    {
        delete game_;
        delete root_;
        MiniGame_SetCalls(nullptr);
        mgtest::Calls::current() = nullptr;
        banks_.finish();
        _hy_env_current = nullptr;
        LayerDisplayTest::TearDown();
    }
    CGunGame02* make(int playerMode)
    {
        delete game_;
        game_ = new CGunGame02(root_, GUN02_GAME_NO, static_cast<signed char>(playerMode), 0);
        game_->phase = game_->nextPhase = MG_INIT;
        game_->Main();
        return game_;
    }
    void render()
    {
        g_EnvMgr->SetSpkCamera(-1);
        g_EnvMgr->RenderEnv(-1);
    }
    // Camera 5 twenty units in front of a point, looking at it.
    static void lookAt(float x, float y, float z)
    {
        HyCamera* c = g_CamMgr->GetCamera(5);
        c->SetPosition(x, y, z + 20.0f);
        c->SetTarget(x, y, z);
        c->SetUpVector(0.0f, 1.0f, 0.0f);
        c->SetNNFovy(8191);
    }

    arttest::Banks banks_;
    mgtest::Calls calls_;
    MlTaskSystem tasks_;
    MlTask* root_ = nullptr;
    CGunGame02* game_ = nullptr;
};

TEST_F(Gun02DisplayTest, ShadowsLieUnderTheZombiesAtTheirPlatformsHeightAndScale)
{
    struct Row {
        int zombie;
        float y;
        int state;
        float height, scale;
    };
    const Row rows[] = {
        {0, 12.0f, 0, 12.0f, 1.0f},         // zombie 1 on a platform: full size
        {1, 12.0f, 11, 12.0f, 17.0f / 37.0f},
        {1, 21.0f, 12, 21.0f, 8.0f / 37.0f},
        {0, 21.0f, 1, 21.0f, 1.0f},
        {0, -8.0f, 1, -8.0f, 1.0f},
        {0, 5.0f, 4, -8.0f, 24.0f / 37.0f},  // in the air: on the floor, by height
        {1, 15.0f, 4, -8.0f, 14.0f / 37.0f},
        {1, 14.0f, 12, 12.0f, 15.0f / 37.0f},
    };
    CGunGame02* game = make(2);
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "zombie " << r.zombie << " y " << r.y << " state " << r.state);
        const int z = r.zombie;
        game->zombieDraw[z].pos = KfVectorPoint(7.0f, r.y, -3.0f);
        game->zombieState[z] = r.state;
        game->phase = MG_LOOP;
        // Node 19 stands straight above the body's root: the shadow's x and z.
        KfMatrixNNGL m;
        const SDRAWSTATE& d = game->zombieDraw[z];
        ASSERT_TRUE(game->zombieObj[z]->GetNodeConverted(&m, &d.pos, &d.rot, &d.scl, 19));
        const float cx = m.m[12], cz = m.m[14], cy = r.height - 0.5f;
        lookAt(cx, cy, cz);
        HyEnv* env = g_EnvMgr->SetEnv(5);
        if (z == 0)
            game->DrawFirstZombie(false);
        else
            game->DrawSecondZombie(false);
        EXPECT_EQ(env->GetEntryCount(), 2) << "the zombie and its shadow";
        render();
        const float half = g02test::kShadowHalf * r.scale;
        const auto c = layerdisplay::projectOnCamera(5, cx, cy, cz);
        const auto in = layerdisplay::projectOnCamera(5, cx + 0.8f * half, cy, cz);
        const auto out = layerdisplay::projectOnCamera(5, cx + 1.25f * half + 0.1f, cy, cz);
        const auto below = layerdisplay::projectOnCamera(5, cx - 0.5f * half, cy - 0.8f * half, cz);
        const auto above = layerdisplay::projectOnCamera(5, cx - 0.5f * half, cy + 1.25f * half + 0.1f, cz);
        EXPECT_TRUE(blue(c.first, c.second));
        EXPECT_TRUE(blue(in.first, in.second));
        EXPECT_TRUE(blue(below.first, below.second));
        EXPECT_FALSE(blue(out.first, out.second)) << "no larger than its scale";
        EXPECT_FALSE(blue(above.first, above.second)) << "at its height, not above";
        HySystemEndFrame();
    }
}

TEST_F(Gun02DisplayTest, ShadowsAreDrawnInLoopOnlyAndNotUnderAHiddenZombie)
{
    CGunGame02* game = make(0);
    game->zombieDraw[0].pos = KfVectorPoint(0.0f, -8.0f, 0.0f);
    game->zombieState[0] = 1;
    lookAt(0.0f, -8.5f, 0.0f);
    const auto c = layerdisplay::projectOnCamera(5, 0.0f, -8.5f, 0.0f);
    for (int p : {MG_RETRYBONUS, MG_READY, MG_SUCCESS, MG_FAILED, MG_RESULT, MG_CLOSE}) {
        SCOPED_TRACE(p);
        game->phase = static_cast<int8_t>(p);
        HyEnv* env = g_EnvMgr->SetEnv(5);
        game->DrawFirstZombie(true);
        EXPECT_EQ(env->GetEntryCount(), 1) << "the zombie alone";
        render();
        EXPECT_FALSE(blue(c.first, c.second));
        HySystemEndFrame();
    }
    // States 10 and 13 hide the zombie and its shadow in play.
    for (int state : {10, 13}) {
        game->phase = MG_LOOP;
        game->zombieState[0] = state;
        HyEnv* env = g_EnvMgr->SetEnv(5);
        game->DrawFirstZombie(false);
        EXPECT_EQ(env->GetEntryCount(), 0) << state;
        HySystemEndFrame();
    }
}

TEST_F(Gun02DisplayTest, ReadyFogsLayerFiveEveryFrameAndClearGivesLayer15ItsCameraBack)
{
    CGunGame02* game = make(0);
    HyEnv* layer15 = g_EnvMgr->GetEnv(15);
    HyCamera* saved = layer15->m_camera;
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(game->layer15Camera, saved);
    new_FogMgr(root_);
    ASSERT_NE(pFogMgr, nullptr);
    game->phase = game->nextPhase = MG_READY;
    game->Main();
    EXPECT_EQ(pFogMgr->GetFogEnable(), 1);
    pFogMgr->SetFogEnable(0);
    game->Main();
    EXPECT_EQ(pFogMgr->GetFogEnable(), 1) << "every READY frame";
    EXPECT_EQ(layer15->m_camera, g_EnvMgr->GetEnv(5)->m_camera) << "effects of layer 15 seen through the play camera";
    g_CamMgr->GetCamera(5)->SetNNFovy(12925);
    game->phase = game->nextPhase = MG_CLEAR;
    game->Main();
    EXPECT_EQ(layer15->m_camera, saved);
    EXPECT_EQ(g_CamMgr->GetCamera(5)->GetNNFovy(), 8191);
    EXPECT_EQ(game->camera.Get()->fovy, 8191);
}

}  // namespace
