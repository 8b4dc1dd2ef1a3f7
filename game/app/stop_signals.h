// The stop signals (SIGINT and SIGTERM), taken on a thread of their own.
//
// From AppStopSignalsOpen on, the calling thread, and so every thread it
// starts, keeps both signals blocked, and one thread takes them
// (sigtimedwait, looking every 100 ms whether the wait is closing): no
// handler runs on a game thread, and the game installs none. Under qemu-i386
// a thread that returns from a signal handler goes on with another thread's
// thread pointer (docs/signals.md), so a handler on a game thread could
// leave the game's exit waiting for good.
//
// What a stop signal does, by the time it comes:
// - before the game takes it (AppStopSignalsTake): the process's action,
//   the default (the process ends by the signal) unless the process has it
//   ignored;
// - once taken: the first stop calls the game's function, which asks the
//   game to shut down;
// - after that first stop, or once the game has left them
//   (AppStopSignalsLeave): the process ends at once by the signal, as it
//   does at the default. A second Ctrl-C so ends a shut-down that hangs,
//   and so does the end bound passing after the first stop with the wait
//   still open (ARCADE_PLAY_STOP_SECONDS, 60 s by default);
// - under a boot program that watches the game (AppStopSignalsSupervised):
//   a stop after the game's first is dropped and the end bound is off, as
//   the boot program keeps both (a second request, the bound);
// - after AppStopSignalsClose: the caller's mask comes back with the
//   process's own action (the default unless ignored), so a late stop ends
//   the process too, and none is dropped.
#pragma once

#include <signal.h>

// The stop signals, SIGINT and SIGTERM, as a set.
sigset_t AppStopSignalSet();
// Blocks the stop signals in the calling thread and starts the thread that
// waits for them. The caller's mask comes back at AppStopSignalsClose.
void AppStopSignalsOpen();
// The game takes the signal: the first stop calls onStop(signal) on the
// waiting thread; null gives it back to the process's action. Recorded
// whether or not a wait is open (a closed one forgets it).
void AppStopSignalsTake(int signal, void (*onStop)(int));
// The function the game has taken the signal with, or null.
void (*AppStopSignalsTaken(int signal))(int);
// Seconds after the game's first stop at which, with the wait still open,
// the process ends by that signal (0: never). Until it is set, the wait's
// opening reads it from ARCADE_PLAY_STOP_SECONDS, 60 when that is not set.
void AppStopSignalsSetEndBound(double seconds);
// The game runs under a boot program that watches it and keeps the run's
// one bound and its second-request rule (play_replay): the end bound is off,
// and a stop after the game's first is dropped, so one request that reaches
// the game twice (from the boot program and from a service manager, say) is
// one stop. For the whole process, from the call on.
void AppStopSignalsSupervised();
// A number of seconds (0 or more) from the environment variable name, or
// byDefault when it is not set; one that is not such a number is reported
// on standard error and byDefault is used.
double AppSecondsFromEnvironment(const char* name, double byDefault);
// The game leaves both signals: from its return on, none calls the game's
// function, and a stop that comes ends the process by its default action.
void AppStopSignalsLeave();
// Ends the waiting thread and gives the caller its mask back. A stop that
// came meanwhile then has the process's action.
void AppStopSignalsClose();
// The stop signals' wait of a scope: open at its start, closed at its end.
class AppStopSignalsScope {
public:
    AppStopSignalsScope() { AppStopSignalsOpen(); }
    ~AppStopSignalsScope() { AppStopSignalsClose(); }
    AppStopSignalsScope(const AppStopSignalsScope&) = delete;
    AppStopSignalsScope& operator=(const AppStopSignalsScope&) = delete;
};
