/*
 * Plays streams from files, archive entries, memory or a caller's joint. A start call stops the
 * handle, picks the input and sets the state to header decoding; each server pass through
 * kdxt_ExecHndl then moves it on through buffering, playing and draining to the end. Decoder
 * traps, armed once the header is known, jump back at a loop end or carry on into a linked stream.
 * For files the reader runs ahead of the decoder, so lpturns counts its jumps back and lpcnt the
 * loops decoded. The error check and the time calls work from the same state and sample counts.
 */
#include <climits>
#include <cstdio>
#include <cstring>

#include "middleware/kdx/kdx_fs.h"
#include "middleware/kdx/kdx_hdr.h"
#include "middleware/kdx/kdxt.h"
#include "middleware/kdx/kel_crs.h"
#include "middleware/kdx/sj_mem.h"

enum {
    KDXT_MEM_SIZE = 0x40000000,
    KDXT_DRAINED = 64,       // output bytes below which a channel counts as empty
    KDXT_FTR_MIN = 16,       // bytes needed to read an end code
    KDXT_STALL_CHECKS = 5,   // x server frequency
    KDXT_SHORT_CHECKS = 20,  // x server frequency, 5 while playing
    // One vertical blank adds 100 units, so a scale of 5994 units per second means 59.94 blanks
    // per second, and 5000 means 50.
    KDXT_VSYNC_TIME_STEP = 100,
    KDXT_NODELAY_PASSES = 100000,
};

// Milliseconds the vertical-blank time may stray from the sample time.
static const float KDXT_TIME_SLACK_MS = 60.0f;

// End sector for the reader of a new file until its header is known. _startReader reads it, so a
// change leaves a running stream alone.
static int32_t kdxt_eos_sct = KDXT_DEF_EOS_SCT;
static KDXT_DECINFOFN kdxt_decinfo_fn = nullptr;
// 0 reports sample time. Other values report vertical-blank time, 2 at 5000 units per second and
// the rest at 5994. The setting applies to all handles.
static int32_t kdxt_time_mode = 0;
// At 1, _vsyncTime may move a handle's time base when the two clocks drift apart; at other values
// it just measures the drift.
static int32_t kdxt_time_adjust = 1;
static int32_t kdxt_time_adjusts = 0;
static float kdxt_time_diff = 0.0f;

static void _err(const char* msg) { KDXERR_CallErrFunc1_(msg); }

static void _err2(const char* head, int32_t a, int32_t b)
{
    char num[32];
    KDXERR_ItoA2(a, b, num, sizeof(num));
    KDXERR_CallErrFunc2_(head, num);
}

static bool _fileMode(const KDXT_HANDLE h) { return h->pmode == KDXT_PMODE_FNAME || h->pmode == KDXT_PMODE_AFS; }

// The stream's one loop, when its positions can be played.
static bool _hasLoop(const KDXT_HANDLE h)
{
    KDXSJD_HANDLE d = h->sjd;
    if (KDXSJD_GetNumLoop(d) != 1)
        return false;
    // Positions are in samples and offsets in bytes. Both have to run forward, the end must lie
    // within the stream and the start behind the header, or the loop is ignored and the stream
    // plays once through.
    int32_t sp = KDXSJD_GetLpStartPos(d), ep = KDXSJD_GetLpEndPos(d);
    int32_t so = KDXSJD_GetLpStartOfst(d), eo = KDXSJD_GetLpEndOfst(d);
    return sp >= 0 && sp < ep && ep <= KDXSJD_GetTotalNumSmpl(d) && so >= KDXSJD_GetHdrLen(d) && so < eo;
}

static void _resetOutput(KDXT_HANDLE h)
{
    for (int32_t c = 0; c < h->maxnch; c++)
        if (h->sjo[c])
            h->sjo[c]->vtbl->Reset(h->sjo[c]);
}

// Begins decoding from sj. The caller sets pmode first, because it is tested here: an SLFILE
// stream starts with looping off. Output left from the last stream is thrown away before the
// decoder can add to it.
static void _startDec(KDXT_HANDLE h, SJ_HANDLE sj)
{
    _resetOutput(h);
    KDXSJD_SetInSj(h->sjd, sj);
    h->sjin = sj;
    KDXSJD_Start(h->sjd);
    h->stat = KDXT_STAT_HDRDEC;
    h->readyply = 0;
    h->lpcnt = 0;
    h->tbase = 0;
    h->tbase_vcnt = kdxt_GetVsyncCnt();
    h->lnksmpl = 0;
    h->lpturns = 0;
    h->lppend = 0;
    if (h->pmode == KDXT_PMODE_SLFILE)
        h->lpflg = 0;
}

void kdxt_StartDec(KDXT_HANDLE h, SJ_HANDLE sj) { _startDec(h, sj); }

// Silences the output before the decoder stops, then points the decoder back at the handle's own
// buffer. In memory mode the handle made the joint itself and destroys it here; a joint passed to
// KDXT_StartSj stays with the caller.
void KDXT_StopWithoutLsc(KDXT_HANDLE kdxt)
{
    if (kdxt == nullptr)
        return;
    KDXCRS_Enter();
    KDXRNA_SetTransSw(kdxt->rna, 0);
    KDXRNA_SetPlaySw(kdxt->rna, 0);
    KDXSJD_Stop(kdxt->sjd);
    // The decoder keeps no pointer to a joint that goes away here.
    KDXSJD_SetInSj(kdxt->sjd, kdxt->sjibuf);
    if (kdxt->pmode == KDXT_PMODE_MEM && kdxt->sjin != nullptr && kdxt->sjin != kdxt->sjibuf)
        SJMEM_Destroy(kdxt->sjin);
    kdxt->sjin = nullptr;
    kdxt->stat = KDXT_STAT_STOP;
    kdxt->startreq = 0;
    kdxt->lppend = 0;
    KDXCRS_Leave();
}

// The file is released and an SLFILE supply stopped before StopWithoutLsc clears sjin, which the
// reset here still needs.
void kdxt_Stop(KDXT_HANDLE h)
{
    KDXSTM_ReleaseFileNw(h->stm);
    if (h->pmode == KDXT_PMODE_SLFILE) {
        LSC_Stop(h->lsc);
        if (h->sjin)
            h->sjin->vtbl->Reset(h->sjin);
    }
    KDXT_StopWithoutLsc(h);
}

void KDXT_Stop(KDXT_HANDLE kdxt)
{
    if (kdxt == nullptr) {
        _err("E02080813 kdxt_Stop: parameter error");
        return;
    }
    KDXCRS_Enter();
    kdxt_Stop(kdxt);
    KDXCRS_Leave();
}

// Starts.

static void _pendingStart(KDXT_HANDLE h, void* dir, int32_t start_sct, int32_t nsct, int32_t pmode)
{
    h->pend_fname = h->fname;
    h->pend_dir = dir;
    h->pend_sct = start_sct;
    h->pend_nsct = nsct;
    h->stat = KDXT_STAT_HDRDEC;
    h->startreq = 1;
    h->pmode = (uint8_t)pmode;
    KDXT_SetLnkSw(h, 0);
}

void KDXT_StartFname(KDXT_HANDLE kdxt, const char* fname)
{
    KDXT_StartFnameRange(kdxt, fname, 0, KDXT_WHOLE_FILE_SCT);
}

void KDXT_StartFnameRange(KDXT_HANDLE kdxt, const char* fname, int32_t start_sct, int32_t nsct)
{
    if (kdxt == nullptr || fname == nullptr) {
        _err("E02080807 kdxt_StartFnameRange: parameter error");
        return;
    }
    KDXCRS_Enter();
    kdxt_Stop(kdxt);
    // The name is cut to KDXT_FNAME_SIZE - 1 characters if it is longer.
    snprintf(kdxt->fname, KDXT_FNAME_SIZE, "%s", fname);
    _pendingStart(kdxt, nullptr, start_sct, nsct, KDXT_PMODE_FNAME);
    KDXCRS_Leave();
}

void KDXT_StartAfs(KDXT_HANDLE kdxt, int32_t ptid, int32_t flid)
{
    if (kdxt == nullptr) {
        _err("E02080811 kdxt_StartAfs: parameter error");
        return;
    }
    KDXCRS_Enter();
    kdxt_Stop(kdxt);
    void* dir = nullptr;
    int32_t start = 0, nsct = 0;
    // The handle is already stopped here, so a failed lookup leaves it in STOP, while a handle
    // without a reader goes to ERROR.
    if (KDXF_GetFnameRangeEx(ptid, flid, kdxt->fname, &dir, &start, &nsct) != 0) {
        _err2("E8101202 kdxt_StartAfs: can't open ", ptid, flid);
    } else if (kdxt->stm == nullptr) {
        _err2("E8101202 kdxt_StartAfs: can't open ", ptid, flid);
        kdxt->errcode = KDXT_ERR_READ;
        kdxt->stat = KDXT_STAT_ERROR;
    } else {
        _pendingStart(kdxt, dir, start, nsct, KDXT_PMODE_AFS);
    }
    KDXCRS_Leave();
}

// Plays size bytes at data through a memory joint; false when none is left.
static bool _startMem(KDXT_HANDLE h, void* data, int32_t size)
{
    SJ_HANDLE sj = SJMEM_Create((char*)data, size);
    if (sj == nullptr)
        return false;
    h->pmode = KDXT_PMODE_MEM;
    _startDec(h, sj);
    KDXT_SetLnkSw(h, 0);
    return true;
}

// No length is given, so the joint spans KDXT_MEM_SIZE bytes, whatever the real length of the
// data.
void KDXT_StartMem(KDXT_HANDLE kdxt, void* data) { KDXT_StartMem2(kdxt, data, KDXT_MEM_SIZE); }

void KDXT_StartMem2(KDXT_HANDLE kdxt, void* data, int32_t size)
{
    if (kdxt == nullptr || data == nullptr || size < 0) {
        _err("E02080809 kdxt_StartMem2: parameter error");
        return;
    }
    KDXCRS_Enter();
    kdxt_Stop(kdxt);
    if (!_startMem(kdxt, data, size))
        _err("E8101207: can't create sj (kdxt_StartMem)");
    KDXCRS_Leave();
}

static uint32_t _be32(const uint8_t* p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]; }

void KDXT_StartMemIdx(KDXT_HANDLE kdxt, void* data, int32_t no)
{
    if (kdxt == nullptr || data == nullptr || no < 0) {
        _err("E02080810 kdxt_StartMemIdx: parameter error");
        return;
    }
    KDXCRS_Enter();
    kdxt_Stop(kdxt);
    const uint8_t* idx = (const uint8_t*)data;
    // The index holds a big-endian entry count at byte 4 and 8-byte entries from byte 8, each
    // beginning with an offset from data. Entry 2 is read at 8 + 16 = 24. A number past the count
    // leaves the handle stopped.
    if ((uint32_t)no < _be32(idx + 4)) {
        uint32_t ofs = _be32(idx + 8 + 8 * (size_t)no);
        if (!_startMem(kdxt, (char*)data + ofs, KDXT_MEM_SIZE))
            _err("E8101207: can't create sj (kdxt_StartMemIdx)");
    }
    KDXCRS_Leave();
}

void KDXT_StartMemNoDelay(KDXT_HANDLE kdxt, void* data)
{
    KDXT_StartMem(kdxt, data);
    if (kdxt == nullptr || kdxt->rna == nullptr)
        return;
    // The output channel never reports playing, so this waits for the
    // handle's own play start (or its end) instead, and for no longer than a
    // stream in memory can take to get there.
    for (int32_t i = 0; i < KDXT_NODELAY_PASSES; i++) {
        int32_t s = kdxt->stat;
        // With waitply set the handle stays in PREP, so readyply ends the wait there. If no joint
        // could be made the state is STOP and the loop ends at once.
        if (!(s == KDXT_STAT_HDRDEC || (s == KDXT_STAT_PREP && !kdxt->readyply)))
            break;
        if (KDXRNA_GetStat(kdxt->rna) == 2)
            break;
        KDXT_ExecServer();
    }
}

void KDXT_StartSj(KDXT_HANDLE kdxt, SJ_HANDLE sj)
{
    if (kdxt == nullptr || sj == nullptr) {
        _err("E02080812 kdxt_StartSj: parameter error");
        return;
    }
    KDXCRS_Enter();
    kdxt_Stop(kdxt);
    kdxt->pmode = KDXT_PMODE_SJ;
    _startDec(kdxt, sj);
    // Turns linking on, so that _trapLinked looks for a further stream in the joint when this one
    // ends. The file and memory starts turn it off.
    KDXT_SetLnkSw(kdxt, 1);
    KDXCRS_Leave();
}

// Takes effect when the reader or the decoder next reaches the loop end. A file pass for which the
// reader has already jumped back is still played.
void KDXT_SetLpFlg(KDXT_HANDLE kdxt, int32_t sw)
{
    if (kdxt == nullptr) {
        _err("E02080828 kdxt_SetLpFlg: parameter error");
        return;
    }
    KDXCRS_Enter();
    kdxt->lpflg = (uint8_t)sw;
    KDXCRS_Leave();
}

// Loops and linked streams.

// Drops pending loop bytes as they arrive; decoding is held (no samples per
// job) until they are gone, so that it resumes exactly at the loop start.
static void _dropPending(KDXT_HANDLE h)
{
    if (h->lppend <= 0)
        return;
    // With 3000 bytes pending and 2000 in the input, 1000 stay pending and the job size is held at
    // 0; once those have gone too, maxdecsmpl is restored.
    h->lppend -= kdxt_DropData(h->sjin, h->lppend);
    KDXSJD_SetMaxDecSmpl(h->sjd, h->lppend > 0 ? 0 : h->maxdecsmpl);
}

static void _trapLoopEnd(void* obj);

// Sets the decoder up as it stands at the loop start, with the trap one loop length away: a loop
// from sample 1000 to 5000 traps after 4000 samples. Used on first reaching the loop and on each
// jump back.
static void _armLoop(KDXT_HANDLE h)
{
    KDXSJD_HANDLE d = h->sjd;
    KDXSJD_SetTrapCnt(d, 0);
    KDXSJD_SetTrapNumSmpl(d, KDXSJD_GetLpEndPos(d) - KDXSJD_GetLpStartPos(d));
    KDXSJD_SetTrapDtLen(d, KDXSJD_GetLpStartOfst(d));
    KDXSJD_SetDecPos(d, KDXSJD_GetLpStartPos(d));
}

// Runs once per stream, when decoding first reaches the loop start. The snapshot taken here is
// what each later jump back restores, so it must come before the trap is handed over to
// _trapLoopEnd.
static void _trapLoopStart(void* obj)
{
    KDXT_HANDLE h = static_cast<KDXT_HANDLE>(obj);
    KDXSJD_TakeSnapshot(h->sjd);
    _armLoop(h);
    KDXSJD_EntryTrapFunc(h->sjd, _trapLoopEnd, h);
}

// File play: the reader has not gone back for the pass that ends here (it
// had read past the loop end before the header was known, or the loop was
// switched on again). Everything in the input lies behind the loop end, so it
// goes, and the reader is sent back now. False while a read is still landing.
static bool _turnBackLate(KDXT_HANDLE h)
{
    // A read still under way would put bytes from behind the loop end into the input after it had
    // been emptied.
    if (KDXSTM_GetReadFlg(h->stm))
        return false;
    kdxt_DropData(h->sjin, INT_MAX);
    // Rounds up, so that the sector holding the loop end is still read. With 2048-byte sectors an
    // end offset of 5000 gives 3.
    int32_t eos = (KDXSJD_GetLpEndOfst(h->sjd) + KDXT_SCT_LEN - 1) / KDXT_SCT_LEN;
    KDXSTM_SetEos(h->stm, eos);
    KDXSTM_Seek(h->stm, KDXSJD_GetLpStartOfst(h->sjd) / KDXT_SCT_LEN);
    // A reader that has run to the end of the file needs a new start after the seek.
    if (KDXSTM_GetStat(h->stm) == KDXSTM_STAT_END)
        KDXSTM_Start(h->stm);
    h->lpturns++;
    return true;
}

// Jumps back to the loop start or lets the stream run on. The input must first be brought to the
// first byte of the loop start; what has to be dropped for that depends on where the input comes
// from.
static void _trapLoopEnd(void* obj)
{
    KDXT_HANDLE h = static_cast<KDXT_HANDLE>(obj);
    KDXSJD_HANDLE d = h->sjd;
    int32_t drop;
    if (_fileMode(h)) {
        // Each pass the reader turned back for ends in one loop-back here;
        // past those the stream plays on.
        if (h->lpcnt >= h->lpturns) {
            if (!h->lpflg) {
                KDXSJD_SetTrapNumSmpl(d, -1);
                KDXSTM_SetEos(h->stm, KDXT_EOS_NONE);
                return;
            }
            if (!_turnBackLate(h))
                return;
            // The late turn emptied the input, so no rest of the loop end's sector is left to
            // skip.
            drop = 0;
        } else {
            // lpskip covers the bytes between the loop end and the end of its sector, which the
            // reader delivered before it went back.
            drop = h->lpskip;
        }
        // The reader went back to the start of the loop start's sector.
        drop += KDXSJD_GetLpStartOfst(d) % KDXT_SCT_LEN;
    } else {
        if (!h->lpflg) {
            // Turns the trap off, so that decoding carries on past the loop end.
            KDXSJD_SetTrapNumSmpl(d, -1);
            return;
        }
        drop = h->lpskip;
        if (h->pmode == KDXT_PMODE_MEM) {
            // Rewinds the memory joint to its first byte, so the whole stretch up to the loop
            // start has to be skipped.
            h->sjin->vtbl->Reset(h->sjin);
            drop += KDXSJD_GetLpStartOfst(d);
        }
        // Outside file play the bytes are expected to be in the input already, so a shortage is
        // reported and not carried over in lppend.
        if (kdxt_DropData(h->sjin, drop) < drop)
            _err("E8101201 kdxt_trap_entry: not enough data");
        drop = 0;
    }
    _armLoop(h);
    KDXSJD_RestoreSnapshot(d);
    h->lpcnt++;
    // In file play the reader may not have delivered all of these bytes yet; _dropPending takes
    // what is there and later passes take the rest.
    h->lppend = drop;
    _dropPending(h);
}

// The reader reached the sector of the loop end.
static void _eosHandler(void* obj)
{
    KDXT_HANDLE h = static_cast<KDXT_HANDLE>(obj);
    if (h->sjd == nullptr || h->stm == nullptr)
        return;
    // Without an end sector the reader goes on to the end of the file, as a stream that no longer
    // loops needs.
    if (h->pmode == KDXT_PMODE_SLFILE || !h->lpflg) {
        KDXSTM_SetEos(h->stm, KDXT_EOS_NONE);
        return;
    }
    // The seek goes to a whole sector, so _trapLoopEnd later drops the bytes in front of the loop
    // start. Counting the turn tells it that this data is coming.
    KDXSTM_Seek(h->stm, KDXSJD_GetLpStartOfst(h->sjd) / KDXT_SCT_LEN);
    h->lpturns++;
}

// Samples per decoding job: one server period for KHX, one and a half for other formats, or three
// with a loop so that the jump back has some reserve.
static int32_t _calcMaxDec(KDXT_HANDLE h, bool loop)
{
    int32_t base = h->svrfreq > 0 ? KDXSJD_GetSfreq(h->sjd) / h->svrfreq : 0;
    int32_t blk = KDXSJD_GetBlkSmpl(h->sjd);
    int32_t unit, v;
    if (KDXSJD_GetFormat(h->sjd) == KDXB_FMT_KHX) {
        unit = blk;
        v = base;
    } else {
        unit = 2 * blk;
        v = loop ? base * 3 : base * 3 / 2;
    }
    if (unit <= 0)
        return v > 0 ? v : 1;
    // Rounds up to whole units, and an exact multiple gains one more. At 48000 Hz, 60 passes and
    // 32-sample blocks, base is 800 and unit 64: without a loop 1200 becomes 1216, with one 2400
    // becomes 2432.
    return (v + unit) / unit * unit;
}

// Gives back the chunks taken from the data side, the later one first.
static void _ungetBoth(SJ_HANDLE sj, SJ_CHUNK* first, SJ_CHUNK* second)
{
    sj->vtbl->UngetChunk(sj, SJ_LIN_DATA, second);
    sj->vtbl->UngetChunk(sj, SJ_LIN_DATA, first);
}

// The next header in ck from byte from: its offset, or -1.
static int32_t _findHeader(int32_t fmt, const SJ_CHUNK* ck, int32_t from)
{
    if (from >= ck->len || ck->data == nullptr)
        return -1;
    const uint8_t* p = (const uint8_t*)ck->data + from;
    int32_t n = ck->len - from;
    if (fmt == KDXB_FMT_WAV) {
        for (int32_t i = 0; i + 4 <= n; i++)
            if (memcmp(p + i, "RIFF", 4) == 0)
                return from + i;
        return -1;
    }
    int32_t pos = 0;
    return KDX_ScanInfoCode(p, n, &pos) == 0 ? from + pos : -1;
}

// Called when the stream's samples are all decoded. It looks for another header in the input,
// drops what lies before it and restarts the decoder there. If none is found, the input is put
// back as it was and linking is turned off, so the stream ends normally.
static void _trapLinked(void* obj)
{
    KDXT_HANDLE h = static_cast<KDXT_HANDLE>(obj);
    if (!h->lnksw || h->sjin == nullptr)
        return;
    SJ_HANDLE sj = h->sjin;
    KDXSJD_HANDLE d = h->sjd;
    SJ_CHUNK first, second;
    // Data in a ring buffer can wrap round, so the second call fetches the part behind the wrap.
    sj->vtbl->GetChunk(sj, SJ_LIN_DATA, INT_MAX, &first);
    sj->vtbl->GetChunk(sj, SJ_LIN_DATA, INT_MAX, &second);
    const int32_t fmt = KDXSJD_GetFormat(d);
    int32_t ftr = 0;
    if (fmt == KDXB_FMT_KDX) {
        const uint8_t* p = (const uint8_t*)first.data;
        if (first.len < KDXT_FTR_MIN || p[0] != KDX_HDR_MAGIC0 || p[1] != KDX_FTR_MAGIC1 ||
            KDX_DecodeFooter(p, first.len, &ftr) != 0) {
            _ungetBoth(sj, &first, &second);
            KDXT_SetLnkSw(h, 0);
            return;
        }
    }
    // An end code that runs on past the wrap is searched behind its end.
    int32_t at = _findHeader(fmt, &first, ftr);
    // If first has 100 bytes and the end code is 140 long, the search in second starts at byte 40.
    int32_t at2 = at < 0 ? _findHeader(fmt, &second, ftr > first.len ? ftr - first.len : 0) : -1;
    if (at < 0 && at2 < 0) {
        _ungetBoth(sj, &first, &second);
        KDXT_SetLnkSw(h, 0);
        return;
    }
    // What lies before the header is consumed; the rest goes back.
    SJ_CHUNK drop, rest;
    if (at >= 0) {
        // Chunks go back in reverse order, so second is returned before the rest of first.
        sj->vtbl->UngetChunk(sj, SJ_LIN_DATA, &second);
        SJ_SplitChunk(&first, at, &drop, &rest);
        sj->vtbl->UngetChunk(sj, SJ_LIN_DATA, &rest);
        if (drop.len > 0)
            sj->vtbl->PutChunk(sj, SJ_LIN_FREE, &drop);
    } else {
        SJ_SplitChunk(&second, at2, &drop, &rest);
        sj->vtbl->UngetChunk(sj, SJ_LIN_DATA, &rest);
        // The header lies in second, so all of first is used up and its space is freed for new
        // input.
        sj->vtbl->PutChunk(sj, SJ_LIN_FREE, &first);
        if (drop.len > 0)
            sj->vtbl->PutChunk(sj, SJ_LIN_FREE, &drop);
    }
    // Must be read before the decoder restarts. _sampleTime adds lnksmpl to the decoder's own
    // count, so after a stream of 100000 samples the time goes on from there.
    h->lnksmpl += KDXSJD_GetDecNumSmpl(d);
    KDXSJD_Stop(d);
    KDXSJD_Start(d);
    // Decodes the new header at once, since the block size and sample total are needed below to
    // arm the trap for the next join.
    KDXSJD_ExecHndl(d);
    if (KDXSJD_GetStat(d) != KDXSJD_STAT_DEC) {
        KDXT_SetLnkSw(h, 0);
        return;
    }
    h->maxdecsmpl = _calcMaxDec(h, false);
    KDXSJD_SetMaxDecSmpl(d, h->maxdecsmpl);
    KDXSJD_EntryTrapFunc(d, _trapLinked, h);
    KDXSJD_SetTrapNumSmpl(d, KDXSJD_GetTotalNumSmpl(d));
    KDXSJD_SetTrapDtLen(d, 0);
    KDXSJD_SetTrapCnt(d, 0);
}

// Play states.

static void _startReader(KDXT_HANDLE h)
{
    KDXSTM_HANDLE s = h->stm;
    KDXSTM_SetBufSize(s, h->reload * KDXT_SCT_LEN, h->ibufsize);
    // The loop end is unknown until the header is decoded. Until then the reader has the default
    // end sector and no handler, so a handler from the last stream cannot act on this one;
    // _statHdrDec sets the real values.
    KDXSTM_SetEos(s, kdxt_eos_sct);
    KDXSTM_EntryEosFunc(s, nullptr, nullptr);
    KDXSTM_Seek(s, 0);
    KDXSTM_StopNw(s);
    KDXSTM_ReleaseFileNw(s);
    uint32_t len = (uint32_t)h->pend_nsct * KDXT_SCT_LEN;
    KDXSTM_BindFileNw(s, h->pend_fname, h->pend_dir, h->pend_sct, len, 0);
    KDXSTM_Start(s);
    _startDec(h, h->sjibuf);
}

static void _tooManyChannels(KDXT_HANDLE h, int32_t nch)
{
    _err2("E9081001 kdxt_stat_decinfo: can't play this number of channels", nch, h->maxnch);
    kdxt_Stop(h);
}

// Channels of the KDX header at the head of the input; 0 when there is none.
static int32_t _peekNumChan(KDXT_HANDLE h)
{
    SJ_HANDLE sj = h->sjin;
    if (sj == nullptr)
        return 0;
    SJ_CHUNK ck;
    sj->vtbl->GetChunk(sj, SJ_LIN_DATA, INT_MAX, &ck);
    int32_t hl, rate, total, blksmpl;
    uint8_t type, bits, blksize, nch = 0;
    if (KDX_DecodeInfo((const uint8_t*)ck.data, ck.len, &hl, &type, &bits, &blksize, &nch, &rate, &total, &blksmpl) != 0)
        nch = 0;
    sj->vtbl->UngetChunk(sj, SJ_LIN_DATA, &ck);
    return nch;
}

static void _statHdrDec(KDXT_HANDLE h)
{
    if (_fileMode(h) && h->startreq) {
        // The reader is still busy with the last file. Waiting for a later pass keeps its bytes
        // out of the buffer that is reset next.
        if (KDXSTM_GetStat(h->stm) == KDXSTM_STAT_READ)
            return;
        h->sjibuf->vtbl->Reset(h->sjibuf);
        _startReader(h);
        h->startreq = 0;
    }
    KDXSJD_HANDLE d = h->sjd;
    int32_t ds = KDXSJD_GetStat(d);
    if (ds == KDXSJD_STAT_ERR) {
        // The basic decoder refuses a header with more channels than it was
        // made for, since it has no buffer for them; that is this case.
        int32_t nch = _peekNumChan(h);
        if (nch > h->maxnch)
            _tooManyChannels(h, nch);
        else
            h->stat = KDXT_STAT_ERROR;
        return;
    }
    if (ds != KDXSJD_STAT_DEC)
        return;
    int32_t nch = KDXSJD_GetNumChan(d);
    if (nch > h->maxnch) {
        _tooManyChannels(h, nch);
        return;
    }
    bool loop = _hasLoop(h);
    h->maxdecsmpl = _calcMaxDec(h, loop);
    KDXSJD_SetMaxDecSmpl(d, h->maxdecsmpl);
    // Without a loop, the trap at the last sample serves linked streams and the reader may run to
    // the end of the file. With one, the first trap is at the loop start, where the snapshot is
    // taken.
    if (!loop) {
        KDXSTM_SetEos(h->stm, KDXT_EOS_NONE);
        KDXSJD_EntryTrapFunc(d, _trapLinked, h);
        KDXSJD_SetTrapNumSmpl(d, KDXSJD_GetTotalNumSmpl(d));
    } else {
        int32_t eofs = KDXSJD_GetLpEndOfst(d);
        if (h->pmode == KDXT_PMODE_MEM) {
            h->lpskip = 0;
        } else {
            // With 2048-byte sectors and a loop end at 5000, 904 bytes of the last sector are used
            // and 1144 are skipped. The outer remainder turns an end exactly on a sector boundary
            // into 0 instead of a full sector.
            h->lpskip = (KDXT_SCT_LEN - eofs % KDXT_SCT_LEN) % KDXT_SCT_LEN;
            KDXSTM_SetEos(h->stm, (eofs + KDXT_SCT_LEN - 1) / KDXT_SCT_LEN);
            KDXSTM_EntryEosFunc(h->stm, _eosHandler, h);
        }
        KDXSJD_EntryTrapFunc(d, _trapLoopStart, h);
        KDXSJD_SetTrapNumSmpl(d, KDXSJD_GetLpStartPos(d));
    }
    KDXSJD_SetTrapDtLen(d, 0);
    KDXSJD_SetTrapCnt(d, 0);

    // The output channel takes its format from the header before transfer is switched on, and the
    // handle's volume, transpose and pan settings are applied again.
    KDXRNA_HANDLE r = h->rna;
    KDXRNA_SetBitPerSmpl(r, KDXSJD_GetOutBps(d));
    KDXRNA_SetSfreq(r, KDXSJD_GetSfreq(d));
    KDXRNA_SetNumChan(r, nch);
    KDXRNA_SetTotalNumSmpl(r, KDXSJD_GetTotalNumSmpl(d));
    KDXT_SetOutVol(h, h->outvol);
    int32_t semi = 0, cents = 0;
    KDXRNA_GetTranspose(r, &semi, &cents);
    if (semi != 0 || cents != 0)
        KDXRNA_SetTranspose(r, semi, cents);
    kdxt_SendPan(h, 0);
    if (nch == 2)
        kdxt_SendPan(h, 1);
    if (KDXSJD_GetFormat(d) == KDXB_FMT_SPSD)
        KDXRNA_SetStmHdInfo(r, (void*)KDXSJD_GetSpsdInfo(d));
    KDXRNA_SetTransSw(r, 1);
    // Runs while the state is still HDRDEC and the server holds the handle, before sound can
    // start.
    if (kdxt_decinfo_fn)
        kdxt_decinfo_fn(h, KDXSJD_GetSfreq(d), nch, KDXSJD_GetTotalNumSmpl(d));
    h->stat = KDXT_STAT_PREP;
}

static void _statPrep(KDXT_HANDLE h)
{
    KDXSJD_HANDLE d = h->sjd;
    bool ended = KDXSJD_GetStat(d) == KDXSJD_STAT_END;
    int32_t need = h->maxdecsmpl < KDXT_OBUF_SMPL ? h->maxdecsmpl : KDXT_OBUF_SMPL;
    // Enough is buffered when one job's output is there. Two other cases count as ready because no
    // more can come: the output has no room for another block, or a short stream has ended
    // already.
    bool ready = KDXRNA_GetNumData(h->rna) >= need || KDXSJD_GetBlkSmpl(d) >= KDXRNA_GetNumRoom(h->rna) || ended;
    if (ready) {
        h->readyply = 1;
        // With waitply set the handle stays in PREP and readyply shows that it can start.
        if (!h->waitply) {
            KDXRNA_SetPlaySw(h->rna, 1);
            // Vertical-blank time counts from here, not from the start of header decoding.
            h->tbase = 0;
            h->tbase_vcnt = kdxt_GetVsyncCnt();
            h->stat = KDXT_STAT_PLAYING;
        }
    }
    if (ended) {
        // A stream that ended while buffering is followed by silence, up to n bytes per channel: 2
        // channels and 1216 samples give 4864. Less is added if the chunk obtained is smaller.
        int32_t n = KDXSJD_GetNumChan(d) * h->maxdecsmpl * 2;
        for (int32_t c = 0; c < h->maxnch; c++) {
            SJ_HANDLE sj = h->sjo[c];
            SJ_CHUNK ck;
            sj->vtbl->GetChunk(sj, SJ_LIN_FREE, n, &ck);
            if (ck.len > 0) {
                memset(ck.data, 0, (size_t)ck.len);
                sj->vtbl->PutChunk(sj, SJ_LIN_DATA, &ck);
            } else {
                sj->vtbl->UngetChunk(sj, SJ_LIN_FREE, &ck);
            }
        }
    }
}

static void _statPlaying(KDXT_HANDLE h)
{
    if (KDXSJD_GetStat(h->sjd) != KDXSJD_STAT_END)
        return;
    // Flushed in every pass after the decoder's end, until each channel holds fewer than
    // KDXT_DRAINED bytes; one fuller channel keeps the handle in PLAYING.
    KDXRNA_Flush(h->rna);
    for (int32_t c = 0; c < h->maxnch; c++)
        if (h->sjo[c]->vtbl->GetNumData(h->sjo[c], SJ_LIN_DATA) >= KDXT_DRAINED)
            return;
    KDXRNA_SetTransSw(h->rna, 0);
    h->stat = KDXT_STAT_DECEND;
}

static void _statDecEnd(KDXT_HANDLE h)
{
    if (KDXRNA_GetStat(h->rna) != 2)
        h->stat = KDXT_STAT_PLAYEND;
}

static void _checkRead(KDXT_HANDLE h)
{
    if (h->stm != nullptr && h->stat != KDXT_STAT_STOP) {
        // Tells the decoder that no more input will come: for a file once the reader has finished,
        // for memory from the beginning, since all of it is there.
        if ((_fileMode(h) && KDXSTM_GetStat(h->stm) == KDXSTM_STAT_END) || h->pmode == KDXT_PMODE_MEM)
            KDXSJD_TermSupply(h->sjd);
    }
    bool rdErr = h->stm != nullptr && _fileMode(h) && KDXSTM_GetStat(h->stm) == KDXSTM_STAT_ERR;
    bool lscErr = h->pmode == KDXT_PMODE_SLFILE && LSC_GetStat(h->lsc) == LSC_STAT_ERR;
    if (rdErr || lscErr) {
        h->errcode = KDXT_ERR_READ;
        h->stat = KDXT_STAT_ERROR;
    }
}

static void kdxt_ExecHndl(KDXT_HANDLE h)
{
    // Bytes that have arrived since the last pass are dropped first, so the decoder can be
    // released in this pass. The read check comes last, so that an error overrides the state set
    // in between.
    _dropPending(h);
    switch (h->stat) {
    case KDXT_STAT_HDRDEC:
        _statHdrDec(h);
        break;
    case KDXT_STAT_PREP:
        _statPrep(h);
        break;
    case KDXT_STAT_PLAYING:
        _statPlaying(h);
        break;
    case KDXT_STAT_DECEND:
        _statDecEnd(h);
        break;
    default:
        break;
    }
    _checkRead(h);
}

void KDXT_ExecHndl(KDXT_HANDLE kdxt)
{
    if (kdxt == nullptr) {
        _err("E02080842 kdxt_ExecHndl: parameter error");
        return;
    }
    KDXCRS_Enter();
    kdxt_ExecHndl(kdxt);
    KDXCRS_Leave();
}

// Error check with automatic recovery.

static void _replay(KDXT_HANDLE h)
{
    KDXRNA_SetTransSw(h->rna, 0);
    KDXRNA_SetPlaySw(h->rna, 0);
    KDXSJD_Stop(h->sjd);
    if (h->stm && _fileMode(h)) {
        KDXSTM_Stop(h->stm);
        if (h->sjin)
            h->sjin->vtbl->Reset(h->sjin);
    }
    _resetOutput(h);
    if (h->stm && _fileMode(h)) {
        KDXSTM_Seek(h->stm, 0);
        KDXSTM_Start(h->stm);
    }
    _startDec(h, h->sjin ? h->sjin : h->sjibuf);
}

// With replay false, REPLAY mode just clears the error and the counters and lets the stream go on.
// Mode NONE leaves the error set for the caller to see.
static void _recover(KDXT_HANDLE h, bool replay)
{
    if (h->rcvrmode == KDXT_RCVR_STOP)
        kdxt_Stop(h);
    else if (h->rcvrmode == KDXT_RCVR_REPLAY && replay)
        _replay(h);
    if (h->rcvrmode != KDXT_RCVR_NONE) {
        h->errcode = KDXT_ERR_NONE;
        h->stallcnt = 0;
        h->shortcnt = 0;
    }
}

void KDXT_ExecErrChk(KDXT_HANDLE kdxt)
{
    if (kdxt == nullptr)
        return;
    KDXCRS_Enter();
    KDXT_HANDLE h = kdxt;
    bool going = KDXSJD_GetStat(h->sjd) != KDXSJD_STAT_END;
    if (h->stat == KDXT_STAT_PLAYING && going) {
        int32_t dec = KDXSJD_GetDecNumSmpl(h->sjd);
        if (dec == h->lastdec) {
            // At svrfreq 60 the limit is 300, so the 301st check in a row without a new sample
            // reports a stall, about five seconds if this is called once per server pass.
            if (++h->stallcnt > h->svrfreq * KDXT_STALL_CHECKS)
                h->errcode = KDXT_ERR_STALL;
        } else {
            h->stallcnt = 0;
        }
        h->lastdec = dec;
        if (h->errcode != KDXT_ERR_NONE)
            _recover(h, false);
    }
    // The range test relies on HDRDEC, PREP and PLAYING following one another in the state values.
    if (h->stat >= KDXT_STAT_HDRDEC && h->stat <= KDXT_STAT_PLAYING && going) {
        bool shortIn = h->sjin == nullptr || h->sjin->vtbl->GetNumData(h->sjin, SJ_LIN_DATA) < KDXT_DRAINED;
        if (shortIn) {
            // At svrfreq 60 a starved input is accepted for 300 checks while playing and for 1200
            // before that, when the first data may still be on its way.
            int32_t limit = h->svrfreq * (h->stat == KDXT_STAT_PLAYING ? KDXT_STALL_CHECKS : KDXT_SHORT_CHECKS);
            if (++h->shortcnt > limit)
                h->errcode = KDXT_ERR_READ;
            if (h->errcode != KDXT_ERR_NONE)
                _recover(h, true);
        } else {
            h->shortcnt = 0;
        }
    }
    if (h->stm && KDXSTM_GetStat(h->stm) == KDXSTM_STAT_ERR)
        _recover(h, true);
    KDXCRS_Leave();
}

// Time.

static void _sampleTime(KDXT_HANDLE h, int32_t* count, int32_t* scale)
{
    KDXSJD_HANDLE d = h->sjd;
    int64_t c = 0;
    int32_t s = 1;
    if (h->stat == KDXT_STAT_PLAYING || h->stat == KDXT_STAT_DECEND) {
        s = KDXSJD_GetSfreq(d);
        // Decoded samples still waiting in the output have not been heard, so they are taken off,
        // at two bytes each: 48000 decoded with 9600 bytes waiting gives 43200, or 0.9 seconds at
        // 48000 Hz.
        int32_t waiting = h->sjo[0] ? h->sjo[0]->vtbl->GetNumData(h->sjo[0], SJ_LIN_DATA) / 2 : 0;
        c = (int64_t)KDXSJD_GetDecNumSmpl(d) + h->lnksmpl - waiting;
    } else if (h->stat == KDXT_STAT_PLAYEND) {
        s = KDXSJD_GetSfreq(d);
        int32_t bps = KDXSJD_GetOutBps(d);
        // The total is scaled by output width, so 4-bit output counts four times and 16-bit output
        // once.
        c = (int64_t)KDXSJD_GetTotalNumSmpl(d) * (bps > 0 ? 16 / bps : 1) + h->lnksmpl;
    }
    c += h->timeofst;
    if (c < 0)
        c = 0;
    *count = c > INT32_MAX ? INT32_MAX : (int32_t)c;
    *scale = s > 0 ? s : 1;
}

static void _vsyncTime(KDXT_HANDLE h, int32_t* count, int32_t* scale)
{
    KDXSJD_HANDLE d = h->sjd;
    const int32_t sc = kdxt_time_mode == 2 ? 5000 : 5994;
    int64_t c = 0;
    if (h->stat == KDXT_STAT_PLAYING || h->stat == KDXT_STAT_DECEND) {
        int32_t vcnt = kdxt_GetVsyncCnt();
        c = (int64_t)(vcnt - h->tbase_vcnt) * KDXT_VSYNC_TIME_STEP + h->tbase;
        int32_t sc0, rate;
        _sampleTime(h, &sc0, &rate);
        // The user's offset is taken out for the comparison, because it is added again at the end.
        int64_t smpl = (int64_t)sc0 - h->timeofst;
        kdxt_time_diff = (float)(((double)smpl / rate - (double)c / sc) * 1000.0);
        if (kdxt_time_diff > KDXT_TIME_SLACK_MS || kdxt_time_diff < -KDXT_TIME_SLACK_MS) {
            // Asking for the time can move the time base. If the samples stand at 1.0 second and
            // the blanks at 0.9, the drift is 100 ms, so tbase becomes 5994 at that scale and
            // counting restarts from the current blank.
            if (kdxt_time_adjust == 1) {
                kdxt_time_adjusts++;
                h->tbase = (int32_t)(smpl * sc / rate);
                h->tbase_vcnt = vcnt;
                c = h->tbase;
            }
        }
    } else if (h->stat == KDXT_STAT_PLAYEND) {
        int32_t bps = KDXSJD_GetOutBps(d);
        int32_t rate = KDXSJD_GetSfreq(d);
        int64_t total = (int64_t)KDXSJD_GetTotalNumSmpl(d) * (bps > 0 ? 16 / bps : 1);
        c = (rate > 0 ? total * sc / rate : 0) + h->tbase + 1;
    }
    c += h->timeofst;
    if (c < 0)
        c = 0;
    *count = c > INT32_MAX ? INT32_MAX : (int32_t)c;
    *scale = sc;
}

void KDXT_GetTime(KDXT_HANDLE kdxt, int32_t* count, int32_t* scale)
{
    if (kdxt == nullptr || count == nullptr || scale == nullptr) {
        _err("E02080815 kdxt_GetTime: parameter error");
        return;
    }
    KDXCRS_Enter();
    if (kdxt_time_mode == 0)
        _sampleTime(kdxt, count, scale);
    else
        _vsyncTime(kdxt, count, scale);
    KDXCRS_Leave();
}

// Gives sample time whatever the time mode is.
void KDXT_GetTimeSfreq2(KDXT_HANDLE kdxt, int32_t* count, int32_t* scale)
{
    if (kdxt == nullptr || count == nullptr || scale == nullptr)
        return;
    KDXCRS_Enter();
    _sampleTime(kdxt, count, scale);
    KDXCRS_Leave();
}

void KDXT_GetTimeSfreq(KDXT_HANDLE kdxt, int32_t* count, int32_t* scale)
{
    if (kdxt == nullptr || count == nullptr || scale == nullptr)
        return;
    KDXCRS_Enter();
    int64_t c = 0;
    int32_t s = 1;
    if (kdxt->stat == KDXT_STAT_PLAYING || kdxt->stat == KDXT_STAT_DECEND) {
        int32_t n = 0;
        // Uses the output channel's own clock, so neither the decoder's count nor lnksmpl enters
        // here.
        KDXRNA_GetTime(kdxt->rna, &n, &s);
        c = n;
    } else if (kdxt->stat == KDXT_STAT_PLAYEND) {
        int32_t bps = KDXSJD_GetOutBps(kdxt->sjd);
        c = (int64_t)KDXSJD_GetTotalNumSmpl(kdxt->sjd) * (bps > 0 ? 16 / bps : 1);
        s = KDXRNA_GetSfreq(kdxt->rna);
    }
    c += kdxt->timeofst;
    *count = c < 0 ? 0 : c > INT32_MAX ? INT32_MAX : (int32_t)c;
    *scale = s > 0 ? s : 1;
    KDXCRS_Leave();
}

int32_t KDXT_GetTimeReal(KDXT_HANDLE kdxt)
{
    int32_t count = 0, scale = 1;
    KDXT_GetTime(kdxt, &count, &scale);
    // Hundredths of a second: 43200 at 48000 gives 90. The product is formed in 64 bits because
    // count can reach INT32_MAX. A null handle keeps the defaults and gives 0.
    return (int32_t)((int64_t)count * 100 / scale);
}

void KDXT_SetTimeMode(int32_t mode) { kdxt_time_mode = mode; }

int32_t KDXT_DiscardSmpl(KDXT_HANDLE, int32_t) { return 0; }

void KDXT_SetEosSct(int32_t nsct) { kdxt_eos_sct = nsct; }

int32_t KDXT_GetEosSct(void) { return kdxt_eos_sct; }

// Hands back the previous callback, so that the caller can restore it later; null turns the call
// in _statHdrDec off.
KDXT_DECINFOFN KDXT_SetCbEndDecinfo(KDXT_DECINFOFN fn)
{
    KDXT_DECINFOFN old = kdxt_decinfo_fn;
    kdxt_decinfo_fn = fn;
    return old;
}
