// The full-screen shader passes of the glare and post-effect managers: one
// textured quad recorded into a render layer through a shader setting, the
// layers' pass textures, the uniform look-ups and the blur weights.
#pragma once

#include <cstdint>

#include "graphics/hy_prim_low.h"
#include "graphics/kf_varn/kf_vertex.h"

class HyTextureSurface;

// Draw group of every full-screen pass (the layers' default group is 127).
inline constexpr int16_t SCREEN_PASS_GROUP = int16_t(0xFFFF);
// Size of the pass textures of layers 7, 8 and 10 to 12.
inline constexpr unsigned SCREEN_PASS_TEXTURE_SIZE = 512;
inline constexpr int SCREEN_PASS_GAUSS_TAPS = 8;
inline constexpr int SCREEN_PASS_CLAMP_MODE = 3;   // both coordinates clamped
inline constexpr int SCREEN_PASS_BLEND_ADD = 4;    // source alpha, one
inline constexpr int SCREEN_PASS_NO_BLEND = -1;    // the batch's default (opaque)

// Quad of four strip vertices covering (0, 0) to (w, h) at depth -1, opaque
// white, v = 1 at the top edge since the textures are stored bottom-up.
void ScreenPassSetQuad(KfTextureVertex quad[4], float w, float h);

// A setting with its program and no uniforms: every location -1, so that a
// setting drawn before its table is filled sets nothing.
void ScreenPassInitSetting(HyPrimitiveShaderSetting* setting, unsigned program);
// Location of a uniform in the setting's own program; -1 without a program.
int32_t ScreenPassUniform(const HyPrimitiveShaderSetting* setting, const char* name);
// Sets the setting's sampler location and its uniform tables by name (the
// values are left as they are). At most 4 integer and 32 float names.
void ScreenPassLocate(HyPrimitiveShaderSetting* setting, const char* sampler, const char* const* intNames,
                      int intCount, const char* const* floatNames, int floatCount);

// The eight weights of a blur tap pair k = 0..7, exp(-(k + 0.5)^2 / (2 spread^2)),
// scaled to sum to strength / 2 (the pairs sample both sides); all 0 when the
// spread is 0.0001 or less or the sum is not positive.
void ScreenPassGaussWeights(float spread, float strength, float weights[SCREEN_PASS_GAUSS_TAPS]);

// Makes the layer's colour texture of SCREEN_PASS_TEXTURE_SIZE square and
// sizes its screen to it; without the layer owner it does nothing.
void ScreenPassTextureLayer(int layer);
// Frees the layer's render textures and sizes its screen to the game screen.
void ScreenPassScreenLayer(int layer);
// The game screen's size (layer 5's screen, else the screen table's row).
void ScreenPassMainSize(float* w, float* h);

// One recorded pass into layer: the quad textured with input through the
// setting, in the passes' draw group with the identity matrix; blendMode
// SCREEN_PASS_NO_BLEND keeps the opaque default; stageCount extra textures
// go to the batch's stages 0.. (texture units 4..). The layer's draw group is
// put back afterwards. 0 when the layer does not exist.
int ScreenPassRecord(int layer, HyTextureSurface* input, const HyPrimitiveShaderSetting* setting,
                     const KfTextureVertex quad[4], int blendMode, HyTextureSurface* const* stages = nullptr,
                     int stageCount = 0);

// A mark of the off-screen buffer's context switches, taken when programs are made.
unsigned ScreenPassOffscreenMark();
// Unbinds any program and deletes the given program objects (0 skipped),
// unless the off-screen buffer's context has been current since the mark:
// the driver may then still hold them there, and they are kept.
void ScreenPassDeletePrograms(const HyPrimitiveShaderSetting* settings, int count, unsigned offscreenMark);
