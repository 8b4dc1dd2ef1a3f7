/*
 * Decides when a group of voices may start together. Slaves sit in two lists, the registered ones
 * waiting to start and the causers that must have stopped first; Execute polls both after
 * activation and latches the result. The group is reference counted: it starts at one, a list
 * entry adds one, Invalidate takes entries and their counts back, and Release deletes the group
 * when the count falls below one.
 */
#include "middleware/audio/kelsr_vocreg_sync.h"

#include "middleware/audio/kelsr_vocreg.h"
#include "middleware/audio/kelsr_vocreg_slave.h"
#include "middleware/base/kel_error.h"

int32_t KelSrRefList::Append(_kelheap_struct* heap, void* object)
{
    KelListItemWithHeap* item = (KelListItemWithHeap*)kelHeap_AllocTemporary(heap, sizeof(KelListItemWithHeap),
                                                                              "KelListItemWithHeap", 4);
    if (item == nullptr)
        return 0;
    // The entry keeps its heap so that RemoveAll and Clear can free it without being told where it
    // came from.
    item->heap = heap;
    item->object = object;
    kelSrList_Append(head, tail, item);
    count++;
    return 1;
}

uint32_t KelSrRefList::RemoveAll(void* object)
{
    uint32_t removed = 0;
    KelListItem* i = head;
    while (i != nullptr) {
        // Read before the entry may be freed; after that, i can no longer be followed.
        KelListItem* next = i->next;
        if (ObjectOf(i) == object) {
            kelSrList_Unlink(head, tail, i);
            KelListItemWithHeap* h = static_cast<KelListItemWithHeap*>(i);
            kelHeap_Free(h->heap, h);
            count--;
            removed++;
        }
        i = next;
    }
    return removed;
}

void KelSrRefList::Clear()
{
    while (head != nullptr) {
        KelListItemWithHeap* h = static_cast<KelListItemWithHeap*>(head);
        head = head->next;
        kelHeap_Free(h->heap, h);
    }
    tail = nullptr;
    count = 0;
}

KelSrVocRegSync* KelSrVocRegSync::Create(_kelheap_struct* heap, uint32_t id)
{
    KelSrVocRegSync* s = new (heap, KEL_HEAP_TYPE_TEMPORARY, "VocRegSync", 4) KelSrVocRegSync(heap, id);
    if (s == nullptr) {
        kelErr_NotifyGeneric(0, "E08021900", KEL_ERR_NO_MEMORY);
        return nullptr;
    }
    s->Initialize();
    return s;
}

KelSrVocRegSync* KelSrVocRegSync::Create(_kelheap_struct* heap, uint32_t id, KelSrVocRegSync* existing)
{
    KelSrVocRegSync* s = new (heap, KEL_HEAP_TYPE_TEMPORARY, "VocRegSync", 4) KelSrVocRegSync(heap, id);
    if (s == nullptr) {
        kelErr_NotifyGeneric(0, "E08022600", KEL_ERR_NO_MEMORY);
        return nullptr;
    }
    s->Initialize();
    if (!s->RegisterCausersFromExistingSync(existing)) {
        s->Release();
        return nullptr;
    }
    return s;
}

int32_t KelSrVocRegSync::Register(KelSrVoiceRegSlave* slave)
{
    if (!registered_.Append(heap_, slave)) {
        kelErr_NotifyGeneric(0, "E08043000B", KEL_ERR_NO_MEMORY);
        return 0;
    }
    refCount_++;
    return 1;
}

int32_t KelSrVocRegSync::RegisterAsCauser(KelSrVoiceRegSlave* slave)
{
    if (!causers_.Append(heap_, slave)) {
        kelErr_NotifyGeneric(0, "E08043000B", KEL_ERR_NO_MEMORY);
        return 0;
    }
    refCount_++;
    return 1;
}

int32_t KelSrVocRegSync::RegisterCausersFromExistingSync(KelSrVocRegSync* existing)
{
    if (existing == nullptr)
        return 1;
    for (KelListItem* i = existing->registered_.head; i != nullptr; i = i->next) {
        KelSrVoiceRegSlave* slave = static_cast<KelSrVoiceRegSlave*>(KelSrRefList::ObjectOf(i));
        // A refused attach stops before a causer entry is made, so nothing is counted for that
        // slave.
        if (slave->AttachSync(this) && RegisterAsCauser(slave))
            continue;
        // One failure undoes the whole registration. The loop also visits slaves not reached yet;
        // RemoveAll finds no entry for them, so the count stays right.
        for (KelListItem* j = existing->registered_.head; j != nullptr; j = j->next) {
            KelSrVoiceRegSlave* s = static_cast<KelSrVoiceRegSlave*>(KelSrRefList::ObjectOf(j));
            Invalidate(s);
            s->DetachSync(this);
        }
        return 0;
    }
    return 1;
}

void KelSrVocRegSync::Invalidate(KelSrVoiceRegSlave* slave)
{
    // A removed entry gives back the one reference it added: a slave held once in each list takes
    // the count from 3 to 1.
    refCount_ -= (int32_t)causers_.RemoveAll(slave);
    refCount_ -= (int32_t)registered_.RemoveAll(slave);
}

void KelSrVocRegSync::Activate() { activated_ = 1; }

int32_t KelSrVocRegSync::IsSynchronized() const { return synchronized_; }

int32_t KelSrVocRegSync::IsAllInvalidated() const
{
    // Without the activation test a new group, whose lists are still empty, would already count as
    // invalidated.
    return activated_ && causers_.count == 0 && registered_.count == 0 ? 1 : 0;
}

uint32_t KelSrVocRegSync::GetId() const { return id_; }

void KelSrVocRegSync::Execute()
{
    // An empty list passes its check, so an activated group without causers waits only for its
    // registered voices.
    if (!activated_ || synchronized_)
        return;
    for (KelListItem* i = registered_.head; i != nullptr; i = i->next)
        if (static_cast<KelSrVoiceRegSlave*>(KelSrRefList::ObjectOf(i))->GetLastStatus() != 3)
            return;
    for (KelListItem* i = causers_.head; i != nullptr; i = i->next)
        if (static_cast<KelSrVoiceRegSlave*>(KelSrRefList::ObjectOf(i))->GetLastStatus() != 1)
            return;
    synchronized_ = 1;
}

void KelSrVocRegSync::Finalize()
{
    causers_.Clear();
    registered_.Clear();
}

void KelSrVocRegSync::Release()
{
    if (--refCount_ < 1) {
        Finalize();
        delete this;
    }
}
