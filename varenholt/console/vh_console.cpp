#include "varenholt/console/vh_console.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>

namespace {

// Descriptor numbers far from the process's own.
const int VH_CONSOLE_FD_BASE = 0x4B00;
const int VH_CONSOLE_FDS = 16;

struct Console {
    bool open[VH_CONSOLE_FDS] = {};
    int failOpen = 0;
    int failRequest = 0;
    std::vector<VhConsoleRequest> requests;
};

pthread_mutex_t s_lock = PTHREAD_MUTEX_INITIALIZER;
Console s_console;

struct Guard {
    Guard() { pthread_mutex_lock(&s_lock); }
    ~Guard() { pthread_mutex_unlock(&s_lock); }
};

bool _valid(int fd)
{
    return fd >= VH_CONSOLE_FD_BASE && fd < VH_CONSOLE_FD_BASE + VH_CONSOLE_FDS && s_console.open[fd - VH_CONSOLE_FD_BASE];
}

}  // namespace

int vhConsoleOpen(const char* path, int flags)
{
    Guard g;
    if (!path || strcmp(path, VH_CONSOLE_PATH) != 0) {
        errno = ENOENT;
        return -1;
    }
    if (s_console.failOpen) {
        errno = EACCES;
        return -1;
    }
    for (int i = 0; i < VH_CONSOLE_FDS; i++) {
        if (!s_console.open[i]) {
            s_console.open[i] = true;
            return VH_CONSOLE_FD_BASE + i;
        }
    }
    errno = EMFILE;
    return -1;
}

int vhConsoleClose(int fd)
{
    Guard g;
    if (!_valid(fd)) {
        errno = EBADF;
        return -1;
    }
    s_console.open[fd - VH_CONSOLE_FD_BASE] = false;
    return 0;
}

int vhConsoleIoctl(int fd, uint32_t request, uintptr_t arg)
{
    Guard g;
    if (!_valid(fd)) {
        errno = EBADF;
        return -1;
    }
    if (request != VH_KDMKTONE) {
        errno = ENOTTY;
        return -1;
    }
    if (s_console.failRequest) {
        errno = EPERM;
        return -1;
    }
    s_console.requests.push_back({request, arg});
    return 0;
}

void vhConsoleSimReset()
{
    Guard g;
    s_console = Console();
}

void vhConsoleSimFailOpen(int fail)
{
    Guard g;
    s_console.failOpen = fail;
}

void vhConsoleSimFailRequest(int fail)
{
    Guard g;
    s_console.failRequest = fail;
}

std::vector<VhConsoleRequest> vhConsoleSimRequests()
{
    Guard g;
    return s_console.requests;
}

int vhConsoleSimOpenCount()
{
    Guard g;
    int n = 0;
    for (bool o : s_console.open)
        n += o;
    return n;
}
