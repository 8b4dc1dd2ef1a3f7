// The storage information page over fixture boot-program files and a test
// storage object (the product registers none): the delayed check, the game
// title, id, type and installed images, the UNINSTALL confirmation; and the
// storage's erase operations against the fixture system folder, the
// simulated backup memory and a release volume kept in a file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cabinet/platform/am_chunk_data.h"
#include "cabinet/platform/am_disk.h"
#include "cabinet/platform/am_misc.h"
#include "testmode/pages/tcl_storage_information_menu.h"
#include "tests/cabinet/disk_image_writer.h"
#include "tests/testmode/tcl_pages_fixture.h"

namespace {

// A storage whose abilities a test sets and whose calls it counts.
class TestStorage : public TCL_STORAGE {
public:
    // Counts the request and returns whatever the test chose. Nothing is erased, so a title or
    // record written by the test is still there after a successful uninstall.
    bool uninstall() override
    {
        uninstalls++;
        return uninstallSucceeds;
    }
    bool canUninstall() const override { return uninstallable; }
    bool canGetInformation() const override { return informative; }
    // The page's check asks this question, so the count stands for the number of checks made. The
    // counter is mutable because the method is const.
    bool canBootApplication() const override
    {
        checks++;
        return bootable;
    }
    // By default the storage can report and boot but does not allow an uninstall by itself. A test
    // that needs UNINSTALL enabled sets uninstallable or writes an image record.
    bool uninstallSucceeds = true, uninstallable = false, informative = true, bootable = true;
    int uninstalls = 0;
    mutable int checks = 0;
};

// The page's clock, moved by the tests.
int64_t& clockUs()
{
    // The value outlives a single test, so SetUp puts it back to the same start.
    static int64_t now;
    return now;
}
void readClock(struct timeval* tv)
{
    // Splits the microsecond count into whole seconds and the rest: 1000499999 becomes 1000 s and
    // 499999 us.
    tv->tv_sec = (time_t)(clockUs() / 1000000);
    tv->tv_usec = (suseconds_t)(clockUs() % 1000000);
}

bool contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::vector<std::string> commandLines()
{
    // Joins each logged argument list with single spaces, so {"umount", "-r", "/mnt/disk0"}
    // compares as "umount -r /mnt/disk0". The order of the log is kept.
    std::vector<std::string> out;
    for (const auto& argv : vhSysProcessLog()) {
        std::string line;
        for (const std::string& a : argv)
            line += (line.empty() ? "" : " ") + a;
        out.push_back(line);
    }
    return out;
}

class TclStorage : public tcltest::PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        // Boots before the hand-moved clock is installed. That clock stands still between steps,
        // and the platform library's waits need one that advances.
        boot(0);
        clockUs() = 1000000000;
        amTimerSetClock(readClock);
        std::filesystem::create_directories(sysroot.file("tmp/tarqboot"));
    }
    void TearDown() override
    {
        // The static pointer may refer to this fixture's own storage member, so it is cleared
        // before that member goes. The stepping clock comes back before the base class shuts the
        // platform library down.
        TCL_STORAGE::m_this = nullptr;
        page.reset();
        amTimerSetClock(&testenv::SteppingClock::read);
        PagesTest::TearDown();
    }
    std::string chunkFile() const { return vhSysPath(TCL_STORAGE_CHUNK_FILE); }
    // The "GBID" element with the title at byte 96 (null: no element).
    void writeTitle(const char* title)
    {
        // Starting from a newly created file drops the element of an earlier call. A null title
        // therefore leaves a valid file without the element, not a missing file.
        amChunkDataDeleteFile(chunkFile().c_str());
        ASSERT_EQ(amChunkDataCreateFile(chunkFile().c_str()), 0);
        if (!title)
            return;
        std::vector<uint8_t> element(512, 0);
        // The 'x' bytes before the title would show up in the drawn line if it were read from a
        // wrong offset. The zeros behind it end the string, which holds for titles of up to 415
        // characters (512 - 96 - 1).
        memset(element.data(), 'x', 96);
        memcpy(element.data() + 96, title, strlen(title));
        ASSERT_EQ(amChunkDataSet(chunkFile().c_str(), "GBID", element.data(), (uint32_t)element.size()), 0);
    }
    // File n describes image n in four lines: the date, a line the page does not show, the version
    // and the game id.
    void writeRecord(int n, const std::string& text) { sysroot.write("tmp/tarqboot/" + std::to_string(n), text); }
    void setBoot(const char* id, uint8_t model)
    {
        // Copies exactly four bytes, so id must have at least four characters. openBundle clears
        // the other records but leaves bootRecord alone, which is why the values set here reach
        // the new bundle.
        memcpy(bootRecord.gameId, id, 4);
        bootRecord.model = model;
        closeBundle();
        openBundle();
    }
    void enter()
    {
        // An existing page object is reused, so a second call in the same test is a second visit
        // to the same page. A test that wants a new object resets page first. The clock does not
        // move during the frames that open() runs.
        if (!page)
            page.reset(new TCL_STORAGE_INFORMATION_MENU);
        open(page.get());
    }
    // Frames with the clock moved by the step before each.
    void wait(int64_t us)
    {
        // The clock moves before the frame, so the frame already sees the new time.
        clockUs() += us;
        run(0);
    }
    // Entered and checked.
    void enterChecked()
    {
        enter();
        // 600 ms is past the half second the page waits before its check, so one frame is enough.
        wait(600000);
    }
    // The game title's line, below the title block.
    const tcltest::DrawCall* titleLine() const
    {
        // Row 4 identifies the title whatever its text is. The result is null when nothing was
        // drawn there, so callers assert it before use where that is in question.
        for (const tcltest::DrawCall& c : driver.draw.calls)
            if (c.kind == tcltest::DrawCall::TEXT_CELL && c.at.y == 4)
                return &c;
        return nullptr;
    }
    bool hasLine(const std::string& line) const
    {
        // Compares whole lines, unlike hasText, which also accepts a part of a line.
        std::vector<std::string> lines = shown();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    std::vector<std::string> images() const
    {
        // An image line is recognised by the ')' after its one-digit number, as in "0)  ABCD:12.00
        // 2007/07/20".
        std::vector<std::string> out;
        for (const std::string& s : shown())
            if (s.size() > 2 && s[1] == ')')
                out.push_back(s);
        return out;
    }
    TestStorage storage;
    std::unique_ptr<TCL_STORAGE_INFORMATION_MENU> page;
};

TEST_F(TclStorage, WithoutAStorageObjectThePageKeepsChecking)
{
    // Title, image record and game id are all present, so the page stays at CHECKING only because
    // no storage object is registered.
    writeTitle("RACING");
    writeRecord(0, "2007/07/20\nx\n18\nABCD\n");
    setBoot("ABCD", 1);
    enter();
    EXPECT_TRUE(contains(takeTrace(), "TCL_STORAGE_INFORMATION_MENU::OnEnter"));
    for (int i = 0; i < 5; i++) {
        wait(1000000);
        ASSERT_NE(titleLine(), nullptr);
        // The text field keeps the tab characters that enclose a blinking part, so a steady title
        // would compare unequal.
        EXPECT_EQ(titleLine()->text, "\tCHECKING\t") << "blinking";
        EXPECT_TRUE(hasText("  GAME ID              "));
        EXPECT_TRUE(hasText("  PROGRAM TYPE           "));
        ASSERT_NE(text("UNINSTALL"), nullptr);
        EXPECT_EQ(text("UNINSTALL")->colour, TCL_COLOR_GREY);
        EXPECT_TRUE(images().empty());
    }
}

TEST_F(TclStorage, TheCheckRunsOnceHalfASecondAfterEntryAndAgainOnTheNextVisit)
{
    writeTitle("RACING");
    TCL_STORAGE::m_this = &storage;
    enter();
    // The clock stood still during entry, so this is 499999 us after it, one microsecond short of
    // the delay. The next step reaches exactly 500000.
    wait(499999);
    EXPECT_EQ(storage.checks, 0);
    EXPECT_EQ(titleLine()->text, "\tCHECKING\t");
    wait(1);
    EXPECT_EQ(storage.checks, 1);
    EXPECT_EQ(titleLine()->text, "RACING");
    for (int i = 0; i < 5; i++)
        wait(1000000);
    EXPECT_EQ(storage.checks, 1) << "once per visit";

    // Cursor -1 is EXIT, so TEST leaves the page. The extra frame lets the driver drop it from its
    // list.
    page->SetCursor(-1);
    test();
    run(0);
    ASSERT_EQ(driver.test.GetMenuCount(), 0);
    enter();
    EXPECT_EQ(storage.checks, 1) << "not before half a second on the new visit";
    wait(500000);
    EXPECT_EQ(storage.checks, 2);

    // A storage that cannot report keeps the page checking.
    page->SetCursor(-1);
    test();
    run(0);
    // canGetInformation is asked before canBootApplication, so the check count stays at 2 although
    // the delay has long passed.
    storage.informative = false;
    page.reset();
    enter();
    for (int i = 0; i < 5; i++)
        wait(1000000);
    EXPECT_EQ(storage.checks, 2);
    EXPECT_EQ(titleLine()->text, "\tCHECKING\t");
}

TEST_F(TclStorage, TitleIdTypeAndInstalledImagesFromTheFixtures)
{
    TCL_STORAGE::m_this = &storage;
    struct Case {
        const char* name;
        const char* title;  // null: no element
        bool bootable;
        uint8_t model;
        std::vector<std::string> records;  // "" for a missing one
        bool uninstallable;
        std::string shownTitle;
        bool titleGrey;
        const char* type;
        std::vector<std::string> images;
        // UNINSTALL is enabled by either of two things: a listed image, as in the first case where
        // the storage itself says no, or canUninstall, as in the third case with no images.
        bool uninstallEnabled;
    } cases[] = {
        {"client with two images", "RACING DELUXE", true, 0,
         {"2007/07/20\nanything\n18\nABCDE\n", "2007/07/20\n\n18\nABCDE\n", "", "2008/01/02\nx\n1\nLATE\n"}, false,
         "RACING DELUXE", false, "  PROGRAM TYPE     CLIENT", {"0)  ABCD:12.00  2007/07/20", "1)  ABCD:12.01  2007/07/20"},
         true},
        {"server that cannot boot", "RACING DELUXE", false, 1, {"7/7/7\nx\n1\nSHRT\n", "2007/07/20\nx\n18\nABCD\n"},
         false, "RACING DELUXE", true, "  PROGRAM TYPE     SERVER", {}, false},
        {"no element", nullptr, true, 2, {}, true, "GAME PROGRAM NOT READY", true, "  PROGRAM TYPE     02", {},
         true},
        {"empty element", "", true, 0, {"2007/07/20\nx\n\nABCD\n"}, false, "GAME PROGRAM NOT READY", true,
         "  PROGRAM TYPE     CLIENT", {}, false},
    };
    // In the first case version 18 is shown in hexadecimal as 12, the file number follows as .00
    // and .01, and "ABCDE" is cut to four characters. Record 3 is not listed because record 2 is
    // missing. In the second case record 0 is malformed, and the valid record 1 behind it is not
    // listed either. The last case has an empty version line.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty title stands for an element that exists with length zero, which differs from
        // the null case where the file has no such element.
        if (c.title && !c.title[0]) {
            writeTitle(nullptr);
            ASSERT_EQ(amChunkDataSet(chunkFile().c_str(), "GBID", nullptr, 0), 0);
        } else {
            writeTitle(c.title);
        }
        // Records left by the previous case would fill gaps that this case relies on.
        for (int n = 0; n < 10; n++)
            std::filesystem::remove(sysroot.file("tmp/tarqboot/" + std::to_string(n)));
        for (size_t n = 0; n < c.records.size(); n++)
            if (!c.records[n].empty())
                writeRecord((int)n, c.records[n]);
        setBoot("ABCD", c.model);
        storage.bootable = c.bootable;
        storage.uninstallable = c.uninstallable;
        page.reset();
        enterChecked();
        ASSERT_NE(titleLine(), nullptr);
        EXPECT_EQ(titleLine()->shown, c.shownTitle);
        EXPECT_EQ(titleLine()->colour, c.titleGrey ? TCL_COLOR_GREY : TCL_COLOR_WHITE);
        EXPECT_TRUE(hasText("  GAME ID          ABCD"));
        EXPECT_TRUE(hasText(c.type)) << c.type;
        EXPECT_EQ(images(), c.images);
        ASSERT_NE(text("UNINSTALL"), nullptr);
        EXPECT_EQ(text("UNINSTALL")->colour, c.uninstallEnabled ? TCL_COLOR_WHITE : TCL_COLOR_GREY);
        // Leaves the page before the next round destroys the object, so the driver no longer holds
        // it by then.
        page->SetCursor(-1);
        test();
        run(0);
    }
}

TEST_F(TclStorage, TheConfirmationAsksTheStorageOnlyOnYes)
{
    TCL_STORAGE::m_this = &storage;
    writeTitle("RACING");
    storage.uninstallable = true;
    storage.uninstallSucceeds = false;
    enterChecked();
    service();  // from EXIT round to UNINSTALL
    EXPECT_TRUE(hasText("->UNINSTALL"));
    test();
    EXPECT_TRUE(hasText("->UNINSTALL YES NO"));
    // The mark is drawn as its own line of 30 columns between two tabs. In "->UNINSTALL YES NO"
    // the word NO stands in columns 16 and 17, and the leading tab moves that to indexes 17 and
    // 18. YES in columns 12 to 14 becomes 13 to 15 below.
    std::string noMark = "\t" + std::string(30, ' ') + "\t";
    noMark[17] = noMark[18] = '_';
    const tcltest::DrawCall* mark = text("__");
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->text, noMark) << "the mark under NO";
    EXPECT_EQ(mark->option, (unsigned)TCL_DRAW_OPTION_LOWER);
    test();
    EXPECT_TRUE(hasText("->UNINSTALL"));
    EXPECT_FALSE(hasText("YES NO")) << "NO closed it";
    EXPECT_EQ(storage.uninstalls, 0);

    // Opening the question again puts the mark back under NO, so a single SERVICE press reaches
    // YES.
    test();
    service();
    std::string yesMark = "\t" + std::string(30, ' ') + "\t";
    yesMark[13] = yesMark[14] = yesMark[15] = '_';
    ASSERT_NE(text("___"), nullptr);
    EXPECT_EQ(text("___")->text, yesMark) << "SERVICE moved the mark under YES";
    test();
    EXPECT_EQ(storage.uninstalls, 1);
    EXPECT_TRUE(hasText("->UNINSTALL YES NO")) << "a refused uninstall keeps the question open";
    EXPECT_TRUE(hasLine("  EXIT"));
}

TEST_F(TclStorage, AnUninstallBlinksThenStaysAndTheNextVisitStartsAfresh)
{
    TCL_STORAGE::m_this = &storage;
    writeTitle("RACING");
    // The storage does not allow an uninstall by itself here, so this image record is what enables
    // the item.
    writeRecord(0, "2007/07/20\nx\n18\nABCD\n");
    enterChecked();
    service();
    test();
    service();
    test();
    EXPECT_EQ(storage.uninstalls, 1);
    ASSERT_NE(text("UNINSTALLED"), nullptr);
    EXPECT_EQ(text("UNINSTALLED")->text, "->\tUNINSTALLED\t");
    EXPECT_FALSE(hasLine("  EXIT"));
    EXPECT_TRUE(hasText("PRESS TEST TO EXIT"));
    // The release frame inside test() was the first tick after the decision, and 178 more make
    // 179. The single frame below is the 180th.
    driver.frames(178);  // 179 ticks after the deciding one
    EXPECT_EQ(text("UNINSTALLED")->text, "->\tUNINSTALLED\t");
    run(0);
    EXPECT_EQ(text("UNINSTALLED")->text, "->UNINSTALLED") << "steady 180 ticks after the uninstall";
    // SERVICE has no effect once the uninstall is done, and only TEST leaves the page.
    service(2);
    EXPECT_EQ(driver.test.GetMenuCount(), 1);
    takeTrace();
    test();
    run(0);
    EXPECT_EQ(driver.test.GetMenuCount(), 0);
    std::vector<std::string> lines = takeTrace();
    EXPECT_TRUE(contains(lines, "TCL_STORAGE_INFORMATION_MENU::OnExit"));
    EXPECT_TRUE(contains(lines, "TCL_STORAGE_INFORMATION_MENU::OnExit Uninstalled"));

    // The same page object is entered again, so everything checked here must have been reset on
    // entry. The test storage erased nothing, which is why the title and the enabled item return
    // after the delay.
    enter();
    EXPECT_EQ(titleLine()->text, "\tCHECKING\t");
    EXPECT_TRUE(hasText("  GAME ID              "));
    EXPECT_TRUE(hasText("->EXIT"));
    EXPECT_TRUE(hasText("SELECT WITH SERVICE AND PRESS TEST"));
    ASSERT_NE(text("UNINSTALL"), nullptr);
    EXPECT_EQ(text("UNINSTALL")->shown, "  UNINSTALL");
    EXPECT_EQ(text("UNINSTALL")->colour, TCL_COLOR_GREY);
    wait(500000);
    EXPECT_EQ(titleLine()->text, "RACING");
    EXPECT_EQ(text("UNINSTALL")->colour, TCL_COLOR_WHITE);
}

TEST_F(TclStorage, UnmountReleasesOnlyTheMountedImages)
{
    std::filesystem::create_directories(sysroot.file("mnt/disk0"));
    // Empties the command log, so each comparison sees the commands of one unmount() alone.
    vhSysReset();
    storage.unmount();
    EXPECT_EQ(commandLines(), (std::vector<std::string>{"umount -r /mnt/disk0", "losetup -d /dev/loop/0"}));
    std::filesystem::create_directories(sysroot.file("mnt/disk7"));
    vhSysReset();
    // With two mount folders present the higher number is released first, and each umount comes
    // before the losetup of its loop device.
    storage.unmount();
    EXPECT_EQ(commandLines(), (std::vector<std::string>{"umount -r /mnt/disk7", "losetup -d /dev/loop/7",
                                                        "umount -r /mnt/disk0", "losetup -d /dev/loop/0"}));
}

TEST_F(TclStorage, EraseSectorsDeletesTheReleaseImageOfTheSimulatedDevice)
{
    // Without a device file the call returns 0. The rfind at position 0 tests that the output
    // begins with the error text.
    std::string out = tcltest::captureStdout([&] { EXPECT_EQ(storage.eraseSectors(), 0); });
    EXPECT_EQ(out.rfind("ERROR: amDiskDstVolumeOpen: ", 0), 0u) << out;

    std::filesystem::create_directories(sysroot.file("dev"));
    std::string device = sysroot.file("dev/hdb3");
    int fd = ::open(device.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    testenv::TestImage image;
    uint32_t end = testenv::writeImage(fd, 0, image);
    // The device goes on 64 bytes past the end of the image.
    testenv::padTo(fd, end + 64);
    close(fd);
    out = tcltest::captureStdout([&] { EXPECT_EQ(storage.eraseSectors(), 1); });
    EXPECT_EQ(out.find("INFO"), std::string::npos);
    std::string bytes;
    ASSERT_TRUE(testenv::readFile(device, &bytes));
    EXPECT_EQ(bytes.substr(0, 2048), std::string(2048, '\0')) << "the boot id is cleared";

    // The first call cleared the boot id, so no image is found now. That still counts as success
    // and returns 1.
    out = tcltest::captureStdout([&] { EXPECT_EQ(storage.eraseSectors(), 1); });
    EXPECT_EQ(out, "INFO: No release image fount on destination device\n");
}

TEST_F(TclStorage, EraseBackupRecordZeroesBothCopiesOfTheBootIdRecord)
{
    amTimerSetClock(&testenv::SteppingClock::read);  // the platform library's waits need a running clock
    AM_SYSDATAwH_BOOTIDCRC record;
    // A non-zero fill makes any byte that the erase leaves behind visible.
    memset(&record, 0x6B, sizeof record);
    ASSERT_EQ(amBackupRecordWriteDup(&record, amSysDataRecord_BootIdCrc), 0);
    EXPECT_EQ(storage.eraseBackupRecord(), 0);
    // Powering on again makes the reads below come from the stored state, not from anything the
    // running library holds.
    reboot(0);
    // Each copy is read by itself, so one that was not zeroed cannot hide behind the other. The
    // buffer is filled again first, so a read that delivers nothing cannot pass for zeros.
    for (int copy = 0; copy < 2; copy++) {
        AM_SYSDATAwH_BOOTIDCRC stored;
        memset(&stored, 0x6B, sizeof stored);
        ASSERT_EQ(amBackupRecordRead(&amSysDataRecord_BootIdCrc[copy], &stored), 0) << "copy " << copy;
        const uint8_t zeros[44] = {};
        EXPECT_EQ(stored.zero, 0u);
        EXPECT_EQ(memcmp(stored.value, zeros, sizeof stored.value), 0) << "copy " << copy;
    }
}

TEST_F(TclStorage, ClearDirectoryDeletesFilesAndLinksButNotFoldersOrLinkTargets)
{
    namespace fs = std::filesystem;
    sysroot.write("mnt/fdc/work/a.bin", "a");
    sysroot.write("mnt/fdc/work/sub/kept.bin", "k");
    sysroot.write("outside/target.bin", "t");
    fs::create_symlink(sysroot.file("outside/target.bin"), sysroot.file("mnt/fdc/work/link"));
    storage.clearDirectory("/mnt/fdc/work");
    EXPECT_FALSE(fs::exists(sysroot.file("mnt/fdc/work/a.bin")));
    // is_symlink looks at the link itself, whereas exists would follow it and answer for the
    // target.
    EXPECT_FALSE(fs::is_symlink(sysroot.file("mnt/fdc/work/link")));
    EXPECT_TRUE(fs::exists(sysroot.file("outside/target.bin")));
    EXPECT_TRUE(fs::exists(sysroot.file("mnt/fdc/work/sub/kept.bin")));
    // A missing folder must be tolerated, and the check below shows that the neighbouring folder
    // is untouched.
    storage.clearDirectory("/mnt/fdc/missing");
    EXPECT_TRUE(fs::exists(sysroot.file("mnt/fdc/work/sub")));
}

// Whether the delivery folders still held their files when the service was
// stopped.
bool g_filesAtStop = false;
// The process hook receives only the argument list, so the root path goes in and the result comes
// out through globals.
std::string g_root;
void noteStop(const std::vector<std::string>& argv)
{
    if (!argv.empty() && argv[0] == "gfetcherd")
        g_filesAtStop = std::filesystem::exists(g_root + "/mnt/fdc/deliver/d.bin");
}

TEST_F(TclStorage, EraseDeliveryDataStopsAnInstalledServiceThenClearsItsFolders)
{
    const char* folders[] = {"deliver", "dvd", "net", "work"};
    // The uninstalled round has to come first, because the service script written in the second
    // round is not removed again.
    for (bool installed : {false, true}) {
        SCOPED_TRACE(installed ? "installed" : "not installed");
        for (const char* f : folders)
            sysroot.write(std::string("mnt/fdc/") + f + "/" + f[0] + ".bin", "x");
        if (installed)
            sysroot.write("etc/init.d/gfetcherd", "#!/bin/sh\n");
        vhSysReset();
        g_root = sysroot.path();
        g_filesAtStop = false;
        vhSysSetProcessHook(noteStop);
        storage.eraseDeliveryData();
        vhSysSetProcessHook(nullptr);
        EXPECT_EQ(commandLines(), installed ? std::vector<std::string>{"gfetcherd stop"} : std::vector<std::string>{});
        // Without the service the hook never sees its command and the flag stays false, so one
        // comparison serves both rounds.
        EXPECT_EQ(g_filesAtStop, installed) << "stopped before the folders were cleared";
        for (const char* f : folders)
            EXPECT_FALSE(std::filesystem::exists(sysroot.file(std::string("mnt/fdc/") + f + "/" + f[0] + ".bin")))
                << f;
    }
}

TEST_F(TclStorage, EraseChunkDataLeavesNoGameForTheNextVisit)
{
    writeTitle("RACING");
    std::string testmode = vhSysPath(TCL_STORAGE_TESTMODE_FILE);
    ASSERT_EQ(amChunkDataCreateFile(testmode.c_str()), 0);
    ASSERT_EQ(amChunkDataSet(testmode.c_str(), "UNIN", "1234", 4), 0);
    for (const char* f : {"gameid", "major", "dipsw"})  // "minor" missing
        sysroot.write(std::string("tmp/tarqboot/") + f, "x");
    // The gap at 3 and 4 checks that erasing goes on to record 5, although the page's listing
    // stops at the first missing number.
    for (int n : {0, 1, 2, 5})
        writeRecord(n, "2007/07/20\nx\n18\nABCD\n");
    EXPECT_EQ(storage.GetChunkErased(), 0);
    storage.eraseChunkData();
    EXPECT_EQ(storage.GetChunkErased(), 1);
    // The size is the buffer's capacity on the way in and the element's length on the way out, so
    // it must be set again before the next read. The element still exists after the erase, with
    // length zero.
    uint32_t size = 512;
    char buffer[512];
    EXPECT_EQ(amChunkDataGet(chunkFile().c_str(), "GBID", buffer, &size), 0);
    EXPECT_EQ(size, 0u);
    size = 512;
    EXPECT_EQ(amChunkDataGet(testmode.c_str(), "UNIN", buffer, &size), 0);
    EXPECT_EQ(size, 0u);
    for (const char* f : {"gameid", "major", "minor", "dipsw", "0", "1", "2", "5"})
        EXPECT_FALSE(std::filesystem::exists(sysroot.file(std::string("tmp/tarqboot/") + f))) << f;

    TCL_STORAGE::m_this = &storage;
    enterChecked();
    EXPECT_EQ(titleLine()->shown, "GAME PROGRAM NOT READY");
    EXPECT_TRUE(images().empty());
}

}  // namespace
