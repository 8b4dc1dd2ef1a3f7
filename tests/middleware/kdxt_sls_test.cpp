/*
 * Tests seamless play, where a controller feeds queued files to one handle as a single continuous
 * stream. Files are queued with the entry calls and then started with KDXT_StartSeamless, or
 * queued and started in one call by the looping variants. The captured output is compared with the
 * decodes joined end to end, first for an unbroken run and in one test also for stray samples. The
 * last test checks that rejected calls leave a running queue alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "middleware/kdx/kdx_fs.h"
#include "middleware/kdx/kdxt_sls.h"
#include "tests/middleware/kdx_afs_writer.h"
#include "tests/middleware/kdxt_test_env.h"

// Seamless play on the captured output: the front pair of a stereo stream at
// 48000 Hz carries the decoded samples unchanged, so files played back to
// back must show up as one unbroken run of their decodes.

namespace {

using namespace kdxtt;

class KdxtSlsTest : public KdxtEnv {
protected:
    KdxtSlsTest() { driven_ = true; }

    // A failed ASSERT returns from this helper and not from the test, which then still compares
    // what was captured.
    void playToEnd(KDXT_HANDLE h) { ASSERT_TRUE(playOut(h)); }

    const int32_t nsct = 16;
};

TEST_F(KdxtSlsTest, ThreeQueuedFilesPlayBackToBackWithoutAGap)
{
    // Three different tones, so a file that is repeated, skipped or out of order cannot match the
    // joined decode.
    Kdx a = Tone(440.0, 500), b = Tone(660.0, 700), c = Tone(990.0, 300);
    std::string na = hostFile("a.kdx", a.bytes), nb = hostFile("b.kdx", b.bytes), nc = memName(c.bytes);
    KDXT_HANDLE h = create(2, nsct);
    ASSERT_NE(h, nullptr);
    KDXT_EntryFname(h, na.c_str());
    KDXT_EntryFname(h, nb.c_str());
    KDXT_EntryFname(h, nc.c_str());
    EXPECT_EQ(KDXT_GetNumFiles(h), 3);
    KDXT_StartSeamless(h);
    playToEnd(h);
    testenv::WavData w = takeCapture();
    for (int ch = 0; ch < 2; ch++) {
        SCOPED_TRACE(ch);
        std::vector<int16_t> want = Concat({&a, &b, &c}, ch);
        // The run shows that nothing is missing at the joins; the stray check below adds that
        // nothing foreign was played around it.
        EXPECT_EQ(UnbrokenRun(w.ch[(size_t)ch], want), want.size());
        EXPECT_EQ(MatchWithGaps(w.ch[(size_t)ch], want).stray, 0u);
    }
    EXPECT_TRUE(err.messages().empty());
}

TEST_F(KdxtSlsTest, EntryQueuedWhileTheControllerWaitsFollowsWithoutAGap)
{
    Kdx a = Tone(440.0, 1500), b = Tone(880.0, 400);
    std::string na = hostFile("a.kdx", a.bytes), nb = hostFile("b.kdx", b.bytes);
    KDXT_HANDLE h = create(2, nsct);
    ASSERT_NE(h, nullptr);
    KDXT_EntryFname(h, na.c_str());
    KDXT_StartSeamless(h);
    // The first file has been read whole but not yet played out.
    ASSERT_TRUE(runUntil([&] { return LSC_GetStat(h->lsc) == LSC_STAT_WAIT && KDXT_GetStat(h) == KDXT_STAT_PLAYING; }));
    // Sound must still be buffered at this point, or a gap would be unavoidable however quickly
    // the next file is read.
    ASSERT_GT(KDXT_GetNumSctIbuf(h), 0);
    KDXT_EntryFname(h, nb.c_str());
    // No pass lies between the entry and this check, so the entry call itself sets the waiting
    // controller to work again.
    EXPECT_EQ(LSC_GetStat(h->lsc), LSC_STAT_EXEC);
    playToEnd(h);
    testenv::WavData w = takeCapture();
    std::vector<int16_t> want = Concat({&a, &b}, 0);
    EXPECT_EQ(UnbrokenRun(w.ch[0], want), want.size());
}

enum class LoopSrc { Fname, Afs };

class KdxtSlsLoopTest : public KdxtSlsTest, public ::testing::WithParamInterface<LoopSrc> {};

TEST_P(KdxtSlsLoopTest, OneFileRepeatsWithoutAGap)
{
    Kdx a = Tone(550.0, 600);
    // Kept outside the branch, because the partition is read for as long as the entry repeats.
    std::vector<char> pt;
    KDXT_HANDLE h = create(2, nsct);
    ASSERT_NE(h, nullptr);
    std::string name;
    if (GetParam() == LoopSrc::Fname) {
        name = hostFile("loop.kdx", a.bytes);
        KDXT_StartFnameLp(h, name.c_str());
    } else {
        name = hostFile("loop.afs", afs::build({afs::pattern(3000, 7), a.bytes}));
        pt.resize((size_t)KDXF_CalcPtinfoSize(2, 0));
        ASSERT_EQ(KDXF_LoadPartition(0, name.c_str(), (KDXF_PTINFO*)pt.data()), 0);
        KDXT_StartAfsLp(h, 0, 1);
    }
    ASSERT_TRUE(runUntil([&] {
        int32_t cnt = 0, sc = 1;
        KDXT_GetTime(h, &cnt, &sc);
        // The time runs on across the repeats, so passing four lengths means that the fifth round
        // has begun.
        return cnt > 4 * a.total;
    }, 200000));
    EXPECT_EQ(KDXT_GetStat(h), KDXT_STAT_PLAYING);
    KDXT_Stop(h);
    ASSERT_TRUE(runPeriods(10));
    testenv::WavData w = takeCapture();
    // Six copies, more than the stream had played when the wait ended, so the expectation does not
    // run out first.
    std::vector<int16_t> want = Concat({&a, &a, &a, &a, &a, &a}, 1);
    // A run of three lengths takes in at least two joins. It is less than the four waited for,
    // which leaves room for samples cut off by Stop.
    EXPECT_GE(UnbrokenRun(w.ch[1], want), (size_t)(3 * a.total));
    EXPECT_TRUE(err.messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Sources, KdxtSlsLoopTest, ::testing::Values(LoopSrc::Fname, LoopSrc::Afs));

TEST_F(KdxtSlsTest, BadRequestsReportAndChangeNothing)
{
    Kdx a = Tone(440.0, 1500);
    std::string name = hostFile("arc.afs", afs::build({a.bytes}));
    std::vector<char> pt((size_t)KDXF_CalcPtinfoSize(1, 0));
    ASSERT_EQ(KDXF_LoadPartition(0, name.c_str(), (KDXF_PTINFO*)pt.data()), 0);
    KDXT_HANDLE h = create(2, nsct);
    ASSERT_NE(h, nullptr);
    KDXT_EntryAfs(h, 0, 0);
    KDXT_EntryAfs(h, 0, 0);
    KDXT_SetSeamlessLp(h, 1);
    KDXT_StartSeamless(h);
    ASSERT_TRUE(runUntil([&] { return KDXT_GetStat(h) == KDXT_STAT_PLAYING; }));
    // Nothing below makes a server pass until Stop, so this number can change only through the
    // calls under test.
    const int32_t files = KDXT_GetNumFiles(h);
    EXPECT_GE(files, 1);

    // Only partition 0 has been loaded.
    KDXT_StartAfsLp(h, 1, 0);
    EXPECT_EQ(err.count("E0405100 kdxt_StartAfsLp: parameter error"), 1u);
    KDXT_StartAfsLp(h, 0, -1);
    EXPECT_EQ(err.count("E0405100 kdxt_StartAfsLp: parameter error"), 2u);
    KDXT_StartAfsLp(h, 0, 65536);  // passes its own check; the look-up fails
    EXPECT_EQ(err.count("E0405100 kdxt_StartAfsLp: parameter error"), 2u);
    EXPECT_EQ(err.count("E0071301 kdxt_EntryAfs: can't entry 0 65536"), 1u);
    KDXT_EntryAfs(h, 0, 5);
    EXPECT_EQ(err.count("E0071301 kdxt_EntryAfs: can't entry 0 5"), 1u);
    // While the queue is playing, the reset has no effect: count, state and controller stay as
    // they were.
    KDXT_ResetEntry(h);
    EXPECT_EQ(KDXT_GetNumFiles(h), files);
    EXPECT_EQ(KDXT_GetStat(h), KDXT_STAT_PLAYING);
    EXPECT_EQ(LSC_GetStat(h->lsc), LSC_STAT_EXEC);

    // Once stopped the queue can be cleared.
    KDXT_Stop(h);
    KDXT_EntryAfs(h, 0, 0);
    // The count is 1 and not 3, so Stop had already emptied the queue of the two earlier entries.
    EXPECT_EQ(KDXT_GetNumFiles(h), 1);
    KDXT_ResetEntry(h);
    EXPECT_EQ(KDXT_GetNumFiles(h), 0);

    KDXT_StartSeamless(nullptr);
    KDXT_EntryFname(nullptr, "x");
    EXPECT_EQ(KDXT_GetNumFiles(nullptr), -1);
    KDXT_StartFnameLp(h, nullptr);
    EXPECT_EQ(err.count("E02080850 kdxt_StartSeamless: parameter error"), 1u);
    EXPECT_EQ(err.count("E02080848 kdxt_EntryFnameRange: parameter error"), 1u);
    EXPECT_EQ(err.count("E02080854 kdxt_GetNumFiles: parameter error"), 1u);
    EXPECT_EQ(err.count("E02080852 kdxt_StartFnameRangeLp: parameter error"), 1u);
    takeCapture();
}

}  // namespace
