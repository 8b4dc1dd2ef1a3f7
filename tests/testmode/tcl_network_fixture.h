// Fixture of the network pages: the platform library over a test state
// folder (the records' backup memory), the data bundle over records of the
// test's own, the system layer on a fixture root with eth0 (and optionally
// eth1), a DHCP client the test plays, the platform timer on a clock the
// test moves, and a page driver with a recording drawing object.
#pragma once
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <net/if.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <string>
#include <vector>

#include "cabinet/platform/am_misc.h"
#include "cabinet/platform/am_osinfo.h"
#include "cabinet/platform/am_sysdata.h"
#include "testmode/tcl/tcl_data.h"
#include "tests/common/platform_fixture.h"
#include "tests/common/test_env.h"
#include "tests/testmode/tcl_fixture.h"
#include "varenholt/sysroot/vh_sysroot.h"

namespace tcltest {

inline uint32_t ip(int a, int b, int c, int d)
{
    return (uint32_t)a | (uint32_t)b << 8 | (uint32_t)c << 16 | (uint32_t)d << 24;
}

// The platform timer: moved by the test, plus one microsecond per reading so
// that the library's own waits still end.
struct TestClock {
    static std::atomic<int64_t>& now()
    {
        static std::atomic<int64_t> value{1000000000LL * 1000};
        return value;
    }
    static void read(struct timeval* tv)
    {
        int64_t t = now().fetch_add(1);
        tv->tv_sec = (time_t)(t / 1000000);
        tv->tv_usec = (suseconds_t)(t % 1000000);
    }
    static void advance(int64_t us) { now().fetch_add(us); }
};

class NetworkPageTest : public testenv::PlatformTest {
public:
    void SetUp() override
    {
        testenv::PlatformTest::SetUp();
        openEeprom();
        openBaseboard();
        ASSERT_EQ(amBackupInit(), 0);
        amTimerSetClock(&TestClock::read);
        vhSysReset();
        vhSysSetRoot(root.path().c_str());
        s_root = root.path();
        amOsinfoDebugLevel = 0;
        VhNetInterface eth0 = {"eth0", IFF_UP | IFF_RUNNING, ip(192, 168, 1, 10), ip(255, 255, 255, 0),
                               ip(192, 168, 1, 255)};
        const uint8_t mac[6] = {0x00, 0xD0, 0xF1, 0x0A, 0x1B, 0xFC};
        memcpy(eth0.hardware, mac, 6);
        vhNetSetInterface(eth0);
        memset(&staticRecord, 0, sizeof staticRecord);
        memset(&networkType, 0, sizeof networkType);
        memset(network, 0, sizeof network);
        amSysData_InitCredit(&credit);
        amSysData_InitBackup(&backup);
        vhSysSetProcessHook(&dhcpClient);
        tool("ping", "");
        std::filesystem::create_directories(root.file("etc"));
    }
    void TearDown() override
    {
        data.reset();
        vhSysReset();
        vhSysSetRoot(nullptr);
        amTimerSetClock(nullptr);
        testenv::PlatformTest::TearDown();
    }
    // The bundle over the records as they stand.
    void makeData()
    {
        data.reset();
        data = std::make_unique<TCL_DATA>(&staticRecord, &networkType, &network[0], &network[1], &network[2],
                                          &credit, &backup);
    }
    void file(const std::string& path, const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(root.file(path.substr(1))).parent_path());
        root.write(path.substr(1), text);
    }
    void remove(const std::string& path)
    {
        std::error_code ec;
        std::filesystem::remove_all(root.file(path.substr(1)), ec);
    }
    void tool(const std::string& name, const std::string& text) { file("/.tools/" + name, text); }
    // A DHCP client of eth0 that is running; with a lease when leased.
    void dhcpRunning(bool leased)
    {
        file("/proc/300/cmdline", std::string("/sbin/dhcpcd-bin") + '\0' + "eth0" + '\0');
        if (leased)
            file("/var/run/dhcpcd-eth0.pid", "300\n");
        else
            remove("/var/run/dhcpcd-eth0.pid");
    }
    // eth0's default route through gateway.
    void route(uint32_t gateway)
    {
        char line[256];
        snprintf(line, sizeof line, "eth0\t00000000\t%08X\t0003\t0\t0\t0\t00000000\t0\t0\t0\n", gateway);
        file("/proc/net/route",
             std::string("Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n") +
                 line);
    }
    // Argument vectors run, started or piped, as lines.
    static std::vector<std::string> commands(const char* tool)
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
    // Requests of a kind on the simulated interfaces.
    static std::vector<VhNetRequest> requests(unsigned long request)
    {
        std::vector<VhNetRequest> out;
        for (const VhNetRequest& r : vhNetLog())
            if (r.request == request)
                out.push_back(r);
        return out;
    }
    static std::vector<std::string> lines(const std::string& text)
    {
        std::vector<std::string> out;
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos)
                end = text.size();
            out.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        return out;
    }

    // Plays the DHCP client: "dhcpcd eth0" shows a client without a lease.
    static void dhcpClient(const std::vector<std::string>& argv)
    {
        if (argv.size() >= 2 && argv[0] == "dhcpcd" && argv[1] != "-k") {
            std::filesystem::create_directories(s_root + "/proc/300");
            std::string cmd = std::string("/sbin/dhcpcd-bin") + '\0' + argv.back() + '\0';
            FILE* f = fopen((s_root + "/proc/300/cmdline").c_str(), "wb");
            fwrite(cmd.data(), 1, cmd.size(), f);
            fclose(f);
        } else if (argv.size() == 3 && argv[0] == "dhcpcd" && argv[1] == "-k") {
            std::error_code ec;
            std::filesystem::remove_all(s_root + "/proc/300", ec);
            std::filesystem::remove(s_root + "/var/run/dhcpcd-eth0.pid", ec);
        }
    }

    testenv::TempDir root;
    static inline std::string s_root;
    AM_SYSDATAwH_STATIC staticRecord;
    AM_SYSDATAwH_NETWORK_TYPE networkType;
    AM_SYSDATAwH_NETWORK network[3];
    AM_SYSDATAwH_CREDIT credit;
    AM_SYSDATAwH_BACKUP backup;
    std::unique_ptr<TCL_DATA> data;
    PageDriver driver;
};

}  // namespace tcltest
