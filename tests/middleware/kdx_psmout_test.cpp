#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <sched.h>
#include <string>
#include <thread>
#include <vector>
#include <sys/time.h>
#include <unistd.h>

#include "middleware/kdx/psm.h"
#include "middleware/kdx/psm_out.h"
#include "middleware/kdx/psm_thrd.h"
#include "middleware/kdx/sj_rbf.h"
#include "tests/common/wait_until.h"
#include "tests/middleware/kdx_pcm_test_helpers.h"

namespace {

using Pcm = std::vector<int16_t>;

// The platform library brings lock records of this layout.
static_assert(sizeof(PSMCRS_OBJ) == 32, "lock record is 32 bytes");
static_assert(offsetof(PSMCRS_OBJ, owner) == 24 && offsetof(PSMCRS_OBJ, count) == 28, "lock record layout");

int64_t NowUs()
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return (int64_t)tv.tv_sec * 1000000 + tv.tv_usec;
}

class PsmCrsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(psmCrs_create(&crs), 1); }
    void TearDown() override
    {
        psmError_Output(0);
        psmError_Output2(0);
        psmCrs_destroy(&crs);
    }
    PSMCRS_OBJ crs;
};

TEST_F(PsmCrsTest, LeaveWithoutEnterFailsAndPrintsOnlyWhileTheFlagIsSet)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(psmCrs_leave(&crs), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    MsgLog log;
    PSMERR_EntryErrFunc(&MsgLog::fn, &log);
    psmError_Output(1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(psmCrs_leave(&crs), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Crs error[0]. Leave has been executed before enter.\n");
    PSMERR_EntryErrFunc(nullptr, nullptr);
    EXPECT_EQ(log.msgs, std::vector<std::string>{"Crs"});
    // The lock is still whole: it can be taken and given back.
    EXPECT_EQ(psmCrs_enter(&crs), 1);
    EXPECT_EQ(psmCrs_leave(&crs), 1);
}

TEST_F(PsmCrsTest, SecondErrorOutputHasItsOwnFlag)
{
    testing::internal::CaptureStdout();
    outputError2("Out", "text", 7);
    psmError_Output(1);
    outputError2("Out", "text", 7);
    psmError_Output2(1);
    outputError2("Out", "text", 7);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Out error[7]. text\n");
}

// True once a thread other than the holder sleeps on the lock's mutex: the C
// library marks a locked mutex contended (2) before a second thread sleeps on
// it, and nothing else tells that a thread is blocked there.
::testing::AssertionResult AwaitContended(const PSMCRS_OBJ& crs)
{
    return testwait::Until([&] { return __atomic_load_n(&crs.mutex.__data.__lock, __ATOMIC_ACQUIRE) == 2; },
                           "another thread to wait for the lock");
}

TEST_F(PsmCrsTest, OnlyTheLastLeaveOfTheOwnerLetsAnotherThreadIn)
{
    ASSERT_EQ(psmCrs_enter(&crs), 1);
    ASSERT_EQ(psmCrs_enter(&crs), 1);
    EXPECT_EQ(crs.count, 2);
    const int owner = (int)gettid();
    std::atomic<bool> inside{false};
    int32_t countInside = -1;
    std::thread other([&] {
        psmCrs_enter(&crs);
        inside = true;
        countInside = crs.count;
        psmCrs_leave(&crs);
    });
    ASSERT_TRUE(AwaitContended(crs)) << "the other thread never waited for the lock";
    EXPECT_FALSE(inside);
    ASSERT_EQ(psmCrs_leave(&crs), 1);
    // Still held once: the mutex stays this thread's, with the other asleep on it.
    EXPECT_EQ(crs.mutex.__data.__owner, owner);
    EXPECT_EQ(crs.mutex.__data.__lock, 2);
    EXPECT_FALSE(inside);
    ASSERT_EQ(psmCrs_leave(&crs), 1);
    other.join();
    EXPECT_TRUE(inside);
    EXPECT_EQ(countInside, 1);  // its own entry only
    EXPECT_EQ(crs.count, 0);
}

TEST_F(PsmCrsTest, AnotherThreadCannotLeaveTheOwnersLock)
{
    ASSERT_EQ(psmCrs_enter(&crs), 1);
    int32_t r = -1;
    std::thread([&] { r = psmCrs_leave(&crs); }).join();
    EXPECT_EQ(r, 0);
    EXPECT_EQ(crs.count, 1);
    EXPECT_EQ(psmCrs_leave(&crs), 1);
}

struct WaitCase {
    int32_t work;
    int32_t sleep;
};

TEST(PsmThrd, WaitSleepsTheRestOfThePeriod)
{
    const WaitCase cases[] = {{20000, 16666}, {6000, 10666}, {16666, 0}, {0, 16666}, {-5, 16666}};
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.work);
        int64_t t0 = NowUs();
        EXPECT_EQ(psmThrd_wait(c.work), c.sleep);
        EXPECT_GE(NowUs() - t0, c.sleep);
    }
}

TEST(PsmThrd, ElapsedTimeAddsTheWindowAcrossItsWrap)
{
    EXPECT_EQ(psmThrd_elapseUs(1000, 5000), 4000);
    EXPECT_EQ(psmThrd_elapseUs(2047999000, 1000), 2000);
    EXPECT_EQ(psmThrd_elapseUs(2047999999, 0), 1);
    int32_t now = psmThrd_getUsTime();
    EXPECT_GE(now, 0);
    EXPECT_LT(now, 2048000000);
    // A start one second ahead of now reads as almost a whole window ago.
    int32_t ahead = now <= 2047000000 - 1 ? now + 1000000 : now - 2047000000;
    int32_t e = psmThrd_getElapseUsTime(ahead);
    EXPECT_GE(e, 2047000000);
    EXPECT_LT(e, 2047000000 + 5000000);
}

// Returns once the count has reached target (it only grows).
::testing::AssertionResult AwaitCount(const std::atomic<int32_t>& n, int32_t target)
{
    return testwait::Until([&] { return n.load() >= target; }, "the count to reach " + std::to_string(target));
}

struct Ticker {
    std::atomic<int32_t> n{0};
    static void fn(void* arg)
    {
        static_cast<Ticker*>(arg)->n++;
    }
};

TEST(PsmThrd, CreateRefusesMissingPartsAndCountsNothing)
{
    PSMTHRD_OBJ t{};
    Ticker tick;
    PSMTHRD_PARAM none = {SCHED_FIFO, 10, 0, nullptr, &tick};
    PSMTHRD_PARAM good = {SCHED_FIFO, 10, 0, &Ticker::fn, &tick};
    EXPECT_EQ(psmThrd_create(&t, &none), 0);
    EXPECT_EQ(psmThrd_create(&t, nullptr), 0);
    EXPECT_EQ(psmThrd_create(nullptr, &good), 0);
    EXPECT_EQ(t.refcount, 0);
    EXPECT_EQ(t.tid, (pthread_t)0);
}

TEST(PsmThrd, ReferenceCountKeepsTheThreadUntilTheLastExit)
{
    PSMTHRD_OBJ t{};
    Ticker tick;
    PSMTHRD_PARAM p = {SCHED_FIFO, 10, -2, &Ticker::fn, &tick};
    ASSERT_EQ(psmThrd_create(&t, &p), 1);
    pthread_t first = t.tid;
    ASSERT_EQ(psmThrd_create(&t, &p), 1);
    EXPECT_EQ(t.tid, first);  // the second create only counts
    EXPECT_EQ(t.refcount, 2);
    psmThrd_waitForThreadStart(&t);
    EXPECT_EQ(t.started.load(), 1);
    psmThrd_waitForThreadExit(&t);
    EXPECT_EQ(t.refcount, 1);
    EXPECT_EQ(t.started.load(), 1);
    int32_t seen = tick.n;
    ASSERT_TRUE(AwaitCount(tick.n, seen + 2));  // the thread goes on with its periods
    psmThrd_waitForThreadExit(&t);
    EXPECT_EQ(t.refcount, 0);
    EXPECT_EQ(t.started.load(), 0);
    EXPECT_EQ(t.tid, (pthread_t)0);
    EXPECT_EQ(t.arg, nullptr);
    // Joined: every period it began has ended and it has left its loop (the
    // exit counts one pass more), so no period can follow.
    EXPECT_EQ(t.passes.load(), (uint32_t)tick.n.load() + 1);
    psmThrd_waitForThreadExit(&t);  // nothing left to end
    EXPECT_EQ(t.refcount, 0);
}

// The output object alone, with its thread, as the chain's start makes it.
class PsmOutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SJRBF_Init();
        PSMOUT_SetManualDrive(1);
        PSMOUT_Init();
        out = PSMOUT_Create(0);
        ASSERT_NE(out, nullptr);
        for (int i = 0; i < 6; i++)
            bp[i] = dst[i].data();
    }
    void TearDown() override
    {
        PSMOUT_Destroy(out);
        PSMOUT_Finish();
        PSMOUT_SetManualDrive(0);
        SJRBF_Finish();
    }
    // Fills output i with n samples of value i x 100 + k (k counting from 0).
    void fill(int i, int n)
    {
        Pcm v((size_t)n);
        for (int k = 0; k < n; k++)
            v[(size_t)k] = (int16_t)(i * 100 + k % 100);
        size_t pos = 0;
        PcmPush(PSMOUT_GetSj(out, i), v, &pos);
        ASSERT_EQ(pos, (size_t)n);
    }
    int32_t held(int i) { return PSMOUT_GetSj(out, i)->vtbl->GetNumData(PSMOUT_GetSj(out, i), SJ_LIN_DATA); }

    PSMOUT_HANDLE out = nullptr;
    Pcm dst[6] = {Pcm(1000), Pcm(1000), Pcm(1000), Pcm(1000), Pcm(1000), Pcm(1000)};
    int16_t* bp[6];
};

TEST_F(PsmOutTest, ShortRingMakesTheNotificationDeliverNothing)
{
    for (int i = 0; i < 6; i++)
        fill(i, i == 3 ? 999 : 1000);
    EXPECT_EQ(psmout_GetData(out, nullptr, bp, 1000), 0);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(held(i), i == 3 ? 1998 : 2000) << i;
    // The rings kept their samples in order: one more makes a full delivery.
    fill(3, 1);
    EXPECT_EQ(psmout_GetData(out, nullptr, bp, 1000), 1000);
    for (int i = 0; i < 6; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(held(i), 0);
        for (int k = 0; k < 999; k++)
            ASSERT_EQ(dst[i][(size_t)k], (int16_t)(i * 100 + k % 100)) << k;
        EXPECT_EQ(dst[i][999], i == 3 ? 300 : (int16_t)(i * 100 + 99));
    }
}

TEST_F(PsmOutTest, FullRequestsTakeTheSixChannelsInStep)
{
    for (int i = 0; i < 6; i++)
        fill(i, 1500);
    EXPECT_EQ(psmout_GetData(out, nullptr, bp, 800), 800);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(held(i), 1400);
    EXPECT_EQ(psmout_GetData(out, nullptr, bp, 800), 0);
    EXPECT_EQ(psmout_GetData(out, nullptr, bp, 700), 700);
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(held(i), 0);
        EXPECT_EQ(dst[i][0], (int16_t)(i * 100 + 800 % 100));
    }
}

TEST_F(PsmOutTest, SecondObjectIsRefusedAndJointsCanBeReplaced)
{
    EXPECT_EQ(PSMOUT_Create(0), nullptr);
    EXPECT_EQ(PSMOUT_GetSj(nullptr, 0), nullptr);
    EXPECT_EQ(PSMOUT_GetSj(out, 6), nullptr);
    EXPECT_EQ(psmalsa_GetLoadUsTime(), -1);
    SJ_HANDLE mine = reinterpret_cast<SJ_HANDLE>(0x1234);
    SJ_HANDLE old = PSMOUT_GetSj(out, 2);
    EXPECT_EQ(PSMOUT_DebugReplaceSj(out, 2, mine), old);
    EXPECT_EQ(PSMOUT_GetSj(out, 2), mine);
    EXPECT_EQ(PSMOUT_DebugReplaceSj(out, 2, old), mine);
    EXPECT_EQ(PSMOUT_DebugReplaceSj(out, -1, mine), nullptr);
}

// Records the order in which a period's callbacks run.
struct Order {
    std::string calls;
    static void ext(void* a) { static_cast<Order*>(a)->calls += "e"; }
    static void trans(void* a) { static_cast<Order*>(a)->calls += "t"; }
};

TEST_F(PsmOutTest, PeriodRunsTheExternalThenTheTransferCallbackOnlyWhileRunning)
{
    Order o;
    PSMOUT_SetExtCb(out, &Order::ext, &o);
    PSMOUT_SetTransCb(out, &Order::trans, &o);
    PSMOUT_ExecServer();
    EXPECT_EQ(o.calls, "");
    PSMOUT_Start(out);
    PSMOUT_ExecServer();
    PSMOUT_ExecServer();
    EXPECT_EQ(o.calls, "etet");
    PSMOUT_Stop(out);
    PSMOUT_ExecServer();
    EXPECT_EQ(o.calls, "etet");
    PSMOUT_SetExtCb(out, nullptr, nullptr);
    PSMOUT_Start(out);
    PSMOUT_Start(out);  // a second start restarts
    PSMOUT_ExecServer();
    EXPECT_EQ(o.calls, "etett");
}

struct Counter {
    std::atomic<int32_t> n{0};
    static void fn(void* a)
    {
        static_cast<Counter*>(a)->n++;
    }
};

// Without manual driving the output thread runs the periods by itself, and
// start and stop may come at any moment between them.
TEST(PsmOutThread, ThreadRunsPeriodsWhileRunningAndStopWaitsForAPeriodToEnd)
{
    SJRBF_Init();
    PSMOUT_Init();
    PSMOUT_HANDLE out = PSMOUT_Create(0);
    ASSERT_NE(out, nullptr);
    Counter c;
    PSMOUT_SetTransCb(out, &Counter::fn, &c);
    PSMOUT_WaitThrdPeriods(3);
    EXPECT_EQ(c.n, 0);  // not running: the thread idles through its periods
    for (int i = 0; i < 40; i++) {
        PSMOUT_Start(out);
        // Stops at varied points: at once, or at the end of the running
        // period or of the one after it, and a varied number of yields later.
        if (i % 3 != 0)
            PSMOUT_WaitThrdPeriods((uint32_t)(i % 3 - 1));
        for (int k = 0; k < (i % 7) * 50; k++)
            sched_yield();
        PSMOUT_Stop(out);
        int32_t n = c.n;
        PSMOUT_WaitThrdPeriods(1);
        ASSERT_EQ(c.n, n);  // a stopped output runs no period
    }
    PSMOUT_Start(out);
    ASSERT_TRUE(AwaitCount(c.n, 3));
    PSMOUT_Destroy(out);
    PSMOUT_Finish();
    SJRBF_Finish();
}

}  // namespace
