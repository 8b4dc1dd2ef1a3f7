// The stage rank of each player at a stage end: shot accuracy, a weighted
// headshot rate and the score give rank points and a rank from 0 (best) to
// 5; the same calculation pays the once-per-stage bonus for the lives and
// items left and tells each player in play his rank.
#pragma once

#include <cstdint>

// One player's stage result.
struct TRESULTPLAYERINFO {
    uint32_t inPlay;
    int32_t shots;
    int32_t hits;
    float accuracy;  // percent, 0 to 100
    int32_t accuracyRank;
    int32_t headshots[4];  // first, second, third, fourth-or-later of a chain
    float headshotRate;
    int32_t headshotRank;
    int32_t totalScore;  // capped at 9,999,999
    int32_t stageSum;    // stages 0 to the current one, capped
    int32_t scoreRank;
    int32_t rankPoints;
    int32_t stageRank;
    int32_t bonusLives;
};
static_assert(sizeof(TRESULTPLAYERINFO) == 17 * 4, "17 words");

extern const float result_ranktable_accuracy[5];
extern const float result_ranktable_headshot[5];
extern const int32_t result_ranktable_score[6];
extern const float result_ranktable_scorerate[5];
extern const int32_t result_rankpoint[5];
extern const int32_t result_ranktable_point[6];
extern const int32_t result_bonuslife[6];

enum : int {
    RESULT_LIFE_BONUS = 700,
    RESULT_ITEM_BONUS = 300,
    RESULT_NO_RANK = 6,
};

// Fills the record of player 0 or 1 and applies the bonus and the rank to
// a player in play; the stage rank.
int CalcPlayerInfo(TRESULTPLAYERINFO* info, int player);
// CalcPlayerInfo for player 0, then player 1, into scratch records.
void Result_SetPlayerRank();
