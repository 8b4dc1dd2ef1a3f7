// The monitor test patterns drawn through the game's back end on the
// headless display, read back pixel by pixel.
#include "tests/testmode/testmode_display_fixture.h"

#include "testmode/tcl/tcl_monitor_test_menu.h"

namespace {

using tcltest::Rgba;
using tcltest::TestmodeDrawDisplay;
using TclMonitorPatternsDisplay = TestmodeDrawDisplay;

// Draws each monitor pattern page once and reads single pixels back from the screen. The gradation
// is 32 steps of 13 columns, x 112 to 527, in four bands of 80 rows from y 80 to 399, with a white
// frame one pixel outside.
TEST_F(TclMonitorPatternsDisplay, TheGradationRampsReadBackStepByStep)
{
    // Grey is neither pure black nor pure white, so a pixel the page leaves unpainted fails both
    // kinds of check below.
    glClearColor(0.5f, 0.5f, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    TCL_GRADATION_TEST_MENU page;
    page.GradationTest();
    const int y = 120;  // inside the red band
    EXPECT_TRUE(white(frame_->screenPixel(111, y))) << "the frame left of the ramps";
    EXPECT_TRUE(white(frame_->screenPixel(528, y))) << "the frame right of the ramps";
    Rgba first = frame_->screenPixel(112, y);
    EXPECT_EQ(first.r, 0);
    EXPECT_EQ(first.g, 0) << "step 0 is black, the grey background is covered";
    // Step 0 covers columns 112 to 124, so 124 and 125 are the two sides of the first edge.
    EXPECT_EQ(frame_->screenPixel(124, y).r, 0);
    EXPECT_EQ(frame_->screenPixel(125, y).r, 8) << "step 1 is level 8";
    EXPECT_EQ(frame_->screenPixel(527, y).r, 255) << "step 31";
    EXPECT_EQ(frame_->screenPixel(527, y).g, 0);
    EXPECT_EQ(frame_->screenPixel(527, 200).g, 255) << "the green band";
    EXPECT_EQ(frame_->screenPixel(527, 280).b, 255) << "the blue band";
    EXPECT_TRUE(white(frame_->screenPixel(527, 360))) << "the white band";
    EXPECT_EQ(frame_->screenPixel(320, 81).r, frame_->screenPixel(320, y).r) << "the ramps start at y 80";
    EXPECT_EQ(frame_->screenPixel(320, 398).r, frame_->screenPixel(320, 360).r) << "and reach y 400";
    EXPECT_TRUE(white(frame_->screenPixel(320, 400))) << "the frame below";
    EXPECT_TRUE(white(frame_->screenPixel(320, 79))) << "the frame above";
    Rgba outside = frame_->screenPixel(50, 240);
    EXPECT_EQ(outside.r + outside.g + outside.b, 0) << "black around the ramps";
    EXPECT_TRUE(white(frame_->screenPixel(0, 240))) << "the screen border";
    EXPECT_TRUE(white(frame_->screenPixel(639, 240)));
}

// Each cell is 640 / 8 = 80 by 480 / 8 = 60 pixels with a line on its first and last pixel, so
// neighbouring cells put two lines side by side, as at columns 79 and 80.
TEST_F(TclMonitorPatternsDisplay, TheGridHasDoubleWhiteLinesOnBlack)
{
    glClearColor(0.5f, 0.5f, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    TCL_GRID_TEST_MENU page;
    page.GridTest();
    // Row 30 lies between the horizontal lines at 0 and 59, so only vertical lines can be white
    // there; column 40 does the same for the rows below.
    for (int x : {0, 79, 80, 159, 160, 559, 560, 639})
        EXPECT_TRUE(white(frame_->screenPixel(x, 30))) << "column " << x;
    for (int x : {1, 40, 78, 81, 330, 638})
        EXPECT_EQ(frame_->screenPixel(x, 30).r, 0) << "column " << x;
    for (int y : {0, 59, 60, 119, 120, 419, 420, 479})
        EXPECT_TRUE(white(frame_->screenPixel(40, y))) << "row " << y;
    for (int y : {1, 30, 58, 61, 250, 478})
        EXPECT_EQ(frame_->screenPixel(40, y).r, 0) << "row " << y;
}

}  // namespace
