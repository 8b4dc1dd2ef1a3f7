// The breakable target: a stage object that takes ten gun hits, counting each
// to the shooting player; the tenth replaces it by a break effect, shows a
// caption, turns its hits off and selects branch 292 of the stage script.
#pragma once

#include "game/players/collision/chara_colli.h"
#include "game/stage/article_base.h"
#include "game/stage/article_components.h"

enum {
    ARTICLE_TYPE_ST1CTR01 = 41,
    ST1CTR_HIT_KIND = 258,
    ST1CTR_HITS = 10,
    ST1CTR_EFFECT = 1,  // break effect of the stage package
    ST1CTR_BRANCH_KEY = 292,
    ST1CTR_MSG_HIT_OFF = 11,
    ST1CTR_PLAYER_MSG_HIT = 9,
    ST1CTR_LIGHT_SCENE = 4,
    // The caption: kind 0 from bank 64 ("commonspr"), entries 55, 8 and 59.
    ST1CTR_TELOP_KIND = 0,
    ST1CTR_TELOP_BANK = 64,
    ST1CTR_TELOP_CROPS = 55,
    ST1CTR_TELOP_SCENE = 8,
    ST1CTR_TELOP_TEXTURE = 59,
    ST1CTR_TELOP_ANIM_WIDE = 0,  // screen-aspect classes 2 and 4
    ST1CTR_TELOP_ANIM = 8,
};

constexpr float ST1CTR_CAPSULE_HEIGHT = 0.1f;
constexpr float ST1CTR_RADIUS = 5.0f;

class CST1CTR01 : public CArticleBase, public CCharaCollision {
public:
    // The hit shape (kind 258, a capsule at the position) joins the attack
    // collision manager; one effect slot.
    CST1CTR01(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot);
    // Releases the effect; the hit shape leaves the collision managers.
    ~CST1CTR01() override;

    // Advances the break effect, unless paused.
    void Main() override;
    // The break effect once started, otherwise the model.
    void Draw() override;
    void Post() override;
    // Releases the effect, kills the task and turns hits off.
    void Kill() override;
    // 11 turns hits off; everything else is ignored.
    void Message(int msg, int arg) override;
    // A gun shot on the capsule.
    void ColliHitMsg(HitMsgParam* hit) override;

    bool IsBroken() const;
    // The animation bank of the caption for a screen-aspect class.
    static int TelopAnimBank(int aspectClass);

    CIArticle_Vodozuvi m_Vodozuvi;  // one effect slot
    IzCollisionCapsule m_Capsule;
    int m_LastPlayer;
    int m_HitsLeft;
    KfMatrixNNGL m_Matrix;
    int m_Broken;  // the breaking hit has come

private:
    AckTrunk* _trunk() const;
    void _break();
};
