// KIX player: plays a KIX stream (or a plain KDX stream as one track) from a
// file, an AFS entry, memory or a caller's joint, one KDX playback handle per
// track, phrase by phrase with loops, links and a phrase choice callback.
#pragma once
#include <cstdint>

#include "middleware/kdx/kdx_stmc.h"
#include "middleware/kdx/kdxt.h"
#include "middleware/kdx/kix_sjd.h"
#include "middleware/kdx/sj.h"

enum {
    // Handles come from a static pool of this size, so creating a fifth at the same time returns
    // null.
    KIXP_MAX_HANDLE = 4,
    KIXP_MAX_TRACK = 32,
    KIXP_MAX_SPEAKER = 6,
    KIXP_TRSJ_SIZE = 8192,
    // Extra bytes directly behind a joint's buffer, paid for out of the work area as well.
    KIXP_TRSJ_XTR = 64,
    KIXP_IBUF_XTR = 8192,
    KIXP_FNAME_SIZE = 256,
    KIXP_WORK_ALIGN = 64,
};

// Start calls set PREP and server passes do the rest. ERROR and PLAYEND last until the next stop
// or start.
enum { KIXP_STAT_STOP = 0, KIXP_STAT_PREP = 1, KIXP_STAT_PLAYING = 2, KIXP_STAT_PLAYEND = 3, KIXP_STAT_ERROR = 4 };
// The first two are read through the stream; the other two bypass it.
enum { KIXP_INPUT_FNAME = 0, KIXP_INPUT_AFS = 1, KIXP_INPUT_MEM = 2, KIXP_INPUT_SJ = 3 };

// Answers the phrase to play after `cur`; a negative answer ends the loop and link.
typedef int32_t (*KIXP_PHCTRLFN)(void* obj, int32_t cur, int32_t last);
// Called with the library lock held, before or after all handles are stepped.
typedef void (*KIXP_SVRFN)(void* obj);

// State of one player. All buffers it points to lie in the caller's work area, which must
// therefore outlive the handle.
struct KIXP_OBJ {
    uint8_t used;
    uint8_t stat;
    uint8_t nch;
    uint8_t maxntr;
    // Starts as nch and is replaced by the first track's channel count when a header is routed to
    // speakers.
    uint8_t mcnch;
    uint8_t mcntr;
    KIXSJD_HANDLE sjd;
    KDXSTM_HANDLE stm;
    KDXT_HANDLE kdxt[KIXP_MAX_TRACK];
    // Ring joint for file input, owned by the handle and reused by every file start.
    SJ_HANDLE sjrd;
    // Where the demultiplexer reads: sjrd for files, otherwise the memory or caller's joint. Null
    // while stopped.
    SJ_HANDLE sjin;
    SJ_HANDLE sjtr[KIXP_MAX_TRACK];
    char* ibuf;
    int32_t ibufsize;
    int32_t ibufxsize;
    char* trbuf[KIXP_MAX_TRACK];
    int32_t trsize;
    int32_t trxsize;
    int32_t pause;
    // Set once the tracks have been started; a KIX stream clears it again when they are released.
    int32_t started;
    uint8_t lpsw;
    uint8_t lnksw;
    // A file start is pending and the stream hasn't been bound to it yet.
    uint8_t openflg;
    int32_t npreload;
    // Last phrase handed to the stream, which may be ahead of the one being heard.
    int32_t curph;
    int32_t startph;
    int32_t lpstart;
    // Exclusive: the phrase after the last one in the loop.
    int32_t lpend;
    char* fnamebuf;
    const char* fname;
    void* dir;
    int32_t ofst;
    int32_t nsct;
    int32_t intype;
    // In seconds; zero selects half the input ring.
    float reload;
    int32_t outvol;
    // Added to outvol to form each track's level.
    int32_t trvol[KIXP_MAX_TRACK];
    int32_t mode3d;
    KIXP_PHCTRLFN phfn;
    void* phobj;
    // Indexed by speaker, not by routed channel.
    int32_t mcvol[KIXP_MAX_SPEAKER];
};
typedef KIXP_OBJ* KIXP_HANDLE;

// Speaker of each routed channel, by the number of routed channels (row n - 1).
extern const int8_t kixmc_speaker_id_table[KIXP_MAX_SPEAKER][KIXP_MAX_SPEAKER];

int32_t KIXP_Init(void);
void KIXP_Finish(void);
KIXP_HANDLE KIXP_Create(int32_t maxntr, int32_t nch, void* work, int32_t size);
KIXP_HANDLE KIXP_Create3D(int32_t maxntr, void* work, int32_t size);
// Stops playback first; a slot no longer in use is ignored.
void KIXP_Destroy(KIXP_HANDLE h);
void KIXP_DestroyAll(void);

void KIXP_StartFname(KIXP_HANDLE h, const char* fname, void* dir);
void KIXP_StartFnameRange(KIXP_HANDLE h, const char* fname, void* dir, int32_t ofst, int32_t nsct);
void KIXP_StartAfs(KIXP_HANDLE h, int32_t ptid, int32_t flid);
void KIXP_StartMem(KIXP_HANDLE h, void* data, int32_t size);
void KIXP_StartSj(KIXP_HANDLE h, SJ_HANDLE sj);
void KIXP_Stop(KIXP_HANDLE h);
void KIXP_Pause(KIXP_HANDLE h, int32_t sw);

void KIXP_SetLpSw(KIXP_HANDLE h, int32_t sw);
void KIXP_SetLnkSw(KIXP_HANDLE h, int32_t sw);
void KIXP_SetStartPh(KIXP_HANDLE h, int32_t ph);
int32_t KIXP_GetStartPh(KIXP_HANDLE h);
void KIXP_SetLpInfo(KIXP_HANDLE h, int32_t first, int32_t count);
void KIXP_GetLpInfo(KIXP_HANDLE h, int32_t* first, int32_t* count);
void KIXP_SetCbPhraseControl(KIXP_HANDLE h, KIXP_PHCTRLFN fn, void* obj);
void KIXP_SetNumPreloadPhrases(KIXP_HANDLE h, int32_t n);
int32_t KIXP_GetNumPreloadPhrases(KIXP_HANDLE h);
void KIXP_SetPhraseWork(KIXP_HANDLE h, void* work, int32_t size);

int32_t KIXP_GetStat(KIXP_HANDLE h);
int32_t KIXP_GetStatPause(KIXP_HANDLE h);
void KIXP_GetTime(KIXP_HANDLE h, int32_t* count, int32_t* scale);
KDXT_HANDLE KIXP_GetKdxt(KIXP_HANDLE h, int32_t trno);
SJ_HANDLE KIXP_GetInputSj(KIXP_HANDLE h);
int32_t KIXP_GetTotalNumSmpl(KIXP_HANDLE h);
int32_t KIXP_GetNumTrack(KIXP_HANDLE h);
int32_t KIXP_GetNumPhrase(KIXP_HANDLE h);
int32_t KIXP_GetNumSong(KIXP_HANDLE h);
int32_t KIXP_GetByteRate(KIXP_HANDLE h);
float KIXP_GetIbufRemainTime(KIXP_HANDLE h);
void KIXP_SetReloadTime(KIXP_HANDLE h, float seconds);

void KIXP_SetOutVol(KIXP_HANDLE h, int32_t vol);
int32_t KIXP_GetOutVol(KIXP_HANDLE h);
void KIXP_SetTrackVol(KIXP_HANDLE h, int32_t trno, int32_t vol);
int32_t KIXP_GetTrackVol(KIXP_HANDLE h, int32_t trno);

void KIXP_AttachMultiChannel(KIXP_HANDLE h);
void KIXP_DetachMultiChannel(KIXP_HANDLE h);
void KIXP_SetOutVolMultiChannel(KIXP_HANDLE h, int32_t spk, int32_t vol);
void KIXP_SetDefMixerMode(int32_t mode);
void KIXP_SetOutputMono(void);

void KIXP_ExecVsync(void);
void KIXP_ExecMain(void);
void KIXP_ExecMainNoThread(void);
// Must run regularly, since starts take effect only in these passes.
void KIXP_ExecServer(void);
void KIXP_ExecHndl(KIXP_HANDLE h);
void KIXP_SetServerCallback(KIXP_SVRFN start_fn, void* start_obj, KIXP_SVRFN end_fn, void* end_obj);
