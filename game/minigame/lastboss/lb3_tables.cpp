/*
 * Defines the fixed numbers that aim and pace the phase, and one function that turns a random draw
 * into a point in space. Tables with LB3_LEVEL_NUM entries are indexed by a level from 0 to 15,
 * with separate rows for one and two players where the two differ in kind. The vectors are filled
 * by calls to a function that is not constexpr, so static initialisers in other source files
 * cannot count on them being ready.
 */
#include "game/minigame/lastboss/lb3_tables.h"

namespace {

// Sets w to 1 for offsets as well as points, so code that adds two of these must add x, y and z
// alone, as Lb3_HitPoint does.
KfVectorNNGL point(float x, float y, float z)
{
    KfVectorNNGL v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.w = 1.0f;
    return v;
}

}  // namespace

const KfVectorNNGL PlAYER_HIT_CENTER = point(0, 200, -1000);
const KfVectorNNGL PLYER_HIT_POS_TABLE[LB3_HIT_POS_NUM] = {point(0, 0, 0),    point(80, 0, 0),  point(-80, 0, 0),
                                                           point(0, -40, 0),  point(60, -20, 0), point(0, -90, 0)};
const KfVectorNNGL FIRE_BALL_SPEED_TARGET_CENTER = point(0, 0.8f, -15);
const KfVectorNNGL R_FOOT_OFFSET = point(23, 73, 0);
const KfVectorNNGL BACK_FOOT_OFFSET = point(30, -50, 0);

// The third row has its empty cells in the middle, so a reader must skip LB3_NO_BALL and go on,
// not stop at the first one.
const int32_t BALLPOS[LB3_VOLLEY_NUM][LB3_VOLLEY_BALLS] = {
    {12, 7, 2, LB3_NO_BALL, LB3_NO_BALL, LB3_NO_BALL},
    {17, 10, 3, LB3_NO_BALL, LB3_NO_BALL, LB3_NO_BALL},
    {0, 1, LB3_NO_BALL, LB3_NO_BALL, 4, 5},
};
const int32_t CREATE_FIRE_BALL_TIME_TABLE[LB3_VOLLEY_NUM] = {190, 210, 300};
const int32_t State_Table[3] = {0, 7, 12};
const int32_t FIRE_NODE[LB3_FIRE_NODE_NUM] = {23, 96, 97, 98, 99, 102, 103, 104, 105};
const float Attack07 = 0.6f;

const IceBallSpeedRow ICEBALLSPEEDTABLE[LB3_ICE_SPEED_ROWS] = {
    {5, 2, 120}, {-5, 2, 110}, {2, 2, 100},   {-3, 2, 90}, {4, 5, 80},  {-5.5f, 2, 70},
    {5, 2, 70},  {-4, 2, 70},  {4.5f, 2, 70}, {-3, 2, 70}, {5, 2, 70},  {-2, 2, 30},
};

// Spreads four values over the 16 levels: a for levels 0-6, b for 7-9, c for 10-14 and d for 15.
// In BOSS_HURT_BONUS_ONE_PLAYER, level 8 therefore reads 110.
#define LB3_LEVELS_BY_BAND(a, b, c, d) {a, a, a, a, a, a, a, b, b, b, c, c, c, c, c, d}

const float ICE_COLLISION_HURT_BOSS[LB3_LEVEL_NUM] = LB3_LEVELS_BY_BAND(0.1f, 0.1f, 0.1f, 0.1f);
const float HIT_BOSS_HEART_PID_ONE[LB3_LEVEL_NUM] = LB3_LEVELS_BY_BAND(0.00125f, 1.0f / 1200.0f, 0.000625f, 0.0005f);
// Each band is twice the value of the one-player table above; keep the pair in step when changing
// either.
const float HIT_BOSS_HEART_PID_Both[LB3_LEVEL_NUM] = LB3_LEVELS_BY_BAND(0.0025f, 1.0f / 600.0f, 0.00125f, 0.001f);
const float BOSS_HURT_BONUS_ONE_PLAYER[LB3_LEVEL_NUM] = LB3_LEVELS_BY_BAND(70, 110, 150, 190);
const float BOSS_HURT_BONUS_TWO_PLAYERS[LB3_LEVEL_NUM] = LB3_LEVELS_BY_BAND(70, 110, 150, 190);

#undef LB3_LEVELS_BY_BAND

// Each entry is 100 divided by a whole number and rounded up, so that the whole number of steps
// reaches 100: 12 times 8.34 is 100.08, where 8.33 would stop at 99.96.
const float ATK05_CANCEL_ONE_PLAYER[LB3_LEVEL_NUM] = {10,   8.34f, 8.34f, 7.15f, 7.15f, 6.25f, 6.25f, 5,
                                                      4.17f, 3.58f, 3.34f, 3.13f, 2.95f, 2.78f, 2.64f, 2.5f};
const float ATK05_CANCEL_TWO_PLAYERS[LB3_LEVEL_NUM] = {14.3f, 10,    8.34f, 8.34f, 7.15f, 7.15f, 6.25f, 6.25f,
                                                       5,     4.17f, 3.58f, 3.34f, 3.13f, 2.95f, 2.78f, 2.64f};
const float ATK06_CANCEL_ONE_PLAYER[LB3_LEVEL_NUM] = {7.15f, 6.25f, 6.25f, 5.56f, 5.56f, 5,  5,     4.17f,
                                                      3.58f, 3.13f, 2.86f, 2.5f,  2.23f, 2,  1.82f, 1.67f};
const float ATK06_CANCEL_TWO_PLAYERS[LB3_LEVEL_NUM] = {10,    7.15f, 6.25f, 6.25f, 5.56f, 5.56f, 5, 5,
                                                       4.17f, 3.58f, 3.13f, 2.86f, 2.5f,  2.23f, 2, 1.82f};
const float ATK07_A_CANCEL_ONE_PLAYER[LB3_LEVEL_NUM] = {16.7f, 10,    10,    8.34f, 8.34f, 7.15f, 7.15f, 5.56f,
                                                        5.56f, 5,     4.55f, 4.17f, 3.85f, 3.58f, 3.34f, 2.86f};
const float ATK07_A_CANCEL_TWO_PLAYERS[LB3_LEVEL_NUM] = {10,    6.25f, 6.25f, 5,     5,     4.17f, 4.17f, 3.13f,
                                                         3.13f, 2.86f, 2.64f, 2.5f,  2.39f, 2.28f, 2.18f, 2};
// A reference to the same array, not a copy, so an edit to the A table changes B too.
const float (&ATK07_B_CANCEL_ONE_PLAYER)[LB3_LEVEL_NUM] = ATK07_A_CANCEL_ONE_PLAYER;
const float (&ATK07_B_CANCEL_TWO_PLAYERS)[LB3_LEVEL_NUM] = ATK07_A_CANCEL_TWO_PLAYERS;

// Adds the drawn offset to the centre: draw 4 gives (60, 180, -1000). Row 0 is a zero offset, so a
// draw outside the table aims at the centre itself.
KfVectorNNGL Lb3_HitPoint(int draw)
{
    const int row = draw >= 0 && draw < LB3_HIT_POS_NUM ? draw : 0;
    KfVectorNNGL p = PlAYER_HIT_CENTER;
    p.x += PLYER_HIT_POS_TABLE[row].x;
    p.y += PLYER_HIT_POS_TABLE[row].y;
    p.z += PLYER_HIT_POS_TABLE[row].z;
    return p;
}
