// Base class of the newer middleware's objects: its allocation operators take
// the memory from a KEL heap and keep the heap in the 4 bytes after the
// object, so that a plain delete returns the block to the right heap.
#pragma once
#include <cstddef>
#include <cstdint>

#include "middleware/base/kel_heap.h"

class KelAllocator {
public:
    // All allocation operators return null on failure (the new-expression then
    // yields null without running the constructor).
    static void* operator new(size_t size, _kelheap_struct* heap, KelHeapType kind, const char* name,
                              int32_t alignment) noexcept;
    static void* operator new(size_t size, _kelheap_struct* heap, const char* name, int32_t alignment) noexcept;
    static void* operator new(size_t size, _kelheap_struct* heap, KelHeapType kind) noexcept;
    static void* operator new(size_t size, _kelheap_struct* heap) noexcept;
    // Placement in a caller's area: null when it cannot hold size + alignment.
    static void* operator new(size_t size, void* place, int32_t placeSize, int32_t alignment) noexcept;
    static void* operator new(size_t size, void* place, int32_t placeSize) noexcept;

    static void operator delete(void* pointer, size_t size);
    static void operator delete(void* pointer, _kelheap_struct* heap);
    static void operator delete(void* pointer, _kelheap_struct* heap, KelHeapType kind);
    static void operator delete(void* pointer, _kelheap_struct* heap, const char* name, int32_t alignment);
    static void operator delete(void* pointer, _kelheap_struct* heap, KelHeapType kind, const char* name,
                                int32_t alignment);
    static void operator delete(void* pointer, void* place, int32_t placeSize);
    static void operator delete(void* pointer, void* place, int32_t placeSize, int32_t alignment);

    // The most memory an object costs in a heap beyond its own size.
    static int32_t GetWorstExtraSize(int32_t alignment);
};
