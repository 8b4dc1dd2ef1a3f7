/*
 * Checks the decoder handle from header to samples against the encoder's own reconstruction. A
 * test parses a header with KDXB_DecodeHeader, enters the audio bytes, starts the job and runs it;
 * the handle asks the owner's window callback where and how much it may write, decodes whole
 * blocks and reports bytes and samples back. KDXB_Reset takes a finished job back to idle, so the
 * next one can continue in the stream. Further tests cover the handle tables, snapshots, attached
 * KHX decoding and headers that are refused, cut short or point past their bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "middleware/kdx/kdx_bsc.h"
#include "middleware/kdx/kdx_err.h"
#include "tests/middleware/kdx_test_helpers.h"
#include "tests/middleware/kdx_writer.h"

using kdxtest::GuardedBytes;
using kdxtest::Header;

namespace {

// The owner's side of a job: a fixed window and a record of add-write calls.
struct Window {
    // d is the write position, a the room and g the distance to the trap, all in samples per
    // channel. The default g is large enough that no trap cuts a job here.
    int32_t d = 0, a = 0, g = 0x1FFFFFFF;
    int16_t* buf = nullptr;
    std::vector<std::pair<int32_t, int32_t>> adds;
    std::vector<std::pair<int32_t, int32_t>> decs;

    static int16_t* GetWr(void* obj, int32_t* d, int32_t* a, int32_t* g)
    {
        Window* w = static_cast<Window*>(obj);
        *d = w->d;
        *a = w->a;
        *g = w->g;
        return w->buf;
    }
    static void AddWr(void* obj, int32_t bytes, int32_t nsmpl)
    {
        static_cast<Window*>(obj)->adds.push_back({bytes, nsmpl});
    }
    static void CbDec(void* obj, int32_t bytes, int32_t pcm)
    {
        static_cast<Window*>(obj)->decs.push_back({bytes, pcm});
    }
};

// One KDXB_ExecHndl call carries a started job to its end in these tests, so they read the state
// and the counts right after it.
void RunJob(KDXB_HANDLE h, const uint8_t* data, int32_t len)
{
    KDXB_EntryData(h, data, len);
    KDXB_Start(h);
    KDXB_ExecHndl(h);
}

// The audio data of a stream (with its end code) as a job's input.
void RunBody(KDXB_HANDLE h, const kdxtest::Stream& s)
{
    RunJob(h, s.bytes.data() + s.hdrlen, (int32_t)(s.bytes.size() - s.hdrlen));
}

class KdxBsc : public testing::Test {
protected:
    void SetUp() override
    {
        KDXERR_Init();
        KDXB_Init();
    }
    void TearDown() override
    {
        // The KHX functions are entered for the whole library, not for one handle, so they are
        // taken out before the next test.
        KDXB_EntryKhxFunc(nullptr, nullptr, nullptr, nullptr);
        KDXB_Finish();
        KDXERR_Finish();
    }

    // A handle over pcm_ laid out as two channels of size samples, each
    // followed by extra samples.
    KDXB_HANDLE Create(int32_t nch, int32_t size, int32_t extra, Window* w)
    {
        // Room for two channels is made even for a mono handle. 0x7777 marks samples that no job
        // has written. A second call may move pcm_, so a handle from an earlier call must not run
        // after it.
        pcm_.assign((size_t)(size + extra) * 2, 0x7777);
        KDXB_HANDLE h = KDXB_Create(nch, pcm_.data(), size, size + extra);
        if (h != nullptr && w != nullptr) {
            w->buf = pcm_.data();
            KDXB_EntryGetWrFunc(h, Window::GetWr, w);
            KDXB_EntryAddWrFunc(h, Window::AddWr, w);
        }
        return h;
    }

    static kdxtest::Stream MakeStream(int nch, size_t n, uint8_t version = 3, uint32_t rate = 44100)
    {
        Header h;
        h.nch = (uint8_t)nch;
        h.version = version;
        h.rate = rate;
        std::vector<int16_t> ch[2] = {kdxtest::Sine(n, 440.0, rate, 12000.0),
                                      kdxtest::Chirp(n, 100.0, 6000.0, rate, 9000.0)};
        return kdxtest::MakeStream(h, ch);
    }

    std::vector<int16_t> pcm_;
    KdxErrCapture err;
};

TEST_F(KdxBsc, HeaderDecodeFillsTheHandle)
{
    Header h;
    h.version = 4;
    h.nch = 2;
    h.rate = 48000;
    h.total = 5000;
    h.s1[0] = 11;
    h.s2[0] = 22;
    h.s1[1] = 33;
    h.s2[1] = 44;
    h.loop_ins = 64;
    h.loops.push_back({0, 1, 100, 2000, 4000, 30000});
    h.has_ainf = true;
    h.ainf.len = 32;
    h.ainf.id[3] = 0x99;
    h.ainf.volume = -40;
    h.ainf.pan[0] = -64;
    h.ainf.pan[1] = 63;
    std::vector<uint8_t> v = kdxtest::WriteHeader(h);
    KDXB_HANDLE b = Create(2, 1024, 32, nullptr);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(-128, KDXB_GetDefPan(b, 0));
    ASSERT_EQ((int32_t)v.size(), KDXB_DecodeHeader(b, v.data(), (int32_t)v.size()));
    EXPECT_EQ(KDXB_FMT_KDX, KDXB_GetFormat(b));
    EXPECT_EQ(48000, KDXB_GetSfreq(b));
    EXPECT_EQ(2, KDXB_GetNumChan(b));
    EXPECT_EQ(4, KDXB_GetFmtBps(b));
    EXPECT_EQ(16, KDXB_GetOutBps(b));
    // A block of 18 bytes holds 32 samples: 16 bytes of 4-bit codes and 2 bytes besides.
    EXPECT_EQ(32, KDXB_GetBlkSmpl(b));
    EXPECT_EQ(18, KDXB_GetBlkLen(b));
    EXPECT_EQ(5000, KDXB_GetTotalNumSmpl(b));
    EXPECT_EQ(500, KDXB_GetCof(b));
    EXPECT_EQ(64, KDXB_GetLpInsNsmpl(b));
    EXPECT_EQ(1, KDXB_GetNumLoop(b));
    EXPECT_EQ(100, KDXB_GetLpStartPos(b));
    EXPECT_EQ(2000, KDXB_GetLpStartOfst(b));
    EXPECT_EQ(4000, KDXB_GetLpEndPos(b));
    EXPECT_EQ(30000, KDXB_GetLpEndOfst(b));
    EXPECT_EQ(32, KDXB_GetAinfLen(b));
    EXPECT_EQ(-40, KDXB_GetDefOutVol(b));
    EXPECT_EQ(-64, KDXB_GetDefPan(b, 0));
    EXPECT_EQ(63, KDXB_GetDefPan(b, 1));
    EXPECT_EQ(0x99, KDXB_GetDataId(b)[3]);
    EXPECT_EQ(pcm_.data(), KDXB_GetPcmBuf(b));
    EXPECT_EQ(0, KDXB_GetLpStartOfst(nullptr));

    KDXPD_HANDLE pd = KDXB_GetKdxpd(b);
    // The coefficients go with the cutoff 500 and the rate 48000 checked above. The history values
    // come straight from the header, so decoding does not start from zero.
    EXPECT_EQ(7400, pd->coef1);
    EXPECT_EQ(-3342, pd->coef2);
    int16_t s1[2], s2[2];
    KDXPD_GetDly(pd, s1, s2);
    EXPECT_EQ(11, s1[0]);
    EXPECT_EQ(22, s2[0]);
    EXPECT_EQ(33, s1[1]);
    EXPECT_EQ(44, s2[1]);

    // A next header without AINF block gives the defaults again.
    h.has_ainf = false;
    v = kdxtest::WriteHeader(h);
    ASSERT_GT(KDXB_DecodeHeader(b, v.data(), (int32_t)v.size()), 0);
    EXPECT_EQ(0, KDXB_GetAinfLen(b));
    EXPECT_EQ(-128, KDXB_GetDefPan(b, 1));
    EXPECT_EQ(0, KDXB_GetDataId(b)[3]);
}

// Runs jobs over a ring buffer the way a stream owner does and collects the
// samples of each channel in order.
void DecodeThroughRing(KDXB_HANDLE h, const uint8_t* data, int32_t len, int16_t* buf, int32_t size,
                       int32_t extra, int32_t nch, int32_t total, std::vector<int16_t>* out)
{
    // The write position wraps at size, while a chunk may run on into the extra area. With size
    // 1000 and extra 32 the first job has room for 31 blocks, 992 samples; the next starts at 992
    // with room for 40, writes one block up to 1024, and the position wraps to 24.
    struct Ring {
        int16_t* buf = nullptr;
        int32_t wr = 0, size = 0, extra = 0, total = 0, decoded = 0;
        static int16_t* GetWr(void* obj, int32_t* d, int32_t* a, int32_t* g)
        {
            Ring* r = static_cast<Ring*>(obj);
            *d = r->wr;
            // Free space is the whole ring (the test takes the samples out at
            // once); a chunk may run into the extra area behind the ring.
            *a = std::min(r->size, r->size - r->wr + r->extra);
            *g = r->total - r->decoded;
            return r->buf;
        }
    } ring;
    ring.buf = buf;
    ring.size = size;
    ring.extra = extra;
    ring.total = total;
    // The handle keeps the address of the local ring after this function returns, so it must get
    // another window before it runs again.
    KDXB_EntryGetWrFunc(h, Ring::GetWr, &ring);
    int32_t used = 0;
    // The count is a stop for a decoder that makes no progress; normally the loop ends with a job
    // of 0 samples, once g has come down to 0.
    for (int guard = 0; guard < 10000; guard++) {
        RunJob(h, data + used, len - used);
        ASSERT_EQ(KDXB_STAT_END, KDXB_GetStat(h));
        const int32_t n = KDXB_GetDecNumSmpl(h);
        // Indexing modulo size relies on the handle having copied what it wrote past the ring's
        // end back to its start. The second channel begins size + extra samples after the first.
        for (int32_t c = 0; c < nch; c++)
            for (int32_t i = 0; i < n; i++)
                out[c].push_back(buf[c * (size + extra) + (ring.wr + i) % size]);
        ring.wr = (ring.wr + n) % size;
        ring.decoded += n;
        used += KDXB_GetDecDtLen(h);
        KDXB_Reset(h);
        if (n == 0)
            break;
    }
}

TEST_F(KdxBsc, WholeStreamsDecodeThroughARingToTheEncodersReconstruction)
{
    for (int nch = 1; nch <= 2; nch++) {
        SCOPED_TRACE(nch);
        // 3001 samples are 93 blocks and 25 samples, so the trap cuts the last block.
        const size_t n = 3001;
        kdxtest::Stream s = MakeStream(nch, n, nch == 2 ? 4 : 3);
        KDXB_HANDLE h = Create(2, 1000, 32, nullptr);
        const int32_t hdrlen = KDXB_DecodeHeader(h, s.bytes.data(), (int32_t)s.bytes.size());
        ASSERT_EQ((int32_t)s.hdrlen, hdrlen);
        GuardedBytes data(s.bytes.data() + hdrlen, s.bytes.size() - hdrlen);
        std::vector<int16_t> out[2];
        DecodeThroughRing(h, data.data(), data.len(), pcm_.data(), 1000, 32, nch, (int32_t)n, out);
        for (int c = 0; c < nch; c++) {
            ASSERT_EQ(n, out[c].size());
            EXPECT_EQ(std::vector<int16_t>(s.enc.recon[c].begin(), s.enc.recon[c].begin() + n), out[c]);
        }
        KDXB_Destroy(h);
    }
}

TEST_F(KdxBsc, LastBlockPastTheBufferEndIsCopiedToTheBufferStarts)
{
    kdxtest::Stream s = MakeStream(2, 64);
    Window w;
    KDXB_HANDLE h = Create(2, 118, 32, &w);
    ASSERT_GT(KDXB_DecodeHeader(h, s.bytes.data(), (int32_t)s.bytes.size()), 0);
    // The block covers samples 96 to 127 of a buffer of 118: 22 fit and 10 run past the end, to be
    // copied to the start. Two channels of 18 bytes make 36, and the second channel lies 118 + 32
    // = 150 samples on.
    w.d = 96;
    w.a = 32;
    RunBody(h, s);
    ASSERT_EQ(KDXB_STAT_END, KDXB_GetStat(h));
    EXPECT_EQ(32, KDXB_GetDecNumSmpl(h));
    EXPECT_EQ(36, KDXB_GetDecDtLen(h));
    ASSERT_EQ(1u, w.adds.size());
    EXPECT_EQ(std::make_pair(36, 32), w.adds[0]);
    const int16_t* ch[2] = {pcm_.data(), pcm_.data() + 150};
    for (int c = 0; c < 2; c++) {
        for (int i = 0; i < 22; i++)
            EXPECT_EQ(s.enc.recon[c][i], ch[c][96 + i]) << c << " " << i;
        for (int i = 0; i < 10; i++)
            EXPECT_EQ(s.enc.recon[c][22 + i], ch[c][i]) << c << " " << i;
        EXPECT_EQ(0x7777, ch[c][10]);
    }
}

TEST_F(KdxBsc, TrapLimitCutsTheReportedSamples)
{
    kdxtest::Stream s = MakeStream(1, 320);
    Window w;
    KDXB_HANDLE h = Create(1, 1024, 32, &w);
    ASSERT_GT(KDXB_DecodeHeader(h, s.bytes.data(), (int32_t)s.bytes.size()), 0);
    w.d = 0;
    w.a = 1000;
    // 100 samples to the trap round up to 4 blocks, 128 samples and 72 bytes. All 72 bytes count
    // as used, but only 100 samples are reported; the other 28 are written behind them.
    w.g = 100;
    RunBody(h, s);
    EXPECT_EQ(4, KDXPD_GetNumBlk(KDXB_GetKdxpd(h)));
    EXPECT_EQ(100, KDXB_GetDecNumSmpl(h));
    EXPECT_EQ(72, KDXB_GetDecDtLen(h));
    ASSERT_EQ(1u, w.adds.size());
    EXPECT_EQ(std::make_pair(72, 100), w.adds[0]);
    EXPECT_EQ(s.enc.recon[0][127], pcm_[127]);  // the whole trap block is written
}

TEST_F(KdxBsc, JobCountIsTheSmallestOfInputRoomTrapAndBuffer)
{
    kdxtest::Stream s = MakeStream(1, 32 * 20);
    const int32_t data_len = (int32_t)(s.bytes.size() - s.hdrlen);
    // The count is the smallest of four: len / 18 and a / 32 rounded down, g / 32 and (size - d) /
    // 32 rounded up. 71 bytes give 3 blocks and room for 95 gives 2, while a trap at 65 gives 3
    // and 50 samples before the buffer end give 2. A result below zero becomes 0, and a write
    // position of -1 gives 0 as well.
    const struct {
        int32_t d, a, g, len, size;
        int32_t blocks;
    } cases[] = {
        {0, 1000, 0x1FFFFFFF, 18 * 3 + 17, 1024, 3},  // input: whole blocks only
        {0, 95, 0x1FFFFFFF, data_len, 1024, 2},       // room
        {0, 1000, 64, data_len, 1024, 2},             // trap on a block boundary
        {0, 1000, 65, data_len, 1024, 3},             // trap inside a block
        {50, 1000, 0x1FFFFFFF, data_len, 100, 2},     // buffer: the last block runs on
        {100, 1000, 0x1FFFFFFF, data_len, 100, 0},    // no room left in the buffer
        {150, 1000, 0x1FFFFFFF, data_len, 100, 0},    // write position past the buffer
        {-1, 1000, 0x1FFFFFFF, data_len, 100, 0},     // write position before it
        {0, 1000, 0, data_len, 1024, 0},              // trap reached
        {0, 1000, -5, data_len, 1024, 0},             // trap passed
        {0, 0, 0x1FFFFFFF, data_len, 1024, 0},        // nothing writable
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.d << " " << c.a << " " << c.g << " " << c.len);
        Window w;
        KDXB_HANDLE h = Create(1, c.size, 32, &w);
        ASSERT_GT(KDXB_DecodeHeader(h, s.bytes.data(), (int32_t)s.bytes.size()), 0);
        w.d = c.d;
        w.a = c.a;
        w.g = c.g;
        // Every sample gets its own index, which makes a stray write by a job of 0 blocks visible
        // at its place.
        for (size_t i = 0; i < pcm_.size(); i++)
            pcm_[i] = (int16_t)i;
        GuardedBytes data(s.bytes.data() + s.hdrlen, (size_t)c.len);
        RunJob(h, data.data(), data.len());
        EXPECT_EQ(c.blocks, KDXPD_GetNumBlk(KDXB_GetKdxpd(h)));
        EXPECT_GE(KDXB_GetDecNumSmpl(h), 0);
        EXPECT_EQ(c.blocks * 18, KDXB_GetDecDtLen(h));
        if (c.blocks == 0) {
            for (size_t i = 0; i < pcm_.size(); i++)
                ASSERT_EQ((int16_t)i, pcm_[i]) << i;
        }
        KDXB_Destroy(h);
    }
}

TEST_F(KdxBsc, EndCodeEndsTheJobEarly)
{
    kdxtest::Stream s = MakeStream(1, 64);
    Window w;
    KDXB_HANDLE h = Create(1, 1024, 32, &w);
    ASSERT_GT(KDXB_DecodeHeader(h, s.bytes.data(), (int32_t)s.bytes.size()), 0);
    // There is room for 31 blocks, but the stream has two before its end code. The end code adds
    // neither samples nor used bytes: 2 * 18 = 36.
    w.a = 1000;
    RunBody(h, s);
    EXPECT_EQ(64, KDXB_GetDecNumSmpl(h));
    EXPECT_EQ(36, KDXB_GetDecDtLen(h));
}

TEST_F(KdxBsc, KhxDataNeedsAnAttachedDecoder)
{
    Header hd;
    hd.type = 0x10;
    std::vector<uint8_t> v = kdxtest::WriteHeader(hd);
    KDXB_HANDLE h = Create(2, 1024, 32, nullptr);
    EXPECT_EQ(-1, KDXB_DecodeHeader(h, v.data(), (int32_t)v.size()));
    EXPECT_EQ(1u, err.count("E1060101 KDXB_DecodeHeaderKdx: can't play KHX data by this handle"));
    EXPECT_EQ(1u, err.messages().size());

    // Only lambdas without captures convert to plain function pointers, so what they see goes into
    // statics, which are cleared by hand for a repeated run.
    static KDXB_HANDLE executed;
    static void* fed;
    static int32_t nsmpl;
    static int32_t terms;
    executed = nullptr;
    fed = nullptr;
    nsmpl = 0;
    terms = 0;
    KDXB_EntryKhxFunc([](void*, void* sj) { fed = sj; }, [](void*, int32_t n) { nsmpl = n; },
                      [](KDXB_HANDLE b) { executed = b; }, [](void*) { terms++; });
    int marker = 0;
    KDXB_SetKhxInSj(h, &marker);
    KDXB_KhxTermSupply(h);
    EXPECT_EQ(nullptr, fed);  // nothing attached yet
    EXPECT_EQ(0, terms);

    int khx = 0;
    KDXB_SetKhx(h, &khx);
    EXPECT_EQ((int32_t)v.size(), KDXB_DecodeHeader(h, v.data(), (int32_t)v.size()));
    EXPECT_EQ(KDXB_FMT_KHX, KDXB_GetFormat(h));
    EXPECT_EQ(8, KDXB_GetFmtBps(h));
    EXPECT_EQ(96, KDXB_GetBlkSmpl(h));
    // 192 does not fit a signed byte and reads back as -64.
    EXPECT_EQ((int8_t)192, KDXB_GetBlkLen(h));
    EXPECT_EQ(0, KDXB_GetCof(h));
    v[7] = 2;
    KDXB_DecodeHeader(h, v.data(), (int32_t)v.size());
    EXPECT_EQ((int8_t)128, KDXB_GetBlkLen(h));  // 2 * 192 kept in one byte, read as signed

    KDXB_SetKhxInSj(h, &marker);
    EXPECT_EQ(&marker, fed);
    KDXB_SetKhxDecSmpl(h, 960);
    EXPECT_EQ(960, nsmpl);
    EXPECT_EQ(960, h->khx_decsmpl);
    EXPECT_EQ(10, h->khx_decsmpl96);
    KDXB_KhxTermSupply(h);
    EXPECT_EQ(1, terms);
    // With the KHX format the run is passed on to the entered function, although no job was
    // entered or started.
    KDXB_ExecHndl(h);
    EXPECT_EQ(h, executed);
}

TEST_F(KdxBsc, ResetWorksOnlyFromDecodeEnd)
{
    KDXB_HANDLE h = Create(1, 1024, 32, nullptr);
    // In either state the call changes nothing, so an owner has to wait for KDXB_STAT_END before
    // resetting.
    for (int32_t st : {KDXB_STAT_START, KDXB_STAT_EXEC}) {
        h->stat = st;
        h->def_wrpos = 77;
        KDXB_Reset(h);
        EXPECT_EQ(st, KDXB_GetStat(h));
        EXPECT_EQ(77, h->def_wrpos);
    }
    h->stat = KDXB_STAT_END;
    KDXB_Reset(h);
    EXPECT_EQ(KDXB_STAT_IDLE, KDXB_GetStat(h));
    EXPECT_EQ(0, h->def_wrpos);
}

TEST_F(KdxBsc, StopReturnsToIdleAndClearsTheHistory)
{
    kdxtest::Stream s = MakeStream(1, 64);
    Window w;
    KDXB_HANDLE h = Create(1, 1024, 32, &w);
    KDXB_DecodeHeader(h, s.bytes.data(), (int32_t)s.bytes.size());
    w.a = 1000;
    // Two blocks are decoded first, so that the history holds their last samples and its clearing
    // can be seen. The OR below is 0 only if both values are.
    RunJob(h, s.bytes.data() + s.hdrlen, 36);
    KDXB_Stop(h);
    EXPECT_EQ(KDXB_STAT_IDLE, KDXB_GetStat(h));
    int16_t s1[2], s2[2];
    KDXPD_GetDly(KDXB_GetKdxpd(h), s1, s2);
    EXPECT_EQ(0, s1[0] | s2[0]);
}

TEST_F(KdxBsc, NumChanOfNullReports)
{
    EXPECT_EQ(-1, KDXB_GetNumChan(nullptr));
    EXPECT_EQ(1u, err.count("E2005042701 : NULL pointer is passed."));
}

TEST_F(KdxBsc, DecodeCallbackGetsNewBytesAndPcmBytes)
{
    kdxtest::Stream s = MakeStream(2, 128);
    Window w;
    KDXB_HANDLE h = Create(2, 1024, 32, &w);
    KDXB_SetCbDec(h, Window::CbDec, &w);
    KDXB_DecodeHeader(h, s.bytes.data(), (int32_t)s.bytes.size());
    w.a = 1000;
    w.g = 64;
    RunBody(h, s);
    // A run after the job's end calls back once more, with 0 new bytes but the same PCM size: 64
    // samples * 2 channels * 2 bytes = 256.
    KDXB_ExecHndl(h);
    ASSERT_EQ(2u, w.decs.size());
    EXPECT_EQ(std::make_pair(72, 64 * 2 * 2), w.decs[0]);
    EXPECT_EQ(std::make_pair(0, 64 * 2 * 2), w.decs[1]);
}

TEST_F(KdxBsc, SnapshotRestoresTheHistory)
{
    kdxtest::Stream s = MakeStream(2, 128);
    Window w;
    KDXB_HANDLE h = Create(2, 1024, 32, &w);
    KDXB_DecodeHeader(h, s.bytes.data(), (int32_t)s.bytes.size());
    w.a = 1000;
    w.g = 32;
    RunBody(h, s);
    // The snapshot falls after one block per channel, 2 * 18 = 36 bytes. The second job moves the
    // history on to sample 63; restoring brings back samples 31 and 30, the newest first.
    KDXB_TakeSnapshot(h);
    KDXB_Reset(h);
    RunJob(h, s.bytes.data() + s.hdrlen + 36, 36);
    KDXB_RestoreSnapshot(h);
    int16_t s1[2], s2[2];
    KDXPD_GetDly(KDXB_GetKdxpd(h), s1, s2);
    EXPECT_EQ(s.enc.recon[0][31], s1[0]);
    EXPECT_EQ(s.enc.recon[0][30], s2[0]);
    EXPECT_EQ(s.enc.recon[1][31], s1[1]);
    EXPECT_EQ(s.enc.recon[1][30], s2[1]);
}

TEST_F(KdxBsc, DefaultParametersAndWindow)
{
    KDXB_HANDLE h = Create(2, 512, 32, nullptr);
    KDXB_SetDefFmt(h, 3);
    KDXB_SetDefPrm(h);
    EXPECT_EQ(48000, KDXB_GetSfreq(h));
    EXPECT_EQ(0, KDXB_GetFormat(h));
    EXPECT_EQ(2, KDXB_GetNumChan(h));
    EXPECT_EQ(16, KDXB_GetFmtBps(h));
    EXPECT_EQ(0x7FFFFFFF, KDXB_GetTotalNumSmpl(h));
    EXPECT_EQ(127, KDXB_GetBlkLen(h));
    EXPECT_EQ(1024, KDXB_GetBlkSmpl(h));
    EXPECT_EQ(1, h->hdr_decoded);

    // The default window runs from the default write position to the end.
    kdxtest::Stream s = MakeStream(1, 64);
    // No window function was entered in this test, so the handle uses its own: two blocks move the
    // default write position from 0 to 64.
    KDXB_DecodeHeader(h, s.bytes.data(), (int32_t)s.bytes.size());
    RunJob(h, s.bytes.data() + s.hdrlen, 36);
    EXPECT_EQ(64, KDXB_GetDecNumSmpl(h));
    EXPECT_EQ(64, h->def_nwr);
    EXPECT_EQ(64, h->def_wrpos);
    EXPECT_EQ(s.enc.recon[0][63], pcm_[63]);
}

TEST_F(KdxBsc, HandleTableAndExpansionHandlesRunOut)
{
    std::vector<KDXB_HANDLE> hs;
    for (int i = 0; i < KDXB_MAX_OBJ; i++) {
        hs.push_back(KDXB_Create(1, nullptr, 0, 0));
        ASSERT_NE(nullptr, hs.back());
    }
    EXPECT_EQ(nullptr, KDXB_Create(1, nullptr, 0, 0));
    KDXB_Destroy(hs[3]);
    KDXB_Destroy(nullptr);
    KDXPD_HANDLE taken = KDXPD_Create();  // the freed expansion slot
    ASSERT_NE(nullptr, taken);
    // Each handle also takes an expansion handle. The handle slot is free now but no expansion
    // handle is left, so creation fails and has to leave the slot unused; otherwise the create
    // after KDXPD_Destroy could not return it.
    EXPECT_EQ(nullptr, KDXB_Create(1, nullptr, 0, 0));
    EXPECT_EQ(0, hs[3]->used);
    KDXPD_Destroy(taken);
    EXPECT_EQ(hs[3], KDXB_Create(1, nullptr, 0, 0));
}

TEST_F(KdxBsc, ExecServerRunsEveryUsedHandle)
{
    kdxtest::Stream s = MakeStream(1, 64);
    Window wa, wb;
    std::vector<int16_t> pa(2 * 96, 0), pb(2 * 96, 0);
    KDXB_HANDLE a = KDXB_Create(1, pa.data(), 64, 96);
    KDXB_HANDLE b = KDXB_Create(1, pb.data(), 64, 96);
    for (auto [h, w, p] : {std::tuple{a, &wa, &pa}, std::tuple{b, &wb, &pb}}) {
        w->a = 64;
        KDXB_EntryGetWrFunc(h, Window::GetWr, w);
        KDXB_EntryAddWrFunc(h, Window::AddWr, w);
        KDXB_DecodeHeader(h, s.bytes.data(), (int32_t)s.bytes.size());
        KDXB_EntryData(h, s.bytes.data() + s.hdrlen, 36);
        KDXB_Start(h);
    }
    KDXB_ExecServer();
    EXPECT_EQ(KDXB_STAT_END, KDXB_GetStat(a));
    EXPECT_EQ(KDXB_STAT_END, KDXB_GetStat(b));
    EXPECT_EQ(pa, pb);
    EXPECT_EQ(s.enc.recon[0][40], pa[40]);
}

TEST_F(KdxBsc, UnknownOrShortInputIsRefusedOrWaitedFor)
{
    KDXB_HANDLE h = Create(2, 1024, 32, nullptr);
    const uint8_t unknown[16] = {'A', 'B', 'C', 'D', 0, 0, 0, 0, 'E', 'F', 'G', 'H'};
    EXPECT_EQ(-1, KDXB_DecodeHeader(h, unknown, 16));
    // Too few bytes mean wait (0), not refusal (-1), and neither answer leaves an error message.
    EXPECT_EQ(0, KDXB_DecodeHeader(h, unknown, 11));
    EXPECT_EQ(0, KDXB_DecodeHeader(h, unknown, 1));
    EXPECT_TRUE(err.messages().empty());
}

// Headers the block decoders cannot follow are refused instead of decoded
// with a wrong block size or channel count.
TEST_F(KdxBsc, HeadersBeyondTheDecodersLayoutAreRefused)
{
    // at is the offset of the changed header byte: 5 block length, 6 bits per sample, 7 channel
    // count. The last case is a valid stereo header, refused because the handle was created for
    // one channel.
    const struct {
        const char* what;
        int at;
        uint8_t value;
        int32_t create_nch;
    } cases[] = {
        {"36-byte blocks", 5, 36, 2}, {"9-byte blocks", 5, 9, 2},  {"8 bits", 6, 8, 2},
        {"0 bits", 6, 0, 2},          {"0 channels", 7, 0, 2},     {"3 channels", 7, 3, 2},
        {"stereo on a mono handle", 7, 2, 1},
    };
    kdxtest::Stream good = MakeStream(1, 64);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> v = kdxtest::WriteHeader(Header{});
        v[c.at] = c.value;
        Window w;
        KDXB_HANDLE h = Create(c.create_nch, 1024, 32, &w);
        ASSERT_GT(KDXB_DecodeHeader(h, good.bytes.data(), (int32_t)good.bytes.size()), 0);
        EXPECT_EQ(-1, KDXB_DecodeHeader(h, v.data(), (int32_t)v.size()));
        // An owner that runs a job all the same gets at most the whole
        // 18-byte blocks of what it entered.
        w.a = 1000;
        // 40 bytes hold two blocks of 18 and 4 bytes left over, hence the limit of 36.
        GuardedBytes data(good.bytes.data() + good.hdrlen, 40);
        RunJob(h, data.data(), data.len());
        EXPECT_LE(KDXB_GetDecDtLen(h), 36);
        KDXB_Destroy(h);
    }
}

TEST_F(KdxBsc, TruncatedHeadersWaitAndAreNeverReadPastTheirEnd)
{
    Header hd;
    hd.version = 4;
    hd.nch = 2;
    hd.loops.push_back({0, 1, 10, 20, 30, 40});
    hd.has_ainf = true;
    std::vector<uint8_t> v = kdxtest::WriteHeader(hd);
    KDXB_HANDLE h = Create(2, 1024, 32, nullptr);
    // From 32 bytes on the full length is returned even while the loop or AINF part is still cut
    // off. The checks after the loop see the state left by the last round, which has the whole
    // header.
    for (size_t len = 0; len <= v.size(); len++) {
        GuardedBytes g(v, len);
        const int32_t r = KDXB_DecodeHeader(h, g.data(), g.len());
        // Either wait (0) or a header length; a length beyond the bytes at
        // hand tells the owner to wait for the rest.
        if (len < 32)
            EXPECT_EQ(0, r) << len;
        else
            EXPECT_EQ((int32_t)v.size(), r) << len;
    }
    EXPECT_EQ(1, KDXB_GetNumLoop(h));
    EXPECT_EQ(32, KDXB_GetAinfLen(h));
}

TEST_F(KdxBsc, HeaderOffsetPastTheBufferIsAnswered)
{
    std::vector<uint8_t> v = kdxtest::WriteHeader(Header{});
    // Bytes 2 and 3 form N, high byte first: 0x7FF0 = 32752, and the header length is N + 4. That
    // lies past the bytes at hand, so no loops are read. With 0xFF below, N is 0xFFF0, or -16 as a
    // signed number.
    v[2] = 0x7F;
    v[3] = 0xF0;  // N = 32752
    GuardedBytes g(v, v.size());
    KDXB_HANDLE h = Create(1, 1024, 32, nullptr);
    EXPECT_EQ(32752 + 4, KDXB_DecodeHeader(h, g.data(), g.len()));
    EXPECT_EQ(0, KDXB_GetNumLoop(h));
    v[2] = 0xFF;  // negative as a signed offset: never complete
    GuardedBytes g2(v, v.size());
    EXPECT_EQ(0, KDXB_DecodeHeader(h, g2.data(), g2.len()));
}

}  // namespace
