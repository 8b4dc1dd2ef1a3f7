// The boot program's watch over a start of the game: each start runs in a
// process group of its own, its standard output and error pass through
// ours, and a start that does not end when asked is ended with SIGKILL.
//
// A request to stop is SIGINT, SIGTERM or SIGHUP to the boot program. Stops
// that come within a quarter of a second of a request are that request
// again (timeout signals the program and then its group; a wrapper passes on
// what its group also got), and so is every hang-up after one that came
// with a request, however late (a terminal hangs up once: the shell passes
// its SIGHUP on, and the kernel sends its own when the shell ends). The
// first request goes on to the start's process group (a hang-up as
// SIGTERM), where the game takes it and shuts down; the start is told to
// leave the bound and a second request to us (AppStopSignalsSupervised). A
// second request, or the bound after the first passing
// (ARCADE_PLAY_STOP_SECONDS, a minute by default), ends the start's whole
// group with SIGKILL. A replayed start that draws no frame for its
// bound (ARCADE_PLAY_FRAME_SECONDS, ten minutes by default) is ended the same
// way. Each of these prints a line that says which, and a start a stop
// reached and that ended otherwise gets a line that says how.
//
// SIGTSTP (Ctrl-Z) stops the start's group and then the boot program; when
// the boot program goes on (SIGCONT), so does the start. The bounds count
// the run's time less the time it spent so stopped.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string_view>

namespace gamewatch {

// Wall-clock bounds of a start, in seconds; 0 turns one off.
struct Bounds {
    double afterStop = 60;  // from the first stop signal to the start's end
    double noFrame = 0;     // with no frame drawn
};
// The run's bounds: the defaults (the frame bound for replays only, ten
// minutes), or ARCADE_PLAY_STOP_SECONDS and ARCADE_PLAY_FRAME_SECONDS.
Bounds BoundsFromEnvironment(bool replay);

// Installs the boot program's handlers of the stops and of SIGTSTP and
// makes the frame counter the starts share. A stop the caller ignores stays
// ignored (nohup's hang-up, the interrupt of a script's background job);
// SIGTSTP is taken however it came.
void TakeStopSignals();
// The first stop signal that came, or 0.
int StopSignal();
// Holds the stop signals back until a start's process is known (or until
// ReleaseStops), so a stop before the fork starts nothing and one after it
// goes on to it.
void HoldStops();
void ReleaseStops();

// Called by a start on each frame it draws.
void FrameDrawn();

// A start of the game: its process (the leader of its own group) and the
// read ends of its standard output and error.
struct Start {
    pid_t pid = -1;
    int out[2] = {-1, -1};
};
// Forks a start that runs body and exits with its value, with the stop
// signals and SIGTSTP at their defaults and let through, the game's own
// bound and second-stop rule left to us, in a process group of its own
// (so that only the boot program signals it), ended by the kernel if the
// boot program dies. Called with the stops held; lets them through again.
// pid -1 when the fork or a pipe fails.
Start StartGame(const std::function<int()>& body);

enum class Ended {
    kItself,      // the start ended by itself (a stop it took included)
    kSecondStop,  // a second stop signal came: SIGKILL
    kStopBound,   // it did not end within the bound after the stop: SIGKILL
    kNoFrame,     // it drew no frame within its bound: SIGKILL
};
struct Outcome {
    Ended ended = Ended::kItself;
    int status = 0;  // the wait status of the start
};
// The status of a run whose wait of the script (or frame bound) passed.
constexpr int kBoundPassed = 4;
// A start's result: its exit status, 128 plus the signal that ended it, or
// kBoundPassed when it drew no frame within its bound.
int StartResult(const Outcome& outcome);
// The run's status once a stop signal has come: 128 plus the signal, as a
// shell reports a program the signal ended, however the last start ended
// (well, by the signal, with SIGKILL after it, or with a fault of its
// shut-down: a service manager's stop also takes the X server, and the game
// ends on its broken display); the log's lines say which. -1 when no stop
// came.
int StopStatus();

// Passes the start's output on to sink(stream, bytes) (1 or 2) as it comes,
// until the start has ended and closed both; watches the bounds meanwhile.
Outcome Watch(const Start& start, const Bounds& bounds,
              const std::function<void(int stream, std::string_view bytes)>& sink);

}  // namespace gamewatch
