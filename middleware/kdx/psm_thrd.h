// The PSM output thread: a thread that wakes every 16666 microseconds and runs
// one callback, shared through a reference count, with the time helpers that
// pace it.
#pragma once
#include <atomic>
#include <cstdint>
#include <pthread.h>

enum { PSMTHRD_PERIOD_US = 16666 };

typedef void (*PSMTHRD_FN)(void* arg);

// What a thread is made with: scheduling asked for in its attributes, the nice
// value it sets on itself, and its period callback.
struct PSMTHRD_PARAM {
    int32_t policy;
    int32_t priority;
    int32_t nice;
    PSMTHRD_FN fn;
    void* arg;
};

struct PSMTHRD_OBJ {
    pthread_t tid;              // 0 while no thread exists
    int32_t policy;
    int32_t nice;
    pthread_attr_t attr;
    int32_t priority;
    std::atomic<int32_t> started;  // 1 while the thread loops
    std::atomic<int32_t> run;      // the thread loops while this is 1
    std::atomic<uint32_t> passes;  // callback runs ended since the thread was made
    PSMTHRD_FN fn;
    void* arg;
    int32_t refcount;
};

// 1 when the thread exists afterwards (made now, or only counted when it
// existed already); 0 for a null record, parameters or callback, or when it
// cannot be made.
int32_t psmThrd_create(PSMTHRD_OBJ* thrd, const PSMTHRD_PARAM* param);
// Waits in steps of one period until the thread runs.
void psmThrd_waitForThreadStart(PSMTHRD_OBJ* thrd);
// Drops one reference; the last one ends the thread and joins it.
void psmThrd_waitForThreadExit(PSMTHRD_OBJ* thrd);
// Returns once the thread has ended n more callback runs than when called;
// at once when no thread runs. A run in progress at the call does not count.
void psmThrd_waitForPasses(PSMTHRD_OBJ* thrd, uint32_t n);
// Sleeps the rest of a period after work of d microseconds (a whole period
// when the work took longer); returns the microseconds slept.
int32_t psmThrd_wait(int32_t d);
// Microseconds within a 2048-second window of the wall clock.
int32_t psmThrd_getUsTime(void);
// Microseconds from t0 to now, across the window's wrap.
int32_t psmThrd_getElapseUsTime(int32_t t0);
// The same for an explicit now.
int32_t psmThrd_elapseUs(int32_t t0, int32_t now);
