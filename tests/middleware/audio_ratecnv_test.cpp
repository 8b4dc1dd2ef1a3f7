/*
 * Renders test sources through a sample rate converter, and aux inputs through a renderer's post
 * mixer, and compares samples, status and reported errors with values worked out by hand. In the
 * converter tests data is pulled: rendering a block makes the converter execute its connected
 * source as often as the ratio demands, so the source's position and execution count show what was
 * consumed. In the aux tests a callback fills the buffers instead, and the checks look at what the
 * post mixer's aux list holds and executes. Both fixtures capture errors, since a ratio out of
 * range is reported as well as clamped.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "audio_test_helpers.h"
#include "base_test_helpers.h"
#include "middleware/audio/kelsr_obj.h"
#include "middleware/audio/kelsr_master_mixer_post.h"
#include "middleware/audio/kelsr_ratecnv.h"
#include "kelsr_test_voice.h"

namespace {

// Members are built in order and destroyed in reverse, so the heap exists before the converter
// that takes it and goes last. The source needs that heap too and is made and connected in SetUp,
// before each test body.
class AudioRateConverter : public ::testing::Test {
protected:
    void SetUp() override
    {
        src = makeSource(heap.get(), 1);
        src->ConnectToOutput(&rc);
    }
    TestKelHeap heap{1 << 18};
    KelErrCapture errors;
    TestSource src;
    KelSrRateConverter rc{heap.get()};
};

std::vector<float> ramp(size_t n)
{
    // Values start at 1, not 0, so the first input can be told from a held sample that is still
    // zero.
    std::vector<float> v(n);
    for (size_t k = 0; k < n; k++)
        v[k] = (float)(k + 1);
    return v;
}

TEST_F(AudioRateConverter, HalfRatioMakesABlockFrom64InputsOnOrBetweenThem)
{
    src->SetSignal(0, ramp(1000));
    rc.SetRatio(0.5f);
    std::vector<float> y = renderChannel(&rc, 0, 1);
    EXPECT_EQ(1, src->executions);
    EXPECT_EQ(64u, src->position);
    EXPECT_EQ(0.0f, y[0]);  // 0 x (1 - p) + first x p with p = 0
    // At ratio 0.5 output m is m / 2: y[1] = 0.5 lies halfway between the zero held at the start
    // and the first input 1, and y[2] = 1 is that input itself. The second block opens with 64,
    // the last input of the first 64, so a sample is carried across blocks.
    for (int m = 1; m < 128; m++)
        ASSERT_FLOAT_EQ((float)(m + 1) / 2.0f - 0.5f, y[m]) << m;
    y = renderChannel(&rc, 0, 1);
    EXPECT_EQ(128u, src->position);  // 64 more inputs for the next block
    EXPECT_FLOAT_EQ(64.0f, y[0]);
}

TEST_F(AudioRateConverter, DoubleRatioTakesAbout256InputsInPassesOf128)
{
    src->SetSignal(0, ramp(4000));
    rc.SetRatio(2.0f);
    // Two blocks are 256 outputs, which at ratio 2 take about 512 inputs, hence at least four
    // source passes of 128.
    std::vector<float> y = renderChannel(&rc, 0, 2);
    EXPECT_GE(src->executions, 4);
    EXPECT_NEAR(512.0, (double)src->position, 2.0);
    EXPECT_EQ(0.0f, y[0]);
    for (int m = 1; m < 256; m++)
        ASSERT_FLOAT_EQ((float)(2 * m), y[m]) << m;
}

TEST_F(AudioRateConverter, OutOfRangeRatiosAreClampedAndLeaveTheBlockAlone)
{
    struct Case {
        float ratio, clamped;
        const char* message;
    };
    // The limit 1/128 = 0.0078125 is itself reported as too small, although GetRatio then returns
    // that same value; 129 is one over the upper limit.
    const Case cases[] = {
        {0.0078125f, 0.0078125f, "E08080205:Conversion ratio is less than '1/%d'."},
        {0.001f, 0.0078125f, "E08080205:Conversion ratio is less than '1/%d'."},
        {129.0f, 128.0f, "E08080206:Conversion ratio is over '%d'."},
    };
    for (const Case& c : cases) {
        errors.clear();
        rc.SetRatio(c.ratio);
        KelSrLocalBusData<8> rec;
        // Marks that must survive: with such a ratio Execute may not touch the buffer, the active
        // flag or the channel count, nor pull from the source.
        rec.buffers[0][0] = 42.0f;
        rec.data.active[0] = 1;
        rec.data.usedChannels = 5;
        rc.Execute(&rec.data);
        EXPECT_EQ(1u, errors.count(c.message)) << c.ratio;
        EXPECT_EQ(128, errors.lastParam(0));
        EXPECT_EQ(c.clamped, rc.GetRatio());
        EXPECT_EQ(42.0f, rec.buffers[0][0]);
        EXPECT_EQ(1, rec.data.active[0]);
        EXPECT_EQ(5u, rec.data.usedChannels);
        EXPECT_EQ(0, src->executions);
    }
}

TEST_F(AudioRateConverter, SilentChannelForgetsItsHeldSamples)
{
    src->SetSignal(0, std::vector<float>(2000, 1.0f));
    rc.SetRatio(0.5f);
    std::vector<float> y = renderChannel(&rc, 0, 2);
    EXPECT_EQ(1.0f, y[255]);
    // One block rendered while the source is inactive has to reset the held samples. Were the old
    // 1.0 kept, y[0] of the next block would be 1.0 and not 0.
    src->active[0] = false;
    KelSrLocalBusData<8> rec;
    rc.Execute(&rec.data);
    EXPECT_EQ(0, rec.data.active[0]);
    src->active[0] = true;
    y = renderChannel(&rc, 0, 1);
    EXPECT_EQ(0.0f, y[0]);  // interpolated from the forgotten (zero) samples
    EXPECT_EQ(1.0f, y[127]);
}

TEST_F(AudioRateConverter, SineKeepsItsFrequencyAndLevelAtCommonRates)
{
    const double rates[] = {22050, 24000, 32000, 44100};
    for (double fs : rates) {
        TestKelHeap h2{1 << 16};
        TestSource s = makeSource(h2.get(), 1);
        KelSrRateConverter c(h2.get());
        // 30 blocks are 3840 outputs and take about 3528 inputs at the highest rate, 44100, so
        // 8192 samples do not run out. The checks at 900 and 1100 Hz would catch a tone shifted in
        // pitch.
        s->SetSignal(0, makeSine(1000, 0.5, 8192, fs));
        s->ConnectToOutput(&c);
        c.SetRatio((float)(fs / 48000.0));
        std::vector<float> y = renderChannel(&c, 0, 30);
        double a = sineAmplitude(y, 512, 3072, 1000);
        EXPECT_NEAR(0.5, a, 0.01) << fs;
        EXPECT_LT(sineAmplitude(y, 512, 3072, 1100), 0.05) << fs;
        EXPECT_LT(sineAmplitude(y, 512, 3072, 900), 0.05) << fs;
    }
}

void auxCallback(void* user, unsigned int channels, void** buffers, unsigned int samples, KelSrAux::SampleType)
{
    *static_cast<unsigned int*>(user) = channels;
    for (int c = 0; c < 8; c++)
        for (unsigned int m = 0; m < samples; m++)
            static_cast<float*>(buffers[c])[m] = 0.1f * (float)(c + 1);
}

// Aux inputs on a renderer: they join its post mixer's aux list.
class AudioAux : public ::testing::Test {
protected:
    KelSrAuxManager& list() { return *r.master->GetPostMixer()->GetSrAuxManager(); }
    // Declared before the renderer, so the capture stands while the renderer is built and torn
    // down.
    KelErrCapture errors;
    kelsrtest::TestRenderer r;
    unsigned int seen = 0;
};

TEST_F(AudioAux, ThreeChannelsOrNoRendererAreRefused)
{
    const struct {
        const char* name;
        bool renderer;
        uint32_t channels;
        KelError error;
        std::string message;
    } cases[] = {
        {"three channels", true, 3, 0, std::string("E2007020600:") + kelErr_GetGenericText(0)},
        {"no renderer", false, 2, KEL_ERR_INVALID_PARAM, "E2007020603:Renderer is NULL or has no post mixer."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        // Neither row expects -1, so the 0 of the three-channel row must have been written by
        // Create.
        KelError e = -1;
        EXPECT_EQ(nullptr, KelSrAux::Create(r.heap.get(), c.renderer ? r.renderer : nullptr, c.channels,
                                            auxCallback, &seen, e));
        EXPECT_EQ(c.error, e);
        EXPECT_EQ(1u, errors.count(c.message));
        EXPECT_EQ(nullptr, list().GetFirst());
    }
}

TEST_F(AudioAux, ChannelLayoutOfTheSource)
{
    struct Case {
        uint32_t channels;
        uint8_t active[8];
    };
    // A mono source sounds on channel 4 alone, at 0.1 x 5 = 0.5; two and six channels fill the bus
    // from channel 0 upwards.
    const Case cases[] = {{1, {0, 0, 0, 0, 1, 0, 0, 0}}, {2, {1, 1, 0, 0, 0, 0, 0, 0}}, {6, {1, 1, 1, 1, 1, 1, 0, 0}}};
    for (const Case& c : cases) {
        KelError e;
        // Taken before Create, so the check at the end of the row shows that Destroy gives all the
        // memory back. It also empties the list, which lets the next row expect its own aux at the
        // front.
        uint32_t before = r.heap.used();
        KelSrAux* aux = KelSrAux::Create(r.heap.get(), r.renderer, c.channels, auxCallback, &seen, e);
        ASSERT_NE(nullptr, aux);
        EXPECT_EQ(aux, (KelSrAux*)list().GetFirst());
        EXPECT_EQ(0, aux->GetStatus(e));
        aux->Play(e);
        EXPECT_EQ(1, aux->GetStatus(e));
        KelSrLocalBusData<8> rec;
        list().GetFirst()->Execute(&rec.data);
        EXPECT_EQ(c.channels, seen);
        for (int k = 0; k < 8; k++) {
            EXPECT_EQ(c.active[k], rec.data.active[k]) << c.channels << " " << k;
            if (c.active[k]) {
                EXPECT_FLOAT_EQ(0.1f * (k + 1), rec.buffers[k][5]);
            }
        }
        aux->Destroy(e);
        EXPECT_EQ(nullptr, list().GetFirst());
        EXPECT_EQ(before, r.heap.used());
    }
}

TEST_F(AudioAux, FrequencyBeyondTheRangeIsClamped)
{
    KelError e;
    KelSrAux* aux = KelSrAux::Create(r.heap.get(), r.renderer, 2, auxCallback, &seen, e);
    ASSERT_NE(nullptr, aux);
    // Against 48000 this is a ratio of 200, above 128; 300 Hz is 1/160, below 1/128; 24000 Hz is
    // 0.5 and adds no third message. GetFrequency returns the frequency asked for, not the clamped
    // one.
    aux->SetFrequency(48000.0f * 200.0f, e);
    EXPECT_EQ(1u, errors.count("E08080204:Conversion ratio is over '%d'."));
    EXPECT_EQ(128, errors.lastParam(0));
    EXPECT_EQ(48000.0f * 200.0f, aux->GetFrequency(e));
    aux->SetFrequency(300.0f, e);
    EXPECT_EQ(1u, errors.count("E08080203:Conversion ratio is less than '1/%d'."));
    aux->SetFrequency(24000.0f, e);
    EXPECT_EQ(2u, errors.size());
    aux->SetVolume(0.5f, e);
    EXPECT_EQ(0.5f, aux->GetVolume(e));
    aux->Destroy(e);
}

}  // namespace
