/*
 * Turns the listing of a group into load requests spread over a pool of loaders. LoadBulk gets the
 * entries from the core, checks them against the buffer and only prepares the load; the requests
 * go out from GetStatus, so the caller has to keep polling. Each poll runs _step, which sends the
 * first requests in phase 0, and in phase 1 collects finished loaders through _check and gives
 * them further entries. LoadBulk and GetStatus hold a lock borrowed from the first pool loader,
 * while the other methods use the fields without it.
 */
#include "middleware/fs/kelfs_group_loader.h"

#include <cstring>

#include "middleware/fs/kelfs_kpkcore.h"
#include "middleware/fs/kelfs_manager_kpk_common.h"

KelFsGroupLoaderCommon* KelFsGroupLoaderCommon::Create(_kelheap_struct* heap, KelFsManagerKpkCommon* manager,
                                                       KpkCore* core, KelError& err)
{
    err = KEL_ERR_NONE;
    LoaderPool* pool = heap != nullptr ? (LoaderPool*)kelHeap_AllocFix(heap, (int32_t)(sizeof(LoaderPool) * POOL_SIZE),
                                                                       "KelFsGroupLoaderCommon::LoaderPool", 4)
                                       : nullptr;
    if (pool == nullptr) {
        kelErr_Notify(0, "E200806190:Cannot create LoaderPool.");
        err = KEL_ERR_NO_MEMORY;
        return nullptr;
    }
    int made = 0;
    for (int i = 0; i < POOL_SIZE; i++) {
        KelError e;
        pool[i].entries = 0;
        // made equals i only until a creation fails, so the loaders fill the front of the pool. If
        // the one at i = 3 comes back null, made stays 3, slots 3 to 7 become unavailable and the
        // warning below is given once.
        pool[i].loader = made == i ? KelFsLoader::Create(heap, e) : nullptr;
        pool[i].state = pool[i].loader != nullptr ? POOL_FREE : POOL_UNAVAILABLE;
        if (pool[i].loader != nullptr) {
            made++;
        } else if (i == 0) {
            // Slot 0 cannot be missing, because its loader supplies the lock of the whole group
            // loader.
            kelHeap_Free(heap, pool);
            kelErr_Notify(0, "E200804280:Cannot create Loader.");
            err = KEL_ERR_FAILURE;
            return nullptr;
        } else if (made == i) {
            kelErr_Notify(1, "W200806191:Cannot create Loader.");
        }
        if (e != KEL_ERR_NONE)
            err = e;
    }
    KelFsGroupLoaderCommon* g =
        err == KEL_ERR_NONE ? new (heap, KEL_HEAP_TYPE_FIX, "KelFsGroupLoaderCommon", 4) KelFsGroupLoaderCommon()
                            : nullptr;
    // Reached when a loader's Create reported an error or the object could not be allocated. The
    // loaders are destroyed before the array that holds their pointers.
    if (g == nullptr) {
        KelError e;
        for (int i = 0; i < POOL_SIZE; i++)
            if (pool[i].loader != nullptr)
                pool[i].loader->Destroy(e);
        kelHeap_Free(heap, pool);
        kelErr_Notify(0, "E200804281:Cannot create GroupLoader.");
        if (err == KEL_ERR_NONE)
            err = KEL_ERR_NO_MEMORY;
        return nullptr;
    }
    g->poolSize_ = made;
    g->manager_ = manager;
    g->heap_ = heap;
    g->core_ = core;
    g->pool_ = pool;
    // Borrowed, not owned: it is usable only as long as the loader in slot 0 lives.
    g->cs_ = static_cast<KelFsLoaderCommon*>(pool[0].loader)->GetCriticalSection();
    return g;
}

void KelFsGroupLoaderCommon::Destroy(KelFsGroupLoaderCommon* loader, KelError& err)
{
    err = KEL_ERR_NONE;
    if (loader == nullptr) {
        kelErr_Notify(0, "E200804282:GroupLoader is NULL.");
        err = KEL_ERR_FAILURE;
        return;
    }
    KelError e;
    // Leaves the manager's list first, so that the list does not hold an object whose pool is
    // already gone.
    if (loader->manager_ != nullptr)
        loader->manager_->RemoveFromGroupLoaderList(loader, e);
    for (int i = 0; i < POOL_SIZE; i++)
        if (loader->pool_[i].loader != nullptr)
            loader->pool_[i].loader->Destroy(e);
    kelHeap_Free(loader->heap_, loader->pool_);
    delete loader;
}

void KelFsGroupLoaderCommon::LimitPool(int n)
{
    KelError e;
    // At least slot 0 is kept, even for n of 0 or less, since cs_ belongs to its loader. A busy
    // loader is kept as well, whatever its slot.
    for (int i = n < 1 ? 1 : n; i < POOL_SIZE; i++) {
        if (pool_[i].loader != nullptr && pool_[i].state == POOL_FREE) {
            pool_[i].loader->Destroy(e);
            pool_[i].loader = nullptr;
            pool_[i].state = POOL_UNAVAILABLE;
        }
    }
    // Counted anew instead of set to n, because busy loaders past n may have stayed and some slots
    // may have been empty before.
    poolSize_ = 0;
    for (int i = 0; i < POOL_SIZE; i++)
        poolSize_ += pool_[i].loader != nullptr;
}

bool KelFsGroupLoaderCommon::_enter()
{
    // Preset to a failure, so that a missing lock counts as not entered. _leave may follow only a
    // successful _enter.
    KelError e = KEL_ERR_FAILURE;
    if (cs_ != nullptr)
        cs_->Enter(e);
    return e == KEL_ERR_NONE;
}

void KelFsGroupLoaderCommon::_leave()
{
    KelError e;
    cs_->Leave(e);
}

void KelFsGroupLoaderCommon::SetGroupName(const char* group, const char* attribute, KelError& err)
{
    err = KEL_ERR_NONE;
    // Only the pointers are kept, so both strings must stay valid while this loader uses them. The
    // cached count and size belong to the old group and are dropped, so SetNumberOfGroupFiles and
    // SetGroupDataSize must come after this call.
    group_ = group;
    attribute_ = attribute;
    numGroupFiles_ = -1;
    groupDataSize_ = -1;
}

const char* KelFsGroupLoaderCommon::GetGroupName(KelError& err)
{
    err = KEL_ERR_NONE;
    return group_;
}

const char* KelFsGroupLoaderCommon::GetAttributeName(KelError& err)
{
    err = KEL_ERR_NONE;
    return attribute_;
}

void KelFsGroupLoaderCommon::SetNumberOfGroupFiles(int count, KelError& err)
{
    err = KEL_ERR_NONE;
    // A count needs a group or an attribute to belong to. Once set, it is what
    // GetNumberOfGroupFiles returns, without asking the manager.
    if ((group_ == nullptr && attribute_ == nullptr) || count < 0)
        err = KEL_ERR_FAILURE;
    else
        numGroupFiles_ = count;
}

void KelFsGroupLoaderCommon::SetGroupDataSize(long long size, KelError& err)
{
    err = KEL_ERR_NONE;
    if ((group_ == nullptr && attribute_ == nullptr) || size < 0)
        err = KEL_ERR_FAILURE;
    else
        groupDataSize_ = size;
}

int KelFsGroupLoaderCommon::GetNumberOfGroupFiles(KelError& err)
{
    err = KEL_ERR_NONE;
    if (numGroupFiles_ >= 0)
        return numGroupFiles_;
    KelError e;
    int n = manager_->GetNumberOfGroupFiles(group_, attribute_, e);
    // Only a good answer is cached; after an error the next call asks the manager again.
    if (e == KEL_ERR_NONE)
        numGroupFiles_ = n;
    err = e;
    return n;
}

long long KelFsGroupLoaderCommon::GetTotalGroupDataSize(KelError& err)
{
    err = KEL_ERR_NONE;
    if (groupDataSize_ >= 0)
        return groupDataSize_;
    KelError e;
    long long size = manager_->GetTotalGroupDataSize(group_, attribute_, e);
    if (e == KEL_ERR_NONE)
        groupDataSize_ = size;
    err = e;
    return size;
}

int KelFsGroupLoaderCommon::LoadBulk(void* buffer, long long bufferSize, KelFsManagerKpk::GroupFileInfo* entries,
                                     int count, KelError& err)
{
    err = KEL_ERR_NONE;
    if (buffer == nullptr) {
        kelErr_Notify(0, "E200804283:buffer is NULL.");
        err = KEL_ERR_FAILURE;
        return -1;
    }
    if (!_enter()) {
        err = KEL_ERR_FAILURE;
        return -1;
    }
    int result = -1;
    // A running load is left as it is: its status, entries and position do not change.
    if (status_ == STATUS_LOADING) {
        err = KEL_ERR_FAILURE;
    } else {
        // Stays -1 for a null or empty entry array, which then ends in the error for zero files
        // below.
        int n = -1;
        if (entries != nullptr && count > 0)
            n = core_->GetGroupFileInfos(group_, attribute_, buffer, entries, count, 0);
        // The members are written at their listed places: every one must
        // lie inside the buffer.
        bool fits = bufferSize >= 0;
        // Each entry's offset plus its size is checked. In a buffer of 1000 bytes, an entry at
        // offset 900 may have 100 bytes but not 101. A negative bufferSize fails without a look at
        // the entries.
        for (int i = 0; fits && i < n; i++)
            fits = (long long)(entries[i].location - (uintptr_t)buffer) + entries[i].size <= bufferSize;
        if (n > 0 && !fits) {
            kelErr_Notify(0, "E200805141:Group data does not fit the buffer.");
            status_ = STATUS_ERROR;
            err = KEL_ERR_FAILURE;
        } else if (n <= 0) {
            kelErr_Notify(0, "E200805140:Number of loading files is zero.");
            status_ = STATUS_ERROR;
            err = KEL_ERR_FAILURE;
        } else {
            // The array is kept by pointer and read again as requests go out, so the caller must
            // leave it in place and unchanged during the load.
            entries_ = entries;
            numEntries_ = n;
            bufferSize_ = bufferSize;
            nextEntry_ = 0;
            loaded_ = 0;
            phase_ = 0;
            status_ = STATUS_LOADING;
            result = n;
        }
    }
    _leave();
    return result;
}

int KelFsGroupLoaderCommon::_issue()
{
    int issued = 0;
    while (nextEntry_ < numEntries_) {
        int slot = -1;
        for (int i = 0; i < POOL_SIZE && slot < 0; i++)
            if (pool_[i].state == POOL_FREE)
                slot = i;
        if (slot < 0)
            break;
        int first = nextEntry_;
        int last = first;
        // A contiguous value of 1 ties an entry to the one after it, so the run ends at the first
        // entry without it or at the end of the list.
        while (last + 1 < numEntries_ && entries_[last].contiguous == 1)
            last++;
        const KelFsManagerKpk::GroupFileInfo& a = entries_[first];
        // Measured from address to address, so that one read covers the whole run. With a first
        // entry at offset 0 and a last one at offset 300 with 200 bytes, the request is for 500
        // bytes.
        long long size = (long long)entries_[last].location + entries_[last].size - a.location;
        char path[PATH_WORK_SIZE];
        const char* dir = a.directoryName;
        size_t dirLength = dir != nullptr ? strlen(dir) : 0;
        size_t fileLength = a.fileName != nullptr ? strlen(a.fileName) : 0;
        // Room is needed for the slash and the closing zero: 100 + 1 + 154 = 255 passes and fills
        // all 256 bytes with the zero, one character more is refused. The slash is counted even
        // without a directory.
        if (dirLength + 1 + fileLength >= sizeof(path)) {
            kelErr_Notify(0, "E200805291:Path of a group file is too long.");
            status_ = STATUS_ERROR;
            break;
        }
        // The request names the first file of the run only; its size carries the read on into the
        // contents behind it.
        if (dirLength != 0) {
            memcpy(path, dir, dirLength);
            path[dirLength] = '/';
            memcpy(path + dirLength + 1, a.fileName, fileLength + 1);
        } else {
            memcpy(path, a.fileName != nullptr ? a.fileName : "", fileLength + 1);
        }
        KelError e;
        pool_[slot].loader->Load(manager_, path, 0, size, (void*)(uintptr_t)a.location, size, e);
        if (e != KEL_ERR_NONE)
            break;
        memo_.fileName = a.fileName;
        memo_.size = size;
        memo_.next = last + 1;
        // The position and the slot change only after Load has taken the request, so a refused run
        // is not skipped and its loader stays free.
        nextEntry_ = last + 1;
        pool_[slot].state = POOL_BUSY;
        pool_[slot].entries = last + 1 - first;
        issued++;
    }
    return issued;
}

int KelFsGroupLoaderCommon::_check(int* busy)
{
    *busy = 0;
    for (int i = 0; i < POOL_SIZE; i++) {
        if (pool_[i].state != POOL_BUSY)
            continue;
        KelError e;
        if (pool_[i].loader->GetStatus(e) == KelFsLoader::STATUS_COMPLETE) {
            // Entries are counted, not requests: a finished run of three files adds 3 at once.
            loaded_ += pool_[i].entries;
            pool_[i].state = POOL_FREE;
            pool_[i].entries = 0;
        } else {
            (*busy)++;
        }
    }
    // With busy equal to poolSize_ no loader is free and there is nothing to hand out. Loaders
    // freed in the loop above can get new work in this same call.
    return *busy < poolSize_ ? _issue() : 0;
}

void KelFsGroupLoaderCommon::_step()
{
    if (status_ != STATUS_LOADING)
        return;
    if (phase_ == 0) {
        // Phase 1 begins once at least one request is out; otherwise the next poll tries phase 0
        // again. The status is tested too, as _issue may have set an error after sending some
        // requests.
        if (_issue() > 0 && status_ == STATUS_LOADING)
            phase_ = 1;
    } else if (phase_ == 1) {
        int busy = 0;
        int issued = _check(&busy);
        // busy was counted before _check sent new requests, so issued must be 0 as well: with the
        // last loader just finished and one new run sent, busy is 0 but the load goes on. An error
        // set by _issue must not be overwritten here.
        if (busy == 0 && issued == 0 && status_ == STATUS_LOADING) {
            status_ = STATUS_COMPLETE;
            phase_ = 0;
        }
    } else {
        kelErr_Notify(0, "E200805290:Invalid load status.");
    }
}

int KelFsGroupLoaderCommon::GetStatus(KelError& err)
{
    err = KEL_ERR_NONE;
    if (!_enter()) {
        err = KEL_ERR_FAILURE;
        // Without the lock no step is taken, and the status is the one of the last poll.
        return status_;
    }
    _step();
    int s = status_;
    _leave();
    return s;
}

int KelFsGroupLoaderCommon::GetLoadedFiles(KelError& err)
{
    err = KEL_ERR_NONE;
    if (status_ == STATUS_ERROR) {
        err = KEL_ERR_FAILURE;
        return 0;
    }
    // Grows only when GetStatus collects finished loaders, so between polls it can lag behind what
    // is already in the buffer.
    return loaded_;
}

long long KelFsGroupLoaderCommon::GetGroupFileInfoIndex(const KelFsManagerKpk::GroupFileInfo* entries, int,
                                                        const char* path, KelError& err)
{
    err = KEL_ERR_NONE;
    if (entries == nullptr) {
        err = KEL_ERR_FAILURE;
        return -1;
    }
    // The core finds the index from the group, the attribute and the path; entries is only tested
    // for null and the count is not used.
    int index = core_->GetGroupFileInfoIndex(group_, attribute_, path);
    if (index < 0)
        err = KEL_ERR_FAILURE;
    return index;
}
