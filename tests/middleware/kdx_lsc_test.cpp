/*
 * Drives an LSC controller that queues files and passes them, in order, through one KDXSTM reader
 * into a ring joint that the tests drain. The fixture builds joint, reader and controller in that
 * order and takes them down in reverse, collecting reported errors in msgs. Queue and parameter
 * tests look at state right after the calls. Streaming tests step the servers by hand through
 * round and runUntil, so data moves only as fast as the test consumes it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/middleware/kdx_afs_writer.h"
#include "tests/middleware/kdx_stm_env.h"

namespace {

class KdxLscTest : public KdxStmEnv {
protected:
    void SetUp() override
    {
        KdxStmEnv::SetUp();
        // Four sectors of 2048 bytes, 8192 in all; the flow limit test relies on this size, and
        // files longer than this must pass through in pieces.
        ring.assign(4 * 2048, '\0');
        sj = SJRBF_Create(ring.data(), (int32_t)ring.size(), 0);
        ASSERT_NE(sj, nullptr);
        stm = KDXSTM_Create(sj, 0);
        ASSERT_NE(stm, nullptr);
        // Registered before LSC_Create so that a failed create is captured too.
        LSC_EntryErrFunc(&KdxLscTest::_onErr, this);
        lsc = LSC_Create(sj);
        ASSERT_NE(lsc, nullptr);
        LSC_SetStmHndl(lsc, stm);
    }
    void TearDown() override
    {
        LSC_Destroy(lsc);
        // The registration names no controller, so the callback set by the loop test is removed
        // here rather than left for the next test.
        LSC_EntryChgStatFunc(nullptr, 0, 0);
        KDXSTM_Destroy(stm);
        SJRBF_Destroy(sj);
        KdxStmEnv::TearDown();
    }
    // Each text is copied into a string, so it can be compared long after the call that reported
    // it.
    static void _onErr(void* obj, const char* msg) { static_cast<KdxLscTest*>(obj)->msgs.push_back(msg); }

    // One round of the servers with the consumer taking everything.
    void round(std::string* got)
    {
        // The controller runs first so that a file it starts can be served by the reader in the
        // same round; finishing the pending request last lets the next round find its result.
        LSC_ExecServer();
        KDXSTM_ExecFsPass();
        drain(sj, got, 700);
        lxCiFinishPending();
    }
    template <class F> bool runUntil(std::string* got, F pred)
    {
        // The bound turns a stalled queue into a failed assertion instead of a hang.
        for (int i = 0; i < 20000; i++) {
            if (pred())
                return true;
            round(got);
        }
        // Asked once more so that the effect of the last round counts.
        return pred();
    }

    std::string ring;
    SJ_HANDLE sj = nullptr;
    KDXSTM_HANDLE stm = nullptr;
    LSC_HANDLE lsc = nullptr;
    std::vector<std::string> msgs;
};

TEST_F(KdxLscTest, QueueHoldsSixteenEntriesWithRisingIds)
{
    for (int i = 1; i <= 16; i++)
        EXPECT_EQ(LSC_EntryFname(lsc, "a.bin"), i);
    EXPECT_EQ(LSC_EntryFname(lsc, "a.bin"), -1);
    EXPECT_EQ(LSC_GetNumStm(lsc), 16);
    EXPECT_EQ(LSC_GetStmId(lsc, 0), 1);
    EXPECT_EQ(LSC_GetStmId(lsc, 15), 16);
    // A full queue refuses quietly with -1, while an index past the last slot, 16 here, is also
    // reported.
    EXPECT_TRUE(msgs.empty());
    EXPECT_EQ(LSC_GetStmId(lsc, 16), -1);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0], "E2005012812: Illigal parameter no=16\n");
}

TEST_F(KdxLscTest, ResetEntryOnlyEmptiesAStoppedController)
{
    // No round runs in this test, so the states come from the calls alone and the two files need
    // not exist.
    LSC_EntryFname(lsc, "a.bin");
    LSC_EntryFname(lsc, "b.bin");
    LSC_Pause(lsc, 1);
    LSC_Start(lsc);
    EXPECT_EQ(LSC_GetStat(lsc), LSC_STAT_EXEC);
    // Ignored while the controller executes: both entries stay until Stop, which empties the queue
    // itself.
    LSC_ResetEntry(lsc);
    EXPECT_EQ(LSC_GetNumStm(lsc), 2);
    LSC_Stop(lsc);
    EXPECT_EQ(LSC_GetStat(lsc), LSC_STAT_STOP);
    EXPECT_EQ(LSC_GetNumStm(lsc), 0);
    // Started with nothing queued, the controller waits; the next entry moves it to EXEC at once.
    LSC_Start(lsc);
    EXPECT_EQ(LSC_GetStat(lsc), LSC_STAT_WAIT);
    EXPECT_EQ(LSC_EntryFname(lsc, "c.bin"), 1);  // ids follow the slot before the write index
    EXPECT_EQ(LSC_GetStat(lsc), LSC_STAT_EXEC);
}

TEST_F(KdxLscTest, FlowLimitStaysWithinTheJoint)
{
    // The default is eight tenths of the joint: 65536 / 10 gives 6553 in whole bytes.
    EXPECT_EQ(LSC_GetFlowLimit(lsc), 4 * 2048 * 8 / 10);
    // One byte more than the joint holds is refused and the old limit stays; 8192 and 0 are the
    // accepted ends.
    LSC_SetFlowLimit(lsc, 4 * 2048 + 1);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0], "E2005012820: Illigal parameter min_val=8193\n");
    EXPECT_EQ(LSC_GetFlowLimit(lsc), 4 * 2048 * 8 / 10);
    LSC_SetFlowLimit(lsc, 4 * 2048);
    EXPECT_EQ(LSC_GetFlowLimit(lsc), 4 * 2048);
    LSC_SetFlowLimit(lsc, 0);
    EXPECT_EQ(LSC_GetFlowLimit(lsc), 0);
    EXPECT_EQ(msgs.size(), 1u);
}

TEST_F(KdxLscTest, QueuedFilesArriveBackToBack)
{
    const std::string a = afs::pattern(3 * 2048, 1), b = afs::pattern(5 * 2048, 2), c = afs::pattern(9 * 2048, 3);
    const std::string na = hostFile("a.bin", a), nb = memName(b), nc = hostFile("c.bin", c);
    int32_t ia = LSC_EntryFname(lsc, na.c_str());
    // Only sectors 1 to 3 of the five are queued, so the total is 3 + 3 + 9 = 15 sectors, or 30720
    // bytes.
    int32_t ib = LSC_EntryFileRange(lsc, nb.c_str(), nullptr, 1, 3);
    int32_t ic = LSC_EntryFname(lsc, nc.c_str());
    LSC_Start(lsc);
    std::string got;
    // WAIT alone is not enough, as the last data may still lie in the joint after the reader is
    // done.
    ASSERT_TRUE(runUntil(&got, [&] { return LSC_GetStat(lsc) == LSC_STAT_WAIT && got.size() >= 15 * 2048; }));
    EXPECT_EQ(got.size(), 15u * 2048);
    EXPECT_TRUE(got == a + b.substr(2048, 3 * 2048) + c);
    EXPECT_EQ(LSC_GetStmStat(lsc, ia), LSC_ENTRY_READ);
    EXPECT_EQ(LSC_GetStmRdSct(lsc, ib), 3);
    EXPECT_EQ(LSC_GetStmStat(lsc, ic), LSC_ENTRY_READ);
    EXPECT_TRUE(msgs.empty());
}

TEST_F(KdxLscTest, LoopRequeuesTheFileAndReportsEachPass)
{
    // Static because a lambda passed as a plain function pointer cannot capture; it is reset by
    // hand since it outlives the test body.
    static int passes;
    passes = 0;
    // The registered 1 and 2 must come back as arguments: 1 * 10 + 2 = 12 counts one pass, and
    // other values add 1000 and spoil the final count.
    LSC_EntryChgStatFunc([](int32_t first, int32_t second) { passes += first * 10 + second == 12 ? 1 : 1000; }, 1,
                         2);
    const std::string a = afs::pattern(3 * 2048, 4);
    const std::string na = memName(a);
    EXPECT_EQ(LSC_EntryFname(lsc, na.c_str()), 1);
    LSC_SetLpFlg(lsc, 1);
    LSC_Start(lsc);
    std::string got;
    std::vector<int32_t> ids;
    ASSERT_TRUE(runUntil(&got, [&] {
        int32_t id = LSC_GetNumStm(lsc) > 0 ? LSC_GetStmId(lsc, 0) : -1;
        // The predicate runs before each round, so an id is noted only when the head entry
        // changes. Each requeue gives a new id, hence 4 is waiting after three passes.
        if (id > 0 && (ids.empty() || ids.back() != id))
            ids.push_back(id);
        return passes >= 3;
    }));
    EXPECT_EQ(passes, 3);
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(LSC_GetNumStm(lsc), 1);
    EXPECT_EQ(LSC_GetStat(lsc), LSC_STAT_EXEC);
    // Part of the fourth pass may have arrived, so only the first three copies are compared.
    ASSERT_GE(got.size(), 3 * a.size());
    EXPECT_TRUE(got.substr(0, 3 * a.size()) == a + a + a);
}

TEST_F(KdxLscTest, NameChangedAfterQueuingBlocksTheQueueUntilStop)
{
    const std::string a = afs::pattern(2048, 5);
    hostFile("a.bin", a);
    hostFile("b.bin", a);
    char name[16] = "a.bin";
    LSC_EntryFname(lsc, name);
    LSC_EntryFname(lsc, "b.bin");
    // The controller still looks at the caller's buffer after queuing, so the text must not change
    // before the file is started. The mismatch holds back b.bin as well.
    name[0] = 'c';
    LSC_Start(lsc);
    std::string got;
    for (int i = 0; i < 10; i++)
        round(&got);
    ASSERT_FALSE(msgs.empty());
    EXPECT_EQ(msgs[0], "E0013: 'c.bin' is different from entry file name.(LSC_ExecServer)\n");
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(LSC_GetNumStm(lsc), 2);
    EXPECT_EQ(LSC_GetStmStat(lsc, 1), LSC_ENTRY_WAIT);
    EXPECT_EQ(LSC_GetStat(lsc), LSC_STAT_EXEC);
    LSC_Stop(lsc);
    EXPECT_EQ(LSC_GetStat(lsc), LSC_STAT_STOP);
    EXPECT_EQ(LSC_GetNumStm(lsc), 0);
}

TEST_F(KdxLscTest, ReaderErrorPutsTheControllerInError)
{
    const std::string a = afs::pattern(2 * 2048, 6);
    // The device keeps a pointer to this local string. With one failing read and no retries, the
    // first failure becomes final.
    FailDev::data = &a;
    FailDev::fail_reads = 1;
    KDXT_SetNumRetry(0);
    LSC_EntryFname(lsc, "FAIL:a");
    LSC_Start(lsc);
    std::string got;
    ASSERT_TRUE(runUntil(&got, [&] { return LSC_GetStat(lsc) == LSC_STAT_ERR; }));
    EXPECT_EQ(KDXSTM_GetStat(stm), KDXSTM_STAT_ERR);
    LSC_Stop(lsc);
    EXPECT_EQ(LSC_GetStat(lsc), LSC_STAT_STOP);
}

TEST_F(KdxLscTest, ParameterErrorsReportTheirCodes)
{
    // The calls run while the array is initialised, in list order, so msgs[i] belongs to cases[i].
    struct Case {
        int32_t result;
        int32_t expected;
        const char* msg;
    } cases[] = {
        {LSC_EntryFname(nullptr, "a"), -1, "E2005012803: Illigal parameter lsc=NULL\n"},
        {LSC_EntryFname(lsc, nullptr), -1, "E2005012804: Illigal parameter fname=(null)\n"},
        {LSC_GetStat(nullptr), -1, "E2005012809: Illigal parameter lsc=NULL\n"},
        {LSC_GetStmStat(lsc, 77), -1, "E2005012816: Can not find stream ID =77\n"},
        {LSC_GetStmRdSct(lsc, 77), 0, "E2005012818: Can not find stream ID =77\n"},
        {LSC_GetFlowLimit(nullptr), -1, "E2005012821: Illigal parameter lsc=NULL\n"},
    };
    // Checked first so that the indexing below stays in range.
    ASSERT_EQ(msgs.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); i++) {
        EXPECT_EQ(cases[i].result, cases[i].expected) << cases[i].msg;
        EXPECT_EQ(msgs[i], cases[i].msg);
    }
    EXPECT_EQ(LSC_Create(nullptr), nullptr);
    EXPECT_EQ(msgs.back(), "E2005012801: Illigal parameter=sj (LSC_Create)\n");
}

TEST_F(KdxLscTest, TableRunsOutAfterThirtyTwoControllers)
{
    std::vector<LSC_HANDLE> made;
    LSC_HANDLE h;
    while ((h = LSC_Create(sj)) != nullptr)
        made.push_back(h);
    // The fixture's own controller holds one of the 32 slots.
    EXPECT_EQ(made.size(), 31u);
    EXPECT_EQ(msgs.back(), "E2005012802: Not enough instance (LSC_Create)\n");
    // TearDown destroys only lsc, so these slots are given back here.
    for (LSC_HANDLE m : made)
        LSC_Destroy(m);
}

}  // namespace
