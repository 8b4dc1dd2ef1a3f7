// Debug colours of the drawer: flat colours per texture count, weight count,
// material, meshset, strip or shader, the wireframe colour, and the reset of
// the upper texture coordinate arrays that the debug views use.
#pragma once

#include <cstdint>

#include "model/DrawObj/nnobject.h"

// GL colour of the texture count, counts above 7 white.
void nnPutColorNTexture(uint32_t count);
// GL colour of the vertex list's blend weight count; nothing for a list of
// neither kind.
void nnPutColorNWeight(const NNS_VTXLISTPTR* vtxlist);
// The same key always gives the same colour; reseeds the library's rand.
void nnSetDivColorRandom(int32_t key);
void nnPutColorMaterial(int32_t material_index);
void nnPutColorMeshset(int32_t a, int32_t b);
void nnPutColorStrip(int32_t prim, int32_t meshset, int32_t subobj);
// One colour from all n values; n <= 0 gives black.
void nnSetDivColorRandomA(int32_t n, const uint32_t* values);
void nnSetDivColor(float r, float g, float b, float a);
// Texture coordinate arrays of client units 1 to 3 off; unit 3 stays active.
void nnPutDisableTexturesGL();
void nnSetWireColor(float r, float g, float b, float a);
void nnPutWireColor();
