// The item kinds: values stepped on decide, lists, links and guides on the
// page stack, the address editor, and the texts and rows they render.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "testmode/tcl/tcl_bool_item.h"
#include "testmode/tcl/tcl_guide_item.h"
#include "testmode/tcl/tcl_integer_item.h"
#include "testmode/tcl/tcl_ipadr_item.h"
#include "testmode/tcl/tcl_link_item.h"
#include "testmode/tcl/tcl_string_item.h"
#include "testmode/tcl/tcl_title_item.h"
#include "testmode/tcl/tcl_toggle_item.h"
#include "tests/testmode/tcl_fixture.h"

namespace {

using tcltest::PageDriver;

// What an item receives when it is under the cursor and TEST is pressed. Tests that call OnTick()
// themselves pass it in place of a running page.
const unsigned int DECIDE_WITH_CURSOR = TCL_FLAG_CURSOR | TCL_FLAG_DECIDE;

// The upper bound is part of the range: 9 in 1..9 steps to 1, not to 10. A stored value already
// past the bound, such as 200, also goes to the minimum instead of being counted on.
TEST(TclIntegerItem, DecideStepsRoundTheRangeAndShowsTheValueInItsCaption)
{
    struct Case {
        int min, max, start, expected;
    } cases[] = {
        {1, 9, 9, 1},
        {1, 9, 3, 4},
        {0, 50, 50, 0},
        {1, 9, 200, 1},  // beyond the range
    };
    for (const Case& c : cases) {
        uint8_t value = (uint8_t)c.start;
        TCL_INTEGER_ITEM item("%d CREDIT(S) AS COST1", &value, c.min, c.max);
        EXPECT_EQ(item.GetChanged(), 0);
        item.OnTick(DECIDE_WITH_CURSOR);
        EXPECT_EQ(value, c.expected) << c.start;
        EXPECT_EQ(item.GetChanged(), 1);
        EXPECT_EQ(std::string(item.GetCaption()), "->" + std::to_string(c.expected) + " CREDIT(S) AS COST1");
    }

    // Without a value pointer the item shows its minimum, and a decide neither steps it nor marks
    // it as changed.
    TCL_INTEGER_ITEM none("VALUE %d", nullptr, 3, 9);
    none.OnTick(DECIDE_WITH_CURSOR);
    EXPECT_EQ(none.GetValue(), 3);
    EXPECT_EQ(none.GetChanged(), 0);
    EXPECT_STREQ(none.GetCaption(), "->VALUE 3");
    none.OnTick(TCL_FLAG_DECIDE);
    EXPECT_STREQ(none.GetCaption(), "  VALUE 3") << "without the cursor: two blanks";

    uint8_t v = 5;
    // The caption is scanned for %d alone: %2d pads 5 to two columns and %% becomes one percent
    // sign, while %s and %x stay as text. No argument is ever fetched for them.
    TCL_INTEGER_ITEM odd("%s 100%% %x %2d|%d", &v, 0, 9);
    EXPECT_STREQ(odd.GetCaption(), "  %s 100% %x  5|5") << "only %d takes the value; the caption is no format";
    TCL_INTEGER_ITEM plain("YEAR", &v, 0, 9);
    EXPECT_STREQ(plain.GetCaption(), "  YEAR");
}

TEST(TclIntegerItem, LimitsPullTheValueIntoNewBounds)
{
    uint8_t value = 7;
    TCL_INTEGERLIMIT_ITEM item("LIFE %d", &value, 1, 9);
    // 7 lies above the new maximum, so the value itself is pulled down to 5 and counts as changed.
    item.SetValueMax(5);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(item.GetValueMax(), 5);
    EXPECT_EQ(item.GetChanged(), 1);
    item.SetChanged(0);
    item.SetValueMin(2);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(item.GetChanged(), 0) << "a value within the bound is left alone";
    item.SetValueMin(6);
    EXPECT_EQ(value, 6);
    EXPECT_EQ(item.GetValueMin(), 6);
    item.SetMaxValue(3);
    EXPECT_EQ(value, 6) << "the plain setters move the bound only";

    TCL_INTEGERLIMIT_ITEM none("LIFE %d", nullptr, 1, 9);
    // The bound is moved together with the value, so with no value the call leaves the maximum at
    // 9.
    none.SetValueMax(4);
    EXPECT_EQ(none.GetValueMax(), 9) << "without a value nothing changes";
}

TEST(TclToggleItem, StepsThroughItsListAndClampsWhatItShows)
{
    uint8_t value = 1;
    TCL_TOGGLE_ITEM item("COIN CHUTE TYPE   ", &value, tclTemplateTable_CommonIndivi);
    EXPECT_EQ(item.GetEntryCount(), 2);
    EXPECT_STREQ(item.GetCaption(), "  COIN CHUTE TYPE   INDIVIDUAL");
    // Entry 1 is the last of two, so the step wraps to entry 0.
    item.OnTick(DECIDE_WITH_CURSOR);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(item.GetChanged(), 1);
    EXPECT_STREQ(item.GetCaption(), "->COIN CHUTE TYPE   COMMON");
    // A tick without the cursor flag takes the "->" off again; the captions compared below start
    // with two blanks.
    item.OnTick(0);

    // Written past the item, as a bad stored setting would be. The clamp applies to the text
    // shown.
    value = 7;
    EXPECT_STREQ(item.GetCaption(), "  COIN CHUTE TYPE   INDIVIDUAL") << "out of range shows the last entry";
    item.SetChanged(0);
    // The limit used here is the entry count, 2, and not the last index, 1. Unlike a decide,
    // SetValue() does not raise the changed flag.
    item.SetValue(5);
    EXPECT_EQ(value, 2) << "stores the entry count";
    EXPECT_EQ(item.GetChanged(), 0);
    item.SetValue(1);
    EXPECT_EQ(value, 1);

    // A new list also resets the value to 0, so an index chosen from the old list is not carried
    // over.
    item.SetValueList(tclTemplateTable_Region);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(item.GetEntryCount(), 3);
    EXPECT_STREQ(item.GetCaption(), "  COIN CHUTE TYPE   JP");

    // With neither value nor list the item reads as 0, shows "(null)" and ignores a decide.
    TCL_TOGGLE_ITEM none("X ", nullptr, nullptr);
    EXPECT_EQ(none.GetValue(), 0);
    EXPECT_STREQ(none.GetCaption(), "  X (null)");
    none.OnTick(DECIDE_WITH_CURSOR);
    EXPECT_EQ(none.GetChanged(), 0);

    struct Table {
        const char** list;
        int count;
    } tables[] = {
        {tclTemplateTable_CommonIndivi, 2}, {tclTemplateTable_Enabler, 2}, {tclTemplateTable_Enabler_MAIN, 1},
        {tclTemplateTable_Enabler_MAIN_EXT, 2}, {tclTemplateTable_Result, 5}, {tclTemplateTable_ModelType, 10},
        {tclTemplateTable_Region, 3}, {tclTemplateTable_CpuModel, 3},
    };
    // No length is passed with a list, so the item has to find the count from the list itself. An
    // entry added to one of these tables must be matched by its number here.
    for (const Table& t : tables) {
        TCL_TOGGLE_ITEM counted("", nullptr, t.list);
        EXPECT_EQ(counted.GetEntryCount(), t.count) << t.list[0];
    }
    EXPECT_STREQ(tclTemplateTable_Result[0], "\tCHECK\t");
    EXPECT_STREQ(tclTemplateTable_ModelType[9], "9");
}

class TclLinkAndGuide : public ::testing::Test {
protected:
    TclLinkAndGuide() : exitLink("EXIT", nullptr), guide("PRESS TEST TO EXIT", 1), counter("%d", &value, 0, 9)
    {
        // The page goes on the stack while still empty; each test adds the items it needs before
        // running the first frame.
        driver.test.AddMenu(&page);
    }
    PageDriver driver;
    TCL_MENU page;
    TCL_LINK_ITEM exitLink;
    TCL_GUIDE_ITEM guide;
    // Declared ahead of counter, since members are built in declaration order and the value must
    // be 0 by the time counter is given its address.
    uint8_t value = 0;
    TCL_INTEGER_ITEM counter;
};

TEST_F(TclLinkAndGuide, ANullTargetLinkLeavesItsPage)
{
    page.AddItem(&exitLink);
    page.SetCursor(0);
    driver.frame(0);
    driver.frame(TCL_RAW_TEST);
    // The link only asks for the removal. The page still counts as open after the tick of the
    // press and is gone after the next one.
    EXPECT_EQ(driver.test.GetMenuCount(), 1);
    EXPECT_EQ(driver.frame(0), 0);
}

TEST_F(TclLinkAndGuide, ALinkOnAPageOffTheStackDoesNothing)
{
    // This page is never added to the driver, so its items have no stack to push to or leave. The
    // fixture's own page must stay untouched by them.
    TCL_MENU loose;
    TCL_MENU target;
    TCL_LINK_ITEM push("GO", &target);
    loose.AddItem(&push);
    loose.AddItem(&exitLink);
    push.OnTick(DECIDE_WITH_CURSOR);
    exitLink.OnTick(DECIDE_WITH_CURSOR);
    EXPECT_EQ(driver.test.GetMenuCount(), 1);
    // Removal takes effect a tick late, so two frames are run to catch one that was wrongly
    // requested.
    EXPECT_EQ(driver.frames(2), 1);
    EXPECT_EQ(target.GetParentTest(), nullptr);
    // One step further: this link belongs to no page at all.
    TCL_LINK_ITEM orphan("GO", &target);
    orphan.OnTick(DECIDE_WITH_CURSOR);
    EXPECT_EQ(target.GetParentTest(), nullptr);
}

TEST_F(TclLinkAndGuide, AnExitGuideLeavesOnTestWhileTheCursorItemAlsoDecides)
{
    page.AddItem(&counter);
    page.AddItem(&guide);
    // -1 stands for the last item that can take the cursor. The guide is skipped, which leaves the
    // counter at index 0.
    page.SetCursor(-1);
    EXPECT_EQ(page.GetCursor(), 0) << "the guide takes no cursor";
    driver.frame(0);
    driver.frame(TCL_RAW_TEST);
    EXPECT_EQ(value, 1) << "the item under the cursor got its decide in the same tick";
    EXPECT_EQ(driver.frame(0), 0);

    TCL_GUIDE_ITEM stay("SELECT WITH SERVICE AND PRESS TEST", 0);
    TCL_MENU other;
    other.AddItem(&stay);
    driver.test.AddMenu(&other);
    driver.frame(0);
    driver.frame(TCL_RAW_TEST);
    EXPECT_EQ(driver.frames(2), 1) << "without exit-on-decide TEST does nothing";
    stay.SetExitOnDecide(1);
    EXPECT_EQ(stay.GetExitOnDecide(), 1);
    // The two frames above ran without TEST, so this counts as a fresh press.
    driver.frame(TCL_RAW_TEST);
    EXPECT_EQ(driver.frames(2), 0);
}

// Digit 0 is the hundreds, 1 the tens and 2 the units, and a step never carries into another
// digit. Going up, a digit that would pass 9 or push the octet over 255 becomes 0: 249 with tens
// up would be 259, so it gives 209. Going down from 0, the digit takes the largest value that
// still fits: 59 with hundreds down would be 259 with a 2, so it gives 159.
TEST(TclIpAdrItem, DigitStepsKeepOctetsWithinRange)
{
    struct Case {
        int value, digit, up, expected;
    } cases[] = {
        {255, 2, 1, 250}, {192, 0, 1, 92}, {249, 1, 1, 209}, {9, 2, 1, 0}, {100, 0, 1, 200},
        {0, 0, 0, 200},   {205, 1, 0, 255}, {59, 0, 0, 159}, {0, 2, 0, 9},  {250, 2, 0, 255},
        {255, 0, 0, 155},
    };
    for (const Case& c : cases) {
        int got = c.up ? TCL_IPADR_ITEM::IncrementIpAdr((unsigned char)c.value, c.digit)
                       : TCL_IPADR_ITEM::DecrementIpAdr((unsigned char)c.value, c.digit);
        EXPECT_EQ(got, c.expected) << c.value << (c.up ? " up " : " down ") << c.digit;
    }
}

class TclIpAdrEdit : public ::testing::Test {
protected:
    TclIpAdrEdit() : item("IP ADDRESS", &automatic, &state, &address)
    {
        const uint8_t octets[4] = {192, 168, 1, 255};
        // The octets are copied in memory order, and octet() reads them back the same way, so the
        // tests do not depend on the byte order of the machine.
        memcpy(&address, octets, 4);
        page.AddItem(&item);
        page.SetCursor(0);
        driver.test.AddMenu(&page);
        // The first tick runs with no button down, so each test starts from a page that is already
        // open.
        driver.frame(0);
    }
    uint8_t octet(int i) const { return reinterpret_cast<const uint8_t*>(&address)[i]; }
    void service(int times)
    {
        for (int i = 0; i < times; i++)
            driver.press(TCL_RAW_SERVICE);
    }
    uint8_t automatic = 0;
    int state = 0;
    uint32_t address = 0;
    TCL_IPADR_ITEM item;
    TCL_MENU page;
    PageDriver driver;
};

TEST_F(TclIpAdrEdit, ServiceAndTestEditTheAddressAndSetStoresIt)
{
    driver.press(TCL_RAW_TEST);
    ASSERT_EQ(item.IsEditing(), 1);
    EXPECT_EQ(item.GetPosition(), TCL_IPADR_ITEM::POSITION_CANCEL);
    service(1);
    EXPECT_EQ(item.GetPosition(), 0) << "from CANCEL round to the first digit";
    driver.press(TCL_RAW_TEST);
    EXPECT_EQ(octet(0), 192) << "the stored address waits for SET";
    // Positions 0 to 11 are the twelve digits, 12 is SET and 13 is CANCEL. Eleven steps from the
    // first digit reach the units of the last octet, where TEST turns 255 into 250 because 256
    // does not fit.
    service(11);
    driver.press(TCL_RAW_TEST);
    driver.frame(0);
    const tcltest::DrawCall* line = driver.draw.findText("168");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->shown, "     92.168.  1.250 SET CANCEL");
    EXPECT_EQ(line->cell.y, 3) << "the address line is under the label";
    const tcltest::DrawCall* mark = driver.draw.findText("_");
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->cell.y, 3);
    EXPECT_EQ(mark->option, TCL_DRAW_OPTION_LOWER);
    // Four columns of indent, eleven digits and three dots come before it, which gives column 18.
    // The mark is a separate text on the same row, padded to the 30 characters of the address line
    // so that both line up.
    EXPECT_EQ(mark->shown.find('_'), 4u + 11 + 3) << "under the units of the last octet";
    EXPECT_EQ(mark->shown.size(), 30u);
    EXPECT_EQ(driver.end.y, 4) << "two rows";

    // One step from the last digit reaches SET, and only this TEST writes both edited octets to
    // the stored address.
    service(1);
    driver.press(TCL_RAW_TEST);
    EXPECT_EQ(item.IsEditing(), 0);
    EXPECT_EQ(item.GetChanged(), 1);
    EXPECT_EQ(octet(0), 92);
    EXPECT_EQ(octet(3), 250);
}

TEST_F(TclIpAdrEdit, CancelDropsTheEditAndTheLineFollowsTheStoredAddress)
{
    driver.press(TCL_RAW_TEST);
    service(1);
    driver.press(TCL_RAW_TEST);
    // Thirteen steps from the first digit pass the other eleven digits and SET and stop on CANCEL.
    // The edit to 92 made just before must then be lost.
    service(13);
    EXPECT_EQ(item.GetPosition(), TCL_IPADR_ITEM::POSITION_CANCEL);
    driver.press(TCL_RAW_TEST);
    EXPECT_EQ(item.IsEditing(), 0);
    EXPECT_EQ(item.GetChanged(), 0);
    EXPECT_EQ(octet(0), 192);
    // Changed behind the item's back, to show that outside an edit no old copy of the address is
    // displayed.
    reinterpret_cast<uint8_t*>(&address)[2] = 7;
    driver.frame(0);
    ASSERT_NE(driver.draw.findText("192.168.  7.255"), nullptr) << "showing follows the stored address each tick";
}

TEST_F(TclIpAdrEdit, AutomaticAddressingGreysTheItemAndShowsDashesWhileTheStateIsTwoOrThree)
{
    automatic = 1;
    EXPECT_EQ(item.GetDisabled(), 1);
    EXPECT_EQ(item.IsCursorAvailable(), 0);
    // State 1 comes last so that the address has to return after the dashes. Each line is as long
    // as the one shown while editing, with blanks where SET and CANCEL would stand.
    struct Case {
        int state;
        const char* line;
    } cases[] = {
        {0, "    192.168.  1.255           "},
        {2, "    ---.---.---.---           "},
        {3, "    ---.---.---.---           "},
        {1, "    192.168.  1.255           "},
    };
    for (const Case& c : cases) {
        state = c.state;
        driver.frame(0);
        // Label and address only: outside an edit there is no underscore text.
        ASSERT_EQ(driver.draw.cellTexts().size(), 2u);
        EXPECT_EQ(driver.draw.cellTexts()[1].shown, c.line) << c.state;
        EXPECT_EQ(driver.draw.cellTexts()[0].colour, TCL_COLOR_GREY);
        EXPECT_EQ(driver.draw.cellTexts()[1].colour, TCL_COLOR_GREY);
    }
    // State 2 shows dashes only together with automatic addressing; with that off, the address is
    // shown again.
    automatic = 0;
    state = 2;
    driver.frame(0);
    EXPECT_EQ(driver.draw.cellTexts()[1].shown, "    192.168.  1.255           ");
}

TEST(TclItem, CaptionsKeepSixtyThreeCharactersAndNullShowsNull)
{
    std::string seventy(70, 'x');
    TCL_ITEM item(seventy.c_str());
    EXPECT_EQ(std::string(item.GetCaption()), seventy.substr(0, 63));
    item.SetCaption(nullptr);
    EXPECT_STREQ(item.GetCaption(), "(null)");

    TCL_STRING_ITEM text("NAME ", nullptr);
    EXPECT_STREQ(text.GetCaption(), "NAME (null)");
    // The caption alone fills the 63 characters, so nothing of "tail" is left.
    TCL_STRING_ITEM longText(seventy.c_str(), "tail");
    EXPECT_EQ(std::string(longText.GetCaption()), seventy.substr(0, 63));

    int on = 1;
    TCL_BOOL_ITEM flag("DHCP ", &on, "ON", nullptr);
    EXPECT_STREQ(flag.GetCaption(), "DHCP ON");
    on = 0;
    EXPECT_STREQ(flag.GetCaption(), "DHCP (null)");
    // A missing value shows "(null)" even though both texts are given, so it cannot be mistaken
    // for OFF.
    TCL_BOOL_ITEM none("DHCP ", nullptr, "ON", "OFF");
    EXPECT_STREQ(none.GetCaption(), "DHCP (null)");
    // on is still 0, so the long second text is the one shown. This item cuts at 62 characters,
    // one fewer than the others.
    TCL_BOOL_ITEM longOn("", &on, "", seventy.c_str());
    EXPECT_EQ(std::string(longOn.GetCaption()), seventy.substr(0, 62));
}

TEST(TclItem, TitlesTakeTwoOrThreeRowsAndBottomGuidesSitThreeRowsFromTheEnd)
{
    PageDriver driver;
    TCL_TITLE_ITEM plain("SYSTEM");
    TCL_TITLE_ITEM withSub("COIN ASSIGNMENTS", "COIN CHUTE #1");
    // The type of the second argument decides its meaning: a string is a subtitle, an unsigned
    // number the draw option checked on texts[3].
    TCL_TITLE_ITEM boxed("MONITOR TEST 1/2", 2u);
    TCL_ITEM hidden("HIDDEN");
    hidden.SetVisible(0);
    TCL_GUIDE_ITEM bottom("PRESS TEST TO EXIT", 1, 2, 1);
    TCL_GUIDE_ITEM under("SELECT WITH SERVICE AND PRESS TEST", 0);
    TCL_MENU page;
    page.AddItem(&plain);
    page.AddItem(&withSub);
    page.AddItem(&hidden);
    page.AddItem(&boxed);
    page.AddItem(&under);
    page.AddItem(&bottom);
    driver.test.AddMenu(&page);
    driver.frame(0);
    auto texts = driver.draw.cellTexts();
    // Five visible items give six texts because the subtitle is a text of its own; from texts[3]
    // on, the index is therefore ahead of the item order. The rows add up as 2 + 2 = 4, 4 + 3 = 7,
    // then 7 + 2 = 9 plus one empty row for the guide at 10.
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[0].cell.y, 2);
    EXPECT_EQ(texts[1].cell.y, 4) << "a title without subtitle uses two rows";
    EXPECT_EQ(texts[2].shown, "COIN CHUTE #1");
    EXPECT_EQ(texts[2].cell.y, 5);
    EXPECT_EQ(texts[2].align, TCL_TEXT_ALIGN_CENTER2);
    EXPECT_EQ(texts[3].cell.y, 7) << "with a subtitle three rows; the hidden item none";
    EXPECT_EQ(texts[3].option, 2u);
    EXPECT_EQ(texts[4].cell.y, 10) << "a guide leaves an empty row before it";
    EXPECT_EQ(texts[5].cell.y, 27) << "a bottom guide: row count - 3";
    // The guide has 18 characters, so it starts 9 columns left of centre, in column 31.
    EXPECT_EQ(texts[5].cell.x, 40 - 18 / 2);
    EXPECT_EQ(driver.end.y, 28);

    driver.draw.Init(1);
    driver.frame(0);
    EXPECT_EQ(driver.draw.cellTexts()[5].cell.y, 77) << "vertical: column count - 3";
}

}  // namespace
