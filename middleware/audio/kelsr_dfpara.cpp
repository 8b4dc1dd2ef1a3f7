/*
 * Turns two band edges in Hz into digital filter coefficients by moving roots between planes.
 * CreateBPF2 drives the steps in a fixed order: prewarp the edges, place the analogue poles and
 * zero, map them to the z-plane while collecting the gain, then multiply the roots out into a and
 * b. The steps are static and keep no state between calls; results travel through reference and
 * array arguments.
 */
#include "middleware/audio/kelsr_dfpara.h"

#include <cmath>

void CMPLX_Add(CMPLX* dst, const CMPLX* a, const CMPLX* b)
{
    CMPLX r = {a->re + b->re, a->im + b->im};
    *dst = r;
}

void CMPLX_Sub(CMPLX* dst, const CMPLX* a, const CMPLX* b)
{
    CMPLX r = {a->re - b->re, a->im - b->im};
    *dst = r;
}

void CMPLX_Mul(CMPLX* dst, const CMPLX* a, const CMPLX* b)
{
    // Both parts are finished before the store, because the imaginary part still reads a->re and
    // b->re; _bilinearRoot multiplies its running gain in place and relies on this.
    CMPLX r = {a->re * b->re - a->im * b->im, a->re * b->im + a->im * b->re};
    *dst = r;
}

void CMPLX_Div(CMPLX* dst, const CMPLX* a, const CMPLX* b)
{
    double d = b->re * b->re + b->im * b->im;
    // Multiplies by the conjugate of b: 1 / i has d = 1 and gives 0 - 1i.
    CMPLX r = {(a->re * b->re + a->im * b->im) / d, (a->im * b->re - a->re * b->im) / d};
    *dst = r;
}

void CMPLX_MulGain(CMPLX* dst, const CMPLX* a, double g)
{
    CMPLX r = {a->re * g, a->im * g};
    *dst = r;
}

double CMPLX_AbsSquare(const CMPLX* a)
{
    return a->re * a->re + a->im * a->im;
}

double CMPLX_Abs(const CMPLX* a)
{
    return std::sqrt(CMPLX_AbsSquare(a));
}

double CMPLX_Arg(const CMPLX* a)
{
    return std::atan2(a->im, a->re);
}

// Pi and two pi rounded to single precision but held as doubles; full double values would shift
// the coefficients slightly.
static const double kPiSingle = 3.1415927410125732;
static const double kTwoPiSingle = 6.2831854820251465;

double KelSrDfAfltPara::PrewarpFreq(double fs, double f)
{
    double c = kPiSingle / fs;
    // f must stay below fs / 2, where the tangent diverges. At fs 48000, f 12000 gives tan(pi / 4)
    // = 1, so about 15279 Hz.
    return std::tan(c * f) / c;
}

void KelSrDfAfltPara::CalcBPF2a(double fLow, double fHigh, double& gain, CMPLX* poles, uint32_t& poleCount,
                                CMPLX* zeros, uint32_t& zeroCount)
{
    double wl = kTwoPiSingle * fLow;
    double wh = kTwoPiSingle * fHigh;
    double w0 = std::sqrt(wl * wh);
    double bw = wh - wl;
    gain = bw;
    poleCount = 2;
    // The poles solve s^2 + bw*s + w0^2 = 0. Edges 900 and 1100 give, in units of 2 pi, 200^2 - 4
    // * 990000 < 0 and a conjugate pair; edges 1 and 100 give 99^2 - 400 > 0 and two real poles
    // near -1.02 and -97.98. Their real parts are negative only while fHigh is above fLow.
    double disc = bw * bw - 4.0 * w0 * w0;
    if (disc <= 0.0) {
        double im = std::sqrt(-disc) / 2.0;
        poles[0] = {-bw / 2.0, im};
        poles[1] = {-bw / 2.0, -im};
    } else {
        double r = std::sqrt(disc);
        poles[0] = {(r - bw) / 2.0, 0.0};
        poles[1] = {(-bw - r) / 2.0, 0.0};
    }
    zeros[0] = {0.0, 0.0};
    zeroCount = 1;
}

// Sends one s-plane root to the z-plane and folds its factor into the gain:
// a pole multiplies the gain by T / (2 - T*p), a zero by (2 - T*q) / T.
static void _bilinearRoot(const CMPLX* s, double t, bool isPole, CMPLX* gain, CMPLX* z)
{
    CMPLX two = {2.0, 0.0};
    CMPLX tc = {t, 0.0};
    CMPLX ts;
    CMPLX_MulGain(&ts, s, t);
    CMPLX d, n, f;
    CMPLX_Sub(&d, &two, &ts);
    CMPLX_Add(&n, &two, &ts);
    if (isPole)
        CMPLX_Div(&f, &tc, &d);
    else
        CMPLX_Div(&f, &d, &tc);
    CMPLX_Mul(gain, gain, &f);
    // z = (2 + T*s) / (2 - T*s): the zero at s = 0 lands on z = 1, and a root with negative real
    // part lands inside the unit circle.
    CMPLX_Div(z, &n, &d);
}

int32_t KelSrDfAfltPara::BilinerZtrans(double gainA, const CMPLX* poles, uint32_t poleCount, const CMPLX* zeros,
                                       uint32_t zeroCount, double fs, double& gainD, CMPLX* dpoles,
                                       uint32_t& dpoleCount, CMPLX* dzeros, uint32_t& dzeroCount)
{
    if (poleCount > KELSR_DF_MAX_ORDER || zeroCount > KELSR_DF_MAX_ORDER)
        return 0;
    double t = 1.0 / fs;
    CMPLX gain = {gainA, 0.0};
    for (uint32_t i = 0; i < poleCount; i++)
        _bilinearRoot(&poles[i], t, true, &gain, &dpoles[i]);
    for (uint32_t i = 0; i < zeroCount; i++)
        _bilinearRoot(&zeros[i], t, false, &gain, &dzeros[i]);
    // Complex roots must come in conjugate pairs, so that the imaginary parts of their factors
    // cancel and the real part is the whole gain.
    gainD = gain.re;
    dpoleCount = poleCount;
    dzeroCount = zeroCount;
    const CMPLX minusOne = {-1.0, 0.0};
    // A missing root stands for one at infinity, which maps to z = -1 with no gain factor. The
    // band-pass has two poles and one zero, so it gains one zero here.
    while (dzeroCount < dpoleCount)
        dzeros[dzeroCount++] = minusOne;
    while (dpoleCount < dzeroCount)
        dpoles[dpoleCount++] = minusOne;
    return 1;
}

int32_t KelSrDfAfltPara::CalcTransCoeff(const CMPLX* poles, uint32_t poleCount, const CMPLX* zeros,
                                        uint32_t zeroCount, double* a, double* b)
{
    // n roots give n + 1 coefficients, so the limit is 7 roots here, one fewer than BilinerZtrans
    // accepts.
    if (poleCount >= KELSR_DF_MAX_ORDER || zeroCount >= KELSR_DF_MAX_ORDER)
        return 0;
    CMPLX c[KELSR_DF_MAX_ORDER];
    for (uint32_t i = 0; i <= poleCount; i++)
        a[i] = 0.0;
    for (uint32_t i = 0; i <= zeroCount; i++)
        b[i] = 0.0;
    a[0] = 1.0;
    GetFuncCoeff(poles, poleCount, c);
    for (uint32_t i = 0; i <= poleCount; i++)
        a[i] = c[i].re;
    GetFuncCoeff(zeros, zeroCount, c);
    for (uint32_t i = 0; i <= zeroCount; i++)
        b[i] = c[i].re;
    return 1;
}

void KelSrDfAfltPara::GetFuncCoeff(const CMPLX* roots, uint32_t n, CMPLX* coefficients)
{
    coefficients[0] = {1.0, 0.0};
    for (uint32_t k = 1; k <= n; k++)
        coefficients[k] = {0.0, 0.0};
    for (uint32_t i = 1; i <= n; i++) {
        CMPLX minusRoot;
        CMPLX_MulGain(&minusRoot, &roots[i - 1], -1.0);
        // Runs downwards so that coefficients[k - 1] still belongs to the previous polynomial.
        // Roots 2 and 3 take {1, 0, 0} to {1, -2, 0} and then {1, -5, 6}.
        for (uint32_t k = i; k >= 1; k--) {
            CMPLX term;
            CMPLX_Mul(&term, &coefficients[k - 1], &minusRoot);
            CMPLX_Add(&coefficients[k], &coefficients[k], &term);
        }
    }
}

int32_t KelSrDfDfltPara::CreateBPF2(double fs, double fLow, double fHigh)
{
    double wl = KelSrDfAfltPara::PrewarpFreq(fs, fLow);
    double wh = KelSrDfAfltPara::PrewarpFreq(fs, fHigh);
    // Equal edges would make the bandwidth, and with it the gain, zero and silence the signal, so
    // y = x is written directly. The root lists and designGain keep their earlier contents.
    if (fLow == fHigh) {
        gain = 1.0;
        numDenominator = 3;
        numNumerator = 3;
        for (int i = 0; i < KELSR_DF_MAX_ORDER; i++) {
            a[i] = 0.0;
            b[i] = 0.0;
        }
        b[0] = 1.0;
        return 1;
    }
    KelSrDfAfltPara analogue;
    KelSrDfAfltPara::CalcBPF2a(wl, wh, analogue.gain, analogue.poles, analogue.numPoles, analogue.zeros,
                               analogue.numZeros);
    if (!KelSrDfAfltPara::BilinerZtrans(analogue.gain, analogue.poles, analogue.numPoles, analogue.zeros,
                                        analogue.numZeros, fs, designGain, poles, numPoles, zeros, numZeros))
        return 0;
    gain = designGain;
    numDenominator = numPoles + 1;
    numNumerator = numZeros + 1;
    return KelSrDfAfltPara::CalcTransCoeff(poles, numPoles, zeros, numZeros, a, b);
}
