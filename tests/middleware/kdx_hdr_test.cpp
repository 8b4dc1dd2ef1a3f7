/*
 * Checks the KDX header readers and writers against byte images built from a Header description. A
 * test fills a Header, turns it into bytes with WriteHeader, sometimes patches single bytes, and
 * compares decoded fields and return codes with numbers worked out by hand. Reads near a buffer
 * end go through GuardedBytes, which turns a stray access into a crash; the death test at the end
 * proves that this works. Tests that expect error messages use the KdxHdrInfo fixture, which
 * starts and ends the error module around them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "middleware/kdx/kdx_err.h"
#include "middleware/kdx/kdx_hdr.h"
#include "tests/middleware/kdx_test_helpers.h"
#include "tests/middleware/kdx_writer.h"

using kdxtest::GuardedBytes;
using kdxtest::Header;

namespace {

// A loop entry lists reserved word, type, start sample, start offset, end sample and end offset,
// so entry 0 is {0, 1, 1000, 5000, 9000, 70000}. Many expectations below repeat these numbers; a
// change here has to be carried into them.
Header AinfHeader(uint8_t version, int nloop)
{
    Header h;
    h.version = version;
    h.nch = 2;
    h.loop_ins = 300;
    for (int i = 0; i < nloop; i++)
        h.loops.push_back({0, 1, 1000 + i, 5000 + i, 9000 + i, 70000 + i});
    h.has_ainf = true;
    h.ainf.len = 32;
    for (int i = 0; i < 16; i++)
        h.ainf.id[i] = (uint8_t)(0xA0 + i);
    h.ainf.volume = -77;
    h.ainf.pan[0] = -15;
    h.ainf.pan[1] = 15;
    return h;
}

TEST(KdxHdr, AinfBlockSitsBehindTheLoopBlockOfEachVersion)
{
    // The AINF block starts where the loop block ends. In version 3 the insertion and count words
    // take bytes 20 to 23, so AINF is at 24 without loops, and one 20-byte entry moves it to 44.
    // Version 4 has 12 more bytes in front of the loop block, which gives 36 and 56.
    const struct {
        uint8_t version;
        int nloop;
        size_t ainf_at;
    } cases[] = {{3, 0, 24}, {3, 1, 44}, {4, 0, 36}, {4, 1, 56}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << (int)c.version << " loops " << c.nloop);
        std::vector<uint8_t> v = kdxtest::WriteHeader(AinfHeader(c.version, c.nloop));
        // Pins the writer's layout first; otherwise a reader and a writer with the same wrong
        // offset would agree.
        ASSERT_EQ(0, memcmp(&v[c.ainf_at], "AINF", 4));
        GuardedBytes g(v, v.size());
        int32_t alen = -1;
        uint8_t id[16] = {};
        int16_t vol = 0, pan[2] = {};
        ASSERT_EQ(0, KDX_DecodeInfoAinf(g.data(), g.len(), &alen, id, &vol, pan));
        EXPECT_EQ(32, alen);
        EXPECT_EQ(0xA0, id[0]);
        EXPECT_EQ(0xAF, id[15]);
        EXPECT_EQ(-77, vol);
        EXPECT_EQ(-15, pan[0]);
        EXPECT_EQ(15, pan[1]);

        int32_t ins = 0, ss = 0, so = 0, es = 0, eo = 0;
        int16_t nloop = -1, type = 0;
        // With no loop declared the reader returns -2 but still stores the insertion value and the
        // count, so those two are checked for all cases and r per case.
        const int32_t r = KDX_DecodeInfoExLoop(g.data(), g.len(), &ins, &nloop, &type, &ss, &so, &es, &eo);
        EXPECT_EQ(c.nloop, nloop);
        EXPECT_EQ(300, ins);
        if (c.nloop == 1) {
            EXPECT_EQ(0, r);
            EXPECT_EQ(1, type);
            EXPECT_EQ(1000, ss);
            EXPECT_EQ(5000, so);
            EXPECT_EQ(9000, es);
            EXPECT_EQ(70000, eo);
        } else {
            EXPECT_EQ(-2, r);
        }
    }
}

// Two loops are refused with -2 just as none are, after the insertion value and the count were
// stored. The other outputs start as 11 to 15 to show that they are left alone.
TEST(KdxHdr, TwoDeclaredLoopsStoreInsertionAndCountThenFail)
{
    Header h = AinfHeader(3, 2);
    h.loop_ins = -5;
    std::vector<uint8_t> v = kdxtest::WriteHeader(h);
    int32_t ins = 0, ss = 11, so = 12, es = 13, eo = 14;
    int16_t nloop = 0, type = 15;
    EXPECT_EQ(-2, KDX_DecodeInfoExLoop(v.data(), (int32_t)v.size(), &ins, &nloop, &type, &ss, &so, &es, &eo));
    EXPECT_EQ(-5, ins);
    EXPECT_EQ(2, nloop);
    EXPECT_EQ(15, type);
    EXPECT_EQ(11, ss);
    EXPECT_EQ(14, eo);
}

// Version 5 has no gap before its loop block, so the history offset 24 falls on the first loop
// entry. Its bytes 01 to 08 come back as s1[0], s2[0], s1[1], s2[1], while the loop reader takes
// the same bytes as type 0x0304 and start sample 0x05060708.
TEST(KdxHdr, Version5HistoryIsReadAt24WhileItsLoopBlockIsAt20)
{
    Header h = AinfHeader(5, 1);
    h.loops[0] = {0x0102, 0x0304, 0x05060708, 0, 0, 0};
    h.loop_ins = 7;
    std::vector<uint8_t> v = kdxtest::WriteHeader(h);
    int16_t s1[2] = {}, s2[2] = {};
    ASSERT_EQ(0, KDX_DecodeInfoExIdly(v.data(), (int32_t)v.size(), s1, s2));
    EXPECT_EQ(0x0102, s1[0]);
    EXPECT_EQ(0x0304, s2[0]);
    EXPECT_EQ(0x0506, s1[1]);
    EXPECT_EQ(0x0708, s2[1]);
    int32_t ins = 0, ss = 0, so = 0, es = 0, eo = 0;
    int16_t nloop = 0, type = 0;
    ASSERT_EQ(0, KDX_DecodeInfoExLoop(v.data(), (int32_t)v.size(), &ins, &nloop, &type, &ss, &so, &es, &eo));
    EXPECT_EQ(7, ins);
    EXPECT_EQ(0x0304, type);
    EXPECT_EQ(0x05060708, ss);
}

TEST(KdxHdr, HistoryIsZeroBelowVersion4AndReadFromVersion4)
{
    Header h;
    h.version = 4;
    h.s1[0] = -100;
    h.s2[0] = 200;
    h.s1[1] = -300;
    h.s2[1] = 400;
    std::vector<uint8_t> v = kdxtest::WriteHeader(h);
    int16_t s1[2] = {}, s2[2] = {};
    ASSERT_EQ(0, KDX_DecodeInfoExIdly(v.data(), (int32_t)v.size(), s1, s2));
    EXPECT_EQ(-100, s1[0]);
    EXPECT_EQ(200, s2[0]);
    EXPECT_EQ(-300, s1[1]);
    EXPECT_EQ(400, s2[1]);
    // The four history words fill bytes 24 to 31, so 32 bytes are the minimum.
    EXPECT_EQ(-1, KDX_DecodeInfoExIdly(v.data(), 31, s1, s2));

    h.version = 3;
    v = kdxtest::WriteHeader(h);
    // Below version 4 the reader succeeds and writes zeros; the nines show that it does not leave
    // old values.
    int16_t t1[2] = {9, 9}, t2[2] = {9, 9};
    ASSERT_EQ(0, KDX_DecodeInfoExIdly(v.data(), (int32_t)v.size(), t1, t2));
    EXPECT_EQ(0, t1[0] | t1[1] | t2[0] | t2[1]);
}

// Both loop positions are reduced by the insertion value modulo 2048, and the remainder keeps the
// sign of the insertion value, as in C. For -2049 it is -1, so start 1000 becomes 1001 and end
// 9000 becomes 9001; for 2048 it is 0 and nothing moves.
TEST(KdxHdr, LoopEncTimeSubtractsInsertionModulo2048WithItsSign)
{
    const struct {
        int16_t ins;
        int32_t rem;
    } cases[] = {{-1, -1}, {0, 0}, {2049, 1}, {-2049, -1}, {2048, 0}};
    for (const auto& c : cases) {
        Header h = AinfHeader(3, 1);
        h.loop_ins = c.ins;
        std::vector<uint8_t> v = kdxtest::WriteHeader(h);
        int32_t loop = 0, start = 0, end = 0;
        ASSERT_EQ(0, KDX_DecodeInfoExLoopEncTime(v.data(), (int32_t)v.size(), &loop, &start, &end));
        EXPECT_EQ(1, loop);
        EXPECT_EQ(1000 - c.rem, start) << c.ins;
        EXPECT_EQ(9000 - c.rem, end) << c.ins;
    }
    // Sample numbers at the ends of the 32-bit range wrap.
    const struct {
        int16_t ins;
        int32_t smpl, want;
    } edges[] = {{537, INT32_MIN + 50, INT32_MAX - 486}, {-1, INT32_MAX, INT32_MIN}, {2047, INT32_MIN, INT32_MAX - 2046}};
    // For 537 the start INT32_MIN + 50 - 537 is INT32_MIN - 487, which wraps to INT32_MAX - 486. A
    // plain int32_t subtraction would be undefined here.
    for (const auto& c : edges) {
        Header h = AinfHeader(3, 1);
        h.loop_ins = c.ins;
        h.loops[0].start_smpl = c.smpl;
        h.loops[0].end_smpl = c.smpl;
        std::vector<uint8_t> v = kdxtest::WriteHeader(h);
        int32_t loop = 0, start = 0, end = 0;
        ASSERT_EQ(0, KDX_DecodeInfoExLoopEncTime(v.data(), (int32_t)v.size(), &loop, &start, &end));
        EXPECT_EQ(c.want, start) << c.ins;
        EXPECT_EQ(c.want, end) << c.ins;
    }
    // Without a loop this reader returns 0 and clears its outputs, whereas KDX_DecodeInfoExLoop
    // answers -2 for such a header.
    std::vector<uint8_t> v = kdxtest::WriteHeader(AinfHeader(3, 0));
    int32_t loop = 5, start = 5, end = 5;
    ASSERT_EQ(0, KDX_DecodeInfoExLoopEncTime(v.data(), (int32_t)v.size(), &loop, &start, &end));
    EXPECT_EQ(0, loop | start | end);
}

TEST(KdxHdr, BasicInfoFieldsAndDerivedValues)
{
    Header h;
    h.type = 2;
    h.nch = 2;
    h.rate = 22050;
    h.total = 123456;
    std::vector<uint8_t> v = kdxtest::WriteHeader(h);
    int32_t hdrlen = 0, rate = 0, total = 0, blksmpl = 0;
    uint8_t type = 0, bits = 0, blk = 0, nch = 0;
    // The first 16 bytes are enough: the header length comes from the stored offset N plus 4, not
    // from the length passed in.
    ASSERT_EQ(0, KDX_DecodeInfo(v.data(), 16, &hdrlen, &type, &bits, &blk, &nch, &rate, &total, &blksmpl));
    EXPECT_EQ((int32_t)v.size(), hdrlen);
    EXPECT_EQ(2, type);
    EXPECT_EQ(4, bits);
    EXPECT_EQ(18, blk);
    EXPECT_EQ(2, nch);
    EXPECT_EQ(22050, rate);
    EXPECT_EQ(123456, total);
    // Samples per block are (block size * 8 - 16) / bits, here (18 * 8 - 16) / 4 = 128 / 4 = 32.
    EXPECT_EQ(32, blksmpl);

    // Bits per sample 0 gives 0 samples per block; the bytes count as signed.
    v[6] = 0;
    ASSERT_EQ(0, KDX_DecodeInfo(v.data(), 16, &hdrlen, &type, &bits, &blk, &nch, &rate, &total, &blksmpl));
    EXPECT_EQ(0, blksmpl);
    v[5] = 0x90;  // -112 bytes
    v[6] = 8;
    ASSERT_EQ(0, KDX_DecodeInfo(v.data(), 16, &hdrlen, &type, &bits, &blk, &nch, &rate, &total, &blksmpl));
    // This is (-896 - 16) / 8 = -114; an unsigned 0x90 would give (1152 - 16) / 8 = 142.
    EXPECT_EQ((-112 * 8 - 16) / 8, blksmpl);

    uint16_t cutoff = 0;
    ASSERT_EQ(0, KDX_DecodeInfoExADPCM2(v.data(), 18, &cutoff));
    EXPECT_EQ(500, cutoff);
    uint8_t version = 0, flags = 0;
    ASSERT_EQ(0, KDX_DecodeInfoExVer(v.data(), 20, &version, &flags));
    EXPECT_EQ(3, version);
}

// Every reader on a header whose offset N is just below or at its minimum,
// whose length is one short, and whose magic is wrong.
TEST(KdxHdr, ReadersRefuseShortLengthsSmallOffsetsAndWrongMagic)
{
    std::vector<uint8_t> v(80, 0);
    v[0] = 0x80;
    v[18] = 3;
    // N is big-endian in bytes 2 and 3. The lambda patches v in place, so the N of one call stays
    // set for later calls that pass v.data().
    auto with_n = [&](int n) {
        v[2] = (uint8_t)(n >> 8);
        v[3] = (uint8_t)n;
        return v.data();
    };
    uint16_t cutoff;
    uint8_t ver, fl;
    int16_t s1[2], s2[2], nloop, type, vol, pan[2];
    int32_t ins, ss, so, es, eo, alen, hdrlen, rate, total, bs;
    uint8_t id[16], t8, b8, k8, c8;

    // The header ends at N + 4, so the minimum N of the readers below is 4 less than their minimum
    // length: 18 and 14 for the cutoff, 20 and 16 for the version, 48 and 44 for the loop, 60 and
    // 56 for AINF. One too few of either gives -1.
    EXPECT_EQ(-1, KDX_DecodeInfo(with_n(40), 15, &hdrlen, &t8, &b8, &k8, &c8, &rate, &total, &bs));
    EXPECT_EQ(-1, KDX_DecodeInfoExADPCM2(with_n(40), 17, &cutoff));
    EXPECT_EQ(-1, KDX_DecodeInfoExADPCM2(with_n(13), 80, &cutoff));
    EXPECT_EQ(0, KDX_DecodeInfoExADPCM2(with_n(14), 80, &cutoff));
    EXPECT_EQ(-1, KDX_DecodeInfoExADPCM2(with_n(0xFFFF), 80, &cutoff));  // N is signed here
    EXPECT_EQ(-1, KDX_DecodeInfoExVer(with_n(40), 19, &ver, &fl));
    EXPECT_EQ(-1, KDX_DecodeInfoExVer(with_n(15), 80, &ver, &fl));
    EXPECT_EQ(0, KDX_DecodeInfoExVer(with_n(16), 80, &ver, &fl));
    EXPECT_EQ(-1, KDX_DecodeInfoExLoop(with_n(44), 47, &ins, &nloop, &type, &ss, &so, &es, &eo));
    EXPECT_EQ(-1, KDX_DecodeInfoExLoop(with_n(43), 80, &ins, &nloop, &type, &ss, &so, &es, &eo));
    EXPECT_EQ(-1, KDX_DecodeInfoAinf(with_n(56), 59, &alen, id, &vol, pan));
    EXPECT_EQ(-1, KDX_DecodeInfoAinf(with_n(55), 80, &alen, id, &vol, pan));
    EXPECT_EQ(-2, KDX_DecodeInfoAinf(with_n(56), 80, &alen, id, &vol, pan));  // no "AINF" tag
    // The 12 extra bytes of version 4 raise the minimum N from 44 to 56 for the loop and from 56
    // to 68 for AINF.
    v[18] = 4;
    EXPECT_EQ(-1, KDX_DecodeInfoExIdly(with_n(27), 80, s1, s2));
    EXPECT_EQ(0, KDX_DecodeInfoExIdly(with_n(28), 80, s1, s2));
    EXPECT_EQ(-1, KDX_DecodeInfoExLoop(with_n(56), 59, &ins, &nloop, &type, &ss, &so, &es, &eo));
    EXPECT_EQ(-1, KDX_DecodeInfoAinf(with_n(68), 71, &alen, id, &vol, pan));
    EXPECT_EQ(-1, KDX_DecodeInfoAinf(with_n(67), 80, &alen, id, &vol, pan));

    // Breaks the magic. The N of 40 set next is also too small for the loop and AINF readers, yet
    // they answer -2, so the magic is judged before the offset.
    v[1] = 0x01;
    EXPECT_EQ(-2, KDX_DecodeInfo(with_n(40), 80, &hdrlen, &t8, &b8, &k8, &c8, &rate, &total, &bs));
    EXPECT_EQ(-2, KDX_DecodeInfoExADPCM2(v.data(), 80, &cutoff));
    EXPECT_EQ(-2, KDX_DecodeInfoExVer(v.data(), 80, &ver, &fl));
    EXPECT_EQ(-1, KDX_DecodeInfoExIdly(v.data(), 80, s1, s2));  // the version read failed
    nloop = 9;
    EXPECT_EQ(-2, KDX_DecodeInfoExLoop(v.data(), 80, &ins, &nloop, &type, &ss, &so, &es, &eo));
    EXPECT_EQ(0, nloop);
    alen = 9;
    EXPECT_EQ(-2, KDX_DecodeInfoAinf(v.data(), 80, &alen, id, &vol, pan));
    EXPECT_EQ(0, alen);
}

TEST(KdxHdr, AinfBehindALoopEntryIsNotReadPastTheBuffer)
{
    // A version-3 header with one loop: the minimum length is 60 bytes while
    // the AINF block ends at 76.
    std::vector<uint8_t> v = kdxtest::WriteHeader(AinfHeader(3, 1));
    // These lengths meet the minimum of 60 but cut the block, which lies at 44 to 75 behind the
    // loop entry. A reader that checked the minimum alone would run into the guard page. The
    // preset 7 must also be cleared.
    for (int32_t len : {60, 64, 75}) {
        GuardedBytes g(v, (size_t)len);
        int32_t alen = 7;
        uint8_t id[16];
        int16_t vol, pan[2];
        EXPECT_EQ(-1, KDX_DecodeInfoAinf(g.data(), g.len(), &alen, id, &vol, pan)) << len;
        EXPECT_EQ(0, alen);
    }
    GuardedBytes g(v, 76);
    int32_t alen = 0;
    uint8_t id[16];
    int16_t vol, pan[2];
    EXPECT_EQ(0, KDX_DecodeInfoAinf(g.data(), g.len(), &alen, id, &vol, pan));
}

// The footer stores its length without the first 4 bytes: 14 + 4 = 18. The reader needs 16 bytes
// of it, not all 18.
TEST(KdxHdr, FooterLengthAndRefusals)
{
    std::vector<uint8_t> f = kdxtest::WriteFooter(14);
    ASSERT_EQ(18u, f.size());
    int32_t len = 0;
    ASSERT_EQ(0, KDX_DecodeFooter(f.data(), 16, &len));
    EXPECT_EQ(18, len);
    EXPECT_EQ(-1, KDX_DecodeFooter(f.data(), 15, &len));
    f[1] = 0x00;
    EXPECT_EQ(-2, KDX_DecodeFooter(f.data(), 16, &len));
}

// The magic is the byte pair 0x80 0x00. In the second case the pair at offset 3 is passed over
// because 3 is odd, and the one at 6 is found.
TEST(KdxHdr, ScanFindsMagicOnlyAtEvenOffsets)
{
    const struct {
        std::vector<uint8_t> bytes;
        int32_t len;
        int32_t result, pos;
    } cases[] = {
        {{0, 0, 0, 0x80, 0x00, 0}, 6, -1, 0},
        {{0, 0, 0, 0x80, 0x00, 0, 0x80, 0x00}, 8, 0, 6},
        {{0x11, 0x80, 0x00, 0x22, 0x80, 0x00}, 6, 0, 4},
        {{0x11, 0x80, 0x00, 0x22, 0x80, 0x00}, 5, -1, 0},
        {{0x80, 0x00}, 1, -1, 0},
        {{0x80, 0x00}, 0, -1, 0},
        {{0x00, 0x00, 0x80}, 3, -1, 0},
    };
    // The rows with lengths 5, 1 and 3 end between the two magic bytes, where the guard catches a
    // read of the second one. A failed scan sets the position to 0.
    for (const auto& c : cases) {
        GuardedBytes g(c.bytes, (size_t)c.len);
        int32_t pos = 99;
        EXPECT_EQ(c.result, KDX_ScanInfoCode(g.data(), g.len(), &pos));
        EXPECT_EQ(c.pos, pos);
    }
}

TEST(KdxHdr, IsKdxFmtNeedsTheMarkerAndAtLeast32768Bytes)
{
    std::vector<uint8_t> h = kdxtest::WriteHeader(Header{});
    std::vector<uint8_t> big(KDX_ISFMT_MIN_LEN, 0);
    std::copy(h.begin(), h.end(), big.begin());
    int32_t hdrlen = 0;
    EXPECT_EQ(0, KDX_IsKdxFmt(big.data(), KDX_ISFMT_MIN_LEN - 1, &hdrlen));
    EXPECT_EQ(0, KDX_IsKdxFmt(big.data(), (int32_t)h.size(), &hdrlen));
    EXPECT_EQ(1, KDX_IsKdxFmt(big.data(), KDX_ISFMT_MIN_LEN, &hdrlen));
    EXPECT_EQ((int32_t)h.size(), hdrlen);
    EXPECT_EQ(1, KDX_IsKdxFmt(big.data(), KDX_ISFMT_MIN_LEN, nullptr));
    // The marker fills the end of the header, so one flipped bit in the last byte loses the match.
    big[h.size() - 1] ^= 1;
    EXPECT_EQ(0, KDX_IsKdxFmt(big.data(), KDX_ISFMT_MIN_LEN, &hdrlen));
}

TEST(KdxHdr, IsKdxFmtNeverReadsAMarkerOutsideTheRun)
{
    std::vector<uint8_t> v(KDX_ISFMT_MIN_LEN, 0);
    v[0] = 0x80;
    // The marker starts at N - 2 and the header ends at N + 4. N = 0 or 1 puts the start before
    // the buffer, KDX_ISFMT_MIN_LEN - 3 puts the end one byte behind it, and 0xFFFF is outside
    // both as 65535 and as -1. The length output stays untouched.
    for (int n : {0, 1, 0xFFFF, KDX_ISFMT_MIN_LEN - 3}) {
        v[2] = (uint8_t)(n >> 8);
        v[3] = (uint8_t)n;
        GuardedBytes g(v, v.size());
        int32_t hdrlen = -5;
        EXPECT_EQ(0, KDX_IsKdxFmt(g.data(), g.len(), &hdrlen)) << n;
        EXPECT_EQ(-5, hdrlen);
    }
}

TEST(KdxHdr, CalcHdrInfoLenEndsOnTheAlignment)
{
    int dummy = 0;
    // The result plus the third argument is a multiple of the alignment: 166 + 10 = 176 = 11 * 16,
    // and 2038 + 10 = 2048. A pointer adds bytes of its own, since 100 + 34 + 10 = 144 would
    // already be aligned. Alignment 0 leaves the bare sum unrounded.
    EXPECT_EQ(2048u, KDX_CalcHdrInfoLen(nullptr, 0, 0, 2048));
    EXPECT_EQ(166u, KDX_CalcHdrInfoLen(&dummy, 100, 10, 16));
    EXPECT_EQ(2038u, KDX_CalcHdrInfoLen(nullptr, 2000, 10, 2048));
    EXPECT_EQ(200u + 34u, KDX_CalcHdrInfoLen(nullptr, 200, 5, 0));
}

KDXHDR_INFO SampleInfo()
{
    KDXHDR_INFO info;
    memset(&info, 0, sizeof(info));
    info.type = 1;
    info.blksize = 18;
    info.bits = 4;
    info.nch = 2;
    info.sfreq = 48000;
    info.total = 0x01020304;
    info.cutoff = 650;
    info.version = 3;
    info.flags = 0x5A;
    return info;
}

TEST(KdxHdr, EncodedHeaderReadsBackFieldForField)
{
    const KDXHDR_INFO in = SampleInfo();
    // Four spare bytes: the 0xEE at index 36 shows that the encoder stops after its 36 bytes.
    uint8_t buf[40];
    memset(buf, 0xEE, sizeof(buf));
    int32_t written = -1;
    ASSERT_EQ(0, KDX_EncodeHeader(buf, 36, &written, &in));
    EXPECT_EQ(36, written);
    EXPECT_EQ(0xEE, buf[36]);
    EXPECT_EQ(0, memcmp(buf + 30, kdxtest::kMarker, 6));
    for (int i = 20; i < 30; i++)
        EXPECT_EQ(0, buf[i]) << i;

    KDXHDR_INFO out;
    memset(&out, 0, sizeof(out));
    int32_t ofs = 0;
    ASSERT_EQ(0, KDX_DecodeHeader(buf, 36, &ofs, &out));
    EXPECT_EQ(32, ofs);
    EXPECT_EQ(in.type, out.type);
    EXPECT_EQ(in.blksize, out.blksize);
    EXPECT_EQ(in.bits, out.bits);
    EXPECT_EQ(in.nch, out.nch);
    EXPECT_EQ(in.sfreq, out.sfreq);
    EXPECT_EQ(in.total, out.total);
    EXPECT_EQ(in.cutoff, out.cutoff);
    EXPECT_EQ(in.version, out.version);
    EXPECT_EQ(in.flags, out.flags);
    EXPECT_EQ(0, out.nloop);

    // The other readers agree, and the header counts as a marked KDX header.
    int32_t hdrlen = 0, rate = 0, total = 0, bs = 0;
    uint8_t t8, b8, k8, c8;
    ASSERT_EQ(0, KDX_DecodeInfo(buf, 36, &hdrlen, &t8, &b8, &k8, &c8, &rate, &total, &bs));
    EXPECT_EQ(36, hdrlen);
    EXPECT_EQ(48000, rate);
    std::vector<uint8_t> big(KDX_ISFMT_MIN_LEN, 0);
    memcpy(big.data(), buf, 36);
    EXPECT_EQ(1, KDX_IsKdxFmt(big.data(), (int32_t)big.size(), &hdrlen));
}

// The buffer does have 36 bytes and just the length argument is one short, so an early write would
// show as a changed 0xEE.
TEST(KdxHdr, EncodeHeaderIntoTooSmallABufferWritesNothing)
{
    const KDXHDR_INFO in = SampleInfo();
    uint8_t buf[36];
    memset(buf, 0xEE, sizeof(buf));
    int32_t written = 5;
    EXPECT_EQ(-1, KDX_EncodeHeader(buf, 35, &written, &in));
    EXPECT_EQ(0, written);
    for (uint8_t b : buf)
        EXPECT_EQ(0xEE, b);
}

TEST(KdxHdr, DecodeHeaderReadsLoopAndPlayParameters)
{
    Header h;
    h.version = 4;
    h.nch = 2;
    h.loop_ins = 12;
    h.loops.push_back({3, 1, 100, 200, 300, 400});
    h.loops.push_back({0, 2, 111, 222, 333, 444});
    kdxtest::PlayPrm p0, p1, p2;
    p0.a = 1;
    p0.b = 0x1234;
    p0.sw[0] = 1;
    p0.value[0] = 0x55;
    p0.sw[1] = 0;
    p0.value[1] = 0x66;
    // A switch of -1 is kept but its value is dropped, as with 0, while the values behind the
    // switches 1 and 2 are taken.
    p0.sw[3] = -1;
    p0.value[3] = 0x77;
    // With a = 0 the b word is dropped, but the pairs of the same set are still read.
    p1.a = 0;
    p1.b = 0x4321;
    p1.sw[3] = 2;
    p1.value[3] = 0x88;
    p2.a = 5;
    p2.b = 9;
    h.playprm = {p0, p1, p2};
    std::vector<uint8_t> v = kdxtest::WriteHeader(h);
    GuardedBytes g(v, v.size());
    KDXHDR_INFO info;
    memset(&info, 0, sizeof(info));
    int32_t ofs = 0;
    ASSERT_EQ(0, KDX_DecodeHeader(g.data(), g.len(), &ofs, &info));
    EXPECT_EQ((int32_t)v.size() - 4, ofs);
    EXPECT_EQ(2, info.nloop);
    EXPECT_EQ(3, info.loop.reserved);  // the first entry is kept
    EXPECT_EQ(1, info.loop.type);
    EXPECT_EQ(100, info.loop.start_smpl);
    EXPECT_EQ(400, info.loop.end_ofst);
    EXPECT_EQ(1, info.playprm[0].a);
    EXPECT_EQ(0x1234, info.playprm[0].b);
    EXPECT_EQ(0x55, info.playprm[0].pair[0].value);
    EXPECT_EQ(0, info.playprm[0].pair[1].value);  // switch 0: value not taken
    EXPECT_EQ(-1, info.playprm[0].pair[3].sw);
    EXPECT_EQ(0, info.playprm[0].pair[3].value);
    EXPECT_EQ(0, info.playprm[1].b);  // a = 0: volume not taken
    EXPECT_EQ(0x88, info.playprm[1].pair[3].value);
}

TEST(KdxHdr, DecodeHeaderResultCodes)
{
    std::vector<uint8_t> v = kdxtest::WriteHeader(Header{});
    KDXHDR_INFO info;
    int32_t ofs = 9;
    EXPECT_EQ(-1, KDX_DecodeHeader(v.data(), 3, &ofs, &info));
    EXPECT_EQ(0, ofs);
    // With a null record the reader stops after the offset, so the first 4 bytes are enough to
    // learn the header size.
    EXPECT_EQ(0, KDX_DecodeHeader(v.data(), 4, &ofs, nullptr));
    EXPECT_EQ((int32_t)v.size() - 4, ofs);
    EXPECT_EQ(-2, KDX_DecodeHeader(v.data(), (int32_t)v.size() - 1, &ofs, &info));
    std::vector<uint8_t> w = v;
    // An offset of 21 is refused with -2. It stays set for the last call, whose -4 shows that the
    // magic is judged first.
    w[3] = 21;
    EXPECT_EQ(-2, KDX_DecodeHeader(w.data(), (int32_t)w.size(), &ofs, &info));
    w[0] = 0x7F;
    EXPECT_EQ(-4, KDX_DecodeHeader(w.data(), (int32_t)w.size(), &ofs, &info));
}

TEST(KdxHdr, DecodeHeaderSkipsLoopCountsThatDoNotFit)
{
    // These counts name entries that the header does not hold; 5 would take 5 * 20 = 100 bytes
    // against a padding of 30. Decoding still succeeds and reports the count as stored, but the
    // loop and play records stay empty, so a non-zero nloop does not prove that they were filled.
    for (int16_t nloop : {(int16_t)-3, (int16_t)5, (int16_t)-32768}) {
        Header h;
        h.nloop = nloop;
        h.pad = 30;
        std::vector<uint8_t> v = kdxtest::WriteHeader(h);
        GuardedBytes g(v, v.size());
        KDXHDR_INFO info;
        memset(&info, 0, sizeof(info));
        int32_t ofs = 0;
        ASSERT_EQ(0, KDX_DecodeHeader(g.data(), g.len(), &ofs, &info)) << nloop;
        EXPECT_EQ(nloop, info.nloop);
        EXPECT_EQ(0, info.loop.start_smpl);
        EXPECT_EQ(0, info.playprm[0].a);
    }
}

TEST(KdxHdr, ReadersStayInsideEveryTruncationOfAHeader)
{
    Header h = AinfHeader(4, 1);
    h.playprm.resize(2);
    std::vector<uint8_t> v = kdxtest::WriteHeader(h);
    // Each length is tried with the guard page behind the copy and then in front of it. Most
    // results are ignored, as a stray read shows itself by crashing.
    for (size_t len = 0; len <= v.size(); len++) {
        for (bool before : {false, true}) {
            GuardedBytes g(v, len, before);
            uint8_t* b = g.data();
            const int32_t n = g.len();
            int32_t i32a, i32b, i32c, i32d, i32e;
            int16_t s1[2], s2[2], i16a, i16b, pan[2];
            uint16_t u16;
            uint8_t u8a, u8b, u8c, u8d, id[16];
            KDXHDR_INFO info;
            memset(&info, 0, sizeof(info));
            if (n >= 16)
                KDX_DecodeInfo(b, n, &i32a, &u8a, &u8b, &u8c, &u8d, &i32b, &i32c, &i32d);
            else
                EXPECT_EQ(-1, KDX_DecodeInfo(b, n, &i32a, &u8a, &u8b, &u8c, &u8d, &i32b, &i32c, &i32d));
            KDX_DecodeInfoExADPCM2(b, n, &u16);
            KDX_DecodeInfoExVer(b, n, &u8a, &u8b);
            KDX_DecodeInfoExIdly(b, n, s1, s2);
            KDX_DecodeInfoExLoop(b, n, &i32a, &i16a, &i16b, &i32b, &i32c, &i32d, &i32e);
            KDX_DecodeInfoExLoopEncTime(b, n, &i32a, &i32b, &i32c);
            KDX_DecodeInfoAinf(b, n, &i32a, id, &i16a, pan);
            KDX_DecodeFooter(b, n, &i32a);
            KDX_ScanInfoCode(b, n, &i32a);
            KDX_IsKdxFmt(b, n, &i32a);
            const int32_t r = KDX_DecodeHeader(b, n, &i32a, &info);
            // From 4 bytes on N is readable but the header is incomplete, hence -2. Lengths below
            // 4 belong to the result-code test.
            if (len == v.size()) {
                EXPECT_EQ(0, r);
            } else if (len >= 4) {
                EXPECT_EQ(-2, r);
            }
        }
    }
}

class KdxHdrInfo : public testing::Test {
protected:
    // As a member, err exists before SetUp and until after TearDown, so it also covers messages
    // from these two calls.
    void SetUp() override { KDXERR_Init(); }
    void TearDown() override { KDXERR_Finish(); }
    KdxErrCapture err;
};

TEST_F(KdxHdrInfo, GetHdrInfoFillsTheEightWords)
{
    Header h = AinfHeader(6, 1);
    h.has_ainf = false;
    h.nch = 2;
    h.rate = 32000;
    h.total = 777;
    std::vector<uint8_t> v = kdxtest::WriteHeader(h);
    KDXT_HDRINFO hi;
    memset(&hi, 0xFF, sizeof(hi));
    KDXT_GetHdrInfo(v.data(), (int32_t)v.size(), &hi);
    EXPECT_TRUE(err.messages().empty());
    EXPECT_EQ(2, hi.kind);
    EXPECT_EQ(32000, hi.sfreq);
    EXPECT_EQ(2, hi.nch);
    EXPECT_EQ(4, hi.bits);
    EXPECT_EQ(777, hi.total);
    EXPECT_EQ(1, hi.nloop);
    EXPECT_EQ(1000, hi.lp_start);
    EXPECT_EQ(9000, hi.lp_end);

    h.version = 3;
    h.loops.clear();
    v = kdxtest::WriteHeader(h);
    KDXT_GetHdrInfo(v.data(), (int32_t)v.size(), &hi);
    EXPECT_EQ(1, hi.kind);
    EXPECT_EQ(0, hi.nloop);
    EXPECT_EQ(0, hi.lp_start);
    EXPECT_EQ(0, hi.lp_end);
}

TEST_F(KdxHdrInfo, GetHdrInfoReportsAndLeavesTheRecord)
{
    std::vector<uint8_t> v = kdxtest::WriteHeader(Header{});
    std::vector<uint8_t> bad = v;
    bad[0] = 0x12;
    const struct {
        const uint8_t* buf;
        int32_t len;
        bool null_record;
        const char* msg;
    } cases[] = {
        {nullptr, 40, false, "E02041201: NULL pointer is passed.(KDXT_GetHdrInfo)"},
        {v.data(), (int32_t)v.size(), true, "E02041201: NULL pointer is passed.(KDXT_GetHdrInfo)"},
        {bad.data(), (int32_t)bad.size(), false, "E02041201: Can not get header information.(KDXT_GetHdrInfo)"},
        {v.data(), 20, false, "E02041201: Buffer size is too short.(KDXT_GetHdrInfo)"},
        {v.data(), 2, false, "E02041201: Buffer size is too short.(KDXT_GetHdrInfo)"},
    };
    // Each refusal gives one message and keeps the 0x5C pattern in the record. Length 2 ends
    // before N and length 20 after it, yet both share one text.
    for (const auto& c : cases) {
        err.clear();
        KDXT_HDRINFO hi;
        memset(&hi, 0x5C, sizeof(hi));
        KDXT_GetHdrInfo(c.buf, c.len, c.null_record ? nullptr : &hi);
        EXPECT_EQ(1u, err.count(c.msg)) << c.msg;
        EXPECT_EQ(1u, err.messages().size());
        EXPECT_EQ(0x5C5C5C5C, hi.kind);
        EXPECT_EQ(0x5C5C5C5C, hi.lp_end);
    }
}

TEST(KdxHdr, ByteWritersStoreTheLowBits)
{
    uint8_t b[4] = {};
    // The argument is wider than the field and its upper half is dropped: 0x12345678 is stored as
    // 56 78.
    KDXHDR_WriteBeShort(b, 0x12345678);
    EXPECT_EQ(0x56, b[0]);
    EXPECT_EQ(0x78, b[1]);
    KDXHDR_WriteLeShort(b, 0xABCD);
    EXPECT_EQ(0xCD, b[0]);
    EXPECT_EQ(0xAB, b[1]);
    KDXHDR_WriteBeLong(b, (int32_t)0x89ABCDEF);
    EXPECT_EQ(0x89, b[0]);
    EXPECT_EQ(0xEF, b[3]);
    KDXHDR_WriteLeLong(b, 0x01020304);
    EXPECT_EQ(0x04, b[0]);
    EXPECT_EQ(0x01, b[3]);
}

}  // namespace

namespace {

// The truncation tests rely on the guard pages faulting.
TEST(KdxHdrDeathTest, GuardedBytesFaultOneByteOutside)
{
    // The fast style forks and runs the statement at once, without starting the test program anew.
    GTEST_FLAG_SET(death_test_style, "fast");
    std::vector<uint8_t> v(10, 1);
    EXPECT_DEATH(
        {
            GuardedBytes g(v, v.size());
            volatile uint8_t x = g.data()[g.len()];
            (void)x;
        },
        "");
    EXPECT_DEATH(
        {
            GuardedBytes g(v, v.size(), true);
            volatile uint8_t x = g.data()[-1];
            (void)x;
        },
        "");
}

}  // namespace
