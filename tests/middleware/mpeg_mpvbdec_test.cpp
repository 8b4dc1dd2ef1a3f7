// Block decoding: intra DC terms, run/level codes and escapes, inverse
// quantisation and the per-macroblock loops, on blocks written bit by bit.
#include <gtest/gtest.h>

#include <cstring>

#include "middleware/mpeg/mpvbdec.h"
#include "middleware/mpeg/mpvhdec.h"
#include "tests/middleware/mpeg_mpv_helpers.h"

using mpvtest::BitWriter;

namespace {

// Hand-written codes go through the decoders that a handle holds as function pointers, and the
// tests compare coefficients, DC predictors and consumed bits with values worked out by hand.
// SetUp starts a frame with the predictors at 1024 and quantiser scale 1; a test may change these
// fields and then calls block() for one block, or startBits() followed by a loop pointer for a
// whole macroblock. The reader h->br works on the bytes in data_, so bits have to be loaded before
// each decode. Decoder choice depends on h->idcprec and h->stc, which take effect only at the next
// MPVBDEC_StartFrame.
class MpvBlockTest : public mpvtest::MpvLibTest {
protected:
    void SetUp() override
    {
        // The base class starts the library over its work area; a handle can be created only after
        // that.
        MpvLibTest::SetUp();
        h = MPV_Create();
        ASSERT_NE(nullptr, h);
        memcpy(h->iqm, MPVBDEC_GetDflIqm(), 64);
        // A flat weight of 16 cancels the shift by 4 in the dequantisation, so a non-intra level L
        // gives (2|L| + 1) * qscale before it is made odd.
        memset(h->nqm, 16, 64);
        MPVCDEC_StartFrame(h);
        MPVBDEC_StartFrame(h);
        // 1024 is mid-grey: a block with this DC alone transforms to (1024 + 4) >> 3 = 128.
        h->dcpred[0] = h->dcpred[1] = h->dcpred[2] = 1024;
        h->qscale = 1;
    }

    void startBits(const BitWriter& w)
    {
        // The bytes are copied into the fixture because the reader keeps working on them after the
        // caller's writer may be gone.
        data_ = w.data();
        MPVBS_Init(&h->br, data_.data(), 0, data_.data() + data_.size());
    }
    // Measured from the start of data_, so the result is meaningful only after startBits() has set
    // the reader up on that vector.
    int bitsUsed() const { return MPVBS_Tell(&h->br, data_.data()); }

    // Decodes one block of the given kind into coefficient block k.
    int block(const BitWriter& w, bool nintra, int k = 0)
    {
        startBits(w);
        MPV_BCTX* c = &h->bctx;
        // Cleared so that nonZero() counts only what this decode writes, not leftovers of an
        // earlier block in the same test.
        memset(h->coef[k], 0, sizeof(h->coef[k]));
        c->dst = h->coef[k];
        c->nintra = nintra;
        c->matrix = nintra ? h->nqm : h->iqm;
        c->qscale = h->qscale;
        // Blocks 0 to 3 are luminance and share predictor 0; block 4 gives 4 - 3 = 1 and block 5
        // gives 2, one predictor for each chrominance component.
        c->dcpred = &h->dcpred[k < 4 ? 0 : k - 3];
        c->dctab = k < 4 ? h->ydctab : h->cdctab;
        // The result tells which coefficients were coded: 0 for index 0 alone, a positive natural
        // index for a single coefficient elsewhere, and the negated index of the last one when
        // there are several. A run that leaves the block also gives 0, with the error flag set.
        return nintra ? h->nintrablk(h, c) : h->intrablk(h, c);
    }
    int nonZero(int k) const
    {
        int n = 0;
        for (int i = 0; i < 64; i++)
            n += h->coef[k][i] != 0;
        return n;
    }

    MPV_HANDLE* h = nullptr;
    std::vector<uint8_t> data_;
};

TEST_F(MpvBlockTest, FrameStartInstallsDecodersOfTheDcPrecision)
{
    EXPECT_EQ(mpvabdec_IntraBlock_General, h->intrablk);
    EXPECT_EQ(mpvabdec_NintraBlock_General, h->nintrablk);
    EXPECT_EQ(mpvvlc_y_dcsiz, h->ydctab);
    EXPECT_EQ(mpvvlc_c_dcsiz, h->cdctab);
    EXPECT_EQ(mpvcdec_IntraBlocksInt2, h->intraloop);
    EXPECT_EQ(mpvcdec_NintraBlocksInt2, h->nintraloop);
    EXPECT_NE(nullptr, h->idct);

    h->idcprec = 3;
    // The frame start has to run again, since it is what turns the precision into a decoder and a
    // pair of DC tables.
    MPVBDEC_StartFrame(h);
    EXPECT_EQ(mpvabdec_IntraBlockDc11_General, h->intrablk);
    EXPECT_EQ(mpvvlc2_y_dcsiz, h->ydctab);
    EXPECT_EQ(mpvvlc2_c_dcsiz, h->cdctab);

    // "STCCODE" 8 keeps the decoders installed before; the DC tables follow
    // the precision all the same.
    h->idcprec = 0;
    h->stc[0] = 8;
    MPVBDEC_StartFrame(h);
    EXPECT_EQ(mpvabdec_IntraBlockDc11_General, h->intrablk);
    EXPECT_EQ(mpvvlc_y_dcsiz, h->ydctab);
}

// Code 8 makes a frame start keep the pointers it finds. On a handle that has started no frame
// before, they still have to end up as the general decoders.
TEST_F(MpvBlockTest, FreshHandleWithStcCode8StillGetsDecoders)
{
    MPV_HANDLE* g = MPV_Create();
    g->stc[0] = 8;
    MPVBDEC_StartFrame(g);
    EXPECT_EQ(mpvabdec_IntraBlock_General, g->intrablk);
    EXPECT_EQ(mpvabdec_NintraBlock_General, g->nintrablk);
}

TEST_F(MpvBlockTest, DcSizeZeroThenEndOfBlockKeepsThePredictor)
{
    BitWriter w;
    // "100" is luminance size 0, which has no differential bits behind it, and "10" ends the
    // block: 3 + 2 = 5 bits.
    w.put("100 10");
    EXPECT_EQ(0, block(w, false));
    EXPECT_EQ(1024, h->dcpred[0]);
    EXPECT_EQ(1024, h->coef[0][0]);
    EXPECT_EQ(1, nonZero(0));
    EXPECT_EQ(5, bitsUsed());
}

TEST_F(MpvBlockTest, DcDifferentialsAreScaledBy8)
{
    // Each entry is a size code followed by that many differential bits. A leading 0 bit marks a
    // negative value, found by subtracting 2^size - 1: "101 000" has size 3 and gives 0 - 7 = -7,
    // while "101 100" gives 4.
    struct Case {
        const char* bits;
        bool chroma;
        int diff, used;
    } cases[] = {
        {"00 0", false, -1, 3},                     {"00 1", false, 1, 3},
        {"101 000", false, -7, 6},                  {"101 100", false, 4, 6},
        {"1111110 00000000", false, -255, 15},      {"1111110 11111111", false, 255, 15},
        {"01 0", true, -1, 3},                      {"11111110 00000000", true, -255, 16},
        {"11111110 10000000", true, 128, 16},       {"1111110 0111111", true, -64, 14},
    };
    for (const Case& c : cases) {
        int k = c.chroma ? 4 : 0;
        // Decoding adds the difference to the predictor, so without this reset each case would
        // start from the result of the one before.
        h->dcpred[c.chroma ? 1 : 0] = 1024;
        BitWriter w;
        w.put(c.bits);
        w.put("10");
        EXPECT_EQ(0, block(w, false, k)) << c.bits;
        // The predictor is kept in the scaled domain: a difference of -7 moves it by -56, from
        // 1024 to 968, and the coefficient takes the same value.
        EXPECT_EQ(1024 + 8 * c.diff, h->dcpred[c.chroma ? 1 : 0]) << c.bits;
        EXPECT_EQ(1024 + 8 * c.diff, h->coef[k][0]) << c.bits;
        EXPECT_EQ(c.used + 2, bitsUsed()) << c.bits;
    }
}

TEST_F(MpvBlockTest, LuminanceSize8WithZeroBitsSubtracts2040)
{
    BitWriter w;
    w.put("1111110 00000000 10");
    EXPECT_EQ(0, block(w, false));
    // Size 8 with zero bits is 0 - 255 = -255, times 8 is -2040. The sum falls below zero and is
    // kept as it is, not clamped.
    EXPECT_EQ(1024 - 2040, h->dcpred[0]);
    EXPECT_EQ(-1016, h->coef[0][0]);
}

TEST_F(MpvBlockTest, ElevenBitDcTakesSize11WithoutScaling)
{
    h->idcprec = 3;
    MPVBDEC_StartFrame(h);
    BitWriter w;
    w.put("111111111");       // nine ones: size 11
    w.put(0x401, 11);         // +1025
    w.put("10");
    EXPECT_EQ(0, block(w, false));
    // With 11-bit DC the difference is added unscaled. 0x401 has its top bit set and counts as
    // +1025, and the bits used are 9 + 11 + 2 = 22.
    EXPECT_EQ(1024 + 1025, h->dcpred[0]);
    EXPECT_EQ(2049, h->coef[0][0]);
    EXPECT_EQ(22, bitsUsed());

    h->dcpred[1] = 1024;
    BitWriter c;
    c.put("1111111111");      // ten ones: chrominance size 11
    c.put(0x3FE, 11);         // 1022 - 2047 = -1025
    c.put("10");
    EXPECT_EQ(0, block(c, false, 4));
    EXPECT_EQ(1024 - 1025, h->dcpred[1]);
}

TEST_F(MpvBlockTest, NonIntraFirstCodeIsRunZeroLevelOne)
{
    h->qscale = 2;  // (3 * 2 * 16) >> 4 = 6, made odd: 5
    for (int sign : {0, 1}) {
        // At the start of a non-intra block "1" plus a sign bit is a coefficient, even though "10"
        // ends a block everywhere later. "1 0 10" is therefore level +1 and then the end of block,
        // 4 bits in all.
        BitWriter w;
        w.put(1, 1);
        w.put(sign, 1);
        w.put("10");
        EXPECT_EQ(0, block(w, true));
        EXPECT_EQ(sign ? -5 : 5, h->coef[0][0]);
        EXPECT_EQ(1, nonZero(0));
        EXPECT_EQ(4, bitsUsed());
    }
}

TEST_F(MpvBlockTest, ResultIsTheNegatedLastIndexForSeveralCoefficients)
{
    BitWriter w;
    w.put("1 0");     // index 0
    w.put("011 0");   // run 1: scan position 2, natural index 8
    w.put("10");
    // Two coefficients were coded, so the index comes back negated. Run 1 after index 0 skips scan
    // position 1 and lands on position 2, which is natural index 8.
    EXPECT_EQ(-8, block(w, true));
    EXPECT_EQ(3, h->coef[0][0]);
    EXPECT_EQ(3, h->coef[0][8]);

    BitWriter one;
    one.put("011 1 10");  // a single coefficient away from index 0
    // As the first code, run 1 skips position 0 and lands on position 1. With only one coefficient
    // the index comes back positive.
    EXPECT_EQ(1, block(one, true));
    EXPECT_EQ(-3, h->coef[0][1]);
}

TEST_F(MpvBlockTest, IntraLevelOneAtScaleOneWeightSevenStaysZero)
{
    h->iqm[1] = 7;  // 2 * 1 * 1 * 7 = 14, >> 4 = 0
    BitWriter w;
    w.put("100 110 10");
    // A zero result must not be forced to an odd value. The return value is still -1, because it
    // follows the coded position and not the value stored there.
    EXPECT_EQ(-1, block(w, false));
    EXPECT_EQ(0, h->coef[0][1]);
    EXPECT_EQ(1, nonZero(0));
}

TEST_F(MpvBlockTest, EscapeLevels)
{
    // The level field has 8 bits, or 16 when its first byte is 0x00 or 0x80. After 0x00 the second
    // byte is the level itself, 0xC8 = 200; after 0x80 it is the second byte minus 256, so 0x81
    // gives 129 - 256 = -127. With 6 escape and 6 run bits the lengths are 20 and 28.
    struct Case {
        std::vector<uint8_t> field;
        int level, bits;
    } cases[] = {{{0x80, 0x00}, -256, 28}, {{0x00, 0xC8}, 200, 28}, {{0x7F}, 127, 20},
                 {{0x81}, -127, 20},       {{0x80, 0x81}, -127, 28}, {{0x01}, 1, 20}};
    for (const Case& c : cases) {
        BitWriter w;
        w.put("000001");
        w.put(5, 6);  // run 5: scan position 5, natural index 2
        w.bytes(c.field);
        w.put("10");
        EXPECT_EQ(2, block(w, true)) << c.level;
        // The context still holds the last coefficient's level and code length after the block has
        // ended; the end-of-block code does not overwrite them.
        EXPECT_EQ(c.level, h->bctx.level);
        EXPECT_EQ(c.bits, h->bctx.len);
        // Non-intra with scale 1 and weight 16: |coefficient| = 2|level| + 1.
        int m = 2 * (c.level < 0 ? -c.level : c.level) + 1;
        EXPECT_EQ(c.level < 0 ? -m : m, h->coef[0][2]) << c.level;
        EXPECT_EQ(c.bits + 2, bitsUsed());
    }
}

TEST_F(MpvBlockTest, LargestIntraEscapeWrapsToItsLow16Bits)
{
    h->qscale = 31;
    // Run 0 after the DC term is scan position 1, so the weight at index 1 is the one that
    // applies.
    h->iqm[1] = 255;
    BitWriter w;
    w.put("100 000001 000000");
    w.bytes({0x00, 0xFF});  // level 255: (2 * 255 * 31 * 255) >> 4 = 251971
    w.put("10");
    EXPECT_EQ(-1, block(w, false));
    EXPECT_EQ(-10173, h->coef[0][1]);  // 251971 - 4 * 65536
}

TEST_F(MpvBlockTest, LongCodeTables)
{
    // The last digit of each code is the sign, with 1 for negative.
    struct Case {
        const char* code;
        int run, level;
    } cases[] = {
        {"011 0", 1, 1},
        {"0100 1", 0, -2},
        {"0010 0110 0", 0, 5},
        {"0010 0000 1", 13, -1},
        {"0000 001 010 0", 0, 7},
        {"0000 001 000 1", 16, -1},
        {"0000 0001 0000 0", 0, 11},
        {"0000 0001 1111 0", 17, 1},
        {"0000 0000 1 0111 0", 0, 15},
        {"0000 0000 1 1011 1", 26, -1},
        {"0000 0000 01 0000 0", 0, 31},
        {"0000 0000 001 1001 0", 1, 14},
        {"0000 0000 0001 1011 1", 31, -1},
        {"0000 0000 0000 0100 0", 6, 3},  // twelve zeros read as the last table
    };
    for (const Case& c : cases) {
        BitWriter w;
        w.put(c.code);
        w.put("10");
        // The code stands first in its block, so its run is also its scan position, and as a lone
        // coefficient it returns that position's natural index unnegated.
        int idx = zigzag2seq[c.run];
        EXPECT_EQ(idx, block(w, true)) << c.code;
        int m = 2 * (c.level < 0 ? -c.level : c.level) + 1;
        EXPECT_EQ(c.level < 0 ? -m : m, h->coef[0][idx]) << c.code;
        EXPECT_EQ(1, nonZero(0)) << c.code;
        EXPECT_EQ(w.bits(), bitsUsed()) << c.code;
    }
}

TEST_F(MpvBlockTest, RunPastTheBlockEndsItAndFlagsTheError)
{
    BitWriter w;
    // The DC term sits at position 0, so the next position is 0 + 63 + 1 = 64, one past the last.
    w.put("100 000001 111111");  // run 63 after the DC term: position 64
    w.bytes({0x05});
    w.put("10");
    EXPECT_EQ(0, block(w, false));
    EXPECT_EQ(1, nonZero(0));
    EXPECT_EQ(1, MPV_IsAcDataErr(h));
    // 3 + 6 + 6 + 8 = 23 bits: the escape is read whole, and decoding stops before the
    // end-of-block code.
    EXPECT_EQ(23, bitsUsed());

    // The start-code recovery counts and clears the flag.
    std::vector<uint8_t> stm = {0x00, 0x00, 0x01, 0x01};
    SJ_HANDLE sj = SJMEM_Create((char*)stm.data(), (int)stm.size());
    EXPECT_EQ(0, MPVHDEC_RecoverSj(h, MPV_DLM_ANY, sj));
    EXPECT_EQ(0, MPV_IsAcDataErr(h));
    EXPECT_EQ(1, MPV_GetAcDataErrCnt(h));
    EXPECT_EQ(1, h->err.errcnt);
    EXPECT_EQ(1, h->err.rcvcnt);

    // Without recovery the search does not even start.
    BitWriter n;
    // Same overrun in a non-intra block: "1 0" fills position 0, and run 63 again points to 64.
    n.put("1 0 000001 111111");
    n.bytes({0x01});
    EXPECT_EQ(0, block(n, true));
    EXPECT_EQ(1, MPV_IsAcDataErr(h));
    MPV_SetCond(h, MPV_COND_RECOVER, 0);
    EXPECT_EQ(-2, MPVHDEC_RecoverSj(h, MPV_DLM_ANY, sj));
    // The error is counted even though recovery is switched off; only rcvcnt stays at 1.
    EXPECT_EQ(2, MPV_GetAcDataErrCnt(h));
    EXPECT_EQ(2, h->err.errcnt);
    EXPECT_EQ(1, h->err.rcvcnt);
    SJMEM_Destroy(sj);
}

TEST_F(MpvBlockTest, NonIntraMacroblockWithoutCodedBlocksDoesNothing)
{
    // The fill values act as marks, so a stray write to a coefficient or residual shows up. The
    // bits loaded below are a valid block, so a loop that ignored cbp would also move the reader.
    for (auto& b : h->coef)
        for (auto& v : b)
            v = 0x777;
    for (auto& b : h->resid)
        for (auto& v : b)
            v = 0x555;
    BitWriter w;
    w.put("1 0 10");
    startBits(w);
    h->cbp = 0;
    EXPECT_EQ(0, h->nintraloop(h));
    EXPECT_EQ(0, bitsUsed());
    for (auto& b : h->coef)
        for (auto& v : b)
            ASSERT_EQ(0x777, v);
    for (auto& b : h->resid)
        for (auto& v : b)
            ASSERT_EQ(0x555, v);
}

TEST_F(MpvBlockTest, NonIntraMacroblockTransformsOnlyItsCodedBlocks)
{
    for (auto& b : h->resid)
        for (auto& v : b)
            v = 0x555;
    h->qscale = 4;  // (3 * 4 * 16) >> 4 = 12, odd 11; DC only: (11 + 4) >> 3 = 1
    BitWriter w;
    w.put("1 0 10");
    startBits(w);
    // Bit 25 selects the block whose residual is stored first, at index 0.
    h->cbp = 1u << 25 | 1u << 31;  // Cb, and its copy for reconstruction
    EXPECT_EQ(0, h->nintraloop(h));
    EXPECT_EQ(4, bitsUsed());
    for (int i = 0; i < 64; i++)
        ASSERT_EQ(1, h->resid[0][i]);
    // Blocks without a cbp bit keep their old residual, so code that uses resid has to go by cbp
    // and not expect zeros.
    for (int k = 1; k < 6; k++)
        EXPECT_EQ(0x555, h->resid[k][0]) << k;
}

TEST_F(MpvBlockTest, IntraMacroblockDecodesSixBlocksIntoTheirResiduals)
{
    // The bitstream order is Y0 to Y3, Cb, Cr, which differs from the order in which the residuals
    // are stored.
    BitWriter w;
    w.put("00 1 10");   // Y0: +1 -> 1032
    w.put("100 10");    // Y1 to Y3 keep the luminance predictor
    w.put("100 10");
    w.put("100 10");
    w.put("00 10");     // Cb: size 0, 1024
    w.put("01 0 10");   // Cr: -1 -> 1016
    startBits(w);
    EXPECT_EQ(0, h->intraloop(h));
    EXPECT_EQ(w.bits(), bitsUsed());
    // Residuals are stored Cb, Cr, Y0, Y1, Y2, Y3; DC only: (x + 4) >> 3.
    const int want[6] = {128, 127, 129, 129, 129, 129};
    // Y0 raises the luminance predictor to 1032 and Y1 to Y3 inherit it, so all four become (1032
    // + 4) >> 3 = 129. Cr gives (1016 + 4) >> 3 = 127.
    for (int k = 0; k < 6; k++)
        for (int i = 0; i < 64; i++)
            ASSERT_EQ(want[k], h->resid[k][i]) << "residual " << k;
    EXPECT_EQ(1032, h->dcpred[0]);
    EXPECT_EQ(1024, h->dcpred[1]);
    EXPECT_EQ(1016, h->dcpred[2]);
}

TEST_F(MpvBlockTest, CodesBeyondTheDataReadAsZeros)
{
    // A block cut after its DC term: the missing bits read as zero, which
    // decode as long codes until a run leaves the block.
    std::vector<uint8_t> cut = {0x80};  // "100" then nothing
    mpvtest::GuardedBuffer g(cut);
    MPVBS_Init(&h->br, g.data(), 0, g.data() + g.size());
    // The context is filled by hand because block() would read from data_, which has no
    // inaccessible page behind it.
    MPV_BCTX* c = &h->bctx;
    c->dst = h->coef[0];
    c->nintra = 0;
    c->matrix = h->iqm;
    c->dcpred = &h->dcpred[0];
    c->dctab = h->ydctab;
    // The return value does not matter here: the test passes if no read faults and the run past
    // the block is flagged.
    h->intrablk(h, c);
    EXPECT_EQ(1, MPV_IsAcDataErr(h));
}

}  // namespace
