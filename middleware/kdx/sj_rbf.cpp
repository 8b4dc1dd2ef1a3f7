/*
 * Passes bytes round a ring between a producer and a consumer without copying them out. The
 * producer gets a chunk from the free line, fills it and puts it on the data line; the consumer
 * gets it there and puts it back on the free line. A get moves the line's position and lowers its
 * count, while a put only raises the count, so chunks must be put in the order they were taken. As
 * long as that holds, nd, nf and the bytes in the parties' hands add up to bfsize. The extra area
 * behind the ring repeats its start, so that one chunk can run across the wrap.
 */
#include "middleware/kdx/sj_rbf.h"

#include <cstring>
#include <new>

#include "middleware/kdx/kel_crs.h"
#include "middleware/kdx/kel_err.h"

static const SJ_UUID sjrbf_uuid = {{0x81, 0x9e, 0x9a, 0x3b, 0xbb, 0x0d, 0xd2, 0x11, 0xa6, 0xbf, 0x44, 0x45, 0x53, 0x54, 0x00,
                                    0x00}};

// Filled by position, so the entries must follow the field order of SJ_IF.
static const SJ_IF sjrbf_vtbl = {
    {nullptr, nullptr, nullptr}, SJRBF_Destroy, SJRBF_GetUuid,    SJRBF_Reset,       SJRBF_GetChunk,
    SJRBF_UngetChunk,            SJRBF_PutChunk, SJRBF_GetNumData, SJRBF_IsGetChunk, SJRBF_EntryErrFunc,
};

static int32_t sjrbf_init_count;
static SJRBF_OBJ sjrbf_obj[SJRBF_MAX_OBJ];

static void _sjrbfDefaultErr(void*, int32_t) { SJERR_CallErr("SJRBF Error"); }

// Flow counters wrap around instead of overflowing on long streams.
static void _addWrap(int32_t* v, int32_t d) { *v = (int32_t)((uint32_t)*v + (uint32_t)d); }

// The remainder takes the sign of v, so s is added once more: -10 in a ring of 100 gives 90. s
// must not be 0.
static int32_t _ringMod(int64_t v, int32_t s) { return (int32_t)(((v % s) + s) % s); }

// The joint when the handle is usable; reports and returns null otherwise.
static SJRBF_OBJ* _sjrbfCheck(SJ_HANDLE sj, const char* nullCode, const char* invalidCode)
{
    if (sj == nullptr) {
        SJ_ReportErr(nullCode, SJ_ERR_NULL);
        return nullptr;
    }
    SJRBF_OBJ* r = reinterpret_cast<SJRBF_OBJ*>(sj);
    // Destroy zeroes the record, so a destroyed joint fails this test.
    if (r->used != 1) {
        SJ_ReportErr(invalidCode, SJ_ERR_INVALID);
        return nullptr;
    }
    return r;
}

static void _sjrbfReset(SJRBF_OBJ* r)
{
    r->nd = 0;
    // The whole ring counts as free again, including bytes still held by a party. Chunks taken
    // before a reset must not be put back after it, or nf would count them twice.
    r->nf = r->bfsize;
    r->pf = 0;
    r->pd = 0;
    memset(r->flowcnt, 0, sizeof(r->flowcnt));
}

static void _sjrbfFill(SJRBF_OBJ* r, char* buf, int32_t size, int32_t extra)
{
    // Also clears putfn, so a new joint has no put function until one is entered.
    memset((void*)r, 0, sizeof(*r));
    r->vtbl = &sjrbf_vtbl;
    r->used = 1;
    r->uuid = &sjrbf_uuid;
    r->buf = buf;
    r->bfsize = size;
    r->xtrsize = extra;
    r->errfn = _sjrbfDefaultErr;
    r->errobj = r;
    _sjrbfReset(r);
}

// Runs the error function with the joint lock held.
static void _sjrbfLineErr(SJRBF_OBJ* r) { r->errfn(r->errobj, SJ_ERR_LINE); }

void SJRBF_Init(void) { SJ_StartKind(&sjrbf_init_count, (void*)sjrbf_obj, sizeof(sjrbf_obj)); }

void SJRBF_Finish(void) { SJ_FinishKind(&sjrbf_init_count, (void*)sjrbf_obj, sizeof(sjrbf_obj)); }

SJ_KIND_USE SJRBF_GetUse(void) { return SJ_CountUse(sjrbf_init_count, sjrbf_obj); }

SJ_HANDLE SJRBF_Create(char* buf, int32_t size, int32_t extra)
{
    // A null buffer is accepted only when there are no bytes at all. Such a joint exists, but gets
    // and ungets report a buffer size error.
    if ((buf == nullptr && size + extra > 0) || size < 0 || extra < 0)
        return nullptr;
    SJ_HANDLE sj = nullptr;
    SJCRS_Lock();
    for (int32_t i = 0; i < SJRBF_MAX_OBJ; i++) {
        if (sjrbf_obj[i].used == 0) {
            _sjrbfFill(&sjrbf_obj[i], buf, size, extra);
            sj = reinterpret_cast<SJ_HANDLE>(&sjrbf_obj[i]);
            break;
        }
    }
    SJCRS_Unlock();
    return sj;
}

// Builds the joint in the caller's memory instead of the table, so it takes no slot, SJRBF_GetUse
// does not count it and SJRBF_Finish does not clear it. It has no buffer yet: SJRBF_SetBuffer and
// then SJRBF_Reset make it usable.
SJ_HANDLE SJRBF_CreateHndl(void* work, int32_t worksize)
{
    SJCRS_Lock();
    SJ_HANDLE sj = nullptr;
    if (work == nullptr) {
        SJ_ReportErr("E2005120201", SJ_ERR_NULL);
    } else if (worksize < SJRBF_HNDL_WORK_SIZE) {
        SJ_ReportErr("E2005120202", SJ_ERR_WORKSIZE);
    } else {
        memset(work, 0, (size_t)worksize);
        // Rounds up to a multiple of 4, for example 0x1002 to 0x1004. Up to 3 bytes of the work
        // area are lost this way.
        uintptr_t addr = ((uintptr_t)work + 3) & ~(uintptr_t)3;
        SJRBF_OBJ* r = new ((void*)addr) SJRBF_OBJ;
        _sjrbfFill(r, nullptr, 0, 0);
        sj = reinterpret_cast<SJ_HANDLE>(r);
    }
    SJCRS_Unlock();
    return sj;
}

void SJRBF_SetBuffer(SJ_HANDLE sj, char* buf, int32_t size, int32_t extra)
{
    SJCRS_Lock();
    if (sj == nullptr || buf == nullptr) {
        SJ_ReportErr("E2005120203", SJ_ERR_NULL);
    } else if (reinterpret_cast<SJRBF_OBJ*>(sj)->used != 1) {
        SJ_ReportErr("E2005120203", SJ_ERR_INVALID);
    } else if (size < 0 || extra < 0) {
        SJ_ReportErr("E2005120203", SJ_ERR_BUFSIZE);
    } else {
        SJRBF_OBJ* r = reinterpret_cast<SJRBF_OBJ*>(sj);
        // Only the buffer fields change. The counts and positions still describe the old buffer
        // until SJRBF_Reset sets nf to the new size.
        r->buf = buf;
        r->bfsize = size;
        r->xtrsize = extra;
    }
    SJCRS_Unlock();
}

void SJRBF_Destroy(SJ_HANDLE sj)
{
    SJCRS_Lock();
    if (SJRBF_OBJ* r = _sjrbfCheck(sj, "E2004090201", "E2004090202"))
        memset((void*)r, 0, sizeof(*r));
    SJCRS_Unlock();
}

const SJ_UUID* SJRBF_GetUuid(SJ_HANDLE sj)
{
    SJCRS_Lock();
    const SJ_UUID* u = nullptr;
    if (SJRBF_OBJ* r = _sjrbfCheck(sj, "E2004090203", "E2004090204"))
        u = r->uuid;
    SJCRS_Unlock();
    return u;
}

void SJRBF_EntryErrFunc(SJ_HANDLE sj, SJ_ERRFN func, void* obj)
{
    SJCRS_Lock();
    if (SJRBF_OBJ* r = _sjrbfCheck(sj, "E2004090205", "E2004090206")) {
        r->errfn = func ? func : _sjrbfDefaultErr;
        // The default function gets the joint itself; obj counts only with a function of the
        // caller's.
        r->errobj = func ? obj : r;
    }
    SJCRS_Unlock();
}

void SJRBF_Reset(SJ_HANDLE sj)
{
    SJCRS_Lock();
    if (SJRBF_OBJ* r = _sjrbfCheck(sj, "E2004090207", "E2004090208"))
        _sjrbfReset(r);
    SJCRS_Unlock();
}

int32_t SJRBF_GetNumData(SJ_HANDLE sj, int32_t line)
{
    SJCRS_Lock();
    int32_t n = 0;
    if (SJRBF_OBJ* r = _sjrbfCheck(sj, "E2004090209", "E2004090210")) {
        // The line's whole count, which may be more than one get can give when the bytes run past
        // the extra area.
        if (line == SJ_LIN_DATA)
            n = r->nd;
        else if (line == SJ_LIN_FREE)
            n = r->nf;
        else
            _sjrbfLineErr(r);
    }
    SJCRS_Unlock();
    return n;
}

// Bytes a get of nbyte from line 0 or 1 would give now: the line's count,
// contiguous up to the end of the extra area.
static int32_t _sjrbfAvail(const SJRBF_OBJ* r, int32_t line, int32_t nbyte)
{
    int32_t pos = line == SJ_LIN_DATA ? r->pd : r->pf;
    int32_t count = line == SJ_LIN_DATA ? r->nd : r->nf;
    // In a ring of 100 with 20 extra bytes, position 90 leaves 30 in one piece. With 50 bytes of
    // data, a get of 50 gives 30 and the other 20 need a second get.
    int32_t contig = r->bfsize + r->xtrsize - pos;
    int32_t n = count < contig ? count : contig;
    if (nbyte < n)
        n = nbyte;
    return n < 0 ? 0 : n;
}

void SJRBF_GetChunk(SJ_HANDLE sj, int32_t line, int32_t nbyte, SJ_CHUNK* ck)
{
    SJCRS_Lock();
    SJRBF_OBJ* r = _sjrbfCheck(sj, "E2004090211", "E2004090212");
    if (r && ck == nullptr) {
        SJ_ReportErr("E2004090211", SJ_ERR_NULL);
        r = nullptr;
    }
    if (r) {
        ck->data = nullptr;
        ck->len = 0;
        // _ringMod divides by bfsize, so a joint without a ring has to stop here.
        if (r->bfsize <= 0) {
            SJ_ReportErr("E2004090219", SJ_ERR_BUFSIZE);
        } else if (line == SJ_LIN_FREE || line == SJ_LIN_DATA) {
            int32_t* pos = line == SJ_LIN_DATA ? &r->pd : &r->pf;
            int32_t* count = line == SJ_LIN_DATA ? &r->nd : &r->nf;
            int32_t n = _sjrbfAvail(r, line, nbyte);
            // With n = 0 the chunk stays empty and the steps below change nothing.
            if (n > 0) {
                ck->data = r->buf + *pos;
                ck->len = n;
            }
            *pos = _ringMod((int64_t)*pos + n, r->bfsize);
            *count -= n;
            // flowcnt holds two counters for each line: bytes got at line * 2 and bytes put at
            // line * 2 + 1.
            _addWrap(&r->flowcnt[line * 2], n);
        } else {
            _sjrbfLineErr(r);
        }
    }
    SJCRS_Unlock();
}

// Keeps the two copies of the ring's first extra bytes equal after a chunk was written, whichever
// copy the producer wrote to.
void SJRBF_MirrorPut(char* buf, int32_t size, int32_t extra, const SJ_CHUNK* ck)
{
    if (buf == nullptr)
        return;
    intptr_t o = (intptr_t)ck->data - (intptr_t)buf;
    intptr_t e = o + ck->len;
    intptr_t s = size, x = extra;
    // A chunk that is not wholly inside the ring and its extra area is not mirrored.
    if (o < 0 || e > s + x)
        return;
    // Bytes written at the ring's start are repeated behind its end. With size 100 and extra 20, a
    // chunk of 30 at offset 5 has its first 15 bytes copied to offset 105.
    if (o < x) {
        intptr_t m = x - o < ck->len ? x - o : ck->len;
        memmove(buf + s + o, ck->data, (size_t)m);
    }
    // Bytes written past the ring's end go back to its start. With the same sizes, a chunk of 25
    // at offset 90 ends at 115, so the 15 bytes from offset 100 are copied to offset 0.
    if (e > s) {
        intptr_t m = e - s < ck->len ? e - s : ck->len;
        memmove(buf + (e - m - s), buf + (e - m), (size_t)m);
    }
}

void SJRBF_PutChunk(SJ_HANDLE sj, int32_t line, SJ_CHUNK* ck)
{
    SJCRS_Lock();
    SJRBF_OBJ* r = _sjrbfCheck(sj, "E2004090213", "E2004090214");
    if (r && ck == nullptr) {
        SJ_ReportErr("E2004090213", SJ_ERR_NULL);
        r = nullptr;
    }
    if (r) {
        if (line == SJ_LIN_FREE) {
            if (ck->len > 0 && ck->data) {
                // Neither the chunk's address nor the new total is checked, so callers must return
                // just what they took.
                r->nf += ck->len;
                _addWrap(&r->flowcnt[1], ck->len);
            }
        } else if (line == SJ_LIN_DATA) {
            if (ck->len > 0 && ck->data) {
                // Runs under the joint lock and before mirroring and counting, so changes it makes
                // to the bytes or the chunk still take effect.
                if (r->putfn)
                    r->putfn(r->putobj, ck);
                // Tested again because the put function may have emptied the chunk; nothing is
                // then stored or counted.
                if (ck->len > 0 && ck->data) {
                    SJRBF_MirrorPut(r->buf, r->bfsize, r->xtrsize, ck);
                    r->nd += ck->len;
                    _addWrap(&r->flowcnt[3], ck->len);
                }
            }
        } else {
            ck->data = nullptr;
            ck->len = 0;
            _sjrbfLineErr(r);
        }
    }
    SJCRS_Unlock();
}

void SJRBF_UngetChunk(SJ_HANDLE sj, int32_t line, SJ_CHUNK* ck)
{
    SJCRS_Lock();
    SJRBF_OBJ* r = _sjrbfCheck(sj, "E2004090215", "E2004090216");
    if (r && ck == nullptr) {
        SJ_ReportErr("E2004090215", SJ_ERR_NULL);
        r = nullptr;
    }
    if (r) {
        if (r->bfsize <= 0) {
            SJ_ReportErr("E2004090220", SJ_ERR_BUFSIZE);
        } else if (line == SJ_LIN_FREE || line == SJ_LIN_DATA) {
            if (ck->len > 0 && ck->data) {
                int32_t* pos = line == SJ_LIN_DATA ? &r->pd : &r->pf;
                int32_t* count = line == SJ_LIN_DATA ? &r->nd : &r->nf;
                int32_t len = ck->len;
                // Where the position stood before these bytes were taken: position 20 less 30 in a
                // ring of 100 is 90.
                int32_t back = _ringMod((int64_t)*pos - len, r->bfsize);
                // Reduced like the position, since a chunk may start in the extra area. If 10
                // bytes of a 30-byte chunk at offset 90 are used, the rest starts at offset 100,
                // which is 0, and position 20 less 20 is also 0.
                int32_t at = _ringMod((int64_t)((intptr_t)ck->data - (intptr_t)r->buf), r->bfsize);
                // Only bytes that parties hold can come back; anything more
                // would count bytes twice.
                int64_t held = (int64_t)r->bfsize - r->nd - r->nf;
                if (back == at && len <= held) {
                    *pos = back;
                    *count += len;
                } else {
                    _sjrbfLineErr(r);
                }
                _addWrap(&r->flowcnt[line * 2], -len);
            }
        } else {
            ck->data = nullptr;
            ck->len = 0;
            _sjrbfLineErr(r);
        }
    }
    SJCRS_Unlock();
}

int32_t SJRBF_IsGetChunk(SJ_HANDLE sj, int32_t line, int32_t nbyte, int32_t* rbyte)
{
    SJCRS_Lock();
    int32_t result = 0;
    if (SJRBF_OBJ* r = _sjrbfCheck(sj, "E2004090217", "E2004090218")) {
        int32_t n = 0;
        if (line == SJ_LIN_FREE || line == SJ_LIN_DATA) {
            // Without a ring nothing is available, and unlike a get this reports no error.
            n = r->bfsize > 0 ? _sjrbfAvail(r, line, nbyte) : 0;
            // True only if a single get would give all of nbyte, so bytes split by the ring's end
            // can give 0 although the line's count is high enough.
            result = n == nbyte;
        } else {
            _sjrbfLineErr(r);
            // An unknown line has 0 bytes to give, which satisfies only a request for 0.
            result = nbyte == 0;
        }
        if (rbyte)
            *rbyte = n;
    }
    SJCRS_Unlock();
    return result;
}

char* SJRBF_GetBufPtr(SJ_HANDLE sj)
{
    SJCRS_Lock();
    char* p = nullptr;
    if (SJRBF_OBJ* r = _sjrbfCheck(sj, "E2004090221", "E2004090222"))
        p = r->buf;
    SJCRS_Unlock();
    return p;
}

int32_t SJRBF_GetBufSize(SJ_HANDLE sj)
{
    SJCRS_Lock();
    int32_t n = 0;
    if (SJRBF_OBJ* r = _sjrbfCheck(sj, "E2004090223", "E2004090224"))
        n = r->bfsize;
    SJCRS_Unlock();
    return n;
}

int32_t SJRBF_GetXtrSize(SJ_HANDLE sj)
{
    SJCRS_Lock();
    int32_t n = 0;
    if (SJRBF_OBJ* r = _sjrbfCheck(sj, "E2004090225", "E2004090226"))
        n = r->xtrsize;
    SJCRS_Unlock();
    return n;
}

static int32_t _flowIndexValid(int32_t line, int32_t dir)
{
    return (line == 0 || line == 1) && (dir == 0 || dir == 1);
}

void SJRBF_SetFlowCnt(SJ_HANDLE sj, int32_t line, int32_t dir, int32_t value)
{
    SJCRS_Lock();
    if (SJRBF_OBJ* r = _sjrbfCheck(sj, "E2004090227", "E2004090228")) {
        if (_flowIndexValid(line, dir))
            r->flowcnt[line * 2 + dir] = value;
        else
            _sjrbfLineErr(r);
    }
    SJCRS_Unlock();
}

int32_t SJRBF_GetFlowCnt(SJ_HANDLE sj, int32_t line, int32_t dir)
{
    SJCRS_Lock();
    int32_t v = 0;
    if (SJRBF_OBJ* r = _sjrbfCheck(sj, "E2004090229", "E2004090230")) {
        if (_flowIndexValid(line, dir))
            v = r->flowcnt[line * 2 + dir];
        else
            _sjrbfLineErr(r);
    }
    SJCRS_Unlock();
    return v;
}

void SJRBF_EntryPutFunc(SJ_HANDLE sj, int32_t line, SJRBF_PUTFN func, void* obj)
{
    SJCRS_Lock();
    if (SJRBF_OBJ* r = _sjrbfCheck(sj, "E2006120701", "E2006120702")) {
        // Only puts of data call a put function, so the free line is refused like an unknown one.
        if (line == SJ_LIN_DATA) {
            // A null func removes the hook. The entry survives SJRBF_Reset and goes with
            // SJRBF_Destroy.
            r->putfn = func;
            r->putobj = obj;
        } else {
            _sjrbfLineErr(r);
        }
    }
    SJCRS_Unlock();
}

