// The stop signals' own thread: a signal the game has taken calls the game
// there and leaves the interrupted thread as it was; one the game has left is
// dropped; one it has not taken yet has the process's action.
#include "game/app/stop_signals.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/common/wait_until.h"

namespace {

std::atomic<int> g_stopCount[2];
std::atomic<pthread_t> g_stopThread;

int IndexOf(int signal) { return signal == SIGINT ? 0 : 1; }

void RecordStop(int signal) {
    g_stopThread.store(pthread_self());
    g_stopCount[IndexOf(signal)]++;
}

// The thread pointer as the thread reads it now: pthread_self is declared
// constant, so a direct call may be answered from an earlier one.
pthread_t (*volatile g_self)() = pthread_self;

thread_local int g_threadOwn = 0;

bool Blocked(int signal) {
    sigset_t now;
    pthread_sigmask(SIG_BLOCK, nullptr, &now);
    return sigismember(&now, signal) == 1;
}

// Sends the signal to the process and waits until the game has seen `count`
// of that kind.
::testing::AssertionResult StopAndWait(int signal, int count) {
    kill(getpid(), signal);
    return testwait::UntilStepping([&] { return g_stopCount[IndexOf(signal)].load() >= count; },
                                   [] { sched_yield(); }, "the game's stop function");
}

TEST(StopSignalsTest, ATakenSignalCallsTheGameOnItsOwnThreadAndTheInterruptedThreadStaysItself) {
    g_stopCount[0] = g_stopCount[1] = 0;
    ASSERT_FALSE(Blocked(SIGINT));
    AppStopSignalsOpen();
    EXPECT_TRUE(Blocked(SIGINT));
    EXPECT_TRUE(Blocked(SIGTERM));
    // Threads started after the test's own, as the game's are: the last one
    // started is whose thread pointer an emulator's handler return hands on.
    std::atomic<bool> done{false};
    std::vector<std::thread> others;
    for (int i = 0; i < 2; i++) {
        others.emplace_back([&done] {
            EXPECT_TRUE(Blocked(SIGINT)) << "a thread started under the wait lets SIGINT through";
            while (!done.load()) {
                sched_yield();
            }
        });
    }
    AppStopSignalsTake(SIGINT, RecordStop);
    AppStopSignalsTake(SIGTERM, RecordStop);
    const pthread_t self = g_self();
    int* const own = &g_threadOwn;

    ASSERT_TRUE(StopAndWait(SIGINT, 1));
    ASSERT_TRUE(StopAndWait(SIGTERM, 1));
    EXPECT_FALSE(pthread_equal(g_stopThread.load(), self)) << "the game's function ran on the interrupted thread";
    EXPECT_TRUE(pthread_equal(g_self(), self)) << "the interrupted thread goes on as another thread";
    EXPECT_EQ(&g_threadOwn, own) << "the interrupted thread reads another thread's variables";

    // Left: SIGINT is dropped. SIGTERM, taken again, comes after it (the
    // lower signal is taken first), so by then SIGINT has gone.
    AppStopSignalsLeave();
    kill(getpid(), SIGINT);
    AppStopSignalsTake(SIGTERM, RecordStop);
    ASSERT_TRUE(StopAndWait(SIGTERM, 2));
    EXPECT_EQ(g_stopCount[0].load(), 1) << "a signal the game has left still reached it";

    done = true;
    for (std::thread& t : others) {
        t.join();
    }
    AppStopSignalsClose();
    EXPECT_FALSE(Blocked(SIGINT)) << "the caller's mask did not come back";
    EXPECT_FALSE(Blocked(SIGTERM));
}

TEST(StopSignalsDeathTest, ASignalTheGameHasNotTakenHasTheProcessesAction) {
    EXPECT_EXIT(
        {
            signal(SIGTERM, SIG_DFL);
            AppStopSignalsOpen();
            kill(getpid(), SIGTERM);
            const testwait::Deadline deadline;
            while (!deadline.Passed()) {
                sched_yield();
            }
            _exit(0);
        },
        testing::KilledBySignal(SIGTERM), "");
}

}  // namespace
