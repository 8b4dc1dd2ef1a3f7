// The services that keep sound, files and the cabinet moving: the four
// per-frame servers, and the periodic services that run once more than 8000
// microseconds of wall time have passed, both after every frame and inside
// every blocking wait of the game.
#pragma once

#include <cstdint>

#include "system/varn/iz_timer.h"

// The periodic services, in the order they run.
enum AppPeriodicService : int {
    APP_SERVICE_JVS = 0,     // the JVS manager's service
    APP_SERVICE_CONFIG = 1,  // the settings and bookkeeping writer
    APP_SERVICE_CREDIT = 2,  // the credit service
    APP_SERVICE_SOUND = 3,   // the sound manager's service
    APP_SERVICE_NUM = 4,
};

enum : uint32_t {
    APP_SERVICE_PERIOD_MICRO = 8000,
};

typedef void (*AppServiceFunc)();

// Time of the last run of the periodic services (normal timer counts).
extern IzTimerCount ExecServerPrevTimer;
// Extra server rounds per frame; 0 unless the stage script sets it.
extern int32_t ExtraServerExecTimes;

// Installs (or, with null, removes) the function of one periodic service;
// each manager installs its own when it starts. 0 for a slot outside the list.
int AppSetPeriodicService(int slot, AppServiceFunc func);

// The texture system, file, KDX and sound servers, once each.
void AppExecServers();

// When more than 8000 microseconds have passed since the last run (compared
// as unsigned 32-bit, so exactly 8000 does not run), restarts the measure and
// runs every installed periodic service in order; 1 when they ran.
int AppCheckPeriodicServices();
// The same check running only the sound manager's service (used while data
// banks are warmed up).
int AppCheckSoundService();
