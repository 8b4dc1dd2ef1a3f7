// The object manager: owns every resource container, deletes destroyed ones at
// a later frame end (after the frame's draws), copies container chunks into
// its heap and, on request, compacts that heap telling each container.
#pragma once

#include <cstdint>

#include "graphics/hy_container.h"
#include "system/iz_heap.h"

class HyObjectManager : public IzBase {
public:
    // heap null: chunks come from the global heap and nothing is collected.
    explicit HyObjectManager(IzHeap* heap);
    // Deletes every destroyed container (each after the passes its delay
    // needs); live containers are left alone and reported with code 20.
    ~HyObjectManager() override;

    // For list state 0 only: push on the live list.
    void _addContainer(HyContainer* container);
    // For list state 1 only: move to the destroyed list.
    void _destroyContainer(HyContainer* container);
    // Copy of a chunk: an "NLIF" image by its resource size, any other chunk
    // by header size + body size; null and code 21 on failure.
    void* _allocChunk(void* chunk);
    // Empty chunk with the 16-byte "TPME" header; null and code 21 on failure.
    void* _allocChunk(unsigned size);
    void _freeChunk(void* chunk);
    // Bytes _allocChunk copies of a chunk (may exceed 32 bits for a bad header).
    static uint64_t _getChunkCopySize(const void* chunk);
    void* _allocBuffer(unsigned size);
    void _freeBuffer(void* buffer);
    // The deletion pass of the frame end, without the collection.
    void _server();
    void _collectGarbage();
    void _requestCollection() { m_collectRequest = 1; }
    uint32_t _getCollectionRequest() const { return m_collectRequest; }
    // The request, cleared.
    uint32_t _takeCollectionRequest() {
        uint32_t request = m_collectRequest;
        m_collectRequest = 0;
        return request;
    }
    int _getHeapStatus(IzHeapStatus* status);
    unsigned _getContainerCount() const;
    unsigned _getDestroyedContainerCount() const;
    // Registered and not yet deleted.
    uint64_t _getTotalCount() const { return m_count; }
    IzHeap* _getHeap() const { return m_heap; }
    void _syncDraw();
    // The container of a chunk on either list; 1 (and its PreMoveChunk
    // called) when found, else 0.
    int _collectGarbagePreCB(void* oldChunk, void* newChunk);
    // Calls PostMoveChunk and moves the chunk pointer; code 108 when no
    // container holds the chunk.
    void _collectGarbagePostCB(void* oldChunk, void* newChunk);

private:
    static void _pushFront(HyContainer*& head, HyContainer* c);
    static void _unlink(HyContainer*& head, HyContainer* c);
    HyContainer* _findContainer(const void* chunk) const;
    void _deletionPass();

    IzHeap* m_heap;
    HyContainer* m_live;
    HyContainer* m_destroyed;
    uint32_t m_collectRequest;
    uint64_t m_count;
};

// Module functions called by the graphics system's start, frame end and finish.
int _hyObjectManagerOpenLibrary();
int _hyObjectManagerInit(IzHeap* heap);
// The frame-end service: deletion pass, then the requested collection.
int _hyObjectManagerServer();
int _hyObjectManagerFinish();
int _hyObjectManagerCloseLibrary();
// The one manager, or null.
HyObjectManager* _hyObjectManagerGet();

// Public functions on the one manager.
void* HyObjectManagerAllocBuffer(unsigned size);
void HyObjectManagerFreeBuffer(void* buffer);
void HyObjectManagerCollectGarbage();
IzHeap* HyObjectManagerGetHeap();
int HyObjectManagerGetHeapStatus(IzHeapStatus* status);
unsigned HyObjectManagerGetContainerCount();
unsigned HyObjectManagerGetDestroyedContainerCount();
