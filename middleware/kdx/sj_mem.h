// Memory stream joint: its data line is a block that already holds the whole
// stream; consumers take it out in chunks and nothing can be added.
#pragma once
#include <cstdint>

#include "middleware/kdx/sj.h"

enum { SJMEM_MAX_OBJ = 32 };

struct SJMEM_OBJ {
    const SJ_IF* vtbl;
    int32_t used;
    const SJ_UUID* uuid;
    int32_t remain;  // data bytes not yet taken
    int32_t roff;    // bytes taken from the block's start
    char* buf;
    int32_t bsize;
    SJ_ERRFN errfn;
    void* errobj;
};
static_assert(sizeof(SJMEM_OBJ) == 36, "memory joint record is 9 words");

void SJMEM_Init(void);
void SJMEM_Finish(void);
SJ_KIND_USE SJMEM_GetUse(void);
// Null when all 32 slots are in use or the block is not usable.
SJ_HANDLE SJMEM_Create(char* block, int32_t size);
void SJMEM_Destroy(SJ_HANDLE sj);
const SJ_UUID* SJMEM_GetUuid(SJ_HANDLE sj);
void SJMEM_EntryErrFunc(SJ_HANDLE sj, SJ_ERRFN func, void* obj);
void SJMEM_Reset(SJ_HANDLE sj);
int32_t SJMEM_GetNumData(SJ_HANDLE sj, int32_t line);
void SJMEM_GetChunk(SJ_HANDLE sj, int32_t line, int32_t nbyte, SJ_CHUNK* ck);
void SJMEM_PutChunk(SJ_HANDLE sj, int32_t line, SJ_CHUNK* ck);
void SJMEM_UngetChunk(SJ_HANDLE sj, int32_t line, SJ_CHUNK* ck);
int32_t SJMEM_IsGetChunk(SJ_HANDLE sj, int32_t line, int32_t nbyte, int32_t* rbyte);
char* SJMEM_GetBufPtr(SJ_HANDLE sj);
int32_t SJMEM_GetBufSize(SJ_HANDLE sj);
