// Blood effects on the headless display: queued in the main scene layer, also
// while the game is paused, and never while unstarted.
#include <gtest/gtest.h>

#include "game/players/player_mgr.h"
#include "game/render/blood_effect.h"
#include "tests/game/acr_effect_task_display_fixture.h"

namespace {

// Checks on which layer a blood effect's trunk is drawn. The fixture gives the player manager the
// base fixture's package and keeps that manager in a task system of its own, apart from the
// effects under root_. Make reads whatever package is set at that moment, so a test that wants an
// effect without a trunk has to clear the package first. TearDown takes the package back before
// the manager is killed.
class BloodDisplay : public efftaskdisplay::EffectTaskDisplayTest {
protected:
    void SetUp() override
    {
        EffectTaskDisplayTest::SetUp();
        if (HasFatalFailure())
            return;
        playersRoot_ = new MlTask(&playerTasks_);
        players_ = new_PlayerMgr(playersRoot_);
        ASSERT_NE(players_, nullptr);
        players_->effectPackage = package_.get();
    }
    void TearDown() override
    {
        if (players_ != nullptr)
            players_->effectPackage = nullptr;  // the test's own package
        playerTasks_.KillAllTask();
        playerTasks_.ExecCleanUp();
        EffectTaskDisplayTest::TearDown();
    }
    CBloodEffect* Make()
    {
        KfVectorNNGL hit = KfVectorPoint(0.0f, 0.0f, 50.0f), dir = KfVectorPoint(0.0f, 0.0f, 1.0f);
        slot_ = new CBloodEffect(root_, &slot_, 0, &hit, &dir, 1.0f);
        return slot_;
    }

    MlTaskSystem playerTasks_;
    MlTask* playersRoot_ = nullptr;
    CPlayerMgr* players_ = nullptr;
    CBloodEffect* slot_ = nullptr;
};

TEST_F(BloodDisplay, DrawsInLayerFivePausedOrNot)
{
    CBloodEffect* e = Make();
    ASSERT_NE(e->trunk, nullptr);
    // Another layer is made current first, so the result shows that the effect goes to BLOOD_LAYER
    // whatever layer was set before.
    g_EnvMgr->SetEnv(9);
    EXPECT_EQ(DrawnIn(e->trunk), std::vector<int>{BLOOD_LAYER});
    g_CPauseMgr.paused = 1;
    EXPECT_EQ(DrawnIn(e->trunk), std::vector<int>{BLOOD_LAYER});
}

TEST_F(BloodDisplay, AnUnstartedEffectNeverDraws)
{
    players_->effectPackage = nullptr;
    CBloodEffect* e = Make();
    ASSERT_EQ(e->trunk, nullptr);
    effectTasks_.ExecDraw();
    HyEnv* env = g_EnvMgr->GetEnv(BLOOD_LAYER);
    EXPECT_EQ(env->GetEntryCount(), 0);
    HySystemEndFrame();
}

}  // namespace
