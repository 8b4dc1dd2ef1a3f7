// Picture decoding on hand-made bitstreams: pictures cut off by the next
// picture or by the end of the data, the P-picture skip, passing over a
// picture, recovery after a corrupt picture, and a ring-buffer joint fed in
// small pieces.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "middleware/mpeg/mpvdec.h"
#include "middleware/mpeg/mpvhdec.h"
#include "middleware/mpeg/mpvumc.h"
#include "tests/common/test_env.h"
#include "tests/middleware/mpeg_mpv_helpers.h"

namespace {

using mpvtest::BitWriter;

// Frame planes of a picture mbw x mbh macroblocks with 128-byte pitches.
struct Frame {
    // Allocates one buffer for all three planes and points set into it. Pitches are rounded up to
    // a multiple of 128: 22 macroblocks are 352 luminance samples, pitch 384, and 176 chrominance
    // samples, pitch 256.
    Frame(int mbw, int mbh)
    {
        yp = (16 * mbw + 127) / 128 * 128;
        cp = (8 * mbw + 127) / 128 * 128;
        ys = (size_t)yp * 16 * mbh;
        cs = (size_t)cp * 8 * mbh;
        // The 128 spare bytes leave room to round the base address up. The constant fill gives
        // untouched padding columns the same content in different frames, so whole planes can be
        // compared.
        mem.assign(ys + 2 * cs + 128, 0x5A);
        uint8_t* base = (uint8_t*)(((uintptr_t)mem.data() + 127) & ~(uintptr_t)127);
        set = {base + ys, base + ys + cs, base, (int16_t)cp, (int16_t)yp};
    }
    // Works as one range because the chrominance planes directly follow the luminance plane; the
    // copy includes the padding columns.
    std::vector<uint8_t> planes() const { return std::vector<uint8_t>(set.y, set.y + ys + 2 * cs); }
    std::vector<uint8_t> mem;
    // Points into mem. Moving a Frame hands the buffer over and keeps these pointers valid, but a
    // copy would still point at the samples of its source.
    MPV_PLANESET set;
    int yp, cp;
    size_t ys, cs;
};

void putStart(BitWriter& w, int code)
{
    // Start codes begin on a byte boundary, so the preceding data is padded with zero bits first.
    w.align();
    w.bytes({0, 0, 1, (uint8_t)code});
}

void putSequence(BitWriter& w, int width, int height)
{
    putStart(w, 0xB3);
    w.put(width, 12);
    w.put(height, 12);
    w.put(1, 4);          // square samples
    w.put(3, 4);          // 25 pictures per second
    w.put(0x3FFFF, 18);   // variable bit rate
    // Marker bit, which the syntax requires to be 1.
    w.put(1, 1);
    w.put(20, 10);        // buffer size
    w.put(0, 3);          // not constrained, default matrices
}

// A picture header of the given coding type with full-pel off and f_code 1.
void putPicture(BitWriter& w, int type, int tref = 0)
{
    putStart(w, 0x00);
    w.put(tref, 10);
    w.put(type, 3);
    // The delay field is all ones, the value that goes with a variable bit rate.
    w.put(0xFFFF, 16);
    if (type == 2 || type == 3)
        w.put("0 001");
    if (type == 3)
        w.put("0 001");
    w.put(0, 1);
}

// An intra macroblock: every luminance block a flat DC step of dc (-15..15,
// 0 keeps the predictor), chrominance unchanged.
void putIntraMb(BitWriter& w, int inc, int dc)
{
    // Has codes for increments 1, 2 and 3 only, so inc must be one of these.
    w.put(inc == 1 ? "1" : inc == 2 ? "011" : "010");
    w.put("1");  // intra
    for (int b = 0; b < 4; b++) {
        int d = b == 0 ? dc : 0;
        if (d == 0) {
            w.put("100");
        } else {
            w.put("110");  // size 4
            w.put(d > 0 ? (unsigned)d : (unsigned)(d + 15), 4);
        }
        w.put("10");  // end of block
    }
    // Size 0 is "00" for chrominance but "100" for luminance, because the two use different DC
    // code tables.
    for (int b = 0; b < 2; b++)
        w.put("00 10");
}

// An I slice of row r with mbw macroblocks whose DC steps are dc + column.
void putIntraSlice(BitWriter& w, int row, int mbw, int dc)
{
    // Rows count from 0 but slice start codes from 1, so row 0 gets code 1.
    putStart(w, row + 1);
    // The quantiser scale. These macroblocks contain DC terms only, and intra DC does not depend
    // on it.
    w.put(8, 5);
    w.put(0, 1);
    for (int c = 0; c < mbw; c++)
        putIntraMb(w, 1, (dc + c) % 16);
}

// Closes the stream with a sequence end code and returns a copy with eight zero bytes behind it;
// the writer itself does not get the zeros. Tests that need the data to break off take w.data()
// instead.
std::vector<uint8_t> finish(BitWriter& w)
{
    putStart(w, 0xB7);
    std::vector<uint8_t> d = w.data();
    d.insert(d.end(), 8, 0);
    return d;
}

// Gives each test a handle with an error log of its own and releases the memory joints made
// through memJoint() at the end. decodeOne() runs the usual two steps, headers first and then the
// slices, on whatever picture the joint has reached.
class MpvDecCasesTest : public mpvtest::MpvLibTest {
protected:
    void SetUp() override
    {
        MpvLibTest::SetUp();
        h = MPV_Create();
        ASSERT_NE(nullptr, h);
        // Registered for this handle, whereas the base class registers libErr with a null handle.
        MPV_SetErrFunc(h, mpvtest::CodeLog::fn, &errs);
    }
    void TearDown() override
    {
        for (SJ_HANDLE s : joints)
            SJMEM_Destroy(s);
        // Joints and the handle go before the base TearDown, which shuts down the library and the
        // joint kinds they belong to.
        MPV_Destroy(h);
        MpvLibTest::TearDown();
    }
    SJ_HANDLE memJoint(std::vector<uint8_t>& d)
    {
        // The joint is handed the vector's own storage, so callers keep d alive and do not resize
        // it while they decode.
        joints.push_back(SJMEM_Create((char*)d.data(), (int)d.size()));
        return joints.back();
    }
    // Reads the next picture's headers and decodes it into f (also the reference).
    int decodeOne(SJ_HANDLE sj, Frame& f, MPV_FRMREQ* req)
    {
        int r = MPV_DecodePicAtrSj(h, sj);
        // The offset keeps a header failure apart from a result of the picture decoder: a header
        // result of -1 shows up as 999.
        if (r != 0)
            return 1000 + r;
        *req = {};
        // One frame serves as output and as both references, which is enough for the intra
        // pictures decoded through here.
        req->fwd = req->bwd = req->out = f.set;
        req->atr = &atr;
        return MPV_DecodeFrmSj(h, sj, req);
    }
    MPV_HANDLE* h = nullptr;
    mpvtest::CodeLog errs;
    MPV_PICATR atr;
    std::vector<SJ_HANDLE> joints;
};

TEST_F(MpvDecCasesTest, NextPictureAfterHalfTheSlicesEndsThePictureIncomplete)
{
    // A height of 64 makes 4 macroblock rows. The first picture brings slices for two of them, and
    // then the next picture header follows.
    BitWriter w;
    putSequence(w, 64, 64);
    putPicture(w, 1);
    putIntraSlice(w, 0, 4, 1);
    putIntraSlice(w, 1, 4, 2);
    putPicture(w, 1, 1);
    for (int r = 0; r < 4; r++)
        putIntraSlice(w, r, 4, 3);
    std::vector<uint8_t> d = finish(w);
    SJ_HANDLE sj = memJoint(d);
    Frame f(4, 4);
    MPV_FRMREQ req;
    // An incomplete picture is still returned as decoded; only errinc and nslice tell that half of
    // it was not there.
    EXPECT_EQ(0, decodeOne(sj, f, &req));
    EXPECT_EQ(1, req.errinc);
    EXPECT_EQ(2, req.nslice);
    EXPECT_EQ(0, decodeOne(sj, f, &req));  // the next picture is still there
    EXPECT_EQ(0, req.errinc);
    EXPECT_EQ(4, req.nslice);
}

TEST_F(MpvDecCasesTest, DataEndingAfterHalfTheSlicesReturnsNoDataWithoutCounting)
{
    BitWriter w;
    putSequence(w, 64, 64);
    putPicture(w, 1);
    putIntraSlice(w, 0, 4, 1);
    putIntraSlice(w, 1, 4, 2);
    w.align();
    // Taken without finish(), whose end code would mark the picture as over. Here no start code
    // follows the second slice, so the decoder cannot know whether more slices will come.
    std::vector<uint8_t> d = w.data();
    SJ_HANDLE sj = memJoint(d);
    Frame f(4, 4);
    MPV_FRMREQ req;
    // The count is compared with its value before decoding, so the test does not depend on what it
    // starts from.
    int err0 = h->err.errcnt;
    EXPECT_EQ(MPV_RES_NODATA, decodeOne(sj, f, &req));
    EXPECT_EQ(0, req.errinc);
    EXPECT_EQ(err0, h->err.errcnt);
}

TEST_F(MpvDecCasesTest, IncrementOfFiveInAPSliceCallsThePSkipOnceWithFive)
{
    // Static because the replacement skip function must be a plain function pointer: a lambda
    // converts to one only without captures, yet it can still reach a static variable.
    static std::vector<int> calls;
    calls.clear();
    BitWriter w;
    // 96 x 16 is a single row of 6 macroblocks, addresses 0 to 5.
    putSequence(w, 96, 16);
    putPicture(w, 2);
    putStart(w, 1);
    w.put(8, 5);
    w.put(0, 1);
    w.put("1 001 1 1");     // address 0: forward, vector (0, 0), not coded
    w.put("0010 001 1 1");  // increment 5: address 5, the last
    std::vector<uint8_t> d = finish(w);
    SJ_HANDLE sj = memJoint(d);
    ASSERT_EQ(0, MPV_DecodePicAtrSj(h, sj));
    ASSERT_EQ(2, h->atr.pictype);
    ASSERT_EQ(MPVUMC_PpicSkipped, h->skip);
    // Goes in after the picture header, which has installed the skip function for P pictures by
    // now. That is why this test does not use decodeOne(), which leaves no gap between the two
    // steps.
    h->skip = [](MPV_HANDLE*, int inc) { calls.push_back(inc); };
    Frame f(6, 1);
    MPV_FRMREQ req{};
    req.fwd = req.bwd = req.out = f.set;
    req.atr = &atr;
    EXPECT_EQ(0, MPV_DecodeFrmSj(h, sj, &req));
    // The function gets the address increment and not the number of skipped macroblocks: going
    // from address 0 to 5 skips only 1 to 4, but the argument is 5.
    EXPECT_EQ(std::vector<int>{5}, calls);
    EXPECT_EQ(0, req.errinc);
    EXPECT_EQ(1, req.nslice);
}

TEST_F(MpvDecCasesTest, SkipFrameStopsAtTheNextPictureStartCode)
{
    BitWriter w;
    putSequence(w, 64, 64);
    putPicture(w, 1);
    w.align();
    // Offset of the first slice, the place where the joint should stand once the picture header
    // has been read.
    size_t slices = w.data().size();
    for (int r = 0; r < 4; r++)
        putIntraSlice(w, r, 4, 1);
    putStart(w, 0x00);
    // The start code has just been written, so it begins 4 bytes before the current end.
    size_t next = w.data().size() - 4;
    w.put(0x55, 8);
    std::vector<uint8_t> d = w.data();
    SJ_HANDLE sj = memJoint(d);
    ASSERT_EQ(0, MPV_DecodePicAtrSj(h, sj));
    EXPECT_EQ((int)(d.size() - slices), sj->vtbl->GetNumData(sj, SJ_LIN_DATA));
    EXPECT_EQ(0, MPV_SkipFrmSj(h, sj));
    // The start code itself stays in the joint, so the next header decode can find it.
    EXPECT_EQ((int)(d.size() - next), sj->vtbl->GetNumData(sj, SJ_LIN_DATA));
    EXPECT_EQ(0, MPV_SkipFrmSj(h, sj));  // already at a picture: stays
    EXPECT_EQ((int)(d.size() - next), sj->vtbl->GetNumData(sj, SJ_LIN_DATA));

    int used = -1;
    MPV_STMBUF buf{d.data() + slices, (int)(d.size() - slices)};
    EXPECT_EQ(0, MPV_SkipFrm(h, &buf, &used));
    EXPECT_EQ((int)(next - slices), used);
    // Starting one byte into the start code leaves 00 01 00 55, which contains no complete start
    // code. The search then reports that it ran out of data and counts all 4 bytes as used.
    buf = {d.data() + next + 1, (int)(d.size() - next - 1)};
    EXPECT_EQ(MPV_ERR_NODATA, MPV_SkipFrm(h, &buf, &used));
    EXPECT_EQ(buf.size, used);
}

TEST_F(MpvDecCasesTest, PictureAfterACorruptOneDecodesAsIfAlone)
{
    // Writes the same picture into both streams. It is intra only, so it takes no samples from the
    // picture before it.
    auto goodPicture = [](BitWriter& w) {
        putPicture(w, 1, 1);
        for (int r = 0; r < 4; r++)
            putIntraSlice(w, r, 4, 5 + r);
    };
    BitWriter alone;
    putSequence(alone, 64, 64);
    goodPicture(alone);
    std::vector<uint8_t> a = finish(alone);
    Frame ref(4, 4);
    MPV_FRMREQ req;
    ASSERT_EQ(0, decodeOne(memJoint(a), ref, &req));
    ASSERT_EQ(0, req.errinc);

    BitWriter w;
    putSequence(w, 64, 64);
    putPicture(w, 1);
    putIntraSlice(w, 0, 4, 1);
    putStart(w, 2);
    // These bytes contain no 00 00 01 sequence, so the next start code a search can find is that
    // of the slice after them.
    w.bytes({0x40, 0x03, 0x7F, 0xC1, 0x05, 0xFF, 0x00, 0x02, 0x9E});  // no valid macroblock
    putIntraSlice(w, 2, 4, 3);
    goodPicture(w);
    std::vector<uint8_t> d = finish(w);
    SJ_HANDLE sj = memJoint(d);
    Frame f(4, 4);
    EXPECT_EQ(0, decodeOne(sj, f, &req));
    EXPECT_EQ(1, req.errinc);
    // Shows that the damaged picture left different samples in f, so the equality below can only
    // come from the second picture overwriting them.
    EXPECT_NE(ref.planes(), f.planes());
    EXPECT_EQ(0, decodeOne(sj, f, &req));
    EXPECT_EQ(0, req.errinc);
    EXPECT_EQ(4, req.nslice);
    EXPECT_EQ(ref.planes(), f.planes());
}

// Draws n frames of a moving gradient with a still lower half as YUV4MPEG.
void drawY4m(const std::string& path, int w, int h, int n)
{
    FILE* f = fopen(path.c_str(), "wb");
    fprintf(f, "YUV4MPEG2 W%d H%d F25:1 Ip A1:1 C420jpeg\n", w, h);
    // 4:2:0 sampling: each chrominance plane has a quarter of the luminance samples, so w and h
    // have to be even.
    std::vector<uint8_t> y((size_t)w * h), c((size_t)w * h / 4);
    for (int t = 0; t < n; t++) {
        // The upper half is a gradient that moves 5 samples to the left per frame and wraps at
        // 256; the lower half is a fixed checkerboard of 8 x 8 squares with values 60 and 180.
        for (int r = 0; r < h; r++)
            for (int x = 0; x < w; x++)
                y[(size_t)r * w + x] = r < h / 2 ? (uint8_t)(x + 2 * r + 5 * t) : (uint8_t)(((x / 8 + r / 8) & 1) * 120 + 60);
        // Values run from 108 to 147 and shift by one sample per frame. The same plane is written
        // twice, once for each chrominance component.
        for (size_t i = 0; i < c.size(); i++)
            c[i] = (uint8_t)(128 + (int)((i + t) % 40) - 20);
        fprintf(f, "FRAME\n");
        fwrite(y.data(), 1, y.size(), f);
        fwrite(c.data(), 1, c.size(), f);
        fwrite(c.data(), 1, c.size(), f);
    }
    fclose(f);
}

// Decodes every picture of a stream, each into the next of three frames, and
// returns the planes written; before each picture, feed(bytes) must make the
// stream available through the end of the next picture's start code.
std::vector<std::vector<uint8_t>> decodeStream(MPV_HANDLE* h, SJ_HANDLE sj, const std::vector<uint8_t>& d,
                                               const std::function<void(size_t)>& feed)
{
    std::vector<size_t> pics;
    for (size_t i = 0; i + 4 <= d.size(); i++)
        if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1 && d[i + 3] == 0)
            pics.push_back(i);
    // The end of the data closes the list, so the last picture also has an upper bound; the loop
    // below stops one entry short of it.
    pics.push_back(d.size());
    std::vector<std::vector<uint8_t>> out;
    std::vector<Frame> frames;
    int newest = -1, older = -1;
    MPV_PICATR atr;
    for (size_t p = 0; p + 1 < pics.size(); p++) {
        // The 4 extra bytes cover the next start code, by which the decoder sees that the picture
        // is over. For the last picture the sum is capped at the size of the stream.
        feed(std::min(d.size(), pics[p + 1] + 4));
        if (MPV_DecodePicAtrSj(h, sj) != 0)
            break;
        // The frames can be allocated only now, because the first header supplies the picture
        // size.
        if (frames.empty())
            for (int i = 0; i < 3; i++)
                frames.emplace_back(h->atr.mbw, h->atr.mbh);
        int target = 0;
        MPV_FRMREQ req{};
        req.atr = &atr;
        if (h->atr.pictype == 3 && newest >= 0 && older >= 0) {
            // The indices 0, 1 and 2 add up to 3, so subtracting both references leaves the free
            // frame: newest 0 and older 1 give 2.
            target = 3 - newest - older;
            req.fwd = frames[older].set;
            req.bwd = frames[newest].set;
        } else {
            // Takes the lowest index that is not a reference. Without B pictures the targets run
            // 0, 1, 2, 0 and so on, and the two newest references are never overwritten.
            while (target == newest || target == older)
                target++;
            // The first picture has no reference yet and is given its own target instead.
            req.fwd = frames[newest < 0 ? target : newest].set;
            req.bwd = frames[target].set;
        }
        req.out = frames[target].set;
        EXPECT_EQ(0, MPV_DecodeFrmSj(h, sj, &req));
        EXPECT_EQ(0, req.errinc) << "picture " << p;
        out.push_back(frames[target].planes());
        // B pictures are not used as references, so their frame is free again for the next
        // picture.
        if (h->atr.pictype != 3) {
            older = newest;
            newest = target;
        }
    }
    return out;
}

TEST_F(MpvDecCasesTest, RingJointFedInSmallPiecesGivesTheFramesOfAMemoryJoint)
{
    testenv::TempDir dir;
    std::string y4m = dir.path() + "/in.y4m", m1v = dir.path() + "/out.m1v";
    drawY4m(y4m, 352, 240, 7);
    // Needs mpeg2enc on the search path; if it cannot be started, runProgram returns 127 and the
    // test fails here. Two B pictures between references make decodeStream take both of its
    // branches.
    ASSERT_EQ(0, mpvtest::runProgram({"mpeg2enc", "-f", "0", "-g", "6", "-G", "6", "-R", "2", "-o", m1v}, y4m,
                                     dir.path() + "/enc.log"));
    std::vector<uint8_t> d;
    {
        FILE* f = fopen(m1v.c_str(), "rb");
        ASSERT_NE(nullptr, f);
        int c;
        while ((c = fgetc(f)) != EOF)
            d.push_back((uint8_t)c);
        fclose(f);
    }
    // The memory joint holds the whole stream from the start, so there is nothing to feed.
    std::vector<std::vector<uint8_t>> viaMem = decodeStream(h, memJoint(d), d, [](size_t) {});
    ASSERT_EQ(7u, viaMem.size());

    // A ring smaller than the stream, so that its data wraps the ring's end,
    // with an extra area for chunks running past it.
    constexpr int kRing = 24 * 1024, kExtra = 8 * 1024;
    // A stream that fitted into the ring would never wrap, and the comparison would prove nothing
    // about wrapping.
    ASSERT_LT(kRing, (int)d.size());
    std::vector<char> ring(kRing + kExtra);
    SJ_HANDLE rb = SJRBF_Create(ring.data(), kRing, kExtra);
    ASSERT_NE(nullptr, rb);
    size_t fed = 0;
    auto feed = [&](size_t upto) {
        while (fed < upto) {
            SJ_CHUNK ck;
            // Asks for at most 97 bytes, and fewer when the target is closer. The chunk may be
            // shorter than requested, so the code below goes by ck.len.
            rb->vtbl->GetChunk(rb, SJ_LIN_FREE, (int)std::min<size_t>(97, upto - fed), &ck);
            // An empty chunk would keep the loop running forever. The assertion leaves only this
            // lambda, so decodeStream still carries on with what has been fed.
            ASSERT_GT(ck.len, 0) << "ring full at " << fed;
            memcpy(ck.data, d.data() + fed, (size_t)ck.len);
            // Returning the chunk on the data side is what makes the copied bytes readable for the
            // decoder.
            rb->vtbl->PutChunk(rb, SJ_LIN_DATA, &ck);
            fed += (size_t)ck.len;
        }
    };
    // The same handle decodes the stream a second time, starting over from its beginning.
    std::vector<std::vector<uint8_t>> viaRing = decodeStream(h, rb, d, feed);
    EXPECT_EQ(d.size(), fed);
    ASSERT_EQ(viaMem.size(), viaRing.size());
    // Compared inside EXPECT_TRUE so that a mismatch reports the picture number and does not print
    // whole planes.
    for (size_t i = 0; i < viaMem.size(); i++)
        EXPECT_TRUE(viaMem[i] == viaRing[i]) << "picture " << i;
    SJRBF_Destroy(rb);
}

}  // namespace
