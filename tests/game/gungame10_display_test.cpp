// The street photo game on the headless display: what each phase queues
// (backgrounds only outside play), the framed zombie's shader profile, the
// finders in their player's colour in layer 16 with the result sprite at
// half scale, a zombie's colour where it projects, and the judgement
// markers appearing one after another during the freeze.
#include <gtest/gtest.h>

#include <cstdlib>

#include "game/players/camera/cam_mgr.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_env.h"
#include "graphics/hy_object3d.h"
#include "graphics/varn/hy_system_varn.h"
#include "tests/game/game_ui_bank.h"
#include "tests/game/gungame10_fixture.h"
#include "tests/game/gungame_display_fixture.h"
#include "tests/game/layout_point.h"

namespace {

// Texture words of the finders' crop set (entry 11) and of the result
// sprites' (entry 10).
const uint32_t kRed = 0xffff0000u, kBlue = 0xff0000ffu;

class Gun10DisplayTest : public ggtest::GunGameDisplayTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_NO_FATAL_FAILURE(load(GUN10_BANK, g10test::streetBank()));
        ASSERT_NO_FATAL_FAILURE(load(GUN10_MOTION_BANK, g10test::crowdBank()));
        bankbuild::BankBuilder ui;
        for (int e = 0; e < 4; e++)
            ui.scene(e, uitest::spriteScene(1, {40, 40, 40}));
        ui.crops(8, {uitest::pictureCrops()});
        ui.crops(9, {uitest::pictureCrops()});
        ui.texture(10, 4, 4, std::vector<uint32_t>(16, kBlue));
        ui.texture(11, 4, 4, std::vector<uint32_t>(16, kRed));
        ASSERT_NO_FATAL_FAILURE(load(GUN10_UI_BANK, ui));
        ASSERT_NE(new_LightMgr(root_), nullptr);
        game_ = new CGunGame10(root_, GUN10_GAME_NO, 2, 0);
        game_->phase = game_->nextPhase = MG_INIT;
        game_->Main();
        ASSERT_NE(game_->playerManager.Get(), nullptr);
        ASSERT_NE(game_->zombieManager.Get(), nullptr);
    }
    void TearDown() override
    {
        finish(game_);
        pLightMgr = nullptr;
        for (auto& entry : CBgColliMgr::ms_pList)
            delete entry.second;
        CBgColliMgr::ms_pList.clear();
    }
    // The model entries of layer 5 that draw the model of `o`.
    static std::vector<HySpkEnvEntry*> of(const HyObject3D* o)
    {
        std::vector<HySpkEnvEntry*> out;
        HyEnv* env = g_EnvMgr->GetEnv(5);
        for (int i = 0; o && i < env->GetEntryCount(); i++) {
            HySpkEnvEntry* e = env->GetEntry(i);
            if (e->kind != HY_ENV_ENTRY_PRIMITIVE && e->kind != HY_ENV_ENTRY_EFFECT && e->data &&
                static_cast<const HyEnvEntryModel*>(e->data)->state.model == o->GetDrawState().model)
                out.push_back(e);
        }
        return out;
    }
    // A zombie of model 44 (green, scaled by `size`) standing at (x, y, z).
    CZOMBIE* zombie(float x, float y, float z, float size = 1.0f)
    {
        KfRotationNNGL r;
        r.Set(0, 0, 0);
        CZombieManager* m = game_->zombieManager.Get();
        m->AddZombie(1, 90, GUN10_BANK, 44, GUN10_MOTION_BANK, 1, 1, KfVectorPoint(x, y, z), r,
                     KfVectorPoint(size, size, size), 0xFFFF);
        return m->zombies.back();
    }
    CBGround* background(int object)
    {
        CBGround* b = new CBGround();
        b->model = DataMgr_GetObject3D(GUN10_BANK, object);
        b->position = KfVectorPoint(0, 0, -20);
        b->rotation.Set(0, 0, 0);
        b->scale = KfVectorPoint(1, 1, 1);
        game_->backgrounds.push_back(b);
        return b;
    }
    static bool near(const layerdisplay::Rgb& c, int r, int g, int b)
    {
        return std::abs(c[0] - r) < 60 && std::abs(c[1] - g) < 60 && std::abs(c[2] - b) < 60;
    }
    // The pixel where layer 16 shows the layout point (x, y).
    layerdisplay::Rgb hud(float x, float y)
    {
        const auto at = layerdisplay::LayoutPoint(16, x, y);
        return pixel(at.first, at.second);
    }

    CGunGame10* game_ = nullptr;
};

TEST_F(Gun10DisplayTest, OutsidePlayOnlyTheBackgroundsAreQueued)
{
    const CBGround* b = background(3);
    ASSERT_NE(b->model, nullptr);
    CZOMBIE* z = zombie(0, 0, 0);
    ASSERT_NE(z->model, nullptr);
    game_->playerManager->finderPos[0] = KfVectorPoint(680, 384, 0);
    for (int phase : {MG_READY, MG_RETRYBONUS, MG_SUCCESS, MG_FAILED, MG_RESULT, MG_CLOSE, MG_LOOP}) {
        SCOPED_TRACE(phase);
        game_->phase = int8_t(phase);
        game_->Draw();
        const int all = g_EnvMgr->GetEnv(5)->GetEntryCount();
        const size_t backgrounds = of(b->model).size();
        EXPECT_EQ(backgrounds, 1u);
        if (phase == MG_LOOP) {
            EXPECT_EQ(of(z->model).size(), 1u);
            EXPECT_NE(of(game_->car).size(), 0u) << "the car goes with the play";
            EXPECT_GT(g_EnvMgr->GetEnv(16)->GetEntryCount(), 0) << "the finders";
        } else {
            EXPECT_EQ(size_t(all), backgrounds) << "nothing but the backgrounds";
            EXPECT_EQ(g_EnvMgr->GetEnv(16)->GetEntryCount(), 0);
        }
        HySystemEndFrame();
    }
}

TEST_F(Gun10DisplayTest, AFramedZombieIsDrawnWithProfileOneAndTheWordGoesBackToZero)
{
    CZOMBIE* framed = zombie(-5, 0, 0);
    CZOMBIE* free = zombie(5, 0, 0);
    framed->inFinder = 1;
    free->inFinder = 0;
    game_->phase = MG_LOOP;
    game_->Draw();
    const auto all = of(framed->model);  // both zombies share model 44
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->attribute->m_userProfile, 1u);
    EXPECT_EQ(all[1]->attribute->m_userProfile, 0u);
    const auto car = of(game_->car);
    ASSERT_FALSE(car.empty());
    EXPECT_EQ(car[0]->attribute->m_userProfile, 0u) << "drawn after the zombies";
    HySystemEndFrame();
}

TEST_F(Gun10DisplayTest, FindersShowTheirColoursAndTheResultSpriteAtHalfScale)
{
    CPlyerManager* pm = game_->playerManager.Get();
    pm->finderPos[0] = KfVectorPoint(300, 300, 0);
    pm->finderPos[1] = KfVectorPoint(500, 120, 0);
    game_->phase = MG_LOOP;
    game_->Draw();
    render();
    // The cell lies 20 to 36 right of and below the finder's centre.
    EXPECT_TRUE(near(hud(328, 328), 255, 0, 0)) << "player 1's finder";
    EXPECT_TRUE(near(hud(528, 148), 255, 0, 0)) << "player 2's finder";
    EXPECT_FALSE(near(hud(314, 314), 0, 0, 255)) << "no result sprite while idle";
    HySystemEndFrame();

    // In the result state the result sprite is drawn at half scale: its
    // cell lies 10 to 18 from the centre, and the finder stays.
    pm->finderState[0] = 2;
    game_->Draw();
    render();
    EXPECT_TRUE(near(hud(314, 314), 0, 0, 255));
    EXPECT_FALSE(near(hud(322, 322), 0, 0, 255)) << "not beyond half scale";
    EXPECT_TRUE(near(hud(328, 328), 255, 0, 0));
    EXPECT_FALSE(near(hud(514, 134), 0, 0, 255)) << "player 2 is idle";
    HySystemEndFrame();

    // An inactive player's finder is not drawn.
    pm->active[1] = 0;
    game_->Draw();
    render();
    EXPECT_FALSE(near(hud(528, 148), 255, 0, 0));
    EXPECT_TRUE(near(hud(328, 328), 255, 0, 0));
    HySystemEndFrame();
}

TEST_F(Gun10DisplayTest, AZombieShowsItsColourWhereItProjects)
{
    zombie(8, 0, 0, 3.0f);
    game_->phase = MG_LOOP;
    game_->Draw();
    render();
    const auto at = layerdisplay::projectOnCamera(5, 8, 0, 0);
    EXPECT_TRUE(near(pixel(at.first, at.second), 0, 255, 0));
    const auto away = layerdisplay::projectOnCamera(5, -8, 0, 0);
    EXPECT_FALSE(near(pixel(away.first, away.second), 0, 255, 0));
    HySystemEndFrame();
}

TEST_F(Gun10DisplayTest, MarkersOfAPhotoAppearOneAfterAnotherDuringTheFreeze)
{
    ASSERT_NE(game_->markerModel, nullptr);
    ASSERT_NE(game_->markerModelCentre, nullptr);
    game_->phase = MG_LOOP;
    game_->zombieManager->frozen = 1;
    const float xs[3] = {-6, 0, 6};
    for (int i = 0; i < 3; i++) {
        game_->photoList.push_back(KfVectorPoint(xs[i], 0, 0));
        game_->photoKinds.push_back(i == 0 ? 1 : 0);
        game_->photoDelays.push_back(float(10 * i));
    }
    // Markers queued by frame: the centre marker at once, the others about
    // 10 and 20 frames later.
    std::vector<std::pair<size_t, size_t>> seen;
    for (int f = 0; f < 24; f++) {
        game_->DrawCheckResult();
        seen.push_back({of(game_->markerModelCentre).size(), of(game_->markerModel).size()});
        HySystemEndFrame();
    }
    EXPECT_EQ(seen[0], std::make_pair(size_t(1), size_t(0)));
    EXPECT_EQ(seen[9].second, 0u);
    EXPECT_EQ(seen[11].second, 1u);
    EXPECT_EQ(seen[19].second, 1u);
    EXPECT_EQ(seen[21].second, 2u);
    EXPECT_EQ(seen[23].first, 1u);

    // A photo of nothing draws no marker.
    game_->photoList.clear();
    game_->photoKinds.clear();
    game_->photoDelays.clear();
    game_->DrawCheckResult();
    EXPECT_TRUE(of(game_->markerModel).empty());
    EXPECT_TRUE(of(game_->markerModelCentre).empty());
    HySystemEndFrame();
}

}  // namespace
