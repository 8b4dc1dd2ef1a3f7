/*
 * Owns the numbered render layers, their optional textures and the off-screen buffer those
 * textured layers share. Tasks select a layer with SetEnv and record into it; RenderEnv later
 * renders the layers in number order, and right after layer 5 its colour texture is stretched over
 * the display, so higher layers land on top. InitGameScreenMag has to run before that paste can
 * show anything, because it alone creates layer 5's textures. Layer 0's texture list is also
 * registered with the scene kit's buffer manager, so it is detached before its texture is freed.
 * Absent layers are null pointers, which the accessors pass on as null.
 */
#include "game/render/env_mgr.h"

#include <GL/gl.h>

#include <new>

#include "game/app/mode_ctrl.h"
#include "game/app/startup.h"
#include "graphics/hy_env.h"
#include "graphics/hy_pbuffer.h"
#include "graphics/hy_screen.h"
#include "graphics/hy_texture.h"
#include "model/DrawPrim/nndrawprimitive.h"
#include "model/Math/Math/nnmath.h"
#include "model/System/nnsystem.h"
#include "spangle/kernel/hy_spk_env.h"
#include "spangle/kernel/hy_spk_transfer.h"

CEnvMgr* g_EnvMgr = nullptr;
HyPBuffer* g_pEnvPBuffer = nullptr;

namespace {

// The off-screen buffer is at least this large in each direction.
constexpr unsigned PBUFFER_MIN_SIDE = 512;
// The full-screen paste: 45 degrees, near 1, far 10000.
constexpr int PASTE_FOVY = 0x2000;
constexpr float PASTE_NEAR = 1.0f;
constexpr float PASTE_FAR = 10000.0f;
constexpr float PASTE_DEPTH = -1.0f;
constexpr uint32_t PASTE_WHITE = 0xFFFFFFFFu;

bool _validLayer(int n) { return n >= 0 && n < ENV_LAYER_NUM; }

// Keeps two globals in step, the current environment and the scene kit's. A layer without a
// scene-kit environment leaves the kit on the one selected before.
void _makeCurrent(HyEnv* env) {
    _hy_env_current = env;
    if (env->GetSpkEnv()) {
        _gpCurrentEnv = env->GetSpkEnv();
    }
}

// Containers go to the object manager for deferred destruction, failed ones
// too: a container is listed with the manager as soon as it is made, so
// deleting it directly would leave the manager's list pointing at freed
// memory. Only one made without a manager is deleted at once.
void _destroySurface(HyTextureSurface*& surface) {
    if (surface == nullptr) {
        return;
    }
    if (surface->GetObjectManager() == nullptr) {
        delete surface;
    } else {
        surface->Destroy();
    }
    // The parameter is a reference to the owner's pointer, so this empties the array entry and a
    // second call for it does nothing.
    surface = nullptr;
}

HyTextureSurface* _newSurface(unsigned width, unsigned height, unsigned format) {
    return new (std::nothrow) HyTextureSurface(width, height, format, nullptr);
}

// Detaches whatever is registered under the number, without checking whose list it is; the query
// first avoids detaching an empty entry.
void _detachSceneTextureBuffer() {
    if (SpkBufferManagerGetData(ENV_SCENE_TEXTURE_BUFFER, nullptr)) {
        SpkBufferManagerDetach(ENV_SCENE_TEXTURE_BUFFER);
    }
}

void _screenSize(unsigned* width, unsigned* height) {
    const SCREEN_SIZE& row = GetCurrentScreenSize();
    *width = row.gameWidth;
    *height = row.gameHeight;
}

}  // namespace

// What EnvMgrInit lends the mode controller.
HyEnv* modectrl_link::getLayer(int n) { return g_EnvMgr ? g_EnvMgr->GetEnv(n) : nullptr; }

// Gives 2048 entries unless a case above the last return applies: layer 5 gets 2048, layer 7 gets
// 16 and layer 23 gets 1024.
int EnvMgrLayerCapacity(int n) {
    if (n >= 7 && n <= 13) {
        return 16;  // the full-screen passes draw one quad or two
    }
    if (n == ENV_LAYER_UI_EVENT || n == ENV_LAYER_SPARE) {
        return 1024;
    }
    return 2048;
}

CEnvMgr::CEnvMgr() : m_nCurrentEnv(ENV_LAYER_MAIN), m_pEnv{}, m_pColorTex{}, m_pDepthTex{} {
    for (int n = 0; n < ENV_LAYER_NUM; n++) {
        HyEnv* env = new (std::nothrow) HyEnv(EnvMgrLayerCapacity(n));
        // A layer that was allocated but reports an error is dropped, so later code needs only the
        // null test to recognise an unusable layer.
        if (env && env->TestStatus(IZ_STATUS_ERROR)) {
            delete env;
            env = nullptr;
        }
        m_pEnv[n] = env;
    }
    if (m_pEnv[ENV_LAYER_MAIN]) {
        _makeCurrent(m_pEnv[ENV_LAYER_MAIN]);
    }
    unsigned width = 0, height = 0;
    GetRenderResolution(&width, &height);
    // Each side is raised on its own: a render resolution of 1280 x 400 gives a buffer of 1280 x
    // 512.
    if (width <= PBUFFER_MIN_SIDE) {
        width = PBUFFER_MIN_SIDE;
    }
    if (height <= PBUFFER_MIN_SIDE) {
        height = PBUFFER_MIN_SIDE;
    }
    g_pEnvPBuffer = new (std::nothrow) HyPBuffer(int(width), int(height), 0);
}

CEnvMgr::~CEnvMgr() {
    // Both current pointers are cleared before the environments they may point at are deleted, the
    // scene kit's one inside the loop.
    _hy_env_current = nullptr;
    // Layer 0's list lives in its colour texture: the buffer manager must
    // not keep it past the texture.
    if (m_pColorTex[ENV_LAYER_SCENE_TEXTURE] &&
        SpkBufferManagerGetData(ENV_SCENE_TEXTURE_BUFFER, nullptr) ==
            m_pColorTex[ENV_LAYER_SCENE_TEXTURE]->GetTextureList()) {
        SpkBufferManagerDetach(ENV_SCENE_TEXTURE_BUFFER);
    }
    for (int n = 0; n < ENV_LAYER_NUM; n++) {
        if (m_pEnv[n]) {
            // The comparison needs the layer's scene-kit environment, so it has to come before the
            // layer is deleted.
            if (_gpCurrentEnv && _gpCurrentEnv == m_pEnv[n]->GetSpkEnv()) {
                _gpCurrentEnv = nullptr;
            }
            delete m_pEnv[n];
            m_pEnv[n] = nullptr;
        }
        _destroySurface(m_pColorTex[n]);
        _destroySurface(m_pDepthTex[n]);
    }
    // The buffer must no longer be active when it is deleted.
    HySetPBufferDeactive();
    delete g_pEnvPBuffer;
    g_pEnvPBuffer = nullptr;
}

HyEnv* CEnvMgr::SetEnv(int n) {
    if (!_validLayer(n) || m_pEnv[n] == nullptr) {
        return nullptr;
    }
    _makeCurrent(m_pEnv[n]);
    m_nCurrentEnv = n;
    return m_pEnv[n];
}

HyEnv* CEnvMgr::GetEnv(int n) const { return _validLayer(n) ? m_pEnv[n] : nullptr; }

// Rendering needs both a camera and a screen. An absent or out-of-range layer gives 0, so
// _renderOne may use its pointer once this returned 1.
int CEnvMgr::IsEnableRender(int n) const {
    const HyEnv* env = GetEnv(n);
    return env && env->m_camera && env->m_screen ? 1 : 0;
}

void CEnvMgr::SetSpkCamera(int n) {
    if (n < 0) {
        for (int i = 0; i < ENV_LAYER_NUM; i++) {
            SetSpkCamera(i);
        }
        return;
    }
    if (HyEnv* env = GetEnv(n)) {
        env->SetSpkCamera();
    }
}

void CEnvMgr::RenderEnv(int n) {
    if (n < 0) {
        for (int i = 0; i < ENV_LAYER_NUM; i++) {
            _renderOne(i);
        }
        return;
    }
    if (n < ENV_LAYER_NUM) {
        _renderOne(n);
    }
}

// Expects n to be in range, which RenderEnv ensures. A layer with at least one texture goes
// through the shared off-screen buffer, any other is rendered without it.
void CEnvMgr::_renderOne(int n) {
    HyEnv* env = m_pEnv[n];
    // Read before rendering: the count says whether anything was drawn
    // into the layer this frame.
    const bool drawn = env && env->GetEntryCount() > 0;
    if (IsEnableRender(n)) {
        if (m_pColorTex[n] || m_pDepthTex[n]) {
            env->Render(m_pColorTex[n], m_pDepthTex[n], 0, 0, 1, g_pEnvPBuffer, 1);
        } else {
            env->Render(1, 0, 1);
        }
    }
    if (n == ENV_LAYER_MAIN) {
        // Runs even when layer 5 was empty or could not be rendered, so the off-screen buffer is
        // not left active for the layers that follow. Only the paste depends on something having
        // been drawn.
        HySetPBufferDeactive();
        if (drawn) {
            _pasteMainScene();
        }
    }
}

void CEnvMgr::_pasteMainScene() {
    HyTextureSurface* color = m_pColorTex[ENV_LAYER_MAIN];
    if (color == nullptr) {
        return;  // the game screen was never sized: nothing to paste
    }
    // The quad takes the display size, not the texture size. Its texture coordinates run from 0 to
    // 1, so a smaller scene texture is stretched to fill the screen.
    unsigned w = 0, h = 0;
    _screenSize(&w, &h);
    if (w == 0 || h == 0) {
        return;
    }
    NNS_MTX44 projection;
    // The whole-number quotient, as the paste has always been set up.
    nnMakePerspectiveMatrix(&projection, PASTE_FOVY, float(w / h), PASTE_NEAR, PASTE_FAR);
    nnSetProjection(&projection, NNE_PROJECTION_ORTHOGRAPHIC);
    nngScreen.width = float(w);
    nngScreen.height = float(h);
    nngScreen.center_x = float(w) * 0.5f;
    nngScreen.center_y = float(h) * 0.5f;
    // The clip corners are inclusive pixel positions: a 1280 x 720 screen gives 0 to 1279 and 0 to
    // 719.
    const float clip[4] = {0.0f, 0.0f, float(w) - 1.0f, float(h) - 1.0f};
    nnSetClipScreenCoordinates(clip);

    const float fw = float(w), fh = float(h);
    // Texture rows run bottom-up, screen rows top-down: v = 1 at the top.
    const NNS_PRIM2D_PCT quad[4] = {
        {0.0f, 0.0f, PASTE_WHITE, 0.0f, 1.0f},
        {fw, 0.0f, PASTE_WHITE, 1.0f, 1.0f},
        {0.0f, fh, PASTE_WHITE, 0.0f, 0.0f},
        {fw, fh, PASTE_WHITE, 1.0f, 0.0f},
    };
    nnSetPrimitiveTexNum(color->GetTextureList(), 0);
    nnSetPrimitiveTexState(0, 0, 0, 0);
    nnSetPrimitiveBlend(NNE_PRIM_BLEND_ALPHA);
    // The paste has to cover every pixel whatever the depth buffer holds. The test is set back to
    // GL_LEQUAL after the draw, as the setting would otherwise carry over to later 2-D primitives.
    nnSetPrimitive2DDepthFuncGL(GL_ALWAYS);
    nnBeginDrawPrimitive2D(NNE_PRIM2D_PCT, 0);  // blending off: the paste is opaque
    // This changes the texture bound at that moment, so it belongs between the begin call and the
    // draw.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    nnDrawPrimitive2D(1, quad, 4, PASTE_DEPTH);
    nnEndDrawPrimitive2D();
    nnSetPrimitive2DDepthFuncGL(GL_LEQUAL);
}

void CEnvMgr::_freeTextures(int n) {
    _destroySurface(m_pColorTex[n]);
    _destroySurface(m_pDepthTex[n]);
}

int CEnvMgr::SetRenderTex(int n, unsigned width, unsigned height, unsigned) {
    if (!_validLayer(n)) {
        return 0;
    }
    if (n == ENV_LAYER_MAIN) {
        return 1;  // the game screen's textures belong to InitGameScreenMag
    }
    if (n == ENV_LAYER_SCENE_TEXTURE) {
        // The registered list lives inside the colour texture, so it must be detached before
        // _freeTextures destroys that texture.
        _detachSceneTextureBuffer();
    }
    _freeTextures(n);
    // The shadow layers get only a depth texture; their colour entry stays null after the freeing
    // above.
    if (n == ENV_LAYER_SHADOW_0 || n == ENV_LAYER_SHADOW_1) {
        m_pDepthTex[n] = _newSurface(width, height, ENV_FORMAT_DEPTH_COMPARE);
        return 1;
    }
    m_pColorTex[n] = _newSurface(width, height, ENV_FORMAT_COLOR);
    if (n == ENV_LAYER_SCENE_TEXTURE && m_pColorTex[n]) {
        _detachSceneTextureBuffer();
        SpkBufferManagerAttach(m_pColorTex[n]->GetTextureList(), ENV_SCENE_TEXTURE_BUFFER,
                               ENV_SCENE_TEXTURE_BUFFER_VALUE);
    }
    return 1;
}

int CEnvMgr::ClearRenderTex(int n) {
    if (!_validLayer(n)) {
        return 0;
    }
    if (n == ENV_LAYER_MAIN) {
        return 1;
    }
    if (n == ENV_LAYER_SCENE_TEXTURE) {
        _detachSceneTextureBuffer();
    }
    // With both entries null, _renderOne renders the layer without the off-screen buffer from then
    // on.
    _freeTextures(n);
    return 1;
}

HyTextureSurface* CEnvMgr::InitGameScreenMag() {
    unsigned screenW = 0, screenH = 0;
    _screenSize(&screenW, &screenH);
    unsigned renderW = 0, renderH = 0;
    GetRenderResolution(&renderW, &renderH);
    float w = float(screenW), h = float(screenH);
    // Only the width decides, and both sides shrink by the same factor to keep the proportions: an
    // 800 x 600 screen with a render width of 400 gives a scale of 0.5 and textures of 400 x 300.
    if (w > float(renderW)) {
        // The scene renders smaller than the display; the paste magnifies it.
        const float scale = float(renderW) / w;
        w *= scale;
        h *= scale;
    }
    if (HyEnv* env = m_pEnv[ENV_LAYER_MAIN]; env && env->m_screen) {
        env->m_screen->SetRect(0.0f, 0.0f, w, h);
        env->m_screen->SetCenter(w * 0.5f, h * 0.5f);
    }
    _freeTextures(ENV_LAYER_MAIN);
    m_pColorTex[ENV_LAYER_MAIN] = _newSurface(unsigned(w), unsigned(h), ENV_FORMAT_COLOR);
    m_pDepthTex[ENV_LAYER_MAIN] = _newSurface(unsigned(w), unsigned(h), ENV_FORMAT_DEPTH);
    return m_pDepthTex[ENV_LAYER_MAIN];
}

void EnvMgrInit() {
    // A second manager would overwrite the global pointers and lose the first one with its layers.
    if (g_EnvMgr) {
        return;
    }
    g_EnvMgr = new CEnvMgr();
}

void EnvMgrExit() {
    if (g_EnvMgr == nullptr) {
        return;
    }
    delete g_EnvMgr;
    g_EnvMgr = nullptr;
}

int EnvMgr_ClearRenderTex(int n) { return g_EnvMgr ? g_EnvMgr->ClearRenderTex(n) : 0; }

HyTextureSurface* EnvMgr_InitGameScreenMag() { return g_EnvMgr ? g_EnvMgr->InitGameScreenMag() : nullptr; }

int EnvMgr_SetUIEnvOffset(float x, float y) {
    HyEnv* env = g_EnvMgr ? g_EnvMgr->GetEnv(ENV_LAYER_UI_EVENT) : nullptr;
    if (env == nullptr || env->m_screen == nullptr) {
        return 0;
    }
    float l = 0.0f, t = 0.0f, r = 0.0f, b = 0.0f;
    env->m_screen->GetRect(&l, &t, &r, &b);
    // The offset is added to the screen rectangle, which stays unchanged, so (0, 0) restores the
    // start position. A rectangle of 0, 0, 640, 480 moved by (10, -5) is displayed at 10, -5, 650,
    // 475.
    env->m_screen->SetDispRect(l + x, t + y, r + x, b + y);
    return 1;
}
