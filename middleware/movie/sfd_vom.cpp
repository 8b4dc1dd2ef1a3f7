// Manual video output unit: frame takes and releases, and the end of video.
#include "middleware/movie/sfd_vom.h"

#include "middleware/movie/sfd_ply.h"

// Lets the application take decoded frames from the video output slot's input buffer and give them
// back, while the server step reports the end of video to the slot. Frame takes and returns go
// straight to the buffer's frame calls, with the state of the handle checked only on a take. The
// unit is a pure reader, so both write calls end in an error.
static int32_t _sfvomInput(SFD_HANDLE hn) {
    return hn->tr[SFD_TRSLOT_VOUT].in_buf;
}

int32_t SFVOM_Init(SFD_HANDLE, intptr_t, intptr_t, intptr_t) {
    return 0;
}

int32_t SFVOM_Finish(SFD_HANDLE, intptr_t, intptr_t, intptr_t) {
    return 0;
}

// While the video play condition is 0, neither flag is forwarded.
int32_t SFVOM_ExecServer(SFD_HANDLE hn, intptr_t, intptr_t, intptr_t) {
    if (hn->cond[SFD_COND_VPLAY] == 0)
        return 0;
    int32_t b = _sfvomInput(hn);
    // Without synchronisation the end of the buffer is enough; otherwise the timer must also say
    // that the video is over, so the slot does not end early.
    if (SFBUF_GetTermFlg(hn, b) && (hn->cond[SFD_COND_SYNC_MODE] == SFD_SYNC_NONE || SFTIM_IsVideoTerm(hn)))
        SFTRN_SetTermFlg(hn, SFD_TRSLOT_VOUT, 1);
    if (SFBUF_GetPrepFlg(hn, b))
        SFTRN_SetPrepFlg(hn, SFD_TRSLOT_VOUT, 1);
    return 0;
}

int32_t SFVOM_Create(SFD_HANDLE, intptr_t, intptr_t, intptr_t) {
    return 0;
}

int32_t SFVOM_Destroy(SFD_HANDLE, intptr_t, intptr_t, intptr_t) {
    return 0;
}

int32_t SFVOM_RequestStop(SFD_HANDLE, intptr_t, intptr_t, intptr_t) {
    return 0;
}

int32_t SFVOM_Start(SFD_HANDLE, intptr_t, intptr_t, intptr_t) {
    return 0;
}

int32_t SFVOM_Stop(SFD_HANDLE, intptr_t, intptr_t, intptr_t) {
    return 0;
}

int32_t SFVOM_Pause(SFD_HANDLE, intptr_t, intptr_t, intptr_t) {
    return 0;
}

int32_t SFVOM_Seek(SFD_HANDLE, intptr_t, intptr_t, intptr_t) {
    return 0;
}

static int32_t _sfvomNoWrite(SFD_HANDLE hn) {
    return SFLIB_SetErr(hn, (int32_t)SFVOM_ERR_WRITE);
}

int32_t SFVOM_GetWrite(SFD_HANDLE hn, intptr_t, intptr_t, intptr_t) {
    return _sfvomNoWrite(hn);
}

int32_t SFVOM_AddWrite(SFD_HANDLE hn, intptr_t, intptr_t, intptr_t) {
    return _sfvomNoWrite(hn);
}

int32_t SFVOM_GetRead(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t) {
    SfdFrmInf** frm = (SfdFrmInf**)a;
    // Cleared before the state test, so a caller refused by it sees no frame instead of an old
    // pointer.
    if (frm != nullptr)
        *frm = nullptr;
    // A wrong state is not an error: 0 is returned and the id behind b is not written.
    if (hn->stat != SFD_STAT_PREPEND && hn->stat != SFD_STAT_PLAYING)
        return 0;
    return SFBUF_VfrmGetRead(hn, _sfvomInput(hn), a, b);
}

// Has no state test, so a frame taken while playing can still be given back after the state has
// changed.
int32_t SFVOM_AddRead(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t) {
    return SFBUF_VfrmAddRead(hn, _sfvomInput(hn), a, b);
}

const SfdTrIf SFD_tr_vo_manu = {{SFVOM_Init, SFVOM_Finish, SFVOM_ExecServer, SFVOM_Create, SFVOM_Destroy,
                                 SFVOM_RequestStop, SFVOM_Start, SFVOM_Stop, SFVOM_Pause, SFVOM_GetWrite,
                                 SFVOM_AddWrite, SFVOM_GetRead, SFVOM_AddRead, SFVOM_Seek}};
