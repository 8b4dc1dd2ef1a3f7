// Amplitude extraction: measures decoded 16-bit PCM frame by frame and writes
// one record with the frame's peak per frame into an output stream joint.
#pragma once
#include <cstdint>

#include "middleware/kdx/sj.h"

enum { KDXAMP_MAX_OBJ = 16, KDXAMP_MAX_CH = 2 };
enum { KDXAMP_STAT_STOP = 0, KDXAMP_STAT_EXEC = 2 };

// One record per frame, in the machine's byte order.
struct KDXAMP_REC {
    int32_t peak;    // largest absolute sample, 0 to 32768
    int32_t pos;     // samples of the channel before the frame
    int32_t sfreq;
    int32_t nsmpl;   // samples per frame
};
static_assert(sizeof(KDXAMP_REC) == 16, "an amplitude record is 16 bytes");

struct KDXAMP_OBJ {
    uint8_t used;
    uint8_t stat;
    uint8_t nch8;
    SJ_HANDLE insj[KDXAMP_MAX_CH];
    SJ_HANDLE outsj[KDXAMP_MAX_CH];
    int32_t nsmpl[KDXAMP_MAX_CH];
    int32_t nch;
    int32_t sfreq;
    float frmlen;
    float frmprd;
    int32_t nfrm;
};
typedef KDXAMP_OBJ* KDXAMP_HANDLE;

void KDXAMP_Init(void);
void KDXAMP_Finish(void);
// Null when all 16 handles are taken or nch is not 1 or 2.
KDXAMP_HANDLE KDXAMP_Create(int32_t nch, SJ_HANDLE* insj, SJ_HANDLE* outsj);
void KDXAMP_Destroy(KDXAMP_HANDLE h);
void KDXAMP_Start(KDXAMP_HANDLE h);
void KDXAMP_Stop(KDXAMP_HANDLE h);
int32_t KDXAMP_GetStat(KDXAMP_HANDLE h);
void KDXAMP_ExecHndl(KDXAMP_HANDLE h);
void KDXAMP_ExecServer(void);
int32_t KDXAMP_GetExtractNumSmpl(KDXAMP_HANDLE h);
void KDXAMP_SetSfreq(KDXAMP_HANDLE h, int32_t sfreq);
int32_t KDXAMP_GetSfreq(KDXAMP_HANDLE h);
void KDXAMP_SetFrmLen(KDXAMP_HANDLE h, float sec);
float KDXAMP_GetFrmLen(KDXAMP_HANDLE h);
void KDXAMP_SetFrmPrd(KDXAMP_HANDLE h, float sec);
float KDXAMP_GetFrmPrd(KDXAMP_HANDLE h);
// Samples per frame from the frame length and rate; 0 when they give no whole
// sample (the extraction then does nothing).
int32_t KDXAMP_GetFrmSmpl(KDXAMP_HANDLE h);
