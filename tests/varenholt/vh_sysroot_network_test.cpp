// The system layer's tool pipes (recorded, exit status from the fixture)
// and the link-state and hardware-address requests of the simulated
// interfaces.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <sys/ioctl.h>

#include "tests/common/test_env.h"
#include "varenholt/sysroot/vh_sysroot.h"

namespace {

class VhSysrootNetwork : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Handles, logs and the root are state of the layer that outlives a test, so each test
        // starts from a reset.
        vhSysReset();
        vhSysSetRoot(root.path().c_str());
        std::filesystem::create_directories(root.file(".tools"));
    }
    void TearDown() override
    {
        vhSysReset();
        // The root is unset here because the temporary folder goes away with the fixture right
        // after TearDown.
        vhSysSetRoot(nullptr);
    }
    testenv::TempDir root;
};

TEST_F(VhSysrootNetwork, APipeIsRecordedAndClosesWithTheFixtureExitStatus)
{
    const char* const missing[] = {"ping", "-c", "1", "10.0.0.1", nullptr};
    EXPECT_EQ(vhSysPipeOpen(missing), -1) << "no such tool";
    root.write(".tools/ping", "");
    root.write(".tools/ping.status", "10.0.0.9 1\n10.0.0.7 2\n");
    struct Case {
        const char* host;
        int status;
    } cases[] = {{"10.0.0.1", 0}, {"10.0.0.9", 1}, {"10.0.0.7", 2}};
    for (const Case& c : cases) {
        const char* const argv[] = {"ping", "-c", "1", c.host, nullptr};
        int handle = vhSysPipeOpen(argv);
        ASSERT_GT(handle, 0);
        EXPECT_EQ(vhSysPipeCount(), 1);
        EXPECT_EQ(vhSysPipeClose(handle), c.status) << c.host;
        EXPECT_EQ(vhSysPipeCount(), 0);
        EXPECT_EQ(vhSysPipeClose(handle), -1) << "closed once";
        EXPECT_EQ(vhSysProcessLog().back(), (std::vector<std::string>{"ping", "-c", "1", c.host}));
    }
    root.write(".tools/ping.status", "* 1\n");
    const char* const any[] = {"ping", "10.0.0.1", nullptr};
    EXPECT_EQ(vhSysPipeClose(vhSysPipeOpen(any)), 1);
}

TEST_F(VhSysrootNetwork, LinkStateAndHardwareAddressOfAnInterface)
{
    VhNetInterface eth0 = {"eth0", IFF_UP, 0, 0, 0};
    eth0.link = 0;
    const uint8_t mac[6] = {1, 2, 3, 4, 5, 6};
    memcpy(eth0.hardware, mac, 6);
    vhNetSetInterface(eth0);
    int handle = vhNetSocket();
    struct ifreq req = {};
    strcpy(req.ifr_name, "eth0");
    ASSERT_EQ(vhNetIoctl(handle, SIOCGIFHWADDR, &req), 0);
    EXPECT_EQ(memcmp(req.ifr_hwaddr.sa_data, mac, 6), 0);
    // The 7 is neither link state, so reading 0 afterwards proves that the request wrote the
    // field.
    struct ethtool_value value = {ETHTOOL_GLINK, 7};
    // ifr_data shares a union with ifr_hwaddr, so the hardware address has to be compared before
    // this pointer is set.
    req.ifr_data = reinterpret_cast<char*>(&value);
    ASSERT_EQ(vhNetIoctl(handle, SIOCETHTOOL, &req), 0);
    EXPECT_EQ(value.data, 0u);
    eth0.link = 1;
    // Setting an interface under a known name updates it: the same request then answers 1.
    vhNetSetInterface(eth0);
    ASSERT_EQ(vhNetIoctl(handle, SIOCETHTOOL, &req), 0);
    EXPECT_EQ(value.data, 1u);
    // A different ethtool command is refused even though the interface exists.
    value.cmd = ETHTOOL_GSET;
    EXPECT_EQ(vhNetIoctl(handle, SIOCETHTOOL, &req), -1);
    strcpy(req.ifr_name, "eth9");
    EXPECT_EQ(vhNetIoctl(handle, SIOCGIFHWADDR, &req), -1);
    vhNetClose(handle);
}

}  // namespace
