/*
 * Carves an aligned start out of a caller's work area, charging the skipped bytes against its
 * size.
 */
#include "middleware/kdx/khx_cmn.h"

void* KHXCMN_AlignWork(void* work, int32_t size, int32_t need)
{
    if (work == nullptr)
        return nullptr;
    const uintptr_t a = (uintptr_t)work;
    const uintptr_t start = (a + 7) & ~(uintptr_t)7;
    if ((int64_t)size - (int64_t)(start - a) < need)
        return nullptr;
    return reinterpret_cast<void*>(start);
}
