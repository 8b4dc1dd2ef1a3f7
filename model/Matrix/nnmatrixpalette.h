// Node hierarchies to matrices: world matrices in node order (matrix lists),
// matrix palettes by a tree walk over a matrix stack, single node matrices
// and node status lists, in the initial pose or posed by a node motion.
#pragma once

#include <cstdint>

#include "model/DrawObj/nnobject.h"
#include "model/Math/Math/nnmath.h"
#include "model/Node/nnmotion.h"
#include "model/Node/nnnode.h"

// A null base matrix stands for the unit matrix everywhere.
void nnCalcMatrixList(NNS_MTX44* list, const NNS_OBJECT* object, const NNS_MTX44* base);
void nnCalcMatrixListMotion(NNS_MTX44* list, const NNS_OBJECT* object, const NNS_MOTION* motion,
                            float frame, const NNS_MTX44* base);
// frame is already mapped by the motion's play mode; base must not be null.
int nnCalcMatrixListMotionNode(NNS_MTX44* list, const NNS_OBJECT* object, const NNS_MTX44* base,
                               const NNS_MOTION* motion, float frame);
void nnCalcMatrixListMotionNode1BoneSIIK(NNS_MTX44* list, const NNS_OBJECT* object,
                                         const NNS_MTX44* base, int root, int submotion_index,
                                         const NNS_MOTION* motion, float frame);
void nnCalcMatrixListMotionNode2BoneSIIK(NNS_MTX44* list, const NNS_OBJECT* object,
                                         const NNS_MTX44* base, int root, int submotion_index,
                                         const NNS_MOTION* motion, float frame);

// The stack must be deeper than the node tree plus one.
void nnCalcMatrixPalette(NNS_MTX44* palette, uint32_t* status, const NNS_OBJECT* object,
                         const NNS_MTX44* base, NNS_MATRIX_STACK* stack, int clip_flags);
void nnCalcMatrixPaletteNode(int node_index);
// Publishes the object to the user motion callback (nngCurrentMotionObject).
void nnCalcMatrixPaletteMotion(NNS_MTX44* palette, uint32_t* status, const NNS_OBJECT* object,
                               const NNS_MOTION* motion, float frame, const NNS_MTX44* base,
                               NNS_MATRIX_STACK* stack, int clip_flags);
void nnCalcMatrixPaletteMotionNode(int node_index);
void nnCalcMatrixPaletteMotionNode1BoneSIIK(int root);
void nnCalcMatrixPaletteMotionNode2BoneSIIK(int root);

void nnCalcMatrixPaletteMatrixList(NNS_MTX44* palette, const NNS_OBJECT* object,
                                   const NNS_MTX44* list, const NNS_MTX44* base);
// dst[k] = m x src[k]; a null src fills dst with copies of m.
void nnCalcMultiplyMatrices(NNS_MTX44* dst, const NNS_MTX44* m, const NNS_MTX44* src, int count);
void nnCalcMatrixPaletteMultiplyMatrix(NNS_MTX44* dst, const NNS_MTX44* m, const NNS_MTX44* src,
                                       int count);
void nnCalcMatrixListMultiplyMatrix(NNS_MTX44* dst, const NNS_MTX44* m, const NNS_MTX44* src,
                                    int count);

void nnCalcNodeMatrix(NNS_MTX44* dst, const NNS_OBJECT* object, int node_index,
                      const NNS_MTX44* base);
void nnCalcNodeMatrixNode(NNS_MTX44* dst, const NNS_OBJECT* object, int node_index);
void nnCalcNodeMatrixMotion(NNS_MTX44* dst, const NNS_OBJECT* object, int node_index,
                            const NNS_MOTION* motion, float frame, const NNS_MTX44* base);
void nnCalcNodeMatrixMotionNode(NNS_MTX44* dst, int node_index);

void nnCalcNodeStatusListInitialPose(uint32_t* status, const NNS_OBJECT* object,
                                     const NNS_MTX44* base, int clip_flags);
void nnCalcNodeStatusListInitialPose2(uint32_t* status, float* depth, const NNS_OBJECT* object,
                                      const NNS_MTX44* base, int clip_flags);
void nnCalcNodeStatusListMatrixPalette(uint32_t* status, const NNS_MTX44* palette,
                                       const NNS_OBJECT* object, int clip_flags);
void nnCalcNodeStatusListMatrixPaletteNode(int node_index);

// Steps shared with the TRS-list evaluators.
// Flag 0x1000 takes the base's 3x3 part; otherwise flags 0x40000, 0x80000 and
// 0x100000 normalise columns 0, 1 and 2.
void _nnApplyNodeBaseOrientation(NNS_MTX44* m, uint32_t flags, const NNS_MTX44* base);
// Slot of the node: world, or world x inverse bind matrix; none for index -1.
void _nnWriteMatrixPaletteSlot(NNS_MTX44* palette, const NNS_NODE* node, const NNS_MTX44* world);
// Pushes a duplicate of the top; false (nothing pushed) when the stack is full.
bool _nnPushMatrixDuplicate(NNS_MATRIX_STACK* stack);
