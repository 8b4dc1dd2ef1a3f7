// Arithmetic and memory helpers of the movie player.
#include "middleware/movie/uty.h"

#include <cstdint>
#include <cstring>

// Does integer scaling without losing the wide middle product, and fills or copies memory by words
// or bytes. Times are compared as fractions by cross-multiplying in 64 bits, so a/b <= c/d is
// decided without division; b and d must be positive for that to hold. The scaling calls return a
// limit value instead of dividing by zero.
int UTY_CmpTime(int a, int b, int c, int d) {
    return (int64_t)a * d <= (int64_t)c * b ? 1 : 0;
}

static int _utyDivZero(int a, int b) {
    // The exclusive or is negative just when the signs differ, so -3 and 5 give the minimum. Zero
    // counts as positive.
    return (a ^ b) >= 0 ? INT32_MAX : INT32_MIN;
}

int UTY_MulDiv(int a, int b, int c) {
    if (c == 0)
        return _utyDivZero(a, b);
    // The quotient is cut towards zero: 7 * 3 / 2 gives 10 and -7 * 3 / 2 gives -10.
    return (int)((int64_t)a * b / c);
}

int UTY_MulAbDivC(int a, int b, int c) {
    return UTY_MulDiv(a, b, c);
}

static uint64_t _utyAbs64(int64_t v) {
    // Negating after the conversion to unsigned also works for the smallest 64-bit value, which
    // has no positive signed counterpart.
    return v < 0 ? 0 - (uint64_t)v : (uint64_t)v;
}

int UTY_MulDivRound(int a, int b, int c) {
    if (c == 0)
        return _utyDivZero(a, b);
    // Adding half the divisor to the magnitudes rounds halves away from zero: 7 * 3 / 2 gives 22 /
    // 2 = 11, and -7 gives -11 once the sign is put back.
    uint64_t q = (_utyAbs64(a) * _utyAbs64(b) + _utyAbs64(c) / 2) / _utyAbs64(c);
    bool negative = ((a < 0) + (b < 0) + (c < 0)) & 1;
    return (int)(uint32_t)(negative ? 0 - q : q);
}

long long UTY_MulDivRound64(long long a, long long b, long long c) {
    if (c == 0)
        return (a ^ b) >= 0 ? INT64_MAX : INT64_MIN;
    // Here the product has only 64 bits to live in, so the two magnitudes multiplied, plus half
    // the divisor, must fit in them.
    uint64_t q = (_utyAbs64(a) * _utyAbs64(b) + _utyAbs64(c) / 2) / _utyAbs64(c);
    bool negative = ((a < 0) + (b < 0) + (c < 0)) & 1;
    return (long long)(negative ? 0 - q : q);
}

// The count n is in 32-bit words, not bytes, and zero or less writes nothing. The destination must
// be aligned for 32-bit access.
void UTY_MemsetDword(void* dst, unsigned int value, int n) {
    uint32_t* p = (uint32_t*)dst;
    for (int i = n - 1; i >= 0; i--)
        p[i] = value;
}

// Copies n 32-bit words in ascending order; either side may be only byte
// aligned (tables of 16-bit entries are copied through here).
void UTY_MemcpyDword(void* dst, const void* src, int n) {
    uint8_t* d = (uint8_t*)dst;
    const uint8_t* s = (const uint8_t*)src;
    for (int i = 0; i < n; i++) {
        uint32_t w;
        // Passing each word through a local with memcpy is what allows unaligned addresses.
        memcpy(&w, s + 4 * i, 4);
        memcpy(d + 4 * i, &w, 4);
    }
}

// memcpy itself must not see null pointers, even for an empty copy.
static void* _memCopy(void* dst, const void* src, size_t len) {
    if (len != 0)
        memcpy(dst, src, len);
    return dst;
}

// All eight names do the same plain byte copy: the number in a name adds no alignment or length
// rule, and the two areas must not overlap.
void* MEM_Copy(void* dst, const void* src, size_t len) { return _memCopy(dst, src, len); }
void* MEM_Copy4(void* dst, const void* src, size_t len) { return _memCopy(dst, src, len); }
void* MEM_Copy8(void* dst, const void* src, size_t len) { return _memCopy(dst, src, len); }
void* MEM_Copy32(void* dst, const void* src, size_t len) { return _memCopy(dst, src, len); }
void* MEM_CopySq(void* dst, const void* src, size_t len) { return _memCopy(dst, src, len); }
void* MEM_CopySq4(void* dst, const void* src, size_t len) { return _memCopy(dst, src, len); }
void* MEM_CopySq8(void* dst, const void* src, size_t len) { return _memCopy(dst, src, len); }
void* MEM_CopySq32(void* dst, const void* src, size_t len) { return _memCopy(dst, src, len); }
