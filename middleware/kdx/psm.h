// Sound output channels: up to 32 channels of one or two PCM sources at any
// rate, each converted to 48000 Hz by rate slots and mixed into six outputs
// with volume, pan and send levels. The module start builds the whole chain.
#pragma once
#include <cstdint>

#include "middleware/kdx/psm_mix.h"
#include "middleware/kdx/psm_out.h"
#include "middleware/kdx/psm_slt.h"
#include "middleware/kdx/sj.h"

enum {
    PSM_MAX_OBJ = 32,
    PSM_MAX_CH = 2,
    PSM_NUM_SPK = 6,
    PSM_BUF_SIZE = 4096,
    PSM_SFREQ_DEFAULT = 48000,
    PSM_VOL_DEFAULT = 255,
    PSM_PAN_MAX = 15,
};

struct PSM_OBJ {
    uint8_t used;
    uint8_t started;
    uint8_t nch;    // source channels made at creation
    uint8_t nmix;   // 2: each channel its own pan and send row; else channel 0's
    PSMSLT_HANDLE slot[PSM_MAX_CH];
    SJ_HANDLE sj_in[PSM_MAX_CH];
    SJ_HANDLE sj_rbf[PSM_MAX_CH];
    int32_t tap[PSM_MAX_CH];
    PSMTBF_HANDLE tbf[PSM_MAX_CH];
    char* buf[PSM_MAX_CH];
    double transpose;
    double speed;
    int32_t sfreq_real;
    int32_t sfreq;
    int32_t vol[PSM_MAX_CH];
    int32_t pan[PSM_MAX_CH];
    int32_t core;   // 0 with taps in mixer 0, -1 without taps
    float send[PSM_MAX_CH][PSM_NUM_SPK];
};
typedef PSM_OBJ* PSM_HANDLE;

// Error function of the module, called with its object and the message.
typedef void (*PSMERR_FN)(void* obj, const char* msg);

void PSM_Init(void);
void PSM_Finish(void);
// Gives the temporary buffers max_voice blocks of 4096 bytes from work and
// re-creates the channels in use among the first max_voice records.
void PSM_ReinitSj(int32_t max_voice, void* work, int32_t size);
void PSM_SetupSnd(int32_t n);
int32_t PSM_GetSpu2CoreNo(void);
void PSM_SetupThrd(void* param);
void PSM_StartPcmTrans(int32_t core);
void PSM_StopPcmTrans(int32_t core);
void PSM_PauseAll(int32_t sw);
void PSM_ExecHndl(void);
void PSM_SetTransMode(int32_t mode);
int32_t PSM_GetBufSize(void);
// The output object and mixer of core 0; null before PSM_Init.
PSMOUT_HANDLE PSM_GetOut(void);
PSMMIX_HANDLE PSM_GetMix(void);

// Null when a parameter is wrong or a part cannot be made (reported), or when
// all 32 channels are in use (not reported).
PSM_HANDLE PSM_Create(int32_t core, int32_t nch, SJ_HANDLE* joints);
int32_t PSM_Destroy(PSM_HANDLE psm);
void PSM_Start(PSM_HANDLE psm);
// Stops conversion and discards what the rings between slots and mixer hold.
void PSM_Stop(PSM_HANDLE psm);
void PSM_SetPause(PSM_HANDLE psm, int32_t sw);
int32_t PSM_GetPause(PSM_HANDLE psm);
void PSM_SetSfreq(PSM_HANDLE psm, int32_t sfreq);
int32_t PSM_GetSfreq(PSM_HANDLE psm);
int32_t PSM_GetSfreqReal(PSM_HANDLE psm);
void PSM_SetSpeedRatio(PSM_HANDLE psm, double ratio);
void PSM_SetTransposeRatio(PSM_HANDLE psm, double ratio);
void PSM_SetVol(PSM_HANDLE psm, int32_t ch, int32_t vol);
int32_t PSM_GetVol(PSM_HANDLE psm, int32_t ch);
void PSM_SetPan(PSM_HANDLE psm, int32_t ch, int32_t pan);
int32_t PSM_GetPan(PSM_HANDLE psm, int32_t ch);
// 1 when set, 0 for a speaker above 5, -1 for a null channel. A negative
// speaker sets all six.
int32_t PSM_SetSendLevel(PSM_HANDLE psm, int32_t ch, int32_t speaker, float level);
int32_t PSM_GetSendLevel(PSM_HANDLE psm, int32_t ch, int32_t speaker, float* level);
void PSM_SetNumChan(PSM_HANDLE psm, int32_t n);
void PSM_SetMix(PSM_HANDLE psm, int32_t core);
int32_t PSM_GetNumDataSample(PSM_HANDLE psm);
int32_t PSM_GetNumRoomSample(PSM_HANDLE psm);
// Source samples of channel ch consumed since the channel's start.
int32_t PSM_GetTransSample(PSM_HANDLE psm, int32_t ch);

// Six external taps, tap i routed to output i only: 6, or -1.
int32_t PSM_AllocTap(SJ_HANDLE* joints, int32_t* taps, int32_t n);
int32_t PSM_FreeTap(int32_t* taps, int32_t n);
int32_t PSM_SetExtCbFunc(PSMOUT_CBFN fn, void* obj);

void PSMCRS_Init(void);
void PSMCRS_Finish(void);
void PSMCRS_Lock(void);
void PSMCRS_Unlock(void);

void PSMERR_Init(void);
void PSMERR_Finish(void);
void PSMERR_EntryErrFunc(PSMERR_FN fn, void* obj);
// Keeps at most 255 characters of msg and hands them to the error function.
void PSMERR_CallErrFunc1(const char* msg);
