// Draw state, draw flags and material controls: the vocabulary every object
// draw call shares with the material step, the shader binding and the debug views.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/DrawObj/nnobject.h"
#include "model/Math/Math/nnmath.h"

// The state of the meshset being drawn; the drawer owns the one instance and
// hands it to the material step and the material callback.
struct NNS_DRAWCALLBACK_VAL {
    int32_t material_index;
    int32_t prev_material_index;  // -1 when none was applied in this draw call
    int32_t vtxlist_index;
    int32_t prev_vtxlist_index;  // -1 when none
    int32_t node_index;
    int32_t meshset_index;
    int32_t subobj_index;
    NNS_MATERIALPTR* material;
    NNS_VTXLISTPTR* vtxlist;
    NNS_OBJECT* object;
    NNS_MTX44* matrix_palette;  // null for initial-pose drawing
    uint32_t* node_status;
    uint32_t subobj_type;
    uint64_t drawflag;
    int32_t reset;   // nonzero: the material step drops its caches
    int32_t repeat;  // nonzero after a pass: apply and draw the meshset again
};

static_assert(sizeof(NNS_DRAWCALLBACK_VAL) == 68);
static_assert(offsetof(NNS_DRAWCALLBACK_VAL, material) == 28);
static_assert(offsetof(NNS_DRAWCALLBACK_VAL, subobj_type) == 48);
static_assert(offsetof(NNS_DRAWCALLBACK_VAL, drawflag) == 52);
static_assert(offsetof(NNS_DRAWCALLBACK_VAL, reset) == 60);

// Draw flag bits.
enum : uint64_t {
    NNE_DRAWOBJ_FLAG_DRAW_NOTHING = 1ull << 0,
    NNE_DRAWOBJ_FLAG_NO_DEPTH_WRITE = 1ull << 3,
    NNE_DRAWOBJ_FLAG_CULL_MASK = 3ull << 5,
    NNE_DRAWOBJ_FLAG_CULL_NONE = 1ull << 5,
    NNE_DRAWOBJ_FLAG_CULL_FRONT = 2ull << 5,
    NNE_DRAWOBJ_FLAG_CULL_BACK = 3ull << 5,
    NNE_DRAWOBJ_FLAG_NO_LIGHTING = 1ull << 7,
    NNE_DRAWOBJ_FLAG_NORMAL_DISPLAY_MASK = 3ull << 8,
    NNE_DRAWOBJ_FLAG_NO_SPECULAR = 1ull << 10,
    NNE_DRAWOBJ_FLAG_NO_TEXTURE = 1ull << 11,
    NNE_DRAWOBJ_FLAG_DEBUG_COLOR_MASK = 7ull << 12,
    NNE_DRAWOBJ_FLAG_FRAG_PARALLEL_LIGHT_MASK = 3ull << 16,
    NNE_DRAWOBJ_FLAG_FRAG_POINT_LIGHT_MASK = 3ull << 18,
    NNE_DRAWOBJ_FLAG_MATCTRL_DIFFUSE = 1ull << 20,
    NNE_DRAWOBJ_FLAG_MATCTRL_AMBIENT = 1ull << 21,
    NNE_DRAWOBJ_FLAG_MATCTRL_SPECULAR = 1ull << 22,
    NNE_DRAWOBJ_FLAG_MATCTRL_ALPHA = 1ull << 23,
    NNE_DRAWOBJ_FLAG_MATCTRL_ENVTEXMTX = 1ull << 24,
    NNE_DRAWOBJ_FLAG_MATCTRL_BLEND = 1ull << 25,
    NNE_DRAWOBJ_FLAG_MATCTRL_TEXLODBIAS = 1ull << 26,
    NNE_DRAWOBJ_FLAG_MATCTRL_TEXOFFSET = 1ull << 28,
    NNE_DRAWOBJ_FLAG_SHADOWMAP_MASK = 3ull << 29,
    NNE_DRAWOBJ_FLAG_NO_COLOR_WRITE = 1ull << 31,
    NNE_DRAWOBJ_FLAG_NO_ALPHA_TEST = 1ull << 32,
    NNE_DRAWOBJ_FLAG_SHADER = 1ull << 33,
    NNE_DRAWOBJ_FLAG_USER_PROFILE_MASK = 0xFFull << 34,
    NNE_DRAWOBJ_FLAG_TEXMASK_MASK = 0xFFFFull << 42,
    NNE_DRAWOBJ_FLAG_USER_SAMPLER_MASK = 0x3Full << 58,
};

inline constexpr int NND_DRAWOBJ_SHIFT_CULL = 5;
inline constexpr int NND_DRAWOBJ_SHIFT_DEBUG_COLOR = 12;
inline constexpr int NND_DRAWOBJ_SHIFT_FRAG_PARALLEL_LIGHT = 16;
inline constexpr int NND_DRAWOBJ_SHIFT_FRAG_POINT_LIGHT = 18;
inline constexpr int NND_DRAWOBJ_SHIFT_SHADOWMAP = 29;
inline constexpr int NND_DRAWOBJ_SHIFT_USER_PROFILE = 34;
inline constexpr int NND_DRAWOBJ_SHIFT_TEXMASK = 42;
inline constexpr int NND_DRAWOBJ_SHIFT_USER_SAMPLER = 58;

// Standard-shader texture kinds (texture type bits of the descriptors).
enum : uint32_t {
    NNE_TEXKIND_NORMAL = 0x1,
    NNE_TEXKIND_BASE = 0x2,
    NNE_TEXKIND_DECAL = 0x4,
    NNE_TEXKIND_SPECULAR = 0x8,
    NNE_TEXKIND_MODULATE = 0x10,
    NNE_TEXKIND_ADD = 0x20,
    NNE_TEXKIND_OPACITY = 0x40,
    NNE_TEXKIND_DECAL2 = 0x80,
    NNE_TEXKIND_DECAL3 = 0x100,
    NNE_TEXKIND_SHININESS = 0x200,
    NNE_TEXKIND_DUALPARABOLOID = 0x400,
    NNE_TEXKIND_ENVMASK = 0x800,
    NNE_TEXKIND_USER1 = 0x1000,
    NNE_TEXKIND_MASK = 0xFFFFF,
    NNE_TEXTYPE_NORMALMAP_AXLY = 0x10000000,
};

enum NNE_USER_SAMPLER {
    NNE_USER_SAMPLER_2D1 = 0,
    NNE_USER_SAMPLER_2D2 = 1,
    NNE_USER_SAMPLER_3D1 = 2,
    NNE_USER_SAMPLER_3D2 = 3,
    NNE_USER_SAMPLER_CUBE1 = 4,
    NNE_USER_SAMPLER_CUBE2 = 5,
};

inline constexpr int NNMATCTRL_TEXUNIT_NUM = 8;
inline constexpr int NNMATCTRL_TEXSLOT_NUM = 20;
inline constexpr int NNMATCTRL_SHADOWMAP_NUM = 2;
inline constexpr int NNMATCTRL_USER_SAMPLER_NUM = 6;

// Modes of the colour, alpha, offset and bias controls: 1 replace, 2 add,
// 3 multiply, anything else leaves the material's value.
enum {
    NNE_MATCTRL_MODE_NONE = 0,
    NNE_MATCTRL_MODE_REPLACE = 1,
    NNE_MATCTRL_MODE_ADD = 2,
    NNE_MATCTRL_MODE_MULTIPLY = 3,
};

struct NNS_MATCTRL_COLOR {
    int32_t mode;
    float r, g, b;
};

struct NNS_MATCTRL_ALPHA {
    int32_t mode;
    float alpha;
};

struct NNS_MATCTRL_ENVTEXMTX {
    int32_t sw;
    NNS_MTX44 mtx;
};

struct NNS_MATCTRL_TEXOFFSET {
    int32_t mode;
    float u, v;
};

struct NNS_MATCTRL_TEXLODBIAS {
    int32_t mode;
    float bias;
};

// param is handed to the shaders as the shadow colour; the fourth element
// pads it to a vector and stays 0.
struct NNS_MATCTRL_SHADOWMAP {
    uint32_t texture;
    NNS_MTX44 mtx;
    float param[4];
};

extern NNS_MATCTRL_COLOR nngMatCtrlDiffuse;
extern NNS_MATCTRL_COLOR nngMatCtrlAmbient;
extern NNS_MATCTRL_COLOR nngMatCtrlSpecular;
extern NNS_MATCTRL_ALPHA nngMatCtrlAlpha;
extern int32_t nngMatCtrlBlendMode;
extern NNS_MATCTRL_ENVTEXMTX nngMatCtrlEnvTexMatrix;
extern NNS_MATCTRL_TEXOFFSET nngMatCtrlTexOffset[NNMATCTRL_TEXUNIT_NUM];
extern NNS_MATCTRL_TEXOFFSET nngMatCtrlTexOffsetGL[NNMATCTRL_TEXSLOT_NUM];
extern NNS_MATCTRL_TEXLODBIAS nngMatCtrlTexLodBiasGL[NNMATCTRL_TEXSLOT_NUM];
extern NNS_MATCTRL_SHADOWMAP nngMatCtrlShadowMap[NNMATCTRL_SHADOWMAP_NUM];
extern uint32_t nngMatCtrlUserSampler[NNMATCTRL_USER_SAMPLER_NUM];
// The 3x3 rotation of the dual-paraboloid map, column-major.
extern float nngDualParaboloidMatrix33[9];

// 0xFFFFF less the texture kinds that draw flag bits 42-57 remove.
uint32_t nnGetTextureMask(uint64_t drawflag);

// Setters store their arguments; an index out of range is ignored.
void nnSetMaterialControlDiffuse(int mode, float r, float g, float b);
void nnSetMaterialControlAmbient(int mode, float r, float g, float b);
void nnSetMaterialControlSpecularGL(int mode, float r, float g, float b);
void nnSetMaterialControlAlpha(int mode, float alpha);
void nnSetMaterialControlBlendMode(int mode);
// A null matrix keeps the stored one.
void nnSetMaterialControlEnvTexMatrix(int sw, const NNS_MTX44* mtx);
void nnSetMaterialControlTextureOffset(int unit, int mode, float u, float v);
void nnSetMaterialControlTextureOffsetGL(int slot, int mode, float u, float v);
void nnSetMaterialControlTextureLodBiasGL(int slot, int mode, float bias);
// A null matrix keeps the stored one.
void nnSetMaterialControlShadowMapGL(int index, uint32_t texture, const NNS_MTX44* mtx, float p1,
                                     float p2, float p3);
void nnSetMaterialControlUserSamplerGL(int sampler, uint32_t texture);
// Keeps elements 0, 1, 2, 4, 5, 6, 8, 9, 10 of the matrix; null is ignored.
void nnSetDualParaboloidMatrixGL(const NNS_MTX44* mtx);
