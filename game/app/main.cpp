// The game program. Until the game's own start-up exists it starts the
// engine services that are built and reports through the engine's printing.
#include "graphics/kf_varn/kf_notify.h"
#include "system/iz_error.h"

int main(int argc, char** argv) {
    KfInitNotify();
    _izErrorSystemInit();
    IzPrint("arcade: engine start-up\n");
    IzLogPrint("error system ready (level %d, mode 0x%02x)", IzErrorGetOutputLevel(), IzErrorGetOutputMode());
    _izErrorSystemFinish();
    return 0;
}
