/*
 * Decodes compressed audio blocks into a caller's PCM buffer, one job at a time. A header is
 * decoded first to set the stream's layout, then KDXB_EntryData supplies a run of bytes,
 * KDXB_Start arms the handle, and the server passes carry the job through. For KDX data the job
 * asks a callback where it may write, limits the blocks to that window, runs the block decoder,
 * and reports bytes read and samples written through a second callback. The handle then stays in
 * its end state until KDXB_Reset makes it idle again. Other formats share the handle and header
 * entry but run their own job functions.
 */
#include "middleware/kdx/kdx_bsc.h"

#include <cstring>

#include "middleware/kdx/kdx_err.h"
#include "middleware/kdx/kdx_hdr.h"
#include "middleware/kdx/kdx_pcm.h"


// KDXB_DEF_PAN is what a handle reports while no header has given a pan, and also the answer for a
// null handle or a channel other than 0 and 1.
enum {
    KDXB_KHX_BLKSMPL = 96,
    KDXB_KHX_BLKLEN = 192,
    KDXB_DEF_PAN = -128,
};

static KDXB_OBJ kdxb_obj[KDXB_MAX_OBJ];
static int32_t kdxb_decerr_mode = 0;
// One set of KHX functions serves every handle. Each is tested for null before its call, so a
// program that registers none simply does no KHX work.
static KDXB_KHXSETINSJFN kdxb_khx_setinsj = nullptr;
static KDXB_KHXSETDECSMPLFN kdxb_khx_setdecsmpl = nullptr;
static KDXB_KHXEXECFN kdxb_khx_exec = nullptr;
static KDXB_KHXTERMFN kdxb_khx_term = nullptr;

// Wipes the whole pool without counting calls, so a second call drops every handle still in use.
void KDXB_Init(void)
{
    KDXPD_Init();
    memset(kdxb_obj, 0, sizeof(kdxb_obj));
    kdxb_decerr_mode = 0;
}

void KDXB_Finish(void)
{
    KDXPD_Finish();
    memset(kdxb_obj, 0, sizeof(kdxb_obj));
}

// Default window: from the default write position to the buffer end, limited
// by the samples still to come.
static int16_t* _kdxbDefGetWr(void* obj, int32_t* wrpos, int32_t* nwr, int32_t* limit)
{
    KDXB_HANDLE h = static_cast<KDXB_HANDLE>(obj);
    *wrpos = h->def_wrpos;
    *nwr = h->pcmbsize - h->def_wrpos;
    *limit = h->total - h->def_nwr;
    return h->pcmbuf;
}

// The byte count is ignored here. The position is rewound by KDXB_Reset, but def_nwr keeps growing
// over jobs, so the limit in _kdxbDefGetWr covers the stream and not just one job.
static void _kdxbDefAddWr(void* obj, int32_t, int32_t nsmpl)
{
    KDXB_HANDLE h = static_cast<KDXB_HANDLE>(obj);
    h->def_nwr += nsmpl;
    h->def_wrpos += nsmpl;
}

// Run before every header, so a header without this information does not inherit the volume, pan
// or identifier of the previous stream.
static void _kdxbResetAinf(KDXB_HANDLE h)
{
    h->ainf_len = 0;
    h->def_outvol = 0;
    h->def_pan[0] = h->def_pan[1] = KDXB_DEF_PAN;
    memset(h->data_id, 0, sizeof(h->data_id));
}

static void _kdxbClearLoop(KDXB_HANDLE h)
{
    h->lp_ins = 0;
    h->nloop = 0;
    h->lp_type = 0;
    h->lp_start_pos = h->lp_start_ofst = 0;
    h->lp_end_pos = h->lp_end_ofst = 0;
}

// The handle starts with the default window functions, with itself as their object, so it works
// without registered callbacks. The PCM buffer is the caller's; chdist is the distance in samples
// from channel 0 to channel 1.
KDXB_HANDLE KDXB_Create(int32_t nch, int16_t* pcmbuf, int32_t bsize, int32_t chdist)
{
    for (int32_t i = 0; i < KDXB_MAX_OBJ; i++) {
        KDXB_HANDLE h = &kdxb_obj[i];
        if (h->used != 0)
            continue;
        memset(h, 0, sizeof(*h));
        h->used = 1;
        h->pd = KDXPD_Create();
        // Without a block decoder the slot is cleared again and stays available.
        if (h->pd == nullptr) {
            memset(h, 0, sizeof(*h));
            return nullptr;
        }
        h->getwr_fn = _kdxbDefGetWr;
        h->getwr_obj = h;
        h->addwr_fn = _kdxbDefAddWr;
        h->addwr_obj = h;
        h->create_nch = nch;
        h->pcmbuf = pcmbuf;
        h->pcmbsize = bsize;
        h->chdist = chdist;
        _kdxbResetAinf(h);
        return h;
    }
    return nullptr;
}

void KDXB_Destroy(KDXB_HANDLE h)
{
    if (h == nullptr)
        return;
    KDXPD_Destroy(h->pd);
    memset(h, 0, sizeof(*h));
}

void KDXB_SetDefFmt(KDXB_HANDLE h, int32_t)
{
    if (h != nullptr)
        h->def_fmt = 0;
}

// Copies the layout that jobs work from. Header decoding writes nch, blklen and blksmpl before
// checking them, so a refused header can leave those changed; the copy is renewed only after
// success and keeps jobs on the last good layout.
void KDXB_SetJobLayout(KDXB_HANDLE h)
{
    h->job_nch = h->nch;
    h->job_blklen = h->blklen;
    h->job_blksmpl = h->blksmpl;
    h->job_buf = h->pcmbuf;
    h->job_bsize = h->pcmbsize;
    h->job_chdist = h->chdist;
}

// Sets up a handle without reading a header. The sample total is the largest 32-bit value, so the
// limit on samples still to come hardly ever applies.
void KDXB_SetDefPrm(KDXB_HANDLE h)
{
    if (h == nullptr)
        return;
    h->hdr_decoded = 1;
    h->sfreq = 48000;
    h->fmt = h->def_fmt;
    h->nch = 2;
    h->bps = 16;
    h->total = 0x7FFFFFFF;
    h->blklen = 127;
    // This is not the block decoder's own 32-sample layout, so a KDX job started on these values
    // decodes no blocks until a real header has been read.
    h->blksmpl = 1024;
    KDXB_SetJobLayout(h);
    h->def_wrpos = 0;
    h->cof = 0;
    _kdxbClearLoop(h);
    h->def_nwr = 0;
}

void KDXB_EntryGetWrFunc(KDXB_HANDLE h, KDXB_GETWRFN fn, void* obj)
{
    if (h == nullptr)
        return;
    h->getwr_fn = fn;
    h->getwr_obj = obj;
}

void KDXB_EntryAddWrFunc(KDXB_HANDLE h, KDXB_ADDWRFN fn, void* obj)
{
    if (h == nullptr)
        return;
    h->addwr_fn = fn;
    h->addwr_obj = obj;
}

void KDXB_SetCbDec(KDXB_HANDLE h, KDXB_CBDECFN fn, void* obj)
{
    if (h == nullptr)
        return;
    h->cbdec_fn = fn;
    h->cbdec_obj = obj;
}

void KDXB_SetDecErrMode(int32_t mode) { kdxb_decerr_mode = mode; }

int32_t KDXB_GetDecErrMode(void) { return kdxb_decerr_mode; }

// Returns the header length on success, 0 when one of the required fields could not be read, and
// -1 for a layout or type this handle cannot play.
int32_t KDXB_DecodeHeaderKdx(KDXB_HANDLE h, const uint8_t* buf, int32_t len)
{
    h->hdr_decoded = 1;
    int32_t hdrlen = 0;
    if (KDX_DecodeInfo(buf, len, &hdrlen, &h->enc_type, &h->bps, &h->blklen, &h->nch, &h->sfreq, &h->total,
                       &h->blksmpl) != 0)
        return 0;
    uint8_t version = 0, flags = 0;
    if (h->enc_type < KDX_ENC_KHX) {
        if (KDX_DecodeInfoExVer(buf, len, &version, &flags) != 0)
            return 0;
        if (KDX_DecodeInfoExADPCM2(buf, len, &h->cof) != 0)
            return 0;
        int16_t s1[2], s2[2];
        if (KDX_DecodeInfoExIdly(buf, len, s1, s2) != 0)
            return 0;
        // The block decoders know only 18-byte blocks of 32 four-bit samples
        // and write at most the channels the handle was made for.
        if (h->blklen != KDX_BLK_LEN || h->blksmpl != KDX_BLK_SMPL || h->nch < 1 || h->nch > 2 ||
            h->nch > h->create_nch)
            return -1;
        // The decoder's coefficients and delays are set only after the layout check, so a refused
        // header leaves the decoder as it was.
        KDXPD_SetCoef(h->pd, h->sfreq, h->cof);
        KDXPD_SetDly(h->pd, s1, s2);
        // Loop and playback information are optional: the results of these two calls are not
        // tested.
        KDX_DecodeInfoExLoop(buf, len, &h->lp_ins, &h->nloop, &h->lp_type, &h->lp_start_pos, &h->lp_start_ofst,
                             &h->lp_end_pos, &h->lp_end_ofst);
        KDX_DecodeInfoAinf(buf, len, &h->ainf_len, h->data_id, &h->def_outvol, h->def_pan);
        h->fmt = KDXB_FMT_KDX;
    } else {
        // A KHX decoder has to be attached with KDXB_SetKhx before the header arrives, otherwise
        // the stream is refused with an error message.
        if (h->khx == nullptr) {
            KDXERR_CallErrFunc2_("E1060101 KDXB_DecodeHeaderKdx: ", "can't play KHX data by this handle");
            return -1;
        }
        h->bps = 8;
        h->blksmpl = KDXB_KHX_BLKSMPL;
        h->fmt = KDXB_FMT_KHX;
        h->cof = 0;
        // Removes loop points a previous stream may have left in the handle.
        _kdxbClearLoop(h);
        h->blklen = (uint8_t)(KDXB_KHX_BLKLEN * h->nch);
        if (KDX_DecodeInfoExVer(buf, len, &version, &flags) != 0)
            return 0;
    }
    h->def_wrpos = 0;
    KDXB_SetJobLayout(h);
    return hdrlen;
}

// A format module's header reader, when that module is linked.
static bool _kdxbIsFmt(int32_t (*check)(const uint8_t*), const uint8_t* buf)
{
    return check != nullptr && check(buf) != 0;
}

int32_t KDXB_DecodeHeader(KDXB_HANDLE h, const uint8_t* buf, int32_t len)
{
    if (h == nullptr || buf == nullptr)
        return -1;
    _kdxbResetAinf(h);
    // A result of 0 here and below means too few bytes to recognise the format, so the caller can
    // try again with more. An unknown tag gives -1.
    if (len < 2)
        return 0;
    if (buf[0] == KDX_HDR_MAGIC0 && buf[1] == KDX_HDR_MAGIC1)
        return KDXB_DecodeHeaderKdx(h, buf, len);
    // Every container tag is told by its first 12 bytes.
    if (len < 12)
        return 0;
    if (_kdxbIsFmt(KDXB_CheckSpsd, buf))
        return KDXB_DecodeHeaderSpsd(h, buf, len);
    if (_kdxbIsFmt(KDXB_CheckWav, buf))
        return KDXB_DecodeHeaderWav(h, buf, len);
    if (_kdxbIsFmt(KDXB_CheckAiff, buf))
        return KDXB_DecodeHeaderAiff(h, buf, len);
    if (_kdxbIsFmt(KDXB_CheckAu, buf))
        return KDXB_DecodeHeaderAu(h, buf, len);
    return -1;
}

void KDXB_EntryData(KDXB_HANDLE h, const uint8_t* data, int32_t len)
{
    if (h == nullptr)
        return;
    // KDX blocks are counted in the layout of the last header that decoded,
    // so a refused header never changes how much of the data a job reads.
    int32_t unit = h->job_blklen;
    // Other formats are counted in sample frames: 16-bit stereo has 4 bytes each, so 4096 bytes
    // make 1024. For KDX, 1000 bytes make 55 blocks of 18, and the last 10 bytes are not counted.
    if (h->fmt != KDXB_FMT_KDX)
        unit = (h->bps / 8) * h->nch;
    h->data = data;
    h->ndata = (unit > 0 && len > 0) ? len / unit : 0;
    h->dec_nsmpl = 0;
    h->dec_dtlen = 0;
    // Cleared together with dec_dtlen, so the first progress report of the new job starts from
    // zero.
    h->cbdec_reported = 0;
}

// Works only from idle. After a finished job KDXB_Reset has to come first, otherwise the call does
// nothing.
void KDXB_Start(KDXB_HANDLE h)
{
    if (h != nullptr && h->stat == KDXB_STAT_IDLE)
        h->stat = KDXB_STAT_START;
}

void KDXB_Stop(KDXB_HANDLE h)
{
    if (h == nullptr)
        return;
    KDXPD_Stop(h->pd);
    h->stat = KDXB_STAT_IDLE;
}

// Applies only to a finished job; one still running is ended with KDXB_Stop instead.
void KDXB_Reset(KDXB_HANDLE h)
{
    if (h == nullptr || h->stat != KDXB_STAT_END)
        return;
    KDXPD_Reset(h->pd);
    h->def_wrpos = 0;
    h->stat = KDXB_STAT_IDLE;
}

static inline int64_t _kdxbMin(int64_t a, int64_t b) { return a < b ? a : b; }

// Ceiling of a / b for a >= 0, b > 0.
static inline int64_t _kdxbCeilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }

// Plans one job. The window callback gives a start position, the room there and the samples still
// to come; the block count is the smallest of what the data, room, remaining samples and buffer
// end allow.
void KDXB_EvokeDecode(KDXB_HANDLE h)
{
    int32_t d = 0, a = 0, g = 0;
    h->getwr_fn(h->getwr_obj, &d, &a, &g);
    const bool inside = d >= 0 && d <= h->job_bsize;
    // A write position outside the buffer writes nothing, from the start.
    h->wr_pos = inside ? d : 0;
    h->wr_num = a;
    h->wr_limit = g;

    const int32_t e = h->job_blksmpl;
    const int32_t nch = h->job_nch;
    int64_t count = 0;
    h->trap_nblk = 0;
    h->trap_over = 0;
    // Jobs run only on the decoders' own block layout, inside the buffer.
    if (e == KDX_BLK_SMPL && h->job_blklen == KDX_BLK_LEN && (nch == 1 || nch == 2) && inside) {
        const int64_t limit = g > 0 ? g : 0;
        // Blocks needed for the remaining samples, rounded up, with k the surplus of the last one.
        // For 100 samples in blocks of 32, l is 4 and k is 128 - 100 = 28.
        const int64_t l = _kdxbCeilDiv(limit, e);
        const int64_t k = l * e - limit;
        // When the stream ends inside the window, the surplus is added to the room so that the
        // last partial block counts as fitting. With 120 samples of room, 120 + 28 = 148 still
        // allows 4 blocks.
        const int64_t room = limit < a ? (int64_t)a + k : (int64_t)a;
        const int64_t r = room > 0 ? room / e : 0;
        const int64_t span = (int64_t)h->job_bsize - d;
        // Spare samples between the end of channel 0 and the start of channel 1. Writing past them
        // would overwrite channel 1.
        const int64_t extra = h->job_chdist > h->job_bsize ? (int64_t)h->job_chdist - h->job_bsize : 0;
        // A last block may run into the extra area, but never past it.
        const int64_t m = _kdxbMin(_kdxbCeilDiv(span, e), (span + extra) / e);
        // The data holds one block for each channel in turn, so the supplied blocks are divided by
        // the channel count.
        count = _kdxbMin(_kdxbMin(h->ndata / nch, r), _kdxbMin(l, m));
        if (count < 0)
            count = 0;
        // The cap lets KDXB_EndDecode double this value for stereo without overflowing 32 bits.
        h->trap_nblk = (int32_t)_kdxbMin(l, 0x3FFFFFFF);
        h->trap_over = (int32_t)k;
    }
    if (nch == 2)
        KDXB_EvokeExpandSte(h, (int32_t)count);
    else
        KDXB_EvokeExpandMono(h, (int32_t)count);
    // The decoder is started even with a count of zero, so an empty job goes through the same
    // states as a full one.
    KDXPD_Start(h->pd);
}

void KDXB_EvokeExpandMono(KDXB_HANDLE h, int32_t nblk)
{
    int16_t* out = h->job_buf + h->wr_pos;
    KDXPD_EntryMono(h->pd, h->data, nblk, out, out + h->job_chdist);
}

// The decoder counts the blocks of both channels, hence twice the number for one channel.
void KDXB_EvokeExpandSte(KDXB_HANDLE h, int32_t nblk)
{
    int16_t* out = h->job_buf + h->wr_pos;
    KDXPD_EntrySte(h->pd, h->data, 2 * nblk, out, out + h->job_chdist);
}

void KDXB_EvokeExpandPl2(KDXB_HANDLE h, int32_t nblk)
{
    int16_t* out = h->job_buf + h->wr_pos;
    KDXPD_EntryPl2(h->pd, h->data, nblk, out, out + h->job_chdist);
}

static void _kdxbMemcpy2(int16_t* dst, const int16_t* src, int32_t n)
{
    for (int32_t i = 0; i < n; i++)
        dst[i] = src[i];
}

// Brings samples written beyond the buffer end back to its start, so the buffer can be read as a
// ring.
void KDXB_CopyExtraBufMono(KDXB_HANDLE h, int32_t nsmpl)
{
    _kdxbMemcpy2(h->job_buf, h->job_buf + h->job_bsize, nsmpl);
}

void KDXB_CopyExtraBufSte(KDXB_HANDLE h, int32_t nsmpl)
{
    KDXB_CopyExtraBufMono(h, nsmpl);
    int16_t* ch1 = h->job_buf + h->job_chdist;
    _kdxbMemcpy2(ch1, ch1 + h->job_bsize, nsmpl);
}

// Turns the decoder's block count into samples per channel and input bytes. For stereo, 8 blocks
// of 32 are 128 samples per channel and 8 x 18 = 144 bytes.
void KDXB_EndDecode(KDXB_HANDLE h)
{
    const int32_t nblk = KDXPD_GetNumBlk(h->pd);
    const int32_t nch = h->job_nch > 0 ? h->job_nch : 1;
    int32_t nsmpl = nblk * h->job_blksmpl / nch;
    // Reached only when the job decoded the stream's last block, whose surplus samples are not
    // real. In the example of 100 remaining samples, 8 blocks equal 4 x 2, so 28 are removed and
    // 100 are reported.
    if (nblk >= h->trap_nblk * nch)
        nsmpl -= h->trap_over;
    if (nsmpl < 0)
        nsmpl = 0;
    h->dec_nsmpl = nsmpl;
    h->dec_dtlen = nblk * h->job_blklen;
    // Samples beyond the buffer end: position 4090 plus 32 samples in a 4096-sample buffer gives
    // 26 to copy to the start.
    const int32_t over = h->wr_pos + nsmpl - h->job_bsize;
    if (over > 0) {
        if (nch == 2)
            KDXB_CopyExtraBufSte(h, over);
        else
            KDXB_CopyExtraBufMono(h, over);
    }
}

// Moves a KDX job forward. There is no wait between the steps, so a job can start, run and end
// within one call if the decoder finishes at once.
void KDXB_ExecOneKdx(KDXB_HANDLE h)
{
    if (h->stat == KDXB_STAT_START && KDXPD_GetStat(h->pd) == KDXPD_STAT_IDLE) {
        KDXB_EvokeDecode(h);
        h->stat = KDXB_STAT_EXEC;
    }
    if (h->stat != KDXB_STAT_EXEC)
        return;
    KDXPD_ExecHndl(h->pd);
    if (KDXPD_GetStat(h->pd) != KDXPD_STAT_END)
        return;
    // The results are read from the decoder before it is reset. The write callback runs after
    // that, while the state is still executing, so the end state shows only once the samples have
    // been reported.
    KDXB_EndDecode(h);
    KDXPD_Reset(h->pd);
    if (h->addwr_fn != nullptr)
        h->addwr_fn(h->addwr_obj, h->dec_dtlen, h->dec_nsmpl);
    h->stat = KDXB_STAT_END;
}

// The job functions of the format modules may be absent from the program, in which case the handle
// stays unchanged.
static void _kdxbRun(void (*job)(KDXB_HANDLE), KDXB_HANDLE h)
{
    if (job != nullptr)
        job(h);
}

void KDXB_ExecHndl(KDXB_HANDLE h)
{
    if (h == nullptr)
        return;
    switch (h->fmt) {
    case KDXB_FMT_KDX: KDXB_ExecOneKdx(h); break;
    case KDXB_FMT_WAV: _kdxbRun(KDXB_ExecOneWav, h); break;
    case KDXB_FMT_SPSD: _kdxbRun(KDXB_ExecOneSpsd, h); break;
    case KDXB_FMT_AIFF: _kdxbRun(KDXB_ExecOneAiff, h); break;
    case KDXB_FMT_AU: _kdxbRun(KDXB_ExecOneAu, h); break;
    case KDXB_FMT_KHX: KDXB_ExecOneKhx(h); break;
    default: break;
    }
    // Called on every pass, including passes in which nothing was decoded; the difference is then
    // 0.
    if (h->cbdec_fn != nullptr) {
        int32_t diff = h->dec_dtlen - h->cbdec_reported;
        // A byte counter that is lower than at the last report is treated as having wrapped.
        if (diff < 0)
            diff += 0x7FFFFFFF;
        // The first figure is the bytes read since the last report, the second the job's whole
        // output in bytes: 100 stereo samples give 100 x 2 x 2 = 400.
        h->cbdec_fn(h->cbdec_obj, diff, h->dec_nsmpl * h->nch * 2);
        h->cbdec_reported = h->dec_dtlen;
    }
}

void KDXB_ExecServer(void)
{
    for (int32_t i = 0; i < KDXB_MAX_OBJ; i++)
        if (kdxb_obj[i].used != 0)
            KDXB_ExecHndl(&kdxb_obj[i]);
}

int32_t KDXB_GetStat(KDXB_HANDLE h) { return h ? h->stat : 0; }
int32_t KDXB_GetDecNumSmpl(KDXB_HANDLE h) { return h ? h->dec_nsmpl : 0; }
int32_t KDXB_GetDecDtLen(KDXB_HANDLE h) { return h ? h->dec_dtlen : 0; }
int32_t KDXB_GetFormat(KDXB_HANDLE h) { return h ? h->fmt : 0; }
int32_t KDXB_GetSfreq(KDXB_HANDLE h) { return h ? h->sfreq : 0; }

int32_t KDXB_GetNumChan(KDXB_HANDLE h)
{
    if (h == nullptr) {
        KDXERR_CallErrFunc1_("E2005042701 : NULL pointer is passed.");
        return -1;
    }
    return h->nch;
}

int32_t KDXB_GetFmtBps(KDXB_HANDLE h) { return h ? h->bps : 0; }

// A null handle and all other formats report 16; only WAV and SPSD look at the subformat.
int32_t KDXB_GetOutBps(KDXB_HANDLE h)
{
    if (h == nullptr)
        return 16;
    if (h->fmt == KDXB_FMT_WAV)
        return h->subfmt == 2 ? 4 : 16;
    if (h->fmt == KDXB_FMT_SPSD)
        return h->subfmt == 2 ? 4 : h->subfmt == 1 ? 8 : 16;
    return 16;
}

int32_t KDXB_GetBlkSmpl(KDXB_HANDLE h) { return h ? h->blksmpl : 0; }
int32_t KDXB_GetBlkLen(KDXB_HANDLE h) { return h ? (int8_t)h->blklen : 0; }
int32_t KDXB_GetTotalNumSmpl(KDXB_HANDLE h) { return h ? h->total : 0; }
int32_t KDXB_GetCof(KDXB_HANDLE h) { return h ? h->cof : 0; }
int32_t KDXB_GetLpInsNsmpl(KDXB_HANDLE h) { return h ? h->lp_ins : 0; }
int32_t KDXB_GetNumLoop(KDXB_HANDLE h) { return h ? h->nloop : 0; }
int32_t KDXB_GetLpStartPos(KDXB_HANDLE h) { return h ? h->lp_start_pos : 0; }
int32_t KDXB_GetLpStartOfst(KDXB_HANDLE h) { return h ? h->lp_start_ofst : 0; }
int32_t KDXB_GetLpEndPos(KDXB_HANDLE h) { return h ? h->lp_end_pos : 0; }
int32_t KDXB_GetLpEndOfst(KDXB_HANDLE h) { return h ? h->lp_end_ofst : 0; }
int32_t KDXB_GetAinfLen(KDXB_HANDLE h) { return h ? h->ainf_len : 0; }
int32_t KDXB_GetDefOutVol(KDXB_HANDLE h) { return h ? h->def_outvol : 0; }

int32_t KDXB_GetDefPan(KDXB_HANDLE h, int32_t ch)
{
    if (h == nullptr || ch < 0 || ch > 1)
        return KDXB_DEF_PAN;
    return h->def_pan[ch];
}

const uint8_t* KDXB_GetDataId(KDXB_HANDLE h) { return h ? h->data_id : nullptr; }
int16_t* KDXB_GetPcmBuf(KDXB_HANDLE h) { return h ? h->pcmbuf : nullptr; }
KDXPD_HANDLE KDXB_GetKdxpd(KDXB_HANDLE h) { return h ? h->pd : nullptr; }

// Saves the decoder's two delay values for each channel, which later blocks build on.
// Coefficients, positions and counters are not part of it.
void KDXB_TakeSnapshot(KDXB_HANDLE h)
{
    if (h == nullptr)
        return;
    int16_t s1[2], s2[2];
    KDXPD_GetDly(h->pd, s1, s2);
    h->snap[0] = s1[0];
    h->snap[1] = s2[0];
    h->snap[2] = s1[1];
    h->snap[3] = s2[1];
}

void KDXB_RestoreSnapshot(KDXB_HANDLE h)
{
    if (h == nullptr)
        return;
    // Undoes the interleaved order of KDXB_TakeSnapshot: entries 0 and 1 belong to channel 0,
    // entries 2 and 3 to channel 1. The two functions have to change together.
    const int16_t s1[2] = {h->snap[0], h->snap[2]};
    const int16_t s2[2] = {h->snap[1], h->snap[3]};
    KDXPD_SetDly(h->pd, s1, s2);
}

// Replaces all four functions together, so passing null for one switches that operation off for
// every handle.
void KDXB_EntryKhxFunc(KDXB_KHXSETINSJFN setinsj, KDXB_KHXSETDECSMPLFN setdecsmpl, KDXB_KHXEXECFN exec,
                       KDXB_KHXTERMFN term)
{
    kdxb_khx_setinsj = setinsj;
    kdxb_khx_setdecsmpl = setdecsmpl;
    kdxb_khx_exec = exec;
    kdxb_khx_term = term;
}

void KDXB_SetKhx(KDXB_HANDLE h, void* khx)
{
    if (h != nullptr)
        h->khx = khx;
}

void* KDXB_GetKhx(KDXB_HANDLE h) { return h ? h->khx : nullptr; }

void KDXB_SetKhxInSj(KDXB_HANDLE h, void* sj)
{
    if (h != nullptr && h->khx != nullptr && kdxb_khx_setinsj != nullptr)
        kdxb_khx_setinsj(h->khx, sj);
}

void KDXB_SetKhxDecSmpl(KDXB_HANDLE h, int32_t nsmpl)
{
    if (h == nullptr)
        return;
    if (h->khx != nullptr && kdxb_khx_setdecsmpl != nullptr)
        kdxb_khx_setdecsmpl(h->khx, nsmpl);
    // Stored even when no KHX decoder is attached. The second value counts whole 96-sample blocks:
    // 1000 samples give 10.
    h->khx_decsmpl = nsmpl;
    h->khx_decsmpl96 = nsmpl / KDXB_KHX_BLKSMPL;
}

void KDXB_KhxTermSupply(KDXB_HANDLE h)
{
    if (h != nullptr && h->khx != nullptr && kdxb_khx_term != nullptr)
        kdxb_khx_term(h->khx);
}

// This function receives the KDXB handle itself, whereas the other three KHX functions receive the
// object attached to it.
void KDXB_ExecOneKhx(KDXB_HANDLE h)
{
    if (h != nullptr && kdxb_khx_exec != nullptr)
        kdxb_khx_exec(h);
}
