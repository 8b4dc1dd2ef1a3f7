/*
 * Runs the filter, predelay, pause and switch blocks of a voice by hand. A test connects a source
 * to the block, sets the block up and calls Execute on the last block of the chain, which pulls
 * its input from the block before it. The samples and flags left in the bus record show the
 * result, and the source's execution count shows whether anything was pulled.
 */
#include <gtest/gtest.h>

#include "audio_test_helpers.h"
#include "base_test_helpers.h"
#include "middleware/audio/kelsr_vocblocks.h"

namespace {

class AudioVocBlocks : public ::testing::Test {
protected:
    TestKelHeap heap{1 << 16};
    _kelheap_struct* h() { return heap.get(); }
};

struct BandCase {
    float low, high, wantLow, wantHigh;
};

TEST_F(AudioVocBlocks, SetCofClampsTheBand)
{
    // The low edge gives way to the high one: 100..50 becomes 48..50. A band of 2..2 is widened to
    // 1..3, again 2 apart, and 30000 is cut to 23990. The pair 0, 0 is kept as it is, because it
    // switches the filter off.
    const BandCase cases[] = {
        {100, 50, 48, 50},
        {5000, 30000, 5000, 23990},
        {2, 2, 1, 3},
        {0, 0, 0, 0},
    };
    for (const BandCase& c : cases) {
        KelSrFilter f(h());
        f.SetCof(c.low, c.high);
        EXPECT_EQ(c.wantLow, f.GetLowCutOff()) << c.low << " " << c.high;
        EXPECT_EQ(c.wantHigh, f.GetHighCutOff()) << c.low << " " << c.high;
    }
}

TEST_F(AudioVocBlocks, SameBandTwiceDesignsOnceAndEverySectionMatches)
{
    KelSrFilter f(h());
    f.SetCof(500, 2000);
    f.SetCof(500, 2000);
    EXPECT_EQ(1u, f.GetNumDesigns());
    f.SetCof(500, 2001);
    EXPECT_EQ(2u, f.GetNumDesigns());
    // Compares the other seven sections with section 0, since one design has to serve all channels
    // alike.
    for (uint32_t c = 1; c < 8; c++) {
        EXPECT_EQ(f.GetSection(0).gain, f.GetSection(c).gain);
        EXPECT_EQ(f.GetSection(0).a[1], f.GetSection(c).a[1]);
        EXPECT_EQ(f.GetSection(0).b[2], f.GetSection(c).b[2]);
    }
}

TEST_F(AudioVocBlocks, FilterOffPassesSamplesUnchanged)
{
    KelSrFilter f(h());
    TestSource s = makeSource(h(), 1);
    std::vector<float> x = makeSine(3000, 0.7, 256);
    s->SetSignal(0, x);
    s->ConnectToOutput(&f);
    f.SetCof(0, 0);
    // Two blocks of 128 samples cover the whole signal, and the vectors must be equal bit for bit
    // in value, so a filter that is off may not even round.
    std::vector<float> y = renderChannel(&f, 0, 2);
    EXPECT_EQ(x, y);
}

TEST_F(AudioVocBlocks, BandFilterPassesTheBandAndStopsOutside)
{
    struct Probe {
        double freq;
        double minAmp, maxAmp;
    };
    const Probe probes[] = {{1000, 0.9, 1.05}, {40, 0.0, 0.1}, {15000, 0.0, 0.15}};
    for (const Probe& p : probes) {
        KelSrFilter f(h());
        TestSource s = makeSource(h(), 1);
        s->SetSignal(0, makeSine(p.freq, 1.0, 128 * 40));
        s->ConnectToOutput(&f);
        f.SetCof(500, 2000);
        std::vector<float> y = renderChannel(&f, 0, 40);
        // Renders 5120 samples and measures the second half only, after the filter has settled. At
        // 40 Hz that window holds about 2.1 periods, which the least-squares fit handles without
        // whole periods.
        double a = sineAmplitude(y, 128 * 20, 128 * 20, p.freq);
        EXPECT_GE(a, p.minAmp) << p.freq;
        EXPECT_LE(a, p.maxAmp) << p.freq;
    }
}

TEST_F(AudioVocBlocks, PredelayOf10msSilencesFourBlocksBeforePulling)
{
    KelSrPredelay d(h());
    TestSource s = makeSource(h(), 2);
    s->SetSignal(0, std::vector<float>(1024, 0.5f));
    s->ConnectToOutput(&d);
    d.SetPredelayTime(10.0f);
    d.Start();
    KelSrLocalBusData<8> rec;
    // 10 ms at 48000 Hz are 480 samples, or 3.75 blocks of 128, rounded up to 4 silent blocks. The
    // flag is set to 1 before each call so that the 0 must come from the predelay.
    for (int b = 0; b < 4; b++) {
        rec.data.active[0] = 1;
        d.Execute(&rec.data);
        EXPECT_EQ(0, rec.data.active[0]);
        EXPECT_EQ(1u, rec.data.usedChannels);
        EXPECT_EQ(0, s->executions) << b;
    }
    d.Execute(&rec.data);
    EXPECT_EQ(1, s->executions);
    EXPECT_EQ(1, rec.data.active[0]);
    EXPECT_EQ(0.5f, rec.buffers[0][0]);
}

TEST_F(AudioVocBlocks, PredelayZeroOrStoppedPullsAtOnce)
{
    KelSrPredelay d(h());
    TestSource s = makeSource(h(), 1);
    s->ConnectToOutput(&d);
    d.Start();
    EXPECT_EQ(0, d.IsActive());
    // 100 ms would hold the source back for dozens of blocks; Stop drops that wait, so the very
    // first Execute pulls.
    d.SetPredelayTime(100.0f);
    d.Start();
    d.Stop();
    KelSrLocalBusData<8> rec;
    d.Execute(&rec.data);
    EXPECT_EQ(1, s->executions);
}

TEST_F(AudioVocBlocks, PausedVoiceReportsNoChannelsAndPullsNothing)
{
    KelSrVccPause p(h());
    KelSrVccSwitch sw(h(), nullptr, 3);
    TestSource s = makeSource(h(), 2);
    s->SetSignal(0, std::vector<float>(1024, 0.25f));
    s->ConnectToOutput(&p);
    p.ConnectToOutput(&sw);
    KelSrLocalBusData<8> rec;
    p.Pause(1);
    // Stale flags from an earlier block: a paused voice has to clear all eight itself, as no
    // source runs to overwrite them.
    for (uint32_t c = 0; c < 8; c++)
        rec.data.active[c] = 1;
    sw.Execute(&rec.data);
    EXPECT_EQ(0u, rec.data.usedChannels);
    for (uint32_t c = 0; c < 8; c++)
        EXPECT_EQ(0, rec.data.active[c]);
    EXPECT_EQ(0, s->executions);
    p.Pause(0);
    sw.Execute(&rec.data);
    EXPECT_EQ(2u, rec.data.usedChannels);
    EXPECT_EQ(0.25f, rec.buffers[0][0]);  // the source resumes where it was
    EXPECT_EQ(3u, sw.GetIndex());
}

}  // namespace
