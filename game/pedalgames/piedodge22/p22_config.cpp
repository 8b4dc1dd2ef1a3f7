/*
 * Holds the tuning data of the game: a flat array of settings that ConfigRead fills from defaults,
 * and constant tables looked up by level, play phase and sequence position. The tables are tied
 * together by position, so a change to one sequence usually has to be made in the throw tables and
 * the camera tables alike.
 */
#include "game/pedalgames/piedodge22/p22_config.h"

#include <cstring>

// All zero until ConfigRead has run, so it must be called before any setting is used.
float g_configData[P22_CONFIG_WORDS];

// A setting is known only by its position; inserting a value shifts every index after it.
const float g_configDefault[P22_CONFIG_WORDS] = {
    0.0f,   24.0f,  27.0f,                                   // 0-2 camera home eye
    0.0f,   18.9f,  0.0f,                                    // 3-5 camera home target
    60.0f,                                                   // 6 field of view
    0.0f,   0.0f,                                            // 7, 8
    -8.0f,  0.0f,                                            // 9, 10 players' x and z
    0.5f,   0.9f,                                            // 11 slow motion, 12 player scale
    0.0f,   -91.0f,                                          // 13, 14 enemy x and z
    -16.0f, -91.0f, 16.0f, -91.0f, -32.0f, -91.0f, 32.0f, -91.0f, 2.0f, 100.0f,  // 15-24
    1.0f,                                                    // 25 wind-up
    32.0f,  16.0f,  1.0f,                                    // 26-28
    1.0f,                                                    // 29 enemy animation speed
    65.0f,  65.0f,  65.0f,  65.0f, 100.0f, 120.0f, 65.0f, 65.0f,  // 30-37 release times
    0.0f,                                                    // 38
    30.0f,                                                   // 39 overrun frames
    10.0f,  30.0f,  60.0f,  50.0f, 100.0f, 60.0f,  30.0f,  30.0f,  // 40-47 flight times
    1.0f,   10.0f,                                           // 48 wait, 49
    8.0f,   8.0f,   8.0f,                                    // 50, 51, 52 great window
    75.0f,  0.0f,   30.0f,                                   // 53 dodge, 54-55 protection
    30.0f,  80.0f,  60.0f,                                   // 56-58 cooldown and delays
};

void ConfigRead()
{
    // Only words 0 to 55 come from the defaults. The last three are written below with the same
    // values, so editing words 56 to 58 in the default table alone changes nothing.
    std::memcpy(g_configData, g_configDefault, 56 * sizeof(float));
    g_configData[56] = 30.0f;
    g_configData[57] = 80.0f;
    g_configData[58] = 60.0f;
}

// One row per level, one column per kind of throw. Values fall or stay level from row to row:
// column 1 goes from 60 to 22, while columns 0 and 2 are constant.
const int32_t s_EnemyPieSpdTbl[P22_LEVELS][P22_THROW_KINDS] = {
    {10, 60, 60, 55, 90, 55, 60, 60}, {10, 57, 60, 52, 84, 49, 57, 57}, {10, 57, 60, 52, 84, 49, 57, 57},
    {10, 54, 60, 49, 74, 40, 54, 54}, {10, 54, 60, 49, 74, 40, 54, 54}, {10, 52, 60, 47, 66, 34, 52, 52},
    {10, 52, 60, 47, 66, 34, 52, 52}, {10, 50, 60, 45, 60, 30, 50, 50}, {10, 47, 60, 44, 57, 29, 47, 47},
    {10, 44, 60, 42, 54, 28, 44, 44}, {10, 41, 60, 41, 51, 27, 41, 41}, {10, 38, 60, 39, 48, 26, 38, 38},
    {10, 35, 60, 37, 45, 25, 35, 35}, {10, 31, 60, 35, 41, 24, 31, 31}, {10, 27, 60, 33, 37, 22, 27, 27},
    {10, 22, 60, 30, 33, 20, 22, 22},
};

const int32_t s_NormTbl[P22_LEVELS] = {12, 13, 14, 15, 16, 17, 18, 19, 20, 22, 24, 26, 28, 30, 32, 34};
// Lower than s_NormTbl at every level, for example 10 against 12 at the first and 28 against 34 at
// the last.
const int32_t s_BothNormTbl[P22_LEVELS] = {10, 11, 12, 13, 14, 15, 15, 16, 17, 19, 20, 21, 23, 25, 27, 28};

// One row per play phase. -1 fills the places after a shorter sequence, at the same positions as
// in s_ThrowTypeDistTbl, and must not be used as an index.
const int32_t s_ThrowSpeedTbl[P22_PLAY_PHASES][P22_SEQ_LEN] = {
    {1, 1, 1, -1, -1},
    {3, 0, 2, -1, -1},
    {1, 6, 5, 7, 4},
};
const int32_t s_ThrowTypeDistTbl[P22_PLAY_PHASES][P22_SEQ_LEN] = {
    {1, 1, 1, -1, -1},
    {2, 0, 1, -1, -1},
    {1, 1, 1, 1, 3},
};

// The first three are multiples of -45.5; the second equals the default enemy z of -91.
const float s_EnemyDistTbl[4] = {-45.5f, -91.0f, -136.5f, -480.0f};

namespace {

KfVectorNNGL P(float x, float y, float z)
{
    return KfVectorPoint(x, y, z);
}

// Uses one view for both ends, so the camera stands still during the entry.
S_DirectCameraStat Same(KfVectorNNGL eye, KfVectorNNGL target, float a, float b)
{
    return {eye, target, eye, target, a, b};
}

// A row no sequence entry uses: every word 0.
S_DirectCameraStat Zero()
{
    // KfVectorPoint receives only x, y and z, so w is cleared separately.
    KfVectorNNGL z = KfVectorPoint(0.0f, 0.0f, 0.0f);
    z.w = 0.0f;
    return {z, z, z, z, 0.0f, 0.0f};
}

}  // namespace

// The two zero rows match the -1 places in the second row of the throw tables.
const S_DirectCameraStat s_Phase2DirectCamTbl[P22_SEQ_LEN] = {
    Same(P(34.3f, 39.6f, 47.2f), P(17.6f, 30.2f, 20.5f), 136.5f, 1.0f),
    Same(P(0.0f, 32.5f, 21.0f), P(0.0f, 0.0f, -43.3f), 126.5f, 1.0f),
    Same(P(0.0f, 1.3f, 35.2f), P(0.0f, 14.8f, 0.0f), 126.5f, 1.0f),
    Zero(),
    Zero(),
};

// All five rows are used. The view at 24, 27 looking at 18.9 is the default home camera; the third
// row departs from it and the last one returns to it from far down the field.
const S_DirectCameraStat s_Phase3DirectCamTbl[P22_SEQ_LEN] = {
    Same(P(-45.0f, 99.9f, -32.0f), P(18.4f, 0.0f, -32.0f), 136.5f, 1.0f),
    Same(P(0.0f, 24.0f, 27.0f), P(0.0f, 18.9f, 0.0f), 126.5f, 1.0f),
    {P(0.0f, 24.0f, 27.0f), P(0.0f, 18.9f, 0.0f), P(0.0f, 4.4f, 30.0f), P(0.0f, 34.3f, -19.3f), 67.6f, 126.5f},
    Same(P(0.0f, 24.0f, 27.0f), P(0.0f, 18.9f, 0.0f), 30.5f, 1.0f),
    {P(0.0f, 24.0f, -400.0f), P(0.0f, 18.9f, -490.0f), P(0.0f, 24.0f, 27.0f), P(0.0f, 18.9f, 0.0f), 167.6f, 126.5f},
};
