// The route maps of the four stages: the signs offered at each step, their
// aim rectangles and marker points, the signs filled in at random at stage
// start, the path segments the map draws, the approaching-enemy marker's
// stops, and the title voices of the mini games.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/kf_varn/kf_vector.h"

enum : int32_t {
    SELECT_STAGE_NUM = 4,
    SELECT_STEP_NUM = 4,
    SELECT_ROW_NUM = 3,
    PATH_STATE_NUM = 14,
    SELECT_RANDOM_NUM = 6,
};

// Sign states shown by the HUD.
enum : int32_t {
    SIGN_HIDDEN = 0,
    SIGN_OPEN = 1,
    SIGN_CHOSEN = 3,
    SIGN_CLOSED = 4,
};

struct SELECT_TBL {
    int32_t gameNo;  // -1 no game at this row
    int32_t sign;
    float rect[4];   // x0, y0, x1, y1 inclusive; -1 not aimable
    float marker[2];
    float marker2[2];
};
static_assert(sizeof(SELECT_TBL) == 40, "a selection row is ten words");

extern SELECT_TBL g_SelectTbl[SELECT_STAGE_NUM][SELECT_STEP_NUM][SELECT_ROW_NUM];
extern const int32_t s_SelectRandomTbl[SELECT_RANDOM_NUM][3];
extern int32_t g_PathState[PATH_STATE_NUM];
extern KfVectorNNGL g_EnemyPosTbl[SELECT_STAGE_NUM][4];
extern const float s_EnemyStartX[SELECT_STAGE_NUM];
extern const int32_t s_MiniGameSETbl[31];

// Selection banks.
enum : int32_t {
    BANK_MINISELECT = 115,
    BANK_SELECT_ST01 = 232,  // 232 to 235
    BANK_SE_SELECT = 193,
};

// Sounds and cues of the selection.
enum : int32_t {
    SE_SELECT_WARNING = 872009,
    SE_SELECT_DECIDE1 = 1716986,
    SE_SELECT_DECIDE2 = 1716944,
    SE_SELECT_LIGHT = 1716939,
    SELECT_TIME = 1800,
    SELECT_WARNING_TIME = 600,
};

// 1 when the row names a game that is neither a stage boss nor the last boss.
int GmMgr_IsSelectPosValid(int stage, int step, int row);
// Sets the HUD's selection decided flag (kept here while there is no HUD).
void GmMgr_SetSelectDecided(int on);
// The HUD's time display for a countdown in frames: seconds and hundredths,
// then the warning animation in the last ten seconds.
void GmMgr_ShowTime(float timer);
// The selection's and the name entry's time display made for a countdown of
// `frames` and shown on its digits (the warning off), the warning's second
// sprite armed for the last ten seconds.
void GmMgr_StartTime(float frames);
