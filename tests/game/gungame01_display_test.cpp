// Mini game 0 on the headless display: the teeth (flat quads, red for the
// plain tooth, blue for the marked ones) and the mouth drawn at their places
// on the boss's head and chin (sheared so that no two teeth overlap on the
// screen); the mouth's looping
// effect idle in stage 1 and following the head from stage 2; the tooth
// effects held still while the game is paused; the tooth-end sound once per
// stage; the milestone effect on the last target tooth; the READY camera.
#include <gtest/gtest.h>

#include <vector>

#include "game/app/frame_rate_mgr.h"
#include "game/enemies/st1boss_ai.h"
#include "game/gungames/game00/gun_game01.h"
#include "game/render/light_mgr.h"
#include "graphics/hy_object3d.h"
// Before the display fixture, whose X headers define names the game code uses.
#include "tests/game/article_fixture.h"
#include "tests/game/minigame_fixture.h"
#include "tests/game/gungame01_bank.h"
#include "tests/game/acr_effect_task_display_fixture.h"

namespace {

class GunGame01Display : public efftaskdisplay::EffectTaskDisplayTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(EffectTaskDisplayTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(banks_.start());
        banks_.writeBytes(GUNGAME01_BANK, gg01test::bankBytes());
        arttest::Banks::load(GUNGAME01_BANK);
        ASSERT_EQ(DataMgr_IsLoadDataBank(GUNGAME01_BANK), 1);
        savedAcv_ = g_AcvMgr;
        acv_.pMomServer = moms_.get();
        g_AcvMgr = &acv_;
        mgtest::Calls::current() = &calls_;
        const MiniGameCalls recording = mgtest::recordingCalls();
        MiniGame_SetCalls(&recording);
        new_LightMgr(root_);
        ASSERT_NE(pLightMgr, nullptr);
        CST1BOSSAI::ms_pCST1BOSSAI = nullptr;
        // Head and chin 40 in front of the camera, the chin 6 to the left;
        // both move a tooth 3 up for each unit of its z offset, which sets
        // the teeth at least 1 apart on the screen.
        KfUnitMatrix(&g_BossHeadMtx);
        KfUnitMatrix(&g_BossChinMtx);
        g_BossHeadMtx.m[9] = g_BossChinMtx.m[9] = 3.0f;
        g_BossHeadMtx.m[14] = -40.0f;
        g_BossChinMtx.m[12] = -6.0f;
        g_BossChinMtx.m[14] = -40.0f;
        HyCamera* cam = g_CamMgr->GetCamera(5);
        cam->SetPosition(3.0f, 0.0f, 0.0f);
        cam->SetTarget(3.0f, 0.0f, -40.0f);
        cam->SetUpVector(0.0f, 1.0f, 0.0f);
        game_ = new CGunGame01(root_, GUNGAME01_NO, 0, 0);
        game_->InitScene();
        const int32_t codes[10] = {0, 1, 3, 1, 3, 3, 0, 3, 3, 3};
        std::copy(std::begin(codes), std::end(codes), game_->toothKinds);
        game_->subPhase = 0;
        game_->InitTooth();
        game_->phase = game_->nextPhase = MG_LOOP;
    }
    void TearDown() override
    {
        delete game_;
        effectTasks_.KillAllTask();
        effectTasks_.ExecCleanUp();
        MiniGame_SetCalls(nullptr);
        mgtest::Calls::current() = nullptr;
        g_AcvMgr = savedAcv_;
        banks_.finish();
        EffectTaskDisplayTest::TearDown();
    }
    static std::pair<int, int> at(const KfVectorNNGL& p) { return layerdisplay::projectOnCamera(5, p.x, p.y, p.z); }
    static KfVectorNNGL centre(int i)
    {
        const KfMatrixNNGL m = CGunGame01::ToothMatrix(i);
        return KfVectorPoint(m.m[12], m.m[13], m.m[14]);
    }
    // Draws the game into the layers and renders them; the frame's entries
    // are dropped afterwards.
    void drawAndRender()
    {
        game_->Draw();
        g_EnvMgr->SetSpkCamera(-1);
        g_EnvMgr->RenderEnv(-1);
    }
    bool red(std::pair<int, int> p)
    {
        const layerdisplay::Rgb c = pixel(p.first, p.second);
        return c[0] > 200 && c[1] < 40 && c[2] < 40;
    }
    bool dark(std::pair<int, int> p)
    {
        const layerdisplay::Rgb c = pixel(p.first, p.second);
        return c[0] < 40 && c[1] < 40 && c[2] < 40;
    }
    static bool sameTranslation(const AckTrunk* t, const KfMatrixNNGL& m)
    {
        const float* a = reinterpret_cast<const float*>(&t->status.matrix);
        return a[12] == m.m[12] && a[13] == m.m[13] && a[14] == m.m[14];
    }

    arttest::Banks banks_;
    mgtest::Calls calls_;
    CAcvMgr acv_{};
    CAcvMgr* savedAcv_ = nullptr;
    CGunGame01* game_ = nullptr;
};

TEST_F(GunGame01Display, TeethAreDrawnAtTheirMatricesAndAKnockedOutExtraToothVanishes)
{
    // Stage 1: teeth 0 and 6 are marked (blue), the others plain (red).
    drawAndRender();
    EXPECT_EQ(game_->lightPending, 0) << "the light is set on the first draw";
    for (int i = 0; i < GUNGAME01_TEETH; i++) {
        SCOPED_TRACE(i);
        if (i == 0 || i == 6)
            EXPECT_TRUE(blue(at(centre(i)).first, at(centre(i)).second));
        else
            EXPECT_TRUE(red(at(centre(i))));
    }
    EXPECT_TRUE(dark(at(KfVectorPoint(-8.0f, 0.0f, -40.0f)))) << "nothing elsewhere";
    EXPECT_EQ(g_EnvMgr->GetEnv(5)->GetEntryCount(), 11) << "the mouth and the ten teeth";
    HySystemEndFrame();

    // A hit stage tooth stays, drawn with the plain model.
    IzCollisionLine ray = {};
    ray.pos = KfVectorPoint(centre(0).x, centre(0).y, centre(0).z + 30.0f);
    ray.vec = KfVectorDirection(0.0f, 0.0f, -1.0f);
    ASSERT_EQ(game_->ShotRay(0, ray), 1);
    drawAndRender();
    EXPECT_TRUE(red(at(centre(0))));
    HySystemEndFrame();

    // An extra tooth shot in stage 3 is knocked out and no longer drawn.
    game_->subPhase = 4;
    game_->teeth[3].kind = 4;
    game_->teeth[3].BindModel();
    ray.pos = KfVectorPoint(centre(3).x, centre(3).y, centre(3).z + 30.0f);
    ASSERT_EQ(game_->ShotRay(0, ray), 1);
    ASSERT_EQ(game_->teeth[3].kind, 10);
    drawAndRender();
    EXPECT_TRUE(dark(at(centre(3))));
    EXPECT_TRUE(red(at(centre(4)))) << "its neighbour still drawn";
    HySystemEndFrame();

    // Outside phases 6 to 12 nothing is drawn.
    for (int p : {int(MG_INIT), int(MG_RULE), int(MG_CLEAR)}) {
        game_->phase = static_cast<int8_t>(p);
        game_->Draw();
        EXPECT_EQ(g_EnvMgr->GetEnv(5)->GetEntryCount(), 0) << p;
    }
}

TEST_F(GunGame01Display, TheEffectsRunInTheDrawPassFollowTheirTeethAndHoldStillInAPause)
{
    AckTrunk* mouthEffect = game_->trunk;
    ASSERT_NE(mouthEffect, nullptr);
    // Stage 1: the mouth's looping effect is neither run nor drawn.
    const float ran = mouthEffect->runTime;
    game_->Draw();
    EXPECT_EQ(mouthEffect->runTime, ran);
    EXPECT_TRUE(QueuedIn(mouthEffect).empty());
    HySystemEndFrame();

    // Stage 2: it runs at the head; the marked teeth's effects at their teeth.
    game_->subPhase = 2;
    game_->InitTooth();
    ASSERT_NE(game_->toothTrunks[0], nullptr);
    ASSERT_NE(game_->toothTrunks[1], nullptr);
    ASSERT_EQ(game_->toothTrunks[2], nullptr);
    g_BossHeadMtx.m[12] = 1.5f;  // the head moves; the effects follow
    game_->Draw();
    EXPECT_EQ(mouthEffect->runTime, ran + 1.0f);
    EXPECT_TRUE(sameTranslation(mouthEffect, g_BossHeadMtx));
    EXPECT_TRUE(sameTranslation(game_->toothTrunks[1], CGunGame01::ToothMatrix(1)));
    EXPECT_EQ(QueuedIn(mouthEffect), std::vector<int>{5});
    HySystemEndFrame();

    // Paused: drawn where they were, not advanced.
    g_CPauseMgr.paused = 1;
    const float toothRan = game_->toothTrunks[0]->runTime;
    g_BossHeadMtx.m[12] = 3.0f;
    game_->Draw();
    EXPECT_EQ(mouthEffect->runTime, ran + 1.0f);
    EXPECT_EQ(game_->toothTrunks[0]->runTime, toothRan);
    EXPECT_FALSE(sameTranslation(mouthEffect, g_BossHeadMtx));
    EXPECT_EQ(QueuedIn(mouthEffect), std::vector<int>{5}) << "still on screen";
    EXPECT_EQ(QueuedIn(game_->toothTrunks[0]), std::vector<int>{5});
    HySystemEndFrame();
    g_CPauseMgr.paused = 0;

    // The tooth effects end after a few frames: the end sound plays once.
    for (int i = 0; i < 3 * gg01test::kToothEffectLife; i++) {
        game_->Draw();
        HySystemEndFrame();
    }
    ASSERT_TRUE(game_->toothTrunks[0]->IsEnd());
    EXPECT_EQ(calls_.count(247614), 1);
    EXPECT_EQ(calls_.count(247630), 1);
    // Stage 3 starts new tooth effects, whose end plays it once more.
    game_->subPhase = 4;
    game_->InitTooth();
    for (int i = 0; i < 3 * gg01test::kToothEffectLife; i++) {
        game_->Draw();
        HySystemEndFrame();
    }
    EXPECT_EQ(calls_.count(247614), 2);
    EXPECT_EQ(calls_.count(247630), 2);
}

TEST_F(GunGame01Display, TheMilestoneEffectSitsOnTheLastTargetTooth)
{
    // Stage 1 at level 0: teeth 0 and 6 are marked; after one hit tooth 6
    // is the last one left and carries the milestone.
    IzCollisionLine ray = {};
    ray.pos = KfVectorPoint(centre(0).x, centre(0).y, centre(0).z + 30.0f);
    ray.vec = KfVectorDirection(0.0f, 0.0f, -1.0f);
    ASSERT_EQ(game_->ShotRay(0, ray), 1);
    game_->PlayStep();
    ASSERT_NE(game_->milestoneTrunk, nullptr);
    game_->Draw();
    EXPECT_TRUE(sameTranslation(game_->milestoneTrunk, CGunGame01::ToothMatrix(6)));
    EXPECT_EQ(QueuedIn(game_->milestoneTrunk), std::vector<int>{5});
    HySystemEndFrame();
}

TEST_F(GunGame01Display, TheReadyPhasesPoseTheMiniGamesCamera)
{
    HyEnv* env = g_EnvMgr->GetEnv(15);
    ASSERT_NE(env, nullptr);
    ASSERT_NE(env->m_camera, nullptr);
    env->m_camera->SetRoll(0x1000);
    env->m_camera->SetNNFovy(0x3000);
    game_->phase = game_->nextPhase = MG_READY;
    game_->Main();
    HyCamera* c = env->m_camera;
    KfVectorNNGL eye, target, up;
    c->GetPosition(&eye);
    c->GetTarget(&target);
    c->GetUpVector(&up);
    EXPECT_EQ(eye.z, 200.0f);
    EXPECT_EQ(target.x + target.y + target.z, 0.0f);
    EXPECT_EQ(up.y, 1.0f);
    EXPECT_EQ(c->GetRoll(), 0);
    EXPECT_EQ(c->GetNNFovy(), 0x1FFF);
    EXPECT_FLOAT_EQ(c->GetNNAspect(), 1.7708334f);
    EXPECT_EQ(c->GetNNZNear(), 1.0f);
    EXPECT_EQ(c->GetNNZFar(), 10000.0f);
}

}  // namespace
