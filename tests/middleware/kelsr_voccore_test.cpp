/*
 * Drives a voice core without a renderer or registers, so that its samples, ratios and status can
 * be checked exactly. A test calls make to build the input ring and the core on it, feeds wave
 * bytes, starts the core and then pulls 128 samples at a time through the pre mixer with block.
 * The core reports its status through GetStatus and also into the target variable it was given.
 * The later tests use KelSrVoiceCoreSj and KelSrSourceSj directly, on joints of their own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "audio_test_helpers.h"
#include "base_test_helpers.h"
#include "kelsr_test_voice.h"
#include "middleware/audio/kelsr_master_mixer_pre.h"
#include "middleware/audio/kelsr_obj.h"
#include "middleware/audio/kelsr_voccore.h"

namespace {

// A core on a slave object with a pre mixer, fed through its own input ring.
class VoiceCore : public ::testing::Test {
protected:
    void SetUp() override
    {
        slave = KelSrObjSlave::Create(heap.get(), "S", 48000.0f);
        ASSERT_NE(nullptr, slave);
        pre = KelSrMasterMixerPre::Create(heap.get(), "MMIXPRE", 4, 1);
        ASSERT_NE(nullptr, pre);
        slave->SetPreMixer(pre);
    }
    void TearDown() override
    {
        // Tests that never call make, or expect no core, leave these null. The core goes before
        // the ring it reads, and the slave it was created on goes last.
        if (core != nullptr)
            core->Destroy();
        if (input != nullptr)
            kelSj_Destroy(input);
        slave->Destroy();
    }
    void make(uint32_t channels, float rate, uint32_t format = 2)
    {
        input = kelSjWithoutCS_CreateRingBuffer(heap.get(), 1 << 16, 144, 4);
        core = KelSrVocCore::Create(slave, heap.get(), "VoiceCore", channels, rate, input, 0, &target, format);
        ASSERT_NE(nullptr, core);
    }
    // Bytes into the input ring (all of them must fit).
    void feed(const std::vector<uint8_t>& bytes)
    {
        SJ_CHUNK ck;
        kelSj_GetChunk(input, 0, (uint32_t)bytes.size(), &ck);
        ASSERT_EQ((int32_t)bytes.size(), ck.len);
        memcpy(ck.data, bytes.data(), bytes.size());
        kelSj_PutChunk(input, 1, &ck);
    }
    // One pre-mixer block; returns dry line `line`.
    std::vector<float> block(int line = 0)
    {
        pre->Execute(&out.data);
        std::vector<float> v(out.buffers[line], out.buffers[line] + 128);
        // Sample 0 of a block carries the mixer's clear offset, taken out here so that silence
        // compares as 0.
        v[0] -= KelSr::GetClearOffset();
        return v;
    }

    TestKelHeap heap{2 << 20};
    KelErrCapture errors;
    KelSrObjSlave* slave = nullptr;
    KelSrMasterMixerPre* pre = nullptr;
    KelSjObj* input = nullptr;
    KelSrVocCore* core = nullptr;
    KelSrVocCore::Status target = -1;
    KelSrLocalBusData<16> out;
};

TEST_F(VoiceCore, PitchGivesTheConverterRatioWithinItsLimits)
{
    make(1, 48000.0f);
    // The data rate equals the slave's 48000, so the ratio is 2^(cents/1200) alone: 1200 gives 2
    // and 4800 gives 16. 6000 would give 32 and -9000 about 1/181; both are held at the limits
    // without a message.
    struct Case {
        float cents;
        float ratio;
    } cases[] = {{4800.0f, 16.0f}, {-4800.0f, 1.0f / 16.0f}, {6000.0f, 16.0f}, {-9000.0f, 1.0f / 16.0f},
                 {1200.0f, 2.0f},  {0.0f, 1.0f}};
    for (const Case& c : cases) {
        core->SetPitch(c.cents);
        EXPECT_FLOAT_EQ(c.ratio, core->GetRateConverter().GetRatio()) << c.cents;
    }
    EXPECT_EQ(0u, errors.size());
}

TEST_F(VoiceCore, RatioBeyond128IsClampedWithItsMessage)
{
    // 400000 / 48000 is about 8.33, and 4800 cents multiply it by 16 to about 133.3, past the
    // converter's own limit of 128.
    make(1, 400000.0f);
    core->SetPitch(4800.0f);
    EXPECT_EQ(128.0f, core->GetRateConverter().GetRatio());
    EXPECT_EQ(1u, errors.count("E08080202:Conversion ratio is over '%d'."));
    EXPECT_EQ(128, errors.lastParam(0));
}

TEST_F(VoiceCore, NonFiniteParametersStayInRange)
{
    make(1, 48000.0f);
    core->SetPitch(NAN);
    EXPECT_EQ(KelSrRateConverter::RATIO_MIN, core->GetRateConverter().GetRatio());
    EXPECT_EQ(1u, errors.count("E08080201:Conversion ratio is less than '1/%d'."));
    // NaN and a negative time both become 0 samples. 1e30 saturates at 4294967040, which is 2^32 -
    // 256, the largest float below 2^32.
    core->SetEnvelope(NAN, 1e30f, -5.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(0u, core->GetEnvelopeGenerator().GetDelayTime());
    EXPECT_EQ(4294967040u, core->GetEnvelopeGenerator().GetAttackTime());
    EXPECT_EQ(0u, core->GetEnvelopeGenerator().GetHoldTime());
    core->SetFilterCutOff(NAN, 0.5f);
    EXPECT_FLOAT_EQ(24.0f, core->GetFilter().GetLowCutOff());
}

TEST_F(VoiceCore, FilterValuesMapTo24HzTimes1000PowerV)
{
    make(1, 48000.0f);
    core->SetFilterCutOff(0.0f, 0.5f);
    EXPECT_FLOAT_EQ(24.0f, core->GetFilter().GetLowCutOff());
    EXPECT_NEAR(758.9466f, core->GetFilter().GetHighCutOff(), 0.01f);
    // The full range is a case of its own: both cut-offs read 0, not the 24 and 24000 the formula
    // would give.
    core->SetFilterCutOff(0.0f, 1.0f);
    EXPECT_EQ(0.0f, core->GetFilter().GetLowCutOff());
    EXPECT_EQ(0.0f, core->GetFilter().GetHighCutOff());
}

TEST_F(VoiceCore, EnvelopeTimesBecomeTruncatedSamplesOfTheDataRate)
{
    make(1, 22050.0f);
    // At 22.05 samples per ms, 10 ms is 220.5 and becomes 220, 1 ms becomes 22, and 0.04 ms is
    // 0.88 of a sample and becomes 0.
    core->SetEnvelope(10.0f, 20.0f, 1.0f, 0.04f, 100.0f, 0.5f);
    KelSrEnvelopeGenerator& eg = core->GetEnvelopeGenerator();
    EXPECT_EQ(220u, eg.GetDelayTime());
    EXPECT_EQ(441u, eg.GetAttackTime());
    EXPECT_EQ(22u, eg.GetHoldTime());
    EXPECT_EQ(0u, eg.GetDecayTime());
    EXPECT_EQ(2205u, eg.GetReleaseTime());
    EXPECT_EQ(0.5f, eg.GetSustainLevel());
}

TEST_F(VoiceCore, LevelsBeforeStartApplyAtOnceAndLaterOnesRamp)
{
    make(1, 48000.0f);
    feed(kelsrtest::LpcmWave(std::vector<int16_t>(4096, 16384), 1, 48000));
    core->SetVolume(0.5f);
    core->SetDrySendLevel(0, 0.5f);
    core->Start();
    EXPECT_EQ(1, target);
    const float x = kelsrtest::LpcmFloat(16384);
    std::vector<float> b = block();
    for (int k = 0; k < 128; k++)
        ASSERT_FLOAT_EQ(0.25f * x, b[k]) << k;
    // A running core moves to the new volume across the next block: sample k has 0.5 + 0.5 * k /
    // 128, so sample 64 has 0.75, times the send level 0.5. The block after that has the full
    // value.
    core->SetVolume(1.0f);
    b = block();
    EXPECT_FLOAT_EQ(0.25f * x, b[0]);
    EXPECT_FLOAT_EQ(0.5f * (0.5f + 0.5f * 64.0f / 128.0f) * x, b[64]);
    b = block();
    EXPECT_FLOAT_EQ(0.5f * x, b[10]);
    core->SetDrySendLevel(0, 1.0f);
    b = block();
    EXPECT_FLOAT_EQ((0.5f + 0.5f * 100.0f / 128.0f) * x, b[100]);
}

TEST_F(VoiceCore, PausedCoreIsSilentAndKeepsItsPlace)
{
    make(1, 48000.0f);
    std::vector<int16_t> s(4096);
    for (size_t k = 0; k < s.size(); k++)
        s[k] = (int16_t)(k * 7);
    feed(kelsrtest::LpcmWave(s, 1, 48000));
    core->Start();
    block();
    core->Pause(1);
    EXPECT_EQ(1, core->IsPaused());
    block();
    EXPECT_EQ(0, out.data.active[0]);
    core->Pause(0);
    // The paused block used up no input, so playback goes on at source sample 128 and b[5] is
    // sample 133. Only the two sounding blocks count as played, hence 256.
    std::vector<float> b = block();
    EXPECT_FLOAT_EQ(kelsrtest::LpcmFloat(s[128 + 5]), b[5]);
    EXPECT_EQ(256u, core->GetNumPlayedSamples());
}

TEST_F(VoiceCore, EnvelopeEndDropsTheCore)
{
    make(2, 48000.0f);
    // 8192 values are 4096 stereo frames, far more than the few blocks pulled here, so the core
    // ends because of its envelope and not for lack of data.
    std::vector<int16_t> s(8192, 1000);
    feed(kelsrtest::LpcmWave(s, 2, 48000));
    core->Start();
    block();
    // The fade fits inside one block, but the core still reports status 1 after it and drops to 0
    // within the next two blocks, which must be silent.
    core->Stop();
    std::vector<float> b = block();
    EXPECT_GT(b[0], 100.0f * b[127]);
    EXPECT_EQ(1, core->GetStatus());
    EXPECT_EQ(1, target);
    int blocks = 0;
    while (core->GetStatus() != 0 && blocks < 4) {
        for (float v : block())
            EXPECT_EQ(0.0f, v);
        blocks++;
    }
    EXPECT_EQ(8, core->GetEnvelopeGenerator().GetStatus());
    EXPECT_EQ(0, core->GetStatus());
    EXPECT_EQ(0, target);
    EXPECT_LE(blocks, 2);
}

TEST_F(VoiceCore, UnsupportedFormatGivesNoCore)
{
    input = kelSjWithoutCS_CreateRingBuffer(heap.get(), 1024, 144, 4);
    uint32_t before = heap.used();
    EXPECT_EQ(nullptr, KelSrVocCore::Create(slave, heap.get(), "VoiceCore", 1, 48000.0f, input, 0, &target, 1));
    EXPECT_EQ(before, heap.used());
    EXPECT_EQ(1u, errors.count("E2007122700:Codec No.%d is not supported by this platform."));
    EXPECT_EQ(0u, KelSrVocCore::GetRequiredMemorySize(2, 1));
    EXPECT_EQ(1u, errors.count("E2008012500:Codec No.%d is not supported by this platform."));
    EXPECT_EQ(1, errors.lastParam(0));
    EXPECT_EQ(0u, KelSrVoiceCoreSj::CalcSjBufferSize(2, 3));
    EXPECT_EQ(2048u, KelSrVoiceCoreSj::CalcSjBufferSize(2, 1));
    EXPECT_EQ(272u, KelSrVoiceCoreSj::CalcSjBufferSize(2, 0));
    EXPECT_EQ(600u, KelSrVoiceCoreSj::CalcSjBufferSize(2, 2));
    EXPECT_EQ(144u, KelSrVoiceCoreSj::CalcSjExtraSize(2, 0));
}

TEST_F(VoiceCore, CoreSjBuildsInItsStatedWorkBufferSize)
{
    for (uint32_t format : {0u, 2u}) {
        for (uint32_t ch = 1; ch <= 8; ch++) {
            uint32_t size = KelSrVoiceCoreSj::GetRequiredMemorySize(ch, format);
            // The spare 64 bytes leave room for rounding the start up to a 16-byte boundary, at
            // most 15 bytes. The heap is told only the stated size, so a core needing more would
            // fail to build.
            std::vector<uint8_t> mem(size + 64);
            _kelheap_struct* h = kelHeap_CreateNoSerialize((void*)(((uintptr_t)mem.data() + 15) & ~(uintptr_t)15),
                                                           (int32_t)size);
            ASSERT_NE(nullptr, h);
            KelSjObj* in = kelSjWithoutCS_CreateUniversal(heap.get(), 1, 6);
            KelSrVoiceCoreSj* c =
                KelSrVoiceCoreSj::Create(slave, h, in, ch, 48000.0f, 0, &target, format, 0);
            EXPECT_NE(nullptr, c) << format << " " << ch;
            if (c != nullptr) {
                EXPECT_EQ(in, c->GetInputSj());
                c->Destroy();
            }
            kelSj_Destroy(in);
            kelHeap_Destroy(h);
        }
    }
    EXPECT_EQ(0u, errors.size());
}

TEST_F(VoiceCore, CopyMovesArrivedDataIntoTheDecoderRing)
{
    KelSjObj* in = kelSjWithoutCS_CreateUniversal(heap.get(), 1, 6);
    KelSrVoiceCoreSj* c = KelSrVoiceCoreSj::Create(slave, heap.get(), in, 1, 48000.0f, 0, &target, 2, 0);
    ASSERT_NE(nullptr, c);
    std::vector<uint8_t> a(200, 1), b(500, 2);
    SJ_CHUNK ca = {(char*)a.data(), 200}, cb = {(char*)b.data(), 500};
    kelSj_PutChunk(in, 1, &ca);
    kelSj_PutChunk(in, 1, &cb);
    kelsr_voicereg_slave_cpydata(c, 0, 0);
    EXPECT_EQ(300u, kelSj_GetTotalSize(c->GetInputRing(), 1));
    EXPECT_EQ(400u, kelSj_GetTotalSize(in, 1));
    EXPECT_EQ(300u, kelSj_GetTotalSize(in, 0));
    c->Destroy();
    kelSj_Destroy(in);
}

TEST(SourceSj, RingShortOfABlockGivesItsSamplesThenZerosAndStaysActive)
{
    TestKelHeap heap(1 << 18);
    KelSjObj* rings[2] = {kelSjWithoutCS_CreateRingBuffer(heap.get(), 1024, 512, 4),
                          kelSjWithoutCS_CreateRingBuffer(heap.get(), 1024, 512, 4)};
    SJ_CHUNK ck;
    kelSj_GetChunk(rings[0], 0, 400, &ck);
    for (int k = 0; k < 100; k++)
        ((float*)ck.data)[k] = (float)(k + 1);
    kelSj_PutChunk(rings[0], 1, &ck);
    KelSrSourceSj src(heap.get(), KelSrSourceSj::SAMPLE_FLOAT32, 2, rings, nullptr, nullptr);
    KelSrLocalBusData<8> rec;
    // Filling with -1 first proves that the zeros after sample 99 are written by Execute and not
    // left over.
    for (int k = 0; k < 128; k++)
        rec.buffers[0][k] = -1.0f;
    src.Execute(&rec.data);
    EXPECT_EQ(1, rec.data.active[0]);
    EXPECT_EQ(0, rec.data.active[1]);
    EXPECT_EQ(2u, rec.data.usedChannels);
    for (int k = 0; k < 100; k++)
        EXPECT_EQ((float)(k + 1), rec.buffers[0][k]);
    for (int k = 100; k < 128; k++)
        EXPECT_EQ(0.0f, rec.buffers[0][k]);
    EXPECT_EQ(100u, src.GetNumPlayedSamples());
    EXPECT_EQ(0u, kelSj_GetTotalSize(rings[0], 1));
    // With both rings empty, channel 0 turns inactive too. The played count stays at 100, as the
    // padding zeros were not counted.
    src.Execute(&rec.data);
    EXPECT_EQ(0, rec.data.active[0]);
    EXPECT_EQ(100u, src.GetNumPlayedSamples());
    kelSj_Destroy(rings[0]);
    kelSj_Destroy(rings[1]);
}

}  // namespace
