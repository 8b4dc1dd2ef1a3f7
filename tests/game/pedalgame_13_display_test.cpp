// Mini game 13 on the headless display over banks 125 and 58 written with
// flat quads of known colours: nothing of the game in phases 4 and 5, only
// the stage in phase 6, the rose at its projection with its shadow at
// y = -4.6 in play, shadows B and A by turns for a rose in the band, the
// main figure's place and size after a win or a loss, and a bank with fewer
// objects leaving nulls that are never queued.
#include <gtest/gtest.h>

#include "game/app/data_mgr.h"
#include "game/minigame/mini_game.h"
#include "game/pedalgames/pedalgame01/pedal_game01.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_env.h"
// Before the display fixture, whose X headers define names the game code uses.
#include "tests/game/pedalgame13_bank.h"
#include "tests/game/pedal_display_fixture.h"

namespace {

class PedalGame13Display : public pedaldisplay::PedalDisplayTest<CPedalGame01> {
protected:
    void make(int objects = pg13bank::kAllObjects)
    {
        ASSERT_NO_FATAL_FAILURE(loadBank(PEDALGAME01_BANK, pg13bank::bank125(objects)));
        ASSERT_NO_FATAL_FAILURE(loadBank(PEDALGAME01_SHADOW_BANK, pg13bank::bank58()));
        game_ = new CPedalGame01(root_, PEDALGAME01_GAME_NO, 0, 0);
        game_->Load();
        // One rose in play at (2, 1, 0), the character away.
        game_->roses[0].pos.Set(2.0f, 1.0f, 0.0f);
        game_->roses[0].vel.Set(0.0f, 0.5f, 0.0f);
        game_->roses[0].state = 1;
        game_->roses[0].shown = 1;
        game_->roses[0].model = 0;
        game_->charaShown = 0;
    }
};

TEST_F(PedalGame13Display, EachPhaseDrawsItsPartAndThePlayShowsTheRoseAndItsShadow)
{
    ASSERT_NO_FATAL_FAILURE(make());
    ASSERT_NE(game_->roseModel[0], nullptr);
    for (int p : {int(MG_RULE), int(MG_DEMO)}) {
        game_->phase = static_cast<int8_t>(p);
        game_->Draw();
        for (int n = 0; n < ENV_LAYER_NUM; n++)
            EXPECT_EQ(g_EnvMgr->GetEnv(n)->GetEntryCount(), 0) << "phase " << p << " layer " << n;
    }
    game_->phase = MG_RETRYBONUS;
    game_->Draw();
    EXPECT_EQ(entries(5), 1) << "the stage alone";
    HySystemEndFrame();

    game_->phase = MG_LOOP;
    drawAndRender();
    EXPECT_TRUE(is(2.0f, 1.0f, 0, 0, 1)) << "the rose";
    EXPECT_TRUE(is(2.0f, -4.6f, 1, 0, 1)) << "shadow A under it at y = -4.6";
    EXPECT_TRUE(is(-2.0f, 1.0f, 0, 0, 0)) << "nothing beside it";
    EXPECT_TRUE(is(2.0f, -3.0f, 0, 0, 0)) << "nothing between them";
    HySystemEndFrame();

    // In the band: shadow B, then A, on the drawn frames.
    game_->inBand[0] = 1;
    const bool redFirst[4] = {true, false, true, false};
    for (bool red : redFirst) {
        drawAndRender();
        EXPECT_TRUE(red ? is(2.0f, -4.6f, 1, 0, 0) : is(2.0f, -4.6f, 1, 0, 1)) << red;
        HySystemEndFrame();
    }
}

TEST_F(PedalGame13Display, TheMainFigureClosesAtTheOriginAfterAWinAndLowAndSmallAfterALoss)
{
    ASSERT_NO_FATAL_FAILURE(make());
    game_->roses[0].state = 2;  // a missed rose is not drawn
    game_->phase = MG_CLOSE;
    game_->succeeded = 1;
    drawAndRender();
    EXPECT_TRUE(is(0.0f, 0.0f, 1, 1, 0));
    EXPECT_TRUE(is(1.8f, 0.0f, 1, 1, 0)) << "full size: half side 2";
    EXPECT_TRUE(is(0.0f, -6.0f, 0, 0, 0));
    HySystemEndFrame();

    game_->succeeded = 0;
    drawAndRender();
    EXPECT_TRUE(is(0.0f, 0.0f, 0, 0, 0));
    EXPECT_TRUE(is(0.0f, -6.0f, 1, 1, 0));
    EXPECT_TRUE(is(1.4f, -6.0f, 1, 1, 0));
    EXPECT_TRUE(is(1.8f, -6.0f, 0, 0, 0)) << "at 0.8: half side 1.6";
    HySystemEndFrame();
}

TEST_F(PedalGame13Display, ABankWithFewerObjectsLeavesNullsThatAreNeverQueued)
{
    // Objects 0 to 6 only: no roses, character, shadow B or tubes past 6.
    ASSERT_NO_FATAL_FAILURE(make(7));
    EXPECT_EQ(game_->roseModel[0], nullptr);
    EXPECT_EQ(game_->shadowB, nullptr);
    EXPECT_EQ(game_->charaModel, nullptr);
    ASSERT_NE(game_->stage[0], nullptr);
    game_->charaShown = 1;
    game_->inBand[0] = 1;
    game_->phase = MG_LOOP;
    game_->MotionControl();
    // The stage alone on the blinking frame that wants shadow B (missing),
    // the stage and shadow A on the next.
    EXPECT_EQ(drawAndRender(), 1);
    EXPECT_TRUE(is(2.0f, 1.0f, 0, 0, 0)) << "no rose";
    HySystemEndFrame();
    EXPECT_EQ(drawAndRender(), 2);
    EXPECT_TRUE(is(2.0f, -4.6f, 1, 0, 1));
    HySystemEndFrame();
}

}  // namespace
