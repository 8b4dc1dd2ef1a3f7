// Pliable objects: skinning on the processor. Each weighted vertex list of an
// object gets a list of its own whose positions and direction vectors are
// recomputed from a matrix palette; drawing takes the object's materials and
// primitive lists with those lists.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/DrawObj/nnobject.h"
#include "model/Math/Math/nnmath.h"

enum : uint32_t {
    NNE_PLIABLE_BUFFER_OBJECT = 0x2,  // the computed vertex data lives in GL buffers
};

struct NNS_PLIABLEOBJ {
    uint32_t flags;
    NNS_OBJECT* object;
    int32_t size;
    NNS_VTXLISTPTR* vtxlists;  // one per vertex list of the object; the node map follows
};

static_assert(sizeof(NNS_PLIABLEOBJ) == 16);

size_t nnCalcPliableObjectBufferSize(const NNS_OBJECT* object, uint32_t flags);
// Builds the pliable object in destination and returns its size.
size_t nnInitPliableObject(void* destination, NNS_OBJECT* object, uint32_t flags);
// Skins every weighted list from palette (the object's matrix palette).
void nnCalcPliableObject(NNS_PLIABLEOBJ* pliable, const NNS_MTX44* palette, const void* reserved = nullptr);
// The same, skipping lists whose node is hidden (status bit 0) in node_status.
void nnCalcPliableObjectNodeStatusList(NNS_PLIABLEOBJ* pliable, const NNS_MTX44* palette,
                                       const uint32_t* node_status);
// Draws the skinned subobjects; modelview null is the identity.
void nnDrawPliableObject(NNS_PLIABLEOBJ* pliable, const NNS_MTX44* modelview, uint32_t* node_status, uint32_t mask,
                         uint64_t drawflag);
// Draws count pliable objects of one object, material by material.
void nnDrawMultiPliableObject(NNS_PLIABLEOBJ** pliables, const NNS_MTX44* const* modelviews,
                              uint32_t* const* node_status, uint32_t mask, uint64_t drawflag, int count);
// Release the pliable object's GL buffers (two names for one operation).
void nnExitPliableObject(NNS_PLIABLEOBJ* pliable);
void nnDeleteBufferPliableObjectGL(NNS_PLIABLEOBJ* pliable);

// One skinning job: source arrays (tightly packed, null when absent), the
// destination float arrays (null when absent), and per matrix-index byte the
// palette matrix and its normal matrix.
struct NNS_PLIABLE_WORK {
    int vertex_count;
    int influences;  // matrix indices a vertex; weights are influences - 1 bytes
    const uint8_t* mtxidx;
    const uint8_t* weight;
    const uint8_t* position;
    uint32_t position_type;  // GL_FLOAT or GL_SHORT (x, y, z, w)
    const uint8_t* normal;
    uint32_t normal_type;  // GL_FLOAT, GL_SHORT or GL_BYTE
    const uint8_t* tangent;
    uint32_t tangent_type;
    const uint8_t* binormal;
    uint32_t binormal_type;
    float* dst_position;
    float* dst_normal;
    float* dst_tangent;
    float* dst_binormal;
    const NNS_MTX44* matrix[256];
    const NNS_MTX44* normal_matrix[256];
};

// The kernels: positions, normals, tangents and binormals; positions and
// normals; positions with the constant frame (0, 0, 1), (1, 0, 0), (0, 1, 0)
// carried through; and positions with whichever directions exist.
void nnCalcPliableTangentSpaceNormal(const NNS_PLIABLE_WORK* work);
void nnCalcPliablePosNrm(const NNS_PLIABLE_WORK* work);
void nnCalcPliableObjectSpaceNormal(const NNS_PLIABLE_WORK* work);
void nnCalcPliableVerticesGeneral(const NNS_PLIABLE_WORK* work);
