// Movie library glue to the server manager: reports, locks and the servers.
#include "middleware/movie/mwsfdsvm.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "middleware/kdx/kdxm.h"
#include "middleware/kdx/kel_crs.h"
#include "middleware/kdx/svm.h"
#include "middleware/movie/mwsfdlib.h"
#include "middleware/movie/mwsfdlsc.h"
#include "middleware/movie/mwsfdply.h"
#include "middleware/movie/sfd_tim.h"

// Ties the movie library to the server manager through three callbacks. The vertical-blank one
// counts and ticks the core, the main one serves requests, and the decode pass runs from either
// the main or the idle one, as decode_in_main says. A decode pass visits the handles in turn and
// takes the API lock anew for each. Flags in the library work area keep a pass from running twice
// at once and let other threads ask it to hold back. A second lock, separate from the API lock,
// serves the MWSFSVM lock pairs.
enum { MWSFSVR_VSYNC_SLOT = 2, MWSFSVM_SLEEP_TRIES = 10 };

static char mwsfsvm_crs_work[KELCRS_WORK_SIZE];
static KELCRS_HANDLE mwsfsvm_crs = nullptr;
static char mwsfcrs_work[KELCRS_WORK_SIZE];
static KELCRS_HANDLE mwsfcrs = nullptr;
static int32_t mwg_vsync_fid = -1;
static int32_t mwg_main_fid = -1;
static int32_t mwg_idle_fid = -1;
// Both counters go up together on each vertical blank. They are accessed with relaxed atomics, so
// a reader gets a whole value but no ordering with other data.
static uint32_t mwg_vcnt = 0;
static uint32_t mwg_field_no = 0;
// The handle that the decode pass served last. It is set under the API lock and stays set after
// the step ends, so it may name a handle that is no longer in use.
static MWPLY* mwsfd_hn_last = nullptr;
static int32_t mwsfsvr_svr_flg = 0;

void MWSFSVM_Error(const char* format, ...) {
    char text[256];
    memset(text, 0, sizeof(text));
    va_list ap;
    va_start(ap, format);
    // Longer reports are cut to 255 characters here, and the text is terminated in either case.
    vsnprintf(text, sizeof(text), format, ap);
    va_end(ap);
    SVM_CallErr1(text);
}

// The ids start at -1, so MWSFSVR_DeleteSvr called before MWSFSVR_EntrySvr removes nothing.
void MWSFSVM_Init(void) {
    mwsfsvm_crs = KELCRS_Create(mwsfsvm_crs_work, sizeof(mwsfsvm_crs_work));
    mwg_vsync_fid = mwg_main_fid = mwg_idle_fid = -1;
}

void MWSFSVM_Finish(void) {
    if (mwsfsvm_crs != nullptr)
        KELCRS_Destroy(mwsfsvm_crs);
    mwsfsvm_crs = nullptr;
}

// Without a critical section, before MWSFSVM_Init or after MWSFSVM_Finish, the call passes
// straight through and excludes nobody.
static void _mwsfsvmLock(void) {
    if (mwsfsvm_crs != nullptr)
        KELCRS_Enter(mwsfsvm_crs);
}

static void _mwsfsvmUnlock(void) {
    if (mwsfsvm_crs != nullptr)
        KELCRS_Leave(mwsfsvm_crs);
}

// All four lock pairs enter the same critical section, so holding one of them keeps other threads
// out of the other three as well.
void MWSFSVM_LockVar(void) { _mwsfsvmLock(); }
void MWSFSVM_UnlockVar(void) { _mwsfsvmUnlock(); }
void MWSFSVM_LockSync(void) { _mwsfsvmLock(); }
void MWSFSVM_UnlockSync(void) { _mwsfsvmUnlock(); }
void MWSFSVM_LockRsc(void) { _mwsfsvmLock(); }
void MWSFSVM_UnlockRsc(void) { _mwsfsvmUnlock(); }
void MWSFSVM_LockThrd(void) { _mwsfsvmLock(); }
void MWSFSVM_UnlockThrd(void) { _mwsfsvmUnlock(); }

// Does nothing; it only fills the callback slots that the two entry functions below register.
static int32_t _mwsfsvmVint(void*) {
    return 0;
}

static int32_t mwsfsvm_vint_fid = -1;
static int32_t mwsfsvm_vfunc_fid = -1;

int32_t MWSFSVM_EntryVint(void) {
    mwsfsvm_vint_fid = SVM_SetCbSvrWithString(SVM_SVTYPE_VINT, _mwsfsvmVint, nullptr, "MWSFSVM_Vint");
    return mwsfsvm_vint_fid;
}

void MWSFSVM_DeleteVint(void) {
    if (mwsfsvm_vint_fid >= 0)
        SVM_DelCbSvr(SVM_SVTYPE_VINT, mwsfsvm_vint_fid);
    // Back to -1, so a second delete can't remove a callback that has since been given the same
    // id.
    mwsfsvm_vint_fid = -1;
}

int32_t MWSFSVM_EntryVfunc(void) {
    mwsfsvm_vfunc_fid = SVM_SetCbSvrWithString(SVM_SVTYPE_VSYNC, _mwsfsvmVint, nullptr, "MWSFSVM_Vfunc");
    return mwsfsvm_vfunc_fid;
}

void MWSFSVM_DeleteVfunc(void) {
    if (mwsfsvm_vfunc_fid >= 0)
        SVM_DelCbSvr(SVM_SVTYPE_VSYNC, mwsfsvm_vfunc_fid);
    mwsfsvm_vfunc_fid = -1;
}

void MWSFSVM_EntryWaitVsyncFunc(void) {}
void MWSFSVM_DeleteWaitVsyncFunc(void) {}
void MWSFSVM_GotoIdleBorder(void) {}

int32_t MWSFCRS_Create(void) {
    mwsfcrs = KELCRS_Create(mwsfcrs_work, sizeof(mwsfcrs_work));
    if (mwsfcrs == nullptr) {
        MWSFSVM_Error("E2005012501 MWSFCRS_Create: can't create KELCRS");
        return 0;
    }
    return 1;
}

void MWSFCRS_Destroy(void) {
    if (mwsfcrs != nullptr)
        KELCRS_Destroy(mwsfcrs);
    mwsfcrs = nullptr;
}

void MWSFCRS_Enter(void) {
    if (mwsfcrs != nullptr)
        KELCRS_Enter(mwsfcrs);
}

void MWSFCRS_LeaveLock(void) {
    if (mwsfcrs != nullptr)
        KELCRS_Leave(mwsfcrs);
}

MwsfcrsLeave mwsfcrs_leave = MWSFCRS_LeaveLock;

void MWSFCRS_Leave(void) {
    mwsfcrs_leave();
}

int32_t MWSFCRS_IsHeld(void) {
    // Only this thread ever stores itself as the owner.
    if (mwsfcrs == nullptr || !pthread_equal(mwsfcrs->owner.load(std::memory_order_relaxed), pthread_self()))
        return 0;
    // A matching owner alone is not enough: the count must also show that at least one enter is
    // still open.
    return mwsfcrs->count > 0 ? 1 : 0;
}

void MWSFSVR_EntrySvr(void) {
    mwsfd_hn_last = nullptr;
    // The vertical-blank procedure takes a fixed slot, so its id is known beforehand; the other
    // two keep the id that the manager returns.
    SVM_SetCbSvrIdWithString(SVM_SVTYPE_VSYNC, MWSFSVR_VSYNC_SLOT, MWSFSVR_VsyncThrdProc, nullptr,
                             "MWSFSVR_VsyncThrdProc");
    mwg_vsync_fid = MWSFSVR_VSYNC_SLOT;
    mwg_main_fid = SVM_SetCbSvrWithString(SVM_SVTYPE_MAIN, MWSFSVR_MainThrdProc, nullptr, "MWSFSVR_MainThrdProc");
    mwg_idle_fid = SVM_SetCbSvrWithString(SVM_SVTYPE_MWIDLE, MWSFSVR_IdleThrdProc, nullptr, "MWSFSVR_IdleThrdProc");
}

void MWSFSVR_DeleteSvr(void) {
    if (mwg_vsync_fid >= 0)
        SVM_DelCbSvr(SVM_SVTYPE_VSYNC, mwg_vsync_fid);
    if (mwg_main_fid >= 0)
        SVM_DelCbSvr(SVM_SVTYPE_MAIN, mwg_main_fid);
    if (mwg_idle_fid >= 0)
        SVM_DelCbSvr(SVM_SVTYPE_MWIDLE, mwg_idle_fid);
    mwg_vsync_fid = mwg_main_fid = mwg_idle_fid = -1;
}

uint32_t MWSFSVR_GetVcnt(void) {
    return __atomic_load_n(&mwg_vcnt, __ATOMIC_RELAXED);
}

uint32_t MWSFSVR_GetFieldNo(void) {
    return __atomic_load_n(&mwg_field_no, __ATOMIC_RELAXED);
}

MWPLY* MWSFSVR_GetLastHn(void) {
    return mwsfd_hn_last;
}

void mwPlyVsyncHndl(void) {
    // The counters advance even before the library is initialised and even when the core's tick
    // below is skipped.
    __atomic_add_fetch(&mwg_field_no, 1, __ATOMIC_RELAXED);
    __atomic_add_fetch(&mwg_vcnt, 1, __ATOMIC_RELAXED);
    MwsfdLibWork* lib = MWSFLIB_GetLibWorkPtr();
    // The flag works as a lock that is tried once: if another thread is still inside SFD_VbIn,
    // this tick is dropped for the core and not made up later. The initialisation test comes first
    // so that the flag is not taken for nothing.
    if (MWSFLIB_IsInit() && SVM_TestAndSet(&lib->vsync_busy)) {
        SFD_VbIn();
        __atomic_store_n(&lib->vsync_busy, 0, __ATOMIC_SEQ_CST);
    }
}

int32_t MWSFSVR_VsyncThrdProc(void*) {
    mwPlyVsyncHndl();
    return 0;
}

int32_t mwPlyExecVsyncServer(void) {
    mwPlyVsyncHndl();
    return 0;
}

int32_t MWSFSVR_MainThrdProc(void*) {
    mwPlyExecInfiniteLoopServer();
    // Requests come before decoding because mwPlyExecSvrHndl passes over a handle whose req_flg is
    // 1. A start handled here can thus decode in the same round.
    mwPlyExecRequestServer();
    if (MWSFLIB_GetLibWorkPtr()->decode_in_main == 1)
        return MWSFSVR_DecodeServer();
    return 0;
}

int32_t MWSFSVR_IdleThrdProc(void*) {
    // The opposite of the test in the main procedure, so for a given setting just one of the two
    // decodes.
    if (MWSFLIB_GetLibWorkPtr()->decode_in_main != 1)
        return MWSFSVR_DecodeServer();
    return 0;
}

// Makes one pass over the handles and returns the OR of their results, so nonzero means that at
// least one handle reported something. It returns 0 at once when the library is not initialised or
// another pass is running.
int32_t MWSFSVR_DecodeServer(void) {
    MwsfdLibWork* lib = MWSFLIB_GetLibWorkPtr();
    if (!MWSFLIB_IsInit() || !SVM_TestAndSet(&lib->dec_busy))
        return 0;
    if (lib->cb_before != nullptr)
        lib->cb_before(lib->cb_before_arg);
    int32_t ret = 0;
    // Prohibiting the server skips only the handles; the callbacks around the pass still run.
    if (MWSFD_GetProhibitServer() != 1)
        for (int i = 0; i < MWSFD_MAX_HN; i++)
            ret |= mwPlyExecSvrHndl(&lib->ply[i]);
    // Cleared before the after-callback, so mwPlyIsSvrBdr no longer counts this pass as running
    // when that callback asks.
    __atomic_store_n(&lib->dec_busy, 0, __ATOMIC_SEQ_CST);
    if (lib->cb_after != nullptr)
        lib->cb_after(lib->cb_after_arg);
    // The rest callback is for a pass with nothing to do: every handle returned 0 and nobody is
    // asking the server to hold back.
    if (ret == 0 && __atomic_load_n(&lib->svr_bdr_req, __ATOMIC_SEQ_CST) != 1 && lib->cb_rest != nullptr)
        lib->cb_rest(lib->cb_rest_arg);
    return ret;
}

int32_t mwPlyExecDecServer(void) {
    return MWSFSVR_DecodeServer();
}

// Holds the API lock through one handle's whole step, so API calls that take the lock can't change
// the handle halfway. A handle that is unused, already in the server, being stopped or waiting for
// a request is passed over with 0, as is every handle while the library-wide border request is up.
int32_t mwPlyExecSvrHndl(MWPLY* ply) {
    MwsfdLibWork* lib = MWSFLIB_GetLibWorkPtr();
    int32_t ret = 0;
    MWSFCRS_Enter();
    if (MWSFLIB_IsInit()) {
        if (ply == nullptr) {
            MWSFSVM_Error("E1071901 mwPlyExecSvrHndl: NULL handle.");
        } else if (ply->used == 1 && __atomic_load_n(&ply->in_svr, __ATOMIC_SEQ_CST) != 1 &&
                   __atomic_load_n(&lib->svr_bdr_req, __ATOMIC_SEQ_CST) != 1 &&
                   __atomic_load_n(&ply->stop_req, __ATOMIC_SEQ_CST) != 1 && ply->req_flg != 1) {
            // A file start waits for the request pass: until it resets the
            // input ring, the ring still holds the stopped play's bytes, which
            // the core would take as the new movie's first ones.
            mwsfd_hn_last = ply;
            ret = mwsfd_ExecSvrHndl(ply);
        }
    }
    MWSFCRS_Leave();
    return ret;
}

// Answers 1 when no decode pass is running, whichever handle it would be serving.
int32_t mwPlyIsSvrBdr(void) {
    return __atomic_load_n(&MWSFLIB_GetLibWorkPtr()->dec_busy, __ATOMIC_SEQ_CST) == 1 ? 0 : 1;
}

int32_t MWSFSVR_IsEndDec(void) {
    return SFD_GetSvrStat() == 1 ? 0 : 1;
}

int32_t MWSFSVR_GetMwsfdSvrFlg(void) {
    return mwsfsvr_svr_flg;
}

void MWSFSVR_SetMwsfdSvrFlg(int32_t flg) {
    mwsfsvr_svr_flg = flg;
}

int32_t MWSFSVR_GetHnMwplySvrFlg(const MWPLY* ply) {
    return ply != nullptr ? __atomic_load_n(&ply->in_svr, __ATOMIC_SEQ_CST) : 0;
}

int32_t MWSFSVR_GetHnSfdSvrFlg(const MWPLY* ply) {
    return ply != nullptr ? __atomic_load_n(&ply->sfd_in_svr, __ATOMIC_SEQ_CST) : 0;
}

// An invalid handle is reported and answers 0, the same value as a handle still inside the server,
// so a caller that loops until 1 must check the handle first.
int32_t MWSFSVR_IsSvrBdrHndl(const MWPLY* ply) {
    if (!MWSFD_IsValidHn(ply)) {
        MWSFSVM_Error("E2011101 MWSFSVR_IsSvrBdrHndl: handle is invalid.");
        return 0;
    }
    return MWSFSVR_GetHnMwplySvrFlg(ply) == 1 ? 0 : 1;
}

int32_t MWSFD_GetReqSvrBdrLib(void) {
    return __atomic_load_n(&MWSFLIB_GetLibWorkPtr()->svr_bdr_req, __ATOMIC_SEQ_CST);
}

int32_t MWSFD_GetReqSvrBdrHn(const MWPLY* ply) {
    return ply != nullptr ? __atomic_load_n(&ply->svr_bdr_req, __ATOMIC_SEQ_CST) : 0;
}

void MWSFD_SetReqSvrBdrHn(MWPLY* ply, int32_t flg) {
    if (ply != nullptr)
        __atomic_store_n(&ply->svr_bdr_req, flg, __ATOMIC_SEQ_CST);
}

static void _mwsfsvmSetReqSvrBdrLib(int32_t flg) {
    __atomic_store_n(&MWSFLIB_GetLibWorkPtr()->svr_bdr_req, flg, __ATOMIC_SEQ_CST);
}

void mwPlySwitchToIdle(void) {
    KDXM_WaitVsync();
}

void mwPlySaveRsc(void) {}
void mwPlyRestoreRsc(void) {}
void MWRSC_SaveRsc(void) {}
void MWRSC_RestoreRsc(void) {}

void mwlSfdSleepDecSvr(MWPLY* ply) {
    MWRSC_SaveRsc();
    MWSFD_SetReqSvrBdrHn(ply, 1);
    _mwsfsvmSetReqSvrBdrLib(1);
    MWSFD_SetReqSvrBdrHn(ply, 0);
    _mwsfsvmSetReqSvrBdrLib(0);
    MWRSC_RestoreRsc();
    // Waits while the server is inside this handle, for at most 10 vertical blanks, raising the
    // handle's border request across each wait. It can return with the server still inside, so the
    // caller must check the flag if it needs certainty. A null handle reads as 0 and does not
    // wait.
    for (int i = 0; i < MWSFSVM_SLEEP_TRIES && MWSFSVR_GetHnMwplySvrFlg(ply) == 1; i++) {
        MWSFD_SetReqSvrBdrHn(ply, 1);
        KDXM_WaitVsync();
        MWSFD_SetReqSvrBdrHn(ply, 0);
    }
}
