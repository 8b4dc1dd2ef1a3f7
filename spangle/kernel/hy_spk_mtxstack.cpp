/*
 * Keeps a fixed array of matrices on the kit heap and moves the current pointer and the level
 * through it in step, so current stays storage plus level once the storage is there.
 */
#include "spangle/kernel/hy_spk_mtxstack.h"

namespace {

// Depths whose byte size does not fit the heap's 32-bit sizes are refused.
constexpr int kMaxDepth = int(0x7FFFFFFF / sizeof(SpMatrix));

}  // namespace

_spkMatrixStack::_spkMatrixStack(int d) : storage(nullptr), current(nullptr), depth(0), level(0)
{
    SetTag("SPMS");
    if (d > 0 && d <= kMaxDepth && _pHeap)
        storage = static_cast<SpMatrix*>(_pHeap->Alloc(unsigned(d) * unsigned(sizeof(SpMatrix)), 0));
    if (!storage) {
        flags |= SPK_BASE_FLAG_NO_MEMORY;
        return;
    }
    depth = d;
    current = storage;
    SpkMatrixUnit(current);
}

_spkMatrixStack::~_spkMatrixStack()
{
    if (storage && _pHeap)
        _pHeap->Free(storage, 0);
}

SpMatrix* _spkMatrixStack::Push()
{
    // The level runs from 0 to depth - 1, so a stack of depth 4 takes three pushes and refuses the
    // fourth.
    if (!current || level >= depth - 1)
        return nullptr;
    SpkMatrixCopy(current + 1, current);
    current++;
    level++;
    return current;
}

SpMatrix* _spkMatrixStack::Pop()
{
    if (!current || level <= 0)
        return nullptr;
    current--;
    level--;
    return current;
}
