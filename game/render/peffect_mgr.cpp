/*
 * Runs full-screen colour and blur effects as short chains of shader passes, and links event
 * commands to this manager and the glare manager. The constructor loads the shader programs,
 * CalcCommonParam binds their parameters and fills in the picture-size values, and the setters
 * choose an effect and its strength. Each frame Main moves a running monochrome fade along, and
 * Draw records the passes that kEffects lists for the current effect. The parameter values live in
 * the shader settings, so a setter's change shows at the next Draw. Callers reach the manager
 * through pPEffectMgr and test it for null.
 */
#include "game/render/peffect_mgr.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "game/app/evt_cmd2.h"
#include "game/app/evt_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/game_links.h"
#include "game/app/my_app.h"
#include "game/app/startup.h"
#include "game/render/env_mgr.h"
#include "game/render/glare_mgr.h"
#include "game/render/shader_load.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"

// Set at the end of the constructor and cleared by the destructor; null means there is no manager
// to drive.
CPEffectMgr* pPEffectMgr = nullptr;

namespace {

// Built in this order, each stored at its setting index.
struct ProgramEntry {
    const char* name;
    int index;
};
// The explicit index lets the build order differ from the numbering of the settings. Both loading
// and destruction rely on PEFFECT_SHADER_NUM entries, so a new shader needs a row here.
const ProgramEntry kPrograms[PEFFECT_SHADER_NUM] = {
    {"Monochrome", PEFFECT_SHADER_MONOCHROME}, {"Sepia", PEFFECT_SHADER_SEPIA},
    {"Solarization", PEFFECT_SHADER_SOLARIZATION}, {"GaussH", PEFFECT_SHADER_GAUSS_H},
    {"GaussV", PEFFECT_SHADER_GAUSS_V}, {"DoF", PEFFECT_SHADER_DOF},
    {"Laplacian", PEFFECT_SHADER_LAPLACIAN}, {"Posterization", PEFFECT_SHADER_POSTERIZATION},
};

// Parameter names handed to ScreenPassLocate in CalcCommonParam. Values are later written by
// position, so the order within each list must match the indices used for floatValue and intValue.
const char* const kRate[] = {"Rate"};
const char* const kThresholds[] = {"ThresholdR", "ThresholdG", "ThresholdB"};
const char* const kDivs[] = {"Divs"};
// Four size values come first, then the eight weights that Set_DoFParam copies in from
// PEFFECT_GAUSS_FACTOR onwards.
const char* const kGaussFloats[] = {"WIDTH",          "HEIGHT",         "WIDTH8",         "HEIGHT8",
                                    "GaussFactor[0]", "GaussFactor[1]", "GaussFactor[2]", "GaussFactor[3]",
                                    "GaussFactor[4]", "GaussFactor[5]", "GaussFactor[6]", "GaussFactor[7]"};
const char* const kDoFInts[] = {"OrigDepth", "BlurPic"};
const char* const kDoFFloats[] = {"FocusDepthMin", "FocusDepthMax", "BlurRateNear", "BlurRateFar"};
const char* const kLaplacianFloats[] = {"Width", "Height"};

// One pass of an effect: target layer, setting, and the texture it reads.
enum Source : int { SOURCE_MAIN, SOURCE_PASS1, SOURCE_PASS2 };
// Passes run in array order, so a pass may read a layer that an earlier pass of the same effect
// has filled.
struct Pass {
    int layer;
    int setting;
    Source source;
};
struct EffectPasses {
    int count;
    Pass pass[3];
};
// Indexed by the effect number, so the rows must keep the order of that enumeration. The two-pass
// row blurs across into layer PASS2, then down onto the final layer. The three-pass row blurs
// through PASS1 into PASS2 and then reads the main picture again, so the last shader has both the
// sharp and the blurred picture.
const EffectPasses kEffects[PEFFECT_NUM] = {
    {1, {{PEFFECT_LAYER_FINAL, PEFFECT_SHADER_MONOCHROME, SOURCE_MAIN}}},
    {1, {{PEFFECT_LAYER_FINAL, PEFFECT_SHADER_SEPIA, SOURCE_MAIN}}},
    {1, {{PEFFECT_LAYER_FINAL, PEFFECT_SHADER_SOLARIZATION, SOURCE_MAIN}}},
    {1, {{PEFFECT_LAYER_FINAL, PEFFECT_SHADER_POSTERIZATION, SOURCE_MAIN}}},
    {2,
     {{PEFFECT_LAYER_PASS2, PEFFECT_SHADER_GAUSS_H, SOURCE_MAIN},
      {PEFFECT_LAYER_FINAL, PEFFECT_SHADER_GAUSS_V, SOURCE_PASS2}}},
    {3,
     {{PEFFECT_LAYER_PASS1, PEFFECT_SHADER_GAUSS_H, SOURCE_MAIN},
      {PEFFECT_LAYER_PASS2, PEFFECT_SHADER_GAUSS_V, SOURCE_PASS1},
      {PEFFECT_LAYER_FINAL, PEFFECT_SHADER_DOF, SOURCE_MAIN}}},
    {1, {{PEFFECT_LAYER_FINAL, PEFFECT_SHADER_LAPLACIAN, SOURCE_MAIN}}},
};

// Looks the texture up at each call instead of keeping a pointer. Draw has already checked
// g_EnvMgr, which is dereferenced here without a test.
HyTextureSurface* _sourceTexture(Source s) {
    switch (s) {
    case SOURCE_PASS1:
        return g_EnvMgr->m_pColorTex[PEFFECT_LAYER_PASS1];
    case SOURCE_PASS2:
        return g_EnvMgr->m_pColorTex[PEFFECT_LAYER_PASS2];
    default:
        return g_EnvMgr->m_pColorTex[ENV_LAYER_MAIN];
    }
}

}  // namespace

// Turns a view distance into the 0 to 1 value of a perspective depth buffer: zNear gives 0 and
// zFar gives 1. The curve is steep close to the camera: with planes 1 and 10000, distance 2
// already gives about 0.5. d must not be 0 and the planes must differ; Set_DoFParam sees to both
// before calling.
float PEffectDepthValue(float d, float zNear, float zFar) {
    return zFar / (zFar - zNear) - zFar * zNear / ((zFar - zNear) * d);
}

// Starts switched off with monochrome selected, so nothing is drawn until a caller sets on.
CPEffectMgr::CPEffectMgr(MlTask* parent)
    : MlTask(parent), on(0), fading(0), startRate(0.0f), targetRate(0.0f), fadeCounter(0.0f), fadeLength(0),
      finalQuad{}, passQuad{}, shader{}, effect(PEFFECT_MONOCHROME), m_offscreenMark(0) {
    ScreenPassTextureLayer(PEFFECT_LAYER_PASS1);
    ScreenPassTextureLayer(PEFFECT_LAYER_PASS2);
    ScreenPassScreenLayer(PEFFECT_LAYER_FINAL);
    for (const ProgramEntry& p : kPrograms) {
        char name[32];
        std::snprintf(name, sizeof(name), "%s", p.name);
        ScreenPassInitSetting(&shader[p.index], SetShadersFromFile(name));
    }
    // The passes into layers 7 and 8 cover their whole 512 x 512 texture, so
    // the next pass finds the whole picture there; passes into layer 9 cover
    // the screen.
    const SCREEN_SIZE& s = GetCurrentScreenSize();
    ScreenPassSetQuad(finalQuad, float(s.gameWidth), float(s.gameHeight));
    ScreenPassSetQuad(passQuad, float(SCREEN_PASS_TEXTURE_SIZE), float(SCREEN_PASS_TEXTURE_SIZE));
    // Kept for the destructor, which passes it back when the programs are deleted.
    m_offscreenMark = ScreenPassOffscreenMark();
    pPEffectMgr = this;
}

CPEffectMgr::~CPEffectMgr() {
    ScreenPassDeletePrograms(shader, PEFFECT_SHADER_NUM, m_offscreenMark);
    EnvMgr_ClearRenderTex(PEFFECT_LAYER_PASS1);
    EnvMgr_ClearRenderTex(PEFFECT_LAYER_PASS2);
    // Clears the pointer only if it still names this object, so destroying one manager can't
    // unregister another.
    if (pPEffectMgr == this) {
        pPEffectMgr = nullptr;
    }
}

// Selects monochrome and switches it on at once. With frames 0 the rate jumps straight to the end
// value and from is ignored; this also keeps a zero length away from the division in Main.
void CPEffectMgr::Set_MonoParamFade(float from, float to, unsigned frames) {
    effect = PEFFECT_MONOCHROME;
    on = 1;
    if (frames == 0) {
        Rate() = to;
        fading = 0;
        return;
    }
    startRate = from;
    targetRate = to;
    fadeCounter = 0.0f;
    fadeLength = frames;
    fading = 1;
    Rate() = from;
}

// Recomputes the rate from the start value and the elapsed count, so rounding errors don't build
// up. A fade from 0 to 1 over 30 frames stands at 0.5 when the counter reaches 15. The counter
// grows by the frame-rate scale, so at scale 2 that fade takes 15 calls.
void CPEffectMgr::Main() {
    if (!fading) {
        return;
    }
    fadeCounter += FrameRateMgr_GetScale();
    if (fadeCounter >= float(fadeLength)) {
        fading = 0;
        // The counter can step past the end, so the target is stored directly instead of an
        // overshooting value.
        Rate() = targetRate;
        return;
    }
    Rate() = startRate + fadeCounter * (targetRate - startRate) / float(fadeLength);
}

// Sets the blur weights and the focus range, and writes the corrected distances back into the
// caller's struct. The Gauss settings are shared, so the plain two-pass blur gets the new weights
// too.
void CPEffectMgr::Set_DoFParam(DoFParam* param) {
    float weights[SCREEN_PASS_GAUSS_TAPS];
    ScreenPassGaussWeights(param->spread, 1.0f, weights);
    for (int s : {PEFFECT_SHADER_GAUSS_H, PEFFECT_SHADER_GAUSS_V}) {
        std::copy(weights, weights + SCREEN_PASS_GAUSS_TAPS, shader[s].floatValue + PEFFECT_GAUSS_FACTOR);
    }

    // Forces the order nearBlur, focusNear, focusFar, farBlur from the front backwards. Each test
    // sees the value just corrected, so one large nearBlur can push all the others out. Equal
    // neighbours are left as they are.
    param->nearBlur = std::max(param->nearBlur, PEFFECT_DOF_MIN_NEAR);
    if (param->nearBlur > param->focusNear) {
        param->focusNear = param->nearBlur + PEFFECT_DOF_GAP;
    }
    if (param->focusNear > param->focusFar) {
        param->focusFar = param->focusNear + PEFFECT_DOF_GAP;
    }
    if (param->focusFar > param->farBlur) {
        param->farBlur = param->focusFar + PEFFECT_DOF_GAP;
    }

    // These planes stand in when the main layer has no environment or camera. Otherwise the
    // camera's own planes are used, as of this call; a later change of them needs another call.
    float zNear = 1.0f, zFar = 10000.0f;
    HyEnv* env = g_EnvMgr ? g_EnvMgr->GetEnv(ENV_LAYER_MAIN) : nullptr;
    if (env && env->m_camera) {
        zNear = env->m_camera->GetNNZNear();
        zFar = env->m_camera->GetNNZFar();
    }
    // Equal clip distances would divide by zero; 1e-7 alone vanishes in a
    // float beside distances above about 1, so the gap grows with them.
    if (std::fabs(zFar - zNear) < 0.0000001f) {
        zFar = zNear + std::max(0.0000001f, std::fabs(zNear) * 1e-6f);
    }
    const float nearBlur = PEffectDepthValue(param->nearBlur, zNear, zFar);
    const float focusMin = PEffectDepthValue(param->focusNear, zNear, zFar);
    const float focusMax = PEffectDepthValue(param->focusFar, zNear, zFar);
    const float farBlur = PEffectDepthValue(param->farBlur, zNear, zFar);
    float* v = shader[PEFFECT_SHADER_DOF].floatValue;
    v[PEFFECT_DOF_FOCUS_MIN] = focusMin;
    v[PEFFECT_DOF_FOCUS_MAX] = focusMax;
    // The rate is the inverse of the width of the blur band in depth values: a band 0.25 wide
    // gives 4, so the blur goes from none to full across it. A band of no width, possible with
    // equal distances or after rounding, takes the fixed sharp rate instead of dividing by zero.
    v[PEFFECT_DOF_RATE_NEAR] = focusMin - nearBlur > 0.0f ? 1.0f / (focusMin - nearBlur) : PEFFECT_DOF_RATE_SHARP;
    v[PEFFECT_DOF_RATE_FAR] = farBlur - focusMax > 0.0f ? 1.0f / (farBlur - focusMax) : PEFFECT_DOF_RATE_SHARP;
}

// Binds parameter names and fills in what depends on the size of the main picture, so it must run
// again when that size changes. For a width of 512 the one-texel step is 1/512 and the eight-texel
// step 1/64. Gauss weights and focus values are not written here.
void CPEffectMgr::CalcCommonParam() {
    float w = 0.0f, h = 0.0f;
    ScreenPassMainSize(&w, &h);
    ScreenPassLocate(&shader[PEFFECT_SHADER_MONOCHROME], "OrigPic", nullptr, 0, kRate, 1);
    ScreenPassLocate(&shader[PEFFECT_SHADER_SEPIA], "OrigPic", nullptr, 0, kRate, 1);
    ScreenPassLocate(&shader[PEFFECT_SHADER_SOLARIZATION], "OrigPic", nullptr, 0, kThresholds, 3);
    ScreenPassLocate(&shader[PEFFECT_SHADER_POSTERIZATION], "OrigPic", nullptr, 0, kDivs, 1);
    for (int s : {PEFFECT_SHADER_GAUSS_H, PEFFECT_SHADER_GAUSS_V}) {
        HyPrimitiveShaderSetting& gauss = shader[s];
        ScreenPassLocate(&gauss, "Texture0", nullptr, 0, kGaussFloats, PEFFECT_GAUSS_FACTOR + SCREEN_PASS_GAUSS_TAPS);
        gauss.floatValue[PEFFECT_GAUSS_WIDTH] = 1.0f / w;
        gauss.floatValue[PEFFECT_GAUSS_HEIGHT] = 1.0f / h;
        gauss.floatValue[PEFFECT_GAUSS_WIDTH8] = 8.0f / w;
        gauss.floatValue[PEFFECT_GAUSS_HEIGHT8] = 8.0f / h;
    }
    HyPrimitiveShaderSetting& dof = shader[PEFFECT_SHADER_DOF];
    ScreenPassLocate(&dof, "OrigPic", kDoFInts, 2, kDoFFloats, 4);
    // The DoF shader reads two further textures besides the main picture; these values give their
    // texture units, in the order of kDoFInts.
    dof.intValue[0] = PEFFECT_UNIT_DEPTH;
    dof.intValue[1] = PEFFECT_UNIT_BLUR;
    HyPrimitiveShaderSetting& laplacian = shader[PEFFECT_SHADER_LAPLACIAN];
    ScreenPassLocate(&laplacian, "OrigPic", nullptr, 0, kLaplacianFloats, 2);
    laplacian.floatValue[0] = 1.0f / w;
    laplacian.floatValue[1] = 1.0f / h;
}

// The range test protects the kEffects lookup, as effect is a public field that callers can set.
void CPEffectMgr::Draw() {
    if (!on || effect < 0 || effect >= PEFFECT_NUM || g_EnvMgr == nullptr) {
        return;
    }
    const EffectPasses& e = kEffects[effect];
    for (int i = 0; i < e.count; i++) {
        const Pass& p = e.pass[i];
        const KfTextureVertex* quad = p.layer == PEFFECT_LAYER_FINAL ? finalQuad : passQuad;
        if (p.setting == PEFFECT_SHADER_DOF) {
            // Depth first, then the blurred picture, matching the order of the unit numbers set in
            // CalcCommonParam. PASS2 holds the finished blur because the two Gauss passes come
            // earlier in the same row.
            HyTextureSurface* const stages[2] = {g_EnvMgr->m_pDepthTex[ENV_LAYER_MAIN],
                                                 g_EnvMgr->m_pColorTex[PEFFECT_LAYER_PASS2]};
            ScreenPassRecord(p.layer, _sourceTexture(p.source), &shader[p.setting], quad, SCREEN_PASS_NO_BLEND,
                             stages, 2);
        } else {
            ScreenPassRecord(p.layer, _sourceTexture(p.source), &shader[p.setting], quad, SCREEN_PASS_NO_BLEND);
        }
    }
}

CPEffectMgr* new_PEffectMgr(MlTask* parent) {
    // The constructor stores the object in pPEffectMgr, so the result of new isn't needed. An
    // existing manager is returned unchanged, and a failed allocation returns null.
    if (pPEffectMgr == nullptr) {
        new (std::nothrow) CPEffectMgr(parent);
    }
    return pPEffectMgr;
}

// ---------------------------------------------------------------------------
// Links of both screen-effect managers

void ScreenEffects_PrepareForPlay() {
    // Parameters are refreshed while both effects end up off, so a later start needs only its own
    // settings.
    if (pGlareMgr) {
        pGlareMgr->CalcCommonParam();
        pGlareMgr->on = 0;
    }
    if (pPEffectMgr) {
        pPEffectMgr->CalcCommonParam();
        pPEffectMgr->on = 0;
        pPEffectMgr->fading = 0;
    }
}

void ScreenEffects_Off() {
    if (pPEffectMgr) {
        pPEffectMgr->on = 0;
        // Main tests fading and not on, so without this a fade would go on changing the rate while
        // nothing is drawn.
        pPEffectMgr->fading = 0;
    }
    if (pGlareMgr) {
        pGlareMgr->on = 0;
    }
}

namespace {

GlareParam _glareParam(const EvtGlareParam* p) { return {p->spread, p->strength, p->threshold}; }

}  // namespace

void evtcmd2_link::glareOn(const EvtGlareParam* p) {
    GlareParam g = _glareParam(p);
    GlareMgr_On(&g);
}

void evtcmd2_link::glareGetParam(EvtGlareParam* out) {
    // Without a glare manager the caller's struct keeps its old contents.
    if (pGlareMgr) {
        *out = {pGlareMgr->spread, pGlareMgr->strength, pGlareMgr->threshold};
    }
}

void evtcmd2_link::glareSetParam(const EvtGlareParam* p) {
    GlareParam g = _glareParam(p);
    GlareMgr_SetParam(&g);
}

void evtcmd2_link::glareSmoothChange(const EvtGlareParam* p, float frames) {
    if (pGlareMgr) {
        GlareParam g = _glareParam(p);
        pGlareMgr->SmoothChangeParam(&g, frames);
    }
}

void evtcmd2_link::glareSwitchOff() {
    if (pGlareMgr) {
        pGlareMgr->on = 0;
    }
}

void evtcmd2_link::monoStart(float rate) {
    if (pPEffectMgr) {
        pPEffectMgr->effect = PEFFECT_MONOCHROME;
        // Stops an earlier fade, which would otherwise overwrite this rate at the next Main.
        pPEffectMgr->fading = 0;
        pPEffectMgr->on = 1;
        pPEffectMgr->Rate() = rate;
    }
}

void evtcmd2_link::monoFade(float from, float to, unsigned frames) {
    if (pPEffectMgr) {
        pPEffectMgr->Set_MonoParamFade(from, to, frames);
    }
}

// The effect choice and the last rate stay stored; only drawing and fading stop.
void evtcmd2_link::monoOff() {
    if (pPEffectMgr) {
        pPEffectMgr->on = 0;
        pPEffectMgr->fading = 0;
    }
}

