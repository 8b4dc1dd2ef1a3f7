// The target-value counter's tables: entry side x 30 + mini game number.
// requirement_cp gives the bank 112 scene of the counter, the others the
// animation banks of that scene.
#pragma once

#include <cstdint>

inline constexpr int TARGET_VALUE_GAME_NUM = 30;
inline constexpr int TARGET_VALUE_TABLE_NUM = 60;

extern const int32_t requirement_cp[TARGET_VALUE_TABLE_NUM];
extern const int32_t in_game_in[TARGET_VALUE_TABLE_NUM];
extern const int32_t in_game_loop[TARGET_VALUE_TABLE_NUM];
extern const int32_t in_game_count_S1[TARGET_VALUE_TABLE_NUM];
extern const int32_t in_game_count_S10[TARGET_VALUE_TABLE_NUM];
extern const int32_t in_game_count_S100[TARGET_VALUE_TABLE_NUM];
extern const int32_t in_game_count_L1[TARGET_VALUE_TABLE_NUM];
extern const int32_t in_game_count_L10[TARGET_VALUE_TABLE_NUM];
extern const int32_t in_game_count_L100[TARGET_VALUE_TABLE_NUM];
extern const int32_t in_game_count_L_hit[TARGET_VALUE_TABLE_NUM];
extern const int32_t in_game_icon_loop[TARGET_VALUE_TABLE_NUM];
extern const int32_t in_game_icon_hit[TARGET_VALUE_TABLE_NUM];
extern const int32_t intoroduction[TARGET_VALUE_TABLE_NUM];
extern const int32_t intoroduction_count_1[TARGET_VALUE_TABLE_NUM];
extern const int32_t intoroduction_count_10[TARGET_VALUE_TABLE_NUM];
extern const int32_t intoroduction_count_100[TARGET_VALUE_TABLE_NUM];

// Whether the tables give the game three digits, and whether its counter is
// drawn with three (game 27 has the banks but is drawn with two).
bool TargetValue_TableThreeDigits(int game);
bool TargetValue_DrawThreeDigits(int game);
