/*
 * Checks the server manager, which keeps callbacks in a table of eight types with six slots each
 * and runs them one type per pass, along with its reports, locks, hooks and test-and-set. A test
 * registers small servers, calls a runner and looks at return values, call counts and the exact
 * messages caught by err. Registrations stay in the table when the manager is finished, so the
 * fixture empties the table around each test. Callbacks are plain function pointers, which is why
 * lambdas that must share data do so through statics or their object pointer.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "middleware/kdx/svm.h"
#include "tests/common/wait_until.h"
#include "tests/middleware/kdx_test_helpers.h"

namespace {

using Msgs = std::vector<std::string>;

// Returns the number its object points to, so a test decides what a server adds to the result of a
// pass.
int32_t _returnValue(void* obj) { return *static_cast<int32_t*>(obj); }

// Counts its calls in the object and returns 0, which leaves the combined result of a pass
// unchanged.
int32_t _countCall(void* obj)
{
    ++*static_cast<int32_t*>(obj);
    return 0;
}

// The server table outlives the manager, so every test starts and ends with
// it empty.
class SvmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KdxClearServerTable();
        SVM_Init();
    }
    void TearDown() override
    {
        SVM_Finish();
        KdxClearServerTable();
    }
    KdxErrCapture err;
};

TEST_F(SvmTest, SixSlotsPerTypeAndTheSeventhIsRefused)
{
    int32_t zero = 0;
    // The slots are handed out from 0 to 5. They belong to one type, so filling type 0 leaves
    // types 5 and 7 with six of their own.
    for (int type : {0, 5, 7}) {
        err.clear();
        for (int i = 0; i < 6; i++)
            EXPECT_EQ(SVM_SetCbSvr(type, _returnValue, &zero), i) << "type " << type;
        EXPECT_EQ(SVM_SetCbSvr(type, _returnValue, &zero), -1);
        EXPECT_EQ(err.messages(), Msgs{"1051001:SVM_SetCbSvr:too many server function"});
    }
}

TEST_F(SvmTest, DeletedSlotIsReusedFirst)
{
    int32_t zero = 0;
    for (int i = 0; i < 6; i++)
        SVM_SetCbSvr(5, _returnValue, &zero);
    SVM_DelCbSvr(5, 2);
    EXPECT_EQ(SVM_GetPointerSvrFuncTable()[5][2].func, nullptr);
    // The other five slots are taken, so the one emptied above is the only place left.
    EXPECT_EQ(SVM_SetCbSvr(5, _returnValue, &zero), 2);
    EXPECT_TRUE(err.messages().empty());
}

TEST_F(SvmTest, RefusedArgumentsAreReportedWithTheirCodes)
{
    struct Case {
        void (*call)();
        const char* msg;
    };
    // Types run from 0 to 7 and ids from 0 to 5, so 8 and 6 are the first values out of range.
    // Each case must leave exactly one message, compared as a whole with its code.
    const Case cases[] = {
        {[] { EXPECT_EQ(SVM_SetCbSvr(8, _countCall, nullptr), -1); }, "1071205:SVM_SetCbSvrId:illegal svtype"},
        {[] { SVM_SetCbSvrId(2, 6, _countCall, nullptr); }, "1071201:SVM_SetCbSvrId:illegal id"},
        {[] { SVM_SetCbSvrId(8, 0, _countCall, nullptr); }, "1071202:SVM_SetCbSvrId:illegal svtype"},
        {[] { SVM_DelCbSvr(2, 6); }, "1051002:SVM_DelCbSvr:illegal id"},
        {[] { SVM_DelCbSvr(9, 0); }, "1071206:SVM_SetCbSvrId:illegal svtype"},
        {[] { EXPECT_EQ(SVM_ExecSvrFuncId(0, 6), 0); }, "1071301:SVM_ExecSvrFuncId:illegal id"},
        {[] { EXPECT_EQ(SVM_ExecSvrFuncId(8, 0), 0); }, "1071302:SVM_ExecSvrFuncId:illegal svtype"},
        {[] { EXPECT_EQ(SVM_ExecSvrFunc(8), 0); },
         "E2005102101 : svm_enterCriticalSection : Invalid parameter. :Sint32 svtype"},
    };
    for (const Case& c : cases) {
        err.clear();
        c.call();
        EXPECT_EQ(err.messages(), Msgs{c.msg});
    }
    EXPECT_EQ(SVM_GetExecCount(8), 0);
}

TEST_F(SvmTest, OverwritingASlotReportsAndReplaces)
{
    int32_t first = 1, second = 2;
    SVM_SetCbSvrId(2, 1, _returnValue, &first);
    EXPECT_TRUE(err.messages().empty());
    SVM_SetCbSvrId(2, 1, _returnValue, &second);
    EXPECT_EQ(err.messages(), Msgs{"2100801:SVM_SetCbSvrId:over write callback function."});
    // The second object is the one in use, so the new server replaced the old one in spite of the
    // report. Running a single slot by id is not a pass and leaves the count at 0.
    EXPECT_EQ(SVM_ExecSvrFuncId(2, 1), 2);
    EXPECT_EQ(SVM_GetExecCount(2), 0);
}

TEST_F(SvmTest, PassOrsResultsSkipsEmptySlotsAndCountsOnce)
{
    int32_t r0 = 0, r4 = 4, r1 = 1;
    SVM_SetCbSvrId(6, 0, _returnValue, &r0);
    SVM_SetCbSvrId(6, 2, _returnValue, &r4);
    SVM_SetCbSvrId(6, 5, _returnValue, &r1);
    EXPECT_EQ(SVM_GetExecCount(6), 0);
    // The results are combined bit by bit: 0 | 4 | 1 = 5. Slots 1, 3 and 4 are empty and are
    // passed over.
    EXPECT_EQ(SVM_ExecSvrMwIdle(), 5);
    EXPECT_EQ(SVM_GetExecCount(6), 1);
    EXPECT_EQ(SVM_ExecSvrFunc(6), 5);
    EXPECT_EQ(SVM_GetExecCount(6), 2);
    EXPECT_EQ(SVM_GetExecCount(5), 0);
}

TEST_F(SvmTest, NamesDefaultToUnknown)
{
    SVM_SetCbSvrWithString(4, _countCall, nullptr, nullptr);
    SVM_SetCbSvrWithString(4, _countCall, nullptr, "kdxt_exec_fssvr");
    SVM_SetCbSvrIdWithString(4, 3, _countCall, nullptr, nullptr);
    // The first two registrations take slots 0 and 1, which leaves slot 3 free for the one that
    // names its id. A null name is stored as "Unknown".
    EXPECT_STREQ(SVM_GetPointerSvrFuncTable()[4][0].name, "Unknown");
    EXPECT_STREQ(SVM_GetPointerSvrFuncTable()[4][1].name, "kdxt_exec_fssvr");
    EXPECT_STREQ(SVM_GetPointerSvrFuncTable()[4][3].name, "Unknown");
}

TEST_F(SvmTest, EachPerTypeRunnerRunsItsOwnType)
{
    // The order matters: the runner at index t has to be the one for type t.
    int32_t (*const runners[8])() = {SVM_ExecSvrVint, SVM_ExecSvrUsrVsync, SVM_ExecSvrVsync, SVM_ExecSvrUhigh,
                                     SVM_ExecSvrFs,   SVM_ExecSvrMain,     SVM_ExecSvrMwIdle, SVM_ExecSvrUsrIdle};
    int32_t calls[8] = {};
    for (int t = 0; t < 8; t++)
        SVM_SetCbSvr(t, _countCall, &calls[t]);
    for (int t = 0; t < 8; t++) {
        runners[t]();
        // Counts build up over the loop. After runner 2, types 0 to 2 have run once and types 3 to
        // 7 not yet, so a runner that served another type would show at once.
        for (int u = 0; u < 8; u++)
            EXPECT_EQ(calls[u], u <= t ? 1 : 0) << "runner " << t << " type " << u;
    }
}

TEST_F(SvmTest, ServerMayRemoveItselfDuringAPass)
{
    static int32_t runs;
    runs = 0;
    SVM_SetCbSvrId(5, 3, [](void*) -> int32_t {
        runs++;
        SVM_DelCbSvr(5, 3);
        return 1;
    }, nullptr);
    // The server removes its slot while it is running, yet its return value still counts for that
    // pass. The second pass finds the slot empty and gives 0.
    EXPECT_EQ(SVM_ExecSvrMain(), 1);
    EXPECT_EQ(SVM_ExecSvrMain(), 0);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(err.messages().empty());
}

TEST_F(SvmTest, PassWithManagerStoppedReportsButStillRunsServers)
{
    int32_t calls = 0;
    SVM_SetCbSvr(0, _countCall, &calls);
    SVM_Finish();
    SVM_ExecSvrVint();
    EXPECT_EQ(calls, 1);
    // One pass gives both messages, and the server was called all the same.
    EXPECT_EQ(err.messages(),
              (Msgs{"E2006022405 : The function has been executed before initialization (or after finalization).",
                    "E2006022406 : The function has been executed before initialization (or after finalization)."}));
    // Registrations survive a restart of the manager.
    EXPECT_EQ(SVM_Init(), 1);
    SVM_ExecSvrVint();
    EXPECT_EQ(calls, 2);
    // Two passes ran the server but the count is 1, so the pass made while the manager was stopped
    // is not in it.
    EXPECT_EQ(SVM_GetExecCount(0), 1);
}

TEST_F(SvmTest, InitLevelCounts)
{
    // SetUp already made the first Init, so this one gives level 2. The single Finish below goes
    // back to level 1, and the pass therefore reports nothing. TearDown does the last Finish.
    EXPECT_EQ(SVM_Init(), 2);
    SVM_Finish();
    SVM_ExecSvrMain();
    EXPECT_TRUE(err.messages().empty());
    EXPECT_STREQ(SVM_GetVersion(), "\nSVM/VARENHOLT_JR Ver.1.65 Build:Dec  3 2007 15:35:39\n");
}

TEST_F(SvmTest, TestAndSetAcquiresOnceUntilReleased)
{
    int32_t flag = 0;
    // A return of 1 means the caller changed the flag from 0 to 1 and now holds it, and 0 means it
    // was taken. It is released by storing 0.
    EXPECT_EQ(SVM_TestAndSet(&flag), 1);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(SVM_TestAndSet(&flag), 0);
    flag = 0;
    EXPECT_EQ(SVM_TestAndSet(&flag), 1);

    EXPECT_EQ(SVM_SetCbTestAndSet([](int32_t*) -> int32_t { return 7; }), 1);
    EXPECT_EQ(SVM_SetCbTestAndSet([](int32_t*) -> int32_t { return 8; }), 0);
    // The first hook answers, so the second was refused and did not replace it.
    EXPECT_EQ(SVM_TestAndSet(&flag), 7);
    EXPECT_EQ(SVM_DelCbTestAndSet(), 0);  // a hook is stored: nothing changes
}

TEST_F(SvmTest, TestAndSetLetsOneOfManyThreadsIn)
{
    for (int round = 0; round < 50; round++) {
        int32_t flag = 0;
        std::atomic<int> winners{0};
        std::vector<std::thread> ts;
        // Each call returns 1 to a winner and 0 to a loser, so the sum is the number of threads
        // let in. A fresh flag in each of the 50 rounds repeats the race.
        for (int t = 0; t < 4; t++)
            ts.emplace_back([&] { winners += SVM_TestAndSet(&flag); });
        for (auto& t : ts)
            t.join();
        EXPECT_EQ(winners.load(), 1);
    }
}

TEST_F(SvmTest, ReportsAreCutTo127Characters)
{
    std::string longMsg(200, 'a');
    // The letters change along the text, so the comparison shows which part was kept and not
    // merely how many characters.
    for (int i = 0; i < 200; i++)
        longMsg[i] = (char)('a' + i % 26);
    SVM_CallErr1(longMsg.c_str());
    SVM_CallErr1(nullptr);
    SVM_CallErr2(longMsg.c_str(), "tail");
    SVM_CallErr2("head ", "tail");
    SVM_CallErr("%s/%d", longMsg.c_str(), 5);
    SVM_CallErr("%s", "100% sure");
    // Six calls give five messages, because the null text reports nothing. In the two-part call
    // the first text already fills the 127 characters and "tail" is lost. A percent sign inside an
    // argument is printed as it is.
    Msgs expect = {longMsg.substr(0, 127), longMsg.substr(0, 127), "head tail", longMsg.substr(0, 127),
                   "100% sure"};
    EXPECT_EQ(err.messages(), expect);
}

TEST_F(SvmTest, GlobalLockCallsHooksAndReportsTypeMismatch)
{
    static int locks, unlocks;
    locks = unlocks = 0;
    SVM_Lock();  // no hooks: nothing
    EXPECT_EQ(SVM_GetLockType(), 0);
    SVM_SetCbLock([](void*) { locks++; }, nullptr);
    SVM_SetCbUnlock([](void*) { unlocks++; }, nullptr);
    SVM_LockRsc();
    SVM_Lock();
    // The inner Lock does not change the type recorded by the outer LockRsc. It returns to 0 once
    // both have been undone.
    EXPECT_EQ(SVM_GetLockType(), SVM_LOCK_RSC);
    SVM_Unlock();
    SVM_UnlockRsc();
    EXPECT_EQ(SVM_GetLockType(), 0);
    EXPECT_TRUE(err.messages().empty());
    SVM_LockVar();
    SVM_UnlockEtc();
    EXPECT_EQ(err.messages(), Msgs{"2103102:SVM:svm_unlock:lock type miss match.(type org=2, type now=1000)"});
    // The hooks saw LockRsc, Lock and LockVar. The very first Lock came before they were set, and
    // the mismatched unlock still reached its hook.
    EXPECT_EQ(locks, 3);
    EXPECT_EQ(unlocks, 3);
}

TEST_F(SvmTest, BorderAndWaitHooksCallTheirFunctions)
{
    static void* seen[3];
    int a, b, c;
    SVM_SetCbBdr(6, [](void* o) { seen[0] = o; }, &a);
    SVM_SetCbPreWaitV([](void* o) { seen[1] = o; }, &b);
    SVM_SetCbPostWaitV([](void* o) { seen[2] = o; }, &c);
    // Each hook must receive the object it was stored with, so the three addresses are kept apart
    // in seen.
    SVM_GotoSvrBorder(6);
    SVM_GotoSvrBorder(5);  // nothing stored
    SVM_ExecCbPreWaitV();
    SVM_ExecCbPostWaitV();
    EXPECT_EQ(seen[0], &a);
    EXPECT_EQ(seen[1], &b);
    EXPECT_EQ(seen[2], &c);
    SVM_SetCbBdr(6, nullptr, nullptr);
}

// Registration of a type takes the type's lock, so a pass never sees a slot
// half written: servers are added and removed while another thread runs
// passes, and every call reaches a live server with its own object.
TEST_F(SvmTest, RegistrationDuringPassesOnAnotherThreadIsSafe)
{
    static std::atomic<int> bad;
    bad = 0;
    static int32_t magic = 0x5a5a;
    SVM_SVRFN check = [](void* o) -> int32_t {
        // The server looks at its object through the pointer it was given, so a call with the
        // wrong object adds to bad.
        if (*static_cast<int32_t*>(o) != 0x5a5a)
            bad++;
        return 0;
    };
    std::atomic<int> stop{0};
    std::thread runner([&] {
        while (!stop.load())
            SVM_ExecSvrVsync();
    });
    // At least 2000 registrations, and on until the runner has made 200
    // passes among them, whatever share of the processor each thread gets.
    const ::testing::AssertionResult started = testwait::Until([] { return SVM_GetExecCount(2) != 0; }, "the runner's first pass");
    const int32_t startPasses = SVM_GetExecCount(2);
    const testwait::Deadline deadline;
    bool registered = true, passed = true;
    for (int i = 0; started && registered && (i < 2000 || SVM_GetExecCount(2) < startPasses + 200); i++) {
        int slot = SVM_SetCbSvr(2, check, &magic);
        registered = slot >= 0;
        if (registered)
            SVM_DelCbSvr(2, slot);
        // The deadline is looked at once in 1024 turns, at i = 0, 1024, 2048 and so on, to keep
        // the loop busy with registrations.
        if ((i & 1023) == 0 && deadline.Passed()) {
            passed = false;
            break;
        }
    }
    // This is reached on each way out of the loop, so the runner is stopped and joined before the
    // results are checked.
    stop = 1;
    runner.join();
    EXPECT_TRUE(started);
    EXPECT_TRUE(registered);
    EXPECT_TRUE(passed) << "the runner made fewer than 200 passes before the deadline";
    EXPECT_EQ(bad.load(), 0);
    EXPECT_GE(SVM_GetExecCount(2), startPasses + 200);
}

}  // namespace
