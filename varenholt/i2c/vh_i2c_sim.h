// Control of the simulated serial EEPROM behind "/dev/i2c/0", for tests: an
// M24Cxx-like device of 8192 bytes at address 0x57 with a 16-bit address
// counter, 16-byte write pages and a write cycle during which it does not
// acknowledge. Its contents live in the state file "i2c0-eeprom.bin" under
// the stand-ins' state folder, loaded at every open and replaced atomically
// after every write that reaches the device. Without that file the device
// holds what a board leaves the factory with: the platform's static system
// record in both its copies, every other byte erased (0xFF). A file that is
// there but cannot be read keeps the adapter from opening (vhI2cOpen fails
// with EIO after an error naming the file) and is never written over.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "varenholt/state/vh_state.h"

enum : uint32_t {
    VH_I2C_SIM_EEPROM_ADDRESS = 0x57,
    VH_I2C_SIM_EEPROM_SIZE = 8192,
    VH_I2C_SIM_PAGE = 16,
};
#define VH_I2C_SIM_STATE_FILE VH_STATE_FILE_EEPROM

// Every setting back to its default (all functions reported, a write cycle of
// one refused transfer, no failure rules), the log cleared. The state file is
// left alone; an open adapter stays open.
void vhI2cSimReset();

// The function bits the adapter reports.
void vhI2cSimSetFunctions(uint32_t functions);
// Non-zero: the function query (0x705) or the device selection (0x703) fails.
void vhI2cSimFailFunctionQuery(int fail);
void vhI2cSimFailSelect(int fail);
// Transfers the device refuses after each write it accepts (its write
// cycle); -1 keeps it busy for ever: it acknowledges nothing from now on.
void vhI2cSimSetWriteCycle(int transfers);
// After skip transfers that pass, the next count transfers fail; count -1
// fails all of them. Count 0 removes the rule.
void vhI2cSimFailTransfers(int skip, int count);
// Once this many further writes have reached the device, it answers no
// further transfer (-1 removes the rule).
void vhI2cSimStopAfterWrites(int writes);

// One SMBus transfer as the adapter saw it.
struct VhI2cTransfer {
    uint8_t read;     // 1 for a read
    uint8_t command;
    uint32_t kind;
    std::vector<uint8_t> data;  // write: the bytes after the command; read: the bytes returned
    int ok;           // 1 when the device acknowledged it
};
// Transfers since the last reset, refused ones included.
std::vector<VhI2cTransfer> vhI2cSimLog();
void vhI2cSimClearLog();
// Writes that reached the device (byte or page) since the last reset.
uint32_t vhI2cSimWriteCount();
uint32_t vhI2cSimFlushCount();
int vhI2cSimIsOpen();
// The device's address counter.
uint32_t vhI2cSimCounter();

// Device bytes, through the state file when the adapter is closed; 1, or 0
// outside the device or when the state file cannot be read.
int vhI2cSimPeek(uint32_t address, void* out, size_t size);
int vhI2cSimPoke(uint32_t address, const void* data, size_t size);
