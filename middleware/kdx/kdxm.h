// Thread framework of the streaming libraries: which thread runs which server
// type, the VSYNC and MWIDLE threads paced by the software vsync, and the
// main-loop server call.
#pragma once
#include <atomic>
#include <cstdint>

#include "middleware/kdx/kel_err.h"
#include "middleware/kdx/svm.h"

enum {
    KDXM_FRAMEWORK_UNDECIDED = -1,
    KDXM_FRAMEWORK_SINGLE = 1,
    KDXM_FRAMEWORK_MULTI = 2,
    KDXM_FRAMEWORK_IDLE = 3,
};

// Scheduling of the framework's threads; policies are the system's values
// (0 SCHED_OTHER, 1 SCHED_FIFO).
struct KDXM_THRD_PARAM {
    int32_t policy_lxsync;
    int32_t policy_vsync;
    int32_t policy_io;
    int32_t policy_main;
    int32_t policy_mwidle;
    int32_t prio_lxsync;
    int32_t prio_vsync;
    int32_t prio_io;
    int32_t prio_main;
    int32_t prio_mwidle;
};
static_assert(sizeof(KDXM_THRD_PARAM) == 40, "thread parameters are ten words");

// The six-word record of KDXM_SetupThrd: words 2 to 5 are the priorities of
// VSYNC, I/O, main and MWIDLE.
struct KDXM_SETUP_PARAM {
    int32_t reserved[2];
    int32_t prio_vsync;
    int32_t prio_io;
    int32_t prio_main;
    int32_t prio_mwidle;
};
static_assert(sizeof(KDXM_SETUP_PARAM) == 24, "setup parameters are six words");

struct KDXM_DEBUG_INFO {
    const std::atomic<int32_t>* safe_act;
    const std::atomic<int32_t>* safe_end;
    const std::atomic<int32_t>* mwidle_act;
    const std::atomic<int32_t>* mwidle_end;
    const std::atomic<int32_t>* vsync_act;
    const std::atomic<int32_t>* vsync_end;
    const std::atomic<int32_t>* fs_act;
    const std::atomic<int32_t>* fs_end;
    const std::atomic<int32_t>* prio_set;
};

// Types 0 and 2 start the threads, 3 starts them without real-time
// scheduling, 1 starts none; returns 1 for these and 0 for any other type.
int32_t KDXM_SetupFramework(int32_t type, const KDXM_THRD_PARAM* param);
int32_t KDXM_ShutdownFramework(void);
void KDXM_SetupThrd(const KDXM_SETUP_PARAM* param);
void KDXM_ShutdownThrd(void);
int32_t KDXM_IsSetupThrd(void);
void KDXM_SetupThrdEx(void);
void KDXM_ShutdownThrdEx(void);
void KDXM_GotoUsrIdleBdr(void);

// The main thread's server call, once per frame.
int32_t KDXM_ExecMain(void);
int32_t KDXMNG_CallMainServerFunctions(void);
int32_t KDXMNG_CallVintServerFunctions(void);
int32_t KDXM_ExecSvrAll(void);
int32_t KDXM_ExecSvrVint(void);
int32_t KDXM_ExecSvrUsrVsync(void);
int32_t KDXM_ExecSvrVsync(void);
int32_t KDXM_ExecSvrUsrHigh(void);
int32_t KDXM_ExecSvrFs(void);
int32_t KDXM_ExecSvrMain(void);
int32_t KDXM_ExecSvrMwIdle(void);
int32_t KDXM_ExecSvrUsrIdle(void);
void KDXMNG_SetFramework(int32_t framework);
int32_t KDXM_GetFrameworkType(void);

void KDXM_SetCbErr(KELERR_CBFN func, void* obj);
void KDXM_SetCbUsrVsync(SVM_SVRFN func, void* obj);
void KDXM_SetCbUsrIdle(SVM_SVRFN func, void* obj);
void KDXM_SetCbSleepMwIdle(SVM_HOOKFN func, void* arg);
void KDXM_Lock(void);
void KDXM_Unlock(void);
int32_t KDXM_GetLockLevel(void);
KDXM_DEBUG_INFO* KDXM_GetDebugInfo(KDXM_DEBUG_INFO* info);
void KDXM_WaitVsync(void);

// Ticks served by the VSYNC thread and type-6 passes of the MWIDLE thread.
uint32_t KDXM_GetVsyncCount(void);
uint32_t KDXM_GetMwIdleCount(void);
