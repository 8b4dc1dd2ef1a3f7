// Mini game 17 on the headless display over banks 128 and 319 written by
// the tests' bank and cell-sprite writers: the leader's turn shows player
// 1's markers at (200 + 40 x slot, 590) for the revealed steps only, the
// two-player track of player 1 is drawn 80 units higher while the judging
// keeps 590, the wipe hides the markers left of its x + 125, the blinking
// parts 7 and 8 take turns with the blink, and a short bank draws only what
// it holds.
#include <gtest/gtest.h>

#include <cmath>

#include "game/app/data_mgr.h"
#include "game/pedalgames/step05/pedal_game05.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_env.h"
#include "graphics/varn/hy_system_varn.h"
#include "tests/game/gungame_display_fixture.h"
#include "tests/game/pedalgame17_bank.h"
#include "tests/game/pedalgame_fixture.h"

namespace {

// Puts the game into one hand-set state at a time, draws it, and reads the result back as pixels
// or as counts of queued draw entries. make loads the two banks, builds the game on a fixed step
// set and jumps straight to the play phase, so a test just sets the view, reveal or wipe fields it
// is about. drawAndRender then runs the draw pass and renders it, lit and colourAtOrigin sample
// the picture, and HySystemEndFrame closes the pass before the next one. The call recorder is in
// place from SetUp until TearDown, which removes it before finish receives the game.
class StepGameDisplay : public ggtest::GunGameDisplayTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(start());
        Rec::cur() = &rec_;
        const PedalGameCalls c = pgtest::recording();
        PedalGame_SetCalls(&c);
    }
    void TearDown() override
    {
        PedalGame_SetCalls(nullptr);
        Rec::cur() = nullptr;
        finish(game_);
    }
    // A fatal failure in here leaves this helper alone, not the test, which is why the tests wrap
    // the call in ASSERT_NO_FATAL_FAILURE again. If a bank fails to load, game_ is still null when
    // TearDown hands it to finish.
    void make(int mode, int objects = pg17bank::kObjects)
    {
        ASSERT_NO_FATAL_FAILURE(load(PEDALGAME05_BANK, pg17bank::bank128(objects)));
        ASSERT_NO_FATAL_FAILURE(load(PEDALGAME05_UI_BANK, pg17bank::bank319()));
        game_ = new CPedalGame05(root_, PEDALGAME05_GAME_NO, int8_t(mode), 0);
        // The tests count on the steps of set 0: its phrase 0 has them at slots 0 and 8, that is
        // at x 200 and 200 + 40 x 8 = 520.
        game_->UseSet(0);
        game_->Init();
        game_->Load();
        game_->phase = MG_LOOP;
        game_->leaderMode = 2;  // idling: no landing reveals a step of its own
        // 1200 is far from the points sampled between 200 and 580, and it differs from 85, so a
        // test can tell that the leader's turn moved the cursor.
        game_->cursor[0].x = game_->cursor[1].x = 1200.0f;
    }
    void drawAndRender()
    {
        game_->Draw();
        render();
    }
    // A white sprite at the layout point (1360 x 768, y down).
    bool lit(float x, float y)
    {
        // Scales layout units to layer pixels and turns y over: (200, 590) becomes column 94, 369
        // rows from the opposite edge. The raised track at 510 gives 319, so the two heights lie
        // 50 rows apart.
        const int px = int(std::lround(x * 640.0f / 1360.0f));
        const int py = layerdisplay::kLayerHeight - int(std::lround(y * 480.0f / 768.0f));
        const layerdisplay::Rgb c = pixel(px, py);
        return c[0] > 200 && c[1] > 200 && c[2] > 200;
    }
    bool colourAtOrigin(int r, int g, int b)
    {
        const auto at = layerdisplay::projectOnCamera(5, 0.0f, 0.0f, 0.0f);
        const layerdisplay::Rgb c = pixel(at.first, at.second);
        // Values from 60 to 120 count as neither on nor off, so a dim or blended pixel fails for
        // either colour.
        auto near = [](int v, int want) { return want ? v > 120 : v < 60; };
        return near(c[0], r) && near(c[1], g) && near(c[2], b);
    }

    using Rec = pgtest::Rec;
    Rec rec_;
    CPedalGame05* game_ = nullptr;
};

TEST_F(StepGameDisplay, TheLeadersTurnShowsOnlyTheRevealedMarkers)
{
    ASSERT_NO_FATAL_FAILURE(make(0));
    game_->viewState = P05_VIEW_LEAD_1P;
    game_->revealed[0][0][0] = 1;
    drawAndRender();
    EXPECT_TRUE(lit(200.0f, 590.0f)) << "slot 0";
    EXPECT_FALSE(lit(520.0f, 590.0f)) << "slot 8 not yet revealed";
    EXPECT_FALSE(lit(240.0f, 590.0f)) << "slot 1 has no step";
    // Slot 8 has a step that is still hidden, so the draw pass leaves the flag set and no
    // countdown starts.
    EXPECT_EQ(game_->revealPending, 1);
    EXPECT_EQ(game_->cursor[0].x, 85.0f) << "the leader's turn puts the cursor back";
    HySystemEndFrame();

    game_->revealed[0][0][8] = 1;
    drawAndRender();
    EXPECT_TRUE(lit(200.0f, 590.0f));
    EXPECT_TRUE(lit(520.0f, 590.0f));
    EXPECT_TRUE(lit(580.0f, 590.0f)) << "the end flag at end x";
    EXPECT_EQ(game_->revealPending, 0) << "the last step drawn starts the countdown";
    EXPECT_EQ(game_->countdown, 40.0f);
    EXPECT_EQ(game_->sprites[CPedalGame05::SPR_TURN1].GetAnimBankNo(), 2);
    HySystemEndFrame();
}

TEST_F(StepGameDisplay, BesidePlayerTwoPlayerOnesTrackIsDrawnHigherAndJudgedAt590)
{
    ASSERT_NO_FATAL_FAILURE(make(2));
    game_->viewState = P05_VIEW_LEAD_BOTH;
    game_->revealed[0][0][0] = game_->revealed[1][0][0] = 1;
    drawAndRender();
    EXPECT_TRUE(lit(200.0f, 510.0f)) << "player 1's marker 80 up";
    EXPECT_FALSE(lit(200.0f, 590.0f));
    EXPECT_TRUE(lit(200.0f, 624.0f)) << "player 2's at its place";
    EXPECT_EQ(game_->cursor[1].y, 624.0f);
    HySystemEndFrame();

    game_->viewState = P05_VIEW_PLAY_BOTH;
    // x 200 is exactly on slot 0, for the CheckFoot call below. Slot 8 was never revealed in this
    // test and must show all the same, because the players' view goes by what is still pending.
    game_->cursor[0].x = 200.0f;
    drawAndRender();
    EXPECT_TRUE(lit(520.0f, 510.0f)) << "un-hit markers of the players' turn";
    EXPECT_TRUE(lit(520.0f, 624.0f));
    EXPECT_FALSE(lit(520.0f, 590.0f));
    HySystemEndFrame();
    // The raise belongs to the picture alone: if Draw wrote it back, this would read 510.
    EXPECT_EQ(game_->markerPos[0][0][0].y, 590.0f);
    game_->CheckFoot(0, 0, 0);
    EXPECT_EQ(game_->hitCount[0][0], 1) << "judged on the logical track";
}

TEST_F(StepGameDisplay, DuringTheWipeMarkersLeftOfItsLeadVanish)
{
    ASSERT_NO_FATAL_FAILURE(make(0));
    game_->viewState = P05_VIEW_PLAY_1P;
    struct Case {
        int active;
        float wipeX;
        bool slot0, slot8;
    };
    // A marker disappears once wipe x + 125 is beyond it. At 100 the edge is 225, past slot 0
    // (200) but short of slot 8 (520); at 380 it is 505, still short; at 400 it is 525 and slot 8
    // goes too. The inactive case shows that the position alone hides nothing.
    for (const Case& c : {Case{0, 100.0f, true, true}, Case{1, 100.0f, false, true}, Case{1, 380.0f, false, true},
                          Case{1, 400.0f, false, false}}) {
        SCOPED_TRACE(testing::Message() << c.active << " at " << c.wipeX);
        game_->wipeActive[0] = c.active;
        game_->wipe[0].x = c.wipeX;
        drawAndRender();
        EXPECT_EQ(lit(200.0f, 590.0f), c.slot0);
        EXPECT_EQ(lit(520.0f, 590.0f), c.slot8);
        HySystemEndFrame();
    }
    // A hit step is no longer shown.
    game_->wipeActive[0] = 0;
    game_->pending[0][0][8] = 0;
    drawAndRender();
    EXPECT_TRUE(lit(200.0f, 590.0f));
    EXPECT_FALSE(lit(520.0f, 590.0f));
    HySystemEndFrame();
}

TEST_F(StepGameDisplay, TheBlinkingPartsTakeTurnsEveryThirtyFramesOfTimeLeft)
{
    ASSERT_NO_FATAL_FAILURE(make(0));
    game_->viewState = P05_VIEW_SETUP;
    game_->blink = 1;
    struct Step {
        float time;
        int blink;
    };
    // The clock passing 990 and 960 turns the blink over; 970 does not.
    for (const Step& s : {Step{1000.0f, 1}, Step{991.0f, 1}, Step{989.0f, 0}, Step{970.0f, 0}, Step{959.0f, 1}}) {
        // The blink is advanced by the rule phase, but Draw queues nothing in that phase, so each
        // round switches to MG_RULE for PhaseMain and back to MG_LOOP for the picture.
        game_->phase = MG_RULE;
        game_->timeLeft = s.time;
        game_->PhaseMain();
        EXPECT_EQ(game_->blink, s.blink) << s.time;
        game_->phase = MG_LOOP;
        drawAndRender();
        EXPECT_TRUE(s.blink ? colourAtOrigin(1, 0, 0) : colourAtOrigin(0, 1, 0)) << s.time;
        HySystemEndFrame();
    }
}

TEST_F(StepGameDisplay, AShortBankDrawsWhatItHoldsAndNothingElse)
{
    // Objects 0 to 4 only: the base and the first dressing are queued.
    ASSERT_NO_FATAL_FAILURE(make(2, 5));
    EXPECT_EQ(game_->objects[14], nullptr);
    EXPECT_EQ(game_->objects[15], nullptr);
    for (int view : {P05_VIEW_LEAD_BOTH, P05_VIEW_PLAY_BOTH, P05_VIEW_SUCCESS}) {
        game_->viewState = view;
        game_->phase = view == P05_VIEW_SUCCESS ? MG_SUCCESS : MG_LOOP;
        game_->Draw();
        // The count must be two in each of the three views. Ending the frame empties the queue;
        // otherwise the second view would read four.
        EXPECT_EQ(g_EnvMgr->GetEnv(5)->GetEntryCount(), 2) << view;
        HySystemEndFrame();
    }
    game_->phase = MG_RULE;
    game_->Draw();
    EXPECT_EQ(g_EnvMgr->GetEnv(5)->GetEntryCount(), 0) << "nothing before phase 6";
    EXPECT_EQ(g_EnvMgr->GetEnv(16)->GetEntryCount(), 0);
}

}  // namespace
