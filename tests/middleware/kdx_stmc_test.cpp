/*
 * Checks the stream reader that copies a range of file sectors into a ring buffer: ranges,
 * refills, end of stream, retries, stops, failed opens and the reader pools. A test makes a ring
 * and a reader with make, attaches a file with bind, starts the reader and runs file-system passes
 * through serveUntil until the expected state appears. Positions and ranges count sectors of 2048
 * bytes, while the ring's lines count bytes. The host device, the memory device and the FailDev
 * device stand behind the same calls, chosen by the prefix of the file name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/middleware/kdx_afs_writer.h"
#include "tests/middleware/kdx_stm_env.h"

namespace {

class KdxStmcTest : public KdxStmEnv {
protected:
    // The reader and ring have to go before the base class finishes their libraries. This also
    // cleans up after a test that left early on a failed assertion.
    void TearDown() override
    {
        release();
        KdxStmEnv::TearDown();
    }
    // Destroys the reader before the ring it writes into. The handles are cleared, so a second
    // call, such as the one from TearDown after a loop has already released, does nothing.
    void release()
    {
        if (stm)
            KDXSTM_Destroy(stm);
        if (sj)
            SJRBF_Destroy(sj);
        stm = nullptr;
        sj = nullptr;
    }
    // A reader over a ring of ring_bytes.
    void make(int32_t ring_bytes)
    {
        // The joint works directly in this string's memory. A new size may move that memory, so
        // release must come before another make.
        ring.assign((size_t)ring_bytes, '\0');
        sj = SJRBF_Create(ring.data(), ring_bytes, 0);
        ASSERT_NE(sj, nullptr);
        stm = KDXSTM_Create(sj, 0);
        ASSERT_NE(stm, nullptr);
    }
    // The Nw call only files a request, and bindreq returns to 0 once the passes have dealt with
    // it. A failed ASSERT in this helper ends the helper, not the test that called it.
    void bind(const std::string& name, int32_t start, uint32_t bytes)
    {
        ASSERT_EQ(KDXSTM_BindFileNw(stm, name.c_str(), nullptr, start, bytes, 0), 1);
        ASSERT_TRUE(serveUntil([&] { return stm->bindreq == 0; })) << name;
    }
    int32_t joint(int32_t line) { return sj->vtbl->GetNumData(sj, line); }

    std::string ring;
    SJ_HANDLE sj = nullptr;
    KDXSTM_HANDLE stm = nullptr;
};

TEST_F(KdxStmcTest, RangeArrivesExactlyAcrossRefillsAndRingWraps)
{
    const std::string file = afs::pattern(40 * 2048, 7);
    const std::string lx = hostFile("range.bin", file);
    const std::string mfs = memName(file);
    for (const std::string& name : {lx, mfs}) {
        SCOPED_TRACE(name);
        // The ring holds 3 sectors and the range has 30, so the data goes round the ring about ten
        // times.
        make(3 * 2048);
        bind(name, 5, 30 * 2048);
        EXPECT_EQ(KDXSTM_GetFileSct(stm), 30);
        // With -1 there is no end of stream to stall at, and reading goes on to the end of the
        // range.
        KDXSTM_SetEos(stm, -1);
        KDXSTM_SetReqRdSize(stm, 2);
        KDXSTM_Start(stm);
        std::string got;
        ASSERT_TRUE(serveUntil([&] {
            // Draining happens inside the condition, since the full ring would otherwise stop the
            // reader. Steps of 1000 bytes do not divide a sector, so space is freed in uneven
            // pieces.
            drain(sj, &got, 1000);
            return KDXSTM_GetStat(stm) == KDXSTM_STAT_END && joint(SJ_LIN_DATA) == 0;
        }));
        EXPECT_EQ(got.size(), 30u * 2048);
        // The range begins at sector 5, so the first byte expected is byte 10240 of the file.
        EXPECT_TRUE(got == file.substr(5 * 2048, 30 * 2048));
        EXPECT_EQ(joint(SJ_LIN_FREE), 3 * 2048);
        release();
    }
}

TEST_F(KdxStmcTest, FreeChunkBelowOneSectorRequestsNothingAndTheReaderWaits)
{
    const std::string file = afs::pattern(8 * 2048, 3);
    make(3 * 2048);
    bind(memName(file), 0, 8 * 2048);
    KDXSTM_SetEos(stm, -1);
    KDXSTM_Start(stm);
    ASSERT_TRUE(serveUntil([&] { return stm->pos == 3 && !KDXSTM_GetReadFlg(stm); }));
    std::string got;
    SJ_CHUNK ck;
    sj->vtbl->GetChunk(sj, SJ_LIN_DATA, 1000, &ck);
    got.append(ck.data, 1000);
    sj->vtbl->PutChunk(sj, SJ_LIN_FREE, &ck);
    // Plain passes are used here because the expected result is that nothing changes, which gives
    // serveUntil no condition to wait for.
    for (int i = 0; i < 20; i++)
        KDXSTM_ExecFsPass();
    EXPECT_EQ(stm->pos, 3);
    EXPECT_EQ(KDXSTM_GetStat(stm), KDXSTM_STAT_READ);
    EXPECT_EQ(KDXSTM_GetReadFlg(stm), 0);
    // The 1000 free bytes are still in the free line, so the reader did not hold on to a chunk too
    // small for a sector.
    EXPECT_EQ(joint(SJ_LIN_FREE), 1000);
    sj->vtbl->GetChunk(sj, SJ_LIN_DATA, 1048, &ck);
    got.append(ck.data, 1048);
    sj->vtbl->PutChunk(sj, SJ_LIN_FREE, &ck);
    // 1000 + 1048 bytes make exactly one free sector, which lets the reader move from sector 3 to
    // 4.
    ASSERT_TRUE(serveUntil([&] { return stm->pos == 4; }));
    drain(sj, &got);
    EXPECT_TRUE(got == file.substr(0, 4 * 2048));
}

TEST_F(KdxStmcTest, EndOfStreamStallsUntilMovedAndCallsItsCallback)
{
    const std::string file = afs::pattern(8 * 2048, 4);
    // The ring has room for the whole file, so the stop at sector 3 can come from the end of
    // stream and not from a full ring.
    make(8 * 2048);
    bind(memName(file), 0, 8 * 2048);
    KDXSTM_SetEos(stm, 3);
    KDXSTM_Start(stm);
    ASSERT_TRUE(serveUntil([&] { return stm->pos == 3; }));
    for (int i = 0; i < 20; i++)
        KDXSTM_ExecFsPass();
    EXPECT_EQ(stm->pos, 3);
    EXPECT_EQ(KDXSTM_GetStat(stm), KDXSTM_STAT_READ);
    EXPECT_EQ(joint(SJ_LIN_DATA), 3 * 2048);

    // The callback runs whenever the position reaches the end of stream; here
    // it moves the end of stream on to the end of the range.
    struct Calls {
        KDXSTM_HANDLE stm;
        std::vector<int32_t> at;
    } calls{stm, {}};
    KDXSTM_EntryEosFunc(
        stm,
        [](void* obj) {
            Calls* c = static_cast<Calls*>(obj);
            c->at.push_back(c->stm->pos);
            KDXSTM_SetEos(c->stm, 8);
        },
        &calls);
    KDXSTM_SetEos(stm, 5);
    ASSERT_TRUE(serveUntil([&] { return KDXSTM_GetStat(stm) == KDXSTM_STAT_END; }));
    // The move to 5 gives the first call, which sets the end of stream to 8. The position reaches
    // 8 and gives the second call, where the range ends as well.
    EXPECT_EQ(calls.at, (std::vector<int32_t>{5, 8}));
    EXPECT_EQ(stm->pos, 8);
    std::string got;
    drain(sj, &got);
    EXPECT_TRUE(got == file);
}

TEST_F(KdxStmcTest, EmptyRangesEndAtOnce)
{
    const std::string empty = hostFile("empty.bin", "");
    const std::string four = afs::pattern(4 * 2048, 5);
    struct Case {
        std::string name;
        int32_t start;
        uint32_t bytes;
    } cases[] = {
        {empty, 0, KDXSTM_WHOLE_FILE},
        {memName(four), 10, 2 * 2048},
        {memName(four), 4, KDXSTM_WHOLE_FILE},
    };
    make(4 * 2048);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " from " + std::to_string(c.start));
        bind(c.name, c.start, c.bytes);
        EXPECT_EQ(KDXSTM_GetFileSct(stm), 0);
        EXPECT_EQ(KDXSTM_GetFileLen64(stm), 0);
        EXPECT_LE(stm->start_sct, 4);
        KDXSTM_Start(stm);
        // No pass runs between Start and this check: with nothing to read, the end is reported by
        // Start itself.
        EXPECT_EQ(KDXSTM_GetStat(stm), KDXSTM_STAT_END);
        KDXSTM_ReleaseFile(stm);
        EXPECT_EQ(KDXSTM_IsOpenedFile(stm), 0);
    }
    EXPECT_EQ(joint(SJ_LIN_DATA), 0);
}

TEST_F(KdxStmcTest, WholeFileBindTakesTheFileSize)
{
    const std::string file = afs::pattern(5000, 6);
    make(4 * 2048);
    bind(hostFile("odd.bin", file), 0, KDXSTM_WHOLE_FILE);
    EXPECT_EQ(KDXSTM_GetFileLen(stm), 5000);
    EXPECT_EQ(KDXSTM_GetFileSct(stm), 3);
    KDXSTM_SetEos(stm, -1);
    KDXSTM_Start(stm);
    ASSERT_TRUE(serveUntil([&] { return KDXSTM_GetStat(stm) == KDXSTM_STAT_END; }));
    std::string got;
    drain(sj, &got);
    // 5000 bytes round up to 3 sectors, or 6144 bytes. The joint receives whole sectors, so the
    // last 1144 bytes are padding and must be zero.
    ASSERT_EQ(got.size(), 3u * 2048);
    EXPECT_TRUE(got.substr(0, 5000) == file);
    EXPECT_EQ(got.find_first_not_of('\0', 5000), std::string::npos);
}

TEST_F(KdxStmcTest, RetryLimitDecidesWhenFailedReadsBecomeAnError)
{
    const std::string file = afs::pattern(4 * 2048, 8);
    FailDev::data = &file;
    struct Case {
        int32_t limit;
        int failures;
        // The limit counts failures that are forgiven: with 2, two failed reads still lead to END
        // and the third gives ERR. With -1 the reader does not give up.
        int32_t final_stat;
    } cases[] = {
        {0, 1, KDXSTM_STAT_ERR},
        {2, 2, KDXSTM_STAT_END},
        {2, 3, KDXSTM_STAT_ERR},
        {-1, 40, KDXSTM_STAT_END},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("limit " + std::to_string(c.limit) + ", failures " + std::to_string(c.failures));
        KDXT_SetNumRetry(c.limit);
        make(4 * 2048);
        bind("FAIL:x", 0, 4 * 2048);
        KDXSTM_SetEos(stm, -1);
        FailDev::fail_reads = c.failures;
        KDXSTM_Start(stm);
        ASSERT_TRUE(serveUntil([&] { return KDXSTM_GetStat(stm) != KDXSTM_STAT_READ; }));
        EXPECT_EQ(KDXSTM_GetStat(stm), c.final_stat);
        if (c.final_stat == KDXSTM_STAT_END) {
            std::string got;
            drain(sj, &got);
            EXPECT_TRUE(got == file);
            // A read that succeeds puts the error count back to zero.
            EXPECT_EQ(KDXSTM_GetNumErr(stm), 0);
        } else {
            // The failures are used up in the error cases, so the reader did not give up before
            // the limit was passed.
            EXPECT_EQ(FailDev::fail_reads, 0);
            EXPECT_EQ(joint(SJ_LIN_DATA), 0);
        }
        // Free and waiting bytes add up to the ring size, which shows that a failed read returned
        // its chunk.
        EXPECT_EQ(joint(SJ_LIN_FREE) + joint(SJ_LIN_DATA), 4 * 2048);
        release();
    }
}

TEST_F(KdxStmcTest, EndlessRetriesCountEveryFailure)
{
    const std::string file = afs::pattern(2 * 2048, 9);
    FailDev::data = &file;
    KDXT_SetNumRetry(-1);
    make(2 * 2048);
    bind("FAIL:x", 0, 2 * 2048);
    KDXSTM_SetEos(stm, -1);
    FailDev::fail_reads = 1000000;
    KDXSTM_Start(stm);
    // Status READ after 25 failures shows that the count goes on without turning into an error.
    ASSERT_TRUE(serveUntil([&] { return KDXSTM_GetNumErr(stm) >= 25; }));
    EXPECT_EQ(KDXSTM_GetStat(stm), KDXSTM_STAT_READ);
    FailDev::fail_reads = 0;
    ASSERT_TRUE(serveUntil([&] { return KDXSTM_GetStat(stm) == KDXSTM_STAT_END; }));
    EXPECT_EQ(KDXSTM_GetNumErr(stm), 0);
}

TEST_F(KdxStmcTest, ReadLimitAndStopsKeepTheJointWhole)
{
    const std::string file = afs::pattern(16 * 2048, 10);
    // The ring is as large as the file, so the reader can finish without draining and the byte
    // sums below stay simple.
    make(16 * 2048);
    bind(hostFile("limit.bin", file), 0, KDXSTM_WHOLE_FILE);
    KDXSTM_SetEos(stm, -1);
    KDXSTM_SetReqRdSize(stm, 1);
    // The second argument limits this start to 5 sectors, and the reader then reports END although
    // the file has 16.
    KDXSTM_Start2(stm, 5);
    ASSERT_TRUE(serveUntil([&] { return KDXSTM_GetStat(stm) == KDXSTM_STAT_END; }));
    EXPECT_EQ(stm->pos, 5);
    EXPECT_EQ(joint(SJ_LIN_DATA), 5 * 2048);

    // A stop, or a new start, while a host read is in flight gives back its chunk.
    KDXSTM_Start(stm);
    ASSERT_TRUE(serveUntil([&] { return KDXSTM_GetReadFlg(stm) == 1; }));
    KDXSTM_Stop(stm);
    EXPECT_EQ(KDXSTM_GetStat(stm), KDXSTM_STAT_STOP);
    EXPECT_EQ(joint(SJ_LIN_FREE) + joint(SJ_LIN_DATA), 16 * 2048);
    KDXSTM_Start(stm);
    ASSERT_TRUE(serveUntil([&] { return KDXSTM_GetReadFlg(stm) == 1; }));
    KDXSTM_Start(stm);
    EXPECT_EQ(joint(SJ_LIN_FREE) + joint(SJ_LIN_DATA), 16 * 2048);
    ASSERT_TRUE(serveUntil([&] { return KDXSTM_GetStat(stm) == KDXSTM_STAT_END; }));
    std::string got;
    drain(sj, &got);
    // The amount is not fixed, but it has to be whole sectors that match the start of the file. A
    // sector lost or repeated across the stop and restarts would break the match.
    EXPECT_EQ(got.size() % 2048, 0u);
    EXPECT_TRUE(got == file.substr(0, got.size()));
}

TEST_F(KdxStmcTest, OpenFailuresReportTheNameAndSetTheErrorState)
{
    struct Case {
        const char* name;
        const char* msg;
    } cases[] = {
        {"missing.bin", "E05072801 kdxstmf_stat_exec: can't open missing.bin"},
        {"MFS:zz", "E02110501 kdxstmf_stat_exec: can't open MFS:zz"},
    };
    make(2048);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        err.clear();
        KDXSTM_BindFileNw(stm, c.name, nullptr, 0, KDXSTM_WHOLE_FILE, 0);
        ASSERT_TRUE(serveUntil([&] { return KDXSTM_GetStat(stm) == KDXSTM_STAT_ERR; }));
        EXPECT_EQ(stm->bindreq, 0);
        EXPECT_EQ(KDXSTM_IsOpenedFile(stm), 0);
        EXPECT_GE(err.count(c.msg), 1u);
        // The next case waits for ERR again, so the reader is stopped first instead of carrying
        // this one over.
        KDXSTM_Stop(stm);
    }
}

TEST_F(KdxStmcTest, PoolsHoldTwentyFourRealTimeAndSixteenNormalReaders)
{
    std::vector<KDXSTM_HANDLE> made;
    for (int i = 0; i < 24; i++) {
        KDXSTM_HANDLE h = KDXSTM_Create(nullptr, 0);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->pool, 1);
        made.push_back(h);
    }
    // The second argument picks the pool: 0 and 255 belong to the 24 real-time readers, 256 and
    // 300 to the 16 normal ones. A full pool does not borrow from the other.
    EXPECT_EQ(KDXSTM_Create(nullptr, 255), nullptr);
    for (int i = 0; i < 16; i++) {
        KDXSTM_HANDLE h = KDXSTM_Create(nullptr, 256);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->pool, 0);
        made.push_back(h);
    }
    EXPECT_EQ(KDXSTM_Create(nullptr, 300), nullptr);
    KDXSTM_Destroy(made[3]);
    // The freed slot comes back as the same pointer, so made still lists each reader once for the
    // loop below.
    EXPECT_EQ(KDXSTM_Create(nullptr, 0), made[3]);
    for (KDXSTM_HANDLE h : made)
        KDXSTM_Destroy(h);
}

TEST_F(KdxStmcTest, ServerStepWithoutAJointOnlyCountsAnInternalError)
{
    const std::string file = afs::pattern(2048, 11);
    stm = KDXSTM_Create(nullptr, 0);
    ASSERT_NE(stm, nullptr);
    bind(memName(file), 0, 2048);
    KDXSTM_SetEos(stm, -1);
    // The counter may already hold errors from earlier work, so the test compares it with its
    // value before the step.
    int32_t before = KDXSTM_GetNumInternalErr();
    KDXSTM_Start(stm);
    KDXSTM_ExecServer();
    EXPECT_GT(KDXSTM_GetNumInternalErr(), before);
    EXPECT_EQ(KDXSTM_GetStat(stm), KDXSTM_STAT_READ);
}

}  // namespace
