// The game assignment page over the settings store (life limits, the export
// region's language lines, the store written on leaving) and the backup data
// clear page over the credit service, the backup record and the store's
// bookkeeping and rankings; and what both pages stored after a restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "testmode/pages/tcl_bup_clear_menu.h"
#include "testmode/pages/tcl_coin_assignments_menu.h"
#include "testmode/pages/tcl_gameasg_menu.h"
#include "tests/testmode/tcl_pages_fixture.h"

namespace {

// Cursor positions of the game assignment page outside region 2, and in it.
enum { DIFFICULTY, INITIAL, MAX, ADVERTISE, EXIT_NO_LANG };
// Where the two language lines are shown they take positions 4 and 5, so EXIT is no longer at 4.
// The tests leave through cursor -1 instead, which works with or without these lines.
enum { LANGUAGE = 4, TITLE = 5 };

// Opens the page on a freshly booted store. The tests compare three views of a setting: the text
// drawn, the value in memory, and the record read back by stored().
class TclGameAssignments : public tcltest::PagesTest {
protected:
    void TearDown() override
    {
        page.reset();
        PagesTest::TearDown();
    }
    // Boots with the settings bytes given (written to the store's image).
    void start(uint8_t region, std::initializer_list<std::pair<int, uint8_t>> bytes = {}, int haveJvs = 1)
    {
        boot(region);
        // The offsets index the raw settings: 13 difficulty, 14 initial life, 15 maximum life, 18
        // advertise sound, 19 language, 20 title language. Only memory changes here, so the stored
        // record keeps its old bytes until the page is left.
        for (const auto& b : bytes)
            reinterpret_cast<uint8_t*>(pConfigMgr->settings)[b.first] = b.second;
        bHaveJvs = haveJvs;
        page.reset(new TCL_GAMEASG_MENU);
        open(page.get());
    }
    void decide(int k)
    {
        page->SetCursor(k);
        test();
    }
    // The further idle frame lets the menu root drop the page, after which no menu may remain. The
    // same page object can then be opened again, as several tests do.
    void leave()
    {
        page->SetCursor(-1);
        test();
        run(0);
        ASSERT_EQ(driver.test.GetMenuCount(), 0);
    }
    // Reads the record anew through the backup library instead of looking at the settings in
    // memory. The buffer is zeroed first, so a failed read yields defined bytes along with the
    // failed expectation.
    static ConfigSettingsData stored()
    {
        ConfigSettingsData s;
        memset(&s, 0, sizeof s);
        EXPECT_EQ(amBackupRecordReadDup_(pConfigMgr->settingsRecord, &s), 0);
        return s;
    }
    std::unique_ptr<TCL_GAMEASG_MENU> page;
};

TEST_F(TclGameAssignments, InitialLifeIsHeldWithinTheMaximumLifeAndFive)
{
    // An initial life of 5 over a maximum of 3 is out of range; opening the page must already pull
    // it down to 3.
    start(0, {{14, 5}, {15, 3}});
    EXPECT_TRUE(hasText("  INITIAL LIFE           3"));
    EXPECT_TRUE(hasText("  MAX LIFE               3"));
    IzPrintCapture capture;
    leave();
    EXPECT_EQ(pConfigMgr->settings->lifeInitial, 3);
    EXPECT_EQ(stored().lifeInitial, 3) << "the page ran the settings writer";
    EXPECT_NE(capture.text().find("SAVE PARAM"), std::string::npos);

    open(page.get());
    // Four presses take the maximum from 3 to 7, above the fixed limit of 5 for the initial life.
    for (int i = 0; i < 4; i++)
        decide(MAX);
    EXPECT_TRUE(hasText("->MAX LIFE               7"));
    std::vector<int> initial;
    for (int i = 0; i < 3; i++) {
        decide(INITIAL);
        initial.push_back(page->GetValue(TCL_GAMEASG_MENU::INITIAL_LIFE));
    }
    // From 3 the presses give 4, 5 and then 1: the limit is the smaller of the maximum life and 5.
    EXPECT_EQ(initial, (std::vector<int>{4, 5, 1})) << "5 is the limit, not 7";
    decide(INITIAL);
    decide(INITIAL);
    decide(INITIAL);
    EXPECT_EQ(page->GetValue(TCL_GAMEASG_MENU::INITIAL_LIFE), 4);

    for (int i = 0; i < 2; i++)
        decide(MAX);
    EXPECT_EQ(page->GetValue(TCL_GAMEASG_MENU::MAX_LIFE), 9);
    page->SetCursor(MAX);
    // One raw frame in place of test(), so that the state between two ticks can be seen: the
    // maximum is already 1 while the initial life is still 4.
    run(TCL_RAW_TEST);
    EXPECT_EQ(page->GetValue(TCL_GAMEASG_MENU::MAX_LIFE), 1) << "9 wraps to 1";
    EXPECT_EQ(page->GetValue(TCL_GAMEASG_MENU::INITIAL_LIFE), 4) << "pulled down on the next tick";
    run(0);
    EXPECT_EQ(page->GetValue(TCL_GAMEASG_MENU::INITIAL_LIFE), 1);
    EXPECT_TRUE(hasText("  INITIAL LIFE           1"));
    leave();
    EXPECT_EQ(stored().lifeMax, 1);
    EXPECT_EQ(stored().lifeInitial, 1);
}

TEST_F(TclGameAssignments, LeavingWritesEveryByteEvenUnchangedAndRunsTheWriter)
{
    // Difficulty and both lives are set only in memory and never touched on the page, so finding
    // them stored shows that leaving writes more than the line that was changed.
    start(0, {{13, 3}, {14, 2}, {15, 6}, {18, 4}});
    EXPECT_TRUE(hasText("GAME DIFFICULTY           HARD    "));
    EXPECT_TRUE(hasText("ADVERTISE SOUND            OFF "));
    // The stored copy differs from the store's image until the page leaves.
    EXPECT_NE(stored().difficulty, 3);
    // ADVERTISE SOUND stands at 4, drawn as OFF, and one press wraps it to 0, drawn as NORMAL.
    decide(ADVERTISE);
    EXPECT_TRUE(hasText("->ADVERTISE SOUND          NORMAL"));
    IzPrintCapture capture;
    leave();
    ConfigSettingsData s = stored();
    EXPECT_EQ(s.difficulty, 3);
    EXPECT_EQ(s.lifeInitial, 2);
    EXPECT_EQ(s.lifeMax, 6);
    EXPECT_EQ(s.adverSound, 0);
    EXPECT_EQ(pConfigMgr->settingsDirty, 0);
    EXPECT_NE(capture.text().find("SAVE PARAM"), std::string::npos);
}

TEST_F(TclGameAssignments, LanguageLinesExistOnlyInTheExportRegionWithJvs)
{
    struct Case {
        const char* name;
        uint8_t region;
        int haveJvs;
    } cases[] = {{"region 0", 0, 1}, {"region 1", 1, 1}, {"region 2 without JVS", 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With the language lines hidden, the page must write 7 and 6 back as they are, without
        // forcing them to one of the values 0 to 2 that the next test uses.
        start(c.region, {{19, 7}, {20, 6}}, c.haveJvs);
        EXPECT_FALSE(hasText("LANGUAGE"));
        EXPECT_FALSE(hasText("TITLE   "));
        page->SetCursor(ADVERTISE);
        run(0);
        service();
        EXPECT_TRUE(hasText("->EXIT")) << "SERVICE goes from ADVERTISE SOUND to EXIT";
        leave();
        EXPECT_EQ(stored().language, 7);
        EXPECT_EQ(stored().titleLanguage, 6);
        bHaveJvs = 1;
        page.reset();
        shutDown();
    }
}

TEST_F(TclGameAssignments, ChineseInTheExportRegionHidesTheTitleLine)
{
    // A language of 1 is drawn as ENGLISH and 2 as CHINESE; a title of 0 is drawn as JAPANESE. The
    // three visits store language 2, then language 1 with title 1, then title 0.
    start(2, {{19, 1}, {20, 0}});
    EXPECT_TRUE(hasText("  LANGUAGE                ENGLISH "));
    EXPECT_TRUE(hasText("  TITLE                   JAPANESE "));
    decide(LANGUAGE);
    EXPECT_TRUE(hasText("->LANGUAGE                CHINESE "));
    EXPECT_FALSE(hasText("TITLE   "));
    service();
    EXPECT_TRUE(hasText("->EXIT")) << "the hidden title takes no cursor";
    leave();
    EXPECT_EQ(stored().language, 2);

    open(page.get());
    EXPECT_TRUE(hasText("  LANGUAGE                CHINESE "));
    EXPECT_FALSE(hasText("TITLE   "));
    // The title was JAPANESE before CHINESE was chosen, yet it comes back as ENGLISH: passing
    // through CHINESE does not keep the earlier title.
    decide(LANGUAGE);
    EXPECT_TRUE(hasText("  TITLE                   ENGLISH ")) << "a Chinese title reads as English";
    leave();
    EXPECT_EQ(stored().language, 1);
    EXPECT_EQ(stored().titleLanguage, 1) << "as shown";

    open(page.get());
    decide(TITLE);
    EXPECT_TRUE(hasText("->TITLE                   JAPANESE "));
    leave();
    EXPECT_EQ(stored().titleLanguage, 0);
}

TEST_F(TclGameAssignments, TheGuideSitsLowerOnAllButTheNarrowWideScreen)
{
    for (int aspect : {1, 4}) {
        start(0);
        pConfigMgr->aspectClass = aspect;
        run(0);
        const tcltest::DrawCall* guide = text("SELECT WITH SERVICE BUTTON AND PRESS TEST BUTTON");
        ASSERT_NE(guide, nullptr);
        EXPECT_EQ(guide->at.y, aspect == 4 ? 22 : 28);
        const tcltest::DrawCall* difficulty = text("GAME DIFFICULTY");
        ASSERT_NE(difficulty, nullptr);
        EXPECT_EQ(difficulty->at.x, 28 + 13);
        leave();
        page.reset();
        shutDown();
    }
}

// Fills the credit service, the backup record and the store with data before the page opens, so
// that a clear which misses one of them leaves something to find. creditsBefore is the reference
// for the moments when nothing may have changed yet.
class TclBackupClear : public tcltest::PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        boot(0);
        // Credits, coins and bookkeeping worth clearing.
        amCreditAddCoin(0, 3);
        amCreditBookAddCoin(0, 3, 3);
        amCreditAddService(1, 1);
        ASSERT_EQ(amCreditLoadData(creditsBefore), 0);
        // Without a credit on either player, the later checks for zero credits would pass even if
        // nothing were cleared.
        ASSERT_GT(creditsBefore[0].credit + creditsBefore[1].credit, 0);
        pConfigMgr->SetBookWin1st(0, 5);
        pConfigMgr->bookkeeping->playsEnded = 12;
        tagRANKDATA entry = {99999, {1, 2, 3, 0}, 1};
        pConfigMgr->SetRankData(0, &entry);
        // playsEnded was written directly, so the flags are raised by hand, and ExecServer then
        // handles the pending data before the page opens.
        pConfigMgr->bookkeepingDirty = pConfigMgr->rankingsDirty = 1;
        pConfigMgr->ExecServer();
        bundle->m_backupInfo.Load();
        open(&page);
    }
    // A text that was not drawn gives -1, so a row comparison fails with a plain number instead of
    // going through a null pointer.
    int rowOf(const std::string& part) const
    {
        const tcltest::DrawCall* c = text(part);
        return c ? c->at.y : -1;
    }
    void expectCreditsKept()
    {
        AM_CREDIT_DATA now[AM_CREDIT_PLAYERS] = {};
        ASSERT_EQ(amCreditLoadData(now), 0);
        EXPECT_EQ(memcmp(now, creditsBefore, sizeof now), 0);
    }
    // The stored per-player data are the live ones, with no credit left.
    static void expectStoredCleared(const AM_SYSDATAwH_BACKUP& stored)
    {
        AM_CREDIT_DATA live[AM_CREDIT_PLAYERS] = {};
        ASSERT_EQ(amCreditLoadData(live), 0);
        int players = amCreditInfo.config[AM_CREDIT_CFG_PLAYERS];
        ASSERT_EQ(players, 2);
        EXPECT_EQ(memcmp(stored.credit, live, players * sizeof live[0]), 0) << "byte 12 on";
        for (int p = 0; p < AM_CREDIT_PLAYERS; p++) {
            EXPECT_EQ(stored.credit[p][0], 0) << "credits of player " << p;
            EXPECT_EQ(stored.credit[p][1], 0) << "coin remainder of player " << p;
            EXPECT_EQ(stored.credit[p][4], 0) << "service count of player " << p;
        }
        const uint32_t zeros[16] = {};
        EXPECT_EQ(memcmp(stored.bookkeeping, zeros, sizeof zeros), 0) << "byte 32 on";
    }
    AM_CREDIT_DATA creditsBefore[AM_CREDIT_PLAYERS] = {};
    TCL_BUP_CLEAR_MENU page;
};

TEST_F(TclBackupClear, NoIsChosenFirstAndLeavesWithNothingChanged)
{
    EXPECT_TRUE(hasText("->NO (CANCEL)"));
    EXPECT_TRUE(hasText("  YES (CLEAR)"));
    EXPECT_EQ(rowOf("SELECT WITH SERVICE BUTTON"), 26);
    EXPECT_EQ(rowOf("AND PRESS TEST BUTTON"), 27);
    EXPECT_FALSE(hasText("COMPLETED"));
    AM_SYSDATAwH_BACKUP before = storedBackup();
    test();
    EXPECT_EQ(run(0), 0) << "the page left";
    AM_SYSDATAwH_BACKUP after = storedBackup();
    EXPECT_EQ(memcmp(&before, &after, sizeof before), 0);
    expectCreditsKept();
    EXPECT_EQ(pConfigMgr->bookkeeping->playsEnded, 12u);

    pConfigMgr->aspectClass = 4;
    open(&page);
    EXPECT_EQ(rowOf("SELECT WITH SERVICE BUTTON"), 20);
    EXPECT_EQ(rowOf("AND PRESS TEST BUTTON"), 21);
}

TEST_F(TclBackupClear, YesClearsOnceOnTheNextTickThenTestLeaves)
{
    service();
    EXPECT_TRUE(hasText("->YES (CLEAR)"));
    IzPrintCapture capture;
    // One frame with TEST down only takes the decision; the clear waits for the following tick.
    // Both halves are checked, so the frames are run one at a time.
    run(TCL_RAW_TEST);
    expectCreditsKept();
    EXPECT_FALSE(page.GetDone()) << "nothing cleared on the deciding tick";
    run(0);
    EXPECT_TRUE(page.GetDone());
    for (int p = 0; p < AM_CREDIT_PLAYERS; p++) {
        EXPECT_EQ(amCreditInfo.data[p].credit, 0) << "player " << p;
        EXPECT_EQ(amCreditInfo.data[p].serviceCount, 0) << "player " << p;
    }
    for (int w = 0; w < AM_CREDIT_BOOK_WORDS; w++)
        EXPECT_EQ(amCreditInfo.bookkeeping[w], 0u) << "word " << w;
    expectStoredCleared(storedBackup());
    EXPECT_EQ(amCreditIsModified(1), 0);
    EXPECT_EQ(amCreditIsModified(2), 0);
    EXPECT_NE(capture.text().find("Backup Cleared"), std::string::npos);

    CConfigMgr defaults;
    EXPECT_EQ(memcmp((uint8_t*)pConfigMgr->bookkeeping + 20, (uint8_t*)defaults.bookkeeping + 20,
                     sizeof(ConfigBookkeepingData) - 20),
              0)
        << "bookkeeping back to the defaults (the operating time restarts)";
    EXPECT_EQ(memcmp(pConfigMgr->rankings->solo, defaults.rankings->solo, sizeof defaults.rankings->solo), 0);
    // The page resets the store's copies in memory and leaves both flags raised, so they are still
    // to be written. The restart test runs ExecServer for this before it reboots.
    EXPECT_EQ(pConfigMgr->bookkeepingDirty, 1);
    EXPECT_EQ(pConfigMgr->rankingsDirty, 1);

    EXPECT_EQ(rowOf("COMPLETED"), 12);
    EXPECT_EQ(text("COMPLETED")->align, TCL_TEXT_ALIGN_CENTER2);
    EXPECT_TRUE(hasText("PRESS TEST BUTTON TO EXIT"));
    EXPECT_FALSE(hasText("YES (CLEAR)"));
    EXPECT_FALSE(hasText("SELECT WITH SERVICE BUTTON"));
    int cursor = page.GetCursor();
    // Three is an odd number, so a cursor still going round the two choices could not end where it
    // began.
    service(3);
    EXPECT_EQ(page.GetCursor(), cursor) << "SERVICE no longer moves the cursor";

    // Coins added after the clear show whether the TEST that leaves also clears a second time: a
    // credit of 2 must remain.
    amCreditAddCoin(0, 2);
    run(TCL_RAW_TEST);
    EXPECT_EQ(run(0), 0) << "the next TEST leaves";
    EXPECT_EQ(amCreditInfo.data[0].credit, 2) << "cleared once only";
    size_t clears = 0;
    for (size_t at = capture.text().find("Backup Cleared"); at != std::string::npos;
         at = capture.text().find("Backup Cleared", at + 1))
        clears++;
    EXPECT_EQ(clears, 1u);

    open(&page);
    EXPECT_TRUE(hasText("->NO (CANCEL)")) << "a new visit asks again";
    EXPECT_FALSE(hasText("COMPLETED"));
}

// What the pages stored is what a powered-on-again cabinet reads.
class TclPagesRestart : public tcltest::PagesTest {};

// Works through three pages on one boot, each storing a different part, and checks them all after
// the reboot. The backup clear comes last and must leave the coin assignment and the difficulty
// alone.
TEST_F(TclPagesRestart, CreditsSettingsClearedCountersAndDefaultsSurviveARestart)
{
    boot(0);
    amCreditAddCoin(0, 4);
    amCreditBookAddCoin(0, 4, 4);
    ASSERT_GT(amCreditInfo.data[0].credit, 0);
    pConfigMgr->bookkeeping->playsEnded = 30;
    pConfigMgr->bookkeepingDirty = 1;
    pConfigMgr->ExecServer();

    // The constructor runs inside captureStdout so that what it prints joins the trace; the
    // pointer lets the page outlive the lambda.
    std::unique_ptr<TCL_COIN_ASSIGNMENTS_MENU> made;
    trace += tcltest::captureStdout([&] { made.reset(new TCL_COIN_ASSIGNMENTS_MENU); });
    TCL_COIN_ASSIGNMENTS_MENU& coins = *made;
    open(&coins);
    coins.SetCursor(2);
    test();  // 2 coins per credit
    coins.SetCursor(-1);
    test();
    run(0);

    TCL_GAMEASG_MENU assignments;
    open(&assignments);
    assignments.SetCursor(0);
    test();  // difficulty + 1
    assignments.SetCursor(-1);
    test();
    run(0);
    uint8_t difficulty = pConfigMgr->settings->difficulty;

    TCL_BUP_CLEAR_MENU clear;
    open(&clear);
    // SERVICE moves to YES, the first TEST decides and clears, the second leaves, and the idle
    // frame lets the root drop the page.
    service();
    test();
    test();
    run(0);
    ASSERT_EQ(driver.test.GetMenuCount(), 0);
    // Moves the fixture's clock on by 3000000 microseconds, three seconds, and then gives
    // ExecServer its turn to write the cleared bookkeeping and rankings. If they stayed in memory
    // only, playsEnded could come back as 30.
    tcltest::fixtureNowUs() += 3000000;
    pConfigMgr->ExecServer();

    reboot(0);
    AM_SYSDATAwH_CREDIT c = storedCredit();
    EXPECT_EQ(reinterpret_cast<uint8_t*>(&c)[43], 2);
    EXPECT_EQ(pConfigMgr->settings->difficulty, difficulty);
    EXPECT_EQ(pConfigMgr->GetDifficulty(), difficulty);
    AM_SYSDATAwH_BACKUP b = storedBackup();
    const uint32_t zeros[16] = {};
    EXPECT_EQ(memcmp(b.bookkeeping, zeros, sizeof zeros), 0) << "the zeroed coin counters";
    for (int p = 0; p < AM_CREDIT_PLAYERS; p++)
        EXPECT_EQ(b.credit[p][0], 0) << "no credits stored for player " << p;
    EXPECT_EQ(amCreditInfo.data[0].credit, 0) << "the credit service restarted from them";
    CConfigMgr defaults;
    EXPECT_EQ(pConfigMgr->bookkeeping->playsEnded, 0u);
    EXPECT_EQ(memcmp(pConfigMgr->rankings->solo, defaults.rankings->solo, sizeof defaults.rankings->solo), 0);
}

}  // namespace
