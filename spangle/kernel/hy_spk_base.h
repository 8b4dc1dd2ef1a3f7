// The root of every scene-kit and effect-engine object: a 4-character type tag
// after the virtual-table pointer, a free 32-bit word and 16-bit flags; new and
// delete of every derived class go to the kit heap.
#pragma once

#include <cstddef>
#include <cstdint>

#include "spangle/kernel/hy_spk_heap.h"

class SpkBase {
public:
    SpkBase();
    virtual ~SpkBase();

    // Null when the kit heap is exhausted or not started; constructors then do not run.
    static void* operator new(size_t size) noexcept;
    static void* operator new[](size_t size) noexcept;
    static void operator delete(void* p) noexcept;
    static void operator delete[](void* p) noexcept;

    const char* GetTag() const { return tag; }
    // Stores the four tag bytes in memory order.
    void SetTag(const char* t);

    // The kit heap of the kit's system start, stored by every constructor.
    static SpkHeap* _pHeap;

    char tag[4];
    uint32_t word;
    uint16_t flags;
};

static_assert(sizeof(void*) != 4 || sizeof(SpkBase) == 16, "kit base: vtable pointer, tag, word, flags");
