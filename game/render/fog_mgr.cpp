/*
 * Controls the fog of layer 5 and keeps the clear colour equal to the fog colour, so distant
 * objects blend into the background. FogSet either writes a new state at once or records start and
 * target values, which Main then blends frame by frame. The live state is kept in the layer's
 * attribute rather than in the manager, so a new fade begins from whatever is shown at that
 * moment.
 */
#include "game/render/fog_mgr.h"

#include <new>

#include "game/app/frame_rate_mgr.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_env.h"
#include "graphics/kf_varn/kf_vector.h"
#include "graphics/varn/hy_system_varn.h"

CFogMgr* pFogMgr = nullptr;

namespace {

constexpr float kByteToUnit = 0.003921569f;  // 1 / 255

HyEnv* _main() { return g_EnvMgr ? g_EnvMgr->GetEnv(ENV_LAYER_MAIN) : nullptr; }

// Truncates, so 0.5 becomes 127. The mask wraps instead of clamping: 1.1 gives 280 and ends as 24,
// so channels must stay within 0 to 1.
uint32_t _byte(float v) { return uint32_t(int(v * 255.0f)) & 0xFFu; }

// Writes a fog state into layer 5's attribute and the clear colour.
void _apply(HyEnv* env, float r, float g, float b, float fogNear, float fogFar) {
    env->_stackAttribute();
    env->GetCurrentAttribute()->m_control |= HY_ATTR_FOG;
    env->_stackAttribute();
    HyAttribute* a = env->GetCurrentAttribute();
    // Equal distances leave the previous range in place, while the colours below still change.
    if (fogFar != fogNear) {
        a->m_fogNear = fogNear;
        a->m_fogFar = fogFar;
        a->m_fogNearAmount = 0.0f;
        a->m_fogFarAmount = 1.0f;
    }
    env->_stackAttribute();
    env->GetCurrentAttribute()->m_fogColor = _byte(r) << 16 | _byte(g) << 8 | _byte(b);
    KfColorNNGL c;
    c.r = r;
    c.g = g;
    c.b = b;
    c.a = 1.0f;
    HySystemSetBackColor(&c);
}

}  // namespace

CFogMgr::CFogMgr(MlTask* parent)
    : MlTask(parent),
      fading(0),
      fadeRemain(0.0f),
      fadeTotal(0.0f),
      targetColor{0.0f, 0.0f, 0.0f},
      targetNear(0.0f),
      targetFar(0.0f),
      startColor{0.0f, 0.0f, 0.0f},
      startNear(0.0f),
      startFar(0.0f) {
    pFogMgr = this;
}

CFogMgr::~CFogMgr() {
    if (pFogMgr == this) {
        pFogMgr = nullptr;
    }
}

int CFogMgr::FogSet(float r, float g, float b, float fogNear, float fogFar, unsigned fade, float frames) {
    HyEnv* env = _main();
    if (env == nullptr) {
        return 0;
    }
    // A fade of no length would divide by zero in its step: it is applied at once.
    if (fade == 0 || !(env->GetCurrentAttribute()->m_control & HY_ATTR_FOG) || !(frames > 0.0f)) {
        _apply(env, r, g, b, fogNear, fogFar);
        fading = 0;
        return 1;
    }
    const HyAttribute* a = env->GetCurrentAttribute();
    fadeTotal = fadeRemain = frames;
    fading = 1;
    targetColor[0] = r;
    targetColor[1] = g;
    targetColor[2] = b;
    targetNear = fogNear;
    targetFar = fogFar;
    startNear = a->m_fogNear;
    startFar = a->m_fogFar;
    // The fade starts from the colour as stored, 8 bits a channel.
    startColor[0] = float((a->m_fogColor >> 16) & 0xFFu) * kByteToUnit;
    startColor[1] = float((a->m_fogColor >> 8) & 0xFFu) * kByteToUnit;
    startColor[2] = float(a->m_fogColor & 0xFFu) * kByteToUnit;
    return 1;
}

void CFogMgr::Main() {
    HyEnv* env = _main();
    if (env == nullptr || fading != 1 || !(env->GetCurrentAttribute()->m_control & HY_ATTR_FOG)) {
        return;
    }
    fadeRemain -= FrameRateMgr_GetScale();
    // With 60 frames in total and 45 left, t is 0.75, so a near distance going from 100 to 200
    // stands at 125.
    float t = fadeRemain / fadeTotal;  // the share still to go
    if (t <= 0.0f) {
        // Clamping makes the last step write the target values themselves, even when the frame
        // scale overshoots the end.
        t = 0.0f;
        fading = 0;
    }
    const float u = 1.0f - t;
    _apply(env, startColor[0] * t + targetColor[0] * u, startColor[1] * t + targetColor[1] * u,
           startColor[2] * t + targetColor[2] * u, startNear * t + targetNear * u, startFar * t + targetFar * u);
}

int CFogMgr::FogOff() {
    HyEnv* env = _main();
    if (env == nullptr) {
        return 0;
    }
    env->_stackAttribute();
    env->GetCurrentAttribute()->m_control &= ~uint32_t(HY_ATTR_FOG);
    // Ends the fade for good, whereas SetFogEnable(0) keeps it: Main only waits and resumes once
    // fog is enabled again.
    fading = 0;
    return 1;
}

void CFogMgr::SetFogEnable(unsigned on) {
    HyEnv* env = _main();
    if (env == nullptr) {
        return;
    }
    env->_stackAttribute();
    if (on) {
        env->GetCurrentAttribute()->m_control |= HY_ATTR_FOG;
    } else {
        env->GetCurrentAttribute()->m_control &= ~uint32_t(HY_ATTR_FOG);
    }
}

int CFogMgr::GetFogEnable() {
    HyEnv* env = _main();
    return env && (env->GetCurrentAttribute()->m_control & HY_ATTR_FOG) ? 1 : 0;
}

// The constructor stores the new manager in pFogMgr, so the latest one receives the calls made
// through that pointer. Returns null when memory runs out.
CFogMgr* new_FogMgr(MlTask* parent) { return new (std::nothrow) CFogMgr(parent); }

void FogMgr_SetFogEnable(unsigned on) {
    if (pFogMgr) {
        pFogMgr->SetFogEnable(on);
    }
}
