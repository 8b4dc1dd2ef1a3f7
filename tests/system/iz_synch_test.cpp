/*
 * Tests the locks that wrap the pthread and semaphore primitives, and the scoped monitor over
 * them. A monitor locks in its constructor, records whether that worked and unlocks in its
 * destructor, so inner blocks here end a hold at a known point before the results are read. The
 * checks look at native handles, at a lock that counts its calls, and at real threads whose shared
 * data depends on the lock under test.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "system/varn/iz_synch.h"
#include "tests/common/wait_until.h"

namespace {

// The native handle begins right behind the IzSynchObject part, so a derived lock that put another
// field first would fail the handle checks.
uint8_t* pastBase(void* object) { return static_cast<uint8_t*>(object) + sizeof(IzSynchObject); }

TEST(SynchObjectTest, KindsTagsAndHandles) {
    IzSynchObject plain(7);
    IzSynchMutex mutex;
    IzSynchCriticalSection section;
    IzSynchSynchronize synchronize;
    IzSynchSemaphore semaphore(0, 1);
    EXPECT_EQ(plain.GetType(), 7u);
    EXPECT_EQ(mutex.GetType(), 255u);
    EXPECT_EQ(section.GetType(), 1u);
    EXPECT_EQ(synchronize.GetType(), 2u);
    EXPECT_EQ(semaphore.GetType(), 0u);
    for (IzSynchObject* object : std::vector<IzSynchObject*>{&plain, &mutex, &section, &synchronize, &semaphore}) {
        EXPECT_EQ(object->GetTypeTag(), IZ_TYPE_TAG_BASE);
        EXPECT_EQ(object->GetStatusFlags(), 0u);
        EXPECT_EQ(object->GetPthreadHandle(), pastBase(object));
    }
    EXPECT_FALSE(plain.Lock(IZ_SYNCH_INFINITE)) << "nothing to lock";
    EXPECT_FALSE(plain.Unlock());
}

TEST(SynchMonitorTest, HoldsTheLockForItsLifetime) {
    IzSynchMutex mutex;
    pthread_mutex_t* raw = static_cast<pthread_mutex_t*>(mutex.GetPthreadHandle());
    {
        IzSynchMonitor monitor(&mutex);
        EXPECT_TRUE(monitor.IsLocked());
        EXPECT_EQ(monitor.GetStatusFlags(), 0u);
        // A plain mutex answers EBUSY even to the thread that holds it; a recursive one would let
        // this call through.
        EXPECT_EQ(pthread_mutex_trylock(raw), EBUSY);
    }
    ASSERT_EQ(pthread_mutex_trylock(raw), 0) << "released at the end of the scope";
    pthread_mutex_unlock(raw);

    IzSynchMonitor none(nullptr);
    EXPECT_FALSE(none.IsLocked());
    EXPECT_EQ(none.GetStatusFlags(), uint32_t(IZ_STATUS_ERROR));

    IzSynchObject plain(3);
    IzSynchMonitor failed(&plain, 10);
    EXPECT_EQ(failed.GetStatusFlags(), uint32_t(IZ_STATUS_ERROR));
}

// Counts the calls a monitor makes and answers Lock as told.
class CountingLock : public IzSynchObject {
public:
    explicit CountingLock(bool answer) : IzSynchObject(9), answer_(answer) {}
    bool Lock(unsigned timeout) override {
        locks++;
        lastTimeout = timeout;
        return answer_;
    }
    bool Unlock() override {
        unlocks++;
        return true;
    }
    int locks = 0, unlocks = 0;
    unsigned lastTimeout = 0;

private:
    bool answer_;
};

TEST(SynchMonitorTest, UnlocksOnlyWhatItLocked) {
    CountingLock refusing(false), granting(true);
    {
        // The block ends before the unlock counts are read, since unlocking happens in the
        // destructors. Unlocking after a refused Lock could release something another thread
        // holds.
        IzSynchMonitor failed(&refusing);
        IzSynchMonitor held(&granting, 250);
        EXPECT_EQ(failed.GetStatusFlags(), uint32_t(IZ_STATUS_ERROR));
        EXPECT_EQ(refusing.lastTimeout, IZ_SYNCH_INFINITE) << "no timeout means no limit";
        EXPECT_EQ(granting.lastTimeout, 250u);
    }
    EXPECT_EQ(refusing.locks, 1);
    EXPECT_EQ(refusing.unlocks, 0);
    EXPECT_EQ(granting.locks, 1);
    EXPECT_EQ(granting.unlocks, 1);
}

TEST(SynchMutexTest, TakesGivenAttributes) {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    IzSynchMutex recursive(&attributes);
    pthread_mutexattr_destroy(&attributes);
    EXPECT_TRUE(recursive.Lock(0));
    // A second lock by the same thread succeeds because the mutex is recursive, and it takes two
    // unlocks to free it.
    EXPECT_TRUE(recursive.Lock(0));
    EXPECT_TRUE(recursive.Unlock());
    EXPECT_TRUE(recursive.Unlock());

    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ERRORCHECK);
    IzSynchMutex checked(&attributes);
    pthread_mutexattr_destroy(&attributes);
    EXPECT_FALSE(checked.Unlock()) << "an unlock the system refuses answers false";
}

// Several threads bump one counter with a read, a yield and a write, which
// loses updates unless the lock really excludes the others.
struct LockCase {
    const char* name;
    std::function<std::unique_ptr<IzSynchObject>()> make;
};

TEST(SynchContentionTest, EveryLockKindExcludesOtherThreads) {
    const LockCase cases[] = {
        {"mutex", [] { return std::make_unique<IzSynchMutex>(); }},
        {"critical section", [] { return std::make_unique<IzSynchCriticalSection>(); }},
        {"synchronize", [] { return std::make_unique<IzSynchSynchronize>(); }},
        {"binary semaphore", [] { return std::make_unique<IzSynchSemaphore>(0, 1); }},
    };
    const int threads = 4, rounds = 3, steps = 400;
    for (const LockCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < rounds; round++) {
            std::unique_ptr<IzSynchObject> lock = c.make();
            ASSERT_EQ(lock->GetStatusFlags(), 0u);
            // Not atomic, so the lock alone keeps it correct: if two threads both read 10, both
            // write 11 and one step is lost. After the joins each round must show 4 * 400 = 1600.
            long counter = 0;
            std::atomic<int> failures{0};
            std::vector<std::thread> workers;
            for (int t = 0; t < threads; t++) {
                workers.emplace_back([&] {
                    for (int i = 0; i < steps; i++) {
                        IzSynchMonitor monitor(lock.get());
                        if (!monitor.IsLocked()) {
                            // A failed lock is counted and the step skipped, so no thread touches
                            // the counter without the lock.
                            failures++;
                            continue;
                        }
                        long value = counter;
                        // Giving up the processor between the read and the write widens the window
                        // in which a lock that excludes nobody would lose an update.
                        if (i % 8 == 0) {
                            sched_yield();
                        }
                        counter = value + 1;
                    }
                });
            }
            for (std::thread& worker : workers) {
                worker.join();
            }
            EXPECT_EQ(failures.load(), 0);
            EXPECT_EQ(counter, long(threads) * steps);
        }
    }
}

TEST(SynchSemaphoreTest, CountsPostsAcrossThreads) {
    IzSynchSemaphore items(0, 0);
    IzSynchMutex queueLock;
    std::vector<int> queue;
    const int count = 500;
    long sum = 0;
    std::thread consumer([&] {
        for (int i = 0; i < count; i++) {
            ASSERT_TRUE(items.Lock(IZ_SYNCH_INFINITE));
            // The semaphore is waited on before the queue lock is taken. The other way round the
            // consumer would hold the lock while waiting for an item, and the producer could never
            // add one.
            IzSynchMonitor monitor(&queueLock);
            ASSERT_FALSE(queue.empty()) << "a wait returned without a post";
            sum += queue.back();
            queue.pop_back();
        }
    });
    for (int i = 1; i <= count; i++) {
        {
            // The item goes in and the lock is released before the post, so a consumer that gets
            // past the semaphore finds an item in the queue.
            IzSynchMonitor monitor(&queueLock);
            queue.push_back(i);
        }
        ASSERT_TRUE(items.Unlock());
    }
    consumer.join();
    // The sum is 500 * 501 / 2 = 125250 in whatever order the items are taken, so popping from the
    // back does not matter.
    EXPECT_EQ(sum, long(count) * (count + 1) / 2);
    int value = -1;
    sem_getvalue(static_cast<sem_t*>(items.GetPthreadHandle()), &value);
    EXPECT_EQ(value, 0);
}

// The waiter must not pass before the opener posts, and its pass takes that
// one post: a wait that returned early would leave the post on the gate.
TEST(SynchSemaphoreTest, GateClosedByOneThreadOpensFromAnother) {
    for (int round = 0; round < 20; round++) {
        IzSynchSemaphore gate(0, 1);
        ASSERT_TRUE(gate.Lock(IZ_SYNCH_INFINITE));
        std::atomic<bool> waiting{false}, opened{false}, passed{false}, passedOpen{false};
        std::thread waiter([&] {
            waiting = true;
            IzSynchMonitor monitor(&gate);
            // The opener sets opened before it posts, so a waiter that was let through properly
            // reads true here.
            passedOpen = opened.load();
            passed = monitor.IsLocked();
        });
        // Even rounds hold the opener back until the waiter has announced itself; odd rounds let
        // the two race.
        if (round % 2 == 0) {
            // The opener comes only once the waiter is at the gate.
            EXPECT_TRUE(testwait::Changed(waiting, false, "the waiter to reach the gate"));
        }
        std::thread opener([&] {
            opened = true;
            EXPECT_TRUE(gate.Unlock());
        });
        opener.join();
        waiter.join();
        EXPECT_TRUE(passed.load());
        EXPECT_TRUE(passedOpen.load()) << "passed the closed gate, round " << round;
        int value = -1;
        sem_getvalue(static_cast<sem_t*>(gate.GetPthreadHandle()), &value);
        // The count starts at 1 and goes to 0 by the first Lock, 1 by the opener, 0 by the
        // waiter's monitor and 1 when that monitor is destroyed. A pass that took no post would
        // leave 2.
        EXPECT_EQ(value, 1) << "the monitor gives back what it took, round " << round;
    }
}

TEST(SynchSemaphoreTest, NamedSemaphoreOpensAndCloses) {
    const std::string name = "/iz_synch_test_" + std::to_string(getpid());
    // A name left behind by an earlier run would make the exclusive create below fail.
    sem_unlink(name.c_str());
    {
        IzSynchSemaphore created(name.c_str(), O_CREAT | O_EXCL, 0600, 1);
        ASSERT_EQ(created.GetStatusFlags(), 0u);
        IzSynchSemaphore again(name.c_str(), O_CREAT | O_EXCL, 0600, 1);
        EXPECT_EQ(again.GetStatusFlags(), uint32_t(IZ_STATUS_ERROR));
        EXPECT_FALSE(again.Lock(0));
        IzSynchSemaphore opened(name.c_str(), 0, 0, 0);
        ASSERT_EQ(opened.GetStatusFlags(), 0u);
        // Starting at 1, the count drops to 0 here, the other object posts it back to 1, and the
        // next Lock on this one can take it again.
        EXPECT_TRUE(created.Lock(0));
        EXPECT_TRUE(opened.Unlock()) << "both objects reach one semaphore";
        EXPECT_TRUE(created.Lock(0));
        // Ends this object's use of the semaphore; the name itself lives on until sem_unlink,
        // after which opening it without O_CREAT fails.
        created.DestroySemaphore();
        EXPECT_FALSE(created.Lock(0));
        EXPECT_FALSE(created.Unlock());
    }
    sem_unlink(name.c_str());
    IzSynchSemaphore missing(name.c_str(), 0, 0, 0);
    EXPECT_EQ(missing.GetStatusFlags(), uint32_t(IZ_STATUS_ERROR));
    IzSynchSemaphore unnamed(nullptr, O_CREAT, 0600, 0);
    EXPECT_EQ(unnamed.GetStatusFlags(), uint32_t(IZ_STATUS_ERROR));
}

}  // namespace
