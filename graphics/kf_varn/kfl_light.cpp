/*
 * Fills and reads light records in place through a handle, or returns complete records by value
 * from the builder functions. One table converts between the public light kind and the stored code
 * in both directions. Position and direction share one vector field, direction being negated on
 * the way in and out, so the getter must match the last setter. The range setters and the point
 * builder store the squares of the near and far ranges beside the ranges. The builders start from
 * one common base record.
 */
#include "graphics/kf_varn/kfl_light.h"

#include <cstring>

namespace {

struct KflTypePair {
    KfLightType type;
    uint32_t code;
};

// Searched by type or by code; neither column repeats a value, so the two conversions undo each
// other for the listed kinds. The numbers differ: KF_LIGHT_TYPE_PARALLEL is 3 but is stored as 1,
// while code 3 means KF_LIGHT_TYPE_PARALLEL2.
const KflTypePair LIGHT_TYPES[] = {
    {KF_LIGHT_TYPE_PARALLEL, KF_LIGHT_CODE_PARALLEL},
    {KF_LIGHT_TYPE_POINT, KF_LIGHT_CODE_POINT},
    {KF_LIGHT_TYPE_PARALLEL2, KF_LIGHT_CODE_PARALLEL2},
    {KF_LIGHT_TYPE_POINT2, KF_LIGHT_CODE_POINT2},
    {KF_LIGHT_TYPE_1, KF_LIGHT_CODE_5},
    {KF_LIGHT_TYPE_2, KF_LIGHT_CODE_6},
    {KF_LIGHT_TYPE_TARGET_SPOT, KF_LIGHT_CODE_TARGET_SPOT},
    {KF_LIGHT_TYPE_PSEUDO_POINT, KF_LIGHT_CODE_PSEUDO_POINT},
};

void _kflSetVector(NNS_VEC4* dst, float x, float y, float z) {
    dst->x = x;
    dst->y = y;
    dst->z = z;
    dst->w = 1.0f;
}

void _kflSetColor(NNS_RGBA* dst, float r, float g, float b, float a) {
    dst->r = r;
    dst->g = g;
    dst->b = b;
    dst->a = a;
}

// The part every builder shares: colour, no intensity, the given specular
// colour, attenuation 0 and ranges 0 to 1.
KfLightNNGL _kflMacroBase(uint32_t code, float r, float g, float b, float a, float sr, float sg, float sb,
                          float sa) {
    KfLightNNGL light;
    // Clears the target, cone angles, both attenuation terms and the near range, which are not set
    // below.
    std::memset(&light, 0, sizeof(light));
    light.type = code;
    // Rewrites the zeros for the sake of w = 1, which the emission and ambient records keep as
    // their final position.
    _kflSetVector(&light.position, 0.0f, 0.0f, 0.0f);
    _kflSetColor(&light.color, r, g, b, a);
    light.intensity = 0.0f;
    _kflSetColor(&light.specular, sr, sg, sb, sa);
    light.rangeFar = 1.0f;
    return light;
}

}  // namespace

int KflCreateLightHandle(KfLightHandle* h, const KfLightNNGL* src) {
    if (src) {
        std::memcpy(static_cast<KfLightNNGL*>(h), src, sizeof(KfLightNNGL));
    } else {
        KflInitLightHandle(h);
    }
    return 1;
}

void KflInitLightHandle(KfLightHandle* h) { std::memset(static_cast<KfLightNNGL*>(h), 0, sizeof(KfLightNNGL)); }

// The record owns nothing to release, so destroying it is the same clearing and may be repeated.
void KflDestroyLightHandle(KfLightHandle* h) { KflInitLightHandle(h); }

uint32_t _kflLightTypeToCode(KfLightType type) {
    for (const KflTypePair& pair : LIGHT_TYPES) {
        if (pair.type == type) {
            return pair.code;
        }
    }
    return KF_LIGHT_CODE_NONE;
}

// Expects the bare code: with any bit above the low 8 set, no entry matches, so KflGetLightType
// masks first.
KfLightType _kflLightCodeToType(uint32_t code) {
    for (const KflTypePair& pair : LIGHT_TYPES) {
        if (pair.code == code) {
            return pair.type;
        }
    }
    return KF_LIGHT_TYPE_NONE;
}

void KflSetLightType(KfLightHandle* h, KfLightType type) {
    // The codes in the table fit in 8 bits, so the OR cannot disturb the kept bits: 0xAB01 set to
    // KF_LIGHT_TYPE_POINT becomes 0xAB02.
    h->type = (h->type & ~0xFFu) | _kflLightTypeToCode(type);
}

KfLightType KflGetLightType(KfLightHandle* h) { return _kflLightCodeToType(h->type & 0xFFu); }

void KflSetLightPosition(KfLightHandle* h, const KfVectorNNGL* v) { _kflSetVector(&h->position, v->x, v->y, v->z); }

void KflGetLightPosition(KfVectorNNGL* v, const KfLightHandle* h) {
    _kflSetVector(v, h->position.x, h->position.y, h->position.z);
}

// Shares the field with KflSetLightPosition, so the later call wins. A light shining along (0, -1,
// 0) is stored as (0, 1, 0, 1).
void KflSetLightVector(KfLightHandle* h, const KfVectorNNGL* v) {
    _kflSetVector(&h->position, -v->x, -v->y, -v->z);
}

void KflGetLightVector(KfVectorNNGL* v, const KfLightHandle* h) {
    _kflSetVector(v, -h->position.x, -h->position.y, -h->position.z);
}

void KflSetLightTarget(KfLightHandle* h, const KfVectorNNGL* v) { _kflSetVector(&h->target, v->x, v->y, v->z); }

void KflGetLightTarget(KfVectorNNGL* v, const KfLightHandle* h) {
    _kflSetVector(v, h->target.x, h->target.y, h->target.z);
}

void KflSetLightInnerAngle(KfLightHandle* h, int angle) { h->innerAngle = angle; }
void KflSetLightOuterAngle(KfLightHandle* h, int angle) { h->outerAngle = angle; }
int KflGetLightInnerAngle(const KfLightHandle* h) { return h->innerAngle; }
int KflGetLightOuterAngle(const KfLightHandle* h) { return h->outerAngle; }
void KflSetLightIntensity(KfLightHandle* h, float intensity) { h->intensity = intensity; }
float KflGetLightIntensity(const KfLightHandle* h) { return h->intensity; }

// Near 2 and far 10 store the squares 4 and 100.
void KflSetLightRange(KfLightHandle* h, float rangeNear, float rangeFar) {
    h->attenuation0 = rangeNear * rangeNear;
    h->attenuation1 = rangeFar * rangeFar;
    h->rangeNear = rangeNear;
    h->rangeFar = rangeFar;
}

void KflSetLightRangeNear(KfLightHandle* h, float rangeNear) {
    h->rangeNear = rangeNear;
    h->attenuation0 = rangeNear * rangeNear;
    // Refreshed from the stored far range as well, since a builder may have left this term at 0:
    // an ambient record has rangeFar 1, so setting near to 0.5 gives 0.25 and 1.
    h->attenuation1 = h->rangeFar * h->rangeFar;
}

void KflSetLightRangeFar(KfLightHandle* h, float rangeFar) {
    h->rangeFar = rangeFar;
    h->attenuation1 = rangeFar * rangeFar;
    h->attenuation0 = h->rangeNear * h->rangeNear;
}

float KflGetLightRangeNear(const KfLightHandle* h) { return h->rangeNear; }
float KflGetLightRangeFar(const KfLightHandle* h) { return h->rangeFar; }

void KflSetLightDiffuseColor(KfLightHandle* h, const KfColorNNGL* c) { h->color = *c; }
void KflSetLightEmissionColor(KfLightHandle* h, const KfColorNNGL* c) { h->color = *c; }
void KflSetLightAmbientColor(KfLightHandle* h, const KfColorNNGL* c) { h->color = *c; }
void KflGetLightDiffuseColor(KfColorNNGL* c, const KfLightHandle* h) { *static_cast<NNS_RGBA*>(c) = h->color; }
void KflGetLightEmissionColor(KfColorNNGL* c, const KfLightHandle* h) { *static_cast<NNS_RGBA*>(c) = h->color; }
void KflGetLightAmbientColor(KfColorNNGL* c, const KfLightHandle* h) { *static_cast<NNS_RGBA*>(c) = h->color; }
void KflSetLightSpecularColor(KfLightHandle* h, const KfColorNNGL* c) { h->specular = *c; }
void KflGetLightSpecularColor(KfColorNNGL* c, const KfLightHandle* h) { *static_cast<NNS_RGBA*>(c) = h->specular; }

KfLightNNGL KflSetLightSkyMacro(float dx, float dy, float dz, float r, float g, float b) {
    // The stored code is KF_LIGHT_CODE_NONE, so KflGetLightType cannot tell this record from an
    // emission or ambient one.
    KfLightNNGL light = _kflMacroBase(KF_LIGHT_CODE_NONE, r, g, b, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    _kflSetVector(&light.position, -dx, -dy, -dz);
    return light;
}

KfLightNNGL KflSetLightParallelMacro(float dx, float dy, float dz, float r, float g, float b, float a, float sr,
                                     float sg, float sb, float sa) {
    KfLightNNGL light = _kflMacroBase(KF_LIGHT_CODE_PARALLEL, r, g, b, a, sr, sg, sb, sa);
    _kflSetVector(&light.position, -dx, -dy, -dz);
    return light;
}

KfLightNNGL KflSetLightPointMacro(float px, float py, float pz, float rangeNear, float rangeFar, float r, float g,
                                  float b, float a, float sr, float sg, float sb, float sa) {
    KfLightNNGL light = _kflMacroBase(KF_LIGHT_CODE_POINT, r, g, b, a, sr, sg, sb, sa);
    _kflSetVector(&light.position, px, py, pz);
    // The same four fields as KflSetLightRange, written directly because that function takes a
    // KfLightHandle and this is the base record.
    light.attenuation0 = rangeNear * rangeNear;
    light.attenuation1 = rangeFar * rangeFar;
    light.rangeNear = rangeNear;
    light.rangeFar = rangeFar;
    return light;
}

KfLightNNGL KflSetLightEmmisionMacro(float r, float g, float b, float a) {
    return _kflMacroBase(KF_LIGHT_CODE_NONE, r, g, b, a, 0.0f, 0.0f, 0.0f, 0.0f);
}

KfLightNNGL KflSetLightAmbientMacro(float r, float g, float b, float a) {
    return _kflMacroBase(KF_LIGHT_CODE_NONE, r, g, b, a, 0.0f, 0.0f, 0.0f, 0.0f);
}
