#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio_test_helpers.h"
#include "base_test_helpers.h"
#include "middleware/audio/kelsr_effector.h"
#include "middleware/audio/kelsr_master_mixer_post.h"
#include "middleware/audio/kelsr_master_mixer_pre.h"

namespace {

// A sawtooth of period 97 running from scale/97 to scale. It has no zero samples, and as 97
// doesn't divide 128 each block starts at another phase (sample 128 is 32/97 of scale), so data
// from the wrong block is noticed.
std::vector<float> ramp(float scale, size_t n = 1024)
{
    std::vector<float> v(n);
    for (size_t k = 0; k < n; k++)
        v[k] = scale * (float)((k % 97) + 1) / 97.0f;
    return v;
}

class PreMixer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The switch is shared by the whole process, so it is set before Create and put back to 0
        // in TearDown; otherwise later tests would start with the matrix on.
        KelSr::use_dry_send_level_each_ch = withMatrix ? 1 : 0;
        pre = KelSrMasterMixerPre::Create(heap.get(), "MMIXPRE", 4, 1);
        ASSERT_NE(nullptr, pre);
    }
    void TearDown() override
    {
        KelSr::use_dry_send_level_each_ch = 0;
        if (pre != nullptr)
            pre->Destroy();
        for (TestSourceBlock* s : sources)
            s->Destroy();
    }
    // Channel c peaks at 0.1 * (c + 1), so channels can be told apart by level. The block is kept
    // in sources, and TearDown destroys it after the mixer it may still be attached to.
    TestSourceBlock* voice(uint32_t channels)
    {
        TestSourceBlock* s = TestSourceBlock::Create(heap.get(), channels);
        for (uint32_t c = 0; c < channels; c++)
            s->SetSignal(c, ramp(0.1f * (float)(c + 1)));
        sources.push_back(s);
        return s;
    }
    // One pre-mixer block into a 16-line record.
    void run()
    {
        // The lines are cleared first, so samples of an earlier block can't pass for new output.
        for (int c = 0; c < 16; c++)
            std::fill(out.buffers[c], out.buffers[c] + 128, 0.0f);
        pre->Execute(&out.data);
    }
    float line(int c, int k) const { return out.buffers[c][k]; }

    bool withMatrix = false;
    TestKelHeap heap{1 << 20};
    KelSrMasterMixerPre* pre = nullptr;
    std::vector<TestSourceBlock*> sources;
    KelSrLocalBusData<16> out;
};

TEST_F(PreMixer, MonoVoiceSoundsOnLinesZeroAndOneAtFullLevelOnly)
{
    TestSourceBlock* v = voice(1);
    ASSERT_EQ(0, pre->AttachVoiceBlock(v));
    run();
    const float offset = KelSr::GetClearOffset();
    for (int c = 0; c < 16; c++)
        EXPECT_EQ(c < 2 ? 1 : 0, out.data.active[c]) << c;
    for (int k = 1; k < 128; k++) {
        EXPECT_EQ(v->signals[0][k], line(0, k));
        EXPECT_EQ(v->signals[0][k], line(1, k));
    }
    EXPECT_EQ(offset + v->signals[0][0], line(0, 0));
    EXPECT_EQ(16u, out.data.usedChannels);
}

TEST_F(PreMixer, StereoVoiceKeepsItsChannelsOnTheirLines)
{
    TestSourceBlock* v = voice(2);
    pre->AttachVoiceBlock(v);
    run();
    for (int k = 1; k < 128; k++) {
        EXPECT_EQ(v->signals[0][k], line(0, k));
        EXPECT_EQ(v->signals[1][k], line(1, k));
    }
    for (int c = 2; c < 16; c++)
        EXPECT_EQ(0, out.data.active[c]) << c;
}

TEST_F(PreMixer, DryLevelChangeFadesOverOneBlockThenSilence)
{
    TestSourceBlock* v = voice(1);
    v->SetSignal(0, std::vector<float>(1024, 0.5f));
    pre->AttachVoiceBlock(v);
    run();
    pre->SetDrySendLevel(0, 0, 0.0f);
    run();
    EXPECT_FLOAT_EQ(0.5f, line(0, 0) - KelSr::GetClearOffset());
    // The gain falls in a straight line from the old level: sample 64 is 0.25 and sample 127 still
    // 0.5 / 128. Zero is reached only at the start of the next block, where the line is no longer
    // active.
    for (int k = 1; k < 128; k++)
        EXPECT_FLOAT_EQ(0.5f * (1.0f - (float)k / 128.0f), line(0, k)) << k;
    EXPECT_FLOAT_EQ(0.5f / 128.0f, line(0, 127));
    run();
    EXPECT_EQ(0, out.data.active[0]);
    EXPECT_EQ(1, out.data.active[1]);
}

TEST_F(PreMixer, TwoChangesBetweenBlocksFadeFromTheFirstCallsValue)
{
    TestSourceBlock* v = voice(1);
    v->SetSignal(0, std::vector<float>(1024, 1.0f));
    pre->AttachVoiceBlock(v);
    run();
    pre->SetDrySendLevel(0, 0, 0.5f);
    pre->SetDrySendLevel(0, 0, 0.25f);
    run();
    // The fade starts at 0.5, the value of the first call, and not at the 1.0 that was last heard.
    // Sample 64 is therefore 0.375 and sample 127 about 0.252.
    EXPECT_FLOAT_EQ(0.5f + (0.25f - 0.5f) * 64.0f / 128.0f, line(0, 64));
    EXPECT_FLOAT_EQ(0.5f + (0.25f - 0.5f) * 127.0f / 128.0f, line(0, 127));
}

TEST_F(PreMixer, ChangeOnSilentVoiceWaitsUntilItHasSignal)
{
    TestSourceBlock* v = voice(1);
    v->SetSignal(0, std::vector<float>(1024, 1.0f));
    v->active[0] = false;
    pre->AttachVoiceBlock(v);
    pre->SetDrySendLevel(0, 0, 0.0f);
    // Two blocks without signal must not use up the fade. It begins with the first block that has
    // signal, where sample 100 is 1 - 100/128 = 0.21875.
    run();
    run();
    v->active[0] = true;
    run();
    EXPECT_FLOAT_EQ(1.0f - 100.0f / 128.0f, line(0, 100));
    run();
    EXPECT_EQ(0, out.data.active[0]);
}

TEST_F(PreMixer, WetLevelsAreNeverNegativeAndFeedEverySendFromChannelZero)
{
    TestSourceBlock* v = voice(2);
    pre->AttachVoiceBlock(v);
    // Both wet setters raise negative levels to 0. Dry levels do keep their sign, as the threshold
    // test shows.
    pre->SetWetSendLevel(0, 0, -0.5f);
    EXPECT_EQ(0.0f, pre->GetWetSendLevel(0, 0));
    pre->SetWetSendLevelImmediate(0, 1, -2.0f);
    EXPECT_EQ(0.0f, pre->GetWetSendLevel(0, 1));
    pre->SetWetSendLevelImmediate(0, 1, 0.5f);
    run();
    EXPECT_EQ(0, out.data.active[8]);
    ASSERT_EQ(1, out.data.active[9]);
    for (int k = 1; k < 128; k++)
        EXPECT_FLOAT_EQ(0.5f * v->signals[0][k], line(9, k));
}

TEST_F(PreMixer, GainsWithinTheThresholdAreSkipped)
{
    TestSourceBlock* v = voice(1);
    pre->AttachVoiceBlock(v);
    struct Case {
        float level;
        // The limit lies between 3.0e-5 and 3.1e-5 and applies to the magnitude, so a small
        // negative gain is skipped in the same way.
        int active;
    } cases[] = {{3.0e-5f, 0}, {-3.0e-5f, 0}, {3.1e-5f, 1}, {-3.1e-5f, 1}};
    for (const Case& c : cases) {
        // The immediate setter is needed here: a fade from the previous level would keep the line
        // active for one more block and blur the result.
        pre->SetDrySendLevelImmediate(0, 0, c.level);
        run();
        EXPECT_EQ(c.active, out.data.active[0]) << c.level;
    }
}

TEST_F(PreMixer, SlotsRunOutAndDetachFreesThem)
{
    TestSourceBlock* v = voice(1);
    // One block may occupy several slots at once, and slots are handed out from 0 upwards.
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(i, pre->AttachVoiceBlock(v));
    EXPECT_EQ(-1, pre->AttachVoiceBlock(v));
    // Detaching by index returns 1 for a slot in range and 0 for one outside it.
    EXPECT_EQ(1, pre->DetachVoiceBlock(2));
    EXPECT_EQ(0, pre->DetachVoiceBlock(4));
    EXPECT_EQ(0, pre->DetachVoiceBlock(-1));
    EXPECT_EQ(2, pre->AttachVoiceBlock(v));
    TestSourceBlock* other = voice(1);
    // Detaching by pointer returns the slot instead, or -1 if the block is not attached. Here 0
    // means slot 0, the first of the four holding this block, and not a failure.
    EXPECT_EQ(-1, pre->DetachVoiceBlock(other));
    EXPECT_EQ(0, pre->DetachVoiceBlock(v));
}

TEST_F(PreMixer, LineExchangeTablesFollowTheChannelCount)
{
    const uint32_t N = KelSr::NO_CHANNEL;
    const uint32_t expect[8][8] = {
        {0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 1, N, N, 0, 1}, {0, 1, N, N, N, 2, N, N}, {0, 1, 2, 3, N, N, N, N},
        {0, 1, 2, 3, N, 4, N, N}, {0, 1, 2, 3, 4, 5, N, N}, {0, 1, 2, 3, 4, 5, 6, N}, {0, 1, 2, 3, 4, 5, 6, 7},
    };
    for (uint32_t n = 1; n <= 8; n++) {
        uint32_t t[8];
        KelSrMasterMixerPre::CalcLineExchangeTableDry(n, t);
        for (int i = 0; i < 8; i++)
            EXPECT_EQ(expect[n - 1][i], t[i]) << n << " " << i;
        KelSrMasterMixerPre::CalcLineExchangeTableWet(n, t);
        // Wet sends read channel 0 whatever the channel count.
        for (int i = 0; i < 8; i++)
            EXPECT_EQ(0u, t[i]);
    }
    // Nine channels have no table, and the entry must keep the value it had before the call.
    uint32_t t[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    KelSrMasterMixerPre::CalcLineExchangeTableDry(9, t);
    EXPECT_EQ(9u, t[3]);
}

TEST_F(PreMixer, WithoutTheSwitchTheMatrixSetterWritesNothing)
{
    EXPECT_EQ(0, pre->HasDrySendMatrix());
    TestSourceBlock* v = voice(4);
    pre->AttachVoiceBlock(v);
    pre->SetDrySendLevelEachChannel(0, 3, 5, 0.5f);
    run();
    EXPECT_EQ(0, out.data.active[5]);
}

class PreMixerWithMatrix : public PreMixer {
protected:
    void SetUp() override
    {
        // Must come before the base SetUp, which reads it when creating the mixer.
        withMatrix = true;
        PreMixer::SetUp();
    }
};

TEST_F(PreMixerWithMatrix, MatrixEntryAddsHalfOfChannelThreeToLineFive)
{
    ASSERT_EQ(1, pre->HasDrySendMatrix());
    TestSourceBlock* v = voice(4);
    pre->AttachVoiceBlock(v);
    pre->SetDrySendLevelEachChannel(0, 3, 5, 0.5f);
    run();
    ASSERT_EQ(1, out.data.active[5]);
    for (int k = 1; k < 128; k++)
        EXPECT_FLOAT_EQ(0.5f * v->signals[3][k], line(5, k));
    EXPECT_EQ(0, out.data.active[3]);
}

TEST(PreMixerMemory, ArrayFailuresReportTheirCodesAndLeaveNothing)
{
    KelErrCapture errors;
    // The heap grows in steps of 64 bytes until creation succeeds, so the allocations inside
    // Create fail one after another. The level must be back where it was after each failure.
    for (int32_t size = 128; size < 8192; size += 64) {
        TestKelHeap heap(size);
        uint32_t before = heap.used();
        KelSrMasterMixerPre* pre = KelSrMasterMixerPre::Create(heap.get(), "MMIXPRE", 32, 1);
        if (pre != nullptr) {
            pre->Destroy();
            EXPECT_EQ(before, heap.used());
            break;
        }
        EXPECT_EQ(before, heap.used()) << size;
    }
    // Each of the four codes must turn up at least once, which shows that the steps were fine
    // enough to hit each of these failures.
    EXPECT_GE(errors.count(noMemory("E06083011")), 1u);
    EXPECT_GE(errors.count(noMemory("E07040501A")), 1u);
    EXPECT_GE(errors.count(noMemory("E07040504A")), 1u);
    EXPECT_GE(errors.count(noMemory("E07071701A")), 1u);
}

class PostMixer : public ::testing::Test {
protected:
    void SetUp() override
    {
        post = KelSrMasterMixerPost::Create(heap.get(), "MMIXPOST");
        ASSERT_NE(nullptr, post);
        source = TestSourceBlock::Create(heap.get(), 16);
        bus = source->ConnectToOutput(post);
    }
    void TearDown() override
    {
        // The effect is detached before it is destroyed, and the source is disconnected while both
        // it and the mixer still exist. The mixer goes last.
        if (effector != nullptr) {
            post->DetachEffectBlock();
            effector->Destroy();
        }
        source->DisconnectFromOutput(post, bus);
        source->Destroy();
        post->Destroy();
    }
    void run()
    {
        for (int c = 0; c < 8; c++)
            std::fill(out.buffers[c], out.buffers[c] + 128, 0.0f);
        post->Execute(&out.data);
    }
    TestKelHeap heap{4 << 20};
    KelSrMasterMixerPost* post = nullptr;
    KelSrDefaultEffector* effector = nullptr;
    TestSourceBlock* source = nullptr;
    KelSrBus* bus = nullptr;
    KelSrLocalBusData<8> out;
};

TEST_F(PostMixer, DryLinesPassAndWetLinesGoThroughTheEffect)
{
    source->SetSignal(2, ramp(0.3f));
    run();
    EXPECT_EQ(1, out.data.active[2]);
    EXPECT_EQ(0, out.data.active[0]);
    EXPECT_EQ(8u, out.data.usedChannels);
    // Starts at sample 0, unlike the pre-mixer tests: the dry line comes through bit for bit, with
    // no offset.
    for (int k = 0; k < 128; k++)
        EXPECT_EQ(source->signals[2][k], out.buffers[2][k]);

    effector = KelSrDefaultEffector::Create(heap.get(), "DEFAULT_EFFECTOR");
    ASSERT_NE(nullptr, effector);
    post->AttachEffectBlock(effector);
    EXPECT_EQ(effector, post->GetEffectBlock());
    // One block has already been read, so the impulse is placed at the current position; at index
    // 0 it would have been missed.
    source->SetSignal(8, makeImpulse(source->position, 1.0f, 1 << 16));
    double energy = 0;
    for (int b = 0; b < 40; b++) {
        run();
        EXPECT_EQ(1, post->GetEffectSend().active[0]);
        for (int k = 0; k < 128; k++)
            energy += (double)out.buffers[0][k] * out.buffers[0][k];
    }
    EXPECT_EQ(1, out.data.active[0]);
    EXPECT_GT(energy, 1e-6);
}

TEST_F(PostMixer, WetSwitchOffStopsTheEffectWhichResumesWhereItWas)
{
    effector = KelSrDefaultEffector::Create(heap.get(), "DEFAULT_EFFECTOR");
    ASSERT_NE(nullptr, effector);
    post->AttachEffectBlock(effector);
    source->SetSignal(8, makeImpulse(0, 1.0f, 128));
    std::vector<float> tail;
    auto collect = [&](int blocks) {
        for (int b = 0; b < blocks; b++) {
            run();
            tail.insert(tail.end(), out.buffers[0], out.buffers[0] + 128);
        }
    };
    collect(30);
    // The first 30 blocks serve as reference for the second run; the ten after them show how the
    // tail goes on without an interruption.
    std::vector<float> reference = tail;
    collect(10);
    std::vector<float> straight(tail.begin() + 30 * 128, tail.end());

    // Same run again with the switch off for 5 blocks after the first 30.
    post->DetachEffectBlock();
    effector->Destroy();
    // A new effector is needed because the old one still holds the tail of the first run. With the
    // source rewound as well, the first 30 blocks must repeat exactly.
    effector = KelSrDefaultEffector::Create(heap.get(), "DEFAULT_EFFECTOR");
    post->AttachEffectBlock(effector);
    source->position = 0;
    tail.clear();
    collect(30);
    EXPECT_EQ(reference, tail);
    post->SetWetSendSwitch(0);
    EXPECT_EQ(0, post->GetWetSendSwitch());
    // The impulse lies wholly in the first block, so the input passing by while the switch is off
    // is silent and the effect misses nothing.
    for (int b = 0; b < 5; b++) {
        run();
        EXPECT_EQ(0, out.data.active[0]);
    }
    post->SetWetSendSwitch(1);
    tail.clear();
    collect(10);
    ASSERT_EQ(straight.size(), tail.size());
    double diff = 0, level = 0;
    for (size_t k = 0; k < tail.size(); k++) {
        diff += std::fabs(tail[k] - straight[k]);
        level += std::fabs(straight[k]);
    }
    // Makes sure the tail is still sounding; otherwise the comparison below would say nothing.
    EXPECT_GT(level, 1e-4);
    EXPECT_LT(diff, level * 1e-3);
}

void auxCallback(void* user, unsigned int channels, void** buffers, unsigned int samples, KelSrAux::SampleType)
{
    // The user pointer must refer to a float that is still alive at each pull. The sample type is
    // not looked at: the buffers are filled as floats.
    float value = *static_cast<float*>(user);
    for (unsigned int c = 0; c < channels; c++)
        for (unsigned int k = 0; k < samples; k++)
            static_cast<float*>(buffers[c])[k] = value;
}

TEST_F(PostMixer, PlayingAuxInputsAddToTheOutput)
{
    float a = 0.25f, b = 0.125f;
    KelError err = 0;
    KelSrAux* x = KelSrAuxLoc::CreateInList(heap.get(), nullptr, post->GetSrAuxManager(), 2, auxCallback, &a, err);
    KelSrAux* y = KelSrAuxLoc::CreateInList(heap.get(), nullptr, post->GetSrAuxManager(), 2, auxCallback, &b, err);
    ASSERT_NE(nullptr, x);
    ASSERT_NE(nullptr, y);
    source->SetSignal(0, std::vector<float>(1024, 0.5f));
    x->Play(err);
    run();
    EXPECT_FLOAT_EQ(0.75f, out.buffers[0][50]);
    EXPECT_FLOAT_EQ(0.25f, out.buffers[1][50]);
    EXPECT_EQ(1, out.data.active[1]);
    y->Play(err);
    run();
    EXPECT_FLOAT_EQ(0.875f, out.buffers[0][50]);
    EXPECT_FLOAT_EQ(0.375f, out.buffers[1][50]);
}

}  // namespace
