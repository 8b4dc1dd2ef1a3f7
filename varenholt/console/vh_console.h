// The console's tone request as the main board sees it: "/dev/console" opens
// onto a recorder, and the tone request is kept for tests instead of being
// sounded. No host console is ever opened.
#pragma once
#include <cstdint>
#include <vector>

#define VH_CONSOLE_PATH "/dev/console"

enum : uint32_t {
    VH_KDMKTONE = 0x4B30,  // tone: (duration in ms << 16) | period in timer ticks
};

// Device calls, shaped like their system counterparts: -1 with errno.
int vhConsoleOpen(const char* path, int flags);
int vhConsoleClose(int fd);
int vhConsoleIoctl(int fd, uint32_t request, uintptr_t arg);

// Test control.
struct VhConsoleRequest {
    uint32_t request;
    uintptr_t arg;
};
// No failures, nothing recorded, every descriptor closed.
void vhConsoleSimReset();
void vhConsoleSimFailOpen(int fail);
void vhConsoleSimFailRequest(int fail);
// Requests accepted since the last reset, in order.
std::vector<VhConsoleRequest> vhConsoleSimRequests();
// Descriptors open now.
int vhConsoleSimOpenCount();
