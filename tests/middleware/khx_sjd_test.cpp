/*
 * Tests the KHX stream decoder from input joint to PCM in the output joint. Test tones are encoded
 * into streams by the khxtest writer, fed in pieces, and compared with what comes out by count,
 * pitch, level and noise. Most tests go through Run, which resets the joints, starts the decoder
 * and repeats feed, step and drain until the decoder ends or stalls. The expected counts rest on
 * one rule: the decoder drops its first 480 samples, and the header's total can shorten the rest.
 * Other tests cover callbacks, refused headers, and cut or damaged streams.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "middleware/kdx/kdx_err.h"
#include "middleware/kdx/khx_sjd.h"
#include "middleware/kdx/sj_mem.h"
#include "middleware/kdx/sj_rbf.h"
#include "tests/middleware/kdx_pcm_test_helpers.h"
#include "tests/middleware/khx_writer.h"

namespace {

typedef std::vector<uint8_t> Bytes;
const int32_t kRate = 22050;

// The total written into the header is independent of the length of pcm, so a test can make the
// two disagree. With end set to false the stream stops after its last frame, without an end code.
Bytes ToneStream(const std::vector<int16_t>& pcm, uint32_t total, const std::function<int(int)>& alloc,
                 bool end = true)
{
    return khxtest::MakeStream(khxtest::KhxHeader(kRate, total), khxtest::Encode(pcm, alloc), end);
}

// Signal-to-noise ratio of the output against the input one sample earlier:
// the synthesis delay is 481 samples and the decoder drops the first 480.
double SnrAgainstInput(const std::vector<int16_t>& in, const std::vector<int16_t>& out, size_t from, size_t to)
{
    // Pass a from of at least 1, because in[t - 1] would otherwise be read before the start. The
    // offset is 481 - 480 = 1.
    double sig = 0, err = 0;
    for (size_t t = from; t < to; t++) {
        const double ref = in[t - 1];
        sig += ref * ref;
        err += (out[t] - ref) * (out[t] - ref);
    }
    // A perfect match would divide by zero, so it is given a fixed high ratio instead.
    return err == 0 ? 200.0 : 10 * std::log10(sig / err);
}

// Keeps one decoder between an input and an output ring, with all error reports gathered in msgs_.
class KhxSjd : public testing::Test {
protected:
    enum { IN_SIZE = 8192, IN_XTR = 64, OUT_SIZE = 4096, OUT_XTR = 192 };
    void SetUp() override
    {
        SJRBF_Init();
        SJMEM_Init();
        KDXERR_Init();
        KHXSJD_Init();
        KDXERR_EntryErrFunc(Log, &msgs_);
        in_ = SJRBF_Create(inbuf_, IN_SIZE, IN_XTR);
        out_ = SJRBF_Create(outbuf_, OUT_SIZE, OUT_XTR);
        h_ = Make(in_, out_);
        ASSERT_NE(nullptr, h_);
    }
    void TearDown() override
    {
        KHXSJD_Destroy(h_);
        KDXERR_EntryErrFunc(nullptr, nullptr);
        SJRBF_Destroy(in_);
        SJRBF_Destroy(out_);
        KHXSJD_Finish();
        KDXERR_Finish();
        SJMEM_Finish();
        SJRBF_Finish();
    }
    KHXSJD_HANDLE Make(SJ_HANDLE in, SJ_HANDLE out)
    {
        SJ_HANDLE outs[1] = {out};
        return KHXSJD_Create(in, 1, outs, work_.data(), (int32_t)(work_.size() * 8));
    }
    static void Log(void* obj, const char* m) { static_cast<std::vector<std::string>*>(obj)->push_back(m); }

    void Feed(const Bytes& src, size_t* pos, size_t n) { khxtest::FeedBytes(in_, src, pos, n); }
    // Feeds piece bytes before every step and collects the PCM until the
    // decoder ends or stops moving; the final state.
    int32_t Run(KHXSJD_HANDLE h, const Bytes& src, size_t piece, std::vector<int16_t>* out, SJ_HANDLE osj = nullptr)
    {
        osj = osj ? osj : out_;
        // Stopping and emptying both joints first lets one test call Run repeatedly without
        // leftovers from the previous stream.
        KHXSJD_Stop(h);
        SJRBF_Reset(in_);
        SJRBF_Reset(osj);
        size_t pos = 0;
        KHXSJD_Start(h);
        int idle = 0;
        while (KHXSJD_GetStat(h) != KHXSJD_STAT_END && idle < 50) {
            // The sum of bytes fed and samples collected grows whenever a step gets anywhere.
            // Fifty steps in a row without growth count as a stall; a few must be allowed, since a
            // step may change only the decoder's inner state.
            const size_t before = pos + out->size();
            Feed(src, &pos, piece);
            KHXSJD_ExecHndl(h);
            PcmDrain(osj, out);
            idle = pos + out->size() == before ? idle + 1 : 0;
        }
        return KHXSJD_GetStat(h);
    }

    std::vector<std::string> msgs_;
    char inbuf_[IN_SIZE + IN_XTR];
    char outbuf_[OUT_SIZE + OUT_XTR];
    SJ_HANDLE in_ = nullptr;
    SJ_HANDLE out_ = nullptr;
    std::vector<uint64_t> work_ = std::vector<uint64_t>(KHXSJD_WORK_SIZE / 8 + 1);
    KHXSJD_HANDLE h_ = nullptr;
};

TEST_F(KhxSjd, WorkAreaBelow7292BytesIsRefused)
{
    // The decoder's object comes first in the work area and must end before the bit reader's part
    // begins.
    static_assert(sizeof(KHXSJD_OBJ) <= (size_t)KHXSJD_BSR_OFS);
    std::vector<uint64_t> w(KHXSJD_WORK_SIZE / 8 + 1);
    SJ_HANDLE outs[1] = {out_};
    EXPECT_EQ(nullptr, KHXSJD_Create(in_, 1, outs, w.data(), KHXSJD_WORK_SIZE - 1));
    // Rounding this address up costs 4 bytes, so WORK_SIZE is too small here and WORK_SIZE + 4 is
    // accepted below.
    EXPECT_EQ(nullptr, KHXSJD_Create(in_, 1, outs, (uint8_t*)w.data() + 4, KHXSJD_WORK_SIZE));
    EXPECT_EQ(nullptr, KHXSJD_Create(in_, 3, outs, w.data(), KHXSJD_WORK_SIZE));
    KHXSJD_HANDLE h = KHXSJD_Create(in_, 1, outs, (uint8_t*)w.data() + 4, KHXSJD_WORK_SIZE + 4);
    ASSERT_NE(nullptr, h);
    // The reader and the frame decoder lie at fixed offsets from the rounded object address,
    // inside the same work area.
    EXPECT_EQ((uint8_t*)h + KHXSJD_BSR_OFS, (uint8_t*)h->bsr);
    EXPECT_EQ((uint8_t*)h + KHXSJD_DCD_OFS, (uint8_t*)h->dcd);
    EXPECT_EQ(KHXSJD_STAT_STOP, KHXSJD_GetStat(h));
    EXPECT_EQ(1, KHXSJD_GetMaxNumChan(h));
    KHXSJD_Destroy(h);
}

TEST_F(KhxSjd, OneFrameStreamPutsOut672SamplesOfTheTone)
{
    const std::vector<int16_t> tone = PcmSine(440.0, kRate, 12000.0, 1152);
    const Bytes s = ToneStream(tone, 1152, khxtest::FinestAlloc);
    std::vector<int16_t> out;
    EXPECT_EQ(KHXSJD_STAT_END, Run(h_, s, s.size(), &out));
    // One frame of 1152 samples less the 480 that are dropped leaves 672.
    ASSERT_EQ(672u, out.size());
    EXPECT_GT(SnrAgainstInput(tone, out, 1, out.size()), 60.0);
    EXPECT_EQ(672, KHXSJD_GetDecNumSmpl(h_));
    EXPECT_EQ((int32_t)s.size() - 16, KHXSJD_GetDecDtLen(h_));
    EXPECT_EQ(kRate, KHXSJD_GetSfreq(h_));
    EXPECT_EQ(1, KHXSJD_GetNumChan(h_));
    // The total repeats the header's figure and is not reduced by the dropped samples.
    EXPECT_EQ(1152, KHXSJD_GetTotalNumSmpl(h_));
    EXPECT_TRUE(msgs_.empty());
}

TEST_F(KhxSjd, ToneComesOutAtItsPitchAndLevel)
{
    const size_t n = 1152 * 8;
    const std::vector<int16_t> tone = PcmSine(1000.0, kRate, 8000.0, n);
    const Bytes s = ToneStream(tone, (uint32_t)n, khxtest::FinestAlloc);
    std::vector<int16_t> out;
    EXPECT_EQ(KHXSJD_STAT_END, Run(h_, s, s.size(), &out));
    ASSERT_EQ(n - 480, out.size());
    EXPECT_NEAR(1000.0, PcmPeakFreq(out.data(), out.size(), kRate, 200.0, 5000.0, 5.0), 5.0);
    // Allows an error of 1 percent in the level.
    EXPECT_NEAR(8000.0, PcmToneLevel(out.data(), out.size(), 1000.0, kRate), 80.0);
    EXPECT_GT(SnrAgainstInput(tone, out, 1, out.size()), 60.0);
}

// Only subband 6 is coded: its tone (at the band's centre, 13/128 of the rate)
// comes through and a tone in subband 1 does not.
TEST_F(KhxSjd, SingleSubbandToneDecodesToThatSubbandsFrequency)
{
    const size_t n = 1152 * 6;
    // A subband is 1/64 of the rate wide, about 344.5 Hz, and band 6 is centred at 6.5/64 =
    // 13/128, about 2239 Hz. The 500 Hz tone falls into band 1, which runs from about 345 to 689
    // Hz.
    const double f6 = 13.0 / 128.0 * kRate;
    std::vector<int16_t> pcm = PcmSine(f6, kRate, 6000.0, n);
    const std::vector<int16_t> low = PcmSine(500.0, kRate, 6000.0, n);
    // Two tones of 6000 peak at 12000 at most, so the sum fits 16 bits.
    for (size_t i = 0; i < n; i++)
        pcm[i] = (int16_t)(pcm[i] + low[i]);
    const Bytes s = ToneStream(pcm, (uint32_t)n, [](int sb) { return sb == 6 ? 7 : 0; });
    std::vector<int16_t> out;
    EXPECT_EQ(KHXSJD_STAT_END, Run(h_, s, s.size(), &out));
    ASSERT_EQ(n - 480, out.size());
    const double peak = PcmPeakFreq(out.data(), out.size(), kRate, 100.0, 10000.0, 5.0);
    EXPECT_NEAR(f6, peak, 10.0);
    EXPECT_NEAR(6000.0, PcmToneLevel(out.data(), out.size(), f6, kRate), 300.0);
    // The uncoded tone must drop from 6000 to below 30, a reduction of at least 46 dB.
    EXPECT_LT(PcmToneLevel(out.data(), out.size(), 500.0, kRate), 30.0);
}

TEST_F(KhxSjd, InputInAwkwardPiecesGivesTheSamePcm)
{
    const size_t n = 1152 * 4;
    const std::vector<int16_t> tone = PcmSine(700.0, kRate, 9000.0, n);
    // Mixes fine quantizers in the low bands with a coarse one above, so that input can run out
    // inside codes of different lengths.
    const Bytes s = ToneStream(tone, (uint32_t)n, [](int sb) { return sb < 11 ? khxtest::FinestAlloc(sb) : 2; });
    std::vector<int16_t> whole;
    ASSERT_EQ(KHXSJD_STAT_END, Run(h_, s, s.size(), &whole));
    ASSERT_EQ(n - 480, whole.size());
    // Feeding one byte per step makes the decoder wait at nearly every point of the stream. Run
    // does not take this for a stall, because every byte accepted counts as progress.
    for (size_t piece : {1u, 17u, 333u, 2047u}) {
        std::vector<int16_t> out;
        EXPECT_EQ(KHXSJD_STAT_END, Run(h_, s, piece, &out)) << piece;
        EXPECT_EQ(whole, out) << piece;
    }
}

TEST_F(KhxSjd, TotalSamplesCutTheOutput)
{
    const std::vector<int16_t> tone = PcmSine(300.0, kRate, 5000.0, 1152 * 3);
    // The three frames could give 3456 - 480 = 2976 samples, but the header announces 1000. That
    // is ten granules of 96 plus 40 samples, so the last granule has to be cut short.
    const Bytes s = ToneStream(tone, 1000, khxtest::FinestAlloc);
    std::vector<int16_t> out;
    EXPECT_EQ(KHXSJD_STAT_END, Run(h_, s, s.size(), &out));
    EXPECT_EQ(1000u, out.size());
}

TEST_F(KhxSjd, InputEndingAfterTheLastFrameEndsTheStream)
{
    const std::vector<int16_t> tone = PcmSine(300.0, kRate, 5000.0, 1152 * 2);
    // With no end code and a total far beyond the data, neither can end the stream. The decoder
    // has to finish by itself when the input is empty at a frame boundary.
    const Bytes s = ToneStream(tone, 100000, khxtest::FinestAlloc, false);
    std::vector<int16_t> out;
    EXPECT_EQ(KHXSJD_STAT_END, Run(h_, s, s.size(), &out));
    EXPECT_EQ(1152u * 2 - 480, out.size());
}

TEST_F(KhxSjd, OutputThatWrapsWithinAGranuleMakesTheStepWait)
{
    // A granule takes 96 x 2 = 192 bytes. With no extra bytes behind this ring, only 64 contiguous
    // bytes are left after the first one, even when everything has been drained. Run therefore
    // gives up with the decoder still in its decoding state.
    char small[256];
    SJ_HANDLE out = SJRBF_Create(small, sizeof(small), 0);
    KHXSJD_HANDLE h = Make(in_, out);
    ASSERT_NE(nullptr, h);
    const Bytes s = ToneStream(PcmSine(440.0, kRate, 4000.0, 1152), 1152, khxtest::FinestAlloc);
    std::vector<int16_t> pcm;
    EXPECT_EQ(KHXSJD_STAT_DEC, Run(h, s, s.size(), &pcm, out));
    // One granule went to bytes 0 to 191; the next would wrap at 256.
    EXPECT_EQ(96u, pcm.size());
    EXPECT_EQ(256, SJRBF_GetNumData(out, SJ_LIN_FREE));
    // Five granules were dropped for the delay and one was put out; the trap counter includes them
    // all.
    EXPECT_EQ(96 * 6, KHXSJD_GetTrapCnt(h));
    KHXSJD_Destroy(h);
    SJRBF_Destroy(out);
}

TEST_F(KhxSjd, StreamCutInAFrameWaitsUntilTheSupplyIsTerminated)
{
    const Bytes s = ToneStream(PcmSine(440.0, kRate, 4000.0, 2304), 2304, khxtest::FinestAlloc);
    // Three quarters of a two-frame stream ends inside the second frame. More input could still
    // arrive, so the decoder stays in its decoding state.
    const Bytes cut(s.begin(), s.begin() + (long)(s.size() * 3 / 4));
    std::vector<int16_t> out;
    EXPECT_EQ(KHXSJD_STAT_DEC, Run(h_, cut, cut.size(), &out));
    const size_t before = out.size();
    EXPECT_GT(before, 0u);
    // Ending the supply tells the decoder that the rest of the frame will not come. One further
    // step must end the stream without putting out part of a frame.
    KHXSJD_TermSupply(h_);
    KHXSJD_ExecHndl(h_);
    EXPECT_EQ(KHXSJD_STAT_END, KHXSJD_GetStat(h_));
    EXPECT_EQ(before, out.size());
}

TEST_F(KhxSjd, HeaderLongerThan512BytesEndsWithAReport)
{
    kdxtest::Header hdr = khxtest::KhxHeader(kRate, 1152);
    hdr.pad = 600;
    Bytes s = kdxtest::WriteHeader(hdr);
    s.resize(s.size() + 400, 0xFF);
    std::vector<int16_t> out;
    // A header that cannot be decoded must lead to the end state with a report and no samples, not
    // to endless waiting.
    EXPECT_EQ(KHXSJD_STAT_END, Run(h_, s, s.size(), &out));
    EXPECT_TRUE(out.empty());
    ASSERT_FALSE(msgs_.empty());
    EXPECT_EQ("E1060102 khxsjd_decode_prep: Can not decode this KHX header.", msgs_[0]);
}

// Records what the callbacks see. The handle h must be set before the first trap, which reads the
// trap counter through it; later traps only raise the count, so at keeps the value of the first
// one.
struct Counter {
    int traps = 0;
    int32_t at = -1;
    KHXSJD_HANDLE h = nullptr;
    std::vector<int16_t> filtered;
    static void Trap(void* obj)
    {
        Counter* c = static_cast<Counter*>(obj);
        if (c->traps++ == 0)
            c->at = KHXSJD_GetTrapCnt(c->h);
    }
    static void Filter(void* obj, int32_t ch, char* pcm, int32_t len)
    {
        EXPECT_EQ(0, ch);
        // The length is given in bytes, hence len / 2 samples.
        const int16_t* p = (const int16_t*)(void*)pcm;
        static_cast<Counter*>(obj)->filtered.insert(static_cast<Counter*>(obj)->filtered.end(), p, p + len / 2);
    }
};

TEST_F(KhxSjd, TrapCountsDroppedSamplesAndFilterSeesWhatIsPutOut)
{
    Counter c;
    c.h = h_;
    KHXSJD_EntryTrapFunc(h_, Counter::Trap, &c);
    KHXSJD_EntryFltFunc(h_, Counter::Filter, &c);
    const Bytes s = ToneStream(PcmSine(440.0, kRate, 4000.0, 2304), 2304, khxtest::FinestAlloc);
    size_t pos = 0;
    Feed(s, &pos, s.size());
    KHXSJD_Start(h_);
    EXPECT_EQ(-1, KHXSJD_GetTrapNumSmpl(h_));
    // Set after the start, where the trap number was just seen to be -1.
    KHXSJD_SetTrapNumSmpl(h_, 1000);
    std::vector<int16_t> out;
    for (int i = 0; i < 100 && KHXSJD_GetStat(h_) != KHXSJD_STAT_END; i++) {
        KHXSJD_ExecHndl(h_);
        PcmDrain(out_, &out);
    }
    // The counter moves by whole granules and includes the 480 dropped samples. After ten granules
    // it is 960, still below 1000, and the eleventh takes it to 1056.
    EXPECT_EQ(1056, c.at);
    EXPECT_GT(c.traps, 1);
    // The filter gets exactly the samples that reach the output, without the dropped ones.
    EXPECT_EQ(out, c.filtered);
    EXPECT_EQ(2304u - 480u, out.size());
}

TEST_F(KhxSjd, ConstantAnswers)
{
    EXPECT_EQ(0, KHXSJD_GetFormat(h_));
    EXPECT_EQ(0, KHXSJD_GetNumLoop(h_));
    EXPECT_EQ(0, KHXSJD_GetLpStartPos(h_));
    EXPECT_EQ(0, KHXSJD_GetHdrLen(h_));
    EXPECT_EQ(16, KHXSJD_GetOutBps(h_));
    EXPECT_EQ(96, KHXSJD_GetOutSmpl(h_));
    // Starting from 1 shows that the call really writes the zeros.
    int32_t fx1 = 1, fx2 = 1;
    KHXSJD_GetFx(h_, &fx1, &fx2);
    EXPECT_EQ(0, fx1);
    EXPECT_EQ(0, fx2);
    EXPECT_EQ(0, KHXSJD_GetOutPan(h_, 0));
}

// Every cut of a stream, and streams with bytes changed, run to their end
// from memory that ends at an inaccessible page.
TEST_F(KhxSjd, CutAndCorruptStreamsNeverReadPastTheInput)
{
    const std::vector<int16_t> tone = PcmSine(900.0, kRate, 7000.0, 2304);
    const Bytes s = ToneStream(tone, 2304, [](int sb) { return sb < 14 ? khxtest::FinestAlloc(sb) : 0; });
    std::vector<Bytes> inputs;
    // The cuts begin with an empty input and fall at many different places in the header and the
    // frames.
    for (size_t cut = 0; cut < s.size(); cut += 23)
        inputs.emplace_back(s.begin(), s.begin() + (long)cut);
    uint32_t seed = 99;
    for (int k = 0; k < 24; k++) {
        Bytes b = s;
        for (int j = 0; j < 6; j++) {
            // A fixed seed makes the damaged streams the same on every run, so a failing index can
            // be reproduced.
            seed = seed * 1664525u + 1013904223u;
            // The first 30 bytes are left alone. The XOR value is odd, from 1 to 255, and so is
            // not 0: each step really changes the byte it picks.
            b[30 + (seed >> 8) % (b.size() - 30)] ^= (uint8_t)(1 + (seed & 0xFE));
        }
        inputs.push_back(b);
    }
    for (size_t i = 0; i < inputs.size(); i++) {
        kdxtest::GuardedBytes g(inputs[i], inputs[i].size());
        SJ_HANDLE mem = SJMEM_Create((char*)g.data(), g.len());
        ASSERT_NE(nullptr, mem);
        KHXSJD_HANDLE h = Make(mem, out_);
        KHXSJD_Start(h);
        // Nothing is added later, so the supply is ended at once. Without this, a stream cut
        // inside a frame would wait until the step limit and fail the check for the end state.
        KHXSJD_TermSupply(h);
        std::vector<int16_t> out;
        for (int step = 0; step < 2000 && KHXSJD_GetStat(h) != KHXSJD_STAT_END; step++) {
            KHXSJD_ExecHndl(h);
            PcmDrain(out_, &out);
        }
        EXPECT_EQ(KHXSJD_STAT_END, KHXSJD_GetStat(h)) << i;
        EXPECT_LE(out.size(), 2304u) << i;
        // The decoder goes before the memory joint it reads, and the guarded bytes outlive both.
        KHXSJD_Destroy(h);
        SJMEM_Destroy(mem);
    }
}

}  // namespace
