// User output unit: the user channels and their registration with buffer 7.
#include "middleware/movie/sfd_uo.h"

#include <cstring>

#include "middleware/movie/sfd_ply.h"

// Keeps the user channel records in the handle and mirrors each one into the buffer that feeds the
// user output slot. SFUO_Create registers empty records, and the two SFD_Set calls later replace
// one channel at a time through _sfuoSetChannel. No stream data passes through here: the server
// step only forwards the buffer's end and prepared flags to the slot, and direct buffer access is
// answered with an error.
static_assert(sizeof(SfdUoWork) <= SFD_UO_WORK_WORDS * 4, "user output record fits the handle");
// _sfuoRegister and SFUO_GetChannel copy raw bytes between the two types, so their fields must
// also keep the same order, which this size check does not cover.
static_assert(sizeof(SfdUoChannel) == sizeof(SfdUoch), "a user channel is registered as the buffer's record");

static SfdUoWork* _sfuoWork(SFD_HANDLE hn) {
    return (SfdUoWork*)hn->uo_work;
}

static int32_t _sfuoRegister(SFD_HANDLE hn, int32_t ch, const SfdUoChannel* uc) {
    SfdUoch rec;
    memcpy(&rec, uc, sizeof(rec));
    return SFBUF_SetUoch(hn, hn->tr[SFD_TRSLOT_UOUT].in_buf, ch, &rec);
}

int32_t SFUO_Init(SFD_HANDLE, intptr_t, intptr_t, intptr_t) {
    return 0;
}

int32_t SFUO_Finish(SFD_HANDLE, intptr_t, intptr_t, intptr_t) {
    return 0;
}

// The zeroed records have null joints and null notifications, and registering them gives the
// buffer a defined empty entry for each channel.
int32_t SFUO_Create(SFD_HANDLE hn, intptr_t, intptr_t, intptr_t) {
    SfdUoWork* w = _sfuoWork(hn);
    memset(w, 0, sizeof(*w));
    hn->tr[SFD_TRSLOT_UOUT].work = w;
    for (int32_t ch = 0; ch < SFUO_CH_NUM; ch++)
        _sfuoRegister(hn, ch, &w->ch[ch]);
    return 0;
}

// Flags are only raised here, never cleared.
int32_t SFUO_ExecServer(SFD_HANDLE hn, intptr_t, intptr_t, intptr_t) {
    int32_t b = hn->tr[SFD_TRSLOT_UOUT].in_buf;
    if (SFBUF_GetTermFlg(hn, b))
        SFTRN_SetTermFlg(hn, SFD_TRSLOT_UOUT, 1);
    if (SFBUF_GetPrepFlg(hn, b))
        SFTRN_SetPrepFlg(hn, SFD_TRSLOT_UOUT, 1);
    return 0;
}

int32_t SFUO_Destroy(SFD_HANDLE, intptr_t, intptr_t, intptr_t) {
    return 0;
}

int32_t SFUO_RequestStop(SFD_HANDLE, intptr_t, intptr_t, intptr_t) {
    return 0;
}

int32_t SFUO_Start(SFD_HANDLE, intptr_t, intptr_t, intptr_t) {
    return 0;
}

int32_t SFUO_Stop(SFD_HANDLE, intptr_t, intptr_t, intptr_t) {
    return 0;
}

int32_t SFUO_Pause(SFD_HANDLE, intptr_t, intptr_t, intptr_t) {
    return 0;
}

int32_t SFUO_Seek(SFD_HANDLE, intptr_t, intptr_t, intptr_t) {
    return 0;
}

static int32_t _sfuoNoAccess(SFD_HANDLE hn) {
    return SFLIB_SetErr(hn, (int32_t)SFUO_ERR_BUFACCESS);
}

int32_t SFUO_GetWrite(SFD_HANDLE hn, intptr_t, intptr_t, intptr_t) {
    return _sfuoNoAccess(hn);
}

int32_t SFUO_AddWrite(SFD_HANDLE hn, intptr_t, intptr_t, intptr_t) {
    return _sfuoNoAccess(hn);
}

int32_t SFUO_GetRead(SFD_HANDLE hn, intptr_t, intptr_t, intptr_t) {
    return _sfuoNoAccess(hn);
}

int32_t SFUO_AddRead(SFD_HANDLE hn, intptr_t, intptr_t, intptr_t) {
    return _sfuoNoAccess(hn);
}

// Stores and registers one channel; the invalid-handle code is the caller's.
static int32_t _sfuoSetChannel(SFD_HANDLE hn, int32_t ch, const SfdUoChannel* uc, uint32_t dead) {
    // The handle failed its check, so the error is reported with a null handle instead of through
    // it.
    if (SFLIB_CheckHn(hn) != 0)
        return SFLIB_SetErr(nullptr, (int32_t)dead);
    // The setup test comes first, so in_buf is only looked at once the slot is set up.
    if (!SFTRN_IsSetup(hn, SFD_TRSLOT_UOUT) || hn->tr[SFD_TRSLOT_UOUT].in_buf == SFD_BUF_NONE)
        return SFLIB_SetErr(hn, (int32_t)SFUO_ERR_NOUSRBUF);
    // A channel outside 0 to 2 changes nothing and still returns 0.
    if (ch < 0 || ch >= SFUO_CH_NUM)
        return 0;
    _sfuoWork(hn)->ch[ch] = *uc;
    return _sfuoRegister(hn, ch, uc);
}

// The whole record is replaced, so a system notification set earlier on this channel is dropped;
// SFD_SetSystemUsrSj likewise drops fn.
int32_t SFD_SetUsrSj(SFD_HANDLE hn, int32_t ch, SJ_HANDLE sj, SfdUsrFn fn) {
    SfdUoChannel uc = {sj, fn, nullptr, nullptr};
    return _sfuoSetChannel(hn, ch, &uc, SFUO_ERR_HN_SETUSRSJ);
}

int32_t SFD_SetSystemUsrSj(SFD_HANDLE hn, int32_t ch, SJ_HANDLE sj, SfdSysUsrFn fn, void* obj) {
    SfdUoChannel uc = {sj, nullptr, fn, obj};
    return _sfuoSetChannel(hn, ch, &uc, SFUO_ERR_HN_SETSYSTEMUSRSJ);
}

// Reads the buffer's copy, not the one in the handle; out is left untouched when 0 is returned.
int32_t SFUO_GetChannel(SFD_HANDLE hn, int32_t b, int32_t ch, SfdUoChannel* out) {
    SfdUoch rec;
    if (SFBUF_GetUoch(hn, b, ch, &rec) != 0)
        return 0;
    memcpy(out, &rec, sizeof(*out));
    return 1;
}

// The entries are matched by position, and ExecServer stands before Create, unlike in the header.
const SfdTrIf SFD_tr_uo = {{SFUO_Init, SFUO_Finish, SFUO_ExecServer, SFUO_Create, SFUO_Destroy, SFUO_RequestStop,
                            SFUO_Start, SFUO_Stop, SFUO_Pause, SFUO_GetWrite, SFUO_AddWrite, SFUO_GetRead,
                            SFUO_AddRead, SFUO_Seek}};
