/*
 * Computes small values for the momentum modules: clamped and wrapped floats, clipped colours,
 * sine values and cheap pseudo-random numbers. The two Auto functions each keep a counter between
 * calls, so their results depend on how often they were called before. The indexed random
 * functions give the same result for the same n.
 */
#include "utility/vuzurara/ack_mom_lib.h"

#include <cmath>
#include <new>

#include "spangle/nn/hy_spk_util.h"
#include "utility/vuzurara/ack_interpolation.h"

const uint8_t _ackEffRndTable[256] = {
    6, 128, 80, 27, 174, 56, 0, 132, 28, 150, 163, 182, 148, 23, 60, 73,
    196, 53, 92, 160, 50, 91, 112, 185, 78, 238, 147, 33, 219, 223, 124, 133,
    10, 129, 119, 225, 218, 213, 215, 76, 2, 61, 105, 211, 9, 101, 239, 127,
    26, 116, 206, 170, 104, 79, 88, 86, 240, 237, 74, 151, 115, 4, 207, 44,
    146, 178, 126, 210, 35, 34, 172, 90, 183, 253, 252, 13, 103, 161, 110, 212,
    43, 192, 15, 248, 5, 135, 106, 169, 95, 46, 66, 49, 195, 177, 131, 190,
    140, 221, 227, 217, 68, 226, 173, 159, 154, 14, 77, 52, 38, 82, 245, 11,
    137, 62, 220, 166, 214, 45, 130, 156, 71, 93, 242, 58, 158, 254, 141, 100,
    83, 21, 222, 108, 55, 181, 153, 16, 228, 18, 96, 201, 187, 189, 134, 144,
    186, 57, 203, 29, 114, 123, 193, 37, 244, 122, 251, 109, 236, 30, 229, 8,
    117, 199, 145, 136, 209, 99, 247, 235, 22, 164, 20, 224, 138, 87, 249, 198,
    69, 118, 149, 155, 102, 188, 39, 75, 31, 143, 12, 165, 51, 42, 67, 184,
    7, 63, 113, 208, 204, 191, 233, 17, 205, 94, 3, 24, 142, 250, 36, 89,
    125, 41, 81, 255, 231, 241, 70, 64, 176, 84, 157, 167, 25, 139, 234, 65,
    59, 200, 1, 168, 120, 216, 48, 72, 243, 98, 54, 197, 111, 47, 179, 121,
    246, 162, 202, 175, 152, 40, 180, 19, 230, 107, 85, 171, 194, 97, 232, 32,
};

unsigned _ackConvertBlendType(unsigned type) { return (type >= 4 && type <= 6) ? type : 3; }

void _ackVectorToRotation(SpRotation* r, float x, float y, float z) { SpkVectorToRotation(r, x, y, z); }

float _ackClampF32(float v, float lo, float hi, _ACK_CLAMP kind)
{
    if (kind == ACK_CLAMP_CLAMP)
        return v < lo ? lo : (hi < v ? hi : v);
    if (kind != ACK_CLAMP_WRAP)
        return v;
    // An empty range has nothing to wrap around (the remainder would be NaN).
    if (hi == lo)
        return lo;
    // The branches below rely on SpkMod keeping the sign of v - lo. With lo 0 and hi 10, v = 12
    // leaves 2 and gives 2, while v = -3 leaves -3 and gives 10 - 3 = 7.
    const float m = SpkMod(v - lo, hi - lo);
    if (v < lo)
        return hi + m;
    if (v > hi)
        return lo + m;
    return v;
}

namespace {

// A NaN fails both comparisons and comes back unchanged.
float _clip(float v, float lo, float hi) { return v > hi ? hi : (v < lo ? lo : v); }

}  // namespace

void _ackColorRealClipUnderZero(SpColorReal* c)
{
    c->r = _clip(c->r, 0.0f, 1.0f);
    c->g = _clip(c->g, 0.0f, 1.0f);
    c->b = _clip(c->b, 0.0f, 1.0f);
    c->a = _clip(c->a, 0.0f, 1.0f);
}

void _ackColorRealClip(SpColorReal* c)
{
    c->r = _clip(c->r, -1.0f, 1.0f);
    c->g = _clip(c->g, -1.0f, 1.0f);
    c->b = _clip(c->b, -1.0f, 1.0f);
    c->a = _clip(c->a, -1.0f, 1.0f);
}

float _ackSinValue(unsigned period, int phase, float amplitude, float offset, unsigned t)
{
    // With period 60 and t = 15 this is 983040 / 60 = 16384, a quarter turn, so phase 0 gives
    // amplitude + offset.
    const uint32_t turns = period ? (t * 65536u) / period : 0u;
    const int angle = static_cast<int>(turns + static_cast<uint32_t>(phase)) % 65536;
    return SpkSin(angle) * amplitude + offset;
}

int _ackGetEasyRndInteger(unsigned n) { return _ackEffRndTable[n & 255]; }

// Dividing by 256 and not 255 keeps the result below 1; the largest entry gives 255 / 256.
float _ackGetEasyRndFloat(unsigned n) { return static_cast<float>(_ackEffRndTable[n & 255]) / 256.0f; }

int _ackGetEasyRndIntegerAuto()
{
    static uint8_t counter = 0;
    // The 8-bit counter wraps from 255 to 0 by itself, so the index stays inside the table. All
    // callers share it, so one caller's draws shift the next one's.
    counter++;
    return _ackEffRndTable[counter];
}

float _ackGetEasyRndFloatAuto()
{
    static uint8_t counter = 0;
    counter++;
    return static_cast<float>(_ackEffRndTable[counter]) / 256.0f;
}

void _ackDebugDrawKBSpline(_ackInterpolationKBSpline* spline, float length, const SpMatrix*, unsigned n, unsigned)
{
    // At least two samples are needed because n - 1 divides below. A length of 30 with n = 4
    // samples 0, 10, 20 and 30.
    if (!spline || n < 2)
        return;
    SpVector* points = new (std::nothrow) SpVector[n];
    if (!points)
        return;
    const float step = length / static_cast<float>(n - 1);
    for (unsigned i = 0; i < n; i++)
        spline->GetPosition(points[i], step * static_cast<float>(i));
    delete[] points;
}
