/*
 * Gives the scene kit its scalar layer: thin wrappers over the C maths library, rand(), the memory
 * routines and the model library's sine, fog and print calls. Integer angles count 65536 to the
 * turn. The random functions pair one rand() draw with a pure mapping of the drawn number, so a
 * call consumes one value whatever its arguments. Both print functions format through one bounded
 * helper before handing the text on.
 */
#include "spangle/nn/hy_spk_util.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/Fog/nnfog.h"
#include "model/Print/nnprint.h"

namespace {

// Magnitudes from 2^23 up have no fractional bits.
constexpr float _kIntegralLimit = 8388608.0f;

constexpr float _kPi = 3.14159265358979f;

}  // namespace

float SpkSin(int a) { return nnSin(a); }
float SpkCos(int a) { return nnCos(a); }
void SpkSinCos(float* s, float* c, int a) { nnSinCos(a, s, c); }

float SpkTan(int a)
{
    const float r = static_cast<float>(a) * SPK_ANGLE_TO_RADIAN;
    return static_cast<float>(std::tan(static_cast<double>(r)));
}

int SpkArcCos(float x) { return _SpkRadianToAngle(std::acos(x)); }
int SpkArcTan(float x) { return _SpkRadianToAngle(std::atan(x)); }
int SpkArcTan2(float y, float x) { return _SpkRadianToAngle(SpkArcTan2M(y, x)); }

// Takes the quadrant from the signs of both arguments, so the result spans -pi to pi: y = 1, x =
// -1 gives 3 pi / 4, where the arctangent of y / x would give -pi / 4.
float SpkArcTan2M(float y, float x)
{
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

float _Ang2ClampPai(int a)
{
    const unsigned u = static_cast<unsigned>(a) & 0xFFFFu;
    const float r = static_cast<float>(u) * SPK_ANGLE_TO_RADIAN;
    // The top two of the 16 bits are the quadrant. The middle two are mirrored about pi / 2, which
    // keeps the sine: 0x6000 (3 pi / 4) gives pi / 4 and 0xA000 (5 pi / 4) gives -pi / 4. The last
    // one drops a full turn: 0xE000 gives -pi / 4.
    switch (u >> 14) {
    case 0:
        return r;
    case 1:
    case 2:
        return _kPi - r;
    default:
        return r - 2.0f * _kPi;
    }
}

float SpkSqrt(float x) { return std::sqrt(x); }
float SpkPow(float x, float y) { return std::pow(x, y); }
float SpkAbs(float x) { return std::fabs(x); }

float SpkMod(float a, float b)
{
    // The remainder is exact, so double precision gives the extended-precision result.
    return static_cast<float>(std::fmod(static_cast<double>(a), static_cast<double>(b)));
}

float SpkFloor(float x)
{
    // Written as a negated less-than so that NaN, which fails every comparison, also comes back
    // unchanged.
    if (!(std::fabs(x) < _kIntegralLimit))
        return x;
    return std::floor(x);
}

float SpkRoundOff(float x)
{
    if (!(std::fabs(x) < _kIntegralLimit))
        return x;
    return std::trunc(x);
}

float SpkFraction(float x)
{
    // Infinities and NaN end here too and give 0; subtracting an infinity from itself would give
    // NaN.
    if (!(std::fabs(x) < _kIntegralLimit))
        return 0.0f;
    return x - std::trunc(x);
}

namespace {

// n = 0 would divide by zero; it gives 0 (the draw is still taken).
unsigned _randomIndex(int r, unsigned n)
{
    if (n == 0)
        return 0;
    const float v = static_cast<float>(r % 30000) * static_cast<float>(n) / 29999.0f;
    // The largest remainder, 29999, makes v equal to n, and the modulo wraps it to 0: with n = 4,
    // 15000 gives 2 and 29999 gives 4, so 0.
    return static_cast<unsigned>(v) % n;
}

float _randomPart(int r, float x)
{
    const float k = static_cast<float>(r % 100 + 1);
    float v = (k / 100.0f) * x;
    // Only k = 100 reaches x itself, and it is halved: x = 10 gives 5, x = -8 gives -4. The
    // comparison turns round for negative x because the parts then approach x from above.
    if ((x >= 0.0f && v >= x) || (x < 0.0f && v <= x))
        v *= 0.5f;
    return v;
}

}  // namespace

unsigned SpkRandomI(unsigned n) { return _randomIndex(std::rand(), n); }

int SpkRandomRangeI(float a, float b)
{
    // The span is truncated before the draw and the sum after it: a = 2.5, b = 6 gives n = 3, k
    // from 0 to 2, and results 2 to 4.
    const unsigned n = static_cast<unsigned>(static_cast<int>(b - a));
    const unsigned k = _randomIndex(std::rand(), n);
    return static_cast<int>(static_cast<float>(k) + a);
}

float SpkRandom(float x) { return _randomPart(std::rand(), x); }

float SpkRandomRange(float a, float b) { return _randomPart(std::rand(), b - a) + a; }

unsigned short SpkMemSwapOrder16(unsigned short v) { return static_cast<unsigned short>((v >> 8) | (v << 8)); }

unsigned SpkMemSwapOrder32(unsigned v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

unsigned short SpkMemUnifyValue16(unsigned short v) { return SpkMemSwapOrder16(v); }
unsigned SpkMemUnifyValue32(unsigned v) { return SpkMemSwapOrder32(v); }

void SpkMemSet(void* p, unsigned char v, unsigned n) { std::memset(p, v, n); }

void SpkMemSet16(void* p, unsigned short v, unsigned n)
{
    // Copying each element as bytes lets p have any alignment; the buffer must hold 2 n bytes.
    unsigned char* d = static_cast<unsigned char*>(p);
    for (unsigned i = 0; i < n; i++)
        std::memcpy(d + 2 * i, &v, 2);
}

void SpkMemSet32(void* p, unsigned v, unsigned n)
{
    unsigned char* d = static_cast<unsigned char*>(p);
    for (unsigned i = 0; i < n; i++)
        std::memcpy(d + 4 * i, &v, 4);
}

void SpkMemCopy(void* d, const void* s, unsigned n)
{
    if (d == s || n == 0)
        return;
    std::memmove(d, s, n);
}

void SpkMemCopy16(void* d, const void* s, unsigned n) { SpkMemCopy(d, s, n & ~1u); }

void SpkCollisionGetPlaneNormal2(SpVector* n, const SpVector* a, const SpVector* b, const SpVector* c)
{
    // The edges are taken before n is written, so n may be one of the three points. Swapping b and
    // c reverses the normal.
    SpVector ab, ac;
    SpkVectorSub(&ab, b, a);
    SpkVectorSub(&ac, c, a);
    SpkVectorOuterProduct(n, &ab, &ac);
}

float SpkCollisionDistanceP2P(const SpVector* a, const SpVector* b)
{
    SpVector d;
    SpkVectorSub(&d, a, b);
    return SpkVectorGetScalar(&d);
}

void SpkPointToVector(SpVector* d, const SpVector* a, const SpVector* b)
{
    SpkVectorSub(d, a, b);
    // Set after the subtraction so that a matrix's translation does not act on the direction.
    d->w = 0.0f;
}

void SpkFogSetRange(float start, float end) { nnSetFogLinearGL(std::fabs(start), std::fabs(end)); }
void SpkFogSetColor(SpColorReal* c) { nnSetFogColor(c->r, c->g, c->b); }
void SpkFogSetSwitch(unsigned on) { nnPutFogSwitchGL(static_cast<int>(on)); }

namespace {

// Formats into the kit's fixed buffer; longer text is cut, never overflowed.
void _formatText(char (&text)[SPK_PRINT_BUFFER_SIZE], const char* fmt, va_list ap)
{
    // The array reference keeps sizeof at the whole buffer size, where a plain pointer parameter
    // would give the size of a pointer.
    std::vsnprintf(text, sizeof(text), fmt, ap);
}

}  // namespace

void SpkPrint(int column, int row, const char* fmt, ...)
{
    char text[SPK_PRINT_BUFFER_SIZE];
    va_list ap;
    va_start(ap, fmt);
    _formatText(text, fmt, ap);
    va_end(ap);
    // The text is queued as it stands: a '%' in it is not formatted again.
    nnPrintC(column, row, text);
}

void SpkLogPrint(const char* fmt, ...)
{
    char text[SPK_PRINT_BUFFER_SIZE];
    va_list ap;
    va_start(ap, fmt);
    _formatText(text, fmt, ap);
    va_end(ap);
    // Written with fputs so that a '%' left in the finished text is not read as a format.
    std::fputs(text, stderr);
}
