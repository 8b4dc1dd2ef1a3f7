/*
 * Checks the conversions between 16-bit text and numbers, the new line conversions in both
 * character widths and the expansion of backslash escapes. Expected results sit mostly in tables:
 * a loop turns each row's ASCII text into a Text16, calls the conversion and compares the value,
 * or the narrowed text, with the row. The helpers at the top own the output buffers, so a
 * number-to-text check is a single call.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "system/iz_stringcnv.h"
#include "tests/system/iz_text16.h"

namespace {

std::string Utoa(unsigned value, short base) {
    unsigned short out[40];
    return Narrow(IzStringCnvUtoa(value, out, base));
}

std::string Itoa(int value, short base) {
    unsigned short out[40];
    return Narrow(IzStringCnvItoa(value, out, base));
}

std::string Ftoa(float value, unsigned short maxChars) {
    unsigned short out[80];
    // The buffer starts with no zeros in it, so a terminator the conversion failed to write shows
    // as trailing question marks in the narrowed text.
    std::fill(out, out + 80, 0x7777);
    unsigned short* r = IzStringCnvFtoa(value, maxChars, out);
    std::string text = Narrow(r);
    EXPECT_LE(text.size(), maxChars) << value;
    return text;
}

TEST(IzStringCnv, IntegersToTextInEveryBase) {
    EXPECT_EQ("ff", Utoa(255, 16));
    EXPECT_EQ("0", Utoa(0, 2));
    EXPECT_EQ("11111111111111111111111111111111", Utoa(UINT_MAX, 2));
    EXPECT_EQ("1z141z3", Utoa(UINT_MAX, 36));
    // Bases 16 and 8 show the 32-bit pattern of a negative value where base 10 writes a sign: -255
    // becomes 2^32 - 255, which is ffffff01.
    EXPECT_EQ("ffffff01", Itoa(-255, 16));
    EXPECT_EQ("-255", Itoa(-255, 10));
    EXPECT_EQ("-2147483648", Itoa(INT_MIN, 10));
    EXPECT_EQ("2147483647", Itoa(INT_MAX, 10));
    EXPECT_EQ("37777777777", Itoa(-1, 8));
    unsigned short out[40];
    EXPECT_EQ(nullptr, IzStringCnvUtoa(1, out, 1));
    EXPECT_EQ(nullptr, IzStringCnvItoa(1, out, 37));
    EXPECT_EQ(nullptr, IzStringCnvItoa(1, nullptr, 10));
}

TEST(IzStringCnv, TextToIntegerStopsAtBadDigitsAndLimits) {
    struct Row {
        const char* text;
        // Counts characters from the sign onwards, after any leading white space: two characters
        // of "  -12" are the minus and the 1, which gives -1.
        unsigned n;
        short base;
        int want;
    } rows[] = {
        {" -12", 4, 10, -12},
        {"12x", 3, 10, 12},
        {"\t\r\n +7", 2, 10, 7},  // white space does not count, the sign does
        {"  -12", 2, 10, -1},
        {"12345", 3, 10, 123},
        {"ff", 2, 16, 255},
        {"FFz", 3, 16, 255},
        {"19", 2, 8, 1},
        {"Zz", 2, 36, 35 * 36 + 35},
        {"101", 3, 2, 5},
        {"4294967295", 10, 10, -1},  // wraps around
        {"2147483648", 10, 10, INT_MIN},
        {"-", 1, 10, 0},
        {"x1", 2, 10, 0},
        {"12", 0, 10, 0},
        {"12", 2, 1, 0},
        {"12", 2, 37, 0},
    };
    // A leading non-digit, a lone sign, a zero limit and a base outside 2 to 36 give 0, so a
    // caller cannot tell them from a real zero. Larger values wrap modulo 2^32.
    for (const Row& r : rows)
        EXPECT_EQ(r.want, IzStringCnvAtoiN(Text16(r.text), r.n, r.base)) << r.text << " n=" << r.n;
    EXPECT_EQ(0, IzStringCnvAtoiN(nullptr, 4, 10));
    EXPECT_EQ(-42, IzStringCnvAtoi(Text16("  -42 and more"), 10));
    EXPECT_EQ(0, IzStringCnvAtoi(Text16(""), 10));
    // The limit never lets the scan pass the terminator.
    Text16 shortText({'1', '2', 0, '3'});
    EXPECT_EQ(12, IzStringCnvAtoiN(shortText, 100, 10));
}

TEST(IzStringCnv, TextToFloatReadsExponentsOnlyAfterAPoint) {
    struct Row {
        const char* text;
        unsigned n;
        float want;
    } rows[] = {
        {"1e5", 3, 1.0f},
        {"1.5e2", 5, 150.0f},
        {"1.e3", 4, 1000.0f},
        {" -2.25", 6, -2.25f},
        {"+.5", 3, 0.5f},
        {"3.5E-1", 6, 0.35f},
        {"2.0e 3", 6, 2000.0f},  // white space may follow the e
        {"1.0e10", 6, 1e10f},
        {"1.5", 2, 1.0f},
        {"abc", 3, 0.0f},
        {"7", 0, 0.0f},
    };
    // "1e5" ends at the e because no point came before it, while "1.e3" has one and gives 1000.
    for (const Row& r : rows) EXPECT_FLOAT_EQ(r.want, IzStringCnvAtofN(Text16(r.text), r.n)) << r.text;
    EXPECT_FLOAT_EQ(12.75f, IzStringCnvAtof(Text16("12.75xyz")));
    // These exponents do not fit 32 bits. Wrapped to a signed int, 999999999999 would turn into
    // -727379969 and give 0 instead of infinity.
    EXPECT_TRUE(std::isinf(IzStringCnvAtof(Text16("1.0e999999999999"))));
    EXPECT_EQ(0.0f, IzStringCnvAtof(Text16("1.0e-999999999999")));
    EXPECT_EQ(0.0f, IzStringCnvAtof(nullptr));
}

TEST(IzStringCnv, FloatToTextTruncatesToTheCharacterBudget) {
    struct Row {
        float value;
        unsigned short maxChars;
        const char* want;
    } rows[] = {
        {1.5f, 8, "1.5"},
        {-2.0f, 2, "-2"},
        {10.0f, 6, "10.0"},
        {0.0f, 1, "0"},
        {0.0f, 2, "0."},
        {0.0f, 5, "0.0"},
        {-0.0f, 3, "0.0"},
        {0.125f, 8, "0.125"},
        {12345.0f, 3, "123"},  // the text ends inside the integer part
        {1.5f, 2, "1."},
        {-0.5f, 1, "-"},
        {0.1f, 12, "0.1000000014"},  // digits are truncated, not rounded
        {0.99999994f, 4, "0.99"},
        {1.0f / 1048576.0f, 20, "0.000000953674316406"},
        {16777215.0f, 10, "16777215.0"},
        // Beyond the range the integer arithmetic covers, still exact.
        {3.0e38f, 45, "300000000549775575777803994281145270272.0"},
        {1e-45f, 50, "0.000000000000000000000000000000000000000000001401"},
        {INFINITY, 20, "infinity"},
        {-INFINITY, 4, "-inf"},
    };
    // The budget counts the sign and the point but not the terminator. 0.1f is 0.10000000149...,
    // and ten digits fit after "0." in 12 characters, so the text ends in 14 where rounding would
    // give 15.
    for (const Row& r : rows) EXPECT_EQ(r.want, Ftoa(r.value, r.maxChars)) << r.value;
    unsigned short out[8];
    EXPECT_EQ(nullptr, IzStringCnvFtoa(1.0f, 0, out));
    EXPECT_EQ(nullptr, IzStringCnvFtoa(1.0f, 4, nullptr));
}

TEST(IzStringCnv, NewLinesAreCountedSizedAndConverted) {
    unsigned counts[IZ_STRING_NEWLINE_COUNT_NUM];
    const char* mixed = "a\rb\nc\r\nd";
    // A CR followed by LF is one CRLF break and adds nothing to the CR and LF counts, so the total
    // over these 8 characters is 3 and not 4.
    IzStringCnvNewLineCount(counts, mixed, 8);
    EXPECT_EQ(1u, counts[IZ_STRING_NEWLINE_COUNT_CR]);
    EXPECT_EQ(1u, counts[IZ_STRING_NEWLINE_COUNT_LF]);
    EXPECT_EQ(1u, counts[IZ_STRING_NEWLINE_COUNT_CRLF]);
    EXPECT_EQ(3u, counts[IZ_STRING_NEWLINE_COUNT_ALL]);
    IzStringCnvNewLineCount(counts, Text16("\r\n\r\n\n"), 5);
    EXPECT_EQ(2u, counts[IZ_STRING_NEWLINE_COUNT_CRLF]);
    EXPECT_EQ(1u, counts[IZ_STRING_NEWLINE_COUNT_LF]);
    EXPECT_EQ(3u, counts[IZ_STRING_NEWLINE_COUNT_ALL]);
    IzStringCnvNewLineCount(counts, "\n", 0);
    EXPECT_EQ(0u, counts[IZ_STRING_NEWLINE_COUNT_ALL]);

    EXPECT_EQ(8u, IzStringCnvNewLineGetSize(2, "a\rb\nc", 5));

    struct Row {
        const char* text;
        int code;
        const char* want;
    } rows[] = {
        {"a\rb\nc\r\nd", 0, "a\rb\rc\rd"},
        {"a\rb\nc\r\nd", 1, "a\nb\nc\nd"},
        {"a\rb\nc\r\nd", 2, "a\r\nb\r\nc\r\nd"},
        {"\n\r", 2, "\r\n\r\n"},
        {"\r\n", 1, "\n"},
        {"no breaks", 2, "no breaks"},
    };
    for (const Row& r : rows) {
        unsigned length = unsigned(std::strlen(r.text));
        // Sizes are bytes with the terminator, so the 16-bit text needs twice as many: four
        // letters and three CRLF breaks take 11 bytes narrow and 22 wide. GetSize and Convert must
        // agree, because a caller can size its buffer with the first and fill it with the second.
        unsigned wantBytes = unsigned(std::strlen(r.want)) + 1;
        char out8[64];
        EXPECT_EQ(wantBytes, IzStringCnvNewLineGetSize(r.code, r.text, length)) << r.want;
        EXPECT_EQ(wantBytes, IzStringCnvNewLineConvert(out8, r.code, r.text, length)) << r.want;
        EXPECT_STREQ(r.want, out8);
        unsigned short out16[64];
        Text16 text(r.text);
        EXPECT_EQ(2 * wantBytes, IzStringCnvNewLineGetSize(r.code, text, length));
        EXPECT_EQ(2 * wantBytes, IzStringCnvNewLineConvert(out16, r.code, text, length));
        EXPECT_EQ(r.want, Narrow(out16));
    }
    // A length past the terminator stops there.
    char out[16];
    EXPECT_EQ(4u, IzStringCnvNewLineConvert(out, 2, "a\n", 10));
    EXPECT_STREQ("a\r\n", out);
    // Codes outside 0 to 2, a null pointer and a zero length give 0, which differs from the 1 that
    // a lone terminator would take.
    EXPECT_EQ(0u, IzStringCnvNewLineConvert(out, 3, "a\n", 2));
    EXPECT_EQ(0u, IzStringCnvNewLineConvert(out, -1, "a\n", 2));
    EXPECT_EQ(0u, IzStringCnvNewLineGetSize(3, "a\n", 2));
    EXPECT_EQ(0u, IzStringCnvNewLineConvert(out, 2, "a\n", 0));
    EXPECT_EQ(0u, IzStringCnvNewLineConvert(static_cast<char*>(nullptr), 2, "a\n", 2));
    EXPECT_EQ(0u, IzStringCnvNewLineGetSize(2, static_cast<const char*>(nullptr), 2));
}

TEST(IzStringCnv, EscapeSequencesBecomeTheirCharacters) {
    unsigned short out[32];
    const unsigned short* errorAt = out;
    Text16 all("\\a\\b\\f\\n\\r\\t\\v\\\"\\'\\\\");
    EXPECT_EQ(10u, IzStringCnvEscSeq(out, all, &errorAt));
    const unsigned short want[] = {7, 8, 12, 10, 13, 9, 11, '"', '\'', '\\', 0};
    EXPECT_EQ(0, std::memcmp(want, out, sizeof(want)));
    EXPECT_EQ(nullptr, errorAt);

    Text16 unknown("\\q");
    EXPECT_EQ(0u, IzStringCnvEscSeq(out, unknown, &errorAt));
    // For an unknown escape the error points at the character after the backslash; for a backslash
    // at the end of the text it points at the backslash itself. The output is terminated where
    // conversion stopped.
    EXPECT_EQ(static_cast<const unsigned short*>(unknown) + 1, errorAt);
    EXPECT_EQ(0, out[0]);

    Text16 middle("ab\\qcd");
    EXPECT_EQ(2u, IzStringCnvEscSeq(out, middle, &errorAt));
    EXPECT_EQ("ab", Narrow(out));
    // With no errorAt the bad pair is skipped and conversion goes on, so four characters remain of
    // six.
    EXPECT_EQ(4u, IzStringCnvEscSeq(out, middle, nullptr));  // dropped without errorAt
    EXPECT_EQ("abcd", Narrow(out));

    Text16 trailing("ab\\");
    EXPECT_EQ(2u, IzStringCnvEscSeq(out, trailing, &errorAt));
    EXPECT_EQ(static_cast<const unsigned short*>(trailing) + 2, errorAt);
    // The length limit can cut an escape in two.
    EXPECT_EQ(1u, IzStringCnvEscSeq(out, Text16("x\\n"), 2, &errorAt));
    EXPECT_NE(nullptr, errorAt);

    // A null output just measures: four source characters shrink to three.
    EXPECT_EQ(3u, IzStringCnvEscSeq(nullptr, Text16("a\\tb"), &errorAt));
    EXPECT_EQ(2u, IzStringCnvEscSeq(out, Text16("abc"), 2, &errorAt));
    EXPECT_EQ("ab", Narrow(out));
    EXPECT_EQ(nullptr, errorAt);
}

}  // namespace
