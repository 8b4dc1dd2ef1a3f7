// Post effects: one filter at a time over the finished main 3-D scene
// (monochrome, sepia, solarization, posterization, Gaussian blur, depth of
// field, Laplacian edges), recorded as one to three full-screen passes into
// layers 7 to 9 while on; the last pass draws onto the screen over the
// scene's paste. Also the links that bring the glare and post-effect
// managers to power-on, the event script and the stage set-up.
#pragma once

#include <cstdint>

#include "game/render/screen_pass.h"
#include "toolkit/task/ml_task.h"

struct DoFParam {
    float spread;     // standard deviation of the blur weights, above 0
    float nearBlur;   // view distance at and before which all is blurred, at least 1
    float focusNear;  // view distance where the sharp range begins
    float focusFar;   // view distance where the sharp range ends
    float farBlur;    // view distance at and beyond which all is blurred
};

enum : int32_t {
    PEFFECT_MONOCHROME = 0,
    PEFFECT_SEPIA,
    PEFFECT_SOLARIZATION,
    PEFFECT_POSTERIZATION,
    PEFFECT_GAUSS,
    PEFFECT_DOF,
    PEFFECT_LAPLACIAN,
    PEFFECT_NUM,
};

// The shader settings, by index.
enum : int {
    PEFFECT_SHADER_MONOCHROME = 0,
    PEFFECT_SHADER_SEPIA,
    PEFFECT_SHADER_SOLARIZATION,
    PEFFECT_SHADER_POSTERIZATION,
    PEFFECT_SHADER_GAUSS_H,
    PEFFECT_SHADER_GAUSS_V,
    PEFFECT_SHADER_DOF,
    PEFFECT_SHADER_LAPLACIAN,
    PEFFECT_SHADER_NUM,
};

enum : int {
    PEFFECT_LAYER_PASS1 = 7,
    PEFFECT_LAYER_PASS2 = 8,
    PEFFECT_LAYER_FINAL = 9,
    PEFFECT_UNIT_DEPTH = 4,  // the depth-of-field composite's extra stages 0 and 1
    PEFFECT_UNIT_BLUR = 5,
};
// Float uniforms of the depth-of-field setting.
enum : int { PEFFECT_DOF_FOCUS_MIN = 0, PEFFECT_DOF_FOCUS_MAX, PEFFECT_DOF_RATE_NEAR, PEFFECT_DOF_RATE_FAR };
// Float uniforms of the blur settings (as the glare's): steps, then weights.
enum : int { PEFFECT_GAUSS_WIDTH = 0, PEFFECT_GAUSS_HEIGHT, PEFFECT_GAUSS_WIDTH8, PEFFECT_GAUSS_HEIGHT8,
             PEFFECT_GAUSS_FACTOR };

// "BlurRateNear" and "BlurRateFar" of an empty blur range: the step is sharp.
inline constexpr float PEFFECT_DOF_RATE_SHARP = 1e24f;
inline constexpr float PEFFECT_DOF_MIN_NEAR = 1.0f;
inline constexpr float PEFFECT_DOF_GAP = 0.01f;

class CPEffectMgr : public MlTask {
public:
    // Gives layers 7 and 8 their 512 x 512 textures and layer 9 the screen,
    // builds the eight programs; off, effect 0.
    explicit CPEffectMgr(MlTask* parent);
    // Deletes the programs, frees layers 7 and 8's textures, clears pPEffectMgr.
    ~CPEffectMgr() override;

    // Advances the monochrome fade.
    void Main() override;
    // Records the active effect's passes while on.
    void Draw() override;

    // Effect 0 on: at once to `to` with frames 0, else a fade from `from`.
    void Set_MonoParamFade(float from, float to, unsigned frames);
    // Blur weights and the four depth values from param, whose distances are
    // put in order and written back; neither the effect nor on changes.
    void Set_DoFParam(DoFParam* param);
    // The uniform tables of the eight settings, locations looked up in each
    // setting's own program; the effect parameters are kept.
    void CalcCommonParam();

    // The monochrome rate ("Rate" of setting 0).
    float& Rate() { return shader[PEFFECT_SHADER_MONOCHROME].floatValue[0]; }

    int32_t on;
    int32_t fading;
    float startRate;
    float targetRate;
    float fadeCounter;
    uint32_t fadeLength;
    KfTextureVertex finalQuad[4];  // the screen: every pass into layer 9
    KfTextureVertex passQuad[4];   // 512 x 512: the passes into layers 7 and 8
    HyPrimitiveShaderSetting shader[PEFFECT_SHADER_NUM];
    int32_t effect;

private:
    unsigned m_offscreenMark;  // the off-screen context's switches when the programs were made
};

extern CPEffectMgr* pPEffectMgr;

// Creates the manager under parent when there is none; returns pPEffectMgr.
CPEffectMgr* new_PEffectMgr(MlTask* parent);

// Depth-buffer value of view distance d for the clip distances near and far.
float PEffectDepthValue(float d, float zNear, float zFar);

// What a stage set-up does before play: the common parameters of both
// managers refreshed and both switched off (each only when it exists).
void ScreenEffects_PrepareForPlay();
// Mono fade and glare off, as the event table's clearing asks.
void ScreenEffects_Off();

