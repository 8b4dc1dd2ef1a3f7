// The mini-game result panel read from the draw-queue records of its cells:
// icon, digits and rank pictures per shown player, the banks the panel,
// banner and top-rank sprites play, the icon table, and the panel without
// its bank.
#include <gtest/gtest.h>

#include <vector>

#include "tests/game/game_ui_fixture.h"

namespace {

using uitest::GameUITest;
using uitest::queuedPicture;

// Cells of the panel scene (each animated by the bank of the same number).
enum : int {
    // A field of several digits takes consecutive cells from the number given here: three each for
    // target and combo (9 to 11, 12 to 14, and so on), four for a score (21 to 24, 25 to 28).
    ICON_P1 = 5,
    ICON_P2 = 6,
    RANK_P1 = 7,
    RANK_P2 = 8,
    TARGET_P1 = 9,
    TARGET_P2 = 12,
    COMBO_P1 = 15,
    COMBO_P2 = 18,
    SCORE_P1 = 21,
    SCORE_P2 = 25,
};

// The digit a cell shows (its picture is digit + 1); -1 when never evaluated.
int shown(CCsPlayer* sprite, int cell)
{
    // Both a negative result and picture 0 come out as -1, so -1 never stands for a digit.
    const int picture = queuedPicture(sprite, cell);
    return picture < 0 ? -1 : picture - 1;
}

// The cell at first holds the units, so the cells are read from the highest down and the vector
// reads like the printed number. A score of 500 from cell 25 reads cells 28, 27, 26, 25 and gives
// 0, 5, 0, 0.
std::vector<int> digits(CCsPlayer* sprite, int first, int count)
{
    std::vector<int> out;
    for (int i = count - 1; i >= 0; i--)
        out.push_back(shown(sprite, first + i));
    return out;
}

TEST_F(GameUITest, OnePlayerPanelShowsPlayerOnesIconDigitsAndRank)
{
    ui_->resultTarget[0] = 7;
    ui_->resultCombo[0] = 1045;
    ui_->resultScore[0] = 9990;
    ui_->resultRank[0] = 2;
    // Player 2 gets a score although mode 0 shows player 1 alone, so the unset cells checked below
    // come from the mode and not from a lack of data.
    ui_->resultScore[1] = 1234;
    ui_->Create_mini_result(0, 3);
    ui_->Create_mini_result_goodjob(0);
    EXPECT_EQ(ui_->miniResult[0], 1);
    EXPECT_EQ(ui_->miniResult[1], 0);
    EXPECT_NE(ui_->goodjobScene, nullptr) << "the banner is built";
    frames(3);
    CCsPlayer* panel = &ui_->miniResultPanel;
    EXPECT_EQ(panel->GetAnimBankNo(), 3);
    EXPECT_FLOAT_EQ(panel->GetFrame(), 3.0f);
    EXPECT_EQ(shown(panel, ICON_P1), 0) << "mini game 3's icon frame";
    EXPECT_EQ(digits(panel, TARGET_P1, 3), (std::vector<int>{0, 0, 7}));
    EXPECT_EQ(digits(panel, COMBO_P1, 3), (std::vector<int>{0, 4, 5})) << "shown modulo 1000";
    EXPECT_EQ(digits(panel, SCORE_P1, 4), (std::vector<int>{9, 9, 9, 0}));
    EXPECT_EQ(shown(panel, RANK_P1), 2);
    // For the fields of several digits only the units cell is checked.
    for (int cell : {ICON_P2, RANK_P2, TARGET_P2, COMBO_P2, SCORE_P2})
        EXPECT_EQ(shown(panel, cell), -1) << "player 2's cell " << cell;
    EXPECT_EQ(ui_->goodjobBanner.GetAnimBankNo(), 1);
}

TEST_F(GameUITest, PanelBanksFollowTheModeAndTheBanner)
{
    // Modes 0 and 1 show one side, mode 2 both and mode 7 neither. The panel's bank depends on
    // both arguments, while the banner's bank depends on its own: 0 gives 1, 1 gives 2, anything
    // else 0.
    const struct {
        int mode, banner;
        int shown0, shown1, panelBank, bannerBank;
    } cases[] = {
        {0, 0, 1, 0, 3, 1},
        {1, 1, 0, 1, 4, 2},
        {2, 0, 1, 1, 1, 1},
        {2, 1, 1, 1, 2, 2},
        {2, 2, 1, 1, 0, 0},
        {2, 5, 1, 1, 0, 0},
        {7, 2, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode * 10 + c.banner);
        // The rows share one interface, so each create must replace what the row before left: the
        // last row expects both flags at 0 straight after rows that set them to 1.
        ui_->Create_mini_result(static_cast<signed char>(c.mode), 0);
        ui_->Create_mini_result_goodjob(static_cast<signed char>(c.banner));
        frame();
        EXPECT_EQ(ui_->miniResult[0], c.shown0);
        EXPECT_EQ(ui_->miniResult[1], c.shown1);
        EXPECT_EQ(ui_->miniResultPanel.GetAnimBankNo(), c.panelBank);
        EXPECT_EQ(ui_->goodjobBanner.GetAnimBankNo(), c.bannerBank);
    }
}

TEST_F(GameUITest, EqualScoresShowTheDrawBannerWithBothRanksAndTheSharedTopRank)
{
    // Rank 3 is the top rank: both sides holding it play bank 0, player 1 alone bank 1, player 2
    // alone bank 2, and neither plays nothing.
    const struct {
        int rank0, rank1;
        int topBank;  // -1: not played
    } cases[] = {{3, 3, 0}, {3, 1, 1}, {0, 3, 2}, {2, 2, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rank0 * 10 + c.rank1);
        ui_->resultScore[0] = ui_->resultScore[1] = 500;
        ui_->resultRank[0] = c.rank0;
        ui_->resultRank[1] = c.rank1;
        ui_->Create_mini_result(2, 26);
        ui_->Create_mini_result_goodjob(2);
        EXPECT_EQ(ui_->miniResultGoodjob[0] & ui_->miniResultGoodjob[1], 1);
        // Read before any frame runs, so the creates themselves must have queued the rank
        // pictures. As with digits, the picture is the rank plus one.
        EXPECT_EQ(queuedPicture(&ui_->goodjobBanner, 3) - 1, c.rank0) << "player 1's rank on the banner";
        EXPECT_EQ(queuedPicture(&ui_->goodjobBanner, 4) - 1, c.rank1) << "player 2's rank on the banner";
        frames(2);
        EXPECT_EQ(ui_->goodjobBanner.GetAnimBankNo(), 0);
        EXPECT_EQ(shown(&ui_->miniResultPanel, ICON_P1), 20);
        EXPECT_EQ(shown(&ui_->miniResultPanel, ICON_P2), 20);
        EXPECT_EQ(digits(&ui_->miniResultPanel, SCORE_P2, 4), (std::vector<int>{0, 5, 0, 0}));
        if (c.topBank >= 0) {
            EXPECT_EQ(ui_->topRank.GetAnimBankNo(), c.topBank);
            EXPECT_FLOAT_EQ(ui_->topRank.GetFrame(), 2.0f);
        } else {
            // The other rows reach frame 2 after the same two frames, so a frame still at 0 shows
            // the sprite was left alone.
            EXPECT_FLOAT_EQ(ui_->topRank.GetFrame(), 0.0f) << "no top rank: not stepped";
        }
    }
}

TEST_F(GameUITest, IconFrameComesFromTheTableAndAGameOutsideItLeavesTheIconUnset)
{
    // Games 0 to 30 have an icon, and the values on either side must be refused. Game 30 shows
    // picture 0, which differs from the -1 of an unset cell, and game 31 directly after it also
    // proves that no old icon stays.
    const struct {
        int game, icon;
    } cases[] = {{0, 10}, {3, 0}, {11, 19}, {15, 1}, {25, 9}, {26, 20}, {27, 20}, {28, 20}, {29, 20}, {30, 0},
                 {31, -1}, {-1, -1}, {1000, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.game);
        ui_->Create_mini_result(0, c.game);
        EXPECT_EQ(shown(&ui_->miniResultPanel, ICON_P1), c.icon);
        EXPECT_EQ(ui_->miniResult[0], 1);
    }
    EXPECT_EQ(game_icon_lable[12], 0);
    EXPECT_EQ(game_icon_lable[22], 8);
}

TEST_F(GameUITest, WithoutBank112BothCreatesOnlyTakeTheOldPanelDown)
{
    // The panel and banner are built first with the bank loaded, otherwise the null checks at the
    // end would pass without anything having been taken down.
    ui_->Create_mini_result(2, 4);
    ui_->Create_mini_result_goodjob(2);
    ASSERT_NE(ui_->miniResultScene, nullptr);
    freeBank(GAMEUI_BANK);
    ASSERT_EQ(DataMgr_IsLoadDataBank(GAMEUI_BANK), 0);
    ui_->Create_mini_result(2, 4);
    ui_->Create_mini_result_goodjob(2);
    EXPECT_EQ(ui_->miniResult[0] | ui_->miniResult[1], 0);
    EXPECT_EQ(ui_->miniResultGoodjob[0] | ui_->miniResultGoodjob[1], 0);
    EXPECT_EQ(ui_->miniResultScene, nullptr);
    EXPECT_EQ(ui_->miniResultCrops, nullptr);
    EXPECT_EQ(ui_->goodjobScene, nullptr);
    EXPECT_EQ(ui_->topRankCrops, nullptr);
    // Nothing is checked after these frames; they run the interface once its scenes and crops are
    // null.
    frames(2);
}

}  // namespace
