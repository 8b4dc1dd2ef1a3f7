/*
 * Builds a recursive lock from a default pthread mutex plus an owner id and a nesting level.
 * Create places the object in a caller's area or in a heap block, and Destroy frees only the
 * latter. Enter locks the mutex on a thread's first entry and after that just raises the level;
 * Leave lowers it and unlocks at zero. The kelCs_ functions wrap these, ignore a null section and
 * put the result in one shared error variable.
 */
#include "middleware/base/kel_cs.h"

#include <cerrno>
#include <climits>
#include <new>
#include <unistd.h>

static const char kelcs_build[] = "\nKEL Critical Section/VARENHOLT_JR Ver.0.84.00 Build:Aug  1 2008 15:14:17\n";
static std::atomic<const char*> kelcs_version{nullptr};

static const pthread_t KELCS_NO_OWNER = (pthread_t)-1;

const char* kelCs_GetVersionInformation() { return kelcs_version.load(std::memory_order_relaxed); }

KelCsObj* KelCsObj::Create(void* work, int32_t workSize, KelError& err)
{
    kelcs_version.store(kelcs_build, std::memory_order_relaxed);
    kelBaseVersion_ImplantVersionInformation();
    return KelCsLinux::Create(work, workSize, err);
}

KelCsObj* KelCsObj::Create(_kelheap_struct* heap, KelHeapType kind, KelError& err)
{
    err = KEL_ERR_NONE;
    // The block is aligned to 4 but the object to 8; the 8 bytes beyond the object's size absorb
    // the shift.
    void* block = kelHeap_Alloc(heap, KEL_CS_HEAP_BLOCK_SIZE, "KelCsObj", 4, kind);
    if (block == nullptr) {
        kelErr_Notify(0, "E2008021303:Can not allocate memory.");
        err = KEL_ERR_NO_MEMORY;
        return nullptr;
    }
    KelCsObj* cs = Create(block, KEL_CS_HEAP_BLOCK_SIZE, err);
    if (cs == nullptr) {
        kelHeap_Free(heap, block);
        return nullptr;
    }
    // Set only once creation has succeeded; a non-null heap is what makes Destroy free the block.
    static_cast<KelCsLinux*>(cs)->SetHeap(heap);
    return cs;
}

KelCsObj* KelCsObj::Create(_kelheap_struct* heap, KelError& err) { return Create(heap, KEL_HEAP_TYPE_FIX, err); }

KelCsLinux::KelCsLinux(void* work, int32_t workSize)
    : owner_(KELCS_NO_OWNER), level_(0), work_(work), workSize_(workSize)
{
}

KelCsLinux* KelCsLinux::Create(void* work, int32_t workSize, KelError& err)
{
    err = KEL_ERR_NONE;
    KelCsLinux* cs = new (work, workSize, 8) KelCsLinux(work, workSize);
    if (cs == nullptr) {
        kelErr_Notify(0, "E2006082901:Can not allocate memory.");
        err = KEL_ERR_NO_MEMORY;
        return nullptr;
    }
    if (pthread_mutex_init(&cs->mutex_, nullptr) != 0) {
        kelErr_Notify(0, "E2006082902:InitializeCriticalSection function has failed.");
        err = KEL_ERR_FAILURE;
        // Ends the object only; the work area stays with whoever supplied it.
        cs->~KelCsLinux();
        return nullptr;
    }
    return cs;
}

void KelCsLinux::Destroy(KelError& err)
{
    err = KEL_ERR_NONE;
    // Retries every 20 ms while the mutex is still held, so the calling thread must not hold it
    // itself.
    while (pthread_mutex_destroy(&mutex_) == EBUSY)
        usleep(20000);
    // Copied out first, as the members are gone after the destructor. The block is freed by work_,
    // since the object may start a few bytes above it.
    _kelheap_struct* heap = heap_;
    void* work = work_;
    this->~KelCsLinux();
    if (heap)
        kelHeap_Free(heap, work);
}

void KelCsLinux::Enter(KelError& err)
{
    err = KEL_ERR_NONE;
    pthread_t self = pthread_self();
    // An unlocked read is enough: only this thread stores its own id, so a match means it already
    // holds the mutex.
    if (!pthread_equal(owner_.load(std::memory_order_relaxed), self)) {
        if (pthread_mutex_lock(&mutex_) != 0) {
            kelErr_Notify(0, "E2006082904:pthread_mutex_lock failed.");
            err = KEL_ERR_FAILURE;
            return;
        }
        owner_.store(self, std::memory_order_relaxed);
    }
    // The owner alone reaches this point, so the level needs no further lock.
    if (level_ < 0) {
        kelErr_Notify(0, "E2006082903:Lock level is less than zero.");
        err = KEL_ERR_FAILURE;
        return;
    }
    // Refusing here leaves the level and the mutex as they were, so the earlier enters can still
    // be matched.
    if (level_ == INT32_MAX) {
        kelErr_Notify(0, "E2006082905:Lock counter overflowed.");
        err = KEL_ERR_FAILURE;
        return;
    }
    level_++;
}

void KelCsLinux::Leave(KelError& err)
{
    err = KEL_ERR_NONE;
    // Only the owner may leave: a leave without a matching enter changes
    // nothing, since counting it would break the section for later enters and
    // unlocking would release another thread's mutex.
    if (!pthread_equal(owner_.load(std::memory_order_relaxed), pthread_self()) || level_ == 0) {
        kelErr_Notify(0, "E2006082908:Leave function has been executed before Enter function.");
        err = KEL_ERR_FAILURE;
        return;
    }
    if (level_ < 0) {
        kelErr_Notify(0, "E2006082906:Lock level is less than zero.");
        err = KEL_ERR_FAILURE;
        return;
    }
    // After two enters the level is 2: the first leave makes it 1 and keeps the mutex, the second
    // makes it 0 and unlocks.
    if (--level_ == 0) {
        // Cleared before the unlock; done afterwards, it could wipe out the id of the next owner.
        owner_.store(KELCS_NO_OWNER, std::memory_order_relaxed);
        if (pthread_mutex_unlock(&mutex_) != 0) {
            kelErr_Notify(0, "E2006082907:pthread_mutex_unlock failed.");
            err = KEL_ERR_FAILURE;
        }
    }
}

KelCsObj* kelCs_Create(_kelheap_struct* heap) { return KelCsObj::Create(heap, kelErr::ErrorContainer); }

KelCsObj* kelCs_CreateWithHeapType(_kelheap_struct* heap, KelHeapType kind)
{
    return KelCsObj::Create(heap, kind, kelErr::ErrorContainer);
}

KelCsObj* kelCs_CreateAndPlace(void* work, int32_t workSize)
{
    return KelCsObj::Create(work, workSize, kelErr::ErrorContainer);
}

void kelCs_Destroy(KelCsObj* cs)
{
    if (cs)
        cs->Destroy(kelErr::ErrorContainer);
}

void kelCs_Enter(KelCsObj* cs)
{
    if (cs)
        cs->Enter(kelErr::ErrorContainer);
}

void kelCs_Leave(KelCsObj* cs)
{
    if (cs)
        cs->Leave(kelErr::ErrorContainer);
}
