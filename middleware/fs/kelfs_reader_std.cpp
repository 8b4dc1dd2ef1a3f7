/*
 * Turns open, read and close into requests on one queue shared by the readers; the worker enters
 * through endAsyncProcess and runs the matching step. Calls check the state, fill in a request and
 * mark it busy, while the steps do the device work outside the lock and publish the result under
 * it. A long read runs one unit per step and goes back to the queue in between. Initialize must
 * precede Create, and callers have to poll, since polling starts an idle worker. Readers of one
 * file can share a device handle through the file info list.
 */
#include "middleware/fs/kelfs_reader_std.h"

#include <climits>
#include <cstring>
#include <unistd.h>

#include "middleware/fs/kelfs_manager_std.h"
#include "middleware/fs/kelfs_path.h"

static const KelFsLockMessages kelfs_reader_std_lock = {"2006080301:Failed to enter critical section.",
                                           "2006080302:Failed to leave critical section."};

// The queue, its callback slot and its heap serve all readers and live from the first Initialize
// to the last Finalize.
KelFsQueue* KelFsReaderStandard::m_Queue = nullptr;
int KelFsReaderStandard::m_CallbackId = -1;
_kelheap_struct* KelFsReaderStandard::m_CommonHeap = nullptr;
KelFsIo* KelFsReaderStandard::m_ExternalIo = nullptr;
int KelFsReaderStandard::m_InitializationCount = 0;
// Backs m_CommonHeap, which holds the queue; readers themselves go into the heap passed to Create.
alignas(8) static unsigned char m_CommonHeapBuffer[4096];

// a + b for b >= 0 and a >= 0, held at the largest value instead of wrapping.
static long long _kelFsAddClamped(long long a, long long b)
{
    long long r;
    // A signed sum can overflow only when both operands have the same sign, so the sign of b tells
    // the direction. Seek also passes negative offsets, hence the lower limit.
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? LLONG_MAX : LLONG_MIN;
    return r;
}

static long long _kelFsMin(long long a, long long b) { return a < b ? a : b; }

// For v of 0 or more and a positive unit, which need not be a power of two: 5000 by 2048 gives
// 6144, and 4096 stays 4096.
static long long _kelFsRoundUp(long long v, long long unit) { return (v + unit - 1) / unit * unit; }

// Calls are counted and only the first does the work. The count stays raised even when the set-up
// fails, so each call needs its Finalize; Create refuses to work while there is no queue.
void KelFsReaderStandard::Initialize(KelError& err)
{
    err = KEL_ERR_NONE;
    if (m_InitializationCount++ != 0)
        return;
    kelHeap_Initialize();
    KelError e;
    KelFsQueue::Initialize(e);
    KelFsFileInfoList::Initialize(e);
    if (e != KEL_ERR_NONE)
        err = KEL_ERR_FAILURE;
    m_CommonHeap = kelHeap_Create(m_CommonHeapBuffer, (int32_t)sizeof(m_CommonHeapBuffer));
    if (m_CommonHeap == nullptr) {
        kelErr_Notify(0, "E2006101801:Can not create shared heap.");
        err = KEL_ERR_FAILURE;
        return;
    }
    m_Queue = KelFsQueue::Create(m_CommonHeap, e);
    if (m_Queue == nullptr) {
        kelErr_Notify(0, "E2006081001:Can not create I/O queue.");
        kelHeap_Destroy(m_CommonHeap);
        m_CommonHeap = nullptr;
        err = KEL_ERR_FAILURE;
        return;
    }
    // No user pointer is needed, because each request carries its reader.
    m_CallbackId = m_Queue->AddCallback(&KelFsReaderStandard::endAsyncProcess, nullptr, e);
    if (m_CallbackId < 0)
        err = KEL_ERR_FAILURE;
}

// Only the call that takes the count from 1 to 0 tears things down. The readers must be destroyed
// before that, since cancelling and polling go through m_Queue.
void KelFsReaderStandard::Finalize(KelError& err)
{
    err = KEL_ERR_NONE;
    if (m_InitializationCount-- != 1)
        return;
    KelError e;
    if (m_Queue != nullptr) {
        if (m_CallbackId >= 0)
            m_Queue->RemoveCallback(m_CallbackId, e);
        m_CallbackId = -1;
        // Joins the worker and has to come before the heap is destroyed, because the queue lives
        // in that heap.
        m_Queue->Destroy(e);
        m_Queue = nullptr;
    }
    if (m_CommonHeap != nullptr) {
        kelHeap_Destroy(m_CommonHeap);
        m_CommonHeap = nullptr;
    }
    KelFsFileInfoList::Finalize(e);
    KelFsQueue::Finalize(e);
    kelHeap_Finalize();
}

KelFsIo* KelFsReaderStandard::GetDefaultIoInterface(KelError& err)
{
    err = KEL_ERR_NONE;
    return m_ExternalIo != nullptr ? m_ExternalIo : KelFsIoInterface::GetDefaultInterface();
}

// Applies to readers created afterwards, as Create copies the interface into the reader. Null
// brings back the built-in default.
void KelFsReaderStandard::SetDefaultIoInterface(KelFsIo* io, KelError& err)
{
    err = KEL_ERR_NONE;
    m_ExternalIo = io;
}

// The range starts out as the whole file, and STATUS_NONE means that no such request has been made
// yet.
KelFsReaderStandard::KelFsReaderStandard()
    : manager_(nullptr), priority_(KelFs::PRIORITY_DEFAULT), readUnitSize_(DEFAULT_READ_UNIT_SIZE),
      fileMode_(KelFs::FILE_MODE_OPEN_EXISTING), fileAccess_(KelFs::FILE_ACCESS_READ), infoListed_(0),
      openStatus_(KelFs::STATUS_NONE), closeStatus_(KelFs::STATUS_NONE), segment_{nullptr, 0}, heap_(nullptr),
      lock_(&kelfs_reader_std_lock), handle_(nullptr), fileSize_(0), position_(0), rangeOffset_(0),
      rangeSize_(RANGE_SIZE_UNLIMITED), io_(nullptr)
{
    path_[0] = '\0';
    memset(&device_, 0, sizeof(device_));
}

KelFsReaderStandard* KelFsReaderStandard::Create(_kelheap_struct* heap, KelError& err)
{
    err = KEL_ERR_NONE;
    if (heap == nullptr) {
        kelErr_Notify(0, "E2007020120:Null pointer is passed.");
        err = KEL_ERR_INVALID_PARAM;
        return nullptr;
    }
    if (m_Queue == nullptr) {
        kelErr_Notify(0, "E2006081002:KelFsReaderStandard has not been initialized.");
        err = KEL_ERR_FAILURE;
        return nullptr;
    }
    KelFsReaderStandard* r = new (heap, KEL_HEAP_TYPE_FIX, "KelFsReaderStandard", 4) KelFsReaderStandard();
    if (r == nullptr) {
        kelErr_Notify(0, "E2006073150:Can not allocate memory.");
        err = KEL_ERR_NO_MEMORY;
        return nullptr;
    }
    // The heap is kept for the device's open and close and for the temporary work areas of
    // unaligned reads, so it must outlive the reader.
    r->heap_ = heap;
    if (!r->lock_.CreateIn(r->csWork_, (int32_t)sizeof(r->csWork_),
                           "E2006080201:Can not create critical section object.")) {
        err = KEL_ERR_FAILURE;
        delete r;
        return nullptr;
    }
    KelError e;
    r->io_ = GetDefaultIoInterface(e);
    return r;
}

// The requests are members of this object and the worker follows their reader pointer, so
// everything pending must settle before the delete. The wait also cancels a close still in the
// queue, which is why the file is closed afterwards.
void KelFsReaderStandard::Destroy(KelError& err)
{
    err = KEL_ERR_NONE;
    KelError e;
    WaitAsyncProcessEnd(e);
    if (IsOpened(e))
        SyncClose(e);
    if (manager_ != nullptr)
        manager_->RemoveFromList(this, e);
    if (infoListed_) {
        // The list refers to info_ inside this object, so the entry has to go before the memory
        // does.
        KelFsFileInfoList::RemoveFromList(&info_, e);
        infoListed_ = 0;
    }
    lock_.Destroy();
    delete this;
}

void KelFsReaderStandard::_warn(const char* message) { kelErr_Notify(1, message); }

// Takes no lock itself; the callers hold it.
bool KelFsReaderStandard::_anyBusy() const
{
    return openStatus_ == KelFs::STATUS_BUSY || closeStatus_ == KelFs::STATUS_BUSY ||
           read_.status == KelFs::STATUS_BUSY;
}

// _queue does not call this. The worker's pass is started from the status polls and from
// WaitAsyncProcessEnd, so a request may stay waiting as long as nobody polls.
void KelFsReaderStandard::_update()
{
    KelError e;
    m_Queue->Update(e);
}

// Takes effect with the next Open. A file that is already open goes on using the interface stored
// in open_.io, so its handle is not passed to a different one.
void KelFsReaderStandard::SetIoInterface(KelFsIo* io, KelError& err)
{
    err = KEL_ERR_NONE;
    KelError e;
    if (io == nullptr)
        io = GetDefaultIoInterface(e);
    if (io == nullptr) {
        kelErr_Notify(0, "E2007052901:Can not get I/O interface.");
        err = KEL_ERR_FAILURE;
        return;
    }
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return;
    }
    io_ = io;
    lock_.Finish(err);
    lock_.Leave();
}

KelFsIo* KelFsReaderStandard::GetIoInterface(KelError& err)
{
    err = KEL_ERR_NONE;
    return io_;
}

void KelFsReaderStandard::SetManager(KelFsManagerStandardCommon* manager, KelError& err)
{
    err = KEL_ERR_NONE;
    manager_ = manager;
}

// Counts for requests made from now on; one already queued keeps the priority that _queue copied
// into it.
void KelFsReaderStandard::SetPriority(KelFs::Priority priority, KelError& err)
{
    err = KEL_ERR_NONE;
    if (priority < KelFs::PRIORITY_LOWEST || priority > KelFs::PRIORITY_HIGHEST) {
        kelErr_Notify(0, "E2007022810:Invalid priority is passed.");
        err = KEL_ERR_INVALID_PARAM;
        return;
    }
    priority_ = priority;
}

KelFs::Priority KelFsReaderStandard::GetPriority(KelError& err)
{
    err = KEL_ERR_NONE;
    return priority_;
}

// A running read keeps the unit it started with, since _beginRead copies it. The size need not fit
// the device: _readDevice rounds it to whole minimum reads.
void KelFsReaderStandard::SetReadUnitSize(long long size, KelError& err)
{
    err = KEL_ERR_NONE;
    if (size <= 0) {
        kelErr_Notify(0, "E2007022811:Invalid read unit size is passed.");
        err = KEL_ERR_INVALID_PARAM;
        return;
    }
    readUnitSize_ = size;
}

long long KelFsReaderStandard::GetReadUnitSize(KelError& err)
{
    err = KEL_ERR_NONE;
    return readUnitSize_;
}

// Queues a request of this reader; the caller holds the lock.
void KelFsReaderStandard::_queue(Request* request, int type, KelFs::Priority priority)
{
    request->type = type;
    request->reader = this;
    request->io = open_.io;
    request->heap = heap_;
    request->priority = priority;
    KelError e;
    // The queue refuses a packet that is already in it. The callers keep to this by setting the
    // status to busy and turning down a second request of that kind while it lasts.
    m_Queue->AddPacket(request, e);
}

void KelFsReaderStandard::Open(const char* path, KelError& err)
{
    Open(path, KelFs::FILE_MODE_OPEN_EXISTING, KelFs::FILE_ACCESS_READ, err);
}

// Resolves the path, then either joins a handle that is already open for the file or queues an
// open. A reader can be opened again after a completed close or after a failed or cancelled open.
// The position returns to 0, but range, priority and unit size carry over.
void KelFsReaderStandard::Open(const char* path, KelFs::FileMode mode, KelFs::FileAccess access, KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return;
    }
    if (openStatus_ == KelFs::STATUS_BUSY) {
        lock_.Fail("E2007012410:Multiple asynchronous open request has been requested by single object.");
    } else if (_anyBusy()) {
        lock_.Fail("E2007012501:Open function has been called though previous I/O requests remain.");
    } else if (openStatus_ == KelFs::STATUS_COMPLETE && closeStatus_ != KelFs::STATUS_COMPLETE) {
        // Only a completed close clears the way; after a cancelled one the file is still open.
        lock_.Fail("E2007012411:Open function has been called after file opened.");
    } else {
        KelError e;
        if (manager_ != nullptr) {
            manager_->GetFullPath(path, path_, PATH_SIZE, e);
        } else {
            KelFsPath noBase;
            noBase.GetFullPath(path, path_, PATH_SIZE, e);
        }
        // Filled into a local first, so a refused device leaves device_ and the statuses as they
        // were. A device that names a queue other than 0 is refused too.
        KelFsIo::DeviceInfo info;
        if (e != KEL_ERR_NONE) {
            if (lock_.error == 0)
                lock_.error = e;
        } else if (!io_->GetDeviceInfo(path_, &info) || info.queueNumber != 0) {
            lock_.Fail("E2006080910:Can not identify such device.");
        } else {
            fileSize_ = 0;
            position_ = 0;
            handle_ = nullptr;
            fileMode_ = mode;
            fileAccess_ = access;
            closeStatus_ = KelFs::STATUS_NONE;
            device_ = info;
            // Comes after the device lookup and before sharing, so the list and the device's open
            // both see forward slashes.
            for (char* c = path_; *c != '\0'; c++)
                if (*c == '\\')
                    *c = '/';
            open_.io = io_;
            info_.path = path_;
            info_.mode = mode;
            info_.access = access;
            info_.io = io_;
            info_.handle = nullptr;
            info_.size = 0;
            // On success info_ carries the handle and size of the earlier open, so nothing is
            // queued and the open is complete before this call returns.
            if (KelFsFileInfoList::ShareFileInfo(&info_, e)) {
                handle_ = info_.handle;
                fileSize_ = info_.size;
                infoListed_ = 1;
                openStatus_ = KelFs::STATUS_COMPLETE;
            } else {
                openStatus_ = KelFs::STATUS_BUSY;
                _queue(&open_, REQUEST_OPEN, priority_);
            }
        }
    }
    lock_.Finish(err);
    lock_.Leave();
}

void KelFsReaderStandard::Open(void*, long long, KelError& err)
{
    kelErr_Notify(0, "E2006090150:This interface is available only on memory file system.");
    err = KEL_ERR_FAILURE;
}

// The open on the worker: the device's open and size, then the result.
void KelFsReaderStandard::_openStep()
{
    // Waits until the method that queued the request has left the lock, so that the fields it set
    // are all in place.
    if (lock_.Enter())
        lock_.Leave();
    KelFsIo* io = open_.io;
    // Runs outside the lock, so status calls do not wait for the device. Path and mode cannot
    // change meanwhile, because Open refuses while a request is busy.
    void* h = io->Open(heap_, path_, fileMode_, fileAccess_);
    long long size = -1;
    if (h != nullptr) {
        size = io->GetFileSize(h);
        // Reads depend on the file size, so a file without one counts as not opened. The handle is
        // closed here because it has not been stored anywhere yet.
        if (size < 0) {
            io->Close(heap_, h);
            h = nullptr;
        }
    }
    if (!lock_.Enter())
        return;
    open_.success = h != nullptr;
    open_.fileSize = size;
    if (h == nullptr) {
        openStatus_ = KelFs::STATUS_ERROR;
    } else {
        handle_ = h;
        fileSize_ = size;
        info_.handle = h;
        info_.size = size;
        // A close that is already waiting has done its list check before this open finished and
        // will close the handle. Listing the file now would let another reader share a handle that
        // is about to go.
        if (closeStatus_ != KelFs::STATUS_BUSY) {
            KelError e;
            KelFsFileInfoList::AddToList(&info_, e);
            infoListed_ = 1;
        }
        openStatus_ = KelFs::STATUS_COMPLETE;
    }
    lock_.Leave();
}

// Finishes at once when other readers still use the handle and no read is busy, runs on the
// caller's thread for an idle file opened for reading, and otherwise goes through the queue behind
// the reader's pending work.
void KelFsReaderStandard::Close(KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return;
    }
    if (openStatus_ == KelFs::STATUS_NONE) {
        lock_.Fail("E2007011401:Close function has been called before file opened.");
    } else if (closeStatus_ == KelFs::STATUS_BUSY || closeStatus_ == KelFs::STATUS_COMPLETE) {
        lock_.Fail("E2006081102:Multiple asynchronous close request has been requested by single object.");
    } else if (openStatus_ == KelFs::STATUS_CANCELLED || openStatus_ == KelFs::STATUS_ERROR) {
        // There is no handle to close, so the close settles as an error in its status while the
        // call itself reports none.
        closeStatus_ = KelFs::STATUS_ERROR;
    } else {
        KelError e;
        int shared = 0;
        if (infoListed_) {
            // Leaves the list and learns in the same step whether others still use the handle.
            // CancelClose puts the entry back if the close is withdrawn.
            shared = KelFsFileInfoList::RemoveAndCheckShared(&info_, e);
            infoListed_ = 0;
        }
        close_.shared = shared;
        // A busy read still needs handle_, so even a shared close is queued in that case.
        if (shared && read_.status != KelFs::STATUS_BUSY) {
            handle_ = nullptr;
            closeStatus_ = KelFs::STATUS_COMPLETE;
        } else if (openStatus_ == KelFs::STATUS_BUSY || read_.status == KelFs::STATUS_BUSY ||
                   fileAccess_ != KelFs::FILE_ACCESS_READ) {
            // Never ahead of this reader's own open or read.
            KelFs::Priority pr = priority_;
            // Higher numbers are served first. With a read queued at 5 and the reader's priority
            // since raised to 9, the close goes in at 5; it is appended there, while an unfinished
            // read returns to the front, so the close stays behind.
            if (openStatus_ == KelFs::STATUS_BUSY && open_.priority < pr)
                pr = open_.priority;
            if (read_.status == KelFs::STATUS_BUSY && read_.priority < pr)
                pr = read_.priority;
            closeStatus_ = KelFs::STATUS_BUSY;
            _queue(&close_, REQUEST_CLOSE, pr);
        } else {
            _closeStep(0);
        }
    }
    lock_.Finish(err);
    lock_.Leave();
}

// The close, on the worker (onWorker) or on the caller's thread under the lock.
void KelFsReaderStandard::_closeStep(int onWorker)
{
    if (onWorker && lock_.Enter())
        lock_.Leave();
    void* h = handle_;
    // Without a handle the result stays 0 and the close ends in an error, as when the open ahead
    // of it failed or was cancelled.
    int ok = 0;
    if (h != nullptr)
        ok = close_.shared ? 1 : open_.io->Close(heap_, h);
    if (onWorker && !lock_.Enter())
        return;
    close_.result = ok;
    handle_ = nullptr;
    closeStatus_ = ok ? KelFs::STATUS_COMPLETE : KelFs::STATUS_ERROR;
    if (onWorker)
        lock_.Leave();
}

// The checks shared by Read and ReadScatter; 1 when the read may begin.
int KelFsReaderStandard::_checkReadable(const char* nullMsg, const char* openMsg, const char* closedMsg,
                                        const char* busyMsg, const char* infoMsg, const char* deviceMsg)
{
    // An open that is still busy passes these checks, because the device data is known from Open
    // and the read is queued behind it.
    if (nullMsg != nullptr) {
        lock_.Fail(nullMsg);
    } else if (openStatus_ == KelFs::STATUS_NONE) {
        lock_.Fail(openMsg);
    } else if (closeStatus_ == KelFs::STATUS_BUSY || closeStatus_ == KelFs::STATUS_COMPLETE) {
        lock_.Fail(closedMsg);
    } else if (device_.bufferAlignment <= 0 || device_.minReadSize <= 0 || device_.seekAlignment <= 0) {
        // The three values are divisors in the read code, so none of them may be zero or negative.
        lock_.Fail(infoMsg);
    } else if (device_.readable == 0) {
        lock_.Fail(deviceMsg);
    } else if (read_.status == KelFs::STATUS_BUSY) {
        // Only a notification: the running read and its state are left alone, and no error is set
        // in the lock.
        kelErr_Notify(0, busyMsg);
    } else {
        return 1;
    }
    return 0;
}

void KelFsReaderStandard::Read(void* buffer, long long size, KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return;
    }
    const char* bad = buffer == nullptr ? "E2007092502:Null pointer is passed."
                      : size < 0        ? "E2007092503:Invalid read size."
                                        : nullptr;
    if (_checkReadable(bad, "E2007011403:Read function has been called before file opened.",
                       "E2006081104:Read finction has been called after file closed.",
                       "E2006081103:Multiple asynchronous read request has been requested by single object.",
                       "E2007022801:Can not get information for a read operation.",
                       "E2007022802:Can not read from this device.")) {
        // Misaligned requests are still carried out; they cost work areas and extra copying in
        // _readDevice.
        if ((uintptr_t)buffer % (uintptr_t)device_.bufferAlignment != 0)
            _warn("W2007070401:Buffer address for read operation is not aligned.");
        if (size % device_.minReadSize != 0)
            _warn("W2007070402:Size for read operation is not multiple of minimum readable size.");
        // A plain read is a scatter read of one segment. It is kept in a member because the worker
        // uses it after this call has returned; the caller's buffer must stay valid until the read
        // settles.
        segment_.address = buffer;
        segment_.size = size;
        _beginRead(&segment_, 1, size, "W2007070403:Seek position is not aligned.");
    }
    lock_.Finish(err);
    lock_.Leave();
}

// The segment array is not copied, so the array as well as its buffers must stay in place until
// the read settles.
void KelFsReaderStandard::ReadScatter(BufferSegment* segments, int count, KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return;
    }
    const char* bad = segments == nullptr ? "E2007092801:Null pointer is passed."
                      : count < 0         ? "E2007092802:Invalid number of segments."
                                          : nullptr;
    if (_checkReadable(bad, "E2007092803:Read function has been called before file opened.",
                       "E2007092804:Read finction has been called after file closed.",
                       "E2007092805:Multiple asynchronous read request has been requested by single object.",
                       "E2007092806:Can not get information for a read operation.",
                       "E2007092806:Can not read from this device.")) {
        // All segments are checked before anything is queued, so one bad entry means that no byte
        // is read. A count of 0 leaves the total at 0, and the read completes at once.
        long long total = 0;
        int ok = 1;
        for (int i = 0; i < count && ok; i++) {
            if (segments[i].address == nullptr) {
                lock_.Fail("E2007092817:Null pointer is passed.");
                ok = 0;
            } else if (segments[i].size < 0) {
                lock_.Fail("E2007092818:Invalid read size.");
                ok = 0;
            } else {
                if ((uintptr_t)segments[i].address % (uintptr_t)device_.bufferAlignment != 0)
                    _warn("W2007092807:Buffer address for read operation is not aligned.");
                if (segments[i].size % device_.minReadSize != 0)
                    _warn("W2007092808:Size for read operation is not multiple of minimum readable size.");
                total = _kelFsAddClamped(total, segments[i].size);
            }
        }
        if (ok)
            _beginRead(segments, count, total, "W2007092809:Seek position is not aligned.");
    }
    lock_.Finish(err);
    lock_.Leave();
}

// Resets the read state and queues the read of requested bytes from the
// position, cut to the range; the caller holds the lock.
void KelFsReaderStandard::_beginRead(BufferSegment* segments, int count, long long requested, const char* seekMsg)
{
    read_.status = KelFs::STATUS_NONE;
    read_.segments = segments;
    read_.count = count;
    read_.current = 0;
    read_.offsetInSegment = 0;
    read_.start = 0;
    read_.end = 0;
    read_.unitSize = readUnitSize_;
    read_.advanced = 0;
    read_.deliveredInSegment = 0;
    read_.total = 0;
    read_.cancelRequested = 0;
    read_.segmentFinished = 0;
    read_.success = 0;
    // The read settles as an error in its status, without touching the device or the position.
    if (openStatus_ == KelFs::STATUS_CANCELLED || openStatus_ == KelFs::STATUS_ERROR) {
        read_.status = KelFs::STATUS_ERROR;
        return;
    }
    long long absolute = _kelFsAddClamped(rangeOffset_, position_);
    if (absolute % device_.seekAlignment != 0)
        _warn(seekMsg);
    long long rangeEnd = _kelFsAddClamped(rangeOffset_, rangeSize_);
    // With a range of 1000 bytes at 8192 and the position at 600, a request for 800 starts at 8792
    // and is cut to the 400 bytes before 9192. The file's own size is left to _readDevice, since
    // the open may still be pending.
    long long amount = _kelFsMin(requested, rangeEnd - absolute);
    // A request for no bytes, or one that starts at or past the end of the range, is complete with
    // nothing read.
    if (amount <= 0) {
        read_.status = KelFs::STATUS_COMPLETE;
        return;
    }
    // Only the reader's own segment is shortened; the caller's array is not written to, and
    // read_.end holds the limit for it.
    if (segments == &segment_)
        segment_.size = amount;
    read_.start = absolute;
    read_.end = absolute + amount;
    // Moves as soon as the read is queued, so Tell shows the new place before any data has
    // arrived.
    position_ = _kelFsAddClamped(position_, requested);
    // Never ahead of this reader's own open.
    KelFs::Priority pr = priority_;
    // Same rule as in Close: a read at a higher priority than the pending open would find no
    // handle and fail.
    if (openStatus_ == KelFs::STATUS_BUSY && open_.priority < pr)
        pr = open_.priority;
    read_.status = KelFs::STATUS_BUSY;
    _queue(&read_, REQUEST_READ, pr);
}

// One read unit of the current segment, device work only: reads straight into
// the caller's buffer where the alignments allow, else through a temporary
// work area, and never writes outside the segment.
KelFsReaderStandard::ReadStepResult KelFsReaderStandard::_readDevice()
{
    const ReadStepResult failed = {0, 0, 0, 1};
    // Nothing left for this segment is a success that lets _readStep go on to the next one.
    const ReadStepResult finished = {1, 0, 0, 1};
    ReadRequest& q = read_;
    const BufferSegment& seg = q.segments[q.current];
    const long long minRead = device_.minReadSize;
    const long long seekAlign = device_.seekAlignment;
    const uintptr_t bufAlign = (uintptr_t)device_.bufferAlignment;

    // q.advanced runs on across all segments, while deliveredInSegment starts again at 0 for each.
    long long p = q.start + q.advanced;
    long long leftInFile = _kelFsMin(fileSize_, q.end) - p;
    if (leftInFile <= 0)
        return finished;
    // The device can seek only to multiples of seekAlign, so the read starts this many bytes
    // early: for position 5000 and alignment 2048 it starts at 4096 with a head of 904.
    long long head = p % seekAlign;
    long long leftInSegment = seg.size - q.deliveredInSegment;
    if (leftInSegment <= 0)
        return finished;
    unsigned char* d = static_cast<unsigned char*>(seg.address) + q.offsetInSegment;
    // The first aligned address at or after d. With an alignment of 64, d 16 bytes past a boundary
    // and 1000 bytes left, this is d + 48; room is 952, and with minimum reads of 512 direct is
    // 512.
    unsigned char* dAligned = (unsigned char*)(((uintptr_t)d + bufAlign - 1) / bufAlign * bufAlign);
    long long room = leftInSegment - (long long)(dAligned - d);
    long long direct = room > 0 ? room / minRead * minRead : 0;

    void* work = nullptr;
    unsigned char* target = dAligned;
    long long capacity = direct;
    // Reading directly needs room for the head and one minimum read. An aligned 1000-byte read
    // with a minimum of 512 therefore takes two steps: 512 bytes straight into the buffer, then
    // 488 through a work area of 512.
    if (direct - head < minRead) {
        // The smallest multiple of minRead that is larger than the head, so at least one wanted
        // byte fits: a head of 904 with reads of 2048 gives 2048.
        long long workSize = (head + minRead) / minRead * minRead;
        if (workSize <= INT32_MAX)
            work = kelHeap_AllocTemporary(heap_, (int32_t)workSize, "KelFsReaderStandard", (int32_t)bufAlign);
        if (work == nullptr) {
            kelErr_Notify(0, "E2007070501:Can not allocate temporary work area to avoid unaligned reading.");
            return failed;
        }
        target = static_cast<unsigned char*>(work);
        capacity = workSize;
    }
    // A unit always reaches past the head, so every step makes progress.
    long long unit = q.unitSize / minRead * minRead;
    // A unit size below minRead rounds down to 0 and is raised here; with a head of 904 and reads
    // of 2048 the least is 2048.
    long long leastUnit = _kelFsRoundUp(head + 1, minRead);
    if (unit < leastUnit)
        unit = leastUnit;
    // Rounding up cannot exceed the capacity, because both possible capacities are multiples of
    // minRead. The unit is one as well, so the request stays a whole number of minimum reads.
    long long request = _kelFsRoundUp(_kelFsMin(capacity, head + leftInFile), minRead);
    if (request > unit)
        request = unit;

    long long got = open_.io->Read(handle_, p - head, target, request);
    if (got < 0) {
        if (work != nullptr)
            kelHeap_Free(heap_, work);
        return failed;
    }
    // Keeps the sizes below inside the target, whatever count the device returns.
    if (got > request)
        got = request;
    if (got < request)
        memset(target + got, 0, (size_t)(request - got));
    // Takes off the bytes before the wanted position: 2048 read with a head of 904 leave 1144. A
    // read that ends within the head delivers nothing.
    long long useful = got - head;
    if (useful < 0)
        useful = 0;
    long long delivered = _kelFsMin(useful, leftInSegment);
    // Source and destination can overlap when the read went into the caller's own buffer, hence
    // memmove. With no head and an aligned d the bytes are already in place.
    if (target != d || head > 0)
        memmove(d, target + head, (size_t)delivered);
    if (work != nullptr)
        kelHeap_Free(heap_, work);
    // The read goes on right after the bytes the segment took, so a segment
    // filled from a work area loses nothing that the next one needs.
    ReadStepResult r;
    r.ok = 1;
    r.progress = delivered;
    r.delivered = delivered;
    // A short read means the device has no more to give, so the segment ends there even if it is
    // not full.
    r.finished = q.deliveredInSegment + delivered >= seg.size || got != request;
    return r;
}

// One read step on the worker, then its completion under the lock.
void KelFsReaderStandard::_readStep()
{
    int opened = 0;
    if (lock_.Enter()) {
        // A read queued behind an open that failed or was cancelled gets here without a handle and
        // ends as an error.
        opened = openStatus_ == KelFs::STATUS_COMPLETE && handle_ != nullptr;
        lock_.Leave();
    }
    ReadStepResult r = {0, 0, 0, 1};
    if (opened)
        r = _readDevice();
    if (!lock_.Enter())
        return;
    ReadRequest& q = read_;
    q.success = r.ok;
    if (!r.ok) {
        q.status = KelFs::STATUS_ERROR;
        // GetReadSize returns this -1 after a failed read.
        q.total = -1;
        q.deliveredInSegment = 0;
    } else {
        q.offsetInSegment += r.progress;
        q.advanced += r.progress;
        q.deliveredInSegment += r.delivered;
        if (r.finished)
            q.segmentFinished = 1;
        // A cancel also closes the current segment, so the bytes it had already received are
        // counted in the total.
        if (q.segmentFinished || q.cancelRequested) {
            q.total += q.deliveredInSegment;
            q.deliveredInSegment = 0;
            q.offsetInSegment = 0;
            q.current++;
            if (q.cancelRequested)
                q.status = q.segmentFinished && q.current >= q.count ? KelFs::STATUS_COMPLETE
                                                                     : KelFs::STATUS_CANCELLED;
            else if (q.current >= q.count)
                q.status = KelFs::STATUS_COMPLETE;
        }
        q.segmentFinished = 0;
        if (q.status == KelFs::STATUS_BUSY) {
            KelError e;
            // Goes back to the front of its priority, ahead of equal requests, while higher ones
            // can run between two units. With a unit of 1048576, an aligned read of 3145728 bytes
            // takes three steps. Still under the lock, so CancelRead finds the packet again.
            m_Queue->ReturnPacket(&q, e);
        }
    }
    lock_.Leave();
}

// Runs on the worker thread. The cast relies on the packets in m_Queue being requests filled in by
// _queue.
void KelFsReaderStandard::endAsyncProcess(void*, KelFsQueue::Packet* packet)
{
    Request* request = static_cast<Request*>(packet);
    KelFsReaderStandard* reader = request->reader;
    switch (request->type) {
    case REQUEST_OPEN:
        reader->_openStep();
        break;
    case REQUEST_CLOSE:
        reader->_closeStep(1);
        break;
    case REQUEST_READ:
        reader->_readStep();
        break;
    default:
        break;
    }
}

// Works only while the request is still waiting. Once the worker has taken it, RemovePacket
// returns 0 and the open runs to its end.
int KelFsReaderStandard::CancelOpen(KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return 0;
    }
    int cancelled = 0;
    KelError e;
    if (openStatus_ == KelFs::STATUS_BUSY && m_Queue->RemovePacket(&open_, e)) {
        openStatus_ = KelFs::STATUS_CANCELLED;
        cancelled = 1;
    }
    lock_.Finish(err);
    lock_.Leave();
    return cancelled;
}

int KelFsReaderStandard::CancelClose(KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return 0;
    }
    int cancelled = 0;
    KelError e;
    if (closeStatus_ == KelFs::STATUS_BUSY && !close_.shared && m_Queue->RemovePacket(&close_, e)) {
        closeStatus_ = KelFs::STATUS_CANCELLED;
        cancelled = 1;
        // The file stays open: readers opening it again share it once more.
        if (openStatus_ == KelFs::STATUS_COMPLETE && handle_ != nullptr && !infoListed_) {
            KelFsFileInfoList::AddToList(&info_, e);
            infoListed_ = 1;
        }
    }
    lock_.Finish(err);
    lock_.Leave();
    return cancelled;
}

int KelFsReaderStandard::CancelRead(KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return 0;
    }
    int cancelled = 0;
    KelError e;
    if (read_.status == KelFs::STATUS_BUSY) {
        // Also succeeds between two units of a read already begun; the bytes delivered so far stay
        // counted in GetReadSize.
        if (m_Queue->RemovePacket(&read_, e)) {
            read_.status = KelFs::STATUS_CANCELLED;
            cancelled = 1;
        } else {
            // The worker has the packet now. _readStep sees the flag after the current unit and
            // settles the read, so 0 is returned here and the status tells the outcome.
            read_.cancelRequested = 1;
        }
    }
    lock_.Finish(err);
    lock_.Leave();
    return cancelled;
}

KelFs::Status* KelFsReaderStandard::_statusOf(int which)
{
    return which == REQUEST_OPEN ? &openStatus_ : which == REQUEST_CLOSE ? &closeStatus_ : &read_.status;
}

// A busy status restarts an idle worker before it is read again.
KelFs::Status KelFsReaderStandard::_pollStatus(int which, KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return KelFs::STATUS_NONE;
    }
    KelFs::Status s = *_statusOf(which);
    if (s == KelFs::STATUS_BUSY) {
        _update();
        s = *_statusOf(which);
    }
    lock_.Finish(err);
    lock_.Leave();
    return s;
}

KelFs::Status KelFsReaderStandard::GetOpenStatus(KelError& err) { return _pollStatus(REQUEST_OPEN, err); }

KelFs::Status KelFsReaderStandard::GetReadStatus(KelError& err) { return _pollStatus(REQUEST_READ, err); }

KelFs::Status KelFsReaderStandard::GetCloseStatus(KelError& err) { return _pollStatus(REQUEST_CLOSE, err); }

int KelFsReaderStandard::IsOpened(KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return 0;
    }
    // Stays 1 while a close is waiting and after one that failed or was cancelled.
    int opened = openStatus_ == KelFs::STATUS_COMPLETE && closeStatus_ != KelFs::STATUS_COMPLETE;
    lock_.Finish(err);
    lock_.Leave();
    return opened;
}

int KelFsReaderStandard::IsAsyncProcessEnd(KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return 0;
    }
    int end = !_anyBusy();
    lock_.Finish(err);
    lock_.Leave();
    return end;
}

// Withdraws what is still waiting and lets the worker finish what it has begun. The cancels are
// repeated in each round because an unfinished read returns to the queue and can then be taken
// off. A withdrawn close leaves the file open.
int KelFsReaderStandard::WaitAsyncProcessEnd(KelError& err)
{
    err = KEL_ERR_NONE;
    KelError e;
    for (;;) {
        CancelOpen(e);
        CancelClose(e);
        CancelRead(e);
        if (IsAsyncProcessEnd(e))
            break;
        _update();
        usleep(20000);
    }
    return 1;
}

// The file's size within the range (never negative); the caller holds the lock.
long long KelFsReaderStandard::_fileSizeInRange() const
{
    // For a file of 10000 bytes and a range of 4096 at 8192 this is 10000 - 8192 = 1808. A range
    // that starts past the end of the file gives 0.
    long long size = _kelFsMin(fileSize_, _kelFsAddClamped(rangeOffset_, rangeSize_)) - rangeOffset_;
    return size < 0 ? 0 : size;
}

long long KelFsReaderStandard::GetFileSize(KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return -1;
    }
    long long size = -1;
    if (openStatus_ != KelFs::STATUS_COMPLETE)
        lock_.Fail("E2006112002:GetFileSize function has been called before file opened.");
    else
        size = _fileSizeInRange();
    lock_.Finish(err);
    lock_.Leave();
    return size;
}

void* KelFsReaderStandard::GetFilePointer(KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return nullptr;
    }
    void* h = nullptr;
    // The open status stays complete after a close, so the call then returns null without an
    // error.
    if (openStatus_ != KelFs::STATUS_COMPLETE)
        lock_.Fail("E2008062001:GetFilePointer function has been called before file opened.");
    else
        h = handle_;
    lock_.Finish(err);
    lock_.Leave();
    return h;
}

// Positions count from the start of the range. A target below it becomes 0, so -300 from position
// 100 gives 0; there is no upper limit, and a read from past the end delivers nothing. A read
// already queued keeps its own start.
long long KelFsReaderStandard::Seek(long long offset, KelFs::SeekOrigin origin, KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return -1;
    }
    long long to = 0;
    bool valid = true;
    switch (origin) {
    case KelFs::SEEK_ORIGIN_BEGIN:
        to = offset;
        break;
    case KelFs::SEEK_ORIGIN_CURRENT:
        to = _kelFsAddClamped(position_, offset);
        break;
    case KelFs::SEEK_ORIGIN_END:
        // Only this origin needs the file's size, and with it a finished open.
        if (openStatus_ != KelFs::STATUS_COMPLETE) {
            lock_.Fail("E2006112002:GetFileSize function has been called before file opened.");
            lock_.Fail("E2006120601:Seek from end function has been called before file opened.");
            lock_.Finish(err);
            lock_.Leave();
            return -1;
        }
        to = _kelFsAddClamped(_fileSizeInRange(), offset);
        break;
    default:
        valid = false;
        break;
    }
    if (!valid || to < 0)
        to = 0;
    position_ = to;
    lock_.Finish(err);
    lock_.Leave();
    return to;
}

long long KelFsReaderStandard::Tell(KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return -1;
    }
    long long p = position_;
    lock_.Finish(err);
    lock_.Leave();
    return p;
}

void KelFsReaderStandard::SetRange(long long offset, long long size, KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return;
    }
    // Refused parameters leave the old range and position in force. An offset of LLONG_MAX is
    // accepted with size 1 but not with size 2.
    if (offset < 0 || size < 0) {
        lock_.Fail("E2006112001:Offset or size of the range is illegal.");
    } else if (size > 0 && offset > LLONG_MAX - (size - 1)) {
        // The range's last byte must have a position.
        lock_.Fail("E2006112001:Parameters make overflow.");
    } else {
        rangeOffset_ = offset;
        rangeSize_ = size;
        // The position is relative to the range, so the old one would point to another place in
        // the file.
        position_ = 0;
    }
    lock_.Finish(err);
    lock_.Leave();
}

void KelFsReaderStandard::GetRange(long long* offset, long long* size, KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return;
    }
    if (offset != nullptr)
        *offset = rangeOffset_;
    if (size != nullptr)
        *size = rangeSize_;
    lock_.Finish(err);
    lock_.Leave();
}

long long KelFsReaderStandard::GetReadSize(KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return 0;
    }
    // Finished segments plus the part of the current one, so the value grows while a read is
    // running.
    long long n = read_.total + read_.deliveredInSegment;
    lock_.Finish(err);
    lock_.Leave();
    return n;
}

// Polls a request every 20 milliseconds until it settles.
int KelFsReaderStandard::_syncWait(int which, KelError& err)
{
    // Returns the error code if polling fails and the settled status otherwise, both as int, so
    // callers tell them apart by err. The wait depends on the worker and must not be made from one
    // of the queue's callbacks.
    for (;;) {
        KelFs::Status s = _pollStatus(which, err);
        if (err != KEL_ERR_NONE)
            return err;
        if (s != KelFs::STATUS_BUSY)
            return s;
        usleep(20000);
    }
}

int KelFsReaderStandard::SyncOpen(const char* path, KelError& err)
{
    return SyncOpen(path, KelFs::FILE_MODE_OPEN_EXISTING, KelFs::FILE_ACCESS_READ, err);
}

int KelFsReaderStandard::SyncOpen(const char* path, KelFs::FileMode mode, KelFs::FileAccess access, KelError& err)
{
    Open(path, mode, access, err);
    if (err != KEL_ERR_NONE)
        return err;
    // An open that joined a shared handle is already complete and returns at the first poll.
    return _syncWait(REQUEST_OPEN, err);
}

int KelFsReaderStandard::SyncRead(void* buffer, long long size, KelError& err)
{
    Read(buffer, size, err);
    if (err != KEL_ERR_NONE)
        return err;
    return _syncWait(REQUEST_READ, err);
}

int KelFsReaderStandard::SyncClose(KelError& err)
{
    Close(err);
    if (err != KEL_ERR_NONE)
        return err;
    // A close that ran directly within Close has settled by now, so only a queued one is really
    // waited for.
    return _syncWait(REQUEST_CLOSE, err);
}
