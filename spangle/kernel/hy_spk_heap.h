// The scene kit's heap: the framework's block heap core laid over the block the
// kit is started with, under the kit's names, with its own global heap, fill
// settings and messages (printed through SpkLogPrint). It never falls back to
// system memory: when the area is exhausted an allocation fails.
#pragma once

#include <cstdint>

#include "system/iz_heapcore.h"

// The framework's status record: area size, block count, used bytes, largest
// used block, used block count, free bytes, largest free block, free block count.
typedef IzHeapStatus SpkHeapStatus;

// Fill flag bits of a heap object.
enum : uint32_t {
    SPK_HEAP_FILL_ON_ALLOC = 0x01,
    SPK_HEAP_FILL_ON_FREE = 0x02,
};

class SpkHeap {
public:
    // The area is null when the core refuses the block.
    SpkHeap(void* block, unsigned size, unsigned align);
    ~SpkHeap() = default;

    // Null (and "heap alloc fail @ %x") when no free block fits.
    void* Alloc(unsigned size, unsigned id);
    // 1 when the pointer was a used block (released or one reference dropped), else 0.
    int Free(void* p, unsigned id);

    int CollectGarbage(IzHeapPreMoveFunc canMove, IzHeapPostMoveFunc moved, void* user, unsigned id);
    void* FindFirstUseBlock(unsigned id);
    void* FindFirstFreeBlock(unsigned id);
    int CheckConsistency(unsigned id);
    unsigned GetAlign(unsigned id);
    unsigned GetSize(unsigned id);
    void GetStatus(SpkHeapStatus* status, unsigned id);

    void* area;
    uint32_t fillFlags;
    uint32_t fillSeed;
    uint8_t fillPattern;
    uint8_t fillMask;
};

// Core functions over the kit's area; same arguments and results as the
// framework's _izHeap functions, messages through SpkLogPrint.
int _spkHeapInit(void* area, unsigned size, unsigned align, unsigned id);
void* _spkHeapAlloc(void* area, unsigned size, unsigned id);
int _spkHeapFree(void* p, unsigned id);
void* _spkHeapShare(void* p, unsigned id);
int _spkHeapCollectGarbage(void* area, IzHeapPreMoveFunc canMove, IzHeapPostMoveFunc moved, void* user,
                           unsigned id);
void* _spkHeapFindFirstUseBlock(void* area, unsigned id);
void* _spkHeapFindFirstFreeBlock(void* area, unsigned id);
void* _spkHeapFindNextBlock(void* p, unsigned id);
int _spkHeapCheckConsistency(void* area, unsigned id);
uint32_t _spkHeapGetCreateAddress(void* area, unsigned id);
unsigned _spkHeapGetAlign(void* area, unsigned id);
unsigned _spkHeapGetSize(void* area, unsigned id);
void _spkHeapGetStatus(void* area, SpkHeapStatus* status, unsigned id);
uint64_t _spkHeapGetBlockId(void* p, unsigned id);
unsigned _spkHeapGetReferenceCount(void* p, unsigned id);
uint32_t _spkHeapGetAllocAddress(void* p, unsigned id);
int _spkHeapGetBlockStatus(void* p);
unsigned _spkHeapGetBlockSize(void* p, unsigned id);

// The plain functions work on the global heap. Without one the allocators
// return null and SpkHeapFree returns 0, printing nothing.
void* SpkHeapAlloc(unsigned size, unsigned id);
// The alignment is that of the area (32 bytes for the kit); align is not used.
void* SpkHeapAlign(unsigned size, unsigned align, unsigned id);
int SpkHeapFree(void* p, unsigned id);
void* SpkHeapShare(void* p, unsigned id);
// 2 used block, 1 free block, 0 anything else.
int SpkHeapGetBlockType(void* p, unsigned id);
unsigned SpkHeapGetBlockSize(void* p, unsigned id);
uint64_t SpkHeapGetBlockId(void* p, unsigned id);
unsigned SpkHeapGetReferenceCount(void* p, unsigned id);
uint32_t SpkHeapGetAllocAddress(void* p, unsigned id);
void* SpkHeapFindNextBlock(void* p, unsigned id);

void _spkHeapSetGlobal(SpkHeap* heap);
SpkHeap* _spkHeapGetGlobal();
void _spkHeapSystemInit();
void _spkHeapSystemFinish();
// Module-wide fill settings; recorded only, the heap objects keep their own.
void SpkHeapSetFillPattern(uint8_t pattern, uint8_t mask);
void SpkHeapSetFillMode(uint32_t mode);
