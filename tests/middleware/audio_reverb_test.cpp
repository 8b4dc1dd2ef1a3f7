/*
 * Drives a reverb and an echo with impulses, sines and tight heaps, and checks delay line sizes,
 * filter values, output samples and reported errors. A test source feeds the effect's input bus,
 * and each Execute or renderChannel call pulls blocks of 128 samples through it. The reverb's
 * setters change its parameters at once, but its delay lines and filters are rebuilt only by
 * Update, while the echo rebuilds within its setters. A failed rebuild switches the effect off,
 * and it then passes its input through until a later rebuild succeeds.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "audio_test_helpers.h"
#include "base_test_helpers.h"
#include "middleware/audio/kelsr_effector.h"
#include "middleware/audio/kelsr_reverb.h"

namespace {

// A reverb or echo fed by a test source on its input bus.
class AudioEffect : public ::testing::Test {
protected:
    void SetUp() override
    {
        source = TestSourceBlock::Create(heap.get(), 1);
        ASSERT_NE(nullptr, source);
    }
    void TearDown() override
    {
        // The effect is disconnected while both ends still exist, and only then are effect and
        // source released. The heap is a member, so it outlives both.
        if (effect != nullptr) {
            effect->DisconnectFromInput(source, effect->GetFirstInputBus());
            delete effect;
        }
        source->Destroy();
    }
    void attach(KelSrBlock* block)
    {
        // Hands the block to the fixture, which remembers one block and deletes it in TearDown. A
        // test therefore attaches a single effect and does not destroy it itself.
        effect = block;
        ASSERT_NE(nullptr, block->ConnectToInput(source));
    }
    size_t firstNonZero(const std::vector<float>& v)
    {
        for (size_t k = 0; k < v.size(); k++)
            if (v[k] != 0.0f)
                return k;
        // Silence yields the vector's size, which differs from the onsets the tests expect, so a
        // silent output fails the comparison.
        return v.size();
    }

    TestKelHeap heap{1 << 20};
    TestSourceBlock* source = nullptr;
    KelSrBlock* effect = nullptr;
};

TEST_F(AudioEffect, ReverbDefaultsAt48000)
{
    KelSrReverb* r = KelSrReverb::Create(heap.get(), "SUB_REVERB");
    ASSERT_NE(nullptr, r);
    attach(r);
    EXPECT_EQ(1, r->IsEnabled());
    // 1440 samples are 30 ms at 48 samples per millisecond; the line takes the next power of two,
    // 2048.
    EXPECT_EQ(1440u, r->GetPredelay().delay);
    EXPECT_EQ(2048u, r->GetPredelay().size);
    // Comb 0 lasts about 91.1 ms, and with the decay time of 2300 ms its gain is 0.001^(91.1 /
    // 2300) = 0.7606. Longer combs get smaller gains, so that they die away at the same pace.
    const float gains[9] = {0.76063f, 0.84190f, 0.82935f, 0.81112f, 0.78335f, 0.73238f, 0.68845f, 0.71072f, 0.74682f};
    const uint32_t combs[9] = {4373, 2753, 2999, 3347, 3907, 4987, 5981, 5471, 4673};
    for (int i = 0; i < 9; i++) {
        EXPECT_NEAR(gains[i], r->GetCombGain(i), 5e-6) << i;
        EXPECT_EQ(combs[i], r->GetComb(i).delay) << i;
        EXPECT_EQ(r->GetCombGain(i), r->GetComb(i).feedback);
        // The size must be the smallest power of two above the delay: 4373 gives 8192, because
        // 4096 is too short and half of 8192 is not above 4373.
        uint32_t size = r->GetComb(i).size;
        EXPECT_TRUE(size > combs[i] && size / 2 <= combs[i]) << i;
    }
    const uint32_t allPasses[5] = {379, 64, 313, 457, 181};
    for (int j = 0; j < 5; j++) {
        EXPECT_EQ(allPasses[j], r->GetAllPass(j).delay) << j;
        EXPECT_FLOAT_EQ(0.61f, r->GetAllPass(j).feedback);
        // The second coefficient follows from the feedback: 1 - 0.61 x 0.61 = 0.6279.
        EXPECT_FLOAT_EQ(1.0f - 0.61f * 0.61f, r->GetAllPass(j).coefficient2);
    }
    EXPECT_EQ(128u, r->GetAllPass(1).size);  // 64 needs 65 entries
}

TEST(AudioDelayLength, SmallOddFactorsAreAvoided)
{
    // A length is kept or raised, not lowered: 7 stays, 9 becomes 11 and 25 becomes 29. Zero stays
    // zero, and the 4373 of the last row is also comb 0's default delay.
    struct Case {
        uint32_t in, out;
    } cases[] = {{0, 0}, {5, 5}, {7, 7}, {9, 11}, {15, 16}, {25, 29}, {62, 64}, {4372, 4373}};
    for (const Case& c : cases)
        EXPECT_EQ(c.out, kelSrDf_AdjustDelayLength(c.in)) << c.in;
}

TEST_F(AudioEffect, ReverbCutoffsAreClampedToTheDesignRange)
{
    KelSrReverb* r = KelSrReverb::Create(heap.get(), "R");
    attach(r);
    // The low cutoff 0 is raised to 1 Hz and the high cutoff 30000 lowered to 23999, one below
    // half of 48000. With both spreads at 0 the nine combs share one filter, so a single expected
    // design serves the whole loop.
    r->SetReflectedSoundFilterCutoffFrequency(0.0f, 30000.0f, 0.0f, 0.0f);
    ASSERT_EQ(1, r->Update());
    KelSrDfDfltPara expected;
    // The design is computed in double and stored as float, so the expected values are cast before
    // the exact comparison.
    ASSERT_EQ(1, expected.CreateBPF2(48000.0, 1.0, 23999.0));
    for (int i = 0; i < 9; i++) {
        const KelSrDfIir& f = r->GetComb(i).filter;
        EXPECT_EQ((float)expected.gain, f.gain) << i;
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ((float)expected.a[k], f.a[k]) << i;
            EXPECT_EQ((float)expected.b[k], f.b[k]) << i;
        }
    }
}

TEST_F(AudioEffect, RoomSizeAndCutoffSpreadsApplyOnlyAtUpdate)
{
    KelSrReverb* r = KelSrReverb::Create(heap.get(), "R");
    attach(r);
    r->SetSpaceSize(33.4f, 0.0f);  // 100 ms for every comb
    for (int i = 0; i < 9; i++)
        EXPECT_FLOAT_EQ(100.0f, r->GetCombDelayTime(i));
    EXPECT_EQ(4373u, r->GetComb(0).delay);  // not rebuilt yet
    // The second argument scales a fixed offset per comb: at 0 each comb gets 100 ms, at 1 comb 0
    // gets 102.41 ms and comb 1 gets 64.41 ms.
    r->SetSpaceSize(33.4f, 1.0f);
    EXPECT_FLOAT_EQ(100.0f * (1.0f + 0.024106920f), r->GetCombDelayTime(0));
    EXPECT_FLOAT_EQ(100.0f * (1.0f - 0.35585812f), r->GetCombDelayTime(1));
    EXPECT_FLOAT_EQ(100.0f * (1.0f + 0.39732701f), r->GetCombDelayTime(6));
    // The last two arguments are the spreads of the low and the high cutoff. Comb 0's low cutoff
    // becomes 100 x (1 - 0.5 x 0.2471) = 87.64 Hz, and comb 3's high cutoff 1368.82 Hz.
    r->SetReflectedSoundFilterCutoffFrequency(100.0f, 1000.0f, 0.5f, 1.0f);
    EXPECT_FLOAT_EQ(100.0f * (1.0f - 0.5f * 0.24714829f), r->GetLowCutoff(0));
    EXPECT_FLOAT_EQ(1000.0f * (1.0f + 0.36882129f), r->GetHighCutoff(3));
    EXPECT_FLOAT_EQ(1000.0f * (1.0f + 0.16349810f), r->GetHighCutoff(8));
    // Read after the setters but before Update, so this is still the old filter's gain; the
    // comparison further down shows that Update replaced it.
    float gainBefore = r->GetComb(3).filter.gain;
    ASSERT_EQ(1, r->Update());
    // The time is cut to whole samples before the length is adjusted: 64.414 ms x 48 = 3091.9
    // becomes 3091, and that goes into kelSrDf_AdjustDelayLength.
    EXPECT_EQ(kelSrDf_AdjustDelayLength((uint32_t)(48000.0f * r->GetCombDelayTime(1) / 1000.0f)),
              r->GetComb(1).delay);
    EXPECT_NE(4373u, r->GetComb(0).delay);
    EXPECT_NE(gainBefore, r->GetComb(3).filter.gain);
    KelSrDfDfltPara d;
    d.CreateBPF2(48000.0, r->GetLowCutoff(3), r->GetHighCutoff(3));
    EXPECT_EQ((float)d.gain, r->GetComb(3).filter.gain);
    r->SetDefaultParameters();
    ASSERT_EQ(1, r->Update());
    EXPECT_EQ(4373u, r->GetComb(0).delay);
}

TEST_F(AudioEffect, ReverbImpulseWaitsForPredelayAndOutputsMirror)
{
    KelSrReverb* r = KelSrReverb::Create(heap.get(), "R");
    attach(r);
    source->SetSignal(0, makeImpulse(0, 1.0f, 8192));
    std::vector<float> ch[4];
    KelSrLocalBusData<8> rec;
    // 48 blocks are 6144 samples, enough to pass the first answer at 1440 + 2753 = 4193.
    for (int b = 0; b < 48; b++) {
        r->Execute(&rec.data);
        ASSERT_EQ(4u, rec.data.usedChannels);
        for (int c = 0; c < 4; c++) {
            ASSERT_EQ(1, rec.data.active[c]);
            ch[c].insert(ch[c].end(), rec.buffers[c], rec.buffers[c] + 128);
        }
    }
    for (size_t k = 0; k < ch[0].size(); k++) {
        ASSERT_EQ(-ch[1][k], ch[2][k]) << k;
        ASSERT_EQ(-ch[0][k], ch[3][k]) << k;
    }
    // The shortest comb (2753 samples) answers first, after the predelay;
    // what reaches it is the impulse / 9 through five all-passes, -g each.
    EXPECT_EQ(1440u + 2753u, firstNonZero(ch[0]));
    EXPECT_EQ(1440u + 2753u, firstNonZero(ch[1]));
    // (-0.61)^5 is -0.08446, so channel 0 starts at +0.0122 and channel 1 at -0.0072; channels 3
    // and 2 carry the same values with the sign turned.
    EXPECT_NEAR(-1.3 * std::pow(-0.61, 5) / 9.0, ch[0][1440 + 2753], 1e-7);
    EXPECT_NEAR(0.7692308 * std::pow(-0.61, 5) / 9.0, ch[1][1440 + 2753], 1e-7);
}

// Sum of the magnitudes of samples [from, to) of a rendered channel: the
// reverb's tail after an impulse (the shortest comb answers at 4193, so
// from 24000 on only the combs' feedback keeps it going).
double tailOf(const std::vector<float>& v, size_t from = 24000, size_t to = 96000)
{
    double sum = 0;
    // A vector shorter than the upper bound is summed to its end, so two tails compare fairly only
    // when both were rendered to the same length.
    for (size_t k = from; k < to && k < v.size(); k++)
        sum += std::fabs(v[k]);
    return sum;
}

// The defaults' comb gains, 0.001^(delay / 2300 ms), rounded.
const float kDefaultCombGains[9] = {0.76063f, 0.84190f, 0.82935f, 0.81112f, 0.78335f,
                                    0.73238f, 0.68845f, 0.71072f, 0.74682f};

// SetDefaultParameters takes effect at the next Update, but the generator
// reads the comb gains at once: with no Update after it the reverb must still
// ring as a fresh one does (it has the same lines, filters and gains), not
// fall silent for want of comb feedback.
TEST_F(AudioEffect, ReverbRingsOnAfterItsDefaultsAreSetWithoutAnUpdate)
{
    KelSrReverb* fresh = KelSrReverb::Create(heap.get(), "R");
    attach(fresh);
    source->SetSignal(0, makeImpulse(0, 1.0f, 128));
    const std::vector<float> ref = renderChannel(fresh, 0, 96000 / 128);
    const double refTail = tailOf(ref);
    EXPECT_GT(refTail, 1.0);  // about 5.47 on channel 0

    // The second reverb has its own heap and source, so neither the position of the first source
    // nor the first reverb's lines can affect it.
    TestKelHeap other{1 << 20};
    TestSourceBlock* src = TestSourceBlock::Create(other.get(), 1);
    ASSERT_NE(nullptr, src);
    KelSrReverb* r = KelSrReverb::Create(other.get(), "R2");
    ASSERT_NE(nullptr, r);
    ASSERT_NE(nullptr, r->ConnectToInput(src));
    // Gains of another decay time, built, then the defaults again.
    r->SetDecayTime(300.0f);
    ASSERT_EQ(1, r->Update());
    // A decay time of 300 ms gives comb 0 about 0.001^(91.1 / 300) = 0.12, far from the default
    // 0.7606, so a gain left over from this build would show in the tail.
    EXPECT_LT(r->GetCombGain(0), 0.5f);
    r->SetDefaultParameters();
    for (int i = 0; i < 9; i++) {
        EXPECT_NEAR(kDefaultCombGains[i], r->GetCombGain(i), 5e-6) << i;
        EXPECT_EQ(fresh->GetCombGain(i), r->GetCombGain(i)) << i;
    }
    src->SetSignal(0, makeImpulse(0, 1.0f, 128));
    const std::vector<float> out = renderChannel(r, 0, 96000 / 128);
    const double tail = tailOf(out);
    EXPECT_NEAR(refTail, tail, 1e-6 * refTail);
    // Differences are counted, not asserted one by one, so a mismatch gives one failure and not
    // thousands. Equality is exact because both reverbs run the same arithmetic on the same input.
    size_t differing = 0;
    for (size_t k = 0; k < ref.size(); k++)
        differing += ref[k] != out[k];
    EXPECT_EQ(0u, differing);

    // The Update that follows builds the same gains: nothing changes.
    ASSERT_EQ(1, r->Update());
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(fresh->GetCombGain(i), r->GetCombGain(i)) << i;
    // The fixture owns only the reverb attached to it, so this pair is released by hand, before
    // its local heap goes out of scope.
    r->DisconnectFromInput(src, r->GetFirstInputBus());
    r->Destroy();
    src->Destroy();
}

// The same through the default effector's SetReverbDefaultParameters (the
// renderer's), its wet send 0 rendered at the send-level controller.
TEST(AudioReverbDefaults, EffectorReverbRingsAfterSetReverbDefaultParametersWithoutAnUpdate)
{
    // A complete chain on a heap of its own: source into effector, effector into sink. Two of them
    // let a fresh effector be compared with one whose reverb was changed and set back.
    struct Rig {
        explicit Rig(_kelheap_struct* heap)
        {
            effector = KelSrDefaultEffector::Create(heap, "DEFAULT_EFFECTOR");
            source = TestSourceBlock::Create(heap, 2);
            sink = KelSrMixer::Create(heap, "SINK");
            in = source->ConnectToOutput(effector);
            out = effector->ConnectToOutput(sink);
        }
        ~Rig()
        {
            // Both connections are undone before any block is destroyed. The heaps are declared
            // before the rigs, so they are still there when this runs.
            source->DisconnectFromOutput(effector, in);
            effector->DisconnectFromOutput(sink, out);
            effector->Destroy();
            source->Destroy();
            sink->Destroy();
        }
        std::vector<float> Impulse()
        {
            source->SetSignal(0, makeImpulse(0, 1.0f, 128));
            // Renders the block that feeds the connection to the sink, not the sink itself; 96000
            // / 128 = 750 blocks reach the upper bound of tailOf.
            return renderChannel(out->source, 0, 96000 / 128);
        }
        KelSrDefaultEffector* effector;
        TestSourceBlock* source;
        KelSrMixer* sink;
        KelSrBus* in;
        KelSrBus* out;
    };
    TestKelHeap heapA{1 << 21}, heapB{1 << 21};
    Rig fresh(heapA.get()), reset(heapB.get());
    ASSERT_NE(nullptr, fresh.effector);
    ASSERT_NE(nullptr, reset.effector);
    ASSERT_NE(nullptr, fresh.out);
    ASSERT_NE(nullptr, reset.out);
    KelError err = 5;
    reset.effector->SetReverbDecayTime(300.0f, err);
    reset.effector->UpdateReverbParameters(err);
    // Set to a value other than 0, so the check below proves that the call wrote the result.
    err = 5;
    reset.effector->SetReverbDefaultParameters(err);
    EXPECT_EQ(0, err);
    KelSrReverb* r = reset.effector->GetReverb();
    for (int i = 0; i < 9; i++)
        EXPECT_NEAR(kDefaultCombGains[i], r->GetCombGain(i), 5e-6) << i;

    const std::vector<float> ref = fresh.Impulse();
    const std::vector<float> out = reset.Impulse();
    const double refTail = tailOf(ref);
    EXPECT_GT(refTail, 1e-3);
    EXPECT_NEAR(refTail, tailOf(out), 1e-6 * refTail);
}

TEST_F(AudioEffect, ReverbPredelayFollowsItsTime)
{
    KelSrReverb* r = KelSrReverb::Create(heap.get(), "R");
    attach(r);
    r->SetPredelayTime(10.0f);
    ASSERT_EQ(1, r->Update());
    // 10 ms x 48 = 480 samples, in a line of 512. The 30 blocks rendered below are 3840 samples,
    // past the expected onset at 480 + 2753 = 3233.
    EXPECT_EQ(480u, r->GetPredelay().delay);
    EXPECT_EQ(512u, r->GetPredelay().size);
    source->SetSignal(0, makeImpulse(0, 1.0f, 128));
    std::vector<float> out = renderChannel(r, 1, 30);
    EXPECT_EQ(480u + 2753u, firstNonZero(out));
}

TEST_F(AudioEffect, ReverbBuildFailureSwitchesItOff)
{
    KelErrCapture cap;
    KelSrReverb* r = KelSrReverb::Create(heap.get(), "R");
    attach(r);
    // 1.0e7 ms are 480 million samples, against a heap of 1 << 20 bytes. The setter only stores
    // the time; the failure comes from Update.
    r->SetPredelayTime(1.0e7f);  // a line no heap holds
    EXPECT_EQ(0, r->Update());
    EXPECT_EQ(0, r->IsEnabled());
    // The order matters: first the allocation that failed, then the update that gave up because of
    // it.
    std::vector<std::string> m = cap.messages();
    ASSERT_EQ(2u, m.size());
    EXPECT_EQ(noMemory("E06083059"), m[0]);
    EXPECT_EQ("E07072001:Failed to update reverb parameters", m[1]);
    // Switched off, it passes its input on untouched.
    source->SetSignal(0, makeSine(440, 0.5, 256));
    KelSrLocalBusData<8> rec;
    r->Execute(&rec.data);
    EXPECT_EQ(1u, rec.data.usedChannels);
    EXPECT_EQ(0, rec.data.active[1]);
    for (int k = 0; k < 128; k++)
        ASSERT_EQ(source->signals[0][k], rec.buffers[0][k]);
    // A buildable time and another Update are enough to switch the reverb on again; no new object
    // is needed.
    r->SetPredelayTime(30.0f);
    EXPECT_EQ(1, r->Update());
    EXPECT_EQ(1, r->IsEnabled());
}

TEST_F(AudioEffect, ReverbWithoutRoomForItsLinesStaysOff)
{
    KelErrCapture cap;
    // Room for the object but not for its lines: Create still returns a reverb, only switched off.
    // With 256 bytes even the object does not fit, and Create returns null.
    TestKelHeap small(16384);
    KelSrReverb* r = KelSrReverb::Create(small.get(), "R");
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(0, r->IsEnabled());
    EXPECT_EQ(1u, cap.count("E07072001:Failed to update reverb parameters"));
    r->Destroy();
    // No block may remain in use, so the lines that were allocated before the build failed have to
    // be released too.
    EXPECT_EQ(0, kelHeap_DebugGetUsedBlocks(small.get()));
    TestKelHeap tiny(256);
    EXPECT_EQ(nullptr, KelSrReverb::Create(tiny.get(), "R"));
    EXPECT_EQ(1u, cap.count(noMemory("E06083021")));
}

TEST_F(AudioEffect, EchoRepeatsAtHalfLevelEvery4800Samples)
{
    KelSrEcho* e = KelSrEcho::Create(heap.get(), "SUB_ECHO");
    ASSERT_NE(nullptr, e);
    attach(e);
    // Unlike the reverb, the echo needs no Update: each setter rebuilds and returns whether that
    // worked.
    ASSERT_EQ(1, e->SetDelayTime(100.0f));
    ASSERT_EQ(1, e->SetGain(0.5f));
    EXPECT_EQ(4800u, e->GetLine().delay);
    EXPECT_EQ(8192u, e->GetLine().size);
    source->SetSignal(0, makeImpulse(0, 1.0f, 128));
    KelSrBusData last;
    std::vector<float> out = renderChannel(e, 0, 120, &last);
    EXPECT_EQ(1u, last.usedChannels);
    for (size_t k = 0; k < out.size(); k++) {
        // The repeats come at 4800, 9600 and 14400 with 1, 0.5 and 0.25; the impulse itself at 0
        // is absent from the output. Halving is exact in float, so equality can be demanded.
        float expected = 0.0f;
        if (k > 0 && k % 4800 == 0)
            expected = std::ldexp(1.0f, -(int)(k / 4800 - 1));
        ASSERT_EQ(expected, out[k]) << k;
    }
}

TEST_F(AudioEffect, EchoWithZeroDelayHoldsOneSample)
{
    KelSrEcho* e = KelSrEcho::Create(heap.get(), "SUB_ECHO");
    attach(e);
    EXPECT_EQ(0u, e->GetLine().delay);
    // The line needs one entry more than its delay, so a delay of 0 still holds one sample and the
    // output runs one sample late.
    EXPECT_EQ(1u, e->GetLine().size);
    std::vector<float> in = makeSine(1000, 0.5, 256);
    source->SetSignal(0, in);
    std::vector<float> out = renderChannel(e, 0, 2);
    EXPECT_EQ(0.0f, out[0]);
    for (size_t k = 1; k < out.size(); k++)
        ASSERT_EQ(in[k - 1], out[k]) << k;

    ASSERT_EQ(1, e->SetGain(0.5f));  // the fed-back part joins in
    source->position = 0;
    out = renderChannel(e, 0, 1);
    // out[1] is in[0] with nothing added, so the sample held from the earlier render must be gone
    // after SetGain. From out[2] on, half of the previous output is added.
    EXPECT_EQ(in[0], out[1]);
    EXPECT_EQ(in[1] + 0.5f * in[0], out[2]);
}

TEST_F(AudioEffect, EchoBuildFailureSwitchesItOff)
{
    KelErrCapture cap;
    KelSrEcho* e = KelSrEcho::Create(heap.get(), "SUB_ECHO");
    attach(e);
    EXPECT_EQ(0, e->SetDelayTime(1.0e7f));
    EXPECT_EQ(0, e->IsEnabled());
    std::vector<std::string> m = cap.messages();
    ASSERT_EQ(2u, m.size());
    EXPECT_EQ(noMemory("E06083059"), m[0]);
    EXPECT_EQ("E07072000:Failed to update echo parameters", m[1]);
    source->SetSignal(0, makeSine(440, 0.5, 128));
    std::vector<float> out = renderChannel(e, 0, 1);
    for (int k = 0; k < 128; k++)
        ASSERT_EQ(source->signals[0][k], out[k]);
    EXPECT_EQ(1, e->SetDelayTime(10.0f));
    EXPECT_EQ(480u, e->GetLine().delay);
}

TEST(AudioEcho, CreationFailsWhenTheBlockOrItsLineDoesNotFit)
{
    KelErrCapture cap;
    bool blockFailed = false, lineFailed = false;
    // Grows the heap in steps of 4 bytes until both failures have been met, so the test does not
    // depend on the exact size of the object or of the heap's bookkeeping.
    for (int32_t size = 64; size < 512 && !(blockFailed && lineFailed); size += 4) {
        TestKelHeap small(size);
        cap.clear();
        KelSrEcho* e = KelSrEcho::Create(small.get(), "E");
        if (e != nullptr) {
            e->Destroy();
        } else if (cap.count(noMemory("E06083005")) == 1) {
            blockFailed = true;
        } else {
            // The object fitted but its line did not. Here Create returns null, where the reverb's
            // Create would return an object that is switched off.
            std::vector<std::string> m = cap.messages();
            ASSERT_EQ(2u, m.size());
            EXPECT_EQ(noMemory("E06083059"), m[0]);
            EXPECT_EQ("E07072000:Failed to update echo parameters", m[1]);
            lineFailed = true;
        }
        // Checked after success and after both kinds of failure, so a partly built echo must
        // release what it had taken.
        ASSERT_EQ(0, kelHeap_DebugGetUsedBlocks(small.get())) << size;
    }
    EXPECT_TRUE(blockFailed);
    EXPECT_TRUE(lineFailed);
}

}  // namespace
