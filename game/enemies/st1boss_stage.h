// The stage-1 boss fight's stage script: a chase through a corridor built of
// repeated background segments. The camera runs along camera motions of bank
// 239 block by block; each block places its segments ahead of the camera and
// moves the camera motion to the segment's origin, so a block can repeat
// until the boss AI reports its damage goal. After block 03 the route forks
// at random (blocks 04-06 or 07-09); the last block repeats until the boss's
// hit points are gone, and the script ends.
#pragma once

#include <cstdint>

#include "game/enemies/boss_mgr.h"
#include "graphics/kf_varn/kf_vector.h"

enum : int32_t {
    ST1BOSS_CAM_BANK = 239,
    ST1BOSS_PACKAGE_BANK = 254,
    ST1BOSS_ID_A = 320,
    ST1BOSS_ID_B = 321,
    ST1BOSS_STATE_ROWS = 33,
    ST1BOSS_LOOP_NUM = 8,
    ST1BOSS_MSG_LEAVE = 22,  // to the objects of both segments as a block starts
    ST1BOSS_MSG_PASSED = 21, // to the segment just left (and in blocks 04, 07 to the other)
    ST1BOSS_END_FRAMES = 60,
};

// Loop counters by block.
enum : int32_t {
    ST1BOSS_LOOP_01 = 0,
    ST1BOSS_LOOP_03,
    ST1BOSS_LOOP_04,
    ST1BOSS_LOOP_05,
    ST1BOSS_LOOP_06,
    ST1BOSS_LOOP_07,
    ST1BOSS_LOOP_08,
    ST1BOSS_LOOP_09,
};

// Condition kinds of the state table.
enum : int32_t {
    ST1BOSS_COND_FRAME_CANCEL = 0,   // frame reached (a cancelled attack cuts the camera)
    ST1BOSS_COND_CANCELLED = 1,      // the attack is cancelled and the frame reached
    ST1BOSS_COND_CATCH = 2,          // frame reached (a broken grab cuts the camera)
    ST1BOSS_COND_FRAME = 3,          // frame reached
    ST1BOSS_COND_END = 4,            // camera motion ended
    ST1BOSS_COND_END_CLEARED = 5,    // motion ended and block cleared
    ST1BOSS_COND_END_REPEAT = 6,     // motion ended and block not cleared: repeat
    ST1BOSS_COND_END_ROUTE = 7,      // motion ended and block cleared: route by a random draw
    ST1BOSS_COND_CLEARED = 8,        // block cleared
};

struct St1BossStateRow {
    int32_t step;
    int32_t kind;
    float frame;
    float alt;
    int32_t camBank;   // -1 none
    int32_t camIndex;  // -1 none
    int32_t next;
};

extern const St1BossStateRow St1BossStateTable[ST1BOSS_STATE_ROWS];

class CBossStage_St1a : public CBossStageBase {
public:
    explicit CBossStage_St1a(MlTask* parent);
    ~CBossStage_St1a() override;

    // Scene tear-down (background, collision meshes, articles, effect
    // players), then the task's own Kill.
    void Kill() override;

    int BossAttackCancel() override;
    int BossCatchCancel() override;
    int CanBossAttackCancel() override;
    int CanBossCatchCancel() override;
    void SetBlockClear() override { m_bBlockClear = 1; }

    // Runs the state table for the current step; counter (may be null) is the
    // calling block's loop counter. 1 after a transition.
    int StateTableProc(int32_t* counter);

    int ST01AINIT_func() override;
    int ST01AEVENTINIT_func() override;
    int ST01AEVENT_func() override;
    int ST01ABLOCK01INIT_func() override;
    int ST01ABLOCK0101_func() override;
    int ST01ABLOCK0102_func() override;
    int ST01ABLOCK0103_func() override;
    int ST01ABLOCK02INIT_func() override;
    int ST01ABLOCK0201_func() override;
    int ST01ABLOCK0202_func() override;
    int ST01ABLOCK03INIT_func() override;
    int ST01ABLOCK0301_func() override;
    int ST01ABLOCK0302_func() override;
    int ST01ABLOCK04INIT_func() override;
    int ST01ABLOCK0401_func() override;
    int ST01ABLOCK0402_func() override;
    int ST01ABLOCK0403_func() override;
    int ST01ABLOCK05INIT_func() override;
    int ST01ABLOCK0501_func() override;
    int ST01ABLOCK0502_func() override;
    int ST01ABLOCK0503_func() override;
    int ST01ABLOCK06INIT_func() override;
    int ST01ABLOCK0601_func() override;
    int ST01ABLOCK0602_func() override;
    int ST01ABLOCK07INIT_func() override;
    int ST01ABLOCK0701_func() override;
    int ST01ABLOCK0702_func() override;
    int ST01ABLOCK08INIT_func() override;
    int ST01ABLOCK0801_func() override;
    int ST01ABLOCK0802_func() override;
    int ST01ABLOCK0803_func() override;
    int ST01ABLOCK09INIT_func() override;
    int ST01ABLOCK0901_func() override;
    int ST01ABLOCK0902_func() override;
    int ST01AENDINIT_func() override;
    int ST01AEND_func() override;

    int32_t m_bAttackCancel;
    int32_t m_bCatchCancel;
    int32_t m_bAttackCancelReq;
    int32_t m_bCatchCancelReq;
    int32_t m_bBlockClear;
    KfVectorNNGL m_vOrigin;  // segment origin: offset of the block's camera motion
    int32_t m_iLoop[ST1BOSS_LOOP_NUM];

private:
    // Builds block b (index into the block table); returns 1.
    int _buildBlock(int b);
    // Steps of the last blocks: the end once the boss is down, else the table.
    int _lastBlockStep(int loop);
    void _transition(int next);
};

// Background cleared and every background collision mesh destroyed.
void St1BossStage_ClearScene();

CBossStageBase* St1BossStage_Create(MlTask* parent);

// Makes the boss manager create this script for stage 0.
void St1BossStage_InstallHooks();
