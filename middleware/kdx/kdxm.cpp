/*
 * Runs the server functions of the streaming libraries, either on two threads of its own or from
 * the caller's main loop. Setup creates the VSYNC and MWIDLE threads, holds both at a start signal
 * and lets them go once the callbacks and I/O parameters are in place. On each tick the VSYNC
 * thread runs its servers and wakes the MWIDLE thread, which repeats its own servers until they
 * report no more work and then sleeps. Setups are counted, and the last shutdown ends MWIDLE
 * before VSYNC. The framework kind decides which server types the main and vint calls run.
 */
#include "middleware/kdx/kdxm.h"

#include <cerrno>
#include <ctime>
#include <pthread.h>
#include <sched.h>

#include "middleware/kdx/lxci.h"
#include "middleware/kdx/lxsync.h"

// The KDX library's vsync counter, when that library is linked.
extern int32_t kdxt_vsync_cnt __attribute__((weak));

// Each try waits at most 10 ms, so 3000000 tries give up after about 30000 seconds, a little over
// eight hours.
enum { KDXM_BORDER_TRIES = 3000000, KDXM_BORDER_WAIT_NS = 10000000 };

// In field order: the software vsync, VSYNC and I/O threads get SCHED_FIFO at priorities 16, 8 and
// 4, while main and MWIDLE get SCHED_OTHER at 0.
static const KDXM_THRD_PARAM kdxm_default_param = {1, 1, 1, 0, 0, 16, 8, 4, 0, 0};

// created is 1 from a successful pthread_create until the join, so a thread that could not be
// created is not joined. The record of the main thread just notes its id and scheduling.
struct _KdxmThread {
    pthread_t id;
    int32_t created;
    int32_t policy;
    int32_t priority;
    std::atomic<int32_t> started;  // 1 while the thread's procedure runs
};

static _KdxmThread kdxm_vsync;
static _KdxmThread kdxm_mwidle;
static _KdxmThread kdxm_main;

// The type last passed to KDXM_SetupFramework; KDXM_ShutdownFramework uses it to tell whether
// there are threads to stop.
static int32_t kdxm_setup_type = -1;
static int32_t kdxm_framework = KDXM_FRAMEWORK_UNDECIDED;
static int32_t kdxm_thread_mode;
// Number of setups not yet matched by a shutdown. The threads exist while it is above 0, and
// KDXM_Lock chooses its lock by it.
static std::atomic<int32_t> kdxm_init_level;

// For each server type, act is 1 while its loop should go on, start is set when the thread begins
// and end when it has left the loop. The fs and safe sets have no thread here; setup and shutdown
// write them directly.
static std::atomic<int32_t> kdxm_vsync_act, kdxm_vsync_end, kdxm_vsync_start;
static std::atomic<int32_t> kdxm_mwidle_act, kdxm_mwidle_end, kdxm_mwidle_start;
static std::atomic<int32_t> kdxm_fs_act, kdxm_fs_end, kdxm_fs_start;
static std::atomic<int32_t> kdxm_safe_act, kdxm_safe_end, kdxm_safe_start;
static std::atomic<int32_t> kdxm_prio_set;

static std::atomic<uint32_t> kdxm_vsync_count;
static std::atomic<uint32_t> kdxm_mwidle_count;

static SVM_HOOKFN kdxm_sleep_fn;
static void* kdxm_sleep_arg;

// Resume: the start signal and the MWIDLE wake-ups, both kept as flags under
// the mutex so that neither is lost when it comes before the wait.
static pthread_mutex_t kdxm_resume_mutex = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t kdxm_resume_cond = PTHREAD_COND_INITIALIZER;
// Stays 1 after the start signal, so a thread that reaches the wait late passes at once. The next
// setup puts it back to 0.
static int32_t kdxm_go;
static int32_t kdxm_wake_pending;

static pthread_mutex_t kdxm_border_mutex = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t kdxm_border_cond = PTHREAD_COND_INITIALIZER;
// Raised by _kdxmGotoMwIdleBorder and cleared by the MWIDLE thread between two passes; the
// clearing is the answer the requester waits for.
static std::atomic<int32_t> kdxm_border;

// The framework's own recursive lock, used while the threads are not set up.
static pthread_mutex_t kdxm_lock_mutex = PTHREAD_MUTEX_INITIALIZER;
// The value -1 stands for no owner. Relaxed order is enough, because a thread can find its own id
// here only if it stored it itself.
static std::atomic<pthread_t> kdxm_lock_owner((pthread_t)-1);
static int32_t kdxm_lock_level;

static void _kdxmWakeMwIdle(void)
{
    pthread_mutex_lock(&kdxm_resume_mutex);
    kdxm_wake_pending = 1;
    pthread_cond_broadcast(&kdxm_resume_cond);
    pthread_mutex_unlock(&kdxm_resume_mutex);
}

static void _kdxmWaitStart(void)
{
    pthread_mutex_lock(&kdxm_resume_mutex);
    // The loop is needed because the condition is shared with the MWIDLE wake-ups, which also end
    // a wait here, as spurious wake-ups may.
    while (!kdxm_go)
        pthread_cond_wait(&kdxm_resume_cond, &kdxm_resume_mutex);
    pthread_mutex_unlock(&kdxm_resume_mutex);
}

// Called on both the VSYNC and the MWIDLE thread, so the hook must cope with running on two
// threads at once.
static void _kdxmCallSleep(void)
{
    SVM_HOOKFN fn = kdxm_sleep_fn;
    if (fn)
        fn(kdxm_sleep_arg);
}

static void* _kdxmVsyncProc(void*)
{
    // Must come before the wait: the creating thread polls this flag, and it sends the start
    // signal after both threads have reported. In the reverse order each side would wait for the
    // other.
    kdxm_vsync.started.store(1);
    kdxm_vsync_start.store(1);
    _kdxmWaitStart();
    while (kdxm_vsync_act.load() == 1) {
        KDXM_WaitVsync();
        kdxm_vsync_count.fetch_add(1, std::memory_order_relaxed);
        // The symbol is weak, so its address is null when the library that defines it is not
        // linked.
        if (&kdxt_vsync_cnt)
            __atomic_fetch_add(&kdxt_vsync_cnt, 1, __ATOMIC_RELAXED);
        // The servers get two passes per tick while both counters advance by one.
        SVM_ExecSvrVsync();
        SVM_ExecSvrVsync();
        // After the MWIDLE thread has ended there is nobody to wake. This happens during shutdown,
        // where VSYNC keeps ticking until MWIDLE has been joined.
        if (kdxm_mwidle_end.load() == 0) {
            _kdxmWakeMwIdle();
            _kdxmCallSleep();
        }
    }
    kdxm_vsync_end.store(1);
    kdxm_vsync.started.store(0);
    return nullptr;
}

static void* _kdxmMwIdleProc(void*)
{
    kdxm_mwidle.started.store(1);
    kdxm_mwidle_start.store(1);
    _kdxmWaitStart();
    while (kdxm_mwidle_act.load() == 1) {
        kdxm_mwidle_count.fetch_add(1, std::memory_order_relaxed);
        int32_t more = SVM_ExecSvrMwIdle();
        // Remaining work starts the next pass without a sleep. A border request breaks this run,
        // since servers that stay busy would otherwise keep the requester waiting.
        if (more != 0 && kdxm_border.load() == 0)
            continue;
        if (kdxm_border.load() != 0) {
            // The requester tests the flag and begins its wait under this same mutex, so the
            // broadcast cannot fall between the two.
            pthread_mutex_lock(&kdxm_border_mutex);
            kdxm_border.store(0);
            pthread_cond_broadcast(&kdxm_border_cond);
            pthread_mutex_unlock(&kdxm_border_mutex);
        }
        _kdxmCallSleep();
        pthread_mutex_lock(&kdxm_resume_mutex);
        // Wake-ups that arrive during a pass merge into one flag: three ticks during a long pass
        // cause one further pass, not three. Testing act as well lets a shutdown end the wait.
        while (!kdxm_wake_pending && kdxm_mwidle_act.load() == 1)
            pthread_cond_wait(&kdxm_resume_cond, &kdxm_resume_mutex);
        kdxm_wake_pending = 0;
        pthread_mutex_unlock(&kdxm_resume_mutex);
    }
    kdxm_mwidle_end.store(1);
    kdxm_mwidle.started.store(0);
    return nullptr;
}

// Starts one framework thread with its scheduling. A refusal for lack of
// rights starts it at the default policy instead.
static void _kdxmCreateThread(_KdxmThread* t, int32_t policy, int32_t priority, void* (*proc)(void*),
                              const char* failMsg)
{
    t->policy = policy;
    t->priority = priority;
    t->created = 0;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // Without this the new thread would inherit the creator's scheduling and the policy and
    // priority set below would be ignored.
    pthread_attr_setinheritsched(&attr, PTHREAD_EXPLICIT_SCHED);
    pthread_attr_setschedpolicy(&attr, policy);
    struct sched_param sp = {};
    sp.sched_priority = priority;
    pthread_attr_setschedparam(&attr, &sp);
    int err = pthread_create(&t->id, &attr, proc, nullptr);
    pthread_attr_destroy(&attr);
    if (err == EPERM) {
        LXSYNC_NoteSchedRefused();
        err = pthread_create(&t->id, nullptr, proc, nullptr);
    }
    if (err != 0) {
        SVM_CallErr1("E04101501: Failed to create thread. (Super-user level is required.)");
        SVM_CallErr1(failMsg);
        return;
    }
    t->created = 1;
    // Returns once the thread is running. It polls at the pace of the software vsync, which is why
    // LXSYNC_Init comes before thread creation.
    while (t->started.load() != 1)
        KDXM_WaitVsync();
}

static void _kdxmJoinThread(_KdxmThread* t)
{
    if (!t->created)
        return;
    pthread_join(t->id, nullptr);
    t->created = 0;
}

// Holds the caller until the MWIDLE thread stands between two passes, so the pass that was running
// at the request has finished on return. The thread may begin another pass right after.
static void _kdxmGotoMwIdleBorder(void*)
{
    if (kdxm_mwidle.started.load() != 1) {
        SVM_CallErr1("E03121200: Internal Error: kdxm_goto_mwidle_border");
        return;
    }
    // Raised before the wake-up, so that a sleeping thread finds the request after the pass it is
    // woken for.
    kdxm_border.store(1);
    for (int32_t i = 0; i < KDXM_BORDER_TRIES; i++) {
        _kdxmWakeMwIdle();
        pthread_mutex_lock(&kdxm_border_mutex);
        if (kdxm_border.load() == 1) {
            struct timespec ts;
            clock_gettime(CLOCK_REALTIME, &ts);
            ts.tv_nsec += KDXM_BORDER_WAIT_NS;
            // Carries into the seconds, as pthread_cond_timedwait needs nanoseconds below
            // 1000000000: 995000000 + 10000000 gives one more second and 5000000.
            if (ts.tv_nsec >= 1000000000) {
                ts.tv_sec++;
                ts.tv_nsec -= 1000000000;
            }
            pthread_cond_timedwait(&kdxm_border_cond, &kdxm_border_mutex, &ts);
        }
        int32_t reached = kdxm_border.load() == 0;
        pthread_mutex_unlock(&kdxm_border_mutex);
        if (reached)
            return;
        // A thread that has left its loop will not clear the flag, so further waiting is
        // pointless.
        if (kdxm_mwidle.started.load() != 1)
            break;
    }
    kdxm_border.store(0);
    SVM_CallErr1("E03121200: Internal Error: kdxm_goto_mwidle_border");
}

static void _kdxmSetupThreads(const KDXM_THRD_PARAM* param)
{
    // A nested setup just raises the count; its parameters are ignored and the running threads
    // keep their scheduling.
    if (kdxm_init_level.load() > 0) {
        kdxm_init_level.fetch_add(1);
        return;
    }
    LXSYNC_Init();
    SVM_Init();
    KDXM_THRD_PARAM p = {};
    // Thread mode 1, set by setup type 3, ignores param and leaves every field 0, which means
    // SCHED_OTHER at priority 0.
    if (kdxm_thread_mode != 1)
        p = param ? *param : kdxm_default_param;
    kdxm_fs_start.store(0);
    kdxm_mwidle_start.store(0);
    kdxm_vsync_start.store(0);
    kdxm_safe_start.store(0);
    // Closes the gate an earlier setup left open; otherwise the new threads would run servers
    // before the steps below are done.
    pthread_mutex_lock(&kdxm_resume_mutex);
    kdxm_go = 0;
    kdxm_wake_pending = 0;
    pthread_mutex_unlock(&kdxm_resume_mutex);
    // The act flags are raised before the threads run so that a thread never
    // sees a stale 0 from the previous shutdown; the end flags likewise.
    kdxm_vsync_act.store(1);
    kdxm_mwidle_act.store(1);
    kdxm_vsync_end.store(0);
    kdxm_mwidle_end.store(0);
    if (p.policy_lxsync != 0)
        LXSYNC_SetSchedParam(p.policy_lxsync, p.prio_lxsync);
    _kdxmCreateThread(&kdxm_vsync, p.policy_vsync, p.prio_vsync, _kdxmVsyncProc, "E03121202 : Failed to create thread : VSYNC");
    _kdxmCreateThread(&kdxm_mwidle, p.policy_mwidle, p.prio_mwidle, _kdxmMwIdleProc,
                      "E03121204 : Failed to create thread : MWIDLE");
    // The thread that calls setup is taken as the main thread and gets the main scheduling.
    kdxm_main.id = pthread_self();
    kdxm_main.policy = p.policy_main;
    kdxm_main.priority = p.prio_main;
    struct sched_param sp = {};
    sp.sched_priority = p.prio_main;
    if (pthread_setschedparam(kdxm_main.id, p.policy_main, &sp) == EPERM)
        LXSYNC_NoteSchedRefused();
    kdxm_fs_act.store(1);
    kdxm_safe_act.store(1);
    kdxm_fs_end.store(0);
    kdxm_safe_end.store(0);
    kdxm_prio_set.store(0);
    SVM_SetCbBdr(SVM_SVTYPE_MWIDLE, _kdxmGotoMwIdleBorder, nullptr);
    lxCiInit();
    lxCiSetIoThreadParam(p.policy_io, p.prio_io);
    // Opens the gate last, when the border callback and the I/O thread parameters are in place.
    pthread_mutex_lock(&kdxm_resume_mutex);
    kdxm_go = 1;
    pthread_cond_broadcast(&kdxm_resume_cond);
    pthread_mutex_unlock(&kdxm_resume_mutex);
    kdxm_init_level.fetch_add(1);
}

int32_t KDXM_SetupFramework(int32_t type, const KDXM_THRD_PARAM* param)
{
    // Type 1 creates no threads: the single kind makes KDXM_ExecMain run every server type itself.
    kdxm_framework = type == 1 ? KDXM_FRAMEWORK_SINGLE : KDXM_FRAMEWORK_MULTI;
    kdxm_setup_type = type;
    switch (type) {
    case 0:
    case 2:
        kdxm_thread_mode = 0;
        _kdxmSetupThreads(param);
        return 1;
    case 1:
        return 1;
    case 3:
        kdxm_thread_mode = 1;
        _kdxmSetupThreads(param);
        return 1;
    default:
        return 0;
    }
}

void KDXM_SetupThrd(const KDXM_SETUP_PARAM* param)
{
    if (param == nullptr) {
        _kdxmSetupThreads(nullptr);
        return;
    }
    // VSYNC, I/O, main and the software vsync run as SCHED_FIFO, the last at fixed priority 16,
    // and MWIDLE as SCHED_OTHER. The reserved words are not read.
    KDXM_THRD_PARAM p = {1, 1, 1, 1, 0, 16, param->prio_vsync, param->prio_io, param->prio_main, param->prio_mwidle};
    _kdxmSetupThreads(&p);
}

void KDXM_ShutdownThrd(void)
{
    if (kdxm_init_level.load() <= 0)
        return;
    // fetch_sub returns the old count. After two setups the first shutdown sees 2 and returns; the
    // second sees 1 and stops the threads.
    if (kdxm_init_level.fetch_sub(1) != 1)
        return;
    // The flag is cleared before the wake-up, so the MWIDLE thread sees 0 when it leaves its wait.
    kdxm_mwidle_act.store(0);
    _kdxmWakeMwIdle();
    _kdxmJoinThread(&kdxm_mwidle);
    // The VSYNC thread tests this flag after its next tick, so the software vsync has to run until
    // the join; LXSYNC_Finish therefore comes last.
    kdxm_vsync_act.store(0);
    _kdxmJoinThread(&kdxm_vsync);
    kdxm_fs_act.store(0);
    kdxm_safe_act.store(0);
    kdxm_fs_end.store(1);
    kdxm_safe_end.store(1);
    lxCiFinish();
    SVM_Finish();
    LXSYNC_Finish();
}

int32_t KDXM_ShutdownFramework(void)
{
    int32_t result = 0;
    if (kdxm_setup_type == 0 || kdxm_setup_type == 2 || kdxm_setup_type == 3) {
        KDXM_ShutdownThrd();
        result = 1;
    } else if (kdxm_setup_type == 1) {
        result = 1;
    }
    // The next main call decides the kind anew.
    kdxm_framework = KDXM_FRAMEWORK_UNDECIDED;
    return result;
}

int32_t KDXM_IsSetupThrd(void) { return kdxm_init_level.load() != 0 ? 1 : 0; }

void KDXM_SetupThrdEx(void) {}
void KDXM_ShutdownThrdEx(void) {}
void KDXM_GotoUsrIdleBdr(void) {}

int32_t KDXM_ExecSvrAll(void)
{
    for (int32_t t = 0; t < SVM_SVTYPE_MAX; t++)
        SVM_ExecSvrFunc(t);
    return 0;
}

int32_t KDXMNG_CallMainServerFunctions(void)
{
    // Decided once and then kept until a setup, a shutdown or KDXMNG_SetFramework changes it. With
    // KDXM_SetupThrd the threads must therefore be up before the first main call for the multi
    // kind to be chosen.
    if (kdxm_framework == KDXM_FRAMEWORK_UNDECIDED)
        kdxm_framework = KDXM_IsSetupThrd() ? KDXM_FRAMEWORK_MULTI : KDXM_FRAMEWORK_SINGLE;
    switch (kdxm_framework) {
    case KDXM_FRAMEWORK_SINGLE:
        KDXM_ExecSvrAll();
        break;
    case KDXM_FRAMEWORK_MULTI:
        SVM_ExecSvrMain();
        break;
    case KDXM_FRAMEWORK_IDLE:
        SVM_ExecSvrMwIdle();
        SVM_ExecSvrUsrIdle();
        break;
    }
    return 0;
}

int32_t KDXM_ExecMain(void) { return KDXMNG_CallMainServerFunctions(); }

int32_t KDXMNG_CallVintServerFunctions(void)
{
    // The single kind does nothing here because its main call already covers every type. The idle
    // kind runs the types up to main here and leaves the two idle types to the main call.
    if (kdxm_framework == KDXM_FRAMEWORK_MULTI) {
        SVM_ExecSvrVint();
    } else if (kdxm_framework == KDXM_FRAMEWORK_IDLE) {
        SVM_ExecSvrVint();
        SVM_ExecSvrUsrVsync();
        SVM_ExecSvrVsync();
        SVM_ExecSvrUhigh();
        SVM_ExecSvrMain();
    }
    return 0;
}

int32_t KDXM_ExecSvrVint(void) { return SVM_ExecSvrVint(); }
int32_t KDXM_ExecSvrUsrVsync(void) { return SVM_ExecSvrUsrVsync(); }
int32_t KDXM_ExecSvrVsync(void) { return SVM_ExecSvrVsync(); }
int32_t KDXM_ExecSvrUsrHigh(void) { return SVM_ExecSvrUhigh(); }
int32_t KDXM_ExecSvrFs(void) { return SVM_ExecSvrFs(); }
int32_t KDXM_ExecSvrMain(void) { return SVM_ExecSvrMain(); }
int32_t KDXM_ExecSvrMwIdle(void) { return SVM_ExecSvrMwIdle(); }
int32_t KDXM_ExecSvrUsrIdle(void) { return SVM_ExecSvrUsrIdle(); }

void KDXMNG_SetFramework(int32_t framework) { kdxm_framework = framework; }

int32_t KDXM_GetFrameworkType(void) { return kdxm_framework; }

void KDXM_SetCbErr(KELERR_CBFN func, void* obj) { SVM_SetCbErr(func, obj); }

void KDXM_SetCbUsrVsync(SVM_SVRFN func, void* obj) { SVM_SetCbSvrId(SVM_SVTYPE_USRVSYNC, 0, func, obj); }

void KDXM_SetCbUsrIdle(SVM_SVRFN func, void* obj) { SVM_SetCbSvrId(SVM_SVTYPE_USRIDLE, 0, func, obj); }

void KDXM_SetCbSleepMwIdle(SVM_HOOKFN func, void* arg)
{
    kdxm_sleep_arg = arg;
    kdxm_sleep_fn = func;
}

// Recursive for the owning thread. A lock and its unlock must fall on the same side of setup and
// shutdown, because the lock used depends on whether the threads are set up.
void KDXM_Lock(void)
{
    if (KDXM_IsSetupThrd()) {
        SVM_Lock();
        return;
    }
    pthread_t self = pthread_self();
    if (!pthread_equal(kdxm_lock_owner.load(std::memory_order_relaxed), self)) {
        pthread_mutex_lock(&kdxm_lock_mutex);
        kdxm_lock_owner.store(self, std::memory_order_relaxed);
    }
    kdxm_lock_level++;
}

void KDXM_Unlock(void)
{
    if (KDXM_IsSetupThrd()) {
        SVM_Unlock();
        return;
    }
    // An unlock by a thread that does not own the lock is ignored.
    if (!pthread_equal(kdxm_lock_owner.load(std::memory_order_relaxed), pthread_self()) || kdxm_lock_level <= 0)
        return;
    if (--kdxm_lock_level == 0) {
        // Cleared while the mutex is still held; done afterwards, it could wipe out the id of the
        // next owner.
        kdxm_lock_owner.store((pthread_t)-1, std::memory_order_relaxed);
        pthread_mutex_unlock(&kdxm_lock_mutex);
    }
}

// Counts the framework's own lock; locks taken through SVM_Lock do not show here.
int32_t KDXM_GetLockLevel(void) { return kdxm_lock_level; }

// Hands out pointers to the live flags, not copies, so the values seen through info go on
// changing.
KDXM_DEBUG_INFO* KDXM_GetDebugInfo(KDXM_DEBUG_INFO* info)
{
    if (info == nullptr)
        return nullptr;
    info->safe_act = &kdxm_safe_act;
    info->safe_end = &kdxm_safe_end;
    info->mwidle_act = &kdxm_mwidle_act;
    info->mwidle_end = &kdxm_mwidle_end;
    info->vsync_act = &kdxm_vsync_act;
    info->vsync_end = &kdxm_vsync_end;
    info->fs_act = &kdxm_fs_act;
    info->fs_end = &kdxm_fs_end;
    info->prio_set = &kdxm_prio_set;
    return info;
}

void KDXM_WaitVsync(void) { LXSYNC_WaitSync(); }

// Runs on across setups and wraps at 32 bits, so compare by unsigned difference: 2 minus an
// earlier 4294967295 gives 3.
uint32_t KDXM_GetVsyncCount(void) { return kdxm_vsync_count.load(std::memory_order_relaxed); }

uint32_t KDXM_GetMwIdleCount(void) { return kdxm_mwidle_count.load(std::memory_order_relaxed); }
