/*
 * Feeds hand-built KIX and KDX byte strings through the demultiplexer and checks the parsed header
 * values, the bytes that reach each track and the errors reported. The fixture owns one input ring
 * and two output rings. A test starts a handle on them, puts bytes on the input's data line, runs
 * a number of steps and drains an output, so it decides which bytes a step can see. Bad headers
 * and bad chunks run as parameterised tables on the same fixture.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "middleware/kdx/kdx_err.h"
#include "middleware/kdx/kix_sjd.h"
#include "middleware/kdx/sj_rbf.h"
#include "tests/middleware/kdx_test_helpers.h"
#include "tests/middleware/kdx_writer.h"
#include "tests/middleware/kix_writer.h"

namespace {

using kixtest::Chunk;
using kixtest::Header;

// Each phrase starts where the one before it ends: 6144 + 100 = 6244 and 6244 + 200 = 6444. The
// sample counts add up to 6000.
const std::vector<kixtest::Phrase> kThree = {{6144, 100, 1000, 0}, {6244, 200, 2000, 0}, {6444, 300, 3000, 0}};
const std::vector<kixtest::Track> kTwo = {{48000, 2}, {32000, 1}};

class KixSjdTest : public testing::Test {
protected:
    // XTR bytes lie behind each ring, so the buffers must be IN + XTR and OUT + XTR bytes long.
    enum { IN = 65536, OUT = 8192, XTR = 64 };
    void SetUp() override
    {
        SJRBF_Init();
        KDXERR_Init();
        KIXSJD_Init();
        in = SJRBF_Create(inbuf.data(), IN, XTR);
        for (int i = 0; i < 2; i++)
            out[i] = SJRBF_Create(outbuf[i].data(), OUT, XTR);
    }
    void TearDown() override
    {
        // The handle goes before the rings it works on, and the rings go before their module is
        // finished. h is null when a test never got a handle.
        if (h)
            KIXSJD_Destroy(h);
        SJRBF_Destroy(in);
        for (SJ_HANDLE o : out)
            SJRBF_Destroy(o);
        KIXSJD_Finish();
        KDXERR_Finish();
        SJRBF_Finish();
    }
    void start(int ntr = 2)
    {
        h = KIXSJD_Create(ntr, in, out);
        ASSERT_NE(h, nullptr);
        KIXSJD_Start(h);
    }
    // Puts s on the input as one chunk, or fails if the free line cannot give that many bytes in
    // one piece. A failed assertion leaves only this helper, not the test that called it.
    void feed(const std::string& s)
    {
        SJ_CHUNK ck;
        in->vtbl->GetChunk(in, SJ_LIN_FREE, (int32_t)s.size(), &ck);
        ASSERT_EQ(ck.len, (int32_t)s.size());
        memcpy(ck.data, s.data(), s.size());
        in->vtbl->PutChunk(in, SJ_LIN_DATA, &ck);
    }
    std::string drain(int tr)
    {
        std::string r;
        // Data that wraps round the ring may come in more than one piece, so chunks are taken
        // until an empty one arrives. Handing each back as free space lets the track be written
        // again.
        for (;;) {
            SJ_CHUNK ck;
            out[tr]->vtbl->GetChunk(out[tr], SJ_LIN_DATA, 1 << 20, &ck);
            if (ck.len <= 0)
                return r;
            r.append(ck.data, (size_t)ck.len);
            out[tr]->vtbl->PutChunk(out[tr], SJ_LIN_FREE, &ck);
        }
    }
    void steps(int n = 8)
    {
        for (int i = 0; i < n; i++)
            KIXSJD_ExecHndl(h);
    }
    int32_t inData() { return in->vtbl->GetNumData(in, SJ_LIN_DATA); }

    KdxErrCapture err;
    std::vector<char> inbuf = std::vector<char>(IN + XTR);
    std::vector<char> outbuf[2] = {std::vector<char>(OUT + XTR), std::vector<char>(OUT + XTR)};
    SJ_HANDLE in = nullptr;
    SJ_HANDLE out[2] = {nullptr, nullptr};
    KIXSJD_HANDLE h = nullptr;
};

TEST_F(KixSjdTest, HeaderWithThreePhrasesAndTwoTracksParsesAndChunksGoToTheirTracks)
{
    start();
    feed(Header(kThree, kTwo, 2));
    steps(1);
    ASSERT_EQ(KIXSJD_GetStat(h), KIXSJD_STAT_EXEC);
    EXPECT_EQ(h->consumed, 6144);
    EXPECT_EQ(KIXSJD_GetFmt(h), KIXSJD_FMT_KIX);
    EXPECT_EQ(KIXSJD_GetNumPh(h), 3);
    EXPECT_EQ(KIXSJD_GetNumTr(h), 2);
    EXPECT_EQ(KIXSJD_GetSfreq(h, 1), 32000);
    EXPECT_EQ(KIXSJD_GetNumChan(h, 0), 2);
    EXPECT_EQ(KIXSJD_GetTotalNumSmpl(h), 6000);
    int32_t off = 0, len = 0, a = 0, d = 0;
    KIXSJD_GetPhMediaInf(h, 2, &off, &len);
    EXPECT_EQ(off, 6444);
    EXPECT_EQ(len, 300);
    EXPECT_EQ(KIXSJD_GetNumSong(h), 2);
    // The writer stores i * 10 + k as value k of song i, so song 1 runs from 10 to 13. The two
    // middle values are not asked for.
    KIXSJD_GetSngInf(h, 1, &a, nullptr, nullptr, &d);
    EXPECT_EQ(a, 10);
    EXPECT_EQ(d, 13);

    // Ten junk bytes before a chunk are consumed and the chunk handled.
    feed(std::string(10, 'j') + Chunk(1, "track-one", 77) + Chunk(0, "zero", 5, 3));
    // One step handles both chunks and returns 5, the value field of the later one.
    EXPECT_EQ(KIXSJD_ExecHndl(h), 5);
    EXPECT_EQ(drain(1), "track-one");
    EXPECT_EQ(drain(0), "zero");
    EXPECT_EQ(inData(), 0);
    // Both chunks count their 16 header bytes. The first adds 9 data bytes, the second 4 data
    // bytes and 3 of padding.
    EXPECT_EQ(h->consumed, 6144 + 10 + 16 + 9 + 16 + 7);
    feed(kixtest::End());
    steps();
    EXPECT_EQ(KIXSJD_GetStat(h), KIXSJD_STAT_END);
    EXPECT_TRUE(err.messages().empty());
}

TEST_F(KixSjdTest, LinkedStreamContinuesAfterTagEIntoTheSameTracks)
{
    start();
    KIXSJD_SetLnkSw(h, 1);
    feed(Header(kThree, kTwo));
    steps(1);
    // With the link switch on, the tag E between the two chunks must not end the stream, so "cd"
    // follows "ab" on the same track.
    feed(Chunk(0, "ab") + kixtest::End() + Chunk(0, "cd"));
    steps();
    EXPECT_EQ(KIXSJD_GetStat(h), KIXSJD_STAT_EXEC);
    EXPECT_EQ(drain(0), "abcd");
}

struct BadHeaderCase {
    const char* name;
    std::string bytes;
    const char* msg;
};

class KixSjdBadHeaderTest : public KixSjdTest, public testing::WithParamInterface<BadHeaderCase> {};

TEST_P(KixSjdBadHeaderTest, IsRefusedWithItsReportAndGivenBack)
{
    start();
    feed(GetParam().bytes);
    steps();
    EXPECT_EQ(KIXSJD_GetStat(h), KIXSJD_STAT_ERR);
    // Several steps run after the refusal, so the report may come more than once.
    EXPECT_GE(err.count(GetParam().msg), 1u);
    // A refused header must be back on the data line in full, not partly consumed.
    EXPECT_EQ(inData(), (int32_t)GetParam().bytes.size());
    EXPECT_EQ(drain(0), "");
}

// The size field leaves out the first 8 bytes, so 6136 stands for 6144. With 80 the header would
// end at byte 88, but three phrases, one song and two tracks need 32 + 48 + 8 + 8 + 8 + 16 = 120
// bytes.
INSTANTIATE_TEST_SUITE_P(
    Headers, KixSjdBadHeaderTest,
    testing::Values(
        BadHeaderCase{"SizeFieldSixThousand", Header(kThree, kTwo, 1, 6000), "E2003043002 : Illegal header size."},
        BadHeaderCase{"SizeBeyondTheBytesTaken", Header(kThree, kTwo, 1, 9000), "E2003043002 : Illegal header size."},
        BadHeaderCase{"NeitherKixNorKdx", std::string(6144, 'q'), "E2006022301 : Illegal file header."},
        BadHeaderCase{"TooManyPhrases", Header(std::vector<kixtest::Phrase>(5, {0, 0, 1, 0}), kTwo),
                      "E2006121801 : Too many phrases.Use the KIXP_SetPhraseWork function."},
        BadHeaderCase{"MoreThanFourSongs", Header(kThree, kTwo, 5), "E2006022301 : Illegal file header."},
        BadHeaderCase{"MoreThan32Tracks", Header(kThree, kTwo, 1, 6136, 33), "E2006022301 : Illegal file header."},
        BadHeaderCase{"TablesBeyondTheHeader", Header(kThree, kTwo, 1, 80), "E2006022301 : Illegal file header."}),
    [](const testing::TestParamInfo<BadHeaderCase>& i) { return std::string(i.param.name); });

TEST_F(KixSjdTest, FivePhrasesAreAcceptedWithAPhraseWorkArea)
{
    h = KIXSJD_Create(2, in, out);
    ASSERT_NE(h, nullptr);
    alignas(64) static char work[256];
    // 144 bytes are 64 plus five 16-byte phrase entries, just enough for this header. The area has
    // to be set before the start so that the header's phrases fit.
    KIXSJD_SetPhraseWork(h, work, 144);
    EXPECT_EQ(h->hdr.phcap, 5);
    KIXSJD_Start(h);
    feed(Header(std::vector<kixtest::Phrase>(5, {0, 0, 7, 0}), kTwo));
    steps(1);
    EXPECT_EQ(KIXSJD_GetStat(h), KIXSJD_STAT_EXEC);
    EXPECT_EQ(KIXSJD_GetTotalNumSmpl(h), 35);
    EXPECT_EQ((void*)h->hdr.ph, (void*)work);
}

TEST_F(KixSjdTest, PlainKdxStreamIsOneTrackCopiedByteForByte)
{
    kdxtest::Header hd;
    hd.nch = 1;
    hd.rate = 44100;
    std::vector<int16_t> ch[2] = {kdxtest::Sine(32 * 400, 440.0, 44100, 8000.0), {}};
    kdxtest::Stream s = kdxtest::MakeStream(hd, ch);
    std::string bytes((const char*)s.bytes.data(), s.bytes.size());
    // The stream must be at least as long as a KIX header, and must fit one output ring because
    // nothing is drained until the end.
    ASSERT_GE(bytes.size(), 6144u);
    ASSERT_LE(bytes.size(), (size_t)OUT);
    start(1);
    feed(bytes);
    steps();
    EXPECT_EQ(KIXSJD_GetStat(h), KIXSJD_STAT_EXEC);
    EXPECT_EQ(KIXSJD_GetFmt(h), KIXSJD_FMT_KDX);
    EXPECT_EQ(KIXSJD_GetNumTr(h), 1);
    EXPECT_EQ(KIXSJD_GetNumPh(h), 1);
    EXPECT_EQ(KIXSJD_GetTotalNumSmpl(h), 32 * 400);
    EXPECT_EQ(KIXSJD_GetSfreq(h, 0), 44100);
    EXPECT_EQ(drain(0), bytes);
}

struct BadChunkCase {
    const char* name;
    std::string chunk;
    const char* msg;
};

class KixSjdBadChunkTest : public KixSjdTest, public testing::WithParamInterface<BadChunkCase> {};

TEST_P(KixSjdBadChunkTest, StopsTheDemultiplexerWithItsReport)
{
    start();
    feed(Header(kThree, kTwo));
    steps(1);
    ASSERT_EQ(KIXSJD_GetStat(h), KIXSJD_STAT_EXEC);
    feed(GetParam().chunk);
    steps();
    EXPECT_EQ(KIXSJD_GetStat(h), KIXSJD_STAT_ERR);
    EXPECT_GE(err.count(GetParam().msg), 1u);
    // No byte of a refused chunk may reach either track.
    EXPECT_EQ(drain(0) + drain(1), "");
}

// The length field is signed: 0xFFF0 reads as -16. In the short-data case it says 40 while the
// chunk's size covers 3 data bytes. The last case is built by hand with explicit string lengths,
// as its zero bytes would otherwise end the literal.
INSTANTIATE_TEST_SUITE_P(
    Chunks, KixSjdBadChunkTest,
    testing::Values(BadChunkCase{"TrackThreeOfTwo", Chunk(3, "abc"), "E2003043003 : Illegal track number."},
                    BadChunkCase{"DataShorterThanItsLength", Chunk(0, "abc", 0, 0, 40),
                                 "E2003043004 : Illegal track length."},
                    BadChunkCase{"NegativeLength", Chunk(0, "abc", 0, 0, 0xFFF0), "E2003043004 : Illegal track length."},
                    BadChunkCase{"SizeBelowItsHeader", std::string("AIXP\0\0\0\x02", 8) + std::string(12, '\0'),
                                 "E2003043004 : Illegal track length."}),
    [](const testing::TestParamInfo<BadChunkCase>& i) { return std::string(i.param.name); });

TEST_F(KixSjdTest, ChunkLargerThanTheInputWaitsAndAParameterErrorIsReported)
{
    start();
    feed(Header(kThree, kTwo));
    steps(1);
    std::string c = Chunk(0, "abcdef");
    // The chunk is 16 + 6 = 22 bytes long. The first 18 hold its header and two data bytes, and
    // even those two must stay back until the rest arrives.
    feed(c.substr(0, 18));
    steps();
    EXPECT_EQ(KIXSJD_GetStat(h), KIXSJD_STAT_EXEC);
    EXPECT_EQ(drain(0), "");
    feed(c.substr(18));
    steps();
    EXPECT_EQ(drain(0), "abcdef");

    KIXSJD_HDRINFO info;
    EXPECT_EQ(KIXSJD_GetHdrInfo(nullptr, 10, &info), -1);
    EXPECT_GE(err.count("E2003080101 : Illegal parameter is passed."), 1u);
}

}  // namespace
