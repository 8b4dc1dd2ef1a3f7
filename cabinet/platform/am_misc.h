// The platform library's small services: the console beep and the time-of-day
// timers that the EEPROM's retry windows, the arcade server and the test
// pages measure with.
#pragma once
#include <cstdint>
#include <sys/time.h>

// Sounds the console tone for milliseconds (0: 125) at period ticks of the
// 1193180 Hz timer clock (0: 1591, about 750 Hz) and returns after it:
// 0, or -1 when the console cannot be opened or refuses the tone.
int amBeepSound(uint32_t milliseconds, uint32_t period);

// Fills the time of day; returns time, or null when time is null.
struct timeval* amTimerGet(struct timeval* time);
// Microseconds from start to end in 32 bits; -1 when either is null.
int32_t amTimerDiffUsec(const struct timeval* start, const struct timeval* end);
// Whole seconds from start to end; -1 when either is null.
int32_t amTimerDiffSec(const struct timeval* start, const struct timeval* end);

// The time-of-day source of the timers and of the library's pauses; null
// restores gettimeofday. With a source set, a pause waits on that source
// instead of sleeping, so tests drive every wait through their own clock.
typedef void (*AmClockFn)(struct timeval* now);
void amTimerSetClock(AmClockFn clock);

// Pauses the caller for microseconds (the library's write pauses and tones).
void _amTimerSleepUsec(uint32_t microseconds);
