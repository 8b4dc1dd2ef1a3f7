// Sub-weapons: the bombs the players throw. The manager keeps at most three
// in flight; each flies under gravity (relative to the camera or in the
// world), spins, bounces off the background by material, can be shot off or
// deflected by a character, may be caught by the stage-1 boss, and explodes
// into a sphere attack.
#pragma once

#include <cstdint>

#include "game/players/collision/attack_colli_mgr.h"
#include "game/players/collision/chara_colli.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/kf_varn/kf_vector.h"
#include "toolkit/task/ml_task.h"

class AckTrunk;
class HyObject3D;
class CSubWeapon;

enum {
    SW_SLOTS = 3,
    SW_MATERIALS = 16,
    SW_MODEL_BANK = 62,
    SW_BOSS_MOUTH_NODE = 116,
    // The render layer of the sub-weapons, and the light scenes of the model
    // and shadow and of the explosion (then the effects' scene 4).
    SW_LAYER = 5,
    SW_LIGHT_SCENE_MODEL = 1,
    SW_LIGHT_SCENE_EFFECT = 3,
};

// Per background material: reflection factor, damping and sound effect (-1 silent).
struct SwHit {
    float reflect;
    float damping;
    int32_t se;
};
extern const SwHit SwHitTable[SW_MATERIALS];

// What a sub-weapon asks of the stage-1 boss. `SubWeaponGame` holds
// `SubWeaponGameReal`, the boss's own answers, from the start; a test that
// points it at its own set puts it back afterwards.
struct SubWeaponGameLinks {
    // The boss manager's boss-stage object exists in state 5 to 34 and
    // CST1BOSSAI::IsEatSubweapon(gunX, thrower, 0) answers yes.
    int (*bossEatsSubweapon)(float gunX, int thrower);
    // The stage-1 boss's node position; 0 without the boss.
    int (*bossNodePos)(int node, KfVectorNNGL* out);
};
extern const SubWeaponGameLinks SubWeaponGameReal;
extern const SubWeaponGameLinks* SubWeaponGame;

class CSubWeaponMgr : public MlTask {
public:
    explicit CSubWeaponMgr(MlTask* parent);
    ~CSubWeaponMgr() override;

    // Kills every sub-weapon and empties the attack queue.
    void Init();
    // A new sub-weapon in the first free slot; 0 when disabled or full.
    int CreateSubWeapon(int player, const KfVectorNNGL* pos, const KfVectorNNGL* velocity, unsigned straight);
    // 1 when the slot's sub-weapon exploded in the frame before this one,
    // with its position in pos when given.
    int GetExplodeFlag(int slot, KfVectorNNGL* pos);

    int32_t disabled;
    CSubWeapon* slots[SW_SLOTS];
};

extern CSubWeaponMgr* pSubWeaponMgr;

CSubWeaponMgr* new_SubWeaponMgr(MlTask* parent);
// The manager's Init; nothing without a manager.
void SWMgr_Init();
// 0 without a manager, when throwing is disabled or all slots are taken.
int SWMgr_CreateSubWeapon(int player, KfVectorNNGL* pos, KfVectorNNGL* velocity, unsigned straight);

class CSubWeapon : public MlTask, public CCharaCollision {
public:
    // A sub-weapon of `thrower` in the manager's slot `slot`.
    CSubWeapon(MlTask* parent, CSubWeapon** slot, int thrower, const KfVectorNNGL* pos,
               const KfVectorNNGL* velocity, unsigned straight);
    // Takes its requests out of the attack queue and deletes its trunk; the
    // holder leaves the collision managers.
    ~CSubWeapon() override;

    void Main() override;
    void Draw() override;
    void Post() override;
    void Kill() override;
    void ColliHitMsg(HitMsgParam* msg) override;

    // Turns the flight away from a character once: horizontal normal,
    // slowed to at most 0.05 per frame, fuse cut to 20.
    void ReflectSub(const KfVectorNNGL* normal);
    void Move();
    void Explode();

    // The camera-relative flight's frame: camera position and view matrix;
    // 0 without a camera.
    static int CameraFrame(KfVectorNNGL* camPos, KfMatrixNNGL* view);

    static int32_t s_iID;

    CSubWeapon** slot;
    int32_t thrower;
    HyObject3D* model;
    HyObject3D* shadowModel;
    int32_t shadowOn;
    float shadowStrength;
    KfVectorNNGL shadowPos;
    int32_t phase;
    int32_t explodeMark;
    int32_t exploded;
    KfVectorNNGL pos;
    KfVectorNNGL prevPos;
    KfVectorNNGL camPos;
    int32_t world;
    int32_t riding;
    KfMatrixNNGL rideMatrix;
    KfVectorNNGL velocity;
    KfVectorNNGL gravity;
    int32_t rotation[3];
    int32_t spin[3];
    float catchDelay;
    float catchTimer;
    KfVectorNNGL catchStart;
    float armTimer;
    float fuse;
    int32_t hitsLeft;
    int32_t bouncePending;
    int32_t lastMaterial;
    float bounceCooldown;
    int32_t reflected;
    int32_t stuck;
    KfVectorNNGL camDir;
    KfVectorNNGL bounceNormal;
    KfVectorNNGL explosionCentre;
    float explosionRadius;
    int32_t effectOn;
    AckTrunk* effect;
    CAttackRequest request;
    int32_t id;
    KfMatrixNNGL placement;
    // The swept segment {pos, prevPos} that the queued request refers to.
    CAttackSegment segment;

private:
    void _toWorldFlight();
    void _newSpin();
    void _shadow();
    void _release();
};
