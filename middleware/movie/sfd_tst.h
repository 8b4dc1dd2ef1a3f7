// Audio/video time tracker: turns the stepwise audio master time into a smooth
// playback time that follows a steady help timer and is re-anchored to the master.
#pragma once
#include <cstdint>

struct SfdTime64 {
    int64_t count;
    int64_t ticks;
};

enum { SFTST_HIST_MAX = 60 };

struct SfdTst {
    int32_t tst;          // 0 passes the master time through
    int32_t pastat;       // 1 while the audio output is paused
    int32_t adjmode;      // 1 while following the master time
    int32_t adjflg;       // moving-average adjustment and re-anchoring on
    int32_t movave_len;
    int32_t hist_wcnt;
    int32_t hist[SFTST_HIST_MAX];
    SfdTime64 master_time;
    SfdTime64 help_time;
    SfdTime64 out_time;
    SfdTime64 tolerance;
    SfdTime64 excess_err;
    SfdTime64 adj_start;
    SfdTime64 adj_poff;
    int64_t help_base;    // -1 until set
    int64_t ref_help;     // -1 until set
    int64_t ref_master;
    int64_t mt_max;
    int32_t speed_num;
    int32_t speed_den;
    int32_t adj_limit;
    int32_t adj_front;
    int32_t adj_rear;
    int32_t resethist;
    int32_t excesserr;
    int32_t movave_1st;
    int32_t movave_2nd;
    int32_t diff_l_max;
    int32_t diff_l_min;
    int32_t diff_a_max;
    int32_t diff_a_min;
};

void SFTST_Create(SfdTst* tst);
void SFTST_SetTstFlg(SfdTst* tst, int32_t flag);
void SFTST_SetTolerance(SfdTst* tst, int64_t num, int64_t den);
void SFTST_SetExcessErr(SfdTst* tst, int64_t num, int64_t den);
void SFTST_SetAdjStart(SfdTst* tst, int64_t num, int64_t den);
void SFTST_SetAdjPoff(SfdTst* tst, int64_t num, int64_t den);
// Lengths of 0 or less are ignored; longer than the history are cut to it.
void SFTST_SetMovaveRange(SfdTst* tst, int32_t len);
void SFTST_SetSpeed(SfdTst* tst, int32_t num, int32_t den);
void SFTST_SetAdjFlg(SfdTst* tst, int32_t flag);
void SFTST_Pause(SfdTst* tst, int32_t flag);
// One step: the output time for the master time and the help timer's time.
void SFTST_Calc(SfdTst* tst, const SfdTime64* master, const SfdTime64* help, SfdTime64* out);
// With the adjustment off, advances the output by one frame time.
void SFTST_GoNextFrame(SfdTst* tst, int64_t count, int64_t ticks);
// Debug text of every step into the buffer (null stops it).
void SFDEB_InitTst(char* buf, int32_t size);
// The audio player's status as the audio clock last stored it; the debug line shows it.
void SFTST_SetAudioStat(int32_t stat);
int32_t SFTST_GetAudioStat(void);
