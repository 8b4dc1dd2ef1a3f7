#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sched.h>
#include <thread>
#include <vector>

#include "base_test_helpers.h"
#include "middleware/base/kel_delegate.h"

namespace {

struct Gate {
    std::atomic<bool> open{false};
    std::atomic<int> runs{0};
};

void gatedCall(void* arg)
{
    Gate* g = static_cast<Gate*>(arg);
    g->open.wait(false);
    g->runs++;
}

// A call still running when the caller reaches EndInvoke or Destroy: nothing
// inside those can be waited on from here, so the call takes a while.
void slowCall(void* arg)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    static_cast<std::atomic<int>*>(arg)->fetch_add(1);
}

void countCall(void* arg)
{
    std::atomic<int>* runs = static_cast<std::atomic<int>*>(arg);
    runs->fetch_add(1);
    runs->notify_all();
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
        if (dlg_) {
            KelError err;
            dlg_->Destroy(err);
        }
        EXPECT_EQ(baseline_, heap_.used());
        EXPECT_EQ(0u, cap_.size());
    }
    KelErrCapture cap_;
    TestKelHeap heap_{16 * 1024};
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
    EXPECT_EQ(1, dlg_->IsCompleted(id - 1, err));
    g.open = true;
    g.open.notify_all();
    dlg_->EndInvoke(id, err);
    EXPECT_EQ(1, g.runs.load());
    EXPECT_EQ(1, dlg_->IsCompleted(id, err));
    EXPECT_EQ(KEL_DELEGATE_IDLE, dlg_->GetStatus(err));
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
    runs.wait(0);  // the worker runs it without EndInvoke
    EXPECT_EQ(1, runs.load());
    dlg_->EndInvoke(id, err);
    EXPECT_EQ(1, dlg_->IsCompleted(id, err));
    EXPECT_EQ(1, runs.load()) << "EndInvoke does not run a request the worker ran";
}

TEST_F(KelDelegateTest, EndInvokeReturnsOnlyAfterTheFunctionRan)
{
    std::atomic<int> runs{0};
    KelError err;
    int32_t id = dlg_->TryBeginInvoke(slowCall, &runs, err);
    dlg_->EndInvoke(id, err);
    EXPECT_EQ(1, runs.load());
    EXPECT_EQ(KEL_ERR_NONE, err);
}

TEST_F(KelDelegateTest, DestroyRunsAPendingRequestFirst)
{
    std::atomic<int> runs{0};
    KelError err;
    dlg_->TryBeginInvoke(slowCall, &runs, err);
    dlg_->Destroy(err);
    dlg_ = nullptr;
    EXPECT_EQ(1, runs.load());
}

TEST_F(KelDelegateTest, LockHoldsOffOtherCallers)
{
    KelError err;
    dlg_->Lock(err);
    std::atomic<bool> got{false};
    std::atomic<int> runs{0};
    std::thread t([&] {
        KelError e;
        int32_t id = dlg_->TryBeginInvoke(countCall, &runs, e);
        dlg_->EndInvoke(id, e);
        got = true;
    });
    // Nothing to wait on shows the other caller is held off: it gets a
    // while in which getting through would show.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(got.load());
    dlg_->Unlock(err);
    t.join();
    EXPECT_EQ(1, runs.load());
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
    std::vector<std::atomic<int>> runs(kThreads * kEach);
    auto submit = [&](int base) {
        KelError e;
        for (int i = 0; i < kEach; i++) {
            int32_t id;
            while ((id = dlg_->TryBeginInvoke(countCall, &runs[(size_t)(base + i)], e)) < 0)
                std::this_thread::yield();
            // Alternate between ending the request and polling for it.
            if (i % 2 == 0) {
                dlg_->EndInvoke(id, e);
            } else {
                while (!dlg_->IsCompleted(id, e))
                    std::this_thread::yield();
            }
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
    EXPECT_EQ(before, tiny.used());
    EXPECT_GE(cap.size(), 1u);
}
