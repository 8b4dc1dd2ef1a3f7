// The scene kit's scalar functions: trigonometry on 16-bit-turn angles,
// rounding, random draws over rand(), byte order, memory copies, small
// geometry helpers, the fog setters and the kit's two print functions.
#pragma once

#include "spangle/nn/hy_spk_math.h"

// The model library's table-free sine and cosine of the low 16 bits.
float SpkSin(int a);
float SpkCos(int a);
void SpkSinCos(float* s, float* c, int a);
float SpkTan(int a);
// Angles in turn units, truncated toward zero.
int SpkArcCos(float x);
int SpkArcTan(float x);
int SpkArcTan2(float y, float x);
float SpkArcTan2M(float y, float x);
// Radians with the sine of a, folded into [-pi/2, pi/2].
float _Ang2ClampPai(int a);

float SpkSqrt(float x);
float SpkPow(float x, float y);
float SpkAbs(float x);
// Remainder truncated toward zero, with the sign of a; b = 0 gives NaN.
float SpkMod(float a, float b);
float SpkFloor(float x);
// x minus its integer part toward zero.
float SpkFraction(float x);
// Rounded toward zero.
float SpkRoundOff(float x);

// Each draws one rand() value. SpkRandomI: 0 to n - 1; n = 0 gives 0.
unsigned SpkRandomI(unsigned n);
// a + SpkRandomI(trunc(b - a)), truncated; b - a below 1 gives trunc(a).
int SpkRandomRangeI(float a, float b);
// x k / 100 for k = 1 to 99, or x / 2: never 0 nor x.
float SpkRandom(float x);
float SpkRandomRange(float a, float b);

unsigned short SpkMemSwapOrder16(unsigned short v);
unsigned SpkMemSwapOrder32(unsigned v);
unsigned short SpkMemUnifyValue16(unsigned short v);
unsigned SpkMemUnifyValue32(unsigned v);
void SpkMemSet(void* p, unsigned char v, unsigned n);
// n counts 16-bit elements.
void SpkMemSet16(void* p, unsigned short v, unsigned n);
// n counts 32-bit elements.
void SpkMemSet32(void* p, unsigned v, unsigned n);
// Overlap-safe byte copy.
void SpkMemCopy(void* d, const void* s, unsigned n);
// n counts bytes: n / 2 elements are copied, overlap-safe.
void SpkMemCopy16(void* d, const void* s, unsigned n);

// (b - a) x (c - a), not normalised; n.w unchanged.
void SpkCollisionGetPlaneNormal2(SpVector* n, const SpVector* a, const SpVector* b, const SpVector* c);
float SpkCollisionDistanceP2P(const SpVector* a, const SpVector* b);
// d = a - b (b null: d - a) and d.w = 0.
void SpkPointToVector(SpVector* d, const SpVector* a, const SpVector* b);

// Linear fog from |start| to |end|; GL takes the range when the switch goes on.
void SpkFogSetRange(float start, float end);
void SpkFogSetColor(SpColorReal* c);
void SpkFogSetSwitch(unsigned on);

// Both format into a 68-byte buffer; longer text is cut at 67 characters.
inline constexpr unsigned SPK_PRINT_BUFFER_SIZE = 68;
// Queued as model-library debug text at the character cell.
void SpkPrint(int column, int row, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
// To standard error, no prefix, no added newline.
void SpkLogPrint(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
