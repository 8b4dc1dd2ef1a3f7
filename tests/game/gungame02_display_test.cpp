// The stage show on the headless display, with flat single-colour test
// models (small red and green zombie quads, a blue shadow quad): the shadow
// is drawn in LOOP only, under node 19 at the height of the floor or
// platform the zombie stands on (the floor while it flies), and at the scale
// of its zombie's height; the entries Draw queues by phase: the curtain's
// fade, the highlights of lit zombies, the cheer sprites, the crowd, the
// background lights of the success show and the set pieces.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "game/gungames/stage01/gun_game02.h"
#include "game/app/app_clock.h"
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
#include "tests/game/cam_fixture.h"
#include "tests/game/gungame02_bank.h"
#include "tests/game/layer_display_fixture.h"
#include "tests/game/minigame_fixture.h"

namespace {

// Time of the test clock in milliseconds. It stands still unless a test changes it, so a time
// difference is exactly what the test sets.
IzTimerCount s_ms = 0;
IzTimerCount testClock() { return IzTimerSystemMilliToCount(s_ms); }

// Fixture for checking what the stage show draws. A test takes a game from make, sets its phase
// and state by hand, and queues one frame through Draw or a single zombie's draw method. It then
// looks at the entries of an environment layer or, after render, at the pixels, and closes the
// frame with HySystemEndFrame so that the next count starts afresh. The fixture owns the game and
// the root task.
class Gun02DisplayTest : public layerdisplay::LayerDisplayTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LayerDisplayTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(banks_.start());
        banks_.writeBytes(GUN02_BANK, g02test::showBank());
        // The headless display can take textures, so the sprite bank is written with them.
        banks_.writeBytes(GUN02_SPRITE_BANK, g02test::spriteBank(true));
        arttest::Banks::load(GUN02_BANK);
        arttest::Banks::load(GUN02_SPRITE_BANK);
        ASSERT_EQ(DataMgr_IsLoadDataBank(GUN02_BANK), 1);
        mgtest::Calls::current() = &calls_;
        const MiniGameCalls recording = mgtest::recordingCalls();
        MiniGame_SetCalls(&recording);
        root_ = new MlTask(&tasks_);
        IzTimerSystemInitialize(nullptr);
        // Starting well above zero lets a test place a stamp up to 5000 back without a negative
        // time.
        s_ms = 50000;
        AppClockSetSource(nullptr, testClock);
    }
    void TearDown() override
    {
        // The clock source is taken out before the game and its root task go, and the banks are
        // finished only after both, since the game's models come from them.
        AppClockSetSource(nullptr, nullptr);
        delete game_;
        delete root_;
        MiniGame_SetCalls(nullptr);
        mgtest::Calls::current() = nullptr;
        banks_.finish();
        // The tests leave a layer chosen by SetEnv as the current one. The pointer is cleared
        // before the display is taken down, so that it cannot outlast the layer.
        _hy_env_current = nullptr;
        LayerDisplayTest::TearDown();
    }
    // Replaces the game and runs one Main in INIT, which loads the objects, cameras and crowd the
    // tests look at. The earlier game is deleted, so pointers to it or to its objects end here.
    CGunGame02* make(int playerMode)
    {
        delete game_;
        game_ = new CGunGame02(root_, GUN02_GAME_NO, static_cast<signed char>(playerMode), 0);
        game_->phase = game_->nextPhase = MG_INIT;
        game_->Main();
        return game_;
    }
    // Turns the queued entries into pixels. Tests that only look at the queue do without it.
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

    // The model entries queued in a layer.
    static std::vector<HySpkEnvEntry*> models(int layer)
    {
        std::vector<HySpkEnvEntry*> out;
        HyEnv* env = g_EnvMgr->GetEnv(layer);
        for (int i = 0; i < env->GetEntryCount(); i++) {
            HySpkEnvEntry* e = env->GetEntry(i);
            // Primitives and effects carry other data than models do, and modelOf casts without
            // checking, so they and entries without data are left out here.
            if (e->kind != HY_ENV_ENTRY_PRIMITIVE && e->kind != HY_ENV_ENTRY_EFFECT && e->data)
                out.push_back(e);
        }
        return out;
    }
    static const HyModel* modelOf(const HySpkEnvEntry* e)
    {
        return static_cast<const HyEnvEntryModel*>(e->data)->state.model;
    }
    // Takes null for an object that was not loaded, so the lookups below need no check of their
    // own.
    static const HyModel* modelOf(const HyObject3D* o) { return o ? o->GetDrawState().model : nullptr; }
    // The entries that draw the object's model.
    static std::vector<HySpkEnvEntry*> of(int layer, const HyObject3D* o)
    {
        std::vector<HySpkEnvEntry*> out;
        for (HySpkEnvEntry* e : models(layer))
            if (modelOf(e) == modelOf(o))
                out.push_back(e);
        return out;
    }
    void drawFrame()
    {
        game_->Draw();
    }

    arttest::Banks banks_;
    mgtest::Calls calls_;
    MlTaskSystem tasks_;
    MlTask* root_ = nullptr;
    CGunGame02* game_ = nullptr;
};

TEST_F(Gun02DisplayTest, ShadowsLieUnderTheZombiesAtTheirPlatformsHeightAndScale)
{
    // The height is that of the floor or platform under the zombie. Where the scale follows the
    // zombie's height it is (29 - y) / 37: 1 on the floor at -8, 17/37 at 12 and 8/37 at 21.
    // Zombie 1 of the last row, at 14, casts its shadow on the platform at 12 but is scaled by its
    // own height, 15/37.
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
    // Two players, so that both zombies are there for the rows.
    CGunGame02* game = make(2);
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "zombie " << r.zombie << " y " << r.y << " state " << r.state);
        const int z = r.zombie;
        game->zombieDraw[z].position = KfVectorPoint(7.0f, r.y, -3.0f);
        game->zombieState[z] = r.state;
        game->phase = MG_LOOP;
        // Node 19 stands straight above the body's root: the shadow's x and z.
        KfMatrixNNGL m;
        const SDRAWSTATE& d = game->zombieDraw[z];
        // The node is worked out from the same position, rotation and scale the game draws with,
        // so the expected spot moves with the zombie.
        ASSERT_TRUE(game->zombieObj[z]->GetNodeConverted(&m, &d.position, &d.rotation, &d.scale, 19));
        // The shadow lies 0.5 below the height in the row. The zombie's quad reaches only 0.3
        // below its position, so at equal heights it does not cover the shadow's centre.
        const float cx = m.m[12], cz = m.m[14], cy = r.height - 0.5f;
        lookAt(cx, cy, cz);
        // Makes layer 5 current, so that the zombie's draw method queues its entries there and
        // they can be counted on it.
        HyEnv* env = g_EnvMgr->SetEnv(5);
        if (z == 0)
            game->DrawFirstZombie(false);
        else
            game->DrawSecondZombie(false);
        EXPECT_EQ(env->GetEntryCount(), 2) << "the zombie and its shadow";
        render();
        const float half = g02test::kShadowHalf * r.scale;
        const auto c = layerdisplay::projectOnCamera(5, cx, cy, cz);
        // The edge is bracketed: a point at 0.8 of the half side must be blue, and one at 1.25
        // plus 0.1 must not. At full scale the half side is 1.5, so the points lie 1.2 and 1.975
        // from the centre.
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
    game->zombieDraw[0].position = KfVectorPoint(0.0f, -8.0f, 0.0f);
    game->zombieState[0] = 1;
    lookAt(0.0f, -8.5f, 0.0f);
    // With the zombie at -8 the shadow would lie at -8.5, so this pixel turns blue if one is drawn
    // in the wrong phase.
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
        // The phase is LOOP, where a shadow would otherwise be drawn, so the empty layer comes
        // from the state alone.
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
    // Layer 15's own camera, which the game also keeps in layer15Camera. READY lends the layer the
    // play camera, and CLEAR must put this one back.
    HyCamera* saved = layer15->m_camera;
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(game->layer15Camera, saved);
    new_FogMgr(root_);
    ASSERT_NE(pFogMgr, nullptr);
    for (int p : {MG_RETRYBONUS, MG_READY}) {
        game->phase = game->nextPhase = static_cast<int8_t>(p);
        for (int f = 0; f < 2; f++) {
            // Switched off before each frame, so the second frame shows that the fog is set every
            // time and not only on entering the phase.
            pFogMgr->SetFogEnable(0);
            game->Main();
            EXPECT_EQ(pFogMgr->GetFogEnable(), 1) << "every frame of phase " << p;
        }
    }
    EXPECT_EQ(layer15->m_camera, g_EnvMgr->GetEnv(5)->m_camera) << "effects of layer 15 seen through the play camera";
    // A different field of view is set so that the return to 8191 in CLEAR can be seen.
    g_CamMgr->GetCamera(5)->SetNNFovy(12925);
    game->phase = game->nextPhase = MG_CLEAR;
    game->Main();
    EXPECT_EQ(layer15->m_camera, saved);
    EXPECT_EQ(g_CamMgr->GetCamera(5)->GetNNFovy(), 8191);
    EXPECT_EQ(game->camera.Get()->fovy, 8191);
}

TEST_F(Gun02DisplayTest, TheCurtainFadesFromTheRuleStampWithoutAFloor)
{
    CGunGame02* game = make(0);
    struct Row {
        int64_t since;
        float alpha;
    };
    // The alpha is 1 - since / 3125: 2500 gives 1 - 0.8 = 0.2, and 5000 gives 1 - 1.6 = -0.6,
    // which is passed on without being held at 0.
    for (const Row r : {Row{0, 1.0f}, Row{2500, 0.2f}, Row{5000, -0.6f}}) {
        SCOPED_TRACE(r.since);
        for (int p : {MG_RETRYBONUS, MG_READY}) {
            game->phase = static_cast<int8_t>(p);
            // The clock stands still, so the time since the stamp is exactly the row's value when
            // Draw reads it.
            game->ruleStamp = CGunGame02::Now() - r.since;
            drawFrame();
            EXPECT_NEAR(game->curtainAlpha, r.alpha, 1e-5f);
            const auto curtain = of(5, game->curtainObj);
            ASSERT_EQ(curtain.size(), 1u);
            EXPECT_NEAR(curtain[0]->attribute->m_alpha, r.alpha, 1e-5f);
            // Bits 1 and 8 must both be set, so the masked value is compared with 9 and not merely
            // with non-zero.
            EXPECT_EQ(curtain[0]->attribute->m_control & 9u, 9u) << "colour and alpha applied";
            const auto zombie = of(5, game->zombieObj[0]);
            ASSERT_EQ(zombie.size(), 1u);
            EXPECT_EQ(zombie[0]->attribute->m_sortPriority, -1);
            // The current attribute is taken over by entries queued later, so an alpha or control
            // bit left from the curtain would fade them too.
            EXPECT_EQ(g_EnvMgr->GetEnv(5)->GetCurrentAttribute()->m_alpha, 1.0f) << "the alpha back after the curtain";
            EXPECT_EQ(g_EnvMgr->GetEnv(5)->GetCurrentAttribute()->m_control & 9u, 0u) << "cleared after the curtain";
            HySystemEndFrame();
        }
    }
}

TEST_F(Gun02DisplayTest, LitZombiesCarryTheirPlayersHighlightAndTheCheersGoToLayer16)
{
    CGunGame02* game = make(2);
    game->phase = MG_LOOP;
    struct Row {
        // The player who lights each zombie, and the highlight expected for it. The highlight is
        // the player's number plus one, and 70 means nobody: 0 gives 1, 1 gives 2 and 70 gives 0.
        uint8_t by0, by1;
        uint32_t h0, h1;
    };
    for (const Row r : {Row{1, 70, 2, 0}, Row{0, 1, 1, 2}, Row{70, 70, 0, 0}}) {
        game->litBy[0] = r.by0;
        game->litBy[1] = r.by1;
        drawFrame();
        const auto z0 = of(5, game->zombieObj[0]), z1 = of(5, game->zombieObj[1]);
        ASSERT_EQ(z0.size(), 1u);
        ASSERT_EQ(z1.size(), 1u);
        EXPECT_EQ(z0[0]->attribute->m_userProfile, r.h0);
        EXPECT_EQ(z1[0]->attribute->m_userProfile, r.h1);
        EXPECT_EQ(of(5, game->shadowObj[0]).size(), 2u) << "one shadow model under both zombies";
        ASSERT_EQ(of(5, game->bgItemModel).size(), 1u);
        // The item is queued after the zombies, so a highlight not taken back would show on it.
        EXPECT_EQ(of(5, game->bgItemModel)[0]->attribute->m_userProfile, 0u) << "highlights end with the zombies";
        EXPECT_GT(g_EnvMgr->GetEnv(16)->GetEntryCount(), 0) << "the cheer sprites";
        HySystemEndFrame();
    }
    // Out of LOOP nothing goes to layer 16.
    game->phase = MG_SUCCESS;
    drawFrame();
    EXPECT_EQ(g_EnvMgr->GetEnv(16)->GetEntryCount(), 0);
    HySystemEndFrame();
}

TEST_F(Gun02DisplayTest, TheSuccessShowHighlightsEveryZombieForPlayerOneAndDrawsTheLitLights)
{
    CGunGame02* game = make(0);
    // Lights 0 and 2 are lit and the middle one is not, so the check below tells a wrong light
    // from a wrong count.
    game->bgLightDone[0] = 1;
    game->bgLightDone[1] = 0;
    game->bgLightDone[2] = 1;
    for (int p : {MG_SUCCESS, MG_FAILED}) {
        SCOPED_TRACE(p);
        game->phase = static_cast<int8_t>(p);
        // Nobody lights the zombies, so a highlight can only come from the phase itself.
        game->litBy[0] = game->litBy[1] = 70;
        drawFrame();
        const auto z0 = of(5, game->zombieObj[0]), z1 = of(5, game->zombieObj[1]);
        ASSERT_EQ(z0.size(), 1u);
        ASSERT_EQ(z1.size(), 1u) << "zombie 2 is drawn in a one-player end show";
        const uint32_t h = p == MG_SUCCESS ? 1u : 0u;
        EXPECT_EQ(z0[0]->attribute->m_userProfile, h);
        EXPECT_EQ(z1[0]->attribute->m_userProfile, h);
        const auto lights = of(5, game->bgLightModels[0]);
        if (p == MG_SUCCESS) {
            ASSERT_EQ(lights.size(), 2u);
            // The lights share one model and differ in place, so they are told apart by the z
            // translation of their matrices. A set makes the order of the entries irrelevant.
            std::set<float> zs;
            for (HySpkEnvEntry* e : lights)
                zs.insert(e->GetWorldMatrix()->m[14]);
            EXPECT_EQ(zs, (std::set<float>{0.0f, 63.245f}));
        } else {
            EXPECT_TRUE(lights.empty());
        }
        EXPECT_TRUE(of(5, game->shadowObj[0]).empty()) << "shadows in LOOP only";
        HySystemEndFrame();
    }
}

TEST_F(Gun02DisplayTest, ResultAndCloseDrawTheFirstSetPiecesInEveryShowPhase)
{
    CGunGame02* game = make(0);
    // UpPhases is run at two rising gauge values to bring the show to phase 2, where LOOP no
    // longer draws the first set pieces but RESULT and CLOSE still do.
    game->gauge[0] = 0.4f;
    game->UpPhases();
    game->gauge[0] = 0.5f;
    game->UpPhases();
    ASSERT_EQ(game->showPhase, 2);
    // The timers decide which piece of each cycle is due; these values pick piece 2 of set A and
    // piece 4 of set B.
    game->cycleTimerA = 31;
    game->cycleTimerB = 74;
    for (int p : {MG_RESULT, MG_CLOSE, MG_LOOP}) {
        SCOPED_TRACE(p);
        game->phase = static_cast<int8_t>(p);
        drawFrame();
        const bool shown = p != MG_LOOP;
        EXPECT_EQ(of(5, game->setA[2]).size(), shown ? 1u : 0u);
        EXPECT_EQ(of(5, game->setB[4]).size(), shown ? 1u : 0u);
        EXPECT_EQ(of(5, game->setObj1).size(), 1u);
        EXPECT_EQ(of(5, game->setObj2b).size(), 1u);
        EXPECT_EQ(of(5, game->bgItemModel).size(), 1u);
        HySystemEndFrame();
    }
}

TEST_F(Gun02DisplayTest, TheCrowdGrowsWithTheGaugesAndCyclesOnItsSteps)
{
    CGunGame02* game = make(0);
    game->phase = MG_LOOP;
    std::set<const HyModel*> crowd;
    // The groups differ in size and leave empty places, which are skipped. The size check below
    // also proves that no two members share a model, as the count relies on that.
    for (auto& g : game->audienceModels)
        for (HyObject3D* m : g)
            if (m)
                crowd.insert(modelOf(m));
    ASSERT_EQ(crowd.size(), 84u);
    auto count = [&]() {
        int n = 0;
        for (HySpkEnvEntry* e : models(5))
            n += crowd.count(modelOf(e)) ? 1 : 0;
        return n;
    };
    struct Row {
        float g0, g1;
        int members;
    };
    // The crowd is 5 + 84 times the sum of both gauges, cut at 84: a sum of 0.5 gives 47, 0.75
    // gives 68, and 2 would give 173 and so stops at 84.
    for (const Row r : {Row{0.0f, 0.5f, 47}, Row{0.25f, 0.5f, 68}, Row{1.0f, 1.0f, 84}, Row{0.0f, 0.0f, 5}}) {
        game->gauge[0] = r.g0;
        game->gauge[1] = r.g1;
        // On step 1 the members keep their picks; on step 0, set further down, they move on. Both
        // frames start from the copy taken here.
        game->crowdStep = 1;
        int picks[GUN02_CROWD_NUM];
        std::copy(std::begin(game->audiencePicks), std::end(game->audiencePicks), picks);
        drawFrame();
        EXPECT_EQ(count(), r.members) << r.g0 << " " << r.g1;
        EXPECT_TRUE(std::equal(std::begin(picks), std::end(picks), game->audiencePicks)) << "still on step 1";
        HySystemEndFrame();
        game->crowdStep = 0;
        drawFrame();
        for (int m = 0; m < GUN02_CROWD_NUM; m++) {
            const int group = m < 16 ? 0 : m < 32 ? 1 : m < 48 ? 2 : m < 66 ? 3 : 4;
            // Only members on show move to the next motion, wrapping at their group's maximum.
            // With 47 members, number 46 moves on and number 47 keeps its pick.
            const int expect = m < r.members ? (picks[m] + 1) % AudienceMotionMax[group] : picks[m];
            ASSERT_EQ(game->audiencePicks[m], expect) << m;
        }
        HySystemEndFrame();
    }
}

TEST_F(Gun02DisplayTest, TheEndShowSwitchesTheFogOffAndResetsRenderCamera5)
{
    for (int p : {MG_SUCCESS, MG_FAILED}) {
        SCOPED_TRACE(p);
        CGunGame02* game = make(0);
        // The manager may still be there from the first pass of the loop, so it is made only once.
        if (!pFogMgr)
            new_FogMgr(root_);
        // Fog, position and field of view are all set away from the expected values, so each check
        // shows that the end show resets it.
        pFogMgr->SetFogEnable(1);
        HyCamera* c5 = g_CamMgr->GetCamera(5);
        c5->SetPosition(5.0f, 6.0f, 7.0f);
        c5->SetNNFovy(12925);
        game->phase = game->nextPhase = static_cast<int8_t>(p);
        game->Main();
        EXPECT_EQ(pFogMgr->GetFogEnable(), 0);
        KfVectorNNGL at, target;
        c5->GetPosition(&at);
        c5->GetTarget(&target);
        // The reset camera stands 200 in front of the origin on z and looks at it.
        camtest::expectVecNear(at, 0, 0, 200);
        camtest::expectVecNear(target, 0, 0, 0);
        EXPECT_EQ(c5->GetNNFovy(), 8191);
        EXPECT_FLOAT_EQ(c5->GetNNAspect(), 1.7708334f);
        EXPECT_FLOAT_EQ(c5->GetNNZNear(), 1.0f);
        EXPECT_FLOAT_EQ(c5->GetNNZFar(), 10000.0f);
        EXPECT_EQ(c5->GetRoll(), 0);
    }
}

}  // namespace
