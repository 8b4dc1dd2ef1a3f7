// The baseboard's 512 KB shared-memory window: block allocation (the driver's
// on the 1.00 interface, otherwise the library's own first-fit list) and
// positioned reads and writes of the window.
#pragma once
#include <cstddef>
#include <cstdint>

extern const char bcShmVersion[];

enum : uint32_t {
    BC_SHM_SIZE = 0x80000,
    BC_SHM_FIRST = 0x1000,  // the first 4 KB are never handed out
};

// 1, or 0 when the library allocator cannot be set up.
int bcShmInit();
void bcShmExit();
// The block's offset, or 0 (size 0 or above 512 KB, no room, driver refused).
uint32_t bcShmAlloc(uint32_t size);
// Non-zero when the offset started a block in use, else 0 (nothing changes).
int bcShmFree(uint32_t offset);

// Window transfers: the bytes moved, or -1 when positioning fails.
int bcShmCopyFrom(void* buffer, uint32_t offset, int size);
int bcShmCopyTo(uint32_t offset, const void* buffer, int size);
// Single values; the 16- and 8-bit reads are sign-extended.
int32_t bcShmReadl(uint32_t offset);
int32_t bcShmReadw(uint32_t offset);
int32_t bcShmReadb(uint32_t offset);
void bcShmWritel(uint32_t value, uint32_t offset);
void bcShmWritew(uint16_t value, uint32_t offset);
void bcShmWriteb(uint8_t value, uint32_t offset);

// The library allocator, called under the shared-memory lock.
int bcShmInitOld();
void bcShmExitOld();
uint32_t bcShmAllocOld(uint32_t size);
int bcShmFreeOld(uint32_t offset);

// One block of the library allocator, for diagnostics.
struct BC_SHM_BLOCK_INFO {
    uint32_t start;
    uint32_t size;
    int32_t used;
};
// Copies up to max blocks in list order (the sentinel left out) and returns
// the number of blocks in the list.
int bcShmGetBlocks(BC_SHM_BLOCK_INFO* out, int max);

// Where the allocator's list blocks come from (malloc and free when null);
// lets tests run it out of memory.
typedef void* (*BcShmNodeAlloc)(size_t size);
typedef void (*BcShmNodeFree)(void* block);
void bcShmSetNodeMemory(BcShmNodeAlloc alloc, BcShmNodeFree release);
