/*
 * Turns a KHX stream into 16-bit PCM in small steps, one per KHXSJD_ExecHndl call, and writes it
 * to the first output joint. Start attaches the bit reader and asks for the header; the header
 * step leads to decoding, which runs until the header's total is out, an end frame comes or the
 * input is exhausted. A step never waits: when input or output room is lacking it returns, and a
 * later call tries again. The record, the reader and the decoder all live in the caller's work
 * area.
 */
#include "middleware/kdx/khx_sjd.h"

#include <cstring>

#include "middleware/kdx/kdx_err.h"
#include "middleware/kdx/khx_cmn.h"

enum {
    KHXSJD_MIN_HDR = 36,      // input bytes before the header is read
    // One granule as mono 16-bit PCM: 96 samples take 192 bytes.
    KHXSJD_GRN_LEN = KHXDCD_GRN_SMPL * 2,
    KHXSJD_SKIP_SMPL = 480,   // the synthesis delay: the first five granules
};

static int32_t khxsjd_init_cnt = 0;

void KHXSJD_Init(void)
{
    if (khxsjd_init_cnt++ == 0) {
        KHXBSR_Init();
        KHXDCD_Init();
    }
}

void KHXSJD_Finish(void)
{
    // A Finish without a matching Init leaves the count at 0, so the next Init still starts both
    // modules.
    if (khxsjd_init_cnt > 0 && --khxsjd_init_cnt == 0) {
        KHXDCD_Finish();
        KHXBSR_Finish();
    }
}

// Besides the counters this disarms the sample trap and withdraws the end of supply, so both have
// to be set after KHXSJD_Start. Joints and callbacks stay as they are.
static void _khxsjdClearCounts(KHXSJD_HANDLE h)
{
    h->dec_dtlen = 0;
    h->dec_nsmpl = 0;
    h->dec_pos = 0;
    h->all_nsmpl = 0;
    h->out_nsmpl = 0;
    h->max_dec = 0x7FFFFFFF;
    h->trap_nsmpl = -1;
    h->trap_cnt = 0;
    h->trap_dtlen = 0;
    h->hdr_decoded = 0;
    h->term = 0;
}

KHXSJD_HANDLE KHXSJD_Create(SJ_HANDLE insj, int32_t nch, SJ_HANDLE* outsj, void* work, int32_t size)
{
    if (work == nullptr || nch < 1 || nch > KHXSJD_MAX_CH || outsj == nullptr || outsj[0] == nullptr)
        return nullptr;
    uint8_t* base = static_cast<uint8_t*>(KHXCMN_AlignWork(work, size, KHXSJD_WORK_SIZE));
    if (base == nullptr)
        return nullptr;
    // Rounding the start up uses part of the area: with size 7300 and 4 bytes skipped, 7296 remain
    // from base on.
    const int32_t avail = size - (int32_t)(base - static_cast<uint8_t*>(work));
    KHXSJD_HANDLE h = reinterpret_cast<KHXSJD_HANDLE>(base);
    memset(h, 0, sizeof(*h));
    h->bsr = KHXBSR_Create(insj, base + KHXSJD_BSR_OFS, KHXBSR_WORK_SIZE);
    h->dcd = KHXDCD_Create(base + KHXSJD_DCD_OFS, avail - KHXSJD_DCD_OFS);
    if (h->bsr == nullptr || h->dcd == nullptr)
        return nullptr;
    h->insj = insj;
    // nch is only reported by KHXSJD_GetMaxNumChan; the number of outputs does not change what is
    // decoded.
    h->nout = (uint8_t)nch;
    for (int32_t c = 0; c < nch; c++)
        h->outsj[c] = outsj[c];
    h->stat = KHXSJD_STAT_STOP;
    _khxsjdClearCounts(h);
    h->used = 1;
    return h;
}

void KHXSJD_Destroy(KHXSJD_HANDLE h)
{
    if (h == nullptr)
        return;
    // Reader and decoder go first, since their handles are in the record that is zeroed next.
    KHXBSR_Destroy(h->bsr);
    KHXDCD_Destroy(h->dcd);
    memset(h, 0, sizeof(*h));
}

void KHXSJD_Start(KHXSJD_HANDLE h)
{
    if (h == nullptr)
        return;
    _khxsjdClearCounts(h);
    // The reader is bound to the current input joint here, before the decoder is given the reader;
    // the header state is set last, once both are ready.
    KHXBSR_Restruct(h->bsr, h->insj);
    KHXDCD_SetBsr(h->dcd, h->bsr);
    h->stat = KHXSJD_STAT_HDR;
}

void KHXSJD_Stop(KHXSJD_HANDLE h)
{
    if (h == nullptr)
        return;
    // The counters are left alone, so they can still be read after a stop.
    KHXDCD_Reset(h->dcd);
    // The input the reader holds goes back to the joint while it is still
    // the joint's, so that the owner may reset or reuse it.
    KHXBSR_Restruct(h->bsr, h->insj);
    h->stat = KHXSJD_STAT_STOP;
}

int32_t KHXSJD_GetStat(KHXSJD_HANDLE h) { return h ? h->stat : 0; }

static void _khxsjdDecodePrep(KHXSJD_HANDLE h)
{
    // Waits for 36 bytes (288 bits). With the supply terminated a shorter input is tried too, as
    // no more will come.
    if (KHXBSR_GetNumBits(h->bsr) < KHXSJD_MIN_HDR * 8 && !h->term)
        return;
    const int32_t r = KHXDCD_DecodeHeader(h->dcd);
    if (r == KHXDCD_WAIT) {
        if (h->term)
            h->stat = KHXSJD_STAT_END;
        return;
    }
    if (r == KHXDCD_ERR) {
        KDXERR_CallErrFunc2_("E1060102 khxsjd_decode_prep: ", "Can not decode this KHX header.");
        // A bad header ends in the same state as a finished stream; only the error callback tells
        // the two apart.
        h->stat = KHXSJD_STAT_END;
        return;
    }
    h->hdr_decoded = 1;
    h->stat = KHXSJD_STAT_DEC;
    // Only an end frame matters here. Later steps ask KHXDCD_IsEof whether another frame header
    // has to be read.
    if (KHXDCD_DecodeFrmHdr(h->dcd) == KHXDCD_FRM_END)
        h->stat = KHXSJD_STAT_END;
}

// Reads the next frame's header; false when the step ends here.
static bool _khxsjdNextFrame(KHXSJD_HANDLE h)
{
    // If the reader has moved, even a failed attempt made progress, and the next step may try
    // again.
    const uint32_t before = KHXBSR_Tell(h->bsr);
    const int32_t r = KHXDCD_DecodeFrmHdr(h->dcd);
    if (r == KHXDCD_FRM_END) {
        h->stat = KHXSJD_STAT_END;
        return false;
    }
    if (r != KHXDCD_FRM_OK) {
        // Nothing read and no more input to come: the stream ends here.
        if (h->term && KHXBSR_Tell(h->bsr) == before)
            h->stat = KHXSJD_STAT_END;
        return false;
    }
    return true;
}

static void _khxsjdDecodeExec(KHXSJD_HANDLE h)
{
    // An empty joint together with an exhausted reader ends the stream even without
    // KHXSJD_TermSupply.
    if (h->hdr_decoded && h->insj->vtbl->GetNumData(h->insj, SJ_LIN_DATA) == 0 && KHXBSR_IsEos(h->bsr)) {
        h->stat = KHXSJD_STAT_END;
        return;
    }
    SJ_HANDLE out = h->outsj[0];
    // Output room is tested before any frame header or granule is read, so input is not used up
    // without a place for its PCM.
    if (out->vtbl->GetNumData(out, SJ_LIN_FREE) < KHXSJD_GRN_LEN)
        return;
    if (KHXDCD_IsEof(h->dcd) && !_khxsjdNextFrame(h))
        return;
    // A granule is decoded only when all its bits are in; with the supply
    // terminated a granule cut short ends the stream.
    if (KHXBSR_GetNumBits(h->bsr) < KHXDCD_GetGrnBits(h->dcd)) {
        if (h->term)
            h->stat = KHXSJD_STAT_END;
        return;
    }
    SJ_CHUNK ck;
    out->vtbl->GetChunk(out, SJ_LIN_FREE, KHXSJD_GRN_LEN, &ck);
    // A piece shorter than a granule is handed back whole. No granule bits have been read yet, so
    // the step can be repeated.
    if (ck.len < KHXSJD_GRN_LEN) {
        out->vtbl->UngetChunk(out, SJ_LIN_FREE, &ck);
        return;
    }
    KHXDCD_DecodeData(h->dcd, reinterpret_cast<int16_t*>(ck.data));
    const int32_t total = h->dcd->dinf.total;
    // all_nsmpl is 0, 96, 192, 288 and 384 for the first five granules, which are dropped; the
    // sixth starts at 480 and is kept. The end is trimmed to the total: with 1000 samples and 960
    // already out, keep becomes 40.
    int32_t keep = h->all_nsmpl < KHXSJD_SKIP_SMPL ? 0 : KHXDCD_GRN_SMPL;
    if (keep > total - h->out_nsmpl)
        keep = total - h->out_nsmpl > 0 ? total - h->out_nsmpl : 0;
    SJ_CHUNK pcm, rest;
    // Decoding went straight into the joint's free space. With keep at 40, 80 bytes become data
    // and the other 112 return as free space; a dropped granule returns entirely.
    SJ_SplitChunk(&ck, keep * 2, &pcm, &rest);
    if (pcm.len > 0) {
        // The filter works on the samples in place, so it must run before PutChunk makes them
        // readable.
        if (h->flt_fn != nullptr)
            h->flt_fn(h->flt_obj, 0, pcm.data, pcm.len);
        out->vtbl->PutChunk(out, SJ_LIN_DATA, &pcm);
    }
    out->vtbl->UngetChunk(out, SJ_LIN_FREE, &rest);
    h->all_nsmpl += KHXDCD_GRN_SMPL;
    // Bits are rounded up to bytes: position 1001 gives 126. Only the growth is added to
    // trap_dtlen, so the owner can reset that counter without disturbing dec_dtlen.
    const int32_t dtlen = (int32_t)((KHXBSR_Tell(h->bsr) + 7) / 8);
    h->trap_dtlen += dtlen - h->dec_dtlen;
    h->dec_dtlen = dtlen;
    h->dec_nsmpl += keep;
    h->dec_pos += keep;
    h->out_nsmpl += keep;
    // Counts whole granules, including dropped and trimmed samples, unlike dec_nsmpl.
    h->trap_cnt += KHXDCD_GRN_SMPL;
    // The count is not reset here. With a trap at 200 the function is called at 288 and after each
    // later granule, until the count is set back or the trap is made negative.
    if (h->trap_nsmpl >= 0 && h->trap_cnt >= h->trap_nsmpl && h->trap_fn != nullptr)
        h->trap_fn(h->trap_obj);
    // A total of 0 ends the stream after its first granule.
    if (h->out_nsmpl >= total)
        h->stat = KHXSJD_STAT_END;
}

void KHXSJD_ExecHndl(KHXSJD_HANDLE h)
{
    // In the stopped and ended states a call does nothing, so it can go on at a steady rate.
    if (h == nullptr || h->used == 0 || h->insj == nullptr || h->outsj[0] == nullptr)
        return;
    if (h->stat == KHXSJD_STAT_HDR)
        _khxsjdDecodePrep(h);
    else if (h->stat == KHXSJD_STAT_DEC)
        _khxsjdDecodeExec(h);
}

void KHXSJD_SetInSj(KHXSJD_HANDLE h, SJ_HANDLE sj)
{
    if (h != nullptr)
        h->insj = sj;
}

// Unlike a new input joint, a new output joint is used from the next step on.
void KHXSJD_SetOutSj(KHXSJD_HANDLE h, int32_t ch, SJ_HANDLE sj)
{
    if (h != nullptr && ch >= 0 && ch < KHXSJD_MAX_CH)
        h->outsj[ch] = sj;
}

void KHXSJD_SetMaxDecSmpl(KHXSJD_HANDLE h, int32_t n)
{
    if (h != nullptr)
        h->max_dec = n;
}

void KHXSJD_SetDecSmpl(KHXSJD_HANDLE h, int32_t n) { KHXSJD_SetMaxDecSmpl(h, n); }

void KHXSJD_TermSupply(KHXSJD_HANDLE h)
{
    if (h != nullptr)
        h->term = 1;
}

// Makes a setter and getter pair for one counter. With a null handle the setter does nothing and
// the getter gives 0.
#define KHXSJD_FIELD(Name, field)                                                                                  \
    void KHXSJD_Set##Name(KHXSJD_HANDLE h, int32_t n)                                                              \
    {                                                                                                              \
        if (h != nullptr)                                                                                          \
            h->field = n;                                                                                          \
    }                                                                                                              \
    int32_t KHXSJD_Get##Name(KHXSJD_HANDLE h) { return h ? h->field : 0; }

// The position can be moved freely: set to 1000, it reads 1096 after the next full granule, while
// dec_nsmpl keeps its own count.
KHXSJD_FIELD(DecPos, dec_pos)
KHXSJD_FIELD(TrapNumSmpl, trap_nsmpl)
KHXSJD_FIELD(TrapCnt, trap_cnt)
KHXSJD_FIELD(TrapDtLen, trap_dtlen)

int32_t KHXSJD_GetDecDtLen(KHXSJD_HANDLE h) { return h ? h->dec_dtlen : 0; }
int32_t KHXSJD_GetDecNumSmpl(KHXSJD_HANDLE h) { return h ? h->dec_nsmpl : 0; }

void KHXSJD_EntryTrapFunc(KHXSJD_HANDLE h, KHXSJD_TRAPFN fn, void* obj)
{
    if (h == nullptr)
        return;
    h->trap_fn = fn;
    h->trap_obj = obj;
}

void KHXSJD_EntryFltFunc(KHXSJD_HANDLE h, KHXSJD_FLTFN fn, void* obj)
{
    if (h == nullptr)
        return;
    h->flt_fn = fn;
    h->flt_obj = obj;
}

// KHX streams have no loops and no header the owner skips.
int32_t KHXSJD_GetFormat(KHXSJD_HANDLE) { return 0; }
int32_t KHXSJD_GetNumLoop(KHXSJD_HANDLE) { return 0; }
int32_t KHXSJD_GetLpInsNsmpl(KHXSJD_HANDLE) { return 0; }
int32_t KHXSJD_GetLpStartPos(KHXSJD_HANDLE) { return 0; }
int32_t KHXSJD_GetLpStartOfst(KHXSJD_HANDLE) { return 0; }
int32_t KHXSJD_GetLpEndPos(KHXSJD_HANDLE) { return 0; }
int32_t KHXSJD_GetLpEndOfst(KHXSJD_HANDLE) { return 0; }
int32_t KHXSJD_GetHdrLen(KHXSJD_HANDLE) { return 0; }
int32_t KHXSJD_GetOutBps(KHXSJD_HANDLE) { return 16; }
int32_t KHXSJD_GetOutSmpl(KHXSJD_HANDLE) { return KHXDCD_GRN_SMPL; }

int32_t KHXSJD_GetSfreq(KHXSJD_HANDLE h) { return h ? KHXDCD_GetSfreq(h->dcd) : 0; }
int32_t KHXSJD_GetNumChan(KHXSJD_HANDLE h) { return h ? KHXDCD_GetNumChan(h->dcd) : 0; }
int32_t KHXSJD_GetTotalNumSmpl(KHXSJD_HANDLE h) { return h ? KHXDCD_GetTotalNumSmpl(h->dcd) : 0; }
int32_t KHXSJD_GetOutVol(KHXSJD_HANDLE h) { return h ? KHXDCD_GetOutVol(h->dcd) : 0; }
int32_t KHXSJD_GetDrctLvl(KHXSJD_HANDLE h) { return h ? KHXDCD_GetDrctLvl(h->dcd) : 0; }

// A null handle is passed on as a null decoder, so the outputs are then up to KHXDCD_GetFx.
void KHXSJD_GetFx(KHXSJD_HANDLE h, int32_t* fx1, int32_t* fx2) { KHXDCD_GetFx(h ? h->dcd : nullptr, fx1, fx2); }

int32_t KHXSJD_GetOutPan(KHXSJD_HANDLE h, int32_t ch) { return h ? KHXDCD_GetOutPan(h->dcd, ch) : 0; }
// The channel count given to KHXSJD_Create; the stream's own comes from KHXSJD_GetNumChan.
int32_t KHXSJD_GetMaxNumChan(KHXSJD_HANDLE h) { return h ? h->nout : 0; }
