// The nailed-door game on the headless display: its set-up lends render
// layer 15 layer 5's camera and CLEAR gives it back; nails that stick out
// show their out model's colour where they project and nails that are in
// show the rest model's; the door parts are left out in CLOSE after a
// failure; nothing is recorded outside the drawing phases.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "game/app/data_mgr.h"
#include "game/app/job_que.h"
#include "game/gungames/door05/gun_game06.h"
#include "game/players/camera/cam_mgr.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/varn/hy_system_varn.h"
#include "system/iz_fileserver.h"
#include "tests/common/test_env.h"
#include "tests/game/gungame06_fixture.h"
#include "tests/game/gungame_display_fixture.h"

namespace {

using namespace g06test;

class Gun06DisplayTest : public ggtest::GunGameDisplayTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_NO_FATAL_FAILURE(load(GUN06_BANK, doorBank()));
        ASSERT_NO_FATAL_FAILURE(load(GUN06_SPRITE_BANK, spriteBank(true)));
        game_ = new CGunGame06(root_, GUN06_GAME_NO, 0, 0);
        game_->phase = game_->nextPhase = MG_INIT;
        game_->Main();
        ASSERT_TRUE(game_->door);
    }
    void TearDown() override { finish(game_); }
    // Entries the game's Draw records into layer 5 in a phase.
    int entriesIn(int phase, int succeeded)
    {
        game_->phase = int8_t(phase);
        game_->succeeded = succeeded;
        game_->Draw();
        const int n = g_EnvMgr->GetEnv(5)->GetEntryCount();
        HySystemEndFrame();
        return n;
    }

    CGunGame06* game_ = nullptr;
};

TEST_F(Gun06DisplayTest, LayerFifteenBorrowsLayerFivesCameraUntilClear)
{
    HyEnv* l5 = g_EnvMgr->GetEnv(5);
    HyEnv* l15 = g_EnvMgr->GetEnv(15);
    ASSERT_NE(l5->m_camera, nullptr);
    HyCamera* own = game_->savedLayer15Camera;
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, l5->m_camera);
    EXPECT_EQ(l15->m_camera, l5->m_camera) << "layer 15 draws with layer 5's camera";
    EXPECT_EQ(l5->m_camera->GetNNFovy(), 8191);
    // A second set-up keeps layer 15's own camera to give back.
    game_->Init();
    EXPECT_EQ(game_->savedLayer15Camera, own);
    l5->m_camera->SetNNFovy(100);
    game_->phase = game_->nextPhase = MG_CLEAR;
    game_->Main();
    EXPECT_EQ(l15->m_camera, own);
    EXPECT_EQ(l5->m_camera->GetNNFovy(), 0x1fff);
    // A game deleted before its CLEAR gives it back too.
    game_->phase = game_->nextPhase = MG_INIT;
    game_->Main();
    ASSERT_EQ(l15->m_camera, l5->m_camera);
    delete game_;
    game_ = nullptr;
    EXPECT_EQ(l15->m_camera, own);
}

TEST_F(Gun06DisplayTest, NailsShowTheirOutOrRestModelWhereTheyProject)
{
    game_->door->nails[3]->extension = 100.0f;
    game_->door->nails[16]->extension = 40.0f;
    game_->door->Main();
    game_->phase = MG_LOOP;
    game_->Draw();
    render();
    struct Probe {
        int nail;
        bool out;
    };
    for (const Probe& p : {Probe{3, true}, Probe{16, true}, Probe{9, false}, Probe{0, false}}) {
        const KfVectorNNGL at = NailPos(p.nail);
        const auto px = layerdisplay::projectOnCamera(5, at.x, at.y, at.z);
        const auto c = pixel(px.first, px.second);
        SCOPED_TRACE(p.nail);
        if (p.out) {
            EXPECT_GT(c[0], 200);
            EXPECT_LT(c[1], 40);
            EXPECT_GT(c[2], 200);
        } else {
            EXPECT_LT(c[0], 40);
            EXPECT_GT(c[1], 200);
            EXPECT_LT(c[2], 40);
        }
    }
    HySystemEndFrame();
}

TEST_F(Gun06DisplayTest, DoorPartsAreLeftOutInCloseAfterAFailure)
{
    EXPECT_EQ(entriesIn(MG_RULE, 0), 0);
    EXPECT_EQ(entriesIn(MG_CLEAR, 0), 0);
    const int result = entriesIn(MG_RESULT, 0);
    const int close = entriesIn(MG_CLOSE, 0);
    EXPECT_GT(close, 0);
    EXPECT_EQ(result - close, 3) << "the three door parts";
    EXPECT_EQ(entriesIn(MG_CLOSE, 1), close - 1 + 3) << "after a success the parts in place of the front object";
}

TEST_F(Gun06DisplayTest, LightsAreSetOnlyWithALightManager)
{
    ASSERT_EQ(pLightMgr, nullptr);
    game_->SetLight();  // nothing to set, nothing touched
    ASSERT_NE(new_LightMgr(root_), nullptr);
    float r = 0, g = 0, b = 0;
    KfVectorNNGL v;
    EXPECT_EQ(pLightMgr->GetParallelLight(0, 0, &r, &g, &b, &v), 0);
    game_->SetLight();
    ASSERT_EQ(pLightMgr->GetParallelLight(0, 0, &r, &g, &b, &v), 1);
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    ASSERT_GT(len, 0.0f);
    EXPECT_NEAR(v.x / len, 0.0f, 1e-4f);
    EXPECT_NEAR(v.z / v.y, 100.0f / 300.0f, 1e-3f) << "direction (0, 300, 100)";
    EXPECT_NE(pLightMgr->GetpLight(0, 1), nullptr) << "the point light";
}

}  // namespace
