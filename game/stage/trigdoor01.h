// Trigger doors: table-driven doors the players open themselves, by a number
// of gun shots, by a sub-weapon hit, or (kind 46) by a sub-weapon explosion
// inside a floor area in front of the door, which blows the door away. The
// opening selects branch 292 of the stage script and tells the articles of
// script id 76.
#pragma once

#include "game/stage/door01.h"

enum {
    ARTICLE_TYPE_TRIGDOOR01 = 22,

    TRIGDOOR_SHOTS = 5,
    TRIGDOOR_KIND_HIT_A = 45,  // opens on a hit that is not a gun shot
    TRIGDOOR_KIND_AREA = 46,   // blown away by an explosion inside its area
    TRIGDOOR_KIND_HIDDEN = 47, // never drawn
    TRIGDOOR_KIND_HIT_B = 48,  // as kind 45
    TRIGDOOR_MSG_ENABLE = 10,
    TRIGDOOR_MSG_DISABLE = 11,
    TRIGDOOR_BRANCH_KEY = 292,
    TRIGDOOR_PARTNER_ID = 76,  // articles told by message 1 when the door opens
    TRIGDOOR_PLAYER_MSG_HIT = 9,
    TRIGDOOR_BLOWN_BANK = 239,  // "stage01_0common"
    TRIGDOOR_BLOWN_ENTRY = 84,
    TRIGDOOR_SUBWEAPON_SLOTS = 3,
};

class CTRIGDOOR01 : public CDOOR01 {
public:
    CTRIGDOOR01(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot);

    // No quads once a kind-46 door has been blown away.
    void Pre() override;
    // Kind 46 first tests the sub-weapon explosions against its area.
    void Main() override;
    void Draw() override;
    // 10 and 11 enable and disable hits; once triggered 2 and 3 are ignored;
    // the rest is the door's.
    void Message(int msg, int arg) override;
    // Shots and sub-weapon hits on the closed door's quads while enabled.
    void ColliHitMsg(HitMsgParam* hit) override;

    // 1 when x lies inside the trigger area or on its edge (by the y of the
    // edges' cross products).
    int InsideArea(const KfVectorNNGL& x) const;

    int m_HitsEnabled;
    int m_HitsLeft;
    KfVectorNNGL m_Area[4];
    int m_Triggered;

private:
    void _openSequence();
    void _trigger();
};
