/*
 * Checks the level curve of an envelope generator sample by sample, together with its status
 * changes. The source delivers a constant 1, so the rendered output is the level itself,
 * multiplied by the volume. A test sets the parameters, calls Start, renders blocks of 128 samples
 * and then looks at values and status; successive renders continue the same curve, so the order of
 * calls within a test matters.
 */
#include <gtest/gtest.h>

#include "audio_test_helpers.h"
#include "base_test_helpers.h"
#include "middleware/audio/kelsr_envelope.h"

namespace {

class AudioEnvelope : public ::testing::Test {
protected:
    void SetUp() override
    {
        src = makeSource(heap.get(), 1);
        src->SetSignal(0, std::vector<float>(128 * 40, 1.0f));
        src->ConnectToOutput(&eg);
    }
    // The levels of the next `blocks` blocks (the input is all ones).
    std::vector<float> run(int blocks) { return renderChannel(&eg, 0, blocks); }

    // Declared before the source and the generator, which are built from it: members are destroyed
    // in reverse order, so the heap goes last.
    TestKelHeap heap{1 << 16};
    TestSource src;
    KelSrEnvelopeGenerator eg{heap.get()};
};

TEST_F(AudioEnvelope, ZeroAttackAndHoldJumpToFullLevelAtTheEndOfTheDelay)
{
    // The arguments are delay, attack, hold, decay and release in samples, then the sustain level.
    // Here the decay starts at sample 10, so sample 127 is 117 steps into it: 1 - 0.5 * 117 / 200
    // = 0.7075.
    eg.SetEnvelopeParameters(10, 0, 0, 200, 0, 0.5f);
    eg.Start();
    EXPECT_EQ(KelSrEnvelopeGenerator::STATUS_DELAY, eg.GetStatus());
    std::vector<float> v = run(1);
    for (int m = 0; m < 10; m++)
        ASSERT_EQ(0.0f, v[m]) << m;
    EXPECT_FLOAT_EQ(1.0f, v[10]);
    EXPECT_FLOAT_EQ(1.0f - 0.5f / 200.0f, v[11]);
    EXPECT_FLOAT_EQ(1.0f - 0.5f * 117.0f / 200.0f, v[127]);
    EXPECT_EQ(KelSrEnvelopeGenerator::STATUS_DECAY, eg.GetStatus());
    v = run(1);
    EXPECT_FLOAT_EQ(0.5f + 0.5f / 200.0f, v[81]);
    EXPECT_FLOAT_EQ(0.5f, v[82]);  // the decay ends at sample 210
    EXPECT_EQ(KelSrEnvelopeGenerator::STATUS_SUSTAIN, eg.GetStatus());
}

TEST_F(AudioEnvelope, ZeroSustainEndsAfterTheDecayWithoutRelease)
{
    eg.SetEnvelopeParameters(0, 10, 0, 10, 500, 0.0f);
    eg.Start();
    std::vector<float> v = run(1);
    EXPECT_FLOAT_EQ(0.5f, v[5]);
    EXPECT_FLOAT_EQ(1.0f, v[10]);
    EXPECT_FLOAT_EQ(0.5f, v[15]);
    for (int m = 20; m < 128; m++)
        ASSERT_EQ(0.0f, v[m]) << m;
    EXPECT_EQ(KelSrEnvelopeGenerator::STATUS_END, eg.GetStatus());
    eg.Start();  // ended is final
    EXPECT_EQ(KelSrEnvelopeGenerator::STATUS_END, eg.GetStatus());
    eg.Release();
    EXPECT_EQ(KelSrEnvelopeGenerator::STATUS_END, eg.GetStatus());
}

TEST_F(AudioEnvelope, ReleaseDuringTheDelayFadesFromZero)
{
    eg.SetEnvelopeParameters(1000, 10, 0, 0, 64, 1.0f);
    eg.Start();
    run(1);
    // The level is still 0 at this point, so the 64-sample release has nothing to fade but must
    // still run through to the end status.
    eg.Release();
    EXPECT_EQ(KelSrEnvelopeGenerator::STATUS_RELEASE, eg.GetStatus());
    std::vector<float> v = run(1);
    for (float x : v)
        ASSERT_EQ(0.0f, x);
    EXPECT_EQ(KelSrEnvelopeGenerator::STATUS_END, eg.GetStatus());
}

TEST_F(AudioEnvelope, SecondReleaseIsIgnoredAndStopFadesOver128Samples)
{
    eg.SetEnvelopeParameters(0, 0, 0, 0, 1000, 1.0f);
    eg.Start();
    run(1);
    EXPECT_EQ(KelSrEnvelopeGenerator::STATUS_SUSTAIN, eg.GetStatus());
    eg.Release();
    std::vector<float> v = run(1);
    EXPECT_FLOAT_EQ(1.0f - 127.0f / 1000.0f, v[127]);
    eg.Release();  // already releasing: the ramp goes on
    v = run(1);
    EXPECT_NEAR(1.0f - 128.0f / 1000.0f, v[0], 1e-6);
    EXPECT_EQ(KelSrEnvelopeGenerator::STATUS_RELEASE, eg.GetStatus());
    // This value tells whether the second Release restarted the ramp: carrying on gives 1 - 0.256
    // = 0.744, a fresh ramp from 0.872 would give about 0.760.
    float l = eg.GetLevel();
    EXPECT_NEAR(1.0f - 256.0f / 1000.0f, l, 1e-6);
    eg.Stop();
    EXPECT_EQ(KelSrEnvelopeGenerator::STATUS_STOP, eg.GetStatus());
    v = run(1);
    for (int m = 0; m < 128; m++)
        ASSERT_NEAR(l - l * m / 128.0f, v[m], 1e-6) << m;
    v = run(1);
    EXPECT_EQ(KelSrEnvelopeGenerator::STATUS_END, eg.GetStatus());
    EXPECT_EQ(0.0f, v[0]);
}

TEST_F(AudioEnvelope, SetVolumeRampsOverOneBlockThenHolds)
{
    eg.SetEnvelopeParameters(0, 0, 0, 0, 0, 1.0f);
    eg.Start();
    run(1);
    eg.SetVolume(0.5f);
    std::vector<float> v = run(2);
    EXPECT_FLOAT_EQ(1.0f, v[0]);
    EXPECT_FLOAT_EQ(1.0f - 0.5f * 127.0f / 128.0f, v[127]);
    EXPECT_FLOAT_EQ(0.5f, v[128]);
    EXPECT_FLOAT_EQ(0.5f, v[255]);
    EXPECT_FLOAT_EQ(0.5f, eg.GetVolume());
    eg.SetVolumeImmediate(0.25f);
    EXPECT_FLOAT_EQ(0.25f, run(1)[0]);
}

TEST_F(AudioEnvelope, SegmentBoundaryInsideARampingBlockStartsTheNewSegment)
{
    eg.SetEnvelopeParameters(64, 0, 0, 1000, 0, 0.0f);
    eg.Start();
    // The volume ramp covers the whole block, silent delay included. At sample 100 it stands at
    // 0.609375 while the decay is only 36 samples old, at 0.964, so the product is about 0.587.
    eg.SetVolume(0.5f);
    std::vector<float> v = run(1);
    EXPECT_EQ(0.0f, v[63]);
    EXPECT_FLOAT_EQ(1.0f - 0.5f * 64.0f / 128.0f, v[64]);
    EXPECT_FLOAT_EQ((1.0f - 0.5f * 100.0f / 128.0f) * (1.0f - 36.0f / 1000.0f), v[100]);
}

TEST_F(AudioEnvelope, IdleGeneratorSilencesWithoutTouchingSamples)
{
    KelSrLocalBusData<8> rec;
    eg.Execute(&rec.data);  // fixed level 0
    EXPECT_EQ(0, rec.data.active[0]);
    // Even with its output silenced the generator pulls a block from its source.
    EXPECT_EQ(1, src->executions);
}

}  // namespace
