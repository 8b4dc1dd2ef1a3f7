// Stream buffers of the movie player core and the time-stamp queue of a ring.
#include "middleware/movie/sfd_buf.h"

#include <cstring>

#include "middleware/kdx/sj_mem.h"
#include "middleware/kdx/sj_rbf.h"
#include "middleware/movie/sfd_ply.h"

// Manages the buffers between the core's units: byte rings for the system, video and audio
// streams, sample rings for decoded sound, picture buffers and user channels. SFBUF_InitHn divides
// one caller-supplied block among them, and a byte ring given no space waits for
// SFBUF_SetSupplySj. Data passes in two steps: a side asks for a window, works in it, then commits
// the amount with the matching add call. Time stamps travel beside a byte ring in a queue searched
// by address. SFBUF_Init must run before SFBUF_GetFlowCnt, which tells joints apart by the ids
// stored here.
static const SJ_UUID* sfbuf_uuid_rbf;
static const SJ_UUID* sfbuf_uuid_mem;

// Creates a short-lived joint of each kind on stack memory just to read its id, and destroys it
// before the memory goes away. If a creation fails, that id stays null and SFBUF_GetFlowCnt
// answers 0 for joints of that kind.
void SFBUF_Init(void) {
    char scratch[8];
    SJ_HANDLE sj = SJRBF_Create(scratch, sizeof(scratch), 0);
    if (sj != nullptr) {
        sfbuf_uuid_rbf = sj->vtbl->GetUuid(sj);
        sj->vtbl->Destroy(sj);
    }
    SJMEM_Init();
    sj = SJMEM_Create(scratch, sizeof(scratch));
    if (sj != nullptr) {
        sfbuf_uuid_mem = sj->vtbl->GetUuid(sj);
        sj->vtbl->Destroy(sj);
    }
    SJMEM_Finish();
}

void SFBUF_Finish(void) {
}

static int _sfbufValid(int32_t b) {
    return b >= 0 && b < SFD_BUF_NUM;
}

// True for a ring that still waits for its supply too, so code that needs the joint goes through
// _sfbufRingSj, which also checks the setup flag.
static int _sfbufIsRing(SFD_HANDLE hn, int32_t b) {
    if (b < SFD_BUF_SYSTEM || b > SFD_BUF_AUDIO)
        return 0;
    int32_t kind = hn->buf[b].kind;
    return kind == SFBUF_KIND_RING_WAIT || kind == SFBUF_KIND_RING_OWN;
}

// The joint of a usable byte ring, or null.
static SJ_HANDLE _sfbufRingSj(SFD_HANDLE hn, int32_t b) {
    if (!_sfbufIsRing(hn, b) || !hn->buf[b].setup)
        return nullptr;
    return hn->buf[b].u.ring.supply.sj;
}

static int32_t _sfbufInitRing(SFD_HANDLE hn, SfdBufRec* rec, char* area, int32_t size, int32_t extra) {
    SFPTS_InitPtsQue(&rec->pts);
    // Size 0 is no error: the ring stays unusable until the caller supplies a joint of its own.
    if (size == 0) {
        rec->kind = SFBUF_KIND_RING_WAIT;
        rec->setup = 0;
        return 0;
    }
    // The extra part must leave room for the ring itself. A video area of 2048 bytes or less fails
    // here, and so does a system area smaller than one pack.
    if (size - extra <= 0)
        return (int32_t)SFD_ERR_RING_XTR;
    SJ_HANDLE sj = SJRBF_Create(area, size - extra, extra);
    if (sj == nullptr)
        return (int32_t)SFD_ERR_SJ_CREATE;
    rec->kind = SFBUF_KIND_RING_OWN;
    rec->setup = 1;
    SfdSupply* sup = &rec->u.ring.supply;
    sup->kind = 0;
    sup->sj = sj;
    sup->buf = area;
    sup->bufsize = size - extra;
    sup->xtrsize = extra;
    sup->word = 0;
    (void)hn;
    return 0;
}

// The areas follow one another in buffer order, and a size of 0 or less takes no space. The first
// ring that fails ends the work with its code, while joints made before it stay in their records.
int32_t SFBUF_InitHn(SFD_HANDLE hn, SfdBufRec* bufs, const SfdCrePara* cp) {
    char* area[SFD_BUF_NUM];
    char* p = cp->buf;
    for (int b = 0; b < SFD_BUF_NUM; b++) {
        memset(&bufs[b], 0, sizeof(bufs[b]));
        bufs[b].writer = SFD_TRSLOT_NUM;
        bufs[b].reader = SFD_TRSLOT_NUM;
        area[b] = p;
        if (cp->bufsize[b] > 0)
            p += cp->bufsize[b];
    }
    // The system ring's extra is what is left over after whole packs, so that the ring's length is
    // a multiple of the pack size. With 100000 bytes and packs of 2048, the extra is 1696 and the
    // ring 98304, or 48 packs.
    int32_t extra[3] = {cp->pack_size > 0 ? cp->bufsize[0] % cp->pack_size : 0, 2048, 0};
    for (int b = SFD_BUF_SYSTEM; b <= SFD_BUF_AUDIO; b++) {
        int32_t ret = _sfbufInitRing(hn, &bufs[b], area[b], cp->bufsize[b], extra[b]);
        if (ret != 0)
            return ret;
    }
    const int vfrm[2] = {SFD_BUF_VFRM, SFD_BUF_VFRM_FILTERED};
    const int aring[2] = {SFD_BUF_ADEC, SFD_BUF_ADEC_FILTERED};
    for (int i = 0; i < 2; i++) {
        SfdBufRec* v = &bufs[vfrm[i]];
        v->kind = SFBUF_KIND_VFRM;
        v->u.vfrm.buf = area[vfrm[i]];
        v->u.vfrm.bufsize = cp->bufsize[vfrm[i]];
        // Both picture buffers refer to the same array of picture records in the handle.
        v->u.vfrm.rec = hn->vfrm;
        // A picture buffer without memory is left not set up, which makes SFBUF_VfrmGetRead and
        // SFBUF_VfrmAddRead turn to the unit that writes it.
        v->setup = cp->bufsize[vfrm[i]] != 0;
        SfdBufRec* a = &bufs[aring[i]];
        a->kind = SFBUF_KIND_ARING;
        a->u.aring.buf = area[aring[i]];
        a->u.aring.bufsize = cp->bufsize[aring[i]];
        a->setup = cp->bufsize[aring[i]] != 0;
    }
    for (int i = 0; i < SFD_VFRM_MAX; i++)
        hn->vfrm[i].inuse = 0;
    bufs[SFD_BUF_USER].kind = SFBUF_KIND_UOCH;
    bufs[SFD_BUF_USER].setup = 1;
    return 0;
}

void SFBUF_DestroySj(SFD_HANDLE hn) {
    for (int b = SFD_BUF_SYSTEM; b <= SFD_BUF_AUDIO; b++) {
        SfdBufRec* rec = &hn->buf[b];
        // Only joints created here are destroyed. A supplied ring keeps the waiting kind, so the
        // caller's joint is left for the caller to destroy.
        if (rec->kind != SFBUF_KIND_RING_OWN || rec->u.ring.supply.sj == nullptr)
            continue;
        SJ_HANDLE sj = rec->u.ring.supply.sj;
        sj->vtbl->Destroy(sj);
        rec->u.ring.supply.sj = nullptr;
        rec->setup = 0;
    }
}

// Gives a waiting ring its joint. The supply goes to the first unit of the chain that is set up:
// the system ring for a demultiplexer, else the video ring for a video decoder, else the audio
// ring for an audio decoder. With none of them, the system ring is tried.
int32_t SFBUF_SetSupplySj(SFD_HANDLE hn, const SfdSupply* supply) {
    if (supply == nullptr || supply->sj == nullptr ||
        (supply->kind == 0 && (supply->buf == nullptr || supply->bufsize <= 0 || supply->word > 0)))
        return SFLIB_SetErr(hn, (int32_t)SFD_ERR_SUPPLY);
    int32_t b = SFD_BUF_SYSTEM;
    if (SFTRN_IsSetup(hn, SFD_TRSLOT_DEMUX))
        b = SFD_BUF_SYSTEM;
    else if (SFTRN_IsSetup(hn, SFD_TRSLOT_VDEC))
        b = SFD_BUF_VIDEO;
    else if (SFTRN_IsSetup(hn, SFD_TRSLOT_ADEC))
        b = SFD_BUF_AUDIO;
    SfdBufRec* rec = &hn->buf[b];
    // The kind does not change after a supply, so a later call may replace the joint; the totals,
    // delimiter and time stamps then start afresh.
    if (rec->kind != SFBUF_KIND_RING_WAIT)
        return SFLIB_SetErr(hn, (int32_t)SFD_ERR_SUPPLY_TARGET);
    SFLIB_LockCs();
    rec->setup = 1;
    rec->u.ring.supply = *supply;
    rec->u.ring.dlm_ptr = nullptr;
    rec->u.ring.dlm_value = 0;
    rec->u.ring.wtot = 0;
    rec->u.ring.rtot = 0;
    SFLIB_UnlockCs();
    // Old time stamps hold addresses in the previous buffer and would match wrong data in the new
    // one.
    SFPTS_ResetPtsQue(&rec->pts);
    return 0;
}

// Reads a line's contents as up to two contiguous parts without moving them.
static void _sfbufPeek(SJ_HANDLE sj, int32_t line, SfdRingWnd* wnd) {
    memset(wnd, 0, sizeof(*wnd));
    if (sj == nullptr)
        return;
    const SJ_IF* vt = sj->vtbl;
    int32_t total = vt->GetNumData(sj, line);
    if (total <= 0)
        return;
    SJ_CHUNK c1, c2 = {nullptr, 0};
    vt->GetChunk(sj, line, total, &c1);
    // A short first part means that the contents wrap. In a 100-byte ring with no extra, 30 bytes
    // from offset 80 come as 20 there and 10 at the start.
    if (c1.len < total) {
        vt->GetChunk(sj, line, total - c1.len, &c2);
        // The parts go back in reverse order, the later one first, so that the line ends up as it
        // was.
        vt->UngetChunk(sj, line, &c2);
    }
    vt->UngetChunk(sj, line, &c1);
    wnd->ptr1 = c1.data;
    wnd->len1 = c1.len;
    wnd->ptr2 = c2.data;
    wnd->len2 = c2.len;
}

int32_t SFBUF_RingGetRead(SFD_HANDLE hn, int32_t b, SfdRingWnd* wnd) {
    _sfbufPeek(_sfbufRingSj(hn, b), SJ_LIN_DATA, wnd);
    return 0;
}

// The window covers the free line, and nothing is reserved: the writer must commit with
// SFBUF_RingAddWrite before it asks again, or it gets the same bytes. An unusable ring gives an
// empty window and still returns 0.
int32_t SFBUF_RingGetWrite(SFD_HANDLE hn, int32_t b, SfdRingWnd* wnd) {
    _sfbufPeek(_sfbufRingSj(hn, b), SJ_LIN_FREE, wnd);
    return 0;
}

static int _sfbufInWnd(const SfdRingWnd* w, const char* p) {
    return (w->ptr1 != nullptr && p >= w->ptr1 && p < w->ptr1 + w->len1) ||
           (w->ptr2 != nullptr && p >= w->ptr2 && p < w->ptr2 + w->len2);
}

// Moves count bytes from one line to the other: reading frees, writing commits.
static int32_t _sfbufRingAddSub(SFD_HANDLE hn, int32_t b, int32_t count, int read) {
    SJ_HANDLE sj = _sfbufRingSj(hn, b);
    if (count <= 0 || sj == nullptr)
        return 0;
    const SJ_IF* vt = sj->vtbl;
    int32_t from = read ? SJ_LIN_DATA : SJ_LIN_FREE;
    int32_t to = read ? SJ_LIN_FREE : SJ_LIN_DATA;
    SJ_CHUNK ck;
    vt->GetChunk(sj, from, count, &ck);
    vt->PutChunk(sj, to, &ck);
    int32_t moved = ck.len;
    // One chunk can't cross the ring's end, so a count that wraps needs a second round for the
    // rest.
    if (moved < count) {
        vt->GetChunk(sj, from, count - moved, &ck);
        vt->PutChunk(sj, to, &ck);
        moved += ck.len;
    }
    int32_t ret = 0;
    // Asking for more than the line holds is an error, but the bytes that were there have already
    // moved and are still counted in the total.
    if (moved < count)
        ret = SFLIB_SetErr(hn, (int32_t)SFD_ERR_RING_MOVE);
    SfdRingRec* ring = &hn->buf[b].u.ring;
    // Once the marked byte has been read, its memory may be written again, so a delimiter that
    // lies outside the remaining data is forgotten.
    if (read && b == SFD_BUF_VIDEO && ring->dlm_ptr != nullptr) {
        SFLIB_LockCs();
        SfdRingWnd w;
        _sfbufPeek(sj, SJ_LIN_DATA, &w);
        if (!_sfbufInWnd(&w, ring->dlm_ptr)) {
            ring->dlm_ptr = nullptr;
            ring->dlm_value = 0;
        }
        SFLIB_UnlockCs();
    }
    int32_t* tot = read ? &ring->rtot : &ring->wtot;
    // A total below zero is left alone, and SFBUF_GetWTot reports such a write total as the
    // largest value.
    if (*tot >= 0)
        *tot += moved;
    // Raised after a partial move as well, but not for a count of 0 or less or an unusable ring,
    // which return earlier.
    hn->exec_req = 1;
    return ret;
}

int32_t SFBUF_RingAddRead(SFD_HANDLE hn, int32_t b, int32_t count) {
    return _sfbufRingAddSub(hn, b, count, 1);
}

int32_t SFBUF_RingAddWrite(SFD_HANDLE hn, int32_t b, int32_t count) {
    return _sfbufRingAddSub(hn, b, count, 0);
}

int32_t SFBUF_RingGetDataSiz(SFD_HANDLE hn, int32_t b) {
    SfdRingWnd w;
    SFBUF_RingGetRead(hn, b, &w);
    return w.len1 + w.len2;
}

int32_t SFBUF_RingGetFreeSiz(SFD_HANDLE hn, int32_t b) {
    SfdRingWnd w;
    SFBUF_RingGetWrite(hn, b, &w);
    return w.len1 + w.len2;
}

void SFBUF_RingGetDlm(SFD_HANDLE hn, int32_t b, char** ptr, int32_t* value) {
    char* p = nullptr;
    int32_t v = 0;
    // Pointer and value are copied under the lock so that they belong to the same setting.
    // Anything that is not a byte ring answers null and 0.
    SFLIB_LockCs();
    if (_sfbufIsRing(hn, b)) {
        p = hn->buf[b].u.ring.dlm_ptr;
        v = hn->buf[b].u.ring.dlm_value;
    }
    SFLIB_UnlockCs();
    if (ptr != nullptr)
        *ptr = p;
    if (value != nullptr)
        *value = v;
}

void SFBUF_RingSetDlm(SFD_HANDLE hn, int32_t b, char* ptr, int32_t value) {
    if (!_sfbufIsRing(hn, b))
        return;
    SFLIB_LockCs();
    hn->buf[b].u.ring.dlm_ptr = ptr;
    hn->buf[b].u.ring.dlm_value = value;
    SFLIB_UnlockCs();
}

int32_t SFBUF_GetRingBufSiz(SFD_HANDLE hn, int32_t b) {
    return _sfbufIsRing(hn, b) ? hn->buf[b].u.ring.supply.bufsize : 0;
}

int32_t SFBUF_GetRTot(SFD_HANDLE hn, int32_t b) {
    return _sfbufIsRing(hn, b) ? hn->buf[b].u.ring.rtot : 0;
}

int32_t SFBUF_GetWTot(SFD_HANDLE hn, int32_t b) {
    if (!_sfbufIsRing(hn, b))
        return 0;
    SFLIB_LockCs();
    const SfdRingRec* ring = &hn->buf[b].u.ring;
    // With a write total of 0, what was read plus what still waits gives the amount written: 5000
    // read and 300 in the ring make 5300. The sum is unsigned to avoid signed overflow, and a
    // result that turns negative is answered as 2147483647.
    int32_t wtot = ring->wtot;
    // A supplier that writes through the joint itself leaves the total at 0.
    if (wtot == 0 && ring->rtot != 0)
        wtot = (int32_t)((uint32_t)SFBUF_RingGetDataSiz(hn, b) + (uint32_t)ring->rtot);
    SFLIB_UnlockCs();
    return wtot < 0 ? 2147483647 : wtot;
}

// Only corrects the read total, for bytes taken through the joint itself. It moves no data, so
// using it together with SFBUF_RingAddRead for the same bytes would count them twice.
void SFBUF_AddRtotSj(SFD_HANDLE hn, int32_t b, int32_t count) {
    if (_sfbufIsRing(hn, b) && hn->buf[b].u.ring.rtot >= 0)
        hn->buf[b].u.ring.rtot += count;
}

int32_t SFBUF_RingGetSj(SFD_HANDLE hn, int32_t b, SJ_HANDLE* sj) {
    if (!_sfbufIsRing(hn, b) || !hn->buf[b].setup) {
        if (sj != nullptr)
            *sj = nullptr;
        return (int32_t)SFD_ERR_BUF_SETUP;
    }
    if (sj != nullptr)
        *sj = hn->buf[b].u.ring.supply.sj;
    return 0;
}

// Finds how much has gone into and out of a joint. The ids are compared as pointers, and a joint
// of another kind, or none, gives 0 for both.
void SFBUF_GetFlowCnt(SJ_HANDLE sj, int32_t* in, int32_t* out) {
    int32_t i = 0, o = 0;
    if (sj != nullptr) {
        const SJ_UUID* id = sj->vtbl->GetUuid(sj);
        if (id != nullptr && id == sfbuf_uuid_rbf) {
            i = SJRBF_GetFlowCnt(sj, SJ_LIN_DATA, 1);
            o = SJRBF_GetFlowCnt(sj, SJ_LIN_FREE, 1);
        } else if (id != nullptr && id == sfbuf_uuid_mem) {
            // A memory joint counts as filled from the start, so the whole size has gone in and
            // the part no longer waiting has gone out: 1000 bytes with 400 left give 1000 and 600.
            i = SJMEM_GetBufSize(sj);
            o = i - sj->vtbl->GetNumData(sj, SJ_LIN_DATA);
        }
    }
    if (in != nullptr)
        *in = i;
    if (out != nullptr)
        *out = o;
}

// Extends a 32-bit counter to 64 bits. A reading below the last one means that the counter
// wrapped: from 0xFFFFFFF0 to 0x10 adds one to the high half. It must be called at least once per
// wrap, or a whole round is lost.
void SFBUF_UpdateFlowCnt(uint32_t* lo, int32_t* hi, int32_t reading) {
    if ((uint32_t)reading < *lo)
        (*hi)++;
    *lo = (uint32_t)reading;
}

static SfdAringRec* _sfbufAring(SFD_HANDLE hn, int32_t b) {
    if (!_sfbufValid(b) || hn->buf[b].kind != SFBUF_KIND_ARING || !hn->buf[b].setup)
        return nullptr;
    return &hn->buf[b].u.aring;
}

// Lays out the sample ring once the sound format is known; until then the capacity is 0 and both
// windows come back empty. It also rewinds the positions and totals, so samples still waiting are
// dropped. A return of 0 means that the buffer or format can't be used.
int32_t SFBUF_FixAringBuf(SFD_HANDLE hn, int32_t b, int32_t bits, int32_t nch, int32_t value) {
    SfdAringRec* a = _sfbufAring(hn, b);
    if (a == nullptr || bits <= 0 || nch <= 0)
        return 0;
    // Each channel gets an equal, separate share of the memory. With 8192 bytes, 2 channels and 16
    // bits, a share is 4096 bytes and the capacity 2048 samples per channel.
    int32_t bpc = nch > 1 ? a->bufsize / nch : a->bufsize;
    a->value = value;
    a->bits = bits;
    a->nch = nch;
    a->ch0 = a->buf;
    a->ch1 = nch > 1 ? a->buf + bpc : nullptr;
    a->capacity = bpc / ((bits + 7) / 8);
    a->wpos = a->rpos = 0;
    a->wtot = a->rtot = 0;
    return a->capacity;
}

static int32_t _sfbufSmplBytes(const SfdAringRec* a) {
    return a->bits < 9 ? 1 : 2;
}

// Fills a window of len1 samples from pos and len2 from the ring's start.
static void _sfbufAringWnd(const SfdAringRec* a, int32_t pos, int32_t len1, int32_t len2, SfdAringWnd* w) {
    int32_t ss = _sfbufSmplBytes(a);
    w->len1 = len1;
    w->len2 = len2;
    if (len1 > 0) {
        w->ch0_1 = a->ch0 + pos * ss;
        w->ch1_1 = a->ch1 != nullptr ? a->ch1 + pos * ss : nullptr;
    }
    if (len2 > 0) {
        w->ch0_2 = a->ch0;
        w->ch1_2 = a->ch1;
    }
}

static void _sfbufAringWndHead(const SfdAringRec* a, SfdAringWnd* w) {
    memset(w, 0, sizeof(*w));
    w->value = a->value;
    w->bits = a->bits;
    w->nch = a->nch;
    w->wtot = a->wtot;
    w->rtot = a->rtot;
}

int32_t SFBUF_AringGetWrite(SFD_HANDLE hn, int32_t b, SfdAringWnd* wnd) {
    SfdAringRec* a = _sfbufAring(hn, b);
    if (a == nullptr) {
        memset(wnd, 0, sizeof(*wnd));
        return (int32_t)SFD_ERR_BUF_SETUP;
    }
    SFLIB_LockCs();
    _sfbufAringWndHead(a, wnd);
    // Equal positions can mean full or empty, so the totals decide whether there is room.
    if (a->capacity > 0 && a->wtot - a->rtot < a->capacity) {
        // Free space runs to the end and on from the start up to the read position. With capacity
        // 100, writing at 80 and reading at 30, the window is 20 samples from 80 and 30 from 0.
        if (a->wpos >= a->rpos)
            _sfbufAringWnd(a, a->wpos, a->capacity - a->wpos, a->rpos, wnd);
        else
            _sfbufAringWnd(a, a->wpos, a->rpos - a->wpos, 0, wnd);
    }
    SFLIB_UnlockCs();
    return 0;
}

int32_t SFBUF_AringGetRead(SFD_HANDLE hn, int32_t b, SfdAringWnd* wnd) {
    SfdAringRec* a = _sfbufAring(hn, b);
    if (a == nullptr) {
        memset(wnd, 0, sizeof(*wnd));
        return (int32_t)SFD_ERR_BUF_SETUP;
    }
    SFLIB_LockCs();
    _sfbufAringWndHead(a, wnd);
    // A ring whose totals differ holds data even when the positions are equal; it is then full,
    // and the two parts below add up to the whole capacity.
    if (a->capacity > 0 && a->rtot < a->wtot) {
        if (a->rpos >= a->wpos)
            _sfbufAringWnd(a, a->rpos, a->capacity - a->rpos, a->wpos, wnd);
        else
            _sfbufAringWnd(a, a->rpos, a->wpos - a->rpos, 0, wnd);
    }
    SFLIB_UnlockCs();
    return 0;
}

// Advances a position and its total; a move past the other side is refused
// with the given code so that the ring stays consistent.
static int32_t _sfbufAringAdd(SFD_HANDLE hn, int32_t b, int32_t samples, int write) {
    SfdAringRec* a = _sfbufAring(hn, b);
    if (a == nullptr)
        return (int32_t)SFD_ERR_BUF_SETUP;
    int32_t ret = 0;
    SFLIB_LockCs();
    // A writer may take what is free, a reader what is filled; more than that, or a negative
    // number, changes neither position nor total.
    int32_t avail = write ? a->capacity - (a->wtot - a->rtot) : a->wtot - a->rtot;
    if (samples < 0 || samples > avail) {
        ret = (int32_t)(write ? SFD_ERR_ARING_WRITE : SFD_ERR_ARING_READ);
    } else if (samples > 0) {
        int32_t* pos = write ? &a->wpos : &a->rpos;
        *pos += samples;
        // One subtraction is enough, because the step is never longer than the capacity and the
        // position was below it.
        if (*pos >= a->capacity)
            *pos -= a->capacity;
        if (write)
            a->wtot += samples;
        else
            a->rtot += samples;
    }
    // Raised even when the move was refused or was 0 samples long.
    hn->exec_req = 1;
    SFLIB_UnlockCs();
    return SFLIB_SetErr(hn, ret);
}

int32_t SFBUF_AringAddWrite(SFD_HANDLE hn, int32_t b, int32_t samples) {
    return _sfbufAringAdd(hn, b, samples, 1);
}

int32_t SFBUF_AringAddRead(SFD_HANDLE hn, int32_t b, int32_t samples) {
    return _sfbufAringAdd(hn, b, samples, 0);
}

int32_t SFBUF_VfrmGetWrite(void) {
    return 0;
}

void SFBUF_VfrmAddWrite(SfdVfrmRec* rec) {
    if (rec != nullptr)
        rec->inuse = 1;
}

// Only a buffer without memory of its own passes the request on to its writing unit; one that is
// set up answers 0 here.
int32_t SFBUF_VfrmGetRead(SFD_HANDLE hn, int32_t b, intptr_t a, intptr_t c) {
    if (!_sfbufValid(b) || hn->buf[b].setup)
        return 0;
    return SFTRN_CallTrtTrif(hn, hn->buf[b].writer, SFD_TROP_GETREAD, a, c);
}

int32_t SFBUF_VfrmAddRead(SFD_HANDLE hn, int32_t b, intptr_t a, intptr_t c) {
    int32_t ret = 0;
    if (_sfbufValid(b) && !hn->buf[b].setup)
        ret = SFTRN_CallTrtTrif(hn, hn->buf[b].writer, SFD_TROP_ADDREAD, a, c);
    // Raised whether or not a unit was called, even for a buffer number out of range.
    hn->exec_req = 1;
    return ret;
}

// The channel record of a user-channel buffer, or null.
static SfdUoch* _sfbufUoch(SFD_HANDLE hn, int32_t b, int32_t ch) {
    // A buffer has three channels, 0 to 2; other numbers give null, which the two callers turn
    // into SFD_ERR_BUF_SETUP.
    if (!_sfbufValid(b) || hn->buf[b].kind != SFBUF_KIND_UOCH || ch < 0 || ch >= 3)
        return nullptr;
    return &hn->buf[b].u.uoch[ch];
}

int32_t SFBUF_SetUoch(SFD_HANDLE hn, int32_t b, int32_t ch, const SfdUoch* rec) {
    SfdUoch* u = _sfbufUoch(hn, b, ch);
    if (u == nullptr || rec == nullptr)
        return (int32_t)SFD_ERR_BUF_SETUP;
    *u = *rec;
    return 0;
}

int32_t SFBUF_GetUoch(SFD_HANDLE hn, int32_t b, int32_t ch, SfdUoch* rec) {
    SfdUoch* u = _sfbufUoch(hn, b, ch);
    if (u == nullptr || rec == nullptr)
        return (int32_t)SFD_ERR_BUF_SETUP;
    *rec = *u;
    return 0;
}

void SFBUF_SetPrepFlg(SFD_HANDLE hn, int32_t b, int32_t flag) {
    if (_sfbufValid(b))
        hn->buf[b].prep = flag;
}

int32_t SFBUF_GetPrepFlg(SFD_HANDLE hn, int32_t b) {
    return _sfbufValid(b) ? hn->buf[b].prep : 0;
}

void SFBUF_SetTermFlg(SFD_HANDLE hn, int32_t b, int32_t flag) {
    if (_sfbufValid(b))
        hn->buf[b].term = flag;
}

int32_t SFBUF_GetTermFlg(SFD_HANDLE hn, int32_t b) {
    // A buffer number out of range counts as ended, so a reader that waits for the end does not
    // wait forever. The preparation flag answers 0 in the same case.
    return _sfbufValid(b) ? hn->buf[b].term : 1;
}

// Gives the video ring's time-stamp queue its storage, which stays the caller's and must outlive
// its use here. It has to come after SFBUF_InitHn, which clears the queue. Storage that is missing
// or too small for one entry returns 0 and leaves the queue as it was.
int32_t SFD_SetVideoPts(SFD_HANDLE hn, void* storage, int32_t size) {
    if (SFLIB_CheckHn(hn) != 0)
        return SFLIB_SetErr(nullptr, (int32_t)0xFF000165u);
    if (size <= 0 || storage == nullptr)
        return 0;
    // Entries start on an 8-byte boundary, and the bytes skipped come off the size: storage at
    // 0x1005 with 100 bytes starts at 0x1008 with 97 usable.
    uintptr_t aligned = ((uintptr_t)storage + 7) & ~(uintptr_t)7;
    int32_t usable = size - (int32_t)(aligned - (uintptr_t)storage);
    if (usable < (int32_t)sizeof(SfdPtsEntry))
        return 0;
    memset((void*)aligned, 0, usable);
    SfdPtsQue* q = &hn->buf[SFD_BUF_VIDEO].pts;
    q->que = (SfdPtsEntry*)aligned;
    q->capacity = usable / (int32_t)sizeof(SfdPtsEntry);
    SFPTS_ResetPtsQue(q);
    return 0;
}

void SFPTS_InitPtsQue(SfdPtsQue* que) {
    memset(que, 0, sizeof(*que));
}

// Empties the queue but keeps its storage, unlike SFPTS_InitPtsQue, which takes the storage away
// too.
void SFPTS_ResetPtsQue(SfdPtsQue* que) {
    que->count = 0;
    que->widx = 0;
    que->ridx = 0;
}

int32_t SFPTS_WritePtsQue(SFD_HANDLE hn, int32_t b, const SfdPtsEntry* entry, int32_t* full) {
    *full = 0;
    // An entry with a negative time is dropped without an error, since -1 is how SFPTS_ReadPtsQue
    // says that nothing was found.
    if (!_sfbufValid(b) || entry == nullptr || entry->pts < 0)
        return 0;
    SfdPtsQue* q = &hn->buf[b].pts;
    if (q->que == nullptr || q->capacity <= 0)
        return 0;
    if (q->count >= q->capacity) {
        *full = 1;
        return SFLIB_SetErr(hn, (int32_t)SFD_ERR_PTS_FULL);
    }
    q->que[q->widx] = *entry;
    q->widx = (q->widx + 1) % q->capacity;
    q->count++;
    *full = q->count >= q->capacity;
    return 0;
}

// Finds the time stamp whose bytes include pos, searching from the oldest entry. It returns 0 even
// without a match, so the caller must look at pts, which is then -1.
int32_t SFPTS_ReadPtsQue(SFD_HANDLE hn, int32_t b, const char* pos, SfdPtsEntry* entry) {
    entry->pts = -1;
    entry->addr = nullptr;
    entry->len = 0;
    if (!_sfbufIsRing(hn, b))
        return 0;
    SfdPtsQue* q = &hn->buf[b].pts;
    if (q->que == nullptr || q->capacity <= 0)
        return 0;
    const SfdSupply* sup = &hn->buf[b].u.ring.supply;
    const char* start = sup->buf;
    const char* end = sup->buf + sup->bufsize;
    // A position in the extra part behind the ring stands for the same offset at the ring's start.
    if (pos >= end)
        pos -= sup->bufsize;
    for (int32_t i = 0; i < q->count; i++) {
        int32_t idx = (q->ridx + i) % q->capacity;
        const SfdPtsEntry* e = &q->que[idx];
        const char* eend = e->addr + e->len;
        int hit = pos >= e->addr && pos < eend;
        // An entry may run over the ring's end. In a 1000-byte ring, 200 bytes from offset 900
        // also cover offsets 0 to 99, which this second test accepts.
        if (!hit && eend > end)
            hit = pos >= start && pos < eend - sup->bufsize;
        if (hit) {
            *entry = *e;
            // Older entries are dropped, but the match itself stays, so later positions in the
            // same bytes find it again. With 5 entries and a match on the third, 3 remain.
            q->ridx = idx;
            q->count -= i;
            return 0;
        }
    }
    // A miss removes nothing, so the entries still wait for the positions they belong to.
    return 0;
}

int32_t SFPTS_IsPtsQueFull(SFD_HANDLE hn, int32_t b) {
    if (!_sfbufValid(b))
        return 0;
    const SfdPtsQue* q = &hn->buf[b].pts;
    // A queue without storage is never full, because writes to it are dropped without an error.
    return q->que != nullptr && q->count >= q->capacity ? 1 : 0;
}
