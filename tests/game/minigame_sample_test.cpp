// The sample shooting game played frame by frame over the simulated
// cabinet: a bank 61 written with a target model, the gun aimed at the
// target through render layer 5's camera, the gauge filled by hits of one
// or two players, misses and presses during READY that score nothing, and
// the road through the result to the end.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/app/data_mgr.h"
#include "game/app/game_mgr.h"
#include "game/io/game_input.h"
#include "game/minigame/sample.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/players/camera/cam_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_screen.h"
#include "system/iz_collision.h"
#include "tests/game/gun_aim.h"
#include "tests/game/minigame_fixture.h"
#include "tests/game/motion_bank_writer.h"

namespace {

class SampleTest : public gunaim::AimTest<mgtest::MiniGameTest> {
protected:
    void SetUp() override
    {
        AimTest::SetUp();
        if (HasFatalFailure())
            return;
        writeBank(SAMPLE_BANK, motiontest::modelBank());
        GameMgrLinks links = GameLinks();
        links.miniGameCreateMgr = [](MlTask* parent) { new_CamCtrlMgr(parent); };
        GameLinks_Install(&links);
        MiniGame_SetFactory(MINIGAME_SAMPLE_NO, CSample::Make);
    }
    void TearDown() override
    {
        if (pGameMgr && pGameMgr->miniGame) {
            pGameMgr->miniGame->Kill();
            pGameMgr->miniGame = nullptr;
        }
        modeTasks.ExecCleanUp();
        AimTest::TearDown();
    }

    CSample* game() const { return pGameMgr ? dynamic_cast<CSample*>(pGameMgr->miniGame) : nullptr; }
    int phaseNow() const { return game() ? game()->phase : -1; }
    void frameSample()
    {
        exchange();
        input->Main();
        credit->Main();
        g_CPauseMgr.Main();
        if (pGameMgr)
            pGameMgr->Main();
        if (CSample* g = game(); g && !g->IsKilled()) {
            g->Main();
            phases.push_back(g->phase);
            succeeded = g->succeeded;
            endWork = g->endWorkDone;
        }
        if (ui)
            ui->Main();
        modeTasks.ExecCleanUp();
        CreditMgr_ExecServer();
        frameJobs();
    }
    bool sampleTo(int p, int limit = 3000)
    {
        for (int i = 0; i < limit && phaseNow() != p; i++)
            frameSample();
        return phaseNow() == p;
    }
    // The game manager's entry of game 30 at the level; runs to INIT done.
    void enterSample(int level, bool p0, bool p1)
    {
        ASSERT_NO_FATAL_FAILURE(startPlay(p0, p1));
        gm()->level = level;
        gm()->gameNo = MINIGAME_SAMPLE_NO;
        gm()->EnterMiniGame();
        ASSERT_NE(game(), nullptr);
        ASSERT_TRUE(sampleTo(MG_INIT));
        frameSample();
        ASSERT_NE(game()->target, nullptr);
        EXPECT_EQ(game()->target, DataMgr_GetObject3D(SAMPLE_BANK, 3));
        // The scene camera the game poses on its render layer 5.
        HyCamera* cam = layer_->m_camera;
        cam->SetPosition(0.0f, 10.0f, 25.7f);
        cam->SetTarget(0.0f, 10.0f, 0.0f);
        cam->SetUpVector(0.0f, 1.0f, 0.0f);
        ASSERT_NE(pCamCtrlMgr, nullptr);
        pCamCtrlMgr->currentCamera = cam;
    }
    void trigger(int player)
    {
        button(player, gmtest::SW_TRIGGER, true);
        frameSample();
        button(player, gmtest::SW_TRIGGER, false);
        frameSample();
    }
    // One aimed hit: the target moves into its box and the shooter's share
    // grows by one step.
    void hit(int player)
    {
        CSample* g = game();
        const KfVectorNNGL before = g->targetPos;
        const float share = g->gauge[player];
        ASSERT_NO_FATAL_FAILURE(aimAt(player, before));
        trigger(player);
        if (game() != g || g->phase != MG_LOOP)
            return;  // the last hit ended the play
        EXPECT_NEAR(g->gauge[player], share + 1.0f / float(g->hitsNeeded), 1e-5f);
        EXPECT_TRUE(g->targetPos.x != before.x || g->targetPos.y != before.y);
        EXPECT_GE(g->targetPos.x, -15.0f);
        EXPECT_LT(g->targetPos.x, 15.0f);
        EXPECT_GE(g->targetPos.y, -6.0f);
        EXPECT_LT(g->targetPos.y, 4.0f);
        EXPECT_EQ(g->targetPos.z, -30.0f);
    }
    // Runs to the end; the road from SUCCESS.
    std::vector<int> finish()
    {
        for (int i = 0; i < 3000 && game(); i++)
            frameSample();
        std::vector<int> r = road();
        while (!r.empty() && r.front() != MG_SUCCESS)
            r.erase(r.begin());
        return r;
    }

    int succeeded = 0, endWork = 0;
};

TEST_F(SampleTest, OnePlayerFillsTheGaugeWithFiveHitsAtLevel1AndTheGameEndsWon)
{
    ASSERT_NO_FATAL_FAILURE(enterSample(1, true, false));
    EXPECT_EQ(game()->hitsNeeded, 10);
    ASSERT_TRUE(sampleTo(MG_READY));
    // A press during READY scores nothing.
    ASSERT_NO_FATAL_FAILURE(aimAt(0, game()->targetPos));
    ASSERT_EQ(phaseNow(), MG_READY);
    const KfVectorNNGL readyPos = game()->targetPos;
    trigger(0);
    EXPECT_EQ(game()->gauge[0], 0.0f);
    EXPECT_EQ(game()->targetPos.x, readyPos.x);
    ASSERT_TRUE(sampleTo(MG_LOOP));
    // A miss moves nothing: the gun aimed 3 units beside the target.
    KfVectorNNGL beside = game()->targetPos;
    beside.x += beside.x < 0.0f ? 3.0f : -3.0f;
    ASSERT_NO_FATAL_FAILURE(aimAt(0, beside));
    const KfVectorNNGL at = game()->targetPos;
    trigger(0);
    EXPECT_EQ(game()->gauge[0], 0.0f);
    EXPECT_EQ(game()->targetPos.x, at.x);
    EXPECT_EQ(game()->targetPos.y, at.y);
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        ASSERT_NO_FATAL_FAILURE(hit(0));
    }
    ASSERT_EQ(phaseNow(), MG_LOOP) << "four hits leave the gauge short";
    phases.clear();
    ASSERT_NO_FATAL_FAILURE(hit(0));
    EXPECT_EQ(finish(), std::vector<int>({MG_SUCCESS, MG_RESULT, MG_CLOSE, MG_CLEAR, MG_FINISH}));
    EXPECT_EQ(game(), nullptr) << "the game manager deleted the finished game";
    EXPECT_EQ(succeeded, 1);
    EXPECT_EQ(endWork, 1);
}

TEST_F(SampleTest, TwoPlayersFillItWithTheHitsNeededInTotalWhoeverShoots)
{
    ASSERT_NO_FATAL_FAILURE(enterSample(1, true, true));
    ASSERT_TRUE(sampleTo(MG_LOOP));
    const int shooters[10] = {1, 1, 0, 1, 1, 1, 0, 1, 0, 0};
    for (int i = 0; i < 9; i++) {
        SCOPED_TRACE(i);
        ASSERT_NO_FATAL_FAILURE(hit(shooters[i]));
    }
    ASSERT_EQ(phaseNow(), MG_LOOP) << "nine hits leave the gauge short";
    EXPECT_NEAR(game()->gauge[0] + game()->gauge[1], 0.9f, 1e-5f);
    phases.clear();
    ASSERT_NO_FATAL_FAILURE(hit(shooters[9]));
    const std::vector<int> r = finish();
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r.front(), MG_SUCCESS);
    EXPECT_EQ(succeeded, 1);
}

TEST(SampleHits, NeededByLevelWithLevel1ForOthers)
{
    const int want[] = {10, 10, 15, 20, 25, 30, 10, 10};
    const int levels[] = {0, 1, 2, 3, 4, 5, 6, -1};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(CSample::HitsNeeded(levels[i]), want[i]) << "level " << levels[i];
}

}  // namespace
