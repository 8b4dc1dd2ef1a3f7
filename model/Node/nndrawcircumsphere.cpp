// Bound drawer: walks the node tree like the palette evaluators and draws
// each bound through the 3-D line primitives.
#include "model/Node/nndrawcircumsphere.h"

#include "model/DrawPrim/nndrawprimitive.h"
#include "model/Matrix/nnmatrixfast.h"
#include "model/Matrix/nnmatrixpalette.h"
#include "model/Node/nnclip.h"
#include "model/Node/nnnode.h"
#include "model/System/nnsystem.h"

// Draws the bounding spheres and boxes of an object, its nodes and its meshsets as lines, coloured
// by clip result. Each object drawer checks its input, then either draws the object sphere from
// the root pose alone or stores the walk state in file-wide variables and lets _nnWalk descend the
// tree on a matrix stack. The walk poses a node from its initial values, a TRS list or a motion,
// then draws the bounds selected by the flags. Because that state is shared, one walk must finish
// before another starts.
NNS_RGBA nngObjCircumCol = {1.0f, 1.0f, 1.0f, 0.3f};
NNS_RGBA nngNodeCircumCol[NNCIRCUM_COLOR_NUM] = {
    {0, 1, 0, 0.3f}, {1, 0, 1, 0.3f}, {1, 1, 0, 0.3f}, {1, 1, 1, 0.3f},
    {0, 1, 1, 0.3f}, {1, 0, 0, 0.3f}, {0, 0, 0, 0.3f}, {0, 0, 0, 0},
};
static NNS_RGBA nnsMsstCircumCol[NNCIRCUM_COLOR_NUM] = {
    {0, 1, 0, 0.3f}, {1, 0, 1, 0.3f}, {1, 1, 0, 0.3f}, {1, 1, 1, 0.3f},
    {0, 1, 1, 0.3f}, {1, 0, 0, 0.3f}, {0, 0, 0, 0.3f}, {0, 0, 0, 0},
};

// Twelve edges as pairs of end points: four at z 1, four at z -1 and four joining them. Corners
// lie at 1 and -1, so scaling by half extents gives the box's real size.
const NNS_VEC3 nngClipBoxPoint[NNCLIPBOX_POINT_NUM] = {
    {-1, 1, 1},   {1, 1, 1},   {1, 1, 1},   {1, -1, 1},  {1, -1, 1},  {-1, -1, 1}, {-1, -1, 1}, {-1, 1, 1},
    {-1, 1, 1},   {-1, 1, -1}, {-1, 1, -1}, {1, 1, -1},  {1, 1, -1},  {1, -1, -1}, {1, -1, -1}, {-1, -1, -1},
    {-1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}, {-1, -1, -1}, {1, 1, 1},  {1, 1, -1},  {1, -1, 1},  {1, -1, -1},
};

// How the walk poses each node.
enum _NNE_CIRCUM_POSE {
    _NNE_CIRCUM_POSE_INITIAL,
    _NNE_CIRCUM_POSE_TRSLIST,
    _NNE_CIRCUM_POSE_MOTION,
};

// Filled by _nnStartWalk and the drawer that calls it, then read at every level of the recursion.
// The pointers refer to the caller's data, which must outlive the walk.
static int nnsDrawCsFlag;
static const NNS_MTX44* nnsBaseMtx;
static const NNS_OBJECT* nnsObj;
static const NNS_TRS* nnsTrsList;
static const NNS_NODE* nnsNodeList;
static NNS_MATRIX_STACK* nnsMstk;
static const NNS_MOTION* nnsMot;
static float nnsFrame;
static int nnsSubMotIdx;

static void _nnSetColor(NNS_RGBA* table, int index, float r, float g, float b, float a)
{
    // An index outside the table is ignored.
    if (index >= 0 && index < NNCIRCUM_COLOR_NUM)
        table[index] = {r, g, b, a};
}

void nnSetCircumsphereColor(int kind, int index, float r, float g, float b, float a)
{
    switch (kind) {
    case NNE_CIRCUM_OBJECT:
        // The object has a single colour, so index plays no part here.
        nngObjCircumCol = {r, g, b, a};
        break;
    case NNE_CIRCUM_NODE:
        _nnSetColor(nngNodeCircumCol, index, r, g, b, a);
        break;
    case NNE_CIRCUM_MESHSET:
        _nnSetColor(nnsMsstCircumCol, index, r, g, b, a);
        break;
    default:
        break;
    }
}

// Writes the same colours as nnSetCircumsphereColor, so a change through either name shows in both
// families of drawers.
void nnSetClipBoundColor(int kind, int index, float r, float g, float b, float a)
{
    nnSetCircumsphereColor(kind, index, r, g, b, a);
}

// Maps a state to a colour slot: crossing a side takes 0, hidden 1, outside 2, inside 3 and
// crossing near 5. Crossing far (8), or near and far together (12), falls to the default slot 6.
int nnEstCircumColNum(int state)
{
    switch (state) {
    case 0:
        return 0;
    case 1:
        return 1;
    case 2:
    case 34:
        return 3;
    case 4:
        return 5;
    case 17:
        return 2;
    case 32:
        return 4;
    default:
        return 6;
    }
}

// A clip code as a state: outside (16) becomes 17, so that only it and hidden nodes are odd.
static int _nnClipState(int code)
{
    // Bit 16 survives the addition, so a test for NNE_CLIP_OUTSIDE still works on the state.
    return code == NNE_CLIP_OUTSIDE ? code + 1 : code;
}

void nnDrawCircumsphereCore(const NNS_VEC3* center, float radius, const NNS_MTX44* m, const NNS_RGBA* color,
                            int line)
{
    // Uses the same enlarged radius as nnCalcClip, so the drawing shows the sphere that was
    // tested. A radius of 2 under scales of 1, 3 and 1 is drawn as 6.
    const float r = radius * nnEstimateMatrixScaling(m);
    NNS_VEC3 c;
    nnTransformVector(&c, m, center);
    NNS_MTX44 place;
    // Only the transformed centre enters this matrix. The node's rotation and uneven scale are
    // left out, which keeps the sphere round.
    nnMakeTranslateMatrix(&place, c.x, c.y, c.z);
    nnScaleMatrix(&place, &place, r, r, r);
    nnSetPrimitive3DMatrix(&place);
    nnBeginDrawPrimitiveLine3D(color, line);
    nnDrawPrimitiveLine3D(0, nngCircumPoint, NNCIRCUMPOINT_COUNT);
    nnEndDrawPrimitiveLine3D();
}

void nnDrawClipBoxCore(const NNS_VEC3* center, float ex, float ey, float ez, const NNS_MTX44* m,
                       const NNS_RGBA* color, int line)
{
    NNS_MTX44 place;
    // Unlike the sphere, the box keeps the whole matrix, so it turns and shears with its node as
    // nnCalcClipBox assumes.
    nnTranslateMatrix(&place, m, center->x, center->y, center->z);
    nnScaleMatrix(&place, &place, ex, ey, ez);
    nnSetPrimitive3DMatrix(&place);
    nnBeginDrawPrimitiveLine3D(color, line);
    nnDrawPrimitiveLine3D(0, nngClipBoxPoint, NNCLIPBOX_POINT_NUM);
    nnEndDrawPrimitiveLine3D();
}

// Draws even when the sphere is outside; the colour alone tells the result. A null matrix means
// identity.
void nnDrawClipSphere(const NNS_VEC3* center, float radius, const NNS_MTX44* m)
{
    if (m == nullptr)
        m = &nngUnitMatrix;
    const int state = _nnClipState(nnCalcClip(center, radius, m));
    nnDrawCircumsphereCore(center, radius, m, &nngNodeCircumCol[nnEstCircumColNum(state)], 1);
}

void nnDrawClipBox(const NNS_VEC3* center, float ex, float ey, float ez, const NNS_MTX44* m)
{
    if (m == nullptr)
        m = &nngUnitMatrix;
    const int state = _nnClipState(nnCalcClipBox(center, ex, ey, ez, m));
    nnDrawClipBoxCore(center, ex, ey, ez, m, &nngNodeCircumCol[nnEstCircumColNum(state)], 1);
}

// The object's sphere under node 0's pose p.
static void _nnDrawObjectSphere(const NNS_OBJECT* object, const NNS_MTX44* p)
{
    // Reads node 0 unchecked, so callers must have passed _nnHasNodes first.
    const NNS_NODE* root = &object->nodes[0];
    NNS_MTX44 m = *p;
    // The object's centre is not given relative to the root, so inv_init_mtx is applied before the
    // pose unless the flag says otherwise.
    if (!(root->type & NNE_NODETYPE_WORLD_PALETTE))
        nnMultiplyMatrix(&m, p, &root->inv_init_mtx);
    nnDrawCircumsphereCore(&object->center, object->radius, &m, &nngObjCircumCol, 1);
}

static bool _nnHasNodes(const NNS_OBJECT* object)
{
    return object != nullptr && object->nodes != nullptr && object->node_count > 0;
}

// Node 0's initial pose under base, without the base orientation steps.
static void _nnRootInitialPose(NNS_MTX44* p, const NNS_NODE* root, const NNS_MTX44* base)
{
    *p = *base;
    if (!(root->type & NNE_NODETYPE_NO_TRANSLATION))
        nnTranslateMatrixFast(p, root->translation.x, root->translation.y, root->translation.z);
    if (!(root->type & NNE_NODETYPE_NO_ROTATION))
        nnRotateMatrixFastByOrder(p, &root->rotation, root->type);
    if (!(root->type & NNE_NODETYPE_NO_SCALE))
        nnScaleMatrixFast(p, root->scale.x, root->scale.y, root->scale.z);
}

// The node flags matter only for the base orientation step, which a null base leaves out.
static void _nnApplyTRS(NNS_MTX44* m, const NNS_TRS* trs, uint32_t node_flags, const NNS_MTX44* base)
{
    nnTranslateMatrixFast(m, trs->translation.x, trs->translation.y, trs->translation.z);
    if (base != nullptr)
        _nnApplyNodeBaseOrientation(m, node_flags, base);
    nnQuaternionMatrix(m, m, &trs->rotation);
    nnScaleMatrixFast(m, trs->scale.x, trs->scale.y, trs->scale.z);
}

static void _nnDrawNodeBound(const NNS_NODE* node, const NNS_MTX44* w, uint32_t bits)
{
    const int flags = nnsDrawCsFlag;
    // The same choice between box and sphere as in the node status update, with a drawing flag to
    // force spheres.
    const bool box = (node->type & NNE_NODETYPE_CLIP_BOX) && !(node->type & NNE_NODETYPE_CLIP_BOX_OFF) &&
                     !(flags & NNE_CIRCUM_NODE_SPHERE_ONLY);
    int state;
    // Bit 0x4 marks a node below a hidden tree. Hidden is decided before clipping, so a hidden
    // node keeps state 1 even when it is also out of view.
    if ((node->type & (NNE_NODETYPE_HIDE | NNE_NODETYPE_HIDE_TREE)) || (bits & 0x4))
        state = 1;
    else if (box)
        state = _nnClipState(nnCalcClipBoxNode(node, w));
    else
        state = _nnClipState(nnCalcClip(&node->center, node->radius, w));
    // Hidden (1) and outside (17) are the odd states, so one bit test skips both unless everything
    // is to be drawn.
    if (!(flags & NNE_CIRCUM_DRAW_ALL) && (state & 1))
        return;
    const NNS_RGBA* color = &nngNodeCircumCol[nnEstCircumColNum(state)];
    if (box)
        nnDrawClipBoxCore(&node->center, node->box.x, node->box.y, node->box.z, w, color, 1);
    else
        nnDrawCircumsphereCore(&node->center, node->radius, w, color, 1);
}

// Searches every meshset of the object for those attached to node j, so the cost of a walk grows
// with nodes times meshsets. Hidden flags are not consulted; only the clip result decides.
static void _nnDrawMeshsetBounds(int j, const NNS_NODE* node, const NNS_MTX44* w)
{
    if (node->matrix_id == -1 || nnsObj->subobjs == nullptr)
        return;
    NNS_MTX44 n;
    // Meshset centres are not relative to the node, so they need the node's pose combined with
    // inv_init_mtx.
    nnMultiplyMatrix(&n, w, &node->inv_init_mtx);
    for (int s = 0; s < nnsObj->subobj_count; ++s) {
        const NNS_SUBOBJ* sub = &nnsObj->subobjs[s];
        for (int m = 0; m < sub->meshset_count; ++m) {
            const NNS_MESHSET* ms = &sub->meshsets[m];
            if (ms->node_index != j)
                continue;
            const int code = _nnClipState(nnCalcClip(&ms->center, ms->radius, &n));
            if ((nnsDrawCsFlag & NNE_CIRCUM_DRAW_ALL) || !(code & NNE_CLIP_OUTSIDE))
                nnDrawCircumsphereCore(&ms->center, ms->radius, &n, &nnsMsstCircumCol[nnEstCircumColNum(code)], 1);
        }
    }
}

// Loops over siblings and recurses into children. On entry the stack's current matrix must be the
// pose of the parent of j, or the base for the root.
static void _nnWalk(_NNE_CIRCUM_POSE pose, int j, uint32_t bits)
{
    for (; j >= 0 && j < nnsObj->node_count; j = nnsNodeList[j].sibling) {
        const NNS_NODE* node = &nnsNodeList[j];
        // Each node works on its own copy of the parent's pose. If the push fails, nothing was
        // added, so leaving without a pop keeps the stack balanced, and the rest of this sibling
        // chain goes undrawn.
        if (!_nnPushMatrixDuplicate(nnsMstk))
            return;
        NNS_MTX44* w = nnGetCurrentMatrix(nnsMstk);
        switch (pose) {
        case _NNE_CIRCUM_POSE_INITIAL:
            if (!(node->type & NNE_NODETYPE_NO_TRANSLATION))
                nnTranslateMatrixFast(w, node->translation.x, node->translation.y, node->translation.z);
            // The base orientation step belongs between translation and rotation; _nnApplyTRS
            // keeps the same order.
            _nnApplyNodeBaseOrientation(w, node->type, nnsBaseMtx);
            if (!(node->type & NNE_NODETYPE_NO_ROTATION))
                nnRotateMatrixFastByOrder(w, &node->rotation, node->type);
            if (!(node->type & NNE_NODETYPE_NO_SCALE))
                nnScaleMatrixFast(w, node->scale.x, node->scale.y, node->scale.z);
            break;
        case _NNE_CIRCUM_POSE_TRSLIST:
            _nnApplyTRS(w, &nnsTrsList[j], node->type, nnsBaseMtx);
            break;
        case _NNE_CIRCUM_POSE_MOTION:
            // The returned index feeds the next evaluation, so it travels in walk order: a node,
            // then its children, then its next sibling.
            nnsSubMotIdx = nnCalcNodeMotionCore(w, nullptr, nnsBaseMtx, node, j, nnsMot, nnsSubMotIdx, nnsFrame);
            break;
        }
        if (j == 0 && (nnsDrawCsFlag & NNE_CIRCUM_OBJECT))
            _nnDrawObjectSphere(nnsObj, w);
        // The mark goes into a copy so that it reaches descendants but not siblings. With bits 0,
        // a hide-tree node passes 4 to its children while its next sibling still gets 0.
        uint32_t child_bits = bits;
        if (node->type & NNE_NODETYPE_HIDE_TREE)
            child_bits |= 0x4;
        if (nnsDrawCsFlag & NNE_CIRCUM_NODE)
            _nnDrawNodeBound(node, w, bits);
        if (nnsDrawCsFlag & NNE_CIRCUM_MESHSET)
            _nnDrawMeshsetBounds(j, node, w);
        // The children start from the matrix just built, so this call has to come before the pop.
        if (node->child != -1)
            _nnWalk(pose, node->child, child_bits);
        // Brings back the parent's pose for the next sibling.
        nnPopMatrix(nnsMstk);
    }
}

// Relies on state left by an earlier start of a walk and also visits the siblings that follow
// node_index. The TRS list and motion versions below depend on their own stored data as well.
void nnDrawCircumsphereNode(int node_index, uint32_t bits)
{
    _nnWalk(_NNE_CIRCUM_POSE_INITIAL, node_index, bits);
}

void nnDrawCircumsphereTRSListNode(int node_index, uint32_t bits)
{
    _nnWalk(_NNE_CIRCUM_POSE_TRSLIST, node_index, bits);
}

void nnDrawCircumsphereMotionNode(int node_index, uint32_t bits)
{
    _nnWalk(_NNE_CIRCUM_POSE_MOTION, node_index, bits);
}

// Remembers the walk state and starts the stack at the base.
static void _nnStartWalk(const NNS_OBJECT* object, const NNS_MTX44* base, NNS_MATRIX_STACK* stack, int flags)
{
    nnsDrawCsFlag = flags;
    nnsObj = object;
    nnsNodeList = object->nodes;
    nnsBaseMtx = base;
    nnsMstk = stack;
    // Overwrites the caller's current matrix with the base, and the walk does not put the old one
    // back.
    nnSetCurrentMatrix(stack, base);
}

void nnDrawCircumsphere(const NNS_OBJECT* object, const NNS_MTX44* base, NNS_MATRIX_STACK* stack, int flags)
{
    if (flags == 0 || !_nnHasNodes(object))
        return;
    if (base == nullptr)
        base = &nngUnitMatrix;
    // The object sphere alone needs just the root's pose, so this path works without a stack.
    if (flags == NNE_CIRCUM_OBJECT) {
        NNS_MTX44 p;
        _nnRootInitialPose(&p, &object->nodes[0], base);
        _nnDrawObjectSphere(object, &p);
        return;
    }
    // Any other selection needs the stack; without one nothing is drawn, not even a requested
    // object sphere.
    if (stack == nullptr)
        return;
    _nnStartWalk(object, base, stack, flags);
    nnDrawCircumsphereNode(0, 0);
}

void nnDrawClipBound(const NNS_OBJECT* object, const NNS_MTX44* base, NNS_MATRIX_STACK* stack, int flags)
{
    nnDrawCircumsphere(object, base, stack, flags);
}

// The list is indexed by node number, so it needs an entry for every node the walk reaches. For
// the object sphere alone, the first entry is enough.
void nnDrawCircumsphereTRSList(const NNS_OBJECT* object, const NNS_TRS* trs, const NNS_MTX44* base,
                               NNS_MATRIX_STACK* stack, int flags)
{
    if (flags == 0 || !_nnHasNodes(object) || trs == nullptr)
        return;
    if (base == nullptr)
        base = &nngUnitMatrix;
    if (flags == NNE_CIRCUM_OBJECT) {
        NNS_MTX44 p = *base;
        // The null base leaves out the orientation step, so the node flags can be 0.
        _nnApplyTRS(&p, &trs[0], 0, nullptr);
        _nnDrawObjectSphere(object, &p);
        return;
    }
    if (stack == nullptr)
        return;
    _nnStartWalk(object, base, stack, flags);
    nnsTrsList = trs;
    nnDrawCircumsphereTRSListNode(0, 0);
}

void nnDrawClipBoundTRSList(const NNS_OBJECT* object, const NNS_TRS* trs, const NNS_MTX44* base,
                            NNS_MATRIX_STACK* stack, int flags)
{
    nnDrawCircumsphereTRSList(object, trs, base, stack, flags);
}

void nnDrawCircumsphereMotion(const NNS_OBJECT* object, const NNS_MOTION* motion, float frame,
                              const NNS_MTX44* base, NNS_MATRIX_STACK* stack, int flags)
{
    // A motion that does not animate nodes draws nothing, whereas a frame that cannot be mapped
    // falls back to the initial pose.
    if (flags == 0 || !_nnHasNodes(object) || motion == nullptr || !(motion->type & NNE_MOTIONTYPE_NODE))
        return;
    float mapped;
    if (!nnCalcMotionFrame(&mapped, motion->type, motion->start_frame, motion->end_frame, frame)) {
        nnDrawCircumsphere(object, base, stack, flags);
        return;
    }
    if (base == nullptr)
        base = &nngUnitMatrix;
    if (flags == NNE_CIRCUM_OBJECT) {
        NNS_MTX44 p = *base;
        // A single root evaluation starts from submotion 0 and drops the returned index, leaving
        // the walk's own index untouched.
        nnCalcNodeMotionCore(&p, nullptr, base, &object->nodes[0], 0, motion, 0, mapped);
        _nnDrawObjectSphere(object, &p);
        return;
    }
    if (stack == nullptr)
        return;
    _nnStartWalk(object, base, stack, flags);
    nnsMot = motion;
    nnsFrame = mapped;
    // Must restart at 0 for every walk, since the previous one leaves its last index here.
    nnsSubMotIdx = 0;
    nnDrawCircumsphereMotionNode(0, 0);
}

void nnDrawClipBoundMotion(const NNS_OBJECT* object, const NNS_MOTION* motion, float frame, const NNS_MTX44* base,
                           NNS_MATRIX_STACK* stack, int flags)
{
    nnDrawCircumsphereMotion(object, motion, frame, base, stack, flags);
}
