// Colour conversion: module tables, pixel routines against a reference of the
// fixed-point formula, table builders, alpha copies and the dither converter.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "middleware/movie/cft_8888_combination.h"
#include "middleware/movie/cft_various_argb.h"

namespace {

// A planar 4:2:0 source image whose planes can have padding at the row ends. The initial values 16
// and 128 convert to black, so a test fills only the planes it cares about.
struct Picture {
    int w, h, ypitch, cpitch;
    std::vector<uint8_t> y, cb, cr;
    // The members are initialised in the order they are declared, so the pitches must stay before
    // the planes sized from them, and cb before its copy cr. An odd height gets a chroma row for
    // the last line.
    Picture(int w_, int h_, int pad = 0) : w(w_), h(h_), ypitch(w_ + pad), cpitch(w_ / 2 + pad),
        y((size_t)ypitch * h_, 16), cb((size_t)cpitch * ((h_ + 1) / 2), 128), cr(cb) {}
    // The result points into the vectors of this Picture, which must outlive it and not be resized
    // while it is used.
    CftSrcBuf src() {
        CftSrcBuf s{};
        s.format = CFT_FMT_3PLANE;
        s.y = {y.data(), w, h, ypitch};
        s.cb = {cb.data(), w / 2, h / 2, cpitch};
        s.cr = {cr.data(), w / 2, h / 2, cpitch};
        return s;
    }
};

// Output with guard bytes around it.
struct Out {
    static const size_t GUARD = 64;
    std::vector<uint8_t> buf;
    int pitch;
    Out(int pitch_, int rows) : buf(GUARD * 2 + (size_t)pitch_ * rows, 0xCD), pitch(pitch_) {}
    uint8_t* at(int row, int x) { return buf.data() + GUARD + (size_t)row * pitch + x * 4; }
    // Checks the 64 bytes before and after the image, from both ends at once. Stray writes into
    // the padding between rows are not seen here.
    bool guardsIntact() const {
        for (size_t i = 0; i < GUARD; i++)
            if (buf[i] != 0xCD || buf[buf.size() - 1 - i] != 0xCD)
                return false;
        return true;
    }
    // The size may be smaller than the buffer, which lets a test look at pixels next to the
    // converted area.
    CftDstBuf dst(int w, int h) { return {1, buf.data() + GUARD, w, h, pitch}; }
};

// Channel sums carry a bias of 256, so 256 to 511 maps to 0 to 255 and the rest is clamped: 300
// gives 44, 237 gives 0 and 534 gives 255.
int clip(long long v) { return v < 256 ? 0 : v > 511 ? 255 : (int)(v - 256); }

// Reference channel values from the formula, evaluated here.
void reference(int y, int cb, int cr, int rgb[3]) {
    // Fixed point with 20 fraction bits, with 0.5 for rounding and the bias that clip takes off.
    // For y 235 and neutral chroma, 219 * 1.164 + 256.5 is 511.416; the shift leaves 511 and clip
    // gives 255.
    long long l = (long long)(((long double)(y - 16) * (long double)1.164 + 0.5L + 256) * 1048576.0L);
    // Each term is cut to an integer before the sum, as in a table lookup. Cutting only the final
    // sum could differ in the last bit.
    auto term = [](int i, double c) { return (long long)((long double)(i - 128) * (long double)c * 1048576.0L); };
    rgb[0] = clip((l + term(cr, 1.596)) >> 20);
    rgb[1] = clip((l - term(cr, 0.813) - term(cb, 0.392)) >> 20);
    rgb[2] = clip((l + term(cb, 2.017)) >> 20);
}

// CFT_Init runs before each test, ahead of any read of the module tables.
class MovieCft : public ::testing::Test {
protected:
    void SetUp() override { CFT_Init(); }
};

TEST_F(MovieCft, ModuleTablesMatchExtendedPrecisionFormulas) {
    for (int i = 0; i < 256; i++) {
        EXPECT_EQ(y_to_y2_8888[i], (int32_t)(((long double)(i - 16) * (long double)1.164 + 0.5L + 256) * 1048576.0L));
        EXPECT_EQ(cb_to_b_8888[i], (int32_t)((long double)(i - 128) * (long double)2.017 * 1048576.0L));
    }
    // The five entries where plain double evaluation differs by one.
    EXPECT_EQ(y_to_y2_8888[141], (int32_t)((((141 - 16) * 1.164 + 0.5 + 256) * 1048576.0)) - 1);
    // Here the factor is -125 or 125, and 125 * 0.813 = 101.625 and 125 * 2.017 = 252.125 are also
    // whole after scaling by 2^20, so the last bit again depends on the precision.
    const int idx[] = {3, 253};
    for (int i : idx) {
        EXPECT_NE(cr_to_g_8888[i], (int32_t)((i - 128) * 0.813 * 1048576.0));
        EXPECT_NE(cb_to_b_8888[i], (int32_t)((i - 128) * 2.017 * 1048576.0));
    }
    // The indexes -21 and 790 are the ends of what the formula can reach, both in blue: 237.876 -
    // 258.176 rounds down to -21, and 534.696 + 256.159 to 790. The table must therefore accept
    // negative indexes.
    EXPECT_EQ(clip_table[-21], 0);
    EXPECT_EQ(clip_table[300], 44);
    EXPECT_EQ(clip_table[790], 255);
}

TEST_F(MovieCft, KnownValuesInEveryByteOrder) {
    // The numbers give the byte offset of each channel within a pixel in memory.
    const struct { CftCnvFn fn; int a, r, g, b; } orders[] = {
        {CFT_Ycc420plnToRgba8888ByCombi, 3, 0, 1, 2}, {CFT_Ycc420plnToBgra8888ByCombi, 3, 2, 1, 0},
        {CFT_Ycc420plnToArgb8888ByCombi, 0, 1, 2, 3}, {CFT_Ycc420plnToAbgr8888ByCombi, 0, 3, 2, 1}};
    // A -1 marks a channel that is not checked. The last two cases drive blue past the upper and
    // the lower clip end.
    const struct { int y, cb, cr; int r, g, b; } cases[] = {
        {16, 128, 128, 0, 0, 0}, {235, 128, 128, 255, 255, 255}, {255, 255, 128, -1, -1, 255}, {0, 0, 128, -1, -1, 0}};
    for (const auto& o : orders)
        for (const auto& c : cases) {
            Picture p(16, 2);
            std::fill(p.y.begin(), p.y.end(), c.y);
            std::fill(p.cb.begin(), p.cb.end(), c.cb);
            std::fill(p.cr.begin(), p.cr.end(), c.cr);
            Out out(64, 2);
            CftSrcBuf s = p.src();
            CftDstBuf d = out.dst(16, 2);
            o.fn(&s, &d, nullptr);
            for (int row = 0; row < 2; row++)
                for (int x = 0; x < 16; x++) {
                    const uint8_t* px = out.at(row, x);
                    EXPECT_EQ(px[o.a], 255);
                    if (c.r >= 0) { EXPECT_EQ(px[o.r], c.r); }
                    if (c.g >= 0) { EXPECT_EQ(px[o.g], c.g); }
                    EXPECT_EQ(px[o.b], c.b);
                }
            EXPECT_TRUE(out.guardsIntact());
        }
}

TEST_F(MovieCft, RandomPlanesMatchReferenceAndStayInBounds) {
    std::mt19937 rng(68);
    // The widths are multiples of 8 and the heights even, so each pixel is converted and can be
    // compared. The last two sizes also have padding in the source planes and in the output rows.
    const struct { int w, h, pad, pitch; } sizes[] = {{16, 2, 0, 64}, {24, 6, 4, 104}, {40, 10, 12, 200}};
    for (const auto& sz : sizes) {
        Picture p(sz.w, sz.h, sz.pad);
        for (auto* v : {&p.y, &p.cb, &p.cr})
            for (auto& b : *v) b = (uint8_t)rng();
        // Fixes the extremes that random bytes may miss. The first two pixels share one chroma
        // sample, so blue clips at 0 in the first and red at 255 in the second.
        p.y[0] = 0; p.cb[0] = 0; p.cr[0] = 255; p.y[1] = 255;
        Out out(sz.pitch, sz.h);
        CftSrcBuf s = p.src();
        CftDstBuf d = out.dst(sz.w, sz.h);
        CFT_Ycc420plnToRgba8888ByCombi(&s, &d, nullptr);
        for (int row = 0; row < sz.h; row++)
            for (int x = 0; x < sz.w; x++) {
                int rgb[3];
                // One chroma sample serves a block of 2 by 2 pixels: row 3, column 5 reads chroma
                // row 1, column 2.
                reference(p.y[row * p.ypitch + x], p.cb[(row / 2) * p.cpitch + x / 2], p.cr[(row / 2) * p.cpitch + x / 2], rgb);
                const uint8_t* px = out.at(row, x);
                ASSERT_EQ(px[0], rgb[0]) << row << "," << x;
                ASSERT_EQ(px[1], rgb[1]);
                ASSERT_EQ(px[2], rgb[2]);
                ASSERT_EQ(px[3], 255);
            }
        EXPECT_TRUE(out.guardsIntact());
    }
}

TEST_F(MovieCft, PartialBlocksAndOddRowsAreNotWritten) {
    Picture p(24, 6);
    Out out(24 * 4, 5);
    CftSrcBuf s = p.src();
    // The source is larger than this 20 by 5 target, so the target's size sets the limit: 16 whole
    // columns and 4 paired rows are written.
    CftDstBuf d = out.dst(20, 5);
    CFT_Ycc420plnToRgba8888ByCombi(&s, &d, nullptr);
    for (int row = 0; row < 5; row++)
        for (int x = 0; x < 24; x++)
            EXPECT_EQ(out.at(row, x)[3], row < 4 && x < 16 ? 255 : 0xCD) << row << "," << x;
}

TEST_F(MovieCft, ZeroAlphaTableKeepsColour) {
    CftCnvTbl t;
    CFT_MakeAlpLumiTblYuvRgba(0, 31, 100, &t);
    // Only the alpha part of the table is cleared, so white luminance must still give full red
    // next to alpha 0: colour is not multiplied by alpha.
    memset(t.alpha, 0, sizeof t.alpha);
    Picture p(16, 2);
    std::fill(p.y.begin(), p.y.end(), 235);
    Out out(64, 2);
    CftSrcBuf s = p.src();
    CftDstBuf d = out.dst(16, 2);
    CftTblPair pair = {&t, nullptr};
    CFT_Ycc420plnToRgba8888ByCombi(&s, &d, &pair);
    EXPECT_EQ(out.at(1, 15)[3], 0);
    EXPECT_EQ(out.at(1, 15)[0], 255);
}

TEST_F(MovieCft, LuminanceKeyRampAndItsMirror) {
    CftCnvTbl t, inv;
    CFT_MakeAlpLumiTblYuvRgba(0, 31, 100, &t);
    CFT_MakeAlpLumiTblYuvRgba(1, 31, 100, &inv);
    EXPECT_EQ(t.alpha[0], 0);
    EXPECT_EQ(t.alpha[31], 0);
    // One step above the lower bound is 1/69 of the ramp from 31 to 100, and 255 / 69 = 3.69 is
    // cut to 3. The mirrored table has the same 3 one step below the upper bound.
    EXPECT_EQ(t.alpha[32], 3);
    EXPECT_EQ(t.alpha[101], 255);
    EXPECT_EQ(inv.alpha[30], 255);
    EXPECT_EQ(inv.alpha[99], 3);
    EXPECT_EQ(inv.alpha[101], 0);
    // The luminance key affects alpha only; the colour table stays equal to the module's.
    EXPECT_EQ(memcmp(t.y, y_to_y2_8888, sizeof t.y), 0);
    CFT_MakeAlpLumiTblYuvRgba(0, 50, 50, &t); // equal bounds: a step, no division by zero
    EXPECT_EQ(t.alpha[49], 0);
    EXPECT_EQ(t.alpha[50], 255);
}

TEST_F(MovieCft, RgbaAndAbgrAreByteReversedAndNegativePitchFlips) {
    std::mt19937 rng(7);
    Picture p(16, 4);
    for (auto& b : p.y) b = (uint8_t)rng();
    for (auto& b : p.cb) b = (uint8_t)rng();
    Out a(64, 4), b(64, 4), up(64, 4);
    CftSrcBuf s = p.src();
    CftDstBuf da = a.dst(16, 4), db = b.dst(16, 4), du = up.dst(16, 4);
    // A negative pitch needs the address of the last row in memory. Source row 0 then lands in row
    // 3, and a wrong step would run into the guard bytes.
    du.addr += 3 * 64;
    du.pitch = -64;
    CFT_Ycc420plnToRgba8888ByCombi(&s, &da, nullptr);
    CFT_Ycc420plnToAbgr8888ByCombi(&s, &db, nullptr);
    CFT_Ycc420plnToRgba8888ByCombi(&s, &du, nullptr);
    for (int row = 0; row < 4; row++)
        for (int x = 0; x < 16; x++) {
            uint32_t wa, wb;
            memcpy(&wa, a.at(row, x), 4);
            memcpy(&wb, b.at(row, x), 4);
            EXPECT_EQ(wa, __builtin_bswap32(wb));
            EXPECT_EQ(memcmp(a.at(row, x), up.at(3 - row, x), 4), 0);
        }
    EXPECT_TRUE(up.guardsIntact());
}

// A caller's table with terms that reach far past both clip ends and alpha
// varying by luminance: the packed block path of every byte order (and the
// per-pixel path of two channels sharing a byte) give each channel of each
// pixel from the table sums through the clip, on a width with a partial block.
TEST_F(MovieCft, CallerTablesInEveryByteOrderMatchThePerChannelSums) {
    std::mt19937 rng(206);
    CftCnvTbl t;
    // The ranges reach far outside the clip yet keep the sums within 32 bits: red runs from -3 *
    // 2^28 to just below 5 * 2^28, which is -768 to 1279 after the shift.
    for (int i = 0; i < 256; i++) {
        t.y[i] = (int32_t)(rng() % (1u << 30)) - (1 << 28);
        t.cr_r[i] = (int32_t)(rng() % (1u << 30)) - (1 << 29);
        t.cb_g[i] = (int32_t)(rng() % (1u << 29)) - (1 << 28);
        t.cr_g[i] = (int32_t)(rng() % (1u << 29)) - (1 << 28);
        t.cb_b[i] = (int32_t)(rng() % (1u << 30)) - (1 << 29);
        t.alpha[i] = (uint8_t)rng();
    }
    CftTblPair pair = {&t, nullptr};
    // Byte positions in the order alpha, red, green, blue. In the last set alpha and red share
    // byte 2 and byte 3 belongs to no channel.
    const uint8_t positions[][4] = {{3, 0, 1, 2}, {3, 2, 1, 0}, {0, 1, 2, 3}, {0, 3, 2, 1}, {1, 0, 3, 2}, {2, 2, 0, 1}};
    Picture p(36, 6, 5);
    for (auto* v : {&p.y, &p.cb, &p.cr})
        for (auto& b : *v) b = (uint8_t)rng();
    for (const auto& order : positions) {
        Out out(36 * 4, 6);
        CftSrcBuf s = p.src();
        CftDstBuf d = out.dst(36, 6);
        uint8_t pos[4] = {order[0], order[1], order[2], order[3]};
        CFT_Ycc420plnTo8888ByCombi(&s, &d, &pair, pos);
        for (int row = 0; row < 6; row++)
            for (int x = 0; x < 36; x++) {
                uint32_t px;
                memcpy(&px, out.at(row, x), 4);
                if (x >= 32) {
                    ASSERT_EQ(px, 0xCDCDCDCDu) << "the partial block stays unwritten";
                    continue;
                }
                const int yv = p.y[row * p.ypitch + x], c = (row / 2) * p.cpitch + x / 2;
                const int32_t l = t.y[yv];
                const uint32_t channels[4] = {t.alpha[yv], (uint32_t)clip((l + t.cr_r[p.cr[c]]) >> 20),
                                              (uint32_t)clip((l - t.cr_g[p.cr[c]] - t.cb_g[p.cb[c]]) >> 20),
                                              (uint32_t)clip((l + t.cb_b[p.cb[c]]) >> 20)};
                uint32_t want = 0;
                // Combining with OR gives the expected value for shared bytes too, and leaves an
                // unused byte 0. Shifting by 8 per position matches the byte order in memory on a
                // little-endian machine.
                for (int k = 0; k < 4; k++)
                    want |= channels[k] << (8 * order[k]);
                ASSERT_EQ(px, want) << row << "," << x << " order " << (int)order[0] << (int)order[1]
                                    << (int)order[2] << (int)order[3];
            }
        EXPECT_TRUE(out.guardsIntact());
    }
}

TEST_F(MovieCft, AlphaCopyChangesOnlyByteThree) {
    Picture p(8, 2);
    // The 16 values run from 0 to 135 without repeats, so a pixel taken from the wrong row or
    // column shows.
    for (size_t i = 0; i < p.y.size(); i++) p.y[i] = (uint8_t)(i * 9);
    Out out(32, 2);
    CftSrcBuf s = p.src();
    CftDstBuf d = out.dst(8, 2);
    CFT_Ycc420plnToA256ofRGBA8888(&s, &d, nullptr);
    for (int row = 0; row < 2; row++)
        for (int x = 0; x < 8; x++) {
            const uint8_t* px = out.at(row, x);
            EXPECT_EQ(px[3], p.y[row * 8 + x]);
            EXPECT_EQ(px[0], 0xCD);
            EXPECT_EQ(px[2], 0xCD);
        }
    EXPECT_TRUE(out.guardsIntact());
}

TEST_F(MovieCft, ColourAdjustMapsFollowTheirRanges) {
    CftCnvTbl t;
    CFT_MakeColAdjTblYuvRgba(&t, nullptr, 21);
    const uint8_t ylo[] = {0, 1, 3, 4, 6, 7, 9, 10, 12, 13, 15, 16, 18, 19, 21, 22};
    EXPECT_EQ(memcmp(tbl_coladj_to_basic_y, ylo, 16), 0);
    EXPECT_EQ(tbl_coladj_to_basic_y[175], 103);
    EXPECT_EQ(tbl_coladj_to_basic_y[255], 246);
    // Chroma is squeezed evenly around the neutral 128: 23 steps to either side become 7, while
    // 255 still maps to 255.
    EXPECT_EQ(tbl_coladj_to_basic_u[105], 121);
    EXPECT_EQ(tbl_coladj_to_basic_u[128], 128);
    EXPECT_EQ(tbl_coladj_to_basic_u[151], 135);
    EXPECT_EQ(tbl_coladj_to_basic_u[255], 255);
    EXPECT_EQ(tbl_basic_to_ccir_y[255], 235);
    // The finished table chains the maps: 255 goes to 246 in the basic range, then through
    // tbl_basic_to_ccir_y, and that result indexes the module's luminance table.
    EXPECT_EQ(t.y[255], y_to_y2_8888[tbl_basic_to_ccir_y[246]]);
    EXPECT_EQ(t.alpha[0], 255);
}

TEST_F(MovieCft, DitherLayoutsAndDefaultMatchesBgra) {
    Picture p(16, 2);
    std::mt19937 rng(3);
    for (auto& b : p.y) b = (uint8_t)rng();
    Out v(64, 2), bgra(64, 2);
    CftSrcBuf s = p.src();
    CftDstBuf dv = v.dst(16, 2), db = bgra.dst(16, 2);
    CFT_Ycc420plnToVariousArgb(&s, &dv, nullptr);
    CFT_Ycc420plnToBgra8888ByCombi(&s, &db, nullptr);
    // Compares the whole buffers, so the guard bytes must match as well.
    EXPECT_EQ(memcmp(v.buf.data(), bgra.buf.data(), v.buf.size()), 0);

    // Per channel, the second number is the width in bits and the third the shift, as the checks
    // below read them: red 5 bits at 11, green 6 at 5, blue 5 at 0, no alpha.
    CftArgbBitInf l565 = {{{8, 0, 16}, {8, 5, 11}, {8, 6, 5}, {8, 5, 0}}, 16};
    CFT_Ycc420plnToVariousArgbChangeBitInfo(&l565);
    std::fill(p.y.begin(), p.y.end(), 100);
    std::fill(p.cb.begin(), p.cb.end(), 128);
    Out o(32, 2);
    CftDstBuf d = o.dst(16, 2);
    CFT_Ycc420plnToVariousArgbWithDither(&s, &d, nullptr);
    // Luminance 100 gives grey 98. In 5 bits that is 12 with 2 of 8 left over, so one of the four
    // dither phases rises to 13. In 6 bits it is 24 with 2 of 4 left over, so two phases rise to
    // 25.
    const int red[4] = {12, 13, 12, 12}, green[4] = {24, 25, 25, 24};
    for (int ph = 0; ph < 4; ph++) {
        uint16_t px;
        // The phases form a square of 2 by 2 pixels. Pixels take 2 bytes here, so Out::at, which
        // steps by 4, cannot be used.
        memcpy(&px, o.buf.data() + Out::GUARD + (ph / 2) * 32 + (ph % 2) * 2, 2);
        EXPECT_EQ(px >> 11, red[ph]) << ph;
        EXPECT_EQ((px >> 5) & 63, green[ph]) << ph;
    }
    EXPECT_TRUE(o.guardsIntact());
    // 256 + 255 is full intensity with the bias included. In each phase it must stay at red 31,
    // since a dither step beyond that would not fit in 5 bits.
    for (int p2 = 0; p2 < 4; p2++)
        EXPECT_EQ(g_bitcut_clip_tables[3072 + 768 * p2 + 256 + 255], 31 << 11);
    // The converter takes no layout argument, so the 565 layout is state that outlives the calls
    // above; it is initialised again before other tests run.
    CFT_Ycc420plnToVariousArgbInit(nullptr);
}

} // namespace
