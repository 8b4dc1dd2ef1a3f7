/*
 * Draws a textured quad, the leaf, and a queue of caller-owned primitive batches.
 * DrawPrimitiveEntry queues pointers in call order; ServerDraw draws the leaf first, sends each
 * entry to the method for its kind and empties the queue. Entries must therefore stay alive until
 * that draw and be queued again for the next. The leaf's vertices persist between draws: a new
 * texture window reaches them at once, a new size only through SetUpLeafPrimitive.
 */
#include "spangle/kernel/hy_spk_spangle_primitive.h"

#include "spangle/kernel/hy_spk_camera.h"
#include "spangle/nn/hy_spk_essence_texture.h"
#include "spangle/nn/hy_spk_util.h"

namespace {

const float LEAF_HALF_SIZE = 10.0f;
const unsigned SPANGLE_KIND_PRIMITIVE = 8;

}  // namespace

SpkSpanglePrimitive::SpkSpanglePrimitive()
    : firstEntry{0, nullptr, nullptr}, entryHead(nullptr), entryTail(nullptr), texture(nullptr), textureSurface(0),
      leafU0(0.0f), leafV0(0.0f), leafU1(1.0f), leafV1(1.0f), leafPolygon{}, leafHalfWidth(LEAF_HALF_SIZE),
      leafHalfHeight(LEAF_HALF_SIZE), currentScreenSurface(-1), spareInts{-1, -1}, spareWord(0)
{
    SetTag("SBPM");
    // Strip order: upper left, lower left, upper right, lower right, with y up. _setLeafUV lists
    // its pairs in the same order.
    const float corners[kLeafVertices][2] = {{-1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}};
    for (unsigned i = 0; i < kLeafVertices; i++) {
        leafPolygon[i].x = corners[i][0] * LEAF_HALF_SIZE;
        leafPolygon[i].y = corners[i][1] * LEAF_HALF_SIZE;
        leafPolygon[i].z = 0.0f;
        leafPolygon[i].color = 0xFFFFFFFFu;
    }
    _setLeafUV();
}

// Entry nodes still queued go back to the heap; the entries are their modules'.
SpkSpanglePrimitive::~SpkSpanglePrimitive()
{
    for (_spkPrimEntryNode* node = entryHead; node;) {
        // The link is read first because the node may be freed below; firstEntry is a member of
        // the spangle, so it must never reach the heap's Free.
        _spkPrimEntryNode* next = node->next;
        if (node != &firstEntry && _pHeap) {
            _pHeap->Free(node, 0);
        }
        node = next;
    }
}

int SpkSpanglePrimitive::DrawPrimitiveEntry(unsigned kind, void* entry)
{
    if (entry == nullptr) {
        return 0;
    }
    // An empty queue means the embedded node is free, so a single entry needs no allocation.
    // Queuing A, B and C puts A in firstEntry and the others in heap nodes, with entryTail at C.
    if (entryHead == nullptr) {
        firstEntry = {kind, entry, nullptr};
        entryHead = entryTail = &firstEntry;
        return int(kind);
    }
    _spkPrimEntryNode* node =
        _pHeap ? static_cast<_spkPrimEntryNode*>(_pHeap->Alloc(sizeof(_spkPrimEntryNode), 0)) : nullptr;
    if (node == nullptr) {
        SpkLogPrint("primitive spangle: entry dropped, no memory\n");
        return 0;
    }
    *node = {kind, entry, nullptr};
    entryTail->next = node;
    entryTail = node;
    return 1;
}

void SpkSpanglePrimitive::_setLeafUV()
{
    const float uv[kLeafVertices][2] = {{leafU0, leafV0}, {leafU0, leafV1}, {leafU1, leafV0}, {leafU1, leafV1}};
    for (unsigned i = 0; i < kLeafVertices; i++) {
        leafPolygon[i].u = uv[i][0];
        leafPolygon[i].v = uv[i][1];
    }
}

// Needed after changing leafHalfWidth or leafHalfHeight, since drawing refreshes only the colour.
// Half sizes of 32 and 16 put vertex 0 at (-32, 16) and vertex 3 at (32, -16).
void SpkSpanglePrimitive::SetUpLeafPrimitive()
{
    const float corners[kLeafVertices][2] = {{-1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}};
    const uint32_t color = _SpkPrimitivePackColor(&materialColor);
    for (unsigned i = 0; i < kLeafVertices; i++) {
        leafPolygon[i].x = corners[i][0] * leafHalfWidth;
        leafPolygon[i].y = corners[i][1] * leafHalfHeight;
        leafPolygon[i].z = 0.0f;
        leafPolygon[i].color = color;
    }
    _setLeafUV();
}

// The essence is borrowed: the destructor leaves it alone, so it must outlive its use here. Null
// is accepted and turns drawing off.
int SpkSpanglePrimitive::AttachResource(SpkEssenceBase* essence)
{
    texture = essence;
    return 1;
}

float SpkSpanglePrimitive::GetDistanceToCamera(SpkCamera* camera)
{
    if (camera == nullptr) {
        return 0.0f;
    }
    SpVector translation(worldMatrix.m[12], worldMatrix.m[13], worldMatrix.m[14], 1.0f);
    return SpkCollisionDistanceP2P(&camera->position, &translation);
}

float SpkSpanglePrimitive::GetZDistanceToCamera(SpkCamera* camera)
{
    if (camera == nullptr) {
        return 0.0f;
    }
    SpVector translation(worldMatrix.m[12], worldMatrix.m[13], worldMatrix.m[14], 1.0f);
    SpVector view;
    SpkMatrixCalcPoint(&view, camera->GetMatrix(), &translation);
    // The camera looks along negative z, so a view.z of -25 is a depth of 25; a point behind it,
    // say at 5, counts as 0.
    const float depth = -view.z;
    return depth < 0.0f ? 0.0f : depth;
}

// The pass argument is ignored, so the queue goes out in whichever call comes first; a later call
// finds only the leaf until more is queued.
void SpkSpanglePrimitive::ServerDraw(unsigned char)
{
    if (!(primitiveFlags & SPK_PRIM_NO_LEAF_POLYGON)) {
        DrawLeafPolygon();
    }
    for (_spkPrimEntryNode* node = entryHead; node;) {
        _spkPrimEntryNode* next = node->next;
        // Without a texture even the untextured 2D kind is skipped, and its node is still released
        // rather than kept for a later draw.
        if (node->entry && texture) {
            // The kind alone decides the cast, so it must match the struct the caller queued.
            switch (node->kind) {
            case SPK_PRIM_ENTRY_TEX_3D:
                DrawTexture3DPolygon(static_cast<_spkPrimEntryTex3D*>(node->entry));
                break;
            case SPK_PRIM_ENTRY_PARTICLE:
                DrawTextureParticle(static_cast<_spkPrimEntryParticle*>(node->entry));
                break;
            case SPK_PRIM_ENTRY_TEX_2D:
                DrawTexture2DPolygon(static_cast<_spkPrimEntryTex2D*>(node->entry));
                break;
            case SPK_PRIM_ENTRY_2D:
                Draw2DPolygon(static_cast<_spkPrimEntryTex2D*>(node->entry));
                break;
            case SPK_PRIM_ENTRY_LIGHT_PARTICLE:
                DrawTextureLightParticle(static_cast<_spkPrimEntryLightParticle*>(node->entry));
                break;
            default:
                break;
            }
        }
        if (node != &firstEntry && _pHeap) {
            _pHeap->Free(node, 0);
        }
        node = next;
    }
    currentScreenSurface = -1;
    // Clearing both ends makes firstEntry reusable and keeps the next DrawPrimitiveEntry from
    // linking onto a released node.
    entryHead = nullptr;
    entryTail = nullptr;
}

void SpkSpanglePrimitive::SetUV(unsigned slot, float u, float v) { SetUV(slot, u, v, u + 1.0f, v + 1.0f); }

void SpkSpanglePrimitive::SetUV(unsigned, float u0, float v0, float u1, float v1)
{
    leafU0 = u0;
    leafV0 = v0;
    leafU1 = u1;
    leafV1 = v1;
    _setLeafUV();
}

// Equal steps on both corners scroll the window without resizing it; the sums are not wrapped.
void SpkSpanglePrimitive::AddUV(unsigned slot, float du, float dv) { AddUV(slot, du, dv, du, dv); }

void SpkSpanglePrimitive::AddUV(unsigned, float du0, float dv0, float du1, float dv1)
{
    leafU0 += du0;
    leafV0 += dv0;
    leafU1 += du1;
    leafV1 += dv1;
    _setLeafUV();
}

SpkEssenceTextureBase* SpkSpanglePrimitive::GetTexture() { return dynamic_cast<SpkEssenceTextureBase*>(texture); }

void SpkSpanglePrimitive::SetTextureSurfaceNumber(unsigned surface) { textureSurface = surface; }

int SpkSpanglePrimitive::GetTextureSurfaceNumber() { return int(textureSurface); }

// Null keeps worldMatrix out of the batch's draw call; the leaf ignores the flag and always passes
// the matrix.
SpMatrix* SpkSpanglePrimitive::_drawWorld()
{
    return (primitiveFlags & SPK_PRIM_NO_WORLD_MATRIX) ? nullptr : &worldMatrix;
}

// Each call must be matched by SpkPrimitiveEnd once the vertices are submitted.
void SpkSpanglePrimitive::_beginDraw(unsigned char type, bool textured, unsigned surface)
{
    SpkPrimitiveSetType(type);
    if (textured) {
        SpkPrimitiveSetUpTexture(texture, surface, -1, -1);
    }
    SpkPrimitiveSetUpBlendMode(blendMode);
    SpkPrimitiveBegin(primitiveFlags);
}

void SpkSpanglePrimitive::DrawTexture3DPolygon(_spkPrimEntryTex3D* entry)
{
    if (texture == nullptr) {
        return;
    }
    _beginDraw(SPK_PRIM_TYPE_TEX_3D, true, textureSurface);
    if (entry->stripLength) {
        SpkPrimitiveDrawPolygonStrip(entry->vertices, entry->count, entry->stripLength, _drawWorld());
    } else {
        SpkPrimitiveDrawPolygonStrip(entry->vertices, entry->count, _drawWorld());
    }
    SpkPrimitiveEnd();
}

void SpkSpanglePrimitive::DrawTexture2DPolygon(_spkPrimEntryTex2D* entry)
{
    if (texture == nullptr) {
        return;
    }
    // An entry surface of -1 falls back to the spangle's: with textureSurface at 2, -1 draws with
    // 2 and 5 draws with 5.
    const unsigned surface = entry->surface == -1 ? textureSurface : unsigned(entry->surface);
    currentScreenSurface = entry->surface;
    _beginDraw(SPK_PRIM_TYPE_TEX_2D, true, surface);
    // The entry's useWorld decides here, not SPK_PRIM_NO_WORLD_MATRIX.
    SpkPrimitiveDrawTexturePolygonStrip2D(entry->vertices, entry->count, entry->useWorld ? &worldMatrix : nullptr);
    SpkPrimitiveEnd();
}

void SpkSpanglePrimitive::DrawTextureParticle(_spkPrimEntryParticle* entry)
{
    if (texture == nullptr) {
        return;
    }
    _beginDraw(SPK_PRIM_TYPE_PARTICLE, true, textureSurface);
    SpkPrimitiveDrawParticle(entry->particles, entry->count, _drawWorld());
    SpkPrimitiveEnd();
}

void SpkSpanglePrimitive::DrawTextureLightParticle(_spkPrimEntryLightParticle* entry)
{
    if (texture == nullptr) {
        return;
    }
    _beginDraw(SPK_PRIM_TYPE_LIGHT_PARTICLE, true, textureSurface);
    SpkPrimitiveDrawLightParticle(entry->particles, entry->count, _drawWorld());
    SpkPrimitiveEnd();
}

void SpkSpanglePrimitive::Draw2DPolygon(_spkPrimEntryTex2D* entry)
{
    _beginDraw(SPK_PRIM_TYPE_2D, false, 0);
    SpkPrimitiveDrawPolygonStrip2D(entry->vertices, entry->count, _drawWorld());
    SpkPrimitiveEnd();
}

void SpkSpanglePrimitive::DrawLeafPolygon()
{
    if (texture == nullptr) {
        return;
    }
    // Packing on every draw lets a materialColor change show without a call to SetUpLeafPrimitive.
    const uint32_t color = _SpkPrimitivePackColor(&materialColor);
    for (_spkPrimitivePolygon& v : leafPolygon) {
        v.color = color;
    }
    _beginDraw(SPK_PRIM_TYPE_TEX_3D, true, textureSurface);
    SpkPrimitiveDrawPolygonStrip(leafPolygon, kLeafVertices, &worldMatrix);
    SpkPrimitiveEnd();
}

SpkNNSpanglePrimitive::SpkNNSpanglePrimitive() { SetTag("SBPM"); }

SpkNNSpanglePrimitive::~SpkNNSpanglePrimitive() = default;

unsigned SpkNNSpanglePrimitive::GetId() { return SPANGLE_KIND_PRIMITIVE; }

// Each call allocates a new spangle, which the caller must delete.
SpkSpangleBase* SpkNNSpanglePrimitive::SetUp() { return new SpkNNSpanglePrimitive(); }
