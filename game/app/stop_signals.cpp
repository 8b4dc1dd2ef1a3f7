#include "game/app/stop_signals.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <atomic>
#include <mutex>

namespace {

// What a stop signal does: the process's action until the game takes it,
// the game's function, or nothing once the game has left them.
enum class StopAction { kProcess, kGame, kDropped };

struct StopState {
    StopAction action = StopAction::kProcess;
    void (*onStop)(int) = nullptr;
};

std::mutex g_stopLock;  // held while a stop's action is chosen and run
StopState g_stops[2];   // SIGINT, SIGTERM
pthread_t g_waiter;
bool g_open = false;
std::atomic<bool> g_closing{false};
sigset_t g_savedMask;

sigset_t StopSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

StopState* StateOf(int signal) {
    return signal == SIGINT ? &g_stops[0] : signal == SIGTERM ? &g_stops[1] : nullptr;
}

// The process's own action for a signal the game has not taken: raised on
// this thread with the signal let through, so the default ends the process
// as it would without the wait, an ignored one goes, and a handler runs here.
void ProcessAction(int signal) {
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    raise(signal);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    pthread_sigmask(SIG_BLOCK, &one, nullptr);
}

void* WaitForStops(void*) {
    const sigset_t set = StopSet();
    for (;;) {
        int signal = 0;
        if (sigwait(&set, &signal) != 0) {
            continue;
        }
        if (g_closing.load()) {
            return nullptr;
        }
        std::unique_lock<std::mutex> hold(g_stopLock);
        const StopState state = *StateOf(signal);
        if (state.action == StopAction::kGame) {
            state.onStop(signal);
        } else if (state.action == StopAction::kProcess) {
            hold.unlock();
            ProcessAction(signal);
        }
    }
}

}  // namespace

void AppStopSignalsOpen() {
    if (g_open) {
        return;
    }
    const sigset_t set = StopSet();
    pthread_sigmask(SIG_BLOCK, &set, &g_savedMask);
    {
        std::lock_guard<std::mutex> hold(g_stopLock);
        for (StopState& state : g_stops) {
            state = StopState{};
        }
    }
    g_closing.store(false);
    if (pthread_create(&g_waiter, nullptr, WaitForStops, nullptr) != 0) {
        // Without the waiting thread the signals come as they did before.
        pthread_sigmask(SIG_SETMASK, &g_savedMask, nullptr);
        return;
    }
    pthread_setname_np(g_waiter, "stop signals");
    g_open = true;
}

void AppStopSignalsTake(int signal, void (*onStop)(int)) {
    std::lock_guard<std::mutex> hold(g_stopLock);
    if (StopState* state = StateOf(signal)) {
        state->action = onStop ? StopAction::kGame : StopAction::kProcess;
        state->onStop = onStop;
    }
}

void AppStopSignalsLeave() {
    std::lock_guard<std::mutex> hold(g_stopLock);
    for (StopState& state : g_stops) {
        state.action = StopAction::kDropped;
        state.onStop = nullptr;
    }
}

void AppStopSignalsClose() {
    if (!g_open) {
        return;
    }
    g_closing.store(true);
    pthread_kill(g_waiter, SIGTERM);
    pthread_join(g_waiter, nullptr);
    g_open = false;
    // A stop that came for this thread meanwhile goes with the wait.
    const sigset_t set = StopSet();
    const timespec now = {0, 0};
    while (sigtimedwait(&set, nullptr, &now) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &g_savedMask, nullptr);
}
