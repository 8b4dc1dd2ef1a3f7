// Microsecond timer of the movie player and timer sums.
#include "middleware/movie/uty_tmr.h"

#include <sys/time.h>

#include <cstdint>

#include "middleware/kdx/kel_cfg.h"

// Reads the wall clock in microseconds and converts tick counts with a shared ticks-per-second
// unit. UTY_InitTmr counts starts and picks the channel and unit. Readings are 0 until it has run
// and on channel -1, while the conversions need only a nonzero unit and go on working after
// UTY_FinishTmr. The timer sums use none of this state, only the caller's record.
static int uty_tmr_count;
static int uty_tmr_channel = -1;
static int64_t uty_tmr_unit;

void UTY_InitTmr(int channel) {
    int32_t configured;
    if (KELCFG_Read("TMR_CH", &configured) == 0)
        channel = configured;
    uty_tmr_count++;
    // A repeated start on the same channel keeps the unit, even one set by UTY_SetTmrUnit; a first
    // start or a new channel resets it.
    if (uty_tmr_count == 1 || channel != uty_tmr_channel) {
        uty_tmr_channel = channel;
        uty_tmr_unit = channel == -1 ? 1 : 1000000;
    }
}

void UTY_FinishTmr(void) {
    if (uty_tmr_count > 0)
        uty_tmr_count--;
}

long long UTY_GetTmr(void) {
    if (uty_tmr_count == 0 || uty_tmr_channel == -1)
        return 0;
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return (int64_t)tv.tv_sec * 1000000 + tv.tv_usec;
}

int UTY_IsTmrVoid(void) {
    return uty_tmr_unit == 0 || uty_tmr_unit == 1 ? 1 : 0;
}

void UTY_SetTmrUnit(unsigned int low, int high) {
    uty_tmr_unit = (int64_t)(((uint64_t)(uint32_t)high << 32) | low);
}

long long UTY_GetTmrUnit(void) {
    return uty_tmr_unit;
}

// A unit of 0 (never set) converts every time to 0 rather than dividing by 0.
static long long _utyTmrScale(long long t, long long scale) {
    if (uty_tmr_unit == 0)
        return 0;
    // The product wraps modulo 2^64 and the division truncates: 2500000 ticks at unit 1000000
    // become 2500000 * 1000 / 1000000 = 2500 ms.
    return (long long)((uint64_t)t * (uint64_t)scale) / uty_tmr_unit;
}

long long UTY_TmrToUsec(long long t) { return _utyTmrScale(t, 1000000); }
long long UTY_TmrToMsec(long long t) { return _utyTmrScale(t, 1000); }
long long UTY_TmrToSec(long long t) { return _utyTmrScale(t, 1); }

static float _utyTmrScaleF32(int t, float scale) {
    // Divides by the low 32 bits alone, so the results follow the integer forms only for units
    // below 2^32.
    uint32_t low = (uint32_t)uty_tmr_unit;
    if (low == 0)
        return 0.0f;
    return (float)t * scale / (float)low;
}

float UTY_TmrToUsecF32(int t) { return _utyTmrScaleF32(t, 1e6f); }
float UTY_TmrToMsecF32(int t) { return _utyTmrScaleF32(t, 1e3f); }
float UTY_TmrToSecF32(int t) { return _utyTmrScaleF32(t, 1.0f); }

UTY_TSUM* UTY_InitTsum(UTY_TSUM* sum) {
    sum->total_lo = 0;
    sum->total_hi = 0;
    // Together with min_hi the largest 64-bit value, so that the first smaller sample becomes the
    // minimum.
    sum->min_lo = 0xFFFFFFFFu;
    sum->min_hi = 0x7FFFFFFF;
    sum->max_lo = 0;
    sum->max_hi = 0;
    sum->count = 0;
    return sum;
}

static int64_t _utyTsumGet(unsigned int lo, int hi) {
    return (int64_t)(((uint64_t)(uint32_t)hi << 32) | lo);
}

static void _utyTsumPut(int64_t v, unsigned int* lo, int* hi) {
    *lo = (uint32_t)v;
    *hi = (int32_t)((uint64_t)v >> 32);
}

void UTY_AddTsum(UTY_TSUM* sum, long long t) {
    uint64_t total = (uint64_t)_utyTsumGet(sum->total_lo, sum->total_hi) + (uint64_t)t;
    _utyTsumPut((int64_t)total, &sum->total_lo, &sum->total_hi);
    if (t < _utyTsumGet(sum->min_lo, sum->min_hi))
        _utyTsumPut(t, &sum->min_lo, &sum->min_hi);
    if (t > _utyTsumGet(sum->max_lo, sum->max_hi))
        _utyTsumPut(t, &sum->max_lo, &sum->max_hi);
    sum->count++;
}
