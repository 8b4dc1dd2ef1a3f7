/*
 * Checks the player's control side: the states a handle passes through, its time values, its start
 * calls and its error reports. The tests start a handle and then advance it with server passes,
 * through pass, runUntil and serveUntil or by calling single servers directly, so they can stop at
 * a chosen moment and look at the state. Several tests start the same handle again without
 * stopping it, which also covers the change from one stream to the next. Error messages are looked
 * up in err by their full text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "middleware/kdx/kdx_fs.h"
#include "middleware/kdx/sj_mem.h"
#include "middleware/kdx/sj_rbf.h"
#include "tests/middleware/kdx_afs_writer.h"
#include "tests/middleware/kdxt_test_env.h"

namespace {

using namespace kdxtt;

class KdxtPlyTest : public KdxtEnv {};

// More than the 25 sectors read ahead of the header, so that in the first test it is the read
// limit that holds the reader back.
const int32_t kNsct = 32;

// The states a handle passes through, each noted once when it changes.
struct StateLog {
    // Repeats in a row collapse but a return to an earlier state is kept: 1 1 2 1 becomes 1 2 1. A
    // state that comes and goes between two calls of note is missed, so note has to run on each
    // pass.
    std::vector<int32_t> seen;
    void note(KDXT_HANDLE h)
    {
        int32_t s = KDXT_GetStat(h);
        if (seen.empty() || seen.back() != s)
            seen.push_back(s);
    }
};

TEST_F(KdxtPlyTest, StartByNameWaitsForAPassAndReadsOnlyTheFirstSectorsBeforeTheHeader)
{
    KdxShape sp;
    sp.nblk = 2000;  // 72000 bytes of data: 36 sectors
    Kdx k = MakeKdx(sp);
    // The file has to be longer than the limit under test, or the reader would stop at the end of
    // the file instead.
    ASSERT_GT(k.bytes.size(), 30u * 2048);
    std::string name = hostFile("long.kdx", k.bytes);
    KDXT_HANDLE h = create(2, kNsct);
    ASSERT_NE(h, nullptr);

    KDXT_StartFname(h, name.c_str());
    EXPECT_EQ(KDXT_GetStat(h), KDXT_STAT_HDRDEC);
    for (int i = 0; i < 50; i++)
        KDXT_ExecFsSvr();  // file passes alone start no reader
    EXPECT_EQ(KDXSTM_Tell(KDXT_GetStm(h)), 0);
    EXPECT_EQ(KDXT_GetStat(h), KDXT_STAT_HDRDEC);

    // One playback pass starts the reader; with no further playback pass the
    // header stays undecoded and the reader stops at the first-read limit.
    KDXT_ExecServer();
    // serveUntil is used here and not runUntil, since playback passes would decode the header and
    // lift the limit.
    ASSERT_TRUE(serveUntil([&] { return KDXSTM_Tell(KDXT_GetStm(h)) == KDXT_GetEosSct(); }));
    for (int i = 0; i < 200; i++)
        KDXT_ExecFsSvr();
    EXPECT_EQ(KDXSTM_Tell(KDXT_GetStm(h)), 25);
    EXPECT_EQ(KDXT_GetNumSctIbuf(h), 25);
    EXPECT_EQ(KDXT_GetStat(h), KDXT_STAT_HDRDEC);
    // Until the header is decoded the format values read as zero, so callers can tell that they
    // are not known yet.
    EXPECT_EQ(KDXT_GetNumSmpl(h), 0);
    EXPECT_EQ(KDXT_GetSfreq(h), 0);
    EXPECT_EQ(KDXT_GetNumChan(h), 0);

    ASSERT_TRUE(runUntil([&] { return KDXT_GetStat(h) >= KDXT_STAT_PREP; }));
    EXPECT_EQ(KDXT_GetNumSmpl(h), k.total);
    EXPECT_EQ(KDXT_GetSfreq(h), 48000);
    EXPECT_EQ(KDXT_GetNumChan(h), 2);
    EXPECT_EQ(KDXT_GetHdrLen(h), (int32_t)k.s.hdrlen);
    EXPECT_EQ(KDXT_GetFmtBps(h), 4);
    // Once the header is known the reader moves on past the first 25 sectors.
    ASSERT_TRUE(runUntil([&] { return KDXSTM_Tell(KDXT_GetStm(h)) > 25; }));
    KDXT_Stop(h);
    EXPECT_EQ(KDXT_GetStat(h), KDXT_STAT_STOP);
    EXPECT_TRUE(err.messages().empty());
}

TEST_F(KdxtPlyTest, StatesRunFromHeaderDecodeToPlayEndInOrderAndTimeNeverGoesNegative)
{
    KdxShape sp;
    sp.nblk = 400;
    Kdx k = MakeKdx(sp);
    std::string name = memName(k.bytes);
    KDXT_HANDLE h = create(2, kNsct);
    ASSERT_NE(h, nullptr);
    // The stream has 400 * 32 = 12800 samples, so this offset would push the time below zero
    // throughout playback if it were not held at 0.
    KDXT_SetTimeOfst(h, -1000000);
    StateLog log;
    // Noted before the start, so that the stopped state opens the list.
    log.note(h);
    KDXT_StartFname(h, name.c_str());
    bool negative = false;
    ASSERT_TRUE(runUntil([&] {
        log.note(h);
        // The starting values count as a failure themselves, so a call that leaves them unwritten
        // is caught.
        int32_t c = -1, s = 0;
        KDXT_GetTime(h, &c, &s);
        negative |= c < 0 || s <= 0;
        return KDXT_GetStat(h) == KDXT_STAT_PLAYEND;
    }));
    EXPECT_EQ(log.seen, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_FALSE(negative);
    EXPECT_EQ(KDXT_IsCompleted(h), 1);

    // At the end the time is the stream's length, less the offset.
    int32_t c = 0, s = 0;
    KDXT_SetTimeOfst(h, 0);
    KDXT_GetTime(h, &c, &s);
    EXPECT_EQ(c, k.total);
    EXPECT_EQ(s, 48000);
    // Hundredths of a second, rounded down: 12800 * 100 / 48000 gives 26.
    EXPECT_EQ(KDXT_GetTimeReal(h), k.total * 100 / 48000);
    KDXT_SetTimeOfst(h, -100);
    KDXT_GetTime(h, &c, &s);
    EXPECT_EQ(c, k.total - 100);
    // One sample more than the length would give -1, the nearest case to the boundary that needs
    // the limit at 0.
    KDXT_SetTimeOfst(h, -k.total - 1);
    KDXT_GetTime(h, &c, &s);
    EXPECT_EQ(c, 0);
    KDXT_Stop(h);
    KDXT_GetTime(h, &c, &s);
    EXPECT_EQ(c, 0);
    // A stopped handle reports a scale of 1, so dividing the count by the scale stays defined.
    EXPECT_EQ(s, 1);
}

TEST_F(KdxtPlyTest, VerticalBlankTimeCountsTicksAndEndsAtTheStreamLength)
{
    KdxShape sp;
    sp.nblk = 300;
    Kdx k = MakeKdx(sp);
    KDXT_HANDLE h = create(2, kNsct);
    ASSERT_NE(h, nullptr);
    // The scale is the number of time units in a second. With 100 units to a tick, 5994 stands for
    // 59.94 ticks a second and 5000 for 50.
    struct Case {
        int32_t mode, scale;
    } cases[] = {{1, 5994}, {2, 5000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        KDXT_SetTimeMode(c.mode);
        KDXT_StartMem2(h, k.s.bytes.data(), (int32_t)k.s.bytes.size());
        int32_t n = 0, scale = 0;
        KDXT_GetTime(h, &n, &scale);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(scale, c.scale);
        ASSERT_TRUE(runUntil([&] { return KDXT_GetStat(h) == KDXT_STAT_PLAYING; }));
        // Ticks count 100 each while they stay within 60 ms of the samples
        // played, else the time is taken from the samples again.
        KDXT_GetTime(h, &n, &scale);
        const int32_t t0 = n;
        KDXT_VsyncProc();
        KDXT_GetTime(h, &n, &scale);
        int32_t c0 = 0, r = 0;
        KDXT_GetTimeSfreq2(h, &c0, &r);
        const double smplMs = 1000.0 * c0 / r;
        // Allows the 60 ms of drift plus one tick, 16.7 ms in mode 1 and 20 ms in mode 2. The
        // earlier count t0 is there for the failure message.
        EXPECT_NEAR(1000.0 * n / scale, smplMs, 60.0 + 1000.0 * 100 / scale) << t0;
        ASSERT_TRUE(runUntil([&] { return KDXT_GetStat(h) == KDXT_STAT_PLAYEND; }));
        KDXT_GetTime(h, &n, &scale);
        // For 9600 samples the first term is 1198 in mode 1 and 1000 in mode 2. The product is
        // formed in 64 bits because in mode 1 it would pass the 32-bit range after about 7.5 s of
        // sound.
        EXPECT_EQ(n, (int32_t)((int64_t)k.total * c.scale / 48000) + h->tbase + 1);
        KDXT_SetTimeOfst(h, -1000000);
        KDXT_GetTime(h, &n, &scale);
        EXPECT_EQ(n, 0);
        // The handle is used again for the next mode, which expects to start from 0.
        KDXT_SetTimeOfst(h, 0);
    }
    // The time mode is set without a handle, so it is put back for whatever runs next.
    KDXT_SetTimeMode(0);
}

TEST_F(KdxtPlyTest, TwoChannelStreamOnAOneChannelHandleStops)
{
    Kdx k = MakeKdx(KdxShape{});
    KDXT_HANDLE h = create(1, kNsct);
    ASSERT_NE(h, nullptr);
    KDXT_StartMem2(h, k.s.bytes.data(), (int32_t)k.s.bytes.size());
    ASSERT_TRUE(runUntil([&] { return err.count("E9081001 kdxt_stat_decinfo: can't play this number of channels2 1") > 0; }));
    EXPECT_EQ(KDXT_GetStat(h), KDXT_STAT_STOP);
    // Further passes must not bring the stopped handle back to life.
    for (int i = 0; i < 20; i++)
        pass();
    EXPECT_EQ(KDXT_GetStat(h), KDXT_STAT_STOP);
}

TEST_F(KdxtPlyTest, StartMemIdxPlaysTheIndexedStreamAndANumberAtTheCountOnlyStops)
{
    KdxShape a, b;
    a.nch = b.nch = 1;
    a.nblk = 300;
    b.nblk = 500;
    Kdx ka = MakeKdx(a), kb = MakeKdx(b);
    // The table holds the stream count at byte 4 and the stream offsets at bytes 8 and 16,
    // big-endian and counted from the start of the table. Stream 0 follows at 24 and stream 1
    // directly after it.
    std::vector<uint8_t> idx(24, 0);
    kdxtest::PutBe32(idx, 4, 2);
    kdxtest::PutBe32(idx, 8, 24);
    kdxtest::PutBe32(idx, 16, (uint32_t)(24 + ka.s.bytes.size()));
    idx.insert(idx.end(), ka.s.bytes.begin(), ka.s.bytes.end());
    idx.insert(idx.end(), kb.s.bytes.begin(), kb.s.bytes.end());
    kdxtest::GuardedBytes mem(idx, idx.size());
    KDXT_HANDLE h = create(1, kNsct);
    ASSERT_NE(h, nullptr);

    KDXT_StartMemIdx(h, mem.data(), 1);
    ASSERT_TRUE(runUntil([&] { return KDXT_GetStat(h) >= KDXT_STAT_PREP; }));
    // The lengths differ, 9600 against 16000 samples, so the count shows which stream was picked.
    EXPECT_EQ(KDXT_GetNumSmpl(h), kb.total);
    // The numbers run from 0 to 1. A number equal to the count stops the handle that was
    // preparing, while the negative one further down is reported as a parameter error.
    KDXT_StartMemIdx(h, mem.data(), 2);
    EXPECT_EQ(KDXT_GetStat(h), KDXT_STAT_STOP);
    for (int i = 0; i < 20; i++)
        pass();
    EXPECT_EQ(KDXT_GetStat(h), KDXT_STAT_STOP);
    KDXT_StartMemIdx(h, mem.data(), 0);
    ASSERT_TRUE(runUntil([&] { return KDXT_GetStat(h) == KDXT_STAT_PLAYEND; }));
    EXPECT_EQ(KDXT_GetDecNumSmpl(h), ka.total);
    KDXT_StartMemIdx(h, mem.data(), -1);
    EXPECT_EQ(err.count("E02080810 kdxt_StartMemIdx: parameter error"), 1u);
}

TEST_F(KdxtPlyTest, WaitForPlayStartHoldsPrepareWithTheReadyFlagUntilCleared)
{
    Kdx k = MakeKdx(KdxShape{});
    KDXT_HANDLE h = create(2, kNsct);
    ASSERT_NE(h, nullptr);
    KDXT_SetWaitPlayStart(h, 1);
    KDXT_StartMem2(h, k.s.bytes.data(), (int32_t)k.s.bytes.size());
    EXPECT_EQ(KDXT_IsReadyPlayStart(h), 0);
    ASSERT_TRUE(runUntil([&] { return KDXT_IsReadyPlayStart(h) == 1; }));
    for (int i = 0; i < 100; i++)
        pass();
    // A hundred passes are far more than preparing takes, so it is the wait flag that holds the
    // handle here.
    EXPECT_EQ(KDXT_GetStat(h), KDXT_STAT_PREP);
    EXPECT_EQ(KDXT_IsReadyPlayStart(h), 1);
    KDXT_SetWaitPlayStart(h, 0);
    pass();
    EXPECT_EQ(KDXT_GetStat(h), KDXT_STAT_PLAYING);
}

TEST_F(KdxtPlyTest, StartMemNoDelayReturnsPlaying)
{
    Kdx k = MakeKdx(KdxShape{});
    KDXT_HANDLE h = create(2, kNsct);
    ASSERT_NE(h, nullptr);
    // The test makes no pass of its own, so the call itself has to carry the handle through header
    // decode and preparation before it returns.
    KDXT_StartMemNoDelay(h, k.s.bytes.data());
    EXPECT_EQ(KDXT_GetStat(h), KDXT_STAT_PLAYING);
    // A looping stream returns as soon as it plays, too.
    KdxShape lp;
    lp.lsblk = 100;
    lp.leblk = 600;
    Kdx kl = MakeKdx(lp);
    KDXT_StartMemNoDelay(h, kl.s.bytes.data());
    EXPECT_EQ(KDXT_GetStat(h), KDXT_STAT_PLAYING);
}

TEST_F(KdxtPlyTest, StartAfsPlaysAnEntryAndAMissingEntryReportsAndStaysStopped)
{
    KdxShape a, b;
    a.nblk = 100;
    b.nblk = 700;
    Kdx ka = MakeKdx(a), kb = MakeKdx(b);
    std::string arc = afs::build({ka.bytes, kb.bytes});
    std::string name = hostFile("music.afs", arc);
    std::vector<char> pt((size_t)KDXF_CalcPtinfoSize(2, 0));
    ASSERT_EQ(KDXF_LoadPartition(0, name.c_str(), (KDXF_PTINFO*)pt.data()), 0);
    KDXT_HANDLE h = create(2, kNsct);
    ASSERT_NE(h, nullptr);

    KDXT_StartAfs(h, 0, 1);
    EXPECT_EQ(KDXT_GetStat(h), KDXT_STAT_HDRDEC);
    ASSERT_TRUE(runUntil([&] { return KDXT_GetStat(h) == KDXT_STAT_PLAYEND; }));
    // Entry 1 has 700 blocks or 22400 samples and entry 0 has 3200, which tells the two apart.
    EXPECT_EQ(KDXT_GetNumSmpl(h), kb.total);
    EXPECT_EQ(KDXT_GetDecNumSmpl(h), kb.total);

    // The archive holds entries 0 and 1. The failed start also takes the handle out of its play
    // end state.
    KDXT_StartAfs(h, 0, 5);
    EXPECT_EQ(err.count("E8101202 kdxt_StartAfs: can't open 0 5"), 1u);
    EXPECT_EQ(KDXT_GetStat(h), KDXT_STAT_STOP);
}

TEST_F(KdxtPlyTest, ReadErrorPutsTheHandleInTheErrorStateUntilCleared)
{
    Kdx k = MakeKdx(KdxShape{});
    FailDev::data = &k.bytes;
    FailDev::fail_reads = 1000;
    // With no retries a failing read shows up as an error instead of being tried again.
    KDXT_SetNumRetry(0);
    KDXT_HANDLE h = create(2, kNsct);
    ASSERT_NE(h, nullptr);
    KDXT_StartFname(h, "FAIL:stream");
    ASSERT_TRUE(runUntil([&] { return KDXT_GetStat(h) == KDXT_STAT_ERROR; }));
    EXPECT_EQ(KDXT_GetErrCode(h), KDXT_ERR_READ);
    // The error state counts as completed, so a caller waiting for completion does not wait
    // forever.
    EXPECT_EQ(KDXT_IsCompleted(h), 1);
    KDXT_ClearErrCode(h);
    EXPECT_EQ(KDXT_GetErrCode(h), KDXT_ERR_NONE);

    // A name that cannot be found ends in the same state and code as a failed read, and it does so
    // during later passes, not in the start call.
    KDXT_StartFname(h, "missing.kdx");
    ASSERT_TRUE(runUntil([&] { return KDXT_GetStat(h) == KDXT_STAT_ERROR; }));
    EXPECT_EQ(KDXT_GetErrCode(h), KDXT_ERR_READ);
}

TEST_F(KdxtPlyTest, LoopInMemoryWhoseStartLiesBeyondTheDataReportsAndReadsNothingPastIt)
{
    KdxShape sp;
    sp.lsblk = 100;
    sp.leblk = 300;
    sp.nblk = 400;
    Kdx k = MakeKdx(sp);
    // The loop's byte offsets point past the end of the block handed over.
    kdxtest::PutBe32(k.s.bytes, 32, (uint32_t)(k.s.bytes.size() + 4096));
    kdxtest::PutBe32(k.s.bytes, 40, (uint32_t)(k.s.bytes.size() + 8192));
    // Built after the offsets are patched, so the block handed to the player carries them.
    kdxtest::GuardedBytes mem(k.s.bytes, k.s.bytes.size());
    KDXT_HANDLE h = create(2, kNsct);
    ASSERT_NE(h, nullptr);
    KDXT_StartMem2(h, mem.data(), mem.len());
    ASSERT_TRUE(runUntil([&] { return err.count("E8101201 kdxt_trap_entry: not enough data") > 0; }));
    // The loop is counted although its data could not be reached.
    EXPECT_EQ(KDXT_GetLpCnt(h), 1);
    for (int i = 0; i < 50; i++)
        pass();
    KDXT_Stop(h);
}

TEST_F(KdxtPlyTest, LoopEndSkipBeyondACallersJointReportsAndGoesOn)
{
    KdxShape sp;
    sp.lsblk = 50;
    sp.leblk = 250;
    sp.nblk = 250;
    sp.leAlign = 100;  // 1948 bytes of the loop end's sector would follow
    Kdx k = MakeKdx(sp);
    // The caller's joint ends with the loop end: no rest of its sector.
    kdxtest::GuardedBytes mem(k.s.bytes, (size_t)k.leo);
    SJ_HANDLE sj = SJMEM_Create((char*)mem.data(), mem.len());
    ASSERT_NE(sj, nullptr);
    KDXT_HANDLE h = create(2, kNsct);
    ASSERT_NE(h, nullptr);
    KDXT_StartSj(h, sj);
    EXPECT_EQ(KDXT_GetLnkSw(h), 1);
    ASSERT_TRUE(runUntil([&] { return err.count("E8101201 kdxt_trap_entry: not enough data") > 0; }));
    EXPECT_EQ(KDXT_GetLpCnt(h), 1);
    KDXT_Stop(h);
    SJMEM_Destroy(sj);
}

TEST_F(KdxtPlyTest, StartParameterErrorsReportAndLeaveTheHandleStopped)
{
    KDXT_HANDLE h = create(1, kNsct);
    ASSERT_NE(h, nullptr);
    struct Case {
        std::function<void()> call;
        const char* msg;
    } cases[] = {
        {[&] { KDXT_StartFname(h, nullptr); }, "E02080807 kdxt_StartFnameRange: parameter error"},
        {[&] { KDXT_StartFname(nullptr, "x"); }, "E02080807 kdxt_StartFnameRange: parameter error"},
        {[&] { KDXT_StartAfs(nullptr, 0, 0); }, "E02080811 kdxt_StartAfs: parameter error"},
        {[&] { KDXT_StartMem2(h, nullptr, 10); }, "E02080809 kdxt_StartMem2: parameter error"},
        {[&] { KDXT_StartMem2(h, (void*)"x", -1); }, "E02080809 kdxt_StartMem2: parameter error"},
        {[&] { KDXT_StartSj(h, nullptr); }, "E02080812 kdxt_StartSj: parameter error"},
        {[&] { KDXT_Stop(nullptr); }, "E02080813 kdxt_Stop: parameter error"},
        {[&] { KDXT_SetLpFlg(nullptr, 0); }, "E02080828 kdxt_SetLpFlg: parameter error"},
        {[&] { KDXT_ExecHndl(nullptr); }, "E02080842 kdxt_ExecHndl: parameter error"},
        {[&] {
             int32_t c;
             KDXT_GetTime(h, &c, nullptr);
         },
         "E02080815 kdxt_GetTime: parameter error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msg);
        // Two cases share one message, so the log is emptied to make the count of 1 belong to this
        // call alone.
        err.clear();
        c.call();
        EXPECT_EQ(err.count(c.msg), 1u);
        // The handle is looked at even when the call was given a null one: a rejected call must
        // leave it as it was.
        EXPECT_EQ(KDXT_GetStat(h), KDXT_STAT_STOP);
    }
}

struct RcvrCase {
    const char* name;
    int32_t mode;
    int32_t stat;     // after the checks
    int32_t errcode;
};

class KdxtRcvrTest : public KdxtPlyTest, public ::testing::WithParamInterface<RcvrCase> {};

// An input that stays empty during header decode counts as starvation after
// 20 checks per server pass second; recovery then acts by its mode.
TEST_P(KdxtRcvrTest, StarvedInputIsRecoveredByTheMode)
{
    const RcvrCase& rc = GetParam();
    std::vector<char> buf(4096);
    // Nothing is ever written to this joint, which keeps the input empty for the whole test.
    SJ_HANDLE sj = SJRBF_Create(buf.data(), 4096, 0);
    ASSERT_NE(sj, nullptr);
    KDXT_HANDLE h = create(1, 2);
    ASSERT_NE(h, nullptr);
    KDXT_SetAutoRcvr(h, rc.mode);
    KDXT_StartSj(h, sj);
    // 600 checks are still tolerated, and the one after the loop is the first to act. The checks
    // are called directly, so no other server work gets in between.
    for (int i = 0; i < 30 * 20; i++)
        KDXT_ExecErrChk(h);
    EXPECT_EQ(KDXT_GetErrCode(h), 0);
    EXPECT_EQ(KDXT_GetStat(h), KDXT_STAT_HDRDEC);
    KDXT_ExecErrChk(h);
    EXPECT_EQ(KDXT_GetStat(h), rc.stat);
    EXPECT_EQ(KDXT_GetErrCode(h), rc.errcode);
    // Without recovery the counter stands at 601 and the error stays; stopping or replaying sets
    // it back to 0.
    EXPECT_EQ(h->shortcnt, rc.mode == KDXT_RCVR_NONE ? 30 * 20 + 1 : 0);
    KDXT_Stop(h);
    SJRBF_Destroy(sj);
}

INSTANTIATE_TEST_SUITE_P(Modes, KdxtRcvrTest,
                         ::testing::Values(RcvrCase{"NoneKeepsTheError", KDXT_RCVR_NONE, KDXT_STAT_HDRDEC, KDXT_ERR_READ},
                                           RcvrCase{"Stop", KDXT_RCVR_STOP, KDXT_STAT_STOP, KDXT_ERR_NONE},
                                           RcvrCase{"Replay", KDXT_RCVR_REPLAY, KDXT_STAT_HDRDEC, KDXT_ERR_NONE}),
                         [](const ::testing::TestParamInfo<RcvrCase>& i) { return std::string(i.param.name); });

TEST_F(KdxtPlyTest, LongFileNameIsCutToTheBuffer)
{
    KDXT_HANDLE h = create(1, 1);
    ASSERT_NE(h, nullptr);
    std::string longName(400, 'a');
    KDXT_StartFname(h, longName.c_str());
    EXPECT_EQ(strlen(h->fname), 255u);
    // The name buffer, 255 characters and the terminator, has to lie within the work area of the
    // handle created last.
    EXPECT_LE(h->fname + 256, works.back().data() + works.back().size());
    KDXT_Stop(h);
}

}  // namespace
