/*
 * Ties a model to a motion, texture and morph, works out its node matrices and hands the object to
 * the drawing environment. Setters store state and raise m_recalc when the pose may change;
 * _calculateNodeMatrix rebuilds the matrices in m_nodeMemory only while that flag is up. Most draw
 * calls go through _queue, where _setEntryTree copies the object and its attached objects into a
 * list of entries that carry their own draw function. The blocks sized by the model belong to the
 * object and _freeNodeData drops them together, so choose the model before setting hide flags,
 * node calculations or blends.
 */
#include "graphics/hy_object3d.h"

#include <cstring>

#include "graphics/hy_callback.h"
#include "graphics/hy_env.h"
#include "graphics/hy_model.h"
#include "graphics/hy_model_draw.h"
#include "graphics/hy_morph.h"
#include "graphics/hy_texture.h"
#include "graphics/kf_varn/kf_vector.h"
#include "graphics/hy_nn_class_wrapper.h"
#include "graphics/kf_varn/kf_notify.h"
#include "graphics/varn/hy_system_varn.h"
#include "model/DrawObj/nndrawobject.h"
#include "model/Math/Math/nnmath.h"
#include "model/Matrix/nnmatrixpalette.h"

#include <GL/gl.h>

namespace {

constexpr int NOTIFY_LEVEL = 3;
constexpr int NOTIFY_UNEXPECTED = 108;
constexpr int NOTIFY_NOT_IMPLEMENTED = 119;
constexpr uint32_t RESERVED_WORD = 1023;

// Where _calculateNodeCallbackFunction stores node 0's matrix. The callback is a plain function
// with no object argument, so _calculateNodeMatrix points this at its own m_pureTop first. All
// objects share it, so two calculations must not overlap.
KfMatrixNNGL* _hy_pure_top_node_matrix_sub = nullptr;

float _clampRate(float rate) {
    // Written as a negated comparison so that NaN, which fails every comparison, also ends up as
    // 0. Thus -0.2 and NaN give 0, 0.4 stays 0.4 and 1.5 gives 1.
    if (!(rate > 0.0f)) {
        return 0.0f;
    }
    return rate > 1.0f ? 1.0f : rate;
}

}  // namespace

// Changes m in place. Elements 12 to 14 hold the translation, so the cases that zero X, Y or Z
// clear 12, 13 or 14 and leave the rotation alone. The operand is read only by the multiply,
// replace, translation and rotation cases; a type without a case, such as HY_NODE_CALC_NONE when
// it has none here, leaves m unchanged.
void HyObject3DApplyNodeCalculate(KfMatrixNNGL* m, int type, const KfMatrixNNGL* operand) {
    switch (type) {
    case HY_NODE_CALC_MULTIPLY: {
        // The product goes to a temporary because m is also an input. The operand stands on the
        // right of the node's matrix.
        KfMatrixNNGL product;
        nnMultiplyMatrix(&product, m, operand);
        *m = product;
        break;
    }
    case HY_NODE_CALC_REPLACE:
        *m = *operand;
        break;
    case HY_NODE_CALC_TRANSLATION:
        m->m[12] = operand->m[12];
        m->m[13] = operand->m[13];
        m->m[14] = operand->m[14];
        break;
    case HY_NODE_CALC_ROTATION:
        KfCopyMatrixRotation(m, operand);
        break;
    case HY_NODE_CALC_ZERO_TRANSLATION:
        KfUnitMatrixTranslation(m);
        break;
    case HY_NODE_CALC_UNIT_ROTATION:
        KfUnitMatrixRotation(m);
        break;
    case HY_NODE_CALC_ZERO_XY:
        m->m[12] = m->m[13] = 0.0f;
        break;
    case HY_NODE_CALC_ZERO_YZ:
        m->m[13] = m->m[14] = 0.0f;
        break;
    case HY_NODE_CALC_ZERO_XZ:
        m->m[12] = m->m[14] = 0.0f;
        break;
    case HY_NODE_CALC_ZERO_X:
        m->m[12] = 0.0f;
        break;
    case HY_NODE_CALC_ZERO_Y:
        m->m[13] = 0.0f;
        break;
    case HY_NODE_CALC_ZERO_Z:
        m->m[14] = 0.0f;
        break;
    default:
        break;
    }
}

// Brings every field to a known state before a constructor calls a setter. The owned pointers must
// be null here, since SetModel and _freeNodeData decide from them what to free. m_recalc starts at
// 1 so that the first _calculateNodeMatrix does build the matrices.
void HyObject3D::_init() {
    SetTypeTag(HY_OBJECT3D_TAG);
    std::memset(&m_draw, 0, sizeof(m_draw));
    m_draw.reserved = RESERVED_WORD;
    m_draw.textureNumber = -1;
    std::memset(m_samplers, 0, sizeof(m_samplers));
    std::memset(m_samplerReserved, 0, sizeof(m_samplerReserved));
    m_firstAttached = nullptr;
    m_nextAttached = nullptr;
    m_drawControlIndex = 0;
    m_extraData = nullptr;
    m_extraDataSize = 0;
    m_blendOn = 0;
    m_blendMotion = nullptr;
    m_blendRate = 0.0f;
    m_prevMotion = nullptr;
    m_prevFrame = 0.0f;
    m_nodeMemory = nullptr;
    m_recalc = 1;
    m_postureA = nullptr;
    m_postureB = nullptr;
    m_lastLinkMotion = nullptr;
    m_capturedLink = 0;
    m_nodeFlagWork = nullptr;
    m_nodeCalc = nullptr;
    KfUnitMatrix(&m_pureTop);
    m_ownPliable = nullptr;
    m_ownShot = nullptr;
    m_ownNodeList = nullptr;
    SetDestroyDelay(0);
}

HyObject3D::HyObject3D() {
    _init();
    SetStatus(IZ_STATUS_READY);
}

HyObject3D::HyObject3D(HyModel* model) : HyObject3D(model, nullptr, nullptr) {}
HyObject3D::HyObject3D(HyModel* model, HyMotion* motion) : HyObject3D(model, motion, nullptr) {}
HyObject3D::HyObject3D(HyModel* model, HyTexture* texture) : HyObject3D(model, nullptr, texture) {}

HyObject3D::HyObject3D(HyModel* model, HyMotion* motion, HyTexture* texture) {
    _init();
    if (TestStatus(IZ_STATUS_ERROR)) {
        return;
    }
    Set(model, motion, texture);
    SetStatus(IZ_STATUS_READY);
}

// Shares the source's model, motion and texture, but Set gives the new object its own matrix shot
// and node list. Frame, link, blend, morph, hide flags and UV offsets are not taken over and start
// from their _init values. A null source leaves an initialised object that is not marked ready.
HyObject3D::HyObject3D(HyObject3D* source) {
    _init();
    if (TestStatus(IZ_STATUS_ERROR) || source == nullptr) {
        return;
    }
    Set(source->m_draw.model, source->m_draw.motion, source->m_draw.texture);
    m_draw.duplicate = 1;
    SetStatus(IZ_STATUS_READY);
}

HyObject3D::~HyObject3D() {
    _freeNodeData();
}

namespace {

// Frees a block the object owns, if it has one: the heap's free reports a
// null pointer as an illegal free.
template <typename T>
void _freeOwned(T*& block) {
    if (block != nullptr) {
        HySystemHeapFree(block);
        // Nulling the caller's pointer makes a second call do nothing, so _freeNodeData can run on
        // a model change and again in the destructor.
        block = nullptr;
    }
}

}  // namespace

// Releases everything whose size or content depends on the model. The m_draw pointers are cleared
// too because matrixShot and nodeList refer to the blocks just freed. Pointers handed out by
// GetNodeCalculateMatrix end here as well.
void HyObject3D::_freeNodeData() {
    _freeOwned(m_nodeMemory);
    _freeOwned(m_postureA);
    _freeOwned(m_postureB);
    _freeOwned(m_nodeCalc);
    m_ownPliable = nullptr;  // nothing here creates one
    _freeOwned(m_ownNodeList);
    _freeOwned(m_ownShot);
    _freeOwned(m_nodeFlagWork);
    m_draw.matrixShot = nullptr;
    m_draw.nodeList = nullptr;
    m_draw.pliable = nullptr;
    m_lastLinkMotion = nullptr;
    m_capturedLink = 0;
}

void HyObject3D::Set(HyModel* model, HyMotion* motion, HyTexture* texture) {
    SetModel(model);
    SetMotion(motion);
    SetTexture(texture);
    m_recalc = 1;
}

// Replaces the model and rebuilds the matrix shot and node list for its node count. Hide flags,
// node calculations, callbacks and posture shots of the old model are lost. Setting the same model
// again keeps them all and only asks for a recalculation.
void HyObject3D::SetModel(HyModel* model) {
    HyModel* old = m_draw.model;
    m_draw.model = model;
    if (model == old) {
        m_recalc = 1;
        return;
    }
    // Without an old model there is nothing to free, since the blocks are allocated only while a
    // model is set.
    if (old != nullptr) {
        _freeNodeData();
    }
    if (model != nullptr) {
        auto* shot = static_cast<HyNnMatrixShot*>(HySystemHeapAlloc(HyMatrixShotGetSize(model)));
        if (shot != nullptr) {
            HyInitMatrixShot(shot, model);
        }
        m_ownShot = shot;
        m_draw.matrixShot = shot;
        int n = model->GetNodeCount();
        // A model with no nodes still gets one element, so the heap is never asked for zero bytes.
        // The list is cleared so that no node starts with a callback flag.
        auto* list = static_cast<_tHyNnTree*>(HySystemHeapAlloc(sizeof(_tHyNnTree) * (n > 0 ? n : 1)));
        if (list != nullptr) {
            std::memset(list, 0, sizeof(_tHyNnTree) * (n > 0 ? n : 1));
        }
        m_ownNodeList = list;
        m_draw.nodeList = list;
        m_draw.pliable = nullptr;
    }
    m_recalc = 1;
}

// Also records this motion, and the frame in force at the time of the call, as the defaults for
// the shorter SetLink overloads. Calling SetFrameMotion afterwards does not change the recorded
// frame.
void HyObject3D::SetMotion(HyMotion* motion) {
    m_prevMotion = motion;
    m_prevFrame = m_draw.frame;
    if (m_draw.motion != motion) {
        m_recalc = 1;
    }
    m_draw.motion = motion;
}

void HyObject3D::SetFrameMotion(float frame) {
    if (m_draw.frame != frame) {
        m_recalc = 1;
    }
    m_draw.frame = frame;
}

float HyObject3D::GetFrameMotionMax() const {
    return m_draw.motion ? m_draw.motion->GetMaxMotionFrame() : 0.0f;
}

// Choosing a texture also puts textureNumber back to -1, dropping any number that was set for the
// previous one.
void HyObject3D::SetTexture(HyTexture* texture) {
    m_draw.texture = texture;
    m_draw.textureNumber = -1;
}

// The rate is clamped before the comparison, so repeating a call with 1.5 compares 1 with the
// stored 1 and causes no recalculation.
void HyObject3D::SetLink(HyMotion* motion, float frame, float rate) {
    rate = _clampRate(rate);
    if (m_draw.linkMotion != motion || m_draw.linkFrame != frame || m_draw.linkRate != rate) {
        m_recalc = 1;
    }
    m_draw.linkMotion = motion;
    m_draw.linkFrame = frame;
    m_draw.linkRate = rate;
}

void HyObject3D::SetLink(float frame, float rate) {
    SetLink(m_prevMotion, frame, rate);
}

// Starts a link only when none is active; to change the rate of a running link, use an overload
// that takes a frame. The motion and frame are the ones SetMotion recorded.
void HyObject3D::SetLink(float rate) {
    if (m_draw.linkMotion != nullptr) {
        return;
    }
    SetLink(m_prevMotion, m_prevFrame, rate);
}

// Only the motion is cleared, because _calculateNodeMatrix decides by that pointer alone whether
// to link. The old frame and rate stay stored but unused.
void HyObject3D::ResetLink() {
    if (m_draw.linkMotion != nullptr) {
        m_recalc = 1;
    }
    m_draw.linkMotion = nullptr;
}

int HyObject3D::GetNodeCount() const {
    return m_draw.model ? m_draw.model->GetNodeCount() : 0;
}

bool HyObject3D::_validNode(int node) const {
    return m_draw.model != nullptr && node >= 0 && node < m_draw.model->GetNodeCount();
}

// Picks the first source available: the motion evaluated at the current frame, then the stored
// matrices of m_nodeMemory, then the model's own pose. With a motion set, links, blends and node
// calculations are therefore not part of the result. Nothing is recalculated here, so stored
// matrices are as the last calculation or CopyNodeMatrix left them. An invalid node gives the unit
// matrix and 0.
int HyObject3D::GetNodeMatrix(KfMatrixNNGL* out, int node) const {
    if (!_validNode(node) || m_draw.model->_getNnObject() == nullptr) {
        if (out != nullptr) {
            KfUnitMatrix(out);
        }
        return 0;
    }
    if (out == nullptr) {
        return 0;
    }
    const HyNnObject* object = m_draw.model->_getNnObject();
    if (m_draw.motion != nullptr && m_draw.motion->_getNnMotion() != nullptr) {
        object->GetNodeMatrixMotion(out, node, m_draw.motion->_getNnMotion(), m_draw.frame);
    } else if (m_nodeMemory != nullptr) {
        *out = m_nodeMemory->nodeMatrices[node];
    } else {
        object->GetNodeMatrix(out, node);
    }
    return 1;
}

// Places the node under base, with base on the left of the product. The node matrix is fetched
// into a local first, so on failure out keeps its old content.
int HyObject3D::GetNodeConverted(KfMatrixNNGL* out, const KfMatrixNNGL* base, int node) const {
    KfMatrixNNGL m;
    if (out == nullptr || base == nullptr || !GetNodeMatrix(&m, node)) {
        return 0;
    }
    nnMultiplyMatrix(out, base, &m);
    return 1;
}

// Does nothing when the shot already exists. Its existence matters beyond storage: Calc,
// GetNodeMatrix and _setEntryTree all take another path once m_nodeMemory is set.
int HyObject3D::_allocNodeMemory() {
    if (m_nodeMemory != nullptr) {
        return 1;
    }
    if (m_draw.model == nullptr) {
        return 0;
    }
    auto* shot = static_cast<HyNnMatrixShot*>(HySystemHeapAlloc(HyMatrixShotGetSize(m_draw.model)));
    if (shot == nullptr) {
        return 0;
    }
    HyInitMatrixShot(shot, m_draw.model);
    m_nodeMemory = shot;
    return 1;
}

// Lets the caller supply finished node matrices in place of calculated ones, starting from node 0.
// With 20 nodes, a count of 50 copies 20 and a count of -5 copies none.
int HyObject3D::CopyNodeMatrix(const KfMatrixNNGL* matrices, int count) {
    if (m_draw.model == nullptr || matrices == nullptr || !_allocNodeMemory()) {
        return 0;
    }
    // Never past the node matrices, whatever count the caller gives.
    if (count > m_nodeMemory->nodeCount) {
        count = m_nodeMemory->nodeCount;
    }
    if (count < 0) {
        count = 0;
    }
    int result = HyCopyMatrixShotMatrix(m_nodeMemory, 0, matrices, count);
    // Lowering the flag keeps the supplied matrices from being overwritten by the next
    // _calculateNodeMatrix. Any later setter that raises m_recalc gives them up.
    m_recalc = 0;
    return result;
}

// The flag array is created on first use with every node shown. m_recalc is left alone because
// hiding does not alter matrices; _calculateNodeMatrix and _setEntryTree copy the flags separately
// from the matrix work.
int HyObject3D::SetNodeHide(int node, unsigned hide) {
    if (!_validNode(node)) {
        HyNotify(NOTIFY_LEVEL, NOTIFY_UNEXPECTED);
        return 0;
    }
    if (m_nodeFlagWork == nullptr) {
        int n = m_draw.model->GetNodeCount();
        m_nodeFlagWork = static_cast<uint16_t*>(HySystemHeapAlloc(sizeof(uint16_t) * n));
        if (m_nodeFlagWork == nullptr) {
            return 0;
        }
        std::memset(m_nodeFlagWork, 0, sizeof(uint16_t) * n);
    }
    if (hide) {
        m_nodeFlagWork[node] |= HY_OBJECT3D_NODE_HIDE;
    } else {
        // The complement is computed as an int, so the cast brings it back to the 16 bits of the
        // flag word.
        m_nodeFlagWork[node] &= static_cast<uint16_t>(~HY_OBJECT3D_NODE_HIDE);
    }
    return 1;
}

// Creates one calculation entry per node on first use, each with no calculation and a unit
// operand, so a type set without writing an operand works on the unit matrix.
int HyObject3D::_allocNodeCalculateMemory() {
    if (m_nodeCalc != nullptr) {
        return 1;
    }
    if (m_draw.model == nullptr) {
        return 0;
    }
    int n = m_draw.model->GetNodeCount();
    auto* calc = static_cast<HyObject3DNodeCalculate*>(HySystemHeapAlloc(sizeof(HyObject3DNodeCalculate) * n));
    if (calc == nullptr) {
        return 0;
    }
    for (int i = 0; i < n; i++) {
        calc[i].type = HY_NODE_CALC_NONE;
        KfUnitMatrix(&calc[i].operand);
    }
    m_nodeCalc = calc;
    return 1;
}

void HyObject3D::SetNodeCalculateMatrixType(int node, int type) {
    if (!_validNode(node) || !_allocNodeCalculateMemory()) {
        return;
    }
    if (m_nodeCalc[node].type != type) {
        m_recalc = 1;
    }
    m_nodeCalc[node].type = type;
}

void HyObject3D::ResetNodeCalculateMatrixType(int node) {
    SetNodeCalculateMatrixType(node, HY_NODE_CALC_NONE);
}

void HyObject3D::ResetNodeCalculateMatrixTypeAll() {
    for (int i = 0; i < GetNodeCount(); i++) {
        ResetNodeCalculateMatrixType(i);
    }
}

// Returns the operand for the caller to fill in. m_recalc is raised at this call and not by the
// writes, so call it again before changing an operand that a calculation has already used. With
// reset at 0 the previous operand is kept. The pointer stays valid until the model changes or the
// object is destroyed.
KfMatrixNNGL* HyObject3D::GetNodeCalculateMatrix(int node, unsigned reset, int type) {
    if (!_validNode(node) || !_allocNodeCalculateMemory()) {
        return nullptr;
    }
    m_nodeCalc[node].type = type;
    m_recalc = 1;
    if (reset) {
        KfUnitMatrix(&m_nodeCalc[node].operand);
    }
    return &m_nodeCalc[node].operand;
}

// The flag and parameter are kept in the object's node list, so they vanish with it when SetModel
// takes another model.
int HyObject3D::AddCallback(int node, uint32_t parameter) {
    if (m_draw.nodeList == nullptr || !_validNode(node)) {
        return 0;
    }
    m_draw.nodeList[node].flag |= HY_OBJECT3D_NODE_CALLBACK;
    m_draw.nodeList[node].param = parameter;
    return 1;
}

int HyObject3D::DeleteAllCallback() {
    if (m_draw.nodeList == nullptr) {
        return 0;
    }
    _resetNodeCallbackFlag();
    return 1;
}

// Flags only the nodes that have a calculation; the others keep the flag they had. Runs just
// before the shot is made, and _resetNodeCallbackFlag takes the flags away afterwards.
void HyObject3D::_setNodeCallbackFlag() {
    if (m_nodeCalc == nullptr || m_draw.nodeList == nullptr) {
        return;
    }
    for (int i = 0; i < GetNodeCount(); i++) {
        if (m_nodeCalc[i].type != HY_NODE_CALC_NONE) {
            m_draw.nodeList[i].flag |= HY_OBJECT3D_NODE_CALLBACK;
            m_draw.nodeList[i].param = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&m_nodeCalc[i]));
        }
    }
}

void HyObject3D::_resetNodeCallbackFlag() {
    if (m_draw.nodeList == nullptr) {
        return;
    }
    for (int i = 0; i < GetNodeCount(); i++) {
        m_draw.nodeList[i].flag &= ~HY_OBJECT3D_NODE_CALLBACK;
    }
}

void HyObject3D::_calculateNodeCallbackFunction(int node, KfMatrixNNGL* matrix, uint32_t parameter) {
    // Node 0 is saved before its calculation is applied, so m_pureTop holds the top matrix as the
    // motion or model gave it. Moving this below the calculation would change what
    // GetNodePureTopMatrix returns.
    if (node == 0 && _hy_pure_top_node_matrix_sub != nullptr) {
        *_hy_pure_top_node_matrix_sub = *matrix;
    }
    if (parameter == 0) {
        return;
    }
    const auto* calc = reinterpret_cast<const HyObject3DNodeCalculate*>(static_cast<uintptr_t>(parameter));
    HyObject3DApplyNodeCalculate(matrix, calc->type, &calc->operand);
}

// Brings m_nodeMemory up to date and returns 1, also when nothing had to be rebuilt; 0 means no
// model or no memory. The tree passed to each shot maker carries the callback flags, so the node
// calculations take effect while the hierarchy is being built.
int HyObject3D::_calculateNodeMatrix() {
    HyModel* model = m_draw.model;
    if (model == nullptr) {
        return 0;
    }
    if (m_recalc) {
        if (!_allocNodeMemory()) {
            return 0;
        }
        // The target, the callback and the node flags must all be in place before a shot is made,
        // since the callback runs during that work.
        _hy_pure_top_node_matrix_sub = &m_pureTop;
        HyCallbackSetModelFunction(_calculateNodeCallbackFunction);
        _setNodeCallbackFlag();
        const _tHyNnTree* tree = m_draw.nodeList;
        HyMotion* motion = m_draw.motion;
        HyMotion* link = m_draw.linkMotion;
        // The link functions take the complement of the stored rate: a linkRate of 0.25 is passed
        // on as 0.75. SetLink's clamp keeps this between 0 and 1.
        float weight = 1.0f - m_draw.linkRate;
        if (motion == nullptr) {
            HyMatrixShotMakeByModel(m_nodeMemory, model, tree);
        } else if (link == nullptr) {
            // The posture route exists for blending: the motion goes to m_postureA, the blend
            // motion is mixed into that, and only then are matrices made. Without posture shots
            // the matrices come straight from the motion, and a blend motion has no effect.
            if (m_postureA != nullptr) {
                HyPostureShotMakeByMotion(m_postureA, model, motion, m_draw.frame);
                if (m_blendMotion != nullptr) {
                    HyPostureShotMakeByMotionBlend(m_postureA, model, m_postureA, m_blendMotion, m_blendRate);
                }
                HyMatrixShotMakeByPostureShot(m_nodeMemory, model, m_postureA, tree);
            } else {
                HyMatrixShotMakeByMotion(m_nodeMemory, model, motion, m_draw.frame, tree);
            }
            // A calculation without a link ends any earlier one, so a captured state cannot carry
            // over into the next link.
            m_lastLinkMotion = nullptr;
            m_capturedLink = 0;
        } else if (m_capturedLink && m_postureA != nullptr && m_postureB != nullptr) {
            HyNotify(NOTIFY_LEVEL, NOTIFY_NOT_IMPLEMENTED);
            HyPostureShotMakeByPostureShotLink(m_postureA, model, m_postureB, motion, m_draw.frame, weight);
            if (m_blendMotion != nullptr) {
                HyPostureShotMakeByMotionBlend(m_postureA, model, m_postureA, m_blendMotion, m_blendRate);
            }
            HyMatrixShotMakeByPostureShot(m_nodeMemory, model, m_postureA, tree);
        } else if (m_postureA != nullptr) {
            HyPostureShotMakeByMotionLink(m_postureA, model, link, m_draw.linkFrame, motion, m_draw.frame, weight);
            // MakeHigherRankMotionLinkShot tests this to learn whether a link has been calculated
            // through the posture shot.
            m_lastLinkMotion = motion;
            HyMatrixShotMakeByPostureShot(m_nodeMemory, model, m_postureA, tree);
        } else {
            HyMatrixShotMakeByMotionLink(m_nodeMemory, model, link, m_draw.linkFrame, motion, m_draw.frame, weight,
                                         tree);
        }
        // Lowered only after a shot has been made; the early return for missing memory leaves it
        // raised, so the next call tries again.
        m_recalc = 0;
        // The callback setting is not tied to an object, so it is removed as soon as this shot is
        // done.
        HyCallbackSetModelFunction(nullptr);
        // Same condition as in _setNodeCallbackFlag: without calculation entries no flag was set
        // there, and those from AddCallback stay.
        if (m_nodeCalc != nullptr) {
            _resetNodeCallbackFlag();
        }
    }
    // Outside the m_recalc block on purpose of timing: a node hidden since the last calculation
    // must take effect even when the matrices are still current. The smaller of the two counts
    // bounds both arrays.
    if (m_nodeMemory != nullptr && m_nodeFlagWork != nullptr && m_nodeMemory->nodeFlags != nullptr) {
        int n = m_nodeMemory->nodeCount < GetNodeCount() ? m_nodeMemory->nodeCount : GetNodeCount();
        for (int i = 0; i < n; i++) {
            m_nodeMemory->nodeFlags[i] = m_nodeFlagWork[i];
        }
    }
    return 1;
}

void HyObject3D::SetUvOffset(float u, float v) {
    for (int i = 0; i < HY_OBJECT3D_UV_LAYERS; i++) {
        m_draw.uOffset[i] = u;
        m_draw.vOffset[i] = v;
    }
}

// A negative layer sets all layers; otherwise the layer is used directly as the array index, and
// one past the end is ignored.
void HyObject3D::SetUvOffset(int layer, float u, float v) {
    if (layer < 0) {
        SetUvOffset(u, v);
    } else if (layer < HY_OBJECT3D_UV_LAYERS) {
        m_draw.uOffset[layer] = u;
        m_draw.vOffset[layer] = v;
    }
}

// Moves the first two layers only, whereas SetUvOffset without a layer sets them all.
void HyObject3D::AddUvOffset(float du, float dv) {
    for (int i = 0; i < 2; i++) {
        m_draw.uOffset[i] += du;
        m_draw.vOffset[i] += dv;
    }
}

// Layer 0 stands for the first two layers together and single layers count from 1, so layer 1
// moves uOffset[0] and layer 2 moves uOffset[1].
void HyObject3D::AddUvOffset(int layer, float du, float dv) {
    if (layer == 0) {
        AddUvOffset(du, dv);
    } else if (layer >= 1 && layer <= HY_OBJECT3D_UV_LAYERS) {
        m_draw.uOffset[layer - 1] += du;
        m_draw.vOffset[layer - 1] += dv;
    }
}

void HyObject3D::GetUvOffset(float* u, float* v) const {
    GetUvOffset(0, u, v);
}

// Uses the numbering of AddUvOffset: layers 0 and 1 both read index 0, and layer 2 reads index 1.
// A layer beyond the last leaves u and v unwritten, so give them a value beforehand.
void HyObject3D::GetUvOffset(int layer, float* u, float* v) const {
    int i = layer <= 0 ? 0 : layer - 1;
    if (i >= HY_OBJECT3D_UV_LAYERS) {
        return;
    }
    if (u != nullptr) {
        *u = m_draw.uOffset[i];
    }
    if (v != nullptr) {
        *v = m_draw.vOffset[i];
    }
}

// Applies translation, then rotation, then scale on top of base, skipping each part whose pointer
// is null. The work is done on a copy, so dst and base may be the same matrix, as Draw and
// GetNodeConverted use it.
void HyObject3DComposeTRS(KfMatrixNNGL* dst, const KfMatrixNNGL* base, const KfVectorNNGL* position,
                          const KfRotationNNGL* rotation, const KfVectorNNGL* scale) {
    KfMatrixNNGL m = *base;
    if (position != nullptr) {
        KfTranslateMatrix(&m, &m, position);
    }
    if (rotation != nullptr) {
        KfRotateMatrixXYZ(&m, &m, rotation->x, rotation->y, rotation->z);
    }
    if (scale != nullptr) {
        const float s[3] = {scale->x, scale->y, scale->z};
        // Scales the first three columns and leaves the translation column alone. A scale of (2,
        // 1, 1) doubles elements 0 to 3 and nothing else, so the object grows about its own
        // origin.
        for (int c = 0; c < 3; c++) {
            for (int r = 0; r < 4; r++) {
                m.m[4 * c + r] *= s[c];
            }
        }
    }
    *dst = m;
}

int HyObject3D::GetNodeConverted(KfMatrixNNGL* out, const KfVectorNNGL* position, const KfRotationNNGL* rotation,
                                 const KfVectorNNGL* scale, int node) const {
    KfMatrixNNGL m;
    if (out == nullptr || !GetNodeMatrix(&m, node)) {
        return 0;
    }
    KfMatrixNNGL base;
    KfUnitMatrix(&base);
    HyObject3DComposeTRS(&base, &base, position, rotation, scale);
    nnMultiplyMatrix(out, &base, &m);
    return 1;
}

// Runs any pending calculation first, even when out is null. Until a calculation has stored node
// 0, the result is the unit matrix from _init.
void HyObject3D::GetNodePureTopMatrix(KfMatrixNNGL* out) {
    _calculateNodeMatrix();
    if (out != nullptr) {
        *out = m_pureTop;
    }
}

// A morph and a morph motion exclude each other, so setting either clears the other, and null
// clears both. A morph is bound to the current model's object here; SetModel does not bind it
// again, so set the morph after the model. Without a usable model the call changes nothing.
void HyObject3D::SetMorph(HyMorph* morph) {
    if (morph != nullptr && (m_draw.model == nullptr || m_draw.model->_getNnObject() == nullptr)) {
        return;
    }
    m_draw.morph = morph;
    m_draw.morphMotion = nullptr;
    if (morph != nullptr) {
        morph->SetNnObj(m_draw.model->_getNnObject()->GetObject());
    }
}

void HyObject3D::SetMorphMotion(HyMorphMotion* morphMotion) {
    if (morphMotion != nullptr && (m_draw.model == nullptr || m_draw.model->_getNnObject() == nullptr)) {
        return;
    }
    m_draw.morphMotion = morphMotion;
    m_draw.morph = nullptr;
    if (morphMotion != nullptr) {
        morphMotion->SetNnObj(m_draw.model->_getNnObject()->GetObject());
    }
}

float HyObject3D::GetFrameMorphMotionMax() const {
    return m_draw.morphMotion ? m_draw.morphMotion->GetMaxMotionFrame() : 0.0f;
}

int HyObject3D::SetStageTexture(int sampler, HyTexture* texture, int index) {
    return SetStageTextureUnit(sampler, texture ? texture->_getTextureUnit(index) : nullptr);
}

// A null unit empties the slot, and a sampler out of range is ignored with the same result of 1.
// The slots count only while m_drawControlIndex is not 0; otherwise _setEntryTree takes the
// environment's stage textures.
int HyObject3D::SetStageTextureUnit(int sampler, HyTextureUnit* unit) {
    if (sampler >= 0 && sampler < HY_OBJECT3D_SAMPLERS) {
        m_samplers[sampler] = unit;
    }
    return 1;
}

int HyObject3D::SetStageTextureSurface(int sampler, HyTextureSurface* surface) {
    return SetStageTextureUnit(sampler, surface ? surface->GetUnit() : nullptr);
}

HyTextureUnit* HyObject3D::GetStageTextureUnit(int sampler) const {
    return sampler >= 0 && sampler < HY_OBJECT3D_SAMPLERS ? m_samplers[sampler] : nullptr;
}

void HyObject3D::_freeLinkMemory() {
    _freeOwned(m_postureA);
    _freeOwned(m_postureB);
}

// Gives the object both posture shots or neither: a failure at any step frees the pair, which
// sends _calculateNodeMatrix back to its direct route. An existing m_postureA is reused but
// initialised again, and m_postureB is always new.
int HyObject3D::_allocLinkMemory() {
    HyModel* model = m_draw.model;
    if (model == nullptr) {
        return 0;
    }
    _freeOwned(m_postureB);
    if (m_postureA == nullptr) {
        m_postureA = static_cast<HyPostureShot*>(HySystemHeapAlloc(HyPostureShotGetSize(model)));
    }
    m_postureB = static_cast<HyPostureShot*>(HySystemHeapAlloc(HyPostureShotGetSize(model)));
    if (m_postureA == nullptr || m_postureB == nullptr) {
        _freeLinkMemory();
        return 0;
    }
    HyInitPostureShot(m_postureA, model);
    HyInitPostureShot(m_postureB, model);
    // The node memory is started afresh too, which discards matrices given by CopyNodeMatrix;
    // hence the recalculation requested below.
    _freeOwned(m_nodeMemory);
    if (!_allocNodeMemory()) {
        _freeLinkMemory();
        return 0;
    }
    m_recalc = 1;
    return 1;
}

// The rate is stored as given, without the clamp that SetLink applies. If the posture shots cannot
// be allocated the blend is remembered but not applied, and the next call tries the allocation
// again.
void HyObject3D::SetMotionBlend(HyMotion* motion, float rate) {
    m_blendOn = 1;
    if (m_postureA == nullptr) {
        _allocLinkMemory();
    }
    m_blendMotion = motion;
    m_blendRate = rate;
    m_recalc = 1;
}

void HyObject3D::SetMotionBlend(float rate) {
    if (m_blendMotion != nullptr) {
        SetMotionBlend(m_blendMotion, rate);
    }
}

// Without posture shots the calculation returns to its direct route. m_nodeMemory stays, so the
// object goes on using its own node matrices.
void HyObject3D::ResetMotionBlend() {
    m_blendOn = 0;
    _freeLinkMemory();
    m_blendMotion = nullptr;
    m_blendRate = 0.0f;
    m_recalc = 1;
}

// Shares m_blendOn and the posture shots with SetMotionBlend, so switching this off also takes
// away what a running blend needs. Matrices already calculated stay until something raises
// m_recalc.
void HyObject3D::SetHigherRankMotionLink(unsigned on) {
    m_blendOn = on;
    if (on) {
        if (m_postureA == nullptr) {
            _allocLinkMemory();
        }
    } else {
        _freeLinkMemory();
    }
}

void HyObject3D::MakeHigherRankMotionLinkShot() {
    if (!m_blendOn) {
        return;
    }
    _calculateNodeMatrix();
    if (m_draw.model != nullptr && m_postureA != nullptr && m_lastLinkMotion != nullptr) {
        HyNotify(NOTIFY_LEVEL, NOTIFY_NOT_IMPLEMENTED);
        m_capturedLink = 1;
    }
}

// Indexed by the draw control index, 0 to 2; _setEntryTree uses 0 for an index outside the table.
const uint32_t _hy_draw_control_table[3] = {0, 0, 51};

// Must pass before the draw methods touch _hy_env_current, which they use without a further null
// test.
bool HyObject3D::_canDraw() const {
    return m_draw.model != nullptr && m_draw.model->GetReadyWord() == 3 && _hy_env_current != nullptr;
}

// Builds one flat list from the tree of attached objects, each object followed by its children and
// then by its next sibling. For A with children B and C and a sibling D the order is A, B, C, D.
// slot is the address where the next entry's pointer goes; the updated slot is returned so the
// caller can go on appending. Null means that entry memory ran out, and the list must not be used.
HyEnvEntryModel** HyObject3D::_setEntryTree(HyObject3D* object, KfMatrixNNGL* matrices, int count,
                                            _tKfDrawChain* chain, HyMotion** motions, float* frames,
                                            HyNnMatrixShot** shots, HyEnvEntryModel* parent,
                                            HyEnvEntryModel** slot) {
    for (HyObject3D* o = object; o != nullptr; o = o->m_nextAttached) {
        if (o->m_nodeMemory != nullptr || o->m_nodeCalc != nullptr || o->m_firstAttached != nullptr) {
            if (parent == nullptr) {
                o->_calculateNodeMatrix();
            } else {
                HyNotify(NOTIFY_LEVEL, NOTIFY_NOT_IMPLEMENTED);
            }
        } else if (o->m_nodeFlagWork != nullptr && o->m_draw.matrixShot != nullptr &&
                   o->m_draw.matrixShot->nodeCount > 0 && o->m_draw.matrixShot->nodeFlags != nullptr) {
            // An object without node memory, calculations or children keeps no matrices of its own
            // here, so its hide flags go directly into the shot that m_draw carries.
            int n = o->m_draw.matrixShot->nodeCount < o->GetNodeCount() ? o->m_draw.matrixShot->nodeCount
                                                                        : o->GetNodeCount();
            for (int i = 0; i < n; i++) {
                o->m_draw.matrixShot->nodeFlags[i] = o->m_nodeFlagWork[i];
            }
        }
        auto* e = static_cast<HyEnvEntryModel*>(HySystemGetEntryWork(sizeof(HyEnvEntryModel)));
        if (e == nullptr) {
            return nullptr;
        }
        // The draw state is copied, so changing the frame or UV offsets after the call does not
        // affect this entry. Pointers inside it still refer to the object's shot and node list,
        // which must therefore last until the entry has been drawn.
        e->state = o->m_draw;
        e->nodeShot = o->m_nodeMemory;
        e->matrixList = matrices;
        e->count = count;
        e->chain = chain;
        e->motionList = motions;
        e->frameList = frames;
        // Shots supplied by the caller go only to entries without a parent; attached objects get
        // none.
        e->shotList = parent == nullptr ? shots : nullptr;
        // Index 0 means that the object has no setting of its own, so both the index and the stage
        // textures come from the environment.
        int index = o->m_drawControlIndex;
        if (index != 0) {
            std::memcpy(e->samplers, o->m_samplers, sizeof(e->samplers));
            std::memcpy(e->samplerReserved, o->m_samplerReserved, sizeof(e->samplerReserved));
        } else {
            index = static_cast<int>(_hy_env_current ? _hy_env_current->m_drawControlIndex : 0);
            for (int i = 0; i < HY_OBJECT3D_SAMPLERS; i++) {
                e->samplers[i] = _hy_env_current ? _hy_env_current->GetStageTexture(i) : nullptr;
            }
            e->samplerReserved[0] = e->samplerReserved[1] = 0;
        }
        e->drawControl = index >= 0 && index < 3 ? _hy_draw_control_table[index] : 0;
        e->extraData = nullptr;
        e->extraDataSize = 0;
        // The extra data is copied into entry memory, so the caller's block need not outlive the
        // draw call.
        if (o->m_extraData != nullptr && o->m_extraDataSize > 0) {
            void* copy = HySystemGetEntryWork(o->m_extraDataSize);
            if (copy == nullptr) {
                return nullptr;
            }
            std::memcpy(copy, o->m_extraData, o->m_extraDataSize);
            e->extraData = copy;
            e->extraDataSize = o->m_extraDataSize;
        }
        e->parent = parent;
        e->next = nullptr;
        *slot = e;
        slot = &e->next;
        if (o->m_firstAttached != nullptr) {
            // The children continue the same list, and the slot that comes back lies behind the
            // last of them, ready for the next sibling.
            slot = _setEntryTree(o->m_firstAttached, matrices, count, chain, motions, frames, nullptr, e, slot);
            if (slot == nullptr) {
                return nullptr;
            }
        }
    }
    return slot;
}

// Builds the entry list without queuing it, for a single instance with no chain or per-instance
// lists.
HyEnvEntryModel* HyObject3D::_callDraw() {
    HyEnvEntryModel* first = nullptr;
    if (_setEntryTree(this, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, &first) == nullptr) {
        return nullptr;
    }
    return first;
}

// Common end of the queued draw methods. The return value is 0 whether or not something was
// queued, so it cannot serve as a success test.
int HyObject3D::_queue(KfMatrixNNGL* matrices, int count, _tKfDrawChain* chain, HyMotion** motions, float* frames,
                       HyNnMatrixShot** shots) {
    if (!_canDraw()) {
        return 0;
    }
    HySpkEnvEntry* entry = _hy_env_current->_getHySpkEntryObject();
    if (entry == nullptr) {
        return 0;
    }
    HyEnvEntryModel* first = nullptr;
    if (_setEntryTree(this, matrices, count, chain, motions, frames, shots, nullptr, &first) != nullptr &&
        first != nullptr) {
        // The environment's entry is filled in only once the whole list is complete, so a list cut
        // short by lack of memory is never attached to it.
        entry->data = first;
        entry->drawFunc = _hyEntryDrawModel;
        _hyEnvSetModelObjectFunc(_hyDrawModelEntryObject);
    }
    return 0;
}

int HyObject3D::Draw() {
    return _queue(nullptr, 0, nullptr, nullptr, nullptr, nullptr);
}

// Queues the object while the current matrix times the given one is on top of the environment's
// stack, then pops it, so the caller's current matrix is unchanged. Each successful push needs its
// pop, which is why the checks come before or with the push.
int HyObject3D::Draw(const KfMatrixNNGL* matrix) {
    if (!_canDraw() || matrix == nullptr || _hy_env_current->PushMatrix() == nullptr) {
        return 0;
    }
    KfMatrixNNGL* current = _hy_env_current->GetCurrentMatrix();
    KfMatrixNNGL product;
    nnMultiplyMatrix(&product, current, matrix);
    *current = product;
    _queue(nullptr, 0, nullptr, nullptr, nullptr, nullptr);
    _hy_env_current->PopMatrix();
    return 0;
}

int HyObject3D::Draw(const KfVectorNNGL* position, const KfRotationNNGL* rotation, const KfVectorNNGL* scale) {
    if (!_canDraw() || _hy_env_current->PushMatrix() == nullptr) {
        return 0;
    }
    KfMatrixNNGL* current = _hy_env_current->GetCurrentMatrix();
    HyObject3DComposeTRS(current, current, position, rotation, scale);
    _queue(nullptr, 0, nullptr, nullptr, nullptr, nullptr);
    _hy_env_current->PopMatrix();
    return 0;
}

// The array is handed on by pointer and not copied, so it must stay valid until the entry is
// drawn. The same holds for the lists given to DrawMultiMotion and DrawMultiMatrixShot, which
// share the one count.
int HyObject3D::DrawMultitude(KfMatrixNNGL* matrices, int count) {
    return _queue(matrices, count, nullptr, nullptr, nullptr, nullptr);
}

int HyObject3D::DrawMultiMotion(KfMatrixNNGL* matrices, int count, HyMotion** motions, float* frames) {
    return _queue(matrices, count, nullptr, motions, frames, nullptr);
}

int HyObject3D::DrawMultiMatrixShot(KfMatrixNNGL* matrices, HyNnMatrixShot** shots, int count) {
    return _queue(matrices, count, nullptr, nullptr, nullptr, shots);
}

int HyObject3D::DrawChain(_tKfDrawChain* chain) {
    return _queue(nullptr, 0, chain, nullptr, nullptr, nullptr);
}

// Draws at once instead of queuing an entry, so a current GL context is required. The initial pose
// is used: motion, link, node calculations and hide flags play no part, and attached objects are
// not drawn. A null matrix stands for the unit matrix.
int HyObject3D::DrawDirectInitialPose(const KfMatrixNNGL* matrix, uint64_t flag) {
    HyModel* model = m_draw.model;
    if (model == nullptr || model->_getNnObject() == nullptr || model->_getNnObject()->GetObject() == nullptr) {
        return 0;
    }
    NNS_OBJECT* object = model->_getNnObject()->GetObject();
    if (m_draw.texture != nullptr) {
        m_draw.texture->_setup(1);
    }
    if (object->type & NNE_OBJTYPE_STDSHADER) {
        // Widened before the shift because the bit lies above the low 32; the result is
        // 0x200000000.
        flag |= uint64_t(2) << 32;
    }
    KfMatrixNNGL base;
    if (matrix == nullptr) {
        KfUnitMatrix(&base);
        matrix = &base;
    }
    nnDrawObjectInitialPose(object, matrix, nullptr, 0x307, flag);
    glFlush();
    return 0;
}

// Calculates matrices without drawing. With node memory it uses the full _calculateNodeMatrix;
// otherwise it fills the draw shot directly, on every call and without looking at m_recalc. That
// direct route has no link support and returns 0 when a link is set. A motion without usable data
// falls back to the model's own pose.
int HyObject3D::Calc() {
    if (m_nodeMemory != nullptr) {
        return _calculateNodeMatrix();
    }
    HyModel* model = m_draw.model;
    if (model == nullptr || model->_getNnObject() == nullptr || m_draw.matrixShot == nullptr) {
        return 0;
    }
    const NNS_OBJECT* object = model->_getNnObject()->GetObject();
    if (object == nullptr) {
        return 0;
    }
    KfMatrixNNGL identity;
    KfUnitMatrix(&identity);
    if (m_draw.motion != nullptr) {
        if (m_draw.linkMotion != nullptr) {
            return 0;
        }
        const HyNnMotion* nn = m_draw.motion->_getNnMotion();
        if (nn != nullptr && nn->GetMotion() != nullptr) {
            nnCalcMatrixListMotion(m_draw.matrixShot->nodeMatrices, object, nn->GetMotion(), m_draw.frame,
                                   &identity);
            return 1;
        }
        nnCalcMatrixList(m_draw.matrixShot->nodeMatrices, object, &identity);
    } else {
        nnCalcMatrixList(m_draw.matrixShot->nodeMatrices, object, &identity);
    }
    return 1;
}

// Only DRAW_TYPE_NORMAL leads to a draw; any other type returns 0 without touching the
// environment, as in the two methods below.
int HyObject3D::_drawSub(__DrawType type, const KfMatrixNNGL* matrix) {
    return type == DRAW_TYPE_NORMAL ? Draw(matrix) : 0;
}

int HyObject3D::_drawSub(__DrawType type, const KfVectorNNGL* position, const KfRotationNNGL* rotation,
                         const KfVectorNNGL* scale) {
    return type == DRAW_TYPE_NORMAL ? Draw(position, rotation, scale) : 0;
}

int HyObject3D::_drawMain(__DrawType type, KfMatrixNNGL* matrices, int count, _tKfDrawChain* chain,
                          HyMotion** motions, float* frames, HyNnMatrixShot** shots) {
    return type == DRAW_TYPE_NORMAL ? _queue(matrices, count, chain, motions, frames, shots) : 0;
}
