/*
 * Handles 8-bit text, largely through the C library, and 16-bit text, through loops written here,
 * under the same function names. Case mapping, case-blind comparison and reversal respect the
 * two-byte characters of Shift-JIS in 8-bit text. The largest part is a printf-style formatter for
 * 16-bit text: it parses a specification, converts the argument into a small work buffer, then
 * lays out sign, prefix, padding and body into a bounded output. Floating-point values are first
 * rounded and scaled to one leading digit, so that their digits can be read off in turn.
 */
#include "system/iz_string.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "system/iz_stringcnv.h"

namespace {

typedef unsigned short U16;

// Characters of the work area one conversion may produce.
const int FORMAT_WORK_UNITS = 384;
// Digits taken from a value in fixed style, and after the point in exponent style.
const int FORMAT_VALUE_DIGITS = 16;
// One table entry; the positive text is the same entry without its "-".
const U16 INFINITY_TEXT[] = {'-', 'i', 'n', 'f', 'i', 'n', 'i', 't', 'y', 0};

// Where a 16-bit IzStringTok call with a null s goes on; null once no token is left. There is one
// for the whole program, so starting a second string drops the place in the first.
U16* _tokenPosition;

// The byte after a lead byte may equal an ASCII letter: in 0x83 0x41 the second byte is no 'A'.
// Callers therefore walk from the start of the string to tell the two apart.
bool _isSjisLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// The unsigned type keeps a char such as 0x83 at 131 instead of a negative number, so _nicmp
// orders by unsigned value.
template <typename T>
unsigned int _fold(T c) {
    unsigned int u = (unsigned int)(typename std::make_unsigned<T>::type)c;
    return (u >= 'A' && u <= 'Z') ? u + ('a' - 'A') : u;
}

template <typename T>
bool _inSet(T c, const T* set) {
    for (; *set; ++set)
        if (*set == c) return true;
    return false;
}

// Case-insensitive comparison over at most n units; in 8-bit text the byte
// after a Shift-JIS lead byte is compared as it is.
template <typename T>
int _nicmp(const T* a, const T* b, unsigned int n, bool sjis) {
    bool trail = false;
    for (unsigned int i = 0; i < n; ++i) {
        unsigned int ca = (typename std::make_unsigned<T>::type)a[i];
        unsigned int cb = (typename std::make_unsigned<T>::type)b[i];
        if (!trail) {
            ca = _fold(a[i]);
            cb = _fold(b[i]);
        }
        if (ca != cb) return int(ca) - int(cb);
        if (ca == 0) return 0;
        // Testing a alone is enough: both units just compared equal, and folding does not change a
        // lead byte. 0x83 0x41 and 0x83 0x61 thus differ by -32, while plain "A" and "a" match.
        trail = sjis && !trail && _isSjisLead((unsigned char)a[i]);
    }
    return 0;
}

// Maps letters in place, leaving the second byte of Shift-JIS characters alone.
template <typename T>
T* _mapCase(T* s, bool sjis, unsigned int from, unsigned int to) {
    for (T* p = s; *p; ++p) {
        unsigned int u = (typename std::make_unsigned<T>::type)*p;
        // The p[1] test keeps a lead byte at the very end of the string from carrying p past the
        // terminator.
        if (sjis && _isSjisLead((unsigned char)u) && p[1]) {
            ++p;
            continue;
        }
        if (u >= from && u < from + 26) *p = T(u - from + to);
    }
    return s;
}

template <typename T>
void _reverse(T* first, T* last) {
    while (first < last) {
        T t = *first;
        *first++ = *last;
        *last-- = t;
    }
}

template <typename T>
T* _nset(T* s, T c, unsigned int n) {
    for (unsigned int i = 0; i < n && s[i]; ++i) s[i] = c;
    return s;
}

// The formatter's output: at most size - 1 characters, then a terminator.
struct FormatOut {
    U16* buffer;
    unsigned int size;
    unsigned int count;

    void put(U16 c) {
        // One place is kept for the terminator. count grows only with stored characters: with size
        // 4, "abcdef" leaves "abc" and a count of 3.
        if (count + 1 < size) buffer[count++] = c;
    }
    void put(const U16* s, int n) {
        for (int i = 0; i < n; ++i) put(s[i]);
    }
    void fill(U16 c, int n) {
        for (int i = 0; i < n; ++i) put(c);
    }
};

// Work area for one conversion; excess characters are dropped.
struct Work {
    U16 u[FORMAT_WORK_UNITS];
    int n = 0;

    void put(U16 c) {
        if (n < FORMAT_WORK_UNITS) u[n++] = c;
    }
    void put(const U16* s) {
        for (; *s; ++s) put(*s);
    }
};

// One parsed specification. A precision of -1 means none was given, which differs from 0: a double
// then gets 6, and an integer 0 still prints its digit.
struct FieldFormat {
    bool space = false, alt = false, plus = false, left = false, zero = false;
    int width = 0;
    int precision = -1;
    bool half = false;
};

// Successive decimal digits of a value normalised into [1, 10).
struct DigitSource {
    double v;
    int left;

    U16 next() {
        if (left <= 0) return '0';
        --left;
        int d = int(v);
        if (d < 0) d = 0;
        if (d > 9) d = 9;
        // A remainder can fall just short of its digit, such as 2.999999999999999 for 3, and would
        // be cut to 2; the small addition lifts it over.
        v = (v - d) * 10.0 + 5e-15;
        return U16('0' + d);
    }
};

void _putExponent(Work& w, U16 letter, int exponent) {
    w.put(letter);
    w.put(exponent < 0 ? '-' : '+');
    U16 digits[16];
    IzStringCnvUtoa(unsigned(exponent < 0 ? -exponent : exponent), digits, 10);
    if (!digits[1]) w.put('0');
    w.put(digits);
}

// Fixed style with `decimals` digits after the point.
void _formatFixed(Work& w, double value, int decimals) {
    int sign;
    // The exponent is taken after rounding, so a carry brings its own integer digit: 9.996 with 2
    // decimals becomes 10.001, exponent 1, and prints "10.00".
    int exponent = _floatp10(&value, &sign, decimals);
    DigitSource src{value, FORMAT_VALUE_DIGITS};
    if (exponent >= 0) {
        for (int i = 0; i <= exponent; ++i) w.put(src.next());
    } else {
        w.put('0');
    }
    if (decimals > 0) w.put('.');
    // Below 1, the first -exponent - 1 places are zeros that the normalised value no longer holds.
    // 0.05 with 2 decimals has exponent -2: k = 1 writes '0', k = 2 takes the 5.
    for (int k = 1; k <= decimals && w.n < FORMAT_WORK_UNITS; ++k)
        w.put(exponent < 0 && k <= -exponent - 1 ? U16('0') : src.next());
}

// Exponent style mantissa with `decimals` digits after the point; returns
// the exponent for the caller to append.
int _formatMantissa(Work& w, double value, int decimals) {
    int sign;
    double probe = value;
    // -999 turns rounding off, so this pass only finds the magnitude, which the second needs to
    // round at the last mantissa digit. 12345 with 2 decimals has exponent 4, gets 50 added and
    // yields 1.23. The second exponent counts, as 9.996 becomes 1.00 with exponent 1.
    int exponent = _floatp10(&probe, &sign, -999);
    exponent = _floatp10(&value, &sign, decimals - exponent);
    DigitSource src{value, 1 + FORMAT_VALUE_DIGITS};
    w.put(src.next());
    if (decimals > 0) w.put('.');
    for (int k = 0; k < decimals && w.n < FORMAT_WORK_UNITS; ++k) w.put(src.next());
    return exponent;
}

// Drops trailing zeros of the fraction and a point left without digits.
void _stripFraction(Work& w) {
    bool point = false;
    for (int i = 0; i < w.n; ++i) point = point || w.u[i] == '.';
    // Without a point, zeros at the end belong to the number, as in "100". The exponent must be
    // appended after this call, or its zeros would be dropped.
    if (!point) return;
    while (w.n > 0 && w.u[w.n - 1] == '0') --w.n;
    if (w.n > 0 && w.u[w.n - 1] == '.') --w.n;
}

// Writes the digits of a double into w (without sign); returns false when
// the value is negative.
bool _formatDouble(Work& w, double value, U16 conv, int precision) {
    // w gets the magnitude only. The result is true for a value below 0, so the caller can set the
    // '-' ahead of zero padding: -2.5 with 'f' leaves "2.500000" and gives true.
    bool negative = value < 0;
    if (std::isnan(value)) {
        static const U16 nan[] = {'n', 'a', 'n', 0};
        w.put(nan);
        return false;
    }
    if (std::isinf(value)) {
        w.put(INFINITY_TEXT + 1);
        return negative;
    }
    int p = precision < 0 ? 6 : precision;
    if (conv == 'f') {
        _formatFixed(w, value, p);
    } else if (conv == 'e' || conv == 'E') {
        int exponent = _formatMantissa(w, value, p);
        _putExponent(w, conv, exponent);
    } else {
        int sign;
        double probe = value;
        int exponent = _floatp10(&probe, &sign, -999);
        // 1234.5 with the default 6 has exponent 3, is written with 2 decimals as "1234.50" and
        // stripped to "1234.5"; 0.00002 has exponent -5 and takes exponent style. The test for 0
        // keeps it fixed even when p is 0.
        if (value == 0 || (exponent >= -4 && exponent < p)) {
            int decimals = p - 1 - exponent;
            _formatFixed(w, value, decimals > 1 ? decimals : 1);
            _stripFraction(w);
        } else {
            exponent = _formatMantissa(w, value, p);
            _stripFraction(w);
            _putExponent(w, conv == 'g' ? 'e' : 'E', exponent);
        }
    }
    return negative;
}

// Lays out one converted item: sign, prefix, minimum digits, then the width.
void _emit(FormatOut& out, const FieldFormat& field, U16 sign, const U16* prefix, const U16* body, int bodyLen,
           int minDigits) {
    int prefixLen = 0;
    while (prefix && prefix[prefixLen]) ++prefixLen;
    // A minDigits of -1 adds nothing. Blanks go before the sign, zero padding after sign and
    // prefix, and left turns zero padding off: 42 with "%+06d" has total 3 and pad 3, giving
    // "+00042".
    int zeros = minDigits > bodyLen ? minDigits - bodyLen : 0;
    int total = (sign ? 1 : 0) + prefixLen + zeros + bodyLen;
    int pad = field.width > total ? field.width - total : 0;
    if (!field.left && !field.zero) out.fill(' ', pad);
    if (sign) out.put(sign);
    out.put(prefix, prefixLen);
    if (!field.left && field.zero) out.fill('0', pad);
    out.fill('0', zeros);
    out.put(body, bodyLen);
    if (field.left) out.fill(' ', pad);
}

U16 _signFor(const FieldFormat& field, bool negative) {
    if (negative) return '-';
    if (field.plus) return '+';
    if (field.space) return ' ';
    return 0;
}

// args is a reference so that the caller's list moves on too; otherwise the next conversion could
// read the same argument again.
void _formatInteger(FormatOut& out, const FieldFormat& field, U16 conv, va_list& args) {
    U16 digits[40];
    unsigned int value;
    if (conv == 'p') {
        value = unsigned(uintptr_t(va_arg(args, void*)));
    } else {
        value = va_arg(args, unsigned int);
    }
    if (conv == 'd' || conv == 'i') {
        // With h, 65535 becomes -1. The narrowed number goes back into value, so the test for 0
        // below sees what is printed.
        int v = field.half ? int(short(value)) : int(value);
        IzStringCnvItoa(v, digits, 10);
        value = unsigned(v);
    } else {
        if (field.half) value &= 0xFFFF;
        short base = conv == 'o' ? 8 : (conv == 'u' ? 10 : 16);
        IzStringCnvUtoa(value, digits, base);
        if (conv == 'X' || conv == 'p')
            for (U16* d = digits; *d; ++d)
                if (*d >= 'a' && *d <= 'f') *d = U16(*d - 'a' + 'A');
    }
    const U16* body = digits;
    // The minus is split off so that zeros can go between it and the digits: -5 with precision 3
    // gives "-005".
    bool negative = body[0] == '-';
    if (negative) ++body;
    int bodyLen = int(IzStringLen(body));
    int precision = field.precision;
    if (value == 0 && precision == 0) bodyLen = 0;
    U16 prefix[3] = {0, 0, 0};
    if (field.alt && value != 0) {
        // The octal mark is an extra minimum digit, not a prefix: 8 has the body "10", precision
        // becomes 3 and the output is "010".
        if (conv == 'o' && precision < bodyLen) precision = bodyLen + 1;
        if (conv == 'x' || conv == 'X') {
            prefix[0] = '0';
            prefix[1] = conv;
        }
    }
    _emit(out, field, _signFor(field, negative), prefix, body, bodyLen, precision);
}

}  // namespace

unsigned int IzStringLen(const char* s) { return unsigned(std::strlen(s)); }

unsigned int IzStringLen(const unsigned short* s) {
    const unsigned short* p = s;
    while (*p) ++p;
    return unsigned(p - s);
}

unsigned int IzStringSize(const char* s) { return IzStringLen(s) + 1; }

// In bytes with the terminator, where IzStringLen counts units without it: "abc" has length 3 and
// size 8.
unsigned int IzStringSize(const unsigned short* s) { return 2 * IzStringLen(s) + 2; }

char* IzStringCpy(char* dst, const char* src) { return std::strcpy(dst, src); }

unsigned short* IzStringCpy(unsigned short* dst, const unsigned short* src) {
    unsigned short* d = dst;
    while ((*d++ = *src++) != 0) {
    }
    return dst;
}

char* IzStringNCpy(char* dst, const char* src, unsigned int n) { return std::strncpy(dst, src, n); }

unsigned short* IzStringNCpy(unsigned short* dst, const unsigned short* src, unsigned int n) {
    unsigned int i = 0;
    // As with strncpy, a src of n or more units leaves dst without a terminator; a shorter one is
    // padded with zeros.
    for (; i < n && src[i]; ++i) dst[i] = src[i];
    for (; i < n; ++i) dst[i] = 0;
    return dst;
}

char* IzStringCat(char* dst, const char* src) { return std::strcat(dst, src); }

unsigned short* IzStringCat(unsigned short* dst, const unsigned short* src) {
    IzStringCpy(dst + IzStringLen(dst), src);
    return dst;
}

char* IzStringNCat(char* dst, const char* src, unsigned int n) { return std::strncat(dst, src, n); }

// n limits what is taken from src, not the room in dst, which must also hold its old text and the
// terminator.
unsigned short* IzStringNCat(unsigned short* dst, const unsigned short* src, unsigned int n) {
    unsigned short* d = dst + IzStringLen(dst);
    unsigned int i = 0;
    for (; i < n && src[i]; ++i) d[i] = src[i];
    d[i] = 0;
    return dst;
}

int IzStringCmp(const char* a, const char* b) {
    int r = std::strcmp(a, b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int IzStringCmp(const unsigned short* a, const unsigned short* b) {
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return int(*a) - int(*b);
}

int IzStringNCmp(const char* a, const char* b, unsigned int n) { return std::strncmp(a, b, n); }

int IzStringNCmp(const unsigned short* a, const unsigned short* b, unsigned int n) {
    for (unsigned int i = 0; i < n; ++i) {
        if (a[i] != b[i]) return int(a[i]) - int(b[i]);
        if (!a[i]) break;
    }
    return 0;
}

int IzStringICmp(const char* a, const char* b) { return _nicmp(a, b, 0xFFFFFFFFu, true); }

int IzStringICmp(const unsigned short* a, const unsigned short* b) {
    return _nicmp(a, b, 0xFFFFFFFFu, false);
}

int IzStringNICmp(const char* a, const char* b, unsigned int n) { return _nicmp(a, b, n, true); }

int IzStringNICmp(const unsigned short* a, const unsigned short* b, unsigned int n) {
    return _nicmp(a, b, n, false);
}

char* IzStringChr(const char* s, int c) { return const_cast<char*>(std::strchr(s, c)); }

unsigned short* IzStringChr(const unsigned short* s, unsigned short c) {
    for (;; ++s) {
        // Comparing before the end test lets a search for 0 find the terminator, as strchr does.
        if (*s == c) return const_cast<unsigned short*>(s);
        if (!*s) return nullptr;
    }
}

char* IzStringRChr(const char* s, int c) { return const_cast<char*>(std::strrchr(s, c)); }

unsigned short* IzStringRChr(const unsigned short* s, unsigned short c) {
    const unsigned short* p = s + IzStringLen(s);
    for (;; --p) {
        if (*p == c) return const_cast<unsigned short*>(p);
        if (p == s) return nullptr;
    }
}

char* IzStringStr(const char* s, const char* pattern) {
    return const_cast<char*>(std::strstr(s, pattern));
}

unsigned short* IzStringStr(const unsigned short* s, const unsigned short* pattern) {
    // An empty pattern gives null here, whereas strstr behind the 8-bit version returns s.
    if (!*s || !*pattern) return nullptr;
    unsigned int n = IzStringLen(pattern);
    for (; *s; ++s)
        if (IzStringNCmp(s, pattern, n) == 0) return const_cast<unsigned short*>(s);
    return nullptr;
}

unsigned int IzStringSpn(const char* s, const char* set) { return unsigned(std::strspn(s, set)); }

unsigned int IzStringSpn(const unsigned short* s, const unsigned short* set) {
    unsigned int n = 0;
    while (s[n] && _inSet(s[n], set)) ++n;
    return n;
}

unsigned int IzStringCSpn(const char* s, const char* set) { return unsigned(std::strcspn(s, set)); }

unsigned int IzStringCSpn(const unsigned short* s, const unsigned short* set) {
    unsigned int n = 0;
    while (s[n] && !_inSet(s[n], set)) ++n;
    return n;
}

char* IzStringSpnp(const char* s, const char* set) {
    s += IzStringSpn(s, set);
    return *s ? const_cast<char*>(s) : nullptr;
}

unsigned short* IzStringSpnp(const unsigned short* s, const unsigned short* set) {
    s += IzStringSpn(s, set);
    return *s ? const_cast<unsigned short*>(s) : nullptr;
}

char* IzStringPBrk(const char* s, const char* set) { return const_cast<char*>(std::strpbrk(s, set)); }

unsigned short* IzStringPBrk(const unsigned short* s, const unsigned short* set) {
    s += IzStringCSpn(s, set);
    return *s ? const_cast<unsigned short*>(s) : nullptr;
}

char* IzStringTok(char* s, const char* delimiters) { return std::strtok(s, delimiters); }

unsigned short* IzStringTok(unsigned short* s, const unsigned short* delimiters) {
    // A non-null s starts a new string, which is cut up in place. "a,,b" split at ',' gives "a",
    // then "b" with the second comma skipped, then null; empty tokens are not returned.
    if (s) _tokenPosition = s;
    if (!_tokenPosition) return nullptr;
    unsigned short* token = _tokenPosition + IzStringSpn(_tokenPosition, delimiters);
    if (!*token) {
        _tokenPosition = nullptr;
        return nullptr;
    }
    unsigned short* end = token + IzStringCSpn(token, delimiters);
    if (*end) {
        *end = 0;
        _tokenPosition = end + 1;
    } else {
        // Staying on the terminator makes the next call find nothing and return null instead of
        // reading past the string.
        _tokenPosition = end;
    }
    return token;
}

char* IzStringUpr(char* s) { return _mapCase(s, true, 'a', 'A'); }

unsigned short* IzStringUpr(unsigned short* s) { return _mapCase(s, false, 'a', 'A'); }

char* IzStringLwr(char* s) { return _mapCase(s, true, 'A', 'a'); }

unsigned short* IzStringLwr(unsigned short* s) { return _mapCase(s, false, 'A', 'a'); }

char* IzStringRev(char* s) {
    // Swap each double-byte character's bytes first so the whole reversal
    // puts them back in order.
    unsigned int n = IzStringLen(s);
    for (unsigned int i = 0; i < n; ++i) {
        if (_isSjisLead((unsigned char)s[i]) && i + 1 < n) {
            _reverse(s + i, s + i + 1);
            // The lead byte now sits at i + 1 and must not start another character. 'A' 0x83 0x41
            // becomes 'A' 0x41 0x83 and, reversed as a whole, 0x83 0x41 'A'.
            ++i;
        }
    }
    if (n) _reverse(s, s + n - 1);
    return s;
}

unsigned short* IzStringRev(unsigned short* s) {
    unsigned int n = IzStringLen(s);
    if (n) _reverse(s, s + n - 1);
    return s;
}

char* IzStringSet(char* s, int c) { return _nset(s, char(c), 0xFFFFFFFFu); }

unsigned short* IzStringSet(unsigned short* s, unsigned short c) { return _nset(s, c, 0xFFFFFFFFu); }

char* IzStringNSet(char* s, int c, unsigned int n) { return _nset(s, char(c), n); }

unsigned short* IzStringNSet(unsigned short* s, unsigned short c, unsigned int n) {
    return _nset(s, c, n);
}

int IzStringFormatV(char* buffer, unsigned int size, const char* format, va_list args) {
    if (!buffer || !size || !format) return 0;
    // vsnprintf returns the length the full text needs, which can exceed size; the 16-bit version
    // returns the characters stored.
    return std::vsnprintf(buffer, size, format, args);
}

int IzStringFormat(char* buffer, unsigned int size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = IzStringFormatV(buffer, size, format, args);
    va_end(args);
    return n;
}

int IzStringFormatV(unsigned short* buffer, unsigned int size, const unsigned short* format,
                    va_list args) {
    if (!buffer || !size || !format) return 0;
    va_list ap;
    // The copy is also a true va_list to pass by reference; where that type is an array, the
    // parameter args is only a pointer.
    va_copy(ap, args);
    FormatOut out{buffer, size, 0};
    const U16* f = format;
    while (*f) {
        if (*f != '%') {
            out.put(*f++);
            continue;
        }
        ++f;
        FieldFormat field;
        for (;; ++f) {
            if (*f == ' ')
                field.space = true;
            else if (*f == '#')
                field.alt = true;
            else if (*f == '+')
                field.plus = true;
            else if (*f == '-')
                field.left = true;
            else if (*f == '0')
                field.zero = true;
            else
                break;
        }
        if (*f == '*') {
            field.width = va_arg(ap, int);
            // A negative width argument means left alignment. The lowest int has no positive
            // counterpart, so it counts as width 0.
            if (field.width < 0) {
                field.left = true;
                field.width = field.width == -2147483647 - 1 ? 0 : -field.width;
            }
            ++f;
        } else {
            while (*f >= '0' && *f <= '9') {
                // The limit caps the width at 999999, so a long run of digits cannot overflow the
                // int, yet is still consumed.
                if (field.width < 100000) field.width = field.width * 10 + (*f - '0');
                ++f;
            }
        }
        if (*f == '.') {
            ++f;
            field.precision = 0;
            if (*f == '*') {
                field.precision = va_arg(ap, int);
                if (field.precision < 0) field.precision = -1;
                ++f;
            } else {
                while (*f >= '0' && *f <= '9') {
                    if (field.precision < 100000) field.precision = field.precision * 10 + (*f - '0');
                    ++f;
                }
            }
        }
        if (*f == 'h') {
            field.half = true;
            ++f;
        } else if (*f == 'l') {
            ++f;
        }
        U16 conv = *f;
        // The format ended inside a specification, which is dropped: "50%" prints "50".
        if (!conv) break;
        ++f;
        switch (conv) {
        case 'd':
        case 'i':
        case 'u':
        case 'o':
        case 'x':
        case 'X':
        case 'p':
            _formatInteger(out, field, conv, ap);
            break;
        case 'c': {
            U16 c = U16(va_arg(ap, int) & 0xFF);
            FieldFormat plain = field;
            // Text is padded with blanks even when the 0 flag is given.
            plain.zero = false;
            _emit(out, plain, 0, nullptr, &c, 1, 0);
            break;
        }
        case 's': {
            // The argument is 16-bit text. Precision is an upper limit here: "%.3s" prints "abc"
            // from "abcdef".
            const U16* s = va_arg(ap, const U16*);
            static const U16 nullText[] = {'(', 'n', 'u', 'l', 'l', ')', 0};
            if (!s) s = nullText;
            int n = 0;
            while (s[n] && (field.precision < 0 || n < field.precision)) ++n;
            FieldFormat plain = field;
            plain.zero = false;
            _emit(out, plain, 0, nullptr, s, n, 0);
            break;
        }
        case 'f':
        case 'e':
        case 'E':
        case 'g':
        case 'G': {
            Work w;
            bool negative = _formatDouble(w, va_arg(ap, double), conv, field.precision);
            _emit(out, field, _signFor(field, negative), nullptr, w.u, w.n, 0);
            break;
        }
        case 'n':
            *va_arg(ap, int*) = int(out.count);
            break;
        default:
            // Also serves "%%". An unknown letter is printed itself and takes no argument.
            out.put(conv);
            break;
        }
    }
    va_end(ap);
    // count is at most size - 1, so the terminator fits even when text was cut.
    out.buffer[out.count] = 0;
    return int(out.count);
}

int IzStringFormat(unsigned short* buffer, unsigned int size, const unsigned short* format, ...) {
    va_list args;
    va_start(args, format);
    int n = IzStringFormatV(buffer, size, format, args);
    va_end(args);
    return n;
}

// Replaces *value by its magnitude scaled into [1, 10) and returns the power of ten taken out; for
// 0, infinity and NaN the value stays and 0 is returned. digits is the decimal place to round at,
// negative left of the point; outside -309 to 308 nothing is rounded.
int _floatp10(double* value, int* sign, int digits) {
    static const int LADDER_DECADES[9] = {256, 128, 64, 32, 16, 8, 4, 2, 1};
    static const double LADDER[9] = {1e256, 1e128, 1e64, 1e32, 1e16, 1e8, 1e4, 1e2, 1e1};
    static const double BELOW[9] = {1e-255, 1e-127, 1e-63, 1e-31, 1e-15, 1e-7, 1e-3, 1e-1, 1e0};
    double v = *value;
    *sign = v < 0 ? -1 : 1;
    if (v == 0 || !std::isfinite(v)) return 0;
    if (v < 0) v = -v;
    if (digits >= -309 && digits <= 308) {
        // Adds half a unit of the last wanted place, 0.005 for digits 2, because later digits are
        // simply cut off. A sum that overflows is discarded.
        double rounded = v + 5.0 * std::pow(10.0, double(-digits - 1));
        if (std::isfinite(rounded)) v = rounded;
    }
    int exponent = 0;
    // The steps halve, so one use of each is enough: 3e300 takes 256, 32, 8 and 4.
    if (v >= 10.0) {
        for (int i = 0; i < 9; ++i) {
            if (v >= LADDER[i]) {
                v /= LADDER[i];
                exponent += LADDER_DECADES[i];
            }
        }
    } else if (v < 1.0) {
        for (int i = 0; i < 9; ++i) {
            // The limit is ten times the reciprocal of the step, so the product stays below about
            // 10. 0.05 is under 1e-1 and becomes 5 with exponent -2.
            if (v < BELOW[i]) {
                v *= LADDER[i];
                exponent -= LADDER_DECADES[i];
            }
        }
    }
    // The ladder's products are inexact; settle the last step by hand.
    for (int i = 0; i < 4 && v >= 10.0; ++i) {
        v /= 10.0;
        ++exponent;
    }
    for (int i = 0; i < 4 && v < 1.0; ++i) {
        v *= 10.0;
        --exponent;
    }
    *value = v;
    return exponent;
}

int IzStringSkipBOM(const void* data, unsigned int size) { return IzStringCheckSJIS_UTF(data, size) ? 2 : 0; }

int IzStringCheckSJIS_UTF(const void* data, unsigned int size) {
    if (!data || size < 2) return 0;
    const unsigned char* b = static_cast<const unsigned char*>(data);
    // Built from single bytes, so data needs no alignment. FF FE gives 0xFEFF and FE FF gives
    // 0xFFFE, the UTF-16 byte order mark in either order.
    unsigned int unit = unsigned(b[0]) | unsigned(b[1]) << 8;
    return unit == 0xFEFF || unit == 0xFFFE ? 1 : 0;
}

int IzStringCheckUTFEndian(const void* data, unsigned int size) { return -1; }
