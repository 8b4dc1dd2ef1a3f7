/*
 * Checks a playback handle from its creation in a caller-supplied work area to its destruction:
 * how the area is divided, which arguments are refused, and what pan, balance, volume and reload
 * settings turn into on the way to the output. Tests that need a stream build it in memory with
 * MakeKdx, start it on a handle and step it with runUntil until the state they want is reached.
 * Values set without a handle, such as mono output, are put back by the test that used them.
 * Refusals are checked by the exact message text collected in err.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/middleware/kdxt_test_env.h"

namespace {

using namespace kdxtt;

// Owns the raw memory used as work areas. The blocks are members, so they are freed when gtest
// destroys the fixture, which comes after TearDown; a handle that a test leaves open keeps its
// memory until then.
class KdxtHndlTest : public KdxtEnv {
protected:
    // A 64-byte aligned block of memory with room to place a work area at any
    // offset.
    char* aligned(size_t size)
    {
        void* p = nullptr;
        // ASSERT macros return void and cannot be used in a function with a result, so EXPECT
        // records the failure. The extra 128 bytes let a test shift the work area off alignment
        // without running past the block.
        EXPECT_EQ(posix_memalign(&p, 64, size + 128), 0);
        blocks.emplace_back(p, &free);
        return (char*)p;
    }
    // Plays a stream from memory until its header is decoded.
    bool startHeader(KDXT_HANDLE h, const Kdx& k)
    {
        KDXT_StartMem2(h, (void*)k.s.bytes.data(), (int32_t)k.s.bytes.size());
        return runUntil([&] { return KDXT_GetStat(h) >= KDXT_STAT_PREP; });
    }
    std::vector<std::unique_ptr<void, decltype(&free)>> blocks;
};

// The area is used in this order: up to 63 bytes of alignment, 16576 bytes of output buffer per
// channel, the 2048-byte input sectors, 36 bytes after them, then 256 bytes for the file name. The
// fixed 292 in the sizes is 36 + 256, and only whole sectors count.
TEST_F(KdxtHndlTest, WorkAreaIsDividedIntoOutputBuffersInputSectorsAndName)
{
    const int32_t size = 64 + 16576 + 292 + 2048 * 8;
    struct Case {
        int32_t nch, misalign, size, sectors;
    } cases[] = {
        {1, 0, size, 8},
        {1, 1, size, 8},  // 63 bytes go to the alignment and still 8 sectors fit
        {1, 1, size - 64, 7},
        {2, 17, WorkSize(2, 3), 3},
        {1, 0, 16576 + 292 + 2048, 1},
    };
    // With misalign 1 the full size of 33316 bytes loses 63 to alignment and 16868 to the fixed
    // parts, leaving 16385, one more than 8 sectors need. Taking 64 bytes off leaves 16321, so the
    // count drops to 7.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nch << " " << c.misalign << " " << c.size);
        char* work = aligned((size_t)c.size) + c.misalign;
        KDXT_HANDLE h = KDXT_Create(c.nch, work, c.size);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ((uintptr_t)h->obuf % 64, 0u);
        EXPECT_GE(h->obuf, work);
        EXPECT_LT(h->obuf - work, 64);
        EXPECT_EQ(h->ibuf, h->obuf + c.nch * 16576);
        EXPECT_EQ(h->ibufsize, c.sectors * 2048);
        EXPECT_EQ(h->ibufsct, c.sectors);
        // The refill level is 85 percent of the sectors, rounded down: 8 gives 6, 7 gives 5, 3
        // gives 2, and a single sector gives 0.
        EXPECT_EQ(h->reload, c.sectors * 85 / 100);
        EXPECT_EQ(h->fname, h->ibuf + h->ibufsize + 36);
        EXPECT_LE(h->fname + 256, work + c.size);
        EXPECT_EQ(h->obufsize, 8192);
        EXPECT_EQ(h->obufdist, 8288);
        EXPECT_EQ(h->svrfreq, 30);
        EXPECT_EQ(h->lpflg, 1);
        EXPECT_EQ(h->rcvrmode, 1);
        EXPECT_EQ(h->ainfsw, 1);
        for (int32_t ch = 0; ch < c.nch; ch++) {
            EXPECT_EQ(KDXT_GetOutPan(h, ch), -128);
            EXPECT_EQ(SJRBF_GetBufPtr(h->sjo[ch]), h->obuf + ch * 16576);
        }
        EXPECT_EQ(SJRBF_GetBufPtr(h->sjibuf), h->ibuf);
        EXPECT_EQ(KDXT_GetStat(h), KDXT_STAT_STOP);
        KDXT_Destroy(h);
    }
    EXPECT_EQ(KDXT_GetReloadSct(nullptr), 0);
    EXPECT_TRUE(err.messages().empty());
}

// The smallest aligned area for one channel is 16576 + 292 + 2048 = 18916 bytes; one byte less
// leaves no whole sector. Bad arguments get a different message from a short area.
TEST_F(KdxtHndlTest, WorkAreaTooShortOrBadArgumentsAreRefused)
{
    char* work = aligned(40000);
    EXPECT_EQ(KDXT_Create(1, work, 16576 + 292 + 2048 - 1), nullptr);
    EXPECT_EQ(err.count("E06022201 kdxt_Create: Work size is too short."), 1u);
    EXPECT_EQ(KDXT_Create(1, work, 100), nullptr);
    EXPECT_EQ(err.count("E06022201 kdxt_Create: Work size is too short."), 2u);
    EXPECT_EQ(KDXT_Create(-1, work, 40000), nullptr);
    EXPECT_EQ(KDXT_Create(1, nullptr, 40000), nullptr);
    EXPECT_EQ(KDXT_Create(1, work, -5), nullptr);
    // 40000 bytes would also be too short for three channels, yet a parameter error is expected,
    // so the channel count is judged before the size.
    EXPECT_EQ(KDXT_Create(3, work, 40000), nullptr);
    EXPECT_EQ(err.count("E02080804 kdxt_Create: parameter error"), 4u);
    // Nothing of the refused attempts is left taken.
    for (int i = 0; i < 16; i++)
        ASSERT_NE(create(1, 1), nullptr) << i;
}

// Handles come from a fixed set of 16. Destroy clears used but leaves the structure readable, and
// the next create takes over the freed slot, so a kept pointer may later refer to a different
// playback.
TEST_F(KdxtHndlTest, SeventeenthHandleIsRefusedAndDestroyFreesASlot)
{
    std::vector<KDXT_HANDLE> hs;
    for (int i = 0; i < 16; i++) {
        hs.push_back(create(2, 2));
        ASSERT_NE(hs.back(), nullptr) << i;
    }
    EXPECT_EQ(create(1, 1), nullptr);
    EXPECT_EQ(err.count("E03100801 kdxt_Create: Too many handles."), 1u);
    KDXT_Destroy(hs[5]);
    EXPECT_EQ(hs[5]->used, 0);
    EXPECT_EQ(create(1, 1), hs[5]);
    KDXT_Destroy(nullptr);
    EXPECT_EQ(err.count("E02080805 kdxt_Destroy: parameter error"), 1u);
}

// A stream played through a work area that ends and begins at inaccessible
// pages: nothing of the handle reaches outside it.
TEST_F(KdxtHndlTest, PlaybackStaysInsideAnExactWorkArea)
{
    KdxShape sp;
    sp.nch = 1;
    sp.lsblk = 10;
    sp.leblk = 700;
    sp.nblk = 800;
    Kdx k = MakeKdx(sp);
    for (bool before : {false, true}) {
        SCOPED_TRACE(before);
        std::vector<uint8_t> none((size_t)WorkSize(1, 5), 0);
        kdxtest::GuardedBytes work(none, none.size(), before);
        KDXT_HANDLE h = KDXT_Create(1, work.data(), work.len());
        ASSERT_NE(h, nullptr);
        KDXT_StartFname(h, memName(k.bytes).c_str());
        ASSERT_TRUE(runUntil([&] { return KDXT_GetLpCnt(h) >= 2; }, 100000));
        // With the loop flag set the stream keeps going back to its loop start, so the flag is
        // cleared after two loops to let it reach PLAYEND.
        KDXT_SetLpFlg(h, 0);
        ASSERT_TRUE(runUntil([&] { return KDXT_GetStat(h) == KDXT_STAT_PLAYEND; }, 100000));
        KDXT_Destroy(h);
    }
    EXPECT_TRUE(err.messages().empty());
}

// One row of the pan rule. An automatic pan of -128 becomes -15 and 15 for a stereo stream and 0
// for a mono one, while a fixed pan is limited to -15..15. The header default is then added,
// unless it is -128 or the switch is off.
struct PanCase {
    const char* name;
    int32_t nch;              // stream channels (the handle has 2)
    int16_t def0, def1;       // header default pans
    int32_t ainfsw, mono;
    int32_t pan0, pan1;       // set after the header
    int32_t sent0, sent1;     // what reaches the output channel
};

class KdxtPanTest : public KdxtHndlTest, public ::testing::WithParamInterface<PanCase> {};

// The switches are set before the header is decoded and the pans after it, when the channel count
// and the header defaults that they depend on are known.
TEST_P(KdxtPanTest, PanSentToTheOutputChannel)
{
    const PanCase& pc = GetParam();
    KdxShape sp;
    sp.nch = pc.nch;
    sp.ainf = true;
    sp.ainfPan[0] = pc.def0;
    sp.ainfPan[1] = pc.def1;
    Kdx k = MakeKdx(sp);
    KDXT_HANDLE h = create(2, 4);
    ASSERT_NE(h, nullptr);
    KDXT_SetAinfSw(h, pc.ainfsw);
    KDXT_SetOutputMono(pc.mono);
    ASSERT_TRUE(startHeader(h, k));
    EXPECT_EQ(KDXT_GetDefOutPan(h, 0), pc.def0);
    KDXT_SetOutPan(h, 0, pc.pan0);
    KDXT_SetOutPan(h, 1, pc.pan1);
    EXPECT_EQ(KDXRNA_GetOutPan(KDXT_GetRna(h), 0), pc.sent0);
    if (pc.nch == 2) {
        EXPECT_EQ(KDXRNA_GetOutPan(KDXT_GetRna(h), 1), pc.sent1);
    }
    // The handle reports the caller's pan after limiting, without the header default or the effect
    // of mono output: a pan of 40 reads back as 15, and -128 is kept as the automatic marker.
    EXPECT_EQ(KDXT_GetOutPan(h, 0), pc.pan0 == -128 ? -128 : std::max(-15, std::min(15, pc.pan0)));
    // Mono output is set without a handle, so it would carry over to the next row.
    KDXT_SetOutputMono(0);
    EXPECT_TRUE(err.messages().empty());
}

// In the second row the spread of -15 and 15 takes the defaults 5 and -4, giving -10 and 11. In
// FixedPanAddsDefault, 7 + 3 gives 10 and -7 - 3 gives -10. Mono output replaces the result with
// 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, KdxtPanTest,
    ::testing::Values(PanCase{"AutoStereoSpreads", 2, -128, -128, 1, 0, -128, -128, -15, 15},
                      PanCase{"AutoStereoAddsHeaderDefaults", 2, 5, -4, 1, 0, -128, -128, -10, 11},
                      PanCase{"AutoStereoWithoutDefaults", 2, 5, -4, 0, 0, -128, -128, -15, 15},
                      PanCase{"AutoMonoCentres", 1, -128, -128, 1, 0, -128, -128, 0, 0},
                      PanCase{"AutoMonoTakesItsDefault", 1, 6, -128, 1, 0, -128, -128, 6, 0},
                      PanCase{"FixedPanAddsDefault", 2, 3, -3, 1, 0, 7, -7, 10, -10},
                      PanCase{"FixedPanIsClamped", 2, -128, -128, 1, 0, 40, -99, 15, -15},
                      PanCase{"MonoOutputSendsCentre", 2, 5, -4, 1, 1, -128, 9, 0, 0}),
    [](const ::testing::TestParamInfo<PanCase>& i) { return std::string(i.param.name); });

// Two checks with different limits meet here: channel 1 is a valid index, so the value is stored,
// but the handle was created with one channel, so an error is reported as well. Channel 2 gets
// another message.
TEST_F(KdxtHndlTest, PanOfTheSecondChannelOnAOneChannelHandleIsStoredAndReported)
{
    KDXT_HANDLE h = create(1, 2);
    ASSERT_NE(h, nullptr);
    KDXT_SetOutPan(h, 1, 5);
    EXPECT_EQ(KDXT_GetOutPan(h, 1), 5);
    EXPECT_EQ(err.count("E8101208 kdxt_SetOutPan: parameter error"), 1u);
    KDXT_SetOutPan(h, 2, 5);
    EXPECT_EQ(err.count("E07041801 kdxt_SetOutPan: parameter error"), 1u);
    KDXT_SetOutPan(nullptr, 0, 5);
    EXPECT_EQ(err.count("E02080825 kdxt_SetOutPan: Null pointer is passed"), 1u);
}

// Stored and sent balance are separate: the stored one is limited to -15..15, and mono output
// sends 0 while keeping it. The last row must leave 15 stored with mono on, so that the check
// after the loop can see it sent again.
TEST_F(KdxtHndlTest, BalanceIsClampedAndMonoOutputSendsNone)
{
    KDXT_HANDLE h = create(2, 2);
    ASSERT_NE(h, nullptr);
    struct Case {
        int32_t bal, mono, stored, sent;
    } cases[] = {{7, 0, 7, 7}, {20, 0, 15, 15}, {-99, 0, -15, -15}, {-4, 1, -4, 0}, {16, 1, 15, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bal);
        KDXT_SetOutputMono(c.mono);
        KDXT_SetOutBalance(h, c.bal);
        EXPECT_EQ(KDXT_GetOutBalance(h), c.stored);
        EXPECT_EQ(KDXRNA_GetOutBalance(KDXT_GetRna(h)), c.sent);
    }
    // Turning mono output off sends the stored balance again.
    KDXT_SetOutputMono(0);
    EXPECT_EQ(KDXRNA_GetOutBalance(KDXT_GetRna(h)), 15);
    KDXT_SetOutBalance(nullptr, 1);
    EXPECT_EQ(KDXT_GetOutBalance(nullptr), 0);
    EXPECT_EQ(err.count("E02080870 kdxt_SetOutBalance: parameter error"), 1u);
    EXPECT_EQ(err.count("E02080871 kdxt_GetOutBalance: parameter error"), 1u);
}

// The volume is set before the header arrives, so the value sent must be updated once the header
// is decoded: -100 + -30 = -130. The getter keeps giving the caller's -100.
TEST_F(KdxtHndlTest, VolumeAddsTheHeaderDefaultWhileTheSwitchIsOn)
{
    KdxShape sp;
    sp.ainf = true;
    sp.ainfVol = -30;
    Kdx k = MakeKdx(sp);
    KDXT_HANDLE h = create(2, 4);
    ASSERT_NE(h, nullptr);
    KDXT_SetOutVol(h, -100);
    ASSERT_TRUE(startHeader(h, k));
    EXPECT_EQ(KDXT_GetDefOutVol(h), -30);
    EXPECT_EQ(KDXT_GetOutVol(h), -100);
    EXPECT_EQ(KDXRNA_GetOutVol(KDXT_GetRna(h)), -130);
    KDXT_SetAinfSw(h, 0);
    KDXT_SetOutVol(h, -200);
    EXPECT_EQ(KDXRNA_GetOutVol(KDXT_GetRna(h)), -200);
    EXPECT_EQ(KDXT_GetDataId(h) != nullptr && memcmp(KDXT_GetDataId(h), "KDXT-TEST-ID-001", 16) == 0, true);
    const uint8_t* id = KDXT_GetDataIdFromMem(k.s.bytes.data());
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(memcmp(id, "KDXT-TEST-ID-001", 16), 0);
    Kdx plain = MakeKdx(KdxShape{});
    EXPECT_EQ(KDXT_GetDataIdFromMem(plain.s.bytes.data()), nullptr);
}

// Seconds become samples, then 32-sample blocks of 18 bytes a channel, then whole sectors. In the
// first row 27000 / 2048 is 13.18, giving 13; in the third, 15000 blocks of 36 bytes come to 263
// sectors, cut to the handle's 20. The initial 17 is 20 * 85 / 100.
TEST_F(KdxtHndlTest, ReloadTimeIsCappedAtTheInputSectorsAndReloadSectorsAreNot)
{
    KDXT_HANDLE h = create(2, 20);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(KDXT_GetReloadSct(h), 17);
    struct Case {
        float seconds;
        int32_t nch, sfreq, want;
    } cases[] = {
        {0.5f, 2, 48000, 13},   // 24000 samples: 750 blocks of 36 bytes, 27000 bytes
        {1.0f, 1, 44100, 12},   // 1378 blocks of 18 bytes, 24804 bytes
        {10.0f, 2, 48000, 20},  // capped
        {0.0f, 2, 48000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        KDXT_SetReloadTime(h, c.seconds, c.nch, c.sfreq);
        EXPECT_EQ(KDXT_GetReloadSct(h), c.want);
    }
    KDXT_SetReloadSct(h, 500);
    EXPECT_EQ(KDXT_GetReloadSct(h), 500);
    int32_t refill = 0, chunk = 0;
    KDXSTM_GetBufSize(KDXT_GetStm(h), &refill, &chunk);
    EXPECT_EQ(refill, 500 * 2048);
    EXPECT_EQ(chunk, 20 * 2048);
    KDXT_ResetReloadTime(h);
    EXPECT_EQ(KDXT_GetReloadSct(h), 17);
    KDXT_SetReloadSct(nullptr, 1);
    KDXT_SetReloadTime(nullptr, 1.0f, 1, 1);
    KDXT_ResetReloadTime(nullptr);
    EXPECT_EQ(err.count("E02080839 kdxt_SetReloadSct: parameter error"), 1u);
    EXPECT_EQ(err.count("E02080838 kdxt_SetReloadTime: parameter error"), 1u);
    EXPECT_EQ(err.count("E03111501 kdxt_ResetReloadTime: parameter error"), 1u);
}

// The expected values fit this rule: rate / freq, times 3 for a looping stream or 1.5 for a
// one-shot, then up to the next multiple of 64 above it. 44100 / 30 * 3 = 4410 gives 4416; 48000 /
// 50 * 3 = 2880 is already a multiple of 64 and still moves on to 2944.
struct PassCase {
    uint32_t rate;
    int32_t freq;
    bool loop;
    int32_t want;
};

class KdxtPassSizeTest : public KdxtHndlTest, public ::testing::WithParamInterface<PassCase> {};

TEST_P(KdxtPassSizeTest, SamplesDecodedPerPassFollowTheRateAndServerFrequency)
{
    const PassCase& pc = GetParam();
    KdxShape sp;
    sp.rate = pc.rate;
    if (pc.loop) {
        sp.lsblk = 10;
        sp.leblk = 100;
    }
    Kdx k = MakeKdx(sp);
    KDXT_HANDLE h = create(2, 4);
    ASSERT_NE(h, nullptr);
    KDXT_SetSvrFreq(h, pc.freq);
    ASSERT_TRUE(startHeader(h, k));
    EXPECT_EQ(h->maxdecsmpl, pc.want);
    EXPECT_EQ(h->sjd->max_dec, pc.want);
}

INSTANTIATE_TEST_SUITE_P(Cases, KdxtPassSizeTest,
                         ::testing::Values(PassCase{44100, 30, true, 4416}, PassCase{44100, 30, false, 2240},
                                           PassCase{44100, 60, true, 2240}, PassCase{44100, 60, false, 1152},
                                           PassCase{48000, 30, false, 2432}, PassCase{48000, 50, true, 2944}),
                         [](const ::testing::TestParamInfo<PassCase>& i) {
                             return "Rate" + std::to_string(i.param.rate) + "Freq" + std::to_string(i.param.freq) +
                                    (i.param.loop ? "Loop" : "OneShot");
                         });

// Creating a handle also takes a reader, so a pool of two stops the third handle although 16
// handle slots exist. Enlarging the pool works while a and b are still open.
TEST_F(KdxtHndlTest, ReadersComeFromTheRealTimePoolOfTheConfiguredSize)
{
    KDXT_SetupRtimeNumStm(2);
    KDXT_HANDLE a = create(1, 1), b = create(1, 1);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(create(1, 1), nullptr);  // no reader left: refused without a message
    KDXT_SetupRtimeNumStm(24);
    EXPECT_NE(create(1, 1), nullptr);
    EXPECT_TRUE(err.messages().empty());
}

TEST_F(KdxtHndlTest, DefaultServerFrequencyAppliesToNewHandles)
{
    KDXT_SetDefSvrFreq(60);
    KDXT_HANDLE h = create(1, 1);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->svrfreq, 60);
    KDXT_SetSvrFreq(nullptr, 10);
    EXPECT_EQ(err.count("E02080840 kdxt_SetSvrFreq: parameter error"), 1u);
}

TEST_F(KdxtHndlTest, InputAndOutputFillLevels)
{
    Kdx k = MakeKdx(KdxShape{});
    KDXT_HANDLE h = create(2, 8);
    ASSERT_NE(h, nullptr);
    // The output thread takes nothing, so the levels hold still.
    PSMOUT_SetManualDrive(1);
    EXPECT_EQ(KDXT_GetNumSctIbuf(h), 0);
    EXPECT_EQ(KDXT_IsIbufSafety(h), 0);
    EXPECT_EQ(KDXT_GetIbufRemainTime(h), 0.0f);
    // Waiting for the play start keeps the decoded samples in the output joints.
    KDXT_SetWaitPlayStart(h, 1);
    KDXT_StartFname(h, memName(k.bytes).c_str());
    ASSERT_TRUE(runUntil([&] { return KDXT_IsReadyPlayStart(h) == 1 && KDXT_GetNumSctIbuf(h) >= 6; }));
    // The input getters are checked against this one byte count. At exactly 6 sectors, 12288 bytes
    // are 341.3 blocks of 36 bytes, each 32 samples, or about 0.23 seconds at 48000 Hz.
    const int32_t in = SJRBF_GetNumData(KDXT_GetInputSj(h), SJ_LIN_DATA);
    EXPECT_EQ(KDXT_GetNumSctIbuf(h), in / 2048);
    EXPECT_EQ(KDXT_IsIbufSafety(h), in >= 6 * 2048 ? 1 : 0);
    EXPECT_FLOAT_EQ(KDXT_GetIbufRemainTime(h), (float)in / 36.0f * 32.0f / 48000.0f);
    const int32_t out = KDXT_GetNumSmplObuf(h, 0);
    EXPECT_GT(out, 0);
    EXPECT_EQ(KDXT_GetNumSmplObuf(h, 1), out);
    EXPECT_EQ(KDXT_GetNumSmplObuf(h, 5), 0);
    EXPECT_EQ(KDXT_GetNumSmplObuf(h, -1), 0);
    // Both out-of-range channels give 0, and the two calls leave one message between them.
    EXPECT_EQ(err.count("E02080837 kdxt_GetNumSmplObuf: parameter error"), 1u);
    // Time counts what left the output joints.
    int32_t c = 0, s = 0;
    KDXT_SetWaitPlayStart(h, 0);
    pass();
    KDXT_GetTime(h, &c, &s);
    EXPECT_EQ(c, KDXT_GetDecNumSmpl(h) - KDXT_GetNumSmplObuf(h, 0));
    PSMOUT_SetManualDrive(0);
}

// A sample count is rounded down to blocks of 32, each 36 bytes for two channels. 330 samples
// become 10 blocks, so 320 is returned and 360 bytes are written.
TEST_F(KdxtHndlTest, InsertSilenceWritesWholeZeroBlocksIntoTheInput)
{
    KDXT_HANDLE h = create(2, 2);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(KDXT_InsertSilence(h, 2, 320), 0);  // no input joint while stopped
    // The 0x55 filling tells written zeros from untouched bytes: after 113 blocks, byte 4068 must
    // still hold it.
    std::vector<char> buf(4096, 0x55);
    SJ_HANDLE in = SJRBF_Create(buf.data(), 4096, 0);
    ASSERT_NE(in, nullptr);
    KDXT_StartSj(h, in);
    EXPECT_EQ(KDXT_InsertSilence(h, 2, 330), 320);
    EXPECT_EQ(SJRBF_GetNumData(in, SJ_LIN_DATA), 10 * 36);
    // Only whole blocks go in: 103 of 36 bytes fit the 3736 bytes left.
    EXPECT_EQ(KDXT_InsertSilence(h, 2, 100000), 32 * 103);
    EXPECT_EQ(SJRBF_GetNumData(in, SJ_LIN_DATA), 113 * 36);
    for (int i = 0; i < 113 * 36; i++)
        ASSERT_EQ(buf[(size_t)i], 0) << i;
    EXPECT_EQ(buf[113 * 36], 0x55);
    KDXT_Stop(h);
    SJRBF_Destroy(in);
}

// Both checks return 1 when the code starts at the given address and enough bytes are there, and
// then give the length of the piece through n. One byte is too short to decide, and a start one
// byte late is no header.
TEST_F(KdxtHndlTest, HeaderAndEndCodeUtilities)
{
    Kdx k = MakeKdx(KdxShape{});
    int32_t n = 0;
    EXPECT_EQ(KDXT_IsHeader(k.s.bytes.data(), (int32_t)k.s.bytes.size(), &n), 1);
    EXPECT_EQ(n, (int32_t)k.s.hdrlen);
    EXPECT_EQ(KDXT_IsHeader(k.s.bytes.data(), 1, &n), 0);
    EXPECT_EQ(KDXT_IsHeader(k.s.bytes.data() + 1, 100, &n), 0);
    std::vector<uint8_t> ftr = kdxtest::WriteFooter();
    EXPECT_EQ(KDXT_IsEndcode(ftr.data(), 18, &n), 1);
    EXPECT_EQ(n, 18);
    EXPECT_EQ(KDXT_IsEndcode(ftr.data(), 1, &n), 0);
    EXPECT_EQ(KDXT_IsEndcode(k.s.bytes.data(), 18, &n), 0);
}

// Each row wraps one call on a null handle as a function returning int32_t. Calls without a result
// return 0 themselves, the float is cast, and the joint pointer is turned into 0 or 1, so one loop
// can check every row.
TEST_F(KdxtHndlTest, GettersOfANullHandleReport)
{
    struct Case {
        std::function<int32_t()> call;
        int32_t result;
        const char* msg;
    } cases[] = {
        {[] { return KDXT_GetStat(nullptr); }, -1, "E02080814 kdxt_GetStat: parameter error"},
        {[] { return KDXT_IsCompleted(nullptr); }, -1, "E02080802 kdxt_IsCompleted: parameter error"},
        {[] { return KDXT_GetNumSmpl(nullptr); }, 0, "E02080817 kdxt_GetNumSmpl: parameter error"},
        {[] { return KDXT_GetSfreq(nullptr); }, 0, "E02080819 kdxt_GetSfreq: parameter error"},
        {[] { return KDXT_GetNumChan(nullptr); }, 0, "E02080820 kdxt_GetNumChan: parameter error"},
        {[] { return KDXT_GetHdrLen(nullptr); }, 0, "E02080822 kdxt_GetHdrLen: parameter error"},
        {[] { return KDXT_GetFmtBps(nullptr); }, 0, "E02080821 kdxt_GetFmtBps: parameter error"},
        {[] { return KDXT_GetDecNumSmpl(nullptr); }, 0, "E02080818 kdxt_GetDecNumSmpl: parameter error"},
        {[] { return KDXT_GetDecDtLen(nullptr); }, 0, "E04041901 kdxt_GetDecDtLen: parameter error"},
        {[] { return KDXT_GetErrCode(nullptr); }, -1, "E02080843 kdxt_GetErrCode: parameter error"},
        {[] { return KDXT_GetLpCnt(nullptr); }, -1, "E02080829 kdxt_GetLpCnt: parameter error"},
        {[] { return KDXT_GetOutVol(nullptr); }, 0, "E02080824 kdxt_GetOutVol: parameter error"},
        {[] { return KDXT_GetOutPan(nullptr, 0); }, 0, "E02080826 kdxt_GetOutPan: parameter error"},
        {[] { return KDXT_GetNumSctIbuf(nullptr); }, 0, "E02080834 kdxt_GetNumSctIbuf: parameter error"},
        {[] { return KDXT_IsIbufSafety(nullptr); }, -1, "E02080836 KDXT_IsIbufSafety: parameter error"},
        {[] { return (int32_t)KDXT_GetIbufRemainTime(nullptr); }, -1, "E02080835 kdxt_GetIbufRemainTime: parameter error"},
        {[] { return KDXT_IsReadyPlayStart(nullptr); }, -1, "E02080831 kdxt_IsReadyPlayStart: parameter error"},
        {[] { return KDXT_GetStatPause(nullptr); }, 0, "E02080847 kdxt_GetStatPause: parameter error"},
        {[] { return KDXT_GetInputSj(nullptr) == nullptr ? 0 : 1; }, 0, "E02080833 kdxt_GetInputSj: parameter error"},
        {[] {
             KDXT_SetOutVol(nullptr, 0);
             return 0;
         },
         0, "E02080823 kdxt_SetOutVol: parameter error"},
        {[] {
             KDXT_ClearErrCode(nullptr);
             return 0;
         },
         0, "E02080844 kdxt_ClearErrCode: parameter error"},
        {[] {
             KDXT_SetWaitPlayStart(nullptr, 1);
             return 0;
         },
         0, "E02080830 kdxt_SetWaitPlayStart: parameter error"},
        {[] {
             KDXT_SetCbDec(nullptr, nullptr, nullptr);
             return 0;
         },
         0, "E04041902 KDXT_SetCbDec: parameter error"},
        {[] {
             KDXT_SetTranspose(nullptr, 1, 0);
             return 0;
         },
         0, "E2005111601 : NULL pointer is passed."},
        {[] {
             KDXT_GetTranspose(nullptr, nullptr, nullptr);
             return 0;
         },
         0, "E2005111602 : NULL pointer is passed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msg);
        err.clear();
        EXPECT_EQ(c.call(), c.result);
        EXPECT_EQ(err.count(c.msg), 1u);
    }
}

TEST_F(KdxtHndlTest, SpeedRatioRefusesInvalidValues)
{
    KDXT_HANDLE h = create(1, 1);
    ASSERT_NE(h, nullptr);
    KDXT_SetSpeedRational(h, 1, 0);
    KDXT_SetSpeedRational(h, -1, 2);
    EXPECT_EQ(err.count("E2006110200: Invalid values."), 2u);
    EXPECT_EQ(KDXT_GetRna(h)->speed, 1.0);
    KDXT_SetSpeedRational(h, 3, 2);
    EXPECT_EQ(KDXT_GetRna(h)->speed, 1.5);
    KDXT_SetSpeedRational(nullptr, 1, 1);
    EXPECT_EQ(err.count("E2005111601 : NULL pointer is passed."), 1u);
}

}  // namespace
