// KDX audio unit: feeds the KDX elementary stream to a KDX player, supplies
// its clock, forwards pause, step, speed, volume and pan, reports its errors
// and, after a seek, excludes header and silence and aligns the audio start.
#include "middleware/movie/sfd_kdxt.h"

#include <climits>
#include <cstring>

#include "middleware/kdx/kdx_sjd.h"
#include "middleware/kdx/sj_rbf.h"
#include "middleware/movie/sfd_aoap.h"
#include "middleware/movie/sfd_hds.h"
#include "middleware/movie/sfd_ply.h"
#include "middleware/movie/sfd_see.h"
#include "middleware/movie/sfd_tst.h"
#include "middleware/movie/uty.h"

// Moves KDX audio from the handle's input ring into a KDX player and makes the player's sample
// count the playback clock. SFKDXT_Create takes the parameters stored by SFD_SetKdxtPara, builds
// player, joint and time tracker in a paused state, and SFKDXT_Start lets them run.
// SFKDXT_ExecServer then passes ring bytes to the function in w->copy, which acts as a small state
// machine: plain copying by default, and after SFKDXT_Seek silence exclusion, header exclusion,
// sync adjustment and copying again. The end of the audio is reported through the termination flag
// of the output buffer.
int32_t SFKDXT_IsHeader(const uint8_t* data, int32_t len, int32_t* size) {
    static const uint8_t tail[6] = {0x28, 0x63, 0x29, 0x43, 0x52, 0x49};
    // The size is stored before the data is checked, so a caller learns it even when the answer is
    // 0.
    if (size != nullptr)
        *size = SFKDXT_HDR_SIZE;
    if (data == nullptr || len < SFKDXT_HDR_SIZE)
        return 0;
    return data[0] == 0x80 && data[1] == 0x00 && memcmp(data + 282, tail, 6) == 0 ? 1 : 0;
}

int32_t SFKDXT_IsEndcode(const uint8_t* data, int32_t len, int32_t* size) {
    if (size != nullptr)
        *size = SFKDXT_ENDCODE_SIZE;
    if (data == nullptr || len < SFKDXT_ENDCODE_SIZE)
        return 0;
    return data[0] == 0x80 && data[1] == 0x01 ? 1 : 0;
}

// Shared by all handles: SFKDXT_Create copies it into the handle's work, SFKDXT_Destroy writes
// that copy back, and SFKDXT_Init clears it.
static SfdKdxtPara sfkdxt_para;

// Rounds up to a multiple of 32: 0x1001 becomes 0x1020, while 0x1020 stays. Aligning an aligned
// pointer again changes nothing, so parameters can be written back and reused.
static char* _sfkdxtAlign32(char* p) {
    return p == nullptr ? nullptr : (char*)(((uintptr_t)p + 31) & ~(uintptr_t)31);
}

int32_t SFD_SetKdxtPara(const SfdKdxtPara* para) {
    if (para == nullptr) {
        memset(&sfkdxt_para, 0, sizeof(sfkdxt_para));
        return 0;
    }
    sfkdxt_para = *para;
    sfkdxt_para.ibuf = _sfkdxtAlign32(para->ibuf);
    sfkdxt_para.work = _sfkdxtAlign32(para->work);
    return 0;
}

void SFKDXT_GetPara(SfdKdxtPara* para) {
    if (para != nullptr)
        *para = sfkdxt_para;
}

enum : uint32_t {
    SFKDXT_ERR_NOACCESS = 0xFF000C03u,
    SFKDXT_ERR_PLAYER = 0xFF000C04u,
    SFKDXT_ERR_JOINT = 0xFF000C05u,
    SFKDXT_ERR_NOPARA = 0xFF000C06u,
    SFKDXT_ERR_KDXT = 0xFF000C07u,
    SFKDXT_ERR_KDXT_READ = 0xFF000C08u,
    SFKDXT_ERR_KDXT_STALL = 0xFF000C09u,
    SFKDXT_ERR_ALIGN = 0xFF000C0Au
};

// One frame of one channel is 18 bytes and holds 32 samples; the skipping code converts between
// bytes and samples with this pair. The muxer version is compared as major x 100 + minor, so 108
// means 1.08.
enum {
    _COND_ERRCHK = 26,
    _COND_SVRFREQ = 27,
    _COND_TMR_CH = 61,
    _FRM_BYTES = 18,
    _FRM_SMPL = 32,
    _COPY_MAX = 102400,
    _MUXVER_ALIGNED = 108
};

static const uint8_t sfkdxt_silence[_FRM_BYTES] = {0};

// Optional hook, tested for null before SFKDXT_Seek uses it.
SfkdxtInsHdrFn sfkdxt_KDXT_InsertHdrSfa;

SfdKdxtWork* SFKDXT_GetWork(SFD_HANDLE hn) {
    static_assert(sizeof(SfdKdxtWork) <= sizeof(hn->kdxt_work), "KDX audio work fits the handle");
    return (SfdKdxtWork*)hn->kdxt_work;
}

int32_t SFKDXT_GetAudioStat(void) {
    return SFTST_GetAudioStat();
}

// Never below 1, because the result ends up in a divisor in sfkdxt_ExcludeSilence.
static int32_t _sfkdxtNch(const SfdKdxtWork* w) {
    int32_t n = w->player != nullptr ? KDXT_GetNumChan(w->player) : 0;
    return n > 0 ? n : 1;
}

// The seek record's audio part; it applies only before a second KDX header.
static SfdSeekAudInf* _sfkdxtSeekAud(SFD_HANDLE hn) {
    SfdSeekRec* r = (SfdSeekRec*)hn->seek;
    return r != nullptr && SFKDXT_GetWork(hn)->hdr_guard <= 0 ? &r->aud : nullptr;
}

static void _sfkdxtHdrDec(void* obj, int32_t, int32_t, int32_t sfreq, int32_t total) {
    SFD_HANDLE hn = (SFD_HANDLE)obj;
    SfdKdxtWork* w = SFKDXT_GetWork(hn);
    // The first header only sets hdr_seen; from the second on hdr_guard is above 0, and
    // _sfkdxtSeekAud then withholds the seek record.
    if (w->hdr_seen)
        w->hdr_guard++;
    w->hdr_seen = 1;
    SFCON_WriteTotSmplQue(hn, total, sfreq);
}

// The audio clock: the player's samples smoothed by the time tracker; it
// never runs backwards, and never ahead of the samples of this same reading:
// the tracker predicts from the host timer, which runs on while a busy
// machine holds the sound back, and pictures judged by it would come out
// before their sound.
static void _sfkdxtTime(SFD_HANDLE hn, int32_t* count, int32_t* ticks) {
    if (!SFTIM_ChkRegularTime(hn, count, ticks))
        return;
    SfdKdxtWork* w = SFKDXT_GetWork(hn);
    // In other states the player is not asked and the last stored time is returned.
    if (hn->stat == SFD_STAT_PLAYING && w->player != nullptr) {
        SFTST_SetAudioStat(KDXT_GetStat(w->player));
        int32_t smpl = 0, rate = 1;
        KDXT_GetTime(w->player, &smpl, &rate);
        SfdTime64 m = {smpl, rate};
        SfdTime64 h = {UTY_GetTmr(), UTY_GetTmrUnit()};
        if (h.ticks <= 0)
            h.ticks = 1;
        SfdTime64 o = {0, 1};
        SFTST_Calc(&hn->tim.tst, &m, &h, &o);
        // Fractions are compared by cross-multiplying. With the player at 48000/48000 and the
        // tracker at 49000/48000, the tracker is ahead and the player's own reading is used.
        if (o.ticks > 0 && o.count * m.ticks > m.count * o.ticks)
            o = m;
        // The stored time is replaced only by a later one, and only when both parts fit in 32
        // bits.
        if (o.ticks > 0 && o.ticks <= INT32_MAX && o.count <= INT32_MAX &&
            (int64_t)o.count * w->atunit > (int64_t)w->atime * o.ticks) {
            w->atime = (int32_t)o.count;
            w->atunit = (int32_t)o.ticks;
        }
    }
    *count = w->atime;
    *ticks = w->atunit;
}

static void _sfkdxtSetVol(SFD_HANDLE hn, int32_t vol) { SFKDXT_SetOutVol(hn, vol); }
static int32_t _sfkdxtGetVol(SFD_HANDLE hn) { return SFKDXT_GetOutVol(hn); }
static void _sfkdxtSetPan(SFD_HANDLE hn, int32_t ch, int32_t pan) { SFKDXT_SetOutPan(hn, ch, pan); }
static int32_t _sfkdxtGetPan(SFD_HANDLE hn, int32_t ch) { return SFKDXT_GetOutPan(hn, ch); }

// Parameters are cleared here, so SFD_SetKdxtPara has to be called after this.
int32_t SFKDXT_Init(SFD_HANDLE, intptr_t, intptr_t, intptr_t) {
    KDXT_Init();
    SFA_Init();
    SFD_SetKdxtPara(nullptr);
    return 0;
}

int32_t SFKDXT_Finish(SFD_HANDLE, intptr_t, intptr_t, intptr_t) {
    SFA_Finish();
    // Forgotten here so that a later create cannot pick up a player from before KDXT_Finish.
    SFLIB_libwork.kept_player = nullptr;
    KDXT_Finish();
    return 0;
}

static void _sfkdxtCreateTst(SFD_HANDLE hn) {
    SfdTst* t = &hn->tim.tst;
    SFTST_Create(t);
    SFTST_SetTstFlg(t, hn->cond[SFD_COND_TST]);
    SFTST_SetTolerance(t, hn->cond[SFD_COND_TST_TOL], 1000000);
    SFTST_SetExcessErr(t, hn->cond[SFD_COND_TST_EXCESS], 1000000);
    SFTST_SetAdjStart(t, hn->cond[SFD_COND_TST_START], 1000000);
    SFTST_SetAdjPoff(t, hn->cond[SFD_COND_TST_POFF], 1000000);
    SFTST_SetMovaveRange(t, hn->cond[SFD_COND_TST_LEN]);
    SFTST_SetSpeed(t, 1, 1);
}

int32_t SFKDXT_Create(SFD_HANDLE hn, intptr_t, intptr_t, intptr_t) {
    // With audio playback switched off there is nothing to build, and that counts as success.
    if (hn->cond[SFD_COND_APLAY] == 0)
        return 0;
    SfdKdxtWork* w = SFKDXT_GetWork(hn);
    memset(w, 0, sizeof(*w));
    SFKDXT_GetPara(&w->para);
    if (w->para.ibuf == nullptr || w->para.work == nullptr)
        return SFLIB_SetErr(nullptr, (int32_t)SFKDXT_ERR_NOPARA);
    // A start of -1/1 lies before zero, so even a first reading of 0 samples counts as progress in
    // _sfkdxtTime.
    w->atime = -1;
    w->atunit = 1;
    // Holds back a resume in SFKDXT_Pause until SFKDXT_Start has run.
    w->startwait = 1;
    w->copy = sfkdxt_CopyData;
    // Differs from any non-negative condition value, so the first server pass hands the server
    // frequency to the player.
    w->last_svrfreq = -1;
    hn->tr[SFD_TRSLOT_ADEC].work = w;
    _sfkdxtCreateTst(hn);
    UTY_InitTmr(hn->cond[_COND_TMR_CH]);

    KDXT_HANDLE player = nullptr;
    // During a reset the player kept by SFKDXT_Destroy is taken over. The shared pointer is
    // cleared at once so that no second handle can take the same player.
    if (SFLIB_libwork.reset_flg && SFLIB_libwork.kept_player != nullptr) {
        player = (KDXT_HANDLE)SFLIB_libwork.kept_player;
        SFLIB_libwork.kept_player = nullptr;
    } else {
        player = kdxt_CreateOnJoint(w->para.max_nch, w->para.work, w->para.work_size);
    }
    if (player == nullptr) {
        UTY_FinishTmr();
        return SFLIB_SetErr(nullptr, (int32_t)SFKDXT_ERR_PLAYER);
    }
    KDXT_SetAutoRcvr(player, 0);
    KDXT_SetCbHdrDec(player, _sfkdxtHdrDec, hn);
    SJ_HANDLE sj = SJRBF_Create(w->para.ibuf, w->para.ibuf_size, w->para.ibuf_spare);
    // From here a failure has to undo both the player and the timer.
    if (sj == nullptr) {
        KDXT_Destroy(player);
        UTY_FinishTmr();
        return SFLIB_SetErr(nullptr, (int32_t)SFKDXT_ERR_JOINT);
    }
    w->player = player;
    w->sj = sj;
    SfdAoutRec* ao = SFAOAP_GetRec(hn);
    ao->output = KDXT_GetRna(player);
    ao->set_pan = _sfkdxtSetPan;
    ao->get_pan = _sfkdxtGetPan;
    ao->set_vol = _sfkdxtSetVol;
    ao->get_vol = _sfkdxtGetVol;
    ao->set_speed = SFKDXT_SetSpeed;
    hn->tr[SFD_TRSLOT_AOUT].work = ao;

    // Player and tracker are paused together; if one ran alone, the clock would drift away from
    // the sound.
    KDXT_StartSj(player, sj);
    KDXT_Pause(player, 1);
    SFTST_Pause(&hn->tim.tst, 1);
    // Audio becomes the sync source only after everything above has succeeded, so a failed create
    // leaves the time function alone.
    SFTIM_SetTimeFn(hn, _sfkdxtTime, SFD_SYNC_AUDIO);
    hn->cond[SFD_COND_SYNC_MODE] = SFD_SYNC_AUDIO;
    return 0;
}

int32_t SFKDXT_Destroy(SFD_HANDLE hn, intptr_t, intptr_t, intptr_t) {
    SfdKdxtWork* w = SFKDXT_GetWork(hn);
    if (w->player == nullptr)
        return 0;
    // Written back so that a create following this destroy finds its buffers again.
    SFD_SetKdxtPara(&w->para);
    // In a reset the player is only stopped and parked for the next SFKDXT_Create.
    if (SFLIB_libwork.reset_flg) {
        KDXT_Stop(w->player);
        SFLIB_libwork.kept_player = w->player;
    } else {
        KDXT_Destroy(w->player);
    }
    w->player = nullptr;
    // Comes after the player was stopped or destroyed, since the player reads from this joint.
    if (w->sj != nullptr)
        w->sj->vtbl->Destroy(w->sj);
    w->sj = nullptr;
    UTY_FinishTmr();
    return 0;
}

int32_t SFKDXT_RequestStop(SFD_HANDLE, intptr_t, intptr_t, intptr_t) {
    return 0;
}

int32_t SFKDXT_Start(SFD_HANDLE hn, intptr_t, intptr_t, intptr_t) {
    SfdKdxtWork* w = SFKDXT_GetWork(hn);
    if (w->player == nullptr)
        return 0;
    // Cleared even when the user has paused, so that the later resume is allowed to start the
    // player.
    w->startwait = 0;
    if (!hn->pause_usr) {
        KDXT_Pause(w->player, 0);
        SFTST_Pause(&hn->tim.tst, 0);
    }
    return 0;
}

int32_t SFKDXT_Stop(SFD_HANDLE hn, intptr_t, intptr_t, intptr_t) {
    SfdKdxtWork* w = SFKDXT_GetWork(hn);
    if (w->player != nullptr)
        KDXT_Stop(w->player);
    return 0;
}

// Discards one video frame's worth of samples (and what earlier steps could
// not) and moves the tracker on by one frame.
static void _sfkdxtStep(SFD_HANDLE hn, SfdKdxtWork* w) {
    // Steps are ignored until the header is decoded, because the sample rate is needed below.
    if (KDXT_GetStat(w->player) <= KDXT_STAT_HDRDEC)
        return;
    int32_t rate = KDXT_GetSfreq(w->player);
    int32_t count = 0, ticks = 1;
    SFTIM_GetTimeOneFrmVideo(hn, &count, &ticks);
    int32_t n = UTY_MulDiv(rate, count, ticks);
    // At 48000 Hz and 25 pictures a second n is 1920. If just 1900 samples can be discarded, 20
    // are carried over and the next step asks for 1940.
    int32_t want = n + w->step_rem;
    int32_t done = KDXT_DiscardSmpl(w->player, want);
    w->step_rem = want - (done > 0 ? done : 0);
    // Moves by n and not by want: the carried samples were already counted in the step they came
    // from.
    SFTST_GoNextFrame(&hn->tim.tst, n, rate);
}

int32_t SFKDXT_Pause(SFD_HANDLE hn, intptr_t a, intptr_t, intptr_t) {
    SfdKdxtWork* w = SFKDXT_GetWork(hn);
    if (w->player == nullptr || a == 0)
        return 0;
    // The argument points to the mode: 1 pauses, 0 resumes, 2 steps one frame, and other values do
    // nothing.
    switch (*(const int32_t*)a) {
    case 1:
        KDXT_Pause(w->player, 1);
        SFTST_Pause(&hn->tim.tst, 1);
        break;
    case 0:
        // Samples still owed from stepping are dropped once normal playback resumes.
        w->step_rem = 0;
        if (!w->startwait) {
            KDXT_Pause(w->player, 0);
            SFTST_Pause(&hn->tim.tst, 0);
        }
        break;
    case 2:
        _sfkdxtStep(hn, w);
        break;
    default:
        break;
    }
    return 0;
}

// This and the next three entries refuse direct buffer access; data enters through
// SFKDXT_ExecServer.
int32_t SFKDXT_GetWrite(SFD_HANDLE hn, intptr_t, intptr_t, intptr_t) {
    return SFLIB_SetErr(hn, (int32_t)SFKDXT_ERR_NOACCESS);
}

int32_t SFKDXT_AddWrite(SFD_HANDLE hn, intptr_t, intptr_t, intptr_t) {
    return SFLIB_SetErr(hn, (int32_t)SFKDXT_ERR_NOACCESS);
}

int32_t SFKDXT_GetRead(SFD_HANDLE hn, intptr_t, intptr_t, intptr_t) {
    return SFLIB_SetErr(hn, (int32_t)SFKDXT_ERR_NOACCESS);
}

int32_t SFKDXT_AddRead(SFD_HANDLE hn, intptr_t, intptr_t, intptr_t) {
    return SFLIB_SetErr(hn, (int32_t)SFKDXT_ERR_NOACCESS);
}

int32_t SFKDXT_Seek(SFD_HANDLE hn, intptr_t, intptr_t, intptr_t) {
    SfdKdxtWork* w = SFKDXT_GetWork(hn);
    const SfdSeekAudInf* a = _sfkdxtSeekAud(hn);
    // Without a valid audio record from earlier playback there is nothing to align to, and w->copy
    // stays as it is. Once a header was inserted, further calls do nothing.
    if (w->player == nullptr || a == nullptr || !a->valid || w->hdr_inserted)
        return 0;
    if (sfkdxt_KDXT_InsertHdrSfa != nullptr) {
        sfkdxt_KDXT_InsertHdrSfa(w->player, a->nch, a->sfreq, a->nsmpl);
        w->hdr_inserted = 1;
    }
    KDXT_SetTimeOfst(w->player, 0);
    // Starts the chain of stages; each stage installs its successor in w->copy.
    w->copy = sfkdxt_ExcludeSilence;
    return 0;
}

int32_t sfkdxt_CopyData(SFD_HANDLE hn, const uint8_t* data, int32_t len) {
    SfdKdxtWork* w = SFKDXT_GetWork(hn);
    SJ_HANDLE sj = w->sj;
    SJ_CHUNK ck;
    sj->vtbl->GetChunk(sj, SJ_LIN_FREE, w->para.ibuf_size, &ck);
    // No free space: returning 0 leaves the bytes in the ring for the next pass.
    if (ck.len <= 0 || ck.data == nullptr)
        return 0;
    int32_t n = len < ck.len ? len : ck.len;
    if (n > _COPY_MAX)
        n = _COPY_MAX;
    memcpy(ck.data, data, (size_t)n);
    SJ_CHUNK first, rest;
    // Both parts must go back to the joint: the filled one as data, the remainder as free space.
    // Otherwise that space would be lost to later passes.
    SJ_SplitChunk(&ck, n, &first, &rest);
    sj->vtbl->PutChunk(sj, SJ_LIN_DATA, &first);
    if (rest.len > 0)
        sj->vtbl->UngetChunk(sj, SJ_LIN_FREE, &rest);
    // Saturates instead of overflowing, so the test for "nothing was ever supplied" stays reliable
    // on long streams.
    w->supplied = w->supplied > INT32_MAX - n ? INT32_MAX : w->supplied + n;
    return n;
}

// Channels of the seek record's audio part, or of the player.
static int32_t _sfkdxtSeekNch(SFD_HANDLE hn, const SfdKdxtWork* w) {
    const SfdSeekAudInf* a = _sfkdxtSeekAud(hn);
    return a != nullptr && a->valid && a->nch > 0 ? a->nch : _sfkdxtNch(w);
}

int32_t sfkdxt_ExcludeSilence(SFD_HANDLE hn, const uint8_t* data, int32_t len) {
    SfdKdxtWork* w = SFKDXT_GetWork(hn);
    // Streams from muxer 1.08 on skip this stage. Returning 0 consumes nothing, so the next stage
    // sees the same bytes in the next pass.
    if (SFHDS_GetMuxVerNum(hn) >= _MUXVER_ALIGNED) {
        w->copy = sfkdxt_ExcludeHdr;
        return 0;
    }
    int32_t pos = 0;
    // The strict comparison always leaves at least one byte unread. With 190 silent bytes pos
    // stops at 180, as 198 would pass the end.
    while (pos + _FRM_BYTES < len) {
        if (memcmp(data + pos, sfkdxt_silence, _FRM_BYTES) != 0) {
            w->copy = sfkdxt_ExcludeHdr;
            break;
        }
        pos += _FRM_BYTES;
    }
    // A group is one frame for each channel and stands for 32 samples. For stereo, 180 skipped
    // bytes are 5 groups of 36, so smpl_adj grows by 160.
    int32_t group = _FRM_BYTES * _sfkdxtSeekNch(hn, w);
    w->smpl_adj += pos / group * _FRM_SMPL;
    w->skipped += pos;
    return pos;
}

// The first start offset 0, 2, ..., 34 whose 18-byte walk meets no byte with
// its top bit set, else the one whose walk met an end code furthest on; -1
// when there is none.
static int32_t _sfkdxtFindAlign(const uint8_t* data, int32_t len) {
    int32_t best = -1, best_pos = -1;
    for (int32_t off = 0; off <= 34; off += 2) {
        int32_t pos = off;
        while (pos < len && (data[pos] & 0x80) == 0)
            pos += _FRM_BYTES;
        if (pos >= len)
            return off;
        int32_t size = 0;
        // The strict test keeps the smaller offset on a tie: the walks from 0 and 18 can meet the
        // same end code, and 0 is kept.
        if (SFKDXT_IsEndcode(data + pos, len - pos, &size) && pos > best_pos) {
            best = off;
            best_pos = pos;
        }
    }
    return best;
}

int32_t sfkdxt_ExcludeHdr(SFD_HANDLE hn, const uint8_t* data, int32_t len) {
    SfdKdxtWork* w = SFKDXT_GetWork(hn);
    // Waits for a full header's worth of bytes before judging; the ring keeps them meanwhile.
    if (len < SFKDXT_HDR_SIZE)
        return 0;
    int32_t skip = 0, hdrlen = 0;
    if (KDXT_IsHeader(data, len, &hdrlen) && hdrlen > 0 && hdrlen <= len) {
        // A recognised header is skipped as a whole. Otherwise streams from muxers before 1.08 are
        // searched for a frame boundary, and a failed search records an error but skips nothing.
        skip = hdrlen;
    } else if (SFHDS_GetMuxVerNum(hn) < _MUXVER_ALIGNED) {
        int32_t off = _sfkdxtFindAlign(data, len);
        if (off < 0)
            SFLIB_SetErr(hn, (int32_t)SFKDXT_ERR_ALIGN);
        else
            skip = off;
    }
    w->skipped += skip;
    w->copy = sfkdxt_AdjustSync;
    return skip;
}

int32_t sfkdxt_AdjustSync(SFD_HANDLE hn, const uint8_t* data, int32_t len) {
    SfdKdxtWork* w = SFKDXT_GetWork(hn);
    const SfdSeekAudInf* a = _sfkdxtSeekAud(hn);
    // Without usable audio data in the seek record no alignment is possible, so plain copying
    // takes over.
    if (a == nullptr || !a->valid || a->nch <= 0 || a->sfreq <= 0) {
        w->copy = sfkdxt_CopyData;
        return 0;
    }
    int32_t rate = a->sfreq, nch = a->nch;
    int32_t astart = SFTIM_GetAudioStartSample(hn, rate);
    // A negative start means it is not known yet; nothing is consumed and the question is put
    // again in the next pass.
    if (astart < 0)
        return 0;
    // With no video to match, playback simply starts at the audio's own start.
    if (hn->cond[SFD_COND_VPLAY] == 0) {
        SFTIM_SetStartTime(hn, astart, rate);
        w->copy = sfkdxt_CopyData;
        return 0;
    }
    int32_t ready = 0;
    int32_t vstart = SFTIM_GetVideoStartSample(hn, rate, &ready);
    if (vstart < 0)
        return 0;
    SFTIM_SetStartTime(hn, vstart, rate);
    // The samples still to drop, less those already dropped. With vstart 48000, astart 47000 and
    // smpl_adj 320, d is 680, which gives 21 whole groups or 672 samples; in stereo that is 756
    // bytes.
    int64_t d = (int64_t)vstart - astart - w->smpl_adj;
    if (d < 0) {
        if (ready) {
            // The audio starts after the video, so silence fills the gap in whole frames: d of
            // -1000 asks for 992 samples. A partial insert lowers smpl_adj, and the next pass asks
            // for the rest.
            int32_t want = (int32_t)(-d < INT32_MAX ? -d : INT32_MAX) / _FRM_SMPL * _FRM_SMPL;
            int32_t done = KDXT_InsertSilence(w->player, nch, want);
            w->smpl_adj -= done;
            if (done >= want)
                w->copy = sfkdxt_CopyData;
        }
        return 0;
    }
    const int32_t group = _FRM_BYTES * nch;
    int64_t groups = d / _FRM_SMPL;
    int32_t used = 0;
    int ended = 0;
    // Only complete groups are dropped, so the channels stay interleaved correctly. Groups beyond
    // this window are left for the next pass, where smpl_adj shortens d.
    while (groups > 0 && used + group <= len) {
        int32_t size = 0;
        for (int32_t at = used; at < used + group; at += _FRM_BYTES)
            if (SFKDXT_IsEndcode(data + at, len - at, &size))
                ended = 1;
        if (ended)
            break;
        used += group;
        groups--;
    }
    w->smpl_adj += used / group * _FRM_SMPL;
    w->skipped += used;
    int32_t size = 0;
    // Copying starts only when all groups are gone and the video start is final; until then d is
    // worked out afresh in each pass.
    if (!ended && groups == 0 && ready) {
        w->copy = sfkdxt_CopyData;
        ended = SFKDXT_IsEndcode(data + used, len - used, &size);
    }
    // The audio ends before the video start, so audio playback is switched off for the handle and
    // SFKDXT_ExecServer returns early from now on.
    if (ended)
        hn->cond[SFD_COND_APLAY] = 0;
    return used;
}

// The player reports its end once its channels are drained, while its
// output may still hold their last samples: the audio ends only when the
// output has taken all of the stream's samples too.
static int _sfkdxtOutputPlayed(KDXT_HANDLE player) {
    KDXRNA_HANDLE rna = KDXT_GetRna(player);
    return rna == nullptr || KDXRNA_GetNumStreamData(rna) <= 0;
}

int32_t SFKDXT_ExecServer(SFD_HANDLE hn, intptr_t, intptr_t, intptr_t) {
    SfdKdxtWork* w = SFKDXT_GetWork(hn);
    const SfdTrSlot* slot = &hn->tr[SFD_TRSLOT_ADEC];
    int32_t bin = slot->in_buf, bout = slot->out_buf[0];
    if (hn->cond[SFD_COND_APLAY] == 0 || w->player == nullptr || SFBUF_GetTermFlg(hn, bout))
        return 0;
    SfdRingWnd wnd;
    int32_t ret = SFBUF_RingGetRead(hn, bin, &wnd);
    // Only the first contiguous piece is used; data past the ring's wrap is picked up in a later
    // pass.
    int32_t readable = ret == 0 ? wnd.len1 : 0;
    if (readable > 0) {
        // Zero is a normal result here: the stage has just changed, is waiting, or found no room.
        int32_t used = w->copy(hn, (const uint8_t*)wnd.ptr1, readable);
        if (used > 0)
            ret = SFBUF_RingAddRead(hn, bin, used);
    }
    SJ_HANDLE in_sj = nullptr;
    if (SFBUF_RingGetSj(hn, bin, &in_sj) == 0 && in_sj != nullptr) {
        int32_t in = 0, out = 0;
        SfdFlowCnt* f = &hn->plyinf.flow[SFD_BUF_AUDIO];
        SFBUF_GetFlowCnt(in_sj, &in, &out);
        SFBUF_UpdateFlowCnt(&f->in_lo, &f->in_hi, in);
        SFBUF_UpdateFlowCnt(&f->out_lo, &f->out_hi, out);
    }

    int32_t stat = KDXT_GetStat(w->player);
    // The output counts as prepared once the input is prepared and the player is really playing.
    if (!SFBUF_GetPrepFlg(hn, bout) && SFBUF_GetPrepFlg(hn, bin) && stat == KDXT_STAT_PLAYING)
        SFBUF_SetPrepFlg(hn, bout, 1);

    int32_t code = KDXT_GetErrCode(w->player);
    int failed = 0;
    // Errors are examined only when the condition enables it; one then ends the audio output as
    // well.
    if (hn->cond[_COND_ERRCHK] != 0 && code != 0) {
        uint32_t err = code == KDXT_ERR_READ    ? SFKDXT_ERR_KDXT_READ
                       : code == KDXT_ERR_STALL ? SFKDXT_ERR_KDXT_STALL
                                                : SFKDXT_ERR_KDXT;
        SFLIB_SetErr(hn, (int32_t)err);
        failed = 1;
    }
    if (stat == KDXT_STAT_DECEND || stat == KDXT_STAT_PLAYEND)
        SFTST_SetAdjFlg(&hn->tim.tst, 0);
    if (failed || (stat == KDXT_STAT_PLAYEND && _sfkdxtOutputPlayed(w->player)))
        SFBUF_SetTermFlg(hn, bout, 1);

    // readable was taken before the copy, so a pass that still saw data does not end the supply.
    // If no byte ever reached the joint, the output is ended right here without waiting for the
    // player.
    if (SFBUF_GetTermFlg(hn, bin) && readable == 0) {
        KDXT_TermSupply(w->player);
        if (w->supplied == 0)
            SFBUF_SetTermFlg(hn, bout, 1);
    }

    // Filled once, after the player has decoded a header, so that a later seek can use it.
    SfdSeekAudInf* a = _sfkdxtSeekAud(hn);
    if (a != nullptr && !a->valid && stat > KDXT_STAT_HDRDEC) {
        a->sfreq = KDXT_GetSfreq(w->player);
        a->nsmpl = KDXT_GetNumSmpl(w->player);
        a->nch = KDXT_GetNumChan(w->player);
        // 18 bytes per 32 samples is 9/16 byte a sample: stereo at 48000 Hz gives 54000 bytes a
        // second. The product is formed in 64 bits to avoid overflow.
        a->rate = (int32_t)((int64_t)a->nch * a->sfreq * 9 / 16);
        a->valid = 1;
    }
    if (hn->cond[_COND_SVRFREQ] != w->last_svrfreq) {
        KDXT_SetSvrFreq(w->player, hn->cond[_COND_SVRFREQ]);
        w->last_svrfreq = hn->cond[_COND_SVRFREQ];
    }
    // Carries the ring's result; player errors were already reported through SFLIB_SetErr.
    return ret;
}

void SFKDXT_SetOutVol(SFD_HANDLE hn, int32_t vol) {
    SfdKdxtWork* w = SFKDXT_GetWork(hn);
    if (w->player != nullptr)
        KDXT_SetOutVol(w->player, vol);
}

int32_t SFKDXT_GetOutVol(SFD_HANDLE hn) {
    SfdKdxtWork* w = SFKDXT_GetWork(hn);
    return w->player != nullptr ? KDXT_GetOutVol(w->player) : 0;
}

void SFKDXT_SetOutPan(SFD_HANDLE hn, int32_t ch, int32_t pan) {
    SfdKdxtWork* w = SFKDXT_GetWork(hn);
    if (w->player != nullptr)
        KDXT_SetOutPan(w->player, ch, pan);
}

int32_t SFKDXT_GetOutPan(SFD_HANDLE hn, int32_t ch) {
    SfdKdxtWork* w = SFKDXT_GetWork(hn);
    return w->player != nullptr ? KDXT_GetOutPan(w->player, ch) : 0;
}

void SFKDXT_SetSpeed(SFD_HANDLE hn, int32_t num, int32_t den) {
    SfdKdxtWork* w = SFKDXT_GetWork(hn);
    if (w->player == nullptr)
        return;
    // A zero denominator means normal speed. Player and tracker get the same ratio, or the clock
    // would leave the sound.
    if (den == 0) {
        num = 1;
        den = 1;
    }
    KDXT_SetSpeedRational(w->player, num, den);
    SFTST_SetSpeed(&hn->tim.tst, num, den);
}

// Entries are matched by position, so their order has to follow SfdTrIf.
const SfdTrIf SFD_tr_ad_kdxt = {{SFKDXT_Init, SFKDXT_Finish, SFKDXT_ExecServer, SFKDXT_Create, SFKDXT_Destroy,
                                 SFKDXT_RequestStop, SFKDXT_Start, SFKDXT_Stop, SFKDXT_Pause, SFKDXT_GetWrite,
                                 SFKDXT_AddWrite, SFKDXT_GetRead, SFKDXT_AddRead, SFKDXT_Seek}};
