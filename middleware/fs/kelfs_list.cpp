/*
 * Keeps a doubly linked list whose links live inside the items, with the list object itself built
 * in the caller's buffer. Create places the object and makes its lock in the work area inside it,
 * so Destroy must run before the buffer is reused. The add, remove and first-item calls enter the
 * lock, record a failure in it, and pass the result to err before leaving. Items stay owned by
 * their callers.
 */
#include "middleware/fs/kelfs_list.h"

static const KelFsLockMessages kelfs_list_lock = {"2007022321:Failed to enter critical section.",
                                                  "2007022322:Failed to leave critical section."};

KelFsList::KelFsList(void* buffer, int size)
    : first_(nullptr), last_(nullptr), buffer_(buffer), size_(size), lock_(&kelfs_list_lock)
{
}

KelFsList* KelFsList::Create(void* buffer, int size, KelError& err)
{
    err = KEL_ERR_NONE;
    if (buffer == nullptr) {
        kelErr_Notify(0, "E2007022310:Null pointer is passed.");
        err = KEL_ERR_INVALID_PARAM;
        return nullptr;
    }
    KelFsList* list = new (buffer, size, 4) KelFsList(buffer, size);
    if (list == nullptr) {
        kelErr_Notify(0, "E2007022311:Can not allocate memory.");
        err = KEL_ERR_NO_MEMORY;
        return nullptr;
    }
    KelError e;
    list->lock_.cs = KelCsObj::Create(list->csWork_, (int32_t)sizeof(list->csWork_), e);
    if (list->lock_.cs == nullptr) {
        kelErr_Notify(0, "E2007022312:Can not create critical section object.");
        err = KEL_ERR_FAILURE;
        list->~KelFsList();
        return nullptr;
    }
    return list;
}

void KelFsList::Destroy(KelError& err)
{
    err = KEL_ERR_NONE;
    if (lock_.cs != nullptr) {
        KelError e;
        // The critical section lives in csWork_ inside this object, so it ends before the
        // destructor runs.
        lock_.cs->Destroy(e);
        lock_.cs = nullptr;
    }
    this->~KelFsList();
}

void KelFsList::AddToList(KelListItem* item, KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return;
    }
    // The links alone can't reveal a sole item, whose prev and next are both null; comparing with
    // first_ catches that one.
    if (item == nullptr || item->prev != nullptr || item->next != nullptr || item == first_) {
        lock_.Fail("KelList: Internal Error1\n:");
    } else if (last_ == nullptr && first_ != nullptr) {
        lock_.Fail("KelList: Internal Error4\n:");
    } else {
        item->prev = last_;
        item->next = nullptr;
        if (last_ != nullptr)
            last_->next = item;
        else
            first_ = item;
        last_ = item;
    }
    // The error is kept in the lock, so it is handed to err before Leave lets another thread in.
    lock_.Finish(err);
    lock_.Leave();
}

void KelFsList::RemoveFromList(KelListItem* item, KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return;
    }
    if (item == nullptr) {
        // Has a predecessor or is the head: this is the test for being linked. Taking B out of A,
        // B, C joins A and C; taking out a sole item leaves first_ and last_ null.
        lock_.Fail("KelList: Internal Error5\n:");
    } else if (item->prev != nullptr || item == first_) {
        if (item->prev != nullptr)
            item->prev->next = item->next;
        else
            first_ = item->next;
        if (item->next != nullptr)
            item->next->prev = item->prev;
        else
            last_ = item->prev;
        item->prev = nullptr;
        item->next = nullptr;
    }
    lock_.Finish(err);
    lock_.Leave();
}

KelListItem* KelFsList::GetFirstItem(KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return nullptr;
    }
    // Only the read of first_ is locked. The caller has to make sure that the item is not
    // destroyed while it uses it.
    KelListItem* item = first_;
    lock_.Finish(err);
    lock_.Leave();
    return item;
}
