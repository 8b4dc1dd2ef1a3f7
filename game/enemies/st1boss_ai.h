// The stage-1 boss: a boss that follows the boss stage script's camera
// motions, plays its motions from the motion tables in step with them, wears
// its cloth and speaks through the boss sound. Shots never hurt it; an attack
// area ends early only when the gun mini game that runs with the fight
// reports success.
#pragma once

#include <cstdint>

#include "game/enemies/boss_base.h"
#include "game/enemies/st1boss_cloth.h"
#include "game/enemies/st1boss_motion.h"
#include "game/enemies/st1boss_sound.h"
#include "game/players/collision/attack_colli_mgr.h"

// The boss's state numbers in the enemy state machine.
enum : int {
    ST1BOSS_STATE_WAIT = 0,
    ST1BOSS_STATE_PRESTART = 1,
    ST1BOSS_STATE_AREA01 = 2,
    ST1BOSS_STATE_AREA03 = 3,
    ST1BOSS_STATE_AREA04 = 4,
    ST1BOSS_STATE_AREA06 = 5,
    ST1BOSS_STATE_SUBWEAPON = 6,
    ST1BOSS_STATE_EPILOGUE = 7,
    ST1BOSS_TYPE = 33,
    ST1BOSS_SPHERES = 4,
    ST1BOSS_NODE_HEAD = 111,
    ST1BOSS_NODE_CHIN = 115,
    ST1BOSS_NODE_WEAK = 117,
    ST1BOSS_MOTION_STAGGER = 31,
    ST1BOSS_MOTION_DOWN = 32,
};

inline constexpr float ST1BOSS_AREA_HP = 50.0f;
inline constexpr float ST1BOSS_TOTAL_HP = 250.0f;
inline constexpr float ST1BOSS_HP_STEP = 1000.0f;     // hit points taken a frame by the mini game's success
inline constexpr float ST1BOSS_SLOW_DEEP = 0.1f;
inline constexpr float ST1BOSS_SLOW = 0.2f;
inline constexpr float ST1BOSS_SLOW_TIME = 60.0f;
inline constexpr float ST1BOSS_CAPSULE_HEIGHT = 25.0f;
inline constexpr float ST1BOSS_CAPSULE_RADIUS = 30.0f;
inline constexpr float ST1BOSS_SPHERE_RADIUS = 8.0f;

// Boss nodes the four attack spheres follow, by part number.
extern const int g_St1BossSphereNode[ST1BOSS_SPHERES];

// World matrices of the boss's head and chin, refreshed by each Draw.
extern KfMatrixNNGL g_BossHeadMtx;
extern KfMatrixNNGL g_BossChinMtx;

class CST1BOSSAI : public CBossBase, public CST1BOSSCLOTH, public CST1BOSSSOUND {
public:
    // owner: the creator's slot for the boss.
    CST1BOSSAI(MlTask* parent, SEnemyCreateParam* param, CEnemyBase** owner);
    // Removes the sphere attacks, runs the Exit of the current state and
    // clears ms_pCST1BOSSAI; the cloth and boss parts follow.
    ~CST1BOSSAI() override;

    void Init();
    void Pre() override;
    void Main() override;
    void MainOut() override;
    void Draw() override;
    void Post() override {}
    // Kills the children, then the task.
    void Kill() override;
    // Shots never hurt the boss.
    void ColliHitMsg(HitMsgParam*) override {}
    // The players escaped a grab (st1boss_state.cpp).
    void ReleaseCatchMsg() override;

    // ---- the states (st1boss_state.cpp)
    void ST1BOSS_WAIT_Init() override;
    void ST1BOSS_WAIT_Exec() override {}
    void ST1BOSS_WAIT_Exit() override {}
    void ST1BOSS_PRESTART_Init() override;
    void ST1BOSS_PRESTART_Exec() override;
    void ST1BOSS_PRESTART_Exit() override;
    void ST1BOSS_AREA01_Init() override;
    void ST1BOSS_AREA01_Exec() override;
    void ST1BOSS_AREA01_Exit() override {}
    void ST1BOSS_AREA03_Init() override;
    void ST1BOSS_AREA03_Exec() override;
    void ST1BOSS_AREA03_Exit() override;
    void ST1BOSS_AREA04_Init() override;
    void ST1BOSS_AREA04_Exec() override;
    void ST1BOSS_AREA04_Exit() override {}
    void ST1BOSS_AREA06_Init() override;
    void ST1BOSS_AREA06_Exec() override;
    void ST1BOSS_AREA06_Exit() override {}
    void ST1BOSS_SUBWEAPON_Init() override {}
    void ST1BOSS_SUBWEAPON_Exec() override;
    void ST1BOSS_SUBWEAPON_Exit() override {}
    void ST1BOSS_EPILOGUE_Init() override;
    void ST1BOSS_EPILOGUE_Exec() override;
    void ST1BOSS_EPILOGUE_Exit() override {}

    // Set-ups of the one-handed grab, the two-handed grab and the drop kick.
    void CalcOneHandedSetPos();
    void CalcTwoHandedSetPos();
    void CalcDropKickSetPos();
    // The stand offsets of the one-handed (0) or two-handed (1) grab.
    void CalcAreaMoveVal(int kind);
    // A thrown sub-weapon's question: 1 when the boss eats it. x is the
    // thrower's gun position across the screen, 0 to 1.
    int IsEatSubweapon(float x, int player, unsigned kind);

    // 1 when the boss stage's current step lets an area break.
    int IsEnableDamageState();
    // The area break by the gun mini game's success; 1 when it broke the area now.
    int CheckSuccess();
    void CalcCancel();
    // The weak-point marker with the cancel gauge.
    void ShowWeakPoint();
    void HideWeakPoint();

    // ---- motion tables (st1boss_motion.cpp)
    // Starts the row at m_pMotionRow: 1 (nothing done) on the end row, else 0.
    int SetMotionManage();
    void SetLocalState(int n);
    // ChangeMotion(motion, 0, 0.0, 1.0, -1, 0) and the phase of its length.
    void StartMotion(int motion, float phase);
    // Last frame number of the motion playing (0 without one).
    float PlayingMotionEnd() const;
    // Last minus first frame of the motion playing.
    float PlayingMotionLength() const;
    // Stops the chain sound unless the motion keeps it.
    void SoundRule(int motion);

    int32_t m_bArea03CueDone[3];
    float m_fReleaseCueWait;
    int32_t m_bSuspended;
    int32_t m_bSlowMotion;
    float m_fSlowTimer;
    int32_t m_bSlowDeep;
    const ST1BOSS_MOTION_ROW* m_pMotionRow;
    const ST1BOSS_MOTION_ROW* m_pAttackTbl;
    int32_t m_iPhase;
    float m_fRetryFrame;
    float m_fAreaHP;
    float m_fTotalHP;
    float m_fChainStart;
    int32_t m_iChainLoops;
    int32_t m_iLocalState;
    int32_t m_iPrevLocalState;
    int32_t m_iAreaStep;
    int32_t m_bAreaBroken;
    float m_fCamFrame;
    float m_fEatFrame;
    int32_t m_iMotionNo;
    int32_t m_iAttackStep;
    int32_t m_bWeakHidden;
    int32_t m_bWeakShown;
    int32_t m_iArea01Entries;
    KfVectorNNGL m_vHome;
    int32_t m_bReleased;
    int32_t m_bFromSubweapon;
    int32_t m_bEating;
    int32_t m_bCancelShowPending;
    int32_t m_bCancelHidePending;
    float m_fCancelTimer;
    int32_t m_bArea06Retry;
    int32_t m_bArea04Retry;
    int32_t m_bArea01Retry;
    int32_t m_bKickCueDone;
    KfVectorNNGL m_vSphere[ST1BOSS_SPHERES];  // by part number
    CAttackRequest m_AttackReq[ST1BOSS_SPHERES];
    int32_t m_bReqSent;
    float m_fDownCoord;
    KfVectorNNGL m_vAreaMove[3];
    // The boss model's display-hold words as last written; the graphics
    // layer has no record of its own for them.
    int32_t m_iDispHold[4];
    // Set by the gun mini game fought with the boss: the game has ended
    // (won or lost), and the boss's one-time cue is to be kept silent.
    int32_t m_bGameEnd = 0;
    int32_t m_bGameCueDone = 0;

    static CST1BOSSAI* ms_pCST1BOSSAI;
    static int32_t s_iGachatimes;

private:
    void _stateInit(int state);
    void _stateExit(int state);
    void _clothPre();
    void _stagger();
    // The stand position with the stand coordinate put back (x or z by
    // state and phase), as the stagger and the eating place the boss.
    void _standPos(KfVectorNNGL& pos);
    // Shared rules of the area states.
    void _hpReset();
    void _cancelLine(float fifths);
    void _grab(int count, float hold, bool counted);
    void _damage(int kind);
    void _hideMarkerOnly();
    void _dispHold(int a, int b, int c, int d);
    void _chainNext(const ST1BOSS_MOTION_ROW* row);
    void _idle40(float start, float phaseFrame);
    // Starts a motion at `frames` into it (plus walkInFrames of its last
    // frame number, for the walk-ins); a phase outside 0 to 1 starts it from
    // its beginning.
    void _startAt(int motion, float frames, float walkInFrames = 0.0f);
    // Once per area, from frame `at`: shows the weak-point marker if hidden.
    void _showMarkerAt(float at);
    // A broken area: its outcome step, the stage's block-cleared flag, the
    // marker hidden.
    void _areaBroken(int areaStep);
    // Hit points reset; the cancel line moved to fifths / 5 unless negative.
    void _brokenReset(float fifths);
    void _escapedIdle(bool stepReached);
    bool _grabStep(float t, bool releaseStep, const ST1BOSS_MOTION_ROW* release);
    int _motionEnded() const { return m_bEnd; }
};

// A free function with no effect and no caller.
void CreateFootStepWater(unsigned);

// The enemy manager's boss factory: the stage-1 boss for type 33.
CEnemyBase* St1BossAI_Create(MlTask* parent, SEnemyCreateParam* param, CEnemyBase** slot);

// Makes EnemyMgr_CreateBoss build the stage-1 boss and gives the thrown
// sub-weapons the boss's answer and its node positions.
void St1BossAI_InstallHooks();
// A thrown sub-weapon's question to the boss: yes while the boss stage runs
// its steps 5 to 34 and the boss eats it (IsEatSubweapon(gunX, thrower, 0)).
int St1BossAI_EatsSubweapon(float gunX, int thrower);
// The boss's node position; 0 without the boss.
int St1BossAI_NodePos(int node, KfVectorNNGL* out);
