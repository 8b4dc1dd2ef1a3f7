// Drawing on the processor: common vertex lists (indexed channels, possibly
// weighted between palette matrices) and skinned GL vertex lists blended from
// a matrix palette, fed to OpenGL vertex by vertex; and the normal matrices.
#pragma once

#include <cstdint>

#include "model/DrawObj/nnobject.h"
#include "model/Math/Math/nnmath.h"

// Matrix index list entries a CPU-blended vertex list may have.
inline constexpr int NNCPUBLEND_MATRIX_MAX = 16;

void nnDrawObjectCommonVertex(const NNS_VTXLISTPTR* vtx, const NNS_PRIMLISTPTR* prim, const NNS_MTX44* palette,
                              uint64_t drawflag);
// Emits one vertex from k channel indices, channel 0 (the position) last.
void nnPutCommonVertex(const NNS_VTXLIST_COMMON_DESC* list, int k, const uint16_t* indices,
                       const NNS_MTX44* palette, uint64_t drawflag);
// Skipped when the list lacks a position or matrix-index array, uses a
// component type outside bytes, shorts and floats, or names more than 16 matrices.
void nnDrawObjectVertexBlend(const NNS_VTXLISTPTR* vtx, const NNS_PRIMLISTPTR* prim, const NNS_MTX44* palette,
                             uint64_t drawflag);
// Inverse transpose of src's 3x3 part into elements 0-2, 4-6, 8-10 of dst;
// all nine 0 when the determinant is 0. Other elements are not written.
void nnInvertTransposeMatrix33(NNS_MTX44* dst, const NNS_MTX44* src);
// The cofactor matrix (inverse transpose times the determinant).
void nnInvertTransposeMatrix33NotNormalized(NNS_MTX44* dst, const NNS_MTX44* src);

// Shared with the normal display: one vertex attribute decoded to floats.
// Normals from bytes are (b + 0.5) x 2/255, from shorts (s + 0.5) x 2/65535;
// positions from four shorts are divided by the fourth. False when the type
// is none of these.
bool _nnReadVector3(float* out, uint32_t gl_type, int components, const uint8_t* base, int index, bool position);

// The arrays of a GL vertex list that the processor reads.
struct NNS_BLEND_ARRAYS {
    const NNS_VTXARRAY_GL_DESC* position;
    const NNS_VTXARRAY_GL_DESC* weight;
    const NNS_VTXARRAY_GL_DESC* mtxidx;
    const NNS_VTXARRAY_GL_DESC* normal;
    const NNS_VTXARRAY_GL_DESC* tangent;
    const NNS_VTXARRAY_GL_DESC* binormal;
};

// A stored pointer read as an offset from base (a mapped buffer, or null for addresses).
inline const uint8_t* _nnOffsetPointer(const uint8_t* base, const void* pointer)
{
    return reinterpret_cast<const uint8_t*>(reinterpret_cast<uintptr_t>(base) + reinterpret_cast<uintptr_t>(pointer));
}
void _nnFindBlendArrays(const NNS_VTXLIST_GL_DESC* list, NNS_BLEND_ARRAYS* out);
// Position, matrix-index and component limits of the processor paths.
bool _nnBlendArraysUsable(const NNS_VTXLIST_GL_DESC* list, const NNS_BLEND_ARRAYS* a);
// Weights of vertex v: the first n - 1 bytes / 255, the last 1 less their sum;
// a single weight 1 below two matrix indices.
void _nnBlendWeights(const NNS_BLEND_ARRAYS* arrays, const uint8_t* base, int v, float* weights, int* n);
// Matrix-index-list position of blend matrix j of vertex v; false when outside the list.
bool _nnBlendMatrixIndex(const NNS_VTXLIST_GL_DESC* list, const NNS_BLEND_ARRAYS* a, const uint8_t* base, int v,
                         int j, int* out);
// Vertex, normal, colour, secondary colour, attribute 6, 7, 1, 5 and texture coordinate arrays off.
void _nnDisableAllArrays();
// Walks a common primitive list, handing each vertex's index block to put;
// begin_end false leaves the GL primitives to the caller.
void _nnWalkCommonPrimitives(const NNS_PRIMLISTPTR* prim, uint64_t drawflag,
                             void (*put)(const uint16_t* indices, void* ctx), void* ctx, bool begin_end);
int _nnCommonIndexStride(const NNS_PRIMLISTPTR* prim);
// The floats of the largest common element (position, normal, four index and weight pairs).
inline constexpr int NNCOMMON_ELEMENT_FLOATS = 14;
// Copies element idx of a common channel into out as its type lays it out,
// zero-filling what a short element does not hold; returns the element, or
// null when the index lies outside the channel.
const uint8_t* _nnReadCommonElement(const NNS_VTXCHANNEL& ch, int idx, float* out);
// m x p as a point (with translation) and as a direction.
void _nnMulPoint(float* out, const NNS_MTX44* m, const float* p);
void _nnMulVector(float* out, const NNS_MTX44* m, const float* v);
