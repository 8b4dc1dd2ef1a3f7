/*
 * Tracks containers on two doubly linked lists, live and destroyed, that share one pair of link
 * fields, so the list state decides which moves are allowed. Registration pushes onto the live
 * list, destruction moves the container across, and repeated deletion passes count down its delay
 * before the real delete. Collection hands the heap two callbacks that find the container by its
 * old chunk address. One global manager backs the free functions: it is created by init, serviced
 * by the server call and deleted by finish, which has to come before the library can close.
 */
#include "graphics/hy_objmanager.h"

#include <cstring>
#include <new>

#include "graphics/hy_nn_shader_manager.h"
#include "graphics/kf_varn/kf_notify.h"

namespace {

const int NOTIFY_LEVEL = 3;
const int INIT_LEVEL = 4;
const int CODE_INIT_FAILED = 16;
const int CODE_REMAINING = 17;
const int CODE_EXISTS = 18;
const int CODE_NO_OBJECT_MANAGER = 19;
const int CODE_CONTAINER_LEFT = 20;
const int CODE_ALLOC_FAILED = 21;
const int CODE_UNEXPECTED = 108;
const uint32_t HEAP_TAG = 0;
const uint32_t TAG_NLIF = 0x46494C4Eu;  // "NLIF" as a little-endian word

// Results of the pre-move callback given to the heap.
const unsigned MOVE_BLOCK = 5;
const unsigned KEEP_BLOCK = 9;

HyObjectManager* _hy_object_manager;

// Copies the word out with memcpy, so the offset need not be aligned for a 32-bit read.
uint32_t _hyReadWord(const void* data, size_t offset) {
    uint32_t word;
    std::memcpy(&word, static_cast<const uint8_t*>(data) + offset, sizeof(word));
    return word;
}

// A block that no container holds as its chunk, such as a plain buffer, is kept in place, since
// there is nobody to tell about a new address.
unsigned _hyPreMove(void* oldChunk, void* newChunk, void*) {
    if (_hy_object_manager && _hy_object_manager->_collectGarbagePreCB(oldChunk, newChunk)) {
        return MOVE_BLOCK;
    }
    return KEEP_BLOCK;
}

void _hyPostMove(void* oldChunk, void* newChunk, void*) {
    if (_hy_object_manager == nullptr) {
        HyNotify(INIT_LEVEL, CODE_UNEXPECTED);
        return;
    }
    _hy_object_manager->_collectGarbagePostCB(oldChunk, newChunk);
}

}  // namespace

HyObjectManager::HyObjectManager(IzHeap* heap)
    : m_heap(heap), m_live(nullptr), m_destroyed(nullptr), m_collectRequest(0), m_count(0) {
    SetTypeTag(HY_TAG_OBJECT_MANAGER);
}

HyObjectManager::~HyObjectManager() {
    while (m_destroyed) {
        _deletionPass();
    }
    // The loop above needs several passes when delays are positive, because each pass lowers a
    // delay by just one.
    m_destroyed = nullptr;
    if (m_live || m_count != 0) {
        HyNotify(NOTIFY_LEVEL, CODE_CONTAINER_LEFT);
    }
    // Containers left alive no longer point at this manager, so that their
    // later destruction reports the missing manager instead of using it.
    while (m_live) {
        HyContainer* c = m_live;
        _unlink(m_live, c);
        c->m_manager = nullptr;
        c->m_listState = HY_CONTAINER_UNREGISTERED;
    }
}

void HyObjectManager::_pushFront(HyContainer*& head, HyContainer* c) {
    c->m_prev = nullptr;
    c->m_next = head;
    if (head) {
        head->m_prev = c;
    }
    head = c;
}

// The head passed in must belong to the list that holds c: when c has no predecessor, that head is
// overwritten with its successor. Clearing both links afterwards lets c be pushed onto the other
// list.
void HyObjectManager::_unlink(HyContainer*& head, HyContainer* c) {
    if (c->m_prev) {
        c->m_prev->m_next = c->m_next;
    } else {
        head = c->m_next;
    }
    if (c->m_next) {
        c->m_next->m_prev = c->m_prev;
    }
    c->m_prev = nullptr;
    c->m_next = nullptr;
}

void HyObjectManager::_addContainer(HyContainer* c) {
    if (c->m_listState != HY_CONTAINER_UNREGISTERED) {
        return;
    }
    _pushFront(m_live, c);
    c->m_listState = HY_CONTAINER_LIVE;
    m_count++;
}

// A second destroy of the same container fails the state check and does nothing. The total count
// stays as it is here and drops only at the actual delete.
void HyObjectManager::_destroyContainer(HyContainer* c) {
    if (c->m_listState != HY_CONTAINER_LIVE) {
        return;
    }
    _unlink(m_live, c);
    _pushFront(m_destroyed, c);
    c->m_listState = HY_CONTAINER_DESTROYED;
}

// The heap is fixed at construction, so a buffer is freed to the same heap it came from.
void* HyObjectManager::_allocBuffer(unsigned size) {
    return m_heap ? m_heap->Alloc(size, HEAP_TAG) : IzHeapAlloc(size, HEAP_TAG);
}

void HyObjectManager::_freeBuffer(void* buffer) {
    if (m_heap) {
        m_heap->Free(buffer, HEAP_TAG);
    } else {
        IzHeapFree(buffer, HEAP_TAG);
    }
}

uint64_t HyObjectManager::_getChunkCopySize(const void* chunk) {
    if (_hyReadWord(chunk, 0) == TAG_NLIF) {
        return HyNnGetResourceSize(const_cast<void*>(chunk));
    }
    // Widening the first size before the addition keeps the sum from wrapping at 32 bits, which
    // lets the caller detect a total that is too large.
    return uint64_t(_hyReadWord(chunk, 4)) + _hyReadWord(chunk, 8);
}

void* HyObjectManager::_allocChunk(void* chunk) {
    uint64_t size = _getChunkCopySize(chunk);
    void* copy = size <= 0xFFFFFFFFu ? _allocBuffer(unsigned(size)) : nullptr;
    if (copy == nullptr) {
        HyNotify(NOTIFY_LEVEL, CODE_ALLOC_FAILED);
        return nullptr;
    }
    std::memcpy(copy, chunk, size_t(size));
    return copy;
}

// Rounds the body up to a multiple of 16 in 64-bit arithmetic, so a size near the 32-bit limit
// fails instead of wrapping to a small block. For size 20 the body becomes 32 and, with the
// 16-byte header, 48 bytes are allocated; the copy size read back from that header is again 32 +
// 16 = 48. The body is left uninitialised.
void* HyObjectManager::_allocChunk(unsigned size) {
    uint64_t rounded = (uint64_t(size) + 15) & ~uint64_t(15);
    uint64_t total = rounded + HY_CHUNK_HEADER_SIZE;
    void* chunk = total <= 0xFFFFFFFFu ? _allocBuffer(unsigned(total)) : nullptr;
    if (chunk == nullptr) {
        HyNotify(NOTIFY_LEVEL, CODE_ALLOC_FAILED);
        return nullptr;
    }
    const uint32_t header[4] = {HY_CHUNK_EMPTY_MAGIC, uint32_t(rounded), HY_CHUNK_HEADER_SIZE, 0};
    std::memcpy(chunk, header, sizeof(header));
    return chunk;
}

void HyObjectManager::_freeChunk(void* chunk) { _freeBuffer(chunk); }

// The delay is lowered before the test, so a delay of 0 deletes on the first pass and a delay of 2
// on the third (1, 0, -1). The successor is read first because c may be gone afterwards. A
// container destroyed during the pass is pushed at the head, behind the walk, and waits for the
// next pass.
void HyObjectManager::_deletionPass() {
    HyContainer* c = m_destroyed;
    while (c) {
        HyContainer* next = c->m_next;
        c->m_destroyDelay--;
        if (c->m_destroyDelay < 0) {
            _unlink(m_destroyed, c);
            delete c;
            m_count--;
        }
        c = next;
    }
}

void HyObjectManager::_server() { _deletionPass(); }

void HyObjectManager::_collectGarbage() {
    if (m_heap) {
        m_heap->CollectGarbage(_hyPreMove, _hyPostMove, nullptr, HEAP_TAG);
    }
}

int HyObjectManager::_getHeapStatus(IzHeapStatus* status) {
    if (m_heap) {
        m_heap->GetStatus(status, HEAP_TAG);
    } else {
        // Without an own heap the caller gets an all-zero status, still reported as success.
        std::memset(status, 0, sizeof(*status));
    }
    return 1;
}

unsigned HyObjectManager::_getContainerCount() const {
    unsigned n = 0;
    for (const HyContainer* c = m_live; c; c = c->m_next) {
        n++;
    }
    return n;
}

unsigned HyObjectManager::_getDestroyedContainerCount() const {
    unsigned n = 0;
    for (const HyContainer* c = m_destroyed; c; c = c->m_next) {
        n++;
    }
    return n;
}

void HyObjectManager::_syncDraw() {}

// Destroyed containers are searched too, because they keep their chunk until the deletion pass
// removes them and the heap may move it before then.
HyContainer* HyObjectManager::_findContainer(const void* chunk) const {
    for (HyContainer* c = m_live; c; c = c->m_next) {
        if (c->m_chunk == chunk) {
            return c;
        }
    }
    for (HyContainer* c = m_destroyed; c; c = c->m_next) {
        if (c->m_chunk == chunk) {
            return c;
        }
    }
    return nullptr;
}

int HyObjectManager::_collectGarbagePreCB(void* oldChunk, void* newChunk) {
    HyContainer* c = _findContainer(oldChunk);
    if (c == nullptr) {
        return 0;
    }
    c->PreMoveChunk(oldChunk, newChunk);
    return 1;
}

// The search relies on the container still holding the old address, so the chunk pointer is
// updated last, after the container has handled the move.
void HyObjectManager::_collectGarbagePostCB(void* oldChunk, void* newChunk) {
    HyContainer* c = _findContainer(oldChunk);
    if (c == nullptr) {
        HyNotify(INIT_LEVEL, CODE_UNEXPECTED);
        return;
    }
    c->PostMoveChunk(oldChunk, newChunk);
    c->m_chunk = newChunk;
}

// Overwrites the pointer without deleting anything, so it belongs before init, while no manager
// exists.
int _hyObjectManagerOpenLibrary() {
    _hy_object_manager = nullptr;
    return 1;
}

int _hyObjectManagerInit(IzHeap* heap) {
    if (_hy_object_manager) {
        HyNotify(NOTIFY_LEVEL, CODE_EXISTS);
        return 0;
    }
    _hy_object_manager = new (std::nothrow) HyObjectManager(heap);
    if (_hy_object_manager == nullptr) {
        HyNotify(INIT_LEVEL, CODE_INIT_FAILED);
        return 0;
    }
    return 1;
}

int _hyObjectManagerServer() {
    HyObjectManager* m = _hy_object_manager;
    if (m == nullptr) {
        return 0;
    }
    m->_server();
    // Taking the request clears it, so several requests between two calls cause one collection. It
    // runs after the deletion pass, when whatever the deleted containers released is already free.
    if (m->_takeCollectionRequest()) {
        m->_collectGarbage();
    }
    return 1;
}

int _hyObjectManagerFinish() {
    if (_hy_object_manager == nullptr) {
        HyNotify(NOTIFY_LEVEL, CODE_NO_OBJECT_MANAGER);
        return 0;
    }
    // The global pointer stays set while the destructor runs, so container destructors can still
    // free buffers through the public functions.
    delete _hy_object_manager;
    _hy_object_manager = nullptr;
    return 1;
}

int _hyObjectManagerCloseLibrary() {
    if (_hy_object_manager) {
        HyNotify(NOTIFY_LEVEL, CODE_REMAINING);
        return 0;
    }
    return 1;
}

HyObjectManager* _hyObjectManagerGet() { return _hy_object_manager; }

// Null means either a failed allocation or no manager; the latter is not notified here, unlike in
// the free function.
void* HyObjectManagerAllocBuffer(unsigned size) {
    return _hy_object_manager ? _hy_object_manager->_allocBuffer(size) : nullptr;
}

void HyObjectManagerFreeBuffer(void* buffer) {
    if (_hy_object_manager == nullptr) {
        HyNotify(NOTIFY_LEVEL, CODE_NO_OBJECT_MANAGER);
        return;
    }
    _hy_object_manager->_freeBuffer(buffer);
}

void HyObjectManagerCollectGarbage() {
    if (_hy_object_manager) {
        _hy_object_manager->_requestCollection();
    }
}

IzHeap* HyObjectManagerGetHeap() {
    if (_hy_object_manager == nullptr) {
        HyNotify(NOTIFY_LEVEL, CODE_NO_OBJECT_MANAGER);
        return nullptr;
    }
    return _hy_object_manager->_getHeap();
}

int HyObjectManagerGetHeapStatus(IzHeapStatus* status) {
    return _hy_object_manager ? _hy_object_manager->_getHeapStatus(status) : 0;
}

unsigned HyObjectManagerGetContainerCount() {
    return _hy_object_manager ? _hy_object_manager->_getContainerCount() : 0;
}

unsigned HyObjectManagerGetDestroyedContainerCount() {
    return _hy_object_manager ? _hy_object_manager->_getDestroyedContainerCount() : 0;
}
