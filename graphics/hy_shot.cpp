/*
 * Turns a model's object and motions into poses stored in caller-owned blocks. The makers resolve
 * the library object, obtain a TRS list from the rest pose, a motion, a link, a blend or a posture
 * shot, and for matrix shots evaluate that list into node matrices, parents first. A block has to
 * be sized by the matching size call and laid out before a maker writes to it. The makers take the
 * node count from the model's object and not from the shot, so both must belong to the same model.
 * Palette, flags and node lists are laid out and copied here, but no pose is written to them.
 */
#include "graphics/hy_shot.h"

#include <cstring>

#include "graphics/hy_callback.h"
#include "graphics/hy_model.h"
#include "graphics/hy_nn_class_wrapper.h"
#include "graphics/kf_varn/kf_notify.h"
#include "model/Matrix/nnmatrixfast.h"
#include "model/Matrix/nnmatrixpalette.h"
#include "model/Matrix/nnsiik.h"
#include "system/iz_heap.h"

namespace {

const int NOTIFY_LEVEL = 3;
const int CODE_NOT_IMPLEMENTED = 119;
const uint32_t HEAP_TAG = 0;
// The mask covers bits 13 to 16 and so contains both IK bits below; an IK node therefore enters
// the skipping branch first and is solved inside it.
const uint32_t NODE_NOT_EVALUATED = 0x1E000;
const uint32_t NODE_TWO_BONE_IK = 0x8000;
const uint32_t NODE_ONE_BONE_IK = 0x4000;

// Null covers both a missing model and a model without library data, so callers need one test.
const NNS_OBJECT* _hyShotObject(const HyModel* model) {
    if (model == nullptr || model->_getNnObject() == nullptr) {
        return nullptr;
    }
    return model->_getNnObject()->GetObject();
}

// Null means no motion, which _hyShotPose takes as the rest pose; a motion without library data
// thus poses the model at rest.
const NNS_MOTION* _hyShotMotion(const HyMotion* motion) {
    if (motion == nullptr || motion->_getNnMotion() == nullptr) {
        return nullptr;
    }
    return motion->_getNnMotion()->GetMotion();
}

// 43 is the 28-byte header plus 15 for rounding, and 10 per node is one 2-byte flag and two 4-byte
// list words. For 3 nodes and 2 palette matrices, 320 + 30 + 43 = 393 is cut to 384, while header,
// arrays and pad word use 380.
unsigned _hyMatrixShotSize(int nodes, int palette) {
    return (64u * unsigned(nodes + palette) + 10u * unsigned(nodes) + 43u) & ~15u;
}

// The pointers are absolute addresses inside the block, so a shot moved byte by byte would still
// point at its old place and has to be laid out again. The matrices start 28 bytes in, so they are
// not on a 16-byte boundary when the block is.
void _hyMatrixShotLayout(HyNnMatrixShot* shot, int nodes, int palette) {
    uint8_t* at = reinterpret_cast<uint8_t*>(shot) + sizeof(HyNnMatrixShot);
    shot->nodeCount = nodes;
    shot->paletteCount = palette;
    shot->nodeMatrices = reinterpret_cast<KfMatrixNNGL*>(at);
    at += 64 * size_t(nodes);
    shot->palette = reinterpret_cast<KfMatrixNNGL*>(at);
    at += 64 * size_t(palette);
    shot->nodeFlags = reinterpret_cast<uint16_t*>(at);
    // An odd count is padded by one word so the 32-bit lists stay aligned;
    // the size's rounding to 16 always leaves room for it.
    at += (2 * size_t(nodes) + 3) & ~size_t(3);
    shot->nodeStatus = reinterpret_cast<uint32_t*>(at);
    at += 4 * size_t(nodes);
    shot->nodeList2 = reinterpret_cast<uint32_t*>(at);
}

// A pose of the object: the motion at frame, or the rest pose without one.
void _hyShotPose(NNS_TRS* list, const NNS_OBJECT* object, const NNS_MOTION* motion, float frame) {
    if (motion) {
        nnCalcTRSListMotion(list, object, motion, frame);
    } else {
        nnCalcTRSList(list, object);
    }
}

NNS_TRS* _hyShotAllocTRS(const NNS_OBJECT* object, int lists) {
    // The lists lie back to back, node_count entries apart. An object without nodes asks for 16
    // bytes, so the heap never gets an empty request.
    size_t bytes = sizeof(NNS_TRS) * size_t(object->node_count) * size_t(lists);
    return static_cast<NNS_TRS*>(IzHeapAlloc(unsigned(bytes ? bytes : 16), HEAP_TAG));
}

// The link of two motions (or of a posture and a motion) into out; list holds
// two work lists. rate 1 keeps the first pose.
void _hyShotLink(NNS_TRS* out, NNS_TRS* work, const NNS_OBJECT* object, const NNS_TRS* first,
                 const NNS_MOTION* motionA, float frameA, const NNS_MOTION* motionB, float frameB, float rate) {
    int n = object->node_count;
    NNS_TRS* a = work;
    NNS_TRS* b = work + n;
    // When first is given, motionA and frameA are ignored and the first work list is not written,
    // so a caller may keep the source pose in it.
    if (first == nullptr) {
        _hyShotPose(a, object, motionA, frameA);
        first = a;
    }
    _hyShotPose(b, object, motionB, frameB);
    // The library takes the weight of the second pose, the reverse of rate: rate 0.75 is passed on
    // as 0.25.
    nnLinkMotion(out, first, b, n, 1.0f - rate);
}

void _hyShotEvaluate(HyNnMatrixShot* shot, const NNS_OBJECT* object, const NNS_TRS* trs, const _tHyNnTree* tree) {
    // The null base puts root nodes at the identity, so the matrices are relative to the model and
    // not to the world.
    HyNnCalcMatrixListTRSList(reinterpret_cast<float (*)[16]>(shot->nodeMatrices), object, trs, nullptr, tree);
}

}  // namespace

unsigned HyMatrixShotGetSize(const HyModel* model) {
    const NNS_OBJECT* object = _hyShotObject(model);
    // Without an object the size is 32 bytes, enough for the header that HyInitMatrixShot still
    // writes.
    return object ? _hyMatrixShotSize(object->node_count, object->matrix_count) : _hyMatrixShotSize(0, 0);
}

void HyInitMatrixShot(HyNnMatrixShot* shot, const HyModel* model) {
    const NNS_OBJECT* object = _hyShotObject(model);
    int nodes = object ? object->node_count : 0;
    _hyMatrixShotLayout(shot, nodes, object ? object->matrix_count : 0);
    // Only the flags start at zero; the other arrays hold whatever the memory held until something
    // writes them.
    std::memset(shot->nodeFlags, 0, 2 * size_t(nodes));
}

unsigned HyMatrixShotGetSizeMatrixShot(const HyNnMatrixShot* shot) {
    return shot ? _hyMatrixShotSize(shot->nodeCount, shot->paletteCount) : 0;
}

int HyMatrixShotCopy(HyNnMatrixShot* dst, const HyNnMatrixShot* src) {
    if (dst == nullptr || src == nullptr) {
        return 0;
    }
    int n = src->nodeCount;
    int m = src->paletteCount;
    // Laying out comes first because the copies below go through dst's new pointers. dst needs the
    // bytes HyMatrixShotGetSizeMatrixShot gives for src; its former counts play no part.
    _hyMatrixShotLayout(dst, n, m);
    std::memmove(dst->nodeMatrices, src->nodeMatrices, 64 * size_t(n));
    std::memmove(dst->nodeFlags, src->nodeFlags, 2 * size_t(n));
    std::memmove(dst->nodeStatus, src->nodeStatus, 4 * size_t(n));
    std::memmove(dst->nodeList2, src->nodeList2, 4 * size_t(n));
    std::memmove(dst->palette, src->palette, 64 * size_t(m));
    return 1;
}

int HyCopyMatrixShotMatrix(HyNnMatrixShot* shot, int first, const KfMatrixNNGL* matrices, int count) {
    if (count > 0) {
        std::memmove(shot->nodeMatrices + first, matrices, 64 * size_t(count));
    }
    return 1;
}

KfMatrixNNGL* HyMatrixShotGetMatrix(HyNnMatrixShot* shot, int node) {
    HyNotify(NOTIFY_LEVEL, CODE_NOT_IMPLEMENTED);
    if (node < 0 || node >= shot->nodeCount) {
        return nullptr;
    }
    return shot->nodeMatrices + node;
}

int HyMatrixShotSetMatrix() {
    HyNotify(NOTIFY_LEVEL, CODE_NOT_IMPLEMENTED);
    return 0;
}

unsigned HyPostureShotGetSize(const HyModel* model) {
    const NNS_OBJECT* object = _hyShotObject(model);
    unsigned n = object ? unsigned(object->node_count) : 0;
    // 31 is the 16-byte header plus 15 for rounding: 3 nodes give 150 + 31 = 181, cut to 176, for
    // 166 bytes in use.
    return (50u * n + 31u) & ~15u;
}

void HyInitPostureShot(HyPostureShot* shot, const HyModel* model) {
    const NNS_OBJECT* object = _hyShotObject(model);
    int n = object ? object->node_count : 0;
    uint8_t* at = reinterpret_cast<uint8_t*>(shot) + sizeof(HyPostureShot);
    shot->nodeCount = n;
    shot->trs = reinterpret_cast<NNS_TRS*>(at);
    // Neither array is filled here; the TRS list is undefined until a posture maker runs.
    shot->nodeWords = reinterpret_cast<uint16_t*>(at + sizeof(NNS_TRS) * size_t(n));
}

int HyPostureShotMakeByModel(HyPostureShot* shot, const HyModel* model) {
    if (const NNS_OBJECT* object = _hyShotObject(model)) {
        nnCalcTRSList(shot->trs, object);
    }
    return 1;
}

int HyPostureShotMakeByMotion(HyPostureShot* shot, const HyModel* model, const HyMotion* motion, float frame) {
    if (const NNS_OBJECT* object = _hyShotObject(model)) {
        _hyShotPose(shot->trs, object, _hyShotMotion(motion), frame);
    }
    return 1;
}

int HyPostureShotMakeByMotionLink(HyPostureShot* shot, const HyModel* model, const HyMotion* motionA, float frameA,
                                  const HyMotion* motionB, float frameB, float rate) {
    const NNS_OBJECT* object = _hyShotObject(model);
    if (object == nullptr) {
        return 1;
    }
    // One work list for each motion; the link itself goes straight into the shot. If the
    // allocation fails the shot keeps its former pose.
    NNS_TRS* work = _hyShotAllocTRS(object, 2);
    if (work) {
        _hyShotLink(shot->trs, work, object, nullptr, _hyShotMotion(motionA), frameA, _hyShotMotion(motionB),
                    frameB, rate);
        IzHeapFree(work, HEAP_TAG);
    }
    return 1;
}

int HyPostureShotMakeByPostureShotLink(HyPostureShot* dst, const HyModel* model, const HyPostureShot* src,
                                       const HyMotion* motion, float frame, float rate) {
    // The notification goes out on each call but does not end it: the link below is still made.
    HyNotify(NOTIFY_LEVEL, CODE_NOT_IMPLEMENTED);
    const NNS_OBJECT* object = _hyShotObject(model);
    if (object == nullptr) {
        return 1;
    }
    NNS_TRS* work = _hyShotAllocTRS(object, 2);
    if (work) {
        // The source may be the destination: link from a copy.
        std::memcpy(work, src->trs, sizeof(NNS_TRS) * size_t(object->node_count));
        _hyShotLink(dst->trs, work, object, work, nullptr, 0.0f, _hyShotMotion(motion), frame, rate);
        IzHeapFree(work, HEAP_TAG);
    }
    return 1;
}

int HyPostureShotMakeByMotionBlend(HyPostureShot* dst, const HyModel* model, const HyPostureShot* src,
                                   const HyMotion* blendMotion, float rate) {
    const NNS_OBJECT* object = _hyShotObject(model);
    const NNS_MOTION* motion = _hyShotMotion(blendMotion);
    // Without a motion dst is left untouched and does not even receive a copy of src, which
    // matters when the two differ.
    if (object && motion) {
        nnBlendMotion(dst->trs, src->trs, object, motion, rate, 0);
    }
    return 1;
}

// The result is 0 on every path, as in the two motion makers below, so it says nothing about
// whether the matrices were written.
int HyMatrixShotMakeByModel(HyNnMatrixShot* shot, const HyModel* model, const _tHyNnTree* tree) {
    const NNS_OBJECT* object = _hyShotObject(model);
    if (object == nullptr) {
        return 0;
    }
    NNS_TRS* list = _hyShotAllocTRS(object, 1);
    if (list) {
        nnCalcTRSList(list, object);
        _hyShotEvaluate(shot, object, list, tree);
        IzHeapFree(list, HEAP_TAG);
    }
    return 0;
}

int HyMatrixShotMakeByMotion(HyNnMatrixShot* shot, const HyModel* model, const HyMotion* motion, float frame,
                             const _tHyNnTree* tree) {
    const NNS_OBJECT* object = _hyShotObject(model);
    if (object == nullptr) {
        return 0;
    }
    NNS_TRS* list = _hyShotAllocTRS(object, 1);
    if (list) {
        _hyShotPose(list, object, _hyShotMotion(motion), frame);
        _hyShotEvaluate(shot, object, list, tree);
        IzHeapFree(list, HEAP_TAG);
    }
    return 0;
}

int HyMatrixShotMakeByMotionLink(HyNnMatrixShot* shot, const HyModel* model, const HyMotion* motionA, float frameA,
                                 const HyMotion* motionB, float frameB, float rate, const _tHyNnTree* tree) {
    const NNS_OBJECT* object = _hyShotObject(model);
    if (object == nullptr) {
        return 0;
    }
    // The third list takes the linked pose, since a matrix shot has no TRS storage. With 20 nodes
    // the two inputs start at entries 0 and 20 and the link at 40.
    NNS_TRS* work = _hyShotAllocTRS(object, 3);
    if (work) {
        NNS_TRS* link = work + 2 * object->node_count;
        _hyShotLink(link, work, object, nullptr, _hyShotMotion(motionA), frameA, _hyShotMotion(motionB), frameB,
                    rate);
        _hyShotEvaluate(shot, object, link, tree);
        IzHeapFree(work, HEAP_TAG);
    }
    return 0;
}

int HyMatrixShotMakeByPostureShot(HyNnMatrixShot* shot, const HyModel* model, const HyPostureShot* posture,
                                  const _tHyNnTree* tree) {
    if (const NNS_OBJECT* object = _hyShotObject(model)) {
        // The posture's nodeCount is not compared with the object's, so it must have been made for
        // a model with at least as many nodes.
        _hyShotEvaluate(shot, object, posture->trs, tree);
    }
    return 1;
}

int HyMatrixShotMakeByPostureShotLink(HyNnMatrixShot* shot, const HyModel* model, const HyPostureShot* posture,
                                      const HyMotion* motion, float frame, float rate) {
    HyNotify(NOTIFY_LEVEL, CODE_NOT_IMPLEMENTED);
    const NNS_OBJECT* object = _hyShotObject(model);
    if (object == nullptr) {
        return 1;
    }
    NNS_TRS* work = _hyShotAllocTRS(object, 3);
    if (work) {
        NNS_TRS* link = work + 2 * object->node_count;
        _hyShotLink(link, work, object, posture->trs, nullptr, 0.0f, _hyShotMotion(motion), frame, rate);
        // The library's own evaluation is used here, without a tree, so no node callbacks run on
        // this path.
        nnCalcMatrixListTRSList(shot->nodeMatrices, object, link, nullptr);
        IzHeapFree(work, HEAP_TAG);
    }
    return 1;
}

void HyNnCalcMatrixListTRSList(float (*dst)[16], const NNS_OBJECT* object, const NNS_TRS* trs,
                               const float (*base)[16], const _tHyNnTree* tree) {
    NNS_MTX44* list = reinterpret_cast<NNS_MTX44*>(dst);
    const NNS_MTX44* root = base ? reinterpret_cast<const NNS_MTX44*>(base) : &nngUnitMatrix;
    const NNS_NODE* nodes = object->nodes;
    // Fetched once for the whole walk; a function registered from inside a callback takes effect
    // at the next evaluation.
    HyModelNodeCallback callback = _hyCallbackGetModelFunction();
    for (int i = 0; i < object->node_count; i++) {
        const NNS_NODE* node = &nodes[i];
        uint32_t flags = node->type;
        // The parent's matrix is read as finished, so the object must store each parent before its
        // children.
        const NNS_MTX44* parent = node->parent < 0 ? root : &list[node->parent];
        if (flags & NODE_NOT_EVALUATED) {
            NNS_SIIK_CHAIN chain;
            bool ik = (flags & (NODE_TWO_BONE_IK | NODE_ONE_BONE_IK)) && _nnGetSIIKChain(nodes, i, &chain);
            // A two-bone chain needs a middle joint and a one-bone chain must have none, marked by
            // a negative index. If flag and chain disagree, the node's matrix is left unwritten.
            // With both flags set, two-bone is chosen.
            if (ik && (flags & NODE_TWO_BONE_IK) && chain.joint >= 0) {
                // The solver gets this slot and no separate parent matrix, so the slot starts as a
                // copy of the parent's.
                list[i] = *parent;
                nnCalcMatrixTRSList2BoneSIIK(&list[i], &list[chain.joint], &list[chain.effector], object, trs,
                                             root, i);
            } else if (ik && !(flags & NODE_TWO_BONE_IK) && chain.joint < 0) {
                list[i] = *parent;
                nnCalcMatrixTRSList1BoneSIIK(&list[i], &list[chain.effector], object, trs, root, i);
            }
            // Masked nodes leave here, solved or not. Going on would overwrite the matrix the
            // solver stored for a masked joint or effector. Their callback bits in tree have no
            // effect either.
            continue;
        }
        NNS_MTX44* m = &list[i];
        const NNS_TRS* t = &trs[i];
        // The order matters: translation is applied in the parent's space, then the base
        // orientation, the node's rotation and last its scale, so the scale does not stretch the
        // node's own offset.
        nnTranslateMatrix(m, parent, t->translation.x, t->translation.y, t->translation.z);
        _nnApplyNodeBaseOrientation(m, flags, root);
        nnQuaternionMatrix(m, m, &t->rotation);
        nnScaleMatrix(m, m, t->scale.x, t->scale.y, t->scale.z);
        // Either of the two bits is enough. The callback gets the finished matrix before any child
        // is evaluated, so a change it makes there carries down to the children.
        if (tree && (tree[i].flag & HY_NN_TREE_CALLBACK) && callback) {
            callback(i, static_cast<KfMatrixNNGL*>(m), tree[i].param);
        }
    }
}
