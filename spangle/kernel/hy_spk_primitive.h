// The kit's own primitive drawing: textured 3-D strips, screen-space quads and
// polygons, camera-facing particles and line strips, through the model
// library's primitive state and immediate-mode GL. A small module state keeps
// the current type, texture, surface, blend and attributes so that runs of
// equal draws set them once, and can re-apply them after foreign GL state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/DrawPrim/nndrawprimitive.h"
#include "spangle/nn/hy_spk_math.h"

class SpkEssenceBase;

// Primitive types.
enum : uint8_t {
    SPK_PRIM_TYPE_TEX_3D = 0,
    SPK_PRIM_TYPE_PARTICLE = 1,
    SPK_PRIM_TYPE_TEX_2D = 2,
    SPK_PRIM_TYPE_2D = 6,
    SPK_PRIM_TYPE_LIGHT_PARTICLE = 10,
    SPK_PRIM_TYPE_NONE = 11,
};

// Blend modes of SpkPrimitiveSetUpBlendMode.
enum : unsigned {
    SPK_PRIM_BLEND_ALPHA = 3,
    SPK_PRIM_BLEND_ADD = 4,
    SPK_PRIM_BLEND_SUB = 5,
};

// Attribute flags of SpkPrimitiveBegin.
enum : unsigned {
    SPK_PRIM_ATTR_NO_ALPHA_WRITE = 0x04,
    SPK_PRIM_ATTR_NO_DEPTH_WRITE = 0x10,
    SPK_PRIM_ATTR_NO_DEPTH_TEST = 0x40,
};

// Colours are words with red in the top byte and alpha in the low byte. For
// the screen-space draws x and y are pixels (y downwards) and z is not read.
struct _spkPrimitivePolygon {
    float x, y, z;
    uint32_t color;
    float u, v;
};

struct _spkPrimitiveParticle {
    float x, y, z;
    uint32_t color;
    float width, height;
    float u0, v0, u1, v1;
    int32_t rotation;  // 16-bit turns
    uint32_t word;
};

struct _spkPrimitiveLightParticle {
    _spkPrimitiveParticle particle;
    uint32_t word;
    int32_t tilt;  // 16-bit turns; tilts the normals
};

typedef NNS_PRIM3D_P _spkPrimitivePoint;

static_assert(sizeof(_spkPrimitivePolygon) == 24 && offsetof(_spkPrimitivePolygon, color) == 12);
static_assert(sizeof(_spkPrimitiveParticle) == 48 && offsetof(_spkPrimitiveParticle, width) == 16 &&
              offsetof(_spkPrimitiveParticle, rotation) == 40);
static_assert(sizeof(_spkPrimitiveLightParticle) == 56 && offsetof(_spkPrimitiveLightParticle, tilt) == 52);
static_assert(sizeof(_spkPrimitivePoint) == 12);

// The module state, for inspection.
struct _spkPrimitiveState {
    uint8_t type;
    SpkEssenceBase* texture;
    int32_t textureNo;
    uint32_t blendType;
    uint32_t attributes;
    int32_t fogSwitch;
    int32_t changed;
    int32_t objectiveDraw;
};

const _spkPrimitiveState* _SpkPrimitiveGetState();

void SpkPrimitiveSetType(unsigned char type);
// Selects the essence's texture list entry `surface` when either differs from
// the current ones; an essence without a texture list selects nothing.
void SpkPrimitiveSetUpTexture(SpkEssenceBase* texture, unsigned surface, int unused0, int unused1);
// 3 alpha blending, 4 additive, 5 reverse subtract; other modes select nothing.
void SpkPrimitiveSetUpBlendMode(unsigned mode);
void SpkPrimitiveSetUpAlphaMaskMode(unsigned on);
void SpkPrimitiveBegin(unsigned attributes);
void SpkPrimitiveEnd();
// Forgets texture, surface, blend and attributes.
void SpkPrimitiveCleanup();
// The next begin re-applies texture and blend (after foreign GL state).
void SpkPopCurrentTexParameter();
// Re-applies texture and blend at once.
void PopCurrentTexParam();

// The draws read the current environment and draw nothing without one. A null
// world matrix is the unit matrix. The 3-D strips and the particles draw
// nothing in a shadow-map layer or while primitives are suppressed.
void SpkPrimitiveDrawPolygonStrip(_spkPrimitivePolygon* vertices, unsigned count, SpMatrix* world);
// count / stripLength strips of stripLength vertices; a strip length of 0 is
// the one-strip form.
void SpkPrimitiveDrawPolygonStrip(_spkPrimitivePolygon* vertices, unsigned count, unsigned stripLength,
                                  SpMatrix* world);
// Four records make a rectangle placed and scaled by the world matrix; any
// other count is a strip of the records' own pixels.
void SpkPrimitiveDrawTexturePolygonStrip2D(_spkPrimitivePolygon* vertices, unsigned count, SpMatrix* world);
// count / stripLength rectangles of 4 records each, never more than the
// records hold.
void SpkPrimitiveDrawTexturePolygonStrip2D(_spkPrimitivePolygon* vertices, unsigned count, unsigned stripLength,
                                           SpMatrix* world);
// Untextured; the world matrix only moves the pixels by its translation.
void SpkPrimitiveDrawPolygonStrip2D(_spkPrimitivePolygon* vertices, unsigned count, SpMatrix* world);
void SpkPrimitiveDrawParticle(_spkPrimitiveParticle* particles, unsigned count, SpMatrix* world);
void SpkPrimitiveDrawLightParticle(_spkPrimitiveLightParticle* particles, unsigned count, SpMatrix* world);
// Drawn also in shadow-map layers; leaves alpha blending selected.
void SpkPrimitiveDrawLineStrip(_spkPrimitivePoint* points, SpColorReal* color, unsigned count, SpMatrix* world);

// A colour packed for the primitives: each channel the low 8 bits of its
// value x 255 truncated, red in the top byte, alpha in the low byte.
uint32_t _SpkPrimitivePackColor(const SpColorReal* color);

// The view-space point on the plane z = -1 that the environment's projection
// and screen size put on pixel (x, y); 0 without a usable screen size.
int _SpkPrimitivePixelToPlane(float x, float y, SpVector* out);
