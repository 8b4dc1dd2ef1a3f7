// The numbers of mini game 25: the configuration record, reset from its
// compiled-in defaults at every set-up, and the constant tables of flight
// times, gauge divisors, throw sequences, enemy depths and camera views.
#pragma once

#include <cstdint>

#include "graphics/kf_varn/kf_vector.h"

inline constexpr int P22_CONFIG_WORDS = 59;
inline constexpr int P22_LEVELS = 16;
inline constexpr int P22_THROW_KINDS = 8;
inline constexpr int P22_PLAY_PHASES = 3;
inline constexpr int P22_SEQ_LEN = 5;

// The configuration record; word N is called cN by the play.
extern float g_configData[P22_CONFIG_WORDS];
// The defaults ConfigRead copies (words 0 to 58).
extern const float g_configDefault[P22_CONFIG_WORDS];

// Restores every word of g_configData to its default.
void ConfigRead();

// Planned flight frames by level and throw kind.
extern const int32_t s_EnemyPieSpdTbl[P22_LEVELS][P22_THROW_KINDS];
// Gauge divisor by level, one player and two players.
extern const int32_t s_NormTbl[P22_LEVELS];
extern const int32_t s_BothNormTbl[P22_LEVELS];
// Throw kind and enemy distance class of each entry of the play phases'
// sequences; -1 ends a sequence.
extern const int32_t s_ThrowSpeedTbl[P22_PLAY_PHASES][P22_SEQ_LEN];
extern const int32_t s_ThrowTypeDistTbl[P22_PLAY_PHASES][P22_SEQ_LEN];
// The enemy's z by distance class.
extern const float s_EnemyDistTbl[4];

// A pair of camera views with their move durations, copied whole into the
// camera task's table views.
struct S_DirectCameraStat {
    KfVectorNNGL viewAEye;
    KfVectorNNGL viewATarget;
    KfVectorNNGL viewBEye;
    KfVectorNNGL viewBTarget;
    float viewADuration;
    float viewBDuration;
};
static_assert(sizeof(S_DirectCameraStat) == 18 * 4, "18 floats");

// Views by sequence entry of play phases 1 and 2.
extern const S_DirectCameraStat s_Phase2DirectCamTbl[P22_SEQ_LEN];
extern const S_DirectCameraStat s_Phase3DirectCamTbl[P22_SEQ_LEN];
