// Matrix lists, matrix palettes, node matrices and node status lists.
#include "model/Matrix/nnmatrixpalette.h"

#include "model/Matrix/nnmatrixfast.h"
#include "model/Matrix/nnsiik.h"
#include "model/Node/nnclip.h"

// State of one palette walk for the duration of a call.
struct _NNS_PALETTE_WALK {
    // Indexed by a node's matrix_id, not by its node index.
    NNS_MTX44* palette;
    // Indexed by node index; null turns the status work off.
    uint32_t* status;
    // Zero also skips the estimate of root_scale.
    int clip_flags;
    const NNS_NODE* nodes;
    // The caller's stack. Its top holds the parent's world matrix when a node is entered.
    NNS_MATRIX_STACK* stack;
    // Never null once _nnStartWalk has run.
    const NNS_MTX44* base;
    // Filled in only for the motion walk, as are frame and submotion_index.
    const NNS_MOTION* motion;
    // The frame as mapped by nnCalcMotionFrame, not the one the caller passed.
    float frame;
    // Cursor into the motion's data: each nnCalcNodeMotionCore call takes it and returns the value
    // for the next node.
    int submotion_index;
    const NNS_OBJECT* object;
    // Replaced at node 0 when there are both a status list and clip flags.
    float root_scale;
};

// The recursive node functions receive only an index and find the rest here, so one walk of this
// kind can run at a time.
static _NNS_PALETTE_WALK nnsPaletteWalk = {nullptr, nullptr, 0,   nullptr, nullptr, nullptr,
                                           nullptr, 0.0f,    0,   nullptr, 1.0f};
// Kept apart from nnsPaletteWalk, which nnCalcMatrixPaletteMotion uses as well when it falls back
// to the bind pose.
static _NNS_PALETTE_WALK nnsMotionWalk = {nullptr, nullptr, 0,   nullptr, nullptr, nullptr,
                                          nullptr, 0.0f,    0,   nullptr, 1.0f};

// Single node evaluations.
static const NNS_MTX44* nnsNodeBase;
// This and the three below are set by nnCalcNodeMatrixMotion; the bind-pose query sets only
// nnsNodeBase.
static const NNS_OBJECT* nnsNodeObject;
static const NNS_MOTION* nnsNodeMotion;
static float nnsNodeFrame;
// Carried from ancestor to descendant within one query and reset to 0 for the next.
static int nnsNodeSubMotIdx;

// Status list from a palette.
static uint32_t* nnsStatusList;
static const NNS_MTX44* nnsStatusPalette;
static const NNS_NODE* nnsStatusNodes;
static int nnsStatusClipFlags;

// Lets callers pass null for no base transform. The result points at the argument or at the shared
// unit matrix, so it must not be written through.
static const NNS_MTX44* _nnBase(const NNS_MTX44* base)
{
    return base ? base : &nngUnitMatrix;
}

// The node's bind-pose local transform composed onto m (its parent's world).
static void _nnApplyInitialPose(NNS_MTX44* m, const NNS_NODE* node, const NNS_MTX44* base)
{
    const uint32_t flags = node->type;
    if (!(flags & NNE_NODETYPE_NO_TRANSLATION)) {
        // The translation is taken relative to the base instead of the parent and replaces the
        // translation column outright.
        if (flags & NNE_NODETYPE_BASE_POSITION) {
            NNS_VEC3 p;
            nnTransformVector(&p, base, &node->translation);
            nnCopyVectorMatrixTranslation(m, &p);
        } else {
            nnTranslateMatrixFast(m, node->translation.x, node->translation.y,
                                  node->translation.z);
        }
    }
    // Has to follow the translation, which is measured along the parent's axes; this call may
    // replace or rescale those axes.
    _nnApplyNodeBaseOrientation(m, flags, base);
    if (!(flags & NNE_NODETYPE_NO_ROTATION))
        nnRotateMatrixFastByOrder(m, &node->rotation, flags);
    // Scale comes last, so it acts along the node's own rotated axes: parent x T x R x S.
    if (!(flags & NNE_NODETYPE_NO_SCALE))
        nnScaleMatrixFast(m, node->scale.x, node->scale.y, node->scale.z);
}

// Adjusts the inherited 3x3 part before the node's own rotation and scale are applied.
void _nnApplyNodeBaseOrientation(NNS_MTX44* m, uint32_t flags, const NNS_MTX44* base)
{
    // The base's axes replace whatever the parents built up, and the normalising flags are then
    // not looked at.
    if (flags & NNE_NODETYPE_BASE_ORIENTATION) {
        nnCopyMatrix33(m, base);
        return;
    }
    // Removes the scale inherited along this axis while keeping its direction.
    if (flags & NNE_NODETYPE_NORMALIZE_X)
        nnNormalizeColumn(m, 0);
    if (flags & NNE_NODETYPE_NORMALIZE_Y)
        nnNormalizeColumn(m, 1);
    if (flags & NNE_NODETYPE_NORMALIZE_Z)
        nnNormalizeColumn(m, 2);
}

// Stores either the world matrix itself or world x inverse bind, which carries bind-pose vertices
// to the current pose. Nodes with a negative matrix_id own no slot.
void _nnWriteMatrixPaletteSlot(NNS_MTX44* palette, const NNS_NODE* node, const NNS_MTX44* world)
{
    if (node->matrix_id < 0)
        return;
    if (node->type & NNE_NODETYPE_WORLD_PALETTE)
        palette[node->matrix_id] = *world;
    else
        nnMultiplyMatrix(&palette[node->matrix_id], world, &node->inv_init_mtx);
}

static void _nnWalkStatus(_NNS_PALETTE_WALK* w, int index, const NNS_MTX44* m, int hide)
{
    if (w->status == nullptr)
        return;
    // Estimated before the clip call, so the root and the nodes after it share one scale. This
    // relies on node 0 being visited first.
    if (index == 0 && w->clip_flags != 0)
        w->root_scale = nnEstimateMatrixScaling(m);
    if (hide)
        w->status[index] |= NNE_NODESTATUS_HIDE;
    nnCalcClipSetNodeStatus(w->status, w->nodes, index, m, w->root_scale, w->clip_flags);
}

// Success is judged by the stack depth: if it has not changed, nothing was pushed and the caller
// must not pop.
bool _nnPushMatrixDuplicate(NNS_MATRIX_STACK* stack)
{
    const uint32_t depth = stack->depth;
    nnPushMatrix(stack, nullptr);
    return stack->depth != depth;
}

void nnCalcMatrixList(NNS_MTX44* list, const NNS_OBJECT* object, const NNS_MTX44* base)
{
    base = _nnBase(base);
    const NNS_NODE* nodes = object->nodes;
    for (int i = 0; i < object->node_count; ++i) {
        // A parent must come before its children in the node array, since its finished entry is
        // the starting point here: a node with parent 0 begins as a copy of list[0].
        list[i] = nodes[i].parent < 0 ? *base : list[nodes[i].parent];
        _nnApplyInitialPose(&list[i], &nodes[i], base);
    }
}

void nnCalcMatrixListMotion(NNS_MTX44* list, const NNS_OBJECT* object, const NNS_MOTION* motion,
                            float frame, const NNS_MTX44* base)
{
    // A motion without node data leaves list as it was.
    if (!(motion->type & NNE_MOTIONTYPE_NODE))
        return;
    float mapped;
    // When the motion does not play at this frame, the list gets the bind pose instead.
    if (nnCalcMotionFrame(&mapped, motion->type, motion->start_frame, motion->end_frame, frame))
        nnCalcMatrixListMotionNode(list, object, _nnBase(base), motion, mapped);
    else
        nnCalcMatrixList(list, object, base);
}

int nnCalcMatrixListMotionNode(NNS_MTX44* list, const NNS_OBJECT* object, const NNS_MTX44* base,
                               const NNS_MOTION* motion, float frame)
{
    const int count = object->node_count;
    if (count <= 0)
        return 0;
    const NNS_NODE* nodes = object->nodes;
    // Node 0 starts from base whatever its parent field says, and it is not tested for a chain.
    // base must not be null here.
    list[0] = *base;
    int index = nnCalcNodeMotionCore(&list[0], nullptr, base, &nodes[0], 0, motion, 0, frame);
    if (count == 1)
        return index;
    for (int i = 1; i < count; ++i) {
        const NNS_NODE& node = nodes[i];
        NNS_SIIK_CHAIN chain;
        // A chain is solved as a whole when its root is reached. joint is negative for a one-bone
        // chain, which has only root and effector.
        if (_nnGetSIIKChain(nodes, i, &chain)) {
            // The solver expects the parent's world matrix in the root's entry and overwrites it
            // with the root's own.
            list[i] = list[node.parent];
            if (chain.joint >= 0)
                nnCalcMatrixListMotionNode2BoneSIIK(list, object, base, i, index, motion, frame);
            else
                nnCalcMatrixListMotionNode1BoneSIIK(list, object, base, i, index, motion, frame);
            continue;
        }
        // The entries of joint and effector were written along with their root; evaluating them
        // again would overwrite the solved matrices.
        if (_nnIsSIIKChainMember(nodes, i))
            continue;
        list[i] = list[node.parent];
        // The cursor passes from node to node. Chains get it by value, so the node after a chain
        // continues from the position before it.
        index = nnCalcNodeMotionCore(&list[i], nullptr, base, &node, i, motion, index, frame);
    }
    return count;
}

// The chain rooted at root, solved onto the root's entry (which holds the
// parent's world matrix); writes the entries of the whole chain.
static void _nnMatrixListMotionChain(NNS_MTX44* list, const NNS_OBJECT* object,
                                     const NNS_MTX44* base, int root, int submotion_index,
                                     const NNS_MOTION* motion, float frame)
{
    // Does nothing when root does not start a chain.
    NNS_SIIK_CHAIN chain;
    if (!_nnGetSIIKChain(object->nodes, root, &chain))
        return;
    NNS_MTX44 lr, lj, joint, effector;
    // Evaluates the animated transforms of the chain's nodes before solving; the cursor advanced
    // here is this function's own copy.
    _nnCalcSIIKMotionLocals(object->nodes, &chain, motion, frame, &submotion_index, 0, base, &lr,
                            &lj, &effector);
    _nnSolveSIIKChain(object->nodes, &chain, &list[root], &lr, &joint, &lj, &effector, base);
    // A one-bone chain has no joint entry to write.
    if (chain.joint >= 0)
        list[chain.joint] = joint;
    list[chain.effector] = effector;
}

// The one-bone and two-bone entry points run the same code; the number of bones comes from the
// chain found at root.
void nnCalcMatrixListMotionNode1BoneSIIK(NNS_MTX44* list, const NNS_OBJECT* object,
                                         const NNS_MTX44* base, int root, int submotion_index,
                                         const NNS_MOTION* motion, float frame)
{
    _nnMatrixListMotionChain(list, object, _nnBase(base), root, submotion_index, motion, frame);
}

void nnCalcMatrixListMotionNode2BoneSIIK(NNS_MTX44* list, const NNS_OBJECT* object,
                                         const NNS_MTX44* base, int root, int submotion_index,
                                         const NNS_MOTION* motion, float frame)
{
    _nnMatrixListMotionChain(list, object, _nnBase(base), root, submotion_index, motion, frame);
}

// Leaves motion, frame, submotion_index and root_scale alone; the motion walk sets the first three
// itself.
static void _nnStartWalk(_NNS_PALETTE_WALK* w, NNS_MTX44* palette, uint32_t* status,
                         const NNS_OBJECT* object, const NNS_MTX44* base, NNS_MATRIX_STACK* stack,
                         int clip_flags)
{
    w->palette = palette;
    w->status = status;
    w->clip_flags = clip_flags;
    w->nodes = object->nodes;
    w->stack = stack;
    w->base = _nnBase(base);
    w->object = object;
}

void nnCalcMatrixPalette(NNS_MTX44* palette, uint32_t* status, const NNS_OBJECT* object,
                         const NNS_MTX44* base, NNS_MATRIX_STACK* stack, int clip_flags)
{
    _NNS_PALETTE_WALK* w = &nnsPaletteWalk;
    _nnStartWalk(w, palette, status, object, base, stack, clip_flags);
    // The base becomes the top of the stack, where the root node finds it as its parent matrix.
    nnSetCurrentMatrix(stack, w->base);
    if (object->node_count > 0)
        nnCalcMatrixPaletteNode(0);
}

// Siblings are handled by the loop and children by recursion, so call depth and stack use follow
// the depth of the tree, not the number of nodes.
void nnCalcMatrixPaletteNode(int node_index)
{
    _NNS_PALETTE_WALK* w = &nnsPaletteWalk;
    for (int i = node_index; i >= 0; i = w->nodes[i].sibling) {
        const NNS_NODE* node = &w->nodes[i];
        // A failed push ends this sibling list with nothing to pop; the callers above still pop
        // their own entries, so the stack stays balanced.
        if (!_nnPushMatrixDuplicate(w->stack))
            return;
        NNS_MTX44* m = nnGetCurrentMatrix(w->stack);
        // m starts as a copy of the parent's world matrix and becomes the node's own.
        _nnApplyInitialPose(m, node, w->base);
        _nnWriteMatrixPaletteSlot(w->palette, node, m);
        _nnWalkStatus(w, i, m, 0);
        // Before the pop, because the children take the top of the stack as their parent.
        if (node->child >= 0)
            nnCalcMatrixPaletteNode(node->child);
        nnPopMatrix(w->stack);
    }
}

void nnCalcMatrixPaletteMotion(NNS_MTX44* palette, uint32_t* status, const NNS_OBJECT* object,
                               const NNS_MOTION* motion, float frame, const NNS_MTX44* base,
                               NNS_MATRIX_STACK* stack, int clip_flags)
{
    if (!(motion->type & NNE_MOTIONTYPE_NODE))
        return;
    _NNS_PALETTE_WALK* w = &nnsMotionWalk;
    // Each evaluation begins at the start of the motion's data.
    w->submotion_index = 0;
    float mapped;
    const int plays =
        nnCalcMotionFrame(&mapped, motion->type, motion->start_frame, motion->end_frame, frame);
    _nnStartWalk(w, palette, status, object, base, stack, clip_flags);
    w->motion = motion;
    w->frame = mapped;
    // Set ahead of the fallback below, so it names this object in either case.
    nngCurrentMotionObject = object;
    if (!plays) {
        // Bind pose for a frame at which the motion does not play; this runs on nnsPaletteWalk.
        nnCalcMatrixPalette(palette, status, object, base, stack, clip_flags);
        return;
    }
    nnSetCurrentMatrix(stack, w->base);
    if (object->node_count > 0)
        nnCalcMatrixPaletteMotionNode(0);
}

void nnCalcMatrixPaletteMotionNode(int node_index)
{
    _NNS_PALETTE_WALK* w = &nnsMotionWalk;
    for (int i = node_index; i >= 0; i = w->nodes[i].sibling) {
        const NNS_NODE* node = &w->nodes[i];
        // A chain step also walks the siblings of its root.
        if (_nnWalkSIIKChainRoot(w->stack, w->nodes, i, nnCalcMatrixPaletteMotionNode1BoneSIIK,
                                 nnCalcMatrixPaletteMotionNode2BoneSIIK))
            return;
        if (!_nnPushMatrixDuplicate(w->stack))
            return;
        NNS_MTX44* m = nnGetCurrentMatrix(w->stack);
        int hide;
        // The call also fills hide. Since the cursor is carried along, the visiting order of nodes
        // is part of the evaluation and should not be changed lightly.
        w->submotion_index = nnCalcNodeMotionCore(m, &hide, w->base, node, i, w->motion,
                                                  w->submotion_index, w->frame);
        _nnWriteMatrixPaletteSlot(w->palette, node, m);
        _nnWalkStatus(w, i, m, hide);
        // A hidden node's children are still walked; hide marks only the node itself.
        if (node->child >= 0)
            nnCalcMatrixPaletteMotionNode(node->child);
        nnPopMatrix(w->stack);
    }
}

static void _nnPaletteMotionChain(int root)
{
    _NNS_PALETTE_WALK* w = &nnsMotionWalk;
    NNS_SIIK_CHAIN chain;
    if (!_nnGetSIIKChain(w->nodes, root, &chain))
        return;
    // A copy, because the solver turns it into the root's world matrix while the stack top must
    // keep the parent's for the siblings.
    NNS_MTX44 parent = *nnGetCurrentMatrix(w->stack);
    NNS_MTX44 lr, lj, joint, effector;
    // Unlike the list version, this advances the walk's own cursor, so later nodes continue after
    // the chain.
    _nnCalcSIIKMotionLocals(w->nodes, &chain, w->motion, w->frame, &w->submotion_index, 1, w->base,
                            &lr, &lj, &effector);
    _nnSolveSIIKChain(w->nodes, &chain, &parent, &lr, &joint, &lj, &effector, w->base);
    // Hands over the walk's state by value, with nnCalcMatrixPaletteMotionNode as the way back
    // into the ordinary walk for nodes beyond the chain.
    const NNS_SIIK_PALETTE_WALK walk = {w->palette,   w->status,     w->nodes,
                                        w->stack,     w->root_scale, w->clip_flags,
                                        nnCalcMatrixPaletteMotionNode};
    _nnFinishSIIKPaletteChain(&walk, &chain, &parent, &joint, &effector);
}

// Has the same body as the two-bone function; the pair fills the two callback arguments of
// _nnWalkSIIKChainRoot.
void nnCalcMatrixPaletteMotionNode1BoneSIIK(int root)
{
    _nnPaletteMotionChain(root);
}

void nnCalcMatrixPaletteMotionNode2BoneSIIK(int root)
{
    _nnPaletteMotionChain(root);
}

// list is indexed by node and palette by matrix_id, so nodes without a slot drop out.
void nnCalcMatrixPaletteMatrixList(NNS_MTX44* palette, const NNS_OBJECT* object,
                                   const NNS_MTX44* list, const NNS_MTX44* base)
{
    for (int i = 0; i < object->node_count; ++i) {
        const NNS_NODE* node = &object->nodes[i];
        // Tested here as well as in _nnWriteMatrixPaletteSlot, to save the product with base.
        if (node->matrix_id < 0)
            continue;
        // Without a base the list entries are used directly as world matrices.
        if (base == nullptr) {
            _nnWriteMatrixPaletteSlot(palette, node, &list[i]);
        } else {
            NNS_MTX44 world;
            nnMultiplyMatrix(&world, base, &list[i]);
            _nnWriteMatrixPaletteSlot(palette, node, &world);
        }
    }
}

void nnCalcMultiplyMatrices(NNS_MTX44* dst, const NNS_MTX44* m, const NNS_MTX44* src, int count)
{
    // m may lie inside dst: without the copy, writing dst[0] could change the left factor for the
    // remaining products.
    const NNS_MTX44 left = *m;
    for (int k = 0; k < count; ++k) {
        // A null src stands for unit matrices, so each output is simply m.
        if (src == nullptr)
            dst[k] = left;
        else
            nnMultiplyMatrix(&dst[k], &left, &src[k]);
    }
}

// Works on finished palettes because m x (W x B) = (m x W) x B: the slots can be moved without
// going back to the inverse bind matrices.
void nnCalcMatrixPaletteMultiplyMatrix(NNS_MTX44* dst, const NNS_MTX44* m, const NNS_MTX44* src,
                                       int count)
{
    nnCalcMultiplyMatrices(dst, m, src, count);
}

void nnCalcMatrixListMultiplyMatrix(NNS_MTX44* dst, const NNS_MTX44* m, const NNS_MTX44* src,
                                    int count)
{
    nnCalcMultiplyMatrices(dst, m, src, count);
}

void nnCalcNodeMatrix(NNS_MTX44* dst, const NNS_OBJECT* object, int node_index,
                      const NNS_MTX44* base)
{
    // Kept in a static because the recursion below passes only dst, object and index.
    nnsNodeBase = _nnBase(base);
    *dst = *nnsNodeBase;
    nnCalcNodeMatrixNode(dst, object, node_index);
}

// Climbs to the root first and applies the poses on the way back: for node 5 with parent 2 and
// grandparent 0, dst goes through 0, 2, then 5. dst must hold the base on entry and nnsNodeBase
// must be set.
void nnCalcNodeMatrixNode(NNS_MTX44* dst, const NNS_OBJECT* object, int node_index)
{
    const NNS_NODE* node = &object->nodes[node_index];
    if (node->parent >= 0)
        nnCalcNodeMatrixNode(dst, object, node->parent);
    _nnApplyInitialPose(dst, node, nnsNodeBase);
}

void nnCalcNodeMatrixMotion(NNS_MTX44* dst, const NNS_OBJECT* object, int node_index,
                            const NNS_MOTION* motion, float frame, const NNS_MTX44* base)
{
    if (!(motion->type & NNE_MOTIONTYPE_NODE))
        return;
    float mapped;
    // Outside the motion's playing range the node takes its bind pose.
    if (!nnCalcMotionFrame(&mapped, motion->type, motion->start_frame, motion->end_frame, frame)) {
        nnCalcNodeMatrix(dst, object, node_index, base);
        return;
    }
    nnsNodeBase = _nnBase(base);
    nnsNodeObject = object;
    nnsNodeMotion = motion;
    nnsNodeFrame = mapped;
    nnsNodeSubMotIdx = 0;
    *dst = *nnsNodeBase;
    nnCalcNodeMatrixMotionNode(dst, node_index);
}

void nnCalcNodeMatrixMotionNode(NNS_MTX44* dst, int node_index)
{
    const NNS_NODE* nodes = nnsNodeObject->nodes;
    NNS_SIIK_CHAIN chain;
    // A chain node cannot be evaluated alone, so the whole chain is solved and the recursion
    // resumes above the chain's root, not at the node's direct parent.
    if (_nnFindSIIKChainOf(nodes, node_index, &chain)) {
        if (nodes[chain.root].parent >= 0)
            nnCalcNodeMatrixMotionNode(dst, nodes[chain.root].parent);
        NNS_MTX44 lr, lj, joint, effector;
        _nnCalcSIIKMotionLocals(nodes, &chain, nnsNodeMotion, nnsNodeFrame, &nnsNodeSubMotIdx, 1,
                                nnsNodeBase, &lr, &lj, &effector);
        // dst goes in as the matrix of the root's parent and comes out as the root's own, which is
        // already the answer when the root was asked for.
        _nnSolveSIIKChain(nodes, &chain, dst, &lr, &joint, &lj, &effector, nnsNodeBase);
        if (node_index == chain.joint)
            *dst = joint;
        else if (node_index == chain.effector)
            *dst = effector;
        return;
    }
    const NNS_NODE* node = &nodes[node_index];
    if (node->parent >= 0)
        nnCalcNodeMatrixMotionNode(dst, node->parent);
    // No hide flag is wanted here, hence the null argument.
    nnsNodeSubMotIdx = nnCalcNodeMotionCore(dst, nullptr, nnsNodeBase, node, node_index,
                                            nnsNodeMotion, nnsNodeSubMotIdx, nnsNodeFrame);
}

// World matrix of a node whose palette slot holds W x inverse bind matrix.
static void _nnUndoInverseBind(NNS_MTX44* world, const NNS_MTX44* slot, const NNS_NODE* node)
{
    NNS_MTX44 bind;
    // The flag selects the inverse meant for orthogonal matrices; other nodes need the general
    // one.
    if (node->type & NNE_NODETYPE_INVBIND_ORTHO)
        nnInvertOrthoMatrix(&bind, &node->inv_init_mtx);
    else
        nnInvertMatrix(&bind, &node->inv_init_mtx);
    // (W x B) x inverse(B) = W.
    nnMultiplyMatrix(world, slot, &bind);
}

void nnCalcNodeStatusListInitialPose(uint32_t* status, const NNS_OBJECT* object,
                                     const NNS_MTX44* base, int clip_flags)
{
    nnCalcNodeStatusListInitialPose2(status, nullptr, object, base, clip_flags);
}

// Needs no walk through parents: each bind-pose world matrix is recovered from the node's own
// inverse bind matrix, so the order of nodes matters only for node 0.
void nnCalcNodeStatusListInitialPose2(uint32_t* status, float* depth, const NNS_OBJECT* object,
                                      const NNS_MTX44* base, int clip_flags)
{
    base = _nnBase(base);
    float root_scale = 1.0f;
    for (int i = 0; i < object->node_count; ++i) {
        const NNS_NODE* node = &object->nodes[i];
        NNS_MTX44 world;
        if (node->type & NNE_NODETYPE_WORLD_PALETTE) {
            world = *base;
        } else if (node->type & NNE_NODETYPE_INVBIND_TRANSLATION) {
            // base x translate(-t) for the pure translation t.
            world = *base;
            // inv_init_mtx holds the inverse, so the node sits at -t. With a unit base and t =
            // (-3, 0, 0), the world position is (3, 0, 0).
            const float* t = &node->inv_init_mtx.m[12];
            for (int r = 0; r < 3; ++r)
                world.m[12 + r] -= base->m[r] * t[0] + base->m[4 + r] * t[1] + base->m[8 + r] * t[2];
        } else {
            _nnUndoInverseBind(&world, base, node);
        }
        // Node 0 is tested with a scale of 1; the estimate below applies from node 1 on, whereas
        // _nnWalkStatus uses its estimate for node 0 too.
        nnCalcClipSetNodeStatus2(status, depth, object->nodes, i, &world, root_scale, clip_flags);
        if (i == 0 && clip_flags != 0)
            root_scale = nnEstimateMatrixScaling(&world);
    }
}

// Rebuilds world matrices from a finished palette, so no matrix stack is needed. The arguments go
// into statics that the recursion reads, so only one such walk can run at a time.
void nnCalcNodeStatusListMatrixPalette(uint32_t* status, const NNS_MTX44* palette,
                                       const NNS_OBJECT* object, int clip_flags)
{
    nnsStatusList = status;
    nnsStatusPalette = palette;
    nnsStatusNodes = object->nodes;
    nnsStatusClipFlags = clip_flags;
    if (object->node_count > 0)
        nnCalcNodeStatusListMatrixPaletteNode(0);
}

void nnCalcNodeStatusListMatrixPaletteNode(int node_index)
{
    for (int i = node_index; i >= 0; i = nnsStatusNodes[i].sibling) {
        const NNS_NODE* node = &nnsStatusNodes[i];
        // Without a slot there is no matrix to test: the node's status is left as it was, but its
        // children are still visited.
        if (node->matrix_id >= 0) {
            const NNS_MTX44* slot = &nnsStatusPalette[node->matrix_id];
            NNS_MTX44 world;
            if (node->type & NNE_NODETYPE_WORLD_PALETTE)
                world = *slot;
            else
                _nnUndoInverseBind(&world, slot, node);
            // No scale is estimated here, so nodes are tested with 1 whatever scale the palette
            // contains.
            nnCalcClipSetNodeStatus(nnsStatusList, nnsStatusNodes, i, &world, 1.0f,
                                    nnsStatusClipFlags);
        }
        if (node->child >= 0)
            nnCalcNodeStatusListMatrixPaletteNode(node->child);
    }
}
