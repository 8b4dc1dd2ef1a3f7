// The target-value counter: the four channels advancing one frame per Main
// and changing state at their bank's end, a gauge increment's icon hit and
// count change, the digits each intro state evaluates (read back from the
// draw queue, where bank b's cell shows digit + 1), the caps, the shared
// game number and the hidden counter.
#include <gtest/gtest.h>

#include "game/hud/ui_target_value.h"
#include "tests/game/ui_gauge_fixture.h"

using gaugetest::GaugeTest;
using uitest::queuedPicture;

namespace {

// Bank numbers of the counter scene in the two table sets.
struct Banks {
    // The S banks carry the target's digits in play and the L banks the running count; the intro
    // banks carry the target during the introduction. A hundreds bank of -1 marks a two-digit set.
    int countS1, countS10, countS100, countL1, countL10, countL100, intro1, intro10, intro100;
};
constexpr Banks kTwo = {2, 3, -1, 4, 5, -1, 10, 11, -1};
constexpr Banks kThree = {2, 3, 4, 5, 6, 7, 12, 13, 14};

}  // namespace

// The tables are flat with 30 games per side, so an entry is read at side * 30 + game;
// requirement_cp[30 + 25] is game 25 on side 1.
TEST_F(GaugeTest, TargetTablesGiveTheSceneEntriesAndBanksByGameAndSide)
{
    EXPECT_EQ(requirement_cp[0], 112);
    EXPECT_EQ(requirement_cp[7], 127);
    EXPECT_EQ(requirement_cp[29], 122);
    EXPECT_EQ(requirement_cp[30 + 0], 91);
    EXPECT_EQ(requirement_cp[30 + 25], 111);
    for (int side = 0; side < 2; side++) {
        EXPECT_EQ(in_game_count_L_hit[side * 30 + 0], 6);
        EXPECT_EQ(in_game_count_L_hit[side * 30 + 1], 8);
        EXPECT_EQ(intoroduction_count_100[side * 30 + 0], 11);
        EXPECT_EQ(intoroduction_count_100[side * 30 + 27], 14);
        EXPECT_EQ(in_game_count_S100[side * 30 + 3], 0);
    }
    // Game 27 uses the three-digit tables but draws two digits, so the two questions need separate
    // functions. Game 30 is the first number past the tables and gives false.
    EXPECT_TRUE(TargetValue_TableThreeDigits(27));
    EXPECT_FALSE(TargetValue_DrawThreeDigits(27));
    EXPECT_TRUE(TargetValue_DrawThreeDigits(29));
    EXPECT_FALSE(TargetValue_DrawThreeDigits(3));
    EXPECT_FALSE(TargetValue_DrawThreeDigits(30));
}

// A channel holds its last frame until the next Main and changes state there, so a wait up to the
// end frame still finds the old state and one more frame is needed.
TEST_F(GaugeTest, TargetChannelsAdvanceOneFramePerMainAndChangeStateAtTheirEnd)
{
    rate_.frameScale = 2.0f;  // channel frames are whole frames, not scaled
    ui_->Create_target_value(0, 35, 0);
    ASSERT_NE(ui_->targetValueScene[0], nullptr);
    EXPECT_EQ(ui_->targetValueSprite[0].GetAnimBankNo(), 1) << "created on in_game_loop";
    for (int i = 1; i <= gaugetest::kIntroEnd; i++)
        frame();
    EXPECT_EQ(ui_->targetIntroState[0], 0);
    EXPECT_EQ(ui_->targetIntroFrame[0], gaugetest::kIntroEnd);
    // The icon loop lasts kIconLoopEnd + 1 frames because frame 0 counts too. With an end of 9,
    // for example, the tenth Main returns to 0 and after 15 Mains the frame is 15 - 9 - 1 = 5.
    EXPECT_EQ(ui_->targetIconFrame[0], gaugetest::kIntroEnd - gaugetest::kIconLoopEnd - 1) << "the icon loop restarted";
    frame();
    EXPECT_EQ(ui_->targetIntroState[0], 1);
    EXPECT_EQ(ui_->targetIntroFrame[0], 0);
    // The introduction has already taken kIntroEnd + 1 frames; the difference brings the total to
    // kIntroCountEnd + 1, the Main on which the intro count channel changes.
    frames(gaugetest::kIntroCountEnd - gaugetest::kIntroEnd);
    EXPECT_EQ(ui_->targetIntroCountState[0], 1);
    EXPECT_EQ(ui_->targetIntroCountFrame[0], 0);
    EXPECT_EQ(ui_->targetIntroState[0], 1);
    frames(gaugetest::kEntryEnd + 1 - (gaugetest::kIntroCountEnd - gaugetest::kIntroEnd));
    EXPECT_EQ(ui_->targetIntroState[0], 2);
    EXPECT_EQ(ui_->targetHitState[0], 0);
    EXPECT_EQ(ui_->targetHitFrame[0], 0) << "the hit channel rests";
    EXPECT_EQ(ui_->targetIntroState[1], 0) << "an inactive side does not run";
    EXPECT_EQ(ui_->targetIntroFrame[1], 0);

    // A gauge increment written by the framework: icon hit and count change once.
    ui_->targetIconState[0] = ui_->targetHitState[0] = 1;
    ui_->targetIconFrame[0] = ui_->targetHitFrame[0] = 0;
    ui_->targetValueCount[0] = 12;
    frames(gaugetest::kCountHitEnd);
    EXPECT_EQ(ui_->targetHitState[0], 1);
    frame();
    EXPECT_EQ(ui_->targetHitState[0], 0);
    // The count change used kCountHitEnd + 1 frames since the increment, so this brings the icon
    // to exactly kIconHitEnd, its last frame, with the hit state still set.
    frames(gaugetest::kIconHitEnd - gaugetest::kCountHitEnd - 1);
    EXPECT_EQ(ui_->targetIconState[0], 1);
    EXPECT_EQ(ui_->targetIconFrame[0], gaugetest::kIconHitEnd);
    frame();
    EXPECT_EQ(ui_->targetIconState[0], 0);
    EXPECT_EQ(ui_->targetIconFrame[0], 0);
    frames(5);
    EXPECT_EQ(ui_->targetHitState[0], 0) << "played once";
    EXPECT_EQ(ui_->targetIconState[0], 0);
}

// The expected digits come from the numbers by division: for target 908 the ones are 8, the tens
// 908 % 100 / 10 = 0 and the hundreds 9, so a zero in the middle is covered too.
TEST_F(GaugeTest, TargetDigitsFollowTheTargetAndCountInEachState)
{
    struct {
        int game;
        Banks banks;
        int target, count;
    } cases[] = {{0, kTwo, 35, 7}, {1, kThree, 123, 45}, {1, kThree, 908, 617}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.game);
        ui_->Create_target_value(1, c.target, c.game);
        ui_->targetValueCount[1] = c.count;
        CCsPlayer* sprite = &ui_->targetValueSprite[1];
        const bool three = c.banks.countS100 >= 0;
        // Introduction: the target's digits.
        ui_->Draw_target_value();
        EXPECT_EQ(queuedPicture(sprite, c.banks.intro1) - 1, c.target % 10);
        EXPECT_EQ(queuedPicture(sprite, c.banks.intro10) - 1, c.target % 100 / 10);
        if (three) {
            EXPECT_EQ(queuedPicture(sprite, c.banks.intro100) - 1, c.target / 100);
        }
        // Play: count and target.
        ui_->targetIntroState[1] = 2;
        ui_->Draw_target_value();
        EXPECT_EQ(queuedPicture(sprite, c.banks.countS1) - 1, c.target % 10);
        EXPECT_EQ(queuedPicture(sprite, c.banks.countS10) - 1, c.target % 100 / 10);
        EXPECT_EQ(queuedPicture(sprite, c.banks.countL1) - 1, c.count % 10);
        EXPECT_EQ(queuedPicture(sprite, c.banks.countL10) - 1, c.count % 100 / 10);
        if (three) {
            EXPECT_EQ(queuedPicture(sprite, c.banks.countS100) - 1, c.target / 100);
            EXPECT_EQ(queuedPicture(sprite, c.banks.countL100) - 1, c.count / 100);
        }
        EXPECT_EQ(sprite->GetAnimBankNo(), 1) << "in_game_loop last";
        // A new count during the count-change animation.
        ui_->targetHitState[1] = 1;
        ui_->targetHitFrame[1] = 3;
        ui_->targetValueCount[1] = c.count + 1;
        ui_->Draw_target_value();
        // The count goes from 617 to 618 in the last case, so the ones cell must change from
        // picture 8 to 9 although the animation is already at frame 3: the digits are taken when
        // drawing, not when the animation starts.
        EXPECT_EQ(queuedPicture(sprite, c.banks.countL1) - 1, (c.count + 1) % 10);
        ui_->Clear_target_value(1);
        EXPECT_EQ(ui_->targetValueCrops[1], nullptr);
        EXPECT_EQ(ui_->targetValueShown[1], 0);
    }
}

// The cap is written back to targetValueCount by the draw, so later readers get the capped count
// as well as the display.
TEST_F(GaugeTest, Game27ShowsTwoDigitsCappedAt99AndThreeDigitGamesCapAt999)
{
    ui_->Create_target_value(0, 20, 27);
    ui_->targetIntroState[0] = 2;
    ui_->targetValueCount[0] = 150;
    ui_->Draw_target_value();
    EXPECT_EQ(ui_->targetValueCount[0], 99);
    EXPECT_EQ(queuedPicture(&ui_->targetValueSprite[0], kThree.countL1) - 1, 9);
    EXPECT_EQ(queuedPicture(&ui_->targetValueSprite[0], kThree.countL10) - 1, 9);

    ui_->Create_target_value(0, 20, 1);
    ui_->targetIntroState[0] = 2;
    ui_->targetValueCount[0] = 1500;
    ui_->Draw_target_value();
    EXPECT_EQ(ui_->targetValueCount[0], 999);
    ui_->Create_target_value(0, 20, 0);
    ui_->targetIntroState[0] = 2;
    ui_->targetValueCount[0] = 150;
    ui_->Draw_target_value();
    EXPECT_EQ(ui_->targetValueCount[0], 99);
}

// targetValueGame is one value for both sides. Creating side 1 with game 1 makes the next draw of
// side 0 use the three-digit banks, although side 0 was created with game 0.
TEST_F(GaugeTest, ASecondCreateWithAnotherGameChangesTheTablesOfBothSides)
{
    ui_->Create_target_value(0, 35, 0);
    ui_->targetIntroState[0] = 2;
    ui_->targetValueCount[0] = 47;
    ui_->Draw_target_value();
    CCsPlayer* left = &ui_->targetValueSprite[0];
    EXPECT_EQ(queuedPicture(left, kTwo.countL10) - 1, 4) << "two-digit tables: bank 5 is the count's tens";
    ui_->Create_target_value(1, 123, 1);
    EXPECT_EQ(ui_->targetValueGame, 1);
    ui_->Draw_target_value();
    EXPECT_EQ(queuedPicture(left, kThree.countL1) - 1, 7) << "three-digit tables: bank 5 is the count's ones";
}

TEST_F(GaugeTest, HiddenCounterAdvancesButIsNotEvaluated)
{
    ui_->Create_target_value(0, 35, 0);
    ui_->targetIntroState[0] = 2;
    ui_->Draw_target_value();
    CCsPlayer* sprite = &ui_->targetValueSprite[0];
    // The 5 from target 35 stays queued while the counter is hidden. The new target 38 tells a
    // kept picture from a fresh evaluation, which would show 8.
    ASSERT_EQ(queuedPicture(sprite, kTwo.countS1) - 1, 5);
    ui_->targetValueVisible[0] = 0;
    ui_->targetValueTarget[0] = 38;
    const int iconFrame = ui_->targetIconFrame[0];
    frames(3);
    EXPECT_EQ(ui_->targetIconFrame[0], iconFrame + 3);
    ui_->Draw_target_value();
    EXPECT_EQ(queuedPicture(sprite, kTwo.countS1) - 1, 5);
    ui_->targetValueVisible[0] = 1;
    ui_->Draw_target_value();
    EXPECT_EQ(queuedPicture(sprite, kTwo.countS1) - 1, 8);
}

TEST_F(GaugeTest, TargetCounterWithoutBank112KeepsItsValuesAndAGameOutsideTheTablesShowsNothing)
{
    ui_->Create_target_value(0, 35, 31);
    // Create marks the side as shown even when the game has no tables; the intro frame then stays
    // at 0 and the draw must still run through.
    EXPECT_EQ(ui_->targetValueShown[0], 1);
    frames(2);
    EXPECT_EQ(ui_->targetIntroFrame[0], 0) << "no tables for game 31";
    ui_->Draw_target_value();
    // Without the bank Create still stores the target and the shown flag, but the crops stay null.
    freeBank(GAMEUI_BANK);
    ui_->Create_target_value(1, 12, 3);
    EXPECT_EQ(ui_->targetValueShown[1], 1);
    EXPECT_EQ(ui_->targetValueTarget[1], 12);
    EXPECT_EQ(ui_->targetValueCrops[1], nullptr);
}
