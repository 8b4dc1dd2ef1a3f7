// The enemy manager: the one task that owns a scene's enemies (512 ordinary
// slots and the boss slot), their effect packages and blood effects. Once a
// frame it watches the enemies as a group and turns rising counts into calls
// on the players and the camera, balances which player each enemy goes for,
// and pushes overlapping enemies apart. The EnemyMgr_ functions are the
// script-facing wrappers; each does nothing without the manager.
#pragma once

#include <cstdint>

#include "game/enemies/enemy_base.h"
#include "graphics/kf_varn/kf_vector.h"
#include "toolkit/task/ml_task.h"

class AckDataInst;
class AckLightServer;
class AckMomServer;
class CAvpVizovezo;
class CBloodEffect;
struct IzChunk;

enum : int {
    ENEMY_MGR_SLOT_NUM = 512,
    ENEMY_MGR_PACKAGE_NUM = 39,
    ENEMY_MGR_BLOOD_NUM = 30,
    ENEMY_MGR_BOSS_TYPE = 33,             // the only boss type the manager creates
    ENEMY_MGR_RELEASE_ID = 164,           // script id released with the holding enemies
    ENEMY_MGR_PUSHDOWN_FIRST_NODE = 29,   // node of the first pushing enemy's position
    ENEMY_MGR_PACKAGE_SHADER_TABLE = 1,   // shader flag table in force while a package loads
    ENEMY_MGR_TAIGUN_SOUND = 0,
    ENEMY_TARGET_PLAYER1 = 0,
    ENEMY_TARGET_PLAYER2 = 1,
    ENEMY_TARGET_UNDECIDED = 2,
    ENEMY_SEPARATION_NONE = 0,
    ENEMY_SEPARATION_GROUND = 1,  // pushed apart horizontally, eased by the push group
    ENEMY_SEPARATION_BODY = 2,    // pushed apart in 3-D by a quarter of the overlap
    ENEMY_PUSH_GROUP_FIXED = 8,   // push groups from here on are never moved
};

constexpr float ENEMY_MGR_TARGET_TIME = 90.0f;
constexpr float ENEMY_MGR_LOD_BIAS = -2.0f;
constexpr float ENEMY_MGR_CROWD_RANGE = 100.0f;
constexpr float ENEMY_MGR_MIN_WEIGHT = 0.1f;

class CEnemyMgr : public MlTask {
public:
    // Publishes itself in pEnemyMgr.
    explicit CEnemyMgr(MlTask* parent);
    // Clears pEnemyMgr, deletes the packages and lets the crowd sound's slot
    // go. Enemies and blood effects are tasks and go with the tree.
    ~CEnemyMgr() override;

    void Main() override;
    // Unless paused, the separation.
    void MainOut() override;
    void Draw() override {}

    void SetZakoTarget();
    void _CheckEnemyHajiki();
    // Weighted centre of the living enemies (and the boss when asked) for the
    // camera; 1 with the centre in out, 0 when no weight remains.
    int GetEnemyCenter(KfVectorNNGL* out, float range, unsigned strict, unsigned withBoss);
    // Adds one enemy's centre times its weight to sum; returns the weight.
    float GetEnemyCamWeight(KfVectorNNGL* sum, CEnemyBase* enemy, float range, unsigned strict);
    int GetThrowingEnemyNodeCenter(KfVectorNNGL* out, int node, float frame);
    float GetThrowingEnemyFrameNo();
    int IsCatchEnd();
    int ChangeModeAll(int id, int mode);
    void BeforeShutterMoveDisable();
    int SetTaigunSE(int kind, float time);
    int SetPlayerDamage(int target, int kind, CEnemyBase* attacker);
    int SetVizovezo(int index, int bank, int entry1, int entry2);
    int DeleteVizovezo(int index);
    void SetEnemyTextureLODBias(unsigned on);
    int KillMissileAll() { return 0; }
    int GetNumMissileCnt() { return 0; }

    // Clears the grab record and the throwing enemy where they name enemy.
    void ReleaseReferences(CEnemyBase* enemy);
    // Empties every slot (and the boss slot) naming enemy.
    void Forget(CEnemyBase* enemy);
    // The first free blood slot, or null when all thirty are taken.
    CBloodEffect** FreeBloodSlot();

    CEnemyBase* m_pEnemy[ENEMY_MGR_SLOT_NUM];
    CEnemyBase* m_pBoss;
    int32_t m_iCatchFlags;
    int32_t m_iJumpCount;
    int32_t m_iCatchCount;
    int32_t m_bThrow;
    float m_fTargetTimer;
    int32_t m_iPushDownCount;
    int32_t m_iPushDownAttackCount;
    int32_t m_bPushDownAttackLock;
    CEnemyBase* m_pThrowEnemy;
    int32_t m_iCatchGaugeRank;
    float m_fCatchGaugeScale;
    float m_fCatchStartValue;
    int32_t m_bShutterMove;
    int32_t m_iTaigunChannel;
    float m_fTaigunTime;
    CAvpVizovezo* m_pVizovezo[ENEMY_MGR_PACKAGE_NUM];
    CBloodEffect* m_pBloodEffect[ENEMY_MGR_BLOOD_NUM];
    int32_t m_bGrab;
    CEnemyBase* m_pGrabEnemy;
    float m_fTexLODBias;
    float m_fSavedTexLODBias;
    // The ground separation's pairs within reach of one frame, (i << 16) | j.
    uint32_t m_aHajikiPair[ENEMY_MGR_SLOT_NUM * (ENEMY_MGR_SLOT_NUM - 1) / 2];

private:
    void _groupEvents();
    void _targetBalance(bool paused);
    void _stopTaigun();
};

extern CEnemyMgr* pEnemyMgr;

CEnemyMgr* new_EnemyMgr(MlTask* parent);

// The boss's one creation point: builds the stage boss under parent from the
// record, with the address of the manager's boss slot. Until a boss kind is
// installed it refuses with null.
typedef CEnemyBase* (*EnemyBossFactory)(MlTask* parent, SEnemyCreateParam* param, CEnemyBase** slot);
void EnemyMgr_SetBossFactory(EnemyBossFactory factory);

// What the manager plays and loads through, for the stand-ins of tests; a
// null member falls back to the sound manager or to CAvpVizovezo::Load.
struct EnemyMgrIoLinks {
    void (*seStart)(int slot, int id, float volume);
    void (*seStop)(int slot);
    void (*sePlay)(int id, float volume);
    int (*loadPackage)(CAvpVizovezo* package, IzChunk* data, IzChunk* resources);
};
void EnemyMgrIoLinks_Install(const EnemyMgrIoLinks* links);
// A new effect package loaded from the chunks of (bank, entry1) and (bank,
// entry2) under the package shader flag table, the default table restored
// after; owned by the caller. Shared by the enemy and boss managers.
CAvpVizovezo* EnemyMgr_LoadPackage(int bank, int entry1, int entry2);
const EnemyMgrIoLinks& EnemyMgrIoLinksGet();
// The sound manager's calls and the package's own load, which the links hold
// unless a test installed its own.
const EnemyMgrIoLinks& EnemyMgrIoLinksReal();

// ---- creation and removal
int EnemyMgr_CreateZako(SEnemyCreateParam* param);
int EnemyMgr_CreateBoss(SEnemyCreateParam* param);
int EnemyMgr_KillZakoFromID(int id);
int EnemyMgr_KillZakoAll();
int EnemyMgr_KillZakoBackFromID(int id);
int EnemyMgr_KillZakoBackAll();
int EnemyMgr_KillBloodEffect();
int EnemyMgr_DeleteVizovezoAll();
// Vanish on the boss; 1 when there was one.
int EnemyMgr_BossVanish();

// ---- modes, states and messages
int EnemyMgr_ChangeStateAll(int id, int state);
void EnemyMgr_ReleaseCatched();
int EnemyMgr_PushDownEnd(unsigned attack);
// OnEnemyMessage(message, value, -1) on every ordinary enemy with the id
// (every one for -1), then on the boss when its id matches; 1 if any.
int EnemyMgr_EvtMessage(int id, int message, int value);

// ---- scene changes
void EnemyMgr_StartCrossFade();
void EnemyMgr_FinishCrossFade();

// ---- what the stage script waits on
// Ordinary enemies alive and not waiting before the shutter, or kept counted
// by the camera while not at their end; -1 without a manager.
int EnemyMgr_GetNumActive();
// 1 while any enemy attacks, jumps, holds a player, pushes down, attacks from
// a push-down or lynches.
int EnemyMgr_IsPressure();

// Installs the manager's answers to the enemies' queries.
void EnemyMgr_InstallHooks();

// One draw of the game's integer random state (_zelk_random_seed_int): the
// state steps, and the high word masked to 31 bits is returned.
uint32_t EnemyMgr_RandomDraw();
