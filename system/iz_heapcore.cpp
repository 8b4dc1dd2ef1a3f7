#include "system/iz_heapcore.h"
#include "system/iz_heapcore_watch.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include <sched.h>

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

// No packed registers for pairs of 32-bit fields: under an emulator their
// instructions cost more than two plain stores.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("no-tree-slp-vectorize")
#endif

// The free list's helpers sit on every allocation and release: calls cost more
// than their bodies there.
#define IZ_HEAP_INLINE inline __attribute__((always_inline))
// Allocation and release lie apart from the rest of the program, each within
// one memory page (each is under 2 KB and starts on a 2 KB boundary): an
// emulator that translates code page by page links jumps within a page
// directly but looks up every jump into another page.
#define IZ_HEAP_HOT __attribute__((hot, aligned(2048)))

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

// The link word of a block at offset (its prev, next or addrPrev link) when
// the block exists, else the word at fallback (a list's head or tail, or a
// scratch word), chosen by a conditional move: an update of a neighbour's
// link that may be missing needs no branch (under an emulator every branch
// ends a translated block and stores the registers it changed).
IZ_HEAP_INLINE IzHeapBlock** _izHeapLinkOf(IzHeapBlock* block, uintptr_t offset, void* fallback) {
    const uintptr_t b = uintptr_t(block);
    return reinterpret_cast<IzHeapBlock**>(b != 0 ? b + offset : uintptr_t(fallback));
}

constexpr uintptr_t LINK_PREV = offsetof(IzHeapBlock, prev);
constexpr uintptr_t LINK_NEXT = offsetof(IzHeapBlock, next);
constexpr uintptr_t LINK_ADDR_PREV = offsetof(IzHeapBlock, addrPrev);

// Unlinks a block from a list whose last block's predecessor goes to *tail
// when the block is the last (a scratch word for a list without a tail). Its
// own links are left as they were: every caller links it into the other list
// next, or it is absorbed by its neighbour and its header becomes data.
IZ_HEAP_INLINE void _izHeapListRemove(IzHeapBlock** head, IzHeapBlock* block, void* tail) {
    IzHeapBlock* const prev = block->prev;
    IzHeapBlock* const next = block->next;
    *_izHeapLinkOf(prev, LINK_NEXT, head) = next;
    *_izHeapLinkOf(next, LINK_PREV, tail) = prev;
}

IZ_HEAP_INLINE void _izHeapUsedListPush(IzHeapArea* area, IzHeapBlock* block) {
    IzHeapBlock* scratch;
    IzHeapBlock* const head = area->usedHead;
    block->prev = nullptr;
    block->next = head;
    *_izHeapLinkOf(head, LINK_PREV, &scratch) = block;
    area->usedHead = block;
}

// The free list's last (largest) block, kept in the 4 bytes between the area
// header and the first block's header: a block at least as large as every
// other free block (the area's remainder, put back after each block carved
// from it) goes to the end without a walk over all the smaller ones.
constexpr uintptr_t FREE_TAIL_OFFSET = sizeof(IzHeapArea);
static_assert(FREE_TAIL_OFFSET + 4 <= IZ_HEAP_FIRST_DATA_OFFSET - IZ_HEAP_HEADER_SIZE,
              "the free list's tail fits before the first block's header");

// The free list's tail word, written through a block pointer as the list's
// other links are (a pointer is 32 bits here).
static_assert(sizeof(IzHeapBlock*) == 4, "block links are 32-bit words");

IZ_HEAP_INLINE void* _izHeapFreeTailWord(IzHeapArea* area) { return reinterpret_cast<uint8_t*>(area) + FREE_TAIL_OFFSET; }

IzHeapBlock* _izHeapFreeTail(const IzHeapArea* area) {
    uint32_t word;
    std::memcpy(&word, reinterpret_cast<const uint8_t*>(area) + FREE_TAIL_OFFSET, 4);
    return reinterpret_cast<IzHeapBlock*>(uintptr_t(word));
}

void _izHeapSetFreeTail(IzHeapArea* area, IzHeapBlock* block) {
    const uint32_t word = uint32_t(uintptr_t(block));
    std::memcpy(reinterpret_cast<uint8_t*>(area) + FREE_TAIL_OFFSET, &word, 4);
}

// The free list's size-class index: for each class of data sizes the first
// and the last block of that class in the (size-ordered) free list, a bit per
// class that has blocks and a bit per word of those bits. Classes are 16 bytes
// wide below 4 KB (one size each when the alignment is 16 or more), then eight
// per power of two. The first block that fits a size is found without a walk:
// the first block of the size's class when it fits, else the block after the
// class's last when that one does not fit, else the first block of the next
// class that has blocks; only a class holding sizes on both sides of the size
// is walked, from its first block. Insertion finds its place the same way.
// The index lives beside the area (the area's word after the free list's tail
// points to it) and changes nothing in the area's headers, lists or
// placement. It is built by one walk once the list grows past FREE_INDEX_ON
// blocks and kept from then on (natively its upkeep costs less than the
// walks and their mispredicted ends it saves; under an emulator, over lists
// of ten or twenty blocks, it costs more). An area without one (a short
// list, or no memory for it) is searched from the list's head.
constexpr unsigned FREE_FINE_LIMIT = 4096;
constexpr unsigned FREE_FINE_CLASSES = FREE_FINE_LIMIT >> 4;
constexpr unsigned FREE_CLASS_COUNT = FREE_FINE_CLASSES + (32 - 12) * 8;
constexpr unsigned FREE_CLASS_WORDS = (FREE_CLASS_COUNT + 31) / 32;
static_assert(FREE_CLASS_WORDS < 32, "one summary word covers the class words");
constexpr uintptr_t FREE_INDEX_OFFSET = FREE_TAIL_OFFSET + 4;
constexpr uint32_t FREE_INDEX_ON = 8;
static_assert(FREE_INDEX_OFFSET + 4 <= IZ_HEAP_FIRST_DATA_OFFSET - IZ_HEAP_HEADER_SIZE,
              "the free list's index link fits before the first block's header");

struct FreeClass {
    IzHeapBlock* first;
    IzHeapBlock* last;
};

struct FreeIndex {
    const IzHeapArea* owner;
    uint32_t summary;  // bit w: some class of word w has blocks
    uint32_t nonEmpty[FREE_CLASS_WORDS];
    FreeClass cls[FREE_CLASS_COUNT];
};

IZ_HEAP_INLINE unsigned _izHeapFreeClass(uint32_t size) {
    if (size < FREE_FINE_LIMIT) {
        return size >> 4;
    }
    const unsigned e = 31u - unsigned(__builtin_clz(size));
    return FREE_FINE_CLASSES + ((e - 12u) << 3) + ((size >> (e - 3u)) & 7u);
}

// The area's index while it is kept, or null.
IZ_HEAP_INLINE FreeIndex* _izHeapFreeIndex(const IzHeapArea* area) {
    uint32_t word;
    std::memcpy(&word, reinterpret_cast<const uint8_t*>(area) + FREE_INDEX_OFFSET, 4);
    FreeIndex* index = reinterpret_cast<FreeIndex*>(uintptr_t(word));
    return index && index->owner == area ? index : nullptr;
}

void _izHeapSetFreeIndex(IzHeapArea* area, FreeIndex* index) {
    const uint32_t word = uint32_t(uintptr_t(index));
    std::memcpy(reinterpret_cast<uint8_t*>(area) + FREE_INDEX_OFFSET, &word, 4);
}

// The first class at or above c (a class) that holds a block, for a search
// that one is known to hold: in c's word of bits, or else in the first word
// above it that has any.
IZ_HEAP_INLINE unsigned _izHeapNextFreeClass(const FreeIndex* index, unsigned c) {
    unsigned w = c >> 5;
    const uint32_t bits = index->nonEmpty[w] & (~0u << (c & 31));
    if (bits != 0) {
        return (w << 5) + unsigned(__builtin_ctz(bits));
    }
    w = unsigned(__builtin_ctz(index->summary & (~1u << w)));
    return (w << 5) + unsigned(__builtin_ctz(index->nonEmpty[w]));
}

// a when the condition holds, else b, by arithmetic: which it is goes either
// way from call to call, and the compiler would branch on it.
IZ_HEAP_INLINE IzHeapBlock* _izHeapPick(bool condition, IzHeapBlock* a, IzHeapBlock* b) {
    const uintptr_t m = 0 - uintptr_t(condition);
    return reinterpret_cast<IzHeapBlock*>((uintptr_t(a) & m) | (uintptr_t(b) & ~m));
}

// block when mask is all ones, null when it is 0.
IZ_HEAP_INLINE IzHeapBlock* _izHeapMask(IzHeapBlock* block, uintptr_t mask) {
    return reinterpret_cast<IzHeapBlock*>(uintptr_t(block) & mask);
}

// Class c gains its first block, or loses its last.
IZ_HEAP_INLINE void _izHeapFreeClassFilled(FreeIndex* index, unsigned c) {
    index->nonEmpty[c >> 5] |= 1u << (c & 31);
    index->summary |= 1u << (c >> 5);
}

IZ_HEAP_INLINE void _izHeapFreeClassEmptied(FreeIndex* index, unsigned c) {
    const uint32_t bits = index->nonEmpty[c >> 5] & ~(1u << (c & 31));
    index->nonEmpty[c >> 5] = bits;
    if (bits == 0) {
        index->summary &= ~(1u << (c >> 5));
    }
}

// The first free block whose data size is at least size, over an index that
// holds one: the first block of the first class at or above the size's class
// that has blocks, or, when that is the size's own class and its first block
// is smaller (a class wider than the sizes' step, or a request between its
// sizes), the block after the class's last, or one within the class when the
// class holds sizes on both sides. The first two are chosen by one select,
// not a branch: which it is goes either way from call to call.
IZ_HEAP_INLINE IzHeapBlock* _izHeapIndexedFit(const FreeIndex* index, uint32_t size) {
    const FreeClass& k = index->cls[_izHeapNextFreeClass(index, _izHeapFreeClass(size))];
    IzHeapBlock* const first = k.first;
    IzHeapBlock* const last = k.last;
    IzHeapBlock* const after = last->next;
    IzHeapBlock* at = last->size < size ? after : first;
    if (at->size >= size) {
        return at;
    }
    at = first;
    do {
        at = at->next;
    } while (at->size < size);
    return at;
}

// The first free block whose data size is at least size. The caller has seen
// that the list's last (largest) block is one, so the walk from the head needs
// no test for the list's end (under an emulator every branch ends a
// translated block).
template <bool kIndexed>
IZ_HEAP_INLINE IzHeapBlock* _izHeapFirstFit(const IzHeapArea* area, const FreeIndex* index, uint32_t size) {
    if (kIndexed) {
        return _izHeapIndexedFit(index, size);
    }
    IzHeapBlock* at = area->freeHead;
    while (at->size < size) {
        at = at->next;
    }
    return at;
}

// Every index made, by the start of its area. An index is made when its
// area's free list first grows long and lasts until an area is set up again
// over its area's start.
std::mutex _iz_free_index_lock;
std::map<uintptr_t, FreeIndex*>& _izHeapFreeIndexes() {
    static std::map<uintptr_t, FreeIndex*>* indexes = new std::map<uintptr_t, FreeIndex*>;
    return *indexes;
}

// Ends the indexes of areas that started within [start, start + size), the
// span of an area being set up; should an old header still be read, it finds
// no index.
void _izHeapDropFreeIndexes(uintptr_t start, uintptr_t size) {
    std::lock_guard<std::mutex> hold(_iz_free_index_lock);
    std::map<uintptr_t, FreeIndex*>& indexes = _izHeapFreeIndexes();
    for (auto it = indexes.lower_bound(start); it != indexes.end() && it->first - start < size;) {
        IzHeapArea* old = reinterpret_cast<IzHeapArea*>(it->first);
        if (it->first - start + FREE_INDEX_OFFSET + 4 <= size && _izHeapFreeIndex(old) == it->second) {
            _izHeapSetFreeIndex(old, nullptr);
        }
        std::free(it->second);
        it = indexes.erase(it);
    }
}

// Builds the index of a free list grown long.
__attribute__((noinline, cold)) void _izHeapBuildFreeIndex(IzHeapArea* area) {
    FreeIndex* index;
    {
        std::lock_guard<std::mutex> hold(_iz_free_index_lock);
        FreeIndex*& entry = _izHeapFreeIndexes()[uintptr_t(area)];
        if (entry == nullptr) {
            entry = static_cast<FreeIndex*>(std::malloc(sizeof(FreeIndex)));
        }
        index = entry;
    }
    if (index == nullptr) {
        return;
    }
    std::memset(index, 0, sizeof(FreeIndex));
    index->owner = area;
    for (IzHeapBlock* block = area->freeHead; block; block = block->next) {
        const unsigned c = _izHeapFreeClass(block->size);
        if (index->cls[c].first == nullptr) {
            index->cls[c].first = block;
            _izHeapFreeClassFilled(index, c);
        }
        index->cls[c].last = block;
    }
    _izHeapSetFreeIndex(area, index);
}

IZ_HEAP_INLINE void _izHeapTuneFreeIndex(IzHeapArea* area) {
    if (area->freeCount > FREE_INDEX_ON) {
        _izHeapBuildFreeIndex(area);
    }
}

// Takes a block of class c, still in the list, out of the class. Whether it
// is the class's first, last, both or neither goes either way from call to
// call: the new ends are chosen by arithmetic, and only a class left
// empty takes a branch.
IZ_HEAP_INLINE void _izHeapFreeClassRemove(FreeIndex* index, unsigned c, const IzHeapBlock* block) {
    FreeClass& k = index->cls[c];
    IzHeapBlock* const first = k.first;
    IzHeapBlock* const last = k.last;
    // Its only block when the class's ends are one block (the block is in it).
    const uintptr_t keep = uintptr_t(first == last) - 1;  // all ones unless it is the only block
    IzHeapBlock* const next = _izHeapPick(first == block, _izHeapMask(block->next, keep), first);
    IzHeapBlock* const prev = _izHeapPick(last == block, _izHeapMask(block->prev, keep), last);
    const bool only = keep == 0;
    k.first = next;
    k.last = prev;
    const uint32_t bits = index->nonEmpty[c >> 5] & ~(uint32_t(only) << (c & 31));
    index->nonEmpty[c >> 5] = bits;
    if (bits == 0) {
        index->summary &= ~(1u << (c >> 5));
    }
}

template <bool kIndexed>
IZ_HEAP_INLINE void _izHeapFreeListRemove(IzHeapArea* area, FreeIndex* index, IzHeapBlock* block) {
    if (kIndexed) {
        _izHeapFreeClassRemove(index, _izHeapFreeClass(block->size), block);
    }
    _izHeapListRemove(&area->freeHead, block, _izHeapFreeTailWord(area));
}

// Inserts before the first block whose size is at least the block's own, so
// that among equal sizes the latest comes first.
template <bool kIndexed>
IZ_HEAP_INLINE void _izHeapFreeListInsert(IzHeapArea* area, FreeIndex* index, IzHeapBlock* block) {
    IzHeapBlock* before = _izHeapFreeTail(area);
    IzHeapBlock* at = nullptr;
    if (before && before->size >= block->size) {
        at = _izHeapFirstFit<kIndexed>(area, index, block->size);
        before = at->prev;
    }
    if (kIndexed) {
        // Among blocks of its class it is first when it goes before the
        // first, last when it goes after the last.
        // An empty class's ends are null (at is the next class's first
        // block or null; before may be null): it becomes both.
        const unsigned c = _izHeapFreeClass(block->size);
        FreeClass& k = index->cls[c];
        IzHeapBlock* const first = k.first;
        IzHeapBlock* const last = k.last;
        k.first = _izHeapPick((first == nullptr) | (first == at), block, first);
        k.last = _izHeapPick((last == nullptr) | (last == before), block, last);
        _izHeapFreeClassFilled(index, c);
    }
    block->prev = before;
    block->next = at;
    *_izHeapLinkOf(before, LINK_NEXT, &area->freeHead) = block;
    *_izHeapLinkOf(at, LINK_PREV, _izHeapFreeTailWord(area)) = block;
}

// The lower block takes in the upper one, header and data.
IZ_HEAP_INLINE void _izHeapAbsorb(IzHeapBlock* lower, IzHeapBlock* upper) {
    IzHeapBlock* scratch;
    IzHeapBlock* const above = upper->addrNext;
    lower->size += IZ_HEAP_HEADER_SIZE + upper->size;
    lower->addrNext = above;
    *_izHeapLinkOf(above, LINK_ADDR_PREV, &scratch) = lower;
    upper->magic = 0;
}

// Frees a used block of the area and merges it with free neighbours.
template <bool kIndexed>
IZ_HEAP_INLINE void _izHeapReleaseWith(IzHeapArea* area, FreeIndex* index, IzHeapBlock* block) {
    block->magic = IZ_HEAP_BLOCK_FREE;
    IzHeapBlock* scratch;
    _izHeapListRemove(&area->usedHead, block, &scratch);
    IzHeapBlock* next = block->addrNext;
    if (next && next->magic == IZ_HEAP_BLOCK_FREE) {
        _izHeapFreeListRemove<kIndexed>(area, index, next);
        _izHeapAbsorb(block, next);
        area->freeCount--;
        area->blockCount--;
    }
    IzHeapBlock* prev = block->addrPrev;
    if (!kIndexed && prev && prev->magic == IZ_HEAP_BLOCK_FREE) {
        // The free block below grows: every block before it in the list is
        // smaller than its new size, so its new place is found by a walk on
        // from where it is (none when it stays).
        _izHeapAbsorb(prev, block);
        area->blockCount--;
        area->usedCount--;
        IzHeapBlock* at = prev->next;
        while (at && at->size < prev->size) {
            at = at->next;
        }
        if (at != prev->next) {
            _izHeapFreeListRemove<false>(area, nullptr, prev);
            IzHeapBlock* before = at ? at->prev : _izHeapFreeTail(area);
            prev->prev = before;
            prev->next = at;
            before->next = prev;
            *_izHeapLinkOf(at, LINK_PREV, _izHeapFreeTailWord(area)) = prev;
        }
        _izHeapTuneFreeIndex(area);
        return;
    }
    if (prev && prev->magic == IZ_HEAP_BLOCK_FREE) {
        _izHeapFreeListRemove<kIndexed>(area, index, prev);
        _izHeapAbsorb(prev, block);
        area->blockCount--;
        area->freeCount--;
        block = prev;
    }
    area->usedCount--;
    area->freeCount++;
    _izHeapFreeListInsert<kIndexed>(area, index, block);
    if (!kIndexed) {
        _izHeapTuneFreeIndex(area);
    }
}

// Over a short free list, without an index.
__attribute__((noinline)) void _izHeapReleaseUnindexed(IzHeapArea* area, IzHeapBlock* block) {
    _izHeapReleaseWith<false>(area, nullptr, block);
}

IZ_HEAP_INLINE void _izHeapRelease(IzHeapArea* area, IzHeapBlock* block) {
    if (FreeIndex* index = _izHeapFreeIndex(area)) {
        _izHeapReleaseWith<true>(area, index, block);
    } else {
        _izHeapReleaseUnindexed(area, block);
    }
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

// _izHeapMarkUsed with the area's next id, which then steps on. The 64-bit
// id is handled as two 32-bit words (x86 order, low word first): a 64-bit
// value would go through packed registers here, whose instructions cost more
// under an emulator and whose constants need the global offset table.
IZ_HEAP_INLINE void _izHeapMarkUsedNext(IzHeapArea* area, IzHeapBlock* block, uint32_t tag) {
    uint8_t* const next = reinterpret_cast<uint8_t*>(&area->nextId);
    uint8_t* const id = reinterpret_cast<uint8_t*>(&block->id);
    uint32_t low, high;
    std::memcpy(&low, next, 4);
    std::memcpy(&high, next + 4, 4);
    block->magic = IZ_HEAP_BLOCK_USED;
    block->tag = tag;
    std::memcpy(id, &low, 4);
    std::memcpy(id + 4, &high, 4);
    block->refCount = 0;
    block->reserved = 0;
    low++;
    high += low == 0;
    std::memcpy(next, &low, 4);
    std::memcpy(next + 4, &high, 4);
}

// Moves used block `used` to the top of the free block `above` that follows
// it; the space left below becomes free. Returns the moved block's header.
IzHeapBlock* _izHeapMoveBlock(IzHeapArea* area, IzHeapBlock* used, IzHeapBlock* above,
                              uintptr_t destHeader, uint32_t tag) {
    if (FreeIndex* index = _izHeapFreeIndex(area)) {
        _izHeapFreeListRemove<true>(area, index, above);
    } else {
        _izHeapFreeListRemove<false>(area, nullptr, above);
    }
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
    _izHeapDropFreeIndexes(start, size);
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
    _izHeapSetFreeIndex(a, nullptr);
    return 1;
}

namespace {

// Allocation from an area whose free list holds a block of at least size.
template <bool kIndexed>
IZ_HEAP_INLINE void* _izHeapCarve(IzHeapArea* a, FreeIndex* index, unsigned size, uint32_t tag) {
    IzHeapBlock* block = _izHeapFirstFit<kIndexed>(a, index, size);

    const uintptr_t end = _izHeapDataEnd(block);
    // A power-of-two alignment of 4 or more (the usual case) is its own step
    // and rounds by a mask: one test instead of the general path's two.
    const uint32_t align = a->align;
    const uintptr_t data = ((align & 3) | (align & (align - 1))) == 0 ? (end - size) & ~uintptr_t(align - 1)
                                                                      : _izHeapAlignDown(end - size, _izHeapStep(align));
    const uintptr_t header = data - IZ_HEAP_HEADER_SIZE;
    const bool split = header > uintptr_t(block) + 2 * IZ_HEAP_HEADER_SIZE;
    // The block left below a split that is still larger than the one before
    // it in the list keeps its place (taken out and put back, it would return
    // there): no walk. Over an index it leaves its class for the smaller
    // one of its new size, whose blocks all lie before it.
    const uint32_t rest = uint32_t(header - _izHeapDataOf(block));
    const bool stays = split && (block->prev == nullptr || block->prev->size < rest);
    if (kIndexed && stays) {
        const unsigned was = _izHeapFreeClass(block->size);
        const unsigned c = _izHeapFreeClass(rest);
        if (c != was) {
            _izHeapFreeClassRemove(index, was, block);
            FreeClass& k = index->cls[c];
            if (k.first == nullptr) {
                k.first = block;
                _izHeapFreeClassFilled(index, c);
            }
            k.last = block;
        }
    }
    if (!stays) {
        _izHeapFreeListRemove<kIndexed>(a, index, block);
    }
    if (split) {
        IzHeapBlock* used = reinterpret_cast<IzHeapBlock*>(header);
        _izHeapMarkUsedNext(a, used, tag);
        used->area = a;
        used->size = uint32_t(end - data);
        used->addrPrev = block;
        IzHeapBlock* scratch;
        IzHeapBlock* const above = block->addrNext;
        used->addrNext = above;
        *_izHeapLinkOf(above, LINK_ADDR_PREV, &scratch) = used;
        block->addrNext = used;
        block->size = rest;
        _izHeapUsedListPush(a, used);
        if (!stays) {
            _izHeapFreeListInsert<kIndexed>(a, index, block);
        }
        a->blockCount++;
        a->usedCount++;
        return reinterpret_cast<void*>(data);
    }
    _izHeapMarkUsedNext(a, block, tag);
    _izHeapUsedListPush(a, block);
    a->usedCount++;
    a->freeCount--;
    return reinterpret_cast<void*>(_izHeapDataOf(block));
}

__attribute__((noinline)) void* _izHeapCarveUnindexed(IzHeapArea* a, unsigned size, uint32_t tag) {
    return _izHeapCarve<false>(a, nullptr, size, tag);
}

}  // namespace

namespace {

// The messages of refused calls, apart from the calls' own code: that code
// then touches no global data and needs no set-up for it.
__attribute__((noinline, cold)) void* _izHeapAllocRefused(uint32_t tag) {
    _izHeapSayError("Illegal heap area @ %x", tag);
    return nullptr;
}

__attribute__((noinline, cold)) void _izHeapFreeRefused(const void* data, uint32_t tag) {
    if (data == nullptr) {
        _izHeapSayLog("INFO: pointer is NULL. @ %x.", tag);
    } else {
        _izHeapSayFatal("Illegal free call @ %x.", tag);
    }
}

// Whether data is a used block of a sound area, with few branches: the
// header lies at data - 48 and data is 4-aligned. The used magic and an area
// that is one are what a release needs (the area's lists are what it
// changes); the block's span is left to the queries' fuller check.
IZ_HEAP_INLINE bool _izHeapIsUsedBlock(const IzHeapBlock* b) {
    if (b->magic != IZ_HEAP_BLOCK_USED) {
        return false;
    }
    const IzHeapArea* a = b->area;
    const uintptr_t au = uintptr_t(a);
    if (((au & 3) | (au == 0)) != 0) {
        return false;
    }
    return ((a->magic ^ IZ_HEAP_AREA_MAGIC) | (uintptr_t(a->self) ^ au)) == 0;
}

}  // namespace

IZ_HEAP_HOT void* _izHeapAlloc(void* area, unsigned size, uint32_t tag) {
    // _izHeapAreaValid with two tests instead of four.
    const uintptr_t au = uintptr_t(area);
    if (((au & 3) | (au == 0)) != 0) {
        return _izHeapAllocRefused(tag);
    }
    IzHeapArea* a = static_cast<IzHeapArea*>(area);
    if (((a->magic ^ IZ_HEAP_AREA_MAGIC) | (uintptr_t(a->self) ^ au)) != 0) {
        return _izHeapAllocRefused(tag);
    }
    // Nothing fits when the largest free block is too small.
    IzHeapBlock* block = _izHeapFreeTail(a);
    if (block == nullptr || block->size < size) {
        return nullptr;
    }
    if (FreeIndex* index = _izHeapFreeIndex(a)) {
        return _izHeapCarve<true>(a, index, size, tag);
    }
    return _izHeapCarveUnindexed(a, size, tag);
}

IZ_HEAP_HOT void _izHeapFree(void* data, uint32_t tag) {
    const uintptr_t p = uintptr_t(data);
    IzHeapBlock* block = reinterpret_cast<IzHeapBlock*>(p - IZ_HEAP_HEADER_SIZE);
    if (((p & 3) | (p < IZ_HEAP_HEADER_SIZE)) != 0 || !_izHeapIsUsedBlock(block)) {
        _izHeapFreeRefused(data, tag);
        return;
    }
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
    // How many more blocks each class's list takes: 0 until the thread's
    // drain at exit is registered (on its first release), and again once the
    // thread is ending, when blocks go straight back to the system.
    uint16_t room[SYSTEM_CLASS_COUNT];
    bool armed;  // the drain is registered
    // While a reuse watch is set, held while the heads change: by the lists'
    // own thread around each change (it alone writes them, so it reads them
    // without), and by a reader of every thread's lists
    // (_izHeapSystemGetWaiting) for its walk.
    std::atomic<bool> busy;
    // The open lists of the threads, linked from _iz_system_open under
    // _iz_system_open_lock: from the drain's registration to the thread's end.
    SystemFreeLists* openPrev;
    SystemFreeLists* openNext;
};

thread_local SystemFreeLists _iz_system_lists = {};

std::mutex _iz_system_open_lock;
SystemFreeLists* _iz_system_open = nullptr;

// Told of each waiting block handed out again (see _izHeapSystemSetReuseWatch);
// while one is set, the lists change under their lock.
std::atomic<IzHeapReuseFunc> _iz_system_reuse_watch{nullptr};

IZ_HEAP_INLINE IzHeapReuseFunc _izHeapSystemWatch() { return _iz_system_reuse_watch.load(std::memory_order_relaxed); }

__attribute__((noinline, cold)) void _izHeapSystemWaitForReader(SystemFreeLists& lists) {
    while (lists.busy.exchange(true, std::memory_order_acquire)) {
        sched_yield();
    }
}

// The lists' thread takes them for a change of their heads, and a reader for
// its walk.
IZ_HEAP_INLINE void _izHeapSystemHold(SystemFreeLists& lists) {
    if (__builtin_expect(lists.busy.exchange(true, std::memory_order_acquire), 0)) {
        _izHeapSystemWaitForReader(lists);
    }
}

IZ_HEAP_INLINE void _izHeapSystemLet(SystemFreeLists& lists) { lists.busy.store(false, std::memory_order_release); }

// Takes the head of a class's list (the caller has seen one there), under
// the lists' lock while `watch` is set.
IZ_HEAP_INLINE IzHeapBlock* _izHeapSystemTake(SystemFreeLists& lists, unsigned c, IzHeapReuseFunc watch) {
    if (watch) {
        _izHeapSystemHold(lists);
    }
    IzHeapBlock* waiting = lists.head[c];
    lists.head[c] = waiting->next;
    lists.room[c]++;
    if (watch) {
        _izHeapSystemLet(lists);
    }
    return waiting;
}

__attribute__((noinline, cold)) void _izHeapSystemTellReuse(IzHeapReuseFunc watch, void* memory) { watch(memory); }

// The bytes each class's list keeps, read when a thread's lists open.
std::atomic<unsigned> _iz_system_kept_bytes{SYSTEM_CLASS_KEPT_BYTES};

// The class of a data size, or SYSTEM_CLASS_COUNT for one too large.
unsigned _izHeapSystemClass(unsigned size) {
    return size == 0 ? 0 : (size - 1) >> SYSTEM_CLASS_SHIFT < SYSTEM_CLASS_COUNT ? (size - 1) >> SYSTEM_CLASS_SHIFT
                                                                                  : SYSTEM_CLASS_COUNT;
}

constexpr unsigned _izHeapSystemClassBytes(unsigned c) { return ((c + 1) << SYSTEM_CLASS_SHIFT) + SYSTEM_CLASS_ROOM; }

// Hands every waiting block back when its thread ends; the lists leave the
// open ones first, so no reader walks them any more.
struct SystemFreeListsDrain {
    ~SystemFreeListsDrain() {
        SystemFreeLists& lists = _iz_system_lists;
        {
            std::lock_guard<std::mutex> hold(_iz_system_open_lock);
            (lists.openPrev ? lists.openPrev->openNext : _iz_system_open) = lists.openNext;
            if (lists.openNext) {
                lists.openNext->openPrev = lists.openPrev;
            }
            lists.openPrev = lists.openNext = nullptr;
        }
        for (unsigned c = 0; c < SYSTEM_CLASS_COUNT; c++) {
            lists.room[c] = 0;
            while (IzHeapBlock* block = lists.head[c]) {
                lists.head[c] = block->next;
                IZ_HEAP_UNPOISON(block->addrPrev, _izHeapSystemClassBytes(c));
                std::free(block->addrPrev);
            }
        }
    }
};

// Registers the thread's drain, opens its lists with the kept bytes now set
// and, the first time, adds them to the open ones.
__attribute__((noinline, cold)) void _izHeapSystemArm() {
    thread_local SystemFreeListsDrain drain;
    (void)drain;
    SystemFreeLists& lists = _iz_system_lists;
    if (!lists.armed) {
        std::lock_guard<std::mutex> hold(_iz_system_open_lock);
        lists.openNext = _iz_system_open;
        if (_iz_system_open) {
            _iz_system_open->openPrev = &lists;
        }
        _iz_system_open = &lists;
    }
    lists.armed = true;
    for (unsigned c = 0; c < SYSTEM_CLASS_COUNT; c++) {
        lists.room[c] = uint16_t(_iz_system_kept_bytes.load(std::memory_order_relaxed) / _izHeapSystemClassBytes(c));
    }
}

// Hands the calling thread's waiting blocks back to the system.
void _izHeapSystemDrainOwn() {
    SystemFreeLists& lists = _iz_system_lists;
    for (unsigned c = 0; c < SYSTEM_CLASS_COUNT; c++) {
        while (lists.head[c]) {
            IzHeapBlock* block = _izHeapSystemTake(lists, c, _izHeapSystemWatch());
            IZ_HEAP_UNPOISON(block->addrPrev, _izHeapSystemClassBytes(c));
            std::free(block->addrPrev);
        }
    }
}

// Puts a released block ("FREE") at the head of its class's list, which has
// room. The data and whatever lies around the header stay out of reach until
// the block is handed out again.
IZ_HEAP_INLINE void _izHeapSystemKeep(SystemFreeLists& lists, IzHeapBlock* block, unsigned c) {
    block->next = lists.head[c];
    const IzHeapReuseFunc watch = _izHeapSystemWatch();
    if (watch) {
        _izHeapSystemHold(lists);
    }
    lists.head[c] = block;
    lists.room[c]--;
    if (watch) {
        _izHeapSystemLet(lists);
    }
    const uintptr_t start = uintptr_t(block->addrPrev);
    const uintptr_t end = start + _izHeapSystemClassBytes(c);
    IZ_HEAP_POISON(block->addrPrev, uintptr_t(block) - start);
    IZ_HEAP_POISON(reinterpret_cast<void*>(_izHeapDataOf(block)), end - _izHeapDataOf(block));
}

// The system block's header, written field by field (one aggregate store
// would go through packed registers).
IZ_HEAP_INLINE void* _izHeapSystemHeader(void* memory, uintptr_t step, unsigned size, uint32_t tag) {
    const uintptr_t data = _izHeapAlignDown(uintptr_t(memory) + step + IZ_HEAP_HEADER_SIZE, step);
    IzHeapBlock* block = reinterpret_cast<IzHeapBlock*>(data - IZ_HEAP_HEADER_SIZE);
    block->magic = IZ_HEAP_SYSTEM_USED;
    block->tag = tag;
    block->prev = nullptr;
    block->next = nullptr;
    block->addrPrev = static_cast<IzHeapBlock*>(memory);
    block->addrNext = nullptr;
    block->area = nullptr;
    block->size = size;
    block->id = 0;
    block->refCount = 0;
    block->reserved = 0;
    return reinterpret_cast<void*>(data);
}

__attribute__((noinline)) void* _izHeapSystemAllocSlow(unsigned size, unsigned alignment, uint32_t tag) {
    if (alignment == 0) {
        return nullptr;
    }
    const uint64_t step = _izHeapStep(alignment);
    const unsigned c = _izHeapSystemClass(size);
    SystemFreeLists& lists = _iz_system_lists;
    if (c < SYSTEM_CLASS_COUNT && step <= SYSTEM_CLASS_STEP_MAX && lists.head[c]) {
        // A step the fast path leaves here (not a power of two of at least
        // 4) that a waiting block still has room for.
        const IzHeapReuseFunc watch = _izHeapSystemWatch();
        IzHeapBlock* waiting = _izHeapSystemTake(lists, c, watch);
        void* memory = waiting->addrPrev;
        IZ_HEAP_UNPOISON(memory, _izHeapSystemClassBytes(c));
        if (watch) {
            _izHeapSystemTellReuse(watch, memory);
        }
        return _izHeapSystemHeader(memory, uintptr_t(step), size, tag);
    }
    void* memory = nullptr;
    // A small block is sized for its class, so it can be kept.
    if (c < SYSTEM_CLASS_COUNT) {
        const uint64_t total = uint64_t(size) + step + IZ_HEAP_HEADER_SIZE;
        const uint64_t classBytes = _izHeapSystemClassBytes(c);
        memory = std::malloc(size_t(total > classBytes ? total : classBytes));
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
    return _izHeapSystemHeader(memory, uintptr_t(step), size, tag);
}

}  // namespace

// The usual request, a block of 1 to 2048 bytes with a power-of-two
// alignment of 4 to 32 whose class has one waiting, is served here; anything
// else by the slow path. A waiting block whose header already lies where this
// alignment puts it keeps every field but the magic, the tag and the size
// from its last use (its system pointer, a null area, id, reference count
// and last word 0; the list links are not set for a system block).
IZ_HEAP_HOT void* _izHeapSystemAlloc(unsigned size, unsigned alignment, uint32_t tag) {
    const unsigned c = (size - 1) >> SYSTEM_CLASS_SHIFT;  // size 0 goes to the slow path
    const bool usual = alignment - 4 <= SYSTEM_CLASS_STEP_MAX - 4 && (alignment & (alignment - 1)) == 0;
    if (usual & (c < SYSTEM_CLASS_COUNT)) {
        SystemFreeLists& lists = _iz_system_lists;
        if (lists.head[c]) {
            const IzHeapReuseFunc watch = _izHeapSystemWatch();
            IzHeapBlock* waiting = _izHeapSystemTake(lists, c, watch);
            void* memory = waiting->addrPrev;
            IZ_HEAP_UNPOISON(memory, _izHeapSystemClassBytes(c));
            if (watch) {
                _izHeapSystemTellReuse(watch, memory);
            }
            const uintptr_t data = (uintptr_t(memory) + alignment + IZ_HEAP_HEADER_SIZE) & ~uintptr_t(alignment - 1);
            if (data == _izHeapDataOf(waiting)) {
                waiting->magic = IZ_HEAP_SYSTEM_USED;
                waiting->tag = tag;
                waiting->size = size;
                return reinterpret_cast<void*>(data);
            }
            return _izHeapSystemHeader(memory, alignment, size, tag);
        }
    }
    return _izHeapSystemAllocSlow(size, alignment, tag);
}

namespace {

__attribute__((noinline)) void _izHeapSystemFreeSlow(void* data, uint32_t tag) {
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
    if (!lists.armed) {
        _izHeapSystemArm();
    }
    if (c < SYSTEM_CLASS_COUNT && lists.room[c] != 0) {
        _izHeapSystemKeep(lists, block, c);
        return;
    }
    std::free(memory);
}

}  // namespace

// The usual release, of a system block of 1 to 2048 bytes without extra
// owners whose class list has room, is done here; anything else by the slow
// path.
IZ_HEAP_HOT void _izHeapSystemFree(void* data, uint32_t tag) {
    const uintptr_t p = uintptr_t(data);
    if (((p & 3) | (p < IZ_HEAP_HEADER_SIZE)) == 0) {
        IzHeapBlock* block = reinterpret_cast<IzHeapBlock*>(p - IZ_HEAP_HEADER_SIZE);
        if (((block->magic ^ IZ_HEAP_SYSTEM_USED) | uintptr_t(block->area) | block->refCount) == 0) {
            const unsigned c = (block->size - 1) >> SYSTEM_CLASS_SHIFT;
            SystemFreeLists& lists = _iz_system_lists;
            if (c < SYSTEM_CLASS_COUNT && lists.room[c] != 0) {
                block->magic = IZ_HEAP_SYSTEM_FREED;
                _izHeapSystemKeep(lists, block, c);
                return;
            }
        }
    }
    _izHeapSystemFreeSlow(data, tag);
}

int _izHeapSystemGetCount() { return 0; }

int _izHeapSystemGetWaiting(IzHeapWaiting* out, int max) {
    if (_izHeapSystemWatch() == nullptr) {
        return -1;  // the other threads change their lists without the lock
    }
    std::lock_guard<std::mutex> hold(_iz_system_open_lock);
    int n = 0;
    int thread = 0;
    for (SystemFreeLists* lists = _iz_system_open; lists; lists = lists->openNext, thread++) {
        _izHeapSystemHold(*lists);
        for (unsigned c = 0; c < SYSTEM_CLASS_COUNT; c++) {
            for (const IzHeapBlock* block = lists->head[c]; block; block = block->next, n++) {
                if (n < max) {
                    out[n] = {block->addrPrev, _izHeapSystemClassBytes(c), thread};
                }
            }
        }
        _izHeapSystemLet(*lists);
    }
    return n;
}

IzHeapReuseFunc _izHeapSystemSetReuseWatch(IzHeapReuseFunc watch) {
    return _iz_system_reuse_watch.exchange(watch);
}

void _izHeapSystemSetKeptBytes(unsigned bytes) {
    if (bytes > SYSTEM_CLASS_KEPT_BYTES) {
        bytes = SYSTEM_CLASS_KEPT_BYTES;
    }
    _iz_system_kept_bytes.store(bytes, std::memory_order_relaxed);
    SystemFreeLists& lists = _iz_system_lists;
    if (lists.armed) {
        _izHeapSystemDrainOwn();
        _izHeapSystemArm();
    }
}
