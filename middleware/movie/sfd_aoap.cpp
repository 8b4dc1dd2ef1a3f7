// Audio output unit: the audio decoding unit's player plays the sound, so this
// unit only follows buffer 4's flags, forwards start, stop and pause to the
// audio decoding slot, and serves volume, pan and speed through the audio
// output record.
#include "middleware/movie/sfd_aoap.h"

#include "middleware/movie/sfd_ply.h"
#include "middleware/movie/sfd_trn.h"

// Keeps the audio output record in the handle's own storage and reaches the sound through its
// function pointers. Creation points the output slot at that storage, the audio decoding unit
// fills it, and the volume, pan and speed calls then use whichever functions are set. With audio
// off, the working operations do nothing and report success.
enum : uint32_t {
    SFAOAP_ERR_NOACCESS = 0xFF000A01u,
    SFAOAP_ERR_HN_SETOUTPAN = 0xFF0001A1u,
    SFAOAP_ERR_HN_GETOUTPAN = 0xFF0001A2u,
    SFAOAP_ERR_HN_SETOUTVOL = 0xFF0001A3u,
    SFAOAP_ERR_HN_GETOUTVOL = 0xFF0001A4u
};

// Null with audio off. Callers must test the record and then the function pointer they want, since
// the record may be only partly filled.
static const SfdAoutRec* _sfaoapRec(SFD_HANDLE hn) {
    if (hn->cond[SFD_COND_APLAY] == 0)
        return nullptr;
    return (const SfdAoutRec*)hn->tr[SFD_TRSLOT_AOUT].work;
}

static SfdAoutRec* _sfaoapWork(SFD_HANDLE hn) {
    // The record is laid over raw storage in the handle, so it must fit, and it lives exactly as
    // long as the handle does.
    static_assert(sizeof(SfdAoutRec) <= sizeof(hn->aoap_work), "audio output record fits the handle");
    return (SfdAoutRec*)hn->aoap_work;
}

SfdAoutRec* SFAOAP_GetRec(SFD_HANDLE hn) {
    return _sfaoapWork(hn);
}

void SFAOAP_SetSpeed(SFD_HANDLE hn, int32_t num, int32_t den) {
    const SfdAoutRec* rec = _sfaoapRec(hn);
    if (rec != nullptr && rec->set_speed != nullptr)
        rec->set_speed(hn, num, den);
}

int32_t SFAOAP_Nop(SFD_HANDLE, intptr_t, intptr_t, intptr_t) {
    return 0;
}

int32_t SFAOAP_ExecServer(SFD_HANDLE hn, intptr_t, intptr_t, intptr_t) {
    if (hn->cond[SFD_COND_APLAY] == 0)
        return 0;
    // The flags are only ever raised here, never lowered: a flag that buffer 4 drops again stays
    // set in the output slot.
    if (SFBUF_GetPrepFlg(hn, SFD_BUF_ADEC))
        SFTRN_SetPrepFlg(hn, SFD_TRSLOT_AOUT, 1);
    if (SFBUF_GetTermFlg(hn, SFD_BUF_ADEC))
        SFTRN_SetTermFlg(hn, SFD_TRSLOT_AOUT, 1);
    return 0;
}

int32_t SFAOAP_Create(SFD_HANDLE hn, intptr_t, intptr_t, intptr_t) {
    // Audio has to be on at this moment for the slot to get its record; switching it on later does
    // not run this step.
    if (hn->cond[SFD_COND_APLAY] != 0)
        hn->tr[SFD_TRSLOT_AOUT].work = _sfaoapWork(hn);
    return 0;
}

static int32_t _sfaoapForward(SFD_HANDLE hn, int32_t op, intptr_t a) {
    if (hn->cond[SFD_COND_APLAY] == 0)
        return 0;
    // The decoding slot's own result goes back to the caller, so its errors show up as errors of
    // this unit.
    return SFTRN_CallTrtTrif(hn, SFD_TRSLOT_ADEC, op, a, 0);
}

int32_t SFAOAP_Start(SFD_HANDLE hn, intptr_t, intptr_t, intptr_t) {
    return _sfaoapForward(hn, SFD_TROP_START, 0);
}

int32_t SFAOAP_Stop(SFD_HANDLE hn, intptr_t, intptr_t, intptr_t) {
    return _sfaoapForward(hn, SFD_TROP_STOP, 0);
}

int32_t SFAOAP_Pause(SFD_HANDLE hn, intptr_t type, intptr_t, intptr_t) {
    return _sfaoapForward(hn, SFD_TROP_PAUSE, type);
}

int32_t SFAOAP_NoAccess(SFD_HANDLE hn, intptr_t, intptr_t, intptr_t) {
    return SFLIB_SetErr(hn, (int32_t)SFAOAP_ERR_NOACCESS);
}

// The entries are matched by position: the server is third, creation fourth, start, stop and pause
// are seventh to ninth, and the four refused buffer operations follow. Moving an entry changes
// which operation it answers.
const SfdTrIf SFD_tr_ao_auto_p = {{SFAOAP_Nop, SFAOAP_Nop, SFAOAP_ExecServer, SFAOAP_Create, SFAOAP_Nop,
                                   SFAOAP_Nop, SFAOAP_Start, SFAOAP_Stop, SFAOAP_Pause, SFAOAP_NoAccess,
                                   SFAOAP_NoAccess, SFAOAP_NoAccess, SFAOAP_NoAccess, SFAOAP_Nop}};

int32_t SFD_SetOutVol(SFD_HANDLE hn, int32_t vol) {
    // The error is recorded without a handle, because one that failed the check can't be used to
    // store it.
    if (SFLIB_CheckHn(hn) != 0)
        return SFLIB_SetErr(nullptr, (int32_t)SFAOAP_ERR_HN_SETOUTVOL);
    const SfdAoutRec* rec = _sfaoapRec(hn);
    if (rec != nullptr && rec->set_vol != nullptr)
        rec->set_vol(hn, vol);
    return 0;
}

// The answer 0 can mean a volume of 0, audio off, no function in the record or a bad handle; only
// the last one also records an error.
int32_t SFD_GetOutVol(SFD_HANDLE hn) {
    if (SFLIB_CheckHn(hn) != 0) {
        SFLIB_SetErr(nullptr, (int32_t)SFAOAP_ERR_HN_GETOUTVOL);
        return 0;
    }
    const SfdAoutRec* rec = _sfaoapRec(hn);
    return rec != nullptr && rec->get_vol != nullptr ? rec->get_vol(hn) : 0;
}

int32_t SFD_SetOutPan(SFD_HANDLE hn, int32_t ch, int32_t pan) {
    if (SFLIB_CheckHn(hn) != 0)
        return SFLIB_SetErr(nullptr, (int32_t)SFAOAP_ERR_HN_SETOUTPAN);
    const SfdAoutRec* rec = _sfaoapRec(hn);
    if (rec != nullptr && rec->set_pan != nullptr)
        rec->set_pan(hn, ch, pan);
    return 0;
}

int32_t SFD_GetOutPan(SFD_HANDLE hn, int32_t ch) {
    if (SFLIB_CheckHn(hn) != 0) {
        SFLIB_SetErr(nullptr, (int32_t)SFAOAP_ERR_HN_GETOUTPAN);
        return 0;
    }
    const SfdAoutRec* rec = _sfaoapRec(hn);
    return rec != nullptr && rec->get_pan != nullptr ? rec->get_pan(hn, ch) : 0;
}
