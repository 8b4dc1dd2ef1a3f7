// The in-game interface task without a display: the flag block's order, the
// idle state after construction, frames with nothing shown, elements taken
// down twice, the task's end with the effect plays it ends, and the
// start-up install of its links.
#include <gtest/gtest.h>

#include <cstdint>

#include "game/app/game_links.h"
#include "game/app/mode_ctrl.h"
#include "game/app/my_app.h"
#include "tests/game/acr_play_fixture.h"
#include "tests/game/game_ui_fixture.h"

namespace {

using uitest::GameUITest;

// The flags are reached both by name and by index, so each ShownWord(i) must lie exactly 4 * i
// bytes after advertiseShown: a field of another size, or one put between two flags, would break
// the addresses.
TEST_F(GameUITest, ShownFlagsAreOneBlockOfFortyThreeWordsInOrder)
{
    const auto* base = reinterpret_cast<const uint8_t*>(&ui_->advertiseShown);
    for (int i = 0; i < GAMEUI_SHOWN_FLAG_NUM; i++)
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(ui_->ShownWord(i)), base + 4 * i) << "word " << i;
    // The address loop would still pass if two flags changed places, so these pairs pin single
    // fields to their index.
    const struct {
        int index;
        int32_t* field;
    } named[] = {
        {3, &ui_->loadingShown},     {14, &ui_->gameOverShown},   {16, &ui_->continueShown},
        {29, &ui_->darkPlayed},      {30, &ui_->darkHeld},        {31, &ui_->blackFirstShown},
        {34, &ui_->blackCuePending}, {39, &ui_->gaugeShown},      {42, &ui_->goodJobShown},
    };
    for (const auto& n : named)
        EXPECT_EQ(ui_->ShownWord(n.index), n.field) << n.index;
    // An index just outside either end gives null instead of a neighbouring field.
    EXPECT_EQ(ui_->ShownWord(-1), nullptr);
    EXPECT_EQ(ui_->ShownWord(GAMEUI_SHOWN_FLAG_NUM), nullptr);
}

// Checks the state the constructor leaves, before any frame has run: the flags are 0, the crop and
// scene pointers are null, and the few fields that start at another value are listed one by one.
TEST_F(GameUITest, ConstructionLeavesEveryElementIdle)
{
    EXPECT_EQ(g_pGameUI, ui_);
    for (int i = 0; i < GAMEUI_SHOWN_FLAG_NUM; i++)
        EXPECT_EQ(*ui_->ShownWord(i), 0) << "word " << i;
    const void* pointers[] = {
        ui_->blackCrops,          ui_->blackFirstScene,        ui_->blackSecondScene[0], ui_->blackSecondScene[1],
        ui_->blackThirdScene,     ui_->darkCrops,              ui_->darkScene,           ui_->continueCrops,
        ui_->continueBannerScene, ui_->continueDialogCrops,    ui_->continueDialogScene, ui_->continueCountScene[0],
        ui_->continueCountScene[1], ui_->continueCountScene[2], ui_->continueSmallScene[0],
        ui_->continueSmallScene[1], ui_->gameOverCrops,        ui_->gameOverFirstScene,  ui_->gameOverMainScene,
        ui_->miniResultCrops,     ui_->miniResultScene,        ui_->goodjobCrops,        ui_->goodjobScene,
        ui_->topRankCrops,        ui_->topRankScene,
    };
    for (size_t i = 0; i < sizeof(pointers) / sizeof(pointers[0]); i++)
        EXPECT_EQ(pointers[i], nullptr) << "pointer " << i;
    for (int s = 0; s < GAMEUI_SIDE_NUM; s++) {
        // The OR is 0 only when both fields are 0, so one check covers the two.
        EXPECT_EQ(ui_->miniResult[s] | ui_->miniResultGoodjob[s], 0);
        EXPECT_EQ(ui_->resultScore[s], 0);
        EXPECT_EQ(ui_->gaugeDir[s], 3) << "no bar drawn for either side";
    }
    EXPECT_EQ(ui_->loadingMode, -1) << "nothing moves";
    EXPECT_EQ(ui_->starLaunchLock, 0);
    EXPECT_EQ(ui_->gaugeMarksEnabled, 1);
    EXPECT_EQ(ui_->heartPos[0], 680.0f);
    EXPECT_EQ(ui_->heartPos[1], 135.0f);
    // The AND is 1 only when bit 0 is set in all three switches; a single 0 among them makes it 0.
    EXPECT_EQ(ui_->gaugePendingFlash & ui_->gaugeFlashIndependent & ui_->gaugeSteadyResets, 1);
    EXPECT_EQ(ui_->gaugeOverride | ui_->retryBonusMode, 0);
}

TEST_F(GameUITest, FramesWithNothingShownChangeNothingButTheLaunchLock)
{
    // Three frames bring the lock from 3 to 0, and the other two would take it to -2 if it were
    // not held at 0.
    ui_->starLaunchLock = 3;
    frames(5);
    EXPECT_EQ(ui_->starLaunchLock, 0) << "lowered once a frame, never below 0";
    for (int i = 0; i < GAMEUI_SHOWN_FLAG_NUM; i++)
        EXPECT_EQ(*ui_->ShownWord(i), 0) << "word " << i;
    EXPECT_TRUE(uitest::played().empty());
}

// Covers three cases: elements never built, elements that are up, and elements already taken down.
// Much of the check is that the calls and the frames after them run through without a crash.
TEST_F(GameUITest, TakingElementsDownTwiceOrWhenNeverBuiltIsHarmless)
{
    // Nothing has been created yet, so both rounds meet null scenes and crops.
    for (int round = 0; round < 2; round++) {
        ui_->DestroyBlack();
        ui_->DestroyDark();
        ui_->DestroyContinue(-1);
        ui_->DestroyContinueDialog();
        ui_->DestroyGameOver();
        ui_->Clear_mini_result();
        ui_->Clear_mini_result_goodjob();
    }
    ASSERT_EQ(ui_->CreateBlack(2), 1);
    ui_->CreateDark(0);
    ui_->CreateContinue(-1, 1, 1);
    ui_->CreateContinue(0, 0, 0);
    ASSERT_EQ(ui_->CreateGameOver(0), 1);
    ui_->Create_mini_result(2, 4);
    ui_->Create_mini_result_goodjob(2);
    // Lets the elements step and draw before they go, so the take-down meets sprites in use and
    // not only freshly built ones.
    frames(2);
    // The first round takes the elements down and the second finds them gone.
    for (int round = 0; round < 2; round++) {
        ui_->DestroyBlack();
        ui_->DestroyDark();
        ui_->DestroyContinue(-1);
        ui_->DestroyGameOver();
        ui_->Clear_mini_result();
        ui_->Clear_mini_result_goodjob();
    }
    for (int i = 0; i < GAMEUI_SHOWN_FLAG_NUM; i++)
        EXPECT_EQ(*ui_->ShownWord(i), 0) << "word " << i;
    EXPECT_EQ(ui_->blackCrops, nullptr);
    EXPECT_EQ(ui_->continueCountScene[0], nullptr);
    EXPECT_EQ(ui_->gameOverMainScene, nullptr);
    EXPECT_EQ(ui_->miniResultScene, nullptr);
    EXPECT_EQ(ui_->topRankScene, nullptr);
    EXPECT_EQ(ui_->CheckGameOverEnd(), 1) << "a game over that is down has ended";
    // Runs the task's steps over the emptied elements, where a flag or pointer left behind would
    // be used.
    frames(2);
}

// No Destroy or Clear call is made here, so the task goes while its elements still hold their
// scenes.
TEST_F(GameUITest, TheTaskEndingWithElementsUpClearsThePointer)
{
    ASSERT_EQ(ui_->CreateBlack(1), 1);
    ui_->CreateContinue(-1, 1, 1);
    ui_->Create_mini_result(0, 3);
    frame();
    ui_->Kill();
    // The frame ends with ExecCleanUp, and the pointer is checked only after it.
    frame();
    EXPECT_EQ(g_pGameUI, nullptr);
}

// Nothing is installed in this test: the links are expected to be in place already. Each call goes
// through a link and its effect is read from the task's own fields, so a link wired to the wrong
// method or flag shows up.
TEST_F(GameUITest, TheGameManagersAndTheModeControllersCallsReachTheElements)
{
    const GameMgrLinks& game = GameLinks();
    EXPECT_EQ(g_ModeCtrlHooks.getGameUI(), ui_);

    // The game manager's calls reach the elements.
    gamemgr_link::createBlack(2);
    EXPECT_EQ(ui_->blackCuePending, 1);
    gamemgr_link::updateBlack();
    // The update moves the first part from its looping bank 0 to bank 1, the long one that runs
    // past the cue.
    EXPECT_EQ(ui_->blackFirst.GetAnimBankNo(), 1);
    gamemgr_link::destroyBlack();
    EXPECT_EQ(ui_->blackCrops, nullptr);

    game.createDark();
    game.setShown(GAMEUI_SHOWN_DARK, 1);
    // Setting the shown flag through the link also sets darkHeld, which is word 30 of the flag
    // block.
    EXPECT_EQ(ui_->darkHeld, 1) << "the manager's overlay is held";
    EXPECT_EQ(game.getShown(GAMEUI_SHOWN_DARK), 1);
    game.destroyDark();
    EXPECT_EQ(game.getShown(GAMEUI_SHOWN_DARK), 0);

    game.createContinue(-1, 1, 1);
    game.createContinue(1, 0, 1);
    game.createContinueOver(1);
    // Side 1's count-down switches to bank 1; the single update that follows brings it to frame 1.
    EXPECT_EQ(ui_->continueCount[1].GetAnimBankNo(), 1);
    game.updateContinue(1, -1.0f, -1.0f);
    EXPECT_FLOAT_EQ(ui_->continueCount[1].GetFrame(), 1.0f);
    gamemgr_link::destroyContinueDialog();
    EXPECT_EQ(ui_->continueDialogScene, nullptr);
    // The dialog can go alone, while the prompt stays up.
    EXPECT_EQ(ui_->continueShown, 1);
    game.freeContinue(1);
    EXPECT_EQ(ui_->continueCountScene[1], nullptr);
    EXPECT_NE(ui_->continueCrops, nullptr) << "one side's sprites only";
    // Side -1 takes down what is left, including the crops the sides share.
    game.freeContinue(-1);
    EXPECT_EQ(ui_->continueShown, 0);
    EXPECT_EQ(ui_->continueCrops, nullptr);

    gamemgr_link::createGameOver(1);
    EXPECT_EQ(ui_->gameOverShown, 1);
    EXPECT_EQ(game.checkGameOverEnd(), 0);
    gamemgr_link::destroyGameOver();
    EXPECT_EQ(game.checkGameOverEnd(), 1);

    const struct {
        int element;
        int32_t* flag;
    } flags[] = {
        {GAMEUI_SHOWN_LIFE, &ui_->lifeShown},
        {GAMEUI_SHOWN_LOADING, &ui_->loadingShown},
        {GAMEUI_SHOWN_TIME, &ui_->timeShown},
        {GAMEUI_SHOWN_SHOOT_POINT, &ui_->shootPointShown},
    };
    // Each flag is written through the link, then read both from the field and through the link,
    // so a wrong index common to the setter and the getter is still caught.
    for (const auto& f : flags) {
        game.setShown(f.element, 1);
        EXPECT_EQ(*f.flag, 1) << f.element;
        EXPECT_EQ(game.getShown(f.element), 1) << f.element;
        game.setShown(f.element, 0);
        EXPECT_EQ(*f.flag, 0) << f.element;
    }

    // The start-up's creation makes the new task the one everybody reaches.
    MlTask* second = new_GameUI(root_);
    EXPECT_EQ(second, g_pGameUI);
    EXPECT_NE(second, ui_);
}

// The interface's effect plays (stars, add-life, equipment signs) end with it.
using GameUIEffectTest = acrtest::AcrPlayTest;

// The plays are created by the test before the interface exists, so the interface can only find
// them by id when it ends. Id 10011 is the counter-example: it lies between 10010 and 10012, which
// are ended, so the ids form a list and not a range.
TEST_F(GameUIEffectTest, TheInterfaceEndsItsEffectPlaysWhenItGoes)
{
    const int ours[] = {10016, 10017, 10012, 10013, 10008, 10009, 10010, 11301, 11302, 10006, 10007};
    for (int id : ours)
        ASSERT_EQ(Create(Idle(id)), 1) << id;
    ASSERT_EQ(Create(Idle(10011)), 1);
    CGameUI* ui = new_GameUI(root_);
    // One frame with the interface present shows that the plays stay alive beside it, so their end
    // below comes from its going.
    Frame();
    for (int id : ours)
        ASSERT_EQ(AcrPlyMgr_IsAliveTheID(id), 1) << id;
    ui->Kill();
    Frame();
    EXPECT_EQ(g_pGameUI, nullptr);
    for (int id : ours)
        EXPECT_EQ(AcrPlyMgr_IsEndTheID(id), 1) << id;
    EXPECT_EQ(AcrPlyMgr_IsAliveTheID(10011), 1) << "another play goes on";
}

}  // namespace
