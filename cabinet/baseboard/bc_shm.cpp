/*
 * Hands out offsets in a shared-memory window and moves bytes through the baseboard device.
 * s_bUse100ioctl decides who tracks the blocks: when set, allocation and release go to the driver,
 * otherwise to the list in s_sml, which bcShmInit must build before bcShmAlloc can succeed. The
 * functions ending in Old take no lock themselves, so their callers here hold s_semShm around
 * them. The single-value reads and writes go through the two copy functions.
 */
#include "cabinet/baseboard/bc_shm.h"

#include <cstdlib>

#include "cabinet/baseboard/bc_lib_p.h"
#include "varenholt/lbb/lbb.h"

const char bcShmVersion[] = "\nbcShm Ver.0.20 Build:" __DATE__ " " __TIME__ "\n";

// The library allocator's blocks: a circular list in address order whose last
// element is a used sentinel of size 0.
struct BcShmBlock {
    BcShmBlock* next;
    BcShmBlock* prev;
    int used;
    uint32_t start;
    uint32_t size;
};

// Both pointers are null while no list exists. The first block stays the head for the life of the
// list, because a merge deletes the higher of two neighbours.
static struct {
    BcShmBlock* head;
    BcShmBlock* tail;
} s_sml;

static BcShmNodeAlloc s_nodeAlloc;
static BcShmNodeFree s_nodeFree;

// Change the pair only while no list exists, or nodes from one source would be released by the
// other.
void bcShmSetNodeMemory(BcShmNodeAlloc alloc, BcShmNodeFree release)
{
    s_nodeAlloc = alloc;
    s_nodeFree = release;
}

static BcShmBlock* _bcShmNewBlock()
{
    return static_cast<BcShmBlock*>(s_nodeAlloc ? s_nodeAlloc(sizeof(BcShmBlock)) : malloc(sizeof(BcShmBlock)));
}

static void _bcShmDeleteBlock(BcShmBlock* block)
{
    if (s_nodeFree)
        s_nodeFree(block);
    else
        free(block);
}

static void _bcShmUnlink(BcShmBlock* block)
{
    block->prev->next = block->next;
    block->next->prev = block->prev;
    _bcShmDeleteBlock(block);
}

int bcShmInit()
{
    if (s_bUse100ioctl)
        return 1;
    BcLock lock(&s_semShm);
    return bcShmInitOld();
}

void bcShmExit()
{
    if (s_bUse100ioctl)
        return;
    BcLock lock(&s_semShm);
    bcShmExitOld();
}

// Drops any earlier list, then starts with one free block of 0x80000 - 0x1000 = 0x7F000 bytes.
// Since no block starts at 0, offset 0 can mean failure.
int bcShmInitOld()
{
    bcShmExitOld();
    BcShmBlock* first = _bcShmNewBlock();
    BcShmBlock* sentinel = _bcShmNewBlock();
    if (!first || !sentinel) {
        if (first)
            _bcShmDeleteBlock(first);
        if (sentinel)
            _bcShmDeleteBlock(sentinel);
        return 0;
    }
    *first = {sentinel, sentinel, 0, BC_SHM_FIRST, BC_SHM_SIZE - BC_SHM_FIRST};
    *sentinel = {first, first, 1, 0, 0};
    s_sml.head = first;
    s_sml.tail = sentinel;
    return 1;
}

void bcShmExitOld()
{
    if (!s_sml.head)
        return;
    BcShmBlock* block = s_sml.head;
    while (block != s_sml.tail) {
        BcShmBlock* next = block->next;
        _bcShmDeleteBlock(block);
        block = next;
    }
    _bcShmDeleteBlock(s_sml.tail);
    s_sml.head = nullptr;
    s_sml.tail = nullptr;
}

uint32_t bcShmAllocOld(uint32_t size)
{
    if (!s_sml.head)
        return 0;
    // Rounds up to a multiple of 16 above size, which keeps block starts 16-byte aligned: 15 gives
    // 16, 16 gives 32, 100 gives 112.
    uint32_t need = (size | 15) + 1;
    for (BcShmBlock* block = s_sml.head; block != s_sml.tail; block = block->next) {
        if (block->used || block->size < need)
            continue;
        if (block->size > need) {
            // The node is obtained before the list changes, so a failure leaves the list intact.
            // Asking a fresh list for 100 bytes returns 0x1000 and leaves 0x7EF90 bytes free at
            // 0x1070.
            BcShmBlock* rest = _bcShmNewBlock();
            if (!rest)
                return 0;
            *rest = {block->next, block, 0, block->start + need, block->size - need};
            block->next->prev = rest;
            block->next = rest;
            block->size = need;
        }
        block->used = 1;
        return block->start;
    }
    return 0;
}

int bcShmFreeOld(uint32_t offset)
{
    if (!s_sml.head)
        return 0;
    BcShmBlock* block = s_sml.head;
    while (block != s_sml.tail && !(block->used && block->start == offset))
        block = block->next;
    if (block == s_sml.tail)
        return 0;
    block->used = 0;
    BcShmBlock* next = block->next;
    // Merging both ways keeps free blocks from lying side by side; the used sentinel stops it at
    // the end of the window.
    if (!next->used) {
        block->size += next->size;
        _bcShmUnlink(next);
    }
    BcShmBlock* prev = block->prev;
    if (block != s_sml.head && !prev->used) {
        prev->size += block->size;
        _bcShmUnlink(block);
    }
    return 1;
}

uint32_t bcShmAlloc(uint32_t size)
{
    if (size == 0 || size > BC_SHM_SIZE)
        return 0;
    if (s_bUse100ioctl) {
        uint32_t word = size;
        if (lbbIoctl(g_fdBb, LBB_IOC_SHM_ALLOC, (uintptr_t)&word) != 0)
            return 0;
        return word;
    }
    BcLock lock(&s_semShm);
    return bcShmAllocOld(size);
}

int bcShmFree(uint32_t offset)
{
    if (offset == 0)
        return 0;
    if (s_bUse100ioctl) {
        uint32_t word = offset;
        if (lbbIoctl(g_fdBb, LBB_IOC_SHM_FREE, (uintptr_t)&word) != 0)
            return 0;
        return (int)word;
    }
    BcLock lock(&s_semShm);
    return bcShmFreeOld(offset);
}

// Blocks past max are still counted, so a call with null out tells how large an array is needed.
int bcShmGetBlocks(BC_SHM_BLOCK_INFO* out, int max)
{
    BcLock lock(&s_semShm);
    if (!s_sml.head)
        return 0;
    int count = 0;
    for (BcShmBlock* block = s_sml.head; block != s_sml.tail; block = block->next, count++)
        if (out && count < max)
            out[count] = {block->start, block->size, block->used};
    return count;
}

int bcShmCopyFrom(void* buffer, uint32_t offset, int size)
{
    if (size < 0 || (!buffer && size > 0))
        return -1;
    // The lock spans seek and transfer, or another thread could move the position between them.
    BcLock lock(&s_semShm);
    if (lbbIoctl(g_fdBb, LBB_IOC_SEEK, offset) != 0)
        return -1;
    return (int)lbbRead(g_fdBb, buffer, (size_t)size);
}

int bcShmCopyTo(uint32_t offset, const void* buffer, int size)
{
    if (size < 0 || (!buffer && size > 0))
        return -1;
    BcLock lock(&s_semShm);
    if (lbbIoctl(g_fdBb, LBB_IOC_SEEK, offset) != 0)
        return -1;
    return (int)lbbWrite(g_fdBb, buffer, (size_t)size);
}

// v starts at 0, so a transfer that fails outright reads as 0.
int32_t bcShmReadl(uint32_t offset)
{
    uint32_t v = 0;
    bcShmCopyFrom(&v, offset, 4);
    return (int32_t)v;
}

int32_t bcShmReadw(uint32_t offset)
{
    uint16_t v = 0;
    bcShmCopyFrom(&v, offset, 2);
    return (int16_t)v;
}

int32_t bcShmReadb(uint32_t offset)
{
    uint8_t v = 0;
    bcShmCopyFrom(&v, offset, 1);
    return (int8_t)v;
}

// The value comes before the offset, the reverse of bcShmCopyTo, and the copy's result is dropped.
void bcShmWritel(uint32_t value, uint32_t offset) { bcShmCopyTo(offset, &value, 4); }
void bcShmWritew(uint16_t value, uint32_t offset) { bcShmCopyTo(offset, &value, 2); }
void bcShmWriteb(uint8_t value, uint32_t offset) { bcShmCopyTo(offset, &value, 1); }
