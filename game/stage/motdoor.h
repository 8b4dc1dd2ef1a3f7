// The simpler doors: a door playing one motion per door kind (CMOTDOOR00), a
// door animated by a morph motion together with a motion (CMMTDOOR00), and an
// invisible placeholder (CDOOR00). The stage script opens, closes or starts
// them by messages.
#pragma once

#include <cstdint>

#include "game/stage/article_components.h"

class HyMorphMotion;
class HyMorphTarget;

enum {
    ARTICLE_TYPE_DOOR00 = 8,
    ARTICLE_TYPE_MOTDOOR00 = 15,
    ARTICLE_TYPE_MMTDOOR00 = 16,

    MOTDOOR_MATERIAL = 7,
    MOTDOOR_LIGHT_SCENE = 1,
    MOTDOOR_REFLECT_PLANES = 3,
    MOTDOOR_REFLECT_FLAG = 2,
    MOTDOOR_QUAD2_TURN = 0x4000,  // quad 2 stands a quarter turn about y on node 2

    MMTDOOR_MATERIAL = 11,
    MMTDOOR_KIND_A = 1,  // bank 244, three sounds
    MMTDOOR_KIND_F = 2,  // bank 251, faster, can jump to its last frame
    MMTDOOR_BANK_A = 244,  // "stage01_a00_morph"
    MMTDOOR_BANK_F = 251,  // "stage01_f00_morph"
    MMTDOOR_ENTRY_MORPH = 1,
    MMTDOOR_ENTRY_MOTION = 2,
    MMTDOOR_ENTRY_TARGET = 3,
    MMTDOOR_SE = 0,
};

constexpr float MMTDOOR_START_F = 0.1f;
constexpr float MMTDOOR_JUMP_F = 164.0f;
constexpr float MMTDOOR_SOUND_FRAME[3] = {42.0f, 142.0f, 265.0f};

// A door with the motion of its kind; two collision quads on leaf nodes 1
// and 2 for kinds 21 to 23 and the kinds without a motion.
class CMOTDOOR00 : public CArticleMotion {
public:
    CMOTDOOR00(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot);

    // Poses the model at the frame and adds the leaves' quads (also paused).
    void Pre() override;
    // Advances the frame while playing; at the motion's end the frame holds
    // at max - 1 and opening or closing ends.
    void Main() override;
    void Draw() override;
    void Post() override {}
    // 1 lets the motion run; 2 opens a closed or closing door, 3 closes an
    // open or opening one.
    void Message(int msg, int arg) override;

    // Sets the kind's motion (kinds 26 and 27: chosen by the state) on object
    // 0 with the frame at its start; a kind without a motion only clears it.
    void SetDoorMoveMotion(int kind, int state);
    int GetState() const { return m_ParamB; }

    int m_Playing;
};

// A door whose model follows a morph motion and a motion at one frame;
// started by a message, it runs once to one frame before the morph's end.
class CMMTDOOR00 : public CArticleBase {
public:
    CMMTDOOR00(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot);

    // The quads of its leaves (material 11).
    void Pre() override;
    // Kind 1's three sound effects as the frame passes their frames.
    void Main() override;
    // Advances the frame (unless paused), then draws.
    void Draw() override;
    // arg >= 0 starts it; a negative arg jumps kind 2 to frame 164.
    void Message(int msg, int arg) override;

    HyMorphMotion* m_MorphMotion;
    HyMorphTarget* m_MorphTarget;
    HyMotion* m_Motion;
    float m_Frame;
    float m_Speed;
    int m_SoundFlags;
    int m_Kind;
};

// A placeholder article: never drawn, no quads, every message ignored.
class CDOOR00 : public CArticleBase {
public:
    using CArticleBase::CArticleBase;
    void Main() override {}
    void Draw() override {}
    void Post() override {}
};

// Enters CDOOR00 (8), CMOTDOOR00 (15), CMMTDOOR00 (16), CTRIGDOOR01 (22) and
// CST1CTR01 (41) in the article type table, leaving the other codes as they are.
void DoorMore_InstallHooks();
