// View-volume clipping against the clip records and side planes.
#include "model/Node/nnclip.h"

#include <cmath>

#include "model/Matrix/nnmatrixfast.h"
#include "model/System/nnsystem.h"

// Tests bounding spheres and boxes against the near and far distances and four side planes, and
// turns the answers into clip codes, object results or node status bits. The sphere and box tests
// move the centre through the matrix, work out how far the bound reaches towards each limit, and
// hand both to _nnClipTest, which reads the projection from shared globals. The status update
// keeps its lists in these file-wide pointers so that flags can spread down a subtree; the lists
// must stay valid for any later nnSetUpNodeStatusListFlag call.
static uint32_t* nnsNodeStatList;
static float* nnsNodeDepth;
static const NNS_NODE* nnsNodeList;

// Effective radii of one test: along z, per side plane (top, bottom, right,
// left) for perspective projections, along x and y for orthographic ones.
struct NNClipRadii {
    // A sphere puts its radius in every field, while a box has a separate reach for each
    // direction.
    float z;
    float plane[4];
    float x, y;
};

// Expects a view-space centre, where visible points have z from -near_z down to -far_z. Crossing
// just a side gives 0, crossing near gives 4, far 8 and both 12, so 0 must not be read as outside.
static int _nnClipTest(float x, float y, float z, const NNClipRadii& r)
{
    const float near_z = nngClip3d.near_z;
    const float far_z = nngClip3d.far_z;
    // With near_z 1 and far_z 100, a radius of 0.5 at z -0.4 reaches back to -0.9, still above -1,
    // and is outside. At z -0.8 it spans -1.3 to -0.3 and crosses the near plane.
    if (z - r.z > -near_z || z + r.z < -far_z)
        return NNE_CLIP_OUTSIDE;
    const int cross_near = (z + r.z > -near_z) ? 1 : 0;
    const int cross_far = (z - r.z < -far_z) ? 1 : 0;
    bool cross_side = false;
    const NNS_CLIP_PLANE* pl = nngClipPlane;
    if (nngProjectionType == NNE_PROJECTION_ORTHOGRAPHIC) {
        // An orthographic side does not move with z, so p + q is compared directly with x or y.
        const float top = pl[NNE_CLIP_PLANE_TOP].p + pl[NNE_CLIP_PLANE_TOP].q;
        const float bottom = pl[NNE_CLIP_PLANE_BOTTOM].p + pl[NNE_CLIP_PLANE_BOTTOM].q;
        const float right = pl[NNE_CLIP_PLANE_RIGHT].p + pl[NNE_CLIP_PLANE_RIGHT].q;
        const float left = pl[NNE_CLIP_PLANE_LEFT].p + pl[NNE_CLIP_PLANE_LEFT].q;
        if (y - r.y > top || y + r.y < bottom || x - r.x > right || x + r.x < left)
            return NNE_CLIP_OUTSIDE;
        cross_side = y + r.y > top || y - r.y < bottom || x + r.x > right || x - r.x < left;
    } else {
        static const int order[4] = {NNE_CLIP_PLANE_RIGHT, NNE_CLIP_PLANE_LEFT, NNE_CLIP_PLANE_TOP,
                                     NNE_CLIP_PLANE_BOTTOM};
        for (int i : order) {
            const float axis = (i == NNE_CLIP_PLANE_RIGHT || i == NNE_CLIP_PLANE_LEFT) ? x : y;
            // The distance d grows outwards from the plane. For a radius of 2, a d of 3 is
            // outside, 1 crosses and -3 is within.
            const float d = pl[i].p * axis + pl[i].q * z;
            if (d > r.plane[i])
                return NNE_CLIP_OUTSIDE;
            // A crossing does not end the loop, because a later plane can still put the bound
            // outside.
            if (d > -r.plane[i])
                cross_side = true;
        }
    }
    if (!cross_near && !cross_far && !cross_side)
        return NNE_CLIP_INSIDE;
    return NNE_CLIP_CROSS_NEAR * cross_near + NNE_CLIP_CROSS_FAR * cross_far;
}

static void _nnTransformPoint(const NNS_MTX44* m, const NNS_VEC3* c, float* x, float* y, float* z)
{
    const float* e = m->m;
    *x = e[0] * c->x + e[4] * c->y + e[8] * c->z + e[12];
    *y = e[1] * c->x + e[5] * c->y + e[9] * c->z + e[13];
    *z = e[2] * c->x + e[6] * c->y + e[10] * c->z + e[14];
}

static int _nnClipSphere(const NNS_VEC3* center, float radius, const NNS_MTX44* m, float* depth)
{
    float x, y, z;
    _nnTransformPoint(m, center, &x, &y, &z);
    // Written before the test, so an outside result still delivers a depth.
    if (depth != nullptr)
        *depth = z - radius;
    const NNClipRadii r = {radius, {radius, radius, radius, radius}, radius, radius};
    return _nnClipTest(x, y, z, r);
}

// Takes the longest squared column plus twice the largest column dot product, which covers shear
// as well as scale. Scales of 2, 3 and 1 without shear give exactly 3; columns (1,0,0), (1,1,0)
// and (0,0,1) give sqrt(2 + 2) = 2, above the true stretch of about 1.62.
float nnEstimateMatrixScaling(const NNS_MTX44* m)
{
    const float* e = m->m;
    const NNS_VEC3 a = {e[0], e[1], e[2]};
    const NNS_VEC3 b = {e[4], e[5], e[6]};
    const NNS_VEC3 c = {e[8], e[9], e[10]};
    float len = nnLengthSqVector(&a);
    len = std::fmax(len, nnLengthSqVector(&b));
    len = std::fmax(len, nnLengthSqVector(&c));
    float dot = std::fabs(nnDotProductVector(&a, &b));
    dot = std::fmax(dot, std::fabs(nnDotProductVector(&a, &c)));
    dot = std::fmax(dot, std::fabs(nnDotProductVector(&b, &c)));
    return std::sqrt(len + 2.0f * dot);
}

int nnCalcClipCore(const NNS_VEC3* center, float radius, const NNS_MTX44* m)
{
    return _nnClipSphere(center, radius, m, nullptr);
}

int nnCalcClipCore2(const NNS_VEC3* center, float radius, const NNS_MTX44* m, float* depth)
{
    return _nnClipSphere(center, radius, m, depth);
}

int nnCalcClip(const NNS_VEC3* center, float radius, const NNS_MTX44* m)
{
    return nnCalcClip2(center, radius, m, nullptr);
}

int nnCalcClip2(const NNS_VEC3* center, float radius, const NNS_MTX44* m, float* depth)
{
    // A zero radius counts as crossing, so such a bound is not culled; depth is left unwritten.
    if (radius == 0.0f)
        return NNE_CLIP_CROSS;
    return _nnClipSphere(center, radius * nnEstimateMatrixScaling(m), m, depth);
}

int nnCalcClipUniformScale(const NNS_VEC3* center, float radius, const NNS_MTX44* m, float scale)
{
    return nnCalcClipUniformScale2(center, radius, m, scale, nullptr);
}

// Uses the caller's scale instead of the estimate. If it is smaller than the matrix's real
// stretch, a visible bound can come out as outside.
int nnCalcClipUniformScale2(const NNS_VEC3* center, float radius, const NNS_MTX44* m, float scale,
                            float* depth)
{
    if (radius == 0.0f)
        return NNE_CLIP_CROSS;
    return _nnClipSphere(center, radius * scale, m, depth);
}

int nnCalcClipBox2(const NNS_VEC3* center, float ex, float ey, float ez, const NNS_MTX44* m,
                   float* depth)
{
    const float* e = m->m;
    float x, y, z;
    _nnTransformPoint(m, center, &x, &y, &z);
    NNClipRadii r;
    // The reach along a view axis is the sum of what the three box axes contribute to it. A box
    // with ex and ey of 1, turned 45 degrees about z, reaches 0.707 + 0.707 = 1.414 along x.
    r.z = std::fabs(e[2] * ex) + std::fabs(e[6] * ey) + std::fabs(e[10] * ez);
    r.x = std::fabs(e[0] * ex) + std::fabs(e[4] * ey) + std::fabs(e[8] * ez);
    r.y = std::fabs(e[1] * ex) + std::fabs(e[5] * ey) + std::fabs(e[9] * ez);
    for (int i = 0; i < 4; ++i) {
        const float p = nngClipPlane[i].p;
        const float q = nngClipPlane[i].q;
        const int row = (i == NNE_CLIP_PLANE_RIGHT || i == NNE_CLIP_PLANE_LEFT) ? 0 : 1;
        // Projects the box axes on the plane's own direction, which gives a tighter reach than a
        // sphere around the corners. The extents stand outside the absolute values, so they must
        // not be negative.
        r.plane[i] = std::fabs(p * e[row] + q * e[2]) * ex + std::fabs(p * e[4 + row] + q * e[6]) * ey +
                     std::fabs(p * e[8 + row] + q * e[10]) * ez;
    }
    if (depth != nullptr)
        *depth = z + r.z;
    return _nnClipTest(x, y, z, r);
}

int nnCalcClipBox(const NNS_VEC3* center, float ex, float ey, float ez, const NNS_MTX44* m)
{
    return nnCalcClipBox2(center, ex, ey, ez, m, nullptr);
}

int nnCalcClipBoxNode2(const NNS_NODE* node, const NNS_MTX44* m, float* depth)
{
    return nnCalcClipBox2(&node->center, node->box.x, node->box.y, node->box.z, m, depth);
}

int nnCalcClipBoxNode(const NNS_NODE* node, const NNS_MTX44* m)
{
    return nnCalcClipBoxNode2(node, m, nullptr);
}

// Folds the near and far crossing codes into 0, along with a zero radius.
static int _nnObjectClipResult(const NNS_OBJECT* object, const NNS_MTX44* m)
{
    const int c = nnCalcClip(&object->center, object->radius, m);
    if (c == NNE_CLIP_OUTSIDE)
        return 1;
    return (c == NNE_CLIP_INSIDE) ? 2 : 0;
}

int nnCheckObjectClip(const NNS_OBJECT* object, const NNS_MTX44* base)
{
    NNS_MTX44 m = base ? *base : nngUnitMatrix;
    if (object->node_count > 0 && object->nodes != nullptr) {
        const NNS_NODE& n = object->nodes[0];
        if (!(n.type & NNE_NODETYPE_NO_TRANSLATION))
            nnTranslateMatrixFast(&m, n.translation.x, n.translation.y, n.translation.z);
        if (!(n.type & NNE_NODETYPE_NO_ROTATION))
            nnRotateMatrixFastByOrder(&m, &n.rotation, n.type);
        // The object's centre is not relative to the root node, so the root's pose is combined
        // with inv_init_mtx before the centre goes through it.
        if (!(n.type & NNE_NODETYPE_WORLD_PALETTE))
            nnMultiplyMatrix(&m, &m, &n.inv_init_mtx);
    }
    return _nnObjectClipResult(object, &m);
}

// Expects a frame already mapped by nnCalcMotionFrame, and nngSubMotIdx set to 0 before the root
// is evaluated.
int nnCheckObjectClipMotionCore(const NNS_OBJECT* object, const NNS_MOTION* motion, float frame,
                                const NNS_MTX44* base)
{
    NNS_MTX44 m = base ? *base : nngUnitMatrix;
    if (object->node_count > 0 && object->nodes != nullptr)
        nngSubMotIdx = nnCalcNodeMotionCore(&m, nullptr, base, &object->nodes[0], 0, motion,
                                            nngSubMotIdx, frame);
    return _nnObjectClipResult(object, &m);
}

int nnCheckObjectClipMotion(const NNS_OBJECT* object, const NNS_MOTION* motion, float frame,
                            const NNS_MTX44* base)
{
    if (motion == nullptr)
        return nnCheckObjectClip(object, base);
    // The -1 is non-zero like the outside and inside results, so callers must compare values
    // rather than test for zero.
    if (!(motion->type & NNE_MOTIONTYPE_NODE))
        return -1;
    nngSubMotIdx = 0;
    float mapped;
    // When the frame cannot be mapped, the root's initial pose is used instead.
    if (!nnCalcMotionFrame(&mapped, motion->type, motion->start_frame, motion->end_frame, frame))
        return nnCheckObjectClip(object, base);
    return nnCheckObjectClipMotionCore(object, motion, mapped, base);
}

// Starts at the first child, so the node itself and its siblings stay unmarked.
static void _nnAddSubtree(int index, uint32_t bits)
{
    const int child = nnsNodeList[index].child;
    if (child != -1)
        nnSetUpNodeStatusListFlag(child, bits);
}

void nnSetUpNodeStatusListFlag(int index, uint32_t bits)
{
    if (nnsNodeStatList == nullptr || nnsNodeList == nullptr)
        return;
    // The loop runs along siblings and _nnAddSubtree recurses into children, so recursion goes
    // only as deep as the tree.
    for (int j = index; j != -1; j = nnsNodeList[j].sibling) {
        nnsNodeStatList[j] |= bits;
        _nnAddSubtree(j, bits);
    }
}

void nnCalcClipSetNodeStatus2(uint32_t* status, float* depth, const NNS_NODE* nodes, int index,
                              const NNS_MTX44* m, float scale, int mode)
{
    // Set before any early return, since the subtree marking below works on these lists.
    nnsNodeStatList = status;
    nnsNodeDepth = depth;
    nnsNodeList = nodes;
    uint32_t& s = status[index];
    const NNS_NODE& node = nodes[index];
    // Marks spread from an ancestor stop the work here, which needs parents to be updated before
    // their children. Bits are only added in this function, so the status list has to be reset
    // before a new pass.
    if (s & (NNE_NODESTATUS_HIDE | NNE_NODESTATUS_OUTSIDE_DRAWN))
        return;
    // This flag hides the node alone: the clip test still runs and the children are untouched.
    if (node.type & NNE_NODETYPE_HIDE)
        s |= NNE_NODESTATUS_HIDE;
    if (node.type & NNE_NODETYPE_HIDE_TREE) {
        s |= NNE_NODESTATUS_HIDE;
        _nnAddSubtree(index, NNE_NODESTATUS_HIDE);
        return;
    }
    if (mode == 0)
        return;
    // Nodes without a matrix are passed over unless every node is to be tested.
    if (node.matrix_id == -1 && !(mode & NNE_CLIPMODE_ALL_NODES))
        return;
    float* d = depth ? &depth[index] : nullptr;
    int code;
    if ((node.type & NNE_NODETYPE_CLIP_BOX) && !(node.type & NNE_NODETYPE_CLIP_BOX_OFF) &&
        !(mode & NNE_CLIPMODE_SPHERE_ONLY))
        code = nnCalcClipBoxNode2(&node, m, d);
    else if (mode & NNE_CLIPMODE_MATRIX_SCALE)
        code = nnCalcClip2(&node.center, node.radius, m, d);
    else if (node.radius != 0.0f)
        code = nnCalcClipCore2(&node.center, node.radius * scale, m, d);
    else
        code = NNE_CLIP_CROSS;
    // The clip code goes straight into the status word, so its values double as status bits.
    uint32_t b = s | static_cast<uint32_t>(code);
    if (b & NNE_NODESTATUS_OUTSIDE) {
        b |= (mode & NNE_CLIPMODE_OUTSIDE_DRAWN) ? NNE_NODESTATUS_OUTSIDE_DRAWN : NNE_NODESTATUS_HIDE;
        s = b;
        // In this mode the descendants inherit the result, so a node's bound must enclose its
        // whole subtree. Otherwise they are left to their own tests.
        if (mode & NNE_CLIPMODE_ALL_NODES)
            _nnAddSubtree(index, b);
        return;
    }
    s = b;
}

void nnCalcClipSetNodeStatus(uint32_t* status, const NNS_NODE* nodes, int index, const NNS_MTX44* m,
                             float scale, int mode)
{
    nnCalcClipSetNodeStatus2(status, nullptr, nodes, index, m, scale, mode);
}
