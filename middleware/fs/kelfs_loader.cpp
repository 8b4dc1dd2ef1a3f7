/*
 * Loads a file, a range of it or a KPK content into caller memory without waiting for the
 * transfer. Load creates a reader and issues open, seek, read and close to it in one go; GetStatus
 * then polls the reader, destroys it when it is idle and settles the final status. Stop only
 * requests cancellation, so a stopped load also needs GetStatus calls to end. The loader's lock
 * guards this state, and its error field carries a failure to the caller's err. A counted class
 * start keeps a registry of loaders, and the last Finalize destroys those still in it.
 */
#include "middleware/fs/kelfs_loader.h"

#include <cstdio>

static const KelFsLockMessages kelfs_loader_lock = {"E2007030301:Failed to enter critical section.",
                                           "E2007030302:Failed to leave critical section."};

KelFsList* KelFsLoaderCommon::m_LoaderList = nullptr;
int KelFsLoaderCommon::m_InitializationCount = 0;
// Static memory for the registry, so starting the class takes nothing from a heap for the list.
alignas(8) static unsigned char m_LoaderListBuffer[KELFS_LIST_BUFFER_SIZE];

void KelFsLoaderCommon::Initialize(KelError& err)
{
    err = KEL_ERR_NONE;
    // Only the change from 0 to 1 sets things up. With two Initialize calls, the first Finalize
    // just lowers the count and the second one tears down.
    if (m_InitializationCount++ != 0)
        return;
    kelHeap_Initialize();
    KelError e;
    m_LoaderList = KelFsList::Create(m_LoaderListBuffer, (int)sizeof(m_LoaderListBuffer), e);
    if (m_LoaderList == nullptr) {
        kelErr_Notify(0, "E2007022341:Can not create list.");
        err = KEL_ERR_FAILURE;
    }
}

void KelFsLoaderCommon::Finalize(KelError& err)
{
    err = KEL_ERR_NONE;
    if (m_InitializationCount-- != 1)
        return;
    KelError e;
    if (m_LoaderList != nullptr) {
        // Destroy unlinks and deletes the loader, so the loop asks for the first item again each
        // time; following next would read freed memory. Pointers to these loaders are invalid
        // afterwards.
        for (KelListItem* item = m_LoaderList->GetFirstItem(e); item != nullptr;
             item = m_LoaderList->GetFirstItem(e))
            static_cast<KelFsLoaderCommon*>(item)->Destroy(e);
        m_LoaderList->Destroy(e);
        m_LoaderList = nullptr;
    }
    kelHeap_Finalize();
}

KelFsLoader* KelFsLoader::Create(_kelheap_struct* heap, KelError& err) { return KelFsLoaderCommon::Create(heap, err); }

KelFsLoaderCommon::KelFsLoaderCommon()
    : lock_(&kelfs_loader_lock), priority_(KelFs::PRIORITY_DEFAULT), readUnitSize_(1048576), status_(STATUS_STOPPED),
      stopRequested_(0), manager_(nullptr), reader_(nullptr), requestedSize_(0), bufferSize_(0), loadSize_(0),
      errorCode_(0), listed_(0)
{
    contentName_[0] = '\0';
}

KelFsLoaderCommon* KelFsLoaderCommon::Create(_kelheap_struct* heap, KelError& err)
{
    err = KEL_ERR_NONE;
    KelFsLoaderCommon* l = new (heap, KEL_HEAP_TYPE_FIX, "KelFsLoaderCommon", 4) KelFsLoaderCommon();
    if (l == nullptr) {
        kelErr_NotifyGeneric(0, "E2007022101", KEL_ERR_NO_MEMORY);
        return nullptr;
    }
    KelError e;
    l->lock_.cs = KelCsObj::Create(heap, e);
    if (l->lock_.cs == nullptr) {
        kelErr_Notify(0, "E2007030303:Can not create critical section object.");
        err = KEL_ERR_FAILURE;
        // Plain delete is needed here because Destroy uses lock_.cs, which is null.
        delete l;
        return nullptr;
    }
    // Without the class start there is no registry; the loader still works.
    if (m_LoaderList != nullptr) {
        // The loader joins the registry last, when its lock exists. listed_ remembers whether that
        // worked, so Destroy touches the registry only for a loader that is in it.
        m_LoaderList->AddToList(l, e);
        l->listed_ = e == KEL_ERR_NONE;
    }
    return l;
}

void KelFsLoaderCommon::Destroy(KelError& err)
{
    err = KEL_ERR_NONE;
    KelError e;
    // Unlinking comes first so that the registry never leads to a half-destroyed loader; the lock
    // is ended only after the reader is gone. The pointer is invalid when this returns.
    if (listed_) {
        m_LoaderList->RemoveFromList(this, e);
        listed_ = 0;
    }
    _destroyReader();
    lock_.cs->Destroy(e);
    delete this;
}

KelCsObj* KelFsLoaderCommon::GetCriticalSection() { return lock_.cs; }

void KelFsLoaderCommon::_destroyReader()
{
    if (reader_ != nullptr) {
        KelError e;
        reader_->Destroy(e);
        reader_ = nullptr;
    }
}

KelFs::Priority KelFsLoaderCommon::GetPriority(KelError& err)
{
    if (!lock_.Enter()) {
        // Without the lock the stored value is still returned, together with the error.
        lock_.Finish(err);
        return priority_;
    }
    KelFs::Priority p = priority_;
    lock_.Finish(err);
    lock_.Leave();
    return p;
}

// The value is stored for the readers of later loads and also passed to a reader at work. Both
// ends of the range are accepted; a value outside it changes nothing.
void KelFsLoaderCommon::SetPriority(KelFs::Priority priority, KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return;
    }
    if (priority < KelFs::PRIORITY_LOWEST || priority > KelFs::PRIORITY_HIGHEST) {
        kelErr_Notify(0, "E2007030320:Invalid priority is passed.");
        lock_.error = KEL_ERR_INVALID_PARAM;
    } else {
        priority_ = priority;
        if (reader_ != nullptr) {
            KelError e;
            reader_->SetPriority(priority, e);
            // The first error is kept: a reader's failure does not replace one already recorded in
            // the lock.
            if (e != KEL_ERR_NONE && lock_.error == 0)
                lock_.error = e;
        }
    }
    lock_.Finish(err);
    lock_.Leave();
}

// Works like SetPriority: kept for later loads and applied at once to a current reader. Zero and
// negative sizes are refused and leave the old value.
void KelFsLoaderCommon::SetReadUnitSize(long long size, KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return;
    }
    if (size <= 0) {
        kelErr_Notify(0, "E2007030321:Invalid read unit size is passed.");
        lock_.error = KEL_ERR_INVALID_PARAM;
    } else {
        readUnitSize_ = size;
        if (reader_ != nullptr) {
            KelError e;
            reader_->SetReadUnitSize(size, e);
            if (e != KEL_ERR_NONE && lock_.error == 0)
                lock_.error = e;
        }
    }
    lock_.Finish(err);
    lock_.Leave();
}

long long KelFsLoaderCommon::GetReadUnitSize(KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return readUnitSize_;
    }
    long long s = readUnitSize_;
    lock_.Finish(err);
    lock_.Leave();
    return s;
}

// Loads size bytes from offset. A negative size is refused here because _beginLoad takes it to
// mean the whole file. Asking for 4096 bytes with a 2048-byte buffer is refused before a reader is
// created.
void KelFsLoaderCommon::Load(KelFsManager* manager, const char* path, long long offset, long long size, void* buffer,
                             long long bufferSize, KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return;
    }
    if (size < 0) {
        kelErr_Notify(0, "E2007030501:Invalid parameter is passed.");
        lock_.error = KEL_ERR_INVALID_PARAM;
    } else if (size > bufferSize) {
        kelErr_Notify(0, "E2007030502:The buffer size is smaller than the reading size.");
        lock_.error = KEL_ERR_INVALID_PARAM;
    } else {
        _beginLoad(manager, path, offset, size, buffer, bufferSize);
    }
    lock_.Finish(err);
    lock_.Leave();
}

void KelFsLoaderCommon::Load(KelFsManager* manager, const char* path, void* buffer, long long bufferSize,
                             KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return;
    }
    // The -1 marks a whole-file load. Whether the file fits is not known yet; GetStatus checks
    // that when the load ends.
    _beginLoad(manager, path, 0, -1, buffer, bufferSize);
    lock_.Finish(err);
    lock_.Leave();
}

// Turns the ID into a content name and loads it like a path. A size of -1 selects the whole
// content, and offset is then not used.
void KelFsLoaderCommon::Load(KelFsManagerKpk* kpk, unsigned int id, long long offset, long long size, void* buffer,
                             long long bufferSize, KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return;
    }
    // ID 42 becomes "KPKID:000000042". The remainder keeps the number to nine digits. The name
    // sits in a member, so the lock is held from here until the inner Load has used it.
    snprintf(contentName_, sizeof(contentName_), "KPKID:%09u", id % 1000000000u);
    KelError e;
    if (size == -1)
        Load(kpk, contentName_, buffer, bufferSize, e);
    else
        Load(kpk, contentName_, offset, size, buffer, bufferSize, e);
    if (e != KEL_ERR_NONE && lock_.error == 0)
        lock_.error = e;
    lock_.Finish(err);
    lock_.Leave();
}

void KelFsLoaderCommon::Load(KelFsManagerKpk* kpk, unsigned int id, void* buffer, long long bufferSize,
                             KelError& err)
{
    Load(kpk, id, 0, -1, buffer, bufferSize, err);
}

// Creates the reader and queues open, seek, read and close; the caller holds
// the lock. A negative size loads the whole file.
void KelFsLoaderCommon::_beginLoad(KelFsManager* manager, const char* path, long long offset, long long size,
                                   void* buffer, long long bufferSize)
{
    if (manager == nullptr || path == nullptr || buffer == nullptr) {
        kelErr_Notify(0, "E2007030311:Null pointer is passed.");
        lock_.error = KEL_ERR_INVALID_PARAM;
        return;
    }
    if (offset < 0 || bufferSize < 0) {
        kelErr_Notify(0, "E2007030312:Invalid parameter is passed.");
        lock_.error = KEL_ERR_INVALID_PARAM;
        return;
    }
    if (status_ == STATUS_LOADING) {
        kelErr_Notify(0, "E2007030313:Load function has been called before the previous load finished.");
        lock_.error = KEL_ERR_FAILURE;
    }
    status_ = STATUS_STOPPED;
    // Results of the previous load are cleared before its reader goes, so a failure further down
    // leaves a stopped loader with a load size of 0.
    loadSize_ = 0;
    stopRequested_ = 0;
    manager_ = manager;
    _destroyReader();

    KelError e;
    reader_ = manager->CreateReader(e);
    if (reader_ == nullptr) {
        kelErr_Notify(0, "E2007022103:KelFsLoaderCommon::Load:can't create reader");
        lock_.error = KEL_ERR_FAILURE;
        return;
    }
    // Applied before Open, so that the open and the read are issued with these settings.
    reader_->SetPriority(priority_, e);
    reader_->SetReadUnitSize(readUnitSize_, e);
    bool ok = true;
    // A whole-file load asks for as much as the buffer holds: with an 8192-byte buffer, a
    // 5000-byte file is requested as 8192 bytes.
    long long amount = size < 0 ? bufferSize : size;
    reader_->Open(path, e);
    if (e != KEL_ERR_NONE) {
        kelErr_Notify1(0, "E2007022104:KelFsLoaderCommon::Load:can't open '%s'", (intptr_t)path);
        ok = false;
    }
    if (ok) {
        reader_->Seek(offset, KelFs::SEEK_ORIGIN_BEGIN, e);
        if (e != KEL_ERR_NONE) {
            kelErr_Notify1(0, "E2007022105:KelFsLoaderCommon::Load:can't seek %d", (intptr_t)offset);
            ok = false;
        }
    }
    if (ok && size >= 0) {
        // A range narrower than the request is widened at the same offset.
        long long rangeOffset = 0, rangeSize = 0;
        reader_->GetRange(&rangeOffset, &rangeSize, e);
        if (rangeSize < size) {
            // The position is taken before SetRange and set again after it, so the read still
            // starts at the requested offset.
            long long position = reader_->Tell(e);
            reader_->SetRange(rangeOffset, size, e);
            reader_->Seek(position, KelFs::SEEK_ORIGIN_BEGIN, e);
        }
    }
    if (ok) {
        reader_->Read(buffer, amount, e);
        if (e != KEL_ERR_NONE) {
            kelErr_Notify1(0, "E2007022106:KelFsLoaderCommon::Load:can't read (%d bytes)", (intptr_t)amount);
            ok = false;
        }
    }
    if (ok) {
        // Close is issued right behind the read without waiting for it. GetStatus can therefore
        // take a completed close as the end of the whole sequence.
        reader_->Close(e);
        if (e != KEL_ERR_NONE) {
            kelErr_Notify(0, "E2007022107:KelFsLoaderCommon::Load:can't close");
            ok = false;
        }
    }
    // A step that fails at the call itself discards the reader, and the status stays STOPPED;
    // failures during the transfer show up later in GetStatus.
    if (!ok) {
        lock_.error = KEL_ERR_FAILURE;
        _destroyReader();
        return;
    }
    // GetStatus needs these two values to judge a whole-file load. The status becomes LOADING
    // last, when each request has been accepted.
    requestedSize_ = size;
    bufferSize_ = bufferSize;
    status_ = STATUS_LOADING;
}

// More than a getter: this call moves a load to its end. If it is not called, the status stays
// LOADING and the reader is kept.
KelFsLoader::Status KelFsLoaderCommon::GetStatus(KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return status_;
    }
    if (reader_ != nullptr && status_ == STATUS_LOADING) {
        KelError e;
        KelFs::Status open = reader_->GetOpenStatus(e);
        KelFs::Status read = reader_->GetReadStatus(e);
        KelFs::Status close = reader_->GetCloseStatus(e);
        loadSize_ = reader_->GetReadSize(e);
        // The reader is destroyed only when none of the three operations is busy, since a running
        // read still writes to the caller's buffer.
        if (open != KelFs::STATUS_BUSY && read != KelFs::STATUS_BUSY && close != KelFs::STATUS_BUSY) {
            long long fileSize = -1;
            // The size has to be fetched now, as the next statement destroys the reader.
            if (open == KelFs::STATUS_COMPLETE)
                fileSize = reader_->GetFileSize(e);
            _destroyReader();
            // Tested before the errors, so a load that the caller stopped ends as STOPPED even if
            // the cancelled operations report an error.
            if (stopRequested_) {
                status_ = STATUS_STOPPED;
            } else if (open == KelFs::STATUS_ERROR || read == KelFs::STATUS_ERROR || close == KelFs::STATUS_ERROR) {
                status_ = STATUS_ERROR;
            } else if (close == KelFs::STATUS_COMPLETE) {
                // Only whole-file loads are checked: a 10000-byte file with an 8192-byte buffer
                // ends in ERROR although its read went through. A range load had its size compared
                // with the buffer in Load.
                if (requestedSize_ < 0 && fileSize > bufferSize_) {
                    kelErr_Notify(0, "E2007090719:The buffer size is smaller than the file size.");
                    lock_.error = KEL_ERR_INVALID_PARAM;
                    status_ = STATUS_ERROR;
                } else {
                    status_ = STATUS_COMPLETE;
                }
            }
        }
    }
    Status s = status_;
    lock_.Finish(err);
    lock_.Leave();
    return s;
}

int KelFsLoaderCommon::GetErrorCode(KelError& err)
{
    err = KEL_ERR_NONE;
    return errorCode_;
}

// A load at work is only asked to cancel and stays LOADING until GetStatus finds the reader idle,
// so the buffer must be kept until then. A completed or failed loader goes to STOPPED at once.
void KelFsLoaderCommon::Stop(KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return;
    }
    if (status_ != STATUS_LOADING) {
        status_ = STATUS_STOPPED;
    } else if (reader_ != nullptr) {
        KelError e;
        if (reader_->CancelOpen(e))
            reader_->CancelClose(e);
        reader_->CancelRead(e);
        // Tells GetStatus to end this load as STOPPED; the next load clears it.
        stopRequested_ = 1;
    } else {
        status_ = STATUS_STOPPED;
    }
    lock_.Finish(err);
    lock_.Leave();
}

long long KelFsLoaderCommon::GetLoadSize(KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return 0;
    }
    // The figure dates from the last GetStatus call and does not advance between polls. After a
    // completed or failed load it remains readable until Stop or a new load.
    long long n = status_ == STATUS_STOPPED ? 0 : loadSize_;
    lock_.Finish(err);
    lock_.Leave();
    return n;
}
