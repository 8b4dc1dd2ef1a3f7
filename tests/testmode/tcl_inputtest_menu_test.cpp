// The input and output test pages over the simulated cabinet: the live input
// lines, leaving with TEST and SERVICE, and the lamps the output page writes
// into the JVS manager's general-output word and on to the I/O board.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/app/jvs_flags.h"
#include "testmode/pages/tcl_inputtest_menu.h"
#include "testmode/pages/tcl_outputtest_menu.h"
#include "tests/testmode/testmode_cabinet_fixture.h"

namespace {

using tcltest::DrawCall;

// Each caption is padded to 31 characters, 13 blanks and an 18-character field, so that the values
// joined on below start in fixed columns. line() and lines() compare from the first character, so
// the blanks count as much as the words.
const std::string kStart = "             START             ";
const std::string kTrigger = "             CONTROLLER TRIGGER";
const std::string kPedal = "             PEDAL             ";
const std::string kX = "             CONTROLLER X      ";
const std::string kY = "             CONTROLLER Y      ";
const std::string kScreen = "             SCREEN IN         ";
const std::string kService = "             SERVICE           ";
const std::string kTest = "             TEST              ";

// Player 1's value lands in column 31 + 9 = 40 and player 2's in 40 + 3 + 5 = 48. The second sum
// needs a three-character value, which is why ON is passed with a trailing blank.
std::string two(const std::string& caption, const char* p1, const char* p2)
{
    return caption + "         " + p1 + "     " + p2;
}
// Two hex digits are one character shorter than "OFF", so the gap is six blanks and player 2's
// value still starts in column 40 + 2 + 6 = 48.
std::string hex(const std::string& caption, const char* p1, const char* p2)
{
    return caption + "         " + p1 + "      " + p2;
}
// A line without a value per player has its value in column 31 + 13 = 44, between the two player
// columns.
std::string one(const std::string& caption, const char* value) { return caption + "             " + value; }

class InputTestPage : public tcltest::TestmodeCabinet {
protected:
    // The drawn line that starts with caption.
    std::string line(const std::string& caption) const
    {
        // The first match wins. No match gives "(none)", so a missing line fails the comparison
        // with a readable text.
        for (const DrawCall& c : driver.draw.calls)
            if (c.kind == DrawCall::TEXT_CELL && c.shown.compare(0, caption.size(), caption) == 0)
                return c.shown;
        return "(none)";
    }
    // The eight input lines in the order drawn.
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        // Thirteen leading blanks pick out the input lines, and the PLAYER1 test keeps the header
        // from being taken for one. Cutting at 31 characters drops the values and leaves the bare
        // caption.
        for (const DrawCall& c : driver.draw.calls)
            if (c.kind == DrawCall::TEXT_CELL && c.shown.compare(0, 13, "             ") == 0 &&
                c.shown.find("PLAYER1") == std::string::npos)
                out.push_back(c.shown.substr(0, 31));
        return out;
    }
    TCL_INPUTTEST_MENU page;
};

struct InputRow {
    const char* name;
    // Called once the page is open and before the one frame whose drawing is checked.
    std::function<void(tcltest::TestmodeCabinet*)> set;
    std::string caption;
    std::string expected;
};

class InputTestTable : public InputTestPage, public ::testing::WithParamInterface<InputRow> {};

// The whole line is compared, so a switch that also changed the other player's column would fail
// its row.
TEST_P(InputTestTable, ShowsTheSwitchStateOnItsLine)
{
    const InputRow& row = GetParam();
    open(&page);
    row.set(this);
    frame();
    EXPECT_EQ(line(row.caption), row.expected);
}

// Both pedals are read from player 1's switches, 0x08 and 0x04, so the same bits on player 2 must
// leave the line at OFF. The gun lines show the high byte only: 0x7F12 gives "7f", while the gun
// that was not set shows "80". TEST and SERVICE each have two sources, and the negative rows make
// sure that DIP value 2 is not taken for TEST nor player 2's 0x40 for SERVICE. The row names
// become test names, which gtest requires to be unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Switches, InputTestTable,
    ::testing::Values(
        InputRow{"Start1", [](auto* c) { c->setPlayer(0, 0x80); }, kStart, two(kStart, "ON ", "OFF")},
        InputRow{"Start2", [](auto* c) { c->setPlayer(1, 0x80); }, kStart, two(kStart, "OFF", "ON ")},
        InputRow{"Trigger1", [](auto* c) { c->setPlayer(0, 0x02); }, kTrigger, two(kTrigger, "ON ", "OFF")},
        InputRow{"Trigger2", [](auto* c) { c->setPlayer(1, 0x02); }, kTrigger, two(kTrigger, "OFF", "ON ")},
        InputRow{"Pedal1FromPlayer1Bit3", [](auto* c) { c->setPlayer(0, 0x08); }, kPedal,
                 two(kPedal, "ON ", "OFF")},
        InputRow{"Pedal2FromPlayer1Bit2", [](auto* c) { c->setPlayer(0, 0x04); }, kPedal,
                 two(kPedal, "OFF", "ON ")},
        InputRow{"Player2Bit3IsNoPedal", [](auto* c) { c->setPlayer(1, 0x0C); }, kPedal,
                 two(kPedal, "OFF", "OFF")},
        InputRow{"Player2OffScreen", [](auto* c) { c->setPlayer(1, 0x01); }, kScreen, two(kScreen, "IN ", "OUT")},
        InputRow{"GunXHighByte", [](auto* c) { c->setPlayer(0, 0, 0x7F12, 0x0A99); }, kX, hex(kX, "7f", "80")},
        InputRow{"GunYHighByte", [](auto* c) { c->setPlayer(1, 0, 0x8000, 0x0A99); }, kY, hex(kY, "80", "0a")},
        InputRow{"TestFromTheSystemByte", [](auto* c) { c->setTest(true); }, kTest, one(kTest, "ON ")},
        InputRow{"TestFromDip1", [](auto* c) { c->setDip(1); }, kTest, one(kTest, "ON ")},
        InputRow{"DipTwoIsNotTest", [](auto* c) { c->setDip(2); }, kTest, one(kTest, "OFF")},
        InputRow{"ServiceFromDip2", [](auto* c) { c->setDip(2); }, kService, one(kService, "ON ")},
        InputRow{"ServiceFromPlayer1Bit6", [](auto* c) { c->setPlayer(0, 0x40); }, kService, one(kService, "ON ")},
        InputRow{"Player2Bit6IsNoService", [](auto* c) { c->setPlayer(1, 0x40); }, kService,
                 one(kService, "OFF")}),
    [](const ::testing::TestParamInfo<InputRow>& info) { return std::string(info.param.name); });

TEST_F(InputTestPage, LinesInTheirOrderWithTheValuesUnderTheHeader)
{
    open(&page);
    setPlayer(0, 0x80);
    frame();
    EXPECT_EQ(lines(), (std::vector<std::string>{kStart, kTrigger, kX, kY, kScreen, kPedal, kService, kTest}));
    const DrawCall* header = driver.draw.findText("PLAYER1 PLAYER2");
    const DrawCall* start = driver.draw.findText(kStart);
    ASSERT_TRUE(header && start);
    EXPECT_EQ(header->cell.y, start->cell.y - 2);
    // "ON " under PLAYER1 and "OFF" under PLAYER2.
    EXPECT_EQ(start->cell.x + 40, header->cell.x + 32);
    EXPECT_EQ(start->shown.substr(40, 3), "ON ");
    EXPECT_EQ(start->shown.substr(48, 3), "OFF");
    const DrawCall* guide = driver.draw.findText("PRESS TEST AND SERVICE BUTTON TO EXIT");
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->cell.y, 28);
    // The guide has 37 characters and 37 / 2 rounds down to 18, so the centred text starts in
    // column 22.
    EXPECT_EQ(guide->cell.x, 40 - 37 / 2);
}

TEST_F(InputTestPage, TestAloneStaysAndTestWithServiceLeaves)
{
    open(&page);
    setTest(true);
    // The frame calls give 1 while the page is still open and 0 once it has gone, so five ticks of
    // TEST alone must not close it.
    EXPECT_EQ(frames(5), 1);
    EXPECT_EQ(line(kTest), one(kTest, "ON "));
    EXPECT_EQ(line(kService), one(kService, "OFF"));
    setService(true);
    EXPECT_EQ(frame(), 1) << "the removal is asked for on this tick";
    EXPECT_EQ(line(kService), one(kService, "ON "));
    EXPECT_EQ(frame(), 0) << "and done at the end of the next";
}

// Three phases: inputs set with the flag off are ignored, the same inputs appear when it goes on,
// and they stay on the lines when it goes off again although the switches have been released.
TEST_F(InputTestPage, WithoutAnArcadeContextTheLinesKeepTheirLastValues)
{
    bEnableJvs = 0;
    open(&page);
    setPlayer(0, 0x80, 0x7F12, 0x7F12);
    setTest(true);
    frame();
    EXPECT_EQ(line(kStart), two(kStart, "OFF", "OFF"));
    // "00" is the value before any reading. A gun that had been read without being set would show
    // "80", as player 2 does below.
    EXPECT_EQ(line(kX), hex(kX, "00", "00"));
    EXPECT_EQ(line(kTest), one(kTest, "OFF"));

    bEnableJvs = 1;
    frame();
    EXPECT_EQ(line(kStart), two(kStart, "ON ", "OFF"));
    EXPECT_EQ(line(kX), hex(kX, "7f", "80"));

    bEnableJvs = 0;
    setPlayer(0, 0);
    setTest(false);
    frame();
    EXPECT_EQ(line(kStart), two(kStart, "ON ", "OFF"));
    EXPECT_EQ(line(kX), hex(kX, "7f", "80"));
    EXPECT_EQ(line(kTest), one(kTest, "ON "));
}

// ---------------------------------------------------------------------------
// Output test

class OutputTestPage : public tcltest::TestmodeCabinet {
protected:
    uint32_t word() const { return jvsMgr.m_ReqBit; }
    // The lamp captions drawn, without the cursor marks.
    std::vector<std::string> captions() const
    {
        std::vector<std::string> out;
        for (const DrawCall& c : driver.draw.calls)
            if (c.kind == DrawCall::TEXT_CELL && (c.shown.find(" ON") != std::string::npos ||
                                                   c.shown.find(" OFF") != std::string::npos))
                out.push_back(c.shown.substr(2));
        // The first two characters are the cursor mark or the two blanks in its place, so the rest
        // compares equal wherever the cursor stands.
        return out;
    }
    TCL_OUTPUTTEST_MENU page;
};

struct LampRow {
    const char* caption;
    uint32_t bit;
};
// The index is both the cursor position and the argument of LampBit(), so the order matters. No
// two lamps share a bit, and none of the bits falls within 0x4B, the outputs the page leaves
// alone.
const LampRow kLamps[TCL_OUTPUTTEST_LAMPS] = {
    {"START1 LAMP", 0x0080},   {"START2 LAMP", 0x0010},   {"CABINET PANEL", 0x8000}, {"CABINET LED 1", 0x4000},
    {"CABINET LED 2", 0x2000}, {"CABINET LED 3", 0x1000}, {"CABINET LED 4", 0x0800}, {"CABINET LED 5", 0x0400},
    {"CABINET LED 6", 0x0200}, {"PEDAL1 LAMP", 0x0020},   {"PEDAL2 LAMP", 0x0004},
};

TEST_F(OutputTestPage, ServiceToLed3AndTestHeldLightsOnlyThatLedOnTheBoard)
{
    open(&page);
    // Five steps lead from START1 LAMP at index 0 to CABINET LED 3 at index 5.
    for (int i = 0; i < 5; i++)
        pressService();
    setTest(true);
    frame();
    EXPECT_TRUE(shows("->CABINET LED 3 ON"));
    // 0x7E00 covers the bits of LED 1 to LED 6, 0x4000 down to 0x0200, so this shows that no
    // neighbouring LED is lit. The next check widens that to every bit outside the kept ones.
    EXPECT_EQ(word() & 0x7E00u, 0x1000u);
    EXPECT_EQ(word() & ~TCL_OUTPUTTEST_KEEP_BITS, 0x1000u);
    // The next exchange carries the word to the I/O board, low byte first.
    node().ClearRecords();
    exchange();
    // 0x1000 split low byte first is 0x00, then 0x10, then 0x00 for the third byte.
    EXPECT_EQ(node().GeneralOutputs(), (std::vector<uint8_t>{0x00, 0x10, 0x00}));

    // The lamp is lit only while TEST is held, so the release must clear its bit in the next
    // frame.
    setTest(false);
    frame();
    EXPECT_TRUE(shows("->CABINET LED 3 OFF"));
    EXPECT_EQ(word() & ~TCL_OUTPUTTEST_KEEP_BITS, 0u);
}

TEST_F(OutputTestPage, EachLampSetsItsOwnBitAndKeepsOnlyTheOtherOutputs)
{
    open(&page);
    setTest(true);
    for (int k = 0; k < TCL_OUTPUTTEST_LAMPS; k++) {
        SCOPED_TRACE(kLamps[k].caption);
        EXPECT_EQ(TCL_OUTPUTTEST_MENU::LampBit(k), kLamps[k].bit);
        page.SetCursor(k);
        // Starting from all ones shows both halves of the rule at once: the bits of the other
        // lamps must be cleared and 0x4B must survive. For LED 3 the word becomes 0x1000 | 0x4B =
        // 0x104B.
        jvsMgr.m_ReqBit = 0xFFFFFFFFu;
        pageFrame();
        EXPECT_EQ(word(), kLamps[k].bit | 0x4Bu);
        std::vector<std::string> shown = captions();
        ASSERT_EQ(shown.size(), size_t(TCL_OUTPUTTEST_LAMPS));
        for (int j = 0; j < TCL_OUTPUTTEST_LAMPS; j++)
            EXPECT_EQ(shown[j], std::string(kLamps[j].caption) + (j == k ? " ON" : " OFF"));
    }
}

TEST_F(OutputTestPage, StartLampsFollowTheirButtons)
{
    open(&page);
    setPlayer(0, 0x80);
    frame();
    EXPECT_EQ(word() & ~TCL_OUTPUTTEST_KEEP_BITS, 0x80u);
    // Player 1 is released before the second frame, so 0x10 alone also proves that the START1 bit
    // does not linger. TEST is not held here; the buttons light these lamps by themselves.
    setPlayer(0, 0);
    setPlayer(1, 0x80);
    frame();
    EXPECT_EQ(word() & ~TCL_OUTPUTTEST_KEEP_BITS, 0x10u);
    EXPECT_TRUE(shows("START2 LAMP ON"));
    EXPECT_TRUE(shows("START1 LAMP OFF"));
}

TEST_F(OutputTestPage, TestOnExitLightsOnlyPressedStartsThenTheWordIsZeroOnTheExitTick)
{
    open(&page);
    page.SetCursor(-1);  // EXIT, the last cursor item
    setPlayer(1, 0x80);
    setTest(true);
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(word() & ~TCL_OUTPUTTEST_KEEP_BITS, 0x10u);
    // The kept bits are set by hand so that the zero below has something to prove: a normal tick
    // would preserve them, the exit tick must not.
    jvsMgr.m_ReqBit |= 0x4Bu;
    EXPECT_EQ(pageFrame(), 0) << "EXIT closed the page";
    EXPECT_EQ(word(), 0u) << "the exit tick clears the whole word";
}

TEST_F(OutputTestPage, TheEnterTickClearsTheWholeWord)
{
    setPlayer(0, 0x80);
    jvsMgr.m_ReqBit = 0xFFFFFFFFu;
    // The page is added directly so that its first tick can be checked by itself. That tick must
    // give zero although START is already down; only the second one lights 0x80.
    driver.test.AddMenu(&page);
    pageFrame();
    EXPECT_EQ(word(), 0u);
    pageFrame();
    EXPECT_EQ(word() & ~TCL_OUTPUTTEST_KEEP_BITS, 0x80u);
}

TEST_F(OutputTestPage, WithoutAnArcadeContextEveryLampIsOff)
{
    open(&page);
    bEnableJvs = 0;
    setPlayer(0, 0x80);
    jvsMgr.m_ReqBit = 0xFFFFFFFFu;
    // TEST is given to the driver directly and START is pressed as well, yet without the context
    // neither may light a lamp. Of the all-ones word only the kept 0x4B remains.
    driver.frame(TCL_RAW_TEST);
    EXPECT_EQ(word(), 0x4Bu);
    for (const std::string& c : captions())
        EXPECT_NE(c.find(" OFF"), std::string::npos) << c;
    bEnableJvs = 1;
}

}  // namespace

namespace {

TEST(InputTestItems, HexFourLineAndTheGuideOnTheLastRowButOne)
{
    // The items are given a position but no draw object, and their output still arrives here, so
    // the recorder has to exist before the first OnRender() and outlive the last.
    tcltest::RecordingDraw draw;
    uint16_t a = 0x7f12, b = 0x00ab;
    TCL_INPUTTEST_HEX4_2_ITEM hex4("X", &a, &b);
    EXPECT_EQ(hex4.OnRender(TCL_LOCATOR(3, 4)).y, 5);
    ASSERT_EQ(draw.calls.size(), 1u);
    // Four digits and a gap of four keep the distance of eight columns between the two values.
    // Small values are padded with zeros, as 0x00ab shows.
    EXPECT_EQ(draw.calls[0].shown, "X         7f12    00ab");
    EXPECT_EQ(draw.calls[0].colour, TCL_COLOR_WHITE);

    TCL_INPUTTEST_GUIDE_ITEM bottom("GUIDE", 1, 1);
    TCL_INPUTTEST_GUIDE_ITEM plain("GUIDE", 0, 0);
    bottom.OnRender(TCL_LOCATOR(0, 5));
    plain.OnRender(TCL_LOCATOR(0, 5));
    // The bottom guide ignores the row it is handed, while the plain one goes from row 5 to row 6,
    // leaving one row empty.
    EXPECT_EQ(draw.calls[1].cell.y, 29);
    EXPECT_EQ(draw.calls[1].cell.x, 40 - 5 / 2);
    EXPECT_EQ(draw.calls[2].cell.y, 6);
    EXPECT_EQ(bottom.GetExitOnDecide(), 1);
    bottom.SetExitOnDecide(0);
    EXPECT_EQ(bottom.GetExitOnDecide(), 0);
}

}  // namespace
