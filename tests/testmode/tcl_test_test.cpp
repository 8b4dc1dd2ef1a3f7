// The menu root and pages: tick flags from raw buttons, page timing on the
// stack, and cursor placement over mixed items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testmode/tcl/tcl_cursor_item.h"
#include "testmode/tcl/tcl_guide_item.h"
#include "testmode/tcl/tcl_link_item.h"
#include "testmode/tcl/tcl_string_item.h"
#include "testmode/tcl/tcl_title_item.h"
#include "tests/testmode/tcl_fixture.h"

namespace {

using tcltest::PageDriver;

// A page that keeps every tick word it is given and logs its notices.
class ProbePage : public TCL_MENU {
public:
    // Keeps both pointers without reading them. With a null log no notice is written and tick may
    // be null too; otherwise tick must stay valid for as long as the page gets notices.
    ProbePage(std::string name, std::vector<std::string>* log, const int* tick) : name_(name), log_(log), tick_(tick)
    {
    }
    int OnTick(unsigned int flags) override
    {
        // Stored before the base class acts on the word, so words holds one entry per tick of this
        // page, in order, including the ticks on which it enters or exits.
        words.push_back(flags);
        return TCL_MENU::OnTick(flags);
    }
    void OnEnter() override
    {
        // Logged before the cursor is set. SetCursor counts the available items, so 0 means the
        // first of them and not item 0 of the page.
        _log("enter");
        if (cursorOnEnter >= 0)
            SetCursor(cursorOnEnter);
    }
    void OnExit() override { _log("exit"); }
    void OnCoExit() override { _log("coexit"); }

    std::vector<unsigned int> words;
    // Negative leaves the cursor alone on entering, which lets a test see where it stood before.
    int cursorOnEnter = -1;

private:
    void _log(const char* what)
    {
        // The tick is read at the moment of the notice, so "B enter 3" gives the tick on which
        // OnEnter ran. The null check also guards the read of tick_.
        if (log_)
            log_->push_back(name_ + " " + what + " " + std::to_string(*tick_));
    }
    std::string name_;
    std::vector<std::string>* log_;
    const int* tick_;
};

// A cursor item that notes the ticks on which it holds the cursor.
class ProbeItem : public TCL_CURSOR_ITEM {
public:
    explicit ProbeItem(const int* tick) : TCL_CURSOR_ITEM("PROBE"), tick_(tick) {}
    int OnTick(unsigned int flags) override
    {
        // Noted from the flag the page hands down and not from the page's cursor index, so the
        // list shows when a cursor change reaches the item itself.
        if (flags & TCL_FLAG_CURSOR)
            cursorTicks.push_back(*tick_);
        return TCL_CURSOR_ITEM::OnTick(flags);
    }
    std::vector<int> cursorTicks;

private:
    const int* tick_;
};

// One page on the stack from the first tick, without a log, so that its recorded words are the
// whole history of the flags.
class TclTickFlags : public ::testing::Test {
protected:
    TclTickFlags() : page("page", nullptr, &driver.tick) { driver.test.AddMenu(&page); }
    // Ticks count from 1 and words from 0. This holds only while words has not been cleared; at()
    // throws for a tick that has not run.
    unsigned int word(int tick) const { return page.words.at(tick - 1); }
    PageDriver driver;
    ProbePage page;
};

// TEST is down from tick 1 with no released tick before it, so there is no edge to count as a
// press. The hold still counts: ticks 1 to 59 carry neither press nor repeat, and tick 60 carries
// the repeat.
TEST_F(TclTickFlags, AButtonHeldOnTheFirstTickGivesNoPressNoDecideAndNoRepeatUntilTheDelay)
{
    driver.frames(61, TCL_RAW_TEST);
    EXPECT_EQ(word(1) & 0xFF, TCL_RAW_TEST) << "held";
    for (int t = 1; t <= 59; t++) {
        EXPECT_EQ(word(t) & (TCL_FLAG_PRESS_MASK | TCL_FLAG_REPEAT_MASK), 0u) << "tick " << t;
    }
    // A repeat is not a decision, so a button still held on the way in cannot open an item when
    // the delay runs out.
    EXPECT_EQ(word(60) & TCL_FLAG_DECIDE, 0u);
    EXPECT_NE(word(60) & TCL_FLAG_REPEAT_TEST, 0u) << "held since the first tick: repeats after the delay";
}

TEST_F(TclTickFlags, HeldButtonRepeatsAtPressThenSixtyThenEverySixthTickPastTheCounterTop)
{
    // The released tick gives the next one an edge. It is tick 1, so held tick t is read with
    // word(1 + t).
    driver.frame(0);
    const int held = 700;
    driver.frames(held, TCL_RAW_SERVICE);
    for (int t = 1; t <= held; t++) {
        // Repeats are expected on held ticks 1, 60, 66, 72 and so on; the last within 700 is 696,
        // since 60 + 106 * 6 = 696.
        bool expected = t == 1 || (t >= 60 && (t - 60) % 6 == 0);
        EXPECT_EQ((word(1 + t) & TCL_FLAG_REPEAT_SERVICE) != 0, expected) << "held tick " << t;
        EXPECT_EQ((word(1 + t) & TCL_FLAG_PRESS_SERVICE) != 0, t == 1) << "held tick " << t;
    }
    // Tick 702 is the release and tick 703 the new press, which is word(held + 3).
    driver.frame(0);
    driver.frame(TCL_RAW_SERVICE);
    EXPECT_NE(word(held + 3) & TCL_FLAG_PRESS_SERVICE, 0u) << "a release resets the counter";
}

TEST_F(TclTickFlags, NextAndPreviousComeOnlyOnThePressTick)
{
    struct Case {
        unsigned int raw;
        unsigned int notice;
    } cases[] = {
        {TCL_RAW_SERVICE, TCL_FLAG_NEXT},
        {TCL_RAW_DOWN, TCL_FLAG_NEXT},
        {TCL_RAW_UP, TCL_FLAG_PREVIOUS},
    };
    for (const Case& c : cases) {
        // Each case starts with an empty list: words[0] is the released tick and words[i] is held
        // tick i, 81 words in all.
        page.words.clear();
        driver.frame(0);
        driver.frames(80, c.raw);
        ASSERT_EQ(page.words.size(), 81u);
        for (size_t i = 1; i < page.words.size(); i++) {
            EXPECT_EQ((page.words[i] & c.notice) != 0, i == 1) << "raw " << c.raw << " held tick " << i;
            // Masking out the expected notice leaves the opposite one, which must not come on any
            // held tick.
            EXPECT_EQ(page.words[i] & ~c.notice & (TCL_FLAG_NEXT | TCL_FLAG_PREVIOUS), 0u);
        }
        // Repeat bits sit 16 above the raw bits. Held tick 60 carries the repeat while the loop
        // above found no notice there, so holding a button does not run the cursor through the
        // items.
        EXPECT_NE(page.words[60] & (c.raw << 16), 0u) << "the repeat itself still comes";
    }
    page.words.clear();
    driver.frame(0);
    // TEST, RIGHT and LEFT together make 0x23 and move nothing. The two extra bits in 0xC0 must
    // vanish from the held byte and from the press byte above it, which becomes 0x2300.
    driver.frame(TCL_RAW_TEST | TCL_RAW_RIGHT | TCL_RAW_LEFT | 0xC0);
    EXPECT_EQ(page.words[1] & (TCL_FLAG_NEXT | TCL_FLAG_PREVIOUS), 0u);
    EXPECT_EQ(page.words[1] & 0xFF, 0x23u) << "raw bits above 5 are ignored";
    EXPECT_EQ(page.words[1] & TCL_FLAG_PRESS_MASK, 0x2300u);
}

// Two pages: A, with a link that pushes B, and B, with a label to look for in the drawing and a
// probe to take the cursor. The exit guides are built here but belong to no page until a test adds
// them.
class TclPageTiming : public ::testing::Test {
protected:
    TclPageTiming()
        : bottom("A", &log, &driver.tick),
          top("B", &log, &driver.tick),
          link("TO B", &top),
          label("", "PAGE B"),
          probe(&driver.tick),
          exitGuide("LEAVE", 1),
          secondExitGuide("LEAVE TOO", 1)
    {
        bottom.AddItem(&link);
        bottom.SetCursor(0);
        top.AddItem(&label);
        top.AddItem(&probe);
        // The label cannot take the cursor, so the first available item is the probe at index 1.
        top.cursorOnEnter = 0;
        driver.test.AddMenu(&bottom);
    }
    std::vector<std::string> log;
    PageDriver driver;
    ProbePage bottom, top;
    TCL_LINK_ITEM link;
    TCL_STRING_ITEM label;
    ProbeItem probe;
    TCL_GUIDE_ITEM exitGuide, secondExitGuide;
};

// Drawing runs ahead of entering: B shows at the end of the tick that pushed it, before its
// OnEnter has run. A cursor set in OnEnter then needs one more tick to reach the items.
TEST_F(TclPageTiming, ALinkDecidedOnTickNDrawsThePageAtNEntersOnNPlus1AndItsCursorActsOnNPlus2)
{
    driver.frame(0);  // tick 1: A entered
    EXPECT_EQ(driver.frame(TCL_RAW_TEST), 2) << "tick 2: the link pushes B";
    EXPECT_NE(driver.draw.findText("PAGE B"), nullptr) << "B is drawn at the end of tick 2";
    EXPECT_EQ(log, (std::vector<std::string>{"A enter 1"}));
    driver.frames(3);
    EXPECT_EQ(log, (std::vector<std::string>{"A enter 1", "B enter 3"}));
    ASSERT_FALSE(probe.cursorTicks.empty());
    EXPECT_EQ(probe.cursorTicks.front(), 4) << "the cursor set by OnEnter reaches the item on tick 4";
    // Ticks 3, 4 and 5. B got no word on tick 2, although it was pushed and drawn then.
    EXPECT_EQ(top.words.size(), 3u) << "only the top page ticks";
}

TEST_F(TclPageTiming, ARemovalOnTickNExitsOnNPlus1AndTheBelowCoExitsOnNPlus2)
{
    top.AddItem(&exitGuide);
    driver.frame(0);
    driver.frame(TCL_RAW_TEST);   // tick 2: B pushed
    driver.frame(0);              // tick 3: B entered
    driver.frame(TCL_RAW_TEST);   // tick 4: removal requested
    // A request alone does not shorten the stack: B is still on it after tick 4 and goes at the
    // end of tick 5.
    EXPECT_EQ(driver.test.GetMenuCount(), 2);
    EXPECT_EQ(driver.frame(0), 1) << "tick 5: B leaves at the end of the tick";
    EXPECT_EQ(driver.draw.findText("PAGE B"), nullptr);
    EXPECT_EQ(top.words.back() & TCL_FLAG_EXIT, TCL_FLAG_EXIT) << "items tick once more on the exit tick";
    driver.frame(0);
    EXPECT_EQ(log, (std::vector<std::string>{"A enter 1", "B enter 3", "B exit 5", "A coexit 6"}));
    // The uncovered page gets the co-exit notice alone. An enter here would run its OnEnter again
    // and could reset its cursor.
    EXPECT_EQ(bottom.words.back() & (TCL_FLAG_COEXIT | TCL_FLAG_ENTER | TCL_FLAG_EXIT), TCL_FLAG_COEXIT);

    // Pushed again, the page is entered again and its cursor stays where it was.
    driver.frame(TCL_RAW_TEST);
    // Tick 8: TEST on tick 7 pushed B through A's link, which still had the cursor.
    driver.frame(0);
    EXPECT_EQ(log.back(), "B enter 8");
}

TEST_F(TclPageTiming, TwoRemovalRequestsInOneTickRemoveOnePage)
{
    top.AddItem(&exitGuide);
    top.AddItem(&secondExitGuide);
    driver.frame(0);
    driver.frame(TCL_RAW_TEST);
    driver.frame(0);
    driver.frame(TCL_RAW_TEST);  // both guides ask for the removal
    // Enough ticks for a second removal to show: if the requests were counted, page A would go as
    // well and the count would end at 0.
    driver.frames(4);
    EXPECT_EQ(driver.test.GetMenuCount(), 1);
    EXPECT_EQ(driver.test.GetTopMenu(), &bottom);
}

TEST_F(TclPageTiming, TheLastPageLeavingEndsWithCountZeroAndAnEmptyRender)
{
    // A link without a page removes the page it stands on. It is the second cursor item of A,
    // hence SetCursor(1).
    TCL_LINK_ITEM exit("EXIT", nullptr);
    bottom.AddItem(&exit);
    bottom.SetCursor(1);
    driver.frame(0);
    driver.frame(TCL_RAW_TEST);
    EXPECT_EQ(driver.frame(0), 0);
    // With no page to render, the end position is (28, 2) and nothing is drawn. A further tick on
    // the empty stack returns 0 again.
    EXPECT_EQ(driver.end.x, 28);
    EXPECT_EQ(driver.end.y, 2);
    EXPECT_TRUE(driver.draw.calls.empty());
    EXPECT_EQ(driver.frame(0), 0);
}

TEST(TclTest, ANinthPageOrANullPageIsRefusedAndChangesNothing)
{
    TCL_TEST test;
    // Null logs and ticks are enough, as these pages get no notices.
    ProbePage pages[9] = {{"0", nullptr, nullptr}, {"1", nullptr, nullptr}, {"2", nullptr, nullptr},
                          {"3", nullptr, nullptr}, {"4", nullptr, nullptr}, {"5", nullptr, nullptr},
                          {"6", nullptr, nullptr}, {"7", nullptr, nullptr}, {"8", nullptr, nullptr}};
    EXPECT_EQ(test.AddMenu(nullptr), -1);
    EXPECT_EQ(test.GetMenuCount(), 0);
    // AddMenu returns the index the page got, 0 to 7, and -1 when it refuses one.
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(test.AddMenu(&pages[i]), i);
    EXPECT_EQ(test.AddMenu(&pages[8]), -1);
    EXPECT_EQ(test.GetMenuCount(), 8);
    EXPECT_EQ(test.GetTopMenu(), &pages[7]);
    // The refused page must not be tied to the test, or it would point to a stack that does not
    // hold it.
    EXPECT_EQ(pages[8].GetParentTest(), nullptr);
    EXPECT_EQ(pages[7].GetParentTest(), &test);

    // Called directly, this takes the top page off at once, from 8 to 7. On an empty stack the
    // count stays 0 and does not go negative.
    test.DeleteMenuPost();
    EXPECT_EQ(test.GetMenuCount(), 7);
    TCL_TEST empty;
    empty.DeleteMenuPost();
    EXPECT_EQ(empty.GetMenuCount(), 0);
    EXPECT_EQ(empty.OnTick(0), 0);
}

TEST(TclLocator, MovesAddsAndSubtractsInPlace)
{
    TCL_LOCATOR a(3, 4);
    TCL_LOCATOR b(a);
    b.Move(1, -1);
    EXPECT_EQ(b.x, 4);
    EXPECT_EQ(b.y, 3);
    // The operator changes its left operand and returns a reference to it: (3, 4) + (4, 3) leaves
    // (7, 7) in a itself.
    TCL_LOCATOR& sum = a + b;
    EXPECT_EQ(&sum, &a);
    EXPECT_EQ(a.x, 7);
    EXPECT_EQ(a.y, 7);
    // The result is dropped on purpose, since a has already changed: (7, 7) - (7, 2) = (0, 5).
    a - TCL_LOCATOR(7, 2);
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(a.y, 5);
    a.Locate(-1, 9);
    EXPECT_EQ(a.x, -1);
    EXPECT_EQ(a.y, 9);
    TCL_LOCATOR zero;
    EXPECT_EQ(zero.x, 0);
    EXPECT_EQ(zero.y, 0);
}

// Pages built from a layout: T title, S string, C cursor item, h hidden
// cursor item, d disabled cursor item, G guide.
class LayoutPage : public TCL_MENU {
public:
    // Each letter becomes the item of the same index, so positions in the layout string are the
    // indexes the cursor tests expect.
    explicit LayoutPage(const std::string& layout)
    {
        for (char c : layout) {
            TCL_ITEM* item;
            switch (c) {
            case 'T':
                item = new TCL_TITLE_ITEM("TITLE");
                break;
            case 'S':
                item = new TCL_STRING_ITEM("S", "x");
                break;
            case 'G':
                item = new TCL_GUIDE_ITEM("GUIDE", 0);
                break;
            // C, h and d share one class and differ in two settings: h is not visible and d is
            // disabled.
            default:
                item = new TCL_CURSOR_ITEM("C");
                item->SetVisible(c != 'h');
                item->SetDisabled(c == 'd');
                break;
            }
            // The page deletes its items itself through this list.
            owned_.push_back(item);
            AddItem(item);
        }
    }
    ~LayoutPage() override
    {
        for (TCL_ITEM* item : owned_)
            delete item;
    }

private:
    std::vector<TCL_ITEM*> owned_;
};

// In "TCChdCG" the available items are 1, 2 and 5. SetCursor(k) picks from that list with k
// wrapped to its length: 3 gives item 1, -1 gives item 5, -3 gives item 1. The result is the
// item's index, not k.
TEST(TclMenuCursor, SetAndMoveLandOnAvailableItemsAndWrap)
{
    struct Case {
        const char* layout;
        int start;  // SetCursor(start) first when >= 0; -1 before a move: SetCursor(-1)
        char op;    // 's' SetCursor(arg), 'm' MoveCursor(arg)
        int arg;
        int expected;
    } cases[] = {
        {"TCChdCG", -1, 's', -1, 5},  // the last available item before the trailing guide
        {"TCChdCG", -1, 's', 0, 1},
        {"TCChdCG", -1, 's', 2, 5},
        {"TCChdCG", -1, 's', 3, 1},   // k wraps
        {"TCChdCG", -1, 's', -3, 1},
        {"CCC", -1, 's', -1, 2},
        {"CCC", -1, 's', 4, 1},
        {"TCChdCG", 1, 'm', 1, 5},    // from item 2, past the hidden and the disabled item
        {"TCChdCG", 1, 'm', -1, 1},
        {"TCChdCG", -1, 'm', 1, 1},   // from the last (5) round past the guide and the title
        {"TCChdCG", 0, 'm', -1, 5},   // from the first back to the last
        {"TCChdCG", 0, 'm', 0, 1},
        {"TCChdCG", 0, 'm', 3, 1},    // a whole round
        {"TSG", -1, 's', -1, -1},     // nothing available: the cursor stays
        {"TSG", -1, 'm', 1, -1},
        {"hdS", -1, 's', 0, -1},
    };
    for (const Case& c : cases) {
        LayoutPage page(c.layout);
        // For a move, -1 puts the cursor on the last available item first. For a set, -1 leaves
        // the new page's cursor as it is, so an expected -1 means it never moved.
        if (c.start == -1 && c.op == 'm')
            page.SetCursor(-1);
        else if (c.start >= 0)
            page.SetCursor(c.start);
        int result = c.op == 's' ? page.SetCursor(c.arg) : page.MoveCursor(c.arg);
        EXPECT_EQ(result, c.expected) << c.layout << " " << c.start << " " << c.op << c.arg;
        EXPECT_EQ(page.GetCursor(), c.expected) << c.layout << " " << c.op << c.arg;
    }
}

TEST(TclMenuCursor, MoveCursorFromTheLastWrapsToTheFirst)
{
    LayoutPage page("TCChdCG");
    EXPECT_EQ(page.SetCursor(-1), 5);
    EXPECT_EQ(page.MoveCursor(1), 1);
    EXPECT_EQ(page.MoveCursor(-1), 5);
    EXPECT_EQ(page.GetCursorAvailableItemCount(), 3);
}

TEST(TclMenuCursor, ServiceStepsTheCursorAndOnlyTheCursorItemShowsTheArrow)
{
    PageDriver driver;
    LayoutPage page("TCChdCG");
    page.SetCursor(0);
    driver.test.AddMenu(&page);
    driver.frame(0);
    driver.frame(TCL_RAW_SERVICE);
    EXPECT_EQ(page.GetCursor(), 2);
    // The texts are read from the frame after the step, with SERVICE released.
    driver.frame(0);
    std::vector<std::string> shown;
    for (const tcltest::DrawCall& c : driver.draw.cellTexts())
        shown.push_back(c.shown);
    // Seven items give six texts. With the hidden one gone, text 3 is the disabled item 4; from
    // row 2 the title takes two rows and the items at 1 and 2 one each, which puts it on row 6.
    EXPECT_EQ(shown, (std::vector<std::string>{"TITLE", "  C", "->C", "  C", "  C", "GUIDE"}))
        << "hidden items use no row";
    EXPECT_EQ(driver.draw.cellTexts()[3].colour, TCL_COLOR_GREY) << "the disabled item is grey";
    EXPECT_EQ(driver.draw.cellTexts()[3].cell.y, 6) << "title block of two rows, then one row per item";
    driver.frame(TCL_RAW_UP);
    EXPECT_EQ(page.GetCursor(), 1);
}

TEST(TclMenu, ItemTableHoldsThirtyTwoAndDeletingTheCursorItemClearsTheCursor)
{
    TCL_MENU page;
    std::vector<TCL_CURSOR_ITEM*> items;
    // One item more than the table holds.
    for (int i = 0; i < 33; i++)
        items.push_back(new TCL_CURSOR_ITEM("C"));
    EXPECT_EQ(page.AddItem(nullptr), -1);
    for (int i = 0; i < 32; i++)
        EXPECT_EQ(page.AddItem(items[i]), i);
    EXPECT_EQ(page.AddItem(items[32]), -1);
    EXPECT_EQ(items[32]->GetParentMenu(), nullptr);
    EXPECT_EQ(items[0]->GetParentMenu(), &page);
    EXPECT_EQ(page.SetCursor(-1), 31);
    // DeleteItem drops the last item and returns how many remain. The cursor was on that item, so
    // it is cleared rather than left past the end.
    EXPECT_EQ(page.DeleteItem(), 31);
    EXPECT_EQ(page.GetCursor(), -1);
    EXPECT_EQ(page.MoveCursor(1), 0) << "without a cursor, moving on starts at the first item";
    // Emptying the page does not delete the items; the test made them and deletes all 33 below,
    // the refused one included.
    while (page.GetItemCount() > 0)
        page.DeleteItem();
    // On an empty page this returns 0 and does not count below it.
    EXPECT_EQ(page.DeleteItem(), 0);
    for (TCL_CURSOR_ITEM* item : items)
        delete item;
}

}  // namespace
