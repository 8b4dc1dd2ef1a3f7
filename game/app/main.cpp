// The game program: the engine's system services and the cabinet's stand-ins
// come up first, then the game's own start-up, frame loop and shut-down run.
#include "game/app/startup.h"
#include "graphics/kf_varn/kf_notify.h"
#include "system/iz_error.h"
#include "system/varn/iz_timer.h"
#include "tools/make_fs/panel_play.h"
#include "varenholt/jvs/vh_jvs.h"

int main(int argc, char** argv) {
    KfInitNotify();
    _izErrorSystemInit();
    IzTimerSystemInitialize(nullptr);
    IzTimerInitialize(nullptr);
    IzTimerClear();

    // The cabinet's I/O board on this machine: one simulated node with two
    // players' switches, two coin slots and the guns' analog channels, whose
    // control panel is the keyboard and mouse of the game's window.
    // Photographs by key go to the working folder.
    VhJvsChain ioBoard(1);
    ioBoard.Install();
    int result = 0;
    {
        panelplay::Session panel(ioBoard.Node(0), ".");
        result = TarqMain(argc, argv);
    }

    IzTimerSystemFinish();
    _izErrorSystemFinish();
    return result;
}
