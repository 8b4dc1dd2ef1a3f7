/*
 * Allocates objects from a KEL heap or aligns them inside a caller's buffer. The shorter heap
 * forms of new fill in defaults and end in the full form, which writes the trailer that plain
 * delete reads back. The placement forms write no trailer, so their objects are ended by an
 * explicit destructor call, not by delete.
 */
#include "middleware/base/kel_allocator.h"

#include <cstring>

void* KelAllocator::operator new(size_t size, _kelheap_struct* heap, KelHeapType kind, const char* name,
                                 int32_t alignment) noexcept
{
    // Keeps size + 4 within int32_t, the type passed to the heap.
    if (size > (size_t)INT32_MAX - 4)
        return nullptr;
    char* p = static_cast<char*>(kelHeap_Alloc(heap, (int32_t)size + 4, name, alignment, kind));
    if (p == nullptr)
        return nullptr;
    memset(p, 0, size + 4);
    memcpy(p + size, &heap, sizeof(heap));
    return p;
}

void* KelAllocator::operator new(size_t size, _kelheap_struct* heap, const char* name, int32_t alignment) noexcept
{
    return operator new(size, heap, KEL_HEAP_TYPE_FIX, name, alignment);
}

void* KelAllocator::operator new(size_t size, _kelheap_struct* heap, KelHeapType kind) noexcept
{
    return operator new(size, heap, kind, "KelAu_new", 16);
}

void* KelAllocator::operator new(size_t size, _kelheap_struct* heap) noexcept
{
    return operator new(size, heap, KEL_HEAP_TYPE_FIX, "KelAu_new", 16);
}

void* KelAllocator::operator new(size_t size, void* place, int32_t placeSize, int32_t alignment) noexcept
{
    // Summed in 64 bits so that a size near the 32-bit limit does not wrap: 48 bytes at alignment
    // 8 need an area of 56.
    if (place == nullptr || alignment <= 0 || placeSize < 0 || (uint64_t)(uint32_t)placeSize < (uint64_t)size + (uint32_t)alignment)
        return nullptr;
    uintptr_t a = (uintptr_t)alignment;
    // Rounds up to a multiple: 0x1003 at alignment 8 gives 0x1008.
    uintptr_t at = ((uintptr_t)place + a - 1) / a * a;
    return (void*)at;
}

void* KelAllocator::operator new(size_t size, void* place, int32_t placeSize) noexcept
{
    return operator new(size, place, placeSize, 8);
}

// The size must be the one given to new, since it locates the trailer; deleting through a base
// class therefore needs a virtual destructor.
void KelAllocator::operator delete(void* pointer, size_t size)
{
    if (pointer == nullptr)
        return;
    _kelheap_struct* heap;
    memcpy(&heap, static_cast<char*>(pointer) + size, sizeof(heap));
    kelHeap_Free(heap, pointer);
}

void KelAllocator::operator delete(void* pointer, _kelheap_struct* heap)
{
    if (pointer)
        kelHeap_Free(heap, pointer);
}

void KelAllocator::operator delete(void* pointer, _kelheap_struct* heap, KelHeapType)
{
    operator delete(pointer, heap);
}

void KelAllocator::operator delete(void* pointer, _kelheap_struct* heap, const char*, int32_t)
{
    operator delete(pointer, heap);
}

void KelAllocator::operator delete(void* pointer, _kelheap_struct* heap, KelHeapType, const char*, int32_t)
{
    operator delete(pointer, heap);
}

// The caller owns the area, so nothing is freed.
void KelAllocator::operator delete(void*, void*, int32_t) {}

void KelAllocator::operator delete(void*, void*, int32_t, int32_t) {}

int32_t KelAllocator::GetWorstExtraSize(int32_t alignment) { return kelHeap_DebugGetWorstExtraSize(alignment) + 4; }
