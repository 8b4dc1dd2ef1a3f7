// Scalar math and random numbers of the render-state layer.
#include "graphics/kf_varn/kf_math.h"

#include "graphics/kf_varn/kf_context.h"

#include "model/Math/Math/nnmath.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

// Supplies random numbers, trigonometry, rounding, logarithms, byte and memory helpers, and the
// start, finish and wait-handler entry points of the render-state system. Integer and float draws
// advance separate seeds, so using one does not disturb the other, and each draw depends on those
// before it. Forward angle functions convert to radians and call the standard library, apart from
// KfCot and KfSinCos, which use the model library. Inverse angle forms run the radian form and
// pass its result through _kfRadianToAngle.
static uint64_t s_kfSeedI;
static uint64_t s_kfSeedF;
static uint32_t s_kfVsyncWaitCount = 1;
static int s_kfFrameStart;
static KfSystemCallback s_kfSystemCallback;
// The status record of the render-state system: nothing fills it.
static uint32_t s_kfSystemStatus[16];

// One step of the shared generator: seed = seed x 6364136223846793005 + 1;
// the draw is the high word masked to 31 bits.
static uint32_t _kfRandomStep(uint64_t* seed)
{
    *seed = *seed * 0x5851F42D4C957F2DULL + 1;
    // The high word is used because the low bits of such a generator repeat with short periods.
    // From seed 0 the first step leaves seed 1 and draws 0; the second draws 0x5851F42D.
    return static_cast<uint32_t>(*seed >> 32) & 0x7FFFFFFFu;
}

// Returns the seed being replaced, so a caller can put it back later and resume the same integer
// sequence.
uint64_t KfRandomSeedI(uint64_t seed)
{
    const uint64_t old = s_kfSeedI;
    s_kfSeedI = seed;
    return old;
}

uint64_t KfRandomSeed(uint64_t seed)
{
    const uint64_t old = s_kfSeedF;
    s_kfSeedF = seed;
    return old;
}

// Seeds the float generator and rand together and leaves the integer generator alone. It returns
// the new seed, not the old one as KfRandomSeed does.
uint32_t KfEasyRandomSeed(uint32_t seed)
{
    s_kfSeedF = seed;
    srand(seed);
    return seed;
}

// Gives 0 to n - 1; n must not be 0, since the remainder would divide by zero.
uint32_t KfRandomI(uint32_t n)
{
    return _kfRandomStep(&s_kfSeedI) % n;
}

float KfRandom(float max)
{
    const float r = static_cast<float>(_kfRandomStep(&s_kfSeedF));
    // The bit pattern is 2^-31, which scales the draw to the range 0 to max. The end value can
    // occur, because draws close to 2^31 round up to 2^31 when converted to float.
    return (r * max) * std::bit_cast<float>(0x30000000u);
}

float KfEasyRandom(float max)
{
    // The remainder runs from 0 to 29999, so dividing by 29999 makes both 0 and max reachable.
    return static_cast<float>(rand() % 30000) * max / 29999.0f;
}

void KfInitMath()
{
    s_kfSeedI = 0;
    s_kfSeedF = 0;
    srand(0);
}

int _kfRadianToAngle(float r)
{
    const float a = r * NN_RADIAN_TO_ANGLE;
    // The negated range test also catches NaN, which fails both comparisons; casting such values
    // to int would be undefined. One radian passes and gives 10430.
    if (!(a > -2147483648.0f && a < 2147483648.0f))
        return INT32_MIN;
    return static_cast<int>(a);
}

float _kfAngleToRadian(int angle)
{
    return static_cast<float>(angle) * NN_ANGLE_TO_RADIAN;
}

float KfSin(int angle) { return std::sin(_kfAngleToRadian(angle)); }
float KfCos(int angle) { return std::cos(_kfAngleToRadian(angle)); }
float KfTan(int angle) { return std::tan(_kfAngleToRadian(angle)); }
// No float equals a quarter turn exactly, so angle 16384 gives a huge finite value here, whereas
// KfCosec(0) divides by zero and gives infinity.
float KfSec(int angle) { return 1.0f / std::cos(_kfAngleToRadian(angle)); }
float KfCosec(int angle) { return 1.0f / std::sin(_kfAngleToRadian(angle)); }

float KfCot(int angle)
{
    float s, c;
    nnSinCos(angle, &s, &c);
    return c / s;
}

void KfSinCos(float* s, float* c, int angle)
{
    nnSinCos(angle, s, c);
}

// Hyperbolic functions have no period, so angles a full turn apart give different results, unlike
// in KfSin.
float KfSinh(int angle) { return std::sinh(_kfAngleToRadian(angle)); }
float KfCosh(int angle) { return std::cosh(_kfAngleToRadian(angle)); }
float KfTanh(int angle) { return std::tanh(_kfAngleToRadian(angle)); }
float KfSech(int angle) { return 1.0f / std::cosh(_kfAngleToRadian(angle)); }
float KfCosech(int angle) { return 1.0f / std::sinh(_kfAngleToRadian(angle)); }
float KfCoth(int angle) { return 1.0f / std::tanh(_kfAngleToRadian(angle)); }

float KfSinM(float r) { return std::sin(r); }
float KfCosM(float r) { return std::cos(r); }
float KfSecM(float r) { return 1.0f / std::cos(r); }
float KfCosecM(float r) { return 1.0f / std::sin(r); }
float KfSinhM(float r) { return std::sinh(r); }
float KfCoshM(float r) { return std::cosh(r); }
float KfTanhM(float r) { return std::tanh(r); }
float KfSechM(float r) { return 1.0f / std::cosh(r); }
float KfCosechM(float r) { return 1.0f / std::sinh(r); }
float KfCothM(float r) { return 1.0f / std::tanh(r); }

float KfArcSinM(float x) { return std::asin(x); }
float KfArcCosM(float x) { return std::acos(x); }
float KfArcTanM(float x) { return std::atan(x); }
float KfArcTan2M(float y, float x)
{
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}
// An x between -1 and 1 puts the reciprocal outside the domain of asin and gives NaN; KfArcSecM
// does the same with acos.
float KfArcCosecM(float x) { return std::asin(1.0f / x); }
float KfArcSecM(float x) { return std::acos(1.0f / x); }
// The result jumps at 0: a small positive x gives nearly pi/2, a small negative x nearly -pi/2.
float KfArcCotM(float x) { return std::atan(1.0f / x); }
float KfArcSinhM(float x)
{
    return static_cast<float>(std::log(static_cast<double>(std::sqrt(x * x + 1.0f) + x)));
}
float KfArcCoshM(float x)
{
    // x = 1 gives 0; x = 0.5 gives NaN, from the root of a negative number.
    return static_cast<float>(std::log(static_cast<double>(std::sqrt(x * x - 1.0f) + x)));
}
// The denominator is x - 1 (not 1 - x): |x| < 1 takes the logarithm of a
// negative number and gives NaN, as callers of this layer have always seen.
float KfArcTanhM(float x)
{
    return static_cast<float>(0.5 * std::log(static_cast<double>((1.0f + x) / (x - 1.0f))));
}

// Input outside the domain becomes NaN in the radian form and comes back as INT32_MIN, as for
// KfArcSin(2.0f).
int KfArcSin(float x) { return _kfRadianToAngle(KfArcSinM(x)); }
int KfArcCos(float x) { return _kfRadianToAngle(KfArcCosM(x)); }
int KfArcTan(float x) { return _kfRadianToAngle(KfArcTanM(x)); }
int KfArcTan2(float y, float x) { return _kfRadianToAngle(KfArcTan2M(y, x)); }
int KfArcCosec(float x) { return _kfRadianToAngle(KfArcCosecM(x)); }
int KfArcSec(float x) { return _kfRadianToAngle(KfArcSecM(x)); }
int KfArcCot(float x) { return _kfRadianToAngle(KfArcCotM(x)); }
int KfArcSinh(float x) { return _kfRadianToAngle(KfArcSinhM(x)); }
int KfArcCosh(float x) { return _kfRadianToAngle(KfArcCoshM(x)); }
int KfArcTanh(float x) { return _kfRadianToAngle(KfArcTanhM(x)); }

static constexpr float kTwoPow23 = 8388608.0f;

// Rounds to the nearest integer by adding and subtracting 2^23 with the sign
// of x; callers guarantee |x| < 2^23.
static float _kfRoundNearest(float x)
{
    const float big = x >= 0.0f ? kTwoPow23 : -kTwoPow23;
    // The addition pushes the fraction bits out, rounding ties to even, and the subtraction
    // recovers the integer: 2.7 becomes 8388611, then 3. If the compiler may regroup float sums,
    // the two steps can cancel and return x.
    return (x + big) - big;
}

float KfFloor(float x)
{
    // Floats this large are already whole; the negated test also returns NaN and infinities
    // unchanged.
    if (!(std::fabs(x) < kTwoPow23))
        return x;
    float r = _kfRoundNearest(x);
    // Nearest rounding can overshoot: 2.7 gives 3 and steps back to 2, while -2.7 gives -3 and
    // stays.
    if (r > x)
        r -= 1.0f;
    return r;
}

float KfCeil(float x)
{
    if (!(std::fabs(x) < kTwoPow23))
        return x;
    float r = _kfRoundNearest(x);
    if (r < x)
        r += 1.0f;
    return r;
}

// Keeps the sign of x: -2.75 gives -0.75.
float KfFraction(float x) { return x - std::trunc(x); }
// Rounds away from zero, -2.3 to -3, while KfRoundOff rounds toward zero, -2.7 to -2.
float KfRoundUp(float x) { return x >= 0.0f ? KfCeil(x) : -KfCeil(-x); }
float KfRoundOff(float x) { return x >= 0.0f ? KfFloor(x) : -KfFloor(-x); }
// The result takes the sign of a: KfMod(-5, 3) is -2. A b of 0 gives NaN.
float KfMod(float a, float b) { return std::fmod(a, b); }

float KfExp(float x) { return std::exp(x); }
float KfLog(float x) { return std::log(x); }
float KfLog10(float x) { return std::log10(x); }
float KfLog2(float x) { return std::log(x) / std::log(2.0f); }
float KfPow(float base, float exponent) { return std::pow(base, exponent); }
float KfHypot(float a, float b)
{
    return static_cast<float>(std::hypot(static_cast<double>(a), static_cast<double>(b)));
}
float KfSqrt(float x) { return std::sqrt(x); }
float KfInvertSqrt(float x) { return 1.0f / std::sqrt(x); }
float KfAbs(float x) { return std::bit_cast<float>(std::bit_cast<uint32_t>(x) & 0x7FFFFFFFu); }

void KfSwapEndian16(uint16_t* dst, const uint16_t* src)
{
    // Reading the source before the write lets dst and src be the same address.
    const uint16_t v = *src;
    *dst = static_cast<uint16_t>((v >> 8) | (v << 8));
}

void KfSwapEndian32(uint32_t* dst, const uint32_t* src)
{
    *dst = __builtin_bswap32(*src);
}

// A count of 0 or less touches nothing.
void KfMemClear(void* p, int bytes)
{
    // A negative count cast to size_t would become a huge length.
    if (bytes > 0)
        std::memset(p, 0, static_cast<size_t>(bytes));
}

void KfMemCopy(void* dst, const void* src, int bytes)
{
    if (bytes > 0)
        std::memcpy(dst, src, static_cast<size_t>(bytes));
}

// Counts are in 4-byte units, and count * 4 must fit in an int.
void KfMemClear4(void* p, int count) { KfMemClear(p, count * 4); }
void KfMemCopy4(void* dst, const void* src, int count) { KfMemCopy(dst, src, count * 4); }
void KfMemClear16(void* p, int count) { KfMemClear(p, count * 16); }
void KfMemCopy16(void* dst, const void* src, int count) { KfMemCopy(dst, src, count * 16); }

int KfInitSystem()
{
    KfInitContext();
    return 1;
}

void KfFinishSystem() { KfFinishContext(); }

// Hands out the live record, so a handler is installed by writing into it; KfVSyncWait reads it on
// each call.
KfSystemCallback* _kfGetSystemCallback() { return &s_kfSystemCallback; }
void* _kfGetSystemStatus() { return s_kfSystemStatus; }

void KfVSyncWait()
{
    if (s_kfSystemCallback.vsyncWait)
        s_kfSystemCallback.vsyncWait(1, s_kfSystemStatus);
}

uint32_t KfGetVsyncWaitCount() { return s_kfVsyncWaitCount; }
void KfSetVsyncWaitCount(uint32_t count) { s_kfVsyncWaitCount = count; }
void KfUserFrameSync() { s_kfFrameStart = 0; }
int KfGetVSyncCount() { return 0; }
void _default_eor_callback(int, void*) {}
void _default_vsync_callback(int, void*) {}
