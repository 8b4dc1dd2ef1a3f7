// The enemy actor: a task carrying a skinned model posed by the motion union,
// a collision holder registered with the attack and body managers, a ground
// position with a height offset, a yaw-pitch-roll rotation, hit points, a
// mode machine and a state machine, riding on carriers and pattern animation.
#pragma once

#include <cstdint>

#include "game/app/evt_cmd2.h"  // SEnemyCreateParam, the script's creation record
#include "game/enemies/enemy_state.h"
#include "game/enemies/motion_union.h"
#include "game/players/collision/chara_colli.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/kf_varn/kf_vector.h"
#include "toolkit/task/ml_task.h"

class CEnemyBase;
class HyObject3D;

// The creation record with the two mount words after the script's fourteen:
// sixteen words in all. The script's own record leaves the enemy unmounted.
struct SEnemyCreateRideParam {
    SEnemyCreateParam base;
    int32_t mountId;     // word 14: script id of the carrier
    int32_t mountPoint;  // word 15: seat asked of the carrier
};
static_assert(sizeof(SEnemyCreateRideParam) == 64, "sixteen words");

// Creation flags (record word 3).
enum : uint32_t {
    ENEMY_CREATE_HIDE = 0x4,
    ENEMY_CREATE_SHUTTER_CAM_COUNT = 0x20,
    ENEMY_CREATE_RIDE = 0x40,
    ENEMY_CREATE_SHUTTER_LINE = 0x80,
    ENEMY_CREATE_BEFORE_SHUTTER = 0x100,
    ENEMY_CREATE_NO_MIRROR = 0x2,
    ENEMY_CREATE_MIRROR = 0x800,
    ENEMY_CREATE_GET_OFF_AT_END = 0x1000,
    ENEMY_CREATE_MOUNT_ROTATE = 0x4000,
    ENEMY_CREATE_CAM_CLASS_0 = 0x8000,
    ENEMY_CREATE_CAM_CLASS_1 = 0x10000,
};

enum : uint32_t {
    // Bit of the task's flags word: set at the end of construction; nothing
    // is drawn while it is clear.
    ENEMY_FLAG_DRAWABLE = 0x20000000u,
};

enum : int {
    ENEMY_LAYER_NEW = 5,       // render layer of enemies of the current scene
    ENEMY_LAYER_OLD = 4,       // render layer of the old scene during a cross-fade
    ENEMY_LIGHT_SCENE = 2,     // light scene of enemy draws
    ENEMY_CENTRE_NODE = 29,    // node of the centre position
    ENEMY_CAPSULE_ROOT = 1,    // lower node of the hit capsule
    ENEMY_CAPSULE_HEAD = 31,   // upper node of the hit capsule
    ENEMY_SHUTTER_ARTICLE = 209,  // script id of the stage objects that split the shutter line
    ENEMY_SHUTTER_STAGE = 3,   // stage index whose shutter line those objects report
    ENEMY_DATA_COLUMNS = 18,
    ENEMY_MODEL_COLUMNS = 10,
    ENEMY_MODEL_ROWS = 6,
};

// Draw-attribute control bits an enemy draw sets and clears.
enum : uint32_t {
    ENEMY_ATTR_DIFFUSE = 0x2,
    ENEMY_ATTR_TINT = 0x8,
    ENEMY_ATTR_SHADOW_CAST = 0x1E0000,
};

constexpr float ENEMY_CAPSULE_RADIUS = 4.5f;
constexpr float ENEMY_END_REMOVE_TIME = 50.0f;  // frames in a state before an enemy in mode End goes
constexpr float ENEMY_PASSED_HEIGHT = 44.0f;    // camera height above a rider that has been passed
constexpr float ENEMY_SHUTTER_Z = -710.0f;      // z beyond which an enemy stands before the shutter
constexpr float ENEMY_FAR = 1.0e8f;             // distance answered when nothing can be measured

// One row of the type data table (18 words; float columns as floats).
struct SEnemyDataRow {
    int32_t type;
    int32_t motionBank;
    float hp;
    int32_t centerIsPos;
    const void* block;  // kept
    int32_t kept5[4];
    float kept9;
    float gachaLimitTime;
    float attackDist;
    int32_t kept12[5];
    int32_t kept17;
};
static_assert(sizeof(SEnemyDataRow) == ENEMY_DATA_COLUMNS * 4, "18 words");

extern const SEnemyDataRow g_DatafromID[1];
// Rows: type, unused, model bank, model index, display-object bank, five
// display-object indices (-1 none).
extern const int32_t g_ModelfromID[ENEMY_MODEL_ROWS][ENEMY_MODEL_COLUMNS];

// What an enemy asks of the enemy manager. The set holds the manager's own
// calls from the start (each answers "no manager" while none exists); a test
// may install its own set to watch a call, and puts the real one back with a
// null install. In a test's own set a null member means "no manager": no
// record is cleared, the shutter-move flag is absent and the texture bias is
// not switched.
struct EnemyMgrLinks {
    // Clears the manager's grab record when it names the enemy.
    void (*releaseGrab)(CEnemyBase* enemy);
    // Clears the throwing enemy and the throw flag when the enemy is it.
    void (*releaseThrow)(CEnemyBase* enemy);
    // The manager's shutter-move flag (0 or 1).
    int (*shutterMove)();
    // The enemy texture LOD bias of the current environment on or off.
    void (*setTextureLodBias)(unsigned on);
};

// The real entries, which the enemy manager defines.
namespace enemymgr_link {
void releaseGrab(CEnemyBase* enemy);
void releaseThrow(CEnemyBase* enemy);
int shutterMove();
void setTextureLodBias(unsigned on);
// Empties the manager's slots that name the enemy (its destructor calls it
// directly).
void forgetEnemy(CEnemyBase* enemy);
}  // namespace enemymgr_link

// The real set, and the installed links (the real set unless a test
// installed its own).
extern const EnemyMgrLinks EnemyMgrLinksReal;
const EnemyMgrLinks& EnemyMgrLinksGet();
// Installs a set (copied); null installs the real set.
void EnemyMgrLinks_Install(const EnemyMgrLinks* links);

class CEnemyBase : public MlTask, public CCharaCollision, public CMotionUnion {
public:
    // The script's fourteen-word record: no mount words, so creation flag
    // 0x40 finds no carrier.
    CEnemyBase(MlTask* parent, SEnemyCreateParam* param);
    CEnemyBase(MlTask* parent, SEnemyCreateRideParam* param);
    // Puts a swapped display object back, clears the manager's grab record
    // when it names the enemy, frees the shots and releases the objects; the
    // holder leaves its collision lists.
    ~CEnemyBase() override;

    // ---- task operations
    void Pre() override;
    void Main() override;
    void MainOut() override;
    void Draw() override;
    void Kill() override;

    // ---- state machine and hooks
    virtual void RunState();
    virtual void RotateVector(KfVectorNNGL* v);
    virtual int CreateDispObj();
    virtual void Draw_Extend() {}
    virtual void Main_Extend() {}
    virtual void MainOut_Extend() {}
    virtual int IsDeleteOK() { return 1; }
    virtual float GetAttackDist() { return m_fAttackDist; }
    virtual float GetGachaLimitTime() { return m_fGachaLimitTime; }

    // ---- position
    // m_Pos with the height offset added to y; a pending SetPos request as
    // it was stored.
    virtual void GetPos(KfVectorNNGL& out);
    virtual void GetCenterPos(KfVectorNNGL& out);
    virtual void GetCenterPosForLynch(KfVectorNNGL& out);
    // A request applied in the next Main (made between Pre and Main); raw
    // keeps y until it is applied, then loses the height offset of that time.
    virtual void SetPos(KfVectorNNGL& pos, unsigned raw);
    virtual void SetPosQuick(KfVectorNNGL& pos);
    // The pending request, else m_Pos (no height offset).
    void GetBasePos(KfVectorNNGL& out);
    virtual void RotateNodeVector(KfVectorNNGL& v);

    // ---- motion (the union's, plus the height offset)
    int ChangeMotion(int index, unsigned link, float start, float speed, int bank, unsigned direct) override;

    // ---- distances and aiming
    virtual float GetDistance();
    virtual float GetDistanceToTarget(KfVectorNNGL* target);
    virtual int GetNearestPlayer();
    virtual int ConvertPlusRot(int angle);
    virtual int IsInScreen(float radius);

    // ---- nodes in world space
    void GetNodePos(KfVectorNNGL& out, int node) override;
    void GetPrevNodePos(KfVectorNNGL& out, int node) override;
    void GetNodePosByFrameNo(KfVectorNNGL& out, int node, float frame) override;
    virtual void GetEndNodePos(KfVectorNNGL& out, int node);
    void GetNodeMatrix(KfMatrixNNGL& out, int node) override;
    void GetPrevNodeMatrix(KfMatrixNNGL& out, int node) override;
    int Approach() override;
    void FirstApproach(KfVectorNNGL* step) override;

    // ---- modes and states (enemy_state.cpp)
    // 1 accepted, 0 refused (mode and previous mode then as they were).
    int SetMode(int mode);
    virtual int SetState(int state, int level);
    virtual int GetNodeName(int) { return -1; }

    virtual void ReleaseCatchMsg() {}
    // The manager ends the enemy's push-down (attack: it turns into the
    // push-down attack); the base answers 0.
    virtual int PushDownCancelMsg(unsigned) { return 0; }
    virtual int CalcCollisionMatrix();
    virtual int CalcDrawMatrix();
    virtual void CalcMatrix(KfMatrixNNGL& out);
    virtual void SetCapsule();
    virtual int OnEnemyMessage(int, int, int) { return 1; }

    virtual int Change_WaitMode();
    virtual int Change_WalkMode();
    virtual int Change_RunMode();
    virtual int Change_BackMode();
    virtual int Change_Attack_waitMode();
    virtual int Change_AttackMode();
    virtual int Change_DamageMode();
    virtual int Change_PushdownMode();
    virtual int Change_Pushdown_walkMode();
    virtual int Change_ThrowMode();
    virtual int Change_LynchMode();
    virtual int Change_CatchMode();
    virtual int Change_Catch_failureMode();
    virtual int Change_DominoMode();
    virtual int Change_DeadMode();
    virtual int Change_Dead_bombMode();
    virtual int Change_Dead_wallMode();
    virtual int Change_EndMode();

    virtual void ST1BOSS_WAIT_Init();
    virtual void ST1BOSS_WAIT_Exec();
    virtual void ST1BOSS_WAIT_Exit();
    virtual void ST1BOSS_PRESTART_Init();
    virtual void ST1BOSS_PRESTART_Exec();
    virtual void ST1BOSS_PRESTART_Exit();
    virtual void ST1BOSS_AREA01_Init();
    virtual void ST1BOSS_AREA01_Exec();
    virtual void ST1BOSS_AREA01_Exit();
    virtual void ST1BOSS_AREA03_Init();
    virtual void ST1BOSS_AREA03_Exec();
    virtual void ST1BOSS_AREA03_Exit();
    virtual void ST1BOSS_AREA04_Init();
    virtual void ST1BOSS_AREA04_Exec();
    virtual void ST1BOSS_AREA04_Exit();
    virtual void ST1BOSS_AREA06_Init();
    virtual void ST1BOSS_AREA06_Exec();
    virtual void ST1BOSS_AREA06_Exit();
    virtual void ST1BOSS_SUBWEAPON_Init();
    virtual void ST1BOSS_SUBWEAPON_Exec();
    virtual void ST1BOSS_SUBWEAPON_Exit();
    virtual void ST1BOSS_EPILOGUE_Init();
    virtual void ST1BOSS_EPILOGUE_Exec();
    virtual void ST1BOSS_EPILOGUE_Exit();

    // ---- drawing
    // Layer 5 (4 for an old-scene enemy) made current with the draw matrix,
    // shadow casting, the diffuse bit, the tint, light scene 2, the texture
    // bias; DrawAfter puts the attribute back.
    void DrawBefore();
    void DrawAfter();

    // ---- hits, damage and points (enemy_hit.cpp)
    // A shot's hit: the script's wait countdown cancelled, a blood effect in
    // a free slot of the manager and a hit sound; no hit points are taken.
    void ColliHitMsg(HitMsgParam* hit) override;
    // 0: no blood for that part; otherwise the blood effect's kind.
    virtual int GetBloodLevel(int part) { return 1; }
    // SetSpecialDamage(hit, 1.0, 0); the float is not used.
    virtual void SetDamage(HitMsgParam* hit, float);
    // Takes hit points (never below 0), reports the hit, the kill (once) and
    // the points to the shooting player, and enters mode Dead on the kill.
    virtual void SetSpecialDamage(HitMsgParam* hit, float damage, int points);
    virtual float PlusHP(float x) { return x; }

    // ---- removal
    // Clears the manager's grab and throw records that name the enemy, then Kill.
    void Vanish();
    void ReleaseCatch();

    // ---- riding and pattern animation (enemy_ride.cpp)
    void MountInit();
    // Boards carrier id at seat point; 0 (nothing changed) when no carrier has the id.
    int MountRideRequest(int id, int point, int flags);
    void MountExec();
    void PatAnimInitialize();
    // Starts the flip-book: the first display object steps through count
    // models at speed steps a frame. A list of no models leaves it off.
    void PatAnimStart(HyObject3D** models, int count, float speed);
    void PatAnimProcess();
    // Puts the display object saved by the first swap back in place (and
    // makes it the posed object again); the destructor does so first.
    void PatAnimRestore();

    KfVectorNNGL m_CapsuleTop;
    KfVectorNNGL m_CapsuleBottom;
    float m_fCapsuleRadius;
    KfMatrixNNGL m_ColliMatrix;
    KfMatrixNNGL m_DrawMatrix;
    float m_fTintLevel;
    float m_fTintR;
    float m_fTintG;
    float m_fTintB;
    int m_iModelBank;
    float m_fDrawDelay;
    int m_iTargetPlayer;
    // Riding.
    int m_bRiding;
    int m_iMountId;
    int m_iMountNo;
    KfMatrixNNGL m_MountMatrix;
    KfVectorNNGL m_MountLocalPos;
    KfRotationNNGL m_MountRotOffset;
    float m_fMountEndTime;
    int m_bGetOffAtEnd;
    int m_bMountRotate;
    KfVectorNNGL m_MotionStep;
    int m_bBeforeShutter;
    int m_bShutterLineCheck;
    int m_bShutterSide;
    int m_bShutterCamCount;
    // Pattern animation.
    HyObject3D* m_pPatSaveObj;
    int m_bPatAnim;
    HyObject3D** m_ppPatObj;
    int m_iPatNo;
    int m_iPatNum;
    float m_fPatFrame;
    float m_fPatSpeed;
    KfVectorNNGL m_SetPos;
    int m_bSetPos;
    int m_bSetPosRaw;
    int m_iId;
    int m_iType;
    float m_fHp;
    float m_fHpMax;
    int m_bCenterIsPos;
    int32_t m_aTableWord[6];
    float m_fGachaLimitTime;
    KfVectorNNGL m_Pos;
    KfVectorNNGL m_PrevPos;
    float m_fMoveLength;
    float m_fHeightOfs;
    int m_iState;
    int m_iNextState;
    int m_iPrevState;
    int m_iStateLevel;
    float m_fLiveTime;
    float m_fStateTime;
    KfRotationNNGL m_Rot;
    int m_bDamageEnable;
    int m_bAttack;
    int m_bCatch;
    int m_bJump;
    int m_bPushDown;
    int m_iPushDownOrder;
    int m_bPushDownAttack;
    float m_fCamWeight;
    int m_iPushGroup;
    int m_bHide;
    int m_bPushApart;
    float m_fAttackDist;
    int m_iCamClass;
    int m_bNewScene;
    int m_iMode;
    int m_iPrevMode;
    int m_iModeStep;

    // How the manager pushes the enemy apart from others: none (0), on the
    // ground (1) or in 3-D (2); set by the enemy kind.
    int m_iSeparationClass;

    // Creation words kept as the record gave them.
    float m_fCreateWord10;
    int32_t m_iCreateWord13;

private:
    CEnemyBase(MlTask* parent, const SEnemyCreateParam& param, int32_t mountId, int32_t mountPoint);
    void _commitState();
    void _stateEntry(int state, int which);
    void _shutterLine();
    bool _paused() const;
    void _capsulePoint(KfVectorNNGL* out, int node);
};

// The empty parent task of enemy effect tasks; the event script's full clear
// kills its children.
class CEnemyEffectMgr : public MlTask {
public:
    explicit CEnemyEffectMgr(MlTask* parent);
    // Clears pEnemyEffectMgr when it names this task.
    ~CEnemyEffectMgr() override;
};

extern CEnemyEffectMgr* pEnemyEffectMgr;

// Creates the task under parent and publishes it in pEnemyEffectMgr.
CEnemyEffectMgr* new_EnemyEffectMgr(MlTask* parent);

