/*
 * Checks the library as a whole: counted start and finish, the servers it registers, the order of
 * hooks within a pass, and what happens when a new pass or a Destroy meets a pass already running.
 * KdxtLibTest runs passes on the test's own thread by calling the server functions directly, so
 * its hooks need no locking. KdxtThreadTest starts the thread framework before KDXT_Init; there
 * the hooks run on the VSYNC thread and share state with the test through atomics or under
 * g_holdMutex.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "middleware/kdx/kdxm.h"
#include "tests/common/wait_until.h"
#include "tests/middleware/kdxt_test_env.h"

namespace {

using namespace kdxtt;

// The library on its own, without the fixture's start.
class KdxtLibTest : public KdxStmEnv {
protected:
    void SetUp() override
    {
        KdxStmEnv::SetUp();
        psmalsa_SetDevice("");
        psmalsa_SetCapture(nullptr);
    }
    void TearDown() override
    {
        EndKdxt();
        psmalsa_SetDevice("default");
        KdxStmEnv::TearDown();
    }
    // The name of the server in a slot, or "" for an empty one.
    static std::string slotName(int type, int slot)
    {
        // A slot counts as taken only when it has a function. A null name also becomes an empty
        // string, since std::string must not be built from null.
        const SVM_SVRFUNC& f = SVM_GetPointerSvrFuncTable()[type][slot];
        return f.func && f.name ? f.name : "";
    }
    static int countNamed(int type, const std::string& name)
    {
        int n = 0;
        for (int s = 0; s < SVM_SVR_MAX; s++)
            n += slotName(type, s) == name;
        return n;
    }
};

// Init and Finish return the count after the call. The servers are registered once, as the counts
// of 1 after two Init calls show, and stay until the count is 0. The VSYNC server is expected in
// slot 1, the other two in whichever slot holds them.
TEST_F(KdxtLibTest, InitIsCountedAndRegistersTheServersWhichTheLastFinishRemoves)
{
    EXPECT_EQ(KDXT_IsInitialized(), 0);
    EXPECT_EQ(KDXT_Init(), 1);
    EXPECT_EQ(KDXT_Init(), 2);
    EXPECT_EQ(slotName(SVM_SVTYPE_VSYNC, 1), "kdxt_exec_tsvr");
    EXPECT_EQ(countNamed(SVM_SVTYPE_FS, "kdxt_exec_fssvr"), 1);
    EXPECT_EQ(countNamed(SVM_SVTYPE_MAIN, "kdxt_exec_main_thrd"), 1);
    EXPECT_EQ(KDXT_Finish(), 1);
    EXPECT_EQ(KDXT_IsInitialized(), 1);
    EXPECT_EQ(slotName(SVM_SVTYPE_VSYNC, 1), "kdxt_exec_tsvr");
    std::string version = KDXT_GetVersion();
    EXPECT_EQ(version, "\nKDXT/VARENHOLT_JR Ver.10.44 Build:Dec  3 2007 15:35:04\n");
    EXPECT_EQ(KDXT_Finish(), 0);
    EXPECT_EQ(KDXT_IsInitialized(), 0);
    EXPECT_EQ(slotName(SVM_SVTYPE_VSYNC, 1), "");
    EXPECT_EQ(countNamed(SVM_SVTYPE_FS, "kdxt_exec_fssvr"), 0);
    EXPECT_EQ(countNamed(SVM_SVTYPE_MAIN, "kdxt_exec_main_thrd"), 0);
    EXPECT_TRUE(err.messages().empty());
}

// The count must not drop below zero: the next Init still returns 1.
TEST_F(KdxtLibTest, FinishBeforeInitReportsAndChangesNothing)
{
    KDXT_Finish();
    EXPECT_EQ(err.count("E2006100201: KDXT_Finish function has been executed before initialization."), 1u);
    EXPECT_EQ(KDXT_IsInitialized(), 0);
    EXPECT_EQ(KDXT_Init(), 1);
}

TEST_F(KdxtLibTest, FinishTakesEveryHandleDown)
{
    ASSERT_EQ(KDXT_Init(), 1);
    std::vector<char> w1((size_t)WorkSize(1, 2)), w2((size_t)WorkSize(2, 2));
    KDXT_HANDLE a = KDXT_Create(1, w1.data(), (int32_t)w1.size());
    KDXT_HANDLE b = KDXT_Create(2, w2.data(), (int32_t)w2.size());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    KDXT_Finish();
    EXPECT_EQ(a->used, 0);
    EXPECT_EQ(b->used, 0);
    KDXT_ResetLibrary();
    EXPECT_EQ(KDXT_IsInitialized(), 1);
    // A fresh start has all 16 handles again.
    std::vector<std::vector<char>> works(16, std::vector<char>((size_t)WorkSize(1, 1)));
    for (auto& w : works)
        ASSERT_NE(KDXT_Create(1, w.data(), (int32_t)w.size()), nullptr);
}

std::vector<std::string> g_order;
int g_nested = 0;

void _note(int32_t arg)
{
    static const char* names[] = {"svr+", "svr-", "rna+", "rna-", "lsc+", "lsc-", "fs+", "fs-"};
    g_order.push_back(names[arg]);
}

TEST_F(KdxtLibTest, VsyncServerRunsPlaybackSeamlessAndFilePassesInOrderWithTheirHooks)
{
    ASSERT_EQ(KDXT_Init(), 1);
    g_order.clear();
    KDXT_SetServerCallback(_note, 0, _note, 1);
    KDXRNA_SetServerCallback(_note, 2, _note, 3);
    KDXT_SetLscServerCallback(_note, 4, _note, 5);
    KDXT_SetFsServerCallback(_note, 6, _note, 7);
    SVM_ExecSvrFunc(SVM_SVTYPE_VSYNC);
    // The playback pass encloses the rna pass, and the seamless and file passes follow it.
    // VsyncProc below leaves no lsc or fs entries though those hooks are still set, so it runs the
    // playback part alone.
    EXPECT_EQ(g_order, (std::vector<std::string>{"svr+", "rna+", "rna-", "svr-", "lsc+", "lsc-", "fs+", "fs-"}));
    g_order.clear();
    KDXT_SetServerCallback(nullptr, 0, _note, 1);  // a null hook is skipped
    KDXT_VsyncProc();
    EXPECT_EQ(g_order, (std::vector<std::string>{"rna+", "rna-", "svr-"}));
}

// If a nested pass were let through, this would recurse endlessly, as the inner ExecServer would
// call the hook again. One count per outer pass shows that it did not.
void _nestPlayback(int32_t)
{
    g_nested++;
    KDXT_ExecServer();
}

void _nestFs(int32_t)
{
    g_nested += KDXT_IsActiveFsSvr() ? 100 : 0;
    KDXT_ExecFsSvr();
}

TEST_F(KdxtLibTest, PassStartedInsideAPassReturnsAtOnce)
{
    ASSERT_EQ(KDXT_Init(), 1);
    g_nested = 0;
    KDXT_SetServerCallback(_nestPlayback, 0, nullptr, 0);
    KDXT_ExecServer();
    EXPECT_EQ(g_nested, 1);
    KDXT_ExecDecServer();
    EXPECT_EQ(g_nested, 2);
    g_nested = 0;
    KDXT_SetFsServerCallback(_nestFs, 0, nullptr, 0);
    EXPECT_EQ(KDXT_IsActiveFsSvr(), 0);
    KDXT_ExecFsServer();
    // 100 means that the hook ran once and found the file pass marked active. It also shows that
    // _nestPlayback, still installed, was not called, as that would add 1.
    EXPECT_EQ(g_nested, 100);
    EXPECT_EQ(KDXT_IsActiveFsSvr(), 0);
}

void _destroyInside(int32_t arg)
{
    KDXT_Destroy(kdxt_GetHndl(arg));
}

TEST_F(KdxtLibTest, DestroyInsideAPassIsRefusedInsteadOfWaitingForever)
{
    ASSERT_EQ(KDXT_Init(), 1);
    std::vector<char> w((size_t)WorkSize(1, 1));
    KDXT_HANDLE h = KDXT_Create(1, w.data(), (int32_t)w.size());
    ASSERT_EQ(h, kdxt_GetHndl(0));
    KDXT_SetServerCallback(_destroyInside, 0, nullptr, 0);
    // Destroy waits for a running pass, and here the running pass is its own caller, so it must
    // return with a message and leave the handle in use.
    KDXT_ExecServer();
    EXPECT_EQ(err.count("E02080805 kdxt_Destroy: called inside the server"), 1u);
    EXPECT_EQ(h->used, 1);
    KDXT_SetServerCallback(nullptr, 0, nullptr, 0);
    KDXT_Destroy(h);
    EXPECT_EQ(h->used, 0);
}

// Passes the VSYNC thread has ended (its end-of-pass hook).
std::atomic<uint32_t> g_vsyncPasses{0};
void _countVsyncPass(int32_t)
{
    g_vsyncPasses.fetch_add(1);
}

// With the thread framework running, the VSYNC thread runs the passes.
class KdxtThreadTest : public KdxtLibTest {
protected:
    void SetUp() override
    {
        KdxtLibTest::SetUp();
        ASSERT_EQ(KDXM_SetupFramework(3, nullptr), 1);
        ASSERT_EQ(KDXT_Init(), 1);
    }
    void TearDown() override
    {
        // The library goes down before the framework whose thread runs its passes; the base
        // TearDown then calls EndKdxt a second time.
        EndKdxt();
        KDXM_ShutdownFramework();
        KdxtLibTest::TearDown();
    }
    // Returns once the VSYNC thread has ended n more passes.
    static ::testing::AssertionResult awaitPasses(uint32_t n)
    {
        // This replaces both playback hooks, so a test that relies on hooks of its own cannot use
        // it meanwhile.
        KDXT_SetServerCallback(nullptr, 0, _countVsyncPass, 0);
        const uint32_t until = g_vsyncPasses.load() + n;
        // The signed difference stays right when the 32-bit counter wraps past zero.
        return testwait::Until([&] { return int32_t(until - g_vsyncPasses.load()) <= 0; },
                               std::to_string(n) + " passes of the VSYNC thread");
    }
    // Checks pred after each pass of the VSYNC thread.
    template <class F> static ::testing::AssertionResult waitFor(F pred)
    {
        return testwait::UntilStepping(pred, [] { EXPECT_TRUE(awaitPasses(1)); }, "the stream to play");
    }
};

TEST_F(KdxtThreadTest, LoopingStreamPlaysOnTheVsyncThreadWhileTheCallerChangesIt)
{
    KdxShape sp;
    sp.lsblk = 100;
    sp.leblk = 400;
    sp.nblk = 500;
    Kdx k = MakeKdx(sp);
    std::string name = hostFile("bgm.kdx", k.bytes);
    std::vector<char> w((size_t)WorkSize(2, 16));
    KDXT_HANDLE h = KDXT_Create(2, w.data(), (int32_t)w.size());
    ASSERT_NE(h, nullptr);
    KDXT_StartFname(h, name.c_str());
    // Three seconds of ticks and at least three loops, whichever comes later.
    const uint32_t ticks = KDXM_GetVsyncCount() + 180;
    int32_t vol = 0;
    const ::testing::AssertionResult played = waitFor([&] {
        // The volume goes from 0 to -300 in steps of 10 and starts over, one step per check, while
        // the VSYNC thread plays the same handle.
        KDXT_SetOutVol(h, vol);
        vol = vol <= -300 ? 0 : vol - 10;
        KDXT_SetOutPan(h, 0, -128);
        int32_t c, s;
        KDXT_GetTime(h, &c, &s);
        return KDXT_GetLpCnt(h) >= 3 && KDXM_GetVsyncCount() >= ticks;
    });
    ASSERT_TRUE(played) << "state " << KDXT_GetStat(h);
    EXPECT_EQ(KDXT_GetStat(h), KDXT_STAT_PLAYING);
    KDXT_Stop(h);
    EXPECT_EQ(KDXT_GetStat(h), KDXT_STAT_STOP);
    const int32_t dec = KDXT_GetDecNumSmpl(h);
    ASSERT_TRUE(awaitPasses(6));  // the VSYNC thread runs on and moves nothing
    EXPECT_EQ(KDXT_GetStat(h), KDXT_STAT_STOP);
    EXPECT_EQ(KDXT_GetDecNumSmpl(h), dec);
    KDXT_Destroy(h);
    EXPECT_TRUE(err.messages().empty());
}

std::mutex g_holdMutex;
std::condition_variable g_holdCv;
bool g_hold = false;
std::atomic<int> g_inPass{0};
std::atomic<int> g_passesEnded{0};
int g_claimWaits = 0;  // under g_holdMutex
bool g_destroyed = false;

void _holdPass(int32_t)
{
    // Runs on the VSYNC thread. The wait gives up the mutex, so the test can look at g_inPass and
    // clear g_hold; the time limit keeps a failed test from hanging. Once g_hold is false, later
    // passes go straight through.
    std::unique_lock<std::mutex> lk(g_holdMutex);
    if (!g_hold)
        return;
    g_inPass = 1;
    g_holdCv.notify_all();
    EXPECT_TRUE(g_holdCv.wait_for(lk, testwait::Limit(), [] { return !g_hold; })) << "the held pass was never let go";
}

void _endPass(int32_t) { g_passesEnded++; }

void _claimWaited(void*)
{
    std::lock_guard<std::mutex> g(g_holdMutex);
    g_claimWaits++;
    g_holdCv.notify_all();
}

TEST_F(KdxtThreadTest, DestroyWaitsForTheRunningPass)
{
    std::vector<char> w((size_t)WorkSize(1, 2));
    KDXT_HANDLE h = KDXT_Create(1, w.data(), (int32_t)w.size());
    ASSERT_NE(h, nullptr);
    {
        std::lock_guard<std::mutex> g(g_holdMutex);
        g_hold = true;
        g_inPass = 0;
        g_claimWaits = 0;
        g_destroyed = false;
    }
    KDXT_SetServerCallback(_holdPass, 0, _endPass, 0);
    {
        std::unique_lock<std::mutex> lk(g_holdMutex);
        ASSERT_TRUE(g_holdCv.wait_for(lk, testwait::Limit(), [] { return g_inPass.load() == 1; }))
            << "no pass reached its start hook";
    }
    // Read while the pass is held, before its end hook can run, so a higher count after the join
    // shows that the pass has ended by then.
    const int ended = g_passesEnded.load();
    static const KdxtClaimWaitHook claimWaited{_claimWaited, nullptr};
    kdxt_SetClaimWaitHook(&claimWaited);
    // Destroy blocks until the pass ends, and the test has to end that pass, so Destroy needs a
    // thread of its own. It is called without g_holdMutex because _claimWaited takes that mutex.
    std::thread t([&] {
        KDXT_Destroy(h);
        std::lock_guard<std::mutex> g(g_holdMutex);
        g_destroyed = true;
        g_holdCv.notify_all();
    });
    {
        // Destroy has found the held pass twice, so it has waited for it
        // between; one that does not wait returns instead.
        std::unique_lock<std::mutex> lk(g_holdMutex);
        ASSERT_TRUE(g_holdCv.wait_for(lk, testwait::Limit(), [] { return g_destroyed || g_claimWaits >= 2; }))
            << "Destroy neither returned nor waited for the held pass";
        EXPECT_FALSE(g_destroyed);  // the pass is still held in its start hook
    }
    EXPECT_EQ(h->used, 1);
    {
        std::lock_guard<std::mutex> g(g_holdMutex);
        g_hold = false;
    }
    g_holdCv.notify_all();
    t.join();
    // The hook is removed only after the join, when this Destroy can no longer call it.
    kdxt_SetClaimWaitHook(nullptr);
    EXPECT_TRUE(g_destroyed);
    EXPECT_GT(g_passesEnded.load(), ended);
    EXPECT_EQ(h->used, 0);
}

}  // namespace
