// Basic decoder: reads one sound stream's header, tells the formats apart and
// expands the data its owner enters, one job at a time, into a 16-bit PCM
// buffer of one or two channels.
#pragma once
#include <cstdint>

#include "middleware/kdx/kdx_xpnd.h"

enum { KDXB_MAX_OBJ = 16 };
enum { KDXB_STAT_IDLE = 0, KDXB_STAT_START = 1, KDXB_STAT_EXEC = 2, KDXB_STAT_END = 3 };
enum {
    KDXB_FMT_KDX = 0,
    KDXB_FMT_WAV = 1,
    KDXB_FMT_SPSD = 2,
    KDXB_FMT_AIFF = 3,
    KDXB_FMT_AU = 4,
    KDXB_FMT_KHX = 10,
};
// Encoding type stored for the PCM container formats.
enum { KDXB_ENC_PCM = 0xFF };

struct KDXB_OBJ;
typedef KDXB_OBJ* KDXB_HANDLE;

// Returns the buffer and gives the write position (samples from the buffer
// start), the writable samples and the samples left before the owner's trap.
typedef int16_t* (*KDXB_GETWRFN)(void* obj, int32_t* wrpos, int32_t* nwr, int32_t* limit);
typedef void (*KDXB_ADDWRFN)(void* obj, int32_t dtlen, int32_t nsmpl);
typedef void (*KDXB_CBDECFN)(void* obj, int32_t dtlen, int32_t pcmlen);

// Hooks of an attached KHX decoder, shared by all handles.
typedef void (*KDXB_KHXSETINSJFN)(void* khx, void* sj);
typedef void (*KDXB_KHXSETDECSMPLFN)(void* khx, int32_t nsmpl);
typedef void (*KDXB_KHXEXECFN)(KDXB_HANDLE h);
typedef void (*KDXB_KHXTERMFN)(void* khx);

struct KDXB_OBJ {
    int16_t used;
    int16_t hdr_decoded;
    int32_t stat;
    KDXPD_HANDLE pd;
    uint8_t enc_type;
    uint8_t bps;
    uint8_t nch;
    uint8_t blklen;
    int32_t blksmpl;
    int32_t sfreq;
    int32_t total;
    uint16_t cof;
    int32_t lp_ins;
    int16_t nloop;
    int16_t lp_type;
    int32_t lp_start_pos;
    int32_t lp_start_ofst;
    int32_t lp_end_pos;
    int32_t lp_end_ofst;
    int32_t create_nch;
    int16_t* pcmbuf;
    int32_t pcmbsize;    // samples per channel
    int32_t chdist;      // samples from channel 0's buffer to channel 1's
    const uint8_t* data;
    int32_t ndata;       // blocks (KDX) or sample frames (PCM formats)
    // Job layout, taken at every header decode.
    int32_t job_nch;
    int32_t job_blklen;
    int32_t job_blksmpl;
    int16_t* job_buf;
    int32_t job_bsize;
    int32_t job_chdist;
    // Job window from the get-write-position function.
    int32_t wr_pos;
    int32_t wr_num;
    int32_t wr_limit;
    // Blocks per channel up to the trap and the samples the last one overshoots.
    int32_t trap_nblk;
    int32_t trap_over;
    KDXB_GETWRFN getwr_fn;
    void* getwr_obj;
    KDXB_ADDWRFN addwr_fn;
    void* addwr_obj;
    int32_t def_nwr;
    int32_t def_wrpos;
    int32_t dec_nsmpl;   // per channel, last job
    int32_t dec_dtlen;   // input bytes, last job
    int16_t fmt;
    int16_t def_fmt;
    int16_t subfmt;
    int16_t snap[4];     // channel 0 s1, s2, channel 1 s1, s2
    void* khx;
    int32_t khx_decsmpl;
    int32_t khx_decsmpl96;
    int32_t ainf_len;
    uint8_t data_id[16];
    int16_t def_outvol;
    int16_t def_pan[2];
    int32_t cbdec_reported;
    KDXB_CBDECFN cbdec_fn;
    void* cbdec_obj;
};

void KDXB_Init(void);
void KDXB_Finish(void);
// Null when all 16 handles or all expansion handles are taken. Channel 1's
// buffer begins chdist samples after channel 0's; behind each channel's
// bsize samples lies an extra area of (chdist - bsize) samples that takes the
// part of a last block running past the end.
KDXB_HANDLE KDXB_Create(int32_t nch, int16_t* pcmbuf, int32_t bsize, int32_t chdist);
void KDXB_Destroy(KDXB_HANDLE h);
void KDXB_SetDefFmt(KDXB_HANDLE h, int32_t fmt);
void KDXB_SetDefPrm(KDXB_HANDLE h);
void KDXB_EntryGetWrFunc(KDXB_HANDLE h, KDXB_GETWRFN fn, void* obj);
void KDXB_EntryAddWrFunc(KDXB_HANDLE h, KDXB_ADDWRFN fn, void* obj);
void KDXB_SetCbDec(KDXB_HANDLE h, KDXB_CBDECFN fn, void* obj);
void KDXB_SetDecErrMode(int32_t mode);
int32_t KDXB_GetDecErrMode(void);

// The header length, 0 while the header is incomplete, or negative when the
// data cannot be decoded by this handle.
int32_t KDXB_DecodeHeader(KDXB_HANDLE h, const uint8_t* buf, int32_t len);
int32_t KDXB_DecodeHeaderKdx(KDXB_HANDLE h, const uint8_t* buf, int32_t len);
void KDXB_EntryData(KDXB_HANDLE h, const uint8_t* data, int32_t len);
void KDXB_Start(KDXB_HANDLE h);
void KDXB_Stop(KDXB_HANDLE h);
// Only from decode end back to idle.
void KDXB_Reset(KDXB_HANDLE h);
void KDXB_ExecHndl(KDXB_HANDLE h);
void KDXB_ExecServer(void);

// Steps of a KDX job.
void KDXB_ExecOneKdx(KDXB_HANDLE h);
// Copies channels, block length, samples per block and the output buffer into
// the job layout; every header reader ends with it.
void KDXB_SetJobLayout(KDXB_HANDLE h);
void KDXB_EvokeDecode(KDXB_HANDLE h);
void KDXB_EvokeExpandMono(KDXB_HANDLE h, int32_t nblk);
void KDXB_EvokeExpandSte(KDXB_HANDLE h, int32_t nblk);
void KDXB_EvokeExpandPl2(KDXB_HANDLE h, int32_t nblk);
void KDXB_EndDecode(KDXB_HANDLE h);
void KDXB_CopyExtraBufMono(KDXB_HANDLE h, int32_t nsmpl);
void KDXB_CopyExtraBufSte(KDXB_HANDLE h, int32_t nsmpl);

int32_t KDXB_GetStat(KDXB_HANDLE h);
int32_t KDXB_GetDecNumSmpl(KDXB_HANDLE h);
int32_t KDXB_GetDecDtLen(KDXB_HANDLE h);
int32_t KDXB_GetFormat(KDXB_HANDLE h);
int32_t KDXB_GetSfreq(KDXB_HANDLE h);
// -1 (reported) for a null handle.
int32_t KDXB_GetNumChan(KDXB_HANDLE h);
int32_t KDXB_GetFmtBps(KDXB_HANDLE h);
int32_t KDXB_GetOutBps(KDXB_HANDLE h);
int32_t KDXB_GetBlkSmpl(KDXB_HANDLE h);
int32_t KDXB_GetBlkLen(KDXB_HANDLE h);
int32_t KDXB_GetTotalNumSmpl(KDXB_HANDLE h);
int32_t KDXB_GetCof(KDXB_HANDLE h);
int32_t KDXB_GetLpInsNsmpl(KDXB_HANDLE h);
int32_t KDXB_GetNumLoop(KDXB_HANDLE h);
int32_t KDXB_GetLpStartPos(KDXB_HANDLE h);
int32_t KDXB_GetLpStartOfst(KDXB_HANDLE h);
int32_t KDXB_GetLpEndPos(KDXB_HANDLE h);
int32_t KDXB_GetLpEndOfst(KDXB_HANDLE h);
int32_t KDXB_GetAinfLen(KDXB_HANDLE h);
int32_t KDXB_GetDefOutVol(KDXB_HANDLE h);
int32_t KDXB_GetDefPan(KDXB_HANDLE h, int32_t ch);
const uint8_t* KDXB_GetDataId(KDXB_HANDLE h);
int16_t* KDXB_GetPcmBuf(KDXB_HANDLE h);
KDXPD_HANDLE KDXB_GetKdxpd(KDXB_HANDLE h);
void KDXB_TakeSnapshot(KDXB_HANDLE h);
void KDXB_RestoreSnapshot(KDXB_HANDLE h);

// KHX link: the hooks (module-wide) and the decoder attached to a handle.
void KDXB_EntryKhxFunc(KDXB_KHXSETINSJFN setinsj, KDXB_KHXSETDECSMPLFN setdecsmpl, KDXB_KHXEXECFN exec,
                       KDXB_KHXTERMFN term);
void KDXB_SetKhx(KDXB_HANDLE h, void* khx);
void* KDXB_GetKhx(KDXB_HANDLE h);
void KDXB_SetKhxInSj(KDXB_HANDLE h, void* sj);
void KDXB_SetKhxDecSmpl(KDXB_HANDLE h, int32_t nsmpl);
void KDXB_KhxTermSupply(KDXB_HANDLE h);
void KDXB_ExecOneKhx(KDXB_HANDLE h);

// The PCM container formats (WAV, SPSD, AIFF, AU) are read by their own
// module, which defines these. The basic decoder calls them only when that
// module is linked; without it those formats are not recognised.
int32_t KDXB_CheckSpsd(const uint8_t* buf);
int32_t KDXB_CheckWav(const uint8_t* buf);
int32_t KDXB_CheckAiff(const uint8_t* buf);
int32_t KDXB_CheckAu(const uint8_t* buf);
int32_t KDXB_DecodeHeaderSpsd(KDXB_HANDLE h, const uint8_t* buf, int32_t len);
int32_t KDXB_DecodeHeaderWav(KDXB_HANDLE h, const uint8_t* buf, int32_t len);
int32_t KDXB_DecodeHeaderAiff(KDXB_HANDLE h, const uint8_t* buf, int32_t len);
int32_t KDXB_DecodeHeaderAu(KDXB_HANDLE h, const uint8_t* buf, int32_t len);
void KDXB_ExecOneWav(KDXB_HANDLE h);
void KDXB_ExecOneSpsd(KDXB_HANDLE h);
void KDXB_ExecOneAiff(KDXB_HANDLE h);
void KDXB_ExecOneAu(KDXB_HANDLE h);
