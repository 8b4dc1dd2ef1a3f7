/*
 * Wraps model and motion chunks in library objects and keeps those wrappers valid while the chunk
 * underneath is moved. Each constructor first puts its fields in an empty state, leaves them so
 * when it stops early, and otherwise hands a new wrapper to _finish, which takes ownership and
 * marks the container ready. After a move, PostMoveChunk shifts the pointers inside the chunk and
 * those in the wrapper by the same distance. Frame, radius and vertex queries give 0 when there is
 * no wrapper.
 */
#include "graphics/hy_model.h"

#include <cstring>

#include "graphics/hy_nn_shader_manager.h"
#include "graphics/hy_objmanager.h"
#include "graphics/kf_varn/kf_notify.h"
#include "model/Matrix/nnmatrixpalette.h"
#include "system/iz_error.h"

namespace {

const int NOTIFY_LEVEL = 3;
const int CODE_NOT_IMPLEMENTED = 119;
const uint32_t WRAPPER_READY = 3;
const int32_t MODEL_DESTROY_DELAY = 1;
const int32_t MOTION_DESTROY_DELAY = 0;

// Bytes of the container's chunk copy: what the object manager copied.
size_t _hyChunkSize(const void* chunk) {
    uint64_t size = HyObjectManager::_getChunkCopySize(chunk);
    // A size above 0xFFFFFFFF counts as 0, so a 32-bit size_t is never handed a cut-off value:
    // 0x100000010 gives 0, not 0x10.
    return size > 0xFFFFFFFFu ? 0 : size_t(size);
}

}  // namespace

// Runs before any early return in the constructors, so a container that never gets a wrapper still
// has m_owns 0 and a null m_object for the destructor and the queries to test.
void HyModel::_init() {
    SetTypeTag(HY_TAG_MODEL);
    m_object = nullptr;
    m_owns = 0;
    m_relocated = 0;
    m_nodeCount = 0;
    std::memset(m_words, 0, sizeof(m_words));
}

void HyModel::_finish(HyNnObject* object) {
    m_object = object;
    m_owns = 1;
    m_ready = WRAPPER_READY;
    m_nodeCount = object->GetObject() ? object->GetObject()->node_count : 0;
    m_destroyDelay = MODEL_DESTROY_DELAY;
    SetStatus(IZ_STATUS_READY);
}

HyModel::HyModel(void* chunk, unsigned flags) : HyContainer(chunk) {
    _init();
    if (TestStatus(IZ_STATUS_ERROR) || m_chunk == nullptr) {
        return;
    }
    HyNnObject* object = new HyNnObject();
    // Setup works on m_chunk, the container's chunk, not on the constructor's argument. Its result
    // is kept because PostMoveChunk patches pointers only when it is non-zero.
    m_relocated = uint32_t(object->Setup(m_chunk, flags, _hyChunkSize(m_chunk)));
    _finish(object);
}

HyModel::HyModel(const HyModel* source) : HyContainer(nullptr) {
    _init();
    if (TestStatus(IZ_STATUS_ERROR) || source == nullptr || !source->m_owns || source->m_object == nullptr ||
        source->m_object->GetObject() == nullptr) {
        return;
    }
    // No chunk is involved here, so m_relocated stays 0 and PostMoveChunk leaves this model alone.
    _finish(new HyNnObject(source->m_object->GetObject()));
}

HyModel::HyModel(const HyModel* source, const HyMotion* motion) : HyContainer(nullptr) {
    _init();
    if (TestStatus(IZ_STATUS_ERROR) || source == nullptr) {
        return;
    }
    _finish(new HyNnObject(source->m_object, motion ? motion->_getNnMotion() : nullptr));
}

HyModel::~HyModel() {
    if (m_owns) {
        m_owns = 0;
        delete m_object;
        m_object = nullptr;
    }
}

void HyModel::PreMoveChunk(void*, const void*) {}

void HyModel::PostMoveChunk(const void* oldChunk, void* newChunk) {
    if (!m_relocated || m_object == nullptr || oldChunk == nullptr || newChunk == nullptr) {
        return;
    }
    intptr_t delta = static_cast<const uint8_t*>(newChunk) - static_cast<const uint8_t*>(oldChunk);
    // The old place may be overwritten already: read the object where it is now.
    const uint8_t* object = reinterpret_cast<const uint8_t*>(m_object->GetObject());
    uint32_t type = 0;
    if (object) {
        // GetObject() still gives the address from before the move, so delta is added to reach the
        // same field in the new place. Without an object, type stays 0 and the test below lets the
        // rebase go on.
        std::memcpy(&type, object + delta + offsetof(NNS_OBJECT, type), sizeof(type));
    }
    if (type & NNE_OBJTYPE_BUFFER_OBJECT) {
        // Binding turned some resolved words into buffer offsets: they cannot follow.
        IzErrorPrint("HyModel: the chunk of a model with GL buffers moved; its data is stale.");
        return;
    }
    // Two sets of pointers need the same delta: those stored inside the chunk and those the
    // wrapper holds. A chunk moved from 0x1000 to 0x1400 shifts both by 0x400.
    HyNnBinRebasePointer(newChunk, delta);
    m_object->_rebase(delta);
}

int HyModel::GetVersion() const { return 0; }

int HyModel::ExecMaterialMotion(const HyMotion* motion, float frame) {
    if (m_object == nullptr) {
        return 0;
    }
    return m_object->ExecMaterialMotion(motion ? motion->_getNnMotion() : nullptr, frame) ? 1 : 0;
}

int HyModel::GetVertexNum() const { return m_object ? m_object->GetVertexNum() : 0; }

float HyModel::GetRadius() const {
    return m_object && m_object->GetObject() ? m_object->GetObject()->radius : 0.0f;
}

int HyModel::SearchNode(int) const { return 0; }

HyMotion::HyMotion(void* chunk) : HyContainer(chunk), m_motion(nullptr), m_owns(0) {
    SetTypeTag(HY_TAG_MOTION);
    if (TestStatus(IZ_STATUS_ERROR) || m_chunk == nullptr) {
        return;
    }
    _finish(new HyNnMotion(m_chunk, _hyChunkSize(m_chunk)));
}

HyMotion::HyMotion(NNS_MOTION* motion) : HyContainer(nullptr), m_motion(nullptr), m_owns(0) {
    SetTypeTag(HY_TAG_MOTION);
    if (TestStatus(IZ_STATUS_ERROR)) {
        return;
    }
    _finish(new HyNnMotion(motion));
}

void HyMotion::_finish(HyNnMotion* motion) {
    m_motion = motion;
    m_owns = 1;
    m_ready = WRAPPER_READY;
    m_destroyDelay = MOTION_DESTROY_DELAY;
    SetStatus(IZ_STATUS_READY);
}

HyMotion::~HyMotion() {
    if (m_owns) {
        delete m_motion;
        m_motion = nullptr;
        m_owns = 0;
    }
}

void HyMotion::PreMoveChunk(void*, const void*) {}

void HyMotion::PostMoveChunk(const void* oldChunk, void* newChunk) {
    // m_owns is tested first because m_motion is null until _finish has run.
    if (!m_owns || m_motion->GetMotion() == nullptr || oldChunk == nullptr || newChunk == nullptr) {
        return;
    }
    intptr_t delta = static_cast<const uint8_t*>(newChunk) - static_cast<const uint8_t*>(oldChunk);
    HyNnBinRebasePointer(newChunk, delta);
    m_motion->_rebase(delta);
}

int HyMotion::GetVersion() const { return 0; }

float HyMotion::GetStartMotionFrame() const {
    return m_owns && m_motion->GetMotion() ? m_motion->GetMotion()->start_frame : 0.0f;
}

float HyMotion::GetMaxMotionFrame() const {
    return m_owns && m_motion->GetMotion() ? m_motion->GetMotion()->end_frame : 0.0f;
}

int HyMotion::GetMotionLoopType() const {
    if (m_owns) {
        HyNotify(NOTIFY_LEVEL, CODE_NOT_IMPLEMENTED);
    }
    return 0;
}

int HyMotion::GetLocalMatrix(KfMatrixNNGL* out, const HyModel* model, float frame, int node) const {
    const NNS_OBJECT* object = nullptr;
    if (model && model->_ownsWrapper() && model->_getNnObject()) {
        object = model->_getNnObject()->GetObject();
    }
    const NNS_MOTION* motion = m_owns ? m_motion->GetMotion() : nullptr;
    // The node index must lie in 0 to node_count - 1: with 10 nodes, -1 and 10 both give the unit
    // matrix. A valid node without motion data gets its matrix from the model alone. The result is
    // 1 in every case, so callers cannot tell a fallback from a posed node.
    if (object == nullptr || node < 0 || node >= object->node_count) {
        KfUnitMatrix(out);
    } else if (motion == nullptr) {
        nnCalcNodeMatrix(out, object, node, nullptr);
    } else {
        nnCalcNodeMatrixMotion(out, object, node, motion, frame, nullptr);
    }
    return 1;
}
