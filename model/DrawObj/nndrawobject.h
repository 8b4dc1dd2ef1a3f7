// Object drawing: walks an object's subobjects and meshsets under a type mask
// and a node status list, applies each material, sets up vertex lists and
// issues primitive lists through OpenGL; also counts what a draw would draw.
#pragma once

#include <cstdint>

#include "model/DrawObj/nndrawstate.h"
#include "model/DrawObj/nnobject.h"
#include "model/Math/Math/nnmath.h"

struct NNS_OBJECT_MEASURE {
    int32_t objects;
    int32_t subobjects;
    int32_t nodes;
    int32_t matrices;
    int32_t indices;
    int32_t primitives;
    int32_t meshsets;
    int32_t materials;
    int32_t textures;
};

static_assert(sizeof(NNS_OBJECT_MEASURE) == 36);

// Meshsets the sorted initial-pose draw orders per subobject; further ones are drawn unsorted after them.
inline constexpr int NNSORTBUF_MESHSET_NUM = 1024;

// The draw state of the meshset being drawn.
extern NNS_DRAWCALLBACK_VAL nngDrawCallbackVal;

void nnDrawObject(NNS_OBJECT* object, NNS_MTX44* palette, uint32_t* node_status, uint32_t mask, uint64_t drawflag);
void nnDrawMultiObject(NNS_OBJECT* object, NNS_MTX44** palettes, uint32_t** node_status, uint32_t mask,
                       uint64_t drawflag, int count);
void nnDrawObjectInitialPose(NNS_OBJECT* object, const NNS_MTX44* base, uint32_t* node_status, uint32_t mask,
                             uint64_t drawflag);
void nnDrawObjectInitialPoseSort(NNS_OBJECT* object, const NNS_MTX44* base, uint32_t* node_status,
                                 const float* node_depth, uint32_t mask, uint64_t drawflag);
void nnDrawMultiObjectInitialPoseBaseMatrixList(NNS_OBJECT* object, const NNS_MTX44* bases, uint32_t** node_status,
                                                uint32_t mask, uint64_t drawflag, int count);
void nnDrawObjectVertexList(const NNS_VTXLISTPTR* vtx, uint64_t drawflag);
void nnDrawObjectVertexListInitialPose(const NNS_VTXLISTPTR* vtx, uint64_t drawflag);
void nnDrawObjectPrimitiveList(const NNS_PRIMLISTPTR* prim, uint64_t drawflag);
// qsort comparison of two meshset indices: descending material index, then descending node depth.
int comp_MeshNodeDepth(const void* a, const void* b);

void nnCalcObjectMeasure(NNS_OBJECT_MEASURE* total, NNS_OBJECT_MEASURE* drawn, const NNS_OBJECT* object,
                         const NNS_MTX44* palette, const uint32_t* node_status, uint32_t mask, uint64_t drawflag);
void nnSetUpObjectMeasure(NNS_OBJECT_MEASURE* measure);
int nnCountSubObject(const NNS_OBJECT* object, uint32_t mask);
