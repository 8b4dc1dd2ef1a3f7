// KDX playback library: playback handles that play one KDX stream each from a
// file, an AFS entry, memory or a caller's joint, and the library start and
// server passes that tie the readers, decoders and output channels together.
#pragma once
#include <cstdint>

#include "middleware/kdx/kdx_err.h"
#include "middleware/kdx/kdx_rna.h"
#include "middleware/kdx/kdx_sjd.h"
#include "middleware/kdx/kdx_stmc.h"
#include "middleware/kdx/lsc.h"
#include "middleware/kdx/sj.h"

enum {
    KDXT_MAX_HANDLE = 16,
    KDXT_MAX_CH = 2,
    KDXT_WORK_ALIGN = 64,
    KDXT_SCT_LEN = 2048,
    KDXT_OBUF_SMPL = 8192,    // ring of one channel's output buffer
    KDXT_OBUF_XTR_SMPL = 96,  // extension behind it
    KDXT_OBUF_SIZE = (KDXT_OBUF_SMPL + KDXT_OBUF_XTR_SMPL) * 2,  // 16576 bytes a channel
    KDXT_IBUF_XTR = 36,
    KDXT_FNAME_SIZE = 256,
    KDXT_WORK_TAIL = KDXT_IBUF_XTR + KDXT_FNAME_SIZE,  // 292 bytes behind the input buffer
    KDXT_PAN_AUTO = -128,
    KDXT_DEF_SVR_FREQ = 30,
    KDXT_DEF_EOS_SCT = 25,
    KDXT_EOS_NONE = 0x7FFFFFFF,
    KDXT_WHOLE_FILE_SCT = 0xFFFFF,
};

enum {
    KDXT_STAT_STOP = 0,
    KDXT_STAT_HDRDEC = 1,
    KDXT_STAT_PREP = 2,
    KDXT_STAT_PLAYING = 3,
    KDXT_STAT_DECEND = 4,
    KDXT_STAT_PLAYEND = 5,
    KDXT_STAT_ERROR = 6,
};

enum {
    KDXT_PMODE_FNAME = 0,
    KDXT_PMODE_AFS = 1,
    KDXT_PMODE_MEM = 2,
    KDXT_PMODE_SJ = 3,
    KDXT_PMODE_SLFILE = 4,  // seamless list
};

enum {
    KDXT_ERR_NONE = 0,
    KDXT_ERR_READ = -1,   // read error or input starvation
    KDXT_ERR_STALL = -2,  // decoding stalled
};

enum {
    KDXT_RCVR_NONE = 0,
    KDXT_RCVR_STOP = 1,
    KDXT_RCVR_REPLAY = 2,
};

struct KDXT_OBJ {
    uint8_t used;
    uint8_t stat;
    uint8_t pmode;
    int8_t maxnch;
    KDXSJD_HANDLE sjd;
    KDXSTM_HANDLE stm;
    KDXRNA_HANDLE rna;
    SJ_HANDLE sjibuf;  // input ring joint over the input buffer
    SJ_HANDLE sjin;    // current input joint
    SJ_HANDLE sjo[KDXT_MAX_CH];
    char* ibuf;
    int32_t ibufsize;
    char* obuf;
    int32_t obufsize;  // samples of one channel's ring
    int32_t obufdist;  // samples from one channel's buffer to the next
    int32_t svrfreq;
    int16_t ibufsct;
    int16_t reload;  // sectors
    int16_t outvol;
    int16_t outpan[KDXT_MAX_CH];
    int16_t outbal;
    int32_t maxdecsmpl;  // samples decoded per server pass
    int32_t lpcnt;       // loops played
    int32_t lpskip;      // bytes after the loop end that belong to its sector
    int16_t errcode;
    int32_t lastdec;
    int16_t stallcnt;
    int16_t shortcnt;
    uint8_t lpflg;
    uint8_t rcvrmode;
    uint8_t waitply;
    uint8_t readyply;
    int32_t timeofst;
    LSC_HANDLE lsc;
    uint8_t lnksw;
    int32_t tbase;
    int32_t tbase_vcnt;
    int32_t lnksmpl;  // samples of the streams already finished in linked play
    uint8_t startreq;
    uint8_t ainfsw;
    char* fname;
    const char* pend_fname;
    void* pend_dir;
    int32_t pend_sct;
    int32_t pend_nsct;
    int32_t lpturns;  // times the reader was turned back to the loop start
    int32_t lppend;   // bytes still to drop before decoding resumes at the loop start
};
typedef KDXT_OBJ* KDXT_HANDLE;

typedef void (*KDXT_SVRFN)(int32_t arg);
// Called when a handle's header has been decoded.
typedef void (*KDXT_DECINFOFN)(KDXT_HANDLE kdxt, int32_t sfreq, int32_t nch, int32_t total);

// Library start and end, version, passes and hooks.
int32_t KDXT_Init(void);
int32_t KDXT_Finish(void);
void KDXT_ResetLibrary(void);
int32_t KDXT_IsInitialized(void);
const char* KDXT_GetVersion(void);
// One playback pass: decoders, then every handle in slot order, then the
// output channels. A pass started inside a pass returns at once.
void KDXT_ExecServer(void);
void KDXT_ExecDecServer(void);
void KDXT_VsyncProc(void);
void KDXT_ExecLscSvr(void);
// One file-system pass: file system, readers, KDX files, readers, file system.
void KDXT_ExecFsSvr(void);
void KDXT_ExecFsServer(void);
int32_t KDXT_IsActiveFsSvr(void);
void KDXT_UpdateFsStat(void);
void KDXT_SetServerCallback(KDXT_SVRFN start_fn, int32_t start_arg, KDXT_SVRFN end_fn, int32_t end_arg);
void KDXRNA_SetServerCallback(KDXT_SVRFN start_fn, int32_t start_arg, KDXT_SVRFN end_fn, int32_t end_arg);
void KDXT_SetLscServerCallback(KDXT_SVRFN start_fn, int32_t start_arg, KDXT_SVRFN end_fn, int32_t end_arg);
void KDXT_SetFsServerCallback(KDXT_SVRFN start_fn, int32_t start_arg, KDXT_SVRFN end_fn, int32_t end_arg);
void KDXT_ConfigVsyncSvr(int32_t word);

// Handles: a work area of at least 63 + nch x 16576 + 292 + 2048 x S bytes
// gives an input buffer of S sectors.
KDXT_HANDLE KDXT_Create(int32_t nch, void* work, int32_t wksize);
KDXT_HANDLE KDXT_Create3D(void* work, int32_t wksize);
// Waits until no playback pass runs before it takes the handle down.
void KDXT_Destroy(KDXT_HANDLE kdxt);
void KDXT_DestroyAll(void);
void KDXT_CloseAllHandles(void);

void KDXT_SetOutVol(KDXT_HANDLE kdxt, int32_t vol);
int32_t KDXT_GetOutVol(KDXT_HANDLE kdxt);
int32_t KDXT_GetDefOutVol(KDXT_HANDLE kdxt);
// pan -15 .. 15, or -128 for the stream's own placement.
void KDXT_SetOutPan(KDXT_HANDLE kdxt, int32_t ch, int32_t pan);
int32_t KDXT_GetOutPan(KDXT_HANDLE kdxt, int32_t ch);
int32_t KDXT_GetDefOutPan(KDXT_HANDLE kdxt, int32_t ch);
void KDXT_SetOutBalance(KDXT_HANDLE kdxt, int32_t bal);
int32_t KDXT_GetOutBalance(KDXT_HANDLE kdxt);
void KDXT_SetOutputMono(int32_t sw);

void KDXT_SetSvrFreq(KDXT_HANDLE kdxt, int32_t freq);
void KDXT_SetDefSvrFreq(int32_t freq);
void KDXT_SetReloadSct(KDXT_HANDLE kdxt, int32_t nsct);
int32_t KDXT_GetReloadSct(KDXT_HANDLE kdxt);
void KDXT_SetReloadTime(KDXT_HANDLE kdxt, float seconds, int32_t nch, int32_t sfreq);
void KDXT_ResetReloadTime(KDXT_HANDLE kdxt);
int32_t KDXT_GetNumSctIbuf(KDXT_HANDLE kdxt);
int32_t KDXT_GetNumSmplObuf(KDXT_HANDLE kdxt, int32_t ch);
float KDXT_GetIbufRemainTime(KDXT_HANDLE kdxt);
int32_t KDXT_IsIbufSafety(KDXT_HANDLE kdxt);
SJ_HANDLE KDXT_GetInputSj(KDXT_HANDLE kdxt);
KDXSTM_HANDLE KDXT_GetStm(KDXT_HANDLE kdxt);
KDXRNA_HANDLE KDXT_GetRna(KDXT_HANDLE kdxt);
int32_t KDXT_GetStatRead(KDXT_HANDLE kdxt);
// Failed reads in a row of the handle's reader.
int32_t KDXT_GetNumErr(KDXT_HANDLE kdxt);

int32_t KDXT_GetStat(KDXT_HANDLE kdxt);
int32_t KDXT_IsCompleted(KDXT_HANDLE kdxt);
// Stream values; 0 in states 0 and 1.
int32_t KDXT_GetNumSmpl(KDXT_HANDLE kdxt);
int32_t KDXT_GetSfreq(KDXT_HANDLE kdxt);
int32_t KDXT_GetNumChan(KDXT_HANDLE kdxt);
int32_t KDXT_GetHdrLen(KDXT_HANDLE kdxt);
int32_t KDXT_GetFmtBps(KDXT_HANDLE kdxt);
int32_t KDXT_GetDecNumSmpl(KDXT_HANDLE kdxt);
int32_t KDXT_GetDecDtLen(KDXT_HANDLE kdxt);
void KDXT_GetLpInfo(KDXT_HANDLE kdxt, int32_t* start, int32_t* end);
const uint8_t* KDXT_GetDataId(KDXT_HANDLE kdxt);
// The 16-byte data id of a KDX header in the first 2048 bytes of buf, in a
// library buffer; null when the header has none.
const uint8_t* KDXT_GetDataIdFromMem(const void* buf);
int32_t KDXT_GetErrCode(KDXT_HANDLE kdxt);
void KDXT_ClearErrCode(KDXT_HANDLE kdxt);
int32_t KDXT_GetLpCnt(KDXT_HANDLE kdxt);

void KDXT_SetLnkSw(KDXT_HANDLE kdxt, int32_t sw);
int32_t KDXT_GetLnkSw(KDXT_HANDLE kdxt);
void KDXT_SetAinfSw(KDXT_HANDLE kdxt, int32_t sw);
int32_t KDXT_GetAinfSw(KDXT_HANDLE kdxt);
void KDXT_EntryFltFunc(KDXT_HANDLE kdxt, KDXSJD_FLTFN fn, void* obj);
void KDXT_SetCbHdrDec(KDXT_HANDLE kdxt, KDXSJD_HDRFN fn, void* obj);
void KDXT_SetCbDec(KDXT_HANDLE kdxt, KDXB_CBDECFN fn, void* obj);
void KDXT_SetDefFmt(KDXT_HANDLE kdxt, int32_t fmt);
void KDXT_SetEndlessPlaySw(KDXT_HANDLE kdxt, int32_t sw);
int32_t KDXT_GetEndlessPlaySw(KDXT_HANDLE kdxt);
int32_t KDXT_AdjustSmpl(KDXT_HANDLE kdxt, int32_t n);
void KDXT_SetDecErrMode(int32_t mode);
int32_t KDXT_GetDecErrMode(void);
void KDXT_EntryErrFunc(KELERR_CBFN fn, void* obj);

void KDXT_Pause(KDXT_HANDLE kdxt, int32_t sw);
int32_t KDXT_GetStatPause(KDXT_HANDLE kdxt);
void KDXT_PauseAll(int32_t sw);
int32_t KDXT_GetStatPauseAll(void);
void KDXT_SetTranspose(KDXT_HANDLE kdxt, int32_t semitones, int32_t cents);
void KDXT_GetTranspose(KDXT_HANDLE kdxt, int32_t* semitones, int32_t* cents);
void KDXT_SetSpeedRational(KDXT_HANDLE kdxt, int32_t num, int32_t den);

void KDXT_SetAutoRcvr(KDXT_HANDLE kdxt, int32_t mode);
void KDXT_SetWaitPlayStart(KDXT_HANDLE kdxt, int32_t sw);
int32_t KDXT_IsReadyPlayStart(KDXT_HANDLE kdxt);
void KDXT_SetTimeOfst(KDXT_HANDLE kdxt, int32_t ofst);
int32_t KDXT_GetTimeOfst(KDXT_HANDLE kdxt);
void KDXT_TermSupply(KDXT_HANDLE kdxt);

int32_t KDXT_IsHeader(const void* buf, int32_t len, int32_t* hdrlen);
int32_t KDXT_IsEndcode(const void* buf, int32_t len, int32_t* n);
// Writes whole silent blocks of nch channels into the current input joint;
// the samples written (per channel).
int32_t KDXT_InsertSilence(KDXT_HANDLE kdxt, int32_t nch, int32_t nsmpl);

void KDXT_SetDrctLvl(KDXT_HANDLE kdxt, int32_t lvl);
int32_t KDXT_GetDrctLvl(KDXT_HANDLE kdxt);
void KDXT_SetFx(KDXT_HANDLE kdxt, int32_t ch, int32_t fxch, int32_t fxlvl);
void KDXT_GetFx(KDXT_HANDLE kdxt, int32_t ch, int32_t* fxch, int32_t* fxlvl);
void KDXT_SetFilter(KDXT_HANDLE kdxt, int32_t ch, int32_t cof, int32_t q);
void KDXT_GetFilter(KDXT_HANDLE kdxt, int32_t ch, int32_t* cof, int32_t* q);

// Starts; each first stops the handle.
void KDXT_StartFname(KDXT_HANDLE kdxt, const char* fname);
void KDXT_StartFnameRange(KDXT_HANDLE kdxt, const char* fname, int32_t start_sct, int32_t nsct);
void KDXT_StartAfs(KDXT_HANDLE kdxt, int32_t ptid, int32_t flid);
void KDXT_StartMem(KDXT_HANDLE kdxt, void* data);
void KDXT_StartMem2(KDXT_HANDLE kdxt, void* data, int32_t size);
// data is an index block: a big-endian entry count at byte 4, then 8-byte
// entries whose first big-endian word is a stream's offset in the block.
void KDXT_StartMemIdx(KDXT_HANDLE kdxt, void* data, int32_t no);
// Runs playback passes until the stream plays, ends or fails.
void KDXT_StartMemNoDelay(KDXT_HANDLE kdxt, void* data);
void KDXT_StartSj(KDXT_HANDLE kdxt, SJ_HANDLE sj);
void KDXT_Stop(KDXT_HANDLE kdxt);
void KDXT_StopWithoutLsc(KDXT_HANDLE kdxt);
void KDXT_SetLpFlg(KDXT_HANDLE kdxt, int32_t sw);

void KDXT_GetTime(KDXT_HANDLE kdxt, int32_t* count, int32_t* scale);
void KDXT_GetTimeSfreq2(KDXT_HANDLE kdxt, int32_t* count, int32_t* scale);
void KDXT_GetTimeSfreq(KDXT_HANDLE kdxt, int32_t* count, int32_t* scale);
int32_t KDXT_GetTimeReal(KDXT_HANDLE kdxt);
// 0 sample time; 1 and 2 vertical-blank time at 59.94 and 50 Hz.
void KDXT_SetTimeMode(int32_t mode);
int32_t KDXT_DiscardSmpl(KDXT_HANDLE kdxt, int32_t n);

void KDXT_SetEosSct(int32_t nsct);
int32_t KDXT_GetEosSct(void);
KDXT_DECINFOFN KDXT_SetCbEndDecinfo(KDXT_DECINFOFN fn);

void KDXT_ExecHndl(KDXT_HANDLE kdxt);
// Stall and starvation check with automatic recovery; not part of the pass.
void KDXT_ExecErrChk(KDXT_HANDLE kdxt);

// Inside the library.
// A handle played from joints only (the KIX player's tracks, a movie's sound):
// its area needs only the output buffers; without room for an input sector its
// input ring is empty and lives in the library, so nothing is laid beyond the
// area.
KDXT_HANDLE kdxt_CreateOnJoint(int32_t nch, void* work, int32_t wksize);
void kdxt_ClearHndlTbl(void);
KDXT_HANDLE kdxt_GetHndl(int32_t no);
int32_t kdxt_GetDefSvrFreq(void);
int32_t kdxt_GetVsyncCnt(void);
// Claims the playback pass for a destruction: 1 when claimed, 0 when a pass
// runs on this very thread (which a wait would deadlock), and
// KDXT_CLAIM_UNDER_LOCK without a claim when this thread holds the library
// lock (no pass can run then; only a claim of 1 is released).
enum { KDXT_CLAIM_UNDER_LOCK = 2 };
int32_t kdxt_ClaimServer(void);
// 1 while a pass runs or a destruction has claimed the pass.
int32_t kdxt_IsServerTaken(void);
void kdxt_ReleaseServer(void);
// Called on the claiming thread each time a claim finds a pass running and
// waits for it: fn(obj). The function and its object are set as one unit, so
// a claim never pairs one hook's function with another's object; the hook
// stays readable until it is replaced and no claim is waiting. Null for none.
struct KdxtClaimWaitHook {
    void (*fn)(void* obj);
    void* obj;
};
void kdxt_SetClaimWaitHook(const KdxtClaimWaitHook* hook);
void kdxt_Stop(KDXT_HANDLE kdxt);
// Starts decoding from sj with the handle's output emptied.
void kdxt_StartDec(KDXT_HANDLE kdxt, SJ_HANDLE sj);
void kdxt_SendPan(KDXT_HANDLE kdxt, int32_t ch);
void kdxt_SendBalance(KDXT_HANDLE kdxt);
// Takes up to n bytes from the data side of sj and gives them to its free
// side; returns the bytes taken.
int32_t kdxt_DropData(SJ_HANDLE sj, int32_t n);
