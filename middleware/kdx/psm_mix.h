// Output mixer of the sound output: sums whole 1024-sample blocks of up to 38
// taps, each with a gain per output, into six clipped 16-bit output joints.
#pragma once
#include <cstdint>

#include "middleware/kdx/sj.h"

enum {
    PSMMIX_NUM_OUT = 6,
    PSMMIX_NUM_TAP = 32,      // normal taps 0 .. 31
    PSMMIX_NUM_TAP_EXT = 6,   // external taps 32 .. 37
    PSMMIX_MAX_TAP = PSMMIX_NUM_TAP + PSMMIX_NUM_TAP_EXT,
    PSMMIX_BLOCK_SMPL = 1024,
    PSMMIX_BLOCK_SIZE = PSMMIX_BLOCK_SMPL * 2,
    PSMMIX_MIN_SILENCE = 64,  // smallest free chunk an idle pass fills with zeros
};

struct PSMMIX_OBJ {
    uint8_t used;
    uint8_t running;
    uint8_t core;
    int32_t ntap;
    SJ_HANDLE tap[PSMMIX_MAX_TAP];
    SJ_HANDLE out[PSMMIX_NUM_OUT];
    int32_t vol[PSMMIX_MAX_TAP][PSMMIX_NUM_OUT];
    float send[PSMMIX_MAX_TAP][PSMMIX_NUM_OUT];
};
typedef PSMMIX_OBJ* PSMMIX_HANDLE;

void PSMMIX_Init(void);
void PSMMIX_Finish(void);
// The one mixer over six output joints; null when joints is null, any of the
// six is null, or the mixer exists already. count is not used.
PSMMIX_HANDLE PSMMIX_Create(int32_t core, int32_t count, SJ_HANDLE* joints);
void PSMMIX_Destroy(PSMMIX_HANDLE mix);
void PSMMIX_Start(PSMMIX_HANDLE mix);
void PSMMIX_Stop(PSMMIX_HANDLE mix);
int32_t PSMMIX_GetCoreNo(PSMMIX_HANDLE mix);
// A tap number, or -1 when the joint or mixer is null or all taps are used.
int32_t PSMMIX_AllocTap(PSMMIX_HANDLE mix, SJ_HANDLE sj);
int32_t PSMMIX_AllocTapExt(PSMMIX_HANDLE mix, SJ_HANDLE sj);
void PSMMIX_FreeTap(PSMMIX_HANDLE mix, int32_t tap);
// Volume 0 .. 255 (clamped); tap * 6 + output, or -1 when refused.
int32_t PSMMIX_SetVol(PSMMIX_HANDLE mix, int32_t tap, int32_t output, int32_t vol);
// Send level 0.0 .. 1.0 (clamped); tap * 6 + output, or 0 when refused.
int32_t PSMMIX_SetSendLevel(PSMMIX_HANDLE mix, int32_t tap, int32_t output, float level);
// The first min(n, 6) volumes and send levels of a tap, into the non-null arrays.
void PSMMIX_GetVolumeAndSendLevel(int32_t tap, int32_t* vols, float* levels, int32_t x, int32_t n);
void PSMMIX_GetBufferNum(int32_t* ntap, int32_t* nout);
// One mixing pass: at most one block per output.
void PSMMIX_ExecHndl(PSMMIX_HANDLE mix);
void PSMMIX_ExecServer(void);
