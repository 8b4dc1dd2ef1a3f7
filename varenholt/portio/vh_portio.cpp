/*
 * Answers port reads and writes from a map in memory and logs the ones that pass the privilege
 * check. The calls for each width end in _in or _out, which check the level, apply the width and
 * append to the log. One PortState behind s_lock holds everything. A program must raise the level
 * to 3 through vhIopl before its accesses take effect; the test calls reach the same state without
 * that check.
 */
#include "varenholt/portio/vh_portio.h"
#include "varenholt/vh_records.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <pthread.h>

namespace {

const size_t CONFIG_SIZE = 256;

struct PortState {
    int level = 0;
    int refuse = 0;
    std::map<uint16_t, uint32_t> ports;
    VhRecord<VhPortAccess> log;
    uint32_t faults = 0;
    bool bridge = true;
    uint8_t config[CONFIG_SIZE] = {};
    bool made = false;
};

pthread_mutex_t s_lock = PTHREAD_MUTEX_INITIALIZER;
PortState* s_state;

struct Guard {
    Guard() { pthread_mutex_lock(&s_lock); }
    ~Guard() { pthread_mutex_unlock(&s_lock); }
};

void _put16(uint8_t* p, uint16_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

void _defaultConfig(uint8_t* c)
{
    memset(c, 0, CONFIG_SIZE);
    _put16(c + 0x00, 0x8086);
    _put16(c + 0x02, 0x24D0);
    _put16(c + 0x40, 0x0401);
    _put16(c + 0x58, 0x0481);
}

// Call with s_lock held, or two first callers could each make a state. It is never freed, so the
// pointer stays good.
PortState* _state()
{
    if (!s_state)
        s_state = new PortState;
    if (!s_state->made) {
        _defaultConfig(s_state->config);
        s_state->made = true;
    }
    return s_state;
}

uint32_t _mask(int width)
{
    // Width 4 is kept apart because shifting a 32-bit 1 by 32 is undefined; width 2 gives (1 <<
    // 16) - 1 = 0xFFFF.
    return width == 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1;
}

uint32_t _in(uint16_t port, int width)
{
    Guard g;
    PortState* s = _state();
    if (s->level < 3) {
        s->faults++;
        return _mask(width);
    }
    auto it = s->ports.find(port);
    uint32_t value = (it == s->ports.end() ? 0xFFFFFFFFu : it->second) & _mask(width);
    s->log.push_back({port, (uint8_t)width, 0, value});
    return value;
}

void _out(uint32_t value, uint16_t port, int width)
{
    Guard g;
    PortState* s = _state();
    if (s->level < 3) {
        s->faults++;
        return;
    }
    auto it = s->ports.find(port);
    uint32_t old = it == s->ports.end() ? 0xFFFFFFFFu : it->second;
    value &= _mask(width);
    // Bytes above the width survive: a vhOutb of 0x12 to a port never set stores 0xFFFFFF12, and a
    // vhInw then reads 0xFF12.
    s->ports[port] = (old & ~_mask(width)) | value;
    s->log.push_back({port, (uint8_t)width, 1, value});
}

// Goes through _out, so a pausing access below level 3 adds two faults. The lock is released in
// between, so another thread's access may be logged before the pause.
void _pause() { _out(0, VH_PORT_PAUSE, 1); }

// A read-only stream over a copy of the configuration bytes.
struct ConfigStream {
    uint8_t bytes[CONFIG_SIZE];
    size_t at;
};

ssize_t _configRead(void* cookie, char* buffer, size_t size)
{
    ConfigStream* c = static_cast<ConfigStream*>(cookie);
    // The position never passes CONFIG_SIZE, so the subtraction cannot wrap; at the end n is 0,
    // which stdio takes as end of file.
    size_t n = size < CONFIG_SIZE - c->at ? size : CONFIG_SIZE - c->at;
    memcpy(buffer, c->bytes + c->at, n);
    c->at += n;
    return (ssize_t)n;
}

int _configClose(void* cookie)
{
    delete static_cast<ConfigStream*>(cookie);
    return 0;
}

}  // namespace

int vhIopl(int level)
{
    Guard g;
    PortState* s = _state();
    if (s->refuse || level < 0 || level > 3) {
        // A level out of range gives EINVAL even while refusing; either failure leaves the old
        // level in force.
        errno = level < 0 || level > 3 ? EINVAL : EPERM;
        return -1;
    }
    s->level = level;
    return 0;
}

uint8_t vhInb(uint16_t port) { return (uint8_t)_in(port, 1); }
uint16_t vhInw(uint16_t port) { return (uint16_t)_in(port, 2); }
uint32_t vhInl(uint16_t port) { return _in(port, 4); }
void vhOutb(uint8_t value, uint16_t port) { _out(value, port, 1); }
void vhOutw(uint16_t value, uint16_t port) { _out(value, port, 2); }
void vhOutl(uint32_t value, uint16_t port) { _out(value, port, 4); }

uint8_t vhInb_p(uint16_t port)
{
    uint8_t v = vhInb(port);
    _pause();
    return v;
}
uint16_t vhInw_p(uint16_t port)
{
    uint16_t v = vhInw(port);
    _pause();
    return v;
}
uint32_t vhInl_p(uint16_t port)
{
    uint32_t v = vhInl(port);
    _pause();
    return v;
}
void vhOutb_p(uint8_t value, uint16_t port)
{
    vhOutb(value, port);
    _pause();
}
void vhOutw_p(uint16_t value, uint16_t port)
{
    vhOutw(value, port);
    _pause();
}
void vhOutl_p(uint32_t value, uint16_t port)
{
    vhOutl(value, port);
    _pause();
}

FILE* vhPciConfigOpen(const char* path, const char* mode)
{
    Guard g;
    PortState* s = _state();
    if (!path || strcmp(path, VH_BRIDGE_CONFIG_PATH) != 0 || !s->bridge) {
        errno = ENOENT;
        return nullptr;
    }
    if (!mode || (strcmp(mode, "r") != 0 && strcmp(mode, "rb") != 0)) {
        errno = EACCES;
        return nullptr;
    }
    // The stream gets its own copy, so a later reset or bridge change does not alter a file
    // already open.
    ConfigStream* c = new ConfigStream;
    memcpy(c->bytes, s->config, CONFIG_SIZE);
    c->at = 0;
    cookie_io_functions_t io = {_configRead, nullptr, nullptr, _configClose};
    FILE* f = fopencookie(c, "r", io);
    // Once opened, the stream owns the copy and _configClose frees it at fclose; after a failure
    // it must be freed here.
    if (!f)
        delete c;
    return f;
}

void vhPortReset()
{
    Guard g;
    PortState* s = _state();
    s->level = 0;
    s->refuse = 0;
    s->ports.clear();
    s->log.clear();
    s->faults = 0;
    s->bridge = true;
    _defaultConfig(s->config);
}

void vhPortRefuseIopl(int refuse)
{
    Guard g;
    _state()->refuse = refuse;
}

int vhPortLevel()
{
    Guard g;
    return _state()->level;
}

void vhPortSet(uint16_t port, uint32_t value)
{
    Guard g;
    _state()->ports[port] = value;
}

uint32_t vhPortGet(uint16_t port)
{
    Guard g;
    auto& ports = _state()->ports;
    auto it = ports.find(port);
    return it == ports.end() ? 0xFFFFFFFFu : it->second;
}

std::vector<VhPortAccess> vhPortLog()
{
    Guard g;
    return _state()->log;
}

uint32_t vhPortFaults()
{
    Guard g;
    return _state()->faults;
}

void vhPortSetBridgeConfig(const uint8_t* bytes)
{
    Guard g;
    PortState* s = _state();
    // Null only hides the file and keeps the old bytes; vhPortReset or a non-null call brings it
    // back.
    s->bridge = bytes != nullptr;
    if (bytes)
        memcpy(s->config, bytes, CONFIG_SIZE);
}
