// The operating system as the platform library's OS-information and boot-id
// code sees it: system files below a root folder that is a setting, tools and
// daemons started from argument vectors, signals, and the interface and route
// requests of a datagram socket. Nothing here reaches the host: files resolve
// below the root, tools are recorded and answer from fixture files, and socket
// requests act on simulated interfaces and are recorded.
#pragma once
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <ctime>
#include <vector>

// The root folder: the one set here, or "sysroot" in the stand-ins' state
// folder when none is set. Null or empty restores the default.
void vhSysSetRoot(const char* folder);
std::string vhSysRoot();
// An absolute system path below the root; empty for a relative path or one
// with a ".." part.
std::string vhSysPath(const char* path);

// The system calls of the same names on the path below the root; a refused
// path fails with ENOENT. Status and folder entries use the 64-bit records,
// which a 32-bit program needs on file systems with large inode numbers.
FILE* vhSysFopen(const char* path, const char* mode);
int vhSysOpen(const char* path, int flags, int mode);
int vhSysStat(const char* path, struct stat64* st);
int vhSysMkdir(const char* path, int mode);
int vhSysUnlink(const char* path);
DIR* vhSysOpendir(const char* path);

// Runs a tool from an argument vector (argv[0] the tool's name, null ended)
// and collects its standard output: recorded, and answered by the fixture
// file ".tools/<name>" below the root. 0, or -1 when the tool is not there.
// "date -s Y.M.D-h:m:s" is answered by the system clock below: it sets that
// clock (0), or -1 for a time it cannot read.
int vhSysRun(const char* const* argv, std::string* output);

// The system clock as programs see it: the host's time moved by what was set
// here; the host's clock is never changed.
time_t vhSysTime();
// The clock shows t now and runs on from there (stands at t while held).
void vhSysSetTime(time_t t);
// The clock stands still at t (for tests); setting it moves it and it stays
// there. vhSysReset lets it run with the host's time again.
void vhSysHoldTime(time_t t);
// Starts a detached daemon from an argument vector: recorded; 0.
int vhSysSpawnDaemon(const char* const* argv);
// Sends a signal: recorded as {"kill", "-<signal>", "<pid>"}; 0 when the
// process's folder exists below the root's "/proc", else -1 with ESRCH.
int vhSysKill(int pid, int signal);

// What was run, started or signalled, in order, and a hook called with each
// such argument vector as it happens (a test creates or removes its fixture
// processes there). Null removes the hook.
std::vector<std::vector<std::string>> vhSysProcessLog();
typedef void (*VhSysProcessHook)(const std::vector<std::string>& argv);
void vhSysSetProcessHook(VhSysProcessHook hook);

// Simulated network interfaces behind the socket requests.
struct VhNetInterface {
    std::string name;
    int16_t flags;      // IFF_UP, IFF_RUNNING ...
    uint32_t address;   // network byte order
    uint32_t mask;
    uint32_t broadcast;
    int link = 1;              // the cable's link state, as ETHTOOL_GLINK reports it
    uint8_t hardware[6] = {};  // the MAC address SIOCGIFHWADDR reports
};
void vhNetSetInterface(const VhNetInterface& nic);
// The interface as it stands; false when unknown.
bool vhNetGetInterface(const char* name, VhNetInterface* out);

// One recorded socket request: the request code, the interface name and the
// value it carried (address, or flags for the flag requests); route requests
// carry their destination, gateway, mask and route flags.
struct VhNetRequest {
    unsigned long request;
    std::string name;
    uint32_t value;
    uint32_t destination;
    uint32_t gateway;
    uint32_t mask;
    uint32_t routeFlags;
};
std::vector<VhNetRequest> vhNetLog();
// After skip calls of the request pass, the next one fails with EIO.
void vhNetFailRequest(unsigned long request, int skip);

// A datagram socket for the requests: a handle above 0, or -1.
int vhNetSocket();
int vhNetClose(int handle);
// The interface requests SIOCGIFFLAGS, SIOCSIFFLAGS, SIOCGIFADDR,
// SIOCSIFADDR, SIOCGIFNETMASK, SIOCSIFNETMASK, SIOCSIFBRDADDR (struct ifreq)
// SIOCGIFHWADDR, SIOCETHTOOL with ETHTOOL_GLINK (struct ethtool_value behind
// ifr_data) and the route requests SIOCADDRT and SIOCDELRT (struct rtentry):
// 0, or -1 with errno (ENODEV for an unknown interface).
int vhNetIoctl(int handle, unsigned long request, void* argument);

// A tool started with its output on a read pipe (as popen does), from an
// argument vector: recorded, and answered when the pipe is closed. A handle
// above 0, or -1 with ENOENT when the fixture file ".tools/<name>" is not
// there.
int vhSysPipeOpen(const char* const* argv);
// Closes the pipe, waiting for the tool: its exit status, given by the first
// line "<word> <status>" of ".tools/<name>.status" whose word is the last
// argument or "*" (0 without such a line); -1 for a handle not open.
int vhSysPipeClose(int handle);
// The pipes open now.
int vhSysPipeCount();

// Logs, interfaces, failures, hook and clock setting cleared; the root kept.
void vhSysReset();
