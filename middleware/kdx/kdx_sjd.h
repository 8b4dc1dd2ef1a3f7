// Stream-joint decoder: takes an encoded sound stream from an input joint,
// decodes its header and data through a basic decoder and puts each channel's
// PCM into its own output ring joint.
#pragma once
#include <cstdint>

#include "middleware/kdx/kdx_bsc.h"
#include "middleware/kdx/sj.h"

enum { KDXSJD_MAX_OBJ = 16, KDXSJD_MAX_CH = 2, KDXSJD_SPSD_HDR = 64 };
enum { KDXSJD_STAT_STOP = 0, KDXSJD_STAT_HDR = 1, KDXSJD_STAT_DEC = 2, KDXSJD_STAT_END = 3, KDXSJD_STAT_ERR = 4 };

typedef void (*KDXSJD_TRAPFN)(void* obj);
typedef void (*KDXSJD_HDRFN)(void* obj, int32_t fmt, int32_t nch, int32_t sfreq, int32_t total);
typedef void (*KDXSJD_FLTFN)(void* obj, int32_t ch, char* pcm, int32_t len);
typedef void (*KDXSJD_SVRFN)(void* obj);

struct KDXSJD_OBJ {
    uint8_t used;
    int8_t stat;
    uint8_t nch;
    uint8_t end_at_empty;
    KDXB_HANDLE bsc;
    SJ_HANDLE insj;
    SJ_HANDLE outsj[KDXSJD_MAX_CH];
    SJ_CHUNK inck;
    SJ_CHUNK outck[KDXSJD_MAX_CH];
    int32_t dec_nsmpl;
    int32_t dec_dtlen;
    int32_t dec_pos;
    int32_t max_dec;
    int32_t trap_nsmpl;
    int32_t trap_cnt;
    int32_t trap_dtlen;
    KDXSJD_TRAPFN trap_fn;
    void* trap_obj;
    KDXSJD_HDRFN hdr_fn;
    void* hdr_obj;
    KDXSJD_FLTFN flt_fn;
    void* flt_obj;
    uint8_t spsd[KDXSJD_SPSD_HDR];
    int32_t hdrlen;
    int32_t lnk_sw;
    int32_t ins_nsmpl;
    int32_t rmv_nsmpl;
    int32_t endless_sw;
};
typedef KDXSJD_OBJ* KDXSJD_HANDLE;

void KDXSJD_Init(void);
void KDXSJD_Finish(void);
// outsj are ring joints whose buffers lie back to back; null when all 16
// records are taken or the basic decoder cannot be made.
KDXSJD_HANDLE KDXSJD_Create(SJ_HANDLE insj, int32_t nch, SJ_HANDLE* outsj);
void KDXSJD_Destroy(KDXSJD_HANDLE h);
void KDXSJD_Start(KDXSJD_HANDLE h);
void KDXSJD_Stop(KDXSJD_HANDLE h);
int32_t KDXSJD_GetStat(KDXSJD_HANDLE h);
void KDXSJD_SetInSj(KDXSJD_HANDLE h, SJ_HANDLE sj);
void KDXSJD_SetOutSj(KDXSJD_HANDLE h, int32_t ch, SJ_HANDLE sj);
void KDXSJD_SetMaxDecSmpl(KDXSJD_HANDLE h, int32_t n);
void KDXSJD_TermSupply(KDXSJD_HANDLE h);
void KDXSJD_SetDecPos(KDXSJD_HANDLE h, int32_t n);
int32_t KDXSJD_GetDecPos(KDXSJD_HANDLE h);
void KDXSJD_SetLnkSw(KDXSJD_HANDLE h, int32_t sw);
int32_t KDXSJD_GetLnkSw(KDXSJD_HANDLE h);
void KDXSJD_SetEndlessPlaySw(KDXSJD_HANDLE h, int32_t sw);
int32_t KDXSJD_GetEndlessPlaySw(KDXSJD_HANDLE h);
void KDXSJD_EntryTrapFunc(KDXSJD_HANDLE h, KDXSJD_TRAPFN fn, void* obj);
void KDXSJD_SetTrapNumSmpl(KDXSJD_HANDLE h, int32_t n);
int32_t KDXSJD_GetTrapNumSmpl(KDXSJD_HANDLE h);
void KDXSJD_SetTrapCnt(KDXSJD_HANDLE h, int32_t n);
int32_t KDXSJD_GetTrapCnt(KDXSJD_HANDLE h);
void KDXSJD_SetTrapDtLen(KDXSJD_HANDLE h, int32_t n);
int32_t KDXSJD_GetTrapDtLen(KDXSJD_HANDLE h);
void KDXSJD_SetCbHdrDec(KDXSJD_HANDLE h, KDXSJD_HDRFN fn, void* obj);
void KDXSJD_EntryFltFunc(KDXSJD_HANDLE h, KDXSJD_FLTFN fn, void* obj);
void KDXSJD_SetCbDec(KDXSJD_HANDLE h, KDXB_CBDECFN fn, void* obj);
// n > 0 inserts n samples of silence per channel, n <= 0 removes -n.
int32_t KDXSJD_AdjustSmpl(KDXSJD_HANDLE h, int32_t n);
void KDXSJD_SetServerCallback(KDXSJD_SVRFN startfn, void* startobj, KDXSJD_SVRFN endfn, void* endobj);
void KDXSJD_ExecServer(void);
void KDXSJD_ExecHndl(KDXSJD_HANDLE h);
void KDXSJD_SetDecErrMode(int32_t mode);
int32_t KDXSJD_GetDecErrMode(void);
void KDXSJD_SetDefFmt(KDXSJD_HANDLE h, int32_t fmt);
int32_t KDXSJD_GetDecNumSmpl(KDXSJD_HANDLE h);
int32_t KDXSJD_GetDecDtLen(KDXSJD_HANDLE h);
int32_t KDXSJD_GetHdrLen(KDXSJD_HANDLE h);
const uint8_t* KDXSJD_GetSpsdInfo(KDXSJD_HANDLE h);
int32_t KDXSJD_GetFormat(KDXSJD_HANDLE h);
int32_t KDXSJD_GetSfreq(KDXSJD_HANDLE h);
int32_t KDXSJD_GetNumChan(KDXSJD_HANDLE h);
int32_t KDXSJD_GetOutBps(KDXSJD_HANDLE h);
int32_t KDXSJD_GetBlkSmpl(KDXSJD_HANDLE h);
int32_t KDXSJD_GetBlkLen(KDXSJD_HANDLE h);
int32_t KDXSJD_GetCof(KDXSJD_HANDLE h);
int32_t KDXSJD_GetFmtBps(KDXSJD_HANDLE h);
int32_t KDXSJD_GetTotalNumSmpl(KDXSJD_HANDLE h);
int32_t KDXSJD_GetNumLoop(KDXSJD_HANDLE h);
int32_t KDXSJD_GetLpInsNsmpl(KDXSJD_HANDLE h);
int32_t KDXSJD_GetLpStartPos(KDXSJD_HANDLE h);
int32_t KDXSJD_GetLpStartOfst(KDXSJD_HANDLE h);
int32_t KDXSJD_GetLpEndPos(KDXSJD_HANDLE h);
int32_t KDXSJD_GetLpEndOfst(KDXSJD_HANDLE h);
int32_t KDXSJD_GetAinfLen(KDXSJD_HANDLE h);
void KDXSJD_TakeSnapshot(KDXSJD_HANDLE h);
void KDXSJD_RestoreSnapshot(KDXSJD_HANDLE h);
// AINF values once the header has decoded; 0, -128 and null before.
int32_t KDXSJD_GetDefOutVol(KDXSJD_HANDLE h);
int32_t KDXSJD_GetDefPan(KDXSJD_HANDLE h, int32_t ch);
const uint8_t* KDXSJD_GetDataId(KDXSJD_HANDLE h);

void SFA_Init(void);
void SFA_Finish(void);

// Pool sizes of the stream reader: real time from slot 0 (24 at start), normal
// from slot 40 - n (16 at start).
void KDXT_SetupRtimeNumStm(int32_t n);
void KDXT_SetupNrmlNumStm(int32_t n);
int32_t KDXT_GetRtimeNumStm(void);
int32_t KDXT_GetNrmlNumStm(void);
int32_t KDXT_GetNrmlFirstStm(void);
