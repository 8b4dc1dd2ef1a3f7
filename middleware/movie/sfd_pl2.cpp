// Pause, step, standby and the decoding pause.
#include "middleware/movie/sfd_pl2.h"

#include "middleware/movie/sfd_ply.h"

// Turns the caller's pause, resume and step requests into calls on the clock and the audio output,
// and records requests for standby and for holding decoding. Each SFD_ entry first checks the
// handle. SFD_Pause then picks a kind from the new flag and the stored pause_usr, and SFPL2_Pause
// decides by the shared count whether _sfpl2PauseExec runs. Standby and the decoding pause only
// change fields of the handle, and exec_req marks that the next execution pass has work.
enum : uint32_t {
    SFD_ERR_HN_GETPASTAT = 0xFF000141u,
    SFD_ERR_HN_PAUSE = 0xFF000142u,
    SFD_ERR_HN_STANDBY = 0xFF000143u,
    SFD_ERR_HN_GETPAUSEDECODINGSTAT = 0xFF000147u,
    SFD_ERR_HN_PAUSEDECODING = 0xFF000148u
};

static int32_t _sfpl2DeadHn(uint32_t code) {
    return SFLIB_SetErr(nullptr, (int32_t)code);
}

// Tells the clock and the audio output, only once the handle was started.
static int32_t _sfpl2PauseExec(SFD_HANDLE hn, int32_t kind) {
    if (hn->reqstat != SFD_STAT_PREPEND && hn->reqstat != SFD_STAT_PLAYING)
        return 0;
    SFTIM_Pause(hn, kind);
    // The unit receives the address of this function's own parameter, valid only until the call
    // returns.
    return SFTRN_CallTrtTrif(hn, SFD_TRSLOT_AOUT, SFD_TROP_PAUSE, (intptr_t)&kind, 0);
}

int32_t SFPL2_Pause(SFD_HANDLE hn, int32_t kind) {
    switch (kind) {
    case SFPL2_PAUSE:
        // With two holders the count goes 0, 1, 2, 1, 0; only the first pause and the last resume
        // are carried out.
        if (hn->pause_cnt++ == 0)
            return _sfpl2PauseExec(hn, kind);
        return 0;
    case SFPL2_RESUME:
        // A resume without a pause would leave the count below zero.
        if (hn->pause_cnt <= 0)
            return 0;
        if (hn->pause_cnt-- == 1)
            return _sfpl2PauseExec(hn, kind);
        return 0;
    case SFPL2_STEP:
        if (hn->stat == SFD_STAT_PLAYING)
            return _sfpl2PauseExec(hn, kind);
        return 0;
    default:
        return 0;
    }
}

int32_t SFD_Pause(SFD_HANDLE hn, int32_t flag) {
    if (SFLIB_CheckHn(hn) != 0)
        return _sfpl2DeadHn(SFD_ERR_HN_PAUSE);
    flag = flag != 0 ? 1 : 0;
    // Without this test a caller who never paused could release the count held by the underflow
    // pause.
    if (flag == 0 && hn->pause_usr == 0)
        return 0;
    int32_t kind = flag == 0 ? SFPL2_RESUME : hn->pause_usr ? SFPL2_STEP : SFPL2_PAUSE;
    hn->pause_usr = flag;
    int32_t ret = SFPL2_Pause(hn, kind);
    hn->exec_req = 1;
    return ret;
}

int32_t SFD_GetPaStat(SFD_HANDLE hn) {
    if (SFLIB_CheckHn(hn) != 0) {
        _sfpl2DeadHn(SFD_ERR_HN_GETPASTAT);
        return 0;
    }
    return hn->pause_usr;
}

int32_t SFD_PauseDecoding(SFD_HANDLE hn, int32_t flag) {
    if (SFLIB_CheckHn(hn) != 0)
        return _sfpl2DeadHn(SFD_ERR_HN_PAUSEDECODING);
    flag = flag != 0 ? 1 : 0;
    if (flag != hn->pause_dec) {
        hn->pause_dec = flag;
        // Only the release asks for a pass.
        if (flag == 0)
            hn->exec_req = 1;
    }
    return 0;
}

int32_t SFD_GetPauseDecodingStat(SFD_HANDLE hn) {
    if (SFLIB_CheckHn(hn) != 0) {
        _sfpl2DeadHn(SFD_ERR_HN_GETPAUSEDECODINGSTAT);
        return 0;
    }
    return hn->pause_dec;
}

int32_t SFPL2_Standby(SFD_HANDLE hn) {
    hn->reqstat = SFD_STAT_PREPEND;
    hn->exec_req = 1;
    return 0;
}

int32_t SFD_Standby(SFD_HANDLE hn) {
    if (SFLIB_CheckHn(hn) != 0)
        return _sfpl2DeadHn(SFD_ERR_HN_STANDBY);
    return SFPL2_Standby(hn);
}
