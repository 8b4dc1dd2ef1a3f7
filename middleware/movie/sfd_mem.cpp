// Memory input unit: the application's writes into the supply buffer.
#include "middleware/movie/sfd_mem.h"

#include "middleware/movie/sfd_ply.h"

// Gives the application write access to the supply buffer, which is the first output buffer of the
// input slot. A write takes two calls: SFMEM_GetWrite returns the free window and, once it is
// filled, SFMEM_AddWrite commits the byte count. The unit keeps no state of its own and looks the
// buffer number up from the handle whenever it needs it. Its server call marks the buffer
// prepared, and reading through the unit is an error.
static int32_t _sfmemSupply(SFD_HANDLE hn) {
    return hn->tr[SFD_TRSLOT_INPUT].out_buf[0];
}

int32_t SFMEM_Init(SFD_HANDLE, intptr_t, intptr_t, intptr_t) {
    return 0;
}

int32_t SFMEM_Finish(SFD_HANDLE, intptr_t, intptr_t, intptr_t) {
    return 0;
}

int32_t SFMEM_ExecServer(SFD_HANDLE hn, intptr_t, intptr_t, intptr_t) {
    SFBUF_SetPrepFlg(hn, _sfmemSupply(hn), 1);
    return 0;
}

int32_t SFMEM_Create(SFD_HANDLE, intptr_t, intptr_t, intptr_t) {
    return 0;
}

int32_t SFMEM_Destroy(SFD_HANDLE, intptr_t, intptr_t, intptr_t) {
    return 0;
}

int32_t SFMEM_RequestStop(SFD_HANDLE, intptr_t, intptr_t, intptr_t) {
    return 0;
}

int32_t SFMEM_Start(SFD_HANDLE, intptr_t, intptr_t, intptr_t) {
    return 0;
}

int32_t SFMEM_Stop(SFD_HANDLE, intptr_t, intptr_t, intptr_t) {
    return 0;
}

int32_t SFMEM_Pause(SFD_HANDLE, intptr_t, intptr_t, intptr_t) {
    return 0;
}

int32_t SFMEM_Seek(SFD_HANDLE, intptr_t, intptr_t, intptr_t) {
    return 0;
}

// A null window pointer returns 0 without touching the buffer; otherwise the ring's own result is
// passed on.
int32_t SFMEM_GetWrite(SFD_HANDLE hn, intptr_t a, intptr_t, intptr_t) {
    SfdRingWnd* wnd = (SfdRingWnd*)a;
    if (wnd == nullptr)
        return 0;
    return SFBUF_RingGetWrite(hn, _sfmemSupply(hn), wnd);
}

// Follows SFMEM_GetWrite: the count tells the ring how many bytes were placed in that window.
int32_t SFMEM_AddWrite(SFD_HANDLE hn, intptr_t a, intptr_t, intptr_t) {
    const int32_t* count = (const int32_t*)a;
    if (count == nullptr)
        return 0;
    return SFBUF_RingAddWrite(hn, _sfmemSupply(hn), *count);
}

static int32_t _sfmemNoRead(SFD_HANDLE hn) {
    return SFLIB_SetErr(hn, (int32_t)SFMEM_ERR_READ);
}

int32_t SFMEM_GetRead(SFD_HANDLE hn, intptr_t, intptr_t, intptr_t) {
    return _sfmemNoRead(hn);
}

int32_t SFMEM_AddRead(SFD_HANDLE hn, intptr_t, intptr_t, intptr_t) {
    return _sfmemNoRead(hn);
}

const SfdTrIf SFD_tr_in_mem = {{SFMEM_Init, SFMEM_Finish, SFMEM_ExecServer, SFMEM_Create, SFMEM_Destroy,
                                SFMEM_RequestStop, SFMEM_Start, SFMEM_Stop, SFMEM_Pause, SFMEM_GetWrite,
                                SFMEM_AddWrite, SFMEM_GetRead, SFMEM_AddRead, SFMEM_Seek}};
