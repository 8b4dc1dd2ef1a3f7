// Mini game 19 on the headless display over bank 130 written with quads of
// known colours: the end phases (and the set-up phase) draw only the start
// scenery, objects 9 and 10 each at z 0 and -320; the play draws the runner
// at its place unless it blinks, with the draw order restored after the
// scenery; a bank with fewer objects leaves nulls that are never queued.
#include <gtest/gtest.h>

#include "game/app/data_mgr.h"
#include "game/minigame/mini_game.h"
#include "game/pedalgames/empress07/pedal_game07.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_env.h"
#include "tests/game/pedalgame19_bank.h"
#include "tests/game/pedal_display_fixture.h"

namespace {

class PedalGame19Display : public pedaldisplay::PedalDisplayTest<CPedalGame07> {
protected:
    void make(int objects = pg19bank::kAllObjects)
    {
        ASSERT_NO_FATAL_FAILURE(loadBank(PEDALGAME07_BANK, pg19bank::bank130(objects)));
        game_ = new CPedalGame07(root_, PEDALGAME07_GAME_NO, 0, 0);
        game_->Init();
        // Only what a test shows is on the course.
        for (int i = 0; i < game_->seedCount; i++)
            game_->objects[i]->visible = 0;
    }
    // Layer 5's camera above and in front of the start scenery.
    void overTheStart()
    {
        HyCamera* c = g_EnvMgr->SetEnv(5)->m_camera;
        ASSERT_NE(c, nullptr);
        c->SetPosition(0.0f, 100.0f, 200.0f);
        c->SetTarget(0.0f, 0.0f, -160.0f);
        c->SetUpVector(0.0f, 1.0f, 0.0f);
    }
};

TEST_F(PedalGame19Display, TheEndPhasesDrawOnlyTheStartScenery)
{
    ASSERT_NO_FATAL_FAILURE(make());
    for (int p : {int(MG_RETRYBONUS), int(MG_SUCCESS), int(MG_FAILED), int(MG_CLOSE)}) {
        SCOPED_TRACE(p);
        game_->phase = static_cast<int8_t>(p);
        ASSERT_NO_FATAL_FAILURE(overTheStart());
        EXPECT_EQ(drawAndRender(), 4) << "objects 9 and 10, twice each";
        const float x = pg19bank::kSceneryX;
        for (float z : {0.0f, -320.0f}) {
            EXPECT_TRUE(is(-x, 0.0f, 1, 0, 0, z)) << "object 9 at " << z;
            EXPECT_TRUE(is(x, 0.0f, 0, 1, 0, z)) << "object 10 at " << z;
        }
        EXPECT_TRUE(is(0.0f, 0.0f, 0, 0, 0, 0.0f)) << "nothing between them";
        EXPECT_TRUE(is(-x, 0.0f, 0, 0, 0, -160.0f)) << "nothing between the two places";
        HySystemEndFrame();
    }
    // Before phase 6 and from 13 on nothing at all.
    for (int p : {int(MG_RULE), int(MG_DEMO), int(MG_CLEAR)}) {
        game_->phase = static_cast<int8_t>(p);
        game_->Draw();
        EXPECT_EQ(entries(5), 0) << p;
    }
}

TEST_F(PedalGame19Display, ThePlayShowsTheRunnerUnlessItBlinksAndRestoresTheDrawOrder)
{
    ASSERT_NO_FATAL_FAILURE(make());
    game_->phase = MG_LOOP;
    C_p07_player* r = game_->player1;
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->model, nullptr);
    // Straight at the runner from its front.
    game_->cameraPosition = KfVectorPoint(-105.0f, 0.0f, 100.0f);
    game_->cameraTarget = KfVectorPoint(-105.0f, 0.0f, -50.0f);
    HyAttribute* a = g_EnvMgr->SetEnv(5)->GetCurrentAttribute();
    const int16_t priority = a->m_sortPriority;
    // Runner and its second model, the empress's two, the two scenery
    // segments in the window (two objects each) and the three sky pieces.
    EXPECT_EQ(drawAndRender(), 2 + 2 + 4 + 3);
    EXPECT_TRUE(is(-103.0f, 0.0f, 0, 0, 1, -50.0f)) << "the runner";
    EXPECT_TRUE(is(-112.0f, 0.0f, 0, 0, 0, -50.0f)) << "nothing beside it";
    EXPECT_EQ(g_EnvMgr->GetEnv(5)->GetCurrentAttribute()->m_sortPriority, priority);
    HySystemEndFrame();

    // Blinking: trunc(safe time) mod 5 is 3 or 4; the drawing counts it down.
    r->safeTime = 3.5f;
    EXPECT_EQ(drawAndRender(), 2 + 4 + 3);
    EXPECT_TRUE(is(-103.0f, 0.0f, 0, 0, 0, -50.0f));
    EXPECT_FLOAT_EQ(r->safeTime, 2.5f);
    HySystemEndFrame();
    EXPECT_EQ(drawAndRender(), 2 + 2 + 4 + 3) << "shown again at 2.5";
    HySystemEndFrame();
    r->safeTime = 0.5f;
    game_->Draw();
    EXPECT_LT(r->safeTime, 0.0f) << "just below 0 for one frame";
    HySystemEndFrame();
    game_->Draw();
    EXPECT_EQ(r->safeTime, 0.0f);
    HySystemEndFrame();
}

TEST_F(PedalGame19Display, ABankWithFewerObjectsLeavesNullsThatAreNeverQueued)
{
    // Objects 0 to 8: no scenery 9 and 10, no second model 16, no sky.
    ASSERT_NO_FATAL_FAILURE(make(9));
    EXPECT_EQ(game_->player1->subModel, nullptr);
    ASSERT_NE(game_->player1->model, nullptr);
    EXPECT_EQ(game_->empress->subModel, nullptr);
    game_->phase = MG_SUCCESS;
    EXPECT_EQ(drawAndRender(), 0);
    HySystemEndFrame();
    game_->phase = MG_LOOP;
    // The runner, the empress and the rising segment's objects 7 and 8.
    EXPECT_EQ(drawAndRender(), 1 + 1 + 2);
    HySystemEndFrame();
}

}  // namespace
