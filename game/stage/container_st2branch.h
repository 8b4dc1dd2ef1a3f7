// The locked container at a route branch: shots at its lock shake it, the
// sixth counted shot (or script message 2) opens it, bursts an effect at the
// lock, shows a caption and selects branch 292 of the stage script; while it
// stays shut it holds the branch key at 291. Two wall quads at nodes of its
// model stop shots.
#pragma once

#include "game/players/collision/chara_colli.h"
#include "game/stage/article_base.h"
#include "game/stage/article_components.h"
#include "system/iz_collision.h"

class AckTrunk;

enum {
    ARTICLE_TYPE_CONTAINER_ST2BRANCH = 24,

    CONTAINER_HIT_KIND = 258,
    // States, kept in class parameter B.
    CONTAINER_STATE_START = 1,
    CONTAINER_STATE_SHUT = 8,
    CONTAINER_STATE_OPENING = 6,
    CONTAINER_STATE_OPEN = 2,

    CONTAINER_MSG_OPEN = 2,
    CONTAINER_MSG_SHAKE = 12,
    CONTAINER_MSG_HIT_OFF = 11,
    CONTAINER_SHAKES = 5,  // counted hits that shake; the next opens
    CONTAINER_PLAYER_MSG_HIT = 9,
    CONTAINER_KEY_SHUT = 291,
    CONTAINER_KEY_OPEN = 292,
    CONTAINER_EFFECT = 2,  // burst effect of the stage package

    CONTAINER_BANK = 264,
    CONTAINER_LOCK_ENTRY = 1,
    CONTAINER_OPEN_ENTRY = 6,       // container model, slot 0
    CONTAINER_LOCK_SHAKE_ENTRY = 7,  // lock, slot 1
    CONTAINER_LOCK_OPEN_ENTRY = 8,   // lock, slot 1

    CONTAINER_WALL_NODE_A = 1,
    CONTAINER_WALL_NODE_B = 20,
    CONTAINER_WALL_MATERIAL = 11,

    // The caption: kind 0 from bank 64, entries 55, 8 and 59.
    CONTAINER_TELOP_KIND = 0,
    CONTAINER_TELOP_BANK = 64,
    CONTAINER_TELOP_CROPS = 55,
    CONTAINER_TELOP_SCENE = 8,
    CONTAINER_TELOP_TEXTURE = 59,
    CONTAINER_TELOP_ANIM = 10,
    CONTAINER_TELOP_ANIM_WIDE = 2,  // screen-aspect classes 2 and 4

    CONTAINER_LIGHT_SCENE_MODEL = 1,
    CONTAINER_LIGHT_SCENE_EFFECT = 4,
};

constexpr float CONTAINER_LOCK_RADIUS = 3.0f;
constexpr float CONTAINER_CAPSULE_HEIGHT = 0.1f;
constexpr float CONTAINER_EFFECT_SCALE = 0.4f;
constexpr float CONTAINER_RADIAN_TO_TURN = 10430.378f;
// The lock's place and turn in the container's space.
constexpr float CONTAINER_LOCK_OFFSET[3] = {3.403f, 5.574f, 24.903f};
constexpr float CONTAINER_LOCK_ANGLES[3] = {0.5129173f, 2.2117161f, 0.23565435f};

class CCONTAINER_ST2BRANCH : public CCharaCollision, public CArticleBase {
public:
    CCONTAINER_ST2BRANCH(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot);
    // Removes the information caption and releases the lock model.
    ~CCONTAINER_ST2BRANCH() override;

    // The wall quads, every frame.
    void Pre() override;
    void Main() override;
    void Draw() override;
    void Post() override;
    void Kill() override;
    // 2 opens, 12 shakes without counting, 11 turns hits off.
    void Message(int msg, int arg) override;
    void ColliHitMsg(HitMsgParam* hit) override;

    // Asks for the opening and bursts the effect (restarted when running).
    void Open();
    int GetState() const { return m_ParamB; }
    AckTrunk* Trunk() const { return m_Vodozuvi.m_Num > 0 ? m_Vodozuvi.m_Trunk[0] : nullptr; }
    // The lock's angles in turn units.
    static int LockTurn(int axis);

    CIArticle_Vodozuvi m_Vodozuvi;  // one trunk place
    CIArticle_Motion m_MotionCtrl;  // slot 0 the container, slot 1 the lock
    int m_OpenRequest;
    int m_ShakeRequest;
    int m_Shaking;
    int m_HitCount;
    HyObject3D* m_LockModel;
    KfVectorNNGL m_LockPosition;
    float m_LockRadius;
    IzCollisionCapsule m_LockCapsule;
    KfVectorNNGL m_LockOffset;
    float m_LockAngles[3];
    KfMatrixNNGL m_LockMatrix;
    KfMatrixNNGL m_EffectMatrix;

private:
    void _lockMotion(int entry);
    void _placeLock();
};
