/*
 * Plays streams through a fixed pool of handles, each stepped by a small state machine. A start
 * call only records the input and sets KIXP_STAT_PREP; later server passes through _ExecHndl open
 * the file, read the header, start the tracks and move the handle to PLAYING, then PLAYEND or
 * ERROR. File data runs from the stream into the ring joint, through the demultiplexer into one
 * joint per track, and from there into that track's KDXT handle. At each end sector _EosFunc picks
 * the next phrase and aims the stream at it. KIXP_Init must come first, since it clears the pool
 * and registers the servers.
 */
#include "middleware/kdx/kixp.h"

#include <cstdio>
#include <cstring>

#include "middleware/kdx/kdx_fs.h"
#include "middleware/kdx/kdx_plat.h"
#include "middleware/kdx/kel_crs.h"
#include "middleware/kdx/kel_err.h"
#include "middleware/kdx/sj_mem.h"
#include "middleware/kdx/sj_rbf.h"
#include "middleware/kdx/svm.h"

// Zeros past the nth entry of a row are only padding. Two tracks of two channels route four
// channels, so row 3 applies, and the second track's first channel (index 2) goes to speaker 2.
const int8_t kixmc_speaker_id_table[KIXP_MAX_SPEAKER][KIXP_MAX_SPEAKER] = {
    {4, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, {0, 1, 4, 0, 0, 0},
    {0, 1, 2, 3, 0, 0}, {0, 1, 2, 3, 4, 0}, {0, 1, 2, 3, 4, 5},
};

namespace {

// kRingReserve is what must remain behind the input ring: KIXP_IBUF_XTR (8192) plus the file name
// area (256) makes 8448. kHdrSct is the end sector of the first read, which fetches the header
// alone.
enum { kHdrSct = 3, kFnameMin = 256, kRingReserve = 8448 };

// A KIXP_HANDLE is a pointer into this array. The used flag marks a slot as taken, and zeroing the
// slot gives it back.
KIXP_OBJ g_hndl[KIXP_MAX_HANDLE];
int32_t g_initcnt;
// Slot number returned when the main server was registered; -1 means there is nothing to delete.
int32_t g_mainslot = -1;
KIXP_SVRFN g_startfn;
void* g_startobj;
KIXP_SVRFN g_endfn;
void* g_endobj;
// One flag for all handles: while one is being stepped, a nested or concurrent step of any handle
// returns at once.
int32_t g_stepflag;
int32_t g_defmixmode;
char g_afsname[KDXT_FNAME_SIZE];

int32_t _ExecVsyncSvr(void*)
{
    KIXP_ExecVsync();
    return 0;
}

int32_t _ExecMainSvr(void*)
{
    KIXP_ExecMain();
    return 0;
}

// A track's playback handle: its output buffers and one alignment unit. The
// tracks are fed from the track joints only, so the handle keeps no input
// buffer and lays nothing beyond this area.
int32_t _TrackFnum(const KIXP_OBJ* h) { return KDXT_OBUF_SIZE * (h->mode3d ? 1 : h->nch) + KIXP_WORK_ALIGN; }

// Also cleans up after a half-built _Create, hence the null tests. It leaves sjin alone, so a
// memory joint must already have been released by _Stop. The final memset clears used and so frees
// the slot; the work area stays the caller's.
void _DestroyParts(KIXP_HANDLE h)
{
    if (h->stm) KDXSTM_Destroy(h->stm);
    for (int i = 0; i < KIXP_MAX_TRACK; ++i) {
        if (h->kdxt[i]) KDXT_Destroy(h->kdxt[i]);
        if (h->sjtr[i]) SJRBF_Destroy(h->sjtr[i]);
    }
    if (h->sjrd) SJRBF_Destroy(h->sjrd);
    if (h->sjd) KIXSJD_Destroy(h->sjd);
    memset(h, 0, sizeof(*h));
}

// Clamps the header's track count to what the handle owns, so loops over kdxt and sjtr stay within
// the created tracks.
int32_t _NumTr(KIXP_HANDLE h)
{
    int32_t n = KIXSJD_GetNumTr(h->sjd);
    return n < h->maxntr ? n : h->maxntr;
}

// Holds or frees the tracks without touching h->pause, which keeps the player's own hold during
// preparation apart from the caller's request.
void _PauseTracks(KIXP_HANDLE h, int32_t sw)
{
    for (int i = 0; i < h->maxntr; ++i)
        if (h->kdxt[i]) KDXT_Pause(h->kdxt[i], sw);
}

// Counts 18 bytes for every 32 samples of a channel. A 48000 Hz stereo track gives 48000 * 2 * 18
// / 32 = 54000 bytes per second, and the tracks are summed.
int32_t _ByteRate(KIXP_HANDLE h)
{
    int32_t rate = 0;
    int32_t n = KIXSJD_GetNumTr(h->sjd);
    for (int i = 0; i < n; ++i) rate += KIXSJD_GetSfreq(h->sjd, i) * KIXSJD_GetNumChan(h->sjd, i) * 18 / 32;
    return rate;
}

void _SetReloadTimeSub(KIXP_HANDLE h)
{
    if (h->reload != 0.0f)
        KDXSTM_SetBufSize(h->stm, (int32_t)(h->reload * (float)_ByteRate(h)), h->ibufsize);
    else
        KDXSTM_SetBufSize(h->stm, h->ibufsize / 2, h->ibufsize);
}

// Ends of the phrase range [ph, ph + n) as a seek sector and an end sector.
void _PhraseSectors(KIXP_HANDLE h, int32_t ph, int32_t n, int32_t* sct, int32_t* eos)
{
    int32_t ofst = 0, len = 0, total = 0;
    KIXSJD_GetPhMediaInf(h->sjd, ph, &ofst, &len);
    total = len;
    // Only the lengths of the later phrases are used, not their offsets, so the range is right
    // only when the phrases lie one after another in the file.
    for (int32_t i = 1; i < n; ++i) {
        int32_t o = 0, l = 0;
        KIXSJD_GetPhMediaInf(h->sjd, ph + i, &o, &l);
        total += l;
    }
    *sct = ofst / KDXT_SCT_LEN;
    *eos = (ofst + total) / KDXT_SCT_LEN;
}

// Called by the stream at its end sector, as registered in _Create. It advances curph and restarts
// the stream on the chosen phrase, or leaves the stream ended when there is none to play.
void _EosFunc(void* obj)
{
    KIXP_HANDLE h = (KIXP_HANDLE)obj;
    // The header-only read also ends here, before the tracks are started; it must not count as the
    // end of a phrase.
    if (!h->started && h->stat != KIXP_STAT_PLAYING) return;
    int32_t nph = KIXSJD_GetNumPh(h->sjd);
    int32_t next;
    if (h->phfn) {
        next = h->phfn(h->phobj, h->curph, nph - 1);
        // Clearing both switches makes the link test below return, so no further phrase is read.
        if (next < 0) {
            h->lpsw = 0;
            h->lnksw = 0;
        }
    } else {
        next = h->curph + 1;
    }
    // With a loop over phrases 2 to 4, lpend is 5: after phrase 4, next becomes 5 and wraps to
    // lpstart, 2.
    if (h->lpsw && next >= h->lpend) next = h->lpstart;
    h->curph = next;
    // A loop needs lnksw as well: with the link off nothing is restarted, whatever lpsw says.
    if (!h->lnksw || next < 0 || next >= nph) return;
    if (KIXSJD_GetFmt(h->sjd) == KIXSJD_FMT_KIX) {
        int32_t sct, eos;
        _PhraseSectors(h, next, 1, &sct, &eos);
        KDXSTM_Seek(h->stm, sct);
        KDXSTM_SetEos(h->stm, eos);
    } else {
        // A plain stream has no phrase table to seek by, so it is read again from its first sector
        // with no end sector set.
        KDXSTM_Seek(h->stm, 0);
        KDXSTM_SetEos(h->stm, -1);
    }
    KDXSTM_Start(h->stm);
}

// Runs as the demultiplexer's header callback and again from KIXP_SetOutVolMultiChannel. It
// numbers the channels track by track and sends each to the speaker the table gives for the total,
// at that speaker's volume. A stream with more tracks or channels than the handle has is refused
// with -1.
int32_t _McHdrFunc(void* obj, KIXSJD_HDRINFO* info)
{
    KIXP_HANDLE h = (KIXP_HANDLE)obj;
    h->mcntr = (uint8_t)info->ntr;
    h->mcnch = (uint8_t)info->tr[0].nch;
    if (info->ntr > h->maxntr || info->tr[0].nch > h->nch) {
        KIXERR_CallErr("E2005061721 : Can not playback multichannel KIX by this handle.");
        return -1;
    }
    int32_t n = info->ntr * info->tr[0].nch;
    // The table has six columns, so channels after the sixth get no send level here.
    if (n > KIXP_MAX_SPEAKER) n = KIXP_MAX_SPEAKER;
    if (n <= 0) return 0;
    int32_t i = 0;
    for (int j = 0; j < info->ntr && i < n; ++j)
        for (int k = 0; k < info->tr[j].nch && i < n; ++k, ++i) {
            // With three routed channels row 2 is {0, 1, 4}, so the third goes to speaker 4 and
            // takes mcvol[4], not mcvol[2].
            int32_t spk = kixmc_speaker_id_table[n - 1][i];
            KDXT_SetSendSpeakerLevel(h->kdxt[j], k, spk, h->mcvol[spk]);
        }
    return 0;
}

void _StartTracks(KIXP_HANDLE h)
{
    // Tested before _NumTr clamps the count; otherwise the surplus tracks would be dropped without
    // an error.
    if (KIXSJD_GetNumTr(h->sjd) > h->maxntr) {
        KIXERR_CallErr("E2007101501 : The number of data track is more than the KIXP handle's.");
        h->stat = KIXP_STAT_ERROR;
        return;
    }
    int32_t n = _NumTr(h);
    for (int i = 0; i < n; ++i) KDXT_StartSj(h->kdxt[i], h->sjtr[i]);
    // Sends the next pass to _StepStarted and lets _EosFunc begin to follow phrases.
    h->started = 1;
}

// The demultiplexer has read the header; a short stream may already have
// passed its end within the same server pass.
bool _HdrDecoded(int32_t sjdStat) { return sjdStat == KIXSJD_STAT_EXEC || sjdStat == KIXSJD_STAT_END; }

// Either switch turns the demultiplexer's link on, because a loop joins phrases just as a link
// does.
void _LinkSwToSjd(KIXP_HANDLE h) { KIXSJD_SetLnkSw(h->sjd, (h->lpsw || h->lnksw) ? 1 : 0); }

// Waits until every track in use can play, then frees them all in the same pass so that they begin
// together. One track that isn't ready keeps the others held.
void _StepStarted(KIXP_HANDLE h)
{
    // A plain KDX stream plays at once; its track was held by the state-1
    // pause like any other and is let go here unless the caller paused.
    if (KIXSJD_GetFmt(h->sjd) != KIXSJD_FMT_KIX) {
        if (!h->pause) _PauseTracks(h, 0);
        h->stat = KIXP_STAT_PLAYING;
        return;
    }
    int32_t n = _NumTr(h);
    int32_t ready = 1;
    const bool ended = KIXSJD_GetStat(h->sjd) == KIXSJD_STAT_END;
    for (int i = 0; i < n; ++i) {
        int32_t st = KDXT_GetStat(h->kdxt[i]);
        if (st == KDXT_STAT_ERROR) {
            h->stat = KIXP_STAT_ERROR;
            return;
        }
        // A track the ended stream gave no data would wait for its header for
        // ever; it is stopped and plays nothing.
        if (ended && st == KDXT_STAT_HDRDEC && h->sjtr[i]->vtbl->GetNumData(h->sjtr[i], SJ_LIN_DATA) == 0) {
            KDXT_Stop(h->kdxt[i]);
            st = KDXT_STAT_STOP;
        }
        // A short track may have decoded to its end while held.
        if (st != KDXT_STAT_STOP && (st < KDXT_STAT_PLAYING || st > KDXT_STAT_PLAYEND)) ready = 0;
    }
    // The handle stays in KIXP_STAT_PREP and is examined again on the next pass.
    if (!ready) return;
    if (!h->pause) _PauseTracks(h, 0);
    h->stat = KIXP_STAT_PLAYING;
    h->started = 0;
    // The header is known by now, so the stream's buffer sizes from the opening phase can be
    // replaced by ones based on the byte rate.
    _SetReloadTimeSub(h);
}

// Preparation for memory and caller joints: no file is opened, the demultiplexer reads straight
// from sjin.
void _StepSj(KIXP_HANDLE h)
{
    int32_t st = KIXSJD_GetStat(h->sjd);
    if (st == KIXSJD_STAT_STOP) {
        // Drops what an earlier playback left in the track joints, so that it isn't decoded as
        // part of this one.
        for (int i = 0; i < h->maxntr; ++i) h->sjtr[i]->vtbl->Reset(h->sjtr[i]);
        _LinkSwToSjd(h);
        KIXSJD_SetInSj(h->sjd, h->sjin);
        KIXSJD_Start(h->sjd);
        // Read again after the start, so that a header already decoded lets the tracks start in
        // this same pass.
        st = KIXSJD_GetStat(h->sjd);
    }
    if (_HdrDecoded(st)) _StartTracks(h);
    else if (st == KIXSJD_STAT_ERR) h->stat = KIXP_STAT_ERROR;
}

// Works over several passes: first it opens the file and reads just the header, then it waits for
// the demultiplexer, and last it aims the stream at the start phrase and starts the tracks.
void _StepFile(KIXP_HANDLE h)
{
    // _Stop doesn't wait for the stream, so the old file is released only once the stream has left
    // its reading state. Until then openflg stays set and the pass ends below.
    if (h->openflg && KDXSTM_GetStat(h->stm) != KDXSTM_STAT_READ) {
        h->openflg = 0;
        KDXSTM_ReleaseFileNw(h->stm);
        h->sjin->vtbl->Reset(h->sjin);
        for (int i = 0; i < h->maxntr; ++i) h->sjtr[i]->vtbl->Reset(h->sjtr[i]);
        KDXSTM_BindFileNw(h->stm, h->fname, h->dir, h->ofst, (uint32_t)h->nsct * KDXT_SCT_LEN, 0);
        KDXSTM_SetBufSize(h->stm, h->ibufsize / 2, 0x7FFFFFFF);
        KDXSTM_Seek(h->stm, 0);
        // Limits the read to the header; the real sector range can't be computed before the phrase
        // table has been decoded.
        KDXSTM_SetEos(h->stm, kHdrSct);
        KDXSTM_Start(h->stm);
        KIXSJD_SetInSj(h->sjd, h->sjin);
        // Keeps the demultiplexer held during the header phase; the hold is lifted once the stream
        // has its real range.
        KIXSJD_SetPauseSw(h->sjd, 1);
        KIXSJD_Start(h->sjd);
        return;
    }
    if (h->openflg) return;
    int32_t st = KIXSJD_GetStat(h->sjd);
    if (st == KIXSJD_STAT_ERR) {
        h->stat = KIXP_STAT_ERROR;
        return;
    }
    if (!_HdrDecoded(st)) return;
    if (KIXSJD_GetFmt(h->sjd) != KIXSJD_FMT_KIX) {
        // Lifts the header's end sector, since a plain stream is read through without phrases.
        KDXSTM_SetEos(h->stm, -1);
        _LinkSwToSjd(h);
        KIXSJD_SetPauseSw(h->sjd, 0);
        if (!h->kdxt[0]) {
            KIXERR_CallErr("E2005032801 : Can not play KDX by multichannel playback function.");
            h->stat = KIXP_STAT_ERROR;
            return;
        }
        KDXT_SetLnkSw(h->kdxt[0], h->lnksw);
        KDXT_StartSj(h->kdxt[0], h->sjtr[0]);
        h->started = 1;
        return;
    }
    int32_t nph = KIXSJD_GetNumPh(h->sjd);
    h->curph = h->startph;
    // The caller's start phrase can only be checked here, where the phrase count is known. One out
    // of range finishes playback without starting a track.
    if (h->startph < 0 || h->startph >= nph) {
        h->stat = KIXP_STAT_PLAYEND;
        return;
    }
    // Several phrases may be read as one range, but never past the last phrase or the loop end.
    // With 10 phrases, start 4, loop end 6 and a preload of 4, lim is 6 and n drops to 2, so
    // phrases 4 and 5 are read.
    int32_t n = h->npreload;
    int32_t lim = nph;
    if (h->lpsw && h->lpend > h->startph && h->lpend < lim) lim = h->lpend;
    if (h->startph + n > lim) n = lim - h->startph;
    if (n < 1) n = 1;
    int32_t sct, eos;
    _PhraseSectors(h, h->startph, n, &sct, &eos);
    KDXSTM_Seek(h->stm, sct);
    KDXSTM_SetEos(h->stm, eos);
    // curph names the last phrase of the range, so that _EosFunc continues after the whole preload
    // and not after its first phrase.
    h->curph = h->startph + n - 1;
    _LinkSwToSjd(h);
    KIXSJD_SetPauseSw(h->sjd, 0);
    for (int i = 0; i < h->maxntr; ++i)
        if (h->kdxt[i]) KDXT_SetLnkSw(h->kdxt[i], h->lnksw || h->lpsw);
    _StartTracks(h);
}

// Finds the end of playback. A KIX stream ends when the demultiplexer has ended and each track in
// use has stopped or played out; a plain stream looks at the file stream and track 0 instead.
void _StepPlaying(KIXP_HANDLE h)
{
    int32_t fmt = KIXSJD_GetFmt(h->sjd);
    if (fmt == KIXSJD_FMT_KIX) {
        // Tracks can't be finished for good while the demultiplexer may still feed them.
        if (KIXSJD_GetStat(h->sjd) != KIXSJD_STAT_END) return;
        int32_t n = _NumTr(h);
        for (int i = 0; i < n; ++i) {
            int32_t st = KDXT_GetStat(h->kdxt[i]);
            if (st != KDXT_STAT_STOP && st != KDXT_STAT_PLAYEND) return;
        }
        h->stat = KIXP_STAT_PLAYEND;
    } else if (fmt == KIXSJD_FMT_KDX) {
        int32_t st = KDXT_GetStat(h->kdxt[0]);
        if (KDXSTM_GetStat(h->stm) != KDXSTM_STAT_READ && (st == KDXT_STAT_STOP || st == KDXT_STAT_PLAYEND))
            h->stat = KIXP_STAT_PLAYEND;
    } else {
        h->stat = KIXP_STAT_ERROR;
    }
}

void _ExecHndl(KIXP_HANDLE h)
{
    if (!SVM_TestAndSet(&g_stepflag)) return;
    if (h->stat == KIXP_STAT_PREP) {
        // Repeated on every preparing pass, so that tracks may decode ahead but stay held until
        // _StepStarted frees them.
        _PauseTracks(h, 1);
        if (h->started)
            _StepStarted(h);
        else if (h->intype == KIXP_INPUT_MEM || h->intype == KIXP_INPUT_SJ)
            _StepSj(h);
        else
            _StepFile(h);
    } else if (h->stat == KIXP_STAT_PLAYING) {
        _StepPlaying(h);
    }
    // Checked after the step, so a stream error overrides whatever state the step has just set.
    if (h->stm && KDXSTM_GetStat(h->stm) == KDXSTM_STAT_ERR) h->stat = KIXP_STAT_ERROR;
    g_stepflag = 0;
}

// Brings a handle back to rest from any state and may be called repeatedly. The caller's pause,
// loop, link and volume settings survive it.
void _Stop(KIXP_HANDLE h)
{
    for (int i = 0; i < h->maxntr; ++i)
        if (h->kdxt[i]) KDXT_Stop(h->kdxt[i]);
    KDXSTM_StopNw(h->stm);
    KIXSJD_Stop(h->sjd);
    // Only the memory joint was made by the player. The ring joint is kept for the next file, and
    // a joint given to KIXP_StartSj belongs to its caller.
    if (h->intype == KIXP_INPUT_MEM && h->sjin) SJMEM_Destroy(h->sjin);
    // Forgetting the joint keeps a second stop from destroying it again.
    h->sjin = nullptr;
    h->stat = KIXP_STAT_STOP;
    h->started = 0;
}

// Common part of every start: stop, then the input and state 1.
void _Begin(KIXP_HANDLE h, SJ_HANDLE in, int32_t kind)
{
    // Must precede the two assignments: _Stop decides by the old intype whether the old sjin has
    // to be destroyed.
    _Stop(h);
    h->sjin = in;
    h->intype = kind;
    h->stat = KIXP_STAT_PREP;
}

// Cuts the caller's work area into, in order, an alignment gap, one playback area per track, one
// joint buffer per track, the input ring and the file name. The ring takes whatever the fixed
// parts leave, so a larger work area means more read-ahead. A failure at any step returns null and
// frees the slot.
KIXP_HANDLE _Create(int32_t maxntr, int32_t nch, int32_t mode3d, void* work, int32_t size)
{
    if (!work) {
        KIXERR_CallErr("E2003050201 : NULL pointer is passed.");
        return nullptr;
    }
    if (maxntr <= 0 || maxntr > KIXP_MAX_TRACK || nch <= 0 || nch > KDXT_MAX_CH || size <= 0) return nullptr;
    KIXP_HANDLE h = nullptr;
    for (int i = 0; i < KIXP_MAX_HANDLE; ++i)
        if (!g_hndl[i].used) {
            h = &g_hndl[i];
            break;
        }
    if (!h) return nullptr;
    // The fail path tests each member for null, so the slot has to start out zeroed.
    memset(h, 0, sizeof(*h));
    h->nch = (uint8_t)nch;
    h->mcnch = (uint8_t)nch;
    h->maxntr = (uint8_t)maxntr;
    h->mode3d = mode3d;
    uintptr_t a = (uintptr_t)work;
    // An address of 100 leaves 36 over 64, so 28 bytes are skipped to reach 128. The outer modulo
    // turns a gap of 64 into 0 when the address is already aligned.
    int32_t pad = (int32_t)((KIXP_WORK_ALIGN - a % KIXP_WORK_ALIGN) % KIXP_WORK_ALIGN);
    int32_t left = size - pad;
    char* p = (char*)work + pad;
    int32_t f = _TrackFnum(h);
    for (int j = 0; j < maxntr; ++j) {
        if (left < f) goto fail;
        h->kdxt[j] = kdxt_CreateOnJoint(mode3d ? 1 : nch, p, f);
        if (!h->kdxt[j]) goto fail;
        p += f;
        left -= f;
    }
    h->trsize = KIXP_TRSJ_SIZE;
    h->trxsize = KIXP_TRSJ_XTR;
    for (int j = 0; j < maxntr; ++j) {
        // Each track joint takes 8192 + 64 = 8256 bytes.
        if (left < KIXP_TRSJ_SIZE + KIXP_TRSJ_XTR) goto fail;
        h->trbuf[j] = p;
        h->sjtr[j] = SJRBF_Create(p, KIXP_TRSJ_SIZE, KIXP_TRSJ_XTR);
        if (!h->sjtr[j]) goto fail;
        p += KIXP_TRSJ_SIZE + KIXP_TRSJ_XTR;
        left -= KIXP_TRSJ_SIZE + KIXP_TRSJ_XTR;
    }
    if (left < kRingReserve) goto fail;
    // Rounded down to whole sectors, the unit in which the stream is positioned.
    h->ibufsize = (left - kRingReserve) / KDXT_SCT_LEN * KDXT_SCT_LEN;
    h->ibufxsize = KIXP_IBUF_XTR;
    h->ibuf = p;
    h->sjrd = SJRBF_Create(p, h->ibufsize, KIXP_IBUF_XTR);
    if (!h->sjrd) goto fail;
    p += h->ibufsize + KIXP_IBUF_XTR;
    left -= h->ibufsize + KIXP_IBUF_XTR;
    if (left < kFnameMin) goto fail;
    h->fnamebuf = p;
    h->sjd = KIXSJD_Create(maxntr, nullptr, h->sjtr);
    if (!h->sjd) goto fail;
    h->stm = KDXSTM_Create(h->sjrd, 0);
    if (!h->stm) goto fail;
    // The stream keeps h as callback argument; the pool is static, so the pointer itself remains
    // valid.
    KDXSTM_EntryEosFunc(h->stm, _EosFunc, h);
    // Set only after every part exists, because the server passes step any slot marked used.
    h->used = 1;
    // Defaults: link on, loop off, one phrase read at a time, and a loop range holding just phrase
    // 0.
    h->lnksw = 1;
    h->npreload = 1;
    h->lpend = 1;
    return h;
fail:
    _DestroyParts(h);
    return nullptr;
}

// Tests against the array size of 32, not the handle's own track count; callers that reach for a
// track compare with maxntr too.
bool _TrnoOk(int32_t trno) { return trno >= 0 && trno < KIXP_MAX_TRACK; }

// Holds the library lock for the life of a public call.
struct Crs {
    // The lock has to nest: KIXP_DestroyAll holds it while KIXP_Destroy enters it again.
    Crs() { KIXCRS_Enter(); }
    ~Crs() { KIXCRS_Leave(); }
};

}  // namespace

// Calls are counted and only the first sets anything up; each needs a matching KIXP_Finish.
// Returns the new count.
int32_t KIXP_Init(void)
{
    if (g_initcnt++ == 0) {
        KDXT_Init();
        KIXSJD_Init();
        // Cleared before the servers are registered, so that a callback never steps a stale slot.
        memset(g_hndl, 0, sizeof(g_hndl));
        SVM_SetCbSvrIdWithString(SVM_SVTYPE_VSYNC, 0, _ExecVsyncSvr, nullptr, "KIXP_ExecVsync");
        g_mainslot = SVM_SetCbSvrWithString(SVM_SVTYPE_MAIN, _ExecMainSvr, nullptr, "KIXP_ExecMain");
    }
    return g_initcnt;
}

// Only the call that brings the count to zero tears down: handles first, then the server
// callbacks, and last the libraries those handles relied on. Surplus calls are ignored.
void KIXP_Finish(void)
{
    if (g_initcnt <= 0) return;
    if (--g_initcnt != 0) return;
    KIXP_DestroyAll();
    for (int i = 0; i < KIXP_MAX_HANDLE; ++i)
        if (g_hndl[i].used) {
            SVM_CallErr1("E2005041231: KIXP handle is still active.");
            _DestroyParts(&g_hndl[i]);
        }
    memset(g_hndl, 0, sizeof(g_hndl));
    SVM_DelCbSvr(SVM_SVTYPE_VSYNC, 0);
    if (g_mainslot >= 0) SVM_DelCbSvr(SVM_SVTYPE_MAIN, g_mainslot);
    g_mainslot = -1;
    KIXSJD_Finish();
    KDXT_Finish();
}

KIXP_HANDLE KIXP_Create(int32_t maxntr, int32_t nch, void* work, int32_t size)
{
    Crs lock;
    return _Create(maxntr, nch, 0, work, size);
}

// The tracks are created with one channel each, while nch stays 2 as the limit _McHdrFunc checks.
KIXP_HANDLE KIXP_Create3D(int32_t maxntr, void* work, int32_t size)
{
    Crs lock;
    return _Create(maxntr, 2, 1, work, size);
}

void KIXP_Destroy(KIXP_HANDLE h)
{
    Crs lock;
    if (!h) {
        KIXERR_CallErr("E2003050202 : NULL pointer is passed.");
        return;
    }
    if (!h->used) return;
    // Has to come first, because only _Stop releases a memory joint.
    _Stop(h);
    _DestroyParts(h);
}

void KIXP_DestroyAll(void)
{
    Crs lock;
    for (int i = 0; i < KIXP_MAX_HANDLE; ++i)
        if (g_hndl[i].used) KIXP_Destroy(&g_hndl[i]);
}

void KIXP_StartFname(KIXP_HANDLE h, const char* fname, void* dir)
{
    KIXP_StartFnameRange(h, fname, dir, 0, KDXT_WHOLE_FILE_SCT);
}

// Opens nothing itself: openflg makes the next server pass do it in _StepFile. Bad arguments are
// rejected before _Begin, so whatever is playing goes on.
void KIXP_StartFnameRange(KIXP_HANDLE h, const char* fname, void* dir, int32_t ofst, int32_t nsct)
{
    Crs lock;
    if (!h || !fname) {
        KIXERR_CallErr("E2003050203 : NULL pointer is passed.");
        return;
    }
    if (ofst < 0) {
        KIXERR_CallErr("E2004111001 : Illigal parameter 'ofst<0'.");
        return;
    }
    if (nsct <= 0) {
        KIXERR_CallErr("E2004111002 : Illigal parameter 'nsct<=0'.");
        return;
    }
    _Begin(h, h->sjrd, KIXP_INPUT_FNAME);
    // The name is copied into the work area, cut to 255 characters if longer, so the caller's
    // string need not outlive the call. The dir pointer is stored as it is.
    snprintf(h->fnamebuf, KIXP_FNAME_SIZE, "%s", fname);
    h->fname = h->fnamebuf;
    h->dir = dir;
    h->ofst = ofst;
    h->nsct = nsct;
    h->openflg = 1;
}

void KIXP_StartAfs(KIXP_HANDLE h, int32_t ptid, int32_t flid)
{
    Crs lock;
    if (!h) {
        KIXERR_CallErr("E2003050205 : NULL pointer is passed.");
        return;
    }
    void* dir = nullptr;
    int32_t sct = 0, nsct = 0;
    // Both lookups come before _Begin, so an entry that can't be found leaves the current playback
    // untouched.
    if (KDXF_GetFnameRangeEx(ptid, flid, g_afsname, &dir, &sct, &nsct) != 0) return;
    const char* name = KDXF_GetFnameFromPt(ptid);
    if (!name) return;
    _Begin(h, h->sjrd, KIXP_INPUT_AFS);
    snprintf(h->fnamebuf, KIXP_FNAME_SIZE, "%s", name);
    h->fname = h->fnamebuf;
    h->dir = dir;
    h->ofst = sct;
    h->nsct = nsct;
    h->openflg = 1;
}

void KIXP_StartMem(KIXP_HANDLE h, void* data, int32_t size)
{
    Crs lock;
    if (!h || !data) {
        KIXERR_CallErr("E2003050207 : NULL pointer is passed.");
        return;
    }
    // Releases the joint of an earlier memory playback before a new one is requested. If that
    // request fails, the handle is left stopped.
    _Stop(h);
    SJ_HANDLE sj = SJMEM_Create((char*)data, size);
    if (!sj) return;
    _Begin(h, sj, KIXP_INPUT_MEM);
}

// The joint stays the caller's: the player reads from it and merely forgets it on stop.
void KIXP_StartSj(KIXP_HANDLE h, SJ_HANDLE sj)
{
    Crs lock;
    if (!h || !sj) {
        KIXERR_CallErr("E2003050206 : NULL pointer is passed.");
        return;
    }
    _Begin(h, sj, KIXP_INPUT_SJ);
}

void KIXP_Stop(KIXP_HANDLE h)
{
    Crs lock;
    if (!h) {
        KIXERR_CallErr("E2003050208 : NULL pointer is passed.");
        return;
    }
    _Stop(h);
}

void KIXP_Pause(KIXP_HANDLE h, int32_t sw)
{
    Crs lock;
    if (!h) {
        KIXERR_CallErr("E2003050222 : NULL pointer is passed.");
        return;
    }
    h->pause = sw;
    // During preparation the request is only stored, since freeing the tracks now would break
    // their common start. _StepStarted reads it later.
    if (h->stat != KIXP_STAT_PREP) _PauseTracks(h, sw);
}

void KIXP_SetLpSw(KIXP_HANDLE h, int32_t sw)
{
    Crs lock;
    if (!h) {
        KIXERR_CallErr("E2003050211 : NULL pointer is passed.");
        return;
    }
    // _EosFunc reads this at each phrase end, so a change during playback takes effect at the next
    // one.
    h->lpsw = (uint8_t)sw;
}

void KIXP_SetLnkSw(KIXP_HANDLE h, int32_t sw)
{
    Crs lock;
    if (!h) {
        KIXERR_CallErr("E2003050212 : NULL pointer is passed.");
        return;
    }
    h->lnksw = (uint8_t)sw;
}

// Used at the next start from a file; the range is checked only once the header gives the phrase
// count.
void KIXP_SetStartPh(KIXP_HANDLE h, int32_t ph)
{
    Crs lock;
    if (!h) {
        KIXERR_CallErr("E2003050213 : NULL pointer is passed.");
        return;
    }
    h->startph = ph;
}

int32_t KIXP_GetStartPh(KIXP_HANDLE h)
{
    Crs lock;
    if (!h) {
        KIXERR_CallErr("E2003050214 : NULL pointer is passed.");
        return -1;
    }
    return h->startph;
}

// The end is stored exclusive: first 2 and count 3 give lpend 5, so phrases 2, 3 and 4 repeat.
void KIXP_SetLpInfo(KIXP_HANDLE h, int32_t first, int32_t count)
{
    Crs lock;
    if (!h) {
        KIXERR_CallErr("E2003050215 : NULL pointer is passed.");
        return;
    }
    h->lpstart = first;
    h->lpend = first + count;
}

void KIXP_GetLpInfo(KIXP_HANDLE h, int32_t* first, int32_t* count)
{
    Crs lock;
    if (!h) {
        KIXERR_CallErr("E2003050216 : NULL pointer is passed.");
        return;
    }
    if (first) *first = h->lpstart;
    if (count) *count = h->lpend - h->lpstart;
}

void KIXP_SetCbPhraseControl(KIXP_HANDLE h, KIXP_PHCTRLFN fn, void* obj)
{
    Crs lock;
    if (!h) return;
    h->phfn = fn;
    h->phobj = obj;
    // The callback now decides the order, so the fixed loop is switched off, and the link must be
    // on for its answers to be read at all.
    h->lpsw = 0;
    h->lnksw = 1;
}

void KIXP_SetNumPreloadPhrases(KIXP_HANDLE h, int32_t n)
{
    Crs lock;
    if (!h) {
        KIXERR_CallErr("E2006091401 : NULL pointer is passed.");
        return;
    }
    if (n <= 0) {
        KIXERR_CallErr("E2006091402 : Illegal phrase number.");
        return;
    }
    h->npreload = n;
}

int32_t KIXP_GetNumPreloadPhrases(KIXP_HANDLE h)
{
    Crs lock;
    if (!h) {
        KIXERR_CallErr("E2006091403 : NULL pointer is passed.");
        return -1;
    }
    return h->npreload;
}

void KIXP_SetPhraseWork(KIXP_HANDLE h, void* work, int32_t size)
{
    if (!h) return;
    KIXSJD_SetPhraseWork(h->sjd, work, size);
}

int32_t KIXP_GetStat(KIXP_HANDLE h)
{
    Crs lock;
    if (!h) {
        KIXERR_CallErr("E2003050209 : NULL pointer is passed.");
        return -1;
    }
    return h->stat;
}

// Reports the caller's request, not the hold the player puts on the tracks while preparing.
int32_t KIXP_GetStatPause(KIXP_HANDLE h)
{
    Crs lock;
    if (!h) {
        KIXERR_CallErr("E2003062000 KIXP_GetStatPause: parameter KIXP_CREATE_ERROR");
        return -1;
    }
    return h->pause;
}

void KIXP_GetTime(KIXP_HANDLE h, int32_t* count, int32_t* scale)
{
    Crs lock;
    if (!h) {
        KIXERR_CallErr("E2004052101 : NULL pointer is passed.");
        return;
    }
    // Track 0 stands for the whole player, as the tracks are released together.
    KDXT_GetTime(h->kdxt[0], count, scale);
}

KDXT_HANDLE KIXP_GetKdxt(KIXP_HANDLE h, int32_t trno)
{
    Crs lock;
    if (!h) {
        KIXERR_CallErr("E2003050210 : NULL pointer is passed.");
        return nullptr;
    }
    if (!_TrnoOk(trno)) {
        KIXERR_CallErr("E2003052112 : The parameter 'trno' is out of range.");
        return nullptr;
    }
    // A number below 32 that this handle has no track for gives null without an error.
    return trno < h->maxntr ? h->kdxt[trno] : nullptr;
}

SJ_HANDLE KIXP_GetInputSj(KIXP_HANDLE h)
{
    if (!h) {
        KIXERR_CallErr("E2003050221 : NULL pointer is passed.");
        return nullptr;
    }
    return h->sjin;
}

// In these states the header has been decoded; the queries below answer 0 in any other.
static bool _Active(KIXP_HANDLE h) { return h->stat == KIXP_STAT_PLAYING || h->stat == KIXP_STAT_PLAYEND; }

int32_t KIXP_GetTotalNumSmpl(KIXP_HANDLE h)
{
    Crs lock;
    if (!h) {
        KIXERR_CallErr("E2003052000 KIXP_GetNumSmpl: NULL pointer is passed.");
        return -1;
    }
    if (!_Active(h)) return 0;
    if (KIXSJD_GetFmt(h->sjd) == KIXSJD_FMT_KIX) return KIXSJD_GetTotalNumSmpl(h->sjd);
    return KDXT_GetNumSmpl(h->kdxt[0]);
}

int32_t KIXP_GetNumTrack(KIXP_HANDLE h)
{
    Crs lock;
    if (!h) {
        KIXERR_CallErr("E2003052001 KIXP_GetNumTrack: NULL pointer is passed.");
        return -1;
    }
    return _Active(h) ? KIXSJD_GetNumTr(h->sjd) : 0;
}

int32_t KIXP_GetNumPhrase(KIXP_HANDLE h)
{
    Crs lock;
    if (!h) {
        KIXERR_CallErr("E2003052002 KIXP_GetNumPhrase: NULL pointer is passed.");
        return -1;
    }
    return _Active(h) ? KIXSJD_GetNumPh(h->sjd) : 0;
}

int32_t KIXP_GetNumSong(KIXP_HANDLE h)
{
    Crs lock;
    if (!h) {
        KIXERR_CallErr("E2003052003 KIXP_GetNumSong: NULL pointer is passed.");
        return -1;
    }
    return _Active(h) ? KIXSJD_GetNumSong(h->sjd) : 0;
}

int32_t KIXP_GetByteRate(KIXP_HANDLE h)
{
    Crs lock;
    if (!h) {
        KIXERR_CallErr("E2004051901 KIXP_GetByteRate: NULL pointer is passed.");
        return -1;
    }
    return _Active(h) ? _ByteRate(h) : 0;
}

float KIXP_GetIbufRemainTime(KIXP_HANDLE h)
{
    Crs lock;
    if (!h || !h->sjin) return 0.0f;
    int32_t rate = _Active(h) ? _ByteRate(h) : 0;
    if (rate == 0) return 0.0f;
    // Gives seconds: 27000 buffered bytes at 54000 per second are 0.5. Data already passed on to
    // the track joints isn't counted.
    return (float)h->sjin->vtbl->GetNumData(h->sjin, SJ_LIN_DATA) / (float)rate;
}

void KIXP_SetReloadTime(KIXP_HANDLE h, float seconds)
{
    Crs lock;
    if (!h) return;
    h->reload = seconds;
    // Before playback the byte rate isn't known yet; the stored value is then applied by
    // _StepStarted.
    if (h->stat == KIXP_STAT_PLAYING) _SetReloadTimeSub(h);
}

// Handle and track volumes add up: -100 here and -50 on a track send -150 to that track.
void KIXP_SetOutVol(KIXP_HANDLE h, int32_t vol)
{
    Crs lock;
    if (!h) {
        KIXERR_CallErr("E2003102010 : NULL pointer is passed.");
        return;
    }
    h->outvol = vol;
    for (int i = 0; i < h->maxntr; ++i)
        if (h->kdxt[i]) KDXT_SetOutVol(h->kdxt[i], vol + h->trvol[i]);
}

int32_t KIXP_GetOutVol(KIXP_HANDLE h)
{
    Crs lock;
    if (!h) {
        KIXERR_CallErr("E2005040810 : NULL pointer is passed.");
        return 0;
    }
    return h->outvol;
}

void KIXP_SetTrackVol(KIXP_HANDLE h, int32_t trno, int32_t vol)
{
    Crs lock;
    if (!h) {
        KIXERR_CallErr("E2003052111 : NULL pointer is passed.");
        return;
    }
    if (!_TrnoOk(trno)) {
        KIXERR_CallErr("E2003052113 : The parameter 'trno' is out of range.");
        return;
    }
    // Kept even if the handle has no such track; only an existing one is updated.
    h->trvol[trno] = vol;
    if (trno < h->maxntr && h->kdxt[trno]) KDXT_SetOutVol(h->kdxt[trno], vol + h->outvol);
}

int32_t KIXP_GetTrackVol(KIXP_HANDLE h, int32_t trno)
{
    Crs lock;
    if (!h) {
        KIXERR_CallErr("E2005040802 : NULL pointer is passed.");
        return 0;
    }
    if (!_TrnoOk(trno)) {
        KIXERR_CallErr("E2005040803 : The parameter 'trno' is out of range.");
        return 0;
    }
    return h->trvol[trno];
}

// Routing happens when the header is decoded, so attach before starting a stream.
void KIXP_AttachMultiChannel(KIXP_HANDLE h)
{
    if (!h) {
        KELERR_CallErr("E2005071201 : NULL pointer is passed.");
        return;
    }
    KIXSJD_SetCbHdrInfo(h->sjd, _McHdrFunc, h);
}

void KIXP_DetachMultiChannel(KIXP_HANDLE h)
{
    if (!h) {
        KELERR_CallErr("E2005092901 : NULL pointer is passed.");
        return;
    }
    KIXSJD_SetCbHdrInfo(h->sjd, nullptr, nullptr);
    for (int i = 0; i < h->maxntr; ++i)
        if (h->kdxt[i]) KDXT_ResetAllSendSpeakerLevel(h->kdxt[i]);
}

void KIXP_SetOutVolMultiChannel(KIXP_HANDLE h, int32_t spk, int32_t vol)
{
    if (!h) {
        KELERR_CallErr("E2005061720 : NULL pointer is passed.");
        return;
    }
    if (spk < 0 || spk >= KIXP_MAX_SPEAKER) return;
    h->mcvol[spk] = vol;
    // Routes again at once if the callback is attached and a header is present; otherwise the
    // stored volume waits for the next header. The comparison relies on the order of the
    // demultiplexer's state values.
    if (h->sjd && h->sjd->hdr_fn == _McHdrFunc && h->sjd->stat >= KIXSJD_STAT_EXEC) _McHdrFunc(h, &h->sjd->hdr);
}

void KIXP_SetDefMixerMode(int32_t mode) { g_defmixmode = mode; }

void KIXP_SetOutputMono(void) {}

// Handles are stepped before the demultiplexer, so one started in this pass is also served in it.
void KIXP_ExecVsync(void)
{
    KIXP_ExecServer();
    KIXSJD_ExecServer();
}

void KIXP_ExecMain(void)
{
    Crs lock;
}

void KIXP_ExecMainNoThread(void)
{
    KIXP_ExecVsync();
    KIXP_ExecMain();
}

// Both callbacks run with the lock held and enclose the stepping of all handles.
void KIXP_ExecServer(void)
{
    Crs lock;
    if (g_startfn) g_startfn(g_startobj);
    for (int i = 0; i < KIXP_MAX_HANDLE; ++i)
        if (g_hndl[i].used) _ExecHndl(&g_hndl[i]);
    if (g_endfn) g_endfn(g_endobj);
}

// Steps one handle without the server callbacks; the demultiplexer isn't served here.
void KIXP_ExecHndl(KIXP_HANDLE h)
{
    Crs lock;
    if (!h) {
        KIXERR_CallErr("E2003050223 : NULL pointer is passed.");
        return;
    }
    _ExecHndl(h);
}

void KIXP_SetServerCallback(KIXP_SVRFN start_fn, void* start_obj, KIXP_SVRFN end_fn, void* end_obj)
{
    g_startfn = start_fn;
    g_startobj = start_obj;
    g_endfn = end_fn;
    g_endobj = end_obj;
}
