// The black, dark, continue and game-over elements of the interface task,
// driven frame by frame over their test banks: flags by type, the held and
// released first part with its cue and start lamps, the played and held
// overlay, the count-down frames, its end sound and loop, and game over's end.
#include <gtest/gtest.h>

#include <vector>

#include "tests/game/game_ui_fixture.h"

namespace {

using uitest::GameUITest;
using uitest::playedIds;

constexpr int kBlackCue1 = 872075, kBlackCue2 = 872036;
constexpr int kContinueP1 = 872074, kContinueP2 = 872035;

TEST_F(GameUITest, BlackFlagsFollowTheTypeAndARunningElementIsKept)
{
    const struct {
        // Only type 2 asks for the cue. Type 3 raises no flag at all, yet the call still returns 1
        // and builds the first sprite.
        int type;
        int first, second, third, cue;
    } cases[] = {
        {0, 0, 1, 0, 0},
        {1, 1, 1, 0, 0},
        {2, 1, 0, 1, 1},
        {3, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_EQ(ui_->CreateBlack(static_cast<signed char>(c.type)), 1);
        EXPECT_EQ(ui_->blackFirstShown, c.first);
        EXPECT_EQ(ui_->blackSecondShown, c.second);
        EXPECT_EQ(ui_->blackThirdShown, c.third);
        EXPECT_EQ(ui_->blackCuePending, c.cue);
        ASSERT_NE(ui_->blackFirstScene, nullptr);
        EXPECT_EQ(ui_->blackFirst.GetAnimBankNo(), 0);
        EXPECT_TRUE(ui_->blackFirst.IsLoop());
        // A running element refuses a new one, so each type needs the one before it taken down.
        ui_->DestroyBlack();
    }

    ASSERT_EQ(ui_->CreateBlack(2), 1);
    CCsTextureCrops* crops = ui_->blackCrops;
    // The result 0 reports the refusal. Type 1 would have raised the second flag and cleared the
    // third, so these two show that nothing was changed.
    EXPECT_EQ(ui_->CreateBlack(1), 0);
    EXPECT_EQ(ui_->blackCrops, crops);
    EXPECT_EQ(ui_->blackFirstShown, 1);
    EXPECT_EQ(ui_->blackSecondShown, 0) << "type 1 changed nothing";
    EXPECT_EQ(ui_->blackThirdShown, 1);
    EXPECT_EQ(ui_->blackCuePending, 1);
}

TEST_F(GameUITest, BlackIsHeldWhileUpdatedThenCuesAtFrame135AndEndsWithItsBank)
{
    CCreditMgr* credit = this->credit();
    credit->inPlay[0] = 1;
    credit->inPlay[1] = 0;
    ASSERT_EQ(ui_->CreateBlack(2), 1);
    // Two hundred frames are more than the 135 at which the cue plays. Without the hold from
    // UpdateBlack(), the sounds would be heard within this loop.
    for (int f = 0; f < 200; f++) {
        // The requests are cleared on each pass, so a 1 after frame() was set by that very frame.
        credit->lampRequest[0] = credit->lampRequest[1] = 0;
        ui_->UpdateBlack();
        frame();
        ASSERT_EQ(ui_->blackFirst.GetAnimBankNo(), 1);
        ASSERT_LE(ui_->blackFirst.GetFrame(), 1.0f) << "held at the start of bank 1";
        ASSERT_EQ(credit->lampRequest[0], 1) << "the side in play is lit";
        ASSERT_EQ(credit->lampRequest[1], 0);
    }
    EXPECT_TRUE(uitest::played().empty());
    EXPECT_FALSE(ui_->blackFirst.IsLoop());

    float cueFrame = -1.0f;
    // UpdateBlack() is no longer called, which releases the sprite to run on through bank 1.
    // cueFrame stays at -1 until the first sound is heard and then keeps that frame.
    while (ui_->blackFirstShown) {
        frame();
        if (cueFrame < 0.0f && !uitest::played().empty())
            cueFrame = ui_->blackFirst.GetFrame();
        // The limit also ends the loop if the element fails to go down.
        ASSERT_LT(ui_->blackFirst.GetFrame(), float(uitest::kBlackFirstEnd) + 2.0f);
    }
    EXPECT_EQ(cueFrame, 135.0f);
    EXPECT_EQ(playedIds(), (std::vector<int>{kBlackCue1, kBlackCue2})) << "once, in this order";
    for (const uitest::Played& p : uitest::played())
        EXPECT_EQ(p.volume, 1.0f);
    EXPECT_EQ(ui_->blackThirdShown | ui_->blackCuePending, 0);
    // The sprite is a plain member and keeps its last frame after the take-down, while the scene
    // and crops pointers are cleared.
    EXPECT_EQ(ui_->blackFirst.GetFrame(), float(uitest::kBlackFirstEnd)) << "went down at the end of bank 1";
    EXPECT_EQ(ui_->blackCrops, nullptr);
    EXPECT_EQ(ui_->blackFirstScene, nullptr);
    EXPECT_EQ(ui_->blackSecondScene[0], nullptr);
    EXPECT_EQ(ui_->blackThirdScene, nullptr);
    credit->lampRequest[0] = 0;
    frames(3);
    EXPECT_EQ(credit->lampRequest[0], 0) << "no lamp once the third part is down";
}

TEST_F(GameUITest, BlackLightsNoLampWhileTheMovieStateIsLeavingIt)
{
    CCreditMgr* credit = this->credit();
    credit->inPlay[0] = credit->inPlay[1] = 1;
    CGameMgr* gm = gameMgr();
    const struct {
        // The lamps stay dark only when both conditions hold, the movie state and movieDone set.
        // The last case has movieDone set in another state and is lit.
        int state, movieDone, lit;
    } cases[] = {
        {GM_MOVIE, 0, 1},
        {GM_MOVIE, 1, 0},
        {GM_SELECT, 1, 1},
    };
    ASSERT_EQ(ui_->CreateBlack(2), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state * 10 + c.movieDone);
        gm->state = c.state;
        gm->movieDone = c.movieDone;
        credit->lampRequest[0] = credit->lampRequest[1] = 0;
        // UpdateBlack() is not called here, so the lamps are requested by the frame itself.
        frame();
        EXPECT_EQ(credit->lampRequest[0], c.lit);
        EXPECT_EQ(credit->lampRequest[1], c.lit);
    }
}

TEST_F(GameUITest, DarkOverlayPlayedGoesDownAtItsEndAndHeldStaysOnFrameZero)
{
    ui_->CreateDark(0);
    EXPECT_EQ(ui_->darkPlayed, 1);
    EXPECT_EQ(ui_->darkHeld, 0);
    // The loop stops one frame short of the end, with the overlay still up on each pass. The next
    // single frame must take it down.
    for (int f = 1; f < uitest::kDarkEnd; f++) {
        frame();
        ASSERT_EQ(ui_->darkPlayed, 1) << f;
    }
    frame();
    EXPECT_EQ(ui_->darkPlayed, 0);
    EXPECT_EQ(ui_->darkScene, nullptr);
    EXPECT_EQ(ui_->darkCrops, nullptr);

    ui_->CreateDark(1);
    EXPECT_EQ(ui_->darkPlayed, 0);
    EXPECT_EQ(ui_->darkHeld, 1);
    // Twice the length of the scene would have finished a played overlay, so this one is really
    // held.
    frames(uitest::kDarkEnd * 2);
    EXPECT_EQ(ui_->darkHeld, 1);
    EXPECT_EQ(ui_->dark.GetFrame(), 0.0f);
    ui_->DestroyDark();
    EXPECT_EQ(ui_->darkHeld, 0);
    EXPECT_EQ(ui_->darkScene, nullptr);
}

TEST_F(GameUITest, ContinueCountDownFramesFollowTheTimeLeft)
{
    // Side -1 builds the shared banner and dialog, while 0 to 2 build the count-down sprites. Only
    // sides 0 and 1 have a small sprite besides the large one.
    ui_->CreateContinue(-1, 1, 1);
    EXPECT_EQ(ui_->continueShown, 1);
    ASSERT_NE(ui_->continueBannerScene, nullptr);
    ASSERT_NE(ui_->continueDialogScene, nullptr);
    EXPECT_TRUE(ui_->continueDialog.IsLoop());
    // Side 1 is left out on purpose. The step call near the end uses it to check a side that was
    // not built.
    ui_->CreateContinue(0, 0, 0);
    ui_->CreateContinue(2, 0, 0);
    ASSERT_NE(ui_->continueSmallScene[0], nullptr);
    EXPECT_EQ(ui_->continueCountScene[1], nullptr);

    // With a total of 2400, eight units of time make one frame: 8 left gives (2400 - 8) / 8 = 299.
    // The last case goes back from 300, so the frame is set from the time and not just moved on.
    const struct {
        float left, frame;
    } cases[] = {{2400.0f, 0.0f}, {1200.0f, 150.0f}, {0.0f, 300.0f}, {8.0f, 299.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left);
        ui_->UpdateContinue(0, c.left, 2400.0f);
        EXPECT_FLOAT_EQ(ui_->continueCount[0].GetFrame(), c.frame);
        EXPECT_FLOAT_EQ(ui_->continueSmall[0].GetFrame(), c.frame);
        ui_->UpdateContinue(2, c.left, 2400.0f);
        EXPECT_FLOAT_EQ(ui_->continueCount[2].GetFrame(), c.frame);
    }

    ui_->UpdateContinue(-1, 400.0f, 2400.0f);
    EXPECT_FLOAT_EQ(ui_->continueBanner.GetFrame(), 2000.0f) << "the banner shows total - left";

    // 800 left puts the sprites on frame (2400 - 800) / 8 = 200. The two values of -1 then ask for
    // a single step, to 201.
    ui_->UpdateContinue(0, 100.0f * 8.0f, 2400.0f);
    ui_->UpdateContinue(0, -1.0f, -1.0f);
    EXPECT_FLOAT_EQ(ui_->continueCount[0].GetFrame(), 201.0f) << "step mode moves one frame";
    EXPECT_FLOAT_EQ(ui_->continueSmall[0].GetFrame(), 201.0f);
    ui_->UpdateContinue(1, -1.0f, -1.0f);
    EXPECT_EQ(ui_->continueCountScene[1], nullptr) << "a side never built stays down";
    EXPECT_TRUE(uitest::played().empty());
}

TEST_F(GameUITest, CountDownEndPlaysTheSidesSoundPerSpriteThenLoopsBankTwo)
{
    // Sides 0 and 1 end both their sprites in the same call: each plays the
    // side's sound.
    const struct {
        int side;
        // Side 2 has one sprite but plays the sounds of both players at its end, so each case
        // expects two sounds for different reasons.
        std::vector<int> sounds;
    } cases[] = {
        {0, {kContinueP1, kContinueP1}},
        {1, {kContinueP2, kContinueP2}},
        {2, {kContinueP1, kContinueP2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.side);
        uitest::played().clear();
        const signed char side = static_cast<signed char>(c.side);
        ui_->CreateContinue(-1, 1, 1);
        ui_->CreateContinue(side, 0, 0);
        // This switches the count to bank 1, whose end triggers the sound. The steps after it go
        // through UpdateContinue(), not frame().
        ui_->CreateContinueOver(side);
        ASSERT_EQ(ui_->continueCount[side].GetAnimBankNo(), 1);
        for (int f = 1; f < uitest::kCountDownEnd; f++)
            ui_->UpdateContinue(side, -1.0f, -1.0f);
        EXPECT_TRUE(uitest::played().empty());
        ui_->UpdateContinue(side, -1.0f, -1.0f);
        EXPECT_EQ(playedIds(), c.sounds);
        EXPECT_EQ(ui_->continueCount[side].GetAnimBankNo(), 2);
        EXPECT_TRUE(ui_->continueCount[side].IsLoop());
        // The small sprites exist for sides 0 and 1 alone, so index 2 must not be read.
        if (side < 2) {
            EXPECT_EQ(ui_->continueSmall[side].GetAnimBankNo(), 2);
        }
        // Three rounds of the loop give a repeated end sound enough chances to show up.
        for (int f = 0; f < 3 * uitest::kCountDownLoopEnd; f++)
            ui_->UpdateContinue(side, -1.0f, -1.0f);
        EXPECT_EQ(playedIds(), c.sounds) << "no more sounds while bank 2 loops";
        EXPECT_LT(ui_->continueCount[side].GetFrame(), float(uitest::kCountDownLoopEnd));
        // Side -1 takes down the counts along with the shared part, so the next case starts from
        // nothing.
        ui_->DestroyContinue(-1);
    }
}

TEST_F(GameUITest, ContinueTakeDownAndDialogRemoval)
{
    ui_->CreateContinue(-1, 1, 1);
    for (signed char s = 0; s < 3; s++)
        ui_->CreateContinue(s, 0, 0);
    frame();
    EXPECT_FLOAT_EQ(ui_->continueDialog.GetFrame(), 1.0f) << "the dialog steps while shown";
    ui_->DestroyContinueDialog();
    EXPECT_EQ(ui_->continueShown, 1);
    EXPECT_EQ(ui_->continueDialogScene, nullptr);
    EXPECT_EQ(ui_->continueDialogCrops, nullptr);
    // This frame has no check of its own. It has to run with the dialog's scene already gone while
    // the rest is still shown.
    frame();
    ui_->DestroyContinue(-1);
    EXPECT_EQ(ui_->continueShown, 0);
    EXPECT_EQ(ui_->continueCrops, nullptr);
    EXPECT_EQ(ui_->continueBannerScene, nullptr);
    for (int s = 0; s < 3; s++)
        EXPECT_EQ(ui_->continueCountScene[s], nullptr);
    for (int s = 0; s < 2; s++)
        EXPECT_EQ(ui_->continueSmallScene[s], nullptr);

    // With both flags at 0, neither the banner nor the dialog is built, but the crops are still
    // set and the element counts as shown.
    ui_->CreateContinue(-1, 0, 0);
    EXPECT_EQ(ui_->continueBannerScene, nullptr);
    EXPECT_EQ(ui_->continueDialogScene, nullptr);
    EXPECT_NE(ui_->continueCrops, nullptr);
    EXPECT_EQ(ui_->continueShown, 1);
}

TEST_F(GameUITest, GameOverShowsSpriteBAloneWithFlagOneAndEndsAtBsEndFrame)
{
    ASSERT_EQ(ui_->CreateGameOver(1), 1);
    EXPECT_EQ(ui_->gameOverShown, 1);
    EXPECT_EQ(ui_->gameOverFirstScene, nullptr);
    ASSERT_NE(ui_->gameOverMainScene, nullptr);
    EXPECT_EQ(ui_->CheckGameOverEnd(), 0);
    // The end is measured on the main sprite: it is not reported for any frame before its last,
    // then on the next one.
    for (int f = 1; f < uitest::kGameOverMainEnd; f++) {
        frame();
        ASSERT_EQ(ui_->CheckGameOverEnd(), 0) << f;
    }
    frame();
    EXPECT_EQ(ui_->CheckGameOverEnd(), 1);
    EXPECT_EQ(ui_->gameOverShown, 1) << "the game manager takes it down";

    // Unlike the black element, this one can be created again while it is shown. The end check
    // falls back to 0 because the main sprite starts over.
    ASSERT_EQ(ui_->CreateGameOver(0), 1);
    ASSERT_NE(ui_->gameOverFirstScene, nullptr);
    EXPECT_EQ(ui_->CheckGameOverEnd(), 0) << "created anew from frame 0";
    // Five frames beyond its end, the first sprite still stands on the end frame and has not gone
    // back to the start.
    frames(uitest::kGameOverFirstEnd + 5);
    EXPECT_FLOAT_EQ(ui_->gameOverFirst.GetFrame(), float(uitest::kGameOverFirstEnd)) << "played once";
    EXPECT_FALSE(ui_->gameOverMain.IsLoop());
    ui_->DestroyGameOver();
    EXPECT_EQ(ui_->gameOverShown, 0);
    EXPECT_EQ(ui_->gameOverCrops, nullptr);
    EXPECT_EQ(ui_->gameOverFirstScene, nullptr);
    // An element that is not shown reports its end as reached, so a caller waiting for it can go
    // on.
    EXPECT_EQ(ui_->CheckGameOverEnd(), 1);
}

// Runs the same interface task with no banks loaded, to check what the create calls do when their
// data is absent.
class GameUIWithoutBanksTest : public GameUITest {
protected:
    bool loadBanks() const override { return false; }
};

TEST_F(GameUIWithoutBanksTest, ElementsNeedTheirBanks)
{
    EXPECT_EQ(ui_->CreateBlack(2), 0);
    EXPECT_EQ(ui_->blackFirstShown | ui_->blackThirdShown, 0);
    EXPECT_EQ(ui_->blackCrops, nullptr);
    ui_->CreateDark(1);
    EXPECT_EQ(ui_->darkHeld, 0);
    ui_->CreateContinue(-1, 1, 1);
    // The side is asked for although the shared part was refused just before, and it must stay
    // unbuilt as well.
    ui_->CreateContinue(0, 0, 0);
    EXPECT_EQ(ui_->continueShown, 0);
    EXPECT_EQ(ui_->continueCountScene[0], nullptr);
    EXPECT_EQ(ui_->CreateGameOver(0), 0);
    EXPECT_EQ(ui_->gameOverShown, 0);
    EXPECT_EQ(ui_->CheckGameOverEnd(), 1);
    // The interface also has to get through its own frames with none of these elements built.
    frames(2);
}

}  // namespace
