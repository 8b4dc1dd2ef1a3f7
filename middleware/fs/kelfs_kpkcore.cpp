/*
 * Mounts one KPK archive as a state machine that ExecuteServer advances by at most one state
 * change per step and that never waits for the reader. StartAnalyze opens the archive, then the
 * steps read the header, pick the tables it names and load them into 32-byte aligned buffers.
 * Lookups answer from those tables only once the state is COMPLETE. A failure at some step sets
 * the ERROR state, and ExecuteServer then releases the reader, tables and buffers in one place.
 * Positions handed out include the mount offset, so they apply to the file that holds the archive.
 */
#include "middleware/fs/kelfs_kpkcore.h"

#include <climits>
#include <cstring>

// Rounds up to a multiple of 32: 33 becomes 64, while 32 and 0 stay as they are.
static unsigned long long _roundUp32(unsigned long long size) { return (size + 31) & ~31ULL; }

KpkCore::KpkCore(_kelheap_struct* heap)
    : heap_(heap), state_(STATE_IDLE), reader_(nullptr), headerBuf_(nullptr), tocBuf_(nullptr), gtocBuf_(nullptr),
      itocBuf_(nullptr), tocOpen_(0), gtocOpen_(0), itocOpen_(0), mountOffset_(0), mountSize_(0)
{
}

KpkCore::~KpkCore()
{
    // The reader goes first because a requested read targets the buffers that are freed after it.
    _destroyReader();
    _closeTables();
    _free(&headerBuf_);
}

void KpkCore::_destroyReader()
{
    if (reader_ == nullptr)
        return;
    // Safe to call repeatedly: a null reader is skipped and the pointer is cleared at the end,
    // which the repeated cleanup in ExecuteServer relies on.
    KelError e;
    if (reader_->IsOpened(e))
        reader_->Close(e);
    reader_->Destroy(e);
    reader_ = nullptr;
}

// Takes the address of the member so that it can clear it; a second call on the same buffer then
// does nothing.
void KpkCore::_free(void** buffer)
{
    if (*buffer != nullptr) {
        kelHeap_Free(heap_, *buffer);
        *buffer = nullptr;
    }
}

// The tables read from the chunk buffers, so they close before the buffers go.
void KpkCore::_closeTables()
{
    // The GTOC was opened with a pointer to toc_, so it is destroyed before the TOC.
    gtoc_.Destroy();
    itoc_.Destroy();
    toc_.Destroy();
    tocOpen_ = gtocOpen_ = itocOpen_ = 0;
    _free(&tocBuf_);
    _free(&gtocBuf_);
    _free(&itocBuf_);
}

// Returns to IDLE and drops the tables and header data, but leaves the reader in place. The next
// StartAnalyze or the destructor destroys it.
void KpkCore::CancelAnalyze()
{
    state_ = STATE_IDLE;
    _closeTables();
    _free(&headerBuf_);
    header_ = KelKpkAnalyzer::HeaderInfo();
}

int KpkCore::StartAnalyze(KelFsManager* base, const char* path, unsigned long long offset, unsigned long long size)
{
    // A finished or failed mount is dropped to make room for the new one; a mount still in
    // progress is left untouched and the call refused.
    if (state_ == STATE_COMPLETE || state_ == STATE_ERROR)
        CancelAnalyze();
    if (state_ != STATE_IDLE) {
        kelErr_Notify(0, "E2007030220:Previous mount process is still working.");
        return 0;
    }
    _destroyReader();
    KelError e = KEL_ERR_FAILURE;
    reader_ = base != nullptr ? base->CreateReader(e) : nullptr;
    if (reader_ == nullptr) {
        kelErr_Notify(0, "E2007030221:Can not create KelFsReader.");
        return 0;
    }
    reader_->Open(path, e);
    if (e == KEL_ERR_NONE && offset != 0 && size != 0) {
        // SetRange takes signed values, so an offset or size above LLONG_MAX would turn negative
        // in the cast.
        if (offset > LLONG_MAX || size > LLONG_MAX)
            e = KEL_ERR_FAILURE;
        else
            reader_->SetRange((long long)offset, (long long)size, e);
    }
    if (e != KEL_ERR_NONE) {
        _destroyReader();
        return 0;
    }
    // The offset is kept because the tables give positions relative to the archive, and the
    // lookups have to add it back.
    mountOffset_ = offset;
    mountSize_ = size;
    state_ = STATE_OPENING;
    return 1;
}

bool KpkCore::_requestChunk(unsigned long long offset, unsigned long long size, void** buffer, const char* name,
                            const char* failure)
{
    KelError e;
    unsigned long long rounded = _roundUp32(size);
    // The allocator takes a 32-bit signed size, so the largest chunk accepted is 2147483616 bytes,
    // the last multiple of 32 that fits.
    if (rounded > INT32_MAX || offset > LLONG_MAX) {
        state_ = STATE_ERROR;
        return false;
    }
    reader_->Seek((long long)offset, KelFs::SEEK_ORIGIN_BEGIN, e);
    if (e != KEL_ERR_NONE) {
        state_ = STATE_ERROR;
        return false;
    }
    *buffer = kelHeap_AllocFix(heap_, (int32_t)rounded, name, 32);
    if (*buffer == nullptr) {
        kelErr_NotifyGeneric(0, failure, KEL_ERR_NO_MEMORY);
        state_ = STATE_ERROR;
        return false;
    }
    // This only requests the read. The buffer belongs to the core from here on and must stay
    // allocated until _readDone reports completion.
    reader_->Read(*buffer, (long long)rounded, e);
    if (e != KEL_ERR_NONE) {
        state_ = STATE_ERROR;
        return false;
    }
    return true;
}

bool KpkCore::_readDone(KelError& e) { return reader_->GetReadStatus(e) == KelFs::STATUS_COMPLETE; }

// Handles the current state once. The TO_LOAD states request a chunk and the REQUESTED states wait
// for it, returning with the state unchanged while the reader is not done.
void KpkCore::_step(KelError& err)
{
    KelError e;
    switch (state_) {
    case STATE_OPENING:
        if (reader_->GetOpenStatus(e) == KelFs::STATUS_COMPLETE)
            state_ = STATE_OPENED;
        break;
    case STATE_OPENED:
        headerBuf_ = kelHeap_AllocFix(heap_, KPK_HEADER_SIZE, "KpkBufHeader", 32);
        if (headerBuf_ == nullptr) {
            kelErr_Notify(0, "E2007070502:Can not allocate memory.");
            err = KEL_ERR_NO_MEMORY;
            state_ = STATE_ERROR;
            break;
        }
        // Zeroing first means that an archive shorter than the header block leaves zeros, not
        // stale heap bytes, behind what was read.
        memset(headerBuf_, 0, KPK_HEADER_SIZE);
        reader_->Seek(0, KelFs::SEEK_ORIGIN_BEGIN, e);
        reader_->Read(headerBuf_, KPK_HEADER_SIZE, e);
        state_ = e == KEL_ERR_NONE ? STATE_HEADER_REQUESTED : STATE_ERROR;
        break;
    case STATE_HEADER_REQUESTED: {
        if (!_readDone(e))
            break;
        // A header without the magic, with chunks outside the archive, or
        // naming neither a TOC nor an ITOC ends the mount.
        long long archiveSize = reader_->GetFileSize(e);
        // The read only has to reach KPK_HEADER_TABLE_OFFSET, not the full header size. The &&
        // order also matters: CheckChunks needs the header parsed and an archive size that is not
        // negative before the cast to unsigned.
        int ok = reader_->GetReadSize(e) >= KPK_HEADER_TABLE_OFFSET &&
                 analyzer_.GetHeaderInfo(&header_, headerBuf_, heap_) && archiveSize >= 0 &&
                 header_.CheckChunks((unsigned long long)archiveSize);
        // The header's strings point into the buffer about to be freed.
        header_.comment = nullptr;
        // Cleared together with the comment pointer, since header_ outlives the buffer and is used
        // by later steps and lookups.
        header_.tvers = nullptr;
        _free(&headerBuf_);
        if (ok && header_.GetTocSizeByte() != 0)
            state_ = STATE_TOC_TO_LOAD;
        else if (ok && header_.GetItocSizeByte() != 0)
            state_ = STATE_ITOC_TO_LOAD;
        else
            state_ = STATE_ERROR;
        break;
    }
    case STATE_TOC_TO_LOAD:
        if (_requestChunk(header_.GetTocOffset(), header_.GetTocSizeByte(), &tocBuf_, "KpkBufToc", "E2008020104F"))
            state_ = STATE_TOC_REQUESTED;
        break;
    case STATE_TOC_REQUESTED:
        if (!_readDone(e))
            break;
        // After the TOC an ITOC is preferred to a GTOC. An archive with all three ends with the
        // TOC and ITOC loaded, and the group queries then answer -1 because gtocBuf_ stays null.
        tocOpen_ = header_.GetTocInfo(&toc_, tocBuf_, heap_);
        if (!tocOpen_)
            state_ = STATE_ERROR;
        else if (header_.GetItocSizeByte() != 0)
            state_ = STATE_ITOC_TO_LOAD;
        else if (header_.GetGtocSizeByte() != 0)
            state_ = STATE_GTOC_TO_LOAD;
        else
            state_ = STATE_COMPLETE;
        break;
    case STATE_GTOC_TO_LOAD:
        if (reader_->GetReadStatus(e) == KelFs::STATUS_BUSY)
            break;
        if (_requestChunk(header_.GetGtocOffset(), header_.GetGtocSizeByte(), &gtocBuf_, "KpkBufGtoc",
                          "E2008042301F"))
            state_ = STATE_GTOC_REQUESTED;
        break;
    case STATE_GTOC_REQUESTED:
        if (!_readDone(e))
            break;
        // The GTOC is opened against toc_, which is why it is loaded only on the path that has
        // already opened the TOC.
        gtocOpen_ = header_.GetGtocInfo(&gtoc_, gtocBuf_, heap_, &toc_);
        state_ = gtocOpen_ ? STATE_COMPLETE : STATE_ERROR;
        break;
    case STATE_ITOC_TO_LOAD:
        if (reader_->GetReadStatus(e) == KelFs::STATUS_BUSY)
            break;
        if (_requestChunk(header_.GetItocOffset(), header_.GetItocSizeByte(), &itocBuf_, "KpkBufItoc",
                          "E2008020103F"))
            state_ = STATE_ITOC_REQUESTED;
        break;
    case STATE_ITOC_REQUESTED:
        if (!_readDone(e))
            break;
        itocOpen_ = header_.GetItocInfo(&itoc_, itocBuf_, heap_);
        state_ = itocOpen_ ? STATE_COMPLETE : STATE_ERROR;
        break;
    default:
        break;
    }
    // The cases above look only for completion or for the end of a busy read, so a failed open or
    // read would otherwise be polled forever. The test also runs in the COMPLETE state, where a
    // later reader error fails the mount.
    if (reader_ != nullptr && state_ != STATE_IDLE &&
        (reader_->GetOpenStatus(e) == KelFs::STATUS_ERROR || reader_->GetReadStatus(e) == KelFs::STATUS_ERROR ||
         reader_->GetCloseStatus(e) == KelFs::STATUS_ERROR))
        state_ = STATE_ERROR;
}

void KpkCore::ExecuteServer(KelError& err)
{
    err = KEL_ERR_NONE;
    if (state_ != STATE_ERROR && reader_ != nullptr)
        _step(err);
    // A failed mount keeps nothing: the reader, the header buffer and every
    // table with its chunk buffer go at once.
    if (state_ == STATE_ERROR) {
        // These releases do nothing the second time, so calling the server again after a failure
        // only repeats the error.
        _destroyReader();
        _closeTables();
        _free(&headerBuf_);
        err = KEL_ERR_FAILURE;
    }
}

int KpkCore::IsCompleteAnalyze() const { return state_ == STATE_COMPLETE; }
int KpkCore::IsError() const { return state_ == STATE_ERROR; }
int KpkCore::GetKpkVersion() const { return header_.GetVersion(); }
int KpkCore::GetKpkRevision() const { return header_.GetRevision(); }
int KpkCore::GetSupportedKpkVersion() { return SUPPORTED_KPK_VERSION; }
int KpkCore::IsSupportedKpkVersion() const { return header_.GetVersion() == SUPPORTED_KPK_VERSION; }
int KpkCore::GetNumContents() const { return (int)header_.GetNumFiles(); }

int KpkCore::IsEnabledToc() const { return state_ == STATE_COMPLETE && header_.GetTocSizeByte() != 0; }
int KpkCore::IsEnabledId() const { return state_ == STATE_COMPLETE && header_.GetItocSizeByte() != 0; }
int KpkCore::IsEnabledGtoc() const { return state_ == STATE_COMPLETE && header_.GetGtocSizeByte() != 0; }

// The result is zeroed before the checks, so a failed lookup leaves zeros in it. A null info gives
// 0.
int KpkCore::GetFileInfo(FileInfo* info, const char* fullPath)
{
    if (info == nullptr)
        return 0;
    memset(info, 0, sizeof(*info));
    if (!IsEnabledToc() || !tocOpen_ || fullPath == nullptr)
        return 0;
    KelKpkAnalyzer::FileInfo f;
    // Binary search is right only for a TOC whose rows are in order, so it is used only when the
    // header says exactly 1; other values fall back to the linear scan.
    int found = header_.IsSorted() == 1 ? toc_.GetFileInfoBinarySearch(&f, fullPath)
                                        : toc_.GetFileInfoLinearSearch(&f, fullPath);
    if (!found)
        return 0;
    info->storedSize = f.fileSize;
    info->expandedSize = f.extractSize;
    // With the archive mounted at 4096, content at archive position 2048 is reported at 6144.
    info->position = (long long)mountOffset_ + f.position;
    return 1;
}

// The same lookup by ID, answered from the ITOC, so it works for an archive that has no TOC.
int KpkCore::GetFileInfo(FileInfo* info, unsigned short id)
{
    if (info == nullptr)
        return 0;
    memset(info, 0, sizeof(*info));
    if (!IsEnabledId() || !itocOpen_)
        return 0;
    KelKpkAnalyzer::IfileInfo f;
    if (!itoc_.GetFileInfoById(&f, id))
        return 0;
    info->storedSize = f.fileSize;
    info->expandedSize = f.extractSize;
    info->position = (long long)mountOffset_ + f.position;
    return 1;
}

int KpkCore::GetFileInfoDetails(FileInfoDetail* detail, int row)
{
    if (detail == nullptr)
        return 0;
    memset(detail, 0, sizeof(*detail));
    if (!IsEnabledToc() || !tocOpen_)
        return 0;
    KelKpkAnalyzer::FileInfo f;
    if (!toc_.GetFileInfo(&f, row))
        return 0;
    // The strings are passed on as the pointers the TOC lookup gave; no copy is made here.
    // CancelAnalyze, a new mount or a failure closes the TOC they came from.
    detail->dirName = f.dirName;
    detail->fileName = f.fileName;
    detail->storedSize = f.fileSize;
    detail->expandedSize = f.extractSize;
    detail->position = (long long)mountOffset_ + f.position;
    detail->info = f.info;
    detail->userString = f.userString;
    return 1;
}

// Counts by running the listing with no entry array and no practical limit. The load base is part
// of gtoc_ and persists between calls, so it is reset to null here in case an earlier listing set
// it.
int KpkCore::GetNumGroupFiles(const char* group, const char* attribute)
{
    if (!_hasGtoc() || !gtocOpen_)
        return -1;
    gtoc_.SetLoadBasePointer(nullptr);
    return gtoc_.GetGroupFileInfos(group, attribute, nullptr, INT32_MAX, 0);
}

long long KpkCore::GetGroupDataSize(const char* group, const char* attribute)
{
    if (!_hasGtoc() || !gtocOpen_)
        return -1;
    gtoc_.SetLoadBasePointer(nullptr);
    if (gtoc_.GetGroupFileInfos(group, attribute, nullptr, INT32_MAX, 0) < 0)
        return -1;
    // This value belongs to the listing that ran last, so the listing above has to come first and
    // succeed. With the base null it is a size and not an address.
    return (long long)gtoc_.GetLastGroupFileDataOffset();
}

int KpkCore::GetGroupFileInfos(const char* group, const char* attribute, void* base,
                               KelFsManagerKpk::GroupFileInfo* entries, int max, int onRomFlag)
{
    if (!_hasGtoc() || !gtocOpen_)
        return -1;
    gtoc_.SetLoadBasePointer(base);
    return gtoc_.GetGroupFileInfos(group, attribute, entries, max, onRomFlag);
}

int KpkCore::GetGroupFileInfoIndex(const char* group, const char* attribute, const char* path)
{
    if (!_hasGtoc() || !gtocOpen_)
        return -1;
    return gtoc_.GetInfoIndexFromFilename(group, attribute, path);
}

int KpkCore::GetGroupFileSpec(const char* group, const char* attribute, int* count, long long* size)
{
    if (count == nullptr && size == nullptr)
        return 0;
    if (!_hasGtoc() || !gtocOpen_)
        return 0;
    // One listing serves both outputs. On failure neither is written.
    gtoc_.SetLoadBasePointer(nullptr);
    int n = gtoc_.GetGroupFileInfos(group, attribute, nullptr, INT32_MAX, 0);
    if (n < 0)
        return 0;
    if (count != nullptr)
        *count = n;
    if (size != nullptr)
        *size = (long long)gtoc_.GetLastGroupFileDataOffset();
    return 1;
}
