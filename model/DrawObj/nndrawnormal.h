// Normal display: a debug view that draws each vertex's normal, tangent and
// binormal as short coloured lines instead of the surface.
#pragma once

#include <cstdint>

#include "model/DrawObj/nnobject.h"
#include "model/Math/Math/nnmath.h"

void nnSetNormalLength(float length);
void nnSetTangentLength(float length);
void nnSetBinormalLength(float length);
void nnSetNormalColor(float r, float g, float b, float a);
void nnSetTangentColor(float r, float g, float b, float a);
void nnSetBinormalColor(float r, float g, float b, float a);

void nnDrawObjectNormal(const NNS_VTXLISTPTR* vtx, const NNS_PRIMLISTPTR* prim, const NNS_MTX44* palette,
                        uint64_t drawflag);
void nnDrawObjectCommonVertexNormal(const NNS_VTXLISTPTR* vtx, const NNS_PRIMLISTPTR* prim, const NNS_MTX44* palette);
void nnPutCommonVertexNormal(const NNS_VTXLIST_COMMON_DESC* list, int k, const uint16_t* indices,
                             const NNS_MTX44* palette);
