// Mini game 18 on the headless display over bank 129 written with flat
// quads of known colours and still motions: a small item shows at its course
// point only inside the live window, a figure is absent in its blink frames
// of the safe time, the animated scenery is queued in 35 of every 45 update
// frames, and a bank with fewer objects leaves nulls that are never queued.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/minigame/mini_game.h"
#include "game/pedalgames/flying06/pedal_game06.h"
#include "tests/game/pedal_display_fixture.h"
#include "tests/game/pedalgame18_bank.h"

namespace {

class PedalGame18Display : public pedaldisplay::PedalDisplayTest<CPedalGame06> {
protected:
    // The game for player 1 with its course replaced by one small item at
    // (100, 10), the camera looking at it, in its play phase.
    void make(int objects = pg18bank::kObjects)
    {
        ASSERT_NO_FATAL_FAILURE(loadBank(PEDALGAME06_BANK, pg18bank::bank129(objects)));
        game_ = new CPedalGame06(root_, PEDALGAME06_GAME_NO, 0, 0);
        game_->Init();
        for (CFlyobj*& o : game_->flyObjects) {
            delete o;
            o = nullptr;
        }
        CFlyobj::count = 0;
        game_->flyObjects[0] = new CFlyobj(100.0f, 10.0f, CFlyobj::SMALL);
        game_->scrollX = 50.0f;
        aim(100.0f, 10.0f);
        game_->phase = MG_LOOP;
    }
    void aim(float x, float y)
    {
        game_->cameraPosition.Set(x, y, 60.0f);
        game_->cameraTarget.Set(x, y, 0.0f);
    }
};

TEST_F(PedalGame18Display, ASmallItemShowsAtItsCoursePointOnlyInsideTheLiveWindow)
{
    ASSERT_NO_FATAL_FAILURE(make());
    struct Case {
        float scroll;
        bool shown;
    };
    // The window is scroll - 90 < x < scroll + 140.
    const Case cases[] = {{50.0f, true}, {-39.0f, true}, {-40.0f, false}, {189.0f, true}, {190.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scroll);
        game_->scrollX = c.scroll;
        drawAndRender();
        EXPECT_EQ(is(100.0f, 10.0f, 0, 1, 0), c.shown);
        EXPECT_TRUE(is(100.0f, 13.0f, 0, 0, 0)) << "half side 1 at scale 2";
        if (!c.shown) {
            EXPECT_TRUE(is(100.0f, 10.0f, 0, 0, 0));
        }
        HySystemEndFrame();
    }
    // Collected: gone.
    game_->scrollX = 50.0f;
    game_->flyObjects[0]->active = 0;
    drawAndRender();
    EXPECT_TRUE(is(100.0f, 10.0f, 0, 0, 0));
    HySystemEndFrame();
}

TEST_F(PedalGame18Display, AFigureIsAbsentInItsBlinkFrames)
{
    ASSERT_NO_FATAL_FAILURE(make());
    game_->flyObjects[0]->active = 0;
    Cplayer* f = game_->player1;
    ASSERT_NE(f->bodyModel, nullptr);
    ASSERT_NE(f->subModel, nullptr);
    f->x = 90.0f;
    f->backX = 0.0f;
    f->y = 0.0f;
    f->steer = 1;
    f->state = Cplayer::ST_FLY;
    f->Player_state_control();  // poses both models
    aim(90.0f, 0.0f);
    const int empty = [&] {
        f->safeTime = 3;
        const int n = drawAndRender();
        HySystemEndFrame();
        return n;
    }();
    for (int t = 60; t >= 50; t--) {
        SCOPED_TRACE(t);
        f->safeTime = t;
        const bool blink = t % 5 == 3 || t % 5 == 4;
        const int n = drawAndRender();
        EXPECT_EQ(n, blink ? empty : empty + 2) << "the body and the second model";
        // The second model is queued after the body at the same place.
        EXPECT_EQ(is(90.0f, 0.0f, 1, 1, 0), !blink);
        if (blink) {
            EXPECT_TRUE(is(90.0f, 0.0f, 0, 0, 0));
        }
        HySystemEndFrame();
    }
    // A figure that does not steer is drawn whatever its safe time.
    f->steer = 0;
    f->safeTime = 3;
    EXPECT_EQ(drawAndRender(), empty + 2);
    HySystemEndFrame();
}

TEST_F(PedalGame18Display, TheAnimatedSceneryIsQueuedInThirtyFiveOfEveryFortyFiveFrames)
{
    ASSERT_NO_FATAL_FAILURE(make());
    game_->flyObjects[0]->active = 0;
    // Eight areas with scenery, three of them with the ceiling piece.
    const int animated = 8 + 3;
    std::vector<int> counts;
    for (int frame = 0; frame < 90; frame++) {
        game_->frameCount = frame;
        game_->Draw();
        counts.push_back(entries());
        HySystemEndFrame();
    }
    const int low = *std::min_element(counts.begin(), counts.end());
    int withPieces = 0;
    for (int frame = 0; frame < 90; frame++) {
        const bool pieces = (frame / 5) % 9 < 7;
        EXPECT_EQ(counts[size_t(frame)], pieces ? low + animated : low) << frame;
        withPieces += pieces;
    }
    EXPECT_EQ(withPieces, 70);
    // Nothing of the game outside phases 6 to 12.
    for (int p : {int(MG_RULE), int(MG_DEMO), int(MG_CLEAR)}) {
        game_->phase = static_cast<int8_t>(p);
        game_->Draw();
        EXPECT_EQ(entries(), 0) << p;
        HySystemEndFrame();
    }
}

TEST_F(PedalGame18Display, ABankWithFewerObjectsLeavesNullsThatAreNeverQueued)
{
    // Objects 0 to 9 only: no figures, scenery pieces past 9 or backdrop.
    ASSERT_NO_FATAL_FAILURE(make(10));
    EXPECT_EQ(game_->player1->bodyModel, nullptr);
    EXPECT_EQ(game_->player1->subModel, nullptr);
    game_->player1->x = 100.0f;
    game_->player1->backX = 0.0f;
    game_->player1->y = 10.0f;
    game_->frameCount = 0;  // animation step 0: ground pieces 8 and 9 exist
    // Shape 0 (areas 2, 5, 6): its ground piece 4 and its step-0 piece 8.
    EXPECT_EQ(drawAndRender(), 1 + 3 * 2);
    EXPECT_TRUE(is(100.0f, 10.0f, 0, 1, 0)) << "the item alone at its point";
    HySystemEndFrame();
}

}  // namespace
