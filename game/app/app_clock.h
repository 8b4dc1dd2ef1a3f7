// The game's view of the two engine timers. Frame pacing, the periodic
// services and memory compaction read time through here, so tests can drive
// them with a clock of their own.
#pragma once

#include "system/varn/iz_timer.h"

typedef IzTimerCount (*AppClockFunc)();

// Counts of the normal timer (channel 0) and of the system timer (channel 1).
IzTimerCount AppClockGetCount();
IzTimerCount AppClockSystemGetCount();

// Replaces the sources; null restores the engine timer of that channel.
void AppClockSetSource(AppClockFunc normal, AppClockFunc system);
