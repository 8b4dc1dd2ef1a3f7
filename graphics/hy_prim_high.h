// One-call strip and list drawers: a ready vertex array becomes one primitive
// entry of the current render environment, converted into the vertex pool.
#pragma once

#include <cstdint>

#include "graphics/kf_varn/kf_vector.h"
#include "graphics/kf_varn/kf_vertex.h"

class HyAttribute;
class HyEnv;
class HySpkEnvEntry;
class HyTextureUnit;
class HyLightPack;
struct HyUserUniform;

// Even values are list forms, the next odd value the strip form.
enum _hyPrimitiveType : int32_t {
    HY_PT_POLYGON3D_PC = 0,
    HY_PT_POLYGON3D_PCT = 2,
    HY_PT_POLYGON2D_PC = 6,
    HY_PT_POLYGON2D_PCT = 8,
    HY_PT_LINE3D_V = 10,
    HY_PT_LINE3D_PC = 12,
    HY_PT_LINE3D_PCT = 14,
    HY_PT_LINE2D_V = 16,
    HY_PT_LINE2D_PC = 18,
    HY_PT_LINE2D_PCT = 20,
    HY_PT_POLYGON3D_PN = 22,
    HY_PT_POLYGON3D_PNT = 24,
    HY_PT_POLYLINE3D_V = 30,
    HY_PT_POLYLINE3D_PC = 32,
    HY_PT_POLYLINE3D_PCT = 34,
    HY_PT_POLYLINE2D_V = 36,
    HY_PT_POLYLINE2D_PC = 38,
    HY_PT_POLYLINE2D_PCT = 40,
    HY_PT_NUM = 42,
};

struct HyStripEntryWork {
    void* vertices;
    uint32_t color;  // ARGB
    float depth;
    int32_t blendMode;
    HyAttribute* attribute;
    HyTextureUnit* texture;
    HyLightPack* lightPack;
    HyUserUniform* userUniform;
    int32_t type;
    int32_t perStrip;
    int32_t count;
    uint32_t translucent;
};
static_assert(sizeof(HyStripEntryWork) == 48);

// Each returns 1 when an entry was queued; 0 for a null array, too few
// vertices or too short strips (2 for lines, 3 for polygons), or when no
// entry or record could be had.
int HyPolygon2DDrawStrip(const KfPolygonVertex* v, int count, unsigned translucent);
int HyPolygon2DDrawStrip(const KfTextureVertex* v, int count, unsigned translucent);
int HyPolygon3DDrawStrip(const KfPolygonVertex* v, int count, unsigned translucent);
int HyPolygon3DDrawStrip(const KfTextureVertex* v, int count, unsigned translucent);
int HyPolygon3DDrawStrip(const KfPolygonNormalVertex* v, int count, unsigned translucent);
int HyPolygon3DDrawStrip(const KfTextureNormalVertex* v, int count, unsigned translucent);
int HyLine2DDrawStrip(const KfVectorNNGL* v, int count, unsigned translucent);
int HyLine2DDrawStrip(const KfPolygonVertex* v, int count, unsigned translucent);
int HyLine2DDrawStrip(const KfTextureVertex* v, int count, unsigned translucent);
int HyLine3DDrawStrip(const KfVectorNNGL* v, int count, unsigned translucent);
int HyLine3DDrawStrip(const KfPolygonVertex* v, int count, unsigned translucent);
int HyLine3DDrawStrip(const KfTextureVertex* v, int count, unsigned translucent);
int HyPolyLine2DDrawStrip(const KfVectorNNGL* v, int count, unsigned translucent);
int HyPolyLine2DDrawStrip(const KfPolygonVertex* v, int count, unsigned translucent);
int HyPolyLine2DDrawStrip(const KfTextureVertex* v, int count, unsigned translucent);
int HyPolyLine3DDrawStrip(const KfVectorNNGL* v, int count, unsigned translucent);
int HyPolyLine3DDrawStrip(const KfPolygonVertex* v, int count, unsigned translucent);
int HyPolyLine3DDrawStrip(const KfTextureVertex* v, int count, unsigned translucent);

int HyPolygon2DDrawList(const KfPolygonVertex* v, int count, int stripLength, unsigned translucent);
int HyPolygon2DDrawList(const KfTextureVertex* v, int count, int stripLength, unsigned translucent);
int HyPolygon3DDrawList(const KfPolygonVertex* v, int count, int stripLength, unsigned translucent);
int HyPolygon3DDrawList(const KfTextureVertex* v, int count, int stripLength, unsigned translucent);
int HyPolygon3DDrawList(const KfPolygonNormalVertex* v, int count, int stripLength, unsigned translucent);
int HyPolygon3DDrawList(const KfTextureNormalVertex* v, int count, int stripLength, unsigned translucent);
int HyLine2DDrawList(const KfVectorNNGL* v, int count, int stripLength, unsigned translucent);
int HyLine2DDrawList(const KfPolygonVertex* v, int count, int stripLength, unsigned translucent);
int HyLine2DDrawList(const KfTextureVertex* v, int count, int stripLength, unsigned translucent);
int HyLine3DDrawList(const KfVectorNNGL* v, int count, int stripLength, unsigned translucent);
int HyLine3DDrawList(const KfPolygonVertex* v, int count, int stripLength, unsigned translucent);
int HyLine3DDrawList(const KfTextureVertex* v, int count, int stripLength, unsigned translucent);
int HyPolyLine2DDrawList(const KfVectorNNGL* v, int count, int stripLength, unsigned translucent);
int HyPolyLine2DDrawList(const KfPolygonVertex* v, int count, int stripLength, unsigned translucent);
int HyPolyLine2DDrawList(const KfTextureVertex* v, int count, int stripLength, unsigned translucent);
int HyPolyLine3DDrawList(const KfVectorNNGL* v, int count, int stripLength, unsigned translucent);
int HyPolyLine3DDrawList(const KfPolygonVertex* v, int count, int stripLength, unsigned translucent);
int HyPolyLine3DDrawList(const KfTextureVertex* v, int count, int stripLength, unsigned translucent);

// Converts count vertices into the vertex pool in the type's pool form; null
// when the pool is out, or (with code 119) for a type without a form.
void* _HyNnConvVtxFmtCore(const void* source, int count, _hyPrimitiveType type);
// The entry's draw function: 0 when the phase excludes the entry, else 1.
int _drawPrimitiveEntry(HySpkEnvEntry* entry, HyEnv* env, unsigned char phase);
