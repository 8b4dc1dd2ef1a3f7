// The stage-1 boss's motion tables: one small constant table per attack,
// each row a motion with what starts with it, how its start is placed against
// the camera motion, and how many loops the state waits for.
#pragma once

#include <cstdint>

struct ST1BOSS_MOTION_ROW {
    int32_t motion;  // -1 ends the table
    int32_t event;   // 10/100: locked to camera frame 630; 40/50: the kick effects
    int32_t start;   // start mode: 0, 1, 2, 1000, 2000, 3000
    int32_t loops;   // loops the state waits for; 10000 repeats until it moves on
};
static_assert(sizeof(ST1BOSS_MOTION_ROW) == 16, "four words");

enum : int32_t {
    ST1BOSS_EVENT_CAM_LOCK = 10,
    ST1BOSS_EVENT_CAM_LOCK2 = 100,
    ST1BOSS_EVENT_KICK = 40,
    ST1BOSS_EVENT_KICK2 = 50,
    ST1BOSS_START_CHAIN = 0,
    ST1BOSS_START_ZERO = 1,
    ST1BOSS_START_CAMERA = 2,
    ST1BOSS_START_ONCE = 1000,
    ST1BOSS_START_RESET = 2000,
    ST1BOSS_START_ONCE2 = 3000,
    ST1BOSS_LOOPS_FOREVER = 10000,
};

// Camera frame that the locked motions are aligned to.
inline constexpr float ST1BOSS_CAM_LOCK_FRAME = 630.0f;

extern const ST1BOSS_MOTION_ROW m_PRESTARTtbl[2];
extern const ST1BOSS_MOTION_ROW m_AREA01tbla[5];
extern const ST1BOSS_MOTION_ROW m_AREA01tblb[6];
extern const ST1BOSS_MOTION_ROW m_AREA01tblc[5];
extern const ST1BOSS_MOTION_ROW m_AREA01Release[3];
extern const ST1BOSS_MOTION_ROW m_AREA03tbl[5];
extern const ST1BOSS_MOTION_ROW m_AREA03Release[2];
extern const ST1BOSS_MOTION_ROW m_AREA04tbl04a[6];
extern const ST1BOSS_MOTION_ROW m_AREA04tbl04b[5];
extern const ST1BOSS_MOTION_ROW m_AREA04Release[3];
extern const ST1BOSS_MOTION_ROW m_AREA06tbl03a[3];
extern const ST1BOSS_MOTION_ROW m_AREA06tbl03b[3];
extern const ST1BOSS_MOTION_ROW m_AREA06tbl03c[4];
extern const ST1BOSS_MOTION_ROW m_AREA06tbl03d[3];
extern const ST1BOSS_MOTION_ROW m_02Down[3];
extern const ST1BOSS_MOTION_ROW m_SUBWEAPONtblC[3];
extern const ST1BOSS_MOTION_ROW m_SUBWEAPONtblL[3];
extern const ST1BOSS_MOTION_ROW m_SUBWEAPONtblR[3];

// 1 when starting the motion leaves the boss's chain sound playing.
int St1Boss_KeepsChainSound(int motion);
