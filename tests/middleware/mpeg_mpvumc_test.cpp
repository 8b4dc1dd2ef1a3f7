// Motion compensation: output plane selection, prediction kernels, clipping
// and skipped-macroblock fills.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "middleware/mpeg/mpvumc.h"
#include "tests/middleware/mpeg_mpv_helpers.h"

namespace {

using mpvtest::MpvLibTest;

// A frame of 128-aligned planes sized for mbw x mbh macroblocks.
struct Frame {
    Frame(int mbw, int mbh, int pitchExtra = 0)
    {
        yp = (16 * mbw + 127) / 128 * 128 + pitchExtra;
        cp = (8 * mbw + 127) / 128 * 128 + pitchExtra;
        ysize = (size_t)yp * 16 * mbh;
        csize = (size_t)cp * 8 * mbh;
        mem = (uint8_t*)aligned_alloc(128, ysize + 2 * csize + 128);
        set.y = mem;
        set.cb = mem + ysize;
        set.cr = set.cb + csize;
        set.ypitch = (int16_t)yp;
        set.cpitch = (int16_t)cp;
    }
    ~Frame() { free(mem); }
    uint8_t& Y(int x, int y) { return set.y[(size_t)y * yp + x]; }
    uint8_t& Cb(int x, int y) { return set.cb[(size_t)y * cp + x]; }
    uint8_t& Cr(int x, int y) { return set.cr[(size_t)y * cp + x]; }
    uint8_t* mem;
    MPV_PLANESET set{};
    int yp, cp;
    size_t ysize, csize;
};

class MpvUmcTest : public MpvLibTest {
protected:
    void SetUp() override
    {
        MpvLibTest::SetUp();
        h = MPV_Create();
        ASSERT_NE(nullptr, h);
    }
    // A picture of mbw x mbh macroblocks decoding into out from the
    // references fwd and bwd.
    void picture(int mbw, int mbh, Frame& fwd, Frame& bwd, Frame& out)
    {
        h->atr.hsize = 16 * mbw;
        h->atr.vsize = 16 * mbh;
        h->atr.mbw = mbw;
        h->atr.mbh = mbh;
        h->req = {};
        h->req.fwd = fwd.set;
        h->req.bwd = bwd.set;
        h->req.out = out.set;
        MPVUMC_InitOutRfb(h);
        MPVCMC_InitMcOiRt(h);
    }
    void at(int mx, int my)
    {
        h->mbcol = mx;
        h->mbrow = my;
        h->mbaddr = my * h->atr.mbw + mx;
    }
    MPV_HANDLE* h = nullptr;
};

TEST_F(MpvUmcTest, OutputSetTakenWhenAlignedAndPitchesValidElseBaseLayout)
{
    struct Case {
        int ypitch;
        bool taken;
    } cases[] = {{0x4000, true}, {384, true}, {0x4080, false}, {400, false}, {0, false}};
    std::vector<uint8_t> base(16);
    for (const Case& c : cases) {
        h->atr.hsize = 352;
        h->atr.vsize = 240;
        h->req = {};
        h->req.out.y = (uint8_t*)0x10000;
        h->req.out.cb = (uint8_t*)0x20000;
        h->req.out.cr = (uint8_t*)0x30000;
        h->req.out.ypitch = (int16_t)c.ypitch;
        h->req.out.cpitch = 256;
        h->req.base = base.data();
        MPVUMC_InitOutRfb(h);
        if (c.taken) {
            EXPECT_EQ((uint8_t*)0x10000, h->mc.outpl.y) << c.ypitch;
            EXPECT_EQ(c.ypitch, (uint16_t)h->mc.outpl.ypitch);
        } else {
            EXPECT_EQ(base.data(), h->mc.outpl.y) << c.ypitch;
        }
    }
}

TEST_F(MpvUmcTest, OutputSetWithEqualOrUnalignedPlanesFallsBack)
{
    std::vector<uint8_t> base(16);
    h->atr.hsize = 352;
    h->atr.vsize = 240;
    h->req.base = base.data();
    h->req.out = {(uint8_t*)0x20000, (uint8_t*)0x20000, (uint8_t*)0x10000, 256, 384};
    MPVUMC_InitOutRfb(h);
    EXPECT_EQ(base.data(), h->mc.outpl.y);
    h->req.out = {(uint8_t*)0x20040, (uint8_t*)0x30000, (uint8_t*)0x10000, 256, 384};
    MPVUMC_InitOutRfb(h);
    EXPECT_EQ(base.data(), h->mc.outpl.y);
}

TEST_F(MpvUmcTest, BaseLayoutOf352x240)
{
    std::vector<uint8_t> base(16);
    h->atr.hsize = 352;
    h->atr.vsize = 240;
    h->req = {};
    h->req.base = base.data();
    MPVUMC_InitOutRfb(h);
    EXPECT_EQ(384, h->mc.outpl.ypitch);
    EXPECT_EQ(256, h->mc.outpl.cpitch);
    EXPECT_EQ(base.data(), h->mc.outpl.y);
    EXPECT_EQ(base.data() + 92160, h->mc.outpl.cb);
    EXPECT_EQ(h->mc.outpl.cb + 30720, h->mc.outpl.cr);
}

// Fills every plane with a pattern that tells positions apart.
void pattern(Frame& f, int mbw, int mbh)
{
    for (int y = 0; y < 16 * mbh; y++)
        for (int x = 0; x < 16 * mbw; x++)
            f.Y(x, y) = (uint8_t)(x * 7 + y * 13);
    for (int y = 0; y < 8 * mbh; y++)
        for (int x = 0; x < 8 * mbw; x++) {
            f.Cb(x, y) = (uint8_t)(x * 5 + y * 11);
            f.Cr(x, y) = (uint8_t)(x * 3 + y * 17 + 1);
        }
}

struct MvCase {
    int vx, vy, fast;
    int ix, iy, hx, hy;      // luminance integer offset and halves
    int cix, ciy, chx, chy;  // chrominance
};

class MpvUmcPredictTest : public MpvUmcTest, public ::testing::WithParamInterface<MvCase> {};

int half(const uint8_t* s0, const uint8_t* s1, int hx, int hy, bool fast)
{
    if (hx && hy && fast)
        return (s0[0] + s1[1] + 1) >> 1;
    if (hx && hy)
        return (s0[0] + s0[1] + s1[0] + s1[1] + 2) >> 2;
    if (hx)
        return (s0[0] + s0[1] + 1) >> 1;
    if (hy)
        return (s0[0] + s1[0] + 1) >> 1;
    return s0[0];
}

TEST_P(MpvUmcPredictTest, ForwardPredictionReadsTheVectorsSamples)
{
    const MvCase& c = GetParam();
    Frame fwd(4, 4), out(4, 4);
    pattern(fwd, 4, 4);
    picture(4, 4, fwd, out, out);
    MPV_SetCond(h, MPV_COND_FASTHALF, c.fast);
    at(1, 1);
    h->fmv.x = c.vx;
    h->fmv.y = c.vy;
    h->cbp = 0;
    MPVUMC_Forward(h);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) {
            const uint8_t* s0 = &fwd.Y(16 + x + c.ix, 16 + y + c.iy);
            ASSERT_EQ(half(s0, s0 + fwd.yp, c.hx, c.hy, c.fast), out.Y(16 + x, 16 + y)) << x << "," << y;
        }
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            const uint8_t* s0 = &fwd.Cb(8 + x + c.cix, 8 + y + c.ciy);
            ASSERT_EQ(half(s0, s0 + fwd.cp, c.chx, c.chy, c.fast), out.Cb(8 + x, 8 + y));
            s0 = &fwd.Cr(8 + x + c.cix, 8 + y + c.ciy);
            ASSERT_EQ(half(s0, s0 + fwd.cp, c.chx, c.chy, c.fast), out.Cr(8 + x, 8 + y));
        }
}

INSTANTIATE_TEST_SUITE_P(Vectors, MpvUmcPredictTest,
                         ::testing::Values(MvCase{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                           MvCase{-1, -1, 0, -1, -1, 1, 1, 0, 0, 0, 0},
                                           MvCase{-3, 5, 0, -2, 2, 1, 1, -1, 1, 1, 0},
                                           MvCase{6, -4, 0, 3, -2, 0, 0, 1, -1, 1, 0},
                                           MvCase{-3, 5, 1, -2, 2, 1, 1, -1, 1, 1, 0},
                                           MvCase{1, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0},
                                           MvCase{0, 3, 1, 0, 1, 0, 1, 0, 0, 0, 1}));

// Every prediction kernel, packed, against the per-sample rounding it stands
// for: sources at every byte alignment, odd pitches and samples near 255
// where a byte-wide sum would carry.
TEST(MpvUmcKernels, EveryKernelMatchesItsPerSampleRounding)
{
    std::vector<uint8_t> plane(64 * 64);
    uint32_t x = 9;
    for (auto& b : plane) {
        x = x * 1103515245u + 12345u;
        b = (uint8_t)((x >> 16) % 7 == 0 ? 255 - (x >> 24) % 3 : x >> 20);
    }
    MPVUMC_Init();
    for (int fast = 0; fast < 2; fast++)
        for (int kind = 0; kind < 4; kind++) {
            const int hx = kind & 1, hy = kind >> 1;
            for (int size : {8, 16})
                for (int pitch : {17, 24, 64})
                    for (int ofs = 0; ofs < 16; ofs++) {
                        MPV_MCREC k{};
                        alignas(16) uint8_t dst[4 * 64];
                        memset(dst, 0xEE, sizeof(dst));
                        k.kdst = dst;
                        k.kpitch = pitch;
                        k.ksrc0 = plane.data() + ofs;
                        k.ksrc1 = k.ksrc0 + pitch + (hx & fast);
                        (size == 8 ? mpvumc_oneref : mpvumc_oneref_y)[4 * fast + kind](&k);
                        for (int r = 0; r < size; r++)
                            for (int c = 0; c < size; c++) {
                                const uint8_t* s0 = k.ksrc0 + r * pitch + c;
                                const uint8_t* s1 = s0 + pitch;
                                int want;
                                if (hx && hy && fast)
                                    want = (s0[0] + s1[1] + 1) >> 1;
                                else if (fast && hy)
                                    want = (s0[0] + s1[0] + 1) >> 1;
                                else
                                    want = half(s0, s1, hx, hy, false);
                                // 16 x 16 predictions land in four 8 x 8 quarters.
                                int at = size == 8 ? 8 * r + c : 64 * (2 * (r / 8) + c / 8) + 8 * (r % 8) + c % 8;
                                ASSERT_EQ(dst[at], want) << size << " kind " << kind << " fast " << fast << " pitch "
                                                         << pitch << " ofs " << ofs << " at " << r << "," << c;
                            }
                        for (int i = size * size; i < 256; i++)
                            ASSERT_EQ(dst[i], 0xEE) << "an 8 x 8 kernel writes 64 bytes";
                    }
        }
}

TEST_F(MpvUmcTest, ResidualSumsAreClippedEvenBeyondTheTable)
{
    Frame fwd(2, 2), out(2, 2);
    memset(fwd.mem, 100, fwd.ysize + 2 * fwd.csize);
    picture(2, 2, fwd, out, out);
    at(0, 0);
    h->fmv.x = h->fmv.y = 0;
    h->cbp = 0x3F000000;  // every block coded
    for (int k = 0; k < 6; k++)
        for (int i = 0; i < 64; i++)
            h->resid[k][i] = (int16_t)(i == 0 ? 200 : i == 1 ? -105 : i == 2 ? 30000 : i == 3 ? -30000 : 5);
    MPVUMC_Forward(h);
    EXPECT_EQ(255, out.Y(0, 0));  // 300
    EXPECT_EQ(0, out.Y(1, 0));    // -5
    EXPECT_EQ(255, out.Y(2, 0));
    EXPECT_EQ(0, out.Y(3, 0));
    EXPECT_EQ(105, out.Y(4, 0));
    EXPECT_EQ(255, out.Cb(0, 0));
    EXPECT_EQ(0, out.Cr(1, 0));
    // The same residuals alone (intra) go through the same bounded clip.
    MPVUMC_Intra(h);
    EXPECT_EQ(200, out.Y(0, 0));
    EXPECT_EQ(0, out.Y(1, 0));
    EXPECT_EQ(255, out.Y(2, 0));
    EXPECT_EQ(0, out.Y(3, 0));
}

TEST_F(MpvUmcTest, UncodedBlocksStoreThePredictionUnchanged)
{
    Frame fwd(2, 2), out(2, 2);
    pattern(fwd, 2, 2);
    picture(2, 2, fwd, out, out);
    at(1, 0);
    h->fmv.x = h->fmv.y = 0;
    h->cbp = 1u << 29;  // Y0 only
    for (int k = 0; k < 6; k++)
        for (int i = 0; i < 64; i++)
            h->resid[k][i] = 1;
    MPVUMC_Forward(h);
    EXPECT_EQ(fwd.Y(16, 0) + 1, out.Y(16, 0));
    EXPECT_EQ(fwd.Y(24, 0), out.Y(24, 0));
    EXPECT_EQ(fwd.Cb(8, 0), out.Cb(8, 0));
    EXPECT_EQ(fwd.Cr(9, 3), out.Cr(9, 3));
}

TEST_F(MpvUmcTest, BidirectionalAveragesBothPredictions)
{
    Frame fwd(2, 2), bwd(2, 2), out(2, 2);
    memset(fwd.mem, 10, fwd.ysize + 2 * fwd.csize);
    memset(bwd.mem, 21, bwd.ysize + 2 * bwd.csize);
    picture(2, 2, fwd, bwd, out);
    at(0, 1);
    h->cbp = 0;
    MPVUMC_BiDirect(h);
    EXPECT_EQ(16, out.Y(5, 20));
    EXPECT_EQ(16, out.Cr(3, 12));
    MPVUMC_Backward(h);
    EXPECT_EQ(21, out.Y(5, 20));
}

TEST_F(MpvUmcTest, VectorsOutsideThePictureAreClampedToIt)
{
    Frame fwd(2, 2), out(2, 2);
    pattern(fwd, 2, 2);
    picture(2, 2, fwd, out, out);
    struct {
        int mx, my, vx, vy, sx, sy;  // expected luminance source of the block
    } cases[] = {{0, 0, -200, -200, 0, 0}, {1, 1, 4000, 4000, 16, 16}, {1, 0, -9, 31, 11, 15}};
    for (const auto& c : cases) {
        at(c.mx, c.my);
        h->fmv.x = c.vx;
        h->fmv.y = c.vy;
        h->cbp = 0;
        MPVUMC_Forward(h);
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++) {
                const uint8_t* s = &fwd.Y(c.sx + x, c.sy + y);
                int hx = (c.vx & 1) && c.sx + 16 < 32, hy = (c.vy & 1) && c.sy + 16 < 32;
                ASSERT_EQ(half(s, s + fwd.yp, hx, hy, false), out.Y(16 * c.mx + x, 16 * c.my + y)) << c.vx;
            }
    }
}

TEST_F(MpvUmcTest, PSkipCopiesTheRunBeforeTheMacroblockAcrossARow)
{
    Frame fwd(22, 3), cur(22, 3);
    pattern(fwd, 22, 3);
    memset(cur.mem, 0, cur.ysize + 2 * cur.csize);
    picture(22, 3, fwd, cur, cur);
    at(0, 2);
    MPVUMC_PpicSkipped(h, 3);
    EXPECT_EQ(2, h->mbrow);
    EXPECT_EQ(0, h->mbcol);
    EXPECT_EQ(44, h->mbaddr);
    for (int mx = 0; mx < 22; mx++)
        for (int my = 0; my < 3; my++) {
            bool filled = my == 1 && mx >= 20;
            EXPECT_EQ(filled ? fwd.Y(16 * mx + 15, 16 * my + 15) : 0, cur.Y(16 * mx + 15, 16 * my + 15)) << mx << "," << my;
            EXPECT_EQ(filled ? fwd.Cr(8 * mx + 7, 8 * my) : 0, cur.Cr(8 * mx + 7, 8 * my));
        }
    MPVUMC_PpicSkipped(h, 1);
    EXPECT_EQ(0, cur.Y(0, 32));
}

TEST_F(MpvUmcTest, BSkipRepeatsTheLastPredictionWithoutResidual)
{
    Frame fwd(4, 1), bwd(4, 1), out(4, 1);
    memset(fwd.mem, 40, fwd.ysize + 2 * fwd.csize);
    memset(bwd.mem, 80, bwd.ysize + 2 * bwd.csize);
    memset(out.mem, 0, out.ysize + 2 * out.csize);
    picture(4, 1, fwd, bwd, out);
    h->lastpred = MPVUMC_Backward;
    h->cbp = 0xFF000000;
    for (auto& b : h->resid)
        for (auto& v : b)
            v = 7;
    at(3, 0);
    MPVUMC_BpicSkipped(h, 3);
    EXPECT_EQ(0u, h->cbp);
    EXPECT_EQ(0, out.Y(0, 0));
    EXPECT_EQ(80, out.Y(16, 0));
    EXPECT_EQ(80, out.Cb(23, 7));
    EXPECT_EQ(0, out.Y(48, 0));
    EXPECT_EQ(3, h->mbcol);
}

}  // namespace
