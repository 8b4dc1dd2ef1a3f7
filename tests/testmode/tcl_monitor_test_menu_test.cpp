// The continuous menu's run of sub-pages and the monitor patterns' geometry
// as drawing calls.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "testmode/tcl/tcl_link_item.h"
#include "testmode/tcl/tcl_monitor_test_menu.h"
#include "tests/testmode/tcl_fixture.h"

namespace {

using tcltest::DrawCall;
using tcltest::PageDriver;

// Runs the monitor menu through a page driver and checks the pattern pages by their recorded
// drawing calls. The fixture puts a top menu with one link to the monitor menu on the driver and
// runs one idle frame, so a test's first TEST press enters the monitor menu. shown() then names
// what the last frame drew. The pattern tests further down use no driver: they call a page's
// drawing method directly and inspect the calls left in a RecordingDraw.
class TclMonitorSequence : public ::testing::Test {
protected:
    TclMonitorSequence() : link("MONITOR TEST", &monitor)
    {
        top.AddItem(&link);
        top.SetCursor(0);
        driver.test.AddMenu(&top);
        driver.frame(0);
    }
    // What the frame showed: the monitor page title, "menu", or "" for nothing.
    std::string shown() const
    {
        // The numbered titles are looked for first because both contain "MONITOR TEST", the text
        // that stands for the menu.
        if (driver.draw.findText("MONITOR TEST 1/2"))
            return "gradation";
        if (driver.draw.findText("MONITOR TEST 2/2"))
            return "grid";
        if (driver.draw.findText("MONITOR TEST"))
            return "menu";
        // "?" marks a frame that drew something without a known title, so it can't pass for an
        // empty one.
        return driver.draw.calls.empty() ? "" : "?";
    }
    PageDriver driver;
    TCL_MENU top;
    TCL_MONITOR_TEST_MENU monitor;
    TCL_LINK_ITEM link;
};

TEST_F(TclMonitorSequence, TestStepsFromGradationToGridAndBackWithTheFramesBetween)
{
    std::vector<std::string> frames;
    // A press shows its effect one frame late: the TEST in the fourth frame still draws the
    // gradation, the fifth draws nothing and the sixth shows the grid.
    const unsigned int raws[] = {TCL_RAW_TEST, 0, 0, TCL_RAW_TEST, 0, 0, 0, TCL_RAW_TEST, 0, 0, 0, 0};
    std::vector<int> counts;
    for (unsigned int raw : raws) {
        counts.push_back(driver.frame(raw));
        frames.push_back(shown());
    }
    EXPECT_EQ(frames, (std::vector<std::string>{"", "gradation", "gradation", "gradation", "", "grid", "grid",
                                                "grid", "", "", "menu", "menu"}));
    // The count is 1 on the top menu, 2 while the monitor menu has no pattern page open and 3 with
    // a pattern page. After the grid two blank frames pass before the menu is back.
    EXPECT_EQ(counts, (std::vector<int>{2, 3, 3, 3, 2, 3, 3, 3, 2, 2, 1, 1}));

    // Entered again, the run starts over at the gradation.
    driver.frame(TCL_RAW_TEST);
    driver.frame(0);
    EXPECT_EQ(shown(), "gradation");
}

TEST_F(TclMonitorSequence, APatternPageDrawsItsPatternThenItsItemsOneRowDown)
{
    driver.frame(TCL_RAW_TEST);
    driver.frame(0);
    ASSERT_FALSE(driver.draw.calls.empty());
    // The box fills the background, so drawn any later it would cover the pattern and the texts.
    EXPECT_EQ(driver.draw.calls.front().kind, DrawCall::RECT) << "the black box first";
    const DrawCall* title = driver.draw.findText("MONITOR TEST 1/2");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->cell.y, 3);
    EXPECT_EQ(title->option, 2u);
    const DrawCall* guide = driver.draw.findText("PRESS TEST TO NEXT");
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->cell.y, 27);
    EXPECT_EQ(monitor.GetPageCount(), 2);
}

// Sixteen sub-pages fit. The next one returns 0 and leaves the count at 16, and a null page is
// refused the same way.
TEST(TclContinuousMenu, SeventeenthSubPageIsRefusedAndAnEmptyRunClosesAtOnce)
{
    TCL_CONTINUOUS_MENU run;
    TCL_MENU pages[17];
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(run.AddPageMenu(&pages[i]), 1);
    EXPECT_EQ(run.AddPageMenu(&pages[16]), 0);
    EXPECT_EQ(run.GetPageCount(), 16);

    PageDriver driver;
    TCL_CONTINUOUS_MENU empty;
    EXPECT_EQ(empty.AddPageMenu(nullptr), 0);
    driver.test.AddMenu(&empty);
    // The empty run is still counted in its first frame and gone by the second.
    EXPECT_EQ(driver.frame(0), 1);
    EXPECT_EQ(driver.frame(0), 0);
}

// The line calls of a pattern, as (x0, y0, x1, y1, colour).
std::vector<DrawCall> lines(const tcltest::RecordingDraw& draw)
{
    // The calls keep their drawing order, which the gradation test needs to find a line by its
    // index.
    std::vector<DrawCall> out;
    for (const DrawCall& c : draw.calls)
        if (c.kind == DrawCall::LINE)
            out.push_back(c);
    return out;
}

// The page gets no reference to draw, yet its calls land there, so draw has to exist before the
// pattern is drawn.
TEST(TclMonitorPatterns, GradationRampsStepThirteenPixelsInBandsOfEighty)
{
    tcltest::RecordingDraw draw;
    TCL_GRADATION_TEST_MENU page;
    page.GradationTest();
    ASSERT_EQ(draw.count(DrawCall::RECT), 1);
    EXPECT_EQ(draw.calls[0].x1, 639);
    EXPECT_EQ(draw.calls[0].y1, 479);
    EXPECT_EQ(draw.calls[0].colour, 0u);
    std::vector<DrawCall> all = lines(draw);
    // Two frames of four lines come first, then one vertical line per pixel column: 32 steps of 13
    // make 416 lines a band, 1672 calls with the frames.
    ASSERT_EQ(all.size(), 8u + 4 * 32 * 13);
    EXPECT_EQ(all[4].x0, 111) << "frame from x0 - 1";
    EXPECT_EQ(all[4].y0, 79);
    EXPECT_EQ(all[4].x1, 528);
    const DrawCall* ramp = &all[8];
    EXPECT_EQ(ramp[0].x0, 112);
    EXPECT_EQ(ramp[0].y0, 80);
    EXPECT_EQ(ramp[0].y1, 160);
    EXPECT_EQ(ramp[0].colour, 0x00000000u);
    EXPECT_EQ(ramp[13].x0, 125);
    EXPECT_EQ(ramp[13].colour, 0x08000000u) << "step 1 is level 8";
    EXPECT_EQ(ramp[32 * 13 - 1].x0, 527);
    // The last step is the full 255, not 31 x 8 = 248. Red sits in the top byte of the colour,
    // then green, then blue.
    EXPECT_EQ(ramp[32 * 13 - 1].colour, 0xFF000000u);
    EXPECT_EQ(ramp[32 * 13].colour, 0x00000000u) << "green band starts black";
    EXPECT_EQ(ramp[2 * 32 * 13 - 1].colour, 0x00FF0000u);
    EXPECT_EQ(ramp[3 * 32 * 13 - 1].colour, 0x0000FF00u);
    EXPECT_EQ(ramp[4 * 32 * 13 - 1].colour, 0xFFFFFF00u);
    EXPECT_EQ(ramp[4 * 32 * 13 - 1].y1, 400);
    ASSERT_EQ(draw.count(DrawCall::TEXT_PIXEL), 2);
    std::vector<DrawCall> labels;
    for (const DrawCall& c : draw.calls)
        if (c.kind == DrawCall::TEXT_PIXEL)
            labels.push_back(c);
    EXPECT_EQ(labels[0].text, "1");
    // "1" starts at x 109 and y 63, above the first step; "32" starts at x 522, around the right
    // edge of the ramps.
    EXPECT_EQ(labels[0].x0, 112 - 4 + 1);
    EXPECT_EQ(labels[0].y0, 80 - 16 - 1);
    EXPECT_EQ(labels[1].text, "32");
    EXPECT_EQ(labels[1].x0, 528 - 8 + 2);
}

TEST(TclMonitorPatterns, GridLinesDoubleAtEveryEighth)
{
    tcltest::RecordingDraw draw;
    TCL_GRID_TEST_MENU page;
    page.GridTest();
    std::set<int> xs, ys;
    for (const DrawCall& c : lines(draw)) {
        // Equal x values mark a vertical line. Its end is 480, one past the last row, and a
        // horizontal line ends at 640 likewise.
        if (c.x0 == c.x1) {
            xs.insert(c.x0);
            EXPECT_EQ(c.y1, 480);
        } else {
            ys.insert(c.y0);
            EXPECT_EQ(c.x1, 640);
        }
        EXPECT_EQ(c.colour, 0xFFFFFFFFu);
    }
    std::set<int> expectedX, expectedY;
    for (int i = 0; i < 8; i++) {
        // Cell 0 gives x 0 and 79, cell 1 gives 80 and 159, and cell 7 ends at 639.
        expectedX.insert(80 * i);
        expectedX.insert(80 * i + 79);
        expectedY.insert(60 * i);
        expectedY.insert(60 * i + 59);
    }
    EXPECT_EQ(xs, expectedX);
    EXPECT_EQ(ys, expectedY);
}

TEST(TclMonitorPatterns, AVerticalMonitorSwapsTheScreenAndTheDivisors)
{
    tcltest::RecordingDraw draw;
    // Init(1) turns the screen to 480 wide and 640 high, and it has to come before the drawing.
    draw.Init(1);
    TCL_GRADATION_TEST_MENU gradation;
    gradation.GradationTest();
    EXPECT_EQ(draw.calls[0].x1, 479);
    EXPECT_EQ(draw.calls[0].y1, 639);
    std::vector<DrawCall> all = lines(draw);
    // The step stays 13 and the band 80, so the ramps start at 240 - 208 = 32 across and 320 - 160
    // = 160 down.
    EXPECT_EQ(all[8].x0, 240 - 16 * 13) << "step 480 x 13 / 480";
    EXPECT_EQ(all[8].y0, 320 - 2 * 80) << "band 640 x 80 / 640";
    // Without the clear, the gradation's vertical lines would end up in the grid's set.
    draw.calls.clear();
    TCL_GRID_TEST_MENU grid;
    grid.GridTest();
    std::set<int> xs;
    for (const DrawCall& c : lines(draw))
        if (c.x0 == c.x1)
            xs.insert(c.x0);
    // The cell is now 480 / 8 = 60 wide, so the first double line is at 59 and 60 and the last
    // line at 479.
    EXPECT_TRUE(xs.count(59) && xs.count(60) && xs.count(479));
}

}  // namespace
