/*
 * Drives IzThread objects through creation, start, join, termination and destruction, with and
 * without the service that numbers and lists them. A thread exists from construction but waits at
 * a gate until Start, so a test can look at it before Run. The small thread classes write what
 * happened into a Record or a shared counter owned by the test body, which mostly reads it after a
 * join, a destruction or a polled wait. That data has to outlive the threads, so it is declared
 * ahead of them.
 */
#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "system/varn/iz_thread.h"
#include "tests/common/wait_until.h"
#include "tests/system/iz_print_capture.h"

namespace {

// What the test threads did, shared with the test body.
struct Record {
    std::atomic<int> runs{0};
    std::atomic<int> runsBeforeStart{0};
    std::atomic<int> cleanups{0};
    std::atomic<int> destroyed{0};
    std::atomic<int> afterExit{0};
    // Starts true and is cleared when Cleanup finds that nothing has run yet, so one early cleanup
    // is enough to show.
    std::atomic<bool> cleanupAfterRun{true};
    std::atomic<pthread_t> runThread{};
};

// Runs once, or until asked to terminate when `wait` is set.
class TestThread : public IzThread {
public:
    TestThread(Record* record, bool wait = false, bool deleteInCleanup = false)
        : IzThread(64 * 1024), record_(record), wait_(wait), deleteInCleanup_(deleteInCleanup) {}
    ~TestThread() override {
        // The thread is ended while this object is still a complete TestThread. Once this
        // destructor is over, a virtual call would no longer reach the Run and Cleanup defined
        // here.
        DestroyThread();
        record_->destroyed++;
    }
    void Run() override {
        record_->runThread = IzThreadGetCurrentID();
        if (!CheckStart()) {
            record_->runsBeforeStart++;
        }
        record_->runs++;
        if (wait_) {
            WaitTerminate();
        }
    }
    void Cleanup() override {
        if (record_->runs.load() == 0) {
            record_->cleanupAfterRun = false;
        }
        record_->cleanups++;
        if (deleteInCleanup_) {
            delete this;
        }
    }

private:
    Record* record_;
    bool wait_;
    bool deleteInCleanup_;
};

class ThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        param_.area = area_;
        param_.size = sizeof(area_);
        ASSERT_EQ(IzThreadServerInitialize(&param_), 1);
    }
    void TearDown() override {
        if (IzThreadServerGetCurrent()) {
            IzThreadServerClose();
        }
    }
    // The service keeps its heap in this area, so the area has to outlast the service; 256 bytes
    // are enough where 100 are refused.
    alignas(16) uint8_t area_[256];
    IzThreadInitParam param_{};
};

TEST_F(ThreadTest, ServiceInitialisesOnceAndClosesOnce) {
    IzThreadService* first = IzThreadServerGetCurrent();
    ASSERT_NE(first, nullptr);
    // Set to a nonzero value first, so that the 0 read below shows the repeated initialisation
    // cleared it.
    _iz_call_core_service = 1;
    EXPECT_EQ(IzThreadServerInitialize(&param_), 1);
    EXPECT_EQ(IzThreadServerGetCurrent(), first) << "the second call keeps the first service";
    EXPECT_EQ(_iz_call_core_service, 0u);
    EXPECT_EQ(IzThreadServerClose(), 1);
    EXPECT_EQ(IzThreadServerGetCurrent(), nullptr);
    EXPECT_EQ(IzThreadServerClose(), 0);
}

TEST_F(ThreadTest, ServiceNeedsAnAreaForItsHeap) {
    // The fixture has opened a service already, and while one is open Initialize keeps it instead
    // of setting up another.
    ASSERT_EQ(IzThreadServerClose(), 1);
    IzPrintCapture capture;
    IzThreadInitParam none{nullptr, 256};
    EXPECT_EQ(IzThreadServerInitialize(&none), 0);
    EXPECT_EQ(IzThreadServerGetCurrent(), nullptr);
    EXPECT_EQ(capture.text(), "00000000/Illegal memory area @ 0\n");
    capture.clear();
    IzThreadInitParam tiny{area_, 100};
    EXPECT_EQ(IzThreadServerInitialize(&tiny), 0);
    EXPECT_EQ(IzThreadServerGetCurrent(), nullptr);
    EXPECT_EQ(capture.text(), "00000000/too small heap area @ 0\n");
    EXPECT_EQ(IzThreadServerInitialize(nullptr), 0);
    EXPECT_EQ(IzThreadServerInitialize(&param_), 1);
}

TEST_F(ThreadTest, ThreadWaitsAtItsGateUntilStart) {
    Record record;
    {
        TestThread thread(&record);
        ASSERT_EQ(thread.GetStatusFlags(), 0u);
        EXPECT_EQ(thread.GetID(), 16u);
        EXPECT_EQ(thread.GetStackSize(), 64u * 1024);
        EXPECT_EQ(IzThreadServerGetCurrent()->GetFirstThread(), &thread);
        // Standing at its gate the thread has had its chance to run early;
        // a run that slips past the gate later still shows in its record.
        thread.WaitAtStartGate();
        EXPECT_EQ(record.runs.load(), 0) << "ran before Start";
        EXPECT_FALSE(thread.CheckStart());
        EXPECT_EQ(thread.GetFlags(), uint32_t(IZ_THREAD_CREATED | IZ_THREAD_JOIN_HELD));
        thread.Start();
        EXPECT_TRUE(thread.CheckStart());
        EXPECT_TRUE(thread.Join(IZ_SYNCH_INFINITE));
        EXPECT_EQ(record.runs.load(), 1);
        EXPECT_EQ(record.runsBeforeStart.load(), 0);
        EXPECT_EQ(record.cleanups.load(), 1);
        EXPECT_TRUE(record.cleanupAfterRun.load());
        EXPECT_TRUE(pthread_equal(record.runThread.load(), thread.GetPthreadID()));
        EXPECT_FALSE(pthread_equal(record.runThread.load(), IzThreadGetCurrentID()));
        EXPECT_TRUE(thread.Join(IZ_SYNCH_INFINITE)) << "a second join returns too";
        thread.Start();
        EXPECT_TRUE(testwait::Until([&] { return thread.CheckKill(); }, "the thread to end"));
        EXPECT_EQ(thread.GetFlags() & IZ_THREAD_JOIN_HELD, 0u);
        EXPECT_EQ(record.runs.load(), 1) << "a second Start does not run it again";
    }
    EXPECT_EQ(record.destroyed.load(), 1);
    EXPECT_EQ(IzThreadServerGetCurrent()->GetFirstThread(), nullptr) << "destruction leaves the list";
}

TEST_F(ThreadTest, ServiceNumbersThreadsInOrder) {
    Record record;
    auto a = std::make_unique<TestThread>(&record);
    auto b = std::make_unique<TestThread>(&record);
    auto c = std::make_unique<TestThread>(&record);
    EXPECT_EQ(a->GetID(), 16u);
    EXPECT_EQ(b->GetID(), 17u);
    EXPECT_EQ(c->GetID(), 18u);
    IzThread* head = IzThreadServerGetCurrent()->GetFirstThread();
    EXPECT_EQ(head, c.get()) << "the newest thread heads the list";
    EXPECT_EQ(head->GetNextThread(), b.get());
    EXPECT_EQ(head->GetNextThread()->GetNextThread(), a.get());
    // Destroying b, which was never started, unlinks it from the middle of the list: c, b, a
    // becomes c, a. DestroyThread also lets it run, which accounts for one of the three runs
    // counted at the end.
    b.reset();
    EXPECT_EQ(record.runs.load(), 1) << "DestroyThread lets an unstarted thread run through";
    EXPECT_EQ(c->GetNextThread(), a.get());
    a->Start();
    c->Start();
    EXPECT_TRUE(a->Join(IZ_SYNCH_INFINITE));
    EXPECT_TRUE(c->Join(IZ_SYNCH_INFINITE));
    EXPECT_EQ(record.runs.load(), 3);
    EXPECT_EQ(record.cleanups.load(), 3);
}

// Relies on the base destructor alone, which ends an unstarted thread
// without running Run or Cleanup on a half-destroyed object.
class PlainThread : public IzThread {
public:
    explicit PlainThread(Record* record) : IzThread(0), record_(record) {}
    void Run() override { record_->runs++; }
    void Cleanup() override { record_->cleanups++; }

private:
    Record* record_;
};

TEST_F(ThreadTest, UnstartedThreadDestroyedByTheBaseNeverRuns) {
    Record record;
    for (int i = 0; i < 10; i++) {
        PlainThread thread(&record);
        // The number keeps rising, 16 to 25, though each thread is gone before the next one is
        // made.
        EXPECT_EQ(thread.GetID(), 16u + i);
    }
    EXPECT_EQ(record.runs.load(), 0);
    EXPECT_EQ(record.cleanups.load(), 0);
    EXPECT_EQ(IzThreadServerGetCurrent()->GetFirstThread(), nullptr);
}

TEST_F(ThreadTest, CloseStopsEveryListedThread) {
    for (int round = 0; round < 5; round++) {
        Record record;
        const int count = 6;
        for (int i = 0; i < count; i++) {
            // Waits in Run until told to end and deletes itself in Cleanup, so the test keeps no
            // pointer to free. Three of the six are not started by the test.
            TestThread* thread = new TestThread(&record, true, true);
            if (i % 2 == 0) {
                thread->Start();
            }
        }
        // Close has to return with the six threads finished and deleted, because the counts are
        // read straight away and record goes out of scope with the round.
        EXPECT_EQ(IzThreadServerClose(), 1);
        EXPECT_EQ(IzThreadServerGetCurrent(), nullptr);
        EXPECT_EQ(record.runs.load(), count) << "unstarted threads are started to end";
        EXPECT_EQ(record.cleanups.load(), count);
        EXPECT_EQ(record.destroyed.load(), count);
        ASSERT_EQ(IzThreadServerInitialize(&param_), 1);
    }
}

class SelfDeletingThread : public IzThread {
public:
    explicit SelfDeletingThread(Record* record) : IzThread(0), record_(record) {}
    ~SelfDeletingThread() override {
        record_->destroyed++;
    }
    void Run() override {
        record_->runs++;
        // The object is gone after this, so the code that called Run must not use it again, not
        // even to call Cleanup.
        delete this;
    }
    void Cleanup() override { record_->cleanups++; }

private:
    Record* record_;
};

TEST_F(ThreadTest, ThreadMayDeleteItselfFromRun) {
    Record record;
    for (int i = 0; i < 10; i++) {
        (new SelfDeletingThread(&record))->Start();
    }
    // There is no object left to join, so the end is seen through the counter in record, which
    // stays alive meanwhile.
    ASSERT_TRUE(testwait::Until([&] { return record.destroyed.load() >= 10; }, "ten threads to delete themselves"));
    EXPECT_EQ(record.runs.load(), 10);
    EXPECT_EQ(record.cleanups.load(), 0) << "a deleted thread object is not touched again";
    EXPECT_EQ(IzThreadServerClose(), 1);
}

// Waits in a cancellation point until ended from outside, or ends itself.
class ExitingThread : public IzThread {
public:
    ExitingThread(Record* record, bool self) : IzThread(0), record_(record), self_(self) {}
    ~ExitingThread() override { DestroyThread(); }
    void Run() override {
        record_->runs++;
        if (self_) {
            // Called on its own thread, Exit is not expected to return; afterExit would show it if
            // it did.
            Exit();
            record_->afterExit++;
        }
        // The loop is needed because a handled signal makes pause return, and Run must not end
        // that way.
        for (;;) {
            pause();  // a cancellation point that never returns by itself
        }
    }
    void Cleanup() override { record_->cleanups++; }

private:
    Record* record_;
    bool self_;
};

TEST_F(ThreadTest, ExitEndsTheThreadFromInsideOrOutside) {
    for (bool self : {true, false}) {
        Record record;
        {
            ExitingThread thread(&record, self);
            thread.Start();
            // Without this wait the Exit from outside could arrive before Run was entered, which
            // would be a different case.
            EXPECT_TRUE(testwait::Changed(record.runs, 0, "the thread to run"));
            if (!self) {
                thread.Exit();
            }
            EXPECT_TRUE(thread.Join(IZ_SYNCH_INFINITE));
            EXPECT_TRUE(testwait::Until([&] { return thread.CheckKill(); }, "the thread to end"));
            EXPECT_TRUE(thread.CheckTerminate());
        }
        EXPECT_EQ(record.afterExit.load(), 0);
        // Exit cuts the thread off before Cleanup, and destroying the object afterwards does not
        // make up for it.
        EXPECT_EQ(record.cleanups.load(), 0);
    }
}

TEST_F(ThreadTest, SchedulingParametersRoundTrip) {
    Record record;
    TestThread thread(&record);
    int policy = -1;
    sched_param param{};
    ASSERT_TRUE(thread.GetPthreadSchedParam(&policy, &param));
    EXPECT_EQ(policy, SCHED_OTHER);
    EXPECT_TRUE(thread.SetPthreadSchedParam(policy, &param));
    param.sched_priority = 5;
    EXPECT_FALSE(thread.SetPthreadSchedParam(SCHED_OTHER, &param)) << "SCHED_OTHER takes priority 0 only";
}

// Counts under the thread's shared section from many threads at once,
// starting, joining and destroying them over and over.
class CountingThread : public IzThread {
public:
    CountingThread(IzSynchCriticalSection* lock, long* counter, int steps)
        : IzThread(0), lock_(lock), counter_(counter), steps_(steps) {}
    ~CountingThread() override { DestroyThread(); }
    void Run() override {
        // Termination is tested before the first step too, so a thread told to end before its
        // start leaves the counter as it was.
        for (int i = 0; i < steps_ && !CheckTerminate(); i++) {
            // The monitor lives for one turn of the loop, so it covers the read, the yield and the
            // write and is released before the next step.
            IzSynchMonitor monitor(lock_);
            long value = *counter_;
            if (i % 8 == 0) {
                sched_yield();
            }
            *counter_ = value + 1;
        }
    }

private:
    IzSynchCriticalSection* lock_;
    long* counter_;
    int steps_;
};

TEST_F(ThreadTest, ThreadsStartContendAndStopRepeatedly) {
    IzSynchCriticalSection lock;
    const int rounds = 25, perRound = 4, steps = 100;
    long counter = 0, expected = 0;
    // One below the first number a new service gives, 16. A hundred threads over 25 rounds take 16
    // to 115, the skipped ones included.
    uint64_t lastId = 15;
    for (int round = 0; round < rounds; round++) {
        std::vector<std::unique_ptr<CountingThread>> threads;
        for (int i = 0; i < perRound; i++) {
            threads.push_back(std::make_unique<CountingThread>(&lock, &counter, steps));
            ASSERT_EQ(threads.back()->GetID(), lastId + 1);
            lastId++;
        }
        // Now and then one is told to end before it starts: it counts nothing.
        const bool skipOne = round % 5 == 4;
        if (skipOne) {
            // In rounds 4, 9, 14, 19 and 24 the first thread is neither started nor joined; its
            // destructor lets it through. Those rounds add 300 and the others 400, which makes
            // 9500 in all.
            threads[0]->SetTerminate();
        }
        for (int i = skipOne ? 1 : 0; i < perRound; i++) {
            threads[i]->Start();
        }
        for (int i = skipOne ? 1 : 0; i < perRound; i++) {
            ASSERT_TRUE(threads[i]->Join(IZ_SYNCH_INFINITE));
            expected += steps;
        }
        // The threads are destroyed before the counter is read, so even the one that was not
        // joined has ended by then.
        threads.clear();
        ASSERT_EQ(counter, expected) << "round " << round;
        ASSERT_EQ(IzThreadServerGetCurrent()->GetFirstThread(), nullptr);
    }
}

TEST(ThreadWithoutServiceTest, RunsUnnumberedAndUnlisted) {
    ASSERT_EQ(IzThreadServerGetCurrent(), nullptr);
    Record record;
    TestThread thread(&record);
    // Numbers come from the service; without one the thread stays at 0 but still starts and joins.
    EXPECT_EQ(thread.GetID(), 0u);
    thread.Start();
    EXPECT_TRUE(thread.Join(IZ_SYNCH_INFINITE));
    EXPECT_EQ(record.runs.load(), 1);
}

TEST(ThreadServiceResetTest, ForgetsTheServiceWithoutClosingIt) {
    alignas(16) static uint8_t area[256];
    IzThreadInitParam param{area, sizeof(area)};
    ASSERT_EQ(IzThreadServerInitialize(&param), 1);
    // The pointer is fetched before the reset, as IzThreadServerGetCurrent no longer gives it
    // afterwards and the test has to delete the service itself.
    IzThreadService* service = IzThreadServerGetCurrent();
    _iz_call_core_service = 1;
    IzThreadServerReset();
    EXPECT_EQ(IzThreadServerGetCurrent(), nullptr);
    EXPECT_EQ(_iz_call_core_service, 0u);
    delete service;
}

}  // namespace
