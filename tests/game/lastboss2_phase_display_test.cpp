// The last boss's second phase drawn on the headless display through the
// last-boss task's draw dispatch with flat blue test quads: the climbers of
// the playing sides where they stand, the play animation only in LOOP, the
// fog of the scene, the success picture's two stage models, and the fog
// switched off by the clean-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/minigame/lastboss/last_boss02.h"
#include "game/players/camera/camera_ctrl.h"
#include "graphics/hy_attribute.h"
#include "tests/game/lastboss2_banks.h"
#include "tests/game/lastboss_display_fixture.h"

namespace {

// Bank 105: two filler items, then the stage objects 0 to 4 as blue quads.
std::vector<uint8_t> quadStage()
{
    bankbuild::BankBuilder b;
    for (int i = 0; i < 7; i++)
        b.raw(i, arttest::quadModelChunk());
    return b.build();
}

class LastBoss2DisplayTest : public lbdisplay::LastBossDisplayTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LastBossDisplayTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(start({{105, quadStage()},
                                       {LB2_BANK, lb2test::climbBankBytes(true)},
                                       {LB2_SPRITE_BANK, lb2test::spriteBankBytes()}}));
    }

    // The phase for the mode; the camera looks at the foot of the slope
    // from the front.
    CLastBoss02& make(int mode)
    {
        CLastBoss02& p = LastBossDisplayTest::make<CLastBoss02>(mode, 2);
        p.camera->mode = 0;
        p.camera->restPos = KfVectorPoint(0.0f, 2.5f, 45.0f);
        p.camera->target = KfVectorPoint(0.0f, 2.5f, 5.0f);
        p.camera->up = KfVectorPoint(0.0f, 1.0f, 0.0f);
        return p;
    }
    // Entries of layer 5 that are not models (trunks, the play animation).
    static int others() { return g_EnvMgr->GetEnv(5)->GetEntryCount() - int(modelEntries().size()); }
    void render()
    {
        g_EnvMgr->SetSpkCamera(-1);
        g_EnvMgr->RenderEnv(-1);
    }
};

TEST_F(LastBoss2DisplayTest, LoopShowsThePlayingClimbersWhereTheyStandAndThePlayAnimation)
{
    struct Row {
        int mode;
        bool shown[2];
    } rows[] = {{0, {true, false}}, {1, {false, true}}, {2, {true, true}}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.mode);
        CLastBoss02& p = make(r.mode);
        // Each climber a little up the slope, apart from the other.
        p.climber[0]->pos = KfVectorPoint(-6.0f, 4.0f, 5.0f);
        p.climber[1]->pos = KfVectorPoint(6.0f, 1.0f, 5.0f);
        const std::vector<const HyModel*> drawn = drawAt(MG_LOOP);
        for (int s = 0; s < 2; s++)
            EXPECT_EQ(std::count(drawn.begin(), drawn.end(), of(p.climber[s]->model)), r.shown[s] ? 1 : 0)
                << "climber " << s;
        EXPECT_EQ(std::count(drawn.begin(), drawn.end(), of(p.boss->model)), 1);
        for (HyObject3D* m : {p.stageModel0, p.stageModel1, p.stageModel2, p.stageModel3})
            EXPECT_EQ(std::count(drawn.begin(), drawn.end(), of(m)), 1);
        // The fog of the scene stays on the layer's current draw attribute.
        const HyAttribute* a = g_EnvMgr->GetEnv(5)->GetCurrentAttribute();
        EXPECT_EQ(a->m_control & 0x40u, 0x40u);
        EXPECT_EQ(a->m_fogNear, 100.0f);
        EXPECT_EQ(a->m_fogFar, 5000.0f);
        EXPECT_EQ(a->m_fogFarAmount, 100.0f);
        EXPECT_EQ(a->m_fogColor, 0xFE000000u);
        render();
        for (int s = 0; s < 2; s++) {
            const KfVectorNNGL& c = p.climber[s]->pos;
            const auto at = layerdisplay::projectOnCamera(5, c.x, c.y, c.z);
            EXPECT_EQ(blue(at.first, at.second), r.shown[s]) << "climber " << s << " on screen";
        }
        HySystemEndFrame();
        owner_.reset();
    }
}

TEST_F(LastBoss2DisplayTest, ReadyShowsNoAnimationAndSuccessOnlyTheTwoStageModels)
{
    CLastBoss02& p = make(2);
    std::vector<const HyModel*> drawn = drawAt(MG_READY);
    const int ready = others();
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), of(p.climber[0]->model)), 1);
    drawn = drawAt(MG_RETRYBONUS);
    EXPECT_EQ(others(), 2 * ready) << "no play animation, the ready picture twice";
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), of(p.climber[1]->model)), 2) << "ReTryDraw, then ReadyDraw";
    drawAt(MG_LOOP);
    EXPECT_GT(others(), ready) << "the play animation in LOOP only";
    p.sprite.visible = 0;
    drawAt(MG_LOOP);
    EXPECT_EQ(others(), ready) << "an invisible animation is not drawn";
    p.uvScroll = 0.5f;
    drawn = drawAt(MG_SUCCESS);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0], of(p.stageModel0));
    EXPECT_EQ(drawn[1], of(p.stageModel1));
    EXPECT_EQ(p.stageModel1->GetDrawState().uOffset[0], 0.5f);
    for (int phase : {MG_CLOSE, MG_RESULT, MG_FAILED})
        EXPECT_TRUE(drawAt(phase).empty()) << phase;
    // The clean-up leaves a draw attribute without fog on layer 5.
    p.Clear();
    EXPECT_EQ(g_EnvMgr->GetEnv(5)->GetCurrentAttribute()->m_control & 0x40u, 0u);
}

}  // namespace
