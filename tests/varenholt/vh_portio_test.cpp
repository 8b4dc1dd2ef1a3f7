/*
 * Exercises the simulated I/O ports and the bridge's PCI configuration file. Port access needs
 * level 3 from vhIopl first; below it, accesses count as faults and never reach the log. vhPortSet
 * and vhPortGet work on the port values directly, without a level or a log entry.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

#include "varenholt/portio/vh_portio.h"

namespace {

class PortIoTest : public ::testing::Test {
protected:
    // Level, ports, log and faults outlive a test, so both ends reset them.
    void SetUp() override { vhPortReset(); }
    void TearDown() override { vhPortReset(); }
};

TEST_F(PortIoTest, NoAccessWithoutPrivilege)
{
    vhPortSet(0x4B8, 0x12345678);
    EXPECT_EQ(vhInl(0x4B8), 0xFFFFFFFFu);
    vhOutl(0, 0x4B8);
    EXPECT_EQ(vhPortGet(0x4B8), 0x12345678u);
    EXPECT_EQ(vhPortFaults(), 2u);
    EXPECT_TRUE(vhPortLog().empty());
    EXPECT_EQ(vhIopl(4), -1);
    vhPortRefuseIopl(1);
    errno = 0;
    EXPECT_EQ(vhIopl(3), -1);
    EXPECT_EQ(errno, EPERM);
    EXPECT_EQ(vhPortLevel(), 0);
}

TEST_F(PortIoTest, PortsHoldWhatTestsAndWritesSet)
{
    ASSERT_EQ(vhIopl(3), 0);
    EXPECT_EQ(vhInl(0x500), 0xFFFFFFFFu);  // never set: all ones
    vhPortSet(0x4B8, 0xFFFFF7FB);
    EXPECT_EQ(vhInl_p(0x4B8), 0xFFFFF7FBu);
    // A narrow write replaces just the low bits: 0xFFFFF7FB becomes 0xFFFF1234, then the byte
    // write makes it 0xFFFF12AB.
    vhOutw(0x1234, 0x4B8);
    EXPECT_EQ(vhPortGet(0x4B8), 0xFFFF1234u);
    vhOutb_p(0xAB, 0x4B8);
    EXPECT_EQ(vhInb(0x4B8), 0xAB);
    EXPECT_EQ(vhInw(0x4B8), 0x12AB);
    std::vector<VhPortAccess> log = vhPortLog();
    // Six port accesses, plus a write to the pause port after each of the two _p calls.
    ASSERT_EQ(log.size(), 8u);
    EXPECT_EQ(log[1].port, 0x4B8);
    EXPECT_EQ(log[2].port, VH_PORT_PAUSE);
    EXPECT_EQ(log[2].write, 1);
    EXPECT_EQ(log[3].width, 2);
    EXPECT_EQ(log[4].value, 0xABu);
    EXPECT_EQ(log[5].port, VH_PORT_PAUSE);
    EXPECT_EQ(vhPortFaults(), 0u);
}

TEST_F(PortIoTest, BridgeConfigurationFile)
{
    EXPECT_EQ(vhPciConfigOpen("/proc/bus/pci/00/1f.1", "rb"), nullptr);
    EXPECT_EQ(vhPciConfigOpen(VH_BRIDGE_CONFIG_PATH, "w"), nullptr);
    FILE* f = vhPciConfigOpen(VH_BRIDGE_CONFIG_PATH, "rb");
    ASSERT_NE(f, nullptr);
    uint8_t bytes[300] = {};
    // The read asks for 300 bytes to show that the file ends at 256.
    EXPECT_EQ(fread(bytes, 1, sizeof bytes, f), 256u);
    fclose(f);
    EXPECT_EQ(bytes[0x58] | bytes[0x59] << 8, 0x0481);
    EXPECT_EQ(bytes[0x40] | bytes[0x41] << 8, 0x0401);
    uint8_t mine[256] = {};
    mine[7] = 0x77;
    vhPortSetBridgeConfig(mine);
    f = vhPciConfigOpen(VH_BRIDGE_CONFIG_PATH, "r");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(fread(bytes, 1, 256, f), 256u);
    EXPECT_EQ(bytes[7], 0x77);
    EXPECT_EQ(bytes[0x58], 0);
    fclose(f);
    // Null takes the bridge away, so its file no longer exists.
    vhPortSetBridgeConfig(nullptr);
    errno = 0;
    EXPECT_EQ(vhPciConfigOpen(VH_BRIDGE_CONFIG_PATH, "rb"), nullptr);
    EXPECT_EQ(errno, ENOENT);
}

}  // namespace
