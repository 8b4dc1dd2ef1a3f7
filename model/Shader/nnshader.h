// Shader profiles and the shader manager: what one material and vertex list
// need of the standard shader, packed into a 128-bit name that keys a caller
// table of registered and built programs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/DrawObj/nnobject.h"

struct NNS_SHADER_PROFILE {
    int32_t lighting;
    int32_t specular;
    int32_t twoSidedLighting;
    int32_t fragParallelLights;
    int32_t fragPointLights;
    int32_t normalMap;  // 0 none, 1 normal map, 2 two-channel (AXLY) normal map
    int32_t texBase;
    int32_t decals;
    int32_t texSpecular;
    int32_t texShininess;
    int32_t texDualParaboloid;
    int32_t texEnvMask;
    int32_t texModulate;
    int32_t texAdd;
    int32_t texOpacity;
    int32_t texUser[8];
    int32_t shadow;
    int32_t userSampler2D1;
    int32_t userSampler2D2;
    int32_t userSampler3D1;
    int32_t userSampler3D2;
    int32_t userSamplerCube1;
    int32_t userSamplerCube2;
    int32_t texCoord[8];  // 0..3 a coordinate set, -1 environment, -2 control matrix
    int32_t userProfile;
    int32_t userProfileDrawObj;
    int32_t vertexBlend;
};

inline constexpr int NNSHADER_PROFILE_FIELD_NUM = 41;
inline constexpr int NNSHADER_TEXCOORD_NUM = 8;

static_assert(sizeof(NNS_SHADER_PROFILE) == NNSHADER_PROFILE_FIELD_NUM * 4);
static_assert(offsetof(NNS_SHADER_PROFILE, texUser) == 15 * 4);
static_assert(offsetof(NNS_SHADER_PROFILE, shadow) == 23 * 4);
static_assert(offsetof(NNS_SHADER_PROFILE, texCoord) == 30 * 4);
static_assert(offsetof(NNS_SHADER_PROFILE, vertexBlend) == 40 * 4);

// Word 0 holds bits 0-31; names compare as 16 bytes in storage order.
struct NNS_SHADER_NAME {
    uint32_t name[4];
};

static_assert(sizeof(NNS_SHADER_NAME) == 16);

struct NNS_SHADER_CONFIG {
    int32_t normalizeVtxNormal;
    int32_t rescaleNormal;
    int32_t maxParallelLight;
    int32_t maxPointLight;
    int32_t maxSpotLight;
    int32_t lightAmbient;
    int32_t pointLightDistAtten;
    int32_t spotLightDistAtten;
    int32_t fogModel;
    int32_t distanceFog;
    int32_t fragFog;
    int32_t maxUserUniform;
    int32_t halfFloat;
    int32_t noScaleEnvelope;
    int32_t vtxSpecular;
    int32_t calcVtxBinormal;
};

static_assert(sizeof(NNS_SHADER_CONFIG) == 64);

// Locations of an entry, in the entry's order.
enum {
    NNE_SHADER_LOC_NUM_PARALLEL_LIGHT = 0,
    NNE_SHADER_LOC_NUM_POINT_LIGHT,
    NNE_SHADER_LOC_NUM_SPOT_LIGHT,
    NNE_SHADER_LOC_POINT_FALLOFF_END,
    NNE_SHADER_LOC_POINT_FALLOFF_SCALE,
    NNE_SHADER_LOC_SPOT_FALLOFF_END,
    NNE_SHADER_LOC_SPOT_FALLOFF_SCALE,
    NNE_SHADER_LOC_SPOT_ANGLE_SCALE,
    NNE_SHADER_LOC_TEX_BASE_ALPHA,
    NNE_SHADER_LOC_TEX_DECAL_ALPHA,
    NNE_SHADER_LOC_TEX_DECAL2_ALPHA,
    NNE_SHADER_LOC_TEX_DECAL3_ALPHA,
    NNE_SHADER_LOC_TEX_SHININESS_LEVEL,
    NNE_SHADER_LOC_TEX_DUALPARABOLOID_LEVEL,
    NNE_SHADER_LOC_TEX_ADD_LEVEL,
    NNE_SHADER_LOC_TEX_SHADOW_COLOR,
    NNE_SHADER_LOC_TEX_SHADOW2_COLOR,
    NNE_SHADER_LOC_TEX_USER1_PARAM,
    NNE_SHADER_LOC_TEXSAMPLER_NORMAL = NNE_SHADER_LOC_TEX_USER1_PARAM + 8,
    NNE_SHADER_LOC_TEXSAMPLER_BASE,
    NNE_SHADER_LOC_TEXSAMPLER_DECAL,
    NNE_SHADER_LOC_TEXSAMPLER_DECAL2,
    NNE_SHADER_LOC_TEXSAMPLER_DECAL3,
    NNE_SHADER_LOC_TEXSAMPLER_SPECULAR,
    NNE_SHADER_LOC_TEXSAMPLER_SHININESS,
    NNE_SHADER_LOC_TEXSAMPLER_DUALPARABOLOID,
    NNE_SHADER_LOC_TEXSAMPLER_ENVMASK,
    NNE_SHADER_LOC_TEXSAMPLER_MODULATE,
    NNE_SHADER_LOC_TEXSAMPLER_ADD,
    NNE_SHADER_LOC_TEXSAMPLER_OPACITY,
    NNE_SHADER_LOC_TEXSAMPLER_USER1,
    NNE_SHADER_LOC_TEXSAMPLER_SHADOW = NNE_SHADER_LOC_TEXSAMPLER_USER1 + 8,
    NNE_SHADER_LOC_TEXSAMPLER_SHADOW2,
    NNE_SHADER_LOC_TEXSAMPLER_USER_2D1,
    NNE_SHADER_LOC_TEXSAMPLER_USER_2D2,
    NNE_SHADER_LOC_TEXSAMPLER_USER_3D1,
    NNE_SHADER_LOC_TEXSAMPLER_USER_3D2,
    NNE_SHADER_LOC_TEXSAMPLER_USER_CUBE1,
    NNE_SHADER_LOC_TEXSAMPLER_USER_CUBE2,
    NNE_SHADER_LOC_DUALPARABOLOID_MATRIX,
    NNE_SHADER_LOC_USER_UNIFORM,
    NNE_SHADER_LOC_POSITION_MATRIX,
    NNE_SHADER_LOC_NORMAL_MATRIX,
    NNE_SHADER_LOC_NUM,
};

static_assert(NNE_SHADER_LOC_TEXSAMPLER_NORMAL == 25);
static_assert(NNE_SHADER_LOC_DUALPARABOLOID_MATRIX == 53);
static_assert(NNE_SHADER_LOC_NUM == 57);

// The GLSL names of the locations, in the same order.
extern const char* const nngShaderLocationName[NNE_SHADER_LOC_NUM];

enum {
    NNE_SHADER_KIND_NONE = 0,
    NNE_SHADER_KIND_GLSL = 1,
    NNE_SHADER_KIND_ASM = 2,
};

struct NNS_SHADER_MANAGER {
    NNS_SHADER_NAME name;
    int32_t kind;
    uint32_t program;           // GLSL program object (kind 1)
    uint32_t vertex_program;    // assembly vertex program (kind 2)
    uint32_t fragment_program;  // assembly fragment program (kind 2)
    int32_t location[NNE_SHADER_LOC_NUM];
};

static_assert(sizeof(NNS_SHADER_MANAGER) == 65 * 4);
inline constexpr int NNSHADER_MANAGE_SIZE = sizeof(NNS_SHADER_NAME) + sizeof(NNS_SHADER_MANAGER);
static_assert(NNSHADER_MANAGE_SIZE == 276);

// One row per profile field: byte offset in the profile, bias, width in bits.
extern const int32_t nnsShaderProfileToNameTable[NNSHADER_PROFILE_FIELD_NUM][3];

extern NNS_SHADER_CONFIG nngShaderConfig;
extern NNS_SHADER_NAME* nngpShaderManagerSearchTable;
extern NNS_SHADER_MANAGER* nngpShaderManager;
extern int nngShaderMaxNum;
extern int nngShaderCurrentNum;
extern int nngBuildShaderCurrentNum;
extern NNS_SHADER_MANAGER* nngCurrentShaderManager;
extern NNS_SHADER_NAME nngPreShaderName;
extern NNS_SHADER_NAME nngFixedShaderName;
extern NNS_SHADER_NAME nngPrintShaderName;
extern int nngShaderNameAutoRegist;
extern int nngUseAm1UserData;
extern const NNS_SHADER_PROFILE nngFixedShaderProfile;
extern const NNS_SHADER_PROFILE nngPrintShaderProfile;

void nnSetUpShaderConfigBasicGL(NNS_SHADER_CONFIG* config);
int nnCalcShaderManageBufferSizeGL(int max);
// Starts the manager over on the caller's block of max x 276 bytes (4-byte
// aligned) and registers the default profiles. A null block counts as max 0.
void nnConfigureShaderGL(const NNS_SHADER_CONFIG* config, void* block, int max);
void nnRegistDefaultShader();

void nnInitShaderProfileGL(NNS_SHADER_PROFILE* profile);
NNS_SHADER_NAME nnGetShaderNameGL(const NNS_SHADER_PROFILE* profile);
void nnGetShaderProfileGL(NNS_SHADER_PROFILE* profile, uint32_t w0, uint32_t w1, uint32_t w2,
                          uint32_t w3);
// Unpacks entry index; an index outside the registered entries gives the
// all-zero profile.
void nnGetShaderProfileOneGL(NNS_SHADER_PROFILE* profile, int index);
// Unpacks the next entry to build when there is one; returns the count pending.
int nnGetUnbuildShaderProfileOneGL(NNS_SHADER_PROFILE* profile);
int nnGetUnbuildShaderProfileNumberGL();
int nnGetCurrentShaderProfileNumberGL();
int nnaGetShaderBuildNum(int* built, int* registered);

// Index of the entry holding the name; -1 when new and the table is full.
int nnRegistShaderProfileGL(const NNS_SHADER_PROFILE* profile);
int nnRegistShaderNameGL(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3);
// The built entry with this name, or null.
NNS_SHADER_MANAGER* nnSearchShaderManager(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3);
NNS_SHADER_NAME* nnGetShaderNameListGL();
void nnClearShaderProfilesGL();
int nnaSetShaderNameAutoRegist(int on);
void nnaSetUseAm1UserData(int on);

// 0, or -1 when the material entry is of neither type (profile all zero).
int nnSetupShaderProfile(NNS_SHADER_PROFILE* profile, const NNS_MATERIALPTR* material,
                         const NNS_VTXLISTPTR* vtxlist, uint32_t drawflag_lo, uint32_t drawflag_hi);
// Registers the profile of every meshset; N, or -1 at the first meshset that
// cannot be derived (including indices outside the object's tables) or registered.
int nnRegistObjectShaderProfilesGL(const NNS_OBJECT* object, uint32_t drawflag_lo,
                                   uint32_t drawflag_hi);

// Profiles of the 2-D and 3-D primitive shaders and their registration.
void nnMakePrimitive2DShaderProfile(NNS_SHADER_PROFILE* profile, int textured);
void nnMakePrimitive3DShaderProfile(NNS_SHADER_PROFILE* profile, int lighting, int textured,
                                    int coord_mode);
int nnRegistPrimitive2DShaderGL(int textured);
int nnRegistPrimitive3DShaderGL(int lighting, int textured, int coord_mode);

// Names compare as 16 bytes in storage order: <0, 0, >0.
int nnCompareShaderName(const NNS_SHADER_NAME* a, const NNS_SHADER_NAME* b);
