// KHX stream-joint decoder: takes a KHX stream from an input joint and puts
// its 16-bit PCM into an output joint, one granule of 96 samples per step,
// in a work area its caller provides.
#pragma once
#include <cstdint>

#include "middleware/kdx/khx_bsr.h"
#include "middleware/kdx/khx_dcd.h"
#include "middleware/kdx/sj.h"

enum { KHXSJD_MAX_CH = 2 };
enum { KHXSJD_STAT_STOP = 0, KHXSJD_STAT_HDR = 1, KHXSJD_STAT_DEC = 2, KHXSJD_STAT_END = 3 };

typedef void (*KHXSJD_TRAPFN)(void* obj);
typedef void (*KHXSJD_FLTFN)(void* obj, int32_t ch, char* pcm, int32_t len);

struct KHXSJD_OBJ {
    KHXDCD_HANDLE dcd;
    KHXBSR_HANDLE bsr;
    uint8_t used;
    int8_t stat;
    uint8_t nout;
    uint8_t hdr_decoded;
    uint8_t term;           // supply terminated
    SJ_HANDLE insj;
    SJ_HANDLE outsj[KHXSJD_MAX_CH];   // only the first is written
    int32_t dec_dtlen;      // input bytes read since the start
    int32_t dec_nsmpl;      // samples put out since the start
    int32_t dec_pos;
    int32_t all_nsmpl;      // samples decoded, with those dropped at the start
    int32_t out_nsmpl;      // samples put out, against the header's total
    int32_t max_dec;
    int32_t trap_nsmpl;
    int32_t trap_cnt;
    int32_t trap_dtlen;
    KHXSJD_TRAPFN trap_fn;
    void* trap_obj;
    KHXSJD_FLTFN flt_fn;
    void* flt_obj;
};
typedef KHXSJD_OBJ* KHXSJD_HANDLE;

// Layout of the work area from its start rounded up to a multiple of 8: the
// record, the bit reader, the frame decoder with its synthesis filter.
constexpr int32_t KHXSJD_BSR_OFS = sizeof(KHXSJD_OBJ) <= 88 ? 88 : (int32_t)((sizeof(KHXSJD_OBJ) + 7) / 8 * 8);
constexpr int32_t KHXSJD_DCD_OFS =
    KHXSJD_BSR_OFS + KHXBSR_WORK_SIZE <= 144 ? 144 : KHXSJD_BSR_OFS + KHXBSR_WORK_SIZE;
constexpr int32_t KHXSJD_WORK_SIZE = KHXSJD_DCD_OFS + KHXDCD_WORK_SIZE + 8;
static_assert(sizeof(void*) != 4 || KHXSJD_BSR_OFS == 88, "the decoder record fits its 88 bytes");
static_assert(sizeof(void*) != 4 || KHXSJD_WORK_SIZE == 7292, "the decoder needs a 7292-byte work area");

// Counted; the first start starts the frame decoder and bit reader modules.
void KHXSJD_Init(void);
void KHXSJD_Finish(void);
// Null when the area holds fewer than 7292 bytes after rounding, nch is not
// 1 or 2, or no output joint is given.
KHXSJD_HANDLE KHXSJD_Create(SJ_HANDLE insj, int32_t nch, SJ_HANDLE* outsj, void* work, int32_t size);
void KHXSJD_Destroy(KHXSJD_HANDLE h);
void KHXSJD_Start(KHXSJD_HANDLE h);
// Stops decoding; the bit reader gives the input it holds back to the joint.
void KHXSJD_Stop(KHXSJD_HANDLE h);
int32_t KHXSJD_GetStat(KHXSJD_HANDLE h);
// One step: the header while waiting for it, otherwise one granule.
void KHXSJD_ExecHndl(KHXSJD_HANDLE h);

// The input joint is taken at the next start.
void KHXSJD_SetInSj(KHXSJD_HANDLE h, SJ_HANDLE sj);
void KHXSJD_SetOutSj(KHXSJD_HANDLE h, int32_t ch, SJ_HANDLE sj);
void KHXSJD_SetMaxDecSmpl(KHXSJD_HANDLE h, int32_t n);
void KHXSJD_SetDecSmpl(KHXSJD_HANDLE h, int32_t n);
// No more input follows: a step that would wait for input ends the stream.
void KHXSJD_TermSupply(KHXSJD_HANDLE h);
void KHXSJD_SetDecPos(KHXSJD_HANDLE h, int32_t n);
int32_t KHXSJD_GetDecPos(KHXSJD_HANDLE h);
int32_t KHXSJD_GetDecDtLen(KHXSJD_HANDLE h);
int32_t KHXSJD_GetDecNumSmpl(KHXSJD_HANDLE h);

void KHXSJD_EntryTrapFunc(KHXSJD_HANDLE h, KHXSJD_TRAPFN fn, void* obj);
void KHXSJD_SetTrapNumSmpl(KHXSJD_HANDLE h, int32_t n);
int32_t KHXSJD_GetTrapNumSmpl(KHXSJD_HANDLE h);
void KHXSJD_SetTrapCnt(KHXSJD_HANDLE h, int32_t n);
int32_t KHXSJD_GetTrapCnt(KHXSJD_HANDLE h);
void KHXSJD_SetTrapDtLen(KHXSJD_HANDLE h, int32_t n);
int32_t KHXSJD_GetTrapDtLen(KHXSJD_HANDLE h);
// fn(obj, 0, pcm, bytes) for every piece of PCM before it is put out.
void KHXSJD_EntryFltFunc(KHXSJD_HANDLE h, KHXSJD_FLTFN fn, void* obj);

int32_t KHXSJD_GetFormat(KHXSJD_HANDLE h);
int32_t KHXSJD_GetNumLoop(KHXSJD_HANDLE h);
int32_t KHXSJD_GetLpInsNsmpl(KHXSJD_HANDLE h);
int32_t KHXSJD_GetLpStartPos(KHXSJD_HANDLE h);
int32_t KHXSJD_GetLpStartOfst(KHXSJD_HANDLE h);
int32_t KHXSJD_GetLpEndPos(KHXSJD_HANDLE h);
int32_t KHXSJD_GetLpEndOfst(KHXSJD_HANDLE h);
int32_t KHXSJD_GetHdrLen(KHXSJD_HANDLE h);
int32_t KHXSJD_GetOutBps(KHXSJD_HANDLE h);
int32_t KHXSJD_GetOutSmpl(KHXSJD_HANDLE h);
int32_t KHXSJD_GetSfreq(KHXSJD_HANDLE h);
int32_t KHXSJD_GetNumChan(KHXSJD_HANDLE h);
int32_t KHXSJD_GetTotalNumSmpl(KHXSJD_HANDLE h);
int32_t KHXSJD_GetOutVol(KHXSJD_HANDLE h);
int32_t KHXSJD_GetDrctLvl(KHXSJD_HANDLE h);
void KHXSJD_GetFx(KHXSJD_HANDLE h, int32_t* fx1, int32_t* fx2);
int32_t KHXSJD_GetOutPan(KHXSJD_HANDLE h, int32_t ch);
int32_t KHXSJD_GetMaxNumChan(KHXSJD_HANDLE h);
