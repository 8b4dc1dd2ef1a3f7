/*
 * Turns morph data into bound state that can be calculated and drawn. A target container resolves
 * its shapes into a shape handle; a morph makes its own handle, from nothing in HyMorph and from a
 * motion chunk in HyMorphMotion. SetNnObj must come before SetTarget, because the binding is sized
 * and built from both the object and the target list. The weights are then written by the rate
 * setters or by HyNnObject::CalcMorphMotion, and IsBound tells the calculating code whether the
 * binding can be used.
 */
#include "graphics/hy_morph.h"

#include "graphics/kf_varn/kf_notify.h"
#include "system/iz_heap.h"

namespace {

const int NOTIFY_LEVEL = 3;
const int CODE_BAD_MORPH_TARGET = 68;
const int CODE_BAD_MORPH_MOTION = 69;
const int CODE_MORPH_FAILED = 70;
const int CODE_NOT_IMPLEMENTED = 119;
const uint32_t HEAP_TAG = 0;
const uint32_t CONTAINER_READY = 1;

}  // namespace

HyMorphTarget::HyMorphTarget(void* chunk) : HyContainer(chunk), m_shape{nullptr}, m_handleMade(0) {
    SetTypeTag(HY_TAG_MORPH_TARGET);
    // The base constructor can already have failed; returning here leaves m_handleMade at 0, so
    // the destructor does not destroy a handle that was never created.
    if (TestStatus(IZ_STATUS_ERROR)) {
        return;
    }
    if (m_chunk && KfmCreateShapeHandle(&m_shape, m_chunk)) {
        m_ready = CONTAINER_READY;
        SetStatus(IZ_STATUS_READY);
        m_handleMade = 1;
        return;
    }
    HyNotify(NOTIFY_LEVEL, CODE_BAD_MORPH_TARGET);
    SetStatus(IZ_STATUS_ERROR);
}

HyMorphTarget::~HyMorphTarget() {
    if (m_handleMade) {
        KfmDestroyShapeHandle(&m_shape);
        m_handleMade = 0;
    }
}

void HyMorphTarget::PreMoveChunk(void*, const void*) {}

void HyMorphTarget::PostMoveChunk(const void* oldChunk, void* newChunk) {
    if (oldChunk && newChunk && m_handleMade) {
        HyNotify(NOTIFY_LEVEL, CODE_NOT_IMPLEMENTED);
    }
}

const NNS_MORPHTARGETLIST* HyMorphTarget::GetTargetList() const {
    // A target whose handle was not made reads as null, so SetTarget refuses it just as it refuses
    // a null target.
    return m_handleMade ? static_cast<const NNS_MORPHTARGETLIST*>(m_shape.data) : nullptr;
}

int HyMorphTarget::GetShapeCount() const {
    const NNS_MORPHTARGETLIST* list = GetTargetList();
    return list ? list->count : 0;
}

HyMorphBase::HyMorphBase(void* chunk)
    : HyContainer(chunk), m_handle{}, m_handleMade(0), m_object(nullptr), m_pliable(nullptr) {}

HyMorphBase::~HyMorphBase() {
    _freeBinding();
    if (m_handleMade) {
        KfmDestroyMorphHandle(&m_handle);
        m_handleMade = 0;
    }
}

void HyMorphBase::_freeBinding() {
    // The deformable copy goes first because it was built from the morph object freed below.
    // Pointers are nulled once released, so a repeated call does no harm.
    _freePliableObj();
    if (m_handle.weights) {
        IzHeapFree(m_handle.weights, HEAP_TAG);
        m_handle.weights = nullptr;
    }
    m_handle.weightCount = 0;
    if (m_handle.morphObject) {
        IzHeapFree(m_handle.morphObject, HEAP_TAG);
        m_handle.morphObject = nullptr;
    }
    m_handle.shape = nullptr;
}

void HyMorphBase::SetNnObj(NNS_OBJECT* object) { m_object = object; }

int HyMorphBase::SetTarget(HyMorphTarget* target) {
    // The old binding goes before the arguments are tested, so a failed call leaves the morph
    // unbound instead of on its former target.
    _freeBinding();
    const NNS_MORPHTARGETLIST* targets = target ? target->GetTargetList() : nullptr;
    if (targets == nullptr || m_object == nullptr || !m_handleMade) {
        HyNotify(NOTIFY_LEVEL, CODE_MORPH_FAILED);
        return 0;
    }
    size_t size = nnCalcMorphObjectBufferSize(m_object, targets, HY_MORPH_KIND_MASK);
    m_handle.morphObject = IzHeapAlloc(unsigned(size ? size : 16), HEAP_TAG);
    if (m_handle.morphObject == nullptr) {
        HyNotify(NOTIFY_LEVEL, CODE_MORPH_FAILED);
        return 0;
    }
    // The handle is borrowed, not copied: GetTargetList reads through it later, so the target must
    // outlive this binding.
    m_handle.shape = target->_getShapeHandle();
    int count = targets->count > 0 ? targets->count : 0;
    // An empty target still gets one float, because IsBound takes null weights for a failed
    // binding.
    m_handle.weights = static_cast<float*>(IzHeapAlloc(unsigned(sizeof(float) * (count ? count : 1)), HEAP_TAG));
    if (m_handle.weights == nullptr) {
        HyNotify(NOTIFY_LEVEL, CODE_MORPH_FAILED);
        return 0;
    }
    // Set only once the weights exist, so that after a failed allocation the count is still 0 and
    // SetRateAll writes nothing.
    m_handle.weightCount = count;
    for (int i = 0; i < count; i++) {
        m_handle.weights[i] = 0.0f;
    }
    nnInitMorphObject(m_handle.morphObject, m_object, targets, HY_MORPH_KIND_MASK);
    // Must follow nnInitMorphObject, whose result it copies. Failure is tolerated: the binding
    // still counts, and _drawWithCopy draws the morph object whole when there is no copy.
    _allocPliableObj();
    return 1;
}

int HyMorphBase::SetTarget(int, HyMorphTarget* target) { return SetTarget(target); }

NNS_PLIABLEOBJ* HyMorphBase::_allocPliableObj() {
    NNS_OBJECT* morph = GetMorphObject();
    if (morph == nullptr) {
        return nullptr;
    }
    size_t size = nnCalcPliableObjectBufferSize(morph, 0);
    void* block = IzHeapAlloc(unsigned(size ? size : 16), HEAP_TAG);
    if (block == nullptr) {
        return nullptr;
    }
    nnInitPliableObject(block, morph, 0);
    m_pliable = static_cast<NNS_PLIABLEOBJ*>(block);
    return m_pliable;
}

void HyMorphBase::_freePliableObj() {
    if (m_pliable == nullptr) {
        return;
    }
    // The GL buffers are deleted while the block that describes them still exists.
    nnDeleteBufferPliableObjectGL(m_pliable);
    IzHeapFree(m_pliable, HEAP_TAG);
    m_pliable = nullptr;
}

const NNS_MORPHTARGETLIST* HyMorphBase::GetTargetList() const {
    return m_handle.shape ? static_cast<const NNS_MORPHTARGETLIST*>(m_handle.shape->data) : nullptr;
}

bool HyMorphBase::IsBound() const {
    // The deformable copy is left out of the test because drawing works without it.
    return m_object && m_handle.morphObject && m_handle.weights && GetTargetList();
}

HyMorph::HyMorph() : HyMorphBase(nullptr) {
    SetTypeTag(HY_TAG_MORPH);
    if (TestStatus(IZ_STATUS_ERROR)) {
        return;
    }
    if (KfmCreateMorphHandle(&m_handle)) {
        m_ready = CONTAINER_READY;
        SetStatus(IZ_STATUS_READY);
        m_handleMade = 1;
        return;
    }
    HyNotify(NOTIFY_LEVEL, CODE_MORPH_FAILED);
    SetStatus(IZ_STATUS_ERROR);
}

HyMorph::~HyMorph() {}

void HyMorph::PreMoveChunk(void*, const void*) {}

void HyMorph::PostMoveChunk(const void* oldChunk, void* newChunk) {
    if (oldChunk && newChunk && m_handleMade) {
        HyNotify(NOTIFY_LEVEL, CODE_NOT_IMPLEMENTED);
    }
}

// Needs a bound morph and an index from 0 to GetWeightCount() - 1.
float HyMorph::GetRate(int index) const { return m_handle.weights[index]; }

int HyMorph::SetRate(int index, float value) {
    m_handle.weights[index] = value;
    return 1;
}

int HyMorph::SetRateAll(float value) {
    for (int i = 0; i < m_handle.weightCount; i++) {
        m_handle.weights[i] = value;
    }
    return 1;
}

int HyMorph::GetRate(float*, int, KfMorphType) const {
    HyNotify(NOTIFY_LEVEL, CODE_NOT_IMPLEMENTED);
    return 1;
}

int HyMorph::SetRate(int, KfMorphType, float) {
    HyNotify(NOTIFY_LEVEL, CODE_NOT_IMPLEMENTED);
    return 1;
}

HyMorphMotion::HyMorphMotion(void* chunk) : HyMorphBase(chunk) {
    SetTypeTag(HY_TAG_MORPH_MOTION);
    if (TestStatus(IZ_STATUS_ERROR)) {
        return;
    }
    if (m_chunk && KfmCreateMorphChunkHandle(&m_handle, m_chunk)) {
        m_ready = CONTAINER_READY;
        SetStatus(IZ_STATUS_READY);
        m_handleMade = 1;
        return;
    }
    HyNotify(NOTIFY_LEVEL, CODE_BAD_MORPH_MOTION);
    SetStatus(IZ_STATUS_ERROR);
}

HyMorphMotion::~HyMorphMotion() {}

void HyMorphMotion::PreMoveChunk(void*, const void*) {}

void HyMorphMotion::PostMoveChunk(const void* oldChunk, void* newChunk) {
    if (oldChunk && newChunk && m_handleMade) {
        KfmMoveMorphChunk();
    }
}

float HyMorphMotion::GetMaxMotionFrame() const {
    return m_handleMade && m_handle.motion ? KfmGetMaxMorphMotionFrame(&m_handle) : 0.0f;
}
