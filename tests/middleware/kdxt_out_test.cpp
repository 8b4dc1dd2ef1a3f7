/*
 * Plays generated streams through to the output and compares the captured samples with the
 * expected decode. Each test builds its bytes with MakeKdx, starts a handle on them, advances
 * playback with playOut, runUntil or runPeriods, and then reads the result with takeCapture.
 * Position, loop count and error messages are checked beside the samples. Where a loop count feeds
 * Expected, it is read from the handle late in the test, so the expectation follows what was
 * really played.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "middleware/kdx/kdx_fs.h"
#include "middleware/kdx/sj_mem.h"
#include "tests/middleware/kdx_afs_writer.h"
#include "tests/middleware/kdx_pcm_test_helpers.h"
#include "tests/middleware/kdxt_test_env.h"

// The test runs the output and captures every pull; a stereo stream at 48000 Hz
// reaches the front pair unconverted and at full gain (stream pans -15 and
// +15), so the capture can be held against the decoded samples exactly.

namespace {

using namespace kdxtt;

class KdxtOutTest : public KdxtEnv {
protected:
    // Set in the constructor, so the flag is already in place when gtest calls SetUp.
    KdxtOutTest() { driven_ = true; }

    // Both front channels against the decoded stream.
    void expectCapture(const testenv::WavData& w, const Kdx& k, int loops, bool tail, bool complete = true)
    {
        for (int c = 0; c < 2; c++) {
            SCOPED_TRACE(c);
            std::vector<int16_t> want = Expected(k, c, loops, tail);
            Match m = MatchWithGaps(w.ch[(size_t)c], want);
            // A stray sample fails the test even for a partial capture; the matched count has to
            // reach the full expectation only when complete is true.
            EXPECT_EQ(m.stray, 0u) << "first stray sample at " << m.firstStray;
            if (complete) {
                EXPECT_EQ(m.matched, want.size());
            }
        }
    }

    const int32_t nsct = 16;
};

// Host and Mem both start by name, one through hostFile and the other through memName. Memory
// passes the bare stream bytes by pointer, and Joint wraps the bytes in a joint that the test
// itself creates and destroys.
enum class Src { Host, Mem, Afs, Memory, Joint };

struct OneShotCase {
    const char* name;
    Src src;
};

class KdxtOneShotTest : public KdxtOutTest, public ::testing::WithParamInterface<OneShotCase> {};

TEST_P(KdxtOneShotTest, StreamArrivesCompleteAndInOrder)
{
    KdxShape sp;
    sp.nblk = 1200;
    Kdx k = MakeKdx(sp);
    KDXT_HANDLE h = create(2, nsct);
    ASSERT_NE(h, nullptr);
    // The partition table and the joint are declared ahead of the switch because both must live
    // until playback has ended, not just to the end of their case.
    std::vector<char> pt;
    SJ_HANDLE sj = nullptr;
    std::string name;
    switch (GetParam().src) {
    case Src::Host:
        name = hostFile("one.kdx", k.bytes);
        KDXT_StartFname(h, name.c_str());
        break;
    case Src::Mem:
        name = memName(k.bytes);
        KDXT_StartFname(h, name.c_str());
        break;
    case Src::Afs: {
        // Entry 0 is 5000 bytes of filler, so the stream in entry 1 does not sit first in the
        // archive and playing the wrong entry would show.
        name = hostFile("one.afs", afs::build({afs::pattern(5000, 1), k.bytes}));
        pt.resize((size_t)KDXF_CalcPtinfoSize(2, 0));
        ASSERT_EQ(KDXF_LoadPartition(0, name.c_str(), (KDXF_PTINFO*)pt.data()), 0);
        KDXT_StartAfs(h, 0, 1);
        break;
    }
    case Src::Memory:
        KDXT_StartMem2(h, k.s.bytes.data(), (int32_t)k.s.bytes.size());
        break;
    case Src::Joint:
        sj = SJMEM_Create(k.bytes.data(), (int32_t)k.bytes.size());
        ASSERT_NE(sj, nullptr);
        KDXT_StartSj(h, sj);
        break;
    }
    ASSERT_TRUE(playOut(h));
    int32_t c = 0, s = 0;
    KDXT_GetTime(h, &c, &s);
    EXPECT_EQ(c, k.total);
    testenv::WavData w = takeCapture();
    expectCapture(w, k, 0, false, true);
    // The handle was started on this joint in the Joint case, so it is stopped before the joint is
    // destroyed.
    KDXT_Stop(h);
    if (sj)
        SJMEM_Destroy(sj);
    EXPECT_TRUE(err.messages().empty());
}

// The name of each case becomes the end of its test name, so gtest needs it to be unique and free
// of spaces.
INSTANTIATE_TEST_SUITE_P(Sources, KdxtOneShotTest,
                         ::testing::Values(OneShotCase{"HostFile", Src::Host}, OneShotCase{"MemoryFile", Src::Mem},
                                           OneShotCase{"AfsEntry", Src::Afs}, OneShotCase{"Memory", Src::Memory},
                                           OneShotCase{"CallersJoint", Src::Joint}),
                         [](const ::testing::TestParamInfo<OneShotCase>& i) { return std::string(i.param.name); });

TEST_F(KdxtOutTest, StreamAt44100HzArrivesConvertedTo48000Hz)
{
    KdxShape sp;
    sp.nch = 1;
    sp.rate = 44100;
    sp.nblk = 1378;  // 44096 samples, just under a second
    sp.freq0 = 1000.0;
    Kdx k = MakeKdx(sp);
    KDXT_HANDLE h = create(1, nsct);
    ASSERT_NE(h, nullptr);
    KDXT_SetOutPan(h, 0, -15);
    // The string from memName is a temporary that dies with this statement; the handle goes on
    // with its own copy in fname.
    KDXT_StartFname(h, memName(k.bytes).c_str());
    ASSERT_TRUE(playOut(h));
    testenv::WavData w = takeCapture();

    // The tone's samples, without the silence around and between them.
    std::vector<int16_t> got;
    for (int16_t v : w.ch[0])
        if (v != 0)
            got.push_back(v);
    // 44096 samples become about 47996 after conversion. The tolerance is about 304 samples,
    // because the filter above also drops samples of the tone that happen to be zero.
    const double want = (double)k.total * 48000.0 / 44100.0;
    EXPECT_NEAR((double)got.size(), want, want * 0.005 + 64);
    for (int16_t v : w.ch[1])
        ASSERT_EQ(v, 0);
    // 1000 Hz after conversion, at the level the encoder gave it.
    ASSERT_GT(got.size(), 40000u);
    // Skips 2400 samples, 50 ms at 48000 Hz, to leave the onset behind. The 38400 samples measured
    // from there are 0.8 s, or 800 periods of the tone.
    const int16_t* mid = got.data() + 2400;
    EXPECT_NEAR(PcmPeakFreq(mid, 38400, 48000.0, 980.0, 1020.0, 1.0), 1000.0, 1.0);
    EXPECT_NEAR(PcmToneLevel(mid, 38400, 1000.0, 48000.0), 8000.0, 400.0);
}

// One header loop, given in blocks. lsAlign and leAlign are the remainders that the byte offsets
// of loop start and loop end must have within a 2048-byte sector.
struct LoopCase {
    const char* name;
    Src src;
    int32_t lsblk, leblk, nblk;
    int32_t lsAlign, leAlign;  // -1: wherever the blocks fall
};

class KdxtLoopTest : public KdxtOutTest, public ::testing::WithParamInterface<LoopCase> {};

// The stream plays to the loop end, then the loop again and again; every join
// continues the loop start exactly.
TEST_P(KdxtLoopTest, HeaderLoopPlaysSeamlessly)
{
    const LoopCase& lc = GetParam();
    KdxShape sp;
    sp.lsblk = lc.lsblk;
    sp.leblk = lc.leblk;
    sp.nblk = lc.nblk;
    sp.lsAlign = lc.lsAlign;
    sp.leAlign = lc.leAlign;
    Kdx k = MakeKdx(sp);
    if (lc.lsAlign >= 0) {
        ASSERT_EQ(k.lso % 2048, lc.lsAlign);
    }
    if (lc.leAlign >= 0) {
        ASSERT_EQ(k.leo % 2048, lc.leAlign);
    }
    KDXT_HANDLE h = create(2, nsct);
    ASSERT_NE(h, nullptr);
    if (lc.src == Src::Memory)
        KDXT_StartMem2(h, k.s.bytes.data(), (int32_t)k.s.bytes.size());
    else
        KDXT_StartFname(h, (lc.src == Src::Host ? hostFile("loop.kdx", k.bytes) : memName(k.bytes)).c_str());
    ASSERT_TRUE(runUntil([&] { return KDXT_GetLpCnt(h) >= 3; }, 200000));
    // The skip covers the rest of the loop end's sector: a remainder of 100 gives 1948, and a
    // remainder of 0 gives 0 through the outer modulo. A stream in memory has no skip.
    EXPECT_EQ(h->lpskip, lc.src == Src::Memory ? 0 : (2048 - k.leo % 2048) % 2048);
    int32_t st = 0, en = 0;
    KDXT_GetLpInfo(h, &st, &en);
    EXPECT_EQ(st, k.ls);
    EXPECT_EQ(en, k.le);
    // Let the output take the third loop's join before stopping.
    ASSERT_TRUE(runPeriods(30));
    // Read again here because further loops may have been joined during the 30 periods; the value
    // from the wait above could make the expectation too short.
    const int32_t loops = KDXT_GetLpCnt(h);
    KDXT_Stop(h);
    ASSERT_TRUE(runPeriods(30));
    testenv::WavData w = takeCapture();
    for (int c = 0; c < 2; c++) {
        SCOPED_TRACE(c);
        std::vector<int16_t> want = Expected(k, c, loops);
        Match m = MatchWithGaps(w.ch[(size_t)c], want);
        EXPECT_EQ(m.stray, 0u) << "first stray sample at " << m.firstStray << " of " << w.frames();
        // Stop cuts the stream at an arbitrary point, so the check is a minimum: the first pass up
        // to the loop end plus two more passes of the loop.
        EXPECT_GE(m.matched, (size_t)(k.le + 2 * (k.le - k.ls)));
    }
    EXPECT_TRUE(err.messages().empty());
}

// In LongLoopBothOnSectors the loop is 1024 stereo blocks of 36 bytes, 36864 bytes or exactly 18
// sectors, which is what lets both of its ends fall on sector boundaries.
INSTANTIATE_TEST_SUITE_P(
    LoopPoints, KdxtLoopTest,
    ::testing::Values(
        // Loops that end inside the first 25 sectors read before the header.
        LoopCase{"ShortLoopOffSectors", Src::Mem, 40, 230, 400, 1000, -1},
        LoopCase{"ShortLoopStartOnSector", Src::Mem, 40, 230, 400, 0, -1},
        LoopCase{"ShortLoopEndOnSector", Src::Host, 40, 230, 400, -1, 0},
        // Loops whose end lies beyond them.
        LoopCase{"LongLoopOffSectors", Src::Host, 300, 1700, 2000, 1234, -1},
        LoopCase{"LongLoopBothOnSectors", Src::Mem, 300, 1324, 2000, 0, 0},
        LoopCase{"LoopInMemory", Src::Memory, 100, 700, 900, -1, -1}),
    [](const ::testing::TestParamInfo<LoopCase>& i) { return std::string(i.param.name); });

TEST_F(KdxtOutTest, ClearingTheLoopFlagPlaysOnToTheEnd)
{
    KdxShape sp;
    sp.lsblk = 200;
    sp.leblk = 700;
    sp.nblk = 1000;
    sp.lsAlign = 300;
    Kdx k = MakeKdx(sp);
    KDXT_HANDLE h = create(2, nsct);
    ASSERT_NE(h, nullptr);
    KDXT_StartFname(h, hostFile("tail.kdx", k.bytes).c_str());
    ASSERT_TRUE(runUntil([&] { return KDXT_GetLpCnt(h) >= 2; }, 200000));
    KDXT_SetLpFlg(h, 0);
    ASSERT_TRUE(playOut(h));
    // Taken after the end, since another loop may still have been joined while the flag was being
    // cleared.
    const int32_t loops = KDXT_GetLpCnt(h);
    EXPECT_GE(loops, 2);
    int32_t c = 0, s = 0;
    KDXT_GetTime(h, &c, &s);
    // The time ends at the stream's length although the loop was played several times.
    EXPECT_EQ(c, k.total);
    testenv::WavData w = takeCapture();
    expectCapture(w, k, loops, true, true);
    EXPECT_TRUE(err.messages().empty());
}

TEST_F(KdxtOutTest, StopEndsTheOutputAtOnce)
{
    KdxShape sp;
    sp.nblk = 4500;  // three seconds
    Kdx k = MakeKdx(sp);
    KDXT_HANDLE h = create(2, nsct);
    ASSERT_NE(h, nullptr);
    KDXT_StartFname(h, memName(k.bytes).c_str());
    // 24000 samples are half a second of the three, so the silence checked below cannot come from
    // the stream running out.
    ASSERT_TRUE(runUntil([&] { return KDXT_GetDecNumSmpl(h) >= 24000; }));
    KDXT_Stop(h);
    // The decode count at the stop is the upper bound for what may have reached the output.
    const size_t decoded = (size_t)KDXT_GetDecNumSmpl(h);
    EXPECT_EQ(KDXT_GetStat(h), KDXT_STAT_STOP);
    ASSERT_TRUE(runPeriods(90));
    testenv::WavData w = takeCapture();
    std::vector<int16_t> want = Expected(k, 0, 0);
    Match m = MatchWithGaps(w.ch[0], want);
    EXPECT_EQ(m.stray, 0u);
    EXPECT_GT(m.matched, 0u);
    EXPECT_LE(m.matched, decoded);
    // Over a second of silence follows where the stream would have gone on.
    EXPECT_GT(w.frames() - m.lastMatch, 48000u);
}

TEST_F(KdxtOutTest, PauseHoldsTheSamplePosition)
{
    KdxShape sp;
    sp.nblk = 2000;
    Kdx k = MakeKdx(sp);
    KDXT_HANDLE h = create(2, nsct);
    ASSERT_NE(h, nullptr);
    KDXT_StartMem2(h, k.s.bytes.data(), (int32_t)k.s.bytes.size());
    ASSERT_TRUE(runUntil([&] { return KDXT_GetStat(h) == KDXT_STAT_PLAYING && KDXT_GetDecNumSmpl(h) > 20000; }));
    KDXT_Pause(h, 1);
    EXPECT_EQ(KDXT_GetStatPause(h), 1);
    // Gives the pause ten periods to settle before the reference position is taken.
    ASSERT_TRUE(runPeriods(10));
    int32_t c0 = 0, c1 = 0, s = 0;
    KDXT_GetTime(h, &c0, &s);
    ASSERT_TRUE(runPeriods(60));
    KDXT_GetTime(h, &c1, &s);
    EXPECT_EQ(c1, c0);
    KDXT_Pause(h, 0);
    ASSERT_TRUE(playOut(h));
    testenv::WavData w = takeCapture();
    expectCapture(w, k, 0, false, true);
    // The pause shows as one long silence inside the stream.
    const std::vector<int16_t>& x = w.ch[0];
    // Trims the silence before and after the stream, so that the search below sees the inside
    // alone.
    size_t first = 0, last = x.size();
    while (first < last && x[first] == 0)
        first++;
    while (last > first && x[last - 1] == 0)
        last--;
    size_t run = 0, longest = 0;
    for (size_t i = first; i < last; i++) {
        // A nonzero sample resets the run: 5 0 0 7 0 3 has a longest run of 2. Single zeros within
        // the tone therefore do not add up.
        run = x[i] == 0 ? run + 1 : 0;
        longest = run > longest ? run : longest;
    }
    // 30000 samples are 0.625 s at 48000 Hz.
    EXPECT_GT(longest, 30000u);
}

TEST_F(KdxtOutTest, LinkedStreamsInOneJointPlayBackToBackWithTheirTimeSummed)
{
    KdxShape a, b;
    a.nblk = 500;
    b.nblk = 900;
    b.freq0 = 660.0;
    Kdx ka = MakeKdx(a), kb = MakeKdx(b);
    // The 1000 zero bytes between the streams must be passed over without being heard and without
    // ending playback.
    std::string joined = ka.bytes + std::string(1000, '\0') + kb.bytes;
    SJ_HANDLE sj = SJMEM_Create(joined.data(), (int32_t)joined.size());
    ASSERT_NE(sj, nullptr);
    KDXT_HANDLE h = create(2, nsct);
    ASSERT_NE(h, nullptr);
    KDXT_StartSj(h, sj);
    ASSERT_TRUE(playOut(h));
    int32_t c = 0, s = 0;
    KDXT_GetTime(h, &c, &s);
    EXPECT_EQ(c, ka.total + kb.total);
    // The sample count belongs to the current stream, here 900 blocks or 28800 samples, while the
    // time above covers both, 44800.
    EXPECT_EQ(KDXT_GetNumSmpl(h), kb.total);
    testenv::WavData w = takeCapture();
    for (int ch = 0; ch < 2; ch++) {
        std::vector<int16_t> want = Expected(ka, ch, 0);
        std::vector<int16_t> wb = Expected(kb, ch, 0);
        want.insert(want.end(), wb.begin(), wb.end());
        Match m = MatchWithGaps(w.ch[(size_t)ch], want);
        EXPECT_EQ(m.stray, 0u);
        EXPECT_EQ(m.matched, want.size());
    }
    KDXT_Stop(h);
    SJMEM_Destroy(sj);
}

}  // namespace
