/*
 * Places the platform's settings records in backup memory and builds their default contents. The
 * descriptor pairs give each record a device, an offset and a length; the init functions only fill
 * the caller's structure and write nothing to a device. Each of them clears the whole record first
 * and then sets the placeholder CRC and any non-zero defaults, so fields not mentioned stay zero.
 * The resolution lookup at the end is independent of the records.
 */
#include "cabinet/platform/am_sysdata.h"

#include <arpa/inet.h>
#include <cstring>

// Sixteen characters plus the terminator: the copy into boardId takes exactly the characters, so a
// default of another length must not compile.
static_assert(sizeof(AM_SYSDATA_DEFAULT_BOARD_ID) == 17, "a 16-character board id");

// In the EEPROM the duplicate lies 0x200 above its primary, and the length equals the size of the
// record's structure. Neighbours are packed tightly: the network type at 0x0A0 takes 16 bytes and
// ends at 0x0B0, where eth0 begins, so a record can't grow in place.
const AM_BACKUP_RECORD amSysDataRecord_Static[2] = {
    {&amBackupDevInfo_MbEeprom, 0x000, 32, 1, 0, ""},
    {&amBackupDevInfo_MbEeprom, 0x200, 32, 1, 0, ""},
};
const AM_BACKUP_RECORD amSysDataRecord_NetworkType[2] = {
    {&amBackupDevInfo_MbEeprom, 0x0A0, 16, 1, 0, ""},
    {&amBackupDevInfo_MbEeprom, 0x2A0, 16, 1, 0, ""},
};
const AM_BACKUP_RECORD amSysDataRecord_Eth0[2] = {
    {&amBackupDevInfo_MbEeprom, 0x0B0, 32, 1, 0, ""},
    {&amBackupDevInfo_MbEeprom, 0x2B0, 32, 1, 0, ""},
};
const AM_BACKUP_RECORD amSysDataRecord_Eth1[2] = {
    {&amBackupDevInfo_MbEeprom, 0x0D0, 32, 1, 0, ""},
    {&amBackupDevInfo_MbEeprom, 0x2D0, 32, 1, 0, ""},
};
const AM_BACKUP_RECORD amSysDataRecord_Credit[2] = {
    {&amBackupDevInfo_MbEeprom, 0x100, 64, 1, 0, ""},
    {&amBackupDevInfo_MbEeprom, 0x300, 64, 1, 0, ""},
};
const AM_BACKUP_RECORD amSysDataRecord_BootIdCrc[2] = {
    {&amBackupDevInfo_MbEeprom, 0x140, 48, 1, 0, ""},
    {&amBackupDevInfo_MbEeprom, 0x340, 48, 1, 0, ""},
};
const AM_BACKUP_RECORD amSysDataRecord_WexoCardId[2] = {
    {&amBackupDevInfo_MbEeprom, 0x170, 16, 1, 0, ""},
    {&amBackupDevInfo_MbEeprom, 0x370, 16, 1, 0, ""},
};
// The SRAM copies are only 0x80 apart; 96 bytes (0x60) leave 0x20 spare before the duplicate.
const AM_BACKUP_RECORD amSysDataRecord_Backup[2] = {
    {&amBackupDevInfo_BbBuSram, 0x4000, 96, 1, 0, ""},
    {&amBackupDevInfo_BbBuSram, 0x4080, 96, 1, 0, ""},
};

// The credit record's configuration: maximum credits, service limit,
// players, chute type, service type, byte 5, flag, free play, the chute
// multipliers, bonus adder, coins per credit, then eight game costs.
static const uint8_t s_creditConfig[20] = {99, 9, 4, 0, 1, 0, 1, 0, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1};

static uint32_t _amSysDataAddress(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    return htonl((uint32_t)a << 24 | (uint32_t)b << 16 | (uint32_t)c << 8 | d);
}

int amSysData_InitStatic(AM_SYSDATAwH_STATIC* record)
{
    if (!record)
        return -1;
    memset(record, 0, sizeof *record);
    record->crc = AM_SYSDATA_CRC_PLACEHOLDER;
    // Fills all 16 bytes without a terminator; the zero byte that ends the id is the next field,
    // cleared above.
    memcpy(record->boardId, AM_SYSDATA_DEFAULT_BOARD_ID, sizeof record->boardId);
    return 0;
}

int amSysData_InitNetworkType(AM_SYSDATAwH_NETWORK_TYPE* record)
{
    if (!record)
        return -1;
    memset(record, 0, sizeof *record);
    record->crc = AM_SYSDATA_CRC_PLACEHOLDER;
    return 0;
}

int amSysData_InitNetwork(AM_SYSDATAwH_NETWORK* record)
{
    if (!record)
        return -1;
    memset(record, 0, sizeof *record);
    record->crc = AM_SYSDATA_CRC_PLACEHOLDER;
    record->bDhcp = 1;
    return 0;
}

static int _amSysDataInitInterface(AM_SYSDATAwH_NETWORK* record, uint8_t host)
{
    if (amSysData_InitNetwork(record) != 0)
        return -1;
    // DHCP stays on from the neutral default, and gateway and name servers stay zero; only address
    // and mask are added.
    record->address = _amSysDataAddress(10, 0, 0, host);
    record->netmask = _amSysDataAddress(255, 255, 255, 0);
    return 0;
}

int amSysData_InitNetwork0(AM_SYSDATAwH_NETWORK* record) { return _amSysDataInitInterface(record, 1); }

int amSysData_InitNetwork1(AM_SYSDATAwH_NETWORK* record) { return _amSysDataInitInterface(record, 2); }

int amSysData_InitCredit(AM_SYSDATAwH_CREDIT* record)
{
    if (!record)
        return -1;
    memset(record, 0, sizeof *record);
    record->crc = AM_SYSDATA_CRC_PLACEHOLDER;
    // Copies 20 of the 32 configuration bytes; the last 12 stay zero.
    memcpy(record->config, s_creditConfig, sizeof s_creditConfig);
    return 0;
}

int amSysData_InitBackup(AM_SYSDATAwH_BACKUP* record)
{
    if (!record)
        return -1;
    memset(record, 0, sizeof *record);
    record->crc = AM_SYSDATA_CRC_PLACEHOLDER;
    // One coin per credit for each of the four players, the same value as in the default credit
    // configuration; the other counters start at zero.
    for (auto& player : record->credit)
        player[2] = 1;  // coins per credit
    return 0;
}

int amSysData_InitBootIdCrc(AM_SYSDATAwH_BOOTIDCRC* record)
{
    if (!record)
        return -1;
    memset(record, 0, sizeof *record);
    record->crc = AM_SYSDATA_CRC_PLACEHOLDER;
    return 0;
}

int amSysData_InitWexoCardId(AM_SYSDATAwH_WEXO_CARDID* record)
{
    if (!record)
        return -1;
    memset(record, 0, sizeof *record);
    record->crc = AM_SYSDATA_CRC_PLACEHOLDER;
    // The default card id is all 0xFF, not the zeros left by the clearing.
    memset(record->cardId, 0xFF, sizeof record->cardId);
    return 0;
}

int amSysDataGetResolution(uint8_t setting, int32_t* width, int32_t* height)
{
    static const int32_t s_resolutions[8][2] = {
        {640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {800, 480}, {1024, 600}, {1280, 768}, {1360, 768},
    };
    if (!width && !height)
        return -1;
    // A setting of 8 or more falls back to entry 0, 640 by 480; setting 3 gives 1280 by 1024.
    const int32_t* r = setting < 8 ? s_resolutions[setting] : s_resolutions[0];
    if (width)
        *width = r[0];
    if (height)
        *height = r[1];
    return 0;
}
