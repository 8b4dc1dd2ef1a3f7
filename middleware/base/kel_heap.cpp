/*
 * Manages a caller's memory area as a doubly linked chain of blocks that covers it without gaps
 * from the first block to the end. Public allocation and free calls go through the heap's function
 * table; the serialised entries take the module lock and then run the Unsafe functions, which do
 * the work. Fixed requests search upwards from the low end, temporary ones downwards from the high
 * end. Freeing finds the block through the offset word before the user pointer. kelHeap_Initialize
 * must run before serialised heaps are used, since it creates their lock.
 */
#include "middleware/base/kel_heap.h"

#include <cstdio>
#include <cstring>

#include "middleware/base/kel_cs.h"
#include "middleware/base/kel_error.h"

static const char kelheap_build[] = "\nKEL Heap/VARENHOLT_JR Ver.1.20.02 Build:Aug  1 2008 15:14:23\n";
static const char* kelheap_version = nullptr;

static int32_t kelheap_init_count = 0;
static KelCsObj* kelheap_cs = nullptr;
// Storage handed to kelCs_CreateAndPlace for the module lock.
alignas(8) static unsigned char kelheap_cs_work[64];
static int32_t kelheap_switch_count = 0;

// Not const, because kelHeap_SwitchAllocFunctions exchanges entries in place. Heaps made by the
// same create function share one table.
static KelHeapFuncTable kelheap_serialized = {kelheap_allocFix, kelheap_allocTemporary, kelheap_allocDynamic,
                                              kelheap_free};
static KelHeapFuncTable kelheap_unserialized = {kelheap_allocFixUnsafe, kelheap_allocTemporaryUnsafe,
                                                kelheap_allocDynamicUnsafe, kelheap_freeUnsafe};

// Indexed by the KEL_HEAP_KIND_ values 0 to 3, so the order must follow that enum.
static const char* const kelheap_kind_text[] = {"NONE", "FIX ", "TEMP", "DYNA"};
static const char* const kelheap_state_text[] = {"FREE", "ALOC"};

static uintptr_t _addr(const void* p) { return (uintptr_t)p; }

static uintptr_t _heapEnd(const _kelheap_struct* h) { return _addr(h) + h->totalSize; }

static uintptr_t _blkUser(const _kelheap_mblk* b) { return _addr(b) + KEL_HEAP_MBLK_HEADER + b->alignSpace; }

// A block's address plus this value is where the next block starts. Merging and the usage counters
// rely on that.
static uint32_t _blkFull(const _kelheap_mblk* b)
{
    return (uint32_t)KEL_HEAP_MBLK_HEADER + b->alignSpace + (uint32_t)b->size + b->tailSpace;
}

// End of a block's extent: where the next block starts, or the heap's end.
static uintptr_t _blkEnd(const _kelheap_struct* h, const _kelheap_mblk* b)
{
    return b->next ? _addr(b->next) : _heapEnd(h);
}

// Zero and negative alignments also become 8, so the modulo in _alignSpaceAt cannot divide by
// zero.
static uint32_t _alignOf(int32_t alignment) { return alignment < 8 ? 8u : (uint32_t)alignment; }

// Bytes after the header that put the user area at a multiple of alignment.
static uint32_t _alignSpaceAt(uintptr_t blk, int32_t alignment)
{
    // For a block at 0x1018 the 28 bytes end at 0x1034. Alignment 8 leaves a remainder of 4, so 4
    // bytes are added; alignment 32 leaves 20, so 12 are added and the user area starts at 0x1040.
    uint32_t a = _alignOf(alignment);
    uint32_t r = (uint32_t)((blk + KEL_HEAP_MBLK_HEADER) % a);
    return r == 0 ? 0 : a - r;
}

static uintptr_t _roundUp8(uintptr_t v) { return (v + 7) & ~(uintptr_t)7; }

static void _setBackOffset(_kelheap_mblk* b)
{
    // With no alignment space this word would sit at block + 24, right behind the struct; with 4
    // bytes of it, at block + 28.
    uint32_t back = (uint32_t)KEL_HEAP_MBLK_HEADER + b->alignSpace;
    memcpy((void*)(_blkUser(b) - 4), &back, 4);
}

// Rewrites the whole header of one block. The neighbours' links are not touched, so the caller
// must set next->prev or heap->last itself. Alignment and tail space are cut to 16 bits, so
// callers must keep both within 0xFFFF.
static void _initBlock(_kelheap_mblk* b, _kelheap_mblk* prev, _kelheap_mblk* next, int32_t size, uint8_t state,
                       uint8_t kind, uint32_t alignSpace, uint32_t tailSpace, const char* name)
{
    b->prev = prev;
    b->next = next;
    b->size = size;
    b->state = state;
    b->kind = kind;
    b->alignSpace = (uint16_t)alignSpace;
    b->tailSpace = (uint16_t)tailSpace;
    b->reserved[0] = b->reserved[1] = 0;
    b->name = name;
    // Comes last because it locates the user area from the alignSpace just stored.
    _setBackOffset(b);
}

static void _notePeak(_kelheap_struct* h)
{
    if (h->currentSize > h->peakSize)
        h->peakSize = h->currentSize;
}

static _kelheap_struct* _heapCreate(void* work, int32_t size, KelHeapFuncTable* ops)
{
    if (work == nullptr || size <= (int32_t)sizeof(_kelheap_struct) || (_addr(work) & 3) != 0)
        return nullptr;
    uintptr_t start = _addr(work);
    uintptr_t end = start + (uint32_t)size;
    // Blocks start at multiples of 8 even if work is only 4-byte aligned: work at 0x1004 puts the
    // first block at 0x1020, 28 bytes in instead of 24.
    uintptr_t firstAt = _roundUp8(start + sizeof(_kelheap_struct));
    uint32_t as = _alignSpaceAt(firstAt, 8);
    // The header, the rounding and the first block's header must all fit.
    if (end < start || firstAt + KEL_HEAP_MBLK_HEADER + as > end)
        return nullptr;
    _kelheap_struct* h = static_cast<_kelheap_struct*>(work);
    memset((void*)h, 0, sizeof(*h));
    h->ops = ops;
    h->totalSize = (uint32_t)size;
    // The handle and the rounding count as used from the start, so an empty heap shows 24 or 28
    // bytes in use.
    h->currentSize = (uint32_t)(firstAt - start);
    h->peakSize = h->currentSize;
    _kelheap_mblk* b = reinterpret_cast<_kelheap_mblk*>(firstAt);
    // One free remainder takes all that is left: 256 bytes at 0x1000 give a size of 256 - 24 - 28
    // - 4 = 200.
    _initBlock(b, nullptr, nullptr, (int32_t)(end - firstAt - KEL_HEAP_MBLK_HEADER - as), KEL_HEAP_STATE_FREE,
               KEL_HEAP_KIND_NONE, as, 0, nullptr);
    h->first = h->last = b;
    return h;
}

void kelHeap_Initialize()
{
    // Nested starts only raise the count; the lock is made once.
    if (++kelheap_init_count != 1)
        return;
    kelheap_version = kelheap_build;
    kelBaseVersion_ImplantVersionInformation();
    kelheap_cs = kelCs_CreateAndPlace(kelheap_cs_work, (int32_t)sizeof(kelheap_cs_work));
    if (kelheap_cs == nullptr)
        kelErr_Notify(0, "E08021401H:Faild to create critical section.");
}

void kelHeap_Finalize()
{
    // Surplus calls are ignored, so the count cannot fall below zero. The lock goes with the call
    // that brings it back to zero.
    if (kelheap_init_count <= 0 || --kelheap_init_count != 0)
        return;
    if (kelheap_cs)
        kelCs_Destroy(kelheap_cs);
    kelheap_cs = nullptr;
}

void kelHeap_EnterCriticalSection()
{
    // There is no lock before kelHeap_Initialize, after the last kelHeap_Finalize, or when
    // creating it failed.
    if (kelheap_cs == nullptr) {
        kelErr_Notify(0, "E08052300H:KEL Heap is not initialized.");
        return;
    }
    kelCs_Enter(kelheap_cs);
}

void kelHeap_LeaveCriticalSection()
{
    if (kelheap_cs == nullptr) {
        kelErr_Notify(0, "E08052301H:KEL Heap is not initialized.");
        return;
    }
    kelCs_Leave(kelheap_cs);
}

const char* kelHeap_GetVersionInformation() { return kelheap_version; }

_kelheap_struct* kelHeap_Create(void* work, int32_t size) { return _heapCreate(work, size, &kelheap_serialized); }

_kelheap_struct* kelHeap_CreateNoSerialize(void* work, int32_t size)
{
    return _heapCreate(work, size, &kelheap_unserialized);
}

// Frees a block and folds it into free neighbours; returns the block that now
// holds its memory.
static _kelheap_mblk* _freeAndMerge(_kelheap_struct* h, _kelheap_mblk* b)
{
    // kelHeap_Destroy also passes blocks that are already free; those left the count when they
    // were freed and must not be subtracted twice.
    if (b->state == KEL_HEAP_STATE_ALOC)
        h->currentSize -= _blkFull(b);
    b->state = KEL_HEAP_STATE_FREE;
    _kelheap_mblk* p = b->prev;
    if (p && p->state == KEL_HEAP_STATE_FREE) {
        // The lower block swallows this one, header included: a free size of 200 followed by a
        // block of 28 + 4 + 64 + 0 bytes becomes 296. Its start and alignSpace do not change, so
        // its offset word stays valid.
        p->size += (int32_t)_blkFull(b);
        p->next = b->next;
        if (b->next)
            b->next->prev = p;
        else
            h->last = p;
        b = p;
    }
    _kelheap_mblk* n = b->next;
    if (n && n->state == KEL_HEAP_STATE_FREE) {
        b->size += (int32_t)_blkFull(n);
        // Taking in a remainder turns the whole block into a remainder, so fixed blocks can be cut
        // from it again.
        if (n->kind == KEL_HEAP_KIND_NONE)
            b->kind = KEL_HEAP_KIND_NONE;
        if (n->name == nullptr)
            b->name = nullptr;
        b->next = n->next;
        if (n->next)
            n->next->prev = b;
        else
            h->last = b;
    }
    return b;
}

void kelHeap_Destroy(_kelheap_struct* heap)
{
    if (heap == nullptr)
        return;
    // The walk goes on from the block that absorbed the current one, whose own header may have
    // left the chain. Each later block merges into its predecessor, so a single free block is
    // left. The handle and the peak value stay as they are.
    for (_kelheap_mblk* b = heap->first; b;)
        b = _freeAndMerge(heap, b)->next;
}

void* kelHeap_AllocFix(_kelheap_struct* heap, int32_t size, const char* name, int32_t alignment)
{
    if (heap == nullptr || heap->ops == nullptr || heap->ops->allocFix == nullptr) {
        kelErr_Notify(0, "E05063002H");
        return nullptr;
    }
    return heap->ops->allocFix(heap, size, name, alignment);
}

void* kelHeap_AllocTemporary(_kelheap_struct* heap, int32_t size, const char* name, int32_t alignment)
{
    if (heap == nullptr || heap->ops == nullptr || heap->ops->allocTemporary == nullptr) {
        kelErr_Notify(0, "E05063003H");
        return nullptr;
    }
    return heap->ops->allocTemporary(heap, size, name, alignment);
}

void* kelHeap_AllocDynamic(_kelheap_struct* heap, int32_t size, const char* name, int32_t alignment)
{
    if (heap == nullptr || heap->ops == nullptr || heap->ops->allocDynamic == nullptr) {
        kelErr_Notify(0, "E05063004H");
        return nullptr;
    }
    // Both built-in tables end in kelheap_allocDynamicUnsafe, so the result with them is null.
    return heap->ops->allocDynamic(heap, size, name, alignment);
}

void* kelHeap_Alloc(_kelheap_struct* heap, int32_t size, const char* name, int32_t alignment, KelHeapType kind)
{
    if (kind == KEL_HEAP_TYPE_FIX)
        return kelHeap_AllocFix(heap, size, name, alignment);
    if (kind == KEL_HEAP_TYPE_TEMPORARY)
        return kelHeap_AllocTemporary(heap, size, name, alignment);
    // KEL_HEAP_TYPE_DYNAMIC also ends here: it is reported and does not reach the table.
    kelErr_Notify(0, "E08032601H:Invalid allocation type.");
    return nullptr;
}

int32_t kelHeap_Free(_kelheap_struct* heap, void* pointer)
{
    if (heap == nullptr || heap->ops == nullptr || heap->ops->free == nullptr) {
        kelErr_Notify(0, "E05063005H");
        return 0;
    }
    return heap->ops->free(heap, pointer);
}

void* kelheap_allocFix(_kelheap_struct* heap, int32_t size, const char* name, int32_t alignment)
{
    // The lock covers the whole search and relinking, during which the chain is briefly
    // inconsistent. It is one lock for the module, so calls on different serialised heaps also
    // wait for each other.
    kelHeap_EnterCriticalSection();
    void* p = kelheap_allocFixUnsafe(heap, size, name, alignment);
    kelHeap_LeaveCriticalSection();
    return p;
}

void* kelheap_allocTemporary(_kelheap_struct* heap, int32_t size, const char* name, int32_t alignment)
{
    kelHeap_EnterCriticalSection();
    void* p = kelheap_allocTemporaryUnsafe(heap, size, name, alignment);
    kelHeap_LeaveCriticalSection();
    return p;
}

void* kelheap_allocDynamic(_kelheap_struct* heap, int32_t size, const char* name, int32_t alignment)
{
    kelHeap_EnterCriticalSection();
    void* p = kelheap_allocDynamicUnsafe(heap, size, name, alignment);
    kelHeap_LeaveCriticalSection();
    return p;
}

int32_t kelheap_free(_kelheap_struct* heap, void* pointer)
{
    kelHeap_EnterCriticalSection();
    int32_t n = kelheap_freeUnsafe(heap, pointer);
    kelHeap_LeaveCriticalSection();
    return n;
}

// Alignment spaces and tails are 16-bit fields: larger alignments are refused.
static bool _alignmentUsable(int32_t alignment) { return _alignOf(alignment) <= 0x8000u; }

void* kelheap_allocFixUnsafe(_kelheap_struct* heap, int32_t size, const char* name, int32_t alignment)
{
    if (heap == nullptr || size < 0 || !_alignmentUsable(alignment))
        return nullptr;
    void* result = nullptr;
    _kelheap_mblk* b = heap->first;
    // Stops at the first free remainder, or earlier at a free block whose size and alignment space
    // match exactly. Other freed blocks are passed over, not split, and nothing behind that first
    // remainder is tried.
    for (; b; b = b->next) {
        if (b->state != KEL_HEAP_STATE_FREE)
            continue;
        if (b->kind == KEL_HEAP_KIND_NONE)
            break;
        if (b->size == size && b->alignSpace == _alignSpaceAt(_addr(b), alignment))
            break;
    }
    if (b) {
        uint32_t a = _alignSpaceAt(_addr(b), alignment);
        if (b->size == size && b->alignSpace == a) {
            // A remainder is not handed out whole: if it fits exactly, the result stays null.
            if (b->kind != KEL_HEAP_KIND_NONE) {
                b->state = KEL_HEAP_STATE_ALOC;
                b->kind = KEL_HEAP_KIND_FIX;
                b->name = name;
                heap->currentSize += _blkFull(b);
                result = (void*)_blkUser(b);
            }
        } else {
            // Only a remainder gets here. The sums are 64-bit so that a huge size cannot wrap
            // around and pass the room test.
            uint64_t oldEnd = _blkEnd(heap, b);
            uint64_t userEnd = (uint64_t)_addr(b) + KEL_HEAP_MBLK_HEADER + a + (uint32_t)size;
            // The next header must start at a multiple of 8, and the gap becomes this block's
            // tail. With b at 0x1018, size 10 and alignment 8, the user area ends at 0x1042, rest
            // is 0x1048 and the tail is 6.
            uint64_t rest = (userEnd + 7) & ~(uint64_t)7;
            uint32_t restAs = _alignSpaceAt((uintptr_t)(rest & 0xFFFFFFFFu), 8);
            // Behind the new block there must be space for the header of another remainder, even
            // one of size 0; otherwise the request fails.
            if (rest + KEL_HEAP_MBLK_HEADER + restAs <= oldEnd) {
                _kelheap_mblk* r = reinterpret_cast<_kelheap_mblk*>((uintptr_t)rest);
                // Saved now, because b is linked to r below.
                _kelheap_mblk* next = b->next;
                _initBlock(r, b, next, (int32_t)(oldEnd - rest - KEL_HEAP_MBLK_HEADER - restAs), KEL_HEAP_STATE_FREE,
                           KEL_HEAP_KIND_NONE, restAs, 0, nullptr);
                if (next)
                    next->prev = r;
                else
                    heap->last = r;
                _initBlock(b, b->prev, r, size, KEL_HEAP_STATE_ALOC, KEL_HEAP_KIND_FIX, a, (uint32_t)(rest - userEnd),
                           name);
                heap->currentSize += _blkFull(b);
                result = (void*)_blkUser(b);
            }
        }
    }
    // Runs after failed searches too, so the first search after a peak reset lifts the peak to at
    // least the current use.
    _notePeak(heap);
    return result;
}

// Temporary placement: the user area at the top of the block's extent, aligned.
void* kelheap_allocTemporaryUnsafe(_kelheap_struct* heap, int32_t size, const char* name, int32_t alignment)
{
    if (heap == nullptr || size < 0 || !_alignmentUsable(alignment))
        return nullptr;
    void* result = nullptr;
    _kelheap_mblk* b = heap->last;
    for (; b; b = b->prev) {
        if (b->state != KEL_HEAP_STATE_FREE)
            continue;
        // Freed fixed blocks are left alone, which keeps them for fixed requests of the same size.
        if (b->kind != KEL_HEAP_KIND_NONE && b->kind != KEL_HEAP_KIND_TEMP)
            continue;
        // A first filter only: it measures alignment from the block's low end, while the user area
        // is placed at the top. The exact limits are tested further down.
        uint64_t need = (uint64_t)(uint32_t)size + _alignSpaceAt(_addr(b), alignment);
        uint64_t room = (uint64_t)(uint32_t)b->size + b->alignSpace + b->tailSpace;
        if (need <= room)
            break;
    }
    if (b) {
        uint32_t a = _alignSpaceAt(_addr(b), alignment);
        if (b->size == size && b->alignSpace == a) {
            // As with fixed requests, an exactly fitting remainder gives null.
            if (b->kind == KEL_HEAP_KIND_TEMP) {
                b->state = KEL_HEAP_STATE_ALOC;
                b->name = name;
                heap->currentSize += _blkFull(b);
                result = (void*)_blkUser(b);
            }
        } else {
            uint32_t u = _alignOf(alignment);
            if (u % 8 != 0)
                u -= 8;
            // Placement works down from the block's end. With end 0x2000, size 100 and alignment
            // 32, top is 0x1F9C, user is 0x1F80 and hdr is 0x1F60. The tail is 28 and the
            // alignment space 4, and 28 + 4 + 100 + 28 = 160 bytes reach exactly to 0x2000.
            uint64_t end = _blkEnd(heap, b);
            uint64_t top = end - (uint32_t)size;
            uint64_t user = top - top % u;
            uint64_t hdr = user >= KEL_HEAP_MBLK_HEADER ? (user - KEL_HEAP_MBLK_HEADER) & ~(uint64_t)7 : 0;
            uint32_t tail = (uint32_t)(top - user);
            if (user < (uint64_t)_addr(b) + KEL_HEAP_MBLK_HEADER || tail > 0xFFFF) {
                // No aligned place at all inside the block.
            } else if (hdr < _blkUser(b)) {
                // A separate header would run into the free block's own header, so no split is
                // possible. A freed temporary block is then taken whole, the unused low bytes
                // becoming alignment space; a remainder is kept and the request fails.
                uint64_t as = user - _addr(b) - KEL_HEAP_MBLK_HEADER;
                if (b->kind != KEL_HEAP_KIND_NONE && as <= 0xFFFF) {
                    _initBlock(b, b->prev, b->next, size, KEL_HEAP_STATE_ALOC, KEL_HEAP_KIND_TEMP, (uint32_t)as, tail,
                               name);
                    heap->currentSize += _blkFull(b);
                    result = (void*)_blkUser(b);
                }
            } else {
                // The new block goes between b and its old successor, and b stays free below it.
                _kelheap_mblk* t = reinterpret_cast<_kelheap_mblk*>((uintptr_t)hdr);
                _kelheap_mblk* next = b->next;
                _initBlock(t, b, next, size, KEL_HEAP_STATE_ALOC, KEL_HEAP_KIND_TEMP,
                           (uint32_t)(user - hdr - KEL_HEAP_MBLK_HEADER), tail, name);
                if (next)
                    next->prev = t;
                else
                    heap->last = t;
                // The free part keeps its kind and name. Its size is worked out anew from the
                // addresses and its tail dropped, because its extent now ends at the new header.
                uint32_t oldAs = _alignSpaceAt(_addr(b), 8);
                _initBlock(b, b->prev, t, (int32_t)(hdr - _addr(b) - KEL_HEAP_MBLK_HEADER - oldAs), b->state, b->kind,
                           oldAs, 0, b->name);
                heap->currentSize += _blkFull(t);
                result = (void*)_blkUser(t);
            }
        }
    }
    _notePeak(heap);
    return result;
}

void* kelheap_allocDynamicUnsafe(_kelheap_struct*, int32_t, const char*, int32_t) { return nullptr; }

// The block behind a user pointer, or null when the pointer is not the user
// pointer of an allocated block of this heap (outside the heap, a stray
// address inside it, or a block already freed).
static _kelheap_mblk* _blockOf(_kelheap_struct* h, void* pointer)
{
    uintptr_t p = _addr(pointer);
    uintptr_t lo = _addr(h->first) + KEL_HEAP_MBLK_HEADER;
    // The upper bound is inclusive, because a zero-size block can have its user area exactly at
    // the heap's end.
    if (p < lo || p > _heapEnd(h))
        return nullptr;
    uint32_t back;
    // Copied bytewise, as a stray pointer need not be aligned.
    memcpy(&back, (const void*)(p - 4), 4);
    // The offset is tested before it is used, so the header read below lies between the first
    // block and the pointer.
    if (back < KEL_HEAP_MBLK_HEADER || back > KEL_HEAP_MBLK_HEADER + 0xFFFFu || p - back < _addr(h->first))
        return nullptr;
    uintptr_t bs = p - back;
    // Block starts are multiples of 8 bytes apart, so other distances cannot be a header.
    if (((bs - _addr(h->first)) & 7) != 0)
        return nullptr;
    _kelheap_mblk* b = reinterpret_cast<_kelheap_mblk*>(bs);
    if (b->alignSpace + (uint32_t)KEL_HEAP_MBLK_HEADER != back || b->state != KEL_HEAP_STATE_ALOC)
        return nullptr;
    // Bytes that merely resemble a header are refused unless both neighbours, or the heap's first
    // and last pointers at the ends, refer back to this block.
    if ((b->prev ? b->prev->next != b : h->first != b) || (b->next ? b->next->prev != b : h->last != b))
        return nullptr;
    return b;
}

int32_t kelheap_freeUnsafe(_kelheap_struct* heap, void* pointer)
{
    if (pointer == nullptr) {
        kelErr_Notify(0, "E08062600H:Pointer was NULL.");
        return 0;
    }
    // A null heap is reported in the same way as a bad pointer.
    _kelheap_mblk* b = heap ? _blockOf(heap, pointer) : nullptr;
    if (b == nullptr) {
        kelErr_Notify(0, "E08021401H:Bad pointer was appointed.");
        return 0;
    }
    // Read before merging, which can change the size field.
    int32_t size = b->size;
    if (b->kind == KEL_HEAP_KIND_TEMP) {
        // Temporary blocks join free neighbours on both sides at once; fixed blocks below follow a
        // different rule.
        _freeAndMerge(heap, b);
        return size;
    }
    if (b->kind != KEL_HEAP_KIND_FIX)
        return -1;
    // Must precede the rebuild below, which can overwrite this header with a larger size.
    heap->currentSize -= _blkFull(b);
    // A freed fixed block normally keeps its kind, size and alignment space, so a later fixed
    // request with the same values can take it again.
    b->state = KEL_HEAP_STATE_FREE;
    _kelheap_mblk* r = b->next;
    if (r && r->kind == KEL_HEAP_KIND_NONE) {
        // If the remainder follows, the run of free blocks before it is given back too. With fixed
        // blocks A, B and C ahead of the remainder, freeing A and B leaves them separate; freeing
        // C then walks back to A and makes one remainder from A onwards.
        _kelheap_mblk* f = b;
        while (f->prev && f->prev->state == KEL_HEAP_STATE_FREE)
            f = f->prev;
        uintptr_t end = _blkEnd(heap, r);
        _kelheap_mblk* next = r->next;
        uint32_t as = _alignSpaceAt(_addr(f), 8);
        // The size comes from the addresses, so the headers of the swallowed blocks need not be
        // read.
        _initBlock(f, f->prev, next, (int32_t)(end - _addr(f) - KEL_HEAP_MBLK_HEADER - as), KEL_HEAP_STATE_FREE,
                   KEL_HEAP_KIND_NONE, as, 0, nullptr);
        if (next)
            next->prev = f;
        else
            heap->last = f;
    } else if (r == nullptr) {
        // With nothing behind it, the block becomes a remainder itself, its extent unchanged.
        b->kind = KEL_HEAP_KIND_NONE;
        b->name = nullptr;
    }
    return size;
}

// Alignments below 8 count as 8 and give 44.
int32_t kelHeap_DebugGetWorstExtraSize(int32_t alignment) { return (int32_t)_alignOf(alignment) + 36; }

int32_t kelHeap_DebugGetHandleHeaderSize() { return (int32_t)sizeof(_kelheap_struct); }

int64_t kelHeap_DebugGetMemBlockHeaderSize(void* pointer)
{
    if (pointer == nullptr)
        return 0;
    uint32_t back;
    // Gives the distance from block start to user pointer, 32 for a block with 4 bytes of
    // alignment space. The pointer is not checked against a heap, so it must be a user pointer of
    // a block.
    memcpy(&back, (const char*)pointer - 4, 4);
    return back;
}

uint32_t kelHeap_DebugGetPeakMemorySize(_kelheap_struct* heap) { return heap ? heap->peakSize : 0; }

void kelHeap_DebugResetPeakMemorySize(_kelheap_struct* heap)
{
    if (heap)
        heap->peakSize = 0;
}

int32_t kelHeap_DebugGetNumBlocks(_kelheap_struct* heap)
{
    int32_t n = 0;
    for (_kelheap_mblk* b = heap ? heap->first : nullptr; b; b = b->next)
        n++;
    return n;
}

uint32_t kelHeap_DebugGetTotalAllocSize(_kelheap_struct* heap)
{
    // Counts 24 bytes for the handle, even for a null heap, but not the rounding before the first
    // block. It can therefore be 4 below currentSize.
    uint32_t total = (uint32_t)sizeof(_kelheap_struct);
    for (_kelheap_mblk* b = heap ? heap->first : nullptr; b; b = b->next)
        if (b->state == KEL_HEAP_STATE_ALOC)
            total += _blkFull(b);
    return total;
}

int32_t kelHeap_DebugGetUsedBlocks(_kelheap_struct* heap)
{
    // All blocks but one, whatever their state: freed blocks waiting for reuse are counted as
    // well.
    int32_t n = kelHeap_DebugGetNumBlocks(heap);
    return n > 0 ? n - 1 : 0;
}

const char* kelHeap_DebugGetBlockName(_kelheap_struct* heap, void* pointer)
{
    _kelheap_mblk* b = heap && pointer ? _blockOf(heap, pointer) : nullptr;
    return b ? b->name : nullptr;
}

void kelHeap_DebugPrintBlockInformationAll(_kelheap_struct* heap)
{
    if (heap == nullptr)
        return;
    // Starts with the bytes before the first block, so with an intact chain the printed total
    // equals the heap's totalSize.
    uint32_t total = (uint32_t)(_addr(heap->first) - _addr(heap));
    int32_t no = 1;
    for (_kelheap_mblk* b = heap->first; b; b = b->next, no++) {
        printf("%05d: MBLK:%08xH(%08xH) ", no, (unsigned)_addr(b), (unsigned)(KEL_HEAP_MBLK_HEADER + b->alignSpace));
        printf("PTR:%08xH(%08xH) ", (unsigned)_blkUser(b), (unsigned)b->size);
        // Values outside the text tables print as question marks instead of being used as an
        // index.
        printf("%s %s ", b->kind < 4 ? kelheap_kind_text[b->kind] : "????",
               b->state < 2 ? kelheap_state_text[b->state] : "????");
        printf("\"%s\"\r\n", b->name ? b->name : "(no name)");
        total += _blkFull(b);
    }
    printf("TotalMemory = %08xH CurrentMemory = %08xH PeakSize = %08xH\r\n\r\n", (unsigned)total,
           (unsigned)heap->currentSize, (unsigned)heap->peakSize);
}

int32_t kelHeap_SwitchAllocFunctions(_kelheap_struct* heap)
{
    if (heap == nullptr || heap->ops == nullptr)
        return kelheap_switch_count;
    // The exchange affects every heap that uses this table, and kelHeap_Alloc too, as it goes
    // through the same entries. A second call restores the old order, but the count still rises.
    KelHeapAllocFunc t = heap->ops->allocFix;
    heap->ops->allocFix = heap->ops->allocTemporary;
    heap->ops->allocTemporary = t;
    return ++kelheap_switch_count;
}
