// Glare: the bright areas of the main 3-D scene, blurred horizontally and
// vertically at 512 x 512 with eight Gaussian weights and added over the
// screen, as four full-screen passes recorded into layers 10 to 13 while on.
// The parameters can be faded over a number of frames.
#pragma once

#include <cstdint>

#include "game/render/screen_pass.h"
#include "toolkit/task/ml_task.h"

struct GlareParam {
    float spread;     // standard deviation of the weights, at least GLARE_MIN_SPREAD
    float strength;   // the weights sum to half of it; 0 or less turns glare off
    float threshold;  // brightness threshold of the bright-area pass
};

enum : int {
    GLARE_PASS_BRIGHT = 0,
    GLARE_PASS_GAUSS_H,
    GLARE_PASS_GAUSS_V,
    GLARE_PASS_COMPOSE,
    GLARE_PASS_NUM,
    GLARE_LAYER_FIRST = 10,  // the passes draw into layers 10 to 13 in pass order
    GLARE_UNIT_ORIG_PIC = 1,  // texture unit the composite's "OrigPic" names
};
// Float uniforms of the blur settings: the four steps, then the weights.
enum : int { GLARE_GAUSS_WIDTH = 0, GLARE_GAUSS_HEIGHT, GLARE_GAUSS_WIDTH8, GLARE_GAUSS_HEIGHT8, GLARE_GAUSS_FACTOR };
// Float uniforms of the bright-area setting.
enum : int { GLARE_BRIGHT_THRESHOLD = 0, GLARE_BRIGHT_ADJUST_S, GLARE_BRIGHT_ADJUST_T };

inline constexpr float GLARE_MIN_SPREAD = 0.05f;
inline constexpr float GLARE_START_SPREAD = 5.0f;
inline constexpr float GLARE_START_STRENGTH = 1.0f;
inline constexpr float GLARE_START_THRESHOLD = 0.5f;

class CGlareMgr : public MlTask {
public:
    // Gives layers 10 to 12 their 512 x 512 textures and layer 13 the
    // screen, builds the four programs and starts off at spread 5,
    // strength 1, threshold 0.5.
    explicit CGlareMgr(MlTask* parent);
    // Frees layers 10 to 12's textures, deletes the programs, clears pGlareMgr.
    ~CGlareMgr() override;

    // Advances a fade; switches off once the strength is 0 or less.
    void Main() override;
    // Records the four passes while on.
    void Draw() override;

    // Clamps param's spread (written back), takes the three values and
    // recomputes the weights; on and fading are left alone.
    void SetParam(GlareParam* param);
    // While on: fades to target over frames, or applies it at once below one
    // frame (ending a fade). Nothing while off.
    void SmoothChangeParam(GlareParam* target, float frames);
    // Sample steps from layer 5's screen and the uniform tables of the four
    // settings; the weights and the threshold are kept.
    void CalcCommonParam();

    int32_t on;
    int32_t fading;
    float fadeCounter;
    float fadeLength;
    float startSpread, startStrength, startThreshold;
    float stepSpread, stepStrength, stepThreshold;
    float weight[SCREEN_PASS_GAUSS_TAPS];
    float texelWidth, texelWidth8, texelHeight, texelHeight8;
    KfTextureVertex passQuad[4];
    KfTextureVertex screenQuad[4];
    HyPrimitiveShaderSetting shader[GLARE_PASS_NUM];
    float spread, strength, threshold;

private:
    // Weights from spread and strength, copied with the threshold into the settings.
    void _applyParam();

    unsigned m_offscreenMark;  // the off-screen context's switches when the programs were made
};

extern CGlareMgr* pGlareMgr;

// Creates the manager under parent when there is none; returns pGlareMgr.
CGlareMgr* new_GlareMgr(MlTask* parent);
// With a manager: applies param as GlareMgr_SetParam (when not null), then on.
void GlareMgr_On(GlareParam* param);
// With a manager: CGlareMgr::SetParam.
void GlareMgr_SetParam(GlareParam* param);
