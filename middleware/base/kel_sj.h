// Stream joints of the newer middleware libraries: a producer and a consumer
// exchange bytes as chunks between lines (0 free space, 1 data) without
// copying; a ring-buffer kind and a universal chunk-chain kind, allocated from
// a KEL heap and optionally serialised by a critical section of their own.
#pragma once
#include <cstdint>

#include "middleware/base/kel_cs.h"
#include "middleware/base/kel_heap.h"
#include "middleware/kdx/sj.h"
#include "middleware/kdx/sj_uni.h"

struct KelSjObj;

// Operation table of a joint kind. Lengths and sizes are unsigned; a request
// of 0xFFFFFFFF asks for as much as possible.
struct KelSjIf {
    void (*Destroy)(KelSjObj* sj);
    void (*Reset)(KelSjObj* sj);
    void (*GetChunk)(KelSjObj* sj, int32_t line, uint32_t nbyte, SJ_CHUNK* chunk);
    void (*UngetChunk)(KelSjObj* sj, int32_t line, SJ_CHUNK* chunk);
    void (*PutChunk)(KelSjObj* sj, int32_t line, SJ_CHUNK* chunk);
    uint32_t (*GetTotalSize)(KelSjObj* sj, int32_t line);
};

struct KelSjObj {
    const KelSjIf* vtbl;
};

// Creation configuration: csSwitch 1 gives the joint a critical section; heapType
// is the KelHeapType of all its allocations.
struct KelSjConfig {
    int32_t csSwitch;
    int32_t heapType;
};

enum { KEL_SJ_ALL = -1 };  // as an unsigned request: as much as possible

struct KelSjRbf {
    const KelSjIf* vtbl;
    const char* name;
    _kelheap_struct* heap;
    KelCsObj* cs;
    uint32_t dataCount;   // line 1
    uint32_t freeCount;   // line 0
    uint32_t freePos;     // ring offset of the head of line 0
    uint32_t dataPos;     // ring offset of the head of line 1
    char* buf;            // ring size + extra size bytes
    uint32_t ringSize;
    uint32_t extraSize;
    uint32_t flowCount[4];  // line 0 taken, line 0 put, line 1 taken, line 1 put
};
static_assert(sizeof(KelSjRbf) == 60, "ring-buffer joint record is 60 bytes");

struct KelSjUni {
    const KelSjIf* vtbl;
    const char* name;
    _kelheap_struct* heap;
    KelCsObj* cs;
    int32_t mergeMode;  // 1 merges adjacent chunks and lets a get split one
    SJUNI_NODE* head[4];
    SJUNI_NODE* pool;
    SJUNI_NODE* freeList;
};
static_assert(sizeof(KelSjUni) == 44, "universal joint record is 44 bytes");
static_assert(sizeof(SJUNI_NODE) == 16, "a chain node is 16 bytes");

void kelSj_Destroy(KelSjObj* sj);
void kelSj_Reset(KelSjObj* sj);
void kelSj_GetChunk(KelSjObj* sj, int32_t line, uint32_t nbyte, SJ_CHUNK* chunk);
void kelSj_UngetChunk(KelSjObj* sj, int32_t line, SJ_CHUNK* chunk);
void kelSj_PutChunk(KelSjObj* sj, int32_t line, SJ_CHUNK* chunk);
uint32_t kelSj_GetTotalSize(KelSjObj* sj, int32_t line);

uint32_t kelSj_GetInputFreeSize(KelSjObj* sj);
uint32_t kelSj_GetOutputDataSize(KelSjObj* sj);
void kelSj_GetInputChunk(KelSjObj* sj, SJ_CHUNK* chunk);
void kelSj_GetOutputChunk(KelSjObj* sj, SJ_CHUNK* chunk);
// The first min(length, nbyte) bytes go on (to data, or back to free space),
// the rest returns to the line the chunk came from.
void kelSj_PutInputChunk(KelSjObj* sj, SJ_CHUNK* chunk, uint32_t nbyte);
void kelSj_PutOutputChunk(KelSjObj* sj, SJ_CHUNK* chunk, uint32_t nbyte);
// Frees the first min(length, nbyte) bytes; the chunk keeps them, rest gets
// the remainder. Returns nbyte - length when nbyte covers the chunk, else 0.
uint32_t kelSj_PutOutputChunk2(KelSjObj* sj, SJ_CHUNK* chunk, SJ_CHUNK* rest, uint32_t nbyte);
void kelSj_SplitChunk(const SJ_CHUNK* chunk, uint32_t nbyte, SJ_CHUNK* first, SJ_CHUNK* rest);

KelSjObj* kelSj_CreateNamedRingBufferWithConfig(_kelheap_struct* heap, uint32_t ringSize, uint32_t extraSize,
                                                int32_t alignment, const char* name, const KelSjConfig* config);
KelSjObj* kelSj_CreateRingBufferWithConfig(_kelheap_struct* heap, uint32_t ringSize, uint32_t extraSize,
                                           int32_t alignment, const KelSjConfig* config);
KelSjObj* kelSj_CreateNamedRingBuffer(_kelheap_struct* heap, uint32_t ringSize, uint32_t extraSize, int32_t alignment,
                                      const char* name);
KelSjObj* kelSj_CreateRingBuffer(_kelheap_struct* heap, uint32_t ringSize, uint32_t extraSize, int32_t alignment);
KelSjObj* kelSjWithoutCS_CreateNamedRingBuffer(_kelheap_struct* heap, uint32_t ringSize, uint32_t extraSize,
                                               int32_t alignment, const char* name);
KelSjObj* kelSjWithoutCS_CreateRingBuffer(_kelheap_struct* heap, uint32_t ringSize, uint32_t extraSize,
                                          int32_t alignment);
uint32_t kelSjRbf_GetRequiredMemorySizeWithConfig(uint32_t ringSize, uint32_t extraSize, int32_t alignment,
                                                  const KelSjConfig* config);
uint32_t kelSjWithoutCS_GetRequiredMemorySizeRingBuffer(uint32_t ringSize, uint32_t extraSize, int32_t alignment);

KelSjObj* kelSj_CreateUniversalWithConfig(_kelheap_struct* heap, int32_t mergeMode, int32_t nodeCount,
                                          const KelSjConfig* config);
KelSjObj* kelSj_CreateUniversal(_kelheap_struct* heap, int32_t mergeMode, int32_t nodeCount);
KelSjObj* kelSjWithoutCS_CreateUniversal(_kelheap_struct* heap, int32_t mergeMode, int32_t nodeCount);
uint32_t kelSjUni_GetRequiredMemorySizeWithConfig(int32_t ignored, int32_t nodeCount, const KelSjConfig* config);
uint32_t kelSjWithoutCS_GetRequiredMemorySizeUniversal(int32_t ignored, int32_t nodeCount);
int32_t kelSjUni_GetNumChainPool(KelSjObj* sj);

const char* kelSj_GetVersionInformation();
