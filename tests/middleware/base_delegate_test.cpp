/*
 * Tests a delegate that takes one function call at a time and runs it on a worker thread.
 * TryBeginInvoke hands over a function with its argument and returns an id, or -1 while an earlier
 * request is pending; EndInvoke waits for that id and IsCompleted asks about it. The functions
 * handed over report through atomics, and some wait until the test opens them, which fixes the
 * moment at which a request is known to be pending or running. The fixture makes a new delegate
 * for a test and afterwards checks that the heap is back at its starting level and that no error
 * was reported.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <sched.h>
#include <thread>
#include <vector>

#include "base_test_helpers.h"
#include "middleware/base/kel_delegate.h"
#include "tests/common/wait_until.h"
#include "tests/middleware/thread_probe.h"

namespace {

// Keeps a request from finishing until open is set; runs goes up only after that, so it stays 0
// while the gate is closed.
struct Gate {
    std::atomic<bool> open{false};
    std::atomic<int> runs{0};
};

void gatedCall(void* arg)
{
    Gate* g = static_cast<Gate*>(arg);
    EXPECT_TRUE(testwait::Changed(g->open, false, "the gate to open"));
    g->runs++;
}

// A call that tells it started and then runs until the test opens it.
struct Held {
    std::atomic<bool> started{false};
    std::atomic<bool> open{false};
    std::atomic<int> runs{0};
};

void heldCall(void* arg)
{
    Held* h = static_cast<Held*>(arg);
    // Set before the wait, so a test that sees it knows the worker is inside the function and not
    // just about to pick it up.
    h->started = true;
    EXPECT_TRUE(testwait::Changed(h->open, false, "the held call to be let go"));
    h->runs++;
}

void countCall(void* arg)
{
    std::atomic<int>* runs = static_cast<std::atomic<int>*>(arg);
    runs->fetch_add(1);
}

class KelDelegateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KelError err;
        KelDelegate::Initialize(err);
        dlg_ = KelDelegate::Create(heap_.get(), err);
        ASSERT_NE(nullptr, dlg_);
        ASSERT_EQ(KEL_ERR_NONE, err);
    }
    void TearDown() override
    {
        // Null when a test has destroyed the delegate itself; the heap and error checks below
        // still apply then.
        if (dlg_) {
            KelError err;
            dlg_->Destroy(err);
        }
        EXPECT_EQ(baseline_, heap_.used());
        EXPECT_EQ(0u, cap_.size());
    }
    // Starts heldCall on the worker and runs call (EndInvoke or Destroy) on
    // this thread while the call is still running; the call is let go only
    // once this thread sleeps inside, so that call has to wait for it.
    template <class Call>
    void whileHeld(Held& h, Call call)
    {
        KelError err;
        // The id is 1 because this is the first request of a new delegate.
        int32_t id = dlg_->TryBeginInvoke(heldCall, &h, err);
        ASSERT_EQ(1, id);
        ASSERT_TRUE(testwait::Changed(h.started, false, "the held call to start"));
        const pid_t caller = threadprobe::CurrentTid();
        // Fetched before call runs, since call may be Destroy, after which the delegate can no
        // longer be asked for its section.
        const void* const requestWord = impl()->RequestSection()->WaitWord();
        std::atomic<bool> returned{false};
        std::thread opener([&] {
            // Ends when the caller sleeps on the request section, or when returned shows that it
            // came back too early. The check is not fatal, so the held call is let go in both
            // cases and the worker does not stay stuck.
            EXPECT_TRUE(threadprobe::WaitBlocked(caller, requestWord, [&] { return returned.load(); }))
                << "the caller returned while the call was running";
            h.open = true;
        });
        call(id);
        returned = true;
        EXPECT_EQ(1, h.runs.load()) << "returned only after the call ran";
        // The opener uses locals of this function by reference, so it has to end before they do.
        opener.join();
    }
    KelDelegateLinux* impl() const { return static_cast<KelDelegateLinux*>(dlg_); }

    KelErrCapture cap_;
    TestKelHeap heap_{16 * 1024};
    // Must stay declared after heap_, because members are initialised in that order and this one
    // reads the heap's usage.
    uint32_t baseline_ = heap_.used();
    KelDelegate* dlg_ = nullptr;
};

}  // namespace

TEST_F(KelDelegateTest, SecondRequestWhilePendingIsRefused)
{
    Gate g;
    KelError err;
    int32_t id = dlg_->TryBeginInvoke(gatedCall, &g, err);
    EXPECT_EQ(1, id);
    EXPECT_EQ(-1, dlg_->TryBeginInvoke(gatedCall, &g, err));
    EXPECT_EQ(KEL_DELEGATE_PENDING, dlg_->GetStatus(err));
    EXPECT_EQ(0, dlg_->IsCompleted(id, err));
    // An id below the current one counts as completed, here 0 against the pending 1.
    EXPECT_EQ(1, dlg_->IsCompleted(id - 1, err));
    g.open = true;
    dlg_->EndInvoke(id, err);
    EXPECT_EQ(1, g.runs.load());
    EXPECT_EQ(1, dlg_->IsCompleted(id, err));
    EXPECT_EQ(KEL_DELEGATE_IDLE, dlg_->GetStatus(err));
    // The refused request used up no id, so the next one is 2. countCall expects the counter
    // itself as its argument, not the Gate.
    EXPECT_EQ(2, dlg_->TryBeginInvoke(countCall, &g.runs, err));
    dlg_->EndInvoke(2, err);
    EXPECT_EQ(2, g.runs.load());
    EXPECT_STREQ("\nKEL Delegate/VARENHOLT_JR Ver.0.86.01 Build:Aug  1 2008 15:14:20\n",
                 kelDelegate_GetVersionInformation());
}

TEST_F(KelDelegateTest, RequestRunsOnTheWorkerWithoutPolling)
{
    std::atomic<int> runs{0};
    KelError err;
    int32_t id = dlg_->TryBeginInvoke(countCall, &runs, err);
    // Waiting for the count before EndInvoke is called proves that the worker started the request
    // on its own.
    ASSERT_TRUE(testwait::Changed(runs, 0, "the worker to run the request without EndInvoke"));
    EXPECT_EQ(1, runs.load());
    dlg_->EndInvoke(id, err);
    EXPECT_EQ(1, dlg_->IsCompleted(id, err));
    EXPECT_EQ(1, runs.load()) << "EndInvoke does not run a request the worker ran";
}

TEST_F(KelDelegateTest, EndInvokeReturnsOnlyAfterTheFunctionRan)
{
    Held h;
    // Starts as a failure, so KEL_ERR_NONE afterwards shows that EndInvoke wrote the result.
    KelError err = KEL_ERR_FAILURE;
    whileHeld(h, [&](int32_t id) { dlg_->EndInvoke(id, err); });
    EXPECT_EQ(KEL_ERR_NONE, err);
}

TEST_F(KelDelegateTest, DestroyRunsAPendingRequestFirst)
{
    Held h;
    whileHeld(h, [&](int32_t) {
        KelError err;
        dlg_->Destroy(err);
        // Keeps TearDown from destroying the delegate a second time.
        dlg_ = nullptr;
    });
}

TEST_F(KelDelegateTest, LockHoldsOffOtherCallers)
{
    KelError err;
    dlg_->Lock(err);
    std::atomic<int> runs{0};
    threadprobe::Probe other([&] {
        KelError e;
        int32_t id = dlg_->TryBeginInvoke(countCall, &runs, e);
        dlg_->EndInvoke(id, e);
    });
    // The other thread sleeps in TryBeginInvoke on the call section, which Lock holds, so its
    // request has not been handed over yet.
    EXPECT_TRUE(other.Blocked(impl()->CallSection()->WaitWord())) << "the other caller waits for the lock";
    EXPECT_EQ(0, runs.load());
    dlg_->Unlock(err);
    EXPECT_TRUE(other.Finish());
    EXPECT_EQ(1, runs.load());
}

TEST_F(KelDelegateTest, ActivityCountsEachRequestAndCallsBackOnceItRan)
{
    struct Seen {
        std::atomic<int> calls{0};
        std::atomic<uint32_t> pendingAtCall{~0u};
    } seen;
    KelDelegate::SetActivityCallback(
        [](void* arg) {
            Seen* s = static_cast<Seen*>(arg);
            uint32_t pending = 0;
            KelDelegate::GetActivity(&pending, nullptr);
            // Stored before calls goes up: the test waits for calls and may then read this value.
            s->pendingAtCall = pending;
            s->calls++;
        },
        &seen);
    uint32_t pending0 = 0, finished0 = 0, pending = 0, finished = 0;
    // The counts belong to the class and not to one delegate, so the test compares against these
    // starting values.
    KelDelegate::GetActivity(&pending0, &finished0);
    KelError err;
    Held h;
    int32_t id = dlg_->TryBeginInvoke(heldCall, &h, err);
    ASSERT_TRUE(testwait::Changed(h.started, false, "the held call to start"));
    KelDelegate::GetActivity(&pending, &finished);
    EXPECT_EQ(pending0 + 1, pending);
    EXPECT_EQ(finished0, finished) << "running is not finished";
    EXPECT_EQ(-1, dlg_->TryBeginInvoke(countCall, &h.runs, err));
    KelDelegate::GetActivity(&pending, nullptr);
    EXPECT_EQ(pending0 + 1, pending) << "a refused request is not counted";
    EXPECT_EQ(0, seen.calls.load());
    h.open = true;
    dlg_->EndInvoke(id, err);
    // The callback is waited for separately, as the return of EndInvoke is not taken as proof that
    // it has run.
    ASSERT_TRUE(testwait::Changed(seen.calls, 0, "the activity callback"));
    KelDelegate::GetActivity(&pending, &finished);
    EXPECT_EQ(pending0, pending);
    EXPECT_EQ(finished0 + 1, finished);
    EXPECT_EQ(pending0, seen.pendingAtCall.load()) << "called back after the counts moved";
    // Taken away before seen goes out of scope, because the callback holds a pointer to it.
    KelDelegate::SetActivityCallback(nullptr, nullptr);
    std::atomic<int> runs{0};
    dlg_->EndInvoke(dlg_->TryBeginInvoke(countCall, &runs, err), err);
    KelDelegate::GetActivity(&pending, &finished);
    EXPECT_EQ(finished0 + 2, finished);
    EXPECT_EQ(1, seen.calls.load()) << "no callback once it is taken away";
}

TEST_F(KelDelegateTest, SchedulingParametersOfTheWorker)
{
    KelError err;
    int32_t policy = -1, priority = -1;
    dlg_->GetSchedParam(&policy, &priority, err);
    EXPECT_EQ(KEL_ERR_NONE, err);
    EXPECT_EQ(SCHED_OTHER, policy);
    EXPECT_EQ(0, priority);
}

TEST_F(KelDelegateTest, ManyRequestsFromSeveralThreadsEachRunOnce)
{
    const int kThreads = 4, kEach = 400;
    // One counter for each of the 4 * 400 = 1600 requests. Thread t uses the 400 that start at t *
    // 400, so a lost request leaves a 0 and a repeated one a 2.
    std::vector<std::atomic<int>> runs(kThreads * kEach);
    auto submit = [&](int base) {
        KelError e;
        for (int i = 0; i < kEach; i++) {
            int32_t id;
            // The delegate holds one request at a time, so a thread retries while another thread's
            // request makes TryBeginInvoke return -1. The id is kept from the try that succeeds.
            ASSERT_TRUE(testwait::Until(
                [&] { return (id = dlg_->TryBeginInvoke(countCall, &runs[(size_t)(base + i)], e)) >= 0; },
                "the delegate to accept a request"));
            // Alternate between ending the request and polling for it.
            if (i % 2 == 0)
                dlg_->EndInvoke(id, e);
            else
                ASSERT_TRUE(testwait::Until([&] { return dlg_->IsCompleted(id, e) != 0; }, "the request to complete"));
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back(submit, t * kEach);
    for (std::thread& th : threads)
        th.join();
    int wrong = 0;
    for (std::atomic<int>& r : runs)
        wrong += r.load() != 1;
    EXPECT_EQ(0, wrong);
}

TEST(KelDelegate, CreateFailsCleanlyWithoutMemory)
{
    KelErrCapture cap;
    TestKelHeap tiny(200);
    uint32_t before = tiny.used();
    KelError err;
    EXPECT_EQ(nullptr, KelDelegate::Create(tiny.get(), err));
    EXPECT_NE(KEL_ERR_NONE, err);
    // Whatever Create took before it ran out of memory has been given back.
    EXPECT_EQ(before, tiny.used());
    EXPECT_GE(cap.size(), 1u);
}
