// Sine, cosine and square roots of the model library.
#include "model/Math/Math/nnmath.h"

#include <cmath>

// Sine and cosine by octant: the angle is taken relative to the nearest
// quarter turn, so both polynomials only ever see [-pi/4, pi/4].
void nnSinCos(int angle, float* s, float* c)
{
    const int32_t u = static_cast<int32_t>(static_cast<uint32_t>(angle) & 0xFFFFu);
    int32_t base;
    switch (u & 0xE000) {
    case 0x0000: base = 0x0000; break;
    case 0x2000:
    case 0x4000: base = 0x4000; break;
    case 0x6000:
    case 0x8000: base = 0x8000; break;
    case 0xA000:
    case 0xC000: base = 0xC000; break;
    default: base = 0x10000; break;
    }
    const float b = static_cast<float>(u - base) * NN_ANGLE_TO_RADIAN;
    const float q = b * b;
    const float ps = b * (1.0f + q * (-1.0f / 6.0f + q / 120.0f));
    const float pc = 1.0f + q * (-0.5f + q * (1.0f / 24.0f - q / 720.0f));
    switch (base) {
    case 0x4000: *s = pc; *c = -ps; break;
    case 0x8000: *s = -ps; *c = -pc; break;
    case 0xC000: *s = -pc; *c = ps; break;
    default: *s = ps; *c = pc; break;
    }
}

float nnSin(int angle)
{
    float s, c;
    nnSinCos(angle, &s, &c);
    return s;
}

float nnCos(int angle)
{
    float s, c;
    nnSinCos(angle, &s, &c);
    return c;
}

// The result carries the sign of x, so a slightly negative rounding error
// never produces a NaN.
float nnSqrt(float x)
{
    return x >= 0.0f ? std::sqrt(x) : -std::sqrt(-x);
}

float nnInvertSqrt(float x)
{
    return static_cast<float>(1.0 / std::sqrt(static_cast<double>(x)));
}
