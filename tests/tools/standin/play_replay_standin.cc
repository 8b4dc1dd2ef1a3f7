// The boot program (bootprogram::Main, as play_replay runs it) around a
// stand-in game that starts at once, for the tests of how a run stops. The
// stand-in takes the stop signals through the game's own module and does
// what STANDIN_GAME says:
//   runs (or unset): draws a frame every 20 ms and shuts down on its stop;
//   hangs: draws frames, and on its stop draws none and never ends (it says
//   "stand-in game: it hangs" half a second after the stop);
//   stops: stops itself (SIGSTOP) after its first line;
//   idle: draws no frame, and shuts down on its stop.
// It prints "stand-in game: process P, boot program B" first, "stand-in
// game: frame N" every ten frames and "stand-in game: shut down" at its
// end; the stop signals' module prints the stop it takes.
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/app/stop_signals.h"
#include "tools/make_fs/boot_program.h"
#include "tools/make_fs/game_watch.h"

namespace {

std::atomic<int> g_stop{0};

void OnStop(int signal) { g_stop.store(signal); }

int Game() {
    const char* mode = std::getenv("STANDIN_GAME");
    const std::string how = mode && *mode ? mode : "runs";
    std::printf("stand-in game: process %d, boot program %d\n", int(getpid()), int(getppid()));
    std::fflush(stdout);
    if (how == "stops") {
        raise(SIGSTOP);
    }
    AppStopSignalsScope wait;
    AppStopSignalsTake(SIGINT, OnStop);
    AppStopSignalsTake(SIGTERM, OnStop);
    const timespec frame = {0, 20 * 1000 * 1000};
    int sinceStop = 0;
    for (int n = 1;; n++) {
        if (g_stop.load() != 0) {
            if (how != "hangs") {
                break;
            }
            if (++sinceStop == 25) {
                std::printf("stand-in game: it hangs\n");
                std::fflush(stdout);
            }
        } else if (how != "idle") {
            gamewatch::FrameDrawn();
            if (n % 10 == 0) {
                std::printf("stand-in game: frame %d\n", n);
                std::fflush(stdout);
            }
        }
        nanosleep(&frame, nullptr);
    }
    AppStopSignalsLeave();
    std::printf("stand-in game: shut down\n");
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bootprogram::Game game;
    game.panel = [](int, char**) { return Game(); };
    game.scripted = [](const replay::Script& script, size_t, bootprogram::Progress* progress, int, char**) {
        progress->next = script.steps.size();
        return Game();
    };
    return bootprogram::Main(argc, argv, game);
}
