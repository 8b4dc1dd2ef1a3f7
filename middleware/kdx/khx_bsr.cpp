/*
 * Turns the data line of a joint into a stream of bits. A read first tops up a 32-bit buffer from
 * a chunk held between calls; when that chunk runs low, its loaded bytes go to the free line, the
 * rest returns to the data line and a new chunk is taken. nread counts the bits taken out and so
 * gives the byte boundary for alignment and for both sync searches. A held chunk stays with the
 * reader until a refill, KHXBSR_Restruct or KHXBSR_Destroy gives it back.
 */
#include "middleware/kdx/khx_bsr.h"

#include <cstring>

#include "middleware/kdx/khx_cmn.h"
enum { KHXBSR_END_CODE = (int32_t)0x8001000C, KHXBSR_MIN_REQ = 4 };

static int32_t khxbsr_init_cnt = 0;

// Indexed by bit count; having an entry for 32 avoids a shift by the full word width, which is
// undefined.
static const uint32_t khxbsr_mask[33] = {
    0x0,       0x1,       0x3,       0x7,       0xF,        0x1F,       0x3F,       0x7F,       0xFF,
    0x1FF,     0x3FF,     0x7FF,     0xFFF,     0x1FFF,     0x3FFF,     0x7FFF,     0xFFFF,     0x1FFFF,
    0x3FFFF,   0x7FFFF,   0xFFFFF,   0x1FFFFF,  0x3FFFFF,   0x7FFFFF,   0xFFFFFF,   0x1FFFFFF,  0x3FFFFFF,
    0x7FFFFFF, 0xFFFFFFF, 0x1FFFFFFF, 0x3FFFFFFF, 0x7FFFFFFF, 0xFFFFFFFF,
};

void KHXBSR_Init(void) { khxbsr_init_cnt++; }

void KHXBSR_Finish(void)
{
    if (khxbsr_init_cnt > 0)
        khxbsr_init_cnt--;
}

// The loaded part of the held chunk is consumed; the rest goes back to the
// head of the data line.
static void _khxbsrRelease(KHXBSR_HANDLE h)
{
    if (h->sj != nullptr && h->ck.len > 0) {
        SJ_CHUNK used, rest;
        // Loaded bytes count as consumed even while their bits still wait in bitbuf. With 100
        // bytes taken and 3 left, 97 go to the free line and 3 back to the data line.
        SJ_SplitChunk(&h->ck, h->ck.len - h->ckleft, &used, &rest);
        if (used.len > 0)
            h->sj->vtbl->PutChunk(h->sj, SJ_LIN_FREE, &used);
        h->sj->vtbl->UngetChunk(h->sj, SJ_LIN_DATA, &rest);
    }
    h->ck.data = nullptr;
    h->ck.len = 0;
    h->ckleft = 0;
    h->rp = nullptr;
}

static void _khxbsrSetup(KHXBSR_HANDLE h, SJ_HANDLE sj)
{
    // This forgets the held chunk and the buffered bits, so a reader in use must be released
    // first.
    memset(h, 0, sizeof(*h));
    h->used = 1;
    h->sj = sj;
    if (sj != nullptr)
        h->sjsize = sj->vtbl->GetNumData(sj, SJ_LIN_FREE) + sj->vtbl->GetNumData(sj, SJ_LIN_DATA);
    h->reqsize = h->sjsize / 4;
    // A tiny joint would otherwise be asked for nothing.
    if (h->reqsize < KHXBSR_MIN_REQ)
        h->reqsize = KHXBSR_MIN_REQ;
}

KHXBSR_HANDLE KHXBSR_Create(SJ_HANDLE sj, void* area, int32_t size)
{
    KHXBSR_HANDLE h = static_cast<KHXBSR_HANDLE>(KHXCMN_AlignWork(area, size, KHXBSR_WORK_SIZE));
    if (h == nullptr)
        return nullptr;
    _khxbsrSetup(h, sj);
    return h;
}

void KHXBSR_Destroy(KHXBSR_HANDLE h)
{
    if (h == nullptr)
        return;
    _khxbsrRelease(h);
    memset(h, 0, sizeof(*h));
}

void KHXBSR_Restruct(KHXBSR_HANDLE h, SJ_HANDLE sj)
{
    if (h == nullptr)
        return;
    _khxbsrRelease(h);
    _khxbsrSetup(h, sj);
}

// Fills the bit buffer with whole bytes while it has room, moving on to the
// next chunk of the joint when 3 or fewer bytes of the held one are left.
static void _khxbsrGetData(KHXBSR_HANDLE h)
{
    while (h->nbits <= 24) {
        // Returning the last 1 to 3 bytes before asking again lets the next chunk start with them,
        // so their order is kept.
        if (h->ckleft <= 3) {
            if (h->sj == nullptr)
                return;
            _khxbsrRelease(h);
            h->sj->vtbl->GetChunk(h->sj, SJ_LIN_DATA, h->reqsize, &h->ck);
            if (h->ck.len <= 0) {
                h->sj->vtbl->UngetChunk(h->sj, SJ_LIN_DATA, &h->ck);
                h->ck.data = nullptr;
                h->ck.len = 0;
                return;
            }
            h->ckleft = h->ck.len;
            h->rp = (const uint8_t*)h->ck.data;
        }
        // Between 1 and 4 bytes, so the loop ends with 25 to 32 bits buffered or with the input
        // used up.
        int32_t n = (32 - h->nbits) / 8;
        if (n > h->ckleft)
            n = h->ckleft;
        for (int32_t i = 0; i < n; i++)
            h->bitbuf = (h->bitbuf << 8) | *h->rp++;
        h->nbits += n * 8;
        h->ckleft -= n;
    }
}

static uint32_t _khxbsrGet(KHXBSR_HANDLE h, int32_t n)
{
    _khxbsrGetData(h);
    if (h->nbits < n) {
        h->nread += (uint32_t)h->nbits;
        h->nbits = 0;
        h->bitbuf = 0;
        return 0;
    }
    h->nbits -= n;
    h->nread += (uint32_t)n;
    return (uint32_t)((uint64_t)h->bitbuf >> h->nbits) & khxbsr_mask[n];
}

// Wide reads in two parts, since the buffer holds at most 32 bits.
static uint32_t _khxbsrGetWide(KHXBSR_HANDLE h, int32_t n)
{
    // A refill guarantees only 25 bits, so 32 is read as 16 and 16, and 25 as 9 and 16.
    if (n <= 24)
        return _khxbsrGet(h, n);
    const uint32_t hi = _khxbsrGet(h, n - 16);
    const uint32_t lo = _khxbsrGet(h, 16);
    return (hi << 16) | lo;
}

uint32_t KHXBSR_GetBitStm(KHXBSR_HANDLE h, int32_t n)
{
    if (h == nullptr || n <= 0)
        return 0;
    if (n > 32)
        n = 32;
    // A plain read moves past the point where a sync search stopped, so its saved bits no longer
    // apply.
    h->sync_pending = 0;
    return _khxbsrGetWide(h, n);
}

int32_t KHXBSR_GetNumBits(KHXBSR_HANDLE h)
{
    if (h == nullptr)
        return 0;
    // Summed in 64 bits because eight times a large byte count can exceed 32; the result is
    // capped.
    int64_t n = (int64_t)h->nbits + 8 * (int64_t)h->ckleft;
    if (h->sj != nullptr)
        n += 8 * (int64_t)h->sj->vtbl->GetNumData(h->sj, SJ_LIN_DATA);
    return n > 0x7FFFFFFF ? 0x7FFFFFFF : (int32_t)n;
}

int32_t KHXBSR_IsDataAvailable(KHXBSR_HANDLE h, int32_t n) { return KHXBSR_GetNumBits(h) >= n ? 1 : 0; }

uint32_t KHXBSR_Tell(KHXBSR_HANDLE h) { return h ? h->nread : 0; }

int32_t KHXBSR_IsEos(KHXBSR_HANDLE h)
{
    if (h == nullptr)
        return 1;
    const int32_t nd = h->sj != nullptr ? h->sj->vtbl->GetNumData(h->sj, SJ_LIN_DATA) : 0;
    return nd == 0 && h->nbits == 0 && h->ckleft == 0 ? 1 : 0;
}

void KHXBSR_ByteAlign(KHXBSR_HANDLE h)
{
    if (h == nullptr)
        return;
    // nread wraps at a multiple of 8, so the boundary stays right. After 13 bits r is 5, and 3
    // bits are dropped.
    const int32_t r = (int32_t)(h->nread & 7);
    if (r != 0)
        _khxbsrGet(h, 8 - r);
}

int32_t KHXBSR_FindSync(KHXBSR_HANDLE h, uint32_t pattern, int32_t n)
{
    if (h == nullptr || n <= 0 || n > 32)
        return 0;
    h->sync_pending = 0;
    KHXBSR_ByteAlign(h);
    if (!KHXBSR_IsDataAvailable(h, n)) {
        _khxbsrGetWide(h, n);
        return 0;
    }
    uint32_t v = _khxbsrGetWide(h, n);
    while (((v ^ pattern) & khxbsr_mask[n]) != 0) {
        if (!KHXBSR_IsDataAvailable(h, 8))
            return 0;
        // v is a sliding window: older bits fall off the top, and the mask compares only the
        // newest n.
        v = (v << 8) | _khxbsrGet(h, 8);
    }
    return 1;
}

int32_t KHXBSR_SearchSync(KHXBSR_HANDLE h)
{
    if (h == nullptr)
        return KHXBSR_SYNC_NONE;
    uint32_t v = h->sync_v;
    if (!h->sync_pending) {
        KHXBSR_ByteAlign(h);
        if (!KHXBSR_IsDataAvailable(h, 12))
            return KHXBSR_SYNC_NONE;
        v = _khxbsrGet(h, 12);
        h->sync_pending = 1;
    }
    for (;;) {
        // The window moves by half bytes, so a sync may begin inside one: 0x0F 0xFF gives 0x0FF
        // and then 0x0FFF, whose low 12 bits match.
        if ((v & 0xFFF) == 0xFFF) {
            h->sync_pending = 0;
            return KHXBSR_SYNC_FRAME;
        }
        // All 32 bits must match, which takes five more steps after the first 12 bits: 0x800,
        // 0x8001 and so on up to 0x8001000C.
        if (v == (uint32_t)KHXBSR_END_CODE) {
            h->sync_pending = 0;
            return KHXBSR_SYNC_END;
        }
        if (!KHXBSR_IsDataAvailable(h, 4)) {
            // Saving the window lets a code whose bits arrive in two portions still be found.
            h->sync_v = v;
            return KHXBSR_SYNC_NONE;
        }
        v = (v << 4) | _khxbsrGet(h, 4);
    }
}
