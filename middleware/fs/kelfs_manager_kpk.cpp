/*
 * Keeps one KPK package mounted through a base manager, answers size, position and group queries
 * from the core, and builds readers that wrap one of the base manager's own. A mount only starts
 * the analysis; polling the mount status moves it on. These operations run under the manager's
 * lock, whose kept error is how failures usually reach the caller. Each manager lists its readers
 * and group loaders so that teardown can destroy those left, and a counted class-wide registry
 * does the same for managers.
 */
#include "middleware/fs/kelfs_manager_kpk_common.h"

#include <cstring>
#include <new>

#include "middleware/fs/kelfs_group_loader.h"
#include "middleware/fs/kelfs_manager_std.h"
#include "middleware/fs/kelfs_reader_kpk.h"

static const KelFsLockMessages kelfs_manager_kpk_lock = {"E2007022211:Failed to enter critical section.",
                                                         "E2007022212:Failed to leave critical section."};

KelFsList* KelFsManagerKpkCommon::m_ManagerList = nullptr;
int KelFsManagerKpkCommon::m_InitializationCount = 0;
// Static, so that the registry's work area lasts from the first Initialize to the last Finalize.
alignas(8) static unsigned char m_ManagerListBuffer[KELFS_LIST_BUFFER_SIZE];

// Only the call that finds the count at 0 does the work. The count rises even when a step fails,
// so a failed start is still undone by its matching Finalize.
void KelFsManagerKpkCommon::Initialize(KelError& err)
{
    err = KEL_ERR_NONE;
    if (m_InitializationCount++ != 0)
        return;
    kelHeap_Initialize();
    KelError e;
    KelFsDecompressor::Initialize(e);
    if (e != KEL_ERR_NONE)
        err = KEL_ERR_FAILURE;
    m_ManagerList = KelFsList::Create(m_ManagerListBuffer, (int)sizeof(m_ManagerListBuffer), e);
    if (m_ManagerList == nullptr) {
        kelErr_Notify(0, "E2007022343:Cannot create list.");
        err = KEL_ERR_FAILURE;
    }
}

// After two Initialize calls, the first Finalize takes the count from 2 to 1 and returns; the
// second takes it from 1 to 0 and tears down. Managers go first, since each still owns a
// decompressor and heap objects.
void KelFsManagerKpkCommon::Finalize(KelError& err)
{
    err = KEL_ERR_NONE;
    if (m_InitializationCount-- != 1)
        return;
    KelError e;
    if (m_ManagerList != nullptr) {
        // Read from the head each time, because the item just handled is destroyed and cannot lead
        // to the next.
        for (KelListItem* item = m_ManagerList->GetFirstItem(e); item != nullptr;
             item = m_ManagerList->GetFirstItem(e)) {
            kelErr_Notify(1, "W2007111504:KelFsManagerKpk will be finalized though managers are still active.");
            m_ManagerList->RemoveFromList(item, e);
            KelFsManagerKpkCommon* m = static_cast<KelFsManagerKpkCommon*>(item);
            // Already unlinked above, so _finalizeInstance must not remove it a second time.
            m->listed_ = 0;
            m->Destroy(e);
        }
        m_ManagerList->Destroy(e);
        m_ManagerList = nullptr;
    }
    KelFsDecompressor::Finalize(e);
    kelHeap_Finalize();
}

KelFsManagerKpk* KelFsManagerKpk::Create(_kelheap_struct* heap, KelError& err)
{
    KelFsManagerKpkCommon* m = KelFsManagerKpkCommon::Create(heap, err);
    if (m == nullptr) {
        err = KEL_ERR_FAILURE;
        return nullptr;
    }
    return m;
}

// A directory that cannot be set does not undo the creation: its error is dropped, and err tells
// only about the manager itself.
KelFsManagerKpk* KelFsManagerKpk::Create(_kelheap_struct* heap, const char* dir, KelError& err)
{
    KelFsManagerKpk* m = Create(heap, err);
    if (m != nullptr) {
        KelError ignored;
        m->SetDirectory(dir, ignored);
    }
    return m;
}

// Pointers start null and flags 0 because _finalizeInstance reads them to tell which parts exist,
// even when creation stopped halfway.
KelFsManagerKpkCommon::KelFsManagerKpkCommon()
    : lock_(&kelfs_manager_kpk_lock), heap_(nullptr), readers_(nullptr), loaders_(nullptr), base_(nullptr),
      ownStandard_(nullptr), decompressor_(nullptr), core_(nullptr), mountCalled_(0), listed_(0)
{
    kpkPath_[0] = '\0';
}

KelFsManagerKpkCommon* KelFsManagerKpkCommon::Create(_kelheap_struct* heap, KelError& err)
{
    err = KEL_ERR_NONE;
    if (heap == nullptr) {
        err = KEL_ERR_INVALID_PARAM;
        return nullptr;
    }
    KelFsManagerKpkCommon* m =
        new (heap, KEL_HEAP_TYPE_FIX, "KelFsManagerKpkCommon", 4) KelFsManagerKpkCommon();
    if (m == nullptr) {
        err = KEL_ERR_NO_MEMORY;
        return nullptr;
    }
    m->heap_ = heap;
    m->core_ = new (heap, KEL_HEAP_TYPE_FIX, "KelKpkCore", 4) KpkCore(heap);
    if (m->core_ == nullptr) {
        err = KEL_ERR_NO_MEMORY;
        m->_finalizeInstance();
        delete m;
        return nullptr;
    }
    KelError e;
    // The first part that fails sets this and the later blocks are skipped, so one exit reports
    // the message and releases what was made.
    const char* failure = nullptr;
    m->decompressor_ = KelFsDecompressor::Create(heap, e);
    if (m->decompressor_ == nullptr)
        failure = "E2007040501:Cannot create KelFsDecompressor.";
    if (failure == nullptr) {
        m->lock_.cs = KelCsObj::Create(m->csWork_, (int32_t)sizeof(m->csWork_), e);
        if (m->lock_.cs == nullptr)
            failure = "E2007022213:Cannot create critical section object.";
    }
    if (failure == nullptr) {
        m->readers_ = KelFsList::Create(m->readerListBuffer_, (int)sizeof(m->readerListBuffer_), e);
        if (m->readers_ == nullptr)
            failure = "E2007022331:Cannot create KelFsReader list.";
    }
    if (failure == nullptr) {
        m->loaders_ = KelFsList::Create(m->loaderListBuffer_, (int)sizeof(m->loaderListBuffer_), e);
        if (m->loaders_ == nullptr)
            failure = "E2007022380:Cannot create KelFsGroupLoader list.";
    }
    if (failure != nullptr) {
        kelErr_Notify(0, failure);
        err = KEL_ERR_FAILURE;
        m->_finalizeInstance();
        delete m;
        return nullptr;
    }
    m->decompressor_->SetMngCs(m->lock_.cs);
    // Without the class start there is no registry; the manager still works.
    if (m_ManagerList != nullptr) {
        m_ManagerList->AddToList(m, e);
        // Set only when the add succeeded, so teardown does not unlink a manager that the registry
        // does not hold.
        m->listed_ = e == KEL_ERR_NONE;
    }
    return m;
}

// Releases whatever exists and nulls each pointer, so it also serves a half-built manager. Readers
// and group loaders go first because they were given this manager, and the loaders its core too.
// The standard manager goes last, after the readers and the core that may have been working
// through it.
void KelFsManagerKpkCommon::_finalizeInstance()
{
    KelError e;
    if (readers_ != nullptr) {
        KelListItem* item = readers_->GetFirstItem(e);
        if (item != nullptr)
            kelErr_Notify(1, "W2007111502:KelFsManagerKpk will be released though readers are still active.");
        for (; item != nullptr; item = readers_->GetFirstItem(e)) {
            // Unlinking first lets the loop advance without relying on Destroy to do it.
            readers_->RemoveFromList(item, e);
            static_cast<KelFsReaderKpk*>(item)->Destroy(e);
        }
        readers_->Destroy(e);
        readers_ = nullptr;
    }
    if (loaders_ != nullptr) {
        KelListItem* item = loaders_->GetFirstItem(e);
        if (item != nullptr)
            kelErr_Notify(1, "W2007111580:KelFsManagerKpk will be released though loaders are still active.");
        for (; item != nullptr; item = loaders_->GetFirstItem(e)) {
            loaders_->RemoveFromList(item, e);
            KelFsGroupLoaderCommon::Destroy(static_cast<KelFsGroupLoaderCommon*>(item), e);
        }
        loaders_->Destroy(e);
        loaders_ = nullptr;
    }
    if (listed_) {
        m_ManagerList->RemoveFromList(this, e);
        listed_ = 0;
    }
    if (core_ != nullptr) {
        delete core_;
        core_ = nullptr;
    }
    if (lock_.cs != nullptr) {
        lock_.cs->Destroy(e);
        lock_.cs = nullptr;
    }
    if (decompressor_ != nullptr) {
        decompressor_->Destroy(e);
        decompressor_ = nullptr;
    }
    // Only the manager made here for a mount without a base is destroyed; a base passed in stays
    // the caller's.
    if (ownStandard_ != nullptr) {
        ownStandard_->Destroy(e);
        ownStandard_ = nullptr;
    }
}

// Takes no lock, because teardown destroys it; the caller must make sure that no other operation
// is running. The pointer is dead on return.
void KelFsManagerKpkCommon::Destroy(KelError& err)
{
    err = KEL_ERR_NONE;
    _finalizeInstance();
    delete this;
}

// Builds a KPK reader tied to this manager, then gives it an inner reader from the base manager.
// It needs only a mount request, not a finished analysis, so a reader can be made while the
// package is still mounting. It is listed last, once both halves exist.
KelFsReader* KelFsManagerKpkCommon::CreateReader(KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return nullptr;
    }
    KelFsReaderKpk* r = nullptr;
    KelError e;
    if (!mountCalled_ || base_ == nullptr) {
        lock_.Fail("E2007030240:CreateReader function has been executed before KPK file is mounted.");
    } else if ((r = KelFsReaderKpk::Create(heap_, e)) == nullptr) {
        lock_.Fail("E2007030210:Cannot allocate KelFsReaderKpk", KEL_ERR_NO_MEMORY);
    } else {
        r->SetManager(this, e);
        KelFsReader* inner = base_->CreateReader(e);
        if (inner == nullptr) {
            lock_.Fail("E2007030215:Cannot allocate KelFsReader", KEL_ERR_NO_MEMORY);
            r->Destroy(e);
            r = nullptr;
        } else {
            r->SetReader(inner, e);
            readers_->AddToList(r, e);
        }
    }
    lock_.Finish(err);
    lock_.Leave();
    return r;
}

// Shared body of the four list calls. A null list is skipped without an error. CreateReader and
// CreateGroupLoader already hold the lock, so they add to the lists directly.
void KelFsManagerKpkCommon::_listOp(KelFsList* list, KelListItem* item, bool add, KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return;
    }
    if (list != nullptr) {
        KelError e;
        if (add)
            list->AddToList(item, e);
        else
            list->RemoveFromList(item, e);
        lock_.Keep(e);
    }
    lock_.Finish(err);
    lock_.Leave();
}

void KelFsManagerKpkCommon::AddToList(KelListItem* item, KelError& err) { _listOp(readers_, item, true, err); }
void KelFsManagerKpkCommon::RemoveFromList(KelListItem* item, KelError& err) { _listOp(readers_, item, false, err); }
void KelFsManagerKpkCommon::AddToGroupLoaderList(KelListItem* item, KelError& err)
{
    _listOp(loaders_, item, true, err);
}
void KelFsManagerKpkCommon::RemoveFromGroupLoaderList(KelListItem* item, KelError& err)
{
    _listOp(loaders_, item, false, err);
}

// Picks the base manager and starts the analysis; GetMountStatus tells when it is done. A null
// base selects a standard manager, made on the first such mount and reused by later ones.
void KelFsManagerKpkCommon::MountKpkFile(KelFsManager* base, const char* path, long long offset, long long size,
                                         KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return;
    }
    KelError e;
    if (base == nullptr) {
        if (ownStandard_ == nullptr) {
            ownStandard_ = KelFsManagerStandard::Create(heap_, e);
            if (ownStandard_ == nullptr)
                lock_.Fail("E2007030230:Cannot create KelFsManagerStandard.");
        }
        base = ownStandard_;
    }
    if (base != nullptr) {
        base_ = base;
        // Set before the path check and the analysis, so it records that a mount was asked for,
        // not that one succeeded.
        mountCalled_ = 1;
        // The >= leaves room for the terminator: a path of sizeof(kpkPath_) - 1 characters fits,
        // and one character more is refused before the analysis starts.
        if (path != nullptr && strlen(path) >= sizeof(kpkPath_)) {
            lock_.Keep(KEL_ERR_FAILURE);
        } else if (core_->StartAnalyze(base, path, (uint32_t)offset, (uint32_t)size)) {
            // Stored only once the analysis has started, so a refused mount leaves the earlier
            // path in place.
            strcpy(kpkPath_, path);
        } else {
            lock_.Keep(KEL_ERR_FAILURE);
        }
    }
    lock_.Finish(err);
    lock_.Leave();
}

void KelFsManagerKpkCommon::MountKpkFile(KelFsManager* base, const char* path, KelError& err)
{
    MountKpkFile(base, path, 0, 0, err);
}

void KelFsManagerKpkCommon::MountKpkFile(const char* path, long long offset, long long size, KelError& err)
{
    MountKpkFile(nullptr, path, offset, size, err);
}

void KelFsManagerKpkCommon::MountKpkFile(const char* path, KelError& err) { MountKpkFile(nullptr, path, 0, 0, err); }

// Gives the core a processing step before reading its state, so each poll can move the mount
// forward. An error wins over a complete analysis. The caller must hold the lock.
int KelFsManagerKpkCommon::_mountStatus()
{
    KelError e;
    core_->ExecuteServer(e);
    if (e != KEL_ERR_NONE || core_->IsError())
        return MOUNT_STATUS_ERROR;
    return core_->IsCompleteAnalyze() ? MOUNT_STATUS_MOUNTED : MOUNT_STATUS_MOUNTING;
}

int KelFsManagerKpkCommon::GetMountStatus(KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return MOUNT_STATUS_ERROR;
    }
    int status = _mountStatus();
    lock_.Finish(err);
    lock_.Leave();
    return status;
}

void KelFsManagerKpkCommon::SetDirectory(const char* path, KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return;
    }
    KelError e;
    path_.SetBasePath(path, e);
    lock_.Keep(e);
    lock_.Finish(err);
    lock_.Leave();
}

const char* KelFsManagerKpkCommon::GetDirectory(KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return nullptr;
    }
    KelError e;
    const char* dir = path_.GetBasePath(e);
    lock_.Finish(err);
    lock_.Leave();
    return dir;
}

void KelFsManagerKpkCommon::GetFullPath(const char* path, char* out, int outSize, KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return;
    }
    KelError e;
    path_.GetFullPath(path, out, outSize, e);
    lock_.Keep(e);
    lock_.Finish(err);
    lock_.Leave();
}

// Gives the size after expansion, looking path up under the directory from SetDirectory. It does
// not move the analysis on, so until that is complete even a name in the package gives -1 and an
// error.
long long KelFsManagerKpkCommon::GetFileSize(const char* path, KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return -1;
    }
    char full[KelFsPath::MAX_LENGTH];
    KelError e;
    KpkCore::FileInfo info;
    long long size = -1;
    path_.GetFullPath(path, full, (int)sizeof(full), e);
    if (e == KEL_ERR_NONE && core_->IsCompleteAnalyze() && core_->GetFileInfo(&info, full)) {
        size = info.expandedSize;
    } else {
        kelErr_Notify2(1, "W2008022101:Can not find data in KPK file. (file = %s, data = %s)", (intptr_t)kpkPath_,
                       (intptr_t)(path != nullptr ? path : ""));
        lock_.Keep(KEL_ERR_FAILURE);
    }
    lock_.Finish(err);
    lock_.Leave();
    return size;
}

long long KelFsManagerKpkCommon::GetFileSize(unsigned short id, KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return -1;
    }
    KpkCore::FileInfo info;
    long long size = -1;
    if (core_->GetFileInfo(&info, id))
        size = info.expandedSize;
    else
        lock_.Keep(KEL_ERR_FAILURE);
    lock_.Finish(err);
    lock_.Leave();
    return size;
}

// Gives the size as stored: a file kept in 300 bytes that expands to 1000 gives 300 here and 1000
// from GetFileSize. A miss sets the error but prints no warning.
long long KelFsManagerKpkCommon::GetPackedFileSize(const char* path, KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return -1;
    }
    char full[KelFsPath::MAX_LENGTH];
    KelError e;
    KpkCore::FileInfo info;
    long long size = -1;
    path_.GetFullPath(path, full, (int)sizeof(full), e);
    if (e == KEL_ERR_NONE && core_->GetFileInfo(&info, full))
        size = info.storedSize;
    else
        lock_.Keep(KEL_ERR_FAILURE);
    lock_.Finish(err);
    lock_.Leave();
    return size;
}

long long KelFsManagerKpkCommon::GetPackedFileSize(unsigned short id, KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return -1;
    }
    KpkCore::FileInfo info;
    long long size = -1;
    if (core_->GetFileInfo(&info, id))
        size = info.storedSize;
    else
        lock_.Keep(KEL_ERR_FAILURE);
    lock_.Finish(err);
    lock_.Leave();
    return size;
}

// Unlike the size queries, this runs a mount step first and looks path up as given, without the
// SetDirectory directory. A miss or an unfinished mount gives 0 with info zeroed and sets no
// error, so callers must test the return value.
int KelFsManagerKpkCommon::GetContentsFileInfo(ContentsFileInfo* info, const char* path, KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return 0;
    }
    int found = 0;
    if (info != nullptr) {
        memset(info, 0, sizeof(*info));
        KpkCore::FileInfo f;
        if (_mountStatus() == MOUNT_STATUS_MOUNTED && core_->GetFileInfo(&f, path)) {
            info->storedSize = f.storedSize;
            info->position = f.position;
            found = 1;
        }
    }
    lock_.Finish(err);
    lock_.Leave();
    return found;
}

int KelFsManagerKpkCommon::GetContentsFileInfo(ContentsFileInfo* info, unsigned short id, KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return 0;
    }
    int found = 0;
    if (info == nullptr) {
        lock_.Fail("E2007060701:Invalidate value.");
    } else {
        memset(info, 0, sizeof(*info));
        KpkCore::FileInfo f;
        if (_mountStatus() == MOUNT_STATUS_MOUNTED && core_->GetFileInfo(&f, id)) {
            info->storedSize = f.storedSize;
            info->position = f.position;
            found = 1;
        }
    }
    lock_.Finish(err);
    lock_.Leave();
    return found;
}

// A null detail is an error, but an index that is not found only gives 0 with detail zeroed.
int KelFsManagerKpkCommon::GetContentsFileInfoDetails(ContentsFileInfoDetail* detail, int index, KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return 0;
    }
    int found = 0;
    if (detail == nullptr) {
        lock_.Fail("E2008011101:Invalidate value.");
    } else {
        memset(detail, 0, sizeof(*detail));
        KpkCore::FileInfoDetail d;
        if (_mountStatus() == MOUNT_STATUS_MOUNTED && core_->GetFileInfoDetails(&d, index)) {
            detail->directoryName = d.dirName;
            detail->fileName = d.fileName;
            detail->storedSize = d.storedSize;
            detail->position = d.position;
            found = 1;
        }
    }
    lock_.Finish(err);
    lock_.Leave();
    return found;
}

KpkCore* KelFsManagerKpkCommon::GetKpkCore() { return core_; }
KelFsDecompressor* KelFsManagerKpkCommon::GetDecompressor() { return decompressor_; }

// Returns the manager's own buffer without the lock: it is empty until a mount starts, is
// overwritten by the next mount that starts, and dies with the manager.
const char* KelFsManagerKpkCommon::GetKpkFilePath(KelError& err)
{
    err = KEL_ERR_NONE;
    return kpkPath_;
}

// Here -1 means that the analysis is not complete, which sets no error.
int KelFsManagerKpkCommon::GetNumberOfContents(KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return -1;
    }
    int n = core_->IsCompleteAnalyze() ? core_->GetNumContents() : -1;
    lock_.Finish(err);
    lock_.Leave();
    return n;
}

// The file count and total size are filled in only when the GTOC is enabled and the core finds the
// group; otherwise the loader is still returned, without them. Listing it lets teardown destroy it
// if the caller does not.
KelFsGroupLoader* KelFsManagerKpkCommon::CreateGroupLoader(const char* group, const char* attribute, KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return nullptr;
    }
    KelError e;
    KelFsGroupLoaderCommon* g = KelFsGroupLoaderCommon::Create(heap_, this, core_, e);
    if (g == nullptr) {
        lock_.Keep(KEL_ERR_FAILURE);
    } else {
        g->SetGroupName(group, attribute, e);
        int count = 0;
        long long size = 0;
        if (core_->IsEnabledGtoc() && core_->GetGroupFileSpec(group, attribute, &count, &size)) {
            g->SetNumberOfGroupFiles(count, e);
            g->SetGroupDataSize(size, e);
        }
        loaders_->AddToList(g, e);
    }
    lock_.Finish(err);
    lock_.Leave();
    return g;
}

// The loader must come from CreateGroupLoader, since it is downcast without a check.
void KelFsManagerKpkCommon::DestroyGroupLoader(KelFsGroupLoader* loader, KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return;
    }
    KelError e;
    KelFsGroupLoaderCommon::Destroy(static_cast<KelFsGroupLoaderCommon*>(loader), e);
    lock_.Keep(e);
    lock_.Finish(err);
    lock_.Leave();
}

// A disabled GTOC and a negative answer from the core both end as -1 with an error, while 0 files
// is a valid answer.
int KelFsManagerKpkCommon::GetNumberOfGroupFiles(const char* group, const char* attribute, KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return -1;
    }
    int n = core_->IsEnabledGtoc() ? core_->GetNumGroupFiles(group, attribute) : -1;
    if (n < 0) {
        n = -1;
        lock_.Keep(KEL_ERR_FAILURE);
    }
    lock_.Finish(err);
    lock_.Leave();
    return n;
}

long long KelFsManagerKpkCommon::GetTotalGroupDataSize(const char* group, const char* attribute, KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return -1;
    }
    long long size = core_->IsEnabledGtoc() ? core_->GetGroupDataSize(group, attribute) : -1;
    if (size < 0) {
        size = -1;
        lock_.Keep(KEL_ERR_FAILURE);
    }
    lock_.Finish(err);
    lock_.Leave();
    return size;
}

// Once the lock is taken, failure shows only in the return value: a negative count from the core
// becomes -1, while err is set to none.
int KelFsManagerKpkCommon::GetGroupFileInfoOnRom(const char* group, const char* attribute, GroupFileInfo* entries,
                                                 int max, KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return -1;
    }
    int n = core_->GetGroupFileInfos(group, attribute, nullptr, entries, max, 1);
    if (n < 0)
        n = -1;
    lock_.Leave();
    err = KEL_ERR_NONE;
    return n;
}
