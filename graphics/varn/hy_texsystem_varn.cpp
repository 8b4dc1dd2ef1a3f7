/*
 * Keeps one current texture system behind a global pointer and offers plain functions that reach
 * its heap, its list of units and its load queue through that pointer. _hyTextureSystemOpenLibrary
 * clears the pointer, _hyTextureSystemInitNNGL creates the system and _hyTextureSystemFinishNNGL
 * deletes it, in that order. Without a system the functions return 0 or null, some with a
 * notification and some silently. Queued loads advance through ExecLoad on the head of the queue,
 * while the HyTextureTransSystem functions pass straight on to the am1Tex calls.
 */
#include "graphics/varn/hy_texsystem_varn.h"

#include <new>

#include "graphics/hy_container.h"
#include "graphics/hy_nn_texture.h"
#include "graphics/kf_varn/kf_notify.h"
#include "graphics/varn/hy_subtex_varn.h"
#include "graphics/varn/hy_texunit_varn.h"

HyTextureSystem* _hy_texture_current_system;

namespace {

const int NOTIFY_LEVEL = 3;
const int REMAINING_LEVEL = 2;
const int INIT_FAILED_LEVEL = 4;
const uint32_t HEAP_TAG = 0;

enum : int {
    HY_CODE_TEXTURE_SYSTEM_EXISTS = 22,
    HY_CODE_TEXTURE_SYSTEM_INIT_FAILED = 23,
    HY_CODE_NO_TEXTURE_SYSTEM = 24,
    HY_CODE_REMAINING_UNITS = 25,
    HY_CODE_NO_HEAP = 26,
};

// Notifies and still returns null when there is no system, so each caller has to test the result.
HyTextureSystem* _hyTextureSystemGet() {
    if (_hy_texture_current_system == nullptr) {
        HyNotify(NOTIFY_LEVEL, HY_CODE_NO_TEXTURE_SYSTEM);
    }
    return _hy_texture_current_system;
}

}  // namespace

// The heap may be null, which selects the global heap, and it is not owned: the destructor leaves
// it for its creator to delete. Background loading starts switched off and background copying
// switched on.
HyTextureSystem::HyTextureSystem(IzHeap* heap)
    : m_heap(heap),
      m_unitHead(nullptr),
      m_unitCount(0),
      m_uploadedHead(nullptr),
      m_queueHead(nullptr),
      m_queueTail(nullptr),
      m_backGroundEnable(0),
      m_backGroundCopy(1) {
    SetTypeTag(HY_TAG_TEXTURE_SYSTEM);
}

HyTextureSystem::~HyTextureSystem() {
    if (m_unitCount > 0) {
        HyNotify(REMAINING_LEVEL, HY_CODE_REMAINING_UNITS);
    }
    // The remaining units outlive the system: they drop their pixel copies
    // (the heap goes with the system) and stop pointing at it.
    while (m_unitHead) {
        // Always takes the current head, so the loop relies on _removeManage moving m_unitHead on
        // to the next unit.
        HyTextureUnit* unit = m_unitHead;
        unit->_releasePending();
        unit->_unlinkLoad();
        unit->_removeManage();
        unit->m_system = nullptr;
    }
    WriteDeadTag();
}

void* HyTextureSystem::_allocTextureBuffer(unsigned size) {
    if (m_heap) {
        return m_heap->Alloc(size, HEAP_TAG);
    }
    // The global heap is asked for an alignment of 4 bytes; a heap of its own applies the
    // alignment it was made with.
    return IzHeapAlign(size, 4, HEAP_TAG);
}

void HyTextureSystem::_freeTextureBuffer(void* buffer) { IzHeapFree(buffer, HEAP_TAG); }

// Counts from 0 at the head of the list and gives null when n is past the last unit. The walk is
// linear, so visiting all units by index takes quadratic time.
HyTextureUnit* HyTextureSystem::_getTextureUnit(unsigned n) const {
    HyTextureUnit* unit = m_unitHead;
    for (unsigned i = 0; unit && i < n; i++) {
        unit = unit->m_next;
    }
    return unit;
}

// Drops the pointer without deleting anything, so an earlier system has to be finished before this
// is called.
int _hyTextureSystemOpenLibrary() {
    _hy_texture_current_system = nullptr;
    return 1;
}

int _hyTextureSystemCloseLibrary() { return 1; }

// A second call without a finish in between is refused and leaves the existing system in place. On
// failure the heap remains the caller's to delete.
int _hyTextureSystemInitNNGL(IzHeap* heap) {
    if (_hy_texture_current_system) {
        HyNotify(NOTIFY_LEVEL, HY_CODE_TEXTURE_SYSTEM_EXISTS);
        return 0;
    }
    _hy_texture_current_system = new (std::nothrow) HyTextureSystem(heap);
    if (_hy_texture_current_system == nullptr) {
        HyNotify(INIT_FAILED_LEVEL, HY_CODE_TEXTURE_SYSTEM_INIT_FAILED);
        return 0;
    }
    HyNnGenerateDummyTexture();
    return 1;
}

int _hyTextureSystemFinishNNGL() {
    if (_hy_texture_current_system == nullptr) {
        HyNotify(NOTIFY_LEVEL, HY_CODE_NO_TEXTURE_SYSTEM);
        // The dummy texture is released on this path as well, even though no system is left to
        // delete.
        HyNnReleaseDummyTexture();
        return 0;
    }
    delete _hy_texture_current_system;
    _hy_texture_current_system = nullptr;
    HyNnReleaseDummyTexture();
    return 1;
}

int HyTextureSystemGetHeapStatus(IzHeapStatus* status) {
    HyTextureSystem* system = _hyTextureSystemGet();
    if (system == nullptr) {
        return 0;
    }
    if (system->GetHeap() == nullptr) {
        HyNotify(NOTIFY_LEVEL, HY_CODE_NO_HEAP);
        return 0;
    }
    system->GetHeap()->GetStatus(status, HEAP_TAG);
    return 1;
}

void* HyTextureSystemHeapAlloc(int size) {
    HyTextureSystem* system = _hyTextureSystemGet();
    // A negative size is refused because the cast to unsigned would turn -1 into 4294967295.
    if (system == nullptr || size < 0) {
        return nullptr;
    }
    if (system->GetHeap()) {
        return system->GetHeap()->Alloc(unsigned(size), HEAP_TAG);
    }
    return IzHeapAlloc(unsigned(size), HEAP_TAG);
}

void HyTextureSystemHeapFree(void* data) { IzHeapFree(data, HEAP_TAG); }

IzHeap* HyTextureSystemHeapGet() {
    HyTextureSystem* system = _hyTextureSystemGet();
    return system ? system->GetHeap() : nullptr;
}

void HyTextureSystemCollectGarbage() {}

int HyTextureSystemGetServerBusy() {
    HyTextureSystem* system = _hy_texture_current_system;
    // The whole chain is the condition: units may be waiting in the queue and the result is still
    // 0 while background loading is off.
    return system && system->GetQueueHead() && system->GetLoadBackGroundEnable() ? 1 : 0;
}

// Makes one ExecLoad call at most, and does so whether or not background loading is enabled.
int HyTextureSystemServerExecute() {
    HyTextureSystem* system = _hy_texture_current_system;
    if (system == nullptr) {
        return 0;
    }
    if (system->GetQueueHead()) {
        system->GetQueueHead()->ExecLoad();
    }
    return 1;
}

int HyTextureSystemLoadBackGroundFlush() {
    // Ends when ExecLoad has emptied the queue; with background loading off it returns at once and
    // leaves queued units waiting.
    while (HyTextureSystemGetServerBusy()) {
        _hy_texture_current_system->GetQueueHead()->ExecLoad();
    }
    return 1;
}

int HyTextureSystemGetLoadBackGroundEnable() {
    return _hy_texture_current_system ? _hy_texture_current_system->GetLoadBackGroundEnable() : 0;
}

// Returns the value passed in, so 0 can mean either switched off or no system.
int HyTextureSystemSetLoadBackGroundEnable(int on) {
    if (_hy_texture_current_system == nullptr) {
        return 0;
    }
    _hy_texture_current_system->SetLoadBackGroundEnable(on);
    return on;
}

int HyTextureSystemGetLoadBackGroundCopy() {
    return _hy_texture_current_system ? _hy_texture_current_system->GetLoadBackGroundCopy() : 0;
}

int HyTextureSystemSetLoadBackGroundCopy(int on) {
    if (_hy_texture_current_system == nullptr) {
        return 0;
    }
    _hy_texture_current_system->SetLoadBackGroundCopy(on);
    return on;
}

HyTextureUnit* _hyTextureSystemGetTextureUnit(int n) {
    HyTextureSystem* system = _hyTextureSystemGet();
    if (system == nullptr || n < 0) {
        return nullptr;
    }
    return system->_getTextureUnit(unsigned(n));
}

int _hyTextureSystemGetTextureCount() {
    HyTextureSystem* system = _hyTextureSystemGet();
    return system ? system->GetUnitCount() : 0;
}

// Does not look at the current texture system, so HySystemInit can call it even after the texture
// system failed to start.
void HyTextureTransSystemServerInit() { am1TexInit(); }
void HyTextureTransSystemServerExecute() { am1TexExec(); }
void HyTextureTransSystemServerFinish() { am1TexExit(); }
void HyTextureTransSystemFlush() { am1TexFlush(); }
void HyTextureTransSystemDebugDisp(int x, int y) { am1TexDebugDisp(x, y); }
int HyTextureTransSystemSubTexSetStep(int step) { return am1TexSetStep(step); }
int HyTextureTransSystemSubTexIsActive() { return am1TexIsActive(); }
void HyTextureTransSystemSubTexSetActive(int active) { am1TexSetActive(active); }
