// Stream reader: keeps a stream joint filled from a sector range of a file,
// one asynchronous read of whole 2048-byte sectors per server step.
#pragma once
#include <cstdint>

#include "middleware/kdx/kel_cvfs.h"
#include "middleware/kdx/sj.h"

enum {
    KDXSTM_MAX_OBJ = 40,
    KDXSTM_RT_FIRST = 0,  // real-time pool: slots 0 to 23
    KDXSTM_RT_NUM = 24,
    KDXSTM_NRM_FIRST = 24,  // normal pool: slots 24 to 39
    KDXSTM_NRM_NUM = 16,
    KDXSTM_SCT_LEN = 2048,
    KDXSTM_DEF_REQ_SCT = 512,
    KDXSTM_NO_LIMIT = 0xFFFFF,
};

// Whole-file length of a bind (high word 0).
constexpr uint32_t KDXSTM_WHOLE_FILE = 0x7FFFF800u;

enum {
    KDXSTM_STAT_STOP = 1,
    KDXSTM_STAT_READ = 2,
    KDXSTM_STAT_END = 3,
    KDXSTM_STAT_ERR = 4,
};

typedef void (*KDXSTM_EOSFN)(void* obj);

struct KDXSTM_OBJ {
    uint8_t used;
    uint8_t stat;
    uint8_t rdflg;  // a request is in flight or being issued
    uint8_t pool;   // 0 normal, 1 real-time
    SJ_HANDLE sj;
    CVFS_HANDLE fs;
    int32_t start_sct;
    uint32_t len_lo;  // range length in bytes, low and high words
    int32_t len_hi;
    int32_t nsct;       // range length in sectors, rounded up
    int32_t chunk_max;  // largest chunk asked of the joint
    int32_t refill;     // read only while the joint holds less data than this
    int32_t req_sct;    // sectors of the request in flight
    SJ_CHUNK ck;        // chunk in flight
    int32_t rdsct;      // sectors per request
    int32_t eos;
    uint32_t rdbytes;  // since the last start
    KDXSTM_EOSFN eosfn;
    void* eosobj;
    int32_t capacity;  // joint free plus data bytes when attached
    uint8_t pause;
    uint8_t bindreq;
    uint8_t relreq;
    uint8_t startflg;
    uint8_t stopreq;
    uint8_t openflg;  // 0 closed, 1 opening or open
    int32_t retry;    // consecutive failed reads
    const char* fname;
    void* dir;
    int32_t pos;       // sectors, relative to the start sector
    uint32_t rdlimit;  // sectors since the start; KDXSTM_NO_LIMIT: none
};
typedef KDXSTM_OBJ* KDXSTM_HANDLE;

void KDXSTM_Init(void);
void KDXSTM_Finish(void);
void KDXSTM_Reset(void);
void KDXSTM_ExecFsIdle(void);
void KDXSTM_EntryErrFunc(void);

// A pool value above 255 takes a slot of the normal pool, otherwise of the
// real-time pool; null when that pool is full.
KDXSTM_HANDLE KDXSTM_Create(SJ_HANDLE sj, int32_t pool);
// Stops and releases (both waiting), then frees the slot.
void KDXSTM_Destroy(KDXSTM_HANDLE stm);

// Records the range and asks the server to open the file. A length of
// KDXSTM_WHOLE_FILE (high word 0) binds the whole file.
int32_t KDXSTM_BindFileNw(KDXSTM_HANDLE stm, const char* fname, void* dir, int32_t start_sct, uint32_t len_lo,
                          int32_t len_hi);
// The same, waiting until the open has finished (or failed).
int32_t KDXSTM_BindFile(KDXSTM_HANDLE stm, const char* fname, void* dir, int32_t start_sct, uint32_t len_lo,
                        int32_t len_hi);
int32_t KDXSTM_ReleaseFileNw(KDXSTM_HANDLE stm);
int32_t KDXSTM_ReleaseFile(KDXSTM_HANDLE stm);
int32_t KDXSTM_IsOpened(KDXSTM_HANDLE stm);
int32_t KDXSTM_IsOpenReq(KDXSTM_HANDLE stm);
int32_t KDXSTM_IsOpenedFile(KDXSTM_HANDLE stm);

// Start reads to the end of the range; Start2 at most nsct sectors. Both
// return 1, -1 for a null handle.
int32_t KDXSTM_Start(KDXSTM_HANDLE stm);
int32_t KDXSTM_Start2(KDXSTM_HANDLE stm, int32_t nsct);
int32_t KDXSTM_StopNw(KDXSTM_HANDLE stm);
// Waits until the reader is stopped with nothing in flight.
int32_t KDXSTM_Stop(KDXSTM_HANDLE stm);
int32_t KDXSTM_Seek(KDXSTM_HANDLE stm, int32_t sct);
int32_t KDXSTM_Tell(KDXSTM_HANDLE stm);
int32_t KDXSTM_GetCurOfst(KDXSTM_HANDLE stm, int32_t* sct);
int32_t KDXSTM_SetOfst(KDXSTM_HANDLE stm, int32_t sct);
// A negative sector means the length of the range.
int32_t KDXSTM_SetEos(KDXSTM_HANDLE stm, int32_t sct);
int32_t KDXSTM_EntryEosFunc(KDXSTM_HANDLE stm, KDXSTM_EOSFN fn, void* obj);
int32_t KDXSTM_SetSj(KDXSTM_HANDLE stm, SJ_HANDLE sj);
SJ_HANDLE KDXSTM_GetSj(KDXSTM_HANDLE stm);
int32_t KDXSTM_SetBufSize(KDXSTM_HANDLE stm, int32_t refill_bytes, int32_t chunk_bytes);
int32_t KDXSTM_GetBufSize(KDXSTM_HANDLE stm, int32_t* refill_bytes, int32_t* chunk_bytes);
int32_t KDXSTM_SetReqRdSize(KDXSTM_HANDLE stm, int32_t nsct);
int32_t KDXSTM_SetPause(KDXSTM_HANDLE stm, int32_t sw);
int32_t KDXSTM_GetPause(KDXSTM_HANDLE stm);
int32_t KDXSTM_SetRdSct(KDXSTM_HANDLE stm, int32_t nsct);
int32_t KDXSTM_GetStat(KDXSTM_HANDLE stm);
int32_t KDXSTM_GetReadFlg(KDXSTM_HANDLE stm);
int32_t KDXSTM_GetFileSct(KDXSTM_HANDLE stm);
int32_t KDXSTM_GetFileLen(KDXSTM_HANDLE stm);
int64_t KDXSTM_GetFileLen64(KDXSTM_HANDLE stm);
int32_t KDXSTM_GetCvdfsStat(KDXSTM_HANDLE stm, int32_t* st);
int32_t KDXSTM_GetFad(KDXSTM_HANDLE stm, int32_t* fad);
// Consecutive failed reads of the reader (the playback handle's error count).
int32_t KDXSTM_GetNumErr(KDXSTM_HANDLE stm);
// Server steps that found no joint to fill.
int32_t KDXSTM_GetNumInternalErr(void);

int32_t KDXSTM_GetFileSize(const char* fname);
int64_t KDXSTM_GetFileSize64(const char* fname);
int32_t KDXSTM_GetFsizeByte(const char* fname, int32_t* bytes);
int32_t KDXSTM_GetFsizeSct(const char* fname, int32_t* sct);
int32_t KDXSTM_IsExistFile(const char* fname);

// Failed reads allowed before the error state; -1 retries without end.
void KDXT_SetNumRetry(int32_t n);
int32_t KDXT_GetNumRetry(void);

// Server step of every reader in use; a nested or concurrent call does nothing.
int32_t KDXSTM_ExecServer(void);
// Only the read steps of readers that are reading an open file.
int32_t KDXSTM_UpdateAllHndl(void);
// One pass of the file system's server.
int32_t KDXSTM_ExecFsSvr(void);
// One file-system pass of the KDX library (KDXT_ExecFsSvr).
void KDXSTM_ExecFsPass(void);
// What a blocking call runs while it waits: a file-system pass, then the KDX
// library's playback pass.
void KDXSTM_ExecWaitSvr(void);
