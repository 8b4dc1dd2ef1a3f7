#include "game/app/stop_signals.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

// What a stop signal does: the process's action until the game takes it,
// the game's function for the first stop, and the end of the process once
// the game has had its stop or has left the signals; under a boot program
// that watches the game, nothing after the game's stop (kDropped).
enum class StopAction { kProcess, kGame, kEnd, kDropped };

struct StopState {
    StopAction action = StopAction::kProcess;
    void (*onStop)(int) = nullptr;
};

std::mutex g_stopLock;  // held while a stop's action is chosen and run
StopState g_stops[2];   // SIGINT, SIGTERM
// The game's stop and when it came (monotonic seconds), 0 before it.
int g_stopSignal = 0;
double g_stopAt = 0;
// The end bound; until it is set, each opening of the wait reads it from
// ARCADE_PLAY_STOP_SECONDS (60 when that is not set).
std::atomic<double> g_endBound{60};
std::atomic<bool> g_endBoundSet{false};
// The boot program watches the game (AppStopSignalsSupervised).
std::atomic<bool> g_supervised{false};
pthread_t g_waiter;
bool g_open = false;
std::atomic<bool> g_closing{false};
sigset_t g_savedMask;

// How often the waiting thread looks whether the wait is closing. Waking it
// with a signal of its own could swallow a real stop that came at once.
constexpr long kCloseCheckNs = 100L * 1000 * 1000;

StopState* StateOf(int signal) {
    return signal == SIGINT ? &g_stops[0] : signal == SIGTERM ? &g_stops[1] : nullptr;
}

// The game has had its stop or has left the signals: a stop of either kind
// ends the process, or, once the game has had its stop under a boot program
// that watches it, is dropped (the boot program ends the game on a second
// request; a request that reached the game twice must not end it).
void EndOnEveryStop() {
    const StopAction later = g_supervised.load() && g_stopSignal != 0 ? StopAction::kDropped : StopAction::kEnd;
    for (StopState& state : g_stops) {
        state = StopState{later, nullptr};
    }
}

void ResetStates() {
    for (StopState& state : g_stops) {
        state = StopState{};
    }
    g_stopSignal = 0;
    g_stopAt = 0;
}

double Now() {
    timespec t = {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

bool Ignored(int signal) {
    struct sigaction now = {};
    return sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
}

// Ends the process as the signal's default action does: no handler of the
// process's runs, whatever it had installed, and the status says which
// signal ended it.
[[noreturn]] void EndByDefault(int signal) {
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signal, &byDefault, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    raise(signal);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    // The default action of SIGINT and SIGTERM has ended the process by now.
    _exit(128 + signal);
}

void* WaitForStops(void*) {
    const sigset_t set = AppStopSignalSet();
    const timespec interval = {0, kCloseCheckNs};
    while (!g_closing.load()) {
        const int signal = sigtimedwait(&set, nullptr, &interval);
        std::unique_lock<std::mutex> hold(g_stopLock);
        if (signal <= 0) {
            // A shut-down that hangs ends as a second stop would end it.
            const double bound = g_endBound.load();
            if (g_stopSignal != 0 && bound > 0 && Now() - g_stopAt >= bound) {
                const int stop = g_stopSignal;
                hold.unlock();
                std::fprintf(stderr, "stop signals: the game has not ended %g s after signal %d; the process ends "
                                     "by it\n",
                             bound, stop);
                EndByDefault(stop);
            }
            continue;
        }
        StopState* const state = StateOf(signal);
        if (state->action == StopAction::kGame) {
            void (*const onStop)(int) = state->onStop;
            g_stopSignal = signal;
            g_stopAt = Now();
            EndOnEveryStop();
            std::fprintf(stderr, "stop signals: signal %d: the game shuts down\n", signal);
            onStop(signal);
            continue;
        }
        if (state->action == StopAction::kDropped) {
            continue;
        }
        if (state->action == StopAction::kProcess && Ignored(signal)) {
            continue;
        }
        hold.unlock();
        EndByDefault(signal);
    }
    return nullptr;
}

}  // namespace

sigset_t AppStopSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

double AppSecondsFromEnvironment(const char* name, double byDefault) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') {
        return byDefault;
    }
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(value >= 0)) {
        std::fprintf(stderr, "%s=%s is not a number of seconds; %g is used\n", name, text, byDefault);
        return byDefault;
    }
    return value;
}

void AppStopSignalsOpen() {
    if (g_open) {
        return;
    }
    if (!g_endBoundSet.load()) {
        g_endBound.store(AppSecondsFromEnvironment("ARCADE_PLAY_STOP_SECONDS", 60));
    }
    const sigset_t set = AppStopSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, &g_savedMask);
    {
        std::lock_guard<std::mutex> hold(g_stopLock);
        ResetStates();
    }
    g_closing.store(false);
    if (pthread_create(&g_waiter, nullptr, WaitForStops, nullptr) != 0) {
        // Without the waiting thread the signals keep the process's action.
        pthread_sigmask(SIG_SETMASK, &g_savedMask, nullptr);
        return;
    }
    pthread_setname_np(g_waiter, "stop signals");
    g_open = true;
}

void AppStopSignalsTake(int signal, void (*onStop)(int)) {
    std::lock_guard<std::mutex> hold(g_stopLock);
    StopState* const state = StateOf(signal);
    // A signal the game has left, or had its stop of, stays so.
    if (state == nullptr || state->action == StopAction::kEnd || state->action == StopAction::kDropped) {
        return;
    }
    state->action = onStop ? StopAction::kGame : StopAction::kProcess;
    state->onStop = onStop;
}

void (*AppStopSignalsTaken(int signal))(int) {
    std::lock_guard<std::mutex> hold(g_stopLock);
    const StopState* const state = StateOf(signal);
    return state != nullptr && state->action == StopAction::kGame ? state->onStop : nullptr;
}

void AppStopSignalsSetEndBound(double seconds) {
    g_endBound.store(seconds < 0 ? 0 : seconds);
    g_endBoundSet.store(true);
}

void AppStopSignalsSupervised() {
    g_supervised.store(true);
    AppStopSignalsSetEndBound(0);
}

void AppStopSignalsLeave() {
    std::lock_guard<std::mutex> hold(g_stopLock);
    EndOnEveryStop();
}

void AppStopSignalsClose() {
    if (!g_open) {
        return;
    }
    g_closing.store(true);
    pthread_join(g_waiter, nullptr);
    g_open = false;
    {
        std::lock_guard<std::mutex> hold(g_stopLock);
        ResetStates();
    }
    // A stop still pending is delivered here with the process's action.
    pthread_sigmask(SIG_SETMASK, &g_savedMask, nullptr);
}
