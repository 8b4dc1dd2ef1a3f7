// A boot program around a stand-in game, for the watch's tests: it starts
// the stand-in as play_replay starts the game and watches it the same way.
//     game_watch_standin ignore|stopped|idle
// ignore: the stand-in ignores SIGINT and SIGTERM and waits for ever;
// stopped: it stops itself (SIGSTOP); idle: it keeps the signals' defaults
// and draws no frame. Each prints "stand-in: running, process <pid>"
// first. The program
// ends with the run's status as play_replay gives it.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "tools/make_fs/game_watch.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: game_watch_standin ignore|stopped|idle\n");
        return 2;
    }
    const char* mode = argv[1];
    gamewatch::TakeStopSignals();
    const gamewatch::Bounds bounds = gamewatch::BoundsFromEnvironment(true);
    gamewatch::HoldStops();
    const gamewatch::Start start = gamewatch::StartGame([mode]() -> int {
        if (std::strcmp(mode, "ignore") == 0) {
            signal(SIGINT, SIG_IGN);
            signal(SIGTERM, SIG_IGN);
        }
        std::printf("stand-in: running, process %d\n", int(getpid()));
        std::fflush(stdout);
        if (std::strcmp(mode, "stopped") == 0) {
            raise(SIGSTOP);
        }
        for (;;) {
            pause();
        }
    });
    if (start.pid < 0) {
        return 1;
    }
    const gamewatch::Outcome outcome = gamewatch::Watch(start, bounds, [](int stream, std::string_view bytes) {
        (void)!write(stream, bytes.data(), bytes.size());
    });
    const int result = gamewatch::StartResult(outcome);
    const int stopStatus = gamewatch::StopStatus(result, outcome.ended != gamewatch::Ended::kItself);
    return stopStatus >= 0 ? stopStatus : result;
}
