// Ring-buffer stream joint: a ring of caller memory followed by an extra area
// that mirrors the ring's first bytes, so a chunk may run past the ring's end.
#pragma once
#include <cstdint>

#include "middleware/kdx/sj.h"

enum { SJRBF_MAX_OBJ = 256, SJRBF_HNDL_WORK_SIZE = 76 };

// Called on every line-1 put with its object and the chunk, which it may change.
typedef void (*SJRBF_PUTFN)(void* obj, SJ_CHUNK* ck);

struct SJRBF_OBJ {
    const SJ_IF* vtbl;
    int32_t used;
    const SJ_UUID* uuid;
    int32_t nd;          // bytes in line 1
    int32_t nf;          // bytes in line 0
    int32_t pf;          // ring offset of the head of line 0
    int32_t pd;          // ring offset of the head of line 1
    char* buf;
    int32_t bfsize;      // ring size
    int32_t xtrsize;     // extra area size
    int32_t flowcnt[4];  // line * 2 + direction (0 taken, 1 put)
    SJ_ERRFN errfn;
    void* errobj;
    SJRBF_PUTFN putfn;
    void* putobj;
};
static_assert(sizeof(SJRBF_OBJ) == 72, "ring joint record is 18 words");
static_assert(sizeof(SJRBF_OBJ) + 3 < SJRBF_HNDL_WORK_SIZE, "ring joint record fits its work area");

void SJRBF_Init(void);
void SJRBF_Finish(void);
SJ_KIND_USE SJRBF_GetUse(void);
// Null when all 256 slots are in use.
SJ_HANDLE SJRBF_Create(char* buf, int32_t size, int32_t extra);
// A joint in caller memory (at least 76 bytes), without a buffer until
// SJRBF_SetBuffer.
SJ_HANDLE SJRBF_CreateHndl(void* work, int32_t worksize);
void SJRBF_SetBuffer(SJ_HANDLE sj, char* buf, int32_t size, int32_t extra);
void SJRBF_Destroy(SJ_HANDLE sj);
const SJ_UUID* SJRBF_GetUuid(SJ_HANDLE sj);
void SJRBF_EntryErrFunc(SJ_HANDLE sj, SJ_ERRFN func, void* obj);
void SJRBF_Reset(SJ_HANDLE sj);
int32_t SJRBF_GetNumData(SJ_HANDLE sj, int32_t line);
void SJRBF_GetChunk(SJ_HANDLE sj, int32_t line, int32_t nbyte, SJ_CHUNK* ck);
void SJRBF_PutChunk(SJ_HANDLE sj, int32_t line, SJ_CHUNK* ck);
void SJRBF_UngetChunk(SJ_HANDLE sj, int32_t line, SJ_CHUNK* ck);
int32_t SJRBF_IsGetChunk(SJ_HANDLE sj, int32_t line, int32_t nbyte, int32_t* rbyte);
char* SJRBF_GetBufPtr(SJ_HANDLE sj);
int32_t SJRBF_GetBufSize(SJ_HANDLE sj);
int32_t SJRBF_GetXtrSize(SJ_HANDLE sj);
void SJRBF_SetFlowCnt(SJ_HANDLE sj, int32_t line, int32_t dir, int32_t value);
int32_t SJRBF_GetFlowCnt(SJ_HANDLE sj, int32_t line, int32_t dir);
void SJRBF_EntryPutFunc(SJ_HANDLE sj, int32_t line, SJRBF_PUTFN func, void* obj);

// Keeps the extra area equal to the ring's first bytes after a data chunk was
// written at either end of a ring of size bytes followed by extra bytes.
// Chunks that do not lie in the buffer have nothing to mirror.
void SJRBF_MirrorPut(char* buf, int32_t size, int32_t extra, const SJ_CHUNK* ck);
