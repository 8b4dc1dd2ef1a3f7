// The stop signals' own thread: the first stop the game has taken calls the
// game there and leaves the interrupted thread as it was; a later stop, one
// after the game has left the signals or after the wait has closed ends the
// process by the signal's default (under a boot program that watches the
// game, a later stop is dropped and the boot program keeps the bound); one
// the game has not taken yet has the process's action.
#include "game/app/stop_signals.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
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

// Lets the seconds pass in a death test's child, which a stop that ends the
// process ends first.
void SurviveFor(std::chrono::seconds seconds) {
    const testwait::Deadline deadline(seconds);
    while (!deadline.Passed()) {
        sched_yield();
    }
}

// A death test's child whose game takes SIGTERM, has its stop and never
// returns: the end bound set before the call ends it by the signal (a
// survivor exits 0 after 20 s, 4 if the game never saw its stop).
[[noreturn]] void StopThenHang() {
    g_stopCount[0] = g_stopCount[1] = 0;
    signal(SIGTERM, SIG_DFL);
    AppStopSignalsOpen();
    AppStopSignalsTake(SIGTERM, RecordStop);
    if (!StopAndWait(SIGTERM, 1)) {
        _exit(4);
    }
    SurviveFor(std::chrono::seconds(20));
    _exit(0);
}

// Threads started under the wait, as the game's are: the last one started
// is whose thread pointer an emulator's handler return hands on.
class OtherThreads {
public:
    OtherThreads() {
        for (int i = 0; i < 2; i++) {
            threads_.emplace_back([this] {
                blocked_ += Blocked(SIGINT) && Blocked(SIGTERM) ? 1 : 0;
                while (!done_.load()) {
                    sched_yield();
                }
            });
        }
    }
    ~OtherThreads() { Join(); }
    void Join() {
        done_ = true;
        for (std::thread& t : threads_) {
            if (t.joinable()) {
                t.join();
            }
        }
    }
    int Blocking() const { return blocked_.load(); }

private:
    std::atomic<bool> done_{false};
    std::atomic<int> blocked_{0};
    std::vector<std::thread> threads_;
};

TEST(StopSignalsTest, ATakenSignalCallsTheGameOnItsOwnThreadAndTheInterruptedThreadStaysItself) {
    g_stopCount[0] = g_stopCount[1] = 0;
    ASSERT_FALSE(Blocked(SIGINT));
    AppStopSignalsOpen();
    EXPECT_TRUE(Blocked(SIGINT));
    EXPECT_TRUE(Blocked(SIGTERM));
    OtherThreads others;
    AppStopSignalsTake(SIGINT, RecordStop);
    AppStopSignalsTake(SIGTERM, RecordStop);
    EXPECT_EQ(AppStopSignalsTaken(SIGINT), &RecordStop);
    const pthread_t self = g_self();
    int* const own = &g_threadOwn;

    ASSERT_TRUE(StopAndWait(SIGTERM, 1));
    EXPECT_FALSE(pthread_equal(g_stopThread.load(), self)) << "the game's function ran on the interrupted thread";
    EXPECT_TRUE(pthread_equal(g_self(), self)) << "the interrupted thread goes on as another thread";
    EXPECT_EQ(&g_threadOwn, own) << "the interrupted thread reads another thread's variables";
    EXPECT_EQ(AppStopSignalsTaken(SIGINT), nullptr) << "after its stop the game is still called";
    others.Join();
    EXPECT_EQ(others.Blocking(), 2) << "a thread started under the wait lets a stop signal through";

    AppStopSignalsLeave();
    AppStopSignalsClose();
    EXPECT_EQ(g_stopCount[0].load(), 0);
    EXPECT_EQ(g_stopCount[1].load(), 1);
    EXPECT_FALSE(Blocked(SIGINT)) << "the caller's mask did not come back";
    EXPECT_FALSE(Blocked(SIGTERM));
    struct sigaction now = {};
    ASSERT_EQ(sigaction(SIGINT, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_DFL) << "a handler is left for a later stop";
}

// A person's second Ctrl-C ends the process, whichever point of the
// shut-down it reaches: while the frame completes after the first, after
// the game has left the signals, pending on the closing thread as the wait
// closes (taken off there, it would be lost), and after the wait has closed.
// It never
// runs a handler on the interrupted thread, and the process ends by the
// signal within seconds (a survivor exits 0, or 3 if it went on as another
// thread).
enum class ShutDownPoint { kStopping, kLeft, kClosing, kClosed };

struct SecondStopCase {
    ShutDownPoint point;
    int first;
    int second;
};

class StopSignalsSecondStopDeathTest : public testing::TestWithParam<SecondStopCase> {};

TEST_P(StopSignalsSecondStopDeathTest, EndsTheProcessByTheSignal) {
    const SecondStopCase c = GetParam();
    EXPECT_EXIT(
        {
            g_stopCount[0] = g_stopCount[1] = 0;
            signal(SIGINT, SIG_DFL);
            signal(SIGTERM, SIG_DFL);
            const pthread_t self = g_self();
            AppStopSignalsOpen();
            OtherThreads others;
            AppStopSignalsTake(SIGINT, RecordStop);
            AppStopSignalsTake(SIGTERM, RecordStop);
            if (!StopAndWait(c.first, 1)) {
                _exit(4);
            }
            if (c.point != ShutDownPoint::kStopping) {
                AppStopSignalsLeave();
            }
            if (c.point == ShutDownPoint::kClosing || c.point == ShutDownPoint::kClosed) {
                others.Join();
                if (c.point == ShutDownPoint::kClosing) {
                    // For this thread alone: the waiting thread cannot take
                    // it, so it is pending here when the wait closes.
                    pthread_kill(pthread_self(), c.second);
                }
                AppStopSignalsClose();
            }
            if (c.point != ShutDownPoint::kClosing) {
                kill(getpid(), c.second);
            }
            SurviveFor(std::chrono::seconds(20));
            _exit(pthread_equal(g_self(), self) ? 0 : 3);
        },
        testing::KilledBySignal(c.second), "");
}

INSTANTIATE_TEST_SUITE_P(Points, StopSignalsSecondStopDeathTest,
                         testing::Values(SecondStopCase{ShutDownPoint::kStopping, SIGINT, SIGINT},
                                         SecondStopCase{ShutDownPoint::kStopping, SIGINT, SIGTERM},
                                         SecondStopCase{ShutDownPoint::kLeft, SIGTERM, SIGINT},
                                         SecondStopCase{ShutDownPoint::kLeft, SIGINT, SIGTERM},
                                         SecondStopCase{ShutDownPoint::kClosing, SIGINT, SIGINT},
                                         SecondStopCase{ShutDownPoint::kClosing, SIGTERM, SIGTERM},
                                         SecondStopCase{ShutDownPoint::kClosed, SIGINT, SIGINT},
                                         SecondStopCase{ShutDownPoint::kClosed, SIGINT, SIGTERM}));

// A shut-down that hangs after the game's stop ends as a second stop would
// end it, once the bound has passed, with the wait still open; a game that
// returns in time keeps its process.
TEST(StopSignalsDeathTest, AShutDownThatHangsPastTheBoundEndsByTheSignal) {
    EXPECT_EXIT(
        {
            AppStopSignalsSetEndBound(1);
            StopThenHang();
        },
        testing::KilledBySignal(SIGTERM), "has not ended 1 s after signal 15");
    EXPECT_EXIT(
        {
            g_stopCount[0] = g_stopCount[1] = 0;
            AppStopSignalsSetEndBound(1);
            AppStopSignalsOpen();
            AppStopSignalsTake(SIGTERM, RecordStop);
            const bool seen = StopAndWait(SIGTERM, 1);
            AppStopSignalsClose();
            // Well past the bound, with the wait closed.
            SurviveFor(std::chrono::seconds(2));
            _exit(seen ? 0 : 4);
        },
        testing::ExitedWithCode(0), "");
}

// Before the game takes a signal it has the process's action: the default
// ends the process, an ignored one is dropped (a program started in the
// background with SIGINT ignored), and the wait goes on.
TEST(StopSignalsDeathTest, ASignalTheGameHasNotTakenHasTheProcessesAction) {
    EXPECT_EXIT(
        {
            signal(SIGTERM, SIG_DFL);
            AppStopSignalsOpen();
            kill(getpid(), SIGTERM);
            SurviveFor(std::chrono::seconds(20));
            _exit(0);
        },
        testing::KilledBySignal(SIGTERM), "");
    EXPECT_EXIT(
        {
            g_stopCount[0] = g_stopCount[1] = 0;
            signal(SIGINT, SIG_IGN);
            AppStopSignalsOpen();
            kill(getpid(), SIGINT);
            // Once the ignored SIGINT is taken off the process, the game
            // takes SIGTERM and sees it.
            sigset_t pending;
            const testwait::Deadline deadline(std::chrono::seconds(20));
            do {
                sched_yield();
                sigpending(&pending);
            } while (sigismember(&pending, SIGINT) == 1 && !deadline.Passed());
            AppStopSignalsTake(SIGTERM, RecordStop);
            const bool seen = StopAndWait(SIGTERM, 1);
            AppStopSignalsClose();
            _exit(seen && g_stopCount[0].load() == 0 ? 0 : 5);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace

namespace {

// The game's own end bound comes from ARCADE_PLAY_STOP_SECONDS when no one
// has set it (a game run alone); under a boot program that watches it
// (AppStopSignalsSupervised) the bound is off and a stop after the first is
// dropped, whatever the variable says, as the boot program keeps both.
TEST(StopSignalsDeathTest, TheEndBoundComesFromTheEnvironmentAndStepsAsideUnderTheBootProgram) {
    EXPECT_EXIT(
        {
            setenv("ARCADE_PLAY_STOP_SECONDS", "1", 1);
            StopThenHang();
        },
        testing::KilledBySignal(SIGTERM), "has not ended 1 s after signal 15");
    EXPECT_EXIT(
        {
            g_stopCount[0] = g_stopCount[1] = 0;
            signal(SIGINT, SIG_DFL);
            signal(SIGTERM, SIG_DFL);
            setenv("ARCADE_PLAY_STOP_SECONDS", "1", 1);
            AppStopSignalsSupervised();
            AppStopSignalsOpen();
            AppStopSignalsTake(SIGINT, RecordStop);
            AppStopSignalsTake(SIGTERM, RecordStop);
            if (!StopAndWait(SIGINT, 1)) {
                _exit(4);
            }
            // The same request again, and another kind: neither ends it, nor
            // calls the game again; nor does the variable's bound passing.
            kill(getpid(), SIGINT);
            kill(getpid(), SIGTERM);
            AppStopSignalsLeave();
            kill(getpid(), SIGTERM);
            SurviveFor(std::chrono::seconds(3));
            _exit(g_stopCount[0].load() == 1 && g_stopCount[1].load() == 0 ? 0 : 5);
        },
        testing::ExitedWithCode(0), "");
}

TEST(StopSignalsTest, SecondsFromTheEnvironment) {
    struct Case {
        const char* value;  // null: not set
        double seconds;
        bool reported;
    };
    const Case cases[] = {
        {nullptr, 60, false}, {"", 60, false}, {"2.5", 2.5, false}, {"0", 0, false},
        {"-1", 60, true},     {"ten", 60, true}, {"5s", 60, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(not set)");
        if (c.value) {
            setenv("ARCADE_TEST_SECONDS", c.value, 1);
        } else {
            unsetenv("ARCADE_TEST_SECONDS");
        }
        testing::internal::CaptureStderr();
        EXPECT_EQ(AppSecondsFromEnvironment("ARCADE_TEST_SECONDS", 60), c.seconds);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.find("is not a number of seconds; 60 is used") != std::string::npos, c.reported) << said;
    }
    unsetenv("ARCADE_TEST_SECONDS");
}

}  // namespace
