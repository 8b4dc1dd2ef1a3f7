/*
 * Builds a recursive lock from a plain pthread mutex, an owner and a count, and puts the library
 * locks on top of it. The KDX and stream joint locks are static records with a counted start: the
 * first init creates the lock and the matching last finish destroys it. The KIX functions forward
 * to the KDX lock, so both nest in one count. The output channel lock instead calls another
 * module's functions, where those are linked in.
 */
#include "middleware/kdx/kel_crs.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <unistd.h>

#include "middleware/kdx/kel_err.h"

// The output library's exported lock functions (C linkage, a 32-byte record);
// they belong to the output module, which may not be linked into every program.
extern "C" {
// Weak symbols have a null address when the output module is not linked, so each call below tests
// its function first.
int psmCrs_create(void* crs) __attribute__((weak));
int psmCrs_destroy(void* crs) __attribute__((weak));
int psmCrs_enter(void* crs) __attribute__((weak));
int psmCrs_leave(void* crs) __attribute__((weak));
}

static const char kelcrs_build[] = "\nKEL CRS/VARENHOLT_JR Ver.1.03 Build:Dec  3 2007 15:35:41\n";
static const char* kelcrs_version = nullptr;

static const pthread_t KELCRS_NO_OWNER = (pthread_t)-1;

// Returns null after a report when the work area is missing, too small, or the mutex cannot be
// made. The handle points into the work area, which must stay in place until KELCRS_Destroy.
KELCRS_HANDLE KELCRS_Create(void* work, int32_t size)
{
    kelcrs_version = kelcrs_build;
    if (work == nullptr) {
        KELERR_CallErr("KELCRS_Create : Illegal parameter is passed.");
        return nullptr;
    }
    if (size < KELCRS_WORK_SIZE) {
        KELERR_CallErr("KELCRS_Create : Work area size is too short.");
        return nullptr;
    }
    // Rounds up to a multiple of 4: an address ending in 1 moves up 3 bytes, one ending in 0
    // stays.
    uintptr_t addr = ((uintptr_t)work + 3) & ~(uintptr_t)3;
    memset((void*)addr, 0, sizeof(KELCRS_OBJ));
    KELCRS_HANDLE h = new ((void*)addr) KELCRS_OBJ;
    h->owner.store(KELCRS_NO_OWNER, std::memory_order_relaxed);
    h->count = 0;
    if (pthread_mutex_init(&h->mutex, nullptr) != 0) {
        KELERR_CallErr("KELCRS_Create : pthread_mutex_init failed.");
        return nullptr;
    }
    return h;
}

void KELCRS_Destroy(KELCRS_HANDLE h)
{
    if (h == nullptr) {
        KELERR_CallErr("KELCRS_Destroy : NULL pointer is passed.");
        return;
    }
    // EBUSY means that the mutex is still locked, so this waits in steps of 20 ms until its holder
    // has left.
    while (pthread_mutex_destroy(&h->mutex) == EBUSY)
        usleep(20000);
    memset((void*)h, 0, sizeof(KELCRS_OBJ));
}

int32_t KELCRS_Enter(KELCRS_HANDLE h)
{
    if (h == nullptr) {
        KELERR_CallErr("KELCRS_Enter : NULL pointer is passed.");
        return -1;
    }
    pthread_t self = pthread_self();
    // A relaxed read is enough: another thread's value can't equal this thread's id, and this
    // thread sees its own stores. A match means that the mutex is already held, and locking it
    // again could deadlock.
    if (!pthread_equal(h->owner.load(std::memory_order_relaxed), self)) {
        if (pthread_mutex_lock(&h->mutex) != 0) {
            KELERR_CallErr("KELCRS_Enter : pthread_mutex_lock failed.");
            return -1;
        }
        h->owner.store(self, std::memory_order_relaxed);
    }
    // The count is 0 after a fresh lock, so this limit can be met only by nested enters. The
    // refused enter changes nothing and must not be matched by a leave.
    if (h->count == INT32_MAX) {
        KELERR_CallErr("KELCRS_Enter : Lock counter overflowed.");
        return -1;
    }
    h->count++;
    return 0;
}

int32_t KELCRS_Leave(KELCRS_HANDLE h)
{
    if (h == nullptr) {
        KELERR_CallErr("KELCRS_Leave : NULL pointer is passed.");
        return -1;
    }
    // A leave by a thread that does not hold the lock changes nothing: counting
    // it would unbalance the lock, and unlocking would release another
    // thread's mutex.
    if (!pthread_equal(h->owner.load(std::memory_order_relaxed), pthread_self()) || h->count <= 0) {
        KELERR_CallErr("KELCRS_Leave : KELCRS_Leave has been executed before KELCRS_Enter.");
        return -1;
    }
    h->count--;
    if (h->count == 0) {
        // The owner is cleared while the mutex is still held. Doing it after the unlock could wipe
        // out the id of the next thread to get in.
        h->owner.store(KELCRS_NO_OWNER, std::memory_order_relaxed);
        if (pthread_mutex_unlock(&h->mutex) != 0) {
            KELERR_CallErr("KELCRS_Leave : pthread_mutex_unlock failed.");
            return -1;
        }
    }
    return 0;
}

const char* KELCRS_GetVersion(void) { return kelcrs_version; }

// State of one library lock: a counted start shared by the libraries using it.
struct _KelLibLock {
    int32_t initCount;
    KELCRS_HANDLE handle;
    alignas(4) unsigned char work[KELCRS_WORK_SIZE];
    int32_t level;
};

static _KelLibLock kdxcrs;
static _KelLibLock sjcrs;

// The start is counted even when creation fails; the handle then stays null, and later enters
// report an error instead of locking.
static void _libLockInit(_KelLibLock* l, const char* createErr)
{
    if (++l->initCount != 1)
        return;
    l->level = 0;
    l->handle = KELCRS_Create(l->work, sizeof(l->work));
    if (l->handle == nullptr)
        KELERR_CallErr(createErr);
}

// Surplus calls are ignored, so the count does not go below zero.
static void _libLockFinish(_KelLibLock* l)
{
    if (l->initCount <= 0)
        return;
    if (--l->initCount != 0)
        return;
    if (l->handle)
        KELCRS_Destroy(l->handle);
    l->handle = nullptr;
    l->level = 0;
}

void KDXCRS_Init(void) { _libLockInit(&kdxcrs, "E2006101800 : Failed to create critical section."); }

void KDXCRS_Finish(void) { _libLockFinish(&kdxcrs); }

// With no handle two reports are made, one by KELCRS_Enter and this one. The caller gets no result
// and runs on without the lock.
void KDXCRS_Enter(void)
{
    if (KELCRS_Enter(kdxcrs.handle) < 0)
        KELERR_CallErr("E2006022401 : The function has been executed before initialization (or after finalization).");
}

void KDXCRS_Leave(void)
{
    if (KELCRS_Leave(kdxcrs.handle) < 0)
        KELERR_CallErr("E2006022402 : The function has been executed before initialization (or after finalization).");
}

int32_t KDXCRS_IsHeld(void)
{
    // The owner test comes before the count, so the count is not read while another thread may be
    // changing it.
    KELCRS_HANDLE h = kdxcrs.handle;
    // Only this thread ever stores itself as the owner, so the check needs
    // no ordering with other threads.
    return h != nullptr && pthread_equal(h->owner.load(std::memory_order_relaxed), pthread_self()) && h->count > 0
               ? 1
               : 0;
}

void KDXCRS_Lock(void) {}
void KDXCRS_Unlock(void) {}

void KIXCRS_Enter(void) { KDXCRS_Enter(); }
void KIXCRS_Leave(void) { KDXCRS_Leave(); }
void KIXCRS_Lock(void) {}
void KIXCRS_Unlock(void) {}

void SJCRS_Init(void) { _libLockInit(&sjcrs, "E2006101804 : Failed to create critical section."); }

void SJCRS_Finish(void) { _libLockFinish(&sjcrs); }

int32_t SJCRS_GetInitCount(void) { return sjcrs.initCount; }

void SJCRS_Lock(void)
{
    if (KELCRS_Enter(sjcrs.handle) < 0)
        KELERR_CallErr("E2006022403 : The function has been executed before initialization (or after finalization).");
}

void SJCRS_Unlock(void)
{
    if (KELCRS_Leave(sjcrs.handle) < 0)
        KELERR_CallErr("E2006022404 : The function has been executed before initialization (or after finalization).");
}

// Zero-initialised, which the output library's lock functions take as an
// unlocked lock without owner.
static int32_t rnacrs_initCount;
alignas(4) static unsigned char rnacrs_obj[32];

// The starts are counted even without the output module, which keeps RNACRS_Finish balanced.
void RNACRS_Init(void)
{
    if (++rnacrs_initCount == 1 && psmCrs_create)
        psmCrs_create(rnacrs_obj);
}

void RNACRS_Finish(void)
{
    if (rnacrs_initCount <= 0)
        return;
    if (--rnacrs_initCount == 0 && psmCrs_destroy)
        psmCrs_destroy(rnacrs_obj);
}

void RNACRS_Lock(void)
{
    if (psmCrs_enter)
        psmCrs_enter(rnacrs_obj);
}

void RNACRS_Unlock(void)
{
    if (psmCrs_leave)
        psmCrs_leave(rnacrs_obj);
}
