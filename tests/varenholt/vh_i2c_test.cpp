#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/common/test_env.h"
#include "varenholt/console/vh_console.h"
#include "varenholt/hwmon/vh_hwmon.h"
#include "varenholt/i2c/vh_i2c.h"
#include "varenholt/i2c/vh_i2c_sim.h"
#include "varenholt/state/vh_state.h"

namespace {

using Bytes = std::vector<uint8_t>;

class I2cSimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder has to be set before the open, which loads the EEPROM's contents from the
        // state file there.
        setenv("VARENHOLT_STATE_DIR", state.path().c_str(), 1);
        vhI2cSimReset();
        fd = vhI2cOpen(VH_I2C_ADAPTER_PATH, 2);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(vhI2cIoctl(fd, VH_I2C_SLAVE, 0x57), 0);
        // With no write cycle, a transfer straight after a page write is answered.
        vhI2cSimSetWriteCycle(0);
    }
    void TearDown() override
    {
        vhI2cClose(fd);
        vhI2cSimReset();
        // A failed ASSERT can leave a test with its hook still set, and that hook would write to a
        // vector that died with the test.
        vhStateSetHook(nullptr);
        unsetenv("VARENHOLT_STATE_DIR");
    }
    int transfer(uint8_t rw, uint8_t command, uint32_t kind, VH_I2C_SMBUS_DATA* data)
    {
        VH_I2C_SMBUS_IOCTL_DATA t = {rw, command, kind, data};
        return vhI2cIoctl(fd, VH_I2C_SMBUS, (uintptr_t)&t);
    }
    // The high address byte travels as the command and the low one as the first data byte, so the
    // length is one more than the payload: five bytes at 0x010E give command 0x01, length 6, then
    // 0x0E before the data. The payload has to fit the block after those two bytes.
    int writePage(uint16_t address, const Bytes& bytes)
    {
        VH_I2C_SMBUS_DATA d = {};
        d.block[0] = (uint8_t)(bytes.size() + 1);
        d.block[1] = (uint8_t)address;
        memcpy(d.block + 2, bytes.data(), bytes.size());
        return transfer(VH_I2C_SMBUS_WRITE, (uint8_t)(address >> 8), VH_I2C_SMBUS_I2C_BLOCK_DATA, &d);
    }
    // Sends two address bytes and no data, which moves the address counter and stores nothing:
    // 0x1FFF goes out as command 0x1F and byte 0xFF.
    int seek(uint16_t address)
    {
        VH_I2C_SMBUS_DATA d = {};
        d.byte = (uint8_t)address;
        return transfer(VH_I2C_SMBUS_WRITE, (uint8_t)(address >> 8), VH_I2C_SMBUS_BYTE_DATA, &d);
    }
    // Reads at the address counter, which then moves on. The byte is copied out even when the
    // transfer fails, so check the result first.
    int readByte(uint8_t* out)
    {
        VH_I2C_SMBUS_DATA d = {};
        int r = transfer(VH_I2C_SMBUS_READ, 0, VH_I2C_SMBUS_BYTE, &d);
        *out = d.byte;
        return r;
    }
    testenv::TempDir state;
    int fd = -1;
};

TEST_F(I2cSimTest, OnlyTheAdapterPathOpensAndOnlyTheEepromAnswers)
{
    EXPECT_EQ(vhI2cOpen("/dev/i2c-0", 2), -1);
    EXPECT_EQ(vhI2cOpen(VH_I2C_ADAPTER_PATH, 2), -1);  // already open
    uint32_t functions = 0;
    EXPECT_EQ(vhI2cIoctl(fd, VH_I2C_FUNCS, (uintptr_t)&functions), 0);
    EXPECT_EQ(functions & 0x0C520000u, 0x0C520000u);
    vhI2cSimSetFunctions(0x00020000);
    EXPECT_EQ(vhI2cIoctl(fd, VH_I2C_FUNCS, (uintptr_t)&functions), 0);
    EXPECT_EQ(functions, 0x00020000u);
    EXPECT_EQ(vhI2cIoctl(fd + 1, VH_I2C_FUNCS, (uintptr_t)&functions), -1);
    EXPECT_EQ(errno, EBADF);
    // Selecting an empty address succeeds; that nobody is there shows at the first transfer.
    ASSERT_EQ(vhI2cIoctl(fd, VH_I2C_SLAVE, 0x50), 0);
    uint8_t b;
    errno = 0;
    EXPECT_EQ(readByte(&b), -1);
    EXPECT_EQ(errno, ENXIO);
    EXPECT_EQ(vhI2cIoctl(fd, 0x1234, 0), -1);
}

TEST_F(I2cSimTest, AddressCounterAndPageWrap)
{
    // An erased device reads all ones.
    uint8_t b = 0;
    ASSERT_EQ(seek(0x1FFF), 0);
    ASSERT_EQ(readByte(&b), 0);
    EXPECT_EQ(b, 0xFF);
    EXPECT_EQ(vhI2cSimCounter(), 0u);  // the counter wraps at the end of the device

    // Five bytes from 0x010E: two fit the page, three wrap to its start.
    ASSERT_EQ(writePage(0x010E, {1, 2, 3, 4, 5}), 0);
    uint8_t page[16];
    ASSERT_EQ(vhI2cSimPeek(0x0100, page, 16), 1);
    // The five bytes land at offsets 14, 15, 0, 1 and 2, so offset 3 is still erased.
    EXPECT_EQ(Bytes(page, page + 4), (Bytes{3, 4, 5, 0xFF}));
    EXPECT_EQ(page[14], 1);
    EXPECT_EQ(page[15], 2);
    ASSERT_EQ(seek(0x010E), 0);
    ASSERT_EQ(readByte(&b), 0);
    EXPECT_EQ(b, 1);
    ASSERT_EQ(readByte(&b), 0);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(vhI2cSimWriteCount(), 1u);
}

TEST_F(I2cSimTest, WriteCycleRefusesTransfersThenAnswers)
{
    vhI2cSimSetWriteCycle(3);
    ASSERT_EQ(writePage(0x0020, {9}), 0);
    uint8_t b;
    // Each refused transfer uses up one of the three, so polling is what brings the device back.
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(seek(0x0020), -1) << i;
    EXPECT_EQ(seek(0x0020), 0);
    EXPECT_EQ(readByte(&b), 0);
    EXPECT_EQ(b, 9);
    vhI2cSimSetWriteCycle(-1);
    EXPECT_EQ(seek(0x0020), -1);
}

TEST_F(I2cSimTest, FailureRules)
{
    uint8_t b;
    // Two transfers pass and then one fails: the address set and the first read succeed, the
    // second read fails, the third succeeds.
    vhI2cSimFailTransfers(2, 1);
    EXPECT_EQ(seek(0), 0);
    EXPECT_EQ(readByte(&b), 0);
    EXPECT_EQ(readByte(&b), -1);
    EXPECT_EQ(readByte(&b), 0);
    // One write is taken, then reads fail as well as writes until -1 lifts the stop.
    vhI2cSimStopAfterWrites(1);
    EXPECT_EQ(writePage(0x0040, {1}), 0);
    EXPECT_EQ(readByte(&b), -1);
    EXPECT_EQ(writePage(0x0050, {1}), -1);
    vhI2cSimStopAfterWrites(-1);
    EXPECT_EQ(readByte(&b), 0);
    vhI2cSimFailSelect(1);
    EXPECT_EQ(vhI2cIoctl(fd, VH_I2C_SLAVE, 0x57), -1);
    vhI2cSimFailFunctionQuery(1);
    uint32_t f;
    EXPECT_EQ(vhI2cIoctl(fd, VH_I2C_FUNCS, (uintptr_t)&f), -1);
}

TEST_F(I2cSimTest, ContentsPersistInTheStateFileAtomically)
{
    std::vector<std::pair<std::string, int>> stages;
    // Being static, the pointer can be used by the hook's lambda without a capture.
    static std::vector<std::pair<std::string, int>>* seen;
    seen = &stages;
    vhStateSetHook([](const char* name, int stage) { seen->push_back({name, stage}); });
    ASSERT_EQ(writePage(0x0400, {0xAB, 0xCD}), 0);
    vhStateSetHook(nullptr);
    // The new contents are complete in a temporary file before it replaces the old one, and one
    // page write does this once.
    EXPECT_EQ(stages, (std::vector<std::pair<std::string, int>>{{VH_I2C_SIM_STATE_FILE, VH_STATE_TEMP_WRITTEN},
                                                                  {VH_I2C_SIM_STATE_FILE, VH_STATE_REPLACED}}));
    Bytes file(VH_I2C_SIM_EEPROM_SIZE);
    ASSERT_EQ(vhStateRead(VH_I2C_SIM_STATE_FILE, file.data(), file.size()), (long)file.size());
    EXPECT_EQ(file[0x400], 0xAB);
    EXPECT_EQ(file[0x401], 0xCD);
    // A read or an address set writes nothing.
    stages.clear();
    seen = &stages;
    vhStateSetHook([](const char* name, int stage) { seen->push_back({name, stage}); });
    uint8_t b;
    ASSERT_EQ(seek(0x0400), 0);
    ASSERT_EQ(readByte(&b), 0);
    vhStateSetHook(nullptr);
    EXPECT_TRUE(stages.empty());
    // A new opening loads the file.
    ASSERT_EQ(vhI2cClose(fd), 0);
    Bytes changed = file;
    changed[0x1000] = 0x42;
    // The file changes while the adapter is closed, so 0x42 can reach the read below only by being
    // loaded at the open.
    ASSERT_EQ(vhStateWriteAtomic(VH_I2C_SIM_STATE_FILE, changed.data(), changed.size()), 1);
    fd = vhI2cOpen(VH_I2C_ADAPTER_PATH, 2);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(vhI2cIoctl(fd, VH_I2C_SLAVE, 0x57), 0);
    ASSERT_EQ(seek(0x1000), 0);
    ASSERT_EQ(readByte(&b), 0);
    EXPECT_EQ(b, 0x42);
}

TEST(HwmonStandInTest, ServesOnlyTheMonitorFolderFromItsOwnFolder)
{
    testenv::TempDir dir;
    dir.write("in0_input", "1234\n");
    vhHwmonSetFolder(dir.path().c_str());
    FILE* f = vhHwmonOpen(VH_HWMON_DEVICE_DIR "in0_input", "r");
    ASSERT_NE(f, nullptr);
    char line[16] = {};
    ASSERT_NE(fgets(line, sizeof line, f), nullptr);
    fclose(f);
    EXPECT_STREQ(line, "1234\n");
    // Refused are another monitor's path, a name that climbs out through "..", a write mode, and
    // the folder itself without a file name.
    EXPECT_EQ(vhHwmonOpen("/sys/class/hwmon/hwmon0/in0_input", "r"), nullptr);
    EXPECT_EQ(vhHwmonOpen(VH_HWMON_DEVICE_DIR "../0-002f/in0_input", "r"), nullptr);
    EXPECT_EQ(vhHwmonOpen(VH_HWMON_DEVICE_DIR "in0_input", "w"), nullptr);
    EXPECT_EQ(vhHwmonOpen(VH_HWMON_DEVICE_DIR, "r"), nullptr);
    vhHwmonSetFolder(nullptr);
    setenv("VARENHOLT_STATE_DIR", dir.path().c_str(), 1);
    EXPECT_EQ(vhHwmonFolder(), dir.path() + "/hwmon");
    unsetenv("VARENHOLT_STATE_DIR");
}

TEST(ConsoleStandInTest, RecordsToneRequests)
{
    vhConsoleSimReset();
    EXPECT_EQ(vhConsoleOpen("/dev/tty0", 0), -1);
    int fd = vhConsoleOpen(VH_CONSOLE_PATH, 0);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(vhConsoleIoctl(fd, VH_KDMKTONE, 0x00640637), 0);
    EXPECT_EQ(vhConsoleIoctl(fd, 0x4B2F, 1), -1);
    EXPECT_EQ(vhConsoleSimOpenCount(), 1);
    EXPECT_EQ(vhConsoleClose(fd), 0);
    EXPECT_EQ(vhConsoleIoctl(fd, VH_KDMKTONE, 1), -1);
    auto requests = vhConsoleSimRequests();
    // The unknown request and the one after the close were refused and left no record.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].arg, 0x00640637u);
    vhConsoleSimReset();
}

}  // namespace
