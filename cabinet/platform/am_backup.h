// Backup records: persistent records kept on the main board's EEPROM or the
// baseboard's backup memory, each image led by a CRC-32 and an id, single or
// as a primary and a duplicate copy with the rule that repairs a bad primary.
// Also the library's table-driven CRC-32 and CRC-16 routines.
#pragma once
#include <cstddef>
#include <cstdint>

// A backup device: capacity and access unit (a power of two that start
// addresses and sizes must be multiples of), and its operations (any may be
// absent). Read takes the device address first, write the buffer first.
struct AM_BACKUP_DEVICE {
    uint32_t capacity;
    uint32_t unit;
    int (*read)(uint32_t address, void* buffer, uint32_t size);
    int (*write)(const void* buffer, uint32_t address, uint32_t size);
    int (*copy)(uint32_t source, uint32_t destination, uint32_t size);
};

extern const AM_BACKUP_DEVICE amBackupDevInfo_MbEeprom;
extern const AM_BACKUP_DEVICE amBackupDevInfo_BbBuSram;
extern const AM_BACKUP_DEVICE amBackupDevInfo_BbBuSram_2M;
extern const AM_BACKUP_DEVICE amBackupDevInfo_BbEeprom;

// A stored copy: where it lies, its size (header included), whether it
// begins with a CRC-32, whether it carries an id, and the id (at most 7
// characters). A duplicated record is an array of two: primary, duplicate.
struct AM_BACKUP_RECORD {
    const AM_BACKUP_DEVICE* device;
    uint32_t start;
    uint32_t size;
    int32_t bCrc;
    int32_t bId;
    char id[8];
};

// Results beside the devices' own codes -1 to -9.
enum {
    AM_BACKUP_ERR_ARGUMENT = -11,
    AM_BACKUP_ERR_SRAM = -12,
    AM_BACKUP_ERR_ADDRESS = -13,
    AM_BACKUP_ERR_CRC = -14,
    AM_BACKUP_ERR_ID = -15,
    AM_BACKUP_ERR_NO_OPERATION = -16,
};

int amBackupInit();
int amBackupExit();

// Range-checked raw access through the device's operations.
int amBackupRead(const AM_BACKUP_DEVICE* device, uint32_t address, void* buffer, uint32_t size);
int amBackupWrite(const AM_BACKUP_DEVICE* device, const void* buffer, uint32_t address, uint32_t size);
int amBackupCopy(const AM_BACKUP_DEVICE* device, uint32_t source, uint32_t destination, uint32_t size);

// Fills the id and the CRC-32 into the header of the caller's image.
int amBackupRecordValidate(const AM_BACKUP_RECORD* record, void* buffer);
// Checks an image's CRC-32 and id: 0, -14 or -15.
int amBackupRecordCheckValid(const AM_BACKUP_RECORD* record, const void* buffer);
int amBackupRecordRead(const AM_BACKUP_RECORD* record, void* buffer);
// Validates the caller's image (its header is refilled), then writes it.
int amBackupRecordWrite(void* buffer, const AM_BACKUP_RECORD* record);
int amBackupRecordCopy(const AM_BACKUP_RECORD* source, const AM_BACKUP_RECORD* destination);
// A duplicated record: reads the primary, falling back to the duplicate and
// rewriting the primary from it. The underscore form reports a primary of
// another id (-15) at once and touches nothing.
int amBackupRecordReadDup(const AM_BACKUP_RECORD* records, void* buffer);
int amBackupRecordReadDup_(const AM_BACKUP_RECORD* records, void* buffer);
// Writes the duplicate, then (unless the device itself failed) the primary.
int amBackupRecordWriteDup(void* buffer, const AM_BACKUP_RECORD* records);

// The baseboard backup memory's operations: 0, or -12.
int amBackupWrapper_BbBuSramRead(uint32_t address, void* buffer, uint32_t size);
int amBackupWrapper_BbBuSramWrite(const void* buffer, uint32_t address, uint32_t size);

// Reflected CRC-32 (0xEDB88320) and CRC-16 (0x8408): the caller gives the
// initial value, no final inversion is applied.
void amCrc32RCreateTable(uint32_t* table);
uint32_t amCrc32RGet(const uint32_t* table, uint32_t length, const void* data, uint32_t crc);
void amCrc16RCreateTable(uint16_t* table);
uint16_t amCrc16RGet(const uint16_t* table, uint32_t length, const void* data, uint16_t crc);
