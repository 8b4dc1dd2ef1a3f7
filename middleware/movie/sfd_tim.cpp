// Playback clock of the movie player core, measurement timer and concatenation.
#include "middleware/movie/sfd_tim.h"

#include <cstring>

#include "middleware/kdx/kel_crs.h"
#include "middleware/movie/sfd_ply.h"
#include "middleware/movie/uty.h"

// Keeps a playback clock per handle and decides from it when frames are due. SFD_VbIn advances the
// vsync time, SFTIM_UpdateTime asks the source chosen by the sync mode and stores the reading, and
// the getters and SFTIM_IsExecTime work from that stored pair. Times are (count, ticks) pairs
// meaning count / ticks seconds, where ticks of 1 also marks a clock without a usable reading.
// Other parts pace cyclic output, convert time codes, measure elapsed time and track concatenated
// files. The library lock guards clock updates, while the concatenation totals and sample queue
// have their own lock.
const int32_t SFTIM_prate[SFD_PRATE_NUM] = {1, 23976, 24000, 25000, 29970, 30000, 50000, 59940, 60000};

static int64_t sftmr_unit;

enum : uint32_t {
    SFD_ERR_HN_GETPLAYFPS = 0xFF000118u,
    SFD_ERR_HN_GETFPS = 0xFF00011Bu,
    SFD_ERR_HN_GETTIME = 0xFF000121u,
    SFD_ERR_HN_OUTUSRFRMSYNC = 0xFF000122u,
    SFD_ERR_HN_SETUSRTIMEFN = 0xFF000123u,
    SFD_ERR_HN_SETUSRISSKIPFN = 0xFF000124u,
    SFD_ERR_HN_OUTDISPSYNC = 0xFF000125u,
    SFD_ERR_HN_ISDRAWTIME = 0xFF000126u,
    SFD_ERR_HN_GETTIMEAFTERSEEK = 0xFF000127u,
    SFD_ERR_HN_GETNOWTIME = 0xFF000128u,
    SFD_ERR_HN_SETEXTCLOCKFN = 0xFF000129u,
    SFD_ERR_HN_UPDATETIME = 0xFF00012Au,
    SFD_ERR_HN_SETCYCLIC = 0xFF00012Bu,
    SFD_ERR_HN_SETCONCATPLAY = 0xFF000161u,
    SFD_ERR_HN_GETTIMEPERFILE = 0xFF000162u
};

// The error goes to a null handle because the one passed in failed its check.
static int32_t _sftimDeadHn(uint32_t code) {
    return SFLIB_SetErr(nullptr, (int32_t)code);
}

static SfdLibClock* _sftimLib(void) {
    return &SFLIB_libwork.clock;
}

// Returns 1 when t1/u1 is at or before t2/u2. Cross-multiplying in 64 bits avoids rounding and
// overflow, but the result is right only for positive tick rates. For 1000/29970 against 200/5994
// both products are 5994000, so equal times count as reached.
int32_t SFD_CmpTime(int32_t t1, int32_t u1, int32_t t2, int32_t u2) {
    return (int64_t)u2 * t1 <= (int64_t)t2 * u1 ? 1 : 0;
}

// count * mul / div in 64 bits, clamped to 32 bits; 0 for a divisor of 0.
static int32_t _sftimScale(int64_t count, int64_t mul, int64_t div) {
    if (div == 0)
        return 0;
    // The multiplication comes first to keep precision; the quotient truncates toward zero.
    int64_t v = count * mul / div;
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return (int32_t)v;
}

void SFTIM_InitLib(int32_t vsync_mhz) {
    SfdLibClock* lc = _sftimLib();
    // A missing rate would leave the clock without ticks; assume 60 Hz.
    if (vsync_mhz <= 0)
        vsync_mhz = 60000;
    lc->vbcount = 0;
    lc->zero = 0;
    lc->vsync_mhz = vsync_mhz;
    // Rates are in thousandths of a hertz. Dividing both parts by 10 keeps counts small without
    // losing accuracy: 59940 becomes 100 ticks per vsync at 5994 ticks per second. A rate not
    // divisible by 10 keeps 1000 ticks per vsync.
    if (vsync_mhz % 10 == 0) {
        lc->vb_tps = vsync_mhz / 10;
        lc->vb_tick = 100;
    } else {
        lc->vb_tps = vsync_mhz;
        lc->vb_tick = 1000;
    }
    sftmr_unit = 0;
}

void SFTIM_FinishLib(void) {
    sftmr_unit = 0;
}

// Besides the zeroed fields, several need sentinels: -5 means nothing recorded yet, -1 means
// unset, and the largest integer lets the first measured interval become the minimum.
void SFTIM_InitHn(SFD_HANDLE hn) {
    SfdTimRec* t = &hn->tim;
    memset(t, 0, sizeof(*t));
    static const int32_t vtime0[SFTIM_NUM_VTIME] = {2147483647, -1, -1, 0, -1, 2147483647};
    for (int i = 0; i < SFTIM_NUM_VTIME; i++) {
        t->vtime[i].time = vtime0[i];
        t->vtime[i].tunit = 1;
    }
    t->vpts_base = -1;
    t->astart_pts = -1;
    t->smpl_rate = 1;
    t->lastout_count = -5;
    t->lastout_ticks = 1;
    t->lastdec_count = -5;
    t->lastdec_ticks = 1;
    t->pb_count = -1;
    t->pb_ticks = 1;
    t->itime.last = -5;
    t->itime.interval = 2147483647;
    t->itime.max = 0;
    t->itime.min = 2147483647;
    t->speed_num = 1;
    t->speed_den = 1;
    t->disp_ticks = 1;
    // Starts above the limits used in SFTIM_IsExecTime, so the first close decision is made afresh
    // instead of repeating an earlier result.
    t->due_nclear = 100;
    t->due_lastcnt_t = -1;
    t->due_undec_res = 0;
    t->due_undec_t = -1;
    t->start_cnt = -1;
    t->ext_last = -5;
    t->ext_ticks = 1;
    SFTST_Create(&t->tst);
    t->cyc_pos = -1;
    t->limit_ms = -1;
}

// Time advances only while playing with neither kind of pause set. Both the vsync and the external
// clock obey this.
static int _sftimClockRuns(SFD_HANDLE hn) {
    return hn->stat == SFD_STAT_PLAYING && !hn->pause_usr && !hn->plyinf.uf_pause;
}

static int _sftimRegularState(SFD_HANDLE hn) {
    int32_t s = hn->stat;
    return s == 4 || s == -4 || s == 6 || s == -6;
}

static void _sftimClockVsync(SFD_HANDLE hn, int32_t* count, int32_t* ticks) {
    *count = hn->tim.vbtime;
    *ticks = _sftimLib()->vb_tps;
}

static void _sftimClockUsrTime(SFD_HANDLE hn, int32_t* count, int32_t* ticks) {
    if (hn->tim.usrtime_fn == nullptr) {
        *count = -2;
        *ticks = 1;
        return;
    }
    hn->tim.usrtime_fn(hn->tim.usrtime_obj, count, ticks);
}

// Accumulates the differences between readings, so the playback count starts at 0 whatever the
// external clock shows.
static void _sftimClockExt(SFD_HANDLE hn, int32_t* count, int32_t* ticks) {
    SfdTimRec* t = &hn->tim;
    if (t->ext_fn == nullptr) {
        *count = -2;
        *ticks = 1;
        return;
    }
    int32_t reading = 0, eticks = 1;
    t->ext_fn(t->ext_obj, &reading, &eticks);
    // The first reading only sets the base. While paused, ext_last still follows the clock, so
    // paused time is left out on resume.
    if (_sftimClockRuns(hn) && t->ext_last != -5) {
        int32_t d = (int32_t)((uint32_t)reading - (uint32_t)t->ext_last);
        // A reading that wrapped past its wrap value restarts at 0.
        if (d < 0)
            d = (int32_t)((uint32_t)d + (uint32_t)t->ext_wrap + 1u);
        t->ext_acc += d;
    }
    t->ext_last = reading;
    t->ext_ticks = eticks;
    *count = t->ext_acc;
    *ticks = eticks;
}

// Asks the clock function of the current mode.
static void _sftimAskClock(SFD_HANDLE hn, int32_t* count, int32_t* ticks) {
    // Outside these four states the time is (-1, 1). A mode without a usable source gives (-2, 1),
    // so callers can tell the two apart.
    if (!_sftimRegularState(hn)) {
        *count = -1;
        *ticks = 1;
        return;
    }
    int32_t mode = hn->cond[SFD_COND_SYNC_MODE];
    SfdTimeFn fn = mode >= 0 && mode < SFD_SYNC_NUM ? hn->tim.timefn[mode] : nullptr;
    switch (mode) {
    case SFD_SYNC_VSYNC:
        _sftimClockVsync(hn, count, ticks);
        return;
    case SFD_SYNC_USRTIME:
        _sftimClockUsrTime(hn, count, ticks);
        return;
    case SFD_SYNC_EXTCLOCK:
        _sftimClockExt(hn, count, ticks);
        return;
    case SFD_SYNC_AUDIO:
        // Only the audio mode calls a function registered through SFTIM_SetTimeFn; the other modes
        // use the clocks above.
        if (fn != nullptr) {
            fn(hn, count, ticks);
            return;
        }
        break;
    default:
        break;
    }
    *count = -2;
    *ticks = 1;
}

void SFTIM_UpdateTime(SFD_HANDLE hn) {
    SfdTimRec* t = &hn->tim;
    SFLIB_LockCs();
    int32_t count, ticks;
    _sftimAskClock(hn, &count, &ticks);
    if (count != t->pb_count || ticks != t->pb_ticks) {
        t->pb_count = count;
        t->pb_ticks = ticks;
        // Remembers when the reading last changed, on the time base that SFTIM_IsStagnant will
        // use. Both must test the same condition, or the elapsed time would mix two units.
        t->change_moment = hn->cond[SFD_COND_UPDATE_VB] == 1 ? t->vbtime : t->ext_acc;
    }
    SFLIB_UnlockCs();
    hn->exec_req = 1;
}

// Call once per vsync. The lock is held across the loop and SFTIM_UpdateTime takes it again, so it
// must allow nested entry by the same thread.
void SFD_VbIn(void) {
    SFLIB_LockCs();
    SfdLibClock* lc = _sftimLib();
    lc->vbcount++;
    for (int i = 0; i < SFD_MAX_HN; i++) {
        SFD_HANDLE hn = SFLIB_libwork.hn[i];
        if (hn == nullptr || hn->stat == SFD_STAT_NONE)
            continue;
        SfdTimRec* t = &hn->tim;
        // Speed is applied by scaling the step: at 3/2 speed 100 ticks become 150. The tick rate
        // stays the same, so readers need no correction.
        int32_t step = t->speed_den != 0 ? _sftimScale(lc->vb_tick, t->speed_num, t->speed_den) : lc->vb_tick;
        if (_sftimClockRuns(hn)) {
            t->vbtime += step;
            if (t->cyc_frames != 0 && t->cyc_pos != -1) {
                // The cycle position runs from 0 to cyc_vsyncs - 1 and clears the output count
                // when it restarts. It stays at -1 until SFTIM_ExecCyclicFrameOutput first asks
                // for a frame.
                if (t->cyc_pos + 1 < t->cyc_vsyncs) {
                    t->cyc_pos++;
                } else {
                    t->cyc_pos = 0;
                    t->cyc_nout = 0;
                }
            }
        }
        // Advances the substitute clock that SFTIM_IsExecTime uses while the real one has no
        // reading.
        if (t->start_cnt != -1 && hn->reqstat == SFD_STAT_PLAYING)
            t->start_cnt += step;
        if (hn->cond[SFD_COND_UPDATE_VB] == 1)
            SFTIM_UpdateTime(hn);
    }
    SFLIB_UnlockCs();
}

void SFD_VbOut(void) {
}

int32_t SFD_GetTime(SFD_HANDLE hn, int32_t* count, int32_t* ticks) {
    if (SFLIB_CheckHn(hn) != 0) {
        *count = -1;
        *ticks = 1;
        return _sftimDeadHn(SFD_ERR_HN_GETTIME);
    }
    const SfdTimRec* t = &hn->tim;
    int32_t c = t->pb_count, u = t->pb_ticks;
    const SfdTimeRec* vst = &t->vtime[SFTIM_VTIME_START];
    // Ticks of 1 mark a clock that is not running, so its count passes through without a start
    // offset. Otherwise the start time is added, directly when the tick rates match and converted
    // from the video start time when they do not.
    if (u != 1) {
        if (u == t->start_ticks)
            c += t->start_count;
        else if (vst->valid && vst->tunit > 0)
            c += _sftimScale(vst->time, u, vst->tunit);
    }
    *count = c;
    *ticks = u;
    return 0;
}

// Gives the stored reading without the start offset that SFD_GetTime adds.
int32_t SFD_GetTimeAfterSeek(SFD_HANDLE hn, int32_t* count, int32_t* ticks) {
    if (SFLIB_CheckHn(hn) != 0) {
        *count = -1;
        *ticks = 1;
        return _sftimDeadHn(SFD_ERR_HN_GETTIMEAFTERSEEK);
    }
    SFTIM_GetTime(hn, count, ticks);
    return 0;
}

int32_t SFD_GetNowTime(SFD_HANDLE hn, int32_t* count, int32_t* ticks) {
    if (SFLIB_CheckHn(hn) != 0) {
        *count = -1;
        *ticks = 1;
        return _sftimDeadHn(SFD_ERR_HN_GETNOWTIME);
    }
    SFLIB_LockCs();
    // Asks the source now and leaves the stored playback time alone. In external clock mode the
    // call still moves that clock's accumulator.
    _sftimAskClock(hn, count, ticks);
    SFLIB_UnlockCs();
    return 0;
}

// Updates only handles whose UPDATE_VB condition is 0, since SFD_VbIn updates those with 1. A null
// handle means every live handle.
int32_t SFD_UpdateTime(SFD_HANDLE hn) {
    if (hn != nullptr) {
        if (SFLIB_CheckHn(hn) != 0)
            return _sftimDeadHn(SFD_ERR_HN_UPDATETIME);
        if (hn->cond[SFD_COND_UPDATE_VB] == 0)
            SFTIM_UpdateTime(hn);
        return 0;
    }
    SFLIB_LockCs();
    for (int i = 0; i < SFD_MAX_HN; i++) {
        SFD_HANDLE h = SFLIB_libwork.hn[i];
        if (h != nullptr && h->stat != SFD_STAT_NONE && h->cond[SFD_COND_UPDATE_VB] == 0)
            SFTIM_UpdateTime(h);
    }
    SFLIB_UnlockCs();
    return 0;
}

void SFTIM_IsExecTime(SFD_HANDLE hn, int32_t count, int32_t ticks, int32_t* result, int32_t offset) {
    SfdTimRec* t = &hn->tim;
    const SfdLibClock* lc = _sftimLib();
    int32_t mode = hn->cond[SFD_COND_SYNC_MODE];
    if (mode == SFD_SYNC_NONE) {
        *result = 1;
        return;
    }
    // The clock has no reading yet. The first frame asked about is due at once and starts the
    // substitute count; later frames are compared with the vsync ticks counted since.
    if (t->pb_ticks == 1) {
        if (t->start_cnt < 0) {
            t->start_cnt = 0;
            *result = 1;
        } else {
            *result = SFD_CmpTime(count, ticks, t->start_cnt, lc->vb_tps);
        }
        return;
    }
    int32_t u = t->pb_ticks;
    // The offset is in thousandths of a vsync: at 60000 and 6000 ticks per second, 1000 adds 1000
    // * 6000 / 60000 = 100 ticks, one vsync.
    int32_t now = t->pb_count + _sftimScale(offset, u, lc->vsync_mhz);
    if (mode == SFD_SYNC_VSYNC) {
        *result = SFD_CmpTime(count, ticks, now, u);
        return;
    }
    // The tolerance is in units of 1/10000 second. Frames later than now + g are not due, frames
    // at or before now - g are due, and those between need the decision below.
    int32_t g = _sftimScale(u, hn->cond[SFD_COND_DUE_TOL], 10000);
    if (!SFD_CmpTime(count, ticks, now + g, u)) {
        *result = 0;
        return;
    }
    if (SFD_CmpTime(count, ticks, now - g, u)) {
        // Counts each clearly due frame once, however often it is polled, and leaves out the frame
        // whose close decision was the last one.
        if (count != t->due_undec_t && count != t->due_lastcnt_t) {
            t->due_nclear++;
            t->due_lastcnt_t = count;
        }
        *result = 1;
        return;
    }
    // Within the tolerance: decide afresh only after clear decisions, so that
    // a frame near the clock does not flip between due and not due.
    int32_t code = hn->mvinf.frate_code;
    // For 23.976 and 24 frames per second on a 59.94 Hz display at normal speed, two clearly due
    // frames are needed before a new close decision; otherwise one is enough.
    int32_t limit = lc->vsync_mhz == 59940 && (code == 1 || code == 2) && t->speed_num == t->speed_den ? 1 : 0;
    int32_t res = t->due_nclear > limit ? SFD_CmpTime(count, ticks, now, u) : t->due_undec_res;
    // Resetting the count makes repeated polls of this frame return the same answer until it is
    // clearly due.
    t->due_nclear = 0;
    t->due_undec_res = res;
    t->due_undec_t = count;
    *result = res;
}

// With display sync on, frames are handed out without waiting and SFD_IsDrawTime does the timing;
// with it off the roles are reversed, so the wait is not applied twice.
int32_t SFTIM_IsGetFrmTimeTunit(SFD_HANDLE hn, int32_t count, int32_t ticks) {
    if (hn->cond[SFD_COND_DISP_SYNC] == 1)
        return 1;
    int32_t res;
    SFTIM_IsExecTime(hn, count, ticks, &res, hn->cond[SFD_COND_FRM_OFFSET]);
    return res;
}

int32_t SFTIM_IsGetFrmTime(SFD_HANDLE hn, const SfdFrmInf* frm) {
    return SFTIM_IsGetFrmTimeTunit(hn, frm->time, frm->tunit);
}

int32_t SFD_IsDrawTime(SFD_HANDLE hn, int32_t count, int32_t ticks, int32_t* result) {
    if (SFLIB_CheckHn(hn) != 0) {
        *result = 0;
        return _sftimDeadHn(SFD_ERR_HN_ISDRAWTIME);
    }
    if (hn->cond[SFD_COND_DISP_SYNC] == 0)
        *result = 1;
    else if (hn->reqstat == SFD_STAT_PLAYING)
        SFTIM_IsExecTime(hn, count, ticks, result, hn->cond[SFD_COND_DRAW_OFFSET]);
    else
        *result = 0;
    return 0;
}

int32_t SFD_OutDispSync(SFD_HANDLE hn, int32_t count, int32_t ticks) {
    if (SFLIB_CheckHn(hn) != 0)
        return _sftimDeadHn(SFD_ERR_HN_OUTDISPSYNC);
    hn->tim.dispsync_cnt++;
    hn->tim.disp_count = count;
    hn->tim.disp_ticks = ticks;
    hn->exec_req = 1;
    return 0;
}

int32_t SFD_OutUsrFrmSync(SFD_HANDLE hn) {
    if (SFLIB_CheckHn(hn) != 0)
        return _sftimDeadHn(SFD_ERR_HN_OUTUSRFRMSYNC);
    hn->tim.usrfrm_cnt++;
    hn->exec_req = 1;
    return 0;
}

int32_t SFD_SetUsrTimeFn(SFD_HANDLE hn, SfdUsrTimeFn fn, void* obj) {
    if (SFLIB_CheckHn(hn) != 0)
        return _sftimDeadHn(SFD_ERR_HN_SETUSRTIMEFN);
    hn->tim.usrtime_fn = fn;
    hn->tim.usrtime_obj = obj;
    return 0;
}

int32_t SFD_SetExtClockFn(SFD_HANDLE hn, SfdExtClockFn fn, int32_t wrap, void* obj) {
    if (SFLIB_CheckHn(hn) != 0)
        return _sftimDeadHn(SFD_ERR_HN_SETEXTCLOCKFN);
    // Clearing the function also clears its wrap value and object, so no stale pointer is kept.
    hn->tim.ext_fn = fn;
    hn->tim.ext_wrap = fn != nullptr ? wrap : 0;
    hn->tim.ext_obj = fn != nullptr ? obj : nullptr;
    return 0;
}

int32_t SFD_SetUsrIsSkipFn(SFD_HANDLE hn, SfdUsrIsSkipFn fn) {
    if (SFLIB_CheckHn(hn) != 0)
        return _sftimDeadHn(SFD_ERR_HN_SETUSRISSKIPFN);
    hn->tim.usr_isskip = fn;
    return 0;
}

static int32_t _sftimPrate(SFD_HANDLE hn) {
    // The bounds keep stream codes inside the rate table, and code 0 counts as unknown. Rates are
    // in thousandths of a frame per second, with -1 for unknown.
    int32_t code = hn->mvinf.frate_code;
    return code >= 1 && code < SFD_PRATE_NUM ? SFTIM_prate[code] : -1;
}

int32_t SFD_GetFps(SFD_HANDLE hn, int32_t* fps) {
    if (SFLIB_CheckHn(hn) != 0) {
        *fps = 0;
        return _sftimDeadHn(SFD_ERR_HN_GETFPS);
    }
    *fps = _sftimPrate(hn);
    return 0;
}

int32_t SFD_GetPlayFps(SFD_HANDLE hn, int32_t* fps) {
    if (SFLIB_CheckHn(hn) != 0) {
        *fps = 0;
        return _sftimDeadHn(SFD_ERR_HN_GETPLAYFPS);
    }
    int32_t r = _sftimPrate(hn);
    *fps = r < 0 ? r : _sftimScale(r, hn->tim.speed_num, hn->tim.speed_den);
    return 0;
}

int32_t SFD_SetCyclicFrameOutput(SFD_HANDLE hn, int32_t frames, int32_t vsyncs) {
    if (SFLIB_CheckHn(hn) != 0)
        return _sftimDeadHn(SFD_ERR_HN_SETCYCLIC);
    SFLIB_LockCs();
    hn->tim.cyc_frames = frames;
    hn->tim.cyc_vsyncs = vsyncs;
    // Restarts the cycle at the next output request. Zero frames turns pacing off, and
    // SFTIM_ExecCyclicFrameOutput then lets every frame through.
    if (frames != 0) {
        hn->tim.cyc_pos = -1;
        hn->tim.cyc_nout = 0;
    }
    SFLIB_UnlockCs();
    return 0;
}

int32_t SFD_CalcCycleFromFps(int32_t fps, int32_t* frames, int32_t* vsyncs) {
    if (fps <= 0) {
        *frames = 0;
        *vsyncs = 0;
        return 0;
    }
    // The ratio is vsyncs per frame, and the bands map it to a small repeating pattern. On a 60 Hz
    // display 24000 gives 2.5, so 2 frames per 5 vsyncs; 25000 gives 2.4, so 5 per 12; 50000 gives
    // 1.2, so 5 per 6.
    double x = (double)_sftimLib()->vsync_mhz / (double)fps;
    int32_t f, v;
    if (x < 0.4) {
        f = (int32_t)(1.0 / x + 0.5);
        v = 1;
    } else if (x < 0.75) {
        f = 2;
        v = 1;
    } else if (x < 1.1) {
        f = 1;
        v = 1;
    } else if (x < 1.5) {
        f = 5;
        v = 6;
    } else if (x < 2.2) {
        f = 1;
        v = 2;
    } else if (x < 2.45) {
        f = 5;
        v = 12;
    } else if (x < 2.75) {
        f = 2;
        v = 5;
    } else if (x < 3.5) {
        f = 1;
        v = 3;
    } else {
        f = 1;
        v = (int32_t)(x + 0.5);
    }
    *frames = f;
    *vsyncs = v;
    return 0;
}

int32_t SFTIM_ExecCyclicFrameOutput(SFD_HANDLE hn) {
    SfdTimRec* t = &hn->tim;
    if (t->cyc_frames == 0)
        return 1;
    SFLIB_LockCs();
    if (t->cyc_pos == -1) {
        t->cyc_pos = 0;
        t->cyc_nout = 0;
    }
    // A frame may go out when the share of vsyncs passed has caught up with the share of frames
    // output. With 2 frames per 5 vsyncs, output happens at positions 0 and 3: 0 >= 0, then 3 * 2
    // >= 1 * 5.
    int32_t ok = (int64_t)t->cyc_pos * t->cyc_frames >= (int64_t)t->cyc_nout * t->cyc_vsyncs ? 1 : 0;
    if (ok)
        t->cyc_nout++;
    SFLIB_UnlockCs();
    return ok;
}

int32_t SFD_SetLimitTime(SFD_HANDLE hn, int32_t ms) {
    if (SFLIB_CheckHn(hn) != 0)
        return -1;
    hn->tim.limit_ms = ms;
    return 0;
}

// Of the handle's limit and the condition's limit the smaller wins, and -1 in either means no
// limit from that side.
int32_t SFD_GetLimitTime(SFD_HANDLE hn, int32_t* ms) {
    if (SFLIB_CheckHn(hn) != 0) {
        *ms = -1;
        return -1;
    }
    int32_t a = hn->cond[SFD_COND_LIMIT_MS], b = hn->tim.limit_ms;
    if (a == -1)
        *ms = b;
    else if (b == -1)
        *ms = a;
    else
        *ms = a < b ? a : b;
    return 0;
}

int32_t SFD_SetConcatPlay(SFD_HANDLE hn) {
    if (SFLIB_CheckHn(hn) != 0)
        return _sftimDeadHn(SFD_ERR_HN_SETCONCATPLAY);
    return SFD_SetCond(hn, SFD_COND_CONCAT, 1);
}

void SFTIM_SetSpeed(SFD_HANDLE hn, int32_t num, int32_t den) {
    // A zero or negative base would stop or reverse the clock arithmetic.
    if (den <= 0 || num < 0)
        return;
    hn->tim.speed_num = num;
    hn->tim.speed_den = den;
}

void SFTIM_GetSpeed(SFD_HANDLE hn, int32_t* num, int32_t* den) {
    *num = hn->tim.speed_num;
    *den = hn->tim.speed_den;
}

// A mode outside the table is ignored, which keeps the write inside the array.
void SFTIM_SetTimeFn(SFD_HANDLE hn, SfdTimeFn fn, int32_t mode) {
    if (mode >= 0 && mode < SFD_SYNC_NUM)
        hn->tim.timefn[mode] = fn;
}

void SFTIM_GetTime(SFD_HANDLE hn, int32_t* count, int32_t* ticks) {
    *count = hn->tim.pb_count;
    *ticks = hn->tim.pb_ticks;
}

int32_t SFTIM_IsVideoTerm(SFD_HANDLE hn) {
    const SfdTimRec* t = &hn->tim;
    // With no picture decoded there is nothing to wait for, so the video counts as ended.
    if (hn->plyinf.ndec == 0)
        return 1;
    if (t->lastout_count == -5)
        return 0;
    // The last frame is given two frame times at 59.94 Hz, about 33 ms, before the video counts as
    // ended. At 29970 ticks that adds 1000.
    int32_t end = t->lastout_count + _sftimScale(t->lastout_ticks, 2000, 59940);
    return SFD_CmpTime(end, t->lastout_ticks, t->pb_count, t->pb_ticks);
}

// Reports an error when the playback time has not changed for more than the set number of seconds.
// Division drops fractions, so a limit of 5 trips at 6 full seconds. The check is off when audio
// is off or the limit is 0.
int32_t SFTIM_IsStagnant(SFD_HANDLE hn) {
    const SfdTimRec* t = &hn->tim;
    int32_t limit = hn->cond[SFD_COND_STAGNANT_SEC];
    if (hn->cond[SFD_COND_APLAY] == 0 || limit == 0)
        return 0;
    int32_t elapsed;
    if (hn->cond[SFD_COND_UPDATE_VB] == 1)
        elapsed = _sftimLib()->vb_tps > 0 ? (t->vbtime - t->change_moment) / _sftimLib()->vb_tps : 0;
    else
        elapsed = t->ext_ticks > 0 ? (t->ext_acc - t->change_moment) / t->ext_ticks : 0;
    if (elapsed <= limit)
        return 0;
    SFLIB_SetErr(hn, (int32_t)SFD_ERR_STAGNANT);
    return 1;
}

void SFTIM_GetTimeOneFrmVideo(SFD_HANDLE hn, int32_t* count, int32_t* ticks) {
    int32_t r = _sftimPrate(hn);
    // An unknown rate yields a length of 0 with a usable divisor, so the step in SFTIM_Pause then
    // moves nothing.
    if (r < 0) {
        *count = 0;
        *ticks = 29970;
    } else {
        *count = 1000;
        *ticks = r;
    }
}

void SFTIM_Pause(SFD_HANDLE hn, int32_t kind) {
    if (kind != 2)
        return;
    SfdTimRec* t = &hn->tim;
    int32_t count, ticks;
    SFTIM_GetTimeOneFrmVideo(hn, &count, &ticks);
    SFLIB_LockCs();
    int32_t vb = _sftimScale(count, _sftimLib()->vb_tps, ticks);
    t->vbtime += vb;
    if (t->start_cnt >= 0)
        t->start_cnt += vb;
    t->ext_acc += _sftimScale(count, t->ext_ticks, ticks);
    SFLIB_UnlockCs();
}

void SFTIM_UpdateItime(SfdItime* rec, int32_t t) {
    if (rec->last == -5) {
        rec->last = t;
        return;
    }
    if (t == rec->last)
        return;
    int32_t d = t - rec->last;
    rec->last = t;
    if (d > rec->max)
        rec->max = d;
    if (d < rec->min)
        rec->min = d;
    // The estimate grows or settles at once but shrinks slowly, so one short gap has little
    // effect. From 100, a gap of 60 gives 100 - 40 / 8 = 95, while a gap of 95 or 120 is taken
    // directly.
    if (rec->interval != 2147483647 && d < rec->interval - 7)
        rec->interval -= (rec->interval - d) / 8;
    else
        rec->interval = d;
}

// Predicts the next event from the usual interval, then from the longest one seen once that has
// passed. When both are past, the largest integer means no prediction.
int32_t SFTIM_GetNextItime(const SfdItime* rec, int32_t t) {
    int64_t c = (int64_t)rec->last + rec->interval;
    int64_t b = (int64_t)rec->last + rec->max;
    if (t < c)
        return (int32_t)(c > INT32_MAX ? INT32_MAX : c);
    if (t < b)
        return (int32_t)b;
    return 2147483647;
}

// Frame count from the drop-frame formula with frames per minute `fpm`, per
// hour `fph` and per second `fps`.
static int32_t _sftimTcDrop(const SfdTcode* tc, int32_t k, int32_t fpm, int32_t fph, int32_t fps) {
    // Two frame numbers are dropped per minute except in every tenth. At 29.97, 00:01:00:02 gives
    // 1798 + 2 = 1800 frames, which at k = 100 is 180000/2997, about 60.06 seconds.
    int32_t frames = tc->minutes * fpm + tc->hours * fph + tc->seconds * fps + (tc->minutes / 10) * 2 + tc->pictures +
                     tc->add_pictures;
    return k * frames + tc->fields * (k / 2);
}

static int32_t _sftimTcPlain(const SfdTcode* tc, int32_t ticks, int32_t k) {
    return tc->seconds * ticks + (tc->pictures + tc->add_pictures) * k + tc->hours * ticks * 3600 +
           tc->minutes * ticks * 60 + tc->fields * (k / 2);
}

int32_t SFTIM_Tc2Time(const SfdTcode* tc, int32_t* count, int32_t* ticks) {
    int32_t code = tc->rate_code;
    if (code <= 0 || code >= SFD_PRATE_NUM) {
        *count = 0;
        *ticks = 1;
        return SFLIB_SetErr(nullptr, (int32_t)SFD_ERR_TCODE);
    }
    int32_t r = SFTIM_prate[code];
    // Dividing by 4 for 23.976 and by 10 for the others keeps the tick rate exact while a frame
    // remains a whole k ticks: 250 at 5994, or 100 at 2997 for 29.97.
    int32_t b = code == 1 ? 4 : 10;
    int32_t k = 1000 / b;
    int drop = tc->drop != 0;
    // 23.976, 29.97 and 59.94 count in nominal 24, 30 and 60 frames.
    int32_t nominal = code == 1 ? 24 : code == 4 ? 30 : code == 7 ? 60 : 0;
    if (nominal == 0) {
        *ticks = r / b;
        *count = _sftimTcPlain(tc, *ticks, k);
    } else if (!drop) {
        *count = _sftimTcPlain(tc, nominal * 1000 / b, k);
        *ticks = r / b;
    } else {
        int32_t fpm = nominal * 60 - 2;
        *count = _sftimTcDrop(tc, k, fpm, fpm * 60 + 12, nominal);
        *ticks = r / b;
    }
    return 0;
}

int32_t SFTIM_GetAudioStartSample(SFD_HANDLE hn, int32_t rate) {
    int64_t pts = hn->tim.astart_pts;
    if (pts < 0)
        return -1;
    // Presentation stamps run at 90000 per second, so a stamp of 45000 at 48000 Hz is sample
    // 24000.
    return _sftimScale(pts, rate, 90000);
}

int32_t SFTIM_GetVideoStartSample(SFD_HANDLE hn, int32_t rate, int32_t* valid) {
    const SfdTimeRec* vst = &hn->tim.vtime[SFTIM_VTIME_START];
    // Falls back to another recorded time until the start time is valid; *valid tells the caller
    // which one was used. A fallback that is still unset returns -1.
    const SfdTimeRec* rec = vst->valid ? vst : &hn->tim.vtime[4];
    if (valid != nullptr)
        *valid = vst->valid;
    if (rec->time < 0 || rec->tunit <= 0)
        return -1;
    return _sftimScale(rec->time, rate, rec->tunit);
}

void SFTIM_SetStartTime(SFD_HANDLE hn, int32_t count, int32_t ticks) {
    hn->tim.start_count = count;
    hn->tim.start_ticks = ticks;
}

int32_t SFTIM_ChkRegularTime(SFD_HANDLE hn, int32_t* count, int32_t* ticks) {
    if (_sftimRegularState(hn))
        return 1;
    *count = -1;
    *ticks = 1;
    return 0;
}

// Prefers the system timer, then the handle's external clock, then the vsync count. The external
// reading is raw and leaves the playback accumulator untouched.
int64_t SFTMR_GetTmr(SFD_HANDLE hn) {
    int64_t tmr, unit;
    if (!UTY_IsTmrVoid()) {
        tmr = UTY_GetTmr();
        unit = UTY_GetTmrUnit();
    } else if (hn != nullptr && SFLIB_CheckHn(hn) == 0 && hn->tim.ext_fn != nullptr) {
        int32_t reading = 0, ticks = 1;
        hn->tim.ext_fn(hn->tim.ext_obj, &reading, &ticks);
        tmr = reading;
        unit = ticks;
    } else {
        const SfdLibClock* lc = _sftimLib();
        tmr = (int64_t)lc->vbcount * lc->vb_tick;
        unit = lc->vb_tps;
    }
    // Stored for SFTMR_GetTmrUnit, which returns the unit of the latest reading. The value is
    // shared by all handles, so read the unit right after the time it belongs to.
    sftmr_unit = unit;
    return tmr;
}

int64_t SFTMR_GetTmrUnit(SFD_HANDLE hn) {
    if (sftmr_unit == 0)
        SFTMR_GetTmr(hn);
    return sftmr_unit;
}

void SFTMR_InitTsum(UTY_TSUM* sum) {
    UTY_InitTsum(sum);
}

void SFTMR_AddTsum(UTY_TSUM* sum, int64_t elapsed) {
    UTY_AddTsum(sum, elapsed);
}

static int32_t sfcon_count;
static char sfcon_crs_work[KELCRS_WORK_SIZE];
static KELCRS_HANDLE sfcon_crs;

// The lock is made on first use so that the services work before any start.
static int _sfconLock(void) {
    if (sfcon_crs == nullptr) {
        sfcon_crs = KELCRS_Create(sfcon_crs_work, sizeof(sfcon_crs_work));
        if (sfcon_crs == nullptr) {
            SFLIB_SetErr(nullptr, (int32_t)SFD_ERR_CON_CREATE);
            return 0;
        }
    }
    if (KELCRS_Enter(sfcon_crs) != 0) {
        SFLIB_SetErr(nullptr, (int32_t)SFD_ERR_CON_ENTER);
        return 0;
    }
    return 1;
}

static void _sfconUnlock(void) {
    if (KELCRS_Leave(sfcon_crs) != 0)
        SFLIB_SetErr(nullptr, (int32_t)SFD_ERR_CON_LEAVE);
}

int32_t SFCON_Init(void) {
    sfcon_count++;
    return 0;
}

void SFCON_Finish(void) {
    if (sfcon_count <= 0)
        return;
    // The last user destroys the lock. Clearing the handle lets _sfconLock create it again if a
    // service is used later.
    if (--sfcon_count == 0 && sfcon_crs != nullptr) {
        KELCRS_Destroy(sfcon_crs);
        sfcon_crs = nullptr;
    }
}

void SFCON_UpdateConcatTime(SFD_HANDLE hn, int32_t duration) {
    if (!_sfconLock())
        return;
    SfdTimRec* t = &hn->tim;
    t->concat_time += duration;
    t->concat_cnt++;
    // Entry i holds the summed length of the first i files, which is where file i begins when
    // counting from 0. Older entries are overwritten once the ring is full.
    t->concat_ring[t->concat_cnt % SFCON_RING_NUM] = t->concat_time;
    _sfconUnlock();
}

int32_t SFD_GetTimePerFile(SFD_HANDLE hn, int32_t* count, int32_t* ticks, int32_t* file) {
    if (SFLIB_CheckHn(hn) != 0) {
        *count = -1;
        *ticks = 1;
        *file = 0;
        return _sftimDeadHn(SFD_ERR_HN_GETTIMEPERFILE);
    }
    int32_t t, u;
    SFD_GetTime(hn, &t, &u);
    *file = 0;
    if (_sfconLock()) {
        const SfdTimRec* tr = &hn->tim;
        int32_t vu = tr->vtime[SFTIM_VTIME_START].tunit;
        if (tr->concat_cnt > 0 && u != 1) {
            int32_t last = tr->concat_cnt - SFCON_RING_NUM + 1;
            // Searches from the newest boundary back, no further than the ring still holds. After
            // files of 100 and 150 the boundaries are 100 and 250, so time 260 gives file 2 at 10.
            for (int32_t i = tr->concat_cnt; i >= 1 && i >= last; i--) {
                int32_t b = tr->concat_ring[i % SFCON_RING_NUM];
                // Boundaries are counted in the video start time's unit and must be converted
                // before comparing with the playback clock.
                if (vu > 0 && vu != u)
                    b = _sftimScale(b, u, vu);
                if (t >= b) {
                    *file = i;
                    t = t - b > 0 ? t - b : 0;
                    break;
                }
            }
        }
        _sfconUnlock();
    }
    *count = t;
    *ticks = u;
    return 0;
}

int32_t SFCON_WriteTotSmplQue(SFD_HANDLE hn, int32_t samples, int32_t rate) {
    if (!_sfconLock())
        return 0;
    SfdTimRec* t = &hn->tim;
    int32_t ok = 0;
    // The two counters only grow and their difference is the fill level, so full and empty stay
    // distinct. A full queue returns 0 and leaves the total unchanged, so the caller can retry.
    if (t->smpl_wcnt - t->smpl_rcnt < SFCON_SMPL_NUM) {
        t->smpl_rate = rate;
        t->smpl_tot += samples;
        t->smpl_que[t->smpl_wcnt % SFCON_SMPL_NUM] = samples;
        t->smpl_wcnt++;
        ok = 1;
    }
    _sfconUnlock();
    return ok;
}

int32_t SFCON_ReadTotSmplQue(SFD_HANDLE hn, int32_t* samples, int32_t* rate) {
    *samples = -1;
    if (!_sfconLock())
        return 0;
    SfdTimRec* t = &hn->tim;
    int32_t ok = 0;
    if (t->smpl_rcnt < t->smpl_wcnt) {
        *samples = t->smpl_que[t->smpl_rcnt % SFCON_SMPL_NUM];
        *rate = t->smpl_rate;
        t->smpl_rcnt++;
        ok = 1;
    }
    _sfconUnlock();
    return ok;
}

int32_t SFCON_IsEndcodeSkip(SFD_HANDLE hn) {
    return hn->cond[SFD_COND_CONCAT];
}

// Concatenation skips both system and video end codes, so that one file's end does not finish
// playback; the separate conditions skip just one kind.
int32_t SFCON_IsSystemEndcodeSkip(SFD_HANDLE hn) {
    return hn->cond[SFD_COND_CONCAT] != 0 || hn->cond[SFD_COND_SKIP_SYS_END] != 0 ? 1 : 0;
}

int32_t SFCON_IsVideoEndcodeSkip(SFD_HANDLE hn) {
    return hn->cond[SFD_COND_CONCAT] != 0 || hn->cond[SFD_COND_SKIP_VID_END] != 0 ? 1 : 0;
}
