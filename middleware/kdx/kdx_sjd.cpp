/*
 * Runs up to 16 decoding streams from a fixed pool, each as a small state machine. KDXSJD_Create
 * claims a record, KDXSJD_Start arms it, and server passes then take it through header parsing and
 * decoding to its end or an error. A decoding job holds an input chunk and one output chunk per
 * channel while the basic decoder works, then splits each into a used part, which changes line,
 * and a rest, which goes back where it came from. Formats of the KHX group bypass that hand-over,
 * and only their progress is counted here.
 */
#include "middleware/kdx/kdx_sjd.h"

#include <cstring>

#include "middleware/kdx/kdx_err.h"
#include "middleware/kdx/kdx_hdr.h"
#include "middleware/kdx/kel_crs.h"
#include "middleware/kdx/sj_rbf.h"

// The takes are in bytes: up to 51200 of input to find a header, and up to 16384 of each output
// ring, which is 8192 samples. No header is tried on fewer than 16 bytes. KDXSJD_KHX_TAIL is in
// samples.
enum { KDXSJD_HDR_TAKE = 51200, KDXSJD_MIN_HDR = 16, KDXSJD_WR_TAKE = 16384, KDXSJD_KHX_TAIL = 576 };

static KDXSJD_OBJ kdxsjd_obj[KDXSJD_MAX_OBJ];
static int32_t kdxsjd_init_cnt = 0;
static KDXSJD_SVRFN kdxsjd_svr_start = nullptr;
static void* kdxsjd_svr_start_obj = nullptr;
static KDXSJD_SVRFN kdxsjd_svr_end = nullptr;
static void* kdxsjd_svr_end_obj = nullptr;
static int32_t kdxsjd_sfa_cnt = 0;
static int32_t kdxt_rtime_nstm = 24;
static int32_t kdxt_nrml_nstm = 16;

static inline void _sjGet(SJ_HANDLE sj, int32_t line, int32_t n, SJ_CHUNK* ck) { sj->vtbl->GetChunk(sj, line, n, ck); }
static inline void _sjUnget(SJ_HANDLE sj, int32_t line, SJ_CHUNK* ck) { sj->vtbl->UngetChunk(sj, line, ck); }
static inline void _sjPut(SJ_HANDLE sj, int32_t line, SJ_CHUNK* ck) { sj->vtbl->PutChunk(sj, line, ck); }

// For these formats the header stays in the input joint, and _kdxsjdDecode only updates counters
// instead of moving chunks.
static bool _kdxsjdIsKhx(int32_t fmt) { return fmt == 10 || fmt == 11 || fmt == 12 || fmt == 15 || fmt == 20; }

void KDXSJD_Init(void)
{
    if (kdxsjd_init_cnt++ == 0) {
        KDXB_Init();
        memset(kdxsjd_obj, 0, sizeof(kdxsjd_obj));
    }
}

// Calls nest with KDXSJD_Init. The last one wipes the records without destroying the basic
// decoders they hold, so streams have to be destroyed before it.
void KDXSJD_Finish(void)
{
    if (kdxsjd_init_cnt > 0 && --kdxsjd_init_cnt == 0)
        memset(kdxsjd_obj, 0, sizeof(kdxsjd_obj));
}

// Called by the basic decoder to learn where and how much it may write. The chunks taken here stay
// in outck until _kdxsjdDecexecEnd gives them back. The limit is the distance to the trap: with a
// trap at 1000 and 400 samples counted it is 600, and a negative trap means practically no limit.
static int16_t* _kdxsjdGetWr(void* obj, int32_t* wrpos, int32_t* nwr, int32_t* limit)
{
    KDXSJD_HANDLE h = static_cast<KDXSJD_HANDLE>(obj);
    for (int32_t c = 0; c < h->nch; c++)
        _sjGet(h->outsj[c], SJ_LIN_FREE, KDXSJD_WR_TAKE, &h->outck[c]);
    // The write position is counted in samples from the start of channel 0's ring.
    int16_t* buf = (int16_t*)(void*)SJRBF_GetBufPtr(h->outsj[0]);
    *wrpos = h->outck[0].data != nullptr ? (int32_t)((h->outck[0].data - (char*)buf) / 2) : 0;
    int32_t n = h->outck[0].len / 2;
    // Every channel writes as many samples as channel 0.
    for (int32_t c = 1; c < h->nch; c++)
        if (h->outck[c].len / 2 < n)
            n = h->outck[c].len / 2;
    *nwr = n < h->max_dec ? n : h->max_dec;
    *limit = h->trap_nsmpl < 0 ? 0x1FFFFFFF : h->trap_nsmpl - h->trap_cnt;
    return buf;
}

// Callbacks and the link and endless switches survive this. The decode maximum, the trap point and
// pending insertions or removals do not, so they have to be set after KDXSJD_Start, which calls
// this.
static void _kdxsjdClearCounts(KDXSJD_HANDLE h)
{
    h->hdrlen = 0;
    h->dec_nsmpl = 0;
    h->dec_dtlen = 0;
    h->dec_pos = 0;
    h->trap_cnt = 0;
    h->trap_dtlen = 0;
    h->end_at_empty = 0;
    h->ins_nsmpl = 0;
    h->rmv_nsmpl = 0;
    h->max_dec = 0x7FFFFFFF;
    h->trap_nsmpl = -1;
}

KDXSJD_HANDLE KDXSJD_Create(SJ_HANDLE insj, int32_t nch, SJ_HANDLE* outsj)
{
    if (nch < 1 || nch > KDXSJD_MAX_CH || outsj == nullptr || outsj[0] == nullptr)
        return nullptr;
    KDXSJD_HANDLE h = nullptr;
    for (int32_t i = 0; i < KDXSJD_MAX_OBJ; i++)
        if (kdxsjd_obj[i].used == 0) {
            h = &kdxsjd_obj[i];
            break;
        }
    if (h == nullptr)
        return nullptr;
    // Sizes are turned from bytes into 16-bit samples: a ring of 8192 bytes with 64 extra gives
    // 4096, and 4128 with the extra part.
    const int32_t size = SJRBF_GetBufSize(outsj[0]) / 2;
    KDXB_HANDLE b = KDXB_Create(nch, (int16_t*)(void*)SJRBF_GetBufPtr(outsj[0]), size,
                                size + SJRBF_GetXtrSize(outsj[0]) / 2);
    // Failing here leaves the pool record unclaimed, since nothing has been written to it yet.
    if (b == nullptr)
        return nullptr;
    memset(h, 0, sizeof(*h));
    h->bsc = b;
    KDXB_EntryGetWrFunc(b, _kdxsjdGetWr, h);
    h->insj = insj;
    h->nch = (uint8_t)nch;
    for (int32_t c = 0; c < nch; c++)
        h->outsj[c] = outsj[c];
    h->stat = KDXSJD_STAT_STOP;
    _kdxsjdClearCounts(h);
    // Set last, because KDXSJD_ExecServer runs every record marked as used and must not meet a
    // half-built one.
    h->used = 1;
    return h;
}

// Clearing the record also frees its pool slot. The joints are not destroyed and stay with the
// caller.
void KDXSJD_Destroy(KDXSJD_HANDLE h)
{
    if (h == nullptr)
        return;
    KDXB_Destroy(h->bsc);
    KDXCRS_Lock();
    memset(h, 0, sizeof(*h));
    KDXCRS_Unlock();
}

// Only arms the stream; the header is read by a later KDXSJD_ExecHndl.
void KDXSJD_Start(KDXSJD_HANDLE h)
{
    if (h == nullptr)
        return;
    _kdxsjdClearCounts(h);
    h->stat = KDXSJD_STAT_HDR;
}

// The counters are left as they are and can be read until the next start.
void KDXSJD_Stop(KDXSJD_HANDLE h)
{
    if (h == nullptr)
        return;
    KDXB_Stop(h->bsc);
    h->stat = KDXSJD_STAT_STOP;
}

int32_t KDXSJD_GetStat(KDXSJD_HANDLE h) { return h ? h->stat : 0; }

// The basic decoder is told as well, since KHX decoding takes its input from a joint of its own
// setting.
void KDXSJD_SetInSj(KDXSJD_HANDLE h, SJ_HANDLE sj)
{
    if (h == nullptr)
        return;
    h->insj = sj;
    KDXB_SetKhxInSj(h->bsc, sj);
}

void KDXSJD_SetOutSj(KDXSJD_HANDLE h, int32_t ch, SJ_HANDLE sj)
{
    if (h != nullptr && ch >= 0 && ch < KDXSJD_MAX_CH)
        h->outsj[ch] = sj;
}

// The record's copy caps the room reported by _kdxsjdGetWr; KHX decoding gets the limit
// separately.
void KDXSJD_SetMaxDecSmpl(KDXSJD_HANDLE h, int32_t n)
{
    if (h == nullptr)
        return;
    h->max_dec = n;
    KDXB_SetKhxDecSmpl(h->bsc, n);
}

void KDXSJD_TermSupply(KDXSJD_HANDLE h)
{
    if (h != nullptr)
        KDXB_KhxTermSupply(h->bsc);
}

// Makes a setter that ignores a null handle and a getter that returns 0 for one.
#define KDXSJD_FIELD(Name, field)                                                                                  \
    void KDXSJD_Set##Name(KDXSJD_HANDLE h, int32_t n)                                                              \
    {                                                                                                              \
        if (h != nullptr)                                                                                          \
            h->field = n;                                                                                          \
    }                                                                                                              \
    int32_t KDXSJD_Get##Name(KDXSJD_HANDLE h) { return h ? h->field : 0; }

// Setting the position changes only the count compared with the stream's total; it does not seek
// in the input.
KDXSJD_FIELD(DecPos, dec_pos)
KDXSJD_FIELD(LnkSw, lnk_sw)
KDXSJD_FIELD(EndlessPlaySw, endless_sw)
KDXSJD_FIELD(TrapNumSmpl, trap_nsmpl)
KDXSJD_FIELD(TrapCnt, trap_cnt)
KDXSJD_FIELD(TrapDtLen, trap_dtlen)

void KDXSJD_EntryTrapFunc(KDXSJD_HANDLE h, KDXSJD_TRAPFN fn, void* obj)
{
    if (h == nullptr)
        return;
    h->trap_fn = fn;
    h->trap_obj = obj;
}

void KDXSJD_SetCbHdrDec(KDXSJD_HANDLE h, KDXSJD_HDRFN fn, void* obj)
{
    if (h == nullptr)
        return;
    h->hdr_fn = fn;
    h->hdr_obj = obj;
}

void KDXSJD_EntryFltFunc(KDXSJD_HANDLE h, KDXSJD_FLTFN fn, void* obj)
{
    if (h == nullptr)
        return;
    h->flt_fn = fn;
    h->flt_obj = obj;
}

void KDXSJD_SetCbDec(KDXSJD_HANDLE h, KDXB_CBDECFN fn, void* obj)
{
    if (h != nullptr)
        KDXB_SetCbDec(h->bsc, fn, obj);
}

// Only notes the request; KDXSJD_ExecHndl carries it out as room and data allow. Insertions and
// removals are kept apart and do not cancel out: +500 and then -300 leaves 500 to insert and 300
// to remove.
int32_t KDXSJD_AdjustSmpl(KDXSJD_HANDLE h, int32_t n)
{
    if (h == nullptr)
        return n;
    KDXCRS_Lock();
    if (n > 0)
        h->ins_nsmpl += n;
    else
        h->rmv_nsmpl -= n;
    KDXCRS_Unlock();
    return n;
}

void KDXSJD_SetServerCallback(KDXSJD_SVRFN startfn, void* startobj, KDXSJD_SVRFN endfn, void* endobj)
{
    kdxsjd_svr_start = startfn;
    kdxsjd_svr_start_obj = startobj;
    kdxsjd_svr_end = endfn;
    kdxsjd_svr_end_obj = endobj;
}

// Moves up to *count samples per channel from line `from` to line `to` of
// every output joint (zero-filled when inserting), as far as every joint has
// room or data.
static void _kdxsjdMove(KDXSJD_HANDLE h, int32_t* count, int32_t from, int32_t to, bool zero)
{
    if (*count <= 0)
        return;
    KDXCRS_Lock();
    // Samples become bytes, capped so that doubling a huge count cannot overflow.
    int32_t n = *count > 0x3FFFFFFF ? 0x7FFFFFFE : *count * 2;
    // The first pass only measures, giving each chunk straight back, so that all channels then
    // move the same amount and stay in step.
    for (int32_t c = 0; c < h->nch; c++) {
        SJ_CHUNK ck;
        _sjGet(h->outsj[c], from, 0x7FFFFFFF, &ck);
        if (ck.len < n)
            n = ck.len;
        _sjUnget(h->outsj[c], from, &ck);
    }
    // Keeps whole samples. With 500 wanted and joints offering 1200 and 601 bytes, 600 bytes move,
    // which is 300 samples, and 200 remain for a later pass.
    n &= ~1;
    if (n > 0) {
        for (int32_t c = 0; c < h->nch; c++) {
            SJ_CHUNK ck;
            _sjGet(h->outsj[c], from, n, &ck);
            if (zero && ck.data != nullptr)
                memset(ck.data, 0, (size_t)ck.len);
            _sjPut(h->outsj[c], to, &ck);
        }
        *count -= n / 2;
    }
    KDXCRS_Unlock();
}

// Looks for a header at the front of the input. Too little data puts the chunk back and leaves the
// state unchanged, so the next pass tries again with more.
static void _kdxsjdDecodePrep(KDXSJD_HANDLE h)
{
    SJ_CHUNK ck;
    _sjGet(h->insj, SJ_LIN_DATA, KDXSJD_HDR_TAKE, &ck);
    int32_t z = 0;
    while (z < ck.len && ck.data[z] == 0)
        z++;
    // Zeros before a header are padding, but only an even number is accepted: 4 are skipped, 3 put
    // the stream in error. The error mode decides only whether a message is raised.
    if (z & 1) {
        _sjUnget(h->insj, SJ_LIN_DATA, &ck);
        if (KDXB_GetDecErrMode() == 0)
            KDXERR_CallErrFunc2_("E04102501 kdxsjd_decode_prep: ", "The data alignment is illegal.");
        h->stat = KDXSJD_STAT_ERR;
        return;
    }
    SJ_CHUNK zeros, rest;
    SJ_SplitChunk(&ck, z, &zeros, &rest);
    if (zeros.len > 0)
        _sjPut(h->insj, SJ_LIN_FREE, &zeros);
    if (rest.len < KDXSJD_MIN_HDR) {
        _sjUnget(h->insj, SJ_LIN_DATA, &rest);
        return;
    }
    const uint8_t* buf = (const uint8_t*)rest.data;
    int32_t hl = KDXB_DecodeHeader(h->bsc, buf, rest.len);
    // Zero, or a length beyond what was taken, means the header is not complete yet.
    if (hl == 0 || hl > rest.len) {
        _sjUnget(h->insj, SJ_LIN_DATA, &rest);
        return;
    }
    // A negative result is an unknown format. If a default format was set, the data is taken as
    // headerless with default parameters, and nothing is skipped; otherwise the stream fails.
    if (hl < 0) {
        if (h->bsc->def_fmt == 0) {
            _sjUnget(h->insj, SJ_LIN_DATA, &rest);
            if (KDXB_GetDecErrMode() == 0)
                KDXERR_CallErrFunc2_("E03010901 KDXB_DecodeHeader: ", "Can not decode this file format.");
            h->stat = KDXSJD_STAT_ERR;
            return;
        }
        KDXB_SetDefPrm(h->bsc);
        hl = 0;
    }
    h->hdrlen = hl;
    const int32_t fmt = KDXB_GetFormat(h->bsc);
    // The callback runs while the state is still HDR, so getters that need a decoded header do not
    // answer yet.
    if (h->hdr_fn != nullptr)
        h->hdr_fn(h->hdr_obj, fmt, KDXB_GetNumChan(h->bsc), KDXB_GetSfreq(h->bsc), KDXB_GetTotalNumSmpl(h->bsc));
    // Such a stream ends when its input runs dry, see _kdxsjdDecexecStart.
    if (fmt == KDXB_FMT_AU)
        h->end_at_empty = 1;
    // Copied now, while the chunk is still held, because buf points into the joint's memory.
    if (fmt == KDXB_FMT_SPSD) {
        memset(h->spsd, 0, sizeof(h->spsd));
        memcpy(h->spsd, buf, (size_t)(rest.len < KDXSJD_SPSD_HDR ? rest.len : KDXSJD_SPSD_HDR));
    }
    // KHX data goes back whole, header included; for the others the header is consumed and only
    // what follows it stays as data.
    if (_kdxsjdIsKhx(fmt)) {
        _sjUnget(h->insj, SJ_LIN_DATA, &rest);
    } else {
        SJ_CHUNK hdr, data;
        SJ_SplitChunk(&rest, hl, &hdr, &data);
        if (hdr.len > 0)
            _sjPut(h->insj, SJ_LIN_FREE, &hdr);
        _sjUnget(h->insj, SJ_LIN_DATA, &data);
    }
    h->stat = KDXSJD_STAT_DEC;
}

// Consumes the zero bytes that stand between linked streams.
static void _kdxsjdSkipZeros(KDXSJD_HANDLE h)
{
    // Repeats because one chunk need not cover all waiting data; it stops at the first non-zero
    // byte or when the input is empty.
    for (;;) {
        SJ_CHUNK ck;
        _sjGet(h->insj, SJ_LIN_DATA, 0x7FFFFFFF, &ck);
        if (ck.len <= 0) {
            _sjUnget(h->insj, SJ_LIN_DATA, &ck);
            return;
        }
        int32_t z = 0;
        while (z < ck.len && ck.data[z] == 0)
            z++;
        SJ_CHUNK zeros, rest;
        SJ_SplitChunk(&ck, z, &zeros, &rest);
        if (zeros.len > 0)
            _sjPut(h->insj, SJ_LIN_FREE, &zeros);
        _sjUnget(h->insj, SJ_LIN_DATA, &rest);
        if (rest.len > 0)
            return;
    }
}

// Starts a job; false when the step ends here.
static bool _kdxsjdDecexecStart(KDXSJD_HANDLE h)
{
    // Runs before any input is taken, so the callback can change counts or position for this very
    // job. Unless it moves the trap or its count, it is called again at the next start.
    if (h->trap_nsmpl >= 0 && h->trap_cnt >= h->trap_nsmpl && h->trap_fn != nullptr)
        h->trap_fn(h->trap_obj);
    if (h->end_at_empty && h->insj->vtbl->GetNumData(h->insj, SJ_LIN_DATA) == 0) {
        h->stat = KDXSJD_STAT_END;
        return false;
    }
    SJ_CHUNK ck;
    _sjGet(h->insj, SJ_LIN_DATA, 0x7FFFFFFF, &ck);
    const int32_t fmt = KDXB_GetFormat(h->bsc);
    const uint8_t* p = (const uint8_t*)ck.data;
    // These two bytes mark the footer of a KDX stream. The stream ends in either case, but the
    // footer is consumed only if it decodes and lies wholly in the chunk.
    if (fmt == KDXB_FMT_KDX && ck.len >= 4 && p[0] == 0x80 && p[1] == 0x01) {
        h->stat = KDXSJD_STAT_END;
        int32_t ftr = 0;
        if (KDX_DecodeFooter(p, ck.len, &ftr) == 0 && ftr <= ck.len) {
            SJ_CHUNK f, rest;
            SJ_SplitChunk(&ck, ftr, &f, &rest);
            _sjPut(h->insj, SJ_LIN_FREE, &f);
            _sjUnget(h->insj, SJ_LIN_DATA, &rest);
        } else {
            _sjUnget(h->insj, SJ_LIN_DATA, &ck);
            return false;
        }
        // With linking on, the padding is dropped too, so the input then stands at the next
        // stream's first non-zero byte.
        if (h->lnk_sw != 0)
            _kdxsjdSkipZeros(h);
        return false;
    }
    const int32_t total = KDXB_GetTotalNumSmpl(h->bsc);
    const bool endless_wav = fmt == KDXB_FMT_WAV && h->endless_sw != 0;
    // An endless WAV ignores its total. KHX stops 576 samples early: with a total of 100000 it
    // ends once the position reaches 99424. The sum is 64-bit so that it cannot overflow.
    if ((h->dec_pos >= total && !endless_wav) || (fmt == KDXB_FMT_KHX && (int64_t)h->dec_pos + KDXSJD_KHX_TAIL >= total)) {
        _sjUnget(h->insj, SJ_LIN_DATA, &ck);
        h->stat = KDXSJD_STAT_END;
        return false;
    }
    // A job needs room for at least one block; without it the input goes back and a later pass
    // tries again.
    if (h->outsj[0]->vtbl->GetNumData(h->outsj[0], SJ_LIN_FREE) / 2 < KDXB_GetBlkSmpl(h->bsc)) {
        _sjUnget(h->insj, SJ_LIN_DATA, &ck);
        return false;
    }
    // Keeps bytes behind the sound data from being decoded. With a total of 1000, position 900 and
    // two channels, 100 * 2 * 2 = 400 bytes are used and the rest goes back. Sample sizes other
    // than 16 bits raise the error but still go on with the whole chunk.
    if (fmt == KDXB_FMT_WAV && !endless_wav) {
        if (KDXB_GetFmtBps(h->bsc) != 16) {
            KDXERR_CallErrFunc2_("E07021901 kdxsjd_decexec_start: ", "8 or 4bit WAV file can't playback continuously.");
        } else {
            const int32_t nch = KDXB_GetNumChan(h->bsc);
            if ((int64_t)h->dec_pos + (ck.len / nch) / 2 > total) {
                SJ_CHUNK use, rest;
                SJ_SplitChunk(&ck, (total - h->dec_pos) * nch * 2, &use, &rest);
                _sjUnget(h->insj, SJ_LIN_DATA, &rest);
                ck = use;
            }
        }
    }
    if (fmt == KDXB_FMT_KHX)
        _sjUnget(h->insj, SJ_LIN_DATA, &ck);
    // Kept so that _kdxsjdDecexecEnd can split it by the bytes really consumed.
    h->inck = ck;
    KDXB_EntryData(h->bsc, (const uint8_t*)ck.data, ck.len);
    KDXB_Start(h->bsc);
    return true;
}

// Closes a finished job: settles the input and output chunks, then advances the counters.
static void _kdxsjdDecexecEnd(KDXSJD_HANDLE h)
{
    int32_t n = KDXB_GetDecNumSmpl(h->bsc);
    const int32_t fmt = KDXB_GetFormat(h->bsc);
    // Samples past the total are dropped: a block of 64 with 40 left yields 40. An endless WAV is
    // not cut.
    if (!(fmt == KDXB_FMT_WAV && h->endless_sw != 0)) {
        const int32_t left = KDXB_GetTotalNumSmpl(h->bsc) - h->dec_pos;
        if (n > left)
            n = left > 0 ? left : 0;
    }
    const int32_t dtlen = KDXB_GetDecDtLen(h->bsc);
    if (fmt != KDXB_FMT_KHX) {
        SJ_CHUNK used, rest;
        SJ_SplitChunk(&h->inck, dtlen, &used, &rest);
        if (used.len > 0)
            _sjPut(h->insj, SJ_LIN_FREE, &used);
        _sjUnget(h->insj, SJ_LIN_DATA, &rest);
    }
    // Only the counted samples become readable; the rest of the room taken by _kdxsjdGetWr returns
    // to the free line. The filter runs before the put, so a reader of the joint gets filtered
    // sound.
    for (int32_t c = 0; c < h->nch; c++) {
        SJ_CHUNK pcm, rest;
        SJ_SplitChunk(&h->outck[c], n * 2, &pcm, &rest);
        if (h->flt_fn != nullptr && pcm.len > 0)
            h->flt_fn(h->flt_obj, c, pcm.data, pcm.len);
        _sjPut(h->outsj[c], SJ_LIN_DATA, &pcm);
        _sjUnget(h->outsj[c], SJ_LIN_FREE, &rest);
    }
    // The sample counters advance together here, but position and trap count can also be set from
    // outside, while dec_nsmpl counts on from the start.
    h->dec_nsmpl += n;
    h->dec_pos += n;
    h->trap_cnt += n;
    h->dec_dtlen += dtlen;
    h->trap_dtlen += dtlen;
    // Needed for the next job, since _kdxsjdDecode starts one only when the basic decoder is idle.
    KDXB_Reset(h->bsc);
}

static void _kdxsjdDecode(KDXSJD_HANDLE h)
{
    // A job may last several passes; while it is under way its chunks stay held and no new one is
    // started.
    if (KDXB_GetStat(h->bsc) == KDXB_STAT_IDLE && !_kdxsjdDecexecStart(h))
        return;
    KDXB_ExecHndl(h->bsc);
    const int32_t fmt = KDXB_GetFormat(h->bsc);
    // No chunks are settled here, and the trap counters do not advance for these formats.
    if (_kdxsjdIsKhx(fmt)) {
        int32_t n = KDXB_GetDecNumSmpl(h->bsc);
        const int32_t left = KDXB_GetTotalNumSmpl(h->bsc) - h->dec_pos;
        if (n > left)
            n = left;
        h->dec_nsmpl += n;
        h->dec_pos += n;
        h->dec_dtlen += KDXB_GetDecDtLen(h->bsc);
        return;
    }
    if (KDXB_GetStat(h->bsc) == KDXB_STAT_END)
        _kdxsjdDecexecEnd(h);
}

void KDXSJD_ExecHndl(KDXSJD_HANDLE h)
{
    if (h == nullptr || h->insj == nullptr)
        return;
    // Silence goes in ahead of whatever this pass decodes, and removal comes last so that it can
    // also take samples just decoded. Both run in any state, even when stopped.
    _kdxsjdMove(h, &h->ins_nsmpl, SJ_LIN_FREE, SJ_LIN_DATA, true);
    if (h->stat == KDXSJD_STAT_HDR)
        _kdxsjdDecodePrep(h);
    else if (h->stat == KDXSJD_STAT_DEC)
        _kdxsjdDecode(h);
    _kdxsjdMove(h, &h->rmv_nsmpl, SJ_LIN_DATA, SJ_LIN_FREE, false);
}

// The two callbacks bracket the whole pass, not each stream.
void KDXSJD_ExecServer(void)
{
    if (kdxsjd_svr_start != nullptr)
        kdxsjd_svr_start(kdxsjd_svr_start_obj);
    for (int32_t i = 0; i < KDXSJD_MAX_OBJ; i++)
        if (kdxsjd_obj[i].used == 1)
            KDXSJD_ExecHndl(&kdxsjd_obj[i]);
    if (kdxsjd_svr_end != nullptr)
        kdxsjd_svr_end(kdxsjd_svr_end_obj);
}

void KDXSJD_SetDecErrMode(int32_t mode) { KDXB_SetDecErrMode(mode); }
int32_t KDXSJD_GetDecErrMode(void) { return KDXB_GetDecErrMode(); }

void KDXSJD_SetDefFmt(KDXSJD_HANDLE h, int32_t fmt)
{
    if (h != nullptr)
        KDXB_SetDefFmt(h->bsc, fmt);
}

int32_t KDXSJD_GetDecNumSmpl(KDXSJD_HANDLE h) { return h ? h->dec_nsmpl : 0; }
int32_t KDXSJD_GetDecDtLen(KDXSJD_HANDLE h) { return h ? h->dec_dtlen : 0; }
int32_t KDXSJD_GetHdrLen(KDXSJD_HANDLE h) { return h ? h->hdrlen : 0; }
const uint8_t* KDXSJD_GetSpsdInfo(KDXSJD_HANDLE h) { return h ? h->spsd : nullptr; }

// Makes a getter that asks the basic decoder and returns 0 for a null handle.
#define KDXSJD_FWD(Name)                                                                                           \
    int32_t KDXSJD_Get##Name(KDXSJD_HANDLE h) { return h ? KDXB_Get##Name(h->bsc) : 0; }

KDXSJD_FWD(Format)
KDXSJD_FWD(Sfreq)
KDXSJD_FWD(NumChan)
KDXSJD_FWD(OutBps)
KDXSJD_FWD(BlkSmpl)
KDXSJD_FWD(BlkLen)
KDXSJD_FWD(Cof)
KDXSJD_FWD(FmtBps)
KDXSJD_FWD(TotalNumSmpl)
KDXSJD_FWD(NumLoop)
KDXSJD_FWD(LpInsNsmpl)
KDXSJD_FWD(LpStartPos)
KDXSJD_FWD(LpStartOfst)
KDXSJD_FWD(LpEndPos)
KDXSJD_FWD(LpEndOfst)
KDXSJD_FWD(AinfLen)

void KDXSJD_TakeSnapshot(KDXSJD_HANDLE h)
{
    // Covers the basic decoder only; the counters and joints of this record are not saved.
    if (h != nullptr)
        KDXB_TakeSnapshot(h->bsc);
}

void KDXSJD_RestoreSnapshot(KDXSJD_HANDLE h)
{
    if (h != nullptr)
        KDXB_RestoreSnapshot(h->bsc);
}

// The state test keeps values of an earlier header from showing while a new one is still awaited.
static bool _kdxsjdHasAinf(KDXSJD_HANDLE h)
{
    return h != nullptr && KDXB_GetAinfLen(h->bsc) > 0 &&
           (h->stat == KDXSJD_STAT_DEC || h->stat == KDXSJD_STAT_END);
}

int32_t KDXSJD_GetDefOutVol(KDXSJD_HANDLE h) { return _kdxsjdHasAinf(h) ? (int16_t)KDXB_GetDefOutVol(h->bsc) : 0; }

int32_t KDXSJD_GetDefPan(KDXSJD_HANDLE h, int32_t ch)
{
    return _kdxsjdHasAinf(h) ? (int16_t)KDXB_GetDefPan(h->bsc, ch) : -128;
}

const uint8_t* KDXSJD_GetDataId(KDXSJD_HANDLE h) { return _kdxsjdHasAinf(h) ? KDXB_GetDataId(h->bsc) : nullptr; }

void SFA_Init(void) { kdxsjd_sfa_cnt++; }
void SFA_Finish(void) { kdxsjd_sfa_cnt--; }

void KDXT_SetupRtimeNumStm(int32_t n) { kdxt_rtime_nstm = n; }
void KDXT_SetupNrmlNumStm(int32_t n) { kdxt_nrml_nstm = n; }
int32_t KDXT_GetRtimeNumStm(void) { return kdxt_rtime_nstm; }
int32_t KDXT_GetNrmlNumStm(void) { return kdxt_nrml_nstm; }
// Normal slots are counted back from 40: 16 of them start at 24, right behind the 24 real-time
// slots. The two pools overlap if their sizes add up to more than 40.
int32_t KDXT_GetNrmlFirstStm(void) { return 40 - kdxt_nrml_nstm; }
