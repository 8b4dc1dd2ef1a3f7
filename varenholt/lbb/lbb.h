// The baseboard driver "/dev/lbb" as the main board sees it: its requests and
// argument records, and the device calls (open, request, positioned read and
// write, readiness wait, close). Behind them runs the in-process simulated
// baseboard of lbb_sim.h; nothing here reaches a host device.
#pragma once
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

// The device's path; lbbOpen knows no other.
#define LBB_DEVICE_PATH "/dev/lbb"

// Driver requests.
enum : uint32_t {
    LBB_IOC_VERSION = 0x8004BC02,    // 4 bytes out: version bytes b0..b3
    LBB_IOC_POST = 0xC020BC06,       // command record in/out (0.15 and later)
    LBB_IOC_POLL = 0xC020BC07,       // answer record in/out (0.15 and later)
    LBB_IOC_SHM_ALLOC = 0xBC0A,      // one word in/out: size in, offset out (1.00)
    LBB_IOC_SHM_FREE = 0xBC0B,       // one word in/out: offset in (1.00)
    LBB_IOC_SRAM_SIZE = 0x8004BC0C,  // one word out: backup memory size
    LBB_IOC_OLD_POST = 0x100,        // command record in (old)
    LBB_IOC_OLD_STATUS = 0x101,      // one word out, negative while busy (old)
    LBB_IOC_OLD_TAKE = 0x201,        // answer record out (old)
    LBB_IOC_START = 0x300,           // the value 0 (old and 0.15)
    LBB_IOC_SEEK = 0x400,            // the window offset, as a value
    LBB_IOC_SRAM_WRITE = 0x600,      // LBB_SRAM_WRITE_ARG
    LBB_IOC_SRAM_READ = 0x601,       // LBB_SRAM_READ_ARG
};

// The shared-memory window and where the baseboard sees it.
enum : uint32_t {
    LBB_SHM_SIZE = 0x80000,
    LBB_SHM_BOARD_BASE = 0x00F00000,
};

struct LBB_SRAM_WRITE_ARG {
    uint32_t address;    // destination in the backup memory
    const void* buffer;  // source
    uint32_t length;
};
static_assert(sizeof(LBB_SRAM_WRITE_ARG) == 12, "three 32-bit words");

struct LBB_SRAM_READ_ARG {
    void* buffer;        // destination
    uint32_t address;    // source in the backup memory
    uint32_t length;
};
static_assert(sizeof(LBB_SRAM_READ_ARG) == 12, "three 32-bit words");

// Device calls, shaped like their system counterparts: -1 with errno on failure.
int lbbOpen(const char* path, int flags);
int lbbClose(int fd);
// arg is a pointer to the request's record, or the value for requests that
// take one (LBB_IOC_START, LBB_IOC_SEEK).
int lbbIoctl(int fd, uint32_t request, uintptr_t arg);
ssize_t lbbRead(int fd, void* buffer, size_t size);
ssize_t lbbWrite(int fd, const void* buffer, size_t size);
// Waits up to timeoutUs for the descriptor to read ready (old interface: an
// answer waits to be taken): 1 ready, 0 timed out, -1 with errno.
int lbbWaitReadable(int fd, long timeoutUs);
