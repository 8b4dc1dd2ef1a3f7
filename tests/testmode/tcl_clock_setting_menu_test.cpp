// The clock page against the system layer's clock: each step's recorded
// "date -s" with the day correction, the repeat while TEST is held, the date
// line, and the hardware-clock copy on leaving.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "testmode/tcl/tcl_clock_setting_menu.h"
#include "tests/common/test_env.h"
#include "tests/testmode/tcl_fixture.h"
#include "varenholt/sysroot/vh_sysroot.h"

namespace {

// mktime wants the year counted from 1900 and months from 0, so 2026/1 goes in as 126 and 0. Both
// the clock's start and the expected result pass through here, so the two sides of a comparison
// share one conversion.
time_t localTime(int year, int month, int day, int hour, int minute, int second)
{
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return mktime(&t);
}

// Picks the runs of one tool out of the system layer's process log, in the order they were
// started, with each argument list joined by single blanks. Filtering by the first argument lets
// "date" and "hwclock" runs be checked apart.
std::vector<std::string> commands(const char* tool)
{
    std::vector<std::string> out;
    for (const auto& argv : vhSysProcessLog()) {
        if (argv.empty() || argv[0] != tool)
            continue;
        std::string line = argv[0];
        for (size_t i = 1; i < argv.size(); i++)
            line += " " + argv[i];
        out.push_back(line);
    }
    return out;
}

// The items in cursor order: YEAR 0 to SECOND 5, then EXIT.
enum { YEAR, MONTH, DAY, HOUR, MINUTE, SECOND, EXIT };

class TclClockSetting : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The value is copied into a string because setenv may invalidate the pointer getenv
        // returned. The flag keeps an unset TZ apart from an empty one, so TearDown can restore
        // either.
        const char* tz = getenv("TZ");
        savedTz_ = tz ? tz : "";
        hadTz_ = tz != nullptr;
        // A zone without daylight saving makes every wall time map to exactly one time_t. It has
        // to be in force before a test calls localTime.
        setenv("TZ", "UTC0", 1);
        tzset();
        vhSysReset();
        vhSysSetRoot(root.path().c_str());
        page = std::make_unique<TCL_CLOCK_SETTING_MENU>();
        driver.test.AddMenu(page.get());
    }
    void TearDown() override
    {
        // The page's destructor copies the time to the hardware clock, so it must run while the
        // simulated system folder is still set.
        page.reset();
        vhSysReset();
        vhSysSetRoot(nullptr);
        if (hadTz_)
            setenv("TZ", savedTz_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // Starts at the time, with the cursor on the item, and decides once.
    void step(int item)
    {
        // Released, pressed, released: each call gives one fresh press, so calling it twice in a
        // row makes two steps and not one long hold.
        page->SetCursor(item);
        driver.frame(0);
        driver.frame(TCL_RAW_TEST);
        driver.frame(0);
    }
    testenv::TempDir root;
    tcltest::PageDriver driver;
    std::unique_ptr<TCL_CLOCK_SETTING_MENU> page;
    std::string savedTz_;
    bool hadTz_ = false;
};

// A day past the end of the new month becomes the 1st, not the month's last day: 31 January plus a
// month gives 1 February. Fields wrap without a carry, so December goes to January of the same
// year and 23 o'clock to 0 on the same day. SECOND does not count up but goes to 0, and YEAR runs
// from 2000 to 2037.
TEST_F(TclClockSetting, EachStepSetsTheClockWithTheDayCorrected)
{
    struct Case {
        int start[6];
        int item;
        std::vector<std::string> dates;  // after each step
    } cases[] = {
        {{2026, 1, 31, 10, 20, 30}, MONTH, {"2026.2.1-10:20:30"}},
        {{2024, 2, 28, 10, 20, 30}, DAY, {"2024.2.29-10:20:30", "2024.2.1-10:20:30"}},
        {{2026, 4, 30, 10, 20, 30}, DAY, {"2026.4.1-10:20:30"}},
        {{2026, 12, 31, 10, 20, 30}, MONTH, {"2026.1.31-10:20:30"}},
        {{2026, 3, 10, 23, 20, 30}, HOUR, {"2026.3.10-0:20:30"}},
        {{2026, 3, 10, 12, 59, 30}, MINUTE, {"2026.3.10-12:0:30"}},
        {{2026, 3, 10, 12, 20, 45}, SECOND, {"2026.3.10-12:20:0", "2026.3.10-12:20:0"}},
        {{2037, 6, 1, 10, 20, 30}, YEAR, {"2000.6.1-10:20:30"}},
        {{2036, 6, 1, 10, 20, 30}, YEAR, {"2037.6.1-10:20:30"}},
    };
    for (const Case& c : cases) {
        // The reset empties the process log, so the comparison below sees only the commands of
        // this case.
        vhSysReset();
        vhSysHoldTime(localTime(c.start[0], c.start[1], c.start[2], c.start[3], c.start[4], c.start[5]));
        for (size_t i = 0; i < c.dates.size(); i++)
            step(c.item);
        std::vector<std::string> expected;
        for (const std::string& d : c.dates)
            expected.push_back("date -s " + d);
        EXPECT_EQ(commands("date"), expected) << c.start[0] << "/" << c.start[1] << "/" << c.start[2];
        int y, mo, d, h, mi, s;
        // The last command's text is parsed back into numbers to show that the simulated clock
        // really took the time, not only that the command was logged.
        ASSERT_EQ(sscanf(c.dates.back().c_str(), "%d.%d.%d-%d:%d:%d", &y, &mo, &d, &h, &mi, &s), 6);
        EXPECT_EQ(vhSysTime(), localTime(y, mo, d, h, mi, s)) << "the system clock moved, not the host's";
    }
}

TEST_F(TclClockSetting, HoldingTestOnHourStepsAtThePressAfterSixtyTicksAndEverySixth)
{
    vhSysHoldTime(localTime(2026, 3, 10, 1, 0, 0));
    page->SetCursor(HOUR);
    driver.frame(0);
    // The 80 held ticks cover the press, the first repeat at 60 and three more at six-tick
    // distance; the next would fall on 84. Five steps take the hour from 1 to 6.
    driver.frames(80, TCL_RAW_TEST);
    EXPECT_EQ(commands("date"), (std::vector<std::string>{"date -s 2026.3.10-2:0:0", "date -s 2026.3.10-3:0:0",
                                                          "date -s 2026.3.10-4:0:0", "date -s 2026.3.10-5:0:0",
                                                          "date -s 2026.3.10-6:0:0"}))
        << "held ticks 1, 60, 66, 72 and 78";
}

TEST_F(TclClockSetting, TheDateLineShowsTheClockWithPaddedFields)
{
    vhSysHoldTime(localTime(2026, 1, 5, 9, 7, 3));
    driver.frame(0);
    // Month and day are padded with blanks, the time fields with zeros. In the calendar below,
    // Monday is 1 and the year 2026 is 26, counted from 2000.
    EXPECT_STREQ(page->GetDateLine(), "2026/ 1/ 5(MON) 09:07:03");
    EXPECT_NE(driver.draw.findText("2026/ 1/ 5(MON) 09:07:03"), nullptr);
    EXPECT_NE(driver.draw.findText("->EXIT"), nullptr) << "the cursor starts on EXIT";
    EXPECT_NE(driver.draw.findText("  YEAR"), nullptr) << "the fields show their names only";
    EXPECT_EQ(page->GetCalendar().dayOfWeek, 1);
    EXPECT_EQ(page->GetCalendar().year, 26);
    vhSysSetTime(localTime(2031, 11, 22, 23, 59, 58));
    driver.frame(0);
    EXPECT_STREQ(page->GetDateLine(), "2031/11/22(SAT) 23:59:58");
}

TEST_F(TclClockSetting, LeavingCopiesTheSystemTimeToTheHardwareClockOnce)
{
    vhSysHoldTime(localTime(2026, 1, 5, 9, 7, 3));
    driver.frame(0);
    driver.frame(TCL_RAW_TEST);  // EXIT
    EXPECT_TRUE(commands("hwclock").empty());
    // The copy belongs to leaving, not to the press: the log is still empty after the frame with
    // TEST down and has its entry after this one.
    EXPECT_EQ(driver.frame(0), 0);
    EXPECT_EQ(commands("hwclock"), (std::vector<std::string>{"hwclock --systohc"}));
    EXPECT_TRUE(commands("date").empty());
    page.reset();
    EXPECT_EQ(commands("hwclock").size(), 2u) << "the page's destruction copies once more";
}

}  // namespace
