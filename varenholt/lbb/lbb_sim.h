// Control of the simulated baseboard behind "/dev/lbb", for tests and for the
// simulated JVS chain: the driver's version, the board's memories and records,
// failures and late answers on demand, and logs of what reached the board.
// The backup memory and the configuration sector are kept in state files
// ("lbb-sram.bin", "lbb-config-sector.bin") under the stand-ins' state folder
// and loaded at every open; every change reaches them atomically. A state
// file that is there but cannot be read keeps the device from opening
// (lbbOpen fails with EIO after an error naming the file) and is never
// written over.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The board's memory map as the simulation serves it.
enum : uint32_t {
    LBB_SIM_SECTOR_ADDRESS = 0xFFFF0000,  // the configuration sector, read side
    LBB_SIM_SECTOR_FLASH = 0x3F0000,      // the same sector, flash write side
    LBB_SIM_SECTOR_SIZE = 0x10000,
    LBB_SIM_BOOT_BLOCK_A = 0xFFC10000,    // two 256-byte firmware header blocks
    LBB_SIM_BOOT_BLOCK_B = 0xFFF10000,
    LBB_SIM_BOOT_BLOCK_SIZE = 256,
    LBB_SIM_INFO_SIZE = 240,
    LBB_SIM_DEFAULT_SRAM_SIZE = 0x40000,
};

// Pseudo-requests naming the device calls that are not requests, so that
// lbbSimFailRequest can make them fail too.
enum : uint32_t {
    LBB_SIM_OPEN = 0xFFFF0001,
    LBB_SIM_READ = 0xFFFF0002,
    LBB_SIM_WRITE = 0xFFFF0003,
    LBB_SIM_WAIT = 0xFFFF0004,
};

// What the JVS chain answers to one command.
struct LbbJvsReply {
    int32_t status;   // positive: answered; negative: the baseboard's error status
    uint32_t length;  // transfer: bytes of the answer packet written
    uint32_t delay;   // polls (or readiness waits) before the answer shows
};

// The JVS chain on the baseboard's JVS line. The simulation calls it when the
// JVS transfer (0x220) or sense (0x210) command is posted, under its own lock;
// it must not call back into the driver.
class LbbJvsPort {
public:
    virtual ~LbbJvsPort() = default;
    // packet: the bytes as the main board sent them (escaped, SYNC first).
    // Writes the answer packet (escaped) into answer, at most capacity bytes;
    // the answer's offset and length go back to the main board.
    virtual LbbJvsReply Transfer(const uint8_t* packet, uint32_t length, uint8_t* answer, uint32_t capacity) = 0;
    // The sense line's value, answered as the command's first answer word.
    virtual LbbJvsReply Sense(uint32_t* value) = 0;
};

// Without a port the sense answers 2 (no I/O board) and a transfer answers
// the status -1. The port is not owned; null removes it.
void lbbSimSetJvsPort(LbbJvsPort* port);

// Every setting back to its default, logs and counters cleared, answers still
// waiting dropped, the JVS port removed. The state files are left alone.
void lbbSimReset();

// The four version bytes the driver reports (default 1, 0, 0, 0).
void lbbSimSetVersion(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3);
// The backup memory's size (default 256 KB), taken at the next open.
void lbbSimSetSramSize(uint32_t size);

// After skip calls that pass, the next count calls of the request (or of a
// pseudo-request) fail with EIO; count -1 fails all of them. Count 0 removes
// the rule. One rule per request.
void lbbSimFailRequest(uint32_t request, int skip, int count);

// Every later command with this code is answered with this status and has no
// effect on the board (a positive status keeps the effect).
void lbbSimSetAnswerStatus(uint32_t code, int32_t status);
void lbbSimClearAnswerStatus(uint32_t code);
// Answers of later commands show only after this many polls of the command
// (0.15 and later) or readiness waits (old interface).
void lbbSimSetAnswerDelay(uint32_t polls);
// While held, no answer shows; releasing lets the held ones come, in the
// order they were posted.
void lbbSimHoldAnswers(int hold);
// Old interface: the command area reads busy for the next reads reads of its
// status (-1: always).
void lbbSimSetAreaBusy(int reads);
// Old interface: answers left in the driver from an earlier run, waiting to
// be taken at every later open.
void lbbSimSetStrayAnswers(uint32_t count);

// The 240-byte information record as the board stores it.
void lbbSimSetInfoRecord(const uint8_t* record);
// A 256-byte firmware header block (LBB_SIM_BOOT_BLOCK_A or _B).
void lbbSimSetBootBlock(uint32_t address, const uint8_t* block);
// The configuration sector: whole (size bytes from offset 0 of the sector);
// written to its state file at once.
int lbbSimSetConfigSector(const uint8_t* data, size_t size);
// The configuration sector as it stands (loaded from its state file when the
// device is closed); 1, or 0 when size is above the sector or the state file
// cannot be read.
int lbbSimGetConfigSector(uint8_t* out, size_t size);
// Backup memory bytes, reading and writing its state file when the device is
// closed; 1, or 0 outside the memory or when the state file cannot be read.
int lbbSimSramPeek(uint32_t address, void* out, size_t size);
int lbbSimSramPoke(uint32_t address, const void* data, size_t size);
// Window bytes as they stand; 1, or 0 outside the window or while closed.
int lbbSimWindowPeek(uint32_t offset, void* out, size_t size);
int lbbSimWindowPoke(uint32_t offset, const void* data, size_t size);

struct LbbSimTransfer {
    uint32_t request;  // LBB_IOC_SRAM_READ, LBB_IOC_SRAM_WRITE, or 0x180 for a flash write
    uint32_t address;
    uint32_t length;
};

int lbbSimIsOpen();
// Calls of a request since the last reset (pseudo-requests included), failed
// ones counted too.
uint32_t lbbSimRequestCount(uint32_t request);
// Backup memory transfers that reached the board, in order.
std::vector<LbbSimTransfer> lbbSimSramLog();
// Flash writes that reached the board, in order.
std::vector<LbbSimTransfer> lbbSimFlashLog();
// Every command record as it was posted (old interface: with its slot bits).
std::vector<std::vector<uint32_t>> lbbSimCommandLog();
// Commands posted and not yet taken back by the main board.
uint32_t lbbSimOutstanding();
// Blocks of the 1.00 driver's window allocator in use.
uint32_t lbbSimShmBlocksInUse();
