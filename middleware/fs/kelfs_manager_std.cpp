/*
 * Makes readers over plain files and keeps track of them, with one lock per manager guarding its
 * reader list, its base directory and lock_.error. The locked methods share a pattern: enter,
 * work, keep the first error in lock_.error, settle it while still inside, then leave.
 * CreateReader binds a new reader to the manager and lists it, and finalizeInstance walks that
 * list to destroy what is left. The managers themselves sit in a static registry that lives from
 * the first Initialize to the last Finalize, which destroys those still registered.
 */
#include "middleware/fs/kelfs_manager_std.h"

#include <sched.h>

#include "middleware/fs/kelfs_reader_std.h"

static const KelFsLockMessages kelfs_manager_std_lock = {"E2007022201:Failed to enter critical section.",
                                           "E2007022202:Failed to leave critical section."};

KelFsList* KelFsManagerStandardCommon::m_ManagerList = nullptr;
int KelFsManagerStandardCommon::m_InitializationCount = 0;
alignas(8) static unsigned char m_ManagerListBuffer[KELFS_LIST_BUFFER_SIZE];

// Only the call that finds the count at 0 does the work. With two users the count goes 0, 1, 2;
// the first Finalize then sees 2 and returns, the second sees 1 and tears down, so calls must come
// in pairs.
void KelFsManagerStandardCommon::Initialize(KelError& err)
{
    err = KEL_ERR_NONE;
    if (m_InitializationCount++ != 0)
        return;
    kelHeap_Initialize();
    KelError e;
    KelFsReaderStandard::Initialize(e);
    if (e != KEL_ERR_NONE)
        err = KEL_ERR_FAILURE;
    // The count is already raised when this fails, so a failed Initialize still needs its
    // Finalize. A null registry is tolerated by both initializeInstance and Finalize.
    m_ManagerList = KelFsList::Create(m_ManagerListBuffer, (int)sizeof(m_ManagerListBuffer), e);
    if (m_ManagerList == nullptr) {
        kelErr_Notify(0, "E2007022341:Can not create list.");
        err = KEL_ERR_FAILURE;
    }
}

void KelFsManagerStandardCommon::Finalize(KelError& err)
{
    err = KEL_ERR_NONE;
    if (m_InitializationCount-- != 1)
        return;
    KelError e;
    if (m_ManagerList != nullptr) {
        // Destroy takes the manager off this registry through finalizeInstance, so asking for the
        // first item again moves the loop on. The registry must therefore outlive the loop.
        for (KelListItem* item = m_ManagerList->GetFirstItem(e); item != nullptr;
             item = m_ManagerList->GetFirstItem(e)) {
            kelErr_Notify(1, "W2007111503:KelFsManagerStandard will be finalized though managers are still active.");
            static_cast<KelFsManagerStandardCommon*>(item)->Destroy(e);
        }
        m_ManagerList->Destroy(e);
        m_ManagerList = nullptr;
    }
    // Stopped after the managers, because destroying a manager may still destroy standard readers.
    // The heap, started first, goes last.
    KelFsReaderStandard::Finalize(e);
    kelHeap_Finalize();
}

KelFsManager* KelFsManagerStandard::Create(_kelheap_struct* heap, KelError& err)
{
    KelFsManagerStandardCommon* m = KelFsManagerStandardCommon::Create(heap, err);
    if (m == nullptr) {
        // Replaces the more exact code from the inner Create, such as invalid parameter or no
        // memory, with the general failure.
        err = KEL_ERR_FAILURE;
        return nullptr;
    }
    return m;
}

KelFsManager* KelFsManagerStandard::Create(_kelheap_struct* heap, const char* dir, KelError& err)
{
    KelFsManagerStandardCommon* m = KelFsManagerStandardCommon::Create(heap, err);
    if (m == nullptr) {
        err = KEL_ERR_FAILURE;
        return nullptr;
    }
    // A refused directory, for instance one that is too long, still yields a usable manager; its
    // base directory simply stays empty.
    KelError ignored;
    m->SetDirectory(dir, ignored);
    return m;
}

KelFsManagerStandardCommon::KelFsManagerStandardCommon()
    : lock_(&kelfs_manager_std_lock), readers_(nullptr), heap_(nullptr), listed_(0)
{
}

KelFsManagerStandardCommon* KelFsManagerStandardCommon::Create(_kelheap_struct* heap, KelError& err)
{
    err = KEL_ERR_NONE;
    if (heap == nullptr) {
        kelErr_Notify(0, "E2007020110:Null pointer is passed.");
        err = KEL_ERR_INVALID_PARAM;
        return nullptr;
    }
    KelFsManagerStandardCommon* m =
        new (heap, KEL_HEAP_TYPE_FIX, "KelFsManagerStandardCommon", 4) KelFsManagerStandardCommon();
    if (m == nullptr) {
        kelErr_Notify(0, "E2007020101:Can not allocate memory.");
        err = KEL_ERR_NO_MEMORY;
        return nullptr;
    }
    // initializeInstance has already undone its partial work when it returns 0, so only the object
    // itself is left to free.
    if (!m->initializeInstance(heap)) {
        delete m;
        err = KEL_ERR_FAILURE;
        return nullptr;
    }
    return m;
}

// Builds the lock and the reader list inside buffers of the object itself. Each failure path calls
// finalizeInstance, which tests every member before releasing it and so copes with a half-built
// manager.
int KelFsManagerStandardCommon::initializeInstance(_kelheap_struct* heap)
{
    KelError e;
    lock_.cs = KelCsObj::Create(csWork_, (int32_t)sizeof(csWork_), e);
    if (lock_.cs == nullptr) {
        kelErr_Notify(0, "E2007022203:Can not create critical section object.");
        finalizeInstance();
        return 0;
    }
    readers_ = KelFsList::Create(readerListBuffer_, (int)sizeof(readerListBuffer_), e);
    if (readers_ == nullptr) {
        kelErr_Notify(0, "E2007022330:Can not create KelFsReader list.");
        finalizeInstance();
        return 0;
    }
    heap_ = heap;
    // Without the class start there is no registry; the manager still works.
    if (m_ManagerList != nullptr) {
        m_ManagerList->AddToList(this, e);
        // Remembers whether registration worked, so that finalizeInstance unlinks only a manager
        // that really is in the registry. One created before Initialize is not listed, and the
        // last Finalize does not destroy it.
        listed_ = e == KEL_ERR_NONE;
    }
    return 1;
}

// Releases whatever exists and resets each member, so a second call finds nothing to do. It does
// not take the lock, which it destroys at the end: no other thread may still be using the manager.
void KelFsManagerStandardCommon::finalizeInstance()
{
    KelError e;
    if (readers_ != nullptr) {
        KelListItem* item = readers_->GetFirstItem(e);
        if (item != nullptr)
            kelErr_Notify(1, "W2007111501:KelFsManagerStandard will be released though readers are still active.");
        for (; item != nullptr; item = readers_->GetFirstItem(e)) {
            KelFsReaderStandard* reader = static_cast<KelFsReaderStandard*>(item);
            // Unlinking first is what lets the loop reach the next reader. The reader then loses
            // its pointer to this manager before it is destroyed, as the manager is itself on its
            // way out.
            readers_->RemoveFromList(item, e);
            reader->SetManager(nullptr, e);
            reader->Destroy(e);
        }
        readers_->Destroy(e);
        readers_ = nullptr;
    }
    if (listed_) {
        m_ManagerList->RemoveFromList(this, e);
        listed_ = 0;
    }
    if (lock_.cs != nullptr) {
        lock_.cs->Destroy(e);
        lock_.cs = nullptr;
    }
}

void KelFsManagerStandardCommon::Destroy(KelError& err)
{
    err = KEL_ERR_NONE;
    finalizeInstance();
    delete this;
}

// Records a failure only when no earlier error is waiting, so the first cause is the one kept. The
// reader is returned unbound and unlisted; binding is left to the caller.
KelFsReaderStandard* KelFsManagerStandardCommon::createReaderStandard()
{
    KelError e;
    KelFsReaderStandard* r = KelFsReaderStandard::Create(heap_, e);
    if (r == nullptr && lock_.error == 0)
        lock_.error = KEL_ERR_FAILURE;
    return r;
}

// A lock failure, now or left from an earlier call, refuses the reader.
KelFsReader* KelFsManagerStandardCommon::CreateReader(KelError& err)
{
    bool locked = lock_.Enter();
    KelFsReaderStandard* r = createReaderStandard();
    // The reader is not yet bound or listed here, so destroying it is all the undoing needed.
    if (r != nullptr && lock_.error != 0) {
        KelError e;
        r->Destroy(e);
        r = nullptr;
    }
    if (r != nullptr) {
        KelError e;
        r->SetManager(this, e);
        readers_->AddToList(r, e);
    }
    // Any cause is reported as the general failure. The stored error is then cleared, so that one
    // refused call does not refuse the next one too.
    err = lock_.error != 0 || r == nullptr ? KEL_ERR_FAILURE : KEL_ERR_NONE;
    lock_.error = 0;
    if (locked)
        lock_.Leave();
    return r;
}

// The caller owns the result and must destroy it: finalizeInstance cannot find a reader that is
// not on the list.
KelFsReaderStandard* KelFsManagerStandardCommon::CreateReaderStandard(KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return nullptr;
    }
    KelFsReaderStandard* r = createReaderStandard();
    lock_.Finish(err);
    lock_.Leave();
    return r;
}

void KelFsManagerStandardCommon::AddToList(KelListItem* item, KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return;
    }
    KelError e;
    readers_->AddToList(item, e);
    if (e != KEL_ERR_NONE && lock_.error == 0)
        lock_.error = e;
    lock_.Finish(err);
    lock_.Leave();
}

void KelFsManagerStandardCommon::RemoveFromList(KelListItem* item, KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return;
    }
    // Having no list counts as nothing to remove, not as an error.
    if (readers_ != nullptr) {
        KelError e;
        readers_->RemoveFromList(item, e);
        if (e != KEL_ERR_NONE && lock_.error == 0)
            lock_.error = e;
    }
    lock_.Finish(err);
    lock_.Leave();
}

// Blocks until the open ends. The lock is held only inside CreateReader, not during the wait, so
// other threads can go on using the manager. Returns -1 with err set when the reader cannot be
// made or the open fails.
long long KelFsManagerStandardCommon::GetFileSize(const char* path, KelError& err)
{
    err = KEL_ERR_NONE;
    KelError e;
    KelFsReader* r = CreateReader(e);
    if (r == nullptr) {
        kelErr_Notify(0, "E2007030280:Can not create KelFsReader.");
        err = KEL_ERR_FAILURE;
        return -1;
    }
    r->Open(path, e);
    if (e != KEL_ERR_NONE) {
        // An error from Open itself is passed on unchanged, while an open that starts and then
        // fails gives the general failure below.
        err = e;
        r->Destroy(e);
        return -1;
    }
    KelFs::Status s;
    while ((s = r->GetOpenStatus(e)) == KelFs::STATUS_BUSY)
        sched_yield();
    long long size = -1;
    if (s == KelFs::STATUS_COMPLETE)
        size = r->GetFileSize(e);
    else
        err = KEL_ERR_FAILURE;
    r->Destroy(e);
    return size;
}

// A path that is refused leaves the previous directory in force.
void KelFsManagerStandardCommon::SetDirectory(const char* path, KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return;
    }
    KelError e;
    path_.SetBasePath(path, e);
    if (e != KEL_ERR_NONE && lock_.error == 0)
        lock_.error = e;
    lock_.Finish(err);
    lock_.Leave();
}

// The pointer leads into the manager's own buffer: a later SetDirectory changes the text behind
// it, and it dies with the manager. The lock covers only the fetch, so copy the string if it must
// last.
const char* KelFsManagerStandardCommon::GetDirectory(KelError& err)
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

// Holds the lock across the whole join, so that a SetDirectory on another thread cannot change the
// base halfway through the copy.
void KelFsManagerStandardCommon::GetFullPath(const char* path, char* out, int outSize, KelError& err)
{
    if (!lock_.Enter()) {
        lock_.Finish(err);
        return;
    }
    KelError e;
    path_.GetFullPath(path, out, outSize, e);
    if (e != KEL_ERR_NONE && lock_.error == 0)
        lock_.error = e;
    lock_.Finish(err);
    lock_.Leave();
}
