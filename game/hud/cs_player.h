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

class HyEnv;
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
    // the screen (positions in the current layout frame, brought onto the
    // screen's rectangle by CsLayoutToScreen; depth by priority),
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

// A translation matrix by (x, y, z).
void CsTranslation(KfMatrixNNGL* out, float x, float y, float z);

// Layout frames and the one mapping onto the screen.
// Every 2-D element gives its positions (cell corners, translations, aim
// points) in a layout frame, origin top left, y down: the interface frame
// (1360 x 768) for the in-game interface, the telops, the mini games' 2-D
// parts and the credit display; the screens that pick a layout set by the
// screen aspect class read their large set in 1280 x 768 and their small set
// in 640 x 480. The screen-mode draw takes the frame onto the rectangle of
// the screen that the current render layer draws on (its screen's width and
// height; the sprite resolution for a layer without a screen), one scale per
// axis, whatever size the video mode gives that rectangle. The guns' 0 to
// 255 span the same whole screen on both axes, as the 3-D aim does.
struct CsLayoutFrame {
    float width;
    float height;
};
inline constexpr CsLayoutFrame CS_FRAME_INTERFACE = {1360.0f, 768.0f};
inline constexpr CsLayoutFrame CS_FRAME_LARGE = {1280.0f, 768.0f};
inline constexpr CsLayoutFrame CS_FRAME_SMALL = {640.0f, 480.0f};
inline constexpr float CS_LAYOUT_WIDTH = CS_FRAME_INTERFACE.width;
inline constexpr float CS_LAYOUT_HEIGHT = CS_FRAME_INTERFACE.height;
inline constexpr float CS_GUN_FULL_SCALE = 255.0f;

// The size of the 2-D screen that env draws on (see above); null env: the current one.
void CsScreenSize(const HyEnv* env, float* width, float* height);
// A frame point on a width x height screen, and a screen point in the frame
// (0 for a side of size 0).
void CsLayoutToScreen(float x, float y, float width, float height, float* sx, float* sy,
                      const CsLayoutFrame& frame = CS_FRAME_INTERFACE);
void CsScreenToLayout(float sx, float sy, float width, float height, float* x, float* y,
                      const CsLayoutFrame& frame = CS_FRAME_INTERFACE);
// A gun position (0 to CS_GUN_FULL_SCALE across the screen) in the frame.
void CsGunToLayout(float gx, float gy, float* x, float* y, const CsLayoutFrame& frame = CS_FRAME_INTERFACE);
// The frame that screen-mode draws read positions in: the interface frame,
// or that of the innermost CsFrameScope alive.
const CsLayoutFrame& CsCurrentFrame();
class CsFrameScope {
public:
    explicit CsFrameScope(const CsLayoutFrame& frame);
    ~CsFrameScope();
    CsFrameScope(const CsFrameScope&) = delete;
    CsFrameScope& operator=(const CsFrameScope&) = delete;

private:
    CsLayoutFrame saved_;
};
// The frame of a screen's layout set: large or small.
inline const CsLayoutFrame& CsSetFrame(bool large) { return large ? CS_FRAME_LARGE : CS_FRAME_SMALL; }

// Draws a sprite translated by (tx, ty) of the frame (when visible).
int CsDrawLayout(CCsPlayer* sprite, float tx, float ty);

// Makes render layer n current for drawing: through the render layers when
// they exist (0 while n is not enabled), else the graphics layer's current
// environment stays (0 without one).
int Hud_SetLayer(int n);

// The DBLK or TEXC block of a bank entry (the body of the chunk its data
// object holds) and its size; null unless the bank holds the entry and the
// entry is a chunk container. `kind` (a DATA_KIND, 0 for any) is the kind
// the caller reads the entry as, which the data manager's report names.
void* CsGetBlock(int bank, int entry, unsigned* size, int kind = 0);
// A new crop set on the TEXC block of cropsEntry with the texture of
// textureEntry; an absent block gives an empty set. Null without the bank.
CCsTextureCrops* CsNewCrops(int bank, int cropsEntry, int textureEntry);
// A new scene on the DBLK block of an entry; an absent block gives an empty
// scene. Null without the bank.
CellSprite::CScene* CsNewScene(int bank, int entry);
// Initialize (loop, speed 1.0, priority), animation bank, frame 0, evaluated.
int CsSetup(CCsPlayer* sprite, CCsTextureCrops* crops, CellSprite::CScene* scene, int animBank, unsigned loop,
            int priority = CS_DEFAULT_PRIORITY);
