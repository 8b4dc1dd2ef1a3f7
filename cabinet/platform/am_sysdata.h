// The platform's system data records: the cabinet's identity and region, the
// network type and the two interfaces' settings, the credit configuration,
// the credit data with the coin bookkeeping, the boot-id CRC block and the
// card id; each a duplicated backup record with a CRC-32 and no id, with its
// descriptors, layout and defaults. Also the resolution of a monitor setting.
#pragma once
#include <cstddef>
#include <cstdint>

#include "cabinet/platform/am_backup.h"

// Placeholder CRC of a default record; replaced when the record is written.
enum : uint32_t { AM_SYSDATA_CRC_PLACEHOLDER = 0x5555AAAA };

struct AM_SYSDATAwH_STATIC {
    uint32_t crc;
    uint8_t zero[9];
    uint8_t modelType;  // 0 to 9
    uint8_t region;     // 0 "JP", 1 "US", 2 "EX"
    char boardId[16];   // no terminator inside the field
    uint8_t terminator;
};
static_assert(sizeof(AM_SYSDATAwH_STATIC) == 32, "static record");
static_assert(offsetof(AM_SYSDATAwH_STATIC, modelType) == 13, "model type");
static_assert(offsetof(AM_SYSDATAwH_STATIC, region) == 14, "region");
static_assert(offsetof(AM_SYSDATAwH_STATIC, boardId) == 15, "main board id");
static_assert(offsetof(AM_SYSDATAwH_STATIC, terminator) == 31, "id terminator");

struct AM_SYSDATAwH_NETWORK_TYPE {
    uint32_t crc;
    uint8_t zero[8];
    uint32_t networkType;  // 0 "MAIN", 1 "MAIN+EXT"
};
static_assert(sizeof(AM_SYSDATAwH_NETWORK_TYPE) == 16, "network type record");
static_assert(offsetof(AM_SYSDATAwH_NETWORK_TYPE, networkType) == 12, "network type");

// Addresses in network byte order.
struct AM_SYSDATAwH_NETWORK {
    uint32_t crc;
    uint32_t zero;
    uint32_t bDhcp;
    uint32_t address;
    uint32_t netmask;
    uint32_t gateway;
    uint32_t primaryDns;
    uint32_t secondaryDns;
};
static_assert(sizeof(AM_SYSDATAwH_NETWORK) == 32, "network record");
static_assert(offsetof(AM_SYSDATAwH_NETWORK, bDhcp) == 8, "DHCP flag");
static_assert(offsetof(AM_SYSDATAwH_NETWORK, address) == 12, "address");
static_assert(offsetof(AM_SYSDATAwH_NETWORK, netmask) == 16, "netmask");
static_assert(offsetof(AM_SYSDATAwH_NETWORK, gateway) == 20, "gateway");
static_assert(offsetof(AM_SYSDATAwH_NETWORK, primaryDns) == 24, "primary name server");
static_assert(offsetof(AM_SYSDATAwH_NETWORK, secondaryDns) == 28, "secondary name server");

struct AM_SYSDATAwH_CREDIT {
    uint32_t crc;
    uint8_t zero[28];
    uint8_t config[32];  // the credit module's configuration bytes
};
static_assert(sizeof(AM_SYSDATAwH_CREDIT) == 64, "credit record");
static_assert(offsetof(AM_SYSDATAwH_CREDIT, config) == 32, "credit configuration");

struct AM_SYSDATAwH_BACKUP {
    uint32_t crc;
    uint8_t zero[8];
    uint8_t credit[4][5];  // per player: credits, coin remainder, coins per credit, bonus remainder, service count
    uint32_t bookkeeping[16];
};
static_assert(sizeof(AM_SYSDATAwH_BACKUP) == 96, "credit backup record");
static_assert(offsetof(AM_SYSDATAwH_BACKUP, credit) == 12, "credit data");
static_assert(offsetof(AM_SYSDATAwH_BACKUP, bookkeeping) == 32, "coin bookkeeping");

struct AM_SYSDATAwH_BOOTIDCRC {
    uint32_t crc;
    uint32_t zero;
    uint32_t value[10];
};
static_assert(sizeof(AM_SYSDATAwH_BOOTIDCRC) == 48, "boot-id CRC record");
static_assert(offsetof(AM_SYSDATAwH_BOOTIDCRC, value) == 8, "boot-id CRC values");

struct AM_SYSDATAwH_WEXO_CARDID {
    uint32_t crc;
    uint32_t zero;
    uint8_t cardId[8];
};
static_assert(sizeof(AM_SYSDATAwH_WEXO_CARDID) == 16, "card-id record");
static_assert(offsetof(AM_SYSDATAwH_WEXO_CARDID, cardId) == 8, "card id");

// Descriptor pairs: primary, duplicate.
extern const AM_BACKUP_RECORD amSysDataRecord_Static[2];
extern const AM_BACKUP_RECORD amSysDataRecord_NetworkType[2];
extern const AM_BACKUP_RECORD amSysDataRecord_Eth0[2];
extern const AM_BACKUP_RECORD amSysDataRecord_Eth1[2];
extern const AM_BACKUP_RECORD amSysDataRecord_Credit[2];
extern const AM_BACKUP_RECORD amSysDataRecord_BootIdCrc[2];
extern const AM_BACKUP_RECORD amSysDataRecord_WexoCardId[2];
extern const AM_BACKUP_RECORD amSysDataRecord_Backup[2];

// The default main board id.
#define AM_SYSDATA_DEFAULT_BOARD_ID "VRHT-01A00000001"

// Each clears the record and fills its defaults: 0, or -1 (nothing done)
// without a record.
int amSysData_InitStatic(AM_SYSDATAwH_STATIC* record);
int amSysData_InitNetworkType(AM_SYSDATAwH_NETWORK_TYPE* record);
// The neutral network default: DHCP, every address 0.0.0.0.
int amSysData_InitNetwork(AM_SYSDATAwH_NETWORK* record);
// eth0: 10.0.0.1, eth1: 10.0.0.2, both 255.255.255.0 and DHCP.
int amSysData_InitNetwork0(AM_SYSDATAwH_NETWORK* record);
int amSysData_InitNetwork1(AM_SYSDATAwH_NETWORK* record);
int amSysData_InitCredit(AM_SYSDATAwH_CREDIT* record);
int amSysData_InitBackup(AM_SYSDATAwH_BACKUP* record);
int amSysData_InitBootIdCrc(AM_SYSDATAwH_BOOTIDCRC* record);
int amSysData_InitWexoCardId(AM_SYSDATAwH_WEXO_CARDID* record);

// Writes the width and height of a monitor setting into the outputs given:
// 0, or -1 when neither is given.
int amSysDataGetResolution(uint8_t setting, int32_t* width, int32_t* height);
