/*
 * Runs the four servers in a fixed order on request, and the installed service functions once
 * their period has passed. Both check functions share one time stamp, so a run of the sound
 * service alone also puts off the full set by a period.
 */
#include "game/app/app_server.h"

#include "game/app/app_clock.h"
#include "graphics/varn/hy_texsystem_varn.h"
#include "system/iz_fileserver.h"
#include "system/iz_kdx_system.h"
#include "toolkit/sound/ar_system.h"

IzTimerCount ExecServerPrevTimer = 0;
int32_t ExtraServerExecTimes = 0;

namespace {

AppServiceFunc s_services[APP_SERVICE_NUM] = {};

// Restarts the measure and answers 1 when the period has passed.
int _periodElapsed() {
    const IzTimerCount now = AppClockGetCount();
    const uint32_t elapsed = uint32_t(IzTimerCountToMicro(now - ExecServerPrevTimer));
    if (elapsed <= APP_SERVICE_PERIOD_MICRO) {
        return 0;
    }
    // Restarted before the services are called, so a check made from inside one of them measures
    // from here.
    ExecServerPrevTimer = now;
    return 1;
}

}  // namespace

int AppSetPeriodicService(int slot, AppServiceFunc func) {
    if (slot < 0 || slot >= APP_SERVICE_NUM) {
        return 0;
    }
    s_services[slot] = func;
    return 1;
}

void AppExecServers() {
    HyTextureSystemServerExecute();
    IzFileServerExecute();
    IzKdxSystemExecute();
    ArServerExecute();
}

int AppCheckPeriodicServices() {
    if (!_periodElapsed()) {
        return 0;
    }
    for (AppServiceFunc func : s_services) {
        if (func) {
            func();
        }
    }
    return 1;
}

int AppCheckSoundService() {
    if (!_periodElapsed()) {
        return 0;
    }
    if (s_services[APP_SERVICE_SOUND]) {
        s_services[APP_SERVICE_SOUND]();
    }
    return 1;
}
