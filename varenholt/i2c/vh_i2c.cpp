#include "varenholt/i2c/vh_i2c.h"

#include <cerrno>
#include <cstring>
#include <pthread.h>

#include "cabinet/platform/am_backup.h"
#include "cabinet/platform/am_sysdata.h"
#include "varenholt/i2c/vh_i2c_sim.h"
#include "varenholt/state/vh_state.h"
#include "varenholt/vh_records.h"

namespace {

// A descriptor number far from the process's own, so a stray system call on
// it fails instead of reaching a real file.
const int VH_I2C_FD = 0x4C20;

struct Adapter {
    bool open = false;
    int slave = -1;
    uint32_t functions = 0;
    int failFuncs = 0;
    int failSelect = 0;
    int writeCycle = 1;
    int busy = 0;
    int failSkip = 0;
    int failCount = 0;
    int stopAfter = -1;
    uint32_t writes = 0;
    uint32_t flushes = 0;
    uint32_t counter = 0;
    uint8_t memory[VH_I2C_SIM_EEPROM_SIZE];
    VhRecord<VhI2cTransfer> log;
};

pthread_mutex_t s_lock = PTHREAD_MUTEX_INITIALIZER;
Adapter* s_adapter;

struct Guard {
    Guard() { pthread_mutex_lock(&s_lock); }
    ~Guard() { pthread_mutex_unlock(&s_lock); }
};

const uint32_t DEFAULT_FUNCTIONS = 0x0EFF0001;

void _defaults(Adapter* a)
{
    a->functions = DEFAULT_FUNCTIONS;
    a->failFuncs = 0;
    a->failSelect = 0;
    a->writeCycle = 1;
    a->busy = 0;
    a->failSkip = 0;
    a->failCount = 0;
    a->stopAfter = -1;
    a->writes = 0;
    a->flushes = 0;
    a->log.clear();
}

Adapter* _adapter()
{
    if (!s_adapter) {
        s_adapter = new Adapter;
        _defaults(s_adapter);
    }
    return s_adapter;
}

// A board leaves the factory with its static system record (identity,
// region, model type) in both copies, CRC included; the rest of the device
// is erased.
void _factoryImage(uint8_t* memory)
{
    AM_SYSDATAwH_STATIC record;
    amSysData_InitStatic(&record);
    uint32_t table[256];
    amCrc32RCreateTable(table);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&record);
    record.crc = amCrc32RGet(table, sizeof record - 4, bytes + 4, 0xFFFFFFFFu);
    for (const AM_BACKUP_RECORD& copy : amSysDataRecord_Static)
        memcpy(memory + copy.start, &record, sizeof record);
}

// An erased device reads all ones; a short file is erased beyond what it
// holds. Without a file the device is as it left the factory. False when the
// file exists but cannot be read.
bool _load(uint8_t* memory)
{
    memset(memory, 0xFF, VH_I2C_SIM_EEPROM_SIZE);
    const long read = vhStateRead(VH_I2C_SIM_STATE_FILE, memory, VH_I2C_SIM_EEPROM_SIZE);
    if (read == VH_STATE_ABSENT)
        _factoryImage(memory);
    return read != VH_STATE_UNREADABLE;
}

bool _save(const uint8_t* memory)
{
    return vhStateWriteAtomic(VH_I2C_SIM_STATE_FILE, memory, VH_I2C_SIM_EEPROM_SIZE) == 1;
}

bool _failRule(Adapter* a)
{
    if (a->failCount == 0)
        return false;
    if (a->failSkip > 0) {
        a->failSkip--;
        return false;
    }
    if (a->failCount > 0)
        a->failCount--;
    return true;
}

// The device acknowledges a transfer unless a test rule refuses it or a
// write cycle is still running.
bool _acknowledges(Adapter* a)
{
    if (_failRule(a))
        return false;
    if (a->stopAfter >= 0 && a->writes >= (uint32_t)a->stopAfter)
        return false;
    if (a->writeCycle < 0)
        return false;
    if (a->busy > 0) {
        a->busy--;
        return false;
    }
    return true;
}

uint8_t _readNext(Adapter* a)
{
    uint8_t v = a->memory[a->counter];
    a->counter = (a->counter + 1) % VH_I2C_SIM_EEPROM_SIZE;
    return v;
}

// A write as it goes out on the bus: two address bytes, then data bytes that
// fill the addressed 16-byte page, wrapping inside it. Fewer than two bytes
// leave the counter alone; address bytes alone only move it.
bool _busWrite(Adapter* a, const uint8_t* bytes, size_t n)
{
    if (n < 2)
        return true;
    uint32_t address = ((uint32_t)bytes[0] << 8 | bytes[1]) % VH_I2C_SIM_EEPROM_SIZE;
    a->counter = address;
    if (n == 2)
        return true;
    uint32_t page = address & ~(VH_I2C_SIM_PAGE - 1);
    uint32_t offset = address - page;
    for (size_t i = 2; i < n; i++) {
        a->memory[page + offset] = bytes[i];
        offset = (offset + 1) % VH_I2C_SIM_PAGE;
    }
    a->counter = page + offset;
    a->writes++;
    a->busy = a->writeCycle > 0 ? a->writeCycle : 0;
    return _save(a->memory);
}

int _smbus(Adapter* a, VH_I2C_SMBUS_IOCTL_DATA* t)
{
    if (!t || t->read_write > 1) {
        errno = EINVAL;
        return -1;
    }
    VH_I2C_SMBUS_DATA* d = t->data;
    uint32_t kind = t->size;
    bool read = t->read_write == VH_I2C_SMBUS_READ;
    if (kind != VH_I2C_SMBUS_BYTE && kind != VH_I2C_SMBUS_BYTE_DATA && kind != VH_I2C_SMBUS_WORD_DATA &&
        kind != VH_I2C_SMBUS_BLOCK_DATA && kind != VH_I2C_SMBUS_I2C_BLOCK_DATA) {
        errno = EINVAL;
        return -1;
    }
    if (!d && !(kind == VH_I2C_SMBUS_BYTE && !read)) {
        errno = EFAULT;
        return -1;
    }
    if (kind == VH_I2C_SMBUS_I2C_BLOCK_DATA || (kind == VH_I2C_SMBUS_BLOCK_DATA && !read)) {
        if (d->block[0] > VH_I2C_SMBUS_BLOCK_MAX || (kind == VH_I2C_SMBUS_I2C_BLOCK_DATA && d->block[0] == 0)) {
            errno = EINVAL;
            return -1;
        }
    }

    VhI2cTransfer rec{(uint8_t)read, t->command, kind, {}, 0};
    if (!read) {
        if (kind == VH_I2C_SMBUS_BYTE_DATA)
            rec.data = {d->byte};
        else if (kind == VH_I2C_SMBUS_WORD_DATA)
            rec.data = {(uint8_t)d->word, (uint8_t)(d->word >> 8)};
        else if (kind == VH_I2C_SMBUS_BLOCK_DATA)
            rec.data.assign(d->block, d->block + 1 + d->block[0]);
        else if (kind == VH_I2C_SMBUS_I2C_BLOCK_DATA)
            rec.data.assign(d->block + 1, d->block + 1 + d->block[0]);
    }
    if (a->slave != (int)VH_I2C_SIM_EEPROM_ADDRESS || !_acknowledges(a)) {
        a->log.push_back(rec);
        errno = ENXIO;
        return -1;
    }
    rec.ok = 1;
    int result = 0;
    if (read) {
        // A read that sends a command byte first sends half an address; the
        // device ignores it and reads on from its counter.
        if (kind == VH_I2C_SMBUS_BYTE || kind == VH_I2C_SMBUS_BYTE_DATA) {
            d->byte = _readNext(a);
            rec.data = {d->byte};
        } else if (kind == VH_I2C_SMBUS_WORD_DATA) {
            uint8_t lo = _readNext(a);
            uint8_t hi = _readNext(a);
            d->word = (uint16_t)(lo | hi << 8);
            rec.data = {lo, hi};
        } else {
            uint32_t n = kind == VH_I2C_SMBUS_BLOCK_DATA ? _readNext(a) : d->block[0];
            if (n > VH_I2C_SMBUS_BLOCK_MAX)
                n = VH_I2C_SMBUS_BLOCK_MAX;
            d->block[0] = (uint8_t)n;
            for (uint32_t i = 0; i < n; i++)
                d->block[1 + i] = _readNext(a);
            rec.data.assign(d->block + 1, d->block + 1 + n);
        }
    } else {
        std::vector<uint8_t> bus;
        bus.push_back(t->command);
        bus.insert(bus.end(), rec.data.begin(), rec.data.end());
        if (!_busWrite(a, bus.data(), bus.size())) {
            errno = EIO;
            result = -1;
        }
    }
    a->log.push_back(rec);
    return result;
}

}  // namespace

int vhI2cOpen(const char* path, int flags)
{
    Guard g;
    Adapter* a = _adapter();
    if (!path || strcmp(path, VH_I2C_ADAPTER_PATH) != 0) {
        errno = ENOENT;
        return -1;
    }
    if (a->open) {
        errno = EBUSY;
        return -1;
    }
    // A state file that exists but cannot be read keeps the adapter from
    // opening: the game runs without its EEPROM, and nothing writes over
    // the file.
    if (!_load(a->memory)) {
        errno = EIO;
        return -1;
    }
    a->open = true;
    a->slave = -1;
    a->busy = 0;
    return VH_I2C_FD;
}

int vhI2cClose(int fd)
{
    Guard g;
    Adapter* a = _adapter();
    if (fd != VH_I2C_FD || !a->open) {
        errno = EBADF;
        return -1;
    }
    a->open = false;
    a->slave = -1;
    return 0;
}

int vhI2cIoctl(int fd, uint32_t request, uintptr_t arg)
{
    Guard g;
    Adapter* a = _adapter();
    if (fd != VH_I2C_FD || !a->open) {
        errno = EBADF;
        return -1;
    }
    switch (request) {
    case VH_I2C_FUNCS:
        if (a->failFuncs || !arg) {
            errno = EIO;
            return -1;
        }
        *reinterpret_cast<uint32_t*>(arg) = a->functions;
        return 0;
    case VH_I2C_SLAVE:
        if (a->failSelect || arg > 0x7F) {
            errno = EINVAL;
            return -1;
        }
        a->slave = (int)arg;
        return 0;
    case VH_I2C_SMBUS:
        return _smbus(a, reinterpret_cast<VH_I2C_SMBUS_IOCTL_DATA*>(arg));
    case VH_BLKFLSBUF:
        a->flushes++;
        return 0;
    default:
        errno = ENOTTY;
        return -1;
    }
}

void vhI2cSimReset()
{
    Guard g;
    _defaults(_adapter());
}

void vhI2cSimSetFunctions(uint32_t functions)
{
    Guard g;
    _adapter()->functions = functions;
}

void vhI2cSimFailFunctionQuery(int fail)
{
    Guard g;
    _adapter()->failFuncs = fail;
}

void vhI2cSimFailSelect(int fail)
{
    Guard g;
    _adapter()->failSelect = fail;
}

void vhI2cSimSetWriteCycle(int transfers)
{
    Guard g;
    Adapter* a = _adapter();
    a->writeCycle = transfers;
    if (transfers >= 0 && a->busy > transfers)
        a->busy = transfers;
}

void vhI2cSimFailTransfers(int skip, int count)
{
    Guard g;
    Adapter* a = _adapter();
    a->failSkip = skip < 0 ? 0 : skip;
    a->failCount = count;
}

void vhI2cSimStopAfterWrites(int writes)
{
    Guard g;
    Adapter* a = _adapter();
    a->stopAfter = writes < 0 ? -1 : (int)a->writes + writes;
}

std::vector<VhI2cTransfer> vhI2cSimLog()
{
    Guard g;
    return _adapter()->log;
}

void vhI2cSimClearLog()
{
    Guard g;
    _adapter()->log.clear();
}

uint32_t vhI2cSimWriteCount()
{
    Guard g;
    return _adapter()->writes;
}

uint32_t vhI2cSimFlushCount()
{
    Guard g;
    return _adapter()->flushes;
}

int vhI2cSimIsOpen()
{
    Guard g;
    return _adapter()->open ? 1 : 0;
}

uint32_t vhI2cSimCounter()
{
    Guard g;
    return _adapter()->counter;
}

int vhI2cSimPeek(uint32_t address, void* out, size_t size)
{
    Guard g;
    Adapter* a = _adapter();
    if (address > VH_I2C_SIM_EEPROM_SIZE || size > VH_I2C_SIM_EEPROM_SIZE - address)
        return 0;
    if (a->open) {
        memcpy(out, a->memory + address, size);
    } else {
        uint8_t loaded[VH_I2C_SIM_EEPROM_SIZE];
        if (!_load(loaded))
            return 0;
        memcpy(out, loaded + address, size);
    }
    return 1;
}

int vhI2cSimPoke(uint32_t address, const void* data, size_t size)
{
    Guard g;
    Adapter* a = _adapter();
    if (address > VH_I2C_SIM_EEPROM_SIZE || size > VH_I2C_SIM_EEPROM_SIZE - address)
        return 0;
    if (a->open) {
        memcpy(a->memory + address, data, size);
        return _save(a->memory) ? 1 : 0;
    }
    uint8_t loaded[VH_I2C_SIM_EEPROM_SIZE];
    if (!_load(loaded))
        return 0;
    memcpy(loaded + address, data, size);
    return _save(loaded) ? 1 : 0;
}
