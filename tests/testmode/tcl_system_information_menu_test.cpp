// The system information page over a fixture system folder and the stored
// static record: each line from the board's facts, the storage and base-board
// blocks, and the hidden region and model-type edit with its save.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "testmode/pages/tcl_system_information_menu.h"
#include "tests/testmode/tcl_pages_fixture.h"

namespace {

// The base-board facts the query reports, set by a test.
struct BaseBoardFacts {
    // While this is false the query's own results pass through unchanged.
    bool set = false;
    std::string serial, firmware;
    uint32_t sram = 0;
};
BaseBoardFacts& facts()
{
    static BaseBoardFacts f;
    return f;
}
int queryWithFacts(AM_SYSTEMINFO* info)
{
    // The real query runs first, so all other facts still come from the fixture folder. Only the
    // three base-board fields are replaced, and the real query's result is returned.
    int result = amOsinfoGetSystemInformation(info);
    if (facts().set) {
        snprintf(info->baseboardSerial, sizeof info->baseboardSerial, "%s", facts().serial.c_str());
        snprintf(info->baseboardFirmware, sizeof info->baseboardFirmware, "%s", facts().firmware.c_str());
        info->sramSize = facts().sram;
    }
    return result;
}

class TclSystemInformation : public tcltest::PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        // The facts live in a static that outlasts a test, so they are cleared before each one.
        facts() = BaseBoardFacts();
        tclSystemInformationQuery = queryWithFacts;
        sysroot.write("proc/sys/kernel/osrelease", "2.6.18-tarq\n");
        // 1034751 kB divided by 1024 is 1010.5, shown as 1010 MB.
        sysroot.write("proc/meminfo", "MemTotal:      1034751 kB\nMemFree:        500000 kB\n");
        // Shown as "1.05(BUILD 0012)": the first four digits give the version without its leading
        // zero, the last four the build.
        sysroot.write("boot/version", "01050012");
        boot(0);
    }
    void TearDown() override
    {
        page.reset();
        // The hook is a global, so the real query is put back for whatever runs next.
        tclSystemInformationQuery = amOsinfoGetSystemInformation;
        PagesTest::TearDown();
    }
    void enter()
    {
        // Each entry builds a new page, so an edit state or press count cannot carry over from an
        // earlier one.
        page.reset(new TCL_SYSTEM_INFORMATION_MENU);
        open(page.get());
    }
    // The line drawn for a caption, with what follows it.
    std::string line(const std::string& caption) const
    {
        const tcltest::DrawCall* c = text(caption);
        return c ? c->shown : "(not drawn)";
    }
    static AM_SYSDATAwH_STATIC storedStatic()
    {
        // Reads the stored record, not the bundle's staticRecord, so a test can tell a saved
        // change from one made only in memory.
        AM_SYSDATAwH_STATIC r;
        memset(&r, 0, sizeof r);
        EXPECT_EQ(amBackupRecordReadDup(amSysDataRecord_Static, &r), 0);
        return r;
    }
    std::unique_ptr<TCL_SYSTEM_INFORMATION_MENU> page;
};

TEST_F(TclSystemInformation, LinesComeFromTheBoardsFactsAndTheStaticRecord)
{
    struct Case {
        const char* name;
        const char* cpuinfo;  // null: no file
        const char* diskModel;
        const char* lspci;
        const char* lsmod;
        BaseBoardFacts base;
        uint8_t region;
        std::vector<std::string> lines;     // drawn
        std::vector<std::string> notDrawn;  // captions absent
        // An empty list also means that a disk is present, and the STORAGE DEVICE heading is then
        // expected in white.
        std::vector<std::string> grey;      // captions drawn grey
    } cases[] = {
        {"bare board", nullptr, nullptr, "00:00.0 Host bridge\n", "", {}, 3,
         {"  BOOT VERSION   1.05(BUILD 0012)", "  KERNEL VERSION 2.6.18-tarq", "  MEMORY SIZE    1010 MB",
          "  CPU MODEL      UNKNOWN", "  REGION         Unknown", "  STORAGE MODEL  ", "  STORAGE SIZE   ",
          "GRAPHIC BOARD", "SOUND BOARD", "PRESS TEST TO EXIT"},
         {"BASE BOARD", "FIRM VERSION", "BACKUP RAM"},
         {"STORAGE DEVICE", "  STORAGE MODEL", "  STORAGE SIZE"}},
        {"board without its driver", "model name\t: Intel(R) Pentium(R) 4 CPU 3.00GHz\n", "ST380011A\n",
         "02:00.0 PowerPC MPC8272 bridge\n", "snd 1 0\n", {}, 1,
         {"  CPU MODEL      3.00", "  REGION         US", "  STORAGE MODEL  ST380011A", "  STORAGE SIZE   38166 MB",
          "BASE BOARD", "  FIRM VERSION   -.--"},
         {},
         {}},
        {"board with empty facts", "model name\t: Intel(R) Celeron(R) CPU 2.80GHz\n", "ST380011A\n",
         "02:00.0 PowerPC MPC8272 bridge\n", "basebd 12 0\n", {true, "", "", 32768}, 2,
         {"  CPU MODEL      2.80", "  REGION         EX", "  SERIAL NO.     Unknown", "  FIRM VERSION   Unknown",
          "  BACKUP RAM     32 KB"},
         {},
         {}},
        {"board with its facts", "model name\t: AMD Athlon\n", "ST380011A\n", "02:00.0 PowerPC MPC8272 bridge\n",
         "basebd 12 0\n", {true, "A85E-01A00123", "1.07", 0}, 0,
         {"  CPU MODEL      UNKNOWN", "  REGION         JP", "  SERIAL NO.     A85E-01A00123",
          "  FIRM VERSION   1.07", "  BACKUP RAM     Unknown"},
         {},
         {}},
    };
    // The lspci text decides whether the base-board block is drawn, and the lsmod text whether its
    // driver is loaded. Without the driver the firmware shows "-.--"; with it, empty facts show
    // "Unknown". An SRAM size of 32768 gives 32 KB, and 0 gives "Unknown". Region 3 lies outside
    // JP, US and EX.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The files of the previous case are removed first, because a null entry means that the
        // file is absent.
        std::filesystem::remove(sysroot.file("proc/cpuinfo"));
        if (c.cpuinfo)
            sysroot.write("proc/cpuinfo", c.cpuinfo);
        std::filesystem::remove(sysroot.file("proc/ide/hdb/model"));
        std::filesystem::remove(sysroot.file("proc/ide/hdb/capacity"));
        if (c.diskModel) {
            sysroot.write("proc/ide/hdb/model", c.diskModel);
            // The capacity counts 512-byte sectors, 2048 to a megabyte: 78165360 / 2048 is
            // 38166.68, cut to 38166 MB.
            sysroot.write("proc/ide/hdb/capacity", "78165360\n");
        }
        sysroot.write(".tools/lspci", c.lspci);
        sysroot.write(".tools/lsmod", c.lsmod);
        facts() = c.base;
        // The page draws the region from the record in memory, so nothing has to be saved here.
        staticRecord.region = c.region;
        // Drops the lines traced so far, so the first one afterwards belongs to this entry.
        takeTrace();
        enter();
        EXPECT_EQ(takeTrace().front(), "TCL_SYSTEM_INFORMATION_MENU - OnEnter()");
        for (const std::string& l : c.lines)
            EXPECT_TRUE(hasText(l)) << l;
        for (const std::string& l : c.notDrawn)
            EXPECT_FALSE(hasText(l)) << l;
        for (const std::string& l : c.grey) {
            ASSERT_TRUE(hasText(l)) << l;
            EXPECT_EQ(text(l)->colour, TCL_COLOR_GREY) << l;
        }
        if (c.grey.empty()) {
            EXPECT_EQ(text("STORAGE DEVICE")->colour, TCL_COLOR_WHITE);
        } else {
            // The whole text is compared, which shows that nothing follows the caption.
            EXPECT_EQ(text("  STORAGE MODEL")->shown, "  STORAGE MODEL  ") << "blank";
            EXPECT_EQ(text("  STORAGE SIZE")->shown, "  STORAGE SIZE   ") << "blank";
        }
    }
}

TEST_F(TclSystemInformation, NineServicePressesAndTestLeave)
{
    enter();
    // One press below the threshold, so TEST keeps its normal meaning and leaves the page.
    service(TCL_SYSTEM_INFORMATION_EDIT_COUNT - 1);
    test();
    EXPECT_EQ(driver.test.GetMenuCount(), 0);
}

TEST_F(TclSystemInformation, TenServicePressesOpenTheRegionAndModelEditWhichSavesOnTheModel)
{
    staticRecord.region = 0;
    staticRecord.modelType = 4;
    // Stores region 0 and model 4 first, so that the later reads can tell the old values from the
    // edited ones.
    ASSERT_EQ(bundle->m_staticInfo.Save(), 0);
    enter();
    service(TCL_SYSTEM_INFORMATION_EDIT_COUNT);
    test();
    ASSERT_EQ(driver.test.GetMenuCount(), 1) << "TEST opened the edit instead of leaving";
    EXPECT_TRUE(hasText("->REGION         JP"));
    EXPECT_FALSE(hasText("  REGION         JP")) << "the toggle replaces the region line";
    std::vector<std::string> regions;
    for (int i = 0; i < 3; i++) {
        service();
        // The caption with its arrow and padding is 17 characters long, so substr(17) leaves only
        // the value. The model caption below has the same length.
        const tcltest::DrawCall* toggle = text("->REGION         ");
        regions.push_back(toggle ? toggle->shown.substr(17) : "");
    }
    EXPECT_EQ(regions, (std::vector<std::string>{"US", "EX", "JP"}));
    // Three presses went round to JP again, so two more pass US and stop at EX, which is region 2.
    service(2);  // EX
    test();
    EXPECT_EQ(page->GetEditStep(), 1);
    EXPECT_TRUE(hasText("  REGION         EX"));
    EXPECT_TRUE(hasText("->MODEL TYPE     4"));
    EXPECT_FALSE(hasText("  MODEL TYPE     4"));
    EXPECT_EQ(storedStatic().region, 0) << "a confirmed region alone is not saved";

    std::vector<std::string> models;
    // Ten presses run through all the digits, wrapping from 9 to 0, and end on the starting value
    // 4. Three more then give 7.
    for (int i = 0; i < 10; i++) {
        service();
        const tcltest::DrawCall* toggle = text("->MODEL TYPE     ");
        models.push_back(toggle ? toggle->shown.substr(17) : "");
    }
    EXPECT_EQ(models, (std::vector<std::string>{"5", "6", "7", "8", "9", "0", "1", "2", "3", "4"}));
    service(3);  // 7
    test();
    EXPECT_FALSE(page->IsEditing());
    EXPECT_EQ(driver.test.GetMenuCount(), 1);
    EXPECT_TRUE(hasText("  REGION         EX"));
    EXPECT_TRUE(hasText("  MODEL TYPE     7"));
    // With the edit closed no line carries the cursor any more.
    EXPECT_FALSE(hasText("->"));
    AM_SYSDATAwH_STATIC stored = storedStatic();
    EXPECT_EQ(stored.region, 2);
    EXPECT_EQ(stored.modelType, 7);
    test();
    EXPECT_EQ(driver.test.GetMenuCount(), 0) << "the next TEST leaves";

    // Reading again after a restart over the same state folder shows that the save reached the
    // stored state.
    reboot(0);
    stored = storedStatic();
    EXPECT_EQ(stored.region, 2) << "a fresh platform library reads both";
    EXPECT_EQ(stored.modelType, 7);
}

TEST_F(TclSystemInformation, ARegionConfirmedWithoutTheModelStepIsNotSaved)
{
    staticRecord.region = 1;
    ASSERT_EQ(bundle->m_staticInfo.Save(), 0);
    enter();
    service(TCL_SYSTEM_INFORMATION_EDIT_COUNT + 2);  // more than ten also opens it
    test();
    ASSERT_TRUE(page->IsEditing());
    service();
    // This TEST confirms the region and moves on to the model step, which the test never
    // completes. The save belongs to that step.
    test();
    EXPECT_EQ(staticRecord.region, 2) << "already in the record in memory";
    page.reset();
    // The restart clears the record in memory and loads the stored one, so the unsaved region 2
    // gives way to 1.
    reboot(0);
    EXPECT_EQ(storedStatic().region, 1);
    EXPECT_EQ(staticRecord.region, 1) << "the bundle loaded the stored record";
}

}  // namespace
