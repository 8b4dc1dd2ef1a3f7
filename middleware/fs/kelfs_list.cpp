#include "middleware/fs/kelfs_list.h"

KelFsList::KelFsList(void* buffer, int size)
    : first_(nullptr), last_(nullptr), buffer_(buffer), size_(size), cs_(nullptr), error_(0)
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
    list->cs_ = KelCsObj::Create(list->csWork_, (int32_t)sizeof(list->csWork_), e);
    if (list->cs_ == nullptr) {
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
    if (cs_ != nullptr) {
        KelError e;
        cs_->Destroy(e);
        cs_ = nullptr;
    }
    this->~KelFsList();
}

bool KelFsList::_enter()
{
    KelError e;
    cs_->Enter(e);
    if (e != KEL_ERR_NONE) {
        kelErr_Notify(0, "2007022321:Failed to enter critical section.");
        if (error_ == 0)
            error_ = e;
        return false;
    }
    return true;
}

void KelFsList::_leave()
{
    KelError e;
    cs_->Leave(e);
    if (e != KEL_ERR_NONE) {
        kelErr_Notify(0, "2007022322:Failed to leave critical section.");
        if (error_ == 0)
            error_ = e;
    }
}

// Hands the first error since the last operation to the caller and clears it.
void KelFsList::_finish(KelError& err)
{
    err = error_;
    error_ = 0;
}

void KelFsList::AddToList(KelListItem* item, KelError& err)
{
    if (!_enter()) {
        _finish(err);
        return;
    }
    if (item == nullptr || item->prev != nullptr || item->next != nullptr || item == first_) {
        kelErr_Notify(0, "KelList: Internal Error1\n:");
        error_ = KEL_ERR_FAILURE;
    } else if (last_ == nullptr && first_ != nullptr) {
        kelErr_Notify(0, "KelList: Internal Error4\n:");
        error_ = KEL_ERR_FAILURE;
    } else {
        item->prev = last_;
        item->next = nullptr;
        if (last_ != nullptr)
            last_->next = item;
        else
            first_ = item;
        last_ = item;
    }
    _finish(err);
    _leave();
}

void KelFsList::RemoveFromList(KelListItem* item, KelError& err)
{
    if (!_enter()) {
        _finish(err);
        return;
    }
    if (item == nullptr) {
        kelErr_Notify(0, "KelList: Internal Error5\n:");
        error_ = KEL_ERR_FAILURE;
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
    _finish(err);
    _leave();
}

KelListItem* KelFsList::GetFirstItem(KelError& err)
{
    if (!_enter()) {
        _finish(err);
        return nullptr;
    }
    KelListItem* item = first_;
    _finish(err);
    _leave();
    return item;
}
