// Movie library: start and finish, the library record and error reporting.
#include "middleware/movie/mwsfdlib.h"

#include <cstdio>
#include <cstring>

#include "middleware/kdx/kdxm.h"
#include "middleware/kdx/kdxt.h"
#include "middleware/kdx/lsc.h"
#include "middleware/kdx/sj_mem.h"
#include "middleware/kdx/sj_rbf.h"
#include "middleware/kdx/sj_uni.h"
#include "middleware/movie/mwsfdstm.h"
#include "middleware/movie/mwsfdsfx.h"
#include "middleware/movie/mwsfdsvm.h"
#include "middleware/movie/sfd_aoap.h"
#include "middleware/movie/sfd_cre.h"
#include "middleware/movie/sfd_kdxt.h"
#include "middleware/movie/sfd_mem.h"
#include "middleware/movie/sfd_uo.h"
#include "middleware/movie/sfd_vom.h"

// Starts and stops the player core and the units under it for all handles together, and keeps the
// record they share. Starts are counted: the first builds everything, later ones only raise the
// count, and the finish that brings it to 0 destroys the remaining handles and takes the units
// down. Settings made through the setters live in the library record, which the first start
// clears. Core errors arrive in MWSFLIB_SfdErrFunc, which notes handle and code and passes a
// readable text to MWSFSVM_Error.
static const char mwsfd_version_str[] = "\nMWSFD/VARENHOLT2.6 Ver.4.61 Build:Apr  9 2008 16:14:48\n";

static MwsfdLibWork mwsfd_libwork;
static int32_t mwsfd_init_cnt = 0;
static int32_t mwsfd_init_flag = 0;
static MWPLY* mwsfd_err_mwsfdhn = nullptr;
static SFD_HANDLE mwsfd_err_sfdhn = nullptr;
static int32_t mwg_sfd_errcode[MWSFD_NERR_RING];
// Index of the next error slot. It stops at 15, so slots 0 to 14 keep the first codes and later
// ones overwrite slot 15.
static int32_t mwg_sfd_errcnt = 0;
static const SfdTrIf* mwsfd_trentry[SFD_TRENTRY_MAX + 1];
static MwsfdLog mwsfd_log;
static int32_t mwsfd_log_on = 0;

const char* mwsfd_version_ptr = nullptr;

MwsfdLibWork* MWSFLIB_GetLibWorkPtr(void) {
    return &mwsfd_libwork;
}

int32_t MWSFLIB_IsInit(void) {
    return mwsfd_init_flag;
}

int32_t MWSFLIB_GetInitCnt(void) {
    return mwsfd_init_cnt;
}

const char* mwPlyGetVersionStr(void) {
    return mwsfd_version_str;
}

void mwPlyAttachLog(const MwsfdLog* log) {
    if (log == nullptr) {
        mwPlyDetachLog();
        return;
    }
    // Copied, so the caller's record may go away, but the object it points to must stay until the
    // log is detached. The switch goes on after the copy, so it does not enable an old record.
    mwsfd_log = *log;
    mwsfd_log_on = 1;
}

void mwPlyDetachLog(void) {
    mwsfd_log_on = 0;
    memset(&mwsfd_log, 0, sizeof(mwsfd_log));
}

void MWSFLIB_Log(const char* name, int32_t phase) {
    if (mwsfd_log_on && mwsfd_log.record != nullptr)
        mwsfd_log.record(mwsfd_log.obj, name, phase);
}

void MWSFLIB_SetErrCode(int32_t code) {
    mwsfd_libwork.err_code = code;
}

int32_t MWSFD_GetErrCode(void) {
    return mwsfd_libwork.err_code;
}

MWPLY* MWSFD_GetErrMwplyHn(void) {
    return mwsfd_err_mwsfdhn;
}

const int32_t* MWSFLIB_GetSfdErrRing(int32_t* count) {
    if (count != nullptr)
        *count = mwg_sfd_errcnt;
    return mwg_sfd_errcode;
}

void MWSFLIB_SetSeekFlg(int32_t flg) {
    mwsfd_libwork.seek_flg = flg;
}

int32_t MWSFLIB_GetSeekFlg(void) {
    return mwsfd_libwork.seek_flg;
}

void MWSFD_SetUsePicUsr(int32_t sw) {
    mwsfd_libwork.use_picusr = sw;
}

int32_t MWSFD_GetUsePicUsr(void) {
    return mwsfd_libwork.use_picusr;
}

void MWSFD_SetPauseBdr(int32_t sw) {
    mwsfd_libwork.pause_bdr = sw;
}

void MWSFD_SetCbDecSvr(MwsfdSvrCbFn before, int32_t before_arg, MwsfdSvrCbFn after, int32_t after_arg) {
    mwsfd_libwork.cb_before = before;
    mwsfd_libwork.cb_before_arg = before_arg;
    mwsfd_libwork.cb_after = after;
    mwsfd_libwork.cb_after_arg = after_arg;
}

void MWSFD_SetCbRestDecSvr(MwsfdSvrCbFn fn, int32_t arg) {
    mwsfd_libwork.cb_rest = fn;
    mwsfd_libwork.cb_rest_arg = arg;
}

void MWSFD_SetProhibitServer(int32_t flg) {
    // Stored atomically so that a reader on another thread gets a whole, ordered value;
    // mwPlyExecInfiniteLoopServer skips its pass while it is 1.
    __atomic_store_n(&mwsfd_libwork.prohibit_svr, flg, __ATOMIC_SEQ_CST);
}

int32_t MWSFD_GetProhibitServer(void) {
    return __atomic_load_n(&mwsfd_libwork.prohibit_svr, __ATOMIC_SEQ_CST);
}

// Call after the first start: that start zeroes the whole library record, and functions set
// earlier would be lost. The same holds for the server callbacks above.
void mwPlySetMallocFn(MwsfdMallocFn alloc, MwsfdFreeFn free, void* obj) {
    mwsfd_libwork.malloc_fn = alloc;
    mwsfd_libwork.free_fn = free;
    mwsfd_libwork.malloc_obj = obj;
}

void mwPlyEntryErrFn(KELERR_CBFN fn, void* obj) {
    KDXM_SetCbErr(fn, obj);
}

static void _mwsflibLscErr(void*, const char* msg) {
    // Passed as an argument so that a percent sign in the controller's message is not taken for a
    // format.
    MWSFSVM_Error("%s", msg);
}

// The transfer units the core may build, in the order of the entry list.
static void _mwsflibMakeTrEntry(void) {
    const SfdTrIf* units[] = {&SFD_tr_in_mem, &SFD_tr_sd_mps, &SFD_tr_vd_mpv, &SFD_tr_vo_manu,
                              &SFD_tr_ad_kdxt, &SFD_tr_ao_auto_p, &SFD_tr_uo};
    memset(mwsfd_trentry, 0, sizeof(mwsfd_trentry));
    memcpy(mwsfd_trentry, units, sizeof(units));
}

// Starts the player core; 1 on success.
static int32_t _mwsflibSfdInit(void) {
    if (!SFD_IsVersionCompatible("2.054", (int32_t)sizeof(SFD_OBJ))) {
        MWSFSVM_Error("E011081 mwPlySfdInit: Not compatible SFD Version.");
        MWSFSVM_Error("ERR20010421A mwPlyInitSfdFx");
        return 0;
    }
    _mwsflibMakeTrEntry();
    SfdInitPara para;
    para.trentry = mwsfd_trentry;
    // Thousandths of a hertz, rounded by the added half: 59.94 becomes 59940, where a plain cast
    // could fall one short.
    para.vsync_mhz = (int32_t)(mwsfd_libwork.refresh_hz * 1000.0f + 0.5f);
    if (SFD_Init(&para) != 0) {
        MWSFLIB_SetErrCode(MWSFD_ERR_SFD_INIT);
        MWSFSVM_Error("ERR20010421A mwPlyInitSfdFx");
        return 0;
    }
    // Registered with null for handle and object, so errors reported this way reach
    // MWSFLIB_SfdErrFunc without a movie handle.
    if (SFD_SetErrFn(nullptr, MWSFLIB_SfdErrFunc, nullptr) != 0) {
        MWSFLIB_SetErrCode(MWSFD_ERR_SFD_ERRFN);
        MWSFSVM_Error("ERR20010421A mwPlyInitSfdFx");
        return 0;
    }
    return 1;
}

void mwPlyInitSfdFx(MwsfdInitPrm* iprm) {
    if (iprm == nullptr) {
        MWSFSVM_Error("E1122611 mwPlyInitSfdFx: iprm is NULL.");
        return;
    }
    mwsfd_version_ptr = mwsfd_version_str;
    MwsfdInitPrm prm = *iprm;
    prm.display_cycle = 1;
    prm.display_latency = 1;
    // With latency set to 1 above, 1 - 2 is -1 and is clamped, so 0 is stored whatever the caller
    // passed; the cycle is likewise fixed at 1.
    prm.display_latency = prm.display_latency - 2 < 0 ? 0 : prm.display_latency - 2;
    if (mwsfd_init_cnt == 0) {
        // Only the first start makes the internal lock and clears the server
        // slots: a later start must not lose the slots the last finish removes.
        MWSFSVM_Init();
        // Without the lock nothing else is built and the count stays 0, so the next start tries
        // again from the beginning.
        if (!MWSFCRS_Create())
            return;
        KDXT_Init();
        SJRBF_Init();
        SJMEM_Init();
        SJUNI_Init();
        if (MWSTM_InitStatic() != 0) {
            MWSFLIB_SetErrCode(MWSFD_ERR_STM_INIT);
            MWSFSVM_Error("E2005 mwPlyInitSfdFx: can't init GSC");
        }
        // Zeroing also frees the handle slots, since used becomes 0. The values from the caller's
        // record go in afterwards.
        memset(&mwsfd_libwork, 0, sizeof(mwsfd_libwork));
        mwsfd_libwork.refresh_hz = prm.refresh_hz;
        mwsfd_libwork.display_cycle = prm.display_cycle;
        mwsfd_libwork.display_latency = prm.display_latency;
        mwsfd_libwork.decode_in_main = prm.decode_in_main;
        mwsfd_libwork.use_picusr = 1;
        mwsfd_libwork.pause_bdr = 0;
        mwsfd_libwork.prohibit_svr = 0;
        mwsfd_err_mwsfdhn = nullptr;
        mwsfd_err_sfdhn = nullptr;
        mwg_sfd_errcnt = 0;
        memset(mwg_sfd_errcode, 0, sizeof(mwg_sfd_errcode));
        _mwsflibSfdInit();
        mwsfd_init_flag = 1;
        SFD_SetCond(nullptr, 27, (int32_t)prm.refresh_hz);
        SFD_SetCond(nullptr, 7, 1);
        LSC_Init();
        LSC_EntryErrFunc(_mwsflibLscErr, nullptr);
        MWSFSFX_Init();
        // Servers come last, so that their first pass finds the core, the controller and the
        // record ready.
        MWSFSVR_EntrySvr();
    }
    // A later start gets here directly; its parameters have no effect.
    mwsfd_init_cnt++;
}

// Takes the library down as the last finish would, so that nothing of the old
// start (handles, server registrations, counted starts below) is left behind,
// and starts it again once.
void mwPlyResetSfdFx(MwsfdInitPrm* iprm) {
    // The flag stays set after the last finish, so a reset is also possible then; the count check
    // below skips the teardown in that case.
    if (!mwsfd_init_flag)
        return;
    if (iprm == nullptr) {
        // Called only for its error report; the running library is left as it is.
        mwPlyInitSfdFx(iprm);
        return;
    }
    if (mwsfd_init_cnt > 0) {
        // Forces the count so that one finish does the full teardown: after three starts the count
        // goes 3, 1, 0 and then back to 1.
        mwsfd_init_cnt = 1;
        mwPlyFinishSfdFx();
    }
    mwPlyInitSfdFx(iprm);
}

void mwPlyFinishSfdFx(void) {
    if (mwsfd_init_cnt <= 0)
        return;
    if (--mwsfd_init_cnt > 0)
        return;
    int32_t ndestroyed = 0;
    for (int i = 0; i < MWSFD_MAX_HN; i++) {
        if (mwsfd_libwork.ply[i].used == 1) {
            mwPlyDestroy(&mwsfd_libwork.ply[i]);
            ndestroyed++;
        }
    }
    if (ndestroyed == 0) {
        mwsfd_libwork.svr_bdr_req = 1;
        mwsfd_libwork.svr_bdr_req = 0;
    }
    // Servers go first so that no pass runs into a unit being finished; the units follow roughly
    // in reverse of the start.
    MWSFSVR_DeleteSvr();
    MWSFSFX_Finish();
    LSC_Finish();
    SFD_Finish();
    KDXT_Finish();
    MWSTM_FinishStatic();
    SJUNI_Finish();
    SJMEM_Finish();
    SJRBF_Finish();
    // Each round has to get both locks, so a thread still inside one must leave before they are
    // destroyed below.
    for (int i = 0; i < 1024; i++) {
        MWSFCRS_Enter();
        MWSFSVM_LockVar();
        MWSFSVM_UnlockVar();
        MWSFCRS_Leave();
    }
    MWSFSVM_Finish();
    MWSFCRS_Destroy();
}

void MWSFLIB_SfdErrFunc(void* obj, int32_t code) {
    MWPLY* ply = static_cast<MWPLY*>(obj);
    mwsfd_err_mwsfdhn = ply;
    mwsfd_err_sfdhn = ply != nullptr ? ply->sfd : nullptr;
    if (code != 0) {
        mwg_sfd_errcode[mwg_sfd_errcnt] = code;
        if (mwg_sfd_errcnt < MWSFD_NERR_RING - 1)
            mwg_sfd_errcnt++;
    }
    char text[256];
    // The unsigned view lets negative codes match the hex cases: -2 is 0xFFFFFFFE and gives a data
    // error.
    const uint32_t c = (uint32_t)code;
    switch (c) {
    case 0xFF000408u:
    case 0xFF00040Cu:
    case 0xFF000F1Cu:
        snprintf(text, sizeof(text),
                 "SFD ERROR(%08X): Read buffer is small. Increase 'max_bps' of creation parameter.", c);
        break;
    case 0xFF000C04u:
        snprintf(text, sizeof(text),
                 "SFD ERROR(%08X): Number of KDXT handles exceeds its maximum number. MWPLY handle uses one KDXT "
                 "handle(stereo) for MWSFD_FTYPE_SFD.",
                 c);
        break;
    case 0xFF000F04u:
        snprintf(text, sizeof(text),
                 "SFD ERROR(%08X): Decode picture error. For example, this library can't decode MPEG-2 video.", c);
        break;
    case 0xFF000F15u:
        snprintf(text, sizeof(text),
                 "SFD ERROR(%08X): Frame pool size is incorrect. Set positive integer to 'nfrm_pool_wk' of creation "
                 "parameter.",
                 c);
        break;
    case 0xFF000F17u:
    case 0xFF000F18u:
        // The movie's size is quoted only if ring entry 0 is filled and both sides are positive;
        // otherwise the general text is used.
        if (ply != nullptr && ply->hdr[0].valid == 1 && ply->hdr[0].width > 0 && ply->hdr[0].height > 0)
            snprintf(text, sizeof(text),
                     "SFD ERROR(%08X): 'max_width, max_height' of creation parameter is short. This movie size is "
                     "%d x %d.",
                     c, (int)ply->hdr[0].width, (int)ply->hdr[0].height);
        else
            snprintf(text, sizeof(text),
                     "SFD ERROR(%08X): 'max_width, max_height' of creation parameter is short. Increase this value.",
                     c);
        break;
    case 0xFF000F1Fu:
        snprintf(text, sizeof(text), "SFD ERROR(%08X): mwPlyRelFrm() was called twice to the same frame ID.", c);
        break;
    case 0xFFFFFFFEu:
    case 0xFFFFFFFDu:
        snprintf(text, sizeof(text), "DATA ERROR(%08X)", c);
        break;
    default:
        snprintf(text, sizeof(text), "SFD ERROR(%08X)", c);
        break;
    }
    MWSFSVM_Error("%s", text);
}
