// Simulated port I/O of the main board: the process's I/O privilege level,
// ports holding values that tests set and that the program's writes change,
// and the bridge's PCI configuration file. No real I/O port or system file is
// ever touched.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

// The bridge's configuration file; vhPciConfigOpen serves no other path.
#define VH_BRIDGE_CONFIG_PATH "/proc/bus/pci/00/1f.0"

// The port that the pausing forms write after each access.
enum : uint16_t { VH_PORT_PAUSE = 0x80 };

// Sets the I/O privilege level (0 to 3): 0, or -1 with EPERM when the
// simulation refuses it or the level is out of range.
int vhIopl(int level);

// Port accesses. Each port address holds one 32-bit value; a narrower access
// reads or replaces its low bytes. A port never set reads all ones. An access
// made below privilege level 3 is counted as a fault and reads all ones
// without changing anything, where the real machine would stop the program.
uint8_t vhInb(uint16_t port);
uint16_t vhInw(uint16_t port);
uint32_t vhInl(uint16_t port);
void vhOutb(uint8_t value, uint16_t port);
void vhOutw(uint16_t value, uint16_t port);
void vhOutl(uint32_t value, uint16_t port);
// The pausing forms: the access followed by a byte write to port 0x80.
uint8_t vhInb_p(uint16_t port);
uint16_t vhInw_p(uint16_t port);
uint32_t vhInl_p(uint16_t port);
void vhOutb_p(uint8_t value, uint16_t port);
void vhOutw_p(uint16_t value, uint16_t port);
void vhOutl_p(uint32_t value, uint16_t port);

// Opens the bridge's configuration file for reading (mode "r" or "rb"): a
// stream over the simulated 256 configuration bytes. Any other path or mode,
// or a bridge the test removed: null with errno ENOENT (or EACCES).
FILE* vhPciConfigOpen(const char* path, const char* mode);

// Test control.
struct VhPortAccess {
    uint16_t port;
    uint8_t width;  // 1, 2 or 4 bytes
    uint8_t write;  // 1 for an output
    uint32_t value;
};
// Level 0, permission granted, no port set, the log and fault count cleared,
// the default bridge configuration present.
void vhPortReset();
void vhPortRefuseIopl(int refuse);
int vhPortLevel();
void vhPortSet(uint16_t port, uint32_t value);
uint32_t vhPortGet(uint16_t port);
// Accesses in order, pause writes included.
std::vector<VhPortAccess> vhPortLog();
uint32_t vhPortFaults();
// The 256 configuration bytes (the default names an LPC bridge whose word at
// 0x58 is 0x0481 and at 0x40 is 0x0401); null removes the file.
void vhPortSetBridgeConfig(const uint8_t* bytes);
