// Primitive spangles: draw what the effect engine's modules queue for one
// frame (textured strips, screen-space quads and polygons, particles) with one
// texture essence, plus an optional textured quad of their own, the leaf
// polygon, sized and coloured by the owning leaf.
#pragma once

#include <cstddef>
#include <cstdint>

#include "spangle/kernel/hy_spk_primitive.h"
#include "spangle/kernel/hy_spk_spangle.h"

// Entry kinds of DrawPrimitiveEntry and the records they point to; the
// records belong to the module that queued them and must live until the draw.
enum : unsigned {
    SPK_PRIM_ENTRY_TEX_3D = 0,
    SPK_PRIM_ENTRY_PARTICLE = 1,
    SPK_PRIM_ENTRY_TEX_2D = 2,
    SPK_PRIM_ENTRY_2D = 3,
    SPK_PRIM_ENTRY_LIGHT_PARTICLE = 4,
};

struct _spkPrimEntryTex3D {
    _spkPrimitivePolygon* vertices;
    unsigned count;
    unsigned stripLength;  // 0: one strip
};

struct _spkPrimEntryParticle {
    _spkPrimitiveParticle* particles;
    unsigned count;
};

// Kind 3 reads the vertices and the count only.
struct _spkPrimEntryTex2D {
    _spkPrimitivePolygon* vertices;
    unsigned count;
    uint32_t word;
    int32_t surface;  // -1: the spangle's
    int32_t useWorld;
};

struct _spkPrimEntryLightParticle {
    _spkPrimitiveLightParticle* particles;
    unsigned count;
};

struct _spkPrimEntryNode {
    unsigned kind;
    void* entry;
    _spkPrimEntryNode* next;
};

static_assert(sizeof(_spkPrimEntryTex3D) == 12 && sizeof(_spkPrimEntryParticle) == 8 &&
              sizeof(_spkPrimEntryTex2D) == 20 && sizeof(_spkPrimEntryLightParticle) == 8 &&
              sizeof(_spkPrimEntryNode) == 12);

class SpkSpanglePrimitive : public SpkSpangleBase {
public:
    static constexpr unsigned kLeafVertices = 4;

    SpkSpanglePrimitive();
    ~SpkSpanglePrimitive() override;

    // Queues an entry for the next draw. 0 for a null entry or when the kit
    // heap cannot supply a node (the entry is dropped); the first entry of a
    // frame lives in the object and returns kind, later ones return 1.
    int DrawPrimitiveEntry(unsigned kind, void* entry);
    // Rebuilds the leaf polygon from the half sizes, the leaf rectangle and
    // the material colour.
    void SetUpLeafPrimitive();

    int AttachResource(SpkEssenceBase* texture) override;
    float GetDistanceToCamera(SpkCamera* camera) override;
    using SpkSpangleBase::GetDistanceToCamera;
    // Depth in front of the camera of the world matrix's translation; 0 behind
    // it or without a camera.
    float GetZDistanceToCamera(SpkCamera* camera) override;
    // Draws the leaf polygon (unless SPK_PRIM_NO_LEAF_POLYGON) and everything
    // queued, then empties the queue; the draw-call number is not used.
    void ServerDraw(unsigned char call) override;
    // Sets the leaf rectangle to (u, v) - (u + 1, v + 1).
    void SetUV(unsigned slot, float u, float v) override;
    void SetUV(unsigned slot, float u0, float v0, float u1, float v1) override;
    void AddUV(unsigned slot, float du, float dv) override;
    void AddUV(unsigned slot, float du0, float dv0, float du1, float dv1) override;
    // The texture when it is a texture essence, else null.
    SpkEssenceTextureBase* GetTexture() override;
    void SetTextureSurfaceNumber(unsigned surface) override;
    int GetTextureSurfaceNumber() override;

    virtual void DrawTexture3DPolygon(_spkPrimEntryTex3D* entry);
    virtual void DrawTexture2DPolygon(_spkPrimEntryTex2D* entry);
    virtual void DrawTextureParticle(_spkPrimEntryParticle* entry);
    virtual void DrawTextureLightParticle(_spkPrimEntryLightParticle* entry);
    virtual void Draw2DPolygon(_spkPrimEntryTex2D* entry);
    virtual void DrawLeafPolygon();

    _spkPrimEntryNode firstEntry;
    _spkPrimEntryNode* entryHead;
    _spkPrimEntryNode* entryTail;
    SpkEssenceBase* texture;
    uint32_t textureSurface;
    float leafU0, leafV0, leafU1, leafV1;
    _spkPrimitivePolygon leafPolygon[kLeafVertices];
    float leafHalfWidth;
    float leafHalfHeight;
    int32_t currentScreenSurface;
    int32_t spareInts[2];
    uint32_t spareWord;

private:
    void _setLeafUV();
    // The world matrix of the 3-D draws: none with SPK_PRIM_NO_WORLD_MATRIX.
    SpMatrix* _drawWorld();
    void _beginDraw(unsigned char type, bool textured, unsigned surface);
};

// The registered kind 8 that the effect engine's leaves create.
class SpkNNSpanglePrimitive : public SpkSpanglePrimitive {
public:
    SpkNNSpanglePrimitive();
    ~SpkNNSpanglePrimitive() override;

    static unsigned GetId();
    // A new instance from the kit heap, or null when it is exhausted.
    static SpkSpangleBase* SetUp();
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(SpkSpanglePrimitive, firstEntry) == 128 && offsetof(SpkSpanglePrimitive, entryHead) == 140 &&
              offsetof(SpkSpanglePrimitive, texture) == 148 && offsetof(SpkSpanglePrimitive, leafU0) == 156 &&
              offsetof(SpkSpanglePrimitive, leafPolygon) == 172 &&
              offsetof(SpkSpanglePrimitive, leafHalfWidth) == 268 &&
              offsetof(SpkSpanglePrimitive, currentScreenSurface) == 276 && sizeof(SpkSpanglePrimitive) == 292);
static_assert(sizeof(SpkNNSpanglePrimitive) == 292);
#pragma GCC diagnostic pop
