/*
 * Keeps server functions in a table by type and slot and runs a type's servers inside that type's
 * critical section, so that registering, deleting and running servers of one type exclude each
 * other. SVM_Init and SVM_Finish nest: the first call creates the sections, and the last matching
 * one destroys them and clears hooks and counters but not the servers. Registration also takes the
 * optional global lock, before the type's section. The rest calls optional hooks, offers a
 * test-and-set, or builds a message in a per-thread buffer for the common error callback.
 */
#include "middleware/kdx/svm.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "middleware/kdx/kel_crs.h"

enum { SVM_MSG_SIZE = 128 };

static const char svm_build[] = "\nSVM/VARENHOLT_JR Ver.1.65 Build:Dec  3 2007 15:35:39\n";
static const char* svm_version = nullptr;

// Registrations survive SVM_Finish, so the table is never reset.
static SVM_SVRFUNC svm_svr_ftbl[SVM_SVTYPE_MAX][SVM_SVR_MAX];

static int32_t svm_init_level;
static KELCRS_HANDLE svm_crs[SVM_SVTYPE_MAX];
alignas(4) static unsigned char svm_crs_work[SVM_SVTYPE_MAX][KELCRS_WORK_SIZE];
// Atomic because SVM_ExecSvrFunc adds to it after leaving the type's section and SVM_GetExecCount
// reads it without entering one.
static std::atomic<int32_t> svm_exec_count[SVM_SVTYPE_MAX];

static SVM_HOOKFN svm_lock_fn;
static void* svm_lock_arg;
static SVM_HOOKFN svm_unlock_fn;
static void* svm_unlock_arg;
static int32_t svm_lock_level;
// Type given by the outermost global lock, 0 while none is held.
static int32_t svm_locking_type;
static SVM_TASFN svm_tas_fn;

struct _SvmCallback {
    SVM_HOOKFN func;
    void* obj;
};
static _SvmCallback svm_bdr[SVM_SVTYPE_MAX];
static _SvmCallback svm_prewait;
static _SvmCallback svm_postwait;

// Each thread formats its reports in a buffer of its own, so reports made at
// the same moment on two threads never mix.
static thread_local char svm_msgbuf[SVM_MSG_SIZE];

// Only forgets the section handles, so callers must destroy the sections first. The first SVM_Init
// runs this too, so lock, wait and test-and-set hooks have to be set after it. The server table
// and the border callbacks are left alone.
static void _svmResetState(void)
{
    svm_lock_fn = nullptr;
    svm_lock_arg = nullptr;
    svm_unlock_fn = nullptr;
    svm_unlock_arg = nullptr;
    svm_lock_level = 0;
    svm_locking_type = 0;
    svm_prewait = {};
    svm_postwait = {};
    svm_tas_fn = nullptr;
    for (int32_t i = 0; i < SVM_SVTYPE_MAX; i++) {
        svm_exec_count[i].store(0, std::memory_order_relaxed);
        svm_crs[i] = nullptr;
    }
}

// Returns the nesting level: 1 for the first caller, 2 for a second, and 0 when a section could
// not be created.
int32_t SVM_Init(void)
{
    svm_version = svm_build;
    if (svm_init_level == 0) {
        _svmResetState();
        for (int32_t i = 0; i < SVM_SVTYPE_MAX; i++) {
            svm_crs[i] = KELCRS_Create(svm_crs_work[i], KELCRS_WORK_SIZE);
            if (svm_crs[i] == nullptr) {
                SVM_CallErr1("E2005102100 : Failed to create critical section.");
                // Only the sections before i exist. Destroying them and leaving the level at 0
                // lets a later SVM_Init start afresh.
                for (int32_t j = 0; j < i; j++)
                    KELCRS_Destroy(svm_crs[j]);
                _svmResetState();
                return svm_init_level;
            }
        }
    }
    return ++svm_init_level;
}

void SVM_Finish(void)
{
    // A surplus call is ignored, so the level cannot drop below zero.
    if (svm_init_level <= 0)
        return;
    if (--svm_init_level != 0)
        return;
    for (int32_t i = 0; i < SVM_SVTYPE_MAX; i++) {
        if (svm_crs[i])
            KELCRS_Destroy(svm_crs[i]);
    }
    _svmResetState();
}

// Returns 0 when the type is invalid (nothing may be run or written then).
static int32_t _svmEnterType(int32_t svtype)
{
    if (svtype < 0 || svtype >= SVM_SVTYPE_MAX) {
        SVM_CallErr1("E2005102101 : svm_enterCriticalSection : Invalid parameter. :Sint32 svtype");
        return 0;
    }
    // A missing section is reported, yet the result is still 1 and the caller carries on without a
    // lock. Servers can therefore be registered before SVM_Init.
    if (svm_crs[svtype] == nullptr)
        SVM_CallErr1("E2006022405 : The function has been executed before initialization (or after finalization).");
    else
        KELCRS_Enter(svm_crs[svtype]);
    return 1;
}

static void _svmLeaveType(int32_t svtype)
{
    if (svtype < 0 || svtype >= SVM_SVTYPE_MAX) {
        SVM_CallErr1("E2005102102 : svm_enterCriticalSection : Invalid parameter. :Sint32 svtype");
        return;
    }
    if (svm_crs[svtype] == nullptr)
        SVM_CallErr1("E2006022406 : The function has been executed before initialization (or after finalization).");
    else
        KELCRS_Leave(svm_crs[svtype]);
}

static void _svmWriteSlot(int32_t svtype, int32_t id, SVM_SVRFN func, void* obj, const char* name)
{
    SVM_SVRFUNC* s = &svm_svr_ftbl[svtype][id];
    s->func = func;
    s->obj = obj;
    // Only the pointer is stored, so the name must outlive the registration.
    s->name = name ? name : "Unknown";
}

int32_t SVM_SetCbSvrWithString(int32_t svtype, SVM_SVRFN func, void* obj, const char* name)
{
    if (svtype < 0 || svtype >= SVM_SVTYPE_MAX) {
        SVM_CallErr1("1071205:SVM_SetCbSvrId:illegal svtype");
        return -1;
    }
    int32_t slot = -1;
    // The global lock comes first, then the type's section, and they are released in reverse. The
    // other registration functions keep this order, so two of them cannot end up waiting for each
    // other.
    SVM_Lock();
    _svmEnterType(svtype);
    // Takes the lowest free slot, which also sets the running order: with slots 0 to 2 filled and
    // 1 deleted, the next server lands in slot 1.
    for (int32_t i = 0; i < SVM_SVR_MAX; i++) {
        if (svm_svr_ftbl[svtype][i].func == nullptr) {
            _svmWriteSlot(svtype, i, func, obj, name);
            slot = i;
            break;
        }
    }
    _svmLeaveType(svtype);
    SVM_Unlock();
    // Reported after both locks are released, so the error callback does not run under them.
    if (slot < 0)
        SVM_CallErr1("1051001:SVM_SetCbSvr:too many server function");
    return slot;
}

int32_t SVM_SetCbSvr(int32_t svtype, SVM_SVRFN func, void* obj)
{
    return SVM_SetCbSvrWithString(svtype, func, obj, nullptr);
}

void SVM_SetCbSvrIdWithString(int32_t svtype, int32_t id, SVM_SVRFN func, void* obj, const char* name)
{
    if (id < 0 || id >= SVM_SVR_MAX) {
        SVM_CallErr1("1071201:SVM_SetCbSvrId:illegal id");
        return;
    }
    if (svtype < 0 || svtype >= SVM_SVTYPE_MAX) {
        SVM_CallErr1("1071202:SVM_SetCbSvrId:illegal svtype");
        return;
    }
    SVM_Lock();
    _svmEnterType(svtype);
    // An occupied slot is reported and then replaced all the same.
    if (svm_svr_ftbl[svtype][id].func != nullptr)
        SVM_CallErr1("2100801:SVM_SetCbSvrId:over write callback function.");
    _svmWriteSlot(svtype, id, func, obj, name);
    _svmLeaveType(svtype);
    SVM_Unlock();
}

void SVM_SetCbSvrId(int32_t svtype, int32_t id, SVM_SVRFN func, void* obj)
{
    SVM_SetCbSvrIdWithString(svtype, id, func, obj, nullptr);
}

void SVM_DelCbSvr(int32_t svtype, int32_t id)
{
    if (id < 0 || id >= SVM_SVR_MAX) {
        SVM_CallErr1("1051002:SVM_DelCbSvr:illegal id");
        return;
    }
    if (svtype < 0 || svtype >= SVM_SVTYPE_MAX) {
        SVM_CallErr1("1071206:SVM_SetCbSvrId:illegal svtype");
        return;
    }
    SVM_Lock();
    _svmEnterType(svtype);
    // A null func marks the slot free. Holding the type's section means a pass on another thread
    // has ended before the entry disappears.
    svm_svr_ftbl[svtype][id] = {};
    _svmLeaveType(svtype);
    SVM_Unlock();
}

int32_t SVM_ExecSvrFunc(int32_t svtype)
{
    if (!_svmEnterType(svtype))
        return 0;
    int32_t result = 0;
    // The OR does not cut the pass short: results of 0, 1 and 2 still run all three servers and
    // give 3. The section is held throughout, so a slow server delays registration for its type.
    for (int32_t i = 0; i < SVM_SVR_MAX; i++) {
        const SVM_SVRFUNC* s = &svm_svr_ftbl[svtype][i];
        if (s->func)
            result |= s->func(s->obj);
    }
    _svmLeaveType(svtype);
    // Counts completed passes, including those that found no server; SVM_ExecSvrFuncId does not
    // count.
    svm_exec_count[svtype].fetch_add(1, std::memory_order_relaxed);
    return result;
}

int32_t SVM_ExecSvrFuncId(int32_t svtype, int32_t id)
{
    if (id < 0 || id >= SVM_SVR_MAX) {
        SVM_CallErr1("1071301:SVM_ExecSvrFuncId:illegal id");
        return 0;
    }
    if (svtype < 0 || svtype >= SVM_SVTYPE_MAX) {
        SVM_CallErr1("1071302:SVM_ExecSvrFuncId:illegal svtype");
        return 0;
    }
    _svmEnterType(svtype);
    const SVM_SVRFUNC* s = &svm_svr_ftbl[svtype][id];
    int32_t result = s->func ? s->func(s->obj) : 0;
    _svmLeaveType(svtype);
    return result;
}

int32_t SVM_ExecSvrVint(void) { return SVM_ExecSvrFunc(SVM_SVTYPE_VINT); }
int32_t SVM_ExecSvrUsrVsync(void) { return SVM_ExecSvrFunc(SVM_SVTYPE_USRVSYNC); }
int32_t SVM_ExecSvrVsync(void) { return SVM_ExecSvrFunc(SVM_SVTYPE_VSYNC); }
int32_t SVM_ExecSvrUhigh(void) { return SVM_ExecSvrFunc(SVM_SVTYPE_UHIGH); }
int32_t SVM_ExecSvrFs(void) { return SVM_ExecSvrFunc(SVM_SVTYPE_FS); }
int32_t SVM_ExecSvrMain(void) { return SVM_ExecSvrFunc(SVM_SVTYPE_MAIN); }
int32_t SVM_ExecSvrMwIdle(void) { return SVM_ExecSvrFunc(SVM_SVTYPE_MWIDLE); }
int32_t SVM_ExecSvrUsrIdle(void) { return SVM_ExecSvrFunc(SVM_SVTYPE_USRIDLE); }

int32_t SVM_GetExecCount(int32_t svtype)
{
    if (svtype < 0 || svtype >= SVM_SVTYPE_MAX)
        return 0;
    return svm_exec_count[svtype].load(std::memory_order_relaxed);
}

// Hands out the live table rather than a copy, and takes no lock for the reader.
SVM_SVRFUNC (*SVM_GetPointerSvrFuncTable(void))[SVM_SVR_MAX] { return svm_svr_ftbl; }

void SVM_SetCbLock(SVM_HOOKFN func, void* arg)
{
    svm_lock_fn = func;
    svm_lock_arg = arg;
}

void SVM_SetCbUnlock(SVM_HOOKFN func, void* arg)
{
    svm_unlock_fn = func;
    svm_unlock_arg = arg;
}

static void _svmLock(int32_t type)
{
    if (svm_lock_fn == nullptr)
        return;
    // The level and type are changed after this hook returns, and _svmUnlock changes them before
    // its own hook runs, so both updates happen while the lock is held.
    svm_lock_fn(svm_lock_arg);
    if (svm_lock_level == 0)
        svm_locking_type = type;
    svm_lock_level++;
}

static void _svmUnlock(int32_t type)
{
    if (svm_unlock_fn == nullptr)
        return;
    svm_lock_level--;
    // Types are compared only at the outermost unlock: after NORMAL then VAR, the last unlock must
    // be NORMAL. A mismatch is reported, but the lock is still released.
    if (svm_lock_level == 0) {
        if (type != svm_locking_type)
            SVM_CallErr("2103102:SVM:svm_unlock:lock type miss match.(type org=%d, type now=%d)",
                        (int)svm_locking_type, (int)type);
        svm_locking_type = 0;
    }
    svm_unlock_fn(svm_unlock_arg);
}

void SVM_Lock(void) { _svmLock(SVM_LOCK_NORMAL); }
void SVM_Unlock(void) { _svmUnlock(SVM_LOCK_NORMAL); }
void SVM_LockVar(void) { _svmLock(SVM_LOCK_VAR); }
void SVM_UnlockVar(void) { _svmUnlock(SVM_LOCK_VAR); }
void SVM_LockSync(void) { _svmLock(SVM_LOCK_SYNC); }
void SVM_UnlockSync(void) { _svmUnlock(SVM_LOCK_SYNC); }
void SVM_LockRsc(void) { _svmLock(SVM_LOCK_RSC); }
void SVM_UnlockRsc(void) { _svmUnlock(SVM_LOCK_RSC); }
void SVM_LockThrd(void) { _svmLock(SVM_LOCK_THRD); }
void SVM_UnlockThrd(void) { _svmUnlock(SVM_LOCK_THRD); }
void SVM_LockEtc(void) { _svmLock(SVM_LOCK_ETC); }
void SVM_UnlockEtc(void) { _svmUnlock(SVM_LOCK_ETC); }

int32_t SVM_GetLockType(void) { return svm_locking_type; }

int32_t SVM_TestAndSet(int32_t* flag)
{
    if (svm_tas_fn)
        return svm_tas_fn(flag);
    // The exchange stores 1 whatever was there, and the old value tells who came first: 0 returns
    // 1, and 1 returns 0. Its acquire side keeps the guarded work from moving ahead of it.
    int32_t old = __atomic_exchange_n(flag, 1, __ATOMIC_ACQ_REL);
    return old != 1 ? 1 : 0;
}

// The first hook stays: while one is set, a further call returns 0 and changes nothing, until
// _svmResetState clears it.
int32_t SVM_SetCbTestAndSet(SVM_TASFN func)
{
    if (svm_tas_fn != nullptr)
        return 0;
    svm_tas_fn = func;
    return 1;
}

int32_t SVM_DelCbTestAndSet(void) { return SVM_SetCbTestAndSet(nullptr); }

void SVM_SetCbBdr(int32_t svtype, SVM_HOOKFN func, void* obj)
{
    if (svtype < 0 || svtype >= SVM_SVTYPE_MAX)
        return;
    // Border callbacks are guarded by the global lock alone, not by the type's section.
    SVM_Lock();
    svm_bdr[svtype].func = func;
    svm_bdr[svtype].obj = obj;
    SVM_Unlock();
}

void SVM_GotoSvrBorder(int32_t svtype)
{
    if (svtype < 0 || svtype >= SVM_SVTYPE_MAX)
        return;
    if (svm_bdr[svtype].func)
        svm_bdr[svtype].func(svm_bdr[svtype].obj);
}

void SVM_SetCbPreWaitV(SVM_HOOKFN func, void* arg) { svm_prewait = {func, arg}; }
void SVM_SetCbPostWaitV(SVM_HOOKFN func, void* arg) { svm_postwait = {func, arg}; }

void SVM_ExecCbPreWaitV(void)
{
    if (svm_prewait.func)
        svm_prewait.func(svm_prewait.obj);
}

void SVM_ExecCbPostWaitV(void)
{
    if (svm_postwait.func)
        svm_postwait.func(svm_postwait.obj);
}

void SVM_CallErr(const char* format, ...)
{
    memset(svm_msgbuf, 0, sizeof(svm_msgbuf));
    va_list args;
    va_start(args, format);
    vsnprintf(svm_msgbuf, sizeof(svm_msgbuf), format, args);
    va_end(args);
    // This is the thread's own buffer, and the next report on the same thread overwrites it.
    KELERR_CallErr(svm_msgbuf);
}

void SVM_CallErr1(const char* msg)
{
    if (msg == nullptr)
        return;
    // Copied as plain text, so a percent sign in msg has no effect. strncpy adds no terminator
    // when msg has 127 characters or more, hence the next line.
    strncpy(svm_msgbuf, msg, SVM_MSG_SIZE - 1);
    svm_msgbuf[SVM_MSG_SIZE - 1] = '\0';
    KELERR_CallErr(svm_msgbuf);
}

void SVM_CallErr2(const char* first, const char* second)
{
    svm_msgbuf[0] = '\0';
    if (first)
        strncat(svm_msgbuf, first, SVM_MSG_SIZE - 1);
    // A first part of 100 characters leaves room for 27 of the second. The bound of strncat does
    // not count the terminator, which is why one byte is held back.
    if (second)
        strncat(svm_msgbuf, second, SVM_MSG_SIZE - 1 - strlen(svm_msgbuf));
    KELERR_CallErr(svm_msgbuf);
}

void SVM_SetCbErr(KELERR_CBFN func, void* obj) { KELERR_SetCbErr(func, obj); }

// Null until the first SVM_Init, and kept after SVM_Finish.
const char* SVM_GetVersion(void) { return svm_version; }
