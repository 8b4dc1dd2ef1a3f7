/*
 * Checks the decoders that turn KDX and WAVE bytes into float samples, at three depths: the
 * streaming decoders, the KDX frame core and the KDX header readers. In the streaming tests bytes
 * go into one input ring, Start and Execute move the decoder on, and samples come out of one ring
 * per channel. The state after Execute tells whether the decoder wants more input or has ended.
 * The core and header tests skip the rings and pass plain arrays.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "base_test_helpers.h"
#include "kdx_pcm_writer.h"
#include "kdx_writer.h"
#include "middleware/audio/kel_kdxdec.h"
#include "middleware/kdx/kdx_xpnd.h"

namespace {

class AudioDecoder : public ::testing::Test {
protected:
    void SetUp() override
    {
        in = kelSjWithoutCS_CreateRingBuffer(heap.get(), 1 << 16, 0, 4);
        for (int c = 0; c < 2; c++)
            outs[c] = kelSjWithoutCS_CreateRingBuffer(heap.get(), 1 << 15, 0, 4);
    }
    // Writes bytes [from, from + n) into the input ring, with n cut to what is left. Side 0 of a
    // ring hands out free space and side 1 holds data, so a chunk is taken from 0 and put to 1.
    // The length check demands that the piece fits without wrapping.
    void feed(const std::vector<uint8_t>& bytes, size_t from = 0, size_t n = SIZE_MAX)
    {
        n = std::min(n, bytes.size() - from);
        SJ_CHUNK ck;
        kelSj_GetChunk(in, 0, (uint32_t)n, &ck);
        ASSERT_EQ((int32_t)n, ck.len);
        memcpy(ck.data, bytes.data() + from, n);
        kelSj_PutChunk(in, 1, &ck);
    }
    // Takes the waiting samples of one output ring. They are copied out before the chunk goes back
    // to the free side, where the decoder may write over it.
    std::vector<float> drain(int c)
    {
        SJ_CHUNK ck;
        kelSj_GetChunk(outs[c], 1, 0xFFFFFFFFu, &ck);
        std::vector<float> v((float*)ck.data, (float*)ck.data + ck.len / 4);
        kelSj_PutChunk(outs[c], 0, &ck);
        return v;
    }
    uint32_t waiting() { return kelSj_GetTotalSize(in, 1); }

    TestKelHeap heap{1 << 20};
    KelErrCapture errors;
    KelSjObj* in = nullptr;
    KelSjObj* outs[2] = {};
};

// A sine of 1000 Hz; without the footer the stream stops after its last frame and carries no end
// code.
kdxtest::Stream monoStream(size_t n, bool footer, uint32_t rate = 44100)
{
    kdxtest::Header h;
    h.rate = rate;
    std::vector<int16_t> x = kdxtest::Sine(n, 1000.0, rate, 12000.0);
    return kdxtest::MakeStream(h, &x, footer);
}

TEST_F(AudioDecoder, MonoKdxOf64SamplesConsumesItsEndCodeAndWaitsForANewHeader)
{
    kdxtest::Stream s = monoStream(64, true);
    KelAcDecoderKdx* d = KelAcDecoderKdx::Create(heap.get(), in, outs, 1);
    ASSERT_NE(nullptr, d);
    feed(s.bytes);
    d->Start();
    d->Execute(128);
    EXPECT_EQ(64, d->GetDecodedSamples());
    // Nothing is left over, so the end code was consumed along with the two frames. The header
    // flag drops but the state stays at decoding, which is what lets the second stream below play
    // without another Start.
    EXPECT_EQ(0u, waiting());
    EXPECT_EQ(0, d->IsHeaderRead());
    EXPECT_EQ(KelAcDecoder::STATE_DECODING, d->GetState());
    EXPECT_EQ(44100.0f, d->GetSamplingRate());
    std::vector<float> y = drain(0);
    ASSERT_EQ(64u, y.size());
    for (size_t k = 0; k < 64; k++)
        ASSERT_NEAR(s.enc.recon[0][k] / 32768.0, y[k], 2e-3) << k;
    feed(s.bytes);  // a new complete stream plays on
    d->Execute(128);
    EXPECT_EQ(64u, drain(0).size());
    d->Destroy();
}

TEST_F(AudioDecoder, WithoutEndCodeTheDecoderEndsUntilMoreThan18BytesArrive)
{
    struct Case {
        size_t extra;
        int32_t state;
    };
    // A frame is 18 bytes and the limit is strict: 18 new bytes leave the decoder ended, 19 wake
    // it.
    const Case cases[] = {{18, KelAcDecoder::STATE_ENDED}, {19, KelAcDecoder::STATE_DECODING}};
    for (const Case& c : cases) {
        kdxtest::Stream s = monoStream(96, false);
        KelAcDecoderKdx* d = KelAcDecoderKdx::Create(heap.get(), in, outs, 1);
        feed(s.bytes);
        d->Start();
        d->Execute(128);
        EXPECT_EQ(96, d->GetDecodedSamples());
        EXPECT_EQ(KelAcDecoder::STATE_ENDED, d->GetState());
        feed(std::vector<uint8_t>(c.extra, 0x11));
        d->Execute(128);
        EXPECT_EQ(c.state, d->GetState()) << c.extra;
        drain(0);
        // Leftover bytes of this case would otherwise stand in front of the next case's header.
        kelSj_Reset(in);
        d->Destroy();
    }
}

TEST_F(AudioDecoder, InputEndWithEmptyInputEndsTheDecoder)
{
    KelAcDecoderKdx* d = KelAcDecoderKdx::Create(heap.get(), in, outs, 1);
    d->Start();
    d->Execute(128);
    EXPECT_EQ(KelAcDecoder::STATE_DECODING, d->GetState());
    // An empty ring alone only means waiting, as the check above shows; it takes this flag as well
    // to end the decoder.
    d->SetInputEnd(1);
    d->Execute(128);
    EXPECT_EQ(KelAcDecoder::STATE_ENDED, d->GetState());
    d->SetRunFlag(0);
    d->Execute(128);
    EXPECT_EQ(KelAcDecoder::STATE_IDLE, d->GetState());
    d->Destroy();
}

TEST_F(AudioDecoder, CoreStopsAtABlockWithTheTopBitSet)
{
    _kel_kdxdec_core core;
    kelKdxDecCore_Reset(&core);
    kelKdxDecCore_SetNumChan(&core, 1);
    std::vector<uint8_t> data(36, 0x12);
    // The first frame has its top bit clear and decodes to 32 samples. The second begins at byte
    // 18 with 0x80, so decoding stops there although 64 samples were asked for and 36 bytes are
    // present.
    data[0] = 0x01;
    data[18] = 0x80;
    float buf[64];
    float* o[1] = {buf};
    int32_t used = -1;
    EXPECT_EQ(32, kelKdxDecCore_DecodeFloat32(&core, 64, data.data(), 36, &used, 1, o, 64));
    EXPECT_EQ(18, used);
}

TEST_F(AudioDecoder, CoreRefusesAChannelCountMismatch)
{
    _kel_kdxdec_core core;
    kelKdxDecCore_Reset(&core);
    kelKdxDecCore_SetNumChan(&core, 1);
    std::vector<uint8_t> data(36, 0x12);
    float a[32] = {}, b[32] = {};
    float* o[2] = {a, b};
    int32_t used = -1;
    // The core is set up for one channel and asked for two. It returns 0, reports the requested
    // count and then its own, consumes nothing and leaves the output alone.
    EXPECT_EQ(0, kelKdxDecCore_DecodeFloat32(&core, 32, data.data(), 36, &used, 2, o, 32));
    EXPECT_EQ(0, used);
    EXPECT_EQ(1u, errors.count("E05122201A"));
    EXPECT_EQ(2, errors.lastParam(0));
    EXPECT_EQ(1, errors.lastParam(1));
    EXPECT_EQ(0.0f, a[0]);
}

TEST_F(AudioDecoder, FloatHistoryAfterASilentFrameCarriesTheOffset)
{
    _kel_kdxdec_core core;
    kelKdxDecCore_Reset(&core);
    kelKdxDecCore_SetNumChan(&core, 1);
    kelKdxDecCore_SetCutoffFreqency(&core, 500, 44100);
    std::vector<uint8_t> data(18, 0);
    float buf[32];
    float* o[1] = {buf};
    int32_t used;
    EXPECT_EQ(32, kelKdxDecCore_DecodeFloat32(&core, 32, data.data(), 18, &used, 1, o, 32));
    // The bits are compared because the offset is tiny: 0x36000100 is 2^-19 * (1 + 2^-15), about
    // 1.9074068e-6, the value the other history slot is checked against. It stays in the history;
    // the last output sample is exactly 0.
    uint32_t bits;
    memcpy(&bits, &core.histf[0][0], 4);
    EXPECT_EQ(0x36000100u, bits);
    EXPECT_EQ(1.9074068e-6f, core.histf[0][1]);
    EXPECT_EQ(0.0f, buf[31]);
}

TEST_F(AudioDecoder, CoefficientsAndHistoryMatchTheIntegerExpansion)
{
    _kel_kdxdec_core core;
    kelKdxDecCore_Reset(&core);
    kelKdxDecCore_SetCutoffFreqency(&core, 500, 44100);
    int16_t c1, c2;
    KDX_GetCoefficient(500, 44100, &c1, &c2);
    // The float coefficients use the same scale as the integer ones, so the two may differ by
    // rounding only.
    EXPECT_NEAR(c1, core.c1, 1);
    EXPECT_NEAR(c2, core.c2, 1);
    // History is scaled by 1/32767, so both extremes given here land on exactly 1 and -1, and the
    // integer copy is kept beside it.
    kelKdxDecCore_SetDlyVal(&core, 3, 32767, -32767);
    EXPECT_EQ(1.0f, core.histf[3][0]);
    EXPECT_EQ(-1.0f, core.histf[3][1]);
    EXPECT_EQ(32767, core.hist[3][0]);
}

TEST_F(AudioDecoder, EncodedSineAgreesWithTheIntegerDecoderWithinRoundingDrift)
{
    kdxtest::Stream s = monoStream(2048, true);
    KelAcDecoderKdx* d = KelAcDecoderKdx::Create(heap.get(), in, outs, 1);
    feed(s.bytes);
    d->Start();
    d->Execute(2048);
    std::vector<float> y = drain(0);
    ASSERT_EQ(2048u, y.size());
    int16_t c1, c2;
    KDX_GetCoefficient(500, 44100, &c1, &c2);
    std::vector<int16_t> ref(2048);
    int16_t hist[2] = {0, 0};
    // 64 frames of 32 samples make the 2048 samples; decoding starts behind the header, from a
    // zero history.
    ASSERT_EQ(64, KDX_DecodeMono4(s.bytes.data() + s.hdrlen, 64, ref.data(), hist, c1, c2));
    // The integer decoder floors every prediction and the float one adds its
    // history offset: the two drift apart by a few dozen steps of 1/32768 at most.
    double worst = 0, sq = 0;
    for (size_t k = 0; k < 2048; k++) {
        double e = std::fabs(ref[k] / 32768.0 - y[k]);
        worst = std::max(worst, e);
        sq += e * e;
    }
    EXPECT_LT(worst, 4e-3);
    EXPECT_LT(std::sqrt(sq / 2048), 2e-3);
    d->Destroy();
}

TEST_F(AudioDecoder, StereoKdxFillsBothRings)
{
    kdxtest::Header h;
    h.nch = 2;
    // Different frequencies, so that swapped channels would show up.
    std::vector<int16_t> x[2] = {kdxtest::Sine(256, 500, 44100, 8000), kdxtest::Sine(256, 900, 44100, 8000)};
    kdxtest::Stream s = kdxtest::MakeStream(h, x, true);
    KelAcDecoderKdx* d = KelAcDecoderKdx::Create(heap.get(), in, outs, 2);
    feed(s.bytes);
    d->Start();
    d->Execute(256);
    for (int c = 0; c < 2; c++) {
        std::vector<float> y = drain(c);
        ASSERT_EQ(256u, y.size());
        EXPECT_NEAR(s.enc.recon[c][200] / 32768.0, y[200], 2e-3);
    }
    d->Destroy();
}

TEST_F(AudioDecoder, StereoStreamWithOneRingDecodesNothing)
{
    kdxtest::Header h;
    h.nch = 2;
    std::vector<int16_t> x[2] = {kdxtest::Sine(64, 500, 44100, 8000), kdxtest::Sine(64, 900, 44100, 8000)};
    kdxtest::Stream s = kdxtest::MakeStream(h, x, true);
    // One output ring for a two-channel stream: the decoder must not decode half of it, so the
    // ring stays empty.
    KelAcDecoderKdx* d = KelAcDecoderKdx::Create(heap.get(), in, outs, 1);
    feed(s.bytes);
    d->Start();
    d->Execute(64);
    EXPECT_EQ(0, d->GetDecodedSamples());
    EXPECT_EQ(0u, kelSj_GetTotalSize(outs[0], 1));
    d->Destroy();
}

pcmtest::Bytes wave(const std::vector<int16_t>& s, int nch = 1, int align = -1)
{
    pcmtest::WavOpt o;
    o.nch = nch;
    // Leaving this out keeps the header at 44 bytes, which the tests below count on when they cut
    // files and patch offsets.
    o.list = false;
    o.align = align;
    return pcmtest::Wav(o, pcmtest::Pcm16(s, false));
}

TEST_F(AudioDecoder, WaveSamplesScaleAsymmetrically)
{
    // Negative samples are divided by 32768 and positive ones by 32767, so 0x8000 gives exactly -1
    // and 0x7FFF exactly 1.
    pcmtest::Bytes w = wave({(int16_t)0x8000, 0x7FFF, 0x0001, 0});
    ASSERT_EQ(44u + 8u, w.size());
    KelAcDecoderSwLpcm* d = KelAcDecoderSwLpcm::Create(heap.get(), in, outs, 1);
    // One byte short of a full header: the decoder has to leave all 43 bytes in the ring and try
    // again later.
    feed(w, 0, 43);
    d->Start();
    d->Execute(128);
    EXPECT_EQ(0, d->IsHeaderRead());
    EXPECT_EQ(43u, waiting());
    feed(w, 43);
    d->Execute(128);
    std::vector<float> y = drain(0);
    ASSERT_EQ(4u, y.size());
    EXPECT_EQ(-1.0f, y[0]);
    EXPECT_EQ(1.0f, y[1]);
    EXPECT_EQ(1.0f / 32767.0f, y[2]);
    EXPECT_EQ(0.0f, y[3]);
    EXPECT_EQ(KelAcDecoder::STATE_ENDED, d->GetState());
    d->Destroy();
}

TEST_F(AudioDecoder, SecondWaveFileBehindTheFirstPlaysNext)
{
    pcmtest::Bytes a = wave({100, 200, 300, 400}, 2);
    pcmtest::Bytes b = wave({-100, -200, -300, -400, -500, -600}, 2);
    KelAcDecoderSwLpcm* d = KelAcDecoderSwLpcm::Create(heap.get(), in, outs, 2);
    feed(a);
    feed(b);
    d->Start();
    d->Execute(128);
    // Two frames from the first file and three from the second, out of a single Execute. Index 3
    // is the second frame of the second file, hence -300 on the left.
    std::vector<float> l = drain(0), r = drain(1);
    ASSERT_EQ(5u, l.size());
    EXPECT_EQ(300.0f / 32767.0f, l[1]);
    EXPECT_EQ(400.0f / 32767.0f, r[1]);
    EXPECT_EQ(-300.0f / 32768.0f, l[3]);
    EXPECT_EQ(-600.0f / 32768.0f, r[4]);
    EXPECT_EQ(KelAcDecoder::STATE_ENDED, d->GetState());
    d->Destroy();
}

// An ended LPCM decoder takes up a WAVE file that arrives later, as a loop
// pass feeds one: more than a header's 44 bytes put it back to decoding, 44
// or fewer leave it ended.
TEST_F(AudioDecoder, EndedWaveDecoderRestartsWhenMoreThan44BytesArrive)
{
    pcmtest::Bytes a = wave({100, 200, 300});
    pcmtest::Bytes b = wave({-1000, -2000});
    const struct {
        size_t bytes;
        int32_t state;
        size_t samples;
    } cases[] = {{44, KelAcDecoder::STATE_ENDED, 0}, {b.size(), KelAcDecoder::STATE_DECODING, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        KelAcDecoderSwLpcm* d = KelAcDecoderSwLpcm::Create(heap.get(), in, outs, 1);
        feed(a);
        d->Start();
        d->Execute(128);
        ASSERT_EQ(3u, drain(0).size());
        ASSERT_EQ(KelAcDecoder::STATE_ENDED, d->GetState());
        feed(b, 0, c.bytes);
        // This call is expected to change the state only; the samples are drained after a second
        // one. The second file has 44 + 4 = 48 bytes, just over the limit.
        d->Execute(128);
        EXPECT_EQ(c.state, d->GetState());
        d->Execute(128);
        std::vector<float> y = drain(0);
        ASSERT_EQ(c.samples, y.size());
        if (c.samples != 0) {
            EXPECT_EQ(-1000.0f / 32768.0f, y[0]);
            EXPECT_EQ(-2000.0f / 32768.0f, y[1]);
            EXPECT_EQ(KelAcDecoder::STATE_ENDED, d->GetState()) << "ends again after the second file";
        }
        kelSj_Reset(in);
        d->Destroy();
    }
}

TEST_F(AudioDecoder, CorruptWaveHeadersAreRefusedWithoutDecoding)
{
    struct Case {
        int nch, align;
    };
    // No channels, a zero block size, and nine channels. The decoder must end at once instead of
    // waiting for more input.
    const Case cases[] = {{0, 2}, {1, 0}, {9, 18}};
    for (const Case& c : cases) {
        pcmtest::Bytes w = wave({1, 2, 3, 4}, c.nch, c.align);
        KelAcDecoderSwLpcm* d = KelAcDecoderSwLpcm::Create(heap.get(), in, outs, 2);
        feed(w);
        d->Start();
        d->Execute(128);
        EXPECT_EQ(KelAcDecoder::STATE_ENDED, d->GetState()) << c.nch << " " << c.align;
        EXPECT_EQ(0u, kelSj_GetTotalSize(outs[0], 1));
        kelSj_Reset(in);
        d->Destroy();
    }
}

TEST_F(AudioDecoder, WaveDataShorterThanItsHeaderSaysIsNotReadPastTheChunk)
{
    pcmtest::Bytes w = wave({5, 6, 7});
    // Offset 40 is the length field of the data chunk. The decoder has to go by the 6 bytes really
    // present, which gives 3 samples, and then stay in the decoding state because the header
    // promises more.
    pcmtest::PutLe32(w, 40, 1000);  // claims 500 samples
    KelAcDecoderSwLpcm* d = KelAcDecoderSwLpcm::Create(heap.get(), in, outs, 1);
    feed(w);
    w.push_back(9);  // an odd byte waits for its partner
    d->Start();
    d->Execute(128);
    EXPECT_EQ(3u, drain(0).size());
    EXPECT_EQ(KelAcDecoder::STATE_DECODING, d->GetState());
    d->Destroy();
}

}  // namespace

namespace {

// A version-4 header rewritten to three channels, with the third channel's
// history at bytes 32 and 34.
std::vector<uint8_t> threeChannelHeader()
{
    kdxtest::Header h;
    h.version = 4;
    h.nch = 2;
    h.s1[0] = 11;
    h.s2[0] = -12;
    h.s1[1] = 21;
    h.s2[1] = -22;
    h.pad = 64;
    std::vector<uint8_t> v = kdxtest::WriteHeader(h);
    // Byte 7 is the channel count. The header was written for two channels, so the third one's
    // history is put in by hand; the negative values show that the sign survives the reading.
    v[7] = 3;
    kdxtest::PutBe16(v, 32, 31);
    kdxtest::PutBe16(v, 34, (uint16_t)-32);
    return v;
}

TEST(AudioKdxHeader, InitialHistoryOfEveryChannelOfAWideHeader)
{
    std::vector<uint8_t> v = threeChannelHeader();
    int16_t s1[8] = {}, s2[8] = {};
    ASSERT_EQ(0, kelKdxDec_DecodeInfoInitialDelay(v.data(), (int32_t)v.size(), s1, s2));
    EXPECT_EQ(11, s1[0]);
    EXPECT_EQ(-22, s2[1]);
    EXPECT_EQ(31, s1[2]);
    EXPECT_EQ(-32, s2[2]);
    EXPECT_EQ(3, kelKdxDec_DecodeNumChun(v.data()));
}

TEST(AudioKdxHeader, LoopReaderOfAWideHeaderNeedsFourBytesPerChannelMore)
{
    std::vector<uint8_t> v = threeChannelHeader();
    int32_t ins, a, b, c, d;
    int16_t n = 5, type;
    // One byte too few returns -1 and clears the count that was preset to 5. With enough bytes the
    // reader gets further and answers -2 for a header without a loop.
    EXPECT_EQ(-1, kelKdxDec_DecodeInfoLoop(v.data(), 63, &ins, &n, &type, &a, &b, &c, &d));
    EXPECT_EQ(0, n);
    // 64 bytes are enough; the header declares no loop.
    EXPECT_EQ(-2, kelKdxDec_DecodeInfoLoop(v.data(), 64, &ins, &n, &type, &a, &b, &c, &d));
}

TEST(AudioKdxHeader, HeaderOfAMonoStreamGivesItsLength)
{
    kdxtest::Stream s = monoStream(64, true);
    _kel_kdxdec_info info = {};
    EXPECT_EQ((int32_t)s.hdrlen, kelKdxDec_DecodeHeader(s.bytes.data(), (int32_t)s.bytes.size(), &info));
    EXPECT_EQ(1, info.channels);
    EXPECT_EQ(64, info.totalSamples);
    EXPECT_EQ(500, info.cutoff);
    EXPECT_EQ(1, kelKdxDec_IsFormat(s.bytes.data(), (int32_t)s.hdrlen));
    // Three bytes are too short for a header, which is answered with length 0.
    EXPECT_EQ(0, kelKdxDec_DecodeHeader(s.bytes.data(), 3, &info));
}

}  // namespace
