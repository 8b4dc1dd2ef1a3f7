// TRS lists: evaluation, blending, linking and conversion to matrices.
#include "model/Matrix/nntrs.h"

#include <cstring>

#include "model/Matrix/nnmatrixfast.h"
#include "model/Matrix/nnmatrixpalette.h"
#include "model/Matrix/nnsiik.h"
#include "model/Node/nnclip.h"

// State of the TRS-family walks for the duration of one call.
struct _NNS_TRS_WALK {
    NNS_MTX44* palette;
    uint32_t* status;
    int clip_flags;
    const NNS_NODE* nodes;
    NNS_MATRIX_STACK* stack;
    const NNS_MTX44* base;
    // Read by the TRS-list walk; motion, frame, ratio and submotion_index serve the link walk
    // instead.
    const NNS_TRS* trs;
    const NNS_MOTION* motion[2];
    float frame[2];
    float ratio;
    // Per motion, the submotion where the next node's search starts. It never moves back, so node
    // indices must rise along the walk: a node visited after a higher-numbered one could miss its
    // submotions.
    int submotion_index[2];
    // Set at node 0 when clip flags are given and read by later nodes; otherwise it keeps the
    // value of an earlier walk, 1 at first.
    float root_scale;
};

// One shared instance, because the recursive node functions take just an index. They need the
// matching entry function to have filled it, and a second walk started before the first ends would
// overwrite it.
static _NNS_TRS_WALK nnsTRSWalk = {nullptr, nullptr, 0,        nullptr, nullptr, nullptr, nullptr,
                                   {},      {},      0.0f,     {},      1.0f};
// Object of the latest TRS-list or TRS motion evaluation, reported to the user
// motion callback.
static const NNS_OBJECT* nnsTRSObject;
// Base of the single-node evaluation.
static const NNS_MTX44* nnsTRSNodeBase;

static const NNS_MTX44* _nnBase(const NNS_MTX44* base)
{
    return base ? base : &nngUnitMatrix;
}

static void _nnOrderQuaternion(NNS_QUAT* q, const NNS_ANGLE3* a, uint32_t flags)
{
    switch (flags & NNE_NODETYPE_ROTATE_ORDER_MASK) {
    case NNE_NODETYPE_ROTATE_XZY:
        nnMakeRotateXZYQuaternion(q, a->x, a->y, a->z);
        break;
    case NNE_NODETYPE_ROTATE_ZXY:
        nnMakeRotateZXYQuaternion(q, a->x, a->y, a->z);
        break;
    default:
        nnMakeRotateXYZQuaternion(q, a->x, a->y, a->z);
        break;
    }
}

// Initial angles of the TRS forms: IK-marked nodes keep only their roll.
static NNS_ANGLE3 _nnInitialAngles(const NNS_NODE* node)
{
    NNS_ANGLE3 a = node->rotation;
    // The chain solvers aim the bone's X axis themselves, so just the turn about X is kept. Such a
    // turn leaves m[0] of the local matrix equal to the X scale, which is where nnCalc1BoneSIIK
    // and nnCalc2BoneSIIK read it.
    if (node->type & NNE_NODETYPE_SIIK_MASK)
        a.y = a.z = 0;
    return a;
}

static void _nnInitialRotation(NNS_QUAT* q, const NNS_NODE* node)
{
    if (node->type & NNE_NODETYPE_NO_ROTATION) {
        nnMakeUnitQuaternion(q);
        return;
    }
    const NNS_ANGLE3 a = _nnInitialAngles(node);
    _nnOrderQuaternion(q, &a, node->type);
}

static void _nnSetTRS(NNS_TRS* trs, const NNS_VEC3* t, const NNS_QUAT* q, const NNS_VEC3* s)
{
    trs->translation = *t;
    trs->rotation = *q;
    trs->scale = *s;
}

// Starts from the node's initial pose and lets the submotions that match node_index change its
// channels. A result stays 0 for a channel that no submotion reached; that channel still holds its
// initial value, which the blending code builds on. The return value is the submotion index to
// pass for the next higher node.
int nnCalcNodeMotionTRSCore(int* translation_result, int* rotation_result, int* scale_result,
                            NNS_VEC3* translation, NNS_VEC3* scale, NNS_QUAT* rotation,
                            NNS_QUAT* inverse_initial_rotation, const NNS_NODE* node,
                            int node_index, const NNS_MOTION* motion, int submotion_index,
                            float frame)
{
    const uint32_t flags = node->type;
    const int order = static_cast<int>(flags & NNE_NODETYPE_ROTATE_ORDER_MASK);
    *translation = node->translation;
    *scale = node->scale;
    NNS_ANGLE3 a = {0, 0, 0};
    if (flags & NNE_NODETYPE_NO_ROTATION) {
        nnMakeUnitQuaternion(rotation);
        if (inverse_initial_rotation != nullptr)
            nnMakeUnitQuaternion(inverse_initial_rotation);
    } else {
        a = _nnInitialAngles(node);
        _nnOrderQuaternion(rotation, &a, flags);
        // Taken before any motion is applied, so it undoes the initial rotation and not the
        // animated one.
        if (inverse_initial_rotation != nullptr)
            nnInvertQuaternion(inverse_initial_rotation, rotation);
    }
    *translation_result = *rotation_result = *scale_result = 0;

    int result = submotion_index;
    for (int i = submotion_index; i < motion->submotion_count; ++i) {
        const NNS_SUBMOTION* sub = &motion->submotions[i];
        // Submotions must be sorted by id. With ids 0, 0, 2, node 0 stops at index 2 and returns
        // it; node 1 starts there, stops at once and returns 2 again; node 2 then finds its entry.
        // If the loop runs out, the start index is returned, which costs a rescan but skips
        // nothing.
        if (sub->id > node_index) {
            result = i;
            break;
        }
        if (sub->id < node_index || sub->type == 0)
            continue;
        if (!(sub->start_frame <= frame && frame <= sub->end_frame))
            continue;
        float f;
        if (!nnCalcMotionFrame(&f, sub->ip_type, sub->key_start_frame, sub->key_end_frame, frame))
            continue;
        const uint32_t type = sub->type;
        if (type & NNE_SMOTTYPE_ROTATION_MASK) {
            *rotation_result |= nnCalcMotionRotate(sub, f, &a, rotation, order);
        } else if (type & NNE_SMOTTYPE_TRANSLATION_MASK) {
            *translation_result |= nnCalcMotionTranslate(sub, f, &translation->x);
        } else if (type & NNE_SMOTTYPE_SCALE_MASK) {
            *scale_result |= nnCalcMotionScale(sub, f, &scale->x);
        } else if (type & NNE_SMOTTYPE_USER_MASK) {
            if (nngNodeUserMotionCallbackFunc != nullptr)
                _nnCallUserMotion(sub, i, node_index, motion, frame, f, nnsTRSObject);
        }
    }
    // Angles gathered over several submotions become a quaternion here, once, when the result is
    // exactly 1. Any other result skips this step and keeps the quaternion as it stands after the
    // loop.
    if (*rotation_result == 1)
        _nnOrderQuaternion(rotation, &a, flags);
    return result;
}

void nnCalcTRS(NNS_TRS* trs, const NNS_OBJECT* object, int node_index)
{
    const NNS_NODE* node = &object->nodes[node_index];
    NNS_QUAT q;
    _nnInitialRotation(&q, node);
    _nnSetTRS(trs, &node->translation, &q, &node->scale);
}

void nnCalcTRSList(NNS_TRS* list, const NNS_OBJECT* object)
{
    for (int i = 0; i < object->node_count; ++i)
        nnCalcTRS(&list[i], object, i);
}

void nnCalcTRSListMotion(NNS_TRS* list, const NNS_OBJECT* object, const NNS_MOTION* motion,
                         float frame)
{
    // A motion without the node bit leaves list untouched, whereas a frame that cannot be mapped
    // below still fills it with the initial pose.
    if (!(motion->type & NNE_MOTIONTYPE_NODE))
        return;
    float mapped;
    if (!nnCalcMotionFrame(&mapped, motion->type, motion->start_frame, motion->end_frame, frame)) {
        nnCalcTRSList(list, object);
        return;
    }
    nnsTRSObject = object;
    // Nodes go in ascending order so that the returned index carries over, instead of a search
    // from 0 for each node.
    int index = 0;
    for (int i = 0; i < object->node_count; ++i) {
        int rt, rr, rs;
        NNS_VEC3 t, s;
        NNS_QUAT q;
        index = nnCalcNodeMotionTRSCore(&rt, &rr, &rs, &t, &s, &q, nullptr, &object->nodes[i], i,
                                        motion, index, mapped);
        _nnSetTRS(&list[i], &t, &q, &s);
    }
}

void nnCalcTRSMotion(NNS_TRS* trs, const NNS_OBJECT* object, int node_index,
                     const NNS_MOTION* motion, float frame)
{
    if (!(motion->type & NNE_MOTIONTYPE_NODE))
        return;
    nnsTRSObject = object;
    float mapped;
    if (!nnCalcMotionFrame(&mapped, motion->type, motion->start_frame, motion->end_frame, frame)) {
        nnCalcTRS(trs, object, node_index);
        return;
    }
    int rt, rr, rs;
    NNS_VEC3 t, s;
    NNS_QUAT q;
    nnCalcNodeMotionTRSCore(&rt, &rr, &rs, &t, &s, &q, nullptr, &object->nodes[node_index],
                            node_index, motion, 0, mapped);
    _nnSetTRS(trs, &t, &q, &s);
}

// Blends one node onto its source entry; returns the next submotion index.
static int _nnBlendNode(NNS_TRS* dst, const NNS_TRS* src_entry, const NNS_OBJECT* object,
                        int node_index, const NNS_MOTION* motion, int submotion_index, float frame,
                        int mode)
{
    const NNS_NODE* node = &object->nodes[node_index];
    // Copied first so that dst may be the source entry itself; in the additive case
    // dst->translation is written before the source rotation and scale are read.
    const NNS_TRS src = *src_entry;
    int rt, rr, rs;
    NNS_VEC3 t, s;
    NNS_QUAT q, qi;
    const int next = nnCalcNodeMotionTRSCore(&rt, &rr, &rs, &t, &s, &q, &qi, node, node_index,
                                             motion, submotion_index, frame);
    const NNS_VEC3& t0 = node->translation;
    const NNS_VEC3& s0 = node->scale;
    const bool any = rt || rr || rs;
    switch (mode) {
    case NNE_BLENDMOTION_REPLACE:
        // One animated channel is enough to take the whole entry from the motion: the other
        // channels then show the initial pose, not the source.
        if (any)
            _nnSetTRS(dst, &t, &q, &s);
        else
            std::memcpy(dst, &src, sizeof(NNS_TRS));
        break;
    case NNE_BLENDMOTION_OFFSET_TRANSLATION:
        if (any) {
            // The motion's translation counts as an offset from the initial pose: with t.x = 5,
            // t0.x = 2 and a source of 3 the result is 6. Rotation and scale come from the motion.
            const NNS_VEC3 tt = {t.x + src.translation.x - t0.x, t.y + src.translation.y - t0.y,
                                 t.z + src.translation.z - t0.z};
            _nnSetTRS(dst, &tt, &q, &s);
        } else {
            std::memcpy(dst, &src, sizeof(NNS_TRS));
        }
        break;
    case NNE_BLENDMOTION_ADD:
        if (rt)
            dst->translation = {t.x + src.translation.x - t0.x, t.y + src.translation.y - t0.y,
                                t.z + src.translation.z - t0.z};
        else
            dst->translation = src.translation;
        if (rr) {
            NNS_QUAT r;
            // Source x inverse initial x animated: the motion's change from the initial pose goes
            // on top of the source. When q equals the initial rotation, the product is the source
            // again.
            nnMultiplyQuaternion(&r, &src.rotation, &qi);
            nnMultiplyQuaternion(&dst->rotation, &r, &q);
        } else {
            dst->rotation = src.rotation;
        }
        // Scales combine as ratios: a source of 2 with s = 3 and s0 = 1.5 gives 4.
        if (rs)
            dst->scale = {src.scale.x * s.x / s0.x, src.scale.y * s.y / s0.y,
                          src.scale.z * s.z / s0.z};
        else
            dst->scale = src.scale;
        break;
    default:
        break;
    }
    return next;
}

void nnBlendMotion(NNS_TRS* dst, const NNS_TRS* src, const NNS_OBJECT* object,
                   const NNS_MOTION* motion, float frame, int mode)
{
    if (!(motion->type & NNE_MOTIONTYPE_NODE))
        return;
    float mapped;
    if (!nnCalcMotionFrame(&mapped, motion->type, motion->start_frame, motion->end_frame, frame)) {
        // Without a usable frame the source passes through unchanged. The count is tested because
        // a negative one would turn into a huge size_t; memmove allows the lists to overlap.
        if (dst != src && object->node_count > 0)
            std::memmove(dst, src, sizeof(NNS_TRS) * static_cast<size_t>(object->node_count));
        return;
    }
    int index = 0;
    for (int i = 0; i < object->node_count; ++i)
        index = _nnBlendNode(&dst[i], &src[i], object, i, motion, index, mapped, mode);
}

// dst and src point at the node's own entry, not at the start of a list as in nnBlendMotion;
// node_index just picks the node and its submotions.
void nnBlendMotionNode(NNS_TRS* dst, const NNS_TRS* src, const NNS_OBJECT* object, int node_index,
                       const NNS_MOTION* motion, float frame, int mode)
{
    if (!(motion->type & NNE_MOTIONTYPE_NODE))
        return;
    float mapped;
    if (!nnCalcMotionFrame(&mapped, motion->type, motion->start_frame, motion->end_frame, frame)) {
        if (dst != src)
            std::memmove(dst, src, sizeof(NNS_TRS));
        return;
    }
    _nnBlendNode(dst, src, object, node_index, motion, 0, mapped, mode);
}

static void _nnLerp3(NNS_VEC3* dst, const NNS_VEC3* a, const NNS_VEC3* b, float t)
{
    *dst = {a->x + (b->x - a->x) * t, a->y + (b->y - a->y) * t, a->z + (b->z - a->z) * t};
}

void nnLinkMotion(NNS_TRS* dst, const NNS_TRS* first, const NNS_TRS* second, int count, float t)
{
    for (int i = 0; i < count; ++i) {
        // The copies let dst be the same list as first or second: translation and scale are
        // written before the rotations are read.
        const NNS_TRS a = first[i];
        const NNS_TRS b = second[i];
        _nnLerp3(&dst[i].translation, &a.translation, &b.translation, t);
        _nnLerp3(&dst[i].scale, &a.scale, &b.scale, t);
        nnSlerpQuaternion(&dst[i].rotation, &a.rotation, &b.rotation, t);
    }
}

// M = M x translate(t), the base orientation or the column normalisations,
// then M x rotation(q) x scale(s).
static void _nnApplyTRS(NNS_MTX44* m, const NNS_VEC3* t, const NNS_QUAT* q, const NNS_VEC3* s,
                        uint32_t flags, const NNS_MTX44* base)
{
    nnTranslateMatrixFast(m, t->x, t->y, t->z);
    // This must sit between the translation and the node's rotation. When the flags ask for it, it
    // replaces or normalises the 3x3 part inherited from the parent; after the rotation it would
    // wipe out or rescale the node's own.
    _nnApplyNodeBaseOrientation(m, flags, base);
    nnQuaternionMatrix(m, m, q);
    nnScaleMatrixFast(m, s->x, s->y, s->z);
}

static void _nnWalkStatus(_NNS_TRS_WALK* w, int index, const NNS_MTX44* m)
{
    if (w->status == nullptr)
        return;
    if (index == 0 && w->clip_flags != 0)
        w->root_scale = nnEstimateMatrixScaling(m);
    nnCalcClipSetNodeStatus(w->status, w->nodes, index, m, w->root_scale, w->clip_flags);
}

static void _nnStartWalk(_NNS_TRS_WALK* w, NNS_MTX44* palette, uint32_t* status,
                         const NNS_OBJECT* object, const NNS_MTX44* base, NNS_MATRIX_STACK* stack,
                         int clip_flags)
{
    w->palette = palette;
    w->status = status;
    w->clip_flags = clip_flags;
    w->nodes = object->nodes;
    w->stack = stack;
    w->base = _nnBase(base);
    // The walk starts from base, not from what the stack held: the top is overwritten here, and
    // nodes then work on duplicates above it.
    nnSetCurrentMatrix(stack, w->base);
}

void nnCalcMatrixPaletteLinkMotion(NNS_MTX44* palette, uint32_t* status, const NNS_OBJECT* object,
                                   const NNS_MOTION* motion0, float frame0,
                                   const NNS_MOTION* motion1, float frame1, float ratio,
                                   const NNS_MTX44* base, NNS_MATRIX_STACK* stack, int clip_flags)
{
    const bool node0 = (motion0->type & NNE_MOTIONTYPE_NODE) != 0;
    const bool node1 = (motion1->type & NNE_MOTIONTYPE_NODE) != 0;
    // Blending needs two node motions. With one, that motion plays alone; with none, palette and
    // status are left untouched.
    if (!node0 || !node1) {
        if (node0)
            nnCalcMatrixPaletteMotion(palette, status, object, motion0, frame0, base, stack,
                                      clip_flags);
        else if (node1)
            nnCalcMatrixPaletteMotion(palette, status, object, motion1, frame1, base, stack,
                                      clip_flags);
        return;
    }
    float mapped0, mapped1;
    // A motion whose frame cannot be mapped drops out and the other one is evaluated alone,
    // whatever ratio says.
    if (!nnCalcMotionFrame(&mapped0, motion0->type, motion0->start_frame, motion0->end_frame,
                           frame0)) {
        nnCalcMatrixPaletteMotion(palette, status, object, motion1, frame1, base, stack,
                                  clip_flags);
        return;
    }
    if (!nnCalcMotionFrame(&mapped1, motion1->type, motion1->start_frame, motion1->end_frame,
                           frame1)) {
        nnCalcMatrixPaletteMotion(palette, status, object, motion0, mapped0, base, stack,
                                  clip_flags);
        return;
    }
    _NNS_TRS_WALK* w = &nnsTRSWalk;
    _nnStartWalk(w, palette, status, object, base, stack, clip_flags);
    w->motion[0] = motion0;
    w->motion[1] = motion1;
    w->frame[0] = mapped0;
    w->frame[1] = mapped1;
    w->ratio = ratio;
    w->submotion_index[0] = w->submotion_index[1] = 0;
    if (object->node_count > 0)
        nnCalcMatrixPaletteLinkMotionNode(0);
}

void nnCalcMatrixPaletteLinkMotionNode(int node_index)
{
    _NNS_TRS_WALK* w = &nnsTRSWalk;
    const float r = w->ratio;
    for (int i = node_index; i >= 0; i = w->nodes[i].sibling) {
        const NNS_NODE* node = &w->nodes[i];
        int rt[2], rr[2], rs[2];
        NNS_VEC3 t[2], s[2];
        NNS_QUAT q[2];
        for (int k = 0; k < 2; ++k)
            w->submotion_index[k] =
                nnCalcNodeMotionTRSCore(&rt[k], &rr[k], &rs[k], &t[k], &s[k], &q[k], nullptr, node,
                                        i, w->motion[k], w->submotion_index[k], w->frame[k]);
        // A refused push ends this level, so the remaining siblings and their subtrees keep
        // whatever the palette held before.
        if (!_nnPushMatrixDuplicate(w->stack))
            return;
        NNS_MTX44* m = nnGetCurrentMatrix(w->stack);
        NNS_VEC3 tt = t[0], ss = s[0];
        NNS_QUAT qq = q[0];
        // A channel that neither motion drives has the same initial value on both sides, so t[0]
        // will do. If one drives it, the blend runs against the other's initial value: r = 0.25
        // with 4 and 8 gives 0.75 * 4 + 0.25 * 8 = 5.
        if (rt[0] || rt[1])
            tt = {(1.0f - r) * t[0].x + r * t[1].x, (1.0f - r) * t[0].y + r * t[1].y,
                  (1.0f - r) * t[0].z + r * t[1].z};
        if (rr[0] || rr[1])
            nnSlerpQuaternion(&qq, &q[0], &q[1], r);
        if (rs[0] || rs[1])
            ss = {(1.0f - r) * s[0].x + r * s[1].x, (1.0f - r) * s[0].y + r * s[1].y,
                  (1.0f - r) * s[0].z + r * s[1].z};
        _nnApplyTRS(m, &tt, &qq, &ss, node->type, w->base);
        _nnWriteMatrixPaletteSlot(w->palette, node, m);
        _nnWalkStatus(w, i, m);
        // Children are walked while this node's matrix is on top, since they duplicate it as their
        // parent's; the pop brings the parent's back for the next sibling.
        if (node->child >= 0)
            nnCalcMatrixPaletteLinkMotionNode(node->child);
        nnPopMatrix(w->stack);
    }
}

void nnCalcMatrixPaletteTRSList(NNS_MTX44* palette, uint32_t* status, const NNS_OBJECT* object,
                                const NNS_TRS* list, const NNS_MTX44* base,
                                NNS_MATRIX_STACK* stack, int clip_flags)
{
    _NNS_TRS_WALK* w = &nnsTRSWalk;
    _nnStartWalk(w, palette, status, object, base, stack, clip_flags);
    w->trs = list;
    if (object->node_count > 0)
        nnCalcMatrixPaletteTRSListNode(0);
}

void nnCalcMatrixPaletteTRSListNode(int node_index)
{
    _NNS_TRS_WALK* w = &nnsTRSWalk;
    for (int i = node_index; i >= 0; i = w->nodes[i].sibling) {
        const NNS_NODE* node = &w->nodes[i];
        // A chain step also walks the siblings of its root.
        if (_nnWalkSIIKChainRoot(w->stack, w->nodes, i, nnCalcMatrixPaletteTRSListNode1BoneSIIK,
                                 nnCalcMatrixPaletteTRSListNode2BoneSIIK))
            return;
        if (!_nnPushMatrixDuplicate(w->stack))
            return;
        NNS_MTX44* m = nnGetCurrentMatrix(w->stack);
        const NNS_TRS& e = w->trs[i];
        _nnApplyTRS(m, &e.translation, &e.rotation, &e.scale, node->type, w->base);
        _nnWriteMatrixPaletteSlot(w->palette, node, m);
        _nnWalkStatus(w, i, m);
        if (node->child >= 0)
            nnCalcMatrixPaletteTRSListNode(node->child);
        nnPopMatrix(w->stack);
    }
}

// Local matrix of a chain bone in a walk: rotation x scale(x scale, 1, 1).
static void _nnChainBoneLocal(NNS_MTX44* m, const NNS_TRS* e)
{
    nnMakeQuaternionMatrix(m, &e->rotation);
    // A bone passes on its X scale alone; the entry's y and z scale and its translation are not
    // used in this walk.
    nnScaleMatrixFast(m, e->scale.x, 1.0f, 1.0f);
}

// Effector of a chain: rotation x scale with the target in base space.
static void _nnChainEffector(NNS_MTX44* m, const NNS_TRS* e, const NNS_MTX44* base)
{
    nnMakeQuaternionMatrix(m, &e->rotation);
    nnScaleMatrixFast(m, e->scale.x, e->scale.y, e->scale.z);
    NNS_VEC3 p;
    // The translation goes through base rather than the parent bone, as the solvers expect the
    // target in world space.
    nnTransformVector(&p, base, &e->translation);
    nnCopyVectorMatrixTranslation(m, &p);
}

// Solves the chain rooted at root onto parent (the parent's world matrix).
static int _nnSolveTRSChain(const NNS_NODE* nodes, const NNS_TRS* trs, const NNS_MTX44* base,
                            int root, NNS_SIIK_CHAIN* chain, NNS_MTX44* parent, NNS_MTX44* joint,
                            NNS_MTX44* effector)
{
    if (!_nnGetSIIKChain(nodes, root, chain))
        return 0;
    NNS_MTX44 lr, lj = nngUnitMatrix;
    _nnChainBoneLocal(&lr, &trs[chain->root]);
    if (chain->joint >= 0)
        _nnChainBoneLocal(&lj, &trs[chain->joint]);
    _nnChainEffector(effector, &trs[chain->effector], base);
    _nnSolveSIIKChain(nodes, chain, parent, &lr, joint, &lj, effector, base);
    return 1;
}

static void _nnPaletteTRSChain(int root)
{
    _NNS_TRS_WALK* w = &nnsTRSWalk;
    NNS_SIIK_CHAIN chain;
    // A copy, because the solver turns it into the root's world matrix while the stack top must
    // remain the parent's for the root's siblings.
    NNS_MTX44 parent = *nnGetCurrentMatrix(w->stack);
    NNS_MTX44 joint, effector;
    if (!_nnSolveTRSChain(w->nodes, w->trs, w->base, root, &chain, &parent, &joint, &effector))
        return;
    const NNS_SIIK_PALETTE_WALK walk = {w->palette,   w->status,     w->nodes,
                                        w->stack,     w->root_scale, w->clip_flags,
                                        nnCalcMatrixPaletteTRSListNode};
    _nnFinishSIIKPaletteChain(&walk, &chain, &parent, &joint, &effector);
}

void nnCalcMatrixPaletteTRSListNode1BoneSIIK(int root)
{
    _nnPaletteTRSChain(root);
}

void nnCalcMatrixPaletteTRSListNode2BoneSIIK(int root)
{
    _nnPaletteTRSChain(root);
}

void nnCalcMatrixTRSList1BoneSIIK(NNS_MTX44* root, NNS_MTX44* effector, const NNS_OBJECT* object,
                                  const NNS_TRS* trs, const NNS_MTX44* base, int root_index)
{
    NNS_SIIK_CHAIN chain;
    NNS_MTX44 joint;
    // root holds the parent's world matrix on entry and the root's own on return. joint is scratch
    // that a one-bone chain does not fill.
    _nnSolveTRSChain(object->nodes, trs, _nnBase(base), root_index, &chain, root, &joint,
                     effector);
}

void nnCalcMatrixTRSList2BoneSIIK(NNS_MTX44* root, NNS_MTX44* joint, NNS_MTX44* effector,
                                  const NNS_OBJECT* object, const NNS_TRS* trs,
                                  const NNS_MTX44* base, int root_index)
{
    NNS_SIIK_CHAIN chain;
    _nnSolveTRSChain(object->nodes, trs, _nnBase(base), root_index, &chain, root, joint, effector);
}

void nnCalcMatrixListTRSList(NNS_MTX44* list, const NNS_OBJECT* object, const NNS_TRS* trs,
                             const NNS_MTX44* base)
{
    base = _nnBase(base);
    const NNS_NODE* nodes = object->nodes;
    // Parents must come before children in the node array, because a plain node reads its parent's
    // finished matrix from list.
    for (int i = 0; i < object->node_count; ++i) {
        const NNS_NODE* node = &nodes[i];
        NNS_SIIK_CHAIN chain;
        if (_nnGetSIIKChain(nodes, i, &chain)) {
            // The root's slot is seeded with the parent's world matrix, which the solver then
            // turns into the root's. The joint and effector slots are filled at the same time,
            // ahead of their turn in the loop.
            list[i] = list[node->parent];
            if (chain.joint >= 0)
                nnCalcMatrixTRSList2BoneSIIK(&list[i], &list[chain.joint], &list[chain.effector],
                                             object, trs, base, i);
            else
                nnCalcMatrixTRSList1BoneSIIK(&list[i], &list[chain.effector], object, trs, base,
                                             i);
            continue;
        }
        // Already solved with the root; a plain pass would overwrite the result.
        if (_nnIsSIIKChainMember(nodes, i))
            continue;
        list[i] = node->parent < 0 ? *base : list[node->parent];
        _nnApplyTRS(&list[i], &trs[i].translation, &trs[i].rotation, &trs[i].scale, node->type,
                    base);
    }
}

void nnCalcNodeMatrixTRSList(NNS_MTX44* dst, const NNS_OBJECT* object, int node_index,
                             const NNS_TRS* trs, const NNS_MTX44* base)
{
    // Kept in a static because the recursive function takes no base; dst starts as the same
    // matrix, on which the recursion multiplies from the topmost ancestor down.
    nnsTRSNodeBase = _nnBase(base);
    *dst = *nnsTRSNodeBase;
    nnCalcNodeMatrixTRSListNode(dst, object, node_index, trs);
}

// unit x translate(T) x rotation(Q) x scale(S).
static void _nnTRSMatrix(NNS_MTX44* m, const NNS_TRS* e)
{
    *m = nngUnitMatrix;
    nnTranslateMatrixFast(m, e->translation.x, e->translation.y, e->translation.z);
    nnQuaternionMatrix(m, m, &e->rotation);
    nnScaleMatrixFast(m, e->scale.x, e->scale.y, e->scale.z);
}

void nnCalcNodeMatrixTRSListNode(NNS_MTX44* dst, const NNS_OBJECT* object, int node_index,
                                 const NNS_TRS* trs)
{
    const NNS_NODE* nodes = object->nodes;
    const NNS_MTX44* base = nnsTRSNodeBase;
    NNS_SIIK_CHAIN chain;
    // A chain member cannot be posed alone, so the chain is solved from the matrix of the root's
    // parent and the wanted node picked from the result. Nodes below an effector get here through
    // the recursion on their parent.
    if (_nnFindSIIKChainOf(nodes, node_index, &chain)) {
        if (nodes[chain.root].parent >= 0)
            nnCalcNodeMatrixTRSListNode(dst, object, nodes[chain.root].parent, trs);
        NNS_MTX44 lr, lj = nngUnitMatrix, joint, effector;
        _nnTRSMatrix(&lr, &trs[chain.root]);
        if (chain.joint >= 0)
            _nnTRSMatrix(&lj, &trs[chain.joint]);
        _nnTRSMatrix(&effector, &trs[chain.effector]);
        const NNS_VEC3 t = {effector.m[12], effector.m[13], effector.m[14]};
        NNS_VEC3 p;
        nnTransformVector(&p, base, &t);
        nnCopyVectorMatrixTranslation(&effector, &p);
        _nnSolveSIIKChain(nodes, &chain, dst, &lr, &joint, &lj, &effector, base);
        // dst already holds the root's matrix after the solve, so a request for the root needs no
        // copy. For a one-bone chain joint is -1 and matches no node index.
        if (node_index == chain.joint)
            *dst = joint;
        else if (node_index == chain.effector)
            *dst = effector;
        return;
    }
    const NNS_NODE* node = &nodes[node_index];
    // Ancestors come first: a call multiplies its own step onto dst, so the order of the products
    // follows the path from the top node down.
    if (node->parent >= 0)
        nnCalcNodeMatrixTRSListNode(dst, object, node->parent, trs);
    _nnApplyTRS(dst, &trs[node_index].translation, &trs[node_index].rotation,
                &trs[node_index].scale, node->type, base);
}
