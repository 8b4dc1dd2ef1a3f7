/*
 * Checks the print queue and the font tables on the CPU, without a GL context. The queue tests
 * hand nnInitPrint a caller texture with an arbitrary name, queue characters and inspect the
 * vertices in their own vector, and they never flush. The font tests read the table directly and
 * check each glyph's ink and shadow and that printable glyphs differ.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/Print/nnprint.h"

namespace {

// The high four bits of the code pick the cell row and the low four the cell column: 0x1E is row
// 1, column 14.
int fontIndex(int code, int x, int y)
{
    return nngPrintTex[(8 * (code / 16) + y) * NNPRINT_TEX_SIZE + 8 * (code % 16) + x];
}

TEST(PrintQueue, CharactersCarryTheirCellAndFontCoordinates)
{
    std::vector<NNS_PRINT_CHAR> queue(4);
    const NNS_TEXINFO info = {7, {0, 0, 0}};
    nnInitPrint(queue.data(), 4, &info);
    nnSetPrintSize(10.0f, 20.0f);
    nnCharacter(3, 2, 'A');
    const NNS_PRINT_CHAR& a = queue[0];
    // Column 3 times width 10 gives x = 30, and row 2 times height 20 gives y = 40. The corners
    // run upper left, upper right, lower right, lower left.
    const float xs[4] = {30, 40, 40, 30}, ys[4] = {40, 40, 60, 60};
    // 'A' is 0x41, so its cell spans 1/16 to 2/16 across and 4/16 to 5/16 down.
    const float ss[4] = {1 / 16.0f, 2 / 16.0f, 2 / 16.0f, 1 / 16.0f};
    const float ts[4] = {4 / 16.0f, 4 / 16.0f, 5 / 16.0f, 5 / 16.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(xs[i], a.v[i].x);
        EXPECT_FLOAT_EQ(ys[i], a.v[i].y);
        EXPECT_FLOAT_EQ(0.0f, a.v[i].z);
        EXPECT_FLOAT_EQ(ss[i], a.v[i].s);
        EXPECT_FLOAT_EQ(ts[i], a.v[i].t);
        EXPECT_EQ(192, a.v[i].r);
        EXPECT_EQ(255, a.v[i].a);
    }
    // Codes are unsigned bytes: 0xFF takes the last cell.
    nnCharacter(0, 0, -1);
    EXPECT_FLOAT_EQ(15 / 16.0f, queue[1].v[0].s);
    EXPECT_FLOAT_EQ(15 / 16.0f, queue[1].v[0].t);
    nnExitPrint();
}

TEST(PrintQueue, RowsAndColumnsOutsideTheScreenAndAFullQueueDropCharacters)
{
    std::vector<NNS_PRINT_CHAR> queue(3);
    const NNS_TEXINFO info = {7, {0, 0, 0}};
    nnInitPrint(queue.data(), 3, &info);
    nnSetPrintSize(8, 8);
    // A row above the screen queues nothing; the C of the next string still lands in queue[0].
    EXPECT_EQ(-1, nnPrintC(0, -1, "AB"));
    // A and B fall at columns -2 and -1 and are dropped without using a queue place, yet the
    // return value counts all four characters.
    EXPECT_EQ(4, nnPrintC(-2, 0, "ABCD"));
    // Only C and D, at columns 0 and 1.
    EXPECT_FLOAT_EQ(0.0f, queue[0].v[0].x);
    EXPECT_FLOAT_EQ(('C' % 16) / 16.0f, queue[0].v[0].s);
    EXPECT_FLOAT_EQ(8.0f, queue[1].v[0].x);
    EXPECT_FLOAT_EQ(('D' % 16) / 16.0f, queue[1].v[0].s);
    // One place left: the rest of the string is dropped, the length still reported.
    EXPECT_EQ(3, nnPrintC(5, 1, "XYZ"));
    EXPECT_FLOAT_EQ(40.0f, queue[2].v[0].x);
    // The queue is full by now, so this call must leave the X in the last place untouched.
    nnCharacter(0, 0, 'Q');
    EXPECT_FLOAT_EQ(40.0f, queue[2].v[0].x);
    nnExitPrint();
}

TEST(PrintQueue, FormattedTextIsQueuedAndCutAt255Characters)
{
    // 300 places are more than the 5 + 255 characters queued, so the places behind them show that
    // the text was cut by its length and not by a full queue.
    std::vector<NNS_PRINT_CHAR> queue(300);
    const NNS_TEXINFO info = {7, {0, 0, 0}};
    nnInitPrint(queue.data(), 300, &info);
    nnSetPrintSize(8, 8);
    EXPECT_EQ(5, nnPrint(0, 0, "%d-%s", 12, "ab"));
    // The text is "12-ab", so the dash is the third character.
    EXPECT_FLOAT_EQ(('-' % 16) / 16.0f, queue[2].v[0].s);
    EXPECT_EQ(0, nnPrint(0, 0, "%s", ""));
    // An empty text and a row above the screen add nothing to the queue, which is why the wide
    // text below starts at queue[5].
    EXPECT_EQ(2, nnPrint(0, -3, "%s", "no"));
    const std::string wide(400, 'w');
    EXPECT_EQ(255, nnPrint(0, 1, "%s", wide.c_str()));
    // 5 characters before, 255 now; the queue kept no more.
    EXPECT_FLOAT_EQ(254 * 8.0f, queue[5 + 254].v[0].x);
    EXPECT_EQ(0.0f, queue[5 + 255].v[0].x);
    EXPECT_EQ(0.0f, queue[5 + 255].v[0].s);
    nnExitPrint();
}

TEST(PrintFont, EveryCodeButTheBlankOnesHasAGlyphWithItsShadow)
{
    for (int code = 0; code < 256; ++code) {
        int ink = 0, shadow = 0, unused = 0;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                const int index = fontIndex(code, x, y);
                ink += index == 2;
                shadow += index == 1;
                unused += index == 3;
                // A shadow pixel lies one down and right of ink.
                if (index == 1) {
                    // Stops the test before the next line would read outside the glyph's cell,
                    // which for code 0 would be outside the table.
                    ASSERT_TRUE(x > 0 && y > 0) << code;
                    EXPECT_EQ(2, fontIndex(code, x - 1, y - 1)) << code;
                }
            }
        }
        const bool blank = code == 0x1E || code == 0x1F || code == 0x20 || code == 0xA0;
        EXPECT_EQ(0, unused) << code;
        // Compares two truths, so it fails both for a missing glyph and for ink in a code that
        // should be blank.
        EXPECT_EQ(blank, ink == 0) << code;
        EXPECT_EQ(blank, shadow == 0) << code;
    }
    // The indices stand for white ink at 2, opaque black shadow at 1 and transparent background at
    // 0.
    EXPECT_EQ(0xFFFF, nngPrintTableRGB[2]);
    EXPECT_EQ(0, nngPrintTableRGB[1]);
    EXPECT_EQ(0xFFFF, nngPrintTableA[1]);
    EXPECT_EQ(0, nngPrintTableA[0]);
}

TEST(PrintFont, GlyphsOfDifferentCodesDiffer)
{
    // Covers the printable ASCII codes without the space. Each pair is compared once, and the
    // inner loop stops at the first differing pixel.
    for (int a = 0x21; a < 0x7F; ++a) {
        for (int b = a + 1; b < 0x7F; ++b) {
            bool same = true;
            for (int i = 0; i < 64 && same; ++i)
                same = fontIndex(a, i % 8, i / 8) == fontIndex(b, i % 8, i / 8);
            EXPECT_FALSE(same) << char(a) << " and " << char(b);
        }
    }
}

}  // namespace
