// Recursive locks of the streaming libraries: a mutex that lives in a caller's
// 36-byte work area, and the library locks built on it (KDX, KIX, stream joints,
// output channel layer).
#pragma once
#include <atomic>
#include <cstdint>
#include <pthread.h>

// Minimum work area of a lock; every caller passes exactly this much.
enum { KELCRS_WORK_SIZE = 36 };

struct KELCRS_OBJ {
    pthread_mutex_t mutex;
    std::atomic<pthread_t> owner;  // (pthread_t)-1 while nobody holds the lock
    int32_t count;                 // enters not yet matched by leaves
};
typedef KELCRS_OBJ* KELCRS_HANDLE;

// The record must fit after aligning the worst-placed work area (3 bytes lost).
static_assert(sizeof(KELCRS_OBJ) + 3 <= KELCRS_WORK_SIZE, "lock record does not fit its work area");
static_assert(alignof(KELCRS_OBJ) <= 4, "lock record needs more than 4-byte alignment");

// Places the lock at the first 4-byte-aligned address of the work area.
KELCRS_HANDLE KELCRS_Create(void* work, int32_t size);
void KELCRS_Destroy(KELCRS_HANDLE h);
// 0 on success, -1 on failure (reported). Entering again on the owning thread
// only counts; the lock is released when every enter has been left.
int32_t KELCRS_Enter(KELCRS_HANDLE h);
int32_t KELCRS_Leave(KELCRS_HANDLE h);
const char* KELCRS_GetVersion(void);

// KDX library lock; the KIX player shares it.
void KDXCRS_Init(void);
void KDXCRS_Finish(void);
void KDXCRS_Enter(void);
void KDXCRS_Leave(void);
// 1 while the calling thread holds the library lock.
int32_t KDXCRS_IsHeld(void);
void KDXCRS_Lock(void);
void KDXCRS_Unlock(void);
void KIXCRS_Enter(void);
void KIXCRS_Leave(void);
void KIXCRS_Lock(void);
void KIXCRS_Unlock(void);

// The one lock of all stream joints.
void SJCRS_Init(void);
void SJCRS_Finish(void);
// Starts the lock holds (SJCRS_Init calls not yet finished).
int32_t SJCRS_GetInitCount(void);
void SJCRS_Lock(void);
void SJCRS_Unlock(void);

// Lock of the output channel layer, made with the output library's lock
// functions; usable from start-up without RNACRS_Init.
void RNACRS_Init(void);
void RNACRS_Finish(void);
void RNACRS_Lock(void);
void RNACRS_Unlock(void);
