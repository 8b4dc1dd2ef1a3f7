// Plain settings and queries of a movie handle: switches, channels, volume,
// picture skipping, speed, time limits and play information, mostly passed
// to the player core's condition table.
#pragma once
#include <cstdint>

#include "middleware/movie/mwsfdcre.h"
#include "middleware/movie/sfd_mps.h"
#include "middleware/movie/sfd_tim.h"

void mwPlySetAudioSw(MWPLY* ply, int32_t sw);
void mwPlySetVideoSw(MWPLY* ply, int32_t sw);
void mwPlySetAudioCh(MWPLY* ply, int32_t ch);
int32_t mwPlyGetAudioCh(MWPLY* ply);
void mwPlySetVideoCh(MWPLY* ply, int32_t ch);
int32_t mwPlyGetVideoCh(MWPLY* ply);
int32_t mwPlyGetNumAudioCh(MWPLY* ply);
int32_t mwPlyGetNumVideoCh(MWPLY* ply);
// Volume in the KDX scale (0 full, -960 silent), also for the attached sound streams.
void mwPlySetOutVol(MWPLY* ply, int32_t vol);
int32_t mwPlyGetOutVol(MWPLY* ply);
void mwPlySetOutPan(MWPLY* ply, int32_t ch, int32_t pan);
int32_t mwPlyGetOutPan(MWPLY* ply, int32_t ch);
void mwPlySetPpicSkip(MWPLY* ply, int32_t sw);
void mwPlySetBpicSkip(MWPLY* ply, int32_t sw);
void mwPlySetEmptyBpicSkip(MWPLY* ply, int32_t sw);
void mwPlySetNeverSkip(MWPLY* ply, int32_t sw);
void mwPlySetIpicOnly(MWPLY* ply, int32_t sw);
void mwPlySetFastHalfpel(MWPLY* ply, int32_t v);
void mwPlySetAdjustY16(MWPLY* ply, int32_t v);
void mwPlySetAsync(MWPLY* ply, int32_t sw);
void mwPlySetSpeed(MWPLY* ply, int32_t speed);
void mwPlySetSpeedRational(MWPLY* ply, int32_t num, int32_t den);
void mwPlySetFloatSpeed(MWPLY* ply, float speed);
// Seconds, -1 for none.
void mwPlySetLimitTime(MWPLY* ply, int32_t sec);
int32_t mwPlyGetLimitTime(MWPLY* ply);
void mwPlySetUpdateTimeAuto(MWPLY* ply, int32_t sw);
void mwPlySetAutoVideoPlayOff(MWPLY* ply, int32_t v);
void mwPlySetAutoAudioPlayOff(MWPLY* ply, int32_t v);
void mwPlySetFirstBrokenLink(MWPLY* ply, int32_t v);
void mwPlySetSystemEndcodeInvalid(MWPLY* ply, int32_t v);
void mwPlySetVideoEndcodeInvalid(MWPLY* ply, int32_t v);
void MWSFD_AdjustGetFrmTiming(MWPLY* ply, int32_t v);
void mwPlySetTimerCh(int32_t ch);
int32_t mwPlyGetTimerCh(void);
// Condition n of the handle's core, or library-wide for a null handle.
void MWSFD_SetCond(MWPLY* ply, int32_t n, int32_t v);
void MWSFD_GetCond(MWPLY* ply, int32_t n, int32_t* v);

int32_t mwPlyGetNumTotalDec(MWPLY* ply);
int32_t mwPlyGetNumSkipEmptyB(MWPLY* ply);
int32_t mwPlyGetNumDecPool(MWPLY* ply);
SFD_HANDLE mwPlyGetSfdHn(MWPLY* ply);
intptr_t mwPlyGetKdxtHn(MWPLY* ply);
SJ_HANDLE mwPlyGetInputSj(MWPLY* ply);
int32_t MWSFD_IsEnableHndl(MWPLY* ply);

void mwPlySetCbExtClock(MWPLY* ply, SfdExtClockFn fn, int32_t wrap, void* obj);
// fn(obj, *time, *unit) gives the core its time in sync mode 4.
void mwPlySetCbUsrTime(MWPLY* ply, SfdUsrTimeFn fn, void* obj);
void mwPlyEntryDecExecCb(MWPLY* ply, SfdPicFn fn, void* obj);
void mwPlyEntryDecSkipCb(MWPLY* ply, SfdPicFn fn, void* obj);
void mwPlySetCbReadPackFn(MWPLY* ply, SfdReadPackFn fn, void* obj);
// Dropped frames, decoder skips, display skips, empty-B skips, underflow
// pauses and the measured frame rate (a float's bits); all 0 without a core.
void mwPlyGetPlyInf(MWPLY* ply, int32_t out[6]);
int32_t mwPlyGetFsizeByte(MWPLY* ply);
void MWSFD_SetFlowLimit(MWPLY* ply, int32_t limit, int32_t size);
void MWSFD_GetFlowLimit(MWPLY* ply, int32_t* limit, int32_t* size);
void mwPlyInsertShc(MWPLY* ply, const char* data, int32_t len);
void mwPlySetShcFn(MWPLY* ply, SfdShcFn fn, void* obj);
void mwPlySetPesFn(MWPLY* ply, SfdPesFn fn, void* obj);
void mwPlySetImageSizeCheckFn(MWPLY* ply, SfdImgSizeFn fn, void* obj);
// Routes an elementary stream of the demultiplexer to a joint.
void MWSFD_SetElementOutSj(MWPLY* ply, int32_t id, SJ_HANDLE sj, SfdElemFn fn, void* obj);
void mwPlySetMaxReadSct(MWPLY* ply, int32_t nsct);
void mwPlySetReloadTime(MWPLY* ply, float sec);
int32_t mwPlyGetStatRead(MWPLY* ply);
// The core's four flow counters, 6 words each.
void mwPlyGetFlowInf(MWPLY* ply, int32_t* out);
int32_t mwPlyGetNumIbufRoom(MWPLY* ply);
void mwPlySfdGetWritePtr(MWPLY* ply, char** ptr, int32_t* len, int32_t* word6);
void mwPlySfdAddWritePtr(MWPLY* ply, int32_t n, int32_t m);
// Advances the clock of the handle's core, or of every core for a null handle.
void mwPlyUpdateTime(MWPLY* ply);
