// Universal stream joint: owns no bytes, only chains of chunks on four lines,
// kept in 16-byte nodes from a pool in the caller's memory.
#pragma once
#include <cstdint>

#include "middleware/kdx/sj.h"

enum { SJUNI_MAX_OBJ = 64, SJUNI_NUM_LINE = 4 };
// Merge mode: adjacent chunks merge and a get may split a chunk.
enum { SJUNI_MODE_SEPARATE = 0, SJUNI_MODE_MERGE = 1 };

struct SJUNI_NODE {
    SJUNI_NODE* next;
    int32_t reserved;
    char* data;
    int32_t len;
};
static_assert(sizeof(SJUNI_NODE) == 16, "a chunk node is 16 bytes");

struct SJUNI_OBJ {
    const SJ_IF* vtbl;
    uint8_t used;
    uint8_t mode;
    const SJ_UUID* uuid;
    SJUNI_NODE* pool;
    int32_t nnode;
    SJUNI_NODE* freelist;
    SJUNI_NODE* head[SJUNI_NUM_LINE];
    SJ_ERRFN errfn;
    void* errobj;
};
static_assert(sizeof(SJUNI_OBJ) == 48, "universal joint record is 12 words");

void SJUNI_Init(void);
void SJUNI_Finish(void);
SJ_KIND_USE SJUNI_GetUse(void);
// Null when all 64 slots are in use. The pool holds worksize / 16 nodes.
SJ_HANDLE SJUNI_Create(int32_t mode, void* work, int32_t worksize);
void SJUNI_Destroy(SJ_HANDLE sj);
const SJ_UUID* SJUNI_GetUuid(SJ_HANDLE sj);
void SJUNI_EntryErrFunc(SJ_HANDLE sj, SJ_ERRFN func, void* obj);
void SJUNI_Reset(SJ_HANDLE sj);
int32_t SJUNI_GetNumData(SJ_HANDLE sj, int32_t line);
void SJUNI_GetChunk(SJ_HANDLE sj, int32_t line, int32_t nbyte, SJ_CHUNK* ck);
void SJUNI_PutChunk(SJ_HANDLE sj, int32_t line, SJ_CHUNK* ck);
void SJUNI_UngetChunk(SJ_HANDLE sj, int32_t line, SJ_CHUNK* ck);
int32_t SJUNI_IsGetChunk(SJ_HANDLE sj, int32_t line, int32_t nbyte, int32_t* rbyte);
int32_t SJUNI_GetNumChunk(SJ_HANDLE sj, int32_t line);
int32_t SJUNI_GetNumChainPool(SJ_HANDLE sj);
