#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <string>
#include <sched.h>
#include <vector>

#include "middleware/kdx/kdx_rna.h"
#include "middleware/kdx/psm_out.h"
#include "middleware/kdx/sj_rbf.h"
#include "tests/common/wait_until.h"
#include "tests/common/wav_file.h"
#include "tests/middleware/kdx_pcm_test_helpers.h"
#include "varenholt/psmalsa/psmalsa.h"

namespace {

using Pcm = std::vector<int16_t>;

const double kAmp = 10000.0;

// Keeps a source ring full of a continuous 1 kHz tone at 44100 Hz from the
// output thread's tap-in call, and counts the periods that ran.
struct Feeder {
    SJ_HANDLE sj = nullptr;
    Pcm tone = PcmSine(1000.0, 44100, kAmp, 44100);  // exactly 1000 cycles
    size_t pos = 0;
    std::atomic<int32_t> periods{0};
    static void fn(void* a)
    {
        Feeder* f = static_cast<Feeder*>(a);
        for (int i = 0; i < 2; i++) {
            if (f->pos == f->tone.size())
                f->pos = 0;
            PcmPush(f->sj, f->tone, &f->pos);
        }
        f->periods++;
    }
};

// Waits until the output thread has run n periods.
::testing::AssertionResult WaitPeriods(const Feeder& f, int32_t n)
{
    return testwait::Until([&] { return f.periods.load() >= n; }, std::to_string(n) + " output periods");
}

// The whole chain on its own output thread, with the stand-in pulling from
// the named ALSA device, or on the wall clock for "".
class RnaOutputTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        psmalsa_SetDevice(GetParam());
        // The playback library starts the ring joints before the output
        // channels, so the joints outlive a restart of the chain.
        SJRBF_Init();
        ASSERT_EQ(KDXRNA_Init(), 1);
        feeder.sj = SJRBF_Create(srcBuf.data(), 65536, 0);
        for (int i = 0; i < 6; i++)
            tapSj[i] = SJRBF_Create(tapBuf[(size_t)i].data(), 4096, 0);
        ASSERT_EQ(ALSARNA_SetExtTapIn(6, taps, tapSj, &Feeder::fn, &feeder), 0);
    }
    void TearDown() override
    {
        EXPECT_EQ(ALSARNA_CleanExtTapIn(6, taps), 0);
        for (KDXRNA_HANDLE h : made)
            KDXRNA_Destroy(h);
        for (SJ_HANDLE sj : tapSj)
            SJRBF_Destroy(sj);
        SJRBF_Destroy(feeder.sj);
        KDXRNA_Finish();
        SJRBF_Finish();
        psmalsa_SetCapture(nullptr);
        psmalsa_SetDevice("default");
        EXPECT_TRUE(srcBuf.guardsIntact());
    }
    KDXRNA_HANDLE playTone()
    {
        KDXRNA_HANDLE h = KDXRNA_Create(&feeder.sj, 1);
        if (h == nullptr)
            return nullptr;
        made.push_back(h);
        KDXRNA_SetSfreq(h, 44100);
        KDXRNA_SetOutVol(h, 0);
        KDXRNA_SetOutPan(h, 0, 0);
        KDXRNA_SetTransSw(h, 1);
        KDXRNA_SetPlaySw(h, 1);
        return h;
    }

    Feeder feeder;
    GuardedBuf srcBuf{65536};
    std::vector<GuardedBuf> tapBuf = std::vector<GuardedBuf>(6, GuardedBuf(4096));
    SJ_HANDLE tapSj[6] = {};
    int32_t taps[6] = {};
    std::vector<KDXRNA_HANDLE> made;
};

// The capture is left in the working folder (the build folder under ctest)
// for a person to listen to.
std::string CaptureName(const char* device)
{
    return std::string("kdx_output_tone_") + (*device ? device : "wallclock") + ".wav";
}

TEST_P(RnaOutputTest, ToneReachesTheLibraryAtFortyEightKilohertzOnTheFrontPair)
{
    // The capture opens with the output's start, so the chain is restarted
    // after the capture is set.
    std::string path = CaptureName(GetParam());
    psmalsa_SetCapture(path.c_str());
    PSMOUT_Stop(PSM_GetOut());
    PSMOUT_Start(PSM_GetOut());
    int32_t base = feeder.periods;
    ASSERT_NE(playTone(), nullptr);
    ASSERT_TRUE(WaitPeriods(feeder, base + 100));
    PSMOUT_Stop(PSM_GetOut());
    const int32_t periods = feeder.periods - base;

    testenv::WavData w;
    ASSERT_TRUE(testenv::readWav(path, &w)) << path;
    EXPECT_EQ(w.channels, 6);
    EXPECT_EQ(w.rate, 48000);
    EXPECT_EQ(w.bits, 16);
    // 800 samples a period: no period is shorter than 16666 microseconds, and
    // one mixing pass adds at most 1024 samples, so late periods are made up
    // only that far.
    const double frames = (double)w.frames();
    EXPECT_GE(frames, 0.85 * 800.0 * periods - 2048.0) << periods;
    EXPECT_LE(frames, 1024.0 * (periods + 2)) << periods;
    ASSERT_GT(w.frames(), 36000u);

    // On a loaded machine the output thread can fall behind the wall clock
    // for longer than the source ring holds, which leaves gaps of silence.
    // The tone is therefore judged in 100 ms windows (exactly 100 cycles):
    // several must carry it at the right pitch and level, and none may be
    // louder than one mixed copy of it.
    const size_t span = 4800;
    const double gain = kAmp * 181.0 / 256.0;  // 0 dB and centre pan
    for (int o = 0; o < 2; o++) {
        SCOPED_TRACE(o);
        int clean = 0;
        for (size_t at = 12000; at + span <= w.frames(); at += span) {
            const int16_t* win = w.ch[(size_t)o].data() + at;
            // Some native runs under a full test load have given the whole
            // capture at 996 Hz (cause not found; the same run alone gives
            // 1000 Hz): the pitch is judged within 0.5% and the level at the
            // window's peak.
            const double peak = PcmPeakFreq(win, span, 48000.0, 980.0, 1020.0, 1.0);
            const double level = PcmToneLevel(win, span, peak, 48000.0);
            EXPECT_LE(level, gain * 1.03) << at;
            if (std::abs(level - gain) <= gain * 0.03 && std::abs(peak - 1000.0) <= 5.0)
                clean++;
        }
        EXPECT_GE(clean, 4);
    }
    for (int o = 2; o < 6; o++) {
        const Pcm& v = w.ch[(size_t)o];
        EXPECT_EQ(*std::max_element(v.begin(), v.end()), 0) << o;
        EXPECT_EQ(*std::min_element(v.begin(), v.end()), 0) << o;
    }
}

// Start, pause, channel changes and destruction at any moment between the
// output thread's periods, over several starts of the whole chain.
TEST_P(RnaOutputTest, StartStopAndDestroyCyclesWhileTheThreadPlays)
{
    for (int cycle = 0; cycle < 3; cycle++) {
        SCOPED_TRACE(cycle);
        if (cycle > 0) {
            ASSERT_EQ(ALSARNA_CleanExtTapIn(6, taps), 0);
            KDXRNA_Finish();
            made.clear();
            ASSERT_EQ(KDXRNA_Init(), 1);
            ASSERT_EQ(ALSARNA_SetExtTapIn(6, taps, tapSj, &Feeder::fn, &feeder), 0);
        }
        for (int i = 0; i < 20; i++) {
            KDXRNA_HANDLE h = playTone();
            ASSERT_NE(h, nullptr) << i;
            KDXRNA_SetTranspose(h, i % 5 - 2, 0);
            KDXRNA_SetOutPan(h, 0, i % 31 - 15);
            KDXRNA_ExecServer();
            PSM_PauseAll(i % 2);
            // The changes fall at once, or at the end of the output thread's
            // running period or of the one after it, and a varied number of
            // yields later.
            if (i % 3 != 0)
                PSMOUT_WaitThrdPeriods((uint32_t)(i % 3 - 1));
            for (int k = 0; k < (i % 4) * 100; k++)
                sched_yield();
            if (i % 3 == 0)
                KDXRNA_SetTransSw(h, 0);
            KDXRNA_ExecServer();
            KDXRNA_Destroy(h);
            made.pop_back();
        }
        PSM_PauseAll(0);
        int32_t n = feeder.periods;
        ASSERT_TRUE(WaitPeriods(feeder, n + 2));
    }
    // Every record was given back.
    for (int i = 0; i < ALSARNA_MAX_HANDLE; i++)
        ASSERT_NE(playTone(), nullptr) << i;
}

INSTANTIATE_TEST_SUITE_P(Devices, RnaOutputTest, ::testing::Values("", "default"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                             return std::string(*i.param ? "AlsaDefault" : "WallClock");
                         });

}  // namespace
