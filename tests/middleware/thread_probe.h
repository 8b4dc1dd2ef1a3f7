// Whether a thread of this process sleeps in the kernel on a futex (a mutex,
// a condition variable or an atomic wait), read from /proc. A thread seen
// there has had its chance to get through a lock and is held by it, which a
// test shows without giving it a length of time.
#pragma once
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace threadprobe {

inline pid_t CurrentTid() { return (pid_t)syscall(SYS_gettid); }

// True when thread tid is inside a futex wait: the call 240 or 422
// (futex_time64) on x86, 202 on an x86-64 host running the program through an
// emulator, with the operation FUTEX_WAIT or FUTEX_WAIT_BITSET (a wake-up
// call does not sleep).
inline bool InFutex(pid_t tid)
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
    return got == 3 && (number == 240 || number == 422 || number == 202) && (kind == 0 || kind == 9);
}

// Waits until thread tid sleeps on a futex, or until done() holds (the thread
// got through); false when neither happens within the bound, which only a
// thread stuck elsewhere reaches. The state has no notice, so it is read
// between yields.
template <class Done>
bool WaitBlocked(pid_t tid, Done done, int timeoutMs = 30000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (InFutex(tid))
            return true;
        if (std::chrono::steady_clock::now() >= deadline) {
            ADD_FAILURE() << "thread " << tid << " neither blocked nor finished";
            return false;
        }
        std::this_thread::yield();
    }
    return false;
}

// A thread that runs f, publishing its id first; its destructor joins it.
class Probe {
public:
    template <class F>
    explicit Probe(F f)
        : thread_([this, f] {
              tid_.store(CurrentTid());
              tid_.notify_all();
              f();
              done_.store(true);
          })
    {
        tid_.wait(0);
    }
    ~Probe()
    {
        if (thread_.joinable())
            thread_.join();
    }
    // True once the thread sleeps on a futex inside f without having finished.
    bool Blocked() { return WaitBlocked(tid_.load(), [&] { return done_.load(); }) && !done_.load(); }
    bool Done() const { return done_.load(); }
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
