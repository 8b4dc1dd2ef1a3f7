/*
 * Runs one callback at a steady pace on its own thread and lets other threads wait for its start,
 * its passes and its end. psmThrd_create fills the record and starts psmthrd_proc, which sleeps,
 * calls back and counts while run is 1. The atomics run, started and passes carry the signals
 * between the thread and its callers. refcount is a plain integer, so callers must keep create and
 * exit calls from overlapping.
 */
#include "middleware/kdx/psm_thrd.h"

#include <sched.h>
#include <sys/time.h>
#include <unistd.h>

static const int32_t PSMTHRD_WINDOW_SEC = 2048;
// 2,048,000,000, which still fits below the int32_t limit of 2,147,483,647.
static const int32_t PSMTHRD_WINDOW_US = PSMTHRD_WINDOW_SEC * 1000000;

int32_t psmThrd_getUsTime(void)
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    // The seconds are reduced before they are multiplied, so the largest result is 2,047,999,999.
    return (int32_t)(tv.tv_sec % PSMTHRD_WINDOW_SEC) * 1000000 + (int32_t)tv.tv_usec;
}

int32_t psmThrd_elapseUs(int32_t t0, int32_t now)
{
    int32_t d = now - t0;
    // A smaller now means the window wrapped: t0 = 2,047,990,000 and now = 6,000 give 16,000. Gaps
    // of a whole window or more cannot be told apart.
    if (now < t0)
        d += PSMTHRD_WINDOW_US;
    return d;
}

int32_t psmThrd_getElapseUsTime(int32_t t0) { return psmThrd_elapseUs(t0, psmThrd_getUsTime()); }

int32_t psmThrd_wait(int32_t d)
{
    // Work of 4,000 leaves 12,666 to sleep; work of 20,000 gives a fresh 16,666 rather than a
    // shortened catch-up.
    int32_t us = d >= 0 && d <= PSMTHRD_PERIOD_US ? PSMTHRD_PERIOD_US - d : PSMTHRD_PERIOD_US;
    usleep((useconds_t)us);
    return us;
}

static void* psmthrd_proc(void* p)
{
    PSMTHRD_OBJ* t = static_cast<PSMTHRD_OBJ*>(p);
    if (t->nice != 0)
        (void)nice(t->nice);  // refused without the right; the thread runs anyway
    if (t->run.load() == 1) {
        t->started.store(1);
        int32_t d = 0;
        while (t->run.load() == 1) {
            psmThrd_wait(d);
            int32_t t0 = psmThrd_getUsTime();
            t->fn(t->arg);
            t->passes.fetch_add(1);
            t->passes.notify_all();
            d = psmThrd_getElapseUsTime(t0);
        }
    }
    // Cleared before passes changes, so a waiter woken by that change sees 0 here and leaves its
    // loop.
    t->started.store(0);
    t->passes.fetch_add(1);  // wakes a waiter for passes that will never come
    t->passes.notify_all();
    return nullptr;
}

int32_t psmThrd_create(PSMTHRD_OBJ* thrd, const PSMTHRD_PARAM* param)
{
    if (thrd == nullptr || param == nullptr || param->fn == nullptr)
        return 0;
    // A repeated create only counts; its param is ignored. The record must be zeroed before its
    // first use.
    if (++thrd->refcount > 1)
        return 1;
    pthread_attr_init(&thrd->attr);
    int policy;
    struct sched_param caller;
    pthread_getschedparam(pthread_self(), &policy, &caller);
    thrd->started.store(0);
    // Set before pthread_create, because the new thread reads it at once and would leave on 0.
    thrd->run.store(1);
    thrd->passes.store(0);
    thrd->fn = param->fn;
    thrd->arg = param->arg;
    thrd->nice = param->nice;
    thrd->policy = param->policy;
    thrd->priority = param->priority;
    // The attributes keep inheriting the creator's scheduling, so these only
    // take effect where a caller chooses explicit scheduling.
    struct sched_param sp = {};
    sp.sched_priority = thrd->priority;
    pthread_attr_setschedpolicy(&thrd->attr, thrd->policy);
    pthread_attr_setschedparam(&thrd->attr, &sp);
    if (pthread_create(&thrd->tid, &thrd->attr, psmthrd_proc, thrd) != 0) {
        pthread_attr_destroy(&thrd->attr);
        thrd->tid = 0;
        thrd->refcount--;
        return 0;
    }
    return 1;
}

void psmThrd_waitForThreadStart(PSMTHRD_OBJ* thrd)
{
    if (thrd == nullptr || thrd->tid == 0)
        return;
    while (thrd->started.load() != 1)
        usleep(PSMTHRD_PERIOD_US);
}

void psmThrd_waitForPasses(PSMTHRD_OBJ* thrd, uint32_t n)
{
    if (thrd == nullptr || thrd->tid == 0)
        return;
    // One more than asked: the run in progress at the call may end first.
    const uint32_t until = thrd->passes.load() + n + 1;
    // The signed difference keeps the comparison right when passes wraps past its 32-bit limit.
    for (uint32_t seen = thrd->passes.load(); int32_t(until - seen) > 0 && thrd->started.load() == 1;
         seen = thrd->passes.load())
        thrd->passes.wait(seen);
}

void psmThrd_waitForThreadExit(PSMTHRD_OBJ* thrd)
{
    if (thrd == nullptr || thrd->refcount == 0)
        return;
    if (--thrd->refcount != 0 || thrd->tid == 0)
        return;
    thrd->run.store(0);
    while (thrd->started.load() != 0)
        usleep(PSMTHRD_PERIOD_US);
    // The thread still touches passes after clearing started, so the record is free for reuse only
    // after the join.
    pthread_join(thrd->tid, nullptr);
    pthread_attr_destroy(&thrd->attr);
    thrd->tid = 0;
    thrd->arg = nullptr;
}
