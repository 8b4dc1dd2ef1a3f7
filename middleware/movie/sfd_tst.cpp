// Audio/video time tracker.
#include "middleware/movie/sfd_tst.h"

#include <cstdio>
#include <cstring>

// Smooths a coarse master clock by predicting it from a finer help timer. Each SFTST_Calc extends
// a line from an anchor, the pair ref_help and ref_master, and moves that anchor when the averaged
// error grows too large, so the result follows the master without its jitter. SFTST_Create must
// come first, as it sets the markers and divisors the calculation relies on. The optional text
// trace and the audio status are shared by all trackers, while everything else lives in the SfdTst
// record.
static char* sfdeb_buf;
static int32_t sfdeb_size;
static int32_t sfdeb_pos;
static int32_t sftst_audio_stat;

static const char sfdeb_head[] =
    "tst, help_time_sec, help_time_msec, help_time_64, help_time, mt_max, master_time, out_time,  mt_ot, "
    "mtmax_ot,  diff_l_max, diff_l_min, diff_a_max, tst->diff_a_min, pastat, adjmode, resethist, excesserr, "
    "adj_limit, adj_front, adj_rear,  movave_1st, movave_2nd,  kdxt_stat \n\n";

// Appends formatted text to the debug buffer, wrapping to its start once
// fewer than 1024 bytes remain.
static void _sfdebPut(const char* text) {
    if (sfdeb_buf == nullptr || sfdeb_size <= 0)
        return;
    // A buffer smaller than 1024 bytes therefore restarts at 0 on every call and holds just the
    // latest text.
    if (sfdeb_size - sfdeb_pos < 1024)
        sfdeb_pos = 0;
    int n = snprintf(sfdeb_buf + sfdeb_pos, sfdeb_size - sfdeb_pos, "%s", text);
    // snprintf returns the length it wanted to write, so the advance is capped at what fitted. The
    // position ends on the terminating zero, which the next text overwrites.
    if (n > 0)
        sfdeb_pos += n < sfdeb_size - sfdeb_pos ? n : sfdeb_size - sfdeb_pos - 1;
}

void SFTST_SetAudioStat(int32_t stat) {
    sftst_audio_stat = stat;
}

int32_t SFTST_GetAudioStat(void) {
    return sftst_audio_stat;
}

// The buffer is kept by pointer and must outlive the trace; null turns tracing off. Call this
// before SFTST_Create if the column heading is wanted.
void SFDEB_InitTst(char* buf, int32_t size) {
    sfdeb_buf = buf;
    sfdeb_size = buf != nullptr ? size : 0;
    sfdeb_pos = 0;
    if (sfdeb_buf != nullptr && sfdeb_size > 0)
        sfdeb_buf[0] = '\0';
}

static void _sfdebLine(const SfdTst* tst) {
    if (sfdeb_buf == nullptr)
        return;
    char line[512];
    int64_t h = tst->help_time.count;
    int64_t hu = tst->help_time.ticks > 0 ? tst->help_time.ticks : 1;
    // The values must stay in the column order of sfdeb_head. The second and third split the help
    // time: 2500 at 1000 ticks per second prints as 2 and 500.
    snprintf(line, sizeof(line),
             "%d, %lld, %lld, %lld, %lld, %lld, %lld, %lld, %lld, %lld, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, "
             "%d, %d\n",
             tst->tst, (long long)(h / hu), (long long)(h * 1000 / hu % 1000), (long long)h, (long long)h,
             (long long)tst->mt_max, (long long)tst->master_time.count, (long long)tst->out_time.count,
             (long long)(tst->master_time.count - tst->out_time.count), (long long)(tst->mt_max - tst->out_time.count),
             tst->diff_l_max, tst->diff_l_min, tst->diff_a_max, tst->diff_a_min, tst->pastat, tst->adjmode,
             tst->resethist, tst->excesserr, tst->adj_limit, tst->adj_front, tst->adj_rear, tst->movave_1st,
             tst->movave_2nd, sftst_audio_stat);
    _sfdebPut(line);
}

void SFTST_Create(SfdTst* tst) {
    memset(tst, 0, sizeof(*tst));
    tst->tst = 1;
    tst->adjflg = 1;
    tst->movave_len = 10;
    tst->out_time.ticks = 1;
    tst->master_time.ticks = 1;
    tst->help_time.ticks = 1;
    // The defaults are a tolerance of 16.683 ms and an excess limit of 200 ms, with no offset at
    // start or after a pause.
    tst->tolerance = {16683, 1000000};
    tst->excess_err = {200000, 1000000};
    tst->adj_start = {0, 1000000};
    tst->adj_poff = {0, 1000000};
    // -1 means not yet set; the first calculation takes its help count as the base.
    tst->help_base = -1;
    tst->ref_help = -1;
    tst->speed_num = 1;
    tst->speed_den = 1;
    // The extremes start reversed so that the first difference replaces both.
    tst->diff_l_max = INT32_MIN;
    tst->diff_l_min = INT32_MAX;
    tst->diff_a_max = INT32_MIN;
    tst->diff_a_min = INT32_MAX;
    if (sfdeb_buf != nullptr)
        _sfdebPut(sfdeb_head);
}

void SFTST_SetTstFlg(SfdTst* tst, int32_t flag) {
    tst->tst = flag;
}

static void _sftstSetTime(SfdTime64* t, int64_t num, int64_t den) {
    // A time with no unit could not be converted; it is kept as it was.
    if (den <= 0)
        return;
    t->count = num;
    t->ticks = den;
}

void SFTST_SetTolerance(SfdTst* tst, int64_t num, int64_t den) {
    _sftstSetTime(&tst->tolerance, num, den);
}

void SFTST_SetExcessErr(SfdTst* tst, int64_t num, int64_t den) {
    _sftstSetTime(&tst->excess_err, num, den);
}

void SFTST_SetAdjStart(SfdTst* tst, int64_t num, int64_t den) {
    _sftstSetTime(&tst->adj_start, num, den);
}

void SFTST_SetAdjPoff(SfdTst* tst, int64_t num, int64_t den) {
    _sftstSetTime(&tst->adj_poff, num, den);
}

void SFTST_SetMovaveRange(SfdTst* tst, int32_t len) {
    if (len <= 0)
        return;
    // The length is both a divisor and the bound of the hist index, so it is kept from 1 to
    // SFTST_HIST_MAX.
    tst->movave_len = len > SFTST_HIST_MAX ? SFTST_HIST_MAX : len;
}

void SFTST_SetSpeed(SfdTst* tst, int32_t num, int32_t den) {
    if (num <= 0 || den <= 0)
        return;
    tst->speed_num = num;
    tst->speed_den = den;
}

void SFTST_SetAdjFlg(SfdTst* tst, int32_t flag) {
    tst->adjflg = flag;
}

void SFTST_Pause(SfdTst* tst, int32_t flag) {
    tst->pastat = flag;
}

// A time converted to the given ticks.
static int64_t _sftstIn(const SfdTime64* t, int64_t ticks) {
    // The division truncates: 16683/1000000 in 90000 ticks gives 1501.
    return t->ticks > 0 ? t->count * ticks / t->ticks : 0;
}

static void _sftstClearHist(SfdTst* tst) {
    memset(tst->hist, 0, sizeof(tst->hist));
    tst->hist_wcnt = 0;
    tst->resethist++;
}

static int32_t _sftstAverage(const SfdTst* tst) {
    int64_t sum = 0;
    // Unfilled entries count as zero, so after a reset the average builds up slowly: one
    // difference of 1000 over a length of 10 gives 100.
    for (int i = 0; i < tst->movave_len; i++)
        sum += tst->hist[i];
    return (int32_t)(sum / tst->movave_len);
}

// Master time predicted from the help timer.
static int64_t _sftstPredict(const SfdTst* tst, int64_t h, int64_t mu, int64_t hu) {
    if (tst->ref_help == -1)
        return 0;
    // With mu 90000 and hu 1000000, 500000 help ticks after the anchor add 45000 to ref_master.
    return tst->ref_master + (h - tst->ref_help) * mu / hu;
}

static void _sftstDiff(SfdTst* tst, int follow, int32_t d) {
    int32_t* mx = follow ? &tst->diff_a_max : &tst->diff_l_max;
    int32_t* mn = follow ? &tst->diff_a_min : &tst->diff_l_min;
    if (d > *mx)
        *mx = d;
    if (d < *mn)
        *mn = d;
}

static int _sftstEarlier(const SfdTime64* a, const SfdTime64* b) {
    if (a->ticks == b->ticks)
        return a->count < b->count;
    return a->count * b->ticks < b->count * a->ticks;
}

void SFTST_Calc(SfdTst* tst, const SfdTime64* master, const SfdTime64* help, SfdTime64* out) {
    int64_t m = master->count;
    int64_t mu_out = master->ticks;
    int64_t mu = mu_out;
    // Speed scales the rate of prediction only: at 2/1 a 90000-tick master advances 180000 counts
    // per help second, while the result is still reported in the master's own ticks.
    if (tst->speed_num != tst->speed_den)
        mu = mu * tst->speed_num / tst->speed_den;
    int64_t hc = help->count, hu = help->ticks;
    // Without a usable help timer, or with tracking off, the master passes straight through and
    // the anchor and history are left alone.
    if (hu == 1 || hu <= 0 || tst->tst == 0 || mu <= 0) {
        *out = *master;
        tst->master_time = *master;
        tst->out_time = *master;
        return;
    }
    if (tst->help_base == -1)
        tst->help_base = hc;
    int64_t h = hc - tst->help_base;
    // The master is not allowed to run backwards, so below, m equal to mt_max means it has not
    // advanced.
    if (m < tst->mt_max)
        m = tst->mt_max;

    int follow;
    // Follow means the master is running and may correct the line. A pause drops adjmode, so
    // following resumes only once the master moves again, or at once when adjflg is off.
    if (tst->pastat) {
        tst->adjmode = 0;
        if (tst->ref_help == -1) {
            tst->ref_help = h;
            tst->ref_master = m;
        }
        follow = 0;
    } else if (tst->adjmode) {
        follow = 1;
    } else if (m <= tst->mt_max) {
        if (tst->adjflg) {
            follow = 0;
        } else {
            tst->adjmode = 1;
            follow = 1;
        }
    } else {
        tst->adjmode = 1;
        follow = 1;
        // No anchor yet means a first start, which uses adj_start; an existing one means resuming,
        // which uses adj_poff.
        int64_t d = tst->ref_help == -1 ? _sftstIn(&tst->adj_start, mu) : _sftstIn(&tst->adj_poff, mu);
        tst->ref_help = h;
        tst->ref_master = m + d;
        _sftstClearHist(tst);
    }
    if (m > tst->mt_max)
        tst->mt_max = m;

    int64_t p = _sftstPredict(tst, h, mu, hu);
    if (follow && tst->adjflg) {
        int64_t x = _sftstIn(&tst->excess_err, mu);
        int64_t diff = m - p;
        // An error beyond the limit is too large to smooth, so the line jumps to the master and
        // the old differences are dropped.
        if (diff > x || -diff > x) {
            tst->ref_help = h;
            tst->ref_master = m;
            _sftstClearHist(tst);
            tst->excesserr++;
        } else {
            tst->hist[tst->hist_wcnt % tst->movave_len] = (int32_t)diff;
            tst->hist_wcnt++;
            int32_t a = _sftstAverage(tst);
            tst->movave_1st = a;
            tst->movave_2nd = a;
            int64_t t = _sftstIn(&tst->tolerance, mu);
            int64_t i = 0;
            if (t > 0 && a > t) {
                // The correction is an odd number of half tolerances that leaves the average
                // inside the tolerance. With t 1501 and a 3600, i is 3 and n is 2251, leaving
                // 1349.
                i = 2 * (int64_t)a / t - 1;
                tst->adj_front += (int32_t)i;
            } else if (t > 0 && a < -t) {
                i = 2 * (int64_t)a / t + 1;
                tst->adj_rear -= (int32_t)i;
            }
            if (i != 0) {
                int64_t n = t * i / 2;
                p += n;
                tst->ref_help = h;
                tst->ref_master = p;
                // The stored differences were measured against the old line, so they shift by the
                // same amount; otherwise the next call would correct the same error again.
                for (int k = 0; k < tst->movave_len; k++)
                    tst->hist[k] -= (int32_t)n;
                tst->movave_2nd = _sftstAverage(tst);
            }
        }
    }
    if (!follow) {
        int64_t mx = m > tst->mt_max ? m : tst->mt_max;
        // While not following, the prediction may not pass the master. It is held at the highest
        // master time, or at the last output when adjflg is off.
        if (p > mx) {
            tst->ref_help = h;
            tst->ref_master = tst->adjflg ? mx : tst->out_time.count;
            tst->adj_limit++;
        }
    }
    SfdTime64 o = {_sftstPredict(tst, h, mu, hu), mu_out};
    // The output never steps back, even when the anchor has just been moved to an earlier time.
    if (_sftstEarlier(&o, &tst->out_time))
        o = tst->out_time;
    tst->master_time = {m, mu_out};
    tst->help_time = {h, hu};
    tst->out_time = o;
    _sftstDiff(tst, follow, (int32_t)(m - o.count));
    *out = o;
    _sfdebLine(tst);
}

void SFTST_GoNextFrame(SfdTst* tst, int64_t count, int64_t ticks) {
    // Manual stepping applies only with adjflg off. A frame of 1001/30000 adds 3003 at 90000
    // ticks, and the next calculation will not answer earlier than that.
    if (tst->adjflg || ticks <= 0)
        return;
    tst->out_time.count += count * tst->out_time.ticks / ticks;
}
