// Microsecond timer of the movie player with a configurable channel, and
// timer sums for measurements.
#pragma once

// Seven 32-bit words: total, minimum and maximum (64-bit, low word first) and
// the number of samples added.
struct UTY_TSUM {
    unsigned int total_lo;
    int total_hi;
    unsigned int min_lo;
    int min_hi;
    unsigned int max_lo;
    int max_hi;
    int count;
};
static_assert(sizeof(UTY_TSUM) == 28, "timer sum is seven words");

// Counts a start; channel -1 makes a void timer. The configuration value
// "TMR_CH", when present, replaces the channel.
void UTY_InitTmr(int channel);
void UTY_FinishTmr(void);
// Microseconds of the wall clock; 0 when not started or void.
long long UTY_GetTmr(void);
int UTY_IsTmrVoid(void);
void UTY_SetTmrUnit(unsigned int low, int high);
long long UTY_GetTmrUnit(void);

long long UTY_TmrToUsec(long long t);
long long UTY_TmrToMsec(long long t);
long long UTY_TmrToSec(long long t);
float UTY_TmrToUsecF32(int t);
float UTY_TmrToMsecF32(int t);
float UTY_TmrToSecF32(int t);

UTY_TSUM* UTY_InitTsum(UTY_TSUM* sum);
void UTY_AddTsum(UTY_TSUM* sum, long long t);
