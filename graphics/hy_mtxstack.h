// A fixed stack of matrices with push and pop, one per render environment.
#pragma once

#include "graphics/kf_varn/kf_matrix.h"
#include "system/iz_heap.h"

class HyMatrixStack : public IzBase {
public:
    // capacity matrices from heap (null: the global heap), the first one the
    // identity and current; a failed allocation leaves capacity 0.
    HyMatrixStack(int capacity, IzHeap* heap);
    ~HyMatrixStack() override;

    // The next entry, a copy of the current one, becomes current; null and
    // notification 82 when full.
    KfMatrixNNGL* Push();
    // The entry below becomes current; null and notification 83 at the bottom.
    KfMatrixNNGL* Pop();

    KfMatrixNNGL* GetCurrent() const { return m_current; }
    int GetCapacity() const { return m_capacity; }
    int GetDepth() const { return m_depth; }

private:
    IzHeap* m_heap;
    KfMatrixNNGL* m_array;
    KfMatrixNNGL* m_current;
    int m_capacity;
    int m_depth;
};
