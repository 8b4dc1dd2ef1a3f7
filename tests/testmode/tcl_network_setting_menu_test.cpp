// The network setting pages over the fixture system layer: the network
// type, the links shown, the MAC text, the DHCP status as the client moves,
// address editing, and what leaving prints, applies and stores.
#include <gtest/gtest.h>

#include "testmode/pages/tcl_network_setting_menu.h"
#include "tests/testmode/tcl_network_fixture.h"

namespace {

using tcltest::ip;

// Drives the network setting pages through entering, key presses and leaving, against a simulated
// system and a backup memory of the test's own. A test fills the live records, calls makeData() so
// the pages' bundle is built over them, and then enters a page. Leaving is where a page prints its
// record, applies a change to the interface and stores it, so leave() returns the printed text for
// the checks. Live records and stored ones are separate, and stored() reads the backup copy.
class TclNetworkSetting : public tcltest::NetworkPageTest {
protected:
    void SetUp() override
    {
        NetworkPageTest::SetUp();
        // The pages look for the basebd module here; with it listed, entering a page clears the
        // changed flag left from an earlier visit.
        file("/proc/modules", "basebd 81920 0 - Live 0xf8a2c000\nusbcore 98304 1 - Live 0xf8960000\n");
    }
    // Fixed addressing on eth0: 192.168.1.10/24 through 192.168.1.1.
    void fixedRecord(AM_SYSDATAwH_NETWORK* r)
    {
        // Clearing the whole record also sets bDhcp to 0, which is what makes the addressing
        // fixed.
        memset(r, 0, sizeof *r);
        r->address = ip(192, 168, 1, 10);
        r->netmask = ip(255, 255, 255, 0);
        r->gateway = ip(192, 168, 1, 1);
        r->primaryDns = ip(192, 168, 1, 2);
        r->secondaryDns = ip(192, 168, 1, 3);
    }
    // Enters page on the driver's root.
    void enter(TCL_MENU* page)
    {
        driver.test.AddMenu(page);
        driver.frame();
    }
    // Leaves the top page; what it printed.
    std::string leave()
    {
        // The capture starts before DeleteMenu so that the text printed on exit is caught, whether
        // it comes from that call or from the frame after it.
        testing::internal::CaptureStdout();
        driver.test.DeleteMenu();
        driver.frame();
        return testing::internal::GetCapturedStdout();
    }
    static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
    static std::vector<std::string> recordLines(const std::string& printed, const char* prefix)
    {
        std::vector<std::string> out;
        for (const std::string& line : lines(printed))
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line);
        return out;
    }
    AM_SYSDATAwH_NETWORK stored(const AM_BACKUP_RECORD* descriptor)
    {
        AM_SYSDATAwH_NETWORK r;
        // EXPECT_EQ doesn't stop the test, so after a failed read the caller gets zeros instead of
        // unset memory.
        memset(&r, 0, sizeof r);
        EXPECT_EQ(amBackupRecordReadDup(descriptor, &r), 0);
        return r;
    }
};

TEST_F(TclNetworkSetting, TheTypeStaysUnlessTestIsPressedOnTheToggle)
{
    for (bool press : {false, true}) {
        // Both passes start from index 1 in the live record and in the backup, so what is kept at
        // the end shows whether this pass saved.
        networkType.networkType = 1;
        amBackupRecordWriteDup(&networkType, amSysDataRecord_NetworkType);
        makeData();
        TCL_NETWORK_SETTING_MENU page;
        enter(&page);
        const tcltest::DrawCall* type = driver.draw.findText("NETWORK TYPE");
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->shown.substr(type->shown.size() - 4), "MAIN") << "an index beyond the list shows its last";
        if (press) {
            page.SetCursor(0);
            driver.press(TCL_RAW_TEST);
            // The press takes the index from 1 to 0. Without it the record keeps 1, although the
            // page shows the last entry of its list.
            EXPECT_EQ(page.GetNetworkType(), 0);
        }
        std::string printed = leave();
        EXPECT_TRUE(has(printed, "TCL_NETWORK_SETTING_MENU::OnExit\n"));
        EXPECT_EQ(has(printed, "TCL_NETWORK_SETTING_MENU::OnExit save setting\n"), press);
        EXPECT_EQ(networkType.networkType, press ? 0u : 1u);
        AM_SYSDATAwH_NETWORK_TYPE kept;
        ASSERT_EQ(amBackupRecordReadDup(amSysDataRecord_NetworkType, &kept), 0);
        EXPECT_EQ(kept.networkType, press ? 0u : 1u) << "saved only after the press";
    }
}

TEST_F(TclNetworkSetting, OnlyWithTheBaseboardModuleDoesEnteringForgetAnEarlierChange)
{
    // The pass with the module has to come first, because the other one deletes /proc/modules.
    for (bool module : {true, false}) {
        if (!module)
            remove("/proc/modules");
        makeData();
        TCL_NETWORK_SETTING_MENU page;
        enter(&page);
        page.SetCursor(0);
        driver.press(TCL_RAW_TEST);
        EXPECT_TRUE(has(leave(), "save setting"));
        // The same page object is entered again without a press, so any "save setting" now comes
        // from the flag it kept from the first visit.
        enter(&page);
        EXPECT_EQ(has(leave(), "save setting"), !module) << "the changed flag kept without the module";
    }
}

TEST_F(TclNetworkSetting, ExtendedIsNeverShownAndDebugOnlyWithEth1)
{
    makeData();
    // An interface once set stays for the rest of the test, so the pass without eth1 goes first.
    for (bool eth1 : {false, true}) {
        if (eth1)
            vhNetSetInterface({"eth1", IFF_UP, ip(10, 0, 0, 2), ip(255, 255, 255, 0), 0});
        TCL_NETWORK_SETTING_MENU page;
        enter(&page);
        EXPECT_NE(driver.draw.findText("MAIN NETWORK"), nullptr);
        EXPECT_NE(driver.draw.findText("NETWORK TEST"), nullptr);
        EXPECT_EQ(driver.draw.findText("EXTENDED NETWORK"), nullptr);
        EXPECT_EQ(driver.draw.findText("DEBUG NETWORK") != nullptr, eth1);
        leave();
    }
}

TEST_F(TclNetworkSetting, TheMacTextComesFromTheInterface)
{
    fixedRecord(&network[0]);
    makeData();
    TCL_NETWORK_SETTING_MAIN_MENU page;
    enter(&page);
    EXPECT_STREQ(page.GetMacAddress(), "00:D0:F1:0A:1B:FC");
    EXPECT_NE(driver.draw.findText("MAC ADDRESS      00:D0:F1:0A:1B:FC"), nullptr);
    leave();

    // The reset takes eth0 away, and the DHCP client hook is set again after it.
    vhSysReset();
    vhSysSetProcessHook(&dhcpClient);
    enter(&page);
    EXPECT_STREQ(page.GetMacAddress(), "00:00:00:00:00:00") << "without the interface";
    leave();
}

TEST_F(TclNetworkSetting, DhcpSwitchedOnShowsDashesUntilAClientHasALease)
{
    fixedRecord(&network[0]);
    makeData();
    TCL_NETWORK_SETTING_MAIN_MENU page;
    enter(&page);
    EXPECT_EQ(page.GetDhcpStatus(), TCL_DHCP_STATUS_FIXED);
    EXPECT_NE(driver.draw.findText("192.168.  1. 10"), nullptr);
    page.SetCursor(0);
    driver.frame();
    // The tick and the render are called apart here because the status changes between them:
    // WAITING after the tick, NO_CLIENT after the render.
    driver.test.OnTick(TCL_RAW_TEST);
    EXPECT_EQ(page.GetDhcp(), 1);
    EXPECT_EQ(page.GetDhcpStatus(), TCL_DHCP_STATUS_WAITING) << "after the tick";
    EXPECT_EQ(page.GetEdit().address, 0u) << "the empty lease";
    // Earlier frames drew the fixed address, so their calls have to go before the check that
    // "192.168." is no longer drawn.
    driver.draw.calls.clear();
    driver.test.OnRender(driver.start);
    EXPECT_EQ(page.GetDhcpStatus(), TCL_DHCP_STATUS_NO_CLIENT) << "no client runs until the page is left";
    EXPECT_NE(driver.draw.findText("---.---.---.---"), nullptr);
    EXPECT_EQ(driver.draw.findText("192.168."), nullptr);

    driver.frame();
    driver.press(TCL_RAW_TEST);
    EXPECT_EQ(page.GetDhcp(), 0);
    EXPECT_EQ(page.GetEdit().address, ip(192, 168, 1, 10)) << "the entry addresses come back";
    EXPECT_EQ(page.GetEdit().primaryDns, ip(192, 168, 1, 2));
    EXPECT_NE(driver.draw.findText("192.168.  1. 10"), nullptr);
    leave();
}

TEST_F(TclNetworkSetting, ANegotiatingClientShowsItsLeaseOnceItHasOne)
{
    fixedRecord(&network[0]);
    // DHCP is already on in the record at entry, so the page follows the client without a key
    // press.
    network[0].bDhcp = 1;
    makeData();
    // A client process without its pid file counts as still negotiating, and the status stays
    // WAITING however many frames pass.
    dhcpRunning(false);
    TCL_NETWORK_SETTING_MAIN_MENU page;
    enter(&page);
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(page.GetDhcpStatus(), TCL_DHCP_STATUS_WAITING) << i;
        driver.frame();
    }
    EXPECT_NE(driver.draw.findText("---.---.---.---"), nullptr);
    // The lease is gathered from several places: address and netmask from the interface, gateway
    // from the route table, name server from resolv.conf. All are in place, with the pid file,
    // before the next frame runs.
    vhNetSetInterface({"eth0", IFF_UP | IFF_RUNNING, ip(10, 1, 2, 77), ip(255, 255, 0, 0), 0});
    route(ip(10, 1, 0, 1));
    file("/etc/resolv.conf", "nameserver 10.1.0.53\n");
    dhcpRunning(true);
    driver.frame();
    EXPECT_EQ(page.GetDhcpStatus(), TCL_DHCP_STATUS_LEASED);
    EXPECT_EQ(page.GetEdit().address, ip(10, 1, 2, 77));
    EXPECT_EQ(page.GetEdit().netmask, ip(255, 255, 0, 0));
    EXPECT_EQ(page.GetEdit().gateway, ip(10, 1, 0, 1));
    EXPECT_EQ(page.GetEdit().primaryDns, ip(10, 1, 0, 53));
    // The values are checked after one frame and their drawn text after one more.
    driver.frame();
    EXPECT_NE(driver.draw.findText(" 10.  1.  2. 77"), nullptr);
    leave();
}

TEST_F(TclNetworkSetting, LeavingWithDhcpOnStoresOnlyTheFlagAndStartsAClient)
{
    fixedRecord(&network[0]);
    makeData();
    TCL_NETWORK_SETTING_MAIN_MENU page;
    enter(&page);
    page.SetCursor(0);
    driver.frame();
    driver.press(TCL_RAW_TEST);
    std::string printed = leave();
    EXPECT_TRUE(has(printed, "m_Eth0.m_Flag           00000001\n"));
    EXPECT_TRUE(has(printed, "m_Eth0.m_IpAddress      0A01A8C0\n")) << "the fixed address kept";
    EXPECT_TRUE(has(printed, "TCL_NETWORK_SETTING_MENU::OnExit save setting\n"));
    AM_SYSDATAwH_NETWORK kept = stored(amSysDataRecord_Eth0);
    EXPECT_EQ(kept.bDhcp & 1u, 1u);
    // The page shows an empty lease while DHCP is on, but the record keeps its fixed addresses, so
    // those zeros must not reach the backup.
    EXPECT_EQ(kept.address, ip(192, 168, 1, 10));
    EXPECT_EQ(kept.gateway, ip(192, 168, 1, 1));
    EXPECT_EQ(kept.secondaryDns, ip(192, 168, 1, 3));
    // The list has exactly one entry: the client is started once and no "dhcpcd -k" is run before
    // it.
    EXPECT_EQ(commands("dhcpcd"), std::vector<std::string>{"dhcpcd eth0"});
}

TEST_F(TclNetworkSetting, AnEditedAddressIsAppliedSavedAndReadBackByAFreshLibrary)
{
    fixedRecord(&network[0]);
    makeData();
    TCL_NETWORK_SETTING_MAIN_MENU page;
    enter(&page);
    page.SetCursor(1);
    driver.frame();
    EXPECT_NE(driver.draw.findText("->IP ADDRESS"), nullptr);
    driver.press(TCL_RAW_TEST);
    // These twelve presses move within the address without changing it. The single SERVICE between
    // the next two TEST presses then adds one, from 10 to 11.
    for (int i = 0; i < 12; i++)
        driver.press(TCL_RAW_SERVICE);
    driver.press(TCL_RAW_TEST);
    driver.press(TCL_RAW_SERVICE);
    driver.press(TCL_RAW_TEST);
    EXPECT_EQ(page.GetEdit().address, ip(192, 168, 1, 11));
    EXPECT_NE(driver.draw.findText("192.168.  1. 11"), nullptr);

    std::string printed = leave();
    EXPECT_EQ(recordLines(printed, "m_Eth0."),
              (std::vector<std::string>{"m_Eth0.m_Flag           00000000", "m_Eth0.m_IpAddress      0B01A8C0",
                                        "m_Eth0.m_SubnetMask     00FFFFFF", "m_Eth0.m_Gateway        0101A8C0",
                                        "m_Eth0.m_PrimaryDns     0201A8C0", "m_Eth0.m_SecondaryDns   0301A8C0"}));
    // One address request means the change is applied once, on leaving, and not at each key press.
    std::vector<VhNetRequest> set = requests(SIOCSIFADDR);
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].name, "eth0");
    EXPECT_EQ(set[0].value, ip(192, 168, 1, 11));
    VhNetInterface eth0;
    ASSERT_TRUE(vhNetGetInterface("eth0", &eth0));
    EXPECT_EQ(eth0.address, ip(192, 168, 1, 11)) << "the simulated interface, not the host's";
    std::string resolv;
    ASSERT_TRUE(testenv::readFile(root.file("etc/resolv.conf"), &resolv));
    // The primary server comes first, one line for each address.
    EXPECT_EQ(resolv, "nameserver 192.168.1.2\nnameserver 192.168.1.3\n");
    EXPECT_TRUE(has(printed, "TCL_NETWORK_SETTING_MENU::OnExit save setting\n"));
    EXPECT_EQ(stored(amSysDataRecord_Eth0).address, ip(192, 168, 1, 11));

    // The bundle goes first, then backup and library are closed and opened again, so the second
    // read can't be served from state the first library still held.
    data.reset();
    amBackupExit();
    amLibExit();
    ASSERT_EQ(amLibInit(nullptr), 0);
    ASSERT_EQ(amBackupInit(), 0);
    AM_SYSDATAwH_NETWORK again = stored(amSysDataRecord_Eth0);
    EXPECT_EQ(again.address, ip(192, 168, 1, 11));
    EXPECT_EQ(again.gateway, ip(192, 168, 1, 1));
}

TEST_F(TclNetworkSetting, LeavingUntouchedPrintsButNeitherAppliesNorSaves)
{
    AM_SYSDATAwH_NETWORK before;
    fixedRecord(&before);
    before.address = ip(172, 16, 0, 9);
    ASSERT_EQ(amBackupRecordWriteDup(&before, amSysDataRecord_Eth0), 0);
    fixedRecord(&network[0]);
    makeData();
    TCL_NETWORK_SETTING_MAIN_MENU page;
    enter(&page);
    driver.frames(3);
    std::string printed = leave();
    // All six record lines are printed even though nothing changed, so printing is no sign of a
    // save.
    EXPECT_EQ(recordLines(printed, "m_Eth0.").size(), 6u);
    EXPECT_FALSE(has(printed, "save setting"));
    EXPECT_TRUE(requests(SIOCSIFADDR).empty());
    EXPECT_TRUE(commands("dhcpcd").empty());
    EXPECT_EQ(stored(amSysDataRecord_Eth0).address, ip(172, 16, 0, 9)) << "the stored record as it was";
}

TEST_F(TclNetworkSetting, TheDebugPageWorksOnEth1WithoutNameServers)
{
    vhNetSetInterface({"eth1", IFF_UP, ip(10, 0, 0, 2), ip(255, 255, 255, 0), 0});
    fixedRecord(&network[2]);
    network[2].address = ip(10, 0, 0, 2);
    makeData();
    TCL_NETWORK_SETTING_DBG_MENU page;
    testing::internal::CaptureStdout();
    enter(&page);
    // This capture has to end before leave() starts its own, since gtest allows one stdout capture
    // at a time.
    EXPECT_TRUE(has(testing::internal::GetCapturedStdout(), "TCL_NETWORK_SETTING_DBG_MENU::OnEnter\n"));
    EXPECT_NE(driver.draw.findText("DEBUG NETWORK"), nullptr);
    EXPECT_EQ(driver.draw.findText("PRIMARY DNS"), nullptr);
    page.SetCursor(1);
    driver.frame();
    driver.press(TCL_RAW_TEST);
    for (int i = 0; i < 12; i++)
        driver.press(TCL_RAW_SERVICE);
    driver.press(TCL_RAW_TEST);
    driver.press(TCL_RAW_SERVICE);
    driver.press(TCL_RAW_TEST);
    std::string printed = leave();
    // Four lines instead of six, as this page has no name servers to print.
    EXPECT_EQ(recordLines(printed, "m_Eth1."),
              (std::vector<std::string>{"m_Eth1.m_Flag           00000000", "m_Eth1.m_IpAddress      0300000A",
                                        "m_Eth1.m_SubnetMask     00FFFFFF", "m_Eth1.m_Gateway        0101A8C0"}));
    EXPECT_TRUE(recordLines(printed, "m_Eth0.").empty());
    std::vector<VhNetRequest> set = requests(SIOCSIFADDR);
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].name, "eth1");
    EXPECT_EQ(set[0].value, ip(10, 0, 0, 3));
    std::string resolv;
    // The fixture makes only the etc folder, so a resolv.conf found here could only have been
    // written by the page.
    EXPECT_FALSE(testenv::readFile(root.file("etc/resolv.conf"), &resolv)) << "no name servers applied";
    EXPECT_EQ(stored(amSysDataRecord_Eth1).address, ip(10, 0, 0, 3));
}

}  // namespace
