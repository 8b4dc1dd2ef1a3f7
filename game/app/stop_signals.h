// The stop signals (SIGINT and SIGTERM), taken on a thread of their own.
//
// From AppStopSignalsOpen on, the calling thread, and so every thread it
// starts, keeps both signals blocked, and one thread waits for them
// (sigwait): no handler runs on a game thread. Under qemu-i386 this is what
// keeps the game's exit whole: the emulator's return from a handler reloads
// the thread register from one descriptor that all threads share, so the
// thread that ran the handler goes on with the thread pointer of the thread
// started last. The game's main thread then takes the C library's locks
// under that thread's identity and, once that thread has ended, waits for
// good on the loader lock at its exit.
//
// Until the game takes a signal (AppStopSignalsTake), it has the action the
// process gives it (the default ends the process); once the game leaves
// them (AppStopSignalsLeave), they are dropped, as the game is ending.
#pragma once

// Blocks the stop signals in the calling thread and starts the thread that
// waits for them. The caller's mask comes back at AppStopSignalsClose.
void AppStopSignalsOpen();
// The game takes the signal: each one calls onStop(signal) on the waiting
// thread. Without an open wait it does nothing.
void AppStopSignalsTake(int signal, void (*onStop)(int));
// The game leaves both signals: from its return on, none calls the game's
// function, and those that come are dropped.
void AppStopSignalsLeave();
// Ends the waiting thread and gives the caller its mask back; a stop signal
// already pending for the caller is dropped with it.
void AppStopSignalsClose();
// The stop signals' wait of a scope: open at its start, closed at its end.
class AppStopSignalsScope {
public:
    AppStopSignalsScope() { AppStopSignalsOpen(); }
    ~AppStopSignalsScope() { AppStopSignalsClose(); }
    AppStopSignalsScope(const AppStopSignalsScope&) = delete;
    AppStopSignalsScope& operator=(const AppStopSignalsScope&) = delete;
};
