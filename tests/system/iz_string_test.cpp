/*
 * Checks the string routines in their two forms: 8-bit text that may hold Shift-JIS double-byte
 * characters, and text made of 16-bit units. The forms share names but differ in some results,
 * such as comparison values and searches for an empty string, so the expectations are kept apart.
 * Text16 supplies the 16-bit inputs and Narrow turns results back into std::string for comparison.
 * Formatter cases mostly go through Format16, which also checks the returned length, while cases
 * about raw units or refused arguments call the formatter directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "system/iz_string.h"
#include "tests/system/iz_text16.h"

namespace {

// Shift-JIS: "日本" (0x93FA 0x967B), and katakana A (0x8341) / small YA
// (0x8362) whose second bytes are an ASCII letter.
const char SJIS_NIHON[] = "\x93\xfa\x96\x7b";
const char SJIS_A[] = "\x83\x41";
// Differs from SJIS_A only in the ASCII case bit 0x20 of the second byte, so folding case byte by
// byte would wrongly make the two equal.
const char SJIS_A_LOWER_TRAIL[] = "\x83\x61";

// Formats into a local 16-bit buffer and returns the text narrowed. The size is in units,
// terminator included, and must not exceed the 512 units of the buffer. The returned count must
// equal the length actually stored, even when the output is cut.
template <typename... Args>
std::string Format16(unsigned int size, const char* format, Args... args) {
    unsigned short buffer[512];
    // Filling with nonzero units means the text ends where the formatter wrote its terminator, not
    // at a zero that happened to be there.
    std::memset(buffer, 0xEE, sizeof(buffer));
    Text16 f(format);
    int n = IzStringFormat(buffer, size, f, args...);
    std::string text = Narrow(buffer);
    EXPECT_EQ(size_t(n), text.size()) << format;
    return text;
}

template <typename... Args>
std::string Format16(const char* format, Args... args) {
    return Format16(512, format, args...);
}

TEST(IzString, LengthsAndSizesCountCharactersAndBytes) {
    EXPECT_EQ(0u, IzStringLen(""));
    EXPECT_EQ(4u, IzStringLen(SJIS_NIHON));  // bytes, not characters
    EXPECT_EQ(5u, IzStringSize(SJIS_NIHON));
    Text16 abc("abc");
    EXPECT_EQ(3u, IzStringLen(abc));
    // Sizes are in bytes and include the terminator: three units plus one, at two bytes each, make
    // 8.
    EXPECT_EQ(8u, IzStringSize(abc));
    EXPECT_EQ(2u, IzStringSize(Text16("")));
}

TEST(IzString, BoundedCopyZeroFillsAndLeavesLongSourcesUnterminated) {
    unsigned short dst[6];
    std::fill(dst, dst + 6, 0x7777);
    // Two characters are copied and units 2 to 4 become zero; unit 5 lies past the count and keeps
    // its marker.
    IzStringNCpy(dst, Text16("ab"), 5);
    EXPECT_EQ(Narrow(dst), "ab");
    EXPECT_EQ(0, dst[2]);
    EXPECT_EQ(0, dst[4]);
    EXPECT_EQ(0x7777, dst[5]);

    std::fill(dst, dst + 6, 0x7777);
    // The count is used up by a, b and c, so no terminator is written and the marker in unit 3
    // survives.
    IzStringNCpy(dst, Text16("abcdef"), 3);
    EXPECT_EQ('c', dst[2]);
    EXPECT_EQ(0x7777, dst[3]);

    // The extra zeros reserve room for the appends, which need five units in the end: four
    // characters and a terminator.
    Text16 cat({'x', 0, 0, 0, 0, 0, 0});
    IzStringNCat(cat.p(), Text16("yz123"), 2);
    EXPECT_EQ(Narrow(cat), "xyz");
    IzStringCat(cat.p(), Text16("!"));
    EXPECT_EQ(Narrow(cat), "xyz!");

    char narrow[16] = "ab";
    // The 8-bit limit counts bytes, so 2 takes exactly one double-byte character.
    IzStringNCat(narrow, SJIS_NIHON, 2);
    EXPECT_STREQ(narrow, "ab\x93\xfa");
    IzStringCpy(narrow, SJIS_NIHON);
    EXPECT_STREQ(narrow, SJIS_NIHON);
}

TEST(IzString, ComparisonsFollowTheirKindsResultRules) {
    // 8-bit: -1 / 0 / 1 over unsigned bytes, so a lead byte sorts after ASCII.
    EXPECT_EQ(-1, IzStringCmp("a", SJIS_NIHON));
    EXPECT_EQ(1, IzStringCmp("b", "a"));
    EXPECT_EQ(0, IzStringCmp(SJIS_NIHON, SJIS_NIHON));
    // 16-bit: difference of the units as unsigned values.
    EXPECT_EQ(0x8000 - 1, IzStringCmp(Text16({0x8000}), Text16({1})));
    EXPECT_EQ(-2, IzStringCmp(Text16("ab"), Text16("ad")));
    // The shorter string ends first, so its terminator is compared with c, giving 0 - 'c'.
    EXPECT_EQ(-'c', IzStringCmp(Text16("ab"), Text16("abc")));

    // Equal strings with n past their end: the units after the terminators
    // differ and must not be looked at.
    Text16 a({'a', 'b', 0, 'X'}), b({'a', 'b', 0, 'Y'});
    EXPECT_EQ(0, IzStringNCmp(a, b, 10));
    EXPECT_EQ(0, IzStringNCmp(Text16("abc"), Text16("abd"), 2));
    EXPECT_EQ(-1, IzStringNCmp(Text16("abc"), Text16("abd"), 3));
    EXPECT_EQ(0, IzStringNCmp(Text16("a"), Text16("b"), 0));
    // EXPECT_GT with 0 first asks for a negative result; the exact value is left open here.
    EXPECT_GT(0, IzStringNCmp("abc", "abd", 3));
}

TEST(IzString, CaseInsensitiveComparisonFoldsOnlyLetters) {
    EXPECT_EQ(0, IzStringICmp("HeLLo World", "hello wORLD"));
    EXPECT_GT(0, IzStringICmp("abc", "abd"));
    // Shows that folding goes to lower case: '[' - 'a' is 91 - 97 = -6, whereas folding to upper
    // case would give 91 - 65 = 26 and reverse the order.
    EXPECT_EQ('[' - 'a', IzStringICmp("[", "A"));  // '[' follows 'Z' but precedes 'a'
    EXPECT_EQ(0, IzStringICmp(Text16("ABC"), Text16("abc")));
    EXPECT_EQ(-1, IzStringICmp(Text16("ABC"), Text16("abd")));
    EXPECT_EQ(0, IzStringNICmp(Text16("ABx"), Text16("aby"), 2));
    EXPECT_EQ(0, IzStringNICmp("x", "y", 0));
    EXPECT_EQ(0, IzStringNICmp(Text16("x"), Text16("y"), 0));
    // Two different double-byte characters whose second bytes differ only in
    // ASCII case stay different.
    EXPECT_NE(0, IzStringICmp(SJIS_A, SJIS_A_LOWER_TRAIL));
    // The double-byte pair must match exactly, and folding resumes with the single byte after it.
    EXPECT_EQ(0, IzStringICmp("\x83\x41Z", "\x83\x41z"));
}

TEST(IzString, SearchesFindFirstAndLastPositions) {
    const char* s = "xabcx";
    EXPECT_EQ(s + 1, IzStringChr(s, 'a'));
    // Searching for 0 finds the terminator, one past the last character.
    EXPECT_EQ(s + 5, IzStringChr(s, 0));
    EXPECT_EQ(s + 4, IzStringRChr(s, 'x'));
    EXPECT_EQ(nullptr, IzStringChr(s, 'q'));
    EXPECT_EQ(s + 1, IzStringStr(s, "abc"));
    EXPECT_EQ(s, IzStringStr(s, ""));
    EXPECT_EQ(SJIS_NIHON + 2, IzStringStr(SJIS_NIHON, "\x96\x7b"));

    Text16 w("qabca");
    const unsigned short* p = w;
    EXPECT_EQ(p + 1, IzStringChr(p, 'a'));
    EXPECT_EQ(p + 5, IzStringChr(p, 0));
    EXPECT_EQ(p + 4, IzStringRChr(p, 'a'));
    EXPECT_EQ(p, IzStringRChr(p, 'q'));  // only at position 0
    EXPECT_EQ(p + 5, IzStringRChr(p, 0));
    EXPECT_EQ(nullptr, IzStringRChr(p, 'z'));
    EXPECT_EQ(p + 2, IzStringStr(p, Text16("bc")));
    // An empty search string gives null in the 16-bit form, while the 8-bit form above returns the
    // start of the text.
    EXPECT_EQ(nullptr, IzStringStr(p, Text16("")));
    EXPECT_EQ(nullptr, IzStringStr(Text16(""), Text16("a")));
    // The last two units, c and a, match the beginning of cab; the search must then stop at the
    // terminator instead of reading on.
    EXPECT_EQ(nullptr, IzStringStr(p, Text16("cab")));
    Text16 nihon(u"日本語");
    EXPECT_EQ(nihon.p() + 1, IzStringStr(nihon.p(), Text16(u"本")));
}

TEST(IzString, SpanFunctionsCountAndPointPastSets) {
    EXPECT_EQ(3u, IzStringSpn("aabxa", "ab"));
    EXPECT_EQ(2u, IzStringCSpn("xyab", "ab"));
    Text16 w("  x y");
    EXPECT_EQ(2u, IzStringSpn(w, Text16(" ")));
    EXPECT_EQ(2u, IzStringCSpn(w, Text16("x")));
    // With no member of the set present, the count is the whole length, 5.
    EXPECT_EQ(5u, IzStringCSpn(w, Text16("q")));
    EXPECT_EQ(w.p() + 2, IzStringSpnp(w.p(), Text16(" ")));
    // When nothing follows the span the result is null, not a pointer to the terminator.
    EXPECT_EQ(nullptr, IzStringSpnp(Text16("   "), Text16(" ")));
    EXPECT_EQ(nullptr, IzStringSpnp(Text16(""), Text16(" ")));
    EXPECT_EQ(nullptr, IzStringSpnp("  ", " "));
    const char* s = "  z";
    EXPECT_EQ(s + 2, IzStringSpnp(s, " "));
    EXPECT_EQ(w.p() + 4, IzStringPBrk(w.p(), Text16("y")));
    EXPECT_EQ(nullptr, IzStringPBrk(w.p(), Text16("q")));
    EXPECT_EQ(s + 2, IzStringPBrk(s, "zq"));
}

TEST(IzString, TokenizerSkipsDelimitersAndRestartsOnNewText) {
    Text16 text(",,a,bb;;c,");
    Text16 delims(",;");
    std::string tokens;
    // The first call names the text and later calls pass null to continue from the remembered
    // position. Leading, doubled and trailing delimiters produce no empty tokens.
    for (unsigned short* t = IzStringTok(text.p(), delims); t; t = IzStringTok(nullptr, delims))
        tokens += Narrow(t) + "|";
    EXPECT_EQ(tokens, "a|bb|c|");
    EXPECT_EQ(nullptr, IzStringTok(nullptr, delims));

    Text16 other("x y");
    EXPECT_EQ("x", Narrow(IzStringTok(other.p(), Text16(" "))));
    Text16 fresh("k");
    EXPECT_EQ("k", Narrow(IzStringTok(fresh.p(), Text16(" "))));
    // The y left unread in other must not come back: starting on fresh replaced the remembered
    // position.
    EXPECT_EQ(nullptr, IzStringTok(nullptr, Text16(" ")));
    EXPECT_EQ(nullptr, IzStringTok(Text16(",,").p(), delims));

    char narrow[] = "a b";
    EXPECT_STREQ("a", IzStringTok(narrow, " "));
    EXPECT_STREQ("b", IzStringTok(nullptr, " "));
}

TEST(IzString, InPlaceEditsKeepDoubleByteCharactersWhole) {
    // The byte 0x61 is also ASCII a, so the conversion must step over the second byte after a lead
    // byte.
    char upper[] = "ab\x83\x61z1";  // small katakana YA keeps its second byte
    EXPECT_STREQ("AB\x83\x61Z1", IzStringUpr(upper));
    char lower[] = "AB\x83\x41Z[";
    EXPECT_STREQ("ab\x83\x41z[", IzStringLwr(lower));
    Text16 w("aZ1{");
    EXPECT_EQ("AZ1{", Narrow(IzStringUpr(w.p())));
    EXPECT_EQ("az1{", Narrow(IzStringLwr(w.p())));

    // Reversal swaps the order of characters but keeps lead and second byte in sequence. The
    // literal is split because a hex escape would otherwise take the following b as another digit.
    char rev[] = "a\x93\xfa\x96\x7b" "b";
    EXPECT_STREQ("b\x96\x7b\x93\xfa" "a", IzStringRev(rev));
    char odd[] = "abc";
    EXPECT_STREQ("cba", IzStringRev(odd));
    char empty[] = "";
    EXPECT_STREQ("", IzStringRev(empty));
    Text16 rw("abcd");
    EXPECT_EQ("dcba", Narrow(IzStringRev(rw.p())));

    char set[] = "abcd";
    EXPECT_STREQ("xxxx", IzStringSet(set, 'x'));
    EXPECT_STREQ("yyxx", IzStringNSet(set, 'y', 2));
    // The count of 4 reaches beyond the terminator at index 2, so filling has to end there and
    // leave q alone.
    Text16 ns({'a', 'b', 0, 'q'});
    IzStringNSet(ns.p(), 'z', 4);
    EXPECT_EQ("zz", Narrow(ns));
    EXPECT_EQ('q', ns.p()[3]);  // never past the string's end
    Text16 none("");
    IzStringNSet(none.p(), 'z', 3);
    EXPECT_EQ(0, none.p()[0]);
    Text16 all("abc");
    EXPECT_EQ("---", Narrow(IzStringSet(all.p(), '-')));
}

TEST(IzString, ByteOrderMarksMarkSixteenBitText) {
    const unsigned char le[] = {0xFF, 0xFE, 'a', 0};
    const unsigned char be[] = {0xFE, 0xFF, 0, 'a'};
    const unsigned char sjis[] = {0x93, 0xFA};
    EXPECT_EQ(2, IzStringSkipBOM(le, 4));
    // Two bytes are just enough for a mark; with one byte, as in the next check, nothing is
    // skipped.
    EXPECT_EQ(2, IzStringSkipBOM(be, 2));
    EXPECT_EQ(0, IzStringSkipBOM(le, 1));
    EXPECT_EQ(0, IzStringSkipBOM(sjis, 2));
    EXPECT_EQ(1, IzStringCheckSJIS_UTF(be, 4));
    EXPECT_EQ(0, IzStringCheckSJIS_UTF(sjis, 2));
    EXPECT_EQ(0, IzStringCheckSJIS_UTF(nullptr, 2));
    EXPECT_EQ(-1, IzStringCheckUTFEndian(le, 4));
}

TEST(IzStringFormat, EightBitFormatIsBoundedAndRejectsMissingArguments) {
    char buffer[8];
    // The 8-bit form returns the full length, 11 for hello-12345, although only 7 characters and a
    // terminator fit. The 16-bit form returns what it stored.
    EXPECT_EQ(11, IzStringFormat(buffer, sizeof(buffer), "%s-%d", "hello", 12345));
    EXPECT_STREQ("hello-1", buffer);
    EXPECT_EQ(0, IzStringFormat(nullptr, 8, "x"));
    EXPECT_EQ(0, IzStringFormat(buffer, 0, "x"));
    EXPECT_EQ(0, IzStringFormat(buffer, 8, static_cast<const char*>(nullptr)));
}

TEST(IzStringFormat, IntegersFollowFlagsWidthAndPrecision) {
    // The strings are produced while the table is built. Among the rules covered: h cuts 0x12345
    // to 0x2345, which is 9029; the 0x prefix counts toward the width, so %#08x leaves six digits;
    // a negative * width aligns left; zero with precision 0 prints no digits; an unknown
    // conversion loses its percent sign.
    struct Row {
        std::string got, want;
    } rows[] = {
        {Format16("%d|%i", -42, 7), "-42|7"},
        {Format16("%+d % d %+d", 5, 5, -5), "+5  5 -5"},
        {Format16("%05d|%-5d|%5d", -42, 42, 42), "-0042|42   |   42"},
        {Format16("%.4d|%8.3d", 7, -7), "0007|    -007"},
        {Format16("%.0d|%.0x|%5.0d|", 0, 0, 0), "||     |"},
        {Format16("%hd %hu %hx", 65535, 0x12345, 0xABCDEF), "-1 9029 cdef"},
        {Format16("%ld %lu", -3, 3000000000u), "-3 3000000000"},
        {Format16("%u %o %x %X", 4294967295u, 8, 0xbeef, 0xbeef), "4294967295 10 beef BEEF"},
        {Format16("%#x %#X %#x", 255, 255, 0), "0xff 0XFF 0"},
        {Format16("%#o %#o %#.5o", 8, 0, 8), "010 0 00010"},
        {Format16("%#08x", 255), "0x0000ff"},
        {Format16("%p", reinterpret_cast<void*>(0xabcd)), "ABCD"},
        {Format16("%*d|%-*d|", 4, 7, 3, 1), "   7|1  |"},
        {Format16("%*d|", -3, 1), "1  |"},
        {Format16("%c%c|%3c", 'A', 0x141, 'z'), "AA|  z"},
        {Format16("100%% %q"), "100% q"},
    };
    for (const Row& r : rows) EXPECT_EQ(r.want, r.got);
}

TEST(IzStringFormat, StringsAreSixteenBitAndCutByPrecision) {
    Text16 nihon(u"日本語");
    unsigned short buffer[16];
    // Precision counts 16-bit units, so .2 keeps two whole characters and the terminator follows
    // at index 2.
    EXPECT_EQ(2, IzStringFormat(buffer, 16, Text16("%.2s"), nihon.p()));
    EXPECT_EQ(0x65E5, buffer[0]);
    EXPECT_EQ(0x672C, buffer[1]);
    EXPECT_EQ(0, buffer[2]);
    // Precision cuts before width pads: %3.2s reduces abc to ab, then adds one space. The
    // temporaries live until the full expression ends, so their pointers stay valid during
    // formatting.
    EXPECT_EQ("[ ab][ab ][abc]", Format16("[%3.2s][%-3s][%s]", Text16("abc").p(), Text16("ab").p(),
                                          Text16("abc").p()));
    EXPECT_EQ("(null)", Format16("%s", static_cast<unsigned short*>(nullptr)));
}

TEST(IzStringFormat, FloatingPointUsesItsOwnDigitGeneration) {
    // Several results differ from the usual C library output, so do not replace them with printf
    // results: 2.5 at precision 0 becomes 3, %g keeps seven digits of 1234567, %#g prints 2
    // without trailing zeros, and infinities are spelled out.
    struct Row {
        std::string got, want;
    } rows[] = {
        {Format16("%5.2f", 3.14159), " 3.14"},
        {Format16("%e", 123.5), "1.235000e+02"},
        {Format16("%g", 0.0001), "0.0001"},
        {Format16("%g", 2.5e7), "2.5e+07"},
        {Format16("%f|%f", 0.0, -1.5), "0.000000|-1.500000"},
        {Format16("%.0f|%.0e", 2.5, 2.5), "3|3e+00"},  // rounding adds half a unit
        {Format16("%.1f|%.2f", 0.05, 0.004), "0.1|0.00"},
        {Format16("%.3e|%E", 0.0, 1e-10), "0.000e+00|1.000000E-10"},
        {Format16("%e|%e", 1e100, 9.9999999), "1.000000e+100|1.000000e+01"},
        {Format16("%G|%g|%g", 1e-5, 100000.0, 1e6), "1E-05|100000|1e+06"},
        {Format16("%g|%G", 1234567.0, 0.00001234), "1.234567e+06|1.234E-05"},
        {Format16("%#g|%g|%g", 2.0, 0.0, -0.5), "2|0|-0.5"},
        {Format16("%08.2f|%-8.1e|%+.1f", -3.5, 2.0, 1.25), "-0003.50|2.0e+00 |+1.3"},
        // Only 16 digits come from the value; the rest are written as zeros.
        {Format16("%f", 123456789012345678901.0), "123456789012345700000.000000"},
        {Format16("%.20f", 0.1), "0.10000000000000000000"},
        {Format16("%.18e", 1.0 / 3.0), "3.333333333333333500e-01"},
        {Format16("%f|%f|%e", INFINITY, -INFINITY, INFINITY), "infinity|-infinity|infinity"},
        {Format16("%12f|%-10f|", -INFINITY, INFINITY), "   -infinity|infinity  |"},
    };
    for (const Row& r : rows) EXPECT_EQ(r.want, r.got);
}

TEST(IzStringFormat, FloatDigitsNormaliseThroughTheLadder) {
    // Here -999 leaves the value unrounded. Otherwise half a unit of the last requested decimal is
    // added: 9.9996 with 3 digits becomes 10.0001, then normalises to 1.00001 with exponent 1. The
    // surplus digits are not cut off at this stage.
    struct Row {
        double value;
        int digits;
        int exponent;
        double normalised;
        int sign;
    } rows[] = {
        {123.5, -999, 2, 1.235, 1},
        {-0.000123, -999, -4, 1.23, -1},
        {0.0, 3, 0, 0.0, 1},
        {9.9996, 3, 1, 1.00001, 1},  // rounding carries into a new decade
        {1.7e308, -999, 308, 1.7, 1},
        {4.9406564584124654e-324, -999, -324, 4.9406564584124654, 1},
        {1e-300, -999, -300, 1.0, 1},
    };
    for (const Row& r : rows) {
        // The call overwrites its argument with the normalised magnitude, so it works on a copy.
        double v = r.value;
        // Zero is neither expected sign, so a sign that was not stored would be noticed.
        int sign = 0;
        EXPECT_EQ(r.exponent, _floatp10(&v, &sign, r.digits)) << r.value;
        // The absolute term keeps the tolerance above zero for the 0.0 row; the relative term
        // scales it for the others.
        EXPECT_NEAR(r.normalised, v, 1e-9 + std::fabs(r.normalised) * 1e-9) << r.value;
        EXPECT_EQ(r.sign, sign) << r.value;
    }
}

TEST(IzStringFormat, CountsStoresAndStopsAtTheBufferSize) {
    int written = -1;
    // The %n conversion stores the number of units written so far, 2, and adds nothing to the
    // output.
    EXPECT_EQ("ab12", Format16("ab%n12", &written));
    EXPECT_EQ(2, written);
    EXPECT_EQ("123", Format16(4, "%d", 123456));
    // A size of 1 leaves room for the terminator alone, so the text is empty and the count is 0.
    EXPECT_EQ("", Format16(1, "abc"));
    unsigned short buffer[4];
    EXPECT_EQ(0, IzStringFormat(static_cast<unsigned short*>(nullptr), 4, Text16("x")));
    EXPECT_EQ(0, IzStringFormat(buffer, 0, Text16("x")));
    EXPECT_EQ(0, IzStringFormat(buffer, 4, static_cast<const unsigned short*>(nullptr)));
    EXPECT_EQ("ab", Format16("ab%"));
    Text16 format("%.f|%5.3s");
    // The copy is taken before formatting so that the last check can show the parser left the
    // format string unmodified, even with output too long for the four-unit buffer.
    Text16 copy = format;
    IzStringFormat(buffer, 4, format, 1.0, Text16("x").p());
    EXPECT_EQ(0, IzStringCmp(format, copy));
}

}  // namespace
