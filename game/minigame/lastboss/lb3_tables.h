// Constant tables of the last boss's third phase: the points the ice ball
// and the fire balls are aimed at, the volley patterns, the ice ball's
// flight rows, the boss's fire nodes and the per-level gauge and damage
// values.
#pragma once

#include <cstdint>

#include "graphics/kf_varn/kf_vector.h"

enum : int32_t {
    LB3_LEVEL_NUM = 16,
    LB3_HIT_POS_NUM = 6,
    LB3_VOLLEY_NUM = 3,
    LB3_VOLLEY_BALLS = 6,
    LB3_NO_BALL = 65535,
    LB3_FIRE_NODE_NUM = 9,
    LB3_ICE_SPEED_ROWS = 12,
};

// Centre of the points a returned ice ball is aimed at, and its offsets.
extern const KfVectorNNGL PlAYER_HIT_CENTER;
extern const KfVectorNNGL PLYER_HIT_POS_TABLE[LB3_HIT_POS_NUM];
// Offset from the camera to the centre of a volley's targets.
extern const KfVectorNNGL FIRE_BALL_SPEED_TARGET_CENTER;
// Offsets from the ice ball at which the two kicks aim.
extern const KfVectorNNGL R_FOOT_OFFSET;
extern const KfVectorNNGL BACK_FOOT_OFFSET;
// Volley cells of a 6-column, 3-row grid; LB3_NO_BALL for none.
extern const int32_t BALLPOS[LB3_VOLLEY_NUM][LB3_VOLLEY_BALLS];
// Circling frames at which volleys 0, 1 and 2 are thrown.
extern const int32_t CREATE_FIRE_BALL_TIME_TABLE[LB3_VOLLEY_NUM];
// The boss's attack sequence.
extern const int32_t State_Table[3];
// Model nodes that carry the fire; the body test skips them.
extern const int32_t FIRE_NODE[LB3_FIRE_NODE_NUM];
// Both players' gauge sum that sends the boss into its final cycle.
extern const float Attack07;

struct IceBallSpeedRow {
    float speedX;
    float speedY;
    float frames;
};
extern const IceBallSpeedRow ICEBALLSPEEDTABLE[LB3_ICE_SPEED_ROWS];

extern const float ICE_COLLISION_HURT_BOSS[LB3_LEVEL_NUM];
extern const float HIT_BOSS_HEART_PID_ONE[LB3_LEVEL_NUM];
extern const float HIT_BOSS_HEART_PID_Both[LB3_LEVEL_NUM];
extern const float BOSS_HURT_BONUS_ONE_PLAYER[LB3_LEVEL_NUM];
extern const float BOSS_HURT_BONUS_TWO_PLAYERS[LB3_LEVEL_NUM];
extern const float ATK05_CANCEL_ONE_PLAYER[LB3_LEVEL_NUM];
extern const float ATK05_CANCEL_TWO_PLAYERS[LB3_LEVEL_NUM];
extern const float ATK06_CANCEL_ONE_PLAYER[LB3_LEVEL_NUM];
extern const float ATK06_CANCEL_TWO_PLAYERS[LB3_LEVEL_NUM];
extern const float ATK07_A_CANCEL_ONE_PLAYER[LB3_LEVEL_NUM];
extern const float ATK07_A_CANCEL_TWO_PLAYERS[LB3_LEVEL_NUM];
// The second final-attack tables are the first ones.
extern const float (&ATK07_B_CANCEL_ONE_PLAYER)[LB3_LEVEL_NUM];
extern const float (&ATK07_B_CANCEL_TWO_PLAYERS)[LB3_LEVEL_NUM];

// The return point of a shielded ice ball for a draw of KfRandomI(7): the
// draw 6 lies past the six rows and takes row 0.
KfVectorNNGL Lb3_HitPoint(int draw);
