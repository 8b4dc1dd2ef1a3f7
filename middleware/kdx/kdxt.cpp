/*
 * Brings up the playback libraries under a count of users and runs their periodic servers. One
 * callback of the VSYNC server type does the playback pass, the LSC pass and the file pass in
 * turn, each under the library lock and between a pair of user hooks. The playback pass also marks
 * its stage in a shared state word, which a thread can claim to keep new passes out while it
 * works. The last finish removes the server callbacks first, then the handles and libraries, and
 * the library lock at the end.
 */
#include "middleware/kdx/kdxt.h"

#include <atomic>
#include <unistd.h>

#include "middleware/kdx/kdx_fs.h"
#include "middleware/kdx/kel_crs.h"
#include "middleware/kdx/kel_crw.h"
#include "middleware/kdx/sj_mem.h"
#include "middleware/kdx/sj_rbf.h"
#include "middleware/kdx/sj_uni.h"
#include "middleware/kdx/svm.h"

// Counted by the VSYNC thread on every tick and by KDXT_VsyncProc.
int32_t kdxt_vsync_cnt = 0;

static const char kdxt_build[] = "\nKDXT/VARENHOLT_JR Ver.10.44 Build:Dec  3 2007 15:35:04\n";
static const char* kdxt_version = nullptr;

// START, HNDL and RNA are the stages of a playback pass, and CLAIMED marks the server as held by
// kdxt_ClaimServer. Any value but IDLE keeps a new pass from starting. The claim wait is 20 ms.
enum {
    KDXT_SVR_IDLE = 0,
    KDXT_SVR_START = 1,
    KDXT_SVR_HNDL = 2,
    KDXT_SVR_RNA = 3,
    KDXT_SVR_CLAIMED = 255,
    KDXT_TSVR_SLOT = 1,
    KDXT_LOCK_FLUSH = 1024,
    KDXT_CLAIM_WAIT_US = 20000,
};

struct _KdxtHook {
    KDXT_SVRFN fn;
    int32_t arg;
};

static int32_t kdxt_init_cnt = 0;
static int32_t kdxt_def_svrfreq = KDXT_DEF_SVR_FREQ;
static int32_t kdxt_fs_slot = -1;
static int32_t kdxt_main_slot = -1;
static int32_t kdxt_vsync_cfg = 1;
static std::atomic<int32_t> kdxt_svr_enter{KDXT_SVR_IDLE};
static thread_local int32_t kdxt_in_pass = 0;  // this thread runs a playback pass
static std::atomic<const KdxtClaimWaitHook*> kdxt_claim_wait{nullptr};
static int32_t kdxt_last_svrfreq = KDXT_DEF_SVR_FREQ;
// 0 outside a file pass, otherwise the number of the step it is in; the code here tests only for
// zero or nonzero.
static std::atomic<int32_t> kdxt_fs_enter{0};
static int32_t kdxt_stat_enter = 0;
// In each pair element 0 is called at the start and element 1 at the end of its server.
static _KdxtHook kdxt_svr_hook[2];
static _KdxtHook kdxt_rna_hook[2];
static _KdxtHook kdxt_lsc_hook[2];
static _KdxtHook kdxt_fs_hook[2];

static void _callHook(const _KdxtHook& h)
{
    if (h.fn)
        h.fn(h.arg);
}

static void _setHooks(_KdxtHook* hooks, KDXT_SVRFN start_fn, int32_t start_arg, KDXT_SVRFN end_fn, int32_t end_arg)
{
    // Passes call their hooks with this lock held, so the pair changes between passes and a
    // function is not called with another one's argument.
    KDXCRS_Enter();
    hooks[0] = {start_fn, start_arg};
    hooks[1] = {end_fn, end_arg};
    KDXCRS_Leave();
}

static void _passErr(void*, const char* msg) { KDXERR_CallErrFunc1_(msg); }

static int32_t _execTsvr(void*)
{
    KDXT_ExecServer();
    KDXT_ExecLscSvr();
    KDXT_ExecFsSvr();
    return 0;
}

// Fills the FS and MAIN registrations without doing work; the file pass runs from the VSYNC
// callback instead.
static int32_t _execNone(void*) { return 0; }

int32_t KDXT_Init(void)
{
    kdxt_version = kdxt_build;
    KELCRW_GetVersion();
    // Later calls just raise the count, and each needs its own KDXT_Finish.
    if (kdxt_init_cnt == 0) {
        KDXCRS_Init();
        SJUNI_Init();
        SJRBF_Init();
        SJMEM_Init();
        KDXERR_Init();
        KDXSTM_Init();
        KDXSJD_Init();
        KDXF_Init();
        KDXRNA_Init();
        LSC_Init();
        SVM_Init();
        // Errors of these two libraries are passed on to the common error function, which
        // KDXERR_Init has set up above.
        KDXRNA_EntryErrFunc(_passErr, nullptr);
        LSC_EntryErrFunc(_passErr, nullptr);
        kdxt_ClearHndlTbl();
        // Registration takes the server-type locks, which rank above the
        // library lock, so it runs outside it.
        SVM_SetCbSvrIdWithString(SVM_SVTYPE_VSYNC, KDXT_TSVR_SLOT, _execTsvr, nullptr, "kdxt_exec_tsvr");
        kdxt_fs_slot = SVM_SetCbSvrWithString(SVM_SVTYPE_FS, _execNone, nullptr, "kdxt_exec_fssvr");
        kdxt_main_slot = SVM_SetCbSvrWithString(SVM_SVTYPE_MAIN, _execNone, nullptr, "kdxt_exec_main_thrd");
        // Atomic because the VSYNC thread may be counting at the same moment.
        __atomic_store_n(&kdxt_vsync_cnt, 0, __ATOMIC_RELAXED);
        KDXT_SetOutputMono(0);
        kdxt_def_svrfreq = KDXT_DEF_SVR_FREQ;
    }
    return ++kdxt_init_cnt;
}

int32_t KDXT_Finish(void)
{
    // A finish without a matching init reports an error and leaves the count as it is.
    if (kdxt_init_cnt <= 0) {
        SVM_CallErr1("E2006100201: KDXT_Finish function has been executed before initialization.");
        return kdxt_init_cnt;
    }
    if (--kdxt_init_cnt > 0)
        return kdxt_init_cnt;
    // The servers go first: removing one waits for a pass of its type that
    // is running, so no pass can touch what the steps below take down.
    SVM_DelCbSvr(SVM_SVTYPE_VSYNC, KDXT_TSVR_SLOT);
    if (kdxt_fs_slot >= 0)
        SVM_DelCbSvr(SVM_SVTYPE_FS, kdxt_fs_slot);
    if (kdxt_main_slot >= 0)
        SVM_DelCbSvr(SVM_SVTYPE_MAIN, kdxt_main_slot);
    kdxt_fs_slot = kdxt_main_slot = -1;
    // Handles go while the libraries they are built on are still up.
    KDXT_DestroyAll();
    KDXRNA_Finish();
    KDXF_Finish();
    KDXSTM_Finish();
    LSC_Finish();
    SVM_Finish();
    KDXSJD_Finish();
    KDXERR_Finish();
    SJMEM_Finish();
    SJRBF_Finish();
    SJUNI_Finish();
    // Lets threads that still wait for the lock pass before it goes away.
    for (int32_t i = 0; i < KDXT_LOCK_FLUSH; i++) {
        KDXCRS_Enter();
        KDXCRS_Leave();
    }
    // Comes after every other step, since the loop above still takes this lock.
    KDXCRS_Finish();
    return 0;
}

int32_t kdxt_IsServerTaken(void) { return kdxt_svr_enter.load() != KDXT_SVR_IDLE ? 1 : 0; }

void KDXT_ResetLibrary(void)
{
    // With a count of 3, two finishes lower the count and the third takes the library down; the
    // init that follows leaves the count at 1.
    while (kdxt_init_cnt > 0)
        KDXT_Finish();
    KDXT_Init();
}

int32_t KDXT_IsInitialized(void) { return kdxt_init_cnt != 0 ? 1 : 0; }

const char* KDXT_GetVersion(void) { return kdxt_build; }

void KDXT_ExecServer(void)
{
    KDXCRS_Enter();
    int32_t idle = KDXT_SVR_IDLE;
    // A call made from inside a pass, or while the server is claimed, skips the pass. Waiting here
    // would hold the library lock that the claiming thread may need to go on.
    if (!kdxt_svr_enter.compare_exchange_strong(idle, KDXT_SVR_START)) {
        KDXCRS_Leave();
        return;
    }
    // Lets kdxt_ClaimServer recognise a call from within this pass, which would otherwise wait for
    // itself.
    kdxt_in_pass = 1;
    _callHook(kdxt_svr_hook[0]);
    KDXSJD_ExecServer();
    kdxt_svr_enter.store(KDXT_SVR_HNDL);
    for (int32_t i = 0; i < KDXT_MAX_HANDLE; i++) {
        KDXT_HANDLE h = kdxt_GetHndl(i);
        if (h->used)
            KDXT_ExecHndl(h);
    }
    kdxt_svr_enter.store(KDXT_SVR_RNA);
    _callHook(kdxt_rna_hook[0]);
    KDXRNA_ExecServer();
    _callHook(kdxt_rna_hook[1]);
    // The pass is given up before the end hook runs, so that hook is outside the pass but still
    // under the library lock.
    kdxt_svr_enter.store(KDXT_SVR_IDLE);
    kdxt_in_pass = 0;
    _callHook(kdxt_svr_hook[1]);
    KDXCRS_Leave();
}

void KDXT_ExecDecServer(void) { KDXT_ExecServer(); }

void KDXT_VsyncProc(void)
{
    // Adds to the counter the VSYNC thread also advances, so a tick handled by both counts twice.
    __atomic_fetch_add(&kdxt_vsync_cnt, 1, __ATOMIC_RELAXED);
    KDXT_ExecServer();
}

void KDXT_ExecLscSvr(void)
{
    KDXCRS_Enter();
    _callHook(kdxt_lsc_hook[0]);
    LSC_ExecServer();
    _callHook(kdxt_lsc_hook[1]);
    KDXCRS_Leave();
}

void KDXT_ExecFsSvr(void)
{
    KDXCRS_Enter();
    // With the lock held, a nonzero value means a hook or server of the running file pass has
    // called back in; the inner call does nothing.
    if (kdxt_fs_enter.load() != 0) {
        KDXCRS_Leave();
        return;
    }
    kdxt_fs_enter.store(1);
    _callHook(kdxt_fs_hook[0]);
    kdxt_fs_enter.store(3);
    KDXSTM_ExecFsSvr();
    kdxt_fs_enter.store(4);
    // The stream server runs both before and after KDXF_ExecServer, so streams get a turn on what
    // that step changed within the same pass.
    KDXSTM_ExecServer();
    kdxt_fs_enter.store(5);
    KDXF_ExecServer();
    kdxt_fs_enter.store(6);
    KDXSTM_ExecServer();
    kdxt_fs_enter.store(7);
    KDXSTM_ExecFsSvr();
    kdxt_fs_enter.store(9);
    KDXSTM_ExecFsIdle();
    kdxt_fs_enter.store(0);
    _callHook(kdxt_fs_hook[1]);
    KDXCRS_Leave();
}

void KDXT_ExecFsServer(void) { KDXT_ExecFsSvr(); }

int32_t KDXT_IsActiveFsSvr(void) { return kdxt_fs_enter.load() != 0 ? 1 : 0; }

void KDXT_UpdateFsStat(void)
{
    KDXCRS_Enter();
    // This guard is separate from that of the file pass, so an update may run from inside one. A
    // plain integer is enough because it is touched under the lock.
    if (kdxt_stat_enter == 0) {
        kdxt_stat_enter = 1;
        KDXSTM_ExecFsSvr();
        kdxt_stat_enter = 2;
        KDXSTM_UpdateAllHndl();
        kdxt_stat_enter = 3;
        KDXF_ExecServer();
        kdxt_stat_enter = 4;
        kdxt_stat_enter = 0;
    }
    KDXCRS_Leave();
}

void KDXT_SetServerCallback(KDXT_SVRFN start_fn, int32_t start_arg, KDXT_SVRFN end_fn, int32_t end_arg)
{
    _setHooks(kdxt_svr_hook, start_fn, start_arg, end_fn, end_arg);
}

void KDXRNA_SetServerCallback(KDXT_SVRFN start_fn, int32_t start_arg, KDXT_SVRFN end_fn, int32_t end_arg)
{
    _setHooks(kdxt_rna_hook, start_fn, start_arg, end_fn, end_arg);
}

void KDXT_SetLscServerCallback(KDXT_SVRFN start_fn, int32_t start_arg, KDXT_SVRFN end_fn, int32_t end_arg)
{
    _setHooks(kdxt_lsc_hook, start_fn, start_arg, end_fn, end_arg);
}

void KDXT_SetFsServerCallback(KDXT_SVRFN start_fn, int32_t start_arg, KDXT_SVRFN end_fn, int32_t end_arg)
{
    _setHooks(kdxt_fs_hook, start_fn, start_arg, end_fn, end_arg);
}

void KDXT_ConfigVsyncSvr(int32_t word) { kdxt_vsync_cfg = word; }

int32_t kdxt_GetDefSvrFreq(void) { return kdxt_def_svrfreq; }

void KDXT_SetDefSvrFreq(int32_t freq)
{
    KDXCRS_Enter();
    // Changes the default and the last value set; the svrfreq of existing handles is left alone.
    kdxt_def_svrfreq = freq;
    kdxt_last_svrfreq = freq;
    KDXCRS_Leave();
}

void KDXT_SetSvrFreq(KDXT_HANDLE kdxt, int32_t freq)
{
    KDXCRS_Enter();
    if (kdxt == nullptr) {
        KDXERR_CallErrFunc1_("E02080840 kdxt_SetSvrFreq: parameter error");
    } else {
        kdxt->svrfreq = freq;
        kdxt_last_svrfreq = freq;
    }
    KDXCRS_Leave();
}

int32_t kdxt_GetVsyncCnt(void) { return __atomic_load_n(&kdxt_vsync_cnt, __ATOMIC_RELAXED); }

// Returns 1 when the caller now holds the server, 0 when it is itself inside a pass, and
// KDXT_CLAIM_UNDER_LOCK when it already has the library lock. Just the result 1 calls for
// kdxt_ReleaseServer.
int32_t kdxt_ClaimServer(void)
{
    if (kdxt_in_pass)
        return 0;
    // A pass holds the library lock for its whole length, so with the lock
    // held here no pass runs on another thread. Waiting would only wait for
    // another thread's destruction that has claimed and now waits for this
    // very lock: neither would ever go on.
    if (KDXCRS_IsHeld())
        return KDXT_CLAIM_UNDER_LOCK;
    for (;;) {
        int32_t idle = KDXT_SVR_IDLE;
        if (kdxt_svr_enter.compare_exchange_strong(idle, KDXT_SVR_CLAIMED))
            return 1;
        // Called before each 20 ms sleep. The acquire load pairs with the release store in
        // kdxt_SetClaimWaitHook, so the hook's fields are seen filled in.
        if (const KdxtClaimWaitHook* hook = kdxt_claim_wait.load(std::memory_order_acquire))
            hook->fn(hook->obj);
        usleep(KDXT_CLAIM_WAIT_US);
    }
}

// Stores idle without checking who holds the server; a call without a claim would let a second
// pass start during a running one.
void kdxt_ReleaseServer(void) { kdxt_svr_enter.store(KDXT_SVR_IDLE); }

// Keeps the pointer and not a copy, so the hook must outlive every wait that may still use it.
void kdxt_SetClaimWaitHook(const KdxtClaimWaitHook* hook) { kdxt_claim_wait.store(hook, std::memory_order_release); }
