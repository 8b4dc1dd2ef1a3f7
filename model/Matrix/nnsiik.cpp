// SI IK solvers and the chain steps shared by the pose evaluators.
#include "model/Matrix/nnsiik.h"

#include <cmath>

#include "model/Matrix/nnmatrixfast.h"
#include "model/Node/nnclip.h"

// Rz turns X to dir's heading in the XY plane, then Ry tilts it out by z. For dir = (3, 4, 12), s
// is 5 and d is 13: Rz gets sine 0.8 and cosine 0.6, Ry gets sine -12/13 and cosine 5/13.
void nnAdjustMatrixXaxis(NNS_MTX44* m, const NNS_VEC3* dir)
{
    const float s = std::sqrt(dir->x * dir->x + dir->y * dir->y);
    const float d = std::sqrt(dir->x * dir->x + dir->y * dir->y + dir->z * dir->z);
    nnRotateZMatrixSinCosFast(m, dir->y / s, dir->x / s);
    nnRotateYMatrixSinCosFast(m, -dir->z / d, s / d);
}

// The sine comes back non-negative, so the angle lies between 0 and pi and the caller picks the
// turning direction by sign. Without the two outer branches a cosine of 1.2 would take the square
// root of -0.44.
static void _nnClampCosine(float* s, float* c, float cosine)
{
    if (cosine > 1.0f) {
        *c = 1.0f;
        *s = 0.0f;
    } else if (cosine < -1.0f) {
        *c = -1.0f;
        *s = 0.0f;
    } else {
        *c = cosine;
        *s = std::sqrt(1.0f - cosine * cosine);
    }
}

void nnCalcCosineTheorem(float* s, float* c, float a, float b, float c_side)
{
    _nnClampCosine(s, c, (a * a + b * b - c_side * c_side) / (2.0f * a * b));
}

void nnCalcCosineTheorem2(float* s1, float* c1, float* s2, float* c2, float a, float b, float c_side)
{
    nnCalcCosineTheorem(s1, c1, a, b, c_side);
    // With a = 3, b = 4 and c_side = 5 this gives (9 - 16 + 25) / 30 = 0.6, so the sine is 0.8.
    _nnClampCosine(s2, c2, (a * a - b * b + c_side * c_side) / (2.0f * a * c_side));
}

// The target seen from the parent's frame.
static void _nnTargetInParent(NNS_VEC3* v, const NNS_MTX44* parent, const NNS_MTX44* effector)
{
    NNS_MTX44 inv;
    // Both solvers call this before they turn parent, which they overwrite in place; the target
    // has to be measured in the frame as it came in.
    nnInvertMatrix(&inv, parent);
    const NNS_VEC3 target = {effector->m[12], effector->m[13], effector->m[14]};
    nnTransformVector(v, &inv, &target);
}

// Unit matrix holding the 3x3 part of m.
static void _nnRotationPart(NNS_MTX44* u, const NNS_MTX44* m)
{
    *u = nngUnitMatrix;
    nnCopyMatrix33(u, m);
}

void nnCalc1BoneSIIK(NNS_MTX44* parent, NNS_MTX44* root_local, NNS_MTX44* effector,
                     float root_length)
{
    NNS_VEC3 v;
    _nnTargetInParent(&v, parent, effector);
    nnAdjustMatrixXaxis(parent, &v);

    // The X scale is read off m[0], taken out for the solve and put back at the end. Left in, it
    // would count twice in the tip, which already has a in its length.
    const float a = root_local->m[0];
    nnScaleMatrixFast(root_local, 1.0f / a, 1.0f, 1.0f);
    nnMultiplyMatrix(parent, parent, root_local);

    NNS_MTX44 u;
    // The effector's own rotation and scale must be saved first, since the next line replaces its
    // 3x3 part with the bone's.
    _nnRotationPart(&u, effector);
    nnCopyMatrix33(effector, parent);
    const NNS_VEC3 tip = {a * root_length, 0.0f, 0.0f};
    NNS_VEC3 p;
    nnTransformVector(&p, parent, &tip);
    nnCopyVectorMatrixTranslation(effector, &p);
    nnMultiplyMatrix(effector, effector, &u);

    nnScaleMatrixFast(parent, a, 1.0f, 1.0f);
    nnScaleMatrixFast(effector, a, 1.0f, 1.0f);
}

void nnCalc2BoneSIIK(NNS_MTX44* parent, NNS_MTX44* root_local, NNS_MTX44* joint,
                     NNS_MTX44* joint_local, NNS_MTX44* effector, float root_length,
                     float joint_length, int bend)
{
    NNS_VEC3 v;
    _nnTargetInParent(&v, parent, effector);
    const float d = nnLengthVector(&v);
    nnAdjustMatrixXaxis(parent, &v);

    const float a = root_local->m[0];
    const float b = joint_local->m[0];
    nnScaleMatrixFast(root_local, 1.0f / a, 1.0f, 1.0f);
    nnScaleMatrixFast(joint_local, 1.0f / b, 1.0f, 1.0f);
    // Scales build up along the chain: with a = 2, b = 0.5, root_length 3 and joint_length 4, la
    // is 6 and lb is 2 * 0.5 * 4 = 4.
    const float la = a * root_length;
    const float lb = a * b * joint_length;

    float sin_alpha, cos_alpha, sin_beta, cos_beta;
    // Alpha lies at the root between the first bone and the line to the target, beta at the joint
    // between the two bones. For la = 3, lb = 4 and d = 5, cos_alpha is 18 / 30 = 0.6 and cos_beta
    // is 0. A target beyond reach clamps alpha to 0 and beta to pi, a straight chain.
    _nnClampCosine(&sin_alpha, &cos_alpha, (la * la + d * d - lb * lb) / (2.0f * la * d));
    _nnClampCosine(&sin_beta, &cos_beta, (la * la + lb * lb - d * d) / (2.0f * la * lb));

    nnMultiplyMatrix(parent, parent, root_local);
    // The sign of alpha picks the side the joint moves to; the joint's turn below has the opposite
    // sign, which brings the second bone back towards the target.
    nnRotateZMatrixSinCosFast(parent, bend ? sin_alpha : -sin_alpha, cos_alpha);

    *joint = *parent;
    nnTranslateMatrixFast(joint, la, 0.0f, 0.0f);
    // Going straight on is a turn of 0, so the joint turns by pi minus beta: same sine, negated
    // cosine. A beta of pi gives cosine 1.
    nnRotateZMatrixSinCosFast(joint, bend ? -sin_beta : sin_beta, -cos_beta);
    // The joint already sits at la along the first bone; its own translation would shift it a
    // second time.
    joint_local->m[12] = joint_local->m[13] = joint_local->m[14] = 0.0f;
    nnMultiplyMatrix(joint, joint, joint_local);

    NNS_MTX44 u;
    _nnRotationPart(&u, effector);
    nnCopyMatrix33(effector, joint);
    // Up to la + lb the effector keeps the translation it came in with, the target. Beyond that,
    // with the root at 0, the joint at 3, la = 3 and lb = 4, the tip is (0 + 7 * 3) / 3 = 7.
    if (d > la + lb) {
        // Out of reach: the tip of the straightened chain along the first bone.
        for (int i = 12; i < 15; ++i)
            effector->m[i] = (-lb * parent->m[i] + (la + lb) * joint->m[i]) / la;
    }
    nnMultiplyMatrix(effector, effector, &u);

    nnScaleMatrixFast(parent, a, 1.0f, 1.0f);
    nnScaleMatrixFast(joint, a * b, 1.0f, 1.0f);
    nnScaleMatrixFast(effector, a * b, 1.0f, 1.0f);
}

int _nnGetSIIKChain(const NNS_NODE* nodes, int root, NNS_SIIK_CHAIN* chain)
{
    const NNS_NODE& r = nodes[root];
    if (r.child < 0)
        return 0;
    // The two-bone flag is tested first and does not fall back to the one-bone form when its links
    // fail. The links followed are first children: root, joint, effector.
    if (r.type & NNE_NODETYPE_SIIK_ROOT2) {
        const int joint = r.child;
        const int effector = nodes[joint].child;
        if (!(nodes[joint].type & NNE_NODETYPE_SIIK_JOINT2) || effector < 0)
            return 0;
        *chain = {root, joint, effector};
        return 1;
    }
    if (r.type & NNE_NODETYPE_SIIK_ROOT1) {
        *chain = {root, -1, r.child};
        return 1;
    }
    return 0;
}

int _nnFindSIIKChainOf(const NNS_NODE* nodes, int index, NNS_SIIK_CHAIN* chain)
{
    const NNS_NODE& n = nodes[index];
    if (n.type & (NNE_NODETYPE_SIIK_ROOT1 | NNE_NODETYPE_SIIK_ROOT2))
        return _nnGetSIIKChain(nodes, index, chain);
    if (n.parent < 0)
        return 0;
    const int parent = n.parent;
    if (n.type & NNE_NODETYPE_SIIK_JOINT2)
        return _nnGetSIIKChain(nodes, parent, chain) && chain->joint == index;
    // Seen from below, an effector is known by its base-position flag. Its root is the parent for
    // one bone and the grandparent for two.
    if (n.type & NNE_NODETYPE_BASE_POSITION) {
        const uint32_t pt = nodes[parent].type;
        int root = -1;
        if (pt & NNE_NODETYPE_SIIK_ROOT1)
            root = parent;
        else if ((pt & NNE_NODETYPE_SIIK_JOINT2) && nodes[parent].parent >= 0)
            root = nodes[parent].parent;
        return root >= 0 && _nnGetSIIKChain(nodes, root, chain) && chain->effector == index;
    }
    return 0;
}

int _nnIsSIIKChainMember(const NNS_NODE* nodes, int index)
{
    NNS_SIIK_CHAIN chain;
    return _nnFindSIIKChainOf(nodes, index, &chain) && chain.root != index;
}

void _nnSolveSIIKChain(const NNS_NODE* nodes, const NNS_SIIK_CHAIN* chain, NNS_MTX44* parent,
                       NNS_MTX44* root_local, NNS_MTX44* joint, NNS_MTX44* joint_local,
                       NNS_MTX44* effector, const NNS_MTX44* base)
{
    const NNS_NODE& root = nodes[chain->root];
    if (chain->joint < 0) {
        nnCalc1BoneSIIK(parent, root_local, effector, root.box.x);
    } else {
        const NNS_NODE& j = nodes[chain->joint];
        nnCalc2BoneSIIK(parent, root_local, joint, joint_local, effector, root.box.x, j.box.x,
                        (j.type & NNE_NODETYPE_SIIK_BEND_OTHER) ? 1 : 0);
    }
    // This has to follow the solve, which writes the effector's 3x3 part; the translation found
    // there stays.
    if (nodes[chain->effector].type & NNE_NODETYPE_BASE_ORIENTATION)
        nnCopyMatrix33(effector, base);
}

void _nnCalcSIIKMotionLocals(const NNS_NODE* nodes, const NNS_SIIK_CHAIN* chain,
                             const NNS_MOTION* motion, float frame, int* submotion_index,
                             int advance, const NNS_MTX44* base, NNS_MTX44* root_local,
                             NNS_MTX44* joint_local, NNS_MTX44* effector)
{
    // Each local matrix is its own base, so the base flags change nothing here.
    const auto pose = [&](NNS_MTX44* m, int index) {
        *m = nngUnitMatrix;
        const int next = nnCalcNodeMotionCore(m, nullptr, m, &nodes[index], index, motion,
                                              *submotion_index, frame);
        if (advance)
            *submotion_index = next;
    };
    pose(root_local, chain->root);
    if (chain->joint >= 0)
        pose(joint_local, chain->joint);
    pose(effector, chain->effector);
    const NNS_VEC3 t = {effector->m[12], effector->m[13], effector->m[14]};
    NNS_VEC3 w;
    nnTransformVector(&w, base, &t);
    nnCopyVectorMatrixTranslation(effector, &w);
}

static void _nnChainNodeOut(const NNS_SIIK_PALETTE_WALK* walk, int index, const NNS_MTX44* world)
{
    const NNS_NODE& node = walk->nodes[index];
    if (node.matrix_id >= 0)
        nnMultiplyMatrix(&walk->palette[node.matrix_id], world, &node.inv_init_mtx);
    if (walk->status != nullptr)
        nnCalcClipSetNodeStatus(walk->status, walk->nodes, index, world, walk->root_scale,
                                walk->clip_flags);
}

// Walks the nodes from index on under m; nothing when the stack is full.
static void _nnWalkUnder(const NNS_SIIK_PALETTE_WALK* walk, int index, const NNS_MTX44* m)
{
    if (index < 0)
        return;
    const uint32_t depth = walk->stack->depth;
    nnPushMatrix(walk->stack, m);
    // An unchanged depth is the sign of a refused push; popping after it would remove an entry
    // that belongs to the caller.
    if (walk->stack->depth == depth)
        return;
    walk->walk(index);
    nnPopMatrix(walk->stack);
}

void _nnFinishSIIKPaletteChain(const NNS_SIIK_PALETTE_WALK* walk, const NNS_SIIK_CHAIN* chain,
                               const NNS_MTX44* root, const NNS_MTX44* joint,
                               const NNS_MTX44* effector)
{
    const NNS_NODE* nodes = walk->nodes;
    _nnChainNodeOut(walk, chain->root, root);
    if (chain->joint >= 0)
        _nnChainNodeOut(walk, chain->joint, joint);
    _nnChainNodeOut(walk, chain->effector, effector);

    _nnWalkUnder(walk, nodes[chain->effector].child, effector);
    // The effector's siblings hang under the same parent as the effector, which is the joint for
    // two bones and the root for one.
    _nnWalkUnder(walk, nodes[chain->effector].sibling, chain->joint >= 0 ? joint : root);
    if (chain->joint >= 0)
        _nnWalkUnder(walk, nodes[chain->joint].sibling, root);
    // The walk's own duplicate of the parent's matrix is still on top.
    if (nodes[chain->root].sibling >= 0)
        walk->walk(nodes[chain->root].sibling);
}

int _nnWalkSIIKChainRoot(NNS_MATRIX_STACK* stack, const NNS_NODE* nodes, int index,
                         void (*one_bone)(int root), void (*two_bone)(int root))
{
    NNS_SIIK_CHAIN chain;
    if (!_nnGetSIIKChain(nodes, index, &chain))
        return 0;
    const uint32_t depth = stack->depth;
    nnPushMatrix(stack, nullptr);
    // A full stack returns 1 as well, so the caller does not go on to pose the root as a plain
    // node.
    if (stack->depth == depth)
        return 1;
    if (chain.joint >= 0)
        two_bone(index);
    else
        one_bone(index);
    nnPopMatrix(stack);
    return 1;
}
