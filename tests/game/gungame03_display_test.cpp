// Mini game 2's drawing on the headless display, read back from what its
// Draw records into render layer 5 over the flat single-colour models of
// the test bank 71: the guard flash, the shadow, the body, the crowd rows
// with their pacing and hidden members, the animated arena model by stage,
// the phases that draw, and the fog switched off by the clean-up.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "game/app/data_mgr.h"
#include "game/app/job_que.h"
#include "game/app/pause_mgr.h"
#include "game/gungames/sumo02/gun_game03.h"
#include "game/render/fog_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_model_draw.h"
#include "system/iz_fileserver.h"
#include "tests/common/test_env.h"
#include "tests/game/gungame03_bank.h"
#include "tests/game/gungame03_fixture.h"
#include "tests/game/layer_display_fixture.h"

namespace {

// Checks what the game hands to the renderer without playing it: each test writes the game's or
// the wrestler's fields directly, draws, and compares the records that come back. SetUp loads the
// test bank, builds the game under its own task root and forces it into the play phase with the
// wrestler attacking. draw() then runs one Draw, copies out the model entries and ends the frame,
// while find() and crowdCount() pick entries by model pointer. Entry order is kept, so tests can
// also check what is drawn before what. The pause manager and the mini-game calls are global, so
// TearDown resets them.
class Gun03DisplayTest : public layerdisplay::LayerDisplayTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LayerDisplayTest::SetUp());
        IzFileServerInitLibrary();
        ASSERT_EQ(IzFileServerInit(), 1);
        ASSERT_EQ(IzFileServerAssign("data+", IZFS_DEVICE_HOST, (dir_.path() + "/").c_str(), 0), 1);
        JobMgr_Init();
        DataMgr_Init();
        DataMgr_SetLanguage(0);
        const std::vector<uint8_t> bytes = sumotest::bankBytes();
        dir_.write(std::string(DataBankTypeTable[SUMO_BANK].name) + ".bnk", bytes.data(), bytes.size());
        g_pJobMgr->ReqEntryDataBank(SUMO_BANK, 0, 0);
        g_pJobMgr->Flush();
        ASSERT_EQ(DataMgr_IsLoadDataBank(SUMO_BANK), 1);
        // Set only once the bank is loaded. An ASSERT that returns earlier leaves it false, and
        // TearDown then skips freeing the bank.
        banks_ = true;
        const MiniGameCalls c = sumotest::recordingCalls();
        MiniGame_SetCalls(&c);
        g_CPauseMgr.Init();
        root_ = new MlTask(&tasks_);
        game = new CGunGame03(root_, GUN03_GAME_NO, 0, 0);
        game->_setUp();
        // Both fields are set so that no phase change is pending and the game counts as being in
        // play without its loading and intro.
        game->phase = game->nextPhase = MG_LOOP;
        w = game->Wrestler().Get();
        ASSERT_NE(w, nullptr);
        w->rushStarted = 1;
        w->state = SUMO_ATTACK;
        w->SetMotion(222);
        w->Main();
        HySystemEndFrame();
    }
    void TearDown() override
    {
        // The game and its task root go first, because the game draws models that belong to the
        // bank freed below.
        delete game;
        game = nullptr;
        delete root_;
        g_CPauseMgr.Init();
        MiniGame_SetCalls(nullptr);
        if (banks_) {
            g_pJobMgr->ReqFreeAllDataBank();
            g_pJobMgr->Flush();
            DataMgr_Finish();
            JobMgr_Finish();
            IzFileServerFinish();
        }
        _hy_env_current = nullptr;
        LayerDisplayTest::TearDown();
    }

    // The model entries of layer 5 recorded by one Draw, in order.
    struct Drawn {
        const HyModel* model;
        const HyAttribute* attribute;
        KfMatrixNNGL world;
        const HyTexture* texture;
    };
    std::vector<Drawn> draw()
    {
        game->Draw();
        std::vector<Drawn> out;
        HyEnv* env = g_EnvMgr->GetEnv(5);
        for (int i = 0; i < env->GetEntryCount(); i++) {
            HySpkEnvEntry* e = env->GetEntry(i);
            // The cast below is valid only for entries recorded with the model draw function, so
            // other kinds and entries without data are skipped.
            if (e->drawFunc != _hyEntryDrawModel || !e->data)
                continue;
            const auto* m = static_cast<const HyEnvEntryModel*>(e->data);
            out.push_back({m->state.model, e->attribute, *e->GetWorldMatrix(), m->state.texture});
        }
        // Ends the frame only after the entries are copied. Tests draw many times and expect the
        // same count each time, so entries must not pile up from one draw to the next.
        HySystemEndFrame();
        return out;
    }
    // Returns the first entry using the object's model, or null when the object is null or was not
    // drawn. The result points into d and is valid only while that vector lives.
    static const Drawn* find(const std::vector<Drawn>& d, const HyObject3D* o)
    {
        for (const Drawn& x : d)
            if (o && x.model == o->GetDrawState().model)
                return &x;
        return nullptr;
    }
    // Crowd models among the entries.
    int crowdCount(const std::vector<Drawn>& d) const
    {
        std::set<const HyModel*> crowd;
        for (auto& row : game->crowdModels)
            for (HyObject3D* m : row)
                crowd.insert(m->GetDrawState().model);
        // Counts entries and not distinct models, so a model shared by several members counts once
        // for each time it is drawn.
        int n = 0;
        for (const Drawn& x : d)
            n += crowd.count(x.model) ? 1 : 0;
        return n;
    }

    testenv::TempDir dir_;
    bool banks_ = false;
    MlTaskSystem tasks_;
    MlTask* root_ = nullptr;
    CGunGame03* game = nullptr;
    CSumo* w = nullptr;
};

TEST_F(Gun03DisplayTest, GuardFlashBlinksInFourFrameHalvesForThirtyFramesAfterAGuardHit)
{
    // The attack state is the control: with the same counters it must give profile 0 on every
    // frame.
    for (int state : {SUMO_GUARD, SUMO_ATTACK}) {
        for (int f = 0; f <= 40; f++) {
            w->state = state;
            // Both counters get the same value, so this pins the pattern for counters running
            // together, not which of them drives the blinking.
            game->playFrames = f;
            game->sinceHit = f;
            const std::vector<Drawn> d = draw();
            const Drawn* body = find(d, w->bodyModel);
            ASSERT_NE(body, nullptr);
            // The flash is on for frames 0 to 3, 8 to 11, 16 to 19 and 24 to 27. Frames 28 to 31
            // are an odd half anyway, so the limit of 30 first matters at 32, where 32 / 4 = 8 is
            // even and still no flash may come.
            const bool flash = state == SUMO_GUARD && (f / 4) % 2 == 0 && f < 30;
            EXPECT_EQ(body->attribute->m_userProfile, flash ? 2u : 0u) << state << " frame " << f;
            // The profile goes back to 0 for what follows.
            EXPECT_EQ(d.back().attribute->m_userProfile, 0u);
        }
    }
}

TEST_F(Gun03DisplayTest, ShadowIsDrawnWhiteAtSevenTenthsAndOneAndAHalfUnderTheHip)
{
    const std::vector<Drawn> d = draw();
    const Drawn* shadow = find(d, w->partModel2);
    const Drawn* body = find(d, w->bodyModel);
    ASSERT_NE(shadow, nullptr);
    ASSERT_NE(body, nullptr);
    // Both bits of the mask must be set on the shadow; the same mask must give 0 on the body
    // below.
    EXPECT_EQ(shadow->attribute->m_control & 9u, 9u);
    EXPECT_FLOAT_EQ(shadow->attribute->m_color[0], 1.0f);
    EXPECT_FLOAT_EQ(shadow->attribute->m_color[1], 1.0f);
    EXPECT_FLOAT_EQ(shadow->attribute->m_color[2], 1.0f);
    EXPECT_FLOAT_EQ(shadow->attribute->m_alpha, 0.7f);
    EXPECT_NEAR(shadow->world.m[12], w->homePosition.x, 1e-4f);
    EXPECT_NEAR(shadow->world.m[13], 0.001f, 1e-5f);
    EXPECT_NEAR(shadow->world.m[14], w->homePosition.z + 1.5f, 1e-4f);
    // The length of the matrix's first row is the x scale whatever the rotation, so it can be
    // compared with 1.5 directly.
    const float sx = std::sqrt(shadow->world.m[0] * shadow->world.m[0] + shadow->world.m[1] * shadow->world.m[1] +
                               shadow->world.m[2] * shadow->world.m[2]);
    EXPECT_NEAR(sx, 1.5f, 1e-4f);
    // The body comes after it without the colour bits, at its base.
    EXPECT_EQ(body->attribute->m_control & 9u, 0u);
    // Both pointers lie in d, so their offsets are positions in the draw order.
    EXPECT_GT(body - &d[0], shadow - &d[0]);
    EXPECT_NEAR(body->world.m[14], w->position.z, 1e-4f);
    EXPECT_EQ(find(d, w->partModel1), nullptr) << "no overlay outside protect";
    w->protecting = 1;
    EXPECT_NE(find(draw(), w->partModel1), nullptr);
}

TEST_F(Gun03DisplayTest, CrowdStepsEveryOtherFrameFasterByStageAndStandsStillWhenHeld)
{
    struct Row {
        int subPhase, step;
    };
    for (const Row& r : {Row{0, 1}, Row{2, 2}, Row{4, 3}}) {
        game->subPhase = int8_t(r.subPhase);
        game->crowdTick = 0;
        // Starting values 0 to 15 are spread over the members, so each step size meets the wrap as
        // well as the plain advance.
        for (int k = 0; k < GUN03_CROWD_MEMBERS; k++)
            game->crowdPicks[k] = k % 16;
        for (int frame = 0; frame < 6; frame++) {
            int before[GUN03_CROWD_MEMBERS];
            std::copy(std::begin(game->crowdPicks), std::end(game->crowdPicks), before);
            const std::vector<Drawn> d = draw();
            EXPECT_EQ(crowdCount(d), 80) << "16 drawn a row";
            for (int k = 0; k < GUN03_CROWD_MEMBERS; k++) {
                int want = before[k];
                // The tick was set to 0 for this row, so the first, third and fifth draws advance
                // the members and the others leave them alone.
                if (frame % 2 == 0) {
                    want += r.step;
                    // Passing the end restarts at 0 and drops the excess: with step 3, 14 becomes
                    // 17 and then 0, not 1.
                    if (want >= 16)
                        want = 0;
                }
                ASSERT_EQ(game->crowdPicks[k], want) << "stage " << r.subPhase << " frame " << frame << " k " << k;
            }
        }
    }
    // A frame of 15 stepping by 2 becomes 0, not 1.
    game->subPhase = 2;
    game->crowdTick = 0;
    game->crowdPicks[0] = 15;
    game->crowdPicks[32] = 14;
    draw();
    EXPECT_EQ(game->crowdPicks[0], 0);
    EXPECT_EQ(game->crowdPicks[32], 0) << "the hidden members animate too";
    // Held by the pause manager: still drawn, standing still.
    g_CPauseMgr.paused = 1;
    // Four draws cover both even and odd ticks, so an advance could not hide in a frame that would
    // not have stepped anyway.
    for (int frame = 0; frame < 4; frame++) {
        int before[GUN03_CROWD_MEMBERS];
        std::copy(std::begin(game->crowdPicks), std::end(game->crowdPicks), before);
        EXPECT_EQ(crowdCount(draw()), 80);
        EXPECT_TRUE(std::equal(std::begin(before), std::end(before), std::begin(game->crowdPicks)));
    }
    g_CPauseMgr.paused = 0;
}

TEST_F(Gun03DisplayTest, ArenaModelLoopsItsStageMotionAndPlaysTheLastStagesOnce)
{
    HyObject3D* arena = DataMgr_GetObject3D(SUMO_BANK, 97);
    ASSERT_NE(arena, nullptr);
    game->subPhase = 0;
    std::vector<float> frames;
    // Twelve draws outlast the 10-frame motion, so the loop point is passed at least once.
    for (int i = 0; i < 12; i++) {
        ASSERT_NE(find(draw(), arena), nullptr);
        EXPECT_EQ(arena->GetDrawState().motion, sumotest::M(187));
        frames.push_back(arena->GetDrawState().frame);
    }
    // Motion 187 of 10 frames loops when it reaches 9.
    EXPECT_LT(*std::max_element(frames.begin(), frames.end()), 9.0f);
    EXPECT_TRUE(std::count(frames.begin(), frames.end(), 0.0f) >= 1);
    // Entering stage 4: 188 once, then 189 looping.
    arena->SetFrameMotion(0.0f);
    game->subPhase = 4;
    int on188 = 0;
    // Of the 30 draws, 9 must show motion 188 and the other 21 motion 189, which also proves that
    // 188 does not come back.
    for (int i = 0; i < 30; i++) {
        draw();
        if (arena->GetDrawState().motion == sumotest::M(188))
            on188++;
        else
            EXPECT_EQ(arena->GetDrawState().motion, sumotest::M(189)) << i;
    }
    EXPECT_EQ(on188, 9) << "frames 1 to 9 of motion 188";
    EXPECT_EQ(game->arenaMotionDone, 1);
    // A later sub-phase change keeps 189.
    game->subPhase = 5;
    draw();
    EXPECT_EQ(arena->GetDrawState().motion, sumotest::M(189));
}

TEST_F(Gun03DisplayTest, NothingIsDrawnOutsideTheIntroPlayAndEndPhasesButTheCrowdTickRuns)
{
    for (int p = MG_LOADINIT; p <= MG_FINISH; p++) {
        game->phase = int8_t(p);
        // Reset for each phase, so a value of 1 means this single Draw counted the tick, even when
        // it recorded no model.
        game->crowdTick = 0;
        const std::vector<Drawn> d = draw();
        EXPECT_EQ(d.empty(), p < MG_RETRYBONUS || p > MG_CLOSE) << p;
        EXPECT_EQ(game->crowdTick, 1) << p;
    }
}

TEST_F(Gun03DisplayTest, ClearSwitchesTheFogOff)
{
    CFogMgr* fog = new_FogMgr(root_);
    ASSERT_NE(fog, nullptr);
    ASSERT_EQ(fog->FogSet(1.0f, 0.0f, 0.0f, 10.0f, 100.0f, 0, 0.0f), 1);
    // The fog is confirmed on first, so the 0 read after Clear can only come from Clear.
    ASSERT_EQ(fog->GetFogEnable(), 1);
    game->Clear();
    EXPECT_EQ(fog->GetFogEnable(), 0);
}

}  // namespace
