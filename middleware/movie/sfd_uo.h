// User output unit of the movie player core: the three user channels into
// which the demultiplexer copies private-stream data, each with an
// application joint and notifications.
#pragma once
#include <cstdint>

#include "middleware/kdx/sj.h"
#include "middleware/movie/sfd_trn.h"

struct SFD_OBJ;
typedef SFD_OBJ* SFD_HANDLE;

extern const SfdTrIf SFD_tr_uo;

enum : uint32_t {
    SFUO_ERR_BUFACCESS = 0xFF000601u,
    SFUO_ERR_NOUSRBUF = 0xFF000602u,
    SFUO_ERR_HN_SETUSRSJ = 0xFF000191u,
    SFUO_ERR_HN_SETSYSTEMUSRSJ = 0xFF000192u
};

enum { SFUO_CH_NUM = 3 };

typedef void (*SfdUsrFn)(SFD_HANDLE hn, int32_t ch);
typedef void (*SfdSysUsrFn)(void* obj, int32_t ch);

// One user channel: a null joint drops the channel's data. After data was
// written the first notification gets (handle, channel), the second
// (object, channel).
struct SfdUoChannel {
    SJ_HANDLE sj;
    SfdUsrFn fn1;
    SfdSysUsrFn fn2;
    void* obj2;
};
static_assert(sizeof(SfdUoChannel) == 4 * 4, "user channel is 4 words");

struct SfdUoWork {
    SfdUoChannel ch[SFUO_CH_NUM];
};

int32_t SFUO_Init(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFUO_Finish(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFUO_ExecServer(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFUO_Create(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFUO_Destroy(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFUO_RequestStop(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFUO_Start(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFUO_Stop(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFUO_Pause(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFUO_GetWrite(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFUO_AddWrite(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFUO_GetRead(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFUO_AddRead(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFUO_Seek(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);

int32_t SFD_SetUsrSj(SFD_HANDLE hn, int32_t ch, SJ_HANDLE sj, SfdUsrFn fn);
int32_t SFD_SetSystemUsrSj(SFD_HANDLE hn, int32_t ch, SJ_HANDLE sj, SfdSysUsrFn fn, void* obj);
// The channel as registered with user buffer b; 0 when there is none.
int32_t SFUO_GetChannel(SFD_HANDLE hn, int32_t b, int32_t ch, SfdUoChannel* out);
