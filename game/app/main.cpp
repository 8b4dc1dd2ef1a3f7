// The game program. Until the game's own start-up exists it starts the
// engine services that are built and reports through the engine's printing.
#include "graphics/kf_varn/kf_notify.h"
#include "system/iz_error.h"
#include "system/varn/iz_timer.h"

int main(int argc, char** argv) {
    KfInitNotify();
    _izErrorSystemInit();
    IzTimerSystemInitialize(nullptr);
    IzTimerInitialize(nullptr);
    IzTimerClear();
    IzPrint("arcade: engine start-up\n");
    IzLogPrint("error system ready (level %d, mode 0x%02x)", IzErrorGetOutputLevel(), IzErrorGetOutputMode());
    IzLogPrint("start-up took %llu us", static_cast<unsigned long long>(IzTimerSystemCountToMicro(IzTimerSystemGetCount())));
    IzTimerSystemFinish();
    _izErrorSystemFinish();
    return 0;
}
