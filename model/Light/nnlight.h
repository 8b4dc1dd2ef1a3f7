// The global light table (ambient colour and eight slots), the light records
// of the seven kinds, light motion and the sending of the table to GL.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/Math/Math/nnmath.h"
#include "model/Node/nnmotion.h"

// Defines how a light is described at its two stages: as a record, with one struct per kind and
// the kind kept outside it, and as a slot of nngLight, whose layout serves every kind. nnSetLight
// copies a record into a slot, the slot setters change single fields, and nnPutLightSettings sends
// the switched-on slots to GL. Light motion works on records, not on slots: nnCalcLightMotion
// writes an animated copy, whose type and pointer are what nnSetLight takes.
enum : uint32_t {
    NNE_LIGHTTYPE_PARALLEL = 0x1,
    NNE_LIGHTTYPE_POINT = 0x2,
    NNE_LIGHTTYPE_TARGET_SPOT = 0x4,
    NNE_LIGHTTYPE_ROTATION_SPOT = 0x8,
    NNE_LIGHTTYPE_TARGET_DIRECTIONAL = 0x10,
    NNE_LIGHTTYPE_ROTATION_DIRECTIONAL = 0x20,
    NNE_LIGHTTYPE_STANDARD_GL = 0x10000,
    // The union of the seven kind bits: 0x3F covers the six low ones and 0x10000 is STANDARD_GL.
    // Masking with it strips other bits that a type may carry.
    NNE_LIGHTTYPE_KIND_MASK = 0x1003F,
};

// GL guarantees at least eight lights, so each slot can have a GL light number.
inline constexpr int NNLIGHT_MAX = 8;

// Pairs a record with its kind, which the record itself does not hold. The type decides which
// struct light is cast to, so the two must change together.
struct NNS_LIGHTPTR {
    uint32_t type;
    void* light;
};

// Its layout is the common head of the six lighting-model kinds, and nnSetLight reads the others
// through it. Moving a field here means moving it in those structs too.
struct NNS_LIGHT_PARALLEL {
    uint32_t user;
    NNS_RGBA color;
    float intensity;
    NNS_VEC3 direction;
};

struct NNS_LIGHT_POINT {
    uint32_t user;
    NNS_RGBA color;
    float intensity;
    // Takes the place that direction has in the parallel record, at offset 24.
    NNS_VEC3 position;
    float falloff_start;
    float falloff_end;
};

struct NNS_LIGHT_TARGET_SPOT {
    uint32_t user;
    NNS_RGBA color;
    float intensity;
    NNS_VEC3 position;
    NNS_VEC3 target;
    int32_t inner;  // half angles of the cone, 16-bit turns
    int32_t outer;
    // GL's attenuation is derived from this distance, at which the light has dropped to half
    // brightness.
    float falloff_start;
    float falloff_end;
};

struct NNS_LIGHT_ROTATION_SPOT {
    uint32_t user;
    NNS_RGBA color;
    float intensity;
    NNS_VEC3 position;
    // Offset 36, so this record is four bytes longer than the target spot: a type and three angles
    // replace a three-float target.
    int32_t rotation_type;  // 0 XYZ, 1 XZY, 4 ZXY
    NNS_ANGLE3 rotation;
    int32_t inner;
    int32_t outer;
    float falloff_start;
    float falloff_end;
};

struct NNS_LIGHT_TARGET_DIRECTIONAL {
    uint32_t user;
    NNS_RGBA color;
    float intensity;
    NNS_VEC3 position;
    NNS_VEC3 target;
    float range[2];
    float falloff_start;
    float falloff_end;
};

struct NNS_LIGHT_ROTATION_DIRECTIONAL {
    uint32_t user;
    NNS_RGBA color;
    float intensity;
    NNS_VEC3 position;
    int32_t rotation_type;
    NNS_ANGLE3 rotation;
    float range[2];
    float falloff_start;
    float falloff_end;
};

// Does not share the common head: ambient colour follows user directly and there is no intensity,
// so nnSetLight handles this kind on its own path.
struct NNS_LIGHT_STANDARD_GL {
    uint32_t user;
    NNS_RGBA ambient;
    NNS_RGBA diffuse;
    NNS_RGBA specular;
    // The w component is kept: 0 makes the light directional, otherwise it has a place.
    NNS_VEC4 position;
    NNS_VEC3 spot_direction;
    float spot_exponent;
    float spot_cutoff;  // degrees
    float constant_attenuation;
    float linear_attenuation;
    float quadratic_attenuation;
};

// Holds where pointers are four bytes wide. The asserts after it pin the record layouts, since
// nnSetLight overlays them and nnEstimateLightBufferSize returns the same sizes as plain numbers.
static_assert(sizeof(NNS_LIGHTPTR) == 8);
static_assert(sizeof(NNS_LIGHT_PARALLEL) == 36);
static_assert(offsetof(NNS_LIGHT_PARALLEL, intensity) == 20);
static_assert(offsetof(NNS_LIGHT_PARALLEL, direction) == 24);
static_assert(sizeof(NNS_LIGHT_POINT) == 44);
static_assert(sizeof(NNS_LIGHT_TARGET_SPOT) == 64);
static_assert(offsetof(NNS_LIGHT_TARGET_SPOT, inner) == 48);
static_assert(offsetof(NNS_LIGHT_TARGET_SPOT, falloff_start) == 56);
static_assert(sizeof(NNS_LIGHT_ROTATION_SPOT) == 68);
static_assert(offsetof(NNS_LIGHT_ROTATION_SPOT, rotation) == 40);
static_assert(offsetof(NNS_LIGHT_ROTATION_SPOT, inner) == 52);
static_assert(offsetof(NNS_LIGHT_ROTATION_SPOT, falloff_end) == 64);
static_assert(sizeof(NNS_LIGHT_TARGET_DIRECTIONAL) == 64);
static_assert(offsetof(NNS_LIGHT_TARGET_DIRECTIONAL, range) == 48);
static_assert(sizeof(NNS_LIGHT_ROTATION_DIRECTIONAL) == 68);
static_assert(offsetof(NNS_LIGHT_ROTATION_DIRECTIONAL, range) == 52);
static_assert(sizeof(NNS_LIGHT_STANDARD_GL) == 100);
static_assert(offsetof(NNS_LIGHT_STANDARD_GL, position) == 52);
static_assert(offsetof(NNS_LIGHT_STANDARD_GL, spot_direction) == 68);
static_assert(offsetof(NNS_LIGHT_STANDARD_GL, spot_cutoff) == 84);
static_assert(offsetof(NNS_LIGHT_STANDARD_GL, constant_attenuation) == 88);

// One slot of the table, with room for the fields of each kind; type decides which of them are
// sent. Angles and falloff distances are kept beside the GL values derived from them, so code that
// writes fields directly must keep both in step, as the setters do.
struct NNS_LIGHT_STATE {
    int32_t on;
    uint32_t type;
    float intensity;
    NNS_RGBA ambient;
    NNS_RGBA diffuse;
    NNS_RGBA specular;
    // The way the light travels. Setting a rotation overwrites it.
    NNS_VEC3 direction;
    NNS_VEC4 position;
    NNS_VEC3 target;
    int32_t rotation_type;
    NNS_ANGLE3 rotation;
    int32_t inner;
    int32_t outer;
    float range[2];
    float falloff_start;
    float falloff_end;
    float spot_exponent;
    // Degrees, unlike inner and outer, which count 65536 to a turn.
    float spot_cutoff;
    float constant_attenuation;
    float linear_attenuation;
    float quadratic_attenuation;
};

struct NNS_LIGHT_TABLE {
    NNS_RGBA ambient;
    NNS_LIGHT_STATE light[NNLIGHT_MAX];
};

// A light copy: the pointer record followed by room for the largest record;
// nnCalcLightMotion points ptr.light at data.
struct NNS_LIGHT_COPY {
    NNS_LIGHTPTR ptr;
    // 25 words of 4 bytes make 100, the size of NNS_LIGHT_STANDARD_GL, the largest record.
    uint32_t data[25];
};

// 8 bytes for the pointer record and 100 for the data.
static_assert(sizeof(NNS_LIGHT_COPY) == 108);

extern NNS_LIGHT_TABLE nngLight;
extern NNS_MTX44 nngLightMtx;
// These counts and the arrays after them are written by nnPutLightSettings, so they describe the
// lights last sent, not later changes to the table. Lights of kind STANDARD_GL appear in none of
// them.
extern int nngNumParallelLight;
extern int nngNumPointLight;
extern int nngNumSpotLight;
extern float nngPointLightFallOffEnd[4];
extern float nngPointLightFallOffScale[4];
extern float nngSpotLightFallOffEnd[4];
extern float nngSpotLightFallOffScale[4];
// Negative by design: 1 / (cos outer - cos inner), where outer is the wider angle.
extern float nngSpotLightAngleScale[4];

// Slot setters ignore slot numbers of 8 or more.
void nnSetLightSwitch(int n, int on);
void nnSetLightType(int n, uint32_t type);
void nnSetLightIntensity(int n, float intensity);
void nnSetLightColor(int n, float r, float g, float b);
void nnSetLightDiffuseGL(int n, float r, float g, float b);
void nnSetLightSpecularGL(int n, float r, float g, float b);
void nnSetLightAmbientGL(int n, float r, float g, float b);
void nnSetLightAlpha(int n, float alpha);
void nnSetLightDirection(int n, float x, float y, float z);
// Stores w as 1.
void nnSetLightPosition(int n, float x, float y, float z);
void nnSetLightTarget(int n, float x, float y, float z);
void nnSetLightRotation(int n, int rotation_type, int ax, int ay, int az);
// Also resets the spot exponent to 0 and the cutoff to the outer angle, so call
// nnSetLightSpotEffectGL after it.
void nnSetLightAngle(int n, int inner, int outer);
// Also replaces the three attenuation factors, so call nnSetLightAttenuationGL after it.
void nnSetLightFallOff(int n, float start, float end);
void nnSetLightRange(int n, float first, float second);
void nnSetLightSpotEffectGL(int n, float exponent, float cutoff);
void nnSetLightAttenuationGL(int n, float constant, float linear, float quadratic);

void nnSetAmbientColor(float r, float g, float b);
// The matrix is used when the table is sent, so set it before nnPutLightSettings. Null means the
// unit matrix.
void nnSetLightMatrix(const NNS_MTX44* m);
void nnInitLight();
// Fills slot n from a record of the given type; the switch is not changed.
void nnSetLight(int n, const void* light, uint32_t type);
// Sends the table to GL; lights beyond four of one class are switched off.
void nnPutLightSettings();
// Size in bytes of the record for a type, ignoring bits outside the kind mask; 100 for an unknown
// kind.
size_t nnEstimateLightBufferSize(uint32_t type);

// The nnSetUp functions fill a record in the caller's memory, leave its user field alone and do
// not change nngLight.
void nnSetUpParallelLight(NNS_LIGHT_PARALLEL* light, const NNS_RGBA* color, float intensity,
                          const NNS_VEC3* direction);
void nnSetUpPointLight(NNS_LIGHT_POINT* light, const NNS_RGBA* color, float intensity,
                       const NNS_VEC3* position, float falloff_start, float falloff_end);
void nnSetUpTargetSpotLight(NNS_LIGHT_TARGET_SPOT* light, const NNS_RGBA* color, float intensity,
                            const NNS_VEC3* position, const NNS_VEC3* target, int inner, int outer,
                            float falloff_start, float falloff_end);
void nnSetUpRotationSpotLight(NNS_LIGHT_ROTATION_SPOT* light, const NNS_RGBA* color,
                              float intensity, const NNS_VEC3* position, int rotation_type,
                              const NNS_ANGLE3* rotation, int inner, int outer,
                              float falloff_start, float falloff_end);
void nnSetUpTargetDirectionalLight(NNS_LIGHT_TARGET_DIRECTIONAL* light, const NNS_RGBA* color,
                                   float intensity, const NNS_VEC3* position,
                                   const NNS_VEC3* target, float range_first, float range_second,
                                   float falloff_start, float falloff_end);
void nnSetUpRotationDirectionalLight(NNS_LIGHT_ROTATION_DIRECTIONAL* light, const NNS_RGBA* color,
                                     float intensity, const NNS_VEC3* position, int rotation_type,
                                     const NNS_ANGLE3* rotation, float range_first,
                                     float range_second, float falloff_start, float falloff_end);
void nnSetUpStandardLightGL(NNS_LIGHT_STANDARD_GL* light, const NNS_RGBA* ambient,
                            const NNS_RGBA* diffuse, const NNS_RGBA* specular,
                            const float* position, const NNS_VEC3* spot_direction,
                            float spot_exponent, float spot_cutoff, float constant, float linear,
                            float quadratic);

// Rebuilds copy from source, then animates it when the motion is a light
// motion that plays at the frame. copy must hold 108 bytes.
void nnCalcLightMotion(NNS_LIGHTPTR* copy, const NNS_LIGHTPTR* source, const NNS_MOTION* motion,
                       float frame);
void nnCalcLightMotionCore(NNS_LIGHTPTR* dst, const NNS_LIGHTPTR* source, const NNS_MOTION* motion,
                           float frame);
// One channel at a local frame; 1 when a kernel ran.
int nnCalcMotionLightRGB(const NNS_SUBMOTION* sub, float frame, float* rgb);
int nnCalcMotionLightXYZ(const NNS_SUBMOTION* sub, float frame, float* xyz);
// Works on integers, unlike the other channel functions, to match the integer angle fields of the
// records.
int nnCalcMotionLightAngle(const NNS_SUBMOTION* sub, float frame, int32_t* angle);
int nnCalcMotionLightScalar(const NNS_SUBMOTION* sub, float frame, float* value);
