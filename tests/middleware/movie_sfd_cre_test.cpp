// Stream probe over streams the tests assemble (mpeg2enc and mplex output,
// SFD streams from the test writer, hand-made audio frames), the SFD header
// handling of a handle, seek records and the I-picture start.
#include <gtest/gtest.h>

#include <random>

#include "middleware/movie/sfd_cre.h"
#include "middleware/movie/sfd_exe.h"
#include "middleware/movie/sfd_hds.h"
#include "middleware/movie/sfd_see.h"
#include "middleware/mpeg/mps.h"
#include "tests/common/test_env.h"
#include "tests/middleware/movie_mplex_stream.h"
#include "tests/middleware/movie_sfd_test_helpers.h"
#include "tests/middleware/movie_sfd_writer.h"
#include "tests/middleware/mpeg_mpv_helpers.h"

using namespace sfdtest;
using sfdw::Bytes;

namespace {

// The mux rate counts in units of 50 bytes per second, so 1000 stands for 50000 bytes per second.
constexpr uint32_t kMux = 1000;

using mplextest::Encoded;

// A video stream of drawn pictures and its mplex system stream, made once.
const Encoded& encoded()
{
    // A function static: the external tools run once, on first use. The result is shared and
    // constant, so a test that wants to damage the data works on a copy.
    static Encoded e = mplextest::encode(96, 64, 12);
    return e;
}

// A byte rate of 0 stands for a header without a rate of its own, which makes the probe fall back
// on the mux rate.
sfdw::Header V2Header(uint32_t byte_rate)
{
    return sfdw::sampleHeader(kMux, byte_rate);
}

// Header pack, then audio packets carrying a KDX header and frames.
Bytes SfdStream(uint32_t byte_rate, int nch = 2, uint32_t rate = 48000)
{
    Bytes s = sfdw::writeHeader(V2Header(byte_rate), sfdw::sampleStreams());
    Bytes kdx = sfdw::kdxHeader(nch, rate);
    // Adds 7200 zero bytes behind the KDX header as frame data, enough to spread the audio over
    // several packets.
    kdx.resize(kdx.size() + 18 * 2 * 200, 0);
    sfdw::append(s, sfdw::writePackets(0xC0, kdx, kMux));
    return s;
}

class SfdCre : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(0, MPS_Init(4, work_.data())); }
    void TearDown() override { MPS_Finish(); }

    static SfdCreInf Probe(const Bytes& b)
    {
        // The probe runs on a guarded copy of the bytes, so a read beyond the data shows up in
        // every test that uses this helper.
        mpvtest::GuardedBuffer g(b);
        SfdCreInf inf;
        // Filled with a pattern first, so a field that the probe forgets to set doesn't pass as 0.
        memset(&inf, 0x5A, sizeof(inf));
        EXPECT_EQ(0, SFD_AnalyCreInf(g.data(), g.size(), &inf));
        EXPECT_EQ(0, inf.zero[0]);
        EXPECT_EQ(0, inf.reserved[3]);
        return inf;
    }

    // The size is asked for in bytes and held in 32-bit words. The extra word covers a size that
    // isn't a multiple of 4.
    std::vector<uint32_t> work_ = std::vector<uint32_t>(MPS_CalcWorkSize(4) / 4 + 1);
};

TEST_F(SfdCre, RegularSfdStreamGivesPackIntervalMuxRateHeaderValuesAndKdx)
{
    SfdCreInf inf = Probe(SfdStream(0, 2, 48000));
    EXPECT_EQ(1, inf.valid);
    EXPECT_EQ(1, inf.playable);
    EXPECT_EQ(2048, inf.pack_intvl);
    EXPECT_EQ((int32_t)kMux * 50, inf.byte_rate);
    EXPECT_EQ(320, inf.width);
    EXPECT_EQ(240, inf.height);
    EXPECT_EQ(23976, inf.pic_rate);
    EXPECT_EQ(&SFD_tr_sd_mps, inf.sd);
    EXPECT_EQ(&SFD_tr_vd_mpv, inf.vd);
    EXPECT_EQ(&SFD_tr_ad_kdxt, inf.ad);
    EXPECT_EQ(2, inf.nch & 0xFF);
    EXPECT_EQ(48000, inf.sfreq);

    // A header's own positive byte rate replaces the mux rate.
    EXPECT_EQ(77777, Probe(SfdStream(77777)).byte_rate);
}

TEST_F(SfdCre, MplexStreamGivesItsPackIntervalAndSequenceHeader)
{
    const Encoded& e = encoded();
    ASSERT_FALSE(e.mpg.empty()) << "mpeg2enc or mplex failed";
    SfdCreInf inf = Probe(e.mpg);
    const uint8_t* p = e.mpg.data();
    ASSERT_EQ(MPS_DELIM_PACK, MPS_CheckDelim(p));
    // The 22-bit mux rate of an MPEG-1 pack header sits in bytes 9 to 11: 7 bits after a marker
    // bit, then 8, then 7 before the last marker bit.
    int32_t mux = ((p[9] & 0x7F) << 15) | (p[10] << 7) | (p[11] >> 1);
    EXPECT_GT(inf.pack_intvl, 0);
    EXPECT_EQ(mux * 50, inf.byte_rate);
    EXPECT_EQ(96, inf.width);
    EXPECT_EQ(64, inf.height);
    // Picture rates are given in thousandths, so 25 pictures per second read 25000 and the 23976
    // of the SFD sample means 23.976.
    EXPECT_EQ(25000, inf.pic_rate);
    EXPECT_GT(inf.vbv_size, 0);
    EXPECT_EQ(1, inf.valid);
    EXPECT_EQ(1, inf.playable);
    EXPECT_EQ(&SFD_tr_sd_mps, inf.sd);
    EXPECT_EQ(nullptr, inf.ad);
}

TEST_F(SfdCre, FirstPackNotAtTheStartIsValidButNotPlayable)
{
    // The bytes in front contain no start code. The pack behind them is found, but the interval is
    // set to -1 and the sizes and decoders are left empty.
    Bytes b(100, 0x11);
    sfdw::append(b, SfdStream(0));
    SfdCreInf inf = Probe(b);
    EXPECT_EQ(-1, inf.pack_intvl);
    EXPECT_EQ(1, inf.valid);
    EXPECT_EQ(0, inf.playable);
    EXPECT_EQ(nullptr, inf.sd);
    EXPECT_EQ(0, inf.width);
}

TEST_F(SfdCre, RawVideoGivesOnlyTheVideoDecoderWithItsSizeAndRates)
{
    const Encoded& e = encoded();
    ASSERT_FALSE(e.m1v.empty());
    SfdCreInf inf = Probe(e.m1v);
    // 0 means that there are no packs at all, unlike the -1 for a pack that isn't at the start.
    EXPECT_EQ(0, inf.pack_intvl);
    EXPECT_EQ(nullptr, inf.sd);
    EXPECT_EQ(&SFD_tr_vd_mpv, inf.vd);
    EXPECT_EQ(nullptr, inf.ad);
    EXPECT_EQ(96, inf.width);
    EXPECT_EQ(64, inf.height);
    EXPECT_EQ(25000, inf.pic_rate);
    const uint8_t* q = e.m1v.data();
    // The 18-bit rate of the sequence header counts in units of 400 bits, which are 50 bytes per
    // second.
    int32_t bitrate = (q[8] << 10) | (q[9] << 2) | (q[10] >> 6);
    EXPECT_EQ(bitrate * 50, inf.byte_rate);
    // The buffer size is a 10-bit field split over bytes 10 and 11, with a marker bit in front of
    // it. Its unit is 2048 bytes.
    EXPECT_EQ((((q[10] & 0x1F) << 5) | (q[11] >> 3)) * 2048, inf.vbv_size);
    EXPECT_EQ(1, inf.valid);
    EXPECT_EQ(1, inf.playable);
}

TEST_F(SfdCre, SequenceHeadersWithBadFieldsAreSkipped)
{
    const Encoded& e = encoded();
    ASSERT_FALSE(e.m1v.empty());
    Bytes b = e.m1v;
    // The first 12 bytes hold the fixed fields of the sequence header, which is enough to test a
    // header on its own.
    Bytes bad(b.begin(), b.begin() + 12);
    bad[7] &= 0x0F;  // aspect ratio 0
    Bytes both = bad;
    // A bad header in front must not end the search: the good one behind it still gives the width
    // of 96.
    sfdw::append(both, b);
    EXPECT_EQ(96, Probe(both).width);
    EXPECT_EQ(0, Probe(bad).valid);
    Bytes cut(b.begin(), b.begin() + 11);  // a header cut by the end of the data
    EXPECT_EQ(0, Probe(cut).valid);
}

// MPEG-1 audio frames: layer II, 160 kbit/s, 44.1 kHz, the given mode.
Bytes MpaFrames(uint8_t mode, uint8_t rate_idx = 9)
{
    // Four zero bytes come before the frame, so the sync word has to be searched for.
    Bytes b(4, 0x00);
    // The bytes are the sync word with MPEG-1 layer II, then the bit rate index in the high nibble
    // with sampling index 0 for 44.1 kHz, then the mode in the top two bits. Index 9 is 160
    // kbit/s.
    sfdw::append(b, Bytes{0xFF, 0xFD, (uint8_t)(rate_idx << 4), (uint8_t)(mode << 6)});
    b.resize(600, 0);
    return b;
}

TEST_F(SfdCre, MpegAudioGivesChannelsAndRateButIsNotValid)
{
    for (uint8_t mode : {0, 1, 2, 3}) {
        SfdCreInf inf = Probe(MpaFrames(mode));
        EXPECT_EQ(0, inf.valid);
        EXPECT_EQ(0, inf.playable);
        // Mode 3 is single channel. The other three modes are variants with two channels.
        EXPECT_EQ(mode == 3 ? 1 : 2, inf.nch);
        EXPECT_EQ(44100, inf.sfreq);
        EXPECT_EQ(nullptr, inf.ad);
    }
    Bytes f = MpaFrames(0);
    // A layer II frame has 1152 samples, so its size is 160 x 1152 x 1000 / (44100 x 8) = 522
    // bytes, rounded down.
    EXPECT_EQ(160 * 1152 * 1000 / (44100 * 8), SFCRE_AnalyAauSiz(f.data(), f.size()));
    EXPECT_EQ(160000, SFCRE_AnalyMpaBitrate(f.data(), f.size()));
    // Index 0 is the free format, whose rate the frame header doesn't tell, so size and rate both
    // come back as -1. Index 15 below is forbidden, and no sampling rate is taken from such a
    // frame.
    Bytes free_rate = MpaFrames(0, 0);
    EXPECT_EQ(-1, SFCRE_AnalyAauSiz(free_rate.data(), free_rate.size()));
    EXPECT_EQ(-1, SFCRE_AnalyMpaBitrate(free_rate.data(), free_rate.size()));
    Bytes bad = MpaFrames(0, 15);
    EXPECT_EQ(-1, SFCRE_AnalyAauSiz(bad.data(), bad.size()));
    EXPECT_EQ(0, Probe(bad).sfreq);
}

TEST_F(SfdCre, KdxHeaderAtAnOddOffsetIsFound)
{
    // The offsets cover even and odd positions, so the search can't rely on the header being
    // aligned.
    for (int ofs : {0, 1, 2, 3, 5, 11}) {
        SCOPED_TRACE(ofs);
        Bytes b(ofs, 0x07);
        sfdw::append(b, sfdw::kdxHeader(6, 32000));
        b.resize(b.size() + 100, 0);
        SfdCreInf inf = Probe(b);
        EXPECT_EQ(&SFD_tr_ad_kdxt, inf.ad);
        EXPECT_EQ(6, inf.nch);
        EXPECT_EQ(32000, inf.sfreq);
        EXPECT_EQ(1, inf.valid);
        EXPECT_EQ(1, inf.playable);
    }
    // A header cut to 287 bytes is not accepted, although its beginning is intact.
    Bytes shortHdr = sfdw::kdxHeader(2, 44100);
    shortHdr.resize(287);
    EXPECT_EQ(nullptr, Probe(shortHdr).ad);
}

TEST_F(SfdCre, ArbitraryBytesNeverReadOutsideTheData)
{
    // The fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 rng(65);
    Bytes base = SfdStream(0);
    for (int round = 0; round < 60; round++) {
        Bytes b = base;
        // Cutting the stream at a random length, possibly 0, places the end in the middle of packs
        // and headers. The 40 changed bytes then damage fields whose surroundings are still well
        // formed.
        b.resize(rng() % b.size());
        for (int i = 0; i < 40; i++)
            if (!b.empty())
                b[rng() % b.size()] = (uint8_t)rng();
        Probe(b);
        Bytes r(rng() % 5000);
        for (auto& x : r)
            x = (uint8_t)(rng() % 4 == 0 ? 0 : rng());  // many zeros: many start-code prefixes
        Probe(r);
    }
    SfdCreInf inf;
    // Without data the call still returns 0, but the record is marked as not valid.
    EXPECT_EQ(0, SFD_AnalyCreInf(nullptr, 10, &inf));
    EXPECT_EQ(0, inf.valid);
}

// The header pack's payload as the demultiplexer hands it over.
struct Pack {
    explicit Pack(const Bytes& b) : g(b) {}
    // The payload starts after 18 bytes: 12 for the pack header and 6 for the start code and
    // length of the packet.
    const char* payload() const { return (const char*)g.data() + 18; }
    int32_t len() const { return g.size() - 18; }
    mpvtest::GuardedBuffer g;
};

struct HdrLog {
    std::vector<int32_t> lens;
    std::vector<uint8_t> first;
    static void fn(void* obj, const char* hdr, int32_t len)
    {
        auto* log = static_cast<HdrLog*>(obj);
        log->lens.push_back(len);
        // The fourth byte completes the start code. 0xBA is a pack, so the callback gets the
        // header from the pack start and not from the payload.
        log->first.push_back((uint8_t)hdr[3]);
    }
};

class SfdHds : public SfdLibTest {};

TEST_F(SfdHds, FirstHeaderIsKeptAndLaterOnesOnlyReachTheCallback)
{
    SFD_HANDLE hn = Create(kFull);
    HdrLog log;
    SFD_SetSfdHeaderFn(hn, HdrLog::fn, &log);
    SfdSeekRec seek;
    SFD_InitSeek(&seek, 1);
    SFD_EntrySeek(hn, &seek);

    Pack first(sfdw::writeHeader(V2Header(5000), sfdw::sampleStreams()));
    auto h2 = V2Header(9000);
    // A different frame count and byte rate make it visible if the second header replaced the
    // first.
    h2.max_frm = 999;
    Pack second(sfdw::writeHeader(h2, sfdw::sampleStreams()));
    int32_t done = -1;
    EXPECT_EQ(0, SFHDS_SetHdr(hn, 1, first.payload(), first.len(), &done)) << "private stream 1 is not looked at";
    EXPECT_EQ(0, done);
    EXPECT_EQ(1, SFHDS_SetHdr(hn, 2, first.payload(), first.len(), &done));
    EXPECT_EQ(1, done);
    // The return value says that the payload was a header, the flag that it was taken over. The
    // second header is recognised and passed to the callback, but not kept.
    EXPECT_EQ(1, SFHDS_SetHdr(hn, 2, second.payload(), second.len(), &done));
    EXPECT_EQ(0, done);
    EXPECT_EQ((std::vector<int32_t>{2048, 2048}), log.lens);
    EXPECT_EQ((std::vector<uint8_t>{0xBA, 0xBA}), log.first);

    const SfdFhd& f = hn->fhd;
    EXPECT_EQ(1, f.processed);
    EXPECT_EQ(2, f.ver_major);
    EXPECT_EQ(30, f.ver_minor);
    EXPECT_EQ(5000, f.byte_rate);
    EXPECT_EQ(300, f.max_frm);
    EXPECT_EQ(2048, f.hdr_size);
    EXPECT_EQ(2, f.pketlen_size);
    EXPECT_EQ(0xC0, f.aud_stmid);
    EXPECT_EQ(0xE0, f.vid_stmid);
    EXPECT_EQ(0, f.stm_bd);
    EXPECT_EQ(1, f.aud_codec);
    EXPECT_EQ(-1, f.aud_layer);
    EXPECT_EQ(2, f.aud_nch);
    EXPECT_EQ(44100, f.aud_sfreq);
    EXPECT_EQ(1, f.vid_codec);
    EXPECT_EQ(320, f.width);
    EXPECT_EQ(240, f.height);
    EXPECT_EQ(23976, f.pic_rate);
    EXPECT_EQ(1, f.ftr_valid);
    EXPECT_EQ(5, f.col_type);
    EXPECT_EQ(2048, f.hdr_len);
    EXPECT_EQ(1, hn->mvinf.nstm_audio);
    EXPECT_EQ(1, hn->mvinf.nstm_video);
    EXPECT_EQ(0, hn->mvinf.nstm_private);
    // Major times 100 plus minor: 2 x 100 + 30.
    EXPECT_EQ(230, SFHDS_GetMuxVerNum(hn));
    EXPECT_EQ(5, SFHDS_GetColType(hn));
    EXPECT_EQ(300, seek.fhd.max_frm) << "copied into the entered seek record";
    const char* data = nullptr;
    int32_t len = 0;
    SFD_GetSfdHeader(hn, &data, &len);
    EXPECT_EQ(2048, len);
    // The stored copy starts at the pack, 18 bytes before the payload pointer that was handed in.
    EXPECT_EQ(0, memcmp(data, first.g.data(), 2048));

    // A stop forgets the header; the seek record brings it back.
    SFD_Stop(hn);
    hn->stat = SFD_STAT_PREP;
    SFD_Stop(hn);
    EXPECT_EQ(0, hn->fhd.processed);
    EXPECT_EQ(0, SFHDS_GetMuxVerNum(hn));
    EXPECT_EQ(-1, SFHDS_GetColType(hn));
    EXPECT_EQ(0, SFHDS_ReprocessHdr(hn));
    EXPECT_EQ(300, hn->fhd.max_frm);
}

TEST_F(SfdHds, PayloadsThatAreNotAHeaderPackChangeNothing)
{
    SFD_HANDLE hn = Create(kFull);
    Bytes b = sfdw::writeHeader(V2Header(5000), sfdw::sampleStreams());
    // Byte 15 is the stream number in the packet start code behind the 12-byte pack header.
    b[15] = 0xBD;  // private stream 1 packet start
    Pack notBf(b);
    int32_t done;
    EXPECT_EQ(0, SFHDS_SetHdr(hn, 2, notBf.payload(), notBf.len(), &done));
    Bytes c = sfdw::writeHeader(V2Header(5000), sfdw::sampleStreams());
    c[40] = 'x';  // no mark
    Pack noMark(c);
    EXPECT_EQ(0, SFHDS_SetHdr(hn, 2, noMark.payload(), noMark.len(), &done));
    Pack cut(sfdw::writeHeader(V2Header(5000), sfdw::sampleStreams()));
    EXPECT_EQ(0, SFHDS_SetHdr(hn, 2, cut.payload(), cut.len() - 1, &done)) << "2047 bytes are not analysed";
    EXPECT_EQ(0, hn->fhd.processed);
    EXPECT_EQ(-1, hn->mvinf.nstm_audio);
    SfdFhd f;
    SFHDS_InitFhd(&f);
    // The record claims just 100 bytes of header, so processing fails with an error and leaves it
    // marked as not processed.
    f.hdr_len = 100;
    EXPECT_EQ((int32_t)0xFF000232u, SFHDS_ProcessHdr(&f));
    EXPECT_EQ(0, f.processed);
}

TEST_F(SfdHds, OldMuxVersionsKeepANegativeByteRate)
{
    // The last two rows differ only in the tool string. It alone decides whether the rate of 5000
    // comes out negated.
    struct Case {
        int version;
        std::string tool;
        int major, minor;
        int32_t want;
    } cases[] = {
        {1, "Ver.1.09", 1, 9, -1},       // version 1 below 1.10 has no rate: the failure mark
        {2, "Ver.1.05", 2, 10, -5000},   // read, and negated
        {2, "Ver.1.10", 2, 10, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        sfdw::Header h = V2Header(5000);
        h.version = c.version;
        h.toolinf = c.tool;
        h.ver_major = c.major;
        h.ver_minor = c.minor;
        Bytes b = sfdw::writeHeader(h, sfdw::sampleStreams());
        SfdFhd f;
        SFHDS_InitFhd(&f);
        f.hdr_len = 2048;
        // The pack is placed in the record directly, so the analysis runs without a handle or the
        // packet checks.
        memcpy(f.hdr, b.data(), 2048);
        ASSERT_EQ(0, SFHDS_ProcessHdr(&f));
        EXPECT_EQ(c.want, f.byte_rate);
    }
}

class SfdSee : public SfdLibTest {};

TEST_F(SfdSee, HeadAnalysisTakesTheRateAndConversionsUseIt)
{
    SFD_HANDLE hn = Create(kFull);
    SfdSeekRec rec;
    SFD_InitSeek(&rec, 1);
    EXPECT_EQ(-1, rec.seek_pos);
    EXPECT_EQ(-8, rec.tot_count);
    int32_t flag = -1, pos = -1, c = -1, t = -1;
    EXPECT_EQ(0, SFD_IsSeekAble(hn, &flag));
    EXPECT_EQ(0, flag);
    ASSERT_EQ(0, SFD_EntrySeek(hn, &rec));
    // Chosen to divide evenly: 201800 / 2018 x 2048 = 204800. The header's own rate of -1 below
    // counts as unknown.
    rec.mps.rate = 201800;
    rec.fhd.processed = 1;
    rec.fhd.ver_major = 1;
    rec.fhd.ver_minor = 7;
    rec.fhd.byte_rate = -1;

    SFSEE_ExecServer(hn);
    EXPECT_EQ(0, rec.done) << "waits for the units' header information";
    rec.vid.valid = 1;
    rec.aud.valid = 1;
    SFSEE_ExecServer(hn);
    EXPECT_EQ(1, rec.done);
    EXPECT_EQ(1, rec.mps.valid);
    EXPECT_EQ(204800, rec.anly_rate) << "old muxers: rate x 2048 / 2018";
    EXPECT_EQ(204800, rec.eff_rate);
    SFD_IsHeadAnalyEnd(hn, &flag);
    EXPECT_EQ(1, flag);
    SFD_IsSeekAble(hn, &flag);
    EXPECT_EQ(1, flag);
    // Position is time times rate: 3/2 s x 204800 = 307200. The other way round, 409600 / 204800
    // is 2 s, given as 2000 in units of 1/1000.
    SFD_CnvTimeToPos(hn, 3, 2, &pos);
    EXPECT_EQ(307200, pos);
    SFD_CnvPosToTime(hn, 409600, &c, &t);
    EXPECT_EQ(2000, c);
    EXPECT_EQ(1000, t);

    // Caller values take precedence in their order.
    SFD_SetFileSize(hn, 1000000);
    // File size and total time give a rate of 1000000 / 10 = 100000, which replaces the analysed
    // one. An explicit byte rate then wins over both.
    SFD_SetTotTime(hn, 10, 1);
    EXPECT_EQ(100000, rec.eff_rate);
    SFD_SetByteRate(hn, 123);
    EXPECT_EQ(123, rec.eff_rate);
    static const int32_t table[2] = {0, 0};
    SFD_SetSeekPosTbl(hn, table);
    SFD_CnvTimeToPos(hn, 3, 2, &pos);
    EXPECT_EQ(0, pos) << "a position table answers no position";
    SFD_CnvPosToTime(hn, 409600, &c, &t);
    EXPECT_EQ(0, c);
    EXPECT_EQ(1000, t);
}

TEST_F(SfdSee, HeaderRateAndDataStart)
{
    // Slot 3 is left out here, so the analysis finishes with the video information alone and
    // doesn't wait for audio.
    SFD_HANDLE hn = Create(Slots{0, 1, 2, 6});
    SfdSeekRec rec;
    SFD_InitSeek(&rec, 1);
    SFD_EntrySeek(hn, &rec);
    rec.vid.valid = 1;
    rec.fhd.processed = 1;
    rec.fhd.ver_major = 2;
    rec.fhd.ver_minor = 30;
    rec.fhd.byte_rate = 150000;
    rec.fhd.maxlen_vid = 20000;
    SFD_SetFileSize(hn, 5000000);
    SFSEE_ExecServer(hn);
    // 5000000 x 1000 / 20000 = 250000. This is preferred to the 150000 that the header states.
    EXPECT_EQ(250000, rec.anly_rate) << "file size x 1000 / longest video length";
    EXPECT_EQ(0, rec.data_start);
    // The data start stays 0 until the demultiplexer has a stream position to give.
    hn->tr[SFD_TRSLOT_DEMUX].stm_pos = 4100;
    SFSEE_ExecServer(hn);
    EXPECT_EQ(4100, rec.data_start);
    hn->tim.vtime[2].time = 900;
    hn->tim.vtime[2].tunit = 30;
    SFSEE_ExecServer(hn);
    EXPECT_EQ(900, rec.pb_count);
    EXPECT_EQ(30, rec.pb_ticks);
    // The first call fixes the pair. The second, with opposite values, must not change it.
    SFSEE_FixAvPlay(hn, 1, 0);
    SFSEE_FixAvPlay(hn, 0, 1);
    EXPECT_EQ(1, rec.vplay);
    EXPECT_EQ(0, rec.aplay);
}

TEST_F(SfdSee, SeekRebuildsTheHandleAndTellsEveryUnit)
{
    SFD_HANDLE hn = Create(kFull);
    const int32_t target[3] = {7, 1000, 3};
    // Removes the calls made while the handle was created, so the create calls found later belong
    // to the rebuild by the seek.
    g_calls.clear();
    EXPECT_EQ(0, SFD_Seek(hn, target));
    EXPECT_TRUE(g_calls.empty()) << "nothing without a seek record";
    SfdSeekRec rec;
    SFD_InitSeek(&rec, 1);
    SFD_EntrySeek(hn, &rec);
    // Set in the record, not in the handle. After the rebuild the audio condition must be 0 while
    // video stays at 1.
    rec.aplay = 0;
    SFD_StartHeadAnaly(hn);
    EXPECT_EQ(1, hn->cond[SFD_COND_HEAD_ANALY]);
    EXPECT_EQ(SFD_STAT_PREPEND, hn->reqstat);
    // The state is set by hand, since no server runs here to carry out the request made above.
    hn->stat = SFD_STAT_PREPEND;
    EXPECT_EQ(0, SFD_Seek(hn, target));
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 6, 7, 8}), CallsOf(SFD_TROP_CREATE));
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 6, 7, 8}), CallsOf(SFD_TROP_SEEK));
    EXPECT_EQ(&rec, hn->seek) << "the record stays entered across the rebuild";
    EXPECT_EQ(0, hn->cond[SFD_COND_HEAD_ANALY]);
    EXPECT_EQ(1, hn->cond[SFD_COND_VPLAY]);
    EXPECT_EQ(0, hn->cond[SFD_COND_APLAY]);
    EXPECT_EQ(1000, hn->seek_tgt[1]);
}

TEST_F(SfdSee, IPictureStartSkipsPicturesOfTheSameBlock)
{
    SFD_HANDLE hn = Create(kFull);
    // (byte offset, picture number)
    static const int32_t table[] = {0, 0, 1000, 12, 2048, 24, 2500, 36, 3000, 48};
    // Entry 4 is at offset 3000, in the block that starts at 2048. Reading starts at the block, so
    // the pictures of entries 2 and 3, at 2048 and 2500, come first and must be skipped: nskip is
    // 2.
    ASSERT_EQ(0, SFD_SetIpicturePara(hn, 4, 3, table, 5, 2048));
    EXPECT_EQ(1, hn->ipic.active);
    EXPECT_EQ(2, hn->ipic.nskip);
    std::vector<int32_t> decisions;
    int32_t active;
    for (int i = 0; i < 7; i++) {
        // The decision depends on the pictures skipped and decoded so far, so the loop has to
        // count them as the player would. Two are skipped, three are decoded as the third argument
        // asks, then skipping starts again.
        int32_t skip = SFSEEKI_IsSkip(hn, &active);
        decisions.push_back(skip);
        (skip ? hn->plyinf.nskip : hn->plyinf.ndec)++;
    }
    EXPECT_EQ((std::vector<int32_t>{1, 1, 0, 0, 0, 1, 1}), decisions);
    EXPECT_EQ(1, active);

    ASSERT_EQ(0, SFD_SetIpicturePara(hn, 4, 3, table, 5, 1));
    EXPECT_EQ(0, hn->ipic.nskip) << "no alignment, no skipping";
    // With five entries the last start is 4. The refused call also switches off the I-picture
    // start left active by the previous one.
    EXPECT_EQ(-1, SFD_SetIpicturePara(hn, 5, 3, table, 5, 2048)) << "a start beyond the table";
    EXPECT_EQ(0, hn->ipic.active);
    // Without a table the call succeeds but leaves the mode off, so no picture is skipped.
    ASSERT_EQ(0, SFD_SetIpicturePara(hn, 0, 3, nullptr, 0, 2048));
    EXPECT_EQ(0, SFSEEKI_IsSkip(hn, &active));
    EXPECT_EQ(0, active);
}

}  // namespace
