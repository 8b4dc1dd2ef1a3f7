#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "tests/middleware/thread_probe.h"

// A thread asleep on one word is not taken for one held by another lock: one
// thread sleeps on a held mutex, one on an atomic wait, and each is seen on its
// own word only.
TEST(ThreadProbe, SeesASleepOnlyOnTheWordSleptOn)
{
    std::mutex lock;
    std::atomic<int> gate{0};
    lock.lock();
    threadprobe::Probe onLock([&] { std::lock_guard<std::mutex> g(lock); });
    threadprobe::Probe onGate([&] { gate.wait(0); });
    const bool lockOnLock = onLock.Blocked(&lock);
    const bool gateOnGate = onGate.Blocked(&gate);
    const bool lockOnGate = threadprobe::InFutex(onLock.Tid(), &gate);
    const bool gateOnLock = threadprobe::InFutex(onGate.Tid(), &lock);
    // Both sleepers are let go before anything is judged, so a failure never
    // leaves a thread asleep.
    lock.unlock();
    gate = 1;
    gate.notify_all();
    EXPECT_TRUE(onLock.Finish());
    EXPECT_TRUE(onGate.Finish());
    EXPECT_TRUE(lockOnLock) << "the thread on the mutex is seen on it";
    EXPECT_TRUE(gateOnGate) << "the thread on the atomic is seen on it";
    EXPECT_FALSE(lockOnGate) << "the thread on the mutex is taken for one on the atomic";
    EXPECT_FALSE(gateOnLock) << "the thread on the atomic is taken for one on the mutex";
}
