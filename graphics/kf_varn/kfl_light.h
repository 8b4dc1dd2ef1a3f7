// The render-state layer's light record: one fixed 24-word record per light,
// filled by the graphics layer's lights and copied into the render-state
// context's light slots; field access, type conversion and whole-record builders.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/kf_varn/kf_vector.h"

// Public light kinds; the record stores a code of its own (KflSetLightType).
enum KfLightType : int {
    KF_LIGHT_TYPE_NONE = 0,
    KF_LIGHT_TYPE_1 = 1,
    KF_LIGHT_TYPE_2 = 2,
    KF_LIGHT_TYPE_PARALLEL = 3,
    KF_LIGHT_TYPE_POINT = 4,
    KF_LIGHT_TYPE_PSEUDO_POINT = 7,
    KF_LIGHT_TYPE_PARALLEL2 = 9,
    KF_LIGHT_TYPE_POINT2 = 10,
    KF_LIGHT_TYPE_TARGET_SPOT = 11,
};

// Stored type codes as the light sending reads them.
enum : uint32_t {
    KF_LIGHT_CODE_NONE = 0,
    KF_LIGHT_CODE_PARALLEL = 1,
    KF_LIGHT_CODE_POINT = 2,
    KF_LIGHT_CODE_PARALLEL2 = 3,
    KF_LIGHT_CODE_POINT2 = 4,
    KF_LIGHT_CODE_5 = 5,
    KF_LIGHT_CODE_6 = 6,
    KF_LIGHT_CODE_TARGET_SPOT = 7,
    KF_LIGHT_CODE_PSEUDO_POINT = 0x12,
};

struct KfLightNNGL {
    uint32_t type;       // code in the low 8 bits
    NNS_VEC4 position;   // a parallel light holds its direction negated
    NNS_VEC4 target;
    int32_t innerAngle;  // 16-bit turns
    int32_t outerAngle;
    NNS_RGBA color;      // diffuse, emission and ambient alike
    float intensity;
    NNS_RGBA specular;
    float attenuation0;  // near range squared
    float attenuation1;  // far range squared
    float rangeNear;
    float rangeFar;
};

struct KfLightHandle : KfLightNNGL {};

static_assert(sizeof(KfLightNNGL) == 96, "24 words");
static_assert(sizeof(KfLightHandle) == 96, "24 words");
static_assert(offsetof(KfLightNNGL, innerAngle) == 36 && offsetof(KfLightNNGL, color) == 44 &&
                  offsetof(KfLightNNGL, intensity) == 60 && offsetof(KfLightNNGL, attenuation0) == 80 &&
                  offsetof(KfLightNNGL, rangeFar) == 92,
              "word positions of the light record");

// Copies src, or zeroes the record when src is null; 1.
int KflCreateLightHandle(KfLightHandle* h, const KfLightNNGL* src);
void KflInitLightHandle(KfLightHandle* h);
void KflDestroyLightHandle(KfLightHandle* h);

// Converts between the public kind and the stored code; unknown kinds store
// 0 and unknown codes read back as 0. Bits 8 to 31 of word 0 stay.
void KflSetLightType(KfLightHandle* h, KfLightType type);
KfLightType KflGetLightType(KfLightHandle* h);
uint32_t _kflLightTypeToCode(KfLightType type);
KfLightType _kflLightCodeToType(uint32_t code);

// Vectors are written with w = 1 and read back with w = 1.
void KflSetLightPosition(KfLightHandle* h, const KfVectorNNGL* v);
void KflGetLightPosition(KfVectorNNGL* v, const KfLightHandle* h);
// The direction toward which the light shines; stored negated.
void KflSetLightVector(KfLightHandle* h, const KfVectorNNGL* v);
void KflGetLightVector(KfVectorNNGL* v, const KfLightHandle* h);
void KflSetLightTarget(KfLightHandle* h, const KfVectorNNGL* v);
void KflGetLightTarget(KfVectorNNGL* v, const KfLightHandle* h);
void KflSetLightInnerAngle(KfLightHandle* h, int angle);
void KflSetLightOuterAngle(KfLightHandle* h, int angle);
int KflGetLightInnerAngle(const KfLightHandle* h);
int KflGetLightOuterAngle(const KfLightHandle* h);
void KflSetLightIntensity(KfLightHandle* h, float intensity);
float KflGetLightIntensity(const KfLightHandle* h);
// Ranges keep the attenuation terms as the squares of near and far.
void KflSetLightRange(KfLightHandle* h, float rangeNear, float rangeFar);
void KflSetLightRangeNear(KfLightHandle* h, float rangeNear);
void KflSetLightRangeFar(KfLightHandle* h, float rangeFar);
float KflGetLightRangeNear(const KfLightHandle* h);
float KflGetLightRangeFar(const KfLightHandle* h);
// Diffuse, emission and ambient colour are the same four words.
void KflSetLightDiffuseColor(KfLightHandle* h, const KfColorNNGL* c);
void KflSetLightEmissionColor(KfLightHandle* h, const KfColorNNGL* c);
void KflSetLightAmbientColor(KfLightHandle* h, const KfColorNNGL* c);
void KflGetLightDiffuseColor(KfColorNNGL* c, const KfLightHandle* h);
void KflGetLightEmissionColor(KfColorNNGL* c, const KfLightHandle* h);
void KflGetLightAmbientColor(KfColorNNGL* c, const KfLightHandle* h);
void KflSetLightSpecularColor(KfLightHandle* h, const KfColorNNGL* c);
void KflGetLightSpecularColor(KfColorNNGL* c, const KfLightHandle* h);

// Whole records of the standard kinds. Words a builder does not name (target,
// cone angles, the upper bits of word 0) are zero.
KfLightNNGL KflSetLightSkyMacro(float dx, float dy, float dz, float r, float g, float b);
KfLightNNGL KflSetLightParallelMacro(float dx, float dy, float dz, float r, float g, float b, float a, float sr,
                                     float sg, float sb, float sa);
KfLightNNGL KflSetLightPointMacro(float px, float py, float pz, float rangeNear, float rangeFar, float r, float g,
                                  float b, float a, float sr, float sg, float sb, float sa);
KfLightNNGL KflSetLightEmmisionMacro(float r, float g, float b, float a);
KfLightNNGL KflSetLightAmbientMacro(float r, float g, float b, float a);
