// Demultiplexer unit: one pass reads packs, system and packet headers from the
// supply ring and copies each payload once, straight into its destination.
#include "middleware/movie/sfd_mps.h"

#include <cstring>

#include "middleware/movie/sfd_hds.h"
#include "middleware/movie/sfd_ply.h"
#include "middleware/movie/sfd_see.h"
#include "middleware/movie/sfd_uo.h"

// Splits the multiplexed supply stream into audio, video and user data. Each server call repeats a
// step: take the readable window, decode the headers at its start, route the payload, then release
// the consumed bytes from the supply ring. A step that consumes nothing ends the pass, and the
// same bytes are decoded again on the next call, so a full output or a partial packet just waits.
// Channel choice, lowest PTS values and byte counts live in the handle's work area. While the
// player prepares, the unit also fills the movie information and the seek record, which a later
// seek restores.
static_assert(sizeof(SfdMpsWork) <= SFD_MPS_WORK_WORDS * 4, "demultiplexer work fits the handle");
static_assert(MPS_CalcWorkSize(SFD_MAX_HN) <= SFMPS_LIBWORK_SIZE, "decoder library work fits");

// Words of the seek record's demultiplexer information after valid, rate and fixed flag.
enum { SFMPS_SEEK_NVID, SFMPS_SEEK_NAUD, SFMPS_SEEK_VPTS_LO, SFMPS_SEEK_VPTS_HI, SFMPS_SEEK_APTS_LO,
       SFMPS_SEEK_APTS_HI, SFMPS_SEEK_FIRST_VCH, SFMPS_SEEK_FIRST_ACH };

// One area serves the decoder library for all handles; the word type gives it 4-byte alignment.
static uint32_t sfmps_libwork[SFMPS_LIBWORK_SIZE / 4];

static SfdMpsWork* _sfmpsWork(SFD_HANDLE hn) {
    return (SfdMpsWork*)hn->mps_work;
}

// Goes through unsigned types so that a negative high word is not shifted as a signed value. For
// example, lo 0xFFFFFFFF with hi 0x7FFFFFFF gives the largest int64, used here as "no PTS yet".
static int64_t _sfmpsJoin(uint32_t lo, int32_t hi) {
    return (int64_t)(((uint64_t)(uint32_t)hi << 32) | lo);
}

static void _sfmpsErrFn(void* obj, int code) {
    SFLIB_SetErr((SFD_HANDLE)obj, code);
}

int32_t SFMPS_Init(SFD_HANDLE, intptr_t, intptr_t, intptr_t) {
    if (MPS_Init(SFD_MAX_HN, sfmps_libwork) != 0)
        return SFLIB_SetErr(nullptr, (int32_t)SFMPS_ERR_INIT);
    return 0;
}

int32_t SFMPS_Finish(SFD_HANDLE, intptr_t, intptr_t, intptr_t) {
    MPS_Finish();
    return 0;
}

// The start values matter to later comparisons. The lowest-PTS fields start at the int64 maximum
// so that the first real PTS replaces them, and the last channels start at 0x7FFFFFFF so that the
// first packet passes the "lower than the last channel" test. A channel of -1 means none chosen,
// and pad_allow of -1 means no end code padding is being tracked.
static void _sfmpsInitWork(SfdMpsWork* w) {
    memset(w, 0, sizeof(*w));
    w->apts_all_lo = w->apts_run_lo = 0xFFFFFFFFu;
    w->apts_all_hi = w->apts_run_hi = 0x7FFFFFFF;
    w->last_vch = w->last_ach = 0x7FFFFFFF;
    w->first_vch = w->first_ach = -1;
    w->sel_vch = w->sel_ach = -1;
    w->pad_allow = -1;
}

// Clears the read-pack callback, so SFD_SetCbReadPackFn has to be called after creation. If the
// error callback cannot be set, the decoder is destroyed and its handle nulled, which makes a
// later SFMPS_Destroy do nothing.
int32_t SFMPS_Create(SFD_HANDLE hn, intptr_t, intptr_t, intptr_t) {
    SfdMpsWork* w = _sfmpsWork(hn);
    _sfmpsInitWork(w);
    hn->tr[SFD_TRSLOT_DEMUX].work = w;
    hn->readpack_fn = nullptr;
    hn->readpack_obj = nullptr;
    w->mps = MPS_Create();
    if (w->mps == nullptr)
        return SFLIB_SetErr(hn, (int32_t)SFMPS_ERR_CREATE);
    if (MPS_SetErrFn(w->mps, _sfmpsErrFn, hn) != 0) {
        MPS_Destroy(w->mps);
        w->mps = nullptr;
        return SFLIB_SetErr(hn, (int32_t)SFMPS_ERR_ERRFN);
    }
    return 0;
}

// The decoder handle is nulled even when its destruction reports an error, so a second call
// returns 0.
int32_t SFMPS_Destroy(SFD_HANDLE hn, intptr_t, intptr_t, intptr_t) {
    SfdMpsWork* w = _sfmpsWork(hn);
    if (w->mps == nullptr)
        return 0;
    int ret = MPS_Destroy(w->mps);
    w->mps = nullptr;
    return ret != 0 ? SFLIB_SetErr(hn, (int32_t)SFMPS_ERR_DESTROY) : 0;
}

int32_t SFMPS_RequestStop(SFD_HANDLE, intptr_t, intptr_t, intptr_t) {
    return 0;
}

int32_t SFMPS_Start(SFD_HANDLE, intptr_t, intptr_t, intptr_t) {
    return 0;
}

int32_t SFMPS_Stop(SFD_HANDLE, intptr_t, intptr_t, intptr_t) {
    return 0;
}

int32_t SFMPS_Pause(SFD_HANDLE, intptr_t, intptr_t, intptr_t) {
    return 0;
}

static int32_t _sfmpsNoAccess(SFD_HANDLE hn) {
    return SFLIB_SetErr(hn, (int32_t)SFMPS_ERR_BUFACCESS);
}

int32_t SFMPS_GetWrite(SFD_HANDLE hn, intptr_t, intptr_t, intptr_t) {
    return _sfmpsNoAccess(hn);
}

int32_t SFMPS_AddWrite(SFD_HANDLE hn, intptr_t, intptr_t, intptr_t) {
    return _sfmpsNoAccess(hn);
}

int32_t SFMPS_GetRead(SFD_HANDLE hn, intptr_t, intptr_t, intptr_t) {
    return _sfmpsNoAccess(hn);
}

int32_t SFMPS_AddRead(SFD_HANDLE hn, intptr_t, intptr_t, intptr_t) {
    return _sfmpsNoAccess(hn);
}

// The seek record whose demultiplexer part applies: only the first of
// concatenated files fills or uses it.
static SfdSeekRec* _sfmpsSeekRec(SFD_HANDLE hn) {
    SfdSeekRec* r = (SfdSeekRec*)hn->seek;
    return r != nullptr && _sfmpsWork(hn)->concat_cnt == 0 ? r : nullptr;
}

// Restores what the start of the file taught an earlier pass, since playback after a seek does not
// read it again. The saved system headers go through the decoder to bring back the stream bounds,
// then the first channels, the video PTS base and the lowest audio PTS are taken from the record.
// apts_run is left alone, because _sfmpsPrepare compares this run's own lowest PTS with the
// recorded one.
int32_t SFMPS_Seek(SFD_HANDLE hn, intptr_t, intptr_t, intptr_t) {
    SfdMpsWork* w = _sfmpsWork(hn);
    SfdSeekRec* r = _sfmpsSeekRec(hn);
    if (r == nullptr || !r->mps.valid)
        return 0;
    SFHDS_ReprocessHdr(hn);
    const SfdSeekMpsHdr* h = &r->mps_hdr;
    int32_t lens[2] = {h->vlen, h->alen};
    const uint8_t* hdrs[2] = {h->vhdr, h->ahdr};
    for (int i = 0; i < 2; i++) {
        int used, kinds;
        // Limits the stored length to 0..SFD_SEEK_SYSHD_MAX so that decoding stays inside the
        // header copy; a length of 0 skips that header.
        int32_t len = lens[i] < 0 ? 0 : lens[i] > SFD_SEEK_SYSHD_MAX ? SFD_SEEK_SYSHD_MAX : lens[i];
        if (len > 0 && MPS_DecHd(w->mps, hdrs[i], len, &used, &kinds) != 0)
            return SFLIB_SetErr(hn, (int32_t)SFMPS_ERR_SEEK);
    }
    const int32_t* u = r->mps.unit;
    w->first_vch = u[SFMPS_SEEK_FIRST_VCH];
    w->first_ach = u[SFMPS_SEEK_FIRST_ACH];
    hn->tim.vpts_base = _sfmpsJoin((uint32_t)u[SFMPS_SEEK_VPTS_LO], u[SFMPS_SEEK_VPTS_HI]);
    w->apts_all_lo = (uint32_t)u[SFMPS_SEEK_APTS_LO];
    w->apts_all_hi = u[SFMPS_SEEK_APTS_HI];
    return 0;
}

// Sends one stream id to a joint of the caller's, ahead of the normal routing; a null joint brings
// the normal routing back. Ids outside SFMPS_ELEM_FIRST..0xFF are ignored with result 0. The
// callback and its object are kept once per handle, so the latest call sets them for all
// redirected ids.
int32_t SFD_SetElementOutSj(SFD_HANDLE hn, int32_t stmid, SJ_HANDLE sj, SfdElemFn fn, void* obj) {
    if (SFLIB_CheckHn(hn) != 0)
        return SFLIB_SetErr(nullptr, (int32_t)SFMPS_ERR_HN_SETELEMENTOUTSJ);
    if (stmid < SFMPS_ELEM_FIRST || stmid > 0xFF)
        return 0;
    SfdMpsWork* w = _sfmpsWork(hn);
    w->elem_sj[stmid - SFMPS_ELEM_FIRST] = sj;
    w->elem_fn = fn;
    w->elem_obj = obj;
    return 0;
}

void SFD_SetCbReadPackFn(SFD_HANDLE hn, SfdReadPackFn fn, void* obj) {
    if (hn == nullptr)
        return;
    hn->readpack_fn = fn;
    hn->readpack_obj = obj;
}

int32_t SFD_GetVideoCh(SFD_HANDLE hn) {
    return SFLIB_CheckHn(hn) == 0 ? _sfmpsWork(hn)->sel_vch : -1;
}

int32_t SFD_GetAudioCh(SFD_HANDLE hn) {
    return SFLIB_CheckHn(hn) == 0 ? _sfmpsWork(hn)->sel_ach : -1;
}

int32_t SFMPS_GetConcatCnt(SFD_HANDLE hn) {
    return _sfmpsWork(hn)->concat_cnt;
}

int64_t SFMPS_GetPtsOffset(SFD_HANDLE hn) {
    const SfdMpsWork* w = _sfmpsWork(hn);
    return _sfmpsJoin(w->pts_off_lo, w->pts_off_hi);
}

// The largest bound (word 2 audio, word 3 video) over the decoder's three
// system-header slots; -1 while none is stored.
static int32_t _sfmpsMaxBound(SfdMpsWork* w, int word) {
    int32_t best = -1;
    for (int slot = 0; slot < 3; slot++) {
        int v[8];
        if (MPS_GetSysHd(w->mps, v, slot) == 0 && v[word] > best)
            best = v[word];
    }
    return best;
}

// Copies n bytes into a joint as one or two chunks; 1 done, 0 no room.
static int32_t _sfmpsJointCopy(SJ_HANDLE sj, const char* src, int32_t n) {
    const SJ_IF* vt = sj->vtbl;
    if (vt->GetNumData(sj, SJ_LIN_FREE) < n)
        return 0;
    SJ_CHUNK ck;
    vt->GetChunk(sj, SJ_LIN_FREE, n, &ck);
    if (ck.len <= 0)
        return 0;
    int32_t done = ck.len < n ? ck.len : n;
    memcpy(ck.data, src, done);
    vt->PutChunk(sj, SJ_LIN_DATA, &ck);
    if (done < n) {
        vt->GetChunk(sj, SJ_LIN_FREE, n - done, &ck);
        int32_t rest = ck.len < n - done ? ck.len : n - done;
        if (rest > 0) {
            memcpy(ck.data, src + done, rest);
            vt->PutChunk(sj, SJ_LIN_DATA, &ck);
        }
    }
    return 1;
}

// Copies a payload into a byte ring, queueing its PTS at the write address
// when the ring is the video buffer.
static int32_t _sfmpsBufCopy(SFD_HANDLE hn, int32_t b, const char* src, int32_t n, uint32_t pts_lo, int32_t pts_hi) {
    if (b == SFD_BUF_NONE)
        return 1;
    SfdRingWnd wnd;
    int32_t ret = SFBUF_RingGetWrite(hn, b, &wnd);
    if (ret != 0)
        return ret;
    if (wnd.len1 + wnd.len2 < n)
        return 0;
    // A negative high word means the packet carries no PTS. The queue is checked before any byte
    // is copied: if it is full the whole packet waits, which keeps the PTS and its data together.
    if (b == SFD_BUF_VIDEO && pts_hi >= 0) {
        if (SFPTS_IsPtsQueFull(hn, b))
            return 0;
        SfdPtsEntry e = {_sfmpsJoin(pts_lo, pts_hi), wnd.ptr1, n};
        int32_t full;
        ret = SFPTS_WritePtsQue(hn, b, &e, &full);
        if (ret != 0)
            return ret;
    }
    // The window may wrap: with n = 100 and len1 = 70, 70 bytes go to ptr1 and 30 to ptr2. The
    // commit comes after both copies, so a reader does not see unwritten bytes.
    int32_t first = n < wnd.len1 ? n : wnd.len1;
    memcpy(wnd.ptr1, src, first);
    if (n > first)
        memcpy(wnd.ptr2, src + first, n - first);
    ret = SFBUF_RingAddWrite(hn, b, n);
    return ret != 0 ? ret : 1;
}

// Whether a channel starts a new cycle of channels.
static int _sfmpsCycleStart(SFD_HANDLE hn, int32_t ch, int32_t first, int32_t last) {
    return hn->cond[SFMPS_COND_CYCLE_ORDER] == 0 ? ch == first : ch < last;
}

static void _sfmpsLowerPts(uint32_t* lo, int32_t* hi, uint32_t pts_lo, int32_t pts_hi) {
    if (_sfmpsJoin(pts_lo, pts_hi) < _sfmpsJoin(*lo, *hi)) {
        *lo = pts_lo;
        *hi = pts_hi;
    }
}

// Keeps one audio channel and drops the others by returning 1, which counts them as consumed. The
// first channel seen is chosen by default, and a requested channel takes over at the start of a
// channel cycle.
static int32_t _sfmpsCopyAudio(SFD_HANDLE hn, int32_t ch, const char* src, int32_t n, uint32_t pts_lo,
                               int32_t pts_hi) {
    if (hn->cond[SFD_COND_APLAY] == 0)
        return 1;
    SfdMpsWork* w = _sfmpsWork(hn);
    if (w->sel_ach == -1)
        w->sel_ach = ch;
    if (w->first_ach == -1)
        w->first_ach = ch;
    int32_t req = hn->cond[SFMPS_COND_AUDIO_CH];
    if (req != -1 && _sfmpsCycleStart(hn, ch, w->first_ach, w->last_ach))
        w->sel_ach = req;
    w->last_ach = ch;
    if (ch != w->sel_ach)
        return 1;
    // Runs before the copy, so a packet that has to wait passes here again; taking a minimum twice
    // changes nothing. The "all" value can be restored by a seek, while the "run" value covers
    // just the data read since creation.
    if (pts_hi >= 0) {
        _sfmpsLowerPts(&w->apts_all_lo, &w->apts_all_hi, pts_lo, pts_hi);
        _sfmpsLowerPts(&w->apts_run_lo, &w->apts_run_hi, pts_lo, pts_hi);
    }
    return _sfmpsBufCopy(hn, hn->tr[SFD_TRSLOT_DEMUX].out_buf[1], src, n, pts_lo, pts_hi);
}

// Tests for an MPEG sequence header (0xB3) or group of pictures (0xB8) start code at the very
// start of the payload.
static int _sfmpsIsSeqOrGop(const char* src, int32_t n) {
    static const uint8_t sc[3] = {0x00, 0x00, 0x01};
    return n >= 4 && memcmp(src, sc, 3) == 0 && ((uint8_t)src[3] == 0xB3 || (uint8_t)src[3] == 0xB8);
}

static int32_t _sfmpsCopyVideo(SFD_HANDLE hn, int32_t ch, const char* src, int32_t n, uint32_t pts_lo,
                               int32_t pts_hi) {
    if (hn->cond[SFD_COND_VPLAY] == 0)
        return 1;
    SfdMpsWork* w = _sfmpsWork(hn);
    // The channel is settled on the first video packet. Under rule 2 with more than one video
    // stream announced it is channel 2, even if this packet belongs to another channel; otherwise
    // it is this packet's channel.
    if (w->sel_vch == -1) {
        int32_t sel = ch;
        if (hn->cond[SFMPS_COND_VIDEO_CH_RULE] == 2 && _sfmpsMaxBound(w, 3) > 1)
            sel = 2;
        w->sel_vch = sel;
        int v[8];
        if (MPS_GetSysHd(w->mps, v, 1) == 0 && v[3] == -1)
            SFSET_SetCond(hn, SFMPS_COND_NO_VSYSHD, 1);
    }
    if (w->first_vch == -1)
        w->first_vch = ch;
    // A channel change waits for a cycle start whose payload begins with a sequence or group
    // header, so the decoder is not switched in the middle of a picture group.
    int32_t req = hn->cond[SFMPS_COND_VIDEO_CH];
    if (req != -1 && req != w->sel_vch && _sfmpsCycleStart(hn, ch, w->first_vch, w->last_vch) &&
        _sfmpsIsSeqOrGop(src, n))
        w->sel_vch = req;
    w->last_vch = ch;
    if (ch != w->sel_vch)
        return 1;
    return _sfmpsBufCopy(hn, hn->tr[SFD_TRSLOT_DEMUX].out_buf[0], src, n, pts_lo, pts_hi);
}

// Copies into a user channel; a channel without joint drops the data.
static int32_t _sfmpsCopyUser(SFD_HANDLE hn, int32_t ch, const char* src, int32_t n) {
    int32_t b = hn->tr[SFD_TRSLOT_DEMUX].out_buf[2];
    SfdUoChannel uc;
    if (b == SFD_BUF_NONE || !SFUO_GetChannel(hn, b, ch, &uc) || uc.sj == nullptr)
        return 1;
    int32_t ret = _sfmpsJointCopy(uc.sj, src, n);
    if (ret == 1) {
        if (uc.fn1 != nullptr)
            uc.fn1(hn, ch);
        if (uc.fn2 != nullptr)
            uc.fn2(uc.obj2, ch);
    }
    return ret;
}

enum { SFMPS_HDR_BEFORE = 18 };

// A payload that SFHDS_SetHdr accepts is consumed as a header. When that sets done, user channel 0
// also gets the payload together with the 18 bytes ahead of it, so these must lie in the window;
// _sfmpsHdrInWindow checks this before the call. Other private data goes to its own user channel.
static int32_t _sfmpsCopyPrivate(SFD_HANDLE hn, int32_t ch, const char* src, int32_t n, uint32_t, int32_t) {
    int32_t done = 0;
    if (SFHDS_SetHdr(hn, ch, src, n, &done)) {
        if (done)
            _sfmpsCopyUser(hn, 0, src - SFMPS_HDR_BEFORE, n + SFMPS_HDR_BEFORE);
        return 1;
    }
    return _sfmpsCopyUser(hn, ch, src, n);
}

static int32_t _sfmpsCopyPadding(SFD_HANDLE, int32_t, const char*, int32_t, uint32_t, int32_t) {
    return 1;
}

// Indexed by the packet kind from the decoder, so the order has to match the MPS_PKET values.
// _sfmpsRoutePacket checks the range before it indexes.
const SfmpsCopyFn sfmps_CopyPketFn[4] = {_sfmpsCopyAudio, _sfmpsCopyVideo, _sfmpsCopyPrivate, _sfmpsCopyPadding};

// Once all three outputs carry the flag, SFMPS_ExecServer returns at once on later calls.
static void _sfmpsTermOutputs(SFD_HANDLE hn) {
    SfdTrSlot* tr = &hn->tr[SFD_TRSLOT_DEMUX];
    SFTRN_SetTermFlg(hn, SFD_TRSLOT_DEMUX, 1);
    for (int i = 0; i < 3; i++)
        SFBUF_SetTermFlg(hn, tr->out_buf[i], 1);
}

// Terminates the outputs once the supply has ended; 1 when it has.
static int _sfmpsChkSupplyEnd(SFD_HANDLE hn) {
    if (!SFBUF_GetTermFlg(hn, hn->tr[SFD_TRSLOT_DEMUX].in_buf))
        return 0;
    _sfmpsTermOutputs(hn);
    return 1;
}

// The position in the record is the total consumed by earlier steps. SFMPS_ExecServer adds the
// current step's bytes after the step returns, so they are not included yet.
static void _sfmpsPesFwd(void* obj, int stmid, uint32_t pts_lo, int32_t pts_hi) {
    SFD_HANDLE hn = (SFD_HANDLE)obj;
    const SfdFlowCnt* f = &hn->plyinf.flow[0];
    SfdPesRec rec = {stmid & 0xFF, pts_lo, pts_hi, f->out_lo, f->out_hi};
    if (hn->cb.pes_fn != nullptr)
        hn->cb.pes_fn(hn->cb.pes_obj, &rec);
}

// Whether the ring's storage ends at p with nothing behind it to read on.
static int _sfmpsAtStorageEnd(SFD_HANDLE hn, int32_t b, const char* p) {
    const SfdBufRec* rec = &hn->buf[b];
    const SfdSupply* sup = &rec->u.ring.supply;
    if (sup->buf == nullptr || p != sup->buf + sup->bufsize)
        return 0;
    return rec->kind == SFBUF_KIND_RING_WAIT || sup->xtrsize == 0;
}

// Bytes to skip from the read position to the next pack, packet or end code.
static int32_t _sfmpsGarbage(SFD_HANDLE hn, int32_t b, const char* p, int32_t len) {
    int32_t pack = hn->cp.pack_size;
    if (pack > 0 && len >= pack + 3) {
        int32_t i = 0;
        while (i < pack && p[i] == 0)
            i++;
        if (i == pack)
            return pack;
    }
    int32_t s = 0;
    while (len - s > 3) {
        int kind = MPS_CheckDelim((const unsigned char*)p + s);
        if (kind == MPS_DELIM_PACK || kind == MPS_DELIM_PACKET || kind == MPS_DELIM_END)
            break;
        s++;
    }
    if (len - s >= 1 && len - s <= 3 && _sfmpsAtStorageEnd(hn, b, p + len))
        s = len;
    return s;
}

// Splits skipped bytes into those the padding allowance after an end code
// covers and those counted as skipped.
static int32_t _sfmpsCountSkip(SFD_HANDLE hn, SfdMpsWork* w, int32_t s) {
    if (w->pad_allow == -1)
        return s;
    int32_t room = hn->cp.pack_size - w->pad_allow;
    int32_t covered = room <= 0 ? 0 : room < s ? room : s;
    w->pad_allow += s;
    return s - covered;
}

// Keeps the start of the first video or audio system header for a seek.
static void _sfmpsKeepSysHd(SFD_HANDLE hn, SfdMpsWork* w, const char* p, int32_t len) {
    SfdSeekRec* r = _sfmpsSeekRec(hn);
    if (r == nullptr || r->mps.valid)
        return;
    int v[8];
    if (MPS_GetLastSysHd(w->mps, v) != 0)
        return;
    int32_t n = len < SFMPS_SYSHD_COPY ? len : SFMPS_SYSHD_COPY;
    if (v[3] >= 1) {
        memcpy(r->mps_hdr.vhdr, p, n);
        r->mps_hdr.vlen = n;
    } else if (v[2] >= 1) {
        memcpy(r->mps_hdr.ahdr, p, n);
        r->mps_hdr.alen = n;
    }
}

// Whether the pack and packet headers before a private payload lie in the
// window, as the SFD header check reads them.
static int _sfmpsHdrInWindow(const char* p, const char* payload) {
    static const uint8_t pket2[4] = {0x00, 0x00, 0x01, 0xBF};
    intptr_t before = payload - p;
    return before >= 20 || (before >= SFMPS_HDR_BEFORE && memcmp(payload - 6, pket2, 4) == 0);
}

// Routes one decoded packet; sets *consumed, returns 0 or an error code.
static int32_t _sfmpsRoutePacket(SFD_HANDLE hn, SfdMpsWork* w, const char* p, int32_t len, int32_t used,
                                 int32_t* consumed) {
    int v[10];
    if (MPS_GetPketHd(w->mps, v) != 0)
        return SFLIB_SetErr(hn, (int32_t)SFMPS_ERR_PKETHD);
    int32_t id = v[4], kind = v[5], ch = v[6], n = v[9];
    if (id < SFMPS_ELEM_FIRST || id > 0xFF)
        return SFLIB_SetErr(hn, (int32_t)SFMPS_ERR_STMID);
    if (kind < 0 || kind > MPS_PKET_PADDING)
        return SFLIB_SetErr(hn, (int32_t)SFMPS_ERR_KIND);
    if (n < 0)
        return SFLIB_SetErr(hn, (int32_t)SFMPS_ERR_PAYLOAD);
    if (n == 0) {
        *consumed = used;
        w->pad_allow = -1;
        return 0;
    }
    // The payload must lie complete in the first part of the window. If it does not, the packet
    // waits for more data, or the outputs are terminated when the supply has already ended.
    if (n > len - used) {
        _sfmpsChkSupplyEnd(hn);
        w->pad_allow = -1;
        return 0;
    }
    const char* payload = p + used;
    int32_t r;
    // A joint set by SFD_SetElementOutSj comes first. Private data whose headers are not in the
    // window skips the header check, which would read ahead of the window, and goes straight to
    // the user channel.
    SJ_HANDLE sj = w->elem_sj[id - SFMPS_ELEM_FIRST];
    if (sj != nullptr) {
        r = _sfmpsJointCopy(sj, payload, n);
        if (r == 1 && w->elem_fn != nullptr)
            w->elem_fn(w->elem_obj, id);
    } else if (kind == MPS_PKET_PRIVATE && !_sfmpsHdrInWindow(p, payload)) {
        r = _sfmpsCopyUser(hn, ch, payload, n);
    } else {
        r = sfmps_CopyPketFn[kind](hn, ch, payload, n, (uint32_t)v[0], v[1]);
    }
    w->pad_allow = -1;
    // With r = 0 the destination had no room: nothing is consumed and the same packet is decoded
    // again on the next pass.
    if (r == 1)
        *consumed = used + n;
    else if (r != 0)
        return r;
    return 0;
}

// Decides whether the supply has brought enough data to declare the outputs
// prepared, and what the movie information learns while preparing.
static void _sfmpsPrepare(SFD_HANDLE hn, SfdMpsWork* w) {
    SfdTrSlot* tr = &hn->tr[SFD_TRSLOT_DEMUX];
    int32_t in = tr->in_buf;
    int32_t nv = _sfmpsMaxBound(w, 3), na = _sfmpsMaxBound(w, 2);
    if (nv >= 0)
        w->nstm_video = nv;
    if (na >= 0)
        w->nstm_audio = na;
    int any_prep = 0;
    for (int i = 0; i < 3; i++)
        any_prep |= SFBUF_GetPrepFlg(hn, tr->out_buf[i]) != 0;
    // Runs until one output is marked prepared. The amount asked for is lowered to the supply
    // buffer's size, so that a small buffer can still reach it: an amount of 200000 with a buffer
    // of 100000 becomes 100000.
    if (!any_prep && SFBUF_GetPrepFlg(hn, in)) {
        int32_t amount = hn->cond[SFMPS_COND_PREP_AMOUNT];
        int32_t size = hn->cp.bufsize[SFD_BUF_SYSTEM];
        if (size <= 0)
            size = SFBUF_GetRingBufSiz(hn, in);
        if (size > 0 && size < amount)
            amount = size;
        if (SFBUF_GetWTot(hn, in) >= amount)
            for (int i = 0; i < 3; i++)
                SFBUF_SetPrepFlg(hn, tr->out_buf[i], 1);
    }
    int v[8];
    if (MPS_GetPackHd(w->mps, v) == 0 && v[3] > 0)
        hn->mvinf.mux_rate = v[3];
    if (MPS_GetSysHd(w->mps, v, 1) == 0 && v[4] != -1)
        hn->mvinf.fixed = v[4];
    if (hn->mvinf.nstm_audio == -1)
        hn->mvinf.nstm_audio = w->nstm_audio;
    if (hn->mvinf.nstm_video == -1)
        hn->mvinf.nstm_video = w->nstm_video;

    // Switches audio off when no audio stream was announced, no audio byte was written and the
    // video output is already prepared. The next test does the same for video, with the audio
    // output as its witness.
    if (hn->cond[SFD_COND_APLAY] != 0 && hn->cond[SFMPS_COND_AUDIO_OFF] != 0 &&
        SFBUF_GetWTot(hn, SFD_BUF_AUDIO) == 0 && w->nstm_audio == 0 && SFTRN_GetPrepFlg(hn, SFD_TRSLOT_VOUT))
        SFSET_SetCond(hn, SFD_COND_APLAY, 0);
    if (hn->cond[SFD_COND_VPLAY] != 0 && hn->cond[SFMPS_COND_VIDEO_OFF] != 0 &&
        SFBUF_GetWTot(hn, SFD_BUF_VIDEO) == 0 && w->nstm_video == 0 && SFTRN_GetPrepFlg(hn, SFD_TRSLOT_AOUT))
        SFSET_SetCond(hn, SFD_COND_VPLAY, 0);

    // Nothing more can be worked out until this run has seen an audio PTS, which shows as apts_run
    // having left its start value.
    SfdSeekRec* r = _sfmpsSeekRec(hn);
    if (r == nullptr || (w->apts_run_lo == 0xFFFFFFFFu && w->apts_run_hi == 0x7FFFFFFF))
        return;
    int32_t* u = r->mps.unit;
    // How far this run's audio lies from the recorded start: a recorded PTS of 9000 and a run
    // beginning at 459000 give an offset of 450000.
    int64_t off = _sfmpsJoin(w->apts_run_lo, w->apts_run_hi) -
                  _sfmpsJoin((uint32_t)u[SFMPS_SEEK_APTS_LO], u[SFMPS_SEEK_APTS_HI]);
    w->pts_off_lo = (uint32_t)off;
    w->pts_off_hi = (int32_t)(off >> 32);
    if (r->mps.valid)
        return;
    // MPEG gives the mux rate in units of 50 bytes per second, so 3528 becomes 176400 bytes per
    // second.
    r->mps.rate = hn->mvinf.mux_rate * 50;
    r->mps.word = hn->mvinf.fixed;
    u[SFMPS_SEEK_NVID] = w->nstm_video;
    u[SFMPS_SEEK_NAUD] = w->nstm_audio;
    u[SFMPS_SEEK_VPTS_LO] = (int32_t)(uint32_t)hn->tim.vpts_base;
    u[SFMPS_SEEK_VPTS_HI] = (int32_t)(hn->tim.vpts_base >> 32);
    u[SFMPS_SEEK_APTS_LO] = (int32_t)w->apts_all_lo;
    u[SFMPS_SEEK_APTS_HI] = w->apts_all_hi;
    u[SFMPS_SEEK_FIRST_VCH] = w->first_vch;
    u[SFMPS_SEEK_FIRST_ACH] = w->first_ach;
    // Set last, when all fields are filled. It stops further changes to the record and allows
    // SFMPS_Seek to use it.
    r->mps.valid = 1;
}

// One step of the pass over the readable window; sets the bytes consumed and
// counted as skipped. 1 to go on, 0 to end the pass; *result gets an error.
static int _sfmpsStep(SFD_HANDLE hn, SfdMpsWork* w, int32_t* consumed, int32_t* skipped, int32_t* result) {
    SfdTrSlot* tr = &hn->tr[SFD_TRSLOT_DEMUX];
    int32_t in = tr->in_buf;
    *consumed = *skipped = 0;
    SfdRingWnd wnd;
    int32_t ret = SFBUF_RingGetRead(hn, in, &wnd);
    if (ret != 0) {
        *result = ret;
        return 0;
    }
    // Headers and payloads are read from the first part of the window alone; the total with the
    // wrapped part serves to tell whether more data is held at all.
    const char* p = wnd.ptr1;
    int32_t len = wnd.len1, total = wnd.len1 + wnd.len2;

    // Calls back once at each SFMPS_READPACK boundary of the consumed count. The mask works
    // because that size is a power of two, and last_pack prevents a repeat when a step has to wait
    // at the same address.
    if (len >= SFMPS_READPACK && p != w->last_pack && (w->consumed & (SFMPS_READPACK - 1)) == 0) {
        if (hn->readpack_fn != nullptr)
            hn->readpack_fn(hn->readpack_obj, p, len);
        w->last_pack = p;
    }
    int kind = len >= 4 ? MPS_CheckDelim((const unsigned char*)p) : 0;
    // The position just behind the 4-byte code is recorded for the first end code only. Unless one
    // of the skip settings is on, the end code finishes all outputs here.
    if (kind == MPS_DELIM_END) {
        if (tr->stm_pos == -1)
            tr->stm_pos = SFBUF_GetRTot(hn, in) + 4;
        if (!SFCON_IsEndcodeSkip(hn) && !SFCON_IsSystemEndcodeSkip(hn)) {
            _sfmpsTermOutputs(hn);
            return 0;
        }
    }
    if (total < 4 && _sfmpsChkSupplyEnd(hn))
        return 0;
    // A pack or packet header is not decoded until SFMPS_WAIT_BYTES lie in one piece, so that it
    // is not cut short; if the supply has ended, the outputs are terminated instead.
    if (len < SFMPS_WAIT_BYTES && (kind == MPS_DELIM_PACK || kind == MPS_DELIM_PACKET)) {
        _sfmpsChkSupplyEnd(hn);
        return 0;
    }
    int starts = len > 3 && kind != 0;
    // The callbacks are handed over again on each step, so a change in the handle takes effect
    // with the next header.
    MPS_SetPsMapFn(w->mps, hn->cb.psmap_fn, hn->cb.psmap_obj);
    if (hn->cb.pes_fn != nullptr)
        MPS_SetPesFn(w->mps, _sfmpsPesFwd, hn);
    else
        MPS_SetPesFn(w->mps, nullptr, nullptr);
    int used = 0, kinds = 0;
    if (MPS_DecHd(w->mps, (const unsigned char*)p, len, &used, &kinds) != 0) {
        *result = SFLIB_SetErr(hn, (int32_t)SFMPS_ERR_DECHD);
        return 0;
    }
    if (kinds & MPS_DELIM_SYSTEM)
        _sfmpsKeepSysHd(hn, w, p, len);

    // With a read-pack callback a whole SFMPS_READPACK is consumed, otherwise the 4 bytes of the
    // code. Zeros that follow are then skipped under the allowance begun here.
    if (kinds == MPS_DELIM_END) {
        int32_t pad = hn->readpack_fn != nullptr ? SFMPS_READPACK : 4;
        // The padding after an end code may not all be there yet: wait for it
        // unless the supply has ended, and never consume more than is held.
        if (pad > total) {
            if (!SFBUF_GetTermFlg(hn, in))
                return 0;
            pad = total;
        }
        // From the first joined file onwards _sfmpsSeekRec returns null, so the seek record keeps
        // describing the first file.
        if (SFCON_IsEndcodeSkip(hn))
            w->concat_cnt++;
        w->pad_allow = pad;
        *consumed = pad;
    } else if (!starts) {
        int32_t s = _sfmpsGarbage(hn, in, p, len);
        *consumed = s;
        *skipped = _sfmpsCountSkip(hn, w, s);
    } else if (!(kinds & MPS_DELIM_PACKET)) {
        // Headers with no packet behind them wait until more than a pack is held, and are then
        // skipped. At least 1 byte is consumed, as 0 would end the pass at the same place again.
        if (!_sfmpsChkSupplyEnd(hn) && len > hn->cp.pack_size) {
            *consumed = used > 0 ? used : 1;
            *skipped = *consumed;
        }
    } else {
        ret = _sfmpsRoutePacket(hn, w, p, len, used, consumed);
        if (ret != 0) {
            *consumed = 0;
            *result = ret;
            return 0;
        }
    }
    return 1;
}

// Runs steps until one consumes nothing, an error occurs, a stop is requested or the pass limit is
// reached; a limit of -1 means no limit.
int32_t SFMPS_ExecServer(SFD_HANDLE hn, intptr_t, intptr_t, intptr_t) {
    SfdMpsWork* w = _sfmpsWork(hn);
    SfdTrSlot* tr = &hn->tr[SFD_TRSLOT_DEMUX];
    int32_t in = tr->in_buf;
    if (SFBUF_GetTermFlg(hn, tr->out_buf[0]) && SFBUF_GetTermFlg(hn, tr->out_buf[1]) &&
        SFBUF_GetTermFlg(hn, tr->out_buf[2]))
        return 0;
    MPS_SetSystemFn(w->mps, hn->cb.system_fn, hn->cb.system_obj);
    int32_t limit = hn->cond[SFMPS_COND_PASS_LIMIT];
    int32_t counter = 0;
    int32_t result = 0;
    SfdFlowCnt* flow = &hn->plyinf.flow[0];
    while (!hn->stop_req) {
        int32_t consumed, skipped;
        int go = _sfmpsStep(hn, w, &consumed, &skipped, &result);
        if (result != 0)
            break;
        // The running totals are 64-bit values kept as two words, so they are joined, increased
        // and split again.
        int64_t ctot = _sfmpsJoin(flow->out_lo, flow->out_hi) + consumed;
        flow->out_lo = (uint32_t)ctot;
        flow->out_hi = (int32_t)(ctot >> 32);
        int64_t stot = _sfmpsJoin((uint32_t)flow->unit[0], flow->unit[1]) + skipped;
        flow->unit[0] = (int32_t)(uint32_t)stot;
        flow->unit[1] = (int32_t)(stot >> 32);
        // Either more input or more output room is needed; the next call continues at the same
        // byte.
        if (consumed == 0)
            break;
        // Releases the bytes to the writer, so this has to come after the step has copied the
        // payload out of the window.
        result = SFBUF_RingAddRead(hn, in, consumed);
        if (result != 0)
            break;
        w->consumed += (uint32_t)consumed;
        counter += consumed + skipped;
        if (!go || (limit != -1 && counter >= limit))
            break;
    }
    SJ_HANDLE sj;
    // The input total is brought up to date from the joint's own flow count, which includes bytes
    // written but not read yet.
    if (SFBUF_RingGetSj(hn, in, &sj) == 0 && sj != nullptr) {
        int32_t fin, fout;
        SFBUF_GetFlowCnt(sj, &fin, &fout);
        SFBUF_UpdateFlowCnt(&flow->in_lo, &flow->in_hi, fin);
    }
    if (hn->stat == SFD_STAT_PREP)
        _sfmpsPrepare(hn, w);
    return result;
}

// The order of the entries is fixed by SfdTrIf: the four buffer access functions come between
// pause and seek.
const SfdTrIf SFD_tr_sd_mps = {{SFMPS_Init, SFMPS_Finish, SFMPS_ExecServer, SFMPS_Create, SFMPS_Destroy,
                                SFMPS_RequestStop, SFMPS_Start, SFMPS_Stop, SFMPS_Pause, SFMPS_GetWrite,
                                SFMPS_AddWrite, SFMPS_GetRead, SFMPS_AddRead, SFMPS_Seek}};
