// Run-time design of the renderer's second-order band-pass filters: an
// analogue prototype, prewarped and mapped by the bilinear z-transform to the
// coefficients of a digital filter, all in double precision.
#pragma once
#include <cstdint>

struct CMPLX {
    double re;
    double im;
};
static_assert(sizeof(CMPLX) == 16, "a complex number is two doubles");

// dst = a op b; dst may be a or b. Division has no guard against a zero divisor.
void CMPLX_Add(CMPLX* dst, const CMPLX* a, const CMPLX* b);
void CMPLX_Sub(CMPLX* dst, const CMPLX* a, const CMPLX* b);
void CMPLX_Mul(CMPLX* dst, const CMPLX* a, const CMPLX* b);
void CMPLX_Div(CMPLX* dst, const CMPLX* a, const CMPLX* b);
void CMPLX_MulGain(CMPLX* dst, const CMPLX* a, double g);
double CMPLX_AbsSquare(const CMPLX* a);
double CMPLX_Abs(const CMPLX* a);
// The angle of a in radians, from -pi to pi.
double CMPLX_Arg(const CMPLX* a);

enum { KELSR_DF_MAX_ORDER = 8 };

// Analogue filter parameters: the design steps, plus a working record.
class KelSrDfAfltPara {
public:
    virtual ~KelSrDfAfltPara() {}

    // tan(c * f) / c with c = pi / fs: the analogue frequency that the
    // bilinear map sends to f.
    static double PrewarpFreq(double fs, double f);
    // Prototype B*s / (s^2 + B*s + w0^2) between the prewarped edges.
    static void CalcBPF2a(double fLow, double fHigh, double& gain, CMPLX* poles, uint32_t& poleCount,
                          CMPLX* zeros, uint32_t& zeroCount);
    // Maps s-plane poles and zeros to the z-plane and pads the shorter set
    // with roots at z = -1. 0 when either set has more than 8 roots.
    static int32_t BilinerZtrans(double gainA, const CMPLX* poles, uint32_t poleCount, const CMPLX* zeros,
                                 uint32_t zeroCount, double fs, double& gainD, CMPLX* dpoles, uint32_t& dpoleCount,
                                 CMPLX* dzeros, uint32_t& dzeroCount);
    // Expands poles into a[0..poleCount] and zeros into b[0..zeroCount];
    // 0 when a polynomial would not fit the 8-entry arrays.
    static int32_t CalcTransCoeff(const CMPLX* poles, uint32_t poleCount, const CMPLX* zeros, uint32_t zeroCount,
                                  double* a, double* b);
    // c[0..n] = coefficients of the product of (z - root), c[0] for z^n.
    static void GetFuncCoeff(const CMPLX* roots, uint32_t n, CMPLX* coefficients);

    double gain = 0.0;
    uint32_t numPoles = 0;
    CMPLX poles[KELSR_DF_MAX_ORDER] = {};
    uint32_t numZeros = 0;
    CMPLX zeros[KELSR_DF_MAX_ORDER] = {};
};

// Digital filter parameters: y = gain * (b0*x + b1*x1 + b2*x2 - a1*y1 - a2*y2).
class KelSrDfDfltPara {
public:
    virtual ~KelSrDfDfltPara() {}

    // Band-pass between fLow and fHigh (Hz); equal edges give a pass-through.
    // 1, or 0 when the coefficient step fails.
    int32_t CreateBPF2(double fs, double fLow, double fHigh);

    double reserved = 0.0;
    double designGain = 0.0;
    uint32_t numZeros = 0;
    CMPLX zeros[KELSR_DF_MAX_ORDER] = {};
    uint32_t numPoles = 0;
    CMPLX poles[KELSR_DF_MAX_ORDER] = {};
    double gain = 1.0;
    uint32_t numDenominator = 0;
    double a[KELSR_DF_MAX_ORDER] = {};
    uint32_t numNumerator = 0;
    double b[KELSR_DF_MAX_ORDER] = {};
};
