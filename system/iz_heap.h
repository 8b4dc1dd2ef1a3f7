// The block heap object over one caller area, and the global heap interface,
// which works on one global IzHeap or, when none is set, on system memory.
#pragma once

#include <cstdint>

#include "system/iz_base.h"
#include "system/iz_heapcore.h"

constexpr uint32_t IZ_TYPE_TAG_HEAP = IzMakeTypeTag('H', 'E', 'A', 'P');

// Fill-mode bits.
enum : uint32_t {
    IZ_HEAP_FILL_ON_ALLOC = 0x01,
    IZ_HEAP_FILL_ON_FREE = 0x02,
};

// How block data is filled on allocation and on release.
struct IzHeapFillSettings {
    uint32_t mode;
    uint32_t randomState;
    uint8_t pattern;
    uint8_t randomMask;
};

class IzHeap : public IzBase {
public:
    // Sets the area up (creator tag 0); status READY on success, ERROR when
    // the area could not be set up.
    IzHeap(void* area, unsigned size, unsigned alignment);
    ~IzHeap() override;

    // Allocation and release with this object's fill settings; a failed
    // allocation is logged.
    void* Alloc(unsigned size, uint32_t tag);
    void Free(void* data, uint32_t tag);

    int CollectGarbage(IzHeapPreMoveFunc pre, IzHeapPostMoveFunc post, void* user, uint32_t tag);
    void* FindFirstUseBlock(uint32_t tag);
    void* FindFirstFreeBlock(uint32_t tag);
    int CheckConsistency(uint32_t tag);
    unsigned GetAlign(uint32_t tag);
    unsigned GetSize(uint32_t tag);
    void GetStatus(IzHeapStatus* status, uint32_t tag);

    void* GetArea() const { return m_area; }

private:
    void* m_area;
    IzHeapFillSettings m_fill;
};

void* IzHeapAlloc(unsigned size, uint32_t tag);
void* IzHeapAlign(unsigned size, unsigned alignment, uint32_t tag);
void IzHeapFree(void* data, uint32_t tag);
void* IzHeapShare(void* data, uint32_t tag);
// Without a global heap: zeros in the record and null; else the record.
IzHeapStatus* IzHeapGetStatus(IzHeapStatus* status, uint32_t tag);
unsigned IzHeapGetBlockSize(void* data, uint32_t tag);
void* IzHeapFindNextBlock(void* data, uint32_t tag);
uint64_t IzHeapGetBlockId(void* data, uint32_t tag);
unsigned IzHeapGetReferenceCount(void* data, uint32_t tag);
uint32_t IzHeapGetAllocAddress(void* data, uint32_t tag);
int IzHeapGetBlockType(const void* data);
IzHeap* IzHeapSetGlobal(IzHeap* heap);
IzHeap* IzHeapGetGlobal();
// Fill settings of system blocks.
void IzHeapSetFillPattern(uint8_t pattern, uint8_t mask);
void IzHeapSetFillMode(uint32_t mode);

// Reset the global heap pointer and the global fill settings.
void _izHeapSystemInit();
void _izHeapSystemFinish();
