/*
 * Sounds a console tone and measures time through one replaceable clock. amTimerGet reads s_clock
 * when it is set and gettimeofday otherwise, and _amTimerSleepUsec waits on the same source, so
 * the beep's length follows it too. The difference functions work on two stored times and read no
 * clock.
 */
#include "cabinet/platform/am_misc.h"

#include <fcntl.h>
#include <unistd.h>

#include "cabinet/platform/am_lib.h"
#include "varenholt/console/vh_console.h"

static AmClockFn s_clock;

static const uint32_t AM_BEEP_DEFAULT_MS = 125;
static const uint32_t AM_BEEP_DEFAULT_PERIOD = 1591;

void amTimerSetClock(AmClockFn clock) { s_clock = clock; }

struct timeval* amTimerGet(struct timeval* time)
{
    if (!time)
        return nullptr;
    if (s_clock)
        s_clock(time);
    else
        gettimeofday(time, nullptr);
    return time;
}

int32_t amTimerDiffUsec(const struct timeval* start, const struct timeval* end)
{
    if (!start || !end)
        return -1;
    // Wraps in 32 bits as the interface promises, without signed overflow.
    uint32_t seconds = (uint32_t)end->tv_sec - (uint32_t)start->tv_sec;
    // A borrow wraps and cancels in the sum: from 10 s 900000 to 12 s 100000 is 2000000 - 800000 =
    // 1200000.
    uint32_t micro = (uint32_t)end->tv_usec - (uint32_t)start->tv_usec;
    return (int32_t)(seconds * 1000000u + micro);
}

int32_t amTimerDiffSec(const struct timeval* start, const struct timeval* end)
{
    if (!start || !end)
        return -1;
    uint32_t seconds = (uint32_t)end->tv_sec - (uint32_t)start->tv_sec;
    if (end->tv_usec < start->tv_usec)
        seconds--;
    return (int32_t)seconds;
}

void _amTimerSleepUsec(uint32_t microseconds)
{
    if (!s_clock) {
        usleep(microseconds);
        return;
    }
    struct timeval start, now;
    amTimerGet(&start);
    // This loop ends only if the set clock moves forward between calls.
    do {
        amTimerGet(&now);
    } while ((uint32_t)amTimerDiffUsec(&start, &now) < microseconds);
}

int amBeepSound(uint32_t milliseconds, uint32_t period)
{
    if (milliseconds == 0)
        milliseconds = AM_BEEP_DEFAULT_MS;
    if (period == 0)
        period = AM_BEEP_DEFAULT_PERIOD;
    int fd = vhConsoleOpen(VH_CONSOLE_PATH, O_RDONLY);
    if (fd < 0) {
        amDebugPrint(amMiscDebugLevel, "oepn error\n");
        return -1;
    }
    // The duration goes in the upper 16 bits and the period in the lower 16, so the period must
    // stay below 65536.
    if (vhConsoleIoctl(fd, VH_KDMKTONE, (uintptr_t)(milliseconds * 65536u + period)) != 0) {
        amDebugPrint(amMiscDebugLevel, "ioctl error\n");
        vhConsoleClose(fd);
        return -1;
    }
    _amTimerSleepUsec(milliseconds * 1000u);
    vhConsoleClose(fd);
    return 0;
}
