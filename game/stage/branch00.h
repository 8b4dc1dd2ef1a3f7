// The route branch: at a branch point of a stage the players choose between
// two routes. Two panels on render layer 16 show live previews of the routes
// (one effect drawn into render layers 0 and 1, shown as their render
// textures); a cursor follows the side under the players' aim and a shot at
// the chosen side decides. When nobody decides before the countdown ends,
// the side is drawn at random. The result goes to the stage script as the
// branch key 291 (first side) or 292 (second side); subtitle cues the script
// gives are shown at fixed frames of the countdown.
#pragma once

#include <cstdint>

#include "game/hud/cs_player.h"
#include "game/stage/article_components.h"

class CAvpVizovezo;
class CTrunk;
class HyLight;

enum {
    ARTICLE_TYPE_BRANCH00 = 18,
    BRANCH_SPRITE_NUM = 5,  // frame, cursor, countdown, first-side panel, second-side panel
    BRANCH_SPRITE_FRAME = 0,
    BRANCH_SPRITE_CURSOR = 1,
    BRANCH_SPRITE_COUNT = 2,
    BRANCH_SPRITE_PANEL0 = 3,
    BRANCH_SPRITE_PANEL1 = 4,
    BRANCH_SPRITE_BANK = 64,      // data bank of the 2-D presentation
    BRANCH_CROPS_ENTRY = 58,
    BRANCH_CROP_TEXTURE_ENTRY = 62,
    BRANCH_PANEL_CELL = 2,        // draw-queue entry of a panel showing its layer, and its hit rectangle
    BRANCH_PREVIEW_LAYERS = 2,    // render layers 0 and 1
    BRANCH_SPRITE_LAYER = 16,
    BRANCH_TEX_SIZE = 512,
    BRANCH_CUE_MAX = 10,
    BRANCH_CUE_WORDS = 5,         // key frame, kind, text number, display time, fifth value
    BRANCH_PARAM_CUE = 314,
    BRANCH_KEY_SIDE0 = 291,
    BRANCH_KEY_SIDE1 = 292,
    BRANCH_KEY_VAR = 1,           // script variable holding the branch key; the word after it is cleared at the end
    BRANCH_SOUND = 0,             // countdown and closing sound effect
    BRANCH_PRIORITY_FRAME = 7000,
    BRANCH_PRIORITY_CURSOR = 2000,
    BRANCH_PRIORITY_PANEL = 3000,
    BRANCH_PRIORITY_BACK = 5000,  // the panel of the side not chosen
    BRANCH_LIGHT_SCENE_FIRST = 1,
    BRANCH_LIGHT_SCENE_EFFECT = 4,
};

enum {
    BRANCH_STATE_OPENING = 0,
    BRANCH_STATE_COUNTDOWN = 1,
    BRANCH_STATE_CURSOR_OUT = 3,
    BRANCH_STATE_CLOSING = 4,
    BRANCH_STATE_DONE = 5,
};

constexpr float BRANCH_COUNT_SPEED = 4.0f;      // countdown rate while choosing
constexpr float BRANCH_PREVIEW_SPEED = 0.9f;    // preview effects' rate
constexpr float BRANCH_SOUND_FRAME1 = 500.0f;   // countdown frames after which the countdown sound starts again
constexpr float BRANCH_SOUND_FRAME2 = 800.0f;
constexpr float BRANCH_ASPECT = 4.0f / 3.0f;

// The package entries by class parameter A.
struct SBranchPackage {
    int bank;
    int dataEntry;
    int resourceEntry;
};
SBranchPackage Branch_GetPackage(int paramA);

class CBRANCH00 : public CArticleRenderTex {
public:
    // Render textures of layers 0 and 1, the five sprites, the own effect
    // package with its two preview trunks, the panels' substitutions, the
    // lights, the opening sound and the reserved countdown sound slot.
    CBRANCH00(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot);
    // Frees the sound slot, the trunks, the package, the lights (taken out of
    // layers 0 and 1 first), the crops and scenes; the base clears the render
    // textures.
    ~CBRANCH00() override;

    // Nothing while paused: the previews advance, then SpriteMain.
    void Main() override;
    // The sprites on layer 16 when it is drawn; the previews into layers 0 and 1.
    void Draw() override;
    // The previews' post step (not while paused).
    void Post() override;
    void Message(int, int) override {}
    // Kind 314 appends a cue of five words while fewer than ten are stored.
    void SetParam(int kind, void* data) override;

    // 0 inside the first panel, 1 inside the second, -1 elsewhere, for a
    // position in screen units (0 to 1 on each axis).
    int GetSelectSide(float x, float y);
    void SpriteInit();
    void SpriteMain();

    // The bank number, or its alternate under screen-aspect class 2 or 4.
    static int Bank(int bank, int alternate);
    // The frame has reached the end of the current bank (true without a scene).
    bool IsEnd(int sprite);

    int m_State;
    CCsPlayer m_Sprite[BRANCH_SPRITE_NUM];
    CellSprite::CScene* m_Scene[BRANCH_SPRITE_NUM];
    CCsTextureCrops* m_Crops;
    HyTexture* m_CropTexture;
    int m_Side;      // -1 none, 0 first side, 1 second side
    int m_Decided;   // 1 once a player fired at the chosen side
    int m_CueNum;
    int32_t m_Cue[BRANCH_CUE_MAX][BRANCH_CUE_WORDS];
    int m_SeSlot;    // reserved sound slot 1 to 15, -1 none
    int m_SeStep;    // countdown sound cues given (0 to 2)
    CAvpVizovezo* m_Vizovezo;
    CTrunk* m_Trunk[BRANCH_PREVIEW_LAYERS];
    HyLight* m_Ambient;
    HyLight* m_Parallel;

private:
    void _setAnim(int sprite, int bank, int alternate, bool loop);
    void _select();
    void _sendCues(float before, float after);
    void _countdownStep();
    void _close();
    void _setBranchKey(int key);
};

// Where the branch's sounds go: the sound manager's calls, replaceable by a
// test (a test's null entry uses the sound manager).
struct BranchLinks {
    void (*seStart)(int slot, int id, float volume);
    void (*seStop)(int slot);
    void (*sePlay)(int id, float volume);
};
// Copies the table in; null puts back the sound manager's calls.
void BranchLinks_Install(const BranchLinks* links);
// The installed links, and the sound manager's calls they hold unless a
// test installed its own.
const BranchLinks& BranchLinksGet();
const BranchLinks& BranchLinksReal();

// Enters CBRANCH00 as type code 18 of the article manager's type table.
void Branch_InstallHooks();
