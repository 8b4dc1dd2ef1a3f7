/*
 * Checks the filter design code from the bottom up: complex arithmetic, polynomials from roots,
 * the bilinear map, and then whole band-pass designs made by CreateBPF2. Expected numbers are
 * worked out independently of the code under test. The parameterised test at the end closes the
 * loop by running sines through KelSrDfIir and comparing their level with the response computed
 * from the coefficients.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "audio_test_helpers.h"
#include "middleware/audio/kelsr_dfpara.h"
#include "middleware/audio/kelsr_reverb.h"

namespace {

TEST(AudioFilterDesign, ComplexHelpersAllowAliasedOperands)
{
    CMPLX a = {1.0, 2.0}, b = {3.0, -1.0}, d;
    CMPLX_Add(&d, &a, &b);
    EXPECT_DOUBLE_EQ(4.0, d.re);
    EXPECT_DOUBLE_EQ(1.0, d.im);
    CMPLX_Sub(&d, &a, &b);
    EXPECT_DOUBLE_EQ(-2.0, d.re);
    EXPECT_DOUBLE_EQ(3.0, d.im);
    CMPLX m = a;
    // Writing the real part too early would spoil an in-place product: the imaginary part would
    // become 5 * -1 + 2 * 3 = 1 instead of 5.
    CMPLX_Mul(&m, &m, &b);  // (1+2j)(3-j) = 5 + 5j
    EXPECT_DOUBLE_EQ(5.0, m.re);
    EXPECT_DOUBLE_EQ(5.0, m.im);
    CMPLX_Div(&m, &m, &b);
    EXPECT_NEAR(1.0, m.re, 1e-15);
    EXPECT_NEAR(2.0, m.im, 1e-15);
    CMPLX_MulGain(&d, &a, -2.0);
    EXPECT_DOUBLE_EQ(-2.0, d.re);
    EXPECT_DOUBLE_EQ(-4.0, d.im);
    CMPLX t = {3.0, 4.0};
    EXPECT_DOUBLE_EQ(25.0, CMPLX_AbsSquare(&t));
    EXPECT_DOUBLE_EQ(5.0, CMPLX_Abs(&t));
    CMPLX j = {0.0, 1.0};
    EXPECT_DOUBLE_EQ(M_PI / 2, CMPLX_Arg(&j));
}

TEST(AudioFilterDesign, PolynomialFromRoots)
{
    // Coefficients run from the highest power down with a leading 1, so roots 1 and -1 give x^2 -
    // 1. Two roots need room for three coefficients.
    CMPLX roots[2] = {{1.0, 0.0}, {-1.0, 0.0}};
    CMPLX c[3];
    KelSrDfAfltPara::GetFuncCoeff(roots, 2, c);
    EXPECT_DOUBLE_EQ(1.0, c[0].re);
    EXPECT_DOUBLE_EQ(0.0, c[1].re);
    EXPECT_DOUBLE_EQ(-1.0, c[2].re);

    // A conjugate pair must give real coefficients, 1, -2r cos(th) and r^2, with the imaginary
    // parts cancelling.
    double r = 0.9, th = 0.3;
    CMPLX pair[2] = {{r * cos(th), r * sin(th)}, {r * cos(th), -r * sin(th)}};
    KelSrDfAfltPara::GetFuncCoeff(pair, 2, c);
    EXPECT_DOUBLE_EQ(1.0, c[0].re);
    EXPECT_NEAR(-2 * r * cos(th), c[1].re, 1e-15);
    EXPECT_NEAR(r * r, c[2].re, 1e-15);
    EXPECT_NEAR(0.0, c[1].im, 1e-15);
    EXPECT_NEAR(0.0, c[2].im, 1e-15);
}

TEST(AudioFilterDesign, BilinearMapOfOriginAndFarPole)
{
    // The origin maps to z = 1, and a pole far out on the negative axis lands close to z = -1.
    // There is one zero fewer than poles, so the map adds one at z = -1 and the zero count becomes
    // 2.
    CMPLX poles[2] = {{0.0, 0.0}, {-1e12, 0.0}};
    CMPLX zeros[1] = {{0.0, 0.0}};
    CMPLX dp[8], dz[8];
    uint32_t np = 0, nz = 0;
    double g = 0;
    ASSERT_EQ(1, KelSrDfAfltPara::BilinerZtrans(1.0, poles, 2, zeros, 1, 48000.0, g, dp, np, dz, nz));
    EXPECT_EQ(2u, np);
    EXPECT_EQ(2u, nz);
    EXPECT_DOUBLE_EQ(1.0, dp[0].re);
    EXPECT_DOUBLE_EQ(0.0, dp[0].im);
    EXPECT_NEAR(-1.0, dp[1].re, 1e-4);
    EXPECT_DOUBLE_EQ(1.0, dz[0].re);
    EXPECT_DOUBLE_EQ(-1.0, dz[1].re);
}

TEST(AudioFilterDesign, TooManyRootsAreRefused)
{
    CMPLX roots[9] = {};
    CMPLX dp[8], dz[8];
    uint32_t np = 0, nz = 0;
    double g = 0, a[8], b[8];
    EXPECT_EQ(0, KelSrDfAfltPara::BilinerZtrans(1.0, roots, 9, roots, 1, 48000.0, g, dp, np, dz, nz));
    // Eight roots would need nine coefficients, one more than a[8] holds, so seven is the largest
    // number accepted.
    EXPECT_EQ(0, KelSrDfAfltPara::CalcTransCoeff(roots, 8, roots, 2, a, b));
    EXPECT_EQ(1, KelSrDfAfltPara::CalcTransCoeff(roots, 7, roots, 7, a, b));
}

TEST(AudioFilterDesign, BandPassOneToHundredHz)
{
    KelSrDfDfltPara p;
    ASSERT_EQ(1, p.CreateBPF2(48000.0, 1.0, 100.0));
    ASSERT_EQ(2u, p.numPoles);
    ASSERT_EQ(2u, p.numZeros);
    // The poles do not sit on the edges. In hertz the analogue denominator is about s^2 + 99s +
    // 100, with roots near -1.02 and -97.98, and exp(-2 pi * 97.98 / 48000) gives 0.98726.
    EXPECT_NEAR(0.99987, p.poles[0].re, 5e-6);
    EXPECT_NEAR(0.98726, p.poles[1].re, 5e-6);
    EXPECT_DOUBLE_EQ(0.0, p.poles[0].im);
    EXPECT_EQ(3u, p.numDenominator);
    EXPECT_EQ(3u, p.numNumerator);
    EXPECT_DOUBLE_EQ(1.0, p.a[0]);
    EXPECT_NEAR(-1.98712, p.a[1], 5e-6);
    EXPECT_NEAR(0.98712, p.a[2], 5e-6);
    EXPECT_DOUBLE_EQ(1.0, p.b[0]);
    EXPECT_DOUBLE_EQ(0.0, p.b[1]);
    EXPECT_DOUBLE_EQ(-1.0, p.b[2]);
    EXPECT_NEAR(0.0064379, p.gain, 5e-8);
    EXPECT_EQ(p.designGain, p.gain);
}

TEST(AudioFilterDesign, EqualEdgesPassThrough)
{
    KelSrDfDfltPara p;
    ASSERT_EQ(1, p.CreateBPF2(48000.0, 300.0, 3000.0));  // a used record is reset too
    // Equal edges turn the filter into a pass-through with b = 1, 0, 0. Here a[0] is 0 as well,
    // whereas a real band has 1 there.
    ASSERT_EQ(1, p.CreateBPF2(44100.0, 500.0, 500.0));
    EXPECT_DOUBLE_EQ(1.0, p.gain);
    EXPECT_EQ(3u, p.numDenominator);
    EXPECT_EQ(3u, p.numNumerator);
    double b[3] = {1, 0, 0}, a[3] = {0, 0, 0};
    for (int i = 0; i < 3; i++) {
        EXPECT_DOUBLE_EQ(b[i], p.b[i]);
        EXPECT_DOUBLE_EQ(a[i], p.a[i]);
    }
    KelSrDfIir f;
    f.SetDesign(p);
    for (float x : {0.5f, -0.25f, 1.0f, 0.0f, 0.75f})
        EXPECT_EQ(x, f.Step(x) * f.gain);
}

// |H| of gain * (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
double designedResponse(const KelSrDfDfltPara& p, double f, double fs)
{
    std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * f / fs);
    std::complex<double> num = p.b[0] + p.b[1] * z1 + p.b[2] * z1 * z1;
    // The leading 1 is written out and not read from a[0], which a pass-through design leaves at
    // 0.
    std::complex<double> den = 1.0 + p.a[1] * z1 + p.a[2] * z1 * z1;
    return p.gain * std::abs(num / den);
}

struct BandCase {
    double fs, low, high;
};

class AudioFilterResponse : public ::testing::TestWithParam<BandCase> {};

// Sines through the float filter section, measured after the transient,
// match the designed response; the edges are 3 dB down and the (prewarped)
// centre passes at unity.
TEST_P(AudioFilterResponse, MeasuredSinesMatchTheDesign)
{
    const BandCase c = GetParam();
    KelSrDfDfltPara p;
    ASSERT_EQ(1, p.CreateBPF2(c.fs, c.low, c.high));
    // The bilinear map warps frequency as tan(pi f / fs), so the geometric mean is taken there and
    // mapped back. For 3000 and 12000 Hz at 48000 this gives about 6410 Hz, not 6000.
    double centre = c.fs / M_PI * std::atan(std::sqrt(std::tan(M_PI * c.low / c.fs) * std::tan(M_PI * c.high / c.fs)));
    EXPECT_NEAR(M_SQRT1_2, designedResponse(p, c.low, c.fs), 1e-5);
    EXPECT_NEAR(M_SQRT1_2, designedResponse(p, c.high, c.fs), 1e-5);
    EXPECT_NEAR(1.0, designedResponse(p, centre, c.fs), 1e-5);

    // Six periods of the low edge plus 4800 samples are skipped; for 20 Hz at 48000 that is 14400
    // + 4800 = 19200.
    const size_t settle = (size_t)(c.fs / c.low * 6) + 4800, window = 9600;
    // Three times 12000 Hz passes half the sampling rate and folds back to 12000 Hz, where
    // designedResponse has the same value.
    for (double f : {c.low, centre, c.high, c.high * 3}) {
        std::vector<float> x = makeSine(f, 0.5, settle + window, c.fs), y(x.size());
        // A new section for each frequency keeps the previous sine's state out of the measurement.
        KelSrDfIir iir;
        iir.SetDesign(p);
        for (size_t k = 0; k < x.size(); k++)
            y[k] = iir.Step(x[k]) * iir.gain;
        double measured = sineAmplitude(y, settle, window, f, c.fs) / 0.5;
        EXPECT_NEAR(designedResponse(p, f, c.fs), measured, 2e-3) << "at " << f << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P(Bands, AudioFilterResponse,
                         ::testing::Values(BandCase{48000, 200, 2000}, BandCase{48000, 20, 2200},
                                           BandCase{48000, 3000, 12000}, BandCase{22050, 100, 400}));

}  // namespace
