// Playback clock of the movie player core: times as (count, ticks per second),
// the clock modes, the due test of frames, stepping, speed, time codes, cyclic
// output, the limit time, the measurement timer and concatenated playback.
#pragma once
#include <cstdint>

#include "middleware/movie/sfd_tst.h"
#include "middleware/movie/uty_tmr.h"

struct SFD_OBJ;
typedef SFD_OBJ* SFD_HANDLE;
struct SfdFrmInf;

// Clock modes (condition 15).
enum {
    SFD_SYNC_NONE = 0,
    SFD_SYNC_VSYNC = 1,
    SFD_SYNC_AUDIO = 2,
    SFD_SYNC_USRFRM = 3,
    SFD_SYNC_USRTIME = 4,
    SFD_SYNC_EXTCLOCK = 5,
    SFD_SYNC_NUM = 6
};

enum { SFD_PRATE_NUM = 9, SFCON_RING_NUM = 32, SFCON_SMPL_NUM = 32 };

// Frames per 1000 seconds by MPEG frame-rate code.
extern const int32_t SFTIM_prate[SFD_PRATE_NUM];

struct SfdTcode {
    int32_t rate_code;
    int32_t drop;
    int32_t hours;
    int32_t minutes;
    int32_t seconds;
    int32_t pictures;
    int32_t add_pictures;
    int16_t half0;
    int16_t fields;
};
static_assert(sizeof(SfdTcode) == 8 * 4, "time-code record is 8 words");

struct SfdTimeRec {
    int32_t valid;
    SfdTcode tcode;
    int32_t time;
    int32_t tunit;
};
static_assert(sizeof(SfdTimeRec) == 11 * 4, "time record is 11 words");

// Picture interval estimate.
struct SfdItime {
    int32_t last;      // -5 until set
    int32_t interval;  // 2147483647 until set
    int32_t max;
    int32_t min;
};

// Library clock record.
struct SfdLibClock {
    int32_t vbcount;
    int32_t zero;
    int32_t vsync_mhz;
    int32_t vb_tps;    // vertical-blank ticks per second
    int32_t vb_tick;   // ticks per vertical blank
};

// A clock function answers the time of its mode as (count, ticks).
typedef void (*SfdTimeFn)(SFD_HANDLE hn, int32_t* count, int32_t* ticks);
typedef void (*SfdUsrTimeFn)(void* obj, int32_t* count, int32_t* ticks);
typedef void (*SfdExtClockFn)(void* obj, int32_t* reading, int32_t* ticks);
typedef int32_t (*SfdUsrIsSkipFn)(SFD_HANDLE hn, int32_t time, int32_t tunit);

enum { SFTIM_NUM_VTIME = 6, SFTIM_VTIME_START = 5 };

// Handle clock record.
struct SfdTimRec {
    SfdTimeFn timefn[SFD_SYNC_NUM];
    SfdUsrIsSkipFn usr_isskip;
    SfdTcode tcode;
    SfdTimeRec vtime[SFTIM_NUM_VTIME];  // the last is the video start time
    int32_t start_count;                // set by the audio unit
    int32_t start_ticks;
    int64_t vpts_base;                  // 90 kHz, -1 until known
    int64_t astart_pts;
    int32_t word0;
    int32_t concat_time;                // in the video start time's ticks
    int32_t concat_cnt;
    int32_t concat_ring[SFCON_RING_NUM];
    int32_t smpl_rate;
    int32_t smpl_tot;
    int32_t smpl_word;
    int32_t smpl_wcnt;
    int32_t smpl_rcnt;
    int32_t smpl_que[SFCON_SMPL_NUM];
    int32_t lastout_count;              // last frame handed out, -5 until set
    int32_t lastout_ticks;
    int32_t lastdec_count;              // latest decoded frame, -5 until set
    int32_t lastdec_ticks;
    int32_t pb_count;                   // playback time, (-1, 1) at first
    int32_t pb_ticks;
    SfdItime itime;
    int32_t usrfrm_cnt;
    int32_t vbtime;                     // in vertical-blank ticks
    int32_t speed_num;
    int32_t speed_den;
    int32_t dispsync_cnt;
    int32_t disp_count;
    int32_t disp_ticks;
    int32_t due_nclear;                 // clear decisions since the last undecided one
    int32_t due_lastcnt_t;
    int32_t due_undec_res;
    int32_t due_undec_t;
    int32_t start_cnt;                  // -1 while not running
    int32_t change_moment;
    SfdUsrTimeFn usrtime_fn;
    void* usrtime_obj;
    SfdExtClockFn ext_fn;
    int32_t ext_last;                   // -5 until read
    int32_t ext_acc;
    int32_t ext_ticks;
    int32_t ext_wrap;
    void* ext_obj;
    SfdTst tst;
    int32_t unit[8];
    int32_t cyc_frames;
    int32_t cyc_vsyncs;
    int32_t cyc_nout;
    int32_t cyc_pos;                    // -1 restarts the cycle
    int32_t limit_ms;                   // own limit, -1 for none
};

// 1 when t1/u1 is not later than t2/u2 (64-bit cross products).
int32_t SFD_CmpTime(int32_t t1, int32_t u1, int32_t t2, int32_t u2);

// Library and handle clocks.
void SFTIM_InitLib(int32_t vsync_mhz);
void SFTIM_FinishLib(void);
void SFTIM_InitHn(SFD_HANDLE hn);

void SFD_VbIn(void);
void SFD_VbOut(void);
int32_t SFD_GetTime(SFD_HANDLE hn, int32_t* count, int32_t* ticks);
int32_t SFD_GetTimeAfterSeek(SFD_HANDLE hn, int32_t* count, int32_t* ticks);
int32_t SFD_GetNowTime(SFD_HANDLE hn, int32_t* count, int32_t* ticks);
int32_t SFD_UpdateTime(SFD_HANDLE hn);
int32_t SFD_IsDrawTime(SFD_HANDLE hn, int32_t count, int32_t ticks, int32_t* result);
int32_t SFD_OutDispSync(SFD_HANDLE hn, int32_t count, int32_t ticks);
int32_t SFD_OutUsrFrmSync(SFD_HANDLE hn);
int32_t SFD_SetUsrTimeFn(SFD_HANDLE hn, SfdUsrTimeFn fn, void* obj);
int32_t SFD_SetExtClockFn(SFD_HANDLE hn, SfdExtClockFn fn, int32_t wrap, void* obj);
int32_t SFD_SetUsrIsSkipFn(SFD_HANDLE hn, SfdUsrIsSkipFn fn);
int32_t SFD_GetFps(SFD_HANDLE hn, int32_t* fps);
int32_t SFD_GetPlayFps(SFD_HANDLE hn, int32_t* fps);
int32_t SFD_SetCyclicFrameOutput(SFD_HANDLE hn, int32_t frames, int32_t vsyncs);
int32_t SFD_CalcCycleFromFps(int32_t fps, int32_t* frames, int32_t* vsyncs);
int32_t SFD_SetLimitTime(SFD_HANDLE hn, int32_t ms);
int32_t SFD_GetLimitTime(SFD_HANDLE hn, int32_t* ms);
int32_t SFD_GetTimePerFile(SFD_HANDLE hn, int32_t* count, int32_t* ticks, int32_t* file);
int32_t SFD_SetConcatPlay(SFD_HANDLE hn);

void SFTIM_SetSpeed(SFD_HANDLE hn, int32_t num, int32_t den);
void SFTIM_GetSpeed(SFD_HANDLE hn, int32_t* num, int32_t* den);
void SFTIM_SetTimeFn(SFD_HANDLE hn, SfdTimeFn fn, int32_t mode);
void SFTIM_GetTime(SFD_HANDLE hn, int32_t* count, int32_t* ticks);
// Asks the current clock function and stores a changed answer as the playback time.
void SFTIM_UpdateTime(SFD_HANDLE hn);
// Due test of a frame at count/ticks; offset in thousandths of a blank period.
void SFTIM_IsExecTime(SFD_HANDLE hn, int32_t count, int32_t ticks, int32_t* result, int32_t offset);
int32_t SFTIM_IsGetFrmTimeTunit(SFD_HANDLE hn, int32_t count, int32_t ticks);
int32_t SFTIM_IsGetFrmTime(SFD_HANDLE hn, const SfdFrmInf* frm);
int32_t SFTIM_IsVideoTerm(SFD_HANDLE hn);
int32_t SFTIM_IsStagnant(SFD_HANDLE hn);
void SFTIM_Pause(SFD_HANDLE hn, int32_t kind);
void SFTIM_GetTimeOneFrmVideo(SFD_HANDLE hn, int32_t* count, int32_t* ticks);
void SFTIM_UpdateItime(SfdItime* rec, int32_t t);
int32_t SFTIM_GetNextItime(const SfdItime* rec, int32_t t);
// Converts a time code; 0, or 0xFF000221 with (0, 1) for a rate without converter.
int32_t SFTIM_Tc2Time(const SfdTcode* tc, int32_t* count, int32_t* ticks);
int32_t SFTIM_GetAudioStartSample(SFD_HANDLE hn, int32_t rate);
int32_t SFTIM_GetVideoStartSample(SFD_HANDLE hn, int32_t rate, int32_t* valid);
void SFTIM_SetStartTime(SFD_HANDLE hn, int32_t count, int32_t ticks);
int32_t SFTIM_ExecCyclicFrameOutput(SFD_HANDLE hn);
int32_t SFTIM_ChkRegularTime(SFD_HANDLE hn, int32_t* count, int32_t* ticks);

// Measurement timer: the utility timer when it runs, else the external clock
// of a live handle, else the vertical-blank count.
int64_t SFTMR_GetTmr(SFD_HANDLE hn);
int64_t SFTMR_GetTmrUnit(SFD_HANDLE hn);
void SFTMR_InitTsum(UTY_TSUM* sum);
void SFTMR_AddTsum(UTY_TSUM* sum, int64_t elapsed);

// Concatenated playback.
int32_t SFCON_Init(void);
void SFCON_Finish(void);
void SFCON_UpdateConcatTime(SFD_HANDLE hn, int32_t duration);
int32_t SFCON_WriteTotSmplQue(SFD_HANDLE hn, int32_t samples, int32_t rate);
int32_t SFCON_ReadTotSmplQue(SFD_HANDLE hn, int32_t* samples, int32_t* rate);
int32_t SFCON_IsEndcodeSkip(SFD_HANDLE hn);
int32_t SFCON_IsSystemEndcodeSkip(SFD_HANDLE hn);
int32_t SFCON_IsVideoEndcodeSkip(SFD_HANDLE hn);
