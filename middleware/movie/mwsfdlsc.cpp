// Seamless and looped play of a movie handle.
#include "middleware/movie/mwsfdlsc.h"

#include <cstdio>

#include "middleware/kdx/kdx_fs.h"
#include "middleware/kdx/lsc.h"
#include "middleware/movie/mwsfdfrm.h"
#include "middleware/movie/mwsfdlib.h"
#include "middleware/movie/mwsfdply.h"
#include "middleware/movie/mwsfdstm.h"
#include "middleware/movie/mwsfdsvm.h"
#include "middleware/movie/sfd_tim.h"

// Feeds a handle's LSC controller with files and plays them seamlessly or in a loop. Files are
// entered first, then mwPlyStartSeamless empties the input ring and starts the controller; the Lp
// starts stop the controller, enter one source, set its loop flag and go the same way. With the
// infinite-loop switch on, mwPlyExecInfiniteLoopServer moves lp_phase along: 1 waits for play to
// begin, 2 for the release time, and 3 follows the release. In 2 and 3 an ended play is started
// again from the source recorded in the handle.
void mwPlyEntryFname(MWPLY* ply, const char* fname) {
    if (!MWSFD_IsValidHn(ply)) {
        MWSFSVM_Error("E1122633 mwPlyEntryFname: handle is invalid.");
        return;
    }
    if (fname == nullptr) {
        MWSFSVM_Error("E10915B mwPlyEntryFname: fname is NULL.");
        return;
    }
    if (ply->lsc == nullptr || LSC_EntryFname(ply->lsc, fname) < 0) {
        ply->stat = MWSFD_STAT_ERROR;
        MWSFSVM_Error("E204021: mwPlyEntryFname: Can't entry file'%s'", fname);
        return;
    }
    ply->nentry++;
}

// Unlike mwPlyEntryFname, this neither raises nentry nor sets the error status, and a null name or
// missing controller is passed over silently.
void mwPlyEntryFnameRange(MWPLY* ply, const char* fname, int32_t start_sct, int32_t num_sct) {
    if (!MWSFD_IsValidHn(ply)) {
        MWSFSVM_Error("E407023 mwPlyEntryFnameRange: handle is invalid.");
        return;
    }
    if (ply->lsc != nullptr && fname != nullptr)
        LSC_EntryFileRange(ply->lsc, fname, nullptr, start_sct, num_sct);
}

void mwPlyEntryAfs(MWPLY* ply, int32_t pid, int32_t fid) {
    if (!MWSFD_IsValidHn(ply)) {
        MWSFSVM_Error("E1122636 mwPlyEntryAfs: handle is invalid.");
        return;
    }
    void* dir = nullptr;
    int32_t sct = -1, nsct = -1;
    const char* name = KDXF_GetFnameFromPt(pid);
    // The lookup has to come first because it fills dir, sct and nsct for the entry. A failure is
    // reported but the handle's status stays.
    if (KDXF_GetFnameRangeEx(pid, fid, nullptr, &dir, &sct, &nsct) != 0 || name == nullptr || ply->lsc == nullptr ||
        LSC_EntryFileRange(ply->lsc, name, dir, sct, nsct) < 0)
        MWSFSVM_Error("E008311 mwPlyEntryAfs: can't entry pid=%d fid=%d", (int)pid, (int)fid);
}

// Seamless starts go through this pointer, so another start function can be put in its place; it
// is called without a null test.
MwsflscStart mwsflsc_lsc_start = LSC_Start;

void mwPlyStartSeamless(MWPLY* ply) {
    if (!MWSFD_IsValidHn(ply)) {
        MWSFSVM_Error("E1122634 mwPlyStartSeamless: handle is invalid.");
        return;
    }
    // From LSC_Start on, the file and stream servers feed the entered files
    // into the input ring on their own threads, which the library lock does
    // not hold off: a reset after the start threw away the first files' bytes
    // (the controller had moved on, so the play lost them for good). The ring
    // is emptied and given to the core before the controller starts, in the
    // same hold of the lock as the stop, so that no decode pass takes the
    // stopped play's bytes meanwhile either. The stopped play's read in flight
    // lands first, so nothing of it reaches the emptied ring.
    MWSFCRS_Enter();
    ply->link_flg = 1;
    MWSFD_StartInternalSj(ply, ply->sj_ring);
    MWSTM_Stop(ply->stm);
    MWSFPLY_SetFlowLimit(ply);
    if (ply->sj_in != nullptr)
        ply->sj_in->vtbl->Reset(ply->sj_in);
    MWSFCRE_SetSupplySj(ply);
    // Forgets the last start's frame interface, so the new one may use either kind.
    ply->frm_if = MWSFD_FRMIF_NONE;
    if (ply->lsc != nullptr)
        mwsflsc_lsc_start(ply->lsc);
    MWSFCRS_Leave();
}

void mwPlySetSeamlessLp(MWPLY* ply, int32_t sw) {
    if (!MWSFD_IsValidHn(ply)) {
        MWSFSVM_Error("E1122641 mwPlySetLpFlg: handle is invalid.");
        return;
    }
    if (ply->lsc != nullptr)
        LSC_SetLpFlg(ply->lsc, sw);
}

void mwPlyReleaseSeamless(MWPLY* ply) {
    if (!MWSFD_IsValidHn(ply)) {
        MWSFSVM_Error("E1122635 mwPlyReleaseSeamless: handle is invalid.");
        return;
    }
    // Only two flags change; the controller is not touched here.
    ply->link_flg = 0;
    ply->term_pending = 1;
}

void mwPlyReleaseLp(MWPLY* ply) {
    if (!MWSFD_IsValidHn(ply)) {
        MWSFSVM_Error("E1122631 mwPlyReleaseLp: handle is invalid.");
        return;
    }
    mwPlySetSeamlessLp(ply, 0);
    mwPlyReleaseSeamless(ply);
    // Phase 4 lies outside the 1 to 3 that the loop handler acts on, so a release by the caller
    // ends the restarts. The handler's own release puts 3 here afterwards.
    ply->lp_phase = 4;
}

// Loops the one entry just made, starts it seamlessly and records the kind.
static void _mwsflscLoop(MWPLY* ply, int32_t kind) {
    // Set before the start, so the controller already loops when it begins to read.
    mwPlySetSeamlessLp(ply, 1);
    mwPlyStartSeamless(ply);
    ply->lp_kind = kind;
    ply->lp_active = 1;
    // A restart keeps its phase, so the release time is not worked out again.
    if (!ply->lp_restart)
        ply->lp_phase = 1;
}

// Stops the controller so that only the entry made next is played.
static void _mwsflscStopLsc(MWPLY* ply) {
    if (ply->lsc != nullptr)
        LSC_Stop(ply->lsc);
}

void mwPlyStartFnameLp(MWPLY* ply, const char* fname) {
    if (!MWSFD_IsValidHn(ply)) {
        MWSFSVM_Error("E1122630 mwPlyStartFnameLp: handle is invalid.");
        return;
    }
    if (fname == nullptr) {
        MWSFSVM_Error("E10915A mwPlyStartFnameLp: fname is NULL.");
        return;
    }
    // A restart passes the handle's own buffer; the pointer test avoids recording the name onto
    // itself.
    if (fname != ply->fname)
        MWSFPLY_RecordFname(ply, fname);
    _mwsflscStopLsc(ply);
    mwPlyEntryFname(ply, ply->fname);
    _mwsflscLoop(ply, MWSFLSC_KIND_FNAME);
}

void mwPlyStartAfsLp(MWPLY* ply, int32_t pid, int32_t fid) {
    if (!MWSFD_IsValidHn(ply)) {
        MWSFSVM_Error("E1122632 mwPlyStartAfsLp: handle is invalid.");
        return;
    }
    _mwsflscStopLsc(ply);
    mwPlyEntryAfs(ply, pid, fid);
    _mwsflscLoop(ply, MWSFLSC_KIND_AFS);
    ply->lp_pid = pid;
    ply->lp_fid = fid;
}

void mwPlyStartFnameRangeLp(MWPLY* ply, const char* fname, int32_t start_sct, int32_t num_sct) {
    if (!MWSFD_IsValidHn(ply)) {
        MWSFSVM_Error("E407024 mwPlyStartFnameRangeLp: handle is invalid.");
        return;
    }
    if (fname == nullptr) {
        MWSFSVM_Error("E10915A mwPlyStartFnameLp: fname is NULL.");
        return;
    }
    if (fname != ply->fname)
        MWSFPLY_RecordFname(ply, fname);
    _mwsflscStopLsc(ply);
    mwPlyEntryFnameRange(ply, ply->fname, start_sct, num_sct);
    _mwsflscLoop(ply, MWSFLSC_KIND_RANGE);
    ply->lp_start = start_sct;
    ply->lp_num = num_sct;
}

void mwPlyStartLsnLp(MWPLY* ply, int32_t lsn, uint32_t size) {
    char name[32];
    // The name holds sector number and sector count in hex, the size rounded up: lsn 256 and 5000
    // bytes give (5000 + 2047) / 2048 = 3 and "00000100.00000003". The 64-bit sum keeps sizes near
    // 4 GiB from wrapping.
    snprintf(name, sizeof(name), "%08x.%08x", (uint32_t)lsn, (uint32_t)(((uint64_t)size + 2047) / 2048));
    mwPlyStartFnameLp(ply, name);
}

int32_t mwPlyGetNumSlFiles(MWPLY* ply) {
    if (!MWSFD_IsValidHn(ply) || ply->lsc == nullptr)
        return 0;
    return LSC_GetNumStm(ply->lsc);
}

const char* mwPlyGetSlFname(MWPLY* ply, int32_t n) {
    if (!MWSFD_IsValidHn(ply)) {
        MWSFSVM_Error("E1122637 mwPlyGetSlFname: handle is invalid.");
        return nullptr;
    }
    if (n < 0) {
        MWSFSVM_Error("E10821B : Invalid value of stm_no : %d", (int)n);
        return nullptr;
    }
    // Past the end is a plain null without a report, so a caller can count up until it gets one.
    if (ply->lsc == nullptr || n >= LSC_GetNumStm(ply->lsc))
        return nullptr;
    return LSC_GetStmFname(ply->lsc, LSC_GetStmId(ply->lsc, n));
}

void mwPlySetInfiniteSingleLoop(MWPLY* ply, int32_t sw) {
    if (MWSFD_IsValidHn(ply))
        ply->sl_sw = sw;
}

// Counts restarts by the loop handler; passes the controller makes by itself are not included.
int32_t mwPlyGetInfiniteLoopCount(MWPLY* ply) {
    return MWSFD_IsValidHn(ply) ? ply->lp_cnt : 0;
}

int32_t MWSFLSC_GetStat(MWPLY* ply) {
    return ply->lsc != nullptr ? LSC_GetStat(ply->lsc) : LSC_STAT_STOP;
}

int32_t MWSFLSC_GetStmId(MWPLY* ply, int32_t no) {
    return ply->lsc != nullptr ? LSC_GetStmId(ply->lsc, no) : -1;
}

const char* MWSFLSC_GetStmFname(MWPLY* ply, int32_t id) {
    return ply->lsc != nullptr ? LSC_GetStmFname(ply->lsc, id) : nullptr;
}

int32_t MWSFLSC_GetStmStat(MWPLY* ply, int32_t id) {
    return ply->lsc != nullptr ? LSC_GetStmStat(ply->lsc, id) : 0;
}

int32_t MWSFLSC_GetStmRdSct(MWPLY* ply, int32_t id) {
    return ply->lsc != nullptr ? LSC_GetStmRdSct(ply->lsc, id) : 0;
}

int32_t MWSFLSC_IsFsStatErr(MWPLY* ply) {
    return MWSFLSC_GetStat(ply) == LSC_STAT_ERR ? 1 : 0;
}

void MWSFLSC_SetFlowLimit(MWPLY* ply, int32_t bytes) {
    if (ply->lsc != nullptr)
        LSC_SetFlowLimit(ply->lsc, bytes);
}

int32_t MWSFLSC_GetFlowLimit(MWPLY* ply) {
    return ply->lsc != nullptr ? LSC_GetFlowLimit(ply->lsc) : 0;
}

void MWSFLSC_Pause(MWPLY* ply, int32_t sw) {
    if (ply->lsc != nullptr)
        LSC_Pause(ply->lsc, sw);
}

// Once playing, works out when the looping is to be released: the limit time
// less 1.5 times the file's length.
static void _mwsflscArm(MWPLY* ply) {
    // Phase stays 1 until play has begun, so this is tried again on the next pass.
    if (mwPlyGetStat(ply) != MWSFD_STAT_PLAYING || ply->sfd == nullptr)
        return;
    int32_t limit = -1, fps = 0;
    SFD_GetCond(ply->sfd, SFD_COND_LIMIT_MS, &limit);
    if (SFD_GetFps(ply->sfd, &fps) != 0)
        fps = 0;
    if (fps <= 0) {
        MWSFSVM_Error("E05080801 framerate of movie is invalid.");
        ply->lp_reltime = limit;
        return;
    }
    // fps is in thousandths, hence the 1000: 1800 frames at 30000 last 60 s. With a limit of
    // 3600000 ms, 1500 * 60 = 90000 is taken off and 3510000 is left. 64 bits keep the products
    // from overflowing.
    const int64_t sec = (int64_t)mwPlyGetTotalFrmNum(ply) * 1000 / fps;
    const int64_t rel = (int64_t)limit - 1500 * sec;
    ply->lp_reltime = rel < INT32_MIN ? INT32_MIN : (int32_t)rel;
    // A limit shorter than 1.5 file lengths leaves phase 1, so the loop is not released.
    if (rel >= 0)
        ply->lp_phase = 2;
}

// Starts the same source again with the loop start of its kind.
static void _mwsflscRestart(MWPLY* ply) {
    ply->lp_restart = 1;
    switch (ply->lp_kind) {
    case MWSFLSC_KIND_FNAME:
        mwPlyStartFnameLp(ply, ply->fname);
        break;
    case MWSFLSC_KIND_AFS:
        mwPlyStartAfsLp(ply, ply->lp_pid, ply->lp_fid);
        break;
    case MWSFLSC_KIND_RANGE:
        mwPlyStartFnameRangeLp(ply, ply->fname, ply->lp_start, ply->lp_num);
        break;
    default:
        break;
    }
    ply->lp_cnt++;
    ply->lp_restart = 0;
}

void mwPlyExecInfiniteLoopHandle(MWPLY* ply) {
    if (ply->sl_sw != 1 || ply->lp_active != 1)
        return;
    if (ply->lp_phase == 1) {
        _mwsflscArm(ply);
        return;
    }
    if (ply->lp_phase != 2 && ply->lp_phase != 3)
        return;
    if (mwPlyGetRareStat(ply) == MWSFD_STAT_PLAYEND)
        _mwsflscRestart(ply);
    int32_t t = 0, u = 1;
    mwPlyGetTime(ply, &t, &u);
    // Both sides are whole seconds: 3510000 / 1000 is 3510, reached when t / u is 3510. The u test
    // guards the division.
    if (u > 0 && t / u >= ply->lp_reltime / 1000 && ply->lp_phase == 2) {
        mwPlyReleaseLp(ply);
        // Overwrites the 4 from mwPlyReleaseLp, so that the end of this play leads to a restart.
        ply->lp_phase = 3;
    }
}

void mwPlyExecInfiniteLoopServer(void) {
    if (!MWSFLIB_IsInit() || MWSFD_GetProhibitServer() == 1)
        return;
    MwsfdLibWork* lib = MWSFLIB_GetLibWorkPtr();
    for (int32_t i = 0; i < MWSFD_MAX_HN; i++) {
        MWPLY* ply = &lib->ply[i];
        // Held per handle, so other threads can get in between two handles, while the used test
        // and the work share one hold. A restart enters the lock again inside mwPlyStartSeamless,
        // so it has to allow nested entry by one thread.
        MWSFCRS_Enter();
        if (ply->used == 1)
            mwPlyExecInfiniteLoopHandle(ply);
        MWSFCRS_Leave();
    }
}
