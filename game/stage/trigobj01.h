// Objects that react to shots or script messages and drive other objects,
// effects and the stage script: the shootable trigger, the effect trigger,
// the handle, the lever and the pattern model.
#pragma once

#include "game/players/collision/chara_colli.h"
#include "game/stage/article_base.h"
#include "game/stage/article_components.h"
#include "system/iz_collision.h"

class AckTrunk;
class CAvpVizovezo;

enum {
    ARTICLE_TYPE_TRIGOBJ01 = 23,
    ARTICLE_TYPE_ACRTRIGGER01 = 34,
    ARTICLE_TYPE_HANDLE01 = 36,
    ARTICLE_TYPE_LEVER01 = 37,
    ARTICLE_TYPE_PAT01 = 42,

    TRIGOBJ_HIT_KIND = 258,
    TRIGOBJ_MSG_ARM = 10,
    TRIGOBJ_MSG_DISARM = 11,
    TRIGOBJ_VARIANT_MOTION = 15,  // plays a motion when fired
    TRIGOBJ_VARIANT_EFFECT = 16,  // plays an effect and turns item boxes into points boxes
    TRIGOBJ_VARIANT_HP5 = 14,
    TRIGOBJ_MOTION_BANK = 287,
    TRIGOBJ_MOTION_ENTRY = 14,
    TRIGOBJ_EFFECT = 21,
    TRIGOBJ_POINTS_ID = 170,   // item boxes told to become points boxes
    TRIGOBJ_POINTS_MSG = 9,
    TRIGOBJ_POINTS_ITEM = 3,
    TRIGOBJ_PARTNER_ID = 76,   // articles told by message 1 when fired
    TRIGOBJ_PARTNER_MSG = 1,
    TRIGOBJ_BRANCH_KEY = 292,
    TRIGOBJ_PLAYER_MSG_HIT = 9,

    ACRTRIGGER_VARIANT_LOOP = 7,   // runs effect 13 from construction
    ACRTRIGGER_VARIANT_BASE = 13,  // nothing until message 1 starts the base package's effect 1
    ACRTRIGGER_MSG = 1,
    ACRTRIGGER_EFFECT_START = 13,
    ACRTRIGGER_EFFECT_SWITCH = 14,
    ACRTRIGGER_BASE_EFFECT = 1,
    ACRTRIGGER_BRANCH_IDLE = 1000,
    ACRTRIGGER_BRANCH_SWITCH = 2000,
    ACRTRIGGER_SORT_FRONT = 128,
    ACRTRIGGER_SORT_DEFAULT = 127,
    ACRTRIGGER_FLIGHT_LAYER = 16,

    HANDLE_MSG_STEP = 16,
    HANDLE_MSG_SPIN = 17,
    HANDLE_STEP = 0x2000,      // an eighth of a turn
    HANDLE_SPIN = 0x1E0000,    // 30 turns
    HANDLE_SPEED = 0x600,      // turn a frame

    LEVER_MSG_PULL = 16,
    LEVER_MSG_RESET = 17,
    LEVER_MOTION_BANK = 288,
    LEVER_PULL_ENTRY = 52,
    LEVER_RESET_ENTRY = 53,

    PAT_MSG_ENTRY = 9,

    TRIGOBJ_LIGHT_SCENE_MODEL = 1,
    TRIGOBJ_LIGHT_SCENE_EFFECT = 4,
};

constexpr float TRIGOBJ_RADIUS = 3.0f;
constexpr float TRIGOBJ_CAPSULE_HEIGHT = 0.1f;

// Sets the stage script's branch key in its running context; nothing without
// an event manager.
void TrigObj_SetBranchKey(int key);
// 1 once a motion channel has played to its end: at or past its max frame
// (a channel that does not loop is held at its max, so reaching it is the end).
int TrigObj_MotionEnded(const CIArticle_Motion& m, int ch);

// The shootable trigger: armed by message 10, it counts player shots and
// fires on the shot that takes its hit points below zero.
class CTRIGOBJ01 : public CArticleBase, public CCharaCollision {
public:
    CTRIGOBJ01(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot);
    ~CTRIGOBJ01() override;

    void Main() override;
    void Draw() override;
    void Post() override;
    void Kill() override;
    // 10 arms, 11 disarms.
    void Message(int msg, int arg) override;
    void ColliHitMsg(HitMsgParam* hit) override;

    // Hit points of a class parameter A.
    static int HitPointsOf(int variant);
    AckTrunk* Trunk() const { return m_Vodozuvi.m_Num > 0 ? m_Vodozuvi.m_Trunk[0] : nullptr; }

    CIArticle_Vodozuvi m_Vodozuvi;  // one trunk place
    CIArticle_Motion m_MotionCtrl;  // one slot
    int m_HitPoints;
    IzCollisionCapsule m_Capsule;
    int m_HitsEnabled;
    int m_Variant;
    int m_MotionEnded;
    int m_Fired;
    KfMatrixNNGL m_Matrix;

private:
    void _fire();
};

// A model with two effect trunks whose effects message 1 switches.
class CACRTRIGGER01 : public CArticleBase {
public:
    CACRTRIGGER01(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot);
    ~CACRTRIGGER01() override;

    void Main() override;
    void Draw() override;
    void Post() override;
    void Kill() override;
    void Message(int msg, int arg) override;

    AckTrunk* Trunk(int i) const { return i < m_Vodozuvi.m_Num ? m_Vodozuvi.m_Trunk[i] : nullptr; }

    CIArticle_Vodozuvi m_Vodozuvi;  // two trunk places
    int m_Variant;

protected:
    // Trunk place i holds a trunk (a fresh, unstarted one when it was empty);
    // null when there is no such place.
    AckTrunk* EnsureTrunk(int i);
    // Starts effect n of package on trunk place i (created when empty); a
    // trunk already started ignores it.
    void StartEffect(int i, CAvpVizovezo* package, int n);
};

// A handle that turns about its own x axis on message.
class CHANDLE01 : public CArticleBase {
public:
    CHANDLE01(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot);

    // Turns towards the target, also while paused.
    void Main() override;
    void Draw() override;
    // 16: one eighth of a turn on to the next boundary; 17: 30 turns.
    void Message(int msg, int arg) override;

    int m_Target;
    int m_Angle;
};

// A lever that plays a pull or a reset motion on message.
class CLEVER01 : public CArticleBase {
public:
    CLEVER01(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot);

    // Every frame, also while paused.
    void Main() override;
    void Draw() override;
    // 16 pulls a lever at rest; 17 resets it at any time.
    void Message(int msg, int arg) override;

    CIArticle_Motion m_MotionCtrl;  // one slot
    int m_AtRest;
    int m_PullRequest;
    int m_ResetRequest;
};

// A model whose model entry message 9 chooses.
class CPAT01 : public CArticleBase {
public:
    CPAT01(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
        : CArticleBase(parent, param, slot)
    {
    }
    // 9: the model becomes entry arg of the model bank, when the bank holds it.
    void Message(int msg, int arg) override;
};

// Enters the triggers, switches, branch container, placed objects, monitor
// and poster in the article manager's type table, leaving the other codes as
// they are.
void TrigObj_InstallHooks();
