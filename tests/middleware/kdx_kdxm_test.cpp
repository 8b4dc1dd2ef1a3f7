/*
 * Drives the KDX framework through its life: setup with a framework type, the threads this starts,
 * the servers that they or KDXM_ExecMain run, and shutdown. Servers are callbacks entered by type
 * in a table shared by the process, so the KdxmTest fixture empties it and stops leftover threads
 * around each test. Thread counts from /proc show what was started and ended, and waits are
 * counted in ticks with a bound. The last test works in a forked child, because it gives up rights
 * that the process could not take back.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "middleware/kdx/kdxm.h"
#include "middleware/kdx/lxsync.h"
#include "middleware/kdx/svm.h"
#include "tests/common/wait_until.h"
#include "tests/middleware/kdx_test_helpers.h"

namespace {

int _threadCount()
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                n++;
        closedir(d);
    }
    return n;
}

// The count once it has reached expected, or the last count at the deadline.
// A joined thread has ended, but the kernel lists it until it has reaped it
// a moment later, and gives no notice of that: polled, yielding.
int _settledThreadCount(int expected)
{
    // The lambda stores each polled count in n, so after a timeout the caller's comparison prints
    // the last real count.
    int n = 0;
    (void)testwait::Until([&] { return (n = _threadCount()) == expected; }, "the thread count to settle");
    return n;
}

// Threads of the process before any test ran; earlier tests' joined threads
// may still be retiring when a test starts, so tests settle on this first.
const int g_baseThreads = _threadCount();

// Waits (by ticks, bounded) until the predicate holds.
template <class F> bool _waitTicks(F pred, int maxTicks = 600)
{
    // The predicate is asked once more after the last wait, so a state reached on the final tick
    // still counts.
    for (int i = 0; i < maxTicks && !pred(); i++)
        LXSYNC_WaitSync();
    return pred();
}

std::mutex g_orderMutex;
std::vector<int> g_order;

// The object pointer carries a small number, not an address. Servers can run on several threads,
// hence the lock, and the 0 returned tells the MWIDLE thread that no work is left.
int32_t _recordType(void* obj)
{
    std::lock_guard<std::mutex> g(g_orderMutex);
    g_order.push_back((int)(intptr_t)obj);
    return 0;
}

class KdxmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion in SetUp skips the test body, so no test measures thread counts from
        // a wrong base.
        ASSERT_EQ(_settledThreadCount(g_baseThreads), g_baseThreads);
        KdxClearServerTable();
        std::lock_guard<std::mutex> g(g_orderMutex);
        g_order.clear();
    }
    void TearDown() override
    {
        // Each setup needs its own shutdown, so a test that stopped halfway may leave several
        // pending. The threads end before the table is emptied, so they cannot be running a server
        // at that moment.
        while (KDXM_IsSetupThrd())
            KDXM_ShutdownThrd();
        KDXM_ShutdownFramework();
        KDXM_SetCbSleepMwIdle(nullptr, nullptr);
        KdxClearServerTable();
    }
    static void _registerAllTypes()
    {
        for (int t = 0; t < SVM_SVTYPE_MAX; t++)
            SVM_SetCbSvr(t, _recordType, (void*)(intptr_t)t);
    }
    static std::vector<int> _takeOrder()
    {
        std::lock_guard<std::mutex> g(g_orderMutex);
        std::vector<int> v = g_order;
        g_order.clear();
        return v;
    }
    KdxErrCapture err;
};

TEST_F(KdxmTest, SingleThreadFrameworkStartsNothingAndRunsEveryTypeInOrder)
{
    int before = _threadCount();
    SVM_Init();
    // The servers are entered before the setup here, so the order 0 to 7 below also shows that
    // setting up type 1 keeps the table.
    _registerAllTypes();
    EXPECT_EQ(KDXM_SetupFramework(1, nullptr), 1);
    EXPECT_EQ(_settledThreadCount(before), before);
    EXPECT_EQ(KDXM_IsSetupThrd(), 0);
    EXPECT_EQ(KDXM_GetFrameworkType(), KDXM_FRAMEWORK_SINGLE);
    EXPECT_EQ(KDXM_ExecMain(), 0);
    EXPECT_EQ(_takeOrder(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(KDXM_ShutdownFramework(), 1);
    EXPECT_EQ(KDXM_GetFrameworkType(), KDXM_FRAMEWORK_UNDECIDED);
    // Undecided without threads means single thread again.
    KDXM_ExecMain();
    EXPECT_EQ(_takeOrder().size(), 8u);
    SVM_Finish();
    EXPECT_TRUE(err.messages().empty());
}

TEST_F(KdxmTest, ThreadedFrameworkRunsOnlyMainServersFromExecMain)
{
    int before = _threadCount();
    EXPECT_EQ(KDXM_SetupFramework(0, nullptr), 1);
    EXPECT_EQ(_settledThreadCount(before + 4), before + 4);  // tick, VSYNC, MWIDLE, host-file worker
    EXPECT_EQ(KDXM_IsSetupThrd(), 1);
    EXPECT_EQ(KDXM_GetFrameworkType(), KDXM_FRAMEWORK_MULTI);
    // Only main-thread servers: the others are registered on types the
    // threads do not run (0, 1, 3, 4, 7) or would run on their own threads.
    for (int t : {0, 1, 3, 4, 5, 7})
        SVM_SetCbSvr(t, _recordType, (void*)(intptr_t)t);
    KDXM_ExecMain();
    KDXM_ExecMain();
    EXPECT_EQ(_takeOrder(), (std::vector<int>{5, 5}));
    EXPECT_EQ(KDXM_ShutdownFramework(), 1);
    EXPECT_EQ(KDXM_IsSetupThrd(), 0);
    EXPECT_EQ(_settledThreadCount(before), before);
    KDXM_DEBUG_INFO info;
    ASSERT_EQ(KDXM_GetDebugInfo(&info), &info);
    EXPECT_EQ(info.vsync_act->load(), 0);
    EXPECT_EQ(info.vsync_end->load(), 1);
    EXPECT_EQ(info.mwidle_end->load(), 1);
    // The streamed part is evaluated just when the expectation fails, and then the list is not
    // empty, so front() is valid.
    EXPECT_TRUE(err.messages().empty()) << err.messages().front();
}

TEST_F(KdxmTest, UnknownTypeReturnsZeroAndStartsNothing)
{
    int before = _threadCount();
    // The framework type reads as multi even after this refusal, so the return value is what tells
    // a caller that no thread was started.
    EXPECT_EQ(KDXM_SetupFramework(7, nullptr), 0);
    EXPECT_EQ(_settledThreadCount(before), before);
    EXPECT_EQ(KDXM_IsSetupThrd(), 0);
    EXPECT_EQ(KDXM_GetFrameworkType(), KDXM_FRAMEWORK_MULTI);
    EXPECT_EQ(KDXM_ShutdownFramework(), 0);
}

TEST_F(KdxmTest, TwoStartsNeedTwoEnds)
{
    int before = _threadCount();
    ASSERT_EQ(KDXM_SetupFramework(0, nullptr), 1);
    ASSERT_EQ(KDXM_SetupFramework(0, nullptr), 1);
    KDXM_ShutdownFramework();
    EXPECT_EQ(KDXM_IsSetupThrd(), 1);
    // Three further ticks prove that the tick thread outlived the first shutdown. After the second
    // one, two waits give a leftover thread time to move the counter.
    uint32_t ticks = KDXM_GetVsyncCount();
    EXPECT_TRUE(_waitTicks([&] { return KDXM_GetVsyncCount() >= ticks + 3; }));
    EXPECT_EQ(_settledThreadCount(before + 4), before + 4);
    KDXM_ShutdownFramework();
    EXPECT_EQ(KDXM_IsSetupThrd(), 0);
    EXPECT_EQ(_settledThreadCount(before), before);
    uint32_t stopped = KDXM_GetVsyncCount();
    LXSYNC_WaitSync();
    LXSYNC_WaitSync();
    EXPECT_EQ(KDXM_GetVsyncCount(), stopped);
}

// Counts, not time: over a window of VSYNC ticks the type-2 servers run twice
// per tick and the MWIDLE thread is woken by the ticks.
TEST_F(KdxmTest, EachTickRunsVsyncServersTwiceAndWakesMwIdle)
{
    static std::atomic<int32_t> vsyncRuns, idleRuns;
    vsyncRuns = 0;
    idleRuns = 0;
    ASSERT_EQ(KDXM_SetupFramework(0, nullptr), 1);
    uint32_t t0 = KDXM_GetVsyncCount();
    SVM_SetCbSvr(2, [](void*) -> int32_t { vsyncRuns++; return 0; }, nullptr);
    SVM_SetCbSvr(6, [](void*) -> int32_t { idleRuns++; return 0; }, nullptr);
    const uint32_t kWindow = 12;
    ASSERT_TRUE(_waitTicks([&] { return KDXM_GetVsyncCount() >= t0 + kWindow; }));
    SVM_DelCbSvr(2, 0);
    SVM_DelCbSvr(6, 0);
    // For 12 ticks the checks below allow 2 * 10 = 20 to 2 * 13 = 26 runs of the VSYNC server and
    // 1 to 14 of the idle server.
    uint32_t ticks = KDXM_GetVsyncCount() - t0;
    int32_t v = vsyncRuns.load(), i = idleRuns.load();
    // The server was added after t0 was read and removed a moment after the
    // last tick was read: allow a tick at either end.
    EXPECT_GE(v, (int32_t)(2 * (ticks - 2)));
    EXPECT_LE(v, (int32_t)(2 * (ticks + 1)));
    EXPECT_GE(i, 1);
    EXPECT_LE(i, (int32_t)(ticks + 2));
    EXPECT_GT(LXSYNC_GetElapseTime(), 0);
}

// One wake-up runs the MWIDLE servers until they report no more work.
TEST_F(KdxmTest, IdleServerAnsweringMoreWorkRunsAgainWithoutWaiting)
{
    struct Event {
        pthread_t who;
        char what;  // 'S' server call, 'W' about to wait / woken
        int32_t result;
    };
    static std::mutex m;
    static std::vector<Event> events;
    static int calls;
    events.clear();
    calls = 0;
    ASSERT_EQ(KDXM_SetupFramework(0, nullptr), 1);
    KDXM_SetCbSleepMwIdle([](void*) {
        std::lock_guard<std::mutex> g(m);
        events.push_back({pthread_self(), 'W', 0});
    }, nullptr);
    SVM_SetCbSvr(6, [](void*) -> int32_t {
        static const int32_t script[4] = {1, 1, 1, 0};
        std::lock_guard<std::mutex> g(m);
        int32_t r = calls < 4 ? script[calls] : 0;
        calls++;
        events.push_back({pthread_self(), 'S', r});
        return r;
    }, nullptr);
    // The script covers four calls. The fifth and sixth need later wake-ups, so by then the wait
    // after the first 0 is in the list.
    ASSERT_TRUE(_waitTicks([&] {
        std::lock_guard<std::mutex> g(m);
        return calls >= 6;
    }));
    SVM_DelCbSvr(6, 0);
    KDXM_SetCbSleepMwIdle(nullptr, nullptr);
    std::lock_guard<std::mutex> g(m);
    pthread_t idle{};
    for (const Event& e : events)
        if (e.what == 'S') {
            idle = e.who;
            break;
        }
    // Keeps the events of the thread that ran the server, writing a call as the digit it returned
    // and a sleep callback as W. The script gives 1110W; a W between the ones would mean that the
    // thread waited although work was left.
    std::string seq;
    for (const Event& e : events)
        if (pthread_equal(e.who, idle))
            seq += e.what == 'S' ? (char)('0' + e.result) : 'W';
    size_t first = seq.find('1');
    ASSERT_NE(first, std::string::npos) << seq;
    EXPECT_EQ(seq.substr(first, 5), "1110W") << seq;
}

TEST_F(KdxmTest, StartAndStopManyTimes)
{
    static std::atomic<int32_t> runs;
    int before = _threadCount();
    for (int round = 0; round < 8; round++) {
        runs = 0;
        // Even rounds use type 0 and odd ones type 2. Both have to run the server from a thread,
        // as nothing calls KDXM_ExecMain here.
        ASSERT_EQ(KDXM_SetupFramework(round % 2 == 0 ? 0 : 2, nullptr), 1);
        SVM_SetCbSvr(2, [](void*) -> int32_t { runs++; return 0; }, nullptr);
        EXPECT_TRUE(_waitTicks([] { return runs.load() >= 2; })) << "round " << round;
        SVM_DelCbSvr(2, 0);
        KDXM_ShutdownFramework();
        EXPECT_EQ(_settledThreadCount(before), before);
    }
    EXPECT_TRUE(err.messages().empty());
}

TEST_F(KdxmTest, FrameworkWithoutRealTimeRunsIdleTypesFromExecMain)
{
    static pthread_t mainThread;
    mainThread = pthread_self();
    ASSERT_EQ(KDXM_SetupFramework(3, nullptr), 1);
    EXPECT_EQ(KDXM_IsSetupThrd(), 1);
    // Changes the type while the threads are up. KDXM_ExecMain then runs types 6 and 7 on the
    // calling thread and leaves out type 5, and the two servers of type 7 run in the order they
    // were added.
    KDXMNG_SetFramework(KDXM_FRAMEWORK_IDLE);
    SVM_SetCbSvr(5, _recordType, (void*)(intptr_t)5);
    // The MWIDLE thread runs type 6 as well: record only the main thread's run.
    SVM_SetCbSvr(6, [](void*) -> int32_t { return pthread_equal(pthread_self(), mainThread) ? _recordType((void*)6) : 0; },
                 nullptr);
    SVM_SetCbSvr(7, _recordType, (void*)(intptr_t)7);
    SVM_SetCbSvr(7, _recordType, (void*)(intptr_t)70);
    KDXM_ExecMain();
    EXPECT_EQ(_takeOrder(), (std::vector<int>{6, 7, 70}));
    EXPECT_EQ(KDXM_ShutdownFramework(), 1);
    EXPECT_EQ(KDXM_IsSetupThrd(), 0);
}

TEST_F(KdxmTest, BorderRequestReturnsOnceMwIdleReachedItsBorder)
{
    ASSERT_EQ(KDXM_SetupFramework(0, nullptr), 1);
    static std::atomic<int32_t> busy;
    busy = 0;
    SVM_SetCbSvr(6, [](void*) -> int32_t { return busy.load(); }, nullptr);
    busy = 1;  // endless work: only a border request makes MWIDLE pause
    // Returning at all is the check: the server keeps reporting more work, so the call would hang
    // if MWIDLE paused just when idle.
    SVM_GotoSvrBorder(6);
    busy = 0;
    EXPECT_TRUE(err.messages().empty()) << err.messages().front();
    KDXM_ShutdownFramework();
    err.clear();
    // With the threads gone there is no border to reach, so the request reports an error instead
    // of waiting.
    SVM_GotoSvrBorder(6);
    EXPECT_EQ(err.messages(), std::vector<std::string>{"E03121200: Internal Error: kdxm_goto_mwidle_border"});
}

TEST_F(KdxmTest, FrameworkLockIsRecursiveBeforeSetup)
{
    KDXM_Lock();
    KDXM_Lock();
    EXPECT_EQ(KDXM_GetLockLevel(), 2);
    std::atomic<int> got{0};
    std::thread t([&] {
        KDXM_Lock();
        got = 1;
        KDXM_Unlock();
    });
    // One unlock of two leaves level 1, so the other thread must stay out. The yield gives it a
    // chance to break in; with a working lock got is 0 however the threads are scheduled.
    KDXM_Unlock();
    std::this_thread::yield();
    EXPECT_EQ(got.load(), 0);
    KDXM_Unlock();
    t.join();
    EXPECT_EQ(got.load(), 1);
    EXPECT_EQ(KDXM_GetLockLevel(), 0);
}

TEST_F(KdxmTest, UserCallbacksTakeSlotZeroAndErrorsReachTheCallback)
{
    int32_t calls = 0;
    KDXM_SetCbUsrVsync([](void* o) -> int32_t { ++*static_cast<int32_t*>(o); return 0; }, &calls);
    KDXM_SetCbUsrIdle([](void* o) -> int32_t { ++*static_cast<int32_t*>(o); return 0; }, &calls);
    EXPECT_EQ(SVM_ExecSvrFuncId(1, 0) + SVM_ExecSvrFuncId(7, 0), 0);
    EXPECT_EQ(calls, 2);
    static std::string seen;
    KDXM_SetCbErr([](void*, const char* msg) { seen = msg; }, nullptr);
    SVM_CallErr1("E9 : through the framework");
    EXPECT_EQ(seen, "E9 : through the framework");
}

TEST(Lxsync, WaitBeforeInitSleepsAFrame)
{
    struct timeval a, b;
    gettimeofday(&a, nullptr);
    LXSYNC_WaitSync();
    gettimeofday(&b, nullptr);
    long us = (b.tv_sec - a.tv_sec) * 1000000L + (b.tv_usec - a.tv_usec);
    EXPECT_GE(us, 16000);
}

TEST(Lxsync, ElapsedStampWrapsEvery2048Seconds)
{
    int32_t now = LXSYNC_GetUsTime();
    EXPECT_GE(now, 0);
    EXPECT_LT(now, 2048000000);
    // A start just after "now" reads as one wrap later.
    int32_t e = LXSYNC_GetElapseUsTime(now + 1000000 < 2048000000 ? now + 1000000 : now);
    // The start lies one second ahead, so the result is a period less that second, 2048000000 -
    // 1000000 = 2047000000, plus the time between the calls. Near the end of the period the start
    // is now itself, and the result is close to 0.
    EXPECT_TRUE(e >= 2048000000 - 1000000 || e < 1000000);
}

// Without the rights for SCHED_FIFO the threads start at the default policy,
// and the refusal is noted once. The child process gives up its rights.
TEST(KdxmRights, RefusedRealTimeSchedulingFallsBackAndIsNotedOnce)
{
    char path[] = "/tmp/kdxm_rights_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(fd, 2);
        // The group goes first, since after setuid the process may no longer change it. Each
        // failing step has its own exit code, and _exit keeps the child out of the parent's gtest
        // cleanup.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(10);
        KdxErrCapture err;
        if (KDXM_SetupFramework(0, nullptr) != 1)
            _exit(11);
        uint32_t t0 = KDXM_GetVsyncCount();
        for (int i = 0; i < 600 && KDXM_GetVsyncCount() < t0 + 3; i++)
            LXSYNC_WaitSync();
        if (KDXM_GetVsyncCount() < t0 + 3)
            _exit(12);
        KDXM_ShutdownFramework();
        // The second setup meets the same refusal and must not print the note again.
        if (KDXM_SetupFramework(0, nullptr) != 1)
            _exit(13);
        KDXM_ShutdownFramework();
        if (!err.messages().empty())
            _exit(14);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    std::string log;
    char buf[512];
    // Parent and child share one file offset, which the child's output has moved, so the parent
    // rewinds before reading.
    lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = read(fd, buf, sizeof(buf))) > 0;)
        log.append(buf, (size_t)n);
    close(fd);
    unlink(path);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << log;
    const std::string note =
        "[KDX] real-time scheduling refused (no rights): middleware threads run at the default policy.\n";
    size_t at = log.find(note);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(note, at + 1), std::string::npos) << log;
}

}  // namespace
