/*
 * Checks a delegate that hands one request at a time to its own worker thread. TryBeginInvoke
 * posts a function and returns an id; either the worker runs it or EndInvoke runs it on the
 * calling thread, and IsCompleted tells when it is over. The fixture creates the delegate in a
 * local work area and destroys it before finishing the library. Tests that need a request to stay
 * pending hold wake_mutex, which keeps the worker from picking it up. Scheduling rights are tested
 * in a child process, and the last tests use several threads and repeated creation.
 */
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "middleware/kdx/kel_dlg_linux.h"
#include "tests/common/test_env.h"
#include "tests/common/wait_until.h"
#include "tests/middleware/kdx_test_helpers.h"

namespace {

// Atomic because the worker writes these while the test thread reads them.
struct Call {
    std::atomic<int> runs{0};
    std::atomic<pthread_t> thread{};
};

void _record(void* arg)
{
    Call* c = static_cast<Call*>(arg);
    // Stored before the count goes up, so whoever sees the run can also read which thread made it.
    c->thread.store(pthread_self());
    c->runs.fetch_add(1);
}

// Polls until the worker has run request `id` (polling wakes it again). The
// worker must run it itself (EndInvoke would run it here), and its completion
// has no notice, so this polls, yielding.
::testing::AssertionResult _waitCompleted(KELDLG_HANDLE h, int32_t id)
{
    return testwait::Until([&] { return KELDLG_IsCompleted(h, id) != 0; },
                           "the worker to run request " + std::to_string(id));
}

class KeldlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KELDLG_Init();
        h = KELDLG_Create(work, sizeof(work));
        ASSERT_NE(h, nullptr);
    }
    void TearDown() override
    {
        // TearDown also runs when the creation in SetUp failed, and then there is no handle to
        // destroy.
        if (h)
            KELDLG_Destroy(h);
        KELDLG_Finish();
    }
    // A member, so it already collects messages while SetUp runs.
    KdxErrCapture err;
    // One byte more than needed, so a test can start the area at work + 1 and still offer the full
    // size.
    alignas(4) unsigned char work[KELDLG_WORK_SIZE + 1];
    KELDLG_HANDLE h = nullptr;
};

TEST_F(KeldlgTest, RecordSitsAtTheFirstAlignedAddressAndStartsIdle)
{
    // The new record overlaps the old one, whose worker has to be gone first. Storing the new
    // handle in h leaves its destruction to TearDown.
    KELDLG_Destroy(h);
    h = KELDLG_Create(work + 1, KELDLG_WORK_SIZE);
    ASSERT_EQ((void*)h, (void*)(work + 4));
    EXPECT_EQ(KELDLG_GetStat(h), 0);
    EXPECT_EQ(h->request_id, 0);
    EXPECT_TRUE(err.messages().empty());
}

TEST_F(KeldlgTest, RequestRunsOnTheWorkerAndCompletes)
{
    Call c;
    int32_t id = KELDLG_TryBeginInvoke(h, _record, &c);
    // The counter starts at 0 and goes up before it is handed out.
    EXPECT_EQ(id, 1);
    ASSERT_TRUE(_waitCompleted(h, id));
    EXPECT_EQ(c.runs.load(), 1);
    EXPECT_FALSE(pthread_equal(c.thread.load(), pthread_self()));
    EXPECT_TRUE(pthread_equal(c.thread.load(), h->thread));
    EXPECT_EQ(KELDLG_GetStat(h), 0);
}

TEST_F(KeldlgTest, SecondRequestIsRefusedUntilTheFirstCompletes)
{
    Call c;
    // Holding the wake-up mutex keeps the worker from running the request.
    pthread_mutex_lock(&h->wake_mutex);
    int32_t id = KELDLG_TryBeginInvoke(h, _record, &c);
    ASSERT_GT(id, 0);
    // There is room for one pending request only, so the second caller gets -1 at once instead of
    // waiting.
    EXPECT_EQ(KELDLG_TryBeginInvoke(h, _record, &c), -1);
    EXPECT_EQ(KELDLG_GetStat(h), 1);
    EXPECT_EQ(KELDLG_IsCompleted(h, id), 0);
    pthread_mutex_unlock(&h->wake_mutex);
    ASSERT_TRUE(_waitCompleted(h, id));
    // The next id follows directly, so the refused attempt used none up.
    EXPECT_EQ(KELDLG_TryBeginInvoke(h, _record, &c), id + 1);
    // When this returns the request has run, on whichever thread, so the count can be read without
    // polling.
    KELDLG_EndInvoke(h, id + 1);
    EXPECT_EQ(c.runs.load(), 2);
    EXPECT_TRUE(err.messages().empty());  // a busy refusal says nothing
}

TEST_F(KeldlgTest, IdsRunUpTo0x7FFFFFFEAndStartAgainAtOne)
{
    Call c;
    // Moves the counter to just below its end. The next id is 0x7FFFFFFE, and the one after it is
    // 1, so neither 0 nor a negative value, which would look like a refusal, is handed out.
    h->request_id = 0x7FFFFFFD;
    EXPECT_EQ(KELDLG_TryBeginInvoke(h, _record, &c), 0x7FFFFFFE);
    KELDLG_EndInvoke(h, 0x7FFFFFFE);
    EXPECT_EQ(KELDLG_TryBeginInvoke(h, _record, &c), 1);
    KELDLG_EndInvoke(h, 1);
    EXPECT_EQ(c.runs.load(), 2);
}

TEST_F(KeldlgTest, OlderOrUnknownIdsAreCompleted)
{
    Call c;
    pthread_mutex_lock(&h->wake_mutex);
    int32_t id = KELDLG_TryBeginInvoke(h, _record, &c);
    // Only the pending id counts as unfinished. Here that is 1, so both 0 and 12345, which was not
    // handed out, are reported as completed.
    EXPECT_EQ(KELDLG_IsCompleted(h, id - 1), 1);
    EXPECT_EQ(KELDLG_IsCompleted(h, 12345), 1);
    EXPECT_EQ(KELDLG_IsCompleted(h, id), 0);
    pthread_mutex_unlock(&h->wake_mutex);
    KELDLG_EndInvoke(h, id);
    EXPECT_EQ(KELDLG_IsCompleted(h, id), 1);
}

TEST_F(KeldlgTest, EndInvokeBeforeTheWorkerWakesRunsOnTheCaller)
{
    Call c;
    pthread_mutex_lock(&h->wake_mutex);
    int32_t id = KELDLG_TryBeginInvoke(h, _record, &c);
    // The worker is held off by the mutex, so the function has to run here, before the mutex is
    // released.
    KELDLG_EndInvoke(h, id);
    EXPECT_EQ(c.runs.load(), 1);
    EXPECT_TRUE(pthread_equal(c.thread.load(), pthread_self()));
    EXPECT_EQ(KELDLG_GetStat(h), 0);
    pthread_mutex_unlock(&h->wake_mutex);
    // The worker wakes to nothing; a later request still runs once, on it.
    Call d;
    int32_t next = KELDLG_TryBeginInvoke(h, _record, &d);
    ASSERT_TRUE(_waitCompleted(h, next));
    EXPECT_EQ(c.runs.load(), 1);
    EXPECT_EQ(d.runs.load(), 1);
}

TEST(KeldlgCreate, RefusesMissingOrShortWorkAreas)
{
    KdxErrCapture err;
    KELDLG_Init();
    alignas(4) unsigned char work[KELDLG_WORK_SIZE];
    EXPECT_EQ(KELDLG_Create(work, KELDLG_WORK_SIZE - 1), nullptr);
    EXPECT_EQ(KELDLG_Create(nullptr, KELDLG_WORK_SIZE), nullptr);
    EXPECT_EQ(err.messages(), (std::vector<std::string>{"Work area size is too short.", "NULL pointer is passed."}));
    KELDLG_Finish();
}

TEST(KeldlgCreate, BadHandlesAreReportedAndRefused)
{
    KdxErrCapture err;
    KELDLG_Init();
    // Zeroed memory that was not passed to Create stands for an invalid handle.
    alignas(4) unsigned char work[KELDLG_WORK_SIZE] = {};
    KELDLG_HANDLE unused = (KELDLG_HANDLE)work;
    Call c;
    EXPECT_EQ(KELDLG_TryBeginInvoke(nullptr, _record, &c), -1);
    EXPECT_EQ(KELDLG_TryBeginInvoke(unused, _record, &c), -1);
    // A bad handle gives 0 here, not the -1 of the other calls, so it looks like a request that is
    // not finished.
    EXPECT_EQ(KELDLG_IsCompleted(unused, 1), 0);
    EXPECT_EQ(KELDLG_GetStat(nullptr), -1);
    EXPECT_EQ(KELDLG_SetSchedParam(unused, SCHED_OTHER, 0), -1);
    EXPECT_EQ(err.messages(),
              (std::vector<std::string>{"NULL pointer is passed.", "Invalid handle is passed.", "Invalid handle is passed.",
                                        "NULL pointer is passed.", "Invalid handle is passed."}));
    EXPECT_EQ(c.runs.load(), 0);
    KELDLG_Finish();
}

TEST_F(KeldlgTest, SchedulingIsAppliedOrItsRefusalLeavesTheWorkerRunning)
{
    int32_t policy = -1, prio = -1;
    ASSERT_EQ(KELDLG_GetSchedParamPriority(h, &policy, &prio), 0);
    EXPECT_EQ(policy, SCHED_OTHER);
    // Real-time scheduling may be refused for lack of rights, so the values are checked only when
    // it was accepted.
    if (KELDLG_SetSchedParam(h, SCHED_RR, 8) == 0) {
        ASSERT_EQ(KELDLG_GetSchedParamPriority(h, &policy, &prio), 0);
        EXPECT_EQ(policy, SCHED_RR);
        EXPECT_EQ(prio, 8);
    }
    EXPECT_EQ(KELDLG_SetSchedParam(h, 12345, 0), -1);  // no such policy
    Call c;
    int32_t id = KELDLG_TryBeginInvoke(h, _record, &c);
    ASSERT_TRUE(_waitCompleted(h, id));
    EXPECT_EQ(c.runs.load(), 1);
    // The refused policy does not go through the error callback.
    EXPECT_TRUE(err.messages().empty());
}

// Without rights (no root, no real-time limit) the refusal is noted once on
// standard error and the worker keeps serving requests. Runs in a child
// process, which gives its rights up for good.
TEST(KeldlgRights, RefusedSchedulingIsNotedOnceAndTheWorkerRunsOn)
{
    testenv::TempDir dir;
    std::string log = dir.file("stderr.txt");
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Standard error goes to the file before the first refusal, so the parent can read the
        // note. Each step has its own exit code from 10 to 14, which tells the parent where the
        // child stopped.
        if (!freopen(log.c_str(), "w", stderr))
            _exit(10);
        // Both rights have to go: root is not bound by the limit, and an ordinary user may have a
        // limit above zero.
        struct rlimit none = {0, 0};
        setrlimit(RLIMIT_RTPRIO, &none);
        if (getuid() == 0 && setuid(65534) != 0)
            _exit(11);
        // Comes after the rights are given up, so the worker starts without them.
        KELDLG_Init();
        alignas(4) unsigned char work[KELDLG_WORK_SIZE];
        KELDLG_HANDLE h = KELDLG_Create(work, sizeof(work));
        if (h == nullptr)
            _exit(12);
        // Two refusals with different policies, yet the log may hold only one note.
        if (KELDLG_SetSchedParam(h, SCHED_FIFO, 4) != -1 || KELDLG_SetSchedParam(h, SCHED_RR, 8) != -1)
            _exit(13);
        Call c;
        int32_t id = KELDLG_TryBeginInvoke(h, _record, &c);
        if (!_waitCompleted(h, id) || c.runs.load() != 1 || pthread_equal(c.thread.load(), pthread_self()))
            _exit(14);
        KELDLG_Destroy(h);
        KELDLG_Finish();
        // _exit does not flush the streams and skips the exit handlers inherited from the test
        // runner, so the note is written out by hand.
        fflush(stderr);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::string text;
    ASSERT_TRUE(testenv::readFile(log, &text));
    size_t lines = 0;
    // Moves one character past each match, so the search ends and each occurrence counts once.
    for (size_t at = 0; (at = text.find("refused", at)) != std::string::npos; at++)
        lines++;
    EXPECT_EQ(lines, 1u) << text;
}

void _readAffinity(void* arg)
{
    cpu_set_t* set = static_cast<cpu_set_t*>(arg);
    CPU_ZERO(set);
    // Process id 0 means the calling thread, which is the worker when this runs as a request.
    sched_getaffinity(0, sizeof(*set), set);
}

TEST_F(KeldlgTest, AffinityMaskIsAppliedAtTheNextWakeUp)
{
    cpu_set_t mine;
    ASSERT_EQ(sched_getaffinity(0, sizeof(mine), &mine), 0);
    int first = 0;
    // Picks a processor this process may use, within the 32 bits of the mask. If only 2 and 3 are
    // allowed, first is 2 and the mask 1u << 2 is 4.
    while (first < 32 && !CPU_ISSET(first, &mine))
        first++;
    ASSERT_LT(first, 32);
    KELDLG_SetAffinityMask(h, 0);
    EXPECT_EQ(err.count("Invalid value - zero."), 1u);
    KELDLG_SetAffinityMask(h, 1u << first);
    cpu_set_t seen;
    // The mask is only noted until the worker wakes. Posting the request wakes it, and the mask
    // has to be in force before the function runs.
    int32_t id = KELDLG_TryBeginInvoke(h, _readAffinity, &seen);
    ASSERT_TRUE(_waitCompleted(h, id));
    cpu_set_t want;
    CPU_ZERO(&want);
    CPU_SET(first, &want);
    // The system may refuse the mask; then the sets are not compared, but the pending flag must
    // still be cleared.
    if (err.count("-EPERM-") == 0) {
        EXPECT_TRUE(CPU_EQUAL(&seen, &want));
        EXPECT_TRUE(CPU_EQUAL(&h->applied_set, &want));
    }
    EXPECT_EQ(h->affinity_pending.load(), 0);
}

// Many callers contend for one worker: every accepted request runs exactly
// once, whether the worker or EndInvoke gets it.
TEST_F(KeldlgTest, ContendedRequestsEachRunExactlyOnce)
{
    enum { THREADS = 4, PER_THREAD = 1000 };
    // One counter for each request, since in a single total a lost run and a double run would
    // cancel out.
    std::vector<std::atomic<int>> runs(THREADS * PER_THREAD);
    struct Req {
        std::vector<std::atomic<int>>* runs;
        int index;
    };
    std::vector<Req> reqs(THREADS * PER_THREAD);
    std::atomic<int> accepted{0};
    auto body = [&](int t) {
        for (int i = 0; i < PER_THREAD; i++) {
            // Each thread has its own block of 1000, so thread 2 in round 5 uses request 2005 and
            // no two threads share a record.
            Req* r = &reqs[t * PER_THREAD + i];
            *r = {&runs, t * PER_THREAD + i};
            int32_t id;
            ASSERT_TRUE(testwait::Until(
                [&] {
                    // Returns -1 while the request of another thread is pending, so the call is
                    // repeated until it is accepted.
                    id = KELDLG_TryBeginInvoke(
                        h, [](void* a) { Req* q = (Req*)a; (*q->runs)[q->index].fetch_add(1); }, r);
                    return id >= 0;
                },
                "the delegate to accept a request"));
            accepted.fetch_add(1);
            // Odd rounds may run the function on this thread through EndInvoke, while even rounds
            // only poll, so both ways compete for the same slot.
            if (i % 2)
                KELDLG_EndInvoke(h, id);
            else
                ASSERT_TRUE(_waitCompleted(h, id));
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; t++)
        threads.emplace_back(body, t);
    for (std::thread& t : threads)
        t.join();
    // A failed assertion in the body ends only its own thread; the total then falls short of 4000
    // and shows it.
    EXPECT_EQ(accepted.load(), THREADS * PER_THREAD);
    for (size_t i = 0; i < runs.size(); i++)
        ASSERT_EQ(runs[i].load(), 1) << "request " << i;
    EXPECT_TRUE(err.messages().empty());
}

TEST(KeldlgLifecycle, CreateAndDestroyRepeatedlyWithRequestsInFlight)
{
    KdxErrCapture err;
    KELDLG_Init();
    alignas(4) unsigned char work[KELDLG_WORK_SIZE];
    std::atomic<int> runs{0};
    for (int round = 0; round < 15; round++) {
        // The same memory is used in all 15 rounds, so the previous worker must have stopped
        // before a new record is made in it.
        KELDLG_HANDLE h = KELDLG_Create(work, sizeof(work));
        ASSERT_NE(h, nullptr);
        ASSERT_GT(KELDLG_TryBeginInvoke(h, [](void* a) { static_cast<std::atomic<int>*>(a)->fetch_add(1); }, &runs), 0);
        // Destroy finishes the pending request before it stops the worker.
        KELDLG_Destroy(h);
        // Read right after Destroy without waiting, so a request dropped or still running would
        // leave the count behind.
        EXPECT_EQ(runs.load(), round + 1);
    }
    EXPECT_TRUE(err.messages().empty());
    KELDLG_Finish();
}

}  // namespace
