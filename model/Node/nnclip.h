// View-volume clipping of bounding spheres and boxes placed by a matrix, and
// the per-node status update of the pose evaluators.
#pragma once

#include <cstdint>

#include "model/DrawObj/nnobject.h"
#include "model/Math/Math/nnmath.h"
#include "model/Node/nnmotion.h"
#include "model/Node/nnnode.h"

// Clip codes.
enum : int {
    NNE_CLIP_CROSS = 0,
    NNE_CLIP_INSIDE = 2,
    NNE_CLIP_CROSS_NEAR = 4,
    NNE_CLIP_CROSS_FAR = 8,
    NNE_CLIP_OUTSIDE = 16,
};

// Clip mode flags of the status update (0 applies only the hidden flags).
enum : int {
    NNE_CLIPMODE_OUTSIDE_DRAWN = 0x2,
    NNE_CLIPMODE_ALL_NODES = 0x8,
    NNE_CLIPMODE_MATRIX_SCALE = 0x10,
    NNE_CLIPMODE_SPHERE_ONLY = 0x20,
};

// An upper bound of the largest stretch of the matrix's 3x3 part.
float nnEstimateMatrixScaling(const NNS_MTX44* m);

int nnCalcClipCore(const NNS_VEC3* center, float radius, const NNS_MTX44* m);
int nnCalcClipCore2(const NNS_VEC3* center, float radius, const NNS_MTX44* m, float* depth);
// Radius times nnEstimateMatrixScaling(m); a radius of exactly 0 gives 0.
int nnCalcClip(const NNS_VEC3* center, float radius, const NNS_MTX44* m);
int nnCalcClip2(const NNS_VEC3* center, float radius, const NNS_MTX44* m, float* depth);
int nnCalcClipUniformScale(const NNS_VEC3* center, float radius, const NNS_MTX44* m, float scale);
int nnCalcClipUniformScale2(const NNS_VEC3* center, float radius, const NNS_MTX44* m, float scale,
                            float* depth);
// Half extents about the centre along the matrix's axes.
int nnCalcClipBox(const NNS_VEC3* center, float ex, float ey, float ez, const NNS_MTX44* m);
int nnCalcClipBox2(const NNS_VEC3* center, float ex, float ey, float ez, const NNS_MTX44* m,
                   float* depth);
int nnCalcClipBoxNode(const NNS_NODE* node, const NNS_MTX44* m);
int nnCalcClipBoxNode2(const NNS_NODE* node, const NNS_MTX44* m, float* depth);

// 1 outside, 2 wholly inside, 0 otherwise.
int nnCheckObjectClip(const NNS_OBJECT* object, const NNS_MTX44* base);
// -1 when the motion is not a node motion; else as nnCheckObjectClip with the
// root posed by the motion.
int nnCheckObjectClipMotion(const NNS_OBJECT* object, const NNS_MOTION* motion, float frame,
                            const NNS_MTX44* base);
int nnCheckObjectClipMotionCore(const NNS_OBJECT* object, const NNS_MOTION* motion, float frame,
                                const NNS_MTX44* base);

void nnCalcClipSetNodeStatus(uint32_t* status, const NNS_NODE* nodes, int index, const NNS_MTX44* m,
                             float scale, int mode);
void nnCalcClipSetNodeStatus2(uint32_t* status, float* depth, const NNS_NODE* nodes, int index,
                              const NNS_MTX44* m, float scale, int mode);
// ORs the bits into the node, its following siblings and all their
// descendants, in the lists of the last status update.
void nnSetUpNodeStatusListFlag(int index, uint32_t bits);
