/*
 * Keeps records on backup devices described by tables of function pointers, with an optional
 * CRC-32 and id at the front of the image. Raw access passes a range check and then goes to the
 * device's own operation; the record calls fill the header before a write and check it after a
 * read. The duplicate calls build on those to keep two copies and restore the first from the
 * second. Record CRCs use one shared table, so amBackupInit must run before a record with a CRC is
 * written or checked.
 */
#include "cabinet/platform/am_backup.h"

#include <cctype>
#include <cstring>

#include "cabinet/baseboard/bc_lib.h"
#include "cabinet/platform/am_eeprom.h"
#include "cabinet/platform/am_lib.h"

const AM_BACKUP_DEVICE amBackupDevInfo_MbEeprom = {8192, 1, amEepromRead, amEepromWrite, amEepromCopy};
const AM_BACKUP_DEVICE amBackupDevInfo_BbBuSram = {262144, 4, amBackupWrapper_BbBuSramRead,
                                                   amBackupWrapper_BbBuSramWrite, nullptr};
// Neither SRAM entry has a copy operation, so a well-formed amBackupCopy on them ends in
// AM_BACKUP_ERR_NO_OPERATION.
const AM_BACKUP_DEVICE amBackupDevInfo_BbBuSram_2M = {2097152, 4, amBackupWrapper_BbBuSramRead,
                                                      amBackupWrapper_BbBuSramWrite, nullptr};
const AM_BACKUP_DEVICE amBackupDevInfo_BbEeprom = {8192, 1, nullptr, nullptr, nullptr};

static int32_t s_initialised;
// While this table is all zero, any four or more bytes hash to 0, whatever they hold; that is the
// state before amBackupInit and after amBackupExit.
static uint32_t s_crcTable[256];

static const uint32_t AM_BACKUP_ID_SIZE = 8;

int amBackupInit()
{
    s_initialised = 0;
    amCrc32RCreateTable(s_crcTable);
    s_initialised = 1;
    return 0;
}

int amBackupExit()
{
    s_initialised = 0;
    memset(s_crcTable, 0, sizeof s_crcTable);
    return 0;
}

int amBackupWrapper_BbBuSramRead(uint32_t address, void* buffer, uint32_t size)
{
    return bcSramCopyFrom(buffer, address, (int)size) >= 0 ? 0 : AM_BACKUP_ERR_SRAM;
}

int amBackupWrapper_BbBuSramWrite(const void* buffer, uint32_t address, uint32_t size)
{
    return bcSramCopyTo(address, buffer, (int)size) >= 0 ? 0 : AM_BACKUP_ERR_SRAM;
}

static bool _amBackupRangeValid(const AM_BACKUP_DEVICE* device, uint32_t start, uint32_t size)
{
    if (!device || device->unit == 0)
        return false;
    // The size is compared first so that capacity - size cannot wrap, and start + size is never
    // formed because it could. With a capacity of 8192, start 8190 and size 4 fail since 8190 >
    // 8188. A size of 0 passes, even with start equal to the capacity.
    return size <= device->capacity && start <= device->capacity - size && start % device->unit == 0 &&
           size % device->unit == 0;
}

int amBackupRead(const AM_BACKUP_DEVICE* device, uint32_t address, void* buffer, uint32_t size)
{
    if (!device || !buffer)
        return AM_BACKUP_ERR_ARGUMENT;
    // The range is judged before the operation is looked up, so a bad range gives -13 even on a
    // device that has no read.
    if (!_amBackupRangeValid(device, address, size)) {
        amDebugPrint(amBackupDebugLevel, "amBackupRead: invalid address.\n");
        return AM_BACKUP_ERR_ADDRESS;
    }
    if (!device->read)
        return AM_BACKUP_ERR_NO_OPERATION;
    return device->read(address, buffer, size);
}

int amBackupWrite(const AM_BACKUP_DEVICE* device, const void* buffer, uint32_t address, uint32_t size)
{
    if (!device || !buffer)
        return AM_BACKUP_ERR_ARGUMENT;
    if (!_amBackupRangeValid(device, address, size)) {
        amDebugPrint(amBackupDebugLevel, "amBackupWrite: invalid address.\n");
        return AM_BACKUP_ERR_ADDRESS;
    }
    if (!device->write)
        return AM_BACKUP_ERR_NO_OPERATION;
    return device->write(buffer, address, size);
}

int amBackupCopy(const AM_BACKUP_DEVICE* device, uint32_t source, uint32_t destination, uint32_t size)
{
    if (!device)
        return AM_BACKUP_ERR_ARGUMENT;
    // Both ranges must fit the same device; whether they overlap is not examined here.
    if (!_amBackupRangeValid(device, source, size) || !_amBackupRangeValid(device, destination, size)) {
        amDebugPrint(amBackupDebugLevel, "amBackupCopy: invalid address.\n");
        return AM_BACKUP_ERR_ADDRESS;
    }
    if (!device->copy)
        return AM_BACKUP_ERR_NO_OPERATION;
    return device->copy(source, destination, size);
}

// The header's size: the CRC word and the id field, as the flags ask.
static uint32_t _amBackupHeaderSize(const AM_BACKUP_RECORD* record)
{
    return (record->bCrc ? 4 : 0) + (record->bId ? AM_BACKUP_ID_SIZE : 0);
}

// The id follows the CRC word when there is one and otherwise starts the image.
static uint32_t _amBackupIdOffset(const AM_BACKUP_RECORD* record) { return record->bCrc ? 4 : 0; }

// A record too small for its own header has no defined image; it is refused
// as a bad range instead of reading or hashing outside the buffer.
static bool _amBackupRecordFits(const AM_BACKUP_RECORD* record) { return record->size >= _amBackupHeaderSize(record); }

// An id as the messages print it: at most 7 characters, each one that is not
// printable shown as '?'.
static void _amBackupPrintableId(const char* id, char* out)
{
    uint32_t i = 0;
    // Stopping after 7 characters means an id without a terminator is not read past its field; out
    // needs 8 bytes. The cast matters because isprint is undefined for negative char values.
    for (; i < AM_BACKUP_ID_SIZE - 1 && id[i]; i++)
        out[i] = isprint((unsigned char)id[i]) ? id[i] : '?';
    out[i] = '\0';
}

static uint32_t _amBackupRecordCrc(const AM_BACKUP_RECORD* record, const uint8_t* image)
{
    // The CRC covers everything after its own word, the id included. The size must be at least 4
    // or the subtraction wraps, which is why callers test _amBackupRecordFits first.
    return amCrc32RGet(s_crcTable, record->size - 4, image + 4, 0xFFFFFFFFu);
}

// Bytes are joined low byte first whatever the host's order, so 78 56 34 12 loads as 0x12345678.
// The last byte is widened to unsigned before the shift to keep it out of a signed int's top bit.
static uint32_t _amBackupLoad32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

static void _amBackupStore32(uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}

int amBackupRecordValidate(const AM_BACKUP_RECORD* record, void* buffer)
{
    if (!record || !buffer)
        return AM_BACKUP_ERR_ARGUMENT;
    if (!_amBackupRecordFits(record))
        return AM_BACKUP_ERR_ADDRESS;
    uint8_t* image = static_cast<uint8_t*>(buffer);
    // The id goes in before the CRC is taken because the CRC covers it; the other order would
    // store a CRC that fails its own check.
    if (record->bId) {
        char* id = reinterpret_cast<char*>(image + _amBackupIdOffset(record));
        // Clearing the whole field first gives the same bytes for the same id: "ABC" becomes three
        // letters and five zeros, and the eighth byte is zero in every case.
        memset(id, 0, AM_BACKUP_ID_SIZE);
        memcpy(id, record->id, strnlen(record->id, AM_BACKUP_ID_SIZE - 1));
    }
    if (record->bCrc)
        _amBackupStore32(image, _amBackupRecordCrc(record, image));
    return 0;
}

int amBackupRecordCheckValid(const AM_BACKUP_RECORD* record, const void* buffer)
{
    if (!record || !buffer)
        return AM_BACKUP_ERR_ARGUMENT;
    if (!_amBackupRecordFits(record))
        return AM_BACKUP_ERR_ADDRESS;
    const uint8_t* image = static_cast<const uint8_t*>(buffer);
    char newId[AM_BACKUP_ID_SIZE], oldId[AM_BACKUP_ID_SIZE];
    if (amBackupDebugLevel >= 2) {
        _amBackupPrintableId(record->id, newId);
        amDebugPrint(amBackupDebugLevel, "  Record = { StartAdr=%08X, Size=%X, bCrc=%c, UniqId=%s }\n", record->start,
                     record->size, record->bCrc ? 'y' : 'n', record->bId ? newId : "(none)");
    }
    // Both checks run and the id's result is stored last, so an image that fails both reports -15
    // and not -14.
    int result = 0;
    if (record->bCrc) {
        uint32_t computed = _amBackupRecordCrc(record, image);
        uint32_t stored = _amBackupLoad32(image);
        if (computed != stored) {
            amDebugPrint(amBackupDebugLevel, "amBackupRecordCheckValid: crc error. NewCrc=%08X OldCrc=%08X\n",
                         computed, stored);
            result = AM_BACKUP_ERR_CRC;
        }
    }
    if (record->bId) {
        // The stored id is compared within its field: one without a
        // terminator there differs from any id of at most 7 characters.
        const char* stored = reinterpret_cast<const char*>(image + _amBackupIdOffset(record));
        // The ninth byte stays zero and ends the text for strcmp even when all 8 field bytes are
        // used. A descriptor id of 8 characters would not match its own record, since
        // amBackupRecordValidate stores only 7.
        char descriptorId[AM_BACKUP_ID_SIZE + 1] = {};
        char storedId[AM_BACKUP_ID_SIZE + 1] = {};
        memcpy(descriptorId, record->id, AM_BACKUP_ID_SIZE);
        memcpy(storedId, stored, AM_BACKUP_ID_SIZE);
        _amBackupPrintableId(descriptorId, newId);
        _amBackupPrintableId(storedId, oldId);
        if (strcmp(descriptorId, storedId) != 0) {
            amDebugPrint(amBackupDebugLevel, "amBackupRecordCheckValid: id error. NewId=%s OldId=%s\n", newId, oldId);
            result = AM_BACKUP_ERR_ID;
        } else if (amBackupDebugLevel >= 2) {
            amDebugPrint(amBackupDebugLevel, "  NewId=%s OldId=%s\n", newId, oldId);
        }
    }
    return result;
}

int amBackupRecordRead(const AM_BACKUP_RECORD* record, void* buffer)
{
    if (!record || !buffer)
        return AM_BACKUP_ERR_ARGUMENT;
    if (!_amBackupRecordFits(record))
        return AM_BACKUP_ERR_ADDRESS;
    int r = amBackupRead(record->device, record->start, buffer, record->size);
    if (r < 0)
        return r;
    // The buffer already holds the image at this point, so on -14 or -15 the caller still has the
    // rejected bytes.
    return amBackupRecordCheckValid(record, buffer);
}

int amBackupRecordWrite(void* buffer, const AM_BACKUP_RECORD* record)
{
    // This call also does the null checks that the use of record->device below relies on.
    int r = amBackupRecordValidate(record, buffer);
    if (r < 0)
        return r;
    return amBackupWrite(record->device, buffer, record->start, record->size);
}

int amBackupRecordCopy(const AM_BACKUP_RECORD* source, const AM_BACKUP_RECORD* destination)
{
    if (!source || !destination)
        return AM_BACKUP_ERR_ARGUMENT;
    // Only the destination's device and size are used, so both records have to lie on one device
    // and the source should have the same size. The image is moved as it is, without a look at its
    // CRC or id.
    return amBackupCopy(destination->device, source->start, destination->start, destination->size);
}

// A failure of the device itself: the other copy lies on the same device.
static bool _amBackupDeviceFailure(int r) { return r <= -1 && r >= -9; }

static int _amBackupRecordReadDup(const AM_BACKUP_RECORD* records, void* buffer, bool idStops)
{
    if (!records || !buffer)
        return AM_BACKUP_ERR_ARGUMENT;
    int r = amBackupRecordRead(&records[0], buffer);
    if (r == 0)
        return 0;
    if (_amBackupDeviceFailure(r) || (idStops && r == AM_BACKUP_ERR_ID))
        return r;
    // The second read overwrites the buffer, so if it fails too, both the returned code and the
    // bytes left there belong to the duplicate.
    r = amBackupRecordRead(&records[1], buffer);
    if (r != 0)
        return r;
    // The header is refilled from the primary's descriptor. The result is that of the repair
    // write, so an error here can come with good data in the buffer.
    return amBackupRecordWrite(buffer, &records[0]);
}

int amBackupRecordReadDup(const AM_BACKUP_RECORD* records, void* buffer)
{
    return _amBackupRecordReadDup(records, buffer, false);
}

int amBackupRecordReadDup_(const AM_BACKUP_RECORD* records, void* buffer)
{
    return _amBackupRecordReadDup(records, buffer, true);
}

int amBackupRecordWriteDup(void* buffer, const AM_BACKUP_RECORD* records)
{
    if (!records || !buffer)
        return AM_BACKUP_ERR_ARGUMENT;
    // Writing one copy at a time, duplicate first, leaves a whole copy if the work is cut short:
    // the old primary during the first write, the new duplicate during the second. Unless the
    // device failed, the duplicate's own error is dropped and the primary's result is returned.
    int r = amBackupRecordWrite(buffer, &records[1]);
    if (_amBackupDeviceFailure(r))
        return r;
    return amBackupRecordWrite(buffer, &records[0]);
}

void amCrc32RCreateTable(uint32_t* table)
{
    if (!table)
        return;
    // Each entry is the CRC of one byte value from a zero start, eight shifts with the polynomial
    // mixed in when a 1 falls out. For i = 128 seven shifts give 1 and the eighth gives
    // 0xEDB88320. The table needs room for 256 entries.
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t c = i;
        for (int bit = 0; bit < 8; bit++)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[i] = c;
    }
}

uint32_t amCrc32RGet(const uint32_t* table, uint32_t length, const void* data, uint32_t crc)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (!table || !p)
        return crc;
    // A result can be passed back in as crc to go on with the next piece, which gives the same
    // value as one call over the whole. A length of 0 returns crc unchanged.
    for (uint32_t i = 0; i < length; i++)
        crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

void amCrc16RCreateTable(uint16_t* table)
{
    if (!table)
        return;
    for (uint32_t i = 0; i < 256; i++) {
        uint16_t c = (uint16_t)i;
        // The shifts are done in int by promotion, so each step is cast back to 16 bits. Entry 128
        // comes out as 0x8408.
        for (int bit = 0; bit < 8; bit++)
            c = (c & 1) ? (uint16_t)((c >> 1) ^ 0x8408) : (uint16_t)(c >> 1);
        table[i] = c;
    }
}

uint16_t amCrc16RGet(const uint16_t* table, uint32_t length, const void* data, uint16_t crc)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (!table || !p)
        return crc;
    for (uint32_t i = 0; i < length; i++)
        crc = (uint16_t)(table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8));
    return crc;
}
