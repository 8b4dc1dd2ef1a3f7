/*
 * Gathers system facts from /proc text, socket requests, lspci output and the baseboard's
 * information record, and changes the addresses, routes and DHCP client of eth0 and eth1. The awk,
 * grep and pgrep helpers work on text of at most 512 bytes, and the route, process and name server
 * parsers build on them. A static setup runs in a fixed order: stop the DHCP client, delete the
 * routes, set the address, then add the gateway and write the name servers. The DHCP state is not
 * stored here but worked out anew from the process list and the pid file at each query.
 */
#include "cabinet/platform/am_osinfo.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <net/route.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

#include "cabinet/baseboard/bc_cmd.h"
#include "cabinet/baseboard/bc_lib.h"
#include "cabinet/platform/am_lib.h"
#include "cabinet/platform/am_misc.h"
#include "varenholt/sysroot/vh_sysroot.h"

// A locally administered prefix: this board's maker has no registered one here.
const uint8_t TarqMacAddress[3] = {0x02, 0x56, 0x48};

#define OS_MSG(...) amDebugPrint(amOsinfoDebugLevel, __VA_ARGS__)

static const char FILE_NAME[] = "am_osinfo.c";
static const size_t TEXT_MAX = 512;
static const char* const PID_FILES[2] = {"/var/run/dhcpcd-eth0.pid", "/var/run/dhcpcd-eth1.pid"};

// Puts the first octet in the low byte, which on a little-endian host is the layout of
// sin_addr.s_addr: _ip(0, 0, 0, 1) is 0x01000000.
static uint32_t _ip(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    return (uint32_t)a | ((uint32_t)b << 8) | ((uint32_t)c << 16) | ((uint32_t)d << 24);
}

// Cuts text that is too long and always terminates the field. size must be at least 1, because
// size - 1 would wrap at 0.
static void _copyText(char* field, size_t size, const std::string& text)
{
    size_t n = std::min(text.size(), size - 1);
    memcpy(field, text.data(), n);
    field[n] = '\0';
}

// Reads in chunks until end of file or limit, since /proc files report no useful size beforehand.
// An empty file still counts as read; when the file cannot be opened, out keeps its old content.
static bool _readSystemFile(const char* path, std::string* out, size_t limit = 1 << 20)
{
    FILE* f = vhSysFopen(path, "r");
    if (!f)
        return false;
    out->clear();
    char buffer[512];
    size_t n;
    while (out->size() < limit && (n = fread(buffer, 1, std::min(sizeof buffer, limit - out->size()), f)) > 0)
        out->append(buffer, n);
    fclose(f);
    return true;
}

// Splits at newlines and drops them. A final newline adds no empty line, so "a\nb" and "a\nb\n"
// both give two lines, while empty lines in the middle are kept.
static std::vector<std::string> _lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Text helpers

int awk(int n, const char* text, char* field)
{
    if (!text || !field)
        return 1;
    // From here on each failure leaves an empty string in field, so a caller that ignores the
    // result does not read old text.
    field[0] = '\0';
    if (n <= 0)
        return 1;
    const char* p = text;
    for (int count = 0;;) {
        while (*p && isspace((unsigned char)*p))
            p++;
        if (!*p)
            return 1;
        const char* start = p;
        while (*p && !isspace((unsigned char)*p))
            p++;
        if (!*p)
            return 1;  // a field counts only when whitespace follows it
        if (++count == n) {
            size_t length = (size_t)(p - start);
            // The caller's field must have room for 511 bytes, 510 characters and the terminator;
            // the callers here pass TEXT_MAX bytes.
            if (length > 510) {
                OS_MSG("%s:%s: output overflow\n", FILE_NAME, "awk");
                return 3;
            }
            memcpy(field, start, length);
            field[length] = '\0';
            return 0;
        }
    }
}

// Appends a matching line and its newline while the output stays below 512.
static bool _appendLine(char* output, size_t* used, const std::string& line)
{
    // Without an output the caller wants only the match result, as amOsinfoKillDhcpEth0 does, so
    // nothing can overflow.
    if (!output)
        return true;
    // The 1 is the newline, and reaching 512 is refused to keep a byte for the terminator: with
    // 500 bytes used, a line of 10 fits and a line of 11 does not.
    if (*used + line.size() + 1 >= TEXT_MAX)
        return false;
    memcpy(output + *used, line.data(), line.size());
    output[*used + line.size()] = '\n';
    *used += line.size() + 1;
    output[*used] = '\0';
    return true;
}

// Matches a plain substring, not a regular expression. Returns 0 with a match, 1 without one and 3
// when a line or the output is too long; lines added before an overflow stay in output. The output
// is emptied before text is read, so the two must not be the same buffer.
int grep(const char* pattern, const char* text, char* output)
{
    if (output)
        output[0] = '\0';
    if (!pattern || !text)
        return 1;
    size_t used = 0;
    int result = 1;
    for (const std::string& line : _lines(text)) {
        // The length is tested before the match, so one overlong line ends the search even when it
        // does not contain the pattern.
        if (line.size() > 510) {
            OS_MSG("%s:%s: Err too long line %s\n", FILE_NAME, "grep", line.c_str());
            return 3;
        }
        if (line.find(pattern) == std::string::npos)
            continue;
        result = 0;
        if (!_appendLine(output, &used, line)) {
            OS_MSG("%s:%s: Err output overflow\n", FILE_NAME, "grep");
            return 3;
        }
    }
    return result;
}

// Works like grep on a file read line by line, with 2 as the additional result for a null argument
// or a file that cannot be opened.
int grepFile(const char* pattern, const char* file, char* lines)
{
    if (lines)
        lines[0] = '\0';
    if (!pattern || !file)
        return 2;
    FILE* f = vhSysFopen(file, "r");
    if (!f)
        return 2;
    size_t used = 0;
    int result = 1;
    char buffer[TEXT_MAX + 1];
    while (fgets(buffer, sizeof buffer, f)) {
        size_t length = strlen(buffer);
        bool complete = length > 0 && buffer[length - 1] == '\n';
        if (complete)
            buffer[--length] = '\0';
        // fgets takes up to 512 characters here, so 511 and a newline still make a whole line. A
        // last line without a newline is accepted because end of file was reached; otherwise the
        // buffer holds only part of a longer line.
        if (length > 511 || (!complete && !feof(f))) {
            OS_MSG("%s:%s: Err too long line %s\n", FILE_NAME, "grepFile", buffer);
            fclose(f);
            return 3;
        }
        if (!strstr(buffer, pattern))
            continue;
        result = 0;
        if (!_appendLine(lines, &used, buffer)) {
            OS_MSG("%s:%s: Err output overflow\n", FILE_NAME, "grepFile");
            fclose(f);
            return 3;
        }
    }
    fclose(f);
    return result;
}

// Lists the processes whose command line contains pattern, as "id command" lines in rising order
// of id. Returns 0 when at least one matched and 1 otherwise; text must hold 512 bytes.
int pgrep(const char* pattern, char* text)
{
    if (!text)
        return 1;
    text[0] = '\0';
    if (!pattern)
        return 1;
    DIR* dir = vhSysOpendir("/proc");
    if (!dir)
        return 1;
    std::vector<long> ids;
    while (struct dirent64* entry = readdir64(dir)) {
        const char* name = entry->d_name;
        // Only names made wholly of digits are processes. At most nine digits are taken, so the
        // number fits a 32-bit long.
        if (!name[0] || strspn(name, "0123456789") != strlen(name) || strlen(name) > 9)
            continue;
        struct stat64 st;
        if (vhSysStat((std::string("/proc/") + name).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        ids.push_back(atol(name));
    }
    closedir(dir);
    // Directory order is not relied on: callers that take the first line get the lowest id.
    std::sort(ids.begin(), ids.end());
    size_t used = 0;
    int result = 1;
    for (long id : ids) {
        char path[64];
        snprintf(path, sizeof path, "%s/%ld/cmdline", "/proc", id);
        FILE* f = vhSysFopen(path, "r");
        // The process may have ended since the directory was read, which is no error.
        if (!f)
            continue;
        char command[TEXT_MAX];
        size_t n = fread(command, 1, TEXT_MAX - 1, f);
        fclose(f);
        // The kernel separates the arguments with null bytes. As spaces they form one string, so
        // strstr can look past the program name: "dhcpcd", "eth0" becomes "dhcpcd eth0 ".
        for (size_t i = 0; i < n; i++)
            if (command[i] == '\0')
                command[i] = ' ';
        command[n] = '\0';
        if (!strstr(command, pattern))
            continue;
        result = 0;
        std::string line = std::to_string(id) + " " + command;
        // A line that does not fit is left out while the result stays 0, and a shorter one after
        // it can still be added.
        _appendLine(text, &used, line);
    }
    return result;
}

int getRoutingTablesString(char* text)
{
    if (!text)
        return -1;
    std::string table;
    if (!_readSystemFile("/proc/net/route", &table))
        return -1;
    const size_t capacity = 10240;
    // The table is appended to what text already holds, so text must be a terminated string on
    // entry, in a buffer of 10240 bytes. A table too long for the remaining room is cut.
    size_t used = strnlen(text, capacity - 1);
    size_t n = std::min(table.size(), capacity - 1 - used);
    memcpy(text + used, table.data(), n);
    text[used + n] = '\0';
    return 0;
}

// Interfaces and socket requests

int NetworkInterfaceName(int nic, char* name)
{
    if (!name) {
        OS_MSG("%s: Arg Error.\n", "NetworkInterfaceName");
        return -1;
    }
    if (nic != 0 && nic != 1) {
        name[0] = '\0';
        OS_MSG("%s: Arg Error.\n", "NetworkInterfaceName");
        return -1;
    }
    // strncpy fills all 15 bytes with zeros after the name, which also terminates it, so name must
    // have room for at least 15 bytes.
    strncpy(name, nic == 0 ? "eth0" : "eth1", 15);
    return 0;
}

static bool _nicName(int nic, char* name, const char* who)
{
    if (NetworkInterfaceName(nic, name) == 0)
        return true;
    OS_MSG("%s:%s: failed NetworkInterfaceName\n", FILE_NAME, who);
    return false;
}

// Builds the address as a sockaddr_in and copies its bytes, which avoids reading a sockaddr
// through a pointer of another type. _getAddress does the reverse.
static void _setAddress(struct sockaddr* sa, uint32_t address)
{
    struct sockaddr_in in = {};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = address;
    memcpy(sa, &in, sizeof in);
}

static uint32_t _getAddress(const struct sockaddr* sa)
{
    struct sockaddr_in in;
    memcpy(&in, sa, sizeof in);
    return in.sin_addr.s_addr;
}

// One interface request on a datagram socket of the system layer.
static int _nicRequest(const char* name, unsigned long request, struct ifreq* req)
{
    int s = vhNetSocket();
    if (s <= 0)
        return -1;
    strncpy(req->ifr_name, name, IFNAMSIZ - 1);
    req->ifr_name[IFNAMSIZ - 1] = '\0';
    int result = vhNetIoctl(s, request, req);
    // Closing the socket may change errno, and the callers print the errno of the request after a
    // failure.
    int saved = errno;
    vhNetClose(s);
    errno = saved;
    return result;
}

static int _routeRequest(const char* name, unsigned long request, uint32_t destination, uint32_t gateway,
                         uint32_t mask, unsigned short flags)
{
    struct rtentry rt;
    memset(&rt, 0, sizeof rt);
    _setAddress(&rt.rt_dst, destination);
    _setAddress(&rt.rt_gateway, gateway);
    _setAddress(&rt.rt_genmask, mask);
    rt.rt_flags = flags;
    char device[IFNAMSIZ] = {};
    strncpy(device, name, IFNAMSIZ - 1);
    // rt_dev is only a pointer, so device must stay alive until the request has returned.
    rt.rt_dev = device;
    int s = vhNetSocket();
    if (s <= 0)
        return -1;
    int result = vhNetIoctl(s, request, &rt);
    int saved = errno;
    vhNetClose(s);
    errno = saved;
    return result;
}

int GetIpAddressNic(int nic, uint32_t* address)
{
    char name[16];
    if (!_nicName(nic, name, "GetIpAddressNic") || !address)
        return -1;
    struct ifreq req;
    memset(&req, 0, sizeof req);
    if (_nicRequest(name, SIOCGIFFLAGS, &req) != 0)
        return -1;
    if (!(req.ifr_flags & IFF_UP)) {
        *address = _ip(0, 0, 0, 1);
        return 0;
    }
    // The flags and the address share a union in ifreq, so the record is cleared before it serves
    // the next request.
    memset(&req, 0, sizeof req);
    if (_nicRequest(name, SIOCGIFADDR, &req) != 0)
        return -1;
    *address = _getAddress(&req.ifr_addr);
    return 0;
}

// Takes the interface down, sets address, mask and broadcast, and brings it up again. A failure
// after the first step returns at once and leaves the interface down, so the caller has to treat
// -1 as a lost connection.
int SetIpAddressNic(int nic, uint32_t address, uint32_t mask)
{
    static const char who[] = "SetIpAddressNic";
    char name[16];
    if (!_nicName(nic, name, who))
        return -1;
    struct ifreq req;
    memset(&req, 0, sizeof req);
    if (_nicRequest(name, SIOCGIFFLAGS, &req) != 0) {
        OS_MSG("%s:%s: failed ioctl(getflags) errno %d\n", FILE_NAME, who, errno);
        return -1;
    }
    // The flags were read first so that clearing this one bit leaves the others as they are.
    req.ifr_flags = (short)(req.ifr_flags & ~IFF_UP);
    if (_nicRequest(name, SIOCSIFFLAGS, &req) != 0) {
        OS_MSG("%s:%s: failed ioctl(setflags) errno %d\n", FILE_NAME, who, errno);
        return -1;
    }
    memset(&req, 0, sizeof req);
    _setAddress(&req.ifr_addr, address);
    if (_nicRequest(name, SIOCSIFADDR, &req) != 0) {
        OS_MSG("%s:%s: failed ioctl(set ip) errno %d\n", FILE_NAME, who, errno);
        return -1;
    }
    // A mask with holes is cut at its first zero bit.
    uint32_t given = ntohl(mask), netmask = 0;
    for (int bit = 31; bit >= 0 && (given & (1u << bit)); bit--)
        netmask |= 1u << bit;
    if (amOsinfoDebugLevel > 0)
        fprintf(stderr, "CalcNetmask Netmask: %08X\n", netmask);
    // Linux gives a newly set address the default mask of its class, so the mask and the broadcast
    // address must be set after the address.
    memset(&req, 0, sizeof req);
    _setAddress(&req.ifr_netmask, htonl(netmask));
    if (_nicRequest(name, SIOCSIFNETMASK, &req) != 0) {
        OS_MSG("%s:%s: failed ioctl(set netmask) errno %d\n", FILE_NAME, who, errno);
        return -1;
    }
    memset(&req, 0, sizeof req);
    _setAddress(&req.ifr_broadaddr, address | ~htonl(netmask));
    if (_nicRequest(name, SIOCSIFBRDADDR, &req) != 0) {
        OS_MSG("%s:%s: failed ioctl(set broadcast) errno %d\n", FILE_NAME, who, errno);
        return -1;
    }
    memset(&req, 0, sizeof req);
    if (_nicRequest(name, SIOCGIFFLAGS, &req) != 0) {
        OS_MSG("%s:%s: failed ioctl(getflags) errno %d\n", FILE_NAME, who, errno);
        return -1;
    }
    req.ifr_flags = (short)(req.ifr_flags | IFF_UP | IFF_RUNNING);
    if (_nicRequest(name, SIOCSIFFLAGS, &req) != 0) {
        OS_MSG("%s:%s: failed ioctl(setflags) errno %d\n", FILE_NAME, who, errno);
        return -1;
    }
    return 0;
}

// One routing-table line in fields: destination, gateway, flags, mask.
struct Route {
    uint32_t destination, gateway, flags, mask;
};

static bool _parseRoute(std::string line, const char* name, Route* route)
{
    if (line.find(name) == std::string::npos)
        return false;
    std::replace(line.begin(), line.end(), '\t', ' ');
    // awk counts a field only when whitespace follows it, so without this newline a mask standing
    // last in the line would be lost.
    line += "\n";
    char field[TEXT_MAX];
    uint32_t values[4];
    const int numbers[4] = {2, 3, 4, 8};
    for (int i = 0; i < 4; i++) {
        if (awk(numbers[i], line.c_str(), field) != 0)
            return false;
        char* end;
        values[i] = (uint32_t)strtoul(field, &end, 16);
        // Anything but hexadecimal digits in a field rejects the line.
        if (*end)
            return false;
    }
    *route = {values[0], values[1], values[2], values[3]};
    return true;
}

static std::vector<std::string> _routeLines()
{
    std::string table;
    if (!_readSystemFile("/proc/net/route", &table))
        return {};
    return _lines(table);
}

// Deletes the interface's routes that are up; false when none with a mask or
// gateway was deleted or a deletion failed.
static bool _deleteAllRoutes(const char* name)
{
    static const char who[] = "DelAllRouteNic";
    int deleted = 0;
    // The lines are a copy read before the first deletion, so removing routes does not disturb the
    // loop.
    for (const std::string& line : _routeLines()) {
        Route r;
        if (!_parseRoute(line, name, &r) || !(r.flags & RTF_UP))
            continue;
        int result;
        if (r.destination == 0) {
            fprintf(stderr, "%s:%s: destination default gateway %08X\n", FILE_NAME, who, r.gateway);
            result = _routeRequest(name, SIOCDELRT, 0, 0, 0, RTF_UP);
            if (result == 0 && r.gateway != 0)
                deleted++;
        } else {
            fprintf(stderr, "%s:%s: destination %08X netmask %08X\n", FILE_NAME, who, r.destination, r.mask);
            result = _routeRequest(name, SIOCDELRT, r.destination, 0, r.mask, RTF_UP);
            if (result == 0 && r.mask != 0)
                deleted++;
        }
        if (result != 0) {
            OS_MSG("%s:%s: failed ioctl errno %d\n", FILE_NAME, who, errno);
            // The first failure stops the work and leaves the remaining routes in place.
            // amOsinfoModifyNetworkAdrNic logs this result and goes on.
            return false;
        }
    }
    return deleted > 0;
}

static int _addDefaultRoute(const char* name, uint32_t gateway, const char* who)
{
    if (_routeRequest(name, SIOCADDRT, 0, gateway, 0, RTF_UP | RTF_GATEWAY) != 0) {
        OS_MSG("%s:%s: failed ioctl errno %d\n", FILE_NAME, who, errno);
        return -1;
    }
    return 0;
}

// DHCP client

static int _firstNumber(const char* text)
{
    // Gives -1 for null, for an empty string and for text that does not begin with a digit. A
    // pgrep line begins with the id, so "812 dhcpcd-bin eth0 " gives 812.
    if (!text || !isdigit((unsigned char)text[0]))
        return -1;
    return atoi(text);
}

// Returns -1 when no client runs for the interface, -2 when one runs without a pid file, which the
// callers treat as still starting, and 0 when both are there. An invalid nic also gives -1. The
// caller may pass null for processId.
int amOsinfoGetDhcpStatusNic(int nic, int* processId)
{
    char name[16];
    if (!_nicName(nic, name, "amOsinfoGetDhcpStatusNic"))
        return -1;
    char found[TEXT_MAX];
    bool running = false;
    int id = -1;
    // Two filters are needed: pgrep finds the processes naming the interface, and the loop picks
    // the first of them that is the client itself.
    if (pgrep(name, found) == 0) {
        for (const std::string& line : _lines(found)) {
            if (line.find("dhcpcd-bin") != std::string::npos) {
                running = true;
                id = _firstNumber(line.c_str());
                break;
            }
        }
    }
    bool pidFile = false;
    if (FILE* f = vhSysFopen(PID_FILES[nic], "r")) {
        pidFile = true;
        char line[64] = {};
        // The number in the pid file replaces the one from the process list. It is passed on even
        // when no client runs, so processId has a meaning only together with the result.
        if (fgets(line, sizeof line, f) && isdigit((unsigned char)line[0]))
            id = atoi(line);
        fclose(f);
    }
    if (processId)
        *processId = id;
    if (!running)
        return -1;
    return pidFile ? 0 : -2;
}

int amOsinfoGetDhcpStatusEth0Ex(int* processId) { return amOsinfoGetDhcpStatusNic(0, processId); }

int amOsinfoGetDhcpStatusEth0() { return amOsinfoGetDhcpStatusNic(0, nullptr); }

// The wait for a started client ends when it shows (starting or running), or
// after 10 s on the library's clock when it never does.
int amOsinfoExecDhcpNic(int nic)
{
    char name[16];
    if (!_nicName(nic, name, "amOsinfoExecDhcpNic"))
        return -1;
    const char* const eth0[] = {"dhcpcd", "eth0", nullptr};
    const char* const eth1[] = {"dhcpcd", "-R", "eth1", nullptr};
    if (vhSysSpawnDaemon(nic == 0 ? eth0 : eth1) != 0) {
        OS_MSG("%s: fork error.\n", "amOsinfoExecDhcpNic");
        return -1;
    }
    struct timeval start, now;
    amTimerGet(&start);
    // Spawning says nothing about whether the client stays up, so its state is polled. The loop
    // gives up the processor between polls but does not sleep.
    for (;;) {
        int status = amOsinfoGetDhcpStatusNic(nic, nullptr);
        if (status == -2 || status == 0)
            return 0;
        amTimerGet(&now);
        if (amTimerDiffSec(&start, &now) >= 10)
            return -1;
        sched_yield();
    }
}

int amOsinfoExecDhcpEth0() { return amOsinfoExecDhcpNic(0); }

// The argument is only tested for null and its content is not read. -2 means it was null; the
// other results are those of amOsinfoExecDhcpNic.
int amOsinfoRequestDhcpEth0(const void* anything)
{
    if (!anything)
        return -2;
    return amOsinfoExecDhcpNic(0);
}

int amOsinfoKillDhcpEth0()
{
    char found[TEXT_MAX];
    int result = pgrep("dhcpcd", found);
    // A result other than 0 is passed on as it is, so a caller sees 1 when there is no client to
    // end.
    if (result != 0)
        return result;
    result = grep("eth0", found, nullptr);
    if (result != 0)
        return result;
    struct stat64 st;
    // With a pid file the client is told to end itself through its own -k option, and the pause
    // gives it 2 seconds. The function then returns 0 without looking whether it has ended.
    if (vhSysStat(PID_FILES[0], &st) == 0) {
        const char* const argv[] = {"dhcpcd", "-k", "eth0", nullptr};
        vhSysRun(argv, nullptr);
        _amTimerSleepUsec(2000000);
        return 0;
    }
    pgrep("dhcpcd-bin", found);
    int id = _firstNumber(found);
    if (id < 0)
        return -1;
    return vhSysKill(id, SIGTERM);
}

// Stops the interface's client before a change; -1 for a status that is not
// one of the client's.
static int _stopDhcp(int nic, const char* name, const char* who, bool killStarting)
{
    int id = -1;
    int status = amOsinfoGetDhcpStatusNic(nic, &id);
    if (status == -1)
        return 0;
    if (status == 0) {
        const char* const argv[] = {"dhcpcd", "-k", name, nullptr};
        vhSysRun(argv, nullptr);
    } else if (status == -2 && killStarting) {
        // A client that is still starting has no pid file for -k to use, so it gets a signal at
        // the id found in the process list. Callers that pass killStarting as false get -1 in this
        // state.
        int result = vhSysKill(id, SIGTERM);
        if (result != 0)
            OS_MSG("%s: kill %d returns %d?\n", who, id, result);
    } else {
        OS_MSG("%s: non-defined status code\n", who);
        return -1;
    }
    struct timeval start, now;
    amTimerGet(&start);
    for (;;) {
        if (amOsinfoGetDhcpStatusNic(nic, nullptr) == -1)
            return 0;
        amTimerGet(&now);
        // After 3 seconds the wait is given up with a message but still returns 0, so the caller
        // carries on with its change.
        if (amTimerDiffUsec(&start, &now) >= 3000000) {
            OS_MSG("%s: DHCP client kill failed\n", who);
            return 0;
        }
        _amTimerSleepUsec(1000);
    }
}

// Mode 0 keeps a client that is already running and returns 0; mode 1 stops it and starts a new
// one. -2 means that a client is starting, either found so or just launched here, and the caller
// should ask again later. An invalid mode gives -2 as well, and -1 is a failure.
int amOsinfoGetParamByDhcpNic(int nic, int mode)
{
    static const char who[] = "amOsinfoGetParamByDhcpNic";
    char name[16];
    if (!_nicName(nic, name, who))
        return -1;
    if (mode >= 2 || mode < 0)
        return -2;
    int status = amOsinfoGetDhcpStatusNic(nic, nullptr);
    if (status == -2)
        return -2;
    if (status == 0 && mode == 0)
        return 0;
    if (status == 0) {
        if (_stopDhcp(nic, name, who, false) != 0)
            return -1;
    } else if (status != -1) {
        OS_MSG("%s: non-defined status code\n", who);
        return -1;
    }
    // Brings the interface up with a stand-by address and a default route before the client
    // starts. Both results are ignored, so the client is launched in either case.
    SetIpAddressNic(nic, _ip(0, 0, 0, 1), _ip(255, 255, 255, 0));
    _addDefaultRoute(name, _ip(0, 0, 0, 1), "SetDefaultRouteNic");
    return amOsinfoExecDhcpNic(nic) == 0 ? -2 : -1;
}

int amOsinfoGetParamByDhcp(int mode) { return amOsinfoGetParamByDhcpNic(0, mode); }

// The client is stopped first, since a running one could set its own address over the new one.
// Failing to delete the routes is only logged; failing to stop the client or to set the address
// gives -1.
int amOsinfoModifyNetworkAdrNic(int nic, uint32_t address, uint32_t mask)
{
    static const char who[] = "amOsinfoModifyNetworkAdrNic";
    char name[16];
    if (!_nicName(nic, name, who))
        return -1;
    if (_stopDhcp(nic, name, who, true) != 0)
        return -1;
    if (!_deleteAllRoutes(name))
        OS_MSG("%s: delete all route table error.\n", who);
    // Only eth0 owns the name server list. After this call alone the file is gone;
    // amOsinfoModifyNetworkPropertyNic writes a new one.
    if (nic == 0)
        vhSysUnlink("/etc/resolv.conf");
    if (SetIpAddressNic(nic, address, mask) != 0) {
        OS_MSG("%s: set ip address error.\n", who);
        return -1;
    }
    return 0;
}

int amOsinfoModifyNetworkAdr(uint32_t address, uint32_t mask) { return amOsinfoModifyNetworkAdrNic(0, address, mask); }

int amOsinfoModifyNetworkPropertyNic(int nic, const AM_OSINFO_NETWORK_PROPERTY* property)
{
    static const char who[] = "amOsinfoModifyNetworkPropertyNic";
    char name[16];
    if (!_nicName(nic, name, who))
        return -1;
    if (!property)
        return -2;
    if (amOsinfoModifyNetworkAdrNic(nic, property->address, property->mask) != 0)
        return -1;
    // A gateway of 0 means no default route. The kernel takes a gateway only when it can be
    // reached, so this must follow the address change. A failure is logged but does not change the
    // result.
    if (property->gateway != 0)
        _addDefaultRoute(name, property->gateway, "SetDefaultGatewayNic");
    if (nic == 1)
        return 0;
    FILE* f = vhSysFopen("/etc/resolv.conf", "w");
    if (!f) {
        OS_MSG("%s: fopen failed. (fpConf)\n", who);
        return -1;
    }
    // Servers given as 0 are skipped, so the file may end up empty. The octets are printed from
    // the low byte up, matching _ip.
    for (uint32_t server : {property->nameServer1, property->nameServer2})
        if (server != 0)
            fprintf(f, "nameserver %d.%d.%d.%d\n", server & 0xFF, (server >> 8) & 0xFF, (server >> 16) & 0xFF,
                    server >> 24);
    // Buffered output is written at the latest here, so a full disk may show only in the result of
    // fclose.
    return fclose(f) == 0 ? 0 : -1;
}

int amOsinfoModifyNetworkProperty(const AM_OSINFO_NETWORK_PROPERTY* property)
{
    return amOsinfoModifyNetworkPropertyNic(0, property);
}

// Fills the record in steps, so after a -1 some of its fields may already be new. Bit 0 of flags
// tells whether a DHCP client runs, and the other bits are left alone. The address is 0 while the
// client is still starting, and the mask is 0 while the interface is down.
int amOsinfoGetNetworkPropertyNicEx(int nic, AM_OSINFO_NETWORK_PROPERTY_EX* record)
{
    char name[16];
    if (!_nicName(nic, name, "amOsinfoGetNetworkPropertyNicEx"))
        return -1;
    if (!record)
        return -2;
    AM_OSINFO_NETWORK_PROPERTY* p = &record->property;
    int status = amOsinfoGetDhcpStatusNic(nic, nullptr);
    if (status == -1) {
        p->flags &= ~1u;
        if (GetIpAddressNic(nic, &p->address) != 0) {
            printf("Failed GetIpAddress()");
            return -1;
        }
    } else {
        p->flags |= 1u;
        if (status == 0) {
            if (GetIpAddressNic(nic, &p->address) != 0)
                return -1;
        } else {
            p->address = 0;
        }
    }
    struct ifreq req;
    memset(&req, 0, sizeof req);
    if (_nicRequest(name, SIOCGIFFLAGS, &req) != 0)
        return -1;
    if (!(req.ifr_flags & IFF_UP)) {
        p->mask = 0;
    } else {
        memset(&req, 0, sizeof req);
        if (_nicRequest(name, SIOCGIFNETMASK, &req) != 0)
            return -1;
        p->mask = _getAddress(&req.ifr_netmask);
    }
    bool gatewayFound = false;
    for (const std::string& line : _routeLines()) {
        Route r;
        if (_parseRoute(line, name, &r) && r.destination == 0 && (r.flags & (RTF_UP | RTF_GATEWAY))) {
            p->gateway = r.gateway;
            gatewayFound = true;
            break;
        }
    }
    // Having no default route counts as a failure, even though the address and mask were read.
    if (!gatewayFound)
        return -1;
    p->nameServer1 = p->nameServer2 = 0;
    if (nic != 0)
        return 0;
    char lines[TEXT_MAX];
    // A missing file or one without servers still gives success, with both servers at 0 as set
    // above.
    if (grepFile("nameserver", "/etc/resolv.conf", lines) != 0)
        return 0;
    std::vector<std::string> found = _lines(lines);
    for (size_t i = 0; i < found.size() && i < 2; i++) {
        char field[TEXT_MAX];
        struct in_addr a;
        // _lines took the newline away and awk needs whitespace after the address, so it is put
        // back.
        if (awk(2, (found[i] + "\n").c_str(), field) != 0 || inet_pton(AF_INET, field, &a) != 1)
            return -1;
        (i == 0 ? p->nameServer1 : p->nameServer2) = a.s_addr;
    }
    // A server listed twice is reported once, with 0 as the second.
    if (p->nameServer2 == p->nameServer1)
        p->nameServer2 = 0;
    return 0;
}

int amOsinfoGetNetworkPropertyEth0(AM_OSINFO_NETWORK_PROPERTY_EX* record)
{
    return amOsinfoGetNetworkPropertyNicEx(0, record);
}

int amOsinfoGetNetworkPropertyNic(int nic, AM_OSINFO_NETWORK_PROPERTY* property)
{
    // Keeps the order of the checks in the extended call, where a wrong nic gives -1 before a null
    // record gives -2.
    if (!property)
        return nic == 0 || nic == 1 ? -2 : -1;
    AM_OSINFO_NETWORK_PROPERTY_EX record = {};
    // Starting from the caller's values keeps the flag bits that the query does not touch. The
    // caller's record is replaced only after the query succeeds.
    record.property = *property;
    if (amOsinfoGetNetworkPropertyNicEx(nic, &record) != 0)
        return -1;
    *property = record.property;
    // The record is filled by now, but -1 still tells the caller that no DHCP client runs. With a
    // client, an address of 0 gives -2 and any other gives 0.
    if (!(property->flags & 1u))
        return -1;
    return property->address != 0 ? 0 : -2;
}

int amOsinfoGetNetworkProperty(AM_OSINFO_NETWORK_PROPERTY* property)
{
    return amOsinfoGetNetworkPropertyNic(0, property);
}

// Baseboard

static bool _sysInfo(BC_SYSINFO* info) { return amLibIsBasebdAvailable() && bcCmdSysInfoGet(info) == 1; }

// The firmware version in force (the selector word picks the block), its
// bytes b0..b3 from the word's most significant byte down; 0, or -1 without
// a readable information record.
static int _firmVersion(uint8_t* bytes)
{
    BC_SYSINFO info;
    if (!_sysInfo(&info))
        return -1;
    uint32_t v = info.firmSelect ? info.firm2Version : info.firm1Version;
    for (int i = 0; i < 4; i++)
        bytes[i] = (uint8_t)(v >> (24 - 8 * i));
    return 0;
}

int amOsinfoGetBaseBoardSerialId(char* text)
{
    if (!text)
        return -2;
    BC_SYSINFO info;
    if (!_sysInfo(&info))
        return -1;
    memcpy(text, info.serial, 16);
    // A serial that uses all 16 bytes has no terminator of its own and gets it at text[16], so
    // text must have room for 17 bytes.
    text[strnlen(info.serial, 16)] = '\0';
    return 0;
}

int amOsinfoGetBaseBoardFirmVersion(char* text)
{
    if (!text)
        return -2;
    uint8_t bytes[4];
    if (_firmVersion(bytes) != 0)
        return -1;
    bcGetVersionString(bytes, text);
    return 0;
}

// Keeps the two upper bytes of the version word in place and clears the rest: the bytes 01 23 45
// 67 give 0x01230000.
int amOsinfoGetBaseBoardFirmVersionBCD(uint32_t* out)
{
    if (!out)
        return -2;
    uint8_t bytes[4];
    if (_firmVersion(bytes) != 0)
        return -1;
    *out = ((uint32_t)bytes[0] << 24) | ((uint32_t)bytes[1] << 16);
    return 0;
}

int amOsinfoGetBaseBoardSramSize(uint32_t* out)
{
    if (!out)
        return -2;
    if (!amLibIsBasebdAvailable())
        return -1;
    int size = bcSramGetSize();
    *out = size > 0 ? (uint32_t)size : 262144;
    return 0;
}

// System information

int amOsinfoGetBoardType()
{
    std::string text;
    if (!_readSystemFile("/proc/cpuinfo", &text))
        return -1;
    bool any = false, pentium = false, celeron = false;
    for (const std::string& line : _lines(text)) {
        if (line.find("model name") == std::string::npos)
            continue;
        any = true;
        pentium |= line.find("Pentium(R) 4") != std::string::npos;
        celeron |= line.find("Celeron(R)") != std::string::npos;
    }
    if (!any)
        return -1;
    // The result is 1 for a Pentium 4, 2 for a Celeron and 0 for any other processor. Pentium wins
    // when both appear, and a file without a model name gave -1 above.
    return pentium ? 1 : celeron ? 2 : 0;
}

// "cut -f3 -d %" of each line: a line without the delimiter passes whole.
static std::string _cutThird(const std::string& lines)
{
    std::string out;
    for (const std::string& line : _lines(lines)) {
        size_t first = line.find('%');
        if (first == std::string::npos) {
            out += line + "\n";
            continue;
        }
        // "a%b%c%d" gives "c", and "a%b" has no third field and gives an empty line, as cut does.
        size_t second = line.find('%', first + 1);
        if (second == std::string::npos) {
            out += "\n";
            continue;
        }
        size_t third = line.find('%', second + 1);
        out += line.substr(second + 1, third == std::string::npos ? std::string::npos : third - second - 1) + "\n";
    }
    return out;
}

// The lines of text containing pattern, each with its newline (no limit).
static std::string _grepAll(const std::string& text, const char* pattern)
{
    std::string out;
    for (const std::string& line : _lines(text))
        if (line.find(pattern) != std::string::npos)
            out += line + "\n";
    return out;
}

static std::string _graphicsCard()
{
    std::string pci;
    if (!_readSystemFile("/proc/pci", &pci))
        return "";
    // grep -nA 1 prefixes each output line with its number and ":" or "-";
    // the second output line is the one after the first match.
    std::vector<std::string> lines = _lines(pci);
    for (size_t i = 0; i < lines.size(); i++) {
        if (lines[i].find("Bus  1, device   0, function  0:") == std::string::npos)
            continue;
        if (i + 1 >= lines.size())
            return "";
        bool match = lines[i + 1].find("Bus  1, device   0, function  0:") != std::string::npos;
        // i counts from 0 and the wanted line is the next one, so its number is i + 2. The prefix
        // counts as a field for awk when the line is indented: "3-  a b c d e" has "e" as its
        // sixth field.
        std::string second = std::to_string(i + 2) + (match ? ":" : "-") + lines[i + 1] + "\n";
        std::replace(second.begin(), second.end(), '\t', ' ');
        char field[TEXT_MAX];
        return awk(6, second.c_str(), field) == 0 ? field : "";
    }
    return "";
}

static std::string _videoBios()
{
    std::string text;
    if (!_readSystemFile("/proc/driver/nvidia/cards/0", &text))
        return "";
    for (const std::string& line : _lines(text)) {
        if (line.find("Video BIOS:") == std::string::npos)
            continue;
        size_t tab = line.find('\t');
        // Skips the tab and the one character after it. The size test keeps substr within the
        // line, where a start past the end would throw.
        return tab != std::string::npos && tab + 2 <= line.size() ? line.substr(tab + 2) : "";
    }
    return "";
}

// Returns 1 when done, and 0 for a null info or when /proc/meminfo cannot be opened, by which time
// the kernel release is already written. Memory size, boot version and SRAM size are set only when
// their source could be read, so otherwise they hold what the caller put there.
int amOsinfoGetSystemInformation(AM_SYSTEMINFO* info)
{
    if (!info)
        return 0;
    std::string text;
    _copyText(info->kernelRelease, sizeof info->kernelRelease,
              _readSystemFile("/proc/sys/kernel/osrelease", &text, 16) ? text : "");

    FILE* f = vhSysFopen("/proc/meminfo", "r");
    if (!f)
        return 0;
    char line[TEXT_MAX];
    while (fgets(line, sizeof line, f)) {
        char field[TEXT_MAX];
        if (strncmp(line, "MemTotal", 8) == 0 && awk(2, line, field) == 0) {
            // The file gives kilobytes: "MemTotal: 515332 kB" becomes 503.
            info->memoryMB = (uint32_t)(strtoul(field, nullptr, 10) / 1024);
            break;
        }
    }
    fclose(f);

    _copyText(info->graphicsCard, sizeof info->graphicsCard, _graphicsCard());
    _copyText(info->videoBios, sizeof info->videoBios, _videoBios());

    std::string lspci;
    const char* const lspciArgs[] = {"lspci", nullptr};
    vhSysRun(lspciArgs, &lspci);
    std::string sound = _cutThird(_grepAll(lspci, "Multimedia audio controller: %Creative"));
    // Fewer than 10 characters, which includes no match at all, counts as not found, and the
    // search is repeated for a controller of any maker.
    if (sound.size() < 10)
        sound = _cutThird(_grepAll(lspci, "Multimedia audio controller:"));
    _copyText(info->soundController, sizeof info->soundController, sound);

    // The capacity is given in 512-byte sectors, 2048 to a megabyte: 1048576 sectors become 512.
    info->diskCapacityMB = _readSystemFile("/proc/ide/hdb/capacity", &text, 64)
                               ? (uint32_t)(strtoul(text.c_str(), nullptr, 10) / 2048)
                               : 0;
    _copyText(info->diskModel, sizeof info->diskModel,
              _readSystemFile("/proc/ide/hdb/model", &text, 64) ? text : "");

    int fd = vhSysOpen("/boot/version", O_RDONLY, 0);
    if (fd > 0) {
        char digits[9] = {};
        ssize_t n = read(fd, digits, 8);
        close(fd);
        // The file holds up to eight hexadecimal digits: "01020A0B" gives major 1, minor 2 and
        // build 0x0A0B, shown as "1.02(BUILD 0A0B)". The zeroed ninth byte ends the string for
        // strtoul.
        if (n > 1) {
            uint32_t v = (uint32_t)strtoul(digits, nullptr, 16);
            info->bootMajor = (uint8_t)(v >> 24);
            info->bootMinor = (uint8_t)(v >> 16);
            info->bootBuild = (uint16_t)v;
            snprintf(info->bootVersion, sizeof info->bootVersion, "%X.%02X(BUILD %04X)", info->bootMajor,
                     info->bootMinor, info->bootBuild);
        }
    }

    std::string modules;
    // The board is queried only when its PCI device is listed and its driver module is loaded. A
    // board that is present but does not answer shows "Unknown", while the firmware of an absent
    // one shows "-.--".
    bool baseboard = _grepAll(lspci, "MPC8272").size() > 0 && _readSystemFile("/proc/modules", &modules) &&
                     _grepAll(modules, "basebd").size() > 0;
    if (baseboard) {
        char value[64];
        _copyText(info->baseboardSerial, sizeof info->baseboardSerial,
                  amOsinfoGetBaseBoardSerialId(value) == 0 ? value : "Unknown");
        _copyText(info->baseboardFirmware, sizeof info->baseboardFirmware,
                  amOsinfoGetBaseBoardFirmVersion(value) == 0 ? value : "Unknown");
        uint32_t size;
        if (amOsinfoGetBaseBoardSramSize(&size) == 0)
            info->sramSize = size;
    } else {
        _copyText(info->baseboardSerial, sizeof info->baseboardSerial, "Unknown");
        _copyText(info->baseboardFirmware, sizeof info->baseboardFirmware, "-.--");
    }
    return 1;
}

// MAC addresses

int amMacAddressIsValid(const uint8_t* mac)
{
    // Compares only the three prefix bytes; the rest of the address may be anything.
    return mac && memcmp(mac, TarqMacAddress, sizeof TarqMacAddress) == 0;
}

int amMacAddressIncrement(const uint8_t* mac, uint8_t* out)
{
    if (!amMacAddressIsValid(mac) || !out)
        return -1;
    // Only the lower three bytes count up: 00 00 FF becomes 00 01 00 and the function returns 256.
    // At FF FF FF it gives -1, because going on would start again at 0 and repeat addresses under
    // the same prefix.
    uint32_t v = ((uint32_t)mac[3] << 16) | ((uint32_t)mac[4] << 8) | mac[5];
    if (v == 0xFFFFFF)
        return -1;
    memcpy(out, mac, 6);
    v++;
    out[3] = (uint8_t)(v >> 16);
    out[4] = (uint8_t)(v >> 8);
    out[5] = (uint8_t)v;
    return (int)v;
}
