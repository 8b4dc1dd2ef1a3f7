// The player characters as stage scenery: a figure looping one intro motion
// with the weapons it holds appearing at fixed points of the motion, and a
// cut-scene figure on the character article whose motion, held prop and
// position the stage script changes by message. Both take part in the
// reflections of characters (flag 1); neither collides.
#pragma once

#include "game/stage/article_character.h"
#include "game/stage/zombie_art.h"

enum {
    ARTICLE_TYPE_PLAYER00 = 12,
    ARTICLE_TYPE_CPLAYER00 = 13,
    PLAYER_FIG_MOTION_BANK = 241,   // "stage01_0intro"
    PLAYER_FIG_WEAPON_BANK = 365,   // "zpall"
    PLAYER_FIG_GEAR_BANK = 357,     // "zp02a"
    PLAYER_FIG_LIGHT_SCENE = 4,
    PLAYER_FIG_REFLECT_FLAG = 1,
    PLAYER_FIG_SELECTOR_FIRST = 1,  // figure selector of the first figure set
    PLAYER_FIG_OTHER_START = 151,   // start frame of the second set's motions
};

// One held object of the table: shown from `from` frames past the motion's
// start (0: always).
struct PlayerFigHeld {
    int bank, object, node;
    float offset[3];
    int turn[3];
    float from;
};

// Type 12.
class CPLAYER00 : public CArticleMotion {
public:
    // Kinds 18 and 19 take their motion of bank 241 by the selector.
    CPLAYER00(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot);
    void Main() override {}
    // The looping motion step and pose, the base draw with light scene 4,
    // reflections (flag 1), then the held objects due at this frame.
    void Draw() override;
    // The held objects of the kind and selector; their number.
    int HeldObjects(const PlayerFigHeld** out) const;
    // Draws one held object when due at the frame and its bank holds it;
    // 1 when drawn.
    int DrawHeld(const PlayerFigHeld& held);
    int m_Selector;  // class parameter B
};

// Type 13.
class CCPLAYER00 : public CArticleCharacter {
public:
    // Loop end flag cleared; light scene 4 for kinds 1 to 4, else 2.
    CCPLAYER00(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot);
    void Main() override;
    // Into active reflection planes with flag 1; then on layer 5 unless the
    // kind is 5 or 6 (figures shown only in reflections).
    void Draw() override;
    void Post() override {}
    int m_Kind;
};
