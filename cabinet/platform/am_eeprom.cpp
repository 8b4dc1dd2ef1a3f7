/*
 * Reads, writes and copies byte ranges in an I2C EEPROM with 16-bit addresses, using SMBus
 * transfers. amEepromInit has to succeed first: it opens the adapter, selects the device and
 * leaves the descriptor and settings in amEepromContext, which the top-level read, write and copy
 * use. The layers below take the descriptor as a parameter. A write is split into pages or single
 * bytes, framed as an SMBus transfer and retried while the device is busy. A read sends the
 * address once, then fetches one byte per transfer as the device counts up.
 */
#include "cabinet/platform/am_eeprom.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>

#include "cabinet/platform/am_lib.h"
#include "cabinet/platform/am_misc.h"

AM_EEPROM_CONTEXT amEepromContext;

// One capability per framing used below: byte read for data, byte-data write for setting the
// address, word write for a single byte, I2C block write for a page.
static const uint32_t AM_EEPROM_NEEDED_FUNCTIONS =
    VH_I2C_FUNC_SMBUS_READ_BYTE | VH_I2C_FUNC_SMBUS_WRITE_BYTE_DATA | VH_I2C_FUNC_SMBUS_WRITE_WORD_DATA |
    VH_I2C_FUNC_SMBUS_WRITE_I2C_BLOCK;

// Resets the settings too, so amEepromSetWorkaround has effect only when called afterwards.
int amEepromInit()
{
    memset(&amEepromContext, 0, sizeof amEepromContext);
    amEepromContext.writePause = 0;
    amEepromContext.flushBeforeRead = 1;
    amEepromContext.pageWrite = 1;
    // Stays -1 on every failure path below, so amEepromExit does not close a descriptor that was
    // already closed here.
    amEepromContext.fd = -1;

    int fd = vhI2cOpen(AM_EEPROM_ADAPTER, O_RDWR);
    if (fd < 0) {
        amDebugPrint(amEepromDebugLevel, "amEepromInit: open failed.\n");
        return AM_EEPROM_ERR_ARGUMENT;
    }
    uint32_t functions = 0;
    if (vhI2cIoctl(fd, VH_I2C_FUNCS, (uintptr_t)&functions) < 0) {
        amDebugPrint(amEepromDebugLevel, "amEepromInit: ioctl(func) failed.\n");
        vhI2cClose(fd);
        return AM_EEPROM_ERR_DEVICE;
    }
    // Compares with the whole mask because a plain non-zero test would accept an adapter offering
    // just one of the functions.
    if ((functions & AM_EEPROM_NEEDED_FUNCTIONS) != AM_EEPROM_NEEDED_FUNCTIONS) {
        vhI2cClose(fd);
        return AM_EEPROM_ERR_DEVICE;
    }
    // The device address sticks to the descriptor, which is why no later transfer passes one.
    if (vhI2cIoctl(fd, VH_I2C_SLAVE, AM_EEPROM_DEVICE_ADDRESS) < 0) {
        amDebugPrint(amEepromDebugLevel, "amEepromInit: ioctl(port) failed.\n");
        vhI2cClose(fd);
        return AM_EEPROM_ERR_DEVICE;
    }
    amEepromContext.fd = fd;
    amEepromContext.opened = 1;
    amEepromContext.functions = functions;
    // Holds the masked bit itself, not 1, so test it only for zero or non-zero. It replaces the
    // default set above.
    amEepromContext.pageWrite = (int32_t)(functions & VH_I2C_FUNC_SMBUS_READ_I2C_BLOCK);
    return 0;
}

void amEepromExit()
{
    if (amEepromContext.fd > 0)
        vhI2cClose(amEepromContext.fd);
    memset(&amEepromContext, 0, sizeof amEepromContext);
}

void amEepromSetWorkaround(const char* keyword, uint32_t value)
{
    if (keyword && strcmp(keyword, "i2csleep") == 0)
        amEepromContext.writePause = value;
    else if (keyword && strcmp(keyword, "enableflush") == 0)
        amEepromContext.flushBeforeRead = (int32_t)value;
    else if (keyword && strcmp(keyword, "enablepagewrite") == 0)
        amEepromContext.pageWrite = (int32_t)value;
    else
        fprintf(stderr, "amEepromSetWorkaround: Invalid workaround keyword, %s.\n", keyword ? keyword : "(null)");
}

// SMBus wrappers.

int amEepromSmbusAccess(int fd, uint8_t direction, uint8_t command, uint32_t kind, VH_I2C_SMBUS_DATA* data)
{
    // The kernel reads or fills the caller's data through this pointer, so one wrapper serves both
    // directions.
    VH_I2C_SMBUS_IOCTL_DATA args = {direction, command, kind, data};
    return vhI2cIoctl(fd, VH_I2C_SMBUS, (uintptr_t)&args) < 0 ? AM_EEPROM_ERR_SMBUS : 0;
}

// Carries no address: the byte comes from wherever the device's own address counter stands. A null
// out still performs the transfer and drops the byte.
int amEepromReadByte(int fd, uint8_t* out)
{
    VH_I2C_SMBUS_DATA data = {};
    if (amEepromSmbusAccess(fd, VH_I2C_SMBUS_READ, 0, VH_I2C_SMBUS_BYTE, &data) != 0)
        return AM_EEPROM_ERR_SMBUS;
    if (out)
        *out = data.byte;
    return 0;
}

int amEepromWriteByte(int fd, uint8_t value)
{
    VH_I2C_SMBUS_DATA data = {};
    data.byte = value;
    return amEepromSmbusAccess(fd, VH_I2C_SMBUS_WRITE, 0, VH_I2C_SMBUS_BYTE, &data);
}

int amEepromReadByteData(int fd, uint8_t command, uint8_t* out)
{
    VH_I2C_SMBUS_DATA data = {};
    if (amEepromSmbusAccess(fd, VH_I2C_SMBUS_READ, command, VH_I2C_SMBUS_BYTE_DATA, &data) != 0)
        return AM_EEPROM_ERR_SMBUS;
    if (out)
        *out = data.byte;
    return 0;
}

int amEepromWriteByteData(int fd, uint8_t command, uint8_t value)
{
    VH_I2C_SMBUS_DATA data = {};
    data.byte = value;
    return amEepromSmbusAccess(fd, VH_I2C_SMBUS_WRITE, command, VH_I2C_SMBUS_BYTE_DATA, &data);
}

int amEepromReadWordData(int fd, uint8_t command, uint16_t* out)
{
    VH_I2C_SMBUS_DATA data = {};
    if (amEepromSmbusAccess(fd, VH_I2C_SMBUS_READ, command, VH_I2C_SMBUS_WORD_DATA, &data) != 0)
        return AM_EEPROM_ERR_SMBUS;
    if (out)
        *out = data.word;
    return 0;
}

int amEepromWriteWordData(int fd, uint8_t command, uint16_t value)
{
    VH_I2C_SMBUS_DATA data = {};
    data.word = value;
    return amEepromSmbusAccess(fd, VH_I2C_SMBUS_WRITE, command, VH_I2C_SMBUS_WORD_DATA, &data);
}

// A block read's length comes from the adapter; it is bounded by the block
// so a wrong length never copies past the caller's 32 bytes.
static int _amEepromCopyBlock(const VH_I2C_SMBUS_DATA* data, uint8_t* buffer)
{
    // The first byte of a block is its length and the payload starts at index 1. The bounded
    // length is also the return value, even when buffer is null.
    uint32_t n = data->block[0];
    if (n > VH_I2C_SMBUS_BLOCK_MAX)
        n = VH_I2C_SMBUS_BLOCK_MAX;
    if (buffer)
        memcpy(buffer, data->block + 1, n);
    return (int)n;
}

// Success returns the number of bytes received, not 0 as in the byte and word reads.
int amEepromReadBlockData(int fd, uint8_t command, uint8_t* buffer)
{
    VH_I2C_SMBUS_DATA data = {};
    if (amEepromSmbusAccess(fd, VH_I2C_SMBUS_READ, command, VH_I2C_SMBUS_BLOCK_DATA, &data) != 0)
        return AM_EEPROM_ERR_SMBUS;
    return _amEepromCopyBlock(&data, buffer);
}

static int _amEepromWriteBlock(int fd, uint8_t command, uint32_t kind, uint8_t length, const uint8_t* buffer)
{
    VH_I2C_SMBUS_DATA data = {};
    // Longer requests are cut to the block maximum without an error, so callers must split the
    // data themselves.
    if (length > VH_I2C_SMBUS_BLOCK_MAX)
        length = VH_I2C_SMBUS_BLOCK_MAX;
    data.block[0] = length;
    // With a null buffer the payload goes out as zeros, since data was zero-initialised.
    if (buffer)
        memcpy(data.block + 1, buffer, length);
    return amEepromSmbusAccess(fd, VH_I2C_SMBUS_WRITE, command, kind, &data);
}

int amEepromWriteBlockData(int fd, uint8_t command, uint8_t length, const uint8_t* buffer)
{
    return _amEepromWriteBlock(fd, command, VH_I2C_SMBUS_BLOCK_DATA, length, buffer);
}

int amEepromReadI2cBlock(int fd, uint8_t command, uint8_t* buffer)
{
    VH_I2C_SMBUS_DATA data = {};
    // An I2C block read has no length on the wire, so the wanted size must be set before the call.
    data.block[0] = VH_I2C_SMBUS_BLOCK_MAX;
    if (amEepromSmbusAccess(fd, VH_I2C_SMBUS_READ, command, VH_I2C_SMBUS_I2C_BLOCK_DATA, &data) != 0)
        return AM_EEPROM_ERR_SMBUS;
    return _amEepromCopyBlock(&data, buffer);
}

int amEepromWriteI2cBlock(int fd, uint8_t command, uint8_t length, const uint8_t* buffer)
{
    return _amEepromWriteBlock(fd, command, VH_I2C_SMBUS_I2C_BLOCK_DATA, length, buffer);
}

// The device's framing.

static int _amEepromSendAddress(int fd, uint16_t address)
{
    // The SMBus command byte goes out first and so carries the high address byte: 0x1234 is sent
    // as command 0x12, data 0x34. With no data byte after the address, the device only moves its
    // counter.
    return amEepromWriteByteData(fd, (uint8_t)(address >> 8), (uint8_t)address);
}

static int _amEepromSendByte(int fd, uint16_t address, uint8_t value)
{
    // SMBus sends a word low byte first, so the low address byte sits in the low half and the
    // value in the high half. Address 0x0123 with value 0xAB gives command 0x01 and word 0xAB23,
    // on the wire 01 23 AB.
    return amEepromWriteWordData(fd, (uint8_t)(address >> 8), (uint16_t)(value << 8 | (address & 0xFF)));
}

// Needs count to be at most one page, or the copy overruns block; amEepromM24CxxWritePage checks
// this first. The I2C block kind is used because an SMBus block would put a length byte on the
// wire, where the device expects the low address.
static int _amEepromSendPage(int fd, uint16_t address, uint32_t count, const uint8_t* buffer)
{
    uint8_t block[AM_EEPROM_PAGE_SIZE + 1];
    block[0] = (uint8_t)address;
    memcpy(block + 1, buffer, count);
    return amEepromWriteI2cBlock(fd, (uint8_t)(address >> 8), (uint8_t)(count + 1), block);
}

// The device refuses every transfer during its write cycle: the transfer is
// repeated until it goes through or the window has passed, then tried once
// more. Returns 0 when it went through.
template <typename Send>
static int _amEepromRetry(Send send)
{
    struct timeval start, now;
    amTimerGet(&start);
    for (;;) {
        if (send() == 0)
            return 0;
        amTimerGet(&now);
        // The last attempt covers a thread that was suspended past the window: without it, the
        // device could be ready again and still be reported as failed.
        if ((uint32_t)amTimerDiffUsec(&start, &now) >= AM_EEPROM_RETRY_USEC)
            return send() == 0 ? 0 : -1;
    }
}

// The retry here also waits out the write cycle of a preceding write, so a read may directly
// follow a write.
int amEepromM24CxxSetCurrentAddress(int fd, uint16_t address)
{
    if (_amEepromRetry([&] { return _amEepromSendAddress(fd, address); }) != 0) {
        amDebugPrint(amEepromDebugLevel, "amEepromM24CxxSetCurrentAddress: error. (adr=%04X)\n", address);
        return AM_EEPROM_ERR_SEEK;
    }
    return 0;
}

// Does not retry, so the address has to be set successfully beforehand. Each byte read advances
// the device's counter by one.
int amEepromM24CxxReadCurrentAddress(int fd, uint8_t* out)
{
    if (amEepromReadByte(fd, out) != 0) {
        // The backslash keeps the question marks and the bracket from forming a trigraph.
        amDebugPrint(amEepromDebugLevel, "amEepromM24CxxReadCurrentAddress: read error 2. (adr=??\?)\n");
        return AM_EEPROM_ERR_READ;
    }
    return 0;
}

int amEepromM24CxxReadRandomAddress(int fd, uint16_t address, uint8_t* out)
{
    int r = amEepromM24CxxSetCurrentAddress(fd, address);
    if (r != 0)
        return r;
    return amEepromM24CxxReadCurrentAddress(fd, out);
}

static void _amEepromWritePause()
{
    // An optional delay in microseconds, off by default, because the retry of the next transfer
    // already waits for the device.
    if (amEepromContext.writePause != 0)
        _amTimerSleepUsec(amEepromContext.writePause);
}

// Returns once the device has accepted the transfer; its internal write cycle may still be
// running.
int amEepromM24CxxWriteByte(int fd, uint16_t address, uint8_t value)
{
    if (_amEepromRetry([&] { return _amEepromSendByte(fd, address, value); }) != 0) {
        amDebugPrint(amEepromDebugLevel, "amEepromM24CxxWriteByte: write error. (adr=%04X)\n", address);
        return AM_EEPROM_ERR_WRITE;
    }
    _amEepromWritePause();
    return 0;
}

// Stops at the first failure, leaving the bytes before it written.
int amEepromM24CxxWriteBytes(int fd, uint16_t address, uint32_t count, const uint8_t* buffer)
{
    for (uint32_t i = 0; i < count; i++) {
        uint16_t at = (uint16_t)(address + i);
        int r = amEepromM24CxxWriteByte(fd, at, buffer[i]);
        if (r != 0) {
            amDebugPrint(amEepromDebugLevel, "amEepromM24CxxWriteBytes: write error. (adr=%04X)\n", at);
            return r;
        }
    }
    return 0;
}

// A page write that would cross its 16-byte page would wrap inside the page
// on the device and overwrite the page's first bytes, so it is refused.
int amEepromM24CxxWritePage(int fd, uint16_t address, uint32_t count, const uint8_t* buffer)
{
    if (count == 0)
        return 0;
    // The size test must stay ahead of the send, as it also protects the page buffer there. At
    // address 0x1A the offset in the page is 10, so at most 6 bytes are accepted.
    if (!buffer || count > AM_EEPROM_PAGE_SIZE - address % AM_EEPROM_PAGE_SIZE ||
        _amEepromRetry([&] { return _amEepromSendPage(fd, address, count, buffer); }) != 0) {
        amDebugPrint(amEepromDebugLevel, "amEepromM24CxxWritePage: write error. (adr=%04X)\n", address);
        return AM_EEPROM_ERR_WRITE;
    }
    _amEepromWritePause();
    return 0;
}

int amEepromM24CxxWritePages(int fd, uint16_t address, uint32_t count, const uint8_t* buffer)
{
    uint32_t done = 0;
    while (done < count) {
        uint16_t at = (uint16_t)(address + done);
        // The first chunk runs only to the page boundary, and later ones start on a page. For
        // address 0x0A and 40 bytes the chunks are 6, 16, 16 and 2.
        uint32_t chunk = AM_EEPROM_PAGE_SIZE - at % AM_EEPROM_PAGE_SIZE;
        if (chunk > count - done)
            chunk = count - done;
        int r = amEepromM24CxxWritePage(fd, at, chunk, buffer + done);
        if (r != 0) {
            amDebugPrint(amEepromDebugLevel, "amEepromM24CxxWritePages: write error. (adr=%04X)\n", at);
            return r;
        }
        done += chunk;
    }
    return 0;
}

int amEepromRead(uint32_t address, void* buffer, uint32_t count)
{
    if (!buffer) {
        amDebugPrint(amEepromDebugLevel, "amEepromRead: argument error.\n");
        return AM_EEPROM_ERR_ARGUMENT;
    }
    if (count == 0)
        return 0;
    int fd = amEepromContext.fd;
    int r = amEepromM24CxxSetCurrentAddress(fd, (uint16_t)address);
    if (r != 0) {
        amDebugPrint(amEepromDebugLevel, "amEepromRead: seek error. (adr=%04X)\n", (uint16_t)address);
        return r;
    }
    uint8_t* out = static_cast<uint8_t*>(buffer);
    // Relies on the device's counter, so no other transfer may reach the device between these
    // reads. On failure, the bytes before the failing one are already in the buffer.
    for (uint32_t i = 0; i < count; i++) {
        // Issued before each byte unless "enableflush" is set to 0; its result is ignored, so a
        // refusal does not stop the read.
        if (amEepromContext.flushBeforeRead)
            vhI2cIoctl(fd, VH_BLKFLSBUF, 0);
        r = amEepromM24CxxReadCurrentAddress(fd, out + i);
        if (r != 0) {
            amDebugPrint(amEepromDebugLevel, "amEepromRead: read error. (adr=%04X)\n", (uint16_t)(address + i));
            return r;
        }
    }
    return 0;
}

// Takes the buffer first and the address second, the reverse of amEepromRead. Both paths return 0
// without a transfer when count is 0.
int amEepromWrite(const void* buffer, uint32_t address, uint32_t count)
{
    if (!buffer) {
        amDebugPrint(amEepromDebugLevel, "amEepromWrite: argument error.\n");
        return AM_EEPROM_ERR_ARGUMENT;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    if (amEepromContext.pageWrite)
        return amEepromM24CxxWritePages(amEepromContext.fd, (uint16_t)address, count, bytes);
    return amEepromM24CxxWriteBytes(amEepromContext.fd, (uint16_t)address, count, bytes);
}

// Works forward, reading each chunk before writing it, so overlapping ranges copy correctly when
// the destination lies below the source. A failure leaves the earlier chunks in place.
int amEepromCopy(uint32_t source, uint32_t destination, uint32_t count)
{
    uint8_t chunk[AM_EEPROM_COPY_CHUNK];
    for (uint32_t done = 0; done < count;) {
        uint32_t n = count - done < AM_EEPROM_COPY_CHUNK ? count - done : AM_EEPROM_COPY_CHUNK;
        int r = amEepromRead(source + done, chunk, n);
        if (r != 0)
            return r;
        r = amEepromWrite(chunk, (uint16_t)(destination + done), n);
        if (r != 0)
            return r;
        done += n;
    }
    return 0;
}
