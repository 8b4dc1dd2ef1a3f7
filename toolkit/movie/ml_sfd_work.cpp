/*
 * Hands out work memory from registered sources and keeps a record of each live block. AllocWork
 * tries the registered memory areas, then the registered heaps, both in rising priority value, and
 * falls back to the system heap; a registered source's use_size grows by what was taken from it.
 * FreeWork finds the record by the pointer handed out and goes by its kind. The records also guard
 * the sources: a heap or area in which a live block starts cannot be unregistered.
 */
#include "toolkit/movie/ml_sfd_work.h"

#include <cstring>

#include "system/iz_error.h"
#include "system/iz_heap.h"

namespace {

uintptr_t _address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Unlinks an entry of a doubly linked list with head *head.
template <class Entry> void _unlink(Entry** head, Entry* entry) {
    if (entry->prev) {
        entry->prev->next = entry->next;
    } else {
        *head = entry->next;
    }
    if (entry->next) {
        entry->next->prev = entry->prev;
    }
    // The links are cleared because an entry may live on: re-registration takes it out here and
    // inserts it again at its new priority.
    entry->next = nullptr;
    entry->prev = nullptr;
}

// Inserts before the first entry of a higher priority value.
template <class Entry> void _insertByPriority(Entry** head, Entry* entry) {
    Entry* prev = nullptr;
    Entry* at = *head;
    // Equal priorities are passed over, so they keep their order of registration: a new 2 in the
    // list 1, 2, 3 goes between 2 and 3.
    while (at && at->priority <= entry->priority) {
        prev = at;
        at = at->next;
    }
    entry->prev = prev;
    entry->next = at;
    if (at) {
        at->prev = entry;
    }
    if (prev) {
        prev->next = entry;
    } else {
        *head = entry;
    }
}

template <class Entry> Entry* _newEntry() {
    Entry* entry = static_cast<Entry*>(IzHeapAlloc(sizeof(Entry), 0));
    if (entry) {
        // Zeroing matters for use_size, which registration never sets and which has to start at 0.
        std::memset(entry, 0, sizeof(Entry));
    }
    return entry;
}

}  // namespace

MlSfdWork::MlSfdWork() : m_heaps(nullptr), m_memories(nullptr), m_allocs(nullptr) { SetTypeTag(ML_SFD_TAG_WORK); }

// The control's player resources go first, while FreeWork still exists here.
MlSfdWork::~MlSfdWork() {
    DestorySfdResource();
    if (m_allocs) {
        IzPrint("[mlsfd]err: exist allocate work.\n");
    }
    UnregistHeap();
    UnregistMemory();
}

// A heap counts as used when a recorded block starts inside its half-open range: with area 0x1000
// and size 0x400, a block at 0x13F0 counts and one at 0x1400 does not.
int MlSfdWork::_isUse(const MlSfdHeapInfo* entry) const {
    uintptr_t start = _address(entry->heap->GetArea());
    uintptr_t end = start + entry->heap->GetSize(0);
    for (const MlSfdAllocInfo* r = m_allocs; r; r = r->next) {
        if (_address(r->block) >= start && _address(r->block) < end) {
            return 1;
        }
    }
    return 0;
}

int MlSfdWork::_isUse(const MlSfdMemInfo* entry) const {
    uintptr_t start = _address(entry->buffer);
    uintptr_t end = start + entry->size;
    for (const MlSfdAllocInfo* r = m_allocs; r; r = r->next) {
        if (_address(r->block) >= start && _address(r->block) < end) {
            return 1;
        }
    }
    return 0;
}

// Each limit is cut to the one before it: a heap of 1000 bytes with max_sum 5000, max_one 2000 and
// min_one 1500 ends with 1000 for all three. A heap already in the list gets the new limits and
// priority but keeps its use_size.
int MlSfdWork::RegistHeap(IzHeap* heap, unsigned max_sum, unsigned max_one, unsigned min_one, unsigned priority) {
    if (!heap) {
        return 0;
    }
    unsigned heap_size = heap->GetSize(0);
    if (max_sum > heap_size) {
        max_sum = heap_size;
    }
    if (max_one > max_sum) {
        max_one = max_sum;
    }
    if (min_one > max_one) {
        min_one = max_one;
    }
    if (max_sum == 0 || max_one == 0) {
        return 0;
    }
    MlSfdHeapInfo* entry = m_heaps;
    while (entry && entry->heap != heap) {
        entry = entry->next;
    }
    if (entry) {
        _unlink(&m_heaps, entry);
    } else {
        entry = _newEntry<MlSfdHeapInfo>();
        if (!entry) {
            return 0;
        }
        entry->heap = heap;
    }
    entry->max_sum = max_sum;
    entry->max_one = max_one;
    entry->min_one = min_one;
    entry->priority = priority;
    _insertByPriority(&m_heaps, entry);
    return 1;
}

int MlSfdWork::RegistMemory(void* buffer, unsigned size, unsigned max_one, unsigned min_one, unsigned priority) {
    if (max_one > size) {
        max_one = size;
    }
    if (min_one > max_one) {
        min_one = max_one;
    }
    if (!buffer || size == 0 || max_one == 0) {
        return 0;
    }
    MlSfdMemInfo* entry = m_memories;
    while (entry && entry->buffer != buffer) {
        entry = entry->next;
    }
    if (entry) {
        // A known buffer may change size only to more than is in use: with 512 bytes used, 512 is
        // refused and 513 accepted. A refusal leaves the entry as it was, still linked.
        if (size <= entry->use_size) {
            return 0;
        }
        _unlink(&m_memories, entry);
    } else {
        entry = _newEntry<MlSfdMemInfo>();
        if (!entry) {
            return 0;
        }
        entry->buffer = buffer;
    }
    entry->size = size;
    entry->max_one = max_one;
    entry->min_one = min_one;
    entry->priority = priority;
    _insertByPriority(&m_memories, entry);
    return 1;
}

int MlSfdWork::UnregistHeap(IzHeap* heap) {
    MlSfdHeapInfo* entry = m_heaps;
    while (entry && entry->heap != heap) {
        entry = entry->next;
    }
    // An unknown heap counts as success, since the wanted state already holds; 0 is kept for a
    // heap still in use.
    if (!entry) {
        return 1;
    }
    if (_isUse(entry)) {
        IzPrint("[mlsfd]err: UnregistHeap fail.\n");
        return 0;
    }
    _unlink(&m_heaps, entry);
    IzHeapFree(entry, 0);
    return 1;
}

int MlSfdWork::UnregistMemory(void* buffer) {
    MlSfdMemInfo* entry = m_memories;
    while (entry && entry->buffer != buffer) {
        entry = entry->next;
    }
    if (!entry) {
        return 1;
    }
    if (_isUse(entry)) {
        IzPrint("[mlsfd]err: UnregistMemory fail.\n");
        return 0;
    }
    _unlink(&m_memories, entry);
    IzHeapFree(entry, 0);
    return 1;
}

int MlSfdWork::UnregistHeap() {
    // Each success removes the head, so the loop ends; the first source in use stops it and the
    // rest stay registered.
    while (m_heaps) {
        if (!UnregistHeap(m_heaps->heap)) {
            return 0;
        }
    }
    return 1;
}

int MlSfdWork::UnregistMemory() {
    while (m_memories) {
        if (!UnregistMemory(m_memories->buffer)) {
            return 0;
        }
    }
    return 1;
}

// Returns 1 when no registered source takes a single block of this size, which includes having no
// source at all. Only max_one is compared, so a 0 does not promise that enough room is left.
int MlSfdWork::IsWorkDivide(unsigned size) {
    for (const MlSfdMemInfo* entry = m_memories; entry; entry = entry->next) {
        if (entry->max_one >= size) {
            return 0;
        }
    }
    for (const MlSfdHeapInfo* entry = m_heaps; entry; entry = entry->next) {
        if (entry->max_one >= size) {
            return 0;
        }
    }
    return 1;
}

void MlSfdWork::_pushAlloc(MlSfdAllocInfo* record) {
    record->prev = nullptr;
    record->next = m_allocs;
    if (m_allocs) {
        m_allocs->prev = record;
    }
    m_allocs = record;
}

void* MlSfdWork::AllocWork(unsigned size, unsigned align) {
    // The record is made before any memory is taken, so running out of room for it leaves nothing
    // to give back.
    MlSfdAllocInfo* record = _newEntry<MlSfdAllocInfo>();
    if (!record) {
        return nullptr;
    }
    // The masks below need a power of two, and 1 leaves addresses unchanged.
    if (align == 0) {
        align = 1;
    }
    for (MlSfdMemInfo* entry = m_memories; entry; entry = entry->next) {
        if (size < entry->min_one || size > entry->max_one) {
            continue;
        }
        uintptr_t start = _address(entry->buffer) + entry->use_size;
        // With the buffer at 0x1000, 4 bytes used and align 16, start is 0x1004 and aligned
        // 0x1010; a 100-byte request then consumes 112 bytes with its 12 of padding.
        uintptr_t aligned = (start + align - 1) & ~static_cast<uintptr_t>(align - 1);
        uint64_t consumed = uint64_t(size) + (aligned - start);
        if (uint64_t(entry->use_size) + consumed > entry->size) {
            continue;
        }
        record->kind = ML_SFD_WORK_USER_AREA;
        record->block = reinterpret_cast<void*>(start);
        record->pointer = reinterpret_cast<void*>(aligned);
        record->size = size;
        record->work_size = static_cast<uint32_t>(consumed);
        entry->use_size += record->work_size;
        _pushAlloc(record);
        return record->pointer;
    }
    for (MlSfdHeapInfo* entry = m_heaps; entry; entry = entry->next) {
        unsigned heap_align = entry->heap->GetAlign(0);
        if (heap_align == 0) {
            heap_align = 1;
        }
        // Size 100 on a heap aligned to 16 rounds to 112. If the caller wants 32, another 32 bytes
        // are added as room to move the pointer up, which makes 144.
        uint64_t rounded = (uint64_t(size) + heap_align - 1) / heap_align * heap_align;
        if (heap_align < align) {
            rounded += align;
        }
        // The sum is formed in 64 bits so it cannot wrap, and passing this test also means that
        // rounded fits the 32-bit cast in the call below.
        if (size < entry->min_one || size > entry->max_one || uint64_t(entry->use_size) + rounded > entry->max_sum) {
            continue;
        }
        void* block = entry->heap->Alloc(static_cast<unsigned>(rounded), 0);
        if (!block) {
            continue;
        }
        record->kind = ML_SFD_WORK_USER_HEAP;
        record->block = block;
        record->pointer =
            reinterpret_cast<void*>((_address(block) + align - 1) & ~static_cast<uintptr_t>(align - 1));
        record->size = size;
        record->work_size = static_cast<uint32_t>(rounded);
        entry->use_size += record->work_size;
        _pushAlloc(record);
        return record->pointer;
    }
    // Last resort when no registered source fits; no limits apply here, and block and pointer are
    // the same.
    void* block = IzHeapAlign(size, align, 0);
    if (!block) {
        // The record is not linked yet, so on failure it is simply freed.
        IzHeapFree(record, 0);
        IzPrint("[mlsfd]err: work alloc fail.<%u byte>\n", size);
        return nullptr;
    }
    record->kind = ML_SFD_WORK_SYSTEM_HEAP;
    record->block = block;
    record->pointer = block;
    record->size = size;
    record->work_size = size;
    _pushAlloc(record);
    return block;
}

// The pointer must be exactly the one AllocWork returned; null or an address inside a block finds
// no record, logs a warning and returns 0.
int MlSfdWork::FreeWork(void* p) {
    MlSfdAllocInfo* record = m_allocs;
    while (record && record->pointer != p) {
        record = record->next;
    }
    if (!record) {
        IzPrint("[mlsfd]war: request ptr(%p) is not exist.\n", p);
        return 0;
    }
    if (record->kind == ML_SFD_WORK_SYSTEM_HEAP) {
        IzHeapFree(record->block, 0);
    } else if (record->kind == ML_SFD_WORK_USER_HEAP) {
        for (MlSfdHeapInfo* entry = m_heaps; entry; entry = entry->next) {
            uintptr_t start = _address(entry->heap->GetArea());
            if (_address(p) >= start && _address(p) < start + entry->heap->GetSize(0)) {
                // The record does not name its heap, so the address range finds it. The heap gets
                // back the block it gave, as p may have been moved up for alignment, and use_size
                // drops by the same work_size that was added.
                entry->heap->Free(record->block, 0);
                entry->use_size -= record->work_size;
                break;
            }
        }
    } else {
        for (MlSfdMemInfo* entry = m_memories; entry; entry = entry->next) {
            if (_address(p) >= _address(entry->buffer) && _address(p) < _address(entry->buffer) + entry->size) {
                entry->use_size -= record->work_size;
                break;
            }
        }
    }
    _unlink(&m_allocs, record);
    IzHeapFree(record, 0);
    return 1;
}
