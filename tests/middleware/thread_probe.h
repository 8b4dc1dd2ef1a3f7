// Whether a thread of this process sleeps in the kernel on a given lock's
// futex word, read from /proc. A thread seen there has had its chance to get
// through the lock and is held by it, which a test shows without giving it a
// length of time.
#pragma once
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

#include "tests/common/wait_until.h"

namespace threadprobe {

inline pid_t CurrentTid() { return (pid_t)syscall(SYS_gettid); }

// True when thread tid is inside a futex wait on word: the call 240 or 422
// (futex_time64) on x86, 202 on an x86-64 host running the program through an
// emulator, with the operation FUTEX_WAIT or FUTEX_WAIT_BITSET (a wake-up
// call does not sleep). A wait on any other word (another lock, a condition,
// the C library's own) is not one on this lock. Under an emulator the kernel
// sees the word at the host's address, the program's moved by the emulator's
// page-aligned base, so there only the offset within the page is compared.
inline bool InFutex(pid_t tid, const void* word)
{
    const std::string path = "/proc/self/task/" + std::to_string(tid) + "/syscall";
    FILE* f = fopen(path.c_str(), "r");
    if (f == nullptr)
        return false;
    long number = -1;
    unsigned long long address = 0, op = 0;
    const int got = fscanf(f, "%ld %llx %llx", &number, &address, &op);
    fclose(f);
    const unsigned long long kind = op & 127;  // without FUTEX_PRIVATE_FLAG and FUTEX_CLOCK_REALTIME
    const unsigned long long want = (uintptr_t)word;
    const bool same = number == 202 ? (address & 4095) == (want & 4095) : address == want;
    return got == 3 && (number == 240 || number == 422 || number == 202) && (kind == 0 || kind == 9) && same;
}

// Waits until thread tid sleeps on the futex word, or until done() holds (the
// thread got through); false when neither happens within the deadline, which
// only a thread stuck elsewhere reaches. The state has no notice, so it is
// read between yields.
template <class Done>
bool WaitBlocked(pid_t tid, const void* word, Done done)
{
    bool blocked = false;
    const ::testing::AssertionResult ended = testwait::Until(
        [&] { return done() || (blocked = InFutex(tid, word)); },
        "thread " + std::to_string(tid) + " to block on the lock or finish");
    EXPECT_TRUE(ended);
    return blocked;
}

// A thread that runs f, publishing its id first; its destructor joins it.
class Probe {
public:
    template <class F>
    explicit Probe(F f)
        : thread_([this, f] {
              tid_.store(CurrentTid());
              f();
              done_.store(true);
          })
    {
        EXPECT_TRUE(testwait::Changed(tid_, pid_t(0), "the probe thread to start"));
    }
    ~Probe()
    {
        if (thread_.joinable())
            thread_.join();
    }
    // True once the thread sleeps on the futex word inside f without having
    // finished.
    bool Blocked(const void* word)
    {
        return WaitBlocked(tid_.load(), word, [&] { return done_.load(); }) && !done_.load();
    }
    bool Done() const { return done_.load(); }
    pid_t Tid() const { return tid_.load(); }
    // Joins the thread; whether f returned.
    bool Finish()
    {
        thread_.join();
        return done_.load();
    }

private:
    std::atomic<pid_t> tid_{0};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

}  // namespace threadprobe
