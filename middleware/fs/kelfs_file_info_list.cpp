/*
 * Keeps the open files in a doubly linked list with the newest entry at m_ListRoot, guarded by one
 * lock that Initialize must create first. The entries belong to the callers; the list links and
 * unlinks them but never allocates or frees one. The underscore helpers take no lock themselves
 * and are called between Enter and Leave. ShareFileInfo and RemoveAndCheckShared join a search and
 * a change in one hold of the lock, so that no other thread can alter the list between the two.
 */
#include "middleware/fs/kelfs_file_info_list.h"

#include <cstring>

#include "middleware/base/kel_cs.h"
#include "middleware/fs/kelfs_lock.h"

static KelFsFileInfoList::ListItem* m_ListRoot = nullptr;
static const KelFsLockMessages m_LockMessages = {"2006080301:Failed to enter critical section.",
                                                 "2006080302:Failed to leave critical section."};
static KelFsLock m_Lock(&m_LockMessages);
// The lock object is built inside this static block, so it needs no heap.
static unsigned char m_Buffer[64];
static int m_InitializationCount = 0;

void KelFsFileInfoList::Initialize(KelError& err)
{
    err = KEL_ERR_NONE;
    if (m_InitializationCount++ != 0)
        return;
    KelError e;
    m_Lock.cs = KelCsObj::Create(m_Buffer, (int32_t)sizeof(m_Buffer), e);
    if (m_Lock.cs == nullptr) {
        kelErr_Notify(0, "E2007012311:Can not create critical section object.");
        err = KEL_ERR_FAILURE;
        return;
    }
    // A first start expects an empty list. When entries are left over, the lock is taken down
    // again and the start fails, though it stays counted.
    if (m_ListRoot != nullptr) {
        kelErr_Notify(0, "E2007012301:Initialization has been called before the list cleared.");
        m_Lock.cs->Destroy(e);
        m_Lock.cs = nullptr;
        err = KEL_ERR_FAILURE;
    }
}

void KelFsFileInfoList::Finalize(KelError& err)
{
    err = KEL_ERR_NONE;
    if (m_InitializationCount-- != 1)
        return;
    if (m_Lock.cs != nullptr) {
        KelError e;
        m_Lock.cs->Destroy(e);
        m_Lock.cs = nullptr;
    }
    // Leftover entries are reported but stay linked, as their memory is the callers'; the next
    // first start will find them and fail.
    if (m_ListRoot != nullptr) {
        kelErr_Notify(0, "E2007012302:Finalization has been called before the list cleared.");
        err = KEL_ERR_FAILURE;
    }
}

bool KelFsFileInfoList::_matches(const ListItem* it, const char* fullPath, KelFs::FileMode mode,
                                 KelFs::FileAccess access)
{
    // Paths are compared byte by byte, so two spellings of one file do not match. An entry without
    // a path matches nothing.
    return it->mode == mode && it->access == access && it->path != nullptr && strcmp(it->path, fullPath) == 0;
}

KelFsFileInfoList::ListItem* KelFsFileInfoList::_find(const char* fullPath, KelFs::FileMode mode,
                                                      KelFs::FileAccess access)
{
    for (ListItem* it = m_ListRoot; it != nullptr; it = it->next)
        if (_matches(it, fullPath, mode, access))
            return it;
    return nullptr;
}

void KelFsFileInfoList::_add(ListItem* item)
{
    // The item must not be listed yet: linking the root a second time would make it its own
    // successor and the walks endless.
    item->prev = nullptr;
    item->next = m_ListRoot;
    if (m_ListRoot != nullptr)
        m_ListRoot->prev = item;
    m_ListRoot = item;
}

void KelFsFileInfoList::_remove(ListItem* item)
{
    // A listed entry either has a predecessor or is the root. An item that is neither is not
    // listed, and removing it changes nothing.
    if (item->prev == nullptr && m_ListRoot != item)
        return;
    if (item->prev != nullptr)
        item->prev->next = item->next;
    else
        m_ListRoot = item->next;
    if (item->next != nullptr)
        item->next->prev = item->prev;
    // Null links mark the item as unlisted for the test above and for the one in AddToList.
    item->prev = nullptr;
    item->next = nullptr;
}

int KelFsFileInfoList::_holds(void* handle)
{
    for (ListItem* it = m_ListRoot; it != nullptr; it = it->next)
        if (it->handle == handle)
            return 1;
    return 0;
}

int KelFsFileInfoList::GetFileInfo(const char* fullPath, KelFs::FileMode mode, KelFs::FileAccess access,
                                   void** handle, long long* size, KelError& err)
{
    // Set before the lock is tried, so that a failed Enter also leaves null and -1 behind.
    if (handle != nullptr)
        *handle = nullptr;
    if (size != nullptr)
        *size = -1;
    if (!m_Lock.Enter()) {
        m_Lock.Finish(err);
        return 0;
    }
    int found = 0;
    ListItem* it = fullPath != nullptr ? _find(fullPath, mode, access) : nullptr;
    if (it != nullptr) {
        if (handle != nullptr)
            *handle = it->handle;
        if (size != nullptr)
            *size = it->size;
        found = 1;
    }
    m_Lock.Finish(err);
    m_Lock.Leave();
    return found;
}

void KelFsFileInfoList::AddToList(ListItem* item, KelError& err)
{
    if (!m_Lock.Enter()) {
        m_Lock.Finish(err);
        return;
    }
    // The same test for an unlisted item as in _remove; adding a listed entry again is ignored.
    if (item != nullptr && item->prev == nullptr && m_ListRoot != item)
        _add(item);
    m_Lock.Finish(err);
    m_Lock.Leave();
}

void KelFsFileInfoList::RemoveFromList(ListItem* item, KelError& err)
{
    if (!m_Lock.Enter()) {
        m_Lock.Finish(err);
        return;
    }
    if (item != nullptr)
        _remove(item);
    m_Lock.Finish(err);
    m_Lock.Leave();
}

int KelFsFileInfoList::IsShared(void* handle, KelError& err)
{
    if (!m_Lock.Enter()) {
        m_Lock.Finish(err);
        return 0;
    }
    // The caller's own entry counts too while it is listed. RemoveAndCheckShared unlists it first
    // and so asks about the others only.
    int shared = _holds(handle);
    m_Lock.Finish(err);
    m_Lock.Leave();
    return shared;
}

int KelFsFileInfoList::ShareFileInfo(ListItem* item, KelError& err)
{
    if (!m_Lock.Enter()) {
        m_Lock.Finish(err);
        return 0;
    }
    int shared = 0;
    ListItem* it = nullptr;
    if (item != nullptr && item->path != nullptr)
        for (it = m_ListRoot; it != nullptr; it = it->next)
            if (it != item && it->io == item->io && _matches(it, item->path, item->mode, item->access))
                break;
    if (it != nullptr) {
        // Taking the handle and listing the item happen in one hold of the lock. A
        // RemoveAndCheckShared of the other entry therefore runs either earlier, and nothing
        // matches here, or later, and finds this item still holding the handle.
        item->handle = it->handle;
        item->size = it->size;
        _add(item);
        shared = 1;
    }
    m_Lock.Finish(err);
    m_Lock.Leave();
    return shared;
}

int KelFsFileInfoList::RemoveAndCheckShared(ListItem* item, KelError& err)
{
    if (!m_Lock.Enter()) {
        m_Lock.Finish(err);
        return 0;
    }
    int shared = 0;
    if (item != nullptr) {
        _remove(item);
        // _remove clears only the links, so the handle can still be compared. With two entries on
        // one handle, removing the first gives 1 and removing the second gives 0. A failed Enter
        // gives 0 as well.
        shared = _holds(item->handle);
    }
    m_Lock.Finish(err);
    m_Lock.Leave();
    return shared;
}
