/*
 * Plays the parts of a Linux system that a program would otherwise reach directly: files,
 * commands, the clock and network interfaces. File calls prefix an absolute path with a root
 * folder and then make the real call there. Commands are never executed: they are logged, passed
 * to a hook and answered from files under the root's .tools folder, except date, which sets the
 * simulated clock. Network requests are logged and answered from a table of interfaces that must
 * be filled in first. A reset clears the logs, hook, tables and clock between uses.
 */
#include "varenholt/sysroot/vh_sysroot.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <net/route.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "varenholt/state/vh_state.h"
#include "varenholt/vh_records.h"

// Guards all the state below. It is not recursive, so code that holds it must not call vhSysRoot,
// vhSysPath, vhSysSetTime or _vhSysRecord, each of which takes it again.
static std::mutex s_lock;
static std::string s_root;
static VhRecord<std::vector<std::string>> s_processLog;
static VhSysProcessHook s_hook;
static std::map<std::string, VhNetInterface> s_nics;
static VhRecord<VhNetRequest> s_netLog;
// Requests due to fail, each with a countdown: the call that brings it to 0 fails and removes the
// entry.
static std::map<unsigned long, int> s_netFail;
static int s_nextSocket = 1;
static std::map<int, std::vector<std::string>> s_pipes;
static int s_nextPipe = 1;
// Seconds added to the real time while the clock runs; not used while it is held.
static time_t s_clockOffset;
static bool s_clockHeld;
static time_t s_clockHeldAt;

void vhSysSetRoot(const char* folder)
{
    std::lock_guard<std::mutex> hold(s_lock);
    s_root = folder ? folder : "";
}

std::string vhSysRoot()
{
    std::lock_guard<std::mutex> hold(s_lock);
    // The default is worked out at every call, so it follows a change of the state folder's
    // environment variable.
    return s_root.empty() ? vhStatePath("sysroot") : s_root;
}

// Gives "" for a relative or null path and for one with a ".." component, so that the text of a
// path cannot climb out of the root. Callers turn "" into ENOENT, as if the file were missing.
std::string vhSysPath(const char* path)
{
    if (!path || path[0] != '/')
        return "";
    const char* p = path;
    while ((p = strstr(p, "..")) != nullptr) {
        // Only a whole component counts: "/a/../b" is refused, while "/a..b" and "/..." pass.
        bool startsPart = p == path || p[-1] == '/';
        bool endsPart = p[2] == '\0' || p[2] == '/';
        if (startsPart && endsPart)
            return "";
        p += 2;
    }
    return vhSysRoot() + path;
}

FILE* vhSysFopen(const char* path, const char* mode)
{
    std::string full = vhSysPath(path);
    if (full.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    return fopen(full.c_str(), mode);
}

int vhSysOpen(const char* path, int flags, int mode)
{
    std::string full = vhSysPath(path);
    if (full.empty()) {
        errno = ENOENT;
        return -1;
    }
    // O_CLOEXEC is added whatever the caller asks for, so the descriptor does not leak into an
    // executed program.
    return open(full.c_str(), flags | O_CLOEXEC, mode);
}

int vhSysStat(const char* path, struct stat64* st)
{
    std::string full = vhSysPath(path);
    if (full.empty()) {
        errno = ENOENT;
        return -1;
    }
    return stat64(full.c_str(), st);
}

int vhSysMkdir(const char* path, int mode)
{
    std::string full = vhSysPath(path);
    if (full.empty()) {
        errno = ENOENT;
        return -1;
    }
    return mkdir(full.c_str(), (mode_t)mode);
}

int vhSysUnlink(const char* path)
{
    std::string full = vhSysPath(path);
    if (full.empty()) {
        errno = ENOENT;
        return -1;
    }
    return unlink(full.c_str());
}

DIR* vhSysOpendir(const char* path)
{
    std::string full = vhSysPath(path);
    if (full.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    return opendir(full.c_str());
}

static void _vhSysRecord(const std::vector<std::string>& args)
{
    // The hook is copied under the lock and called after it is dropped, so that it may call back
    // into these functions without a deadlock.
    VhSysProcessHook hook;
    {
        std::lock_guard<std::mutex> hold(s_lock);
        s_processLog.push_back(args);
        hook = s_hook;
    }
    if (hook)
        hook(args);
}

static std::vector<std::string> _vhSysArgs(const char* const* argv)
{
    std::vector<std::string> args;
    for (int i = 0; argv && argv[i]; i++)
        args.push_back(argv[i]);
    return args;
}

// "date -s Y.M.D-h:m:s" in local time: the system clock is set to it.
static int _vhSysDate(const std::vector<std::string>& args)
{
    struct tm t = {};
    // Catches a character after the seconds: trailing text makes sscanf return 7 instead of 6, and
    // the date is refused.
    char end = 0;
    if (args.size() != 3 || args[1] != "-s" ||
        sscanf(args[2].c_str(), "%d.%d.%d-%d:%d:%d%c", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min,
               &t.tm_sec, &end) != 6) {
        errno = EINVAL;
        return -1;
    }
    // struct tm counts years from 1900 and months from 0: "2024.3.5-10:20:30" becomes year 124,
    // month 2. With tm_isdst at -1, mktime works out itself whether summer time applies.
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    t.tm_isdst = -1;
    time_t when = mktime(&t);
    if (when == (time_t)-1) {
        errno = EINVAL;
        return -1;
    }
    vhSysSetTime(when);
    return 0;
}

// Gives 0 with the canned output, or -1 with errno set. The output is cleared first, so a failed
// run leaves it empty. A name with a slash is refused before it is logged, which keeps the lookup
// inside .tools.
int vhSysRun(const char* const* argv, std::string* output)
{
    std::vector<std::string> args = _vhSysArgs(argv);
    if (output)
        output->clear();
    if (args.empty() || args[0].empty() || args[0].find('/') != std::string::npos) {
        errno = ENOENT;
        return -1;
    }
    // Logged before the tool is looked up: a command with no tool file still shows in the log, and
    // the hook can create or change the file that is about to be read.
    _vhSysRecord(args);
    if (args[0] == "date")
        return _vhSysDate(args);
    // The command name alone picks the file; the other arguments do not change the output.
    FILE* f = fopen((vhSysRoot() + "/.tools/" + args[0]).c_str(), "rb");
    if (!f) {
        errno = ENOENT;
        return -1;
    }
    char buffer[1024];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        if (output)
            output->append(buffer, n);
    fclose(f);
    return 0;
}

time_t vhSysTime()
{
    std::lock_guard<std::mutex> hold(s_lock);
    return s_clockHeld ? s_clockHeldAt : time(nullptr) + s_clockOffset;
}

// A running clock keeps running from the new time: set to 1500 when the real time is 1000, it
// reads 1510 ten seconds later. A held clock moves to t and stays held.
void vhSysSetTime(time_t t)
{
    std::lock_guard<std::mutex> hold(s_lock);
    if (s_clockHeld)
        s_clockHeldAt = t;
    else
        s_clockOffset = t - time(nullptr);
}

void vhSysHoldTime(time_t t)
{
    std::lock_guard<std::mutex> hold(s_lock);
    s_clockHeld = true;
    s_clockHeldAt = t;
}

// Starts nothing: success means the arguments were logged. Unlike vhSysRun, it accepts a program
// given by its path and needs no tool file.
int vhSysSpawnDaemon(const char* const* argv)
{
    std::vector<std::string> args = _vhSysArgs(argv);
    if (args.empty()) {
        errno = EINVAL;
        return -1;
    }
    _vhSysRecord(args);
    return 0;
}

// No signal is sent. A process exists when the root has a /proc/PID entry, and the attempt is
// logged even when it does not.
int vhSysKill(int pid, int signal)
{
    // Whether the process exists is decided before the hook plays its end.
    struct stat64 st;
    bool exists = pid > 0 && vhSysStat(("/proc/" + std::to_string(pid)).c_str(), &st) == 0;
    _vhSysRecord({"kill", "-" + std::to_string(signal), std::to_string(pid)});
    if (!exists) {
        errno = ESRCH;
        return -1;
    }
    return 0;
}

std::vector<std::vector<std::string>> vhSysProcessLog()
{
    std::lock_guard<std::mutex> hold(s_lock);
    return s_processLog;
}

void vhSysSetProcessHook(VhSysProcessHook hook)
{
    std::lock_guard<std::mutex> hold(s_lock);
    s_hook = hook;
}

void vhNetSetInterface(const VhNetInterface& nic)
{
    std::lock_guard<std::mutex> hold(s_lock);
    s_nics[nic.name] = nic;
}

// A null out only asks whether the interface exists; otherwise the caller gets a copy, which later
// requests do not change.
bool vhNetGetInterface(const char* name, VhNetInterface* out)
{
    std::lock_guard<std::mutex> hold(s_lock);
    auto it = s_nics.find(name ? name : "");
    if (it == s_nics.end())
        return false;
    if (out)
        *out = it->second;
    return true;
}

std::vector<VhNetRequest> vhNetLog()
{
    std::lock_guard<std::mutex> hold(s_lock);
    return s_netLog;
}

void vhNetFailRequest(unsigned long request, int skip)
{
    std::lock_guard<std::mutex> hold(s_lock);
    // One more than skip, because vhNetIoctl counts down before it tests: skip 0 fails the next
    // such request, skip 2 lets two pass and fails the third.
    s_netFail[request] = skip + 1;
}

// The handle is a plain number, not a descriptor, so it must go to vhNetClose and vhNetIoctl and
// never to the system's own calls.
int vhNetSocket()
{
    std::lock_guard<std::mutex> hold(s_lock);
    return s_nextSocket++;
}

int vhNetClose(int handle) { return handle > 0 ? 0 : -1; }

static uint32_t _vhNetAddress(const struct sockaddr& sa)
{
    // The address stays in network byte order, here and in the interface table.
    return reinterpret_cast<const struct sockaddr_in&>(sa).sin_addr.s_addr;
}

static void _vhNetSetAddress(struct sockaddr* sa, uint32_t address)
{
    struct sockaddr_in in = {};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = address;
    memcpy(sa, &in, sizeof in);
}

int vhNetIoctl(int handle, unsigned long request, void* argument)
{
    if (handle <= 0 || !argument) {
        errno = EBADF;
        return -1;
    }
    std::lock_guard<std::mutex> hold(s_lock);
    VhNetRequest record = {request, "", 0, 0, 0, 0, 0};
    if (request == SIOCADDRT || request == SIOCDELRT) {
        const struct rtentry* rt = static_cast<const struct rtentry*>(argument);
        record.name = rt->rt_dev ? rt->rt_dev : "";
        record.destination = _vhNetAddress(rt->rt_dst);
        record.gateway = _vhNetAddress(rt->rt_gateway);
        record.mask = _vhNetAddress(rt->rt_genmask);
        record.routeFlags = rt->rt_flags;
    } else {
        struct ifreq* req = static_cast<struct ifreq*>(argument);
        // A name that fills all IFNAMSIZ bytes has no terminator, so the length is bounded.
        record.name.assign(req->ifr_name, strnlen(req->ifr_name, IFNAMSIZ));
        // The cast keeps a flag in the top bit of the short from spreading as a sign. The address,
        // netmask and broadcast fields share one union in ifreq, so ifr_addr reads whichever was
        // set.
        if (request == SIOCSIFFLAGS)
            record.value = (uint16_t)req->ifr_flags;
        else if (request == SIOCSIFADDR || request == SIOCSIFNETMASK || request == SIOCSIFBRDADDR)
            record.value = _vhNetAddress(req->ifr_addr);
    }
    // Logged before any outcome is decided, so requests that fail below are in the log too.
    s_netLog.push_back(record);
    auto fail = s_netFail.find(request);
    if (fail != s_netFail.end() && --fail->second == 0) {
        s_netFail.erase(fail);
        errno = EIO;
        return -1;
    }
    // Routes live only in the log: no table is kept, and neither the device nor an earlier add is
    // checked.
    if (request == SIOCADDRT || request == SIOCDELRT)
        return 0;
    auto it = s_nics.find(record.name);
    if (it == s_nics.end()) {
        errno = ENODEV;
        return -1;
    }
    VhNetInterface& nic = it->second;
    struct ifreq* req = static_cast<struct ifreq*>(argument);
    switch (request) {
    case SIOCGIFFLAGS: req->ifr_flags = nic.flags; return 0;
    case SIOCSIFFLAGS: nic.flags = req->ifr_flags; return 0;
    case SIOCGIFADDR: _vhNetSetAddress(&req->ifr_addr, nic.address); return 0;
    case SIOCSIFADDR: nic.address = record.value; return 0;
    case SIOCGIFNETMASK: _vhNetSetAddress(&req->ifr_netmask, nic.mask); return 0;
    case SIOCSIFNETMASK: nic.mask = record.value; return 0;
    case SIOCSIFBRDADDR: nic.broadcast = record.value; return 0;
    case SIOCGIFHWADDR:
        memset(&req->ifr_hwaddr, 0, sizeof req->ifr_hwaddr);
        req->ifr_hwaddr.sa_family = ARPHRD_ETHER;
        memcpy(req->ifr_hwaddr.sa_data, nic.hardware, sizeof nic.hardware);
        return 0;
    case SIOCETHTOOL: {
        // ifr_data points to the caller's own structure, which receives the answer; link state is
        // the one query supported.
        struct ethtool_value* value = reinterpret_cast<struct ethtool_value*>(req->ifr_data);
        if (!value || value->cmd != ETHTOOL_GLINK) {
            errno = EOPNOTSUPP;
            return -1;
        }
        value->data = nic.link ? 1 : 0;
        return 0;
    }
    default: errno = EINVAL; return -1;
    }
}

int vhSysPipeOpen(const char* const* argv)
{
    std::vector<std::string> args = _vhSysArgs(argv);
    if (args.empty() || args[0].empty() || args[0].find('/') != std::string::npos) {
        errno = ENOENT;
        return -1;
    }
    _vhSysRecord(args);
    if (access((vhSysRoot() + "/.tools/" + args[0]).c_str(), F_OK) != 0) {
        errno = ENOENT;
        return -1;
    }
    // Taken only now, since _vhSysRecord and vhSysRoot above lock for themselves.
    std::lock_guard<std::mutex> hold(s_lock);
    int handle = s_nextPipe++;
    s_pipes[handle] = args;
    return handle;
}

// Forgets the pipe and gives its exit status from the tool's ".status" file, or 0 when there is no
// such file or no line matches. An unknown or already closed handle gives EBADF.
int vhSysPipeClose(int handle)
{
    std::vector<std::string> args;
    {
        std::lock_guard<std::mutex> hold(s_lock);
        auto it = s_pipes.find(handle);
        if (it == s_pipes.end()) {
            errno = EBADF;
            return -1;
        }
        args = it->second;
        s_pipes.erase(it);
    }
    FILE* f = fopen((vhSysRoot() + "/.tools/" + args[0] + ".status").c_str(), "r");
    if (!f)
        return 0;
    int status = 0;
    char line[512];
    while (fgets(line, sizeof line, f)) {
        char word[256];
        int value;
        // A line is a word and a number, matched against the last argument, with "*" matching any.
        // The first match wins: for last argument "b", the lines "a 1", "b 2", "* 3" give 2, so a
        // "*" line belongs at the end.
        if (sscanf(line, "%255s %d", word, &value) == 2 && (args.back() == word || strcmp(word, "*") == 0)) {
            status = value;
            break;
        }
    }
    fclose(f);
    return status;
}

int vhSysPipeCount()
{
    std::lock_guard<std::mutex> hold(s_lock);
    return (int)s_pipes.size();
}

// The root folder stays set and the handle counters run on, so a pipe handle from before the reset
// gives EBADF rather than closing a newer pipe.
void vhSysReset()
{
    std::lock_guard<std::mutex> hold(s_lock);
    s_pipes.clear();
    s_processLog.clear();
    s_hook = nullptr;
    s_nics.clear();
    s_netLog.clear();
    s_netFail.clear();
    s_clockOffset = 0;
    s_clockHeld = false;
    s_clockHeldAt = 0;
}
