#include "game/render/blur_mgr.h"

#include <new>

#include "game/app/frame_rate_mgr.h"
#include "game/app/startup.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_env.h"
#include "graphics/hy_prim_low.h"
#include "graphics/hy_screen.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/kf_varn/kf_vertex.h"

CBlurMgr* pBlurMgr = nullptr;
CCrossFadeMgr* pCrossFadeMgr = nullptr;

namespace {

constexpr int16_t kPassGroup = int16_t(0xFFFF);  // the full-screen passes' draw group

uint32_t _whiteWithAlpha(float alpha255) { return uint32_t(int(alpha255)) << 24 | 0xFFFFFFu; }

// Makes layer 5 current with the identity matrix and the passes' draw group;
// returns the layer and the group to put back, or null without the layer.
HyEnv* _beginPass(int16_t* savedGroup) {
    HyEnv* env = g_EnvMgr ? g_EnvMgr->SetEnv(BLUR_LAYER) : nullptr;
    if (env == nullptr) {
        return nullptr;
    }
    *savedGroup = env->GetCurrentAttribute()->m_sortPriority;
    env->_stackAttribute();
    env->GetCurrentAttribute()->m_sortPriority = kPassGroup;
    KfMatrixNNGL identity;
    KfUnitMatrix(&identity);
    env->SetCurrentMatrix(&identity);
    return env;
}

void _endPass(HyEnv* env, int16_t savedGroup) {
    env->_stackAttribute();
    env->GetCurrentAttribute()->m_sortPriority = savedGroup;
}

// One screen-coordinate textured quad of four vertices.
void _recordQuad(HyTextureSurface* texture, const KfTextureVertex* v, int blendMode) {
    KfMatrixNNGL identity;
    KfUnitMatrix(&identity);
    HyPrimitiveBegin();
    if (blendMode >= 0) {
        HyPrimitiveSetBlendMode(blendMode);
    }
    HyPrimitiveSetTextureSurface(texture);
    HyPrimitiveSetType(HY_PRIM_2D_TEXTURE, 1);
    HyPrimitiveSetTextureVertex(v, 4, 4, &identity);
    HyPrimitiveEnd();
}

}  // namespace

CBlurMgr::CBlurMgr(MlTask* parent) : MlTask(parent), level(0.0f), targetLevel(0.0f), speed(0.0f) {
    pBlurMgr = this;
}

CBlurMgr::~CBlurMgr() {
    if (pBlurMgr == this) {
        pBlurMgr = nullptr;
    }
}

void CBlurMgr::Main() {
    const float step = speed * FrameRateMgr_GetScale();
    // Rounding left over from adding up float steps (0.65 less 65 steps of
    // 0.01 is not exactly 0) would cost a frame with an invisible trail: a
    // remainder under a ten-thousandth of a step counts as arrived.
    const float slack = step * 1e-4f;
    if (level > targetLevel) {
        level = level - step <= targetLevel + slack ? targetLevel : level - step;
    }
    if (targetLevel > level) {
        level = level + step >= targetLevel - slack ? targetLevel : level + step;
    }
}

void CBlurMgr::Draw() {
    if (!(level > 0.0f)) {
        return;
    }
    int16_t group = 0;
    HyEnv* env = _beginPass(&group);
    if (env == nullptr) {
        return;
    }
    float l = 0.0f, t = 0.0f, r = 0.0f, b = 0.0f;
    if (env->m_screen) {
        env->m_screen->GetRect(&l, &t, &r, &b);
    }
    const uint32_t c = _whiteWithAlpha(level * 255.0f);
    // Texture rows run bottom-up: v = 1 at the top edge.
    const KfTextureVertex v[4] = {
        {l, t, -1.0f, 0.0f, 1.0f, c},
        {r, t, -1.0f, 1.0f, 1.0f, c},
        {l, b, -1.0f, 0.0f, 0.0f, c},
        {r, b, -1.0f, 1.0f, 0.0f, c},
    };
    _recordQuad(g_EnvMgr->m_pColorTex[BLUR_LAYER], v, BLUR_BLEND_MODE);
    _endPass(env, group);
}

CCrossFadeMgr::CCrossFadeMgr(MlTask* parent) : MlTask(parent), on(0), level(0.0f) { pCrossFadeMgr = this; }

CCrossFadeMgr::~CCrossFadeMgr() {
    if (pCrossFadeMgr == this) {
        pCrossFadeMgr = nullptr;
    }
    EnvMgr_ClearRenderTex(CROSS_FADE_SOURCE_LAYER);
}

void CCrossFadeMgr::Draw() {
    if (!on) {
        return;
    }
    int16_t group = 0;
    HyEnv* env = _beginPass(&group);
    if (env == nullptr) {
        return;
    }
    const SCREEN_SIZE& screen = GetCurrentScreenSize();
    const float w = float(screen.gameWidth), h = float(screen.gameHeight);
    const float u = w / CROSS_FADE_TEXTURE_WIDTH, top = h / CROSS_FADE_TEXTURE_HEIGHT;
    const uint32_t c = _whiteWithAlpha(255.0f * level);
    // One texel per pixel of a 2048 x 1024 texture.
    const KfTextureVertex v[4] = {
        {0.0f, 0.0f, -1.0f, 0.0f, top, c},
        {w, 0.0f, -1.0f, u, top, c},
        {0.0f, h, -1.0f, 0.0f, 0.0f, c},
        {w, h, -1.0f, u, 0.0f, c},
    };
    _recordQuad(g_EnvMgr->m_pColorTex[CROSS_FADE_SOURCE_LAYER], v, -1);
    _endPass(env, group);
}

CBlurMgr* new_BlurMgr(MlTask* parent) { return new (std::nothrow) CBlurMgr(parent); }
