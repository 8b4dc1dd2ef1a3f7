// Poses held as TRS lists (translation, rotation quaternion and scale per
// node): evaluation from motions, blending, linking two poses, cross-fading
// two motions into a palette, and TRS lists turned into matrices.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/DrawObj/nnobject.h"
#include "model/Math/Math/nnmath.h"
#include "model/Node/nnmotion.h"
#include "model/Node/nnnode.h"

// One node's pose; the words at offsets 12 and 44 are never written.
struct NNS_TRS {
    NNS_VEC3 translation;
    uint32_t reserved0;
    NNS_QUAT rotation;
    NNS_VEC3 scale;
    uint32_t reserved1;
};

static_assert(sizeof(NNS_TRS) == 48);
static_assert(offsetof(NNS_TRS, rotation) == 16);
static_assert(offsetof(NNS_TRS, scale) == 32);

// nnBlendMotion modes.
enum : int {
    NNE_BLENDMOTION_REPLACE = 0,
    NNE_BLENDMOTION_OFFSET_TRANSLATION = 1,
    NNE_BLENDMOTION_ADD = 2,
};

// The TRS twin of nnCalcNodeMotionCore: writes the node's animated
// translation, scale and rotation (and the inverse of its initial rotation
// when asked for) and which of them a channel set; returns the next node's
// first submotion index.
int nnCalcNodeMotionTRSCore(int* translation_result, int* rotation_result, int* scale_result,
                            NNS_VEC3* translation, NNS_VEC3* scale, NNS_QUAT* rotation,
                            NNS_QUAT* inverse_initial_rotation, const NNS_NODE* node,
                            int node_index, const NNS_MOTION* motion, int submotion_index,
                            float frame);

void nnCalcTRSList(NNS_TRS* list, const NNS_OBJECT* object);
void nnCalcTRS(NNS_TRS* trs, const NNS_OBJECT* object, int node_index);
void nnCalcTRSListMotion(NNS_TRS* list, const NNS_OBJECT* object, const NNS_MOTION* motion,
                         float frame);
void nnCalcTRSMotion(NNS_TRS* trs, const NNS_OBJECT* object, int node_index,
                     const NNS_MOTION* motion, float frame);

void nnBlendMotion(NNS_TRS* dst, const NNS_TRS* src, const NNS_OBJECT* object,
                   const NNS_MOTION* motion, float frame, int mode);
void nnBlendMotionNode(NNS_TRS* dst, const NNS_TRS* src, const NNS_OBJECT* object, int node_index,
                       const NNS_MOTION* motion, float frame, int mode);
// dst = first + (second - first) x t per entry, the rotations slerped.
void nnLinkMotion(NNS_TRS* dst, const NNS_TRS* first, const NNS_TRS* second, int count, float t);

void nnCalcMatrixPaletteLinkMotion(NNS_MTX44* palette, uint32_t* status, const NNS_OBJECT* object,
                                   const NNS_MOTION* motion0, float frame0,
                                   const NNS_MOTION* motion1, float frame1, float ratio,
                                   const NNS_MTX44* base, NNS_MATRIX_STACK* stack, int clip_flags);
void nnCalcMatrixPaletteLinkMotionNode(int node_index);

void nnCalcMatrixPaletteTRSList(NNS_MTX44* palette, uint32_t* status, const NNS_OBJECT* object,
                                const NNS_TRS* list, const NNS_MTX44* base,
                                NNS_MATRIX_STACK* stack, int clip_flags);
void nnCalcMatrixPaletteTRSListNode(int node_index);
void nnCalcMatrixPaletteTRSListNode1BoneSIIK(int root);
void nnCalcMatrixPaletteTRSListNode2BoneSIIK(int root);

void nnCalcMatrixListTRSList(NNS_MTX44* list, const NNS_OBJECT* object, const NNS_TRS* trs,
                             const NNS_MTX44* base);
// root holds the parent's world matrix on entry.
void nnCalcMatrixTRSList1BoneSIIK(NNS_MTX44* root, NNS_MTX44* effector, const NNS_OBJECT* object,
                                  const NNS_TRS* trs, const NNS_MTX44* base, int root_index);
void nnCalcMatrixTRSList2BoneSIIK(NNS_MTX44* root, NNS_MTX44* joint, NNS_MTX44* effector,
                                  const NNS_OBJECT* object, const NNS_TRS* trs,
                                  const NNS_MTX44* base, int root_index);

void nnCalcNodeMatrixTRSList(NNS_MTX44* dst, const NNS_OBJECT* object, int node_index,
                             const NNS_TRS* trs, const NNS_MTX44* base);
void nnCalcNodeMatrixTRSListNode(NNS_MTX44* dst, const NNS_OBJECT* object, int node_index,
                                 const NNS_TRS* trs);
