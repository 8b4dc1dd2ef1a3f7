// Immediate 2-D and 3-D primitives outside models: points, lines and triangles
// in screen pixels at a view depth, or in a model space placed by a stored matrix.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/Math/Math/nnmath.h"
#include "model/Texture/nntexlist.h"

// Vertex colours are words with red in bits 24-31 and alpha in bits 0-7.
struct NNS_PRIM2D_P {
    float x, y;
};
struct NNS_PRIM2D_PC {
    float x, y;
    uint32_t color;
};
struct NNS_PRIM2D_PCT {
    float x, y;
    uint32_t color;
    float u, v;
};
struct NNS_PRIM3D_P {
    NNS_VEC3 pos;
};
struct NNS_PRIM3D_PN {
    NNS_VEC3 pos;
    NNS_VEC3 nrm;
};
struct NNS_PRIM3D_PC {
    NNS_VEC3 pos;
    uint32_t color;
};
struct NNS_PRIM3D_PNT {
    NNS_VEC3 pos;
    NNS_VEC3 nrm;
    float u, v;
};
struct NNS_PRIM3D_PCT {
    NNS_VEC3 pos;
    uint32_t color;
    float u, v;
};

static_assert(sizeof(NNS_PRIM2D_P) == 8);
static_assert(sizeof(NNS_PRIM2D_PC) == 12);
static_assert(sizeof(NNS_PRIM2D_PCT) == 20);
static_assert(sizeof(NNS_PRIM3D_P) == 12);
static_assert(sizeof(NNS_PRIM3D_PN) == 24);
static_assert(sizeof(NNS_PRIM3D_PC) == 16);
static_assert(sizeof(NNS_PRIM3D_PNT) == 32);
static_assert(offsetof(NNS_PRIM3D_PNT, u) == 24);
static_assert(sizeof(NNS_PRIM3D_PCT) == 24);
static_assert(offsetof(NNS_PRIM3D_PCT, u) == 16);

enum : int {
    NNE_PRIM2D_P = 0,
    NNE_PRIM2D_PC = 1,
    NNE_PRIM2D_PCT = 2,
};

enum : int {
    NNE_PRIM3D_P = 0,
    NNE_PRIM3D_PN = 1,
    NNE_PRIM3D_PC = 2,
    NNE_PRIM3D_PNT = 3,
    NNE_PRIM3D_PCT = 4,
};

// Blend modes used when a begin call's blend switch is 1.
enum : int {
    NNE_PRIM_BLEND_ADD = 0,
    NNE_PRIM_BLEND_ALPHA = 1,
    NNE_PRIM_BLEND_SUB = 2,
    NNE_PRIM_BLEND_WRITE_ALPHA = 3,  // 2-D only; 3-D draws as alpha
    NNE_PRIM_BLEND_DST_ALPHA = 4,    // 2-D only; 3-D draws as alpha
};

// Light modes of the 3-D begin calls.
enum : int {
    NNE_PRIM3D_LIGHT_OFF = 0,
    NNE_PRIM3D_LIGHT_DIFFUSE = 1,
    NNE_PRIM3D_LIGHT_FULL = 2,
};

// The stored blend mode and the texture chosen by nnSetPrimitiveTexNum.
extern int nngDrawPrimBlend;
extern uint32_t nngDrawPrimTexName;

void nnSetPrimitiveBlend(int mode);
// env 1 replace, else modulate; clamp 1 clamp-to-edge, else repeat.
void nnSetPrimitiveTexState(int env, int coord_flag, int clamp_s, int clamp_t);
// A list and an index from 0 to below the list's count turn the texture of
// that entry on; anything else turns texturing off.
void nnSetPrimitiveTexNum(const NNS_TEXLIST* texlist, int index);

void nnSetPrimitive2DAlphaFuncGL(uint32_t func, float ref);
void nnSetPrimitive2DDepthFuncGL(uint32_t func);
void nnSetPrimitive2DDepthMaskGL(int flag);
void nnSetPrimitive2DAlphaMaskGL(int flag);
void nnSetPrimitive3DAlphaFuncGL(uint32_t func, float ref);
void nnSetPrimitive3DDepthFuncGL(uint32_t func);
void nnSetPrimitive3DDepthMaskGL(int flag);
void nnSetPrimitive3DAlphaMaskGL(int flag);

void nnSetPrimitive3DMaterialGL(const NNS_RGBA* diffuse, const NNS_RGBA* ambient, const NNS_RGBA* specular,
                                float shininess, const NNS_RGBA* emission);
// Reads the red, green and blue of ambient; its alpha becomes 1. Specular is
// (level, level, level, 1); shininess and emission are kept.
void nnSetPrimitive3DMaterial(const NNS_RGBA* diffuse, const NNS_RGBA* ambient, float specular_level);
// Stored for the next 3-D begin call.
void nnSetPrimitive3DMatrix(const NNS_MTX44* m);
// Loaded as the model-view matrix at once, between a begin and its draws.
void nnChangePrimitive3DMatrix(const NNS_MTX44* m);

void nnBeginDrawPrimitive2D(int format, int blend);
void nnBeginDrawPrimitive2DCore(int format, int blend);
// A null colour keeps the current colour.
void nnBeginDrawPrimitivePoint2D(int format, const NNS_RGBA* color, int blend);
// The line colour is set always; a null colour keeps the current one.
void nnBeginDrawPrimitiveLine2D(const NNS_RGBA* color, int blend);
// Vertices in the current 2-D format, placed on their pixels at view depth z;
// nothing is drawn when z lies outside the 2-D clip depth range.
void nnDrawPrimitive2D(int strip, const void* vertices, int count, float z);
void nnDrawPrimitiveLine2D(int strip, const void* vertices, int count, float z);
void nnDrawPrimitivePoint2D(const void* vertices, int count, float z);
void nnDrawPrimitive2DCore(uint32_t mode, const void* vertices, int count, float z);
// Sends the view-space point at depth z that the current projection puts on
// screen pixel (x, y); the graphics layer's 2-D primitives place theirs with it.
void _nnPut2DVertex(float x, float y, float z);
void nnEndDrawPrimitive2D();
void nnEndDrawPrimitiveLine2D();
void nnEndDrawPrimitivePoint2D();
void nnEndDrawPrimitive2DCore();

// cull: 0 off, 1 back faces, 2 front faces, other values leave culling as it is.
void nnBeginDrawPrimitive3D(int format, int blend, int light, int cull);
void nnBeginDrawPrimitive3DCore(int format, int blend, int light);
void nnBeginDrawPrimitivePoint3D(int color_flag, const NNS_RGBA* color, int blend);
void nnBeginDrawPrimitiveLine3D(const NNS_RGBA* color, int blend);
void nnDrawPrimitive3D(int strip, const void* vertices, int count);
void nnDrawPrimitiveLine3D(int strip, const void* vertices, int count);
void nnDrawPrimitivePoint3D(const void* vertices, int count);
void nnDrawPrimitive3DCore(uint32_t mode, const void* vertices, int count);
void nnEndDrawPrimitive3D();
void nnEndDrawPrimitiveLine3D();
void nnEndDrawPrimitivePoint3D();
void nnEndDrawPrimitive3DCore();

// Texture coordinate arrays of client units 0 to 3 off.
void nnPutPrimitiveNoTexture();
// Units 1 to 3 off; unit 0 active with the primitive texture, its environment and wraps.
void nnPutPrimitiveTexParameter();
