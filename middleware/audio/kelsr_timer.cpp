/*
 * Keeps two kinds of sample clocks on linked lists whose links live in the timers themselves. A
 * KelSrTimerManager adds each sample count to its timers, and the head of its list serves as the
 * default clock. A KelAuTimerManager takes an absolute time instead and lets its timers count down
 * by the distance from their last update. The first manager owns its timers and destroys them,
 * while the second merely unlinks them.
 */
#include "middleware/audio/kelsr_timer.h"

#include "middleware/base/kel_error.h"

// Unlocked list of timers: append at the tail, unlink anywhere.
static bool _listAppend(KelListItem*& first, KelListItem*& last, KelListItem* item)
{
    if (item == nullptr)
        return false;
    // On a non-empty list the item must come with both links null and the old tail must end the
    // chain; otherwise the list is left as it was and false is returned.
    if (last != nullptr) {
        if (first == nullptr || last->next != nullptr || item->prev != nullptr || item->next != nullptr) {
            kelErr_Notify(0, "KelList: Internal Error1\n:");
            return false;
        }
        item->prev = last;
        item->next = nullptr;
        last->next = item;
        last = item;
        return true;
    }
    if (first != nullptr || item->prev != nullptr || item->next != nullptr) {
        kelErr_Notify(0, "KelList: Internal Error4\n:");
        return false;
    }
    item->prev = nullptr;
    item->next = nullptr;
    first = item;
    last = item;
    return true;
}

static bool _listContains(KelListItem* first, KelListItem* item)
{
    for (KelListItem* it = first; it != nullptr; it = it->next) {
        if (it == item)
            return true;
    }
    return false;
}

static void _listRemove(KelListItem*& first, KelListItem*& last, KelListItem* item)
{
    if (item == nullptr) {
        kelErr_Notify(0, "KelList: Internal Error5\n:");
        return;
    }
    // An item from outside the list is ignored without a report; unlinking it would overwrite this
    // list's ends with foreign links.
    if (!_listContains(first, item))
        return;
    if (item->prev != nullptr)
        item->prev->next = item->next;
    else
        first = item->next;
    if (item->next != nullptr)
        item->next->prev = item->prev;
    else
        last = item->prev;
    item->prev = nullptr;
    item->next = nullptr;
}

KelSrTimer* KelSrTimer::Create(_kelheap_struct* heap)
{
    KelSrTimer* t = new (heap, KEL_HEAP_TYPE_FIX, "KelSrTimer", 8) KelSrTimer();
    if (t == nullptr)
        kelErr_NotifyGeneric(0, "E06103102A", KEL_ERR_NO_MEMORY);
    return t;
}

void KelSrTimer::Destroy()
{
    delete this;
}

KelSrTimerManager* KelSrTimerManager::Create(_kelheap_struct* heap)
{
    KelSrTimerManager* m = new (heap, KEL_HEAP_TYPE_FIX, "KelSrTimerManager", 8) KelSrTimerManager();
    if (m == nullptr) {
        kelErr_NotifyGeneric(0, "E06103103A", KEL_ERR_NO_MEMORY);
        return nullptr;
    }
    m->heap_ = heap;
    m->AttachTimer(KelSrTimer::Create(heap));
    return m;
}

void KelSrTimerManager::Destroy()
{
    while (first_ != nullptr) {
        KelSrTimer* t = static_cast<KelSrTimer*>(first_);
        // Unlinked before it is destroyed, because the way to the next timer runs through this
        // one's links.
        _listRemove(first_, last_, t);
        t->Destroy();
    }
    delete this;
}

void KelSrTimerManager::AttachTimer(KelSrTimer* timer)
{
    if (timer != nullptr)
        _listAppend(first_, last_, timer);
}

void KelSrTimerManager::DetachTimer(KelSrTimer* timer)
{
    if (timer == nullptr || !_listContains(first_, timer))
        return;
    _listRemove(first_, last_, timer);
    timer->Destroy();
}

void KelSrTimerManager::Execute(int32_t samples)
{
    for (KelListItem* it = first_; it != nullptr; it = it->next)
        static_cast<KelSrTimer*>(it)->Execute(samples);
}

uint64_t KelSrTimerManager::GetDefaultTimerValue() const
{
    if (first_ == nullptr)
        return 0;
    return static_cast<KelSrTimer*>(first_)->GetValue();
}

KelAuTimer* KelAuTimer::Create(_kelheap_struct* heap)
{
    KelAuTimer* t = new (heap, KEL_HEAP_TYPE_TEMPORARY, "KelAuTimer", 8) KelAuTimer();
    if (t == nullptr)
        kelErr_NotifyGeneric(0, "E06103100A", KEL_ERR_NO_MEMORY);
    return t;
}

void KelAuTimer::Destroy()
{
    delete this;
}

void KelAuTimer::UpdateCounter(uint64_t now)
{
    // A lastTime_ of 0 means that no time is recorded yet. With counter_ 300 and lastTime_ 1000, a
    // now of 1256 leaves 44, and the count may go below zero. The unsigned subtraction survives a
    // 32-bit wrap: from 0xFFFFFFF0 to 0x100000010 is 32.
    if (lastTime_ != 0)
        counter_ = (int32_t)((uint32_t)counter_ - ((uint32_t)now - (uint32_t)lastTime_));
    lastTime_ = now;
}

KelAuTimerManager* KelAuTimerManager::Create(_kelheap_struct* heap)
{
    KelAuTimerManager* m = new (heap, KEL_HEAP_TYPE_FIX, "KelAuTimerManager", 8) KelAuTimerManager();
    if (m == nullptr)
        kelErr_NotifyGeneric(0, "E06103101A", KEL_ERR_NO_MEMORY);
    return m;
}

void KelAuTimerManager::Destroy()
{
    // The item is passed by value, so _listRemove can move first_ on while it unlinks the old
    // head.
    while (first_ != nullptr)
        _listRemove(first_, last_, first_);
    delete this;
}

void KelAuTimerManager::AttachTimer(KelAuTimer* timer)
{
    _listAppend(first_, last_, timer);
}

void KelAuTimerManager::DetachTimer(KelAuTimer* timer)
{
    _listRemove(first_, last_, timer);
}

void KelAuTimerManager::Execute(uint64_t now)
{
    for (KelListItem* it = first_; it != nullptr; it = it->next)
        static_cast<KelAuTimer*>(it)->Execute(now);
    executions_++;
}
