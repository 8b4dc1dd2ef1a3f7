// Movie playback control.
#include "middleware/movie/mwsfdply.h"

#include <cstdio>
#include <cstring>

#include "middleware/kdx/kdx_fs.h"
#include "middleware/kdx/sj_mem.h"
#include "middleware/movie/mwsfdlib.h"
#include "middleware/movie/mwsfdstm.h"
#include "middleware/movie/mwsfdsst.h"
#include "middleware/movie/mwsfdsfx.h"
#include "middleware/movie/mwsfdsvm.h"
#include "middleware/movie/sfd_exe.h"
#include "middleware/movie/sfd_pl2.h"
#include "middleware/movie/sfd_see.h"
#include "middleware/movie/sfd_tim.h"

// Runs a movie handle from start to stop. A start stops the current play, rearms the core and
// leaves the handle at PREP; a file start then only records its name and sector range and raises
// req_flg. mwPlyExecRequestServer opens that file once the reader is idle, while a start from
// memory or a caller's joint binds its supply at once. mwsfd_ExecSvrHndl runs the core and moves
// stat on to PLAYING and PLAYEND. Starts and mwPlyStop hold the MWSFCRS lock, but mwPlyRequestStop
// only raises the atomic stop_req and leaves the actual stop to the request pass.
enum { MWSFPLY_FPS_DEFAULT = 30000 };

// Hooks around the deferred file start where a seek could be prepared.
static void MWSFSEE_StartFnameSub1(MWPLY*) {}
static void MWSFSEE_StartFnameSub2(MWPLY*) {}

// Gives the reader and the loop controller the same limit, 80% of the usable ring rounded down: a
// ring_usable of 1001 gives 800.
void MWSFPLY_SetFlowLimit(MWPLY* ply) {
    const int32_t limit = (int32_t)(0.8 * ply->ring_usable);
    MWSTM_SetFlowLimit(ply->stm, limit, ply->ring_usable);
    if (ply->lsc != nullptr)
        LSC_SetFlowLimit(ply->lsc, limit);
}

// An overlong name is reported but still recorded, cut to MWSFD_FNAME_SIZE - 1 characters, so the
// field always ends in a null. The handle has its own copy afterwards, which lets callers pass a
// local buffer.
void MWSFPLY_RecordFname(MWPLY* ply, const char* fname) {
    const size_t len = strlen(fname);
    if (len > MWSFD_FNAME_SIZE)
        MWSFSVM_Error("E211121 filename is longer.");
    const size_t n = len < MWSFD_FNAME_SIZE - 1 ? len : MWSFD_FNAME_SIZE - 1;
    memmove(ply->fname, fname, n);
    ply->fname[n] = '\0';
}

// Keeps the controller's loop flag and link_flg in step. It must run before mw_sfd_start_ex, which
// reads link_flg to choose between a linked and a single play.
static void _mwsfplySetLoopLink(MWPLY* ply, int32_t sw) {
    if (ply->lsc != nullptr)
        LSC_SetLpFlg(ply->lsc, sw);
    ply->link_flg = (uint8_t)sw;
}

// Stops the core, the sound streams, the reader and the controller, and leaves stat at STOP.
// Without a core it returns at once and changes nothing, so callers that need the other fields
// cleared do it themselves.
void mwSfdStopDec(MWPLY* ply) {
    if (ply->sfd == nullptr)
        return;
    mwlSfdSleepDecSvr(ply);
    ply->stat = MWSFD_STAT_STOP;
    SFD_HANDLE sfd = ply->sfd;
    // The core is hidden from the handle while it stops, so code that tests sfd for null leaves it
    // alone meanwhile. The pointer comes back whether or not the stop succeeded, and a failure
    // does not keep the rest from being stopped.
    ply->sfd = nullptr;
    const int32_t r = SFD_Stop(sfd);
    ply->sfd = sfd;
    if (r != 0) {
        MWSFLIB_SetErrCode(MWSFD_ERR_SFD_STOP);
        MWSFSVM_Error("E2003 mwSfdStop:can't stop SFD");
    }
    for (int32_t i = 0; i < MWSFD_NSST; i++)
        MWSST_Stop(ply, i);
    ply->dec_word = 0;
    // This only asks the reader to stop, and a read may still be in flight on return. That is why
    // _mwsfplyExecRequest checks the reader before it resets the ring.
    MWSTM_ReqStop(ply->stm);
    if (ply->lsc != nullptr)
        LSC_Stop(ply->lsc);
    // With lp_restart set, the loop fields survive the stop and phase 2 marks the gap between two
    // rounds, which mwPlyGetStat can hide. Any other stop ends the loop and clears its count.
    if (ply->lp_restart) {
        ply->lp_phase = 2;
    } else {
        ply->lp_phase = ply->lp_kind = ply->lp_active = ply->lp_cnt = 0;
        ply->lp_reltime = -1;
    }
    // Undoes what mwPlyRequestStop left behind: the request flag and the paused controller.
    ply->stop_req = 0;
    if (ply->lsc != nullptr)
        LSC_Pause(ply->lsc, 0);
}

// Stops the core in place and installs the handle's settings again; 0 after
// a report.
static int32_t _mwsfplyResetSfdHn(MWPLY* ply) {
    if (SFD_Stop(ply->sfd) != 0) {
        MWSFSVM_Error("E0203261 MWSFCRE_ResetSfdHn: SFD_Stop() failed.");
        return 0;
    }
    if (MWSFCRE_SetSfdErrFn(ply) != 0) {
        MWSFLIB_SetErrCode(MWSFD_ERR_SFD_ERRFN);
        MWSFSVM_Error("E0203262 MWSFCRE_ResetSfdHn: SFD_SetErrFn() failed.");
        return 0;
    }
    mwsfcre_AttachPicUsrBuf(ply);
    return 1;
}

// Brings a handle already stopped by mwSfdStopDec to PREP. It attaches no input: the caller must
// afterwards either raise req_flg or call MWSFCRE_SetSupplySj. If the reset or the tag setup fails
// it returns before stat is set to PREP.
void mw_sfd_start_ex(MWPLY* ply) {
    ply->stop_req = 0;
    // A file start's request not yet served belongs to the play this start
    // replaces: served later, it would empty the ring under the new play and
    // read the old file into it.
    ply->req_flg = 0;
    if (ply->lsc != nullptr)
        LSC_Pause(ply->lsc, 0);
    if (ply->sfd != nullptr) {
        if (!_mwsfplyResetSfdHn(ply)) {
            MWSFSVM_Error("E0203263 mw_sfd_start_ex: RESET failed.");
            return;
        }
        for (int32_t i = 0; i < MWSFD_NSST; i++)
            MWSST_Reset(ply, i);
        MWSFTAG_ResetAinfSj(ply);
        if (!MWSFTAG_SetAinfSj(ply)) {
            MWSFSVM_Error("E201213 mw_sfd_start_ex: can't set AddInfSJ");
            return;
        }
        MWSFTAG_InitTagInf(ply);
        MWSFFRM_InitSfhInfTable(ply);
    }
    ply->ntaken = ply->nrel = 0;
    if (ply->sfd != nullptr) {
        // Linking is chosen here, before standby, so link_flg has to be final before this function
        // is called. The core and both sound slots must agree on it.
        if (ply->link_flg == 1) {
            if (SFD_SetConcatPlay(ply->sfd) != 0)
                MWSFSVM_Error("E08031101 mwPlyStartXX: can't link stream");
            for (int32_t i = 0; i < MWSFD_NSST; i++)
                MWSST_SetLnkSw(ply, i, 1);
        }
        if (SFD_Standby(ply->sfd) != 0) {
            MWSFLIB_SetErrCode(MWSFD_ERR_SFD_STANDBY);
            MWSFSVM_Error("E20010703F mwPlySfdStandby");
        }
        // Sound streams are started paused and stay silent during PREP. _mwsfplyServePrep releases
        // them right after it starts the core, so that sound does not run ahead of the picture.
        for (int32_t i = 0; i < MWSFD_NSST; i++) {
            MWSST_Pause(ply, i, 1);
            MWSST_StartSj(ply, i);
        }
        SFD_SetCond(ply->sfd, SFD_COND_APLAY, ply->aplay);
        SFD_SetCond(ply->sfd, SFD_COND_VPLAY, ply->vplay);
    }
    ply->ndrop_disp = 0;
    ply->term_pending = 0;
    ply->stat = MWSFD_STAT_PREP;
    ply->frm_if = 0;
}

// Returns before the file is opened. A failure to start reading shows up later, as an ERROR status
// set by the request pass.
void mwPlyStartFname(MWPLY* ply, const char* fname) {
    MWSFLIB_Log("mwPlyStartFname", 0);
    if (!MWSFD_IsValidHn(ply)) {
        MWSFSVM_Error("E1122601 mwPlyStartFname: handle is invalid.");
        return;
    }
    if (fname == nullptr) {
        MWSFSVM_Error("E10915C mwPlyStartFname: fname is NULL.");
        return;
    }
    MWSFCRS_Enter();
    // While this is set, mwPlyExecRequestServer returns without touching any handle, so it cannot
    // meet this one half stopped.
    MWSFD_SetProhibitServer(1);
    _mwsfplySetLoopLink(ply, 0);
    ply->sj_in = ply->sj_ring;
    mwSfdStopDec(ply);
    mw_sfd_start_ex(ply);
    MWSFD_SetProhibitServer(0);
    MWSFPLY_RecordFname(ply, fname);
    // No directory, sector 0 and the largest count: the range is limited only by the file itself.
    ply->req_dir = nullptr;
    ply->req_sct = 0;
    ply->req_nsct = MWSFD_MAX_SCT;
    // Raised after the name and range are in, because the request pass reads them as soon as it
    // sees the flag. The flag also keeps _mwsfplyServePrep from starting the core on old data.
    ply->req_flg = 1;
    MWSFSEE_StartFnameSub1(ply);
    MWSFSEE_StartFnameSub2(ply);
    MWSFCRS_Leave();
    MWSFLIB_Log("mwPlyStartFname", 1);
}

// Stops the play, swaps the input joint and rearms the core. Several callers already hold the lock
// when they come here, so MWSFCRS_Enter has to nest. req_flg is 0 on return, and a file start must
// raise it afterwards.
void MWSFD_StartInternalSj(MWPLY* ply, SJ_HANDLE sj) {
    MWSFCRS_Enter();
    MWSFD_SetProhibitServer(1);
    // The old play is stopped before sj_in changes, so the core does not have its input replaced
    // while it runs.
    mwSfdStopDec(ply);
    ply->sj_in = sj;
    ply->usr_supply.kind = 2;
    ply->usr_supply.buf = nullptr;
    ply->usr_supply.size = 0;
    ply->usr_supply.xtrsize = 0;
    mw_sfd_start_ex(ply);
    MWSFD_SetProhibitServer(0);
    MWSFCRS_Leave();
}

void mwPlyStartFnameRange(MWPLY* ply, const char* fname, int32_t start_sct, int32_t num_sct) {
    if (!MWSFD_IsValidHn(ply)) {
        MWSFSVM_Error("E407021 mwPlyStartFnameRange: handle is invalid.");
        return;
    }
    if (fname == nullptr) {
        MWSFSVM_Error("E407022 mwPlyStartFnameRange: fname is NULL.");
        return;
    }
    if (num_sct > MWSFD_MAX_SCT)
        num_sct = MWSFD_MAX_SCT;
    MWSFCRS_Enter();
    // Has to come before MWSFD_StartInternalSj, which would otherwise arm the core with the link
    // setting of the last play.
    _mwsfplySetLoopLink(ply, 0);
    MWSFD_StartInternalSj(ply, ply->sj_ring);
    MWSFPLY_RecordFname(ply, fname);
    ply->req_dir = nullptr;
    ply->req_sct = start_sct;
    ply->req_nsct = num_sct;
    ply->req_flg = 1;
    MWSFCRS_Leave();
}

// Passes a disc position as a file name: the sector in hex, a dot, then the size in 2048-byte
// sectors rounded up. Sector 256 with 5000 bytes gives (5000 + 2047) / 2048 = 3, so
// "00000100.00000003". The sum is done in 64 bits because a size close to the 32-bit maximum would
// wrap.
void mwPlyStartLsn(MWPLY* ply, int32_t lsn, uint32_t size) {
    char name[32];
    snprintf(name, sizeof(name), "%08x.%08x", (uint32_t)lsn, (uint32_t)(((uint64_t)size + 2047) / 2048));
    mwPlyStartFname(ply, name);
}

// The archive look-up, held in a variable so that it can be replaced. It returns 0 on success and
// fills in the name, the directory and the entry's sector range.
MwsfdAfsLookup mwsfply_afs_lookup = KDXF_GetFnameRangeEx;

// Empties the input ring of a handle whose start requests no file: waits for
// the reader's read in flight (it would land in the ring) and gives the core
// the empty ring, so that it has nothing of the stopped play to decode.
static void _mwsfplyEmptyRing(MWPLY* ply) {
    MWSTM_Stop(ply->stm);
    if (ply->sj_in == nullptr)
        return;
    ply->sj_in->vtbl->Reset(ply->sj_in);
    MWSFCRE_SetSupplySj(ply);
}

void mwPlyStartAfs(MWPLY* ply, int32_t pid, int32_t fid) {
    if (!MWSFD_IsValidHn(ply)) {
        MWSFSVM_Error("E1122638 mwPlyStartAfs: handle is invalid.");
        return;
    }
    // From the stop on, the input ring still holds the stopped play's bytes:
    // the request flag, raised in the same hold of the lock, keeps the decode
    // passes off them while the archive is looked up (the look-up may wait for
    // the file system, and the decoder runs on). The lock keeps the request
    // pass away until the entry's name is in.
    MWSFCRS_Enter();
    _mwsfplySetLoopLink(ply, 0);
    MWSFD_StartInternalSj(ply, ply->sj_ring);
    ply->req_flg = 1;
    char name[MWSFD_FNAME_SIZE];
    void* dir = nullptr;
    int32_t sct = 0, nsct = 0;
    const int32_t found = mwsfply_afs_lookup(pid, fid, name, &dir, &sct, &nsct) == 0;
    if (found) {
        // MWSFPLY_RecordFname measures the name with strlen, so it must end inside the buffer even
        // if the look-up filled it completely.
        name[MWSFD_FNAME_SIZE - 1] = '\0';
        MWSFPLY_RecordFname(ply, name);
        ply->req_dir = dir;
        ply->req_sct = sct;
        ply->req_nsct = nsct;
    } else {
        // Nothing is left to open, so the request is withdrawn before the lock is released;
        // otherwise the request pass would open whatever name the handle still holds.
        ply->req_flg = 0;
        _mwsfplyEmptyRing(ply);
    }
    MWSFCRS_Leave();
    // Reported only after the lock is released, so the error handler does not run inside it.
    if (!found)
        MWSFSVM_Error("E211151 KDXF_GetFnameRangeEx() faild.");
}

void mwPlyStartMem(MWPLY* ply, const void* addr, int32_t size) {
    if (!MWSFD_IsValidHn(ply)) {
        MWSFSVM_Error("E1122610 mwPlyStartMem: handle is invalid.");
        return;
    }
    // Bare video streams are refused here, before the current play is disturbed.
    if (ply->cprm.stream_kind == MWSFD_FTYPE_MPV || ply->cprm.stream_kind == MWSFD_FTYPE_M4V) {
        MWSFSVM_Error("E4111701 mwPlyStartMem: can't play file type MPV. Use memory file system(MFS).");
        return;
    }
    MWSFCRS_Enter();
    MWSFD_SetProhibitServer(1);
    _mwsfplySetLoopLink(ply, 0);
    mwSfdStopDec(ply);
    // The previous memory joint may still be the core's input, so it is destroyed only after
    // mwSfdStopDec. Until sj_in is set again below, it can point at the destroyed joint and must
    // not be used.
    if (ply->sj_mem != nullptr)
        ply->sj_mem->vtbl->Destroy(ply->sj_mem);
    ply->sj_mem = SJMEM_Create((char*)addr, size);
    ply->mem_addr = addr;
    ply->mem_size = size;
    ply->sj_in = ply->sj_mem;
    mw_sfd_start_ex(ply);
    // The data is already present, so the supply is bound directly and no request is raised. The
    // decode pass recognises this input through _mwsfplyIsMemInput and ends the supply itself.
    MWSFCRE_SetSupplySj(ply);
    MWSFD_SetProhibitServer(0);
    MWSFCRS_Leave();
}

void MWSFD_StartUserSj(MWPLY* ply, SJ_HANDLE sj) {
    if (!MWSFD_IsValidHn(ply)) {
        MWSFSVM_Error("E1122609 mwply_StartSj: handle is invalid.");
        return;
    }
    MWSFCRS_Enter();
    // Set before the start so that the core is armed for linked play. It also stops the decode
    // pass from ending the supply by itself: the owner of the joint says when the data is over,
    // through mwPlyTermSupply.
    ply->link_flg = 1;
    MWSFD_StartInternalSj(ply, sj);
    MWSFCRE_SetSupplySj(ply);
    MWSFCRS_Leave();
}

void mwPlyStartSj(MWPLY* ply, SJ_HANDLE sj) {
    mwPlyLinkStm(ply, 1);
    MWSFD_StartUserSj(ply, sj);
}

// Plays num pictures from index start. The table holds count pairs: the byte offset of a picture,
// then its number.
void mwPlyStartIpicture(MWPLY* ply, const char* fname, int32_t start, int32_t num, const int32_t* table,
                        int32_t count) {
    if (!MWSFD_IsValidHn(ply)) {
        MWSFSVM_Error("E7021901 mwPlyStartIpicture: handle is invalid.");
        return;
    }
    if (start < 0 || start >= count || count <= 0 || fname == nullptr || table == nullptr) {
        MWSFSVM_Error("E7021901 mwPlyStartIpicture: parametar error.");
        return;
    }
    // If the last of count entries is numbered count - 1, the numbering has no room for pictures
    // left out of the table. A table of 10 entries must end with number 9.
    if (table[2 * (count - 1) + 1] != count - 1) {
        MWSFSVM_Error("E7021901 mwPlyStartIpicture: seekipic_tbl indicates that data is not only I picture.");
        return;
    }
    // Brings num into 1 to count - start. With count 10 and start 8, a num of 5 becomes 2 and a
    // num of 0 becomes 1; start was checked to be below count, so at least one picture remains.
    if (num <= 0)
        num = 1;
    if (num > count - start)
        num = count - start;
    SFD_SetCond(ply->sfd, 73, 1);
    SFD_SetIpicturePara(ply->sfd, start, num, table, count, 2048);
    // Turns byte offsets into a sector range. If the first picture is at 10240 and the one after
    // the last is at 30720, first is 5 and nsct is 15 - 5 + 2 = 12. The 2 extra sectors take in
    // the one where the next picture begins, which may also hold the tail of the last wanted one,
    // and one more. A run to the end of the table has no next offset and keeps the maximum.
    const int32_t first = table[2 * start] / 2048;
    int32_t nsct = MWSFD_MAX_SCT;
    if (start + num < count)
        nsct = table[2 * (start + num)] / 2048 - first + 2;
    mwPlyStartFnameRange(ply, fname, first, nsct);
}

// Stops at once, unlike mwPlyRequestStop, and also drops the link setting, the queued entry count
// and any file start not yet served.
void mwPlyStop(MWPLY* ply) {
    MWSFLIB_Log("mwPlyStop", 0);
    if (!MWSFD_IsValidHn(ply)) {
        MWSFSVM_Error("E1122602 mwSfdStop: handle is invalid.");
        return;
    }
    MWSFCRS_Enter();
    MWSFD_SetProhibitServer(1);
    if (ply->sfd != nullptr)
        SFD_RequestStop(ply->sfd);
    mwSfdStopDec(ply);
    ply->link_flg = 0;
    ply->nentry = 0;
    ply->req_flg = 0;
    // Repeated here because mwSfdStopDec returns early when the handle has no core, and the
    // controller must stop in that case too.
    if (ply->lsc != nullptr)
        LSC_Stop(ply->lsc);
    MWSFD_SetProhibitServer(0);
    MWSFCRS_Leave();
    MWSFLIB_Log("mwPlyStop", 1);
}

// Asks for a stop without taking the lock or waiting. _mwsfplyExecRequest completes it with
// mwPlyStop once the reader and the decode pass are out of the handle. A repeated request, or one
// on a stopped handle, does nothing.
void mwPlyRequestStop(MWPLY* ply) {
    if (!MWSFD_IsValidHn(ply)) {
        MWSFSVM_Error("E5090602 mwPlyRequestStop: handle is invalid.");
        return;
    }
    if (ply->stat == MWSFD_STAT_STOP || __atomic_load_n(&ply->stop_req, __ATOMIC_SEQ_CST) == 1)
        return;
    // Raised before the core is told, so that a decode pass which sees the core finish does not
    // report the cut-off play as PLAYEND.
    __atomic_store_n(&ply->stop_req, 1, __ATOMIC_SEQ_CST);
    if (ply->sfd != nullptr)
        SFD_RequestStop(ply->sfd);
    if (ply->lsc != nullptr)
        LSC_Pause(ply->lsc, 1);
    MWSTM_ReqStop(ply->stm);
}

void mwPlyPause(MWPLY* ply, int32_t sw) {
    if (!MWSFD_IsValidHn(ply)) {
        MWSFSVM_Error("E1122604 mwPlyPause; handle is invalid.");
        return;
    }
    if (ply->pause_flg == sw)
        return;
    if (MWSFLIB_GetLibWorkPtr()->pause_bdr == 1 && ply->cprm.stream_kind == MWSFD_FTYPE_SFD) {
        // Starts at 1, so if the core cannot tell whether audio is on, it is treated as on. Only a
        // clear answer of 0 skips the call below.
        int32_t aplay = 1;
        if (ply->sfd == nullptr || SFD_GetCond(ply->sfd, SFD_COND_APLAY, &aplay) != 0 || aplay != 0)
            mwlSfdSleepDecSvr(ply);
    }
    // A core that fails to pause is reported, but the sound streams and pause_flg still follow sw.
    if (ply->sfd != nullptr && SFD_Pause(ply->sfd, sw) != 0) {
        MWSFLIB_SetErrCode(MWSFD_ERR_SFD_PAUSE);
        MWSFSVM_Error("E2007 mwPlyPause; can't pause (%s)", sw == 1 ? "ON" : "OFF");
    }
    for (int32_t i = 0; i < MWSFD_NSST; i++)
        MWSST_Pause(ply, i, sw);
    ply->pause_flg = (uint8_t)sw;
}

int32_t mwPlyIsPause(MWPLY* ply) {
    if (!MWSFD_IsValidHn(ply) || ply->sfd == nullptr)
        return 0;
    const int32_t st = SFD_GetPaStat(ply->sfd);
    if (st == 0 || st == 1)
        return st;
    MWSFSVM_Error("E10821A : Invalid value of SFD_GetPaStat : %d", (int)st);
    return 0;
}

// A step would desynchronise an attached sound stream that plays an audio
// stream of the movie, so it is allowed only without one.
static int32_t _mwsfplyIsStepAllowed(const MWPLY* ply) {
    if (ply->aud_tbl_flg == 0)
        return 1;
    for (int32_t i = 0; i < MWSFD_NSST; i++) {
        const MwsfdSstSlot* s = &ply->sst[i];
        // ch is checked against the table's bounds before it indexes aud. A slot with no valid
        // audio stream does not forbid the step.
        if (s->created == 1 && s->ch >= 0 && s->ch < MWSFD_NAUD_TBL && ply->aud[s->ch].exists)
            return 0;
    }
    return 1;
}

// Pausing a core that is already paused moves it on by one frame. mwPlyPause cannot be used for
// this, since it returns early when the state is unchanged. When the handle is not paused or sound
// forbids the step, the call is silently ignored.
void mwPlyStepFrame(MWPLY* ply) {
    if (!MWSFD_IsValidHn(ply)) {
        MWSFSVM_Error("E11226041 mwPlyStepFrame; handle is invalid.");
        return;
    }
    if (ply->pause_flg != 0 && _mwsfplyIsStepAllowed(ply) && ply->sfd != nullptr)
        SFD_Pause(ply->sfd, 1);
}

void mwPlyControlVideoDecoding_ext(MWPLY* ply, int32_t sw) {
    if (!MWSFD_IsValidHn(ply)) {
        MWSFSVM_Error("E1110801 mwPlyControlVideoDecoding_ext; handle is invalid.");
        return;
    }
    if (ply->sfd != nullptr)
        SFD_PauseDecoding(ply->sfd, sw);
}

// Tells the core that no more data will come. Linked plays need this, because the decode pass does
// not end their supply at the end of a file.
void mwPlyTermSupply(MWPLY* ply) {
    if (!MWSFD_IsValidHn(ply) || ply->sfd == nullptr)
        return;
    if (SFD_TermSupply(ply->sfd) != 0)
        MWSFSVM_Error("E06083101 mwPlyTermSupply: can't term");
}

// Switching on takes effect at the next start, when the core is armed. Switching off also affects
// the running play: the decode pass may then end its supply when the reader reaches the end.
void mwPlyLinkStm(MWPLY* ply, int32_t sw) {
    if (!MWSFD_IsValidHn(ply)) {
        MWSFSVM_Error("E1122642 mwPlyLinkStm: handle is invalid.");
        return;
    }
    ply->link_flg = (uint8_t)sw;
}

// Combines the stored stat with live states: a negative core status or a sound stream at status 4
// gives ERROR whatever stat says.
int32_t mwPlyGetRareStat(MWPLY* ply) {
    if (!MWSFD_IsValidHn(ply)) {
        MWSFLIB_SetErrCode(MWSFD_ERR_INVALID_HN);
        MWSFSVM_Error("W200401 mwPlyGetStat: handle is invalid");
        return 0;
    }
    const int32_t cst = ply->sfd != nullptr ? SFD_GetHnStat(ply->sfd) : 0;
    if (cst < 0 || MWSST_GetStat(ply, 0) == 4 || MWSST_GetStat(ply, 1) == 4)
        return MWSFD_STAT_ERROR;
    const int32_t stat = ply->stat;
    // stat can be ahead of the core, so PLAYING is reported only when the core itself is playing
    // or has ended; until then the caller sees PREP.
    if (stat == MWSFD_STAT_PLAYING && cst != SFD_STAT_PLAYING && cst != SFD_STAT_PLAYEND)
        return MWSFD_STAT_PREP;
    return stat;
}

// Hides the restart of a seamless loop. When a round ends, the handle passes through PLAYEND and
// PREP while lp_phase is 2 or 3, and the caller is told PLAYING throughout, so it does not take
// the gap for the end of the movie.
int32_t mwPlyGetStat(MWPLY* ply) {
    const int32_t stat = mwPlyGetRareStat(ply);
    if ((stat == MWSFD_STAT_PREP || stat == MWSFD_STAT_PLAYEND) && ply->sl_sw == 1 && ply->lp_active == 1 &&
        (ply->lp_phase == 2 || ply->lp_phase == 3))
        return MWSFD_STAT_PLAYING;
    return stat;
}

static void _mwsfplySetCyclic(MWPLY* ply, int32_t num, int32_t den) {
    if (ply->sfd != nullptr)
        SFD_SetCyclicFrameOutput(ply->sfd, num, den);
}

void mwPlySetSyncMode(MWPLY* ply, int32_t mode) {
    if (!MWSFD_IsValidHn(ply)) {
        MWSFSVM_Error("E1122626 mwPlySetSyncMode: handle is invalid.");
        return;
    }
    int32_t cond = -1;
    switch (mode) {
    case MWSFD_SYNCMODE_NONE:
    case MWSFD_SYNCMODE_VSYNC:
    case MWSFD_SYNCMODE_USRTIME:
    case MWSFD_SYNCMODE_EXTCLOCK:
        cond = mode;
        break;
    case MWSFD_SYNCMODE_AUDIO:
        cond = ply->cprm.stream_kind == MWSFD_FTYPE_SFD ? 2 : 1;
        break;
    // The core has no mode for this: it gets mode 0 plus a cyclic output, and sync6 is what lets
    // mwPlyGetSyncMode tell it from NONE.
    case MWSFD_SYNCMODE_CYCLE:
        SFD_SetCond(ply->sfd, SFD_COND_SYNC_MODE, 0);
        ply->sync6 = 1;
        if (ply->cyc_den != 0) {
            _mwsfplySetCyclic(ply, ply->cyc_num, ply->cyc_den);
        } else {
            // No cycle was set by the caller, so one is worked out from the default rate for now.
            // cyc_pending makes the decode pass replace it once the movie's own rate is known.
            int32_t f = 0, v = 0;
            SFD_CalcCycleFromFps(MWSFPLY_FPS_DEFAULT, &f, &v);
            _mwsfplySetCyclic(ply, f, v);
            ply->cyc_pending = 1;
        }
        return;
    default:
        MWSFSVM_Error("E6020801 syncmode is invalid.");
        break;
    }
    // An invalid mode leaves cond at -1, so the core keeps its mode. The cyclic output is switched
    // off in either case, with 0 over 0.
    if (cond >= 0)
        SFD_SetCond(ply->sfd, SFD_COND_SYNC_MODE, cond);
    ply->sync6 = 0;
    ply->cyc_pending = 0;
    _mwsfplySetCyclic(ply, 0, 0);
}

int32_t mwPlyGetSyncMode(MWPLY* ply) {
    if (!MWSFD_IsValidHn(ply)) {
        MWSFSVM_Error("E2010802 mwPlyGetSyncMode: handle is invalid.");
        return -1;
    }
    if (ply->sfd == nullptr)
        return 0;
    int32_t cond = 0;
    SFD_GetCond(ply->sfd, SFD_COND_SYNC_MODE, &cond);
    if (cond == 0)
        return ply->sync6 ? MWSFD_SYNCMODE_CYCLE : MWSFD_SYNCMODE_NONE;
    return cond;
}

void mwPlySetFrameOutputCycle(MWPLY* ply, int32_t num, int32_t den) {
    if (!MWSFD_IsValidHn(ply)) {
        MWSFSVM_Error("E1122644 mwPlySetFrameOutputCycle: handle is invalid.");
        return;
    }
    // An explicit cycle wins over the one derived from the frame rate, so the pending update is
    // cancelled. The values are kept for a later switch to CYCLE, where a den of 0 means none was
    // chosen.
    ply->cyc_pending = 0;
    ply->cyc_num = num;
    ply->cyc_den = den;
    _mwsfplySetCyclic(ply, num, den);
}

void MWSFSET_ExecSetCyclicFrameOutput(MWPLY* ply) {
    if (!ply->cyc_pending || ply->sfd == nullptr)
        return;
    int32_t fps = -1;
    // The rate may not be known yet during preparation. cyc_pending then stays set and the next
    // pass tries again.
    if (SFD_GetFps(ply->sfd, &fps) != 0 || fps == -1)
        return;
    int32_t f = 0, v = 0;
    SFD_CalcCycleFromFps(fps, &f, &v);
    _mwsfplySetCyclic(ply, f, v);
    ply->cyc_pending = 0;
}

// Whenever there is no usable time (invalid handle, no core, failed call or negative time) the
// result is 0 over 1, so a caller can divide by the unit. Either output pointer may be null.
void mwPlyGetTime(MWPLY* ply, int32_t* time, int32_t* tunit) {
    int32_t t = 0, u = 1;
    if (!MWSFD_IsValidHn(ply)) {
        MWSFSVM_Error("E1122603 mwPlyGetTime; handle is invalid.");
    } else if (ply->sfd != nullptr) {
        if (SFD_GetTime(ply->sfd, &t, &u) != 0) {
            MWSFLIB_SetErrCode(MWSFD_ERR_SFD_GETTIME);
            MWSFSVM_Error("E200601 mwPlyGetTime; can't get time");
            t = 0;
            u = 1;
        } else if (t < 0) {
            t = 0;
            u = 1;
        }
    }
    if (time != nullptr)
        *time = t;
    if (tunit != nullptr)
        *tunit = u;
}

// Opens the deferred file of a handle once its reader has stopped.
static void _mwsfplyExecRequest(MWPLY* ply) {
    // The ring may be reset only when no read can still land in it. If the reader is busy, the
    // request stays up for the next pass.
    if (ply->req_flg == 1 && MWSTM_GetStat(ply->stm) != KDXSTM_STAT_READ) {
        // A stop asked for after the start wins: the file is not opened, and the check at the end
        // carries out the stop.
        if (__atomic_load_n(&ply->stop_req, __ATOMIC_SEQ_CST) == 1) {
            ply->req_flg = 0;
        } else {
            if (ply->sj_in != nullptr)
                ply->sj_in->vtbl->Reset(ply->sj_in);
            MWSTM_SetFileRange(ply->stm, ply->fname, ply->req_dir, ply->req_sct, ply->req_nsct);
            // A failed start is not retried: the handle goes to ERROR and the request is dropped.
            // The core gets the ring as its supply only after the reader has accepted the file.
            if (MWSTM_ReqStart(ply->stm) < 0) {
                ply->stat = MWSFD_STAT_ERROR;
                MWSFLIB_SetErrCode(MWSFD_ERR_STM_START);
                MWSFSVM_Error("E211141 MWSTM_ReqStart: can't start '%s'", ply->fname);
            } else {
                MWSFCRE_SetSupplySj(ply);
            }
            ply->req_flg = 0;
        }
    }
    // Carries out a requested stop when neither the reader nor the decode pass is using the
    // handle; until then it is tried again on each pass. mwPlyStop takes the lock a second time
    // here.
    if (__atomic_load_n(&ply->stop_req, __ATOMIC_SEQ_CST) == 1 && MWSTM_GetReadFlg(ply->stm) != 1 &&
        MWSFSVR_GetHnMwplySvrFlg(ply) != 1)
        mwPlyStop(ply);
}

void mwPlyExecRequestServer(void) {
    if (!MWSFLIB_IsInit() || MWSFD_GetProhibitServer() == 1)
        return;
    MwsfdLibWork* lib = MWSFLIB_GetLibWorkPtr();
    for (int32_t i = 0; i < MWSFD_MAX_HN; i++) {
        MWPLY* ply = &lib->ply[i];
        // The lock is taken per handle, not around the loop, so other threads can get in between.
        // used is read inside it, so a handle being released is not served.
        MWSFCRS_Enter();
        if (ply->used == 1)
            _mwsfplyExecRequest(ply);
        MWSFCRS_Leave();
    }
}

// 1 when every attached sound stream is ready for the core to start: it
// reports status 2 or has nothing to play yet.
static int32_t _mwsfplyIsSstReady(MWPLY* ply) {
    for (int32_t i = 0; i < MWSFD_NSST; i++) {
        const MwsfdSstSlot* s = &ply->sst[i];
        if (!MWSST_IsEnable(s))
            continue;
        // An empty stream may not reach status 2 until data arrives, and a movie without sound
        // sends none. Waiting for it would hold the start back for good.
        const int32_t nodata = s->sj == nullptr || s->sj->vtbl->GetNumData(s->sj, SJ_LIN_DATA) == 0;
        if (MWSST_GetStat(ply, i) != 2 && !nodata)
            return 0;
    }
    return 1;
}

static void _mwsfplySfdStart(MWPLY* ply) {
    if (SFD_Start(ply->sfd) != 0) {
        MWSFLIB_SetErrCode(MWSFD_ERR_SFD_START);
        MWSFSVM_Error("E20010703G mwPlySfdStart");
    }
}

static void _mwsfplyServePrep(MWPLY* ply) {
    MWSFSET_ExecSetCyclicFrameOutput(ply);
    // Until the request is served, the ring can still hold the stopped play's bytes, so the core
    // must not be started on them.
    if (ply->req_flg == 1)
        return;
    const int32_t has_sst = MWSST_IsEnable(&ply->sst[0]) || MWSST_IsEnable(&ply->sst[1]);
    if (SFD_GetHnStat(ply->sfd) == SFD_STAT_PREPEND) {
        if (!has_sst) {
            _mwsfplySfdStart(ply);
        } else if (_mwsfplyIsSstReady(ply)) {
            _mwsfplySfdStart(ply);
            // If the handle was paused during preparation, the sound streams stay paused, and
            // mwPlyPause releases them later.
            if (ply->pause_flg == 0)
                for (int32_t i = 0; i < MWSFD_NSST; i++)
                    MWSST_Pause(ply, i, 0);
        }
    }
    // Read again because the core may just have been started. PLAYEND counts as well, so a movie
    // short enough to finish between two passes does not stay at PREP.
    const int32_t cst = SFD_GetHnStat(ply->sfd);
    if (cst == SFD_STAT_PLAYING || cst == SFD_STAT_PLAYEND)
        ply->stat = MWSFD_STAT_PLAYING;
}

// sj_mem outlives the play it was made for, so its presence is not enough: it must also be the
// current input.
static int32_t _mwsfplyIsMemInput(const MWPLY* ply) {
    return ply->sj_mem != nullptr && ply->sj_in == ply->sj_mem && ply->mem_addr != nullptr;
}

// A missing sound stream counts as status 4 (not preparing).
static int32_t _mwsfplySstStat(MWPLY* ply, int32_t idx) {
    return MWSST_IsEnable(&ply->sst[idx]) ? MWSST_GetStat(ply, idx) : 4;
}

// One decode pass: runs the core, then derives stat from what it finds. The handle must have a
// core. Returns 1 unless the core reports that it is waiting. in_svr covers the whole pass and
// sfd_in_svr only the core's own run.
int32_t mwsfd_ExecSvrHndl(MWPLY* ply) {
    __atomic_store_n(&ply->in_svr, 1, __ATOMIC_SEQ_CST);
    __atomic_store_n(&ply->sfd_in_svr, 1, __ATOMIC_SEQ_CST);
    MWSFTAG_TrimAinfSj(ply);
    SFD_ExecOne(ply->sfd);
    __atomic_store_n(&ply->sfd_in_svr, 0, __ATOMIC_SEQ_CST);
    if (ply->stat == MWSFD_STAT_STOP) {
        ply->active = 0;
    } else {
        ply->active = 1;
        if (ply->stat == MWSFD_STAT_PREP)
            _mwsfplyServePrep(ply);
        // The end of the core is not enough: a sound stream still at status 2 holds PLAYEND back,
        // so its remaining sound is not cut off.
        if (ply->stat == MWSFD_STAT_PLAYING && __atomic_load_n(&ply->stop_req, __ATOMIC_SEQ_CST) != 1 &&
            SFD_GetHnStat(ply->sfd) == SFD_STAT_PLAYEND && _mwsfplySstStat(ply, 0) != 2 &&
            _mwsfplySstStat(ply, 1) != 2)
            ply->stat = MWSFD_STAT_PLAYEND;
        // Checked after the moves above, so a reader or controller error overrides a PLAYING or
        // PLAYEND set in the same pass.
        if (MWSTM_GetStat(ply->stm) == KDXSTM_STAT_ERR ||
            (ply->lsc != nullptr && LSC_GetStat(ply->lsc) == LSC_STAT_ERR))
            ply->stat = MWSFD_STAT_ERROR;
        if (ply->stat == MWSFD_STAT_PREP || ply->stat == MWSFD_STAT_PLAYING) {
            const int32_t lsc_empty = ply->lsc == nullptr || LSC_GetNumStm(ply->lsc) == 0;
            // A pending end waits until the controller has no streams left. With two entries
            // queued, the counts 2 and 1 hold it back and only 0 ends the supply; clearing the
            // flag then makes this happen once.
            if (ply->term_pending && lsc_empty) {
                SFD_TermSupply(ply->sfd);
                ply->term_pending = 0;
            } else if (!ply->link_flg && !ply->term_pending && lsc_empty &&
                       (MWSTM_GetStat(ply->stm) == KDXSTM_STAT_END || _mwsfplyIsMemInput(ply))) {
                // A movie in memory is whole from its start: once every byte
                // is consumed it ends, with or without the end code.
                SFD_TermSupply(ply->sfd);
            }
        }
        // Once the demultiplexer is finished, no more sound data will come, so the sound streams
        // are told to play out what they hold.
        if (ply->stat != MWSFD_STAT_STOP && ply->stat != MWSFD_STAT_PLAYEND && SFD_IsDemuxEnd(ply->sfd))
            for (int32_t i = 0; i < MWSFD_NSST; i++)
                MWSST_TermSupply(ply, i);
    }
    const int32_t ret = SFD_IsHnSvrWait(ply->sfd) != 1 ? 1 : 0;
    __atomic_store_n(&ply->in_svr, 0, __ATOMIC_SEQ_CST);
    return ret;
}
