/*
 * Serves one file packed in a mounted archive through an inner reader. Opening looks the path or
 * ID up in the archive's core, opens the archive file itself and narrows the inner reader's range
 * to the stored bytes of that content. Most calls are then passed on under this object's lock.
 * When the stored size is below the expanded size, a finished read is followed by an expansion
 * inside the caller's buffer, which advances only when GetReadStatus is polled. SetManager and
 * SetReader have to be called before Open.
 */
#include "middleware/fs/kelfs_reader_kpk.h"

#include <cstring>
#include <unistd.h>

#include "middleware/fs/kelfs_manager_kpk_common.h"

static const KelFsLockMessages kelfs_reader_kpk_lock = {"2007030511:Failed to enter critical section.",
                                                        "2003030512:Failed to leave critical section."};

static const char kpkIdPrefix[] = "KPKID:";
// The first value is the length of the prefix without its terminator and has to change with it.
enum { KPKID_PREFIX_LENGTH = 6, KPKID_DIGITS = 9 };

// The read unit size is just the value GetReadUnitSize reports until SetReadUnitSize succeeds.
// Unlike the priority, it is not handed to the inner reader by _open.
KelFsReaderKpk::KelFsReaderKpk()
    : lock_(&kelfs_reader_kpk_lock), priority_(KelFs::PRIORITY_DEFAULT), readUnitSize_(1048576), manager_(nullptr),
      inner_(nullptr), expandedSize_(0), storedSize_(0), target_(nullptr), expand_(EXPAND_NONE)
{
}

// The lock is built in the object's own csWork_, so it needs no allocation of its own. A null heap
// is reported like a failed allocation. When the lock fails, a plain delete is enough because no
// manager or inner reader is attached yet.
KelFsReaderKpk* KelFsReaderKpk::Create(_kelheap_struct* heap, KelError& err)
{
    err = KEL_ERR_NONE;
    KelFsReaderKpk* r = heap != nullptr ? new (heap, KEL_HEAP_TYPE_FIX, "KelFsReaderKpk", 4) KelFsReaderKpk() : nullptr;
    if (r == nullptr) {
        kelErr_Notify(0, "E2007030211:Can not allocate KelFsReaderKpk");
        err = KEL_ERR_NO_MEMORY;
        return nullptr;
    }
    if (!r->lock_.CreateIn(r->csWork_, (int32_t)sizeof(r->csWork_),
                           "E2007030521:Can not create critical section object.")) {
        err = KEL_ERR_FAILURE;
        delete r;
        return nullptr;
    }
    return r;
}

void KelFsReaderKpk::SetManager(KelFsManagerKpkCommon* manager, KelError& err)
{
    err = KEL_ERR_NONE;
    manager_ = manager;
}

// Hands over ownership: Destroy destroys the inner reader along with this object.
void KelFsReaderKpk::SetReader(KelFsReader* reader, KelError& err)
{
    err = KEL_ERR_NONE;
    inner_ = reader;
}

void KelFsReaderKpk::Destroy(KelError& err)
{
    err = KEL_ERR_NONE;
    KelError e;
    if (manager_ != nullptr) {
        // The expansion writes into the caller's buffer: let it end first.
        while (expand_ == EXPAND_RUNNING && manager_->GetDecompressor()->GetStatus(e) == 1)
            usleep(10000);
        // Done before the delete, so that the manager's list keeps no pointer to freed memory.
        manager_->RemoveFromList(this, e);
    }
    if (inner_ != nullptr) {
        inner_->Destroy(err);
        inner_ = nullptr;
    }
    lock_.Destroy();
    delete this;
}

// After true the caller holds the lock and must call Leave; after false it must not. Finish is
// called in both cases, which is why it stands outside the callers' if blocks.
bool KelFsReaderKpk::_begin()
{
    if (!lock_.Enter())
        return false;
    if (inner_ == nullptr) {
        lock_.Keep(KEL_ERR_FAILURE);
        lock_.Leave();
        return false;
    }
    return true;
}

void KelFsReaderKpk::SetPriority(KelFs::Priority priority, KelError& err)
{
    if (_begin()) {
        KelError e;
        inner_->SetPriority(priority, e);
        // The copy follows only an accepted value, because _open applies it to the inner reader
        // again.
        if (e == KEL_ERR_NONE)
            priority_ = priority;
        lock_.Keep(e);
        lock_.Leave();
    }
    lock_.Finish(err);
}

KelFs::Priority KelFsReaderKpk::GetPriority(KelError& err)
{
    err = KEL_ERR_NONE;
    return priority_;
}

void KelFsReaderKpk::SetReadUnitSize(long long size, KelError& err)
{
    if (_begin()) {
        KelError e;
        inner_->SetReadUnitSize(size, e);
        if (e == KEL_ERR_NONE)
            readUnitSize_ = size;
        lock_.Keep(e);
        lock_.Leave();
    }
    lock_.Finish(err);
}

long long KelFsReaderKpk::GetReadUnitSize(KelError& err)
{
    err = KEL_ERR_NONE;
    return readUnitSize_;
}

// The nine characters after "KPKID:" as a decimal number; -1 when one of
// them is not a digit.
static long long _parseKpkId(const char* digits)
{
    long long value = 0;
    for (int i = 0; i < KPKID_DIGITS; i++) {
        // A terminator is not a digit either, so a short string ends the loop before anything
        // behind it is read.
        if (digits[i] < '0' || digits[i] > '9')
            return -1;
        value = value * 10 + (digits[i] - '0');
    }
    return value;
}

// Runs with the lock held. The archive lookup is done here at once; only the opening of the
// archive file is left to the inner reader, so an unknown path or ID shows in the error of Open
// and not in a later status.
void KelFsReaderKpk::_open(const char* path)
{
    KelError e;
    if (manager_ == nullptr || path == nullptr) {
        lock_.Keep(KEL_ERR_FAILURE);
        return;
    }
    if (manager_->GetMountStatus(e) != KelFsManagerKpk::MOUNT_STATUS_MOUNTED) {
        lock_.Fail("E2007111510:Inside file is opened before KPK file is mounted.");
        return;
    }
    char full[PATH_SIZE];
    manager_->GetFullPath(path, full, (int)sizeof(full), e);
    if (e != KEL_ERR_NONE) {
        lock_.Keep(KEL_ERR_FAILURE);
        return;
    }
    KpkCore* core = manager_->GetKpkCore();
    KpkCore::FileInfo info;
    if (strncmp(full, kpkIdPrefix, KPKID_PREFIX_LENGTH) == 0) {
        // Digits only: anything else would be read as a wrong ID.
        long long id = _parseKpkId(full + KPKID_PREFIX_LENGTH);
        // The range test comes first, so the character after the digits is looked at only when all
        // nine are there; a tenth character is refused. Only the low 16 bits count:
        // "KPKID:000065537" gives 65537 and so asks for ID 1.
        if (id < 0 || full[KPKID_PREFIX_LENGTH + KPKID_DIGITS] != '\0' ||
            !core->GetFileInfo(&info, (unsigned short)(id & 0xFFFF))) {
            lock_.Fail("E2007061101:Invalidate file ID.");
            return;
        }
    } else if (!core->GetFileInfo(&info, full)) {
        kelErr_Notify2(0, "E2007021501:\"%s\" not found in KPK file \"%s\".", (intptr_t)path,
                       (intptr_t)manager_->GetKpkFilePath(e));
        lock_.Keep(KEL_ERR_FAILURE);
        return;
    }
    inner_->Open(manager_->GetKpkFilePath(e), e);
    if (e != KEL_ERR_NONE) {
        lock_.Keep(e);
        return;
    }
    // The open may still be pending here. KelFsReaderStandard accepts that, since it just stores
    // the range and applies it when a read begins.
    inner_->SetRange(info.position, info.storedSize, e);
    lock_.Keep(e);
    inner_->SetPriority(priority_, e);
    expandedSize_ = info.expandedSize;
    storedSize_ = info.storedSize;
    target_ = nullptr;
    // A content stored in 1000 bytes that expands to 4000 is marked pending; with equal sizes the
    // bytes are used as they were read.
    expand_ = info.storedSize < info.expandedSize ? EXPAND_PENDING : EXPAND_NONE;
}

void KelFsReaderKpk::Open(const char* path, KelError& err)
{
    if (_begin()) {
        _open(path);
        lock_.Leave();
    }
    lock_.Finish(err);
}

void KelFsReaderKpk::Open(void*, long long, KelError& err)
{
    kelErr_Notify(0, "E2007030550:This interface is available only on memory file system.");
    err = KEL_ERR_FAILURE;
}

void KelFsReaderKpk::Close(KelError& err)
{
    if (_begin()) {
        KelError e;
        inner_->Close(e);
        lock_.Keep(e);
        lock_.Leave();
    }
    lock_.Finish(err);
}

// The buffer is remembered because the expansion later works in it. For a content of 1000 stored
// and 4000 expanded bytes the caller passes 4000; KelFsReaderStandard cuts the request to its
// range, so 1000 bytes arrive and are then expanded in place.
void KelFsReaderKpk::Read(void* buffer, long long size, KelError& err)
{
    if (inner_ == nullptr) {
        err = KEL_ERR_FAILURE;
        return;
    }
    target_ = buffer;
    // A new read of a compressed content expands again.
    if (expand_ == EXPAND_DONE || expand_ == EXPAND_FAILED)
        expand_ = EXPAND_PENDING;
    inner_->Read(buffer, size, err);
}

void KelFsReaderKpk::ReadScatter(BufferSegment* segments, int count, KelError& err)
{
    if (inner_ == nullptr) {
        err = KEL_ERR_FAILURE;
        return;
    }
    // The null target tells _expandStep to report completion without expanding.
    target_ = nullptr;
    if (expand_ == EXPAND_DONE || expand_ == EXPAND_FAILED)
        expand_ = EXPAND_PENDING;
    inner_->ReadScatter(segments, count, err);
}

// The call argument is pasted inside the block, so it must name the local error e. The fallback is
// returned when the lock or the inner reader is not available.
#define KELFS_FORWARD(type, fallback, call)  \
    type result = fallback;                  \
    if (_begin()) {                          \
        KelError e;                          \
        result = inner_->call;               \
        lock_.Keep(e);                       \
        lock_.Leave();                       \
    }                                        \
    lock_.Finish(err);                       \
    return result;

int KelFsReaderKpk::CancelOpen(KelError& err) { KELFS_FORWARD(int, 0, CancelOpen(e)) }
int KelFsReaderKpk::CancelClose(KelError& err) { KELFS_FORWARD(int, 0, CancelClose(e)) }
// Reaches the inner read only; an expansion that is already running goes on.
int KelFsReaderKpk::CancelRead(KelError& err) { KELFS_FORWARD(int, 0, CancelRead(e)) }
KelFs::Status KelFsReaderKpk::GetCloseStatus(KelError& err)
{
    KELFS_FORWARD(KelFs::Status, KelFs::STATUS_ERROR, GetCloseStatus(e))
}
int KelFsReaderKpk::IsOpened(KelError& err) { KELFS_FORWARD(int, 0, IsOpened(e)) }
void* KelFsReaderKpk::GetFilePointer(KelError& err) { KELFS_FORWARD(void*, nullptr, GetFilePointer(e)) }
// Positions count stored bytes from the start of the content, not expanded ones.
long long KelFsReaderKpk::Seek(long long offset, KelFs::SeekOrigin origin, KelError& err)
{
    KELFS_FORWARD(long long, -1, Seek(offset, origin, e))
}
long long KelFsReaderKpk::Tell(KelError& err) { KELFS_FORWARD(long long, -1, Tell(e)) }
long long KelFsReaderKpk::GetReadSize(KelError& err) { KELFS_FORWARD(long long, 0, GetReadSize(e)) }

#undef KELFS_FORWARD

KelFs::Status KelFsReaderKpk::GetOpenStatus(KelError& err)
{
    KelFs::Status s = KelFs::STATUS_ERROR;
    if (_begin()) {
        KelError e;
        s = inner_->GetOpenStatus(e);
        lock_.Keep(e);
        if (s == KelFs::STATUS_BUSY)
            kelErr_Notify(1, "W2007111601:It took time to open KPK file.");
        lock_.Leave();
    }
    lock_.Finish(err);
    return s;
}

// Moves the expansion on by one state, with the lock held and the inner read complete: pending to
// running, then to done or failed.
KelFs::Status KelFsReaderKpk::_expandStep()
{
    KelError e;
    KelFsDecompressor* dec = manager_ != nullptr ? manager_->GetDecompressor() : nullptr;
    switch (expand_) {
    case EXPAND_PENDING:
        if (target_ == nullptr) {
            // Read by scatter: nothing to expand into.
            return KelFs::STATUS_COMPLETE;
        }
        if (dec == nullptr || !manager_->GetKpkCore()->IsSupportedKpkVersion()) {
            lock_.Fail("E200706270:This KPK file is not supported.");
            return KelFs::STATUS_ERROR;
        }
        {
            // The decompressor belongs to the manager, so the idle test and the start form one
            // step under the manager's critical section. If it is occupied, the state stays
            // pending and the next poll tries again.
            KelCsObj* cs = manager_->GetCriticalSection();
            cs->Enter(e);
            if (dec->GetStatus(e) == 0 && dec->Decompress(target_, storedSize_, expandedSize_, e))
                expand_ = EXPAND_RUNNING;
            cs->Leave(e);
        }
        return KelFs::STATUS_BUSY;
    case EXPAND_RUNNING: {
        int s = dec->GetStatus(e);
        if (s == 1)
            return KelFs::STATUS_BUSY;
        // The size must match exactly: 3996 bytes where 4000 were announced count as a failure.
        if (s < 0 || dec->GetResultSize() != (long long)expandedSize_) {
            expand_ = EXPAND_FAILED;
            lock_.Keep(KEL_ERR_FAILURE);
            return KelFs::STATUS_ERROR;
        }
        expand_ = EXPAND_DONE;
        return KelFs::STATUS_COMPLETE;
    }
    // Later polls end here, so data that is already expanded is not fed to the decompressor again.
    case EXPAND_DONE:
        return KelFs::STATUS_COMPLETE;
    default:
        lock_.Keep(KEL_ERR_FAILURE);
        return KelFs::STATUS_ERROR;
    }
}

KelFs::Status KelFsReaderKpk::GetReadStatus(KelError& err)
{
    KelFs::Status s = KelFs::STATUS_ERROR;
    if (_begin()) {
        KelError e;
        s = inner_->GetReadStatus(e);
        lock_.Keep(e);
        // The expansion needs all stored bytes in the buffer, so any other inner status is
        // returned as it is.
        if (s == KelFs::STATUS_COMPLETE && expand_ != EXPAND_NONE)
            s = _expandStep();
        lock_.Leave();
    }
    lock_.Finish(err);
    return s;
}

// Known from the lookup in Open, so it is valid while the archive file is still being opened; 0
// before the first open.
long long KelFsReaderKpk::GetFileSize(KelError& err)
{
    err = KEL_ERR_NONE;
    return expandedSize_;
}

void KelFsReaderKpk::SetRange(long long, long long size, KelError& err)
{
    if (_begin()) {
        KelError e;
        // The inner offset is the content's place in the archive and has to be passed back
        // unchanged. For a content at 8192, a size of 500 gives the inner range 8192 and 500; the
        // caller's offset is not used.
        long long offset = 0, oldSize = 0;
        inner_->GetRange(&offset, &oldSize, e);
        inner_->SetRange(offset, size, e);
        lock_.Keep(e);
        lock_.Leave();
    }
    lock_.Finish(err);
}

void KelFsReaderKpk::GetRange(long long* offset, long long* size, KelError& err)
{
    if (_begin()) {
        KelError e;
        long long innerOffset = 0, innerSize = 0;
        inner_->GetRange(&innerOffset, &innerSize, e);
        lock_.Keep(e);
        if (offset != nullptr)
            *offset = 0;
        if (size != nullptr)
            *size = innerSize;
        lock_.Leave();
    }
    lock_.Finish(err);
}
