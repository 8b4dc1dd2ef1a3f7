// Heap of the newer middleware libraries over one block of caller memory: a
// chain of variable-size blocks, fixed (long-lived) blocks cut from the low
// end and temporary blocks from the high end.
#pragma once
#include <cstddef>
#include <cstdint>

// Allocation kind: 1 fixed, 2 temporary; dynamic exists only as a table entry.
typedef int32_t KelHeapType;
enum { KEL_HEAP_TYPE_FIX = 1, KEL_HEAP_TYPE_TEMPORARY = 2, KEL_HEAP_TYPE_DYNAMIC = 3 };

struct _kelheap_struct;

// A heap's operation table: allocate fixed, temporary, dynamic (each returns
// the user pointer or null), and free (returns the freed block's size).
typedef void* (*KelHeapAllocFunc)(_kelheap_struct* heap, int32_t size, const char* name, int32_t alignment);
typedef int32_t (*KelHeapFreeFunc)(_kelheap_struct* heap, void* pointer);
struct KelHeapFuncTable {
    KelHeapAllocFunc allocFix;
    KelHeapAllocFunc allocTemporary;
    KelHeapAllocFunc allocDynamic;
    KelHeapFreeFunc free;
};

// Block states and kinds as stored in a block header.
enum { KEL_HEAP_STATE_FREE = 0, KEL_HEAP_STATE_ALOC = 1 };
enum { KEL_HEAP_KIND_NONE = 0, KEL_HEAP_KIND_FIX = 1, KEL_HEAP_KIND_TEMP = 2, KEL_HEAP_KIND_DYNA = 3 };

// Block header; the user pointer is block + 28 + alignSpace, and the word just
// before it holds alignSpace + 28. A block spans 28 + alignSpace + size +
// tailSpace bytes; kind NONE marks the remainder that fixed blocks are cut from.
struct _kelheap_mblk {
    _kelheap_mblk* prev;
    _kelheap_mblk* next;
    int32_t size;
    uint8_t state;
    uint8_t kind;
    uint16_t alignSpace;
    uint16_t tailSpace;
    uint8_t reserved[2];
    const char* name;
};
static_assert(sizeof(_kelheap_mblk) == 24, "block header is 24 bytes");
enum { KEL_HEAP_MBLK_HEADER = 28 };  // header plus the back-offset word

// The heap handle: the first 24 bytes of the heap's memory. Any record whose
// first word points to a KelHeapFuncTable works with the dispatch functions.
struct _kelheap_struct {
    KelHeapFuncTable* ops;
    uint32_t totalSize;
    uint32_t peakSize;
    uint32_t currentSize;
    _kelheap_mblk* first;
    _kelheap_mblk* last;
};
static_assert(sizeof(_kelheap_struct) == 24, "heap handle header is 24 bytes");
static_assert(offsetof(_kelheap_struct, first) == 16, "block list follows the usage counters");

// Counted module start and end; the first start creates the module lock that
// serialises every heap made with kelHeap_Create.
void kelHeap_Initialize();
void kelHeap_Finalize();
void kelHeap_EnterCriticalSection();
void kelHeap_LeaveCriticalSection();

// Null when size is 24 or less, when work is null or not 4-byte aligned, or
// when the area cannot hold the header, the rounding and the first block.
_kelheap_struct* kelHeap_Create(void* work, int32_t size);
_kelheap_struct* kelHeap_CreateNoSerialize(void* work, int32_t size);
// Releases every block; the memory then belongs to the caller again.
void kelHeap_Destroy(_kelheap_struct* heap);

void* kelHeap_AllocFix(_kelheap_struct* heap, int32_t size, const char* name, int32_t alignment);
void* kelHeap_AllocTemporary(_kelheap_struct* heap, int32_t size, const char* name, int32_t alignment);
void* kelHeap_AllocDynamic(_kelheap_struct* heap, int32_t size, const char* name, int32_t alignment);
void* kelHeap_Alloc(_kelheap_struct* heap, int32_t size, const char* name, int32_t alignment, KelHeapType kind);
// The freed block's size; 0 for a refused pointer (reported).
int32_t kelHeap_Free(_kelheap_struct* heap, void* pointer);

// Table entries: serialised (under the module lock) and unserialised.
void* kelheap_allocFix(_kelheap_struct* heap, int32_t size, const char* name, int32_t alignment);
void* kelheap_allocTemporary(_kelheap_struct* heap, int32_t size, const char* name, int32_t alignment);
void* kelheap_allocDynamic(_kelheap_struct* heap, int32_t size, const char* name, int32_t alignment);
int32_t kelheap_free(_kelheap_struct* heap, void* pointer);
void* kelheap_allocFixUnsafe(_kelheap_struct* heap, int32_t size, const char* name, int32_t alignment);
void* kelheap_allocTemporaryUnsafe(_kelheap_struct* heap, int32_t size, const char* name, int32_t alignment);
void* kelheap_allocDynamicUnsafe(_kelheap_struct* heap, int32_t size, const char* name, int32_t alignment);
int32_t kelheap_freeUnsafe(_kelheap_struct* heap, void* pointer);

// Debug functions; none takes a lock.
int32_t kelHeap_DebugGetWorstExtraSize(int32_t alignment);
int32_t kelHeap_DebugGetHandleHeaderSize();
int64_t kelHeap_DebugGetMemBlockHeaderSize(void* pointer);
uint32_t kelHeap_DebugGetPeakMemorySize(_kelheap_struct* heap);
void kelHeap_DebugResetPeakMemorySize(_kelheap_struct* heap);
int32_t kelHeap_DebugGetNumBlocks(_kelheap_struct* heap);
uint32_t kelHeap_DebugGetTotalAllocSize(_kelheap_struct* heap);
int32_t kelHeap_DebugGetUsedBlocks(_kelheap_struct* heap);
const char* kelHeap_DebugGetBlockName(_kelheap_struct* heap, void* pointer);
void kelHeap_DebugPrintBlockInformationAll(_kelheap_struct* heap);
// Exchanges the fixed and temporary entries of the heap's (shared) table;
// returns how many exchanges have been made.
int32_t kelHeap_SwitchAllocFunctions(_kelheap_struct* heap);

const char* kelHeap_GetVersionInformation();
