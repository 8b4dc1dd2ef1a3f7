// The shared text routines of the drawing interface: tab-marked blinking and
// the alignment arithmetic, horizontal and vertical.
#include <gtest/gtest.h>

#include <string>

#include "testmode/tcl/tcl_item.h"
#include "tests/testmode/tcl_fixture.h"

namespace {

using tcltest::RecordingDraw;

// CENTER and CENTER2 ignore the given column and subtract half the length, rounded down, from the
// middle column 40: 14 letters start at 33 and 13 at 34. RIGHT ends just before the given column,
// 40 - 5 = 35, and an empty centred text stays at 40.
TEST(TclDraw, AlignmentPlacesTextsOnEightyColumns)
{
    RecordingDraw draw;
    struct Case {
        int length;
        TCL_TEXT_ALIGN align;
        int column;
        int expected;
    } cases[] = {
        {14, TCL_TEXT_ALIGN_CENTER, 5, 33}, {13, TCL_TEXT_ALIGN_CENTER2, 5, 34}, {5, TCL_TEXT_ALIGN_RIGHT, 40, 35},
        {5, TCL_TEXT_ALIGN_LEFT, 40, 40},   {0, TCL_TEXT_ALIGN_CENTER, 0, 40},
    };
    for (const Case& c : cases) {
        std::string text(c.length, 'a');
        TCL_LOCATOR cell = draw.GetTextLocator(TCL_LOCATOR(c.column, 7), text.c_str(), c.align);
        EXPECT_EQ(cell.x, c.expected) << c.length << " align " << c.align;
        EXPECT_EQ(cell.y, 7);
    }

    // On a vertical monitor the row count takes the column count's place.
    draw.Init(1);
    // With the 30 rows as the width the middle is 15, so four letters start at 15 - 2 = 13.
    EXPECT_EQ(draw.GetTextLocator(TCL_LOCATOR(0, 0), "abcd", TCL_TEXT_ALIGN_CENTER).x, 13);
    EXPECT_EQ(draw.GetTextLocator(TCL_LOCATOR(9, 0), "abcd", TCL_TEXT_ALIGN_RIGHT).x, 5);
}

TEST(TclDraw, TabMarkedTextKeepsItsLengthAndBlinksAsAWhole)
{
    RecordingDraw draw;
    char out[64];
    draw.GetTextString(out, "\tUNINSTALLED\t");
    EXPECT_STREQ(out, "UNINSTALLED");
    EXPECT_EQ(draw.GetTextLocator(TCL_LOCATOR(), out, TCL_TEXT_ALIGN_CENTER2).x, 40 - 5);
    draw.SetBlink(1);
    draw.GetTextString(out, "\tUNINSTALLED\t");
    // The hidden phase puts a space for each of the 11 marked letters, so a centred text does not
    // move while it blinks.
    EXPECT_STREQ(out, "           ");
    draw.GetTextString(out, "A\tBC\tD\tE");
    EXPECT_STREQ(out, "A  D ") << "each tab toggles; an unclosed mark hides to the end";
    draw.SetBlink(0);
    draw.GetTextString(out, "100%\t");
    EXPECT_STREQ(out, "100%");
}

TEST(TclDraw, TheCurrentObjectIsTheLastConstructedUntilItIsDestroyed)
{
    // Taken before this test makes an object of its own; null here means that the earlier tests
    // left none behind.
    TCL_DRAW* before = TCL_DRAW::m_this;
    {
        RecordingDraw draw;
        EXPECT_EQ(TCL_DRAW::m_this, &draw);
        EXPECT_EQ(draw.GetColumns(), 80);
        TCL_DRAW base;
        // A second object takes over while the first still lives. At the end of the block base is
        // destroyed first, then draw, and the pointer must end up null.
        EXPECT_EQ(TCL_DRAW::m_this, &base);
        EXPECT_EQ(base.GetColumns(), 53);
        EXPECT_EQ(base.GetRows(), 24);
        EXPECT_EQ(base.IsVertical(), 0);
        EXPECT_EQ(base.DrawText(TCL_LOCATOR(), "x", 0, TCL_TEXT_ALIGN_LEFT, 0), 0);
    }
    EXPECT_EQ(TCL_DRAW::m_this, nullptr);
    EXPECT_EQ(before, nullptr);

    // Items render nothing, and still advance, without a drawing object.
    TCL_ITEM item("X");
    TCL_LOCATOR next = item.OnRender(TCL_LOCATOR(1, 1));
    EXPECT_EQ(next.y, 2);
}

}  // namespace
