// The boot program (bootprogram::Main, as play_replay runs it) around a
// stand-in game that starts at once, for the tests of how a run stops. The
// stand-in takes the stop signals through the game's own module and does
// what STANDIN_GAME says:
//   runs (or unset): draws a frame every 20 ms and shuts down on its stop;
//   hangs: draws frames, and on its stop draws none and never ends (it says
//   "stand-in game: it hangs" half a second after the stop);
//   stops: stops itself (SIGSTOP) after its first line;
//   idle: draws no frame, and shuts down on its stop.
// It prints "stand-in game: process P, boot program B, started S" (S its
// start in clock ticks after the boot) first, "stand-in
// game: frame N" every ten frames, "stand-in game: took signal N" when its
// stop comes and "stand-in game: shut down" at its end; the stop signals'
// module prints the stop it takes. With STANDIN_TRACE set, its first line, its
// first frame's and those from its stop on also go to the end of that file: a run whose output
// nobody reads any more (a tee ended by a Ctrl-C) still shows them.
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

// A line on standard output and, with STANDIN_TRACE set, in that file.
void Say(const std::string& line, bool traced) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    const char* trace = std::getenv("STANDIN_TRACE");
    if (traced && trace != nullptr && *trace != '\0') {
        if (FILE* f = std::fopen(trace, "a")) {
            std::fprintf(f, "%s\n", line.c_str());
            std::fclose(f);
        }
    }
}

// When this process started, in clock ticks after the boot (/proc's
// field 22): a test tells it so from a later process given the same id.
std::string StartTicks() {
    std::string stat;
    if (FILE* f = std::fopen("/proc/self/stat", "r")) {
        char buffer[1024];
        const size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
        std::fclose(f);
        stat.assign(buffer, n);
    }
    const size_t end = stat.rfind(')');
    if (end == std::string::npos) {
        return "0";
    }
    size_t at = end + 2;
    for (int field = 3; field < 22 && at != std::string::npos; field++) {
        at = stat.find(' ', at);
        if (at != std::string::npos) {
            at++;
        }
    }
    return at == std::string::npos ? "0" : stat.substr(at, stat.find(' ', at) - at);
}

int Game() {
    const char* mode = std::getenv("STANDIN_GAME");
    const std::string how = mode && *mode ? mode : "runs";
    Say("stand-in game: process " + std::to_string(getpid()) + ", boot program " + std::to_string(getppid()) +
            ", started " + StartTicks(),
        true);
    if (how == "stops") {
        raise(SIGSTOP);
    }
    AppStopSignalsScope wait;
    AppStopSignalsTake(SIGINT, OnStop);
    AppStopSignalsTake(SIGTERM, OnStop);
    const timespec frame = {0, 20 * 1000 * 1000};
    int sinceStop = 0;
    bool told = false;
    for (int n = 1;; n++) {
        if (g_stop.load() != 0) {
            if (!told) {
                told = true;
                Say("stand-in game: took signal " + std::to_string(g_stop.load()), true);
            }
            if (how != "hangs") {
                break;
            }
            if (++sinceStop == 25) {
                Say("stand-in game: it hangs", false);
            }
        } else if (how != "idle") {
            gamewatch::FrameDrawn();
            if (n % 10 == 0) {
                Say("stand-in game: frame " + std::to_string(n), n == 10);
            }
        }
        nanosleep(&frame, nullptr);
    }
    AppStopSignalsLeave();
    Say("stand-in game: shut down", true);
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
    bootprogram::EndRun(bootprogram::Main(argc, argv, game));
}
