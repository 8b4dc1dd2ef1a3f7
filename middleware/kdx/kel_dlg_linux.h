// Delegate workers: one function call at a time runs on a worker thread of
// its own; callers get a request id at once and poll or wait for completion.
#pragma once
#include <atomic>
#include <cstdint>
#include <pthread.h>
#include <sched.h>

#include "middleware/kdx/kel_crs.h"

enum { KELDLG_WORK_SIZE = 416 };

typedef void (*KELDLG_FUNC)(void* arg);

struct KELDLG_OBJ {
    std::atomic<int32_t> in_use;  // 1 once creation has finished
    std::atomic<int32_t> busy;    // 1 from acceptance of a request until its function returned
    pthread_t thread;
    pthread_mutex_t wake_mutex;
    pthread_cond_t wake_cond;
    KELCRS_HANDLE req_lock;  // held while a request is stored or run
    alignas(4) unsigned char req_lock_work[KELCRS_WORK_SIZE];
    KELDLG_FUNC func;
    void* arg;
    int32_t request_id;  // latest accepted request, 0 before the first
    std::atomic<int32_t> started;
    std::atomic<int32_t> terminate;
    std::atomic<int32_t> exited;
    std::atomic<uint32_t> affinity_mask;  // bit n: CPU n allowed
    std::atomic<int32_t> affinity_pending;
    cpu_set_t base_set;     // CPUs the worker may use, as read from the system
    cpu_set_t applied_set;  // the set last applied
};
typedef KELDLG_OBJ* KELDLG_HANDLE;

static_assert(sizeof(cpu_set_t) == 128, "CPU sets are 128 bytes");
static_assert(sizeof(std::atomic<int32_t>) == 4 && alignof(KELDLG_OBJ) <= 4, "delegate record words");
// The record must fit after aligning the worst-placed work area.
static_assert(sizeof(KELDLG_OBJ) + 3 <= KELDLG_WORK_SIZE, "delegate record does not fit its work area");

// Counted start and finish of the module lock.
void KELDLG_Init(void);
void KELDLG_Finish(void);
const char* KELDLG_GetVersion(void);

// Places the record at the first 4-byte-aligned address of the work area and
// starts its worker; null (reported) on failure.
KELDLG_HANDLE KELDLG_Create(void* work, int32_t size);
// Finishes a pending request, stops and joins the worker.
void KELDLG_Destroy(KELDLG_HANDLE h);

// Offers fn(arg) to the worker: the request id (1 to 0x7FFFFFFE, then 1 again),
// or -1 while a request is still running or on a bad handle.
int32_t KELDLG_TryBeginInvoke(KELDLG_HANDLE h, KELDLG_FUNC fn, void* arg);
// 0 while `id` is the latest request and still running (the worker is woken
// again), else 1.
int32_t KELDLG_IsCompleted(KELDLG_HANDLE h, int32_t id);
// Returns once request `id` has completed; runs it on the caller when the
// worker has not taken it yet.
void KELDLG_EndInvoke(KELDLG_HANDLE h, int32_t id);
// 1 busy, 0 idle, -1 bad handle.
int32_t KELDLG_GetStat(KELDLG_HANDLE h);

// Scheduling of the worker; 0 on success, -1 on failure. A refusal for lack of
// rights is noted once and the worker keeps its scheduling.
int32_t KELDLG_SetSchedParam(KELDLG_HANDLE h, int32_t policy, int32_t priority);
int32_t KELDLG_GetSchedParamPriority(KELDLG_HANDLE h, int32_t* policy, int32_t* priority);
// Stores a CPU mask for the worker to apply at its next wake-up.
void KELDLG_SetAffinityMask(KELDLG_HANDLE h, uint32_t mask);
