// Synchronised voice start: a group holds its voices back, once their data
// has arrived, until every voice of the group has data, the group has been
// activated and the voices of an earlier group (its causers) have stopped.
#pragma once
#include <cstdint>

#include "middleware/base/kel_allocator.h"
#include "middleware/fs/kelfs_list.h"

class KelSrVoiceRegSlave;

// A list entry that points at an object it does not own; allocated as a
// temporary block from the heap it records.
struct KelListItemWithHeap : KelListItem {
    _kelheap_struct* heap;
    void* object;
};

// Entry lists of KelListItemWithHeap: head, tail and count.
struct KelSrRefList {
    KelListItem* head = nullptr;
    KelListItem* tail = nullptr;
    uint32_t count = 0;

    // 0 when the entry cannot be allocated.
    int32_t Append(_kelheap_struct* heap, void* object);
    // Removes every entry of the object; returns how many.
    uint32_t RemoveAll(void* object);
    void Clear();
    static void* ObjectOf(const KelListItem* item) { return static_cast<const KelListItemWithHeap*>(item)->object; }
};

class KelSrVocRegSync : public KelAllocator {
public:
    // Null ("E08021900" with -3) when memory runs out.
    static KelSrVocRegSync* Create(_kelheap_struct* heap, uint32_t id);
    // The voices registered in the existing group become the new group's
    // causers; null ("E08022600" with -3, or a failed registration).
    static KelSrVocRegSync* Create(_kelheap_struct* heap, uint32_t id, KelSrVocRegSync* existing);
    virtual ~KelSrVocRegSync() {}

    int32_t Initialize() { return 1; }
    int32_t Register(KelSrVoiceRegSlave* slave);
    int32_t RegisterAsCauser(KelSrVoiceRegSlave* slave);
    int32_t RegisterCausersFromExistingSync(KelSrVocRegSync* existing);
    void Invalidate(KelSrVoiceRegSlave* slave);
    void Activate();
    int32_t IsActivated() const { return activated_; }
    int32_t IsSynchronized() const;
    int32_t IsAllInvalidated() const;
    uint32_t GetId() const;
    // Synchronised once activated, every registered voice has its data
    // (last status 3) and every causer has stopped (last status 1).
    void Execute();
    // Drops one reference; the last one frees the group.
    void Release();

    uint32_t GetNumRegistered() const { return registered_.count; }
    uint32_t GetNumCausers() const { return causers_.count; }
    int32_t GetReferenceCount() const { return refCount_; }

private:
    KelSrVocRegSync(_kelheap_struct* heap, uint32_t id) : heap_(heap), id_(id) {}
    void Finalize();

    _kelheap_struct* heap_;
    int32_t refCount_ = 1;
    uint32_t id_;
    int32_t activated_ = 0;
    int32_t synchronized_ = 0;
    KelSrRefList causers_;
    KelSrRefList registered_;
};
