// The game's cell-sprite player: the scene kit's sprite player with a colour
// multiplier, mirroring, a draw priority, visibility and pause switches, a
// queued animation bank, per-cell texture replacement and frame stepping by
// the frame-time scale, drawn as one primitive batch of textured quads into
// the current render layer, on the 2-D screen or inside the 3-D scene.
// Below it, the small shared vocabulary every interface element and screen
// uses: step, end test, draw, and building a sprite from bank entries.
#pragma once

#include <cstdint>

#include "spangle/cellsprite/cs_data.h"
#include "spangle/cellsprite/cs_player.h"

class HyTexture;
class HyTextureSurface;
struct KfMatrixNNGL;

// The crop sets of a texture and the texture container that holds the
// pictures (a data-bank item; not owned).
class CCsTextureCrops : public CellSprite::CTexCrops {
public:
    CCsTextureCrops();
    explicit CCsTextureCrops(void* block);
    // Reads no byte at or past block + available.
    CCsTextureCrops(void* block, unsigned available);
    ~CCsTextureCrops() override;

    HyTexture* texture;
};

// Per-cell texture replacement: draw-queue index `cell` (-1 free) draws
// `surface`, its texture rectangle mirrored by swapV / swapU.
struct CsTexExchange {
    int32_t cell;
    HyTextureSurface* surface;
    uint32_t swapV;
    uint32_t swapU;
};

inline constexpr int CS_TEX_EXCHANGE_NUM = 4;
inline constexpr int CS_DEFAULT_PRIORITY = 5000;
// controlFlag bit 0: every cell is drawn with blendMode.
inline constexpr uint32_t CS_CONTROL_BLEND_MODE = 0x1;
// Cell flags of a draw-queue record.
inline constexpr int32_t CS_CELL_MIRROR_U = 0x400;
inline constexpr int32_t CS_CELL_MIRROR_V = 0x800;
inline constexpr int32_t CS_CELL_ADDITIVE_MASK = 0xFF;

class CCsPlayer : public CellSprite::CSpritePlayer {
public:
    CCsPlayer();
    ~CCsPlayer() override;

    // Binds the crops and the scene (both stay the caller's), sets loop,
    // speed and priority; what the scene's initialisation returns.
    int Initialize(CCsTextureCrops* crops, CellSprite::CScene* scene, unsigned loop, float speed, int priority);
    // The per-frame advance by step x the frame-time scale, held while
    // frameRest is positive; takes the queued bank once the current bank
    // has reached its end frame.
    void NextFrameSkip(float step);
    // Advances by step x the frame-time scale whatever the sign; never takes the queued bank.
    void FrameSkip(float step);
    // Draws the draw queue into the current render environment: mode 0 on
    // the screen (positions in the screen's rectangle, depth by priority),
    // any other mode in 3-D through the matrix (may be null). Does not test
    // `visible`. What HyPrimitiveEnd returns (0 without an environment).
    int _DrawProcess(unsigned mode, KfMatrixNNGL* matrix);
    // _DrawProcess(1, matrix) when visible.
    void Draw3D(KfMatrixNNGL* matrix);

    uint32_t flipH;
    uint32_t flipV;
    float colorR;
    float colorG;
    float colorB;
    float colorA;
    uint32_t blendMode;
    uint32_t controlFlag;
    uint32_t animate;
    uint32_t visible;
    float frameRest;
    int32_t priority;
    int32_t nextAnimBank;
    CCsTextureCrops* texCrops;
    CellSprite::CScene* scene;
    CsTexExchange texExchange[CS_TEX_EXCHANGE_NUM];

private:
    // The end frame of the base's current bank; -1 without a scene.
    int _baseEndFrame();
};

// The sprite resolution (640 x 480 on every row of the screen-size table);
// returns the settings' screen aspect class (-1 outside 0..5).
int GetSpriteResolution(unsigned* width, unsigned* height);

// The end frame of the sprite's current animation bank by its own scene
// pointer: -1 without a scene, 0 for a bank the scene does not have.
int CsGetEndFrame(CCsPlayer* sprite);
// One frame's step: NextFrameSkip(1.0) then CalcScene(false).
void CsStep(CCsPlayer* sprite);
// The end test: the frame has reached the current bank's end frame (true without a scene).
int CsIsEnd(CCsPlayer* sprite);
// Screen-mode draw into the current layer when visible; 0 otherwise.
int CsDraw(CCsPlayer* sprite, KfMatrixNNGL* matrix);

// The interface layout (1360 x 768, origin top left, y down) reaches the
// 640 x 480 screen rectangle of render layers 16 to 21 by one scale, applied
// as the draw matrix: layout point (x, y) lands at (x x 640 / 1360,
// y x 480 / 768). The matrix places a sprite whose cells are in layout units
// at the layout translation (tx, ty).
// A translation matrix by (x, y, z).
void CsTranslation(KfMatrixNNGL* out, float x, float y, float z);

inline constexpr float CS_LAYOUT_WIDTH = 1360.0f;
inline constexpr float CS_LAYOUT_HEIGHT = 768.0f;
void CsLayoutMatrix(KfMatrixNNGL* out, float tx, float ty);
// Draws a layout-unit sprite at a layout translation (when visible).
int CsDrawLayout(CCsPlayer* sprite, float tx, float ty);

// Makes render layer n current for drawing: through the render layers when
// they exist (0 while n is not enabled), else the graphics layer's current
// environment stays (0 without one).
int Hud_SetLayer(int n);

// The DBLK or TEXC block of a bank entry (the body of the chunk its data
// object holds) and its size; null unless the bank holds the entry and the
// entry is a chunk container.
void* CsGetBlock(int bank, int entry, unsigned* size);
// A new crop set on the TEXC block of cropsEntry with the texture of
// textureEntry; an absent block gives an empty set. Null without the bank.
CCsTextureCrops* CsNewCrops(int bank, int cropsEntry, int textureEntry);
// A new scene on the DBLK block of an entry; an absent block gives an empty
// scene. Null without the bank.
CellSprite::CScene* CsNewScene(int bank, int entry);
// Initialize (loop, speed 1.0, priority), animation bank, frame 0, evaluated.
int CsSetup(CCsPlayer* sprite, CCsTextureCrops* crops, CellSprite::CScene* scene, int animBank, unsigned loop,
            int priority = CS_DEFAULT_PRIORITY);
