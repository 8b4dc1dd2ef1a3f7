// Movie player core library: handles, conditions, callbacks, errors and information.
#include "middleware/movie/sfd_ply.h"

#include <cstring>

#include "middleware/kdx/kel_crs.h"
#include "middleware/kdx/sj_rbf.h"
#include "middleware/movie/sfd_exe.h"
#include "middleware/movie/sfh.h"

// Starts and shuts down the movie player library, builds and destroys player handles, and serves
// their conditions, callbacks, errors and information. SFLIB_libwork is the shared state: default
// conditions, the handle table and the library's own error record. SFD_Init comes first;
// SFD_Create then finds a free slot and lets sfply_InitHn build the handle inside the caller's
// memory, and SFD_Destroy stops it, takes down its units and gives the slot back. Creation and
// release change the table under the critical section. Calls that meet a dead handle report
// through SFLIB_SetErr to the library record instead of the handle's.
SfdLibWork SFLIB_libwork;

// SFD_Init copies this table into the library work, and each new handle starts from that copy. The
// row comments give the index of the first entry, so condition 62 is the third value of row 60,
// which is 10.
const int32_t SFPLY_cond_dfl[SFD_COND_NUM] = {
    1, 1, 1, 1, 1, 1, 1, 0, 0, 0,                       // 0
    0, 0, 1, 1, 0, 1, 0, 1, -3, 1,                      // 10
    -4, 1, 0, 3, 4096, 0, 1, 60, 1, -1,                 // 20
    -1, 0, 0, 0, 0, 0, 0, 0, 1, 0,                      // 30
    -30000, -14000, 8000, 59940, 4000, 4000, 41, 0, 0, 0, // 40
    0, 5, 0, 5, -1, 0, 0, 0, 0, 0,                      // 50
    0, 1, 10, 16683, 200000, 0, 0, 1, 66732, 133464,    // 60
    512000, 1, 1, 0, 0, -1, -1, -1, 0, 1,               // 70
    1, -1, -1, 0, 0, 0, 0, 0, 0, 0,                     // 80
    0, 0, 0, 0, 0, 0, 0, 1515870810, 0, 0,              // 90
};

static const char sfd_version_str[] = "\nKEL SFD/VARENHOLT2.6 Ver.2.054 Build:Apr  9 2008 16:15:49\n";

static char sflib_crs_work[KELCRS_WORK_SIZE];
// Null before SFD_Init creates it and after SFD_Finish destroys it; SFLIB_LockCs and
// SFLIB_UnlockCs do nothing then.
static KELCRS_HANDLE sflib_crs;
static const SfdLog* sflib_log;

enum : uint32_t {
    SFD_ERR_HN_SETERRFN = 0xFF000101u,
    SFD_ERR_HN_GETERRINF = 0xFF000102u,
    SFD_ERR_HN_GETHNSTAT = 0xFF000111u,
    SFD_ERR_HN_SETCOND = 0xFF000112u,
    SFD_ERR_HN_GETCOND = 0xFF000113u,
    SFD_ERR_HN_GETMVINF = 0xFF000114u,
    SFD_ERR_HN_GETTRHN = 0xFF000117u,
    SFD_ERR_HN_GETPLYINF = 0xFF000119u,
    SFD_ERR_HN_GETTMRINF = 0xFF00011Au,
    SFD_ERR_HN_GETSFDHEADER = 0xFF00011Cu,
    SFD_ERR_HN_DESTROY = 0xFF000131u,
    SFD_ERR_HN_SETSUPPLYSJ = 0xFF000139u
};

void SFLIB_LogRecord(const char* name, int32_t phase, int32_t value) {
    if (sflib_log != nullptr && sflib_log->record != nullptr)
        sflib_log->record(sflib_log->obj, name, phase, value);
}

int32_t SFD_AttachLog(const SfdLog* log) {
    // The pointer is kept, not a copy, so the log record must stay valid until SFD_DetachLog.
    sflib_log = log;
    if (log != nullptr && log->text != nullptr)
        log->text(log->obj, sfd_version_str);
    return 0;
}

int32_t SFD_DetachLog(void) {
    sflib_log = nullptr;
    return 0;
}

void SFLIB_LockCs(void) {
    if (sflib_crs != nullptr)
        KELCRS_Enter(sflib_crs);
}

void SFLIB_UnlockCs(void) {
    if (sflib_crs != nullptr)
        KELCRS_Leave(sflib_crs);
}

int32_t SFD_Init(const SfdInitPara* para) {
    SFLIB_LogRecord("SFD_Init", 0, 0);
    UTY_InitTmr(1);
    SJRBF_Init();
    // This must precede the copies below. It also empties the handle table and the library error
    // record, so an error function for the library has to be set after SFD_Init. The attached log
    // lies outside this work and survives.
    memset(&SFLIB_libwork, 0, sizeof(SFLIB_libwork));
    memcpy(SFLIB_libwork.dfl_cond, SFPLY_cond_dfl, sizeof(SFPLY_cond_dfl));
    // Without a parameter record the zeros from the clearing stand: a null unit list and a rate of
    // 0.
    if (para != nullptr)
        SFLIB_libwork.initpara = *para;
    SFTIM_InitLib(SFLIB_libwork.initpara.vsync_mhz);
    SFBUF_Init();
    int32_t ret = SFTRN_Init(SFLIB_libwork.trentry, SFLIB_libwork.initpara.trentry);
    if (ret != 0) {
        SFLIB_LogRecord("SFD_Init", 1, ret);
        return ret;
    }
    SFH_Init();
    SFCON_Init();
    sflib_crs = KELCRS_Create(sflib_crs_work, sizeof(sflib_crs_work));
    SFLIB_LogRecord("SFD_Init", 1, 0);
    return 0;
}

int32_t SFD_Finish(void) {
    SFLIB_LogRecord("SFD_Finish", 0, 0);
    int32_t ret = 0;
    // Handles go first, because SFD_Destroy still calls their transfer units and takes the
    // critical section, both of which are shut down below.
    for (int i = 0; i < SFD_MAX_HN; i++) {
        SFD_HANDLE hn = SFLIB_libwork.hn[i];
        if (hn != nullptr && hn->stat != SFD_STAT_NONE)
            ret = SFD_Destroy(hn);
    }
    SFTIM_FinishLib();
    SFBUF_Finish();
    int32_t fin = SFTRN_Finish(SFLIB_libwork.trentry);
    if (sflib_crs != nullptr) {
        KELCRS_Destroy(sflib_crs);
        sflib_crs = nullptr;
    }
    SFCON_Finish();
    SFH_Finish();
    SJRBF_Finish();
    UTY_FinishTmr();
    SFLIB_LogRecord("SFD_Finish", 1, fin != 0 ? fin : ret);
    // A failure of the transfer shut-down outranks the result of the last handle destroyed.
    return fin != 0 ? fin : ret;
}

int32_t SFD_IsVersionCompatible(const char* version, int32_t hnsize) {
    (void)version;
    // The record size alone decides: a caller built with a different SFD_OBJ layout gets 0.
    return hnsize == (int32_t)sizeof(SFD_OBJ) ? 1 : 0;
}

const char* SFD_GetVersionStr(void) {
    return sfd_version_str;
}

// Keeps the first code but calls the error function for every non-zero one. The handle's state is
// negated once: an error while playing turns 4 into -4, and a second error leaves -4 because it is
// no longer positive. Returning the code lets callers report and return in one statement.
int32_t SFLIB_SetErr(SFD_HANDLE hn, int32_t code) {
    if (code == 0)
        return 0;
    SFLIB_LogRecord("SFLIB_SetErr", 0, code);
    SfdErrInf* err = hn != nullptr ? &hn->errinf : &SFLIB_libwork.errinf;
    if (err->code == 0)
        err->code = code;
    if (err->func != nullptr)
        err->func(err->obj, code);
    if (hn != nullptr && hn->stat > 0)
        hn->stat = -hn->stat;
    return code;
}

// A handle in an error state has a negative stat and still counts as live, so it can be queried
// and destroyed.
int32_t SFLIB_CheckHn(SFD_HANDLE hn) {
    if (hn == nullptr || hn->stat == SFD_STAT_NONE)
        return -1;
    for (int i = 0; i < SFD_MAX_HN; i++)
        if (SFLIB_libwork.hn[i] == hn)
            return 0;
    return -1;
}

// Records a dead-handle code in the library record; the code is returned.
static int32_t _sflibDeadHn(uint32_t code) {
    return SFLIB_SetErr(nullptr, (int32_t)code);
}

static void _sfplyClearSeek(SFD_HANDLE hn) {
    hn->seek = nullptr;
    hn->seek_tgt[0] = 0;
    hn->seek_tgt[1] = -3;
    hn->seek_tgt[2] = 1;
    memset(&hn->ipic, 0, sizeof(hn->ipic));
}

// Destroys the units of slots below `upto` in reverse order, after a failed creation.
static void _sfplyUndoCreate(SFD_HANDLE hn, int32_t upto) {
    for (int32_t s = upto - 1; s >= 0; s--)
        SFTRN_CallTrtTrif(hn, s, SFD_TROP_DESTROY, 0, 0);
}

// Builds a handle in the creation record's control work; null on failure.
SFD_HANDLE sfply_InitHn(const SfdCrePara* cp, int32_t flag) {
    if (cp->work == nullptr || cp->worksize <= 0 || cp->worksize > SFD_WORK_MAX)
        return nullptr;
    // All handles share one control work size. The first creation to pass these checks fixes it
    // until SFD_Init clears the library work.
    if (SFLIB_libwork.worksize != 0 && SFLIB_libwork.worksize != cp->worksize)
        return nullptr;
    // Aligning to 32 bytes can cost up to 31: a work at 0x1005 puts the handle at 0x1020, 27 bytes
    // in.
    if ((uint32_t)cp->worksize < sizeof(SFD_OBJ) + 31)
        return nullptr;
    SFLIB_libwork.worksize = cp->worksize;
    // The creation record is read again after this clearing, so cp must not point into the work
    // itself. A rebuild therefore needs a copy of the handle's own record, not a pointer to it.
    memset(cp->work, 0, cp->worksize);
    SFD_HANDLE hn = (SFD_HANDLE)(((uintptr_t)cp->work + 31) & ~(uintptr_t)31);

    hn->stat = SFD_STAT_NONE;
    hn->reqstat = SFD_STAT_NONE;
    hn->cp = *cp;
    // Rounds up to 128 bytes, so 0x2001 becomes 0x2080. An address already rounded stays as it is,
    // which keeps a rebuild from this stored record at the same place.
    hn->cp.buf = (char*)(((uintptr_t)cp->buf + 127) & ~(uintptr_t)127);
    hn->exec_req = 1;

    hn->fhd.processed = 0;
    hn->fhd.hdr_len = 0;
    memset(&hn->mvinf, 0, sizeof(hn->mvinf));
    hn->mvinf.fixed = 1;
    hn->mvinf.nstm_audio = -1;
    hn->mvinf.nstm_video = -1;
    hn->mvinf.nstm_private = -1;
    for (int i = 0; i < 6; i++)
        SFTMR_InitTsum(&hn->tmr.tsum[i]);

    // The working table may later differ from ucond, which follows only values accepted for this
    // one handle in SFD_SetCond.
    memcpy(hn->cond, SFLIB_libwork.dfl_cond, sizeof(hn->cond));
    memcpy(hn->ucond, SFLIB_libwork.dfl_cond, sizeof(hn->ucond));
    hn->cb.mb[2] = 2147483647;

    SFTIM_InitHn(hn);
    int32_t ret = SFBUF_InitHn(hn, hn->buf, &hn->cp);
    if (ret != 0) {
        SFBUF_DestroySj(hn);
        // The code goes to the library record because the caller never receives this handle.
        SFLIB_SetErr(nullptr, ret);
        return nullptr;
    }
    ret = SFTRN_InitHn(hn, hn->tr, &hn->cp, flag);
    if (ret != 0) {
        SFBUF_DestroySj(hn);
        SFLIB_SetErr(nullptr, ret);
        return nullptr;
    }
    _sfplyClearSeek(hn);

    // Units are created after the clock, buffers and conditions are set up, as each create call is
    // given the whole handle.
    for (int32_t s = 0; s < SFD_TRSLOT_NUM; s++) {
        if (SFTRN_CallTrtTrif(hn, s, SFD_TROP_CREATE, 0, 0) != 0) {
            // Slot s itself failed and is left out: a failure in slot 3 destroys 2, 1 and 0.
            _sfplyUndoCreate(hn, s);
            SFBUF_DestroySj(hn);
            return nullptr;
        }
    }
    // Set last: while stat is SFD_STAT_NONE, SFLIB_CheckHn refuses the handle and the server state
    // ignores it.
    hn->stat = SFD_STAT_STOP;
    hn->reqstat = SFD_STAT_STOP;
    return hn;
}

SFD_HANDLE SFD_Create(const SfdCrePara* cp, int32_t flag) {
    SFLIB_LogRecord("SFD_Create", 0, 0);
    if (cp == nullptr || cp->buf == nullptr) {
        SFLIB_SetErr(nullptr, (int32_t)SFD_ERR_NOBUF);
        return nullptr;
    }
    if (cp->worksize < SFD_WORK_MIN) {
        SFLIB_SetErr(nullptr, (int32_t)SFD_ERR_WORKSIZE);
        return nullptr;
    }
    // The slot stays locked until the handle is stored, so that two creations
    // never take the same one.
    int32_t slot = -1;
    SFLIB_LockCs();
    for (int i = 0; i < SFD_MAX_HN && slot < 0; i++)
        if (SFLIB_libwork.hn[i] == nullptr)
            slot = i;
    if (slot < 0) {
        SFLIB_UnlockCs();
        SFLIB_SetErr(nullptr, (int32_t)SFD_ERR_NOSLOT);
        return nullptr;
    }
    // Unit creation, and any error function it triggers, runs with the critical section held.
    SFD_HANDLE hn = sfply_InitHn(cp, flag);
    // A failed build stores null, which leaves the slot free.
    SFLIB_libwork.hn[slot] = hn;
    SFLIB_UnlockCs();
    SFLIB_LogRecord("SFD_Create", 1, hn != nullptr ? 0 : -1);
    return hn;
}

void SFLIB_ReleaseSlot(SFD_HANDLE hn) {
    SFLIB_LockCs();
    for (int i = 0; i < SFD_MAX_HN; i++)
        if (SFLIB_libwork.hn[i] == hn)
            SFLIB_libwork.hn[i] = nullptr;
    SFLIB_UnlockCs();
}

int32_t SFD_Destroy(SFD_HANDLE hn) {
    if (SFLIB_CheckHn(hn) != 0)
        return _sflibDeadHn(SFD_ERR_HN_DESTROY);
    SFLIB_LogRecord("SFD_Destroy", 0, 0);
    // The stop rebuilds the handle; when it fails the handle is dead and only
    // its slot is left to give back.
    int32_t stop = SFPLY_Stop(hn);
    if (stop != 0) {
        SFLIB_ReleaseSlot(hn);
        SFLIB_LogRecord("SFD_Destroy", 1, stop);
        return stop;
    }
    hn->fhd.processed = 0;
    hn->fhd.hdr_len = 0;
    SFBUF_DestroySj(hn);
    SFLIB_LockCs();
    // From here SFLIB_CheckHn refuses the handle, yet its slot stays taken until the units are
    // destroyed, so SFD_Create cannot reuse it in between.
    hn->stat = SFD_STAT_NONE;
    hn->reqstat = SFD_STAT_NONE;
    SFLIB_UnlockCs();
    int32_t ret = SFTRN_CallTrSetup(hn, SFD_TROP_DESTROY);
    SFLIB_ReleaseSlot(hn);
    SFLIB_LogRecord("SFD_Destroy", 1, ret);
    return ret;
}

// A null handle selects the library record, whose function also receives the dead-handle codes.
int32_t SFD_SetErrFn(SFD_HANDLE hn, SfdErrFn fn, void* obj) {
    if (hn != nullptr && SFLIB_CheckHn(hn) != 0)
        return _sflibDeadHn(SFD_ERR_HN_SETERRFN);
    SfdErrInf* err = hn != nullptr ? &hn->errinf : &SFLIB_libwork.errinf;
    err->func = fn;
    err->obj = obj;
    return 0;
}

int32_t SFD_GetErrInf(SFD_HANDLE hn, SfdErrInf* out) {
    if (hn != nullptr && SFLIB_CheckHn(hn) != 0)
        return _sflibDeadHn(SFD_ERR_HN_GETERRINF);
    if (out != nullptr)
        *out = hn != nullptr ? hn->errinf : SFLIB_libwork.errinf;
    return 0;
}

static int _sfsetCondIdxValid(int32_t idx) {
    return idx >= 0 && idx < SFD_COND_NUM;
}

int32_t SFSET_SetCond(SFD_HANDLE hn, int32_t idx, int32_t value) {
    if (!_sfsetCondIdxValid(idx))
        return 0;
    // A stream cannot be switched on without the unit that decodes it.
    if (idx == SFD_COND_VPLAY && value != 0 && !SFTRN_IsSetup(hn, SFD_TRSLOT_VDEC))
        return 0;
    if (idx == SFD_COND_APLAY && value != 0 && !SFTRN_IsSetup(hn, SFD_TRSLOT_ADEC))
        return 0;
    hn->cond[idx] = value;
    return 1;
}

// No range check is made here; idx must lie between 0 and 99.
int32_t SFSET_GetCond(SFD_HANDLE hn, int32_t idx) {
    return hn->cond[idx];
}

int32_t SFD_SetCond(SFD_HANDLE hn, int32_t idx, int32_t value) {
    if (hn != nullptr && SFLIB_CheckHn(hn) != 0)
        return _sflibDeadHn(SFD_ERR_HN_SETCOND);
    if (!_sfsetCondIdxValid(idx))
        return _sflibDeadHn(SFD_ERR_HN_SETCOND);
    if (hn != nullptr) {
        // A refused value leaves both tables unchanged, and the result is still 0. Callers who
        // need to know can read the value back with SFD_GetCond.
        if (SFSET_SetCond(hn, idx, value))
            hn->ucond[idx] = value;
        return 0;
    }
    SFLIB_LockCs();
    // A null handle means the whole library: every live handle's working table is tried, each with
    // its own unit checks, and the default changes for handles created later. The ucond tables are
    // not touched.
    for (int i = 0; i < SFD_MAX_HN; i++) {
        SFD_HANDLE h = SFLIB_libwork.hn[i];
        if (h != nullptr && h->stat != SFD_STAT_NONE)
            SFSET_SetCond(h, idx, value);
    }
    SFLIB_libwork.dfl_cond[idx] = value;
    SFLIB_UnlockCs();
    return 0;
}

int32_t SFD_GetCond(SFD_HANDLE hn, int32_t idx, int32_t* value) {
    if (hn != nullptr && SFLIB_CheckHn(hn) != 0) {
        // The output is cleared on a dead handle so that the caller does not go on with an old
        // value.
        if (value != nullptr)
            *value = 0;
        return _sflibDeadHn(SFD_ERR_HN_GETCOND);
    }
    if (!_sfsetCondIdxValid(idx) || value == nullptr)
        return _sflibDeadHn(SFD_ERR_HN_GETCOND);
    *value = hn != nullptr ? hn->cond[idx] : SFLIB_libwork.dfl_cond[idx];
    return 0;
}

// Like the setters that follow, this ignores a null handle and returns 0. It does not look the
// handle up in the table, so the caller must pass a live one.
int32_t SFD_SetSfdHeaderFn(SFD_HANDLE hn, SfdSfdHdrFn fn, void* obj) {
    if (hn == nullptr)
        return 0;
    hn->cb.sfdhdr_fn = fn;
    hn->cb.sfdhdr_obj = obj;
    return 0;
}

int32_t SFD_SetSystemFn(SFD_HANDLE hn, MPS_SYSFN fn, void* obj) {
    if (hn == nullptr)
        return 0;
    hn->cb.system_fn = fn;
    hn->cb.system_obj = obj;
    return 0;
}

int32_t SFD_SetPsMapFn(SFD_HANDLE hn, MPS_PSMAPFN fn, void* obj) {
    if (hn == nullptr)
        return 0;
    hn->cb.psmap_fn = fn;
    hn->cb.psmap_obj = obj;
    return 0;
}

int32_t SFD_SetTsMapFn(SFD_HANDLE hn, MPS_PSMAPFN fn, void* obj) {
    if (hn == nullptr)
        return 0;
    hn->cb.tsmap_fn = fn;
    hn->cb.tsmap_obj = obj;
    return 0;
}

int32_t SFD_SetPesFn(SFD_HANDLE hn, SfdPesFn fn, void* obj) {
    if (hn == nullptr)
        return 0;
    hn->cb.pes_fn = fn;
    hn->cb.pes_obj = obj;
    return 0;
}

int32_t SFD_SetShcFn(SFD_HANDLE hn, SfdShcFn fn, void* obj) {
    if (hn == nullptr)
        return 0;
    hn->cb.shc_fn = fn;
    hn->cb.shc_obj = obj;
    return 0;
}

// A null function switches the notification off, since SFPLY_AddDecPic tests it before calling;
// SFD_SetSkipFn works the same way.
int32_t SFD_SetDecFn(SFD_HANDLE hn, SfdPicFn fn, void* obj) {
    if (hn == nullptr)
        return 0;
    hn->cb.dec_fn = fn;
    hn->cb.dec_obj = obj;
    return 0;
}

int32_t SFD_SetSkipFn(SFD_HANDLE hn, SfdPicFn fn, void* obj) {
    if (hn == nullptr)
        return 0;
    hn->cb.skip_fn = fn;
    hn->cb.skip_obj = obj;
    return 0;
}

int32_t SFD_SetImageSizeCheckFn(SFD_HANDLE hn, SfdImgSizeFn fn, void* obj) {
    if (hn == nullptr)
        return 0;
    hn->cb.imgsize_fn = fn;
    hn->cb.imgsize_obj = obj;
    return 0;
}

int32_t SFD_SetAuxShc(SFD_HANDLE hn, const char* data, int32_t len) {
    if (hn == nullptr)
        return 0;
    // Only the address is stored, so the data must stay valid as long as the handle may use it.
    hn->cb.aux_shc = data;
    hn->cb.aux_shc_len = len;
    return 0;
}

// The total is raised before the callback, which therefore sees the new count. It is called once
// per addition, whatever the count, and gets the handle's live record, not a copy.
void SFPLY_AddDecPic(SFD_HANDLE hn, int32_t count, intptr_t arg) {
    hn->plyinf.ndec += count;
    if (hn->cb.dec_fn != nullptr)
        hn->cb.dec_fn(hn->cb.dec_obj, arg, &hn->plyinf);
}

void SFPLY_AddSkipPic(SFD_HANDLE hn, int32_t count, intptr_t arg) {
    hn->plyinf.nskip += count;
    if (hn->cb.skip_fn != nullptr)
        hn->cb.skip_fn(hn->cb.skip_obj, arg, &hn->plyinf);
}

int32_t SFD_GetHnStat(SFD_HANDLE hn) {
    if (SFLIB_CheckHn(hn) != 0) {
        _sflibDeadHn(SFD_ERR_HN_GETHNSTAT);
        // A dead handle reads as 0, the same as SFD_STAT_NONE, while a negative result is the
        // state in which a live handle met its error.
        return 0;
    }
    return hn->stat;
}

// Gives 1 while some handle is neither ended nor in error, 2 when all live ones are, and 0 without
// live handles. States 6 and 4 give 1, since busy wins; 6 and -3 give 2. A merely stopped handle
// counts as busy.
int32_t SFPLY_DecideSvrStat(void) {
    SFLIB_LockCs();
    int busy = 0, ended = 0;
    for (int i = 0; i < SFD_MAX_HN; i++) {
        SFD_HANDLE hn = SFLIB_libwork.hn[i];
        if (hn == nullptr || hn->stat == SFD_STAT_NONE)
            continue;
        if (hn->stat == SFD_STAT_PLAYEND || hn->stat < 0)
            ended = 1;
        else
            busy = 1;
    }
    SFLIB_libwork.svrstat = busy ? 1 : (ended ? 2 : 0);
    int32_t stat = SFLIB_libwork.svrstat;
    SFLIB_UnlockCs();
    return stat;
}

int32_t SFD_GetSvrStat(void) {
    return SFPLY_DecideSvrStat();
}

int32_t SFD_GetMvInf(SFD_HANDLE hn, SfdMvInf* out) {
    if (SFLIB_CheckHn(hn) != 0)
        return _sflibDeadHn(SFD_ERR_HN_GETMVINF);
    if (out != nullptr)
        *out = hn->mvinf;
    return 0;
}

int32_t SFD_GetPlyInf(SFD_HANDLE hn, SfdPlyInf* out) {
    if (SFLIB_CheckHn(hn) != 0)
        return _sflibDeadHn(SFD_ERR_HN_GETPLYINF);
    if (out != nullptr)
        *out = hn->plyinf;
    return 0;
}

void SFPLY_MeasureFps(SFD_HANDLE hn) {
    int64_t tmr = SFTMR_GetTmr(hn);
    int64_t unit = SFTMR_GetTmrUnit(hn);
    hn->tmr.tmr_measure = tmr;
    hn->tmr.tmr_unit = unit;
    hn->tmr.nout_measure = hn->plyinf.nout;
    // Frames times ticks per second over elapsed ticks: 60 frames in 2000000 ticks at 1000000 per
    // second give 30. With no time elapsed the division is skipped and the earlier rate stays.
    if (tmr != hn->tmr.tmr_first)
        hn->tmr.fps = (float)((double)unit * hn->plyinf.nout / (double)(tmr - hn->tmr.tmr_first));
}

int32_t SFD_GetTmrInf(SFD_HANDLE hn, SfdTmrInf* out) {
    if (SFLIB_CheckHn(hn) != 0)
        return _sflibDeadHn(SFD_ERR_HN_GETTMRINF);
    // Outside playing the last measurement is kept, so the rate does not sink as time passes
    // without new frames.
    if (hn->reqstat == SFD_STAT_PLAYING)
        SFPLY_MeasureFps(hn);
    if (out == nullptr)
        return 0;
    *out = hn->tmr;
    // The first sum becomes the sum over the four decoding records 0 to 3.
    UTY_TSUM all;
    SFTMR_InitTsum(&all);
    // The minimum starts at the largest value so that any smaller record replaces it.
    int64_t total = 0, mn = INT64_MAX, mx = 0;
    int32_t count = 0;
    for (int i = 0; i < 4; i++) {
        const UTY_TSUM* s = &hn->tmr.tsum[i];
        // The high half goes through uint32_t before the shift to avoid sign extension; halves 1
        // and 2 join to 4294967298.
        total += (int64_t)(((uint64_t)(uint32_t)s->total_hi << 32) | s->total_lo);
        int64_t smin = (int64_t)(((uint64_t)(uint32_t)s->min_hi << 32) | s->min_lo);
        int64_t smax = (int64_t)(((uint64_t)(uint32_t)s->max_hi << 32) | s->max_lo);
        if (smin < mn)
            mn = smin;
        if (smax > mx)
            mx = smax;
        count += s->count;
    }
    all.total_lo = (uint32_t)total;
    all.total_hi = (int32_t)((uint64_t)total >> 32);
    all.min_lo = (uint32_t)mn;
    all.min_hi = (int32_t)((uint64_t)mn >> 32);
    all.max_lo = (uint32_t)mx;
    all.max_hi = (int32_t)((uint64_t)mx >> 32);
    all.count = count;
    // Only the caller's copy is changed; the handle keeps its own first record, so repeated calls
    // do not add up twice.
    out->tsum[0] = all;
    return 0;
}

// Takes the first word of the unit's work as its handle, so a unit that is to be found this way
// must keep it there. A slot out of range or without work yields 0 in out, and the result is 0 as
// well.
int32_t SFSET_GetTrHn(SFD_HANDLE hn, int32_t slot, intptr_t* out) {
    intptr_t v = 0;
    if (slot >= 0 && slot < SFD_TRSLOT_NUM && hn->tr[slot].work != nullptr)
        v = *(const intptr_t*)hn->tr[slot].work;
    if (out != nullptr)
        *out = v;
    return 0;
}

int32_t SFD_GetTrHn(SFD_HANDLE hn, int32_t slot, intptr_t* out) {
    if (SFLIB_CheckHn(hn) != 0) {
        if (out != nullptr)
            *out = 0;
        return _sflibDeadHn(SFD_ERR_HN_GETTRHN);
    }
    return SFSET_GetTrHn(hn, slot, out);
}

int32_t SFD_GetSfdHeader(SFD_HANDLE hn, const char** data, int32_t* len) {
    const char* d = nullptr;
    int32_t l = 0;
    if (SFLIB_CheckHn(hn) != 0) {
        if (data != nullptr)
            *data = nullptr;
        if (len != nullptr)
            *len = 0;
        return _sflibDeadHn(SFD_ERR_HN_GETSFDHEADER);
    }
    // Until the header has been processed the caller gets null and length 0. Afterwards the
    // pointer leads into the handle itself, so it must not be used once the handle is stopped or
    // destroyed.
    if (hn->fhd.processed) {
        d = hn->fhd.hdr;
        l = hn->fhd.hdr_len;
    }
    if (data != nullptr)
        *data = d;
    if (len != nullptr)
        *len = l;
    return 0;
}

void SFPLY_SetResetFlg(int32_t flag) {
    // The flag lives in the library work, shared by all handles and cleared by SFD_Init.
    SFLIB_libwork.reset_flg = flag;
}

int32_t SFPLY_GetResetFlg(void) {
    return SFLIB_libwork.reset_flg;
}

int32_t SFD_SetSupplySj(SFD_HANDLE hn, const SfdSupply* supply) {
    if (SFLIB_CheckHn(hn) != 0)
        return _sflibDeadHn(SFD_ERR_HN_SETSUPPLYSJ);
    return SFBUF_SetSupplySj(hn, supply);
}
