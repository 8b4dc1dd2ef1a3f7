/*
 * Keeps matrices in one array allocated up front, where the current matrix is the entry at
 * m_depth. Push copies it one entry up, so changes made there vanish with the matching Pop.
 */
#include "graphics/hy_mtxstack.h"

#include "graphics/kf_varn/kf_notify.h"

namespace {

const int NOTIFY_LEVEL = 3;
const int CODE_OVERFLOW = 82;
const int CODE_UNDERFLOW = 83;
const uint32_t HEAP_TAG = 0;

}  // namespace

HyMatrixStack::HyMatrixStack(int capacity, IzHeap* heap)
    : m_heap(nullptr), m_array(nullptr), m_current(nullptr), m_capacity(0), m_depth(0) {
    if (capacity <= 0 || unsigned(capacity) > 0xFFFFFFFFu / sizeof(KfMatrixNNGL)) {
        // Capacity and depth stay 0 here, which makes Push and Pop refuse before they touch the
        // null array.
        return;
    }
    const unsigned bytes = unsigned(capacity) * sizeof(KfMatrixNNGL);
    void* data = heap ? heap->Alloc(bytes, HEAP_TAG) : IzHeapAlloc(bytes, HEAP_TAG);
    if (data == nullptr) {
        return;
    }
    m_heap = heap;
    m_array = static_cast<KfMatrixNNGL*>(data);
    m_current = m_array;
    m_capacity = capacity;
    KfUnitMatrix(m_current);
}

HyMatrixStack::~HyMatrixStack() {
    if (m_array) {
        if (m_heap) {
            m_heap->Free(m_array, HEAP_TAG);
        } else {
            IzHeapFree(m_array, HEAP_TAG);
        }
    }
}

KfMatrixNNGL* HyMatrixStack::Push() {
    // The identity entry takes one place, so capacity 4 allows three pushes: at depth 3, 3 + 1 >=
    // 4 refuses.
    if (m_depth + 1 >= m_capacity) {
        HyNotify(NOTIFY_LEVEL, CODE_OVERFLOW);
        return nullptr;
    }
    m_array[m_depth + 1] = *m_current;
    m_depth++;
    m_current = &m_array[m_depth];
    return m_current;
}

KfMatrixNNGL* HyMatrixStack::Pop() {
    if (m_depth <= 0) {
        HyNotify(NOTIFY_LEVEL, CODE_UNDERFLOW);
        return nullptr;
    }
    m_depth--;
    m_current = &m_array[m_depth];
    return m_current;
}
