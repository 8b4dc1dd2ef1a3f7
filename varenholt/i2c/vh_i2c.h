// The I2C adapter "/dev/i2c/0" as the main board sees it: its requests, the
// SMBus transfer record, and the device calls (open, request, close). Behind
// them runs an in-process serial EEPROM (vh_i2c_sim.h); no host device is
// ever opened.
#pragma once
#include <cstdint>

// The adapter's path; vhI2cOpen knows no other.
#define VH_I2C_ADAPTER_PATH "/dev/i2c/0"

// Adapter requests, and the block devices' buffer flush that the EEPROM
// module passes on the adapter too.
enum : uint32_t {
    VH_I2C_SLAVE = 0x703,   // the 7-bit device address, as a value
    VH_I2C_FUNCS = 0x705,   // 32-bit function mask out
    VH_I2C_SMBUS = 0x720,   // VH_I2C_SMBUS_IOCTL_DATA in/out
    VH_BLKFLSBUF = 0x1261,  // buffer flush; the adapter accepts and ignores it
};

// Function bits the adapter reports.
enum : uint32_t {
    VH_I2C_FUNC_SMBUS_READ_BYTE = 0x00020000,
    VH_I2C_FUNC_SMBUS_WRITE_BYTE_DATA = 0x00100000,
    VH_I2C_FUNC_SMBUS_WRITE_WORD_DATA = 0x00400000,
    VH_I2C_FUNC_SMBUS_READ_I2C_BLOCK = 0x04000000,
    VH_I2C_FUNC_SMBUS_WRITE_I2C_BLOCK = 0x08000000,
};

// SMBus transfer kinds and directions.
enum : uint32_t {
    VH_I2C_SMBUS_WRITE = 0,
    VH_I2C_SMBUS_READ = 1,
    VH_I2C_SMBUS_BYTE = 1,
    VH_I2C_SMBUS_BYTE_DATA = 2,
    VH_I2C_SMBUS_WORD_DATA = 3,
    VH_I2C_SMBUS_BLOCK_DATA = 5,
    VH_I2C_SMBUS_I2C_BLOCK_DATA = 6,
    VH_I2C_SMBUS_BLOCK_MAX = 32,
};

// A transfer's data: a byte, a 16-bit word, or a block whose first byte is
// its length.
union VH_I2C_SMBUS_DATA {
    uint8_t byte;
    uint16_t word;
    uint8_t block[VH_I2C_SMBUS_BLOCK_MAX + 2];
};
static_assert(sizeof(VH_I2C_SMBUS_DATA) == 34, "SMBus data block");

struct VH_I2C_SMBUS_IOCTL_DATA {
    uint8_t read_write;
    uint8_t command;
    uint32_t size;  // the transfer kind
    VH_I2C_SMBUS_DATA* data;
};
static_assert(sizeof(VH_I2C_SMBUS_IOCTL_DATA) == 12, "SMBus request record");

// Device calls, shaped like their system counterparts: -1 with errno on
// failure. arg points at the request's record, or is the value for
// VH_I2C_SLAVE and VH_BLKFLSBUF.
int vhI2cOpen(const char* path, int flags);
int vhI2cClose(int fd);
int vhI2cIoctl(int fd, uint32_t request, uintptr_t arg);
