// Waits of a test on another thread, each bounded by a deadline: a thread
// that never gets there fails the test with a message instead of hanging it.
// The limit only turns a stuck thread into a failure; a working one gets
// there long before it.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace testwait {

constexpr std::chrono::milliseconds kLimit{60000};

// The end of a wait, for loops that do their own work between checks.
class Deadline {
public:
    explicit Deadline(std::chrono::milliseconds limit = kLimit) : end_(std::chrono::steady_clock::now() + limit) {}
    bool Passed() const { return std::chrono::steady_clock::now() >= end_; }

private:
    std::chrono::steady_clock::time_point end_;
};

// Runs step() until done() holds; a failure naming what was awaited when the
// deadline passes first.
template <class Done, class Step>
::testing::AssertionResult UntilStepping(Done done, Step step, const std::string& what,
                                         std::chrono::milliseconds limit = kLimit)
{
    const Deadline deadline(limit);
    while (!done()) {
        if (deadline.Passed())
            return ::testing::AssertionFailure() << "timed out after " << limit.count() << " ms waiting for " << what;
        step();
    }
    return ::testing::AssertionSuccess();
}

// Yields until done() holds (the state has no notice, or its notice has no
// deadline); a failure naming what was awaited when the deadline passes first.
template <class Done>
::testing::AssertionResult Until(Done done, const std::string& what, std::chrono::milliseconds limit = kLimit)
{
    return UntilStepping(done, [] { std::this_thread::yield(); }, what, limit);
}

// Until an atomic value differs from old (the bounded form of wait(old)).
template <class T>
::testing::AssertionResult Changed(const std::atomic<T>& value, T old, const std::string& what,
                                   std::chrono::milliseconds limit = kLimit)
{
    return Until([&] { return value.load() != old; }, what, limit);
}

}  // namespace testwait
