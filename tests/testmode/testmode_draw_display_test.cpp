// The game's drawing back end on the headless display: texts through the
// debug print on the 8 x 16 grid and boxes and lines through the 2-D
// primitives, read back from the frame.
#include "tests/testmode/testmode_display_fixture.h"

#include "graphics/kf_varn/kf_print.h"

namespace {

using tcltest::Rgba;
using tcltest::TestmodeDrawDisplay;

TEST_F(TestmodeDrawDisplay, AWhiteTextLandsInItsCellsAndAPercentSignShows)
{
    // Cell (10, 5) covers pixels x 80 to 87 and y 80 to 95. The text has one argument-less "%d",
    // so H, the percent sign and d must fill columns 10, 11 and 12.
    draw_->DrawText(TCL_LOCATOR(10, 5), "H%d", TCL_COLOR_WHITE, TCL_TEXT_ALIGN_LEFT, 0);
    // The tabs take no cell: two characters centred in 80 columns start at (80 - 2) / 2 = 39,
    // while four would start at 38.
    draw_->DrawText(TCL_LOCATOR(0, 20), "\tAB\t", TCL_COLOR_WHITE, TCL_TEXT_ALIGN_CENTER, 0);
    // The text must be flushed into the frame before any pixel is read back.
    KfFlushPrint();
    EXPECT_GT(whiteInCell(10, 5), 4) << "H";
    EXPECT_GT(whiteInCell(11, 5), 2) << "the percent sign is printed, not taken as a conversion";
    EXPECT_GT(whiteInCell(12, 5), 2) << "d";
    // The cells left, right, above and below must stay black, which catches a shifted or oversized
    // glyph.
    EXPECT_EQ(whiteInCell(9, 5), 0);
    EXPECT_EQ(whiteInCell(13, 5), 0);
    EXPECT_EQ(whiteInCell(10, 4), 0);
    EXPECT_EQ(whiteInCell(10, 6), 0);
    EXPECT_GT(whiteInCell(39, 20), 2) << "two characters centred start at column 39";
    EXPECT_GT(whiteInCell(40, 20), 2);
    EXPECT_EQ(whiteInCell(41, 20), 0);
}

TEST_F(TestmodeDrawDisplay, GreyTextShowsGrey)
{
    draw_->DrawText(TCL_LOCATOR(10, 5), "MMMM", TCL_COLOR_GREY, TCL_TEXT_ALIGN_LEFT, 0);
    KfFlushPrint();
    int ink = 0;
    // Row 5 gives y 80 to 95, and four cells from column 10 give x 80 to 111.
    for (int y = 80; y < 96; y++) {
        for (int x = 80; x < 112; x++) {
            Rgba p = frame_->screenPixel(x, y);
            // Black background is skipped, so the colour checks apply to the ink alone.
            if (p.r < 64)
                continue;
            ink++;
            EXPECT_NEAR(p.r, 0x80, 3) << x << ", " << y;
            EXPECT_NEAR(p.g, 0x80, 3) << x << ", " << y;
            EXPECT_NEAR(p.b, 0x80, 3) << "0x808080FF is opaque grey, " << x << ", " << y;
        }
    }
    // Without this count the test would pass on an empty frame, since the checks above run just
    // for ink pixels.
    EXPECT_GT(ink, 20);
}

TEST_F(TestmodeDrawDisplay, AFilledBoxAndALineShowInTheirColours)
{
    // The colour reads from the top byte down as red 0x20, green 0xC0, blue 0x40. The low byte is
    // 0, yet the box must be visible.
    draw_->DrawRectangle(100, 200, 140, 230, 0x20C04000);
    draw_->DrawLine(300, 100, 300, 300, 0xFF000000);
    Rgba inside = frame_->screenPixel(120, 215);
    EXPECT_NEAR(inside.r, 0x20, 2);
    EXPECT_NEAR(inside.g, 0xC0, 2);
    EXPECT_NEAR(inside.b, 0x40, 2);
    EXPECT_EQ(frame_->screenPixel(101, 201).g, 0xC0) << "near the corner (x0, y0)";
    EXPECT_EQ(frame_->screenPixel(160, 215).g, 0) << "outside";
    EXPECT_EQ(frame_->screenPixel(120, 240).g, 0);
    Rgba onLine = frame_->screenPixel(300, 200);
    EXPECT_EQ(onLine.r, 255) << "the colour's low byte is ignored: alpha 1";
    EXPECT_EQ(onLine.g, 0);
    // Two pixels beside the line is still black, so the line stays thin.
    EXPECT_EQ(frame_->screenPixel(302, 200).r, 0);
}

}  // namespace
