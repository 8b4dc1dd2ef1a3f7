// The result of a won mini game: both players scored and ranked against the
// game's thresholds, the ranks booked and the scores recorded with the game
// manager, and the result screen with its tallies, rank sounds and voices.
#include <algorithm>

#include "game/app/config_mgr.h"
#include "game/app/game_continue.h"
#include "game/app/game_links.h"
#include "game/app/game_mgr.h"
#include "game/hud/game_ui.h"
#include "game/minigame/mini_game.h"
#include "game/minigame/mini_game_local.h"

using namespace mg;

namespace {

// Indexed by side, then by rank code. The codes do not run from worst to best: CalcMiniResult
// gives 3 to the top band, then 0, 1 and 2 going down.
const int32_t kRankSe[2][4] = {{872114, 872116, 872118, 872120}, {872115, 872117, 872119, 872121}};
const int32_t kRankVoice[4] = {872094, 872095, 872096, 872097};

void rankSound(const CMiniGame* g, int side)
{
    // The range check keeps an unexpected rank from indexing past the four entries of the tables;
    // such a rank plays nothing.
    const int r = g->rank[side];
    if (r < 0 || r > 3)
        return;
    sePlay(kRankSe[side][r]);
    sePlay(kRankVoice[r]);
}

}  // namespace

void CMiniGame::CalcMiniResult()
{
    const int kind = Row(gameNo).kind;
    // The last boss is scored over two stretches. Sub-phase 0 stores both players' values in the
    // game manager, and sub-phase 4 adds the stored hits to the new ones but keeps the larger
    // combo: 40 then 25 hits make 65, combos 12 and 9 make 12.
    if (kind == MINIGAME_KIND_LAST_BOSS) {
        if (subPhase == 0) {
            if (pGameMgr)
                for (int p = 0; p < 2; p++) {
                    pGameMgr->comboSum[p] = targetValue[p];
                    pGameMgr->comboBest[p] = maxCombo[p];
                }
        } else if (subPhase == 4) {
            for (int p = 0; p < 2; p++) {
                targetValue[p] += pGameMgr ? pGameMgr->comboSum[p] : -1;
                maxCombo[p] = std::max(maxCombo[p], pGameMgr ? pGameMgr->comboBest[p] : -1);
            }
        }
    }
    int row = gameNo;
    // The last boss has a threshold row for each stretch instead of the one under its own number.
    if (gameNo == MINIGAME_LAST_BOSS)
        row = subPhase == 0 ? 26 : subPhase == 4 ? 28 : 29;
    // Each row holds two sets of numbers, the second starting at RESULT_RANK_GROUP for two-player
    // games.
    const int32_t* set = MiniGame_ValidNo(row) ? &g_ResultRankTbl[row][playerMode == 2 ? RESULT_RANK_GROUP : 0]
                                               : nullptr;
    int levels[2] = {0, 0};
    for (int p = 0; p < 2; p++) {
        const int t1 = set ? set[1] : 0, t2 = set ? set[2] : 0, t3 = set ? set[3] : 0;
        const int wT = set ? set[4] : 0, wC = set ? set[5] : 0;
        // Weighted sum of hits and best combo, capped at 9990. The tests below run from the
        // highest threshold down, so the first one met decides: with thresholds 1000, 2000 and
        // 3000, a score of 2500 gets rank 0 and level 2.
        score[p] = std::min(9990, targetValue[p] * wT + maxCombo[p] * wC);
        if (score[p] >= t3) {
            rank[p] = 3, levels[p] = 3;
        } else if (score[p] >= t2) {
            rank[p] = 0, levels[p] = 2;
        } else if (score[p] >= t1) {
            rank[p] = 1, levels[p] = 1;
        } else {
            rank[p] = 2, levels[p] = 0;
        }
    }
    if (pConfigMgr) {
        // The histogram takes levels, which rise with the score, not rank codes. A side that is
        // not playing is passed as -1.
        if (Playing(0) && Playing(1))
            pConfigMgr->SetBookRankHistogram(2, gameNo, levels[0], levels[1]);
        else if (Playing(0))
            pConfigMgr->SetBookRankHistogram(0, gameNo, levels[0], -1);
        else if (Playing(1))
            pConfigMgr->SetBookRankHistogram(1, gameNo, -1, levels[1]);
    }
    int slot = -1;
    if (pGameMgr) {
        // Clamped because the stage indexes a table below; games of other kinds use the clear
        // count as their slot.
        const int stage = std::clamp(pGameMgr->stage, 0, GM_STAGE_NUM - 1);
        slot = kind == MINIGAME_KIND_BOSS || kind == MINIGAME_KIND_LAST_BOSS ? s_StageMiniGameNumberTbl[stage]
                                                                            : pGameMgr->clearCount;
    }
    GmMgr_RecordScore(gameNo, slot, score[0], score[1]);
}

void CMiniGame::mini_result_init()
{
    // Must come first: the screen fields below copy the scores and ranks it computes.
    CalcMiniResult();
    for (int p = 0; p < 2; p++) {
        shownTarget[p] = targetValue[p];
        shownCombo[p] = maxCombo[p];
    }
    if (!g_pGameUI)
        return;
    CGameUI* ui = g_pGameUI;
    for (int p = 0; p < 2; p++) {
        ui->resultScore[p] = score[p];
        ui->resultRank[p] = rank[p];
        ui->resultCombo[p] = maxCombo[p];
        ui->resultTarget[p] = targetValue[p];
    }
    ui->Create_mini_result(playerMode, gameNo);
    int banner = playerMode;
    // With one player the mode itself names the side. With two, the higher score wins, and a tie
    // gives 2: 5200 against 4800 gives 0.
    if (playerMode == 2)
        banner = score[0] > score[1] ? 0 : score[1] > score[0] ? 1 : 2;
    ui->Create_mini_result_goodjob(static_cast<signed char>(banner));
}

void CMiniGame::mini_result_main()
{
    // The first call sets up the screen and starts the steps. resultFrame is not reset here, so
    // the times below count from the value it holds on entry.
    if (resultStep == 0) {
        mini_result_init();
        resultSeStep = 0;
        sePlay(playerMode == 0 ? 872122 : 872123);
        resultStep = 1;
    } else {
        resultFrame = int(float(resultFrame) + Scale());
        if (resultStep == 1 && resultFrame > 30) {
            if (playerMode == 2)
                sePlay(872122);
            resultStep = 2;
        } else if (resultStep == 2 && resultFrame > 245) {
            resultStep = 3;
        } else if (resultStep == 3 && resultFrame > 280) {
            // resultStep stays at 3, so this branch repeats on each further call until the phase
            // changes.
            EndPause();
            if (gameNo == MINIGAME_LAST_BOSS) {
                if (g_pGameUI) {
                    g_pGameUI->Clear_mini_result();
                    g_pGameUI->Clear_mini_result_goodjob();
                }
                nextPhase = MG_CLEAR;
            } else {
                nextPhase = MG_CLOSE;
            }
        }
    }
    static const int kMarks[7] = {55, 75, 95, 115, 145, 185, 245};
    // The step is tested before it indexes kMarks, which has seven entries. At most one mark is
    // handled per call, so after a long frame the overdue sounds follow on later calls.
    if (resultSeStep > 6 || resultFrame <= kMarks[resultSeStep])
        return;
    switch (resultSeStep) {
    case 0:
    case 1:
    case 2: sePlay(872092); break;
    // A two-player game announces side 1 here, at 115, and side 0 at the next mark, 145, so the
    // two ranks do not overlap.
    case 3: rankSound(this, playerMode == 0 ? 0 : 1); break;
    case 4:
        if (playerMode == 2)
            rankSound(this, 0);
        break;
    case 5:
        if (playerMode == 2) {
            // Both tests include equality, so a tie plays both sounds.
            if (score[0] >= score[1])
                sePlay(872112);
            if (score[1] >= score[0])
                sePlay(872113);
        }
        break;
    // Step 6 is silent; passing it raises the counter to 7, which ends the sequence.
    default: break;
    }
    resultSeStep++;
}
