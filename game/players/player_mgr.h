// The player manager: the one in-game task that owns players 0 and 1 and
// everything that happens to both at once: catches by enemies, the boss or
// stage objects with their escape gauge, push-downs with their pressure
// gauge and the attack that follows, throws with their grace, jumping
// enemies, damage, the stage script's hold and select modes, and the routing
// of score and item messages to one player or both.
#pragma once

#include <cstdint>

#include "game/app/difficulty.h"
#include "graphics/kf_varn/kf_vector.h"
#include "toolkit/task/ml_task.h"

class CPlayer;
class CAvpVizovezo;
class CCsTextureCrops;
class IzBase;
struct IzChunk;

enum : int32_t {
    PLMGR_PLAYER_NUM = 2,
    // The common sprites' bank and the crop set and texture entries of csCrops.
    PLMGR_SPRITE_BANK = 64,
    PLMGR_SPRITE_CROPS = 58,
    PLMGR_SPRITE_TEXTURE = 62,
    // catchKind: bits 0-1 the flavour, 2-4 the context, 5-7 what follows the end.
    PLMGR_CATCH_FLAVOUR_MASK = 0x03,
    PLMGR_CATCH_FLAVOUR_ARTICLE = 0x02,  // the grabber is the stage object catchOwner
    PLMGR_CATCH_CONTEXT_MASK = 0x1C,
    PLMGR_CATCH_CONTEXT_ENEMY = 0,
    PLMGR_CATCH_CONTEXT_BOSS = 8,
    PLMGR_CATCH_CONTEXT_SCRIPT = 12,  // a push-down started by the stage script
    PLMGR_CATCH_END_MASK = 0xE0,
    PLMGR_CATCH_END_DAMAGE = 0x20,  // damage both players
    PLMGR_CATCH_END_REPORT = 0x40,  // report to the stage script only
    PLMGR_CATCH_END_BOTH = 0x60,
    // What the stage script reads in variable 1 of its run context.
    PLMGR_REPORT_ESCAPED = 291,
    PLMGR_REPORT_NOT_ESCAPED = 292,
    // CatchPlayer's rate index that asks for the fixed gauge.
    PLMGR_GAUGE_FIXED_MARKER = 0x12345678,
    PLMGR_DAMAGE_KINDS = 39,
    PLMGR_EFFECT_BANK = 62,
};

// Per damage kind: the sound effect (-1 silent) and a second value not used
// by the manager.
extern const int32_t PDS_E_Table[PLMGR_DAMAGE_KINDS][2];

// What the manager uses of the difficulty lookups, the stage script, the
// enemies and boss, the stage objects, the render passes and the sound
// manager. `PlayerMgrGame` points at `PlayerMgrGameBase`, the real calls,
// from the start; a test that points it at its own set points it back. In a
// test's own set a null member answers as its comment says (mostly: as
// without that manager).
struct PlayerMgrLinks {
    // The escape gauge's factor and a swing's weight. Null: the difficulty
    // lookups Difficulty_GetGachaGaugeRate and Difficulty_GetGachaInputRate.
    float (*gachaGaugeRate)(int adjust);
    float (*gachaInputRate)();
    // Writes value into variable 1 of the stage script's run context. Null: nothing.
    void (*reportToScript)(int value);

    // CEnemyMgr::IsCatchEnd. Null: 0 (no enemy manager).
    int (*isCatchEnd)();
    // EnemyMgr_PushDownEnd and EnemyMgr_ReleaseCatched. Null: nothing.
    void (*pushDownEnd)(unsigned attack);
    void (*releaseCatched)();
    // The boss and the enemies with hit points above 0 whose push-down flag
    // (pushers) or push-down attack flag (attackers) is set. Null: 0.
    int (*countPushers)();
    int (*countPushAttackers)();
    // The enemy manager's throw lock, and the enemies in state 10 (throwing).
    // Null: 0.
    int (*throwLock)();
    int (*countThrowing)();
    // Every enemy slot and the boss slot with the push-down flag: turned into
    // the push-down attack unless the manager's lock is held, told
    // PushDownCancelMsg(1), and the manager's push-down-ended mark raised.
    // Null: nothing.
    void (*pushDownToAttack)();
    // The boss manager's boss-stage object exists and its
    // CanBossCatchCancel() answers non-zero. Null: 0.
    int (*bossCanCatchCancel)();
    // Message(message, value) to every stage object with the id. Null: nothing.
    void (*messageArticle)(int id, int message, int value);

    // CLightMgr::SetLightOff(scene, light). Null: the light manager's, when it exists.
    void (*setLightOff)(int scene, int light);
    // The blur trail's target level and speed. Null: the blur manager's, when it exists.
    void (*setBlur)(float target, float speed);
    // A CAvpVizovezo on the effect manager's momentum server loaded from the
    // two chunks; null when it cannot be made. Null: no package.
    CAvpVizovezo* (*loadEffectPackage)(IzChunk* effectData, IzChunk* resources);
    // Deletes a package made by loadEffectPackage. Null: nothing.
    void (*deleteEffectPackage)(CAvpVizovezo* package);

    // One-shot sound effect. Null: SoundMgr_SePlay.
    void (*sePlay)(int id, float volume);
    // A stream on a stream channel. Null: the sound manager's StreamStart.
    void (*streamStart)(int channel, int id);
};

// The real entries, which the enemy, boss and stage-object managers and the effect packages define.
namespace playermgr_link {
int isCatchEnd();
void pushDownEnd(unsigned attack);
int countPushers();
int countPushAttackers();
int throwLock();
int countThrowing();
void pushDownToAttack();
int bossCanCatchCancel();
void messageArticle(int id, int message, int value);
CAvpVizovezo* loadEffectPackage(IzChunk* effectData, IzChunk* resources);
void deleteEffectPackage(CAvpVizovezo* package);
}  // namespace playermgr_link
extern const PlayerMgrLinks PlayerMgrGameBase;
extern const PlayerMgrLinks* PlayerMgrGame;

class CPlayerMgr : public MlTask {
public:
    explicit CPlayerMgr(MlTask* parent);
    // Clears pPlayerMgr, deletes the stage-sprite object, the cell-sprite
    // crop set and the effect package; the players go with the task.
    ~CPlayerMgr() override;

    void Main() override;
    void Draw() override {}

    // Loads the players' effect package from data bank 62 when it is loaded.
    void AcrInit();
    // Stage reset: grace on, no catch, push-down, attack, throw or pending
    // sound; light 0 off; an endless camera shake stopped.
    void Init();
    void SprInit();

    // -1 nobody, 0 player 0 only, 1 player 1 only, 2 both; wide counts the
    // continue states too.
    int GetNowPlayer(unsigned wide);
    // The same code from the players' joined flags.
    int GetUntilPlayer();
    // 0 while a player is in play; else every player not in state 0 goes to
    // state 10 and 1.
    int CheckGameContinue();
    int GetPlayerPosition(KfVectorNNGL* out, int player, float scale, unsigned force);
    int GetPlayerShotVector(KfVectorNNGL* aimDir, KfVectorNNGL* mirrorDir, KfVectorNNGL* doubleDir,
                            KfVectorNNGL* spare, int player);
    void GetPlayerShot2DPosition(int player, float* x, float* y, unsigned* shot, unsigned* onScreen);
    int IsThrowShotDisable();

    void SendMessage(int player, int type, int value, int arg);
    int DamagePlayer(int player, int kind);
    int CatchPlayer(int player, int kind, int rateIndex, float rateFactor, float time, int motionA, int motionB,
                    int owner, float blend);
    void ReleasePlayer(unsigned escaped);
    int PushDownAttackPlayer(int);
    int JumpingEnemy(int, int);
    void InputSwing(int player, float strength);
    // The stage script's push-down: frames of pressure, its kind (context
    // forced to 12), gauge 5 of 10. 0 (nothing started) while a catch,
    // push-down or push-down attack runs.
    int StartScriptPushDown(float frames, int kind);

    void SetHoldMode(unsigned skippable);
    void ResetHoldMode();
    void SetSelectMode();
    void ResetSelectMode();
    void ReleaseStageSpriteData();

    // The push-down ratio: 1.0 during the attack, gauge / gaugeMax during a
    // push-down, else 0 (the camera control uses the same value).
    float GetPushDownRatio() const;

    CPlayer* players[PLMGR_PLAYER_NUM];
    int32_t releaseReady;
    int32_t holdOn;
    int32_t holdSkippable;
    int32_t selectOn;
    int32_t commentaryOn;
    int32_t catching;
    float catchTimeTotal;
    float catchTimeLeft;
    int32_t releaseMotionA;
    int32_t releaseMotionB;
    float releaseBlend;
    int32_t catchOwner;
    int32_t catchKind;
    int32_t pushDown;
    float pushFactor;
    int32_t pushAttack;
    int32_t thrown;
    int32_t throwGrace;
    float throwGraceLeft;
    float gauge;
    float swingTotal[PLMGR_PLAYER_NUM];
    float gaugeMax;
    int32_t swingAccepted;
    IzBase* stageSprite;
    int32_t stageSpriteCount;
    CAvpVizovezo* effectPackage;
    // The cell-sprite crop set the boss's gauges draw with: the common
    // sprites' crops (bank 64 entry 58, texture entry 62); null while that
    // bank is not loaded.
    CCsTextureCrops* csCrops;
    int32_t pushEndSoundOn;
    float pushEndSoundLeft;

private:
    int _damageOne(int player, int kind);
    int _context() const { return catchKind & PLMGR_CATCH_CONTEXT_MASK; }
    int _endKind() const { return catchKind & PLMGR_CATCH_END_MASK; }
    void _pushDownStep(float dt);
    void _pressureCurve();
    void _pushDownEscaped();
    void _pushDownOverwhelmed();
    void _pushAttackStep();
    void _throwStep(float dt);
    void _endReport(int escaped);
};

extern CPlayerMgr* pPlayerMgr;

CPlayerMgr* new_PlayerMgr(MlTask* parent);

// Wrappers that do nothing (or answer 0) without a manager.
void PlMgr_Init();
int PlMgr_GetOneCoinFlag();
float PlMgr_GetPushDownRatio();

