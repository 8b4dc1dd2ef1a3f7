// Platform hooks of the KDX library: the Linux file-system set-up, the
// external tap through which an outside producer feeds the output mixer, the
// KHX decoder link of a playback handle and per-speaker send levels.
#pragma once
#include <cstdint>

#include "middleware/kdx/kdxt.h"

enum {
    KDXVARENHOLT_TAP_NCH = 6,
    KDXVARENHOLT_TAP_BUF = 4096,   // bytes of each channel's ring
    KDXVARENHOLT_TAP_NFLT = 8,     // float buffers handed to the producer
    KDXVARENHOLT_TAP_FLTSMPL = 128,
    KDXT_KHX_MIN_WORK = 8192,
};

// Fills nbuf buffers of nsmpl float samples each.
typedef void (*KDXVARENHOLT_TAPFN)(int32_t arg, int32_t nbuf, float** bufs, int32_t nsmpl);

// param: null, or its first word is the host root directory.
void KDXLINUX_SetupFileSystem(void* param);
void KDXLINUX_ShutdownFileSystem(void);
void KDXLINUX_SetupSound(void);
void KDXLINUX_ShutdownSound(void);
const char* KDXLINUX_GetVersion(void);

int32_t KDXVARENHOLT_SetExtTapIn(KDXVARENHOLT_TAPFN fn, int32_t arg);
// The remaining use count.
int32_t KDXVARENHOLT_CleanExtTapIn(void);
// One pull of the output layer: up to 2 x 512 samples per channel.
void KDXVARENHOLT_PullExtTap(void* rec);
int32_t KDXVARENHOLT_GetBufferHandle(void);
void KDXVARENHOLT_SetSendFxLevel(void);
int32_t KDXVARENHOLT_GetSendFxLevel(void);
int32_t KDXVARENHOLT_GetVirtualIntervalTime(void);
int32_t KDXVARENHOLT_GetSfreqReal(KDXT_HANDLE kdxt);

void KDXT_AttachKhx(KDXT_HANDLE kdxt, void* work, int32_t wksize);
void KDXT_DetachKhx(KDXT_HANDLE kdxt);
void KHXLINK_DetachKhx(KDXT_HANDLE kdxt);
void KHXLINK_SetDecSmpl(void* khx, int32_t n);
void KHXLINK_TermSupply(void* khx);
void KHXLINK_ExecOneKhx(KDXB_HANDLE bsc);

int32_t KDXT_GetSendSpeakerLevel(KDXT_HANDLE kdxt, int32_t ch, int32_t spk);
void KDXT_SetSendSpeakerLevel(KDXT_HANDLE kdxt, int32_t ch, int32_t spk, int32_t level);
void KDXT_ResetAllSendSpeakerLevel(KDXT_HANDLE kdxt);
