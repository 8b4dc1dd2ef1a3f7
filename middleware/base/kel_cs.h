// Recursive critical sections of the newer middleware libraries over POSIX
// mutexes, placed in caller memory or allocated from a KEL heap.
#pragma once
#include <atomic>
#include <cstdint>
#include <pthread.h>

#include "middleware/base/kel_allocator.h"
#include "middleware/base/kel_error.h"

class KelCsObj : public KelAllocator {
public:
    // Places a critical section in a work area (at least the object plus 8).
    static KelCsObj* Create(void* work, int32_t workSize, KelError& err);
    // Allocates a 56-byte block from the heap and places the object in it.
    static KelCsObj* Create(_kelheap_struct* heap, KelHeapType kind, KelError& err);
    static KelCsObj* Create(_kelheap_struct* heap, KelError& err);

    // Ends the object and returns its block to the heap it came from.
    virtual void Destroy(KelError& err) = 0;
    // Recursive: a thread may enter again; each enter needs its leave.
    virtual void Enter(KelError& err) = 0;
    virtual void Leave(KelError& err) = 0;
    // The word a thread waiting to enter sleeps on.
    virtual const void* WaitWord() const = 0;
    virtual ~KelCsObj() {}

protected:
    KelCsObj() : heap_(nullptr) {}
    _kelheap_struct* heap_;  // null when placed in caller memory
};

class KelCsLinux : public KelCsObj {
public:
    static KelCsLinux* Create(void* work, int32_t workSize, KelError& err);

    void Destroy(KelError& err) override;
    void Enter(KelError& err) override;
    void Leave(KelError& err) override;

    // The heap the block came from (used by KelCsObj::Create).
    void SetHeap(_kelheap_struct* heap) { heap_ = heap; }
    const void* WaitWord() const override { return &mutex_; }

private:
    KelCsLinux(void* work, int32_t workSize);

    pthread_mutex_t mutex_;
    std::atomic<pthread_t> owner_;  // (pthread_t)-1 while nobody holds it
    int32_t level_;
    void* work_;
    int32_t workSize_;
};

enum { KEL_CS_HEAP_BLOCK_SIZE = 56 };
static_assert(sizeof(KelCsLinux) + 8 <= KEL_CS_HEAP_BLOCK_SIZE, "a 56-byte area holds the object at any address");
static_assert(sizeof(KelCsLinux) + 8 > KEL_CS_HEAP_BLOCK_SIZE - 1, "55 bytes do not hold it");

// Wrappers reporting into kelErr::ErrorContainer.
KelCsObj* kelCs_Create(_kelheap_struct* heap);
KelCsObj* kelCs_CreateWithHeapType(_kelheap_struct* heap, KelHeapType kind);
KelCsObj* kelCs_CreateAndPlace(void* work, int32_t workSize);
void kelCs_Destroy(KelCsObj* cs);
void kelCs_Enter(KelCsObj* cs);
void kelCs_Leave(KelCsObj* cs);

const char* kelCs_GetVersionInformation();
