// Shader binding: makes the program of a meshset's profile current and sends
// its per-program and per-material values, binds the fixed, primitive and
// print shaders, and sends palette matrices and user uniforms.
#pragma once

#include <cstdint>

#include "model/DrawObj/nndrawstate.h"
#include "model/Math/Math/nnmath.h"
#include "model/Shader/nnshader.h"

inline constexpr int NNSHADER_USER_UNIFORM_NUM = 256;
inline constexpr int NNSHADER_PALETTE_MATRIX_NUM = 16;

extern float nngUserUniform[NNSHADER_USER_UNIFORM_NUM][4];

void nnBindShaderGL(NNS_DRAWCALLBACK_VAL* state);
void nnBindFixedShaderGL();
void nnBindPrimitive2DShaderGL(int textured);
void nnBindPrimitive3DShaderGL(int lighting, int textured, int coord_mode);
void nnBindPrintShaderGL();
// GL colour of the meshset's shader for the debug colour mode; binds nothing.
void nnPutColorShader(const NNS_DRAWCALLBACK_VAL* state);
// Sends count (at most 16) palette matrices, matrix k being matrices[indices[k]],
// and their normal matrices to the bound program.
void nnPutShaderUniformMatrices(const NNS_MTX44* matrices, const uint16_t* indices, int count);
// Vector n of 0 to 255; other n are ignored.
void nnSetUserUniformGL(int n, float x, float y, float z, float w);
void nnPutUserUniformGL();
// The inverse transpose of the upper-left 3x3 of m, column-major; zero when
// that part is singular.
void nnCalcShaderNormalMatrix(float* dst9, const NNS_MTX44* m);
