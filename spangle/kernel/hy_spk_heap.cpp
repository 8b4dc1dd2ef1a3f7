/*
 * Wraps the shared heap core for the kit, with a SpkHeapChannel sending the core's messages to
 * SpkLogPrint for the length of a call. SpkHeap ties a memory area to optional filling of blocks
 * on allocation and release. SpkHeapAlloc and SpkHeapFree work on one global SpkHeap, which has to
 * be set with _spkHeapSetGlobal first. The system init and finish calls clear that pointer without
 * destroying the heap.
 */
#include "spangle/kernel/hy_spk_heap.h"

#include "spangle/nn/hy_spk_util.h"

namespace {

SpkHeap* _spk_global_heap = nullptr;

struct SpkHeapModuleFill {
    uint32_t mode;
    uint32_t seed;
    uint8_t pattern;
    uint8_t mask;
};
SpkHeapModuleFill _spk_module_fill = {};

void _spkHeapMessage(const char* fmt, uint32_t id) { SpkLogPrint(fmt, static_cast<unsigned>(id)); }

// Routes the shared core's messages to the kit's printer for one call.
class SpkHeapChannel {
public:
    // The channel handed back by the setter is kept and restored by the destructor, on every way
    // out of the wrapper, so nested calls unwind in order.
    SpkHeapChannel() : previous_(_izHeapSetMessageChannel(_spkHeapMessage)) {}
    ~SpkHeapChannel() { _izHeapSetMessageChannel(previous_); }
    SpkHeapChannel(const SpkHeapChannel&) = delete;
    SpkHeapChannel& operator=(const SpkHeapChannel&) = delete;

private:
    IzHeapMessageFunc previous_;
};

void _spkHeapFill(SpkHeap* heap, void* p) {
    // The core's own block size is used, since a block being freed comes with no requested size.
    const unsigned size = _izHeapGetBlockSize(p, 0);
    uint8_t* bytes = static_cast<uint8_t*>(p);
    if (heap->fillMask == 0) {
        SpkMemSet(p, heap->fillPattern, size);
        return;
    }
    uint32_t seed = heap->fillSeed;
    // Mask bits come from the running seed, the others from the pattern: pattern 0xA5 with mask
    // 0x0F keeps 0xA0, and a seed ending in 0x3C gives 0xAC.
    const uint8_t keep = uint8_t(heap->fillPattern & ~heap->fillMask);
    for (unsigned i = 0; i < size; i++) {
        seed ^= SpkRandomI(255);
        bytes[i] = uint8_t((heap->fillMask & seed) | keep);
    }
    // Stored so the next fill carries on from here instead of starting from the same seed.
    heap->fillSeed = seed;
}

}  // namespace

int _spkHeapInit(void* area, unsigned size, unsigned align, unsigned id) {
    SpkHeapChannel channel;
    return _izHeapInit(area, size, align, id);
}

void* _spkHeapAlloc(void* area, unsigned size, unsigned id) {
    SpkHeapChannel channel;
    return _izHeapAlloc(area, size, id);
}

int _spkHeapFree(void* p, unsigned id) {
    SpkHeapChannel channel;
    // Read before the free, since the block may no longer be in use afterwards. The result says
    // whether p was a used block, not whether its memory went back: a shared one also gives 1.
    const int used = _izHeapGetBlockStatus(p) == IZ_HEAP_BLOCK_IS_USED;
    _izHeapFree(p, id);
    return used;
}

void* _spkHeapShare(void* p, unsigned id) {
    SpkHeapChannel channel;
    return _izHeapShare(p, id);
}

int _spkHeapCollectGarbage(void* area, IzHeapPreMoveFunc canMove, IzHeapPostMoveFunc moved, void* user,
                           unsigned id) {
    SpkHeapChannel channel;
    return _izHeapCollectGarbage(area, canMove, moved, user, id);
}

void* _spkHeapFindFirstUseBlock(void* area, unsigned id) {
    SpkHeapChannel channel;
    return _izHeapFindFirstUseBlock(area, id);
}

void* _spkHeapFindFirstFreeBlock(void* area, unsigned id) {
    SpkHeapChannel channel;
    return _izHeapFindFirstFreeBlock(area, id);
}

void* _spkHeapFindNextBlock(void* p, unsigned id) {
    SpkHeapChannel channel;
    return _izHeapFindNextBlock(p, id);
}

int _spkHeapCheckConsistency(void* area, unsigned id) {
    SpkHeapChannel channel;
    return _izHeapCheckConsistency(area, id);
}

uint32_t _spkHeapGetCreateAddress(void* area, unsigned id) {
    SpkHeapChannel channel;
    return _izHeapGetCreateAddress(area, id);
}

unsigned _spkHeapGetAlign(void* area, unsigned id) {
    SpkHeapChannel channel;
    return _izHeapGetAlign(area, id);
}

unsigned _spkHeapGetSize(void* area, unsigned id) {
    SpkHeapChannel channel;
    return _izHeapGetSize(area, id);
}

void _spkHeapGetStatus(void* area, SpkHeapStatus* status, unsigned id) {
    SpkHeapChannel channel;
    _izHeapGetStatus(area, status, id);
}

uint64_t _spkHeapGetBlockId(void* p, unsigned id) {
    SpkHeapChannel channel;
    return _izHeapGetBlockId(p, id);
}

unsigned _spkHeapGetReferenceCount(void* p, unsigned id) {
    SpkHeapChannel channel;
    return _izHeapGetReferenceCount(p, id);
}

uint32_t _spkHeapGetAllocAddress(void* p, unsigned id) {
    SpkHeapChannel channel;
    return _izHeapGetAllocAddress(p, id);
}

int _spkHeapGetBlockStatus(void* p) { return _izHeapGetBlockStatus(p); }

unsigned _spkHeapGetBlockSize(void* p, unsigned id) {
    SpkHeapChannel channel;
    return _izHeapGetBlockSize(p, id);
}

SpkHeap::SpkHeap(void* block, unsigned size, unsigned align)
    : area(nullptr), fillFlags(0), fillSeed(SpkRandomI(255)), fillPattern(0), fillMask(0) {
    // area stays null when the core refuses the block; Alloc tests for that and fails with a
    // message.
    if (_spkHeapInit(block, size, align, 0)) {
        area = block;
    }
}

void* SpkHeap::Alloc(unsigned size, unsigned id) {
    void* p = area ? _spkHeapAlloc(area, size, id) : nullptr;
    if (p == nullptr) {
        SpkLogPrint("heap alloc fail @ %x", id);
        return nullptr;
    }
    if (fillFlags & SPK_HEAP_FILL_ON_ALLOC) {
        _spkHeapFill(this, p);
    }
    return p;
}

int SpkHeap::Free(void* p, unsigned id) {
    // Only a block that really goes back is filled: a shared one keeps its data.
    if ((fillFlags & SPK_HEAP_FILL_ON_FREE) && _izHeapGetBlockStatus(p) == IZ_HEAP_BLOCK_IS_USED &&
        _izHeapGetReferenceCount(p, id) == 0) {
        // Must come before the release, after which the bytes belong to the heap again.
        _spkHeapFill(this, p);
    }
    return _spkHeapFree(p, id);
}

int SpkHeap::CollectGarbage(IzHeapPreMoveFunc canMove, IzHeapPostMoveFunc moved, void* user, unsigned id) {
    return _spkHeapCollectGarbage(area, canMove, moved, user, id);
}

void* SpkHeap::FindFirstUseBlock(unsigned id) { return _spkHeapFindFirstUseBlock(area, id); }

void* SpkHeap::FindFirstFreeBlock(unsigned id) { return _spkHeapFindFirstFreeBlock(area, id); }

int SpkHeap::CheckConsistency(unsigned id) { return _spkHeapCheckConsistency(area, id); }

unsigned SpkHeap::GetAlign(unsigned id) { return _spkHeapGetAlign(area, id); }

unsigned SpkHeap::GetSize(unsigned id) { return _spkHeapGetSize(area, id); }

void SpkHeap::GetStatus(SpkHeapStatus* status, unsigned id) { _spkHeapGetStatus(area, status, id); }

void* SpkHeapAlloc(unsigned size, unsigned id) {
    // Unlike a failed SpkHeap::Alloc, this returns null without a message.
    if (_spk_global_heap == nullptr || _spk_global_heap->area == nullptr) {
        return nullptr;
    }
    return _spk_global_heap->Alloc(size, id);
}

void* SpkHeapAlign(unsigned size, unsigned align, unsigned id) {
    (void)align;
    // align does not reach the heap, so the block has whatever alignment a plain allocation gives.
    return SpkHeapAlloc(size, id);
}

int SpkHeapFree(void* p, unsigned id) {
    if (_spk_global_heap == nullptr) {
        return 0;
    }
    // The release itself works from p alone; the global heap only decides whether and how the
    // block is filled, even for a block of another SpkHeap.
    return _spk_global_heap->Free(p, id);
}

// Needs only the block pointer, so it works with no global heap set.
void* SpkHeapShare(void* p, unsigned id) { return _spkHeapShare(p, id); }

int SpkHeapGetBlockType(void* p, unsigned) { return _spkHeapGetBlockStatus(p); }

unsigned SpkHeapGetBlockSize(void* p, unsigned id) { return _spkHeapGetBlockSize(p, id); }

uint64_t SpkHeapGetBlockId(void* p, unsigned id) { return _spkHeapGetBlockId(p, id); }

unsigned SpkHeapGetReferenceCount(void* p, unsigned id) { return _spkHeapGetReferenceCount(p, id); }

uint32_t SpkHeapGetAllocAddress(void* p, unsigned id) { return _spkHeapGetAllocAddress(p, id); }

void* SpkHeapFindNextBlock(void* p, unsigned id) { return _spkHeapFindNextBlock(p, id); }

// Stores the pointer only: a heap set earlier is not destroyed, and the caller must keep the new
// one alive while it is global.
void _spkHeapSetGlobal(SpkHeap* heap) { _spk_global_heap = heap; }

SpkHeap* _spkHeapGetGlobal() { return _spk_global_heap; }

void _spkHeapSystemInit() {
    _spk_module_fill = {};
    _spk_global_heap = nullptr;
}

void _spkHeapSystemFinish() {
    _spk_module_fill = {};
    // From here on SpkHeapAlloc gives null and SpkHeapFree does nothing and gives 0, so blocks to
    // be released through it must be freed before this call.
    _spk_global_heap = nullptr;
}

void SpkHeapSetFillPattern(uint8_t pattern, uint8_t mask) {
    _spk_module_fill.pattern = pattern;
    _spk_module_fill.mask = mask;
}

void SpkHeapSetFillMode(uint32_t mode) { _spk_module_fill.mode = mode; }
