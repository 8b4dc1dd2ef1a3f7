/*
 * Checks how eight input lines are folded to mono or stereo or passed straight through, and with
 * which gains. The fixture wires a test source to a downmixer; a test puts signals on the source,
 * picks a mode, runs Execute and reads buffers, flags and the channel count from the recorded bus
 * data. Constant input covers the modes case by case, a reference filter checks the LFE path, and
 * the remaining tests look at error reports and the routing table.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "audio_test_helpers.h"
#include "base_test_helpers.h"
#include "middleware/audio/kelsr_downmixer.h"

namespace {

const float M = KelSrDownmixer::MIX_RATIO_3DB_DOWN;

class AudioDownmixer : public ::testing::Test {
protected:
    void SetUp() override
    {
        dm = KelSrDownmixer::Create(heap.get(), "KelSrBasicSrDownmixer");
        source = TestSourceBlock::Create(heap.get(), 8);
        ASSERT_NE(nullptr, dm);
        bus = source->ConnectToOutput(dm);
    }
    void TearDown() override
    {
        // The link is undone first, while the downmixer, the source and the bus between them all
        // still exist.
        source->DisconnectFromOutput(dm, bus);
        dm->Destroy();
        source->Destroy();
    }
    // Line i carries the constant (i + 1) / 16 when its bit is set.
    void feedConstants(uint32_t lines)
    {
        // Multiples of 1/16 are exact in float, so unmixed lines can be compared for equality; the
        // largest is 8/16 = 0.5.
        for (uint32_t i = 0; i < 8; i++)
            if (lines & (1u << i))
                source->SetSignal(i, std::vector<float>(1024, (float)(i + 1) / 16.0f));
    }

    TestKelHeap heap{1 << 16};
    KelSrDownmixer* dm = nullptr;
    TestSourceBlock* source = nullptr;
    KelSrBus* bus = nullptr;
    KelSrLocalBusData<8> rec;
};

struct ModeCase {
    uint32_t mode;
    uint32_t lines;       // flagged input lines (constants)
    uint32_t used;        // used channels afterwards
    uint32_t flags;       // flags afterwards
    double line0, line1;  // expected values where flagged
};

class AudioDownmixModes : public AudioDownmixer, public ::testing::WithParamInterface<ModeCase> {};

double v(int line)
{
    return (line + 1) / 16.0;
}

TEST_P(AudioDownmixModes, FoldsConstantLines)
{
    const ModeCase c = GetParam();
    feedConstants(c.lines);
    dm->SetDownmixMode(c.mode);
    EXPECT_EQ(c.mode, dm->GetDownmixMode());
    dm->Execute(&rec.data);
    EXPECT_EQ(c.used, rec.data.usedChannels);
    for (uint32_t i = 0; i < 8; i++)
        EXPECT_EQ((c.flags >> i) & 1u, rec.data.active[i]) << "line " << i;
    if (c.flags & 1u) {
        EXPECT_NEAR(c.line0, rec.buffers[0][64], 1e-6);
    }
    if (c.flags & 2u) {
        EXPECT_NEAR(c.line1, rec.buffers[1][64], 1e-6);
    }
    for (uint32_t i = 0; c.mode == 0 && i < 8; i++) {
        if (c.lines & (1u << i)) {
            EXPECT_EQ((float)v(i), rec.buffers[i][5]);
        }
    }
}

const double S = 0.70794576 * 0.70794576;
INSTANTIATE_TEST_SUITE_P(
    Modes, AudioDownmixModes,
    ::testing::Values(
        ModeCase{0, 0xDF, 8, 0xDF, v(0), v(1)},
        // mono: line 1 alone overwrites line 0
        ModeCase{1, 0x02, 1, 0x01, M * v(1), 0},
        // mono of every line but the LFE: 0.708, 0.708, 0.501, 0.501, 1.002, -, 0.355, 0.355
        ModeCase{2, 0xDF, 1, 0x01, M * (v(0) + v(1)) + S * (v(2) + v(3)) + 2 * S * v(4) + S * M * (v(6) + v(7)), 0},
        // mono onto both fronts
        ModeCase{3, 0x03, 2, 0x03, M * (v(0) + v(1)), M * (v(0) + v(1))},
        // stereo: centre into both fronts, its flag cleared
        ModeCase{5, 0x10, 2, 0x03, M * v(4), M * v(4)},
        ModeCase{6, 0xDF, 2, 0x03, v(0) + M * v(2) + M * v(4) + S * v(6), v(1) + M * v(3) + M * v(4) + S * v(7)},
        // the LFE ratio is 0 in modes 1 and 3: the line is dropped
        ModeCase{1, 0x20, 1, 0x00, 0, 0}, ModeCase{3, 0x20, 2, 0x00, 0, 0}, ModeCase{5, 0x20, 2, 0x00, 0, 0}));

TEST_F(AudioDownmixer, LfeIsBandPassedIntoTheFronts)
{
    std::vector<float> lfe = makeSine(50.0, 0.5, 128 * 40);
    for (size_t k = 0; k < lfe.size(); k++)
        lfe[k] += (float)(0.25 * std::sin(2 * M_PI * 4000.0 * k / 48000.0));  // removed by the band-pass
    source->SetSignal(5, lfe);
    dm->SetDownmixMode(4);
    KelSrDfDfltPara design;
    ASSERT_EQ(1, design.CreateBPF2(48000.0, 1.0, 100.0));
    // One reference filter lives across all 40 blocks, so the exact comparison below also proves
    // that the downmixer carries its filter state from block to block.
    KelSrDfIir reference;
    reference.SetDesign(design);
    std::vector<float> line0;
    for (int b = 0; b < 40; b++) {
        dm->Execute(&rec.data);
        ASSERT_EQ(2u, rec.data.usedChannels);
        ASSERT_EQ(1, rec.data.active[0]);
        ASSERT_EQ(1, rec.data.active[1]);
        ASSERT_EQ(0, rec.data.active[5]);
        for (int k = 0; k < 128; k++) {
            float filtered = reference.Step(lfe[b * 128 + k]) * reference.gain;
            ASSERT_EQ(filtered, rec.buffers[5][k]);
            ASSERT_NEAR(1.002374 * filtered, rec.buffers[0][k], 1e-6);
            ASSERT_EQ(rec.buffers[0][k], rec.buffers[1][k]);
        }
        line0.insert(line0.end(), rec.buffers[0], rec.buffers[0] + 128);
    }
    // 50 Hz lies inside 1 to 100 Hz; 4 kHz is far outside.
    double kept = sineAmplitude(line0, 2560, 2560, 50.0) / 0.5;
    double stop = sineAmplitude(line0, 2560, 2560, 4000.0) / 0.25;
    // z1 is one sample of delay at 50 Hz, so the next expression is the designed filter's gain at
    // that frequency. The measured ratio must match it times the LFE mix ratio.
    std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * 50.0 / 48000.0);
    double designed = design.gain * std::abs((design.b[0] + design.b[2] * z1 * z1) /
                                             (1.0 + design.a[1] * z1 + design.a[2] * z1 * z1));
    EXPECT_NEAR(1.002374 * designed, kept, 0.01);
    EXPECT_LT(stop, 0.03);
}

TEST_F(AudioDownmixer, UnknownModeIsReportedAndLeavesModeZero)
{
    KelErrCapture cap;
    // Mode 2 comes first so that there is a mono routing to undo: an unknown mode falls back to 0
    // instead of keeping the previous one, and that single call reports twice.
    dm->SetDownmixMode(2);
    dm->SetDownmixMode(7);
    std::vector<std::string> m = cap.messages();
    ASSERT_EQ(2u, m.size());
    EXPECT_EQ("E06101200:Unknown downmix mode", m[0]);
    EXPECT_EQ("E06102200:Unknown downmix mode", m[1]);
    EXPECT_EQ(0u, dm->GetDownmixMode());
    feedConstants(0xFF);
    dm->Execute(&rec.data);
    EXPECT_EQ(8u, rec.data.usedChannels);
    EXPECT_EQ((float)v(2), rec.buffers[2][0]);
    const KelSrDownmixer::MixInformation& mi = dm->GetMixInformation();
    EXPECT_EQ(0, mi.IsMixed(0));
    EXPECT_EQ(1, mi.IsMixed(4));
    EXPECT_EQ(M, mi.GetMixRatio(5));  // LFE ratio back to 3 dB down
}

TEST_F(AudioDownmixer, MixInformationGettersCheckTheirArguments)
{
    KelErrCapture cap;
    const KelSrDownmixer::MixInformation& mi = dm->GetMixInformation();
    EXPECT_EQ(-1, mi.GetDestinationLineNo(8, 0));
    EXPECT_EQ(-1, mi.GetDestinationLineNo(0, 2));
    EXPECT_EQ(0.0f, mi.GetMixRatio(8));
    EXPECT_EQ(0, mi.IsMixed(9));
    std::vector<std::string> m = cap.messages();
    ASSERT_EQ(4u, m.size());
    EXPECT_EQ("E06101202:source_line_no is too big.", m[0]);
    EXPECT_EQ("E06101203:dest_index is too big.", m[1]);
    EXPECT_EQ("E06101204:source_line_no is too big.", m[2]);
    EXPECT_EQ("E06102201:source_line_no is too big.", m[3]);
    EXPECT_EQ(0, mi.GetDestinationLineNo(4, 0));
    EXPECT_EQ(1, mi.GetDestinationLineNo(5, 1));
}

TEST(AudioMixInformation, RatiosOfMonoAndStereo)
{
    KelSrDownmixer::MixInformation mi;
    mi.Setup(KelSrDownmixer::MixInformation::MONO);
    const float mono[8] = {0.70794576f, 0.70794576f, 0.5011872f, 0.5011872f,
                           1.002374f,   1.002374f,   0.3548134f, 0.3548134f};
    for (uint32_t i = 0; i < 8; i++) {
        EXPECT_NEAR(mono[i], mi.GetMixRatio(i), 1e-6) << i;
        EXPECT_EQ(0, mi.GetDestinationLineNo(i, 0));
        EXPECT_EQ(-1, mi.GetDestinationLineNo(i, 1));
    }
    mi.Setup(KelSrDownmixer::MixInformation::EX_TO_SURROUND);
    EXPECT_EQ(2, mi.GetDestinationLineNo(6, 0));
    EXPECT_EQ(3, mi.GetDestinationLineNo(7, 0));
    EXPECT_EQ(0, mi.IsMixed(2));
    mi.SetMixRatioLfe(0.0f);
    mi.Setup(KelSrDownmixer::MixInformation::STEREO);
    const int dest0[8] = {-1, -1, 0, 1, 0, 0, 0, 1};
    for (uint32_t i = 0; i < 8; i++)
        EXPECT_EQ(dest0[i], mi.GetDestinationLineNo(i, 0)) << i;
    EXPECT_EQ(0.0f, mi.GetMixRatio(5));
    EXPECT_NEAR(0.5011872f, mi.GetMixRatio(6), 1e-6);
}

}  // namespace
