/*
 * Converts 16-bit text to and from integers and floats, rewrites new lines in 8-bit and 16-bit
 * text, and decodes backslash escapes. Number parsing reads through TextCursor, whose peek gives 0
 * at the limit, so one test ends a loop at the limit or the terminator. Float output splits the
 * float's bits into an integer and a fraction in Big160, so its digits are exact and cut, not
 * rounded. No state is kept between calls; results go to buffers that the caller must size
 * beforehand.
 */
#include "system/iz_stringcnv.h"

#include <cstdint>
#include <cstring>

namespace {

const unsigned int NO_LIMIT = 0xFFFFFFFFu;
const unsigned short CR = 13;
const unsigned short LF = 10;

// Exponents beyond this many decades take every float to zero or infinity, so
// longer loops change nothing.
const int ATOF_EXPONENT_CAP = 100;

struct EscapeRow {
    unsigned short letter;
    unsigned short value;
};

const EscapeRow ESCAPE_TABLE[10] = {
    {'a', 7}, {'b', 8}, {'f', 12}, {'n', 10}, {'r', 13},
    {'t', 9}, {'v', 11}, {'"', '"'}, {'\'', '\''}, {'\\', '\\'},
};

bool _isSpace(unsigned short c) { return c == ' ' || (c >= 9 && c <= 13); }

// Value of a digit character (0-9, A-Z, a-z as 0-35), or 99 for any other.
int _digitValue(unsigned short c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    // 99 is above every valid base, so a caller tests for a digit and against the base in one
    // comparison. Both letter cases count alike: "ff" and "FF" are 255 in base 16.
    return 99;
}

bool _baseValid(short base) { return base >= 2 && base <= 36; }

// Cursor over a text that counts units against a limit and never passes the
// terminator.
struct TextCursor {
    const unsigned short* s;
    unsigned int left;

    // At the limit this gives 0 without reading memory. 0 is no digit, sign or space, so scanning
    // loops end on it; next() is called only after a non-zero peek.
    unsigned short peek() const { return left ? *s : 0; }
    void next() {
        ++s;
        --left;
    }
    void skipSpace() {
        while (*s && _isSpace(*s)) ++s;
    }
    // Consumes a "+" or "-"; returns true for "-".
    bool readSign() {
        unsigned short c = peek();
        if (c == '-' || c == '+') {
            next();
            return c == '-';
        }
        return false;
    }
};

// Unsigned number of 160 bits, least significant word first: room for a
// float's integer part (below 2^128) and its fraction bits times ten.
struct Big160 {
    uint32_t w[5];

    void set(uint32_t v) {
        std::memset(w, 0, sizeof(w));
        w[0] = v;
    }
    bool isZero() const {
        for (uint32_t x : w)
            if (x) return false;
        return true;
    }
    // The top bit of each word becomes the low bit of the next. The largest float shifts its 24
    // bits by 104 and so fills 128 bits.
    void shiftLeft(int bits) {
        while (bits-- > 0) {
            uint32_t carry = 0;
            for (uint32_t& x : w) {
                uint32_t top = x >> 31;
                x = (x << 1) | carry;
                carry = top;
            }
        }
    }
    // Keeps the low `bits` bits.
    void mask(int bits) {
        // For 40 bits, w[0] stays, w[1] keeps its low 8 bits and the rest become zero. Full words
        // are skipped, as a shift by 32 would be undefined.
        for (int i = 0; i < 5; ++i) {
            int lo = i * 32;
            if (bits <= lo)
                w[i] = 0;
            else if (bits < lo + 32)
                w[i] &= (uint32_t(1) << (bits - lo)) - 1;
        }
    }
    // The value shifted right by `bits`, assumed to fit 32 bits.
    uint32_t bitsAbove(int bits) const {
        int word = bits / 32, off = bits % 32;
        if (word >= 5) return 0;
        // Two neighbouring words are joined so that a value lying across both comes out in one
        // shift.
        uint64_t v = w[word];
        if (word + 1 < 5) v |= uint64_t(w[word + 1]) << 32;
        return uint32_t(v >> off);
    }
    void mulSmall(uint32_t m) {
        uint64_t carry = 0;
        for (uint32_t& x : w) {
            uint64_t v = uint64_t(x) * m + carry;
            x = uint32_t(v);
            carry = v >> 32;
        }
    }
    uint32_t divSmall(uint32_t d) {
        uint64_t rem = 0;
        // Long division from the top word down. The remainder stays below d, so each partial
        // quotient fits 32 bits; for d = 10 the final remainder is the lowest decimal digit.
        for (int i = 4; i >= 0; --i) {
            uint64_t v = (rem << 32) | w[i];
            w[i] = uint32_t(v / d);
            rem = v % d;
        }
        return uint32_t(rem);
    }
};

template <typename T>
unsigned int _newLineCount(unsigned int* counts, const T* s, unsigned int length) {
    if (!counts) return 0;
    for (int i = 0; i < IZ_STRING_NEWLINE_COUNT_NUM; ++i) counts[i] = 0;
    if (!s || length == 0) return 0;
    for (unsigned int i = 0; i <= length && s[i]; ++i) {
        // The pair is tested first, or it would count as a lone CR and a lone LF. The i < length
        // test keeps the look-ahead within position length.
        if (s[i] == T(CR) && i < length && s[i + 1] == T(LF)) {
            ++counts[IZ_STRING_NEWLINE_COUNT_CRLF];
            ++i;
        } else if (s[i] == T(CR)) {
            ++counts[IZ_STRING_NEWLINE_COUNT_CR];
        } else if (s[i] == T(LF)) {
            ++counts[IZ_STRING_NEWLINE_COUNT_LF];
        } else {
            continue;
        }
        ++counts[IZ_STRING_NEWLINE_COUNT_ALL];
    }
    return 1;
}

// The one conversion loop behind both the size query (dst null) and the
// conversion, so the two always agree. Returns bytes.
template <typename T>
unsigned int _newLineConvert(T* dst, int code, const T* s, unsigned int length) {
    if (!s || length == 0 || code < 0 || code >= IZ_STRING_TRAIT_RETURN_CODE_MAX) return 0;
    unsigned int units = 0;
    // Counts even when nothing is stored, which is what the size query relies on.
    auto put = [&](T c) {
        if (dst) dst[units] = c;
        ++units;
    };
    // With length 4, a CR LF b converted to LF gives a, LF, b and the terminator: 4 bytes of 8-bit
    // text or 8 of 16-bit. The terminator is copied only if the scan meets it.
    for (unsigned int i = 0; i <= length; ++i) {
        T c = s[i];
        if (c == 0) {
            put(0);
            break;
        }
        if (c != T(CR) && c != T(LF)) {
            put(c);
            continue;
        }
        if (c == T(CR) && i < length && s[i + 1] == T(LF)) ++i;
        if (code == IZ_STRING_TRAIT_RETURN_CODE_CR) {
            put(T(CR));
        } else if (code == IZ_STRING_TRAIT_RETURN_CODE_LF) {
            put(T(LF));
        } else {
            put(T(CR));
            put(T(LF));
        }
    }
    return units * unsigned(sizeof(T));
}

}  // namespace

unsigned short* IzStringCnvUtoa(unsigned int value, unsigned short* out, short base) {
    if (!out || !_baseValid(base)) return nullptr;
    unsigned short digits[33];
    int n = 0;
    // Digits come out lowest first and are reversed below: 26 in base 16 yields 'a', '1', then
    // "1a". Testing at the end gives 0 its one digit.
    do {
        unsigned int d = value % unsigned(base);
        digits[n++] = (unsigned short)(d < 10 ? '0' + d : 'a' + d - 10);
        value /= unsigned(base);
    } while (value);
    for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
    out[n] = 0;
    return out;
}

unsigned short* IzStringCnvItoa(int value, unsigned short* out, short base) {
    if (!out || !_baseValid(base)) return nullptr;
    if (base == 10 && value < 0) {
        out[0] = '-';
        // Unsigned negation also covers the lowest int, whose magnitude 2147483648 does not fit an
        // int.
        IzStringCnvUtoa(0u - unsigned(value), out + 1, base);
        return out;
    }
    return IzStringCnvUtoa(unsigned(value), out, base);
}

int IzStringCnvAtoiN(const unsigned short* s, unsigned int n, short base) {
    if (!s || n == 0 || !_baseValid(base)) return 0;
    TextCursor cur{s, n};
    cur.skipSpace();
    // The sign uses up one unit of the limit: "-12" with n = 2 gives -1.
    bool negative = cur.readSign();
    unsigned int result = 0;
    for (;;) {
        int d = _digitValue(cur.peek());
        if (d >= base) break;
        result = result * unsigned(base) + unsigned(d);
        cur.next();
    }
    return int(negative ? 0u - result : result);
}

int IzStringCnvAtoi(const unsigned short* s, short base) { return IzStringCnvAtoiN(s, NO_LIMIT, base); }

float IzStringCnvAtofN(const unsigned short* s, unsigned int n) {
    if (!s || n == 0) return 0.0f;
    TextCursor cur{s, n};
    cur.skipSpace();
    bool negative = cur.readSign();
    float value = 0.0f;
    while (cur.peek() >= '0' && cur.peek() <= '9') {
        value = value * 10.0f + float(cur.peek() - '0');
        cur.next();
    }
    if (cur.peek() == '.') {
        cur.next();
        float weight = 0.1f;
        while (cur.peek() >= '0' && cur.peek() <= '9') {
            value += float(cur.peek() - '0') * weight;
            weight *= 0.1f;
            cur.next();
        }
        if (cur.peek() == 'e' || cur.peek() == 'E') {
            cur.next();
            while (cur.peek() && _isSpace(cur.peek())) cur.next();
            bool expNegative = cur.readSign();
            int exponent = 0;
            while (cur.peek() >= '0' && cur.peek() <= '9') {
                // Growth stops once the cap is reached, at 999 at most, so a long exponent cannot
                // overflow. Its remaining digits are still consumed.
                if (exponent < ATOF_EXPONENT_CAP) exponent = exponent * 10 + (cur.peek() - '0');
                cur.next();
            }
            if (exponent > ATOF_EXPONENT_CAP) exponent = ATOF_EXPONENT_CAP;
            if (expNegative) {
                while (exponent-- > 0) value *= 0.1f;
            } else {
                // Eight decades at a time: exponent 10 takes one factor of 1e8 and two of 10.
                for (; exponent >= 8; exponent -= 8) value *= 1e8f;
                while (exponent-- > 0) value *= 10.0f;
            }
        }
    }
    return negative ? -value : value;
}

float IzStringCnvAtof(const unsigned short* s) { return IzStringCnvAtofN(s, NO_LIMIT); }

unsigned short* IzStringCnvFtoa(float value, unsigned short maxChars, unsigned short* out) {
    if (!out || maxChars == 0) return nullptr;
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    unsigned int left = maxChars;
    unsigned int pos = 0;
    // Does not check for room itself. Callers test left first, except for the first character,
    // which fits because maxChars is not 0.
    auto put = [&](unsigned short c) {
        out[pos++] = c;
        --left;
    };

    int biased = int((bits >> 23) & 0xFF);
    uint32_t mantissa = bits & 0x7FFFFF;
    // Both zeros end here, so negative zero is written without its sign.
    if (biased == 0 && mantissa == 0) {
        put('0');
        if (left) put('.');
        if (left) put('0');
        out[pos] = 0;
        return out;
    }
    if (biased == 255) {
        const char* text = mantissa ? "nan" : (bits >> 31) ? "-infinity" : "infinity";
        for (; *text && left; ++text) put((unsigned short)*text);
        out[pos] = 0;
        return out;
    }
    if (bits >> 31) put('-');
    // Subnormal values share the scale of biased exponent 1 but have no implied leading bit; the
    // others get theirs here.
    if (biased == 0)
        biased = 1;
    else
        mantissa |= 0x800000;

    // value = mantissa / 2^shift
    int shift = 150 - biased;
    // For 2.5 the mantissa is 0xA00000 and shift is 22, so the integer is 2 and the fraction
    // 0x200000. Ten times that, shifted right by 22, gives the digit 5 and leaves nothing.
    Big160 integer, fraction;
    integer.set(mantissa);
    fraction.set(0);
    if (shift <= 0) {
        integer.shiftLeft(-shift);
    } else {
        fraction.set(mantissa);
        fraction.mask(shift);
        // A shift of 32 or more would be undefined; a 24-bit mantissa has no integer part there
        // anyway.
        integer.set(shift < 32 ? mantissa >> shift : 0);
    }

    unsigned short digits[40];
    int numDigits = 0;
    do {
        digits[numDigits++] = (unsigned short)('0' + integer.divSmall(10));
    } while (!integer.isZero());
    // Highest digit first. When room runs out the low digits are dropped, so 1234 with two
    // characters reads "12".
    for (int i = numDigits - 1; i >= 0 && left; --i) put(digits[i]);
    if (left) {
        put('.');
        // First place after the point. Trimming stops one past it, which keeps the zero in "3.0".
        unsigned int point = pos;
        while (left) {
            fraction.mulSmall(10);
            put((unsigned short)('0' + (shift > 0 ? fraction.bitsAbove(shift) : 0)));
            // Removes the digit just written, so the next product stays below 10 x 2^shift, at
            // most 153 bits.
            if (shift > 0) fraction.mask(shift);
        }
        while (pos > point + 1 && out[pos - 1] == '0') --pos;
    }
    out[pos] = 0;
    return out;
}

void IzStringCnvNewLineCount(unsigned int* counts, const char* s, unsigned int length) {
    _newLineCount(counts, s, length);
}

void IzStringCnvNewLineCount(unsigned int* counts, const unsigned short* s, unsigned int length) {
    _newLineCount(counts, s, length);
}

unsigned int IzStringCnvNewLineGetSize(int code, const char* s, unsigned int length) {
    return _newLineConvert<char>(nullptr, code, s, length);
}

unsigned int IzStringCnvNewLineGetSize(int code, const unsigned short* s, unsigned int length) {
    return _newLineConvert<unsigned short>(nullptr, code, s, length);
}

unsigned int IzStringCnvNewLineConvert(char* dst, int code, const char* s, unsigned int length) {
    // A null dst has to be refused here, because the shared loop would take it as a size query.
    return dst ? _newLineConvert(dst, code, s, length) : 0;
}

unsigned int IzStringCnvNewLineConvert(unsigned short* dst, int code, const unsigned short* s,
                                       unsigned int length) {
    return dst ? _newLineConvert(dst, code, s, length) : 0;
}

unsigned int IzStringCnvEscSeq(unsigned short* dst, const unsigned short* s, unsigned int length,
                               const unsigned short** errorAt) {
    if (errorAt) *errorAt = nullptr;
    unsigned int count = 0;
    auto put = [&](unsigned short c) {
        if (dst) dst[count] = c;
        ++count;
    };
    for (unsigned int i = 0; s && i < length && s[i];) {
        if (s[i] != '\\') {
            put(s[i++]);
            continue;
        }
        if (i + 1 >= length || s[i + 1] == 0) {
            if (errorAt) *errorAt = s + i;
            break;
        }
        const EscapeRow* row = nullptr;
        for (const EscapeRow& r : ESCAPE_TABLE) {
            if (r.letter == s[i + 1]) {
                row = &r;
                break;
            }
        }
        if (row) {
            put(row->value);
        } else if (errorAt) {
            *errorAt = s + i + 1;
            break;
        }
        // Backslash and letter are passed together, so the second backslash of a pair does not
        // start another escape.
        i += 2;
    }
    // dst needs room for one unit more than the count returned.
    if (dst) dst[count] = 0;
    return count;
}

unsigned int IzStringCnvEscSeq(unsigned short* dst, const unsigned short* s,
                               const unsigned short** errorAt) {
    return IzStringCnvEscSeq(dst, s, NO_LIMIT, errorAt);
}
