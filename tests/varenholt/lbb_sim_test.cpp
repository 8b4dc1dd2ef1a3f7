/*
 * Exercises a simulated device through its open, ioctl, wait and close calls, and the state folder
 * that holds its backup memory. The fixture gives each test a temporary state folder and a reset
 * simulator, then closes a descriptor left open, resets again and clears the environment variable.
 * Tests set the version or failure rules through the simulator's own calls and then check what the
 * ordinary requests return.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <vector>

#include "tests/common/test_env.h"
#include "varenholt/lbb/lbb.h"
#include "varenholt/lbb/lbb_sim.h"
#include "varenholt/state/vh_state.h"

namespace {

class LbbSimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("VARENHOLT_STATE_DIR", dir.path().c_str(), 1);
        lbbSimReset();
    }
    void TearDown() override
    {
        if (fd >= 0)
            lbbClose(fd);
        lbbSimReset();
        unsetenv("VARENHOLT_STATE_DIR");
    }
    testenv::TempDir dir;
    // Negative means nothing is open. A test that closes the device itself has to put -1 back, or
    // TearDown would close it a second time.
    int fd = -1;
};

TEST_F(LbbSimTest, OnlyItsOwnPathOpensAndOnce)
{
    errno = 0;
    EXPECT_EQ(lbbOpen("/dev/lbb0", O_RDWR), -1);
    EXPECT_EQ(errno, ENOENT);
    fd = lbbOpen(LBB_DEVICE_PATH, O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(lbbOpen(LBB_DEVICE_PATH, O_RDWR), -1);
    EXPECT_EQ(lbbIoctl(fd + 1, LBB_IOC_START, 0), -1);
    EXPECT_EQ(errno, EBADF);
}

TEST_F(LbbSimTest, RequestsFollowTheReportedInterface)
{
    // With this version the newer post and shared memory requests are refused and the OLD ones
    // answer. It is set before the device is opened.
    lbbSimSetVersion(0, 0x10, 0, 0);
    fd = lbbOpen(LBB_DEVICE_PATH, O_RDWR);
    ASSERT_GE(fd, 0);
    uint32_t cmd[8] = {0x110};
    EXPECT_EQ(lbbIoctl(fd, LBB_IOC_POST, (uintptr_t)cmd), -1);
    uint32_t word = 64;
    EXPECT_EQ(lbbIoctl(fd, LBB_IOC_SHM_ALLOC, (uintptr_t)&word), -1);
    // Starts at a value the request should not return, so the 0 checked below must have been
    // written by it.
    int32_t status = -7;
    EXPECT_EQ(lbbIoctl(fd, LBB_IOC_OLD_STATUS, (uintptr_t)&status), 0);
    EXPECT_EQ(status, 0);
    // The word comes to 0x85000110. The reply repeats it whole and carries 1 in its second word;
    // once taken, nothing is left to read.
    cmd[0] = 0x80000000u | (5u << 24) | 0x110;
    EXPECT_EQ(lbbIoctl(fd, LBB_IOC_OLD_POST, (uintptr_t)cmd), 0);
    EXPECT_EQ(lbbWaitReadable(fd, 10000000), 1);
    uint32_t ack[8] = {};
    EXPECT_EQ(lbbIoctl(fd, LBB_IOC_OLD_TAKE, (uintptr_t)ack), 0);
    EXPECT_EQ(ack[0], cmd[0]);
    EXPECT_EQ(ack[1], 1u);
    EXPECT_EQ(lbbWaitReadable(fd, 10000000), 0);
}

TEST_F(LbbSimTest, FailureRulesSkipThenFail)
{
    fd = lbbOpen(LBB_DEVICE_PATH, O_RDWR);
    ASSERT_GE(fd, 0);
    // Skips two requests, then fails two: calls 0 and 1 pass, 2 and 3 fail, 4 and 5 pass again.
    // Failed calls count too, so the total is 6.
    lbbSimFailRequest(LBB_IOC_SEEK, 2, 2);
    const int expected[6] = {0, 0, -1, -1, 0, 0};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(lbbIoctl(fd, LBB_IOC_SEEK, 16), expected[i]) << i;
    EXPECT_EQ(lbbSimRequestCount(LBB_IOC_SEEK), 6u);
    // The failure rule is used up by now, so this one fails for its position, one past the shared
    // memory size.
    EXPECT_EQ(lbbIoctl(fd, LBB_IOC_SEEK, LBB_SHM_SIZE + 1), -1);
}

TEST_F(LbbSimTest, BackupMemoryPersistsAtomicallyInTheStateFolder)
{
    fd = lbbOpen(LBB_DEVICE_PATH, O_RDWR);
    ASSERT_GE(fd, 0);
    const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    LBB_SRAM_WRITE_ARG w = {0x100, data, 8};
    ASSERT_EQ(lbbIoctl(fd, LBB_IOC_SRAM_WRITE, (uintptr_t)&w), 0);
    std::string image;
    // The device is still open here, so the image has to reach the file during the write request,
    // not at close. It has the full memory size, though only 8 bytes were written.
    ASSERT_TRUE(testenv::readFile(dir.file("lbb-sram.bin"), &image));
    ASSERT_EQ(image.size(), (size_t)LBB_SIM_DEFAULT_SRAM_SIZE);
    EXPECT_EQ(image.substr(0x100, 8), std::string("\1\2\3\4\5\6\7\10", 8));
    // Starts 4 bytes before the end and would run 4 past it; the whole request is refused.
    LBB_SRAM_WRITE_ARG beyond = {LBB_SIM_DEFAULT_SRAM_SIZE - 4, data, 8};
    EXPECT_EQ(lbbIoctl(fd, LBB_IOC_SRAM_WRITE, (uintptr_t)&beyond), -1);
    lbbClose(fd);
    fd = -1;
    // A state folder that cannot take the image fails the write and keeps
    // the old image.
    setenv("VARENHOLT_STATE_DIR", dir.file("image-is-not-a-folder/x").c_str(), 1);
    EXPECT_EQ(vhStateWriteAtomic("lbb-sram.bin", data, 8), 0);
    setenv("VARENHOLT_STATE_DIR", dir.path().c_str(), 1);
    uint8_t back[8] = {};
    // The peek works with the device closed and should still find the bytes of the first write.
    EXPECT_EQ(lbbSimSramPeek(0x100, back, 8), 1);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 8), std::vector<uint8_t>(data, data + 8));
}

TEST(VhState, DefaultFolderBesideTheDataTree)
{
    const char* saved = getenv("VARENHOLT_STATE_DIR");
    // Copied before unsetenv, which may invalidate the pointer getenv returned. The variable
    // belongs to the whole process, so it is put back for later tests.
    std::string keep = saved ? saved : "";
    unsetenv("VARENHOLT_STATE_DIR");
    EXPECT_EQ(vhStateDir(), "../state");
    EXPECT_EQ(vhStatePath("x.bin"), "../state/x.bin");
    if (saved)
        setenv("VARENHOLT_STATE_DIR", keep.c_str(), 1);
}

}  // namespace
