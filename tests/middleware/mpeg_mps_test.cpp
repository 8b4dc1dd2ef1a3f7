// System-stream header decoder: headers built here from the MPEG-1 system
// syntax, cut headers against a guard page, handle errors, and the headers of
// a stream made by mplex from an mpeg2enc video.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "middleware/mpeg/mps.h"
#include "tests/common/guard_pages.h"
#include "tests/common/test_env.h"

namespace {

// Packs fields with the highest bit first and starts a new zero byte whenever the bit count
// reaches a multiple of 8. For example, put(2, 4), put(0, 3) and put(1, 1) give the single byte
// 0x21. A field may cross byte borders.
class BitWriter {
public:
    void put(uint64_t v, int n) {
        for (int i = n - 1; i >= 0; i--) {
            if (bits_ % 8 == 0)
                bytes_.push_back(0);
            bytes_.back() |= (uint8_t)(((v >> i) & 1) << (7 - bits_ % 8));
            bits_++;
        }
    }
    void bytes(const std::vector<uint8_t>& b) {
        for (uint8_t x : b)
            put(x, 8);
    }
    const std::vector<uint8_t>& data() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    int bits_ = 0;
};

// The 33-bit time is cut into 3, 15 and 15 bits, each followed by a marker bit of 1. With the
// 4-bit prefix that makes 40 bits, or 5 bytes; prefix 2 and time 0 give 21 00 01 00 01.
void putTimeStamp(BitWriter& w, unsigned prefix, uint64_t t) {
    w.put(prefix, 4);
    w.put(t >> 30, 3);
    w.put(1, 1);
    w.put((t >> 15) & 0x7FFF, 15);
    w.put(1, 1);
    w.put(t & 0x7FFF, 15);
    w.put(1, 1);
}

// The size is fixed at 12 bytes: 4 for the start code, 5 for the clock value and 3 for the rate
// with its two marker bits.
std::vector<uint8_t> packHeader(uint64_t scr, uint32_t muxRate) {
    BitWriter w;
    w.put(0x1BA, 32);
    putTimeStamp(w, 2, scr);
    w.put(1, 1);
    w.put(muxRate, 22);
    w.put(1, 1);
    return w.data();
}

struct StreamEntry {
    uint8_t id;
    int scale;
    int size;
};

std::vector<uint8_t> systemHeader(int audioBound, int videoBound, const std::vector<StreamEntry>& streams,
                                  uint32_t rateBound = 0x1234) {
    BitWriter w;
    w.put(0x1BB, 32);
    // The length counts what follows it: 6 fixed bytes and 3 per stream. Two streams give 12, and
    // the whole header is then 18 bytes.
    w.put(6 + 3 * streams.size(), 16);
    w.put(1, 1);
    w.put(rateBound, 22);
    w.put(1, 1);
    w.put(audioBound, 6);
    w.put(1, 1);  // fixed
    w.put(0, 1);  // CSPS
    w.put(1, 1);  // audio lock
    w.put(0, 1);  // video lock
    w.put(1, 1);
    w.put(videoBound, 5);
    w.put(0xFF, 8);
    for (const auto& s : streams) {
        w.put(s.id, 8);
        // These two set bits, the scale bit and the 13-bit size fill the two bytes after the
        // stream id.
        w.put(3, 2);
        w.put(s.scale, 1);
        w.put(s.size, 13);
    }
    return w.data();
}

// Describes one packet to build. The -1 defaults leave a field out, and a dts without a pts is not
// written.
struct Packet {
    uint8_t id;
    int payload = 0;
    int stuffing = 0;
    int stdScale = -1;  // -1: no STD buffer field
    int stdSize = 0;
    int64_t pts = -1;
    int64_t dts = -1;
};

// Header bytes of the packet, followed by its payload.
std::vector<uint8_t> packet(const Packet& p, int* headerLen = nullptr) {
    BitWriter body;
    // Padding (0xBE) and private stream 2 (0xBF) have no fields between the length and the
    // payload, so stuffing, buffer size and stamps are ignored for them.
    if (p.id != 0xBE && p.id != 0xBF) {
        for (int i = 0; i < p.stuffing; i++)
            body.put(0xFF, 8);
        if (p.stdScale >= 0) {
            body.put(1, 2);
            body.put(p.stdScale, 1);
            body.put(p.stdSize, 13);
        }
        if (p.pts >= 0 && p.dts >= 0) {
            // Prefix 3 announces a PTS with a DTS behind it, and the DTS itself has prefix 1. A
            // PTS alone has prefix 2, and without stamps the single byte 0x0F closes the header.
            putTimeStamp(body, 3, (uint64_t)p.pts);
            putTimeStamp(body, 1, (uint64_t)p.dts);
        } else if (p.pts >= 0) {
            putTimeStamp(body, 2, (uint64_t)p.pts);
        } else {
            body.put(0x0F, 8);
        }
    }
    BitWriter w;
    w.put(0x100 | p.id, 32);
    // The body is built first because the length field in front of it covers both the body and the
    // payload.
    w.put(body.data().size() + p.payload, 16);
    w.bytes(body.data());
    if (headerLen)
        *headerLen = (int)w.data().size();
    std::vector<uint8_t> out = w.data();
    // Neighbouring bytes differ by 7 modulo 256, so the payload has no two zeros in a row and
    // cannot contain a start code.
    for (int i = 0; i < p.payload; i++)
        out.push_back((uint8_t)(i * 7 + 1));
    return out;
}

std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> r;
    for (const auto& p : parts)
        r.insert(r.end(), p.begin(), p.end());
    return r;
}

// Bytes placed right before an inaccessible page: any read past the end faults.
using GuardedBuffer = testenv::GuardedBytes;

struct PesCall {
    int id;
    uint32_t ptsLo;
    int32_t ptsHi;
};

// Collects what the callbacks deliver, in order of arrival. Its address is passed as the user
// pointer, which the three functions below cast back, so they must be installed with a Recorder.
struct Recorder {
    std::vector<int> errors;
    std::vector<PesCall> pes;
    std::vector<MPS_SYSHD> sys;
};

void onError(void* user, int code) { ((Recorder*)user)->errors.push_back(code); }
void onPes(void* user, int id, uint32_t lo, int32_t hi) { ((Recorder*)user)->pes.push_back({id, lo, hi}); }
void onSystem(void* user, const MPS_SYSHD* h) { ((Recorder*)user)->sys.push_back(*h); }

// Each test gets a library set up for eight handles, one of which the fixture already holds in
// mps_. Errors of the library and packets and system headers of mps_ are recorded in rec_. The
// library works inside work_, which therefore has to live until MPS_Finish.
class MpegMps : public ::testing::Test {
protected:
    void SetUp() override {
        // The size is in bytes, so dividing by 4 and adding 1 gives enough words. The 0xCC pattern
        // keeps the library from relying on zeroed memory.
        work_.assign(MPS_CalcWorkSize(8) / 4 + 1, 0xCCCCCCCC);
        ASSERT_EQ(MPS_Init(8, work_.data()), 0);
        MPS_SetErrFn(nullptr, onError, &rec_);
        mps_ = MPS_Create();
        ASSERT_NE(mps_, nullptr);
        MPS_SetPesFn(mps_, onPes, &rec_);
        MPS_SetSystemFn(mps_, onSystem, &rec_);
    }
    void TearDown() override { MPS_Finish(); }

    // The buffer has exactly the size of the input and is gone on return, so later reads of the
    // headers depend on what the handle has stored. A failed ASSERT here leaves only this helper;
    // the calling test goes on.
    void decode(const std::vector<uint8_t>& bytes, int* used, int* kinds) {
        GuardedBuffer buf(bytes);
        ASSERT_EQ(MPS_DecHd(mps_, buf.data(), (int)bytes.size(), used, kinds), 0);
    }
    // Returns the ten values of the last packet: low and high word of the PTS, the same for the
    // DTS, stream id, kind, channel, packet length, buffer size in bytes and payload bytes. EXPECT
    // is used since ASSERT needs a function returning void.
    std::vector<int> pket() {
        std::vector<int> v(10);
        EXPECT_EQ(MPS_GetPketHd(mps_, v.data()), 0);
        return v;
    }

    std::vector<uint32_t> work_;
    Recorder rec_;
    MPS_HANDLE* mps_ = nullptr;
};

// 0xBC to 0xFF are packets, while 0xB3 is a start code of another layer and gives 0. The last two
// cases have a wrong prefix in front of a valid code byte.
TEST_F(MpegMps, CheckDelimClassifiesStartCodes) {
    const struct { uint8_t b[4]; int kind; } cases[] = {
        {{0, 0, 1, 0xBA}, MPS_DELIM_PACK}, {{0, 0, 1, 0xBB}, MPS_DELIM_SYSTEM},
        {{0, 0, 1, 0xBC}, MPS_DELIM_PACKET}, {{0, 0, 1, 0xE0}, MPS_DELIM_PACKET},
        {{0, 0, 1, 0xFF}, MPS_DELIM_PACKET}, {{0, 0, 1, 0xB9}, MPS_DELIM_END},
        {{0, 0, 1, 0xB3}, 0}, {{0, 1, 1, 0xBA}, 0}, {{1, 0, 1, 0xBA}, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(MPS_CheckDelim(c.b), c.kind) << std::hex << (int)c.b[3];
}

// One call takes a pack header, a system header and a packet header in a row and reports them as
// combined flags. It uses 12 + 18 + 13 = 43 bytes and stops in front of the payload.
TEST_F(MpegMps, PackSystemAndPacketDecodeTogether) {
    int pketLen;
    auto pk = packHeader(0x1ABCDEF01ULL, 0x3ABCDE);
    auto sys = systemHeader(1, 1, {{0xE0, 1, 46}, {0xC0, 0, 32}});
    auto pes = packet({.id = 0xE0, .payload = 40, .stdScale = 1, .stdSize = 46, .pts = 0x123456789LL}, &pketLen);
    int used, kinds;
    decode(concat({pk, sys, pes}), &used, &kinds);
    EXPECT_EQ(kinds, 0x70000);
    EXPECT_EQ(used, (int)(pk.size() + sys.size()) + pketLen);
    EXPECT_EQ(pk.size(), 12u);
    EXPECT_EQ(sys.size(), 18u);

    int pack[4];
    ASSERT_EQ(MPS_GetPackHd(mps_, pack), 0);
    // The 33-bit clock value is split: the low 32 bits come first and bit 32 follows as 1.
    EXPECT_EQ((uint32_t)pack[0], 0xABCDEF01u);
    EXPECT_EQ(pack[1], 1);
    EXPECT_EQ(pack[2], 1);
    EXPECT_EQ(pack[3], 0x3ABCDE);

    int last[8];
    ASSERT_EQ(MPS_GetLastSysHd(mps_, last), 0);
    // The values are the length 12, the rate bound, the audio and video bounds, and then the four
    // flags in the order systemHeader writes them.
    EXPECT_EQ(std::vector<int>(last, last + 8), (std::vector<int>{12, 0x1234, 1, 1, 1, 0, 1, 0}));
    ASSERT_EQ(rec_.sys.size(), 1u);
    EXPECT_EQ(rec_.sys[0].rate_bound, 0x1234);
    // The last fixed byte is written as 0xFF and read back as its top bit and its low seven bits.
    EXPECT_EQ(rec_.sys[0].reserved_top, 1);
    EXPECT_EQ(rec_.sys[0].reserved_low, 0x7F);
    ASSERT_EQ(rec_.sys[0].num_streams, 2);
    EXPECT_EQ(rec_.sys[0].stream[1].stream_id, 0xC0);
    EXPECT_EQ(rec_.sys[0].stream[0].scale, 1);
    EXPECT_EQ(rec_.sys[0].stream[0].size_bound, 46);

    auto v = pket();
    EXPECT_EQ((uint32_t)v[0], 0x23456789u);
    EXPECT_EQ(v[1], 1);
    EXPECT_EQ(v[2], -1);
    EXPECT_EQ(v[3], -1);
    EXPECT_EQ(v[4], 0xE0);
    EXPECT_EQ(v[5], MPS_PKET_VIDEO);
    EXPECT_EQ(v[6], 0);
    EXPECT_EQ(v[7], pketLen - 6 + 40);
    // The length is 47: the 7 header bytes behind the length field and the 40 of payload.
    EXPECT_EQ(v[8], 46 * 1024);
    // Scale 1 counts the buffer size in units of 1024 bytes; scale 0 counts in units of 128.
    EXPECT_EQ(v[9], 40);
}

// A caller has to stop on the end flag, since no bytes are used and the same position would give
// it again. The pack code behind it is not reported.
TEST_F(MpegMps, EndCodeIsMetButNotUsed) {
    int used = -1, kinds = -1;
    decode({0, 0, 1, 0xB9, 0, 0, 1, 0xBA}, &used, &kinds);
    EXPECT_EQ(kinds, 0x80000);
    EXPECT_EQ(used, 0);
}

// The decoder does not search: the pack code at offset 1 is not found, because decoding starts at
// the first byte. Three bytes are too few for a start code. The -1 presets show that both results
// are written even when nothing is decoded.
TEST_F(MpegMps, NoStartCodeDecodesNothing) {
    int used = -1, kinds = -1;
    decode({0x12, 0, 0, 1, 0xBA, 0x44}, &used, &kinds);
    EXPECT_EQ(kinds, 0);
    EXPECT_EQ(used, 0);
    decode({0, 0, 1}, &used, &kinds);
    EXPECT_EQ(kinds, 0);
    EXPECT_EQ(used, 0);
}

TEST_F(MpegMps, PaddingAndPrivateTwoKeepTimeStampsAndStdSize) {
    int used, kinds;
    decode(packet({.id = 0xC3, .payload = 8, .stdScale = 0, .stdSize = 32, .pts = 9000, .dts = 6000}), &used,
           &kinds);
    auto before = pket();
    EXPECT_EQ(before[2], 6000);
    EXPECT_EQ(before[5], MPS_PKET_AUDIO);
    EXPECT_EQ(before[6], 3);
    EXPECT_EQ(before[8], 32 * 128);

    decode(packet({.id = 0xBE, .payload = 100}), &used, &kinds);
    EXPECT_EQ(kinds, MPS_DELIM_PACKET);
    EXPECT_EQ(used, 6);
    auto v = pket();
    EXPECT_EQ(v[9], 100);
    // With no header fields after the length, the packet length and the payload size are the same.
    EXPECT_EQ(v[7], 100);
    EXPECT_EQ(v[5], MPS_PKET_PADDING);
    EXPECT_EQ(v[0], 9000);
    EXPECT_EQ(v[2], 6000);
    EXPECT_EQ(v[8], 32 * 128);

    decode(packet({.id = 0xBF, .payload = 30}), &used, &kinds);
    v = pket();
    EXPECT_EQ(used, 6);
    EXPECT_EQ(v[5], MPS_PKET_PRIVATE);
    EXPECT_EQ(v[6], 2);
    EXPECT_EQ(v[0], 9000);

    // A later packet without an STD field keeps the earlier size.
    decode(packet({.id = 0xBD, .payload = 4, .stuffing = 3, .pts = 100}), &used, &kinds);
    v = pket();
    // The start code and length take 6 bytes, the stuffing 3 and the PTS 5.
    EXPECT_EQ(used, 6 + 3 + 5);
    EXPECT_EQ(v[5], MPS_PKET_PRIVATE);
    EXPECT_EQ(v[6], 1);
    EXPECT_EQ(v[8], 32 * 128);
    EXPECT_EQ(v[9], 4);
}

// An ordinary packet replaces both stamps, so the DTS 4000 of the first packet must not survive
// into the second. Without any stamp the header is 6 bytes plus 0x0F, hence 7 used.
TEST_F(MpegMps, MissingTimeStampsAreStoredAsMinusOne) {
    int used, kinds;
    decode(packet({.id = 0xE0, .payload = 10, .pts = 5000, .dts = 4000}), &used, &kinds);
    decode(packet({.id = 0xE0, .payload = 10, .pts = 7000}), &used, &kinds);
    auto v = pket();
    EXPECT_EQ(v[0], 7000);
    EXPECT_EQ(v[1], 0);
    EXPECT_EQ(v[2], -1);
    EXPECT_EQ(v[3], -1);
    decode(packet({.id = 0xE0, .payload = 10}), &used, &kinds);
    v = pket();
    EXPECT_EQ(used, 7);
    EXPECT_EQ(v[9], 10);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(v[i], -1) << i;
    EXPECT_EQ(v[4], 0xE0);
    EXPECT_EQ(v[5], MPS_PKET_VIDEO);
}

// The channel is the low part of the id: 0xDF gives 31 for audio and 0xEF gives 15 for video. The
// two private ids give 1 and 2, and the remaining ids give 0.
TEST_F(MpegMps, PacketKindsAndChannelsFollowStreamId) {
    const struct { uint8_t id; int kind, channel; } cases[] = {
        {0xC0, 0, 0}, {0xDF, 0, 31}, {0xE0, 1, 0}, {0xEF, 1, 15}, {0xBD, 2, 1},
        {0xBF, 2, 2}, {0xBE, 3, 0}, {0xBC, 4, 0}, {0xF0, 4, 0}};
    for (const auto& c : cases) {
        int used, kinds;
        decode(packet({.id = c.id, .payload = 2}), &used, &kinds);
        auto v = pket();
        EXPECT_EQ(v[4], c.id);
        EXPECT_EQ(v[5], c.kind) << std::hex << (int)c.id;
        EXPECT_EQ(v[6], c.channel) << std::hex << (int)c.id;
    }
}

TEST_F(MpegMps, WideLengthFieldTakesFourBytes) {
    // The setting belongs to the handle and holds for both decodes below.
    ASSERT_EQ(MPS_SetPketLenField(mps_, 4), 0);
    std::vector<uint8_t> pad = {0, 0, 1, 0xBE, 0, 0, 0, 100};
    int used, kinds;
    decode(pad, &used, &kinds);
    EXPECT_EQ(used, 8);
    EXPECT_EQ(pket()[9], 100);
    std::vector<uint8_t> video = {0, 0, 1, 0xE0, 0, 0, 0, 20, 0x21, 0, 1, 0, 1};
    decode(video, &used, &kinds);
    EXPECT_EQ(used, 13);
    auto v = pket();
    EXPECT_EQ(v[0], 0);
    // The length 20 counts from byte 8 and the header ends at byte 13, after a 5-byte PTS, so 15
    // payload bytes remain.
    EXPECT_EQ(v[9], 20 + 8 - 13);
}

// Slot 0 takes a header with audio only, slot 1 one with video only and slot 2 one with neither. A
// slot reads as -1 until its kind arrives, and storing one kind leaves the other slots as they
// were.
TEST_F(MpegMps, SystemHeadersAreStoredBySlotOfTheirKind) {
    int used, kinds, out[8];
    for (int slot = 0; slot < 3; slot++) {
        ASSERT_EQ(MPS_GetSysHd(mps_, out, slot), 0);
        for (int i = 0; i < 8; i++)
            EXPECT_EQ(out[i], -1);
    }
    decode(systemHeader(1, 0, {{0xC0, 0, 32}}, 100), &used, &kinds);
    decode(systemHeader(0, 1, {{0xE0, 1, 46}}, 200), &used, &kinds);
    ASSERT_EQ(MPS_GetSysHd(mps_, out, 0), 0);
    EXPECT_EQ(out[1], 100);
    EXPECT_EQ(out[2], 1);
    ASSERT_EQ(MPS_GetSysHd(mps_, out, 1), 0);
    EXPECT_EQ(out[1], 200);
    EXPECT_EQ(out[3], 1);
    ASSERT_EQ(MPS_GetSysHd(mps_, out, 2), 0);
    EXPECT_EQ(out[0], -1);
    decode(systemHeader(0, 0, {}, 300), &used, &kinds);
    ASSERT_EQ(MPS_GetSysHd(mps_, out, 2), 0);
    EXPECT_EQ(out[1], 300);
    ASSERT_EQ(MPS_GetSysHd(mps_, out, 0), 0);
    EXPECT_EQ(out[1], 100);
    EXPECT_EQ(MPS_GetSysHd(mps_, out, 3), MPS_ERR_GETSYSHD);
}

// The extra zero makes the next four bytes 00 00 00 01, which is no start code, so the decoder has
// to step over it to reach the packet. The sum is 15 for the system header, 1 for the zero and 7
// for the packet header.
TEST_F(MpegMps, SystemHeaderStuffingByteBeforePacketIsUsed) {
    auto sys = systemHeader(0, 1, {{0xE0, 1, 46}});
    sys.push_back(0x00);
    auto bytes = concat({sys, packet({.id = 0xE0, .payload = 4})});
    int used, kinds;
    decode(bytes, &used, &kinds);
    EXPECT_EQ(kinds, MPS_DELIM_SYSTEM | MPS_DELIM_PACKET);
    EXPECT_EQ(used, 15 + 1 + 7);
}

// The used size must cover the 60 entries, 192 bytes in total, even though the record keeps fewer;
// otherwise the next call would start inside the list.
TEST_F(MpegMps, LongStreamListIsCutAtTheRecordsRoom) {
    std::vector<StreamEntry> streams;
    for (int i = 0; i < 60; i++)
        streams.push_back({(uint8_t)(0xC0 + i % 32), i & 1, 100 + i});
    auto sys = systemHeader(2, 1, streams);
    int used, kinds;
    decode(sys, &used, &kinds);
    EXPECT_EQ(used, 12 + 3 * 60);
    ASSERT_EQ(rec_.sys.size(), 1u);
    EXPECT_EQ(rec_.sys[0].num_streams, MPS_SYSHD_MAX_STREAMS);
    for (int i = 0; i < MPS_SYSHD_MAX_STREAMS; i++) {
        EXPECT_EQ(rec_.sys[0].stream[i].stream_id, 0xC0 + i % 32);
        EXPECT_EQ(rec_.sys[0].stream[i].scale, i & 1);
        EXPECT_EQ(rec_.sys[0].stream[i].size_bound, 100 + i);
    }
}

// The headers are 12, 18 and 20 bytes long and the packet has no payload, so the cuts run from 0
// to 50. Cuts of 12 to 29 give the pack, 30 to 49 add the system header and only 50 gives the
// packet. Each cut ends at the guard page.
TEST_F(MpegMps, CutHeadersAreNotDecodedAndNothingPastTheEndIsRead) {
    auto pk = packHeader(90000, 1000);
    auto sys = systemHeader(1, 1, {{0xE0, 1, 46}, {0xC0, 0, 32}});
    int pketLen;
    auto pes = packet({.id = 0xE0, .stuffing = 2, .stdScale = 1, .stdSize = 46, .pts = 3000, .dts = 1000}, &pketLen);
    auto all = concat({pk, sys, pes});
    for (size_t n = 0; n <= all.size(); n++) {
        std::vector<uint8_t> cut(all.begin(), all.begin() + n);
        // Cleared each round so that the count below belongs to this cut alone.
        rec_.pes.clear();
        int used = -1, kinds = -1;
        decode(cut, &used, &kinds);
        int wantUsed = 0, wantKinds = 0;
        if (n >= pk.size()) {
            wantUsed = (int)pk.size();
            wantKinds = MPS_DELIM_PACK;
        }
        if (n >= pk.size() + sys.size()) {  // the header length marks the list's end
            wantUsed += (int)sys.size();
            wantKinds |= MPS_DELIM_SYSTEM;
        }
        if (n == all.size()) {
            wantUsed += pketLen;
            wantKinds |= MPS_DELIM_PACKET;
        }
        EXPECT_EQ(used, wantUsed) << n;
        EXPECT_EQ(kinds, wantKinds) << n;
        EXPECT_EQ(rec_.pes.size(), n == all.size() ? 1u : 0u) << n;
    }
    // A system header that ends the buffer is whole when its length says so.
    int used, kinds;
    decode(sys, &used, &kinds);
    EXPECT_EQ(used, (int)sys.size());
    EXPECT_EQ(kinds, MPS_DELIM_SYSTEM);
}

TEST_F(MpegMps, PacketCallbackSeesEveryStreamIdInOrder) {
    std::vector<Packet> packets = {
        {.id = 0xE0, .payload = 20, .pts = 3600, .dts = 0},
        {.id = 0xC0, .payload = 10, .pts = 0x1FFFFFFFFLL},
        {.id = 0xBE, .payload = 50},
        {.id = 0xBF, .payload = 16},
        {.id = 0xE0, .payload = 20},
        {.id = 0xE0, .payload = 20, .pts = 7200},
    };
    std::vector<uint8_t> stream = packHeader(0, 500);
    for (const auto& p : packets) {
        auto b = packet(p);
        stream.insert(stream.end(), b.begin(), b.end());
    }
    stream.insert(stream.end(), {0, 0, 1, 0xB9});
    GuardedBuffer buf(stream);
    // The loop mirrors a caller: the decoder moves past headers only, so the payload size of the
    // last packet is added by hand.
    int pos = 0, kinds = 0;
    // Entries 1 to 4 share the low word 0xFFFFFFFF for different reasons: a real stamp, the same
    // stamp kept through padding and private data, and no stamp. The high words checked below, 1
    // or -1, tell them apart.
    std::vector<uint32_t> wantPts = {3600, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 7200};
    do {
        int used;
        ASSERT_EQ(MPS_DecHd(mps_, buf.data() + pos, (int)stream.size() - pos, &used, &kinds), 0);
        pos += used;
        if (kinds & MPS_DELIM_PACKET)
            pos += pket()[9];
    } while (kinds != MPS_DELIM_END && pos < (int)stream.size());
    EXPECT_EQ(pos, (int)stream.size() - 4);
    ASSERT_EQ(rec_.pes.size(), packets.size());
    for (size_t i = 0; i < packets.size(); i++) {
        EXPECT_EQ(rec_.pes[i].id, packets[i].id) << i;
        EXPECT_EQ(rec_.pes[i].ptsLo, wantPts[i]) << i;
    }
    EXPECT_EQ(rec_.pes[1].ptsHi, 1);
    EXPECT_EQ(rec_.pes[2].ptsHi, 1);  // padding passes on the stored stamp
    EXPECT_EQ(rec_.pes[4].ptsHi, -1);
}

// The fixture holds one handle, so seven more fill the eight places. A destroyed place is handed
// out again with its headers reset to -1.
TEST_F(MpegMps, NinthCreateFails) {
    std::vector<MPS_HANDLE*> handles;
    for (int i = 0; i < 7; i++) {
        handles.push_back(MPS_Create());
        ASSERT_NE(handles.back(), nullptr);
    }
    EXPECT_EQ(MPS_Create(), nullptr);
    ASSERT_EQ(MPS_Destroy(handles[3]), 0);
    MPS_HANDLE* again = MPS_Create();
    EXPECT_EQ(again, handles[3]);
    int v[4];
    ASSERT_EQ(MPS_GetPackHd(again, v), 0);
    EXPECT_EQ(v[0], -1);
}

TEST_F(MpegMps, BadHandlesReportTheirCodesToTheLibrary) {
    MPS_HANDLE* freed = MPS_Create();
    ASSERT_EQ(MPS_Destroy(freed), 0);
    // Four bytes past a live handle lies within the work memory but is not where a handle begins,
    // so a plain range check would not refuse it.
    MPS_HANDLE* stray = (MPS_HANDLE*)((char*)mps_ + 4);
    int out[10], used, kinds;
    MPS_ERRINF inf;
    const uint8_t data[] = {0, 0, 1, 0xB9};
    for (MPS_HANDLE* bad : {freed, stray}) {
        rec_.errors.clear();
        EXPECT_EQ(MPS_Destroy(bad), MPS_ERR_DESTROY);
        EXPECT_EQ(MPS_SetErrFn(bad, onError, nullptr), MPS_ERR_SETERRFN);
        EXPECT_EQ(MPS_GetErrInf(bad, &inf), MPS_ERR_GETERRINF);
        EXPECT_EQ(MPS_SetPketLenField(bad, 2), MPS_ERR_SETPKETLEN);
        EXPECT_EQ(MPS_DecHd(bad, data, 4, &used, &kinds), MPS_ERR_DECHD);
        EXPECT_EQ(MPS_GetPackHd(bad, out), MPS_ERR_GETPACKHD);
        EXPECT_EQ(MPS_GetLastSysHd(bad, out), MPS_ERR_GETSYSHD);
        EXPECT_EQ(MPS_GetSysHd(bad, out, 0), MPS_ERR_GETSYSHD);
        EXPECT_EQ(MPS_GetPketHd(bad, out), MPS_ERR_GETPKETHD);
        // The codes arrive in the order of the nine calls above. MPS_GetLastSysHd and MPS_GetSysHd
        // share one code, so it appears twice. A bad handle has no usable error function of its
        // own, so the one set with a null handle receives them.
        EXPECT_EQ(rec_.errors, (std::vector<int>{MPS_ERR_DESTROY, MPS_ERR_SETERRFN, MPS_ERR_GETERRINF,
                                                 MPS_ERR_SETPKETLEN, MPS_ERR_DECHD, MPS_ERR_GETPACKHD,
                                                 MPS_ERR_GETSYSHD, MPS_ERR_GETSYSHD, MPS_ERR_GETPKETHD}));
    }
    EXPECT_EQ(MPS_Destroy(nullptr), MPS_ERR_DESTROY);
    // A null handle is valid here and reads the library's own record, which holds the latest code;
    // in MPS_Destroy it is an error.
    ASSERT_EQ(MPS_GetErrInf(nullptr, &inf), 0);
    EXPECT_EQ(inf.code, MPS_ERR_DESTROY);
    EXPECT_EQ(inf.user, &rec_);
    // The handle's own record is separate from the library's.
    ASSERT_EQ(MPS_SetErrFn(mps_, onError, (void*)&used), 0);
    // The user pointer is only compared. onError would cast it to a Recorder, so no failing call
    // on mps_ may follow.
    ASSERT_EQ(MPS_GetErrInf(mps_, &inf), 0);
    EXPECT_EQ(inf.user, (void*)&used);
    EXPECT_EQ(inf.code, 0);
    // Callback setters ignore a bad handle.
    MPS_SetPesFn(freed, onPes, nullptr);
    MPS_SetSystemFn(nullptr, onSystem, nullptr);
    MPS_SetPsMapFn(stray, nullptr, nullptr);
}

// Init refuses a null address, a count of zero and work memory that is not aligned. After
// MPS_Finish a handle from before is reported as bad, and nothing can be created until another
// Init.
TEST(MpegMpsLibrary, InitRefusesBadWorkAndFinishDropsIt) {
    std::vector<uint32_t> work(MPS_CalcWorkSize(2) / 4 + 1);
    EXPECT_EQ(MPS_Init(2, nullptr), -1);
    EXPECT_EQ(MPS_Init(0, work.data()), -1);
    EXPECT_EQ(MPS_Init(2, (char*)work.data() + 1), -1);
    EXPECT_LE(MPS_CalcWorkSize(8), 2000);
    ASSERT_EQ(MPS_Init(2, work.data()), 0);
    MPS_HANDLE* a = MPS_Create();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(MPS_Create(), nullptr);
    EXPECT_EQ(MPS_Create(), nullptr);
    MPS_Finish();
    EXPECT_EQ(MPS_Create(), nullptr);
    EXPECT_EQ(MPS_Destroy(a), MPS_ERR_DESTROY);
}

// The byte after the pack code decides: 0x21 and 0x3F start with the bits 00 and count, 0x44
// starts with 01 and does not. Without that byte the answer is 0. Unlike MPS_DecHd, this call
// looks past leading bytes, as the third case shows.
TEST(MpegMpsLibrary, ConformableMeansMpeg1PackHeader) {
    const struct { std::vector<uint8_t> bytes; int want; } cases[] = {
        {{0, 0, 1, 0xBA, 0x21}, 1},
        {{0, 0, 1, 0xBA, 0x44}, 0},
        {{7, 0, 0, 0, 1, 0xBA, 0x3F}, 1},
        {{0, 0, 1, 0xBA}, 0},
        {{0, 0, 1, 0xE0, 0x21}, 0},
        {{}, 0},
    };
    for (const auto& c : cases) {
        GuardedBuffer buf(c.bytes);
        EXPECT_EQ(MPS_IsConformable(buf.data(), (int)c.bytes.size()), c.want);
    }
}

TEST(MpegMpsLibrary, VersionText) {
    EXPECT_STREQ(MPS_GetVersionStr(), "\nKEL MPS/VARENHOLT2.6 Ver.2.033 Build:Apr  9 2008 16:15:16\n");
}

// Runs a program with an argument list, stdin from a file; its exit status.
int run(const std::vector<std::string>& args, const std::string& input) {
    pid_t pid = fork();
    if (pid == 0) {
        int in = open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY);
        int null = open("/dev/null", O_WRONLY);
        dup2(in, 0);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> argv;
        // The pointers refer to the strings in args, which stay alive until execvp replaces the
        // process. The list must end with a null pointer.
        for (const auto& a : args)
            argv.push_back((char*)a.c_str());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only when execvp fails. _exit skips the exit handlers and buffered output
        // inherited from the test process, and 127 makes a missing tool fail the caller's check.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A program ended by a signal has no exit status and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(MpegMps, HeadersOfAnMplexStreamWalkToItsEndCode) {
    testenv::TempDir dir;
    std::string y4m = "YUV4MPEG2 W96 H64 F25:1 Ip A1:1 C420jpeg\n";
    uint32_t seed = 12345;
    for (int f = 0; f < 24; f++) {
        y4m += "FRAME\n";
        // A 4:2:0 frame of 96 by 64 takes 9216 bytes. The pattern moves by 3 per frame and has
        // noise in its low six bits, so each frame leaves the encoder something to code.
        for (int i = 0; i < 96 * 64 * 3 / 2; i++) {
            seed = seed * 1103515245u + 12345u;
            y4m += (char)((i % 96 + f * 3) ^ ((seed >> 16) & 0x3F));
        }
    }
    std::string in = dir.write("in.y4m", y4m);
    std::string video = dir.file("v.m1v"), system = dir.file("s.mpg");
    ASSERT_EQ(run({"mpeg2enc", "-f", "0", "-o", video}, in), 0);
    ASSERT_EQ(run({"mplex", "-f", "0", "-o", system, video}, ""), 0);
    std::string bytes;
    ASSERT_TRUE(testenv::readFile(system, &bytes));
    ASSERT_GT(bytes.size(), 2000u);
    GuardedBuffer buf(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    const int size = (int)bytes.size();
    ASSERT_EQ(MPS_IsConformable(buf.data(), size), 1);

    int pos = 0, packs = 0, systems = 0, videoPackets = 0;
    std::vector<int> ids;
    int kinds = 0;
    while (pos < size) {
        int used;
        ASSERT_EQ(MPS_DecHd(mps_, buf.data() + pos, size - pos, &used, &kinds), 0);
        // Without this check a position that is no start code would use 0 bytes and the loop would
        // not end.
        ASSERT_NE(kinds, 0) << "no start code at " << pos;
        if (kinds == MPS_DELIM_END)
            break;
        packs += (kinds & MPS_DELIM_PACK) != 0;
        systems += (kinds & MPS_DELIM_SYSTEM) != 0;
        pos += used;
        if (kinds & MPS_DELIM_PACKET) {
            auto v = pket();
            ASSERT_GE(v[9], 0);
            ids.push_back(v[4]);
            if (v[4] == 0xE0) {
                videoPackets++;
                ASSERT_EQ(v[5], MPS_PKET_VIDEO);
                // The callback must have received the same stamp that the handle stored for this
                // packet.
                ASSERT_EQ(rec_.pes.back().ptsLo, (uint32_t)v[0]);
                // -1 marks a missing DTS; a present one may not be later than the PTS. Only the
                // low words are compared.
                if (v[2] != -1) {
                    EXPECT_LE((uint32_t)v[2], (uint32_t)v[0]);
                }
            }
            pos += v[9];
        }
    }
    EXPECT_EQ(kinds, MPS_DELIM_END);
    // The end code is met but not used, so the walk stops 4 bytes before the end of the file.
    EXPECT_EQ(pos, size - 4);
    EXPECT_GE(packs, 1);
    EXPECT_GE(systems, 1);
    EXPECT_GE(videoPackets, 1);
    ASSERT_EQ(rec_.pes.size(), ids.size());
    for (size_t i = 0; i < ids.size(); i++)
        EXPECT_EQ(rec_.pes[i].id, ids[i]);
    int pack[4], sys[8];
    ASSERT_EQ(MPS_GetPackHd(mps_, pack), 0);
    EXPECT_EQ(pack[2], 1);
    EXPECT_GT(pack[3], 0);
    ASSERT_EQ(MPS_GetSysHd(mps_, sys, 1), 0);
    EXPECT_EQ(sys[3], 1);  // one video stream, no audio
    ASSERT_FALSE(rec_.sys.empty());
    ASSERT_GE(rec_.sys[0].num_streams, 1);
    EXPECT_EQ(rec_.sys[0].stream[0].stream_id, 0xE0);
}

}  // namespace
