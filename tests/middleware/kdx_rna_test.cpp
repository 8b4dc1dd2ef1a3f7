/*
 * Checks the output channel layer by running its periods by hand and comparing each setting in the
 * channel's own record with what reached the slot object beneath it, h->psm. Samples go from a
 * source ring through the channel server and the output server into six speaker buffers, which the
 * fixture collects. The first tests cover volume, send levels, pitch, speed, pan, creation and
 * taps. The last group plays a short tone to its end and follows the silence that is appended when
 * the transfer is switched off.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "middleware/kdx/alsarna.h"
#include "middleware/kdx/kdx_rna.h"
#include "middleware/kdx/sj_rbf.h"
#include "tests/middleware/kdx_pcm_test_helpers.h"

namespace {

using Pcm = std::vector<int16_t>;

// In bytes, so one ring holds 8192 samples; a channel reports the same figure as its sjsize.
const int32_t kRing = 16384;

// The output channel layer over a started chain whose periods the test runs
// itself, with two source rings standing in for a playback handle's PCM joints.
class RnaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the chain starts, so that periods run only when a test asks. Checks such as
        // exactly two tap calls in two periods depend on it.
        PSMOUT_SetManualDrive(1);
        ASSERT_EQ(KDXRNA_Init(), 1);
        for (int j = 0; j < 2; j++)
            src[j] = SJRBF_Create(srcBuf[j].data(), kRing, 0);
        // 800 samples are one sixtieth of a second at 48000 Hz. The vectors are not resized after
        // this, so the pointers in bp stay valid.
        for (int i = 0; i < 6; i++) {
            period[i].resize(800);
            bp[i] = period[i].data();
        }
    }
    // Channels go before the rings they read from, and the rings before the chain is finished.
    // Manual drive is switched off again because it would otherwise carry over into later tests in
    // the same process.
    void TearDown() override
    {
        for (KDXRNA_HANDLE h : made)
            KDXRNA_Destroy(h);
        for (SJ_HANDLE sj : src)
            SJRBF_Destroy(sj);
        KDXRNA_Finish();
        PSMOUT_SetManualDrive(0);
        for (GuardedBuf& b : srcBuf)
            EXPECT_TRUE(b.guardsIntact());
    }
    KDXRNA_HANDLE create(int32_t nch)
    {
        // A refused creation comes back as null and is not recorded, so teardown destroys only
        // real handles.
        KDXRNA_HANDLE h = KDXRNA_Create(src, nch);
        if (h)
            made.push_back(h);
        return h;
    }
    // One period as the system runs it: the playback server's pass over the
    // output channels, the output thread's period, and the library's pull.
    void runPeriod()
    {
        // The channel pass comes first, so a switch change or appended silence is in place before
        // the output period converts and mixes.
        KDXRNA_ExecServer();
        PSMOUT_ExecServer();
        // A short pull is dropped whole, so out can hold less than 800 samples for each period
        // run.
        if (psmout_GetData(PSM_GetOut(), nullptr, bp, 800) == 800)
            for (int i = 0; i < 6; i++)
                out[i].insert(out[i].end(), period[i].begin(), period[i].end());
    }
    // Counted in bytes, two for each sample.
    int32_t held(int j) { return src[j]->vtbl->GetNumData(src[j], SJ_LIN_DATA); }

    std::vector<GuardedBuf> srcBuf = std::vector<GuardedBuf>(2, GuardedBuf(kRing));
    SJ_HANDLE src[2] = {};
    std::vector<KDXRNA_HANDLE> made;
    Pcm period[6];
    int16_t* bp[6];
    Pcm out[6];
};

TEST(RnaVolume, TableGivesTheGainOfAnAttenuationInTenthsOfADecibel)
{
    // The gain is 256 * 10^(-a/200) cut to a whole number: 200 gives 25.6, hence 25. The last step
    // above silence is 481, at about 1.008; 482 gives 0.996 and so 0.
    const int32_t expect[][2] = {{0, 256}, {60, 128}, {200, 25}, {481, 1}, {482, 0}, {999, 0}};
    for (const auto& e : expect)
        EXPECT_EQ(ALSARNA_VolToGain(e[0]), e[1]) << e[0];
    // More attenuation must never give more gain, over the whole range from 0 to 999.
    for (int32_t i = 1; i < 1000; i++)
        ASSERT_LE(ALSARNA_VolToGain(i), ALSARNA_VolToGain(i - 1)) << i;
}

// The requested volume in tenths of a decibel, the value kept after clamping to -999..0, and the
// table gain that the slot receives.
struct VolCase {
    int32_t vol;
    int32_t stored;
    int32_t gain;
};

TEST_F(RnaTest, OutputVolumeIsClampedAndSentAsTableGainToEveryChannel)
{
    KDXRNA_HANDLE h = create(2);
    ASSERT_NE(h, nullptr);
    const VolCase cases[] = {{5, 0, 256}, {-1200, -999, 0}, {-60, -60, 128}, {0, 0, 256}, {-481, -481, 1}};
    for (const VolCase& c : cases) {
        SCOPED_TRACE(c.vol);
        ALSARNA_SetOutVol(h, c.vol);
        EXPECT_EQ(KDXRNA_GetOutVol(h), c.stored);
        EXPECT_EQ(PSM_GetVol(h->psm, 0), c.gain);
        EXPECT_EQ(PSM_GetVol(h->psm, 1), c.gain);
    }
}

// The level in tenths of a decibel is stored as the factor 10^(level/200), so -60 becomes 0.501.
// Reading back is not exact everywhere: -1 reads as 0, and a stored zero reads as the floor, -963.
struct SendCase {
    int32_t level;
    float stored;
    int32_t readBack;
};

TEST_F(RnaTest, SendSpeakerLevelsAreSetAndReadInTenthsOfADecibel)
{
    KDXRNA_HANDLE h = create(1);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->config, 0);
    const SendCase cases[] = {
        {-60, 0.50118721f, -60}, {-1, 0.98855311f, 0},  {-963, 1.5310869e-5f, -963},
        {-964, 0.0f, -963},      {-970, 0.0f, -963},    {0, 1.0f, 0},
        {30, 1.0f, 0},  // above full level: clamped
    };
    for (const SendCase& c : cases) {
        SCOPED_TRACE(c.level);
        ASSERT_EQ(KDXRNA_SetSendSpeakerLevel(h, 0, 2, c.level), 0);
        EXPECT_NEAR(h->send[0][2], c.stored, std::fabs(c.stored) * 1e-6f);
        if (c.stored == 0.0f) {
            EXPECT_EQ(h->send[0][2], 0.0f);
        }
        // Starts at a value no level can have, so a read that writes nothing is noticed.
        float psm = -1.0f;
        ASSERT_EQ(PSM_GetSendLevel(h->psm, 0, 2, &psm), 1);
        EXPECT_EQ(psm, h->send[0][2]);
        EXPECT_EQ(KDXRNA_GetSendSpeakerLevel(h, 0, 2), c.readBack);
        // Goes from 0 to 1 once a send level has been set; the full reset puts it back to 0.
        EXPECT_EQ(h->config, 1);
    }
    EXPECT_EQ(h->send[0][0], 1.0f);  // others untouched
    EXPECT_EQ(h->send[1][2], 0.0f);
    EXPECT_EQ(KDXRNA_GetSendSpeakerLevel(nullptr, 0, 2), 0);
    // Speakers run from 0 to 5. Out-of-range indexes are refused here rather than clamped.
    EXPECT_EQ(KDXRNA_SetSendSpeakerLevel(h, 0, 6, -60), -1);
    EXPECT_EQ(KDXRNA_SetSendSpeakerLevel(h, 2, 0, -60), -1);
}

TEST_F(RnaTest, ResetSetsEverySendLevelToSilence)
{
    KDXRNA_HANDLE h = create(2);
    ASSERT_NE(h, nullptr);
    KDXRNA_SetSendSpeakerLevel(h, 1, 4, -30);
    // This does not restore the creation values: the front pair, which starts at 1.0, goes to zero
    // as well.
    KDXRNA_ResetAllSendSpeakerLevel(h);
    EXPECT_EQ(h->config, 0);
    for (int ch = 0; ch < 2; ch++)
        for (int s = 0; s < 6; s++) {
            EXPECT_EQ(h->send[ch][s], 0.0f) << ch << s;
            float psm = -1.0f;
            PSM_GetSendLevel(h->psm, ch, s, &psm);
            EXPECT_EQ(psm, 0.0f) << ch << s;
        }
}

TEST_F(RnaTest, LinearSendLevelIsClampedAndANegativeSpeakerIsSpeakerZero)
{
    KDXRNA_HANDLE h = create(1);
    float v = -1.0f;
    // The two ends of the speaker range differ: -3 is taken as speaker 0, while 6 is refused
    // below.
    EXPECT_EQ(ALSARNA_SetSendLevel(h, 0, -3, 0.25f), 0);
    ASSERT_EQ(ALSARNA_GetSendLevel(h, 0, 0, &v), 0);
    EXPECT_EQ(v, 0.25f);
    ALSARNA_SetSendLevel(h, 0, 1, 7.0f);
    ALSARNA_SetSendLevel(h, 0, 3, -0.5f);
    // NaN ends up at full level, the same as a value that is too large.
    ALSARNA_SetSendLevel(h, 0, 4, NAN);
    EXPECT_EQ(h->send[0][1], 1.0f);
    EXPECT_EQ(h->send[0][3], 0.0f);
    EXPECT_EQ(h->send[0][4], 1.0f);
    EXPECT_EQ(ALSARNA_SetSendLevel(h, 0, 6, 0.5f), -1);
    EXPECT_EQ(ALSARNA_GetSendLevel(h, 0, 6, &v), -1);
    EXPECT_EQ(ALSARNA_GetSendLevel(h, 0, 0, nullptr), -1);
}

TEST_F(RnaTest, TranspositionBecomesARatioSentOnlyWhenItChanges)
{
    KDXRNA_HANDLE h = create(1);
    KDXRNA_SetSfreq(h, 22050);
    // The ratio is 2^((100 * semitones + cents) / 1200). Twelve semitones double it, so 22050 Hz
    // is really played at 44100; one semitone and 50 cents make 150 cents, about 1.09.
    ASSERT_EQ(KDXRNA_SetTranspose(h, 12, 0), 0);
    EXPECT_DOUBLE_EQ(h->transpose, 2.0);
    EXPECT_DOUBLE_EQ(h->psm->transpose, 2.0);
    EXPECT_EQ(KDXRNA_GetSfreqReal(h), 44100);
    ASSERT_EQ(KDXRNA_SetTranspose(h, 0, -1200), 0);
    EXPECT_DOUBLE_EQ(h->transpose, 0.5);
    EXPECT_EQ(KDXRNA_GetSfreqReal(h), 11025);
    KDXRNA_SetTranspose(h, 1, 50);
    EXPECT_NEAR(h->transpose, std::pow(2.0, 150.0 / 1200.0), 1e-12);
    KDXRNA_SetTranspose(h, 0, 0);
    // Going back to 1.0 is a change from the previous ratio, so it is sent.
    EXPECT_EQ(h->psm->transpose, 1.0);
    // With 1.0 stored, (0, 0) sends nothing: PSM keeps what it has.
    PSM_SetTransposeRatio(h->psm, 3.0);
    // The 3.0 was put into the slot behind the channel's back; its survival shows that nothing was
    // sent.
    KDXRNA_SetTranspose(h, 0, 0);
    EXPECT_EQ(h->psm->transpose, 3.0);
    EXPECT_EQ(KDXRNA_SetTranspose(nullptr, 1, 0), -1);
}

TEST_F(RnaTest, RationalSpeedUsesOneForEqualTermsOrAZeroDenominator)
{
    KDXRNA_HANDLE h = create(1);
    KDXRNA_SetSfreq(h, 32000);
    ASSERT_EQ(KDXRNA_SetSpeedRational(h, 3, 2), 0);
    EXPECT_EQ(h->speed, 1.5);
    // 32000 Hz at 3/2 speed is 48000 Hz.
    EXPECT_EQ(KDXRNA_GetSfreqReal(h), 48000);
    ASSERT_EQ(KDXRNA_SetSpeedRational(h, 3, 0), 0);
    EXPECT_EQ(h->speed, 1.0);
    EXPECT_EQ(h->psm->speed, 1.0);
    // A marker set directly in the slot. The call with equal terms would overwrite it if it sent
    // the unchanged 1.0.
    PSM_SetSpeedRatio(h->psm, 0.25);
    KDXRNA_SetSpeedRational(h, 7, 7);
    EXPECT_EQ(h->psm->speed, 0.25);  // unchanged 1.0: nothing sent
    EXPECT_EQ(KDXRNA_SetSpeedRational(nullptr, 1, 2), -1);
}

TEST_F(RnaTest, BalanceReplacesThePansOfEveryChannel)
{
    KDXRNA_HANDLE h = create(2);
    KDXRNA_SetOutPan(h, 0, -5);
    KDXRNA_SetOutPan(h, 1, 20);
    // Pan is clamped, so 20 is kept as 15 both in the channel and in the slot.
    EXPECT_EQ(KDXRNA_GetOutPan(h, 1), 15);
    EXPECT_EQ(PSM_GetPan(h->psm, 1), 15);
    KDXRNA_SetOutBalance(h, 3);
    EXPECT_EQ(KDXRNA_GetOutBalance(h), 3);
    for (int ch = 0; ch < 2; ch++) {
        EXPECT_EQ(KDXRNA_GetOutPan(h, ch), 3);
        EXPECT_EQ(PSM_GetPan(h->psm, ch), 3);
    }
}

TEST_F(RnaTest, SixteenChannelsAtMostAndBadCreationsAreRefused)
{
    std::vector<KDXRNA_HANDLE> hs;
    for (int i = 0; i < ALSARNA_MAX_HANDLE; i++) {
        hs.push_back(create(1));
        ASSERT_NE(hs.back(), nullptr) << i;
    }
    EXPECT_EQ(KDXRNA_Create(src, 1), nullptr);
    KDXRNA_Destroy(hs[5]);
    // The handle must leave the list, or teardown would destroy it twice; create() adds it again
    // when the record is reused.
    made.erase(std::find(made.begin(), made.end(), hs[5]));
    EXPECT_EQ(create(2), hs[5]);  // the freed record is taken again
    EXPECT_EQ(hs[5]->nch_create, 2);
    for (int32_t nch : {0, 3})
        EXPECT_EQ(ALSARNA_Create(src, nch), nullptr) << nch;
    EXPECT_EQ(ALSARNA_Create(nullptr, 1), nullptr);
}

TEST_F(RnaTest, NewChannelStartsWithItsCreationValues)
{
    KDXRNA_HANDLE h = create(2);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->used, 1);
    EXPECT_EQ(h->sjsize, kRing);
    EXPECT_EQ(h->nch, 2);
    EXPECT_EQ(h->stopped, 1);
    EXPECT_EQ(h->trans_sw, 0);
    EXPECT_EQ(h->play_sw, 0);
    EXPECT_EQ(h->speed, 1.0);
    EXPECT_EQ(h->transpose, 1.0);
    // Both source channels start at full level into speakers 0 and 1 and silent in the other four.
    for (int ch = 0; ch < 2; ch++)
        for (int s = 0; s < 6; s++)
            EXPECT_EQ(h->send[ch][s], s < 2 ? 1.0f : 0.0f);
    EXPECT_EQ(KDXRNA_GetStat(h), 0);
    EXPECT_EQ(KDXRNA_GetBitPerSmpl(h), 16);
    // A null handle reads as the output rate.
    EXPECT_EQ(KDXRNA_GetSfreqReal(nullptr), 48000);
}

TEST_F(RnaTest, TimeCountsSourceSamplesAndReportsTheStreamsRate)
{
    KDXRNA_HANDLE h = create(1);
    KDXRNA_SetSfreq(h, 22050);
    KDXRNA_SetTransSw(h, 1);
    Pcm tone = PcmSine(500, 22050, 3000, 4000);
    size_t pos = 0;
    PcmPush(src[0], tone, &pos);
    runPeriod();
    int32_t count = -1, rate = -1;
    EXPECT_EQ(KDXRNA_GetTime(h, &count, &rate), 22050);
    EXPECT_EQ(rate, 22050);
    // The count is the slot's number of transferred samples, not the 4000 that were pushed.
    EXPECT_EQ(count, PSM_GetTransSample(h->psm, 0));
    EXPECT_GT(count, 0);
    // The lower layer's call reports 48000 for the same channel, so the count and rate of the two
    // calls must not be mixed.
    ALSARNA_GetTime(h, &count, &rate);
    EXPECT_EQ(rate, 48000);
}

// Counts calls through the plain function pointer and argument that the tap interface takes.
struct TapCount {
    int32_t n = 0;
    static void fn(void* a) { static_cast<TapCount*>(a)->n++; }
};

TEST_F(RnaTest, ExternalTapInIsCalledEveryPeriodUntilCleaned)
{
    std::vector<GuardedBuf> bufs(6, GuardedBuf(4096));
    SJ_HANDLE six[6];
    for (int i = 0; i < 6; i++)
        six[i] = SJRBF_Create(bufs[(size_t)i].data(), 4096, 0);
    int32_t taps[6] = {};
    TapCount c;
    // The taps are set for all six speakers at once; five are refused.
    EXPECT_EQ(ALSARNA_SetExtTapIn(5, taps, six, &TapCount::fn, &c), -1);
    ASSERT_EQ(ALSARNA_SetExtTapIn(6, taps, six, &TapCount::fn, &c), 0);
    runPeriod();
    runPeriod();
    EXPECT_EQ(c.n, 2);
    // The taps are removed before their joints are destroyed below, so later periods do not read
    // from freed joints.
    EXPECT_EQ(ALSARNA_CleanExtTapIn(6, taps), 0);
    runPeriod();
    EXPECT_EQ(c.n, 2);
    EXPECT_EQ(PSM_GetMix()->ntap, 0);
    for (SJ_HANDLE sj : six)
        SJRBF_Destroy(sj);
}

// A finite tone played to its end: the transfer goes off once the joint is
// nearly empty, as the playback handle does at the end of decoding.
class RnaFillTest : public RnaTest {
protected:
    // The play switch is left alone, because whether it is on when the transfer goes off decides
    // if silence is appended. Each test sets it as needed.
    void SetUp() override
    {
        RnaTest::SetUp();
        h = create(1);
        ASSERT_NE(h, nullptr);
        KDXRNA_SetSfreq(h, 44100);
        KDXRNA_SetOutVol(h, 0);
        KDXRNA_SetTransSw(h, 1);
    }
    // Runs periods feeding the tone until it has all gone in and the joint
    // holds less than 64 bytes.
    void playToEnd()
    {
        size_t pos = 0;
        // The joint need not empty fully: a slot skips a pass worth fewer than 32 output samples,
        // so a few source samples can remain. The limit of 200 periods turns a stalled chain into
        // a failed check instead of an endless loop.
        for (int p = 0; p < 200 && (pos < tone.size() || held(0) >= 64); p++) {
            PcmPush(src[0], tone, &pos, 3000);
            runPeriod();
        }
        ASSERT_EQ(pos, tone.size());
        ASSERT_LT(held(0), 64);
    }
    int32_t numData() { return KDXRNA_GetNumData(h); }
    int32_t expectedNumData(bool complete)
    {
        // Ring size and silence are in bytes, the room in samples. With room for 8000 samples,
        // 8192 - 8000 = 192 are held; if 100 bytes of silence were appended, 142 count as data.
        // Once the fill is complete the silence is no longer taken off.
        int32_t sr = h->sjsize / 2 - PSM_GetNumRoomSample(h->psm);
        return complete ? sr : sr - h->silence / 2;
    }

    KDXRNA_HANDLE h = nullptr;
    Pcm tone = PcmSine(1000.0, 44100, 10000, 5000);
};

TEST_F(RnaFillTest, TransferOffWhilePlayingAppendsSilenceUntilTheTailHasLeftTheMixer)
{
    KDXRNA_SetPlaySw(h, 1);
    playToEnd();
    KDXRNA_SetTransSw(h, 0);
    EXPECT_EQ(h->fill, 0);  // the fill starts at the next pass
    int passes = 0;
    int32_t last = 0;
    do {
        runPeriod();
        passes++;
        // Each pass must append something, including the one that completes the fill.
        ASSERT_GT(h->silence, last) << passes;
        last = h->silence;
        if (h->fill) {
            EXPECT_EQ(numData(), expectedNumData(false)) << passes;
        }
    } while (h->fill && passes < 50);
    EXPECT_EQ(h->fill, 0);
    // The fill ends only after at least a whole ring's worth of zeros, 16384 bytes, has been
    // appended.
    EXPECT_GE(h->silence, h->sjsize);
    EXPECT_EQ(numData(), expectedNumData(true));
    for (int p = 0; p < 30; p++)
        runPeriod();
    EXPECT_EQ(h->silence, last);  // no further silence once complete

    // The whole tone came out, at the gain of 0 dB and centre pan, followed
    // by silence.
    const Pcm& o = out[0];
    // The tone comes out with a peak near 7070, so 500 separates it clearly from silence.
    auto loud = [](int16_t v) { return std::abs((int)v) > 500; };
    auto first = std::find_if(o.begin(), o.end(), loud);
    auto lastLoud = std::find_if(o.rbegin(), o.rend(), loud);
    ASSERT_NE(first, o.end());
    // rend() minus the reverse iterator is the index just past the last loud sample, which makes
    // this the length from the first loud sample to the last.
    long span = (long)(o.rend() - lastLoud) - (long)(first - o.begin());
    // 5000 samples at 44100 Hz become about 5442 at 48000 Hz. The allowance of 30 covers the quiet
    // edges that the threshold misses.
    EXPECT_NEAR((double)span, 5000.0 * 48000.0 / 44100.0, 30.0);
    // Measured 200 samples into the tone, over 4800 samples, which are exactly 100 cycles of 1000
    // Hz.
    EXPECT_NEAR(PcmToneLevel(&*first + 200, 4800, 1000.0, 48000.0), 10000.0 * 181 / 256, 10000.0 * 181 / 256 * 0.02);
    long after = (long)(o.rend() - lastLoud);
    // Makes sure there is a long stretch after the tone, so the check for zeros below has
    // something to examine.
    ASSERT_GT((long)o.size() - after, 4000);
    // The first 50 samples are skipped because the tone's end can still be there below the
    // threshold.
    for (size_t i = (size_t)after + 50; i < o.size(); i++)
        ASSERT_EQ(o[i], 0) << i;
}

TEST_F(RnaFillTest, TransferOffWithThePlaySwitchOffAppendsNothing)
{
    // The tone drains even with the play switch off, since conversion follows the transfer switch.
    playToEnd();
    int32_t before = held(0);
    KDXRNA_SetTransSw(h, 0);
    EXPECT_EQ(h->psm->started, 0);  // conversion stops at once
    for (int p = 0; p < 5; p++)
        runPeriod();
    EXPECT_EQ(h->fill, 0);
    EXPECT_EQ(h->silence, 0);
    // Unchanged means that no silence went in and that no remaining samples were taken out.
    EXPECT_EQ(held(0), before);
}

TEST_F(RnaFillTest, StopDuringTheFillEndsItAndTheConversion)
{
    KDXRNA_SetPlaySw(h, 1);
    playToEnd();
    KDXRNA_SetTransSw(h, 0);
    // With the play switch on, conversion has to go on after the transfer goes off, or the tail
    // would stay in the joint.
    EXPECT_EQ(h->psm->started, 1);
    runPeriod();
    ASSERT_EQ(h->fill, 1);
    ALSARNA_Stop(h);
    EXPECT_EQ(h->fill, 0);
    EXPECT_EQ(h->psm->started, 0);
    // Stopping keeps the silence count as it stands; the next pass must not add to it.
    int32_t s = h->silence;
    runPeriod();
    EXPECT_EQ(h->silence, s);
}

TEST_F(RnaFillTest, NewStreamDuringTheFillStartsCleanly)
{
    KDXRNA_SetPlaySw(h, 1);
    playToEnd();
    KDXRNA_SetTransSw(h, 0);
    runPeriod();
    ASSERT_EQ(h->fill, 1);
    // Switching the transfer on again ends the fill and clears the joint and both counts, so the
    // new stream does not begin behind leftover silence.
    KDXRNA_SetTransSw(h, 1);
    EXPECT_EQ(h->fill, 0);
    EXPECT_EQ(h->silence, 0);
    EXPECT_EQ(held(0), 0);  // the joint was reset for the new stream
    EXPECT_EQ(PSM_GetTransSample(h->psm, 0), 0);
    EXPECT_EQ(h->psm->started, 1);
    runPeriod();
    EXPECT_EQ(held(0), 0);  // and no zeros went into it
}

}  // namespace
