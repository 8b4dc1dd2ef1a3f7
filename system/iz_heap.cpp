/*
 * Serves allocation and release from a global IzHeap when one is set, else from system blocks. The
 * global functions test the heap pointer and the fill mode first and go straight to the system
 * allocator when neither asks for more. Otherwise the general path fills new data after allocation
 * and old data before release. Each IzHeap carries its own fill settings, while system blocks
 * share the global ones. Sharing and the block queries work from the block's header, whichever
 * source is current.
 */
#include "system/iz_heap.h"

#include "system/iz_error.h"
#include "system/iz_memory.h"

namespace {

IzHeap* _iz_global_heap = nullptr;
IzHeapFillSettings _iz_global_fill = {};

// Fills a whole data block with the pattern, mixing in random bits under the mask.
void _izHeapFillData(void* data, unsigned size, IzHeapFillSettings* fill) {
    if (fill->randomMask == 0) {
        IzMemSet(data, fill->pattern, size);
        return;
    }
    uint8_t* bytes = static_cast<uint8_t*>(data);
    uint32_t r = fill->randomState;
    // Pattern 0xAB with mask 0x0F keeps 0xA0, so each byte has a fixed high half and a random low
    // half.
    const uint8_t keep = uint8_t(fill->pattern & ~fill->randomMask);
    for (unsigned i = 0; i < size; i++) {
        r ^= IzErrorGetRandom();
        bytes[i] = uint8_t(keep | (uint8_t(r) & fill->randomMask));
    }
    fill->randomState = r;
}

void _izHeapFillOnAlloc(void* data, IzHeapFillSettings* fill) {
    if (data && (fill->mode & IZ_HEAP_FILL_ON_ALLOC)) {
        // The header's size can exceed the request: in a 32-aligned area, 20 bytes carved from a
        // free block ending at 4096 start at 4064 and own 32 bytes, all of which are filled.
        _izHeapFillData(data, _izHeapGetBlockSize(data, 0), fill);
    }
}

// Only a release that really gives the block back fills it; foreign memory
// and shared blocks are left alone.
void _izHeapFillOnFree(void* data, IzHeapFillSettings* fill) {
    // Must run before the release, which changes the magic and the lists this test reads. The
    // status test comes first so that a foreign pointer draws no message from the count query.
    if ((fill->mode & IZ_HEAP_FILL_ON_FREE) && _izHeapGetBlockStatus(data) == IZ_HEAP_BLOCK_IS_USED &&
        _izHeapGetReferenceCount(data, 0) == 0) {
        _izHeapFillData(data, _izHeapGetBlockSize(data, 0), fill);
    }
}

__attribute__((noinline)) void* _izHeapGlobalAlloc(unsigned size, unsigned alignment, uint32_t tag) {
    if (_iz_global_heap) {
        // The alignment is dropped here: a global heap places blocks by the alignment its area was
        // set up with, and does its own filling and logging.
        return _iz_global_heap->Alloc(size, tag);
    }
    void* data = _izHeapSystemAlloc(size, alignment, tag);
    if (data == nullptr) {
        IzLogPrint("izheap alloc fail @ %x", tag);
        return nullptr;
    }
    _izHeapFillOnAlloc(data, &_iz_global_fill);
    return data;
}

__attribute__((noinline, cold)) void* _izHeapGlobalAllocFailed(uint32_t tag) {
    IzLogPrint("izheap alloc fail @ %x", tag);
    return nullptr;
}

// The usual request, a system block without fill, goes straight to the
// system blocks' lists; anything else by the general path.
inline __attribute__((always_inline)) void* _izHeapGlobalAllocFast(unsigned size, unsigned alignment,
                                                                   uint32_t tag) {
    if (__builtin_expect(_iz_global_heap == nullptr && (_iz_global_fill.mode & IZ_HEAP_FILL_ON_ALLOC) == 0, 1)) {
        void* data = _izHeapSystemAlloc(size, alignment, tag);
        if (__builtin_expect(data != nullptr, 1)) {
            return data;
        }
        return _izHeapGlobalAllocFailed(tag);
    }
    return _izHeapGlobalAlloc(size, alignment, tag);
}

__attribute__((noinline)) void _izHeapGlobalFree(void* data, uint32_t tag) {
    if (_iz_global_heap) {
        _iz_global_heap->Free(data, tag);
        return;
    }
    _izHeapFillOnFree(data, &_iz_global_fill);
    _izHeapSystemFree(data, tag);
}

}  // namespace

IzHeap::IzHeap(void* area, unsigned size, unsigned alignment) : m_area(nullptr), m_fill{} {
    SetTypeTag(IZ_TYPE_TAG_HEAP);
    // On failure m_area stays null, which makes Alloc return null without a log line.
    if (_izHeapInit(area, size, alignment, 0)) {
        m_area = area;
        SetStatus(IZ_STATUS_READY);
    } else {
        SetStatus(IZ_STATUS_ERROR);
    }
}

IzHeap::~IzHeap() = default;

void* IzHeap::Alloc(unsigned size, uint32_t tag) {
    if (m_area == nullptr) {
        return nullptr;
    }
    void* data = _izHeapAlloc(m_area, size, tag);
    if (data == nullptr) {
        IzLogPrint("izheap alloc fail @ %x", tag);
        return nullptr;
    }
    _izHeapFillOnAlloc(data, &m_fill);
    return data;
}

// The block's header names its area, so m_area is not consulted; only the fill settings come from
// this object.
void IzHeap::Free(void* data, uint32_t tag) {
    _izHeapFillOnFree(data, &m_fill);
    _izHeapFree(data, tag);
}

// Used blocks move up into free space above them, so their data addresses change. Callers holding
// pointers must update them through the callbacks; the result is the number of blocks moved.
int IzHeap::CollectGarbage(IzHeapPreMoveFunc pre, IzHeapPostMoveFunc post, void* user, uint32_t tag) {
    return _izHeapCollectGarbage(m_area, pre, post, user, tag);
}

void* IzHeap::FindFirstUseBlock(uint32_t tag) { return _izHeapFindFirstUseBlock(m_area, tag); }

// The free list is ordered by size, so this is the smallest free block, not the lowest in memory.
void* IzHeap::FindFirstFreeBlock(uint32_t tag) { return _izHeapFindFirstFreeBlock(m_area, tag); }

int IzHeap::CheckConsistency(uint32_t tag) { return _izHeapCheckConsistency(m_area, tag); }

unsigned IzHeap::GetAlign(uint32_t tag) { return _izHeapGetAlign(m_area, tag); }

unsigned IzHeap::GetSize(uint32_t tag) { return _izHeapGetSize(m_area, tag); }

void IzHeap::GetStatus(IzHeapStatus* status, uint32_t tag) { _izHeapGetStatus(m_area, status, tag); }

// 32 is the largest alignment step that the per-thread lists of waiting system blocks can serve.
void* IzHeapAlloc(unsigned size, uint32_t tag) { return _izHeapGlobalAllocFast(size, 32, tag); }

void* IzHeapAlign(unsigned size, unsigned alignment, uint32_t tag) {
    return _izHeapGlobalAllocFast(size, alignment, tag);
}

// The usual release, of a system block without fill, goes straight to the
// system blocks' release (a jump); anything else by the general path.
void IzHeapFree(void* data, uint32_t tag) {
    // Null is not ignored: the system path reports it as an illegal free, while a heap only logs
    // it.
    if (__builtin_expect(_iz_global_heap == nullptr && (_iz_global_fill.mode & IZ_HEAP_FILL_ON_FREE) == 0, 1)) {
        _izHeapSystemFree(data, tag);
        return;
    }
    _izHeapGlobalFree(data, tag);
}

// Adds an owner, so one more IzHeapFree is needed: after one share the first call lowers the count
// from 1 to 0 and the second releases.
void* IzHeapShare(void* data, uint32_t tag) { return _izHeapShare(data, tag); }

IzHeapStatus* IzHeapGetStatus(IzHeapStatus* status, uint32_t tag) {
    if (_iz_global_heap == nullptr) {
        *status = IzHeapStatus{};
        return nullptr;
    }
    _iz_global_heap->GetStatus(status, tag);
    return status;
}

unsigned IzHeapGetBlockSize(void* data, uint32_t tag) { return _izHeapGetBlockSize(data, tag); }

void* IzHeapFindNextBlock(void* data, uint32_t tag) { return _izHeapFindNextBlock(data, tag); }

// Area blocks are numbered from 16 upwards; system blocks and refused pointers both give 0.
uint64_t IzHeapGetBlockId(void* data, uint32_t tag) { return _izHeapGetBlockId(data, tag); }

unsigned IzHeapGetReferenceCount(void* data, uint32_t tag) { return _izHeapGetReferenceCount(data, tag); }

uint32_t IzHeapGetAllocAddress(void* data, uint32_t tag) { return _izHeapGetAllocAddress(data, tag); }

int IzHeapGetBlockType(const void* data) { return _izHeapGetBlockStatus(data); }

IzHeap* IzHeapSetGlobal(IzHeap* heap) {
    // The heap is borrowed and must be unset before it is destroyed. Release system blocks before
    // setting one, since a heap refuses them; the system release does accept area blocks.
    _iz_global_heap = heap;
    return heap;
}

IzHeap* IzHeapGetGlobal() { return _iz_global_heap; }

void IzHeapSetFillPattern(uint8_t pattern, uint8_t mask) {
    _iz_global_fill.pattern = pattern;
    _iz_global_fill.randomMask = mask;
}

void IzHeapSetFillMode(uint32_t mode) { _iz_global_fill.mode = mode; }

void _izHeapSystemInit() {
    _iz_global_heap = nullptr;
    _iz_global_fill = IzHeapFillSettings{};
}

void _izHeapSystemFinish() { _izHeapSystemInit(); }
