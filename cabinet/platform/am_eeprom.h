// The main board's serial EEPROM (8192 bytes, M24Cxx kind, I2C address 0x57
// on "/dev/i2c/0"): byte reads, byte and page writes, copies within the
// device, with the retry windows that wait out its write cycle. The platform's
// system records and the game's settings live on it.
#pragma once
#include <cstdint>

#include "varenholt/i2c/vh_i2c.h"

#define AM_EEPROM_ADAPTER VH_I2C_ADAPTER_PATH
enum : uint32_t {
    AM_EEPROM_DEVICE_ADDRESS = 0x57,
    AM_EEPROM_PAGE_SIZE = 16,
    AM_EEPROM_COPY_CHUNK = 256,
    AM_EEPROM_RETRY_USEC = 10000,
};

// Results.
enum {
    AM_EEPROM_ERR_ARGUMENT = -1,  // no buffer, or the adapter did not open
    AM_EEPROM_ERR_DEVICE = -2,    // a needed function is missing or the device not selected
    AM_EEPROM_ERR_SEEK = -3,
    AM_EEPROM_ERR_READ = -4,
    AM_EEPROM_ERR_WRITE = -5,
    AM_EEPROM_ERR_SMBUS = -6,
};

// Module state; all zero before opening.
struct AM_EEPROM_CONTEXT {
    int32_t opened;
    int32_t fd;              // -1 when not open
    uint32_t functions;      // the adapter's function bits
    uint32_t writePause;     // microseconds after each write ("i2csleep")
    int32_t flushBeforeRead; // "enableflush"
    int32_t pageWrite;       // "enablepagewrite"
};
extern AM_EEPROM_CONTEXT amEepromContext;

// 0; -1 when the adapter does not open; -2 when it lacks a needed function
// or the device cannot be selected.
int amEepromInit();
void amEepromExit();
// "i2csleep", "enableflush" or "enablepagewrite"; any other keyword changes
// nothing and is always reported.
void amEepromSetWorkaround(const char* keyword, uint32_t value);

// 0, or the first failure; bytes before a failing one are done.
int amEepromRead(uint32_t address, void* buffer, uint32_t count);
int amEepromWrite(const void* buffer, uint32_t address, uint32_t count);
int amEepromCopy(uint32_t source, uint32_t destination, uint32_t count);

// The device's byte-address framing.
int amEepromM24CxxSetCurrentAddress(int fd, uint16_t address);
int amEepromM24CxxReadCurrentAddress(int fd, uint8_t* out);
int amEepromM24CxxReadRandomAddress(int fd, uint16_t address, uint8_t* out);
int amEepromM24CxxWriteByte(int fd, uint16_t address, uint8_t value);
int amEepromM24CxxWriteBytes(int fd, uint16_t address, uint32_t count, const uint8_t* buffer);
int amEepromM24CxxWritePage(int fd, uint16_t address, uint32_t count, const uint8_t* buffer);
int amEepromM24CxxWritePages(int fd, uint16_t address, uint32_t count, const uint8_t* buffer);

// One SMBus transfer each: 0 (block reads: the block length), or -6.
int amEepromSmbusAccess(int fd, uint8_t direction, uint8_t command, uint32_t kind, VH_I2C_SMBUS_DATA* data);
int amEepromReadByte(int fd, uint8_t* out);
int amEepromWriteByte(int fd, uint8_t value);
int amEepromReadByteData(int fd, uint8_t command, uint8_t* out);
int amEepromWriteByteData(int fd, uint8_t command, uint8_t value);
int amEepromReadWordData(int fd, uint8_t command, uint16_t* out);
int amEepromWriteWordData(int fd, uint8_t command, uint16_t value);
// buffer receives up to 32 bytes.
int amEepromReadBlockData(int fd, uint8_t command, uint8_t* buffer);
int amEepromWriteBlockData(int fd, uint8_t command, uint8_t length, const uint8_t* buffer);
int amEepromReadI2cBlock(int fd, uint8_t command, uint8_t* buffer);
int amEepromWriteI2cBlock(int fd, uint8_t command, uint8_t length, const uint8_t* buffer);
