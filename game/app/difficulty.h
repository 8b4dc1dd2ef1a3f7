// Difficulty: the operator's setting (0 easiest to 4 hardest) fixes the
// starting level and scales some values for the whole play; the game
// manager's dynamic level (0 to 15) follows wins and losses. The lookups turn
// both into the boss hit-point factor and the escape gauge of a caught
// player; the player manager reads the push-down table directly.
#pragma once

#include <cstdint>

enum : int32_t {
    DIFFICULTY_SETTINGS = 5,
    DIFFICULTY_LEVELS = 16,
    DIFFICULTY_GAUGE_INDICES = 24,
    // The level index used without a game manager and in the tutorial.
    DIFFICULTY_LEVEL_DEFAULT = 8,
};

extern const float difficulty_general_bosshp_rate[DIFFICULTY_SETTINGS];
extern const float difficulty_general_gacha_rate[DIFFICULTY_SETTINGS];
extern const int32_t difficulty_gacha_rankcomp_system[DIFFICULTY_SETTINGS];
extern const int32_t difficulty_gacha_rankcomp_game[DIFFICULTY_LEVELS];
extern const float difficulty_gacha_inputrate_1p[DIFFICULTY_LEVELS];
extern const float difficulty_gacha_inputrate_2p[DIFFICULTY_LEVELS];
extern const float difficulty_pushdown_gacha_event_rate[DIFFICULTY_LEVELS];
extern const float difficulty_gacha_rate_1p[DIFFICULTY_GAUGE_INDICES];
extern const float difficulty_gacha_rate_2p[DIFFICULTY_GAUGE_INDICES];

// The boss hit-point factor by the operator's setting (1.0 in the tutorial).
float Difficulty_GetBossHPRate();
// The escape-gauge factor of a catch for the catching side's rate index.
float Difficulty_GetGachaGaugeRate(int adjust);
// The weight of one swing against the escape gauge.
float Difficulty_GetGachaInputRate();
