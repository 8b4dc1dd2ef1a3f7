// Arithmetic and memory helpers shared by the movie player and the MPEG
// decoders: time comparison, multiply-then-divide, word fills and copies.
#pragma once
#include <cstddef>

// 1 when a/b is not later than c/d (a*d <= c*b in 64 bits), else 0.
int UTY_CmpTime(int a, int b, int c, int d);

// (a*b)/c with a 64-bit product, truncated toward zero. A divisor of 0 gives
// 0x7FFFFFFF when a and b have the same sign, else 0x80000000.
int UTY_MulDiv(int a, int b, int c);
int UTY_MulAbDivC(int a, int b, int c);
// (a*b)/c rounded half away from zero; a divisor of 0 saturates as UTY_MulDiv.
int UTY_MulDivRound(int a, int b, int c);
// The same on 64-bit values; the product wraps modulo 2^64.
long long UTY_MulDivRound64(long long a, long long b, long long c);

// Stores value into n consecutive 32-bit words; n <= 0 writes nothing.
void UTY_MemsetDword(void* dst, unsigned int value, int n);
// Copies n 32-bit words forwards; n <= 0 copies nothing.
void UTY_MemcpyDword(void* dst, const void* src, int n);

// Byte copies; the alignment and sequential variants all behave as memcpy.
void* MEM_Copy(void* dst, const void* src, size_t len);
void* MEM_Copy4(void* dst, const void* src, size_t len);
void* MEM_Copy8(void* dst, const void* src, size_t len);
void* MEM_Copy32(void* dst, const void* src, size_t len);
void* MEM_CopySq(void* dst, const void* src, size_t len);
void* MEM_CopySq4(void* dst, const void* src, size_t len);
void* MEM_CopySq8(void* dst, const void* src, size_t len);
void* MEM_CopySq32(void* dst, const void* src, size_t len);
