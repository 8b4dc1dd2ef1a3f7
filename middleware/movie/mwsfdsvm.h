// Movie library glue to the server manager: error reporting, the API lock and
// the internal lock, the vertical-blank, main and idle server procedures, the
// decode pass and the wait for the decode server to leave a handle.
#pragma once
#include <cstdint>

#include "middleware/movie/mwsfdcre.h"

// Formats a report (printf rules) and passes it to the error callback, which
// receives at most 127 characters.
void MWSFSVM_Error(const char* format, ...) __attribute__((format(printf, 1, 2)));

void MWSFSVM_Init(void);
void MWSFSVM_Finish(void);
void MWSFSVM_LockVar(void);
void MWSFSVM_UnlockVar(void);
void MWSFSVM_LockSync(void);
void MWSFSVM_UnlockSync(void);
void MWSFSVM_LockRsc(void);
void MWSFSVM_UnlockRsc(void);
void MWSFSVM_LockThrd(void);
void MWSFSVM_UnlockThrd(void);
int32_t MWSFSVM_EntryVint(void);
void MWSFSVM_DeleteVint(void);
int32_t MWSFSVM_EntryVfunc(void);
void MWSFSVM_DeleteVfunc(void);
void MWSFSVM_EntryWaitVsyncFunc(void);
void MWSFSVM_DeleteWaitVsyncFunc(void);
void MWSFSVM_GotoIdleBorder(void);

// The recursive API lock; Create returns 1, or 0 after a report.
int32_t MWSFCRS_Create(void);
void MWSFCRS_Destroy(void);
void MWSFCRS_Enter(void);
void MWSFCRS_Leave(void);
// 1 while the calling thread holds the API lock.
int32_t MWSFCRS_IsHeld(void);
// The leave of MWSFCRS_Leave: MWSFCRS_LeaveLock, unless a test puts a function
// of its own in its place (and puts the real one back).
typedef void (*MwsfcrsLeave)(void);
extern MwsfcrsLeave mwsfcrs_leave;
void MWSFCRS_LeaveLock(void);

// Registration of the three server procedures, and their removal.
void MWSFSVR_EntrySvr(void);
void MWSFSVR_DeleteSvr(void);
int32_t MWSFSVR_VsyncThrdProc(void* obj);
int32_t MWSFSVR_MainThrdProc(void* obj);
int32_t MWSFSVR_IdleThrdProc(void* obj);
int32_t MWSFSVR_DecodeServer(void);
int32_t MWSFSVR_IsEndDec(void);
int32_t MWSFSVR_GetMwsfdSvrFlg(void);
void MWSFSVR_SetMwsfdSvrFlg(int32_t flg);
int32_t MWSFSVR_GetHnMwplySvrFlg(const MWPLY* ply);
int32_t MWSFSVR_GetHnSfdSvrFlg(const MWPLY* ply);
int32_t MWSFSVR_IsSvrBdrHndl(const MWPLY* ply);
int32_t MWSFD_GetReqSvrBdrLib(void);
int32_t MWSFD_GetReqSvrBdrHn(const MWPLY* ply);
void MWSFD_SetReqSvrBdrHn(MWPLY* ply, int32_t flg);
// Vertical-blank and field counters of the vertical-blank procedure.
uint32_t MWSFSVR_GetVcnt(void);
uint32_t MWSFSVR_GetFieldNo(void);
MWPLY* MWSFSVR_GetLastHn(void);

int32_t mwPlyExecVsyncServer(void);
void mwPlyVsyncHndl(void);
int32_t mwPlyExecDecServer(void);
int32_t mwPlyExecSvrHndl(MWPLY* ply);
int32_t mwPlyIsSvrBdr(void);
void mwPlySwitchToIdle(void);
void mwlSfdSleepDecSvr(MWPLY* ply);

void mwPlySaveRsc(void);
void mwPlyRestoreRsc(void);
void MWRSC_SaveRsc(void);
void MWRSC_RestoreRsc(void);
