// The bookkeeping pages over the platform library's backup record and the
// settings store's bookkeeping in a test state folder, walked through the
// page chain with TEST, checked through the recording drawing object and
// the trace lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/app/startup.h"
#include "graphics/hy_dprint.h"
#include "graphics/varn/hy_system_varn.h"
#include "testmode/pages/tcl_gmbookkeeping_menu.h"
#include "tests/testmode/tcl_pages_fixture.h"

namespace {

using tcltest::DrawCall;

// Entry i of the per-game bookkeeping arrays belongs to code i: 3 is G04, 4 is G05, 5 is G06 and
// 24, the last, is B03. G21 comes straight after G10, at 10, and P22 after P10, at 21.
const char* const kGameCodes[25] = {"G01", "G02", "G03", "G04", "G05", "G06", "G07", "G08", "G09",
                                    "G10", "G21", "P01", "P02", "P03", "P04", "P05", "P06", "P07",
                                    "P08", "P09", "P10", "P22", "B01", "B02", "B03"};

// The tests walk the chain with TEST and look at the texts of the frame just drawn. Data has to be
// in place before a page is entered, since an open page goes on showing the values it took on
// entry.
class TclBookkeeping : public tcltest::PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        boot();
    }
    // The backup record stored with the eight coin and credit counters and
    // loaded into the bundle, as the test mode finds it on entry.
    void storeCoins(const std::vector<uint32_t>& counters)
    {
        // The record is read first so that only the given counters change and the credits stored
        // per player stay. The order is COIN1 to COIN4, total coins, coin credits, service
        // credits, total credits.
        AM_SYSDATAwH_BACKUP r = storedBackup();
        for (size_t i = 0; i < counters.size(); i++)
            r.bookkeeping[i] = counters[i];
        ASSERT_EQ(amBackupRecordWriteDup(&r, amSysDataRecord_Backup), 0);
        bundle->m_backupInfo.Load();
    }
    // Opens the chain and runs until its first page was entered.
    void openChain()
    {
        run(0);  // the page below learns that the chain closed, if it was open
        // Adding the chain does not draw a page at once: the chain has to be entered before its
        // first page can be, hence several idle frames.
        driver.test.AddMenu(&chain);
        run(0);
        run(0);
        run(0);
    }
    // TEST n times, each time until the next page was entered.
    void next(int n = 1)
    {
        // TEST on the last page closes the chain, so next(11) from page 1 leaves the menu below on
        // top, or null if there is none.
        for (int i = 0; i < n; i++) {
            test();
            run(0);
            run(0);
        }
    }
    TCL_MENU* top() const { return driver.test.GetTopMenu(); }
    // The first text drawn whose shown text begins with prefix; null if none.
    const DrawCall* line(const std::string& prefix) const
    {
        // Matches at the beginning only, so PLAY TIME does not find LONGEST PLAY TIME. The pointer
        // leads into the driver's recording, which each frame clears, so it must not be used after
        // another frame has run.
        for (const DrawCall& c : driver.draw.calls)
            if (c.kind == DrawCall::TEXT_CELL && c.shown.compare(0, prefix.size(), prefix) == 0)
                return &c;
        return nullptr;
    }
    std::string lineText(const std::string& prefix) const
    {
        const DrawCall* c = line(prefix);
        return c ? c->shown : "(missing " + prefix + ")";
    }
    // The numbers of a row after its label.
    std::vector<int> values(const std::string& label) const
    {
        std::vector<int> out;
        const std::string text = lineText(label);
        // The text for a missing row is longer than the label, so this offset stays inside the
        // string in that case too.
        const char* p = text.c_str() + label.size();
        char* end;
        // strtol leaves end at p when it finds no number, which ends the loop. A rest of "4 0 12"
        // gives three values, and a letter stops the reading.
        for (long v = strtol(p, &end, 10); end != p; v = strtol(p, &end, 10)) {
            out.push_back((int)v);
            p = end;
        }
        return out;
    }

    TCL_GMBOOKKEEPING_MENU chain;
};

TEST_F(TclBookkeeping, CreditPageShowsTheCountersInOneColumnAndNeverCoin3Or4)
{
    storeCoins({0, 0, 0, 0, 0, 0, 0, 0});
    openChain();
    ASSERT_EQ(top(), &chain.m_credit);
    EXPECT_EQ(takeTrace()[1], "TCL_GMBOOKKEEPING_CREDIT_MENU::OnEnter");
    EXPECT_EQ(lineText("COIN1"), "COIN1" + std::string(16, ' ') + "0");
    const char* labels[] = {"COIN1", "COIN2", "TOTAL COINS", "COIN CREDITS", "SERVICE CREDITS", "TOTAL CREDITS"};
    const DrawCall* first = line("COIN1");
    ASSERT_NE(first, nullptr);
    for (const char* label : labels) {
        const DrawCall* c = line(label);
        ASSERT_NE(c, nullptr) << label;
        // COIN1 has 5 letters, 16 blanks and one digit, 22 in all. Equal length together with the
        // equal start checked below puts the last digits in one column.
        EXPECT_EQ(c->shown.size(), 22u) << label << ": every number ends in the same column";
        EXPECT_EQ(c->cell.x, first->cell.x) << label;
    }
    EXPECT_EQ(line("COIN CREDITS")->cell.y, line("TOTAL COINS")->cell.y + 2) << "a blank sixth line between";
    EXPECT_EQ(text("BOOKKEEPING        PAGE1/3")->cell.y, 2);
    EXPECT_EQ(text("PRESS TEST BUTTON TO CONTINUE")->cell.y, 28);

    // Counters taken on the next visit: wide ones in full, COIN3 and COIN4 never.
    storeCoins({1234567, 2, 33, 44, 1234569, 7, 8, 15});
    run(0);
    EXPECT_EQ(lineText("COIN1"), "COIN1" + std::string(16, ' ') + "0") << "values are taken on entry";
    next(11);
    ASSERT_EQ(top(), nullptr);
    openChain();
    EXPECT_EQ(lineText("COIN1"), "COIN1           1234567");
    EXPECT_EQ(values("COIN2"), std::vector<int>{2});
    EXPECT_EQ(values("TOTAL COINS"), std::vector<int>{1234569});
    EXPECT_EQ(values("COIN CREDITS"), std::vector<int>{7});
    EXPECT_EQ(values("SERVICE CREDITS"), std::vector<int>{8});
    EXPECT_EQ(values("TOTAL CREDITS"), std::vector<int>{15});
    EXPECT_FALSE(hasText("COIN3"));
    EXPECT_FALSE(hasText("COIN4"));
    // None of the other counters contains 33 or 44, so these digits could only come from the
    // values stored for COIN3 and COIN4.
    EXPECT_FALSE(hasText("33"));
    EXPECT_FALSE(hasText("44"));
}

// Every character a page draws in a frame takes a place in the game's print
// queue, and one that finds the queue full is lost: the largest page of the
// chain, with every count at its widest, must fit the queue the game's
// configuration gives it.
TEST_F(TclBookkeeping, TheLargestPageFitsTheGamesPrintQueue)
{
    HySystemConfigure config;
    SetHySystemConfigure(&config, 640, 480);
    ConfigBookkeepingData* b = pConfigMgr->bookkeeping;
    // All bits set makes the unsigned counters print their greatest number of digits; storeCoins
    // does the same for the coin side.
    memset(b, 0xFF, sizeof *b);
    storeCoins({0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                0xFFFFFFFFu});
    openChain();
    size_t largest = 0;
    int pages = 0;
    // The limit of 20 ends the loop if the chain never closes; the check for 11 pages would then
    // fail.
    for (; top() != nullptr && pages < 20; pages++) {
        size_t characters = 0;
        for (const DrawCall& c : driver.draw.calls)
            if (c.kind == DrawCall::TEXT_CELL || c.kind == DrawCall::TEXT_PIXEL)
                characters += c.shown.size();
        largest = std::max(largest, characters);
        next();
    }
    EXPECT_EQ(pages, 11);
    EXPECT_GT(largest, 0u);
    EXPECT_LE(largest, config.printCharNum) << "characters of the largest page";
}

TEST_F(TclBookkeeping, GamePageFormatsCountsAndTimes)
{
    openChain();
    next();
    ASSERT_EQ(top(), &chain.m_game);
    std::vector<std::string> trace = takeTrace();
    EXPECT_NE(std::find(trace.begin(), trace.end(), "TCL_GMBOOKKEEPING_GAME_MENU::OnEnter"), trace.end());
    EXPECT_NE(lineText("TOTAL TIME").find("0000D 00H 00M 00S"), std::string::npos);
    EXPECT_NE(lineText("PLAY TIME").find("0000D 00H 00M 00S"), std::string::npos);
    EXPECT_NE(lineText("LONGEST PLAY TIME").find("0000M 00S"), std::string::npos);
    EXPECT_NE(lineText("SHORTEST PLAY TIME").find("0000M 00S"), std::string::npos) << "no play ended yet";
    for (const char* label : {"NUMBER OF GAMES", "  FIRST PLAY", "TOTAL TIME", "AVERAGE PLAY TIME"}) {
        const DrawCall* c = line(label);
        ASSERT_NE(c, nullptr) << label;
        EXPECT_EQ(c->shown.size(), 52u) << label;
        EXPECT_LE(c->cell.x + (int)c->shown.size(), 80) << label << " stays on the screen";
    }

    ConfigBookkeepingData* b = pConfigMgr->bookkeeping;
    b->playsEnded = 123456;
    b->paidStarts = 7;
    b->continues = 3;
    // 90061000 ms are 86400 + 3600 + 60 + 1 = 90061 seconds, drawn as 0001D 01H 01M 01S. The
    // further 999 ms in totalPlayTime are cut off, not rounded up.
    b->operatingTime[0] = 90061000;
    b->operatingTime[1] = 0;
    b->totalPlayTime[0] = 90061999;
    b->totalPlayerTime[0] = 3725000 * 2;
    // 3725000 ms are 3725 seconds, drawn as 62 minutes and 5 seconds because this field has no
    // hours. The shortest time, 61500 ms, is cut to 61 seconds and drawn as 0001M 01S.
    b->longestPlayerTime[0] = 3725000;
    b->longestPlayerTime[1] = 0;
    b->shortestPlayerTime[0] = 61500;
    b->shortestPlayerTime[1] = 0;
    run(0);
    EXPECT_EQ(values("NUMBER OF GAMES"), std::vector<int>{0}) << "values are taken on entry";
    // Ten presses from page 2 pass the remaining pages and close the chain; only entering it anew
    // takes the changed values.
    next(10);
    openChain();
    next();
    EXPECT_EQ(values("NUMBER OF GAMES"), std::vector<int>{123456}) << "wider than its field, in full";
    EXPECT_EQ(values("  FIRST PLAY"), std::vector<int>{7});
    EXPECT_NE(lineText("TOTAL TIME").find("0001D 01H 01M 01S"), std::string::npos) << lineText("TOTAL TIME");
    EXPECT_NE(lineText("PLAY TIME").find("0001D 01H 01M 01S"), std::string::npos) << lineText("PLAY TIME");
    EXPECT_NE(lineText("LONGEST PLAY TIME").find("0062M 05S"), std::string::npos);
    EXPECT_NE(lineText("SHORTEST PLAY TIME").find("0001M 01S"), std::string::npos);
}

TEST_F(TclBookkeeping, HistogramCountsPlaysIn30SecondStepsAndOverTenMinutes)
{
    uint32_t* h = pConfigMgr->bookkeeping->playerTimeHistogram;
    // Bin k counts plays of 30 * k to 30 * k + 29 seconds: bin 0 is the first row, and bin 19
    // covers 570 to 599.
    h[0] = 4;
    h[19] = 5;  // 599 seconds
    // The distinct values 20 to 30 add up to 275, so the OVER row is right only if it sums all
    // eleven bins.
    for (int k = 20; k < 31; k++)
        h[k] = k;  // 600 seconds and more
    openChain();
    next(2);
    ASSERT_EQ(top(), &chain.m_hist);
    const DrawCall* heading = text("GAME HISTOGRAM");
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->align, TCL_TEXT_ALIGN_CENTER2);
    EXPECT_EQ(lineText("   0M 00S -    0M 29S"), "   0M 00S -    0M 29S        4");
    EXPECT_EQ(lineText("   0M 30S -    0M 59S"), "   0M 30S -    0M 59S        0");
    EXPECT_EQ(lineText("   9M 30S -    9M 59S"), "   9M 30S -    9M 59S        5");
    int over = 0;
    for (int k = 20; k < 31; k++)
        over += k;
    EXPECT_EQ(values("    OVER      10M 00S"), std::vector<int>{over});
    EXPECT_EQ(line("    OVER")->cell.y, heading->cell.y + 21);
    EXPECT_EQ(line("   0M 00S")->cell.y, heading->cell.y + 1);
    EXPECT_TRUE(hasText("PRESS TEST BUTTON TO EXIT"));
    EXPECT_TRUE(hasText("BOOKKEEPING        PAGE3/3"));
}

// Draws like the recording object and notes the print size of each pixel text.
class SizedDraw : public tcltest::RecordingDraw {
public:
    // The print size is read at the moment of the call, since the page sets it back after its
    // lines. The using line below keeps the cell form of DrawText visible, which this override
    // would otherwise hide.
    int DrawText(int x, int y, unsigned int colour, const char* text) override
    {
        sizes.push_back({HyDPrintGetWidth(), HyDPrintGetHeight()});
        return RecordingDraw::DrawText(x, y, colour, text);
    }
    using RecordingDraw::DrawText;
    std::vector<std::pair<int, int>> sizes;
};

TEST_F(TclBookkeeping, HistogramOnTheWideScreenPrintsSmallerAtPixels)
{
    pConfigMgr->bookkeeping->playerTimeHistogram[1] = 9;
    pConfigMgr->aspectClass = 4;
    chain.m_hist.OnEnter();
    std::vector<DrawCall> calls;
    std::vector<std::pair<int, int>> sizes;
    {
        // Constructing the object makes it the current one, and it is gone at the end of the
        // block, so its calls and sizes are copied out first.
        SizedDraw draw;  // the current drawing object while it lives
        chain.m_hist.OnRender(TCL_LOCATOR(28, 2));
        calls = draw.calls;
        sizes = draw.sizes;
    }
    std::vector<DrawCall> pixels;
    for (const DrawCall& c : calls) {
        if (c.kind == DrawCall::TEXT_PIXEL) {
            pixels.push_back(c);
        } else if (c.kind == DrawCall::TEXT_CELL) {
            EXPECT_EQ(c.shown.find(" - "), std::string::npos) << "no histogram line at a cell: " << c.shown;
        }
    }
    ASSERT_EQ(pixels.size(), 21u);
    for (int i = 0; i < 21; i++) {
        // 37 * 8 * 0.6 = 177.6 is cut to 177, and the first row, 6 * 16 * 0.58 = 55.68, to 55. The
        // casts drop the fraction, so a page that rounded would be one pixel off.
        EXPECT_EQ(pixels[i].x0, (int)(37 * 8 * 0.6)) << i;
        EXPECT_EQ(pixels[i].y0, (int)((6 + i) * 16 * 0.58)) << i;
        EXPECT_EQ(pixels[i].colour, TCL_COLOR_WHITE);
        // 8 * 0.8 = 6.4 and 16 * 0.8 = 12.8 are cut to 6 and 12.
        EXPECT_EQ(sizes[i], std::make_pair(6, 12)) << "0.8 of the 8 x 16 cell";
    }
    EXPECT_EQ(pixels[1].text, "   0M 30S -    0M 59S        9");
    // The print size outlives the page's drawing, so without the reset later texts would come out
    // small as well.
    EXPECT_EQ(HyDPrintGetWidth(), 8) << "full size again";
    EXPECT_EQ(HyDPrintGetHeight(), 16);
    const DrawCall* guide = nullptr;
    for (const DrawCall& c : calls)
        if (c.shown == "PRESS TEST BUTTON TO EXIT")
            guide = &c;
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->cell.y, 22) << "the guide from row 21";
}


TEST_F(TclBookkeeping, MiniGamePagesShowEntries0To24UnderTheirCodes)
{
    CConfigMgr* store = pConfigMgr;
    // Fills 31 entries although only 25 are shown. The inner loop gives entry 0 one win and entry
    // 24 twenty-five; the one loss each from SINGLE1 and SINGLE2 must appear as a sum of 2.
    for (int game = 0; game < 31; game++) {
        // Entry i counts i + 1 first-attempt wins and 2 later losses.
        for (int k = 0; k <= game; k++)
            store->SetBookWin1st(CONFIG_MODE_SINGLE1, game);
        store->SetBookLose2nd(CONFIG_MODE_SINGLE1, game);
        store->SetBookLose2nd(CONFIG_MODE_SINGLE2, game);
    }
    // 777 can be drawn only if a page reads past entry 24.
    for (int game = 25; game < 31; game++)
        store->bookkeeping->single.win2nd[game] = 777;  // never shown
    // Four of these five times are counted: 5.0 in the first column, 5.5 in the second, 61.0 and
    // 1000.0 in the last. 1000.5 is out of range and dropped, as is the lose rate of 100.5 below.
    store->SetBookWinTimeHistogram(CONFIG_MODE_SINGLE1, 3, 5.0f);
    store->SetBookWinTimeHistogram(CONFIG_MODE_SINGLE1, 3, 5.5f);
    store->SetBookWinTimeHistogram(CONFIG_MODE_SINGLE1, 3, 61.0f);
    store->SetBookWinTimeHistogram(CONFIG_MODE_SINGLE1, 3, 1000.0f);
    store->SetBookWinTimeHistogram(CONFIG_MODE_SINGLE1, 3, 1000.5f);
    store->SetBookLoseRateHistogram(CONFIG_MODE_SINGLE1, 4, 100.0f);
    store->SetBookLoseRateHistogram(CONFIG_MODE_SINGLE1, 4, 100.5f);
    // The eight rank columns are four for each player. Counted from 0, rank 1 in SINGLE1 lands in
    // column 1 and rank 3 in SINGLE2 in 4 + 3 = 7; the 0 passed for the other player is not
    // counted.
    store->SetBookRankHistogram(CONFIG_MODE_SINGLE1, 5, 1, 0);
    store->SetBookRankHistogram(CONFIG_MODE_SINGLE2, 5, 0, 3);
    store->SetBookRankHistogram(CONFIG_MODE_SINGLE2, 5, 0, 3);
    for (int k = 0; k < 3; k++)
        store->SetBookWin2nd(CONFIG_MODE_BOTH, 24);  // 3 on the two-player count page only
    // 12.0 seconds belongs in the third time column and a rate of 35.0 in the fourth rate column.
    // With both playing, both ranks count: 2 goes to column 2 and 1 to 4 + 1 = 5.
    store->SetBookWinTimeHistogram(CONFIG_MODE_BOTH, 24, 12.0f);
    store->SetBookLoseRateHistogram(CONFIG_MODE_BOTH, 24, 35.0f);
    store->SetBookRankHistogram(CONFIG_MODE_BOTH, 24, 2, 1);

    openChain();
    next(3);
    ASSERT_EQ(top(), &chain.m_single);
    std::vector<std::string> trace = takeTrace();
    EXPECT_NE(std::find(trace.begin(), trace.end(), "TCL_GMBOOKKEEPING_MINIGAME_SINGLE_MENU::OnEnter"), trace.end());
    for (int i = 0; i < 25; i++) {
        const std::string label = std::string(kGameCodes[i]) + std::string(11, ' ');
        // The columns are first-attempt wins, second-attempt wins, first-attempt losses and
        // second-attempt losses.
        EXPECT_EQ(values(label), (std::vector<int>{i + 1, 0, 0, 2})) << label;
    }
    EXPECT_EQ(values("B03           ")[3], 2) << "player 2's single play counts with player 1's";
    EXPECT_EQ(values("B03           ")[1], 0) << "entry 24 is not two-player entry 24";
    EXPECT_FALSE(hasText("777"));
    EXPECT_FALSE(hasText("G22"));

    next();  // win times
    EXPECT_EQ(values("G04 "), (std::vector<int>{1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}));
    EXPECT_EQ(values("B03 "), std::vector<int>(13, 0));
    next();  // lose rates
    EXPECT_EQ(values("G05 "), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
    next();  // ranks
    EXPECT_EQ(values("G06 "), (std::vector<int>{0, 1, 0, 0, 0, 0, 0, 2}));
    EXPECT_EQ(values("B03 "), std::vector<int>(8, 0));
    EXPECT_FALSE(hasText("777"));

    next();  // two-player counts
    ASSERT_EQ(top(), &chain.m_double);
    EXPECT_EQ(values("B03           "), (std::vector<int>{0, 3, 0, 0}));
    EXPECT_EQ(values("G01           "), (std::vector<int>{0, 0, 0, 0}));
    next();
    EXPECT_EQ(values("B03 "), (std::vector<int>{0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    next();
    EXPECT_EQ(values("B03 "), (std::vector<int>{0, 0, 0, 1, 0, 0, 0, 0, 0, 0}));
    next();
    EXPECT_EQ(values("B03 "), (std::vector<int>{0, 0, 1, 0, 0, 1, 0, 0}));
    EXPECT_EQ(values("G04 "), std::vector<int>(8, 0));
}

TEST_F(TclBookkeeping, MiniGamePagesFitTheScreenWithHeadersOverTheValues)
{
    openChain();
    next(3);
    for (int page = 4; page <= 11; page++, next()) {
        SCOPED_TRACE("page " + std::to_string(page));
        std::vector<int> rows;
        for (const DrawCall& c : driver.draw.cellTexts()) {
            EXPECT_GE(c.cell.x, 0) << c.shown;
            EXPECT_LE(c.cell.x + (int)c.shown.size(), 80) << c.shown;
            EXPECT_GE(c.cell.y, 0) << c.shown;
            EXPECT_LE(c.cell.y, 29) << c.shown;
            rows.push_back(c.cell.y);
        }
        std::sort(rows.begin(), rows.end());
        // After sorting, two equal neighbours mean that two texts share a row.
        EXPECT_EQ(std::adjacent_find(rows.begin(), rows.end()), rows.end()) << "one text per row";
        const DrawCall* first = line("G01");
        const DrawCall* last = line("B03");
        ASSERT_NE(first, nullptr);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->cell.y, first->cell.y + 24);
        EXPECT_EQ(text(page == 11 ? "PRESS TEST BUTTON TO EXIT" : "PRESS TEST BUTTON TO CONTINUE")->cell.y, 29);
        // The header's last column is the rows' last column.
        const DrawCall* header = nullptr;
        // The count, win time, lose rate and rank pages have different headers, each known here by
        // a piece of its last column; the first one found is used.
        for (const char* h : {"2ND-", "61-", "90-", "P2:S"})
            if (!header)
                header = text(h);
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->cell.y, first->cell.y - 1);
        // Trailing blanks would shift the header's end, so they are cut before the right edges are
        // compared.
        const std::string trimmed = header->shown.substr(0, header->shown.find_last_not_of(' ') + 1);
        EXPECT_EQ(header->cell.x + (int)trimmed.size(), first->cell.x + (int)first->shown.size())
            << header->shown << " / " << first->shown;
        EXPECT_TRUE(hasText(page < 8 ? "SINGLE PLAYER" : "2PLAYERS"));
    }
}

TEST_F(TclBookkeeping, ChainWalksElevenPagesWithTestOnlyAndStartsAgainAtPageOne)
{
    // A plain menu below the chain shows where control goes when the chain closes; in the tests
    // without one, no menu is left then.
    TCL_MENU opener;
    driver.test.AddMenu(&opener);
    run(0);
    run(0);
    driver.test.AddMenu(&chain);
    run(0);
    run(0);
    run(0);
    const char* titles[] = {"PAGE1/3", "PAGE2/3", "PAGE3/3", "PAGE4/11", "PAGE5/11", "PAGE6/11",
                            "PAGE7/11", "PAGE8/11", "PAGE9/11", "PAGE10/11", "PAGE11/11"};
    for (int page = 0; page < 11; page++) {
        SCOPED_TRACE(titles[page]);
        EXPECT_TRUE(hasText(std::string("BOOKKEEPING        ") + titles[page]));
        TCL_MENU* shown = top();
        service(3);
        EXPECT_EQ(top(), shown) << "SERVICE does nothing";
        EXPECT_TRUE(hasText(titles[page]));
        next();
    }
    EXPECT_EQ(top(), &opener);
    EXPECT_EQ(driver.test.GetMenuCount(), 1);
    openChain();
    EXPECT_EQ(top(), &chain.m_credit);
    EXPECT_TRUE(hasText("PAGE1/3"));
}

TEST_F(TclBookkeeping, EveryRowShowsZerosAfterABackupClear)
{
    CConfigMgr* store = pConfigMgr;
    for (int game = 0; game < 25; game++) {
        store->SetBookWin1st(CONFIG_MODE_BOTH, game);
        store->SetBookLose1st(CONFIG_MODE_SINGLE1, game);
        store->SetBookWinTimeHistogram(CONFIG_MODE_SINGLE1, game, 20.0f);
        store->SetBookLoseRateHistogram(CONFIG_MODE_BOTH, game, 50.0f);
        store->SetBookRankHistogram(CONFIG_MODE_BOTH, game, 1, 2);
    }
    store->bookkeeping->playsEnded = 9;
    store->bookkeeping->playerTimeHistogram[3] = 9;
    store->ClearUserBackupData();
    openChain();
    next(3);
    for (int page = 4; page <= 11; page++, next()) {
        for (int i = 0; i < 25; i++) {
            // Pages 4 and 8 are the count pages, where 11 blanks follow the code; on the others
            // one blank is enough to find the row.
            const std::string label = std::string(kGameCodes[i]) + (page % 4 == 0 ? std::string(11, ' ') : " ");
            const std::vector<int> v = values(label);
            // A row that is missing could give no values at all, and the count of zeros below
            // would then pass with 0 equal to 0.
            ASSERT_FALSE(v.empty()) << "page " << page << " " << label;
            EXPECT_EQ(std::count(v.begin(), v.end(), 0), (long)v.size()) << "page " << page << " " << label;
        }
    }
    openChain();
    next();
    EXPECT_EQ(values("NUMBER OF GAMES"), std::vector<int>{0});
    next();
    // Bin 3, set to 9 before the clear, is the row from 3 * 30 = 90 to 119 seconds.
    EXPECT_EQ(lineText("   1M 30S"), "   1M 30S -    1M 59S        0");
}

}  // namespace
