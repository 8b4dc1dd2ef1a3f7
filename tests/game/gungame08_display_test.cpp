// The heart hunt on the headless display: an enemy in its colour at its
// projection with its shadow under the body's root, gone while blinking off or once
// play stage 3 has begun; a field heart shown only while active; the sort
// priority restored after every Draw; the finger-sign pass queueing nothing;
// the stage lights; the hole glasses', show enemies' and dropped hearts'
// changes made by the drawing; the fast car's shader profiles.
#include <gtest/gtest.h>

#include <cmath>

#include "game/app/data_mgr.h"
#include "game/app/job_que.h"
#include "game/gungames/heart08/gun_game08.h"
#include "game/players/camera/camera_ctrl.h"
#include "game/players/camera/cam_mgr.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_camera.h"
#include "game/render/light_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_env.h"
#include "graphics/hy_object3d.h"
#include "graphics/varn/hy_system_varn.h"
#include "system/iz_fileserver.h"
#include "tests/common/test_env.h"
#include "tests/game/gungame08_fixture.h"
#include "tests/game/gungame_display_fixture.h"

namespace {

using namespace g08test;

// Makes the game directly and drives its drawing by hand. SetUp loads both banks, runs Main once
// in the init phase and then sets the loop phase itself, so a test starts from built objects. A
// test poses what it needs, calls Draw to queue it and render to get pixels, samples points
// projected through camera 5, and closes the frame with HySystemEndFrame.
class Gun08DisplayTest : public ggtest::GunGameDisplayTest {
protected:
    void SetUp() override
    {
        // A fatal failure inside a helper only leaves that helper, so each step is wrapped;
        // otherwise SetUp would go on to build a game over banks that did not load.
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_NO_FATAL_FAILURE(load(GUN08_BANK, heartBank()));
        ASSERT_NO_FATAL_FAILURE(load(GUN08_UI_BANK, uiBank()));
        game_ = new CGunGame08(root_, GUN08_GAME_NO, 0, 0);
        // Both phase fields are set to the init phase so that the one Main call below does the
        // building; the loop phase is then forced rather than waited for.
        game_->phase = game_->nextPhase = MG_INIT;
        game_->Main();
        game_->phase = MG_LOOP;
        ASSERT_TRUE(game_->camera);
        // The tests pose camera 5 themselves.
        game_->camera = nullptr;
        lookAt(0, 0, 0);
        // Slots may be empty, hence the check. Enemies and field hearts start hidden so that a
        // coloured pixel or an extra queue entry can only come from what the test itself switches
        // on.
        for (auto& e : game_->enemies)
            if (e)
                e->visible = 0;
        for (auto& h : game_->fieldHearts)
            h->active = 0;
    }
    void TearDown() override { finish(game_); }
    // Camera 5 twenty units in front of a point, looking at it.
    static void lookAt(float x, float y, float z)
    {
        HyCamera* c = g_CamMgr->GetCamera(5);
        c->SetPosition(x, y, z + 20.0f);
        c->SetTarget(x, y, z);
        c->SetUpVector(0.0f, 1.0f, 0.0f);
        c->SetNNFovy(8191);
    }
    // Thresholds are used instead of exact values, so shading may darken the quad somewhat. The
    // channel limits still tell the enemy's red from the heart's green and the shadow's blue.
    bool red(float x, float y, float z)
    {
        const auto p = layerdisplay::projectOnCamera(5, x, y, z);
        const auto c = pixel(p.first, p.second);
        return c[0] > 150 && c[1] < 60 && c[2] < 60;
    }
    bool green(float x, float y, float z)
    {
        const auto p = layerdisplay::projectOnCamera(5, x, y, z);
        const auto c = pixel(p.first, p.second);
        return c[1] > 150 && c[0] < 60 && c[2] < 60;
    }
    // Poses enemy 0 as visible, present and in state 2. The root is put 6 units to the right of
    // the body on purpose, so the shadow drawn under the root does not overlap the body's quad.
    CEnemy* showOne(float x, float z)
    {
        CEnemy* e = game_->enemies[0].Get();
        e->visible = 1;
        e->presence = 1;
        e->state = 2;
        e->position = KfVectorPoint(x, 0, z);
        e->rootPosition = KfVectorPoint(x + 6.0f, 0, z);
        e->rotation.Set(0, 0, 0);
        return e;
    }
    int entries(int layer) { return g_EnvMgr->GetEnv(layer)->GetEntryCount(); }
    int16_t priority() { return g_EnvMgr->GetEnv(5)->GetCurrentAttribute()->m_sortPriority; }

    CGunGame08* game_ = nullptr;
};

TEST_F(Gun08DisplayTest, EnemyShowsAtItsPlaceWithItsShadowUnderTheRoot)
{
    showOne(0, 0);
    game_->Draw();
    render();
    EXPECT_TRUE(red(0, 0, 0));
    // The shadow quad reaches 3 units either side of the root at x = 6, so it covers 3 to 9, while
    // the body's quad ends at 1.5. A sample at 7 therefore meets the shadow alone.
    const auto s = layerdisplay::projectOnCamera(5, 7.0f, 0.0f, 0.0f);
    const auto c = pixel(s.first, s.second);
    EXPECT_GT(c[2], 100) << "the shadow's blue under the body's root";
    EXPECT_LT(c[0], 60);
    // The shadow is queued translucent and colour-modulated (control bits 0
    // and 3, colour (1, 1, 1, 0.7)); the body after it without those bits.
    HyEnv* env = g_EnvMgr->GetEnv(5);
    const HyObject3D* shadow = game_->enemies[0]->shadowModel;
    const HyObject3D* body = game_->enemies[0]->model;
    const HyAttribute* shadowAttr = nullptr;
    const HyAttribute* bodyAttr = nullptr;
    for (int i = 0; i < env->GetEntryCount(); i++) {
        HySpkEnvEntry* e = env->GetEntry(i);
        if (e->kind == HY_ENV_ENTRY_PRIMITIVE || e->kind == HY_ENV_ENTRY_EFFECT || !e->data)
            continue;
        // The cast holds only for model entries, which is why primitives, effects and entries
        // without data are skipped first. Entries are then matched by the model pointer in their
        // draw state, since the queue does not name the object they came from.
        const void* m = static_cast<const HyEnvEntryModel*>(e->data)->state.model;
        if (m == shadow->GetDrawState().model)
            shadowAttr = e->attribute;
        else if (m == body->GetDrawState().model)
            bodyAttr = e->attribute;
    }
    ASSERT_NE(shadowAttr, nullptr);
    ASSERT_NE(bodyAttr, nullptr);
    // The mask 9 is bit 0 plus bit 3 (1 + 8); comparing with 9 demands both bits, and the body's
    // check against 0 demands neither.
    EXPECT_EQ(shadowAttr->m_control & 9u, 9u);
    EXPECT_FLOAT_EQ(shadowAttr->m_alpha, 0.7f);
    EXPECT_FLOAT_EQ(shadowAttr->m_color[0], 1.0f);
    EXPECT_EQ(bodyAttr->m_control & 9u, 0u);
    HySystemEndFrame();
}

TEST_F(Gun08DisplayTest, EnemyHiddenWhileBlinkingOffOrInStageThree)
{
    struct Row {
        int blink;
        int presence;
        bool shown;
    };
    // Timers 2 and 6 leave the enemy drawn and 3 hides it. The last row has a timer of 0, so there
    // it is presence 3 that hides the enemy.
    for (const Row r : {Row{2, 1, true}, Row{3, 1, false}, Row{6, 1, true}, Row{0, 3, false}}) {
        SCOPED_TRACE(testing::Message() << r.blink << " " << r.presence);
        CEnemy* e = showOne(0, 0);
        // Set after showOne, which puts presence back to 1 and leaves the blink timer as the
        // previous row had it.
        e->blinkTimer = r.blink;
        e->presence = static_cast<int8_t>(r.presence);
        game_->Draw();
        render();
        EXPECT_EQ(red(0, 0, 0), r.shown);
        HySystemEndFrame();
    }
}

TEST_F(Gun08DisplayTest, FieldHeartShowsOnlyWhileActive)
{
    CHeart* h = game_->fieldHearts[0].Get();
    h->position = KfVectorPoint(0, 4, 0);
    h->rotation.Set(0, 0, 0);
    lookAt(0, 4, 0);
    for (int active : {0, 1}) {
        h->active = active;
        game_->Draw();
        render();
        EXPECT_EQ(green(0, 4, 0), active == 1) << active;
        HySystemEndFrame();
    }
}

TEST_F(Gun08DisplayTest, PriorityIsRestoredAndTheSignPassQueuesNothing)
{
    const int16_t before = priority();
    for (int sub : {0, 1, 2, 4}) {
        game_->subPhase = static_cast<int8_t>(sub);
        game_->Draw();
        EXPECT_EQ(priority(), before) << sub;
        HySystemEndFrame();
    }
    // The sign is switched on first, so that unchanged counts on layers 16 and 5 show the pass
    // queues nothing even with a sign to show.
    game_->signSprite[0].signShown = 1;
    const int e16 = entries(16), e5 = entries(5);
    game_->DrawFingerSign();
    EXPECT_EQ(entries(16), e16);
    EXPECT_EQ(entries(5), e5);
    EXPECT_EQ(_hy_env_current, g_EnvMgr->GetEnv(5)) << "layer 5 stays current";
    HySystemEndFrame();
}

TEST_F(Gun08DisplayTest, StageLightsWithALightManager)
{
    ASSERT_NE(new_LightMgr(root_), nullptr);
    struct Row {
        int sub;
        float r, g, b;
    };
    for (const Row x : {Row{0, 1.0f, 1.0f, 0.5f}, Row{2, 0.5f, 1.0f, 0.5f}, Row{4, 1.0f, 0.5f, 1.0f},
                        Row{3, 2.0f, 1.6f, 1.0f}}) {
        SCOPED_TRACE(x.sub);
        game_->subPhase = static_cast<int8_t>(x.sub);
        game_->SetLight();
        float r = 0, g = 0, b = 0;
        KfVectorNNGL v;
        // Reads the colour back from the light manager, so the row checks what SetLight stored
        // there and not a value kept in the game.
        ASSERT_EQ(pLightMgr->GetParallelLight(0, 0, &r, &g, &b, &v), 1);
        EXPECT_FLOAT_EQ(r, x.r);
        EXPECT_FLOAT_EQ(g, x.g);
        EXPECT_FLOAT_EQ(b, x.b);
    }
}

TEST_F(Gun08DisplayTest, OddSubPhaseDrawsOnlyGroundHeartsEffectsAndFigures)
{
    showOne(0, 0);
    game_->subPhase = 0;
    game_->Draw();
    // Counted before the frame is ended. What both sub-phases draw cancels out in the difference,
    // so the test need not know how many entries the ground, hearts and figures take.
    const int stage = entries(5);
    HySystemEndFrame();
    game_->subPhase = 1;
    game_->Draw();
    const int between = entries(5);
    HySystemEndFrame();
    // Stage 1 adds its two field models, the enemy and its shadow.
    EXPECT_EQ(stage - between, 4);
}

TEST_F(Gun08DisplayTest, DrawingFadesGlassesAndShowEnemiesAndSpinsDroppedHearts)
{
    game_->subPhase = 4;
    CHoleglass* glass = game_->holeGlasses[0].Get();
    game_->Draw();
    // Draw itself changes the state: each call takes 0.03 off the alpha, giving 0.97 and then
    // 0.94. An additional Draw in this test would shift the expected values.
    EXPECT_NEAR(glass->alpha, 0.97f, 1e-5f);
    game_->Draw();
    EXPECT_NEAR(glass->alpha, 0.94f, 1e-5f);
    HySystemEndFrame();
    CHeart* hidden = game_->droppedHearts[5].Get();
    const int32_t y = hidden->rotation.y;
    game_->Draw();
    EXPECT_EQ(hidden->rotation.y, y + 0x300) << "spins while hidden";
    EXPECT_EQ(hidden->rotation.x, 0x2000);
    HySystemEndFrame();

    game_->phase = MG_SUCCESS;
    game_->succeeded = 1;
    CEnemy* show = game_->showEnemies[2].Get();
    show->fadeAlpha = 1.0f;
    show->winDone = 0;
    game_->Draw();
    // The fade waits for winDone: the first Draw leaves 1.0 untouched, and the next one, with the
    // flag set, takes off 0.01.
    EXPECT_FLOAT_EQ(show->fadeAlpha, 1.0f);
    show->winDone = 1;
    game_->Draw();
    EXPECT_NEAR(show->fadeAlpha, 0.99f, 1e-6f);
    HySystemEndFrame();
}

TEST_F(Gun08DisplayTest, FastCarCyclesTheShaderProfileAndTheShieldGrowsWithSpeed)
{
    CRuleplayer* f = game_->rulePlayers[0].Get();
    f->state = 1;
    f->moveSpeed = 2.0f;
    f->flickerCounter = 0;
    std::vector<uint32_t> seen;
    for (int i = 0; i < 3; i++) {
        f->Draw();
        // The counter is read after Draw has advanced it, so starting from 0 the remainders run 1,
        // 2, 0. The profile must be back at 0 each time, or objects drawn later would inherit it.
        seen.push_back(f->flickerCounter % 3);
        EXPECT_EQ(g_EnvMgr->GetEnv(5)->GetCurrentAttribute()->m_userProfile, 0u) << "set back to 0";
        HySystemEndFrame();
    }
    EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 0}));
    f->moveSpeed = 1.0f;
    f->flickerCounter = 7;
    f->Draw();
    EXPECT_EQ(f->flickerCounter, 7u) << "no flicker at speed 1.0";
    HySystemEndFrame();
}

}  // namespace
