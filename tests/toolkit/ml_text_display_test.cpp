/*
 * Prints short texts into text boxes, draws them with the font service's glyphs and compares
 * rendered pixels with positions worked out by hand. The fixture starts the service before a test
 * builds its box, because a box built without a font takes the running service's. Drawing goes
 * through one helper that keeps the frame's order of registration, cache upload and draw. The last
 * test reads cache cells, batch entries and heap counts instead of pixels.
 */
#include <gtest/gtest.h>

#include <vector>

#include "graphics/hy_font.h"
#include "system/iz_heap.h"
#include "tests/graphics/font_blocks.h"
#include "tests/graphics/hy_prim_fixture.h"
#include "toolkit/text/ml_text.h"

namespace {

using namespace fonttest;
using namespace hyprimtest;

// w x h pixels with the top-left sw x sh block set.
Pixels block(unsigned w, unsigned h, unsigned sw, unsigned sh) {
    Pixels px(w * h, 0);
    for (unsigned r = 0; r < sh; ++r) {
        for (unsigned x = 0; x < sw; ++x) {
            // Pixels are stored row by row, so sw must not exceed w, or the block would run on
            // into the next row.
            px[r * w + x] = 1;
        }
    }
    return px;
}

// The font service over 4 x 8 ASCII glyphs ('A' has its top-left 2 x 4
// pixels set, 'B' all) and 8 x 8 Shift-JIS glyphs (0x8140 has its top-left
// 4 x 4 set, 0x8141 all): cell width 8, single-byte advance 4.
class MlTextDisplayTest : public PrimFixture {
protected:
    void SetUp() override {
        PrimFixture::SetUp();
        // A fatal failure inside the base SetUp only returns from that function, so it has to be
        // checked here before going on.
        if (HasFatalFailure()) {
            return;
        }
        // Glyphs are indexed by code minus 32, so 'A' (65) is entry 33 of the 96.
        std::vector<Pixels> glyphs(96);
        glyphs['A' - 32] = block(4, 8, 2, 4);
        glyphs['B' - 32] = Pixels(32, 1);
        ascii_ = asciiBlock(4, 8, 2, false, glyphs);
        sjis_ = sjisBlock(8, 8, 2, {block(8, 8, 4, 4), Pixels(64, 1)}, {}, {});
        font_ = HyStartFontService(ascii_.data(), sjis_.data(), nullptr, nullptr, nullptr);
        ASSERT_NE(font_, nullptr);
        ASSERT_NE(font_->GetAsciiSurface(), nullptr);
        ASSERT_NE(font_->GetCacheSurface(), nullptr);
    }
    void TearDown() override {
        HyStopFontService();
        PrimFixture::TearDown();
    }
    // What the owner does each frame: register, send the glyph cache, draw.
    void drawBox(MlText& box) {
        // Registration comes first because it puts the pairs' glyphs in the cache that the reload
        // then sends; the draw needs both done.
        box.Registration();
        font_->ReLoadFontTexture();
        font_->RefreshFontHash();
        box.Draw();
        render();
    }
    struct Expected {
        int x, y, r, g, b;
        const char* where;
    };
    void expectPixels(const std::vector<Expected>& pixels) {
        for (const Expected& p : pixels) {
            expectColour(at(p.x, p.y), p.r, p.g, p.b, p.where);
        }
    }
    // Members rather than locals of SetUp, so the glyph bytes outlive the service started on them.
    std::vector<uint8_t> ascii_, sjis_;
    HyFont* font_ = nullptr;
};

TEST_F(MlTextDisplayTest, GlyphsAppearAtTheirCellsInTheirColours) {
    MlText box(6, 3);
    ASSERT_EQ(box.GetFont(), font_);
    EXPECT_EQ(box.GetCellWidth(), 8);
    box.SetOrigin(4.0f, 10.0f);
    box.SetDepth(-10.0f);
    // A single byte advances half the cell width, 10 / 2 = 5, and a pair the full 10. 'A' at 6
    // therefore puts the pair at 11 and 'B' at 21.
    box.SetCellWidth(10);
    box.SetLineIndent(2, 1);
    box.SetLineMargin(0, 12);
    box.Print("@C2A@C4\x81\x40@C1B\n@C7\x81\x41");
    drawBox(box);

    // Row 0 starts at origin + indent = (6, 11): 'A' (advance 5), the pair (advance 10), 'B'.
    expectPixels({
        {6, 11, 255, 0, 0, "A, top left"},
        {7, 14, 255, 0, 0, "A, last set pixel"},
        {8, 11, 0, 0, 0, "A, clear column"},
        {6, 15, 0, 0, 0, "A, clear row"},
        {10, 11, 0, 0, 0, "the gap a wider cell leaves"},
        {11, 11, 0, 255, 0, "pair 0x8140, top left"},
        {14, 14, 0, 255, 0, "pair 0x8140, last set pixel"},
        {15, 12, 0, 0, 0, "pair 0x8140, clear column"},
        {12, 15, 0, 0, 0, "pair 0x8140, clear row"},
        {21, 11, 0, 0, 255, "B, top left"},
        {24, 18, 0, 0, 255, "B, bottom right"},
        {25, 14, 0, 0, 0, "right of B"},
        // Row 1 is one margin (12) lower: (6, 23).
        {6, 23, 255, 255, 255, "pair 0x8141, top left"},
        {13, 30, 255, 255, 255, "pair 0x8141, bottom right"},
        {14, 26, 0, 0, 0, "right of 0x8141"},
        {9, 31, 0, 0, 0, "below 0x8141"},
        {9, 21, 0, 0, 0, "between the rows"},
    });
}

TEST_F(MlTextDisplayTest, CentredLineSitsInTheMiddleOfTheWidth) {
    MlText box(8, 1);
    box.SetOrigin(0.0f, 20.0f);
    box.SetDepth(-10.0f);
    box.Print("BB");
    box.Centering(64, 0);
    EXPECT_EQ(box.GetLine(0)->indentX, 28);
    drawBox(box);
    expectPixels({
        {28, 20, 255, 255, 255, "first B, left edge"},
        {35, 27, 255, 255, 255, "second B, right edge"},
        {27, 24, 0, 0, 0, "left of the line"},
        {36, 24, 0, 0, 0, "right of the line"},
        {1, 24, 0, 0, 0, "the uncentred place"},
    });
}

TEST_F(MlTextDisplayTest, ScrolledBoxDrawsItsLinesOneRowHigher) {
    MlText box(2, 3);
    box.SetOrigin(4.0f, 4.0f);
    box.SetDepth(-10.0f);
    box.SetLineMargin(0, 10);
    // Four lines in three rows: the last line feed scrolls the red line out. Rows then start at y
    // 4, 14 and 24, and the probe at y 36 lies where a fourth row would be.
    box.Print("@C2B\n@C4B\n@C1B\n@C7B");
    ASSERT_EQ(box.GetFirstRow(), 1);
    drawBox(box);
    expectPixels({
        {5, 6, 0, 255, 0, "the second line on the top row"},
        {5, 16, 0, 0, 255, "the third line on the middle row"},
        {5, 26, 255, 255, 255, "the new line on the bottom row"},
        {5, 36, 0, 0, 0, "nothing below the box"},
    });
}

TEST_F(MlTextDisplayTest, RegistrationTakesOneCacheCellPerPairAndDrawingAllocatesNothing) {
    MlText box(8, 2);
    box.SetDepth(-10.0f);
    box.Print("\x81\x40\x81\x41\x81\x40\nAB\x81\x41");
    font_->RefreshFontHash();
    const int freeBefore = font_->GetFreeCount();
    EXPECT_EQ(font_->GetFont(0x8140, HY_FONT_KIND_SJIS), -1);
    box.Registration();
    EXPECT_EQ(freeBefore - font_->GetFreeCount(), 2) << "two distinct pairs, no cell for single bytes";
    EXPECT_GE(font_->GetFont(0x8140, HY_FONT_KIND_SJIS), 0);
    EXPECT_GE(font_->GetFont(0x8141, HY_FONT_KIND_SJIS), 0);
    EXPECT_EQ(font_->GetFont(0x40, HY_FONT_KIND_SJIS), -1) << "a pair's second cell is not registered alone";
    const int entries = env_->GetEntryCount();
    box.Draw();
    EXPECT_EQ(env_->GetEntryCount() - entries, 3) << "the opening batch, then one run of pairs and one of single bytes";

    // A separate heap becomes the global one for a second pass, so a block taken from it and kept
    // by registration or drawing would change the counts. The previous heap is put back before
    // this one leaves scope.
    std::vector<uint8_t> area(1u << 20);
    IzHeap heap(area.data(), unsigned(area.size()), 32);
    IzHeap* previous = IzHeapGetGlobal();
    IzHeapSetGlobal(&heap);
    IzHeapStatus before = {}, after = {};
    IzHeapGetStatus(&before, 0);
    box.Registration();
    box.Draw();
    IzHeapGetStatus(&after, 0);
    IzHeapSetGlobal(previous);
    EXPECT_EQ(after.usedCount, before.usedCount);
    EXPECT_EQ(after.usedBytes, before.usedBytes);
}

}  // namespace
