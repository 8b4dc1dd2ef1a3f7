// The players' sight and muzzle flash on the render layers as the game sets
// them up: the effect step places each trunk in its layer, and the draw
// queues both for the layers' effect draws.
#include <gtest/gtest.h>

#include <memory>

#include "game/players/player.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_env.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "tests/game/layer_display_fixture.h"
#include "toolkit/task/ml_task.h"
#include "utility/vuzurara/ack_trunk.h"

namespace {

class PlayerEffectsDisplayTest : public layerdisplay::LayerDisplayTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LayerDisplayTest::SetUp());
        root_ = std::make_unique<MlTask>(&tasks_);
        player_ = new CPlayer(root_.get(), 0);
        // Trunks of no effect data: placed and queued, never growing leaves.
        player_->sight = new AckTrunk(1.0f);
        player_->muzzle = new AckTrunk(1.0f);
        KfUnitMatrix(&player_->muzzleMatrix);
        const KfVectorNNGL aimed = KfVectorPoint(40.0f, -20.0f, 200.0f);
        KfSetMatrixTranslation(&player_->muzzleMatrix, &aimed);
    }
    void TearDown() override
    {
        root_.reset();
        _hy_env_current = nullptr;
        LayerDisplayTest::TearDown();
    }
    static int entries(int layer) { return g_EnvMgr->GetEnv(layer)->GetEntryCount(); }
    static KfVectorNNGL placed(const AckTrunk* t)
    {
        const float* m = t->status.matrix.m;
        return KfVectorPoint(m[12], m[13], m[14]);
    }

    std::unique_ptr<MlTask> root_;
    CPlayer* player_ = nullptr;
};

TEST_F(PlayerEffectsDisplayTest, TheEffectStepPlacesTheFlashAtItsAimAndTheSightBeforeTheCamera)
{
    player_->AcrMain();
    const KfVectorNNGL flash = placed(player_->muzzle);
    EXPECT_FLOAT_EQ(flash.x, 40.0f);
    EXPECT_FLOAT_EQ(flash.y, -20.0f);
    EXPECT_FLOAT_EQ(flash.z, 200.0f);
    // Without camera control the sight stands 200 units before the origin.
    const KfVectorNNGL sight = placed(player_->sight);
    EXPECT_FLOAT_EQ(sight.x, 0.0f);
    EXPECT_FLOAT_EQ(sight.y, 0.0f);
    EXPECT_FLOAT_EQ(sight.z, -200.0f);
    EXPECT_EQ(g_EnvMgr->m_nCurrentEnv, PLAYER_SIGHT_LAYER) << "the sight's layer is made current last";
}

TEST_F(PlayerEffectsDisplayTest, TheDrawQueuesTheFlashInLayerSixteenAndTheSightInLayerFive)
{
    const int flashBefore = entries(PLAYER_MUZZLE_LAYER);
    const int sightBefore = entries(PLAYER_SIGHT_LAYER);
    player_->Draw();
    EXPECT_EQ(entries(PLAYER_MUZZLE_LAYER), flashBefore + 1);
    EXPECT_EQ(entries(PLAYER_SIGHT_LAYER), sightBefore + 1);
    EXPECT_EQ(player_->muzzle->status.sortedDraw, 1u);
    EXPECT_EQ(player_->sight->status.sortedDraw, 1u);
    // Without a muzzle flash only the sight is queued.
    player_->DeleteTrunks();
    player_->sight = new AckTrunk(1.0f);
    player_->Draw();
    EXPECT_EQ(entries(PLAYER_MUZZLE_LAYER), flashBefore + 1);
    EXPECT_EQ(entries(PLAYER_SIGHT_LAYER), sightBefore + 2);
}

}  // namespace
