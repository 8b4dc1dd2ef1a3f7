#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "middleware/kdx/kel_rcv.h"
#include "middleware/kdx/sj_rbf.h"
#include "tests/middleware/kdx_pcm_test_helpers.h"

namespace {

using Pcm = std::vector<int16_t>;

// A converter between two ring joints in guarded buffers.
class RcvTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SJRBF_Init();
        RCV_Init();
        RCV_EntryErrFunc(&MsgLog::fn, &log);
    }
    void TearDown() override
    {
        unmake();
        EXPECT_TRUE(inBuf.guardsIntact());
        EXPECT_TRUE(outBuf.guardsIntact());
        RCV_Finish();
        SJRBF_Finish();
    }
    void unmake()
    {
        if (rcv)
            RCV_Destroy(rcv);
        for (SJ_HANDLE sj : joints)
            SJRBF_Destroy(sj);
        joints.clear();
        rcv = nullptr;
    }
    void make(int32_t inRate, int32_t inBytes = 1 << 18, int32_t outBytes = 1 << 18)
    {
        in = SJRBF_Create(inBuf.data(), inBytes, 0);
        out = SJRBF_Create(outBuf.data(), outBytes, 0);
        joints = {in, out};
        rcv = RCV_Create();
        ASSERT_NE(rcv, nullptr);
        RCV_SetInSj(rcv, in);
        RCV_SetOutSj(rcv, out);
        RCV_SetInSfreq(rcv, inRate);
        RCV_SetOutSfreq(rcv, 48000);
    }
    // Feeds samples and runs one pass; returns what the pass produced.
    Pcm passOn(const Pcm& samples)
    {
        size_t pos = 0;
        PcmPush(in, samples, &pos);
        RCV_ExecHndl(rcv);
        Pcm got;
        PcmDrain(out, &got);
        return got;
    }

    GuardedBuf inBuf{1 << 18};
    GuardedBuf outBuf{1 << 18};
    SJ_HANDLE in = nullptr, out = nullptr;
    std::vector<SJ_HANDLE> joints;
    RCV_HANDLE rcv = nullptr;
    MsgLog log;
};

struct SeqCase {
    int32_t rate;
    Pcm input;
    Pcm expected;
};

TEST_F(RcvTest, ExactConvertersGiveTheirSequences)
{
    const SeqCase cases[] = {
        {48000, {7, -8, 9}, {7, -8, 9}},
        {24000, {100, 200}, {0, 50, 100, 150}},
        {16000, {800}, {300, 500, 800}},
        {12000, {400, -400}, {100, 200, 300, 400, 200, 0, -200, -400}},
        {32000, {300, 600}, {200, 400, 600}},
        {32000, {-1, -2}, {0, -1, -2}},
        {96000, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 3, 5, 7}},
        {144000, {1, 2, 3, 4, 5, 6}, {1, 4}},
    };
    for (const SeqCase& c : cases) {
        SCOPED_TRACE(c.rate);
        make(c.rate);
        RCV_Start(rcv);
        EXPECT_EQ(RCV_GetStat(rcv), 1);
        EXPECT_EQ(passOn(c.input), c.expected);
        EXPECT_EQ(RCV_GetTotalIn(rcv), (int32_t)c.input.size());
        EXPECT_EQ(RCV_GetTotalOut(rcv), (int32_t)c.expected.size());
        unmake();
    }
    EXPECT_TRUE(log.msgs.empty());
}

TEST_F(RcvTest, TwofoldCarriesTheLastSampleToTheNextPass)
{
    make(24000);
    RCV_Start(rcv);
    EXPECT_EQ(passOn({100, 200}), (Pcm{0, 50, 100, 150}));
    EXPECT_EQ(passOn({300}), (Pcm{200, 250}));
    EXPECT_EQ(passOn({-300, 0}), (Pcm{300, 0, -300, -150}));
}

TEST_F(RcvTest, TwoToThreeHoldsALoneSampleUntilItsPairArrives)
{
    make(32000);
    RCV_Start(rcv);
    EXPECT_EQ(passOn({300}), Pcm{});
    EXPECT_EQ(RCV_GetTotalIn(rcv), 1);
    EXPECT_EQ(passOn({600, 900}), (Pcm{200, 400, 600}));
    EXPECT_EQ(passOn({1200}), (Pcm{(600 + 1800) / 3, (1800 + 1200) / 3, 1200}));
}

TEST_F(RcvTest, SettersAreRefusedWhileConverting)
{
    make(24000);
    RCV_Start(rcv);
    RCV_SetInSfreq(rcv, 16000);
    ASSERT_EQ(log.msgs.size(), 1u);
    EXPECT_EQ(log.msgs[0].rfind("E00112701:", 0), 0u) << log.msgs[0];
    RCV_SetInSj(rcv, out);
    EXPECT_EQ(log.msgs.back(), "E00112701:Can not set 'sj'. Because RCV is now converting.(RCV_SetInSj)\n");
    // The rate stayed: a restart still converts twofold.
    RCV_Stop(rcv);
    RCV_Start(rcv);
    EXPECT_EQ(passOn({100, 200}).size(), 4u);
}

TEST_F(RcvTest, ParameterErrorsAreReported)
{
    make(48000);
    RCV_SetInSfreq(rcv, 0);
    RCV_SetCnvMaxSmpl(rcv, 0);
    RCV_SetCnvMinSmpl(rcv, -1);
    RCV_Start(nullptr);
    RCV_ExecHndl(nullptr);
    EXPECT_EQ(RCV_GetTotalIn(nullptr), -1);
    EXPECT_EQ(log.msgs, (std::vector<std::string>{
                            "E00103009:'sfreq' is range outside.(RCV_SetInSfreq)\n",
                            "E00112706:'nsmpl' is range outside.(RCV_SetCnvMaxSmpl)\n",
                            "E00112708:'nsmpl' is range outside.(RCV_SetCnvMinSmpl)\n",
                            "E00103002:'rcv' is NULL.(RCV_Start)\n",
                            "E00103014:'rcv' is NULL.(RCV_ExecHndl)\n",
                            "E00103016:'rcv' is NULL.(RCV_GetTotalIn)\n",
                        }));
    RCV_HANDLE bare = RCV_Create();
    RCV_Start(bare);
    EXPECT_EQ(log.msgs.back(), "E00103017:'rcv->sj_in' or 'rcv->sj_out is NULL.(RCV_Start)\n");
    EXPECT_EQ(RCV_GetStat(bare), 0);
    RCV_Destroy(bare);
}

TEST_F(RcvTest, PassBelowTheMinimumDoesNothing)
{
    make(44100);
    RCV_SetCnvMinSmpl(rcv, 32);
    RCV_Start(rcv);
    // 29 samples at 44100 Hz are worth 31 output samples.
    EXPECT_EQ(passOn(Pcm(29, 1000)), Pcm{});
    EXPECT_EQ(SJRBF_GetNumData(in, SJ_LIN_DATA), 58);
    EXPECT_EQ(RCV_GetTotalIn(rcv), 0);
    EXPECT_EQ(passOn(Pcm(1, 1000)).size(), 32u);
}

TEST_F(RcvTest, PassIsCutToTheMaximum)
{
    make(48000);
    RCV_SetCnvMaxSmpl(rcv, 100);
    RCV_Start(rcv);
    EXPECT_EQ(passOn(Pcm(300, 5)).size(), 100u);
    EXPECT_EQ(RCV_GetTotalIn(rcv), 100);
}

TEST_F(RcvTest, AllThirtyTwoConvertersThenNone)
{
    std::vector<RCV_HANDLE> hs;
    for (int i = 0; i < RCV_MAX_OBJ; i++)
        hs.push_back(RCV_Create());
    for (RCV_HANDLE h : hs)
        EXPECT_NE(h, nullptr);
    EXPECT_EQ(RCV_Create(), nullptr);
    RCV_Destroy(hs[5]);
    EXPECT_EQ(RCV_Create(), hs[5]);
    for (RCV_HANDLE h : hs)
        RCV_Destroy(h);
}

// Runs a converter like a rate slot does (32 to 2048 samples a pass) over a
// whole signal fed in uneven pieces into a small input ring, the output
// drained in uneven amounts from a small ring that wraps at odd points.
struct Streamed {
    Pcm out;
    int32_t totalIn;
};

Streamed StreamThrough(const Pcm& signal, int32_t rate, int32_t inRing, int32_t outRing, GuardedBuf& ib, GuardedBuf& ob)
{
    SJ_HANDLE in = SJRBF_Create(ib.data(), inRing, 0);
    SJ_HANDLE out = SJRBF_Create(ob.data(), outRing, 0);
    RCV_HANDLE r = RCV_Create();
    RCV_SetInSj(r, in);
    RCV_SetOutSj(r, out);
    RCV_SetInSfreq(r, rate);
    RCV_SetOutSfreq(r, 48000);
    RCV_SetCnvMaxSmpl(r, 2048);
    RCV_SetCnvMinSmpl(r, 32);
    RCV_Start(r);
    Streamed s;
    size_t pos = 0;
    static const size_t feeds[] = {331, 1000, 77, 2049, 513};
    static const size_t drains[] = {800, 1, 799, 1024, 3};
    int stalls = 0;
    for (int step = 0; step < 100000 && stalls < 3; step++) {
        PcmPush(in, signal, &pos, feeds[step % 5]);
        int32_t before = RCV_GetTotalOut(r);
        size_t had = s.out.size();
        RCV_ExecHndl(r);
        PcmDrain(out, &s.out, drains[step % 5]);
        bool moved = RCV_GetTotalOut(r) != before || s.out.size() != had;
        stalls = pos == signal.size() && !moved ? stalls + 1 : 0;
    }
    s.totalIn = RCV_GetTotalIn(r);
    RCV_Destroy(r);
    SJRBF_Destroy(in);
    SJRBF_Destroy(out);
    return s;
}

struct RateCase {
    int32_t rate;
    double outPerIn;  // the converter's own ratio (Q15 steps for the general ones)
};

class RcvRateTest : public RcvTest, public ::testing::WithParamInterface<RateCase> {};

// The output of a whole stream does not depend on where passes and chunks
// end: the same samples come out as from one conversion with room to spare.
TEST_P(RcvRateTest, PassBoundariesNeitherLoseNorDoubleSamples)
{
    const RateCase c = GetParam();
    Pcm signal(20000);
    uint32_t seed = 12345;
    for (int16_t& s : signal) {
        seed = seed * 1103515245u + 12345u;
        s = (int16_t)(seed >> 16);
    }
    make(c.rate);
    RCV_Start(rcv);
    Pcm whole = passOn(signal);
    Streamed st = StreamThrough(signal, c.rate, 4002, 1002, inBuf, outBuf);
    size_t common = std::min(whole.size(), st.out.size());
    ASSERT_GT(common, whole.size() - 64);
    EXPECT_TRUE(std::equal(whole.begin(), whole.begin() + (long)common, st.out.begin()));
    EXPECT_GE(st.totalIn, (int32_t)signal.size() - 4 * 32);
}

// A sine through the converter keeps its frequency and (within the
// interpolation's loss) its level, and the output count follows the input
// count by the rate ratio with no drift.
TEST_P(RcvRateTest, SineKeepsFrequencyLevelAndSampleCount)
{
    const RateCase c = GetParam();
    const double freq = 1000.0, amp = 12000.0;
    Pcm signal = PcmSine(freq, c.rate, amp, (size_t)c.rate * 2);
    GuardedBuf ib(8192), ob(4096);
    Streamed st = StreamThrough(signal, c.rate, 8192, 4096, ib, ob);
    EXPECT_TRUE(ib.guardsIntact());
    EXPECT_TRUE(ob.guardsIntact());

    double expectOut = st.totalIn * c.outPerIn;
    EXPECT_NEAR((double)st.out.size(), expectOut, 4.0);
    // The general converters step in Q15, which costs at most this much.
    EXPECT_NEAR(c.outPerIn, 48000.0 / c.rate, 48000.0 / c.rate * 2.5e-4);
    EXPECT_GE(st.totalIn, (int32_t)signal.size() - 4 * 32);

    // One second from the middle. The tone comes out at the converter's own
    // ratio, which the Q15 steps move by up to 0.02 percent.
    ASSERT_GT(st.out.size(), 60000u);
    const int16_t* span = st.out.data() + 6000;
    const size_t n = 48000;
    const double outFreq = freq * (48000.0 / c.rate) / c.outPerIn;
    EXPECT_NEAR(PcmPeakFreq(span, n, 48000.0, 980.0, 1020.0, 1.0), freq, 1.0);
    double level = PcmToneLevel(span, n, outFreq, 48000.0);
    EXPECT_GT(level, amp * 0.95);
    EXPECT_LT(level, amp * 1.01);
    // Nothing much beyond the tone: the rest of the energy is small.
    double energy = 0;
    for (size_t i = 0; i < n; i++)
        energy += (double)span[i] * span[i];
    double rms = std::sqrt(energy / n);
    EXPECT_NEAR(rms, level / std::sqrt(2.0), amp * 0.03);
}

INSTANTIATE_TEST_SUITE_P(Rates, RcvRateTest,
                         ::testing::Values(RateCase{48000, 1.0}, RateCase{24000, 2.0}, RateCase{16000, 3.0},
                                           RateCase{12000, 4.0}, RateCase{32000, 1.5}, RateCase{96000, 0.5},
                                           RateCase{44100, 32768.0 / 30105.0}, RateCase{22050, 32768.0 / 15052.0},
                                           RateCase{11025, 32768.0 / 7525.0}, RateCase{88200, 32768.0 / 60211.0}),
                         [](const ::testing::TestParamInfo<RateCase>& i) { return std::to_string(i.param.rate); });

}  // namespace
