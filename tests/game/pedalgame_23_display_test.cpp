// The balloon pump game on the headless display over banks 135, 136 and 322
// written with flat figures of distinct colours: nothing of the game before
// READY, a burst hiding the balloon body but not its carrier, the zombie
// shadows' opacity and size by height, the draw attributes of the shadows,
// and the gauge sprites moved by (-280, 0) for one slot and the second by
// (-370, 0) for two.
#include <gtest/gtest.h>

#include <cmath>

#include "game/app/data_mgr.h"
#include "game/minigame/mini_game.h"
#include "game/pedalgames/balloon20/pedal_game20.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/hy_env.h"
// Before the display fixture, whose X headers define names the game code uses.
#include "tests/game/pedalgame23_bank.h"
#include "tests/game/pedal_display_fixture.h"
#include "tests/game/layout_point.h"

namespace {

class PedalGame23Display : public pedaldisplay::PedalDisplayTest<CPedalGame20> {
protected:
    void make(signed char playerMode)
    {
        ASSERT_NO_FATAL_FAILURE(loadBank(P20_BANK, pg23bank::bank135()));
        ASSERT_NO_FATAL_FAILURE(loadBank(P20_OBJ_BANK, pg23bank::bank136()));
        ASSERT_NO_FATAL_FAILURE(loadBank(P20_UI_BANK, pg23bank::bank322(true)));
        game_ = new CPedalGame20(root_, PEDALGAME20_GAME_NO, playerMode, 3);
        game_->LoadData();
        game_->Init();
        HyEnv* env = g_EnvMgr->GetEnv(5);
        ASSERT_NE(env, nullptr);
        ASSERT_NE(env->m_camera, nullptr);
        KfVectorNNGL eye = KfVectorPoint(game_->centreX, 21.0f, 57.0f);
        KfVectorNNGL at = KfVectorPoint(game_->centreX, 21.0f, 0.0f);
        env->m_camera->SetPosition(&eye);
        env->m_camera->SetTarget(&at);
    }
    bool bright(float x, float y, float z = -20.0f)
    {
        const auto at = layerdisplay::projectOnCamera(5, x, y, z);
        const layerdisplay::Rgb c = pixel(at.first, at.second);
        return std::max(c[0], std::max(c[1], c[2])) > 120;
    }
    bool dark(float x, float y, float z = -20.0f)
    {
        const auto at = layerdisplay::projectOnCamera(5, x, y, z);
        const layerdisplay::Rgb c = pixel(at.first, at.second);
        return std::max(c[0], std::max(c[1], c[2])) < 40;
    }
    // The layer-5 entry queued at a place; null when none.
    HySpkEnvEntry* entryAt(float x, float y, float z)
    {
        HyEnv* env = g_EnvMgr->GetEnv(5);
        for (int i = 0; i < env->GetEntryCount(); i++) {
            HySpkEnvEntry* e = env->GetEntry(i);
            const KfMatrixNNGL* m = e->GetWorldMatrix();
            if (!m)
                continue;
            KfVectorNNGL t;
            KfGetMatrixTranslation(&t, m);
            if (std::fabs(t.x - x) < 1e-3f && std::fabs(t.y - y) < 1e-3f && std::fabs(t.z - z) < 1e-3f)
                return e;
        }
        return nullptr;
    }
    static float scaleOf(const HySpkEnvEntry* e)
    {
        const KfMatrixNNGL* m = e->GetWorldMatrix();
        const float* f = reinterpret_cast<const float*>(m);
        return std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    }
    // The pixel where the gauges' layer 16 shows the layout point (x, y).
    layerdisplay::Rgb screen(float x, float y)
    {
        const auto at = layerdisplay::LayoutPoint(16, x, y);
        return pixel(at.first, at.second);
    }
};

TEST_F(PedalGame23Display, NothingOfTheGameIsDrawnBeforeReady)
{
    ASSERT_NO_FATAL_FAILURE(make(0));
    for (int p : {int(MG_RULE), int(MG_DEMO), int(MG_RETRYBONUS), int(MG_RESULT)}) {
        game_->phase = static_cast<int8_t>(p);
        game_->Draw();
        for (int n = 0; n < ENV_LAYER_NUM; n++)
            EXPECT_EQ(g_EnvMgr->GetEnv(n)->GetEntryCount(), 0) << "phase " << p << " layer " << n;
    }
    game_->phase = MG_READY;
    game_->Draw();
    EXPECT_GT(entries(5), 0);
    EXPECT_GT(entries(16), 0) << "the gauge";
    HySystemEndFrame();
}

TEST_F(PedalGame23Display, ABurstHidesTheBalloonBodyButNotItsCarrier)
{
    ASSERT_NO_FATAL_FAILURE(make(0));
    game_->phase = MG_LOOP;
    const float body = 13.5f + pg23bank::kCarrierLift + 3.8f;
    const float carrier = 13.5f + pg23bank::kCarrierLift;
    drawAndRender();
    // The body is queued with the depth-write masks on (which the test's
    // opaque quads do not show), so it is found by its entry.
    HySpkEnvEntry* shown = entryAt(12.0f, body, -20.0f);
    ASSERT_NE(shown, nullptr) << "the balloon body";
    EXPECT_EQ(shown->attribute->m_depthWriteOff[0], 1);
    EXPECT_EQ(shown->attribute->m_sortPriority, 5);
    EXPECT_FLOAT_EQ(shown->attribute->m_color[0], -1.0f) << "kind 0's colour offset";
    EXPECT_FLOAT_EQ(shown->attribute->m_color[2], -1.0f);
    EXPECT_TRUE(bright(12.0f, carrier)) << "the carrier";
    EXPECT_TRUE(bright(12.0f, 0.0f)) << "the stand";
    EXPECT_TRUE(dark(16.0f, body)) << "nothing beside the balloon";
    HySystemEndFrame();

    game_->players[0].burstPending = 1;
    game_->balloonHidden[0] = 1;
    game_->burstFrame[0] = 27.0f;
    drawAndRender();
    EXPECT_EQ(entryAt(12.0f, body, -20.0f), nullptr) << "the body is hidden";
    EXPECT_TRUE(bright(12.0f, carrier)) << "the carrier stays";
    // The burst object in its place with the balloon's colour offset.
    HySpkEnvEntry* b = entryAt(12.0f, 10.5f, -20.0f);
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(b->attribute->m_color[0], -1.0f);
    EXPECT_FLOAT_EQ(b->attribute->m_color[1], 0.0f);
    EXPECT_EQ(b->attribute->m_sortPriority, 2);
    EXPECT_EQ(b->attribute->m_control & (HY_ATTR_DIFFUSE2 | HY_ATTR_ALPHA), HY_ATTR_DIFFUSE2 | HY_ATTR_ALPHA);
    EXPECT_FLOAT_EQ(game_->burst[0]->GetDrawState().frame, 27.0f);
    HySystemEndFrame();
}

TEST_F(PedalGame23Display, AZombieMoreThanFortyAboveTheGroundCastsAShadowOfOpacityZero)
{
    ASSERT_NO_FATAL_FAILURE(make(0));
    game_->phase = MG_LOOP;
    // Zombie 0 on the ground at the front, zombie 1 lifted to 50.
    CP20_Zombie& low = game_->zombies[0][0];
    CP20_Zombie& high = game_->zombies[0][1];
    low.offset = KfVectorPoint(21.0f, 0.0f, -20.0f);
    high.offset = KfVectorPoint(30.0f, 50.0f, -20.0f);
    ASSERT_EQ(low.kind, 0);
    drawAndRender();
    HySpkEnvEntry* lowShadow = entryAt(21.0f, 0.0f, -20.0f);
    HySpkEnvEntry* highShadow = entryAt(30.0f, 0.05f, -20.0f);
    ASSERT_NE(lowShadow, nullptr);
    ASSERT_NE(highShadow, nullptr);
    EXPECT_FLOAT_EQ(lowShadow->attribute->m_alpha, 0.35f);
    EXPECT_FLOAT_EQ(highShadow->attribute->m_alpha, 0.0f);
    EXPECT_NEAR(scaleOf(lowShadow), 1.3f, 1e-4f);
    EXPECT_NEAR(scaleOf(highShadow), 2.6f, 1e-4f) << "kind 0 at height factor 0: 1.3 x 2";
    EXPECT_EQ(lowShadow->attribute->m_sortPriority, 2);
    EXPECT_EQ(highShadow->attribute->m_sortPriority, 3);
    EXPECT_EQ(lowShadow->attribute->m_control & (HY_ATTR_DIFFUSE2 | HY_ATTR_ALPHA),
              HY_ATTR_DIFFUSE2 | HY_ATTR_ALPHA);
    HySpkEnvEntry* stand0 = entryAt(5.0f, 0.005f, -20.0f);
    HySpkEnvEntry* stand1 = entryAt(12.0f, 0.001f, -20.0f);
    ASSERT_NE(stand0, nullptr);
    ASSERT_NE(stand1, nullptr);
    EXPECT_FLOAT_EQ(stand0->attribute->m_alpha, 0.3f);
    EXPECT_EQ(stand0->attribute->m_sortPriority, 1);
    EXPECT_EQ(stand1->attribute->m_sortPriority, 0);
    EXPECT_NEAR(scaleOf(stand0), 1.7f, 1e-4f);
    // The attribute after the scene is back to its defaults.
    HyAttribute* a = g_EnvMgr->GetEnv(5)->GetCurrentAttribute();
    EXPECT_EQ(a->m_sortPriority, 127);
    EXPECT_EQ(a->m_control & (HY_ATTR_DIFFUSE2 | HY_ATTR_ALPHA), 0u);
    HySystemEndFrame();
}

TEST_F(PedalGame23Display, OneGaugeIsMovedByMinus280AndWithTwoSlotsTheSecondByMinus370)
{
    using pg23bank::kGaugeEdge;
    using pg23bank::kGaugeX;
    using pg23bank::kGaugeY;
    const int midY = kGaugeY + kGaugeEdge / 2;
    ASSERT_NO_FATAL_FAILURE(make(0));
    game_->phase = MG_LOOP;
    drawAndRender();
    auto white = [](const layerdisplay::Rgb& c) { return c[0] > 200 && c[1] > 200 && c[2] > 200; };
    EXPECT_TRUE(white(screen(kGaugeX - 280 + kGaugeEdge / 2, midY)));
    EXPECT_FALSE(white(screen(kGaugeX + kGaugeEdge / 2, midY))) << "not at the scene's own place";
    HySystemEndFrame();
    delete game_;
    game_ = nullptr;

    game_ = new CPedalGame20(root_, PEDALGAME20_GAME_NO, 2, 3);
    game_->LoadData();
    game_->Init();
    game_->phase = MG_LOOP;
    drawAndRender();
    EXPECT_TRUE(white(screen(kGaugeX + kGaugeEdge / 2, midY))) << "slot 0 unmoved";
    EXPECT_TRUE(white(screen(kGaugeX - 370 + kGaugeEdge / 2, midY))) << "slot 1 moved by -370";
    EXPECT_FALSE(white(screen(kGaugeX - 280 + kGaugeEdge / 2, midY)));
    HySystemEndFrame();
}

}  // namespace
