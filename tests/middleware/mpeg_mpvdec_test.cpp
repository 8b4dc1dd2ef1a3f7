// Picture decoding: whole MPEG-1 streams made by mpeg2enc decoded frame by
// frame and compared with mpeg2dec's output, corrupt streams, the stop
// request and the per-picture results.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "middleware/mpeg/mpvbdec.h"
#include "middleware/mpeg/mpvdec.h"
#include "tests/common/test_env.h"
#include "tests/middleware/mpeg_mpv_helpers.h"

namespace {

using mpvtest::MpvLibTest;

// Samples are packed row after row without padding, so px holds w * h bytes. Two planes of one
// size can therefore be compared index by index, as psnr does.
struct Plane {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
};
struct Picture {
    Plane y, cb, cr;
};

// A decoded frame in 128-aligned planes for the stream's size.
struct FrameBuf {
    // Rounds both pitches up to 128 and lays Y, Cb and Cr one after the other in a single block.
    // For 352 x 240 (22 x 15 macroblocks) yp is 384 and cp 256, so Y takes 384 * 240 = 92160 bytes
    // and each chroma plane 256 * 120 = 30720.
    FrameBuf(int mbw, int mbh)
    {
        yp = (16 * mbw + 127) / 128 * 128;
        cp = (8 * mbw + 127) / 128 * 128;
        size_t ys = (size_t)yp * 16 * mbh, cs = (size_t)cp * 8 * mbh;
        // aligned_alloc wants a size that is a multiple of the alignment, so the total is rounded
        // up to 128 too.
        mem = (uint8_t*)aligned_alloc(128, (ys + 2 * cs + 127) / 128 * 128);
        memset(mem, 0, ys + 2 * cs);
        set = {mem + ys, mem + ys + cs, mem, (int16_t)cp, (int16_t)yp};
    }
    ~FrameBuf() { free(mem); }
    // The destructor frees mem, so a copied object would free the same block twice.
    FrameBuf(const FrameBuf&) = delete;
    // Copies the visible samples and drops the pitch, which makes the result comparable with what
    // readPgms returns. Chroma sizes round up: a width of 353 gives 177 chroma samples per row.
    Picture crop(int w, int h) const
    {
        Picture p;
        auto take = [](Plane& pl, const uint8_t* src, int pitch, int pw, int ph) {
            pl.w = pw;
            pl.h = ph;
            for (int y = 0; y < ph; y++)
                pl.px.insert(pl.px.end(), src + (size_t)y * pitch, src + (size_t)y * pitch + pw);
        };
        take(p.y, set.y, yp, w, h);
        take(p.cb, set.cb, cp, (w + 1) / 2, (h + 1) / 2);
        take(p.cr, set.cr, cp, (w + 1) / 2, (h + 1) / 2);
        return p;
    }
    uint8_t* mem;
    MPV_PLANESET set;
    int yp, cp;
};

// Decodes a whole elementary stream into display order.
struct Decoder {
    // The handle is borrowed and not destroyed here. The three lists grow with each decode and are
    // not cleared. types and errincs get one entry per MPV_DecodeFrmSj call, while results also
    // gets the header calls that did not return 0.
    MPV_HANDLE* h;
    std::vector<int> results;
    std::vector<char> types;
    std::vector<int> errincs;
    // Alternates a header call and a picture call over three frames: two references and one free
    // for output. data is taken by value because the joint is given the address of this copy,
    // which lives until after SJMEM_Destroy.
    std::vector<Picture> decode(std::vector<uint8_t> data, bool keepGoing = false)
    {
        std::vector<Picture> shown;
        SJ_HANDLE sj = SJMEM_Create((char*)data.data(), (int)data.size());
        std::unique_ptr<FrameBuf> frames[3];
        int newest = -1, older = -1;
        MPV_PICATR atr;
        // The bound ends the loop even if a damaged stream keeps returning results without using
        // up its data.
        for (int guard = 0; guard < 10000; guard++) {
            int r = MPV_DecodePicAtrSj(h, sj);
            if (r != 0) {
                results.push_back(r);
                // With keepGoing, running out of data inside a header is retried while the joint
                // still holds bytes. An empty joint or another result ends the stream.
                if (r == MPV_RES_NODATA && keepGoing && sj->vtbl->GetNumData(sj, SJ_LIN_DATA) > 0)
                    continue;
                break;
            }
            int mbw = h->atr.mbw, mbh = h->atr.mbh;
            // A new picture size needs new frames. The width shows in the pitch and the height in
            // the distance from Y to Cb, 384 * 240 for a 352 x 240 stream. The old references no
            // longer fit and are forgotten.
            if (!frames[0] || frames[0]->yp != (16 * mbw + 127) / 128 * 128 ||
                (int)(frames[0]->set.cb - frames[0]->set.y) != frames[0]->yp * 16 * mbh) {
                for (auto& f : frames)
                    f = std::make_unique<FrameBuf>(mbw, mbh);
                newest = older = -1;
            }
            int type = h->atr.pictype;
            MPV_FRMREQ req{};
            req.atr = &atr;
            int target;
            if (type == 3) {
                // The frame indexes 0, 1 and 2 add up to 3, so subtracting both references leaves
                // the free one: newest 1 and older 0 give 2. If a reference is missing, the first
                // references have not reached frame 2 yet, so it is used.
                target = 3 - (newest < 0 ? 0 : newest) - (older < 0 ? 1 : older);
                if (newest < 0 || older < 0 || newest == older)
                    target = 2;
                req.fwd = frames[older < 0 ? target : older]->set;
                req.bwd = frames[newest < 0 ? target : newest]->set;
            } else {
                target = 0;
                // Takes the lowest frame that is neither reference. With two references in use the
                // search stops at index 2 at the latest, so the one overwritten is a frame no
                // later B picture needs.
                while (target == newest || target == older)
                    target++;
                // Forward prediction reads the latest reference. Without one, the output frame
                // stands in so that the plane pointers are still valid.
                req.fwd = frames[newest < 0 ? target : newest]->set;
                req.bwd = frames[target]->set;
            }
            req.out = frames[target]->set;
            r = MPV_DecodeFrmSj(h, sj, &req);
            results.push_back(r);
            errincs.push_back(req.errinc);
            // Types outside 0 to 4 are logged as '?', which keeps the index inside the string.
            types.push_back("?IPBD"[type >= 0 && type <= 4 ? type : 0]);
            if (r != 0 && !keepGoing)
                break;
            if (type == 3) {
                shown.push_back(frames[target]->crop(h->atr.hsize, h->atr.vsize));
            } else {
                // A reference is shown when the next one arrives, since the B pictures between
                // them come first in display order. Coded I P B B is thus returned as I B B P, and
                // the last P waits for the end of the loop.
                if (newest >= 0)
                    shown.push_back(frames[newest]->crop(h->atr.hsize, h->atr.vsize));
                older = newest;
                newest = target;
            }
        }
        // The last reference has no successor to push it out, so it is added here.
        if (newest >= 0)
            shown.push_back(frames[newest]->crop(h->atr.hsize, h->atr.vsize));
        SJMEM_Destroy(sj);
        return shown;
    }
};

// A missing file and an empty one both give an empty vector.
std::vector<uint8_t> readAll(const std::string& path)
{
    std::vector<uint8_t> d;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return d;
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0)
        d.insert(d.end(), buf, buf + n);
    fclose(f);
    return d;
}

// Draws frames (a moving gradient, scrolling bars of "text", a noise patch
// and a still area) as YUV4MPEG.
void drawY4m(const std::string& path, int w, int h, int n)
{
    FILE* f = fopen(path.c_str(), "wb");
    fprintf(f, "YUV4MPEG2 W%d H%d F30000:1001 Ip A1:1 C420jpeg\n", w, h);
    // The fixed seed gives the same noise on each run. The generator is not restarted per frame,
    // so the noise patch changes from frame to frame while the rest stays predictable.
    std::mt19937 rng(7);
    int cw = (w + 1) / 2, ch = (h + 1) / 2;
    std::vector<uint8_t> y((size_t)w * h), u((size_t)cw * ch), v((size_t)cw * ch);
    for (int t = 0; t < n; t++) {
        for (int r = 0; r < h; r++)
            for (int c = 0; c < w; c++) {
                uint8_t px;
                if (r < h / 4)
                    px = (uint8_t)(c * 2 + r + t * 3);                        // moving gradient
                else if (r < h / 2)
                    px = (((c + t * 2) / 3 + r / 4) % 5 == 0) ? 230 : 30;     // scrolling text-like bars
                else if (c < w / 3 && r < 3 * h / 4)
                    px = (uint8_t)(rng() & 255);                              // noise
                else
                    px = (uint8_t)(90 + ((c / 8 + r / 8) & 1) * 60);          // still
                y[(size_t)r * w + c] = px;
            }
        for (int r = 0; r < ch; r++)
            for (int c = 0; c < cw; c++) {
                // Chroma drifts by one step per frame inside fixed limits, U from 112 to 143 and V
                // from 96 to 159, so neither wraps around.
                u[(size_t)r * cw + c] = (uint8_t)(128 + ((c + t) & 31) - 16);
                v[(size_t)r * cw + c] = (uint8_t)(128 + ((r * 2 + t) & 63) - 32);
            }
        fprintf(f, "FRAME\n");
        fwrite(y.data(), 1, y.size(), f);
        fwrite(u.data(), 1, u.size(), f);
        fwrite(v.data(), 1, v.size(), f);
    }
    fclose(f);
}

// mpeg2dec's pgmpipe output: Y of the padded width, then rows of U | V.
std::vector<Picture> readPgms(const std::string& path, int w, int h)
{
    std::vector<uint8_t> d = readAll(path);
    std::vector<Picture> out;
    size_t at = 0;
    while (at < d.size()) {
        int pw, ph, maxv, used = 0;
        if (sscanf((const char*)&d[at], "P5 %d %d %d%n", &pw, &ph, &maxv, &used) != 3)
            break;
        // used counts the header up to the last digit of the maximum value; one more whitespace
        // byte separates it from the samples.
        at += used + 1;
        const uint8_t* p = &d[at];
        // The image stacks the luma rows and half as many chroma rows, so two thirds of its height
        // is luma: 360 rows hold 240 of Y and 120 of chroma. Cr starts half a row to the right of
        // Cb.
        int lh = ph * 2 / 3;
        Picture pic;
        auto take = [&](Plane& pl, const uint8_t* src, int pw2, int ph2) {
            pl.w = pw2;
            pl.h = ph2;
            for (int r = 0; r < ph2; r++)
                pl.px.insert(pl.px.end(), src + (size_t)r * pw, src + (size_t)r * pw + pw2);
        };
        take(pic.y, p, w, h);
        take(pic.cb, p + (size_t)lh * pw, (w + 1) / 2, (h + 1) / 2);
        take(pic.cr, p + (size_t)lh * pw + pw / 2, (w + 1) / 2, (h + 1) / 2);
        out.push_back(pic);
        at += (size_t)pw * ph;
    }
    return out;
}

// Peak signal-to-noise ratio in dB. If each sample is off by 1 the result is about 48.1, and off
// by 2 about 42.1, so a floor of 45 lies between them. b needs at least as many samples as a.
// maxdiff is raised and never reset, so one variable can gather several planes.
double psnr(const Plane& a, const Plane& b, int* maxdiff)
{
    double se = 0;
    for (size_t i = 0; i < a.px.size(); i++) {
        int d = std::abs(a.px[i] - b.px[i]);
        *maxdiff = std::max(*maxdiff, d);
        se += d * d;
    }
    // Equal planes would divide by zero; 99 takes the place of infinity.
    if (se == 0)
        return 99.0;
    return 10 * std::log10(255.0 * 255.0 * a.px.size() / se);
}

void writePng(const std::string& path, const Plane& p)
{
    // Grey PNG through a PGM and the system's converter when present; the
    // PGM stays for inspection otherwise.
    std::string pgm = path + ".pgm";
    FILE* f = fopen(pgm.c_str(), "wb");
    fprintf(f, "P5\n%d %d\n255\n", p.w, p.h);
    fwrite(p.px.data(), 1, p.px.size(), f);
    fclose(f);
    mpvtest::runProgram({"pnmtopng", pgm}, "", path);
}

class MpvDecTest : public MpvLibTest {
protected:
    void SetUp() override
    {
        MpvLibTest::SetUp();
        h = MPV_Create();
        // A fatal failure in SetUp keeps the test body from running, so no test body sees a null
        // handle.
        ASSERT_NE(nullptr, h);
        MPV_SetErrFunc(h, mpvtest::CodeLog::fn, &errs);
    }
    // Encodes n drawn frames; extra options go to mpeg2enc.
    std::vector<uint8_t> encode(int w, int hgt, int n, std::vector<std::string> opts)
    {
        std::string y4m = dir.path() + "/in.y4m", m1v = dir.path() + "/out.m1v";
        drawY4m(y4m, w, hgt, n);
        // Writes MPEG-1 with two B pictures between references and groups of exactly 6 pictures,
        // so the streams contain the three picture types that the frame handling has to sort.
        std::vector<std::string> args = {"mpeg2enc", "-f", "0", "-R", "2", "-g", "6", "-G", "6", "-o", m1v};
        args.insert(args.end(), opts.begin(), opts.end());
        // An encoder failure gives an empty vector, which the conformance test turns into a skip
        // and the other tests into a failure.
        if (mpvtest::runProgram(args, y4m, dir.path() + "/enc.log") != 0)
            return {};
        return readAll(m1v);
    }
    std::vector<Picture> reference(const std::vector<uint8_t>& data, int w, int hgt)
    {
        std::string m1v = dir.path() + "/ref.m1v", pgm = dir.path() + "/ref.pgm";
        FILE* f = fopen(m1v.c_str(), "wb");
        fwrite(data.data(), 1, data.size(), f);
        fclose(f);
        // Its messages go to the error output, kept out of the frames.
        mpvtest::runProgram({"sh", "-c", "exec mpeg2dec -o pgmpipe \"$0\" 2>/dev/null", m1v}, "", pgm);
        return readPgms(pgm, w, hgt);
    }
    MPV_HANDLE* h = nullptr;
    mpvtest::CodeLog errs;
    testenv::TempDir dir;
};

struct ConfCase {
    int w, h, n;
    const char* matrix;  // mpeg2enc -K value, or null for the default matrices
    int fast;
    // Lowest PSNR in dB accepted for each plane of each frame.
    double floor;
};

class MpvDecConformanceTest : public MpvDecTest, public ::testing::WithParamInterface<ConfCase> {};

TEST_P(MpvDecConformanceTest, EveryFrameMatchesTheReferenceDecoder)
{
    const ConfCase& c = GetParam();
    std::vector<std::string> opts;
    if (c.w > 400)
        opts = {"-V", "230"};
    if (c.matrix)
        opts.insert(opts.end(), {"-K", c.matrix});
    std::vector<uint8_t> data = encode(c.w, c.h, c.n, opts);
    if (data.empty())
        GTEST_SKIP() << "mpeg2enc refused " << c.w << "x" << c.h;
    std::vector<Picture> ref = reference(data, c.w, c.h);
    // The reference has to show each encoded frame before its pictures can serve as a yardstick.
    ASSERT_EQ((size_t)c.n, ref.size());
    MPV_SetCond(h, MPV_COND_FASTHALF, c.fast);
    Decoder dec{h, {}, {}, {}};
    std::vector<Picture> got = dec.decode(data);
    ASSERT_EQ(ref.size(), got.size());
    std::string types(dec.types.begin(), dec.types.end());
    // Without a P and a B picture in the stream, a good match would say nothing about motion
    // compensation.
    EXPECT_NE(std::string::npos, types.find('P')) << types;
    EXPECT_NE(std::string::npos, types.find('B')) << types;
    for (size_t i = 0; i < dec.errincs.size(); i++)
        EXPECT_EQ(0, dec.errincs[i]) << "picture " << i << " incomplete";
    EXPECT_TRUE(errs.codes.empty());
    double worst = 99;
    int maxdiff = 0;
    for (size_t i = 0; i < ref.size(); i++) {
        double p[3] = {psnr(got[i].y, ref[i].y, &maxdiff), psnr(got[i].cb, ref[i].cb, &maxdiff),
                       psnr(got[i].cr, ref[i].cr, &maxdiff)};
        for (double v : p) {
            worst = std::min(worst, v);
            EXPECT_GE(v, c.floor) << "frame " << i << " (" << types << ")";
        }
    }
    RecordProperty("worst_psnr", std::to_string(worst));
    RecordProperty("max_abs_diff", maxdiff);
    printf("%dx%d fast %d: worst PSNR %.2f dB, largest difference %d\n", c.w, c.h, c.fast, worst, maxdiff);
    if (c.w == 352 && !c.fast && !c.matrix)
        for (int i = 0; i < 3 && i < (int)got.size(); i++)
            writePng(std::string("mpeg_mpvdec_frame") + std::to_string(i) + ".png", got[i].y);
}

// The last case sets MPV_COND_FASTHALF and is therefore held to 30 dB instead of 45.
INSTANTIATE_TEST_SUITE_P(Streams, MpvDecConformanceTest,
                         ::testing::Values(ConfCase{352, 240, 13, nullptr, 0, 45.0},
                                           ConfCase{352, 240, 13, "tmpgenc", 0, 45.0},
                                           ConfCase{640, 480, 7, nullptr, 0, 45.0},
                                           ConfCase{200, 120, 13, "kvcd", 0, 45.0},
                                           ConfCase{352, 240, 13, nullptr, 1, 30.0}));

bool allowedResult(int r) { return r == 0 || r == MPV_RES_END || r == MPV_RES_NODATA; }

TEST_F(MpvDecTest, CutFlippedAndDamagedStreamsStayInBoundsAndReturnKnownResults)
{
    std::vector<uint8_t> clean = encode(352, 240, 7, {});
    ASSERT_FALSE(clean.empty());
    // Builds 17 damaged streams: 8 cut at ninths of the length, 8 with 12 bit flips each, and one
    // with about a third of its start code bytes replaced. Flips and replacements begin at byte
    // 200, so the opening headers survive. One handle decodes them all, carrying its state from
    // stream to stream.
    std::mt19937 rng(63);
    std::vector<std::vector<uint8_t>> variants;
    for (int i = 1; i <= 8; i++)
        variants.emplace_back(clean.begin(), clean.begin() + clean.size() * i / 9);
    for (int i = 0; i < 8; i++) {
        std::vector<uint8_t> d = clean;
        for (int k = 0; k < 12; k++)
            d[200 + rng() % (d.size() - 200)] ^= (uint8_t)(1 << (rng() % 8));
        variants.push_back(d);
    }
    std::vector<uint8_t> d = clean;
    for (size_t i = 200; i + 3 < d.size(); i++)
        if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1 && rng() % 3 == 0)
            d[i + 3] = (uint8_t)rng();
    variants.push_back(d);
    for (const auto& v : variants) {
        mpvtest::GuardedBuffer g(v);
        Decoder dec{h, {}, {}, {}};
        dec.decode(std::vector<uint8_t>(g.data(), g.data() + g.size()), true);
        for (int r : dec.results)
            EXPECT_TRUE(allowedResult(r)) << r;
    }
    EXPECT_TRUE(guardsIntact());
}

TEST_F(MpvDecTest, UndecodablePictureTypesAndFamiliesArePassedOverWithACode)
{
    std::vector<uint8_t> clean = encode(352, 240, 7, {});
    ASSERT_FALSE(clean.empty());
    // The second picture header's coding type (bits 10 to 12 after the code).
    size_t pic = 0;
    // seen rises only on a picture start code, so the loop stops with pic at the first byte of the
    // second one.
    for (int seen = 0; pic + 5 < clean.size(); pic++)
        if (clean[pic] == 0 && clean[pic + 1] == 0 && clean[pic + 2] == 1 && clean[pic + 3] == 0 && ++seen == 2)
            break;
    Decoder ref{h, {}, {}, {}};
    std::vector<Picture> good = ref.decode(clean);
    for (int type : {0, 4, 5, 7}) {
        std::vector<uint8_t> d = clean;
        // After the 4-byte code come 10 bits of temporal reference, so the type sits in bits 3 to
        // 5 of the sixth byte. Type 4 is written as 0x20, and the neighbouring bits are kept.
        d[pic + 5] = (uint8_t)((d[pic + 5] & ~0x38) | type << 3);
        errs.codes.clear();
        Decoder dec{h, {}, {}, {}};
        std::vector<Picture> got = dec.decode(d, true);
        // Decoder files a type other than 3 as a reference, so the picture that failed still takes
        // its place in the output and the count is unchanged.
        ASSERT_EQ(good.size(), got.size()) << type;
        EXPECT_EQ(1, dec.errincs[1]) << type;
        EXPECT_NE(errs.codes.end(), std::find(errs.codes.begin(), errs.codes.end(), MPV_ERR_PICFUNC));
        EXPECT_EQ(good.front().y.px, got.front().y.px);  // the I picture before it
    }
    MPV_SetCond(h, MPV_COND_FAMILY, 5);
    Decoder dec{h, {}, {}, {}};
    dec.decode(clean, true);
    for (size_t i = 0; i < dec.errincs.size(); i++)
        EXPECT_EQ(1, dec.errincs[i]) << dec.types[i];  // no family: not even an intra output
}

TEST_F(MpvDecTest, AfterAStopRequestADecodeReturnsAtOnceWithoutConsumingData)
{
    std::vector<uint8_t> clean = encode(352, 240, 1, {});
    ASSERT_FALSE(clean.empty());
    SJ_HANDLE sj = SJMEM_Create((char*)clean.data(), (int)clean.size());
    ASSERT_EQ(0, MPV_DecodePicAtrSj(h, sj));
    int before = sj->vtbl->GetNumData(sj, SJ_LIN_DATA);
    FrameBuf f(h->atr.mbw, h->atr.mbh);
    MPV_PICATR atr;
    MPV_FRMREQ req{};
    req.fwd = req.bwd = req.out = f.set;
    req.atr = &atr;
    MPV_RequestStop(h);
    EXPECT_EQ(0, MPV_DecodeFrmSj(h, sj, &req));
    EXPECT_EQ(before, sj->vtbl->GetNumData(sj, SJ_LIN_DATA));
    EXPECT_EQ(0, req.nslice);
    SJMEM_Destroy(sj);
}

TEST_F(MpvDecTest, OnePictureCountsItsSlicesAndMacroblockCallbacks)
{
    // Static, so that the lambda needs no capture and can convert to a plain function pointer.
    static int calls;
    std::vector<uint8_t> clean = encode(352, 240, 1, {});
    ASSERT_FALSE(clean.empty());
    for (int every : {1, 4}) {
        calls = 0;
        MPV_SetMbCb(h, every, [](int arg) { calls += arg; }, 1);
        SJ_HANDLE sj = SJMEM_Create((char*)clean.data(), (int)clean.size());
        ASSERT_EQ(0, MPV_DecodePicAtrSj(h, sj));
        FrameBuf f(h->atr.mbw, h->atr.mbh);
        MPV_PICATR atr;
        MPV_FRMREQ req{};
        req.fwd = req.bwd = req.out = f.set;
        req.atr = &atr;
        EXPECT_EQ(0, MPV_DecodeFrmSj(h, sj, &req));
        EXPECT_EQ(15, req.nslice);  // one slice per macroblock row
        EXPECT_EQ(0, req.errinc);
        // 22 x 15 macroblocks give 330 calls. With a step of 4, each row of 22 gives 5 calls and
        // its remainder of 2 is not carried into the next row: 15 * 5 = 75.
        EXPECT_EQ(every == 1 ? 330 : 15 * 5, calls);
        SJMEM_Destroy(sj);
    }
}

TEST_F(MpvDecTest, MotionCodeWrapsIntoTheFcodeRange)
{
    mpvtest::BitWriter w;
    w.put("00000011000");  // +16
    w.put(0, 32);
    h->fmv = {};
    // f_code 1 allows vectors from -16 to 15, which is 5 bits, and 32 - 5 = 27. The sum 5 + 16 =
    // 21 is beyond that range and wraps to 21 - 32 = -11.
    h->fmv.shift = 27;  // f_code 1
    MPVBS_Init(&h->br, w.data().data(), 0, w.data().data() + w.data().size());
    int32_t pred = 5, vec = 0;
    EXPECT_EQ(0, MPVDEC_DecMvComp(h, &h->fmv, &pred, &vec));
    EXPECT_EQ(-11, pred);
    EXPECT_EQ(-11, vec);
}

}  // namespace
