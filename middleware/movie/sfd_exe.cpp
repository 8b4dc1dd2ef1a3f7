// Player execution: start and stop with the in-place rebuild, the execution
// pass with its state machine, the server pass, frames, supply and speed.
#include "middleware/movie/sfd_exe.h"

#include <cstring>

#include "middleware/movie/sfd_aoap.h"
#include "middleware/movie/sfd_mpv.h"
#include "middleware/movie/sfd_pl2.h"
#include "middleware/movie/sfd_ply.h"
#include "middleware/movie/sfd_see.h"

// Runs a player handle from stop through preparation and playing to its end. SFD_Start leaves a
// wanted state and SFD_RequestStop a flag; the pass in _sfplyExecOne runs the units in slot order
// and then moves the state, but only when exec_req was raised, for example by a start, new input
// or a released frame. SFPLY_Stop instead works at once: it saves the settings, tears the units
// down and builds the handle again at the same address. Input, frames and speed changes go on to
// the units after a check of the handle.
enum : uint32_t {
    SFD_ERR_HN_START = 0xFF000132u,
    SFD_ERR_HN_STOP = 0xFF000133u,
    SFD_ERR_HN_GETWRITEPTR = 0xFF000134u,
    SFD_ERR_HN_ADDWRITEPTR = 0xFF000135u,
    SFD_ERR_HN_GETFRM = 0xFF000136u,
    SFD_ERR_HN_RELFRM = 0xFF000137u,
    SFD_ERR_HN_EXECONE = 0xFF000138u,
    SFD_ERR_HN_GETIDFRM = 0xFF00013Au,
    SFD_ERR_HN_RELIDFRM = 0xFF00013Bu,
    SFD_ERR_HN_REQUESTSTOP = 0xFF00013Cu,
    SFD_ERR_HN_TERMSUPPLY = 0xFF00013Du,
    SFD_ERR_HN_SETSPEED = 0xFF000144u,
    SFD_ERR_HN_SETAUDIOCH = 0xFF000145u,
    SFD_ERR_HN_SETVIDEOCH = 0xFF000146u
};

enum { SFPLY_MPV_COND_BYTES = 64, SFPLY_FRMIF_PTR = 1, SFPLY_FRMIF_ID = 2 };

static int32_t _sfplyDeadHn(uint32_t code) {
    return SFLIB_SetErr(nullptr, (int32_t)code);
}

// Only asks: with SFD_COND_HEAD_ANALY at 1 the pass halts at the prepared state, otherwise it goes
// on to playing.
int32_t SFD_Start(SFD_HANDLE hn) {
    if (SFLIB_CheckHn(hn) != 0)
        return _sfplyDeadHn(SFD_ERR_HN_START);
    SFLIB_LogRecord("SFD_Start", 0, 0);
    hn->reqstat = hn->cond[SFD_COND_HEAD_ANALY] == 1 ? SFD_STAT_PREPEND : SFD_STAT_PLAYING;
    hn->exec_req = 1;
    SFLIB_LogRecord("SFD_Start", 1, 0);
    return 0;
}

// The flag is read in the playing pass, which ends playback; the units from the demultiplexer to
// the audio decoder are told right away.
int32_t SFD_RequestStop(SFD_HANDLE hn) {
    if (SFLIB_CheckHn(hn) != 0)
        return _sfplyDeadHn(SFD_ERR_HN_REQUESTSTOP);
    if (hn->stat == SFD_STAT_STOP)
        return 0;
    SFLIB_LogRecord("SFD_RequestStop", 0, 0);
    hn->stop_req = 1;
    int32_t ret = 0;
    for (int32_t s = SFD_TRSLOT_DEMUX; s <= SFD_TRSLOT_ADEC; s++)
        ret = SFTRN_CallTrtTrif(hn, s, SFD_TROP_REQUESTSTOP, 0, 0);
    SFLIB_LogRecord("SFD_RequestStop", 1, ret);
    return ret;
}

// The buffer the input unit writes.
static int32_t _sfplySupplyBuf(SFD_HANDLE hn) {
    return hn->tr[SFD_TRSLOT_INPUT].out_buf[0];
}

int32_t SFD_TermSupply(SFD_HANDLE hn) {
    if (SFLIB_CheckHn(hn) != 0)
        return _sfplyDeadHn(SFD_ERR_HN_TERMSUPPLY);
    SFLIB_LogRecord("SFD_TermSupply", 0, 0);
    int32_t b = _sfplySupplyBuf(hn);
    if (!SFBUF_GetTermFlg(hn, b)) {
        SFBUF_SetTermFlg(hn, b, 1);
        hn->exec_req = 1;
    }
    SFLIB_LogRecord("SFD_TermSupply", 1, 0);
    return 0;
}

int32_t SFPLY_IsTermSupply(SFD_HANDLE hn) {
    return SFBUF_GetTermFlg(hn, _sfplySupplyBuf(hn));
}

// What a stop keeps of a handle across its rebuild.
struct SfplyKeep {
    SfdCrePara cp;
    int32_t keep_write;
    int32_t pause_dec;
    SfdCbBlk cb;
    SfdErrFn err_fn;
    void* err_obj;
    SfdUsrTimeFn usrtime_fn;
    void* usrtime_obj;
    SfdExtClockFn ext_fn;
    int32_t ext_wrap;
    void* ext_obj;
    SfdUsrIsSkipFn usr_isskip;
    int32_t speed_num, speed_den;
    int32_t cyc_frames, cyc_vsyncs;
    int32_t limit_ms;
    SfdSeekRec* seek;
    SfdPtsQue vpts;
    SfdReadPackFn readpack_fn;
    void* readpack_obj;
    void* readpack_obj2;
    int32_t ucond[SFD_COND_NUM];
    int32_t mpv_cond[SFPLY_MPV_COND_BYTES / 4];
    int32_t mpv_ncond;
};

// Has to run before the joints and units are destroyed, since it also reads the video decoder's
// conditions and the time-stamp queue from the live handle.
static void _sfplySave(SFD_HANDLE hn, SfplyKeep* k) {
    k->cp = hn->cp;
    k->keep_write = hn->cond[SFD_COND_KEEP_WRITE];
    k->pause_dec = hn->pause_dec;
    k->cb = hn->cb;
    k->err_fn = hn->errinf.func;
    k->err_obj = hn->errinf.obj;
    k->usrtime_fn = hn->tim.usrtime_fn;
    k->usrtime_obj = hn->tim.usrtime_obj;
    k->ext_fn = hn->tim.ext_fn;
    k->ext_wrap = hn->tim.ext_wrap;
    k->ext_obj = hn->tim.ext_obj;
    k->usr_isskip = hn->tim.usr_isskip;
    k->speed_num = hn->tim.speed_num;
    k->speed_den = hn->tim.speed_den;
    k->cyc_frames = hn->tim.cyc_frames;
    k->cyc_vsyncs = hn->tim.cyc_vsyncs;
    k->limit_ms = hn->tim.limit_ms;
    k->seek = (SfdSeekRec*)hn->seek;
    k->vpts = hn->buf[SFD_BUF_VIDEO].pts;
    k->readpack_fn = hn->readpack_fn;
    k->readpack_obj = hn->readpack_obj;
    k->readpack_obj2 = hn->readpack_obj2;
    memcpy(k->ucond, hn->ucond, sizeof(k->ucond));
    k->mpv_ncond = SFMPV_SaveCond(hn, k->mpv_cond, sizeof(k->mpv_cond));
}

// Restores what the stop kept; 0 or the error of keeping the pending write.
static int32_t _sfplyRestore(SFD_HANDLE hn, const SfplyKeep* k) {
    // The user's table fills the working table too, so values that differed only in the working
    // one do not outlive the stop.
    memcpy(hn->cond, k->ucond, sizeof(hn->cond));
    memcpy(hn->ucond, k->ucond, sizeof(hn->ucond));
    SFMPV_RestoreCond(hn, k->mpv_cond, k->mpv_ncond);
    if (k->keep_write) {
        // The input starts afresh: an empty commit, then the end of supply.
        SfdRingWnd wnd;
        int32_t ret = SFTRN_CallTrtTrif(hn, SFD_TRSLOT_INPUT, SFD_TROP_GETWRITE, (intptr_t)&wnd, 0);
        int32_t zero = 0, second = 0;
        if (ret == 0)
            ret = SFTRN_CallTrtTrif(hn, SFD_TRSLOT_INPUT, SFD_TROP_ADDWRITE, (intptr_t)&zero, (intptr_t)&second);
        if (ret == 0)
            ret = SFD_TermSupply(hn);
        if (ret != 0)
            return ret;
    }
    hn->pause_dec = k->pause_dec;
    hn->cb = k->cb;
    // The decoder behind the handle is new, so the callback is installed again through its setter;
    // copying the block changes the handle alone.
    if (hn->cb.mb[1] != 0)
        SFD_SetMbCb(hn, (int32_t)hn->cb.mb[0], (MPV_MBCBFN)hn->cb.mb[1], (int32_t)hn->cb.mb[2]);
    hn->errinf.func = k->err_fn;
    hn->errinf.obj = k->err_obj;
    hn->tim.usrtime_fn = k->usrtime_fn;
    hn->tim.usrtime_obj = k->usrtime_obj;
    hn->tim.ext_fn = k->ext_fn;
    hn->tim.ext_wrap = k->ext_wrap;
    hn->tim.ext_obj = k->ext_obj;
    hn->tim.usr_isskip = k->usr_isskip;
    if (k->speed_num != k->speed_den)
        SFTIM_SetSpeed(hn, k->speed_num, k->speed_den);
    if (k->cyc_frames != 0) {
        hn->tim.cyc_frames = k->cyc_frames;
        hn->tim.cyc_vsyncs = k->cyc_vsyncs;
        hn->tim.cyc_pos = -1;
        hn->tim.cyc_nout = 0;
    }
    if (k->limit_ms != -1)
        hn->tim.limit_ms = k->limit_ms;
    hn->seek = k->seek;
    // Old entries hold addresses in a ring that was rebuilt, so the queue takes back its storage
    // and starts empty.
    if (k->vpts.que != nullptr) {
        SfdPtsQue* q = &hn->buf[SFD_BUF_VIDEO].pts;
        q->que = k->vpts.que;
        q->capacity = k->vpts.capacity;
        SFPTS_ResetPtsQue(q);
    }
    if (k->readpack_fn != nullptr) {
        hn->readpack_fn = k->readpack_fn;
        hn->readpack_obj = k->readpack_obj;
        hn->readpack_obj2 = k->readpack_obj2;
    }
    return 0;
}

// Returns the handle to its stopped, freshly built state. A playing handle first has its audio
// output stopped, and a failure there leaves its state as it was. After that the order is fixed:
// hide the handle, save, destroy joints and units, build, restore.
int32_t SFPLY_Stop(SFD_HANDLE hn) {
    if (hn->stat == SFD_STAT_STOP)
        return 0;
    if (hn->stat == SFD_STAT_PLAYING) {
        int32_t ret = SFTRN_CallTrtTrif(hn, SFD_TRSLOT_AOUT, SFD_TROP_STOP, 0, 0);
        if (ret != 0)
            return ret;
        hn->stat = SFD_STAT_STOP;
        hn->reqstat = SFD_STAT_STOP;
    }
    SFLIB_LockCs();
    // SFD_ExecServer and SFD_IsSvrWait skip this state, so a server pass does not enter a handle
    // that is being taken apart.
    hn->stat = SFD_STAT_NONE;
    hn->reqstat = SFD_STAT_NONE;
    SFLIB_UnlockCs();
    SFPLY_SetResetFlg(1);

    static SfplyKeep keep;  // under the reset flag; too large for the stack of a server thread
    SFLIB_LockCs();
    SfplyKeep* k = &keep;
    _sfplySave(hn, k);
    hn->fhd.processed = 0;
    hn->fhd.hdr_len = 0;
    SFBUF_DestroySj(hn);

    int32_t ret = SFTRN_CallTrSetup(hn, SFD_TROP_DESTROY);
    if (ret != 0) {
        SFLIB_UnlockCs();
        SFPLY_SetResetFlg(0);
        return ret;
    }
    SFD_HANDLE again = sfply_InitHn(&k->cp, 0);
    // The caller goes on using its old pointer, so a rebuild at another address is as bad as none.
    if (again != hn) {
        // The units are gone and the handle cannot be built again: its slot is
        // given back so that it is not lost for good.
        SFLIB_UnlockCs();
        SFLIB_ReleaseSlot(hn);
        SFPLY_SetResetFlg(0);
        return SFLIB_SetErr(nullptr, (int32_t)SFD_ERR_RESET);
    }
    ret = _sfplyRestore(hn, k);
    SFLIB_UnlockCs();
    SFPLY_SetResetFlg(0);
    return ret;
}

int32_t SFD_Stop(SFD_HANDLE hn) {
    if (SFLIB_CheckHn(hn) != 0)
        return _sfplyDeadHn(SFD_ERR_HN_STOP);
    SFLIB_LogRecord("SFD_Stop", 0, 0);
    int32_t ret = SFPLY_Stop(hn);
    hn->exec_req = 1;
    SFLIB_LogRecord("SFD_Stop", 1, ret);
    return ret;
}

int32_t SFD_GetWritePtr(SFD_HANDLE hn, SfdRingWnd* wnd) {
    if (SFLIB_CheckHn(hn) != 0)
        return _sfplyDeadHn(SFD_ERR_HN_GETWRITEPTR);
    return SFTRN_CallTrtTrif(hn, SFD_TRSLOT_INPUT, SFD_TROP_GETWRITE, (intptr_t)wnd, 0);
}

int32_t SFD_AddWritePtr(SFD_HANDLE hn, int32_t count, int32_t second) {
    if (SFLIB_CheckHn(hn) != 0)
        return _sfplyDeadHn(SFD_ERR_HN_ADDWRITEPTR);
    int32_t ret = SFTRN_CallTrtTrif(hn, SFD_TRSLOT_INPUT, SFD_TROP_ADDWRITE, (intptr_t)&count, (intptr_t)&second);
    hn->exec_req = 1;
    return ret;
}

// The end trigger: which outputs must have ended for playback to end.
static int32_t _sfplyIsEtrg(SFD_HANDLE hn) {
    int32_t vplay = hn->cond[SFD_COND_VPLAY], aplay = hn->cond[SFD_COND_APLAY];
    if (vplay == 0 && aplay == 0)
        return 1;
    int32_t v = SFTRN_GetTermFlg(hn, SFD_TRSLOT_VOUT) != 0;
    int32_t a = SFTRN_GetTermFlg(hn, SFD_TRSLOT_AOUT) != 0;
    int32_t res;
    switch (hn->cond[SFD_COND_ETRG]) {
    case 0: res = a && v; break;
    case 1: res = a; break;
    case 2: res = v; break;
    case 3: res = a || v; break;
    default: res = 0; break;
    }
    if (SFTRN_IsSetup(hn, SFD_TRSLOT_DEMUX))
        res = res && SFTRN_GetTermFlg(hn, SFD_TRSLOT_DEMUX) != 0;
    return res;
}

// Playback may start without waiting when display sync or video is off; otherwise dispsync_cnt
// must be nonzero or start_cnt must have reached the draw offset. The end trigger is included so
// that a movie already over is not held back for ever.
static int32_t _sfplyIsStartSync(SFD_HANDLE hn) {
    return hn->cond[SFD_COND_DISP_SYNC] == 0 || hn->cond[SFD_COND_VPLAY] == 0 || hn->tim.dispsync_cnt != 0 ||
           hn->tim.start_cnt >= hn->cond[SFD_COND_DRAW_OFFSET] || _sfplyIsEtrg(hn);
}

// Starts playback when the start condition holds; the state to go to.
static int32_t _sfplyTryPlay(SFD_HANDLE hn) {
    if (!_sfplyIsStartSync(hn))
        return SFD_STAT_PREPEND;
    SFTRN_CallTrtTrif(hn, SFD_TRSLOT_AOUT, SFD_TROP_START, 0, 0);
    return SFD_STAT_PLAYING;
}

// Fixes what preparation found out: streams that never moved a byte are off,
// the clock matches the streams and the end trigger is chosen.
static void _sfplyEndPrep(SFD_HANDLE hn) {
    if (hn->cond[SFD_COND_VPLAY] == 1 && SFBUF_GetWTot(hn, SFD_BUF_VIDEO) == 0 && SFBUF_GetRTot(hn, SFD_BUF_VIDEO) == 0)
        SFSET_SetCond(hn, SFD_COND_VPLAY, 0);
    if (hn->cond[SFD_COND_APLAY] == 1 && SFBUF_GetWTot(hn, SFD_BUF_AUDIO) == 0 && SFBUF_GetRTot(hn, SFD_BUF_AUDIO) == 0)
        SFSET_SetCond(hn, SFD_COND_APLAY, 0);
    int32_t vplay = hn->cond[SFD_COND_VPLAY], aplay = hn->cond[SFD_COND_APLAY];
    SFSEE_FixAvPlay(hn, vplay, aplay);

    // Each clock falls back to the other when its stream is off, and the test is a chain so that
    // with both off it moves once and not back. Audio clock, no sound and an external clock
    // function give vsync first, then the external clock.
    int32_t sync = hn->cond[SFD_COND_SYNC_MODE];
    if (sync == SFD_SYNC_AUDIO && aplay == 0)
        sync = SFD_SYNC_VSYNC;
    else if (sync == SFD_SYNC_VSYNC && vplay == 0)
        sync = SFD_SYNC_AUDIO;
    if (sync == SFD_SYNC_VSYNC && hn->tim.ext_fn != nullptr)
        sync = SFD_SYNC_EXTCLOCK;
    SFSET_SetCond(hn, SFD_COND_SYNC_MODE, sync);

    // A single stream decides the end alone. With both, a nonzero choice stays; 0 is kept only
    // with a usable timer and a nonzero SFD_COND_TST, otherwise it becomes 3.
    int32_t etrg;
    if (aplay && !vplay)
        etrg = 1;
    else if (vplay && !aplay)
        etrg = 2;
    else if (vplay && aplay)
        etrg = hn->cond[SFD_COND_ETRG] != 0 ? hn->cond[SFD_COND_ETRG]
               : !UTY_IsTmrVoid() && hn->cond[SFD_COND_TST] != 0 ? 0
                                                                  : 3;
    else
        etrg = 3;
    SFSET_SetCond(hn, SFD_COND_ETRG, etrg);
}

// The largest time in milliseconds a clock of `unit` ticks per second counts.
static int32_t _sfplyMaxMs(int32_t unit) {
    if (unit < 1000)
        return 2147482647;
    // Dividing before multiplying keeps the product in 32 bits, and the last second is given up as
    // a margin: 90000 ticks give 23860 * 1000 - 1000 = 23859000 ms.
    return 2147483647 / unit * 1000 - 1000;
}

// While the limit condition is -1, the smallest range among the playback clock, the start time's
// unit and, for audio sync, the library clock is stored as the limit, so that playback ends before
// a counter runs over. After that the condition is no longer -1 and the choice is not made again.
static int32_t _sfplyIsLimitTime(SFD_HANDLE hn) {
    const SfdTimRec* t = &hn->tim;
    if (hn->cond[SFD_COND_LIMIT_MS] == -1 && t->pb_ticks != 1) {
        int32_t ms = _sfplyMaxMs(t->pb_ticks);
        const SfdTimeRec* vst = &t->vtime[SFTIM_VTIME_START];
        if (vst->valid && vst->tunit != 1 && _sfplyMaxMs(vst->tunit) < ms)
            ms = _sfplyMaxMs(vst->tunit);
        if (hn->cond[SFD_COND_SYNC_MODE] == SFD_SYNC_AUDIO && _sfplyMaxMs(SFLIB_libwork.clock.vsync_mhz) < ms)
            ms = _sfplyMaxMs(SFLIB_libwork.clock.vsync_mhz);
        SFSET_SetCond(hn, SFD_COND_LIMIT_MS, ms);
    }
    int32_t limit;
    SFD_GetLimitTime(hn, &limit);
    return limit != -1 && SFD_CmpTime(limit, 1000, t->pb_count, t->pb_ticks);
}

// t/u minus `us` microseconds, in ticks u.
static int32_t _sfplyMinusUs(int32_t t, int32_t u, int32_t us) {
    // The product needs 64 bits: 500000 us at 90000 ticks is 45000000000 before the division and
    // 45000 ticks after it, so 180000 becomes 135000.
    return t - (int32_t)((int64_t)us * u / 1000000);
}

static int32_t _sfplyVideoEnough(SFD_HANDLE hn) {
    int32_t data = SFBUF_RingGetDataSiz(hn, SFD_BUF_VIDEO);
    int32_t size = SFBUF_GetRingBufSiz(hn, SFD_BUF_VIDEO);
    // Enough is 80 percent of the ring, compared without division, or the byte count in cond[70],
    // whichever is reached first; a ring of 1000000 bytes needs 800000 at most.
    return (int64_t)data * 10 >= (int64_t)size * 8 || data >= hn->cond[70];
}

// An ended output or buffer may bring no more data, so waiting for a refill could last for ever;
// _sfplyUnderflow therefore neither begins nor keeps a pause then.
static int32_t _sfplyAnyTerm(SFD_HANDLE hn) {
    if (hn->cond[SFD_COND_VPLAY] && SFTRN_GetTermFlg(hn, SFD_TRSLOT_VOUT))
        return 1;
    if (hn->cond[SFD_COND_APLAY] && SFTRN_GetTermFlg(hn, SFD_TRSLOT_AOUT))
        return 1;
    for (int32_t b = 0; b < SFD_BUF_NUM; b++)
        if (hn->buf[b].term)
            return 1;
    return 0;
}

// Pauses playback while the buffers refill and resumes it once they have;
// the result of the pause change.
static int32_t _sfplyUnderflow(SFD_HANDLE hn, int32_t stat) {
    const SfdTimRec* t = &hn->tim;
    int32_t vplay = hn->cond[SFD_COND_VPLAY] == 1, aplay = hn->cond[SFD_COND_APLAY] == 1;
    int32_t ret = 0;
    SFLIB_LockCs();
    if (!hn->plyinf.uf_pause) {
        // cond[68] is the reserve in microseconds below which playback pauses. With the last
        // decoded time at 10.0 s and a reserve of 200000 us the mark is 9.8 s, and a playback time
        // of 9.9 s has passed it.
        int32_t due = _sfplyMinusUs(t->lastdec_count, t->lastdec_ticks, hn->cond[68]);
        // The pause also needs the streams in use to be dry: no audio data, no system data before
        // a demultiplexer, and a video ring that is not filled enough. A user pause, a missing
        // clock or a state other than playing rules it out.
        if (hn->cond[SFD_COND_UF_PAUSE] != 0 && hn->cond[SFD_COND_SYNC_MODE] != SFD_SYNC_NONE && !hn->pause_usr &&
            stat == SFD_STAT_PLAYING && !_sfplyAnyTerm(hn) && (!vplay || hn->plyinf.uf_word[0] != 0) &&
            (!aplay || SFBUF_RingGetDataSiz(hn, SFD_BUF_AUDIO) == 0) &&
            (!SFTRN_IsSetup(hn, SFD_TRSLOT_DEMUX) || SFBUF_RingGetDataSiz(hn, SFD_BUF_SYSTEM) == 0) &&
            (!vplay || !_sfplyVideoEnough(hn)) && t->pb_count > 0 && due > 0 &&
            !SFD_CmpTime(t->pb_count, t->pb_ticks, due, t->lastdec_ticks)) {
            hn->plyinf.uf_count++;
            hn->plyinf.uf_pause = 1;
            ret = SFPL2_Pause(hn, SFPL2_PAUSE);
        }
    } else {
        // Resuming uses its own reserve, cond[69], so the two marks can lie apart to keep the
        // pause from flickering. Once decoding has reached 12.0 s, a reserve of 1000000 us lets a
        // playback time of 9.9 s go on.
        int32_t due = _sfplyMinusUs(t->lastdec_count, t->lastdec_ticks, hn->cond[69]);
        int32_t asize = SFBUF_GetRingBufSiz(hn, SFD_BUF_AUDIO);
        if (_sfplyAnyTerm(hn) || (vplay && _sfplyVideoEnough(hn)) ||
            (aplay && (int64_t)SFBUF_RingGetDataSiz(hn, SFD_BUF_AUDIO) * 10 >= (int64_t)asize * 8) ||
            SFD_CmpTime(t->pb_count, t->pb_ticks, due, t->lastdec_ticks)) {
            hn->plyinf.uf_pause = 0;
            ret = SFPL2_Pause(hn, SFPL2_RESUME);
        }
    }
    SFLIB_UnlockCs();
    return ret;
}

// One pass of the playing state; the state after it.
static int32_t _sfplyPlaying(SFD_HANDLE hn) {
    const SfdTimRec* t = &hn->tim;
    int32_t stat = SFD_STAT_PLAYING;
    int32_t end_time = hn->cond[SFD_COND_END_TIME];
    int32_t in_time = end_time == -4 || t->pb_count < 0 ||
                      SFD_CmpTime(t->pb_count, t->pb_ticks, end_time, hn->cond[SFD_COND_END_TUNIT]);
    int32_t end = !in_time || _sfplyIsEtrg(hn);
    if (!end) {
        int32_t paused = hn->pause_usr || hn->plyinf.uf_pause;
        // A paused clock stands still by intent, so the stagnation and limit tests are left out
        // then; a stop request still ends playback.
        if (!paused && SFTIM_IsStagnant(hn))
            end = 1;
        else if (!paused && t->pb_count >= 0 && _sfplyIsLimitTime(hn))
            end = 1;
        else if (hn->stop_req)
            end = 1;
    }
    // Playback ends only once the audio output has stopped; if that fails, the state stays playing
    // and a later pass tries again.
    if (end && SFTRN_CallTrtTrif(hn, SFD_TRSLOT_AOUT, SFD_TROP_STOP, 0, 0) == 0) {
        stat = SFD_STAT_STOP;
        hn->reqstat = SFD_STAT_PLAYEND;
        SFPLY_MeasureFps(hn);
    }
    // The new state is passed in, so an ending pass cannot begin a pause. When the pause change
    // fails, the end is put off, but reqstat already holds it and a later pass returns it.
    if (_sfplyUnderflow(hn, stat) != 0)
        return stat == SFD_STAT_STOP ? SFD_STAT_PLAYING : stat;
    return hn->reqstat == SFD_STAT_PLAYEND ? SFD_STAT_PLAYEND : stat;
}

static void _sfplyExecOne(SFD_HANDLE hn) {
    if (hn->stat < SFD_STAT_STOP || hn->stat > SFD_STAT_PLAYING || !hn->exec_req)
        return;
    // Cleared before the units run, so a request raised during this pass survives for the next
    // one.
    hn->exec_req = 0;
    if (hn->pause_dec)
        return;
    int64_t t0 = SFTMR_GetTmr(hn);
    if (hn->stat >= SFD_STAT_PREP) {
        for (int32_t s = 0; s < SFD_TRSLOT_NUM; s++)
            if (SFTRN_CallTrtTrif(hn, s, SFD_TROP_EXECSERVER, 0, 0) != 0)
                break;
        SFSEE_ExecServer(hn);
    }
    // A unit that recorded an error has turned the state negative: it stays.
    int32_t stat = hn->stat;
    int32_t req = hn->reqstat;
    int32_t next = stat;
    switch (stat) {
    case SFD_STAT_STOP:
        if (req == SFD_STAT_PREP || req == SFD_STAT_PREPEND || req == SFD_STAT_PLAYING || req == SFD_STAT_PLAYEND)
            next = SFD_STAT_PREP;
        break;
    case SFD_STAT_PREP: {
        // A stream is ready when it is off, prepared or already ended; without the last case a
        // very short movie might never leave preparation.
        int32_t vready = hn->cond[SFD_COND_VPLAY] == 0 || SFTRN_GetPrepFlg(hn, SFD_TRSLOT_VOUT) ||
                         SFTRN_GetTermFlg(hn, SFD_TRSLOT_VOUT);
        int32_t aready = hn->cond[SFD_COND_APLAY] == 0 || SFTRN_GetPrepFlg(hn, SFD_TRSLOT_AOUT) ||
                         SFTRN_GetTermFlg(hn, SFD_TRSLOT_AOUT);
        if (!vready || !aready)
            break;
        // Must come before _sfplyTryPlay, which reads the play and end-trigger conditions fixed
        // here.
        _sfplyEndPrep(hn);
        if (req == SFD_STAT_PREPEND)
            next = SFD_STAT_PREPEND;
        else if (req == SFD_STAT_PLAYING || req == SFD_STAT_PLAYEND)
            next = _sfplyTryPlay(hn);
        break;
    }
    case SFD_STAT_PREPEND:
        if (req == SFD_STAT_PREP)
            next = SFD_STAT_PREP;
        else if (req == SFD_STAT_PLAYING || req == SFD_STAT_PLAYEND)
            next = _sfplyTryPlay(hn);
        break;
    case SFD_STAT_PLAYING:
        next = _sfplyPlaying(hn);
        break;
    default:
        break;
    }
    if (hn->stat > 0)
        hn->stat = next;
    SFTMR_AddTsum(&hn->tmr.tsum[5], SFTMR_GetTmr(hn) - t0);
}

int32_t SFD_ExecOne(SFD_HANDLE hn) {
    if (SFLIB_CheckHn(hn) != 0)
        return _sfplyDeadHn(SFD_ERR_HN_EXECONE);
    SFLIB_LogRecord("SFD_ExecOne", 0, 0);
    _sfplyExecOne(hn);
    SFLIB_LogRecord("SFD_ExecOne", 1, 0);
    return 0;
}

int32_t SFD_ExecServer(void) {
    for (int i = 0; i < SFD_MAX_HN; i++) {
        SFD_HANDLE hn = SFLIB_libwork.hn[i];
        if (hn != nullptr && hn->stat != SFD_STAT_NONE)
            _sfplyExecOne(hn);
    }
    return SFPLY_DecideSvrStat();
}

int32_t SFD_IsHnSvrWait(SFD_HANDLE hn) {
    if (SFLIB_CheckHn(hn) != 0)
        return 1;
    // These are the tests that _sfplyExecOne makes before it works; the two must stay in step, or
    // a waiting server would miss work.
    return hn->stat < SFD_STAT_STOP || hn->stat > SFD_STAT_PLAYING || hn->pause_dec || !hn->exec_req ? 1 : 0;
}

int32_t SFD_IsSvrWait(void) {
    for (int i = 0; i < SFD_MAX_HN; i++) {
        SFD_HANDLE hn = SFLIB_libwork.hn[i];
        if (hn != nullptr && hn->stat != SFD_STAT_NONE && !SFD_IsHnSvrWait(hn))
            return 0;
    }
    return 1;
}

int32_t SFD_IsDemuxEnd(SFD_HANDLE hn) {
    if (SFLIB_CheckHn(hn) != 0 || !SFTRN_IsSetup(hn, SFD_TRSLOT_DEMUX))
        return 0;
    // While preparing, prepared or playing the demultiplexer's own flag decides; after play end
    // the answer is 1, and in stop or an error state it is 0.
    if (hn->stat >= SFD_STAT_PREP && hn->stat <= SFD_STAT_PLAYING)
        return SFTRN_GetTermFlg(hn, SFD_TRSLOT_DEMUX) != 0 ? 1 : 0;
    return hn->stat == SFD_STAT_PLAYEND ? 1 : 0;
}

// Fixes the frame interface of the handle; 0 when the other one is in use
// (which is recorded as an error on the handle).
static int32_t _sfplyFixFrmIf(SFD_HANDLE hn, int32_t kind) {
    if (hn->frm_if != 0 && hn->frm_if != kind) {
        SFLIB_SetErr(hn, (int32_t)SFD_ERR_FRMIF);
        return 0;
    }
    hn->frm_if = kind;
    return 1;
}

// Counts a frame handed out; the first starts the frame-rate measurement.
static void _sfplyCountOut(SFD_HANDLE hn) {
    SFLIB_LockCs();
    if (hn->plyinf.nout == 0)
        hn->tmr.tmr_first = SFTMR_GetTmr(hn);
    hn->plyinf.nout++;
    SFLIB_UnlockCs();
}

int32_t SFD_GetFrm(SFD_HANDLE hn, SfdFrmInf** frm) {
    if (frm != nullptr)
        *frm = nullptr;
    if (SFLIB_CheckHn(hn) != 0)
        return _sfplyDeadHn(SFD_ERR_HN_GETFRM);
    if (frm == nullptr || !_sfplyFixFrmIf(hn, SFPLY_FRMIF_PTR))
        return frm == nullptr ? 0 : (int32_t)SFD_ERR_FRMIF;
    SFLIB_LogRecord("SFD_GetFrm", 0, 0);
    int32_t id = -1;
    int32_t ret = SFTRN_CallTrtTrif(hn, SFD_TRSLOT_VOUT, SFD_TROP_GETREAD, (intptr_t)frm, (intptr_t)&id);
    // Asked again before the release, the same frame is not counted twice.
    if (*frm != nullptr && hn->plyinf.nout == hn->plyinf.nrel)
        _sfplyCountOut(hn);
    SFLIB_LogRecord("SFD_GetFrm", 1, ret);
    return ret;
}

int32_t SFD_RelFrm(SFD_HANDLE hn, SfdFrmInf* frm) {
    if (SFLIB_CheckHn(hn) != 0)
        return _sfplyDeadHn(SFD_ERR_HN_RELFRM);
    if (!_sfplyFixFrmIf(hn, SFPLY_FRMIF_PTR))
        return (int32_t)SFD_ERR_FRMIF;
    SFLIB_LogRecord("SFD_RelFrm", 0, 0);
    SFLIB_LockCs();
    // Capped at the frames handed out: a stray release would otherwise upset the comparison of
    // nout and nrel in SFD_GetFrm.
    if (hn->plyinf.nrel < hn->plyinf.nout)
        hn->plyinf.nrel++;
    SFLIB_UnlockCs();
    int32_t id = -1;
    int32_t ret = SFTRN_CallTrtTrif(hn, SFD_TRSLOT_VOUT, SFD_TROP_ADDREAD, (intptr_t)frm, (intptr_t)&id);
    hn->exec_req = 1;
    SFLIB_LogRecord("SFD_RelFrm", 1, ret);
    return ret;
}

// Gives 1 or 0 and not an error code. Each frame received is counted, without the one-at-a-time
// test of SFD_GetFrm.
int32_t SFD_GetIdFrm(SFD_HANDLE hn, int32_t* id, SfdFrmInf** frm) {
    if (id != nullptr)
        *id = -1;
    if (frm != nullptr)
        *frm = nullptr;
    if (SFLIB_CheckHn(hn) != 0) {
        _sfplyDeadHn(SFD_ERR_HN_GETIDFRM);
        return 0;
    }
    if (id == nullptr || frm == nullptr || !_sfplyFixFrmIf(hn, SFPLY_FRMIF_ID))
        return 0;
    SFLIB_LogRecord("SFD_GetIdFrm", 0, 0);
    SFTRN_CallTrtTrif(hn, SFD_TRSLOT_VOUT, SFD_TROP_GETREAD, (intptr_t)frm, (intptr_t)id);
    int32_t got = *frm != nullptr ? 1 : 0;
    if (got)
        _sfplyCountOut(hn);
    SFLIB_LogRecord("SFD_GetIdFrm", 1, got);
    return got;
}

int32_t SFD_RelIdFrm(SFD_HANDLE hn, int32_t id) {
    if (SFLIB_CheckHn(hn) != 0)
        return _sfplyDeadHn(SFD_ERR_HN_RELIDFRM);
    if (!_sfplyFixFrmIf(hn, SFPLY_FRMIF_ID))
        return (int32_t)SFD_ERR_FRMIF;
    SFLIB_LogRecord("SFD_RelIdFrm", 0, 0);
    SFLIB_LockCs();
    hn->plyinf.nrel++;
    SFLIB_UnlockCs();
    int32_t ret = SFTRN_CallTrtTrif(hn, SFD_TRSLOT_VOUT, SFD_TROP_ADDREAD, 0, (intptr_t)&id);
    hn->exec_req = 1;
    SFLIB_LogRecord("SFD_RelIdFrm", 1, ret);
    return ret;
}

int32_t SFD_SetSpeedRational(SFD_HANDLE hn, int32_t speed, int32_t base) {
    if (SFLIB_CheckHn(hn) != 0)
        return _sfplyDeadHn(SFD_ERR_HN_SETSPEED);
    // The clock and the audio output get the same ratio, or sound and picture would drift apart;
    // 1500 over 1000 plays at one and a half times.
    SFTIM_SetSpeed(hn, speed, base);
    SFAOAP_SetSpeed(hn, speed, base);
    return 0;
}

// In thousandths: 1000 is normal speed and 500 half.
int32_t SFD_SetSpeed(SFD_HANDLE hn, int32_t speed) {
    return SFD_SetSpeedRational(hn, speed, 1000);
}

int32_t SFD_SetAudioCh(SFD_HANDLE hn, int32_t ch) {
    if (SFLIB_CheckHn(hn) != 0)
        return _sfplyDeadHn(SFD_ERR_HN_SETAUDIOCH);
    return SFD_SetCond(hn, 30, ch);
}

int32_t SFD_SetVideoCh(SFD_HANDLE hn, int32_t ch) {
    if (SFLIB_CheckHn(hn) != 0)
        return _sfplyDeadHn(SFD_ERR_HN_SETVIDEOCH);
    return SFD_SetCond(hn, 29, ch);
}
