// Waits of a test on another thread, each bounded by a deadline: a thread
// that never gets there fails the test with a message instead of hanging it.
// The limit only turns a stuck thread into a failure; a working one gets
// there long before it. Each limit is given as on a quiet machine and
// multiplied by the run's time factor (testenv::TimeFactor), so that it
// holds on a loaded one.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "tests/common/test_env.h"

namespace testwait {

// The usual limit on a quiet machine.
constexpr std::chrono::milliseconds kQuietLimit{60000};

// The usual limit of this run (kQuietLimit times the time factor), for waits
// of other kinds: a condition variable's wait_for, say.
inline std::chrono::milliseconds Limit() { return testenv::Scaled(kQuietLimit); }

// The end of a wait, for loops that do their own work between checks: limit
// (a quiet machine's) times the time factor from now.
class Deadline {
public:
    explicit Deadline(std::chrono::milliseconds limit = kQuietLimit)
        : limit_(testenv::Scaled(limit)), end_(std::chrono::steady_clock::now() + limit_) {}
    bool Passed() const { return std::chrono::steady_clock::now() >= end_; }
    // The wait's whole length, the time factor included.
    std::chrono::milliseconds Limit() const { return limit_; }

private:
    std::chrono::milliseconds limit_;
    std::chrono::steady_clock::time_point end_;
};

// Runs step() until done() holds; a failure naming what was awaited when the
// deadline passes first.
template <class Done, class Step>
::testing::AssertionResult UntilStepping(Done done, Step step, const std::string& what,
                                         std::chrono::milliseconds limit = kQuietLimit)
{
    const Deadline deadline(limit);
    while (!done()) {
        if (deadline.Passed())
            return ::testing::AssertionFailure() << "timed out after " << deadline.Limit().count()
                                                 << " ms (time factor " << testenv::TimeFactor()
                                                 << ") waiting for " << what;
        step();
    }
    return ::testing::AssertionSuccess();
}

// Yields until done() holds (the state has no notice, or its notice has no
// deadline); a failure naming what was awaited when the deadline passes first.
template <class Done>
::testing::AssertionResult Until(Done done, const std::string& what, std::chrono::milliseconds limit = kQuietLimit)
{
    return UntilStepping(done, [] { std::this_thread::yield(); }, what, limit);
}

// Until an atomic value differs from old (the bounded form of wait(old)).
template <class T>
::testing::AssertionResult Changed(const std::atomic<T>& value, T old, const std::string& what,
                                   std::chrono::milliseconds limit = kQuietLimit)
{
    return Until([&] { return value.load() != old; }, what, limit);
}

}  // namespace testwait
