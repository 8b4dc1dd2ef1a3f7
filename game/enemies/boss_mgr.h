// The boss manager and the boss stage script framework. The manager owns the
// running boss stage script (a child task) and five effect packages that the
// boss stage's backgrounds use. A stage script is a task whose steps 1 to 36
// are virtual operations run by one dispatcher, plus per-phase hooks; the
// stage-1 fight's scene managers are created by St1BossCreateMgr in one
// fixed order (the order in which they then run each phase).
#pragma once

#include <cstdint>

#include "toolkit/task/ml_task.h"

class CAvpVizovezo;

enum : int {
    BOSS_MGR_PACKAGE_NUM = 5,
    BOSS_STEP_FIRST = 1,
    BOSS_STEP_LAST = 36,
    BOSS_STEP_NONE = -1,  // requested step: none
    BOSS_STAGE_ST1 = 0,   // the only stage with a script
    // Which end flag the event script's wait conditions ask for.
    BOSS_STAGE_END_STARTED = 1,   // a step other than 0 runs
    BOSS_STAGE_END_FINISHED = 2,  // the finished flag is set
};

class CBossStageBase : public MlTask {
public:
    explicit CBossStageBase(MlTask* parent);
    // Empties the boss manager's packages unless another script has replaced
    // this one (a replacing script may already have loaded its own), and
    // forgets itself in the manager.
    ~CBossStageBase() override;

    void Pre() override { PreProc(); }
    // The step dispatcher, then MainProc; nothing while the game is paused.
    void Main() override;
    void Draw() override { DrawProc(); }
    // PostProc, then an end request becomes the finished flag.
    void Post() override;

    virtual void PreProc() {}
    virtual void MainProc() {}
    virtual void DrawProc() {}
    virtual void PostProc() {}
    virtual void BossAttackEnd() {}
    virtual int BossAttackCancel() = 0;
    virtual int BossCatchCancel() = 0;
    virtual int CanBossAttackCancel() = 0;
    virtual int CanBossCatchCancel() = 0;
    virtual void GetBossStageParam(int, void*) {}
    virtual void SetBossStageParam(int, void*) {}
    // The event script's "go" (command 288): a script sets its block-cleared flag.
    virtual void SetBlockClear() {}

    virtual int ST01AINIT_func() { return 0; }
    virtual int ST01AEVENTINIT_func() { return 0; }
    virtual int ST01AEVENT_func() { return 0; }
    virtual int ST01ABLOCK01INIT_func() { return 0; }
    virtual int ST01ABLOCK0101_func() { return 0; }
    virtual int ST01ABLOCK0102_func() { return 0; }
    virtual int ST01ABLOCK0103_func() { return 0; }
    virtual int ST01ABLOCK02INIT_func() { return 0; }
    virtual int ST01ABLOCK0201_func() { return 0; }
    virtual int ST01ABLOCK0202_func() { return 0; }
    virtual int ST01ABLOCK03INIT_func() { return 0; }
    virtual int ST01ABLOCK0301_func() { return 0; }
    virtual int ST01ABLOCK0302_func() { return 0; }
    virtual int ST01ABLOCK04INIT_func() { return 0; }
    virtual int ST01ABLOCK0401_func() { return 0; }
    virtual int ST01ABLOCK0402_func() { return 0; }
    virtual int ST01ABLOCK0403_func() { return 0; }
    virtual int ST01ABLOCK05INIT_func() { return 0; }
    virtual int ST01ABLOCK0501_func() { return 0; }
    virtual int ST01ABLOCK0502_func() { return 0; }
    virtual int ST01ABLOCK0503_func() { return 0; }
    virtual int ST01ABLOCK06INIT_func() { return 0; }
    virtual int ST01ABLOCK0601_func() { return 0; }
    virtual int ST01ABLOCK0602_func() { return 0; }
    virtual int ST01ABLOCK07INIT_func() { return 0; }
    virtual int ST01ABLOCK0701_func() { return 0; }
    virtual int ST01ABLOCK0702_func() { return 0; }
    virtual int ST01ABLOCK08INIT_func() { return 0; }
    virtual int ST01ABLOCK0801_func() { return 0; }
    virtual int ST01ABLOCK0802_func() { return 0; }
    virtual int ST01ABLOCK0803_func() { return 0; }
    virtual int ST01ABLOCK09INIT_func() { return 0; }
    virtual int ST01ABLOCK0901_func() { return 0; }
    virtual int ST01ABLOCK0902_func() { return 0; }
    virtual int ST01AENDINIT_func() { return 0; }
    virtual int ST01AEND_func() { return 0; }

    // Runs step n (1 to 36); 0 for any other number.
    int RunStep(int n);

    int32_t m_iWordA;       // for the script's own use
    int32_t m_iWordB;       // for the script's own use
    int32_t m_iStep;        // current step, 1 to 36 (0 before the first)
    int32_t m_iReqStep;     // step entered at the next Main, -1 none
    float m_fStepTime;      // frames in the current step (by the frame-time scale)
    int32_t m_bFinished;    // the script has ended
    int32_t m_bEndRequest;  // turned into m_bFinished in Post
};

class CBossMgr : public MlTask {
public:
    // Publishes itself in pBossMgr: stage -1, no script, no packages.
    explicit CBossMgr(MlTask* parent);
    // Clears pBossMgr, kills the running script and deletes the packages.
    ~CBossMgr() override;

    void Main() override {}
    void Draw() override {}
    void Post() override {}

    // Deletes the five packages.
    void InitVizovezo();
    // Loads package index (0 to 4) from (bank, entry1) and (bank, entry2)
    // in place of the one there; 0 for any other index.
    int SetVizovezo(int index, int bank, int entry1, int entry2);
    // Kills the running script and forgets it.
    void KillStage();

    int32_t m_iStage;
    CBossStageBase* m_pStage;
    CAvpVizovezo* m_pVizovezo[BOSS_MGR_PACKAGE_NUM];
};

extern CBossMgr* pBossMgr;

CBossMgr* new_BossMgr(MlTask* parent);

// The one creation point of a stage's script (stage 0 only): builds the
// script under the manager. Until one is installed no script is made.
typedef CBossStageBase* (*BossStageFactory)(MlTask* parent);
void BossMgr_SetStageFactory(BossStageFactory factory);

// Kills a running script, stores the stage and, for stage 0, creates its
// script. Nothing without the manager.
void BossMgr_StartBossStage(int stage);
void BossMgr_InitVizovezo();
// The running script, or null (also without the manager).
CBossStageBase* BossMgr_GetStage();
// 1 while the running boss-stage script has raised its flag that ends every
// boss effect; 0 without a script.
int BossMgr_EndAllEffects();
// The manager's effect package in slot n, or null.
CAvpVizovezo* BossMgr_Package(int n);

// Creates the stage-1 boss fight's scene managers under parent in their
// order, with the glare and post-effect managers refreshed in between.
void St1BossCreateMgr(MlTask* parent);

