/*
 * Hands function calls to a dedicated worker thread, one outstanding request per handle.
 * KELDLG_TryBeginInvoke stores the function under the request lock, sets busy and signals;
 * whichever takes the request lock first, the worker or a caller of KELDLG_EndInvoke, runs it and
 * clears busy. A wake-up can be missed, so the status calls signal again while a request is
 * outstanding. The module lock guards handle checks and request set-up. The handle record lives in
 * the caller's work area, which must stay in place until KELDLG_Destroy returns.
 */
#include "middleware/kdx/kel_dlg_linux.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <sys/syscall.h>
#include <unistd.h>

#include "middleware/kdx/kel_err.h"
#include "middleware/kdx/lxsync.h"

// Ids go up to KELDLG_LAST_ID and then restart at 1, so a new id is never the -1 that means
// refusal.
enum { KELDLG_POLL_US = 20000, KELDLG_LAST_ID = 0x7FFFFFFE };

static const char keldlg_build[] = "\nKEL DLG/VARENHOLT_JR Ver.1.12 Build:Dec  3 2007 15:35:42\n";
static const char* keldlg_version = nullptr;

// A plain counter changed outside the module lock, so callers must not run KELDLG_Init and
// KELDLG_Finish concurrently.
static int32_t keldlg_init_count = 0;
static KELCRS_HANDLE keldlg_lock = nullptr;
alignas(4) static unsigned char keldlg_lock_work[KELCRS_WORK_SIZE];
// Shared by all handles and not reset by KELDLG_Finish.
static std::atomic<int32_t> keldlg_affinity_refused{0};

// The module lock exists only between Init and Finish; operations outside
// that window run unlocked rather than report a null lock.
static void _keldlgLock(void)
{
    if (keldlg_lock)
        KELCRS_Enter(keldlg_lock);
}

static void _keldlgUnlock(void)
{
    if (keldlg_lock)
        KELCRS_Leave(keldlg_lock);
}

// in_use is 1 from the end of KELDLG_Create until KELDLG_Destroy zeroes the record, so a destroyed
// handle is rejected as long as its memory is left alone.
static int32_t _keldlgCheck(KELDLG_HANDLE h)
{
    if (h == nullptr) {
        KELERR_CallErr("NULL pointer is passed.");
        return 0;
    }
    if (h->in_use.load() != 1) {
        KELERR_CallErr("Invalid handle is passed.");
        return 0;
    }
    return 1;
}

static void _keldlgReportErrno(int err)
{
    switch (err) {
    case EPERM:
        // Lack of rights does not change while the program runs: say it once.
        if (keldlg_affinity_refused.exchange(1) == 0)
            KELERR_CallErr("-EPERM-");
        break;
    case ESRCH:
        KELERR_CallErr("-ESRCH-");
        break;
    case EFAULT:
        KELERR_CallErr("-EFAULT-");
        break;
    case EINVAL:
        KELERR_CallErr("-EINVAL-");
        break;
    default:
        break;
    }
}

// The affinity calls take a kernel thread id, which a pthread_t is not.
static pid_t _keldlgGetTid(void) { return (pid_t)syscall(SYS_gettid); }

// Must first run before any mask is applied, since it records the CPUs the thread started with. On
// failure the set is left empty, which makes _keldlgApplyAffinity read it again.
static int32_t _keldlgReadBaseSet(KELDLG_HANDLE h)
{
    if (sched_getaffinity(_keldlgGetTid(), sizeof(cpu_set_t), &h->base_set) != 0) {
        _keldlgReportErrno(errno);
        CPU_ZERO(&h->base_set);
        return 0;
    }
    return 1;
}

// Runs on the worker only.
static void _keldlgApplyAffinity(KELDLG_HANDLE h)
{
    _keldlgLock();
    if (CPU_COUNT(&h->base_set) != 0 || _keldlgReadBaseSet(h)) {
        uint32_t mask = h->affinity_mask.load();
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int cpu = 0; cpu < 32; cpu++)
            if ((mask >> cpu) & 1u && CPU_ISSET(cpu, &h->base_set))
                CPU_SET(cpu, &set);
        // With base CPUs 0-3, mask 0x6 gives CPUs 1 and 2, while 0x30 gives an empty set and
        // leaves the thread as it was. applied_set changes only on success, so a refused set is
        // tried again when next requested.
        if (CPU_COUNT(&set) != 0 && !CPU_EQUAL(&set, &h->applied_set)) {
            if (sched_setaffinity(_keldlgGetTid(), sizeof(cpu_set_t), &set) == 0)
                h->applied_set = set;
            else
                _keldlgReportErrno(errno);
        }
    }
    // Cleared under the module lock that KELDLG_SetAffinityMask also takes, so a mask set
    // meanwhile is not lost.
    h->affinity_pending.store(0);
    _keldlgUnlock();
}

// Runs the stored request once, whoever gets the request lock first.
static void keldlg_delegate_proc(KELDLG_HANDLE h)
{
    KELCRS_Enter(h->req_lock);
    // The second runner finds busy clear and does nothing, which keeps a request from running
    // twice.
    if (h->busy.load()) {
        if (h->func)
            h->func(h->arg);
        // Cleared after the function returns, so completion means its work is done; a null
        // function completes at once.
        h->busy.store(0);
    }
    KELCRS_Leave(h->req_lock);
}

static void* keldlg_thrd_proc(void* arg)
{
    KELDLG_HANDLE h = (KELDLG_HANDLE)arg;
    // Must come before anything that takes the module lock: KELDLG_Create holds that lock while it
    // polls this word.
    h->started.store(1);
    _keldlgReadBaseSet(h);
    if (h->affinity_pending.load())
        _keldlgApplyAffinity(h);
    for (;;) {
        // No predicate: a signal sent while the worker is not waiting is lost,
        // and pollers make up for it by signalling again.
        pthread_mutex_lock(&h->wake_mutex);
        pthread_cond_wait(&h->wake_cond, &h->wake_mutex);
        pthread_mutex_unlock(&h->wake_mutex);
        // Tested before the request, so a woken worker leaves without running one; KELDLG_Destroy
        // settles any outstanding request first.
        if (h->terminate.load())
            break;
        if (h->affinity_pending.load())
            _keldlgApplyAffinity(h);
        keldlg_delegate_proc(h);
    }
    h->exited.store(1);
    return nullptr;
}

static void _keldlgSignal(KELDLG_HANDLE h) { pthread_cond_signal(&h->wake_cond); }

void KELDLG_Init(void)
{
    keldlg_version = keldlg_build;
    if (++keldlg_init_count != 1)
        return;
    keldlg_lock = KELCRS_Create(keldlg_lock_work, sizeof(keldlg_lock_work));
}

void KELDLG_Finish(void)
{
    if (keldlg_init_count <= 0)
        return;
    if (--keldlg_init_count != 0)
        return;
    if (keldlg_lock)
        KELCRS_Destroy(keldlg_lock);
    keldlg_lock = nullptr;
}

const char* KELDLG_GetVersion(void) { return keldlg_version; }

KELDLG_HANDLE KELDLG_Create(void* work, int32_t size)
{
    if (work == nullptr) {
        KELERR_CallErr("NULL pointer is passed.");
        return nullptr;
    }
    if (size < KELDLG_WORK_SIZE) {
        KELERR_CallErr("Work area size is too short.");
        return nullptr;
    }
    _keldlgLock();
    // Rounds up to a multiple of 4: 0x1001 becomes 0x1004. The handle can therefore differ from
    // the work pointer.
    uintptr_t addr = ((uintptr_t)work + 3) & ~(uintptr_t)3;
    memset((void*)addr, 0, sizeof(KELDLG_OBJ));
    KELDLG_HANDLE h = new ((void*)addr) KELDLG_OBJ;
    CPU_ZERO(&h->base_set);
    CPU_ZERO(&h->applied_set);
    KELDLG_HANDLE result = nullptr;
    // Each failing step undoes the earlier ones in reverse order.
    if (pthread_mutex_init(&h->wake_mutex, nullptr) != 0) {
        KELERR_CallErr("E2004112601 : Can not initialize mutex.");
    } else if (pthread_cond_init(&h->wake_cond, nullptr) != 0) {
        KELERR_CallErr("E2005051001 : Can not initialize cond.");
        pthread_mutex_destroy(&h->wake_mutex);
    } else if ((h->req_lock = KELCRS_Create(h->req_lock_work, sizeof(h->req_lock_work))) == nullptr) {
        KELERR_CallErr("E2004112602 : Can not create critical section.");
        pthread_cond_destroy(&h->wake_cond);
        pthread_mutex_destroy(&h->wake_mutex);
    } else if (pthread_create(&h->thread, nullptr, keldlg_thrd_proc, h) != 0) {
        KELERR_CallErr("E2004112603 : Can not create thread.");
        KELCRS_Destroy(h->req_lock);
        pthread_cond_destroy(&h->wake_cond);
        pthread_mutex_destroy(&h->wake_mutex);
    } else {
        while (h->started.load() == 0)
            usleep(KELDLG_POLL_US);
        // Set last, so the handle passes the check only once its worker is running.
        h->in_use.store(1);
        result = h;
    }
    if (result == nullptr)
        memset((void*)addr, 0, sizeof(KELDLG_OBJ));
    _keldlgUnlock();
    return result;
}

// Waits for the worker to exit, so it must not be called from a request running there. No other
// call may use the handle meanwhile.
void KELDLG_Destroy(KELDLG_HANDLE h)
{
    _keldlgLock();
    int32_t ok = _keldlgCheck(h);
    _keldlgUnlock();
    if (!ok)
        return;
    if (h->busy.load())
        KELDLG_EndInvoke(h, h->request_id);
    // The worker may need the module lock to apply an affinity mask before it
    // sees the terminate word, so the lock is not held while waiting for it.
    while (h->exited.load() == 0) {
        // Repeated on each pass because a single signal may arrive while the worker is not
        // waiting.
        h->terminate.store(1);
        _keldlgSignal(h);
        if (h->exited.load() == 0)
            usleep(KELDLG_POLL_US);
    }
    pthread_join(h->thread, nullptr);
    while (pthread_mutex_destroy(&h->wake_mutex) == EBUSY)
        usleep(KELDLG_POLL_US);
    while (pthread_cond_destroy(&h->wake_cond) == EBUSY)
        usleep(KELDLG_POLL_US);
    KELCRS_Destroy(h->req_lock);
    memset((void*)h, 0, sizeof(KELDLG_OBJ));
}

// Returns the request's id, or -1 for a bad handle or while an earlier request is unfinished; it
// does not queue.
int32_t KELDLG_TryBeginInvoke(KELDLG_HANDLE h, KELDLG_FUNC fn, void* arg)
{
    _keldlgLock();
    if (!_keldlgCheck(h)) {
        _keldlgUnlock();
        return -1;
    }
    // Only this function sets busy, and the module lock serialises its callers,
    // so a clear busy word cannot be taken by anyone else meanwhile.
    if (h->busy.load()) {
        _keldlgUnlock();
        return -1;
    }
    KELCRS_Enter(h->req_lock);
    h->func = fn;
    h->arg = arg;
    h->request_id = h->request_id >= KELDLG_LAST_ID ? 1 : h->request_id + 1;
    int32_t id = h->request_id;
    h->busy.store(1);
    KELCRS_Leave(h->req_lock);
    _keldlgSignal(h);
    _keldlgUnlock();
    return id;
}

// Callers hold the module lock.
static int32_t _keldlgIsCompleted(KELDLG_HANDLE h, int32_t id)
{
    // An id other than the current one counts as complete, because a new request starts only after
    // the last has finished. With request 6 running, id 5 gives 1 and id 6 gives 0.
    if (id == h->request_id && h->busy.load()) {
        _keldlgSignal(h);
        return 0;
    }
    return 1;
}

int32_t KELDLG_IsCompleted(KELDLG_HANDLE h, int32_t id)
{
    _keldlgLock();
    // A bad handle gives 0, the same as a running request, so a polling loop needs a valid handle.
    int32_t result = _keldlgCheck(h) ? _keldlgIsCompleted(h, id) : 0;
    _keldlgUnlock();
    return result;
}

// Runs the function on the calling thread if the worker has not begun it; otherwise blocks on the
// request lock until the worker is done. Requests must therefore not depend on which thread runs
// them.
void KELDLG_EndInvoke(KELDLG_HANDLE h, int32_t id)
{
    _keldlgLock();
    int32_t pending = _keldlgCheck(h) && !_keldlgIsCompleted(h, id);
    _keldlgUnlock();
    // Outside the module lock: the worker may be running the request and need
    // that lock afterwards; the request lock alone orders the two runners.
    if (pending && h->busy.load())
        keldlg_delegate_proc(h);
}

// Gives 1 while a request is outstanding, 0 when idle and -1 for a bad handle.
int32_t KELDLG_GetStat(KELDLG_HANDLE h)
{
    _keldlgLock();
    int32_t result = -1;
    if (_keldlgCheck(h)) {
        result = h->busy.load() ? 1 : 0;
        if (result)
            _keldlgSignal(h);
    }
    _keldlgUnlock();
    return result;
}

int32_t KELDLG_SetSchedParam(KELDLG_HANDLE h, int32_t policy, int32_t priority)
{
    _keldlgLock();
    int32_t result = -1;
    if (_keldlgCheck(h)) {
        struct sched_param sp = {};
        sp.sched_priority = priority;
        // Pthread calls return the error code rather than setting errno.
        int err = pthread_setschedparam(h->thread, policy, &sp);
        if (err == 0)
            result = 0;
        else if (err == EPERM)
            LXSYNC_NoteSchedRefused();
    }
    _keldlgUnlock();
    return result;
}

// Either output pointer may be null; neither is written on failure.
int32_t KELDLG_GetSchedParamPriority(KELDLG_HANDLE h, int32_t* policy, int32_t* priority)
{
    _keldlgLock();
    int32_t result = -1;
    if (_keldlgCheck(h)) {
        int pol = 0;
        struct sched_param sp = {};
        if (pthread_getschedparam(h->thread, &pol, &sp) != 0) {
            KELERR_CallErr("Can not get scheduling parameter.");
        } else {
            if (policy)
                *policy = pol;
            if (priority)
                *priority = sp.sched_priority;
            result = 0;
        }
    }
    _keldlgUnlock();
    return result;
}

// Only records the mask; the worker applies it to itself after its next wake-up, before running a
// request. Zero is refused and the previous mask stays.
void KELDLG_SetAffinityMask(KELDLG_HANDLE h, uint32_t mask)
{
    _keldlgLock();
    if (_keldlgCheck(h)) {
        if (mask == 0) {
            KELERR_CallErr("Invalid value - zero.");
        } else {
            h->affinity_mask.store(mask);
            h->affinity_pending.store(1);
        }
    }
    _keldlgUnlock();
}
