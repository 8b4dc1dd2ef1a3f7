// Block heap core: plain functions that manage one caller-supplied memory area
// as a chain of blocks with 48-byte headers, and system-memory blocks that
// carry the same header so that every block query works on both kinds.
#pragma once

#include <cstddef>
#include <cstdint>

struct IzHeapArea;

// The header in front of every block's data.
struct IzHeapBlock {
    uint32_t magic;          // "IZH" + state byte (0x80 used, 0x00 free), or "!USE" / "FREE"
    uint32_t tag;            // caller tag of the allocation
    IzHeapBlock* prev;       // previous block in its list (free or used)
    IzHeapBlock* next;       // next block in its list
    IzHeapBlock* addrPrev;   // previous block in address order (system block: the allocator's pointer)
    IzHeapBlock* addrNext;   // next block in address order
    IzHeapArea* area;        // owning area, null for a system block
    uint32_t size;           // data size in bytes
    uint64_t id;
    uint32_t refCount;       // extra owners
    uint32_t reserved;       // always 0
};

// The start of a managed area.
struct IzHeapArea {
    uint32_t magic;          // "IZHL"
    uint32_t twelve;         // the value 12
    IzHeapArea* self;        // the area's own start address
    uint32_t size;
    uint32_t align;          // as passed in
    IzHeapBlock* first;      // first block in address order
    IzHeapBlock* freeHead;   // ascending data size
    IzHeapBlock* usedHead;   // most recent allocation first
    uint32_t blockCount;
    uint32_t usedCount;
    uint32_t freeCount;
    uint32_t createTag;
    uint64_t nextId;         // starts at 16
};

static_assert(sizeof(IzHeapBlock) == 48, "heap block header is 48 bytes");
static_assert(offsetof(IzHeapBlock, area) == 24 && offsetof(IzHeapBlock, size) == 28 &&
                  offsetof(IzHeapBlock, id) == 32 && offsetof(IzHeapBlock, refCount) == 40,
              "heap block header layout");
static_assert(sizeof(IzHeapArea) == 56, "heap area header is 56 bytes");
static_assert(offsetof(IzHeapArea, first) == 20 && offsetof(IzHeapArea, blockCount) == 32 &&
                  offsetof(IzHeapArea, createTag) == 44 && offsetof(IzHeapArea, nextId) == 48,
              "heap area header layout");

enum : uint32_t {
    IZ_HEAP_AREA_MAGIC = 0x4C485A49u,    // bytes "IZHL"
    IZ_HEAP_BLOCK_FREE = 0x00485A49u,    // bytes "IZH\0"
    IZ_HEAP_BLOCK_USED = 0x80485A49u,    // bytes "IZH\x80"
    IZ_HEAP_BLOCK_IN_USE_BIT = 0x80000000u,
    IZ_HEAP_SYSTEM_USED = 0x45535521u,   // bytes "!USE"
    IZ_HEAP_SYSTEM_FREED = 0x45455246u,  // bytes "FREE"
};

enum : unsigned {
    IZ_HEAP_HEADER_SIZE = 48,
    IZ_HEAP_FIRST_DATA_OFFSET = 112,
};

// Bits answered by a garbage collection's pre-move callback.
enum : unsigned {
    IZ_HEAP_GC_CONTINUE = 0x01,
    IZ_HEAP_GC_STOP = 0x02,
    IZ_HEAP_GC_MOVE = 0x04,
};

// Block status answered by _izHeapGetBlockStatus.
enum {
    IZ_HEAP_BLOCK_NONE = 0,
    IZ_HEAP_BLOCK_IS_FREE = 1,
    IZ_HEAP_BLOCK_IS_USED = 2,
};

struct IzHeapStatus {
    uint32_t areaSize;
    uint32_t blockCount;
    uint32_t usedBytes;
    uint32_t largestUsed;
    uint32_t usedCount;
    uint32_t freeBytes;
    uint32_t largestFree;
    uint32_t freeCount;
};
static_assert(sizeof(IzHeapStatus) == 32, "IzHeapStatus is eight 32-bit values");

typedef unsigned (*IzHeapPreMoveFunc)(void* oldData, void* newData, void* user);
typedef void (*IzHeapPostMoveFunc)(void* oldData, void* newData, void* user);

// Where this thread's core messages go. Null (the default) sends them to the
// framework's error, fatal-error and log channels; a second heap built on this
// core (the scene kit's) installs its own printer around its calls. The
// channel gets the message text and the caller tag. Returns the previous one.
typedef void (*IzHeapMessageFunc)(const char* fmt, uint32_t tag);
IzHeapMessageFunc _izHeapSetMessageChannel(IzHeapMessageFunc channel);

// Sets up the area with one free block reaching to its end; 1 or 0.
// The area must be 4-byte aligned and the alignment non-zero.
int _izHeapInit(void* area, unsigned size, unsigned alignment, uint32_t tag);
// Best fit from the size-ordered free list, carved from the top of the block.
void* _izHeapAlloc(void* area, unsigned size, uint32_t tag);
// Releases a used block, or drops one reference of a shared one.
void _izHeapFree(void* data, uint32_t tag);
// Adds one owner; returns data, or null when data is no used block.
void* _izHeapShare(void* data, uint32_t tag);
// Moves used blocks towards the end of the area; returns the number moved.
int _izHeapCollectGarbage(void* area, IzHeapPreMoveFunc pre, IzHeapPostMoveFunc post, void* user,
                          uint32_t tag);
int _izHeapCheckConsistency(void* area, uint32_t tag);
void _izHeapGetStatus(void* area, IzHeapStatus* status, uint32_t tag);
unsigned _izHeapGetSize(void* area, uint32_t tag);
unsigned _izHeapGetAlign(void* area, uint32_t tag);
uint32_t _izHeapGetCreateAddress(void* area, uint32_t tag);
void* _izHeapFindFirstUseBlock(void* area, uint32_t tag);
void* _izHeapFindFirstFreeBlock(void* area, uint32_t tag);

void* _izHeapFindNextBlock(void* data, uint32_t tag);
unsigned _izHeapGetBlockSize(void* data, uint32_t tag);
uint64_t _izHeapGetBlockId(void* data, uint32_t tag);
unsigned _izHeapGetReferenceCount(void* data, uint32_t tag);
uint32_t _izHeapGetAllocAddress(void* data, uint32_t tag);
// 2 used heap block or system block, 1 free heap block, 0 anything else.
int _izHeapGetBlockStatus(const void* data);

// Blocks of system memory with the heap's header ("!USE").
void* _izHeapSystemAlloc(unsigned size, unsigned alignment, uint32_t tag);
void _izHeapSystemFree(void* data, uint32_t tag);
int _izHeapSystemGetCount();
// How many bytes of released system blocks each size class of a thread keeps
// for reuse (32 KB, the most; 0 sends every release back to the system).
// Threads whose lists open later take the new figure, and the calling
// thread's lists are emptied and reopened with it; lists already open on
// other threads keep theirs.
void _izHeapSystemSetKeptBytes(unsigned bytes);
