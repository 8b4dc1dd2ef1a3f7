// Seamless play: KDX files or AFS entries queued in a playback handle's
// looping stream controller and decoded back to back without a gap.
#pragma once
#include <cstdint>

#include "middleware/kdx/kdxt.h"

// The controller keeps the name pointer until the file has been read.
void KDXT_EntryFname(KDXT_HANDLE kdxt, const char* fname);
void KDXT_EntryFnameRange(KDXT_HANDLE kdxt, const char* fname, int32_t start_sct, int32_t nsct);
void KDXT_EntryAfs(KDXT_HANDLE kdxt, int32_t ptid, int32_t flid);
void KDXT_StartSeamless(KDXT_HANDLE kdxt);
void KDXT_SetSeamlessLp(KDXT_HANDLE kdxt, int32_t sw);
// One file looped without a gap.
void KDXT_StartFnameLp(KDXT_HANDLE kdxt, const char* fname);
void KDXT_StartFnameRangeLp(KDXT_HANDLE kdxt, const char* fname, int32_t start_sct, int32_t nsct);
// Partition 0 only.
void KDXT_StartAfsLp(KDXT_HANDLE kdxt, int32_t ptid, int32_t flid);
int32_t KDXT_GetNumFiles(KDXT_HANDLE kdxt);
// Clears the queue of a stopped handle only.
void KDXT_ResetEntry(KDXT_HANDLE kdxt);
void KDXT_ReleaseSeamless(void);
