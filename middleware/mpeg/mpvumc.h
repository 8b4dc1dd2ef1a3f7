// Motion compensation of the MPEG-1 video decoder: output plane selection,
// half-sample prediction from the reference frames, reconstruction of intra,
// forward, backward and bidirectional macroblocks and skipped-macroblock fills.
#pragma once
#include <cstdint>

#include "middleware/mpeg/mpvlib.h"

// One prediction kernel: reads from the context's source rows, writes rows of
// 8 bytes to its destination.
typedef void (*MPVMC_KERNEL)(MPV_MCREC* k);

// Indexed by 4 x fast + 2 x vertical half + horizontal half; filled by
// MPVUMC_Init.
extern MPVMC_KERNEL mpvumc_oneref[8];    // 8 x 8 chrominance
extern MPVMC_KERNEL mpvumc_oneref_y[8];  // 16 x 16 luminance into four blocks

void MPVMC08_OneRef1p_TuneAMmx(MPV_MCREC* k);
void MPVMC08_OneRef1p_TuneC(MPV_MCREC* k);
void MPVMC08_OneRefH2_TuneC(MPV_MCREC* k);
void MPVMC08_OneRefV2_TuneC(MPV_MCREC* k);
void MPVMC08_OneRef4p_TuneC(MPV_MCREC* k);
void MPVMC16_OneRef1p_TuneC(MPV_MCREC* k);
void MPVMC16_OneRefH2_TuneC(MPV_MCREC* k);
void MPVMC16_OneRefV2_TuneC(MPV_MCREC* k);
void MPVMC16_OneRef4p_TuneC(MPV_MCREC* k);
void MPVMC08_Init(MPV_MCREC* k);
void MPVMC16_Init(MPV_MCREC* k);

void MPVUMC_Init(void);
void MPVUMC_Finish(void);
void MPVUMC_EndOfFrame(void);
void MPVUMC_SetGqr(void);
void MPVCMC_InitObj(MPV_HANDLE* h);

// Per picture, after the frame request is copied into the handle.
void MPVUMC_InitOutRfb(MPV_HANDLE* h);
void MPVCMC_InitMcOiRt(MPV_HANDLE* h);
void MPVCMC_SetCcnt(MPV_HANDLE* h);

// Per macroblock at the handle's column and row. Reference reads are kept
// inside the macroblock-padded picture: a vector pointing further out is
// clamped to the nearest position inside it.
void MPVUMC_Intra(MPV_HANDLE* h);
void MPVUMC_Forward(MPV_HANDLE* h);
void MPVUMC_Backward(MPV_HANDLE* h);
void MPVUMC_BiDirect(MPV_HANDLE* h);
// Fill the increment - 1 skipped macroblocks before the current one.
void MPVUMC_PpicSkipped(MPV_HANDLE* h, int increment);
void MPVUMC_BpicSkipped(MPV_HANDLE* h, int increment);

// Block k (0 Cb, 1 Cr, 2 to 5 Y0 to Y3) carries a residual in coded-block
// word cbp.
inline bool MPVUMC_BlockCoded(uint32_t cbp, int k) { return cbp >> (k < 2 ? 25 - k : 31 - k) & 1; }
