// State files that are there but cannot be read: the stand-in that keeps
// one (the EEPROM behind the I2C adapter, the baseboard's backup memory and
// its configuration sector) does not open, an error names the file and the
// reason, and the file is left exactly as it was, by the opening and by a
// later write through the stand-in's test access. Only a file that is not
// there gives a new board.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/common/test_env.h"
#include "varenholt/i2c/vh_i2c.h"
#include "varenholt/i2c/vh_i2c_sim.h"
#include "varenholt/lbb/lbb.h"
#include "varenholt/lbb/lbb_sim.h"
#include "varenholt/state/vh_state.h"

namespace {

// A stand-in and its state file.
struct StateDevice {
    const char* name;
    const char* file;
    size_t size;
    int (*open)();           // the device opened as the game opens it: its descriptor, or -1
    void (*close)(int fd);
    // The stand-in's test access to the file's bytes while the device is
    // closed (a write where it has one): 1 when done.
    int (*access)();
};

const StateDevice kStateDevices[] = {
    {"eeprom", VH_I2C_SIM_STATE_FILE, VH_I2C_SIM_EEPROM_SIZE, [] { return vhI2cOpen(VH_I2C_ADAPTER_PATH, O_RDWR); },
     [](int fd) { vhI2cClose(fd); },
     [] {
         const uint8_t byte = 0x5A;
         return vhI2cSimPoke(0x100, &byte, 1);
     }},
    {"backup-memory", "lbb-sram.bin", LBB_SIM_DEFAULT_SRAM_SIZE, [] { return lbbOpen(LBB_DEVICE_PATH, O_RDWR); },
     [](int fd) { lbbClose(fd); },
     [] {
         const uint8_t byte = 0x5A;
         return lbbSimSramPoke(0x100, &byte, 1);
     }},
    {"config-sector", "lbb-config-sector.bin", LBB_SIM_SECTOR_SIZE, [] { return lbbOpen(LBB_DEVICE_PATH, O_RDWR); },
     [](int fd) { lbbClose(fd); },
     [] {
         uint8_t sector[16];
         return lbbSimGetConfigSector(sector, sizeof sector);
     }},
};

void PrintTo(const StateDevice& device, std::ostream* out) { *out << device.name; }

// How the file cannot be read.
enum class Unreadable { FolderInItsPlace, OpenRefused, ReadFails };

// The file whose opening is refused; every other opens.
std::string s_refused;

int refusedOpen(const char* path, int flags)
{
    if (s_refused != path)
        return open(path, flags);
    errno = EACCES;
    return -1;
}

ssize_t failedRead(int, void*, size_t)
{
    errno = EIO;
    return -1;
}

class UnreadableStateFileTest : public ::testing::TestWithParam<std::tuple<StateDevice, Unreadable>> {
protected:
    void SetUp() override
    {
        setenv("VARENHOLT_STATE_DIR", dir.path().c_str(), 1);
        vhI2cSimReset();
        lbbSimReset();
    }
    void TearDown() override
    {
        vhStateOpenCall = savedOpen;
        vhStateReadCall = savedRead;
        vhI2cSimReset();
        lbbSimReset();
        unsetenv("VARENHOLT_STATE_DIR");
    }
    testenv::TempDir dir;
    int (*const savedOpen)(const char*, int) = vhStateOpenCall;
    ssize_t (*const savedRead)(int, void*, size_t) = vhStateReadCall;
};

TEST_P(UnreadableStateFileTest, TheDeviceDoesNotOpenAnErrorNamesTheFileAndTheFileIsKept)
{
    const StateDevice& device = std::get<0>(GetParam());
    const Unreadable how = std::get<1>(GetParam());
    const std::string path = dir.path() + "/" + device.file;
    std::vector<uint8_t> bytes(device.size);
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] = (uint8_t)(i * 7 + 3);
    if (how == Unreadable::FolderInItsPlace) {
        ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    } else {
        dir.write(device.file, bytes.data(), bytes.size());
        s_refused = path;
        if (how == Unreadable::OpenRefused)
            vhStateOpenCall = refusedOpen;
        else
            vhStateReadCall = failedRead;
    }
    const std::string reason = strerror(how == Unreadable::FolderInItsPlace ? EISDIR
                                        : how == Unreadable::OpenRefused   ? EACCES
                                                                           : EIO);

    testing::internal::CaptureStderr();
    errno = 0;
    const int fd = device.open();
    const int openError = errno;
    const int accessed = device.access();
    const std::string err = testing::internal::GetCapturedStderr();
    if (fd >= 0)
        device.close(fd);
    EXPECT_EQ(fd, -1) << "the device opened as a new board";
    EXPECT_EQ(openError, EIO);
    EXPECT_EQ(accessed, 0);
    EXPECT_NE(err.find("state: cannot read the state file " + path + ": " + reason), std::string::npos) << err;

    vhStateOpenCall = savedOpen;
    vhStateReadCall = savedRead;
    if (how == Unreadable::FolderInItsPlace) {
        EXPECT_TRUE(std::filesystem::is_directory(path));
        EXPECT_TRUE(std::filesystem::is_empty(path));
    } else {
        std::vector<uint8_t> after(device.size + 1);
        EXPECT_EQ(vhStateRead(device.file, after.data(), after.size()), (long)device.size);
        after.resize(device.size);
        EXPECT_TRUE(after == bytes) << "the file changed";
        // Readable again, the file opens the device with what it holds.
        const int again = device.open();
        EXPECT_GE(again, 0);
        if (again >= 0)
            device.close(again);
    }
}

std::string UnreadableCaseName(const testing::TestParamInfo<std::tuple<StateDevice, Unreadable>>& info)
{
    static const char* const kHow[] = {"FolderInItsPlace", "OpenRefused", "ReadFails"};
    std::string name = std::string(std::get<0>(info.param).name) + "_" + kHow[int(std::get<1>(info.param))];
    for (char& c : name)
        if (c == '-')
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Devices, UnreadableStateFileTest,
                         ::testing::Combine(::testing::ValuesIn(kStateDevices),
                                            ::testing::Values(Unreadable::FolderInItsPlace, Unreadable::OpenRefused,
                                                              Unreadable::ReadFails)),
                         UnreadableCaseName);

// Only a file that is not there makes a new board: the device opens, and
// no error is written.
TEST(AbsentStateFileTest, EachDeviceOpensAsANewBoardWithoutAnError)
{
    testenv::TempDir dir;
    setenv("VARENHOLT_STATE_DIR", dir.path().c_str(), 1);
    for (const StateDevice& device : kStateDevices) {
        SCOPED_TRACE(device.name);
        vhI2cSimReset();
        lbbSimReset();
        testing::internal::CaptureStderr();
        const int fd = device.open();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_GE(fd, 0);
        if (fd >= 0)
            device.close(fd);
        EXPECT_EQ(err.find("cannot read"), std::string::npos) << err;
    }
    vhI2cSimReset();
    lbbSimReset();
    unsetenv("VARENHOLT_STATE_DIR");
}

}  // namespace
