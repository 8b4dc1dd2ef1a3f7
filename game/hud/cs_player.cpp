/*
 * Plays and draws cell sprites, and holds the helpers that build them from data banks. A player is
 * initialized with crops and a scene, stepped, and laid out by CalcScene into a draw queue, which
 * _DrawProcess turns into textured quads. On screen, corners pass from layout units through the
 * caller's matrix to pixels, using the current layout frame that CsFrameScope swaps. Stepping
 * alone doesn't refresh the queue, so CalcScene has to follow any change of bank or frame.
 */
#include "game/hud/cs_player.h"

#include <cstring>
#include <utility>

#include "game/app/config_mgr.h"
#include "game/app/data_container.h"
#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/startup.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_env.h"
#include "graphics/hy_prim_low.h"
#include "graphics/hy_screen.h"
#include "graphics/hy_texture.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/kf_varn/kf_vector.h"
#include "system/iz_chunk.h"
#include "system/iz_const.h"

namespace {

// A higher priority gives a more negative depth: priority 100 lies at -1.02.
constexpr float SCREEN_DEPTH_BASE = -1.01f;
constexpr float SCREEN_DEPTH_PER_PRIORITY = 0.0001f;
constexpr float CELL_SCALE_3D = 0.1f;
constexpr float CELL_DEPTH_3D = 0.005f;
constexpr uint32_t CONTROL_SCREEN_MODE = 0x800;
constexpr int PRIM_KIND_3D = 1;
constexpr int PRIM_KIND_SCREEN = 3;
constexpr int BLEND_ALPHA = 3;
constexpr int BLEND_ADDITIVE = 4;
constexpr int SPRITE_ROW_CLASS1 = 1;
constexpr int SPRITE_ROW_CLASS2 = 13;
constexpr int SPRITE_ROW_CLASS4 = 20;
constexpr int SPRITE_SCREEN_WIDTH = 640;
constexpr int SPRITE_SCREEN_HEIGHT = 480;

// The end frame of `bank` of a scene: 0 for a bank the scene does not have.
int _endFrameOf(CellSprite::CScene* scene, int bank)
{
    if (scene == nullptr) {
        // With -1 as the end, any frame from 0 up counts as finished, so waiting on a sprite
        // without a scene doesn't hang.
        return -1;
    }
    if (bank < 0 || bank >= scene->GetAnimBankCount()) {
        return 0;
    }
    CellSprite::CAnimBank* b = scene->GetAnimBank(bank);
    return b != nullptr ? b->GetEndFrame() : 0;
}

// trunc(v x m), wrapping like the 32-bit sum it goes into.
uint32_t _scaled(uint8_t v, float m)
{
    const float p = float(v) * m;
    // Written as a negated range test so that NaN fails it too. Converting such a value to int32_t
    // would be undefined.
    if (!(p > -2147483648.0f && p < 2147483648.0f)) {
        return 0;
    }
    return uint32_t(int32_t(p));
}

// The parts are added, not or-ed: a part above 255 carries into the next component.
uint32_t _vertexColour(const CellSprite::TCOLOR& c, const CCsPlayer& p)
{
    // A blue of 200 with a factor of 1.5 gives 300, which leaves 44 in blue and adds 1 to green.
    return (_scaled(c.a, p.colorA) << 24) + (_scaled(c.r, p.colorR) << 16) + (_scaled(c.g, p.colorG) << 8) +
           _scaled(c.b, p.colorB);
}

}  // namespace

// The texture is only pointed to, never deleted here. CsNewCrops fills it in after construction.
CCsTextureCrops::CCsTextureCrops() : texture(nullptr) {}

CCsTextureCrops::CCsTextureCrops(void* block) : CTexCrops(block), texture(nullptr) {}

CCsTextureCrops::CCsTextureCrops(void* block, unsigned available) : CTexCrops(block, available), texture(nullptr) {}

CCsTextureCrops::~CCsTextureCrops() = default;

CCsPlayer::CCsPlayer()
    : flipH(0), flipV(0), colorR(1.0f), colorG(1.0f), colorB(1.0f), colorA(1.0f), blendMode(2), controlFlag(0),
      animate(1), visible(1), frameRest(0.0f), priority(CS_DEFAULT_PRIORITY), nextAnimBank(-1), texCrops(nullptr),
      scene(nullptr)
{
    for (CsTexExchange& e : texExchange) {
        // Cell -1 matches no queue index, so the entry is idle.
        e = CsTexExchange{-1, nullptr, 0, 0};
    }
}

CCsPlayer::~CCsPlayer() = default;

// Crops and scene are stored both in the base class and in the player's own members. The drawing
// code reads the texture through the member, so the two must be set together.
int CCsPlayer::Initialize(CCsTextureCrops* crops, CellSprite::CScene* s, unsigned loop, float speed, int prio)
{
    SetTexCrops(crops);
    texCrops = crops;
    SetScene(s);
    scene = s;
    SetLoop(loop != 0);
    SetSpeed(speed);
    priority = prio;
    return InitializeScene() ? 1 : 0;
}

int CCsPlayer::_baseEndFrame() { return _endFrameOf(GetScene(), GetAnimBankNo()); }

void CCsPlayer::NextFrameSkip(float step)
{
    if (animate == 0) {
        return;
    }
    // A positive frameRest is a wait. Starting from 2 with scale and step 1, two calls only count
    // it down to 0 and the third advances the animation by 1.
    frameRest -= FrameRateMgr_GetScale() * step;
    if (frameRest < 0.0f) {
        NextFrame(-frameRest);
        frameRest = 0.0f;
    }
    // A queued bank starts once the current one has reached its end frame. It then loops, and the
    // queue is emptied so the switch happens once.
    if (nextAnimBank >= 0 && GetFrame() >= float(_baseEndFrame())) {
        SetAnimBankNo(nextAnimBank);
        SetFrame(0.0f);
        SetLoop(true);
        nextAnimBank = -1;
    }
}

// Unlike NextFrameSkip it doesn't wait: the remainder goes to NextFrame at once, even when it is
// negative, and a queued bank isn't looked at.
void CCsPlayer::FrameSkip(float step)
{
    if (animate == 0) {
        return;
    }
    frameRest -= FrameRateMgr_GetScale() * step;
    NextFrame(-frameRest);
    frameRest = 0.0f;
}

// Mode 0 draws on the screen at the depth of the priority; any other mode draws in the world.
// Control word, depth switches and matrix are saved first and put back at the end. The visible
// flag isn't tested here, so a direct caller draws a hidden sprite as well.
int CCsPlayer::_DrawProcess(unsigned mode, KfMatrixNNGL* matrix)
{
    HyEnv* env = _hy_env_current;
    if (env == nullptr) {
        return 0;
    }
    const bool screen = mode == 0;
    KfMatrixNNGL savedMatrix;
    const uint32_t savedControl = env->GetCurrentAttribute()->m_control;
    uint8_t savedSwitches[3];
    std::memcpy(savedSwitches, env->GetCurrentAttribute()->m_depthWriteOff, sizeof(savedSwitches));
    if (screen) {
        savedMatrix = *env->GetCurrentMatrix();
    }
    // When the third switch is set, it is cleared for this sprite and the other two both take the
    // first one's state as 0 or 1.
    const bool switched = savedSwitches[2] != 0;
    if (switched) {
        env->_stackAttribute();
        HyAttribute* a = env->GetCurrentAttribute();
        const uint8_t first = a->m_depthWriteOff[0] != 0 ? 1 : 0;
        a->m_depthWriteOff[2] = 0;
        a->m_depthWriteOff[0] = first;
        a->m_depthWriteOff[1] = first;
    }
    const float depth = SCREEN_DEPTH_BASE - float(priority) * SCREEN_DEPTH_PER_PRIORITY;
    float screenW = 0.0f, screenH = 0.0f;
    if (screen) {
        CsScreenSize(env, &screenW, &screenH);
    }
    if (screen) {
        KfMatrixNNGL place;
        CsTranslation(&place, 0.0f, 0.0f, depth);
        env->SetCurrentMatrix(&place);
        env->_stackAttribute();
        env->GetCurrentAttribute()->_setControl(0xFFFFFFFFu, CONTROL_SCREEN_MODE);
    }

    const KfMatrixNNGL* unit = reinterpret_cast<const KfMatrixNNGL*>(IZ_UNIT_MATRIX);
    HyTexture* texture = texCrops != nullptr ? texCrops->texture : nullptr;
    HyPrimitiveBegin();
    for (int i = 0; i < GetQueueCount(); i++) {
        const CellSprite::TDRAWQUEUE* q = GetDrawQueue(i);
        // A cell that is unused, hidden or without a texture index is skipped, but still counts in
        // i, which the exchange entries and the 3D depth rely on.
        if (q == nullptr || !q->inUse || !q->visible || q->textureIndex < 0) {
            continue;
        }
        HyPrimitiveSetType(screen ? PRIM_KIND_SCREEN : PRIM_KIND_3D, 1);
        HyPrimitiveSetTexture(texture, q->textureIndex);
        uint32_t swapV = 0, swapU = 0;
        // There is no break, so when several entries name the same cell the last one decides.
        for (const CsTexExchange& e : texExchange) {
            if (e.cell == i) {
                HyPrimitiveSetTextureSurface(e.surface);
                swapV = e.swapV;
                swapU = e.swapU;
            }
        }
        KfTextureVertex v[4];
        for (int k = 0; k < 4; k++) {
            float x = q->corner[k].x, y = q->corner[k].y, z = depth;
            // Cell y grows downwards, hence the sign change for the world. Each cell lies 0.005
            // above the one before, so cell 4 is at 0.02 and overlapping cells don't share a
            // plane.
            if (!screen) {
                x *= CELL_SCALE_3D;
                y *= -CELL_SCALE_3D;
                z = CELL_DEPTH_3D * float(i);
            }
            // Flipping comes before the matrix, so the sprite mirrors about its own origin and its
            // place stays the same.
            if (flipH) {
                x = -x;
            }
            if (flipV) {
                y = -y;
            }
            if (matrix != nullptr) {
                KfVectorNNGL in, out;
                // On screen the matrix works on x and y only. Its z result is dropped so that the
                // depth still comes from the priority.
                in.Set(x, y, screen ? 0.0f : z);
                in.w = 1.0f;
                KfCalcPoint(&out, matrix, &in);
                x = out.x;
                y = out.y;
                if (!screen) {
                    z = out.z;
                }
            }
            if (screen) {
                CsLayoutToScreen(x, y, screenW, screenH, &x, &y, CsCurrentFrame());
            }
            v[k].x = x;
            v[k].y = y;
            v[k].z = z;
            v[k].color = _vertexColour(q->cornerColor[k], *this);
        }
        float left = q->crop.left, right = q->crop.right, top = q->crop.top, bottom = q->crop.bottom;
        // A mirrored cell whose exchange entry also asks for a swap is swapped once; the two don't
        // cancel out.
        if ((q->faceFlags & CS_CELL_MIRROR_U) || swapU) {
            std::swap(left, right);
        }
        if ((q->faceFlags & CS_CELL_MIRROR_V) || swapV) {
            std::swap(top, bottom);
        }
        // The corners run top left, top right, bottom left, bottom right, and the texture
        // coordinates must follow the same order.
        v[0].u = left, v[0].v = top;
        v[1].u = right, v[1].v = top;
        v[2].u = left, v[2].v = bottom;
        v[3].u = right, v[3].v = bottom;
        // The player's own blendMode counts only with this control flag; otherwise the cell's
        // flags choose between additive and alpha.
        if (controlFlag & CS_CONTROL_BLEND_MODE) {
            HyPrimitiveSetBlendMode(int(blendMode));
        } else {
            HyPrimitiveSetBlendMode((q->faceFlags & CS_CELL_ADDITIVE_MASK) ? BLEND_ADDITIVE : BLEND_ALPHA);
        }
        // The vertices are already transformed, hence the unit matrix.
        HyPrimitiveSetTextureVertex(v, 4, 4, unit);
    }
    // The layer's attribute and matrix go back as they were, so that what
    // the owner draws next is not changed by this sprite.
    if (screen) {
        env->_stackAttribute();
        env->GetCurrentAttribute()->_setControl(0, savedControl);
        env->SetCurrentMatrix(&savedMatrix);
    }
    if (switched) {
        env->_stackAttribute();
        std::memcpy(env->GetCurrentAttribute()->m_depthWriteOff, savedSwitches, sizeof(savedSwitches));
    }
    HyPrimitiveSetBlendMode(BLEND_ALPHA);
    return HyPrimitiveEnd();
}

void CCsPlayer::Draw3D(KfMatrixNNGL* matrix)
{
    if (visible) {
        _DrawProcess(1, matrix);
    }
}

// Classes 1, 2 and 4 have a fixed row of the size table; anything else uses the row of the current
// resolution. The result is the class, or -1 without a configuration or with a class outside 0 to
// 5.
int GetSpriteResolution(unsigned* width, unsigned* height)
{
    int aspect = pConfigMgr != nullptr ? pConfigMgr->aspectClass : -1;
    if (aspect < 0 || aspect > 5) {
        aspect = -1;
    }
    int row;
    switch (aspect) {
    case 1:
        row = SPRITE_ROW_CLASS1;
        break;
    case 2:
        row = SPRITE_ROW_CLASS2;
        break;
    case 4:
        row = SPRITE_ROW_CLASS4;
        break;
    default:
        row = eCurrentResolution;
        break;
    }
    // A row outside the table gives 640 by 480 instead of reading past its end.
    if (row >= 0 && row < SCREEN_SIZE_ROWS) {
        *width = screenSizeTbl[row].gameWidth;
        *height = screenSizeTbl[row].gameHeight;
    } else {
        *width = SPRITE_SCREEN_WIDTH;
        *height = SPRITE_SCREEN_HEIGHT;
    }
    return aspect;
}

int CsGetEndFrame(CCsPlayer* sprite) { return _endFrameOf(sprite->scene, sprite->GetAnimBankNo()); }

// Advances, then lays the scene out again, so that the next draw shows the new frame.
void CsStep(CCsPlayer* sprite)
{
    sprite->NextFrameSkip(1.0f);
    sprite->CalcScene(false);
}

int CsIsEnd(CCsPlayer* sprite) { return sprite->GetFrame() >= float(CsGetEndFrame(sprite)) ? 1 : 0; }

// Here the visible flag is respected; a hidden sprite returns 0, as does one drawn without a
// current environment.
int CsDraw(CCsPlayer* sprite, KfMatrixNNGL* matrix)
{
    return sprite->visible ? sprite->_DrawProcess(0, matrix) : 0;
}

void CsTranslation(KfMatrixNNGL* out, float x, float y, float z)
{
    KfUnitMatrix(out);
    KfVectorNNGL t;
    t.Set(x, y, z);
    KfSetMatrixTranslation(out, &t);
}

namespace {

// Shared by all players: _DrawProcess reads it at draw time, so a frame has to be in force when
// the sprite is drawn, not when it is made.
CsLayoutFrame s_frame = CS_FRAME_INTERFACE;

}  // namespace

// The size of the environment's real screen comes first. The configured resolution is used only
// when there is no environment or it has no screen.
void CsScreenSize(const HyEnv* env, float* width, float* height)
{
    if (env == nullptr)
        env = _hy_env_current;
    if (env != nullptr && env->m_screen != nullptr) {
        *width = env->m_screen->GetWidth();
        *height = env->m_screen->GetHeight();
        return;
    }
    unsigned w = SPRITE_SCREEN_WIDTH, h = SPRITE_SCREEN_HEIGHT;
    GetSpriteResolution(&w, &h);
    *width = float(w);
    *height = float(h);
}

// With a frame 640 wide and a screen of 1280, a layout x of 100 becomes 200.
void CsLayoutToScreen(float x, float y, float width, float height, float* sx, float* sy, const CsLayoutFrame& frame)
{
    *sx = x * width / frame.width;
    *sy = y * height / frame.height;
}

// The inverse of CsLayoutToScreen. A zero screen size gives 0 instead of a division by zero.
void CsScreenToLayout(float sx, float sy, float width, float height, float* x, float* y, const CsLayoutFrame& frame)
{
    *x = width != 0.0f ? sx * frame.width / width : 0.0f;
    *y = height != 0.0f ? sy * frame.height / height : 0.0f;
}

// Treats the gun's range as a screen of CS_GUN_FULL_SCALE in both directions.
void CsGunToLayout(float gx, float gy, float* x, float* y, const CsLayoutFrame& frame)
{
    CsScreenToLayout(gx, gy, CS_GUN_FULL_SCALE, CS_GUN_FULL_SCALE, x, y, frame);
}

const CsLayoutFrame& CsCurrentFrame() { return s_frame; }

// Puts the frame in force until the object is destroyed, then brings back the one before. Scopes
// can be nested as long as they end in reverse order, as local objects do.
CsFrameScope::CsFrameScope(const CsLayoutFrame& frame) : saved_(s_frame) { s_frame = frame; }

CsFrameScope::~CsFrameScope() { s_frame = saved_; }

int CsDrawLayout(CCsPlayer* sprite, float tx, float ty)
{
    KfMatrixNNGL m;
    CsTranslation(&m, tx, ty, 0.0f);
    return CsDraw(sprite, &m);
}

// Returns 0 when the layer is off, and the caller should then draw nothing. Without an environment
// manager the layer number is ignored and a current environment is enough.
int Hud_SetLayer(int n)
{
    if (g_EnvMgr != nullptr) {
        if (!g_EnvMgr->IsEnableRender(n)) {
            return 0;
        }
        return g_EnvMgr->SetEnv(n) != nullptr ? 1 : 0;
    }
    return _hy_env_current != nullptr ? 1 : 0;
}

// The result points into the bank's own chunk and isn't a copy, so the caller must not free it or
// use it after the bank is unloaded. The size is zeroed first, so every failure reports 0. The
// type tag is checked before the object is used as a container.
void* CsGetBlock(int bank, int entry, unsigned* size, int kind)
{
    if (size != nullptr) {
        *size = 0;
    }
    HyContainer* object = static_cast<HyContainer*>(DataMgr_GetDataAs(bank, entry, kind));
    if (object == nullptr || object->GetTypeTag() != DATA_CONTAINER_TAG) {
        return nullptr;
    }
    IzChunk* chunk = static_cast<IzChunk*>(object->GetChunk());
    if (chunk == nullptr || chunk->headerSize < sizeof(IzChunk)) {
        return nullptr;
    }
    if (size != nullptr) {
        *size = chunk->dataSize;
    }
    return reinterpret_cast<uint8_t*>(chunk) + chunk->headerSize;
}

// Null means that the bank isn't loaded. A bank without the block still gives an empty crops
// object with its texture set, so callers who care must test the block first. The caller owns the
// result.
CCsTextureCrops* CsNewCrops(int bank, int cropsEntry, int textureEntry)
{
    if (!DataMgr_IsLoadDataBank(bank)) {
        return nullptr;
    }
    unsigned size = 0;
    void* block = CsGetBlock(bank, cropsEntry, &size, DATA_KIND_HCSC);
    CCsTextureCrops* crops = block != nullptr ? new CCsTextureCrops(block, size) : new CCsTextureCrops();
    crops->texture = DataMgr_GetTexture(bank, textureEntry);
    return crops;
}

// Follows the same rule as CsNewCrops: null without the bank, an empty scene without the block,
// and the caller deletes it.
CellSprite::CScene* CsNewScene(int bank, int entry)
{
    if (!DataMgr_IsLoadDataBank(bank)) {
        return nullptr;
    }
    unsigned size = 0;
    void* block = CsGetBlock(bank, entry, &size, DATA_KIND_HCSA);
    return block != nullptr ? new CellSprite::CScene(block, size) : new CellSprite::CScene();
}

// The bank is chosen after Initialize, because its number refers to the scene set there. Laying
// out frame 0 makes the sprite drawable before its first step. The result is that of Initialize.
int CsSetup(CCsPlayer* sprite, CCsTextureCrops* crops, CellSprite::CScene* scene, int animBank, unsigned loop,
            int priority)
{
    const int ok = sprite->Initialize(crops, scene, loop, 1.0f, priority);
    sprite->SetAnimBankNo(animBank);
    sprite->SetFrame(0.0f);
    sprite->CalcScene(false);
    return ok;
}
