// Analytic one-bone and two-bone inverse kinematics (SI IK chains) and the
// chain bookkeeping that every pose evaluator shares.
#pragma once

#include <cstdint>

#include "model/DrawObj/nnobject.h"
#include "model/Math/Math/nnmath.h"
#include "model/Node/nnmotion.h"
#include "model/Node/nnnode.h"

// M = M x Rz(phi) x Ry(theta) so that M's X axis points along dir (given in
// M's own frame).
void nnAdjustMatrixXaxis(NNS_MTX44* m, const NNS_VEC3* dir);
// Angle between sides a and b opposite side c; cosines beyond [-1, 1] clamp
// with sine 0.
void nnCalcCosineTheorem(float* s, float* c, float a, float b, float c_side);
// The first angle as above, the second between sides a and c.
void nnCalcCosineTheorem2(float* s1, float* c1, float* s2, float* c2, float a, float b, float c_side);

// parent: in the parent's world matrix, out the root's world matrix.
// effector: in translation = target in world space and 3x3 = the effector's
// local rotation and scale; out the effector's world matrix. root_local and
// joint_local are normalised along X on the way.
void nnCalc1BoneSIIK(NNS_MTX44* parent, NNS_MTX44* root_local, NNS_MTX44* effector,
                     float root_length);
void nnCalc2BoneSIIK(NNS_MTX44* parent, NNS_MTX44* root_local, NNS_MTX44* joint,
                     NNS_MTX44* joint_local, NNS_MTX44* effector, float root_length,
                     float joint_length, int bend);

// Node indices of one chain; joint is -1 for a one-bone chain.
struct NNS_SIIK_CHAIN {
    int root;
    int joint;
    int effector;
};

// 1 when node root is a one-bone or two-bone root whose links form its chain.
int _nnGetSIIKChain(const NNS_NODE* nodes, int root, NNS_SIIK_CHAIN* chain);
// 1 when node index is the root, joint or effector of a well-formed chain.
int _nnFindSIIKChainOf(const NNS_NODE* nodes, int index, NNS_SIIK_CHAIN* chain);
// 1 when node index is the joint or effector of a well-formed chain: the node
// is posed by its root's chain step.
int _nnIsSIIKChainMember(const NNS_NODE* nodes, int index);

// Solves a chain on its local matrices (parent world in parent) and applies
// the effector's base-orientation flag; joint is unused for one bone.
void _nnSolveSIIKChain(const NNS_NODE* nodes, const NNS_SIIK_CHAIN* chain, NNS_MTX44* parent,
                       NNS_MTX44* root_local, NNS_MTX44* joint, NNS_MTX44* joint_local,
                       NNS_MTX44* effector, const NNS_MTX44* base);
// Local matrices of a chain under a node motion: each node goes through the
// motion core on a unit matrix; the effector's translation is then taken into
// base space. *submotion_index advances when advance is non-zero.
void _nnCalcSIIKMotionLocals(const NNS_NODE* nodes, const NNS_SIIK_CHAIN* chain,
                             const NNS_MOTION* motion, float frame, int* submotion_index,
                             int advance, const NNS_MTX44* base, NNS_MTX44* root_local,
                             NNS_MTX44* joint_local, NNS_MTX44* effector);

// State of a palette walk that a chain step continues.
struct NNS_SIIK_PALETTE_WALK {
    NNS_MTX44* palette;
    uint32_t* status;
    const NNS_NODE* nodes;
    NNS_MATRIX_STACK* stack;
    float root_scale;
    int clip_flags;
    void (*walk)(int node_index);
};

// At node index of a palette walk: when the node roots a chain, runs the
// chain step inside a pushed duplicate of the top and returns 1 (the step also
// walks the root's siblings, so the walk's sibling loop ends); else 0.
int _nnWalkSIIKChainRoot(NNS_MATRIX_STACK* stack, const NNS_NODE* nodes, int index,
                         void (*one_bone)(int root), void (*two_bone)(int root));
// Writes the chain's palette slots and status words, then walks the
// effector's children, the effector's, joint's and root's following siblings
// under their parents' matrices.
void _nnFinishSIIKPaletteChain(const NNS_SIIK_PALETTE_WALK* walk, const NNS_SIIK_CHAIN* chain,
                               const NNS_MTX44* root, const NNS_MTX44* joint,
                               const NNS_MTX44* effector);
