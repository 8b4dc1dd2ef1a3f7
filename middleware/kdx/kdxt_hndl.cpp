/*
 * Builds playback handles inside a fixed table of 16 records and tears them down again, and holds
 * the calls that set or query a handle. A handle's input ring feeds the decoder, the decoder fills
 * one output ring per channel, and the output channel object plays those rings. Settings are kept
 * in the record as the caller gave them and combined with the stream's own values when they are
 * sent on. Most changes run under the library lock that a playback pass also holds, while the
 * plain queries read without it.
 */
#include <cstring>

#include "middleware/kdx/kdx_hdr.h"
#include "middleware/kdx/kdxt.h"
#include "middleware/kdx/kel_crs.h"
#include "middleware/kdx/sj_rbf.h"

// Present when the KHX link is built in.
void KDXT_DetachKhx(KDXT_HANDLE kdxt) __attribute__((weak));

// A handle is a pointer into this table. Destruction zeroes the record and a later creation may
// take the same slot, so a pointer kept after KDXT_Destroy can come to name a different handle.
static KDXT_OBJ kdxt_obj[KDXT_MAX_HANDLE];
// While this is nonzero, pan and balance are sent as 0. The values stored in the handles stay as
// they were, so switching it off brings them back.
static int32_t kdxt_mono = 0;
// Holds the last id found by KDXT_GetDataIdFromMem and is overwritten by the next successful call,
// so callers copy what they need to keep.
static uint8_t kdxt_dataid[16];
// File-name buffers of handles whose work area holds no input buffer.
static char kdxt_joint_fname[KDXT_MAX_HANDLE][KDXT_FNAME_SIZE];
// The empty input ring's extension of a joint-fed handle without an input
// sector, kept here so such a handle needs only its output buffers.
alignas(64) static char kdxt_joint_ibuf[KDXT_MAX_HANDLE][KDXT_IBUF_XTR];

// A block of 18 bytes carries 32 samples of one channel, which is the basis of every conversion
// between bytes, samples and time below.
enum { KDXT_PAN_MAX = 15, KDXT_BLK_LEN = 18, KDXT_BLK_SMPL = 32, KDXT_DATAID_SCAN = 2048 };

static void _err(const char* msg) { KDXERR_CallErrFunc1_(msg); }

// Limits pan and balance alike to -15 .. 15. The automatic marker -128 would come out as -15, so
// KDXT_SetOutPan tests for it before calling this.
static int32_t _clampPan(int32_t v) { return v < -KDXT_PAN_MAX ? -KDXT_PAN_MAX : v > KDXT_PAN_MAX ? KDXT_PAN_MAX : v; }

// This only forgets the records. No joint, reader or decoder is destroyed here, so handles still
// in use have to be destroyed first.
void kdxt_ClearHndlTbl(void)
{
    KDXCRS_Enter();
    memset((void*)kdxt_obj, 0, sizeof(kdxt_obj));
    KDXCRS_Leave();
}

// The caller keeps no within 0 .. 15. Free slots are handed out as well, so the used flag has to
// be checked before the record is treated as a handle.
KDXT_HANDLE kdxt_GetHndl(int32_t no) { return &kdxt_obj[no]; }

// Asks again for the remainder after each chunk, because one chunk may be shorter than the
// request. With n = 3000 and a first chunk of 2048 bytes, the second request is for 952. A null
// joint gives 0.
int32_t kdxt_DropData(SJ_HANDLE sj, int32_t n)
{
    int32_t done = 0;
    while (sj != nullptr && done < n) {
        SJ_CHUNK ck;
        sj->vtbl->GetChunk(sj, SJ_LIN_DATA, n - done, &ck);
        if (ck.len <= 0) {
            // An empty chunk means the data has run out. It is handed back before leaving, so that
            // each chunk taken from the joint is also returned to it.
            sj->vtbl->UngetChunk(sj, SJ_LIN_DATA, &ck);
            break;
        }
        sj->vtbl->PutChunk(sj, SJ_LIN_FREE, &ck);
        done += ck.len;
    }
    return done;
}

// Takes down whatever the handle has made so far, in the reverse order.
static void _destroyParts(KDXT_HANDLE h)
{
    // The output channel, decoder and readers go first because they work on the joints, which are
    // destroyed last. Null parts are skipped, so this also serves a creation that failed halfway.
    if (h->rna)
        KDXRNA_Destroy(h->rna);
    if (h->sjd)
        KDXSJD_Destroy(h->sjd);
    if (h->stm) {
        // The callback is removed before the reader goes, so the reader can no longer call into a
        // handle that is being taken apart.
        KDXSTM_EntryEosFunc(h->stm, nullptr, nullptr);
        KDXSTM_Destroy(h->stm);
    }
    if (h->lsc)
        LSC_Destroy(h->lsc);
    if (h->sjibuf)
        SJRBF_Destroy(h->sjibuf);
    for (SJ_HANDLE sj : h->sjo)
        if (sj)
            SJRBF_Destroy(sj);
    // Clearing the record also clears its used flag, which is what frees the slot.
    memset((void*)h, 0, sizeof(*h));
}

// onJoint: the handle is fed from joints only, so an area with room for the
// output buffers and the input ring's extension is enough; the input buffer is
// then empty and the file-name buffer lies in the library.
static KDXT_HANDLE kdxt_Create(int32_t nch, void* work, int32_t wksize, bool onJoint)
{
    // The record holds two output joints and two pans.
    if (nch < 0 || nch > KDXT_MAX_CH || work == nullptr || wksize < 0) {
        _err("E02080804 kdxt_Create: parameter error");
        return nullptr;
    }
    KDXT_HANDLE h = nullptr;
    for (KDXT_OBJ& o : kdxt_obj)
        if (!o.used) {
            h = &o;
            break;
        }
    if (h == nullptr) {
        _err("E03100801 kdxt_Create: Too many handles.");
        return nullptr;
    }
    // Parts not made yet must read as null, because _destroyParts decides by that what to destroy
    // after a failure.
    memset((void*)h, 0, sizeof(*h));
    h->maxnch = (int8_t)nch;
    uintptr_t w = (uintptr_t)work;
    // Rounds up to the next multiple of 64. An area at 0x1010 starts at 0x1040, which costs 48 of
    // its bytes.
    uintptr_t a = (w + KDXT_WORK_ALIGN - 1) / KDXT_WORK_ALIGN * KDXT_WORK_ALIGN;
    // Signed 64-bit arithmetic lets an area smaller than the alignment loss give a negative rest,
    // which the size checks then refuse.
    int64_t rest = (int64_t)wksize - (int64_t)(a - w);
    // What remains for input sectors after the output buffers and the 292-byte tail. For two
    // channels 33152 + 292 = 33444 bytes go first, so an aligned area needs at least 35492 bytes
    // for one sector.
    int64_t left = rest - (int64_t)nch * KDXT_OBUF_SIZE - KDXT_WORK_TAIL;
    // The size alone decides this. A joint-fed handle whose area has room for a sector gets an
    // ordinary input buffer like any other handle.
    const bool noInput = left < KDXT_SCT_LEN;
    // An input buffer must hold at least one sector to stream anything.
    if (noInput && (!onJoint || rest - (int64_t)nch * KDXT_OBUF_SIZE < 0)) {
        _err("E06022201 kdxt_Create: Work size is too short.");
        return nullptr;
    }
    // The area is laid out as output buffers, input buffer, its 36-byte extension, then the file
    // name. As 16576 is 259 x 64, each output buffer and the input buffer after them stay on a
    // 64-byte boundary.
    h->obuf = (char*)a;
    h->obufsize = KDXT_OBUF_SMPL;
    h->obufdist = KDXT_OBUF_SMPL + KDXT_OBUF_XTR_SMPL;
    // The difference of the pointers is the slot number, so each handle has its own library
    // buffers and needs no bookkeeping to give them back.
    h->ibuf = noInput ? kdxt_joint_ibuf[h - kdxt_obj] : h->obuf + nch * KDXT_OBUF_SIZE;
    // Only whole sectors are used. With 10000 bytes left the ring gets 4 sectors, or 8192 bytes,
    // and the other 1808 lie unused behind the file name.
    h->ibufsize = noInput ? 0 : (int32_t)(left / KDXT_SCT_LEN * KDXT_SCT_LEN);
    h->fname = noInput ? kdxt_joint_fname[h - kdxt_obj] : h->ibuf + h->ibufsize + KDXT_IBUF_XTR;
    h->fname[0] = '\0';

    // Each step runs only when all steps before it succeeded, so the first failure skips the rest
    // and leaves their fields null.
    bool ok = (h->sjibuf = SJRBF_Create(h->ibuf, h->ibufsize, KDXT_IBUF_XTR)) != nullptr;
    ok = ok && (h->stm = KDXSTM_Create(h->sjibuf, 0)) != nullptr;
    // Ring sizes are given in bytes while the record counts samples: 8192 samples of 16 bits make
    // 16384 bytes, with 192 bytes of extension.
    for (int32_t c = 0; ok && c < nch; c++)
        ok = (h->sjo[c] = SJRBF_Create(h->obuf + c * KDXT_OBUF_SIZE, KDXT_OBUF_SMPL * 2, KDXT_OBUF_XTR_SMPL * 2)) !=
             nullptr;
    ok = ok && (h->sjd = KDXSJD_Create(h->sjibuf, nch, h->sjo)) != nullptr;
    ok = ok && (h->rna = KDXRNA_Create(h->sjo, nch)) != nullptr;
    ok = ok && (h->lsc = LSC_Create(h->sjibuf)) != nullptr;
    if (!ok) {
        _destroyParts(h);
        return nullptr;
    }
    LSC_SetStmHndl(h->lsc, h->stm);
    h->svrfreq = kdxt_GetDefSvrFreq();
    h->ibufsct = (int16_t)(h->ibufsize / KDXT_SCT_LEN);
    // The default reload level is 85 percent of the input buffer, rounded down: 20 sectors give
    // 17.
    h->reload = (int16_t)(h->ibufsct * 85 / 100);
    h->outvol = 0;
    for (int32_t c = 0; c < nch; c++)
        h->outpan[c] = KDXT_PAN_AUTO;
    h->outbal = 0;
    h->lpflg = 1;
    h->rcvrmode = KDXT_RCVR_STOP;
    h->ainfsw = 1;
    // Set last, so a failed creation leaves the slot free and loops that test this flag meet
    // complete handles only.
    h->used = 1;
    return h;
}

// The lock covers both the search for a free slot and the moment it is marked used, so two threads
// cannot take the same one. Error callbacks raised by a failed creation run with this lock held.
KDXT_HANDLE KDXT_Create(int32_t nch, void* work, int32_t wksize)
{
    KDXCRS_Enter();
    KDXT_HANDLE h = kdxt_Create(nch, work, wksize, false);
    KDXCRS_Leave();
    return h;
}

KDXT_HANDLE kdxt_CreateOnJoint(int32_t nch, void* work, int32_t wksize)
{
    KDXCRS_Enter();
    KDXT_HANDLE h = kdxt_Create(nch, work, wksize, true);
    KDXCRS_Leave();
    return h;
}

// A one-channel handle. By the size rule above it needs 63 + 16576 + 292 + 2048 = 18979 bytes at
// the smallest, whatever the alignment of the area.
KDXT_HANDLE KDXT_Create3D(void* work, int32_t wksize) { return KDXT_Create(1, work, wksize); }

void KDXT_Destroy(KDXT_HANDLE kdxt)
{
    if (kdxt == nullptr) {
        _err("E02080805 kdxt_Destroy: parameter error");
        return;
    }
    // Claimed before the library lock: a pass on another thread holds the
    // lock for its whole length and is waited for here. A caller that holds
    // the lock already (a player taking its tracks down) has no pass to wait
    // for and takes no claim.
    const int32_t claim = kdxt_ClaimServer();
    // A refused call leaves the handle whole and still in use, so the caller has to destroy it
    // later from outside the pass.
    if (claim == 0) {
        _err("E02080805 kdxt_Destroy: called inside the server");
        return;
    }
    KDXCRS_Enter();
    // The weak symbol is null when the KHX link is not built in, hence the test. The link is cut
    // while the handle's parts still exist.
    if (KDXT_DetachKhx)
        KDXT_DetachKhx(kdxt);
    // A record that is already cleared has no decoder or reader to stop. The steps after this find
    // only null parts in it.
    if (kdxt->used)
        kdxt_Stop(kdxt);
    _destroyParts(kdxt);
    KDXCRS_Leave();
    // Released after the lock, in the reverse of the order they were taken. A claim made under a
    // caller's own lock took nothing and so gives nothing back.
    if (claim == 1)
        kdxt_ReleaseServer();
}

// Takes no lock around the loop, because KDXT_Destroy must claim the pass before it locks. Called
// from inside a pass, every handle is refused and stays.
void KDXT_DestroyAll(void)
{
    for (KDXT_OBJ& o : kdxt_obj)
        if (o.used)
            KDXT_Destroy(&o);
}

void KDXT_CloseAllHandles(void) { KDXT_DestroyAll(); }

// Volume, pan and balance.

static void _sendVol(KDXT_HANDLE h)
{
    // The caller's volume is an offset on the stream's own: -50 with a stream value of -30 sends
    // -80. Only a switch value of exactly 1 adds the stream's part.
    int32_t v = h->outvol;
    if (h->ainfsw == 1)
        v += KDXSJD_GetDefOutVol(h->sjd);
    KDXRNA_SetOutVol(h->rna, v);
}

void KDXT_SetOutVol(KDXT_HANDLE kdxt, int32_t vol)
{
    KDXCRS_Enter();
    if (kdxt == nullptr) {
        _err("E02080823 kdxt_SetOutVol: parameter error");
    } else {
        kdxt->outvol = (int16_t)vol;
        _sendVol(kdxt);
    }
    KDXCRS_Leave();
}

int32_t KDXT_GetOutVol(KDXT_HANDLE kdxt)
{
    if (kdxt == nullptr) {
        _err("E02080824 kdxt_GetOutVol: parameter error");
        return 0;
    }
    return kdxt->outvol;
}

int32_t KDXT_GetDefOutVol(KDXT_HANDLE kdxt) { return kdxt ? KDXSJD_GetDefOutVol(kdxt->sjd) : 0; }

// Adds the stream's placement, if it has one, to the caller's pan. In automatic mode a two-channel
// stream is spread by 15 to each side, so placement 0 gives -15 and 15, and placement 5 gives -10
// and 20. A caller's pan of 3 with placement -5 sends -2. The sum is not limited here.
void kdxt_SendPan(KDXT_HANDLE h, int32_t ch)
{
    int32_t pan = h->outpan[ch];
    int32_t def = KDXSJD_GetDefPan(h->sjd, ch);
    int32_t base = (h->ainfsw == 1 && def != KDXT_PAN_AUTO) ? def : 0;
    int32_t v;
    if (kdxt_mono)
        v = 0;
    else if (pan == KDXT_PAN_AUTO)
        v = KDXSJD_GetNumChan(h->sjd) == 2 ? (ch == 0 ? base - KDXT_PAN_MAX : base + KDXT_PAN_MAX) : base;
    else
        v = pan + base;
    // Channel 1 of a one-channel handle ends here with an error, although KDXT_SetOutPan has by
    // then stored the pan.
    if (ch >= h->maxnch) {
        _err("E8101208 kdxt_SetOutPan: parameter error");
        return;
    }
    KDXRNA_SetOutPan(h->rna, ch, v);
}

void KDXT_SetOutPan(KDXT_HANDLE kdxt, int32_t ch, int32_t pan)
{
    if (kdxt == nullptr) {
        _err("E02080825 kdxt_SetOutPan: Null pointer is passed");
        return;
    }
    if (ch != 0 && ch != 1) {
        _err("E07041801 kdxt_SetOutPan: parameter error");
        return;
    }
    KDXCRS_Enter();
    // -128 has to pass unlimited because it selects the automatic placement, while any other value
    // is limited, so 40 becomes 15.
    kdxt->outpan[ch] = (int16_t)(pan == KDXT_PAN_AUTO ? pan : _clampPan(pan));
    kdxt_SendPan(kdxt, ch);
    KDXCRS_Leave();
}

int32_t KDXT_GetOutPan(KDXT_HANDLE kdxt, int32_t ch)
{
    if (kdxt == nullptr || ch < 0 || ch >= KDXT_MAX_CH) {
        _err("E02080826 kdxt_GetOutPan: parameter error");
        return 0;
    }
    return kdxt->outpan[ch];
}

int32_t KDXT_GetDefOutPan(KDXT_HANDLE kdxt, int32_t ch)
{
    return kdxt ? KDXSJD_GetDefPan(kdxt->sjd, ch) : KDXT_PAN_AUTO;
}

void kdxt_SendBalance(KDXT_HANDLE h) { KDXRNA_SetOutBalance(h->rna, kdxt_mono ? 0 : h->outbal); }

void KDXT_SetOutBalance(KDXT_HANDLE kdxt, int32_t bal)
{
    if (kdxt == nullptr) {
        _err("E02080870 kdxt_SetOutBalance: parameter error");
        return;
    }
    KDXCRS_Enter();
    kdxt->outbal = (int16_t)_clampPan(bal);
    kdxt_SendBalance(kdxt);
    KDXCRS_Leave();
}

int32_t KDXT_GetOutBalance(KDXT_HANDLE kdxt)
{
    if (kdxt == nullptr) {
        _err("E02080871 kdxt_GetOutBalance: parameter error");
        return 0;
    }
    return kdxt->outbal;
}

// Sends pan and balance again for every handle in use, as the switch takes effect only when they
// are sent. Handles created or changed later pick it up with their own next send.
void KDXT_SetOutputMono(int32_t sw)
{
    KDXCRS_Enter();
    kdxt_mono = sw;
    for (KDXT_OBJ& o : kdxt_obj) {
        if (!o.used)
            continue;
        for (int32_t ch = 0; ch < o.maxnch; ch++)
            kdxt_SendPan(&o, ch);
        kdxt_SendBalance(&o);
    }
    KDXCRS_Leave();
}

// Buffering.

static void _giveReload(KDXT_HANDLE h) { KDXSTM_SetBufSize(h->stm, h->reload * KDXT_SCT_LEN, h->ibufsize); }

void KDXT_SetReloadSct(KDXT_HANDLE kdxt, int32_t nsct)
{
    if (kdxt == nullptr) {
        _err("E02080839 kdxt_SetReloadSct: parameter error");
        return;
    }
    KDXCRS_Enter();
    kdxt->reload = (int16_t)nsct;
    _giveReload(kdxt);
    KDXCRS_Leave();
}

int32_t KDXT_GetReloadSct(KDXT_HANDLE kdxt) { return kdxt ? kdxt->reload : 0; }

void KDXT_SetReloadTime(KDXT_HANDLE kdxt, float seconds, int32_t nch, int32_t sfreq)
{
    if (kdxt == nullptr) {
        _err("E02080838 kdxt_SetReloadTime: parameter error");
        return;
    }
    int64_t smpl = (int64_t)(seconds * (float)sfreq);
    // Drops a partial block first, then counts bytes and whole sectors. Two seconds of stereo at
    // 48000 Hz are 96000 samples, 3000 blocks per channel, 108000 bytes and so 52 sectors.
    int64_t sct = smpl / KDXT_BLK_SMPL * KDXT_BLK_LEN * nch / KDXT_SCT_LEN;
    KDXCRS_Enter();
    // A time longer than the input buffer can hold is cut to the full buffer, since the reader
    // could never reach a higher level.
    kdxt->reload = (int16_t)(sct < kdxt->ibufsct ? sct : kdxt->ibufsct);
    _giveReload(kdxt);
    KDXCRS_Leave();
}

void KDXT_ResetReloadTime(KDXT_HANDLE kdxt)
{
    if (kdxt == nullptr) {
        _err("E03111501 kdxt_ResetReloadTime: parameter error");
        return;
    }
    KDXCRS_Enter();
    kdxt->reload = (int16_t)(kdxt->ibufsct * 85 / 100);
    _giveReload(kdxt);
    KDXCRS_Leave();
}

// Counts bytes. A missing joint counts as empty, which covers a handle without input and the
// second channel of a one-channel handle.
static int32_t _numData(SJ_HANDLE sj) { return sj ? sj->vtbl->GetNumData(sj, SJ_LIN_DATA) : 0; }

int32_t KDXT_GetNumSctIbuf(KDXT_HANDLE kdxt)
{
    if (kdxt == nullptr) {
        _err("E02080834 kdxt_GetNumSctIbuf: parameter error");
        return 0;
    }
    // Measures the current input joint, which may be a caller's own, and drops a partly filled
    // sector.
    return _numData(kdxt->sjin) / KDXT_SCT_LEN;
}

int32_t KDXT_GetNumSmplObuf(KDXT_HANDLE kdxt, int32_t ch)
{
    if (kdxt == nullptr || ch < 0) {
        _err("E02080837 kdxt_GetNumSmplObuf: parameter error");
        return 0;
    }
    // Samples are 16 bits, hence the halving. A channel above 1 gives 0 without an error, unlike a
    // negative one.
    return ch < KDXT_MAX_CH ? _numData(kdxt->sjo[ch]) / 2 : 0;
}

float KDXT_GetIbufRemainTime(KDXT_HANDLE kdxt)
{
    if (kdxt == nullptr) {
        _err("E02080835 kdxt_GetIbufRemainTime: parameter error");
        return -1.0f;
    }
    int32_t nch = KDXSJD_GetNumChan(kdxt->sjd);
    int32_t sfreq = KDXSJD_GetSfreq(kdxt->sjd);
    if (kdxt->stat < KDXT_STAT_PREP || kdxt->sjin == nullptr || nch <= 0 || sfreq <= 0)
        return 0.0f;
    // Bytes become blocks per channel, then samples, then seconds. Stereo data of 36000 bytes is
    // 1000 blocks or 32000 samples, about 0.67 seconds at 48000 Hz.
    float blocks = (float)_numData(kdxt->sjin) / (float)(nch * KDXT_BLK_LEN);
    return blocks * (float)KDXT_BLK_SMPL / (float)sfreq;
}

int32_t KDXT_IsIbufSafety(KDXT_HANDLE kdxt)
{
    if (kdxt == nullptr) {
        _err("E02080836 KDXT_IsIbufSafety: parameter error");
        return -1;
    }
    if (kdxt->sjin == nullptr)
        return 0;
    // The input counts as sufficient from the reload level upward, so a level of 17 sectors asks
    // for 34816 bytes. A null handle gives -1, which a plain truth test would take for yes.
    return _numData(kdxt->sjin) >= kdxt->reload * KDXT_SCT_LEN ? 1 : 0;
}

SJ_HANDLE KDXT_GetInputSj(KDXT_HANDLE kdxt)
{
    if (kdxt == nullptr) {
        _err("E02080833 kdxt_GetInputSj: parameter error");
        return nullptr;
    }
    return kdxt->sjin;
}

KDXSTM_HANDLE KDXT_GetStm(KDXT_HANDLE kdxt) { return kdxt ? kdxt->stm : nullptr; }

KDXRNA_HANDLE KDXT_GetRna(KDXT_HANDLE kdxt) { return kdxt ? kdxt->rna : nullptr; }

int32_t KDXT_GetStatRead(KDXT_HANDLE kdxt)
{
    if (kdxt == nullptr)
        return 0;
    // A seamless list is read through the reader held by its lsc object, so that one is asked in
    // this mode.
    KDXSTM_HANDLE stm = kdxt->pmode == KDXT_PMODE_SLFILE && kdxt->lsc ? kdxt->lsc->stm : kdxt->stm;
    return KDXSTM_GetReadFlg(stm);
}

int32_t KDXT_GetNumErr(KDXT_HANDLE kdxt) { return kdxt ? KDXSTM_GetNumErr(kdxt->stm) : 0; }

// State and stream information.

int32_t KDXT_GetStat(KDXT_HANDLE kdxt)
{
    if (kdxt == nullptr) {
        _err("E02080814 kdxt_GetStat: parameter error");
        return -1;
    }
    return kdxt->stat;
}

int32_t KDXT_IsCompleted(KDXT_HANDLE kdxt)
{
    if (kdxt == nullptr) {
        _err("E02080802 kdxt_IsCompleted: parameter error");
        return -1;
    }
    // Read once, so that the three comparisons judge the same state. State 4 does not count as
    // completed, because only decoding has ended there.
    int32_t s = kdxt->stat;
    return (s == KDXT_STAT_STOP || s == KDXT_STAT_PLAYEND || s == KDXT_STAT_ERROR) ? 1 : 0;
}

// A stream value once the header is known; 0 before.
static int32_t _streamValue(KDXT_HANDLE h, const char* msg, int32_t (*get)(KDXSJD_HANDLE))
{
    // The message comes from the caller so that each query reports its own error code. The decoder
    // is asked only from state 2 on, as its header values mean nothing earlier.
    if (h == nullptr) {
        _err(msg);
        return 0;
    }
    if (h->stat == KDXT_STAT_STOP || h->stat == KDXT_STAT_HDRDEC)
        return 0;
    return get(h->sjd);
}

int32_t KDXT_GetNumSmpl(KDXT_HANDLE kdxt)
{
    return _streamValue(kdxt, "E02080817 kdxt_GetNumSmpl: parameter error", KDXSJD_GetTotalNumSmpl);
}

int32_t KDXT_GetSfreq(KDXT_HANDLE kdxt)
{
    return _streamValue(kdxt, "E02080819 kdxt_GetSfreq: parameter error", KDXSJD_GetSfreq);
}

int32_t KDXT_GetNumChan(KDXT_HANDLE kdxt)
{
    return _streamValue(kdxt, "E02080820 kdxt_GetNumChan: parameter error", KDXSJD_GetNumChan);
}

int32_t KDXT_GetHdrLen(KDXT_HANDLE kdxt)
{
    return _streamValue(kdxt, "E02080822 kdxt_GetHdrLen: parameter error", KDXSJD_GetHdrLen);
}

int32_t KDXT_GetFmtBps(KDXT_HANDLE kdxt)
{
    return _streamValue(kdxt, "E02080821 kdxt_GetFmtBps: parameter error", KDXSJD_GetFmtBps);
}

int32_t KDXT_GetDecNumSmpl(KDXT_HANDLE kdxt)
{
    if (kdxt == nullptr) {
        _err("E02080818 kdxt_GetDecNumSmpl: parameter error");
        return 0;
    }
    // Not held back by the state, unlike the header values above, so it passes on whatever count
    // the decoder has.
    return KDXSJD_GetDecNumSmpl(kdxt->sjd);
}

int32_t KDXT_GetDecDtLen(KDXT_HANDLE kdxt)
{
    if (kdxt == nullptr) {
        _err("E04041901 kdxt_GetDecDtLen: parameter error");
        return 0;
    }
    return KDXSJD_GetDecDtLen(kdxt->sjd);
}

void KDXT_GetLpInfo(KDXT_HANDLE kdxt, int32_t* start, int32_t* end)
{
    // Either pointer may be null when that end is not wanted. A null handle or an undecoded header
    // gives 0 for both and raises no error.
    bool known = kdxt != nullptr && kdxt->stat >= KDXT_STAT_PREP;
    if (start)
        *start = known ? KDXSJD_GetLpStartPos(kdxt->sjd) : 0;
    if (end)
        *end = known ? KDXSJD_GetLpEndPos(kdxt->sjd) : 0;
}

const uint8_t* KDXT_GetDataId(KDXT_HANDLE kdxt) { return kdxt ? KDXSJD_GetDataId(kdxt->sjd) : nullptr; }

const uint8_t* KDXT_GetDataIdFromMem(const void* buf)
{
    if (buf == nullptr)
        return nullptr;
    int32_t len = 0;
    uint8_t id[16];
    int16_t vol, pan[2];
    // The length is fixed, so buf must have 2048 readable bytes. The id is decoded into a local
    // and copied only on success, so a failed call leaves the previous result in place.
    if (KDX_DecodeInfoAinf((const uint8_t*)buf, KDXT_DATAID_SCAN, &len, id, &vol, pan) != 0 || len <= 0)
        return nullptr;
    memcpy(kdxt_dataid, id, sizeof(kdxt_dataid));
    return kdxt_dataid;
}

int32_t KDXT_GetErrCode(KDXT_HANDLE kdxt)
{
    if (kdxt == nullptr) {
        _err("E02080843 kdxt_GetErrCode: parameter error");
        return -1;
    }
    return kdxt->errcode;
}

void KDXT_ClearErrCode(KDXT_HANDLE kdxt)
{
    if (kdxt == nullptr) {
        _err("E02080844 kdxt_ClearErrCode: parameter error");
        return;
    }
    KDXCRS_Enter();
    // The stall and starvation counts go back to 0 along with the code, so that old counts do not
    // carry over into the next error check.
    kdxt->errcode = KDXT_ERR_NONE;
    kdxt->lastdec = 0;
    kdxt->stallcnt = 0;
    kdxt->shortcnt = 0;
    KDXCRS_Leave();
}

int32_t KDXT_GetLpCnt(KDXT_HANDLE kdxt)
{
    if (kdxt == nullptr) {
        _err("E02080829 kdxt_GetLpCnt: parameter error");
        return -1;
    }
    return kdxt->lpcnt;
}

// Switches and callbacks of the decoder.

void KDXT_SetLnkSw(KDXT_HANDLE kdxt, int32_t sw)
{
    if (kdxt == nullptr)
        return;
    KDXCRS_Enter();
    // The record and the decoder are changed under one lock, so a pass never sees them disagree.
    kdxt->lnksw = (uint8_t)sw;
    KDXSJD_SetLnkSw(kdxt->sjd, sw);
    KDXCRS_Leave();
}

int32_t KDXT_GetLnkSw(KDXT_HANDLE kdxt) { return kdxt ? kdxt->lnksw : 0; }

void KDXT_SetAinfSw(KDXT_HANDLE kdxt, int32_t sw)
{
    // Only stores the switch. Volume and pan already sent stay in force until they are sent again.
    if (kdxt)
        kdxt->ainfsw = (uint8_t)sw;
}

int32_t KDXT_GetAinfSw(KDXT_HANDLE kdxt) { return kdxt ? kdxt->ainfsw : 0; }

void KDXT_EntryFltFunc(KDXT_HANDLE kdxt, KDXSJD_FLTFN fn, void* obj)
{
    if (kdxt)
        KDXSJD_EntryFltFunc(kdxt->sjd, fn, obj);
}

void KDXT_SetCbHdrDec(KDXT_HANDLE kdxt, KDXSJD_HDRFN fn, void* obj)
{
    if (kdxt)
        KDXSJD_SetCbHdrDec(kdxt->sjd, fn, obj);
}

void KDXT_SetCbDec(KDXT_HANDLE kdxt, KDXB_CBDECFN fn, void* obj)
{
    if (kdxt == nullptr) {
        _err("E04041902 KDXT_SetCbDec: parameter error");
        return;
    }
    KDXSJD_SetCbDec(kdxt->sjd, fn, obj);
}

void KDXT_SetDefFmt(KDXT_HANDLE kdxt, int32_t fmt)
{
    if (kdxt)
        KDXSJD_SetDefFmt(kdxt->sjd, fmt);
}

void KDXT_SetEndlessPlaySw(KDXT_HANDLE kdxt, int32_t sw)
{
    if (kdxt)
        KDXSJD_SetEndlessPlaySw(kdxt->sjd, sw);
}

int32_t KDXT_GetEndlessPlaySw(KDXT_HANDLE kdxt) { return kdxt ? KDXSJD_GetEndlessPlaySw(kdxt->sjd) : 0; }

int32_t KDXT_AdjustSmpl(KDXT_HANDLE kdxt, int32_t n) { return kdxt ? KDXSJD_AdjustSmpl(kdxt->sjd, n) : 0; }

// Takes no handle: the mode belongs to the decoder module, not to a single stream.
void KDXT_SetDecErrMode(int32_t mode) { KDXSJD_SetDecErrMode(mode); }

int32_t KDXT_GetDecErrMode(void) { return KDXSJD_GetDecErrMode(); }

void KDXT_EntryErrFunc(KELERR_CBFN fn, void* obj) { KDXERR_EntryErrFunc(fn, obj); }

// Output-channel controls.

void KDXT_Pause(KDXT_HANDLE kdxt, int32_t sw)
{
    if (kdxt == nullptr)
        return;
    KDXCRS_Enter();
    KDXRNA_Pause(kdxt->rna, sw);
    KDXCRS_Leave();
}

int32_t KDXT_GetStatPause(KDXT_HANDLE kdxt)
{
    if (kdxt == nullptr) {
        _err("E02080847 kdxt_GetStatPause: parameter error");
        return 0;
    }
    return KDXRNA_GetStatPause(kdxt->rna);
}

void KDXT_PauseAll(int32_t sw) { KDXRNA_PauseAll(sw); }

int32_t KDXT_GetStatPauseAll(void) { return KDXRNA_GetStatPauseAll(); }

void KDXT_SetTranspose(KDXT_HANDLE kdxt, int32_t semitones, int32_t cents)
{
    if (kdxt == nullptr) {
        _err("E2005111601 : NULL pointer is passed.");
        return;
    }
    KDXCRS_Enter();
    KDXRNA_SetTranspose(kdxt->rna, semitones, cents);
    KDXCRS_Leave();
}

void KDXT_GetTranspose(KDXT_HANDLE kdxt, int32_t* semitones, int32_t* cents)
{
    if (kdxt == nullptr) {
        _err("E2005111602 : NULL pointer is passed.");
        return;
    }
    KDXRNA_GetTranspose(kdxt->rna, semitones, cents);
}

void KDXT_SetSpeedRational(KDXT_HANDLE kdxt, int32_t num, int32_t den)
{
    if (kdxt == nullptr) {
        _err("E2005111601 : NULL pointer is passed.");
        return;
    }
    // A ratio with num 0 is accepted, but den must be at least 1 because it is the divisor.
    if (den <= 0 || num < 0) {
        _err("E2006110200: Invalid values.");
        return;
    }
    KDXCRS_Enter();
    KDXRNA_SetSpeedRational(kdxt->rna, num, den);
    KDXCRS_Leave();
}

// Other settings.

void KDXT_SetAutoRcvr(KDXT_HANDLE kdxt, int32_t mode)
{
    if (kdxt)
        kdxt->rcvrmode = (uint8_t)mode;
}

void KDXT_SetWaitPlayStart(KDXT_HANDLE kdxt, int32_t sw)
{
    if (kdxt == nullptr) {
        _err("E02080830 kdxt_SetWaitPlayStart: parameter error");
        return;
    }
    kdxt->waitply = (uint8_t)sw;
}

int32_t KDXT_IsReadyPlayStart(KDXT_HANDLE kdxt)
{
    if (kdxt == nullptr) {
        _err("E02080831 kdxt_IsReadyPlayStart: parameter error");
        return -1;
    }
    return kdxt->readyply;
}

void KDXT_SetTimeOfst(KDXT_HANDLE kdxt, int32_t ofst)
{
    if (kdxt)
        kdxt->timeofst = ofst;
}

int32_t KDXT_GetTimeOfst(KDXT_HANDLE kdxt) { return kdxt ? kdxt->timeofst : 0; }

void KDXT_TermSupply(KDXT_HANDLE kdxt)
{
    if (kdxt == nullptr)
        return;
    KDXCRS_Enter();
    KDXSJD_TermSupply(kdxt->sjd);
    KDXCRS_Leave();
}

// Stream utilities.

int32_t KDXT_IsHeader(const void* buf, int32_t len, int32_t* hdrlen)
{
    const uint8_t* p = (const uint8_t*)buf;
    // The two marker bytes are compared first, so most other data is turned away without decoding.
    // The length test must come before them, as both bytes are read.
    if (p == nullptr || len < 2 || p[0] != KDX_HDR_MAGIC0 || p[1] != KDX_HDR_MAGIC1)
        return 0;
    int32_t hl;
    uint8_t type, bits, blksize, nch;
    int32_t rate, total, blksmpl;
    if (KDX_DecodeInfo(p, len, &hl, &type, &bits, &blksize, &nch, &rate, &total, &blksmpl) != 0)
        return 0;
    // hdrlen is written only when the whole header decodes, so it keeps its old value on a result
    // of 0.
    if (hdrlen)
        *hdrlen = hl;
    return 1;
}

int32_t KDXT_IsEndcode(const void* buf, int32_t len, int32_t* n)
{
    // An end code shares the first marker byte with a header and differs in the second. On a match
    // n receives len itself, not a length read from the data.
    const uint8_t* p = (const uint8_t*)buf;
    if (p == nullptr || len < 2 || p[0] != KDX_HDR_MAGIC0 || p[1] != KDX_FTR_MAGIC1)
        return 0;
    if (n)
        *n = len;
    return 1;
}

// Zeroes whole blocks of one free chunk and passes them on; blocks written.
static int32_t _silenceChunk(SJ_HANDLE sj, int32_t blk, int32_t nbyte)
{
    SJ_CHUNK ck, used, rest;
    sj->vtbl->GetChunk(sj, SJ_LIN_FREE, nbyte, &ck);
    // The chunk is cut at the last whole block. With blocks of 36 bytes, a chunk of 100 gives 72
    // to fill and 28 go back to the free side, so the data never holds part of a block.
    SJ_SplitChunk(&ck, ck.len / blk * blk, &used, &rest);
    sj->vtbl->UngetChunk(sj, SJ_LIN_FREE, &rest);
    if (used.len > 0) {
        memset(used.data, 0, (size_t)used.len);
        sj->vtbl->PutChunk(sj, SJ_LIN_DATA, &used);
    }
    return used.len / blk;
}

int32_t KDXT_InsertSilence(KDXT_HANDLE kdxt, int32_t nch, int32_t nsmpl)
{
    if (kdxt == nullptr || kdxt->sjin == nullptr || nch <= 0 || nsmpl <= 0)
        return 0;
    KDXCRS_Enter();
    int32_t blk = nch * KDXT_BLK_LEN;
    // Rounds down to whole blocks: 1000 stereo samples become 31 blocks of 36 bytes, and the
    // result is 992.
    int32_t want = nsmpl / KDXT_BLK_SMPL;
    int32_t done = _silenceChunk(kdxt->sjin, blk, blk * want);
    // A ring hands out free space only up to its end, so a second try picks up what continues at
    // its start. If that is still too little, the result reports what did fit.
    if (done < want)
        done += _silenceChunk(kdxt->sjin, blk, blk * (want - done));
    KDXCRS_Leave();
    return done * KDXT_BLK_SMPL;
}

// The direct level, effect and filter calls have no effect here. KDXT_GetFx and KDXT_GetFilter
// leave the caller's variables untouched, so these need a value beforehand.
void KDXT_SetDrctLvl(KDXT_HANDLE, int32_t) {}

int32_t KDXT_GetDrctLvl(KDXT_HANDLE) { return 0; }

void KDXT_SetFx(KDXT_HANDLE, int32_t, int32_t, int32_t) {}

void KDXT_GetFx(KDXT_HANDLE, int32_t, int32_t*, int32_t*) {}

void KDXT_SetFilter(KDXT_HANDLE, int32_t, int32_t, int32_t) {}

void KDXT_GetFilter(KDXT_HANDLE, int32_t, int32_t*, int32_t*) {}
