/*
 * Queues chunk descriptors on four lines; the bytes they point at are never read, copied or freed
 * here. SJUNI_Create claims a static slot and cuts the caller's work area into nodes, and from
 * then on a node sits either on the free list or on one line's list. A put appends at a line's
 * tail and an unget prepends at its head, each taking a free node unless the chunk merges with its
 * neighbour. A get takes from the head and gives back an emptied node. Calls on a joint check the
 * handle and run inside one SJCRS section, so error callbacks run with that lock held.
 */
#include "middleware/kdx/sj_uni.h"

#include <cstring>

#include "middleware/kdx/kel_crs.h"
#include "middleware/kdx/kel_err.h"

static const SJ_UUID sjuni_uuid = {{0xa3, 0x4f, 0x53, 0x2e, 0x97, 0xaf, 0xd2, 0x11, 0xa5, 0x27, 0x00, 0x60, 0x08, 0x94, 0x48,
                                    0xbc}};

static const SJ_IF sjuni_vtbl = {
    {nullptr, nullptr, nullptr}, SJUNI_Destroy, SJUNI_GetUuid,    SJUNI_Reset,       SJUNI_GetChunk,
    SJUNI_UngetChunk,            SJUNI_PutChunk, SJUNI_GetNumData, SJUNI_IsGetChunk, SJUNI_EntryErrFunc,
};

static int32_t sjuni_init_count;
static SJUNI_OBJ sjuni_obj[SJUNI_MAX_OBJ];

static void _sjuniDefaultErr(void*, int32_t) { SJERR_CallErr("SJUNI Error"); }

// Callers hold the SJCRS lock, or another thread could destroy the joint between this check and
// its use. Failures go to SJ_ReportErr rather than the joint's own callback, which cannot be
// reached through a bad handle.
static SJUNI_OBJ* _sjuniCheck(SJ_HANDLE sj, const char* nullCode, const char* invalidCode)
{
    if (sj == nullptr) {
        SJ_ReportErr(nullCode, SJ_ERR_NULL);
        return nullptr;
    }
    SJUNI_OBJ* u = reinterpret_cast<SJUNI_OBJ*>(sj);
    if (u->used != 1) {
        SJ_ReportErr(invalidCode, SJ_ERR_INVALID);
        return nullptr;
    }
    return u;
}

static void _sjuniLineErr(SJUNI_OBJ* u) { u->errfn(u->errobj, SJ_ERR_LINE); }

static int32_t _lineValid(int32_t line) { return line >= 0 && line < SJUNI_NUM_LINE; }

// Chunks still queued are forgotten, not handed back to anyone. With nnode 0 the free list stays
// null, and each put is then reported as a line error.
static void _sjuniReset(SJUNI_OBJ* u)
{
    for (int32_t i = 0; i < u->nnode; i++) {
        u->pool[i].next = i + 1 < u->nnode ? &u->pool[i + 1] : nullptr;
        u->pool[i].reserved = 0;
        u->pool[i].data = nullptr;
        u->pool[i].len = 0;
    }
    u->freelist = u->nnode > 0 ? &u->pool[0] : nullptr;
    for (int32_t i = 0; i < SJUNI_NUM_LINE; i++)
        u->head[i] = nullptr;
}

// Null means the pool is used up. The node still carries its old next pointer, so the caller must
// overwrite it when linking.
static SJUNI_NODE* _sjuniTakeNode(SJUNI_OBJ* u)
{
    SJUNI_NODE* n = u->freelist;
    if (n)
        u->freelist = n->next;
    return n;
}

void SJUNI_Init(void) { SJ_StartKind(&sjuni_init_count, (void*)sjuni_obj, sizeof(sjuni_obj)); }

void SJUNI_Finish(void) { SJ_FinishKind(&sjuni_init_count, (void*)sjuni_obj, sizeof(sjuni_obj)); }

SJ_KIND_USE SJUNI_GetUse(void) { return SJ_CountUse(sjuni_init_count, sjuni_obj); }

SJ_HANDLE SJUNI_Create(int32_t mode, void* work, int32_t worksize)
{
    SJ_HANDLE sj = nullptr;
    SJCRS_Lock();
    // Search and claim happen under one lock, so two threads cannot take the same slot.
    for (int32_t i = 0; i < SJUNI_MAX_OBJ; i++) {
        SJUNI_OBJ* u = &sjuni_obj[i];
        if (u->used != 0)
            continue;
        memset((void*)u, 0, sizeof(*u));
        u->vtbl = &sjuni_vtbl;
        u->used = 1;
        u->mode = (uint8_t)mode;
        u->uuid = &sjuni_uuid;
        // Nodes hold pointers: start the pool at the first aligned address.
        if (work && worksize > 0) {
            // An address one past a multiple of 4 with 100 bytes of work moves the start by 3; the
            // 97 bytes left hold 6 nodes of 16 bytes.
            uintptr_t start = ((uintptr_t)work + 3) & ~(uintptr_t)3;
            int32_t lost = (int32_t)(start - (uintptr_t)work);
            u->pool = reinterpret_cast<SJUNI_NODE*>(start);
            u->nnode = worksize > lost ? (worksize - lost) / (int32_t)sizeof(SJUNI_NODE) : 0;
        }
        u->errfn = _sjuniDefaultErr;
        u->errobj = u;
        _sjuniReset(u);
        sj = reinterpret_cast<SJ_HANDLE>(u);
        break;
    }
    SJCRS_Unlock();
    return sj;
}

void SJUNI_Destroy(SJ_HANDLE sj)
{
    SJCRS_Lock();
    // Zeroing clears used, which frees the slot for SJUNI_Create and makes _sjuniCheck refuse the
    // old handle until the slot is taken again.
    if (SJUNI_OBJ* u = _sjuniCheck(sj, "E2004090261", "E2004090262"))
        memset((void*)u, 0, sizeof(*u));
    SJCRS_Unlock();
}

const SJ_UUID* SJUNI_GetUuid(SJ_HANDLE sj)
{
    SJCRS_Lock();
    const SJ_UUID* id = nullptr;
    if (SJUNI_OBJ* u = _sjuniCheck(sj, "E2004090263", "E2004090264"))
        id = u->uuid;
    SJCRS_Unlock();
    return id;
}

void SJUNI_EntryErrFunc(SJ_HANDLE sj, SJ_ERRFN func, void* obj)
{
    SJCRS_Lock();
    if (SJUNI_OBJ* u = _sjuniCheck(sj, "E2004090265", "E2004090266")) {
        // A null func brings back the default reporter, so errfn is never null while the joint is
        // in use.
        u->errfn = func ? func : _sjuniDefaultErr;
        u->errobj = func ? obj : u;
    }
    SJCRS_Unlock();
}

void SJUNI_Reset(SJ_HANDLE sj)
{
    SJCRS_Lock();
    if (SJUNI_OBJ* u = _sjuniCheck(sj, "E2004090267", "E2004090268"))
        _sjuniReset(u);
    SJCRS_Unlock();
}

int32_t SJUNI_GetNumData(SJ_HANDLE sj, int32_t line)
{
    SJCRS_Lock();
    int32_t n = 0;
    if (SJUNI_OBJ* u = _sjuniCheck(sj, "E2004090269", "E2004090270")) {
        if (_lineValid(line)) {
            for (SJUNI_NODE* p = u->head[line]; p; p = p->next)
                n += p->len;
        } else {
            _sjuniLineErr(u);
        }
    }
    SJCRS_Unlock();
    return n;
}

void SJUNI_GetChunk(SJ_HANDLE sj, int32_t line, int32_t nbyte, SJ_CHUNK* ck)
{
    SJCRS_Lock();
    SJUNI_OBJ* u = _sjuniCheck(sj, "E2004090271", "E2004090272");
    if (u && ck == nullptr) {
        SJ_ReportErr("E2004090271", SJ_ERR_NULL);
        // Clearing u skips the work but still reaches the unlock below.
        u = nullptr;
    }
    if (u) {
        // Emptied first, so a bad line, an empty line and a request that cannot be met all give
        // length 0.
        ck->data = nullptr;
        ck->len = 0;
        if (!_lineValid(line)) {
            _sjuniLineErr(u);
        } else if (SJUNI_NODE* h = u->head[line]; h && nbyte > 0) {
            // A get serves from the head node alone: asking for 100 bytes when the head holds 40
            // returns 40, even if more chunks follow.
            if (nbyte >= h->len) {
                ck->data = h->data;
                ck->len = h->len;
                // The head must move on before next is overwritten to link the node into the free
                // list.
                u->head[line] = h->next;
                h->next = u->freelist;
                h->data = nullptr;
                h->len = 0;
                u->freelist = h;
            } else if (u->mode == SJUNI_MODE_MERGE) {
                // The part left over stays in the head node, so a split needs no free node. In
                // separate mode a request shorter than the head takes nothing.
                SJ_CHUNK whole = {h->data, h->len};
                SJ_CHUNK rest;
                SJ_SplitChunk(&whole, nbyte, ck, &rest);
                h->data = rest.data;
                h->len = rest.len;
            }
        }
    }
    SJCRS_Unlock();
}

void SJUNI_PutChunk(SJ_HANDLE sj, int32_t line, SJ_CHUNK* ck)
{
    SJCRS_Lock();
    SJUNI_OBJ* u = _sjuniCheck(sj, "E2004090273", "E2004090274");
    if (u && ck == nullptr) {
        SJ_ReportErr("E2004090273", SJ_ERR_NULL);
        u = nullptr;
    }
    if (u) {
        if (!_lineValid(line)) {
            ck->data = nullptr;
            ck->len = 0;
            _sjuniLineErr(u);
        } else if (ck->len > 0 && ck->data) {
            SJUNI_NODE* tail = u->head[line];
            // No tail pointer is kept, so a put costs more as the line grows.
            while (tail && tail->next)
                tail = tail->next;
            // Only an exactly adjacent chunk merges: a 32-byte tail at offset 0 absorbs a chunk
            // that starts at offset 32. This uses no node and so works with an empty pool.
            if (u->mode == SJUNI_MODE_MERGE && tail && tail->data + tail->len == ck->data) {
                tail->len += ck->len;
            } else if (SJUNI_NODE* n = _sjuniTakeNode(u)) {
                n->next = nullptr;
                n->data = ck->data;
                n->len = ck->len;
                if (tail)
                    tail->next = n;
                else
                    u->head[line] = n;
            } else {
                _sjuniLineErr(u);
            }
        }
    }
    SJCRS_Unlock();
}

void SJUNI_UngetChunk(SJ_HANDLE sj, int32_t line, SJ_CHUNK* ck)
{
    SJCRS_Lock();
    SJUNI_OBJ* u = _sjuniCheck(sj, "E2004090275", "E2004090276");
    if (u && ck == nullptr) {
        SJ_ReportErr("E2004090275", SJ_ERR_NULL);
        u = nullptr;
    }
    if (u) {
        if (!_lineValid(line)) {
            ck->data = nullptr;
            ck->len = 0;
            _sjuniLineErr(u);
        } else if (ck->len > 0 && ck->data) {
            SJUNI_NODE* h = u->head[line];
            // The reverse of the merge in a put: the returned bytes must end where the head
            // begins, so undoing a split get restores a single node.
            if (u->mode == SJUNI_MODE_MERGE && h && ck->data + ck->len == h->data) {
                h->data = ck->data;
                h->len += ck->len;
            } else if (SJUNI_NODE* n = _sjuniTakeNode(u)) {
                n->next = h;
                n->data = ck->data;
                n->len = ck->len;
                u->head[line] = n;
            } else {
                _sjuniLineErr(u);
            }
        }
    }
    SJCRS_Unlock();
}

int32_t SJUNI_IsGetChunk(SJ_HANDLE sj, int32_t line, int32_t nbyte, int32_t* rbyte)
{
    SJCRS_Lock();
    int32_t result = 0;
    if (rbyte)
        *rbyte = 0;
    if (SJUNI_OBJ* u = _sjuniCheck(sj, "E2004090277", "E2004090278")) {
        if (!_lineValid(line)) {
            _sjuniLineErr(u);
        } else if (SJUNI_NODE* h = u->head[line]) {
            if (rbyte)
                *rbyte = h->len;
            // Merge mode wants at least nbyte in the head chunk, separate mode exactly nbyte. A
            // 40-byte head asked for 30 answers 1 and 0 respectively; later chunks are not added
            // up.
            result = u->mode == SJUNI_MODE_MERGE ? h->len >= nbyte : h->len == nbyte;
        }
    }
    SJCRS_Unlock();
    return result;
}

int32_t SJUNI_GetNumChunk(SJ_HANDLE sj, int32_t line)
{
    SJCRS_Lock();
    int32_t n = 0;
    if (SJUNI_OBJ* u = _sjuniCheck(sj, "E2004090279", "E2004090280")) {
        if (_lineValid(line)) {
            for (SJUNI_NODE* p = u->head[line]; p; p = p->next)
                n++;
        } else {
            _sjuniLineErr(u);
        }
    }
    SJCRS_Unlock();
    return n;
}

// Counts the free nodes, which the four lines share: this many more chunks can be queued without
// merging.
int32_t SJUNI_GetNumChainPool(SJ_HANDLE sj)
{
    SJCRS_Lock();
    int32_t n = 0;
    if (SJUNI_OBJ* u = _sjuniCheck(sj, "E2004090281", "E2004090282")) {
        for (SJUNI_NODE* p = u->freelist; p; p = p->next)
            n++;
    }
    SJCRS_Unlock();
    return n;
}

