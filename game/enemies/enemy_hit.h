// The hit sounds of the enemies: per hit-sound kind 0 to 6 three sound ids,
// one picked at random; kind 0 plays nothing.
#pragma once

#include <cstdint>

enum : int {
    ENEMY_HIT_SOUND_KINDS = 7,
    ENEMY_HIT_SOUND_COLUMNS = 3,
};

extern const int32_t g_HitSndTbl[ENEMY_HIT_SOUND_KINDS * ENEMY_HIT_SOUND_COLUMNS];
