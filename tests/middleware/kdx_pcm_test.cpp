/*
 * Checks the basic decoder for raw sample containers (WAV, AIFF, AU, SPSD) against files built in
 * memory by the writers in pcmtest. Tests on the fixture go through a handle: header, data entry,
 * start, one execution, then the samples are read from a shared output buffer. Tests without the
 * fixture call the header readers directly and look at the fields they fill in. A header call
 * answers with a positive length, 0 while it wants more bytes, or -1 for a refusal, and the cases
 * pin down which container gives which answer.
 */
#include <gtest/gtest.h>

#include <vector>

#include "middleware/kdx/kdx_bsc.h"
#include "middleware/kdx/kdx_err.h"
#include "middleware/kdx/kdx_pcm.h"
#include "tests/middleware/kdx_pcm_writer.h"
#include "tests/middleware/kdx_writer.h"

using namespace pcmtest;
using kdxtest::GuardedBytes;

namespace {

// Owns one two-channel handle and the sample buffer it decodes into. The buffer is planar: channel
// c begins at c * BSIZE, so with BSIZE 8192 channel 1 starts at index 8192.
class KdxPcm : public testing::Test {
protected:
    enum { BSIZE = 8192 };
    void SetUp() override
    {
        KDXERR_Init();
        KDXB_Init();
        // The fill value marks samples that no job has written; JobStopsAtTheBufferEndAndTheWindow
        // looks for it at the start of channel 1.
        pcm_.assign(2 * BSIZE, 0x7777);
        h_ = KDXB_Create(2, pcm_.data(), BSIZE, BSIZE);
        ASSERT_NE(nullptr, h_);
    }
    void TearDown() override
    {
        KDXB_Finish();
        KDXERR_Finish();
    }

    // Decodes a whole file in one job; the samples of each channel.
    std::vector<std::vector<int16_t>> Decode(const Bytes& file)
    {
        // The guarded copy holds exactly the file's bytes, so a header or data read past the end
        // is caught in the ordinary decoding tests too.
        GuardedBytes g(file, file.size());
        // One test decodes several files on the same handle, so the previous job is stopped before
        // the next header is read.
        KDXB_Stop(h_);
        const int32_t hl = KDXB_DecodeHeader(h_, g.data(), g.len());
        EXPECT_GT(hl, 0);
        // A refused or waiting header has no usable data offset. The failure is already recorded,
        // and the result is an empty vector with no channels.
        if (hl <= 0)
            return {};
        // The header length is also the offset of the first sample byte, so the data entered is
        // the rest of the file.
        KDXB_EntryData(h_, g.data() + hl, g.len() - hl);
        KDXB_Start(h_);
        KDXB_ExecHndl(h_);
        EXPECT_EQ(KDXB_STAT_END, KDXB_GetStat(h_));
        const int32_t n = KDXB_GetDecNumSmpl(h_);
        std::vector<std::vector<int16_t>> out(KDXB_GetNumChan(h_));
        for (size_t c = 0; c < out.size(); c++)
            out[c].assign(pcm_.begin() + c * BSIZE, pcm_.begin() + c * BSIZE + n);
        return out;
    }

    std::vector<int16_t> pcm_;
    KDXB_HANDLE h_ = nullptr;
};

// Deinterleaves the writer's order to match the planar output: sample i goes to channel i % nch,
// so {a0, b0, a1, b1} with two channels becomes {a0, a1} and {b0, b1}.
std::vector<std::vector<int16_t>> Split(const std::vector<int16_t>& v, int nch)
{
    std::vector<std::vector<int16_t>> out(nch);
    for (size_t i = 0; i < v.size(); i++)
        out[i % nch].push_back(v[i]);
    return out;
}

// WAV and SPSD get little-endian samples, AIFF and AU big-endian ones, and all must decode to the
// same tone. The differing rates show that each header's own rate is reported and not the one left
// by the file before it. At 3000 frames even mono AIFF carries 6000 data bytes, enough for its
// header to be accepted.
TEST_F(KdxPcm, EveryContainerRoundTripsAToneSampleForSample)
{
    for (int nch = 1; nch <= 2; nch++) {
        SCOPED_TRACE(nch);
        const std::vector<int16_t> tone = Tone(nch, 3000);
        const auto want = Split(tone, nch);
        WavOpt w;
        w.nch = nch;
        EXPECT_EQ(want, Decode(Wav(w, Pcm16(tone, false))));
        EXPECT_EQ(KDXB_FMT_WAV, KDXB_GetFormat(h_));
        EXPECT_EQ(3000, KDXB_GetTotalNumSmpl(h_));
        AiffOpt a;
        a.nch = nch;
        EXPECT_EQ(want, Decode(Aiff(a, Pcm16(tone, true))));
        EXPECT_EQ(KDXB_FMT_AIFF, KDXB_GetFormat(h_));
        EXPECT_EQ(44100, KDXB_GetSfreq(h_));
        EXPECT_EQ(want, Decode(Au(3, 22050, (uint32_t)nch, Pcm16(tone, true))));
        EXPECT_EQ(KDXB_FMT_AU, KDXB_GetFormat(h_));
        EXPECT_EQ(22050, KDXB_GetSfreq(h_));
        EXPECT_EQ(want, Decode(Spsd(0, nch, 32000, Pcm16(tone, false))));
        EXPECT_EQ(KDXB_FMT_SPSD, KDXB_GetFormat(h_));
        EXPECT_EQ(32000, KDXB_GetSfreq(h_));
        EXPECT_EQ(nch, KDXB_GetNumChan(h_));
    }
}

// WAV bytes are unsigned around 0x80, so 0xFF gives (255 - 128) * 256 = 32512. AIFF and AU
// encoding 2 hold signed bytes, where the same 0xFF is -1 and gives -256. AU encoding 1 goes
// through the u-law conversion, where 0x80 gives 32124.
TEST_F(KdxPcm, EightBitSamplesConvertPerContainer)
{
    const Bytes raw = {0x80, 0x00, 0xFF, 0x7F, 0x01};
    WavOpt w;
    w.bits = 8;
    EXPECT_EQ((std::vector<int16_t>{0, -32768, 32512, -256, -32512}), Decode(Wav(w, raw))[0]);
    AiffOpt a;
    a.bits = 8;
    Bytes big = raw;
    // Padding takes the file past the 4096 bytes that an AIFF header waits for; only the first
    // five samples are compared afterwards.
    big.resize(4200, 0x01);
    auto aiff = Decode(Aiff(a, big))[0];
    aiff.resize(5);
    EXPECT_EQ((std::vector<int16_t>{-32768, 0, -256, 32512, 256}), aiff);
    EXPECT_EQ((std::vector<int16_t>{-32768, 0, -256, 32512, 256}), Decode(Au(2, 8000, 1, raw))[0]);
    EXPECT_EQ((std::vector<int16_t>{32124, -32124, 0, 0, -31100}), Decode(Au(1, 8000, 1, raw))[0]);
}

TEST(KdxPcmUlaw, TableEndsAndZeros)
{
    EXPECT_EQ(-32124, KDXPCM_Ulaw(0x00));
    EXPECT_EQ(0, KDXPCM_Ulaw(0x7F));
    EXPECT_EQ(32124, KDXPCM_Ulaw(0x80));
    EXPECT_EQ(0, KDXPCM_Ulaw(0xFF));
    // The top bit carries only the sign: setting it on any code from 0x00 to 0x7F must negate the
    // value, as with 0x00 giving -32124 and 0x80 giving 32124.
    for (int b = 0; b < 128; b++)
        EXPECT_EQ(-KDXPCM_Ulaw((uint8_t)b), KDXPCM_Ulaw((uint8_t)(b | 0x80))) << b;
}

// Four declared bits with a block align of 2 select this layout. Each four-byte frame holds both
// low bytes, then both high bytes: 01 02 03 04 becomes 0x0301 on the left and 0x0402 on the right.
// Eight data bytes are therefore two samples per channel.
TEST_F(KdxPcm, WavSubFormatTwoSplitsTheFourByteStereoFrame)
{
    WavOpt w;
    w.nch = 2;
    w.bits = 4;
    w.align = 2;
    const Bytes raw = {0x01, 0x02, 0x03, 0x04, 0x10, 0x20, 0xF0, 0x80};
    const auto out = Decode(Wav(w, raw));
    EXPECT_EQ(16, KDXB_GetFmtBps(h_));
    EXPECT_EQ(4, KDXB_GetOutBps(h_));
    EXPECT_EQ(4, KDXB_GetBlkSmpl(h_));
    EXPECT_EQ(4, KDXB_GetBlkLen(h_));
    EXPECT_EQ(2, KDXB_GetTotalNumSmpl(h_));
    ASSERT_EQ(2u, out.size());
    EXPECT_EQ((std::vector<int16_t>{0x0301, (int16_t)0xF010}), out[0]);
    EXPECT_EQ((std::vector<int16_t>{0x0402, (int16_t)0x8020}), out[1]);
}

// The two answers differ on purpose: the samples come out as 16-bit values and 200 bytes count as
// 100 samples, while the reported output width is 8.
TEST_F(KdxPcm, SpsdSampleFormatOneStillReads16BitAndReportsEightBits)
{
    const std::vector<int16_t> tone = Tone(1, 100);
    EXPECT_EQ(tone, Decode(Spsd(1, 1, 22050, Pcm16(tone, false)))[0]);
    EXPECT_EQ(8, KDXB_GetOutBps(h_));
    EXPECT_EQ(100, KDXB_GetTotalNumSmpl(h_));
}

TEST(KdxPcmInfo, WavHeaderLengthIsTheDataOffsetPlusEight)
{
    WavOpt w;
    const Bytes f = Wav(w, Bytes(100, 0));
    int32_t hl = 0, rate = 0, total = 0, bs = 0;
    uint8_t type = 0, bits = 0, bl = 0, nch = 0;
    // Starts at a value other than the expected 0, so the check below proves that the reader
    // writes it.
    int16_t sub = 9;
    ASSERT_EQ(0, KDX_DecodeInfoWav(f.data(), (int32_t)f.size(), &hl, &type, &bits, &bl, &nch, &rate, &total, &bs, &sub));
    EXPECT_EQ(36 + 18 + 8, hl);  // "LIST" chunk of 18 bytes before "data"
    EXPECT_EQ(0xFF, type);
    EXPECT_EQ(50, total);
    EXPECT_EQ(0, sub);
    EXPECT_EQ(2, bl);
}

// Each row changes one property of a file that is otherwise accepted. An align of -1 lets the
// writer derive it from channels and bits; the rows with no channels or 0 bits give 2 explicitly,
// since the derived value would be 0 and could cause the refusal by itself.
TEST(KdxPcmInfo, WavRefusals)
{
    struct Case {
        const char* what;
        int tag, nch, bits, align;
        uint32_t rate;
        int32_t want;
    } cases[] = {
        {"pcm", 1, 1, 16, -1, 44100, 0},
        {"float tag", 3, 1, 16, -1, 44100, -1},
        {"extensible tag", 0xFFFE, 1, 16, -1, 44100, 0},
        {"block align 0", 1, 1, 16, 0, 44100, -1},
        {"block align 200", 1, 1, 16, 200, 44100, -1},
        {"no channels", 1, 0, 16, 2, 44100, -1},
        {"three channels", 1, 3, 16, -1, 44100, -1},
        {"rate 0", 1, 1, 16, -1, 0, -1},
        {"bits 0", 1, 1, 0, 2, 44100, -1},
        {"bits 24", 1, 1, 24, -1, 44100, -1},
    };
    for (const Case& c : cases) {
        WavOpt w;
        w.tag = c.tag;
        w.nch = c.nch;
        w.bits = c.bits;
        w.align = c.align;
        w.rate = c.rate;
        const Bytes f = Wav(w, Bytes(64, 0));
        GuardedBytes g(f, f.size());
        int32_t hl = 0, rate = 0, total = 0, bs = 0;
        uint8_t type = 0, bits = 0, bl = 0, nch = 0;
        int16_t sub = 0;
        EXPECT_EQ(c.want, KDX_DecodeInfoWav(g.data(), g.len(), &hl, &type, &bits, &bl, &nch, &rate, &total, &bs, &sub))
            << c.what;
    }
}

// Forty bytes end inside the head of the "LIST" chunk, which starts at 36. A WAV cut there answers
// -1, whereas a short AIFF or AU answers 0 and can be tried again with more bytes.
TEST_F(KdxPcm, WavOfWhichFortyBytesArrivedIsRefusedAtOnce)
{
    WavOpt w;
    const Bytes f = Wav(w, Bytes(64, 0));
    GuardedBytes g(f, 40);
    EXPECT_EQ(-1, KDXB_DecodeHeader(h_, g.data(), g.len()));
}

TEST(KdxPcmInfo, AiffRatesFromExtendedNumbersAndHeaderLength)
{
    for (uint32_t r : {44100u, 22050u, 8000u, 48000u}) {
        AiffOpt a;
        a.rate = r;
        // An 8-byte chunk before COMM puts SSND at byte 54.
        a.before_comm = {'A', 'P', 'P', 'L', 0, 0, 0, 8, 1, 2, 3, 4, 5, 6, 7, 8};
        const Bytes f = Aiff(a, Bytes(4096, 0));
        ASSERT_EQ(0, memcmp(f.data() + 54, "SSND", 4));
        int32_t hl = 0, rate = 0, total = 0, bs = 0;
        uint8_t type = 0, bits = 0, bl = 0, nch = 0;
        ASSERT_EQ(0, KDX_DecodeInfoAiff(f.data(), (int32_t)f.size(), &hl, &type, &bits, &bl, &nch, &rate, &total, &bs));
        EXPECT_EQ((int32_t)r, rate);
        EXPECT_EQ(70, hl);
        EXPECT_EQ(2048, total);
        EXPECT_EQ(2, bl);
    }
    // The writer's own rate encoding is compared with fixed bytes, so reader and writer cannot
    // agree on a wrong one. 44100 has its top bit at 15, giving exponent 16383 + 15 = 0x400E;
    // 22050 is half of it, so only the exponent drops by one.
    const uint8_t e44[] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    const uint8_t e22[] = {0x40, 0x0D, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    Bytes b;
    Ext80(b, 44100);
    EXPECT_EQ(0, memcmp(b.data(), e44, 10));
    b.clear();
    Ext80(b, 22050);
    EXPECT_EQ(0, memcmp(b.data(), e22, 10));
}

// With its 54 header bytes the first file is 4054 long and the second 4154, one on each side of
// the limit.
TEST_F(KdxPcm, AiffShorterThan4096BytesWaits)
{
    const Bytes f = Aiff(AiffOpt(), Bytes(4000, 0));
    GuardedBytes g(f, f.size());
    EXPECT_EQ(0, KDXB_DecodeHeader(h_, g.data(), g.len()));
    const Bytes full = Aiff(AiffOpt(), Bytes(4100, 0));
    EXPECT_EQ(54, KDXB_DecodeHeader(h_, full.data(), (int32_t)full.size()));
}

TEST_F(KdxPcm, AuUnknownEncodingWaitsAndNoChannelsIsRefused)
{
    GuardedBytes enc27(Au(27, 8000, 1, Bytes(16, 0)), 48);
    EXPECT_EQ(0, KDXB_DecodeHeader(h_, enc27.data(), enc27.len()));
    GuardedBytes nch0(Au(3, 8000, 0, Bytes(16, 0)), 48);
    EXPECT_EQ(-1, KDXB_DecodeHeader(h_, nch0.data(), nch0.len()));
    // The data offset is 64 but 48 bytes are given, so the header has not fully arrived.
    GuardedBytes short_(Au(3, 8000, 1, Bytes(16, 0), 64), 48);
    EXPECT_EQ(0, KDXB_DecodeHeader(h_, short_.data(), short_.len()));
    // The tag becomes ".sd" and a zero byte, which is accepted just like ".snd".
    Bytes sd = Au(2, 8000, 1, Bytes(16, 0));
    sd[2] = 'd';
    sd[3] = 0;
    EXPECT_EQ(32, KDXB_DecodeHeader(h_, sd.data(), (int32_t)sd.size()));
}

TEST_F(KdxPcm, StereoStreamOnAMonoHandleIsRefused)
{
    std::vector<int16_t> mono(2 * BSIZE);
    KDXB_HANDLE m = KDXB_Create(1, mono.data(), BSIZE, BSIZE);
    ASSERT_NE(nullptr, m);
    WavOpt w;
    w.nch = 2;
    const Bytes f = Wav(w, Bytes(64, 0));
    EXPECT_EQ(-1, KDXB_DecodeHeader(m, f.data(), (int32_t)f.size()));
    KDXB_Destroy(m);
}

// The tone is 100 samples longer than a channel's buffer. The job ends at 8192 samples, or 16384
// bytes consumed, and must not run on into channel 1.
TEST_F(KdxPcm, JobStopsAtTheBufferEndAndTheWindow)
{
    const std::vector<int16_t> tone = Tone(1, BSIZE + 100);
    WavOpt w;
    const Bytes f = Wav(w, Pcm16(tone, false));
    const int32_t hl = KDXB_DecodeHeader(h_, f.data(), (int32_t)f.size());
    ASSERT_GT(hl, 0);
    KDXB_EntryData(h_, f.data() + hl, (int32_t)f.size() - hl);
    KDXB_Start(h_);
    KDXB_ExecHndl(h_);
    EXPECT_EQ(BSIZE, KDXB_GetDecNumSmpl(h_));
    EXPECT_EQ(2 * BSIZE, KDXB_GetDecDtLen(h_));
    EXPECT_EQ(tone[BSIZE - 1], pcm_[BSIZE - 1]);
    EXPECT_EQ(0x7777, pcm_[BSIZE]);  // channel 1 untouched
}

TEST(KdxPcmInfo, ScanFindsTheFirstRiff)
{
    const uint8_t buf[] = {0, 0, 0, 'R', 'I', 'F', 'F', 'R', 'I', 'F', 'F'};
    int32_t pos = -5;
    EXPECT_EQ(0, KDX_ScanInfoCodeWav(buf, sizeof(buf), &pos));
    EXPECT_EQ(3, pos);
    // Six bytes show only "RIF", so nothing matches and the position goes from 3 back to 0.
    EXPECT_EQ(-1, KDX_ScanInfoCodeWav(buf, 6, &pos));
    EXPECT_EQ(0, pos);
}

// Every prefix of every container header, ending at a guard page, and chunk
// sizes that point past the data or wrap: no read outside the bytes given.
TEST_F(KdxPcm, TruncatedAndCorruptHeadersStayInsideTheirBytes)
{
    std::vector<Bytes> files;
    files.push_back(Wav(WavOpt(), Bytes(32, 1)));
    files.push_back(Aiff(AiffOpt(), Bytes(4100, 1)));
    files.push_back(Au(1, 8000, 1, Bytes(32, 1)));
    files.push_back(Spsd(0, 2, 8000, Bytes(32, 1)));
    Bytes huge = Aiff(AiffOpt(), Bytes(4100, 1));
    // 20 + 0xFFFFFFF0 wraps to 4 in 32 bits, so a chunk walk using plain addition would step
    // backwards.
    PutBe32(huge, 16, 0xFFFFFFF0u);  // COMM size
    files.push_back(huge);
    Bytes ssnd = Aiff(AiffOpt(), Bytes(4100, 1));
    PutBe32(ssnd, 46, 0x7FFFFFF0u);  // SSND offset
    files.push_back(ssnd);
    Bytes wavsize = Wav(WavOpt(), Bytes(32, 1));
    PutLe32(wavsize, 58, 0xFFFFFFF0u);  // data size
    files.push_back(wavsize);
    for (const Bytes& f : files) {
        // 120 bytes reach beyond the longest header written here, the 64 bytes of SPSD, so each
        // header is cut at every position.
        for (size_t n = 0; n <= std::min<size_t>(f.size(), 120); n++) {
            GuardedBytes g(f, n);
            KDXB_DecodeHeader(h_, g.data(), g.len());
        }
        GuardedBytes g(f, f.size());
        const int32_t hl = KDXB_DecodeHeader(h_, g.data(), g.len());
        // A corrupt header may still be accepted with a length beyond the bytes present; the
        // remaining length would then be negative.
        if (hl > 0 && hl <= g.len()) {
            KDXB_EntryData(h_, g.data() + hl, g.len() - hl);
            KDXB_Start(h_);
            KDXB_ExecHndl(h_);
            KDXB_Stop(h_);
        }
    }
    EXPECT_EQ(-1, KDXB_DecodeHeader(h_, wavsize.data(), (int32_t)wavsize.size()));
    EXPECT_EQ(-1, KDXB_DecodeHeader(h_, ssnd.data(), (int32_t)ssnd.size()));
}

}  // namespace
