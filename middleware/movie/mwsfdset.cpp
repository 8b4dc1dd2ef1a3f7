/*
 * Applies settings and answers queries for a movie handle, mostly by checking the handle and
 * passing the value on to the player core in ply->sfd. A value ends up in the core's condition
 * table, in a core function of its own, or in the sound streams and the reader that belong to the
 * handle. When the handle or the part needed is absent, setters pass nothing on and getters return
 * a neutral value such as 0, -1 or null. Some functions report an invalid handle through
 * MWSFSVM_Error and others ignore it silently, so the choice of checking helper is part of each
 * function's behaviour.
 */
#include "middleware/movie/mwsfdset.h"

#include <cmath>
#include <cstring>

#include "middleware/movie/mwsfdstm.h"
#include "middleware/movie/mwsfdsst.h"
#include "middleware/movie/mwsfdsvm.h"
#include "middleware/movie/sfd_exe.h"
#include "middleware/movie/sfd_mps.h"
#include "middleware/movie/sfd_aoap.h"
#include "middleware/movie/sfd_tim.h"
#include "middleware/movie/sfd_mpv.h"

// Reports msg for an invalid handle; 1 when the handle may be used.
static int32_t _mwsfsetValid(MWPLY* ply, const char* msg) {
    // Passing this test says nothing about the core: a valid handle may still have a null
    // ply->sfd, so callers test that separately.
    if (MWSFD_IsValidHn(ply))
        return 1;
    MWSFSVM_Error("%s", msg);
    return 0;
}

// Drops the value when the handle has no core. The test matters because SFD_SetCond takes a null
// core as the library-wide table, as mwPlySetTimerCh uses it; without the test a setting meant for
// one movie would be written there.
static void _mwsfsetCond(MWPLY* ply, int32_t n, int32_t v) {
    if (ply->sfd != nullptr)
        SFD_SetCond(ply->sfd, n, v);
}

// The switch is recorded in the handle before it goes to the core, so ply->aplay holds the last
// request even while there is no core to take it.
void mwPlySetAudioSw(MWPLY* ply, int32_t sw) {
    if (!_mwsfsetValid(ply, "E1122617 mwPlySetAudioSw: handle is invalid."))
        return;
    ply->aplay = sw;
    _mwsfsetCond(ply, SFD_COND_APLAY, sw);
}

void mwPlySetVideoSw(MWPLY* ply, int32_t sw) {
    if (!_mwsfsetValid(ply, "E6042001 mwPlySetVideoSw: handle is invalid."))
        return;
    ply->vplay = sw;
    _mwsfsetCond(ply, SFD_COND_VPLAY, sw);
}

// A missing core is passed over silently, while an invalid handle or a channel the core refuses (a
// nonzero result) is reported.
void mwPlySetAudioCh(MWPLY* ply, int32_t ch) {
    if (!_mwsfsetValid(ply, "E1122616 mwPlySetAudioCh: handle is invalid.") || ply->sfd == nullptr)
        return;
    if (SFD_SetAudioCh(ply->sfd, ch) != 0)
        MWSFSVM_Error("E10911A mwPlySetAudioCh: Invalid ch no.");
}

// Gives -1 without a report for an invalid handle or a missing core, and also while the audio
// condition is 0, so a channel number means that audio is switched on. The preset of 0 makes an
// unanswered condition count as off.
int32_t mwPlyGetAudioCh(MWPLY* ply) {
    if (!MWSFD_IsValidHn(ply) || ply->sfd == nullptr)
        return -1;
    int32_t a = 0;
    SFD_GetCond(ply->sfd, SFD_COND_APLAY, &a);
    return a == 0 ? -1 : SFD_GetAudioCh(ply->sfd);
}

void mwPlySetVideoCh(MWPLY* ply, int32_t ch) {
    if (!_mwsfsetValid(ply, "E2080601 mwPlySetVideoCh: handle is invalid.") || ply->sfd == nullptr)
        return;
    if (SFD_SetVideoCh(ply->sfd, ch) != 0)
        MWSFSVM_Error("E2080602 mwPlySetVideoCh: Invalid ch no.");
}

int32_t mwPlyGetVideoCh(MWPLY* ply) {
    if (!MWSFD_IsValidHn(ply) || ply->sfd == nullptr)
        return -1;
    return SFD_GetVideoCh(ply->sfd);
}

// Picks the audio or the video stream count from the core's movie information. The result is -1,
// not 0, when there is no core or the core can't give the information, so callers can tell
// "unknown" from "no streams".
static int32_t _mwsfsetMvInfWord(MWPLY* ply, int32_t audio) {
    SfdMvInf mi;
    if (ply->sfd == nullptr || SFD_GetMvInf(ply->sfd, &mi) != 0)
        return -1;
    return audio ? mi.nstm_audio : mi.nstm_video;
}

int32_t mwPlyGetNumAudioCh(MWPLY* ply) {
    if (!_mwsfsetValid(ply, "E2080801 mwPlyGetNumAudioCh: handle is invalid."))
        return -1;
    return _mwsfsetMvInfWord(ply, 1);
}

int32_t mwPlyGetNumVideoCh(MWPLY* ply) {
    if (!_mwsfsetValid(ply, "E2080802 mwPlyGetNumVideoCh: handle is invalid."))
        return -1;
    return _mwsfsetMvInfWord(ply, 0);
}

// The sound streams get the volume even when there is no core, because the loop stands outside the
// core test.
void mwPlySetOutVol(MWPLY* ply, int32_t vol) {
    if (!_mwsfsetValid(ply, "E1122605 mwPlySetOutVol: handle is invalid."))
        return;
    if (ply->sfd != nullptr)
        SFD_SetOutVol(ply->sfd, vol);
    for (int32_t i = 0; i < MWSFD_NSST; i++)
        MWSST_SetOutVol(ply, i, vol);
}

int32_t mwPlyGetOutVol(MWPLY* ply) {
    if (!_mwsfsetValid(ply, "E1122606 mwPlyGetOutVol: handle is invalid.") || ply->sfd == nullptr)
        return 0;
    // A core volume of 0 gives way to stream 0's volume only when both streams differ from 0. With
    // core 0 and streams at -300 and -300 the result is -300; with -300 and 0 it is 0. A nonzero
    // core volume is returned as it is.
    const int32_t core = SFD_GetOutVol(ply->sfd);
    const int32_t v0 = MWSST_GetOutVol(ply, 0), v1 = MWSST_GetOutVol(ply, 1);
    if (core == 0 && core != v0 && core != v1)
        return v0 != 0 ? v0 : v1;
    return core;
}

void mwPlySetOutPan(MWPLY* ply, int32_t ch, int32_t pan) {
    if (_mwsfsetValid(ply, "E1122607 mwPlySetOutPan: handle is invalid.") && ply->sfd != nullptr)
        SFD_SetOutPan(ply->sfd, ch, pan);
}

int32_t mwPlyGetOutPan(MWPLY* ply, int32_t ch) {
    if (!_mwsfsetValid(ply, "E1122608 mwPlyGetOutPan: handle is invalid.") || ply->sfd == nullptr)
        return 0;
    return SFD_GetOutPan(ply->sfd, ch);
}

static const char* const kSkipErr = "E1122628 mwPlySetBpicSkip mwPlySetPpicSkip: handle is invalid.";

// The condition holds the opposite of the switch: sw 1 writes 0, and every other value, 2 or -1
// included, writes 1. mwPlySetBpicSkip and mwPlySetEmptyBpicSkip turn their switch round in the
// same way.
void mwPlySetPpicSkip(MWPLY* ply, int32_t sw) {
    if (_mwsfsetValid(ply, kSkipErr))
        _mwsfsetCond(ply, 3, sw == 1 ? 0 : 1);
}

void mwPlySetBpicSkip(MWPLY* ply, int32_t sw) {
    if (_mwsfsetValid(ply, kSkipErr))
        _mwsfsetCond(ply, 4, sw == 1 ? 0 : 1);
}

void mwPlySetEmptyBpicSkip(MWPLY* ply, int32_t sw) {
    if (_mwsfsetValid(ply, "E1122627 mwPlySetEmptyBpicSkip: handle is invalid."))
        _mwsfsetCond(ply, 7, sw == 1 ? 0 : 1);
}

// Unlike the skip switches above, this one is written the same way round (sw 1 gives 1, anything
// else 0), and an invalid handle is not reported.
void mwPlySetNeverSkip(MWPLY* ply, int32_t sw) {
    if (MWSFD_IsValidHn(ply))
        _mwsfsetCond(ply, 39, sw == 1 ? 1 : 0);
}

// Video decoder conditions: a null handle sets them library-wide.
static void _mwsfsetMpvCond(MWPLY* ply, int32_t n, int32_t v) {
    // Only a null handle reaches the library-wide setting. A handle that is invalid or has no core
    // is dropped, so it can't change the defaults by accident.
    if (ply == nullptr)
        SFD_SetMpvCond(nullptr, n, v);
    else if (MWSFD_IsValidHn(ply) && ply->sfd != nullptr)
        SFD_SetMpvCond(ply->sfd, n, v);
}

void mwPlySetIpicOnly(MWPLY* ply, int32_t sw) {
    _mwsfsetMpvCond(ply, 4, sw == 1 ? 1 : 0);
}

void mwPlySetFastHalfpel(MWPLY* ply, int32_t v) {
    _mwsfsetMpvCond(ply, 3, v);
}

void mwPlySetAdjustY16(MWPLY* ply, int32_t v) {
    _mwsfsetMpvCond(ply, 5, v);
}

// Maps the switch to the core's sync condition: 0 gives 0, 1 gives 2, and any other value gives 1.
// The numbers are not passed straight through, so keep the mapping when adding a value.
void mwPlySetAsync(MWPLY* ply, int32_t sw) {
    if (MWSFD_IsValidHn(ply))
        _mwsfsetCond(ply, SFD_COND_SYNC_MODE, sw == 0 ? 0 : (sw == 1 ? 2 : 1));
}

void mwPlySetSpeed(MWPLY* ply, int32_t speed) {
    if (_mwsfsetValid(ply, "E302251 mwPlySetSpeed: handle is invalid.") && ply->sfd != nullptr)
        SFD_SetSpeed(ply->sfd, speed);
}

void mwPlySetSpeedRational(MWPLY* ply, int32_t num, int32_t den) {
    if (_mwsfsetValid(ply, "E302251 mwPlySetSpeedRational: handle is invalid.") && ply->sfd != nullptr)
        SFD_SetSpeedRational(ply->sfd, num, den);
}

// Converts to the integer scale of SFD_SetSpeed, where 1.0 is 1000, rounding to the nearest step:
// 1.5 becomes floor(1500.5) = 1500. floor keeps negative values right as well, since -1.5 gives
// floor(-1499.5) = -1500 where a plain cast would give -1499.
void mwPlySetFloatSpeed(MWPLY* ply, float speed) {
    if (_mwsfsetValid(ply, "E211051 mwPlySetFloatSpeed: handle is invalid.") && ply->sfd != nullptr)
        SFD_SetSpeed(ply->sfd, (int32_t)std::floor(speed * 1000.0f + 0.5f));
}

// The core counts in milliseconds, so 90 seconds go in as 90000. The value -1 means no limit and
// must skip the multiplication, or it would arrive as -1000.
void mwPlySetLimitTime(MWPLY* ply, int32_t sec) {
    if (_mwsfsetValid(ply, "E1122625 mwPlySetLimitTime: handle is invalid.") && ply->sfd != nullptr)
        SFD_SetLimitTime(ply->sfd, sec == -1 ? -1 : sec * 1000);
}

int32_t mwPlyGetLimitTime(MWPLY* ply) {
    if (!_mwsfsetValid(ply, "E5090601 mwPlyGetLimitTime: handle is invalid.") || ply->sfd == nullptr)
        return 0;
    int32_t ms = -1;
    SFD_GetLimitTime(ply->sfd, &ms);
    // Whole seconds only: a limit of 1500 ms reads back as 1. The -1 is tested first because -1 /
    // 1000 is 0, which would turn "no limit" into a limit of zero.
    return ms == -1 ? -1 : ms / 1000;
}

void mwPlySetUpdateTimeAuto(MWPLY* ply, int32_t sw) {
    if (_mwsfsetValid(ply, "E5060801 mwPlySetUpdateTimeAuto: handle is invalid."))
        _mwsfsetCond(ply, SFD_COND_UPDATE_VB, sw);
}

// The silent variant for settings that take their value unchanged; an invalid handle is ignored
// without a report.
static void _mwsfsetPlainCond(MWPLY* ply, int32_t n, int32_t v) {
    if (MWSFD_IsValidHn(ply))
        _mwsfsetCond(ply, n, v);
}

void mwPlySetAutoVideoPlayOff(MWPLY* ply, int32_t v) {
    _mwsfsetPlainCond(ply, 79, v);
}

void mwPlySetAutoAudioPlayOff(MWPLY* ply, int32_t v) {
    _mwsfsetPlainCond(ply, 80, v);
}

void mwPlySetFirstBrokenLink(MWPLY* ply, int32_t v) {
    _mwsfsetPlainCond(ply, 73, v);
}

void mwPlySetSystemEndcodeInvalid(MWPLY* ply, int32_t v) {
    _mwsfsetPlainCond(ply, SFD_COND_SKIP_SYS_END, v);
}

void mwPlySetVideoEndcodeInvalid(MWPLY* ply, int32_t v) {
    _mwsfsetPlainCond(ply, SFD_COND_SKIP_VID_END, v);
}

void MWSFD_AdjustGetFrmTiming(MWPLY* ply, int32_t v) {
    _mwsfsetPlainCond(ply, SFD_COND_FRM_OFFSET, v);
}

// The timer channel belongs to the library, not to a movie, hence the null core here and in
// mwPlyGetTimerCh.
void mwPlySetTimerCh(int32_t ch) {
    SFD_SetCond(nullptr, 61, ch);
}

int32_t mwPlyGetTimerCh(void) {
    int32_t v = 0;
    SFD_GetCond(nullptr, 61, &v);
    return v;
}

// Null selects the library-wide table. A handle without a core passes a null core too, so its call
// goes to the same place; no validity check or report is made here.
void MWSFD_SetCond(MWPLY* ply, int32_t n, int32_t v) {
    SFD_SetCond(ply != nullptr ? ply->sfd : nullptr, n, v);
}

void MWSFD_GetCond(MWPLY* ply, int32_t n, int32_t* v) {
    SFD_GetCond(ply != nullptr ? ply->sfd : nullptr, n, v);
}

// Gives 1 only when pi was filled in; callers must not read pi after a 0. The handle itself must
// have been checked before.
static int32_t _mwsfsetPlyInf(MWPLY* ply, SfdPlyInf* pi) {
    return ply->sfd != nullptr && SFD_GetPlyInf(ply->sfd, pi) == 0;
}

int32_t mwPlyGetNumTotalDec(MWPLY* ply) {
    SfdPlyInf pi;
    if (!_mwsfsetValid(ply, "E1122620 mwPlyGetNumTotalDec: handle is invalid.") || !_mwsfsetPlyInf(ply, &pi))
        return 0;
    return pi.ndec;
}

int32_t mwPlyGetNumSkipEmptyB(MWPLY* ply) {
    SfdPlyInf pi;
    if (!_mwsfsetValid(ply, "E1122623 mwPlyGetNumSkipEmptyB: handle is invalid.") || !_mwsfsetPlyInf(ply, &pi))
        return 0;
    return pi.unit0[0];
}

int32_t mwPlyGetNumDecPool(MWPLY* ply) {
    if (!_mwsfsetValid(ply, "E1122621 mwPlyGetNumDecPool: handle is invalid.") || ply->sfd == nullptr)
        return 0;
    int32_t n = 0;
    if (SFD_GetNumFrm(ply->sfd, &n) != 0) {
        MWSFSVM_Error("E1121601 mwPlyGetNumDecPool");
        return 0;
    }
    return n;
}

SFD_HANDLE mwPlyGetSfdHn(MWPLY* ply) {
    return _mwsfsetValid(ply, "E1122640 mwPlyGetSfdHn: handle is invalid.") ? ply->sfd : nullptr;
}

intptr_t mwPlyGetKdxtHn(MWPLY* ply) {
    return _mwsfsetValid(ply, "E1122639 mwPlyGetKdxtHn: handle is invalid.") ? ply->kdxt : 0;
}

SJ_HANDLE mwPlyGetInputSj(MWPLY* ply) {
    return _mwsfsetValid(ply, "E1122624 mwPlyGetInputSj: handle is invalid.") ? ply->sj_ring : nullptr;
}

int32_t MWSFD_IsEnableHndl(MWPLY* ply) {
    return ply != nullptr ? ply->used : 0;
}

// Takes the core through mwPlyGetSfdHn, so an invalid handle is reported under that function's
// message. The setters built on _mwsfsetSfd stay silent instead.
void mwPlySetCbExtClock(MWPLY* ply, SfdExtClockFn fn, int32_t wrap, void* obj) {
    SFD_HANDLE sfd = mwPlyGetSfdHn(ply);
    if (sfd != nullptr)
        SFD_SetExtClockFn(sfd, fn, wrap, obj);
}

void mwPlySetCbUsrTime(MWPLY* ply, SfdUsrTimeFn fn, void* obj) {
    SFD_HANDLE sfd = mwPlyGetSfdHn(ply);
    if (sfd != nullptr)
        SFD_SetUsrTimeFn(sfd, fn, obj);
}

void mwPlyEntryDecExecCb(MWPLY* ply, SfdPicFn fn, void* obj) {
    if (ply != nullptr && MWSFD_IsValidHn(ply) && ply->sfd != nullptr)
        SFD_SetDecFn(ply->sfd, fn, obj);
}

void mwPlyEntryDecSkipCb(MWPLY* ply, SfdPicFn fn, void* obj) {
    if (ply != nullptr && MWSFD_IsValidHn(ply) && ply->sfd != nullptr)
        SFD_SetSkipFn(ply->sfd, fn, obj);
}

void mwPlySetCbReadPackFn(MWPLY* ply, SfdReadPackFn fn, void* obj) {
    SFD_HANDLE sfd = mwPlyGetSfdHn(ply);
    if (sfd != nullptr)
        SFD_SetCbReadPackFn(sfd, fn, obj);
}

void mwPlyGetPlyInf(MWPLY* ply, int32_t out[6]) {
    // Cleared before any test, so an early return leaves zeros and not old values.
    for (int32_t i = 0; i < 6; i++)
        out[i] = 0;
    if (!_mwsfsetValid(ply, "E202191 mwPlyGetPlyInf: handle is invalid.") || ply->sfd == nullptr)
        return;
    SfdPlyInf pi;
    if (SFD_GetPlyInf(ply->sfd, &pi) != 0)
        return;
    // The core's skip count includes the empty B pictures, which are listed apart in out[3]. With
    // 7 skips, 2 of them empty, and 3 display drops, out[1] is 5, out[2] is 3 and the total in
    // out[0] is 8, without the 2 empty ones.
    out[1] = pi.nskip - pi.unit0[0];
    out[2] = ply->ndrop_disp;
    out[0] = out[1] + out[2];
    out[3] = pi.unit0[0];
    out[4] = pi.uf_count;
    SfdTmrInf ti;
    // Copies the bits of the float and doesn't convert it, so the caller must copy them back into
    // a float to read the rate.
    if (SFD_GetTmrInf(ply->sfd, &ti) == 0)
        memcpy(&out[5], &ti.fps, sizeof(int32_t));
}

int32_t mwPlyGetFsizeByte(MWPLY* ply) {
    int32_t len = 0;
    if (MWSFD_IsValidHn(ply) && ply->stm != nullptr)
        MWSTM_GetFsizeByte(ply->stm, &len);
    return len;
}

// The limit goes to both the reader and ply->lsc, whichever exist; the size is for the reader
// alone. MWSFD_GetFlowLimit reads back from the reader only.
void MWSFD_SetFlowLimit(MWPLY* ply, int32_t limit, int32_t size) {
    if (!MWSFD_IsValidHn(ply))
        return;
    if (ply->stm != nullptr)
        MWSTM_SetFlowLimit(ply->stm, limit, size);
    if (ply->lsc != nullptr)
        LSC_SetFlowLimit(ply->lsc, limit);
}

void MWSFD_GetFlowLimit(MWPLY* ply, int32_t* limit, int32_t* size) {
    *limit = *size = 0;
    if (MWSFD_IsValidHn(ply) && ply->stm != nullptr)
        MWSTM_GetFlowLimit(ply->stm, limit, size);
}

static SFD_HANDLE _mwsfsetSfd(MWPLY* ply) {
    return MWSFD_IsValidHn(ply) ? ply->sfd : nullptr;
}

void mwPlyInsertShc(MWPLY* ply, const char* data, int32_t len) {
    if (SFD_HANDLE s = _mwsfsetSfd(ply))
        SFD_SetAuxShc(s, data, len);
}

void mwPlySetShcFn(MWPLY* ply, SfdShcFn fn, void* obj) {
    if (SFD_HANDLE s = _mwsfsetSfd(ply))
        SFD_SetShcFn(s, fn, obj);
}

void mwPlySetPesFn(MWPLY* ply, SfdPesFn fn, void* obj) {
    if (SFD_HANDLE s = _mwsfsetSfd(ply))
        SFD_SetPesFn(s, fn, obj);
}

void mwPlySetImageSizeCheckFn(MWPLY* ply, SfdImgSizeFn fn, void* obj) {
    if (SFD_HANDLE s = _mwsfsetSfd(ply))
        SFD_SetImageSizeCheckFn(s, fn, obj);
}

void MWSFD_SetElementOutSj(MWPLY* ply, int32_t id, SJ_HANDLE sj, SfdElemFn fn, void* obj) {
    if (SFD_HANDLE s = _mwsfsetSfd(ply))
        SFD_SetElementOutSj(s, id, sj, fn, obj);
}

void mwPlySetMaxReadSct(MWPLY* ply, int32_t nsct) {
    if (MWSFD_IsValidHn(ply) && ply->stm != nullptr)
        MWSTM_SetTrSct(ply->stm, nsct);
}

void mwPlySetReloadTime(MWPLY* ply, float sec) {
    if (!MWSFD_IsValidHn(ply))
        return;
    const int32_t usable = ply->ring_usable;
    // Turns seconds into bytes by way of 2048-byte sectors: 16384 bits are one sector. At max_bps
    // 8192000 that is 500 sectors a second, so 0.5 seconds give 512000 bytes. The comparison is
    // made in double, before the cast, so a huge time can't overflow the integer and is cut to the
    // usable ring size.
    const double want = (double)sec * (double)(ply->cprm.max_bps / 16384) * 2048.0;
    const int32_t limit = want < (double)usable ? (int32_t)want : usable;
    MWSFD_SetFlowLimit(ply, limit, usable);
}

int32_t mwPlyGetStatRead(MWPLY* ply) {
    if (ply == nullptr || !MWSFD_IsValidHn(ply) || ply->stm == nullptr)
        return 0;
    return MWSTM_GetStat(ply->stm) == KDXSTM_STAT_READ ? 1 : 0;
}

// out must have room for 24 words. They are cleared first, so a failed query leaves zeros.
void mwPlyGetFlowInf(MWPLY* ply, int32_t* out) {
    memset(out, 0, 4 * 6 * sizeof(int32_t));
    SfdPlyInf pi;
    if (!_mwsfsetValid(ply, "E1122643 mwPlyGetFlowInf: handle is invalid.") || !_mwsfsetPlyInf(ply, &pi))
        return;
    static_assert(sizeof(pi.flow) == 4 * 6 * sizeof(int32_t), "four flow counters of 6 words");
    memcpy(out, pi.flow, sizeof(pi.flow));
}

int32_t mwPlyGetNumIbufRoom(MWPLY* ply) {
    SfdRingWnd w;
    SFD_HANDLE s = _mwsfsetSfd(ply);
    if (s == nullptr || SFD_GetWritePtr(s, &w) != 0)
        return 0;
    // The free room of a ring may wrap round its end, so both pieces count. mwPlySfdGetWritePtr
    // hands out just the first piece, and its length can be smaller than this sum.
    return w.len1 + w.len2;
}

void mwPlySfdGetWritePtr(MWPLY* ply, char** ptr, int32_t* len, int32_t* word6) {
    SfdRingWnd w;
    // Without a core the outputs come from this cleared window: a null pointer and zero lengths.
    memset(&w, 0, sizeof(w));
    SFD_HANDLE s = _mwsfsetSfd(ply);
    if (s != nullptr)
        SFD_GetWritePtr(s, &w);
    *ptr = w.ptr1;
    *len = w.len1;
    *word6 = w.zero[1];
}

void mwPlySfdAddWritePtr(MWPLY* ply, int32_t n, int32_t m) {
    SFD_HANDLE s = _mwsfsetSfd(ply);
    // A negative count is dropped, while 0 is passed on to the core.
    if (s != nullptr && n >= 0)
        SFD_AddWritePtr(s, n, m);
}

void mwPlyUpdateTime(MWPLY* ply) {
    if (ply == nullptr)
        SFD_UpdateTime(nullptr);
    else if (SFD_HANDLE s = _mwsfsetSfd(ply))
        SFD_UpdateTime(s);
}
