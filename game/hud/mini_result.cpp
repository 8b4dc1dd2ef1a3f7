// The result panel at the end of each mini game: per shown player the
// game's icon, three numbers and a rank, the winner banner of a two-player
// game and the top-rank sprite. The digits are pictures of cells that each
// have an animation bank of their own: every digit bank is evaluated once
// at the digit's frame, and the panel banks played afterwards leave those
// cells as they are.
#include "game/app/data_mgr.h"
#include "game/hud/game_ui.h"

// Indexed by the mini game's number, the value is the frame at which the icon bank is evaluated:
// game 4 gives frame 13, game 15 gives frame 1, and games 26 to 29 share frame 20. Several games
// share frame 0.
const int32_t game_icon_lable[GAMEUI_MINI_GAME_NUM] = {10, 11, 12, 0,  13, 14, 15, 16, 17, 18, 0,
                                                       19, 0,  0,  0,  1,  2,  3,  4,  5,  6,  7,
                                                       8,  0,  0,  9,  20, 20, 20, 20, 0};

namespace {

enum : int {
    RESULT_CROPS = 209,
    RESULT_TEXTURE = 234,
    RESULT_PANEL = 48,
    RESULT_BANNER = 49,
    RESULT_TOP_RANK = 51,
};

// Panel banks.
enum : int {
    PANEL_BANK_DRAW = 0,
    PANEL_BANK_P1_WON = 1,
    PANEL_BANK_P2_WON = 2,
    PANEL_BANK_P1_ALONE = 3,
    PANEL_BANK_P2_ALONE = 4,
};

// Digit and picture banks of one player on the panel.
struct PanelBanks {
    int icon;
    int rank;
    int target[3];  // ones, tens, hundreds
    int combo[3];
    int score[4];   // ones to thousands
};

// Indexed by side. The arrays run from ones upwards, matching the `place` argument of _digit, so
// the tens of side 1's score go to bank 26.
const PanelBanks kPanelBanks[GAMEUI_SIDE_NUM] = {
    {5, 7, {9, 10, 11}, {15, 16, 17}, {21, 22, 23, 24}},
    {6, 8, {12, 13, 14}, {18, 19, 20}, {25, 26, 27, 28}},
};

// Banner banks: 0 draw, 1 and 2 a player won, 3 and 4 the players' ranks.
enum : int { BANNER_DRAW = 0, BANNER_P1_WON = 1, BANNER_P2_WON = 2, BANNER_P1_RANK = 3, BANNER_P2_RANK = 4 };
// Top-rank banks.
enum : int { TOP_BOTH = 0, TOP_P1 = 1, TOP_P2 = 2 };
// Compared with resultRank, which also serves as the frame of the rank banks.
constexpr int32_t TOP_RANK_VALUE = 3;

// Poses the cells of one bank at a fixed frame. The bank stays selected on the sprite afterwards,
// so a caller that goes on to play another bank has to select that one again.
void _evaluate(CCsPlayer* sprite, int bank, int frame)
{
    sprite->SetAnimBankNo(bank);
    sprite->SetFrame(float(frame));
    sprite->CalcScene(false);
}

// Digit `place` (0 ones .. 3 thousands) of a value, with truncating arithmetic.
int _digit(int32_t value, int place)
{
    // For 4275 and place 2 this is 4275 % 1000 / 100 = 275 / 100 = 2. Higher places drop out, so a
    // target of 1234 shown in three places reads 234, and a short value gets leading zeros.
    static const int32_t kDiv[4] = {1, 10, 100, 1000};
    return value % (kDiv[place] * 10) / kDiv[place];
}

}  // namespace

void CGameUI::Create_mini_result(signed char mode, int game)
{
    // Clearing first releases the previous panel and zeroes both side flags, so when the bank is
    // not loaded the early return leaves nothing to step or draw.
    Clear_mini_result();
    if (!DataMgr_IsLoadDataBank(GAMEUI_BANK))
        return;
    miniResultCrops = CsNewCrops(GAMEUI_BANK, RESULT_CROPS, RESULT_TEXTURE);
    miniResultScene = CsNewScene(GAMEUI_BANK, RESULT_PANEL);
    miniResultPanel.Initialize(miniResultCrops, miniResultScene, 0, 1.0f, CS_DEFAULT_PRIORITY);

    // Runs twice. The first run sets the miniResult flags that the digit loop reads; the second
    // selects the panel bank again, because each _evaluate call in between has switched the sprite
    // to a digit, icon or rank bank.
    auto chooseModeBank = [&]() {
        switch (mode) {
        case 0:
            miniResult[0] = 1;
            miniResult[1] = 0;
            miniResultPanel.SetAnimBankNo(PANEL_BANK_P1_ALONE);
            break;
        case 1:
            miniResult[0] = 0;
            miniResult[1] = 1;
            miniResultPanel.SetAnimBankNo(PANEL_BANK_P2_ALONE);
            break;
        case 2:
            miniResult[0] = miniResult[1] = 1;
            miniResultPanel.SetAnimBankNo(PANEL_BANK_DRAW);
            break;
        // Any other mode shows neither side: the loop below skips both and _DrawMiniResult draws
        // nothing, although the crops and the scene exist until Clear_mini_result.
        default:
            miniResult[0] = miniResult[1] = 0;
            break;
        }
        miniResultPanel.SetFrame(0.0f);
        miniResultPanel.CalcScene(false);
    };
    chooseModeBank();

    for (int side = 0; side < GAMEUI_SIDE_NUM; side++) {
        if (!miniResult[side])
            continue;
        const PanelBanks& b = kPanelBanks[side];
        // A game number outside the table leaves the icon as it is.
        if (game >= 0 && game < GAMEUI_MINI_GAME_NUM)
            _evaluate(&miniResultPanel, b.icon, game_icon_lable[game]);
        for (int place = 0; place < 3; place++)
            _evaluate(&miniResultPanel, b.target[place], _digit(resultTarget[side], place));
        for (int place = 0; place < 3; place++)
            _evaluate(&miniResultPanel, b.combo[place], _digit(resultCombo[side], place));
        for (int place = 0; place < 4; place++)
            _evaluate(&miniResultPanel, b.score[place], _digit(resultScore[side], place));
        // The rank is used directly as the frame, with no table in between.
        _evaluate(&miniResultPanel, b.rank, resultRank[side]);
    }
    chooseModeBank();
}

// Takes 0 or 1 for the winning side and 2 for a draw. The flags set here also steer the panel,
// since _MainMiniResult picks the panel's winner bank from them when both sides are shown.
void CGameUI::Create_mini_result_goodjob(signed char side)
{
    Clear_mini_result_goodjob();
    if (!DataMgr_IsLoadDataBank(GAMEUI_BANK))
        return;
    goodjobCrops = CsNewCrops(GAMEUI_BANK, RESULT_CROPS, RESULT_TEXTURE);
    goodjobScene = CsNewScene(GAMEUI_BANK, RESULT_BANNER);
    goodjobBanner.Initialize(goodjobCrops, goodjobScene, 0, 1.0f, CS_DEFAULT_PRIORITY);
    // The top-rank sprite gets crops of its own from the same entries as the banner, so each of
    // the two can be freed without regard to the other.
    topRankCrops = CsNewCrops(GAMEUI_BANK, RESULT_CROPS, RESULT_TEXTURE);
    topRankScene = CsNewScene(GAMEUI_BANK, RESULT_TOP_RANK);
    topRank.Initialize(topRankCrops, topRankScene, 0, 1.0f, CS_DEFAULT_PRIORITY);
    topRank.SetFrame(0.0f);

    switch (side) {
    case 0:
        miniResultGoodjob[0] = 1;
        // The winner bank is evaluated before the rank bank, which is then the one left selected;
        // _MainMiniResult selects the winner bank again before it steps the banner.
        _evaluate(&goodjobBanner, BANNER_P1_WON, 0);
        _evaluate(&goodjobBanner, BANNER_P1_RANK, resultRank[0]);
        break;
    case 1:
        miniResultGoodjob[1] = 1;
        _evaluate(&goodjobBanner, BANNER_P2_WON, 0);
        _evaluate(&goodjobBanner, BANNER_P2_RANK, resultRank[1]);
        break;
    case 2:
        miniResultGoodjob[0] = miniResultGoodjob[1] = 1;
        _evaluate(&goodjobBanner, BANNER_DRAW, 0);
        _evaluate(&goodjobBanner, BANNER_P1_RANK, resultRank[0]);
        _evaluate(&goodjobBanner, BANNER_P2_RANK, resultRank[1]);
        break;
    // An unknown side leaves both flags at 0, so the banner is neither stepped nor drawn.
    default:
        break;
    }
}

void CGameUI::Clear_mini_result()
{
    miniResult[0] = miniResult[1] = 0;
    GameUI_FreeScene(&miniResultPanel, &miniResultScene);
    GameUI_Free(miniResultCrops);
}

void CGameUI::Clear_mini_result_goodjob()
{
    miniResultGoodjob[0] = miniResultGoodjob[1] = 0;
    GameUI_FreeScene(&goodjobBanner, &goodjobScene);
    GameUI_Free(goodjobCrops);
    GameUI_FreeScene(&topRank, &topRankScene);
    GameUI_Free(topRankCrops);
}

// Selects the bank again on each call before stepping, so the panel follows a result banner that
// is created after it. A sprite whose scene is null is skipped.
void CGameUI::_MainMiniResult()
{
    if (miniResultScene != nullptr) {
        // With both sides shown but no good-job flag set, no branch selects a bank and the one
        // from Create_mini_result, the draw bank for mode 2, keeps playing.
        if (miniResult[0] && miniResult[1]) {
            if (miniResultGoodjob[0] && miniResultGoodjob[1])
                miniResultPanel.SetAnimBankNo(PANEL_BANK_DRAW);
            else if (miniResultGoodjob[0])
                miniResultPanel.SetAnimBankNo(PANEL_BANK_P1_WON);
            else if (miniResultGoodjob[1])
                miniResultPanel.SetAnimBankNo(PANEL_BANK_P2_WON);
            CsStep(&miniResultPanel);
        } else if (miniResult[0]) {
            miniResultPanel.SetAnimBankNo(PANEL_BANK_P1_ALONE);
            CsStep(&miniResultPanel);
        } else if (miniResult[1]) {
            miniResultPanel.SetAnimBankNo(PANEL_BANK_P2_ALONE);
            CsStep(&miniResultPanel);
        }
    }

    if (goodjobScene != nullptr) {
        if (miniResultGoodjob[0]) {
            goodjobBanner.SetAnimBankNo(miniResultGoodjob[1] ? BANNER_DRAW : BANNER_P1_WON);
            CsStep(&goodjobBanner);
        } else if (miniResultGoodjob[1]) {
            goodjobBanner.SetAnimBankNo(BANNER_P2_WON);
            CsStep(&goodjobBanner);
        }
    }

    if (topRankScene != nullptr) {
        // A top rank counts just for a side that the panel shows, so a rank of 3 held by the
        // absent side in a one-player result has no effect.
        const bool top1 = resultRank[0] == TOP_RANK_VALUE && miniResult[0];
        const bool top2 = resultRank[1] == TOP_RANK_VALUE && miniResult[1];
        if (top1) {
            topRank.SetAnimBankNo(top2 ? TOP_BOTH : TOP_P1);
            CsStep(&topRank);
        } else if (top2) {
            topRank.SetAnimBankNo(TOP_P2);
            CsStep(&topRank);
        }
    }
}

void CGameUI::_DrawMiniResult()
{
    if (miniResult[0] || miniResult[1])
        GameUI_Draw(&miniResultPanel, miniResultScene);
    // The banner needs both sides on the panel; in a one-player result it may be created and
    // stepped but is not drawn.
    if ((miniResultGoodjob[0] || miniResultGoodjob[1]) && miniResult[0] && miniResult[1])
        GameUI_Draw(&goodjobBanner, goodjobScene);
    // The same condition as top1 or top2 in _MainMiniResult, so the sprite is drawn in just those
    // cases where a bank was selected for it.
    if ((resultRank[0] == TOP_RANK_VALUE && miniResult[0]) || (resultRank[1] == TOP_RANK_VALUE && miniResult[1]))
        GameUI_Draw(&topRank, topRankScene);
}
