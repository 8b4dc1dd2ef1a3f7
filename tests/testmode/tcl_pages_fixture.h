// Test fixture of the test pages that change stored data: the platform
// library and the settings store powered on over a test state folder (the
// simulated EEPROM and backup memory), a fixture system folder, the data
// bundle over buffers of its own loaded from the stored records, and a page
// driver with its recording drawing object. Trace lines on standard output
// and engine prints are collected.
#pragma once
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cabinet/platform/am_credit.h"
#include "cabinet/platform/am_jvs.h"
#include "cabinet/platform/am_sysdata.h"
#include "game/app/app_clock.h"
#include "game/app/config_mgr.h"
#include "game/app/jvs_flags.h"
#include "system/varn/iz_arcade_server.h"
#include "testmode/tcl/tcl_data.h"
#include "tests/common/platform_fixture.h"
#include "tests/common/test_env.h"
#include "tests/system/iz_print_capture.h"
#include "tests/testmode/tcl_fixture.h"
#include "varenholt/sysroot/vh_sysroot.h"

namespace tcltest {

// Runs fn with standard output on a pipe and returns what it wrote.
inline std::string captureStdout(const std::function<void()>& fn)
{
    fflush(stdout);
    int fds[2];
    if (pipe(fds) != 0) {
        fn();
        return "";
    }
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    int saved = dup(1);
    dup2(fds[1], 1);
    fn();
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, (size_t)n);
    close(fds[0]);
    return out;
}

inline IzTimerCount& fixtureNowUs()
{
    static IzTimerCount now;
    return now;
}
inline IzTimerCount fixtureNow() { return fixtureNowUs(); }
inline void fixtureNoSleep(uint32_t) {}

class PagesTest : public testenv::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        amJvsSetSleep(fixtureNoSleep);
        amCreditDebugLevel = 0;
        IzTimerInitialize(nullptr);
        fixtureNowUs() = 50000000;
        AppClockSetSource(fixtureNow, nullptr);
        bHaveJvs = 1;
        bEnableJvs = 0;
        delete pConfigMgr;
        pConfigMgr = nullptr;
        vhSysReset();
        vhSysSetRoot(sysroot.path().c_str());
    }
    void TearDown() override
    {
        closeBundle();
        delete pConfigMgr;
        pConfigMgr = nullptr;
        if (serverRunning)
            captureStdout([] { IzArcadeServerFinish(); });
        serverRunning = false;
        AppClockSetSource(nullptr, nullptr);
        bHaveJvs = 0;
        bEnableJvs = 0;
        amJvsSetSleep(nullptr);
        vhSysReset();
        vhSysSetRoot(nullptr);
        PlatformTest::TearDown();
    }

    // The platform library and the settings store powered on with the
    // cabinet's region byte, and the bundle over freshly loaded records.
    void boot(uint8_t region = 0)
    {
        captureStdout([] {
            IzArcadeServerStart();
            IzArcadeServerInitialize();
        });
        serverRunning = true;
        IzArcadeServerGetSharedContext()->sysStatic.region = region;
        ConfigMgr_Init(640, 480);
        pConfigMgr->DeviceStart();
        openBundle();
    }
    // The bundle, the store and the platform library closed, as at shut-down.
    void shutDown()
    {
        closeBundle();
        delete pConfigMgr;
        pConfigMgr = nullptr;
        captureStdout([] { IzArcadeServerFinish(); });
        serverRunning = false;
    }
    // Everything shut down and powered on again over the same state folder.
    void reboot(uint8_t region = 0)
    {
        shutDown();
        boot(region);
    }
    void openBundle()
    {
        memset(&staticRecord, 0, sizeof staticRecord);
        memset(&networkType, 0, sizeof networkType);
        memset(network, 0, sizeof network);
        memset(&credit, 0, sizeof credit);
        memset(&backup, 0, sizeof backup);
        bundle.reset(new TCL_DATA(&staticRecord, &networkType, &network[0], &network[1], &network[2], &credit,
                                  &backup, &bootRecord));
        bundle->m_staticInfo.Load();
        bundle->m_creditConfig.Load();
        bundle->m_backupInfo.Load();
    }
    void closeBundle() { bundle.reset(); }

    // Pushes the page and runs the frame on which it is drawn and the one
    // on which it is entered.
    void open(TCL_MENU* page)
    {
        driver.test.AddMenu(page);
        run(0);
        run(0);
    }
    // One frame (trace lines collected); the page count.
    int run(unsigned int raw = 0)
    {
        int count = 0;
        trace += captureStdout([&] { count = driver.frame(raw); });
        return count;
    }
    // A button pressed for a frame, then released for a frame.
    int press(unsigned int raw)
    {
        run(raw);
        return run(0);
    }
    int test() { return press(TCL_RAW_TEST); }
    int service(int times = 1)
    {
        int count = 0;
        for (int i = 0; i < times; i++)
            count = press(TCL_RAW_SERVICE);
        return count;
    }
    // The lines traced since the last call.
    std::vector<std::string> takeTrace()
    {
        std::vector<std::string> lines;
        size_t at = 0;
        while (at < trace.size()) {
            size_t end = trace.find('\n', at);
            if (end == std::string::npos)
                end = trace.size();
            lines.push_back(trace.substr(at, end - at));
            at = end + 1;
        }
        trace.clear();
        return lines;
    }
    // The shown texts of the last frame.
    std::vector<std::string> shown() const
    {
        std::vector<std::string> out;
        for (const DrawCall& c : driver.draw.cellTexts())
            out.push_back(c.shown);
        return out;
    }
    bool hasText(const std::string& part) const { return driver.draw.findText(part) != nullptr; }
    const DrawCall* text(const std::string& part) const { return driver.draw.findText(part); }

    // The stored records as a fresh duplicated read finds them.
    static AM_SYSDATAwH_CREDIT storedCredit()
    {
        AM_SYSDATAwH_CREDIT r;
        memset(&r, 0, sizeof r);
        EXPECT_EQ(amBackupRecordReadDup(amSysDataRecord_Credit, &r), 0);
        return r;
    }
    static AM_SYSDATAwH_BACKUP storedBackup()
    {
        AM_SYSDATAwH_BACKUP r;
        memset(&r, 0, sizeof r);
        EXPECT_EQ(amBackupRecordReadDup(amSysDataRecord_Backup, &r), 0);
        return r;
    }
    // The credit record stored with the configuration bytes given as
    // (record offset, value) pairs, and loaded into the bundle.
    void storeCredit(std::initializer_list<std::pair<int, uint8_t>> bytes)
    {
        AM_SYSDATAwH_CREDIT r = storedCredit();
        for (const auto& b : bytes)
            reinterpret_cast<uint8_t*>(&r)[b.first] = b.second;
        ASSERT_EQ(amBackupRecordWriteDup(&r, amSysDataRecord_Credit), 0);
        bundle->m_creditConfig.Load();
    }

    testenv::TempDir sysroot;
    PageDriver driver;
    std::string trace;
    bool serverRunning = false;
    AM_SYSDATAwH_STATIC staticRecord;
    AM_SYSDATAwH_NETWORK_TYPE networkType;
    AM_SYSDATAwH_NETWORK network[3];
    AM_SYSDATAwH_CREDIT credit;
    AM_SYSDATAwH_BACKUP backup;
    AM_SYSDATA_BOOT bootRecord = {};
    std::unique_ptr<TCL_DATA> bundle;
};

}  // namespace tcltest
