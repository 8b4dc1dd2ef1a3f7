// Plain functions the momentum modules share: clamping, colour clipping,
// direction to rotation, a sine helper, the blend kinds of the kit's primitive
// drawing and a cheap random source read from a fixed 256-entry table.
#pragma once

#include <cstdint>

#include "spangle/nn/hy_spk_math.h"

class _ackInterpolationKBSpline;

enum _ACK_CLAMP : int { ACK_CLAMP_NONE = 0, ACK_CLAMP_CLAMP = 1, ACK_CLAMP_WRAP = 2 };

// The table "effrndtable.0": a fixed permutation of 0 to 255.
extern const uint8_t _ackEffRndTable[256];

// 4, 5 or 6 as given; 3 for any other value.
unsigned _ackConvertBlendType(unsigned type);
// The rotation that turns +Z toward (x, y, z); z angle 0.
void _ackVectorToRotation(SpRotation* r, float x, float y, float z);
// Kind 1 clamps into [lo, hi]; kind 2 wraps around the range; others pass v.
float _ackClampF32(float v, float lo, float hi, _ACK_CLAMP kind);
// Each channel into [0, 1].
void _ackColorRealClipUnderZero(SpColorReal* c);
// Each channel into [-1, 1].
void _ackColorRealClip(SpColorReal* c);
// sin of (t x 65536 / period + phase) turns, times amplitude, plus offset; a
// period of 0 holds the angle at phase.
float _ackSinValue(unsigned period, int phase, float amplitude, float offset, unsigned t);
// Entry n & 255 of the table, and that / 256.
int _ackGetEasyRndInteger(unsigned n);
float _ackGetEasyRndFloat(unsigned n);
// Each keeps its own counter, which steps before it reads: entries 1, 2, ... 255, 0, 1 ...
int _ackGetEasyRndIntegerAuto();
float _ackGetEasyRndFloatAuto();
// Samples n >= 2 positions along the spline over [0, length] and discards
// them; there is nothing to see.
void _ackDebugDrawKBSpline(_ackInterpolationKBSpline* spline, float length, const SpMatrix* m, unsigned n,
                           unsigned colour);
