/*
 * Checks the system layer against a temporary folder that stands for the file system root, so
 * paths, tools, processes, network requests and the clock can be exercised without touching the
 * host. Each test plants files below that root, calls the layer and then compares results, errno
 * and the recorded logs. Root, logs, interfaces and clock are state shared by the whole process,
 * which is why the fixture resets them before and after each test. The logs are compared by
 * position, so the order of calls within a test matters.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <net/if.h>
#include <net/route.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "tests/common/test_env.h"
#include "varenholt/sysroot/vh_sysroot.h"

namespace {

class VhSysrootTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vhSysReset();
        vhSysSetRoot(root.path().c_str());
    }
    void TearDown() override
    {
        vhSysReset();
        vhSysSetRoot(nullptr);
        // One test sets this variable, and the environment would carry it into the tests that
        // follow.
        unsetenv("VARENHOLT_STATE_DIR");
    }
    testenv::TempDir root;
};

TEST_F(VhSysrootTest, PathsResolveBelowTheRootOnly)
{
    EXPECT_EQ(vhSysPath("/etc/resolv.conf"), root.path() + "/etc/resolv.conf");
    EXPECT_EQ(vhSysPath("etc/resolv.conf"), "");
    EXPECT_EQ(vhSysPath("/etc/../../x"), "");
    // Three dots are an ordinary file name, so a test for parent folders must not match on the
    // first two dots alone.
    EXPECT_EQ(vhSysPath("/proc/..."), root.path() + "/proc/...");
    EXPECT_EQ(vhSysPath(nullptr), "");
    // Cleared first, so that the ENOENT below can come from the refused open alone.
    errno = 0;
    EXPECT_EQ(vhSysFopen("/../etc/passwd", "r"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(vhSysUnlink("../x"), -1);

    root.write("etc/hosts", "x");
    FILE* f = vhSysFopen("/etc/hosts", "r");
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_EQ(vhSysMkdir("/tmp", 0755), 0);
    struct stat64 st;
    EXPECT_EQ(vhSysStat("/tmp", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(vhSysUnlink("/etc/hosts"), 0);
    EXPECT_EQ(vhSysOpen("/etc/hosts", O_RDONLY, 0), -1);

    // Without a root set, the stand-ins' state folder holds it.
    setenv("VARENHOLT_STATE_DIR", root.path().c_str(), 1);
    vhSysSetRoot(nullptr);
    EXPECT_EQ(vhSysRoot(), root.path() + "/sysroot");
}

TEST_F(VhSysrootTest, ToolsAreRecordedAndAnswerFromFixtures)
{
    root.write(".tools/lspci", "00:00.0 Host bridge\n");
    // The old text shows that a run replaces the output; the failing run further down leaves it
    // empty.
    std::string out = "old";
    const char* const lspci[] = {"lspci", nullptr};
    EXPECT_EQ(vhSysRun(lspci, &out), 0);
    EXPECT_EQ(out, "00:00.0 Host bridge\n");
    const char* const missing[] = {"ifconfig", "-a", nullptr};
    EXPECT_EQ(vhSysRun(missing, &out), -1);
    EXPECT_EQ(out, "");
    const char* const path[] = {"/sbin/x", nullptr};
    EXPECT_EQ(vhSysRun(path, &out), -1);
    const char* const dhcp[] = {"dhcpcd", "eth0", nullptr};
    EXPECT_EQ(vhSysSpawnDaemon(dhcp), 0);
    // A process exists for the layer when the root holds its proc folder: 42 can be signalled, 43
    // gives ESRCH.
    root.write("proc/42/cmdline", "x");
    EXPECT_EQ(vhSysKill(42, 15), 0);
    EXPECT_EQ(vhSysKill(43, 15), -1);
    EXPECT_EQ(errno, ESRCH);
    auto log = vhSysProcessLog();
    // Six calls leave five entries: a tool named by a path is refused without a record, so dhcpcd
    // directly follows ifconfig. The missing ifconfig is recorded all the same.
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0], (std::vector<std::string>{"lspci"}));
    EXPECT_EQ(log[1], (std::vector<std::string>{"ifconfig", "-a"}));
    EXPECT_EQ(log[2], (std::vector<std::string>{"dhcpcd", "eth0"}));
    EXPECT_EQ(log[3], (std::vector<std::string>{"kill", "-15", "42"}));
}

TEST_F(VhSysrootTest, SocketRequestsActOnSimulatedInterfaces)
{
    // Addresses are in network byte order, written here as a little-endian host sees them:
    // 0x0100000A is the bytes 10, 0, 0, 1.
    vhNetSetInterface({"eth0", IFF_UP, 0x0100000A, 0x000000FF, 0});
    int s = vhNetSocket();
    ASSERT_GT(s, 0);
    struct ifreq req = {};
    strcpy(req.ifr_name, "eth0");
    ASSERT_EQ(vhNetIoctl(s, SIOCGIFADDR, &req), 0);
    EXPECT_EQ(reinterpret_cast<sockaddr_in*>(&req.ifr_addr)->sin_addr.s_addr, 0x0100000Au);
    reinterpret_cast<sockaddr_in*>(&req.ifr_addr)->sin_addr.s_addr = 0x0200000A;
    ASSERT_EQ(vhNetIoctl(s, SIOCSIFADDR, &req), 0);
    VhNetInterface nic;
    ASSERT_TRUE(vhNetGetInterface("eth0", &nic));
    EXPECT_EQ(nic.address, 0x0200000Au);
    strcpy(req.ifr_name, "wlan9");
    EXPECT_EQ(vhNetIoctl(s, SIOCGIFFLAGS, &req), -1);
    EXPECT_EQ(errno, ENODEV);

    struct rtentry rt = {};
    char dev[] = "eth0";
    rt.rt_dev = dev;
    rt.rt_flags = RTF_UP | RTF_GATEWAY;
    reinterpret_cast<sockaddr_in*>(&rt.rt_gateway)->sin_addr.s_addr = 0x0101A8C0;
    // The 1 is the number of requests that still pass: the first route is added, the second fails
    // with EIO and the third passes again.
    vhNetFailRequest(SIOCADDRT, 1);
    EXPECT_EQ(vhNetIoctl(s, SIOCADDRT, &rt), 0);
    EXPECT_EQ(vhNetIoctl(s, SIOCADDRT, &rt), -1);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(vhNetIoctl(s, SIOCADDRT, &rt), 0);
    auto log = vhNetLog();
    // Three interface requests and three route requests; the ones that failed are logged too.
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[1].value, 0x0200000Au);
    EXPECT_EQ(log[2].name, "wlan9");
    EXPECT_EQ(log[3].gateway, 0x0101A8C0u);
    EXPECT_EQ(log[3].routeFlags, (uint32_t)(RTF_UP | RTF_GATEWAY));
    EXPECT_EQ(log[3].name, "eth0");
    EXPECT_EQ(vhNetClose(s), 0);
}

TEST_F(VhSysrootTest, DateSetsTheSystemClockAndNeverTheHosts)
{
    time_t host = time(nullptr);
    const char* const set[] = {"date", "-s", "2031.11.22-23:59:58", nullptr};
    EXPECT_EQ(vhSysRun(set, nullptr), 0);
    struct tm expected = {};
    // struct tm counts years from 1900 and months from 0, so 131 and 10 mean November 2031. The -1
    // in tm_isdst lets mktime work out daylight saving for the local time.
    expected.tm_year = 131;
    expected.tm_mon = 10;
    expected.tm_mday = 22;
    expected.tm_hour = 23;
    expected.tm_min = 59;
    expected.tm_sec = 58;
    expected.tm_isdst = -1;
    time_t when = mktime(&expected);
    // The seconds the few calls between two readings may take at most, on a
    // quiet machine and times the run's time factor.
    const double slack = 60 * testenv::TimeFactor();
    EXPECT_GE(vhSysTime(), when);
    EXPECT_LE(vhSysTime(), when + slack) << "the set clock runs on from there";
    EXPECT_LT(time(nullptr) - host, slack) << "the host's clock is untouched";
    EXPECT_EQ(vhSysProcessLog().back(), (std::vector<std::string>{"date", "-s", "2031.11.22-23:59:58"}));

    // With the clock held, an exact comparison is possible: a rejected date must leave it at 1000.
    vhSysHoldTime(1000);
    for (const char* text : {"2026.2.30", "x", "2026.1.1-1:2:3x"}) {
        const char* const argv[] = {"date", "-s", text, nullptr};
        EXPECT_EQ(vhSysRun(argv, nullptr), -1) << text;
    }
    const char* const bare[] = {"date", nullptr};
    EXPECT_EQ(vhSysRun(bare, nullptr), -1);
    EXPECT_EQ(vhSysTime(), 1000) << "a held clock stands; unreadable dates leave it";
    EXPECT_EQ(vhSysRun(set, nullptr), 0);
    EXPECT_EQ(vhSysTime(), when) << "and a set moves it where it stands";
    vhSysReset();
    EXPECT_LT(vhSysTime() - time(nullptr), 5 * testenv::TimeFactor())
        << "after a reset the clock runs with the host again";
}

}  // namespace
