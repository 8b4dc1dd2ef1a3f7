/*
 * Serves a block that is already full as a joint whose data can be taken, given back and rewound.
 * SJMEM_Create claims a slot in a static table, gets move roff forward and remain down, ungets
 * move them back, and a reset makes the whole block available again. Between calls roff + remain
 * equals bsize. Operations on a handle take the joint lock first and then check the handle with
 * _sjmemCheck. The block stays the caller's: it must outlive the joint and is not freed here.
 */
#include "middleware/kdx/sj_mem.h"

#include <cstring>

#include "middleware/kdx/kel_crs.h"
#include "middleware/kdx/kel_err.h"

static const SJ_UUID sjmem_uuid = {{0x41, 0xee, 0x9e, 0xdd, 0x79, 0x16, 0xd2, 0x11, 0x93, 0x6c, 0x00, 0x60, 0x08, 0x94, 0x48,
                                    0xbc}};

// Filled by position, so the entries must follow the field order of SJ_IF.
static const SJ_IF sjmem_vtbl = {
    {nullptr, nullptr, nullptr}, SJMEM_Destroy, SJMEM_GetUuid,    SJMEM_Reset,       SJMEM_GetChunk,
    SJMEM_UngetChunk,            SJMEM_PutChunk, SJMEM_GetNumData, SJMEM_IsGetChunk, SJMEM_EntryErrFunc,
};

static int32_t sjmem_init_count;
static SJMEM_OBJ sjmem_obj[SJMEM_MAX_OBJ];

static void _sjmemDefaultErr(void*, int32_t) { SJERR_CallErr("SJMEM Error"); }

static SJMEM_OBJ* _sjmemCheck(SJ_HANDLE sj, const char* nullCode, const char* invalidCode)
{
    if (sj == nullptr) {
        SJ_ReportErr(nullCode, SJ_ERR_NULL);
        return nullptr;
    }
    SJMEM_OBJ* m = reinterpret_cast<SJMEM_OBJ*>(sj);
    // Destroy zeroes the record, so a handle to a destroyed joint is reported here as long as its
    // slot stays free.
    if (m->used != 1) {
        SJ_ReportErr(invalidCode, SJ_ERR_INVALID);
        return nullptr;
    }
    return m;
}

// Called with the joint lock held, so a registered error function runs inside the lock.
static void _sjmemLineErr(SJMEM_OBJ* m) { m->errfn(m->errobj, SJ_ERR_LINE); }

static void _sjmemReset(SJMEM_OBJ* m)
{
    m->remain = m->bsize;
    m->roff = 0;
}

void SJMEM_Init(void) { SJ_StartKind(&sjmem_init_count, (void*)sjmem_obj, sizeof(sjmem_obj)); }

void SJMEM_Finish(void) { SJ_FinishKind(&sjmem_init_count, (void*)sjmem_obj, sizeof(sjmem_obj)); }

SJ_KIND_USE SJMEM_GetUse(void) { return SJ_CountUse(sjmem_init_count, sjmem_obj); }

SJ_HANDLE SJMEM_Create(char* block, int32_t size)
{
    // A null block is accepted with size 0 and makes a joint that has no data.
    if (size < 0 || (block == nullptr && size > 0))
        return nullptr;
    SJ_HANDLE sj = nullptr;
    SJCRS_Lock();
    // Takes the first free slot. The search and the claim share one lock hold, so two creators
    // cannot get the same slot.
    for (int32_t i = 0; i < SJMEM_MAX_OBJ; i++) {
        SJMEM_OBJ* m = &sjmem_obj[i];
        if (m->used == 0) {
            memset((void*)m, 0, sizeof(*m));
            m->vtbl = &sjmem_vtbl;
            m->used = 1;
            m->uuid = &sjmem_uuid;
            m->buf = block;
            m->bsize = size;
            m->errfn = _sjmemDefaultErr;
            // The default function gets the joint itself as its object.
            m->errobj = m;
            _sjmemReset(m);
            sj = reinterpret_cast<SJ_HANDLE>(m);
            break;
        }
    }
    SJCRS_Unlock();
    return sj;
}

void SJMEM_Destroy(SJ_HANDLE sj)
{
    SJCRS_Lock();
    if (SJMEM_OBJ* m = _sjmemCheck(sj, "E2004090231", "E2004090232"))
        memset((void*)m, 0, sizeof(*m));
    SJCRS_Unlock();
}

const SJ_UUID* SJMEM_GetUuid(SJ_HANDLE sj)
{
    SJCRS_Lock();
    const SJ_UUID* u = nullptr;
    if (SJMEM_OBJ* m = _sjmemCheck(sj, "E2004090233", "E2004090234"))
        u = m->uuid;
    SJCRS_Unlock();
    return u;
}

void SJMEM_EntryErrFunc(SJ_HANDLE sj, SJ_ERRFN func, void* obj)
{
    SJCRS_Lock();
    if (SJMEM_OBJ* m = _sjmemCheck(sj, "E2004090235", "E2004090236")) {
        m->errfn = func ? func : _sjmemDefaultErr;
        // A null func brings back the default together with its own object; obj is then ignored.
        m->errobj = func ? obj : m;
    }
    SJCRS_Unlock();
}

void SJMEM_Reset(SJ_HANDLE sj)
{
    SJCRS_Lock();
    if (SJMEM_OBJ* m = _sjmemCheck(sj, "E2004090237", "E2004090238"))
        _sjmemReset(m);
    SJCRS_Unlock();
}

int32_t SJMEM_GetNumData(SJ_HANDLE sj, int32_t line)
{
    SJCRS_Lock();
    int32_t n = 0;
    if (SJMEM_OBJ* m = _sjmemCheck(sj, "E2004090239", "E2004090240")) {
        // The free line is valid but counts 0, while an unknown line also calls the error
        // function.
        if (line == SJ_LIN_DATA)
            n = m->remain;
        else if (line != SJ_LIN_FREE)
            _sjmemLineErr(m);
    }
    SJCRS_Unlock();
    return n;
}

void SJMEM_GetChunk(SJ_HANDLE sj, int32_t line, int32_t nbyte, SJ_CHUNK* ck)
{
    SJCRS_Lock();
    SJMEM_OBJ* m = _sjmemCheck(sj, "E2004090241", "E2004090242");
    if (m && ck == nullptr) {
        SJ_ReportErr("E2004090241", SJ_ERR_NULL);
        m = nullptr;
    }
    if (m) {
        // Emptied first, so the free line, an unknown line and a used-up block all give the empty
        // chunk.
        ck->data = nullptr;
        ck->len = 0;
        if (line == SJ_LIN_DATA) {
            // With 100 bytes of which 80 are taken, a get of 50 gives the last 20 at offset 80. A
            // zero or negative nbyte takes nothing.
            int32_t n = nbyte < m->remain ? nbyte : m->remain;
            if (n > 0) {
                ck->data = m->buf + m->roff;
                ck->len = n;
                m->roff += n;
                m->remain -= n;
            }
        } else if (line != SJ_LIN_FREE) {
            _sjmemLineErr(m);
        }
    }
    SJCRS_Unlock();
}

void SJMEM_PutChunk(SJ_HANDLE sj, int32_t line, SJ_CHUNK* ck)
{
    SJCRS_Lock();
    SJMEM_OBJ* m = _sjmemCheck(sj, "E2004090243", "E2004090244");
    if (m && ck == nullptr) {
        SJ_ReportErr("E2004090243", SJ_ERR_NULL);
        m = nullptr;
    }
    // Lines 0 and 1 keep nothing: the block cannot grow.
    if (m && line != SJ_LIN_FREE && line != SJ_LIN_DATA && ck->len > 0 && ck->data) {
        ck->data = nullptr;
        ck->len = 0;
        _sjmemLineErr(m);
    }
    SJCRS_Unlock();
}

void SJMEM_UngetChunk(SJ_HANDLE sj, int32_t line, SJ_CHUNK* ck)
{
    SJCRS_Lock();
    SJMEM_OBJ* m = _sjmemCheck(sj, "E2004090245", "E2004090246");
    if (m && ck == nullptr) {
        SJ_ReportErr("E2004090245", SJ_ERR_NULL);
        m = nullptr;
    }
    if (m && ck->len > 0 && ck->data) {
        if (line == SJ_LIN_FREE) {
            // No chunk ever comes from the free line, so none can go back to it.
            _sjmemLineErr(m);
        } else if (line == SJ_LIN_DATA) {
            int32_t len = ck->len;
            // Both fields move by the same amount and stop at the block's start. With bsize 100
            // and roff 60, an unget of 20 gives roff 40 and remain 60; an unget of 80 gives 0 and
            // 100.
            m->roff = len < m->roff ? m->roff - len : 0;
            m->remain = len < m->bsize - m->remain ? m->remain + len : m->bsize;
            // The chunk has to start where the reading position now stands, as the end of the last
            // get does. The test follows the move, so a mismatch is reported with the position
            // already changed.
            intptr_t at = (intptr_t)ck->data - (intptr_t)m->buf;
            if (at != m->roff)
                _sjmemLineErr(m);
        } else {
            ck->data = nullptr;
            ck->len = 0;
            _sjmemLineErr(m);
        }
    }
    SJCRS_Unlock();
}

// Tells whether a get of nbyte would be met in full, without taking anything. With 20 bytes left,
// asking for 50 stores 20 in rbyte and returns 0.
int32_t SJMEM_IsGetChunk(SJ_HANDLE sj, int32_t line, int32_t nbyte, int32_t* rbyte)
{
    SJCRS_Lock();
    int32_t result = 0;
    if (SJMEM_OBJ* m = _sjmemCheck(sj, "E2004090247", "E2004090248")) {
        int32_t n = 0;
        if (line == SJ_LIN_DATA)
            n = nbyte < m->remain ? nbyte : m->remain;
        else if (line != SJ_LIN_FREE)
            _sjmemLineErr(m);
        // A negative nbyte becomes 0 available bytes, which differs from nbyte, so the answer is
        // 0.
        if (n < 0)
            n = 0;
        if (rbyte)
            *rbyte = n;
        result = n == nbyte;
    }
    SJCRS_Unlock();
    return result;
}

char* SJMEM_GetBufPtr(SJ_HANDLE sj)
{
    SJCRS_Lock();
    char* p = nullptr;
    // The start of the block, wherever the reading position stands.
    if (SJMEM_OBJ* m = _sjmemCheck(sj, "E2004090249", "E2004090250"))
        p = m->buf;
    SJCRS_Unlock();
    return p;
}

int32_t SJMEM_GetBufSize(SJ_HANDLE sj)
{
    SJCRS_Lock();
    int32_t n = 0;
    // The full size given at creation, not what remains.
    if (SJMEM_OBJ* m = _sjmemCheck(sj, "E2004090251", "E2004090252"))
        n = m->bsize;
    SJCRS_Unlock();
    return n;
}

