/*
 * Moves bytes between a producer and a consumer as chunks, pointer and length pairs, without
 * copying them through a second buffer. The public functions check the joint for null and dispatch
 * through its operation table to one of two kinds: a ring buffer, or a universal joint that chains
 * chunks of caller memory. A chunk is taken from a line with a get, belongs to the taker
 * meanwhile, and then goes on with a put or back with an unget. Both kinds guard their counters or
 * lists with an optional critical section, and Destroy must be the last call on a joint.
 */
#include "middleware/base/kel_sj.h"

#include <climits>
#include <cstring>

#include "middleware/base/kel_error.h"
#include "middleware/kdx/sj_rbf.h"

static const char kelsj_build[] = "\nKEL Stream Joint/VARENHOLT_JR Ver.0.64.00 Build:Aug  1 2008 15:14:27\n";
static const char* kelsj_version = nullptr;

// Gives null until kelSj_Destroy has run once, because that is where the pointer is set.
const char* kelSj_GetVersionInformation() { return kelsj_version; }

// Gives the caller a defined "nothing taken" result. The getters run it before their checks, so a
// refused request cannot leave an old pointer in the chunk. A null chunk is ignored.
static void _emptyChunk(SJ_CHUNK* ck)
{
    if (ck) {
        ck->data = nullptr;
        ck->len = 0;
    }
}

static uint32_t _len(const SJ_CHUNK* ck) { return (uint32_t)ck->len; }

static bool _chunkUsable(const SJ_CHUNK* ck) { return ck && ck->data && ck->len != 0; }

// The version text is recorded before the null check, so even a call with a null joint sets it.
void kelSj_Destroy(KelSjObj* sj)
{
    kelsj_version = kelsj_build;
    kelBaseVersion_ImplantVersionInformation();
    if (sj == nullptr) {
        kelErr_Notify(0, "E05062202B");
        return;
    }
    sj->vtbl->Destroy(sj);
}

// A null joint is reported and otherwise ignored, as in the other dispatchers here. What happens
// to stored bytes depends on the kind: the ring becomes wholly free, the universal joint drops its
// chains.
void kelSj_Reset(KelSjObj* sj)
{
    if (sj == nullptr) {
        kelErr_Notify(0, "E05062202B");
        return;
    }
    sj->vtbl->Reset(sj);
}

// The result may be shorter than nbyte, or empty, so callers must go by chunk->len and not by what
// they asked for. With a null joint the chunk is emptied as well, so it can be tested the same
// way.
void kelSj_GetChunk(KelSjObj* sj, int32_t line, uint32_t nbyte, SJ_CHUNK* chunk)
{
    if (sj == nullptr) {
        kelErr_Notify(0, "E05062202B");
        _emptyChunk(chunk);
        return;
    }
    sj->vtbl->GetChunk(sj, line, nbyte, chunk);
}

void kelSj_UngetChunk(KelSjObj* sj, int32_t line, SJ_CHUNK* chunk)
{
    if (sj == nullptr) {
        kelErr_Notify(0, "E05062202B");
        return;
    }
    sj->vtbl->UngetChunk(sj, line, chunk);
}

void kelSj_PutChunk(KelSjObj* sj, int32_t line, SJ_CHUNK* chunk)
{
    if (sj == nullptr) {
        kelErr_Notify(0, "E05062202B");
        return;
    }
    sj->vtbl->PutChunk(sj, line, chunk);
}

uint32_t kelSj_GetTotalSize(KelSjObj* sj, int32_t line)
{
    if (sj == nullptr) {
        kelErr_Notify(0, "E05062202B");
        return 0;
    }
    return sj->vtbl->GetTotalSize(sj, line);
}

uint32_t kelSj_GetInputFreeSize(KelSjObj* sj) { return kelSj_GetTotalSize(sj, SJ_LIN_FREE); }

uint32_t kelSj_GetOutputDataSize(KelSjObj* sj) { return kelSj_GetTotalSize(sj, SJ_LIN_DATA); }

// UINT32_MAX asks for the longest single piece. That can be less than kelSj_GetInputFreeSize
// reports, since a ring may have to stop at the end of its buffer and a universal joint hands out
// one node at a time.
void kelSj_GetInputChunk(KelSjObj* sj, SJ_CHUNK* chunk) { kelSj_GetChunk(sj, SJ_LIN_FREE, UINT32_MAX, chunk); }

void kelSj_GetOutputChunk(KelSjObj* sj, SJ_CHUNK* chunk) { kelSj_GetChunk(sj, SJ_LIN_DATA, UINT32_MAX, chunk); }

void kelSj_SplitChunk(const SJ_CHUNK* chunk, uint32_t nbyte, SJ_CHUNK* first, SJ_CHUNK* rest)
{
    // SJ_SplitChunk takes a signed length, so larger requests are clamped to INT32_MAX. Without
    // the clamp, "as much as possible" (0xFFFFFFFF) would arrive as -1.
    SJ_SplitChunk(chunk, nbyte > (uint32_t)INT32_MAX ? INT32_MAX : (int32_t)nbyte, first, rest);
}

// Ends a transaction begun with a get: the first nbyte bytes move to toLine and the remainder
// returns to backLine. For example, a 100-byte free chunk of which 60 were filled puts 60 on the
// data line and gives 40 back. The tail is what returns because the ring accepts back only the end
// of what was last taken. The caller's chunk itself is not changed.
static void _putSplit(KelSjObj* sj, SJ_CHUNK* chunk, uint32_t nbyte, int32_t toLine, int32_t backLine)
{
    if (chunk == nullptr)
        return;
    SJ_CHUNK first, rest;
    kelSj_SplitChunk(chunk, nbyte, &first, &rest);
    kelSj_PutChunk(sj, toLine, &first);
    kelSj_UngetChunk(sj, backLine, &rest);
}

void kelSj_PutInputChunk(KelSjObj* sj, SJ_CHUNK* chunk, uint32_t nbyte)
{
    _putSplit(sj, chunk, nbyte, SJ_LIN_DATA, SJ_LIN_FREE);
}

void kelSj_PutOutputChunk(KelSjObj* sj, SJ_CHUNK* chunk, uint32_t nbyte)
{
    _putSplit(sj, chunk, nbyte, SJ_LIN_FREE, SJ_LIN_DATA);
}

uint32_t kelSj_PutOutputChunk2(KelSjObj* sj, SJ_CHUNK* chunk, SJ_CHUNK* rest, uint32_t nbyte)
{
    if (chunk == nullptr || rest == nullptr)
        return 0;
    // The length must be read before the split, which writes the first part over the same chunk.
    // With 100 bytes and nbyte 150 the result is 50; with nbyte 60, chunk keeps 60, rest gets 40
    // and the result is 0. The caller still has to deal with rest, as it is not given back here.
    uint32_t len = _len(chunk);
    kelSj_SplitChunk(chunk, nbyte, chunk, rest);
    kelSj_PutChunk(sj, SJ_LIN_FREE, chunk);
    return nbyte >= len ? nbyte - len : 0;
}

// A csSwitch other than 1 means no critical section. The joint's cs then stays null and is handed
// to the kelCs calls as it is.
static int32_t _csWanted(const KelSjConfig* config) { return config->csSwitch == 1; }

// Ring buffer.

static void _rbfDestroy(KelSjObj* sj);
static void _rbfReset(KelSjObj* sj);
static void _rbfGetChunk(KelSjObj* sj, int32_t line, uint32_t nbyte, SJ_CHUNK* chunk);
static void _rbfUngetChunk(KelSjObj* sj, int32_t line, SJ_CHUNK* chunk);
static void _rbfPutChunk(KelSjObj* sj, int32_t line, SJ_CHUNK* chunk);
static uint32_t _rbfGetTotalSize(KelSjObj* sj, int32_t line);

// The entries are matched to KelSjIf by position, so their order must follow the order of the
// struct's members.
const KelSjIf kelsjrbf_vtbl = {_rbfDestroy, _rbfReset, _rbfGetChunk, _rbfUngetChunk, _rbfPutChunk, _rbfGetTotalSize};

// The cast relies on vtbl being the first member of both KelSjObj and KelSjRbf. It does not check
// the kind, so only functions reached through the ring's own table may use it.
static KelSjRbf* _rbf(KelSjObj* sj) { return reinterpret_cast<KelSjRbf*>(sj); }

// Besides bad line numbers this refuses a ring of size 0, because get and unget take positions
// modulo ringSize and would divide by zero.
static bool _rbfLineUsable(const KelSjRbf* r, int32_t line)
{
    if (r->ringSize == 0 || (line != SJ_LIN_FREE && line != SJ_LIN_DATA)) {
        kelErr_Notify(0, "E05062203B");
        return false;
    }
    return true;
}

// Makes the whole ring free and empties the data line. Between calls, dataCount + freeCount +
// bytes held by the parties equals ringSize. Chunks still out at a reset drop out of that sum, so
// both sides should have finished with theirs first.
static void _rbfClear(KelSjRbf* r)
{
    r->dataCount = 0;
    r->freeCount = r->ringSize;
    r->freePos = 0;
    r->dataPos = 0;
    memset(r->flowCount, 0, sizeof(r->flowCount));
}

static void _rbfDestroy(KelSjObj* sj)
{
    KelSjRbf* r = _rbf(sj);
    // cs and heap are copied out because the record that holds them is freed before the section is
    // left and destroyed.
    KelCsObj* cs = r->cs;
    _kelheap_struct* heap = r->heap;
    kelCs_Enter(cs);
    if (r->buf)
        kelHeap_Free(heap, r->buf);
    kelHeap_Free(heap, r);
    kelCs_Leave(cs);
    kelCs_Destroy(cs);
}

static void _rbfReset(KelSjObj* sj)
{
    KelSjRbf* r = _rbf(sj);
    kelCs_Enter(r->cs);
    _rbfClear(r);
    kelCs_Leave(r->cs);
}

static void _rbfGetChunk(KelSjObj* sj, int32_t line, uint32_t nbyte, SJ_CHUNK* chunk)
{
    KelSjRbf* r = _rbf(sj);
    _emptyChunk(chunk);
    if (chunk == nullptr || !_rbfLineUsable(r, line))
        return;
    kelCs_Enter(r->cs);
    // Both lines work the same way on their own head position and count. A get moves the head
    // forward; a put only raises a count, so positions stay right as long as chunks are put on in
    // the order they were taken.
    uint32_t* pos = line == SJ_LIN_DATA ? &r->dataPos : &r->freePos;
    uint32_t* count = line == SJ_LIN_DATA ? &r->dataCount : &r->freeCount;
    // A chunk may run past the ring's end into the extra area.
    uint32_t contig = r->ringSize + r->extraSize - *pos;
    // The chunk is the smallest of what the line holds, what lies contiguous in the buffer and
    // what was asked for. With ring 1000, extra 100, position 950 and 300 bytes on the line,
    // contig is 150: the get returns 150 bytes and the position wraps to 100. The other 150 need a
    // second get.
    uint32_t n = *count < contig ? *count : contig;
    if (nbyte < n)
        n = nbyte;
    if (n > 0) {
        chunk->data = r->buf + *pos;
        chunk->len = (int32_t)n;
    }
    *pos = (uint32_t)(((uint64_t)*pos + n) % r->ringSize);
    *count -= n;
    // Index line * 2 is the "taken" counter of the line; the "put" counters sit at the odd
    // indexes.
    r->flowCount[line * 2] += n;
    kelCs_Leave(r->cs);
}

static void _rbfUngetChunk(KelSjObj* sj, int32_t line, SJ_CHUNK* chunk)
{
    KelSjRbf* r = _rbf(sj);
    if (!_rbfLineUsable(r, line)) {
        _emptyChunk(chunk);
        return;
    }
    if (!_chunkUsable(chunk))
        return;
    kelCs_Enter(r->cs);
    uint32_t* pos = line == SJ_LIN_DATA ? &r->dataPos : &r->freePos;
    uint32_t* count = line == SJ_LIN_DATA ? &r->dataCount : &r->freeCount;
    int64_t s = r->ringSize;
    int64_t len = _len(chunk);
    // Steps the head back by the chunk's length. The result of % can be negative in C++, hence the
    // added s: position 50 less 150 in a ring of 1000 gives -100, then 900.
    int64_t back = (((int64_t)*pos - len) % s + s) % s;
    // The address is also reduced modulo the ring, because the rest of a split chunk can start in
    // the extra area. A chunk of 150 at offset 950 split after 60 leaves a rest at 1010, which is
    // ring offset 10, and stepping back 90 from position 100 gives 10 too.
    int64_t at = (((int64_t)((intptr_t)chunk->data - (intptr_t)r->buf)) % s + s) % s;
    // Only the most recently taken end of the line can come back, and no more
    // bytes than the parties hold (anything more would count bytes twice).
    int64_t held = s - (int64_t)r->dataCount - (int64_t)r->freeCount;
    bool ok = back == at && len <= held;
    if (ok) {
        *pos = (uint32_t)back;
        *count += (uint32_t)len;
    }
    r->flowCount[line * 2] -= (uint32_t)len;
    kelCs_Leave(r->cs);
    // Reported after the section has been left. A refused chunk leaves the line's position and
    // count as they were.
    if (!ok)
        kelErr_Notify(0, line == SJ_LIN_FREE ? "E05062204B" : "E05062205B");
}

static void _rbfPutChunk(KelSjObj* sj, int32_t line, SJ_CHUNK* chunk)
{
    KelSjRbf* r = _rbf(sj);
    if (line != SJ_LIN_FREE && line != SJ_LIN_DATA) {
        kelErr_Notify(0, "E05062203B");
        _emptyChunk(chunk);
        return;
    }
    // An empty chunk is not an error. _putSplit depends on this when nbyte takes none of the
    // chunk.
    if (!_chunkUsable(chunk))
        return;
    // The producer owns the chunk: its mirror copies need no lock.
    if (line == SJ_LIN_DATA && r->ringSize > 0 && r->ringSize <= (uint32_t)INT32_MAX &&
        r->extraSize <= (uint32_t)INT32_MAX - r->ringSize)
        SJRBF_MirrorPut(r->buf, (int32_t)r->ringSize, (int32_t)r->extraSize, chunk);
    // The count is raised after the mirror copy on purpose: once dataCount includes the bytes the
    // consumer may take them, and the copies in the extra area must be in place by then. The
    // chunk's address is not checked here, so the caller must put back what it took, in order.
    kelCs_Enter(r->cs);
    if (line == SJ_LIN_DATA) {
        r->dataCount += _len(chunk);
        r->flowCount[3] += _len(chunk);
    } else {
        r->freeCount += _len(chunk);
        r->flowCount[1] += _len(chunk);
    }
    kelCs_Leave(r->cs);
}

// Counts the whole line across the wrap, so one get may return less than this. Bytes currently
// held by a party belong to neither line's total.
static uint32_t _rbfGetTotalSize(KelSjObj* sj, int32_t line)
{
    KelSjRbf* r = _rbf(sj);
    if (!_rbfLineUsable(r, line))
        return 0;
    kelCs_Enter(r->cs);
    uint32_t n = line == SJ_LIN_DATA ? r->dataCount : r->freeCount;
    kelCs_Leave(r->cs);
    return n;
}

// Builds the record, then the optional section, then the buffer of ringSize + extraSize bytes;
// when a step fails, the earlier ones are undone and null is returned. The name given labels the
// buffer allocation, while the record keeps its fixed name.
KelSjObj* kelSj_CreateNamedRingBufferWithConfig(_kelheap_struct* heap, uint32_t ringSize, uint32_t extraSize,
                                                int32_t alignment, const char* name, const KelSjConfig* config)
{
    if (config == nullptr) {
        kelErr_Notify(0, "E08041603:config is NULL.");
        return nullptr;
    }
    KelSjRbf* r = static_cast<KelSjRbf*>(kelHeap_Alloc(heap, sizeof(KelSjRbf), "KelSjRbf", 4, config->heapType));
    if (r == nullptr) {
        kelErr_Notify(0, "E05062201B");
        return nullptr;
    }
    // The failure paths rely on the zeroing: cs stays null when no section is wanted, and a null
    // buf tells that the buffer was not allocated.
    memset((void*)r, 0, sizeof(*r));
    r->vtbl = &kelsjrbf_vtbl;
    r->name = "KelSjRbf";
    r->heap = heap;
    if (_csWanted(config)) {
        r->cs = kelCs_CreateWithHeapType(heap, config->heapType);
        if (r->cs == nullptr) {
            kelErr_Notify(0, "E08041604:Failed in kelCs_CreateWithHeapType().");
            kelHeap_Free(heap, r);
            return nullptr;
        }
    }
    // Added in 64 bits so that two large sizes cannot wrap to a small one. A total above INT32_MAX
    // is not requested at all and ends in the same failure path as an exhausted heap.
    uint64_t bufSize = (uint64_t)ringSize + extraSize;
    if (bufSize <= (uint64_t)INT32_MAX)
        r->buf = static_cast<char*>(kelHeap_Alloc(heap, (int32_t)bufSize, name, alignment, config->heapType));
    if (r->buf == nullptr) {
        kelErr_Notify(0, "E07031901B:Allocation failed in kelSj_CreateNamedRingBuffer().");
        kelCs_Destroy(r->cs);
        kelHeap_Free(heap, r);
        return nullptr;
    }
    r->ringSize = ringSize;
    r->extraSize = extraSize;
    _rbfClear(r);
    return reinterpret_cast<KelSjObj*>(r);
}

// Defaults for the creators without a config argument: the plain ones get a critical section, the
// kelSjWithoutCS ones do not and leave serialising to the caller.
static const KelSjConfig kelsj_config_cs = {1, KEL_HEAP_TYPE_FIX};
static const KelSjConfig kelsj_config_nocs = {0, KEL_HEAP_TYPE_FIX};

KelSjObj* kelSj_CreateRingBufferWithConfig(_kelheap_struct* heap, uint32_t ringSize, uint32_t extraSize,
                                           int32_t alignment, const KelSjConfig* config)
{
    return kelSj_CreateNamedRingBufferWithConfig(heap, ringSize, extraSize, alignment, "SjRbfBuffer", config);
}

KelSjObj* kelSj_CreateNamedRingBuffer(_kelheap_struct* heap, uint32_t ringSize, uint32_t extraSize, int32_t alignment,
                                      const char* name)
{
    return kelSj_CreateNamedRingBufferWithConfig(heap, ringSize, extraSize, alignment, name, &kelsj_config_cs);
}

KelSjObj* kelSj_CreateRingBuffer(_kelheap_struct* heap, uint32_t ringSize, uint32_t extraSize, int32_t alignment)
{
    return kelSj_CreateNamedRingBufferWithConfig(heap, ringSize, extraSize, alignment, "SjRbfBuffer",
                                                 &kelsj_config_cs);
}

KelSjObj* kelSjWithoutCS_CreateNamedRingBuffer(_kelheap_struct* heap, uint32_t ringSize, uint32_t extraSize,
                                               int32_t alignment, const char* name)
{
    return kelSj_CreateNamedRingBufferWithConfig(heap, ringSize, extraSize, alignment, name, &kelsj_config_nocs);
}

KelSjObj* kelSjWithoutCS_CreateRingBuffer(_kelheap_struct* heap, uint32_t ringSize, uint32_t extraSize,
                                          int32_t alignment)
{
    return kelSj_CreateNamedRingBufferWithConfig(heap, ringSize, extraSize, alignment, "SjRbfBuffer",
                                                 &kelsj_config_nocs);
}

// Adds up what creation takes from the heap: the record and the buffer, each with the heap's worst
// overhead for its alignment, and 64 bytes when a section is wanted. Ring 4096 with extra 256
// needs 4096 + 256 + 60 + 64 = 4476 bytes plus the two overheads.
static uint32_t _rbfRequired(uint32_t ringSize, uint32_t extraSize, int32_t alignment, int32_t withCs)
{
    return (uint32_t)kelHeap_DebugGetWorstExtraSize(4) + ringSize + extraSize +
           (uint32_t)kelHeap_DebugGetWorstExtraSize(alignment) + (uint32_t)sizeof(KelSjRbf) + (withCs ? 64u : 0u);
}

uint32_t kelSjRbf_GetRequiredMemorySizeWithConfig(uint32_t ringSize, uint32_t extraSize, int32_t alignment,
                                                  const KelSjConfig* config)
{
    if (config == nullptr) {
        kelErr_Notify(0, "E08041605:config is NULL.");
        return 0;
    }
    return _rbfRequired(ringSize, extraSize, alignment, _csWanted(config));
}

uint32_t kelSjWithoutCS_GetRequiredMemorySizeRingBuffer(uint32_t ringSize, uint32_t extraSize, int32_t alignment)
{
    return _rbfRequired(ringSize, extraSize, alignment, 0);
}

// Universal joint.

static void _uniDestroy(KelSjObj* sj);
static void _uniReset(KelSjObj* sj);
static void _uniGetChunk(KelSjObj* sj, int32_t line, uint32_t nbyte, SJ_CHUNK* chunk);
static void _uniUngetChunk(KelSjObj* sj, int32_t line, SJ_CHUNK* chunk);
static void _uniPutChunk(KelSjObj* sj, int32_t line, SJ_CHUNK* chunk);
static uint32_t _uniGetTotalSize(KelSjObj* sj, int32_t line);

const KelSjIf kelsjuni_vtbl = {_uniDestroy, _uniReset, _uniGetChunk, _uniUngetChunk, _uniPutChunk, _uniGetTotalSize};

static KelSjUni* _uni(KelSjObj* sj) { return reinterpret_cast<KelSjUni*>(sj); }

static bool _uniLineUsable(int32_t line)
{
    if (line < 0 || line > 3) {
        kelErr_Notify(0, "E05062302B");
        return false;
    }
    return true;
}

// Returns a node to the front of the free list. The node's link is overwritten, so it must already
// be unlinked from its line and its next pointer saved by the caller.
static void _uniPushFree(KelSjUni* u, SJUNI_NODE* n)
{
    n->data = nullptr;
    n->len = 0;
    n->next = u->freeList;
    u->freeList = n;
}

// A node from the free list, or null (reported) when the pool is used up.
static SJUNI_NODE* _uniTakeNode(KelSjUni* u)
{
    SJUNI_NODE* n = u->freeList;
    if (n == nullptr) {
        kelErr_Notify(0, "E05070501B");
        return nullptr;
    }
    u->freeList = n->next;
    n->next = nullptr;
    return n;
}

// Recycles the nodes only. The memory the chunks point to belongs to whoever put them in and is
// neither freed nor touched.
static void _uniClear(KelSjUni* u)
{
    for (int32_t line = 0; line < 4; line++) {
        while (SJUNI_NODE* n = u->head[line]) {
            u->head[line] = n->next;
            _uniPushFree(u, n);
        }
    }
}

static void _uniReset(KelSjObj* sj)
{
    KelSjUni* u = _uni(sj);
    kelCs_Enter(u->cs);
    _uniClear(u);
    kelCs_Leave(u->cs);
}

static void _uniDestroy(KelSjObj* sj)
{
    KelSjUni* u = _uni(sj);
    KelCsObj* cs = u->cs;
    _kelheap_struct* heap = u->heap;
    kelCs_Enter(cs);
    // Clearing has to come before the pool is freed, since it writes to the nodes. The pool is one
    // allocation, so a single free releases them all.
    _uniClear(u);
    kelHeap_Free(heap, u->pool);
    kelHeap_Free(heap, u);
    kelCs_Leave(cs);
    kelCs_Destroy(cs);
}

static void _uniGetChunk(KelSjObj* sj, int32_t line, uint32_t nbyte, SJ_CHUNK* chunk)
{
    KelSjUni* u = _uni(sj);
    _emptyChunk(chunk);
    if (chunk == nullptr || !_uniLineUsable(line))
        return;
    kelCs_Enter(u->cs);
    SJUNI_NODE* h = u->head[line];
    if (h) {
        // A get serves the head node alone and does not join nodes: asking for 500 when the head
        // holds 100 returns 100. If the head holds more than asked, merge mode splits it, so 40 of
        // 100 leaves 60 at the head; in other modes the chunk stays empty and the line is
        // unchanged.
        if (nbyte >= (uint32_t)h->len) {
            chunk->data = h->data;
            chunk->len = h->len;
            u->head[line] = h->next;
            _uniPushFree(u, h);
        } else if (u->mergeMode == 1) {
            // The head is copied first because its own fields are then rewritten with the
            // remainder.
            SJ_CHUNK whole = {h->data, h->len};
            SJ_CHUNK rest;
            kelSj_SplitChunk(&whole, nbyte, chunk, &rest);
            h->data = rest.data;
            h->len = rest.len;
        }
    }
    kelCs_Leave(u->cs);
}

static void _uniPutChunk(KelSjObj* sj, int32_t line, SJ_CHUNK* chunk)
{
    KelSjUni* u = _uni(sj);
    if (!_uniLineUsable(line) || !_chunkUsable(chunk))
        return;
    kelCs_Enter(u->cs);
    // Chunks are appended at the tail to keep first-in, first-out order. No tail pointer is kept,
    // so each put walks the chain and costs time in proportion to its length.
    SJUNI_NODE* tail = u->head[line];
    while (tail && tail->next)
        tail = tail->next;
    // In merge mode a chunk that starts right where the tail ends only lengthens the tail and uses
    // no node. A chunk at 0x1100 after a tail at 0x1000 of length 0x100 is such a case.
    if (u->mergeMode == 1 && tail && tail->data + tail->len == chunk->data) {
        tail->len += chunk->len;
    } else if (SJUNI_NODE* n = _uniTakeNode(u)) {
        n->data = chunk->data;
        n->len = chunk->len;
        if (tail)
            tail->next = n;
        else
            u->head[line] = n;
    } else {
        // The chunk was not queued and still belongs to the caller. _uniTakeNode has already
        // reported the empty pool, so this case gives two reports.
        kelErr_Notify(0, "E05063005");
    }
    kelCs_Leave(u->cs);
}

static void _uniUngetChunk(KelSjObj* sj, int32_t line, SJ_CHUNK* chunk)
{
    KelSjUni* u = _uni(sj);
    if (!_uniLineUsable(line) || !_chunkUsable(chunk))
        return;
    kelCs_Enter(u->cs);
    SJUNI_NODE* h = u->head[line];
    // The mirror image of a put: a chunk that ends where the head begins is joined to it, which
    // undoes a split made by a get. Otherwise it takes a new node in front. Nothing checks that
    // the chunk came from this line.
    if (u->mergeMode == 1 && h && chunk->data + chunk->len == h->data) {
        h->data = chunk->data;
        h->len += chunk->len;
    } else if (SJUNI_NODE* n = _uniTakeNode(u)) {
        n->data = chunk->data;
        n->len = chunk->len;
        n->next = h;
        u->head[line] = n;
    }
    kelCs_Leave(u->cs);
}

static uint32_t _uniGetTotalSize(KelSjObj* sj, int32_t line)
{
    KelSjUni* u = _uni(sj);
    if (!_uniLineUsable(line))
        return 0;
    kelCs_Enter(u->cs);
    uint32_t n = 0;
    for (SJUNI_NODE* p = u->head[line]; p; p = p->next)
        n += (uint32_t)p->len;
    kelCs_Leave(u->cs);
    return n;
}

KelSjObj* kelSj_CreateUniversalWithConfig(_kelheap_struct* heap, int32_t mergeMode, int32_t nodeCount,
                                          const KelSjConfig* config)
{
    if (nodeCount <= 0) {
        kelErr_Notify(0, "E08040800:nchunk <= 0");
        return nullptr;
    }
    if (config == nullptr) {
        kelErr_Notify(0, "E08041500:config is NULL.");
        return nullptr;
    }
    KelSjUni* u = static_cast<KelSjUni*>(kelHeap_Alloc(heap, sizeof(KelSjUni), "KelSjUni", 4, config->heapType));
    if (u == nullptr) {
        kelErr_Notify(0, "E05062301B");
        return nullptr;
    }
    memset((void*)u, 0, sizeof(*u));
    u->vtbl = &kelsjuni_vtbl;
    u->name = "KelSjUni";
    u->heap = heap;
    u->mergeMode = mergeMode;
    if (_csWanted(config)) {
        u->cs = kelCs_CreateWithHeapType(heap, config->heapType);
        if (u->cs == nullptr) {
            kelErr_Notify(0, "E06101914:Failed in kelCs_CreateWithHeapType().");
            kelHeap_Free(heap, u);
            return nullptr;
        }
    }
    // Guards the multiplication below: at 16 bytes a node, a larger count would overflow int32_t.
    // The pool then stays null and the failure path follows.
    if (nodeCount <= INT32_MAX / (int32_t)sizeof(SJUNI_NODE))
        u->pool = static_cast<SJUNI_NODE*>(kelHeap_Alloc(heap, nodeCount * (int32_t)sizeof(SJUNI_NODE),
                                                         "KelSjUniChainPool", 4, config->heapType));
    if (u->pool == nullptr) {
        kelErr_Notify(0, "E06101915:Failed in kelHeap_AllocFix().");
        kelCs_Destroy(u->cs);
        kelHeap_Free(heap, u);
        return nullptr;
    }
    // Pushed in pool order: the pool's last node is the first one used.
    for (int32_t i = 0; i < nodeCount; i++) {
        u->pool[i].reserved = 0;
        _uniPushFree(u, &u->pool[i]);
    }
    return reinterpret_cast<KelSjObj*>(u);
}

KelSjObj* kelSj_CreateUniversal(_kelheap_struct* heap, int32_t mergeMode, int32_t nodeCount)
{
    return kelSj_CreateUniversalWithConfig(heap, mergeMode, nodeCount, &kelsj_config_cs);
}

KelSjObj* kelSjWithoutCS_CreateUniversal(_kelheap_struct* heap, int32_t mergeMode, int32_t nodeCount)
{
    return kelSj_CreateUniversalWithConfig(heap, mergeMode, nodeCount, &kelsj_config_nocs);
}

// Creation makes two allocations, record and node pool, hence two overheads. For 32 nodes with a
// section it is 16 * 32 + 44 + 64 = 620 bytes plus those. The 16 must stay equal to
// sizeof(SJUNI_NODE), which the header asserts.
static uint32_t _uniRequired(int32_t nodeCount, int32_t withCs)
{
    return 2u * (uint32_t)kelHeap_DebugGetWorstExtraSize(4) + 16u * (uint32_t)nodeCount + (uint32_t)sizeof(KelSjUni) +
           (withCs ? 64u : 0u);
}

uint32_t kelSjUni_GetRequiredMemorySizeWithConfig(int32_t, int32_t nodeCount, const KelSjConfig* config)
{
    if (config == nullptr) {
        kelErr_Notify(0, "E08041501:config is NULL.");
        return 0;
    }
    return _uniRequired(nodeCount, _csWanted(config));
}

uint32_t kelSjWithoutCS_GetRequiredMemorySizeUniversal(int32_t, int32_t nodeCount)
{
    return _uniRequired(nodeCount, 0);
}

// Counts the unused nodes, not the size of the pool: it falls as chunks are queued and rises as
// they are taken whole. The joint is cast without a check of its kind, so it must be a universal
// one.
int32_t kelSjUni_GetNumChainPool(KelSjObj* sj)
{
    if (sj == nullptr) {
        kelErr_Notify(0, "E05062302B");
        return 0;
    }
    KelSjUni* u = _uni(sj);
    kelCs_Enter(u->cs);
    int32_t n = 0;
    for (SJUNI_NODE* p = u->freeList; p; p = p->next)
        n++;
    kelCs_Leave(u->cs);
    return n;
}
