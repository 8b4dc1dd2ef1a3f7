// Prepares and records full-screen quads drawn through GL shader programs. A setting gets its
// program from ScreenPassInitSetting and its uniform locations from ScreenPassLocate, and
// ScreenPassRecord then draws a quad with it into a layer that was sized beforehand. The mark from
// ScreenPassOffscreenMark is kept by the owner of the programs and handed back to
// ScreenPassDeletePrograms, which compares it with the present count. The define has to stand
// before the GL headers, because glext.h declares the ARB functions called here only when it is
// set.
#define GL_GLEXT_PROTOTYPES 1
#include "game/render/screen_pass.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>

#include "game/app/startup.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_env.h"
#include "graphics/hy_pbuffer.h"
#include "graphics/hy_screen.h"
#include "graphics/kf_varn/kf_matrix.h"

namespace {

constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

// Does nothing when the layer or its screen is missing. The centre is half the size, so 512 x 512
// gives (256, 256).
void _setScreen(int layer, float w, float h) {
    HyEnv* env = g_EnvMgr ? g_EnvMgr->GetEnv(layer) : nullptr;
    if (env && env->m_screen) {
        env->m_screen->SetRect(0.0f, 0.0f, w, h);
        env->m_screen->SetCenter(w * 0.5f, h * 0.5f);
    }
}

}  // namespace

void ScreenPassSetQuad(KfTextureVertex quad[4], float w, float h) {
    // Strip order: top left, top right, bottom left, bottom right. Another order would fold the
    // two triangles over each other.
    quad[0] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, kOpaqueWhite};
    quad[1] = {w, 0.0f, -1.0f, 1.0f, 1.0f, kOpaqueWhite};
    quad[2] = {0.0f, h, -1.0f, 0.0f, 0.0f, kOpaqueWhite};
    quad[3] = {w, h, -1.0f, 1.0f, 0.0f, kOpaqueWhite};
}

void ScreenPassInitSetting(HyPrimitiveShaderSetting* setting, unsigned program) {
    *setting = {};
    setting->program = int32_t(program);
    // Clearing leaves the locations at 0, which can be a real uniform; GL ignores a value set at
    // -1.
    setting->samplerLocation = -1;
    for (int32_t& l : setting->intLocation) {
        l = -1;
    }
    for (int32_t& l : setting->floatLocation) {
        l = -1;
    }
}

// GL also gives -1 for a name the linked program does not use, so a missing uniform needs no
// special case.
int32_t ScreenPassUniform(const HyPrimitiveShaderSetting* setting, const char* name) {
    if (setting->program == 0) {
        return -1;
    }
    return glGetUniformLocationARB(GLhandleARB(setting->program), name);
}

void ScreenPassLocate(HyPrimitiveShaderSetting* setting, const char* sampler, const char* const* intNames,
                      int intCount, const char* const* floatNames, int floatCount) {
    // Names beyond the setting's arrays are dropped, which keeps the loops below inside them.
    intCount = intCount < HY_PRIM_INT_UNIFORM_NUM ? intCount : HY_PRIM_INT_UNIFORM_NUM;
    floatCount = floatCount < HY_PRIM_FLOAT_UNIFORM_NUM ? floatCount : HY_PRIM_FLOAT_UNIFORM_NUM;
    setting->samplerLocation = ScreenPassUniform(setting, sampler);
    setting->intCount = intCount;
    for (int i = 0; i < intCount; i++) {
        setting->intLocation[i] = ScreenPassUniform(setting, intNames[i]);
    }
    setting->floatCount = floatCount;
    for (int i = 0; i < floatCount; i++) {
        setting->floatLocation[i] = ScreenPassUniform(setting, floatNames[i]);
    }
}

void ScreenPassGaussWeights(float spread, float strength, float weights[SCREEN_PASS_GAUSS_TAPS]) {
    float sum = 0.0f;
    for (int k = 0; k < SCREEN_PASS_GAUSS_TAPS; k++) {
        // Taps sit half a texel off the centre. With spread 1 and strength 1 the first two raw
        // weights are 0.882 and 0.325 and the sum is about 1.253, so they become 0.352 and 0.130,
        // and all eight add up to 0.5.
        const float d = float(k) + 0.5f;
        weights[k] = std::exp(-(d * d) / (2.0f * spread * spread));
        sum += weights[k];
    }
    // The sum needs its own test: a spread of 0.01 passes the first one, yet every exponential
    // underflows to 0 and the scaling would divide by zero.
    const bool usable = spread > 0.0001f && sum > 0.0f;
    for (int k = 0; k < SCREEN_PASS_GAUSS_TAPS; k++) {
        weights[k] = usable ? weights[k] * (strength / sum * 0.5f) : 0.0f;
    }
}

void ScreenPassTextureLayer(int layer) {
    if (g_EnvMgr == nullptr) {
        return;
    }
    g_EnvMgr->SetRenderTex(layer, SCREEN_PASS_TEXTURE_SIZE, SCREEN_PASS_TEXTURE_SIZE, 0);
    _setScreen(layer, float(SCREEN_PASS_TEXTURE_SIZE), float(SCREEN_PASS_TEXTURE_SIZE));
}

void ScreenPassScreenLayer(int layer) {
    // The layer loses its texture first and then gets the full game size, so it draws to the
    // screen again.
    EnvMgr_ClearRenderTex(layer);
    const SCREEN_SIZE& s = GetCurrentScreenSize();
    _setScreen(layer, float(s.gameWidth), float(s.gameHeight));
}

void ScreenPassMainSize(float* w, float* h) {
    HyEnv* env = g_EnvMgr ? g_EnvMgr->GetEnv(ENV_LAYER_MAIN) : nullptr;
    if (env && env->m_screen) {
        *w = env->m_screen->GetWidth();
        *h = env->m_screen->GetHeight();
        return;
    }
    const SCREEN_SIZE& s = GetCurrentScreenSize();
    *w = float(s.gameWidth);
    *h = float(s.gameHeight);
}

int ScreenPassRecord(int layer, HyTextureSurface* input, const HyPrimitiveShaderSetting* setting,
                     const KfTextureVertex quad[4], int blendMode, HyTextureSurface* const* stages, int stageCount) {
    // SetEnv makes this layer the current one, and it is still current on return; a caller that
    // goes on drawing elsewhere has to set its own layer.
    HyEnv* env = g_EnvMgr ? g_EnvMgr->SetEnv(layer) : nullptr;
    if (env == nullptr) {
        return 0;
    }
    // The group is read before the attribute is changed, so that it can be put back after the
    // batch ends.
    const int16_t savedGroup = env->GetCurrentAttribute()->m_sortPriority;
    env->_stackAttribute();
    env->GetCurrentAttribute()->m_sortPriority = SCREEN_PASS_GROUP;
    KfMatrixNNGL identity;
    KfUnitMatrix(&identity);
    env->SetCurrentMatrix(&identity);

    HyPrimitiveBegin();
    HyPrimitiveSetTextureClampMode(SCREEN_PASS_CLAMP_MODE);
    HyPrimitiveSetShader(setting);
    HyPrimitiveSetType(HY_PRIM_2D_SHADER, 1);
    HyPrimitiveSetTextureSurface(input);
    // Without a blend mode the call is left out altogether, as SCREEN_PASS_NO_BLEND is a marker
    // and not a mode to pass on.
    if (blendMode != SCREEN_PASS_NO_BLEND) {
        HyPrimitiveSetBlendMode(blendMode);
    }
    if (stageCount > 0) {
        HyPrimitiveSetTextureMultiNum(stageCount);
        for (int i = 0; i < stageCount; i++) {
            HyPrimitiveSetTextureSurfaceMulti(stages[i], i);
        }
    }
    HyPrimitiveSetTextureVertex(quad, 4, 4, &identity);
    HyPrimitiveEnd();

    // The attribute is stacked again before the group goes back, just as before the first change,
    // so the restored value belongs to what is recorded next.
    env->_stackAttribute();
    env->GetCurrentAttribute()->m_sortPriority = savedGroup;
    return 1;
}

// Only equality with a later count matters, so the mark must be taken when the programs are made.
unsigned ScreenPassOffscreenMark() { return _hyPBufferGetSwitchCount(); }

void ScreenPassDeletePrograms(const HyPrimitiveShaderSetting* settings, int count, unsigned offscreenMark) {
    // GL puts off deleting a program that is in use, so none may stay bound in this context.
    glUseProgramObjectARB(0);
    // The texture passes draw through the off-screen buffer's own context.
    // The software renderer keeps a program's compiled form bound there after
    // the pass, and deleting the program from the window's context leaves
    // that context pointing at freed memory: it crashes later (as it also
    // does when that context is made to draw once more before the deletion).
    // So once the off-screen context has been current since the programs
    // were made, they are left to the GL share group, which ends with the
    // process; the managers live for the whole run.
    if (offscreenMark != _hyPBufferGetSwitchCount()) {
        return;
    }
    // The settings are constant here and keep their old program numbers, so they must not be drawn
    // with afterwards.
    for (int i = 0; i < count; i++) {
        if (settings[i].program != 0) {
            glDeleteObjectARB(GLhandleARB(settings[i].program));
        }
    }
}
