// Start codes, headers and picture attributes: memory and stream-joint
// searches, the headers of streams made by mpeg2enc (checked against what
// mpeg2dec reports) read through ring joints fed in chunks of several sizes,
// matrices and user data, and the empty-picture tests on hand-written slices.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "middleware/mpeg/mpvbdec.h"
#include "middleware/mpeg/mpvhdec.h"
#include "tests/common/test_env.h"
#include "tests/middleware/mpeg_mpv_helpers.h"

using mpvtest::BitWriter;
using mpvtest::CodeLog;
using mpvtest::GuardedBuffer;

namespace {

using Bytes = std::vector<uint8_t>;

// ---- streams made by mpeg2enc ----

struct EncodeOptions {
    int width = 352, height = 240, frames = 13;
    std::vector<std::string> extra;  // further mpeg2enc options
};

// Encodes drawn pictures (a moving gradient with some noise) as MPEG-1.
Bytes encode(const testenv::TempDir& dir, const EncodeOptions& o, const std::string& name)
{
    // The whole input is built in memory as YUV4MPEG text headers followed by raw planes.
    std::string y4m = "YUV4MPEG2 W" + std::to_string(o.width) + " H" + std::to_string(o.height) +
                      " F25:1 Ip A1:1 C420jpeg\n";
    // A small linear congruential generator on unsigned arithmetic, where overflow is well
    // defined, so each run draws the same pictures.
    uint32_t seed = 7;
    for (int f = 0; f < o.frames; f++) {
        y4m += "FRAME\n";
        for (int y = 0; y < o.height; y++)
            for (int x = 0; x < o.width; x++) {
                seed = seed * 1103515245u + 12345u;
                y4m += (char)((x + 2 * y + 5 * f + ((seed >> 16) & 7)) & 0xFF);
            }
        // One loop fills both chroma planes, since each takes a quarter of width * height; this
        // needs even sizes. For 352 x 240 it writes 42240 bytes with values from 128 to 159.
        for (int i = 0; i < o.width * o.height / 2; i++)
            y4m += (char)(128 + (i / o.width + f) % 32);
    }
    std::string in = dir.write(name + ".y4m", y4m);
    std::string out = dir.file(name + ".m1v");
    std::vector<std::string> args = {"mpeg2enc", "-f", "0", "-v", "0", "-o", out};
    args.insert(args.end(), o.extra.begin(), o.extra.end());
    // EXPECT is used because ASSERT can only return from a void function. After a failed encoder
    // run the caller goes on with whatever was read.
    EXPECT_EQ(0, mpvtest::runProgram(args, in, ""));
    std::string data;
    EXPECT_TRUE(testenv::readFile(out, &data));
    return Bytes(data.begin(), data.end());
}

// What mpeg2dec reports of a stream: per picture, in coded order.
struct RefPicture {
    // The first fields come from the sequence header and the time code and closed flag from the
    // latest GOP. gops counts the GOP headers met so far, to be compared with ngop.
    int width = 0, height = 0;
    std::string fps;
    long maxBps = 0, vbv = 0;
    int hour = 0, minute = 0, second = 0, picture = 0, closed = 0, gops = 0;
    char type = '?';
    int tref = -1;
};

// Runs mpeg2dec in verbose mode and reads its log line by line. cur carries the sequence and GOP
// values forward, and each PICTURE line adds a copy of it, so every entry holds the headers in
// force at that picture.
std::vector<RefPicture> reference(const testenv::TempDir& dir, const Bytes& stm, const std::string& name)
{
    std::string in = dir.write(name + ".ref.m1v", stm.data(), stm.size());
    std::string log = dir.file(name + ".log");
    EXPECT_EQ(0, mpvtest::runProgram({"mpeg2dec", "-v", "-o", "null", in}, "", log));
    std::string text;
    EXPECT_TRUE(testenv::readFile(log, &text));
    std::vector<RefPicture> pics;
    RefPicture cur;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream ws(line);
        std::string offset, kind;
        ws >> offset >> kind;
        if (kind == "SEQUENCE") {
            std::string tok;
            while (ws >> tok) {
                // Only the first token with an x is taken as the size. Once width is set, later
                // tokens of that kind and repeated sequence headers leave it alone.
                if (tok.find('x') != std::string::npos && cur.width == 0)
                    sscanf(tok.c_str(), "%dx%d", &cur.width, &cur.height);
                else if (tok == "fps")
                    ws >> cur.fps;
                else if (tok == "maxBps")
                    ws >> cur.maxBps;
                else if (tok == "vbv")
                    ws >> cur.vbv;
            }
        } else if (kind == "GOP") {
            std::string rest, tok;
            // The log names the flag only when it is set, so it has to be cleared for each GOP.
            cur.closed = 0;
            cur.gops++;
            while (ws >> tok) {
                if (tok == "CLOSED")
                    cur.closed = 1;
                else if (tok != "BROKEN")
                    rest += tok;
            }
            // The time code can be padded with spaces and so fall apart into several tokens.
            // Joined again, the pieces 0:, 0:, 0: and 3 read as 0:0:0:3.
            sscanf(rest.c_str(), "%d:%d:%d:%d", &cur.hour, &cur.minute, &cur.second, &cur.picture);
        } else if (kind == "PICTURE") {
            std::string type, tok;
            ws >> type;
            cur.type = type[0];
            while (ws >> tok)
                if (tok == "time_ref")
                    ws >> cur.tref;
            pics.push_back(cur);
        }
    }
    return pics;
}

// A ring joint fed from a stream in chunks of a fixed size, as a reader
// would fill it; the extra area holds the longest header.
class RingFeeder {
public:
    RingFeeder(const Bytes& stm, int chunk, int ringSize) : stm_(stm), chunk_(chunk)
    {
        // The joint is told the ring size and the extra area separately, so the buffer has to hold
        // both.
        ring_.resize((size_t)ringSize + kExtra);
        sj_ = SJRBF_Create(ring_.data(), ringSize, kExtra);
    }
    ~RingFeeder() { SJRBF_Destroy(sj_); }
    SJ_HANDLE sj() const { return sj_; }
    // Puts the next chunk; false when the stream is all fed or the ring full.
    bool feed()
    {
        if (fed_ >= stm_.size())
            return false;
        SJ_CHUNK ck;
        // The last chunk is shorter when the stream length is not a multiple of chunk_.
        int want = (int)std::min<size_t>((size_t)chunk_, stm_.size() - fed_);
        SJRBF_GetChunk(sj_, SJ_LIN_FREE, want, &ck);
        if (ck.len <= 0)
            return false;
        memcpy(ck.data, stm_.data() + fed_, (size_t)ck.len);
        // The joint may grant less than was asked for, for example when the free space reaches the
        // ring's end, so the position moves by ck.len and not by want.
        fed_ += (size_t)ck.len;
        SJRBF_PutChunk(sj_, SJ_LIN_DATA, &ck);
        return true;
    }
    // The stream offset of the joint's first data byte.
    size_t head() const { return fed_ - (size_t)SJRBF_GetNumData(sj_, SJ_LIN_DATA); }
    // Consumes the data up to the stream offset target, feeding as needed.
    void skipTo(size_t target)
    {
        // One move can cover less than the whole distance, because the target may not be fed yet
        // or the data may wrap, so the distance is worked out anew each time. The loop gives up
        // when the joint is empty and nothing more can be fed.
        while (head() < target) {
            if (SJRBF_GetNumData(sj_, SJ_LIN_DATA) == 0 && !feed())
                return;
            MPV_MoveChunk(sj_, SJ_LIN_DATA, (int)(target - head()));
        }
    }

private:
    static constexpr int kExtra = 256;
    // A reference, so the stream has to outlive the feeder.
    const Bytes& stm_;
    int chunk_;
    size_t fed_ = 0;
    std::vector<char> ring_;
    SJ_HANDLE sj_;
};

// A snapshot of one picture's headers; the handle itself is overwritten by the next header call.
struct Decoded {
    MPV_PICATR atr;
    int closed;
    size_t at;  // stream offset where the call stopped
};

// Decodes every picture's headers of a stream through a ring joint and
// passes over its slices; the last result is the one that ended the walk.
std::vector<Decoded> walk(MPV_HANDLE* h, const Bytes& stm, int chunk, int ringSize, int* last)
{
    RingFeeder f(stm, chunk, ringSize);
    std::vector<Decoded> out;
    f.feed();
    // With one-byte chunks the header call is repeated after each byte, which is why the bound is
    // this large.
    for (int guard = 0; guard < 10000000; guard++) {
        int r = MPV_DecodePicAtrSj(h, f.sj());
        // Missing data is an answer only once feed fails, that is, when the stream is used up or
        // the ring is full. Until then one more chunk is added and the same call is repeated.
        if (r == MPV_RES_NODATA && f.feed())
            continue;
        if (r != 0) {
            *last = r;
            break;
        }
        Decoded d;
        MPV_GetPicAtr(h, &d.atr);
        int broken;
        MPV_GetLinkFlg(h, &d.closed, &broken);
        d.at = f.head();
        out.push_back(d);
        // The call stopped at a start code, so the search begins 4 bytes later. Without a further
        // match the rest of the stream is skipped, and the next header call ends the walk.
        const uint8_t* next = MPV_SearchDelim(stm.data() + d.at + 4, (int)(stm.size() - d.at - 4), MPV_DLM_PICTOP);
        f.skipTo(next ? (size_t)(next - stm.data()) : stm.size());
    }
    return out;
}

// The keys have to match mpeg2dec's spelling exactly. An unknown rate gives -1, which equals no
// valid code and so fails the comparison.
int frameRateCode(const std::string& fps)
{
    static const std::map<std::string, int> codes = {{"23.976", 1}, {"24", 2}, {"25", 3}, {"29.97", 4},
                                                     {"30", 5},     {"50", 6}, {"59.94", 7}, {"60", 8}};
    auto it = codes.find(fps);
    return it == codes.end() ? -1 : it->second;
}

int typeCode(char t) { return t == 'I' ? 1 : t == 'P' ? 2 : t == 'B' ? 3 : t == 'D' ? 4 : 0; }

// Returns a changed copy and leaves the shared stream as it is. Offsets from at onwards move by
// the size of the piece.
Bytes insertAt(const Bytes& stm, size_t at, const Bytes& piece)
{
    Bytes out(stm.begin(), stm.begin() + (long)at);
    out.insert(out.end(), piece.begin(), piece.end());
    out.insert(out.end(), stm.begin() + (long)at, stm.end());
    return out;
}

// The result counts from the start of stm even when from is not 0. If nothing is found it is
// stm.size(), which lets callers use it as an end position.
size_t offsetOf(const Bytes& stm, int mask, size_t from = 0)
{
    const uint8_t* p = MPV_SearchDelim(stm.data() + from, (int)(stm.size() - from), mask);
    return p ? (size_t)(p - stm.data()) : stm.size();
}

// User data carrying a tag: 7-character name, a zero, 7 digits, a zero, then
// the content.
Bytes userData(const std::string& body)
{
    // The vector starts out zeroed, so the two leading zeros of the start code need no assignment.
    Bytes b(4 + body.size());
    b[2] = 0x01;
    b[3] = 0xB2;
    memcpy(b.data() + 4, body.data(), body.size());
    return b;
}

std::string tag(const char* name, const std::string& content)
{
    char head[17];
    // The number is the content's length in hexadecimal, so 10 bytes give 000000a. The name has to
    // be 7 characters long: 7 + 1 + 7 characters are printed, and the terminating zero is the
    // sixteenth byte, which the string below keeps on purpose.
    snprintf(head, sizeof(head), "%s%c%07x", name, 0, (unsigned)content.size());
    return std::string(head, 16) + content;
}

class MpvHeaderTest : public mpvtest::MpvLibTest {
protected:
    void SetUp() override
    {
        MpvLibTest::SetUp();
        h = MPV_Create();
        ASSERT_NE(nullptr, h);
        MPV_SetErrFunc(h, CodeLog::fn, &hnErr);
    }
    // The default stream: 352 x 240 at 25 frames/s, GOPs of 6 with two B
    // pictures per reference, made once for the whole suite.
    static const Bytes& stream()
    {
        // The stream and refs() are filled together, so a test has to call stream() before it
        // reads refs(). Tests that need other bytes work on a copy.
        static Bytes s;
        if (s.empty()) {
            static testenv::TempDir dir;
            EncodeOptions o;
            o.extra = {"-g", "6", "-G", "6", "-R", "2"};
            s = encode(dir, o, "base");
            refs() = reference(dir, s, "base");
        }
        return s;
    }
    static std::vector<RefPicture>& refs()
    {
        static std::vector<RefPicture> r;
        return r;
    }

    MPV_HANDLE* h = nullptr;
    CodeLog hnErr;
};

// ---- start codes in memory ----

TEST(MpvDelim, FlagTableByCodeByte)
{
    // The library works inside this buffer, so it has to live until MPV_Finish.
    std::vector<uint8_t> mem(MPV_CalcWorkSize(1));
    ASSERT_EQ(0, MPV_Init(1, mem.data()));
    for (int c = 0; c < 256; c++) {
        uint8_t p[4] = {0, 0, 1, (uint8_t)c};
        // The first slice code carries two flags, 0x01 for a slice and 0x02 for the first one, so
        // a search for slices finds it too. Codes such as B4, B6 and those from B9 up have no
        // flag.
        int want = c == 0x00 ? 0x04 : c == 0x01 ? 0x03 : c <= 0xAF ? 0x01 : c == 0xB2 ? 0x20 : c == 0xB3 ? 0x40
                 : c == 0xB5 ? 0x10 : c == 0xB7 ? 0x80 : c == 0xB8 ? 0x08 : 0;
        EXPECT_EQ(want, MPV_CheckDelim(p)) << std::hex << c;
    }
    uint8_t notCode[4] = {0, 1, 1, 0xB3};
    EXPECT_EQ(0, MPV_CheckDelim(notCode));
    MPV_Finish();
}

TEST_F(MpvHeaderTest, MemorySearchesKeepWholeStartCodesInRange)
{
    // By offset: a code without flags at 1, a GOP code at 5, one data byte at 9, the first slice
    // code at 10 and a bare prefix at 14. The results below follow from these positions.
    Bytes b = {0xFF, 0x00, 0x00, 0x01, 0xB9, 0x00, 0x00, 0x01, 0xB8, 0x12, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01};
    GuardedBuffer g(b);
    const uint8_t* p = g.data();
    EXPECT_EQ(p + 5, MPV_SearchDelim(p, g.size(), MPV_DLM_ANY));  // B9 has no flags
    EXPECT_EQ(p + 10, MPV_SearchDelim(p, g.size(), MPV_DLM_SLICE));
    EXPECT_EQ(nullptr, MPV_SearchDelim(p, 13, MPV_DLM_SLICE));      // its code byte is outside
    EXPECT_EQ(nullptr, MPV_SearchDelim(p + 11, g.size() - 11, MPV_DLM_ANY));  // a prefix cut at the end
    EXPECT_EQ(nullptr, MPV_SearchDelim(p, g.size(), MPV_DLM_SEQ));

    // The backward search gets an end pointer and the number of bytes before it that may be used.
    // From p + 14, a range of 9 bytes just reaches the GOP code at p + 5, while one of 8 begins a
    // byte too late.
    EXPECT_EQ(p + 10, MPV_BsearchDelim(p + 14, 14, MPV_DLM_ANY));
    EXPECT_EQ(p + 5, MPV_BsearchDelim(p + 13, 13, MPV_DLM_GOP));  // the slice ends after p + 13
    EXPECT_EQ(nullptr, MPV_BsearchDelim(p + 14, 8, MPV_DLM_GOP));  // starts earlier than p + 6
    EXPECT_EQ(p + 5, MPV_BsearchDelim(p + 14, 9, MPV_DLM_GOP));

    uint8_t dst[32];
    memset(dst, 0xEE, sizeof(dst));
    // The copy includes the 4 bytes of the start code found, so offsets 0 to 8 are written and
    // byte 9 keeps its fill value. Without a match the whole range is copied and its end returned.
    EXPECT_EQ(p + 9, MPV_CopyStm(dst, p, g.size(), MPV_DLM_GOP));
    EXPECT_EQ(0, memcmp(dst, p, 9));
    EXPECT_EQ(0xEE, dst[9]);
    EXPECT_EQ(p + g.size(), MPV_CopyStm(dst, p, g.size(), MPV_DLM_SEQ));

    const unsigned char* q = p;
    // count starts at 3 to show that the call adds the bytes it passes, 3 + 5 = 8, instead of
    // overwriting the value.
    int n = g.size(), count = 3;
    EXPECT_EQ(MPV_DLM_GOP, MPVHDEC_GoNextDelim(&q, &n, &count));
    EXPECT_EQ(p + 5, q);
    EXPECT_EQ(g.size() - 5, n);
    EXPECT_EQ(8, count);
    // The search stops on a start code without passing it, so the caller has to step over its 4
    // bytes or the same one would be found again.
    q += 4, n -= 4;
    EXPECT_EQ(MPV_DLM_SLICE | MPV_DLM_SLICE1, MPVHDEC_GoNextDelim(&q, &n, &count));
    q += 4, n -= 4;
    EXPECT_EQ(0, MPVHDEC_GoNextDelim(&q, &n, &count));
    EXPECT_EQ(p + g.size(), q);
    EXPECT_EQ(0, n);
}

TEST_F(MpvHeaderTest, JointSearchFindsStartCodesSplitAcrossChunks)
{
    // The GOP code occupies offsets 5 to 8, and the first chunk ends after 1, 2 or 3 bytes of it.
    for (int split = 1; split <= 3; split++) {
        Bytes stm = {0x11, 0x22, 0x33, 0x44, 0x55, 0x00, 0x00, 0x01, 0xB8, 0x66};
        RingFeeder f(stm, 5 + split, 64);
        f.feed();
        // The first chunk ends inside the prefix: its last 3 bytes stay.
        EXPECT_EQ(0, MPV_GoNextDelimSj(f.sj()));
        // The last 3 bytes could be the start of a code and are kept. With split 1, 6 bytes were
        // fed, so the head stops at 3.
        EXPECT_EQ(2u + (size_t)split, f.head()) << split;
        f.feed();
        int code = 0;
        EXPECT_EQ(MPV_DLM_GOP, MPV_GoGetNextDelimSj(f.sj(), &code));
        // The value reported is made of the code's last two bytes, 01 and B8. The code itself
        // stays in the joint, so the head is at 5.
        EXPECT_EQ(0x1B8, code);
        EXPECT_EQ(5u, f.head());
    }
}

TEST_F(MpvHeaderTest, MoveChunkMovesBetweenLines)
{
    std::vector<char> ring(32);
    SJ_HANDLE sj = SJRBF_Create(ring.data(), 32, 0);
    EXPECT_EQ(10, MPV_MoveChunk(sj, SJ_LIN_FREE, 10));
    EXPECT_EQ(10, SJRBF_GetNumData(sj, SJ_LIN_DATA));
    // Asking for 40 bytes gives the 10 that are there.
    EXPECT_EQ(10, MPV_MoveChunk2(sj, SJ_LIN_DATA, 40));
    EXPECT_EQ(0, SJRBF_GetNumData(sj, SJ_LIN_DATA));
    // Free space wrapping the ring's end comes in two pieces.
    EXPECT_EQ(22, MPV_MoveChunk(sj, SJ_LIN_FREE, 32));
    MPV_MoveChunk2(sj, SJ_LIN_DATA, 22);
    EXPECT_EQ(20, MPV_MoveChunk2(sj, SJ_LIN_FREE, 20));
    // A line number of 2 moves nothing.
    EXPECT_EQ(0, MPV_MoveChunk(sj, 2, 4));
    SJRBF_Destroy(sj);
}

// ---- headers of encoded streams ----

TEST_F(MpvHeaderTest, HeadersAgreeWithTheReferenceDecoderAtEveryChunkSize)
{
    const Bytes& stm = stream();
    const std::vector<RefPicture>& ref = refs();
    ASSERT_GE(ref.size(), 13u);
    // One byte at a time splits each start code and header field across calls, 7 splits them at
    // shifting places, and the last size delivers the stream in one piece.
    for (int chunk : {1, 7, 4096, (int)stm.size()}) {
        SCOPED_TRACE("chunk " + std::to_string(chunk));
        // A new handle for each chunk size, so that the sequence and GOP counters start again.
        MPV_HANDLE* g = MPV_Create();
        int last = 0;
        // The ring has to hold the whole stream when it is fed as a single chunk.
        std::vector<Decoded> got = walk(g, stm, chunk, chunk >= (int)stm.size() ? (int)stm.size() : 8192, &last);
        EXPECT_EQ(MPV_RES_END, last);
        ASSERT_EQ(ref.size(), got.size());
        for (size_t i = 0; i < got.size(); i++) {
            const MPV_PICATR& a = got[i].atr;
            SCOPED_TRACE("picture " + std::to_string(i));
            EXPECT_EQ(ref[i].width, a.hsize);
            EXPECT_EQ(ref[i].height, a.vsize);
            EXPECT_EQ((ref[i].width + 15) / 16, a.mbw);
            EXPECT_EQ((ref[i].height + 15) / 16, a.mbh);
            EXPECT_EQ(frameRateCode(ref[i].fps), a.frate);
            // The header counts the bit rate in units of 400 bits/s, which is 50 bytes/s.
            EXPECT_EQ(ref[i].maxBps, (long)a.bitrate * 50);
            // The buffer size is counted in units of 16384 bits, which is 2048 bytes.
            EXPECT_EQ(ref[i].vbv, (long)a.vbvsize * 2048);
            EXPECT_EQ(typeCode(ref[i].type), a.pictype);
            EXPECT_EQ(ref[i].tref, a.tref);
            EXPECT_EQ(ref[i].hour, a.hour);
            EXPECT_EQ(ref[i].minute, a.minute);
            EXPECT_EQ(ref[i].second, a.second);
            EXPECT_EQ(ref[i].picture, a.picture);
            EXPECT_EQ(ref[i].closed, got[i].closed);
            EXPECT_EQ(ref[i].gops, a.ngop);
            // After a successful call the joint stands at the picture's first slice, ready for the
            // picture decoder.
            EXPECT_EQ(MPV_DLM_SLICE | MPV_DLM_SLICE1, MPV_CheckDelim(stm.data() + got[i].at));
        }
        EXPECT_EQ(1, got.back().atr.nseq);
        MPV_Destroy(g);
    }
    EXPECT_TRUE(hnErr.codes.empty());
}

TEST_F(MpvHeaderTest, DisplayKeysCountReferenceAndBPictures)
{
    const Bytes& stm = stream();
    int last = 0;
    std::vector<Decoded> got = walk(h, stm, 4096, 8192, &last);
    ASSERT_GE(got.size(), 4u);
    // Coded order I, P, B, B at the start of the first GOP.
    EXPECT_EQ(1, got[0].atr.pictype);
    // The upper 16 bits count the reference pictures of the GOP and the lower ones the B pictures
    // after the latest reference's predecessor. Sorted by key, I (65536), P (131072), B (65537)
    // and B (65538) come out in display order I, B, B, P.
    EXPECT_EQ(65536, got[0].atr.dispkey);
    EXPECT_EQ(2, got[1].atr.pictype);
    EXPECT_EQ(131072, got[1].atr.dispkey);
    EXPECT_EQ(3, got[2].atr.pictype);
    EXPECT_EQ(65537, got[2].atr.dispkey);
    EXPECT_EQ(3, got[3].atr.pictype);
    EXPECT_EQ(65538, got[3].atr.dispkey);
    // Every GOP's first picture is its I picture, key 65536 again.
    int gops = 0;
    for (size_t i = 1; i < got.size(); i++) {
        if (got[i].atr.ngop != got[i - 1].atr.ngop) {
            gops++;
            EXPECT_EQ(65536, got[i].atr.dispkey) << i;
        }
    }
    EXPECT_GE(gops, 1);
}

TEST_F(MpvHeaderTest, DataRunningOutGivesMinus3OrMinus2WithoutRecovery)
{
    Bytes stm = stream();
    size_t end = offsetOf(stm, MPV_DLM_END);
    ASSERT_LT(end, stm.size());
    // Without the end code the walk runs into missing data, which is reported as -3 with recovery
    // on and as -2 with it off.
    stm.resize(end);  // no sequence end code
    for (int recover : {1, 0}) {
        MPV_HANDLE* g = MPV_Create();
        CodeLog log;
        MPV_SetErrFunc(g, CodeLog::fn, &log);
        MPV_SetCond(g, MPV_COND_RECOVER, recover);
        int last = 0;
        std::vector<Decoded> got = walk(g, stm, (int)stm.size(), (int)stm.size(), &last);
        EXPECT_EQ(refs().size(), got.size());
        EXPECT_EQ(recover ? -3 : -2, last);
        // The comparison with a one-element list also checks that the code is reported exactly
        // once.
        EXPECT_EQ(std::vector<int>{last}, log.codes);
        int info[5];
        MPV_GetErrInf(g, info);
        EXPECT_EQ(last, info[2]);
        MPV_Destroy(g);
    }
}

TEST_F(MpvHeaderTest, SequenceEndCodeStaysAndIsNotReported)
{
    Bytes stm = {0x00, 0x00, 0x01, 0xB7};
    MPV_STMBUF buf = {stm.data(), (int)stm.size()};
    int used = -1;
    // These four bytes hold no sequence header that could set the version, so it is set by hand.
    h->version = 1;
    EXPECT_EQ(-2, MPV_DecodePicAtr(h, &buf, &used));
    // Nothing is counted as used, so the caller still finds the end code in its buffer.
    EXPECT_EQ(0, used);
    EXPECT_TRUE(hnErr.codes.empty());
}

TEST_F(MpvHeaderTest, LastCodeReadsZeroAfterASuccessfulDecode)
{
    const Bytes& stm = stream();
    // Plants an old code, so that the 0 read below has to come from the successful call.
    MPVERR_SetCode(h, -3);
    MPV_STMBUF buf = {stm.data(), (int)stm.size()};
    int used = 0;
    ASSERT_EQ(0, MPV_DecodePicAtr(h, &buf, &used));
    EXPECT_EQ(offsetOf(stm, MPV_DLM_SLICE), (size_t)used);
    int info[5];
    MPV_GetErrInf(h, info);
    EXPECT_EQ(0, info[2]);
}

TEST_F(MpvHeaderTest, ExtensionAfterTheFirstSequenceHeaderMeansMpeg2)
{
    const Bytes& stm = stream();
    size_t gop = offsetOf(stm, MPV_DLM_GOP);
    // Placed before the first GOP header, the extension directly follows the sequence header,
    // which is where MPEG-2 streams carry it.
    Bytes m2 = insertAt(stm, gop, {0x00, 0x00, 0x01, 0xB5, 0x14, 0x8A, 0x00, 0x01, 0x00, 0x00});
    EXPECT_EQ(1, MPV_IsConformable(stm.data(), (int)stm.size()));
    EXPECT_EQ(0, MPV_IsConformable(m2.data(), (int)m2.size()));
    for (int chunk : {(int)m2.size(), 1}) {
        MPV_HANDLE* g = MPV_Create();
        RingFeeder f(m2, chunk, (int)m2.size());
        int r = 0;
        // Feeds one chunk after each -3 and stops at another result, at the end of the stream or
        // after 200 rounds. The work is done in the condition, so the body stays empty.
        for (int i = 0; i < 200 && (r = MPV_DecodePicAtrSj(g, f.sj())) == -3 && f.feed(); i++) {
        }
        EXPECT_EQ(-1, r) << chunk;
        EXPECT_EQ(2, g->version);
        // The refusal is lasting: further calls on the same handle give -1 again.
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(-1, MPV_DecodePicAtrSj(g, f.sj()));
        MPV_Destroy(g);
    }
}

TEST_F(MpvHeaderTest, ConformanceNeedsFiveBytesOfTheSequenceHeader)
{
    // A sequence header with one byte after its code, followed by another start code, is enough
    // for a yes. Cut to 4 bytes the data ends at the code itself, and in the trailing case no
    // complete start code follows.
    Bytes b = {0x00, 0x00, 0x01, 0xB3, 0x16, 0x00, 0x00, 0x01, 0xB8};
    EXPECT_EQ(1, MPV_IsConformable(b.data(), (int)b.size()));
    EXPECT_EQ(0, MPV_IsConformable(b.data(), 4));
    Bytes none = {0x00, 0x00, 0x01, 0xB8, 0x00};
    EXPECT_EQ(0, MPV_IsConformable(none.data(), (int)none.size()));
    Bytes trailing = {0x00, 0x00, 0x01, 0xB3, 0x16, 0x00, 0x00};
    EXPECT_EQ(0, MPV_IsConformable(trailing.data(), (int)trailing.size()));
}

TEST_F(MpvHeaderTest, DefaultMatricesWithoutLoadFlags)
{
    const Bytes& stm = stream();
    MPV_STMBUF buf = {stm.data(), (int)stm.size()};
    // The pointer for the used byte count may be null.
    ASSERT_EQ(0, MPV_DecodePicAtr(h, &buf, nullptr));
    // With no matrix in the stream the intra matrix is the built-in one and the non-intra matrix
    // is flat.
    EXPECT_EQ(0, memcmp(org_iqm, MPV_GetIqmAdr(h), 64));
    for (int i = 0; i < 64; i++)
        EXPECT_EQ(16, MPV_GetNqmAdr(h)[i]) << i;
    EXPECT_EQ(MPVBDEC_GetScanTbl(), h->scan);
}

TEST_F(MpvHeaderTest, LoadedMatricesAreStoredInNaturalOrder)
{
    testenv::TempDir dir;
    std::string matrices = "# intra then non-intra, natural order\n";
    for (int r = 0; r < 16; r++) {
        // The intra values run from 8 to 71 and the others from 100 to 163. No value occurs twice,
        // so a swapped entry or a mixed-up matrix shows.
        for (int c = 0; c < 8; c++)
            matrices += std::to_string(r < 8 ? 8 + r * 8 + c : 100 + (r - 8) * 8 + c) + (c < 7 ? "," : "\n");
    }
    std::string file = dir.write("matrices.txt", matrices);
    EncodeOptions o;
    o.width = 640;
    o.height = 480;
    o.frames = 3;
    o.extra = {"-V", "230", "-F", "4", "-K", "file=" + file};
    Bytes stm = encode(dir, o, "vga");
    std::vector<RefPicture> ref = reference(dir, stm, "vga");
    ASSERT_FALSE(ref.empty());

    int last = 0;
    // Chunks of 7 bytes spread each 64-byte matrix over many calls.
    std::vector<Decoded> got = walk(h, stm, 7, 8192, &last);
    ASSERT_EQ(ref.size(), got.size());
    EXPECT_EQ(640, got[0].atr.hsize);
    EXPECT_EQ(480, got[0].atr.vsize);
    EXPECT_EQ(4, got[0].atr.frate);
    EXPECT_EQ(frameRateCode(ref[0].fps), got[0].atr.frate);
    EXPECT_EQ(ref[0].vbv, (long)got[0].atr.vbvsize * 2048);
    int bytes = 0, delay = 0, occ = 0;
    ASSERT_EQ(0, MPV_GetVbvBufSiz(h, &bytes, &delay, &occ));
    EXPECT_EQ(ref[0].vbv, bytes);
    // The stream carries the matrices in zigzag order, so the values match here only if loading
    // put them back into natural order.
    for (int i = 0; i < 64; i++) {
        EXPECT_EQ(8 + i, MPV_GetIqmAdr(h)[i]) << i;
        EXPECT_EQ(100 + i, MPV_GetNqmAdr(h)[i]) << i;
    }
}

// ---- user data ----

TEST_F(MpvHeaderTest, IdcprecKeyInSequenceUserDataSetsTheMode)
{
    const Bytes& stm = stream();
    size_t gop = offsetOf(stm, MPV_DLM_GOP);
    struct Case {
        std::string value;
        int mode;
    } cases[] = {{"1", 3}, {"0", 0}, {"12", 3}};
    for (const Case& c : cases) {
        // The two leading letters show that the key is looked for inside the user data and need
        // not stand at its start.
        Bytes s = insertAt(stm, gop, userData("xx" + tag("IDCPREC", c.value)));
        MPV_HANDLE* g = MPV_Create();
        MPV_STMBUF buf = {s.data(), (int)s.size()};
        ASSERT_EQ(0, MPV_DecodePicAtr(g, &buf, nullptr));
        EXPECT_EQ(c.mode, g->idcprec) << c.value;
        // The mode takes effect when a frame starts: that call picks the intra block routine, with
        // the Dc11 one for a mode other than 0.
        MPVBDEC_StartFrame(g);
        EXPECT_EQ(c.mode ? mpvabdec_IntraBlockDc11_General : mpvabdec_IntraBlock_General, g->intrablk);
        MPV_Destroy(g);
    }
    // Only at the sequence level: after a GOP header the key does nothing.
    size_t pic = offsetOf(stm, MPV_DLM_PIC);
    Bytes late = insertAt(stm, pic, userData(tag("IDCPREC", "1")));
    MPV_STMBUF buf = {late.data(), (int)late.size()};
    ASSERT_EQ(0, MPV_DecodePicAtr(h, &buf, nullptr));
    EXPECT_EQ(0, h->idcprec);
}

TEST_F(MpvHeaderTest, StccodeKeySetsItsThreeNumbers)
{
    const Bytes& stm = stream();
    // Three numbers at offsets 0, 8 and 16 of the content. The first two are zero-padded to 8
    // bytes, and the last ends with the user data.
    std::string content = std::string("8\0\0\0\0\0\0\0", 8) + std::string("12\0\0\0\0\0\0", 8) + "345";
    Bytes s = insertAt(stm, offsetOf(stm, MPV_DLM_GOP), userData(tag("STCCODE", content)));
    MPV_STMBUF buf = {s.data(), (int)s.size()};
    ASSERT_EQ(0, MPV_DecodePicAtr(h, &buf, nullptr));
    EXPECT_EQ(8, h->stc[0]);
    EXPECT_EQ(12, h->stc[1]);
    EXPECT_EQ(345, h->stc[2]);

    // A key whose number would lie past the user data reads 0.
    Bytes cut = insertAt(stm, offsetOf(stm, MPV_DLM_GOP), userData(std::string("STCCODE\0", 8)));
    MPV_HANDLE* g = MPV_Create();
    MPV_STMBUF b2 = {cut.data(), (int)cut.size()};
    ASSERT_EQ(0, MPV_DecodePicAtr(g, &b2, nullptr));
    EXPECT_EQ(0, g->stc[0]);
}

// Records the level of each callback. The static function gets the object back through the user
// pointer.
struct UsrCall {
    std::vector<int> levels;
    static void fn(void* user, int level) { static_cast<UsrCall*>(user)->levels.push_back(level); }
};

TEST_F(MpvHeaderTest, PictureUserDataReachesItsSlotAndTheBuffer)
{
    const Bytes& stm = stream();
    std::string body;
    for (int i = 0; i < 26; i++)
        body += (char)('a' + i);
    Bytes usr = userData(body);  // 30 bytes with its start code
    size_t slice = offsetOf(stm, MPV_DLM_SLICE);
    Bytes s = insertAt(stm, slice, usr);

    // The slot's ring has its free space split at the ring's end.
    std::vector<char> ring(64);
    // Moving 40 bytes in and out leaves the ring empty with its write position at 40, so 24 bytes
    // are free up to the end and 40 from the start.
    SJ_HANDLE out = SJRBF_Create(ring.data(), 64, 0);
    MPV_MoveChunk(out, SJ_LIN_FREE, 40);
    MPV_MoveChunk(out, SJ_LIN_DATA, 40);
    UsrCall calls;
    MPV_SetUsrSj(h, 3, out, UsrCall::fn, &calls);
    uint8_t small[16], big[64];
    MPV_SetPicUsrBuf(h, small, sizeof(small));

    MPV_STMBUF buf = {s.data(), (int)s.size()};
    ASSERT_EQ(0, MPV_DecodePicAtr(h, &buf, nullptr));
    EXPECT_EQ(std::vector<int>{3}, calls.levels);
    ASSERT_EQ(30, SJRBF_GetNumData(out, SJ_LIN_DATA));
    SJ_CHUNK a, b;
    SJRBF_GetChunk(out, SJ_LIN_DATA, 64, &a);
    SJRBF_GetChunk(out, SJ_LIN_DATA, 64, &b);
    // The 30 bytes are split where the ring ends, 24 + 6, and the start code is stored with them.
    ASSERT_EQ(24, a.len);
    ASSERT_EQ(6, b.len);
    EXPECT_EQ(0, memcmp(a.data, usr.data(), 24));
    EXPECT_EQ(0, memcmp(b.data, usr.data() + 24, 6));
    void* got;
    int len;
    MPV_GetPicUsr(h, &got, &len);
    // The picture buffer takes as much as fits, here the first 16 bytes, and reports that length.
    EXPECT_EQ(16, len);
    EXPECT_EQ(0, memcmp(small, usr.data(), 16));

    // More than two free chunks hold is dropped; a big buffer takes it all.
    MPV_HANDLE* g = MPV_Create();
    // This time the position is moved to 50, so the free pieces are 14 and 50 bytes. The user data
    // has 4 + 96 = 100 bytes, of which 64 fill the ring and 36 are dropped.
    SJRBF_Reset(out);
    MPV_MoveChunk(out, SJ_LIN_FREE, 50);
    MPV_MoveChunk(out, SJ_LIN_DATA, 50);
    // A slot can be set without a callback.
    MPV_SetUsrSj(g, 3, out, nullptr, nullptr);
    MPV_SetPicUsrBuf(g, big, sizeof(big));
    std::string longBody(96, 'q');
    Bytes s2 = insertAt(stm, slice, userData(longBody));
    MPV_STMBUF buf2 = {s2.data(), (int)s2.size()};
    ASSERT_EQ(0, MPV_DecodePicAtr(g, &buf2, nullptr));
    EXPECT_EQ(64, SJRBF_GetNumData(out, SJ_LIN_DATA));
    MPV_GetPicUsr(g, &got, &len);
    EXPECT_EQ(64, len);
    SJRBF_Destroy(out);
}

TEST_F(MpvHeaderTest, UserDataGoesToTheSlotOfItsLevel)
{
    const Bytes& stm = stream();
    // Each piece goes in front of a start code, so it belongs to the header before it: ahead of
    // the picture header it is at GOP level. The offset is searched again after each insertion
    // because the earlier one has moved the bytes.
    Bytes s = insertAt(stm, offsetOf(stm, MPV_DLM_PIC), userData("gop level"));
    s = insertAt(s, offsetOf(s, MPV_DLM_GOP), userData("sequence level"));
    s = insertAt(s, 0, userData("before"));
    UsrCall calls;
    std::vector<std::vector<char>> rings(4, std::vector<char>(256));
    SJ_HANDLE outs[4];
    for (int l = 0; l < 4; l++) {
        outs[l] = SJRBF_Create(rings[l].data(), 256, 0);
        MPV_SetUsrSj(h, l, outs[l], UsrCall::fn, &calls);
    }
    uint8_t buf[64];
    MPV_SetPicUsrBuf(h, buf, sizeof(buf));
    MPV_STMBUF mb = {s.data(), (int)s.size()};
    ASSERT_EQ(0, MPV_DecodePicAtr(h, &mb, nullptr));
    EXPECT_EQ((std::vector<int>{0, 1, 2}), calls.levels);
    // Each count is the 4-byte start code plus the length of the text.
    EXPECT_EQ(4 + 6, SJRBF_GetNumData(outs[0], SJ_LIN_DATA));
    EXPECT_EQ(4 + 14, SJRBF_GetNumData(outs[1], SJ_LIN_DATA));
    EXPECT_EQ(4 + 9, SJRBF_GetNumData(outs[2], SJ_LIN_DATA));
    EXPECT_EQ(0, SJRBF_GetNumData(outs[3], SJ_LIN_DATA));
    int len = -1;
    MPV_GetPicUsr(h, nullptr, &len);
    // None of the user data was at picture level, so the picture buffer reports a length of 0.
    EXPECT_EQ(0, len);
    for (SJ_HANDLE o : outs)
        SJRBF_Destroy(o);
}

// ---- damaged streams ----

// Walks a stream in memory joint after joint; every result is one the
// decoder may give, and the bytes used stay within the buffer.
void walkMemory(MPV_HANDLE* h, const uint8_t* data, int size)
{
    SJ_HANDLE sj = SJMEM_Create((char*)data, size);
    // ASSERT leaves just this function; the calling test goes on to its next stream.
    ASSERT_NE(nullptr, sj);
    // The bound ends the walk even if a damaged stream never gives a result other than 0.
    for (int i = 0; i < 1000; i++) {
        int r = MPV_DecodePicAtrSj(h, sj);
        ASSERT_TRUE(r == 0 || r == -1 || r == -2 || r == -3) << r;
        ASSERT_LE(0, SJMEM_GetNumData(sj, SJ_LIN_DATA));
        if (r != 0)
            break;
        // Steps over the start code at which the call stopped, so the next call has to look
        // further on.
        MPV_MoveChunk(sj, SJ_LIN_DATA, 4);
    }
    SJMEM_Destroy(sj);
}

TEST_F(MpvHeaderTest, CutStreamsStopWithinTheirBytes)
{
    const Bytes& stm = stream();
    // The second search begins 4 bytes after the first picture header, otherwise it would find the
    // same one.
    size_t second = offsetOf(stm, MPV_DLM_PIC, offsetOf(stm, MPV_DLM_PIC) + 4);
    // Each length from 1 to 199 is tried, so the cut falls on each byte of the opening headers in
    // turn. Fresh handles keep one length from influencing the next, and both the joint call and
    // the memory call are run.
    for (size_t len = 1; len < 200 && len <= stm.size(); len++) {
        GuardedBuffer g(Bytes(stm.begin(), stm.begin() + (long)len));
        MPV_HANDLE* c = MPV_Create();
        walkMemory(c, g.data(), g.size());
        MPV_STMBUF buf = {g.data(), int32_t(g.size())};
        int used = -1;
        MPV_HANDLE* d = MPV_Create();
        int r = MPV_DecodePicAtr(d, &buf, &used);
        EXPECT_TRUE(r == 0 || r == -3) << len;
        EXPECT_GE(used, 0);
        EXPECT_LE(used, (int)len);
        MPV_Destroy(c);
        MPV_Destroy(d);
    }
    // The data ends 2 bytes after the second picture's start code, in the middle of its header.
    GuardedBuffer g(Bytes(stm.begin(), stm.begin() + (long)second + 6));
    walkMemory(h, g.data(), g.size());
}

TEST_F(MpvHeaderTest, FlippedBitsAndDamagedStartCodesNeverLeaveTheBuffer)
{
    const Bytes& stm = stream();
    std::mt19937 rng(62);
    // The damage is kept to the first 2048 bytes, so it lands at or near the headers instead of
    // being lost in the slice data.
    size_t span = std::min<size_t>(stm.size(), 2048);
    for (int trial = 0; trial < 150; trial++) {
        Bytes s = stm;
        int flips = 1 + (int)(rng() % 8);
        for (int k = 0; k < flips; k++)
            s[rng() % span] ^= (uint8_t)(1u << (rng() % 8));
        if (trial % 3 == 0) {
            // Damage one start code: its prefix or its code byte.
            size_t at = offsetOf(s, MPV_DLM_ANY, rng() % span);
            // When no start code is found the offset equals the size, and the check skips the
            // write. Otherwise byte 2 (the 01 of the prefix) or byte 3 (the code) is replaced.
            if (at + 4 <= s.size())
                s[at + 2 + rng() % 2] = (uint8_t)rng();
        }
        // Picks a length from span up to the full size. The + 1 makes the full size possible and
        // keeps the divisor from being 0.
        s.resize(span + rng() % (s.size() - span + 1));
        GuardedBuffer g(s);
        MPV_HANDLE* c = MPV_Create();
        walkMemory(c, g.data(), g.size());
        MPV_Destroy(c);
    }
}

// ---- empty-picture tests ----

// A slice of macroblock 0 and the last one, given as their coded forms.
Bytes emptySlice(const char* first, const std::vector<const char*>& jump, const char* last)
{
    // The slice header comes first, then macroblock 0 with an increment of 1. jump holds the codes
    // that lead to the last macroblock, and the macroblocks between are skipped ones. An empty
    // jump with an empty last leaves a single macroblock.
    BitWriter w;
    w.bytes({0x00, 0x00, 0x01, 0x01});
    w.put(8, 5);   // quantiser scale
    w.put(0, 1);   // no extra information
    w.put("1");    // increment 1: macroblock 0
    w.put(first);
    for (const char* c : jump)
        w.put(c);
    w.put(last);
    w.align();
    return w.data();
}

TEST(MpvEmpty, BPictureShapes)
{
    std::vector<uint8_t> mem(MPV_CalcWorkSize(1));
    ASSERT_EQ(0, MPV_Init(1, mem.data()));
    // A macroblock type without coded blocks, followed by a zero horizontal and a zero vertical
    // motion code.
    const char* fwd = "0010 1 1";
    const char* bwd = "010 1 1";
    struct Case {
        const char* name;
        Bytes data;
        // The last macroblock reached has to have the index mbcount - 1. Increment 9 after
        // macroblock 0 ends at index 9, which fits 10. An escape adds 33, so escape and 1 end at
        // index 34, which fits 35 but not 36.
        int mbcount, want;
    } cases[] = {
        {"forward then backward", emptySlice(fwd, {"0000 110"}, bwd), 10, 1},  // increment 9
        {"backward then forward", emptySlice(bwd, {"0000 110"}, fwd), 10, 1},
        {"both forward", emptySlice(fwd, {"0000 110"}, fwd), 10, 1},
        {"pattern on the first", emptySlice("0011 1 1 111", {"0000 110"}, bwd), 10, 0},
        {"pattern on the last", emptySlice(fwd, {"0000 110"}, "011 1 1 111"), 10, 0},
        {"nonzero motion", emptySlice("0010 010 0 1", {"0000 110"}, bwd), 10, 0},
        {"short of the last macroblock", emptySlice(fwd, {"0000 110"}, bwd), 11, 0},
        {"one escape then 1", emptySlice(fwd, {"0000 0001 000", "1"}, bwd), 35, 1},
        {"escape then 1 for 34", emptySlice(fwd, {"0000 0001 000", "1"}, bwd), 36, 0},
        {"33 without escape", emptySlice(fwd, {"0000 0011 000"}, bwd), 34, 1},
        {"stuffing before the jump", emptySlice(fwd, {"0000 0001 111", "0000 110"}, bwd), 10, 0},
        {"single macroblock", emptySlice(fwd, {}, ""), 1, 0},
    };
    for (const Case& c : cases) {
        GuardedBuffer g(c.data);
        EXPECT_EQ(c.want, MPV_IsEmptyBpic(g.data(), g.size(), c.mbcount)) << c.name;
        // Without its last byte no shape may count as empty, even those that do when whole.
        GuardedBuffer cut(Bytes(c.data.begin(), c.data.end() - 1));
        EXPECT_EQ(0, MPV_IsEmptyBpic(cut.data(), cut.size(), c.mbcount)) << c.name << " cut";
    }
    Bytes notSlice = emptySlice(fwd, {"0000 110"}, bwd);
    // An empty picture has to begin with slice code 01; 02 would start in the second macroblock
    // row.
    notSlice[3] = 0x02;
    EXPECT_EQ(0, MPV_IsEmptyBpic(notSlice.data(), (int)notSlice.size(), 10));
    Bytes extra = emptySlice(fwd, {"0000 110"}, bwd);
    // The scale fills the upper 5 bits of this byte, so the next bit is 0x04.
    extra[4] |= 0x04;  // the extra-information bit after the scale
    EXPECT_EQ(0, MPV_IsEmptyBpic(extra.data(), (int)extra.size(), 10));
    EXPECT_EQ(0, MPV_IsEmptyBpic(nullptr, 0, 10));
    MPV_Finish();
}

TEST(MpvEmpty, PPictureDependsOnWhatFollows)
{
    std::vector<uint8_t> mem(MPV_CalcWorkSize(1));
    ASSERT_EQ(0, MPV_Init(1, mem.data()));
    // In P pictures this macroblock type means forward motion without coded blocks; both motion
    // codes are zero.
    const char* mc = "001 1 1";
    Bytes slice = emptySlice(mc, {"0000 110"}, mc);
    const Bytes end = {0x00, 0x00, 0x01, 0xB7};
    // The time code takes 25 bits, so it reaches into the eighth byte, where the next bit, 0x40,
    // is the closed flag. That is why a cut after 7 bytes cannot be judged and gives 0.
    const Bytes closedGop = {0x00, 0x00, 0x01, 0xB8, 0x00, 0x08, 0x00, 0x40};
    const Bytes openGop = {0x00, 0x00, 0x01, 0xB8, 0x00, 0x08, 0x00, 0x00};
    const Bytes seq = {0x00, 0x00, 0x01, 0xB3, 0x16, 0x00, 0xF0, 0x13};
    // The type sits in bits 3 to 5 of the sixth byte: 0x18 is 3 << 3 and 0x10 is 2 << 3.
    const Bytes bPic = {0x00, 0x00, 0x01, 0x00, 0x00, 0x18, 0xFF, 0xF8};  // type 3
    const Bytes pPic = {0x00, 0x00, 0x01, 0x00, 0x00, 0x10, 0xFF, 0xF8};  // type 2
    const Bytes sliceData = {0x00, 0x00, 0x01, 0x01, 0x12, 0x34};
    // Each case starts with the same empty slice, so the differing results come from what follows
    // it.
    auto join = [&](std::vector<Bytes> parts) {
        Bytes out = slice;
        for (const Bytes& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    struct Case {
        const char* name;
        Bytes data;
        int size;  // -1: all
        int want;
    } cases[] = {
        {"sequence end", join({end}), -1, 1},
        {"sequence end cut", join({end}), (int)slice.size() + 3, 0},
        {"closed GOP", join({closedGop}), -1, 1},
        {"closed GOP without its flag byte", join({closedGop}), (int)slice.size() + 7, 0},
        {"open GOP", join({openGop}), -1, 0},
        {"sequence header passed", join({seq, end}), -1, 1},
        {"B picture passed", join({bPic, sliceData, end}), -1, 1},
        {"P picture", join({pPic, sliceData, end}), -1, 0},
        {"nothing after", join({}), -1, 0},
        {"slices only", join({sliceData}), -1, 0},
    };
    for (const Case& c : cases) {
        Bytes d(c.data.begin(), c.data.begin() + (c.size < 0 ? (long)c.data.size() : c.size));
        GuardedBuffer g(d);
        EXPECT_EQ(c.want, MPV_IsEmptyPpic(g.data(), g.size(), 10)) << c.name;
    }
    // The same codes that make an empty B picture are not accepted as a P picture.
    Bytes bShape = emptySlice("0010 1 1", {"0000 110"}, "010 1 1");
    bShape.insert(bShape.end(), end.begin(), end.end());
    EXPECT_EQ(0, MPV_IsEmptyPpic(bShape.data(), (int)bShape.size(), 10));
    Bytes one = join({end});
    // A picture of one macroblock has no separate last one, so it does not count as empty.
    EXPECT_EQ(0, MPV_IsEmptyPpic(one.data(), (int)one.size(), 1));
    MPV_Finish();
}

}  // namespace
