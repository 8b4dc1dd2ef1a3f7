/*
 * Provides a steady tick from one thread, which sleeps LXSYNC_PERIOD_US, raises lxsync_tick and
 * wakes everyone blocked in LXSYNC_WaitSync. Init and Finish are counted: the first Init starts
 * the thread and waits until it runs, the last Finish joins it. While no thread is ticking,
 * LXSYNC_WaitSync sleeps for one period instead, so callers keep their pace either way. The time
 * helpers work in microseconds that wrap every 2048 seconds.
 */
#include "middleware/kdx/lxsync.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <pthread.h>
#include <sys/time.h>
#include <unistd.h>

#include "middleware/kdx/kel_err.h"

enum { LXSYNC_PERIOD_US = 16666, LXSYNC_POLL_US = 20000 };
static const int32_t LXSYNC_WRAP_US = 2048000000;

static const char lxsync_build[] = "\nLXSYNC Ver.0.65 Build:Dec  3 2007 15:35:44\n";
static const char* lxsync_version = nullptr;

static int32_t lxsync_init_count;
static pthread_t lxsync_thread;
static std::atomic<int32_t> lxsync_start_flag;
static std::atomic<int32_t> lxsync_terminate;
static pthread_mutex_t lxsync_mutex;
static pthread_cond_t lxsync_cond;
// Guarded by lxsync_mutex: whether waiters wait for the tick (else they sleep)
// and the tick number they wait to change.
static int32_t lxsync_ticking;
static uint32_t lxsync_tick;
// Counts the same ticks as lxsync_tick but restarts at 0 with each first Init, and can be read
// without the mutex.
static std::atomic<uint32_t> lxsync_tick_count;
static int32_t lxsync_measure_start;
static std::atomic<int32_t> lxsync_elapse;
static std::atomic<int32_t> lxsync_sched_noted;
static char lxsync_msgbuf[256];

// The modulo keeps the result within int32_t: the largest value is 2047999999, below the limit of
// 2147483647.
int32_t LXSYNC_GetUsTime(void)
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return (int32_t)(tv.tv_sec % 2048) * 1000000 + (int32_t)tv.tv_usec;
}

int32_t LXSYNC_GetElapseUsTime(int32_t since)
{
    int32_t now = LXSYNC_GetUsTime();
    // A smaller value now means the clock wrapped: from 2047999000 to 500 gives 1500. Spans of
    // 2048 seconds or more cannot be told from shorter ones.
    return now >= since ? now - since : now - since + LXSYNC_WRAP_US;
}

static void _lxsyncReport(const char* func, int32_t line, const char* text)
{
    snprintf(lxsync_msgbuf, sizeof(lxsync_msgbuf), "%s(%d) : %s", func, (int)line, text);
    KELERR_CallErr(lxsync_msgbuf);
}

void LXSYNC_NoteSchedRefused(void)
{
    // The exchange lets just one caller see 0, so the note appears once per process even when
    // several threads are refused together.
    if (lxsync_sched_noted.exchange(1) == 0)
        fprintf(stderr, "[KDX] real-time scheduling refused (no rights): middleware threads run at the default policy.\n");
}

static void* _lxsyncProc(void*)
{
    pthread_mutex_lock(&lxsync_mutex);
    // Set before the start flag, so whoever sees the flag at 1 also finds the ticking on.
    lxsync_ticking = 1;
    pthread_mutex_unlock(&lxsync_mutex);
    lxsync_start_flag.store(1);
    for (;;) {
        // Measures from one pass to the next, sleep and wake-up delay included; the first value
        // counts from LXSYNC_Init.
        lxsync_elapse.store(LXSYNC_GetElapseUsTime(lxsync_measure_start), std::memory_order_relaxed);
        lxsync_measure_start = LXSYNC_GetUsTime();
        if (lxsync_terminate.load())
            break;
        usleep(LXSYNC_PERIOD_US);
        pthread_mutex_lock(&lxsync_mutex);
        // Changed under the mutex so that a waiter cannot miss the broadcast between testing the
        // tick and going to sleep.
        lxsync_tick++;
        lxsync_tick_count.fetch_add(1, std::memory_order_relaxed);
        pthread_cond_broadcast(&lxsync_cond);
        pthread_mutex_unlock(&lxsync_mutex);
    }
    // Release anyone still waiting: from now on waits are plain sleeps.
    pthread_mutex_lock(&lxsync_mutex);
    lxsync_ticking = 0;
    pthread_cond_broadcast(&lxsync_cond);
    pthread_mutex_unlock(&lxsync_mutex);
    return nullptr;
}

void LXSYNC_Init(void)
{
    lxsync_version = lxsync_build;
    if (++lxsync_init_count != 1)
        return;
    lxsync_terminate.store(0);
    lxsync_start_flag.store(0);
    lxsync_tick_count.store(0);
    lxsync_measure_start = LXSYNC_GetUsTime();
    if (pthread_mutex_init(&lxsync_mutex, nullptr) != 0) {
        _lxsyncReport("LXSYNC_Init", 126, "Can not initialize mutex.");
        return;
    }
    if (pthread_cond_init(&lxsync_cond, nullptr) != 0) {
        _lxsyncReport("LXSYNC_Init", 133, "Can not initialize cond.");
        pthread_mutex_destroy(&lxsync_mutex);
        return;
    }
    if (pthread_create(&lxsync_thread, nullptr, _lxsyncProc, nullptr) != 0) {
        _lxsyncReport("LXSYNC_Init", 141, "Can not create thread.\n");
        lxsync_thread = pthread_t();
        return;
    }
    // Callers may use the tick as soon as Init returns. The errors above return with the flag at
    // 0, which leaves LXSYNC_WaitSync sleeping.
    while (lxsync_start_flag.load() != 1)
        usleep(LXSYNC_POLL_US);
}

void LXSYNC_Finish(void)
{
    if (lxsync_init_count <= 0)
        return;
    if (--lxsync_init_count != 0)
        return;
    // No thread was started, so there is nothing to join.
    if (lxsync_start_flag.load() != 1)
        return;
    lxsync_terminate.store(1);
    pthread_join(lxsync_thread, nullptr);
    lxsync_thread = pthread_t();
    // Cleared before the condition and mutex go away, so that later waits sleep instead of using
    // them.
    lxsync_start_flag.store(0);
    while (pthread_cond_destroy(&lxsync_cond) == EBUSY)
        usleep(LXSYNC_POLL_US);
    while (pthread_mutex_destroy(&lxsync_mutex) == EBUSY)
        usleep(LXSYNC_POLL_US);
}

void LXSYNC_SetSchedParam(int32_t policy, int32_t priority)
{
    if (lxsync_start_flag.load() != 1)
        return;
    struct sched_param sp = {};
    sp.sched_priority = priority;
    int err = pthread_setschedparam(lxsync_thread, policy, &sp);
    // Missing rights are expected for an ordinary user, so this gives the single note and not an
    // error.
    if (err == EPERM)
        LXSYNC_NoteSchedRefused();
    else if (err != 0)
        _lxsyncReport("LXSYNC_SetSchedParam", 241, "Can not change sched param.\n");
}

void LXSYNC_WaitSync(void)
{
    if (lxsync_start_flag.load() == 1) {
        pthread_mutex_lock(&lxsync_mutex);
        if (lxsync_ticking) {
            uint32_t tick = lxsync_tick;
            // The loop absorbs wake-ups without a tick. The wait lasts until the next tick, not a
            // full period: a call 10 ms after a tick returns about 6.7 ms later. Testing for a
            // change, not for a larger number, keeps it right when the counter wraps.
            while (lxsync_ticking && lxsync_tick == tick)
                pthread_cond_wait(&lxsync_cond, &lxsync_mutex);
            pthread_mutex_unlock(&lxsync_mutex);
            return;
        }
        pthread_mutex_unlock(&lxsync_mutex);
    }
    usleep(LXSYNC_PERIOD_US);
}

int32_t LXSYNC_GetElapseTime(void) { return lxsync_elapse.load(std::memory_order_relaxed); }

uint32_t LXSYNC_GetTickCount(void) { return lxsync_tick_count.load(std::memory_order_relaxed); }

const char* LXSYNC_GetVersion(void) { return lxsync_version; }
