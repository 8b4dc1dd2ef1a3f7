/*
 * Checks a reference-counted string and the Shift-JIS iterator that walks its text. The sharing
 * tests compare record identity, reference counts and capacities to show that copies use one
 * record until one of them changes, and that empty strings hold none. The search, case and
 * iterator tests use double-byte characters whose trail byte looks like a letter or a lead byte,
 * so code that steps by byte gives a different answer. Two tests also compare heap status before
 * and after an inner scope, so a leaked record or format buffer shows up.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/system/iz_print_capture.h"
#include "tests/toolkit/ml_heap_fixture.h"
#include "toolkit/string/ml_string.h"

namespace {

class MlStringTest : public MlHeapTest {};

// Builds from the stored length instead of stopping at a zero byte, so a wrong length or a stray
// zero in the text fails the comparison.
std::string bytes(const MlString& s)
{
    return std::string(s.GetText(), s.GetLength());
}

TEST_F(MlStringTest, CapacityIsPowerOfTwoAboveLength)
{
    // The capacity is the smallest power of two, at least 16, that holds the text and its
    // terminating zero. Length 15 needs 16 bytes and fits in 16, while length 16 needs 17 and goes
    // to 32.
    struct Case {
        int length;
        int capacity;
    } cases[] = {{1, 16}, {15, 16}, {16, 32}, {31, 32}, {32, 64}, {63, 64}, {64, 128}, {1000, 1024}};
    for (const Case& c : cases) {
        MlString s;
        s.Assign(c.length, 'x');
        EXPECT_EQ(s.GetLength(), c.length);
        EXPECT_EQ(s.GetCapacity(), c.capacity) << "length " << c.length;
        EXPECT_EQ(MlString::_capacityFor(c.length), c.capacity);
    }
}

TEST_F(MlStringTest, FifteenBytesPlusOneMovesToCapacity32)
{
    // Fifteen characters and the zero fill 16 bytes exactly, so a single further character forces
    // a larger record and the old text has to be carried over.
    MlString s("0123456789abcde");
    ASSERT_EQ(s.GetCapacity(), 16);
    s += 'f';
    EXPECT_EQ(s.GetCapacity(), 32);
    EXPECT_EQ(bytes(s), "0123456789abcdef");
}

TEST_F(MlStringTest, EmptyResultsStoreNoRecord)
{
    MlString s("abc");
    // Assigning zero characters gives up the record, yet GetText() must still return a readable
    // empty string and not null.
    s.Assign(0, 'x');
    EXPECT_EQ(s.GetCapacity(), 0);
    EXPECT_STREQ(s.GetText(), "");
    MlString t("");
    EXPECT_EQ(t.GetCapacity(), 0);
    EXPECT_TRUE(t.IsEmpty());
}

TEST_F(MlStringTest, CopiesShareRecordUntilOneChanges)
{
    // Taken before the inner scope opens. All strings are gone when that scope closes, so an equal
    // status afterwards means each record was freed.
    auto before = heapStatus();
    {
        MlString a("Hello, World");
        MlString b = a;
        EXPECT_TRUE(a.SharesValueWith(b));
        EXPECT_EQ(a.GetReferenceCount(), 2);
        // The record has two users here, so b must move to one of its own before it changes bytes.
        // That also brings a back to a count of 1.
        b.MakeUpper();
        EXPECT_EQ(bytes(a), "Hello, World");
        EXPECT_EQ(bytes(b), "HELLO, WORLD");
        EXPECT_EQ(a.GetReferenceCount(), 1);
        EXPECT_EQ(b.GetReferenceCount(), 1);
        MlString c = b;
        c.Append(2, '!');
        EXPECT_EQ(bytes(b), "HELLO, WORLD");
        EXPECT_EQ(bytes(c), "HELLO, WORLD!!");
        // Here a lets go of its own record and joins the one c holds, which raises that count to
        // 2.
        a = c;
        EXPECT_EQ(c.GetReferenceCount(), 2);
    }
    EXPECT_EQ(heapStatus(), before);
}

TEST_F(MlStringTest, OwnTextAsArgumentIsKept)
{
    MlString s("abcdefghijklmno");
    // The result has 30 characters and outgrows the capacity of 16, so the source text sits in the
    // very record being replaced. It must be read before that record is released.
    s += s;
    EXPECT_EQ(bytes(s), "abcdefghijklmnoabcdefghijklmno");
    MlString t("xyz");
    // The source is the tail "yz" of the string's own text, which must be copied as it was before
    // the append: "xyz" becomes "xyzyz".
    t.Append(t.GetText() + 1, 2);
    EXPECT_EQ(bytes(t), "xyzyz");
    // The argument points into the text that Format() replaces, so the result has to be complete
    // before the old text goes.
    t.Format("<%s>", t.GetText());
    EXPECT_EQ(bytes(t), "<xyzyz>");
    t.AppendFormat("%s", t.GetText());
    EXPECT_EQ(bytes(t), "<xyzyz><xyzyz>");
}

TEST_F(MlStringTest, LeftRightMiddle)
{
    const MlString s("abcdef");
    struct Case {
        const char* name;
        MlString result;
        const char* expected;
        // True only where the request covers the whole string; the result then uses the source's
        // record instead of copying. Left(99) is cut to the 6 characters present and so shares as
        // well.
        bool shares;
    } cases[] = {
        {"Left(0)", s.Left(0), "", false},
        {"Left(-1)", s.Left(-1), "", false},
        {"Left(2)", s.Left(2), "ab", false},
        {"Left(6)", s.Left(6), "abcdef", true},
        {"Left(99)", s.Left(99), "abcdef", true},
        {"Right(0)", s.Right(0), "", false},
        {"Right(2)", s.Right(2), "ef", false},
        {"Right(6)", s.Right(6), "abcdef", true},
        {"Right(99)", s.Right(99), "abcdef", true},
        {"Middle(2,3)", s.Middle(2, 3), "cde", false},
        {"Middle(4,99)", s.Middle(4, 99), "ef", false},
        {"Middle(6,1)", s.Middle(6, 1), "", false},
        {"Middle(1,0)", s.Middle(1, 0), "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bytes(c.result), c.expected) << c.name;
        EXPECT_EQ(c.result.SharesValueWith(s), c.shares) << c.name;
        if (c.expected[0] == '\0') {
            EXPECT_EQ(c.result.GetCapacity(), 0) << c.name;
        }
    }
    EXPECT_TRUE(MlString().Left(3).IsEmpty());
    EXPECT_TRUE(MlString().Right(3).IsEmpty());
}

TEST_F(MlStringTest, ConcatenationSharesWhenOneSideIsEmpty)
{
    MlString a("ab");
    MlString empty;
    EXPECT_EQ(bytes("xy" + a), "xyab");
    // An empty or null operand adds nothing, so the result can take over the other side's record
    // without a copy.
    EXPECT_TRUE(("" + a).SharesValueWith(a));
    EXPECT_TRUE((static_cast<const char*>(nullptr) + a).SharesValueWith(a));
    EXPECT_EQ(bytes(a + "cd"), "abcd");
    EXPECT_TRUE((a + "").SharesValueWith(a));
    EXPECT_EQ(bytes(a + a), "abab");
    EXPECT_TRUE((empty + a).SharesValueWith(a));
    EXPECT_EQ(bytes(a), "ab");
}

TEST_F(MlStringTest, FormatLongerThanStackBufferKeepsAllAndFreesBuffer)
{
    auto before = heapStatus();
    {
        // With the brackets the result is 3005 bytes long, and the distinct ending makes a cut-off
        // tail visible.
        std::string long_text(3000, 'q');
        long_text += "END";
        MlString s;
        s.Format("<%s>", long_text.c_str());
        EXPECT_EQ(bytes(s), "<" + long_text + ">");
        auto with_string = heapStatus();
        EXPECT_EQ(with_string[2], before[2] + 1) << "only the string's record stays allocated";

        MlString t("head:");
        t.AppendFormat("%s", long_text.c_str());
        EXPECT_EQ(bytes(t), "head:" + long_text);
    }
    EXPECT_EQ(heapStatus(), before);
}

TEST_F(MlStringTest, FormatAtStackBufferBoundary)
{
    // The lengths lie around 512 and just below 1024, where the terminating zero decides the fit:
    // 511 characters need 512 bytes, 512 characters need 513.
    for (int n : {509, 510, 511, 512, 1021, 1022, 1023}) {
        MlString s;
        s.Format("%s", std::string(n, 'z').c_str());
        EXPECT_EQ(s.GetLength(), n);
        EXPECT_EQ(bytes(s), std::string(n, 'z'));
    }
}

TEST_F(MlStringTest, EmptyFormatResult)
{
    MlString s("keep");
    MlString shared = s;
    // Appending nothing counts as no change, so the record stays shared.
    s.AppendFormat("%s", "");
    EXPECT_EQ(bytes(s), "keep");
    EXPECT_TRUE(s.SharesValueWith(shared));
    // An empty result drops the record from s alone; the other holder keeps "keep", as the last
    // check confirms.
    s.Format("%s", "");
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.GetCapacity(), 0);
    s.AppendFormat("%d-%s", 12, "x");
    EXPECT_EQ(bytes(s), "12-x");
    EXPECT_EQ(bytes(shared), "keep");
}

TEST_F(MlStringTest, MakeSJISOnlyReports)
{
    // Must exist before the call whose output it collects.
    IzPrintCapture capture;
    MlString s("abc");
    MlString shared = s;
    s.MakeSJIS();
    EXPECT_NE(capture.text().find("MlString::MakeSJIS() is not support yet..."), std::string::npos);
    EXPECT_EQ(bytes(s), "abc");
    EXPECT_TRUE(s.SharesValueWith(shared));
}

// Shift-JIS: 0x83 0x41 is one character whose trail byte is 'A'; 0x88 0x88
// one whose trail byte is itself a possible lead byte.
TEST_F(MlStringTest, FindMatchesOnlyOnCharacterBoundaries)
{
    struct Case {
        // The literals are split after an escape because A and B are hex digits and would
        // otherwise be read as part of it.
        const char* text;
        const char* needle;
        // Start and expected are byte offsets, and -1 means no match. A start on a trail byte
        // moves on to the next character: in 0x83 0x41 'A', start 1 finds 'A' at 2.
        int start;
        int expected;
    } cases[] = {
        {"\x83" "AB", "AB", 0, -1},
        {"\x83" "ABAB", "AB", 0, 3},
        {"x\x83" "AB", "AB", 0, -1},
        {"ab\x83\x41" "ab", "ab", 1, 4},
        {"\x83\x41" "A", "A", 1, 2},
        {"\x83\x41" "A", "A", 0, 2},
        {"\x88\x88" "BC", "\x88" "B", 0, -1},
        {"abc", "cd", 0, -1},
        {"abc", "bc", 0, 1},
        {"abc", "", 1, 1},
        {"abc", "", 3, -1},
        {"\x83\x41" "b", "", 1, 2},
        {"abc", "a", 5, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MlString(c.text).Find(c.needle, c.start), c.expected) << c.text << " / " << c.needle;
    }
    // Null finds nothing, whereas an empty needle matches at the first character from the start
    // on. An empty text has no such character, so even that gives -1.
    EXPECT_EQ(MlString("abc").Find(static_cast<const char*>(nullptr), 0), -1);
    EXPECT_EQ(MlString().Find("", 0), -1);
}

TEST_F(MlStringTest, FindCharacterMatchesFirstBytes)
{
    struct Case {
        const char* text;
        // Compared with the first byte of each character only. In 0x83 'A' 'A' the first 'A' is a
        // trail byte, so the match is at 2. A zero does not match the terminator.
        char c;
        int start;
        int expected;
    } cases[] = {
        {"\x83" "AA", 'A', 0, 2},
        {"\x88\x88" "B", '\x88', 0, 0},
        {"\x88\x88" "B\x88\x88", '\x88', 1, 3},
        {"abc", 'c', 3, -1},
        {"abc", 'a', 99, -1},
        {"abc", '\0', 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MlString(c.text).Find(c.c, c.start), c.expected) << c.text;
    }
}

TEST_F(MlStringTest, ReverseFindMatchesOnlyOnCharacterBoundaries)
{
    struct Case {
        const char* text;
        // The last match that begins on a character start wins. In x 0x88 0x88 0x88 0x88 B,
        // characters start at 0, 1, 3 and 5, so the needle 0x88 0x88 gives 3. An empty needle
        // gives the start of the last character.
        const char* needle;
        int expected;
    } cases[] = {
        {"AB\x83" "AB", "AB", 0},
        {"AB\x88\x88" "AB", "AB", 4},
        {"\x88\x88" "BC", "\x88" "B", -1},
        {"\x88\x88\x88\x88" "B", "\x88" "B", -1},
        {"x\x88\x88\x88\x88" "B", "\x88\x88", 3},
        {"abc", "abcd", -1},
        {"abc", "", 2},
        {"a", "a", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MlString(c.text).ReverseFind(c.needle), c.expected) << c.text << " / " << c.needle;
    }
    EXPECT_EQ(MlString("\x88\x88" "B").ReverseFind('\x88'), 0);
    EXPECT_EQ(MlString("ab\x83" "b").ReverseFind('b'), 1);
    EXPECT_EQ(MlString("abc").ReverseFind('z'), -1);
    EXPECT_EQ(MlString("abc").ReverseFind(static_cast<const char*>(nullptr)), -1);
    EXPECT_EQ(MlString().ReverseFind('a'), -1);
}

TEST_F(MlStringTest, CaseConversionLeavesDoubleByteCharactersWhole)
{
    // The trail byte 0x41 equals 'A' and must not become 'a'. '@' and '[' are the neighbours of
    // the range A to Z and catch a bound that is off by one; '`' and '{' do the same for lower
    // case below.
    MlString lower("AZ\x83\x41" "a@[\x82\x60" "Q");
    lower.MakeLower();
    EXPECT_EQ(bytes(lower), "az\x83\x41" "a@[\x82\x60" "q");
    MlString upper("az\x82\x61" "`{m");
    upper.MakeUpper();
    EXPECT_EQ(bytes(upper), "AZ\x82\x61" "`{M");
}

TEST_F(MlStringTest, IteratorLandsOnCharacterStarts)
{
    // Characters start at 0, 1, 3, 4 and 6; the text is 7 bytes long.
    MlString s("a\x83\x41" "b\x88\x88" "c");
    MlStringIteratorSJIS it;
    ASSERT_EQ(it.AttachString(&s), 1);
    std::vector<int> forward = {it.GetPosition()};
    // GetNext() returns 0 on reaching the end, so the end position 7 is not added to the list.
    while (it.GetNext(1)) {
        forward.push_back(it.GetPosition());
    }
    EXPECT_EQ(forward, (std::vector<int>{0, 1, 3, 4, 6}));
    EXPECT_EQ(it.GetKind(), MlStringIteratorBase::KIND_END);
    EXPECT_EQ(it.GetNext(1), 0);
    EXPECT_EQ(it.GetPosition(), 7);

    it.GetFirst();
    ASSERT_EQ(it.GetLast(), 1);
    EXPECT_EQ(it.GetPosition(), 6);
    std::vector<int> backward = {it.GetPosition()};
    while (it.GetPrev(1)) {
        backward.push_back(it.GetPosition());
    }
    EXPECT_EQ(backward, (std::vector<int>{6, 4, 3, 1, 0}));

    it.GetFirst();
    EXPECT_EQ(it.GetNext(2), 1);
    EXPECT_EQ(it.GetPosition(), 3);
    EXPECT_EQ(it.GetKind(), MlStringIteratorBase::KIND_SINGLE);
    // Zero steps succeed and leave the position alone.
    EXPECT_EQ(it.GetNext(0), 1);
    EXPECT_EQ(it.GetPosition(), 3);
    it.GetPrev(1);
    EXPECT_EQ(it.GetKind(), MlStringIteratorBase::KIND_DOUBLE);
    EXPECT_STREQ(it.GetCharacter(), "\x83\x41");
    // Only one step back is possible from 1, so the call reports 0 but still moves to the first
    // character. GetNext(50) stops at the end in the same way.
    EXPECT_EQ(it.GetPrev(5), 0);
    EXPECT_EQ(it.GetPosition(), 0);
    EXPECT_EQ(it.GetNext(50), 0);
    EXPECT_EQ(it.GetPosition(), 7);

    MlStringIteratorSJIS copy;
    it.GetFirst();
    it.GetNext(1);
    copy.Copy(&it);
    EXPECT_EQ(copy.GetPosition(), 1);
    EXPECT_EQ(copy.GetKind(), MlStringIteratorBase::KIND_DOUBLE);
}

TEST_F(MlStringTest, IteratorWithoutTextOrString)
{
    // With no string attached, moves in either direction report 0. An attached empty string
    // behaves alike and leaves the position at 0.
    MlStringIteratorSJIS it;
    EXPECT_EQ(it.GetFirst(), 0);
    EXPECT_EQ(it.GetNext(1), 0);
    EXPECT_EQ(it.GetLast(), 0);
    EXPECT_EQ(it.GetPrev(1), 0);
    MlString empty;
    EXPECT_EQ(it.AttachString(&empty), 0);
    EXPECT_EQ(it.GetLast(), 0);
    EXPECT_EQ(it.GetPosition(), 0);
}

// A lead byte directly before the terminating zero has no trail byte: it
// reads as one single-byte character, and no walk goes past the zero.
TEST_F(MlStringTest, LoneLeadByteAtEndIsOneSingleByteCharacter)
{
    MlString s("ab\x83");
    MlStringIteratorSJIS it;
    it.AttachString(&s);
    // Starts at 1 because attaching already stands on the first character.
    int count = 1;
    while (it.GetNext(1)) {
        count++;
    }
    EXPECT_EQ(count, 3);
    EXPECT_EQ(it.GetPosition(), 3);
    it.GetFirst();
    it.GetLast();
    EXPECT_EQ(it.GetPosition(), 2);
    EXPECT_EQ(it.GetKind(), MlStringIteratorBase::KIND_SINGLE);
    EXPECT_EQ(s.Find("\x83", 0), 2);
    EXPECT_EQ(s.ReverseFind('\x83'), 2);
    // The needle is longer than what is left at offset 2, so the comparison has to stop at the
    // terminating zero.
    EXPECT_EQ(s.Find("\x83" "x", 0), -1);
    MlString upper = s;
    upper.MakeUpper();
    EXPECT_EQ(bytes(upper), "AB\x83");

    MlString only("\xE0");
    EXPECT_EQ(only.Find('\xE0', 0), 0);
    EXPECT_EQ(only.ReverseFind(""), 0);
}

}  // namespace
