/*
 * Tests the PSM output chain: channels read source rings, convert the rate into their own
 * temporary rings, and are mixed through taps onto six outputs. With manual drive on, nothing
 * moves until a test calls PSMOUT_ExecServer for one period and then pulls samples with
 * psmout_GetData. The first group of tests reads tap levels, counters and messages directly. The
 * last group runs whole tones through the chain and measures level and frequency at the outputs.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "middleware/kdx/psm.h"
#include "middleware/kdx/sj_rbf.h"
#include "tests/middleware/kdx_pcm_test_helpers.h"

namespace {

using Pcm = std::vector<int16_t>;
using Levels = std::array<int32_t, 6>;

// The output chain started as the output channel layer starts it, with two
// source rings to feed channels from.
class PsmTest : public ::testing::Test {
protected:
    // Manual drive is switched on before the chain starts, so no period runs by itself. The 131072
    // bytes shared among 32 channels give each 4096 bytes, which is 2048 samples of 16 bits.
    void SetUp() override
    {
        PSMOUT_SetManualDrive(1);  // the test runs the periods and pulls the outputs
        PSM_Init();
        PSMERR_EntryErrFunc(&MsgLog::fn, &log);
        if (withBuffers)
            PSM_ReinitSj(32, work.data(), 131072);
        for (int j = 0; j < 2; j++)
            src[j] = SJRBF_Create(srcBuf[j].data(), 16384, 0);
    }
    void TearDown() override
    {
        for (SJ_HANDLE sj : src)
            SJRBF_Destroy(sj);
        PSMERR_EntryErrFunc(nullptr, nullptr);
        PSM_Finish();
        PSMOUT_SetManualDrive(0);
        // The guards are looked at only after the chain has finished, so writes made during
        // shutdown count as well.
        EXPECT_TRUE(work.guardsIntact());
        for (GuardedBuf& b : srcBuf)
            EXPECT_TRUE(b.guardsIntact());
    }
    // Reads back what the mixer really holds for a channel's tap, rather than the value the
    // channel remembers.
    Levels tapVols(PSM_HANDLE psm, int ch)
    {
        Levels v{};
        PSMMIX_GetVolumeAndSendLevel(psm->tap[ch], v.data(), nullptr, 0, 6);
        return v;
    }
    std::array<float, 6> tapSends(PSM_HANDLE psm, int ch)
    {
        std::array<float, 6> v{};
        PSMMIX_GetVolumeAndSendLevel(psm->tap[ch], nullptr, v.data(), 0, 6);
        return v;
    }

    bool withBuffers = true;
    GuardedBuf work{131072};
    std::vector<GuardedBuf> srcBuf = std::vector<GuardedBuf>(2, GuardedBuf(16384));
    SJ_HANDLE src[2] = {};
    MsgLog log;
};

struct VolCase {
    int32_t pan;
    int32_t vol;
    Levels expected;
};

// Outputs 0 and 2 are the left pair, 1 and 3 the right, and 4 and 5 keep the centre level. The
// centre is the volume times 0.7071, cut to an integer: 255 gives 180, 256 gives 181 and 128 gives
// 90. At full pan a volume of 256 is capped at 255 on the tap, although PSM_GetVol still returns
// 256.
TEST_F(PsmTest, VolumeFollowsThePanLawOnEachOutput)
{
    const VolCase cases[] = {
        {0, 255, {180, 180, 180, 180, 180, 180}},
        {-15, 255, {255, 0, 255, 0, 180, 180}},
        {0, 128, {90, 90, 90, 90, 90, 90}},
        {0, 256, {181, 181, 181, 181, 181, 181}},
        {-15, 256, {255, 0, 255, 0, 181, 181}},
        {15, 255, {0, 255, 0, 255, 180, 180}},
    };
    for (const VolCase& c : cases) {
        SCOPED_TRACE(c.pan * 1000 + c.vol);
        PSM_HANDLE psm = PSM_Create(0, 1, src);
        ASSERT_NE(psm, nullptr);
        PSM_SetPan(psm, 0, c.pan);
        PSM_SetVol(psm, 0, c.vol);
        EXPECT_EQ(tapVols(psm, 0), c.expected);
        EXPECT_EQ(PSM_GetVol(psm, 0), c.vol);
        PSM_Destroy(psm);
    }
}

TEST_F(PsmTest, PanSetsLeftAndRightPairsFromChannelZerosVolume)
{
    PSM_HANDLE psm = PSM_Create(0, 1, src);
    PSM_SetPan(psm, 0, 7);
    // These values fit an equal-power curve: pan 7 lies 22/30 of the way from -15 to 15, or 66
    // degrees, and 255 times its cosine and sine gives 103 and 232.
    EXPECT_EQ(tapVols(psm, 0), (Levels{103, 232, 103, 232, 180, 180}));
    EXPECT_EQ(PSM_GetPan(psm, 0), 7);
    // Pan is limited to 15 and the limited value is the one stored; asking for a channel that does
    // not exist gives -1.
    PSM_SetPan(psm, 0, 40);
    EXPECT_EQ(PSM_GetPan(psm, 0), 15);
    EXPECT_EQ(tapVols(psm, 0), (Levels{0, 255, 0, 255, 180, 180}));
    EXPECT_EQ(PSM_GetPan(psm, 2), -1);
}

// The ratio set before the new nominal rate still applies to it: 44100 * 2.0 = 88200, then * 0.5 =
// 44100. Setting both ratios back to 1.0 gives the nominal rate again, so they replace each other
// and do not accumulate.
TEST_F(PsmTest, RealRateIsNominalTimesSpeedAndTransposition)
{
    PSM_HANDLE psm = PSM_Create(0, 2, src);
    EXPECT_EQ(PSM_GetSfreqReal(psm), 48000);
    PSM_SetTransposeRatio(psm, 2.0);
    PSM_SetSfreq(psm, 44100);
    EXPECT_EQ(PSM_GetSfreq(psm), 44100);
    EXPECT_EQ(PSM_GetSfreqReal(psm), 88200);
    PSM_SetSpeedRatio(psm, 0.5);
    EXPECT_EQ(PSM_GetSfreqReal(psm), 44100);
    PSM_SetTransposeRatio(psm, 1.0);
    PSM_SetSpeedRatio(psm, 1.0);
    EXPECT_EQ(PSM_GetSfreqReal(psm), 44100);
    EXPECT_EQ(PSM_GetSfreqReal(nullptr), -1);
    EXPECT_EQ(PSM_GetSfreq(nullptr), -1);
}

// Running out of channels is an ordinary null result, unlike the bad parameters below, which are
// logged. A destroyed channel's slot is the one handed out next.
TEST_F(PsmTest, ThirtyThirdChannelIsNullWithoutAMessage)
{
    std::vector<PSM_HANDLE> all;
    for (int i = 0; i < PSM_MAX_OBJ; i++) {
        all.push_back(PSM_Create(0, 1, src));
        ASSERT_NE(all.back(), nullptr) << i;
    }
    EXPECT_EQ(PSM_Create(0, 1, src), nullptr);
    EXPECT_TRUE(log.msgs.empty());
    PSM_Destroy(all[9]);
    EXPECT_EQ(PSM_Create(0, 1, src), all[9]);
}

TEST_F(PsmTest, BadParametersAreReported)
{
    EXPECT_EQ(PSM_Create(1, 1, src), nullptr);
    EXPECT_EQ(PSM_Create(0, -1, src), nullptr);
    EXPECT_EQ(PSM_Create(0, 3, src), nullptr);
    EXPECT_EQ(log.msgs, (std::vector<std::string>{
                            "E00101706:Illigal parameter'core_no'.(PSM_Create)",
                            "E00101707:Illigal parameter'maxnch'.(PSM_Create)",
                            "E00101707:Illigal parameter'maxnch'.(PSM_Create)",
                        }));
    EXPECT_EQ(PSM_Destroy(nullptr), 0);
    EXPECT_EQ(PSM_SetSendLevel(nullptr, 0, 0, 1.0f), -1);
}

// A change is ignored while the channel is started, and also when it exceeds the maximum given at
// creation, here 2.
TEST_F(PsmTest, NumberOfMixedChannelsIsFixedWhileStarted)
{
    PSM_HANDLE psm = PSM_Create(0, 2, src);
    PSM_Start(psm);
    PSM_SetNumChan(psm, 1);
    EXPECT_EQ(psm->nmix, 2);
    PSM_Stop(psm);
    PSM_SetNumChan(psm, 3);
    EXPECT_EQ(psm->nmix, 2);
    PSM_SetNumChan(psm, 1);
    EXPECT_EQ(psm->nmix, 1);
}

// Output -1 addresses all six outputs of a row, a level above 1.0 is stored as 1.0, and an output
// or channel out of range returns 0.
TEST_F(PsmTest, SendLevelsGoToTheRowTheMixedChannelCountSelects)
{
    PSM_HANDLE psm = PSM_Create(0, 2, src);
    EXPECT_EQ(tapSends(psm, 1), (std::array<float, 6>{1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(PSM_SetSendLevel(psm, 1, -1, 0.5f), 1);
    EXPECT_EQ(tapSends(psm, 1), (std::array<float, 6>{0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(tapSends(psm, 0), (std::array<float, 6>{1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(PSM_SetSendLevel(psm, 0, 4, 3.0f), 1);
    EXPECT_EQ(PSM_SetSendLevel(psm, 0, 6, 1.0f), 0);
    float level = -1;
    EXPECT_EQ(PSM_GetSendLevel(psm, 0, 4, &level), 1);
    EXPECT_EQ(level, 1.0f);
    EXPECT_EQ(PSM_GetSendLevel(psm, 2, 4, &level), 0);
    // Mixed as one channel, both taps take channel 0's row.
    PSM_SetNumChan(psm, 1);
    EXPECT_EQ(tapSends(psm, 1), (std::array<float, 6>{1, 1, 0, 0, 1, 0}));
    // With one mixed channel, a level set for channel 1 also lands in channel 0's row, so both
    // taps show 0.25.
    PSM_SetSendLevel(psm, 1, 5, 0.25f);
    EXPECT_EQ(tapSends(psm, 0), (std::array<float, 6>{1, 1, 0, 0, 1, 0.25f}));
    EXPECT_EQ(tapSends(psm, 1), (std::array<float, 6>{1, 1, 0, 0, 1, 0.25f}));
}

// One period at equal rates fills the 2048-sample ring from the source, and the mixer takes 1024
// of them. The paused period leaves the transfer count at 2048 although 952 of the 3000 samples
// still wait in the source. Stopping empties the ring, so the whole 2048 is room again.
TEST_F(PsmTest, StopDiscardsWhatTheRingsHoldAndPauseStopsConversion)
{
    PSM_HANDLE psm = PSM_Create(0, 1, src);
    Pcm tone = PcmSine(440, 48000, 1000, 3000);
    size_t pos = 0;
    PcmPush(src[0], tone, &pos);
    PSM_Start(psm);
    PSMOUT_ExecServer();
    EXPECT_EQ(PSM_GetNumDataSample(psm), 2048 - 1024);
    EXPECT_EQ(PSM_GetTransSample(psm, 0), 2048);
    PSM_SetPause(psm, 1);
    EXPECT_EQ(PSM_GetPause(psm), 1);
    PSMOUT_ExecServer();
    EXPECT_EQ(PSM_GetTransSample(psm, 0), 2048);
    PSM_Stop(psm);
    EXPECT_EQ(PSM_GetNumDataSample(psm), 0);
    EXPECT_EQ(PSM_GetNumRoomSample(psm), 2048);
}

// Six joints are needed at once: five are refused, and a second set of six is refused while the
// first is held. Each tap has a non-zero product of volume and send level on its own output only.
TEST_F(PsmTest, ExternalTapsRouteOneJointToEachOutput)
{
    SJ_HANDLE six[6];
    std::vector<GuardedBuf> bufs(6, GuardedBuf(4096));
    for (int i = 0; i < 6; i++)
        six[i] = SJRBF_Create(bufs[(size_t)i].data(), 4096, 0);
    int32_t taps[6] = {};
    EXPECT_EQ(PSM_AllocTap(six, taps, 5), -1);
    ASSERT_EQ(PSM_AllocTap(six, taps, 6), 6);
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(taps[i], PSMMIX_NUM_TAP + i);
        Levels v{};
        std::array<float, 6> s{};
        PSMMIX_GetVolumeAndSendLevel(taps[i], v.data(), s.data(), 0, 6);
        for (int o = 0; o < 6; o++) {
            EXPECT_EQ(v[(size_t)o] * s[(size_t)o] > 0, o == i);
            EXPECT_EQ(v[(size_t)o] * s[(size_t)o], o == i ? 255.0f : 0.0f);
        }
    }
    int32_t more[6] = {};
    EXPECT_EQ(PSM_AllocTap(six, more, 6), -1);
    for (int32_t t : more)
        EXPECT_EQ(t, 0);   // none could be had, none was handed out
    // One block on tap 2 comes out on output 2 alone.
    Pcm block(PSMMIX_BLOCK_SMPL, 1234);
    size_t pos = 0;
    PcmPush(six[2], block, &pos);
    PSMOUT_ExecServer();
    std::vector<Pcm> out(6, Pcm(PSMMIX_BLOCK_SMPL));
    int16_t* bp[6];
    for (int i = 0; i < 6; i++)
        bp[i] = out[(size_t)i].data();
    ASSERT_EQ(psmout_GetData(PSM_GetOut(), nullptr, bp, PSMMIX_BLOCK_SMPL), PSMMIX_BLOCK_SMPL);
    for (int o = 0; o < 6; o++)
        EXPECT_EQ(out[(size_t)o], Pcm(PSMMIX_BLOCK_SMPL, o == 2 ? 1234 : 0)) << o;
    EXPECT_EQ(PSM_FreeTap(taps, 6), 0);
    EXPECT_EQ(PSM_GetMix()->ntap, 0);
    EXPECT_EQ(PSM_AllocTap(six, more, 6), 6);
    // The taps are given back before the joints they read from are destroyed.
    EXPECT_EQ(PSM_FreeTap(more, 6), 0);
    for (SJ_HANDLE sj : six)
        SJRBF_Destroy(sj);
}

// The handle, its channel count and its source joints survive, but the channel is set up afresh:
// the volume of 128 is back at 255. The two temporary rings lie 4096 bytes apart at the start of
// the new area.
TEST_F(PsmTest, ReinitRecreatesChannelsOnTheNewBuffers)
{
    PSM_HANDLE psm = PSM_Create(0, 2, src);
    PSM_SetVol(psm, 0, 128);
    GuardedBuf work2(131072);
    // Stdout is captured because the call prints a line about the existing channel, and that line
    // is part of what is checked.
    testing::internal::CaptureStdout();
    PSM_ReinitSj(32, work2.data(), 131072);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.rfind("PSM_ReinitSj: psm->buf=0x", 0), 0u) << printed;
    EXPECT_EQ(psm->used, 1);
    EXPECT_EQ(psm->nch, 2);
    EXPECT_EQ(psm->sj_in[1], src[1]);
    EXPECT_EQ(psm->buf[0], work2.data());
    EXPECT_EQ(psm->buf[1], work2.data() + 4096);
    EXPECT_EQ(PSM_GetVol(psm, 0), 255);
    PSM_Destroy(psm);
    // work2 is a local and goes away before TearDown, so the chain is moved back onto the
    // fixture's buffer first.
    PSM_ReinitSj(32, work.data(), 131072);
    EXPECT_TRUE(work2.guardsIntact());
}

class PsmNoBufferTest : public PsmTest {
protected:
    void SetUp() override
    {
        // Has to be cleared before the base SetUp, which reads it to decide whether to hand over
        // the buffers.
        withBuffers = false;
        PsmTest::SetUp();
    }
};

TEST_F(PsmNoBufferTest, ChannelNeedsTheTemporaryBuffersGivenFirst)
{
    EXPECT_EQ(PSM_Create(0, 1, src), nullptr);
    EXPECT_EQ(log.msgs, (std::vector<std::string>{"E00101712:PSMTBF_GetBuf fails.(PSM_Create)"}));
    // What the failed creation took was given back: all 32 can be made now.
    PSM_ReinitSj(32, work.data(), 131072);
    for (int i = 0; i < PSM_MAX_OBJ; i++)
        EXPECT_NE(PSM_Create(0, 1, src), nullptr) << i;
}

// Runs the chain period by period: the sources kept full, one output period,
// and 800 samples of each output pulled as the platform library pulls them.
struct Capture {
    std::vector<Pcm> out = std::vector<Pcm>(6);
};

// Each tone's read position is kept between periods, so a source is topped up where it stopped. A
// period in which fewer than 800 samples are ready adds nothing to any output; the six captures
// therefore stay equally long but can be shorter than periods * 800.
Capture RunChain(SJ_HANDLE* src, const std::vector<Pcm>& tones, int periods)
{
    Capture cap;
    std::vector<size_t> pos(tones.size(), 0);
    Pcm buf[6];
    int16_t* bp[6];
    for (int i = 0; i < 6; i++) {
        buf[i].resize(800);
        bp[i] = buf[i].data();
    }
    for (int p = 0; p < periods; p++) {
        for (size_t j = 0; j < tones.size(); j++)
            PcmPush(src[j], tones[j], &pos[j]);
        PSMOUT_ExecServer();
        if (psmout_GetData(PSM_GetOut(), nullptr, bp, 800) == 800)
            for (int i = 0; i < 6; i++)
                cap.out[(size_t)i].insert(cap.out[(size_t)i].end(), buf[i].begin(), buf[i].end());
    }
    return cap;
}

class PsmChainTest : public PsmTest, public ::testing::WithParamInterface<int32_t> {};

const double kAmp = 10000.0;
const size_t kSpan = 24000;   // the last half second of each output

// Measures only the end of the capture, after the chain has settled. The span holds whole periods
// of both test tones, 500 at 1000 Hz and 750 at 1500 Hz. The capture must have at least kSpan
// samples, because the subtraction is unsigned.
double LevelAt(const Pcm& v, double freq)
{
    return PcmToneLevel(v.data() + v.size() - kSpan, kSpan, freq, 48000.0);
}

// All sends are opened, since by default outputs 2 to 5 would be silent. The expected level is the
// pan gain over 256, for example 10000 * 103 / 256 = 4023 on output 0.
TEST_P(PsmChainTest, MonoToneComesOutOfEveryOutputAtItsPanGain)
{
    const int32_t rate = GetParam();
    PSM_HANDLE psm = PSM_Create(0, 1, src);
    PSM_SetSfreq(psm, rate);
    PSM_SetPan(psm, 0, 7);
    PSM_SetSendLevel(psm, 0, -1, 1.0f);
    PSM_Start(psm);
    // Two seconds of tone against 90 periods of 800 samples, 1.5 seconds, so the source does not
    // run dry.
    Capture cap = RunChain(src, {PcmSine(1000.0, rate, kAmp, (size_t)rate * 2)}, 90);
    const double gains[6] = {103, 232, 103, 232, 180, 180};
    for (int o = 0; o < 6; o++) {
        SCOPED_TRACE(o);
        ASSERT_GE(cap.out[(size_t)o].size(), 2 * kSpan);
        double expect = kAmp * gains[o] / 256.0;
        double level = LevelAt(cap.out[(size_t)o], 1000.0);
        EXPECT_GT(level, expect * 0.97);
        EXPECT_LT(level, expect * 1.01);
        const Pcm& v = cap.out[(size_t)o];
        // A chain that skipped the rate conversion would fail here: a 22050 Hz source played at
        // 48000 Hz would put the tone near 2177 Hz.
        EXPECT_NEAR(PcmPeakFreq(v.data() + v.size() - kSpan, kSpan, 48000.0, 990, 1010, 1), 1000.0, 1.0);
    }
    // Source samples used should match the output time: at 44100 Hz, 72000 * 44100 / 48000 =
    // 66150. The tolerance allows for samples still buffered along the way.
    EXPECT_NEAR((double)PSM_GetTransSample(psm, 0), 90.0 * 800 * rate / 48000.0, 4096.0 * rate / 48000.0 + 2048);
}

// With the pans hard left and right, each tone must stay below 0.5 percent on the other side. The
// pan law still gives outputs 2 to 5 non-zero volumes, so their exact silence comes from the
// default send levels of 0.
TEST_P(PsmChainTest, StereoChannelsKeepToTheirSidesAndDefaultSendsSilenceTheRest)
{
    const int32_t rate = GetParam();
    PSM_HANDLE psm = PSM_Create(0, 2, src);
    PSM_SetSfreq(psm, rate);
    PSM_SetPan(psm, 0, -15);
    PSM_SetPan(psm, 1, 15);
    PSM_Start(psm);
    Capture cap = RunChain(src,
                           {PcmSine(1000.0, rate, kAmp, (size_t)rate * 2), PcmSine(1500.0, rate, kAmp, (size_t)rate * 2)},
                           90);
    // Full level passes the samples unchanged: the tone's own amplitude.
    EXPECT_NEAR(LevelAt(cap.out[0], 1000.0), kAmp, kAmp * 0.03);
    EXPECT_NEAR(LevelAt(cap.out[1], 1500.0), kAmp, kAmp * 0.03);
    EXPECT_LT(LevelAt(cap.out[0], 1500.0), kAmp * 0.005);
    EXPECT_LT(LevelAt(cap.out[1], 1000.0), kAmp * 0.005);
    for (int o = 2; o < 6; o++) {
        const Pcm& v = cap.out[(size_t)o];
        ASSERT_FALSE(v.empty());
        EXPECT_EQ(*std::max_element(v.begin(), v.end()), 0) << o;
        // The minimum is checked as well, since a maximum of 0 alone would let negative samples
        // through.
        EXPECT_EQ(*std::min_element(v.begin(), v.end()), 0) << o;
    }
}

// All three rates differ from the 48000 Hz output, so every run goes through the rate conversion.
// The rate becomes the suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(Rates, PsmChainTest, ::testing::Values(22050, 32000, 44100),
                         [](const ::testing::TestParamInfo<int32_t>& i) { return std::to_string(i.param); });

}  // namespace
