// Materials: turns a meshset's material records into OpenGL state before it
// is drawn, sending only what changed since the previous meshset of the same
// draw call, and sets the fixed material of the debug views.
#pragma once

#include <cstdint>

#include "model/DrawObj/nndrawstate.h"
#include "model/DrawObj/nnobject.h"

typedef int NNE_BOOL;
typedef NNE_BOOL (*NNS_MATERIALCALLBACK_FUNC)(NNS_DRAWCALLBACK_VAL* state);

// The material callback when one is set, else nnPutMaterialCore; zero tells
// the drawer to skip the meshset.
NNE_BOOL nnPutMaterial(NNS_DRAWCALLBACK_VAL* state);
// Null restores the core.
void nnSetMaterialCallback(NNS_MATERIALCALLBACK_FUNC callback);
NNS_MATERIALCALLBACK_FUNC nnGetMaterialCallback();
NNE_BOOL nnPutMaterialCore(NNS_DRAWCALLBACK_VAL* state);
// Drops the flags, colour, logic and shader caches so the next material is sent in full.
void nnInitPreviousMaterialValueGL();
void nnPutFixedMaterialGL();

// The steps of the core; each sends its state unconditionally and updates its cache.
void nnPutMaterialFlagGL(const NNS_DRAWCALLBACK_VAL* state, uint32_t flag);
void nnPutMaterialLogicGL(const NNS_DRAWCALLBACK_VAL* state, const NNS_MATERIAL_LOGIC* logic);
// face: GL_FRONT, GL_BACK or GL_FRONT_AND_BACK.
void nnPutMaterialColorGL(uint32_t face, const NNS_DRAWCALLBACK_VAL* state,
                          const NNS_MATERIAL_COLOR* color);
void nnPutMaterialTexturesGL(const NNS_DRAWCALLBACK_VAL* state, const NNS_TEXMAP_DESC* desc, int count);
void nnPutMaterialTextureOneGL(int unit, const NNS_DRAWCALLBACK_VAL* state, const NNS_TEXMAP_DESC* desc);
void nnPutMaterialStdShaderTexturesGL(const NNS_DRAWCALLBACK_VAL* state,
                                      const NNS_TEXMAP_STDSHADER_DESC* desc, int count);
void nnPutMaterialStdShaderTextureOneGL(int unit, const NNS_DRAWCALLBACK_VAL* state,
                                        const NNS_TEXMAP_STDSHADER_DESC* desc);
// Unit active, the shadow map's texture bound as 2-D and its matrix as texture matrix.
void nnPutMaterialTextureShadowMap(int unit, int ignored, int index);

// Material-control slot of a standard-shader texture type; -1 for no known kind.
int nnGetStdShaderTextureSlot(uint32_t type);
