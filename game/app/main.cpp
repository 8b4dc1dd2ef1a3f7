// The game program: the engine's system services and the cabinet's stand-ins
// come up first, then the game's own start-up, frame loop and shut-down run.
// The cabinet's I/O board on this machine is simulated; its control panel is
// the keyboard and mouse of the game's window, and photographs by key go to
// the working folder.
#include "tools/make_fs/panel_play.h"

int main(int argc, char** argv) { return panelplay::RunGame(argc, argv, "."); }
