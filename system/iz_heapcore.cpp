#include "system/iz_heapcore.h"

#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define IZ_HEAP_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define IZ_HEAP_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define IZ_HEAP_POISON(p, n) ((void)(p), (void)(n))
#define IZ_HEAP_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

#include "system/iz_error.h"
#include "system/iz_memory.h"

namespace {

thread_local IzHeapMessageFunc _iz_heap_channel = nullptr;

void _izHeapSayError(const char* fmt, uint32_t tag) {
    if (_iz_heap_channel) {
        _iz_heap_channel(fmt, tag);
    } else {
        IzErrorPrint(fmt, tag);
    }
}

void _izHeapSayFatal(const char* fmt, uint32_t tag) {
    if (_iz_heap_channel) {
        _iz_heap_channel(fmt, tag);
    } else {
        IzErrorPrintFatal(fmt, tag);
    }
}

void _izHeapSayLog(const char* fmt, uint32_t tag) {
    if (_iz_heap_channel) {
        _iz_heap_channel(fmt, tag);
    } else {
        IzLogPrint(fmt, tag);
    }
}

// Headers hold 32-bit words, so block placement keeps a step that is a
// multiple of both the requested alignment and 4.
uintptr_t _izHeapStep(unsigned alignment) {
    if (alignment % 4 == 0) {
        return alignment;
    }
    return alignment % 2 == 0 ? uintptr_t(alignment) * 2 : uintptr_t(alignment) * 4;
}

// A power-of-two step (the usual case) rounds by a mask instead of a division.
uintptr_t _izHeapAlignDown(uintptr_t value, uintptr_t step) {
    return (step & (step - 1)) == 0 ? value & ~(step - 1) : value - value % step;
}

uintptr_t _izHeapDataOf(const IzHeapBlock* block) { return uintptr_t(block) + IZ_HEAP_HEADER_SIZE; }

uintptr_t _izHeapDataEnd(const IzHeapBlock* block) { return _izHeapDataOf(block) + block->size; }

bool _izHeapAreaValid(const void* area) {
    if (area == nullptr || uintptr_t(area) % 4 != 0) {
        return false;
    }
    const IzHeapArea* a = static_cast<const IzHeapArea*>(area);
    return a->magic == IZ_HEAP_AREA_MAGIC && a->self == a;
}

IzHeapArea* _izHeapAreaOf(void* area, uint32_t tag) {
    if (!_izHeapAreaValid(area)) {
        _izHeapSayError("Illegal heap area @ %x", tag);
        return nullptr;
    }
    return static_cast<IzHeapArea*>(area);
}

// The header in front of data, or null when none can be there.
IzHeapBlock* _izHeapHeaderOf(const void* data) {
    uintptr_t p = uintptr_t(data);
    if (p < IZ_HEAP_HEADER_SIZE || p % 4 != 0) {
        return nullptr;
    }
    return reinterpret_cast<IzHeapBlock*>(p - IZ_HEAP_HEADER_SIZE);
}

enum BlockKind { KIND_NONE, KIND_FREE, KIND_USED, KIND_SYSTEM };

// A heap block must carry the magic and lie inside a sound area.
BlockKind _izHeapKindOf(const void* data) {
    const IzHeapBlock* b = _izHeapHeaderOf(data);
    if (b == nullptr) {
        return KIND_NONE;
    }
    if (b->magic == IZ_HEAP_SYSTEM_USED && b->area == nullptr) {
        return KIND_SYSTEM;
    }
    if (b->magic != IZ_HEAP_BLOCK_USED && b->magic != IZ_HEAP_BLOCK_FREE) {
        return KIND_NONE;
    }
    const IzHeapArea* a = b->area;
    if (!_izHeapAreaValid(a) || uintptr_t(b) < uintptr_t(a->first) ||
        _izHeapDataEnd(b) > uintptr_t(a) + a->size || _izHeapDataEnd(b) < _izHeapDataOf(b)) {
        return KIND_NONE;
    }
    return b->magic == IZ_HEAP_BLOCK_USED ? KIND_USED : KIND_FREE;
}

void _izHeapListRemove(IzHeapBlock** head, IzHeapBlock* block) {
    if (block->prev) {
        block->prev->next = block->next;
    } else {
        *head = block->next;
    }
    if (block->next) {
        block->next->prev = block->prev;
    }
    block->prev = nullptr;
    block->next = nullptr;
}

void _izHeapUsedListPush(IzHeapArea* area, IzHeapBlock* block) {
    block->prev = nullptr;
    block->next = area->usedHead;
    if (area->usedHead) {
        area->usedHead->prev = block;
    }
    area->usedHead = block;
}

// The free list's last (largest) block, kept in the 4 bytes between the area
// header and the first block's header: a block at least as large as every
// other free block (the area's remainder, put back after each block carved
// from it) goes to the end without a walk over all the smaller ones.
constexpr uintptr_t FREE_TAIL_OFFSET = sizeof(IzHeapArea);
static_assert(FREE_TAIL_OFFSET + 4 <= IZ_HEAP_FIRST_DATA_OFFSET - IZ_HEAP_HEADER_SIZE,
              "the free list's tail fits before the first block's header");

IzHeapBlock* _izHeapFreeTail(const IzHeapArea* area) {
    uint32_t word;
    std::memcpy(&word, reinterpret_cast<const uint8_t*>(area) + FREE_TAIL_OFFSET, 4);
    return reinterpret_cast<IzHeapBlock*>(uintptr_t(word));
}

void _izHeapSetFreeTail(IzHeapArea* area, IzHeapBlock* block) {
    const uint32_t word = uint32_t(uintptr_t(block));
    std::memcpy(reinterpret_cast<uint8_t*>(area) + FREE_TAIL_OFFSET, &word, 4);
}

void _izHeapFreeListRemove(IzHeapArea* area, IzHeapBlock* block) {
    if (block->next == nullptr) {
        _izHeapSetFreeTail(area, block->prev);
    }
    _izHeapListRemove(&area->freeHead, block);
}

// Inserts before the first block whose size is at least the block's own, so
// that among equal sizes the latest comes first.
void _izHeapFreeListInsert(IzHeapArea* area, IzHeapBlock* block) {
    IzHeapBlock* before = _izHeapFreeTail(area);
    IzHeapBlock* at = nullptr;
    if (before && before->size >= block->size) {
        before = nullptr;
        at = area->freeHead;
        while (at && at->size < block->size) {
            before = at;
            at = at->next;
        }
    }
    block->prev = before;
    block->next = at;
    if (before) {
        before->next = block;
    } else {
        area->freeHead = block;
    }
    if (at) {
        at->prev = block;
    } else {
        _izHeapSetFreeTail(area, block);
    }
}

// The lower block takes in the upper one, header and data.
void _izHeapAbsorb(IzHeapBlock* lower, IzHeapBlock* upper) {
    lower->size += IZ_HEAP_HEADER_SIZE + upper->size;
    lower->addrNext = upper->addrNext;
    if (upper->addrNext) {
        upper->addrNext->addrPrev = lower;
    }
    upper->magic = 0;
}

// Frees a used block of the area and merges it with free neighbours.
void _izHeapRelease(IzHeapArea* area, IzHeapBlock* block) {
    block->magic = IZ_HEAP_BLOCK_FREE;
    _izHeapListRemove(&area->usedHead, block);
    IzHeapBlock* next = block->addrNext;
    if (next && next->magic == IZ_HEAP_BLOCK_FREE) {
        _izHeapFreeListRemove(area, next);
        _izHeapAbsorb(block, next);
        area->freeCount--;
        area->blockCount--;
    }
    IzHeapBlock* prev = block->addrPrev;
    if (prev && prev->magic == IZ_HEAP_BLOCK_FREE) {
        _izHeapFreeListRemove(area, prev);
        _izHeapAbsorb(prev, block);
        area->blockCount--;
        area->freeCount--;
        block = prev;
    }
    area->usedCount--;
    area->freeCount++;
    _izHeapFreeListInsert(area, block);
}

// Takes away one extra owner; false when the block had none, so the caller
// releases it.
bool _izHeapDropReference(IzHeapBlock* block) {
    if (block->refCount == 0) {
        return false;
    }
    block->refCount--;
    return true;
}

void _izHeapMarkUsed(IzHeapBlock* block, uint32_t tag, uint64_t id) {
    block->magic = IZ_HEAP_BLOCK_USED;
    block->tag = tag;
    block->id = id;
    block->refCount = 0;
    block->reserved = 0;
}

// Moves used block `used` to the top of the free block `above` that follows
// it; the space left below becomes free. Returns the moved block's header.
IzHeapBlock* _izHeapMoveBlock(IzHeapArea* area, IzHeapBlock* used, IzHeapBlock* above,
                              uintptr_t destHeader, uint32_t tag) {
    const IzHeapBlock savedFree = *above;
    const uintptr_t freeEnd = _izHeapDataEnd(above);
    IzHeapBlock* const usedPrev = used->addrPrev;
    IzMemCopy(reinterpret_cast<void*>(destHeader), used, IZ_HEAP_HEADER_SIZE + used->size);

    IzHeapBlock* moved = reinterpret_cast<IzHeapBlock*>(destHeader);
    IzHeapBlock* left = used;
    *left = savedFree;

    moved->size = uint32_t(freeEnd - _izHeapDataOf(moved));
    moved->addrPrev = left;
    moved->addrNext = savedFree.addrNext;
    if (moved->addrNext) {
        moved->addrNext->addrPrev = moved;
    }
    if (moved->prev) {
        moved->prev->next = moved;
    } else {
        area->usedHead = moved;
    }
    if (moved->next) {
        moved->next->prev = moved;
    }

    left->size = uint32_t(destHeader - _izHeapDataOf(left));
    left->addrPrev = usedPrev;
    left->addrNext = moved;
    _izHeapFreeListRemove(area, left);
    _izHeapMarkUsed(left, tag, 0);
    _izHeapUsedListPush(area, left);
    area->freeCount--;
    area->usedCount++;
    _izHeapRelease(area, left);
    return moved;
}

}  // namespace

IzHeapMessageFunc _izHeapSetMessageChannel(IzHeapMessageFunc channel) {
    IzHeapMessageFunc previous = _iz_heap_channel;
    _iz_heap_channel = channel;
    return previous;
}

int _izHeapInit(void* area, unsigned size, unsigned alignment, uint32_t tag) {
    if (area == nullptr || uintptr_t(area) % 4 != 0) {
        _izHeapSayError("Illegal memory area @ %x", tag);
        return 0;
    }
    if (alignment == 0) {
        _izHeapSayError("Illegal heap alignment @ %x", tag);
        return 0;
    }
    const uintptr_t step = _izHeapStep(alignment);
    const uintptr_t start = uintptr_t(area);
    uintptr_t first = IZ_HEAP_FIRST_DATA_OFFSET;
    if ((start + first) % step != 0) {
        first += step - (start + first) % step;
    }
    if (size <= first) {
        _izHeapSayFatal("too small heap area @ %x", tag);
        return 0;
    }
    IzHeapArea* a = static_cast<IzHeapArea*>(area);
    IzHeapBlock* block = reinterpret_cast<IzHeapBlock*>(start + first - IZ_HEAP_HEADER_SIZE);
    *block = IzHeapBlock{};
    block->magic = IZ_HEAP_BLOCK_FREE;
    block->area = a;
    block->size = uint32_t(size - first);

    *a = IzHeapArea{};
    a->magic = IZ_HEAP_AREA_MAGIC;
    a->twelve = 12;
    a->self = a;
    a->size = size;
    a->align = alignment;
    a->first = block;
    a->freeHead = block;
    a->blockCount = 1;
    a->freeCount = 1;
    a->createTag = tag;
    a->nextId = 16;
    _izHeapSetFreeTail(a, block);
    return 1;
}

void* _izHeapAlloc(void* area, unsigned size, uint32_t tag) {
    IzHeapArea* a = _izHeapAreaOf(area, tag);
    if (a == nullptr) {
        return nullptr;
    }
    // Nothing fits when the largest free block is too small.
    IzHeapBlock* block = _izHeapFreeTail(a);
    if (block == nullptr || block->size < size) {
        return nullptr;
    }
    block = a->freeHead;
    while (block->size < size) {
        block = block->next;
    }
    _izHeapFreeListRemove(a, block);

    const uintptr_t end = _izHeapDataEnd(block);
    const uintptr_t data = _izHeapAlignDown(end - size, _izHeapStep(a->align));
    const uintptr_t header = data - IZ_HEAP_HEADER_SIZE;
    if (header > uintptr_t(block) + 2 * IZ_HEAP_HEADER_SIZE) {
        IzHeapBlock* used = reinterpret_cast<IzHeapBlock*>(header);
        _izHeapMarkUsed(used, tag, a->nextId++);
        used->area = a;
        used->size = uint32_t(end - data);
        used->addrPrev = block;
        used->addrNext = block->addrNext;
        if (block->addrNext) {
            block->addrNext->addrPrev = used;
        }
        block->addrNext = used;
        block->size = uint32_t(header - _izHeapDataOf(block));
        _izHeapUsedListPush(a, used);
        _izHeapFreeListInsert(a, block);
        a->blockCount++;
        a->usedCount++;
        return reinterpret_cast<void*>(data);
    }
    _izHeapMarkUsed(block, tag, a->nextId++);
    _izHeapUsedListPush(a, block);
    a->usedCount++;
    a->freeCount--;
    return reinterpret_cast<void*>(_izHeapDataOf(block));
}

void _izHeapFree(void* data, uint32_t tag) {
    if (data == nullptr) {
        _izHeapSayLog("INFO: pointer is NULL. @ %x.", tag);
        return;
    }
    if (_izHeapKindOf(data) != KIND_USED) {
        _izHeapSayFatal("Illegal free call @ %x.", tag);
        return;
    }
    IzHeapBlock* block = _izHeapHeaderOf(data);
    if (!_izHeapDropReference(block)) {
        _izHeapRelease(block->area, block);
    }
}

void* _izHeapShare(void* data, uint32_t tag) {
    const BlockKind kind = _izHeapKindOf(data);
    if (kind != KIND_USED && kind != KIND_SYSTEM) {
        _izHeapSayError("Illegal heap block @ %x", tag);
        return nullptr;
    }
    IzHeapBlock* block = _izHeapHeaderOf(data);
    if (block->refCount == 0xFFFFFFFFu) {
        _izHeapSayLog("INFO: Too many references. @ %x", tag);
        return nullptr;
    }
    block->refCount++;
    return data;
}

int _izHeapCollectGarbage(void* area, IzHeapPreMoveFunc pre, IzHeapPostMoveFunc post, void* user,
                          uint32_t tag) {
    IzHeapArea* a = _izHeapAreaOf(area, tag);
    if (a == nullptr || a->first == nullptr) {
        return 0;
    }
    const uintptr_t step = _izHeapStep(a->align);
    IzHeapBlock* block = a->first;
    while (block->addrNext) {
        block = block->addrNext;
    }
    int moved = 0;
    while (block) {
        IzHeapBlock* above = block->addrNext;
        if (block->magic != IZ_HEAP_BLOCK_USED || above == nullptr || above->magic != IZ_HEAP_BLOCK_FREE) {
            block = block->addrPrev;
            continue;
        }
        const uintptr_t dest = _izHeapAlignDown(_izHeapDataEnd(above) - block->size, step);
        const uintptr_t destHeader = dest - IZ_HEAP_HEADER_SIZE;
        if (destHeader < uintptr_t(block) + IZ_HEAP_HEADER_SIZE) {
            block = block->addrPrev;
            continue;
        }
        void* oldData = reinterpret_cast<void*>(_izHeapDataOf(block));
        void* newData = reinterpret_cast<void*>(dest);
        const unsigned flags = pre ? pre(oldData, newData, user) : IZ_HEAP_GC_MOVE | IZ_HEAP_GC_CONTINUE;
        IzHeapBlock* next = block->addrPrev;
        if (flags & IZ_HEAP_GC_MOVE) {
            IzHeapBlock* movedBlock = _izHeapMoveBlock(a, block, above, destHeader, tag);
            moved++;
            if (post) {
                post(oldData, newData, user);
            }
            next = movedBlock->addrPrev;
        }
        if (flags & IZ_HEAP_GC_STOP) {
            break;
        }
        block = next;
    }
    return moved;
}

int _izHeapCheckConsistency(void* area, uint32_t tag) {
    if (!_izHeapAreaValid(area)) {
        _izHeapSayLog("Bad heap area @ %x", tag);
        return 0;
    }
    const IzHeapArea* a = static_cast<const IzHeapArea*>(area);
    if (a->freeCount + a->usedCount != a->blockCount) {
        _izHeapSayLog("Bad heap block count @ %x", tag);
        return 0;
    }
    const IzHeapBlock* block = a->first;
    for (uint32_t i = 0; i < a->blockCount && block; i++, block = block->addrNext) {
        if ((block->magic & 0x00FFFFFFu) != (IZ_HEAP_BLOCK_FREE & 0x00FFFFFFu)) {
            _izHeapSayLog("Bad heap block chain @ %x", tag);
            return 0;
        }
    }
    block = a->usedHead;
    for (uint32_t i = 0; i < a->usedCount && block; i++, block = block->next) {
        if (block->magic != IZ_HEAP_BLOCK_USED) {
            _izHeapSayLog("Bad heap use block chain @ %x", tag);
            return 0;
        }
    }
    block = a->freeHead;
    for (uint32_t i = 0; i < a->freeCount && block; i++, block = block->next) {
        if (block->magic != IZ_HEAP_BLOCK_FREE) {
            _izHeapSayLog("Bad heap free block chain @ %x", tag);
            return 0;
        }
    }
    return 1;
}

void _izHeapGetStatus(void* area, IzHeapStatus* status, uint32_t tag) {
    IzHeapArea* a = _izHeapAreaOf(area, tag);
    if (a == nullptr || status == nullptr) {
        return;
    }
    IzHeapStatus s{};
    s.areaSize = a->size;
    const IzHeapBlock* block = a->first;
    for (uint32_t i = 0; i < a->blockCount && block; i++, block = block->addrNext) {
        s.blockCount++;
        if (block->magic == IZ_HEAP_BLOCK_USED) {
            s.usedBytes += block->size;
            s.usedCount++;
            if (block->size > s.largestUsed) {
                s.largestUsed = block->size;
            }
        } else {
            s.freeBytes += block->size;
            s.freeCount++;
            if (block->size > s.largestFree) {
                s.largestFree = block->size;
            }
        }
    }
    *status = s;
}

unsigned _izHeapGetSize(void* area, uint32_t tag) {
    IzHeapArea* a = _izHeapAreaOf(area, tag);
    return a ? a->size : 0;
}

unsigned _izHeapGetAlign(void* area, uint32_t tag) {
    IzHeapArea* a = _izHeapAreaOf(area, tag);
    return a ? a->align : 0;
}

uint32_t _izHeapGetCreateAddress(void* area, uint32_t tag) {
    IzHeapArea* a = _izHeapAreaOf(area, tag);
    return a ? a->createTag : 0;
}

void* _izHeapFindFirstUseBlock(void* area, uint32_t tag) {
    IzHeapArea* a = _izHeapAreaOf(area, tag);
    return a && a->usedHead ? reinterpret_cast<void*>(_izHeapDataOf(a->usedHead)) : nullptr;
}

void* _izHeapFindFirstFreeBlock(void* area, uint32_t tag) {
    IzHeapArea* a = _izHeapAreaOf(area, tag);
    return a && a->freeHead ? reinterpret_cast<void*>(_izHeapDataOf(a->freeHead)) : nullptr;
}

void* _izHeapFindNextBlock(void* data, uint32_t tag) {
    const BlockKind kind = _izHeapKindOf(data);
    if (kind == KIND_SYSTEM) {
        return nullptr;
    }
    if (kind == KIND_NONE) {
        _izHeapSayError("Illegal heap block @ %x", tag);
        return nullptr;
    }
    const IzHeapBlock* next = _izHeapHeaderOf(data)->addrNext;
    return next ? reinterpret_cast<void*>(_izHeapDataOf(next)) : nullptr;
}

unsigned _izHeapGetBlockSize(void* data, uint32_t tag) {
    if (_izHeapKindOf(data) == KIND_NONE) {
        _izHeapSayError("Illegal heap block @ %x", tag);
        return 0;
    }
    return _izHeapHeaderOf(data)->size;
}

namespace {

// A used heap block or a system block, else the message and null.
const IzHeapBlock* _izHeapOwnedHeader(void* data, uint32_t tag) {
    const BlockKind kind = _izHeapKindOf(data);
    if (kind != KIND_USED && kind != KIND_SYSTEM) {
        _izHeapSayError("Illegal heap block @ %x", tag);
        return nullptr;
    }
    return _izHeapHeaderOf(data);
}

}  // namespace

uint64_t _izHeapGetBlockId(void* data, uint32_t tag) {
    const IzHeapBlock* block = _izHeapOwnedHeader(data, tag);
    return block ? block->id : 0;
}

unsigned _izHeapGetReferenceCount(void* data, uint32_t tag) {
    const IzHeapBlock* block = _izHeapOwnedHeader(data, tag);
    return block ? block->refCount : 0;
}

uint32_t _izHeapGetAllocAddress(void* data, uint32_t tag) {
    const IzHeapBlock* block = _izHeapOwnedHeader(data, tag);
    return block ? block->tag : 0;
}

int _izHeapGetBlockStatus(const void* data) {
    switch (_izHeapKindOf(data)) {
    case KIND_USED:
    case KIND_SYSTEM:
        return IZ_HEAP_BLOCK_IS_USED;
    case KIND_FREE:
        return IZ_HEAP_BLOCK_IS_FREE;
    default:
        return IZ_HEAP_BLOCK_NONE;
    }
}

namespace {

// System blocks of up to 2 KB come from segregated free lists, one per 32 bytes
// of data size, kept per thread: a released block waits in its list for the
// next request of its class instead of going back to the system allocator.
// Every such block is taken from the system at its class's full size plus
// room for any alignment step up to 32, so a waiting block serves every
// request of its class with such a step.
constexpr unsigned SYSTEM_CLASS_SHIFT = 5;
constexpr unsigned SYSTEM_CLASS_COUNT = 64;                                     // data sizes up to 2048
constexpr unsigned SYSTEM_CLASS_STEP_MAX = 32;
constexpr unsigned SYSTEM_CLASS_KEPT_BYTES = 32768;  // kept per class: at most 2 MB per thread
constexpr unsigned SYSTEM_CLASS_ROOM = SYSTEM_CLASS_STEP_MAX + IZ_HEAP_HEADER_SIZE;  // beyond the data

struct SystemFreeLists {
    IzHeapBlock* head[SYSTEM_CLASS_COUNT];  // released headers ("FREE"), linked by their next link
    uint16_t count[SYSTEM_CLASS_COUNT];
    bool draining;  // the thread is ending: blocks go straight back to the system
    bool armed;     // the thread's drain at exit is registered
};

thread_local SystemFreeLists _iz_system_lists = {};

// Hands every waiting block back when its thread ends.
struct SystemFreeListsDrain {
    ~SystemFreeListsDrain() {
        SystemFreeLists& lists = _iz_system_lists;
        lists.draining = true;
        for (unsigned c = 0; c < SYSTEM_CLASS_COUNT; c++) {
            while (IzHeapBlock* block = lists.head[c]) {
                lists.head[c] = block->next;
                std::free(block->addrPrev);
            }
            lists.count[c] = 0;
        }
    }
};

void _izHeapSystemArmDrain() {
    thread_local SystemFreeListsDrain drain;
    (void)drain;
}

// The class of a data size, or SYSTEM_CLASS_COUNT for one too large.
unsigned _izHeapSystemClass(unsigned size) {
    return size == 0 ? 0 : (size - 1) >> SYSTEM_CLASS_SHIFT < SYSTEM_CLASS_COUNT ? (size - 1) >> SYSTEM_CLASS_SHIFT
                                                                                  : SYSTEM_CLASS_COUNT;
}

unsigned _izHeapSystemClassBytes(unsigned c) { return ((c + 1) << SYSTEM_CLASS_SHIFT) + SYSTEM_CLASS_ROOM; }

}  // namespace

void* _izHeapSystemAlloc(unsigned size, unsigned alignment, uint32_t tag) {
    if (alignment == 0) {
        return nullptr;
    }
    const uint64_t step = _izHeapStep(alignment);
    const unsigned c = _izHeapSystemClass(size);
    void* memory = nullptr;
    if (c < SYSTEM_CLASS_COUNT) {
        SystemFreeLists& lists = _iz_system_lists;
        if (step <= SYSTEM_CLASS_STEP_MAX && lists.head[c]) {
            IzHeapBlock* waiting = lists.head[c];
            lists.head[c] = waiting->next;
            lists.count[c]--;
            memory = waiting->addrPrev;
            IZ_HEAP_UNPOISON(memory, _izHeapSystemClassBytes(c));
        } else {
            const uint64_t total = uint64_t(size) + step + IZ_HEAP_HEADER_SIZE;
            const uint64_t classBytes = _izHeapSystemClassBytes(c);
            memory = std::malloc(size_t(total > classBytes ? total : classBytes));
        }
    } else {
        const uint64_t total = uint64_t(size) + step + IZ_HEAP_HEADER_SIZE;
        if (total > 0xFFFFFFFFu) {
            return nullptr;
        }
        memory = std::malloc(size_t(total));
    }
    if (memory == nullptr) {
        return nullptr;
    }
    const uintptr_t data = _izHeapAlignDown(uintptr_t(memory) + uintptr_t(step) + IZ_HEAP_HEADER_SIZE, uintptr_t(step));
    IzHeapBlock* block = reinterpret_cast<IzHeapBlock*>(data - IZ_HEAP_HEADER_SIZE);
    *block = IzHeapBlock{};
    block->magic = IZ_HEAP_SYSTEM_USED;
    block->tag = tag;
    block->addrPrev = static_cast<IzHeapBlock*>(memory);
    block->size = size;
    return reinterpret_cast<void*>(data);
}

void _izHeapSystemFree(void* data, uint32_t tag) {
    const BlockKind kind = _izHeapKindOf(data);
    if (kind == KIND_USED) {
        _izHeapFree(data, tag);
        return;
    }
    if (kind != KIND_SYSTEM) {
        _izHeapSayFatal("Illegal free call @ %x.", tag);
        return;
    }
    IzHeapBlock* block = _izHeapHeaderOf(data);
    if (_izHeapDropReference(block)) {
        return;
    }
    block->magic = IZ_HEAP_SYSTEM_FREED;
    void* memory = block->addrPrev;
    const unsigned c = _izHeapSystemClass(block->size);
    SystemFreeLists& lists = _iz_system_lists;
    if (c < SYSTEM_CLASS_COUNT && (lists.count[c] + 1u) * _izHeapSystemClassBytes(c) <= SYSTEM_CLASS_KEPT_BYTES &&
        !lists.draining) {
        if (!lists.armed) {
            lists.armed = true;
            _izHeapSystemArmDrain();
        }
        block->next = lists.head[c];
        lists.head[c] = block;
        lists.count[c]++;
        // The data and whatever lies around the header stay out of reach
        // until the block is handed out again.
        const uintptr_t start = uintptr_t(memory);
        const uintptr_t end = start + _izHeapSystemClassBytes(c);
        IZ_HEAP_POISON(memory, uintptr_t(block) - start);
        IZ_HEAP_POISON(reinterpret_cast<void*>(_izHeapDataOf(block)), end - _izHeapDataOf(block));
        return;
    }
    std::free(memory);
}

int _izHeapSystemGetCount() { return 0; }
