/*
 * Turns the operator's setting and the game manager's changing level into table lookups for boss
 * hit points and the escape gauge of a caught player. A play begins with ResetDifficulty, which
 * writes the starting level; later lookups read that level again at each call, so a change takes
 * effect at the next one. The gauge factor sums both inputs into one index, while the input rate
 * multiplies one table by the other. Indices are bounded before use, and the tutorial bypasses the
 * level with fixed values.
 */
#include "game/app/difficulty.h"

#include <algorithm>

#include "game/app/config_mgr.h"
#include "game/app/game_mgr.h"
#include "game/app/mode_ctrl.h"
#include "game/players/player_mgr.h"

const float difficulty_general_bosshp_rate[DIFFICULTY_SETTINGS] = {0.8f, 0.9f, 1.0f, 1.1f, 1.2f};
const float difficulty_general_gacha_rate[DIFFICULTY_SETTINGS] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
const int32_t difficulty_gacha_rankcomp_system[DIFFICULTY_SETTINGS] = {-4, -2, 0, 2, 4};
const int32_t difficulty_gacha_rankcomp_game[DIFFICULTY_LEVELS] = {-8, -7, -6, -5, -4, -3, -2, -1,
                                                                  0,  1,  2,  3,  4,  5,  6,  7};
const float difficulty_gacha_inputrate_1p[DIFFICULTY_LEVELS] = {1.3f,  1.3f,  1.3f,  1.25f, 1.25f, 1.25f,
                                                               1.2f,  1.2f,  1.2f,  1.2f,  1.15f, 1.15f,
                                                               1.15f, 1.1f,  1.1f,  1.1f};
const float difficulty_gacha_inputrate_2p[DIFFICULTY_LEVELS] = {0.9f,  0.9f,  0.9f,  0.85f, 0.85f, 0.85f,
                                                               0.8f,  0.8f,  0.8f,  0.8f,  0.75f, 0.75f,
                                                               0.75f, 0.7f,  0.7f,  0.7f};
const float difficulty_pushdown_gacha_event_rate[DIFFICULTY_LEVELS] = {4.4f, 4.6f, 4.8f, 5.0f, 5.4f, 5.6f,
                                                                      5.8f, 5.9f, 6.0f, 6.1f, 6.2f, 6.4f,
                                                                      6.6f, 6.8f, 7.0f, 7.2f};
const float difficulty_gacha_rate_1p[DIFFICULTY_GAUGE_INDICES] = {
    0.45f, 0.5f, 0.55f, 0.6f, 0.65f, 0.7f, 0.75f, 0.8f, 0.85f, 0.85f, 0.9f, 0.9f,
    0.95f, 0.95f, 1.0f, 1.0f, 1.1f, 1.1f, 1.2f, 1.3f, 1.4f, 1.5f, 1.6f, 1.7f};
const float difficulty_gacha_rate_2p[DIFFICULTY_GAUGE_INDICES] = {
    0.65f, 0.7f, 0.75f, 0.8f, 0.85f, 0.9f, 0.95f, 1.0f, 1.05f, 1.1f, 1.2f, 1.3f,
    1.4f, 1.5f, 1.6f, 1.7f, 1.8f, 1.9f, 2.0f, 2.2f, 2.4f, 2.6f, 2.8f, 3.0f};

namespace {

bool tutorial() { return ModeCtrl_GetCurrentMode() == MODE_TUTORIAL; }

// A result of 2 selects the two-player tables; without a player manager the one-player tables are
// used.
bool bothPlayers() { return pPlayerMgr && pPlayerMgr->GetNowPlayer(0) == 2; }

// The game manager's level (kept inside the tables), or the default index.
int levelIndex()
{
    if (!pGameMgr)
        return DIFFICULTY_LEVEL_DEFAULT;
    return std::clamp(int(pGameMgr->level), 0, DIFFICULTY_LEVELS - 1);
}

// The operator's setting; a value outside the tables counts as the middle.
int setting()
{
    // Without a config manager the middle setting applies, whose boss factor is 1.0 and whose rank
    // shift is 0.
    const int d = pConfigMgr ? pConfigMgr->GetDifficulty() : 2;
    return d >= 0 && d < DIFFICULTY_SETTINGS ? d : 2;
}

}  // namespace

void CGameMgr::ResetDifficulty()
{
    // Setting 0 starts at level 2 and setting 4 at level 10, so the level can still move both
    // ways; a missing or invalid setting starts at 6, like the middle one.
    static const int32_t start[DIFFICULTY_SETTINGS] = {2, 4, 6, 8, 10};
    const int d = pConfigMgr ? pConfigMgr->GetDifficulty() : -1;
    level = d >= 0 && d < DIFFICULTY_SETTINGS ? start[d] : 6;
}

float Difficulty_GetBossHPRate()
{
    if (tutorial())
        return difficulty_general_bosshp_rate[2];
    return difficulty_general_bosshp_rate[setting()];
}

float Difficulty_GetGachaGaugeRate(int adjust)
{
    if (tutorial())
        return 1.0f;
    // The clamp keeps the sum inside the 24 entries. With adjust 10, level 8 and setting 4 the
    // index is 10 + 0 + 4 = 14, giving 1.0 for one player and 1.6 for two.
    const int a = std::clamp(adjust + difficulty_gacha_rankcomp_game[levelIndex()] +
                                 difficulty_gacha_rankcomp_system[setting()],
                             0, DIFFICULTY_GAUGE_INDICES - 1);
    return bothPlayers() ? difficulty_gacha_rate_2p[a] : difficulty_gacha_rate_1p[a];
}

float Difficulty_GetGachaInputRate()
{
    if (tutorial())
        return 1.0f;
    // At level 8 and setting 2 this gives 1.2 * 1.0 for one player and 0.8 * 1.0 for two.
    const int l = levelIndex();
    const float rate = bothPlayers() ? difficulty_gacha_inputrate_2p[l] : difficulty_gacha_inputrate_1p[l];
    return rate * difficulty_general_gacha_rate[setting()];
}
