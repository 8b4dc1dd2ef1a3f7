// Scalar math of the render-state layer: the game's two random generators,
// trigonometry on 16-bit-turn angles and radians, rounding, powers, memory and
// byte-order helpers.
#pragma once

#include <cstdint>

// Random numbers: two 64-bit linear congruential generators (one for integer
// draws, one for float draws) and the standard library's rand.
uint64_t KfRandomSeedI(uint64_t seed);
uint64_t KfRandomSeed(uint64_t seed);
uint32_t KfEasyRandomSeed(uint32_t seed);
uint32_t KfRandomI(uint32_t n);
float KfRandom(float max);
float KfEasyRandom(float max);
void KfInitMath();

// Trigonometry of 16-bit-turn angles (65536 = one turn).
float KfSin(int angle);
float KfCos(int angle);
float KfTan(int angle);
float KfSec(int angle);
float KfCosec(int angle);
float KfCot(int angle);
void KfSinCos(float* s, float* c, int angle);
float KfSinh(int angle);
float KfCosh(int angle);
float KfTanh(int angle);
float KfSech(int angle);
float KfCosech(int angle);
float KfCoth(int angle);

// The same on radians.
float KfSinM(float r);
float KfCosM(float r);
float KfSecM(float r);
float KfCosecM(float r);
float KfSinhM(float r);
float KfCoshM(float r);
float KfTanhM(float r);
float KfSechM(float r);
float KfCosechM(float r);
float KfCothM(float r);

// Inverse functions: angle forms return 16-bit turns truncated toward zero
// (a NaN or out-of-range result gives 0x80000000); M forms return radians.
int KfArcSin(float x);
int KfArcCos(float x);
int KfArcTan(float x);
int KfArcTan2(float y, float x);
int KfArcCosec(float x);
int KfArcSec(float x);
int KfArcCot(float x);
int KfArcSinh(float x);
int KfArcCosh(float x);
int KfArcTanh(float x);
float KfArcSinM(float x);
float KfArcCosM(float x);
float KfArcTanM(float x);
float KfArcTan2M(float y, float x);
float KfArcCosecM(float x);
float KfArcSecM(float x);
float KfArcCotM(float x);
float KfArcSinhM(float x);
float KfArcCoshM(float x);
float KfArcTanhM(float x);

// Radians to a 16-bit-turn angle: r x 10430.378 truncated toward zero; NaN
// and values outside the 32-bit range give 0x80000000.
int _kfRadianToAngle(float r);
// A 16-bit-turn angle in radians: angle x 9.58738e-5.
float _kfAngleToRadian(int angle);

// Rounding and remainders.
float KfFloor(float x);
float KfCeil(float x);
float KfFraction(float x);
float KfRoundUp(float x);
float KfRoundOff(float x);
float KfMod(float a, float b);

// Powers, logarithms and roots.
float KfExp(float x);
float KfLog(float x);
float KfLog10(float x);
float KfLog2(float x);
float KfPow(float base, float exponent);
float KfHypot(float a, float b);
float KfSqrt(float x);
float KfInvertSqrt(float x);
float KfAbs(float x);

// Memory and byte order.
void KfSwapEndian16(uint16_t* dst, const uint16_t* src);
void KfSwapEndian32(uint32_t* dst, const uint32_t* src);
void KfMemClear(void* p, int bytes);
void KfMemCopy(void* dst, const void* src, int bytes);
void KfMemClear4(void* p, int count);
void KfMemCopy4(void* dst, const void* src, int count);
void KfMemClear16(void* p, int count);
void KfMemCopy16(void* dst, const void* src, int count);

// Start and finish of the render-state system: the render-state context.
int KfInitSystem();
void KfFinishSystem();

// The render-state system's handlers; the wait handler runs from KfVSyncWait.
typedef void (*KfSystemHandler)(int reason, void* status);
struct KfSystemCallback {
    KfSystemHandler vsyncWait;
    KfSystemHandler endOfRender;
};
// The handler record (both null at start) and the status record handed to them.
KfSystemCallback* _kfGetSystemCallback();
void* _kfGetSystemStatus();
// Calls the wait handler with (1, status record) when one is set.
void KfVSyncWait();

// Frame pacing values of the render-state system.
uint32_t KfGetVsyncWaitCount();
void KfSetVsyncWaitCount(uint32_t count);
void KfUserFrameSync();
int KfGetVSyncCount();
void _default_eor_callback(int reason, void* status);
void _default_vsync_callback(int reason, void* status);
