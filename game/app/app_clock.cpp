/*
 * Reads each timer through its own replaceable source; the two are tested separately, so one can
 * be replaced alone.
 */
#include "game/app/app_clock.h"

namespace {

AppClockFunc s_normal = nullptr;
AppClockFunc s_system = nullptr;

}  // namespace

IzTimerCount AppClockGetCount() { return s_normal ? s_normal() : IzTimerGetCount(); }

IzTimerCount AppClockSystemGetCount() { return s_system ? s_system() : IzTimerSystemGetCount(); }

void AppClockSetSource(AppClockFunc normal, AppClockFunc system) {
    s_normal = normal;
    s_system = system;
}
