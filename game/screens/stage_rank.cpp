/*
 * Grades a player on accuracy, headshots and score, turns the three ranks into points and the
 * points into one stage rank. CalcPlayerInfo is not a pure query: for a player in play it also
 * sends bonus and rank messages through the player manager. Result_SetPlayerRank calls it for
 * those messages alone and drops the records. Rank 0 is best, and the limit tables fall from left
 * to right, so the first limit reached decides.
 */
#include "game/screens/stage_rank.h"

#include "game/app/game_mgr.h"
#include "game/players/player.h"
#include "game/players/player_mgr.h"

const float result_ranktable_accuracy[5] = {70.0f, 62.0f, 54.0f, 46.0f, 0.0f};
const float result_ranktable_headshot[5] = {3.5f, 1.8f, 0.9f, 0.3f, -99.0f};
// Indexed by stage, while the other tables here are indexed by rank.
const int32_t result_ranktable_score[6] = {32000, 38000, 32000, 26000, 20500, 16000};
const float result_ranktable_scorerate[5] = {193.0f, 143.0f, 100.0f, 75.0f, 0.0f};
// Three best ranks give 24 points, just enough for stage rank 0; three worst give 3, which only
// the -99 limit accepts, so stage rank 5.
const int32_t result_rankpoint[5] = {8, 6, 4, 2, 1};
const int32_t result_ranktable_point[6] = {24, 18, 14, 10, 6, -99};
const int32_t result_bonuslife[6] = {2, 1, 1, 0, 0, 0};

namespace {

constexpr int32_t kScoreCap = 9999999;
constexpr int kStageNum = 6;

int32_t _cap(int64_t v) { return v > kScoreCap ? kScoreCap : int32_t(v); }

// The first rank whose limit the value reaches; 4 when none does.
int _rankOf(float value, const float* limits)
{
    for (int i = 0; i < 5; i++)
        if (value >= limits[i])
            return i;
    return 4;
}

}  // namespace

int CalcPlayerInfo(TRESULTPLAYERINFO* info, int p)
{
    *info = TRESULTPLAYERINFO{};
    const int stage = pGameMgr ? pGameMgr->stage : 0;
    // The table of stage scores covers stages 0 to 5; another stage number
    // reads row 0 rather than memory past the table.
    const int row = stage >= 0 && stage < kStageNum ? stage : 0;
    CPlayerMgr* mgr = pPlayerMgr;
    CPlayer* player = mgr && (p == 0 || p == 1) ? mgr->players[p] : nullptr;
    // Reads 0 when there is no player, so the record is still filled completely.
    auto param = [&](int type, int index) { return player ? player->GetPlayerParam(type, index, 0) : 0; };
    const int now = mgr ? mgr->GetNowPlayer(0) : -1;

    const bool inPlay = mgr && (now == 2 || now == p);
    info->inPlay = inPlay ? 1u : 0u;
    info->rankPoints = 0;

    // Pays only while this stage has no recorded rank, which stops a later call from paying again
    // once one is recorded. With 2 lives and 3 items it sends 1400 and 900.
    if (inPlay && player && param(16, stage) == RESULT_NO_RANK) {
        mgr->SendMessage(p, 0, RESULT_LIFE_BONUS * param(1, 0), 0);
        mgr->SendMessage(p, 0, RESULT_ITEM_BONUS * param(2, 0), 0);
    }

    info->shots = param(3, 0);
    info->hits = param(4, 0);
    float accuracy = 0.0f;
    // No shots means 0 percent rather than a division by zero; 12 hits from 10 shots would give
    // 120 and are cut to 100.
    if (info->shots > 0) {
        accuracy = float(info->hits) / float(info->shots) * 100.0f;
        if (accuracy > 100.0f)
            accuracy = 100.0f;
    }
    info->accuracy = accuracy;

    for (int k = 0; k < 4; k++)
        info->headshots[k] = param(8, 2 + k);
    const int32_t plain = param(8, 1);
    const int64_t divisor = int64_t(plain) + info->headshots[0] + info->headshots[1] + info->headshots[2] +
                            info->headshots[3];
    // Plain hits count in the divisor but weigh nothing. With 4 plain and 2, 1, 1, 0 headshots the
    // sum is 2 + 2 + 4 = 8 over 8, a rate of 1.0 and headshot rank 2.
    const int64_t weighted =
        int64_t(info->headshots[0]) + 2 * int64_t(info->headshots[1]) + 4 * int64_t(info->headshots[2]) +
        8 * int64_t(info->headshots[3]);
    info->headshotRate = divisor > 0 ? float(weighted) / float(divisor) : 0.0f;

    info->totalScore = _cap(param(0, 0));
    int64_t sum = 0;
    for (int i = 0; i <= stage; i++)
        sum += param(9, i);
    info->stageSum = _cap(sum);

    info->accuracyRank = _rankOf(info->accuracy, result_ranktable_accuracy);
    info->headshotRank = _rankOf(info->headshotRate, result_ranktable_headshot);
    // When now is 2 each player is held to half the base. In stage 0 rank 0 then needs 30880
    // points instead of 61760, measured on totalScore, not stageSum.
    const float share = now == 2 ? 0.5f : 1.0f;
    const float base = float(result_ranktable_score[row]) * share;
    info->scoreRank = 4;
    for (int k = 0; k < 5; k++) {
        if (float(info->totalScore) >= result_ranktable_scorerate[k] * base / 100.0f) {
            info->scoreRank = k;
            break;
        }
    }
    info->rankPoints = result_rankpoint[info->accuracyRank] + result_rankpoint[info->headshotRank] +
                       result_rankpoint[info->scoreRank];
    info->stageRank = 5;
    for (int l = 0; l < 6; l++) {
        if (info->rankPoints >= result_ranktable_point[l]) {
            info->stageRank = l;
            break;
        }
    }
    // A player not in play keeps the 0 bonus lives from the reset and gets no message, yet his
    // rank is still returned.
    if (inPlay) {
        info->bonusLives = result_bonuslife[info->stageRank];
        mgr->SendMessage(p, 15, stage, info->stageRank);
    }
    return info->stageRank;
}

void Result_SetPlayerRank()
{
    TRESULTPLAYERINFO scratch;
    CalcPlayerInfo(&scratch, 0);
    CalcPlayerInfo(&scratch, 1);
}
