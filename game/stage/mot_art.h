// Animated scenery objects: a single object playing one motion (looping,
// holding its last frame, or frozen on its start pose until the script
// releases it), a group of such objects drawn in one multi-motion draw with
// a motion per copy, and a background object that swaps its model between
// day and night versions with the scene's ambient light.
#pragma once

#include "game/stage/zombie_art.h"

enum {
    ARTICLE_TYPE_MOT00 = 6,
    ARTICLE_TYPE_MOT00_M = 7,
    ARTICLE_TYPE_MOTBG0001 = 19,
    MOT_KIND_FROZEN = 52,   // frozen on its start pose until message 1
    MOT_MSG_RELEASE = 1,
    MOTBG_BANK = 246,       // "stage01_c00"
    MOTBG_LIGHT_SCENE = 1,
    MOTBG_REFLECT_FLAG = 2,
    MOTBG_BRIGHT_ENTRY = 6,  // swap request in the light
    MOTBG_DARK_ENTRY = 8,    // swap request in the dark
    MOTBG_AMBIENT_SCENE = 2, // light scene whose ambient tells day from night
};

// The scene counts as dark when all three ambient channels are below this.
constexpr float MOTBG_DARK_LEVEL = 0.21f;

// Type 6.
class CMOT00 : public CArticleMotion {
public:
    // Kind 52 is posed at its motion's start and frozen.
    CMOT00(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot);
    void Main() override {}
    // The motion step (kinds 50 and 51 hold at max - 1, frozen kind 52
    // stays), the pose, then the base draw with light scene 4, under the
    // enemy LOD bias.
    void Draw() override;
    // 1 releases a frozen object; everything else is ignored.
    void Message(int msg, int arg) override;
    int m_Stopped;
};

// Type 7: 16-word sub-entries with a motion (bank, entry, start frame) each.
class CMOT00_M : public CArticleMotion {
public:
    CMOT00_M(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot);
    void Main() override {}
    void Draw() override;
    ArticleCopies m_Copies;
};

// Type 19.
class CMOTBG0001 : public CArticleMotion {
public:
    CMOTBG0001(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot);
    void Main() override {}
    // Follows the ambient light (bank 246's day and night pairs), serves a
    // swap request, draws with light scene 1 and into reflections (flag 2).
    void Draw() override;
    // Any message requests a swap to entry 6 (light) or 8 (dark).
    void Message(int msg, int arg) override;
    // Dark when the ambient of light scene 2 is below 0.21 in all three
    // channels. Without a light manager the scene counts as bright: with no
    // light set up, nothing darkens it.
    static bool IsDark();
    // Takes entry `entry` of the model bank when the bank holds more objects.
    void SwapModel(int entry);
    int m_SwapRequest;
};
