// Server manager: the registry of the periodic server functions of the
// streaming libraries (8 server types of 6 slots, one recursive lock per type),
// their error reporting entry and a test-and-set re-entry guard.
#pragma once
#include <cstdint>

#include "middleware/kdx/kel_err.h"

enum {
    SVM_SVTYPE_VINT = 0,
    SVM_SVTYPE_USRVSYNC = 1,
    SVM_SVTYPE_VSYNC = 2,
    SVM_SVTYPE_UHIGH = 3,
    SVM_SVTYPE_FS = 4,
    SVM_SVTYPE_MAIN = 5,
    SVM_SVTYPE_MWIDLE = 6,
    SVM_SVTYPE_USRIDLE = 7,
    SVM_SVTYPE_MAX = 8,
    SVM_SVR_MAX = 6,
};

// Global lock types.
enum {
    SVM_LOCK_NORMAL = 1,
    SVM_LOCK_VAR = 2,
    SVM_LOCK_SYNC = 3,
    SVM_LOCK_RSC = 4,
    SVM_LOCK_THRD = 5,
    SVM_LOCK_ETC = 1000,
};

// A server returns nonzero while more work is waiting.
typedef int32_t (*SVM_SVRFN)(void* obj);
typedef void (*SVM_HOOKFN)(void* arg);
typedef int32_t (*SVM_TASFN)(int32_t* flag);

struct SVM_SVRFUNC {
    SVM_SVRFN func;  // null: slot free
    void* obj;
    const char* name;
};

int32_t SVM_Init(void);
void SVM_Finish(void);

// Registration; each returns the slot or -1 (reported).
int32_t SVM_SetCbSvr(int32_t svtype, SVM_SVRFN func, void* obj);
int32_t SVM_SetCbSvrWithString(int32_t svtype, SVM_SVRFN func, void* obj, const char* name);
void SVM_SetCbSvrId(int32_t svtype, int32_t id, SVM_SVRFN func, void* obj);
void SVM_SetCbSvrIdWithString(int32_t svtype, int32_t id, SVM_SVRFN func, void* obj, const char* name);
void SVM_DelCbSvr(int32_t svtype, int32_t id);

// One pass over a type: the OR of its servers' results.
int32_t SVM_ExecSvrFunc(int32_t svtype);
int32_t SVM_ExecSvrFuncId(int32_t svtype, int32_t id);
int32_t SVM_ExecSvrVint(void);
int32_t SVM_ExecSvrUsrVsync(void);
int32_t SVM_ExecSvrVsync(void);
int32_t SVM_ExecSvrUhigh(void);
int32_t SVM_ExecSvrFs(void);
int32_t SVM_ExecSvrMain(void);
int32_t SVM_ExecSvrMwIdle(void);
int32_t SVM_ExecSvrUsrIdle(void);
int32_t SVM_GetExecCount(int32_t svtype);
SVM_SVRFUNC (*SVM_GetPointerSvrFuncTable(void))[SVM_SVR_MAX];

// Global lock hooks (none in this system, so these do nothing).
void SVM_SetCbLock(SVM_HOOKFN func, void* arg);
void SVM_SetCbUnlock(SVM_HOOKFN func, void* arg);
void SVM_Lock(void);
void SVM_Unlock(void);
void SVM_LockVar(void);
void SVM_UnlockVar(void);
void SVM_LockSync(void);
void SVM_UnlockSync(void);
void SVM_LockRsc(void);
void SVM_UnlockRsc(void);
void SVM_LockThrd(void);
void SVM_UnlockThrd(void);
void SVM_LockEtc(void);
void SVM_UnlockEtc(void);
int32_t SVM_GetLockType(void);

// 1 when the caller acquired the flag, 0 when it was already set. Release by
// writing 0.
int32_t SVM_TestAndSet(int32_t* flag);
int32_t SVM_SetCbTestAndSet(SVM_TASFN func);
int32_t SVM_DelCbTestAndSet(void);

void SVM_SetCbBdr(int32_t svtype, SVM_HOOKFN func, void* obj);
void SVM_GotoSvrBorder(int32_t svtype);

void SVM_SetCbPreWaitV(SVM_HOOKFN func, void* arg);
void SVM_SetCbPostWaitV(SVM_HOOKFN func, void* arg);
void SVM_ExecCbPreWaitV(void);
void SVM_ExecCbPostWaitV(void);

// Error reports, cut to 127 characters, to the common error callback.
void SVM_CallErr(const char* format, ...) __attribute__((format(printf, 1, 2)));
void SVM_CallErr1(const char* msg);
void SVM_CallErr2(const char* first, const char* second);
void SVM_SetCbErr(KELERR_CBFN func, void* obj);
const char* SVM_GetVersion(void);
