// The combo counter's digit tables: entry side x 10 + digit gives the
// animation bank that shows the digit in the first, second and third slot.
#pragma once

#include <cstdint>

inline constexpr int COMBO_TABLE_NUM = 20;
extern const int32_t Combo_hundred[COMBO_TABLE_NUM];
extern const int32_t Combo_ten[COMBO_TABLE_NUM];
extern const int32_t Combo_one[COMBO_TABLE_NUM];
