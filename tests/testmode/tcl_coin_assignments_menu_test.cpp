// The coin assignment, coin detail and game cost pages over the stored credit
// record: the rate steps, the detail settings and their rate table, the
// hand-over of the credit copy between the pages through the bundle, the
// cost names of the boot program's "GBID" element, and what is stored when.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cabinet/platform/am_chunk_data.h"
#include "testmode/pages/tcl_coin_assignments_menu.h"
#include "tests/testmode/tcl_pages_fixture.h"

namespace {

// Cursor positions (cursor-available items) of the coin page.
enum { CHUTE_TYPE, SERVICE_TYPE, RATE1, RATE2, DETAIL, GAME_COST, COIN_EXIT };
// Of the detail page.
enum { MULT1, MULT2, BONUS, COINS, DETAIL_EXIT };

// Pairs of a byte offset in the credit record and its value. As the tests below show, 35 is the
// chute type and 36 the service type (0 is common in both), 38 is 1 for a simple rate and 0 for a
// detail setting, 39 is free play, 40 and 41 are the credits of chutes 1 and 2, 42 is the bonus
// adder and 43 the coins per credit.
const std::pair<int, uint8_t> ONE_FOR_ONE[] = {{35, 0}, {36, 1}, {38, 1}, {39, 0}, {40, 1},
                                               {41, 1}, {42, 0}, {43, 1}};

// Reads the record by raw offset, so the tests also pin down where each setting lies in the stored
// layout.
uint8_t byteOf(const AM_SYSDATAwH_CREDIT& r, int offset) { return reinterpret_cast<const uint8_t*>(&r)[offset]; }

// Compares whole lines, not parts of them. A trace line "OnExit" therefore does not count as
// "OnExit save setting", which the tests on saving depend on.
bool contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The detail and game cost pages are reached through the coin page, so one page object per test
// serves all three. Tests look at three places: the page's own copy of the record, the bundle's
// buffer and the stored record.
class TclCoinPages : public tcltest::PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        boot(0);
        storeCredit({ONE_FOR_ONE[0], ONE_FOR_ONE[1], ONE_FOR_ONE[2], ONE_FOR_ONE[3], ONE_FOR_ONE[4],
                     ONE_FOR_ONE[5], ONE_FOR_ONE[6], ONE_FOR_ONE[7]});
        // The record is stored before the page is built, and the output of the constructor is kept
        // in the trace with everything printed later.
        trace += tcltest::captureStdout([&] { page.reset(new TCL_COIN_ASSIGNMENTS_MENU); });
    }
    void TearDown() override
    {
        // The page is destroyed before the base fixture takes down what it set up.
        page.reset();
        PagesTest::TearDown();
    }
    // Puts the cursor of the page on top on its k-th available item and
    // decides it.
    void decideOn(TCL_MENU* menu, int k)
    {
        // The position counts only items the cursor can rest on, so the same number means another
        // item once one is greyed or hidden.
        menu->SetCursor(k);
        test();
    }
    uint8_t mine(int offset) { return byteOf(page->GetCredit(), offset); }
    // The shown text on a row of the last frame, or "" when none.
    std::string row(int y) const
    {
        // The first text found on the row wins; an empty result means nothing was drawn there.
        for (const tcltest::DrawCall& c : driver.draw.cellTexts())
            if (c.at.y == y)
                return c.shown;
        return "";
    }
    // Overwrites the stored credit record's service type without the pages
    // knowing, so a later write by a page shows.
    void markStored()
    {
        AM_SYSDATAwH_CREDIT r = storedCredit();
        // The tests otherwise see only 0 and 1 in this byte, so 0x5A stands out. A page that saves
        // writes its own copy of the whole record and thereby wipes the mark.
        reinterpret_cast<uint8_t*>(&r)[36] = 0x5A;
        ASSERT_EQ(amBackupRecordWriteDup(&r, amSysDataRecord_Credit), 0);
    }
    bool storedMarked() { return byteOf(storedCredit(), 36) == 0x5A; }
    std::unique_ptr<TCL_COIN_ASSIGNMENTS_MENU> page;
};

// The cycle runs from one for one through 2 to 5 coins for a credit, then 1 coin for 2 to 5
// credits, then free play, and back to one for one after ten presses.
TEST_F(TclCoinPages, ChuteOneStepsThroughTheSimpleRatesFreePlayAndBack)
{
    struct Step {
        uint8_t coins, credits, freePlay;
        const char* line;
    } steps[] = {
        {2, 1, 0, "    2 COIN(S) COUNT AS 1 CREDIT(S)"}, {3, 1, 0, "    3 COIN(S) COUNT AS 1 CREDIT(S)"},
        {4, 1, 0, "    4 COIN(S) COUNT AS 1 CREDIT(S)"}, {5, 1, 0, "    5 COIN(S) COUNT AS 1 CREDIT(S)"},
        {1, 2, 0, "    1 COIN(S) COUNT AS 2 CREDIT(S)"}, {1, 3, 0, "    1 COIN(S) COUNT AS 3 CREDIT(S)"},
        {1, 4, 0, "    1 COIN(S) COUNT AS 4 CREDIT(S)"}, {1, 5, 0, "    1 COIN(S) COUNT AS 5 CREDIT(S)"},
        {1, 1, 1, "    FREE PLAY"},                      {1, 1, 0, "    1 COIN(S) COUNT AS 1 CREDIT(S)"},
    };
    open(page.get());
    EXPECT_EQ(takeTrace().front(), "TCL_COIN_DETAIL_SETTING_SHOW_RATE - GetCoinInfo()");
    EXPECT_EQ(row(8), "    1 COIN(S) COUNT AS 1 CREDIT(S)");
    int n = 0;
    for (const Step& s : steps) {
        decideOn(page.get(), RATE1);
        SCOPED_TRACE("step " + std::to_string(++n));
        EXPECT_EQ(mine(43), s.coins);
        EXPECT_EQ(mine(40), s.credits);
        EXPECT_EQ(mine(39), s.freePlay);
        EXPECT_EQ(mine(41), 1);
        EXPECT_EQ(row(7), "->COIN CHUTE #1 COIN TO CREDIT RATE");
        EXPECT_EQ(row(8), s.line);
        // The coins per credit in byte 43 and the free play flag are shared by both chutes, while
        // the credits are separate. At 1 coin for 3 credits on chute 1, chute 2 therefore still
        // reads 1 for 1.
        EXPECT_EQ(row(10), s.freePlay ? s.line : "    " + std::to_string(s.coins) + " COIN(S) COUNT AS 1 CREDIT(S)")
            << "chute 2 keeps its own credits";
    }
}

TEST_F(TclCoinPages, FreePlayOrADetailSettingDecidedOnEitherChuteGivesOneForOne)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, uint8_t>> bytes;
        const char* line;
    } cases[] = {
        {"free play", {{38, 1}, {39, 1}, {40, 3}, {41, 2}, {43, 1}}, "    FREE PLAY"},
        {"detail", {{38, 0}, {39, 0}, {40, 4}, {41, 7}, {42, 3}, {43, 6}}, "    DETAIL SETTING"},
    };
    for (const Case& c : cases)
        for (int chute : {RATE1, RATE2}) {
            SCOPED_TRACE(std::string(c.name) + (chute == RATE1 ? " chute 1" : " chute 2"));
            // The values go straight into the bundle's buffer, not into the store, and the page
            // opens with them.
            AM_SYSDATAwH_CREDIT* buffer = bundle->m_creditConfig.GetRecord();
            for (const auto& b : c.bytes)
                reinterpret_cast<uint8_t*>(buffer)[b.first] = b.second;
            open(page.get());
            EXPECT_EQ(row(8), c.line);
            EXPECT_EQ(row(10), c.line);
            decideOn(page.get(), chute);
            for (const auto& b : ONE_FOR_ONE) {
                // Only the rate bytes from 38 on are compared; the chute and service types before
                // them are no part of this check.
                if (b.first >= 38) {
                    EXPECT_EQ(mine(b.first), b.second) << "byte " << b.first;
                }
            }
            EXPECT_EQ(row(8), "    1 COIN(S) COUNT AS 1 CREDIT(S)");
            decideOn(page.get(), COIN_EXIT);
            run(0);
            // The page saves in its exit handler, so the stored bytes mean something only once the
            // menu stack is empty.
            ASSERT_EQ(driver.test.GetMenuCount(), 0);
            EXPECT_EQ(byteOf(storedCredit(), 43), 1);
            EXPECT_EQ(byteOf(storedCredit(), 38), 1);
            EXPECT_EQ(byteOf(storedCredit(), 39), 0);
        }
}

// With byte 35 at 1, chute 2's line borrows chute 1's number: it shows 3 credits although its own
// byte 41 holds 1. The item is greyed and the cursor jumps from chute 1's rate straight to the
// detail setting.
TEST_F(TclCoinPages, IndividualChutesGreyChuteTwoWithChuteOnesNumbersAndSkipIt)
{
    storeCredit({{35, 1}, {40, 3}, {41, 1}});
    open(page.get());
    EXPECT_EQ(row(10), "    1 COIN(S) COUNT AS 3 CREDIT(S)") << "chute 1's credits";
    ASSERT_NE(text("COIN CHUTE #2 COIN TO CREDIT RATE"), nullptr);
    EXPECT_EQ(text("COIN CHUTE #2 COIN TO CREDIT RATE")->colour, TCL_COLOR_GREY);
    EXPECT_EQ(text("    1 COIN(S) COUNT AS 3 CREDIT(S)")->colour, TCL_COLOR_WHITE) << "chute 1 stays white";
    page->SetCursor(RATE1);
    run(0);
    service();
    EXPECT_EQ(row(11), "->DETAIL SETTING") << "SERVICE passes over chute 2";
    EXPECT_EQ(text("COIN CHUTE #2 COIN TO CREDIT RATE")->shown, "  COIN CHUTE #2 COIN TO CREDIT RATE");

    // Going back to common chutes frees the item again, and its line returns to its own value of
    // 1, which the greyed display had not overwritten.
    decideOn(page.get(), CHUTE_TYPE);
    EXPECT_EQ(mine(35), 0);
    EXPECT_EQ(row(5), "->COIN CHUTE TYPE        COMMON");
    EXPECT_EQ(text("COIN CHUTE #2 COIN TO CREDIT RATE")->colour, TCL_COLOR_WHITE);
    EXPECT_EQ(row(10), "    1 COIN(S) COUNT AS 1 CREDIT(S)");
}

// Chute 2 has a shorter cycle than chute 1: its credits go 2, 3, 4, 5 and back to 1, with no free
// play, and chute 1's credits stay untouched.
TEST_F(TclCoinPages, ChuteTwoStepsOnlyWhileACreditTakesOneCoinButAlwaysMarksTheChange)
{
    open(page.get());
    for (int expected : {2, 3, 4, 5, 1, 2}) {
        decideOn(page.get(), RATE2);
        EXPECT_EQ(mine(41), expected);
        EXPECT_EQ(mine(40), 1);
    }
    decideOn(page.get(), COIN_EXIT);
    run(0);
    EXPECT_EQ(byteOf(storedCredit(), 41), 2);

    // With 3 coins per credit the press has nothing to step, yet the page still counts as changed
    // and saves when left.
    storeCredit({{41, 1}, {43, 3}});
    takeTrace();
    open(page.get());
    // The mark is set after opening, so the page's copy does not contain it. A save then shows by
    // the mark's disappearance even though the page's bytes are unchanged.
    markStored();
    AM_SYSDATAwH_CREDIT before = page->GetCredit();
    decideOn(page.get(), RATE2);
    EXPECT_EQ(memcmp(&before, &page->GetCredit(), sizeof before), 0) << "no byte changes";
    decideOn(page.get(), COIN_EXIT);
    run(0);
    EXPECT_TRUE(contains(takeTrace(), "TCL_COIN_ASSIGNMENTS_MENU::OnExit save setting"));
    EXPECT_FALSE(storedMarked()) << "the record was written";
    EXPECT_EQ(byteOf(storedCredit(), 43), 3);
}

TEST_F(TclCoinPages, DetailItemsWrapAndDrawTheirLines)
{
    TCL_COIN_DETAIL_SETTING_MENU* detail = &page->GetDetailMenu();
    // A multiplier of 9 is the top of the range, so one press is enough to show the wrap to 1.
    storeCredit({{40, 9}});
    open(detail);
    EXPECT_TRUE(hasText("  BONUS ADDER       NO BONUS ADDER"));
    EXPECT_TRUE(hasText("  COIN TO CREDIT    1 COIN(S) 1 CREDIT"));
    EXPECT_TRUE(hasText("    1 COIN COUNT AS 9 COIN(S)"));
    decideOn(detail, MULT1);
    EXPECT_EQ(byteOf(detail->GetCredit(), 40), 1) << "9 wraps to 1";

    // The adder skips 1: from 0 it goes to 2, on to 9 and back to 0, nine presses for the full
    // cycle. At 3 the text needs a second row, which must come directly below the first.
    std::vector<int> adders;
    for (int i = 0; i < 9; i++) {
        decideOn(detail, BONUS);
        adders.push_back(byteOf(detail->GetCredit(), 42));
        if (adders.back() == 3) {
            const tcltest::DrawCall* line = text("->BONUS ADDER       3 COINS GIVE");
            ASSERT_NE(line, nullptr);
            const tcltest::DrawCall* extra = text("1 EXTRA COIN");
            ASSERT_NE(extra, nullptr);
            EXPECT_EQ(extra->at.y, line->at.y + 1);
            EXPECT_EQ(extra->shown, "                    1 EXTRA COIN");
        }
    }
    EXPECT_EQ(adders, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 0}));
    EXPECT_FALSE(hasText("EXTRA COIN")) << "no second line without an adder";

    // Coins per credit has no zero: it runs from 1 to 9 and wraps to 1, also nine presses.
    std::vector<int> coins;
    for (int i = 0; i < 9; i++) {
        decideOn(detail, COINS);
        coins.push_back(byteOf(detail->GetCredit(), 43));
    }
    EXPECT_EQ(coins, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 1}));
    decideOn(detail, COINS);
    EXPECT_TRUE(hasText("->COIN TO CREDIT    2 COIN(S) 1 CREDIT"));
}

// Credits are the coins times the multiplier, plus one extra for each full group of adder coins,
// divided by the coins per credit. With adder 2, four coins give 4 + 2 = 6 and nine give 9 + 4 =
// 13. With 2 coins per credit, three coins give 1 and a half.
TEST_F(TclCoinPages, TheRateTableShowsCreditsAndFractionsPerCoinCount)
{
    struct Case {
        uint8_t multiplier, adder, perCredit;
        std::vector<int> credits;
        bool halves;
    } cases[] = {
        {1, 0, 2, {0, 1, 1, 2, 2, 3, 3, 4, 4}, true},
        {1, 2, 1, {1, 3, 4, 6, 7, 9, 10, 12, 13}, false},
        {0, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9}, false},  // zero bytes enter as 1
    };
    TCL_COIN_DETAIL_SETTING_MENU* detail = &page->GetDetailMenu();
    for (const Case& c : cases) {
        storeCredit({{40, c.multiplier}, {41, c.multiplier}, {42, c.adder}, {43, c.perCredit}});
        open(detail);
        // Both lines are put together in columns of four and come out 43 characters wide, 6 + 36 +
        // 1 and 7 + 36, so a fraction stands under its credit number.
        std::string creditLine = "CREDIT", fractionLine = "       ";
        char field[8];
        for (int n = 0; n < 9; n++) {
            snprintf(field, sizeof field, "%4d", c.credits[n]);
            creditLine += field;
            // The index starts at 0, so an even index is an odd number of coins, which is where a
            // half credit remains.
            fractionLine += c.halves && n % 2 == 0 ? " 1/2" : "    ";
        }
        creditLine += " ";
        std::vector<std::string> lines = shown();
        // Both multipliers are set alike, so the tables of the two chutes are equal and each line
        // must appear twice.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), creditLine), 2) << creditLine;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), fractionLine), 2) << "[" << fractionLine << "]";
        const tcltest::DrawCall* header = text("COIN CHUTE #2 OPERATION");
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->align, TCL_TEXT_ALIGN_CENTER);
        EXPECT_TRUE(hasText("COIN     1   2   3   4   5   6   7   8   9 "));
        // Leaving here lets the next case open the page anew with its own stored values.
        decideOn(detail, DETAIL_EXIT);
        run(0);
    }
    EXPECT_EQ(byteOf(storedCredit(), 43), 0) << "entering repaired only the page's copy";
}

// The new rate reaches the detail page through the bundle while the store still holds the old one.
// The detail page changes nothing, so it neither saves nor reports a change, and the coin page
// keeps its pending change and writes it when left.
TEST_F(TclCoinPages, ARateChangedHereIsWhatTheDetailPageShowsAndThisPageSavesItOnce)
{
    open(page.get());
    decideOn(page.get(), RATE1);  // 2 coins for 1 credit
    takeTrace();
    decideOn(page.get(), DETAIL);
    run(0);
    std::vector<std::string> lines = takeTrace();
    EXPECT_TRUE(contains(lines, "TCL_COIN_ASSIGNMENTS_MENU::OnTick Enter co-menu"));
    EXPECT_TRUE(contains(lines, "TCL_COIN_DETAIL_SETTING_MENU::OnEnter"));
    EXPECT_TRUE(hasText("COIN TO CREDIT    2 COIN(S) 1 CREDIT"));
    EXPECT_EQ(byteOf(storedCredit(), 43), 1) << "nothing stored on opening";

    test();  // the detail page's cursor starts on EXIT
    run(0);
    lines = takeTrace();
    EXPECT_TRUE(contains(lines, "TCL_COIN_DETAIL_SETTING_MENU::OnExit"));
    EXPECT_FALSE(contains(lines, "TCL_COIN_DETAIL_SETTING_MENU::OnExit save setting"));
    EXPECT_FALSE(contains(lines, "TCL_COIN_ASSIGNMENTS_MENU::OnCoExit changed setting"));
    EXPECT_EQ(byteOf(storedCredit(), 43), 1);

    decideOn(page.get(), COIN_EXIT);
    run(0);
    lines = takeTrace();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "TCL_COIN_ASSIGNMENTS_MENU::OnExit save setting"), 1);
    EXPECT_EQ(byteOf(storedCredit(), 43), 2);
}

// The detail page writes the whole record, including the coin page's pending service type. The
// coin page then reloads and drops its own pending change, since a second save would only repeat
// the write.
TEST_F(TclCoinPages, ADetailPageThatSavedIsReloadedHereAndNotWrittenAgain)
{
    open(page.get());
    decideOn(page.get(), SERVICE_TYPE);  // "COMMON": a change of this page
    decideOn(page.get(), DETAIL);
    run(0);
    TCL_COIN_DETAIL_SETTING_MENU* detail = &page->GetDetailMenu();
    // One coin setting with multipliers of 1 and no adder is also one of the simple rates, so byte
    // 38 returns to 1 and the coin page can name the rate.
    decideOn(detail, COINS);  // 2 coins per credit, multipliers 1, no adder
    decideOn(detail, DETAIL_EXIT);
    run(0);
    std::vector<std::string> lines = takeTrace();
    EXPECT_TRUE(contains(lines, "TCL_COIN_DETAIL_SETTING_MENU::OnExit save setting"));
    EXPECT_TRUE(contains(lines, "TCL_COIN_ASSIGNMENTS_MENU::OnCoExit changed setting"));
    AM_SYSDATAwH_CREDIT stored = storedCredit();
    EXPECT_EQ(byteOf(stored, 43), 2);
    EXPECT_EQ(byteOf(stored, 38), 1) << "a preset rate is simple again";
    EXPECT_EQ(byteOf(stored, 39), 0);
    EXPECT_EQ(byteOf(stored, 36), 0) << "the detail page stored this page's change too";
    EXPECT_EQ(row(8), "    2 COIN(S) COUNT AS 1 CREDIT(S)");
    EXPECT_EQ(row(10), "    2 COIN(S) COUNT AS 1 CREDIT(S)");

    // The mark goes in after the detail page's save, so any further write by the coin page would
    // remove it.
    markStored();
    decideOn(page.get(), COIN_EXIT);
    run(0);
    EXPECT_FALSE(contains(takeTrace(), "TCL_COIN_ASSIGNMENTS_MENU::OnExit save setting"));
    EXPECT_TRUE(storedMarked()) << "leaving the coin page wrote nothing more";

    // A bonus adder makes the rate a detail setting.
    open(page.get());
    decideOn(page.get(), DETAIL);
    run(0);
    // The first press takes the adder from 0 to 2. No simple rate has an adder, so byte 38 becomes
    // 0 and both chutes read as a detail setting.
    decideOn(detail, BONUS);
    decideOn(detail, DETAIL_EXIT);
    run(0);
    EXPECT_EQ(byteOf(storedCredit(), 38), 0);
    EXPECT_EQ(byteOf(storedCredit(), 42), 2);
    EXPECT_EQ(row(8), "    DETAIL SETTING");
    EXPECT_EQ(row(10), "    DETAIL SETTING");
}

TEST_F(TclCoinPages, LeavingAnyPageWithoutChangesLeavesTheStoredRecord)
{
    struct Case {
        const char* name;
        TCL_MENU* menu;
        int exit;
        const char* trace;
    } cases[] = {
        {"coin", page.get(), COIN_EXIT, "TCL_COIN_ASSIGNMENTS_MENU::OnExit save setting"},
        {"detail", &page->GetDetailMenu(), DETAIL_EXIT, "TCL_COIN_DETAIL_SETTING_MENU::OnExit save setting"},
        {"game cost", &page->GetGameCostMenu(), 8, "TCL_GAME_COST_SETTING_MENU::OnExit save setting"},
    };
    // Each page is opened directly, without going through the coin page. The trace is emptied
    // after opening, so only lines from leaving are searched. Position 8 on the cost page is EXIT,
    // after its eight costs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.menu);
        markStored();
        takeTrace();
        decideOn(c.menu, c.exit);
        run(0);
        ASSERT_EQ(driver.test.GetMenuCount(), 0);
        EXPECT_FALSE(contains(takeTrace(), c.trace));
        EXPECT_TRUE(storedMarked());
        bundle->m_creditConfig.Load();
    }
}

class TclGameCostPage : public TclCoinPages {
protected:
    // The "GBID" element with the given names of costs 1 to 8 (null: no
    // element, an empty list: an empty element).
    void writeNames(const std::vector<std::string>* names)
    {
        std::filesystem::create_directories(sysroot.file("tmp/tarqboot"));
        std::string path = vhSysPath("/tmp/tarqboot/tarqboot");
        // The file is deleted and made anew, so no element from an earlier call survives. With
        // null names it stays without the element.
        amChunkDataDeleteFile(path.c_str());
        ASSERT_EQ(amChunkDataCreateFile(path.c_str()), 0);
        if (!names)
            return;
        std::vector<uint8_t> element;
        if (!names->empty()) {
            // The element has 256 bytes ahead of the names and then eight slots of 32 bytes. The
            // third name starts at 256 + 2 * 32 = 320.
            element.assign(512, 0);
            // The filler is visible text, so a reader starting at the wrong offset would show it
            // as a name.
            memset(element.data(), 'x', 256);  // the first 256 bytes are not names
            // Short names end in the zero bytes already there, while a name of 32 bytes fills its
            // slot and has no terminator.
            for (size_t k = 0; k < names->size(); k++)
                memcpy(element.data() + 256 + 32 * k, (*names)[k].data(), std::min<size_t>((*names)[k].size(), 32));
        }
        ASSERT_EQ(amChunkDataSet(path.c_str(), "GBID", element.data(), (uint32_t)element.size()), 0);
    }
    std::vector<std::string> costLines()
    {
        std::vector<std::string> out;
        // Leaves only the cost lines by dropping the two titles, the EXIT item and the key help. A
        // cost name containing EXIT or SELECT would be dropped as well, so the test names avoid
        // both words.
        for (const std::string& s : shown())
            if (s != "COIN ASSIGNMENTS" && s != "GAME COST SETTING" && s.find("EXIT") == std::string::npos &&
                s.find("SELECT") == std::string::npos)
                out.push_back(s);
        return out;
    }
    TCL_GAME_COST_SETTING_MENU* costs() { return &page->GetGameCostMenu(); }
};

TEST_F(TclGameCostPage, TestOnACostStepsItAndLeavingStoresTheCosts)
{
    // Costs 1 to 8 lie in bytes 44 to 51. Cost 1 starts at the top value 9 to show the wrap to 1,
    // and cost 8 goes from 4 to 5.
    storeCredit({{44, 9}, {51, 4}});
    open(costs());
    EXPECT_TRUE(contains(takeTrace(), "TCL_GAME_COST_SETTING_MENU::OnEnter"));
    EXPECT_EQ(costLines().size(), 8u);
    EXPECT_TRUE(hasText("  9 CREDIT(S) AS COST1"));
    decideOn(costs(), 0);
    EXPECT_TRUE(hasText("->1 CREDIT(S) AS COST1"));
    decideOn(costs(), 7);
    decideOn(costs(), 8);
    run(0);
    std::vector<std::string> lines = takeTrace();
    EXPECT_TRUE(contains(lines, "TCL_GAME_COST_SETTING_MENU::OnExit save setting"));
    AM_SYSDATAwH_CREDIT stored = storedCredit();
    const uint8_t expected[8] = {1, 1, 1, 1, 1, 1, 1, 5};
    EXPECT_EQ(memcmp(reinterpret_cast<uint8_t*>(&stored) + 44, expected, 8), 0);
    EXPECT_EQ(byteOf(*bundle->m_creditConfig.GetRecord(), 51), 5) << "the bundle's buffer took the change";
}

TEST_F(TclGameCostPage, CostNamesComeFromTheGbidElement)
{
    storeCredit({{46, 3}});
    const std::string full(32, 'N');
    // The empty third name hides its cost. The 32 byte name is followed directly by "SIX", so
    // reading past the slot would show. The last name has a percent sign to prove that names are
    // drawn as text and not used as a format.
    std::vector<std::string> named = {"ONE", "TWO", "", "FOUR", full, "SIX", "SEVEN", "100%d"};
    writeNames(&named);
    open(costs());
    std::vector<std::string> lines = costLines();
    EXPECT_EQ(lines, (std::vector<std::string>{"  1 ONE", "  1 TWO", "  1 FOUR", "  1 " + full, "  1 SIX",
                                               "  1 SEVEN", "  1 100%d"}))
        << "the third is hidden, a full name stops at its 32 bytes";
    // With cost 3 hidden, position 2 is cost 4 and EXIT moves up from 8 to 7.
    decideOn(costs(), 2);
    EXPECT_TRUE(hasText("->2 FOUR")) << "the hidden cost takes no cursor";
    decideOn(costs(), 7);
    run(0);

    // Once named, the third cost reappears with its stored 3, so hiding it had not changed its
    // value.
    named[2] = "EASY";
    writeNames(&named);
    open(costs());
    EXPECT_TRUE(hasText("  3 EASY"));
    EXPECT_EQ(costLines().size(), 8u);
    decideOn(costs(), 8);
    run(0);

    // A missing element and an empty one both fall back to the numbered default names.
    for (bool present : {false, true}) {
        std::vector<std::string> none;
        writeNames(present ? &none : nullptr);
        open(costs());
        lines = costLines();
        ASSERT_EQ(lines.size(), 8u) << (present ? "empty element" : "no element");
        // Cost 3 still has its stored 3 and cost 4 the 2 saved earlier in this test; the others
        // are 1.
        for (int k = 0; k < 8; k++)
            EXPECT_EQ(lines[k], "  " + std::to_string(k == 2 ? 3 : k == 3 ? 2 : 1) + " CREDIT(S) AS COST" + std::to_string(k + 1));
        decideOn(costs(), 8);
        run(0);
    }
}

}  // namespace
