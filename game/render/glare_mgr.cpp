/*
 * Runs the glare as a chain of recorded screen passes. Spread, strength and threshold are the
 * master values, and the shader settings hold the copies that the passes read. _applyParam carries
 * the masters into the settings after a change; CalcCommonParam binds the uniforms and fills the
 * sample steps, which stay 0 until it is called. Main moves a fade along and may switch the glare
 * off, and Draw records the passes from the same settings.
 */
#include "game/render/glare_mgr.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "game/app/frame_rate_mgr.h"
#include "game/app/startup.h"
#include "game/render/env_mgr.h"
#include "game/render/shader_load.h"

CGlareMgr* pGlareMgr = nullptr;

namespace {

const char* const kProgramNames[GLARE_PASS_NUM] = {"GetBrightArea", "GaussH", "GaussV", "GlareCompose"};
const char* const kBrightFloats[] = {"SpecThreshold", "adjustS", "adjustT"};
// The order is that of the GLARE_GAUSS_ indices: four steps, then the weights from index 4 on. A
// name moved here would send a value to the wrong uniform.
const char* const kGaussFloats[] = {"WIDTH",          "HEIGHT",         "WIDTH8",         "HEIGHT8",
                                    "GaussFactor[0]", "GaussFactor[1]", "GaussFactor[2]", "GaussFactor[3]",
                                    "GaussFactor[4]", "GaussFactor[5]", "GaussFactor[6]", "GaussFactor[7]"};
const char* const kComposeInts[] = {"OrigPic"};
const char* const kComposeFloats[] = {"Width", "Height"};

unsigned _build(const char* name) {
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%s", name);
    return SetShadersFromFile(buffer);
}

}  // namespace

CGlareMgr::CGlareMgr(MlTask* parent)
    : MlTask(parent), on(0), fading(0), fadeCounter(0.0f), fadeLength(0.0f), startSpread(0.0f),
      startStrength(0.0f), startThreshold(0.0f), stepSpread(0.0f), stepStrength(0.0f), stepThreshold(0.0f),
      weight{}, texelWidth(0.0f), texelWidth8(0.0f), texelHeight(0.0f), texelHeight8(0.0f), passQuad{},
      screenQuad{}, shader{}, spread(GLARE_START_SPREAD), strength(GLARE_START_STRENGTH),
      threshold(GLARE_START_THRESHOLD), m_offscreenMark(0) {
    for (int layer = GLARE_LAYER_FIRST; layer < GLARE_LAYER_FIRST + GLARE_PASS_COMPOSE; layer++) {
        ScreenPassTextureLayer(layer);
    }
    ScreenPassScreenLayer(GLARE_LAYER_FIRST + GLARE_PASS_COMPOSE);
    const SCREEN_SIZE& s = GetCurrentScreenSize();
    ScreenPassSetQuad(passQuad, float(SCREEN_PASS_TEXTURE_SIZE), float(SCREEN_PASS_TEXTURE_SIZE));
    ScreenPassSetQuad(screenQuad, float(s.gameWidth), float(s.gameHeight));
    // Index i must mean the same pass in kProgramNames, in shader and in the GLARE_PASS_ values.
    for (int i = 0; i < GLARE_PASS_NUM; i++) {
        ScreenPassInitSetting(&shader[i], _build(kProgramNames[i]));
    }
    // The settings need the start values now, as GlareMgr_On with a null param computes none.
    _applyParam();
    m_offscreenMark = ScreenPassOffscreenMark();
    pGlareMgr = this;
}

CGlareMgr::~CGlareMgr() {
    for (int layer = GLARE_LAYER_FIRST; layer < GLARE_LAYER_FIRST + GLARE_PASS_COMPOSE; layer++) {
        EnvMgr_ClearRenderTex(layer);
    }
    ScreenPassDeletePrograms(shader, GLARE_PASS_NUM, m_offscreenMark);
    // Cleared only while it still names this object, so a manager made later keeps its pointer.
    if (pGlareMgr == this) {
        pGlareMgr = nullptr;
    }
}

void CGlareMgr::_applyParam() {
    ScreenPassGaussWeights(spread, strength, weight);
    for (int pass : {GLARE_PASS_GAUSS_H, GLARE_PASS_GAUSS_V}) {
        std::copy(weight, weight + SCREEN_PASS_GAUSS_TAPS, shader[pass].floatValue + GLARE_GAUSS_FACTOR);
    }
    shader[GLARE_PASS_BRIGHT].floatValue[GLARE_BRIGHT_THRESHOLD] = threshold;
}

void CGlareMgr::SetParam(GlareParam* param) {
    // A spread of 0 becomes 0.05 here, in the caller's struct as well. A running fade is not
    // stopped, so the next Main replaces these values with its own.
    param->spread = std::max(param->spread, GLARE_MIN_SPREAD);
    spread = param->spread;
    strength = param->strength;
    threshold = param->threshold;
    _applyParam();
}

void CGlareMgr::SmoothChangeParam(GlareParam* target, float frames) {
    if (!on) {
        return;
    }
    // Below one frame there is nothing to spread out, and the divisions below could meet a 0.
    if (frames < 1.0f) {
        fading = 0;
        SetParam(target);
        return;
    }
    startSpread = spread;
    startStrength = strength;
    startThreshold = threshold;
    // Steps are per frame: strength 1 to 0 over 20 frames gives -0.05, so it stands at 0.5 after
    // 10. A target spread under the minimum is clamped in Main, not here.
    stepSpread = (target->spread - spread) / frames;
    stepStrength = (target->strength - strength) / frames;
    stepThreshold = (target->threshold - threshold) / frames;
    fadeCounter = 0.0f;
    fadeLength = frames;
    fading = 1;
}

void CGlareMgr::CalcCommonParam() {
    float w = 0.0f, h = 0.0f;
    ScreenPassMainSize(&w, &h);
    // The 512-texel textures hold the whole screen: a horizontal step of one
    // texel over the aspect covers as much screen as a vertical one.
    const float aspect = h > 0.0f ? w / h : 1.0f;
    // On a 1280 x 720 screen the aspect is 1.78, so the vertical step is 1/512 = 0.00195 and the
    // horizontal one 0.0011.
    const float texel = 1.0f / float(SCREEN_PASS_TEXTURE_SIZE);
    texelWidth = texel / aspect;
    texelWidth8 = 8.0f * texel / aspect;
    texelHeight = texel;
    texelHeight8 = 8.0f * texel;

    HyPrimitiveShaderSetting& bright = shader[GLARE_PASS_BRIGHT];
    ScreenPassLocate(&bright, "OrigPic", nullptr, 0, kBrightFloats, 3);
    bright.floatValue[GLARE_BRIGHT_ADJUST_S] = 1.0f;
    bright.floatValue[GLARE_BRIGHT_ADJUST_T] = 1.0f;
    for (int pass : {GLARE_PASS_GAUSS_H, GLARE_PASS_GAUSS_V}) {
        HyPrimitiveShaderSetting& gauss = shader[pass];
        ScreenPassLocate(&gauss, "Texture0", nullptr, 0, kGaussFloats, GLARE_GAUSS_FACTOR + SCREEN_PASS_GAUSS_TAPS);
        gauss.floatValue[GLARE_GAUSS_WIDTH] = texelWidth;
        gauss.floatValue[GLARE_GAUSS_HEIGHT] = texelHeight;
        gauss.floatValue[GLARE_GAUSS_WIDTH8] = texelWidth8;
        gauss.floatValue[GLARE_GAUSS_HEIGHT8] = texelHeight8;
    }
    HyPrimitiveShaderSetting& compose = shader[GLARE_PASS_COMPOSE];
    ScreenPassLocate(&compose, "Glare", kComposeInts, 1, kComposeFloats, 2);
    compose.intValue[0] = GLARE_UNIT_ORIG_PIC;
    compose.floatValue[0] = texelWidth;
    compose.floatValue[1] = texelHeight;
}

void CGlareMgr::Main() {
    if (fading) {
        fadeCounter += FrameRateMgr_GetScale();
        if (fadeCounter >= fadeLength) {
            // Held at the length so that the last step lands on the target instead of past it.
            fadeCounter = fadeLength;
            fading = 0;
        }
        // Worked out from the start values each time, so rounding does not add up over a long
        // fade.
        strength = startStrength + stepStrength * fadeCounter;
        threshold = startThreshold + stepThreshold * fadeCounter;
        spread = std::max(GLARE_MIN_SPREAD, startSpread + stepSpread * fadeCounter);
        _applyParam();
    }
    // Tested without a fade too: glare turned on with strength 0 goes off at the next Main, and
    // raising the strength later does not turn it back on.
    if (strength <= 0.0f) {
        on = 0;
    }
}

void CGlareMgr::Draw() {
    if (!on || g_EnvMgr == nullptr) {
        return;
    }
    // Each pass reads the texture the layer before it filled; the layers
    // render in number order after every task has drawn.
    HyTextureSurface* const inputs[GLARE_PASS_NUM] = {
        g_EnvMgr->m_pColorTex[ENV_LAYER_MAIN],
        g_EnvMgr->m_pColorTex[GLARE_LAYER_FIRST + GLARE_PASS_BRIGHT],
        g_EnvMgr->m_pColorTex[GLARE_LAYER_FIRST + GLARE_PASS_GAUSS_H],
        g_EnvMgr->m_pColorTex[GLARE_LAYER_FIRST + GLARE_PASS_GAUSS_V],
    };
    for (int pass = 0; pass < GLARE_PASS_NUM; pass++) {
        const bool compose = pass == GLARE_PASS_COMPOSE;
        // The first three passes write their 512-texel textures without blending; the last adds
        // its result to what the screen already holds.
        ScreenPassRecord(GLARE_LAYER_FIRST + pass, inputs[pass], &shader[pass], compose ? screenQuad : passQuad,
                         compose ? SCREEN_PASS_BLEND_ADD : SCREEN_PASS_NO_BLEND);
    }
}

CGlareMgr* new_GlareMgr(MlTask* parent) {
    if (pGlareMgr == nullptr) {
        // The constructor stores the object in pGlareMgr. If the allocation fails, that stays null
        // and null is returned.
        new (std::nothrow) CGlareMgr(parent);
    }
    return pGlareMgr;
}

void GlareMgr_On(GlareParam* param) {
    if (pGlareMgr == nullptr) {
        return;
    }
    if (param) {
        pGlareMgr->SetParam(param);
    }
    pGlareMgr->on = 1;
}

void GlareMgr_SetParam(GlareParam* param) {
    if (pGlareMgr && param) {
        pGlareMgr->SetParam(param);
    }
}
