// Demultiplexer unit over mplex system streams and SFD streams from the test
// writer: elementary streams and time stamps, user channels and element
// joints, channel switching, waiting, end codes, skipping, preparation, unit
// errors and corrupt streams; memory input and user output units.
#include <gtest/gtest.h>

#include <random>

#include "middleware/movie/sfd_hds.h"
#include "middleware/movie/sfd_see.h"
#include "tests/middleware/movie_mplex_stream.h"
#include "tests/middleware/movie_mps_harness.h"
#include "tests/middleware/movie_sfd_writer.h"

using mpsharness::Harness;
using mpsharness::JointSink;
using sfdw::Bytes;

namespace {

constexpr uint32_t kMux = 1000;

// One packet: start code, length, and for streams other than padding and
// private stream 2 the 0x0F marker or a 5-byte PTS.
Bytes Packet(uint8_t id, const Bytes& payload, int64_t pts = -1)
{
    // These two stream kinds carry neither the marker nor a PTS, so a pts passed with them is
    // ignored.
    const bool plain = id == 0xBF || id == 0xBE;
    Bytes p = {0x00, 0x00, 0x01, id, 0, 0};
    if (!plain && pts < 0) {
        p.push_back(0x0F);
    } else if (!plain) {
        uint64_t v = (uint64_t)pts;
        // The 33-bit PTS is spread over five bytes as 3, 8, 7, 8 and 7 bits, with a marker bit of
        // 1 ending the first, third and fifth. A PTS of 3003 becomes 21 00 01 17 77.
        p.push_back((uint8_t)(0x21 | ((v >> 29) & 0x0E)));
        p.push_back((uint8_t)(v >> 22));
        p.push_back((uint8_t)(((v >> 14) & 0xFE) | 1));
        p.push_back((uint8_t)(v >> 7));
        p.push_back((uint8_t)(((v << 1) & 0xFE) | 1));
    }
    // The length field counts what follows the first six bytes, including the marker or PTS. A
    // payload of 1500 bytes with a PTS gives 1505.
    sfdw::putBe(p, 4, (uint32_t)(p.size() - 6 + payload.size()), 2);
    sfdw::append(p, payload);
    return p;
}

// A pack of 2048 bytes (a padding packet fills what the packets leave), or
// just the pack header and packets when `fill` is false.
Bytes Pack(const std::vector<Bytes>& packets, bool fill = true)
{
    Bytes b(12, 0);
    sfdw::packHeader(b, 0, kMux);
    for (const Bytes& p : packets)
        sfdw::append(b, p);
    if (fill && b.size() < (size_t)sfdw::kPack) {
        // What the packets leave must be nothing or at least the six header bytes of a padding
        // packet. A 1000-byte payload without PTS takes 12 + 7 + 1000 = 1019 bytes, so the padding
        // packet fills 1029, of which 1023 are its payload.
        size_t gap = sfdw::kPack - b.size();
        EXPECT_GE(gap, 6u) << "a pack needs room for its padding packet";
        sfdw::append(b, Packet(0xBE, Bytes(gap - 6, 0xFF)));
    }
    return b;
}

// Neighbouring bytes differ by 7, or by 8 where i crosses a multiple of 256, so two zeros never
// meet and no start code can appear inside a payload. The seed tells payloads apart, and the i >>
// 8 term keeps the pattern from repeating every 256 bytes.
Bytes Payload(size_t n, uint8_t seed)
{
    Bytes b(n);
    for (size_t i = 0; i < n; i++)
        b[i] = (uint8_t)(seed + i * 7 + (i >> 8));
    return b;
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        sfdw::append(out, p);
    return out;
}

const Bytes kEnd = {0x00, 0x00, 0x01, 0xB9};

// The video packets of a system stream with a PTS, read by a parser of the
// test's own: each one's PTS and the offset of its payload in the video
// elementary stream.
std::vector<mpsharness::QueuedPts> VideoPts(const Bytes& s)
{
    // Steps from start code to start code, with es counting the video payload bytes passed so far.
    // It shares no code with the demultiplexer, so an error there cannot hide in the expected
    // values.
    std::vector<mpsharness::QueuedPts> out;
    size_t es = 0, i = 0;
    while (i + 6 <= s.size()) {
        if (s[i] != 0 || s[i + 1] != 0 || s[i + 2] != 1) {
            i++;
            continue;
        }
        uint8_t id = s[i + 3];
        if (id == 0xBA) {
            i += 12;
            continue;
        }
        // Codes below the system header, such as the end code, have no length field, so just the
        // four code bytes are passed over.
        if (id < 0xBB) {
            i += 4;
            continue;
        }
        size_t len = (size_t)(s[i + 4] << 8 | s[i + 5]);
        size_t h = i + 6, end = i + 6 + len;
        if (id >= 0xE0 && id <= 0xEF) {
            // An MPEG-1 packet header may open with stuffing bytes of 0xFF and then a two-byte
            // buffer size field whose top bits are 01. Both have to be passed before the time
            // stamp can be recognised.
            while (s[h] == 0xFF)
                h++;
            if ((s[h] & 0xC0) == 0x40)
                h += 2;
            int64_t pts = -1;
            if ((s[h] & 0xE0) == 0x20) {
                pts = ((int64_t)(s[h] & 0x0E) << 29) | (s[h + 1] << 22) | ((s[h + 2] & 0xFE) << 14) |
                      (s[h + 3] << 7) | (s[h + 4] >> 1);
                // A first nibble of 3 means that a DTS follows the PTS, ten bytes in all; a nibble
                // of 2 means the PTS alone, five bytes.
                h += (s[h] & 0xF0) == 0x30 ? 10 : 5;
            } else {
                h += 1;
            }
            if (pts >= 0)
                out.push_back({pts, es, (int32_t)(end - h)});
            // Packets without a PTS advance the offset as well, since offsets count the whole
            // elementary stream.
            es += end - h;
        }
        // Jumps past the payload, so start codes inside the video data are not taken for packets.
        i = end;
    }
    return out;
}

// Fixture that starts the library for each test and keeps one harness with its handle. Make builds
// both, and hn_ is the handle of the latest harness. Errors raised without a valid handle arrive
// in lib_errs_, those of the handle in the harness's errs.
class SfdMps : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(0, mpsharness::StartLib());
        SFD_SetErrFn(nullptr, mpsharness::RecordErr, &lib_errs_);
    }
    void TearDown() override
    {
        // The harness goes before SFD_Finish, so that its handle is not left behind in a library
        // that has ended.
        h_.reset();
        SFD_Finish();
    }

    Harness& Make(const mpsharness::Sizes& s = mpsharness::Sizes(), bool user_output = true)
    {
        // The new harness is constructed before reset destroys the old one, so a test that wants
        // them strictly one after the other calls h_.reset() first. References to an earlier
        // harness are dead after this line.
        h_.reset(new Harness(s));
        hn_ = h_->Create(user_output);
        EXPECT_NE(nullptr, hn_);
        return *h_;
    }

    static int64_t Skipped(SFD_HANDLE hn)
    {
        const SfdFlowCnt& f = hn->plyinf.flow[0];
        // Joins two signed 32-bit halves, low word in unit[0]. The casts to uint32_t stop a low
        // half with its top bit set from spreading ones into the high half.
        return (int64_t)(((uint64_t)(uint32_t)f.unit[1] << 32) | (uint32_t)f.unit[0]);
    }

    std::unique_ptr<Harness> h_;
    SFD_HANDLE hn_ = nullptr;
    std::vector<uint32_t> lib_errs_;
};

const mplextest::Encoded& Mplexed()
{
    // A function-local static, so the external encoder runs once per process, and not at all if no
    // test asks for the stream.
    static mplextest::Encoded e = mplextest::encode(160, 112, 40);
    return e;
}

// A macro and not a function, because GTEST_SKIP and ASSERT return from the function they are
// written in, and here that has to be the test itself.
#define REQUIRE_MPLEX()                                                                        \
    if (!mplextest::toolsPresent())                                                            \
        GTEST_SKIP() << "mpeg2enc and mplex are not installed (tools/install-deps installs them)"; \
    ASSERT_FALSE(Mplexed().mpg.empty()) << "mpeg2enc or mplex failed"

class SfdMpsChunks : public SfdMps, public ::testing::WithParamInterface<size_t> {};

TEST_P(SfdMpsChunks, MplexStreamGivesTheVideoBackWholeWithEachPtsAtItsWriteAddress)
{
    REQUIRE_MPLEX();
    const mplextest::Encoded& e = Mplexed();
    Harness& h = Make();
    // The piece size must make no difference: video, time stamps and consumed bytes are compared
    // with the same expected values for all sizes.
    h.Run(e.mpg.data(), e.mpg.size(), GetParam());
    EXPECT_TRUE(h.video == e.m1v) << "video " << h.video.size() << " of " << e.m1v.size() << " bytes";
    std::vector<mpsharness::QueuedPts> want = VideoPts(e.mpg);
    ASSERT_EQ(want.size(), h.pts.size());
    ASSERT_FALSE(want.empty());
    for (size_t i = 0; i < want.size(); i++) {
        EXPECT_EQ(want[i].pts, h.pts[i].pts) << i;
        EXPECT_EQ(want[i].offset, h.pts[i].offset) << i;
        EXPECT_EQ(want[i].len, h.pts[i].len) << i;
    }
    // Without concatenation the end code is recognised but left in the supply, hence the four
    // bytes less.
    EXPECT_EQ((int32_t)e.mpg.size() - 4, SFBUF_GetRTot(hn_, SFD_BUF_SYSTEM)) << "all but the end code";
    EXPECT_EQ(1, SFTRN_GetTermFlg(hn_, SFD_TRSLOT_DEMUX));
    EXPECT_EQ(0, SFD_GetVideoCh(hn_));
    EXPECT_TRUE(h.audio.empty());
    EXPECT_TRUE(h.errs.empty());
    EXPECT_TRUE(h.CanaryIntact());
}

// From pieces far smaller than a pack header with its first packet, through exactly one pack and a
// size that fits no pack boundary, to as much as a megabyte at a time.
INSTANTIATE_TEST_SUITE_P(SupplyPieces, SfdMpsChunks, ::testing::Values(13, 700, 2048, 5001, 1 << 20));

// A SFD stream: header pack, then video with PTS, audio, private stream 1,
// private stream 2 that is not a header, and the end code.
struct SfdParts {
    Bytes header, video, audio, prv1, prv2, stream;
};

SfdParts MakeSfd()
{
    SfdParts p;
    p.header = sfdw::writeHeader(sfdw::sampleHeader(kMux, 0), sfdw::sampleStreams());
    Bytes v1 = Payload(1500, 1), v2 = Payload(1200, 2), a1 = Payload(900, 3);
    p.video = Cat({v1, v2});
    p.audio = a1;
    p.prv1 = Payload(300, 4);
    p.prv2 = Payload(200, 5);
    // The two video payloads lie in different packs with other streams between them, so the second
    // PTS, 6006, belongs to offset 1500 of the video stream. The third pack puts private stream 2
    // ahead of video in one pack.
    p.stream = Cat({p.header, Pack({Packet(0xE0, v1, 3003)}), Pack({Packet(0xC0, a1, 2000), Packet(0xBD, p.prv1)}),
                    Pack({Packet(0xBF, p.prv2), Packet(0xE0, v2, 6006)}), kEnd});
    return p;
}

TEST_F(SfdMps, SfdStreamRoutesEveryStreamToItsBufferOrUserChannel)
{
    SfdParts p = MakeSfd();
    // 100 bytes splits packs and headers, 2048 delivers one pack at a time, and the last size
    // offers the whole stream at once.
    for (size_t chunk : {100, 2048, 1 << 20}) {
        Harness& h = Make();
        h.Run(p.stream.data(), p.stream.size(), chunk);
        EXPECT_TRUE(h.video == p.video) << chunk;
        EXPECT_TRUE(h.audio == p.audio) << chunk;
        EXPECT_TRUE(h.user(0).out == p.header) << "the first SFD header goes to channel 0 whole";
        EXPECT_TRUE(h.user(1).out == p.prv1) << chunk;
        EXPECT_TRUE(h.user(2).out == p.prv2) << chunk;
        EXPECT_EQ(1, hn_->fhd.processed);
        ASSERT_EQ(2u, h.pts.size());
        EXPECT_EQ(3003, h.pts[0].pts);
        EXPECT_EQ(0u, h.pts[0].offset);
        EXPECT_EQ(6006, h.pts[1].pts);
        EXPECT_EQ(1500u, h.pts[1].offset);
        EXPECT_TRUE(h.errs.empty());
        EXPECT_EQ(0, SFD_GetAudioCh(hn_));
        EXPECT_TRUE(h.CanaryIntact());
        h_.reset();
    }
}

TEST_F(SfdMps, ChannelWithoutJointDropsItsDataWithoutError)
{
    SfdParts p = MakeSfd();
    Harness& h = Make();
    // Null in place of a joint detaches channel 1. Its packet must still be consumed, or it would
    // hold up everything behind it; the read total below shows that the demultiplexer got as far
    // as the end code.
    ASSERT_EQ(0, SFD_SetUsrSj(hn_, 1, nullptr, nullptr));
    h.Run(p.stream.data(), p.stream.size(), 1 << 20);
    EXPECT_TRUE(h.user(1).out.empty());
    EXPECT_TRUE(h.user(2).out == p.prv2);
    EXPECT_TRUE(h.video == p.video);
    EXPECT_EQ((int32_t)p.stream.size() - 4, SFBUF_GetRTot(hn_, SFD_BUF_SYSTEM));
    EXPECT_TRUE(h.errs.empty());

    // Without a user output every private packet is dropped.
    Harness& h2 = Make(mpsharness::Sizes(), false);
    h2.Run(p.stream.data(), p.stream.size(), 1 << 20);
    EXPECT_TRUE(h2.video == p.video);
    EXPECT_TRUE(h2.user(1).out.empty());
    EXPECT_TRUE(h2.errs.empty());
}

struct ElemCall {
    void* obj;
    int32_t id;
};
// Global because the notification is a plain function pointer, and a lambda converted to one
// cannot capture. Tests clear it before use.
std::vector<ElemCall> g_elem;

TEST_F(SfdMps, RedirectedStreamGoesIntoItsJointAndNotifiesWithItsId)
{
    SfdParts p = MakeSfd();
    Harness& h = Make();
    JointSink audio_sink(4096), prv_sink(4096);
    h.extra = {&audio_sink, &prv_sink};
    g_elem.clear();
    int tag = 0;
    auto note = [](void* obj, int32_t id) { g_elem.push_back({obj, id}); };
    ASSERT_EQ(0, SFD_SetElementOutSj(hn_, 0xC0, audio_sink.sj, note, &tag));
    ASSERT_EQ(0, SFD_SetElementOutSj(hn_, 0xBD, prv_sink.sj, note, &tag));
    // The call reports success but must change nothing: afterwards audio_sink holds the 0xC0
    // payload and no more.
    EXPECT_EQ(0, SFD_SetElementOutSj(hn_, 0xBB, audio_sink.sj, note, &tag)) << "ids below 0xBC are ignored";
    h.Run(p.stream.data(), p.stream.size(), 1 << 20);
    EXPECT_TRUE(audio_sink.out == p.audio);
    EXPECT_TRUE(prv_sink.out == p.prv1);
    EXPECT_TRUE(h.audio.empty());
    EXPECT_TRUE(h.user(1).out.empty());
    EXPECT_TRUE(h.video == p.video);
    // One notification per packet written, in stream order: the audio packet, then the private
    // one. The tag shows that the user object is handed through.
    ASSERT_EQ(2u, g_elem.size());
    EXPECT_EQ(&tag, g_elem[0].obj);
    EXPECT_EQ(0xC0, g_elem[0].id);
    EXPECT_EQ(0xBD, g_elem[1].id);
    EXPECT_TRUE(h.errs.empty());
}

TEST_F(SfdMps, VideoChannelSwitchesOnlyAtAHeaderThatStartsACycle)
{
    const Bytes gop = {0x00, 0x00, 0x01, 0xB8};
    const Bytes seq = {0x00, 0x00, 0x01, 0xB3};
    Bytes a0 = Cat({gop, Payload(100, 10)}), a1 = Payload(100, 11), a2 = Payload(100, 12);
    Bytes a3 = Cat({seq, Payload(100, 13)}), a4 = Payload(100, 14);
    // Channel 1 packets all begin with a header, so a switch that looked only at the new channel's
    // data would come too early.
    Bytes b[5];
    for (int i = 0; i < 5; i++)
        b[i] = Cat({gop, Payload(90, (uint8_t)(20 + i))});
    Bytes first = Cat({Pack({Packet(0xE0, a0), Packet(0xE1, b[0])}), Pack({Packet(0xE0, a1), Packet(0xE1, b[1])})});
    Bytes second = Cat({Pack({Packet(0xE0, a2), Packet(0xE1, b[2])}), Pack({Packet(0xE0, a3), Packet(0xE1, b[3])}),
                        Pack({Packet(0xE0, a4), Packet(0xE1, b[4])})});
    Harness& h = Make();
    h.Supply(first.data(), first.size());
    h.Pass();
    h.Drain();
    EXPECT_TRUE(h.video == Cat({a0, a1}));
    // Channel 1 packets start with headers but never start a cycle; a2 starts
    // one without a header, a3 with one.
    SFD_SetCond(hn_, 29, 1);
    h.Run(second.data(), second.size(), 1 << 20);
    EXPECT_TRUE(h.video == Cat({a0, a1, a2, b[3], b[4]}));
    EXPECT_EQ(1, SFD_GetVideoCh(hn_));
}

TEST_F(SfdMps, RequestedAudioChannelIsTakenAtTheNextCycleStart)
{
    Bytes c0[2] = {Payload(300, 1), Payload(300, 2)}, c1[2] = {Payload(200, 3), Payload(200, 4)};
    Bytes stream = Cat({Pack({Packet(0xC0, c0[0]), Packet(0xC1, c1[0])}), Pack({Packet(0xC0, c0[1]), Packet(0xC1, c1[1])})});
    Harness& h = Make();
    // Requested before any data, so the first cycle already uses channel 1 and nothing of channel
    // 0 reaches the audio buffer.
    SFD_SetAudioCh(hn_, 1);
    h.Run(stream.data(), stream.size(), 1 << 20);
    EXPECT_TRUE(h.audio == Cat({c1[0], c1[1]}));
    EXPECT_EQ(1, SFD_GetAudioCh(hn_));
    EXPECT_TRUE(h.video.empty());
}

struct PesSeen {
    std::vector<SfdPesRec> recs;
};

TEST_F(SfdMps, PackIsDecodedOnlyOnceSixtyFourBytesAreThereAndPesRecordsFollow)
{
    Bytes v = Payload(1000, 1);
    // This PTS needs the 33rd bit, which shows that the record splits it correctly: 1 in the high
    // word and 0x23456789 in the low word.
    Bytes stream = Cat({Pack({Packet(0xE0, v, 0x123456789LL)}), Pack({Packet(0xBD, Payload(50, 2))})});
    Harness& h = Make();
    PesSeen seen;
    SFD_SetPesFn(
        hn_, [](void* obj, const void* rec) { static_cast<PesSeen*>(obj)->recs.push_back(*(const SfdPesRec*)rec); },
        &seen);
    h.Supply(stream.data(), 63);
    // Two passes, to show that the demultiplexer goes on waiting at 63 bytes and does not give up
    // or consume anything.
    h.Pass();
    h.Pass();
    EXPECT_TRUE(seen.recs.empty()) << "a pack start with fewer than 64 bytes waits undecoded";
    EXPECT_EQ(0, SFBUF_GetRTot(hn_, SFD_BUF_SYSTEM));
    h.Supply(stream.data() + 63, 1);
    h.Pass();
    // The callback runs as soon as the packet header can be decoded, but consumption waits for the
    // whole packet, so the read total is still 0.
    ASSERT_EQ(1u, seen.recs.size()) << "decoded once the header is there, the payload still missing";
    EXPECT_EQ(0, SFBUF_GetRTot(hn_, SFD_BUF_SYSTEM));
    h.Run(stream.data() + 64, stream.size() - 64, 1 << 20);
    // The stream holds four packets: video, padding, private stream 1 and padding. The check
    // allows for more records than that, and looks only at the first and the last.
    ASSERT_GE(seen.recs.size(), 4u);
    EXPECT_EQ(0xE0, seen.recs[0].stmid);
    EXPECT_EQ(0x23456789u, seen.recs[0].pts_lo);
    EXPECT_EQ(1, seen.recs[0].pts_hi);
    const SfdPesRec& last = seen.recs.back();
    EXPECT_EQ(0xBE, last.stmid) << "the second pack's padding packet";
    // 2117 bytes: the first pack, then the second pack's header, and the private packet's header,
    // marker and payload.
    EXPECT_EQ(2048u + 12 + 6 + 1 + 50, last.pos_lo) << "the bytes consumed before it";
    EXPECT_EQ(-1, last.pts_hi);
    EXPECT_TRUE(h.video == v);
}

TEST_F(SfdMps, PacketWithoutRoomLeavesTheSupplyUntouchedUntilTheNextPass)
{
    mpsharness::Sizes s;
    // With this size two payloads of 1900 bytes fit undrained and the third does not.
    s.video = 4096 + 2048;
    Bytes v[3] = {Payload(1900, 1), Payload(1900, 2), Payload(1900, 3)};
    Bytes stream = Cat({Pack({Packet(0xE0, v[0])}), Pack({Packet(0xE0, v[1])}), Pack({Packet(0xE0, v[2])})});
    Harness& h = Make(s);
    h.Run(stream.data(), stream.size(), 1 << 20, 4, false);
    // A packet is taken whole or not at all. Even the header of the third pack stays in the
    // supply, so the next pass can start on it afresh.
    EXPECT_EQ(4096, SFBUF_GetRTot(hn_, SFD_BUF_SYSTEM)) << "the third pack waits whole";
    EXPECT_TRUE(h.errs.empty());
    h.Drain();
    h.Pass();
    h.Drain();
    EXPECT_EQ(6144, SFBUF_GetRTot(hn_, SFD_BUF_SYSTEM));
    EXPECT_TRUE(h.video == Cat({v[0], v[1], v[2]}));
}

TEST_F(SfdMps, FullPtsQueueHoldsTheNextTimedPacket)
{
    mpsharness::Sizes s;
    // Two queue entries for three timed packets. The third has room for its bytes but none for its
    // time stamp, so it waits, and the untimed fourth waits behind it: 2 * 2048 = 4096 bytes
    // consumed.
    s.pts_entries = 2;
    Bytes v = Payload(500, 7);
    Bytes stream = Cat({Pack({Packet(0xE0, v, 100)}), Pack({Packet(0xE0, v, 200)}), Pack({Packet(0xE0, v, 300)}),
                        Pack({Packet(0xE0, v)})});
    Harness& h = Make(s);
    h.Supply(stream.data(), stream.size());
    h.Pass();
    EXPECT_EQ(4096, SFBUF_GetRTot(hn_, SFD_BUF_SYSTEM));
    EXPECT_TRUE(h.errs.empty());
    h.Drain();
    h.Pass();
    h.Drain();
    EXPECT_EQ(8192, SFBUF_GetRTot(hn_, SFD_BUF_SYSTEM));
    ASSERT_EQ(3u, h.pts.size());
    EXPECT_EQ(300, h.pts[2].pts);
    // The waiting packet keeps its right place, behind two payloads of 500 bytes.
    EXPECT_EQ(1000u, h.pts[2].offset);
}

TEST_F(SfdMps, EndCodeWithConcatenationIsSkippedAndCounted)
{
    Bytes a = Payload(1000, 1), b = Payload(1000, 2);
    Bytes stream = Cat({Pack({Packet(0xE0, a)}), kEnd, Pack({Packet(0xE0, b)}), kEnd});
    Harness& h = Make();
    SFD_SetCond(hn_, SFD_COND_CONCAT, 1);
    h.Run(stream.data(), stream.size(), 1 << 20);
    EXPECT_TRUE(h.video == Cat({a, b}));
    // The end code that closes the stream counts like the one between the packs. Both are
    // consumed, so the read total is the full stream size, and neither adds to the skipped bytes.
    EXPECT_EQ(2, SFMPS_GetConcatCnt(hn_));
    EXPECT_EQ((int32_t)stream.size(), SFBUF_GetRTot(hn_, SFD_BUF_SYSTEM));
    EXPECT_EQ(0, Skipped(hn_));
    // After the run the position still lies just behind the first end code, not the second.
    EXPECT_EQ(2048 + 4, hn_->tr[SFD_TRSLOT_DEMUX].stm_pos);
    EXPECT_EQ(1, SFBUF_GetTermFlg(hn_, SFD_BUF_VIDEO)) << "outputs end with the supply";

    // Condition 56 skips system end codes without counting them.
    Harness& h2 = Make();
    SFD_SetCond(hn_, 56, 1);
    h2.Run(stream.data(), stream.size(), 1 << 20);
    EXPECT_TRUE(h2.video == Cat({a, b}));
    EXPECT_EQ(0, SFMPS_GetConcatCnt(hn_));
}

struct ReadPack {
    std::vector<const char*> packs;
    std::vector<int32_t> lens;
};

TEST_F(SfdMps, ReadPackCallbackSeesEveryPackFirstAndEndCodesTakeASector)
{
    Bytes a = Payload(1000, 1), b = Payload(1000, 2);
    Bytes end_sector = kEnd;
    end_sector.resize(2048, 0);
    // The payload bytes travel inverted; the callback restores them in place.
    Bytes pa = Pack({Packet(0xE0, a)}), pb = Pack({Packet(0xE0, b)});
    // The payload starts at byte 19: 12 of pack header, 6 of packet header and 1 marker.
    for (size_t i = 19; i < 19 + 1000; i++)
        pa[i] ^= 0xFF, pb[i] ^= 0xFF;
    // The middle sector is an end code padded with zeros to 2048 bytes, so the stream stays on
    // pack boundaries, which is how end codes are treated once the callback is set.
    Bytes stream = Cat({pa, end_sector, pb});
    Harness& h = Make();
    SFD_SetCond(hn_, SFD_COND_CONCAT, 1);
    ReadPack rp;
    SFD_SetCbReadPackFn(
        hn_,
        [](void* obj, const char* pack, int32_t len) {
            auto* r = static_cast<ReadPack*>(obj);
            r->packs.push_back(pack);
            r->lens.push_back(len);
            // Byte 15 is the stream id of the pack's first packet, 12 bytes of header plus 3. In
            // the end code sector it is 0, so nothing there is inverted.
            if ((uint8_t)pack[15] == 0xE0)
                for (int i = 19; i < 19 + 1000; i++)
                    ((char*)pack)[i] ^= (char)0xFF;
        },
        &rp);
    h.Run(stream.data(), stream.size(), 1 << 20);
    EXPECT_TRUE(h.video == Cat({a, b}));
    EXPECT_EQ(1, SFMPS_GetConcatCnt(hn_));
    EXPECT_EQ(0, Skipped(hn_)) << "the sector after the end code is consumed with it";
    // One call per pack matters here: inverting a payload twice would undo the repair. The
    // pointers lie 2048 apart in the supply, and the first length covers all three sectors then
    // held.
    ASSERT_EQ(3u, rp.packs.size());
    EXPECT_EQ(rp.packs[0] + 2048, rp.packs[1]);
    EXPECT_EQ(rp.packs[0] + 4096, rp.packs[2]);
    EXPECT_EQ(6144, rp.lens[0]);
}

TEST_F(SfdMps, EndCodeSectorCutShortWaitsAndThenTakesOnlyWhatIsHeld)
{
    Bytes a = Payload(1000, 1);
    Bytes stream = Cat({Pack({Packet(0xE0, a)}), kEnd, Bytes(96, 0)});
    Harness& h = Make();
    SFD_SetCond(hn_, SFD_COND_CONCAT, 1);
    // The callback does nothing; its presence alone makes an end code take a whole sector. The end
    // code and its 96 zeros are just 100 bytes of one.
    SFD_SetCbReadPackFn(hn_, [](void*, const char*, int32_t) {}, nullptr);
    h.Supply(stream.data(), stream.size());
    h.Pass();
    h.Pass();
    EXPECT_EQ(2048, SFBUF_GetRTot(hn_, SFD_BUF_SYSTEM)) << "the end code's sector is not all there";
    EXPECT_EQ(0, SFMPS_GetConcatCnt(hn_));
    // Ending the supply settles that the rest of the sector will never come, so the next pass
    // takes the 100 bytes that are there and counts the end code.
    SFD_TermSupply(hn_);
    h.Pass();
    EXPECT_EQ((int32_t)stream.size(), SFBUF_GetRTot(hn_, SFD_BUF_SYSTEM));
    EXPECT_EQ(1, SFMPS_GetConcatCnt(hn_));
    EXPECT_TRUE(h.errs.empty());
    // One further pass on the empty, ended supply is what terminates the unit.
    h.Pass();
    EXPECT_EQ(1, SFTRN_GetTermFlg(hn_, SFD_TRSLOT_DEMUX));
}

TEST_F(SfdMps, EndCodeWithoutConcatenationEndsTheOutputsWhereItStands)
{
    Bytes a = Payload(1000, 1), b = Payload(1000, 2);
    Bytes stream = Cat({Pack({Packet(0xE0, a)}), kEnd, Pack({Packet(0xE0, b)})});
    Harness& h = Make();
    h.Run(stream.data(), stream.size(), 1 << 20);
    EXPECT_TRUE(h.video == a);
    EXPECT_EQ(2048, SFBUF_GetRTot(hn_, SFD_BUF_SYSTEM));
    // The position points behind the end code although the code itself was not consumed, so it
    // differs from the read total by four.
    EXPECT_EQ(2048 + 4, hn_->tr[SFD_TRSLOT_DEMUX].stm_pos);
    EXPECT_EQ(1, SFTRN_GetTermFlg(hn_, SFD_TRSLOT_DEMUX));
    for (int32_t b : {SFD_BUF_VIDEO, SFD_BUF_AUDIO, SFD_BUF_USER})
        EXPECT_EQ(1, hn_->buf[b].term) << b;
    EXPECT_EQ(1, SFD_IsDemuxEnd(hn_));
    EXPECT_EQ(0, SFMPS_ExecServer(hn_, 0, 0, 0)) << "a terminated unit returns at once";
    // The pack behind the end code is never read, not even by the extra call on the ended unit.
    EXPECT_EQ(2048, SFBUF_GetRTot(hn_, SFD_BUF_SYSTEM));
}

TEST_F(SfdMps, ZeroPackIsSkippedInOneStepAndGarbageIsCounted)
{
    // Packs whose one packet fills them: each is one step.
    Bytes full = Pack({Packet(0xE0, Payload(2048 - 12 - 7, 1))}, false);
    // 12 bytes of pack header, 7 of packet header and marker and 2029 of payload leave no room for
    // padding, which would be a step of its own.
    ASSERT_EQ(2048u, full.size());
    Bytes stream = Cat({full, Bytes(2048, 0), full, Bytes(100, 0x11), full, kEnd});
    Harness& h = Make();
    // Condition 75 limits the bytes of one pass. A limit of 1 is reached by the first step, so
    // each pass shows exactly one step.
    SFD_SetCond(hn_, 75, 1);
    h.Supply(stream.data(), stream.size());
    SFD_TermSupply(hn_);
    std::vector<int32_t> rtot;
    for (int i = 0; i < 5; i++) {
        h.Pass();
        h.Drain();
        rtot.push_back(SFBUF_GetRTot(hn_, SFD_BUF_SYSTEM));
    }
    // Pack, 2048 zeros, pack, 100 bytes of garbage, pack: the zeros go in one step, and the
    // garbage is passed up to the next pack start. Zeros and garbage both count as skipped, 2148
    // bytes together.
    EXPECT_EQ((std::vector<int32_t>{2048, 4096, 6144, 6244, 8292}), rtot);
    EXPECT_EQ(2048 + 100, Skipped(hn_));
    EXPECT_EQ(3u * (2048 - 19), h.video.size());
}

TEST_F(SfdMps, SkippedBytesAfterAnEndCodeCountOnlyBeyondOnePack)
{
    struct Case {
        size_t zeros;
        int64_t skipped;
    };
    // The end code's own four bytes belong to the pack allowed for it. 4 + 2044 is exactly one
    // pack and counts nothing, 4 + 2144 is 100 over, and 4 + 1000 stays below.
    for (Case c : {Case{2044, 0}, Case{2144, 100}, Case{1000, 0}}) {
        Bytes stream = Cat({Pack({Packet(0xE0, Payload(100, 1))}), kEnd, Bytes(c.zeros, 0),
                            Pack({Packet(0xE0, Payload(100, 2))})});
        Harness& h = Make();
        SFD_SetCond(hn_, SFD_COND_CONCAT, 1);
        h.Run(stream.data(), stream.size(), 1 << 20);
        EXPECT_EQ(c.skipped, Skipped(hn_)) << c.zeros;
        EXPECT_EQ(200u, h.video.size()) << c.zeros;
        h_.reset();
    }
}

TEST_F(SfdMps, PassLimitBoundsTheBytesOfOnePass)
{
    Bytes stream;
    for (int i = 0; i < 8; i++)
        sfdw::append(stream, Pack({Packet(0xE0, Payload(1000, (uint8_t)i))}));
    struct Case {
        int32_t limit;
        int32_t after_one_pass;
    };
    // The limit is tested between steps, so the step that reaches it is still completed. A pack
    // here is two steps, 1019 bytes of header and video and 1029 of padding. At 3000 the pass goes
    // 1019, 2048, 3067 and stops; a limit of 1 stops at 1019; -1 sets no limit.
    for (Case c : {Case{-1, 8 * 2048}, Case{4096, 4096}, Case{3000, 2048 + 1019}, Case{1, 1019}}) {
        Harness& h = Make();
        SFD_SetCond(hn_, 75, c.limit);
        h.Supply(stream.data(), stream.size());
        h.Pass();
        EXPECT_EQ(c.after_one_pass, SFBUF_GetRTot(hn_, SFD_BUF_SYSTEM)) << c.limit;
        h_.reset();
    }
}

TEST_F(SfdMps, StreamWithAudioBoundZeroTurnsAudioOffOnceVideoOutputIsPrepared)
{
    REQUIRE_MPLEX();
    const Bytes& mpg = Mplexed().mpg;
    // With condition 80 off the same stream must leave audio playback on, which shows that the
    // switch depends on the condition and not on the stream alone.
    for (int32_t cond80 : {1, 0}) {
        Harness& h = Make();
        SFD_SetCond(hn_, 80, cond80);
        h.Supply(mpg.data(), 8192);
        h.Pass();
        h.Pass();
        EXPECT_EQ(1, hn_->cond[SFD_COND_APLAY]) << "video output not prepared yet";
        // The prepared flag of the picture buffer is set by hand. Until it is set, the missing
        // audio must not change the play condition.
        SFBUF_SetPrepFlg(hn_, SFD_BUF_VFRM, 1);
        h.Pass();
        h.Pass();
        EXPECT_EQ(cond80 ? 0 : 1, hn_->cond[SFD_COND_APLAY]) << cond80;
        EXPECT_EQ(1, hn_->cond[SFD_COND_VPLAY]);
        h_.reset();
    }
}

TEST_F(SfdMps, OutputsArePreparedOnceThePreparationAmountIsSupplied)
{
    REQUIRE_MPLEX();
    const Bytes& mpg = Mplexed().mpg;
    ASSERT_GT(mpg.size(), 12288u);
    Harness& h = Make();
    // Condition 22 is the amount to be supplied before the outputs count as prepared. 8192 bytes
    // are below 10000, while 8192 + 4096 = 12288 reach it.
    SFD_SetCond(hn_, 22, 10000);
    h.Supply(mpg.data(), 8192);
    h.Pass();
    EXPECT_EQ(0, hn_->buf[SFD_BUF_VIDEO].prep);
    h.Supply(mpg.data() + 8192, 4096);
    h.Pass();
    EXPECT_EQ(1, hn_->buf[SFD_BUF_VIDEO].prep);
    EXPECT_EQ(1, hn_->buf[SFD_BUF_AUDIO].prep);
    EXPECT_EQ(1, hn_->buf[SFD_BUF_USER].prep);
    const uint8_t* p = mpg.data();
    // The 22-bit mux rate sits in bytes 9 to 11 of the pack header, as 7, 8 and 7 bits between
    // marker bits.
    EXPECT_EQ(((p[9] & 0x7F) << 15) | (p[10] << 7) | (p[11] >> 1), hn_->mvinf.mux_rate);
    EXPECT_EQ(1, hn_->mvinf.nstm_video);
    EXPECT_EQ(0, hn_->mvinf.nstm_audio);

    // A condition larger than the supply ring waits for a full ring only.
    Harness& h2 = Make();
    SFD_SetCond(hn_, 22, 1 << 30);
    h2.Supply(mpg.data(), 8192);
    h2.Pass();
    EXPECT_EQ(0, hn_->buf[SFD_BUF_VIDEO].prep);
}

TEST_F(SfdMps, ReservedStreamIdsRecordTheUnknownKindError)
{
    // Ids that the demultiplexer has no kind for. Each follows a good pack, so the read total
    // shows that the error stops it exactly at the start of the bad one.
    for (uint8_t id : {0xBC, 0xF0, 0xF7, 0xFF}) {
        Bytes stream = Cat({Pack({Packet(0xE0, Payload(100, 1))}), Pack({Packet(id, Payload(100, 2))})});
        Harness& h = Make();
        h.Run(stream.data(), stream.size(), 1 << 20);
        ASSERT_EQ(1u, h.errs.size()) << (int)id;
        EXPECT_EQ(0xFF000D10u, h.errs[0]) << (int)id;
        EXPECT_EQ(2048, SFBUF_GetRTot(hn_, SFD_BUF_SYSTEM)) << "the packet stays";
        EXPECT_LT(hn_->stat, 0);
        h_.reset();
    }
}

TEST_F(SfdMps, UnitBufferAccessIsRefusedWithTheUnitsCode)
{
    struct Case {
        int32_t slot;
        int32_t op;
        uint32_t code;
    };
    // The operations each unit refuses, with its code. The input unit is listed for reads alone,
    // because writing to the supply through it is allowed.
    const Case cases[] = {
        {SFD_TRSLOT_DEMUX, SFD_TROP_GETWRITE, 0xFF000D0Bu}, {SFD_TRSLOT_DEMUX, SFD_TROP_ADDWRITE, 0xFF000D0Bu},
        {SFD_TRSLOT_DEMUX, SFD_TROP_GETREAD, 0xFF000D0Bu},  {SFD_TRSLOT_DEMUX, SFD_TROP_ADDREAD, 0xFF000D0Bu},
        {SFD_TRSLOT_INPUT, SFD_TROP_GETREAD, 0xFF000501u},  {SFD_TRSLOT_INPUT, SFD_TROP_ADDREAD, 0xFF000501u},
        {SFD_TRSLOT_UOUT, SFD_TROP_GETWRITE, 0xFF000601u},  {SFD_TRSLOT_UOUT, SFD_TROP_ADDWRITE, 0xFF000601u},
        {SFD_TRSLOT_UOUT, SFD_TROP_GETREAD, 0xFF000601u},   {SFD_TRSLOT_UOUT, SFD_TROP_ADDREAD, 0xFF000601u},
        {SFD_TRSLOT_VOUT, SFD_TROP_GETWRITE, 0xFF000701u},  {SFD_TRSLOT_VOUT, SFD_TROP_ADDWRITE, 0xFF000701u},
    };
    for (const Case& c : cases) {
        Harness& h = Make();
        EXPECT_EQ(c.code, (uint32_t)SFTRN_CallTrtTrif(hn_, c.slot, c.op, 0, 0)) << c.slot << " " << c.op;
        EXPECT_EQ(std::vector<uint32_t>{c.code}, h.errs);
        h_.reset();
    }
}

TEST_F(SfdMps, UserChannelsNeedALiveHandleWithAUserOutput)
{
    Harness& h = Make(mpsharness::Sizes(), false);
    // This handle is alive but has no user output, so the error belongs to it and does not show up
    // in lib_errs_. The null handles below have nowhere else to report, and their three codes are
    // the complete list there.
    EXPECT_EQ(0xFF000602u, (uint32_t)SFD_SetUsrSj(hn_, 1, h.user(1).sj, nullptr));
    EXPECT_EQ(0xFF000602u, (uint32_t)SFD_SetSystemUsrSj(hn_, 1, h.user(1).sj, nullptr, nullptr));
    EXPECT_EQ(0xFF000191u, (uint32_t)SFD_SetUsrSj(nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(0xFF000192u, (uint32_t)SFD_SetSystemUsrSj(nullptr, 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(0xFF000171u, (uint32_t)SFD_SetElementOutSj(nullptr, 0xC0, nullptr, nullptr, nullptr));
    EXPECT_EQ((std::vector<uint32_t>{0xFF000191u, 0xFF000192u, 0xFF000171u}), lib_errs_);
    EXPECT_EQ(-1, SFD_GetVideoCh(nullptr));
    EXPECT_EQ(-1, SFD_GetAudioCh(nullptr));
}

// The two kinds of notification differ in their first argument: one gets the player handle, the
// other the user object given at registration.
struct Notes {
    std::vector<std::pair<SFD_HANDLE, int32_t>> first;
    std::vector<std::pair<void*, int32_t>> second;
};
Notes g_notes;

TEST_F(SfdMps, UserChannelNotificationsFollowEachWrite)
{
    SfdParts p = MakeSfd();
    Harness& h = Make();
    g_notes = Notes();
    int obj = 0;
    SFD_SetUsrSj(hn_, 1, h.user(1).sj, [](SFD_HANDLE hn, int32_t ch) { g_notes.first.push_back({hn, ch}); });
    SFD_SetSystemUsrSj(
        hn_, 2, h.user(2).sj, [](void* o, int32_t ch) { g_notes.second.push_back({o, ch}); }, &obj);
    h.Run(p.stream.data(), p.stream.size(), 1 << 20);
    ASSERT_EQ(1u, g_notes.first.size());
    EXPECT_EQ(hn_, g_notes.first[0].first);
    EXPECT_EQ(1, g_notes.first[0].second);
    ASSERT_EQ(1u, g_notes.second.size());
    EXPECT_EQ(&obj, g_notes.second[0].first);
    EXPECT_EQ(2, g_notes.second[0].second);

    // Channels are cleared when the unit is created again (a stop rebuilds it).
    SfdUoChannel uc;
    // A stop builds the units anew, so joints and functions have to be registered again before the
    // next start.
    ASSERT_EQ(0, SFD_Stop(hn_));
    ASSERT_TRUE(SFUO_GetChannel(hn_, SFD_BUF_USER, 1, &uc));
    EXPECT_EQ(nullptr, uc.sj);
    EXPECT_EQ(nullptr, uc.fn1);
}

TEST_F(SfdMps, MemoryInputPreparesTheSupplyInEveryPassAndWritesIt)
{
    Harness& h = Make();
    h.Pass();
    EXPECT_EQ(1, hn_->buf[SFD_BUF_SYSTEM].prep);
    // Cleared by hand to show that the input sets the flag again in each pass, and not just once
    // after creation.
    hn_->buf[SFD_BUF_SYSTEM].prep = 0;
    h.Pass();
    EXPECT_EQ(1, hn_->buf[SFD_BUF_SYSTEM].prep);
    SfdRingWnd wnd;
    ASSERT_EQ(0, SFTRN_CallTrtTrif(hn_, SFD_TRSLOT_INPUT, SFD_TROP_GETWRITE, (intptr_t)&wnd, 0));
    // Nothing has been supplied, so the two windows together must offer the whole ring, however it
    // is split between them.
    EXPECT_EQ(65536, wnd.len1 + wnd.len2);
    int32_t n = 100, unused = 0;
    ASSERT_EQ(0, SFTRN_CallTrtTrif(hn_, SFD_TRSLOT_INPUT, SFD_TROP_ADDWRITE, (intptr_t)&n, (intptr_t)&unused));
    EXPECT_EQ(100, SFBUF_RingGetDataSiz(hn_, SFD_BUF_SYSTEM));
}

TEST_F(SfdMps, UserOutputFollowsTheUserBufferFlags)
{
    Make();
    // The unit derives both flags from the user buffer. They are set one after the other below to
    // show that being prepared does not imply being ended.
    SFUO_ExecServer(hn_, 0, 0, 0);
    EXPECT_EQ(0, SFTRN_GetPrepFlg(hn_, SFD_TRSLOT_UOUT));
    EXPECT_EQ(0, SFTRN_GetTermFlg(hn_, SFD_TRSLOT_UOUT));
    SFBUF_SetPrepFlg(hn_, SFD_BUF_USER, 1);
    SFUO_ExecServer(hn_, 0, 0, 0);
    EXPECT_EQ(1, SFTRN_GetPrepFlg(hn_, SFD_TRSLOT_UOUT));
    EXPECT_EQ(0, SFTRN_GetTermFlg(hn_, SFD_TRSLOT_UOUT));
    SFBUF_SetTermFlg(hn_, SFD_BUF_USER, 1);
    SFUO_ExecServer(hn_, 0, 0, 0);
    EXPECT_EQ(1, SFTRN_GetTermFlg(hn_, SFD_TRSLOT_UOUT));
}

// Keeps the first system header and the first audio PTS for a seek, then
// restores them into the rebuilt handle.
TEST_F(SfdMps, SeekRecordKeepsTheFirstHeadersAndASeekRestoresThem)
{
    REQUIRE_MPLEX();
    const Bytes& mpg = Mplexed().mpg;
    Bytes stream(mpg.begin(), mpg.begin() + 2048);
    // Two audio packs go in behind the first mplex pack, the later time stamp first, so the record
    // has to keep the smallest PTS, 45000, and not the first one it meets.
    sfdw::append(stream, Pack({Packet(0xC0, Payload(300, 9), 90000)}));
    sfdw::append(stream, Pack({Packet(0xC0, Payload(300, 9), 45000)}));
    stream.insert(stream.end(), mpg.begin() + 2048, mpg.end());
    Harness& h = Make();
    // Static because the handle keeps using the entered record until TearDown destroys it, which
    // is after the test body's locals have gone.
    static SfdSeekRec rec;
    SFD_InitSeek(&rec, 1);
    ASSERT_EQ(0, SFD_EntrySeek(hn_, &rec));
    hn_->tim.vpts_base = 3600;
    h.Run(stream.data(), stream.size(), 1 << 20);
    ASSERT_EQ(1, rec.mps.valid);
    // The mux rate of a pack header counts units of 50 bytes a second, so this is the stream's
    // byte rate.
    EXPECT_EQ(hn_->mvinf.mux_rate * 50, rec.mps.rate);
    EXPECT_EQ(1, rec.mps.unit[0]) << "video streams";
    EXPECT_EQ(0, rec.mps.unit[1]) << "audio streams";
    EXPECT_EQ(3600, rec.mps.unit[2]);
    EXPECT_EQ(45000, rec.mps.unit[4]) << "earliest audio PTS";
    EXPECT_EQ(0, rec.mps.unit[6]);
    EXPECT_EQ(0, rec.mps.unit[7]);
    // The last system header before the record was filled: the stream went
    // through in one pass, so that is the one of mplex's second pack.
    ASSERT_EQ(176, rec.mps_hdr.vlen);
    // Confirms the premise of the comparison: behind the second pack's 12-byte header stands a
    // system header, whose id is byte 15. The saved 176 bytes begin with the pack header in front
    // of it.
    ASSERT_EQ(0xBB, mpg[2048 + 15]);
    EXPECT_EQ(0, memcmp(rec.mps_hdr.vhdr, mpg.data() + 2048, 176));
    EXPECT_EQ(0, SFMPS_GetPtsOffset(hn_)) << "the run's earliest PTS is the saved one";

    const int32_t target[3] = {0, 0, 1};
    ASSERT_EQ(0, SFD_Seek(hn_, target));
    // Fetched after the seek, as the seek rebuilds the unit. The values checked below therefore
    // come from the record and not from the earlier run.
    const SfdMpsWork* w = (const SfdMpsWork*)hn_->tr[SFD_TRSLOT_DEMUX].work;
    EXPECT_EQ(0, w->first_vch);
    EXPECT_EQ(0, w->first_ach);
    EXPECT_EQ(45000u, w->apts_all_lo);
    EXPECT_EQ(3600, hn_->tim.vpts_base);
    int v[8];
    ASSERT_EQ(0, MPS_GetSysHd(w->mps, v, 1));
    EXPECT_EQ(1, v[3]) << "the saved video system header was decoded again";
    EXPECT_TRUE(h.errs.empty());
}

// Cut packs, packet lengths past the pack, bit flips and bad start codes:
// nothing is read or written outside the supply, the rings and the joints.
TEST_F(SfdMps, CorruptStreamsStayInsideTheirBuffers)
{
    std::vector<Bytes> sources = {MakeSfd().stream};
    if (mplextest::toolsPresent() && !Mplexed().mpg.empty())
        sources.push_back(Mplexed().mpg);
    // A fixed seed makes the damage the same in every run, so a failing round number can be
    // reproduced.
    std::mt19937 rng(66);
    for (int round = 0; round < 48; round++) {
        Bytes s = sources[round % sources.size()];
        switch (round % 4) {
        case 0:  // cut a pack short
        {
            // Removes up to 4095 bytes from a random place, with the end clamped to the stream, so
            // a cut may also take off the tail.
            size_t at = rng() % s.size();
            s.erase(s.begin() + at, s.begin() + std::min(s.size(), at + rng() % 4096));
        }
            break;
        case 1:  // packet lengths past the pack
            // Ids above 0xBB keep this to packets that have a length field; pack and system
            // headers are left alone. About half of the packets found get a random length of up to
            // 65535.
            for (size_t i = 0; i + 6 < s.size(); i++)
                if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1 && s[i + 3] > 0xBB && rng() % 2)
                    s[i + 4] = (uint8_t)rng(), s[i + 5] = (uint8_t)rng();
            break;
        case 2:  // bit flips
            for (int k = 0; k < 40; k++)
                s[rng() % s.size()] ^= (uint8_t)(1 << (rng() % 8));
            break;
        default:  // bad start codes
            for (size_t i = 0; i + 4 < s.size(); i++)
                if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1 && rng() % 3 == 0)
                    s[i + 3] = (uint8_t)rng();
            break;
        }
        Harness& h = Make();
        // On for the first four rounds of each eight, so every kind of damage is tried both with
        // and without concatenation.
        if (round % 8 < 4)
            SFD_SetCond(hn_, SFD_COND_CONCAT, 1);
        // Random piece sizes from 1 to 6000 bytes move the supply boundaries too, so damaged
        // fields also arrive split between passes.
        h.Run(s.data(), s.size(), 1 + rng() % 6000, 20000);
        EXPECT_TRUE(h.CanaryIntact()) << round;
        // Payload bytes go to one output at most, so together the outputs cannot hold more than
        // was supplied.
        EXPECT_LE(h.video.size() + h.audio.size(), s.size()) << round;
        // Damage may raise errors, but just these three codes are accepted; a different one fails
        // the round.
        for (uint32_t code : h.errs)
            EXPECT_TRUE(code == 0xFF000D10u || code == 0xFF000D0Eu || code == 0xFF000232u)
                << std::hex << code << " round " << std::dec << round;
        h_.reset();
    }
}

}  // namespace
