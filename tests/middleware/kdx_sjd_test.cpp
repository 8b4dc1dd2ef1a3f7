/*
 * Checks the KDX stream decoder from ring buffer to ring buffer: bytes go into one input ring,
 * 16-bit PCM comes out in a ring per channel, and the decoder's status, its error messages and the
 * input it leaves behind are compared with what the test streams should give. The fixture sets up
 * the libraries, the rings and one two-channel decoder, and its error hook collects messages in
 * msgs_. Run is the usual path, a loop of Feed, ExecHndl and Drain, while tests about single steps
 * call ExecHndl themselves. A stream begins with KDXSJD_Start, and SJRBF_Reset drops input left
 * from the one before.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "middleware/kdx/kdx_err.h"
#include "middleware/kdx/kdx_sjd.h"
#include "middleware/kdx/sj_rbf.h"
#include "tests/middleware/kdx_pcm_writer.h"
#include "tests/middleware/kdx_writer.h"

namespace {

typedef std::vector<uint8_t> Bytes;

class KdxSjd : public testing::Test {
protected:
    // Sizes are in bytes. An output ring of 4096 bytes holds 2048 samples of its channel, so a
    // 5000-sample stream (10000 bytes) must be drained while it decodes.
    enum { IN_SIZE = 8192, IN_XTR = 64, OUT_SIZE = 4096, OUT_XTR = 64 };
    void SetUp() override
    {
        SJRBF_Init();
        KDXERR_Init();
        KDXSJD_Init();
        KDXERR_EntryErrFunc(Log, &msgs_);
        // The extra area lets a frame that wraps the ring end arrive whole.
        in_ = SJRBF_Create(inbuf_, IN_SIZE, IN_XTR);
        out_[0] = SJRBF_Create(outbuf_, OUT_SIZE, OUT_XTR);
        // Both output rings share outbuf_. The first takes 4096 + 64 bytes, so the second begins
        // at offset 4160, past the first one's extra area.
        out_[1] = SJRBF_Create(outbuf_ + OUT_SIZE + OUT_XTR, OUT_SIZE, OUT_XTR);
        h_ = KDXSJD_Create(in_, 2, out_);
        ASSERT_NE(nullptr, h_);
    }
    void TearDown() override
    {
        // The decoder was created over the rings, so it goes before them, and the libraries are
        // finished last.
        KDXSJD_Destroy(h_);
        KDXERR_EntryErrFunc(nullptr, nullptr);
        SJRBF_Destroy(in_);
        SJRBF_Destroy(out_[0]);
        SJRBF_Destroy(out_[1]);
        // The mode is set without a handle, so a test that sets it to 1 would otherwise pass it on
        // to the next test.
        KDXSJD_SetDecErrMode(0);
        KDXSJD_Finish();
        KDXERR_Finish();
        SJRBF_Finish();
    }
    static void Log(void* obj, const char* m) { static_cast<std::vector<std::string>*>(obj)->push_back(m); }

    // Puts up to n bytes of src (from *pos) on the input's data line.
    void Feed(const Bytes& src, size_t* pos, size_t n)
    {
        while (n > 0 && *pos < src.size()) {
            SJ_CHUNK ck;
            // The ring may hand out less than was asked for, for example where the free space
            // meets the ring end, so the loop asks again for the rest.
            SJRBF_GetChunk(in_, SJ_LIN_FREE, (int32_t)std::min(n, src.size() - *pos), &ck);
            // A full ring gives an empty chunk. It is handed back and *pos stays at the first byte
            // not fed, which lets the caller carry on from there later.
            if (ck.len <= 0) {
                SJRBF_UngetChunk(in_, SJ_LIN_FREE, &ck);
                return;
            }
            memcpy(ck.data, src.data() + *pos, (size_t)ck.len);
            *pos += (size_t)ck.len;
            n -= (size_t)ck.len;
            SJRBF_PutChunk(in_, SJ_LIN_DATA, &ck);
        }
    }
    // Appends the channel's waiting PCM to dst and frees its space. The loop runs until an empty
    // chunk because data that wraps the ring end comes in more than one piece.
    void Drain(int ch, std::vector<int16_t>* dst)
    {
        for (;;) {
            SJ_CHUNK ck;
            SJRBF_GetChunk(out_[ch], SJ_LIN_DATA, 0x7FFFFFFF, &ck);
            if (ck.len <= 0)
                return;
            const int16_t* p = (const int16_t*)(void*)ck.data;
            // The chunk length is in bytes and a sample takes two, so a chunk of 200 bytes adds
            // 100 samples.
            dst->insert(dst->end(), p, p + ck.len / 2);
            SJRBF_PutChunk(out_[ch], SJ_LIN_FREE, &ck);
        }
    }
    // Feeds the first bytes at once, then the stream piece by piece, and collects both channels' PCM until
    // the decoder ends or stops moving.
    void Run(const Bytes& src, size_t piece, std::vector<int16_t> out[2], size_t first = 0)
    {
        size_t pos = 0;
        KDXSJD_Start(h_);
        Feed(src, &pos, first);
        int idle = 0;
        // The limit of 50 idle passes in a row keeps a decoder that waits for more input from
        // hanging the test. The caller then sees a status other than END.
        while (KDXSJD_GetStat(h_) != KDXSJD_STAT_END && KDXSJD_GetStat(h_) != KDXSJD_STAT_ERR && idle < 50) {
            const size_t before = pos;
            const int32_t dec = KDXSJD_GetDecNumSmpl(h_);
            Feed(src, &pos, piece);
            KDXSJD_ExecHndl(h_);
            Drain(0, &out[0]);
            Drain(1, &out[1]);
            // A pass counts as idle when it neither took in bytes nor decoded samples. With
            // one-byte pieces many passes decode nothing while a frame builds up, but the moving
            // pos keeps resetting the count.
            idle = (pos == before && dec == KDXSJD_GetDecNumSmpl(h_)) ? idle + 1 : 0;
        }
    }

    char inbuf_[IN_SIZE + IN_XTR];
    char outbuf_[2 * (OUT_SIZE + OUT_XTR)];
    SJ_HANDLE in_ = nullptr;
    SJ_HANDLE out_[2] = {};
    KDXSJD_HANDLE h_ = nullptr;
    std::vector<std::string> msgs_;
};

// Picks one channel out of interleaved samples: with nch 2 and c 1 it takes indices 1, 3, 5 and so
// on.
std::vector<int16_t> Channel(const std::vector<int16_t>& inter, int nch, int c)
{
    std::vector<int16_t> v;
    for (size_t i = (size_t)c; i < inter.size(); i += (size_t)nch)
        v.push_back(inter[i]);
    return v;
}

TEST_F(KdxSjd, PiecesOfAwkwardSizesDecodeAsOneWholeStream)
{
    const std::vector<int16_t> ch[2] = {kdxtest::Sine(5000, 440, 44100, 12000),
                                        kdxtest::Sine(5000, 1000, 44100, 9000)};
    kdxtest::Header hd;
    hd.nch = 2;
    const kdxtest::Stream s = kdxtest::MakeStream(hd, ch);
    const std::vector<int16_t> tone = pcmtest::Tone(2, 7000);
    pcmtest::WavOpt w;
    w.nch = 2;
    const Bytes wav = pcmtest::Wav(w, pcmtest::Pcm16(tone, false));
    // Sizes of 1, 17 and 2047 bytes are odd, so pieces end in the middle of samples and frames.
    // The last size offers a whole ring per pass. The same decoder is started again for each run,
    // so restarting is covered as well.
    for (size_t piece : {(size_t)1, (size_t)17, (size_t)2047, (size_t)IN_SIZE}) {
        SCOPED_TRACE(piece);
        std::vector<int16_t> got[2];
        Run(s.bytes, piece, got);
        EXPECT_EQ(KDXSJD_STAT_END, KDXSJD_GetStat(h_));
        for (int c = 0; c < 2; c++) {
            // The expected PCM is the writer's own reconstruction, not the input sine, cut to the
            // 5000 samples of the stream. Comparing whole vectors also checks the length, so extra
            // samples at the end would fail.
            std::vector<int16_t> want(s.enc.recon[c].begin(), s.enc.recon[c].begin() + 5000);
            EXPECT_EQ(want, got[c]);
        }
        if (piece == IN_SIZE) {
            EXPECT_EQ(0, SJRBF_GetNumData(in_, SJ_LIN_DATA));  // the end code was consumed
        }
        // A WAV header that has not arrived whole is refused, so it comes at once.
        std::vector<int16_t> pcm[2];
        SJRBF_Reset(in_);
        // The 62 bytes go in before the loop. With pieces of one byte the first ExecHndl thus sees
        // 63 bytes instead of a single one.
        Run(wav, piece, pcm, 62);
        EXPECT_EQ(KDXB_FMT_WAV, KDXSJD_GetFormat(h_));
        EXPECT_EQ(KDXSJD_STAT_END, KDXSJD_GetStat(h_));
        EXPECT_EQ(Channel(tone, 2, 0), pcm[0]);
        EXPECT_EQ(Channel(tone, 2, 1), pcm[1]);
        SJRBF_Reset(in_);
    }
    EXPECT_TRUE(msgs_.empty());
}

TEST_F(KdxSjd, LeadingZeroBytesMustComeInPairs)
{
    const std::vector<int16_t> ch[1] = {kdxtest::Sine(100, 440, 44100, 1000)};
    const kdxtest::Stream s = kdxtest::MakeStream(kdxtest::Header(), ch);
    Bytes four(4, 0), three(3, 0);
    four.insert(four.end(), s.bytes.begin(), s.bytes.end());
    three.insert(three.end(), s.bytes.begin(), s.bytes.end());
    size_t pos = 0;
    KDXSJD_Start(h_);
    Feed(four, &pos, four.size());
    KDXSJD_ExecHndl(h_);
    EXPECT_EQ(KDXSJD_STAT_DEC, KDXSJD_GetStat(h_));
    // One pass took the four zeros and the header together, so what remains is the stream without
    // its header bytes.
    EXPECT_EQ((int32_t)(s.bytes.size() - s.hdrlen), SJRBF_GetNumData(in_, SJ_LIN_DATA));

    SJRBF_Reset(in_);
    pos = 0;
    KDXSJD_Start(h_);
    Feed(three, &pos, three.size());
    KDXSJD_ExecHndl(h_);
    EXPECT_EQ(KDXSJD_STAT_ERR, KDXSJD_GetStat(h_));
    ASSERT_FALSE(msgs_.empty());
    EXPECT_EQ("E04102501 kdxsjd_decode_prep: The data alignment is illegal.", msgs_.back());
    // The refused input is left whole: the three zeros are still in the ring along with the
    // stream.
    EXPECT_EQ((int32_t)three.size(), SJRBF_GetNumData(in_, SJ_LIN_DATA));

    // Fifteen bytes after the zeros are given back untouched.
    SJRBF_Reset(in_);
    Bytes short15(2, 0);
    short15.insert(short15.end(), s.bytes.begin(), s.bytes.begin() + 15);
    pos = 0;
    KDXSJD_Start(h_);
    Feed(short15, &pos, short15.size());
    KDXSJD_ExecHndl(h_);
    // Of the 17 bytes fed, the two zeros are dropped and 15 stay. Too little data for a header is
    // a reason to wait, not an error, so the status remains HDR.
    EXPECT_EQ(KDXSJD_STAT_HDR, KDXSJD_GetStat(h_));
    EXPECT_EQ(15, SJRBF_GetNumData(in_, SJ_LIN_DATA));
}

TEST_F(KdxSjd, UndecodableHeaderIsReportedUnlessTheErrorModeIsSet)
{
    Bytes junk(64, 0x41);
    // The status becomes ERR in both modes. Mode 1 silences the message, so a caller has to look
    // at the status to notice the failure.
    for (int mode : {0, 1}) {
        msgs_.clear();
        SJRBF_Reset(in_);
        KDXSJD_SetDecErrMode(mode);
        size_t pos = 0;
        KDXSJD_Start(h_);
        Feed(junk, &pos, junk.size());
        KDXSJD_ExecHndl(h_);
        EXPECT_EQ(KDXSJD_STAT_ERR, KDXSJD_GetStat(h_));
        if (mode == 0) {
            ASSERT_FALSE(msgs_.empty());
            EXPECT_EQ("E03010901 KDXB_DecodeHeader: Can not decode this file format.", msgs_.back());
        } else {
            EXPECT_TRUE(msgs_.empty());
        }
    }
}

TEST_F(KdxSjd, DataPastTheTotalEndsTheStreamWithOrWithoutAnEndCode)
{
    const std::vector<int16_t> ch[1] = {kdxtest::Sine(64, 440, 44100, 1000)};
    // The last argument leaves out the end code, so that the loop below can add it or not.
    const kdxtest::Stream s = kdxtest::MakeStream(kdxtest::Header(), ch, false);
    const Bytes code = kdxtest::WriteFooter();
    for (bool with_code : {false, true}) {
        SJRBF_Reset(in_);
        size_t pos = 0;
        KDXSJD_Start(h_);
        Feed(s.bytes, &pos, s.bytes.size());
        // The first pass takes the header and the second the 64 samples. Without an end code or
        // further data the status stays DEC although the total has been reached.
        KDXSJD_ExecHndl(h_);
        KDXSJD_ExecHndl(h_);
        ASSERT_EQ(64, KDXSJD_GetDecNumSmpl(h_));
        ASSERT_EQ(KDXSJD_STAT_DEC, KDXSJD_GetStat(h_));
        Bytes more;
        if (with_code)
            more = code;
        more.insert(more.end(), s.enc.blocks.begin(), s.enc.blocks.end());
        pos = 0;
        Feed(more, &pos, more.size());
        KDXSJD_ExecHndl(h_);
        EXPECT_EQ(KDXSJD_STAT_END, KDXSJD_GetStat(h_));
        EXPECT_EQ(64, KDXSJD_GetDecNumSmpl(h_));
        // The old blocks are fed again as stray data and must all remain, while an end code in
        // front of them is consumed. The count is therefore the same in both rounds.
        EXPECT_EQ((int32_t)s.enc.blocks.size(), SJRBF_GetNumData(in_, SJ_LIN_DATA)) << with_code;
    }
}

TEST_F(KdxSjd, LinkedStreamZeroRunIsSkippedAfterTheEndCode)
{
    const std::vector<int16_t> ch[1] = {kdxtest::Sine(64, 440, 44100, 1000)};
    const kdxtest::Stream s = kdxtest::MakeStream(kdxtest::Header(), ch);
    Bytes two = s.bytes;
    two.insert(two.end(), 2000, 0);
    two.insert(two.end(), s.bytes.begin(), s.bytes.end());
    KDXSJD_SetLnkSw(h_, 1);
    std::vector<int16_t> got[2];
    Run(two, IN_SIZE, got);
    EXPECT_EQ(KDXSJD_STAT_END, KDXSJD_GetStat(h_));
    // The first stream, its end code and the 2000 zeros are gone, and the second stream waits
    // untouched for the next start. Its first two bytes are compared below to show that the skip
    // stopped at the right place.
    ASSERT_EQ((int32_t)s.bytes.size(), SJRBF_GetNumData(in_, SJ_LIN_DATA));
    SJ_CHUNK ck;
    SJRBF_GetChunk(in_, SJ_LIN_DATA, 2, &ck);
    EXPECT_EQ(s.bytes[0], (uint8_t)ck.data[0]);
    EXPECT_EQ(s.bytes[1], (uint8_t)ck.data[1]);
}

TEST_F(KdxSjd, AdjustInsertsAndRemovesSamplesPerChannel)
{
    // The count is per channel: 100 samples make 200 bytes in each ring. The rings are not
    // drained, so that -50 has samples to take back, which leaves 200 - 100 = 100 bytes.
    EXPECT_EQ(100, KDXSJD_AdjustSmpl(h_, 100));
    KDXSJD_ExecHndl(h_);
    for (int c = 0; c < 2; c++)
        EXPECT_EQ(200, SJRBF_GetNumData(out_[c], SJ_LIN_DATA));
    EXPECT_EQ(-50, KDXSJD_AdjustSmpl(h_, -50));
    KDXSJD_ExecHndl(h_);
    for (int c = 0; c < 2; c++)
        EXPECT_EQ(100, SJRBF_GetNumData(out_[c], SJ_LIN_DATA));
}

TEST_F(KdxSjd, AinfGettersOnlyAfterTheHeader)
{
    // These are the values given before a header is decoded. The header below uses 15, -30 and
    // 'Q', so a getter that still returned its default would be noticed.
    EXPECT_EQ(-128, KDXSJD_GetDefPan(h_, 0));
    EXPECT_EQ(0, KDXSJD_GetDefOutVol(h_));
    EXPECT_EQ(nullptr, KDXSJD_GetDataId(h_));
    const std::vector<int16_t> ch[1] = {kdxtest::Sine(64, 440, 44100, 1000)};
    kdxtest::Header hd;
    hd.has_ainf = true;
    hd.ainf.volume = -30;
    hd.ainf.pan[0] = 15;
    hd.ainf.id[0] = 'Q';
    const kdxtest::Stream s = kdxtest::MakeStream(hd, ch);
    size_t pos = 0;
    KDXSJD_Start(h_);
    Feed(s.bytes, &pos, s.bytes.size());
    KDXSJD_ExecHndl(h_);
    ASSERT_EQ(KDXSJD_STAT_DEC, KDXSJD_GetStat(h_));
    EXPECT_EQ(15, KDXSJD_GetDefPan(h_, 0));
    EXPECT_EQ(-30, KDXSJD_GetDefOutVol(h_));
    ASSERT_NE(nullptr, KDXSJD_GetDataId(h_));
    EXPECT_EQ('Q', KDXSJD_GetDataId(h_)[0]);
}

// Object of the trap callback. The callback receives a single pointer, so the handle travels with
// the list of sample counts at which it ran.
struct TrapLog {
    KDXSJD_HANDLE h;
    std::vector<int32_t> at;
    static void fn(void* obj)
    {
        TrapLog* t = static_cast<TrapLog*>(obj);
        t->at.push_back(KDXSJD_GetDecNumSmpl(t->h));
        // Moves the trap to -1, a count that decoding does not reach, so the trap at 1000 is not
        // left set.
        KDXSJD_SetTrapNumSmpl(t->h, -1);
    }
};

TEST_F(KdxSjd, TrapStopsAJobAtItsSampleAndRunsAtTheNextStart)
{
    const std::vector<int16_t> ch[1] = {kdxtest::Sine(3000, 440, 44100, 1000)};
    const kdxtest::Stream s = kdxtest::MakeStream(kdxtest::Header(), ch);
    TrapLog t{h_, {}};
    size_t pos = 0;
    KDXSJD_Start(h_);
    KDXSJD_SetTrapNumSmpl(h_, 1000);
    KDXSJD_EntryTrapFunc(h_, TrapLog::fn, &t);
    Feed(s.bytes, &pos, s.bytes.size());
    KDXSJD_ExecHndl(h_);  // header
    std::vector<int16_t> got[2];
    while (KDXSJD_GetDecNumSmpl(h_) < 1000 && t.at.empty()) {
        KDXSJD_ExecHndl(h_);
        Drain(0, &got[0]);
        // A job must be cut short at the trap instead of running past it.
        ASSERT_LE(KDXSJD_GetDecNumSmpl(h_), 1000);
    }
    EXPECT_EQ(1000, KDXSJD_GetDecNumSmpl(h_));
    EXPECT_TRUE(t.at.empty());
    // Reaching sample 1000 does not run the callback by itself. The next ExecHndl does, before the
    // count has moved on from 1000.
    KDXSJD_ExecHndl(h_);
    ASSERT_EQ(1u, t.at.size());
    EXPECT_EQ(1000, t.at[0]);
}

TEST_F(KdxSjd, WavDataPastTheTotalIsCutAndEightBitIsReported)
{
    const std::vector<int16_t> tone = pcmtest::Tone(1, 300);
    pcmtest::WavOpt w;
    w.list = false;
    Bytes wav = pcmtest::Wav(w, pcmtest::Pcm16(tone, false));
    wav.insert(wav.end(), 100, 0x55);  // bytes past the data size
    std::vector<int16_t> got[2];
    // The piece is as large as the ring, so the WAV header arrives whole with the first Feed and
    // needs no separate first bytes.
    Run(wav, IN_SIZE, got);
    EXPECT_EQ(KDXSJD_STAT_END, KDXSJD_GetStat(h_));
    EXPECT_EQ(tone, got[0]);
    EXPECT_EQ(100, SJRBF_GetNumData(in_, SJ_LIN_DATA));

    SJRBF_Reset(in_);
    w.bits = 8;
    const Bytes wav8 = pcmtest::Wav(w, Bytes{0x80, 0x00, 0xFF, 0x90});
    std::vector<int16_t> got8[2];
    Run(wav8, IN_SIZE, got8);
    // An 8-bit sample is unsigned around 0x80 and becomes (b - 128) * 256: 0xFF gives 127 * 256 =
    // 32512 and 0x90 gives 16 * 256 = 4096. The samples come out even though a message is
    // reported.
    EXPECT_EQ((std::vector<int16_t>{0, -32768, 32512, 4096}), got8[0]);
    ASSERT_FALSE(msgs_.empty());
    EXPECT_EQ("E07021901 kdxsjd_decexec_start: 8 or 4bit WAV file can't playback continuously.", msgs_[0]);
}

TEST_F(KdxSjd, SeventeenthCreateGivesNull)
{
    std::vector<KDXSJD_HANDLE> hs;
    // Counting starts at 1 because h_ from SetUp already holds a decoder. The new ones can share
    // the fixture's rings since none of them is started.
    for (int i = 1; i < KDXSJD_MAX_OBJ; i++) {
        hs.push_back(KDXSJD_Create(in_, 1, out_));
        EXPECT_NE(nullptr, hs.back());
    }
    EXPECT_EQ(nullptr, KDXSJD_Create(in_, 1, out_));
    for (KDXSJD_HANDLE h : hs)
        KDXSJD_Destroy(h);
}

TEST(KdxSjdPools, StreamReaderPoolSizes)
{
    EXPECT_EQ(24, KDXT_GetRtimeNumStm());
    EXPECT_EQ(16, KDXT_GetNrmlNumStm());
    KDXT_SetupNrmlNumStm(10);
    // The normal readers sit at the end of one table of 40: 40 - 10 = 30 is their first index, and
    // 40 - 16 = 24 after the count is put back to 16 for later tests.
    EXPECT_EQ(30, KDXT_GetNrmlFirstStm());
    KDXT_SetupNrmlNumStm(16);
    EXPECT_EQ(24, KDXT_GetNrmlFirstStm());
}

}  // namespace
