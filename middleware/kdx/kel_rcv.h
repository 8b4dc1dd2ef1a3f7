// Sample-rate converters: turn a mono stream of 16-bit PCM from one rate into
// another, reading an input stream joint and filling an output joint, one pass
// at a time. The converter is chosen at start from the ratio of the two rates.
#pragma once
#include <cstdint>

#include "middleware/kdx/sj.h"

enum { RCV_MAX_OBJ = 32 };

struct RCV_OBJ;
typedef RCV_OBJ* RCV_HANDLE;

// Error function: called with its object and the message of every refusal.
typedef void (*RCV_ERRFN)(void* obj, const char* msg);

void RCV_Init(void);
void RCV_Finish(void);
const char* RCV_GetVersion(void);

// Null when all 32 converters are in use. Both rates start at 48000.
RCV_HANDLE RCV_Create(void);
void RCV_Destroy(RCV_HANDLE rcv);
// Checks the rates and limits, chooses the converter and starts converting.
void RCV_Start(RCV_HANDLE rcv);
void RCV_Stop(RCV_HANDLE rcv);
// 1 while converting, else 0.
int32_t RCV_GetStat(RCV_HANDLE rcv);

// Each setter is refused (and reported) while the converter is running.
void RCV_SetInSj(RCV_HANDLE rcv, SJ_HANDLE sj);
void RCV_SetOutSj(RCV_HANDLE rcv, SJ_HANDLE sj);
void RCV_SetInSfreq(RCV_HANDLE rcv, int32_t sfreq);
void RCV_SetOutSfreq(RCV_HANDLE rcv, int32_t sfreq);
void RCV_SetCnvMaxSmpl(RCV_HANDLE rcv, int32_t nsmpl);
void RCV_SetCnvSmpl(RCV_HANDLE rcv, int32_t nsmpl);
void RCV_SetCnvMinSmpl(RCV_HANDLE rcv, int32_t nsmpl);
// The stored limits; -1 for a null converter.
int32_t RCV_GetCnvMaxSmpl(RCV_HANDLE rcv);
int32_t RCV_GetCnvMinSmpl(RCV_HANDLE rcv);
// Samples consumed and produced since creation; -1 for a null converter.
int32_t RCV_GetTotalIn(RCV_HANDLE rcv);
int32_t RCV_GetTotalOut(RCV_HANDLE rcv);

// One conversion pass when converting: as many output samples as the input
// supports, bounded by the output's room and the per-pass limits.
void RCV_ExecHndl(RCV_HANDLE rcv);
// RCV_ExecHndl for every converter that is converting.
void RCV_ExecServer(void);

void RCV_EntryErrFunc(RCV_ERRFN func, void* obj);
void RCVERR_Init(void);
void RCVERR_Finish(void);
void RCVERR_EntryErrFunc(RCV_ERRFN func, void* obj);
// Keeps at most 255 characters of msg and hands them to the error function.
void RCVERR_CallErrFunc(const char* msg);
