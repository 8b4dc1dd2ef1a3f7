/*
 * Checks the readers of a text bank and the cell grid of a text box, mostly without drawing. The
 * usual path is to print a text into a small box over one of the fixture's test fonts, then
 * compare the filled cells, the cursor and the line records with expected values. Other tests
 * cover alignment, measuring and the glyphs that registration decodes. Heap snapshots taken before
 * and after show that scrolling and empty boxes leave the heap's state unchanged.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "graphics/hy_font.h"
#include "tests/graphics/font_blocks.h"
#include "tests/graphics/tex_dds_writer.h"
#include "tests/toolkit/mbun_writer.h"
#include "tests/toolkit/ml_heap_fixture.h"
#include "toolkit/text/ml_text.h"

namespace {

using namespace fonttest;
using mbuntest::text16;

// A cell as the tests compare it: display row, column, code, flags, advance x, colour.
using CellView = std::tuple<int, int, unsigned, unsigned, int, uint32_t>;
// The colour of cells printed before a colour command, with all four channels full.
constexpr uint32_t W = 0xFFFFFFFFu;

std::vector<CellView> filled(const MlText& t) {
    std::vector<CellView> out;
    for (int r = 0; r < t.GetLines(); ++r) {
        for (int c = 0; c < t.GetColumns(); ++c) {
            const MlTextCell* cell = t.GetCell(c, r);
            // The flags count as well as the code, because the first cell of a 16-bit character
            // can hold code 0. U+0001, for example, is stored as 0x00 and 0x01, and its first cell
            // must still be listed.
            if (cell->code || cell->flags) {
                out.emplace_back(r, c, cell->code, cell->flags, cell->advanceX, cell->colour);
            }
        }
    }
    return out;
}

// The text is kept in a static buffer so that the returned pointer stays valid after the call. The
// next call replaces the buffer, so an earlier result must not be used after it.
const unsigned short* print16(MlText& t, const std::u16string& s) {
    static std::vector<uint16_t> held;
    held = text16(s);
    const unsigned short* end = t.Print(reinterpret_cast<const unsigned short*>(held.data()));
    EXPECT_EQ(end, reinterpret_cast<const unsigned short*>(held.data() + held.size() - 1)) << "stops at its 0";
    return end;
}

// Fonts over test glyph blocks: ASCII 8 x 8 (glyph cell 16 x 8), extended
// ASCII, and Shift-JIS 16 x 16 without ASCII data.
struct Fonts {
    Fonts()
        : ascii(asciiBlock(8, 8, 2, false, {})), extended(asciiBlock(8, 8, 2, true, {})),
          sjis(sjisBlock(16, 16, 2, {Pixels(256, 1), Pixels(256, 1)}, {}, {})),
          asciiFont(ascii.data(), nullptr, nullptr, nullptr, nullptr),
          extendedFont(extended.data(), nullptr, nullptr, nullptr, nullptr),
          sjisFont(nullptr, sjis.data(), nullptr, nullptr, nullptr) {}
    // The byte blocks are declared before the fonts because members are initialised in declaration
    // order and the font constructors take pointers into these blocks.
    std::vector<uint8_t> ascii, extended, sjis;
    HyFont asciiFont, extendedFont, sjisFont;
};

class MlTextTest : public MlHeapTest {
protected:
    Fonts fonts_;
};

TEST(MlTextBankTest, ReadersFindTheCountAndEachTextsMark) {
    mbuntest::Bank bank = mbuntest::writeBank({u"first", u"", u"\u3042\nB"}, 6);
    EXPECT_EQ(MlTextGetMaxLine(bank.data()), 3u);
    EXPECT_EQ(MlTextGetMaxLine(bank.data(), bank.size()), 3u);
    for (unsigned n = 0; n < 3; ++n) {
        const unsigned short* text = MlTextGetTextPtr(bank.data(), n);
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(text), bank.bytes.data() + bank.textAt[n]) << n;
        EXPECT_EQ(MlTextGetTextPtr(bank.data(), n, bank.size()), text) << n;
        ASSERT_NE(text, nullptr);
        // Each text starts with the byte order mark 0xFEFF, and the returned pointer is at the
        // mark, not at the first character. The empty text has one too.
        EXPECT_EQ(text[0], 0xFEFF) << n;
    }
    EXPECT_EQ(MlTextGetTextPtr(bank.data(), 3), nullptr) << "past the count";

    mbuntest::Bank other = bank;
    // Changing one of the first four bytes is enough for the bank to be refused: the count reads
    // as 0 and no text is found.
    other.bytes[3] = 'X';
    EXPECT_EQ(MlTextGetMaxLine(other.data()), 0u);
    EXPECT_EQ(MlTextGetTextPtr(other.data(), 0), nullptr);
    EXPECT_EQ(MlTextGetMaxLine(nullptr), 0u);
    EXPECT_EQ(MlTextGetTextPtr(nullptr, 0), nullptr);
}

TEST(MlTextBankTest, SizedReadersRefuseTablesAndTextsPassingTheBank) {
    mbuntest::Bank bank = mbuntest::writeBank({u"AB", u"CD"});
    // Offsets are 4 bytes each and start at byte 20, so a table for two texts ends at byte 28.
    // With 24 bytes even text 0, whose offset does fit, is refused.
    textest::GuardedBytes tableCut(bank.bytes.data(), 24);  // the count says 2, one offset fits
    ASSERT_TRUE(tableCut.ok());
    EXPECT_EQ(MlTextGetMaxLine(tableCut.data(), tableCut.size()), 0u);
    EXPECT_EQ(MlTextGetTextPtr(tableCut.data(), 0, tableCut.size()), nullptr);
    textest::GuardedBytes shortHeader(bank.bytes.data(), 12);
    EXPECT_EQ(MlTextGetMaxLine(shortHeader.data(), shortHeader.size()), 0u);

    // The last text without its terminating 0 inside the bank.
    textest::GuardedBytes cut(bank.bytes.data(), bank.size() - 2);
    ASSERT_TRUE(cut.ok());
    EXPECT_NE(MlTextGetTextPtr(cut.data(), 0, cut.size()), nullptr);
    EXPECT_EQ(MlTextGetTextPtr(cut.data(), 1, cut.size()), nullptr);
    std::vector<uint8_t> far = bank.bytes;
    // The offset of text 0 is replaced by one close to the top of the signed 32-bit range, where
    // adding as little as 16 would overflow. The reader has to return null for it.
    const uint32_t offset = 0x7FFFFFF0;
    std::memcpy(far.data() + 20, &offset, 4);
    EXPECT_EQ(MlTextGetTextPtr(far.data(), 0, unsigned(far.size())), nullptr);
}

TEST_F(MlTextTest, ConstructionTakesItsSizesFromTheFontOrTheService) {
    MlText t(6, 3, &fonts_.asciiFont);
    EXPECT_EQ(t.GetTypeTag(), IZ_TYPE_TAG_BASE);
    EXPECT_EQ(t.GetFont(), &fonts_.asciiFont);
    EXPECT_EQ(t.GetColumns(), 6);
    EXPECT_EQ(t.GetLines(), 3);
    EXPECT_EQ(t.GetCellWidth(), 16);
    EXPECT_EQ(t.GetLineMarginX(), 0);
    // The default line margin is the glyph cell's height, 8, and the default cell width is its
    // width, 16.
    EXPECT_EQ(t.GetLineMarginY(), 8);
    EXPECT_EQ(t.GetFontSizeX(), 16u);
    EXPECT_EQ(t.GetFontSizeY(), 8u);
    EXPECT_EQ(t.GetColour(), W);
    EXPECT_EQ(t.GetAttribute(), 7);
    EXPECT_FLOAT_EQ(t.GetDepth(), -1.0f);
    EXPECT_EQ(t.GetStatusFlags() & (MLTEXT_FLAG_PROPORTIONAL | MLTEXT_FLAG_ASCII_EXTEND), 0u);
    EXPECT_TRUE(filled(t).empty());
    const MlTextLine* line = t.GetLine(0);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->marginY, 8);
    // Valid columns are 0 to 5 and valid rows 0 to 2, so the sizes themselves are the first
    // indexes that give null.
    EXPECT_EQ(t.GetCell(6, 0), nullptr);
    EXPECT_EQ(t.GetCell(0, 3), nullptr);

    MlText extended(2, 2, &fonts_.extendedFont);
    EXPECT_TRUE(extended.TestStatus(MLTEXT_FLAG_ASCII_EXTEND));

    // The next box must find no service, otherwise it would take its sizes from that font instead
    // of falling back to 24.
    ASSERT_EQ(HyGetFontService(), nullptr);
    MlText bare(2, 2);
    EXPECT_EQ(bare.GetFont(), nullptr);
    EXPECT_EQ(bare.GetCellWidth(), 24);
    EXPECT_EQ(bare.GetLineMarginY(), 24);
    EXPECT_EQ(bare.GetFontSizeX(), 24u);
    HyFont* service = HyStartFontService(nullptr, fonts_.sjis.data(), nullptr, nullptr, nullptr);
    ASSERT_NE(service, nullptr);
    {
        // The inner scope destroys the box before the service whose font it uses is stopped.
        MlText served(2, 2);
        EXPECT_EQ(served.GetFont(), service);
    }
    HyStopFontService();
}

TEST_F(MlTextTest, BoxWithoutCellsDoesNothingOnEveryCall) {
    const std::vector<uint32_t> before = heapStatus();
    // One bad size is enough to give a box without cells, and then both sizes read as 0, even
    // where the other was valid. 40000 is above 32767, the largest signed 16-bit value.
    for (auto size : {std::pair{0, 3}, std::pair{4, 0}, std::pair{-3, -4}, std::pair{40000, 1}}) {
        MlText t(size.first, size.second, &fonts_.asciiFont);
        EXPECT_EQ(t.GetColumns(), 0);
        EXPECT_EQ(t.GetLines(), 0);
        EXPECT_EQ(heapStatus(), before);
        const char* text8 = "AB\n@X";
        // Without cells, Print returns the pointer it was given instead of the end of the text,
        // and the 16-bit form does not step over the mark either.
        EXPECT_EQ(t.Print(text8), text8);
        const std::vector<uint16_t> t16 = text16(u"AB");
        const auto* p16 = reinterpret_cast<const unsigned short*>(t16.data());
        EXPECT_EQ(t.Print(p16), p16);
        t.PrintC('A');
        t.PutChar('A');
        t.PutWChar(0x82A0);
        t.PutUChar(0x3042);
        t.PutUChar2(0x41);
        t.NewLine();
        t.Clear();
        t.To(3, 3);
        t.StepTo(1, 1);
        EXPECT_EQ(t.GetCursorColumn(), 0);
        EXPECT_EQ(t.GetCursorRow(), 0);
        // With no valid cell to clamp to, the check sets both coordinates to 0 and returns 0.
        int c = 5, r = 5;
        EXPECT_EQ(t.CheckRegion(c, r), 0);
        EXPECT_EQ(c, 0);
        EXPECT_EQ(r, 0);
        EXPECT_EQ(t.VertexColor(0, 0, 0, 0, 1), 0);
        EXPECT_EQ(t.AlignAll(MLTEXT_ALIGN_CENTER, 100), 0);
        EXPECT_EQ(t.AlignLine(MLTEXT_ALIGN_CENTER, 100), 0);
        t.Centering(100, 0);
        t.SetLineMargin(1, 2);
        t.SetLineIndent(3, 4);
        // Starting from 9 shows that measuring writes its results even when the box has no cells.
        int w = 9, h = 9;
        t.GetWidthHeight(p16, &w, &h);
        EXPECT_EQ(w + h, 0);
        t.GetWidthHeight("AB", &w, &h);
        EXPECT_EQ(w + h, 0);
        t.Registration();
        t.Draw();
        EXPECT_EQ(t.GetCell(0, 0), nullptr);
        EXPECT_EQ(t.GetLine(0), nullptr);
        EXPECT_EQ(t.GetLineWidth(0), 0);
    }
    // Checked again once all the boxes are destroyed, so their destructors are covered too.
    EXPECT_EQ(heapStatus(), before);
}

// One text with the grid and the cursor position expected after printing it into a box of three
// rows.
struct GridCase {
    const char* name;
    int columns;
    char font;  // 'a' ASCII, 'e' extended ASCII, 's' Shift-JIS without ASCII data
    std::u16string text16;
    std::string text8;  // used when text16 is empty
    std::vector<CellView> cells;
    int cursorColumn, cursorRow;
};

TEST_F(MlTextTest, PrintingFillsTheGridCellByCell) {
    // In the expected flags, 7 is the default attribute, 0x80 is added on the second cell of a
    // character and 0x40 on both cells of a 16-bit character. U+3042 thus becomes 0x30 with 0x47
    // and 0x42 with 0xC7, high byte first. Advances come from the cell width of 16: 8 for a single
    // cell, 16 for a full-width character, stored on both its cells.
    const std::vector<GridCase> cases = {
        {"16-bit line feed", 6, 'a', u"AB\nC", "", {{0, 0, 'A', 7, 8, W}, {0, 1, 'B', 7, 8, W}, {1, 0, 'C', 7, 8, W}}, 1,
         1},
        {"16-bit carriage return", 6, 'a', u"AB\rC", "", {{0, 0, 'C', 7, 8, W}, {0, 1, 'B', 7, 8, W}}, 1, 0},
        {"16-bit control code and full-width code", 6, 'a', u"\u0001\u3042", "",
         {{0, 0, 0x00, 0x47, 16, W}, {0, 1, 0x01, 0xC7, 16, W}, {0, 2, 0x30, 0x47, 16, W}, {0, 3, 0x42, 0xC7, 16, W}},
         4, 0},
        {"16-bit code above 0x7E without an extended font", 6, 'a', u"\u00FF", "", {{0, 0, ' ', 7, 8, W}}, 1, 0},
        {"16-bit ASCII without ASCII glyph data", 6, 's', u"A", "", {{0, 0, 0x00, 0x47, 8, W}, {0, 1, 0x41, 0xC7, 8, W}},
         2, 0},
        {"Shift-JIS pair", 6, 'a', u"", "\x82\xA0", {{0, 0, 0x82, 7, 16, W}, {0, 1, 0xA0, 0x87, 16, W}}, 2, 0},
        {"full-width character from the last column", 6, 'a', u"", "ABCDE\x82\xA0",
         {{0, 0, 'A', 7, 8, W}, {0, 1, 'B', 7, 8, W}, {0, 2, 'C', 7, 8, W}, {0, 3, 'D', 7, 8, W},
          {0, 4, 'E', 7, 8, W}, {1, 0, 0x82, 7, 16, W}, {1, 1, 0xA0, 0x87, 16, W}},
         2, 1},
        {"three columns hold one full-width character per row", 3, 'a', u"", "\x82\xA0\x82\xA1\x82\xA2",
         {{0, 0, 0x82, 7, 16, W}, {0, 1, 0xA0, 0x87, 16, W}, {1, 0, 0x82, 7, 16, W}, {1, 1, 0xA1, 0x87, 16, W},
          {2, 0, 0x82, 7, 16, W}, {2, 1, 0xA2, 0x87, 16, W}},
         2, 2},
        {"control and high bytes become spaces", 6, 'a', u"", "\x01\x7F", {{0, 0, ' ', 7, 8, W}, {0, 1, ' ', 7, 8, W}},
         2, 0},
        {"an extended font prints lead bytes as single cells", 6, 'e', u"", "\x82\xA0",
         {{0, 0, 0x82, 7, 8, W}, {0, 1, 0xA0, 7, 8, W}}, 2, 0},
        {"a full row moves the cursor to the next line", 3, 'a', u"", "ABC", {{0, 0, 'A', 7, 8, W}, {0, 1, 'B', 7, 8, W},
                                                                          {0, 2, 'C', 7, 8, W}},
         0, 1},
    };
    // A full-width character is not split between rows. After "ABCDE" in six columns one column is
    // left, so the pair goes to row 1 and column 5 of row 0 stays empty. In three columns each
    // pair leaves the third column unused. A row filled exactly, such as "ABC" in three columns,
    // moves the cursor on at once.
    for (const GridCase& c : cases) {
        HyFont* font = c.font == 'a' ? &fonts_.asciiFont : c.font == 'e' ? &fonts_.extendedFont : &fonts_.sjisFont;
        MlText t(c.columns, 3, font);
        // An empty 16-bit text selects the 8-bit one, so each case fills just one of the two.
        if (c.text16.empty()) {
            const char* end = t.Print(c.text8.c_str());
            EXPECT_EQ(end, c.text8.c_str() + c.text8.size()) << c.name;
        } else {
            print16(t, c.text16);
        }
        EXPECT_EQ(filled(t), c.cells) << c.name;
        EXPECT_EQ(t.GetCursorColumn(), c.cursorColumn) << c.name;
        EXPECT_EQ(t.GetCursorRow(), c.cursorRow) << c.name;
    }
}

TEST_F(MlTextTest, SixteenBitTextWithoutItsMarkPrintsNothing) {
    MlText t(6, 3, &fonts_.asciiFont);
    const uint16_t text[] = {'A', 'B', 0};
    // The first unit is read and is not the mark, so the result points one unit past the start
    // rather than to the terminating 0.
    EXPECT_EQ(t.Print(reinterpret_cast<const unsigned short*>(text)), reinterpret_cast<const unsigned short*>(text + 1));
    EXPECT_TRUE(filled(t).empty());
    EXPECT_EQ(t.Print(static_cast<const unsigned short*>(nullptr)), nullptr);
    EXPECT_EQ(t.Print(static_cast<const char*>(nullptr)), nullptr);
}

TEST_F(MlTextTest, TextEndingInALoneLeadByteIsNotReadPastItsZero) {
    const uint8_t bytes[] = {'A', 0x82, 0};
    textest::GuardedBytes text(bytes, sizeof(bytes));
    ASSERT_TRUE(text.ok());
    MlText t(6, 3, &fonts_.asciiFont);
    const char* start = reinterpret_cast<const char*>(text.data());
    // Taking 0x82 and the 0 as a pair would step over the end of the text. The lead byte is
    // dropped instead: the result points to the 0, and neither the grid nor the measured width
    // counts it.
    EXPECT_EQ(t.Print(start), start + 2);
    EXPECT_EQ(filled(t), (std::vector<CellView>{{0, 0, 'A', 7, 8, W}}));
    int w = 0, h = 0;
    t.GetWidthHeight(start, &w, &h);
    EXPECT_EQ(w, 1);
    const uint8_t command[] = {'B', '@', 0};
    textest::GuardedBytes atEnd(command, sizeof(command));
    const char* second = reinterpret_cast<const char*>(atEnd.data());
    EXPECT_EQ(t.Print(second), second + 2) << "an '@' before the zero";
}

TEST_F(MlTextTest, ProportionalFontsAdvanceByTheScaledGlyphWidth) {
    std::vector<uint8_t> widths(96, 6);
    // Widths are indexed by code minus 32, like the glyphs; the characters other than 'A' are 6
    // wide.
    widths['A' - 32] = 5;
    const std::vector<uint8_t> block = widthBlock(widths);
    HyFont font(fonts_.ascii.data(), nullptr, nullptr, nullptr, const_cast<uint8_t*>(block.data()));
    ASSERT_EQ(font.IsAsciiPropotional(), 1);
    MlText t(6, 3, &font);
    EXPECT_TRUE(t.TestStatus(MLTEXT_FLAG_PROPORTIONAL));
    // The scale is the requested size over the font's glyph cell of 16 x 8: 24 / 16 and 4 / 8.
    t.SetFontSize(24, 4);  // scale 1.5 x 0.5
    EXPECT_FLOAT_EQ(t.GetScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(t.GetScaleY(), 0.5f);
    EXPECT_EQ(t.GetCellWidth(), 16) << "the cell width stays";
    t.Print("AB");
    EXPECT_EQ(t.GetCell(0, 0)->advanceX, 7) << "5 x 1.5 truncated";
    // 6 x 1.5 = 9. A font without widths would give half the cell width, 8, for both letters.
    EXPECT_EQ(t.GetCell(1, 0)->advanceX, 9);
    EXPECT_FLOAT_EQ(t.GetCell(0, 0)->scaleX, 1.5f);
    EXPECT_FLOAT_EQ(t.GetCell(0, 0)->scaleY, 0.5f);
}

// A text and the check made on the box after printing it.
struct CommandCase {
    const char* text;
    std::function<void(const MlText&)> check;
};

TEST_F(MlTextTest, CommandsHaveTheirEffects) {
    const std::vector<CommandCase> cases = {
        {"@C16", [](const MlText& t) {
             // Colour indexes end at 15. Index 16 is read as part of the command but has no
             // effect, and its digits are not printed.
             EXPECT_EQ(t.GetColour(), W);
             EXPECT_TRUE(filled(t).empty());
         }},
        {"@C3:45", [](const MlText& t) {
             // The colon ends the number, so the digits after it are printed as text in the new
             // colour.
             EXPECT_EQ(t.GetColour(), 0xFFFF00FFu);
             EXPECT_EQ(vtx_pal[3], 0xFFFF00FFu);
             EXPECT_EQ(filled(t), (std::vector<CellView>{{0, 0, '4', 7, 8, 0xFFFF00FF}, {0, 1, '5', 7, 8, 0xFFFF00FF}}));
         }},
        {"@c12A", [](const MlText& t) { EXPECT_EQ(filled(t), (std::vector<CellView>{{0, 0, 'A', 7, 8, 0xFF008000}})); }},
        {"@Z", [](const MlText& t) { EXPECT_EQ(filled(t), (std::vector<CellView>{{0, 0, 'Z', 7, 8, W}})); }},
        {"@@", [](const MlText& t) {
             EXPECT_EQ(filled(t), (std::vector<CellView>{{0, 0, '@', 7, 8, W}}));
             EXPECT_EQ(t.GetCursorColumn(), 1);
         }},
        {"@T9,1", [](const MlText& t) {
             // Column 9 is clamped to 5, the last of six.
             EXPECT_EQ(t.GetCursorColumn(), 5);
             EXPECT_EQ(t.GetCursorRow(), 1);
         }},
        {"@T2,0@S-5,0", [](const MlText& t) {
             // The step is relative: 2 - 5 = -3, clamped to column 0.
             EXPECT_EQ(t.GetCursorColumn(), 0);
             EXPECT_EQ(t.GetCursorRow(), 0);
         }},
        {"@t2,1@s1,-1X", [](const MlText& t) { EXPECT_EQ(filled(t), (std::vector<CellView>{{0, 3, 'X', 7, 8, W}})); }},
        {"@FI3,-2A", [](const MlText& t) {
             EXPECT_EQ(t.GetCharOffsetX(), 3);
             EXPECT_EQ(t.GetCharOffsetY(), -2);
             EXPECT_EQ(t.GetCell(0, 0)->offsetX, 3);
             EXPECT_EQ(t.GetCell(0, 0)->offsetY, -2);
         }},
        {"@fm20,4A", [](const MlText& t) {
             // The first number replaces the cell width, and a single byte advances half of it, 20
             // / 2 = 10. The second becomes the vertical advance stored in the cell.
             EXPECT_EQ(t.GetCellWidth(), 20);
             EXPECT_EQ(t.GetCellAdvanceY(), 4);
             EXPECT_EQ(t.GetCell(0, 0)->advanceX, 10);
             EXPECT_EQ(t.GetCell(0, 0)->advanceY, 4);
         }},
        {"@FS32,16", [](const MlText& t) {
             // 32 / 16 and 16 / 8 both give a scale of 2.
             EXPECT_FLOAT_EQ(t.GetScaleX(), 2.0f);
             EXPECT_FLOAT_EQ(t.GetScaleY(), 2.0f);
             EXPECT_EQ(t.GetFontSizeX(), 32u);
             EXPECT_EQ(t.GetFontSizeY(), 16u);
         }},
        {"A\n@LI5,6", [](const MlText& t) {
             EXPECT_EQ(t.GetLineIndentX(), 5);
             EXPECT_EQ(t.GetLine(1)->indentX, 5);
             EXPECT_EQ(t.GetLine(1)->indentY, 6);
             EXPECT_EQ(t.GetLine(0)->indentX, 0) << "only the cursor row";
         }},
        {"@LM1,30", [](const MlText& t) {
             // The command changes both the box's own margin and the record of the cursor row.
             EXPECT_EQ(t.GetLineMarginX(), 1);
             EXPECT_EQ(t.GetLineMarginY(), 30);
             EXPECT_EQ(t.GetLine(0)->marginY, 30);
         }},
        {"@U3042", [](const MlText& t) {
             EXPECT_EQ(filled(t), (std::vector<CellView>{{0, 0, 0x30, 0x47, 16, W}, {0, 1, 0x42, 0xC7, 16, W}}));
         }},
        {"@VFF00ff00:A", [](const MlText& t) {
             // The hex digits may be in either case. The colon is needed here because 'A' is
             // itself a hex digit and would otherwise follow the number directly.
             EXPECT_EQ(filled(t), (std::vector<CellView>{{0, 0, 'A', 7, 8, 0xFF00FF00}}));
         }},
        {"ABCD\nEFGH@W1,0 2,2 FF0000FF", [](const MlText& t) {
             for (int r = 0; r < 2; ++r) {
                 for (int c = 0; c < 4; ++c) {
                     // The numbers are column, row, width and height, so 1,0 2,2 recolours columns
                     // 1 and 2 of rows 0 and 1, cells that were already printed.
                     const bool inside = c >= 1 && c < 3;
                     EXPECT_EQ(t.GetCell(c, r)->colour, inside ? 0xFF0000FFu : W) << c << "," << r;
                 }
             }
         }},
        {"AB@W5,0 2,1 FF0000FF", [](const MlText& t) {
             // Column 5 plus a width of 2 passes the six columns. The rectangle is dropped as a
             // whole, not clipped, so column 5 keeps its colour.
             for (int c = 0; c < 6; ++c) {
                 EXPECT_EQ(t.GetCell(c, 0)->colour, W) << "a rectangle outside the grid changes nothing";
             }
         }},
        {"AB\nC@XD", [](const MlText& t) {
             // Clearing also sends the cursor home, which is why 'D' lands in the first cell.
             EXPECT_EQ(filled(t), (std::vector<CellView>{{0, 0, 'D', 7, 8, W}}));
             EXPECT_EQ(t.GetCursorRow(), 0);
         }},
        {"@FZ@LQ", [](const MlText& t) {
             // A letter that completes no command is printed by itself, and the characters before
             // it are dropped.
             EXPECT_EQ(filled(t), (std::vector<CellView>{{0, 0, 'Z', 7, 8, W}, {0, 1, 'Q', 7, 8, W}}));
         }},
        {"A@", [](const MlText& t) { EXPECT_EQ(filled(t), (std::vector<CellView>{{0, 0, 'A', 7, 8, W}})); }},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.text);
        // A new box for each case, so that colours, offsets and cursor moves do not carry over.
        MlText t(6, 3, &fonts_.asciiFont);
        const char* end = t.Print(c.text);
        EXPECT_EQ(end, c.text + std::strlen(c.text));
        c.check(t);
    }
}

TEST_F(MlTextTest, SixteenBitTextsTakeTheSameCommands) {
    MlText t(6, 3, &fonts_.asciiFont);
    // The closing @x clears the grid and homes the cursor from row 2; the next text therefore
    // starts in the first cell.
    print16(t, u"@C2@U3042@@@T0,2@x");
    EXPECT_TRUE(filled(t).empty()) << "cleared";
    print16(t, u"@C2@U3042@@\u3044");
    EXPECT_EQ(filled(t), (std::vector<CellView>{{0, 0, 0x30, 0x47, 16, 0xFFFF0000}, {0, 1, 0x42, 0xC7, 16, 0xFFFF0000},
                                                {0, 2, '@', 7, 8, 0xFFFF0000}, {0, 3, 0x30, 0x47, 16, 0xFFFF0000},
                                                {0, 4, 0x44, 0xC7, 16, 0xFFFF0000}}));
    MlText wide(6, 1, &fonts_.asciiFont);
    // The low byte of U+0143 is 0x43, the code of 'C'. If the unit were cut to 8 bits it would be
    // taken for the colour command; instead the '@' is dropped and the character is printed.
    print16(wide, u"@\u0143");
    EXPECT_EQ(filled(wide), (std::vector<CellView>{{0, 0, 0x01, 0x47, 16, W}, {0, 1, 0x43, 0xC7, 16, W}}))
        << "a unit beyond ASCII is no command letter";
}

TEST_F(MlTextTest, ToStepToAndCheckRegionClampToTheGrid) {
    MlText t(6, 3, &fonts_.asciiFont);
    const struct {
        int column, row, clampedColumn, clampedRow, unchanged;
    } cases[] = {{2, 1, 2, 1, 1}, {6, 1, 5, 1, 0}, {-1, 2, 0, 2, 0}, {3, 7, 3, 2, 0}, {INT32_MIN, INT32_MAX, 0, 2, 0}};
    for (const auto& c : cases) {
        int column = c.column, row = c.row;
        // The result is 1 only if both coordinates were already inside the grid; each one is
        // clamped on its own.
        EXPECT_EQ(t.CheckRegion(column, row), c.unchanged) << c.column << "," << c.row;
        EXPECT_EQ(column, c.clampedColumn);
        EXPECT_EQ(row, c.clampedRow);
        t.To(c.column, c.row);
        EXPECT_EQ(t.GetCursorColumn(), c.clampedColumn);
        EXPECT_EQ(t.GetCursorRow(), c.clampedRow);
    }
    t.To(4, 1);
    // 4 + INT32_MAX does not fit in an int, yet the step must still end at the last column. The
    // row goes from 1 to 0.
    t.StepTo(INT32_MAX, -1);
    EXPECT_EQ(t.GetCursorColumn(), 5);
    EXPECT_EQ(t.GetCursorRow(), 0);
    t.Color(4);
    EXPECT_EQ(t.GetColour(), vtx_pal[4]);
    t.Color(16);
    EXPECT_EQ(t.GetColour(), vtx_pal[4]) << "indexes from 16 are ignored";
}

TEST_F(MlTextTest, ScrollingReusesTheTopRowWithoutAllocating) {
    MlText t(4, 3, &fonts_.asciiFont);
    // Taken after the box is built, so its own cells are already counted and the later comparison
    // covers only printing, scrolling, drawing and clearing.
    const std::vector<uint32_t> before = heapStatus();
    t.Print("A\n@LI3,0B\nC");
    EXPECT_EQ(t.GetFirstRow(), 0);
    // A line feed on the last row drops the top line, and its row is reused for the new bottom
    // line. The first row, where the display starts in storage, moves from 0 to 1.
    t.Print("\nD");
    EXPECT_EQ(filled(t), (std::vector<CellView>{{0, 0, 'B', 7, 8, W}, {1, 0, 'C', 7, 8, W}, {2, 0, 'D', 7, 8, W}}));
    EXPECT_EQ(t.GetFirstRow(), 1);
    EXPECT_EQ(t.GetCursorRow(), 2);
    EXPECT_EQ(t.GetCursorColumn(), 1);
    EXPECT_EQ(t.GetLine(0)->indentX, 3) << "records scroll with their rows";
    // Column 0 of the new row holds 'D'; the other three show what scrolling leaves in emptied
    // cells: the full width of 16, not the 8 of a printed single byte.
    for (int c = 1; c < 4; ++c) {
        const MlTextCell* cell = t.GetCell(c, 2);
        EXPECT_EQ(cell->advanceX, 16) << "an emptied row takes the cell width";
        EXPECT_EQ(cell->colour, W);
    }
    t.Print("\nE\nF\nG\nH");
    EXPECT_EQ(filled(t), (std::vector<CellView>{{0, 0, 'F', 7, 8, W}, {1, 0, 'G', 7, 8, W}, {2, 0, 'H', 7, 8, W}}));
    // Four more scrolls wrap around the three rows: (1 + 4) % 3 = 2.
    EXPECT_EQ(t.GetFirstRow(), 2);
    t.Registration();
    t.Draw();
    t.Clear();
    EXPECT_EQ(t.GetFirstRow(), 2) << "clearing does not move the first row";
    EXPECT_TRUE(filled(t).empty());
    EXPECT_EQ(heapStatus(), before);
}

TEST_F(MlTextTest, LayoutIndentsRowsByTheirLineWidth) {
    MlText t(10, 4, &fonts_.asciiFont);
    t.Print("AB\nA\x82\xA0\nABC");  // widths 16, 8 + 16 (the pair once) and 24
    ASSERT_EQ(t.GetCursorRow(), 2);
    EXPECT_EQ(t.GetLineWidth(0), 16);
    EXPECT_EQ(t.GetLineWidth(1), 24);
    EXPECT_EQ(t.GetLineWidth(2), 24);
    auto indents = [&] { return std::vector<int>{t.GetLine(0)->indentX, t.GetLine(1)->indentX, t.GetLine(2)->indentX,
                                                 t.GetLine(3)->indentX}; };
    // The indent is half of what the line leaves free: (41 - 16) / 2 = 12 and (41 - 24) / 2 = 8,
    // both rounded down. Row 3 has no text and keeps 0.
    t.Centering(41, 0);
    EXPECT_EQ(indents(), (std::vector<int>{12, 8, 8, 0}));
    // A line wider than the space gets a negative indent: (5 - 16) / 2 = -5 and (5 - 24) / 2 = -9.
    t.Centering(5, 0);
    EXPECT_EQ(indents(), (std::vector<int>{-5, -9, -9, 0})) << "division toward zero";
    // Right alignment uses all the free space: 41 - 16 = 25 and 41 - 24 = 17.
    EXPECT_EQ(t.AlignAll(MLTEXT_ALIGN_RIGHT, 41), 3);
    EXPECT_EQ(indents(), (std::vector<int>{25, 17, 17, 0}));
    EXPECT_EQ(t.AlignAll(MLTEXT_ALIGN_CENTER, 41), 3);
    EXPECT_EQ(indents(), (std::vector<int>{12, 8, 8, 0}));
    // Sets indents other than 0 first, so that the refused value in the next call can be seen to
    // change nothing.
    EXPECT_EQ(t.AlignAll(MLTEXT_ALIGN_RIGHT, 41), 3);
    EXPECT_EQ(t.AlignAll(MLTEXT_ALIGN(3), 41), 0);
    EXPECT_EQ(indents(), (std::vector<int>{25, 17, 17, 0}));
    EXPECT_EQ(t.AlignAll(MLTEXT_ALIGN_LEFT, 41), 3);
    EXPECT_EQ(indents(), (std::vector<int>{0, 0, 0, 0}));
    // The cursor is on row 2, so the line finished last is row 1. The result is its new indent,
    // (41 - 24) / 2 = 8.
    EXPECT_EQ(t.AlignLine(MLTEXT_ALIGN_CENTER, 41), 8);
    EXPECT_EQ(indents(), (std::vector<int>{0, 8, 0, 0})) << "only the last finished line";

    MlText one(10, 2, &fonts_.asciiFont);
    one.Print("AB");
    // With the cursor still on row 0 there is no finished line, so the call returns 0 and leaves
    // the indent alone; centring row 0 would have given (40 - 16) / 2 = 12.
    EXPECT_EQ(one.AlignLine(MLTEXT_ALIGN_CENTER, 40), 0);
    EXPECT_EQ(one.GetLine(0)->indentX, 0);

    MlText wide(4, 1, &fonts_.sjisFont);
    print16(wide, u"A");
    // The width sum cannot skip a cell just because its code is 0. The pair counts once, with the
    // half-width advance of 8.
    EXPECT_EQ(wide.GetLineWidth(0), 8) << "a half-width pair whose first byte is 0 counts";
}

TEST_F(MlTextTest, MeasuringCountsCharactersPerLine) {
    MlText t(4, 2, &fonts_.asciiFont);
    // The width is the character count of the longest line and the height is the number of line
    // feeds, so text without one has height 0. In the first case the second line wins: two pairs,
    // 'X' and the '@' from "@@" make 4. Commands that print nothing add nothing, while @U adds one
    // character.
    const struct {
        const char* text;
        int w, h;
    } cases8[] = {
        {"AB\n\x82\xA0\x82\xA0@C3X@@", 4, 1}, {"", 0, 0}, {"@T1,1@FS3,4@W0,0 1,1 FF\n\n", 0, 2}, {"@U3042@ZA", 3, 0},
    };
    for (const auto& c : cases8) {
        // Starting from -1 makes a result of 0 distinguishable from one that was not written.
        int w = -1, h = -1;
        t.GetWidthHeight(c.text, &w, &h);
        EXPECT_EQ(w, c.w) << c.text;
        EXPECT_EQ(h, c.h) << c.text;
    }
    EXPECT_TRUE(filled(t).empty()) << "measuring prints nothing";
    EXPECT_EQ(t.GetCursorColumn(), 0);
    // The second width counts columns: U+3042 takes two, so "AB" and it measure 3 characters but 4
    // columns. Control codes take two columns as well, and three of them give 6, more than the box
    // has. A carriage return neither ends the line nor adds to it.
    const struct {
        std::u16string text;
        int w, h, w2;
    } cases16[] = {
        {u"AB\u3042\n@U3042@T1,1x\n", 3, 2, 4}, {u"\u0001\u0001\u0001", 3, 0, 6}, {u"a@@b\rc", 4, 0, 4},
    };
    for (const auto& c : cases16) {
        const std::vector<uint16_t> text = text16(c.text);
        const auto* p = reinterpret_cast<const unsigned short*>(text.data());
        int w = -1, h = -1;
        t.GetWidthHeight(p, &w, &h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        t.GetWidthHeight2(p, &w, &h);
        EXPECT_EQ(w, c.w2);
        EXPECT_EQ(h, c.h);
    }
    const uint16_t unmarked[] = {'A', 'B', 0};
    int w = -1, h = -1;
    t.GetWidthHeight(reinterpret_cast<const unsigned short*>(unmarked), &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

// A font that records every glyph its cache decodes.
class CountingFont : public HyFont {
public:
    CountingFont(void* ascii, void* sjis) : HyFont(ascii, sjis, nullptr, nullptr, nullptr) {}
    int SetFontCg(int cell, unsigned short code, unsigned short kind) override {
        // The request is noted and then passed on, so the cache still fills as usual and later
        // lookups find the glyph.
        decoded.emplace_back(code, kind);
        return HyFont::SetFontCg(cell, code, kind);
    }
    std::vector<std::pair<unsigned, unsigned>> decoded;
};

TEST_F(MlTextTest, RegistrationRegistersEachCharacterOnceInDisplayOrder) {
    const Pair unicode = unicodePair(16, 16, 2, {{0x3042, Pixels(256, 1)}});
    CountingFont font(nullptr, fonts_.sjis.data());
    ASSERT_EQ(font.LoadUnicode(const_cast<uint8_t*>(unicode.glyphs.data()), const_cast<uint8_t*>(unicode.table.data())),
              1);
    MlText t(6, 2, &font);
    // The literal is split because 'A' is a hex digit and would otherwise become part of the \x40
    // escape.
    t.Print("\x81\x40" "A\n");
    print16(t, u"\u3042");
    t.PutWChar(0x8141);
    // Row 1 holds U+3042 in columns 0 and 1 and 0x8141 in columns 2 and 3, so column 3 is the
    // trail byte.
    t.To(3, 1);
    t.PutChar('B');  // overwrites the trail byte: the lead byte is left alone
    t.Registration();
    // Rows are taken from the top and columns from the left. 0x8141 is absent because its lead
    // byte has lost its second cell. 'A' and 'B' appear with the Shift-JIS kind because this font
    // has no ASCII data.
    const std::vector<std::pair<unsigned, unsigned>> expected = {
        {0x8140, HY_FONT_KIND_SJIS}, {'A', HY_FONT_KIND_SJIS}, {0x3042, HY_FONT_KIND_UNICODE}, {'B', HY_FONT_KIND_SJIS}};
    EXPECT_EQ(font.decoded, expected);
    EXPECT_GE(font.GetFont(0x3042, HY_FONT_KIND_UNICODE), 0);
    EXPECT_GE(font.GetFont(0x8140, HY_FONT_KIND_SJIS), 0);

    CountingFont extended(fonts_.extended.data(), fonts_.sjis.data());
    MlText e(6, 1, &extended);
    // The extended font stores the code as two single cells, so its bytes 0x81 and 0x40 are
    // decoded one by one with kind 0 instead of as one pair.
    e.PutWChar(0x8140);
    e.Registration();
    EXPECT_EQ(extended.decoded, (std::vector<std::pair<unsigned, unsigned>>{{0x81, 0}, {0x40, 0}}))
        << "an extended font registers each cell by itself";
}

}  // namespace
