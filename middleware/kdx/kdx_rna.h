// The output channel interface of the KDX playback library: each call goes to
// the output channel layer (alsarna); send levels are set and read in tenths of
// a decibel here.
#pragma once
#include <cstdint>

#include "middleware/kdx/alsarna.h"

typedef void (*KDXRNA_ERRFN)(void* obj, const char* msg);

int32_t KDXRNA_Init(void);
void KDXRNA_Finish(void);
KDXRNA_HANDLE KDXRNA_Create(SJ_HANDLE* joints, int32_t nch);
void KDXRNA_Destroy(KDXRNA_HANDLE h);
void KDXRNA_EntryErrFunc(KDXRNA_ERRFN fn, void* obj);
void KDXRNA_SetTransSw(KDXRNA_HANDLE h, int32_t sw);
void KDXRNA_SetPlaySw(KDXRNA_HANDLE h, int32_t sw);
// The output channel never reports playing: always 0.
int32_t KDXRNA_GetStat(KDXRNA_HANDLE h);
int32_t KDXRNA_GetNumData(KDXRNA_HANDLE h);
int32_t KDXRNA_GetNumStreamData(KDXRNA_HANDLE h);
int32_t KDXRNA_GetNumRoom(KDXRNA_HANDLE h);
void KDXRNA_ExecServer(void);
void KDXRNA_SetNumChan(KDXRNA_HANDLE h, int32_t n);
void KDXRNA_SetSfreq(KDXRNA_HANDLE h, int32_t sfreq);
int32_t KDXRNA_GetSfreq(KDXRNA_HANDLE h);
// The rate fed to the rate converter; 48000 for a null handle.
int32_t KDXRNA_GetSfreqReal(KDXRNA_HANDLE h);
void KDXRNA_SetOutVol(KDXRNA_HANDLE h, int32_t vol);
void KDXRNA_SetOutPan(KDXRNA_HANDLE h, int32_t ch, int32_t pan);
void KDXRNA_SetOutBalance(KDXRNA_HANDLE h, int32_t bal);
int32_t KDXRNA_GetOutVol(KDXRNA_HANDLE h);
int32_t KDXRNA_GetOutPan(KDXRNA_HANDLE h, int32_t ch);
int32_t KDXRNA_GetOutBalance(KDXRNA_HANDLE h);
int32_t KDXRNA_GetBitPerSmpl(KDXRNA_HANDLE h);
void KDXRNA_SetBitPerSmpl(KDXRNA_HANDLE h, int32_t bits);
int32_t KDXRNA_SetTranspose(KDXRNA_HANDLE h, int32_t semitones, int32_t cents);
int32_t KDXRNA_GetTranspose(KDXRNA_HANDLE h, int32_t* semitones, int32_t* cents);
int32_t KDXRNA_SetSpeedRational(KDXRNA_HANDLE h, int32_t num, int32_t den);
void KDXRNA_SetStartSmpl(KDXRNA_HANDLE h, int32_t smpl);
void KDXRNA_Pause(KDXRNA_HANDLE h, int32_t sw);
int32_t KDXRNA_GetStatPause(KDXRNA_HANDLE h);
void KDXRNA_PauseAll(int32_t sw);
int32_t KDXRNA_GetStatPauseAll(void);
// Source samples consumed into count and the stream's rate into rate; returns
// the rate.
int32_t KDXRNA_GetTime(KDXRNA_HANDLE h, int32_t* count, int32_t* rate);
int32_t KDXRNA_DiscardData(KDXRNA_HANDLE h, int32_t n);
int32_t KDXRNA_SetStmHdInfo(KDXRNA_HANDLE h, void* info);
void KDXRNA_Flush(KDXRNA_HANDLE h);
void KDXRNA_ClearBuf(KDXRNA_HANDLE h);
void KDXRNA_SetPcmType(KDXRNA_HANDLE h, int32_t type);
void KDXRNA_SetTotalNumSmpl(KDXRNA_HANDLE h, int32_t n);
void KDXRNA_SetWavFname(KDXRNA_HANDLE h, const char* fname);

// Level of channel ch to speaker 0 .. 5 in tenths of a decibel; -963 and below
// mean silence. The setter returns 0, or -1 for a null handle or a channel or
// speaker out of range; the getter 0 for a null handle.
int32_t KDXRNA_SetSendSpeakerLevel(KDXRNA_HANDLE h, int32_t ch, int32_t speaker, int32_t level);
int32_t KDXRNA_GetSendSpeakerLevel(KDXRNA_HANDLE h, int32_t ch, int32_t speaker);
// Every send level of both channels becomes 0.0.
void KDXRNA_ResetAllSendSpeakerLevel(KDXRNA_HANDLE h);
