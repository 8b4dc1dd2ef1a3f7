// Primitive batches: Begin, setters, vertex calls into the frame's vertex pool
// and End record one primitive entry of the current render environment; its
// draw function sends the units of each drawing phase to GL.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/kf_varn/kf_vertex.h"
#include "model/DrawPrim/nndrawprimitive.h"

class HyEnv;
class HySpkEnvEntry;
class HyTexture;
class HyTextureSurface;
class HyTextureUnit;

inline constexpr int HY_PRIM_STAGE_NUM = 8;
inline constexpr int HY_PRIM_INT_UNIFORM_NUM = 4;
inline constexpr int HY_PRIM_FLOAT_UNIFORM_NUM = 32;
inline constexpr int HY_PRIM_KIND_NONE = 27;

// Unit kinds that draw; odd kinds are textured.
enum : int {
    HY_PRIM_3D_TEXTURE = 1,
    HY_PRIM_3D_POLYGON = 2,
    HY_PRIM_2D_TEXTURE = 3,
    HY_PRIM_2D_POLYGON = 4,
    HY_PRIM_3D_LINE = 6,
    HY_PRIM_2D_LINE = 8,
    HY_PRIM_2D_SHADER = 21,
    HY_PRIM_3D_SHADER = 23,
    HY_PRIM_CUBE_CROSS = 25,
};

struct HyPrimitiveShaderSetting {
    int32_t program;
    int32_t samplerLocation;
    int32_t intCount;
    int32_t intLocation[HY_PRIM_INT_UNIFORM_NUM];
    int32_t intValue[HY_PRIM_INT_UNIFORM_NUM];
    int32_t floatCount;
    int32_t floatLocation[HY_PRIM_FLOAT_UNIFORM_NUM];
    float floatValue[HY_PRIM_FLOAT_UNIFORM_NUM];
};
static_assert(sizeof(HyPrimitiveShaderSetting) == 304);
static_assert(offsetof(HyPrimitiveShaderSetting, floatCount) == 44);

// The part of the batch state that every unit snapshots at its vertex call.
struct HyPrimitiveState {
    HyTextureUnit* texture;
    HyTextureUnit* stage[HY_PRIM_STAGE_NUM];
    int32_t stageCount;
    int32_t kind;
    int32_t translucent;
    int32_t blendMode;
    int32_t clampMode;
    int32_t filterMode;
};
static_assert(sizeof(HyPrimitiveState) == 60);

struct HyPrimitiveEntryUnit {
    void* vertices;  // PC or PCT in the vertex pool; null while empty
    int32_t count;
    int32_t perPrimitive;
    KfMatrixNNGL matrix;
    HyPrimitiveEntryUnit* next;
    HyPrimitiveState state;
    HyPrimitiveShaderSetting shader;
};
static_assert(sizeof(HyPrimitiveEntryUnit) == 444);
static_assert(offsetof(HyPrimitiveEntryUnit, next) == 76);
static_assert(offsetof(HyPrimitiveEntryUnit, shader) == 140);

struct HyPrimitiveEntryWork {
    int32_t closed;
    HyPrimitiveEntryUnit* first;
    HyPrimitiveState state;
    HyPrimitiveShaderSetting shader;
};
static_assert(sizeof(HyPrimitiveEntryWork) == 372);
static_assert(offsetof(HyPrimitiveEntryWork, shader) == 68);

// Pool vertex forms: the colour is RGBA (red in the top byte).
static_assert(sizeof(NNS_PRIM3D_PC) == 16);
static_assert(sizeof(NNS_PRIM3D_PCT) == 24);
static_assert(offsetof(NNS_PRIM3D_PCT, u) == 16);

// The pool's RGBA word of a caller's ARGB colour.
inline uint32_t HyPrimitiveRGBA(uint32_t argb) { return (argb << 8) | (argb >> 24); }

// Every call returns 1 on success and 0 on failure; without an open batch the
// setters, vertex calls and End report code 104.
int HyPrimitiveBegin();
int HyPrimitiveSetType(int kind, int translucent);
int HyPrimitiveSetTexture(HyTexture* texture, int index);
int HyPrimitiveSetTextureSurface(HyTextureSurface* surface);
int HyPrimitiveSetTextureSurfaceMulti(HyTextureSurface* surface, int stage);
int HyPrimitiveSetTextureMultiNum(int count);
int HyPrimitiveSetBlendMode(int mode);
int HyPrimitiveSetTextureFilterMode(int mode);
int HyPrimitiveSetTextureClampMode(int mode);
int HyPrimitiveSetShader(const void* setting);
// Appends one unit: count vertices drawn as count / perPrimitive primitives.
int HyPrimitiveSetPolygonVertex(const KfPolygonVertex* vertices, int count, int perPrimitive,
                                const KfMatrixNNGL* matrix);
int HyPrimitiveSetTextureVertex(const KfTextureVertex* vertices, int count, int perPrimitive,
                                const KfMatrixNNGL* matrix);
int HyPrimitiveEnd();

void _hyPrimitiveLowOpenLibrary();
void _hyPrimitiveLowCloseLibrary();

// The entry's draw function: 1 when the batch was closed, else 0.
int _hyDrawPrimitive(HySpkEnvEntry* entry, HyEnv* env, unsigned char phase);
void _drawPrimitiveUnit(HyPrimitiveEntryUnit* unit, KfMatrixNNGL* drawMatrix);
void _setupPrimitiveTextureParameter(HyPrimitiveEntryUnit* unit);
void _setCubeMapPrimitive(NNS_PRIM3D_PCT* vertices, int count);
// The open batch's header, or null (for the strip drawers and tests).
HyPrimitiveEntryWork* _hyPrimitiveGetCurrentWork();
