// KIX demultiplexer: reads a KIX stream (several KDX tracks interleaved in
// chunks and divided into phrases) from an input joint and copies each
// track's data into its own output joint; a plain KDX stream passes through
// whole as track 0.
#pragma once
#include <cstdint>

#include "middleware/kdx/sj.h"

enum {
    KIXSJD_MAX_HANDLE = 4,
    KIXSJD_MAX_TRACK = 32,
    KIXSJD_MAX_SONG = 4,
    KIXSJD_DEF_PHRASE = 4,
    KIXSJD_HDR_LEN = 6144,
    KIXSJD_CHUNK_HDR = 16,
    KIXSJD_WORK_ALIGN = 64,
};

enum { KIXSJD_STAT_STOP = 0, KIXSJD_STAT_HDR = 1, KIXSJD_STAT_EXEC = 2, KIXSJD_STAT_END = 3, KIXSJD_STAT_ERR = 4 };
enum { KIXSJD_FMT_KIX = 0, KIXSJD_FMT_KDX = 1 };

struct KIXSJD_PHRASE {
    int32_t offset;  // bytes from the stream start
    int32_t length;  // bytes
    int32_t nsmpl;
    int32_t fourth;
};

struct KIXSJD_TRACK {
    int8_t nch;
    int32_t sfreq;
};

struct KIXSJD_HDRINFO {
    uint8_t b8;
    uint8_t b9;
    int32_t v12;
    float v10;
    int8_t ntr;
    KIXSJD_TRACK tr[KIXSJD_MAX_TRACK];
    int32_t nph;
    int32_t phcap;
    KIXSJD_PHRASE* ph;
    KIXSJD_PHRASE phint[KIXSJD_DEF_PHRASE];
    int32_t nsong;
    int16_t song[KIXSJD_MAX_SONG][4];
};

typedef int32_t (*KIXSJD_HDRFN)(void* obj, KIXSJD_HDRINFO* info);
typedef void (*KIXSJD_SVRFN)(void* obj);

struct KIXSJD_OBJ {
    uint8_t used;
    int8_t stat;
    uint8_t nout;
    uint8_t pause;
    uint8_t lnksw;
    int32_t consumed;
    int32_t cnt1;
    int32_t cnt2;
    SJ_HANDLE insj;
    SJ_HANDLE outsj[KIXSJD_MAX_TRACK];
    KIXSJD_HDRINFO hdr;
    int32_t fmt;
    KIXSJD_HDRFN hdr_fn;
    void* hdr_obj;
};
typedef KIXSJD_OBJ* KIXSJD_HANDLE;

void KIXSJD_Init(void);
void KIXSJD_Finish(void);
// Null when all slots are taken or ntr is outside 0 .. 32.
KIXSJD_HANDLE KIXSJD_Create(int32_t ntr, SJ_HANDLE insj, SJ_HANDLE* outsj);
void KIXSJD_Destroy(KIXSJD_HANDLE h);
// Phrase table of (size - 64) / 16 entries at work rounded up to 64.
void KIXSJD_SetPhraseWork(KIXSJD_HANDLE h, void* work, int32_t size);
void KIXSJD_Start(KIXSJD_HANDLE h);
void KIXSJD_Stop(KIXSJD_HANDLE h);
int32_t KIXSJD_GetStat(KIXSJD_HANDLE h);
void KIXSJD_SetInSj(KIXSJD_HANDLE h, SJ_HANDLE sj);
SJ_HANDLE KIXSJD_GetInSj(KIXSJD_HANDLE h);
void KIXSJD_SetPauseSw(KIXSJD_HANDLE h, int32_t sw);
void KIXSJD_SetLnkSw(KIXSJD_HANDLE h, int32_t sw);
void KIXSJD_SetCbHdrInfo(KIXSJD_HANDLE h, KIXSJD_HDRFN fn, void* obj);

int32_t KIXSJD_GetNumTr(KIXSJD_HANDLE h);
int32_t KIXSJD_GetSfreq(KIXSJD_HANDLE h, int32_t tr);
int32_t KIXSJD_GetNumChan(KIXSJD_HANDLE h, int32_t tr);
int32_t KIXSJD_GetNumPh(KIXSJD_HANDLE h);
void KIXSJD_GetPhMediaInf(KIXSJD_HANDLE h, int32_t ph, int32_t* offset, int32_t* length);
void KIXSJD_GetPhTime(KIXSJD_HANDLE h, int32_t ph, int32_t* nsmpl, int32_t* fourth);
int32_t KIXSJD_GetNumSong(KIXSJD_HANDLE h);
void KIXSJD_GetSngInf(KIXSJD_HANDLE h, int32_t song, int32_t* a, int32_t* b, int32_t* c, int32_t* d);
int32_t KIXSJD_GetTotalNumSmpl(KIXSJD_HANDLE h);
int32_t KIXSJD_GetFmt(KIXSJD_HANDLE h);
// Header length, 0 without a KIX header, -1 short or bad, -2 too many phrases.
int32_t KIXSJD_GetHdrInfo(const void* buf, int32_t len, KIXSJD_HDRINFO* info);

// One step; the result of the last chunk handled, or -3.
int32_t KIXSJD_ExecHndl(KIXSJD_HANDLE h);
void KIXSJD_ExecServer(void);
void KIXSJD_SetServerCallback(KIXSJD_SVRFN start_fn, void* start_obj, KIXSJD_SVRFN end_fn, void* end_obj);
