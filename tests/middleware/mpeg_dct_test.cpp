// Inverse DCT: the fixed cases of the DC-only and full paths, and accuracy
// against a double-precision reference on the IEEE 1180 random blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "middleware/mpeg/dct.h"

namespace {

struct Block {
    short v[64];
};

Block dcOnly(short x0) {
    Block b{};
    b.v[0] = x0;
    return b;
}

// The output is filled with 0x5555 words first, so a position the transform leaves unwritten shows
// up as 21845. A count of 0 takes the DC-only path; the tests pass 1 or more for the full one.
Block transform(const Block& in, int count) {
    Block out;
    memset(out.v, 0x55, sizeof out.v);
    DCT_IsseTrans(in.v, out.v, count);
    return out;
}

// Each output is x0 / 8: 4 gives 0.5 and becomes 1, 3 gives 0.375 and becomes 0, and -12 gives
// -1.5 and becomes -2.
TEST(MpegDct, DcOnlyPathRoundsHalfAwayFromZero) {
    const struct { short x0; short v; } cases[] = {
        {4, 1}, {3, 0}, {-4, -1}, {-3, 0}, {1024, 128}, {12, 2}, {-12, -2}, {0, 0}};
    for (const auto& c : cases) {
        Block out = transform(dcOnly(c.x0), 0);
        for (int i = 0; i < 64; i++)
            ASSERT_EQ(out.v[i], c.v) << "x0 " << c.x0 << " at " << i;
    }
}

// The full path breaks ties by row, not by sign. For x0 = 12 the exact value is 1.5, and for -12
// it is -1.5: rows 0, 1 and 5 go up to 2 and -1, the others down to 1 and -2. 1024 / 8 is exactly
// 128, so no row differs there.
TEST(MpegDct, FullPathOnDcBlockGivesPerRowColumnPattern) {
    const struct { short x0; short rows[8]; } cases[] = {
        {12, {2, 2, 1, 1, 1, 2, 1, 1}},
        {-12, {-1, -1, -2, -2, -2, -1, -2, -2}},
        {1024, {128, 128, 128, 128, 128, 128, 128, 128}},
        {0, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        Block out = transform(dcOnly(c.x0), 1);
        for (int r = 0; r < 8; r++)
            for (int col = 0; col < 8; col++)
                ASSERT_EQ(out.v[8 * r + col], c.rows[r]) << "x0 " << c.x0 << " row " << r << " col " << col;
    }
}

TEST(MpegDct, TransformInPlaceEqualsSeparateOutput) {
    Block in{};
    in.v[0] = 300;
    in.v[1] = -45;
    in.v[9] = 17;
    in.v[63] = -8;
    Block out = transform(in, 4);
    // The copy is needed because the in-place call overwrites its own input.
    Block same = in;
    DCT_IsseTrans(same.v, same.v, 4);
    EXPECT_EQ(0, memcmp(out.v, same.v, sizeof out.v));
}

TEST(MpegDct, WideFormGivesTheSameResults) {
    // Dense blocks and blocks with rows of zeros, which the installed form
    // leaves out of the row pass, including extreme values in the other rows.
    DCT_Isse2Init();
    // The fixed seed makes the 200 blocks the same on each run, so a reported round can be
    // repeated.
    uint32_t x = 31;
    for (int round = 0; round < 200; round++) {
        Block in{};
        for (int i = 0; i < 64; i++) {
            x = x * 1103515245u + 12345u;
            // Round 0 holds small values from -30 to 30, rounds divisible by 7 use the full 16-bit
            // range, and the others stay within -256 to 255.
            in.v[i] = round == 0 ? (short)((i * 37) % 61 - 30)
                      : round % 7 == 0 ? (short)(x >> 16) : (short)((int)(x >> 20) % 512 - 256);
        }
        // Some rows of zeros, or (every fifth block) all but row 0.
        for (int r = 0; r < 8 && round > 0; r++)
            if ((round % 5 == 1 && r > 0) || (round % 5 != 1 && (((x >> (8 + r)) & 1) || r == round % 8)))
                memset(in.v + 8 * r, 0, 8 * sizeof(short));
        // Both forms get the same input, and the comparison is bit for bit, so the wide form has
        // to share the rounding too, not just the accuracy.
        Block a = transform(in, 64);
        Block b;
        DCT_Isse2Trans(in.v, b.v, 64);
        ASSERT_EQ(0, memcmp(a.v, b.v, sizeof a.v)) << round;
    }
}

TEST(MpegDct, ProcessorSupportAnswersAreFixed) {
    // The expected answer for SSE2 is 0 whatever processor runs the test.
    EXPECT_EQ(0, UTY_SupportSse2());
    EXPECT_EQ(1, UTY_SupportSse());
    EXPECT_EQ(1, UTY_SupportMmx());
}

// Saturation keeps extreme blocks finite; the transform must not fault on them.
TEST(MpegDct, ExtremeCoefficientsSaturate) {
    // The coefficients alternate between 32767 and -32768. Only the output range is checked, not
    // exact values.
    Block in;
    for (int i = 0; i < 64; i++)
        in.v[i] = (i & 1) ? INT16_MIN : INT16_MAX;
    Block out = transform(in, 64);
    for (int i = 0; i < 64; i++) {
        EXPECT_GE(out.v[i], -1024);
        EXPECT_LE(out.v[i], 1023);
    }
}

// The random generator of IEEE Std 1180-1990: values from -low to high.
class Ieee1180Random {
public:
    // Masking drops the top and the lowest bit, so i / 0x7fffffff stays below 1 and j runs from 0
    // to low + high. From state 1 with low 256 and high 255, i is 1103527590, x is about 263.1, j
    // is 263 and the result is 7.
    long next(long low, long high) {
        state_ = state_ * 1103515245u + 12345u;
        long i = (long)(state_ & 0x7ffffffeu);
        double x = (double)i / (double)0x7fffffff;
        x *= (double)(low + high + 1);
        long j = (long)x;
        return j - low;
    }

private:
    uint32_t state_ = 1;
};

// Double-precision transform pair built on one orthonormal matrix, so the inverse uses the same
// table as the forward with the summed index swapped. Each direction does rows first and columns
// second through tmp. The DC weight squared is 0.125, which is why a lone coefficient of 8 gives 1
// in each pixel.
struct Reference {
    double c[8][8];  // c[u][x] = C(u)/2 * cos((2x+1)u pi/16)
    Reference() {
        for (int u = 0; u < 8; u++)
            for (int x = 0; x < 8; x++)
                c[u][x] = (u == 0 ? std::sqrt(0.125) : 0.5) * std::cos((2 * x + 1) * u * M_PI / 16.0);
    }
    void forward(const double* in, double* out) const {
        double tmp[64];
        for (int y = 0; y < 8; y++)
            for (int u = 0; u < 8; u++) {
                double s = 0;
                for (int x = 0; x < 8; x++)
                    s += c[u][x] * in[8 * y + x];
                tmp[8 * y + u] = s;
            }
        for (int u = 0; u < 8; u++)
            for (int v = 0; v < 8; v++) {
                double s = 0;
                for (int y = 0; y < 8; y++)
                    s += c[v][y] * tmp[8 * y + u];
                out[8 * v + u] = s;
            }
    }
    void inverse(const double* in, double* out) const {
        double tmp[64];
        for (int v = 0; v < 8; v++)
            for (int x = 0; x < 8; x++) {
                double s = 0;
                for (int u = 0; u < 8; u++)
                    s += c[u][x] * in[8 * v + u];
                tmp[8 * v + x] = s;
            }
        for (int x = 0; x < 8; x++)
            for (int y = 0; y < 8; y++) {
                double s = 0;
                for (int v = 0; v < 8; v++)
                    s += c[v][y] * tmp[8 * v + x];
                out[8 * y + x] = s;
            }
    }
};

// A half goes up, not away from zero: 1.5 becomes 2 and -1.5 becomes -1. The limits are applied
// after rounding.
long clampRound(double v, long lo, long hi) {
    long r = (long)std::floor(v + 0.5);
    return r < lo ? lo : r > hi ? hi : r;
}

struct AccuracyCase {
    long low, high;
    int sign;
};

class MpegDctIeee1180 : public ::testing::TestWithParam<AccuracyCase> {};

// Random pixels go through the reference forward transform and are rounded to integer
// coefficients; the reference inverse and DCT_IsseTrans then start from those same integers. This
// way the differences come from the inverse alone. The generator is local, so each parameter set
// starts again from state 1.
TEST_P(MpegDctIeee1180, MeetsPeakMeanSquareAndMeanErrorBounds) {
    const AccuracyCase p = GetParam();
    const int blocks = 10000;
    static const Reference ref;
    Ieee1180Random rnd;
    long peak = 0;
    double err[64] = {}, sq[64] = {};
    for (int n = 0; n < blocks; n++) {
        double pixels[64], coef[64], back[64];
        for (int i = 0; i < 64; i++)
            pixels[i] = (double)(rnd.next(p.low, p.high) * p.sign);
        ref.forward(pixels, coef);
        Block in;
        double coefRounded[64];
        for (int i = 0; i < 64; i++) {
            in.v[i] = (short)clampRound(coef[i], -2048, 2047);
            coefRounded[i] = in.v[i];
        }
        ref.inverse(coefRounded, back);
        Block out = transform(in, 64);
        for (int i = 0; i < 64; i++) {
            long expect = clampRound(back[i], -256, 255);
            // The transform may return values beyond the 9-bit range, so they are clamped like the
            // reference before comparing.
            long got = out.v[i] < -256 ? -256 : out.v[i] > 255 ? 255 : out.v[i];
            long e = got - expect;
            peak = std::max(peak, std::labs(e));
            // The signed sum lets opposite errors cancel and so shows a bias, while the squares
            // add up.
            err[i] += (double)e;
            sq[i] += (double)(e * e);
        }
    }
    EXPECT_LE(peak, 1);
    double totalErr = 0, totalSq = 0, worstMse = 0, worstMean = 0;
    for (int i = 0; i < 64; i++) {
        worstMse = std::max(worstMse, sq[i] / blocks);
        worstMean = std::max(worstMean, std::fabs(err[i] / blocks));
        totalErr += err[i];
        totalSq += sq[i];
    }
    // With a peak of 1, a squared error just counts wrong pixels: 0.06 allows 600 of the 10000
    // blocks at one position, and 0.02 allows 12800 of the 640000 pixels overall. The mean bounds
    // allow a net 150 at one position and 960 overall.
    EXPECT_LE(worstMse, 0.06);
    EXPECT_LE(worstMean, 0.015);
    EXPECT_LE(totalSq / (64.0 * blocks), 0.02);
    EXPECT_LE(std::fabs(totalErr / (64.0 * blocks)), 0.0015);
    printf("range -%ld..%ld sign %d: peak %ld, worst pixel mse %.5f, worst pixel mean %.5f, "
           "overall mse %.5f, overall mean %.6f\n",
           p.low, p.high, p.sign, peak, worstMse, worstMean, totalSq / (64.0 * blocks),
           totalErr / (64.0 * blocks));
}

// The sign mirrors the pixels, so -256..255 is also run as -255..256. The range of 300 goes past
// the output clamp and exercises it on both sides.
INSTANTIATE_TEST_SUITE_P(Ranges, MpegDctIeee1180,
                         ::testing::Values(AccuracyCase{256, 255, 1}, AccuracyCase{256, 255, -1},
                                           AccuracyCase{5, 5, 1}, AccuracyCase{5, 5, -1},
                                           AccuracyCase{300, 300, 1}, AccuracyCase{300, 300, -1}));

}  // namespace
